/*
 * Keeps a body registered with the renderer as a permanent body while it is in the simulation.
 * Entry sets the body's in-simulation flag, then adds the body; exit removes it, then clears the
 * flag. m_body remembers the added body, so repeated entries add it once and a leave without an
 * entry does nothing.
 */
#include "nod_permanententry.h"

#include "brisel_renderer.h"
#include "nod_body.h"
#include "nod_message.h"

u32 NOD_PermanentEntry::ProcessSimulationMessage(NOD_Body* _body, NOD_Message* _message)
{
    return NOD_HandledSimulation(
        _message, [&] { SetInSimulation(_body, 1); }, [&] { SetInSimulation(_body, 0); });
}

void NOD_PermanentEntry::SetInSimulation(NOD_Body* _body, u32 _in)
{
    if (_in) {
        _body->SetFlags(_body->GetFlags() | NOD_Node::FLAG_IN_SIMULATION);
        Enter(_body);
    } else {
        Leave();
        _body->SetFlags(_body->GetFlags() & ~(u32)NOD_Node::FLAG_IN_SIMULATION);
    }
}

void NOD_PermanentEntry::Enter(Brisel_Renderable* _body)
{
    if (m_body != nullptr)
        return;
    // Without a renderer m_body stays null, so a later Enter tries again.
    if (Brisel_Renderer* renderer = Brisel_Renderer::Get()) {
        renderer->AddPermanentBody(_body);
        m_body = _body;
    }
}

void NOD_PermanentEntry::Leave()
{
    if (m_body == nullptr)
        return;
    if (Brisel_Renderer* renderer = Brisel_Renderer::Get())
        renderer->RemovePermanentBody(m_body);
    m_body = nullptr;
}
