// Script command round trips: a Lua loop in a script node's state calls a message function on a
// node, the node replies, and the script receives the reply's out-arguments. One item is one
// call from Lua through the conversions, the delivery and the reply back into Lua.
//
// And the cost of a look for a signal: a script that is all Lua arithmetic (one item is one turn
// of its loop, three instructions), as the state runs it until a signal comes (no hook), and with
// a count hook every thousand instructions that only reads a flag, as a state that looked for the
// signal all the time would run it.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_register.h"
#include "nod_node.h"
#include "nod_script.h"

namespace
{
constexpr s32 CALLS = 1000;

const char* const GLUE = "function __GetStateFunction() return nil end\n";

// A private working directory with a glue library, a root with the script node and a target
// node with three sons; made once for all benchmarks.
NOD_Script* Setup()
{
    static NOD_Script* s_script = nullptr;
    if (s_script != nullptr)
        return s_script;
    char directory[] = "/tmp/qv_bench_script_XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0 || mkdir("dat", 0700) != 0 ||
        mkdir("dat/script", 0700) != 0 || mkdir("dat/script/lib", 0700) != 0)
        abort();
    FILE* glue = fopen("dat/script/lib/glue.sco", "wb");
    if (glue == nullptr)
        abort();
    fputs(GLUE, glue);
    fclose(glue);
    Brisel_RegisterModules();
    NOD_RegisterScriptClasses();
    NOD_Node* root = NOD_Node::CreateNode("NOD_Node", "root");
    NOD_Node::SetRoot(root);
    NOD_Node* target = NOD_Node::CreateNode("NOD_Node", "target");
    root->AddSon(target);
    for (const char* name : {"son0", "son1", "son2"})
        target->AddSon(NOD_Node::CreateNode("NOD_Node", name));
    s_script = static_cast<NOD_Script*>(NOD_Node::CreateNode("nod_script", "script"));
    root->AddSon(s_script);
    const std::string code =
        "target = Node_Find(nil, '/target')\n"
        "function Count(n) local sum = 0 for i = 1, n do sum = sum + Node_GetNumOfSons(target) end "
        "return sum end\n"
        "function Names(n) local last for i = 1, n do last = Node_GetSonName(target, 2) end "
        "return last end\n"
        "function Sum(n) local sum = 0 for i = 1, n do sum = sum + i * 0.5 end return sum end\n";
    if (s_script->RunChunk((const u8*)code.data(), (u32)code.size(), "=bench") != 0)
        abort();
    return s_script;
}

void RunLoop(benchmark::State& _state, const char* _call)
{
    NOD_Script* script = Setup();
    const std::string code = std::string(_call) + "(" + std::to_string(CALLS) + ")";
    for (auto _ : _state) {
        if (script->RunChunk((const u8*)code.data(), (u32)code.size(), "=bench") != 0)
            _state.SkipWithError("the script failed");
    }
    _state.SetItemsProcessed(_state.iterations() * CALLS);
}

// No in-arguments, a u16 reply: Node_GetNumOfSons.
void BM_ScriptCommandRoundTrip(benchmark::State& _state) { RunLoop(_state, "Count"); }
// An s32 in, a name reply that becomes a Lua string: Node_GetSonName.
void BM_ScriptCommandNameReply(benchmark::State& _state) { RunLoop(_state, "Names"); }

volatile u32 s_flag = 0;  // what the look reads: a signal that never comes

void Look(lua_State*, lua_Debug*)
{
    if (s_flag != 0)
        abort();
}

// Argument 0: no look (the state as it runs until a signal); 1: a look every 1000 instructions.
void BM_ScriptArithmetic(benchmark::State& _state)
{
    constexpr s32 TURNS = 1000000;
    NOD_Script* script = Setup();
    lua_State* lua = script->GetLuaState();
    if (_state.range(0) != 0)
        lua_sethook(lua, &Look, LUA_MASKCOUNT, 1000);
    const std::string code = "Sum(" + std::to_string(TURNS) + ")";
    for (auto _ : _state) {
        if (script->RunChunk((const u8*)code.data(), (u32)code.size(), "=bench") != 0)
            _state.SkipWithError("the script failed");
    }
    lua_sethook(lua, nullptr, 0, 0);
    _state.SetItemsProcessed(_state.iterations() * TURNS);
}
}  // namespace

BENCHMARK(BM_ScriptCommandRoundTrip);
BENCHMARK(BM_ScriptCommandNameReply);
BENCHMARK(BM_ScriptArithmetic)->Arg(0)->Arg(1);
