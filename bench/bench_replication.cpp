// Replication through the tests' memory streams, headless and without a run.
//
// BM_ChangedRecords: 1,000 shielded bodies move every step (a new track sample each, and a
// quarter of them lose a point of one shield face). One iteration is one step's traffic: every
// body's record in an accept-all space's observer is marked (MarkChanged), framed with its
// record index (a compact count) and written (WriteChanged), its dirty bits cleared as the
// sender does once a record went out; then the other end reads each record into the replicator
// of its own copy of the body, which takes the sample and copies the shield values back.
// Items: records; counter bytes_per_record (framing included).
//
// BM_CreationRecordsNew / BM_CreationRecordsExisting: 1,000 plain nodes under "/scene",
// described by their generic creation records (framed with the class index), read at the other
// end through the creator table: into an empty "/scene", where each record makes its node, or
// into one that holds them all already, where each finds its node. Items: records; counter
// bytes_per_record.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app.h"
#include "bench_common.h"
#include "mat_matrix.h"
#include "mot_track.h"
#include "nod_body.h"
#include "nod_node.h"
#include "nod_replicator.h"
#include "os_fatal.h"
#include "rpl_compactcount.h"
#include "rpl_replicationobserver.h"
#include "rpl_replicationspace.h"
#include "rti_class.h"
#include "shl_shield.h"
#include "tst_memorystream.h"

namespace
{
constexpr s32 BODIES = 1000;
constexpr s32 NODES = 1000;

void RegisterOnce()
{
    static bool registered = false;
    bench_common::RegisterModulesOnce();
    if (!registered) {
        Brisel_RegisterClassHandlers();
        registered = true;
    }
}

// The sending bodies in a space whose one observer stands for the other end, and the copies
// the other end keeps.
class Traffic
{
public:
    Traffic() : m_observer(BODIES + 1)
    {
        m_space.AddObserver(&m_observer);
        for (s32 i = 0; i < BODIES; ++i) {
            m_senders.push_back(NOD_Body::DynamicCast(NOD_Node::CreateNode("NOD_ShieldedBody", "s")));
            m_receivers.push_back(NOD_Body::DynamicCast(NOD_Node::CreateNode("NOD_ShieldedBody", "r")));
            for (s32 face = 0; face < 6; ++face)
                m_senders.back()->GetShield()->SetFace(face, 1000, 1000);
            m_space.AddObject(m_senders.back()->GetReplicator(), nullptr, -1);
        }
        // The other end knows each record's body by the order the records were announced in.
        m_copies.resize(m_observer.GetRecordCount(), nullptr);
        const RPL_ReplicationObserver::RecordList& announced = m_observer.GetList(1);
        size_t next = 0;
        for (u16 r = announced.first; r != RPL_ReplicationObserver::NONE; r = m_observer.GetRecord(r).next)
            m_copies[r] = m_receivers[next++]->GetReplicator();
    }
    ~Traffic()
    {
        for (NOD_Body* body : m_senders)
            delete body;
        for (NOD_Body* body : m_receivers)
            delete body;
        m_space.RemoveObserver(&m_observer);
    }
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;

    // Step _step of the motion: each body a little further along its own circle.
    void Move(s32 _step)
    {
        const f32 time = 0.05f * (f32)(_step + 1);
        for (s32 i = 0; i < BODIES; ++i) {
            const f32 angle = time * 0.2f + (f32)i;
            MAT_Matrix34 frame;
            frame.r.FromAngles(MAT_Angle(angle), MAT_Angle(0.0f), MAT_Angle(0.0f));
            frame.t = MAT_Vector3(100.0f * std::cos(angle), 100.0f * std::sin(angle), 40.0f + (f32)(i % 10));
            const MAT_Vector3 velocity(-20.0f * std::sin(angle), 20.0f * std::cos(angle), 0.0f);
            m_senders[(size_t)i]->GetCS().GetTrack().SetState(time, frame, velocity);
            if (i % 4 == _step % 4) {
                SHL_Shield* shield = m_senders[(size_t)i]->GetShield();
                const s32 face = _step % 6;
                shield->SetFace(face, shield->GetFaceIn(face) - 1, 1000);
            }
        }
    }

