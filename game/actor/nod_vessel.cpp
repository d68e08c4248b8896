// Vessels: description, set-up, the step with the buzzer defence and death, the Vessel
// messages; and the mesh, simulation entry and exit and non-collision handler that vehicles and
// wheels share.
#include "nod_vessel.h"

#include <cmath>

#include "brisel_cache.h"
#include "brisel_mesh.h"
#include "brisel_renderer.h"
#include "brisel_simulation.h"
#include "brisel_spawn.h"
#include "cod_activeavoid.h"
#include "cod_physical.h"
#include "cod_sensor.h"
#include "des_file.h"
#include "mat_geometry.h"
#include "nod_actor_local.h"
#include "nod_actorreplicators.h"
#include "nod_bodylink.h"
#include "nod_launcher.h"
#include "nod_message.h"
#include "nod_replicator.h"
#include "nod_turret_base.h"
#include "os_fatal.h"
#include "reb_mesh.h"
#include "sim_clock.h"
#include "vec_mesh.h"

// Registers NOD_Vessel in the run-time class table with NOD_ShieldedBody named as its parent
// class.
RTI_IMPLEMENT_CLASS(NOD_Vessel, "NOD_ShieldedBody")

void NOD_Vessel::RegisterStreamCreator()
{
    // Vessels are rebuilt from a stream through the replicator's shared creator.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Replicator::CreateFromStream);
}

namespace
{
// Passed as the place to report for every section read and for the visual parse.
constexpr const char* PARSE = "NOD_Vessel::ParseIniFile()";
// cos 15 degrees: the firing cone of vessels and vehicles.
constexpr f32 FIRING_CONE_ANGLE = 0.2617994f;
// The cone reaches 10 percent past the gun's bullet range: 200 becomes 220.
constexpr f32 FIRING_RANGE_SHARE = 1.1f;
// The motion state's flag word once set up: x, y, z integrated, rotation mode 4.
constexpr u32 SETUP_STATE_FLAGS = 39;

// Copies a mesh's min and max corners into six floats; a null mesh leaves the box untouched and
// returns false.
bool MeshBox(const VEC_Mesh* _mesh, f32 _box[6])
{
    if (_mesh == nullptr)
        return false;
    MAT_AABox{_mesh->boxMin, _mesh->boxMax}.GetFloats(_box);
    return true;
}
}  // namespace

// ---- the shared look ------------------------------------------------------------------------

void NOD_VesselVisual::Parse(DES_Section& _visual, const char* _where)
{
    // Any earlier mesh or cache handle is dropped first, so parsing again leaves no handle behind.
    Release();
    if (Brisel_TheCache == nullptr)
        OS_Fatal(_where, "no resource cache");
    char name[NOD_Node::PATH_BYTES] = {};
    // A NameMesh entry wins: the mesh is allocated by that name and BriselMesh is never read.
    if (_visual.HasEntry("NameMesh") != 0) {
        _visual.GetString("NameMesh", name, sizeof name);
        m_mesh.Allocate(name, _where);
        return;
    }
    _visual.GetString("BriselMesh", name, sizeof name);
    // Otherwise the visual is a handle from the cache's visual cache, returned in Release.
    m_visual = Brisel_TheCache->GetVisualCache()->Allocate(name, 1);
}

void NOD_VesselVisual::Release()
{
    // The handle goes back to the cache only when set and the cache still exists; it is cleared in
    // either case.
    if (m_visual != 0 && Brisel_TheCache != nullptr)
        Brisel_TheCache->GetVisualCache()->Release(m_visual);
    m_visual = 0;
    m_mesh.Release();
}

REB_Mesh* NOD_VesselVisual::GetRenderMesh() const { return m_mesh.Get(); }

Brisel_Mesh* NOD_VesselVisual::GetVisual() const
{
    // A zero handle or a missing cache gives null.
    return m_visual != 0 && Brisel_TheCache != nullptr ? Brisel_TheCache->GetVisualCache()->Get(m_visual) : nullptr;
}

