// The menu state's logic: entry and exit with their display-mode changes, the sub-states and
// their keys, the three pages' contents and animations, and the setup choices.
#include "brisel_state_menu.h"

#include <cstring>

#include "app.h"
#include "brisel_programdata.h"
#include "brisel_state_benchmark.h"
#include "crt_rand.h"
#include "dsp_display.h"
#include "gui_textmenu.h"
#include "inp_keyboard.h"
#include "os_clock.h"
#include "os_fatal.h"
#include "os_shell.h"
#include "snd_sounddevice.h"

// Leave calls this to choose between switching the display mode and keeping the windowed menu
// mode. As a static function pointer, it can be pointed at another function with the same
// signature before Leave runs.
u32 (*Brisel_State_Menu::s_isFullscreen)() = OS_IsFullscreen;

namespace
{

// The intro holds each of its three pictures for this long. The extro holds each of its pictures
// for EXTRO_PICTURE_SECONDS unless Escape or Return cuts the wait short.
const f32 INTRO_PICTURE_SECONDS = 4.0f;
const f32 EXTRO_PICTURE_SECONDS = 30.0f;
// While a picture waits for its change, it is drawn again at this interval. Each ShowPicture call
// fills both flip buffers.
const f32 PICTURE_REDRAW_SECONDS = 0.9f;

// Volumes passed to PlaySound: clicks are quietest, the other effects play at a quarter, and the
// background music plays at full volume.
const f32 VOLUME_CLICK = 0.125f;
const f32 VOLUME_EFFECT = 0.25f;
const f32 VOLUME_MUSIC = 1.0f;

// Page items are centred on x 320, half the 640-wide menu mode. Hidden pages collapse to y 240,
// half its height.
const f32 PAGE_X = 320.0f;
const f32 PAGE_CENTRE_Y = 240.0f;

// The mode a later menu entry and a windowed run use.
const s32 MENU_WIDTH = 640;
const s32 MENU_HEIGHT = 480;
const s32 MENU_DEPTH = 16;

// Rows per page. SETUP_BACK and RESULT_CONTINUE are row indices inside these counts: setup row 4
// is BACK and result row 14 is CONTINUE.
const s32 MAIN_ITEMS = 4;
const s32 SETUP_ITEMS = 5;
const s32 RESULT_ITEMS = 16;
const s32 SETUP_BACK = 4;
const s32 RESULT_CONTINUE = 14;
const s32 RESULT_MARK = 15;  // only after a run that a focus change, a stop or the plankton off marks

// The y each row moves to when its page is shown, indexed like the rows. Main row 0 is the empty
// item at 150.
const f32 MAIN_Y[MAIN_ITEMS] = {150.0f, 125.0f, 100.0f, 50.0f};
const f32 SETUP_Y[SETUP_ITEMS] = {175.0f, 150.0f, 125.0f, 100.0f, 50.0f};
// Row 15 holds the mark. Its y of 56 lies between AVG FPS at 68 and CONTINUE at 44, so a mark
// appears just above CONTINUE although it is the last row.
const f32 RESULT_Y[RESULT_ITEMS] = {236.0f, 212.0f, 200.0f, 188.0f, 176.0f, 164.0f, 152.0f, 140.0f,
                                    128.0f, 116.0f, 104.0f, 92.0f,  80.0f,  68.0f,  44.0f,  56.0f};
// Hidden result items gather at row 0's y, not at PAGE_CENTRE_Y.
const f32 RESULT_HIDDEN_Y = 236.0f;

// Parallel to TEXTURE_TEXTS: entry i of one labels entry i of the other. CreateSetupMenu copies
// these values into the setup's texture choices.
const s32 TEXTURE_MEGABYTES[Brisel_MenuSetupData::TEXTURE_COUNT] = {8, 16, 24, 32, 40};
const char* const TEXTURE_TEXTS[Brisel_MenuSetupData::TEXTURE_COUNT] = {
    "TEXTURE: 8MB", "TEXTURE: 16MB", "TEXTURE: 24MB", "TEXTURE: 32MB", "TEXTURE: 40MB"};

// The caption of every fatal error raised while the setup page is built, including the errors
// raised by QueryModes.
const char* const SETUP_CAPTION = "Brisel_State_Menu::CreateSetupMenu()";

// Seconds from the OS clock as f32. Every timeout and animation in this file compares values taken
// from here.
f32 Now() { return (f32)OS_Time(); }

// The program's rand() scaled to 0 .. _range.
f32 RandomUpTo(f32 _range) { return (f32)CRT_Rand() * _range / (f32)CRT_RAND_MAX; }

// Only the key-down event of _code matches. The same code without KEY_DOWN_BIT, which is a
// release, is not a press.
u32 IsPressed(u32 _key, u32 _code) { return _key == (_code | Brisel_State_Menu::KEY_DOWN_BIT); }

// Moves items 0.._count-1 of _page to (320, _y[i]) (or all to _sameY when _y is null) and fades
// them to _alpha, over _duration from _now.
void AnimatePage(GUI_TextMenu* _page, s32 _count, const f32* _y, f32 _sameY, f32 _alpha, f32 _now, f32 _duration)
{
    // With no page there is nothing to animate. Items also stop at the page's own count, so unused
    // y entries are ignored.
    if (_page == nullptr)
        return;
    // Bounding the loop by GetNumItems keeps the _y reads inside the rows the page has. A row that
    // yields no item is skipped.
    for (s32 i = 0; i < _count && i < _page->GetNumItems(); ++i) {
        GUI_TextItem* item = _page->GetTextItem(i);
        if (item == nullptr)
            continue;
        GUI_Vector2 position;
        position.x = PAGE_X;
        position.y = _y != nullptr ? _y[i] : _sameY;
        // Both tweens start at _now and last _duration, so movement and fade end together. For
        // example, ShowMainMenu(now, 0.3) brings row 1 to (320, 125) at full alpha after 0.3
        // seconds.
        item->MoveTo(_now, _duration, position);
        item->FadeTo(_now, _duration, _alpha);
    }
}

// Adds _item to row _index of _page, invisible at the page centre.
void AddItem(GUI_TextMenu* _page, s32 _index, GUI_TextItem* _item, const MAT_Vector3& _colour)
{
    GUI_Vector2 centre;
    centre.x = PAGE_X;
    centre.y = PAGE_CENTRE_Y;
    GUI_Vector2 scale;
    scale.x = 1.0f;
    scale.y = 1.0f;
    // An alpha of 0 at the centre keeps a new page invisible until a Show call animates it to its
    // rows.
    _page->AddTextItem(_index, _item, centre, 0.0f, scale, _colour, 0.0f);
}

// A one-value item showing _text cut to _capacity characters: figures of a run (a MIN FPS of
// FLT_MAX after a run under a second) can be longer than a row holds.
GUI_TextItem* MakeCutItem(const char* _text, s32 _capacity)
{
    GUI_TextItem* item = new GUI_TextItem(1, _capacity);
    char cut[256];
    // The limit is the smaller of _capacity and 255, with a negative capacity taken as 0, so the
    // terminator always fits in cut. For example, a capacity of 32 keeps the first 32 characters
    // of a 40-character figure.
    const size_t limit = _capacity < (s32)sizeof(cut) - 1 ? (size_t)(_capacity > 0 ? _capacity : 0) : sizeof(cut) - 1;
    // strnlen stops at the limit, so a longer text is never read past it.
    const size_t length = strnlen(_text, limit);
    memcpy(cut, _text, length);
    cut[length] = '\0';
    item->SetText(0, cut);
    return item;
}

// A one-value item with a fixed text.
GUI_TextItem* MakeItem(const char* _text, s32 _capacity)
{
    // The text is set whole, without cutting. The callers pass only short fixed labels.
    GUI_TextItem* item = new GUI_TextItem(1, _capacity);
    item->SetText(0, _text);
    return item;
}

// Queries the display's modes into _list (QUERY_MODES records); fatal on failure or none.
s32 QueryModes(DSP_ResolutionInfo* _list)
{
    // count goes in as the list's capacity and comes back as the number of modes the display
    // reports.
    s32 count = Brisel_MenuSetupData::QUERY_MODES;
    if (SITO_DISPLAY->QueryResolutions(_list, &count) != 0)
        OS_Fatal(SETUP_CAPTION, "QueryResolution() failed");
    if (count <= 0)
        OS_Fatal(SETUP_CAPTION, "no resolution found");
    // A reported count above the capacity is clamped, so callers never read past the QUERY_MODES
    // records.
    if (count > Brisel_MenuSetupData::QUERY_MODES)
        count = Brisel_MenuSetupData::QUERY_MODES;
    return count;
}

u32 HasPixelShaders()
{
    s32 major = 0;
    s32 minor = 0;
    SITO_DISPLAY->GetPixelShaderVersion(&major, &minor);
    // Any major version of 1 or more counts as pixel shader support. The minor version is not
    // used.
    return major >= 1 ? 1u : 0u;
}

}  // namespace

