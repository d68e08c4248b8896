// The state guard of every test program (test_main.cpp): every test leaves the process as it found
// it. What a test changed of the process's own state (the working directory, the environment, the
// signals' actions, the open descriptors, an activity left open, the class registry, the node
// tree's root and hooks, a script's pending stop or faked signal, a signal the platform noted)
// fails the test that changed it, whatever order the tests run in. Otherwise it would fail only
// some test after it, and only in an order that puts the two so.
//
// A descriptor the program was started with (or that was open before its first test) is judged
// by the file it opens, not by the name the system shows for it, which another process changes
// without the test doing anything: ctest's own log, which any other ctest in the same build folder
// replaces (an editor listing the tests does), a log a test runner rotates, an output file someone
// moves. As long as the same number opens the same file (device and inode), renamed or removed,
// it is unchanged; closed, or another file put under its number, it is not.
//
// What a library of the program keeps where the program links it is looked at through its own
// header, where the test program has it.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "mem_activity.h"
#if __has_include("rti_class.h")
#include "rti_class.h"
#define TST_GUARD_HAS_CLASSES 1
#endif
#if __has_include("nod_node.h")
#include "nod_node.h"
#define TST_GUARD_HAS_NODES 1
#endif
#if __has_include("lua_state.h")
#include "lua_state.h"
#define TST_GUARD_HAS_SCRIPTS 1
#endif
#if __has_include("plt_signal.h")
#include "plt_signal.h"
#define TST_GUARD_HAS_PLATFORM 1
#endif

// What the graphics driver's own threads open and close in their own time, behind the draws: its
// shader cache, in every form the driver keeps it in (a folder "mesa_shader_cache" of files, which
// the driver also opens itself to make room once the cache is full; "mesa_shader_cache_db" or
// "mesa_shader_cache_sf" beside it in later releases), wherever the cache lies. Such a descriptor
// is never counted: _target (what it opens) has a folder or file of one of those names.
inline bool TST_IsDriverDescriptor(const std::string& _target)
{
    static const char CACHE[] = "mesa_shader_cache";
    static const char DELETED[] = " (deleted)";  // how the system names a file removed since
    const size_t length = sizeof(CACHE) - 1;
    std::string path = _target;
    if (path.size() >= sizeof(DELETED) - 1 &&
        path.compare(path.size() - (sizeof(DELETED) - 1), std::string::npos, DELETED) == 0)
        path.resize(path.size() - (sizeof(DELETED) - 1));
    for (size_t at = path.find(CACHE); at != std::string::npos; at = path.find(CACHE, at + 1)) {
        const char after = at + length < path.size() ? path[at + length] : '\0';
        if (at > 0 && path[at - 1] == '/' && (after == '\0' || after == '/' || after == '_'))
            return true;
    }
    return false;
}

class TST_StateGuard : public testing::EmptyTestEventListener
{
public:
    // Each part of the state as "<what>: <value>", sorted.
    typedef std::vector<std::string> State;

    static constexpr const char* DESCRIPTOR = "an open descriptor: ";
    static constexpr const char* INHERITED = "an inherited descriptor: ";

    // A descriptor open before the first test: its number, the file it opens and the name the
    // system gave that file then.
    struct Inherited
    {
        int number;
        dev_t device;
        ino_t inode;
        std::string name;
    };
    typedef std::vector<Inherited> InheritedList;

    // Calls _each(number, the name of what it opens, its status) for every open descriptor.
    template <typename Each>
    static void ForEachDescriptor(Each _each)
    {
        DIR* list = opendir("/proc/self/fd");
        if (list == nullptr)
            return;
        while (const dirent* entry = readdir(list)) {
            const int number = atoi(entry->d_name);
            if (entry->d_name[0] == '.' || number == dirfd(list))
                continue;
            char target[PATH_MAX] = {};
            struct stat status = {};
            if (readlinkat(dirfd(list), entry->d_name, target, sizeof(target) - 1) < 0 || fstat(number, &status) != 0)
                continue;
            _each(number, std::string(target), status);
        }
        closedir(list);
    }

