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
#include <iterator>
#include <string>

#include "plt_signal.h"
#include "plt_signal_local.h"

namespace
{

// A test may hold this process's forks in a fork handler of its own, which runs ahead of the
// platform's (it is registered before any test runs): the fork then returns only once a signal
// has come, to the new process as well (UNTIL_A_SIGNAL), or never (FOR_EVER: a byte on
// s_holdTells says when a signal has come).
enum Hold : int
{
    NO_HOLD,
    UNTIL_A_SIGNAL,
    FOR_EVER
};
std::atomic<int> s_holdFork{NO_HOLD};
int s_holdTells = -1;
void HoldFork()
{
    if (s_holdFork.load() == UNTIL_A_SIGNAL)
        while (!PLT_SignalCame())
            sched_yield();
    for (bool told = false; s_holdFork.load() == FOR_EVER;) {
        if (!told && PLT_SignalCame()) {
            const char came = 1;
            told = write(s_holdTells, &came, 1) == 1;
        }
        const timespec moment = {0, 1000000};
        nanosleep(&moment, nullptr);
    }
}
[[maybe_unused]] const int s_holdRegistered = pthread_atfork(nullptr, HoldFork, nullptr);

class SignalTest : public testing::Test
{
protected:
    // The signals the platform handles, as a terminal starts a program: their default actions.
    // The test program itself may have been started otherwise (a background job of a script
    // ignores SIGINT); the actions it found are put back after each test.
    static constexpr int HANDLED[] = {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ, SIGCONT};

