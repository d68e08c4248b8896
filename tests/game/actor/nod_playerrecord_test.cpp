// The player's creation record: whatever the sender's player is called, the receiver makes
// "/rplayer" under its root and configures it from its own "osd/pla_zaredodoviv.osd".
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "creator_fixture.h"
#include "nod_player.h"
#include "os_path.h"
#include "spawn_fixture.h"
#include "test_dir.h"
#include "tools_guns.h"
#include "tools_player.h"

namespace
{
class NodPlayerRecordTest : public testing::Test
{
protected:
    // Register the player's stream creator before any player record is built or read. Then write
    // the player and gun files, and only after that build the world. The gun writer must report
    // exactly one file, or the setup stops here.
    void SetUp() override
    {
        NOD_Player::RegisterStreamCreator();
        for (const auto& file : TOOL_PlayerFiles())
            m_dir.Write(file.first, file.second);
        ASSERT_EQ(1u, TOOL_WriteGunFiles(m_dir.Path()));
        TOOL_PlayerDescription description;
        description.vMax = 33.0f;
        // vMax 33 differs from the value in the other player files, so a player that reports 33
        // must have read this receiver's own description.
        m_dir.Write("vfx/osd/pla_zaredodoviv.osd", TOOL_PlayerDescriptionText(description));
        // Building the world can raise OS_FatalError. Catching it turns the error into a gtest
        // failure that shows its caption and message, instead of an exception escaping SetUp.
        try {
            m_world.reset(new TST_SpawnWorld(m_dir));
        } catch (const OS_FatalError& error) {
            FAIL() << error.Caption() << ": " << error.Message();
        }
        // The sender is deliberately called "player1", so a receiver that made "/rplayer" cannot
        // have taken the name from the record.
        m_sender = NOD_Player::DynamicCast(NOD_Node::CreateNode("NOD_Player", "player1"));
        m_world->root->AddSon(m_sender);
    }
    // The world is dropped here, before the fixture's members go, so every node it owns is gone
    // while m_dir and its files still exist.
    void TearDown() override { m_world.reset(); }

    TST_TempDir m_dir;
    std::unique_ptr<TST_SpawnWorld> m_world;
    NOD_Player* m_sender = nullptr;
};

TEST_F(NodPlayerRecordTest, ThePlayerArrivesAsRplayerReadFromTheReceiversDescription)
{
    const std::string record = TST_CreationRecordOf(m_sender);
    NOD_Player* player = NOD_Player::DynamicCast(TST_CreateFromRecord("NOD_Player", record, 1));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(player, m_world->root->Find(SIM_Path("/rplayer")));
    // The sender stays where it was under "/player1": the new player is added beside it and does
    // not replace it.
    EXPECT_EQ(m_sender, m_world->root->Find(SIM_Path("/player1")));
    EXPECT_EQ(33.0f, player->GetVMax());
    // The replica flag is not the player creator's business.
    EXPECT_EQ(0u, player->GetFlags() & NOD_Node::FLAG_REPLICATED);
}

TEST_F(NodPlayerRecordTest, WithoutARootOrItsDescriptionNothingIsMade)
{
    const std::string record = TST_CreationRecordOf(m_sender);
    const s32 sons = m_world->root->GetNumOfSons();
    // With no root, creation must give nullptr. The root is restored straight after, so the second
    // half runs with the world intact.
    NOD_Node::SetRoot(nullptr);
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Player", record));
    NOD_Node::SetRoot(m_world->root);

    // Remove the receiver's description and reset the path cache, so the lookup sees the file is
    // gone instead of a cached hit.
    std::remove((m_dir.Path() + "/vfx/osd/pla_zaredodoviv.osd").c_str());
    OS_ResetPathCache();
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Player", record));
    // Neither failed attempt may leave a son behind: the root's son count matches the count taken
    // before both attempts.
    EXPECT_EQ(sons, m_world->root->GetNumOfSons());
}
}  // namespace
