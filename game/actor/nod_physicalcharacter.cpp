// The physical character: its description, its step (behaviours, motion, spring bones, sons
// on bones, sector reports), its messages and its box.
#include "nod_physicalcharacter.h"

#include <cmath>
#include <new>

#include "cod_emitter.h"
#include "cod_sensor.h"
#include "crt_rand.h"
#include "des_file.h"
#include "mat_geometry.h"
#include "mem_alloc.h"
#include "nod_bodylink.h"
#include "nod_message.h"
#include "nod_player.h"
#include "nod_vessel.h"
#include "os_fatal.h"
#include "rti_class.h"
#include "sim_clock.h"
#include "vca_cache.h"

RTI_IMPLEMENT_CLASS(NOD_PhysicalCharacter, "NOD_Body")

namespace
{
const char* const PARSE = "NOD_PhysicalCharacter::ParseIniFile()";
// Every sector time starts at this value. A sector becomes due once the clock passes its time plus
// SensorDelay.
constexpr f32 INITIAL_SECTOR_TIME = 1.17549435e-38f;
// When the absolute value of SensorDelay is at or below this, sector reports are not made at all.
constexpr f32 DELAY_EPSILON = 1.1920929e-07f;
// Used to map the atan2 angle in [-pi, pi] onto [0, 1] before it is scaled by the number of
// sectors.
constexpr f32 TWO_PI = 6.2831855f;
constexpr u32 MOTION_FLAGS = 0x27;

// The sensed bodies that count for the sector reports: vessels and the player.
bool IsReported(NOD_Node* _node)
{
    // Only nodes that cast to NOD_Player or NOD_Vessel are counted for sector reports.
    if (_node == nullptr)
        return false;
    return NOD_Player::DynamicCast(_node) != nullptr || NOD_Vessel::DynamicCast(_node) != nullptr;
}
}  // namespace

NOD_PhysicalCharacter::NOD_PhysicalCharacter()
{
    // The body moves with the motion model's state, which exists only now.
    GetCS().SetAttachedFrame(&m_motion.State);
    // The state starts at the track's frame at time 0. ParseIniFile_Des later moves it to the
    // frame at the clock's current time.
    m_motion.State.SetMatrix(*GetCS().GetTrack().GetAt(0.0f, nullptr));
    for (f32& time : sectorTimes)
        time = INITIAL_SECTOR_TIME;
}

NOD_PhysicalCharacter::~NOD_PhysicalCharacter()
{
    // Frees the bone-son records. It then detaches the motion state, so the body keeps no pointer
    // to a member that is about to be destroyed.
    MEM_Free(m_children);
    GetCS().SetAttachedFrame(nullptr);
}

NOD_PhysicalCharacter* NOD_PhysicalCharacter::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_PhysicalCharacter*>(_node);
}

void NOD_PhysicalCharacter::ParseIniFile_Des(DES_Section& _data)
{
    const f32 now = SIM_GetSimulationClock().time;
    // The set is loaded first because the physical animation and the animation behaviour need its
    // controller, skeleton, skin and handles.
    m_set.Load(_data, PARSE);

    DES_Section control = NOD_RequireSection(_data, "Control", PARSE);
    m_motion.Parse(&control);
    control.GetFloat("Rolling", &Rolling);

    // The sensor range read here is applied below, once the sensor has been generated.
    const f32 range = ParseSensor(_data);

    f32 unitBox[6];
    MAT_AABox::UnitCube().GetFloats(unitBox);
    // The visible object is the unit cube, the same box that GetBoundingBox returns.
    GetAggregate().GenerateVisibleObject(unitBox);

    GetAggregate().GenerateSensor2();
    COD_Sensor* sensor = GetAggregate().GetSensor2();
    sensor->m_presenceRange = range;
    // Only the presence capacity is nonzero, so the sensor tracks presence alone, up to
    // PRESENCE_CAPACITY bodies.
    sensor->SetCapacities(0, 0, PRESENCE_CAPACITY, 0);
    sensor->m_flags |= COD_SENSOR_ACTIVE | COD_SENSOR_PRESENCE;

    DES_Section physical = NOD_RequireSection(_data, "PhysicalAnimation", PARSE);
    m_physical.Init(&physical, &m_set.controller, &m_set.skeleton, m_set.skin);

    // Sons are loaded before the child transformations, because each record reads its son's track.
    LoadSons(_data);
    ParseChildTransformations(_data);

    // The state is moved to the track's frame at the time captured before loading, then given its
    // motion flags.
    m_motion.State.SetMatrix(*GetCS().GetTrack().GetAt(now, nullptr));
    m_motion.State.flags = MOTION_FLAGS;
    m_parts.Fill(this);
    m_parts.characterMotion = &m_motion;
    m_goto.SetSteeringMode(1);
    // Steering, look-to and animation are registered in that order, all against the filled owner.
    m_actions.Register(&m_goto, &m_parts);
    m_actions.Register(&m_lookTo, &m_parts);
    VCA_Cache* set = m_set.GetSet();
    // The names and the controller handles share one index, so each name maps to the handle at the
    // same position.
    m_animation.Init(m_set.GetAnimationCount(), set->names, m_set.GetHandles(), &m_set.controller);
    m_actions.Register(&m_animation, &m_parts);
}

