// The contact aggregate: makers, registration with the handlers, per-step boxes, the Emitter
// messages and the copy for spawned projectiles.
#include "contactaggregate.h"

#include <strings.h>

#include "cod_activeavoid.h"
#include "cod_emitter.h"
#include "cod_passiveavoid.h"
#include "cod_physical.h"
#include "cod_sensor.h"
#include "cod_shadow.h"
#include "cod_viewer.h"
#include "coh_avoid.h"
#include "coh_handlerbase.h"
#include "coh_sense.h"
#include "cos_obbs_tree.h"
#include "des_file.h"
#include "mat_geometry.h"
#include "mot_model.h"
#include "mot_motionstate.h"
#include "nod_body.h"
#include "nod_message.h"
#include "os_fatal.h"
#include "pcs_visibleobject.h"
#include "shl_shield.h"

namespace
{
// Seconds of travel used both to scale the physical margins and to sweep bullets and torpedoes.
// For example, a velocity of (100,0,0) gives a segment 5 units long.
constexpr f32 STEP_LENGTH = 0.05f;
constexpr s32 VIEWER_CAPACITY = 1024;

// Shared by every aggregate and set through SetWorld. While it is null, no handler exists: parts
// never register, and updates and removals skip the handler.
const NOD_ContactWorld* s_world = nullptr;

COH_HandlerBase* Handler(u32 _type)
{
    // Handler types 0 to 9 index the world's table. Any other type, like a missing world, gives
    // null, which each caller reads as "no handler".
    if (s_world == nullptr || _type >= 10)
        return nullptr;
    return s_world->handlers[_type];
}

void PointBox(const MAT_Vector3& _p, f32 _box[6])
{
    // A box of six floats, minimum x y z in 0 to 2 and maximum in 3 to 5. Here both corners are
    // the point itself.
    _box[0] = _box[3] = _p.x;
    _box[1] = _box[4] = _p.y;
    _box[2] = _box[5] = _p.z;
}

// A sensor's range box around the frame's translation.
void RangeBox(const COD_Sensor& _sensor, const MAT_Matrix34& _frame, f32 _box[6])
{
    // The range box is shifted by the translation only, not rotated. For example,
    // (-10,-10,-10,10,10,10) at t (100,0,5) becomes (90,-10,-5,110,10,15).
    _sensor.GetRangeBox(_box);
    const f32 t[3] = {_frame.t.x, _frame.t.y, _frame.t.z};
    for (s32 axis = 0; axis < 3; ++axis) {
        _box[axis] += t[axis];
        _box[axis + 3] += t[axis];
    }
}

bool IsSensingStep()
{
    const COH_Sensor* sensors = static_cast<const COH_Sensor*>(Handler(COS_TYPE_SENSOR));
    // Emitters and sensors are refreshed only on steps where the sensor handler's counter is 0.
    // Without a sensor handler, no step is a sensing step.
    return sensors != nullptr && sensors->GetCounter() == 0;
}

bool IsAvoidanceStep()
{
    // Obstacles and avoiders are refreshed only on steps where the avoid handler's counter is 0.
    const COH_ActiveAvoid* avoiders = static_cast<const COH_ActiveAvoid*>(Handler(COS_TYPE_ACTIVE_AVOID));
    return avoiders != nullptr && avoiders->GetCounter() == 0;
}

// The index of each name is the emitter's sound level. SetSoundEmission and GetSoundEmissionName
// both map through this table.
const char* const SOUND_NAMES[4] = {"none", "silent", "medium", "loud"};
}  // namespace

ContactAggregate::ContactAggregate(NOD_Body* _owner) : m_owner(_owner) { Init(); }

ContactAggregate::~ContactAggregate() { DeleteParts(); }

void ContactAggregate::SetWorld(const NOD_ContactWorld* _world) { s_world = _world; }

const NOD_ContactWorld* ContactAggregate::GetWorld() { return s_world; }

// The visible object's local box defaults to the unit cube until GenerateVisibleObject copies a
// given one.
void ContactAggregate::Init() { MAT_AABox::UnitCube().GetFloats(m_box); }

// Deletes each of the twelve parts and resets every state to absent. It does not remove any part
// from a handler.
void ContactAggregate::DeleteParts()
{
    delete m_avoider;
    delete m_obstacle;
    delete m_sensor2;
    delete m_sensor1;
    delete m_sensor3;
    delete m_sensor4;
    delete m_physical;
    delete m_shadowCaster;
    delete m_shadowReceiver;
    delete m_viewer;
    delete m_visible;
    delete m_emitter;
    m_avoider = nullptr;
    m_obstacle = nullptr;
    m_sensor1 = m_sensor2 = m_sensor3 = m_sensor4 = nullptr;
    m_physical = nullptr;
    m_shadowCaster = nullptr;
    m_shadowReceiver = nullptr;
    m_viewer = nullptr;
    m_visible = nullptr;
    m_emitter = nullptr;
    m_kind = NOD_CONTACT_NONE;
    for (s32& state : m_states)
        state = NOD_PART_ABSENT;
}

// Part states go absent, then generated when made, then registered in a handler. Leaving the
// simulation goes back to generated, and sensors 1 and 2 can also sit idle. A part may be remade
// in any state except registered.
void ContactAggregate::CheckRemake(s32 _part, const char* _where) const
{
    // A registered part is known to its handler: deleting it would leave a dangling entry.
    if (m_states[_part] == NOD_PART_REGISTERED)
        OS_Fatal(_where, "part is registered with its handler");
}