Brisel_State_Menu::Brisel_State_Menu() {}

Brisel_State_Menu::~Brisel_State_Menu()
{
    // Closed in the reverse of the order BuildMenuScene opens them. ReleaseMenuScene closes both
    // fonts as well.
    m_font2.Close();
    m_font1.Close();
}

void Brisel_State_Menu::Enter()
{
    // Sounds load before the music starts so that m_sampleBackground exists. Without a sound
    // device, PlaySound returns at once in any case.
    LoadSounds();
    if (Brisel_SoundDevice != nullptr)
        PlaySound(m_sampleBackground, VOLUME_MUSIC, 0);
    // Textures are flushed before BuildMenuScene loads the menu's own textures.
    SITO_DISPLAY->Texture_FlushTextures(-1, -1);

    Brisel_ProgramData& data = Brisel_GetProgramData();
    // enterCount is 0 only on the first entry. Because it is incremented below, every later entry
    // is a return from another state.
    if (data.enterCount > 0) {
        // Back from a run: the menu shows in 640x480x16 without FSAA.
        const Brisel_DisplaySettings& display = data.display;
        // The mode is reopened only when the run's settings differ from 640x480x16 with one
        // sample. The reopen passes no multisample bits.
        if (display.width != MENU_WIDTH || display.height != MENU_HEIGHT || display.depth != MENU_DEPTH ||
            display.fsaaSamples != 1) {
            const char* caption = "Brisel_State_Menu::Enter()";
            if (SITO_DISPLAY->CloseResolution() != 0)
                OS_Fatal(caption, "CloseResolution() failed");
            if (SITO_DISPLAY->OpenResolution(MENU_WIDTH, MENU_HEIGHT, MENU_DEPTH, 0) != 0)
                OS_Fatal(caption, "OpenResolution() failed");
        }
        // STATE_MENU_ENTRY makes HandleState_Menu choose between the result page and the main page
        // on the next heartbeat.
        m_subState = STATE_MENU_ENTRY;
    } else {
        // The first entry keeps the mode that start-up opened.
        m_subState = STATE_INTRO_START;
        // This is set before BuildMenuScene because CreateSetupMenu stops with a fatal error when
        // display.pixelShaders is nonzero on hardware without shaders. The first value therefore
        // comes from the hardware itself.
        data.display.pixelShaders = HasPixelShaders();
    }
    m_stateTime = Now();
    ++data.enterCount;
    // The scene is built last, once the display mode is final. CreateResultMenu reads the result
    // of the run that just ended.
    BuildMenuScene();
}