    // Every descriptor open now: what the program was started with, taken before its first test.
    static InheritedList TakeInherited()
    {
        InheritedList inherited;
        ForEachDescriptor([&](int _number, const std::string& _name, const struct stat& _status) {
            inherited.push_back({_number, _status.st_dev, _status.st_ino, _name});
        });
        return inherited;
    }

    // _inherited: what the program was started with (TakeInherited before the first test); every
    // other descriptor is judged by the name of what it opens.
    explicit TST_StateGuard(InheritedList _inherited = {}) : m_inherited(std::move(_inherited)) {}

    State Take() const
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
#ifdef TST_GUARD_HAS_CLASSES
        for (s32 i = 0; i < RTI_ClassDefinition::GetCount(); ++i)
            state.push_back(std::string("a registered class: ") + RTI_ClassDefinition::GetByIndex(i)->GetName());
#endif
#ifdef TST_GUARD_HAS_NODES
        const NOD_Node::ThreadDelivery delivery = NOD_Node::SetThreadDelivery(nullptr);
        NOD_Node::SetThreadDelivery(delivery);
        state.push_back("the scripts' delivery: " + std::to_string((unsigned long)(void*)delivery));
        state.push_back("the root node: " + std::to_string((unsigned long)(void*)NOD_Node::GetRoot()));
#endif
#ifdef TST_GUARD_HAS_SCRIPTS
        state.push_back("a script's stop or fatal error pending: " +
                        std::to_string(LUA_IsStopPending() | LUA_IsFatalPending()));
        state.push_back("a signal the scripts stop for (faked or real): " + std::to_string(LUA_SignalCame()));
#endif
#ifdef TST_GUARD_HAS_PLATFORM
        state.push_back("a signal the platform noted: " + std::to_string(PLT_SignalNoted()));
#endif
        std::sort(state.begin(), state.end());
        return state;
    }

    // Forgets the signals and the scripts' stops a test left, which would stop every script of the
    // tests after it: they then run as on a sound process, and only the test that left them fails.
    static void ForgetSignals()
    {
#ifdef TST_GUARD_HAS_SCRIPTS
        LUA_ForgetSignal();
        LUA_ForgetPending();
#endif
#ifdef TST_GUARD_HAS_PLATFORM
        PLT_ForgetSignal();
#endif
    }

    void OnTestStart(const testing::TestInfo&) override { m_before = Take(); }
    // Runs ahead of the printer's own (listeners hear a test's end in reverse order), while the
    // test's result still takes failures.
    void OnTestEnd(const testing::TestInfo&) override
    {
        const State after = Take();
        ForgetSignals();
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

private:
    // What a library opens on its first use and keeps open for the process's life: the first test
    // that uses it leaves these descriptors open, and may. Each is allowed so many times in a
    // process.
    struct Kept
    {
        const char* target;  // what the descriptor opens, as the guard names it
        u32 count;
    };
    static constexpr Kept KEPT_DESCRIPTORS[] = {
        {"/dev/null", 3},  // the signal handlers' reserve for a message box (platform/plt_signal.cpp)
    };

    // An inherited descriptor by its number and the name it had when the program started, as long
    // as that number still opens the same file. Every other open descriptor by what it opens; a
    // pipe's or a socket's number is left out, so that one closed and opened again is the same.
    void TakeDescriptors(State& _state) const
    {
        ForEachDescriptor([&](int _number, std::string _name, const struct stat& _status) {
            for (const Inherited& inherited : m_inherited) {
                if (inherited.number == _number && inherited.device == _status.st_dev &&
                    inherited.inode == _status.st_ino) {
                    _state.push_back(INHERITED + std::to_string(_number) + ", " + inherited.name);
                    return;
                }
            }
            if (TST_IsDriverDescriptor(_name))
                return;
            const size_t number = _name.find(":[");
            if (number != std::string::npos && _name.find_first_not_of("0123456789]", number + 2) == std::string::npos)
                _name.erase(number);
            _state.push_back(DESCRIPTOR + _name);
        });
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

    InheritedList m_inherited;
    State m_before;
    u32 m_kept[std::size(KEPT_DESCRIPTORS)] = {};
};
