// The bullet: description, copies, flight, death and impact.
#include "nod_bullet.h"

#include "brisel_cache.h"
#include "brisel_renderer.h"
#include "brisel_soundsystem.h"
#include "brisel_spawn.h"
#include "cod_physical.h"
#include "des_file.h"
#include "mat_angle.h"
#include "mat_geometry.h"
#include "nod_message.h"
#include "nod_weapon_local.h"
#include "nod_weaponreplicators.h"
#include "reb_mesh.h"
#include "sim_clock.h"

// Registers NOD_Bullet with NOD_ShieldedBody as its base; DynamicCast tests nodes against the
// class definition made here.
RTI_IMPLEMENT_CLASS(NOD_Bullet, "NOD_ShieldedBody")

void NOD_Bullet::RegisterStreamCreator()
{
    // Stream creation for this class goes through CreateFromStream once this has run.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Bullet::CreateFromStream);
}

namespace
{
// The caption of every fatal error raised while parsing a bullet description.
const char* const PARSE = "NOD_Bullet::ParseIniFile()";
// Size of the one buffer reused for the name and the mesh file name.
constexpr u32 NAME_BYTES = 260;
// The impact emitters: ground hits and object hits.
constexpr s32 GROUND_HIT_EMITTER = 2;
// Indices into the spawner's emitter row; SpawnEmitter checks them against EMITTER_TYPES.
constexpr s32 OBJECT_HIT_EMITTER = 0;
constexpr s32 EFFECT_KIND = 1;
// Every impact effect stands turned a quarter turn about the first axis, whatever the bullet's
// direction.
constexpr f32 IMPACT_TURN = 1.5707964f;

// Null when there is no global cache; every caller checks for it before touching a mesh handle.
CON_Cache<REB_Mesh>* RenderMeshes()
{
    return Brisel_TheCache != nullptr ? Brisel_TheCache->GetRenderMeshCache() : nullptr;
}
}  // namespace

NOD_Bullet::NOD_Bullet()
{
    // The kinematic state is a member, constructed after the bases: it becomes the attached
    // frame only now.
    m_kinematics.flags = KINEMATIC_FLAGS;
    GetCS().SetAttachedFrame(&m_kinematics);
    SetRenderBucket(BRISEL_BUCKET_BULLETS);
}

NOD_Bullet::~NOD_Bullet()
{
    // A handle of 0 means no mesh, so nothing is released; without a cache the handle is only
    // dropped.
    if (m_mesh != 0) {
        if (CON_Cache<REB_Mesh>* meshes = RenderMeshes())
            meshes->Release(m_mesh);
        m_mesh = 0;
    }
    m_groundHit.Release();
    m_objectHit.Release();
    m_shooter.Set(nullptr);
    // m_kinematics is a member that dies after this body, so the coordinate system must stop
    // pointing at it first.
    GetCS().SetAttachedFrame(nullptr);
}

NOD_Node* NOD_Bullet::Clone()
{
    // The new bullet's constructor has already attached its own kinematic state, so the clone
    // never shares the prototype's.
    NOD_Bullet* clone = new NOD_Bullet();
    clone->SetName(GetName().GetName());
    clone->GetAggregate().Clone(GetAggregate());
    clone->GetShieldRef().CopyFrom(GetShieldRef());
    clone->m_vMax = m_vMax;
    // The handle is shared with the prototype; the AddRef below balances the Release each bullet's
    // destructor makes.
    clone->m_mesh = m_mesh;
    if (m_mesh != 0) {
        if (CON_Cache<REB_Mesh>* meshes = RenderMeshes())
            meshes->AddRef(m_mesh);
    }
    clone->m_groundHit.Copy(m_groundHit);
    clone->m_objectHit.Copy(m_objectHit);
    // Sons whose Clone returns null are skipped, so a clone may have fewer sons than its
    // prototype.
    for (s32 i = 0; i < (s32)GetNumOfSons(); ++i) {
        if (NOD_Node* son = GetSon(i)->Clone())
            clone->AddSon(son);
    }
    return clone;
}

