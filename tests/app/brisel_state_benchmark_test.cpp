// The benchmark run: creation and teardown of the run objects, the frame loop and its clocks,
// the ways a run ends, the head-up display lines, the result record and the results file.
#include "brisel_state_benchmark.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "benchmark_world_fixture.h"
#include "brisel_cache.h"
#include "brisel_programdata.h"
#include "brisel_renderer.h"
#include "brisel_scene_data.h"
#include "brisel_simulation.h"
#include "brisel_soundsystem.h"
#include "brisel_spawn.h"
#include "brisel_state_menu.h"
#include "clock_fixture.h"
#include "cod_physical.h"
#include "dev_fake.h"
#include "dsp_display.h"
#include "hud_statistic.h"
#include "inp_fixture.h"
#include "inp_keyboard.h"
#include "nod_bullet.h"
#include "nod_game.h"
#include "nod_hud.h"
#include "nod_message.h"
#include "nod_node.h"
#include "nod_shieldedbody.h"
#include "nod_torpedo.h"
#include "plt_system.h"
#include "rti_class.h"
#include "sim_clock.h"
#include "snd_sounddevice.h"
#include "tools_sample_data.h"
#include "tools_sample_scenario.h"
#include "tools_scenario.h"
#include "tst_filelimit.h"

namespace
{

const char* const SCRIPT = "missions\\scene";

std::vector<std::string> SplitLines(const std::string& _text)
{
    std::vector<std::string> lines;
    std::istringstream in(_text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The bullet hits of a run, by their shooters: how many were credited to a body that still
// lives, and those that struck a body of the shooter's own tree ("shooter -> body hit").
struct TST_ShotRecord
{
    s32 credited = 0;
    std::vector<std::string> ownHits;
};

// A node under the root, stepped with the scene. It reads every body's shot hits of the step's
// collision pass, which ran before the nodes' steps; the bullets that hit are collected only
// after the steps, so each is still there to name its shooter.
class TST_ShotWatch : public NOD_Node
{
public:
    // Named, so that the scene's script takes it for none of its own nodes.
    explicit TST_ShotWatch(TST_ShotRecord& _record) : m_record(_record) { SetName("shotwatch"); }
    void HeartBeat() override { Visit(NOD_Node::GetRoot()); }

private:
    static std::string Path(NOD_Node* _node)
    {
        char path[SIM_Path::STRING_BYTES];
        _node->GetPath().GetString(path, sizeof path);
        return path;
    }
    void Visit(NOD_Node* _node)
    {
        NOD_Body* body = NOD_Body::DynamicCast(_node);
        COD_Physical* physical = body != nullptr ? body->GetAggregate().GetPhysical() : nullptr;
        if (COD_PhysicalShotHits* hits = physical != nullptr ? physical->GetShotHits() : nullptr) {
            for (s32 i = 0; i < hits->count; ++i) {
                NOD_Bullet* bullet = NOD_Bullet::DynamicCast(static_cast<NOD_Node*>(hits->shooters[i].Get()));
                NOD_Body* shooter = bullet != nullptr ? NOD_Body::DynamicCast(bullet->GetShooter()) : nullptr;
                if (shooter == nullptr)
                    continue;
                ++m_record.credited;
                if (shooter->GetRootBody() == body->GetRootBody())
                    m_record.ownHits.push_back(Path(shooter) + " -> " + Path(body));
            }
        }
        for (s32 i = 0; i < (s32)_node->GetNumOfSons(); ++i)
            Visit(_node->GetSon(i));
    }

    TST_ShotRecord& m_record;
};

// A run world whose scenario is a player with (or without) a camera following it and nothing
// else, or the sample run's own scene (_sample seconds long) with its patrol and battle brought
// to its start, so that a short run holds the fight.
class TST_RunWorld : public TST_BenchmarkWorld
{
public:
    explicit TST_RunWorld(const TST_TempDir& _dir, bool _camera = true, f32 _sample = 0.0f)
        : TST_BenchmarkWorld(_dir, Scenario(_camera, _sample))
    {
    }

private:
    static TOOL_Scenario Scenario(bool _camera, f32 _sample)
    {
        if (_sample > 0.0f) {
            TOOL_Scenario sample = TOOL_SampleScenarioDescription(_sample);
            sample.patrolAt = 0.0f;
            sample.battleAt = 0.5f;
            return sample;
        }
        TOOL_Scenario scenario;
        scenario.terrain = scenario.plants = scenario.plankton = scenario.rays = false;
        scenario.camera = _camera;
        return scenario;
    }
};

class BenchmarkRunTest : public INP_TestBase
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(INP_TestBase::SetUp());
        TST_ResetRendererGlobals();
        Brisel_EmergencyCleanupDone = 0;
        Brisel_ResultsUnsaved = 0;
        m_clock.Set(0.0);
    }
    void TearDown() override
    {
        m_state.reset();
        m_world.reset();
        ExpectNoRun();
        INP_TestBase::TearDown();
    }

    // The world and a state entered on it.
    void Start()
    {
        if (m_world == nullptr)
            m_world.reset(new TST_RunWorld(m_dir));
        m_state.reset(new Brisel_State_Benchmark(SCRIPT));
        m_state->Enter();
    }

    // One frame at real time _seconds; whether the run ended (its successor is deleted).
    bool Frame(f64 _seconds = 0.0)
    {
        m_clock.Set(_seconds);
        return Turn();
    }
    // One HeartBeat at whatever the clock reads; whether the run ended.
    bool Turn()
    {
        Brisel_State* next = m_state->HeartBeat();
        if (next == m_state.get())
            return false;
        EXPECT_NE(nullptr, dynamic_cast<Brisel_State_Menu*>(next));
        delete next;
        return true;
    }

    // _seconds of real time go by.
    void PassSeconds(f64 _seconds) { m_clock.PassTicks((u64)(_seconds * (f64)OS_GetTickFrequency())); }
    // The device reset of a resume, when the focus comes back, as the shell makes it: the
    // display draws nothing for the second of real time after it.
    static void ResetTheDevice()
    {
        SITO_DISPLAY->OS_ReleaseResources();
        SITO_DISPLAY->OS_ReAllocateResources();
    }
    // The log's "[LOG] drawn" lines, in order.
    std::vector<std::string> DrawnLines() const
    {
        std::vector<std::string> drawn;
        for (const std::string& line : LogLines())
            if (line.compare(0, 11, "[LOG] drawn") == 0)
                drawn.push_back(line);
        return drawn;
    }

    // What a run leaves: its results file, the figures the results page shows and the log's
    // drawn lines, and the HeartBeats it waited before its first frame.
    struct Played
    {
        std::string results;
        std::vector<f32> page;
        std::vector<std::string> drawn;
        s32 waits = 0;
    };
    // A run entered _sinceReset seconds of real time after a device reset (none when negative):
    // HeartBeats 0.3 s apart until its first frame, then eight frames 0.25 s apart; the game ends
    // after the last, and the run is left 2 s after its first frame.
    Played PlayEightFrames(f64 _sinceReset)
    {
        if (_sinceReset >= 0.0) {
            ResetTheDevice();
            PassSeconds(_sinceReset);
        }
        m_state.reset(new Brisel_State_Benchmark(SCRIPT));
        m_entering = true;
        m_state->Enter();
        m_entering = false;
        Played played;
        for (;;) {
            EXPECT_FALSE(Turn());
            if (Brisel_Renderer::Get()->GetStatistics().numFrames > 0)
                break;
            // Waiting: nothing is played.
            EXPECT_EQ(0.0, m_state->GetRunClock());
            EXPECT_EQ(0u, Brisel_TheSimulation->stepCounter);
            if (++played.waits > 10)
                break;
            PassSeconds(0.3);
        }
        for (s32 frame = 1; frame < 8; ++frame) {
            PassSeconds(0.25);
            EXPECT_FALSE(Turn());
        }
        EndGame();
        PassSeconds(0.25);
        EXPECT_TRUE(Turn());
        m_state->Leave();
        m_state.reset();
        played.results = m_dir.Read("quorvex.txt");
        const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
        played.page = {record.seconds,
                       (f32)record.frames,
                       (f32)record.polygons,
                       (f32)record.minPolygonsPerFrame,
                       (f32)record.maxPolygonsPerFrame,
                       (f32)record.minPolygonsPerSecond,
                       (f32)record.maxPolygonsPerSecond,
                       record.minFps,
                       record.maxFps,
                       record.avgFps,
                       (f32)record.userBreak,
                       (f32)record.focusChanged,
                       (f32)record.stopped};
        played.drawn = DrawnLines();
        std::remove("log.txt");
        return played;
    }

    void PressEscape()
    {
        PushKey(SDL_SCANCODE_ESCAPE, true);
        Pump();
    }
    static void EndGame()
    {
        NOD_Node* root = NOD_Node::GetRoot();
        delete root->ProcessMessage(NOD_Game_EndGame::Create());
    }

    static void ExpectNoRun()
    {
        EXPECT_EQ(nullptr, Brisel_TheCache);
        EXPECT_EQ(nullptr, Brisel_TheSoundSystem);
        EXPECT_EQ(nullptr, Brisel_Renderer::Get());
        EXPECT_EQ(nullptr, Brisel_TheSpawn);
        EXPECT_EQ(nullptr, Brisel_TheSimulation);
    }
    static void ExpectWholeRun()
    {
        EXPECT_NE(nullptr, Brisel_TheCache);
        EXPECT_NE(nullptr, Brisel_TheSoundSystem);
        EXPECT_NE(nullptr, Brisel_Renderer::Get());
        EXPECT_NE(nullptr, Brisel_TheSpawn);
        EXPECT_NE(nullptr, Brisel_TheSimulation);
    }

    // _visit on _node and everything under it.
    template <class F>
    static void Walk(NOD_Node* _node, const F& _visit)
    {
        _visit(_node);
        for (s32 i = 0; i < (s32)_node->GetNumOfSons(); ++i)
            Walk(_node->GetSon(i), _visit);
    }

    std::vector<std::string> Results() const { return SplitLines(m_dir.Read("quorvex.txt")); }
    static HUD_Statistic* Panel()
    {
        NOD_Hud* hud = NOD_Hud::DynamicCast(NOD_Node::GetRoot()->Find(SIM_Path("/hud")));
        return hud != nullptr ? hud->GetStatistic() : nullptr;
    }

    bool m_entering = false;  // within PlayEightFrames's Enter
    TST_ManualClock m_clock;  // before m_world, whose fake graphics replace the platform system after it
    std::unique_ptr<TST_RunWorld> m_world;
    std::unique_ptr<Brisel_State_Benchmark> m_state;
};

TEST_F(BenchmarkRunTest, TheFirstFourFramesStepTheClocksOneOneAndNone)
{
    Start();
    ExpectWholeRun();
    EXPECT_STREQ(SCRIPT, m_state->GetScriptPath());
    // The scene's loading frames count for nothing, and the panel shows.
    EXPECT_EQ(0u, Brisel_Renderer::Get()->GetStatistics().numFrames);
    ASSERT_NE(nullptr, Panel());
    EXPECT_EQ(1u, Panel()->IsVisible());

    const struct
    {
        u32 steps;
        f32 simulationTime;
        f32 frameTime;
        f32 fraction;
    } frames[] = {
        {0, 0.0f, 0.0f, 1.0f},
        {1, 0.05f, (f32)(1.0 / 30.0), 2.0f / 3.0f},
        {2, 0.1f, (f32)(2.0 / 30.0), 1.0f / 3.0f},
        {2, 0.1f, (f32)(3.0 / 30.0), 1.0f},
    };
    f64 runClock = 0.0;
    for (size_t i = 0; i < sizeof(frames) / sizeof(frames[0]); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(Frame());
        const SIM_FrameClock& frame = SIM_GetFrameClock();
        EXPECT_EQ(frames[i].steps, Brisel_TheSimulation->stepCounter);
        EXPECT_FLOAT_EQ(frames[i].simulationTime, SIM_GetSimulationClock().time);
        EXPECT_FLOAT_EQ(frames[i].frameTime, frame.time);
        EXPECT_NEAR(frames[i].fraction, frame.fraction, 1e-5f);
        EXPECT_EQ((u32)(i + 1), Brisel_Renderer::Get()->GetStatistics().numFrames);
        if (i == 0) {
            // Frame step 0: infinite reciprocals, no trap.
            EXPECT_EQ(0.0f, frame.dt);
            EXPECT_TRUE(std::isinf(frame.oneOverDt));
            EXPECT_TRUE(std::isinf(frame.twoOverDtSquared));
        } else {
            EXPECT_FLOAT_EQ((f32)(1.0 / 30.0), frame.dt);
        }
        runClock += 1.0 / 30.0;
        EXPECT_EQ(runClock, m_state->GetRunClock());  // 1/30 added in double precision
    }
}

TEST_F(BenchmarkRunTest, EscapeOnTheFirstFrameEndsBeforeAnyFrameIsDrawn)
{
    Start();
    m_world->fake.Forget();
    PressEscape();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(1u, m_state->IsUserBreak());
    EXPECT_EQ(0u, m_world->fake.Count("Present"));
    EXPECT_EQ(0u, Brisel_Renderer::Get()->GetStatistics().numFrames);
}

// The sample scene's fight, run headless twice: every bullet, torpedo, buzzer, debris and
// shrapnel node seen at the end of a frame counts once by its class; a frame in which the armed
// bodies' shields lost strength counts as a shield hit; no bullet strikes a body of its shooter's
// own tree (its hull, turrets or wheels). The battle's line (attack notifications
// by kind, the computer-driven guns' rounds, their vessels' torpedoes) and where every armed body
// of both sides ends are the same in both runs.
TEST_F(BenchmarkRunTest, TheSampleSceneFightsAndEveryRunFightsTheSame)
{
    struct Fight
    {
        std::map<std::string, s32> counts;
        std::string battle;
        std::map<std::string, std::vector<f32>> positions;
        bool operator==(const Fight&) const = default;
    };
    std::vector<Fight> runs;
    for (s32 run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_clock.Set(0.0);
        m_world.reset(new TST_RunWorld(m_dir, true, 10.0f));
        m_state.reset(new Brisel_State_Benchmark(SCRIPT));
        m_state->Enter();
        TST_ShotRecord shots;
        NOD_Node::GetRoot()->AddSon(new TST_ShotWatch(shots));
        std::map<std::string, std::set<u32>> seen;
        Fight fight;
        std::map<std::string, s32>& counts = fight.counts;
        f64 lastShield = -1.0;
        const char* const classes[] = {"NOD_Bullet", "NOD_Torpedo", "NOD_Buzzer", "NOD_Debris", "NOD_Shrapnel"};
        const char* const armed[] = {"NOD_Vessel", "NOD_Vehicle", "NOD_Generic"};
        bool ended = false;
        for (s32 frame = 1; frame < 400 && !ended; ++frame) {
            ended = Frame(frame / 30.0);
            if (ended)
                break;
            f64 shield = 0.0;
            fight.positions.clear();
            Walk(NOD_Node::GetRoot(), [&](NOD_Node* _node) {
                for (const char* name : classes)
                    if (_node->IsKindOf(RTI_ClassDefinition::Find(name)))
                        seen[name].insert(_node->GetHandle());
                // Torpedoes not of the player: the vessels' launchers fired them (a shooter that
                // died since answers null).
                if (NOD_Torpedo* torpedo = NOD_Torpedo::DynamicCast(_node)) {
                    std::string from;
                    if (NOD_Node* shooter = torpedo->GetShooter()) {
                        char path[SIM_Path::STRING_BYTES];
                        shooter->GetPath().GetString(path, sizeof path);
                        from = path;
                    }
                    if (from.rfind("/player", 0) != 0)
                        seen["vessel torpedoes"].insert(_node->GetHandle());
                }
                for (const char* name : armed)
                    if (_node->IsKindOf(RTI_ClassDefinition::Find(name))) {
                        NOD_ShieldedBody* body = static_cast<NOD_ShieldedBody*>(_node);
                        for (s32 face = 0; face < 6; ++face)
                            shield += body->GetShieldRef().GetFaceRatio(face);
                        const MAT_Vector3 at = body->GetWorldTransform(SIM_GetSimulationClock().time)->t;
                        char path[SIM_Path::STRING_BYTES];
                        body->GetPath().GetString(path, sizeof path);
                        fight.positions[path] = {at.x, at.y, at.z};
                    }
            });
            if (lastShield >= 0.0 && shield < lastShield)
                ++counts["shield hits"];
            lastShield = shield;
        }
        ASSERT_TRUE(ended);
        // Bullets hit bodies, and never a body of their shooter's own tree.
        EXPECT_LT(0, shots.credited);
        EXPECT_EQ(std::vector<std::string>(), shots.ownHits);
        // The weak vessel was shot to death.
        EXPECT_EQ(nullptr, NOD_Node::GetRoot()->Find(SIM_Path("/vessel1")));
        m_state->Leave();
        m_state.reset();
        m_world.reset();
        for (const char* name : classes) {
            counts[name] = (s32)seen[name].size();
            EXPECT_LT(0, counts[name]) << name;
        }
        EXPECT_LT(0, counts["shield hits"]);
        for (const std::string& line : SplitLines(m_dir.Read("log.txt")))
            if (line.compare(0, 13, "[LOG] battle:") == 0)
                fight.battle = line;
        // Attacks were reported and the computer-driven guns fired.
        EXPECT_NE(std::string::npos, fight.battle.find("Turret_TargetLost 1")) << fight.battle;
        EXPECT_EQ(std::string::npos, fight.battle.find("Vessel_AttackOverride 0 ")) << fight.battle;
        EXPECT_EQ(std::string::npos, fight.battle.find("shots 0 ")) << fight.battle;
        // The vessels' launchers fired.
        EXPECT_LT(0u, seen["vessel torpedoes"].size());
        runs.push_back(fight);
    }
    EXPECT_EQ(runs[0].counts, runs[1].counts);
    EXPECT_EQ(runs[0].battle, runs[1].battle);
    EXPECT_EQ(runs[0].positions, runs[1].positions);
}

TEST_F(BenchmarkRunTest, TheEndOfTheGameEndsTheRunAndEscapeOnTheSameFrameIsAUserBreak)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        Start();
        ASSERT_FALSE(Frame());
        EndGame();
        if (escape)
            PressEscape();
        EXPECT_TRUE(Frame());
        EXPECT_EQ(escape ? 1u : 0u, m_state->IsUserBreak());
        EXPECT_EQ(1u, Brisel_Renderer::Get()->GetStatistics().numFrames);
        m_state->Leave();
        ExpectNoRun();
        EXPECT_EQ(escape ? 1u : 0u, Brisel_GetProgramData().result.userBreak);
        m_state.reset();
        // Let the keyboard see Escape go up before the next run.
        PushKey(SDL_SCANCODE_ESCAPE, false);
        Pump();
        m_world->m_keyboard->UpdateKeymap();
    }
}

