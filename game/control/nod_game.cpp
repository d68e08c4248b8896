// The game controller: input to actions, actions to messages, and the Game_* messages.
#include "nod_game.h"

#include <cstdint>
#include <cstring>

#include "brisel_renderer.h"
#include "brisel_soundsystem.h"
#include "dsp_display.h"
#include "inp_keyboard.h"
#include "nod_camera.h"
#include "nod_console.h"
#include "nod_gamereplicator.h"
#include "nod_hud.h"
#include "nod_message.h"
#include "nod_player.h"
#include "os_clock.h"
#include "os_fatal.h"
#include "os_string.h"

// The game controller: each HeartBeat drains keyboard, joystick and mouse through m_input and
// hands every pending action to HandleAction before the base node's heartbeat runs. While the
// console is open only the console key, to close it, and raw key events, as NOD_Console_Input, get
// through; otherwise player commands become NOD_Player_Input messages, and the camera, display and
// screenshot actions are acted on here. The player, camera and console are set by Game_Set*
// messages, held in handles and fetched again at each use, so a node that has gone reads as null.
// ProcessMessage forwards entering and leaving the simulation to every son and applies the Game_*
// messages to the renderer, the sound system and the script directory.
RTI_IMPLEMENT_CLASS(NOD_Game, "NOD_Node")

void NOD_Game::RegisterStreamCreator()
{
    // Attaches CreateFromStream to this class's definition.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Game::CreateFromStream);
}

namespace
{
// The camera placement of follow mode: distance and the two relative angles.
constexpr f32 FOLLOW_DISTANCE = 20.0f;
constexpr f32 FOLLOW_ALPHA = 0.0f;
constexpr f32 FOLLOW_BETA = -0.5f;
// The camera always follows or looks from this path, not from whatever node m_player holds.
constexpr const char* PLAYER_PATH = "/player1";

// The commands of the player actions; null for the other actions.
const char* PlayerCommand(u32 _action)
{
    switch (_action) {
    case BRS_ACTION_HEAD:
        return "head";
    case BRS_ACTION_PITCH:
        return "pitch";
    case BRS_ACTION_THROTTLE:
        return "throttle";
    case BRS_ACTION_LAUNCH:
        return "launch";
    case BRS_ACTION_EJECT_BUZZER:
        return "ejectbuzzer";
    case BRS_ACTION_CYCLE_GUN:
        return "cyclegun";
    case BRS_ACTION_PRIMARY_FIRE:
        return "pfire";
    case BRS_ACTION_SECONDARY_FIRE:
        return "sfire";
    case BRS_ACTION_TURN_LEFT:
        return "turnleft";
    case BRS_ACTION_TURN_RIGHT:
        return "turnright";
    case BRS_ACTION_NOSE_UP:
        return "noseup";
    case BRS_ACTION_NOSE_DOWN:
        return "nosedown";
    case BRS_ACTION_INCREASE_SPEED:
        return "incspeed";
    case BRS_ACTION_DECREASE_SPEED:
        return "decspeed";
    default:
        return nullptr;
    }
}

// Player actions that count only when the key goes down.
bool PressOnly(u32 _action)
{
    return _action == BRS_ACTION_LAUNCH || _action == BRS_ACTION_EJECT_BUZZER || _action == BRS_ACTION_CYCLE_GUN;
}

// The real clock set back after a load, so that loading time does not count. A game driven by
// replication keeps the clock running: its loads are the other end's.
class ClockFreeze
{
public:
    // Reads the clock on construction and writes that reading back on destruction, so the time
    // spent in the scope vanishes; with _active 0 it does neither. Copying is deleted so that the
    // clock is set back once.
    explicit ClockFreeze(u32 _active) : m_active(_active)
    {
        if (m_active)
            m_ticks = OS_GetTicks();
    }
    ~ClockFreeze()
    {
        if (m_active)
            OS_SetTicks(m_ticks);
    }
    ClockFreeze(const ClockFreeze&) = delete;
    ClockFreeze& operator=(const ClockFreeze&) = delete;

private:
    u32 m_active = 0;
    s64 m_ticks = 0;
};

void PathText(const SIM_Path& _path, char* _text, u32 _size) { _path.GetString(_text, _size); }
}  // namespace

