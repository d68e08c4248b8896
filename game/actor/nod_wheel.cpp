// Wheels: description, entering and leaving under a father, rolling and suspension.
#include "nod_wheel.h"

#include <algorithm>
#include <cfloat>

#include "brisel_simulation.h"
#include "cod_physical.h"
#include "des_file.h"
#include "mrt_terrain.h"
#include "nod_actor_local.h"
#include "nod_message.h"
#include "os_fatal.h"
#include "sim_clock.h"

// Registers NOD_Wheel with the class named "NOD_ShieldedBody" as its base; DynamicCast below tests
// IsKindOf against this definition.
RTI_IMPLEMENT_CLASS(NOD_Wheel, "NOD_ShieldedBody")

namespace
{
// Context string passed to every section read of the parser, so a fatal read names this method.
constexpr const char* PARSE = "NOD_Wheel::ParseIniFile()";
// The motion state integrates z only, with rotation mode 6 (rates about the body's axes).
constexpr u32 WHEEL_STATE_FLAGS = 52;

// The ground height at (x, y); FLT_MAX off the grid and without a terrain.
f32 GroundAt(f32 _x, f32 _y)
{
    // Any missing link of the chain gives FLT_MAX. In FollowGround that makes the ground gap
    // hugely negative, so the travel clamps to +radius.
    if (Brisel_TheSimulation == nullptr || Brisel_TheSimulation->terrainCell == nullptr ||
        Brisel_TheSimulation->terrainCell->terrain == nullptr)
        return FLT_MAX;
    return Brisel_TheSimulation->terrainCell->terrain->GetHeightAt(_x, _y);
}
}  // namespace

NOD_Wheel::NOD_Wheel()
{
    // The motion state becomes the frame the coordinate system follows, and it starts at the
    // track's pose at time 0.
    GetCS().SetAttachedFrame(&m_state);
    m_state.SetMatrix(*GetCS().GetTrack().GetAt(0.0f, nullptr));
    m_state.flags = WHEEL_STATE_FLAGS;
    SetRenderBucket(0);
}

NOD_Wheel::~NOD_Wheel()
{
    // The visual's references go back, and the frame is detached before m_state is destroyed with
    // the wheel.
    m_visual.Release();
    GetCS().SetAttachedFrame(nullptr);
}

NOD_Wheel* NOD_Wheel::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Wheel*>(_node);
}

void NOD_Wheel::ParseIniFile_Des(DES_Section& _data)
{
    // The visual is parsed first because the contact box below is taken from it; the physical part
    // comes before the base parse and before GetMass can answer non-zero.
    DES_Section visual = NOD_ActorSection(_data, "Visual", PARSE);
    m_visual.Parse(visual, PARSE);

    ContactAggregate& aggregate = GetAggregate();
    DES_Section collision = NOD_ActorSection(_data, "Collision", PARSE);
    aggregate.GeneratePhysicalVessel(&collision, 0, nullptr);

    f32 box[6];
    // The answer is ignored: without a mesh or visual the box is a point at the origin.
    m_visual.GetContactBox(box);
    aggregate.GenerateVisibleObject(box);

    DES_Section avoidance = NOD_ActorSection(_data, "Avoidance", PARSE);
    aggregate.GeneratePassiveAvoid(&avoidance);
    aggregate.GenerateShadowReceiver(0);

    NOD_ShieldedBody::ParseIniFile(_data);

    // A body visual has no render mesh of its own: its level-0 box gives the radius.
    f32 local[6];
    m_visual.GetLocalBox(local);
    // Half the mean of the y and z extents; x is left out. For y -0.5..0.5 and z -0.4..0.4: (1.0 +
    // 0.8) * 0.25 = 0.45.
    m_radius = ((local[4] - local[1]) + (local[5] - local[2])) * 0.25f;
    // A zero radius gives an inverse of 0, so the roll rate stays 0 instead of dividing by zero.
    m_inverseRadius = m_radius > 0.0f ? 1.0f / m_radius : 0.0f;
}

NOD_Message* NOD_Wheel::ProcessMessage(NOD_Message* _message)
{
    // When NOD_HandledSimulation reports an enter or leave message handled, the message is
    // answered with null; anything else goes to the shielded body.
    if (NOD_HandledSimulation(
            _message, [&] { PM_EnterSimulation(); }, [&] { PM_LeaveSimulation(); }))
        return nullptr;
    return NOD_ShieldedBody::ProcessMessage(_message);
}

MAT_Vector3 NOD_Wheel::FatherVelocity() const
{
    // A zero vector when the father is not a body or has no attached frame.
    NOD_Body* father = NOD_Body::DynamicCast(GetFather());
    const MOT_MotionState* state = father != nullptr ? father->GetAttachedFrame() : nullptr;
    return state != nullptr ? state->GetVelocity() : MAT_Vector3();
}