TEST_F(BenchmarkRunTest, RunObjectsGoOnceWhetherLeaveOrTheDestructorComesFirstAndASecondRunStartsAfresh)
{
    // Leave, then the deletion.
    Start();
    ASSERT_FALSE(Frame());
    m_state->Leave();
    EXPECT_EQ(1u, m_state->IsTornDown());
    ExpectNoRun();
    m_state.reset();
    ExpectNoRun();
    ASSERT_TRUE(m_dir.Exists("quorvex.txt"));

    // A second run builds everything again; deleted without Leave it writes no results.
    std::remove("quorvex.txt");
    Start();
    ExpectWholeRun();
    EXPECT_EQ(0u, Brisel_TheSimulation->stepCounter);
    for (s32 i = 0; i < 4; ++i)
        ASSERT_FALSE(Frame());
    EXPECT_EQ(2u, Brisel_TheSimulation->stepCounter);
    m_state.reset();
    ExpectNoRun();
    EXPECT_FALSE(m_dir.Exists("quorvex.txt"));
}

TEST_F(BenchmarkRunTest, TheHudShowsElevenLinesOnceARealSecondHasPassed)
{
    Start();
    HUD_Statistic* panel = Panel();
    ASSERT_NE(nullptr, panel);
    ASSERT_FALSE(Frame(0.5));
    EXPECT_STREQ("", panel->GetLine(0));  // not a second yet
    ASSERT_FALSE(Frame(0.9));
    const u32 twoFrames = Brisel_Renderer::Get()->GetStatistics().numPolygons;
    ASSERT_FALSE(Frame(1.0));  // the renderer samples the fps too, after the lines
    EXPECT_STREQ("QUORVEX V2.1", panel->GetLine(0));
    // Before the first sample the rates are those of the frames played so far, two in the
    // second since the start: no unset starting value shows.
    for (s32 line : {4, 5, 6})
        EXPECT_EQ(std::string(panel->GetLine(line)).substr(0, 10) + std::to_string(twoFrames), panel->GetLine(line));
    for (s32 line : {7, 8, 9, 10})
        EXPECT_EQ(std::string(panel->GetLine(line)).substr(0, 10) + "2.0", panel->GetLine(line));
    EXPECT_STREQ("", panel->GetLine(11));
    ASSERT_FALSE(Frame(1.5));
    EXPECT_STREQ("MIN FPS : 2.0", panel->GetLine(8));  // not again before 2.0
    // What the lines show next: the figures before the frame's own sample.
    const Brisel_Statistics statistics = Brisel_Renderer::Get()->GetStatistics();
    ASSERT_FALSE(Frame(2.1));  // the clock ran on a little after the refresh at 1.0
    const std::vector<std::string> expected = {
        "QUORVEX V2.1",
        "ACT PPF : " + std::to_string((s32)statistics.polygonsThisFrame),
        "MIN PPF : " + std::to_string((s32)statistics.minPolygonsPerFrame),
        "MAX PPF : " + std::to_string((s32)statistics.maxPolygonsPerFrame),
        "ACT PPS : " + std::to_string((s32)statistics.polygonsPerSecond),
        "MIN PPS : " + std::to_string((s32)statistics.minPolygonsPerSecond),
        "MAX PPS : " + std::to_string((s32)statistics.maxPolygonsPerSecond),
        "ACT FPS : 3.0",  // three frames in the second up to 1.0: sampled at 1.0 (the frames
        "MIN FPS : 3.0",  // before it), shown at 2.0
        "MAX FPS : 3.0",
        "AVG FPS : 3.0",
    };
    for (s32 i = 0; i < 11; ++i)
        EXPECT_EQ(expected[i], panel->GetLine(i)) << i;
}

