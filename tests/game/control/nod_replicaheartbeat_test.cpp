// Bodies driven by replication (node flag 8) in a run: each class follows the track its
// replicator fills instead of moving, thinking or firing, and steps as before once the flag is
// clear; a vessel read as a replica avoids nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "armed_fixture.h"
#include "bhv_attackerslots.h"
#include "cod_activeavoid.h"
#include "mot_motionstate.h"
#include "nod_bullet.h"
#include "nod_buzzer.h"
#include "nod_launcher.h"
#include "nod_torpedo.h"
#include "nod_turret_base.h"
#include "nod_vessel.h"
#include "os_fatal.h"
#include "owner_fixture.h"
#include "test_dir.h"
#include "tools_launch.h"
#include "tools_mine.h"
#include "tools_player.h"
#include "tools_turret.h"
#include "tools_vessel.h"

namespace
{

TOOL_ChildSection Son(s32 _index, const char* _className)
{
    TOOL_ChildSection child;
    child.index = _index;
    child.nameCLA = _className;
    return child;
}

// A vessel that ejects a buzzer in its first step when a torpedo comes within 50.
TOOL_VesselDescription BuzzerVessel()
{
    TOOL_VesselDescription description;
    description.buzzerParam = TOOL_BuzzerParamSection{50.0f, 0.5f, 1.0f, 3};
    description.children = {TOOL_WeaponChildText(Son(0, "NOD_BuzzerLauncher"), "buzzlaunch",
                                                 TOOL_BuzzerLauncherDescriptionText(TOOL_BuzzerLauncherDescription()))};
    return description;
}

void SetReplica(NOD_Node* _node, bool _replica)
{
    const u32 flags = _node->GetFlags() & ~(u32)NOD_Node::FLAG_REPLICATED;
    _node->SetFlags(flags | (_replica ? (u32)NOD_Node::FLAG_REPLICATED : 0u));
}

}  // namespace

class NodReplicaHeartBeatTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& file : TOOL_PlayerFiles())
            m_dir.Write(file.first, file.second);
        for (const auto& file : TOOL_MineFiles())
            m_dir.Write(file.first, file.second);
        try {
            m_world.reset(new TST_ArmedWorld(m_dir));
        } catch (const OS_FatalError& error) {
            FAIL() << error.Caption() << ": " << error.Message();
        }
    }
    void TearDown() override { m_world.reset(); }

    // A body of _class described by _text at _position, entered.
    NOD_Body* Make(const char* _class, const std::string& _name, const std::string& _text, const MAT_Vector3& _position)
    {
        return m_world->Make(_class, _name, _text, TST_HeadingAt(_position));
    }
    // A building at _position carrying a turret whose gun hangs on a turret gun body.
    NOD_Turret_Base* Turret(const std::string& _name, const MAT_Vector3& _position)
    {
        TOOL_TurretDescription turret;
        turret.mount = TOOL_TURRET_TURRGUN;
        TOOL_GenericDescription house;
        house.children = TOOL_BuildingTurretChildText(0, turret);
        NOD_Body* building = Make("NOD_Generic", _name, TOOL_GenericDescriptionText(house), _position);
        return NOD_Turret_Base::DynamicCast(building->GetSon(0));
    }
    NOD_Vessel* Owner(const MAT_Vector3& _position)
    {
        return NOD_Vessel::DynamicCast(
            Make("NOD_Vessel", "owner" + std::to_string(m_owners++), TOOL_VesselDescriptionText({}), _position));
    }

    TST_TempDir m_dir;
    std::unique_ptr<TST_ArmedWorld> m_world;
    s32 m_owners = 0;
};

