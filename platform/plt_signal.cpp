// SIGINT and SIGTERM: the handlers only note the signal, and end the message box's process.
// SIGCONT: its handler counts the continues of the process after a stop.
// SIGXFSZ is ignored: a write beyond the file-size limit (ulimit -f) then fails with EFBIG, which
// every write of the program checks and says, instead of ending the program in the middle of a
// line.
//
// SDL shows its X11 message box in a forked process and waits for it in waitpid, which it
// restarts after a signal: while the box is up nothing but a handler runs. The box's process
// is named by the process itself: a fork handler, which runs in every child this process forks
// while a box is being shown, writes the child's pid to a page shared with this process. The
// signal handler sets the flag there and then reads the pid; the child writes its pid and then
// reads the flag, and leaves at once when it is set. One of the two sees the other's write, so
// the box ends whenever the signal comes against the fork.
#include <pthread.h>
#include <sys/mman.h>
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
static_assert(std::atomic<u32>::is_always_lock_free && std::atomic<s32>::is_always_lock_free,
              "the handler and the box's process share these without locks");

void OnSignal(int);
void OnContinue(int);

const struct
{
    int number;
    void (*handler)(int);
} SIGNALS[] = {{SIGINT, OnSignal}, {SIGTERM, OnSignal}, {SIGXFSZ, SIG_IGN}, {SIGCONT, OnContinue}};
const u32 SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

Shared s_local;  // where the shared page cannot be had: no box can be ended then
Shared* s_shared = nullptr;
std::atomic<u32> s_boxUp{0};  // a box is being shown: the next fork is its process
std::atomic<u32> s_taken{0};
struct sigaction s_previous[SIGNAL_COUNT];
u32 s_installed[SIGNAL_COUNT] = {};
std::atomic<u32> s_continues{0};
static_assert(std::atomic<u32>::is_always_lock_free, "the handler counts without a lock");

void OnSignal(int)
{
    const int saved = errno;
    s_shared->came.store(1);
    const pid_t box = s_shared->boxPid.load();
    if (box > 0)
        kill(box, SIGKILL);  // it would run this handler itself: only SIGKILL is sure to end it
    errno = saved;
}

void OnContinue(int) { s_continues.fetch_add(1); }

void InForkedChild()
{
    if (!s_boxUp.load())
        return;
    s_shared->boxPid.store(getpid());
    if (s_shared->came.load())
        _exit(1);
}

void Prepare()
{
    if (s_shared != nullptr)
        return;
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    s_shared = page != MAP_FAILED ? new (page) Shared() : &s_local;
    pthread_atfork(nullptr, nullptr, InForkedChild);
}

}  // namespace

void PLT_SignalsInstall()
{
    Prepare();
    s_shared->came.store(0);
    s_taken.store(0);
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

u32 PLT_SignalBoxBegin()
{
    Prepare();
    s_shared->boxPid.store(0);
    s_boxUp.store(1);
    return s_shared->came.load() ? 0 : 1;
}

void PLT_SignalBoxEnd()
{
    s_boxUp.store(0);
    s_shared->boxPid.store(0);
}