// Every default binding uses slot 0, the one for no modifier key.
NOD_Game::NOD_Game()
{
    // The default bindings: keys 1 to 0 (codes 1 to 10) give the number keys' actions, S (30)
    // the statistics panel and Scroll Lock (69) a screenshot.
    for (u32 i = 0; i < 10; ++i)
        m_input.SetKeyBinding(1 + i, 0, BRS_ACTION_NUMBER_KEYS + i);
    m_input.SetKeyBinding(30, 0, BRS_ACTION_STATISTICS);
    m_input.SetKeyBinding(69, 0, BRS_ACTION_SCREENSHOT);
    // The music read here is what PM_PlayMusic plays; the destructor releases it.
    m_music.ParseIniFile(MUSIC_FILE);
}

NOD_Game::~NOD_Game() { m_music.Release(); }

NOD_Game* NOD_Game::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Game*>(_node);
}

NOD_Player* NOD_Game::GetPlayer() const { return static_cast<NOD_Player*>(m_player.Get()); }

NOD_Camera* NOD_Game::GetCamera() const { return static_cast<NOD_Camera*>(m_camera.Get()); }

NOD_Console* NOD_Game::GetConsole() const { return static_cast<NOD_Console*>(m_console.Get()); }

// The message is processed synchronously and any reply is deleted unread; _node must be non-null,
// which every caller checks.
void NOD_Game::Send(NOD_Node* _node, NOD_Message* _message)
{
    NOD_Message* reply = _node->ProcessMessage(_message);
    delete reply;
}

// ---- the step ----

void NOD_Game::HeartBeat()
{
    // The ring is emptied completely every step; TakeAction returns 0 once nothing is pending.
    m_input.CollectKeyboard();
    m_input.CollectJoystick();
    m_input.CollectMouse();
    BRS_Action action;
    while (m_input.TakeAction(&action))
        HandleAction(action);
    NOD_Node::HeartBeat();
}

void NOD_Game::HandleAction(const BRS_Action& _action)
{
    // Only 1 counts as a press; a raw key entry carries the key code in pressed, so it never
    // counts as one.
    const bool press = _action.pressed == 1;

    // A console that died cannot be switched off: the keyboard is the game's again.
    if (m_consoleActive && GetConsole() == nullptr)
        m_consoleActive = 0;
    // While the console is open every other action is swallowed, player commands included.
    if (m_consoleActive) {
        NOD_Console* console = GetConsole();
        if (_action.action == BRS_ACTION_CONSOLE && press) {
            Send(console, NOD_Console_Deactivate::Create());
            m_consoleActive = 0;
        } else if (_action.action == BRS_RAW_KEY) {
            // The raw event word is passed on whole, key code plus the down bit, for PM_Input to
            // decode.
            Send(console, NOD_Console_Input::Create(_action.pressed));
        }
        return;
    }

    if (const char* command = PlayerCommand(_action.action)) {
        NOD_Player* player = GetPlayer();
        // Press-only commands skip the key-up entry; the others pass both directions and the axis
        // values, and nothing is sent without a player.
        if (player != nullptr && (press || !PressOnly(_action.action)))
            Send(player, NOD_Player_Input::Create(SIM_Name(command), _action.pressed, _action.value));
        return;
    }

    NOD_Camera* camera = GetCamera();
    // The relative adjustments: alpha down on key-down, the others on key-up, only while following.
    const bool adjust =
        camera != nullptr && m_cameraDetached == 0 && (_action.action == BRS_ACTION_CAMERA_ALPHA_DOWN ? press : !press);
    switch (_action.action) {
    case BRS_ACTION_PLANKTON:
        if (press)
            Brisel_Renderer::SetPlanktonSwitch(Brisel_Renderer::GetPlanktonSwitch() ? 0 : 1);
        break;
    case BRS_ACTION_CAMERA_VIEW:
        // Alternates between following the player path and looking from it, only when both a
        // camera and a player exist; m_cameraDetached records which was sent last.
        if (press && camera != nullptr && GetPlayer() != nullptr) {
            if (m_cameraDetached) {
                Send(camera,
                     NOD_Camera_Follow::Create(SIM_Path(PLAYER_PATH), FOLLOW_DISTANCE, FOLLOW_ALPHA, FOLLOW_BETA));
                m_cameraDetached = 0;
            } else {
                Send(camera, NOD_Camera_LookFrom::Create(SIM_Path(PLAYER_PATH)));
                m_cameraDetached = 1;
            }
        }
        break;
    case BRS_ACTION_CAMERA_ALPHA_DOWN:
    case BRS_ACTION_CAMERA_ALPHA_UP:
        if (adjust)
            Send(camera,
                 NOD_Camera_SetRelAlpha::Create(_action.action == BRS_ACTION_CAMERA_ALPHA_DOWN ? -11.25f : 11.25f));
        break;
    case BRS_ACTION_CAMERA_BETA_DOWN:
    case BRS_ACTION_CAMERA_BETA_UP:
        if (adjust)
            Send(camera,
                 NOD_Camera_SetRelBeta::Create(_action.action == BRS_ACTION_CAMERA_BETA_DOWN ? -11.25f : 11.25f));
        break;
    case BRS_ACTION_CAMERA_DISTANCE_DOWN:
    case BRS_ACTION_CAMERA_DISTANCE_UP:
        if (adjust)
            Send(camera,
                 NOD_Camera_SetRelDistance::Create(_action.action == BRS_ACTION_CAMERA_DISTANCE_DOWN ? -5.0f : 5.0f));
        break;
    case BRS_ACTION_HUD:
        if (press)
            ToggleHud(0);
        break;
    case BRS_ACTION_CONSOLE:
        if (press && GetConsole() != nullptr) {
            // From here on actions go to the console until the console key goes down again.
            Send(GetConsole(), NOD_Console_Activate::Create());
            m_consoleActive = 1;
        }
        break;
    case BRS_ACTION_STATISTICS:
        if (press)
            ToggleHud(1);
        break;
    case BRS_ACTION_SCREENSHOT:
        if (press)
            SaveScreenshot();
        break;
    default:
        break;
    }
}