// ---- results ----

// The fixed part of the file: everything but the figures' values.
void ExpectStructure(const std::vector<std::string>& _lines, const char* _warning)
{
    std::vector<std::string> lines = _lines;
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(0u, lines[0].find("HALVANE - QUORVEX V2.1")) << lines[0];
    EXPECT_EQ(std::string(60, '-'), lines[1]);
    EXPECT_EQ("", lines[2]);
    size_t at = 3;
    if (_warning != nullptr) {
        EXPECT_EQ(_warning, lines[at]);
        ++at;
    }
    const char* const keys[] = {"",
                                "RESOLUTION : ",
                                "FSAA       : ",
                                "PIXELSHADER: ",
                                "TEXTURE    : ",
                                "SECONDS    : ",
                                "NUM FRAMES : ",
                                "NUM POLYS  : ",
                                "MIN POLY/F : ",
                                "MAX POLY/F : ",
                                "MIN POLY/S : ",
                                "MAX POLY/S : ",
                                "MIN FPS    : ",
                                "MAX FPS    : ",
                                "AVG FPS    : ",
                                "",
                                "Thank you for using Quorvex.",
                                ""};
    ASSERT_EQ(at + sizeof(keys) / sizeof(keys[0]) + 3, lines.size());
    for (const char* key : keys) {
        EXPECT_EQ(0u, lines[at].find(key)) << lines[at];
        if (*key == '\0' || (key[0] == 'T' && key[1] == 'h')) {
            EXPECT_EQ(key, lines[at]);
        }
        ++at;
    }
    EXPECT_NE(std::string::npos, lines[at].find("Quorvex"));
    EXPECT_EQ(std::string::npos, lines[at].find("://"));  // no address
    EXPECT_EQ("", lines[at + 1]);
    EXPECT_NE(std::string::npos, lines[at + 2].find("Halvane"));
    EXPECT_EQ(std::string::npos, lines[at + 2].find("://"));
}

