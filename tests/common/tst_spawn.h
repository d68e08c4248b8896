// Starting the real program as a user's terminal would, for the tests that send it signals.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstdio>
#include <cstring>

#include <string>

// Starts _argv[0] in the directory _dir with the environment _env, standard output to
// "stdout.txt" there and standard error to the descriptor _standardError, or to "stderr.txt" there
// when it is -1. SIGINT and SIGTERM have their default actions and no signal is blocked, as in a
// terminal: a job that a non-interactive shell starts in the background would ignore SIGINT, and
// the program keeps an ignored signal ignored. Answers posix_spawn's answer.
inline int TST_SpawnAsFromATerminal(pid_t* _pid, const std::string& _dir, const char* const* _argv, char* const* _env,
                                    int _standardError = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, _dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (_dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (_standardError >= 0)
        posix_spawn_file_actions_adddup2(&actions, _standardError, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, (_dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int spawned = posix_spawn(_pid, _argv[0], &actions, &attributes, const_cast<char* const*>(_argv), _env);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// The process's state letter in /proc ('T' while stopped); '?' once it is gone.
inline char TST_ProcessState(pid_t _pid)
{
    FILE* file = fopen(("/proc/" + std::to_string(_pid) + "/stat").c_str(), "r");
    if (file == nullptr)
        return '?';
    char text[512] = {};
    const size_t read = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    const char* name = strrchr(text, ')');
    return read > 0 && name != nullptr && name[1] == ' ' ? name[2] : '?';
}