void NOD_Game::ToggleHud(u32 _textPanel)
{
    // The head-up display is looked up by path at each toggle; no node there, or one of another
    // class, does nothing.
    NOD_Hud* hud = NOD_Hud::DynamicCast(Find(SIM_Path("/hud")));
    if (hud == nullptr)
        return;
    if (_textPanel)
        hud->SetTextPanelVisible(hud->IsTextPanelVisible() ? 0 : 1);
    else
        hud->SetHudFlags(hud->GetHudFlags() ^ (u32)NOD_Hud::FLAG_VISIBLE);
}

void NOD_Game::SaveScreenshot()
{
    if (SITO_DISPLAY == nullptr)
        return;
    // The next shot looks on from the number this one took or last tried, whatever the call
    // answered: the names before it are taken, by this run, an earlier one or another program.
    const s32 number = m_screenshotCounter < (u32)INT32_MAX ? (s32)m_screenshotCounter : INT32_MAX;
    s32 used = number;
    // used starts as the number asked for in case the call leaves it untouched; asked for 5 and
    // answered 7, the next shot starts at 8. A counter past INT32_MAX is asked for as INT32_MAX.
    SITO_DISPLAY->SaveScreenshot(SCREENSHOT_NAME, number, &used);
    m_screenshotCounter = (u32)used + 1;
}

// ---- messages ----

void NOD_Game::ForwardToSons(u32 _id)
{
    // A fresh message with no arguments goes to each son, and its reply is deleted.
    for (s32 i = 0; i < (s32)GetNumOfSons(); ++i)
        Send(GetSon(i), new NOD_Message(_id));
}

