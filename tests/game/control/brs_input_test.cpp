// The input collector: key events with and without modifiers, the full ring, the mouse, the
// joystick's axes, point of view and buttons, and missing devices.
#include "brs_input.h"

#include <memory>
#include <vector>

#include "inp_fixture.h"
#include "inp_keyboard.h"
#include "inp_mouse.h"

namespace
{

struct Entry
{
    // For the raw key entries, reported under action 998, pressed holds the keyboard's code for
    // the key, with DOWN set on a press. For bound actions it is 1 on a press and 0 on a release.
    u32 action, pressed;
    f32 value;
    // The defaulted comparison checks all three fields, so an expected list must match every field
    // and the order.
    bool operator==(const Entry& _other) const = default;
};
using Entries = std::vector<Entry>;

// gtest uses this overload to print a failing Entry. It prints pressed in hex so the DOWN bit is
// easy to see.
void PrintTo(const Entry& _entry, std::ostream* _out)
{
    *_out << "{" << _entry.action << ", 0x" << std::hex << _entry.pressed << std::dec << ", " << _entry.value << "}";
}

// Takes the pending actions out of _input in the order they were collected, until TakeAction
// reports none. Afterwards the input is empty, so a later Drain sees only newer events.
Entries Drain(BRS_Input& _input)
{
    Entries entries;
    BRS_Action action;
    while (_input.TakeAction(&action))
        entries.push_back({action.action, action.pressed, action.value});
    return entries;
}

class BrsInputTest : public INP_TestBase
{
protected:
    void SetUp() override
    {
        // Stops SetUp if the base setup failed, before a keyboard is built on top of it.
        ASSERT_NO_FATAL_FAILURE(INP_TestBase::SetUp());
        m_keyboard.reset(new INP_Keyboard());
        // BRS_Input reads the keyboard through this global, so it is set before any test builds an
        // input.
        SITO_KEYBOARD = m_keyboard.get();
    }
    void TearDown() override
    {
        // The globals are cleared before the keyboard they point to is destroyed. Mouse and
        // joystick are cleared too, because a test may point them at its own objects.
        SITO_KEYBOARD = nullptr;
        SITO_MOUSE = nullptr;
        SITO_JOYSTICK = nullptr;
        m_keyboard.reset();
        INP_TestBase::TearDown();
    }