f32 NOD_PhysicalCharacter::ParseSensor(DES_Section& _data)
{
    DES_Section sensor = NOD_RequireSection(_data, "Sensor", PARSE);
    sensor.GetS32("NumOfSensorSectors", &NumOfSensorSectors);
    // The limit of 15 sectors keeps every sector index inside the 16 entries of sectorTimes.
    if (NumOfSensorSectors < 0 || NumOfSensorSectors > MAX_SENSOR_SECTORS)
        OS_Fatal(PARSE, "illegal NumOfSensorSectors");
    sensor.GetFloat("SensorDelay", &SensorDelay);
    sensor.GetS32("AllSectorsDifferent", &AllSectorsDifferent);
    // Any nonzero value is stored as 1.
    AllSectorsDifferent = AllSectorsDifferent != 0 ? 1 : 0;
    f32 range = 0.0f;
    sensor.GetFloat("SensorRange", &range);
    // The times are reset so that a description read again starts with every sector due.
    for (f32& time : sectorTimes)
        time = INITIAL_SECTOR_TIME;
    return range;
}

void NOD_PhysicalCharacter::ParseChildTransformations(DES_Section& _data)
{
    DES_Section transformations;
    if (!_data.FindSection(&transformations, "ChildTransformation"))
        return;
    const char* file = NOD_DesFileName(_data);
    // Every record is a section of the file: one the file cannot hold is refused with the key
    // and its value, and a missing one before the records are made.
    const s32 count = transformations.GetCount("NumOfChild", DES_LIMIT_FAR_ABOVE_ANY_SCENE);
    // Every "Child" section must exist before any memory is allocated.
    transformations.RequireSectionsIndexed("Child", (u32)count, PARSE);
    ChildTransformation* children = nullptr;
    if (count > 0) {
        const DES_SizedBy sized(transformations, "NumOfChild", count);
        // The memory is raw, so each record is constructed in place to get its defaults.
        children = (ChildTransformation*)MEM_AllocOrDie((u32)count * (u32)sizeof(ChildTransformation), PARSE);
        for (s32 i = 0; i < count; ++i)
            new (&children[i]) ChildTransformation();
    }
    // Held at once, so a fatal record below leaves nothing behind.
    m_children = children;
    NumOfChild = count;
    const f32 now = SIM_GetSimulationClock().time;
    for (s32 i = 0; i < count; ++i) {
        DES_Section child;
        transformations.FindSectionIndexed(&child, "Child", (u32)i);
        ChildTransformation& record = children[i];
        // The rotation defaults to identity and stays that way when the son cannot be read. The
        // translation keeps its default.
        record.frame.r.SetDiagonal(1.0f);
        child.GetS32("ChildIndex", &record.ChildIndex);
        child.GetS32("ConnectBoneIndex", &record.ConnectBoneIndex);
        // The bone index is checked against the physical animation's bone count, which requires
        // m_physical.Init to have run first. A valid son's track frame at load time becomes its
        // offset from the bone.
        if (record.ConnectBoneIndex < 0 || record.ConnectBoneIndex >= m_physical.GetBoneCount())
            OS_Fatal(PARSE,
                     OS_Format("illegal ConnectBoneIndex %d in file \"%s\"", (int)record.ConnectBoneIndex, file));
        // A son index outside the sons stays unused (GetSon would log it).
        if (record.ChildIndex >= 0 && record.ChildIndex < (s32)GetNumOfSons())
            if (NOD_Body* son = NOD_Body::DynamicCast(GetSon(record.ChildIndex)))
                record.frame = *son->GetCS().GetTrack().GetAt(now, nullptr);
    }
}