    // Every announced record marked and written, then read at the other end; the bytes sent.
    size_t Exchange()
    {
        TST_MemoryOutput out;
        const RPL_ReplicationObserver::RecordList& announced = m_observer.GetList(1);
        for (u16 r = announced.first; r != RPL_ReplicationObserver::NONE; r = m_observer.GetRecord(r).next) {
            RPL_ObjectRecord& record = m_observer.GetRecord(r);
            record.object->MarkChanged(record, nullptr);
            MOS_WriteCompactCount(out, r);
            record.object->WriteChanged(out, record.dirty, nullptr);
            record.dirty.ClearAll();
        }
        TST_MemoryInput in(out.Bytes());
        for (s32 i = 0; i < BODIES; ++i) {
            const u32 r = MOS_ReadCompactCount(in);
            if (r >= m_copies.size() || m_copies[r] == nullptr)
                return 0;
            m_copies[r]->ReadChanged(in, 0, 0);
        }
        if (in.IsEOF() || in.HasError() || in.Position() != out.Bytes().size())
            return 0;
        return out.Bytes().size();
    }

private:
    RPL_ReplicationSpace m_space;
    RPL_ReplicationObserver m_observer;
    std::vector<NOD_Body*> m_senders;
    std::vector<NOD_Body*> m_receivers;
    std::vector<NOD_Replicator*> m_copies;  // by record index
};

void BM_ChangedRecords(benchmark::State& _state)
{
    RegisterOnce();
    Traffic traffic;
    s32 step = 0;
    size_t bytes = 0;
    // The first exchange carries every property (new records start all marked).
    traffic.Exchange();
    for (auto _ : _state) {
        _state.PauseTiming();
        traffic.Move(step++);
        _state.ResumeTiming();
        const size_t sent = traffic.Exchange();
        if (sent == 0) {
            _state.SkipWithError("a record did not arrive whole");
            return;
        }
        bytes += sent;
    }
    _state.SetItemsProcessed(_state.iterations() * BODIES);
    _state.counters["bytes_per_record"] = (f64)bytes / ((f64)_state.iterations() * BODIES);
}

// The creation records of NODES plain nodes under "/scene", each framed with its class index.
std::string CreationRecords()
{
    NOD_Node* root = NOD_Node::CreateNode("NOD_Node", "root");
    NOD_Node::SetRoot(root);
    NOD_Node* scene = root->AddSon(NOD_Node::CreateNode("NOD_Node", "scene"));
    TST_MemoryOutput out;
    for (s32 i = 0; i < NODES; ++i) {
        NOD_Node* node = scene->AddSon(NOD_Node::CreateNode("NOD_Node", ("n" + std::to_string(i)).c_str()));
        NOD_Replicator* replicator = node->GetReplicator();
        MOS_WriteCompactCount(out, replicator->GetClassIndex());
        replicator->WriteCreationRecord(out);
    }
    delete root;
    return out.Bytes();
}

// Reads every record through the creator table; the number of nodes made or found.
s32 Create(const std::string& _records)
{
    TST_MemoryInput in(_records);
    s32 made = 0;
    for (s32 i = 0; i < NODES; ++i) {
        const u32 index = MOS_ReadCompactCount(in);
        const RTI_ClassFunction creator = RTI_GetClassFunction(index);
        if (creator != nullptr && creator(index, 0, in) != nullptr)
            ++made;
    }
    return made;
}

void RunCreation(benchmark::State& _state, bool _existing)
{
    RegisterOnce();
    try {
        const std::string records = CreationRecords();
        NOD_Node* root = NOD_Node::CreateNode("NOD_Node", "root");
        NOD_Node::SetRoot(root);
        NOD_Node* scene = root->AddSon(NOD_Node::CreateNode("NOD_Node", "scene"));
        if (_existing && Create(records) != NODES)
            _state.SkipWithError("the nodes were not made");
        for (auto _ : _state) {
            if (!_existing) {
                _state.PauseTiming();
                delete scene;
                scene = root->AddSon(NOD_Node::CreateNode("NOD_Node", "scene"));
                _state.ResumeTiming();
            }
            if (Create(records) != NODES) {
                _state.SkipWithError("a record made nothing");
                break;
            }
        }
        if (scene->GetNumOfSons() != NODES)
            _state.SkipWithError("the scene does not hold every node once");
        delete root;
        _state.SetItemsProcessed(_state.iterations() * NODES);
        _state.counters["bytes_per_record"] = (f64)records.size() / NODES;
    } catch (const OS_FatalError& error) {
        _state.SkipWithError((std::string(error.Caption()) + ": " + error.Message()).c_str());
    }
}

void BM_CreationRecordsNew(benchmark::State& _state) { RunCreation(_state, false); }
void BM_CreationRecordsExisting(benchmark::State& _state) { RunCreation(_state, true); }
}  // namespace

BENCHMARK(BM_ChangedRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreationRecordsNew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreationRecordsExisting)->Unit(benchmark::kMicrosecond);
