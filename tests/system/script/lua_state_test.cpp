#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "crt_rand.h"
#include "lua_state.h"
#include "mem_activity.h"
#include "mem_alloc.h"
#include "os_fatal.h"
#include "os_signalstop.h"
#include "plt_system.h"
#include "test_dir.h"
#include "tst_runout.h"

namespace
{
s32 s_afterFatalCalls = 0;

s32 Boom(lua_State*) { OS_Fatal("TST_Boom()", "boom"); }

// A command that stops the program while it reads a file.
s32 ReadingBoom(lua_State*)
{
    const MEM_Reading reading("gfx\\font\\font1.tga");
    OS_Fatal("TST_Boom()", "boom");
}

TST_PoolRunOut* s_pool = nullptr;

// Script commands that empty the 64-byte pool: running out there, and reading a file there.
s32 Exhaust(lua_State*)
{
    s_pool->Exhaust(40);
    return 0;
}

s32 ExhaustReading(lua_State*)
{
    const MEM_Reading reading("gfx\\font\\font1.tga");
    s_pool->Exhaust(40);
    return 0;
}

// A command that begins reading a file and is left by a Lua error before it ends the reading:
// the activity is trivially destructible, as everything the longjmp skips must be.
s32 ReadAndFail(lua_State* _state)
{
    MEM_Activity reading;
    reading.BeginReading("map\\stale.tga");
    return luaL_error(_state, "not a picture");
}

s32 Count(lua_State*)
{
    ++s_afterFatalCalls;
    return 0;
}

s32 CallGlobalBody(lua_State* _state, void* _name)
{
    lua_getglobal(_state, (const char*)_name);
    LUA_Call(_state, 0, 0);
    return 0;
}

// A C function that enters Lua again through an engine entry of its own.
s32 Nested(lua_State* _state)
{
    LUA_ProtectedRun(_state, &CallGlobalBody, (void*)"Boom");
    return 0;
}

// A C function that enters Lua again through an engine entry of its own, to the global Loop.
s32 NestedLoop(lua_State* _state)
{
    LUA_ProtectedRun(_state, &CallGlobalBody, (void*)"Loop");
    return 0;
}

lua_State* s_other = nullptr;  // a second state, for entries from one state into another

// A C function that enters the other state through an engine entry, to its global Loop.
s32 NestedOther(lua_State*)
{
    LUA_ProtectedRun(s_other, &CallGlobalBody, (void*)"Loop");
    return 0;
}

// The signal, faked once until FakeSignalAt sets the hook below again.
u32 s_faked = 0;
void FakeSignalNow()
{
    if (!s_faked) {
        s_faked = 1;
        LUA_StopForSignal();
    }
}

// A signal that comes while C code runs, which then calls its first argument with the others.
s32 SignalThenCall(lua_State* _state)
{
    FakeSignalNow();
    lua_call(_state, lua_gettop(_state) - 1, 0);
    return 0;
}

// The hooks of the calling thread, as a number: 0 when it has none.
s32 HookMask(lua_State* _state)
{
    lua_pushnumber(_state, lua_gethookmask(_state));
    return 1;
}

// The signal, faked between two instructions of a script: at the _instructions-th of the thread
// the hook is set on, or of a coroutine that thread makes (which takes its hook), once.
void FakeSignal(lua_State* _state, lua_Debug*)
{
    lua_sethook(_state, nullptr, 0, 0);
    FakeSignalNow();
}

void FakeSignalAt(lua_State* _state, int _instructions)
{
    s_faked = 0;
    lua_sethook(_state, &FakeSignal, LUA_MASKCOUNT, _instructions);
}

// How the engine calls the global Nested command of a test: through its own call, or through
// lua_pcall, after which the body looks at what is pending.
struct EngineCall
{
    u32 direct = 0;
    s32 status = -1;
    u32 stopPending = 0;
    u32 fatalPending = 0;
    std::string message;
    u32 after = 0;  // the body went on after the call
};

s32 EngineCallBody(lua_State* _state, void* _context)
{
    EngineCall* call = (EngineCall*)_context;
    lua_getglobal(_state, "NestedLoop");
    if (call->direct) {
        call->status = lua_pcall(_state, 0, 0, 0);
        call->stopPending = LUA_IsStopPending();
        call->fatalPending = LUA_IsFatalPending();
        call->message = lua_isstring(_state, -1) ? lua_tostring(_state, -1) : "";
    } else {
        call->status = LUA_Call(_state, 0, 0);
    }
    call->after = 1;
    return 0;
}

struct ChunkCall
{
    std::string code;
    s32 status = -1;
    u32 depthBefore = 0;  // of the activities, around the call
    u32 depthAfter = 0;
};

s32 ChunkBody(lua_State* _state, void* _context)
{
    ChunkCall* call = (ChunkCall*)_context;
    call->status = LUA_LoadBuffer(_state, (const u8*)call->code.data(), (u32)call->code.size(), "=chunk");
    call->depthBefore = MEM_GetActivityDepth();
    if (call->status == 0)
        call->status = LUA_Call(_state, 0, 0);
    call->depthAfter = MEM_GetActivityDepth();
    return 0;
}

// Calls the global _name through the engine's call, then empties the 64-byte pool while the
// run goes on.
s32 CallThenRunOutBody(lua_State* _state, void* _name)
{
    lua_getglobal(_state, (const char*)_name);
    LUA_Call(_state, 0, 0);
    s_pool->Exhaust(40);
    return 0;
}

// Calls the global _name unprotected: an error in it ends the protected run.
s32 CallUnprotectedBody(lua_State* _state, void* _name)
{
    lua_getglobal(_state, (const char*)_name);
    lua_call(_state, 0, 0);
    return 0;
}

struct FileCall
{
    const char* name = nullptr;
    s32 loadStatus = -1;
    s32 runStatus = -1;
    std::string message;
};

s32 FileBody(lua_State* _state, void* _context)
{
    FileCall* call = (FileCall*)_context;
    call->loadStatus = LUA_LoadFile(_state, call->name);
    if (call->loadStatus != 0) {
        call->message = lua_tostring(_state, -1);
        return 0;
    }
    call->runStatus = lua_pcall(_state, 0, 0, 0);
    if (call->runStatus != 0)
        call->message = lua_tostring(_state, -1);
    return 0;
}

// A command that enters Lua again through the engine's call to the global "Big".
s32 NestedBig(lua_State* _state)
{
    LUA_ProtectedRun(_state, &CallGlobalBody, (void*)"Big");
    return 0;
}

// Reads the chunk _context through the engine's load, without running it.
s32 LoadBody(lua_State* _state, void* _context)
{
    const std::string* code = (const std::string*)_context;
    LUA_LoadBuffer(_state, (const u8*)code->data(), (u32)code->size(), "=chunk");
    return 0;
}

// How often _text holds _part.
size_t Occurrences(const std::string& _text, const std::string& _part)
{
    size_t count = 0;
    for (size_t at = _text.find(_part); at != std::string::npos; at = _text.find(_part, at + 1))
        ++count;
    return count;
}

class LuaStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_state = LUA_NewState();
        LUA_OpenLibraries(m_state);
        lua_register(m_state, "Boom", &LUA_Guarded<Boom>);
        lua_register(m_state, "Count", &LUA_Guarded<Count>);
        lua_register(m_state, "Nested", &LUA_Guarded<Nested>);
        lua_register(m_state, "NestedBig", &LUA_Guarded<NestedBig>);
        lua_register(m_state, "NestedLoop", &LUA_Guarded<NestedLoop>);
        lua_register(m_state, "NestedOther", &LUA_Guarded<NestedOther>);
        lua_register(m_state, "SignalThenCall", &LUA_Guarded<SignalThenCall>);
        lua_register(m_state, "HookMask", &LUA_Guarded<HookMask>);
        lua_register(m_state, "Exhaust", &LUA_Guarded<Exhaust>);
        lua_register(m_state, "ExhaustReading", &LUA_Guarded<ExhaustReading>);
        lua_register(m_state, "ReadAndFail", &LUA_Guarded<ReadAndFail>);
        lua_register(m_state, "ReadingBoom", &LUA_Guarded<ReadingBoom>);
        s_afterFatalCalls = 0;
        s_faked = 0;
    }
    void TearDown() override
    {
        LUA_CloseState(m_state);
        LUA_ForgetSignal();
    }

    s32 Run(const std::string& _code, lua_State* _state = nullptr)
    {
        ChunkCall call;
        call.code = _code;
        const s32 status = LUA_ProtectedRun(_state != nullptr ? _state : m_state, &ChunkBody, &call);
        return status != 0 ? status : call.status;
    }
    f64 Number(const char* _global, lua_State* _state = nullptr)
    {
        lua_State* state = _state != nullptr ? _state : m_state;
        lua_getglobal(state, _global);
        const f64 value = lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    }
    std::string String(const char* _global)
    {
        lua_getglobal(m_state, _global);
        std::string value = lua_type(m_state, -1) == LUA_TSTRING ? lua_tostring(m_state, -1) : "";
        lua_pop(m_state, 1);
        return value;
    }

    TST_TempDir m_dir;  // log.txt of the fatal paths, chunk files
    lua_State* m_state = nullptr;
};
}  // namespace

