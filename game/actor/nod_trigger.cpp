// The trigger: its sensor set-up, entering and leaving, and the step.
#include "nod_trigger.h"

#include "cod_sensor.h"
#include "nod_bodylink.h"
#include "nod_message.h"
#include "sim_clock.h"

// Builds a motionless sensing body whose sensor behaviour reads sensor 1 of its contact parts. It
// enters and leaves the simulation on the two simulation messages. Each step runs the behaviour's
// first pass, then the sons, then the contact parts at the next step time.
RTI_IMPLEMENT_CLASS(NOD_Trigger, "NOD_Body")

NOD_Trigger::NOD_Trigger()
{
    ContactAggregate& aggregate = GetAggregate();
    aggregate.GenerateSensor1();
    aggregate.GetSensor1()->SetCapacities(BLOCKING_CAPACITY, LIST_CAPACITY, LIST_CAPACITY, LIST_CAPACITY);
    // The owner record is filled before its address goes to Register, so the sensor behaviour is
    // bound to the trigger's own parts from the start.
    m_parts.Fill(this);
    m_states.Register(&m_sensor, &m_parts);
    m_sensor.Init(LIST_CAPACITY, LIST_CAPACITY, LIST_CAPACITY);
}

NOD_Trigger::~NOD_Trigger() = default;

NOD_Trigger* NOD_Trigger::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Trigger*>(_node);
}

NOD_Message* NOD_Trigger::ProcessMessage(NOD_Message* _message)
{
    const auto enter = [&] {
        // Linking to the father first gives the world transform its parent before it places the
        // contact parts. The in-simulation flag goes on only once parts and sons are in.
        NOD_LinkToFather(*this);
        GetAggregate().EnterSimulation(*GetWorldTransform(SIM_GetSimulationClock().time), MAT_Vector3());
        NOD_EnterSons(*this);
        SetFlags(GetFlags() | FLAG_IN_SIMULATION);
    };
    const auto leave = [&] {
        GetAggregate().LeaveSimulation();
        NOD_LeaveSons(*this);
        SetFlags(GetFlags() & ~(u32)FLAG_IN_SIMULATION);
    };
    if (NOD_HandledSimulation(_message, enter, leave))
        return nullptr;
    return BHV_DispatchToOwnerChain(this, _message, nullptr, &m_states, nullptr);
}

void NOD_Trigger::HeartBeat()
{
    if (!IsInSimulation())
        return;
    m_states.HandlePass1();
    NOD_Node::HeartBeat();
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // Zero velocity is passed here because the trigger never moves by itself.
    GetAggregate().HeartBeat(*GetWorldTransform(clock.time + clock.dt), MAT_Vector3());
}
