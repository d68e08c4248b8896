// SIGINT and SIGTERM: the first one notes the signal for the loop, calls what a layer above set
// for it (a script stops) and ends the box's process; a second one before the program's end ends
// it at once, as the signal's default action does (the shell sees 128 + its number). The handlers
// write nothing, so no line of the log or of standard error is cut by them.
// SIGPIPE and SIGXFSZ are ignored: a write to a pipe whose reader has gone then fails with EPIPE,
// and one beyond the file-size limit (ulimit -f) with EFBIG, which every write of the program
// checks and says, instead of ending the program in the middle of a line.
// SIGCONT: its handler counts the continues of the process after a stop.
//
// SDL shows its X11 message box in a forked process and waits for it in waitpid, which it
// restarts after a signal: while the box is up nothing but a handler runs. The box's process
// is named by the process itself: a fork handler, which runs in every child this process forks
// while a box is being shown, writes the child's pid to a page shared with this process, and
// leaves at once when a signal has already come. In this process, fork's own handler waits for
// that pid, opens a pidfd on it (the child cannot have been reaped yet: nothing has its pid but
// fork's caller, which has not got it) and publishes it, and then reads the flag. The signal
// handler sets the flag and then reads the pidfd. One of the two sees the other's write, so the
// box ends whenever the signal comes; and a pidfd never reaches another process, even after
// SDL has reaped the box and its pid was given to someone else. Where no pidfd can be had (Linux
// before 5.3), a signal ends only a box whose process it meets as that process starts.
//
// The box is one that a signal can end whatever the descriptor limit: three descriptors are held
// from the first install on (on the null device), so that none of the three that the box needs
// can be refused when every other one is taken. The box's begin gives back two of them, for the
// pipe over which SDL hears the box's answer (without it SDL shows the box in this process, where
// no signal can end it); the third is given back for the pidfd when the pidfd cannot be had
// otherwise. They are taken again when the box has ended. Where they cannot be had, no box is
// shown.
//
// The box's process asks to be ended with this process (PR_SET_PDEATHSIG), so that it does not
// outlive the program whatever ends the program: a second signal, or SIGKILL, while its pidfd is
// not known yet. A second signal also ends the box itself before it ends this process.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <new>

#include "plt_signal.h"
#include "plt_signal_local.h"

