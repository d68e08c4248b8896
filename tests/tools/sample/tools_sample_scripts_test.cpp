// The sample scene's Lua sources, and the scripts the scenario writer assembles from them with
// its generated table, compile in the engine's Lua; a planted syntax error shows that the check
// finds one.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lua.h"
#include "lua_state.h"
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

}  // namespace

TEST(ToolsSampleScriptsTest, EverySourceAndEveryAssembledScriptCompiles)
{
    std::vector<Chunk> chunks;
    for (const auto& [name, text] : TOOL_SampleScripts())
        chunks.emplace_back(name, text);
    for (const char* name : {"acts.lua", "armed.lua", "battle.lua", "effects.lua", "orders.lua"})
        EXPECT_FALSE(TOOL_SampleScript(name).empty()) << name;
    // The sample scene in acts, the same fight without them, and a plain fixture scene.
    const TOOL_Scenario acts = TOOL_SampleScenarioDescription(90.0f);
    TOOL_Scenario fight = acts;
    fight.acts = false;
    TOOL_Scenario plain;
    plain.flight = TOOL_ScenarioFlight(plain.terrainDirectory, 8, 30.0f);
    plain.effects = true;
    plain.endSeconds = 5.0f;
    chunks.emplace_back("acts.sco", TOOL_ScenarioScript(acts));
    chunks.emplace_back("fight.sco", TOOL_ScenarioScript(fight));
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
