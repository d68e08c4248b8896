// Lua states on the pools, the guard that carries fatal errors across lua_error, protected
// calls and chunk loading through the path resolver.
#include "lua_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "crt_rand.h"
#include "mem_activity.h"
#include "mem_alloc.h"
#include "os_fatal.h"
#include "os_path.h"
#include "os_signalstop.h"
#include "plt_system.h"

namespace
{
// Per-state allocation record, itself on the pools.
struct LUA_AllocRecord
{
    u64 bytes = 0;
    u64 limit = 0;  // 0: no limit
};

// MEM_Realloc takes a u32; no Lua block gets anywhere near this.
constexpr size_t MAX_BLOCK = 0x7FFFFFFFu;

u32 s_fatalPending = 0;
u32 s_signalPending = 0;  // a signal stopped a script: the stop is on its way out
lua_State* s_callState = nullptr;
u32 s_callIsCommand = 0;               // the innermost guarded C function is one the script called
lua_State* s_runState = nullptr;       // the state of the innermost protected run
const void* s_allocating = nullptr;    // the record of the state whose allocator asks the pools now
const char* s_loadingChunk = nullptr;  // the chunk name while lua_load reads it
// The line of the last block a state was refused, said only if the memory error it raised ends
// the engine's call (a script's pcall may catch it), and the block's bytes.
char s_refusal[MEM_ACTIVITY_LINE_BYTES] = {};
u64 s_refusedBytes = 0;

// The function that the innermost LUA_Call calls, and the name it was called by.
struct LUA_Called
{
    const void* function = nullptr;
    const char* name = nullptr;
};
LUA_Called s_called;

// The innermost script position of _state: "file:line" of the first frame that has a line.
// Safe from inside the allocator with Lua 5.1: lua_getstack and lua_getinfo("Sl") allocate
// nothing and only read the call-info chain, and every Lua 5.1 path that grows the stack or
// the chain moves its pointers only after the allocation succeeded, so a failing one leaves
// the chain whole. The line is the last one the running function saved, which for a table
// constructor can be the line of the instruction before it.
void ScriptPosition(lua_State* _state, char* _position, size_t _bytes)
{
    _position[0] = '\0';
    lua_Debug debug;
    for (s32 level = 0; lua_getstack(_state, level, &debug); ++level) {
        if (!lua_getinfo(_state, "Sl", &debug))
            return;
        if (debug.currentline > 0) {
            snprintf(_position, _bytes, "%s:%d", debug.short_src, debug.currentline);
            return;
        }
    }
}

// The line of a Lua state that runs out of memory: where its script was, or the chunk being
// read (which has run no line yet, so its name says more than its caller's line), and what the
// state held.
void DescribeStateMemory(const void* _record, char* _line, u32 _bytes)
{
    const LUA_AllocRecord* record = (const LUA_AllocRecord*)_record;
    char position[LUA_IDSIZE + 16] = {};
    const char* where = "";
    if (s_loadingChunk != nullptr) {
        const char* chunk = s_loadingChunk[0] == '@' || s_loadingChunk[0] == '=' ? s_loadingChunk + 1 : s_loadingChunk;
        snprintf(position, sizeof(position), "%s", chunk);
        where = " while loading ";
    } else if (s_runState != nullptr) {
        ScriptPosition(s_runState, position, sizeof(position));
        where = position[0] != '\0' ? " at " : "";
    }
    snprintf(_line, _bytes, "[SCRIPTERROR] a script ran out of memory%s%s with %llu bytes in its Lua state", where,
             position, (unsigned long long)record->bytes);
}

// What names a script command that runs out of memory or stops the program: the script's
// position and the command's name as the script called it; as the line of its own, or as the
// cause of a file it reads.
void DescribeCommand(lua_State* _state, MEM_DescribeAs _as, char* _line, u32 _bytes)
{
    char position[LUA_IDSIZE + 16];
    ScriptPosition(_state, position, sizeof(position));
    lua_Debug debug;
    const char* name = nullptr;
    if (lua_getstack(_state, 0, &debug) && lua_getinfo(_state, "n", &debug))
        name = debug.name;
    const char* at = position[0] != '\0' ? " at " : "";
    const char* command = name != nullptr ? name : "a C function";
    if (_as == MEM_DescribeAs::CAUSE)
        snprintf(_line, _bytes, "in %s%s%s%s", name != nullptr ? "the script command " : "a script command",
                 name != nullptr ? name : "", at, position);
    else if (_as == MEM_DescribeAs::STOP)
        snprintf(_line, _bytes, "[SCRIPTERROR] stopped%s%s calling %s", at, position, command);
    else
        snprintf(_line, _bytes, "[SCRIPTERROR] a script ran out of memory%s%s calling %s", at, position, command);
}

// The activity of a protected run, named by what runs in it: for a pool that runs out, the
// state's allocator, else the script command innermost; for any other fatal error, the command;
// else nothing (the engine's own work in the run, named by whatever runs outside it). One
// activity per run, not per command or allocation: the guard and the allocator only mark where
// they are, which the per-frame path hardly feels. A file that a command reads names the command
// as its cause.
void DescribeRun(const void*, MEM_DescribeAs _as, char* _line, u32 _bytes)
{
    _line[0] = '\0';
    if (s_allocating != nullptr && _as != MEM_DescribeAs::STOP) {
        if (_as == MEM_DescribeAs::LINE)
            DescribeStateMemory(s_allocating, _line, _bytes);
    } else if (s_callIsCommand && s_callState != nullptr) {
        DescribeCommand(s_callState, _as, _line, _bytes);
    }
}

// A block refused without a fatal error (above the largest block, the state's limit, the C
// heap) raises a memory error, which Lua gives without a position. Where the script was is
// taken now, while its frames are there, and said only when that error ends the engine's call
// (SayRefusal): a script that catches it goes on, and nothing ran out for good.
void* Refuse(const LUA_AllocRecord* _record, size_t _bytes)
{
    DescribeStateMemory(_record, s_refusal, sizeof(s_refusal));
    s_refusedBytes = _bytes;
    return nullptr;
}

// At the end of an engine's call into Lua with _status: the line of the refusal whose memory
// error ended it. The refusal that raised the error is the last one: the error unwinds to the
// nearest protected call at once. A fatal error on its way out has said its own line.
void SayRefusal(s32 _status)
{
    if (_status == LUA_ERRMEM && !s_fatalPending && s_refusal[0] != '\0')
        MEM_ReportOwnLine(s_refusal);
    s_refusal[0] = '\0';
}

// Runs _step; a fatal error it raises becomes pending, to be thrown again at the engine's entry
// once Lua has unwound, and the answer is 1. The caller fails its request or raises a Lua
// error, outside the catch block.
template <typename STEP>
u32 CatchFatal(STEP&& _step)
{
    try {
        _step();
    } catch (const OS_FatalError&) {
        s_fatalPending = 1;
        return 1;
    } catch (const OS_SignalStop&) {
        s_signalPending = 1;  // an inner state's script was stopped: this one stops as well
        return 1;
    }
    return 0;
}

// The allocator must never throw into Lua's C frames: a fatal error of the pools (a corrupt
// guard, an exhausted pool) becomes pending and the request fails, which Lua reports as a
// memory error up to the engine's protected call, which then throws the fatal error again.
// A pool that runs out names the state first (DescribeRun); once a fatal error is on its
// way out the state grows no more, so that no second one is raised or reported. Shrinking
// never fails: it stays in place.
void* Allocate(void* _record, void* _block, size_t _oldSize, size_t _newSize)
{
    LUA_AllocRecord* record = (LUA_AllocRecord*)_record;
    const size_t oldSize = _block != nullptr ? _oldSize : 0;
    if (_newSize == 0) {
        if (_block != nullptr) {
            CatchFatal([&] { MEM_Free(_block); });
            record->bytes -= oldSize;
        }
        return nullptr;
    }
    if (s_fatalPending && _newSize > oldSize)
        return nullptr;
    if (_newSize > MAX_BLOCK)
        return Refuse(record, _newSize);
    if (record->limit != 0 && record->bytes - oldSize + _newSize > record->limit)
        return Refuse(record, _newSize);
    const void* previous = s_allocating;
    s_allocating = record;
    void* result = nullptr;
    const u32 failed = CatchFatal([&] { result = MEM_Realloc(_block, (u32)_newSize); });
    s_allocating = previous;
    if (failed)
        return nullptr;
    if (result == nullptr)
        return Refuse(record, _newSize);
    record->bytes = record->bytes - oldSize + _newSize;
    return result;
}

// Never reached while every use of the API is protected; Lua exits after it returns.
int Panic(lua_State* _state)
{
    const char* text = lua_type(_state, -1) == LUA_TSTRING ? lua_tostring(_state, -1) : "";
    OS_Log(OS_Format("[TERMINATION] unprotected lua error %s", text));
    return 0;
}

const char* const STOPPED_BY_A_SIGNAL = "stopped by a signal";

int RaisePending(lua_State* _state)
{
    lua_pushstring(_state, s_fatalPending ? OS_GetFatalMessage() : STOPPED_BY_A_SIGNAL);
    return lua_error(_state);
}

// At an engine's entry into Lua, once Lua has unwound: what is pending goes on as an exception.
void ThrowPending()
{
    if (s_fatalPending) {
        s_fatalPending = 0;
        throw OS_FatalError();
    }
    if (s_signalPending) {
        s_signalPending = 0;
        throw OS_SignalStop();
    }
}

// Instructions between two looks at the signal flag: a script that never returns stops within
// them, and a script that does return hardly feels the look.
const int SIGNAL_LOOK_INSTRUCTIONS = 1000;

// The count hook of every state: once SIGINT or SIGTERM has come the script stops, as Lua's own
// interpreter stops one on Ctrl+C. A script that catches the error with its own pcall is stopped
// again at the next look, and the engine's entry ends its work anyway (ThrowPending).
void LookForSignal(lua_State* _state, lua_Debug*)
{
    if (!s_signalPending && !PLT_GetSystem()->SignalCame())
        return;
    s_signalPending = 1;
    lua_pushstring(_state, STOPPED_BY_A_SIGNAL);
    lua_error(_state);
}

struct LUA_Run
{
    LUA_Body body = nullptr;
    void* context = nullptr;
};

// The guard of LUA_RunGuarded; _command: the body is a C function that the script called.
s32 RunGuarded(lua_State* _state, LUA_Body _body, void* _context, u32 _command)
{
    if (s_fatalPending || s_signalPending)
        return RaisePending(_state);
    lua_State* previousCall = s_callState;
    const u32 previousIsCommand = s_callIsCommand;
    s_callState = _state;
    s_callIsCommand = _command;
    s32 results = 0;
    const u32 failed = CatchFatal([&] { results = _body(_state, _context); });
    s_callState = previousCall;
    s_callIsCommand = previousIsCommand;
    // Outside the catch block: lua_error must not jump out of a handler.
    if (failed)
        return RaisePending(_state);
    return results;
}

// The engine's own body under the protected run: no script command.
int Trampoline(lua_State* _state)
{
    LUA_Run* run = (LUA_Run*)lua_touserdata(_state, 1);
    lua_pop(_state, 1);
    RunGuarded(_state, run->body, run->context, 0);
    return 0;
}

// Integer arguments of the rebound library functions: defined for every number.
s32 ToS32(lua_Number _value)
{
    if (!std::isfinite(_value))
        return 0;
    if (_value <= -2147483648.0)
        return (s32)0x80000000u;
    if (_value >= 2147483647.0)
        return 0x7FFFFFFF;
    return (s32)_value;
}

// math.random on the program's own generator, with the library's argument rules.
s32 MathRandom(lua_State* _state)
{
    const lua_Number r = (lua_Number)(CRT_Rand() % CRT_RAND_MAX) / (lua_Number)CRT_RAND_MAX;
    switch (lua_gettop(_state)) {
    case 0:
        lua_pushnumber(_state, r);
        break;
    case 1: {
        const s32 upper = ToS32(luaL_checknumber(_state, 1));
        luaL_argcheck(_state, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(_state, std::floor(r * upper) + 1);
        break;
    }
    case 2: {
        const s32 lower = ToS32(luaL_checknumber(_state, 1));
        const s32 upper = ToS32(luaL_checknumber(_state, 2));
        luaL_argcheck(_state, lower <= upper, 2, "interval is empty");
        lua_pushnumber(_state, std::floor(r * ((lua_Number)upper - lower + 1)) + lower);
        break;
    }
    default:
        return luaL_error(_state, "wrong number of arguments");
    }
    return 1;
}

s32 MathRandomSeed(lua_State* _state)
{
    CRT_SRand((u32)ToS32(luaL_checknumber(_state, 1)));
    return 0;
}

struct LUA_ChunkReader
{
    const char* data = nullptr;
    size_t size = 0;
    u32 done = 0;
};

const char* ReadChunk(lua_State*, void* _reader, size_t* _size)
{
    LUA_ChunkReader* reader = (LUA_ChunkReader*)_reader;
    if (reader->done) {
        *_size = 0;
        return nullptr;
    }
    reader->done = 1;
    *_size = reader->size;
    return reader->data;
}

// The loads of LUA_LoadBuffer and LUA_LoadFile; the script's own dofile and loadfile give a
// memory error to the script, which may handle it, and so say nothing of a refusal.
s32 LoadChunk(lua_State* _state, const u8* _data, u32 _size, const char* _chunkName)
{
    LUA_ChunkReader reader;
    reader.data = (const char*)_data;
    reader.size = _size;
    const char* previous = s_loadingChunk;
    s_loadingChunk = _chunkName;
    const s32 status = lua_load(_state, &ReadChunk, &reader, _chunkName);
    s_loadingChunk = previous;
    return status;
}

s32 LoadChunkFile(lua_State* _state, const char* _name)
{
    u8* data = nullptr;
    u32 size = 0;
    if (!OS_ReadDataFile(_name, 0, &data, &size)) {
        lua_pushfstring(_state, "cannot read %s: %s", _name, OS_DataFileFailure());
        return LUA_ERRFILE;
    }
    u32 start = 0;
    if (size == 0 || data[0] != (u8)LUA_SIGNATURE[0]) {
        // Source text reads as the Windows text mode did; a "#!" line is no Lua. Its line
        // break stays so that line numbers keep counting from the top of the file.
        size = OS_TextModeConvert(data, size);
        if (size > 0 && data[0] == '#')
            while (start < size && data[start] != '\n')
                ++start;
    }
    char chunkName[512];
    snprintf(chunkName, sizeof(chunkName), "@%s", _name);
    const s32 status = LoadChunk(_state, data + start, size - start, chunkName);
    MEM_Free(data);
    return status;
}

s32 DoFile(lua_State* _state)
{
    const char* name = luaL_checkstring(_state, 1);
    const s32 top = lua_gettop(_state);
    if (LoadChunkFile(_state, name) != 0)
        return lua_error(_state);
    lua_call(_state, 0, LUA_MULTRET);
    return lua_gettop(_state) - top;
}

s32 LoadFile(lua_State* _state)
{
    const char* name = luaL_checkstring(_state, 1);
    if (LoadChunkFile(_state, name) == 0)
        return 1;
    lua_pushnil(_state);
    lua_insert(_state, -2);
    return 2;
}

s32 OpenLibrariesBody(lua_State* _state, void*)
{
    const lua_CFunction openers[] = {luaopen_base, luaopen_string, luaopen_math};
    const char* const names[] = {"", LUA_STRLIBNAME, LUA_MATHLIBNAME};
    for (u32 i = 0; i < 3; ++i) {
        lua_pushcfunction(_state, openers[i]);
        lua_pushstring(_state, names[i]);
        lua_call(_state, 1, 0);
    }
    lua_getglobal(_state, LUA_MATHLIBNAME);
    lua_pushcfunction(_state, &LUA_Guarded<MathRandom>);
    lua_setfield(_state, -2, "random");
    lua_pushcfunction(_state, &LUA_Guarded<MathRandomSeed>);
    lua_setfield(_state, -2, "randomseed");
    lua_pop(_state, 1);
    lua_pushcfunction(_state, &LUA_Guarded<DoFile>);
    lua_setglobal(_state, "dofile");
    lua_pushcfunction(_state, &LUA_Guarded<LoadFile>);
    lua_setglobal(_state, "loadfile");
    lua_pushnil(_state);
    lua_setglobal(_state, "newproxy");
    return 0;
}

}  // namespace

lua_State* LUA_NewState(u32 _byteLimit)
{
    LUA_AllocRecord* record = (LUA_AllocRecord*)MEM_AllocOrDie(sizeof(LUA_AllocRecord), "LUA_NewState()");
    record->bytes = 0;
    record->limit = _byteLimit;
    lua_State* state = lua_newstate(&Allocate, record);
    if (state == nullptr) {
        MEM_Free(record);
        if (s_fatalPending)
            ThrowPending();
        // Only a refused block leaves no state; no script runs in it yet to be named.
        s_refusal[0] = '\0';
        MEM_FatalRefused(s_refusedBytes, "LUA_NewState()", "out of memory");
    }
    lua_atpanic(state, &Panic);
    lua_sethook(state, &LookForSignal, LUA_MASKCOUNT, SIGNAL_LOOK_INSTRUCTIONS);
    return state;
}

void LUA_CloseState(lua_State* _state)
{
    if (_state == nullptr)
        return;
    void* record = nullptr;
    lua_getallocf(_state, &record);
    lua_sethook(_state, nullptr, 0, 0);  // the finalisers that closing runs are not stopped
    lua_close(_state);
    MEM_Free(record);
    // Called from destructors, which must not throw: a pool error while closing has already
    // left its "[TERMINATION]" line in the log.
    s_fatalPending = 0;
}

u64 LUA_GetStateBytes(lua_State* _state)
{
    void* record = nullptr;
    lua_getallocf(_state, &record);
    return ((LUA_AllocRecord*)record)->bytes;
}

void LUA_OpenLibraries(lua_State* _state)
{
    const s32 status = LUA_ProtectedRun(_state, &OpenLibrariesBody, nullptr);
    if (status != 0)
        OS_Fatal("LUA_OpenLibraries()", LUA_StatusName(status));
}

s32 LUA_ProtectedRun(lua_State* _state, LUA_Body _body, void* _context)
{
    const s32 top = lua_gettop(_state);
    LUA_Run run;
    run.body = _body;
    run.context = _context;
    lua_State* previousCall = s_callState;
    const u32 previousIsCommand = s_callIsCommand;
    lua_State* previousRun = s_runState;
    MEM_Activity activity;
    activity.Begin(&DescribeRun, _state);
    const u32 depth = MEM_GetActivityDepth();
    s_runState = _state;
    const s32 status = lua_cpcall(_state, &Trampoline, &run);
    // A Lua error skips the ends of the activities begun inside.
    MEM_RestoreActivityDepth(depth);
    activity.End();
    SayRefusal(status);
    s_callState = previousCall;
    s_callIsCommand = previousIsCommand;
    s_runState = previousRun;
    lua_settop(_state, top);
    ThrowPending();
    return status;
}

s32 LUA_Call(lua_State* _state, s32 _argCount, s32 _resultCount, const char* _name)
{
    s32 function = lua_gettop(_state) - _argCount;
    const LUA_Called previousCalled = s_called;
    s_called.function = lua_topointer(_state, function);
    s_called.name = _name;
    lua_getglobal(_state, "_ERRORMESSAGE");
    s32 handler = 0;
    if (lua_isfunction(_state, -1)) {
        lua_insert(_state, function);
        handler = function;
    } else {
        lua_pop(_state, 1);
    }
    lua_State* previousCall = s_callState;
    const u32 previousIsCommand = s_callIsCommand;
    const u32 depth = MEM_GetActivityDepth();
    const s32 status = lua_pcall(_state, _argCount, _resultCount, handler);
    MEM_RestoreActivityDepth(depth);
    SayRefusal(status);
    s_callState = previousCall;
    s_callIsCommand = previousIsCommand;
    s_called = previousCalled;
    if (handler != 0)
        lua_remove(_state, handler);
    ThrowPending();
    return status;
}

s32 LUA_RunGuarded(lua_State* _state, LUA_Body _body, void* _context) { return RunGuarded(_state, _body, _context, 1); }

u32 LUA_IsFatalPending() { return s_fatalPending; }

u32 LUA_IsStopPending() { return s_signalPending; }

lua_State* LUA_GetCallState() { return s_callState; }

const char* LUA_GetCalledName(lua_State* _state, lua_Debug* _frame)
{
    if (s_called.name == nullptr || s_called.function == nullptr || !lua_checkstack(_state, 1) ||
        !lua_getinfo(_state, "f", _frame))
        return nullptr;
    const u32 same = lua_topointer(_state, -1) == s_called.function ? 1 : 0;
    lua_pop(_state, 1);
    return same ? s_called.name : nullptr;
}

s32 LUA_LoadBuffer(lua_State* _state, const u8* _data, u32 _size, const char* _chunkName)
{
    const s32 status = LoadChunk(_state, _data, _size, _chunkName);
    SayRefusal(status);
    return status;
}

s32 LUA_LoadFile(lua_State* _state, const char* _name)
{
    const s32 status = LoadChunkFile(_state, _name);
    SayRefusal(status);
    return status;
}

const char* LUA_StatusName(s32 _status)
{
    switch (_status) {
    case LUA_ERRRUN:
        return "LUA_ERRRUN";
    case LUA_ERRFILE:
        return "LUA_ERRFILE";
    case LUA_ERRSYNTAX:
        return "LUA_ERRSYNTAX";
    case LUA_ERRMEM:
        return "LUA_ERRMEM";
    default:
        return "ILLEGAL ERROR CODE";
    }
}