bool NOD_VesselVisual::GetLocalBox(f32 _box[6]) const
{
    // Order of preference: the named mesh's local box, then the cached visual's mesh box, then a
    // default MAT_AABox with false returned.
    if (m_mesh.Get() != nullptr) {
        m_mesh.GetLocalBox(_box);
        return true;
    }
    if (const Brisel_Mesh* visual = GetVisual(); visual != nullptr && MeshBox(visual->GetMesh(), _box))
        return true;
    MAT_AABox().GetFloats(_box);
    return false;
}

bool NOD_VesselVisual::GetContactBox(f32 _box[6]) const
{
    // The contact box first tries the cached visual's GetCMesh mesh and only then falls back to
    // GetLocalBox.
    if (const Brisel_Mesh* visual = GetVisual(); visual != nullptr && MeshBox(visual->GetCMesh(), _box))
        return true;
    return GetLocalBox(_box);
}

void NOD_VesselVisual::Render(NOD_Body& _body) const
{
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // Nothing is drawn without a renderer.
    if (renderer == nullptr)
        return;
    // Drawn at the frame clock's time, while GetBoundingBox uses the time it is given.
    const MAT_Matrix34& world = *_body.GetWorldTransform(SIM_GetFrameClock().time);
    // A named mesh with a handle is drawn in preference to a cached visual; with neither, nothing
    // is drawn.
    if (m_mesh.GetHandle() != 0)
        renderer->RenderMesh(m_mesh.Get(), world);
    else if (Brisel_Mesh* visual = GetVisual())
        renderer->RenderBriselMesh(visual, world);
}

void NOD_VesselVisual::GetBoundingBox(NOD_Body& _body, f32* _box, f32 _time) const
{
    if (m_mesh.Get() != nullptr) {
        m_mesh.GetWorldBox(*_body.GetWorldTransform(_time), _box);
        return;
    }
    f32 local[6];
    GetLocalBox(local);
    // Without a named mesh the local box is placed by the world transform at _time and written
    // back as six floats.
    MAT_AABox::FromFloats(local).Placed(*_body.GetWorldTransform(_time)).GetFloats(_box);
}

// ---- the shared simulation entry and exit, and messages ------------------------------------

void NOD_EnterArmedBody(NOD_Body& _body, MOT_MotionState& _state)
{
    // The aggregate enters at the current transform and velocity first, then the sons; son shields
    // are linked only once the sons are in, and the flag is set last.
    const f32 now = SIM_GetSimulationClock().time;
    _body.GetAggregate().EnterSimulation(*_body.GetWorldTransform(now), _state.GetVelocity());
    NOD_EnterSons(_body);
    _body.GetAggregate().LinkSonShields();
    _body.SetFlags(_body.GetFlags() | NOD_Node::FLAG_IN_SIMULATION);
}

void NOD_LeaveArmedBody(NOD_Body& _body, MOT_MotionState& _state)
{
    // Reverse of entry: son shields are unlinked while the sons are still in, then the sons leave,
    // then the aggregate.
    _body.GetAggregate().UnlinkSonShields();
    NOD_LeaveSons(_body);
    _body.GetAggregate().LeaveSimulation();
    _body.SetFlags(_body.GetFlags() & ~(u32)NOD_Node::FLAG_IN_SIMULATION);
    const f32 now = SIM_GetSimulationClock().time;
    // Freezes the body where it stands: from now the track holds the current frame with zero
    // velocity, and the motion state matches, so a later entry starts at rest there.
    const MAT_Matrix34 frame = *_body.GetCS().GetTrack().GetAt(now, nullptr);
    _body.GetCS().GetTrack().SetTransform(now, frame, MAT_Vector3());
    _state.SetMatrix(frame);
    _state.SetVelocity(MAT_Vector3());
}

