// The engine's side of the Lua 5.1 boundary: states on the pools, protected calls, chunks read
// through the path resolver, and fatal errors carried across lua_error.
//
// Lua reports errors with longjmp; the engine with the C++ exception OS_FatalError. The two
// never cross: every C function that Lua calls runs its body through LUA_RunGuarded, which
// catches OS_FatalError, marks it pending, leaves the catch block and raises a Lua error; the
// engine's entries (LUA_ProtectedRun, LUA_Call) throw the pending error again once Lua has
// unwound to them. While an error is pending, every guarded function raises at once, so a
// script that swallows the error with its own pcall gets no further engine work done.
// Consequently no body may keep an object with a destructor alive across a Lua API call that
// can raise (pushes that allocate, calls, luaL_check*): the longjmp would skip it.
//
// A signal stops a script the same way, and costs nothing until it comes: the first SIGINT or
// SIGTERM's handler (LUA_StopForSignal) sets a count hook on every Lua thread running at that
// moment, the state of every engine's entry and every coroutine being resumed, which raises a
// Lua error at the thread's next instruction, and at every one after, however the script
// catches it; the error makes the stop pending. From then on every entry into Lua (an engine's
// entry, LUA_Call, a coroutine's resume, a guarded function) raises it at once, and the
// engine's entry throws OS_SignalStop, which the main loop takes as the signal's end. No error
// line is said for it. The stop is raised as a memory error, which runs none of the script's
// error functions (xpcall's, _ERRORMESSAGE): one that loops cannot hold it, and a script that
// catches it sees "not enough memory". A signal that came before the first state was made
// stops the first script at once (the platform hands an earlier signal to the reaction as it
// is set). A script inside one long C call (a pattern match) stops when the call returns.
//
// All Lua API use of the engine happens inside LUA_ProtectedRun (or inside a guarded C
// function), so not even a memory error can reach Lua's panic handler. Single-threaded.
#pragma once

#include <lua.hpp>

#include "os_types.h"

// A body run under the guard: answers the number of results it left on the stack.
typedef s32 (*LUA_Body)(lua_State* _state, void* _context);

// A new state whose allocations go through MEM_Realloc/MEM_Free. With a byte limit other
// than 0 the state refuses to grow beyond it (a Lua memory error, not a fatal one). A refused
// state is fatal ("LUA_NewState()", "out of memory"), after the line of what the program was
// doing (MEM_FatalRefused).
// The line "[SCRIPTERROR] a script ran out of memory at <file>:<line> with <n> bytes in its Lua
// state" ("while loading <chunk>" while a chunk is being read; no position when no script line
// is known) goes to standard error and the log ahead of the pool's fatal error when a pool runs
// out for the state (mem_activity.h; the error is thrown again at the engine's entry). A block
// the state does not get without a fatal error (above the largest block, its limit, the C heap)
// Lua raises as "not enough memory" without a position: its line, where the script was at the
// refusal, is said once, when that memory error ends the engine's call (LUA_ProtectedRun,
// LUA_Call, LUA_LoadBuffer or LUA_LoadFile answers LUA_ERRMEM), never for one the script
// catches itself (pcall, loadfile) and goes on after.
lua_State* LUA_NewState(u32 _byteLimit = 0);
// Closes the state (its collector runs every finaliser) and frees the allocator record.
void LUA_CloseState(lua_State* _state);
// Bytes the state holds through the pools.
u64 LUA_GetStateBytes(lua_State* _state);

// Opens the base, string and math libraries, in that order, inside a protected body.
// math.random and math.randomseed use CRT_Rand/CRT_SRand; dofile and loadfile read through
// the path resolver; newproxy is removed, so no script value can run script code from the
// collector; coroutine.resume and coroutine.wrap are Lua's own but for the signal's list of
// running threads (a coroutine resumed after a signal stops at once).
void LUA_OpenLibraries(lua_State* _state);

