// The head-up display: its elements, zoom, sensor and screen layer.
#include "nod_hud.h"

#include "brisel_renderer.h"
#include "brisel_simulation.h"
#include "cod_sensor.h"
#include "coh_sense.h"
#include "hud_arrows.h"
#include "hud_enemy.h"
#include "hud_reticle.h"
#include "hud_statistic.h"
#include "mat_angle.h"
#include "mat_geometry.h"
#include "nod_body.h"
#include "nod_camera.h"
#include "nod_message.h"
#include "os_fatal.h"
#include "sim_clock.h"
#include "sim_name.h"

// Registers NOD_Hud with the run-time type system under NOD_Node. DynamicCast's IsKindOf test
// relies on this registration.
RTI_IMPLEMENT_CLASS(NOD_Hud, "NOD_Node")

namespace
{
// Holds the scene's hud cast from before InstallCast(true), so that InstallCast(false) can put it
// back. s_castInstalled pairs the two calls: a second install cannot overwrite the saved cast with
// HudCast itself.
Brisel_ScreenLayer* (*s_previousCast)(NOD_Node*) = nullptr;
bool s_castInstalled = false;

// Adapts DynamicCast to the function-pointer type of the scene's cast table. The NOD_Hud result
// converts to Brisel_ScreenLayer, and it is null for any node that is not a display.
Brisel_ScreenLayer* HudCast(NOD_Node* _node) { return NOD_Hud::DynamicCast(_node); }

// "/camera" found from the root; null without a root.
NOD_Node* FindCamera()
{
    NOD_Node* root = NOD_Node::GetRoot();
    return root != nullptr ? root->Find(SIM_Path("/camera")) : nullptr;
}

// Builds a square quad, with width and height both set to _extent. Only the alpha channel of the
// colour is set, and every quad gets blend mode 1.
HUD_Quad MakeQuad(s32 _texture, f32 _x, f32 _y, f32 _extent, u8 _colorAlpha, u8 _alpha)
{
    HUD_Quad quad;
    quad.texture = _texture;
    quad.x = _x;
    quad.y = _y;
    quad.width = _extent;
    quad.height = _extent;
    quad.color[3] = _colorAlpha;
    quad.blendMode = 1;
    quad.alpha = _alpha;
    return quad;
}
}  // namespace

// The rotation starts as identity, so a sensor box taken before the player is known has an
// unrotated placement. The four parts made here belong to the display and are deleted in the
// destructor.
NOD_Hud::NOD_Hud()
{
    m_playerMatrix.r.SetDiagonal(1.0f);
    m_statistic = new HUD_Statistic(this);
    m_reticle = new HUD_Reticle(this);
    m_arrows = new HUD_Arrows(this);
    m_enemy = new HUD_Enemy(this);
    m_sensor = new COD_Sensor();
    // Only the last capacity, the one for seen entries, is nonzero.
    m_sensor->SetCapacities(0, 0, 0, SENSOR_SEEN_CAPACITY);
    m_flags = FLAG_VISIBLE;
    // The driver creates the display before the scenario creates the camera, so in a run this
    // finds none.
    SetCameraFieldOfView(NORMAL_FIELD_OF_VIEW);
}

NOD_Hud::~NOD_Hud()
{
    // A display deleted while its sensor is registered takes it out of the handler, which
    // would otherwise keep a pointer to the deleted sensor; a handler that went with its
    // simulation is not touched.
    if (COH_Sensor* handler = GetLiveHandler())
        handler->Remove(m_sensor);
    m_sensorHandler = nullptr;
    // The arrows drop their sensor pointer before the sensor is deleted, so they never hold a
    // deleted sensor.
    m_arrows->SetSensor(nullptr);
    delete m_sensor;
    delete m_enemy;
    delete m_arrows;
    delete m_reticle;
    delete m_statistic;
}

// Returns null both for a null node and for a node of another class.
NOD_Hud* NOD_Hud::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Hud*>(_node);
}