std::string Value(const std::vector<std::string>& _lines, const std::string& _key)
{
    for (const std::string& line : _lines)
        if (line.compare(0, _key.size(), _key) == 0)
            return line.substr(_key.size());
    return "<missing>";
}

TEST_F(BenchmarkRunTest, ANormalEndFillsTheRecordAndTheFileFromTheSettingsAndStatistics)
{
    Brisel_DisplaySettings& display = Brisel_GetProgramData().display;
    display.width = 800;
    display.height = 600;
    display.depth = 16;
    display.fsaaSamples = 4;
    display.textureMegabytes = 32;
    display.pixelShaders = 1;
    Start();
    for (s32 i = 0; i < 8; ++i)
        ASSERT_FALSE(Frame(i * 0.4));
    EndGame();
    EXPECT_TRUE(Frame(3.2));
    const Brisel_Statistics statistics = Brisel_Renderer::Get()->GetStatistics();
    m_clock.Set(3.25);
    m_state->Leave();

    const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
    EXPECT_EQ(0u, record.userBreak);
    EXPECT_EQ(800, record.width);
    EXPECT_EQ(600, record.height);
    EXPECT_EQ(16, record.depth);
    EXPECT_EQ(4, record.fsaaSamples);
    EXPECT_EQ(32, record.textureMegabytes);
    EXPECT_EQ(1u, record.pixelShaders);
    EXPECT_NEAR(3.25f, record.seconds, 0.05f);
    EXPECT_EQ(8u, record.frames);
    EXPECT_EQ(statistics.numPolygons, record.polygons);
    EXPECT_EQ(statistics.minPolygonsPerFrame, record.minPolygonsPerFrame);
    EXPECT_EQ(statistics.maxPolygonsPerSecond, record.maxPolygonsPerSecond);
    EXPECT_EQ(statistics.minFps, record.minFps);
    EXPECT_EQ(statistics.avgFps, record.avgFps);

    const std::vector<std::string> lines = Results();
    ExpectStructure(lines, nullptr);
    EXPECT_EQ("800x600x16", Value(lines, "RESOLUTION : "));
    EXPECT_EQ("4 SAMPLE", Value(lines, "FSAA       : "));
    EXPECT_EQ("YES", Value(lines, "PIXELSHADER: "));
    EXPECT_EQ("32MB", Value(lines, "TEXTURE    : "));
    EXPECT_EQ("3.2", Value(lines, "SECONDS    : ").substr(0, 3));
    EXPECT_EQ(' ', Value(lines, "SECONDS    : ").back());  // the blank after the figure
    EXPECT_EQ("8", Value(lines, "NUM FRAMES : "));
    EXPECT_EQ(std::to_string(statistics.numPolygons), Value(lines, "NUM POLYS  : "));
    EXPECT_EQ(OS_Format("%.1f", (f64)statistics.minFps), Value(lines, "MIN FPS    : "));
    EXPECT_EQ(OS_Format("%.1f", (f64)statistics.avgFps), Value(lines, "AVG FPS    : "));
}