NOD_Message* NOD_SetNonCollisionObjects(NOD_Body& _body, NOD_Message* _message)
{
    auto [a, b] = NOD_Vessel_NonCollideAvoid::Read(_message);
    // The message is consumed here; the function returns null on every path.
    delete _message;
    const char* own = _body.GetName().GetName();

    // A null first object clears the physical vessel's ignored partner; a body is accepted only
    // with a physical part, otherwise the refusal is logged and the earlier setting stays.
    if (a == nullptr) {
        if (COD_Physical* physical = _body.GetAggregate().GetPhysical(); physical != nullptr)
            if (COD_Physical_Vessel* vessel = physical->GetVessel())
                vessel->m_ignore.Set(nullptr);
    } else if (NOD_Body* partner = NOD_Body::DynamicCast(a); partner == nullptr) {
        OS_Log(OS_Format("Illegal non collision object %s in object %s", a->GetName().GetName(), own));
    } else if (partner->GetAggregate().GetPhysical() == nullptr) {
        OS_Log(OS_Format("Illegeal non collision object %s in object %s", a->GetName().GetName(), own));
    } else {
        _body.SetNonCollideNode(partner);
    }

    // The second object must be a body with an avoider or an obstacle; a null one clears the
    // ignore, and without an own avoider nothing is stored.
    COD_ActiveAvoid* avoider = _body.GetAggregate().GetAvoider();
    if (b == nullptr) {
        if (avoider != nullptr)
            avoider->m_ignore.Set(nullptr);
    } else {
        NOD_Body* other = NOD_Body::DynamicCast(b);
        const bool avoidable = other != nullptr && (other->GetAggregate().GetAvoider() != nullptr ||
                                                    other->GetAggregate().GetObstacle() != nullptr);
        if (!avoidable)
            OS_Log(OS_Format("Illegal non avoidance object %s in object %s", b->GetName().GetName(), own));
        else if (avoider != nullptr)
            avoider->m_ignore.Set(other);
    }
    return nullptr;
}

void NOD_SetAvoidanceBit(NOD_Body& _body, u32 _bit, u32 _on)
{
    COD_ActiveAvoid* avoider = _body.GetAggregate().GetAvoider();
    if (avoider == nullptr)
        return;
    // Sets or clears only _bit: on = 1 with COD_AVOID_TERRAIN ORs that bit in and leaves the other
    // flags as they were.
    if (_on != 0)
        avoider->m_avoidanceFlags |= _bit;
    else
        avoider->m_avoidanceFlags &= ~_bit;
}

void NOD_SetFiringCone(COD_Sensor* _sensor, f32 _range)
{
    // A body without this sensor simply gets no cone.
    if (_sensor == nullptr)
        return;
    // Seeing is switched on and the visibility-tested flag cleared in one write.
    _sensor->m_flags = (_sensor->m_flags | COD_SENSOR_SEEING) & ~COD_SENSOR_VISIBILITY_TESTED;
    _sensor->m_coneCosine = std::cos(FIRING_CONE_ANGLE);
    _sensor->m_seeingRange = _range;
}

// These asserts fix the id layout NOD_ProcessCarrierMessage counts on for both families: the
// non-collision pair four past collision objects, avoidance terrain three past.
static_assert(NOD_Vessel_NonCollideAvoid::ID == NOD_Vessel_CollisionObjects::ID + 4 &&
              NOD_Vessel_AvoidanceTerrain::ID == NOD_Vessel_CollisionObjects::ID + 3);
static_assert(NOD_Vehicle_NonCollideAvoid::ID == NOD_Vehicle_CollisionObjects::ID + 4 &&
              NOD_Vehicle_AvoidanceTerrain::ID == NOD_Vehicle_CollisionObjects::ID + 3);

