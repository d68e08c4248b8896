// The sample scene's Lua sources, and the scripts the scenario writer assembles from them with
// its generated data, compile in the engine's Lua; a planted syntax error shows that the check
// finds one. Every notification handler the sources give a thread's state is installed in it.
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

// Before the script: every engine function is a stub that answers 0, and the makers of thread
// states (Orders.State, Battle.Watch) are watched: each state they make is kept with the
// handlers it was given (notification kinds are the keys with an underscore), each of which
// notes when it runs.
const char* const WATCH_THE_MAKERS = R"(
Made, Reached = {}, {}
local function Watched(make, answers)
    return function(given)
        local handlers = {}
        for kind, handler in pairs(given) do
            if string.find(kind, '_') and type(handler) == 'function' then
                handlers[kind] = handler
                given[kind] = function(...) Reached[handler] = true return handler(...) end
            end
        end
        local state = make(given)
        Made[#Made + 1] = { state = state, handlers = handlers, answers = answers }
        return state
    end
end
local makers = { Orders = { State = false }, Battle = { Watch = true } }
setmetatable(_G, {
    __index = function(_, name)
        if type(name) == 'string' and string.find(name, '^%u%a*_%u') then
            return function() return 0 end
        end
    end,
    __newindex = function(globals, name, value)
        if makers[name] ~= nil then
            setmetatable(value, { __newindex = function(t, key, v)
                if makers[name][key] ~= nil then
                    v = Watched(v, makers[name][key])
                end
                rawset(t, key, v)
            end })
        end
        rawset(globals, name, value)
    end,
})
)";
// After it: each made state's handler of each kind it was given (and, for a state the battle
// watches, of each kind the battle answers) is called with a thread; the chunk answers the
// handlers never reached, as "<state>.<kind>" (the state by its global name).
const char* const CALL_EVERY_HANDLER = R"(
local answers = {}
for kind, answer in pairs(Battle.answers) do
    answers[kind] = answer
    Battle.answers[kind] = function(...) Reached[answer] = true return answer(...) end
end
local missing = 'missing:'
for _, made in ipairs(Made) do
    local name = '?'
    for global, value in pairs(_G) do
        if value == made.state then
            name = global
        end
    end
    local expected = {}
    for kind, handler in pairs(made.handlers) do
        expected[kind] = handler
    end
    if made.answers then
        for kind, answer in pairs(answers) do
            expected[kind] = answer
        end
    end
    for kind, handler in pairs(expected) do
        Reached[handler] = nil
        if type(made.state[kind]) == 'function' then
            pcall(made.state[kind], { node = 0 }, 1)
        end
        if not Reached[handler] then
            missing = missing .. ' ' .. name .. '.' .. kind
        end
    end
end
return missing
)";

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

// A handler the sources give a thread's state for a notification kind is one the state runs: a
// state maker that keeps only the kinds its log line counts drops the others (the patroller's
// follow-up to its sink, once).
TEST(ToolsSampleScriptsTest, EveryHandlerOfAThreadsStateIsInstalled)
{
    Chunk chunk("quorvex.sco", std::string(WATCH_THE_MAKERS) +
                                   TOOL_ScenarioScript(TOOL_SampleScenarioDescription(90.0f)) + CALL_EVERY_HANDLER);
    ASSERT_EQ(0, RunChunk(chunk)) << chunk.message;
    EXPECT_EQ("missing:", chunk.message);
}