// Does nothing when the cast is already in the requested state, so install and uninstall calls
// stay paired.
void NOD_Hud::InstallCast(bool _install)
{
    if (_install == s_castInstalled)
        return;
    // Copies the whole cast table, changes only its hud entry and writes the table back.
    Brisel_SceneCasts casts = Brisel_Scene::GetCasts();
    if (_install) {
        s_previousCast = casts.hud;
        casts.hud = &HudCast;
    } else {
        casts.hud = s_previousCast;
        s_previousCast = nullptr;
    }
    Brisel_Scene::SetCasts(casts);
    s_castInstalled = _install;
}

// Returns null when m_player holds no node or holds a node that is not a NOD_Body.
NOD_Body* NOD_Hud::GetPlayer() const { return NOD_Body::DynamicCast((NOD_Node*)m_player.Get()); }

u32 NOD_Hud::IsTextPanelVisible() const { return m_statistic->IsVisible(); }

void NOD_Hud::SetTextPanelVisible(u32 _visible) { m_statistic->SetVisible(_visible); }

// Sends the projection message to the camera found under the root and deletes the reply, since
// nothing is read from it. Without a camera nothing happens.
void NOD_Hud::SetCameraFieldOfView(f32 _degrees)
{
    if (NOD_Node* camera = FindCamera())
        delete camera->ProcessMessage(NOD_Camera_SetProjection::Create(_degrees));
}

// Sets the zoom flag and the camera's field of view together. ZoomOff undoes both.
void NOD_Hud::ZoomOn()
{
    m_flags |= FLAG_ZOOM;
    SetCameraFieldOfView(ZOOM_FIELD_OF_VIEW);
}

void NOD_Hud::ZoomOff()
{
    m_flags &= ~FLAG_ZOOM;
    SetCameraFieldOfView(NORMAL_FIELD_OF_VIEW);
}

// Stops the program with a fatal error when there is no root or no "/player1" body. Callers can
// therefore use the result without a null check.
NOD_Body* NOD_Hud::FindPlayer()
{
    NOD_Node* root = GetRoot();
    NOD_Body* player = root != nullptr ? NOD_Body::DynamicCast(root->Find(SIM_Path("/player1"))) : nullptr;
    if (player == nullptr)
        OS_Fatal("NOD_Hud::PM_EnterSimulation()", "player1 not found");
    return player;
}

// Takes the sensor's range box and moves it by the player matrix, so m_playerMatrix must be
// refreshed before this is called. The box is six floats.
void NOD_Hud::GetSensorBox(f32 _box[6]) const
{
    f32 range[6];
    m_sensor->GetRangeBox(range);
    MAT_AABox::FromFloats(range).Placed(m_playerMatrix).GetFloats(_box);
}

// A stored handler counts only while it is still the current simulation's handler; otherwise null
// comes back.
COH_Sensor* NOD_Hud::GetLiveHandler() const
{
    if (m_sensorHandler == nullptr || Brisel_TheSimulation == nullptr ||
        Brisel_TheSimulation->sensorHandler != m_sensorHandler)
        return nullptr;
    return m_sensorHandler;
}

void NOD_Hud::PM_EnterSimulation()
{
    NOD_Body* player = FindPlayer();
    // The sensor's transform points at m_playerMatrix itself, so each HeartBeat that refreshes the
    // matrix also moves the sensor.
    m_playerMatrix = *player->GetWorldTransform(SIM_GetSimulationClock().time);
    m_sensor->m_transform = &m_playerMatrix;

    // Registered once however often the display enters: a second entry would leave an entry
    // behind after one exit. The box is taken before the range is set; the first step brings
    // it to the full range. The player's root body as user value keeps the sensor from
    // pairing with the player's own parts.
    COH_Sensor* handler = Brisel_TheSimulation != nullptr ? Brisel_TheSimulation->sensorHandler : nullptr;
    if (m_sensorHandler == nullptr && handler != nullptr) {
        f32 box[6];
        GetSensorBox(box);
        handler->Insert(m_sensor, box, player->GetRootBody());
        // A list position other than -1 shows that the insert worked. Only then is the handler
        // remembered. A failed insert is tried again on the next entry and is never removed on
        // leave.
        if (m_sensor->m_listPosition != -1)
            m_sensorHandler = handler;
    }

    m_sensor->m_seeingRange = SENSOR_RANGE;
    // A cone cosine of -1 is the cosine of 180 degrees, so the cone takes in every direction.
    m_sensor->m_coneCosine = -1.0f;
    m_sensor->m_flags &= ~COD_SENSOR_VISIBILITY_TESTED;
    m_sensor->m_flags |= COD_SENSOR_SEEING | COD_SENSOR_ACTIVE;

    m_arrows->SetFollowedBody(player);
    m_arrows->SetSensor(m_sensor);
    m_player.Set(player);
}

