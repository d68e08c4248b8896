// SIGINT and SIGTERM: which handlers are installed, the end of a message box's process, and the
// second signal; SIGPIPE and SIGXFSZ, ignored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "plt_signal.h"
#include "plt_signal_local.h"

namespace
{

// A test may hold this process's forks in a fork handler of its own, which runs ahead of the
// platform's (it is registered before any test runs): the fork then returns only once a signal
// has come, to the new process as well.
std::atomic<bool> s_holdFork{false};
void HoldFork()
{
    if (s_holdFork.load())
        while (!PLT_SignalCame())
            sched_yield();
}
[[maybe_unused]] const int s_holdRegistered = pthread_atfork(nullptr, HoldFork, nullptr);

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
            // It leaves by itself, or this process ends it as soon as it knows it.
            EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 1) ||
                        (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
                << status;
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

// A continue after a stop (SIGCONT) is counted where SIGCONT has its default action: a real stop
// and continue, in a child process, and one raised here; one that someone else handles is left
// to that handler and counts nothing.
TEST_F(SignalTest, AContinueAfterAStopIsCountedWhereSigcontHasItsDefaultAction)
{
    PLT_SignalsInstall();
    const u32 before = PLT_ContinueCount();
    raise(SIGCONT);
    EXPECT_EQ(before + 1, PLT_ContinueCount());

    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        const u32 start = PLT_ContinueCount();
        raise(SIGSTOP);  // the parent continues it
        _exit(PLT_ContinueCount() == start + 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, WUNTRACED));
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    ASSERT_EQ(0, kill(child, SIGCONT));
    status = WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    PLT_SignalsRestore();
    EXPECT_EQ(SIG_DFL, HandlerOf(SIGCONT));

    signal(SIGCONT, SIG_IGN);
    PLT_SignalsInstall();
    EXPECT_EQ(SIG_IGN, HandlerOf(SIGCONT));
    raise(SIGCONT);
    EXPECT_EQ(before + 1, PLT_ContinueCount());
    PLT_SignalsRestore();
    signal(SIGCONT, SIG_DFL);
}

// Under a file-size limit (ulimit -f) a write beyond it fails with EFBIG, and a write to a pipe
// whose reader has gone with EPIPE, which the program's writes say, instead of the default
// SIGXFSZ or SIGPIPE ending the program with its line cut. In a child process: the limit and a
// signal that is not ignored stay there.
TEST_F(SignalTest, AWriteThatCannotBeDoneFailsInsteadOfEndingTheProgram)
{
    char path[] = "/tmp/qv_limited_XXXXXX";
    const int made = mkstemp(path);
    ASSERT_NE(-1, made);
    close(made);
    const struct
    {
        const char* what;
        int signal;
        int error;
    } rows[] = {{"beyond the file-size limit", SIGXFSZ, EFBIG}, {"to a pipe whose reader has gone", SIGPIPE, EPIPE}};
    for (const auto& row : rows) {
        for (const bool installed : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (installed ? ", installed" : ", not installed"));
            const pid_t child = fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                signal(row.signal, SIG_DFL);
                if (installed)
                    PLT_SignalsInstall();
                int file = -1;
                if (row.signal == SIGXFSZ) {
                    const rlimit limit = {10, RLIM_INFINITY};
                    file = open(path, O_WRONLY | O_TRUNC);
                    if (file < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0)
                        _exit(2);
                    if (write(file, "0123456789abcdef", 16) != 10)
                        _exit(3);
                } else {
                    int ends[2];
                    if (pipe(ends) != 0)
                        _exit(2);
                    close(ends[0]);
                    file = ends[1];
                }
                _exit(write(file, "x", 1) == -1 && errno == row.error ? 0 : 4);
            }
            const int status = WaitForChild(child);
            if (installed) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
            }
        }
        PLT_SignalsInstall();
        EXPECT_EQ(SIG_IGN, HandlerOf(row.signal));
        PLT_SignalsRestore();
        EXPECT_EQ(SIG_DFL, HandlerOf(row.signal));
    }
    unlink(path);
}

u32 s_reactions = 0;
int s_reactionPipe = -1;
void React()
{
    ++s_reactions;
    if (s_reactionPipe >= 0 && write(s_reactionPipe, "r", 1) != 1)
        _exit(6);
}