Brisel_State* Brisel_State_Menu::HeartBeat()
{
    // The keymap is updated once per frame, before any handler reads keys.
    SITO_KEYBOARD->UpdateKeymap();
    // Sub-states fall into three ranges with one handler each. A value outside all three stops the
    // program.
    if (m_subState >= STATE_INTRO_START && m_subState <= STATE_INTRO_3)
        return HandleState_Intro();
    if (m_subState >= STATE_MENU_ENTRY && m_subState <= STATE_PAGES)
        return HandleState_Menu();
    if (m_subState >= STATE_EXTRO_START && m_subState <= STATE_EXTRO_3)
        return HandleState_Extro();
    OS_Fatal("Brisel_State_Menu::HeartBeat()", "illegal state");
}

Brisel_State* Brisel_State_Menu::HandleState_Intro()
{
    static const char* const PICTURES[3] = {"gfx\\picture\\intro\\intro_01.tga", "gfx\\picture\\intro\\intro_02.tga",
                                            "gfx\\picture\\intro\\intro_03.tga"};
    const f32 now = Now();
    switch (m_subState) {
    case STATE_INTRO_START:
        // Keys pressed before the intro began are discarded.
        SITO_KEYBOARD->FlushKeys();
        m_stateTime = m_blitTime = now;
        ShowPicture(PICTURES[0]);
        m_subState = STATE_INTRO_1;
        break;
    case STATE_INTRO_1:
    case STATE_INTRO_2:
    case STATE_INTRO_3:
        // Keys are not read: the intro always runs its full length.
        if (m_stateTime + INTRO_PICTURE_SECONDS < now) {
            // After 4 seconds the next picture replaces the current one: a picture shown at 10.0
            // is replaced on the first frame after 14.0. On STATE_INTRO_3 no picture is shown; the
            // sub-state only moves past the intro range.
            m_stateTime = m_blitTime = now;
            if (m_subState < STATE_INTRO_3)
                ShowPicture(PICTURES[m_subState]);
            ++m_subState;
        } else if (m_blitTime + PICTURE_REDRAW_SECONDS < now) {
            // Between changes the same picture is drawn again each time 0.9 seconds pass, for
            // example at 10.9, 11.8 and so on.
            m_blitTime = now;
            ShowPicture(PICTURES[m_subState - STATE_INTRO_1]);
        }
        break;
    default:
        OS_Fatal("Brisel_State_Menu::HandleState_Intro()", "illegal state");
    }
    return this;
}

