// The state guard of the test programs (tests/common/tst_stateguard.h) as a program that links the
// scripts and the platform has it: what it counts of the open descriptors (those the program was
// started with by the file they open), and what it does with a signal, a script's stop or a fatal
// error that a test left.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "lua_state.h"
#include "os_signalstop.h"
#include "plt_signal.h"
#include "plt_system.h"
#include "test_dir.h"
#include "tst_stateguard.h"

namespace
{

s32 Boom(lua_State*) { OS_Fatal("TST_Boom()", "boom"); }

// A script of its own state runs to its end: nothing stops it.
bool AScriptRuns()
{
    lua_State* state = LUA_NewState();
    static const char CHUNK[] = "ran = 1";
    bool ran = false;
    try {
        const s32 status = LUA_ProtectedRun(
            state,
            [](lua_State* _state, void*) {
                if (LUA_LoadBuffer(_state, (const u8*)CHUNK, sizeof(CHUNK) - 1, "=chunk") == 0)
                    LUA_Call(_state, 0, 0);
                return 0;
            },
            nullptr);
        lua_getglobal(state, "ran");
        ran = status == 0 && lua_tonumber(state, -1) == 1.0;
    } catch (const OS_SignalStop&) {
    }
    LUA_CloseState(state);
    return ran;
}

}  // namespace

// A test that leaves a signal or a fatal error behind fails with it, and the guard then forgets
// it: the tests after it run as on a sound process (a script runs to its end), so that only the
// test that left it fails. A signal the platform took (its handler also stops the scripts, as the
// program's states set it to), one faked where the scripts run, and a fatal error that no engine
// entry threw again.
TEST(StateGuardTest, ASignalATestLeftFailsThatTestAndIsForgottenForTheTestsAfterIt)
{
    const TST_TempDir dir;  // for the log of the fatal error
    lua_State* pending = nullptr;
    const struct
    {
        const char* what;
        std::function<void()> leave;
        const char* said;
    } rows[] = {
        {"a faked script signal", [] { LUA_StopForSignal(); },
         "after:  a signal the scripts stop for (faked or real): 1"},
        {"a signal the platform took",
         [] {
             ASSERT_EQ(0, PLT_GetSystem()->Init());
             raise(SIGTERM);
             PLT_GetSystem()->Shutdown();
         },
         "after:  a signal the platform noted: 1"},
        // Called outside the engine's entry, which would throw the error again and forget it.
        {"a fatal error left pending",
         [&] {
             pending = LUA_NewState();
             lua_pushcfunction(pending, &LUA_Guarded<Boom>);
             lua_pcall(pending, 0, 0, 0);
         },
         "after:  a script's stop or fatal error pending: 1"},
    };
    ASSERT_TRUE(AScriptRuns());  // the platform's reaction is the scripts' from here on
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_StateGuard guard;
        guard.OnTestStart(test);
        row.leave();
        EXPECT_NONFATAL_FAILURE(guard.OnTestEnd(test), row.said);
        EXPECT_EQ(0u, LUA_SignalCame());
        EXPECT_EQ(0u, LUA_IsStopPending());
        EXPECT_EQ(0u, LUA_IsFatalPending());
        EXPECT_EQ(0u, PLT_SignalNoted());
        EXPECT_TRUE(AScriptRuns());
        LUA_CloseState(pending);
        pending = nullptr;
    }
}

// What a guard made now says at the end of a test that did _leave: its failures' messages, one a
// line ("" when it found the process as it was). What is open now stands for what the program was
// started with.
std::string WhatTheGuardSays(const std::function<void()>& _leave)
{
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    TST_StateGuard guard(TST_StateGuard::TakeInherited());
    guard.OnTestStart(test);
    _leave();
    testing::TestPartResultArray results;
    {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        guard.OnTestEnd(test);
    }
    std::string said;
    for (int i = 0; i < results.size(); ++i)
        said += std::string(results.GetTestPartResult(i).message()) + "\n";
    return said;
}

