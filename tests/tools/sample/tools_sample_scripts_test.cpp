// The sample scene's Lua sources, and the scripts the scenario writer assembles from them with
// its generated data, compile in the engine's Lua; a planted syntax error shows that the check
// finds one. Every notification handler the sources give a thread's state is installed in it.
// Run in a scene of the game's node classes, the scripts time their threads by the engine's
// step, and the director's shot whose body dies falls back to the player.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lua.h"
#include "lua_state.h"
#include "nod_camera.h"
#include "nod_node.h"
#include "scene_render_fixture.h"
#include "sim_clock.h"
#include "tools_sample_scenario.h"
#include "tools_sample_scripts.h"
#include "tools_scenario.h"

namespace
{

struct Chunk
{
    Chunk(std::string _name, std::string _text) : name(std::move(_name)), text(std::move(_text)) {}
    std::string name;
    std::string text;
    s32 status = -1;
    std::string message;
};

s32 LoadBody(lua_State* _state, void* _context)
{
    Chunk* chunk = (Chunk*)_context;
    const std::string chunkName = "=" + chunk->name;
    chunk->status = LUA_LoadBuffer(_state, (const u8*)chunk->text.data(), (u32)chunk->text.size(), chunkName.c_str());
    if (chunk->status != 0 && lua_isstring(_state, -1))
        chunk->message = lua_tostring(_state, -1);
    return 0;
}

// Compiles the chunk in a fresh state of the engine's Lua; answers the load status.
s32 Compile(Chunk& _chunk)
{
    lua_State* state = LUA_NewState();
    LUA_ProtectedRun(state, &LoadBody, &_chunk);
    LUA_CloseState(state);
    return _chunk.status;
}

s32 RunBody(lua_State* _state, void* _context)
{
    Chunk* chunk = (Chunk*)_context;
    LoadBody(_state, _context);
    if (chunk->status == 0)
        chunk->status = LUA_Call(_state, 0, 1);
    if (lua_isstring(_state, -1))
        chunk->message = lua_tostring(_state, -1);
    return 0;
}

// Runs the chunk in a fresh state of the engine's Lua with its libraries; answers the status,
// the chunk's last value or error message in chunk.message.
s32 RunChunk(Chunk& _chunk)
{
    lua_State* state = LUA_NewState();
    LUA_OpenLibraries(state);
    LUA_ProtectedRun(state, &RunBody, &_chunk);
    LUA_CloseState(state);
    return _chunk.status;
}

// The tests' own Lua (tools_sample_scripts_test.lua beside this file).
std::string TestLua()
{
    std::ifstream in(QV_SCRIPTS_TEST_LUA, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << QV_SCRIPTS_TEST_LUA;
    return text.str();
}

}  // namespace

TEST(ToolsSampleScriptsTest, EverySourceAndEveryAssembledScriptCompiles)
{
    std::vector<Chunk> chunks;
    for (const auto& [name, text] : TOOL_SampleScripts())
        chunks.emplace_back(name, text);
    for (const char* name : {"acts.lua", "armed.lua", "battle.lua", "effects.lua", "orders.lua", "scene.lua"})
        EXPECT_FALSE(TOOL_SampleScript(name).empty()) << name;
    // The sample scene, and a plain fixture scene.
    const TOOL_Scenario acts = TOOL_SampleScenarioDescription(90.0f);
    TOOL_Scenario plain;
    plain.flight = TOOL_ScenarioFlight(plain.terrainDirectory, 8, 30.0f);
    plain.effects = true;
    plain.endSeconds = 5.0f;
    chunks.emplace_back("acts.sco", TOOL_ScenarioScript(acts));
    chunks.emplace_back("plain.sco", TOOL_ScenarioScript(plain));
    for (Chunk& chunk : chunks)
        EXPECT_EQ(0, Compile(chunk)) << chunk.name << ": " << chunk.message;
}

TEST(ToolsSampleScriptsTest, ASyntaxErrorIsFound)
{
    Chunk chunk("acts.lua", TOOL_SampleScript("acts.lua") + "\nfunction Broken(\n");
    EXPECT_EQ(LUA_ERRSYNTAX, Compile(chunk));
    EXPECT_NE(std::string::npos, chunk.message.find("acts.lua")) << chunk.message;
}

// A handler the sources give a thread's state for a notification kind is one the state runs,
// and so is every answer of a part that watches the state: a state maker that keeps only the
// kinds its log line counts drops the others (the patroller's follow-up to its sink, once).
// Every state goes through the one maker, Scene.State, which the check watches (with every
// engine function a stub), whatever part makes the state.
TEST(ToolsSampleScriptsTest, EveryHandlerOfAThreadsStateIsInstalled)
{
    Chunk chunk("quorvex.sco", TestLua() + "\nHandlerCheck.Watch()\n" +
                                   TOOL_ScenarioScript(TOOL_SampleScenarioDescription(90.0f)) +
                                   "\nreturn HandlerCheck.Missing()\n");
    ASSERT_EQ(0, RunChunk(chunk)) << chunk.message;
    EXPECT_EQ("missing:", chunk.message);
}

namespace
{

// Scenes built from the scenario writer's script (with the tests' Lua before it) on the
// recording display, stepped as the run steps them.
class ToolsSampleScriptsSceneTest : public TST_SceneRenderTest
{
protected:
    void SetUp() override { CreateScenarioWorld(QV_DATA_SOURCE_DIR); }

