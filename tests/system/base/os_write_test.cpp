#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "os_fatal.h"
#include "os_write.h"
#include "test_dir.h"
#include "tst_filelimit.h"
#include "tst_hangguard.h"

namespace
{
TEST(OsPrintErrorTest, StandardErrorThatCannotBeWrittenIsSaidOnceInTheLog)
{
    TST_TempDir dir;
    {
        TST_FullStandardError full;
        OS_LogError("first error");
        OS_LogError("second error");
    }
    testing::internal::CaptureStderr();
    OS_LogError("third error");  // standard error takes it again: the spell ends
    EXPECT_EQ("third error\n", testing::internal::GetCapturedStderr());
    {
        TST_FullStandardError full;
        OS_PrintError("%s: %s\n", "Caller::Method()", "fourth error");
    }
    const std::string said = "OS_PrintError(): standard error cannot be written: No space left on device; its lines "
                             "until it can be written again stand only in the log\n";
    EXPECT_EQ("first error\n" + said + "second error\nthird error\n" + said, dir.Read("log.txt"));
    // The spell ends as it began, for the tests after this one.
    testing::internal::CaptureStderr();
    OS_PrintError("fifth error\n");
    EXPECT_EQ("fifth error\n", testing::internal::GetCapturedStderr());
}

// The new file of this process's replacement of _name.
std::string OwnNewFile(const std::string& _name) { return _name + "." + std::to_string(getpid()) + ".new"; }

// A file is replaced whole or not at all: whatever fails, the file keeps its bytes (or stays
// missing) and the new file, of this process's own name, is gone; a success leaves the whole text
// and no new file. Another program's new file beside it stays as it is.
TEST(OsReplaceWholeTest, TheFileHoldsItsPreviousBytesOrTheWholeTextAndTheNewFileIsGone)
{
    const std::string previous = "the previous figures\n";
    const std::string text(600, 'x');
    const std::string others = "another program's figures, half written";
    struct Case
    {
        const char* what;
        const char* name;  // the file replaced
        bool previousFile;
        rlim_t limit;   // the file-size limit while it writes
        char inTheWay;  // what stands under the name: 'd' a folder, 'p' a pipe, 0 nothing or the file
        OS_Replacement::Step failed;
        int error;
    };
    const Case cases[] = {
        {"replaces a file", "results.txt", true, RLIM_INFINITY, 0, OS_Replacement::DONE, 0},
        {"makes a missing file", "results.txt", false, RLIM_INFINITY, 0, OS_Replacement::DONE, 0},
        {"a file-size limit", "results.txt", true, 300, 0, OS_Replacement::WRITE, EFBIG},
        {"a file-size limit, no previous file", "results.txt", false, 300, 0, OS_Replacement::WRITE, EFBIG},
        {"a folder in the way", "results.txt", false, RLIM_INFINITY, 'd', OS_Replacement::RENAME, EISDIR},
        // Never opened, so never waited on: replaced as a file is.
        {"a pipe in the way", "results.txt", false, RLIM_INFINITY, 'p', OS_Replacement::DONE, 0},
        {"no folder for the new file", "missing/results.txt", false, RLIM_INFINITY, 0, OS_Replacement::CREATE, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TST_TempDir dir;
        if (c.previousFile)
            dir.Write(c.name, previous);
        if (c.inTheWay == 'd') {
            ASSERT_EQ(0, mkdir(c.name, 0755));
        } else if (c.inTheWay == 'p') {
            ASSERT_EQ(0, mkfifo(c.name, 0600));
        }
        // What another program that replaces the same file at once, or a program that was ended
        // while it wrote, has there.
        dir.Write("results.txt.new", others);
        OS_Replacement replaced;
        {
            TST_FileSizeLimit limit(c.limit);
            const TST_HangGuard guard(TST_OPEN_WAIT_SECONDS);
            replaced = OS_ReplaceWhole(c.name, text.c_str());
        }
        EXPECT_EQ(c.failed, replaced.failed);
        EXPECT_EQ(c.error, replaced.error) << strerror(replaced.error);
        EXPECT_EQ(0, replaced.removeError);
        EXPECT_EQ(OwnNewFile(c.name), replaced.temporary);
        EXPECT_FALSE(dir.Exists(OwnNewFile(c.name)));
        EXPECT_EQ(others, dir.Read("results.txt.new"));
        if (c.failed == OS_Replacement::DONE) {
            EXPECT_EQ(text, dir.Read(c.name));
        } else if (c.previousFile) {
            EXPECT_EQ(previous, dir.Read(c.name));
        } else if (c.inTheWay == 0) {
            EXPECT_FALSE(dir.Exists(c.name));
        }
    }
}

// What an earlier process of the same number left under this process's name (a folder, a file)
// is passed by: the next name is taken, and nothing left there is removed.
TEST(OsReplaceWholeTest, ALeftoverUnderThisProcesssNameIsPassedByAndKept)
{
    TST_TempDir dir;
    const std::string pid = std::to_string(getpid());
    dir.Write("results.txt." + pid + ".new/inside", "a folder");
    dir.Write("results.txt." + pid + ".1.new", "a file");
    const OS_Replacement replaced = OS_ReplaceWhole("results.txt", "the figures\n");
    EXPECT_EQ(OS_Replacement::DONE, replaced.failed) << strerror(replaced.error);
    EXPECT_EQ("results.txt." + pid + ".2.new", std::string(replaced.temporary));
    EXPECT_EQ("the figures\n", dir.Read("results.txt"));
    EXPECT_FALSE(dir.Exists(replaced.temporary));
    EXPECT_EQ("a folder", dir.Read("results.txt." + pid + ".new/inside"));
    EXPECT_EQ("a file", dir.Read("results.txt." + pid + ".1.new"));
}

// Two programs that replace one file at once never take each other's new file: every replacement
// of both succeeds, and a reader finds one of the two whole texts each time, never a part or none.
TEST(OsReplaceWholeTest, TwoProcessesReplacingOneFileEachReplaceItWhole)
{
    TST_TempDir dir;
    const std::string texts[2] = {std::string(20000, 'a') + "\n", std::string(30000, 'b') + "\n"};
    dir.Write("results.txt", texts[0]);
    pid_t children[2] = {};
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        if (children[i] == 0) {
            int failed = 0;
            for (int round = 0; round < 300; ++round)
                failed += OS_ReplaceWhole("results.txt", texts[i].c_str()).failed != OS_Replacement::DONE ? 1 : 0;
            _exit(failed == 0 ? 0 : 1);
        }
        ASSERT_GT(children[i], 0);
    }
    u32 reads = 0;
    u32 wrong = 0;
    int ended = 0;
    int statuses[2] = {-1, -1};
    while (ended < 2) {
        const std::string read = dir.Read("results.txt");
        ++reads;
        if (read != texts[0] && read != texts[1])
            ++wrong;
        for (int i = 0; i < 2; ++i) {
            if (children[i] != 0 && waitpid(children[i], &statuses[i], WNOHANG) == children[i]) {
                children[i] = 0;
                ++ended;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << "program " << i << " failed to replace";
    EXPECT_EQ(0u, wrong) << "of " << reads << " reads";
}

// A short write: the pipe takes what its buffer holds, and a signal then ends the write that waits
// for room (its handler without SA_RESTART), so the write answers the bytes taken so far, the pipe's
// capacity, as nothing is read until the handler has run. The rest must follow from where it
// stopped, whichever part that is in.
std::atomic<bool> s_signalNoted{false};
void NoteSignal(int) { s_signalNoted = true; }

TEST(OsWriteTest, AShortWriteIsFollowedByTheRestFromWhereItStopped)
{
    const int capacity = 65536;
    struct Case
    {
        const char* what;
        size_t first;
        size_t second;
    };
    const Case cases[] = {
        {"stops inside the first part", 100000, 30000},
        {"stops at the end of the first part", (size_t)capacity, 30000},
        {"stops inside the second part", 20000, 100000},
    };
    struct sigaction note = {};
    note.sa_handler = NoteSignal;
    sigemptyset(&note.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(0, sigaction(SIGUSR1, &note, &previous));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No byte like the one before it or any other within 251 bytes: a part sent from a wrong
        // place shows.
        std::string bytes(c.first + c.second, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (char)(i % 251 + i / 251);
        int ends[2];
        ASSERT_EQ(0, pipe2(ends, O_CLOEXEC));
        ASSERT_EQ(capacity, fcntl(ends[1], F_SETPIPE_SZ, capacity));
        const pthread_t writer = pthread_self();
        s_signalNoted = false;
        std::string got;
        std::thread reader([&] {
            // Once the pipe is full, the write waits for room: the signal ends it there.
            int held = 0;
            while (ioctl(ends[0], FIONREAD, &held) == 0 && held < capacity)
                sched_yield();
            pthread_kill(writer, SIGUSR1);
            while (!s_signalNoted)
                sched_yield();
            char buffer[8192];
            for (;;) {
                const ssize_t n = read(ends[0], buffer, sizeof(buffer));
                if (n > 0)
                    got.append(buffer, (size_t)n);
                else if (n == 0 || errno != EINTR)
                    break;
            }
        });
        EXPECT_EQ(0, OS_WriteFully(ends[1], bytes.data(), c.first, bytes.data() + c.first, c.second));
        close(ends[1]);
        reader.join();
        close(ends[0]);
        ASSERT_EQ(bytes.size(), got.size());
        const auto differs = std::mismatch(bytes.begin(), bytes.end(), got.begin());
        EXPECT_TRUE(differs.first == bytes.end()) << "from byte " << differs.first - bytes.begin();
    }
    sigaction(SIGUSR1, &previous, nullptr);
}
}  // namespace

namespace
{
// A memory file that may grow but not shrink: a part appended to it cannot be cut off again, as
// in an append-only file. Named by "log.txt", a link to it.
class TST_UnshrinkableLog
{
public:
    TST_UnshrinkableLog()
    {
        m_descriptor = memfd_create("log", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_GE(m_descriptor, 0);
        EXPECT_EQ(0, fcntl(m_descriptor, F_ADD_SEALS, F_SEAL_SHRINK));
        unlink("log.txt");
        EXPECT_EQ(0, symlink(("/proc/self/fd/" + std::to_string(m_descriptor)).c_str(), "log.txt"));
    }
    ~TST_UnshrinkableLog() { close(m_descriptor); }
    TST_UnshrinkableLog(const TST_UnshrinkableLog&) = delete;
    TST_UnshrinkableLog& operator=(const TST_UnshrinkableLog&) = delete;

    std::string Text() const
    {
        std::string text(4096, 0);
        const ssize_t got = pread(m_descriptor, text.data(), text.size(), 0);
        text.resize(got > 0 ? (size_t)got : 0);
        return text;
    }

private:
    int m_descriptor = -1;
};

TEST(OsWriteTest, APartThatCannotBeTakenOutAgainIsSaidToStay)
{
    TST_TempDir dir;
    OS_Log("start");  // the first line of the process deletes the log: the link comes after it
    TST_UnshrinkableLog log;
    const std::string filler(1000, 'x');  // the limits come above it, and above what standard error captures
    OS_Log(filler.c_str());
    {
        TST_FileSizeLimit limit(log.Text().size() + 4);  // four bytes of the next line fit
        testing::internal::CaptureStderr();
        OS_Log("first cut line");
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ("OS_Log(): \"log.txt\" cannot be written: File too large; the part written stays, as it cannot be "
                  "taken out: Operation not permitted; the log loses its lines until one can be written again\n",
                  errors);
    }
    int cutError = -1;
    {
        TST_FileSizeLimit limit(log.Text().size() + 4);
        EXPECT_EQ(EFBIG, OS_AppendWhole("log.txt", "second cut line", "\n", &cutError));
        EXPECT_EQ(EPERM, cutError);
    }
    OS_Log("back");
    EXPECT_EQ(filler + "\nfirssecoback\n", log.Text());
    // Where the part can be cut off, nothing is said of it.
    unlink("log.txt");
    OS_Log(filler.c_str());
    {
        TST_FileSizeLimit limit(dir.Read("log.txt").size() + 4);
        EXPECT_EQ(EFBIG, OS_AppendWhole("log.txt", "cut line", "\n", &cutError));
        EXPECT_EQ(0, cutError);
    }
    EXPECT_EQ(filler + "\n", dir.Read("log.txt"));
}

// Installs a filter in this process that makes every unlink fail with _error, as for an append-only
// file (EPERM, which only a privileged user can make), and with _writes every open for writing too,
// as on a read-only mount (EROFS). For a child process: it cannot be taken back.
bool RefuseCalls(int _error, bool _writes)
{
    const u32 refuse = SECCOMP_RET_ERRNO | (u32)_error;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unlink, 6, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unlinkat, 5, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_WRONLY | O_RDWR, 0, 1),
        BPF_JUMP(BPF_JMP | BPF_JA, _writes ? 1u : 0u, 0, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    sock_fprog filter = {(unsigned short)(sizeof(program) / sizeof(program[0])), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The log's first line deletes the previous log. What is said about it comes first and is true:
// that the previous log stays, and whether this run's lines follow it; then, where the log cannot
// be written, that failure. A folder is no previous log, and where there is none, nothing stays.
TEST(OsWriteTest, ThePreviousLogsLinesComeFirstAndSayWhatHappened)
{
    const std::string kept = "OS_Log(): the previous \"log.txt\" cannot be deleted: ";
    const std::string unwritten = "OS_Log(): \"log.txt\" cannot be written: ";
    const std::string losing = "; the log loses its lines until one can be written again\n";
    struct Case
    {
        const char* what;
        const char* previous;  // what stands at "log.txt": "file", "folder" or ""
        int refused;           // the error of a refused unlink, 0 for none
        bool writes;           // opens for writing refused too
        std::string errors;    // standard error
        std::string log;       // "log.txt" after the two lines, for a file
    };
    const Case cases[] = {
        {"a previous log that may not be deleted", "file", EPERM, false,
         kept + "Operation not permitted; this run's lines follow its lines\n",
         "an old line\n" + kept + "Operation not permitted; this run's lines follow its lines\nnew line\nnext line\n"},
        {"a read-only folder with a previous log", "file", EROFS, true,
         kept + "Read-only file system; it stays as it was\n" + unwritten + "Read-only file system" + losing,
         "an old line\n"},
        {"a read-only folder without a log", "", EROFS, true, unwritten + "Read-only file system" + losing, ""},
        {"a folder in its place", "folder", 0, false, unwritten + "Is a directory" + losing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TST_TempDir dir;
        if (std::string(c.previous) == "file")
            dir.Write("log.txt", "an old line\n");
        if (std::string(c.previous) == "folder")
            dir.Write("log.txt/inside", "a file of the folder");
        testing::internal::CaptureStderr();
        const pid_t child = fork();
        if (child == 0) {
            if (c.refused != 0 && !RefuseCalls(c.refused, c.writes))
                _exit(2);
            OS_LogBegin();
            OS_Log("new line");
            OS_Log("next line");
            _exit(0);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "this system lets no process filter its own calls (seccomp): " << errors;
        ASSERT_EQ(0, WEXITSTATUS(status));
        EXPECT_EQ(c.errors, errors);
        if (std::string(c.previous) == "folder") {
            EXPECT_EQ("a file of the folder", dir.Read("log.txt/inside"));
        } else {
            EXPECT_EQ(c.log, dir.Read("log.txt"));
        }
    }
}
}  // namespace