    void SetUp() override
    {
        for (size_t i = 0; i < std::size(HANDLED); ++i) {
            struct sigaction action = {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            sigaction(HANDLED[i], &action, &m_found[i]);
        }
    }
    // A signal that a test's handlers took is forgotten: noted, it would stop the scripts of the
    // tests after this one.
    void TearDown() override
    {
        PLT_SignalBoxEnd();
        PLT_SignalsRestore();
        for (size_t i = 0; i < std::size(HANDLED); ++i)
            sigaction(HANDLED[i], &m_found[i], nullptr);
        PLT_ForgetSignal();
    }

    static void (*HandlerOf(int _signal))(int)
    {
        struct sigaction current;
        sigaction(_signal, nullptr, &current);
        return current.sa_handler;
    }

private:
    struct sigaction m_found[std::size(HANDLED)] = {};
};

// The status of _child once it has ended; SIGKILL ends it and 0 is answered when it has not
// ended by itself within _minutes (two: a bound that only a box left standing reaches, however
// slow or busy the machine: the child ends at once; a child that waits for such a box itself
// is given more).
int WaitForChild(pid_t _child, int _minutes = 2)
{
    for (int i = 0; i < _minutes * 6000; ++i) {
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

// Takes every descriptor that is left under a soft limit of at most 256; false when the limit
// cannot be set or the last open fails for another reason.
bool TakeEveryDescriptor()
{
    rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur > 256)
        limit.rlim_cur = 256;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    return errno == EMFILE;
}

// The box's process of these tests: it says that it is up by writing its pid to _tell (when that
// is not negative), and shows until it is ended.
[[noreturn]] void ShowUntilEnded(int _tell)
{
    const pid_t self = getpid();
    if (_tell >= 0 && write(_tell, &self, sizeof(self)) != sizeof(self))
        _exit(2);
    for (;;)
        pause();
}

// Whether the box's process said over _heard that it is up.
bool SaidItIsUp(int _heard)
{
    pid_t box = 0;
    return read(_heard, &box, sizeof(box)) == sizeof(box);
}

// What the process that shows a box found in a row of the test below, as its exit status.
const char* const BOX_FINDINGS[] = {
    "every check held",
    "no descriptor could be taken",
    "the box was not begun",
    "no pipe could be made for the box's answer, as SDL makes one before it forks the box",
    "the box's process could not be forked",
    "the box's process did not say it was up",
    "the box's process was not ended by the signal",
    "the signal was not reported once",
    "a box was begun after the signal",
};

// One row of the test below, in the process that shows the box: the box's process forked as SDL
// forks it, after the pipe over which SDL hears its answer (here the box says over it that it is
// up), and SIGTERM before the fork or while the box is up. Answers an index of BOX_FINDINGS.
int ShowABoxAndSignal(bool _beforeTheFork, bool _noDescriptorFree)
{
    signal(SIGTERM, SIG_DFL);
    PLT_SignalsInstall();
    if (_noDescriptorFree && !TakeEveryDescriptor())
        return 1;
    if (!PLT_SignalBoxBegin())
        return 2;
    if (_beforeTheFork)
        raise(SIGTERM);
    int answer[2];
    if (pipe(answer) != 0)
        return 3;
    const pid_t box = fork();
    if (box < 0)
        return 4;
    if (box == 0)
        ShowUntilEnded(answer[1]);
    close(answer[1]);
    if (!_beforeTheFork) {
        if (!SaidItIsUp(answer[0]))
            return 5;
        raise(SIGTERM);
    }
    close(answer[0]);
    const int status = WaitForChild(box);
    PLT_SignalBoxEnd();
    // Before the fork, it leaves by itself, or this process ends it as soon as it knows it.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!killed && !(_beforeTheFork && WIFEXITED(status) && WEXITSTATUS(status) == 1))
        return 6;
    if (PLT_SignalTake() != 1 || PLT_SignalTake() != 0)  // one end is reported once
        return 7;
    const u32 begun = PLT_SignalBoxBegin();
    PLT_SignalBoxEnd();
    return begun ? 8 : 0;
}

// A signal that comes while a box's process is up ends that process; one that came between the
// start of the box and the fork ends the process as it starts; after a signal no box is begun.
// Whatever the descriptor limit: with every descriptor taken before the box begins, the box gets
// its pipe, and the signal still ends it. Each row in a process of its own, whose box the test's
// process would otherwise have to end.
TEST_F(SignalTest, ASignalEndsTheBoxProcessWheneverItComesWhateverTheDescriptorLimit)
{
    for (const bool noDescriptorFree : {false, true}) {
        for (const bool beforeTheFork : {false, true}) {
            SCOPED_TRACE(std::string(beforeTheFork ? "the signal before the fork" : "the signal while the box is up") +
                         (noDescriptorFree ? ", no descriptor free" : ""));
            const pid_t shower = fork();
            ASSERT_NE(-1, shower);
            if (shower == 0)
                _exit(ShowABoxAndSignal(beforeTheFork, noDescriptorFree));
            const int status = WaitForChild(shower, 4);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            const int finding = WEXITSTATUS(status);
            ASSERT_LT(finding, (int)(sizeof(BOX_FINDINGS) / sizeof(BOX_FINDINGS[0]))) << finding;
            EXPECT_EQ(0, finding) << BOX_FINDINGS[finding];
        }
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

// What the checked process found in the test below, as its exit status.
const char* const CONTINUE_FINDINGS[] = {
    "every check held",
    "a continue raised by the process was not counted once",
    "the stopped child could not be forked",
    "the child's stop was not seen",
    "the child's continue was not counted once",
    "SIGCONT was not given back its default action",
    "a continue that another handler takes was counted",
};

// The test below, in the process it checks: a continue raised there, a real stop and continue of
// a child of its own (which answers 0 when it counted one), and one that another handler takes.
// Answers an index of CONTINUE_FINDINGS.
int CountContinues()
{
    signal(SIGCONT, SIG_DFL);
    PLT_SignalsInstall();
    const u32 before = PLT_ContinueCount();
    raise(SIGCONT);
    if (PLT_ContinueCount() != before + 1)
        return 1;

    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        const u32 start = PLT_ContinueCount();
        raise(SIGSTOP);  // the parent continues it
        _exit(PLT_ContinueCount() == start + 1 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 3;
    }
    kill(child, SIGCONT);
    status = WaitForChild(child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 4;
    PLT_SignalsRestore();
    struct sigaction current;
    if (sigaction(SIGCONT, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return 5;

    signal(SIGCONT, SIG_IGN);
    PLT_SignalsInstall();
    raise(SIGCONT);
    return PLT_ContinueCount() == before + 1 ? 0 : 6;
}

// A continue after a stop (SIGCONT) is counted where SIGCONT has its default action: a real stop
// and continue, in a child process, and one raised by the process; one that someone else handles
// is left to that handler and counts nothing. The counts are those of a process of its own, in a
// process group of its own, so that a stop and continue of the test run (Ctrl+Z and fg reach its
// whole group) adds none: one that stopped it before it left the group, whose continue then
// misses it, is made up for by a continue before it counts.
TEST_F(SignalTest, AContinueAfterAStopIsCountedWhereSigcontHasItsDefaultAction)
{
    int go[2];
    ASSERT_EQ(0, pipe(go));
    const pid_t checked = fork();
    ASSERT_NE(-1, checked);
    if (checked == 0) {
        setpgid(0, 0);
        close(go[1]);
        char ready = 0;
        _exit(read(go[0], &ready, 1) == 1 ? CountContinues() : 100);
    }
    close(go[0]);
    setpgid(checked, checked);  // whichever of the two comes first
    kill(checked, SIGCONT);
    const char ready = 1;
    ASSERT_EQ(1, write(go[1], &ready, 1));
    close(go[1]);
    const int status = WaitForChild(checked, 4);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const int finding = WEXITSTATUS(status);
    ASSERT_LT(finding, (int)(sizeof(CONTINUE_FINDINGS) / sizeof(CONTINUE_FINDINGS[0]))) << finding;
    EXPECT_EQ(0, finding) << CONTINUE_FINDINGS[finding];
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
// a second signal (which ends the process, in a child process here), and not once removed. One set
// after the first signal came runs at once, by its setter, as the work it stops may begin after the
// signal (a script whose state is made during a run's loading); not after another install.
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
    EXPECT_EQ(1u, s_reactions);
    PLT_SetSignalReaction(&React);
    EXPECT_EQ(1u, PLT_SignalCame());
    EXPECT_EQ(2u, s_reactions) << "set after the signal: called at once";
    PLT_SignalsInstall();
    PLT_SetSignalReaction(&React);
    EXPECT_EQ(2u, s_reactions) << "a signal before the install is forgotten";
    PLT_SetSignalReaction(nullptr);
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
                    ShowUntilEnded(ready[1]);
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
        s_holdFork.store(UNTIL_A_SIGNAL);
        const pid_t box = fork();
        if (box == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // a box left standing goes with the test's process
            raise(SIGINT);                     // the box's own handler
            ShowUntilEnded(-1);
        }
        s_holdFork.store(NO_HOLD);
        int status = 0;
        if (box < 0 || waitpid(box, &status, 0) != box)
            _exit(3);
        PLT_SignalBoxEnd();
        _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 5 : 4);
    }
    const int status = WaitForChild(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << "the box stayed: " << status;
}

// What the process that takes the orphans found in the test below, as its exit status.
const char* const ORPHAN_FINDINGS[] = {
    "every check held",
    "the process that shows the box could not be started",
    "the box did not say it was up",
    "the first signal was not seen",
    "the process that shows the box did not end as the row's signal ends it",
    "the box did not end with the process that showed it",
};

// The test below, in a process that takes the orphans of its descendants (the box once its
// parent has gone): the box's process is forked while its fork is held in this process's fork
// handler, so that no pidfd is known for it, and the row's signals end the process that shows it.
// Answers an index of ORPHAN_FINDINGS.
int EndTheShowerOfABox(int _signal, bool _twice)
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int up[2], came[2];
    if (pipe(up) != 0 || pipe(came) != 0)
        return 1;
    const pid_t shower = fork();
    if (shower < 0)
        return 1;
    if (shower == 0) {
        signal(SIGTERM, SIG_DFL);
        PLT_SignalsInstall();
        if (!PLT_SignalBoxBegin())
            _exit(2);
        s_holdTells = came[1];
        s_holdFork.store(FOR_EVER);
        if (fork() == 0)
            ShowUntilEnded(up[1]);
        _exit(3);  // the fork never returns here
    }
    pid_t box = 0;
    if (read(up[0], &box, sizeof(box)) != sizeof(box)) {
        kill(shower, SIGKILL);
        waitpid(shower, nullptr, 0);
        return 2;
    }
    kill(shower, _signal);
    if (_twice) {
        char first = 0;
        if (read(came[0], &first, 1) != 1)
            return 3;
        kill(shower, _signal);
    }
    int status = WaitForChild(shower);
    const bool endedSo = WIFSIGNALED(status) && WTERMSIG(status) == _signal;
    status = WaitForChild(box);  // an orphan of this process now
    if (!endedSo)
        return 4;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 5;
}

// A box whose pidfd is not known yet goes with the process that shows it, whatever ends that
// process: a second signal (the first could not end the box), or SIGKILL. It asked for that as it
// started, and would be left behind, orphaned and still showing, otherwise.
TEST_F(SignalTest, ABoxGoesWithTheProcessThatShowsItWhateverEndsThatProcess)
{
    const struct
    {
        const char* what;
        int signal;
        bool twice;
    } rows[] = {{"a second SIGTERM", SIGTERM, true}, {"SIGKILL", SIGKILL, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t reaper = fork();
        ASSERT_NE(-1, reaper);
        if (reaper == 0)
            _exit(EndTheShowerOfABox(row.signal, row.twice));
        const int status = WaitForChild(reaper, 6);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const int finding = WEXITSTATUS(status);
        ASSERT_LT(finding, (int)(sizeof(ORPHAN_FINDINGS) / sizeof(ORPHAN_FINDINGS[0]))) << finding;
        EXPECT_EQ(0, finding) << ORPHAN_FINDINGS[finding];
    }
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