Brisel_State* Brisel_State_Menu::HandleState_Menu()
{
    const f32 now = Now();
    // The entry step runs for a single frame and draws nothing. Drawing starts on the next
    // heartbeat.
    if (m_subState == STATE_MENU_ENTRY) {
        SITO_KEYBOARD->FlushKeys();
        Brisel_ProgramData& data = Brisel_GetProgramData();
        // A run counts as ended only when the main page started it and the user did not break it
        // off. A broken run returns straight to the main page.
        const u32 runEnded = data.runStarted && data.result.userBreak == 0;
        // This flag is cleared so that a later entry without a new run does not show the results
        // again.
        data.runStarted = 0;
        if (runEnded) {
            ShowResultMenu(now, 0.3f);
            m_currentPage = m_resultPage;
            m_subState = STATE_RESULTS;
        } else {
            ShowMainMenu(now, 0.1f);
            m_currentPage = m_mainPage;
            m_subState = STATE_PAGES;
        }
        m_stateTime = now;
        // The camera and its drift are reset on each entry, once the page has been chosen.
        ResetCamera(now);
        return this;
    }

    // Each frame after the entry draws the scene, title included, before any key is read. Only one
    // key event is read per frame here; the extro drains every key each frame.
    RenderMenu(now, 1);
    const u32 key = SITO_KEYBOARD->GetKey();
    // On the result page only a press of Escape or Return counts. Any other key leaves the results
    // on screen.
    if (m_subState == STATE_RESULTS) {
        if (IsPressed(key, KEY_ESCAPE) || IsPressed(key, KEY_RETURN)) {
            PlayClick();
            RandomDrift(now);
            PlayBuildup();
            HideResultMenu(now, 0.2f);
            ShowMainMenu(now, 0.3f);
            m_currentPage = m_mainPage;
            m_subState = STATE_PAGES;
            m_stateTime = now;
        }
        return this;
    }
    // Release events, which lack KEY_DOWN_BIT, do nothing on the main and setup pages.
    if ((key & KEY_DOWN_BIT) == 0)
        return this;
    // Any key press resets m_stateTime, including a press the page then ignores.
    m_stateTime = now;
    return HandlePageKey(key & ~KEY_DOWN_BIT, now);
}

Brisel_State* Brisel_State_Menu::HandlePageKey(u32 _key, f32 _now)
{
    GUI_TextMenu* page = m_currentPage;
    if (page == nullptr)
        return this;
    // The result page never reaches this method, because HandleState_Menu handles STATE_RESULTS
    // itself.
    const u32 onMain = page == m_mainPage;
    const u32 onSetup = page == m_setupPage;
    // The selection is read before any key moves it, so Return acts on the row that was
    // highlighted when it was pressed.
    const s32 selection = page->GetSelected();

    switch (_key) {
    case KEY_ESCAPE:
        // Escape on the main page starts the extro, as EXIT does. On the setup page it keeps the
        // choices, as BACK does.
        if (onMain) {
            PlayClick();
            RandomDrift(_now);
            m_subState = STATE_EXTRO_START;
        } else if (onSetup) {
            PlayClick();
            RandomDrift(_now);
            PlayBuildup();
            StoreSetupChoices();
            HideSetupMenu(_now, 0.2f);
            ShowMainMenu(_now, 0.3f);
            m_currentPage = m_mainPage;
        }
        break;
    case KEY_RETURN:
        if (onMain) {
            page->NextValue(_now);
            PlayClick();
            RandomDrift(_now);
            // Rows 0 and 1 both start the run, though KEY_UP on row 1 refuses to move to row 0.
            // runStarted tells the next menu entry to show the results.
            if (selection == 0 || selection == 1) {
                Brisel_GetProgramData().runStarted = 1;
                // Returning a new state ends this one. Leave then applies m_setup to the display.
                return new Brisel_State_Benchmark(RUN_SCRIPT);
            }
            if (selection == 2) {
                PlayBuildup();
                HideMainMenu(_now, 0.2f);
                ShowSetupMenu(_now, 0.3f);
                m_currentPage = m_setupPage;
            } else if (selection == 3) {
                m_subState = STATE_EXTRO_START;
            }
        } else if (onSetup) {
            page->NextValue(_now);
            PlayClick();
            RandomDrift(_now);
            // Only BACK leaves the page on Return. On the value rows, Return just advances the
            // value, as Right does.
            if (selection == SETUP_BACK) {
                PlayBuildup();
                StoreSetupChoices();
                HideSetupMenu(_now, 0.2f);
                ShowMainMenu(_now, 0.3f);
                m_currentPage = m_mainPage;
            }
        }
        break;
    case KEY_UP:
        // Row 0 is empty, so Up stops at row 1 and plays the error sound.
        if (onMain && selection == 1) {
            PlayError();  // item 0 is never selectable
        } else if (page->SelectPrevious(_now)) {
            PlayRollover();
            // Up sets a drift target of x 0, y 20..40 and z +40..+80. Down uses the same y range
            // but z -40..-80, so the two keys drift the camera in opposite directions along z.
            const f32 y = RandomUpTo(20.0f) + 20.0f;
            ChangeDrift(_now, 0.0f, y, RandomUpTo(40.0f) + 40.0f);
        } else {
            PlayError();
        }
        break;
    case KEY_DOWN:
        if (page->SelectNext(_now)) {
            PlayRollover();
            const f32 y = RandomUpTo(20.0f) + 20.0f;
            ChangeDrift(_now, 0.0f, y, -40.0f - RandomUpTo(40.0f));
        } else {
            PlayError();
        }
        break;
    case KEY_LEFT:
    case KEY_RIGHT:
        // Left and Right cycle values only on setup rows 0..3. The choice stays in the page until
        // StoreSetupChoices copies it out.
        if (onSetup && selection != SETUP_BACK) {
            if (_key == KEY_LEFT)
                page->PreviousValue(_now);
            else
                page->NextValue(_now);
            PlayClick();
            RandomDrift(_now);
        }
        break;
    default:
        break;
    }
    return this;
}

