// Starting the real program as a user's terminal would, for the tests that send it signals, and
// the programs that tests start beside it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Whether a program of that name is on the PATH, to be started.
inline bool TST_OnPath(const std::string& _name)
{
    const char* path = getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && access((folder + "/" + _name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A limit a started process starts under.
struct TST_SpawnLimit
{
    int resource = -1;  // RLIMIT_NOFILE, RLIMIT_FSIZE; none when negative
    rlim_t value = 0;
};

// Starts _argv[0] in the directory _dir with the environment _env, standard output to the
// descriptor _standardOutput, or to "stdout.txt" there when it is -1, and standard error to the
// descriptor _standardError, or to "stderr.txt" there when it is -1. SIGINT, SIGTERM, SIGPIPE and
// SIGXFSZ have their default actions and no signal is blocked, as in a terminal: a job that a
// non-interactive shell starts in the background would ignore SIGINT, and the program keeps an
// ignored signal ignored. With _limit, the process starts under that limit (ulimit -n: at least 3,
// -f): this process's own soft limit is that for the moment of the start, as a started process takes
// its parent's limits. With _processGroup not negative, the process joins that process group
// (0: one of its own). Answers posix_spawn's answer.
inline int TST_SpawnAsFromATerminal(pid_t* _pid, const std::string& _dir, const char* const* _argv, char* const* _env,
                                    int _standardError = -1, int _standardOutput = -1, TST_SpawnLimit _limit = {},
                                    pid_t _processGroup = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, _dir.c_str());
    // Each file is opened on its own number, closed first: the lowest number free, which no
    // descriptor limit refuses.
    const struct
    {
        int number;
        int given;
        const char* name;
    } streams[] = {{1, _standardOutput, "/stdout.txt"}, {2, _standardError, "/stderr.txt"}};
    for (const auto& stream : streams) {
        if (stream.given >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stream.given, stream.number);
            continue;
        }
        posix_spawn_file_actions_addclose(&actions, stream.number);
        posix_spawn_file_actions_addopen(&actions, stream.number, (_dir + stream.name).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int number : {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ})
        sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (_processGroup >= 0) {
        posix_spawnattr_setpgroup(&attributes, _processGroup);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    rlimit own = {};
    const bool limited = _limit.resource >= 0 && getrlimit(_limit.resource, &own) == 0;
    if (limited) {
        rlimit lowered = own;
        lowered.rlim_cur = _limit.value;
        setrlimit(_limit.resource, &lowered);
    }
    const int spawned = posix_spawn(_pid, _argv[0], &actions, &attributes, const_cast<char* const*>(_argv), _env);
    if (limited)
        setrlimit(_limit.resource, &own);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// What /proc says of the process after its name ("S 1234 ...": its state letter, its parent and
// on); empty once it is gone.
inline std::string TST_ProcessStat(pid_t _pid)
{
    FILE* file = fopen(("/proc/" + std::to_string(_pid) + "/stat").c_str(), "r");
    if (file == nullptr)
        return "";
    char text[512] = {};
    const size_t read = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    // The name, in parentheses, may hold spaces and parentheses of its own.
    const char* name = read > 0 ? strrchr(text, ')') : nullptr;
    return name != nullptr && name[1] == ' ' ? name + 2 : "";
}

// The process's state letter in /proc ('T' while stopped); '?' once it is gone.
inline char TST_ProcessState(pid_t _pid)
{
    const std::string stat = TST_ProcessStat(_pid);
    return stat.empty() ? '?' : stat[0];
}

// Whether the process has ended: gone, or a zombie that no one reaps.
inline bool TST_ProcessEnded(pid_t _pid)
{
    const char state = TST_ProcessState(_pid);
    return state == '?' || state == 'Z';
}

// The process's parent; -1 once it is gone.
inline pid_t TST_ProcessParent(pid_t _pid)
{
    const std::string stat = TST_ProcessStat(_pid);
    return stat.size() > 2 ? (pid_t)atoi(stat.c_str() + 2) : -1;
}

// The processes whose parent _parent is, those ended but not yet reaped too.
inline std::vector<pid_t> TST_ChildrenOf(pid_t _parent)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return children;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = (pid_t)atoi(entry->d_name);
        if (pid > 0 && TST_ProcessParent(pid) == _parent)
            children.push_back(pid);
    }
    closedir(proc);
    return children;
}
