// The replication layer in a benchmark run: phase 0 fills the creator table, and nothing else
// of it happens while the sample scene plays: no host, no replicator, no node driven by or
// registered with replication, no load record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app.h"
#include "benchmark_world_fixture.h"
#include "brisel_state_benchmark.h"
#include "brisel_state_menu.h"
#include "clock_fixture.h"
#include "inp_fixture.h"
#include "nod_node.h"
#include "rpl_replicationhost.h"
#include "rti_class.h"
#include "tools_sample_scenario.h"

namespace
{
// What the replication layer left in the tree under _node.
struct TST_ReplicationTraces
{
    u32 nodes = 0;
    u32 replicators = 0;
    u32 driven = 0;      // flag 8
    u32 registered = 0;  // flag 16
    u32 loadRecords = 0;

    void Visit(const NOD_Node* _node)
    {
        ++nodes;
        replicators += _node->PeekReplicator() != nullptr ? 1 : 0;
        driven += (_node->GetFlags() & NOD_Node::FLAG_REPLICATED) != 0 ? 1 : 0;
        registered += (_node->GetFlags() & NOD_Node::FLAG_REGISTERED) != 0 ? 1 : 0;
        loadRecords += _node->GetLoadRecord() != -1 ? 1 : 0;
        for (s32 i = 0; i < _node->GetNumOfSons(); ++i)
            Visit(_node->GetSon(i));
    }
};

class BriselStateBenchmarkReplicationTest : public INP_TestBase
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(INP_TestBase::SetUp());
        m_clock.Set(0.0);
        TST_ResetRendererGlobals();
        m_world.reset(new TST_BenchmarkWorld(m_dir, TOOL_SampleScenarioDescription(3.0f)));
    }
    void TearDown() override
    {
        m_world.reset();
        INP_TestBase::TearDown();
    }

    TST_ManualClock m_clock;  // before the world, whose fake graphics replace the platform system after it
    std::unique_ptr<TST_BenchmarkWorld> m_world;
};

TEST_F(BriselStateBenchmarkReplicationTest, OnlyThePhaseZeroCreatorsExistInARun)
{
    Brisel_RegisterClassHandlers();
    u32 creators = 0;
    for (s32 i = 0; i < RTI_ClassDefinition::GetCount(); ++i)
        creators += RTI_GetClassFunction((u32)i) != nullptr ? 1 : 0;
    EXPECT_EQ(19u, creators);

    Brisel_State_Benchmark state("missions\\scene");
    state.Enter();
    bool ended = false;
    TST_ReplicationTraces last;
    s32 frame = 0;
    while (++frame < 400 && !ended) {
        m_clock.Set(frame / 30.0);
        Brisel_State* next = state.HeartBeat();
        ended = next != &state;
        EXPECT_TRUE(!ended || dynamic_cast<Brisel_State_Menu*>(next) != nullptr);
        if (ended)
            delete next;
        ASSERT_EQ(nullptr, RPL_ReplicationHost::GetCurrent());
        last = TST_ReplicationTraces();
        last.Visit(NOD_Node::GetRoot());
        ASSERT_EQ(0u, last.replicators + last.driven + last.registered + last.loadRecords) << "frame " << frame;
    }
    ASSERT_TRUE(ended);
    EXPECT_LE(90, frame);  // the whole scene played
    // The last step's tree: the scene's nodes, none of them touched by replication.
    EXPECT_LT(20u, last.nodes);
    EXPECT_EQ(0u, last.replicators);
    EXPECT_EQ(0u, last.driven);
    EXPECT_EQ(0u, last.registered);
    EXPECT_EQ(0u, last.loadRecords);
    state.Leave();
}
}  // namespace
