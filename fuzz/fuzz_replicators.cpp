// Any bytes as changed-properties records into the replicators of real bodies on fixture
// descriptions: a shielded body, a turret base on its building and a plain body. Each record
// opens with a byte that picks the receiver (its value modulo 3); with bit 7 set, the receiver's
// own full record is afterwards read back into it, which must change nothing.
//
// A reference reading of the same bytes says what each record may change: a track takes a
// sample only when its 64 bytes arrived, all finite and not before its newest
// (one of the newest's time takes its place); a shield value
// only when its whole record arrived; a count above the receiver's properties leaves the stream
// in its error state with nothing taken. After every record every property (and the shield
// behind the shield values) holds exactly what the reference reading gives, nothing is left
// pending, and the tracks evaluate at the times a replica asks. The run ends at the first record
// that is cut short or corrupt.
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_spawnworld.h"
#include "mot_track.h"
#include "nod_body.h"
#include "nod_bodyreplicator.h"
#include "nod_replicator.h"
#include "nod_turret_base.h"
#include "rpl_bitset.h"
#include "rpl_replicationobserver.h"
#include "shl_shield.h"
#include "tools_sections.h"
#include "tools_turret.h"
#include "tst_memorystream.h"

namespace
{
// A track's sample as it travels: time, translation, three axes, velocity.
constexpr u32 SAMPLE_FLOATS = 16;
constexpr size_t TRACK_BYTES = SAMPLE_FLOATS * 4;
constexpr size_t VALUE_BYTES = 4;

// What one property holds: a track's newest sample (none before the first), or an s32.
struct Held
{
    const MOT_TransformTrack* track = nullptr;
    NOD_ReplicatedProperty* value = nullptr;
    s32 shieldIndex = -1;
    bool recorded = false;
    u32 sample[SAMPLE_FLOATS] = {};  // the floats' bits
    s32 number = 0;