NOD_Message* NOD_ProcessCarrierMessage(NOD_Body& _body, MOT_MotionState& _state, NOD_Message* _message, u32 _firstId,
                                       u32* _handled)
{
    *_handled = 1;
    // Marked handled up front, so simulation entry and exit and the family's five ids all report
    // handled.
    const u32 id = _message->GetType();
    if (NOD_HandledSimulation(
            _message, [&] { NOD_EnterArmedBody(_body, _state); }, [&] { NOD_LeaveArmedBody(_body, _state); }))
        return nullptr;
    // The family's first five: collision objects, collision terrain, avoidance objects,
    // avoidance terrain (one u8 each), then the non-collision pair.
    if (id == _firstId + 4)
        return NOD_SetNonCollisionObjects(_body, _message);
    // Ids outside the family come back with handled 0 and a null reply; the message is not deleted
    // and stays the caller's.
    if (id < _firstId || id > _firstId + 3) {
        *_handled = 0;
        return nullptr;
    }
    u8 on = 0;
    // All four switches carry one u8 read the same way; firstId + 1 with 0 calls SetCollision(1,
    // 0), firstId + 3 with 1 sets COD_AVOID_TERRAIN.
    NOD_Vessel_CollisionObjects::Read(_message, &on);
    delete _message;
    if (id == _firstId || id == _firstId + 1)
        _body.SetCollision(id - _firstId, on);
    else
        NOD_SetAvoidanceBit(_body, id == _firstId + 2 ? COD_AVOID_OBJECTS : COD_AVOID_TERRAIN, on);
    return nullptr;
}

// ---- the vessel -----------------------------------------------------------------------------

NOD_Vessel::NOD_Vessel()
{
    // The model is built after the body: its motion state is attached here.
    GetCS().SetAttachedFrame(&m_model.State);
    // Starts at the track's frame for time zero; SetUp replaces it with the frame at the current
    // simulation time.
    m_model.State.SetMatrix(*GetCS().GetTrack().GetAt(0.0f, nullptr));
    m_attackers.AllocateAttackers(this);
    m_torpedoes.AllocateTorpedoes(this);
    SetRenderBucket(BRISEL_BUCKET_SOLID);
}

NOD_Vessel::~NOD_Vessel()
{
    m_visual.Release();
    m_torpedoes.Release();
    m_attackers.Release();
    // Detached last, so the coordinate system keeps no pointer to the destroyed model state.
    GetCS().SetAttachedFrame(nullptr);
}

NOD_Vessel* NOD_Vessel::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Vessel*>(_node);
}

NOD_TorpedoLauncher* NOD_Vessel::GetTorpedoLauncher() const
{
    // The launchers and the gun are stored only from DynamicCast results in ParseIniFile_Des,
    // which these casts back rely on.
    return static_cast<NOD_TorpedoLauncher*>(static_cast<NOD_Node*>(m_torpedoLauncher.Get()));
}

NOD_BuzzerLauncher* NOD_Vessel::GetBuzzerLauncher() const
{
    return static_cast<NOD_BuzzerLauncher*>(static_cast<NOD_Node*>(m_buzzerLauncher.Get()));
}

NOD_NPC_Gun* NOD_Vessel::GetGun() const { return static_cast<NOD_NPC_Gun*>(static_cast<NOD_Node*>(m_gun.Get())); }