void NOD_PhysicalCharacter::HeartBeat()
{
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    const f32 next = clock.time + clock.dt;
    // NOD_StepCharacter records the step's end frame. The physical animation and the bone sons
    // then use the world transform at that end time.
    NOD_StepCharacter(*this, m_actions, m_motion);
    m_physical.Update(*GetWorldTransform(next));
    MoveBoneSons(next);
    // Sector reports run only with a nonzero delay and at least one sector.
    if (std::fabs(SensorDelay) > DELAY_EPSILON && NumOfSensorSectors > 0)
        ReportSectors(clock.time);

    // The aggregate is stepped at the world frame for the start of the step.
    const MAT_Matrix34 world = *GetWorldTransform(clock.time);
    GetAggregate().HeartBeat(world, m_motion.State.GetVelocity());
    NOD_Node::HeartBeat();
}

void NOD_PhysicalCharacter::MoveBoneSons(f32 _time)
{
    for (s32 i = 0; i < NumOfChild; ++i) {
        const ChildTransformation& record = m_children[i];
        // Records whose son index falls outside the sons are skipped, as are non-body sons and
        // unknown bones.
        if (record.ChildIndex < 0 || record.ChildIndex >= (s32)GetNumOfSons())
            continue;
        NOD_Body* son = NOD_Body::DynamicCast(GetSon(record.ChildIndex));
        const MAT_Matrix34* bone = m_physical.GetBoneMatrix(record.ConnectBoneIndex);
        if (son == nullptr || bone == nullptr)
            continue;
        // The record's frame is expressed in the bone's frame. The rotation is orthonormalised
        // before the son is placed.
        MAT_Matrix34 frame = bone->Compose(record.frame);
        frame.r.Orthonormalize(1);
        // At rest, the attached frame (if any) taking the same matrix.
        son->GetCS().SetState(_time, frame);
    }
}

void NOD_PhysicalCharacter::ReportSectors(f32 _time)
{
    const COD_Sensor* sensor = GetAggregate().GetSensor2();
    if (sensor == nullptr || sensor->m_present == nullptr)
        return;
    // Directions are measured in the motion state's own axes, not in the world transform.
    const MAT_Matrix34& frame = m_motion.State.frame;
    const MAT_Vector3 axis0 = frame.r.GetAxis(0);
    const MAT_Vector3 axis1 = frame.r.GetAxis(1);
    s32 due[SECTOR_TIMES] = {};
    s32 dueCount = 0;
    for (s32 i = 0; i < sensor->m_presentCount; ++i) {
        const COD_Emitter* emitter = static_cast<const COD_Emitter*>(sensor->m_present[i].Get());
        if (emitter == nullptr)
            continue;
        NOD_Node* owner = static_cast<NOD_Node*>(emitter->m_owner.Get());
        NOD_Body* body = NOD_Body::DynamicCast(owner);
        if (body == nullptr || !IsReported(owner))
            continue;
        MAT_Vector3 position;
        body->GetMatrixAtTime(&position, _time);
        const MAT_Vector3 d = position - frame.t;
        // The angle runs from axis1 toward axis0. Example with 4 sectors: a body straight along
        // axis1 gives a = 0, so scaled = 0.5 × 4 = 2, which is sector 2. A body along -axis1 gives
        // a = ±pi, so scaled is 0 or 4, and 4 is clamped to 3.
        const f32 a = (f32)std::atan2((f64)d.Dot(axis0), (f64)d.Dot(axis1));
        const f32 scaled = (a / TWO_PI + 0.5f) * (f32)NumOfSensorSectors;
        s32 sector = scaled >= 0.0f ? (s32)scaled : 0;  // NaN reads as sector 0
        if (sector > NumOfSensorSectors - 1)
            sector = NumOfSensorSectors - 1;
        // The negated test also skips a NaN time.
        if (!(sectorTimes[sector] + SensorDelay < _time))
            continue;
        bool listed = false;
        for (s32 k = 0; k < dueCount; ++k)
            listed = listed || due[k] == sector;
        if (!listed)
            due[dueCount++] = sector;
    }
    if (dueCount == 0)
        return;
    // With AllSectorsDifferent 0, one due sector is picked at random and reported. Every sector's
    // time is then reset, so all of them wait out the delay.
    if (AllSectorsDifferent == 0) {
        const s32 sector = due[CRT_Rand() % dueCount];
        // The reply from the script thread is deleted at once.
        delete SendToThread(NOD_PhysicalCharacter_SensorActivated::Create(sector), 1);
        for (s32 s = 0; s < NumOfSensorSectors; ++s)
            sectorTimes[s] = _time;
        return;
    }
    // With AllSectorsDifferent 1, each due sector is reported, and only that sector's time is
    // reset.
    for (s32 k = 0; k < dueCount; ++k) {
        delete SendToThread(NOD_PhysicalCharacter_SensorActivated::Create(due[k]), 1);
        sectorTimes[due[k]] = _time;
    }
}