void NOD_Bullet::ParseIniFile_Des(DES_Section& _data)
{
    char text[NAME_BYTES] = {};
    DES_Section info = NOD_RequireSection(_data, "Info", PARSE);
    info.GetString("Name", text, sizeof(text));
    SetName(text);

    DES_Section visual = NOD_RequireSection(_data, "Visual", PARSE);
    if (visual.HasEntry("PrimaryMesh")) {
        visual.GetString("PrimaryMesh", text, sizeof(text));
        CON_Cache<REB_Mesh>* meshes = RenderMeshes();
        if (meshes == nullptr)
            OS_Fatal(PARSE, "no resource cache");
        // The new mesh first: a shared mesh stays loaded through the exchange.
        const s32 mesh = meshes->Allocate(text, 1);
        meshes->Release(m_mesh);
        m_mesh = mesh;
    }

    DES_Section collision = NOD_RequireSection(_data, "Collision", PARSE);
    GetAggregate().GeneratePhysicalBullet(&collision);
    // A fixed box from -1 to 1 on each axis, whatever the mesh.
    const f32 visibleBox[6] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    GetAggregate().GenerateVisibleObject(visibleBox);

    DES_Section control = NOD_RequireSection(_data, "Control", PARSE);
    control.GetFloat("VMax", &m_vMax);

    // The base class reads the shield after VMax; the two impact samples are then set in code, not
    // read from the file.
    NOD_ShieldedBody::ParseIniFile(_data);
    m_groundHit.Set("ef_02.wav", 22050, 2205, 255, 25, 1, 0.0f, 0.0f);
    m_objectHit.Set("ef_01.wav", 22050, 1100, 255, 25, 1, 0.0f, 0.0f);
    LoadSons(_data);
}

void NOD_Bullet::HeartBeat()
{
    // Outside the simulation a bullet neither moves nor is queued for deletion.
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // A replica takes its state from its replicator; an owned bullet integrates one step and
    // writes the state for the end of the step into its track.
    if (IsReplica() != 0) {
        FollowReplicator(m_kinematics);
    } else {
        m_kinematics.Integrate(clock, 1);
        GetCS().GetTrack().SetState(clock.time + clock.dt, m_kinematics.frame, m_kinematics.GetVelocity());
    }
    const MAT_Vector3 velocity = m_kinematics.GetVelocity();
    // The aggregate gets the transform at the end of the step, so collision covers the coming
    // step.
    GetAggregate().HeartBeat(*GetWorldTransform(clock.time + clock.dt), velocity);
    NOD_Node::HeartBeat();

    // Age is measured from the entry time: launched at 10.0 s, a bullet is old at any time past
    // 11.5 s.
    const u32 old = clock.time > m_launchTime + LIFE_TIME;
    // An old bullet leaves the simulation before it is queued; a hit bullet is queued while still
    // in it.
    if (old)
        Leave(clock.time);
    const COD_Physical* physical = GetAggregate().GetPhysical();
    const u32 hit = physical != nullptr && physical->m_contactFlag != 0;
    if (old || hit)
        NOD_Node::GC_AddNode(this);
}

void NOD_Bullet::Leave(f32 _time)
{
    GetAggregate().LeaveSimulation();
    SetFlags(GetFlags() & ~(u32)FLAG_IN_SIMULATION);
    // The track restarts at the frame it held at _time, with no velocity.
    const MAT_Matrix34 frame = *GetCS().GetTrack().GetAt(_time, nullptr);
    GetCS().SetTransform(_time, frame);
    NOD_LeaveSons(*this);
}

void NOD_Bullet::Explode()
{
    const COD_Physical* physical = GetAggregate().GetPhysical();
    // Only a bullet-kind physical part carries a hit point, so any other part makes neither sound
    // nor emitter.
    if (physical == nullptr || physical->m_kind != COD_KIND_BULLET)
        return;
    const COD_Physical_Bullet* bullet = static_cast<const COD_Physical_Bullet*>(physical);
    MAT_Matrix34 frame;
    // Identity axes turned a quarter turn about X and moved to the hit point, so the bullet's
    // direction never affects the effect.
    frame.r.SetDiagonal(1.0f);
    frame.r.RotateX(MAT_Angle(IMPACT_TURN));
    frame.t = bullet->m_hitPoint;
    const u32 ground = bullet->m_terrainHit != 0;
    if (Brisel_TheSoundSystem != nullptr)
        Brisel_TheSoundSystem->PlayEffect(EFFECT_KIND, ground ? &m_groundHit : &m_objectHit);
    if (Brisel_TheSpawn != nullptr)
        Brisel_TheSpawn->SpawnEmitter(ground ? GROUND_HIT_EMITTER : OBJECT_HIT_EMITTER, GetRoot(), frame);
}