    std::unique_ptr<INP_Keyboard> m_keyboard;
};

// High bit of the pressed field in raw 998 entries, set when the key went down.
const u32 DOWN = 0x80000000u;

TEST_F(BrsInputTest, KeyOneWithoutAndWithAModifier)
{
    BRS_Input input;
    // Key 1, slot 0 (no modifier held), gives action 300.
    input.SetKeyBinding(1, 0, 300);
    PushKey(SDL_SCANCODE_1, true);
    PushKey(SDL_SCANCODE_1, false);
    Pump();
    m_keyboard->UpdateKeymap();
    input.CollectKeyboard();
    // Each key event gives a raw 998 entry followed by its bound action. A press and a release
    // therefore give four entries.
    EXPECT_EQ(Entries({{998, 1 | DOWN, 0}, {300, 1, 0}, {998, 1, 0}, {300, 0, 0}}), Drain(input));

    // Left Shift held: slot 5 of key 1 is unbound and slot 0 is not used.
    PushKey(SDL_SCANCODE_LSHIFT, true);
    Pump();
    m_keyboard->UpdateKeymap();
    // Throws away anything pending, so the next check sees only the key 1 press.
    Drain(input);
    // Empties the keyboard's queue so the Shift press is not collected again. The key map read
    // above still has Shift down.
    while (m_keyboard->GetKey() != INP_KC_NONE) {
    }
    PushKey(SDL_SCANCODE_1, true);
    Pump();
    // No UpdateKeymap here, so the combination uses the last key map read, where Shift is held.
    input.CollectKeyboard();
    // Only the raw entry appears: while a modifier is held, slot 0 is skipped, and slot 5 has no
    // action.
    EXPECT_EQ(Entries({{998, 1 | DOWN, 0}}), Drain(input));
}

TEST_F(BrsInputTest, ModifierSlotsFireInTheirOrder)
{
    BRS_Input input;
    for (s32 slot = 0; slot < BRS_Input::KEY_SLOTS; ++slot)
        input.SetKeyBinding(1, slot, 100 + (u32)slot);
    for (SDL_Scancode modifier : {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL,
                                  SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT})
        PushKey(modifier, true);
    Pump();
    m_keyboard->UpdateKeymap();
    while (m_keyboard->GetKey() != INP_KC_NONE) {
    }
    PushKey(SDL_SCANCODE_1, true);
    Pump();
    input.CollectKeyboard();
    // With all six held, every modifier slot fires but slot 0 does not. The order is Alt, Shift,
    // Ctrl (slots 1, 2, 5, 6, 3, 4), left before right. Only presses appear, since key 1 is never
    // released.
    EXPECT_EQ(
        Entries({{998, 1 | DOWN, 0}, {101, 1, 0}, {102, 1, 0}, {105, 1, 0}, {106, 1, 0}, {103, 1, 0}, {104, 1, 0}}),
        Drain(input));
}

// What a key press combines with is the modifiers held at the frame's key map read: a modifier
// tapped and let go before the key, all between two reads, leaves the key's plain action, once;
// one still held at the read gives its own slot's action instead.
TEST_F(BrsInputTest, AModifierLetGoBeforeTheKeyLeavesThePlainActionOnce)
{
    // Each row has the scan code pushed, the code the keyboard reports for it in raw entries, and
    // the slot it selects for key 1.
    const struct
    {
        SDL_Scancode scanCode;
        u32 keyCode;
        s32 slot;
    } modifiers[] = {
        {SDL_SCANCODE_LALT, 55, 1},   {SDL_SCANCODE_RALT, 106, 2},  {SDL_SCANCODE_LCTRL, 28, 3},
        {SDL_SCANCODE_RCTRL, 102, 4}, {SDL_SCANCODE_LSHIFT, 41, 5}, {SDL_SCANCODE_RSHIFT, 53, 6},
    };
    for (const auto& modifier : modifiers) {
        SCOPED_TRACE(modifier.keyCode);
        BRS_Input input;
        input.SetKeyBinding(1, 0, 300);
        input.SetKeyBinding(1, modifier.slot, 100 + (u32)modifier.slot);
        const u32 slotAction = 100 + (u32)modifier.slot;

        PushKey(modifier.scanCode, true);
        PushKey(modifier.scanCode, false);
        PushKey(SDL_SCANCODE_1, true);
        PushKey(SDL_SCANCODE_1, false);
        Pump();
        m_keyboard->UpdateKeymap();
        ASSERT_NE(0u, m_keyboard->IsKeyDown(modifier.keyCode));  // the tap shows in the key map
        input.CollectKeyboard();
        EXPECT_EQ(Entries({{998, modifier.keyCode | DOWN, 0},
                           {998, modifier.keyCode, 0},
                           {998, 1 | DOWN, 0},
                           {300, 1, 0},
                           {998, 1, 0},
                           {300, 0, 0}}),
                  Drain(input));

        // Held at the read: the modifier's slot, not the plain action.
        PushKey(modifier.scanCode, true);
        PushKey(SDL_SCANCODE_1, true);
        PushKey(SDL_SCANCODE_1, false);
        Pump();
        m_keyboard->UpdateKeymap();
        input.CollectKeyboard();
        EXPECT_EQ(Entries({{998, modifier.keyCode | DOWN, 0},
                           {998, 1 | DOWN, 0},
                           {slotAction, 1, 0},
                           {998, 1, 0},
                           {slotAction, 0, 0}}),
                  Drain(input));
        // Lets go of the modifier and flushes the keyboard, so the next row starts with no key
        // held or queued.
        PushKey(modifier.scanCode, false);
        Pump();
        m_keyboard->FlushKeys();
    }
}

TEST_F(BrsInputTest, AFullRingDropsNewEntriesNeverOldOnes)
{
    const struct
    {
        // Each row first puts this many mouse moves in the 64-entry ring, then a key press that
        // needs two entries. With 62 both fit; with 63 only the raw entry fits and action 300 is
        // dropped; with 64 neither fits.
        s32 pending;
        Entries last;
    } rows[] = {
        {62, {{998, 1 | DOWN, 0}, {300, 1, 0}}},
        {63, {{998, 1 | DOWN, 0}}},
        {64, {{77, 0, 1}}},  // the whole key event is skipped
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pending);
        BRS_Input input;
        input.SetKeyBinding(1, 0, 300);
        input.SetMouseAxisBinding(0, 77);
        for (s32 i = 0; i < row.pending; ++i)
            input.CollectMouseEvent({INP_MOUSE_MOVE_X, 1});
        PushKey(SDL_SCANCODE_1, true);
        Pump();
        m_keyboard->UpdateKeymap();
        input.CollectKeyboard();
        // The ring never holds more than 64, whatever the row.
        EXPECT_EQ(64, input.GetCount());
        const Entries all = Drain(input);
        ASSERT_EQ(64u, all.size());
        // The oldest mouse move is still first: when the ring is full, incoming entries are
        // dropped, not old ones.
        EXPECT_EQ(Entry({77, 0, 1}), all.front());
        EXPECT_EQ(row.last, Entries(all.end() - (s32)row.last.size(), all.end()));
        // The ring goes on after wrapping.
        input.CollectMouseEvent({INP_MOUSE_MOVE_X, (u32)-3});
        EXPECT_EQ(Entries({{77, 0, -3}}), Drain(input));
    }
}