NOD_Message* NOD_Game::ProcessMessage(NOD_Message* _message)
{
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // Entering sets the simulation flag and clears game-over before the sons hear of it; leaving
    // tells the sons first and clears the flag after.
    const auto enter = [&] {
        m_flags |= FLAG_IN_SIMULATION;
        m_gameOver = 0;
        ForwardToSons(NOD_Node_EnterSimulation::ID);
    };
    const auto leave = [&] {
        ForwardToSons(NOD_Node_LeaveSimulation::ID);
        m_flags &= ~(u32)FLAG_IN_SIMULATION;
    };
    // Entering and leaving the simulation end here with the two steps above; every other message
    // goes on to the switch.
    if (NOD_HandledSimulation(_message, enter, leave))
        return nullptr;
    switch (_message->GetType()) {
    case NOD_Game_LoadScript::ID:
        return NOD_HandledWith<NOD_Game_LoadScript>(_message, [&](const auto& _script) { PM_LoadScript(_script); });
    case NOD_Game_SetPlayer::ID:
    case NOD_Game_SetCamera::ID:
    case NOD_Game_SetConsole::ID: {
        // The three kinds carry the same argument.
        const auto [path] = NOD_Game_SetPlayer::Read(_message);
        const u32 id = _message->GetType();
        // The path is the binding's own copy, so it outlives the deleted message.
        delete _message;
        if (id == NOD_Game_SetPlayer::ID)
            PM_SetPlayer(path);
        else if (id == NOD_Game_SetCamera::ID)
            PM_SetCamera(path);
        else
            PM_SetConsole(path);
        return nullptr;
    }
    case NOD_Game_LoadTextures::ID:
        return NOD_Handled(_message, [&] { PM_LoadTextures(); });
    case NOD_Game_LoadFog::ID:
        return NOD_HandledWith<NOD_Game_LoadFog>(_message, [&](const auto& _name) { PM_LoadFog(_name); });
    case NOD_Game_StopTime::ID:
        return NOD_Handled(_message, [&] { PM_StopTime(); });
    case NOD_Game_StartTime::ID:
        return NOD_Handled(_message, [&] { PM_StartTime(); });
    case NOD_Game_PlayMusic::ID:
        return NOD_HandledWith<NOD_Game_PlayMusic>(_message, [&](const auto& _type) { PM_PlayMusic(_type); });
    case NOD_Game_SetCausticTerrain::ID:
    case NOD_Game_SetCausticObject::ID:
    case NOD_Game_SetCausticBuilding::ID:
    case NOD_Game_SetFog::ID: {
        // The four kinds carry the same arguments.
        const auto [a, b] = NOD_Game_SetFog::Read(_message);
        const u32 id = _message->GetType();
        delete _message;
        // Without a renderer the message is consumed and nothing is set.
        if (renderer == nullptr)
            return nullptr;
        if (id == NOD_Game_SetCausticTerrain::ID)
            renderer->SetCausticTerrain(a, b);
        else if (id == NOD_Game_SetCausticObject::ID)
            renderer->SetCausticObject(a, b);
        else if (id == NOD_Game_SetCausticBuilding::ID)
            renderer->SetCausticBuilding(a, b);
        else
            renderer->SetFog(a, b);
        return nullptr;
    }
    case NOD_Game_EndGame::ID:
        // Game-over stays set until the game next enters the simulation.
        return NOD_Handled(_message, [&] { m_gameOver = 1; });
    case NOD_Game_FillMode::ID: {
        const auto [mode] = NOD_Game_FillMode::Read(_message);
        delete _message;
        // Modes above 1 are dropped.
        if (renderer != nullptr && mode <= 1)
            renderer->SetFillMode((s32)mode);
        return nullptr;
    }
    case NOD_Game_SetLightCache::ID:
        return NOD_HandledWith<NOD_Game_SetLightCache>(
            _message,
            [&](const auto& _tableFile, const auto& _textureFolder) { PM_SetLightCache(_tableFile, _textureFolder); });
    default:
        // Game_LoadScenario included: the base logs it as lost.
        return NOD_Node::ProcessMessage(_message);
    }
}

void NOD_Game::PM_LoadScript(const SIM_ClassName& _script)
{
    // The load's time is taken off the clock unless the game is driven by replication.
    m_scriptName = _script;
    ClockFreeze freeze((GetFlags() & FLAG_REPLICATED) == 0);
    NOD_Node* directory = Find(SIM_Path("/script"));
    if (directory == nullptr)
        OS_Fatal("NOD_Game::PM_LoadScript()", "script directory not found");
    char name[SIM_Name::FIELD_BYTES];
    // The new node is named by the count of sons before it is added: with two scripts present it
    // becomes "script2".
    OS_SNPrintf(name, sizeof(name), "script%d", (s32)directory->GetNumOfSons());
    NOD_Node* script = NOD_Node::CreateNode("nod_script", name);
    if (script == nullptr)
        OS_Fatal("NOD_Game::PM_LoadScript()", "script node class not registered");
    directory->AddSon(script);
    // The script is set before the node enters the simulation.
    Send(script, NOD_Script_SetScript::Create(_script));
    Send(script, NOD_Node_EnterSimulation::Create());
}

