// The keyboard: buffered key events in the program's own dense key codes, and an immediate
// snapshot of all keys.
//
// Key codes (INP_KeyCode) number the 120 DirectInput scan codes the program knows, in
// ascending order of scan code: Escape 0 ... Apps 119. GetKey hands out one event per call
// from a batch of at most 32 fetched from the device, and fetches again only when the batch is
// used up. Keys outside the table are never reported. Set-up failures and unexpected device
// errors are fatal (caption: the DirectInput error name); a lost device is acquired again.
// One object exists, SITO_KEYBOARD, created and destroyed by UTL_QuickIntegrator.
// The key map shows a key down when it is down at UpdateKeymap or went down since the previous
// UpdateKeymap, so a press shorter than the time between two updates is seen once all the same;
// the key events are not touched by it. Beside it the held map shows only the keys down at the
// update itself: what a key press is combined with (a modifier) is a key held, not one that was
// tapped and let go before the press.
// Test builds (QV_KEY_SCRIPT) also play the key script the environment names (inp_keyscript.h)
// through the device: UpdateKeymap hands the due keys to it before it reads the state, as real
// keys arrive between two turns of the program; FlushKeys takes a flush step.
#pragma once

#include "inp_buffereddevice.h"
#include "inp_keyscript.h"
#include "os_types.h"

typedef u32 INP_KeyCode;

enum : u32
{
    INP_KC_ESCAPE = 0,
    INP_KC_RETURN = 27,
    INP_KC_UP = 108,
    INP_KC_LEFT = 110,
    INP_KC_RIGHT = 111,
    INP_KC_DOWN = 113,
    INP_KC_COUNT = 120,
    INP_KC_NONE = 0x40000000,    // no key: no event pending, or a scan code outside the table
    INP_KC_PRESSED = 0x80000000  // added to a key event's code when the key went down
};

class INP_Keyboard : public INP_BufferedDevice
{
public:
    INP_Keyboard();

    // The next key event (key code, plus INP_KC_PRESSED when the key went down), or
    // INP_KC_NONE when there is none.
    u32 GetKey();
    // Drops every pending key event, and every press the key map has not shown yet.
    void FlushKeys();
    // Reads the state of all keys into the key map: the keys down now and those that went down
    // since the last read.
    void UpdateKeymap();
    // Nonzero when the key was down at the last UpdateKeymap or went down since the one before;
    // fatal for codes outside 0..119.
    u32 IsKeyDown(INP_KeyCode _keyCode) const;
    // Nonzero when the key was down at the last UpdateKeymap itself: a key pressed and released
    // before it is not held. Fatal for codes outside 0..119.
    u32 IsKeyHeld(INP_KeyCode _keyCode) const;

    // Scan code to key code (INP_KC_NONE outside the table) and back (fatal outside 0..119).
    static INP_KeyCode TranslateDIKtoKC(u32 _scanCode);
    static u32 TranslateKCtoDIK(INP_KeyCode _keyCode);

private:
    // Acquire (INP_Device) drops the events and presses that were pending, so keys pressed
    // while the program was in the background are not delivered.
    void OnAcquired() override;
    // Drops every pending key event and press without telling the key script.
    void DropKeys();
    // Reads the device's state of all keys into _state (256 bytes); _call names the read in
    // the fatal text of an unexpected failure.
    void ReadState(u8* _state, const char* _call);

    u8 m_keyMap[256] = {};
    u8 m_heldMap[256] = {};  // the keys of m_keyMap that were down at its read
#ifdef QV_KEY_SCRIPT
    // Hands the keys due now to the device; a key no keyboard could record waits.
    void PlayScript();

    INP_KeyScript m_script;
    u32 m_waitingKey = INP_KC_NONE;
#endif
};

extern INP_Keyboard* SITO_KEYBOARD;
