// Lua states on the pools, the guard that carries fatal errors across lua_error, protected
// calls and chunk loading through the path resolver.
#include "lua_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "crt_rand.h"
#include "mem_activity.h"
#include "mem_alloc.h"
#include "os_fatal.h"
#include "os_path.h"
#include "os_signalstop.h"
#include "plt_signal.h"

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
u32 s_refuseForStop = 0;  // the next block a state asks for is refused: the stop's memory error

// What the first signal's handler reads and writes (LUA_StopForSignal): that a signal came, and
// the Lua threads running at that moment, outermost first: the thread of every engine's entry
// (LUA_ProtectedRun) and every coroutine being resumed. A thread is on the list only while it
// runs: each entry and resume puts its thread on top and restores the count when Lua has come
// back to it (a longjmp that leaves a thread on the list ends at one of those, which restores
// the count), so the handler never meets a thread that has ended or been collected. The handler
// interrupts this thread between two of its instructions; the fences keep the compiler from
// moving the writes past each other.
constexpr u32 RUNNING_MAX = 256;  // Lua refuses more than 200 nested C calls in one state
std::atomic<lua_State*> s_running[RUNNING_MAX] = {};
std::atomic<u32> s_runningCount{0};
std::atomic<u32> s_signalCame{0};
std::atomic<pid_t> s_scriptThread{0};  // the thread that makes the states and runs them
static_assert(std::atomic<lua_State*>::is_always_lock_free && std::atomic<u32>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "the signal's handler uses them without locks");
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
    // A signal's stop goes out as a memory error too, and says nothing: a refusal that the script
    // caught before it is no cause of it.
    if (_status == LUA_ERRMEM && !s_fatalPending && !s_signalPending && s_refusal[0] != '\0')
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
    if ((s_fatalPending || s_refuseForStop) && _newSize > oldSize) {
        s_refuseForStop = 0;  // the stop's block is refused, whichever of the two refuses it
        return nullptr;
    }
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

// Raises a signal's stop, which becomes pending. It goes out as a memory error, the one error
// that Lua hands to no error function on its way (xpcall's, _ERRORMESSAGE): such a function would
// run where the signal's hook does not reach it, as Lua runs the error function of an error
// raised in a hook with the hooks off, and one that loops would hold the program. The state's
// next block is refused; the Lua error below is never reached.
int RaiseStop(lua_State* _state)
{
    s_signalPending = 1;
    s_refuseForStop = 1;
    lua_newuserdata(_state, 1);
    s_refuseForStop = 0;
    return lua_error(_state);
}

// Raises what is pending; when nothing is, a signal came: its stop becomes pending.
int RaisePending(lua_State* _state)
{
    if (!s_fatalPending)
        return RaiseStop(_state);
    lua_pushstring(_state, OS_GetFatalMessage());
    return lua_error(_state);
}

// 1 when Lua must not go on: a fatal error or a signal's stop is on its way out, or a signal came.
u32 MustStop() { return s_fatalPending | s_signalPending | s_signalCame.load(std::memory_order_relaxed); }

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

// The hook that the signal sets on every running thread, called at each of its instructions: the
// script stops, as Lua's own interpreter stops one on Ctrl+C. A script that catches the error
// with its own pcall is stopped again at its next instruction, and the engine's entry ends its
// work anyway (ThrowPending). A signal that a test has forgotten since takes its hook away.
void StopForSignal(lua_State* _state, lua_Debug*)
{
    if (!s_signalCame.load(std::memory_order_relaxed)) {
        lua_sethook(_state, nullptr, 0, 0);
        return;
    }
    RaiseStop(_state);
}

