// SIGINT and SIGTERM: which handlers are installed, and the end of a message box's process;
// SIGXFSZ, ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "plt_signal_local.h"

namespace
{

class SignalTest : public testing::Test
{
protected:
    void TearDown() override
    {
        PLT_SignalBoxEnd();
        PLT_SignalsRestore();
        signal(SIGINT, SIG_DFL);
    }

    static void (*HandlerOf(int _signal))(int)
    {
        struct sigaction current;
        sigaction(_signal, nullptr, &current);
        return current.sa_handler;
    }
};

// The status of _child once it has ended; SIGKILL ends it and 0 is answered when it has not
// ended by itself within two minutes (a bound that only a box left standing reaches, however
// slow or busy the machine: the child ends at once).
int WaitForChild(pid_t _child)
{
    for (int i = 0; i < 12000; ++i) {
        int status = 0;
        if (waitpid(_child, &status, WNOHANG) == _child)
            return status;
        const timespec tenth = {0, 10000000};
        nanosleep(&tenth, nullptr);
    }
    kill(_child, SIGKILL);
    waitpid(_child, nullptr, 0);
    return 0;
}

// A signal that comes while a box's process is up ends that process; one that came between the
// start of the box and the fork ends the process as it starts; after a signal no box is begun.
TEST_F(SignalTest, ASignalEndsTheBoxProcessWheneverItComes)
{
    for (const bool beforeTheFork : {false, true}) {
        SCOPED_TRACE(beforeTheFork ? "the signal before the fork" : "the signal while the box is up");
        PLT_SignalsInstall();
        ASSERT_EQ(1u, PLT_SignalBoxBegin());
        if (beforeTheFork)
            raise(SIGTERM);
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        const pid_t box = fork();
        ASSERT_NE(-1, box);
        if (box == 0) {
            // The box: it shows until it is ended.
            const char up = 1;
            if (write(ready[1], &up, 1) != 1)
                _exit(2);
            for (;;)
                pause();
        }
        close(ready[1]);
        if (!beforeTheFork) {
            char up = 0;
            ASSERT_EQ(1, read(ready[0], &up, 1));
            raise(SIGTERM);
        }
        close(ready[0]);
        const int status = WaitForChild(box);
        PLT_SignalBoxEnd();
        if (beforeTheFork) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        EXPECT_EQ(1u, PLT_SignalTake());
        EXPECT_EQ(0u, PLT_SignalTake());  // one end is reported once
        EXPECT_EQ(0u, PLT_SignalBoxBegin()) << "a box after the signal";
        PLT_SignalBoxEnd();
        PLT_SignalsRestore();
    }
}

// A background job that a non-interactive shell starts ignores SIGINT: it stays ignored, and
// SIGTERM still ends the program. Shutting down puts back what was there.
TEST_F(SignalTest, AnIgnoredSigintStaysIgnoredAndRestoringPutsBackTheDefaults)
{
    signal(SIGINT, SIG_IGN);
    PLT_SignalsInstall();
    EXPECT_EQ(SIG_IGN, HandlerOf(SIGINT));
    EXPECT_NE(SIG_DFL, HandlerOf(SIGTERM));
    raise(SIGINT);
    EXPECT_EQ(0u, PLT_SignalTake());
    raise(SIGTERM);
    EXPECT_EQ(1u, PLT_SignalTake());
    PLT_SignalsRestore();
    EXPECT_EQ(SIG_IGN, HandlerOf(SIGINT));
    EXPECT_EQ(SIG_DFL, HandlerOf(SIGTERM));

    // A new start forgets the signal taken before; SIGINT with its default action is taken too.
    signal(SIGINT, SIG_DFL);
    PLT_SignalsInstall();
    EXPECT_EQ(0u, PLT_SignalTake());
    raise(SIGINT);
    EXPECT_EQ(1u, PLT_SignalTake());
    PLT_SignalsRestore();
    EXPECT_EQ(SIG_DFL, HandlerOf(SIGINT));
}

// Under a file-size limit (ulimit -f) a write beyond it fails with EFBIG, which the program's
// writes say, instead of the default SIGXFSZ ending the program with its line cut. In a child
// process: the limit and a signal that is not ignored stay there.
TEST_F(SignalTest, AWriteBeyondTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    char path[] = "/tmp/qv_limited_XXXXXX";
    const int made = mkstemp(path);
    ASSERT_NE(-1, made);
    close(made);
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            signal(SIGXFSZ, SIG_DFL);
            if (installed)
                PLT_SignalsInstall();
            const rlimit limit = {10, RLIM_INFINITY};
            const int file = open(path, O_WRONLY | O_TRUNC);
            if (file < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(2);
            if (write(file, "0123456789abcdef", 16) != 10)
                _exit(3);
            _exit(write(file, "x", 1) == -1 && errno == EFBIG ? 0 : 4);
        }
        const int status = WaitForChild(child);
        if (installed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        }
    }
    unlink(path);
    PLT_SignalsInstall();
    EXPECT_EQ(SIG_IGN, HandlerOf(SIGXFSZ));
    PLT_SignalsRestore();
    EXPECT_EQ(SIG_DFL, HandlerOf(SIGXFSZ));
}

}  // namespace
