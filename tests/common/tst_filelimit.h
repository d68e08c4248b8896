// Writes that fail as on a full or limited disk, for the tests of the writers.
//
// TST_FileSizeLimit lowers the process's file-size limit (RLIMIT_FSIZE) and ignores SIGXFSZ, so
// that a write past the limit fails with EFBIG (the part below the limit is written) instead of
// ending the test program; both come back when it goes. The limit holds for every file the
// process writes: keep captured standard error (a file) below it.
// TST_WRITE_FAULTS are the two ways a disk refuses a write, for a table of cases.
// TST_FullFile makes a name in the working directory a link to /dev/full, where every write
// fails with ENOSPC; TST_FullStandardError points standard error there while it lives.
// TST_LeaveNoDescriptor makes every later open of the process fail with EMFILE.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

struct TST_WriteFault
{
    const char* name;
    bool limit;          // a file-size limit, else a full device
    int code;            // errno
    const char* reason;  // strerror
};
inline constexpr TST_WriteFault TST_WRITE_FAULTS[] = {{"file-size limit", true, EFBIG, "File too large"},
                                                      {"full device", false, ENOSPC, "No space left on device"}};

class TST_FileSizeLimit
{
public:
    explicit TST_FileSizeLimit(rlim_t _bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = _bytes;
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~TST_FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previousHandler);
    }
    TST_FileSizeLimit(const TST_FileSizeLimit&) = delete;
    TST_FileSizeLimit& operator=(const TST_FileSizeLimit&) = delete;

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = SIG_DFL;
};

inline void TST_FullFile(const std::string& _name)
{
    unlink(_name.c_str());
    EXPECT_EQ(0, symlink("/dev/full", _name.c_str())) << _name;
}

// Sets the process's descriptor limit at its lowest free descriptor number, so that no later open
// succeeds ("Too many open files"). For a child process: it holds for the whole process.
inline void TST_LeaveNoDescriptor()
{
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest >= 0)
        close(lowest);
    const rlimit none = {(rlim_t)lowest, (rlim_t)lowest};
    EXPECT_EQ(0, setrlimit(RLIMIT_NOFILE, &none));
}

class TST_FullStandardError
{
public:
    TST_FullStandardError()
    {
        fflush(stderr);
        m_saved = dup(2);
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        EXPECT_GE(full, 0);
        dup2(full, 2);
        close(full);
    }
    ~TST_FullStandardError()
    {
        dup2(m_saved, 2);
        close(m_saved);
        clearerr(stderr);
    }
    TST_FullStandardError(const TST_FullStandardError&) = delete;
    TST_FullStandardError& operator=(const TST_FullStandardError&) = delete;

private:
    int m_saved = -1;
};
