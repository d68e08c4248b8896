#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <optional>
#include <string>

#include "os_commandline.h"
#include "os_fatal.h"
#include "os_string.h"
#include "test_dir.h"
#include "tst_filelimit.h"
#include "tst_hangguard.h"

namespace
{
TEST(OsFatalTest, KeepsBothTextsLogsTheTerminationLineAndThrows)
{
    TST_TempDir dir;
    OS_Log("first line");
    EXPECT_FATAL(OS_Fatal("NOD_Node::GC_AddNode()", "gc overflow"), "NOD_Node::GC_AddNode()", "gc overflow");
    EXPECT_STREQ("gc overflow", OS_GetFatalMessage());
    // The format string ends in a newline and the log adds its own: an empty line follows.
    EXPECT_EQ("first line\n[TERMINATION] NOD_Node::GC_AddNode() gc overflow\n\n", dir.Read("log.txt"));
}

TEST(OsFatalTest, TextsAreCutTo511Characters)
{
    TST_TempDir dir;
    const std::string longCaption(600, 'c');
    const std::string longMessage(700, 'm');
    try {
        OS_Fatal(longCaption.c_str(), longMessage.c_str());
    } catch (const OS_FatalError& error) {
        EXPECT_EQ(std::string(511, 'c'), error.Caption());
        EXPECT_EQ(std::string(511, 'm'), error.Message());
    }
    EXPECT_NE(std::string::npos, dir.Read("log.txt").find(std::string(511, 'c') + " " + std::string(511, 'm') + "\n"));
}

TEST(OsFatalTest, TextsFromTheFormatBufferSurviveTheLogLine)
{
    TST_TempDir dir;
    const char* message = OS_Format("value %d", 42);
    EXPECT_FATAL(OS_Fatal("Caller::Check()", message), "Caller::Check()", "value 42");
}

TEST(OsLogTest, EachCallAppendsOneLine)
{
    TST_TempDir dir;
    // The log-started flag is process-wide: whichever test logged first already deleted its
    // own log. Here a fresh directory shows the append behaviour line by line.
    OS_Log("one");
    OS_Log("two");
    const std::string log = dir.Read("log.txt");
    EXPECT_NE(std::string::npos, log.find("one\ntwo\n"));
}

TEST(OsLogTest, AnErrorLineGoesToTheLogAndToStandardError)
{
    TST_TempDir dir;
    OS_Log("before");
    testing::internal::CaptureStderr();
    OS_LogError(OS_Format("results file \"%s\" cannot be opened", "quorvex.txt"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ("results file \"quorvex.txt\" cannot be opened\n", errors);
    EXPECT_NE(std::string::npos, dir.Read("log.txt").find("before\nresults file \"quorvex.txt\" cannot be opened\n"));
}

// A line that cannot be written is said once a spell and left out, and the log goes on: whether
// the disk refuses it or something that is no regular file stands in the log's place, which is
// refused without waiting for a reader (a pipe) and without a byte written into it.
TEST(OsLogTest, ALineThatCannotBeWrittenIsSaidOnceLeftOutAndTheLogGoesOn)
{
    enum Kind
    {
        LIMIT,      // a file-size limit a few bytes above the log
        DEVICE,     // a link to a device
        PIPE_READ,  // a pipe that a reader holds open
        PIPE        // a pipe without a reader
    };
    const struct
    {
        const char* name;
        Kind kind;
        const char* reason;
    } faults[] = {
        {TST_WRITE_FAULTS[0].name, LIMIT, TST_WRITE_FAULTS[0].reason},
        {"a device in its place", DEVICE, "not a regular file"},
        {"a pipe in its place that a reader holds", PIPE_READ, "not a regular file"},
        {"a pipe in its place without a reader", PIPE, "not a regular file"},
    };
    const std::string filler(1000, 'x');
    for (const auto& c : faults) {
        SCOPED_TRACE(c.name);
        TST_TempDir dir;
        OS_Log("start");         // the first line of the process deletes the log: the fault comes after it
        OS_Log(filler.c_str());  // the limit comes above it, and above what standard error captures
        std::optional<TST_FileSizeLimit> limit;
        int reader = -1;
        ssize_t taken = 0;  // bytes the pipe's reader found
        const auto fault = [&] {
            if (c.kind == LIMIT) {
                limit.emplace(dir.Read("log.txt").size() + 4);  // a few bytes of the next line fit
                return;
            }
            unlink("log.txt");
            if (c.kind == DEVICE) {
                EXPECT_EQ(0, symlink("/dev/full", "log.txt"));
                return;
            }
            EXPECT_EQ(0, mkfifo("log.txt", 0644));
            if (c.kind == PIPE_READ)
                reader = open("log.txt", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        };
        const auto mend = [&] {
            limit.reset();
            if (reader >= 0) {
                char buffer[64];
                const ssize_t got = read(reader, buffer, sizeof(buffer));
                taken += got > 0 ? got : 0;
                close(reader);
                reader = -1;
            }
            if (c.kind != LIMIT)
                unlink("log.txt");
        };
        testing::internal::CaptureStderr();
        {
            const TST_HangGuard guard;
            fault();
            OS_Log("first line that fails");
            OS_Log("second line that fails");
            mend();
            OS_Log("back");
            fault();
            OS_Log("third line that fails");
            mend();
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        OS_Log("end");
        // Once per spell: the line written between the two faults ends the first.
        const std::string said = std::string("OS_Log(): \"log.txt\" cannot be written: ") + c.reason +
                                 "; the log loses its lines until one can be written again\n";
        EXPECT_EQ(said + said, errors);
        EXPECT_EQ(0, taken);
        // No part of a line that failed stays: the lines around it are whole.
        EXPECT_EQ(c.kind == LIMIT ? "start\n" + filler + "\nback\nend\n" : std::string("end\n"), dir.Read("log.txt"));
    }
}

TEST(OsFormatTest, SharesOneBufferAndCutsLongResults)
{
    const char* first = OS_Format("%s", "first");
    const char* second = OS_Format("%s", "second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ("second", first);

    const std::string huge(5000, 'x');
    EXPECT_EQ(2047u, OS_StrLen(OS_Format("%s", huge.c_str())));
}

TEST(OsSwitchTest, ASwitchIsOnWhereverItsTextOccurs)
{
    struct Case
    {
        const char* commandLine;
        const char* sw;
        u32 on;
    };
    const Case cases[] = {
        {"-window", "-window", 1},     {"-windowed -nologo", "-window", 1},  // followed by more characters
        {"x-windowy", "-window", 1},                                         // inside a longer word
        {"-fullscreen", "-window", 0}, {"", "-logmem", 0},
    };
    for (const Case& c : cases) {
        OS_SetCommandLine(c.commandLine);
        EXPECT_EQ(c.on, OS_HasSwitch(c.sw)) << c.commandLine;
    }
    OS_SetCommandLine("");
}
}  // namespace
