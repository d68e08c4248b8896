// The node layer's side of the replication host: making a host the process-wide one, and
// entering new nodes into its replication space.
//
// No host exists in a run: only tests make one current. Without a host both operations do
// nothing and the hooks they install stay null: the motion tracks get no track context and
// every creation record names no description file.
#pragma once

#include "rpl_replicationhost.h"

class NOD_Node;

// Makes _host the process-wide host (RPL_ReplicationHost::SetCurrent, which hands the tracks
// its track context) and lets creation records name description files from its load
// records; null clears all of it. A host that dies while current clears its own pointer and
// context; the file-name hook then finds no host and names no file.
void NOD_SetReplicationHost(RPL_ReplicationHost* _host);

// A new node joins the host's space: on the replica side its replicator is queued with the
// space's own observer (QueueObject); otherwise the node gets FLAG_REGISTERED and its
// replicator is added to the space for every observer (no excluded observer, identifier all
// ones). Nothing without a host, a space or a replicator.
void NOD_ReplicationSpace_AddNode(NOD_Node* _node);
