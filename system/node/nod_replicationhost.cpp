// The node layer's side of the replication host.
#include "nod_replicationhost.h"

#include "nod_loadrecord.h"
#include "nod_node.h"
#include "nod_replicator.h"
#include "rpl_replicationspace.h"

namespace
{

// Hook installed into the creation records: it maps a load-record index to that record's file
// name, and answers null when NOD_LoadRecord has no record at the index.
const char* LoadRecordFileName(s32 _index)
{
    const RPL_LoadRecord* record = NOD_LoadRecord::Get(_index);
    return record != nullptr ? record->fileName.C_Str() : nullptr;
}

}  // namespace

void NOD_SetReplicationHost(RPL_ReplicationHost* _host)
{
    RPL_ReplicationHost::SetCurrent(_host);
    NOD_SetLoadRecordFileName(_host != nullptr ? &LoadRecordFileName : nullptr);
}

void NOD_ReplicationSpace_AddNode(NOD_Node* _node)
{
    RPL_ReplicationHost* host = RPL_ReplicationHost::GetCurrent();
    // The host, the node and the space are all checked before GetReplicator, because that call
    // makes and binds a replicator on first use. An early return therefore leaves the node without
    // one.
    if (host == nullptr || _node == nullptr || host->GetSpace() == nullptr)
        return;
    NOD_Replicator* replicator = _node->GetReplicator();
    if (replicator == nullptr)
        return;
    RPL_ReplicationSpace* space = host->GetSpace();
    if (host->IsReplicaSide() != 0) {
        space->QueueObject(replicator);
        return;
    }
    _node->SetFlags(_node->GetFlags() | NOD_Node::FLAG_REGISTERED);
    space->AddObject(replicator, nullptr, -1);
}