void NOD_Vessel::ParseIniFile_Des(DES_Section& _data)
{
    DES_Section visual = NOD_ActorSection(_data, "Visual", PARSE);
    m_visual.Parse(visual, PARSE);

    DES_Section control = NOD_ActorSection(_data, "Control", PARSE);
    m_model.Parse(&control);

    NOD_ShieldedBody::ParseIniFile(_data);

    ContactAggregate& aggregate = GetAggregate();
    DES_Section collision = NOD_ActorSection(_data, "Collision", PARSE);
    // Unlike the vehicle, the physical vessel is generated with the flag 1 and this motion model.
    aggregate.GeneratePhysicalVessel(&collision, 1, &m_model);
    // Vessels ignore the ground until the script switches it on.
    SetCollision(1, 0);

    f32 box[6];
    m_visual.GetContactBox(box);
    aggregate.GenerateVisibleObject(box);

    DES_Section avoidance = NOD_ActorSection(_data, "Avoidance", PARSE);
    aggregate.GenerateActiveAvoid(&avoidance);
    aggregate.GenerateShadowCaster();
    aggregate.GenerateShadowReceiver(0);

    DES_Section emitter = NOD_ActorSection(_data, "Emitter", PARSE);
    aggregate.GenerateEmitter(&emitter);
    aggregate.GenerateSensor1();
    aggregate.GenerateSensor4();
    aggregate.GenerateSensor2();

    // Both behaviour sections are optional; when absent nothing is read into those behaviours.
    DES_Section escape;
    if (_data.FindSection(&escape, "EscapeBehaviour") != 0)
        m_escapeTo.ReadDataFrom(&escape);
    DES_Section attack;
    if (_data.FindSection(&attack, "AttackBehaviour") != 0)
        m_attack.ParseIniFile(attack);

    LoadSons(_data);

    // Launcher and gun sons are looked up after LoadSons, and each one found is told this vessel
    // owns it.
    NOD_TorpedoLauncher* torpedoLauncher = NOD_TorpedoLauncher::DynamicCast(Find(SIM_Path("torlaunch")));
    m_torpedoLauncher.Set(torpedoLauncher);
    if (torpedoLauncher != nullptr)
        torpedoLauncher->SetOwner(this);

    NOD_BuzzerLauncher* buzzerLauncher = NOD_BuzzerLauncher::DynamicCast(Find(SIM_Path("buzzlaunch")));
    m_buzzerLauncher.Set(buzzerLauncher);
    if (buzzerLauncher != nullptr) {
        buzzerLauncher->SetOwner(this);
        // BuzzerParam is read only when a buzzer launcher exists; radius and intelligence start at
        // 0 before the read.
        DES_Section buzzer = NOD_ActorSection(_data, "BuzzerParam", PARSE);
        f32 radius = 0.0f;
        f32 intelligence = 0.0f;
        buzzer.GetFloat("BuzzerRadius", &radius);
        buzzer.GetFloat("BuzzerTime", &m_buzzerTime);
        buzzer.GetFloat("BuzzerIntelligence", &intelligence);
        // Only counted down as they go: no room is kept for them.
        m_numOfBuzzers = buzzer.GetCapacityOrNone("NumOfBuzzers", DES_LIMIT_FAR_ABOVE_ANY_SCENE);
        // Kept squared so HandleBuzzers compares squared distances: a radius of 50 is stored as
        // 2500.
        m_buzzerRadiusSq = radius * radius;
        // A zero timer lets the first buzzer go at the first step a torpedo comes close.
        m_buzzerTimer = 0.0f;
        // The chance p per second, as a chance per step.
        m_buzzerChance = 1.0f - std::pow(1.0f - intelligence, SIM_STEP);
    }

    NOD_NPC_Gun* gun = NOD_NPC_Gun::DynamicCast(Find(SIM_Path("gun")));
    m_gun.Set(gun);
    if (gun != nullptr)
        gun->SetShooter(this);

    // SetUp runs after the sons are found, since it passes the gun and torpedo launcher to the
    // attack behaviour.
    SetUp();

    f32 range = DEFAULT_RANGE;
    if (gun != nullptr && Brisel_TheSpawn != nullptr)
        range = Brisel_TheSpawn->GetBulletRange(gun->GetBulletType()) * FIRING_RANGE_SHARE;
    // Sensor 4 becomes the vessel's firing cone.
    NOD_SetFiringCone(aggregate.GetSensor4(), range);
    // Sensor 2 gets 100 in its third capacity, against 30 for vehicles.
    if (COD_Sensor* targets = aggregate.GetSensor2())
        targets->SetCapacities(0, 0, 100, 0);
    // A vessel driven from the other end follows its track there and avoids nothing here.
    if (IsReplica() != 0)
        NOD_SwitchOffAvoidance(this);
}

