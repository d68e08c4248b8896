#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "os_fatal.h"
#include "os_write.h"
#include "test_dir.h"
#include "tst_filelimit.h"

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
}

// A file is replaced whole or not at all: whatever fails, the file keeps its bytes (or stays
// missing) and the new file is gone; a success leaves the whole text and no new file.
TEST(OsReplaceWholeTest, TheFileHoldsItsPreviousBytesOrTheWholeTextAndTheNewFileIsGone)
{
    const std::string previous = "the previous figures\n";
    const std::string text(600, 'x');
    struct Case
    {
        const char* name;
        bool previousFile;
        bool staleNewFile;      // a new file that an earlier write left behind
        rlim_t limit;           // the file-size limit while it writes
        bool nameIsAFolder;     // the file to replace is a folder
        bool newFolderMissing;  // the new file's folder is missing
        OS_Replacement::Step failed;
        int error;
    };
    const Case cases[] = {
        {"replaces a file", true, false, RLIM_INFINITY, false, false, OS_Replacement::DONE, 0},
        {"makes a missing file, over a stale new file", false, true, RLIM_INFINITY, false, false, OS_Replacement::DONE,
         0},
        {"a file-size limit", true, false, 300, false, false, OS_Replacement::WRITE, EFBIG},
        {"a file-size limit, no previous file", false, true, 300, false, false, OS_Replacement::WRITE, EFBIG},
        {"a folder in the way", false, false, RLIM_INFINITY, true, false, OS_Replacement::RENAME, EISDIR},
        {"no folder for the new file", true, false, RLIM_INFINITY, false, true, OS_Replacement::CREATE, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TST_TempDir dir;
        if (c.previousFile)
            dir.Write("results.txt", previous);
        if (c.staleNewFile)
            dir.Write("results.txt.new", "a cut text from before");
        if (c.nameIsAFolder) {
            ASSERT_EQ(0, mkdir("results.txt", 0755));
        }
        const char* temporary = c.newFolderMissing ? "missing/results.txt.new" : "results.txt.new";
        OS_Replacement replaced;
        {
            TST_FileSizeLimit limit(c.limit);
            replaced = OS_ReplaceWhole("results.txt", temporary, text.c_str());
        }
        EXPECT_EQ(c.failed, replaced.failed);
        EXPECT_EQ(c.error, replaced.error) << strerror(replaced.error);
        EXPECT_EQ(0, replaced.removeError);
        EXPECT_FALSE(dir.Exists("results.txt.new"));
        if (c.failed == OS_Replacement::DONE) {
            EXPECT_EQ(text, dir.Read("results.txt"));
        } else if (c.previousFile) {
            EXPECT_EQ(previous, dir.Read("results.txt"));
        } else if (!c.nameIsAFolder) {
            EXPECT_FALSE(dir.Exists("results.txt"));
        }
    }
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

// Installs a filter in this process that makes every unlink fail with EPERM, as for an append-only
// file (which only a privileged user can make). For a child process: it cannot be taken back.
bool RefuseUnlinks()
{
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unlink, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unlinkat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    sock_fprog filter = {(unsigned short)(sizeof(program) / sizeof(program[0])), program};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST(OsWriteTest, APreviousLogThatCannotBeDeletedIsSaidOnceAheadOfTheNewLines)
{
    TST_TempDir dir;
    dir.Write("log.txt", "an old line\n");
    testing::internal::CaptureStderr();
    const pid_t child = fork();
    if (child == 0) {
        if (!RefuseUnlinks())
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
    const std::string said = "OS_Log(): the previous \"log.txt\" cannot be deleted: Operation not permitted; this "
                             "run's lines follow its lines\n";
    EXPECT_EQ(said, errors);
    EXPECT_EQ("an old line\n" + said + "new line\nnext line\n", dir.Read("log.txt"));
}
}  // namespace
