// SIGINT and SIGTERM (private to platform/): the program's own handlers, which note the signal
// for the loop and end a message box that is up when one comes, and end the program at once on a
// second one; and SIGPIPE and SIGXFSZ, ignored.
#pragma once

#include "os_types.h"

// Installs the handlers, and ignores SIGPIPE and SIGXFSZ (a write to a pipe whose reader has gone
// then fails with EPIPE, one beyond the file-size limit with EFBIG), where the signal has its
// default action; a signal that is ignored (SIGINT in a job that
// a non-interactive shell starts in the background) or handled by someone else is left alone.
// Forgets any signal noted before. SIGCONT's handler counts (PLT_ContinueCount, plt_signal.h).
void PLT_SignalsInstall();
// Puts back what PLT_SignalsInstall replaced (the SDL system's Shutdown: the handlers stay
// after a failed start-up, which the program does not outlive).
void PLT_SignalsRestore();

// 1 once after a signal came: the next call answers 0 until another install.
u32 PLT_SignalTake();
// 1 from the first signal on, until another install, however often it was taken.
u32 PLT_SignalCame();

// Around a message box that shows in a process of its own, forked by the caller: a signal that
// comes while it is up ends that process, and the box call returns as if answered; the process
// ends with this one whatever ends this one. Begin frees two descriptors for the caller's pipe to
// that process, which End takes again; it answers 0 when a signal has already come, or when the
// descriptors that ending the box needs cannot be had: the box is then not to be shown.
u32 PLT_SignalBoxBegin();
void PLT_SignalBoxEnd();