void NOD_Bullet::Render()
{
    CON_Cache<REB_Mesh>* meshes = RenderMeshes();
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    if (m_mesh == 0 || meshes == nullptr || renderer == nullptr)
        return;
    // Drawn at the frame clock's time, not the simulation clock's.
    renderer->RenderMesh(meshes->Get(m_mesh), *GetWorldTransform(SIM_GetFrameClock().time));
}

void NOD_Bullet::GetBoundingBox(f32* _box, f32 _time)
{
    CON_Cache<REB_Mesh>* meshes = RenderMeshes();
    // Without a mesh or a cache the box comes from NOD_Body.
    const REB_Mesh* mesh = m_mesh != 0 && meshes != nullptr ? meshes->Get(m_mesh) : nullptr;
    if (mesh == nullptr) {
        NOD_Body::GetBoundingBox(_box, _time);
        return;
    }
    MAT_AABox{mesh->boxMin, mesh->boxMax}.Placed(*GetWorldTransform(_time)).GetFloats(_box);
}

NOD_Node* NOD_Bullet::GetShooter() { return static_cast<NOD_Node*>(m_shooter.Get()); }

NOD_Bullet* NOD_Bullet::DynamicCast(NOD_Node* _node)
{
    // IsKindOf also accepts classes derived from NOD_Bullet.
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Bullet*>(_node);
}

void NOD_Bullet::PM_EnterSimulation()
{
    const f32 now = SIM_GetSimulationClock().time;
    // The entry time becomes the launch time that HeartBeat's age check counts from.
    m_launchTime = now;
    // Speed along the Y axis of the frame placed at spawn: with a VMax of 200 and a Y axis of
    // (0,1,0), the velocity is (0,200,0).
    const MAT_Vector3 velocity = m_kinematics.frame.r.GetY() * m_vMax;
    m_kinematics.SetVelocity(velocity);
    GetAggregate().EnterSimulation(*GetWorldTransform(now), velocity);
    SetFlags(GetFlags() | FLAG_IN_SIMULATION);
    NOD_EnterSons(*this);
}

void NOD_Bullet::StartFromLaunch()
{
    const f32 now = SIM_GetSimulationClock().time;
    MOT_TransformTrack& track = GetCS().GetTrack();
    // The frame is read from the track at the launch time, while the aggregate enters at the
    // current time's transform.
    const MAT_Matrix34 frame = *track.GetAt(m_launchTime, nullptr);
    const MAT_Vector3 velocity = frame.r.GetY() * m_vMax;
    track.SetTransform(m_launchTime, frame, velocity);
    if (MOT_MotionState* attached = GetAttachedFrame()) {
        attached->SetMatrix(frame);
        attached->SetVelocity(velocity);
    }
    m_kinematics.SetVelocity(velocity);
    GetAggregate().EnterSimulation(*GetWorldTransform(now), m_kinematics.GetVelocity());
    SetFlags(GetFlags() | FLAG_IN_SIMULATION);
}

void NOD_Bullet::PM_LeaveSimulation() { Leave(SIM_GetSimulationClock().time); }

NOD_Message* NOD_Bullet::ProcessMessage(NOD_Message* _message)
{
    // Entry and leave are handled here and return null; every other message goes straight to
    // NOD_Body.
    if (NOD_HandledSimulation(
            _message, [&] { PM_EnterSimulation(); }, [&] { PM_LeaveSimulation(); }))
        return nullptr;
    return NOD_Body::ProcessMessage(_message);
}

NOD_Replicator* NOD_Bullet::CreateReplicator() { return new NOD_BulletReplicator(); }
