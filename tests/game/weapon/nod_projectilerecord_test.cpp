// The creation records of torpedoes and bullets: what a fired projectile's replicator writes is
// cloned from the spawner's prototype of the same type at the other end, linked to the bodies
// the record names, and started on its own time base.
#include <gtest/gtest.h>

#include "creator_fixture.h"
#include "launch_fixture.h"
#include "nod_bullet.h"
#include "nod_torpedo.h"
#include "sim_clock.h"
#include "tools_spawner.h"

namespace
{
class NodProjectileRecordTest : public TST_LaunchTest
{
protected:
    void SetUp() override
    {
        NOD_Torpedo::RegisterStreamCreator();
        NOD_Bullet::RegisterStreamCreator();
        TOOL_TorpedoDescription homing;
        homing.lifeTime = 9.5f;
        MakeWorld(TOOL_TorpedoDescription(), homing);
        SIM_GetSimulationClock().Set(1.0f, SIM_STEP);
        m_shooter = Named(Target({0.0f, 0.0f, 20.0f}, "loud", {1.0f, 2.0f, 3.0f}), "player1");
        m_goal = Named(Target({0.0f, 200.0f, 20.0f}), "goal");
    }

    static TST_Target* Named(TST_Target* _body, const char* _name)
    {
        _body->SetName(_name);
        return _body;
    }

    // The newest sample time of the body's track.
    static f32 NewestSample(NOD_Body* _body)
    {
        return _body->GetCS().GetTrack().GetPositionTrack().GetList().GetNewest()->time;
    }

