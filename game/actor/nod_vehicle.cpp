// Vehicles: description, set-up, the ground-following step and the Vehicle messages.
#include "nod_vehicle.h"

#include "brisel_scene.h"
#include "brisel_simulation.h"
#include "brisel_spawn.h"
#include "cod_activeavoid.h"
#include "cod_physical.h"
#include "cod_sensor.h"
#include "des_file.h"
#include "mrt_terrain.h"
#include "nod_actor_local.h"
#include "nod_actorreplicators.h"
#include "nod_launcher.h"
#include "nod_message.h"
#include "nod_replicator.h"
#include "nod_turret_base.h"
#include "sim_clock.h"

// Registers NOD_Vehicle in the run-time class table with NOD_ShieldedBody named as its parent
// class, so IsKindOf and DynamicCast below accept vehicles.
RTI_IMPLEMENT_CLASS(NOD_Vehicle, "NOD_ShieldedBody")

void NOD_Vehicle::RegisterStreamCreator()
{
    // Vehicles are rebuilt from a stream through the replicator's shared creator, the same
    // function vessels and turret guns register.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Replicator::CreateFromStream);
}

namespace
{
// Passed as the place to report for every section read and for the visual parse, including the
// fatal stop when no resource cache exists.
constexpr const char* PARSE = "NOD_Vehicle::ParseIniFile()";
// The firing cone reaches 10 percent past the turret gun's bullet range: a bullet range of 200
// gives a cone of 220.
constexpr f32 FIRING_RANGE_SHARE = 1.1f;
// Cone range used when there is no turret, the turret has no gun, or no spawn object exists.
constexpr f32 DEFAULT_RANGE = 300.0f;
// The motion state's flag word after set-up; it is the same value the vessel uses.
constexpr u32 SETUP_STATE_FLAGS = 39;

}  // namespace

NOD_Vehicle::NOD_Vehicle()
{
    // Attached before anything reads the frame, so the coordinate system and the motion model
    // share one motion state.
    GetCS().SetAttachedFrame(&m_model.State);
    // Starts the state at the track's frame for time zero; SetUp later replaces it with the frame
    // at the current simulation time.
    m_model.State.SetMatrix(*GetCS().GetTrack().GetAt(0.0f, nullptr));
    m_attackers.AllocateAttackers(this);
    m_torpedoes.AllocateTorpedoes(this);
    SetRenderBucket(BRISEL_BUCKET_SOLID);
}

NOD_Vehicle::~NOD_Vehicle()
{
    m_visual.Release();
    m_torpedoes.Release();
    m_attackers.Release();
    // Detached last, so the coordinate system keeps no pointer to the model state, which is
    // destroyed with this object.
    GetCS().SetAttachedFrame(nullptr);
}

NOD_Vehicle* NOD_Vehicle::DynamicCast(NOD_Node* _node)
{
    // Null or any node that is not this class or a subclass yields null.
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Vehicle*>(_node);
}

NOD_Turret_Base* NOD_Vehicle::GetTurret() const
{
    // Null when "Turm1" was missing or not a turret base, and once the stored turret is gone.
    return NOD_Turret_Base::DynamicCast(static_cast<NOD_Node*>(m_turret.Get()));
}

MRT_Terrain* NOD_Vehicle::CurrentTerrain()
{
    // Null when no simulation runs or it has no terrain cell; the model then follows no ground.
    if (Brisel_TheSimulation == nullptr || Brisel_TheSimulation->terrainCell == nullptr)
        return nullptr;
    return Brisel_TheSimulation->terrainCell->terrain;
}

void NOD_Vehicle::ParseIniFile_Des(DES_Section& _data)
{
    DES_Section visual = NOD_ActorSection(_data, "Visual", PARSE);
    // Visual first, so its contact box is ready for the visible object generated further down.
    m_visual.Parse(visual, PARSE);

    DES_Section control = NOD_ActorSection(_data, "Control", PARSE);
    m_model.Parse(&control);

    ContactAggregate& aggregate = GetAggregate();
    DES_Section collision = NOD_ActorSection(_data, "Collision", PARSE);
    aggregate.GeneratePhysicalVessel(&collision, 0, nullptr);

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

    // The shield and the rest of the shielded body are read only after the whole contact aggregate
    // has been generated.
    NOD_ShieldedBody::ParseIniFile(_data);

    DES_Section attack;
    if (_data.FindSection(&attack, "AttackBehaviour") != 0)
        m_attack.ParseIniFile(attack);

    LoadSons(_data);

    // Looked up only after LoadSons, since the turret is one of the sons loaded there.
    m_turret.Set(NOD_Turret_Base::DynamicCast(Find(SIM_Path("Turm1"))));

    // SetUp needs the turret already stored, as it hands it to the attack behaviour.
    SetUp();

    f32 range = DEFAULT_RANGE;
    if (NOD_Turret_Base* turret = GetTurret(); turret != nullptr) {
        NOD_NPC_Gun* gun = turret->GetGun();
        if (gun != nullptr && Brisel_TheSpawn != nullptr)
            range = Brisel_TheSpawn->GetBulletRange(gun->GetBulletType()) * FIRING_RANGE_SHARE;
    }
    // Sensor 4 becomes the vehicle's own firing cone, which GetSensor falls back to when no turret
    // lives.
    NOD_SetFiringCone(aggregate.GetSensor4(), range);
    // Sensor 2 gets 30 in its third capacity, where vessels get 100.
    if (COD_Sensor* targets = aggregate.GetSensor2())
        targets->SetCapacities(0, 0, 30, 0);
}

