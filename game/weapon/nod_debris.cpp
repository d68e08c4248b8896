// Debris: parsing of the emit table, the launch, the flight and the releases.
#include "nod_debris.h"

#include "brisel_soundsystem.h"
#include "des_file.h"
#include "mat_angle.h"
#include "mat_geometry.h"
#include "nod_debris_local.h"
#include "nod_message.h"
#include "nod_particleemitter.h"
#include "os_fatal.h"
#include "sim_clock.h"

// Registers the class with "NOD_Body" as its base, for the IsKindOf test in DynamicCast.
RTI_IMPLEMENT_CLASS(NOD_Debris, "NOD_Body")

namespace
{
// Converts the cone and roll angles and the rotation rates read from the file.
constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;
constexpr const char* PARSE = "NOD_Debris::ParseIniFile()";
constexpr const char* LAUNCH_SAMPLE = "sfx\\sample\\explosion1.sam";
// The friction damps the three rotation axes and translation along the world axes.
constexpr u32 FRICTION_FLAGS = MOT_Friction::HEADING | MOT_Friction::PITCH | MOT_Friction::ROLL |
                               MOT_Friction::WORLD_X | MOT_Friction::WORLD_Y | MOT_Friction::WORLD_Z;

void ReadVector3(DES_Section& _section, const char* _key, MAT_Vector3* _value)
{
    // GetVector3 writes three floats starting at x, so this depends on x, y and z lying next to
    // each other in the vector.
    _section.GetVector3(_key, &_value->x);
}

void ReadDegrees(DES_Section& _section, const char* _key, f32* _radians)
{
    // The value is read in degrees and converted in place; for example, 90 becomes about 1.5708.
    _section.GetFloat(_key, _radians);
    *_radians *= DEGREES_TO_RADIANS;
}
}  // namespace

NOD_Debris::NOD_Debris()
{
    // The state is attached only now: the body base is built before the member exists.
    m_flight.Attach(*this, FRICTION_FLAGS);
}

// Deletes the children still held; released entries were set to null, so they are not deleted
// twice.
NOD_Debris::~NOD_Debris() { DeleteEntries(); }

void NOD_Debris::DeleteEntries()
{
    for (s32 i = 0; i < m_emitCount; ++i)
        delete m_emits[i].child;
    // The table is emptied after deletion, so a repeated parse or the destructor finds no stale
    // entries.
    delete[] m_emits;
    m_emits = nullptr;
    m_emitCount = 0;
}

NOD_Debris* NOD_Debris::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Debris*>(_node);
}

NOD_Node* NOD_Debris::GetEmitChild(s32 _index) const
{
    // Returns null for an index outside the table, and also for an entry already released.
    return _index >= 0 && _index < m_emitCount ? m_emits[_index].child : nullptr;
}

f32 NOD_Debris::GetEmitTime(s32 _index) const
{
    // Returns 0 for an index outside the table.
    return _index >= 0 && _index < m_emitCount ? m_emits[_index].time : 0.0f;
}

const NOD_DebrisEmit* NOD_Debris::GetEmit(s32 _index) const
{
    return _index >= 0 && _index < m_emitCount ? &m_emits[_index].emit : nullptr;
}

NOD_Node* NOD_Debris::Clone()
{
    NOD_Debris* clone = new NOD_Debris();
    clone->m_flight.state = m_flight.state;
    clone->m_flight.friction = m_flight.friction;
    clone->m_flight.startTime = m_flight.startTime;
    clone->m_flight.lifeTime = m_flight.lifeTime;
    clone->m_name = m_name;
    clone->m_loadRecord = m_loadRecord;
    clone->m_sample.Copy(m_sample);
    // Every son is cloned; a son whose Clone returns null is left out.
    for (s32 i = 0; i < (s32)GetNumOfSons(); ++i)
        if (NOD_Node* son = GetSon(i)->Clone())
            clone->AddSon(son);
    if (m_emitCount > 0) {
        // The clone gets a table only when this debris has entries; otherwise it keeps its empty
        // one.
        clone->m_emits = new Entry[(u32)m_emitCount];
        clone->m_emitCount = m_emitCount;
        for (s32 i = 0; i < m_emitCount; ++i) {
            clone->m_emits[i].time = m_emits[i].time;
            clone->m_emits[i].emit = m_emits[i].emit;
            // A class that cannot copy itself leaves the entry empty: it is never released.
            clone->m_emits[i].child = m_emits[i].child != nullptr ? m_emits[i].child->Clone() : nullptr;
        }
    }
    return clone;
}