// ---------------------------------------------------------------------------------------------
// Makers

void ContactAggregate::GeneratePhysicalGeneric(DES_Section* _section)
{
    CheckRemake(NOD_PART_PHYSICAL, "ContactAggregate::GeneratePhysicalGeneric()");
    delete m_physical;
    COD_Physical_Generic* generic = new COD_Physical_Generic;
    generic->m_owner = m_owner;
    m_physical = generic;
    m_kind = NOD_CONTACT_GENERIC;
    m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
    generic->Parse(_section);
}

void ContactAggregate::GeneratePhysicalVessel(DES_Section* _section, u32 _typeFlag, MOT_Model* _model)
{
    CheckRemake(NOD_PART_PHYSICAL, "ContactAggregate::GeneratePhysicalVessel()");
    delete m_physical;
    // The model's top forward speed bounds the parsed description. Without a model the limit is
    // 1.0.
    const f32 speedLimit = _model != nullptr ? _model->GetMaxForwardSpeed() : 1.0f;
    COD_Physical_Vessel* vessel = new COD_Physical_Vessel;
    // A nonzero type flag makes a free body, and zero makes a ground body.
    vessel->m_kind = _typeFlag != 0 ? COD_KIND_FREE_BODY : COD_KIND_GROUND_BODY;
    vessel->m_owner = m_owner;
    // Stored before the root mass is asked for: a vessel answers its mass from this description.
    m_physical = vessel;
    m_kind = NOD_CONTACT_VESSEL;
    m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
    vessel->Parse(_section, speedLimit);
    vessel->m_mass = m_owner->GetRootMass();
    // The parsed margin is turned into one step's worth. For example, a margin of 20 becomes 1.0.
    vessel->m_margin = vessel->m_margin * STEP_LENGTH;
}

void ContactAggregate::GeneratePhysicalPlayer(DES_Section* _section)
{
    CheckRemake(NOD_PART_PHYSICAL, "ContactAggregate::GeneratePhysicalPlayer()");
    delete m_physical;
    COD_Physical_Player* player = new COD_Physical_Player;
    player->m_owner = m_owner;
    m_physical = player;
    m_kind = NOD_CONTACT_PLAYER;
    m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
    player->Parse(_section, 40.0f);
    f32 maxVelocity = 0.0f;
    // The getter stops the program itself when the key is missing.
    _section->GetFloat("MaxVelocity", &maxVelocity);
    // MaxVelocity replaces whatever margin Parse set. It is then scaled to one step, so a
    // MaxVelocity of 8 gives a margin of 0.4.
    player->m_margin = maxVelocity;
    player->m_mass = m_owner->GetRootMass();
    player->m_margin = player->m_margin * STEP_LENGTH;
}

void ContactAggregate::GeneratePhysicalBullet(DES_Section* _section)
{
    CheckRemake(NOD_PART_PHYSICAL, "ContactAggregate::GeneratePhysicalBullet()");
    delete m_physical;
    COD_Physical_Bullet* bullet = new COD_Physical_Bullet;
    bullet->m_owner = m_owner;
    m_physical = bullet;
    m_kind = NOD_CONTACT_BULLET;
    m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
    bullet->Parse(_section);
}

void ContactAggregate::GeneratePhysicalTorpedo(DES_Section* _section)
{
    CheckRemake(NOD_PART_PHYSICAL, "ContactAggregate::GeneratePhysicalTorpedo()");
    delete m_physical;
    COD_PhysicalTorpedo* torpedo = new COD_PhysicalTorpedo;
    torpedo->m_owner = m_owner;
    m_physical = torpedo;
    m_kind = NOD_CONTACT_TORPEDO;
    m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
    torpedo->Parse(_section);
}