void NOD_Vehicle::SetUp()
{
    const MAT_Matrix34 frame = *GetCS().GetTrack().GetAt(SIM_GetSimulationClock().time, nullptr);
    m_model.State.SetMatrix(frame);
    m_model.State.flags = SETUP_STATE_FLAGS;

    // Ground following rests the drawn box on the ground.
    m_visual.GetLocalBox(m_model.FollowBox);
    // No extra lift: the box from GetLocalBox rests directly on the ground.
    m_model.HeightOffset = 0.0f;
    // Taken once here; HeartBeat refreshes it before every control step.
    m_model.Terrain = CurrentTerrain();

    // The owner is filled with this body's parts before any behaviour is registered against it.
    m_parts.Fill(this);
    m_parts.vehicleMotion = &m_model;
    m_actions.Register(&m_goto, &m_parts);
    m_actions.Register(&m_stop, &m_parts);
    m_actions.Register(&m_patrol, &m_parts);
    m_actions.Register(&m_patrolPark, &m_parts);
    m_actions.Register(&m_attack, &m_parts);
    // The attack behaviour aims with the turret found in ParseIniFile_Des; it receives null when
    // there is none.
    m_attack.SetTurret(GetTurret());

    if (COD_Sensor* perception = GetAggregate().GetSensor1())
        perception->SetCapacities(64, 16, 16, 16);
    m_states.Register(&m_shotHits, &m_parts);
    m_states.Register(&m_sensor, &m_parts);
    m_sensor.Init(16, 16, 16);
    m_states.Register(&m_shieldGuard, &m_parts);
    m_states.Register(&m_watchEnemiePatrol, &m_parts);
}

void NOD_Vehicle::HeartBeat()
{
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    MOT_MotionState& state = m_model.State;
    ContactAggregate& aggregate = GetAggregate();

    if (IsReplica() != 0) {
        FollowReplicator(state);
    } else {
        // Collision response from the previous step is applied before the control step computes
        // new motion.
        aggregate.ApplyCollisionResponse(&state);
        // The terrain node may have loaded, reloaded or dropped its ground since the last step.
        m_model.Terrain = CurrentTerrain();
        m_model.ControlStep(clock);
        // State behaviours run in two passes: pass 1 before the action slot, pass 2 after contacts
        // have reached the shield.
        m_states.HandlePass1();
        m_actions.Handle();
        if (NOD_HasContacts(*this) != 0)
            ApplyContactsToShield();
        m_states.HandlePass2();
        state.Integrate(clock, 1);
        // The integrated frame is recorded for the end of this step, the same time the aggregate
        // is placed at below.
        GetCS().RecordStep(clock.time + clock.dt, state.frame, state.GetVelocity());
    }
    const f32 next = clock.time + clock.dt;

    aggregate.HeartBeat(*GetWorldTransform(next), state.GetVelocity());
    NOD_Node::HeartBeat();

    // An exhausted shield queues the vehicle for collection without debris; nothing else runs on
    // it in this step.
    if (GetShieldRef().IsExhausted() != 0)
        NOD_Node::GC_AddNode(this);
}

NOD_Message* NOD_Vehicle::ProcessMessage(NOD_Message* _message)
{
    u32 handled = 0;
    NOD_Message* reply =
        NOD_ProcessCarrierMessage(*this, m_model.State, _message, NOD_Vehicle_CollisionObjects::ID, &handled);
    // The simulation entry and exit messages and the five Vehicle switch ids end here.
    if (handled != 0)
        return reply;
    // Placed by the body itself, past the contact part and the behaviours.
    if (_message->GetType() == NOD_Body_SetCS::ID)
        return NOD_Body::ProcessMessage(_message);
    // Everything else goes down the owner chain: the aggregate, the state list, the action slot.
    return BHV_DispatchToOwnerChain(this, _message, &GetAggregate(), &m_states, &m_actions);
}

COD_Sensor* NOD_Vehicle::GetSensor()
{
    // A living turret's sensor wins, so targeting follows the turret's firing cone.
    if (NOD_Body* turret = GetTurret())
        return turret->GetSensor();
    return NOD_ShieldedBody::GetSensor();
}

MAT_Vector3* NOD_Vehicle::GetVelocity(MAT_Vector3* _velocity)
{
    *_velocity = m_model.State.GetVelocity();
    return _velocity;
}

NOD_Replicator* NOD_Vehicle::CreateReplicator() { return new NOD_SteeredReplicator(); }