void NOD_Vessel::SetUp()
{
    const MAT_Matrix34 frame = *GetCS().GetTrack().GetAt(SIM_GetSimulationClock().time, nullptr);
    m_model.State.SetMatrix(frame);
    m_model.State.flags = SETUP_STATE_FLAGS;

    // The owner is filled with this body's parts before any behaviour is registered against it.
    m_parts.Fill(this);
    m_parts.vesselMotion = &m_model;
    m_actions.Register(&m_goto, &m_parts);
    m_actions.Register(&m_stop, &m_parts);
    m_actions.Register(&m_patrol, &m_parts);
    m_actions.Register(&m_sink, &m_parts);
    m_actions.Register(&m_escort, &m_parts);
    m_actions.Register(&m_escapeTo, &m_parts);
    m_actions.Register(&m_attack, &m_parts);
    m_attack.SetGun(GetGun());
    m_attack.SetTorpedoLauncher(GetTorpedoLauncher());

    // The perception sensor's capacities; m_sensor is initialised with matching 16s below.
    if (COD_Sensor* perception = GetAggregate().GetSensor1())
        perception->SetCapacities(64, 16, 16, 16);
    m_states.Register(&m_shotHits, &m_parts);
    m_states.Register(&m_sensor, &m_parts);
    m_sensor.Init(16, 16, 16);
    m_states.Register(&m_shieldGuard, &m_parts);
    m_states.Register(&m_watchEnemiePatrol, &m_parts);
}

void NOD_Vessel::HeartBeat()
{
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    MOT_MotionState& state = m_model.State;
    ContactAggregate& aggregate = GetAggregate();

    if (IsReplica() != 0) {
        FollowReplicator(state);
    } else {
        // Same order as the vehicle's step, with buzzer handling after the actions and before
        // contacts reach the shield.
        aggregate.ApplyCollisionResponse(&state);
        m_model.ControlStep(clock);
        m_states.HandlePass1();
        m_actions.Handle();
        // Vessels without a buzzer launcher never touch the buzzer timer.
        if (GetBuzzerLauncher() != nullptr)
            HandleBuzzers();
        if (NOD_HasContacts(*this) != 0)
            ApplyContactsToShield();
        m_states.HandlePass2();
        state.Integrate(clock, 1);
        GetCS().RecordStep(clock.time + clock.dt, state.frame, state.GetVelocity());
    }
    const f32 next = clock.time + clock.dt;

    aggregate.HeartBeat(*GetWorldTransform(next), state.GetVelocity());
    NOD_Node::HeartBeat();

    // Unlike vehicles, an exhausted vessel leaves debris and shrapnel.
    if (GetShieldRef().IsExhausted() != 0)
        Die();
}

void NOD_Vessel::Die()
{
    // Queued for collection first; debris and shrapnel below then depend only on the spawn object.
    NOD_Node::GC_AddNode(this);
    if (Brisel_TheSpawn == nullptr)
        return;
    const f32 now = SIM_GetSimulationClock().time;
    const MAT_Matrix34 frame = *GetWorldTransform(now);
    Brisel_DebrisLaunch launch;
    // One debris at the current world frame, carrying the model's velocity.
    launch.velocity = m_model.State.GetVelocity();
    Brisel_TheSpawn->SpawnDebris(0, frame, launch);
    // Shrapnel needs a cached visual handle: a vessel drawn from a NameMesh leaves only the
    // debris.
    if (m_visual.GetVisualHandle() == 0)
        return;
    MAT_Vector3 velocity;
    GetVelocity(&velocity);
    MAT_Vector3 centre;
    GetMatrixAtTime(&centre, now);
    // Five pieces, indices 0 to 4 of the visual, each with the vessel's velocity and centre.
    for (s32 piece = 0; piece < 5; ++piece)
        Brisel_TheSpawn->SpawnShrapnel(m_visual.GetVisualHandle(), piece, frame, velocity, centre, MAT_Vector3());
}