// Removes the sensor only from a live handler, but forgets the handler in every case. The sensor
// itself stays allocated for a later entry.
void NOD_Hud::PM_LeaveSimulation()
{
    if (COH_Sensor* handler = GetLiveHandler())
        handler->Remove(m_sensor);
    m_sensorHandler = nullptr;
    m_arrows->SetFollowedBody(nullptr);
    m_arrows->SetSensor(nullptr);
}

// Simulation entry and exit are consumed here and return null. Every other message goes to
// NOD_Node.
NOD_Message* NOD_Hud::ProcessMessage(NOD_Message* _message)
{
    if (NOD_HandledSimulation(
            _message, [&] { PM_EnterSimulation(); }, [&] { PM_LeaveSimulation(); }))
        return nullptr;
    return NOD_Node::ProcessMessage(_message);
}

// The arrows and enemy step first. The player matrix is refreshed next, and only then is the
// sensor box updated, so the box follows this step's position.
void NOD_Hud::HeartBeat()
{
    const f32 now = SIM_GetSimulationClock().time;
    m_arrows->Update(now);
    m_enemy->Step(now);
    NOD_Body* player = FindPlayer();
    m_playerMatrix = *player->GetWorldTransform(now);
    if (COH_Sensor* handler = GetLiveHandler()) {
        f32 box[6];
        GetSensorBox(box);
        handler->Update(m_sensor, box);
    }
}

// Writes at most three quads (statistic, reticle, enemy), so MAX_QUADS must be at least 3. A
// hidden display writes none. Example: statistic shown and reticle visible, but camera not looking
// from a body, gives 2.
s32 NOD_Hud::PrepareQuads(HUD_Quad _quads[MAX_QUADS])
{
    if ((m_flags & FLAG_VISIBLE) == 0)
        return 0;
    s32 count = 0;
    if (m_statistic->IsVisible()) {
        m_statistic->Update();
        // The statistic panel is drawn at 496,144, with size 256 and alpha 128.
        _quads[count++] = MakeQuad(m_statistic->GetTexture(), 496.0f, 144.0f, 256.0f, 255, 128);
    }
    if (m_reticle->IsVisible()) {
        // Only while the camera looks from a body.
        NOD_Camera* camera = NOD_Camera::DynamicCast(FindCamera());
        NOD_Body* first = nullptr;
        NOD_Body* second = nullptr;
        if (camera != nullptr && camera->GetModeAndTargets(&first, &second) == NOD_Camera::MODE_LOOK_FROM &&
            first != nullptr) {
            // Zoomed, the snipe texture is drawn at size 32; otherwise the reticle texture at size
            // 64. Both use position 320,240.
            if (IsZoomOn())
                _quads[count++] = MakeQuad(m_reticle->GetSnipeTexture(), 320.0f, 240.0f, 32.0f, 255, 255);
            else
                _quads[count++] = MakeQuad(m_reticle->GetReticleTexture(), 320.0f, 240.0f, 64.0f, 255, 255);
        }
    }
    // The enemy quad is added whenever the display is visible.
    m_enemy->Update();
    _quads[count++] = MakeQuad(m_enemy->GetTexture(), 80.0f, 80.0f, 128.0f, 200, 255);
    return count;
}

void NOD_Hud::Render()
{
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    if (renderer == nullptr)
        return;
    HUD_Quad quads[MAX_QUADS];
    const s32 count = PrepareQuads(quads);
    for (s32 i = 0; i < count; ++i) {
        const HUD_Quad& q = quads[i];
        // A negative texture index is skipped, so a part without a texture draws nothing.
        if (q.texture >= 0)
            renderer->Draw2DQuad(q.texture, q.x, q.y, MAT_Angle(), q.width, q.height, q.color, q.blendMode, q.alpha);
    }
}
