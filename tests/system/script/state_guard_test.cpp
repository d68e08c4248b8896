// The state guard of the test programs (tests/common/tst_stateguard.h) as a program that links the
// scripts and the platform has it: what it counts of the open descriptors, and what it does with a
// signal or a script's stop that a test left.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "lua_state.h"
#include "os_signalstop.h"
#include "plt_signal.h"
#include "plt_system.h"
#include "tst_stateguard.h"

namespace
{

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

// A test that leaves a signal behind fails with it, and the guard then forgets it: the tests after
// it run as on a sound process (a script runs to its end), so that only the test that left it
// fails. A signal the platform took (its handler also stops the scripts, as the program's states
// set it to) and one faked where the scripts run.
TEST(StateGuardTest, ASignalATestLeftFailsThatTestAndIsForgottenForTheTestsAfterIt)
{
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
    };
    ASSERT_TRUE(AScriptRuns());  // the platform's reaction is the scripts' from here on
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_StateGuard guard;
        guard.OnTestStart(test);
        row.leave();
        EXPECT_EQ(1u, LUA_SignalCame());
        EXPECT_NONFATAL_FAILURE(guard.OnTestEnd(test), row.said);
        EXPECT_EQ(0u, LUA_SignalCame());
        EXPECT_EQ(0u, LUA_IsStopPending());
        EXPECT_EQ(0u, PLT_SignalNoted());
        EXPECT_TRUE(AScriptRuns());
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
        {"/work/build/mesa_shader_cache.txt", false},
        {"/work/my_mesa_shader_cache/file", false},
        {"/work/build/log.txt", false},
        {"socket", false},
        {"/dev/null", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.driver, TST_IsDriverDescriptor(row.target)) << row.target;
}