TEST_F(BenchmarkRunTest, EscapeWritesTheUserBreakWarningOverTheMeasuredFiguresAndAZeroRecord)
{
    Start();
    for (s32 i = 0; i < 5; ++i)
        ASSERT_FALSE(Frame(i * 0.5));
    PressEscape();
    EXPECT_TRUE(Frame(2.5));
    m_state->Leave();
    const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
    EXPECT_EQ(1u, record.userBreak);
    EXPECT_EQ(0, record.width);
    EXPECT_EQ(0u, record.frames);
    EXPECT_EQ(0.0f, record.seconds);
    const std::vector<std::string> lines = Results();
    ExpectStructure(lines, ">>>> WARNING - RESULTS ARE INVALID DUE TO USER BREAK <<<<");
    EXPECT_EQ("5", Value(lines, "NUM FRAMES : "));
    EXPECT_EQ("1024x768x32", Value(lines, "RESOLUTION : "));
    EXPECT_EQ("NONE", Value(lines, "FSAA       : "));
    EXPECT_EQ("NO", Value(lines, "PIXELSHADER: "));
}

// What the figures of a run say, by its length in real time: a run that never completed a
// one-second sample gives its rates from its frames and polygons over the time it played, and
// from the first sample on the rates are those of the one-second samples (the part of a second
// after the last sample counts in the totals only).
TEST_F(BenchmarkRunTest, EveryFigureOfTheResultsSaysWhatWasMeasuredWhateverTheRunsLength)
{
    struct Sample
    {
        s32 first, last;  // the frames (indices) that the one-second sample counts
    };
    struct Case
    {
        const char* name;
        std::vector<f64> frames;  // the real time of each drawn frame
        f64 end;                  // the real time when the run is left
        const char* seconds;
        std::vector<Sample> samples;  // none: the rates are those of all frames over `end`
        const char* minFps;
        const char* maxFps;
        const char* avgFps;
    };
    const Case cases[] = {
        {"under one second", {0.0, 0.2, 0.4}, 0.6, "0.60 ", {}, "5.0", "5.0", "5.0"},
        {"exactly one second", {0.0, 0.25, 0.5, 0.75, 1.0}, 1.0, "1.00 ", {{0, 4}}, "5.0", "5.0", "5.0"},
        // Samples at 1.2 (four frames) and 2.4 (three); the frame at 2.8 counts in no sample.
        {"several seconds",
         {0.0, 0.4, 0.8, 1.2, 1.6, 2.0, 2.4, 2.8},
         3.0,
         "3.00 ",
         {{0, 3}, {4, 6}},
         "2.5",
         "3.3",
         "2.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.Set(0.0);
        Start();
        std::vector<u32> polygons;
        for (f64 at : c.frames) {
            ASSERT_FALSE(Frame(at));
            polygons.push_back(Brisel_Renderer::Get()->GetStatistics().polygonsThisFrame);
        }
        EndGame();
        EXPECT_TRUE(Frame(c.end));
        m_state->Leave();

        u64 total = 0;
        for (u32 each : polygons)
            total += each;
        std::vector<u64> perSecond;
        for (const Sample& sample : c.samples) {
            u64 sum = 0;
            for (s32 i = sample.first; i <= sample.last; ++i)
                sum += polygons[(size_t)i];
            perSecond.push_back(sum);
        }
        if (c.samples.empty())
            perSecond.push_back((u64)((f64)total / c.end + 0.5));
        ASSERT_GT(total, 0u);
        const std::vector<std::string> lines = Results();
        ExpectStructure(lines, nullptr);
        EXPECT_EQ(c.seconds, Value(lines, "SECONDS    : "));
        EXPECT_EQ(std::to_string(c.frames.size()), Value(lines, "NUM FRAMES : "));
        EXPECT_EQ(std::to_string(total), Value(lines, "NUM POLYS  : "));
        EXPECT_EQ(std::to_string(*std::min_element(polygons.begin(), polygons.end())), Value(lines, "MIN POLY/F : "));
        EXPECT_EQ(std::to_string(*std::max_element(polygons.begin(), polygons.end())), Value(lines, "MAX POLY/F : "));
        EXPECT_EQ(std::to_string(*std::min_element(perSecond.begin(), perSecond.end())), Value(lines, "MIN POLY/S : "));
        EXPECT_EQ(std::to_string(*std::max_element(perSecond.begin(), perSecond.end())), Value(lines, "MAX POLY/S : "));
        EXPECT_EQ(c.minFps, Value(lines, "MIN FPS    : "));
        EXPECT_EQ(c.maxFps, Value(lines, "MAX FPS    : "));
        EXPECT_EQ(c.avgFps, Value(lines, "AVG FPS    : "));

        // The results page shows the same figures.
        const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
        EXPECT_EQ(std::string(c.seconds), OS_Format("%.2f ", (f64)record.seconds));
        EXPECT_EQ(std::to_string(*std::min_element(perSecond.begin(), perSecond.end())),
                  std::to_string(record.minPolygonsPerSecond));
        EXPECT_EQ(c.minFps, std::string(OS_Format("%.1f", (f64)record.minFps)));
        EXPECT_EQ(c.maxFps, std::string(OS_Format("%.1f", (f64)record.maxFps)));
        EXPECT_EQ(c.avgFps, std::string(OS_Format("%.1f", (f64)record.avgFps)));
        m_state.reset();
    }
}

TEST_F(BenchmarkRunTest, AFatalErrorDuringTheRunLeavesItWithTheFatalErrorWarning)
{
    // The script makes no camera: the first frame stops the program.
    m_world.reset(new TST_RunWorld(m_dir, false));
    Start();
    EXPECT_FATAL(Frame(0.0), "Brisel_Renderer::Render()", "no camera or wrong camera node type");
    // As OS_Fatal's clean-up does next.
    Brisel_CurrentState = m_state.release();
    Brisel_EmergencyCleanup();
    EXPECT_EQ(nullptr, Brisel_CurrentState);
    ExpectNoRun();
    const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
    EXPECT_EQ(1u, record.userBreak);
    EXPECT_EQ(0u, record.frames);
    const std::vector<std::string> lines = Results();
    ExpectStructure(lines, ">>>> WARNING - RESULTS ARE INVALID DUE TO FATAL ERROR <<<<");
    EXPECT_EQ("0", Value(lines, "NUM FRAMES : "));
}

#ifdef QV_KEY_SCRIPT
// The frame limit of the test builds: a run that has drawn that many frames and is not over
// stops with a fatal error that names them; the end of the game on the frame at the limit still
// ends the run as usual, and every run counts its own frames.
TEST_F(BenchmarkRunTest, ATestBuildStopsARunThatHasNotEndedAtItsFrameLimit)
{
    struct Unset
    {
        ~Unset() { unsetenv("QV_FRAME_LIMIT"); }
    } unset;
    setenv("QV_FRAME_LIMIT", "3", 1);
    for (bool endOnTheLimit : {true, false}) {
        SCOPED_TRACE(endOnTheLimit);
        Start();
        for (s32 i = 0; i < 3; ++i)
            ASSERT_FALSE(Frame());
        if (endOnTheLimit) {
            EndGame();
            EXPECT_TRUE(Frame());
            EXPECT_EQ(0u, m_state->IsUserBreak());
        } else {
            EXPECT_FATAL(Frame(), "Brisel_State_Benchmark::HeartBeat()",
                         "the run has not ended after 3 frames (QV_FRAME_LIMIT)");
        }
        EXPECT_EQ(3u, Brisel_Renderer::Get()->GetStatistics().numFrames);
        m_state.reset();
    }

    const char* const refused[] = {"0", "-2", "three", "3 ", "10000001"};
    for (const char* value : refused) {
        SCOPED_TRACE(value);
        setenv("QV_FRAME_LIMIT", value, 1);
        m_state.reset(new Brisel_State_Benchmark(SCRIPT));
        const std::string message =
            std::string("QV_FRAME_LIMIT \"") + value + "\" is no frame count from 1 to 10000000";
        EXPECT_FATAL(m_state->Enter(), "Brisel_State_Benchmark::Enter()", message.c_str());
        ExpectNoRun();
        m_state.reset();
    }
}
#endif

TEST_F(BenchmarkRunTest, AHalfBuiltRunIsLeftWithWhatExists)
{
    // No display: the renderer exists, its display set-up stops the run; the clean-up leaves
    // what was made.
    // The clock reads what it read in the menu (a machine's uptime); SECONDS is the time since
    // the run began, 2.5 seconds of real time, which pass before the clean-up.
    m_world.reset(new TST_RunWorld(m_dir));
    m_clock.Set(6270.61);
    SITO_DISPLAY = nullptr;
    Brisel_CurrentState = new Brisel_State_Benchmark(SCRIPT);
    EXPECT_FATAL(Brisel_CurrentState->Enter(), "Brisel_Renderer::CreateDisplay()", "no display");
    EXPECT_NE(nullptr, Brisel_Renderer::Get());
    EXPECT_EQ(nullptr, Brisel_TheSpawn);
    m_clock.PassTicks((u64)(2.5 * (f64)OS_GetTickFrequency()));
    Brisel_EmergencyCleanup();
    SITO_DISPLAY = m_world->m_display;
    ExpectNoRun();
    {
        const std::vector<std::string> lines = Results();
        ExpectStructure(lines, ">>>> WARNING - RESULTS ARE INVALID DUE TO FATAL ERROR <<<<");
        EXPECT_EQ("2.50 ", Value(lines, "SECONDS    : "));
        // No frame: every figure 0, none a starting value.
        for (const char* key :
             {"NUM FRAMES : ", "NUM POLYS  : ", "MIN POLY/F : ", "MAX POLY/F : ", "MIN POLY/S : ", "MAX POLY/S : "})
            EXPECT_EQ("0", Value(lines, key)) << key;
        for (const char* key : {"MIN FPS    : ", "MAX FPS    : ", "AVG FPS    : "})
            EXPECT_EQ("0.0", Value(lines, key)) << key;
    }

    // Without a renderer the statistics read as zero.
    Brisel_EmergencyCleanupDone = 0;
    Brisel_State_Benchmark never(SCRIPT);
    never.Leave();
    const std::vector<std::string> lines = Results();
    ExpectStructure(lines, nullptr);
    for (const char* key : {"MIN POLY/F : ", "MIN POLY/S : ", "NUM POLYS  : "})
        EXPECT_EQ("0", Value(lines, key)) << key;
    for (const char* key : {"MIN FPS    : ", "MAX FPS    : ", "AVG FPS    : "})
        EXPECT_EQ("0.0", Value(lines, key)) << key;
}

TEST_F(BenchmarkRunTest, AResultsFileThatCannotBeWrittenIsReportedAndTheRunEndsAsUsual)
{
    // A folder in the file's place: the new file cannot take it.
    ASSERT_EQ(0, mkdir("quorvex.txt", 0755));
    Start();
    ASSERT_FALSE(Frame());
    EndGame();
    EXPECT_TRUE(Frame(0.1));
    testing::internal::CaptureStderr();
    m_state->Leave();
    const std::string errors = testing::internal::GetCapturedStderr();
    ExpectNoRun();
    // The results page shows the run as usual.
    EXPECT_EQ(0u, Brisel_GetProgramData().result.userBreak);
    EXPECT_EQ(1u, Brisel_GetProgramData().result.frames);
    // The user reads which file and why, and the program will not report success.
    // The new file is this process's own.
    const std::string fresh = "quorvex.txt." + std::to_string(getpid()) + ".new";
    const std::string line = "Brisel_State_Benchmark::Leave(): results file \"" + fresh +
                             "\" cannot take the place of \"quorvex.txt\": Is a directory; \"" + fresh +
                             "\" is removed; \"quorvex.txt\" stays as it was";
    EXPECT_EQ(line + "\n", errors);
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), line));
    EXPECT_EQ(1u, Brisel_ResultsUnsaved);
    EXPECT_FALSE(m_dir.Exists(fresh));
    rmdir("quorvex.txt");

    // A later run whose file is written leaves the failure standing.
    Start();
    ASSERT_FALSE(Frame());
    m_state->Leave();
    EXPECT_TRUE(m_dir.Exists("quorvex.txt"));
    EXPECT_EQ(1u, Brisel_ResultsUnsaved);
    Brisel_ResultsUnsaved = 0;
}