// A descriptor the program was started with is the same while its number opens the same file,
// whatever another process makes of the file's name meanwhile: ctest replaces its own log, whose
// descriptor every test program inherits, when another ctest starts in the same folder. Anything
// else done to it is the test's, and fails it: closing it, putting another file under its number,
// or leaving a copy of it open.
TEST(StateGuardTest, AnInheritedDescriptorIsJudgedByTheFileItOpensNotByItsName)
{
    const TST_TempDir dir;
    int inherited = -1;
    int copy = -1;
    std::string path;
    const struct
    {
        const char* what;
        std::function<void()> leave;
        std::string said;  // in the guard's failure; none when empty
    } rows[] = {
        {"its file renamed", [&] { ASSERT_EQ(0, rename(path.c_str(), (path + ".old").c_str())); }, ""},
        {"its file removed", [&] { ASSERT_EQ(0, unlink(path.c_str())); }, ""},
        {"its file renamed, then removed",
         [&] {
             ASSERT_EQ(0, rename(path.c_str(), (path + ".old").c_str()));
             ASSERT_EQ(0, unlink((path + ".old").c_str()));
         },
         ""},
        {"its file replaced by another of the same name",
         [&] {
             ASSERT_EQ(0, unlink(path.c_str()));
             dir.Write("LastTest.log.tmp", "another");
         },
         ""},
        {"closed", [&] { close(inherited); }, "before: an inherited descriptor: "},
        {"another file put under its number",
         [&] {
             dir.Write("other.txt", "other");
             const int other = open("other.txt", O_RDONLY | O_CLOEXEC);
             ASSERT_LE(0, other);
             ASSERT_EQ(inherited, dup2(other, inherited));
             close(other);
         },
         "after:  an open descriptor: " + dir.Path() + "/other.txt"},
        {"a copy of it left open",
         [&] {
             ASSERT_EQ(0, unlink(path.c_str()));
             copy = fcntl(inherited, F_DUPFD_CLOEXEC, 0);
             ASSERT_LE(0, copy);
         },
         "after:  an open descriptor: " + dir.Path() + "/LastTest.log.tmp (deleted)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        dir.Write("LastTest.log.tmp", "ctest's log");
        path = dir.Path() + "/LastTest.log.tmp";
        inherited = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_LE(0, inherited);
        const std::string said = WhatTheGuardSays(row.leave);
        if (row.said.empty()) {
            EXPECT_EQ("", said);
        } else {
            EXPECT_NE(std::string::npos, said.find(row.said)) << said;
        }
        if (copy >= 0)
            close(copy);
        copy = -1;
        close(inherited);
        unlink(path.c_str());
        unlink((path + ".old").c_str());
    }
}

// The graphics driver's shader cache is opened and closed by the driver's own threads behind the
// draws, in every form the driver keeps it, wherever it lies: never counted. Anything else is.
TEST(StateGuardTest, TheDriversShaderCacheIsNeverCountedInAnyOfItsForms)
{
    const struct
    {
        const char* target;
        bool driver;
    } rows[] = {
        {"/home/u/.cache/mesa_shader_cache/3f/0a1b2c", true},
        {"/home/u/.cache/mesa_shader_cache/index", true},
        {"/home/u/.cache/mesa_shader_cache", true},  // the folder, opened to make room in a full cache
        {"/tmp/cache/mesa_shader_cache_db/mesa_cache.db", true},
        {"/tmp/cache/mesa_shader_cache_db", true},
        {"/tmp/cache/mesa_shader_cache_sf/cache.sf", true},
        {"/home/u/.cache/mesa_shader_cache/3f/0a1b2c.tmp (deleted)", true},
        {"/home/u/.cache/mesa_shader_cache (deleted)", true},
        {"/work/build/mesa_shader_cache.txt (deleted)", false},
        {"/work/build/mesa_shader_cache.txt", false},
        {"/work/my_mesa_shader_cache/file", false},
        {"/work/build/log.txt", false},
        {"socket", false},
        {"/dev/null", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.driver, TST_IsDriverDescriptor(row.target)) << row.target;
}