// The reaction set by a layer above runs in the first SIGINT or SIGTERM's handler, once: not for
// a second signal (which ends the process, in a child process here), not once removed, and not
// for a signal taken before it was set.
TEST_F(SignalTest, TheFirstSignalCallsTheReactionInItsHandlerAndNoOtherDoes)
{
    s_reactions = 0;
    PLT_SignalsInstall();
    PLT_SetSignalReaction(&React);
    raise(SIGTERM);
    EXPECT_EQ(1u, s_reactions) << "called by the time raise returns";
    PLT_SignalsRestore();

    PLT_SignalsInstall();
    PLT_SetSignalReaction(nullptr);
    raise(SIGINT);
    PLT_SetSignalReaction(&React);
    EXPECT_EQ(1u, PLT_SignalCame());
    EXPECT_EQ(1u, s_reactions);
    PLT_SignalsRestore();

    int reacted[2];
    ASSERT_EQ(0, pipe(reacted));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        close(reacted[0]);
        s_reactionPipe = reacted[1];
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        PLT_SignalsInstall();
        PLT_SetSignalReaction(&React);
        raise(SIGINT);
        raise(SIGTERM);
        _exit(4);
    }
    close(reacted[1]);
    const int status = WaitForChild(child);
    std::string written;
    char byte = 0;
    while (read(reacted[0], &byte, 1) == 1)
        written += byte;
    close(reacted[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ("r", written);
    PLT_SetSignalReaction(nullptr);
}

// The first SIGINT or SIGTERM is noted and the process goes on; the second, of either kind and
// whether the first was taken or not, ends it at once as that signal's default action does (the
// shell then reports 128 + its number). A signal that reaches a box's process as well (Ctrl+C
// reaches the whole process group) is that process's own: this process's first signal stays its
// first. In child processes.
TEST_F(SignalTest, ASecondSignalEndsTheProcessAtOnce)
{
    const struct
    {
        const char* what;
        int first;
        int second;
        bool taken;  // the loop took the first signal before the second came
        bool box;    // a box's process had the signal first
    } rows[] = {
        {"SIGTERM twice", SIGTERM, SIGTERM, false, false},
        {"SIGINT after a taken SIGTERM", SIGTERM, SIGINT, true, false},
        {"SIGTERM after SIGINT", SIGINT, SIGTERM, false, false},
        {"SIGINT to a box and to this process", SIGINT, SIGINT, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            PLT_SignalsInstall();
            if (row.box) {
                int ready[2];
                if (pipe(ready) != 0 || !PLT_SignalBoxBegin())
                    _exit(2);
                const pid_t box = fork();
                if (box == 0) {
                    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a box left standing goes with this process
                    raise(row.first);                  // the box's own handler
                    const char raised = 1;
                    if (write(ready[1], &raised, 1) != 1)
                        _exit(2);
                    for (;;)
                        pause();
                }
                // Once it has raised its signal, or has been ended for it already: this
                // process's fork handler ends a box whose signal it sees.
                close(ready[1]);
                char raised = 0;
                if (box < 0 || read(ready[0], &raised, 1) < 0)
                    _exit(3);
                // This process's own first signal, which it survives, ends the box.
                raise(row.first);
                int status = 0;
                if (waitpid(box, &status, 0) != box)
                    _exit(3);
                PLT_SignalBoxEnd();
                _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 5 : 4);
            }
            raise(row.first);
            if (!PLT_SignalCame())
                _exit(2);
            if (row.taken && !PLT_SignalTake())
                _exit(3);
            raise(row.second);
            _exit(4);
        }
        const int status = WaitForChild(child);
        if (row.box) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.second) << status;
        }
    }
}

// The box's process may take a signal before this process knows its pidfd, after the box
// looked at the flag itself (a signal to the whole process group reaches both): this process's
// fork handler, which publishes the pidfd and then reads the flag, ends the box then. The fork
// is held until the box has taken its signal. In a child process.
TEST_F(SignalTest, ABoxThatTookASignalBeforeItsPidfdWasKnownIsEnded)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        signal(SIGINT, SIG_DFL);
        PLT_SignalsInstall();
        if (!PLT_SignalBoxBegin())
            _exit(2);
        s_holdFork.store(true);
        const pid_t box = fork();
        if (box == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // a box left standing goes with the test's process
            raise(SIGINT);                     // the box's own handler
            for (;;)
                pause();
        }
        s_holdFork.store(false);
        int status = 0;
        if (box < 0 || waitpid(box, &status, 0) != box)
            _exit(3);
        PLT_SignalBoxEnd();
        _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 5 : 4);
    }
    const int status = WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << "the box stayed: " << status;
}

// Writes _text to the file _path; false when it cannot.
bool WriteText(const char* _path, const std::string& _text)
{
    const int file = open(_path, O_WRONLY);
    if (file < 0)
        return false;
    const bool written = write(file, _text.data(), _text.size()) == (ssize_t)_text.size();
    close(file);
    return written;
}

// The box's process as SDL leaves it between its waitpid and the end of the box: reaped, its pid
// free for another process. A signal then must not reach the process that got that pid. In a pid
// namespace of its own (where the system allows one to a user), the next pid is chosen so that
// a stranger gets the box's pid at once.
TEST_F(SignalTest, ASignalAfterTheBoxWasReapedReachesNoOtherProcess)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0 || !WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + uid + " 1") || !WriteText("/proc/self/gid_map", "0 " + gid + " 1"))
            _exit(77);
        // The first process of the namespace holds the test.
        const pid_t first = fork();
        if (first != 0) {
            int status = 0;
            _exit(first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 2);
        }
        signal(SIGTERM, SIG_DFL);
        PLT_SignalsInstall();
        if (!PLT_SignalBoxBegin())
            _exit(2);
        const pid_t box = fork();
        if (box == 0)
            _exit(0);  // the box, answered
        if (box < 0 || waitpid(box, nullptr, 0) != box)
            _exit(3);
        // A stranger (started without this process's fork handlers) gets the box's pid.
        if (!WriteText("/proc/sys/kernel/ns_last_pid", std::to_string(box - 1)))
            _exit(77);
        const char* const argv[] = {"sleep", "1000", nullptr};
        pid_t stranger = 0;
        if (posix_spawnp(&stranger, "sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            _exit(4);
        if (stranger != box)
            _exit(77);
        raise(SIGTERM);
        PLT_SignalBoxEnd();
        // A SIGKILL sent before takes effect at once: the stranger then ends by it.
        kill(stranger, SIGTERM);
        int status = 0;
        if (waitpid(stranger, &status, 0) != stranger)
            _exit(5);
        // 0 when it ended by that SIGTERM, else 100 + the signal that ended it.
        _exit(WIFSIGNALED(status) && WTERMSIG(status) != SIGTERM ? 100 + WTERMSIG(status) : 0);
    }
    const int status = WaitForChild(child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no pid namespace of its own for a user here";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(100 + SIGKILL, WEXITSTATUS(status)) << "the signal ended the process that got the box's pid";
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