// Runs _body in protected mode (lua_cpcall) under the guard and restores the stack to its
// level before the call. Answers the Lua status of the run (0 when the body returned). The run
// is an activity (mem_activity.h) that names its innermost command or the Lua state's allocation.
// A fatal error raised anywhere inside is thrown again here as OS_FatalError, a signal's stop as
// OS_SignalStop (also when the script caught it and returned). Entries and coroutine resumes
// nested more than 256 deep are refused with the Lua error "C stack overflow", as Lua refuses
// calls nested beyond its own limit.
s32 LUA_ProtectedRun(lua_State* _state, LUA_Body _body, void* _context);

// Calls the function below the _argCount arguments on top of the stack with the current
// global _ERRORMESSAGE as error function (when it is a function), as lua_pcall does: the
// results, or the error object, replace function and arguments. Only inside a guarded body:
// a fatal error raised inside the call is thrown as OS_FatalError. _name, when given, is the
// name the error lines give the called function, which Lua cannot name when the engine calls
// it (LUA_GetCalledName).
s32 LUA_Call(lua_State* _state, s32 _argCount, s32 _resultCount, const char* _name = nullptr);

// The guard of every C function registered with Lua (see above). While its body runs it is a
// script command: a pool that runs out meanwhile (outside any file the command reads) first puts
// "[SCRIPTERROR] a script ran out of memory at <file>:<line> calling <name>" on standard error
// and in the log, with the script's position and the command as the script called it ("a C
// function" when Lua cannot name it).
s32 LUA_RunGuarded(lua_State* _state, LUA_Body _body, void* _context);
// A lua_CFunction that runs BODY under the guard.
template <s32 (*BODY)(lua_State*)>
int LUA_Guarded(lua_State* _state)
{
    return LUA_RunGuarded(
        _state, [](lua_State* _inner, void*) { return BODY(_inner); }, nullptr);
}

// 1 while a fatal error is on its way out through Lua.
u32 LUA_IsFatalPending();
// 1 while a signal's stop is on its way out through Lua.
u32 LUA_IsStopPending();
// Forgets a fatal error or a signal's stop on its way out, as the engine's entry does once it has
// thrown it again: tests, which go on after a test that left one.
void LUA_ForgetPending();
// What the first SIGINT or SIGTERM's handler calls (LUA_NewState sets it with the platform, which
// calls it at once when the signal came before): the running threads stop at their next
// instruction and every later entry at once (see above).
// Async-signal-safe. Tests call it to fake the signal where the script runs, and forget it with
// LUA_ForgetSignal, after which the states run again (the program ends after a signal).
void LUA_StopForSignal();
void LUA_ForgetSignal();
// 1 from LUA_StopForSignal until LUA_ForgetSignal.
u32 LUA_SignalCame();
// The state of the innermost guarded C function running now (the Lua side that called the
// engine), or null outside Lua.
lua_State* LUA_GetCallState();
// The name given to the innermost LUA_Call when _frame (from lua_getstack) runs the function it
// called, else null.
const char* LUA_GetCalledName(lua_State* _state, lua_Debug* _frame);

// Loads a chunk and pushes it as a function (or pushes the error message). Binary chunks are
// recognised by the Lua signature; source text gets the Windows text-mode conversion and a
// first line starting with '#' is skipped. The chunk name is "@" followed by the name as
// given. Answers 0, LUA_ERRFILE (the file cannot be read), LUA_ERRSYNTAX or LUA_ERRMEM.
s32 LUA_LoadFile(lua_State* _state, const char* _name);
// Loads a chunk from memory under the given chunk name ("@file", "=label" or source text).
s32 LUA_LoadBuffer(lua_State* _state, const u8* _data, u32 _size, const char* _chunkName);

// The name the log lines use for a status: "LUA_ERRRUN", "LUA_ERRFILE", "LUA_ERRSYNTAX",
// "LUA_ERRMEM", or "ILLEGAL ERROR CODE" for anything else.
const char* LUA_StatusName(s32 _status);