void ContactAggregate::GeneratePhysicalCamera()
{
    CheckRemake(NOD_PART_PHYSICAL, "ContactAggregate::GeneratePhysicalCamera()");
    delete m_physical;
    // The description builds its own one-node sphere of radius 10 with both flags set.
    COD_Physical_Camera* camera = new COD_Physical_Camera;
    camera->m_owner = m_owner;
    m_physical = camera;
    // No description section is read for a camera.
    m_kind = NOD_CONTACT_CAMERA;
    m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateVisibleObject(const f32 _box[6])
{
    CheckRemake(NOD_PART_VISIBLE, "ContactAggregate::GenerateVisibleObject()");
    delete m_visible;
    // The box is in the body's own frame. BodyBox places it by the current matrix once a visible
    // object exists.
    for (s32 i = 0; i < 6; ++i)
        m_box[i] = _box[i];
    m_visible = new PCS_VisibleObject(m_owner);
    m_states[NOD_PART_VISIBLE] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateViewer()
{
    CheckRemake(NOD_PART_VIEWER, "ContactAggregate::GenerateViewer()");
    delete m_viewer;
    m_viewer = new COD_Viewer(VIEWER_CAPACITY);
    m_states[NOD_PART_VIEWER] = NOD_PART_GENERATED;
}

void ContactAggregate::GeneratePassiveAvoid(DES_Section* _section)
{
    CheckRemake(NOD_PART_OBSTACLE, "ContactAggregate::GeneratePassiveAvoid()");
    delete m_obstacle;
    m_obstacle = new COD_PassiveAvoid;
    m_states[NOD_PART_OBSTACLE] = NOD_PART_GENERATED;
    m_obstacle->Parse(_section);
    // The tree comes from the physical description present at this call, so the physical maker
    // must run first or the obstacle gets no tree.
    m_obstacle->m_tree = m_physical != nullptr ? m_physical->GetCollisionTree() : nullptr;
    m_obstacle->m_owner = m_owner;
}

void ContactAggregate::GenerateActiveAvoid(DES_Section* _section)
{
    CheckRemake(NOD_PART_AVOIDER, "ContactAggregate::GenerateActiveAvoid()");
    // Both parts are remade here, so both must be out of their handlers.
    CheckRemake(NOD_PART_OBSTACLE, "ContactAggregate::GenerateActiveAvoid()");
    delete m_avoider;
    delete m_obstacle;
    m_obstacle = nullptr;
    COS_OBBS_Tree* tree = m_physical != nullptr ? m_physical->GetCollisionTree() : nullptr;
    m_avoider = new COD_ActiveAvoid;
    m_states[NOD_PART_AVOIDER] = NOD_PART_GENERATED;
    m_avoider->Parse(_section);
    m_avoider->m_tree = tree;
    m_avoider->m_owner = m_owner;
    // An avoider is an obstacle for the others too.
    m_obstacle = new COD_PassiveAvoid;
    // The companion obstacle takes its size class and tree from the avoider, so other avoiders see
    // this body as an obstacle.
    m_obstacle->m_sizeClass = m_avoider->m_sizeClass;
    m_obstacle->m_tree = tree;
    m_obstacle->m_owner = m_owner;
    m_states[NOD_PART_OBSTACLE] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateEmitter(DES_Section* _section)
{
    CheckRemake(NOD_PART_EMITTER, "ContactAggregate::GenerateEmitter()");
    delete m_emitter;
    m_emitter = new COD_Emitter;
    m_states[NOD_PART_EMITTER] = NOD_PART_GENERATED;
    m_emitter->Parse(_section);
    // The emitter keeps a pointer to this aggregate's matrix and so follows every later move. Its
    // tree also depends on the physical maker running first.
    m_emitter->SetOwner(m_owner, m_physical != nullptr ? m_physical->GetCollisionTree() : nullptr, &m_matrix);
    m_emitter->m_name = m_owner->GetName();
}

void ContactAggregate::GenerateShadowCaster()
{
    CheckRemake(NOD_PART_SHADOW_CASTER, "ContactAggregate::GenerateShadowCaster()");
    delete m_shadowCaster;
    m_shadowCaster = new COD_ShadowCaster;
    m_shadowCaster->m_owner = m_owner;
    m_states[NOD_PART_SHADOW_CASTER] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateShadowReceiver(u32 _listFlag)
{
    CheckRemake(NOD_PART_SHADOW_RECEIVER, "ContactAggregate::GenerateShadowReceiver()");
    delete m_shadowReceiver;
    // A nonzero flag makes the receiver use the view box instead of the body box (see PartBox).
    m_receiverListFlag = _listFlag;
    m_shadowReceiver = new COD_ShadowReceiver;
    m_shadowReceiver->m_owner = m_owner;
    m_states[NOD_PART_SHADOW_RECEIVER] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateSensor1()
{
    CheckRemake(NOD_PART_SENSOR1, "ContactAggregate::GenerateSensor1()");
    delete m_sensor1;
    m_sensor1 = new COD_Sensor;
    m_states[NOD_PART_SENSOR1] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateSensor2()
{
    CheckRemake(NOD_PART_SENSOR2, "ContactAggregate::GenerateSensor2()");
    delete m_sensor2;
    m_sensor2 = new COD_Sensor;
    m_states[NOD_PART_SENSOR2] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateSensor3()
{
    CheckRemake(NOD_PART_SENSOR3, "ContactAggregate::GenerateSensor3()");
    delete m_sensor3;
    m_sensor3 = new COD_Sensor;
    m_states[NOD_PART_SENSOR3] = NOD_PART_GENERATED;
}

void ContactAggregate::GenerateSensor4()
{
    // Never registered, so always safe to replace.
    delete m_sensor4;
    // Sensor 4 has no state entry and is never inserted into a handler. Only its transform is kept
    // up to date.
    m_sensor4 = new COD_Sensor;
}

// ---------------------------------------------------------------------------------------------
// Boxes

void ContactAggregate::ComputePhysicalBox()
{
    // The caller ensures a physical description exists. Transform and velocity pointers are
    // re-hooked to this aggregate at each call, and then the world-space box is computed from the
    // current matrix.
    COD_Physical* physical = m_physical;
    physical->m_owner = m_owner;
    switch (m_kind) {
    case NOD_CONTACT_GENERIC: {
        COD_Physical_Generic* generic = static_cast<COD_Physical_Generic*>(physical);
        generic->m_transform = &m_matrix;
        break;
    }
    case NOD_CONTACT_VESSEL:
    case NOD_CONTACT_PLAYER: {
        COD_Physical_Vessel* vessel = static_cast<COD_Physical_Vessel*>(physical);
        vessel->m_transform = &m_matrix;
        vessel->m_velocity = &m_velocity;
        break;
    }
    case NOD_CONTACT_CAMERA: {
        COD_Physical_Camera* camera = static_cast<COD_Physical_Camera*>(physical);
        camera->m_transform = &m_matrix;
        camera->m_sphere->box.PlacedCornerByCorner(m_matrix).GetFloats(m_physicalBox);
        return;
    }
    case NOD_CONTACT_BULLET: {
        // A bullet is only its step segment. For example, t (0,0,0) with velocity (0,-40,20) ends
        // at (0,-2,1), and the box is (0,-2,0,0,0,1).
        const MAT_Vector3 p = m_matrix.t;
        const MAT_Vector3 e = p + m_velocity * STEP_LENGTH;
        static_cast<COD_Physical_Bullet*>(physical)->SetSegment(p, e);
        const MAT_Vector3 ends[2] = {p, e};
        MAT_AABox swept;
        swept.SetFromPoints(ends, 2);
        swept.GetFloats(m_physicalBox);
        return;
    }
    case NOD_CONTACT_TORPEDO: {
        COD_PhysicalTorpedo* torpedo = static_cast<COD_PhysicalTorpedo*>(physical);
        torpedo->m_transform = &m_matrix;
        const MAT_Vector3 p = m_matrix.t;
        const MAT_Vector3 e = p + m_velocity * STEP_LENGTH;
        torpedo->SetSegment(p, e);
        if (torpedo->m_tree == nullptr) {
            PointBox(p, m_physicalBox);
        } else {
            torpedo->m_tree->box.PlacedCornerByCorner(m_matrix).GetFloats(m_physicalBox);
        }
        // Swept over the step: joined with the box at the end of the step.
        MAT_Matrix34 moved = m_matrix;
        moved.t = e;
        f32 end[6];
        if (torpedo->m_tree == nullptr)
            PointBox(e, end);
        else
            torpedo->m_tree->box.PlacedCornerByCorner(moved).GetFloats(end);
        // The end box is merged into the start box axis by axis, so the box covers the whole step.
        for (s32 axis = 0; axis < 3; ++axis) {
            if (end[axis] < m_physicalBox[axis])
                m_physicalBox[axis] = end[axis];
            if (end[axis + 3] > m_physicalBox[axis + 3])
                m_physicalBox[axis + 3] = end[axis + 3];
        }
        return;
    }
    default:
        break;
    }
    // Generic, vessel and player descriptions reach here. The box is the tree's box placed by the
    // matrix, or the bare position without a tree.
    const COS_OBBS_Tree* tree = physical->GetCollisionTree();
    if (tree == nullptr)
        PointBox(m_matrix.t, m_physicalBox);
    else
        tree->box.PlacedCornerByCorner(m_matrix).GetFloats(m_physicalBox);
}

void ContactAggregate::BodyBox(f32 _box[6]) const
{
    // With a visible object, the body box is its local box placed by the matrix. Otherwise it is
    // the last physical box computed.
    if (m_visible != nullptr) {
        MAT_AABox::FromFloats(m_box).PlacedCornerByCorner(m_matrix).GetFloats(_box);
        return;
    }
    for (s32 i = 0; i < 6; ++i)
        _box[i] = m_physicalBox[i];
}

void ContactAggregate::ViewBox(f32 _box[6]) const
{
    for (s32 i = 0; i < 6; ++i)
        _box[i] = 0.0f;
    // The box stays all zeros unless the world provides a view-box callback.
    if (s_world != nullptr && s_world->getViewBox != nullptr)
        s_world->getViewBox(m_owner, _box);
}

void ContactAggregate::PartBox(s32 _part, f32 _box[6]) const
{
    switch (_part) {
    // The avoider's own local box is used, so its reach can differ from the body.
    case NOD_PART_AVOIDER: {
        MAT_AABox local;
        m_avoider->GetBox(local);
        local.PlacedCornerByCorner(m_matrix).GetFloats(_box);
        break;
    }
    case NOD_PART_SHADOW_CASTER:
        // Down to the floor, so the shadow reaches whatever lies below.
        BodyBox(_box);
        // Only the minimum z is lowered, so the box stretches from the floor up to the top of the
        // body.
        _box[2] = NOD_SHADOW_FLOOR;
        break;
    case NOD_PART_SHADOW_RECEIVER:
        if (m_receiverListFlag != 0)
            ViewBox(_box);
        else
            BodyBox(_box);
        break;
    case NOD_PART_VIEWER:
        ViewBox(_box);
        break;
    default:
        BodyBox(_box);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Simulation

void ContactAggregate::EnterSimulation(const MAT_Matrix34& _matrix, const MAT_Vector3& _velocity)
{
    // The matrix and velocity are stored first, because every box below and the transform pointers
    // handed out read them.
    m_matrix = _matrix;
    m_velocity = _velocity;
    // Entries of one compound body share their root as user value and never pair.
    const void* root = m_owner->GetRootBody();
    f32 box[6];
    // Each part enters only from state 1 and only when its handler exists, so a second entry
    // and a world without handlers both leave registered parts alone.
    auto enter = [&](s32 _part, u32 _type, COD_Collidable* _object, const f32 _box[6]) {
        COH_HandlerBase* handler = Handler(_type);
        if (handler == nullptr)
            return;
        m_states[_part] = NOD_PART_REGISTERED;
        handler->Insert(_object, _box, root);
    };

    // The physical part goes first: the emitter, the obstacle and the body box fallback all read
    // the physical box it computes.
    if (m_physical != nullptr && m_states[NOD_PART_PHYSICAL] == NOD_PART_GENERATED) {
        ComputePhysicalBox();
        enter(NOD_PART_PHYSICAL, COS_TYPE_PHYSICAL, m_physical, m_physicalBox);
    } else if (m_physical != nullptr) {
        ComputePhysicalBox();
    }
    if (m_emitter != nullptr && m_states[NOD_PART_EMITTER] == NOD_PART_GENERATED) {
        m_emitter->m_transform = &m_matrix;
        for (s32 axis = 0; axis < 3; ++axis)
            m_emitter->m_position[axis] = (m_physicalBox[axis] + m_physicalBox[axis + 3]) * 0.5f;
        enter(NOD_PART_EMITTER, COS_TYPE_EMITTER, m_emitter, m_physicalBox);
    }
    if (m_obstacle != nullptr && m_states[NOD_PART_OBSTACLE] == NOD_PART_GENERATED) {
        m_obstacle->m_transform = &m_matrix;
        enter(NOD_PART_OBSTACLE, COS_TYPE_PASSIVE_AVOID, m_obstacle, m_physicalBox);
    }
    if (m_avoider != nullptr && m_states[NOD_PART_AVOIDER] == NOD_PART_GENERATED) {
        m_avoider->m_transform = &m_matrix;
        PartBox(NOD_PART_AVOIDER, box);
        enter(NOD_PART_AVOIDER, COS_TYPE_ACTIVE_AVOID, m_avoider, box);
    }
    if (m_visible != nullptr && m_states[NOD_PART_VISIBLE] == NOD_PART_GENERATED) {
        PartBox(NOD_PART_VISIBLE, box);
        enter(NOD_PART_VISIBLE, COS_TYPE_VISIBLE, m_visible, box);
    }
    if (m_shadowCaster != nullptr && m_states[NOD_PART_SHADOW_CASTER] == NOD_PART_GENERATED) {
        PartBox(NOD_PART_SHADOW_CASTER, box);
        enter(NOD_PART_SHADOW_CASTER, COS_TYPE_SHADOW_CASTER, m_shadowCaster, box);
    }
    if (m_shadowReceiver != nullptr && m_states[NOD_PART_SHADOW_RECEIVER] == NOD_PART_GENERATED) {
        PartBox(NOD_PART_SHADOW_RECEIVER, box);
        enter(NOD_PART_SHADOW_RECEIVER, COS_TYPE_SHADOW_RECEIVER, m_shadowReceiver, box);
    }
    if (m_viewer != nullptr && m_states[NOD_PART_VIEWER] == NOD_PART_GENERATED) {
        PartBox(NOD_PART_VIEWER, box);
        enter(NOD_PART_VIEWER, COS_TYPE_VIEWER, m_viewer, box);
    }
    // Sensors 1 and 2 only become idle here. HeartBeat inserts them on a sensing step once their
    // sensing flags are set.
    if (m_sensor1 != nullptr && m_states[NOD_PART_SENSOR1] == NOD_PART_GENERATED)
        m_states[NOD_PART_SENSOR1] = NOD_PART_IDLE;
    if (m_sensor2 != nullptr && m_states[NOD_PART_SENSOR2] == NOD_PART_GENERATED)
        m_states[NOD_PART_SENSOR2] = NOD_PART_IDLE;
    if (m_sensor3 != nullptr && m_states[NOD_PART_SENSOR3] == NOD_PART_GENERATED) {
        // Sensor 3 is registered at once and follows the body's own matrix.
        m_sensor3->m_transform = &m_matrix;
        RangeBox(*m_sensor3, m_matrix, box);
        enter(NOD_PART_SENSOR3, COS_TYPE_SENSOR, m_sensor3, box);
    }
    if (m_sensor4 != nullptr)
        m_sensor4->m_transform = m_alternateFrame1 != nullptr ? m_alternateFrame1 : &m_matrix;
    // The entry matrix is also kept as the previous one.
    m_previousMatrix = _matrix;
}

void ContactAggregate::HeartBeat(const MAT_Matrix34& _matrix, const MAT_Vector3& _velocity)
{
    m_matrix = _matrix;
    m_velocity = _velocity;
    f32 box[6];
    auto update = [&](s32 _part, u32 _type, COD_Collidable* _object, const f32 _box[6]) {
        COH_HandlerBase* handler = Handler(_type);
        if (handler != nullptr && m_states[_part] == NOD_PART_REGISTERED)
            handler->Update(_object, _box);
    };

    // The physical box is recomputed only while that part is registered. Otherwise the emitter and
    // obstacle below reuse the last box computed.
    if (m_physical != nullptr && m_states[NOD_PART_PHYSICAL] == NOD_PART_REGISTERED) {
        ComputePhysicalBox();
        update(NOD_PART_PHYSICAL, COS_TYPE_PHYSICAL, m_physical, m_physicalBox);
    }
    // Read once, so the emitter and the sensor switch act on the same step.
    const bool sensing = IsSensingStep();
    if (sensing && m_emitter != nullptr && m_states[NOD_PART_EMITTER] == NOD_PART_REGISTERED) {
        m_emitter->m_transform = &m_matrix;
        for (s32 axis = 0; axis < 3; ++axis)
            m_emitter->m_position[axis] = (m_physicalBox[axis] + m_physicalBox[axis + 3]) * 0.5f;
        update(NOD_PART_EMITTER, COS_TYPE_EMITTER, m_emitter, m_physicalBox);
    }
    if (IsAvoidanceStep()) {
        // The obstacle's box is the physical box. The update lambda skips it unless it is
        // registered.
        if (m_obstacle != nullptr)
            update(NOD_PART_OBSTACLE, COS_TYPE_PASSIVE_AVOID, m_obstacle, m_physicalBox);
        if (m_avoider != nullptr && m_states[NOD_PART_AVOIDER] == NOD_PART_REGISTERED) {
            m_avoider->m_transform = &m_matrix;
            PartBox(NOD_PART_AVOIDER, box);
            update(NOD_PART_AVOIDER, COS_TYPE_ACTIVE_AVOID, m_avoider, box);
        }
    }
    if (m_visible != nullptr && m_states[NOD_PART_VISIBLE] == NOD_PART_REGISTERED) {
        PartBox(NOD_PART_VISIBLE, box);
        update(NOD_PART_VISIBLE, COS_TYPE_VISIBLE, m_visible, box);
    }
    if (m_shadowCaster != nullptr && m_states[NOD_PART_SHADOW_CASTER] == NOD_PART_REGISTERED) {
        PartBox(NOD_PART_SHADOW_CASTER, box);
        update(NOD_PART_SHADOW_CASTER, COS_TYPE_SHADOW_CASTER, m_shadowCaster, box);
    }
    if (m_shadowReceiver != nullptr && m_states[NOD_PART_SHADOW_RECEIVER] == NOD_PART_REGISTERED) {
        PartBox(NOD_PART_SHADOW_RECEIVER, box);
        update(NOD_PART_SHADOW_RECEIVER, COS_TYPE_SHADOW_RECEIVER, m_shadowReceiver, box);
    }
    if (m_viewer != nullptr && m_states[NOD_PART_VIEWER] == NOD_PART_REGISTERED) {
        PartBox(NOD_PART_VIEWER, box);
        update(NOD_PART_VIEWER, COS_TYPE_VIEWER, m_viewer, box);
    }
    // The sensor handler exists here, since a sensing step requires it.
    if (sensing) {
        COH_HandlerBase* sensors = Handler(COS_TYPE_SENSOR);
        const void* root = m_owner->GetRootBody();
        auto switchSensor = [&](s32 _part, COD_Sensor* _sensor, const MAT_Matrix34* _frame) {
            if (_sensor == nullptr)
                return;
            const MAT_Matrix34* frame = _frame != nullptr ? _frame : &m_matrix;
            // A sensor is switched by its flags. A registered sensor that is on is updated. One
            // that is off goes idle, loses its visibility-tested flag and is removed. An idle
            // sensor that is on is inserted. An idle sensor that is off stays as it is.
            const bool on = (_sensor->m_flags & NOD_SENSING_FLAGS) != 0;
            if (m_states[_part] == NOD_PART_REGISTERED && on) {
                _sensor->m_transform = frame;
                RangeBox(*_sensor, *frame, box);
                sensors->Update(_sensor, box);
            } else if (m_states[_part] == NOD_PART_REGISTERED) {
                m_states[_part] = NOD_PART_IDLE;
                _sensor->m_flags &= ~COD_SENSOR_VISIBILITY_TESTED;
                sensors->Remove(_sensor);
            } else if (m_states[_part] == NOD_PART_IDLE && on) {
                m_states[_part] = NOD_PART_REGISTERED;
                _sensor->m_transform = frame;
                RangeBox(*_sensor, *frame, box);
                sensors->Insert(_sensor, box, root);
            }
        };
        switchSensor(NOD_PART_SENSOR1, m_sensor1, m_alternateFrame1);
        switchSensor(NOD_PART_SENSOR2, m_sensor2, m_alternateFrame2);
        // Sensor 3 has no on/off switch: while it is registered, its range box is moved with the
        // body on each sensing step.
        if (m_sensor3 != nullptr && m_states[NOD_PART_SENSOR3] == NOD_PART_REGISTERED) {
            RangeBox(*m_sensor3, m_matrix, box);
            sensors->Update(m_sensor3, box);
        }
    }
    // Sensor 4 follows the first alternate frame only when one is set. Otherwise it keeps the
    // transform it was given at entry.
    if (m_sensor4 != nullptr && m_alternateFrame1 != nullptr)
        m_sensor4->m_transform = m_alternateFrame1;
}

void ContactAggregate::LeaveSimulation()
{
    auto leave = [&](s32 _part, u32 _type, COD_Collidable* _object) {
        // Only registered parts leave, and they return to generated so a later EnterSimulation
        // registers them again. Idle sensors stay idle.
        if (_object == nullptr || m_states[_part] != NOD_PART_REGISTERED)
            return;
        // The state is reset even when the handler is gone, so the part can still be remade
        // afterwards.
        m_states[_part] = NOD_PART_GENERATED;
        COH_HandlerBase* handler = Handler(_type);
        if (handler != nullptr)
            handler->Remove(_object);
    };
    leave(NOD_PART_PHYSICAL, COS_TYPE_PHYSICAL, m_physical);
    leave(NOD_PART_EMITTER, COS_TYPE_EMITTER, m_emitter);
    leave(NOD_PART_AVOIDER, COS_TYPE_ACTIVE_AVOID, m_avoider);
    leave(NOD_PART_OBSTACLE, COS_TYPE_PASSIVE_AVOID, m_obstacle);
    leave(NOD_PART_VISIBLE, COS_TYPE_VISIBLE, m_visible);
    leave(NOD_PART_SHADOW_RECEIVER, COS_TYPE_SHADOW_RECEIVER, m_shadowReceiver);
    leave(NOD_PART_VIEWER, COS_TYPE_VIEWER, m_viewer);
    leave(NOD_PART_SHADOW_CASTER, COS_TYPE_SHADOW_CASTER, m_shadowCaster);
    leave(NOD_PART_SENSOR1, COS_TYPE_SENSOR, m_sensor1);
    leave(NOD_PART_SENSOR2, COS_TYPE_SENSOR, m_sensor2);
    leave(NOD_PART_SENSOR3, COS_TYPE_SENSOR, m_sensor3);
}

void ContactAggregate::ApplyCollisionResponse(MOT_MotionState* _state)
{
    // The sons of a compound body are moved by their root.
    if (m_owner->IsCollisionRoot() == 0)
        return;
    // Both start as the single point at the origin.
    MAT_AABox boxA;
    MAT_AABox boxB;
    boxA.m_min = boxA.m_max = boxB.m_min = boxB.m_max = MAT_Vector3(0.0f, 0.0f, 0.0f);
    u32 found = 0;
    // Without contacts the motion state is left untouched.
    m_owner->CollectContactBoxes(&boxA, &boxB, &found);
    if (found == 0)
        return;
    // Summing the extremes keeps the strongest push each way.
    const MAT_Vector3 rate = boxA.m_min + boxA.m_max;
    const MAT_Vector3 position = _state->frame.t + (boxB.m_min + boxB.m_max);
    // The velocity is replaced, not added to. For example, box A from (-2,0,0) to (3,0,1) gives
    // the velocity (1,0,1).
    _state->translation[0].velocity = rate.x;
    _state->translation[1].velocity = rate.y;
    _state->translation[2].velocity = rate.z;
    // The frame translation and the three axis positions are set together, so both views of the
    // position agree.
    _state->frame.t = position;
    _state->translation[0].position = position.x;
    _state->translation[1].position = position.y;
    _state->translation[2].position = position.z;
}

// ---------------------------------------------------------------------------------------------
// Shields, copies, messages

void ContactAggregate::LinkSonShields()
{
    SHL_Shield* shield = m_owner->GetShield();
    for (s32 i = 0; i < m_owner->GetNumOfSons(); ++i) {
        // Each son that is a body and has a shield chains to the owner's shield. A son with no
        // shield, or that is not a body, is skipped.
        NOD_Body* son = NOD_Body::DynamicCast(m_owner->GetSon(i));
        if (son != nullptr && son->GetShield() != nullptr)
            son->GetShield()->SetNextShield(shield);
    }
}

void ContactAggregate::UnlinkSonShields()
{
    for (s32 i = 0; i < m_owner->GetNumOfSons(); ++i) {
        // Breaks the chain made by LinkSonShields, son by son.
        NOD_Body* son = NOD_Body::DynamicCast(m_owner->GetSon(i));
        if (son != nullptr && son->GetShield() != nullptr)
            son->GetShield()->SetNextShield(nullptr);
    }
}

void ContactAggregate::Clone(const ContactAggregate& _source)
{
    // The copy starts from an empty aggregate. Only source parts in the generated state are
    // copied, so parts the source has registered, or left idle, are not copied.
    DeleteParts();
    if (_source.m_states[NOD_PART_PHYSICAL] == NOD_PART_GENERATED) {
        // Only vessel, bullet and torpedo descriptions can be copied. Any other kind stops the
        // program.
        switch (_source.m_kind) {
        case NOD_CONTACT_VESSEL: {
            COD_Physical_Vessel* vessel = new COD_Physical_Vessel;
            vessel->Clone(*static_cast<const COD_Physical_Vessel*>(_source.m_physical));
            m_physical = vessel;
            break;
        }
        case NOD_CONTACT_BULLET: {
            const COD_Physical_Bullet& source = *static_cast<const COD_Physical_Bullet*>(_source.m_physical);
            COD_Physical_Bullet* bullet = new COD_Physical_Bullet;
            bullet->CopyFrom(source);
            bullet->m_segment = source.m_segment;
            bullet->m_terrainHit = source.m_terrainHit;
            bullet->m_hitPoint = source.m_hitPoint;
            bullet->m_hitTriangle = source.m_hitTriangle;
            bullet->m_hitTriangleIndex = source.m_hitTriangleIndex;
            bullet->m_hitMesh = source.m_hitMesh;
            bullet->m_nearest = source.m_nearest;
            m_physical = bullet;
            break;
        }
        case NOD_CONTACT_TORPEDO: {
            COD_PhysicalTorpedo* torpedo = new COD_PhysicalTorpedo;
            torpedo->Clone(*static_cast<const COD_PhysicalTorpedo*>(_source.m_physical));
            m_physical = torpedo;
            break;
        }
        default:
            OS_Fatal("ContactAggregate::Clone()", "no copy of this physical kind");
        }
        // The copy belongs to this aggregate's body, not to the source's.
        m_physical->m_owner = m_owner;
        m_kind = _source.m_kind;
        m_states[NOD_PART_PHYSICAL] = NOD_PART_GENERATED;
    }
    const auto copied = [&](s32 _part) { return _source.m_states[_part] == NOD_PART_GENERATED; };
    if (copied(NOD_PART_AVOIDER) && _source.m_avoider != nullptr) {
        m_avoider = new COD_ActiveAvoid;
        m_avoider->Clone(*_source.m_avoider);
        m_avoider->m_owner = m_owner;
        m_states[NOD_PART_AVOIDER] = NOD_PART_GENERATED;
    }
    if (copied(NOD_PART_OBSTACLE) && _source.m_obstacle != nullptr) {
        m_obstacle = new COD_PassiveAvoid;
        m_obstacle->m_sizeClass = _source.m_obstacle->m_sizeClass;
        // The copied obstacle points at the same tree as the source's obstacle.
        m_obstacle->m_tree = _source.m_obstacle->m_tree;
        m_obstacle->m_owner = m_owner;
        m_states[NOD_PART_OBSTACLE] = NOD_PART_GENERATED;
    }
    if (copied(NOD_PART_VISIBLE) && _source.m_visible != nullptr) {
        // Remade from the source's local box, so the copy's BodyBox matches.
        GenerateVisibleObject(_source.m_box);
    }
    if (copied(NOD_PART_EMITTER) && _source.m_emitter != nullptr) {
        const COD_Emitter& source = *_source.m_emitter;
        m_emitter = new COD_Emitter;
        // The emitter is rebuilt field by field on this aggregate's matrix, sharing the source
        // emitter's tree.
        m_emitter->SetOwner(m_owner, source.m_tree, &m_matrix);
        m_emitter->m_name = source.m_name;
        for (s32 axis = 0; axis < 3; ++axis)
            m_emitter->m_position[axis] = source.m_position[axis];
        m_emitter->m_soundLevel = source.m_soundLevel;
        m_emitter->m_flags = source.m_flags;
        m_states[NOD_PART_EMITTER] = NOD_PART_GENERATED;
    }
    if (copied(NOD_PART_SHADOW_CASTER) && _source.m_shadowCaster != nullptr)
        GenerateShadowCaster();
    if (copied(NOD_PART_SHADOW_RECEIVER) && _source.m_shadowReceiver != nullptr)
        GenerateShadowReceiver(_source.m_receiverListFlag);
    const auto copySensor = [&](s32 _part, const COD_Sensor* _from, COD_Sensor*& _to) {
        if (!copied(_part) || _from == nullptr)
            return;
        _to = new COD_Sensor;
        _to->Clone(*_from);
        m_states[_part] = NOD_PART_GENERATED;
    };
    copySensor(NOD_PART_SENSOR1, _source.m_sensor1, m_sensor1);
    copySensor(NOD_PART_SENSOR2, _source.m_sensor2, m_sensor2);
    copySensor(NOD_PART_SENSOR3, _source.m_sensor3, m_sensor3);
    // Sensor 4 has no state, so it is copied whenever the source has one.
    if (_source.m_sensor4 != nullptr) {
        m_sensor4 = new COD_Sensor;
        m_sensor4->Clone(*_source.m_sensor4);
    }
}

void ContactAggregate::SetSoundEmission(const char* _name)
{
    for (s32 level = 0; level < 4; ++level) {
        // Names match without regard to case. For example, "Loud" gives level 3.
        if (_name != nullptr && strcasecmp(_name, SOUND_NAMES[level]) == 0) {
            // Without an emitter, a known name is accepted but nothing is stored. An unknown or
            // null name is only logged.
            if (m_emitter != nullptr)
                m_emitter->m_soundLevel = level;
            return;
        }
    }
    OS_Log(OS_Format("Illegal sound emissin value %s in SetSoundEmmision", _name != nullptr ? _name : ""));
}

const char* ContactAggregate::GetSoundEmissionName() const
{
    const s32 level = m_emitter != nullptr ? m_emitter->m_soundLevel : COD_SOUND_NONE;
    // A level outside 0 to 3 reads as "none".
    return level >= 0 && level < 4 ? SOUND_NAMES[level] : SOUND_NAMES[0];
}

NOD_Message* ContactAggregate::ProcessEmitterMessage(NOD_Message* _message, u32& _handled)
{
    _handled = 0;
    const u32 id = _message->GetType();
    // The emitter message ids are treated as one contiguous range, from SetVisibilityStatus to
    // GetSoundEmissionLevel.
    if (id < NOD_Emitter_SetVisibilityStatus::ID || id > NOD_Emitter_GetSoundEmissionLevel::ID)
        return nullptr;
    // Scripts and the console send these to any body: without an emitter the caller keeps the
    // message and reports it lost.
    if (m_emitter == nullptr)
        return nullptr;
    _handled = 1;
    switch (id) {
    case NOD_Emitter_SetVisibilityStatus::ID: {
        const auto [value] = NOD_Emitter_SetVisibilityStatus::Read(_message);
        // Only the value 1 sets the flag. Any other value clears it.
        if (value == 1)
            m_emitter->m_flags |= COD_EMITTER_VISIBLE;
        else
            m_emitter->m_flags &= ~COD_EMITTER_VISIBLE;
        return NOD_Handled(_message);
    }
    case NOD_Emitter_GetVisibilityStatus::ID:
        // The reply carries the masked flag, cast to u8, not a separate 0 or 1.
        return NOD_Emitter_GetVisibilityStatus::Reply(_message, (u8)(m_emitter->m_flags & COD_EMITTER_VISIBLE));
    case NOD_Emitter_SetVisibilityBlockingStatus::ID: {
        const auto [value] = NOD_Emitter_SetVisibilityBlockingStatus::Read(_message);
        if (value == 1)
            m_emitter->m_flags |= COD_EMITTER_VISIBILITY_BLOCKING;
        else
            m_emitter->m_flags &= ~COD_EMITTER_VISIBILITY_BLOCKING;
        return NOD_Handled(_message);
    }
    case NOD_Emitter_GetVisibilityBlockingStatus::ID:
        return NOD_Emitter_GetVisibilityBlockingStatus::Reply(
            _message, (u8)(m_emitter->m_flags & COD_EMITTER_VISIBILITY_BLOCKING));
    case NOD_Emitter_SetSoundEmissionLevel::ID: {
        const auto [name] = NOD_Emitter_SetSoundEmissionLevel::Read(_message);
        SetSoundEmission(name.GetName());
        return NOD_Handled(_message);
    }
    // GetSoundEmissionLevel, and any other id inside the range, gets the current level's name as
    // its reply.
    default: {
        SIM_Name name;
        name.SetName(GetSoundEmissionName());
        return NOD_Emitter_GetSoundEmissionLevel::Reply(_message, name);
    }
    }
}
