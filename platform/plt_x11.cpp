// The loss of the X display's connection (the X server ended, or closed the connection).
//
// SDL's X11 driver talks to the display through Xlib, which meets a lost connection inside
// whatever call of SDL's (or of the GL driver's) is under way and hands it to the process's one
// I/O error handler (XSetIOErrorHandler), which must not return. Xlib's own prints a line of its
// own and calls exit(): the static destructors then release a display whose device sits on the
// lost connection, and any clean-up that fails says so as a fatal error that never happened. Ours
// says the program's own line, naming the display, and ends the process at once with status 1:
// nothing can be shown or drawn any more, the log is written a whole line at a time and so is
// whole already, and a run that was playing writes no results, as after a close request. Only
// what the C streams hold (what a script printed) is written out first.
//
// The handler goes into the library that SDL's driver loaded, found by its name among those the
// process has loaded already; the program does not link the X library itself, and a process that
// never loaded it (headless) is left alone.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "plt_system.h"
#include "plt_x11_local.h"

namespace
{

const int EXIT_STATUS = 1;

// Xlib's types, as far as this file needs them: a display is only passed on.
using XIOErrorHandler = int (*)(void* _display);
using XSetIOErrorHandlerFunction = XIOErrorHandler (*)(XIOErrorHandler _handler);
using XDisplayStringFunction = const char* (*)(void* _display);

void (*s_say)(const char*) = nullptr;
XDisplayStringFunction s_displayString = nullptr;
pid_t s_owner = 0;  // the process that installed the handler
u32 s_watching = 0;

int OnConnectionLost(void* _display)
{
    // SDL's message box shows in a process forked from this one, on a connection of its own that
    // is lost with this one's: this process says so, once.
    if (getpid() != s_owner)
        _exit(EXIT_STATUS);
    const char* name = s_displayString != nullptr ? s_displayString(_display) : nullptr;
    char line[512];
    snprintf(line, sizeof(line),
             "Error: the connection to the X display \"%s\" was lost (the X server ended or closed it)",
             name != nullptr ? name : "");
    if (s_say != nullptr)
        s_say(line);
    else
        fprintf(stderr, "%s\n", line);
    fflush(nullptr);
    _exit(EXIT_STATUS);
}

}  // namespace

void PLT_SetDisplayLostSay(void (*_say)(const char* _line)) { s_say = _say; }

u32 PLT_X11WatchConnection()
{
    if (s_watching)
        return 1;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return 0;
    const auto setHandler = reinterpret_cast<XSetIOErrorHandlerFunction>(dlsym(library, "XSetIOErrorHandler"));
    s_displayString = reinterpret_cast<XDisplayStringFunction>(dlsym(library, "XDisplayString"));
    // The reference dlopen took is kept: the handler lives in that library as long as the process.
    if (setHandler == nullptr)
        return 0;
    s_owner = getpid();
    setHandler(OnConnectionLost);
    s_watching = 1;
    return 1;
}