// Puts _thread on the list of running threads, raising on _state when the list is full, and
// answers the count to restore when Lua has come back; afterwards a signal either finds the
// thread on the list or has come already (MustStop).
u32 TrackRunning(lua_State* _state, lua_State* _thread)
{
    const u32 count = s_runningCount.load(std::memory_order_relaxed);
    if (count >= RUNNING_MAX)
        luaL_error(_state, "C stack overflow");
    s_running[count].store(_thread, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s_runningCount.store(count + 1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return count;
}

void RestoreRunning(u32 _count)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s_runningCount.store(_count, std::memory_order_relaxed);
}

struct LUA_Run
{
    LUA_Body body = nullptr;
    void* context = nullptr;
};

// The guard of LUA_RunGuarded; _command: the body is a C function that the script called.
s32 RunGuarded(lua_State* _state, LUA_Body _body, void* _context, u32 _command)
{
    if (MustStop())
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

// The engine's own body under the protected run: no script command. The run's thread is running
// from here on (LUA_ProtectedRun restores the list).
int Trampoline(lua_State* _state)
{
    LUA_Run* run = (LUA_Run*)lua_touserdata(_state, 1);
    lua_pop(_state, 1);
    TrackRunning(_state, _state);
    RunGuarded(_state, run->body, run->context, 0);
    return 0;
}

// --- coroutine.resume and coroutine.wrap: Lua's own, but for the list of running threads ---

enum : s32
{
    CO_RUNNING,
    CO_SUSPENDED,
    CO_NORMAL,
    CO_DEAD
};

// The status of _coroutine as the coroutine library names it, seen from _state.
s32 CoroutineStatus(lua_State* _state, lua_State* _coroutine)
{
    if (_state == _coroutine)
        return CO_RUNNING;
    switch (lua_status(_coroutine)) {
    case LUA_YIELD:
        return CO_SUSPENDED;
    case 0: {
        // Running a frame: it resumed another; none and an empty stack: it ended; else it has
        // not begun.
        lua_Debug frame;
        if (lua_getstack(_coroutine, 0, &frame) > 0)
            return CO_NORMAL;
        return lua_gettop(_coroutine) == 0 ? CO_DEAD : CO_SUSPENDED;
    }
    default:
        return CO_DEAD;  // ended by an error
    }
}

// Resumes _coroutine with the _argCount values on top of _state, as Lua's library does: the
// number of values it yielded or returned, moved onto _state, or -1 with its error on top. The
// coroutine is on the list of running threads while it runs; after a signal it does not begin:
// the stop is raised on _state.
s32 Resume(lua_State* _state, lua_State* _coroutine, s32 _argCount)
{
    static const char* const NAMES[] = {"running", "suspended", "normal", "dead"};
    const s32 status = CoroutineStatus(_state, _coroutine);
    if (!lua_checkstack(_coroutine, _argCount))
        luaL_error(_state, "too many arguments to resume");
    if (status != CO_SUSPENDED) {
        lua_pushfstring(_state, "cannot resume %s coroutine", NAMES[status]);
        return -1;
    }
    const u32 count = TrackRunning(_state, _coroutine);
    if (s_signalPending | s_signalCame.load(std::memory_order_relaxed)) {
        RestoreRunning(count);
        RaisePending(_state);
    }
    lua_xmove(_state, _coroutine, _argCount);
    lua_setlevel(_state, _coroutine);
    const s32 result = lua_resume(_coroutine, _argCount);
    RestoreRunning(count);
    if (s_signalPending)
        RaisePending(_state);  // the signal stopped it: the resumer stops as well
    if (result != 0 && result != LUA_YIELD) {
        lua_xmove(_coroutine, _state, 1);
        return -1;
    }
    const s32 results = lua_gettop(_coroutine);
    if (!lua_checkstack(_state, results + 1))
        luaL_error(_state, "too many results to resume");
    lua_xmove(_coroutine, _state, results);
    return results;
}

int CoroutineResume(lua_State* _state)
{
    lua_State* coroutine = lua_tothread(_state, 1);
    luaL_argcheck(_state, coroutine != nullptr, 1, "coroutine expected");
    const s32 results = Resume(_state, coroutine, lua_gettop(_state) - 1);
    if (results < 0) {
        lua_pushboolean(_state, 0);
        lua_insert(_state, -2);
        return 2;
    }
    lua_pushboolean(_state, 1);
    lua_insert(_state, -(results + 1));
    return results + 1;
}

// The function coroutine.wrap gives: its coroutine is its upvalue; an error goes on in the caller,
// prefixed with the caller's position.
int CoroutineWrapped(lua_State* _state)
{
    lua_State* coroutine = lua_tothread(_state, lua_upvalueindex(1));
    const s32 results = Resume(_state, coroutine, lua_gettop(_state));
    if (results < 0) {
        if (lua_isstring(_state, -1)) {
            luaL_where(_state, 1);
            lua_insert(_state, -2);
            lua_concat(_state, 2);
        }
        return lua_error(_state);
    }
    return results;
}

int CoroutineWrap(lua_State* _state)
{
    luaL_argcheck(_state, lua_isfunction(_state, 1) && !lua_iscfunction(_state, 1), 1, "Lua function expected");
    lua_State* coroutine = lua_newthread(_state);
    lua_pushvalue(_state, 1);
    lua_xmove(_state, coroutine, 1);
    lua_pushcclosure(_state, &CoroutineWrapped, 1);
    return 1;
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
    lua_getglobal(_state, LUA_COLIBNAME);
    lua_pushcfunction(_state, &CoroutineResume);
    lua_setfield(_state, -2, "resume");
    lua_pushcfunction(_state, &CoroutineWrap);
    lua_setfield(_state, -2, "wrap");
    lua_pop(_state, 1);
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
    s_scriptThread.store((pid_t)syscall(SYS_gettid));
    PLT_SetSignalReaction(&LUA_StopForSignal);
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
    const u32 running = s_runningCount.load(std::memory_order_relaxed);
    s_runState = _state;
    const s32 status = lua_cpcall(_state, &Trampoline, &run);
    RestoreRunning(running);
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
    if (s_signalCame.load(std::memory_order_relaxed))
        throw OS_SignalStop();  // the guard makes it pending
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

void LUA_ForgetPending()
{
    s_fatalPending = 0;
    s_signalPending = 0;
    s_refuseForStop = 0;
}

void LUA_StopForSignal()
{
    s_signalCame.store(1, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Another thread that took the signal would race with this one's list (rarely: Linux gives
    // a process's signal to its first thread, and SDL's and the GL driver's threads block it).
    if ((pid_t)syscall(SYS_gettid) != s_scriptThread.load())
        return;
    const u32 count = s_runningCount.load(std::memory_order_relaxed);
    for (u32 i = 0; i < count && i < RUNNING_MAX; ++i)
        lua_sethook(s_running[i].load(std::memory_order_relaxed), &StopForSignal, LUA_MASKCOUNT, 1);
}

void LUA_ForgetSignal()
{
    s_signalCame.store(0);
    s_signalPending = 0;
}

u32 LUA_SignalCame() { return s_signalCame.load(); }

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