    TST_Target* m_shooter = nullptr;
    TST_Target* m_goal = nullptr;
};

TEST_F(NodProjectileRecordTest, ATorpedoArrivesAsItsTypeWithItsLaunchAndTheRenamedPlayer)
{
    NOD_Torpedo* fired = Fire(1, TST_Heading({0.0f, 10.0f, 20.0f}, 0.0f), m_shooter, m_goal);
    const std::string record = TST_CreationRecordOf(fired);
    // The player's replica is "/rplayer" at the other end: a torpedo of "/player1" is its.
    NOD_Body* replicaPlayer = Named(Target({50.0f, 0.0f, 20.0f}), "rplayer");
    SIM_GetSimulationClock().Set(2.0f, SIM_STEP);

    NOD_Torpedo* torpedo = NOD_Torpedo::DynamicCast(TST_CreateFromRecord("NOD_Torpedo", record));
    ASSERT_NE(nullptr, torpedo);
    EXPECT_NE(fired, torpedo);
    EXPECT_EQ(m_world->root, torpedo->GetFather());
    EXPECT_EQ(1, torpedo->GetTorpedoType());
    EXPECT_EQ(9.5f, torpedo->GetLifeTime());  // the prototype of type 1
    EXPECT_EQ(1.0f, torpedo->GetLaunchTime());
    EXPECT_EQ(1.0f, torpedo->GetLaunchVelocity().x);
    EXPECT_EQ(2.0f, torpedo->GetLaunchVelocity().y);
    EXPECT_EQ(3.0f, torpedo->GetLaunchVelocity().z);
    EXPECT_EQ(replicaPlayer, torpedo->GetShooter());
    EXPECT_EQ(m_goal, torpedo->GetTarget());
    EXPECT_FALSE(torpedo->IsInSimulation());

    // Started as a replica, it restarts its track at the receiver's time, not the launch time.
    torpedo->GetReplicator()->StartReplica(0);
    EXPECT_TRUE(torpedo->IsInSimulation());
    EXPECT_EQ(2.0f, NewestSample(torpedo));
    EXPECT_EQ(2.0f, torpedo->GetWorldCacheTime());
}

TEST_F(NodProjectileRecordTest, ATorpedoLinksOnlyBodiesThatAreThere)
{
    // Without "/rplayer" a torpedo of "/player1" has no shooter; an untargeted torpedo none
    // either; a path to a node that is no body links nothing.
    NOD_Torpedo* fired = Fire(0, TST_Heading({0.0f, 10.0f, 20.0f}, 0.0f), m_shooter);
    NOD_Torpedo* torpedo = NOD_Torpedo::DynamicCast(TST_CreateFromRecord("NOD_Torpedo", TST_CreationRecordOf(fired)));
    ASSERT_NE(nullptr, torpedo);
    EXPECT_EQ(nullptr, torpedo->GetShooter());
    EXPECT_EQ(nullptr, torpedo->GetTarget());
    EXPECT_EQ(0, torpedo->GetTorpedoType());

    fired->SetLaunch(1.0f, m_world->root->Find(SIM_Path("/garbage")), MAT_Vector3(), m_shooter, 0);
    torpedo = NOD_Torpedo::DynamicCast(TST_CreateFromRecord("NOD_Torpedo", TST_CreationRecordOf(fired)));
    ASSERT_NE(nullptr, torpedo);
    EXPECT_EQ(nullptr, torpedo->GetShooter());
    EXPECT_EQ(m_shooter, torpedo->GetTarget());  // "/player1" is renamed for the shooter only
}

TEST_F(NodProjectileRecordTest, ABulletArrivesAsItsTypeAndRestartsAtItsLaunchTime)
{
    NOD_Bullet* fired = m_world->Spawn()->SpawnBullet(3, m_shooter, TST_Heading({0.0f, 10.0f, 20.0f}, 0.0f));
    ASSERT_NE(nullptr, fired);
    const std::string record = TST_CreationRecordOf(fired);
    SIM_GetSimulationClock().Set(2.0f, SIM_STEP);

    NOD_Bullet* bullet = NOD_Bullet::DynamicCast(TST_CreateFromRecord("NOD_Bullet", record));
    ASSERT_NE(nullptr, bullet);
    EXPECT_NE(fired, bullet);
    EXPECT_EQ(m_world->root, bullet->GetFather());
    EXPECT_EQ(3, bullet->GetBulletType());
    EXPECT_EQ(TOOL_SPAWNER_BULLET_SPEEDS[3], bullet->GetVMax());  // the prototype of type 3
    EXPECT_EQ(1.0f, bullet->GetLaunchTime());
    EXPECT_EQ(m_shooter, bullet->GetShooter());  // a bullet's shooter path is taken as it is
    EXPECT_FALSE(bullet->IsInSimulation());

    // Its track restarts at the launch time; the world frame is refreshed for now.
    bullet->GetReplicator()->StartLocal(0);
    EXPECT_TRUE(bullet->IsInSimulation());
    EXPECT_EQ(1.0f, NewestSample(bullet));
    EXPECT_EQ(2.0f, bullet->GetWorldCacheTime());

    // A bullet of nobody has no shooter.
    fired->SetShooter(nullptr);
    bullet = NOD_Bullet::DynamicCast(TST_CreateFromRecord("NOD_Bullet", TST_CreationRecordOf(fired)));
    ASSERT_NE(nullptr, bullet);
    EXPECT_EQ(nullptr, bullet->GetShooter());
}

TEST_F(NodProjectileRecordTest, WithoutARootOrASpawnerNothingIsMade)
{
    NOD_Torpedo* torpedo = Fire(0, TST_Heading({0.0f, 10.0f, 20.0f}, 0.0f), m_shooter);
    NOD_Bullet* bullet = m_world->Spawn()->SpawnBullet(0, m_shooter, TST_Heading({0.0f, 10.0f, 20.0f}, 0.0f));
    const std::string records[2] = {TST_CreationRecordOf(torpedo), TST_CreationRecordOf(bullet)};
    const s32 sons = m_world->root->GetNumOfSons();

    Brisel_Spawn* spawn = Brisel_TheSpawn;
    Brisel_TheSpawn = nullptr;
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Torpedo", records[0]));
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Bullet", records[1]));
    Brisel_TheSpawn = spawn;

    NOD_Node::SetRoot(nullptr);
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Torpedo", records[0]));
    EXPECT_EQ(nullptr, TST_CreateFromRecord("NOD_Bullet", records[1]));
    NOD_Node::SetRoot(m_world->root);
    EXPECT_EQ(sons, m_world->root->GetNumOfSons());
}
}  // namespace
