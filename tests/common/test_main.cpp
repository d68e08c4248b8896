// The main of every test program: start-up registration runs in the program's fixed order
// (app_registration.inc), up to the last library this program links (QV_REGISTER_UPTO names
// that entry's registration function; without it nothing is registered), then the tests, then
// the same entries are unregistered in reverse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "crt_rand.h"
#include "tst_stateguard.h"

#if defined(QV_SANITIZE)
// A leak report can name the library a block came from, and tools/lsan.supp suppress it, only
// while that library is still mapped. The graphics stack unloads its EGL vendor library and
// its driver before the leak check at exit, which would leave their own small leaks nameless
// and unsuppressible. So a test program keeps every library it has loaded: dlclose succeeds
// without unloading, as it does anyway for a library someone else still holds.
extern "C" int dlclose(void*) { return 0; }
#endif

namespace
{

// Each entry's position in the list.
enum TEST_Registration
{
#define QV_REGISTRATION(_register, _unregister) TEST_##_register,
#define QV_REGISTRATION_ONLY(_register) TEST_##_register,
#include "app_registration.inc"
#undef QV_REGISTRATION
#undef QV_REGISTRATION_ONLY
    TEST_REGISTRATION_COUNT
};

#define TEST_ENTRY(_name) TEST_ENTRY_(_name)
#define TEST_ENTRY_(_name) TEST_##_name
#ifdef QV_REGISTER_UPTO
constexpr int s_last = TEST_ENTRY(QV_REGISTER_UPTO);
#else
constexpr int s_last = -1;
#endif

}  // namespace

// The libraries' own declarations, repeated: a test program includes no header of a library
// it does not link, and an entry past s_last is never referenced.
#define QV_REGISTRATION(_register, _unregister) \
    void _register();                           \
    void _unregister();
#define QV_REGISTRATION_ONLY(_register) void _register();
#include "app_registration.inc"
#undef QV_REGISTRATION
#undef QV_REGISTRATION_ONLY

namespace
{

void RegisterModules()
{
#define QV_REGISTRATION(_register, _unregister) \
    if constexpr (TEST_##_register <= s_last)   \
        _register();
#define QV_REGISTRATION_ONLY(_register) QV_REGISTRATION(_register, _)
#include "app_registration.inc"
#undef QV_REGISTRATION
#undef QV_REGISTRATION_ONLY
}

void UnregisterModules()
{
    for (int i = s_last; i >= 0; --i) {
        switch (i) {
#define QV_REGISTRATION(_register, _unregister)   \
    case TEST_##_register:                        \
        if constexpr (TEST_##_register <= s_last) \
            _unregister();                        \
        break;
#define QV_REGISTRATION_ONLY(_register) \
    case TEST_##_register:              \
        break;
#include "app_registration.inc"
#undef QV_REGISTRATION
#undef QV_REGISTRATION_ONLY
        }
    }
}

// Every test starts from the C runtime's first seed, as it does in a process of its own: the
// draws of the tests before it (shrapnel, guns, mines, sounds all draw) would otherwise decide
// what it sees when the whole program runs in one process.
class TEST_FreshRandom : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { CRT_SRand(1); }
};

// The message buses' address for the test programs: the null device is never a socket, so no bus
// answers there.
const char* const NO_BUS = "unix:path=/dev/null";

}  // namespace

int main(int _argc, char** _argv)
{
    // What the program was started with, before anything of its own is open.
    TST_StateGuard::InheritedList inherited = TST_StateGuard::TakeInherited();
    // Headless unless the caller chose otherwise: no display, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Off the message buses, whatever the session offers (a desktop's session bus, the system
    // bus, the user bus under XDG_RUNTIME_DIR): SDL connects to them when a subsystem starts and
    // keeps the connections until SDL_Quit, which a test that leaves SDL up would leave open, and
    // where none is set it may start a bus of its own. An address that no bus answers on leaves
    // SDL without one, as on a machine that has none; the programs the tests start inherit it.
    setenv("DBUS_SESSION_BUS_ADDRESS", NO_BUS, 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", NO_BUS, 1);
    testing::InitGoogleTest(&_argc, _argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TEST_FreshRandom);
    testing::UnitTest::GetInstance()->listeners().Append(new TST_StateGuard(std::move(inherited)));
    RegisterModules();
    const int result = RUN_ALL_TESTS();
    UnregisterModules();
    return result;
}
