// The game's creation record: a receiver without a tree makes the game root with its fixed
// sons and the client script; one that has a tree keeps it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "creator_fixture.h"
#include "nod_game.h"
#include "os_path.h"
#include "test_dir.h"
#include "tools_sam.h"

namespace
{
// The fixture writes the script glue library, an empty client script and the music sample
// description into a temporary directory, registers the game's stream creator, and builds a sender
// game named "root" whose first replication name is "arena". Each test turns the sender into a
// creation record and hands it to a receiver. The receiver either builds a new game root with four
// named sons and the client script, or refuses and leaves any existing tree as it was. TearDown
// deletes whatever root the receiver installed, then the sender.
class NodGameRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration comes first so that every test can create a "NOD_Game" from a record.
        NOD_Game::RegisterStreamCreator();
        std::ifstream glue(std::string(QV_DATA_SOURCE_DIR) + "/dat/script/lib/glue.sco", std::ios::binary);
        std::stringstream text;
        text << glue.rdbuf();
        m_dir.Write("dat/script/lib/glue.sco", text.str());
        // The receiver loads this client script; once it is removed, creation yields nothing.
        m_dir.Write("dat/script/client.sco", "function __StartUp() end");
        TOOL_SampleInfo music;
        music.name = "brisel_agressive.wav";
        // Creating a game needs this music description; without it CreateNode raises a fatal
        // error, so the sender could not be made.
        m_dir.Write("sfx/sample/brisel_agressive.sam", TOOL_SampleInfoText(music));
        m_sender = NOD_Game::DynamicCast(NOD_Node::CreateNode("NOD_Game", "root"));
        m_sender->SetReplicationName(0, "arena");
    }
    void TearDown() override
    {
        // The root is deleted only when it differs from the sender, so the sender is never deleted
        // twice.
        if (NOD_Node::GetRoot() != m_sender)
            delete NOD_Node::GetRoot();
        delete m_sender;
    }

    TST_TempDir m_dir;
    NOD_Game* m_sender = nullptr;
};

TEST_F(NodGameRecordTest, AReceiverWithoutATreeGetsTheGameRootWithItsSonsAndTheClientScript)
{
    const std::string record = TST_CreationRecordOf(m_sender);
    NOD_Game* game = NOD_Game::DynamicCast(TST_CreateFromRecord("NOD_Game", record, 1));
    ASSERT_NE(nullptr, game);
    EXPECT_EQ(game, NOD_Node::GetRoot());
    EXPECT_STREQ("root", game->GetName().GetName());
    const char* const sons[4][2] = {
        {"NOD_Debug", "debug"}, {"NOD_Console", "console"}, {"NOD_Scenario", "script"}, {"NOD_Hud", "hud"}};
    ASSERT_EQ(4, game->GetNumOfSons());
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_STREQ(sons[i][0], game->GetSon(i)->GetClassDefinition()->GetName());
        EXPECT_STREQ(sons[i][1], game->GetSon(i)->GetName().GetName());
    }
    EXPECT_STREQ("dat\\script\\client", game->GetScriptName().GetName());
    // The "script" son holds exactly one node, the loaded client script.
    ASSERT_EQ(1, game->GetSon(2)->GetNumOfSons());
    EXPECT_TRUE(game->GetSon(2)->GetSon(0)->IsKindOf(RTI_ClassDefinition::Find("NOD_Script")));
    EXPECT_STREQ("arena", game->GetReplicationName(0).GetName());
    EXPECT_STREQ("", game->GetReplicationName(1).GetName());
    // The sender never sets its second name: no fog is loaded for it.
    EXPECT_STREQ("", game->GetFogName().GetName());
    EXPECT_EQ(0u, game->GetFlags() & NOD_Node::FLAG_REPLICATED);
}

TEST_F(NodGameRecordTest, ASecondNameLoadsThatFogWhenTheReceiverHasIt)
{
    m_dir.Write("fog/green.fog", "x");
    m_dir.Write("fog/green.tga", "x");
    // A fog the receiver lacks would stop its renderer: the record is refused.
    m_sender->SetReplicationName(1, "fog\\blue");
    // A refused record installs no root either.
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Game", TST_CreationRecordOf(m_sender)));
    EXPECT_EQ(nullptr, NOD_Node::GetRoot());

    m_sender->SetReplicationName(1, "fog\\green");
    NOD_Game* game = NOD_Game::DynamicCast(TST_CreateFromRecord("NOD_Game", TST_CreationRecordOf(m_sender)));
    ASSERT_NE(nullptr, game);
    EXPECT_STREQ("fog\\green", game->GetFogName().GetName());
}

TEST_F(NodGameRecordTest, AReceiverWithATreeKeepsIt)
{
    NOD_Node* root = NOD_Node::CreateNode("NOD_Node", "root");
    NOD_Node* son = root->AddSon(NOD_Node::CreateNode("NOD_Node", "scene"));
    NOD_Node::SetRoot(root);
    // The log is read before the attempt so the check below sees only the one refusal line that
    // was added.
    const std::string log = TST_LogText(m_dir);
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Game", TST_CreationRecordOf(m_sender)));
    EXPECT_EQ(root, NOD_Node::GetRoot());
    ASSERT_EQ(1, root->GetNumOfSons());
    EXPECT_EQ(son, root->GetSon(0));
    EXPECT_EQ(root, son->GetFather());
    EXPECT_EQ(log + "NOD_Game::CreateFromStream() refused: a root exists\n", TST_LogText(m_dir));
}

TEST_F(NodGameRecordTest, AReceiverWithoutTheClientScriptMakesNothing)
{
    std::remove((m_dir.Path() + "/dat/script/client.sco").c_str());
    // The cache is reset so that the lookup notices the script file is gone.
    OS_ResetPathCache();
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Game", TST_CreationRecordOf(m_sender)));
    EXPECT_EQ(nullptr, NOD_Node::GetRoot());
}
}  // namespace
