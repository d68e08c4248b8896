// The display the game's and the program's fixtures draw on: over the recording fake (a
// TST_FakeGraphics must live), its board open at 640x480 in 32 bits, full screen.
#pragma once

#include "dsp_display.h"

// Null, with nothing left behind, when the display or its resolution does not open.
inline DSP_Display* TST_OpenFakeDisplay()
{
    u32 ok = 0;
    DSP_Display* display = new DSP_Display(&ok, nullptr, nullptr, 1);
    if (ok != 1) {
        delete display;
        return nullptr;
    }
    DSP_BoardInfo board;
    display->OpenBoard(&board);
    if (display->OpenResolution(640, 480, 32, 0) != 0) {
        delete display;
        return nullptr;
    }
    return display;
}
