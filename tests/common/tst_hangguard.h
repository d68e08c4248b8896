// A bound on a wait that must never come (an open that waits for a pipe's other end), so that the
// fault fails its test with a reason instead of holding the test program until CTest's timeout.
//
// While it lives, SIGALRM comes from _seconds on, once a second, to a handler that does nothing and
// restarts nothing: the wait ends with EINTR, which the code under test then reports as its
// failure. Keep it around the call that could wait and nothing else: every slow system call in
// its scope is interrupted once its time has come.
#pragma once

#include <sys/time.h>

#include <csignal>

// For one open that must not wait: one that does not wait ends within microseconds on any machine,
// and one that waits fails its test within seconds.
constexpr long TST_OPEN_WAIT_SECONDS = 10;

class TST_HangGuard
{
public:
    explicit TST_HangGuard(long _seconds = 120)
    {
        struct sigaction interrupt = {};
        interrupt.sa_handler = [](int) {};
        sigemptyset(&interrupt.sa_mask);
        sigaction(SIGALRM, &interrupt, &m_previous);
        const itimerval every = {{1, 0}, {_seconds, 0}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~TST_HangGuard()
    {
        const itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &m_previous, nullptr);
    }
    TST_HangGuard(const TST_HangGuard&) = delete;
    TST_HangGuard& operator=(const TST_HangGuard&) = delete;

private:
    struct sigaction m_previous = {};
};