void NOD_PhysicalCharacter::Render()
{
    const f32 time = SIM_GetFrameClock().time;
    // The skeleton and skin are posed at the frame clock's time before the physical animation is
    // asked for its mesh.
    m_set.Animate(time);
    (void)GetWorldTransform(time);
    // Stops the program; the mesh would go to the renderer's skinned-mesh entry.
    m_physical.GetMesh(time);
}

void NOD_PhysicalCharacter::GetBoundingBox(f32* _box, f32 _time)
{
    // The box is the unit cube placed by the world transform.
    NOD_CharacterSet::GetBoundingBox(*this, _box, _time);
}

void NOD_PhysicalCharacter::PM_EnterSimulation(NOD_Body* _body, NOD_Message* _message)
{
    // The message is deleted before the work begins. The caller returns null for it.
    delete _message;
    // The contact parts enter at the world frame at the clock's time, with zero velocity.
    const MAT_Matrix34 world = *_body->GetWorldTransform(SIM_GetSimulationClock().time);
    _body->GetAggregate().EnterSimulation(world, MAT_Vector3());
    NOD_EnterSons(*_body);
    _body->SetFlags(_body->GetFlags() | FLAG_IN_SIMULATION);
}

void NOD_PhysicalCharacter::PM_LeaveSimulation(NOD_Body* _body, NOD_Message* _message)
{
    delete _message;
    NOD_LeaveSons(*_body);
    _body->GetAggregate().LeaveSimulation();
    _body->SetFlags(_body->GetFlags() & ~(u32)FLAG_IN_SIMULATION);
    // After leaving, the body rests at its track's frame at the current time.
    NOD_RestAtTrackFrame(*_body, SIM_GetSimulationClock().time);
}

NOD_Message* NOD_PhysicalCharacter::ProcessMessage(NOD_Message* _message)
{
    switch (_message->GetType()) {
    case NOD_Node_EnterSimulation::ID:
        PM_EnterSimulation(this, _message);
        return nullptr;
    case NOD_Node_LeaveSimulation::ID:
        PM_LeaveSimulation(this, _message);
        return nullptr;
    case NOD_Body_SetCS::ID:
        // SetCS skips the owner chain and goes straight to NOD_Body.
        return NOD_Body::ProcessMessage(_message);
    case NOD_PhysicalCharacter_StartAnimation::ID:
        return NOD_HandledWith<NOD_PhysicalCharacter_StartAnimation>(_message, [&](const auto& _segment,
                                                                                   const auto& _blendTime) {
            // The segment blends in from the world transform at the simulation clock's time.
            m_physical.ActivateSegment((s32)_segment, _blendTime, *GetWorldTransform(SIM_GetSimulationClock().time));
            OS_Log("Physical Start");
        });
    case NOD_PhysicalCharacter_StopAnimation::ID:
        return NOD_HandledWith<NOD_PhysicalCharacter_StopAnimation>(
            _message, [&](const auto& _segment, const auto& _blendTime) {
                m_physical.DeactivateSegment((s32)_segment, _blendTime);
            });
    default:
        // Every other message goes to the owner chain, with m_actions as the action behaviours.
        return BHV_DispatchToOwnerChain(this, _message, nullptr, nullptr, &m_actions);
    }
}