TEST(LuaStateBasicsTest, EveryAllocationGoesThroughThePoolsAndComesBack)
{
    TST_TempDir dir;
    const u32 before = MEM_GetBytesInUse();
    lua_State* state = LUA_NewState();
    LUA_OpenLibraries(state);
    const char* code = "t = {} for i = 1, 500 do t[i] = string.rep('x', i) end";
    ASSERT_EQ(0, luaL_loadstring(state, code));
    ASSERT_EQ(0, lua_pcall(state, 0, 0, 0));
    // The state's own count and the pools agree byte for byte (plus the allocation record).
    EXPECT_GT(LUA_GetStateBytes(state), 500u * 250u);
    EXPECT_EQ((u64)MEM_GetBytesInUse() - before, LUA_GetStateBytes(state) + 16u);
    LUA_CloseState(state);
    EXPECT_EQ(before, MEM_GetBytesInUse());
}

// Takes every segment of the 64-byte pool, then reads the chunk: the parser's next short
// string is refused.
struct ExhaustedLoad
{
    std::string code;
    std::vector<void*> taken;
    std::string full;
};

s32 ExhaustedLoadBody(lua_State* _state, void* _context)
{
    ExhaustedLoad* load = (ExhaustedLoad*)_context;
    while (load->full.empty()) {
        try {
            load->taken.push_back(MEM_Alloc(40));
        } catch (const OS_FatalError& error) {
            load->full = error.Message();
        }
    }
    LUA_LoadBuffer(_state, (const u8*)load->code.data(), (u32)load->code.size(), "=chunk");
    return 0;
}