Brisel_State* Brisel_State_Menu::HandleState_Extro()
{
    static const char* const PICTURES[3] = {"gfx\\picture\\mockup\\mock01.tga", "gfx\\picture\\mockup\\mock02.tga",
                                            "gfx\\picture\\mockup\\mock03.tga"};
    // Every queued key is drained each frame, so a press at any moment skips the current picture
    // at once.
    u32 confirmed = 0;
    for (u32 key = SITO_KEYBOARD->GetKey(); key != KEY_NONE; key = SITO_KEYBOARD->GetKey())
        if (IsPressed(key, KEY_ESCAPE) || IsPressed(key, KEY_RETURN))
            confirmed = 1;

    const f32 now = Now();
    switch (m_subState) {
    case STATE_EXTRO_START:
        // The start step flushes keys again and ignores any confirmation read on its own frame.
        SITO_KEYBOARD->FlushKeys();
        m_stateTime = m_blitTime = now;
        ShowPicture(PICTURES[0]);
        m_subState = STATE_EXTRO_1;
        break;
    case STATE_EXTRO_1:
    case STATE_EXTRO_2:
    case STATE_EXTRO_3:
        // Each picture waits 30 seconds or for a press of Escape or Return. From STATE_EXTRO_3 the
        // method returns nullptr instead of this.
        if (m_stateTime + EXTRO_PICTURE_SECONDS < now || confirmed) {
            if (m_subState == STATE_EXTRO_3)
                return nullptr;
            m_stateTime = m_blitTime = now;
            ShowPicture(PICTURES[m_subState - STATE_EXTRO_START]);
            ++m_subState;
        } else if (m_blitTime + PICTURE_REDRAW_SECONDS < now) {
            m_blitTime = now;
            ShowPicture(PICTURES[m_subState - STATE_EXTRO_1]);
        }
        break;
    default:
        OS_Fatal("Brisel_State_Menu::HandleState_Extro()", "illegal state");
    }
    return this;
}

void Brisel_State_Menu::Leave()
{
    // The scene and sounds are released first in every case, including the fatal-error path below.
    ReleaseMenuScene();
    FreeSounds();
    if (SITO_DISPLAY != nullptr)
        SITO_DISPLAY->Texture_FlushTextures(-1, -1);

    // After a fatal error the clean-up only releases: switching the mode could stop the
    // program a second time and hide the error that ended it.
    if (Brisel_EmergencyCleanupDone)
        return;
    if (m_subState == STATE_EXTRO_3)
        return;  // the user exits: nothing to apply

    Brisel_ProgramData& data = Brisel_GetProgramData();
    Brisel_DisplaySettings& display = data.display;
    // Choices made on the setup page reach m_setup only through BACK or Escape. These are the only
    // ways back to the main page and its run rows.
    const Brisel_MenuSetupData::Mode& mode = m_setup.modes[m_setup.chosenMode];
    const s32 fsaa = m_setup.fsaaValues[m_setup.chosenFsaa];
    if (s_isFullscreen()) {
        const char* caption = "Brisel_State_Menu::Leave()";
        s32 width = 0;
        s32 height = 0;
        s32 depth = 0;
        SITO_DISPLAY->GetMode(&width, &height, &depth);
        // The reopen is skipped only when both the chosen mode and the current display are
        // 640x480x16 without multisampling.
        const u32 menuModeChosen =
            mode.width == MENU_WIDTH && mode.height == MENU_HEIGHT && mode.depth == MENU_DEPTH && fsaa == 1;
        const u32 displayInMenuMode = width == MENU_WIDTH && height == MENU_HEIGHT && depth == MENU_DEPTH &&
                                      SITO_DISPLAY->GetMultisampleType() == 0;
        if (menuModeChosen && displayInMenuMode) {
            display.width = MENU_WIDTH;
            display.height = MENU_HEIGHT;
            display.depth = MENU_DEPTH;
            display.fsaaSamples = 1;
        } else {
            u32 bits = 0;
            // A count of n samples maps to multisample bit n-1, the same bit CreateSetupMenu read
            // the counts from. For example, 4 samples give 1 << 3 = 8, and one sample gives no
            // bits.
            if (fsaa >= 2 && fsaa <= 16)
                bits = 1u << (fsaa - 1);
            else if (fsaa != 1)
                OS_Fatal(caption, "illegal fsaa mode");
            display.fsaaSamples = fsaa;
            if (SITO_DISPLAY->CloseResolution() != 0)
                OS_Fatal(caption, "CloseResolution() failed");
            if (SITO_DISPLAY->OpenResolution(mode.width, mode.height, mode.depth, bits) != 0)
                OS_Fatal(caption, "OpenResolution() failed");
            display.width = mode.width;
            display.height = mode.height;
            display.depth = mode.depth;
        }
    } else {
        // A window keeps its display whatever mode was chosen.
        display.width = MENU_WIDTH;
        display.height = MENU_HEIGHT;
        display.depth = MENU_DEPTH;
        display.fsaaSamples = 1;
    }
    // The texture size and pixel shader choice are stored in both fullscreen and windowed mode.
    display.textureMegabytes = m_setup.textureValues[m_setup.chosenTexture];
    display.pixelShaders = (u32)m_setup.pixelShaderValues[m_setup.chosenPixelShader];
}

