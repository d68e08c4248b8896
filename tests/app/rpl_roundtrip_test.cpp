// A scene crossing a replication link: a game root with described nodes, shielded and turret
// bodies, a terrain and a spawned bullet and torpedo, stepped under the sending host, rebuilt
// from its creation records in a second tree, and followed through changed records; through
// memory streams and through file streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "brisel_spawn.h"
#include "io_filestream.h"
#include "mat_matrix.h"
#include "nod_body.h"
#include "nod_bodyreplicator.h"
#include "nod_bullet.h"
#include "nod_loadrecord.h"
#include "nod_terrain.h"
#include "nod_torpedo.h"
#include "os_fatal.h"
#include "rpl_world_fixture.h"
#include "shl_shield.h"
#include "test_dir.h"
#include "tools_replication.h"

namespace
{
enum class Link
{
    MEMORY,
    FILE,
};

MAT_Matrix34 At(f32 _x, f32 _y, f32 _z)
{
    MAT_Matrix34 frame;
    frame.r.SetDiagonal(1.0f);
    frame.t = {_x, _y, _z};
    return frame;
}

std::string PathOf(NOD_Node* _node)
{
    char text[SIM_Path::STRING_BYTES] = {};
    if (_node != nullptr)
        _node->GetPath().GetString(text, sizeof(text));
    return text;
}

class RplRoundTripTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Phase 0's registration of the stream creators.
        Brisel_RegisterClassHandlers();
        for (const auto& file : TOOL_ReplicationFiles())
            m_dir.Write(file.first, file.second);
        try {
            m_world = std::make_unique<TST_ReplicationWorld>(m_dir);
        } catch (const OS_FatalError& error) {
            FAIL() << error.Caption() << ": " << error.Message();
        }
    }
    void TearDown() override { m_world.reset(); }

    f32 Now() const { return SIM_GetSimulationClock().time; }

    // A node of _class named _name under the sender's root; with a description it reads it,
    // a body is placed at _frame first and then enters the simulation.
    NOD_Node* Make(const char* _class, const char* _name, const char* _file, const MAT_Matrix34& _frame)
    {
        NOD_Node* node = m_world->SenderRoot()->AddSon(NOD_Node::CreateNode(_class, _name));
        if (NOD_Body* body = NOD_Body::DynamicCast(node))
            body->SetTransform(Now(), _frame);
        if (_file != nullptr)
            node->ParseIniFile_File(_file);
        if (NOD_Body::DynamicCast(node) != nullptr)
            delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
        return node;
    }

    // The fixture scene on the sending side, every node of it in the space; then a bullet
    // and a torpedo, which the spawner enters into the space itself.
    void BuildScene()
    {
        m_world->Enter(m_world->sender);
        m_lamp = Make("NOD_Node", "lamp", TOOL_REPLICA_LAMP, At(0, 0, 0));
        m_building = NOD_Body::DynamicCast(Make("NOD_Generic", "building", TOOL_REPLICA_BUILDING, At(100, 50, 0)));
        m_hull = NOD_Body::DynamicCast(Make("NOD_ShieldedBody", "hull", nullptr, At(-40, 80, 20)));
        SHL_Shield* shield = m_hull->GetShield();
        for (s32 face = 0; face < SHL_FACE_COUNT; ++face)
            shield->SetFace(face, 90 + face, 100);
        shield->SetBio(0, 50, 60);
        shield->SetEmp(0, 70, 80);
        m_terrain = NOD_Terrain::DynamicCast(Make("NOD_Terrain", "terrain", nullptr, At(0, 0, 0)));
        m_terrain->LoadTerrain(TOOL_TerrainDirectoryName(TOOL_ReplicaTerrain()).c_str());
        TST_ReplicationHost::AddTree(m_world->SenderRoot());
        Brisel_Spawn* spawn = m_world->spawner->spawn;
        m_bullet = spawn->SpawnBullet(1, m_building, At(-300, -300, 60));
        m_torpedo = spawn->SpawnTorpedo(0, m_building, At(300, -300, 60), MAT_Vector3(), m_hull);
    }

    TST_ReplicationHost::Received Cross(Link _link)
    {
        if (_link == Link::MEMORY)
            return m_world->Cross();
        const std::string name = "link" + std::to_string(m_files++) + ".bin";
        const s32 written = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        EXPECT_NE(-1, written);
        IO_FileOutputStream out(written);
        close(written);
        return m_world->Cross(out, [&](auto _read) {
            out.Flush();
            out.Close();
            const s32 descriptor = open(name.c_str(), O_RDONLY);
            EXPECT_NE(-1, descriptor);
            IO_FileInputStream in(descriptor);
            close(descriptor);
            const TST_ReplicationHost::Received received = _read(in);
            in.Close();
            return received;
        });
    }

    // Class, name, father and, for bodies, the frame at _time and the shield's eight values.
    // Paths are read with each side current.
    void ExpectSame(NOD_Node* _sent, NOD_Node* _copy, f32 _time)
    {
        SCOPED_TRACE(PathOf(_sent));
        ASSERT_NE(nullptr, _copy);
        EXPECT_NE(_sent, _copy);
        EXPECT_EQ(_sent->GetClassDefinition(), _copy->GetClassDefinition());
        EXPECT_STREQ(_sent->GetName().GetName(), _copy->GetName().GetName());
        const std::string father = PathOf(_sent->GetFather());
        m_world->Enter(m_world->replica);
        const std::string copyFather = PathOf(_copy->GetFather());
        m_world->Enter(m_world->sender);
        EXPECT_EQ(father, copyFather);
        NOD_Body* sent = NOD_Body::DynamicCast(_sent);
        NOD_Body* copy = NOD_Body::DynamicCast(_copy);
        if (sent == nullptr)
            return;
        ASSERT_NE(nullptr, copy);
        const MAT_Matrix34 a = *sent->GetCS().GetTrack().GetAt(_time, nullptr);
        const MAT_Matrix34 b = *copy->GetCS().GetTrack().GetAt(_time, nullptr);
        const MAT_Vector3 sentVectors[3] = {a.t, a.r.GetY(), a.r.GetZ()};
        const MAT_Vector3 copyVectors[3] = {b.t, b.r.GetY(), b.r.GetZ()};
        for (s32 i = 0; i < 3; ++i) {
            EXPECT_NEAR(sentVectors[i].x, copyVectors[i].x, 1e-3f) << i;
            EXPECT_NEAR(sentVectors[i].y, copyVectors[i].y, 1e-3f) << i;
            EXPECT_NEAR(sentVectors[i].z, copyVectors[i].z, 1e-3f) << i;
        }
        if (sent->GetShield() != nullptr && dynamic_cast<NOD_ShieldReplicator*>(_sent->GetReplicator()) != nullptr) {
            ASSERT_NE(nullptr, copy->GetShield());
            for (u32 i = 0; i < NOD_ShieldReplicator::SHIELD_VALUES; ++i)
                EXPECT_EQ(NOD_GetShieldValue(*sent->GetShield(), i), NOD_GetShieldValue(*copy->GetShield(), i)) << i;
        }
    }

    // Every sending-side node whose class has a stream creator against its replica; answers
    // how many were compared.
    u32 ExpectTreesAlike(NOD_Node* _node, f32 _time)
    {
        u32 compared = 0;
        NOD_Replicator* replicator = _node->PeekReplicator();
        if (replicator != nullptr && RTI_GetClassFunction(replicator->GetClassIndex()) != nullptr) {
            ExpectSame(_node, m_world->ReplicaOf(_node), _time);
            ++compared;
        }
        for (s32 i = 0; i < (s32)_node->GetNumOfSons(); ++i)
            compared += ExpectTreesAlike(_node->GetSon(i), _time);
        return compared;
    }

    void RoundTrip(Link _link)
    {
        BuildScene();
        m_world->Step();
        const TST_ReplicationHost::Received first = Cross(_link);
        EXPECT_FALSE(first.broken);
        EXPECT_EQ(0u, first.refused);
        EXPECT_EQ(0u, first.changed);

        // The first root set aside: the replica side has a tree of its own.
        m_world->Enter(m_world->replica);
        NOD_Node* replicaRoot = NOD_Node::GetRoot();
        ASSERT_NE(nullptr, replicaRoot);
        EXPECT_NE(m_world->sender.root, replicaRoot);
        EXPECT_STREQ("NOD_Game", replicaRoot->GetClassDefinition()->GetName());
        EXPECT_NE(nullptr, replicaRoot->Find(SIM_Path("/script/script0")));
        m_world->Enter(m_world->sender);
        // Root, garbage, scenario, script, the player's stand-in, lamp, building, turret,
        // hull, terrain, bullet, torpedo.
        EXPECT_EQ(12u, ExpectTreesAlike(m_world->SenderRoot(), Now()));
        EXPECT_EQ(12u, first.created);

        // The replica side's copies: driven by replication, no load records of their own, the
        // projectiles as sent.
        NOD_Node* lampCopy = m_world->ReplicaOf(m_lamp);
        NOD_Node* buildingCopy = m_world->ReplicaOf(m_building);
        NOD_Node* hullCopy = m_world->ReplicaOf(m_hull);
        ASSERT_NE(nullptr, lampCopy);
        ASSERT_NE(nullptr, buildingCopy);
        ASSERT_NE(nullptr, hullCopy);
        EXPECT_NE(0u, buildingCopy->GetFlags() & NOD_Node::FLAG_REPLICATED);
        EXPECT_EQ(0u, buildingCopy->GetFlags() & NOD_Node::FLAG_REGISTERED);
        EXPECT_NE(0u, m_building->GetFlags() & NOD_Node::FLAG_REGISTERED);
        EXPECT_LE(0, m_lamp->GetLoadRecord());
        EXPECT_EQ(-1, lampCopy->GetLoadRecord());
        EXPECT_EQ(-1, buildingCopy->GetLoadRecord());
        EXPECT_EQ(0u, m_world->replica.host.host.GetLoadRecordCount());
        EXPECT_EQ(1, buildingCopy->GetNumOfSons() > 0 ? 1 : 0);
        auto* bulletCopy = NOD_Bullet::DynamicCast(m_world->ReplicaOf(m_bullet));
        auto* torpedoCopy = NOD_Torpedo::DynamicCast(m_world->ReplicaOf(m_torpedo));
        ASSERT_NE(nullptr, bulletCopy);
        ASSERT_NE(nullptr, torpedoCopy);
        EXPECT_EQ(1, bulletCopy->GetBulletType());
        EXPECT_EQ(buildingCopy, bulletCopy->GetShooter());
        EXPECT_EQ(0, torpedoCopy->GetTorpedoType());
        EXPECT_EQ(buildingCopy, torpedoCopy->GetShooter());

        // Nodes of classes without a stream creator (camera, display, console, guns, script
        // nodes) are held back; nothing crossed that the replica side could not place.
        EXPECT_LT(0u, m_world->sender.host.link.GetList(TST_ReplicationHost::LIST_HELD).count);
        EXPECT_EQ(0u, first.unknown);

        // A projectile the replica side spawns itself is its own: queued with its observer,
        // driven by replication, not registered and not sent.
        m_world->Enter(m_world->replica);
        NOD_Bullet* local = m_world->spawner->spawn->SpawnBullet(2, nullptr, At(-300, 300, 60));
        ASSERT_NE(nullptr, local->PeekReplicator());
        EXPECT_EQ(&m_world->replica.host.link, local->PeekReplicator()->GetObserver());
        EXPECT_EQ(NOD_Node::FLAG_REPLICATED,
                  local->GetFlags() & (NOD_Node::FLAG_REPLICATED | NOD_Node::FLAG_REGISTERED));
        EXPECT_EQ(RPL_ReplicatedObject::NONE16, local->PeekReplicator()->GetOwnerRecord());
        m_world->Enter(m_world->sender);

        // Later steps: the building moves, the hull's shield takes hits; only changes cross.
        for (s32 step = 1; step <= 6; ++step) {
            m_world->Step();
            const MAT_Matrix34 moved = At(100.0f + 2.0f * (f32)step, 50.0f, 0.0f);
            m_building->GetCS().GetTrack().SetState(Now(), moved, MAT_Vector3(40.0f, 0.0f, 0.0f));
            m_hull->GetShield()->SetFace(SHL_FACE_FRONT, 90 - 5 * step, 100);
            const TST_ReplicationHost::Received later = Cross(_link);
            EXPECT_FALSE(later.broken);
            EXPECT_EQ(0u, later.created);
            EXPECT_LE(2u, later.changed);
            // Every body, the flying projectiles too, stands where the sender's last record put it.
            for (NOD_Node* sent : {(NOD_Node*)m_building, (NOD_Node*)m_hull, (NOD_Node*)m_bullet, (NOD_Node*)m_torpedo})
                ExpectSame(sent, m_world->ReplicaOf(sent), Now());
            EXPECT_EQ(90 - 5 * step, NOD_Body::DynamicCast(hullCopy)->GetShield()->GetFaceIn(SHL_FACE_FRONT));
        }
        // The replica building stands where the sender's was sent, in its own tree's frame.
        MAT_Vector3 position;
        m_world->Enter(m_world->replica);
        NOD_Body::DynamicCast(buildingCopy)->GetMatrixAtTime(&position, Now());
        EXPECT_NEAR(112.0f, position.x, 1e-3f);
        m_world->Enter(m_world->sender);

        // A departure crosses as a removal; the replica goes with it.
        delete m_hull;
        m_hull = nullptr;
        const TST_ReplicationHost::Received removal = Cross(_link);
        EXPECT_EQ(1u, removal.removed);
        m_world->Enter(m_world->replica);
        EXPECT_EQ(nullptr, NOD_Node::GetRoot()->Find(SIM_Path("/hull")));
        m_world->Enter(m_world->sender);
        EXPECT_EQ(buildingCopy, m_world->ReplicaOf(m_building));
    }

    TST_TempDir m_dir;
    std::unique_ptr<TST_ReplicationWorld> m_world;
    NOD_Node* m_lamp = nullptr;
    NOD_Body* m_building = nullptr;
    NOD_Body* m_hull = nullptr;
    NOD_Terrain* m_terrain = nullptr;
    NOD_Bullet* m_bullet = nullptr;
    NOD_Torpedo* m_torpedo = nullptr;
    u32 m_files = 0;
};

TEST_F(RplRoundTripTest, SceneCrossesMemoryStreamsAndFollows) { RoundTrip(Link::MEMORY); }

TEST_F(RplRoundTripTest, SceneCrossesFileStreamsAndFollows) { RoundTrip(Link::FILE); }

}  // namespace