namespace
{

struct Shared
{
    std::atomic<u32> came{0};    // a signal came
    std::atomic<s32> boxPid{0};  // the box's process while one is up, else 0
};
// This process's own view of the box: its pidfd, -1 while none is open.
std::atomic<s32> s_boxPidfd{-1};
static_assert(std::atomic<u32>::is_always_lock_free && std::atomic<s32>::is_always_lock_free,
              "the handler and the box's process share these without locks");

void OnSignal(int);
void OnContinue(int);

const struct
{
    int number;
    void (*handler)(int);
} SIGNALS[] = {{SIGINT, OnSignal}, {SIGTERM, OnSignal}, {SIGPIPE, SIG_IGN}, {SIGXFSZ, SIG_IGN}, {SIGCONT, OnContinue}};
const u32 SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

Shared s_local;  // where the shared page cannot be had: no box can be ended then
Shared* s_shared = nullptr;
std::atomic<u32> s_boxUp{0};  // a box is being shown: the next fork is its process
pid_t s_boxShower = 0;        // the process that shows it, the box's parent
std::atomic<u32> s_taken{0};
// Signals this process took since the install; the flag above is shared with the box, which a
// signal to the whole process group (Ctrl+C in a terminal) reaches as well.
std::atomic<u32> s_came{0};
struct sigaction s_previous[SIGNAL_COUNT];
u32 s_installed[SIGNAL_COUNT] = {};
std::atomic<u32> s_continues{0};
static_assert(std::atomic<u32>::is_always_lock_free, "the handler counts without a lock");
std::atomic<PLT_SignalReaction> s_reaction{nullptr};
static_assert(std::atomic<PLT_SignalReaction>::is_always_lock_free, "the handler reads it without a lock");

// The descriptors held for a box (see the top of this file): the first for the pidfd, the other
// two for SDL's pipe; -1 where none is held.
enum : u32
{
    RESERVE_PIDFD = 0,
    RESERVE_COUNT = 3
};
s32 s_reserve[RESERVE_COUNT] = {-1, -1, -1};

// Takes what is missing of the reserve; 1 when all of it is held.
u32 Reserve()
{
    u32 held = 0;
    for (s32& each : s_reserve) {
        if (each < 0)
            each = open("/dev/null", O_RDONLY | O_CLOEXEC);
        held += each >= 0 ? 1 : 0;
    }
    return held == RESERVE_COUNT ? 1 : 0;
}

void GiveBack(u32 _first, u32 _end)
{
    for (u32 i = _first; i < _end; ++i) {
        if (s_reserve[i] >= 0)
            close(s_reserve[i]);
        s_reserve[i] = -1;
    }
}

// Ends the box's process through its pidfd: a pidfd closed meanwhile fails harmlessly.
void EndBox(s32 _pidfd)
{
    if (_pidfd >= 0)
        syscall(SYS_pidfd_send_signal, _pidfd, SIGKILL, nullptr, 0);  // the box would run this handler itself
}

void OnSignal(int _signal)
{
    const int saved = errno;
    s_shared->came.store(1);
    EndBox(s_boxPidfd.load());
    if (s_came.exchange(1) != 0) {
        // A second signal: the program is stuck where the first could not reach it. The default
        // action ends it as soon as this handler returns and unblocks the signal.
        signal(_signal, SIG_DFL);
        raise(_signal);
    } else if (const PLT_SignalReaction reaction = s_reaction.load()) {
        reaction();
    }
    errno = saved;
}

void OnContinue(int) { s_continues.fetch_add(1); }

void InForkedChild()
{
    if (!s_boxUp.load())
        return;
    // Ended with the process that shows the box, unless that one has ended already: then the
    // request came too late to be heard, and the box is not shown.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != s_boxShower)
        _exit(1);
    GiveBack(0, RESERVE_COUNT);  // the parent's: here they only take the box's own descriptors
    s_shared->boxPid.store(getpid());
    if (s_shared->came.load())
        _exit(1);
}

void InForkingParent()
{
    if (!s_boxUp.load() || s_shared == &s_local || s_boxPidfd.load() >= 0)
        return;
    // The child writes its pid first thing; no child (fork failed) or one that has already
    // ended writes none.
    pid_t box = 0;
    while ((box = s_shared->boxPid.load()) == 0) {
        siginfo_t ended = {};
        if (waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
            return;
        sched_yield();
    }
    s32 pidfd = (s32)syscall(SYS_pidfd_open, box, 0);
    if (pidfd < 0 && (errno == EMFILE || errno == ENFILE) && s_reserve[RESERVE_PIDFD] >= 0) {
        GiveBack(RESERVE_PIDFD, RESERVE_PIDFD + 1);
        pidfd = (s32)syscall(SYS_pidfd_open, box, 0);
    }
    s_boxPidfd.store(pidfd);
    if (s_shared->came.load())
        EndBox(pidfd);
}

void Prepare()
{
    if (s_shared != nullptr)
        return;
    Reserve();
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    s_shared = page != MAP_FAILED ? new (page) Shared() : &s_local;
    pthread_atfork(nullptr, InForkingParent, InForkedChild);
}

}  // namespace

void PLT_SignalsInstall()
{
    Prepare();
    PLT_ForgetSignal();
    for (u32 i = 0; i < SIGNAL_COUNT; ++i) {
        struct sigaction current;
        if (s_installed[i] || sigaction(SIGNALS[i].number, nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction mine = {};
        mine.sa_handler = SIGNALS[i].handler;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESTART;  // file reads and writes go on undisturbed
        if (sigaction(SIGNALS[i].number, &mine, &s_previous[i]) == 0)
            s_installed[i] = 1;
    }
}

void PLT_SignalsRestore()
{
    for (u32 i = 0; i < SIGNAL_COUNT; ++i) {
        if (s_installed[i])
            sigaction(SIGNALS[i].number, &s_previous[i], nullptr);
        s_installed[i] = 0;
    }
}

u32 PLT_SignalTake() { return s_shared != nullptr && s_shared->came.load() && !s_taken.exchange(1) ? 1 : 0; }

u32 PLT_ContinueCount() { return s_continues.load(); }

void PLT_SetSignalReaction(PLT_SignalReaction _reaction)
{
    s_reaction.store(_reaction);
    // After the store: a signal that comes from here on finds the reaction, and one that came
    // before has set the flag, which is read after it.
    if (_reaction != nullptr && s_came.load() != 0)
        _reaction();
}

u32 PLT_SignalNoted() { return s_came.load() != 0 ? 1 : 0; }

void PLT_ForgetSignal()
{
    if (s_shared != nullptr)
        s_shared->came.store(0);
    s_came.store(0);
    s_taken.store(0);
}

u32 PLT_SignalBoxBegin()
{
    Prepare();
    s_boxShower = getpid();
    s_shared->boxPid.store(0);
    s_boxUp.store(1);
    if (s_shared->came.load() || s_shared == &s_local || !Reserve())
        return 0;
    GiveBack(RESERVE_PIDFD + 1, RESERVE_COUNT);  // for SDL's pipe
    return 1;
}

void PLT_SignalBoxEnd()
{
    s_boxUp.store(0);
    if (s_shared != nullptr)
        s_shared->boxPid.store(0);
    const s32 pidfd = s_boxPidfd.exchange(-1);
    if (pidfd >= 0)
        close(pidfd);
    if (s_shared != nullptr)
        Reserve();
}

u32 PLT_SignalCame() { return s_shared != nullptr && s_shared->came.load() ? 1 : 0; }
