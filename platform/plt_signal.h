// What the process's signals tell the layers above the platform.
#pragma once

#include "os_types.h"

// How often the process was continued after a stop (SIGCONT) while the SDL system was up: its
// Init installs the count where SIGCONT has its default action. It only grows.
u32 PLT_ContinueCount();