void Brisel_State_Menu::ShowMainMenu(f32 _now, f32 _duration)
{
    AnimatePage(m_mainPage, MAIN_ITEMS, MAIN_Y, 0.0f, 1.0f, _now, _duration);
    if (m_mainPage == nullptr)
        return;
    // The item selected before returns to normal at once, and "QUORVEX&" is highlighted at once.
    m_mainPage->SelectItem(m_mainPage->GetSelected(), _now);
    m_mainPage->SelectItem(1, 0.0f);
}

void Brisel_State_Menu::HideMainMenu(f32 _now, f32 _duration)
{
    // Hiding collapses every row to the page centre and fades it out over the same duration.
    AnimatePage(m_mainPage, MAIN_ITEMS, nullptr, PAGE_CENTRE_Y, 0.0f, _now, _duration);
}

void Brisel_State_Menu::ShowSetupMenu(f32 _now, f32 _duration)
{
    AnimatePage(m_setupPage, SETUP_ITEMS, SETUP_Y, 0.0f, 1.0f, _now, _duration);
    if (m_setupPage != nullptr)
        m_setupPage->SelectItem(m_setupPage->GetSelected(), _now);
}

void Brisel_State_Menu::HideSetupMenu(f32 _now, f32 _duration)
{
    AnimatePage(m_setupPage, SETUP_ITEMS, nullptr, PAGE_CENTRE_Y, 0.0f, _now, _duration);
}

void Brisel_State_Menu::ShowResultMenu(f32 _now, f32 _duration)
{
    AnimatePage(m_resultPage, RESULT_ITEMS, RESULT_Y, 0.0f, 1.0f, _now, _duration);
    // The result page always opens with CONTINUE selected, whatever was selected before.
    if (m_resultPage != nullptr)
        m_resultPage->SelectItem(RESULT_CONTINUE, _now);
}

void Brisel_State_Menu::HideResultMenu(f32 _now, f32 _duration)
{
    AnimatePage(m_resultPage, RESULT_ITEMS, nullptr, RESULT_HIDDEN_Y, 0.0f, _now, _duration);
}

GUI_TextMenu* Brisel_State_Menu::CreateMainMenu(GFX_Font* _font, s32 _sizeExponent, s32 _textureId)
{
    // Row 0's empty text belongs to the row that KEY_UP keeps unselectable.
    static const char* const TEXTS[MAIN_ITEMS] = {"", "QUORVEX&", "SETUP", "EXIT"};
    GUI_TextMenu* page = new GUI_TextMenu();
    page->AllocateRessrources(_sizeExponent, _font);
    // The capacity is read only after AllocateRessrources, which sizes the page from _sizeExponent
    // and the font.
    const s32 capacity = page->GetTextCapacity();
    const MAT_Vector3 red(1.0f, 0.0f, 0.0f);
    for (s32 i = 0; i < MAIN_ITEMS; ++i)
        AddItem(page, i, MakeItem(TEXTS[i], capacity), red);
    // The texture is created once all rows exist. Row 0 starts selected, and ShowMainMenu later
    // moves the selection to row 1.
    page->CreateTextureInHardware(_textureId);
    page->SelectItem(0, 0.0f);
    return page;
}