    bool operator==(const Held& _other) const
    {
        return recorded == _other.recorded && std::memcmp(sample, _other.sample, sizeof(sample)) == 0 &&
               number == _other.number;
    }
};

struct Receiver
{
    NOD_Body* body = nullptr;
    NOD_Replicator* replicator = nullptr;
    std::vector<Held> expected;
};

void Capture(const MOT_TransformTrack& _track, Held& _held)
{
    const MOT_StateSample* position = _track.GetPositionTrack().GetList().GetNewest();
    _held.recorded = position != nullptr;
    if (position == nullptr)
        return;
    f32 floats[SAMPLE_FLOATS] = {position->time, position->value.x, position->value.y, position->value.z};
    for (s32 axis = 0; axis < 3; ++axis) {
        const MOT_StateSample* newest = _track.GetOrientationTrack().GetAxisTrack(axis).GetList().GetNewest();
        if (newest == nullptr)
            abort();
        floats[4 + axis * 3] = newest->value.x;
        floats[5 + axis * 3] = newest->value.y;
        floats[6 + axis * 3] = newest->value.z;
    }
    floats[13] = position->derivative.x;
    floats[14] = position->derivative.y;
    floats[15] = position->derivative.z;
    for (u32 i = 0; i < SAMPLE_FLOATS; ++i)
        _held.sample[i] = std::bit_cast<u32>(floats[i]);
}

// What the receiver's properties hold now; every shield value also stands in the shield and
// waits for nothing.
std::vector<Held> Capture(const Receiver& _receiver)
{
    std::vector<Held> held(_receiver.replicator->GetPropertyCount());
    s32 shieldIndex = 0;
    for (u32 i = 0; i < held.size(); ++i) {
        ReplicatedProperty* property = _receiver.replicator->GetProperty(i);
        if (auto* track = dynamic_cast<MOT_TransformTrack*>(property)) {
            held[i].track = track;
            Capture(*track, held[i]);
            continue;
        }
        auto* value = dynamic_cast<NOD_ReplicatedProperty*>(property);
        if (value == nullptr)
            abort();
        held[i].value = value;
        held[i].shieldIndex = shieldIndex;
        held[i].number = value->GetValue();
        const SHL_Shield* shield = _receiver.body->GetShield();
        if (shield == nullptr || NOD_GetShieldValue(*shield, (u32)shieldIndex) != held[i].number ||
            value->IsPending() != 0)
            abort();
        ++shieldIndex;
    }
    return held;
}

enum Outcome
{
    COMPLETE,
    CUT,
    CORRUPT,
};

u32 Byte(const std::string& _bytes, size_t _at) { return (u8)_bytes[_at]; }

u32 LittleU32(const std::string& _bytes, size_t _at)
{
    return Byte(_bytes, _at) | Byte(_bytes, _at + 1) << 8 | Byte(_bytes, _at + 2) << 16 | Byte(_bytes, _at + 3) << 24;
}

// The reference reading of the record at _at into _held: the compact count, its words, then
// each marked property's bytes. Tracks take their sample as it arrives; shield values only
// once the record is whole. _at moves past a complete record.
Outcome Model(const std::string& _bytes, size_t& _at, std::vector<Held>& _held)
{
    size_t at = _at;
    const size_t size = _bytes.size();
    if (at >= size)
        return CUT;
    const u32 first = Byte(_bytes, at);
    const u32 extra = first < 0x80 ? 0 : first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (size - at < 1 + extra)
        return CUT;
    u32 count = extra == 4 ? 0 : first & (0x7Fu >> extra);
    for (u32 k = 1; k <= extra; ++k)
        count = count << 8 | Byte(_bytes, at + k);
    at += 1 + extra;
    if (count > _held.size())
        return CORRUPT;
    std::vector<u32> words((count + 31) / 32);
    if (size - at < words.size() * 4)
        return CUT;
    for (u32& word : words) {
        word = LittleU32(_bytes, at);
        at += 4;
    }
    std::vector<Held> next = _held;
    for (u32 i = 0; i < count; ++i) {
        if ((words[i / 32] >> (i % 32) & 1) == 0)
            continue;
        Held& held = next[i];
        if (held.track == nullptr) {
            if (size - at < VALUE_BYTES) {
                for (u32 t = 0; t < _held.size(); ++t)
                    if (_held[t].track != nullptr)
                        _held[t] = next[t];
                return CUT;
            }
            held.number = (s32)LittleU32(_bytes, at);
            at += VALUE_BYTES;
            continue;
        }
        if (size - at < TRACK_BYTES) {
            for (u32 t = 0; t < _held.size(); ++t)
                if (_held[t].track != nullptr)
                    _held[t] = next[t];
            return CUT;
        }
        u32 sample[SAMPLE_FLOATS];
        bool finite = true;
        for (u32 f = 0; f < SAMPLE_FLOATS; ++f) {
            sample[f] = LittleU32(_bytes, at + f * 4);
            finite = finite && std::isfinite(std::bit_cast<f32>(sample[f]));
        }
        at += TRACK_BYTES;
        if (finite && (!held.recorded || std::bit_cast<f32>(sample[0]) >= std::bit_cast<f32>(held.sample[0]))) {
            held.recorded = true;
            std::memcpy(held.sample, sample, sizeof(sample));
        }
    }
    _held = next;
    _at = at;
    return COMPLETE;
}

// Each track asked for the times a replica asks for: the step's and just after its newest.
void Evaluate(Receiver& _receiver)
{
    const SIM_Clock& clock = SIM_GetSimulationClock();
    _receiver.replicator->Evaluate(clock.time);
    for (const Held& held : _receiver.expected) {
        if (held.track == nullptr)
            continue;
        auto* track = const_cast<MOT_TransformTrack*>(held.track);
        MAT_Vector3 velocity;
        (void)track->GetAt(clock.time + clock.dt, &velocity);
        if (held.recorded)
            (void)track->GetAt(std::bit_cast<f32>(held.sample[0]) + clock.dt, &velocity);
    }
}

// The receiver's full record, as a new observer would get it, read back into it.
void Echo(Receiver& _receiver)
{
    RPL_ObjectRecord record;
    record.dirty.Resize(_receiver.replicator->GetPropertyCount());
    for (u32 i = 0; i < _receiver.replicator->GetPropertyCount(); ++i)
        record.dirty.Set(i);
    _receiver.replicator->MarkChanged(record, nullptr);
    TST_MemoryOutput out;
    _receiver.replicator->WriteChanged(out, record.dirty, nullptr);
    TST_MemoryInput back(out.Bytes());
    _receiver.replicator->ReadChanged(back, 0, 0);
    Check(back.IsEOF() == 0 && back.HasError() == 0 && back.Position() == out.Bytes().size());
    Check(Capture(_receiver) == _receiver.expected);
}

NOD_Body* Made(NOD_Node* _father, const char* _class, const char* _name, const char* _file)
{
    NOD_Node* node = _father->AddSon(NOD_Node::CreateNode(_class, _name));
    if (_file != nullptr)
        node->ParseIniFile_File(_file);
    NOD_Body* body = NOD_Body::DynamicCast(node);
    Check(body != nullptr);
    return body;
}

// The three receivers, made once for the process (reading descriptions is what costs), with
// the state every input starts from.
struct Receivers
{
    Receiver each[3];
    std::vector<Held> start[3];

