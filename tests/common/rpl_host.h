// A replication host for tests, benches and fuzz targets (never in the program): one side of a
// replication link, over any pair of streams.
//
// The host is an RPL_ReplicationHost over an accept-all space with one observer, the link to
// the other stream end. On the sending side the link is one of the space's observers: every
// node that joins the space (NOD_ReplicationSpace_AddNode, AddTree) gets a record there. On
// the replica side the link is the space's own observer: it owns the replicas it makes from
// arriving records, and the nodes the replica side spawns itself are queued with it.
//
// The sender writes, per Send, one message per record:
//   - removal: tag 3, record index (compact count); for a departed object (list 4), whose
//     record is then free again;
//   - creation: tag 1, record index, class index (compact counts), the payload length
//     (compact count), then the payload: the object's creation record followed by its changed
//     record carrying every property; for each newly announced object (list 1). A class
//     without a stream creator is not sent: its record waits in list 6 until the object
//     departs. A sent record moves to list 3;
//   - change: tag 2, record index, payload length, the changed record; for each record of
//     list 3 whose object marked any property.
// The receiver reads messages until the stream ends: a creation record goes to the stream
// creator of its class index (with the replica flag); the node made or found is owned by the
// link, reads the changed record and starts as a replica. A change goes to the replica made for
// its record index; a removal deletes that replica. Each payload is read whole before it is
// used, so a creator or a changed record never reads past its own message. The departures of
// the link's own objects are drained at every Receive.
//
// One host is current at a time (MakeCurrent); the destructor clears the process-wide pointer
// when it is its own. Deleting the host detaches every object still in its space and gives up
// every replica (their nodes stay, no longer driven by replication). Free of the test
// framework's assertions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "nod_creationrecord.h"
#include "nod_node.h"
#include "nod_replicationhost.h"
#include "nod_replicator.h"
#include "rpl_compactcount.h"
#include "rpl_replicatedobject.h"
#include "rpl_replicationhost.h"
#include "rpl_replicationobserver.h"
#include "rpl_replicationspace.h"
#include "rti_class.h"
#include "tst_memorystream.h"

class TST_ReplicationHost
{
public:
    enum : u8
    {
        TAG_CREATE = 1,
        TAG_CHANGE = 2,
        TAG_REMOVE = 3,
    };
    enum : s16
    {
        LIST_SENT = 3,  // created on the other end; its changes go out
        LIST_HELD = 6,  // its class has no stream creator: never sent
    };

    // _replicaSide: the side that makes replicas from arriving records. _records: the link's
    // record count (below 0xFFFF).
    explicit TST_ReplicationHost(u32 _replicaSide, u32 _records = 1024) : link(_records), host(&space, _replicaSide)
    {
        if (_replicaSide != 0)
            space.SetOwnObserver(&link);
        else
            space.AddObserver(&link);
    }
    ~TST_ReplicationHost()
    {
        if (RPL_ReplicationHost::GetCurrent() == &host)
            NOD_SetReplicationHost(nullptr);
    }
    TST_ReplicationHost(const TST_ReplicationHost&) = delete;
    TST_ReplicationHost& operator=(const TST_ReplicationHost&) = delete;

    void MakeCurrent() { NOD_SetReplicationHost(&host); }
    bool IsReplicaSide() const { return host.IsReplicaSide() != 0; }

    // Every node of the tree from _node, fathers before sons, joins the space.
    static void AddTree(NOD_Node* _node)
    {
        NOD_ReplicationSpace_AddNode(_node);
        for (s32 i = 0; i < (s32)_node->GetNumOfSons(); ++i)
            AddTree(_node->GetSon(i));
    }

    // ---- sending side ----

    // Removals, then creations, then changes, in record-list order. Answers the number of
    // messages written.
    u32 Send(IO_OutputStream& _stream)
    {
        u32 messages = 0;
        for (u16 r = link.GetList(4).first; r != RPL_ReplicationObserver::NONE;) {
            const u16 next = link.GetRecord(r).next;
            _stream.WriteU8(TAG_REMOVE);
            MOS_WriteCompactCount(_stream, r);
            link.MoveRecord(r, 0);
            ++messages;
            r = next;
        }
        for (u16 r = link.GetList(1).first; r != RPL_ReplicationObserver::NONE;) {
            const u16 next = link.GetRecord(r).next;
            RPL_ObjectRecord& record = link.GetRecord(r);
            RPL_ReplicatedObject* object = record.object;
            const u32 classIndex = object->GetClassIndex();
            if (RTI_GetClassFunction(classIndex) == nullptr) {
                link.MoveRecord(r, LIST_HELD);
            } else {
                TST_MemoryOutput payload;
                object->WriteCreationRecord(payload);
                object->MarkChanged(record, nullptr);
                object->WriteChanged(payload, record.dirty, nullptr);
                record.dirty.ClearAll();
                _stream.WriteU8(TAG_CREATE);
                MOS_WriteCompactCount(_stream, r);
                MOS_WriteCompactCount(_stream, classIndex);
                WritePayload(_stream, payload.Bytes());
                link.MoveRecord(r, LIST_SENT);
                ++messages;
            }
            r = next;
        }
        for (u16 r = link.GetList(LIST_SENT).first; r != RPL_ReplicationObserver::NONE; r = link.GetRecord(r).next) {
            RPL_ObjectRecord& record = link.GetRecord(r);
            record.object->MarkChanged(record, nullptr);
            if (!AnySet(record.dirty))
                continue;
            TST_MemoryOutput payload;
            record.object->WriteChanged(payload, record.dirty, nullptr);
            record.dirty.ClearAll();
            _stream.WriteU8(TAG_CHANGE);
            MOS_WriteCompactCount(_stream, r);
            WritePayload(_stream, payload.Bytes());
            ++messages;
        }
        return messages;
    }