// One table over the classes whose step has a replica branch: the body's own motion state
// takes the frame and velocity its track holds for the next step's time (for the turret, its
// turning frame's track), whatever its own motion would have made of it; with the flag clear
// the same planted sample is ignored and the body moves itself.
TEST_F(NodReplicaHeartBeatTest, ReplicaFollowsItsTrackInsteadOfMoving)
{
    struct Case
    {
        const char* name;
        // Makes the body numbered _n at _position; answers the node whose flag is set and the
        // coordinate system whose track and state are compared.
        std::function<NOD_Body*(s32 _n, const MAT_Vector3& _position, NOD_CS** _cs)> make;
    };
    const auto own = [](NOD_Body* _body, NOD_CS** _cs) {
        *_cs = &_body->GetCS();
        return _body;
    };
    // A body read from _text, named after its number.
    const auto described = [&](const char* _class, const std::string& _text) {
        return [&, _class, _text](s32 _n, const MAT_Vector3& _p, NOD_CS** _cs) {
            return own(Make(_class, "b" + std::to_string(_n), _text, _p), _cs);
        };
    };
    const std::vector<Case> cases = {
        {"NOD_Vessel", described("NOD_Vessel", TOOL_VesselDescriptionText({}))},
        {"NOD_Vehicle", described("NOD_Vehicle", TOOL_VehicleDescriptionText({}))},
        {"NOD_Player", described("NOD_Player", TOOL_PlayerDescriptionText({}))},
        {"NOD_Mine", described("NOD_Mine", TOOL_MineDescriptionText({}))},
        {"NOD_Turret_Base",
         [&](s32 _n, const MAT_Vector3& _p, NOD_CS** _cs) -> NOD_Body* {
             NOD_Turret_Base* turret = Turret("h" + std::to_string(_n), _p);
             *_cs = &turret->GetTurretCS();
             return turret;
         }},
        {"NOD_Turret_Gun",
         [&](s32 _n, const MAT_Vector3& _p, NOD_CS** _cs) {
             NOD_Turret_Base* turret = Turret("g" + std::to_string(_n), _p);
             return own(NOD_Body::DynamicCast(turret->Find(SIM_Path("turrGun"))), _cs);
         }},
        {"NOD_Bullet",
         [&](s32, const MAT_Vector3& _p, NOD_CS** _cs) {
             return own(m_world->Spawn()->SpawnBullet(1, nullptr, TST_HeadingAt(_p)), _cs);
         }},
        {"NOD_Torpedo",
         [&](s32, const MAT_Vector3& _p, NOD_CS** _cs) {
             NOD_Vessel* owner = Owner(_p + MAT_Vector3(0.0f, -40.0f, 0.0f));
             return own(m_world->Spawn()->SpawnTorpedo(0, owner, TST_HeadingAt(_p), MAT_Vector3(), nullptr), _cs);
         }},
        {"NOD_Buzzer",
         [&](s32, const MAT_Vector3& _p, NOD_CS** _cs) {
             NOD_Vessel* owner = Owner(_p + MAT_Vector3(0.0f, 40.0f, 0.0f));
             return own(m_world->Spawn()->SpawnBuzzer(owner, TST_HeadingAt(_p), 5.0f, MAT_Vector3()), _cs);
         }},
    };

    s32 n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NOD_CS* replicaCS = nullptr;
        NOD_CS* localCS = nullptr;
        const MAT_Vector3 at(200.0f * (f32)n - 800.0f, 0.0f, 60.0f);
        NOD_Body* replica = nullptr;
        NOD_Body* local = nullptr;
        try {
            replica = c.make(2 * n, at, &replicaCS);
            local = c.make(2 * n + 1, at + MAT_Vector3(100.0f, 0.0f, 0.0f), &localCS);
        } catch (const OS_FatalError& error) {
            FAIL() << error.Caption() << ": " << error.Message();
        }
        ++n;
        ASSERT_NE(replica, nullptr);
        ASSERT_NE(local, nullptr);
        ASSERT_TRUE(replica->GetClassDefinition() == RTI_ClassDefinition::Find(c.name));
        ASSERT_NE(replicaCS->GetAttachedFrame(), nullptr);
        SetReplica(replica, true);

        // The other end's samples: a climb at a steady 4 per second, always ahead of the step.
        const MAT_Vector3 velocity(0.0f, 0.0f, 4.0f);
        for (s32 step = 0; step < 3; ++step) {
            const f32 next = m_world->Now() + SIM_STEP;
            for (NOD_CS* cs : {replicaCS, localCS}) {
                MAT_Matrix34 frame = *cs->GetTrack().GetAt(m_world->Now(), nullptr);
                frame.t.z = 100.0f + 4.0f * next;
                cs->GetTrack().SetState(next, frame, velocity);
            }
            m_world->Step();
            const MOT_MotionState* state = replicaCS->GetAttachedFrame();
            EXPECT_FLOAT_EQ(state->frame.t.z, 100.0f + 4.0f * next) << step;
            EXPECT_FLOAT_EQ(state->GetVelocity().z, 4.0f) << step;
            EXPECT_NE(localCS->GetAttachedFrame()->frame.t.z, 100.0f + 4.0f * next) << step;
        }

        // Flag clear: the body moves itself from where the track left it.
        SetReplica(replica, false);
        const f32 next = m_world->Now() + SIM_STEP;
        MAT_Matrix34 frame = *replicaCS->GetTrack().GetAt(m_world->Now(), nullptr);
        frame.t.z = 500.0f;
        replicaCS->GetTrack().SetState(next, frame, velocity);
        m_world->Step();
        EXPECT_NE(replicaCS->GetAttachedFrame()->frame.t.z, 500.0f);
    }
}

