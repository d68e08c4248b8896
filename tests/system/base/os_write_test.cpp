#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
