// The key script steps of the program's pages, which the tests of the real program join into the
// scripts they play (QV_KEY_SCRIPT).
#pragma once

// The intro's first turn and the menu's entry each flush the keyboard, and so does the first
// turn of the outro; "flush" waits for those.
inline const char* const TST_KEYS_INTRO = "flush\nflush\n";
// On the main page (QUORVEX& selected): SETUP; on the setup page (DISPLAY selected): texture
// 24MB -> 32MB, pixel shaders YES -> NO (the GL device has them, so YES is where it starts),
// BACK.
inline const char* const TST_KEYS_SETUP = "0.2 down\n0.2 return\n"
                                          "0.2 down\n0.2 down\n0.2 right\n0.2 down\n0.2 right\n0.2 down\n0.2 return\n";
// QUORVEX& (selected whenever the main page shows) starts a run; the next menu state flushes at
// its entry and opens on the results page.
inline const char* const TST_KEYS_RUN = "0.2 return\nflush\n";
// CONTINUE on the results page leads to the main page.
inline const char* const TST_KEYS_CONTINUE = "0.2 return\n";
// Escape on the main page starts the outro; Return leaves each of its three pictures.
inline const char* const TST_KEYS_EXIT = "0.2 escape\nflush\n0.2 return\n0.2 return\n0.2 return\n";
