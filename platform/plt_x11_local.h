// The X display's connection (private to platform/): what happens when it is lost.
#pragma once

#include "os_types.h"

// Makes the loss of the X display's connection end the process with the program's own line
// (PLT_SetDisplayLostSay, plt_system.h) instead of Xlib's, once SDL's X11 video driver is up:
// the handler goes into the X library that driver loaded, and is never put back (the connection
// is lost for good whenever it is lost, and Xlib would otherwise speak and end the process
// itself). Does nothing where no X library is loaded. 1 when the handler is in place.
u32 PLT_X11WatchConnection();