// The results file is replaced whole or not at all: under a file-size limit that cuts the new
// text, the previous file keeps every byte, the cut file is removed and the message says so.
TEST_F(BenchmarkRunTest, AResultsFileCutByAFileSizeLimitLeavesThePreviousOneWhole)
{
    const std::string previous = "HALVANE - the previous run's results\nNUM FRAMES : 2700\n";
    m_dir.Write("quorvex.txt", previous);
    Brisel_RunMarks marks;
    std::string errors;
    {
        TST_FileSizeLimit limit(300);  // the message and the log's line stay below it
        testing::internal::CaptureStderr();
        EXPECT_EQ(0u, Brisel_WriteResultsFile("quorvex.txt", Brisel_GetRunStatistics(), 1.0, marks));
        errors = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(previous, m_dir.Read("quorvex.txt"));
    const std::string fresh = "quorvex.txt." + std::to_string(getpid()) + ".new";
    EXPECT_FALSE(m_dir.Exists(fresh));
    EXPECT_NE(std::string::npos, errors.find("Brisel_State_Benchmark::Leave(): results file \"" + fresh +
                                             "\" not fully written: File too large; \"" + fresh +
                                             "\" is removed; \"quorvex.txt\" stays as it was\n"))
        << errors;
}

// Every mark of a run has a warning line of its own under the banner, over the figures as they
// were measured; Escape and a fatal error leave a zero record, a focus change and a stop keep
// every figure in it for the results page.
TEST_F(BenchmarkRunTest, EachMarkOfARunIsAWarningLineOfItsOwnOverEveryFigure)
{
    const char* const userBreak = ">>>> WARNING - RESULTS ARE INVALID DUE TO USER BREAK <<<<";
    const char* const fatal = ">>>> WARNING - RESULTS ARE INVALID DUE TO FATAL ERROR <<<<";
    const char* const focus = ">>>> WARNING - RESULTS ARE INVALID DUE TO FOCUS CHANGE <<<<";
    const char* const stop = ">>>> WARNING - RESULTS ARE INVALID DUE TO PROCESS STOP <<<<";
    const char* const plankton = ">>>> WARNING - RESULTS ARE INVALID DUE TO PLANKTON OFF <<<<";
    struct Case
    {
        Brisel_RunMarks marks;
        std::vector<std::string> warnings;
    };
    auto marks = [](u32 _userBreak, u32 _fatal, u32 _focus, u32 _stop, u32 _plankton = 0) {
        Brisel_RunMarks made;
        made.userBreak = _userBreak;
        made.fatalError = _fatal;
        made.focusChanged = _focus;
        made.stopped = _stop;
        made.planktonOff = _plankton;
        return made;
    };
    const Case cases[] = {
        {marks(0, 0, 0, 0), {}},
        {marks(1, 0, 0, 0), {userBreak}},
        {marks(0, 1, 0, 0), {fatal}},
        {marks(1, 1, 0, 0), {fatal}},  // Escape's frame, then a fatal error in the clean-up
        {marks(0, 0, 1, 0), {focus}},
        {marks(0, 0, 0, 1), {stop}},
        {marks(0, 0, 0, 0, 1), {plankton}},
        {marks(1, 0, 1, 1), {userBreak, focus, stop}},
        {marks(0, 1, 1, 1, 1), {fatal, focus, stop, plankton}},
    };
    Start();
    for (s32 i = 0; i < 4; ++i)
        ASSERT_FALSE(Frame(i * 0.5));
    const Brisel_Statistics statistics = Brisel_GetRunStatistics();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.warnings));
        ASSERT_EQ(1u, Brisel_WriteResultsFile("quorvex.txt", statistics, 1.5, c.marks));
        const std::vector<std::string> lines = Results();
        ASSERT_GT(lines.size(), 3 + c.warnings.size());
        EXPECT_EQ(c.warnings, std::vector<std::string>(lines.begin() + 3, lines.begin() + 3 + (s32)c.warnings.size()));
        EXPECT_EQ("", lines[3 + c.warnings.size()]);
        EXPECT_EQ("RESOLUTION : ", lines[4 + c.warnings.size()].substr(0, 13));
        EXPECT_EQ("1.50 ", Value(lines, "SECONDS    : "));
        EXPECT_EQ("4", Value(lines, "NUM FRAMES : "));
        EXPECT_EQ(std::to_string(statistics.numPolygons), Value(lines, "NUM POLYS  : "));
    }

    // The run reads a stop and a continue of the process (SIGCONT, which the platform notes)
    // as a stop mark; the record keeps its figures for the results page.
    raise(SIGCONT);
    EndGame();
    EXPECT_TRUE(Frame(2.0));
    const Brisel_RunMarks read = m_state->GetMarks();
    EXPECT_EQ(1u, read.stopped);
    EXPECT_EQ(0u, read.focusChanged);
    EXPECT_EQ(0u, read.userBreak);
    m_state->Leave();
    const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
    EXPECT_EQ(0u, record.userBreak);
    EXPECT_EQ(1u, record.stopped);
    EXPECT_EQ(0u, record.focusChanged);
    EXPECT_EQ(4u, record.frames);
    EXPECT_EQ(statistics.numPolygons, record.polygons);
    EXPECT_EQ(statistics.avgFps, record.avgFps);
    const std::vector<std::string> lines = Results();
    EXPECT_EQ(stop, lines[3]);
    EXPECT_EQ("", lines[4]);

    // The next run starts unmarked.
    Start();
    EXPECT_EQ(0u, m_state->GetMarks().stopped);
}