GUI_TextMenu* Brisel_State_Menu::CreateResultMenu(GFX_Font* _font, s32 _sizeExponent, s32 _textureId)
{
    const Brisel_ResultRecord& result = Brisel_GetProgramData().result;
    GUI_TextMenu* page = new GUI_TextMenu();
    page->AllocateRessrources(_sizeExponent, _font);
    const s32 capacity = page->GetTextCapacity();
    const MAT_Vector3 grey(0.7f, 0.7f, 0.7f);
    const MAT_Vector3 white(1.0f, 1.0f, 1.0f);

    // OS_Format's one buffer: each text is copied into its item before the next is formatted.
    s32 row = 0;
    // add places each text on the next row, so the order of the calls sets the row numbers. The
    // fifteenth call, CONTINUE, lands on RESULT_CONTINUE 14 and is the only white row; adding or
    // removing a line shifts it.
    auto add = [&](const char* _text) {
        AddItem(page, row, MakeCutItem(_text, capacity), row == RESULT_CONTINUE ? white : grey);
        ++row;
    };
    add("QUORVEX V2.1 RESULTS");
    add(OS_Format("RESOLUTION : %dx%dx%d", result.width, result.height, result.depth));
    add(result.fsaaSamples > 1 ? OS_Format("FSAA : %d SAMPLE", result.fsaaSamples) : "FSAA : NONE");
    add(result.pixelShaders ? "PIXELSHADER : YES" : "PIXELSHADER : NO");
    add(OS_Format("TEXTURE : %dMB", result.textureMegabytes));
    add(OS_Format("SECONDS : %.2f", (f64)result.seconds));
    // The counters keep "%d": an unset minimum reads -1.
    add(OS_Format("NUM POLYS : %d", (s32)result.polygons));
    add(OS_Format("MIN POLY/F : %d", (s32)result.minPolygonsPerFrame));
    add(OS_Format("MAX POLY/F : %d", (s32)result.maxPolygonsPerFrame));
    add(OS_Format("MIN POLY/S : %d", (s32)result.minPolygonsPerSecond));
    add(OS_Format("MAX POLY/S : %d", (s32)result.maxPolygonsPerSecond));
    add(OS_Format("MIN FPS : %.1f", (f64)result.minFps));
    add(OS_Format("MAX FPS : %.1f", (f64)result.maxFps));
    add(OS_Format("AVG FPS : %.1f", (f64)result.avgFps));
    add("CONTINUE");
    // Between the figures and CONTINUE: the marks that the results file gives as its warning lines,
    // in one row of the page's 32 characters.
    static const char* const MARKS[8] = {
        nullptr,                            // none
        "INVALID DUE TO FOCUS CHANGE",      // focus
        "INVALID DUE TO PROCESS STOP",      // stop
        "INVALID: FOCUS CHANGE AND STOP",   // focus, stop
        "INVALID DUE TO PLANKTON OFF",      // plankton
        "INVALID: FOCUS AND PLANKTON OFF",  // focus, plankton
        "INVALID: STOP AND PLANKTON OFF",   // stop, plankton
        "INVALID: FOCUS, STOP, PLANKTON",   // all three
    };
    // Each flag adds one bit: focus 1, stop 2, plankton 4. For example, a focus change with the
    // plankton off picks entry 5, and a clean run picks entry 0, which has no mark.
    const char* mark = MARKS[(result.focusChanged ? 1 : 0) | (result.stopped ? 2 : 0) | (result.planktonOff ? 4 : 0)];
    if (mark != nullptr)
        AddItem(page, RESULT_MARK, MakeCutItem(mark, capacity), MAT_Vector3(1.0f, 0.0f, 0.0f));

    page->CreateTextureInHardware(_textureId);
    page->SelectItem(RESULT_CONTINUE, 0.0f);
    return page;
}