void NOD_Game::PM_SetPlayer(const SIM_Path& _path)
{
    char text[SIM_Path::STRING_BYTES];
    PathText(_path, text, sizeof(text));
    // A missing node or one of the wrong class is logged and the previous player is kept; the
    // camera and console setters below behave the same way.
    NOD_Node* node = Find(_path);
    if (node == nullptr) {
        OS_Log(OS_Format("NOD_Game::PM_SetPlayer() node \"%s\" not found", text));
        return;
    }
    NOD_Player* player = NOD_Player::DynamicCast(node);
    if (player == nullptr) {
        OS_Log(OS_Format("NOD_Game::PM_SetPlayer() node \"%s\" is not a player node", text));
        return;
    }
    m_player.Set(player);
}

void NOD_Game::PM_SetCamera(const SIM_Path& _path)
{
    char text[SIM_Path::STRING_BYTES];
    PathText(_path, text, sizeof(text));
    NOD_Node* node = Find(_path);
    if (node == nullptr) {
        OS_Log(OS_Format("NOD_Game::PM_SetCamera() node \"%s\" not found", text));
        return;
    }
    NOD_Camera* camera = NOD_Camera::DynamicCast(node);
    if (camera == nullptr) {
        OS_Log(OS_Format("NOD_Game::PM_SetCamera() node \"%s\" is not a camera node", text));
        return;
    }
    m_camera.Set(camera);
    // Setting a camera also starts it following the player path, and the game records follow mode.
    Send(camera, NOD_Camera_Follow::Create(SIM_Path(PLAYER_PATH), FOLLOW_DISTANCE, FOLLOW_ALPHA, FOLLOW_BETA));
    m_cameraDetached = 0;
}

void NOD_Game::PM_SetConsole(const SIM_Path& _path)
{
    char text[SIM_Path::STRING_BYTES];
    PathText(_path, text, sizeof(text));
    NOD_Node* node = Find(_path);
    if (node == nullptr) {
        OS_Log(OS_Format("NOD_Game::PM_SetConsole() node \"%s\" not found", text));
        return;
    }
    NOD_Console* console = NOD_Console::DynamicCast(node);
    if (console == nullptr) {
        OS_Log(OS_Format("NOD_Game::PM_SetConsole() node \"%s\" is not a Console node", text));
        return;
    }
    m_console.Set(console);
}

void NOD_Game::PM_LoadTextures()
{
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    if (renderer == nullptr)
        return;
    // Only the texture load is taken off the clock; without a renderer nothing happens.
    ClockFreeze freeze((GetFlags() & FLAG_REPLICATED) == 0);
    renderer->LoadTextures();
}

void NOD_Game::PM_LoadFog(const SIM_ClassName& _name)
{
    // The fog name is kept even when no renderer is there to load it.
    m_fogName = _name;
    if (Brisel_Renderer* renderer = Brisel_Renderer::Get())
        renderer->LoadFog(_name.GetName());
}

void NOD_Game::PM_StopTime()
{
    // A second stop before a start overwrites the saved reading with the later time.
    m_stoppedTicks = OS_GetTicks();
    m_timeStopped = 1;
}

void NOD_Game::PM_StartTime()
{
    // Only a stopped clock is set back, and only once: setting it back again would take the
    // time since the first restart off the run a second time.
    if (!m_timeStopped)
        return;
    // Sets the clock back to the stop's reading, so the stopped interval does not count.
    OS_SetTicks(m_stoppedTicks);
    m_timeStopped = 0;
}

void NOD_Game::PM_PlayMusic(const SIM_Name& _type)
{
    // Compared with regard to case: "Atmo" is not a music type.
    if (std::strcmp(_type.GetName(), "agressive") != 0 && std::strcmp(_type.GetName(), "atmo") != 0) {
        OS_Log(OS_Format("NOD_Game::PM_PlayMusic() \"%s\" is not a valid music type", _type.GetName()));
        return;
    }
    // Either accepted type plays the same music; without a sound system nothing plays.
    if (Brisel_TheSoundSystem != nullptr)
        Brisel_TheSoundSystem->GetMusicVoice().Play(m_music);
}

void NOD_Game::PM_SetLightCache(const SIM_ClassName& _tableFile, const SIM_ClassName& _textureFolder)
{
    // The renderer hands the table file to the light-mesh cache, which keeps its drive and
    // directory; the texture folder is kept as given (at most 259 characters).
    if (Brisel_Renderer* renderer = Brisel_Renderer::Get())
        renderer->SetLightCache(_tableFile.GetName(), _textureFolder.GetName());
}

// A new replicator on each call.
NOD_Replicator* NOD_Game::CreateReplicator() { return new NOD_GameReplicator(); }