    // Steps until the simulation clock has reached _seconds.
    void RunUntil(f32 _seconds)
    {
        while (SIM_GetSimulationClock().time < _seconds)
            m_scene->Step();
    }

    // The director's shot lines in the log so far, without "[LOG] shot: ".
    std::vector<std::string> Shots() const
    {
        std::vector<std::string> shots;
        std::istringstream log(m_dir.Read("log.txt"));
        for (std::string line; std::getline(log, line);)
            if (line.compare(0, 12, "[LOG] shot: ") == 0)
                shots.push_back(line.substr(12));
        return shots;
    }

    // Expects the camera to follow "/player1".
    void ExpectTheCameraFollowsThePlayer() const
    {
        NOD_Camera* camera = NOD_Camera::DynamicCast(Find("/camera"));
        ASSERT_NE(nullptr, camera);
        NOD_Body* first = nullptr;
        NOD_Body* second = nullptr;
        EXPECT_EQ(NOD_Camera::MODE_FOLLOW, camera->GetModeAndTargets(&first, &second));
        EXPECT_EQ(Find("/player1"), first);
    }
};

// The threads that act once a simulation step (the player's mover, the director, the pilot,
// the probes) time themselves by the script's step, which must be the engine's.
TEST_F(ToolsSampleScriptsSceneTest, TheScriptsStepIsTheEnginesStep)
{
    TOOL_Scenario scenario;
    scenario.terrain = scenario.plants = scenario.plankton = scenario.rays = false;
    BuildScenario(scenario);
    EXPECT_EQ(SIM_STEP, (f32)ScriptNumber("Scene", "STEP"));
}

// The sample scene's director with two shots of its own, the body of each killed half a second
// into it (FallBack in the tests' Lua): the followed weak vessel, then the strong vessel watched
// from the vehicle. Each shot falls back to the player within its own time, the log tells it,
// and the camera follows the player (left alone, it would stand still where the body died).
TEST_F(ToolsSampleScriptsSceneTest, AShotWhoseBodyDiesFallsBackToThePlayer)
{
    TOOL_Scenario scenario;
    scenario.plants = scenario.plankton = scenario.rays = false;
    scenario.playerMoves = false;
    scenario.flight = TOOL_ScenarioFlight(scenario.terrainDirectory, 8, 30.0f);
    scenario.armed = true;
    // The armed bodies come at once; the battle, which would give them fights, never does.
    scenario.patrolAt = 0.0f;
    scenario.battleAt = 1000.0f;
    scenario.aftermathAt = 1000.0f;
    scenario.extraStartUp = "FallBack.StartUp()\n";
    BuildScenario(scenario, TestLua() + "\n");

    // Each shot as the run reaches the time after its fall back: the shot lines so far end in
    // its start and its fall back, after the death and before the next shot.
    const struct
    {
        f32 until;
        const char* start;
        const char* body;
        f64 death;
    } shots[] = {{0.95f, "0 follow /vessel1", "/vessel1", 0.5}, {2.5f, "1 watch /vessel2", "/vessel2", 1.5}};
    const std::regex fallBack(R"(([0-9.]+) falls back from (.*) to /player1)");
    for (size_t i = 0; i < std::size(shots); ++i) {
        SCOPED_TRACE(shots[i].start);
        RunUntil(shots[i].until);
        const std::vector<std::string> lines = Shots();
        ASSERT_EQ(2 * i + 2, lines.size()) << m_dir.Read("log.txt");
        EXPECT_EQ(shots[i].start, lines[2 * i]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[2 * i + 1], match, fallBack)) << lines[2 * i + 1];
        EXPECT_EQ(shots[i].body, match[2].str());
        EXPECT_GE(std::stod(match[1].str()), shots[i].death);
        EXPECT_LT(std::stod(match[1].str()), shots[i].death + 0.5);
        ExpectTheCameraFollowsThePlayer();
        EXPECT_EQ(nullptr, Find(shots[i].body));
    }
    EXPECT_NE(nullptr, Find("/vehicle1"));
}

}  // namespace