GUI_TextMenu* Brisel_State_Menu::CreateSetupMenu(GFX_Font* _font, s32 _sizeExponent, s32 _textureId,
                                                 Brisel_MenuSetupData* _setup)
{
    const Brisel_DisplaySettings& display = Brisel_GetProgramData().display;
    DSP_ResolutionInfo list[Brisel_MenuSetupData::QUERY_MODES];

    // Display modes: the chosen one is the last equal to the settings, else the first.
    _setup->modeCount = QueryModes(list);
    _setup->chosenMode = 0;
    for (s32 i = 0; i < _setup->modeCount; ++i) {
        Brisel_MenuSetupData::Mode& mode = _setup->modes[i];
        mode.width = (s32)list[i].width;
        mode.height = (s32)list[i].height;
        mode.depth = (s32)list[i].bitsPerPixel;
        if (mode.width == display.width && mode.height == display.height && mode.depth == display.depth)
            _setup->chosenMode = i;
    }

    // FSAA: none, then every sample count the first mode offers.
    QueryModes(list);
    _setup->fsaaCount = 0;
    _setup->fsaaValues[_setup->fsaaCount++] = 1;
    for (s32 samples = 2; samples <= 16; ++samples)
        if (list[0].multisampleBits & (1u << (samples - 1)))
            _setup->fsaaValues[_setup->fsaaCount++] = samples;
    _setup->chosenFsaa = 0;
    // As with the modes, the last match wins. Index 0, NONE, stays chosen when the display's
    // sample count is not offered.
    for (s32 i = 0; i < _setup->fsaaCount; ++i)
        if (_setup->fsaaValues[i] == display.fsaaSamples)
            _setup->chosenFsaa = i;

    _setup->textureCount = Brisel_MenuSetupData::TEXTURE_COUNT;
    // The -1 start detects a display texture size outside 8, 16, 24, 32 and 40 MB.
    _setup->chosenTexture = -1;
    for (s32 i = 0; i < _setup->textureCount; ++i) {
        _setup->textureValues[i] = TEXTURE_MEGABYTES[i];
        if (TEXTURE_MEGABYTES[i] == display.textureMegabytes)
            _setup->chosenTexture = i;
    }
    if (_setup->chosenTexture < 0)
        OS_Fatal(SETUP_CAPTION, "illegal texture cache size");

    _setup->pixelShaderValues[0] = 0;
    _setup->pixelShaderValues[1] = 1;
    // YES is offered only with hardware support, and a stored YES without that support is fatal.
    _setup->pixelShaderCount = HasPixelShaders() ? 2 : 1;
    if (display.pixelShaders == 0)
        _setup->chosenPixelShader = 0;
    else if (_setup->pixelShaderCount == 2)
        _setup->chosenPixelShader = 1;
    else
        OS_Fatal(SETUP_CAPTION, "illegal pixelshader mode");

    GUI_TextMenu* page = new GUI_TextMenu();
    page->AllocateRessrources(_sizeExponent, _font);
    const s32 capacity = page->GetTextCapacity();
    const MAT_Vector3 red(1.0f, 0.0f, 0.0f);

    // Each setup row holds one text per choice, in the index order of m_setup's arrays. An item's
    // value index therefore equals the choice index.
    GUI_TextItem* modes = new GUI_TextItem(_setup->modeCount, capacity);
    for (s32 i = 0; i < _setup->modeCount; ++i) {
        const Brisel_MenuSetupData::Mode& mode = _setup->modes[i];
        modes->SetText(i, OS_Format("DISPLAY: %dx%dx%d", mode.width, mode.height, mode.depth));
    }
    AddItem(page, 0, modes, red);

    GUI_TextItem* fsaa = new GUI_TextItem(_setup->fsaaCount, capacity);
    for (s32 i = 0; i < _setup->fsaaCount; ++i)
        fsaa->SetText(i,
                      _setup->fsaaValues[i] == 1 ? "FSAA: NONE" : OS_Format("FSAA: %d SAMPLES", _setup->fsaaValues[i]));
    AddItem(page, 1, fsaa, red);

    GUI_TextItem* texture = new GUI_TextItem(_setup->textureCount, capacity);
    for (s32 i = 0; i < _setup->textureCount; ++i)
        texture->SetText(i, TEXTURE_TEXTS[i]);
    AddItem(page, 2, texture, red);

    GUI_TextItem* shaders = new GUI_TextItem(_setup->pixelShaderCount, capacity);
    for (s32 i = 0; i < _setup->pixelShaderCount; ++i)
        shaders->SetText(i, _setup->pixelShaderValues[i] != 0 ? "PIXELSHADER: YES" : "PIXELSHADER: NO");
    AddItem(page, 3, shaders, red);

    AddItem(page, SETUP_BACK, MakeItem("BACK", capacity), red);

    page->CreateTextureInHardware(_textureId);
    page->SelectItem(0, 0.0f);
    // Each value row starts on the choice stored in _setup.
    page->GetTextItem(0)->SetValue(_setup->chosenMode);
    page->GetTextItem(1)->SetValue(_setup->chosenFsaa);
    page->GetTextItem(2)->SetValue(_setup->chosenTexture);
    page->GetTextItem(3)->SetValue(_setup->chosenPixelShader);
    return page;
}

void Brisel_State_Menu::StoreSetupChoices()
{
    if (m_setupPage == nullptr)
        return;
    // Rows are read by index, so this order must match the rows built in CreateSetupMenu.
    m_setup.chosenMode = m_setupPage->GetTextItem(0)->GetCurrentValue();
    m_setup.chosenFsaa = m_setupPage->GetTextItem(1)->GetCurrentValue();
    m_setup.chosenTexture = m_setupPage->GetTextItem(2)->GetCurrentValue();
    m_setup.chosenPixelShader = m_setupPage->GetTextItem(3)->GetCurrentValue();
}

// Each effect goes through PlaySound, which does nothing when there is no sound device or no
// sample.
void Brisel_State_Menu::PlayClick() { PlaySound(m_sampleClick, VOLUME_CLICK); }
void Brisel_State_Menu::PlayBuildup() { PlaySound(m_sampleBuildup, VOLUME_EFFECT); }
void Brisel_State_Menu::PlayError() { PlaySound(m_sampleError, VOLUME_EFFECT); }
void Brisel_State_Menu::PlayRollover() { PlaySound(m_sampleRollover, VOLUME_EFFECT); }

void Brisel_State_Menu::RandomDrift(f32 _now)
{
    // One rand() per component, in order.
    const f32 x = RandomUpTo(80.0f) - 40.0f;
    const f32 y = RandomUpTo(80.0f) - 40.0f;
    const f32 z = RandomUpTo(80.0f) - 40.0f;
    // Each component lies in -40..40. For example, a rand() at a quarter of CRT_RAND_MAX gives 20
    // - 40 = -20.
    ChangeDrift(_now, x, y, z);
}
