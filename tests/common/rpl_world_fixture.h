// Two ends of a replication link in one process, for the tests, benches and fuzz targets of
// replication: a run (TST_RunWorld with its spawner) shared by both, and per side a test host
// (rpl_host.h), a simulation driver of its own (collision world, terrain cell, particles) and a
// tree. One side is current at a time: Enter makes its host, driver, contact world, particle
// system and root the process-wide ones, and remembers the other side's root.
//
// The sending side's tree is the run's: a game root built by Brisel_Simulation around the
// sender's scenario script, with a still camera "/camera". The replica side starts without a
// tree: the game's creation record makes its root; a camera of its own joins it once the root
// exists, so that its driver can step. Step runs one simulation step on each side (sender
// first) and moves the shared simulation clock once; Cross sends the sender's messages through
// a pair of streams and reads them on the replica side.
//
// The working directory must hold TOOL_ReplicationFiles before the world is made; a fatal error
// while it is made takes down what was made so far. Free of the test framework's assertions.
#pragma once

#include "brisel_scene.h"
#include "brisel_simulation.h"
#include "nod_camera.h"
#include "nod_message.h"
#include "nod_node.h"
#include "nod_simulationworld.h"
#include "os_fatal.h"
#include "rpl_host.h"
#include "run_world_fixture.h"
#include "sim_clock.h"
#include "spawn_fixture.h"
#include "tools_replication.h"
#include "vfx_particle.h"

class TST_ReplicationWorld : public TST_RunWorld
{
public:
    struct Side
    {
        explicit Side(u32 _replicaSide) : host(_replicaSide) {}

        TST_ReplicationHost host;
        Brisel_Simulation* simulation = nullptr;
        NOD_Node* root = nullptr;
    };

    template <class Dir>
    explicit TST_ReplicationWorld(const Dir& _dir) : TST_RunWorld(_dir, false), sender(0), replica(1)
    {
        try {
            spawner = new TST_RunSpawner();
            replica.simulation = new Brisel_Simulation();
            sender.simulation = new Brisel_Simulation();
            Enter(sender);
            sender.simulation->BuildSceneGraph(TOOL_SENDER_SCRIPT);
            NOD_Node* root = NOD_Node::GetRoot();
            NOD_Node* still = root->AddSon(NOD_Node::CreateNode("NOD_Camera", "camera"));
            delete still->ProcessMessage(NOD_Node_EnterSimulation::Create());
        } catch (const OS_FatalError&) {
            TearDownSides();
            throw;
        }
        SIM_GetSimulationClock().Set(0.0f, SIM_STEP);
        SIM_GetFrameClock().Set(0.0f, 0.0f);
    }
    // Each tree with its own world connected, the replica first; then the spawner.
    ~TST_ReplicationWorld() override { TearDownSides(); }

    // Makes _side the current one.
    void Enter(Side& _side)
    {
        if (m_current != nullptr)
            m_current->root = NOD_Node::GetRoot();
        m_current = &_side;
        _side.host.MakeCurrent();
        Brisel_TheSimulation = _side.simulation;
        NOD_ConnectSimulation(_side.simulation);
        Brisel_Scene::SetParticles(_side.simulation->particleSystem);
        NOD_Node::SetRoot(_side.root);
    }
    Side* Current() const { return m_current; }

    // One step on each side that has a tree, then the clock moves on.
    void Step()
    {
        StepSide(sender);
        StepSide(replica);
        Enter(sender);
        SIM_Clock& clock = SIM_GetSimulationClock();
        clock.SetTime(clock.time + clock.dt);
    }
    // The sender's messages into _out; _reopen gives the stream to read them from (after _out
    // is done with), which the replica side takes in. Ends on the sending side.
    template <class Reopen>
    TST_ReplicationHost::Received Cross(IO_OutputStream& _out, Reopen _reopen)
    {
        Enter(sender);
        sender.host.Send(_out);
        Enter(replica);
        TST_ReplicationHost::Received received =
            _reopen([this](IO_InputStream& _in) { return replica.host.Receive(_in); });
        if (NOD_Node* root = NOD_Node::GetRoot(); root != nullptr && root->Find(SIM_Path("/camera")) == nullptr) {
            NOD_Node* camera = root->AddSon(NOD_Node::CreateNode("NOD_Camera", "camera"));
            delete camera->ProcessMessage(NOD_Node_EnterSimulation::Create());
        }
        Enter(sender);
        return received;
    }
    // Through a pair of memory streams.
    TST_ReplicationHost::Received Cross()
    {
        TST_MemoryOutput out;
        return Cross(out, [&out](auto _read) {
            TST_MemoryInput in(out.Bytes());
            return _read(in);
        });
    }

    // The replica of a sending-side node, or null.
    NOD_Node* ReplicaOf(NOD_Node* _node) const { return replica.host.ReplicaOf(sender.host, _node); }
    NOD_Node* SenderRoot() { return m_current == &sender ? NOD_Node::GetRoot() : sender.root; }
    NOD_Node* ReplicaRoot() { return m_current == &replica ? NOD_Node::GetRoot() : replica.root; }

    Side sender;
    Side replica;
    TST_RunSpawner* spawner = nullptr;

private:
    void TearDownSides()
    {
        Drop(replica);
        Drop(sender);
        delete spawner;
        spawner = nullptr;
    }
    void StepSide(Side& _side)
    {
        Enter(_side);
        if (NOD_Node::GetRoot() == nullptr)
            return;
        _side.simulation->HandleSimulation();
        NOD_Node::GC_Collect();
        ++_side.simulation->stepCounter;
    }
    // The driver takes its tree with it, its own host current and no contact world connected,
    // as the run deletes it.
    void Drop(Side& _side)
    {
        if (_side.simulation == nullptr)
            return;
        Enter(_side);
        NOD_ConnectSimulation(nullptr);
        Brisel_TheSimulation = nullptr;
        delete _side.simulation;
        _side.simulation = nullptr;
        _side.root = nullptr;
        NOD_Node::GC_Collect();
        m_current = nullptr;
        NOD_SetReplicationHost(nullptr);
    }

    Side* m_current = nullptr;
};