// A pool that runs out while a chunk is being read: no line of it has run, so the line that
// goes ahead of the pool's fatal error names the chunk.
TEST_F(LuaStateTest, APoolThatRunsOutWhileAChunkIsReadNamesTheChunk)
{
    ExhaustedLoad load;
    load.code = "names = {";
    for (s32 i = 0; i < 2000; ++i)
        load.code += "'name" + std::to_string(i) + "', ";
    load.code += "}";
    testing::internal::CaptureStderr();
    std::string caption;
    try {
        LUA_ProtectedRun(m_state, &ExhaustedLoadBody, &load);
    } catch (const OS_FatalError& error) {
        caption = error.Caption();
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    for (void* block : load.taken)
        MEM_Free(block);
    EXPECT_EQ("out of segments [64]", load.full);
    EXPECT_EQ("SE_AllocateSegment()", caption);
    EXPECT_EQ(0u, errors.rfind("[SCRIPTERROR] a script ran out of memory while loading chunk with ", 0)) << errors;
    EXPECT_EQ(errors.size() - 1, errors.find('\n')) << errors;
    // The state goes on once there is memory again.
    EXPECT_EQ(0, Run("after = 1"));
    EXPECT_EQ(1, Number("after"));
}

// A pool that runs out while a script command runs is named by the script's position and the
// command as the script called it; once the command returned, by the state that allocates; a
// file the command reads is named itself, the command after it. The pool's fatal error follows
// as it always was.
TEST_F(LuaStateTest, APoolThatRunsOutInAScriptCommandNamesTheScriptsLineAndTheCommand)
{
    const std::string ran = "[SCRIPTERROR] a script ran out of memory at ";
    const struct
    {
        const char* what;
        const char* code;
        std::string line;  // the start of the one line
    } rows[] = {
        {"by its global name", "x = 1\nExhaust()\n", ran + "chunk:2 calling Exhaust\n"},
        {"by a local name", "local take = Exhaust\n\ntake()\n", ran + "chunk:3 calling take\n"},
        {"by a library function", "pcall(Exhaust)", ran + "chunk:1 calling a C function\n"},
        {"a file it reads, the command its cause", "x = 1\nExhaustReading()",
         "a pool ran out of memory while reading \"gfx\\font\\font1.tga\", in the script command ExhaustReading at "
         "chunk:2\n"},
        {"after it returned", "Count()\nlocal kept = {}\nwhile true do kept[#kept + 1] = { 1 } end\n",
         ran + "chunk:3 with "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_PoolRunOut pool;
        s_pool = &pool;
        testing::internal::CaptureStderr();
        const TST_Fatal fatal = TST_FatalOf([&] { Run(row.code); });
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ("SE_AllocateSegment()", fatal.caption);
        EXPECT_EQ(0u, fatal.message.rfind("out of segments [", 0)) << fatal.message;
        EXPECT_EQ(0u, errors.rfind(row.line, 0)) << errors;
        EXPECT_EQ(errors.size() - 1, errors.find('\n')) << "one line: " << errors;
        s_pool = nullptr;
        lua_gc(m_state, LUA_GCCOLLECT, 0);  // what the chunk kept
    }
    EXPECT_EQ(0u, MEM_GetActivityDepth());
    EXPECT_EQ(0, Run("after = 1"));
}

// A library function that refuses its argument leaves its frame by a Lua error, which skips the
// end of its command's activity: the engine's call takes it back, whether the script caught the
// error or not.
TEST_F(LuaStateTest, ACommandLeftByALuaErrorEndsWithTheEnginesCall)
{
    for (const char* code : {"ok = pcall(math.random, 'x')", "math.random('x')"}) {
        SCOPED_TRACE(code);
        ChunkCall call;
        call.code = code;
        LUA_ProtectedRun(m_state, &ChunkBody, &call);
        EXPECT_EQ(call.depthBefore, call.depthAfter);
        EXPECT_EQ(0u, MEM_GetActivityDepth());
    }
}

// A command that reads a file and is left by a Lua error never ends its reading. The engine's call
// or protected run that the error ends drops it: a pool that runs out after that names the file
// read outside them, not the one the command left.
TEST_F(LuaStateTest, AReadingLeftByALuaErrorEndsWithTheEnginesCallThatTheErrorEnds)
{
    const struct
    {
        const char* what;
        std::function<void()> run;
    } rows[] = {
        {"the engine's call, inside the run",
         [&] { LUA_ProtectedRun(m_state, &CallThenRunOutBody, (void*)"ReadAndFail"); }},
        {"the engine's protected run",
         [&] {
             EXPECT_EQ(LUA_ERRRUN, LUA_ProtectedRun(m_state, &CallUnprotectedBody, (void*)"ReadAndFail"));
             s_pool->Exhaust(40);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_PoolRunOut pool;
        s_pool = &pool;
        const MEM_Reading scene("ini\\scene.des");
        testing::internal::CaptureStderr();
        const TST_Fatal fatal = TST_FatalOf(row.run);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ("SE_AllocateSegment()", fatal.caption);
        EXPECT_EQ("a pool ran out of memory while reading \"ini\\scene.des\"\n", errors);
        s_pool = nullptr;
    }
    EXPECT_EQ(0u, MEM_GetActivityDepth());
}

// A block that the state does not get, without any fatal error, ends the script's call with
// Lua's memory error as before; the line ahead of it says where, as a pool that runs out does.
TEST_F(LuaStateTest, ARefusedBlockIsNamedWithTheScriptsLine)
{
    lua_State* limited = LUA_NewState(256 * 1024);
    LUA_OpenLibraries(limited);
    const struct
    {
        const char* what;
        lua_State* state;
        std::string code;
        const char* position;
        u32 heapLimit;  // the C heap refuses blocks above it (0: none)
    } rows[] = {
        {"above the largest block", m_state, TST_LuaBlockAboveTheLargest(""), "chunk:2", 0},
        {"beyond the state's limit", limited, "\ns = string.rep('x', 1000000)", "chunk:2", 0},
        {"the C heap refusing it", m_state, "\n\ns = string.rep('x', 4000000)", "chunk:3", 1u << 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStderr();
        MEM_RefuseHeapAbove(row.heapLimit);
        EXPECT_EQ(LUA_ERRMEM, Run(row.code, row.state));
        MEM_RefuseHeapAbove(0);
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string line = std::string("[SCRIPTERROR] a script ran out of memory at ") + row.position + " with ";
        EXPECT_EQ(0u, errors.rfind(line, 0)) << errors;
        EXPECT_EQ(errors.size() - 1, errors.find('\n')) << "one line: " << errors;
        EXPECT_NE(std::string::npos, errors.find(" bytes in its Lua state\n")) << errors;
        EXPECT_EQ(0, Run("small = 1", row.state));
    }
    LUA_CloseState(limited);
}

// A refused block's memory error that the script catches is no failure: nothing is said, and
// the script goes on. When one ends the engine's call, one line is said: that refusal's.
TEST_F(LuaStateTest, ARefusedBlockIsNamedOnlyWhenItsMemoryErrorEndsTheEnginesCall)
{
    lua_State* limited = LUA_NewState(256 * 1024);
    LUA_OpenLibraries(limited);
    const std::string caught = "pcall(function()\n" + TST_LuaBlockAboveTheLargest("    ") + "end)\n";
    const struct
    {
        const char* what;
        lua_State* state;
        std::string code;
        s32 status;
        std::string line;  // empty: nothing said
    } rows[] = {
        {"caught by the script", m_state, caught + "after = 1\n", 0, ""},
        {"caught twice", m_state, caught + caught + "after = 1\n", 0, ""},
        {"caught, then another one ends the call", m_state, caught + TST_LuaBlockAboveTheLargest(""), LUA_ERRMEM,
         "[SCRIPTERROR] a script ran out of memory at chunk:6 with "},
        {"a chunk that loadfile gives the script as refused", limited, "f, why = loadfile('big.sco')\nafter = 1\n", 0,
         ""},
    };
    m_dir.Write("big.sco", "s = '" + std::string(1u << 20, 'x') + "'\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(row.status, Run(row.code, row.state));
        const std::string errors = testing::internal::GetCapturedStderr();
        if (row.line.empty()) {
            EXPECT_EQ("", errors);
            lua_getglobal(row.state, "after");
            EXPECT_EQ(1, lua_tonumber(row.state, -1));
            lua_pop(row.state, 1);
        } else {
            EXPECT_EQ(0u, errors.rfind(row.line, 0)) << errors;
            EXPECT_EQ(errors.size() - 1, errors.find('\n')) << "one line: " << errors;
        }
    }
    LUA_CloseState(limited);
}

// Whichever entry of the engine a refused block's memory error ends, and however deep the
// entries nest, its line is said once, on standard error and in the log alike, and a fatal error
// that the caller raises for it after that adds no second one.
TEST_F(LuaStateTest, ARefusedBlocksLineIsSaidOnceWhereverItsErrorEndsTheEnginesCall)
{
    lua_State* limited = LUA_NewState(256 * 1024);
    LUA_OpenLibraries(limited);
    ASSERT_EQ(0, Run("function Big()\n" + TST_LuaBlockAboveTheLargest("    ") + "end\n"));
    const std::string large = "s = '" + std::string(1u << 20, 'x') + "'\n";
    m_dir.Write("big.sco", large);
    FileCall file;
    file.name = "big.sco";
    const struct
    {
        const char* what;
        std::function<void()> run;
    } rows[] = {
        {"the engine's load of a chunk", [&] { LUA_ProtectedRun(limited, &LoadBody, (void*)&large); }},
        {"the engine's load of a file", [&] { LUA_ProtectedRun(limited, &FileBody, &file); }},
        {"the engine's call", [&] { EXPECT_EQ(LUA_ERRMEM, Run("Big()")); }},
        {"the engine's protected run",
         [&] { EXPECT_EQ(LUA_ERRMEM, LUA_ProtectedRun(m_state, &CallUnprotectedBody, (void*)"Big")); }},
        {"the engine's call in a command, in the engine's call", [&] { EXPECT_EQ(0, Run("NestedBig()\nafter = 1")); }},
        {"the engine's protected run, then the caller's fatal error",
         [&] {
             const s32 status = LUA_ProtectedRun(m_state, &CallUnprotectedBody, (void*)"Big");
             TST_FatalOf([&] { OS_Fatal("TST_Caller()", LUA_StatusName(status)); });
         }},
    };
    const std::string line = "[SCRIPTERROR] a script ran out of memory";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t logged = m_dir.Exists("log.txt") ? m_dir.Read("log.txt").size() : 0;
        testing::internal::CaptureStderr();
        row.run();
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string log = m_dir.Read("log.txt").substr(logged);
        EXPECT_EQ(1u, Occurrences(errors, line)) << errors;
        EXPECT_EQ(1u, Occurrences(log, line)) << log;
        EXPECT_EQ(0u, errors.rfind(line, 0)) << "first: " << errors;
        EXPECT_EQ(0, Run("small = 1", m_state));
    }
    LUA_CloseState(limited);
}

// A state that cannot be made (its first block refused) stops the program as a block the C heap
// refuses does: the line names the block and what was being read, then the fatal error.
TEST(LuaStateBasicsTest, AStateThatCannotBeMadeIsNamedAheadOfItsFatalError)
{
    TST_TempDir dir;
    const MEM_Reading reading("ini\\scene.des");
    testing::internal::CaptureStderr();
    // A limit below the state's own first block.
    EXPECT_FATAL(LUA_NewState(16), "LUA_NewState()", "out of memory");
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string tail = " bytes was refused while reading \"ini\\scene.des\"\n";
    ASSERT_EQ(0u, errors.rfind("a block of ", 0)) << errors;
    ASSERT_LT(tail.size(), errors.size());
    EXPECT_EQ(errors.size() - tail.size(), errors.find(tail)) << errors;
    EXPECT_LT(16, std::stoi(errors.substr(11))) << errors;
    EXPECT_EQ(std::string::npos, dir.Read("log.txt").find("stopped")) << "one line";
}

TEST(LuaStateBasicsTest, StatusNames)
{
    const struct
    {
        s32 status;
        const char* name;
    } rows[] = {
        {LUA_ERRRUN, "LUA_ERRRUN"}, {LUA_ERRFILE, "LUA_ERRFILE"},       {LUA_ERRSYNTAX, "LUA_ERRSYNTAX"},
        {LUA_ERRMEM, "LUA_ERRMEM"}, {LUA_ERRERR, "ILLEGAL ERROR CODE"}, {LUA_YIELD, "ILLEGAL ERROR CODE"},
        {0, "ILLEGAL ERROR CODE"},  {99, "ILLEGAL ERROR CODE"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(row.name, LUA_StatusName(row.status)) << row.status;
}

TEST_F(LuaStateTest, AFatalErrorInsideACFunctionReachesTheCaller)
{
    EXPECT_FATAL(Run("Boom()"), "TST_Boom()", "boom");
    EXPECT_FALSE(LUA_IsFatalPending());
    // Through a nested engine entry inside a C function called from Lua.
    EXPECT_FATAL(Run("Nested()"), "TST_Boom()", "boom");
    // A script that swallows the error gets no further engine work done.
    EXPECT_FATAL(Run("ok = pcall(Boom) Count() after = 1"), "TST_Boom()", "boom");
    EXPECT_EQ(0, s_afterFatalCalls);
    EXPECT_EQ(0, Number("after"));
    // The state itself goes on working.
    EXPECT_EQ(0, Run("Count() after = 2"));
    EXPECT_EQ(1, s_afterFatalCalls);
    EXPECT_EQ(2, Number("after"));
}

// A fatal error inside a script command is named with the script's line and the command once,
// when it is raised: carried across the Lua error and thrown again at the engine's entry, it
// says nothing more, though a file is still being read outside the run. A file the command
// reads is named with the command as its cause.
TEST_F(LuaStateTest, AFatalErrorInACommandIsNamedOnceWithTheScriptLine)
{
    const MEM_Reading scene("ini\\scene.des");
    const struct
    {
        const char* what;
        const char* code;
        const char* line;
    } rows[] = {
        {"a command", "\nBoom()", "[SCRIPTERROR] stopped at chunk:2 calling Boom"},
        // Called through pcall, the command has no name that Lua can give.
        {"a command whose error the script catches", "ok = pcall(Boom)\nCount()",
         "[SCRIPTERROR] stopped at chunk:1 calling a C function"},
        {"a command that reads a file", "\n\nReadingBoom()",
         "stopped while reading \"gfx\\font\\font1.tga\", in the script command ReadingBoom at chunk:3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStderr();
        EXPECT_FATAL(Run(row.code), "TST_Boom()", "boom");
        EXPECT_EQ(std::string(row.line) + "\n", testing::internal::GetCapturedStderr());
    }
    EXPECT_EQ(1u, MEM_GetActivityDepth());
}

// Until a signal comes no Lua thread has a hook: the interpreter counts nothing.
TEST_F(LuaStateTest, NoThreadHasAHookUntilASignalComes)
{
    EXPECT_EQ(0, lua_gethookmask(m_state));
    EXPECT_EQ(0, Run("main = HookMask() co = coroutine.wrap(function() inner = HookMask() end) co()"));
    EXPECT_EQ(0, Number("main"));
    EXPECT_EQ(0, Number("inner"));
    EXPECT_EQ(0, lua_gethookmask(m_state));
}

// A signal stops a script that does not return at its next instruction, whatever it does: a
// loop, one that catches its stop in a loop, loops in coroutines and in their resumers, loops in
// nested entries of the same state and of another, and a coroutine that C code resumes after the
// signal. The signal is faked between two instructions of the script (a test's count hook); the
// loops would run for seconds. Nothing is said, the stop leaves the engine's entry as
// OS_SignalStop, no command runs after it, and every later entry stops at once, a new state's
// too. Once the signal is forgotten the states run again.
TEST_F(LuaStateTest, ASignalStopsEveryRunningThreadAtItsNextInstructionAndEveryLaterEntryAtOnce)
{
    // Every loop that runs to its end says so.
    const std::string loop = "for i = 1, 3e7 do end after = 1 ";
    const std::string nested = "inner = coroutine.create(function() " + loop + "end) " +
                               "outer = coroutine.wrap(function() pcall(coroutine.resume, inner) " + loop + "end) " +
                               "pcall(outer) " + loop;
    const struct
    {
        const char* what;
        std::string code;
    } rows[] = {
        {"a loop", loop},
        {"a loop that catches its stop in a loop",
         "for j = 1, 300 do pcall(function() for i = 1, 1e5 do end end) end after = 1 Count()"},
        {"a loop in a coroutine, whose resumer catches the stop and loops",
         "co = coroutine.wrap(function() " + loop + "end) pcall(co) " + loop},
        {"a loop in a coroutine resumed by one whose resumer loops", nested},
        {"a loop in a nested entry", "function Loop() " + loop + "end NestedLoop() after = 1"},
        {"a loop in a nested entry whose caller catches the stop and loops",
         "function Loop() " + loop + "end pcall(NestedLoop) " + loop},
        {"a loop in a nested entry of another state whose caller catches the stop and loops",
         "pcall(NestedOther) " + loop},
        {"a coroutine that C code resumes after the signal",
         "SignalThenCall(coroutine.wrap(function() " + loop + "end)) after = 1"},
        // The stop runs none of the script's error functions, which would loop where no hook is.
        {"a loop whose xpcall's error function loops",
         "xpcall(function() " + loop + "end, function() " + loop + "end) " + loop},
        {"a loop in an engine's call whose _ERRORMESSAGE loops",
         "_ERRORMESSAGE = function() " + loop + "end function Loop() " + loop + "end NestedLoop() " + loop},
    };
    lua_State* other = LUA_NewState();
    LUA_OpenLibraries(other);
    s_other = other;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(0, Run("after = 0 _ERRORMESSAGE = nil"));
        ASSERT_EQ(0, Run("function Loop() " + loop + "end after = 0", other));
        FakeSignalAt(m_state, 1000);
        FakeSignalAt(other, 1000);
        testing::internal::CaptureStderr();
        EXPECT_THROW(Run(row.code), OS_SignalStop);
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "no error is said";
        EXPECT_FALSE(LUA_IsStopPending());
        EXPECT_EQ(0, s_afterFatalCalls);
        EXPECT_EQ(0, Number("after"));
        EXPECT_EQ(0, Number("after", other));
        // Later entries, into a state that ran and into one made after the signal.
        lua_State* later = LUA_NewState();
        EXPECT_THROW(Run("after = 2", m_state), OS_SignalStop);
        EXPECT_THROW(LUA_OpenLibraries(later), OS_SignalStop);
        EXPECT_THROW(Run("Count()", later), OS_SignalStop);
        LUA_CloseState(later);
        EXPECT_EQ(0, Number("after"));
        EXPECT_EQ(0, s_afterFatalCalls);
        LUA_ForgetSignal();
    }
    s_other = nullptr;
    LUA_CloseState(other);
    // Forgotten, the signal leaves no hook behind.
    EXPECT_EQ(0, Run("for i = 1, 5000 do end Count() after = 2 mask = HookMask()"));
    EXPECT_EQ(1, s_afterFatalCalls);
    EXPECT_EQ(2, Number("after"));
    EXPECT_EQ(0, Number("mask"));
}

// What a process of its own does when SIGTERM came before its first state was made, as it does in
// the intro, the menu or a run's loading, and the first script then loops: its exit status is 0
// when the script stopped at once, 3 when the loop ran to its end, 4 when the script ended without
// a stop.
void SignalBeforeTheFirstState()
{
    if (PLT_GetSystem()->Init() != 0)
        _exit(2);
    raise(SIGTERM);
    lua_State* state = LUA_NewState();
    ChunkCall call;
    call.code = "for i = 1, 1e8 do end ran = 1";
    u32 stopped = 0;
    try {
        LUA_ProtectedRun(state, &ChunkBody, &call);
    } catch (const OS_SignalStop&) {
        stopped = 1;
    }
    lua_getglobal(state, "ran");
    _exit(!lua_isnil(state, -1) ? 3 : stopped ? 0 : 4);
}

// Nothing was running to stop when the signal came, yet the first script stops at its first
// instruction: the platform hands the signal to the reaction the first state sets. With the
// platform's own handlers, as the program has them, in a process started anew (the threadsafe
// death test runs the test program again for it): a forked one would hold the reaction that a
// state made earlier in this process set, which would stop the script without the hand-over.
TEST(LuaStateBasicsTest, ASignalBeforeTheFirstStateStopsTheFirstScript)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalBeforeTheFirstState(), testing::ExitedWithCode(0), "");
}

// The stop goes out as a memory error: a refusal that the script caught and went on from before the
// signal is not said for it.
TEST_F(LuaStateTest, AStopAfterAMemoryErrorTheScriptCaughtSaysNothing)
{
    const std::string caught = "pcall(function()\n" + TST_LuaBlockAboveTheLargest("    ") + "end)\n";
    testing::internal::CaptureStderr();
    EXPECT_THROW(Run(caught + "refused = 1 SignalThenCall(function() for i = 1, 3e7 do end after = 1 end)"),
                 OS_SignalStop);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, Number("refused"));
    EXPECT_EQ(0, Number("after"));
}

// A signal that comes while a fatal error is on its way out (the script caught the error and loops
// on) raises its stop where the fatal error already refuses every block: the fatal error leaves
// the engine's entry, and once the signal is forgotten no later block is refused for the stop.
TEST_F(LuaStateTest, AStopThatMeetsAPendingFatalErrorLeavesNoBlockRefusedAfterIt)
{
    FakeSignalAt(m_state, 1000);
    testing::internal::CaptureStderr();
    EXPECT_FATAL(Run("pcall(Boom) for i = 1, 3e7 do end after = 1"), "TST_Boom()", "boom");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, Number("after"));
    LUA_ForgetSignal();
    EXPECT_EQ(0, Run("t = {} after = 2"));
    EXPECT_EQ(2, Number("after"));
}

// A thread is on the list of running threads only while it runs, however it ends: coroutines that
// end in an error and engine entries whose protected call fails leave nothing there. Otherwise the
// list would fill (more than 256 of them make every later entry and resume fail with "C stack
// overflow"), and a signal would set its hook on threads that are no longer running, or gone.
TEST_F(LuaStateTest, AThreadLeavesTheRunningListHoweverItEnds)
{
    const int MORE_THAN_THE_LIST = 300;
    EXPECT_EQ(
        0, Run("failed = 0 for i = 1, 300 do\n"
               "  if not coroutine.resume(coroutine.create(function() error('x') end)) then failed = failed + 1 end\n"
               "  if not pcall(coroutine.wrap(function() error('y') end)) then failed = failed + 1 end\n"
               "end"));
    EXPECT_EQ(2 * MORE_THAN_THE_LIST, Number("failed"));
    ASSERT_EQ(0, Run("function Fail() error('z') end"));
    for (int i = 0; i < MORE_THAN_THE_LIST; ++i)
        ASSERT_EQ(LUA_ERRRUN, LUA_ProtectedRun(m_state, &CallUnprotectedBody, (void*)"Fail")) << i;
    EXPECT_EQ(0, Run("co = coroutine.wrap(function() after = 3 end) co()")) << "nothing refused";
    EXPECT_EQ(3, Number("after"));
    // Nothing runs now: a signal finds no thread to stop.
    LUA_StopForSignal();
    EXPECT_EQ(0, lua_gethookmask(m_state));
    LUA_ForgetSignal();
}

// A signal's stop that a C function's guard catches in a nested call (the engine calls a command,
// which enters Lua again, where the signal stops the script) is raised as the stop and stays
// pending: the engine's call into the command fails as a stop, not as a script error, and the
// outer entry ends as a stop, with no Lua instruction of the outer script in between that could
// stop it again. The state works as before once the signal is forgotten.
TEST_F(LuaStateTest, AStopInANestedCallEndsTheOuterCallAsAStop)
{
    for (const u32 direct : {0u, 1u}) {
        SCOPED_TRACE(direct ? "lua_pcall" : "LUA_Call");
        ASSERT_EQ(0, Run("function Loop() for i = 1, 3e7 do end after = 1 end after = 0"));
        EngineCall call;
        call.direct = direct;
        FakeSignalAt(m_state, 1000);
        testing::internal::CaptureStderr();
        EXPECT_THROW(LUA_ProtectedRun(m_state, &EngineCallBody, &call), OS_SignalStop);
        EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "no error is said";
        if (direct) {
            EXPECT_EQ(LUA_ERRMEM, call.status) << "the stop goes out as a memory error";
            EXPECT_EQ(1u, call.stopPending);
            EXPECT_EQ(0u, call.fatalPending);
            EXPECT_EQ("not enough memory", call.message);
        }
        EXPECT_EQ(direct, call.after) << "the engine's call throws the stop";
        EXPECT_FALSE(LUA_IsStopPending());
        EXPECT_FALSE(LUA_IsFatalPending());
        LUA_ForgetSignal();
        EXPECT_EQ(0, lua_gettop(m_state));
        EXPECT_EQ(0, Number("after"));
        EXPECT_EQ(0, Run("after = 2"));
        EXPECT_EQ(2, Number("after"));
    }
}

// coroutine.resume and coroutine.wrap answer as Lua's own library does: values in and out of
// yields and returns, errors with their positions (wrap's with its caller's as well), coroutines
// that cannot be resumed, bad arguments, statuses.
TEST_F(LuaStateTest, CoroutinesResumeAndWrapAsLuasOwnDo)
{
    const std::string code =
        "local out = {}\n"
        "local function note(...) for i = 1, select('#', ...) do "
        "out[#out + 1] = tostring((select(i, ...))) end out[#out + 1] = '|' end\n"
        "local co\n"
        "co = coroutine.create(function(a, b)\n"
        "  local c, d = coroutine.yield(a + b, 'y')\n"
        "  note(coroutine.status(co), c, d)\n"
        "  error('boom')\n"
        "end)\n"
        "note(coroutine.status(co), coroutine.resume(co, 1, 2))\n"
        "note(coroutine.status(co), coroutine.resume(co, 5, nil))\n"
        "note(coroutine.status(co), coroutine.resume(co))\n"
        "note(coroutine.resume(coroutine.create(function() return end)))\n"
        "note(pcall(coroutine.resume, 1))\n"
        "note(pcall(function() coroutine.resume() end))\n"
        "note(pcall(coroutine.wrap, print))\n"
        "local twice = coroutine.wrap(function(x) while true do x = coroutine.yield(x * 2, x) end end)\n"
        "note(twice(3)) note(twice(4))\n"
        "local bad = coroutine.wrap(function() error('inner') end)\n"
        "note(pcall(function() bad() end))\n"
        "note(pcall(function() bad() end))\n"
        "local object = coroutine.wrap(function() error({}) end)\n"
        "note(pcall(object) == false)\n"
        "local outer\n"
        "outer = coroutine.create(function()\n"
        "  note(coroutine.resume(outer))\n"
        "  local inner = coroutine.create(function() note(coroutine.status(outer)) end)\n"
        "  note(coroutine.resume(inner))\n"
        "end)\n"
        "note(coroutine.resume(outer))\n"
        "result = table.concat(out, ' ')\n";
    // Lua's own, in a state of its own: table.concat is the only other library the chunk uses.
    lua_State* own = luaL_newstate();
    luaL_openlibs(own);
    ASSERT_EQ(0, luaL_loadbuffer(own, code.data(), code.size(), "=chunk")) << lua_tostring(own, -1);
    ASSERT_EQ(0, lua_pcall(own, 0, 0, 0)) << lua_tostring(own, -1);
    lua_getglobal(own, "result");
    const std::string expected = lua_tostring(own, -1);
    lua_close(own);
    EXPECT_NE(std::string::npos, expected.find("cannot resume dead coroutine")) << expected;
    EXPECT_NE(std::string::npos, expected.find("chunk:19: chunk:18: inner")) << expected;

    ASSERT_EQ(0, Run("table = {concat = function(t, s) local r = '' for i = 1, #t do "
                     "r = r .. (i > 1 and s or '') .. t[i] end return r end}"));
    ASSERT_EQ(0, Run(code));
    EXPECT_EQ(expected, String("result"));
}

TEST_F(LuaStateTest, CallsUseTheCurrentErrorMessageFunction)
{
    EXPECT_EQ(0, Run("function _ERRORMESSAGE(m) seen = m end"));
    EXPECT_EQ(LUA_ERRRUN, Run("error('first', 0)"));
    EXPECT_EQ("first", String("seen"));
    EXPECT_EQ(0, Run("function _ERRORMESSAGE(m) seen = 'new ' .. m end"));
    EXPECT_EQ(LUA_ERRRUN, Run("error('second', 0)"));
    EXPECT_EQ("new second", String("seen"));
    EXPECT_EQ(0, Run("_ERRORMESSAGE = nil seen = nil"));
    EXPECT_EQ(LUA_ERRRUN, Run("error('third', 0)"));
    EXPECT_EQ("", String("seen"));
    EXPECT_EQ(LUA_ERRSYNTAX, Run("x = = 1"));
}

TEST_F(LuaStateTest, ChunksLoadThroughThePathResolver)
{
    // Source text: a "#" line, Windows line ends and the end-of-text byte.
    m_dir.Write("Dat/Script/Mission.SCO",
                "#!lua\r\nvalue = 1\r\nfunction f()\r\n  error('here')\r\nend\r\n\x1aignored garbage");
    FileCall call;
    call.name = "dat\\script\\mission.sco";
    ASSERT_EQ(0, LUA_ProtectedRun(m_state, &FileBody, &call));
    EXPECT_EQ(0, call.loadStatus);
    EXPECT_EQ(0, call.runStatus);
    EXPECT_EQ(1, Number("value"));
    // Line numbers count from the top of the file; the chunk is named as the program spells it.
    EXPECT_EQ(0, Run("ok, message = pcall(f)"));
    EXPECT_EQ("dat\\script\\mission.sco:4: here", String("message"));

    // The base library's file functions read through the resolver too.
    EXPECT_EQ(0, Run("value = 0 dofile('DAT/SCRIPT/MISSION.SCO') chunk = loadfile('dat/script/mission.sco')"));
    EXPECT_EQ(1, Number("value"));
    EXPECT_EQ(0, Run("missing, why = loadfile('nothing.sco')"));
    EXPECT_EQ("cannot read nothing.sco: No such file or directory", String("why"));

    const struct
    {
        const char* name;
        const char* text;
        s32 status;
        const char* message;
    } failures[] = {
        {"nothing.sco", nullptr, LUA_ERRFILE, "cannot read nothing.sco: No such file or directory"},
        {"bad.sco", "x = = 1", LUA_ERRSYNTAX, "bad.sco:1: unexpected symbol near '='"},
        {"dir", nullptr, LUA_ERRFILE, "cannot read dir: Is a directory"},
    };
    m_dir.Write("dir/file", "");
    for (const auto& row : failures) {
        if (row.text != nullptr)
            m_dir.Write(row.name, row.text);
        FileCall failed;
        failed.name = row.name;
        LUA_ProtectedRun(m_state, &FileBody, &failed);
        EXPECT_EQ(row.status, failed.loadStatus) << row.name;
        EXPECT_EQ(row.message, failed.message) << row.name;
    }
}

TEST_F(LuaStateTest, CompiledChunksLoadAsTheyAre)
{
    // Compiled with string.dump; its constants hold the bytes that text mode would change.
    ASSERT_EQ(0, Run("code = string.dump(loadstring(\"answer = 42 bytes = '\\\\r\\\\n\\\\026'\"))"));
    lua_getglobal(m_state, "code");
    size_t size = 0;
    const char* bytes = lua_tolstring(m_state, -1, &size);
    m_dir.Write("compiled.sco", std::string(bytes, size));
    lua_pop(m_state, 1);
    FileCall call;
    call.name = "COMPILED.sco";
    LUA_ProtectedRun(m_state, &FileBody, &call);
    EXPECT_EQ(0, call.loadStatus);
    EXPECT_EQ(0, call.runStatus);
    EXPECT_EQ(42, Number("answer"));
    EXPECT_EQ(std::string("\r\n\x1a"), String("bytes"));
    // A truncated compiled chunk is refused, not run.
    m_dir.Write("cut.sco", std::string(bytes, size / 2));
    FileCall cut;
    cut.name = "cut.sco";
    LUA_ProtectedRun(m_state, &FileBody, &cut);
    EXPECT_EQ(LUA_ERRSYNTAX, cut.loadStatus);
}

TEST_F(LuaStateTest, MathRandomUsesTheProgramsGenerator)
{
    CRT_SRand(12345);
    const f64 r1 = (f64)(CRT_Rand() % CRT_RAND_MAX) / CRT_RAND_MAX;
    const f64 r2 = (f64)(CRT_Rand() % CRT_RAND_MAX) / CRT_RAND_MAX;
    const f64 r3 = (f64)(CRT_Rand() % CRT_RAND_MAX) / CRT_RAND_MAX;
    CRT_SRand(1);
    EXPECT_EQ(0, Run("math.randomseed(12345) a = math.random() b = math.random(10) c = math.random(5, 7)"));
    EXPECT_EQ(r1, Number("a"));
    EXPECT_EQ(std::floor(r2 * 10) + 1, Number("b"));
    EXPECT_EQ(std::floor(r3 * 3) + 5, Number("c"));
    // The script's seed is the program's seed.
    CRT_SRand(12345);
    const s32 first = CRT_Rand();
    EXPECT_EQ(0, Run("math.randomseed(12345)"));
    EXPECT_EQ(first, CRT_Rand());
    // Argument errors are script errors; any number is a defined seed.
    EXPECT_EQ(LUA_ERRRUN, Run("math.random(3, 1)"));
    EXPECT_EQ(LUA_ERRRUN, Run("math.random(1, 2, 3)"));
    EXPECT_EQ(0, Run("math.randomseed(0/0) math.randomseed(1e300) x = math.random(1e300)"));
}

TEST_F(LuaStateTest, NoScriptValueRunsCodeFromTheCollector)
{
    EXPECT_EQ(0, Run("has = newproxy ~= nil"));
    lua_getglobal(m_state, "has");
    EXPECT_FALSE(lua_toboolean(m_state, -1));
    lua_pop(m_state, 1);
}
