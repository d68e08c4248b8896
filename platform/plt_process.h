// The process's surroundings as it starts: its standard descriptors.
#pragma once

#include "os_types.h"

// Opens every one of descriptors 0, 1 and 2 that is closed on the null device (0 for reading,
// 1 and 2 for writing), so that no file or connection opened later takes their numbers: a line
// meant for standard error would otherwise go into it. Called first thing in main, before
// anything opens a file. Returns how many were opened; a descriptor that cannot be opened stays
// closed (nothing else can be done before the program has anywhere to say so).
u32 PLT_OpenStandardDescriptors();