// A replica vessel thinks for nobody: the buzzer defence that a local twin runs against a
// torpedo in its slots stays quiet.
TEST_F(NodReplicaHeartBeatTest, ReplicaVesselEjectsNoBuzzer)
{
    NOD_Vessel* local = NOD_Vessel::DynamicCast(
        Make("NOD_Vessel", "local", TOOL_VesselDescriptionText(BuzzerVessel()), MAT_Vector3(0.0f, 0.0f, 50.0f)));
    NOD_Vessel* replica = NOD_Vessel::DynamicCast(
        Make("NOD_Vessel", "replica", TOOL_VesselDescriptionText(BuzzerVessel()), MAT_Vector3(200.0f, 0.0f, 50.0f)));
    ASSERT_NE(local, nullptr);
    ASSERT_NE(replica, nullptr);
    SetReplica(replica, true);
    for (NOD_Vessel* vessel : {local, replica}) {
        MAT_Vector3 position;
        vessel->GetMatrixAtTime(&position, m_world->Now());
        TST_OwnerBody* torpedo = new TST_OwnerBody(TST_FrameAt(position + MAT_Vector3(0.0f, 30.0f, 0.0f)));
        m_world->root->AddSon(torpedo);
        vessel->GetTorpedoSlots()->Add(torpedo);
    }
    m_world->Step();
    EXPECT_EQ(local->GetNumOfBuzzers(), 2);
    EXPECT_EQ(replica->GetNumOfBuzzers(), 3);
}

// A vessel read while driven by replication switches off its terrain and object avoidance and
// keeps every other avoidance bit; a vehicle, and a vessel of its own, keep theirs.
TEST_F(NodReplicaHeartBeatTest, VesselReadAsReplicaAvoidsNothing)
{
    const struct
    {
        const char* className;
        bool replica;
        u32 cleared;
    } cases[] = {
        {"NOD_Vessel", true, COD_AVOID_TERRAIN | COD_AVOID_OBJECTS},
        {"NOD_Vessel", false, 0},
        {"NOD_Vehicle", true, 0},
    };
    s32 n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + (c.replica ? " replica" : " local"));
        const std::string text =
            std::string(c.className) == "NOD_Vessel" ? TOOL_VesselDescriptionText({}) : TOOL_VehicleDescriptionText({});
        const std::string file = m_world->Describe("body" + std::to_string(n), text);
        NOD_Body* body = NOD_Body::DynamicCast(NOD_Node::CreateNode(c.className, ("b" + std::to_string(n++)).c_str()));
        m_world->root->AddSon(body);
        SetReplica(body, c.replica);
        body->ParseIniFile_File(file.c_str());
        const COD_ActiveAvoid* avoider = body->GetAggregate().GetAvoider();
        ASSERT_NE(avoider, nullptr);

        NOD_Body* twin = NOD_Body::DynamicCast(NOD_Node::CreateNode(c.className, ("b" + std::to_string(n++)).c_str()));
        m_world->root->AddSon(twin);
        twin->ParseIniFile_File(file.c_str());
        const u32 read = twin->GetAggregate().GetAvoider()->m_avoidanceFlags;
        ASSERT_NE(read & (COD_AVOID_TERRAIN | COD_AVOID_OBJECTS), 0u);
        EXPECT_EQ(avoider->m_avoidanceFlags, read & ~c.cleared);
    }
}
