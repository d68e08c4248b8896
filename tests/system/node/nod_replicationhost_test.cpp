// The node layer's side of the replication host: what making a host current wires, and how a
// new node joins the space on either side.
#include <gtest/gtest.h>

#include <string>

#include "mos_string.h"
#include "nod_node.h"
#include "nod_replicationhost.h"
#include "nod_replicator.h"
#include "rpl_host.h"
#include "rpl_string.h"
#include "rpl_trackcontext.h"
#include "test_dir.h"
#include "tst_memorystream.h"

namespace
{
class NodReplicationHostTest : public testing::Test
{
protected:
    void SetUp() override { m_dir.Write("vfx/lamp.des", "[Lamp]\n{\n    Power = 3\n}\n"); }
    void TearDown() override { NOD_SetReplicationHost(nullptr); }

    // The description file named by _node's generic creation record.
    static std::string RecordedFile(NOD_Node* _node)
    {
        TST_MemoryOutput out;
        _node->GetReplicator()->WriteCreationRecord(out);
        TST_MemoryInput in(out.Bytes());
        MOS_String file;
        RPL_ReadString(in, file);
        return file.C_Str();
    }

    TST_TempDir m_dir;
};

TEST_F(NodReplicationHostTest, CurrentHostWiresTrackContextAndFileNames)
{
    NOD_Node* root = NOD_Node::CreateNode("nod_node", "root");
    NOD_Node* lamp = root->AddSon(NOD_Node::CreateNode("nod_node", "lamp"));
    EXPECT_EQ(nullptr, RPL_GetTrackContext());

    RPL_ReplicationHost* host = new RPL_ReplicationHost(nullptr, 0);
    NOD_SetReplicationHost(host);
    EXPECT_EQ(host, RPL_ReplicationHost::GetCurrent());
    EXPECT_EQ(host->GetTrackContext(), RPL_GetTrackContext());
    lamp->ParseIniFile_File("lamp.des");
    ASSERT_EQ(0, lamp->GetLoadRecord());
    EXPECT_EQ("lamp.des", RecordedFile(lamp));

    // Cleared with the host: the record names no file, the tracks get no context.
    NOD_SetReplicationHost(nullptr);
    EXPECT_EQ(nullptr, RPL_GetTrackContext());
    EXPECT_EQ("", RecordedFile(lamp));
    // A host that dies while current takes its pointer and context with it.
    NOD_SetReplicationHost(host);
    delete host;
    EXPECT_EQ(nullptr, RPL_ReplicationHost::GetCurrent());
    EXPECT_EQ(nullptr, RPL_GetTrackContext());
    EXPECT_EQ("", RecordedFile(lamp));
    delete root;
}

TEST_F(NodReplicationHostTest, NewNodeJoinsTheSpaceOnEitherSide)
{
    NOD_Node* root = NOD_Node::CreateNode("nod_node", "root");
    NOD_Node* plain = root->AddSon(NOD_Node::CreateNode("nod_node", "plain"));
    // No host: nothing happens, not even a replicator.
    NOD_ReplicationSpace_AddNode(plain);
    EXPECT_EQ(nullptr, plain->PeekReplicator());
    EXPECT_EQ(0u, plain->GetFlags());

    {
        TST_ReplicationHost sender(0, 8);
        sender.MakeCurrent();
        NOD_ReplicationSpace_AddNode(plain);
        NOD_Replicator* replicator = plain->PeekReplicator();
        ASSERT_NE(nullptr, replicator);
        EXPECT_EQ(NOD_Node::FLAG_REGISTERED, plain->GetFlags());
        EXPECT_EQ(&sender.space, replicator->GetSpace());
        EXPECT_EQ(0u, sender.space.GetLocalCount());
        // The link heard of it as a new object, every property to be sent.
        EXPECT_EQ(1u, sender.link.GetList(1).count);
        EXPECT_EQ(replicator, sender.link.GetRecord(sender.link.GetList(1).first).object);
        EXPECT_EQ(nullptr, replicator->GetObserver());
        // A second call leaves it where it is.
        NOD_ReplicationSpace_AddNode(plain);
        EXPECT_EQ(1u, sender.link.GetList(1).count);
    }
    // The sender's end detached it.
    EXPECT_EQ(nullptr, plain->PeekReplicator()->GetSpace());
    EXPECT_EQ(0u, plain->PeekReplicator()->GetListenerCount());

    NOD_Node* other = root->AddSon(NOD_Node::CreateNode("nod_node", "other"));
    {
        TST_ReplicationHost replica(1, 8);
        replica.MakeCurrent();
        NOD_ReplicationSpace_AddNode(other);
        NOD_Replicator* replicator = other->PeekReplicator();
        ASSERT_NE(nullptr, replicator);
        // Owned (and so started) by the space's own observer, listed as local; not registered.
        EXPECT_EQ(&replica.link, replicator->GetObserver());
        EXPECT_EQ(NOD_Node::FLAG_REPLICATED, other->GetFlags());
        EXPECT_EQ(replicator, replica.space.GetLocal(0));
        EXPECT_EQ(0u, replica.link.GetList(1).count);
    }
    // Given up by the observer: no longer driven by replication.
    EXPECT_EQ(0u, other->GetFlags());
    EXPECT_EQ(nullptr, RPL_ReplicationHost::GetCurrent());
    delete root;
}
}  // namespace