// A run during any frame of which the plankton was switched off (key 1, a switch of the whole
// program) is marked: the file's warning line and the record's mark for the results page, over
// every figure as it was measured. The switch holds for the program's later runs, so a run that
// starts with it off is marked from its first frame; one that draws every frame with it on is not.
TEST_F(BenchmarkRunTest, ARunWithAFrameDrawnWithoutThePlanktonIsMarked)
{
    Start();
    ASSERT_FALSE(Frame(0.0));
    ASSERT_FALSE(Frame(0.5));
    EXPECT_EQ(0u, m_state->GetMarks().planktonOff);
    Brisel_Renderer::SetPlanktonSwitch(0);
    ASSERT_FALSE(Frame(1.0));
    EXPECT_EQ(1u, m_state->GetMarks().planktonOff);
    Brisel_Renderer::SetPlanktonSwitch(1);  // on again: the run stays marked
    ASSERT_FALSE(Frame(1.5));
    EXPECT_EQ(1u, m_state->GetMarks().planktonOff);
    const Brisel_Statistics statistics = Brisel_GetRunStatistics();
    EndGame();
    EXPECT_TRUE(Frame(2.0));
    m_state->Leave();
    const Brisel_ResultRecord& record = Brisel_GetProgramData().result;
    EXPECT_EQ(1u, record.planktonOff);
    EXPECT_EQ(0u, record.userBreak);
    EXPECT_EQ(4u, record.frames);
    EXPECT_EQ(statistics.numPolygons, record.polygons);
    std::vector<std::string> lines = Results();
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(">>>> WARNING - RESULTS ARE INVALID DUE TO PLANKTON OFF <<<<", lines[3]);
    EXPECT_EQ("", lines[4]);
    EXPECT_EQ("4", Value(lines, "NUM FRAMES : "));

    for (const u32 on : {0u, 1u}) {
        SCOPED_TRACE(on ? "the next run with the plankton on" : "the next run with the plankton still off");
        Brisel_Renderer::SetPlanktonSwitch(on);
        Start();
        EXPECT_EQ(0u, m_state->GetMarks().planktonOff) << "no frame drawn yet";
        ASSERT_FALSE(Frame(0.0));
        EXPECT_EQ(on ? 0u : 1u, m_state->GetMarks().planktonOff);
        EndGame();
        EXPECT_TRUE(Frame(0.5));
        m_state->Leave();
        EXPECT_EQ(on ? 0u : 1u, Brisel_GetProgramData().result.planktonOff);
        lines = Results();
        ASSERT_GT(lines.size(), 4u);
        EXPECT_EQ(on ? "" : ">>>> WARNING - RESULTS ARE INVALID DUE TO PLANKTON OFF <<<<", lines[3]);
    }
}