void NOD_Debris::ParseIniFile_Des(DES_Section& _data)
{
    // An empty name is used in the fatal messages when the section has no file.
    const char* fileName = _data.GetFile() != nullptr ? _data.GetFile()->GetName() : "";
    DES_Section debris;
    if (_data.FindSection(&debris, "Debris") == 0)
        DES_FatalSection(PARSE, "Debris", fileName);
    debris.GetFloat("LifeTime", &m_flight.lifeTime);
    DES_Section rigidBody;
    if (debris.FindSection(&rigidBody, "RigidBody") == 0)
        DES_FatalSection(PARSE, "RigidBody", fileName);
    // Each GetVector3 fills three slots: FrictionT fills c[3..5] and FrictionR fills c[6..8].
    rigidBody.GetVector3("FrictionT", &m_flight.friction.c[3]);
    rigidBody.GetVector3("FrictionR", &m_flight.friction.c[6]);

    // A repeated parse first frees the previous children and table.
    DeleteEntries();
    LoadSons(_data);
    // The number of sons sets how many Emit sections must exist: indices 0 to count-1, each of
    // them required.
    const s32 count = GetNumOfSons();
    if (count > 0) {
        m_emits = new Entry[(u32)count];
        m_emitCount = count;
    }
    // The entries take their children only once every section is read: until then a fatal
    // error leaves the children among the sons, where the node's destructor finds them.
    for (s32 i = 0; i < count; ++i) {
        DES_Section emit;
        if (debris.FindSectionIndexed(&emit, "Emit", (u32)i) == 0)
            DES_FatalSectionIndexed(PARSE, "Emit", (u32)i, fileName);
        Entry& entry = m_emits[i];
        emit.GetFloat("Time", &entry.time);
        ReadDegrees(emit, "ConeMin", &entry.emit.coneMin);
        ReadDegrees(emit, "ConeMax", &entry.emit.coneMax);
        ReadDegrees(emit, "RollMin", &entry.emit.rollMin);
        ReadDegrees(emit, "RollMax", &entry.emit.rollMax);
        emit.GetFloat("VelocityMin", &entry.emit.velocityMin);
        emit.GetFloat("VelocityMax", &entry.emit.velocityMax);
        ReadVector3(emit, "VelocityRot", &entry.emit.velocityRot);
        // The rotation rates are read in degrees like the angles and scaled to radians here.
        entry.emit.velocityRot = entry.emit.velocityRot * DEGREES_TO_RADIANS;
        ReadVector3(emit, "Lift", &entry.emit.lift);
    }
    for (s32 i = 0; i < count; ++i) {
        // Each pass takes the current first son and unlinks it, so the order is kept. With sons A
        // and B, entry 0 gets A, B then becomes first, and entry 1 gets B.
        m_emits[i].child = GetSon(0);
        SubSon(m_emits[i].child);
    }
    // Every debris loads the same launch sample, which Init plays.
    m_sample.ParseIniFile(LAUNCH_SAMPLE);
}

