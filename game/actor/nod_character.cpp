// The plain character: its description, its step, its messages and its box.
#include "nod_character.h"

#include "des_file.h"
#include "mat_geometry.h"
#include "nod_message.h"
#include "nod_physicalcharacter.h"
#include "sim_clock.h"
#include "vca_cache.h"

RTI_IMPLEMENT_CLASS(NOD_Character, "NOD_Body")

namespace
{
const char* const PARSE = "NOD_Character::ParseIniFile()";
}  // namespace

NOD_Character::NOD_Character()
{
    // The body moves with the motion model's state, which exists only now.
    GetCS().SetAttachedFrame(&m_motion.State);
    // The motion state starts at the track's pose at time 0, so the attached frame begins where
    // the track puts the body.
    m_motion.State.SetMatrix(*GetCS().GetTrack().GetAt(0.0f, nullptr));
}

// Clears the pointer to m_motion.State set in the constructor, so the coordinate system keeps none
// to a member about to be destroyed.
NOD_Character::~NOD_Character() { GetCS().SetAttachedFrame(nullptr); }

void NOD_Character::ParseIniFile_Des(DES_Section& _data)
{
    m_set.Load(_data, PARSE);
    f32 unitBox[6];
    MAT_AABox::UnitCube().GetFloats(unitBox);
    // The visible object starts from the unit cube before any sons are loaded.
    GetAggregate().GenerateVisibleObject(unitBox);
    LoadSons(_data);
    // Parts are filled only after the sons exist; the animation then uses the set loaded above,
    // and the actions are registered last, since they need both animation and parts.
    m_parts.Fill(this);
    m_parts.characterMotion = &m_motion;
    m_animation.Init(m_set.GetAnimationCount(), m_set.GetSet()->names, m_set.GetHandles(), &m_set.controller);
    m_actions.Register(&m_animation, &m_parts);
}

void NOD_Character::HeartBeat()
{
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    const f32 next = clock.time + clock.dt;
    NOD_StepCharacter(*this, m_actions, m_motion);
    // The transform is taken at the end of this step (time plus dt), after the motion has been
    // stepped.
    const MAT_Matrix34 world = *GetWorldTransform(next);
    GetAggregate().HeartBeat(world, m_motion.State.GetVelocity());
    NOD_Node::HeartBeat();
}

NOD_Message* NOD_Character::ProcessMessage(NOD_Message* _message)
{
    switch (_message->GetType()) {
    // Entering and leaving the simulation are handled as for a physical character and consumed;
    // every other message goes up the owner chain with the actions.
    case NOD_Node_EnterSimulation::ID:
        NOD_PhysicalCharacter::PM_EnterSimulation(this, _message);
        return nullptr;
    case NOD_Node_LeaveSimulation::ID:
        NOD_PhysicalCharacter::PM_LeaveSimulation(this, _message);
        return nullptr;
    default:
        return BHV_DispatchToOwnerChain(this, _message, nullptr, nullptr, &m_actions);
    }
}

void NOD_Character::Render()
{
    const f32 time = SIM_GetFrameClock().time;
    m_set.Animate(time);
    (void)GetWorldTransform(time);
}

void NOD_Character::GetBoundingBox(f32* _box, f32 _time) { NOD_CharacterSet::GetBoundingBox(*this, _box, _time); }