// ---- a run begun within the second after a device reset ----

// The focus comes back in the menu, and the display draws nothing for one second of real time.
// A run entered within that second plays nothing until the display draws again and starts then:
// it waits exactly as long as that, and its figures, on the page and in the file, and its drawn
// lines are those of a run begun later. Entered after the second, it starts at once (the
// loading picture's Flip has ended the second).
TEST_F(BenchmarkRunTest, ARunBegunWithinTheSecondAfterADeviceResetStartsOnceTheDisplayDrawsAsAPlainRun)
{
    m_world.reset(new TST_RunWorld(m_dir, true, 3.0f));
    const Played plain = PlayEightFrames(-1.0);
    EXPECT_EQ(0, plain.waits);
    EXPECT_EQ(std::string::npos, plain.results.find("WARNING")) << plain.results;
    EXPECT_NE("0", Value(SplitLines(plain.results), "MIN POLY/F : "));
    ASSERT_EQ(2u, plain.drawn.size());
    EXPECT_NE("[LOG] drawn:", plain.drawn[0]);
    const struct
    {
        f64 sinceReset;
        s32 waits;  // HeartBeats 0.3 s apart until the second has passed
    } cases[] = {{0.0, 4}, {0.2, 3}, {0.9, 1}, {1.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sinceReset);
        const Played played = PlayEightFrames(c.sinceReset);
        EXPECT_EQ(c.waits, played.waits);
        EXPECT_EQ(plain.results, played.results);
        EXPECT_EQ(plain.page, played.page);
        EXPECT_EQ(plain.drawn, played.drawn);
    }
}

// The run's SECONDS is the time since its first frame: the clock moves while the run loads (a
// tenth of a millisecond for every device call) and while it waits for the display after a
// reset, and neither counts.
TEST_F(BenchmarkRunTest, TheRunsSecondsCountNeitherItsLoadingNorItsWaitForTheDisplay)
{
    m_world.reset(new TST_RunWorld(m_dir));
    u32 calls = 0;
    m_world->fake.onCall = [&](const std::string&) {
        if (m_entering) {
            ++calls;
            PassSeconds(0.0001);
        }
    };
    for (f64 sinceReset : {-1.0, 0.2}) {
        SCOPED_TRACE(sinceReset);
        calls = 0;
        const Played played = PlayEightFrames(sinceReset);
        EXPECT_LT(1000u, calls);  // the loading took 0.1 s and more
        EXPECT_EQ(sinceReset < 0.0 ? 0 : 1, played.waits > 0 ? 1 : 0);
        EXPECT_EQ("2.00 ", Value(SplitLines(played.results), "SECONDS    : ")) << played.results;
        EXPECT_EQ(2.0f, played.page[0]);
    }
}

// Escape while the run waits for the display breaks it off before its first frame: the user
// break's mark over figures of no frame, SECONDS the time since its loading began, and no drawn
// lines in the log, for nothing was drawn.
TEST_F(BenchmarkRunTest, EscapeWhileTheRunWaitsForTheDisplayBreaksItOffWithNothingDrawn)
{
    m_world.reset(new TST_RunWorld(m_dir));
    ResetTheDevice();
    PassSeconds(0.2);
    Start();
    EXPECT_FALSE(Turn());
    PassSeconds(0.3);
    PressEscape();
    EXPECT_TRUE(Turn());
    EXPECT_EQ(1u, m_state->IsUserBreak());
    m_state->Leave();
    const std::vector<std::string> lines = Results();
    ExpectStructure(lines, ">>>> WARNING - RESULTS ARE INVALID DUE TO USER BREAK <<<<");
    EXPECT_EQ("0.30 ", Value(lines, "SECONDS    : "));
    for (const char* key : {"NUM FRAMES : ", "NUM POLYS  : ", "MIN POLY/F : ", "MAX POLY/F : "})
        EXPECT_EQ("0", Value(lines, key)) << key;
    EXPECT_EQ(std::vector<std::string>(), DrawnLines());
}

// ---- the allocation log, in a process of its own (the log is chosen at the first allocation
// after the command line is known) ----

void RunWithAllocationLog()
{
    OS_SetCommandLine("-logmem");
    PLT_GetSystem()->Init();
    int status = 1;
    {
        TST_TempDir dir;
        {
            TST_RunWorld world(dir);
            Brisel_State_Benchmark* state = new Brisel_State_Benchmark(SCRIPT);
            state->Enter();
            state->Leave();
            delete state;
            std::vector<std::string> info;
            for (const std::string& line : SplitLines(dir.Read("logmem.txt")))
                if (line.compare(0, 6, "INFO: ") == 0)
                    info.push_back(line);
            const std::vector<std::string> expected = {
                "INFO: creating brisel cache",       "INFO: brisel cache created",
                "INFO: creating brisel soundsystem", "INFO: brisel soundsystem created",
                "INFO: creating brisel renderer",    "INFO: brisel renderer created",
                "INFO: creating brisel display",     "INFO: brisel display created",
                "INFO: creating brisel spawner",     "INFO: brisel spawner created",
                "INFO: creating brisel simulation",  "INFO: brisel simulation created",
                "INFO: creating brisel scene graph", "INFO: brisel scene graph created",
            };
            if (info == expected) {
                status = 0;
            } else {
                for (const std::string& line : info)
                    fprintf(stderr, "%s\n", line.c_str());
            }
        }
        PLT_GetSystem()->Shutdown();
    }
    // The folder is gone before the child leaves: _exit runs no destructor.
    fflush(stderr);
    _exit(status);
}

TEST(BenchmarkRunLogTest, EachCreationStepIsFramedInTheAllocationLogInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithAllocationLog(), testing::ExitedWithCode(0), "");
}

}  // namespace