void NOD_Debris::Init(const MAT_Matrix34& _frame, const MAT_Vector3& _baseVelocity, const NOD_DebrisEmit& _emit)
{
    MAT_Angle heading;
    MAT_Angle pitch;
    // The emit direction starts along the base velocity's heading and pitch.
    MAT_GetHeadingPitchAngles(_baseVelocity, heading, pitch);
    // A negligible roll is exactly 0; the cone angle is wrapped without that snap.
    const MAT_Angle roll(NOD_DrawRange(_emit.rollMin, _emit.rollMax));
    MAT_Matrix33 direction;
    direction.FromAngles(heading, pitch, roll);
    MAT_Angle cone;
    cone = NOD_DrawRange(_emit.coneMin, _emit.coneMax);
    // The random cone angle tilts the direction about its own X axis; the speed below is added
    // along the tilted Y axis.
    direction.RotateX(cone);
    // For example, velocityMin 2, velocityMax 6 and a draw of half CRT_RAND_MAX give a speed of 4.
    const f32 speed = NOD_DrawRange(_emit.velocityMin, _emit.velocityMax);

    m_flight.state.SetVelocity(direction.GetY() * speed + _baseVelocity);
    // The body's orientation is _frame itself; the drawn direction only shapes the velocity.
    m_flight.state.SetMatrix(_frame);
    m_flight.state.rotation[MOT_MotionState::PITCH].rate = _emit.velocityRot.x;
    m_flight.state.rotation[MOT_MotionState::ROLL].rate = _emit.velocityRot.y;
    m_flight.state.rotation[MOT_MotionState::HEADING].rate = _emit.velocityRot.z;
    // The lift is applied by the flight step as a constant acceleration.
    m_flight.lift = _emit.lift;
    if (Brisel_TheSoundSystem != nullptr)
        Brisel_TheSoundSystem->PlayEffect(1, &m_sample);
}

NOD_Message* NOD_Debris::ProcessMessage(NOD_Message* _message)
{
    const auto enter = [&] {
        m_flight.Enter(*this);
        // The flag is set only after the flight has entered, which also enters the sons.
        SetFlags(GetFlags() | FLAG_IN_SIMULATION);
    };
    // Nothing of a debris is registered with the collision world.
    if (NOD_HandledSimulation(_message, enter, [&] { m_flight.Leave(*this); }))
        return nullptr;
    // Other messages go to NOD_Node rather than NOD_Body.
    return NOD_Node::ProcessMessage(_message);
}

void NOD_Debris::HeartBeat()
{
    if (!IsInSimulation())
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // The flight step records the next sample before the base step and before any release.
    m_flight.Step(*this, clock);
    NOD_Node::HeartBeat();
    ReleaseDue(clock.time);
    // Once the life time has passed, the node is handed to GC_AddNode in the same step as any last
    // releases.
    if (m_flight.IsOver(clock.time))
        GC_AddNode(this);
}

void NOD_Debris::ReleaseDue(f32 _time)
{
    for (s32 i = 0; i < m_emitCount; ++i) {
        Entry& entry = m_emits[i];
        // An entry is due once startTime + time <= _time. With startTime 3 and time 0.5, it goes
        // out on the first step where _time is at least 3.5.
        if (entry.child == nullptr || !(m_flight.startTime + entry.time <= _time))
            continue;
        NOD_Node* child = entry.child;
        // A debris child goes to this debris's father, at this debris's world frame, with this
        // debris's velocity as its base velocity.
        if (NOD_Debris* debris = NOD_Debris::DynamicCast(child)) {
            NOD_Node* father = GetFather();
            if (father == nullptr)
                continue;  // nowhere to throw it: it stays in the table
            father->AddSon(debris);
            const MAT_Matrix34 world = *GetWorldTransform(_time);
            // Init runs after AddSon, so the child is in the tree when its launch sound plays.
            debris->Init(world, m_flight.state.GetVelocity(), entry.emit);
            entry.child = nullptr;
            // The reply to the enter message is deleted here.
            delete debris->ProcessMessage(NOD_Node_EnterSimulation::Create());
        } else if (NOD_ParticleEmitter* emitter = NOD_ParticleEmitter::DynamicCast(child)) {
            // A particle emitter becomes a son of this debris, so it stays attached to the flying
            // body.
            AddSon(emitter);
            entry.child = nullptr;
            delete emitter->ProcessMessage(NOD_Node_EnterSimulation::Create());
        } else {
            OS_Fatal("NOD_Debris::HeartBeat() - illegal emit child", GetName().GetName());
        }
    }
}

void NOD_Debris::GetBoundingBox(f32* _box, f32 _time)
{
    // The box is the unit cube placed at the world transform for _time.
    MAT_AABox::UnitCube().Placed(*GetWorldTransform(_time)).GetFloats(_box);
}