TEST_F(BrsInputTest, MouseAxesButtonsAndTheIllegalType)
{
    BRS_Input input;
    // Types 0 to 5 are all accepted, and with the default bindings none makes an entry.
    for (u32 type = 0; type <= 5; ++type)
        input.CollectMouseEvent({type, 1});
    EXPECT_TRUE(Drain(input).empty());  // the defaults bind nothing

    // Axis 0 (the x move) goes to 10, axis 2 (the wheel, as the results show) to 12, and mouse
    // button 1 to 20.
    input.SetMouseAxisBinding(0, 10);
    input.SetMouseAxisBinding(2, 12);
    input.SetMouseButtonBinding(1, 20);
    input.CollectMouseEvent({INP_MOUSE_MOVE_X, (u32)-4});
    input.CollectMouseEvent({INP_MOUSE_MOVE_Y, 9});  // unbound
    input.CollectMouseEvent({INP_MOUSE_WHEEL, 120});
    input.CollectMouseEvent({INP_MOUSE_BUTTON_DOWN, 1});
    input.CollectMouseEvent({INP_MOUSE_BUTTON_UP, 1});
    input.CollectMouseEvent({INP_MOUSE_BUTTON_DOWN, 0});  // unbound
    input.CollectMouseEvent({INP_MOUSE_BUTTON_DOWN, 7});  // no such button
    input.CollectMouseEvent({INP_MOUSE_OTHER, 1});
    // Only the bound axes and button 1 make entries. Axis values pass through unchanged; buttons
    // give 1 and then 0, with value 0.
    EXPECT_EQ(Entries({{10, 0, -4}, {12, 0, 120}, {20, 1, 0}, {20, 0, 0}}), Drain(input));
    // Type 6, one past the accepted range, stops the run with a fatal error.
    EXPECT_FATAL(input.CollectMouseEvent({6, 0}), "BRS_Input::CollectMouse()", "illegal mouse event");
}