    explicit Receivers(NOD_Node* _root)
    {
        NOD_Body* building = Made(_root, "NOD_Generic", "house", "house.osd");
        for (s32 i = 0; i < (s32)building->GetNumOfSons(); ++i)
            if (NOD_Turret_Base* base = NOD_Turret_Base::DynamicCast(building->GetSon(i)))
                each[1].body = base;
        Check(each[1].body != nullptr);
        each[0].body = Made(_root, "NOD_ShieldedBody", "shielded", "shielded.osd");
        each[2].body = Made(_root, "NOD_Body", "plain", nullptr);
        for (u32 r = 0; r < 3; ++r) {
            each[r].replicator = each[r].body->GetReplicator();
            each[r].replicator->StartAll();
            start[r] = Capture(each[r]);
        }
        Check(start[0].size() == 9 && start[1].size() == 10 && start[2].size() == 1);
    }

    // Back to the starting state: each track placed anew at its sample (no older history), each
    // shield value in shield and property, nothing pending.
    void Reset()
    {
        for (u32 r = 0; r < 3; ++r) {
            for (const Held& held : start[r]) {
                if (held.track != nullptr) {
                    f32 f[SAMPLE_FLOATS];
                    for (u32 i = 0; i < SAMPLE_FLOATS; ++i)
                        f[i] = std::bit_cast<f32>(held.sample[i]);
                    MAT_Matrix34 frame;
                    frame.t = MAT_Vector3(f[1], f[2], f[3]);
                    for (s32 axis = 0; axis < 3; ++axis)
                        frame.r.SetAxis(axis, MAT_Vector3(f[4 + axis * 3], f[5 + axis * 3], f[6 + axis * 3]));
                    const_cast<MOT_TransformTrack*>(held.track)
                        ->SetTransform(f[0], frame, MAT_Vector3(f[13], f[14], f[15]));
                    continue;
                }
                NOD_SetShieldValue(*each[r].body->GetShield(), (u32)held.shieldIndex, held.number);
                held.value->SetValue(held.number);
                held.value->ClearPending();
            }
            each[r].expected = Capture(each[r]);
            Check(each[r].expected == start[r]);
        }
    }
};

void Run(Receivers& _receivers, const u8* _data, size_t _size)
{
    _receivers.Reset();
    Receiver* receivers = _receivers.each;
    const std::string bytes((const char*)_data, _size);
    TST_MemoryInput in(bytes);
    size_t at = 0;
    for (;;) {
        const s32 choice = in.ReadByte();
        if (choice < 0)
            break;
        ++at;
        Receiver& receiver = receivers[(choice & 0x7F) % 3];
        const Outcome outcome = Model(bytes, at, receiver.expected);
        receiver.replicator->ReadChanged(in, 0, 0);
        if (outcome == COMPLETE)
            Check(in.IsEOF() == 0 && in.HasError() == 0 && in.Position() == at);
        else if (outcome == CUT)
            Check(in.IsEOF() != 0);
        else
            Check(in.HasError() != 0);
        for (u32 r = 0; r < 3; ++r)
            Check(Capture(receivers[r]) == receivers[r].expected);
        Evaluate(receiver);
        if (outcome != COMPLETE)
            break;
        if ((choice & 0x80) != 0)
            Echo(receiver);
    }
}

void WriteFixtures()
{
    for (const auto& file : TOOL_TurretFiles())
        FUZZ_WriteText(file.first, file.second);
    // Shield values that differ from each other, so a value in the wrong place shows.
    TOOL_ShieldSection shield;
    for (s32 face = 0; face < 6; ++face) {
        shield.faceIn[face] = 101 + face;
        shield.faceInMax[face] = 200;
    }
    shield.bioIn = 50;
    shield.bioInMax = 60;
    shield.empIn = 70;
    shield.empInMax = 80;
    FUZZ_WriteText("vfx/shielded.osd", TOOL_ShieldSectionText(shield));
    TOOL_GenericDescription building;
    building.shield = shield;
    TOOL_TurretDescription turret;
    turret.shield = shield;
    turret.shield.faceIn[0] = 99;
    const f32 top[3] = {0.0f, 0.0f, 5.0f};
    building.children = TOOL_TurretChildText(0, turret, top);
    FUZZ_WriteText("vfx/house.osd", TOOL_GenericDescriptionText(building));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* _data, size_t _size)
{
    if (_size > 0x4000)
        return 0;
    static bool written = false;
    FUZZ_SpawnWorld::Enter("replicators");
    if (!written) {
        WriteFixtures();
        written = true;
    }
    // One run and one set of receivers for the process; each input starts from the same state.
    static FUZZ_SpawnWorld* world = new FUZZ_SpawnWorld();
    static Receivers* receivers = new Receivers(world->root);
    Run(*receivers, _data, _size);
    return 0;
}