    // ---- replica side ----

    struct Received
    {
        u32 created = 0;      // nodes made or found by creators
        u32 refused = 0;      // creation records that made nothing
        u32 changed = 0;      // changed records applied to a replica
        u32 removed = 0;      // replicas deleted
        u32 unknown = 0;      // changes and removals for no replica
        bool broken = false;  // the stream ended inside a message
    };

    // Every message up to the stream's end.
    Received Receive(IO_InputStream& _stream)
    {
        Received received;
        DrainDepartures();
        for (;;) {
            const s32 tag = _stream.ReadByte();
            if (tag < 0)
                break;
            const u32 record = MOS_ReadCompactCount(_stream);
            const u32 classIndex = tag == TAG_CREATE ? MOS_ReadCompactCount(_stream) : 0;
            std::string payload;
            if (!Intact(_stream) || record >= RPL_ReplicationObserver::NONE ||
                (tag != TAG_REMOVE && !ReadPayload(_stream, payload)) || tag < TAG_CREATE || tag > TAG_REMOVE) {
                received.broken = true;
                break;
            }
            if (tag == TAG_CREATE) {
                if (Create((u16)record, classIndex, payload))
                    ++received.created;
                else
                    ++received.refused;
            } else if (tag == TAG_CHANGE) {
                RPL_ReplicatedObject* replica = Replica((u16)record);
                if (replica == nullptr) {
                    ++received.unknown;
                    continue;
                }
                TST_MemoryInput in(payload);
                replica->ReadChanged(in, 0, 0);
                ++received.changed;
            } else {
                NOD_Replicator* replica = Replica((u16)record);
                if (replica == nullptr) {
                    ++received.unknown;
                    continue;
                }
                m_replicas.erase((u16)record);
                delete replica->GetNode();
                ++received.removed;
            }
        }
        DrainDepartures();
        return received;
    }

    // The replica made for the sender's record index; null when there is none (any more).
    NOD_Replicator* Replica(u16 _record) const
    {
        const auto found = m_replicas.find(_record);
        if (found == m_replicas.end() || found->second >= link.GetSlotCount())
            return nullptr;
        RPL_ReplicatedObject* object = link.GetSlot(found->second);
        if (object == nullptr || object->GetOwnerRecord() != _record)
            return nullptr;
        return static_cast<NOD_Replicator*>(object);
    }
    // The replica of a sending-side node, through the record the sender's link keeps for it.
    NOD_Node* ReplicaOf(const TST_ReplicationHost& _sender, NOD_Node* _node) const
    {
        const NOD_Replicator* replicator = _node->PeekReplicator();
        for (u32 i = 0; replicator != nullptr && i < replicator->GetListenerCount(); ++i) {
            const RPL_ReplicatedObject::Listener& listener = replicator->GetListener(i);
            if (listener.observer == &_sender.link) {
                const NOD_Replicator* replica = Replica(listener.record);
                return replica != nullptr ? replica->GetNode() : nullptr;
            }
        }
        return nullptr;
    }
    u32 GetReplicaCount() const { return (u32)m_replicas.size(); }

    RPL_ReplicationSpace space;
    RPL_ReplicationObserver link;
    RPL_ReplicationHost host;

private:
    static bool Intact(const IO_InputStream& _stream) { return NOD_CreationRecord::StreamIntact(_stream) != 0; }
    static bool AnySet(const RPL_BitSet& _bits)
    {
        for (u32 i = 0; i < _bits.GetWordCount(); ++i) {
            if (_bits.Words()[i] != 0)
                return true;
        }
        return false;
    }
    static void WritePayload(IO_OutputStream& _stream, const std::string& _bytes)
    {
        MOS_WriteCompactCount(_stream, (u32)_bytes.size());
        for (char c : _bytes)
            _stream.WriteByte((u8)c);
    }
    // At most 1 MB; false when it did not all arrive.
    static bool ReadPayload(IO_InputStream& _stream, std::string& _bytes)
    {
        const u32 length = MOS_ReadCompactCount(_stream);
        if (!Intact(_stream) || length > 0x100000u)
            return false;
        _bytes.resize(length);
        for (u32 i = 0; i < length; ++i) {
            const s32 byte = _stream.ReadByte();
            if (byte < 0)
                return false;
            _bytes[i] = (char)byte;
        }
        return true;
    }

    bool Create(u16 _record, u32 _classIndex, const std::string& _payload)
    {
        const RTI_ClassFunction creator = RTI_GetClassFunction(_classIndex);
        if (creator == nullptr)
            return false;
        TST_MemoryInput in(_payload);
        RTI_Class* made = creator(_classIndex, 1, in);
        if (made == nullptr)
            return false;
        NOD_Node* node = static_cast<NOD_Node*>(made);
        NOD_Replicator* replicator = node->GetReplicator();
        const s32 existed = replicator->GetObserver() == &link || node->IsInSimulation() ? 1 : 0;
        link.AddObject(replicator);
        if (replicator->GetObserver() != &link)
            return false;
        replicator->SetOwnerRecord(_record);
        m_replicas[_record] = replicator->GetObserverSlot();
        replicator->ReadChanged(in, 0, 0);
        replicator->StartReplica(existed);
        return true;
    }

    void DrainDepartures()
    {
        for (u32 i = 0; i < link.GetDepartureCount(); ++i) {
            const RPL_ReplicationObserver::Departure& departure = link.GetDeparture(i);
            const auto found = m_replicas.find(departure.record);
            if (found != m_replicas.end() && found->second == departure.slot)
                m_replicas.erase(found);
        }
        link.ClearDepartures();
    }

    std::map<u16, u32> m_replicas;  // the sender's record index -> the link's slot
};
