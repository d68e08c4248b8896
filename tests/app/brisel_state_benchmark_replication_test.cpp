// The replication layer in a benchmark run: phase 0 fills the creator table, and nothing else
// of it happens while the sample scene plays: no host, no replicator, no node driven by or
// registered with replication, no load record.
#include <gtest/gtest.h>

#include <string>

#include "app.h"
#include "brisel_scene_data.h"
#include "brisel_state_benchmark.h"
#include "brisel_state_menu.h"
#include "clock_fixture.h"
#include "dev_fake.h"
#include "dsp_display.h"
#include "inp_fixture.h"
#include "inp_keyboard.h"
#include "nod_node.h"
#include "rpl_replicationhost.h"
#include "rti_class.h"
#include "sim_clock.h"
#include "snd_sounddevice.h"
#include "tools_sample_data.h"
#include "tools_sample_scenario.h"
#include "tools_scenario.h"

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
        TST_WriteRendererData(m_dir);
        for (const auto& file : TOOL_EmbeddedData())
            m_dir.Write(file.first, file.second);
        m_dir.Write("ini/sound.des", "[Sound]\n{\n    SoundOn = 1\n    NumOfChannels = 2\n    Rate = 22050\n"
                                     "    Bits = 16\n}\n");
        const TOOL_Scenario scenario = TOOL_SampleScenarioDescription(3.0f);
        for (const auto& file : TOOL_ScenarioFiles(scenario))
            m_dir.Write(file.first, file.second);
        m_dir.Write("missions/scene.sco", TOOL_ScenarioScript(scenario));
        SIM_GetSimulationClock().Reset();
        SIM_GetFrameClock().Reset();
        Brisel_SoundDevice = new SND_SoundDevice2D("ini\\sound.des");
        u32 ok = 0;
        m_display = new DSP_Display(&ok, nullptr, nullptr, 1);
        DSP_BoardInfo board;
        m_display->OpenBoard(&board);
        m_display->OpenResolution(640, 480, 32, 0);
        SITO_DISPLAY = m_display;
        m_keyboard = new INP_Keyboard();
        SITO_KEYBOARD = m_keyboard;
    }
    void TearDown() override
    {
        SITO_KEYBOARD = nullptr;
        delete m_keyboard;
        delete Brisel_SoundDevice;
        Brisel_SoundDevice = nullptr;
        SITO_DISPLAY = nullptr;
        delete m_display;
        SIM_GetSimulationClock().Reset();
        SIM_GetFrameClock().Set(0.0f, 0.0f);
        INP_TestBase::TearDown();
    }

    TST_ManualClock m_clock;  // before the fake graphics, which replace the platform system after it
    TST_FakeGraphics m_fake;
    DSP_Display* m_display = nullptr;
    INP_Keyboard* m_keyboard = nullptr;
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
