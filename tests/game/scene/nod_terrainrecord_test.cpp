// The terrain's creation record: the generic record and the terrain set, which the receiver's
// terrain loads from its own files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "creator_fixture.h"
#include "mrt_terrain.h"
#include "nod_terrain.h"
#include "os_path.h"
#include "test_dir.h"
#include "tools_terrain.h"
#include "tools_terrainnode.h"

namespace
{
class NodTerrainRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NOD_Terrain::RegisterStreamCreator();
        TOOL_TerrainDirectory set;
        set.directory = "ground";
        set.heights = TOOL_RandomHeightField(17, 3, 100, 120);
        for (const auto& file : TOOL_TerrainDirectoryFiles(set))
            m_dir.Write(file.first, file.second);
        m_root = Tree();
    }
    void TearDown() override
    {
        if (NOD_Node::GetRoot() != m_root)
            delete NOD_Node::GetRoot();
        delete m_root;
    }

    // A root with the son "scene", the root of the tree.
    static NOD_Node* Tree()
    {
        NOD_Node* root = NOD_Node::CreateNode("NOD_Node", "root");
        root->AddSon(NOD_Node::CreateNode("NOD_Node", "scene"));
        NOD_Node::SetRoot(root);
        return root;
    }

    TST_TempDir m_dir;
    NOD_Node* m_root = nullptr;
};

TEST_F(NodTerrainRecordTest, TheTerrainArrivesUnderItsFatherWithItsSet)
{
    NOD_Terrain* sender = NOD_Terrain::DynamicCast(NOD_Node::CreateNode("NOD_Terrain", "ground"));
    m_root->Find(SIM_Path("/scene"))->AddSon(sender);
    sender->LoadTerrain("ground");
    const std::string record = TST_CreationRecordOf(sender);
    NOD_Node::SetRoot(nullptr);  // the sender's tree is set aside; the receiver has its own

    NOD_Node* receiver = Tree();
    NOD_Terrain* terrain = NOD_Terrain::DynamicCast(TST_CreateFromRecord("NOD_Terrain", record, 1));
    ASSERT_NE(nullptr, terrain);
    EXPECT_NE(sender, terrain);
    EXPECT_EQ(terrain, receiver->Find(SIM_Path("/scene/ground")));
    EXPECT_STREQ("ground", terrain->GetSetName().C_Str());
    ASSERT_NE(nullptr, terrain->GetTerrain());
    EXPECT_EQ(sender->GetTerrain()->GetHeightAt(10.0f, 10.0f), terrain->GetTerrain()->GetHeightAt(10.0f, 10.0f));
    EXPECT_EQ((u32)NOD_Node::FLAG_REPLICATED, terrain->GetFlags() & NOD_Node::FLAG_REPLICATED);

    // Phase 0 registers the terrain twice: the second stores the same creator, and a record of
    // a terrain that is there finds it and loads its set again.
    NOD_Terrain::RegisterStreamCreator();
    EXPECT_EQ(&NOD_Terrain::CreateFromStream,
              RTI_GetClassFunction((u32)NOD_Terrain::GetStaticClassDefinition()->GetIndex()));
    EXPECT_EQ(terrain, TST_CreateFromRecord("NOD_Terrain", record));
    EXPECT_EQ(1, receiver->Find(SIM_Path("/scene"))->GetNumOfSons());
    EXPECT_STREQ("ground", terrain->GetSetName().C_Str());
}

TEST_F(NodTerrainRecordTest, ATerrainWithoutASetOrASetTheReceiverLacksMakesNothing)
{
    NOD_Terrain* sender = NOD_Terrain::DynamicCast(NOD_Node::CreateNode("NOD_Terrain", "ground"));
    m_root->AddSon(sender);
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Terrain", TST_CreationRecordOf(sender)));
    sender->LoadTerrain("ground");
    const std::string record = TST_CreationRecordOf(sender);
    NOD_Node::SetRoot(nullptr);
    NOD_Node* receiver = Tree();
    std::remove((m_dir.Path() + "/ground/material.des").c_str());
    OS_ResetPathCache();
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Terrain", record));
    EXPECT_EQ(1, receiver->GetNumOfSons());
}
}  // namespace