TEST_F(BrsInputTest, MissingDevicesCollectNothing)
{
    // Removes the keyboard SetUp installed; TearDown clears it again either way.
    SITO_KEYBOARD = nullptr;
    BRS_Input input;
    // No joystick global is set here, so the input finds no joystick.
    EXPECT_EQ(0u, input.IsJoystickPresent());
    input.SetKeyBinding(1, 0, 300);
    input.SetJoystickBinding(0, 1);
    PushKey(SDL_SCANCODE_1, true);
    Pump();
    input.CollectKeyboard();
    input.CollectJoystick();
    input.CollectMouse();
    // Bindings alone make nothing when there is no device.
    EXPECT_EQ(0, input.GetCount());
}

TEST_F(BrsInputTest, JoystickAxesEveryStepPointOfViewAndButtons)
{
    TST_Joystick controller;
    ASSERT_NO_FATAL_FAILURE(controller.Start());
    // Skips the test when a real controller is attached.
    if (controller.RealController())
        GTEST_SKIP() << "a game controller is attached";
    ASSERT_NO_FATAL_FAILURE(controller.Attach(3, 4, 1));
    INP_Joystick joystick;
    SITO_JOYSTICK = &joystick;
    BRS_Input input;
    ASSERT_EQ(1u, input.IsJoystickPresent());
    input.SetJoystickBinding(0, 0);  // x: heading
    input.SetJoystickBinding(2, 2);  // z: throttle (the device has a third axis)
    // Index 3 answers the point of view's up and index 6 its right, as the hat rows below show.
    input.SetJoystickBinding(3, 202);
    input.SetJoystickBinding(6, 201);
    input.SetJoystickButtonBinding(2, 11);

    input.CollectJoystick();
    input.CollectJoystick();  // the stick did not move: the axes come again
    // Axes give an entry on every collect, moved or not; the centred virtual stick reads 0.
    EXPECT_EQ(Entries({{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}}), Drain(input));

    // Unbinding the axes keeps their every-collect entries out of the hat and button results.
    input.SetJoystickBinding(0, BRS_UNBOUND);
    input.SetJoystickBinding(2, BRS_UNBOUND);
    const struct
    {
        Uint8 hat;
        Entries expected;
    } hats[] = {
        {SDL_HAT_UP, {{202, 1, 0}}},
        {SDL_HAT_RIGHTUP, {}},  // a diagonal: nothing
        {SDL_HAT_RIGHT, {{202, 0, 0}, {201, 1, 0}}},
        {SDL_HAT_LEFT, {}},  // unbound direction: nothing, east still held
        {SDL_HAT_CENTERED, {{201, 0, 0}}},
        {SDL_HAT_CENTERED, {}},
    };
    // Each row sets the hat and expects only the changes. A direction is pressed when it starts
    // and released when another bound direction, or centre, replaces it. Diagonal and unbound
    // positions leave the held direction as it is.
    for (const auto& row : hats) {
        SCOPED_TRACE((int)row.hat);
        SDL_JoystickSetVirtualHat(controller.Virtual(), 0, row.hat);
        Pump();
        input.CollectJoystick();
        EXPECT_EQ(row.expected, Drain(input));
    }

    SDL_JoystickSetVirtualButton(controller.Virtual(), 2, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(controller.Virtual(), 1, SDL_PRESSED);  // unbound
    Pump();
    input.CollectJoystick();
    // The second collect, with the button still held, adds nothing: buttons report only changes,
    // unlike axes.
    input.CollectJoystick();
    SDL_JoystickSetVirtualButton(controller.Virtual(), 2, SDL_RELEASED);
    Pump();
    input.CollectJoystick();
    EXPECT_EQ(Entries({{11, 1, 0}, {11, 0, 0}}), Drain(input));
    // Cleared before the local joystick goes out of scope at the end of the test.
    SITO_JOYSTICK = nullptr;
}

}  // namespace
