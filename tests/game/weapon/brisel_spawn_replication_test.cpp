// The spawner and the replication host: bullets and torpedoes join the host's space on either
// side, and without a host (as in a run) nothing of replication is made.
#include <gtest/gtest.h>

#include <memory>

#include "brisel_spawn.h"
#include "nod_bullet.h"
#include "nod_torpedo.h"
#include "owner_fixture.h"
#include "rpl_host.h"
#include "spawn_world_test.h"

namespace
{

using SpawnReplicationTest = TST_SpawnWorldTest;

TEST_F(SpawnReplicationTest, ProjectilesJoinTheHostsSpaceOnEitherSide)
{
    enum Side
    {
        NONE,
        SENDER,
        REPLICA,
    };
    for (Side side : {NONE, SENDER, REPLICA}) {
        SCOPED_TRACE(side);
        std::unique_ptr<TST_ReplicationHost> host;
        if (side != NONE) {
            host = std::make_unique<TST_ReplicationHost>(side == REPLICA ? 1 : 0, 8);
            host->MakeCurrent();
        }
        Brisel_Spawn* spawn = m_world->Spawn();
        const MAT_Matrix34 frame = TST_FrameAt({0.0f, 50.0f, 0.0f});
        NOD_Node* made[2] = {spawn->SpawnBullet(1, nullptr, frame),
                             spawn->SpawnTorpedo(0, nullptr, frame, MAT_Vector3(), nullptr)};
        for (NOD_Node* node : made) {
            // The spawn itself is the same on every side.
            EXPECT_TRUE(node->IsInSimulation());
            EXPECT_EQ(m_world->root, node->GetFather());
            const u32 flags = node->GetFlags() & (NOD_Node::FLAG_REPLICATED | NOD_Node::FLAG_REGISTERED);
            NOD_Replicator* replicator = node->PeekReplicator();
            if (side == NONE) {
                EXPECT_EQ(nullptr, replicator);
                EXPECT_EQ(0u, flags);
                continue;
            }
            ASSERT_NE(nullptr, replicator);
            if (side == SENDER) {
                // In a slot of the space, announced to the link.
                EXPECT_EQ(NOD_Node::FLAG_REGISTERED, flags);
                EXPECT_EQ(&host->space, replicator->GetSpace());
                EXPECT_EQ(nullptr, replicator->GetObserver());
            } else {
                // Local: owned and started by the space's own observer.
                EXPECT_EQ(NOD_Node::FLAG_REPLICATED, flags);
                EXPECT_EQ(&host->link, replicator->GetObserver());
                bool local = false;
                for (u32 i = 0; i < host->space.GetLocalCount(); ++i)
                    local = local || host->space.GetLocal(i) == replicator;
                EXPECT_TRUE(local);
            }
        }
        // The sender's link heard of both as new objects; the replica side announces nothing.
        EXPECT_EQ(side == SENDER ? 2u : 0u, host != nullptr ? host->link.GetList(1).count : 0u);
        host.reset();
        for (NOD_Node* node : made)
            delete node;
    }
}

}  // namespace
