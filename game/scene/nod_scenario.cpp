// The grouping node: simulation entry and exit passed on to the sons.
#include "nod_scenario.h"

#include "nod_message.h"
#include "nod_replicator.h"
#include "nod_scenereplicators.h"

// Registers NOD_Scenario under NOD_Node for run-time type checks.
RTI_IMPLEMENT_CLASS(NOD_Scenario, "NOD_Node")

void NOD_Scenario::RegisterStreamCreator()
{
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Replicator::CreateFromStream);
}

NOD_Scenario::~NOD_Scenario() = default;

NOD_Scenario* NOD_Scenario::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Scenario*>(_node);
}

// Entry and exit are passed on to every son and consumed; other messages go to NOD_Node.
NOD_Message* NOD_Scenario::ProcessMessage(NOD_Message* _message)
{
    if (NOD_HandledSimulation(
            _message, [&] { NOD_EnterSons(*this); }, [&] { NOD_LeaveSons(*this); }))
        return nullptr;
    return NOD_Node::ProcessMessage(_message);
}

// Scenarios use their own replicator rather than the scene body one.
NOD_Replicator* NOD_Scenario::CreateReplicator() { return new NOD_ScenarioReplicator(); }