void NOD_Wheel::PM_EnterSimulation()
{
    // Only a body father becomes the parent frame; a father of another kind passes the check below
    // without one.
    NOD_Body* father = NOD_Body::DynamicCast(GetFather());
    if (father != nullptr)
        GetCS().SetParent(&father->GetCS());
    if (GetFather() == nullptr)
        OS_Fatal("NOD_Wheel::PM_EnterSimulation()", "a wheel needs a parent node");
    const f32 now = SIM_GetSimulationClock().time;
    // The contact parts enter at the world pose now, moving with the father.
    GetAggregate().EnterSimulation(*GetWorldTransform(now), FatherVelocity());
    NOD_EnterSons(*this);
    GetAggregate().LinkSonShields();
    m_state.SetMatrix(*GetCS().GetTrack().GetAt(now, nullptr));
    // The height on entry is the rest height that the suspension travel is measured from.
    m_restHeight = m_state.translation[2].position;
    SetFlags(GetFlags() | FLAG_IN_SIMULATION);
}

void NOD_Wheel::PM_LeaveSimulation()
{
    // Leaving reverses entry: shields unlinked before the sons leave, the parts unregistered last,
    // then the body is set where its track has it now.
    GetAggregate().UnlinkSonShields();
    NOD_LeaveSons(*this);
    GetAggregate().LeaveSimulation();
    SetFlags(GetFlags() & ~(u32)FLAG_IN_SIMULATION);
    const f32 now = SIM_GetSimulationClock().time;
    SetTransform(now, *GetCS().GetTrack().GetAt(now, nullptr));
}

void NOD_Wheel::FollowGround(const SIM_Clock& _clock)
{
    // Roll: the father's speed along its forward axis over the radius.
    MAT_Vector3 velocity;
    // Without a body father the forward speed stays 0, so the wheel does not roll.
    f32 forward = 0.0f;
    if (NOD_Body* father = NOD_Body::DynamicCast(GetFather())) {
        const MAT_Matrix34 frame = *father->GetWorldTransform(_clock.time);
        father->GetVelocity(&velocity);
        forward = velocity.Dot(frame.r.GetY());
    }
    // Roll is about x only. At 5 along the father's y axis and radius 0.5 the rate is -10.
    m_state.rotation[0].rate = -forward * m_inverseRadius;
    m_state.rotation[1].rate = 0.0f;
    m_state.rotation[2].rate = 0.0f;

    // Suspension: the travel that puts the wheel's bottom on the ground, within one radius.
    const MAT_Vector3 world = GetWorldTransform(_clock.time)->t;
    const f32 ground = GroundAt(world.x, world.y);
    const MAT_Vector3 local = m_state.frame.t;
    // The current offset minus the gap between the wheel's bottom and the ground. Rest 0, offset
    // 0, world z 10, radius 0.5, ground 9: gap 0.5, travel -0.5, and the wheel drops onto the
    // ground.
    f32 travel = (local.z - m_restHeight) - (world.z - m_radius - ground);
    travel = std::clamp(travel, -m_radius, m_radius);
    m_state.SetPosition(MAT_Vector3(local.x, local.y, m_restHeight + travel));
}

void NOD_Wheel::HeartBeat()
{
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // The rates and position set here are the ones this step integrates.
    FollowGround(clock);
    m_state.Integrate(clock, 1);
    const f32 next = clock.time + clock.dt;
    // The step is recorded at the next time, where the integrated frame belongs.
    GetCS().RecordStep(next, m_state.frame, m_state.GetVelocity());
    if (NOD_HasContacts(*this) != 0)
        ApplyContactsToShield();
    // The contact parts follow the new pose at the next time.
    GetAggregate().HeartBeat(*GetWorldTransform(next), FatherVelocity());
}

void NOD_Wheel::ApplyContactsToShield()
{
    ApplyVesselContacts();
    // An exhausted shield queues the wheel for collection.
    if (GetShieldRef().IsExhausted() != 0)
        NOD_Node::GC_AddNode(this);
}

MAT_Vector3* NOD_Wheel::GetMatrixAtTime(MAT_Vector3* _position, f32 _time)
{
    const MAT_Matrix34& world = *GetWorldTransform(_time);
    f32 box[6];
    // Without a box the answer is the body's world origin.
    if (!m_visual.GetLocalBox(box)) {
        *_position = world.t;
        return _position;
    }
    // The local box's centre taken to the world: x 0..2, y -1..1, z 0..4 gives (1, 0, 2) before
    // the transform.
    const MAT_Vector3 centre((box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
    *_position = world.TransformPoint(centre);
    return _position;
}

f32 NOD_Wheel::GetMass()
{
    COD_Physical* physical = GetAggregate().GetPhysical();
    COD_Physical_Vessel* vessel = physical != nullptr ? physical->GetVessel() : nullptr;
    // 0 without a physical part or without its vessel description.
    return vessel != nullptr ? vessel->m_mass : 0.0f;
}
