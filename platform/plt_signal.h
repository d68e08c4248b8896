// What the process's signals tell the layers above the platform, the one route by which they
// learn of them; the main loop has SIGINT and SIGTERM as the system's event PLT_EVENT_SIGNAL too.
#pragma once

#include "os_types.h"

// How often the process was continued after a stop (SIGCONT) while the SDL system was up: its
// Init installs the count where SIGCONT has its default action. It only grows.
u32 PLT_ContinueCount();

// A function that the first SIGINT or SIGTERM's handler calls, in the handler, after noting the
// signal for the loop: a layer above stops there the work that does not come back to the loop by
// itself (a script). It must be async-signal-safe. A second signal does not call it. A reaction
// set after the first signal came (since the handlers were installed) is called at once, by the
// setter, so that work begun after the signal stops too; it may then run twice, as the signal can
// come while it is being set, so it must bear that. One at a time: setting another replaces it,
// null removes it.
typedef void (*PLT_SignalReaction)();
void PLT_SetSignalReaction(PLT_SignalReaction _reaction);
// 1 from the first SIGINT or SIGTERM the handlers took until they are installed again (the SDL
// system's Init), a shutdown in between too: meanwhile a reaction is called as it is set.
u32 PLT_SignalNoted();
// Forgets the signal the handlers took, as their next install does, and leaves the handlers as
// they are: tests, which go on after a signal they sent or faked.
void PLT_ForgetSignal();