void NOD_Vessel::HandleBuzzers()
{
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // The timer runs down every step, also while the stock is empty.
    m_buzzerTimer -= clock.dt;
    // Waits until the timer has run out and at least one buzzer remains.
    if (m_buzzerTimer > 0.0f || m_numOfBuzzers < 1)
        return;
    MAT_Vector3 own;
    GetMatrixAtTime(&own, clock.time);
    NOD_Node* node = nullptr;
    // Walks the torpedo slots; entries that are not bodies are skipped.
    while (m_torpedoes.GetNext(node) != 0) {
        NOD_Body* torpedo = NOD_Body::DynamicCast(node);
        if (torpedo == nullptr)
            continue;
        MAT_Vector3 position;
        torpedo->GetMatrixAtTime(&position, clock.time);
        // A strict inside test on squared distance: with radius 50 (2500), a torpedo 40 away
        // (1600) is in, one exactly 50 away is not.
        if ((own - position).LengthSquared() >= m_buzzerRadiusSq)
            continue;
        // Only the first torpedo inside the radius counts in a step, launch or not.
        const f32 draw =
            Brisel_TheSimulation != nullptr ? (f32)Brisel_TheSimulation->random.Next() * 2.3283064e-10f : 1.0f;
        if (draw < m_buzzerChance) {
            --m_numOfBuzzers;
            GetBuzzerLauncher()->Launch();
            // A launch restarts the timer at BuzzerTime, so no other buzzer goes for that long.
            m_buzzerTimer = m_buzzerTime;
        }
        return;
    }
}

NOD_Message* NOD_Vessel::ProcessMessage(NOD_Message* _message)
{
    u32 handled = 0;
    NOD_Message* reply =
        NOD_ProcessCarrierMessage(*this, m_model.State, _message, NOD_Vessel_CollisionObjects::ID, &handled);
    if (handled != 0)
        return reply;
    // Turret attack orders are handled by the vessel itself; every other message, Body_SetCS
    // included, goes down the owner chain.
    switch (_message->GetType()) {
    case NOD_Vessel_AttackTurrets::ID:
        return PM_AttackTurrets(_message);
    case NOD_Vessel_AttackTurretsStop::ID:
        return PM_AttackTurretsStop(_message);
    default:
        return BHV_DispatchToOwnerChain(this, _message, &GetAggregate(), &m_states, &m_actions);
    }
}

NOD_Message* NOD_Vessel::PM_AttackTurrets(NOD_Message* _message)
{
    SIM_Name prefix;
    SIM_Name names[4];
    // Reads a name prefix and four target names.
    NOD_Vessel_AttackTurrets::Read(_message, &prefix, &names[0], &names[1], &names[2], &names[3]);
    return NOD_Handled(_message, [&] { SendToTurrets(prefix, names); });
}

NOD_Message* NOD_Vessel::PM_AttackTurretsStop(NOD_Message* _message)
{
    SIM_Name prefix;
    NOD_Vessel_AttackTurretsStop::Read(_message, &prefix);
    return NOD_Handled(_message, [&] { SendToTurrets(prefix, nullptr); });
}

void NOD_Vessel::SendToTurrets(const SIM_Name& _prefix, const SIM_Name* _names)
{
    // Each son that is a turret base and whose name has the prefix receives its own new order.
    for (s32 i = 0; i < (s32)GetNumOfSons(); ++i) {
        NOD_Node* son = GetSon(i);
        if (NOD_Turret_Base::DynamicCast(son) == nullptr || son->GetName().HasProperPrefix(_prefix) == 0)
            continue;
        // Null names mean a stop order for each matching turret.
        NOD_Message* order = _names != nullptr
                                 ? NOD_Turret_Base_DirectAttack::Create(_names[0], _names[1], _names[2], _names[3])
                                 : NOD_Turret_Base_DirectAttackStop::Create();
        // Each turret's reply is deleted here.
        delete son->ProcessMessage(order);
    }
}

MAT_Vector3* NOD_Vessel::GetVelocity(MAT_Vector3* _velocity)
{
    *_velocity = m_model.State.GetVelocity();
    return _velocity;
}

f32 NOD_Vessel::GetMass()
{
    COD_Physical* physical = GetAggregate().GetPhysical();
    COD_Physical_Vessel* vessel = physical != nullptr ? physical->GetVessel() : nullptr;
    // Zero mass without a physical vessel part.
    return vessel != nullptr ? vessel->m_mass : 0.0f;
}

NOD_Replicator* NOD_Vessel::CreateReplicator() { return new NOD_SteeredReplicator(); }
