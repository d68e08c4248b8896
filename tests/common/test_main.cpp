// The main of every test program: start-up registration runs in the program's fixed order
// (app_registration.inc), up to the last library this program links (QV_REGISTER_UPTO names
// that entry's registration function; without it nothing is registered), then the tests, then
// the same entries are unregistered in reverse.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "crt_rand.h"
#include "mem_activity.h"
// What the program's libraries keep for the whole process, where it links them.
#if __has_include("rti_class.h")
#include "rti_class.h"
#define TEST_HAS_CLASSES 1
#endif
#if __has_include("nod_node.h")
#include "nod_node.h"
#define TEST_HAS_NODES 1
#endif
#if __has_include("lua_state.h")
#include "lua_state.h"
#define TEST_HAS_SCRIPTS 1
#endif
#if __has_include("plt_signal.h")
#include "plt_signal.h"
#define TEST_HAS_PLATFORM 1
#endif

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

// What the graphics driver's own threads open and close in their own time: the shader cache's
// files, written behind the draws. Never counted.
const char* const DRIVER_DESCRIPTORS = "/mesa_shader_cache/";

// What a library opens on its first use and keeps open for the process's life: the first test that
// uses it leaves these descriptors open, and may. Each is allowed so many times in a process.
const struct
{
    const char* target;  // what the descriptor opens, as the guard names it
    u32 count;
} KEPT_DESCRIPTORS[] = {
    {"/dev/null", 3},  // the signal handlers' reserve for a message box (platform/plt_signal.cpp)
};

// Every test leaves the process as it found it: what it changed of the process's own state (the
// working directory, the environment, the signals' actions, the open descriptors, an activity
// left open, the class registry, the node tree's root and hooks, a script's pending stop or faked
// signal, a signal the platform noted) fails the test that changed it, whatever order the tests
// run in. Otherwise it would fail only some test after it, and only in an order that puts the two
// so.
class TEST_StateGuard : public testing::EmptyTestEventListener
{
public:
    // Each part of the state as "<what>: <value>", sorted.
    typedef std::vector<std::string> State;

    static constexpr const char* DESCRIPTOR = "an open descriptor: ";

    static State Take()
    {
        State state;
        char here[4096] = {};
        state.push_back(std::string("the working directory: ") + (getcwd(here, sizeof(here)) ? here : "?"));
        for (char** variable = environ; *variable != nullptr; ++variable)
            state.push_back(std::string("the environment: ") + *variable);
        for (const int number : {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ, SIGCONT, SIGCHLD, SIGALRM, SIGTRAP}) {
            struct sigaction action = {};
            sigaction(number, nullptr, &action);
            state.push_back("the action of signal " + std::to_string(number) + ": " +
                            std::to_string((unsigned long)(void*)action.sa_handler));
        }
        TakeDescriptors(state);
        state.push_back("activities: " + std::to_string(MEM_GetActivityDepth()));
#ifdef TEST_HAS_CLASSES
        for (s32 i = 0; i < RTI_ClassDefinition::GetCount(); ++i)
            state.push_back(std::string("a registered class: ") + RTI_ClassDefinition::GetByIndex(i)->GetName());
#endif
#ifdef TEST_HAS_NODES
        const NOD_Node::ThreadDelivery delivery = NOD_Node::SetThreadDelivery(nullptr);
        NOD_Node::SetThreadDelivery(delivery);
        state.push_back("the scripts' delivery: " + std::to_string((unsigned long)(void*)delivery));
        state.push_back("the root node: " + std::to_string((unsigned long)(void*)NOD_Node::GetRoot()));
#endif
#ifdef TEST_HAS_SCRIPTS
        state.push_back("a script's stop or fatal error pending: " +
                        std::to_string(LUA_IsStopPending() | LUA_IsFatalPending()));
        state.push_back("a signal the scripts stop for (faked or real): " + std::to_string(LUA_SignalCame()));
#endif
#ifdef TEST_HAS_PLATFORM
        state.push_back("a signal the platform noted: " + std::to_string(PLT_SignalNoted()));
#endif
        std::sort(state.begin(), state.end());
        return state;
    }

private:
    // Each open descriptor by what it opens; a pipe's or a socket's number is left out, so that
    // one closed and opened again is the same.
    static void TakeDescriptors(State& _state)
    {
        DIR* list = opendir("/proc/self/fd");
        if (list == nullptr)
            return;
        while (const dirent* entry = readdir(list)) {
            if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(list))
                continue;
            char target[PATH_MAX] = {};
            if (readlinkat(dirfd(list), entry->d_name, target, sizeof(target) - 1) < 0)
                continue;
            std::string name = target;
            if (name.find(DRIVER_DESCRIPTORS) != std::string::npos)
                continue;
            const size_t number = name.find(":[");
            if (number != std::string::npos && name.find_first_not_of("0123456789]", number + 2) == std::string::npos)
                name.erase(number);
            _state.push_back(DESCRIPTOR + name);
        }
        closedir(list);
    }

    // 1 when _part is a descriptor that a library keeps for the process's life and may still open.
    bool IsKeptForLife(const std::string& _part)
    {
        if (_part.rfind(DESCRIPTOR, 0) != 0)
            return false;
        const std::string target = _part.substr(strlen(DESCRIPTOR));
        for (u32 i = 0; i < std::size(KEPT_DESCRIPTORS); ++i) {
            if (target == KEPT_DESCRIPTORS[i].target && m_kept[i] < KEPT_DESCRIPTORS[i].count) {
                ++m_kept[i];
                return true;
            }
        }
        return false;
    }

    void OnTestStart(const testing::TestInfo&) override { m_before = Take(); }
    // Runs ahead of the printer's own (listeners hear a test's end in reverse order), while the
    // test's result still takes failures.
    void OnTestEnd(const testing::TestInfo&) override
    {
        const State after = Take();
        State gone, come;
        std::set_difference(m_before.begin(), m_before.end(), after.begin(), after.end(), std::back_inserter(gone));
        std::set_difference(after.begin(), after.end(), m_before.begin(), m_before.end(), std::back_inserter(come));
        std::string changed;
        for (const std::string& part : gone)
            changed += "\n  before: " + part;
        for (const std::string& part : come) {
            if (!IsKeptForLife(part))
                changed += "\n  after:  " + part;
        }
        if (!changed.empty())
            ADD_FAILURE() << "the test left the process otherwise than it found it:" << changed;
    }

    State m_before;
    u32 m_kept[std::size(KEPT_DESCRIPTORS)] = {};
};

}  // namespace

int main(int _argc, char** _argv)
{
    // Headless unless the caller chose otherwise: no display, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&_argc, _argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TEST_FreshRandom);
    testing::UnitTest::GetInstance()->listeners().Append(new TEST_StateGuard);
    RegisterModules();
    const int result = RUN_ALL_TESTS();
    UnregisterModules();
    return result;
}
