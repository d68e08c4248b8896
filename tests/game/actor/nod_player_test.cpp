// The player: its description and the fatal texts, the steering commands, thrust and banking,
// weapons, the messages it answers in its own way, and its box.
#include "nod_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brisel_cache.h"
#include "brisel_mesh.h"
#include "cod_sensor.h"
#include "con_cache.h"
#include "lua_state.h"
#include "mat_fixture.h"
#include "mem_alloc.h"
#include "nod_buzzer.h"
#include "nod_gun.h"
#include "nod_launcher.h"
#include "nod_message.h"
#include "nod_script.h"
#include "nod_torpedo.h"
#include "os_signalstop.h"
#include "sim_clock.h"
#include "sim_name.h"
#include "spawn_fixture.h"
#include "test_dir.h"
#include "tools_guns.h"
#include "tools_player.h"

namespace
{
// Path the player is parsed from; Make writes the text under "vfx/" plus this path, and the fatal
// texts below name that same file with backslashes.
constexpr const char* FILE_NAME = "osd/player/player.osd";
// The float nearest pi/2; the steering tests expect it as the full rate of a held key or a command
// value of 1.
constexpr f32 HALF_PI = 1.5707964f;
}  // namespace

// Each test gets a fresh temporary directory and a spawn world built from it, so no state carries
// over between tests.
class NodPlayerTest : public testing::Test
{
protected:
    // The player, gun and cockpit description files must be on disk before the world is built,
    // because building it reads from the directory.
    void SetUp() override
    {
        for (const auto& file : TOOL_PlayerFiles())
            m_dir.Write(file.first, file.second);
        ASSERT_EQ(1u, TOOL_WriteGunFiles(m_dir.Path()));
        m_dir.Write("vfx/osd/player/cockpit.osd", TOOL_CockpitDescriptionText({}));
        // A fatal error while the world is built is turned into a test failure that shows its
        // caption and message, instead of escaping from SetUp.
        try {
            m_world.reset(new TST_SpawnWorld(m_dir));
        } catch (const OS_FatalError& error) {
            FAIL() << error.Caption() << ": " << error.Message();
        }
    }
    // The world is released here, before the temporary directory it reads from is destroyed.
    void TearDown() override { m_world.reset(); }

    // A description with the launchers and the cockpit.
    static TOOL_PlayerDescription Armed()
    {
        TOOL_PlayerDescription description;
        description.children = TOOL_PlayerChildren("osd/player/cockpit.osd");
        return description;
    }

    // "/player1" read from _description, under the root, entered unless told otherwise.
    NOD_Player* Make(const TOOL_PlayerDescription& _description = TOOL_PlayerDescription(), bool _enter = true)
    {
        // The description is rewritten on every call, so the latest call decides what the next
        // player reads.
        m_dir.Write(std::string("vfx/") + FILE_NAME, TOOL_PlayerDescriptionText(_description));
        NOD_Player* player = NOD_Player::DynamicCast(NOD_Node::CreateNode("NOD_Player", "player1"));
        // The node is added under the root before parsing, so a parse that stops fatally still
        // leaves it as the root's last son; the broken-description test deletes it there.
        m_world->root->AddSon(player);
        player->ParseIniFile_File(FILE_NAME);
        // Tests that expect parsing to stop pass false, so the enter message is never sent to a
        // half-built player.
        if (_enter)
            delete player->ProcessMessage(NOD_Node_EnterSimulation::Create());
        return player;
    }

    // Every helper deletes the reply that ProcessMessage hands back.
    static void Input(NOD_Player* _player, const char* _command, u32 _pressed, f32 _value = 0.0f)
    {
        delete _player->ProcessMessage(NOD_Player_Input::Create(SIM_Name(_command), _pressed, _value));
    }
    static void Add(NOD_Player* _player, const char* _weapon)
    {
        delete _player->ProcessMessage(NOD_Player_AddWeapon::Create(SIM_Name(_weapon)));
    }

    // Counts only direct sons of the root whose dynamic cast to T succeeds; fired torpedoes and
    // buzzers are counted there, not under the player.
    template <class T>
    s32 Count() const
    {
        s32 count = 0;
        for (s32 i = 0; i < (s32)m_world->root->GetNumOfSons(); ++i)
            if (T::DynamicCast(m_world->root->GetSon(i)) != nullptr)
                ++count;
        return count;
    }

    // The trailing newline is part of the search, so a logged line only matches whole, not as a
    // prefix of a longer line; a missing log file counts as not logged.
    bool Logged(const std::string& _line) const
    {
        return m_dir.Exists("log.txt") && m_dir.Read("log.txt").find(_line + "\n") != std::string::npos;
    }

    TST_TempDir m_dir;
    std::unique_ptr<TST_SpawnWorld> m_world;
};

TEST_F(NodPlayerTest, TheDescriptionFillsThePlayerAndItsFixedParts)
{
    TOOL_PlayerDescription description = Armed();
    description.vMax = 80.0f;
    description.acceleration = 25.0f;
    description.friction[0] = 0.5f;
    description.friction[1] = 0.25f;
    description.friction[2] = 0.125f;
    NOD_Player* player = Make(description);

    EXPECT_EQ(80.0f, player->GetVMax());
    EXPECT_EQ(25.0f, player->GetAcceleration());
    const MOT_Friction& friction = player->GetFriction();
    // Flags 7 comes with all three friction coefficients set in the description.
    EXPECT_EQ(7u, friction.flags);
    EXPECT_EQ(0.5f, friction.c[0]);
    EXPECT_EQ(0.25f, friction.c[1]);
    EXPECT_EQ(0.125f, friction.c[2]);
    EXPECT_EQ(0x27u, player->GetMotionState().flags);
    EXPECT_EQ(0, player->GetRenderBucket());
    EXPECT_EQ(2.0f, player->GetMass());

    // The visual is the fixed one, whatever the description names; it breaks into pieces.
    CON_Cache<Brisel_Mesh>* visuals = m_world->cache->GetVisualCache();
    // The visual name is checked against the cache and does not depend on anything set in the
    // description.
    ASSERT_NE(0, player->GetVisualHandle());
    EXPECT_STREQ("pla_zaredodoviv.ash", visuals->GetName(player->GetVisualHandle()));
    EXPECT_EQ(TOOL_PLAYER_SHRAPNELS, visuals->Get(player->GetVisualHandle())->GetRenderMeshCount());
    EXPECT_NE(0, player->GetMeshHandle());

    // The launchers are found by name and fire for the player.
    ASSERT_NE(nullptr, player->GetTorpedoLauncher());
    ASSERT_NE(nullptr, player->GetBuzzerLauncher());
    EXPECT_EQ(player, player->GetTorpedoLauncher()->GetOwner());
    EXPECT_EQ(player, player->GetBuzzerLauncher()->GetOwner());

    // The sensor is the aggregate's fourth sensor; it is set to see but not visibility-tested.
    COD_Sensor* sensor = player->GetSensor();
    ASSERT_NE(nullptr, sensor);
    EXPECT_EQ(sensor, player->GetAggregate().GetSensor4());
    EXPECT_NE(0u, sensor->m_flags & COD_SENSOR_SEEING);
    EXPECT_EQ(0u, sensor->m_flags & COD_SENSOR_VISIBILITY_TESTED);
    EXPECT_EQ(300.0f, sensor->m_seeingRange);
    EXPECT_FLOAT_EQ(std::cos(0.2617994f), sensor->m_coneCosine);

    // Slot capacities of 6 attackers and 2 torpedoes are read from the player and hold whatever
    // the description says.
    EXPECT_EQ(6, player->GetAttackerSlots()->GetCapacity());
    EXPECT_EQ(2, player->GetTorpedoSlots()->GetCapacity());
    EXPECT_EQ(NOD_PART_REGISTERED, player->GetAggregate().GetState(NOD_PART_PHYSICAL));
}

TEST_F(NodPlayerTest, TheBumpSampleHoldsOneReferenceUntilThePlayerGoes)
{
    NOD_Player* player = Make();
    const SND_SampleInfo& bump = player->GetBumpSound();
    CON_Cache<SND_Sample>* samples = m_world->cache->GetSampleCache();
    const s32 handle = bump.GetSample();
    ASSERT_NE(0, handle);
    EXPECT_STREQ("pb_07.wav", samples->GetName(handle));
    // Exactly one reference is held while the player lives, so the cache keeps the sample loaded.
    EXPECT_EQ(1, samples->GetReferenceCount(handle));
    EXPECT_EQ(22050, bump.GetFreq());
    EXPECT_EQ(2205, bump.GetFreqRnd());
    EXPECT_EQ(255, bump.GetVol());
    EXPECT_EQ(25, bump.GetVolRnd());

    const s32 visual = player->GetVisualHandle();
    // The player must leave the simulation before it is deleted; after both, the sample and the
    // visual each drop to zero references.
    delete player->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    delete player;
    EXPECT_EQ(0, samples->GetReferenceCount(handle));
    EXPECT_EQ(0, m_world->cache->GetVisualCache()->GetReferenceCount(visual));
}

TEST_F(NodPlayerTest, BrokenDescriptionsStopWithTheirTexts)
{
    // Fatal texts name the file with backslashes, even though Make writes it with forward slashes.
    const std::string file = "vfx\\osd\\player\\player.osd";
    auto section = [&](const char* _where, const char* _section) {
        return std::string("(") + _where + "): Get [\"" + _section + "\"] in file \"" + file + "\" failed";
    };
    struct Case
    {
        const char* omitSection;
        f32 vMax;
        const char* caption;
        std::string text;
    };
    // Each missing section stops in the parser that reads it: Control in the vessel's parser,
    // Shield in the shielded body's, the rest in the player's.
    const std::vector<Case> cases = {
        {"Visual", 50.0f, "DES FILE ERROR", section("NOD_Player::ParseIniFile()", "Visual")},
        {"Control", 50.0f, "DES FILE ERROR", section("NOD_Vessel::ParseIniFile()", "Control")},
        {"PlayerControl", 50.0f, "DES FILE ERROR", section("NOD_Player::ParseIniFile()", "PlayerControl")},
        {"Collision", 50.0f, "DES FILE ERROR", section("NOD_Player::ParseIniFile()", "Collision")},
        {"Avoidance", 50.0f, "DES FILE ERROR", section("NOD_Player::ParseIniFile()", "Avoidance")},
        {"Emitter", 50.0f, "DES FILE ERROR", section("NOD_Player::ParseIniFile()", "Emitter")},
        {"Shield", 50.0f, "DES FILE ERROR", section("NOD_ShieldedBody::ParseIniFile()", "Shield")},
        // No speed ratio without a positive top speed.
        {"", 0.0f, "DES FILE ERROR",
         "(NOD_Player::ParseIniFile()): [\"Control\"] VMax = 0 in file \"" + file + "\" must be above 0"},
        {"", -5.0f, "DES FILE ERROR",
         "(NOD_Player::ParseIniFile()): [\"Control\"] VMax = -5 in file \"" + file + "\" must be above 0"},
    };
    // A fresh description per case: only the omitted section or the top speed differs from the
    // defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TOOL_PlayerDescription description;
        description.omitSection = c.omitSection;
        description.vMax = c.vMax;
        EXPECT_FATAL(Make(description, false), c.caption, c.text.c_str());
        // The failed Make left its node as the root's last son; deleting it keeps the next case's
        // "player1" from meeting a leftover.
        delete m_world->root->GetSon(m_world->root->GetNumOfSons() - 1);
    }

    // A missing key gives a different caption from a missing section.
    TOOL_PlayerDescription missing;
    missing.omitKey = "EngineDynamicC";
    EXPECT_FATAL(Make(missing, false), "DesFile Error",
                 ("data \"EngineDynamicC\" not found in file \"" + file + "\"").c_str());
}

TEST_F(NodPlayerTest, TheSteeringCommandsFollowTheirTable)
{
    struct Command
    {
        const char* command;
        u32 pressed;
        f32 value;
    };
    struct Case
    {
        const char* what;
        std::vector<Command> inputs;
        f32 heading;
        f32 pitch;
        s32 keyboard;
    };
    // The most recently pressed key of a pair wins, and releasing it falls back to the other if
    // that is still held. An analog "head" or "pitch" value ends keyboard steering: head 0.5 gives
    // -0.5 x pi/2 = -0.785, while pitch -0.5 gives -0.785 too, so the two axes take opposite
    // signs; keys after that leave the rate as it is.
    const std::vector<Case> cases = {
        {"left held", {{"turnleft", 1, 0.0f}}, HALF_PI, 0.0f, 1},
        {"left, right, left up, right up",
         {{"turnleft", 1, 0.0f}, {"turnright", 1, 0.0f}, {"turnleft", 0, 0.0f}, {"turnright", 0, 0.0f}},
         0.0f,
         0.0f,
         1},
        {"left, right, right up: left again",
         {{"turnleft", 1, 0.0f}, {"turnright", 1, 0.0f}, {"turnright", 0, 0.0f}},
         HALF_PI,
         0.0f,
         1},
        {"nose up and down, case ignored", {{"NoseUp", 1, 0.0f}, {"NOSEDOWN", 1, 0.0f}}, 0.0f, -HALF_PI, 1},
        {"head 0.5 after left; left up ignored",
         {{"turnleft", 1, 0.0f}, {"head", 1, 0.5f}, {"turnleft", 0, 0.0f}, {"turnright", 1, 0.0f}},
         -0.7853982f,
         0.0f,
         0},
        {"pitch ends the keys too", {{"pitch", 1, -0.5f}, {"noseup", 1, 0.0f}}, 0.0f, -0.7853982f, 0},
        {"throttle and unknown commands change nothing", {{"throttle", 1, 1.0f}, {"warp", 1, 1.0f}}, 0.0f, 0.0f, 1},
    };
    // A new player per case, so no held key carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NOD_Player* player = Make();
        for (const Command& input : c.inputs)
            Input(player, input.command, input.pressed, input.value);
        EXPECT_FLOAT_EQ(c.heading, player->GetRequestedHeadingRate());
        EXPECT_FLOAT_EQ(c.pitch, player->GetRequestedPitchRate());
        EXPECT_EQ(c.keyboard, player->IsKeyboardSteering());
        // No steering command, throttle included, starts the engine.
        EXPECT_EQ(0, player->IsEngineOn());
        delete player->ProcessMessage(NOD_Node_LeaveSimulation::Create());
        delete player;
    }
    // Unknown commands are only logged; the whole line must appear in the log.
    EXPECT_TRUE(Logged("player \"player1\" received illegal input \"warp\""));
}

TEST_F(NodPlayerTest, ThrustFollowsTheCurveAndBrakesHarder)
{
    TOOL_PlayerDescription description;
    description.vMax = 50.0f;
    description.acceleration = 10.0f;
    description.engineDynamic[0] = 1.0f;
    description.engineDynamic[1] = 2.0f;
    description.engineDynamic[2] = 3.0f;
    description.engineDynamic[3] = 4.0f;
    NOD_Player* player = Make(description);
    // u = 0.2: (0.512 x 1 + 0.384 x 2 + 0.096 x 3 + 0.008 x 4) x 10.
    const f32 curve = 10.0f * (0.512f + 0.768f + 0.288f + 0.032f);

    // Pressing incspeed sets the throttle to the full top speed, here 50.
    Input(player, "incspeed", 1);
    EXPECT_EQ(1, player->IsEngineOn());
    EXPECT_EQ(50.0f, player->GetThrottle());
    // The curve gives 16 at speed 10: u = 10 / 50, and its weighted sum times the acceleration.
    EXPECT_NEAR(curve, player->Thrust(10.0f), 1e-4f);
    // Thrust against the current direction of motion is scaled by 1.4.
    EXPECT_NEAR(1.4f * curve, player->Thrust(-10.0f), 1e-4f) << "forward while moving back brakes";
    // Above the top speed the curve's far end holds.
    EXPECT_FLOAT_EQ(40.0f, player->Thrust(120.0f));
    EXPECT_FLOAT_EQ(1.4f * 40.0f, player->Thrust(-120.0f));

    // Pressing decspeed while incspeed is still held turns the throttle to minus the top speed,
    // mirroring the curve.
    Input(player, "decspeed", 1);
    EXPECT_EQ(-50.0f, player->GetThrottle());
    EXPECT_NEAR(-1.4f * curve, player->Thrust(10.0f), 1e-4f) << "backward while moving forward brakes";
    EXPECT_NEAR(-curve, player->Thrust(-10.0f), 1e-4f);

    // Releasing decspeed stops the engine and zeroes the throttle, even though incspeed was never
    // released.
    Input(player, "decspeed", 0);
    EXPECT_EQ(0, player->IsEngineOn());
    EXPECT_EQ(0.0f, player->GetThrottle());
}

TEST_F(NodPlayerTest, TheEnginePushesAlongTheNose)
{
    NOD_Player* player = Make();
    MAT_Matrix34 frame = TST_TranslationFrame(0.0f, 0.0f, 100.0f);
    frame.r.FromAngles(MAT_Angle(HALF_PI), MAT_Angle(0.0f), MAT_Angle(0.0f));  // nose along -x
    player->SetTransform(m_world->Now(), frame);
    // After 10 steps the engine has pushed the player along its nose, so it moves toward negative
    // x with no sideways drift.
    Input(player, "incspeed", 1);
    m_world->Steps(10);
    MAT_Vector3 velocity;
    player->GetVelocity(&velocity);
    EXPECT_LT(velocity.x, -1.0f);
    EXPECT_NEAR(0.0f, velocity.y, 1e-3f);
    EXPECT_LT(player->GetWorldTransform(m_world->Now())->t.x, 0.0f);

    Input(player, "incspeed", 0);
    const f32 moving = velocity.x;
    m_world->Steps(10);
    player->GetVelocity(&velocity);
    // Velocity.x is negative, so a larger value after the engine stops means it slowed toward
    // zero.
    EXPECT_GT(velocity.x, moving) << "friction slows it once the engine is off";
}

TEST_F(NodPlayerTest, TurnsAreSmoothedAndTheVesselBanksIntoThem)
{
    NOD_Player* player = Make();
    // A head value of 1 asks for a heading rate of -pi/2.
    Input(player, "head", 1, 1.0f);
    m_world->Step();
    const f32 dt = SIM_GetSimulationClock().dt;
    // One step of a lag with time constant 0.1 from rest: with dt = 0.1 the smoothed rate is half
    // the target, -pi/4.
    const f32 smoothed = -HALF_PI * dt / (0.1f + dt);
    EXPECT_FLOAT_EQ(smoothed, player->GetSmoothedHeadingRate());
    const MOT_MotionState& state = player->GetMotionState();
    EXPECT_NEAR(smoothed, state.rotation[MOT_MotionState::HEADING].rate, 1e-5f);
    // Roll is -6 x dt x the smoothed rate, so the player banks against the sign of the turn.
    EXPECT_NEAR(-6.0f * dt * smoothed, state.rotation[MOT_MotionState::ROLL].angle.Get(), 1e-5f);
    EXPECT_LT(state.rotation[MOT_MotionState::HEADING].angle.Get(), 0.0f);

    // After 60 more steps the smoothed rate has settled on the target to within 1e-3.
    m_world->Steps(60);
    EXPECT_NEAR(-HALF_PI, player->GetSmoothedHeadingRate(), 1e-3f);
}

TEST_F(NodPlayerTest, WeaponsFillThreeSlotsAndTheFirstIsActive)
{
    // Five weapons are offered: "nuke" is unknown and only logged, the next three known ones fill
    // the three slots in order, and "sizzler", the fourth known weapon, gets no node.
    NOD_Player* player = Make();
    Add(player, "FLAK");
    Add(player, "plasma1");
    Add(player, "nuke");
    Add(player, "vendetta2");
    Add(player, "sizzler");
    ASSERT_NE(nullptr, player->GetGun(0));
    ASSERT_NE(nullptr, player->GetGun(1));
    ASSERT_NE(nullptr, player->GetGun(2));
    EXPECT_STREQ("FLAK", player->GetGun(0)->GetName().GetName());
    EXPECT_STREQ("plasma1", player->GetGun(1)->GetName().GetName());
    EXPECT_STREQ("vendetta2", player->GetGun(2)->GetName().GetName());
    EXPECT_EQ(nullptr, player->Find(SIM_Path("sizzler"))) << "the fourth weapon is ignored";
    EXPECT_TRUE(Logged("NOD_Player::PM_AddWeapon() - unknown weapon 'nuke'"));

    // The first weapon added becomes current and starts activating, while the others wait idle.
    EXPECT_EQ(0, player->GetCurrentGun());
    EXPECT_EQ(NOD_Gun::STATE_ACTIVATING, player->GetGun(0)->GetState());
    EXPECT_EQ(NOD_Gun::STATE_IDLE, player->GetGun(1)->GetState());
    for (s32 i = 0; i < 3; ++i) {
        NOD_Gun* gun = player->GetGun(i);
        EXPECT_EQ(player, gun->GetFather());
        EXPECT_EQ(player, gun->GetOwner());
        EXPECT_TRUE(gun->IsInSimulation());
        // Every gun is a son of the player and owned by it, in the simulation, with its muzzle at
        // (0, 10, 0).
        TST_ExpectNear(MAT_Vector3(0.0f, 10.0f, 0.0f), gun->GetMuzzleFrame().t, 0.0f, "muzzle");
    }
}

TEST_F(NodPlayerTest, CyclegunMovesOnlyToASlotHoldingAGun)
{
    NOD_Player* player = Make();
    // Cycling with no gun, or with only one, leaves slot 0 current.
    Input(player, "cyclegun", 1);
    EXPECT_EQ(0, player->GetCurrentGun()) << "no gun at all";
    Add(player, "flak");
    Input(player, "cyclegun", 1);
    EXPECT_EQ(0, player->GetCurrentGun()) << "no other gun";

    Add(player, "plasma2");
    // Cycling moves to the next slot holding a gun, deactivating the old gun and activating the
    // new one.
    Input(player, "cyclegun", 1);
    EXPECT_EQ(1, player->GetCurrentGun());
    EXPECT_EQ(NOD_Gun::STATE_DEACTIVATING, player->GetGun(0)->GetState());
    EXPECT_EQ(NOD_Gun::STATE_ACTIVATING, player->GetGun(1)->GetState());
    // Slot 2 is empty: it is passed over on the way back to slot 0.
    Input(player, "cyclegun", 0);
    // A released cyclegun input still cycles: from slot 1 it passes over empty slot 2 and back to
    // slot 0.
    EXPECT_EQ(0, player->GetCurrentGun());
    EXPECT_EQ(NOD_Gun::STATE_ACTIVATING, player->GetGun(0)->GetState());
    EXPECT_EQ(NOD_Gun::STATE_DEACTIVATING, player->GetGun(1)->GetState());
}

TEST_F(NodPlayerTest, FireAndLaunchCommandsReachTheirWeapons)
{
    NOD_Player* player = Make(Armed());
    Input(player, "pfire", 1);  // no gun yet: nothing
    Add(player, "lasergatlin");
    NOD_Gun* gun = player->GetGun(0);
    // Fire commands only reach the gun once it has finished activating, hence the 40 steps.
    m_world->Steps(40);  // swung into its working place
    Input(player, "pfire", 1);
    EXPECT_EQ(1u, gun->IsPrimaryOn());
    Input(player, "pfire", 0);
    EXPECT_EQ(0u, gun->IsPrimaryOn());
    Input(player, "sfire", 1);
    EXPECT_EQ(1u, gun->IsSecondaryOn());
    Input(player, "sfire", 0);
    EXPECT_EQ(0u, gun->IsSecondaryOn());

    // Launch and eject act on the release too.
    Input(player, "launch", 1);
    // A press and a release of launch each fire, so the root gets 2 torpedoes; one press of
    // ejectbuzzer gives 1 buzzer.
    Input(player, "launch", 0);
    EXPECT_EQ(2, Count<NOD_Torpedo>());
    Input(player, "ejectbuzzer", 1);
    EXPECT_EQ(1, Count<NOD_Buzzer>());
}

TEST_F(NodPlayerTest, LaunchCommandsWithoutLaunchersAreIgnored)
{
    NOD_Player* player = Make();
    EXPECT_EQ(nullptr, player->GetTorpedoLauncher());
    Input(player, "launch", 1);
    Input(player, "ejectbuzzer", 1);
    EXPECT_EQ(0, Count<NOD_Torpedo>());
    EXPECT_EQ(0, Count<NOD_Buzzer>());
}

TEST_F(NodPlayerTest, ALauncherThatDiedIsNoLongerUsed)
{
    NOD_Player* player = Make(Armed());
    // Deleting the launcher nodes clears the player's launcher links, so launch and eject find
    // nothing to fire.
    delete player->Find(SIM_Path("torlaunch"));
    delete player->Find(SIM_Path("buzzlaunch"));
    EXPECT_EQ(nullptr, player->GetTorpedoLauncher());
    EXPECT_EQ(nullptr, player->GetBuzzerLauncher());
    Input(player, "launch", 1);
    Input(player, "ejectbuzzer", 1);
    EXPECT_EQ(0, Count<NOD_Torpedo>());
    EXPECT_EQ(0, Count<NOD_Buzzer>());
}

TEST_F(NodPlayerTest, AWeaponWhoseDescriptionFailsStopsAndLeavesNoNode)
{
    NOD_Player* player = Make();
    // A gun description without its Muzzle section makes AddWeapon stop fatally.
    TOOL_Gun broken = TOOL_WeaponGun("flak");
    broken.omitSection = "Muzzle";
    m_dir.Write("vfx/osd/weapon/gun_flak.osd", TOOL_GunText(broken));
    bool stopped = false;
    try {
        Add(player, "flak");
    } catch (const OS_FatalError&) {
        stopped = true;
    }
    EXPECT_TRUE(stopped);
    // After the stop, no gun sits in slot 0 and no "flak" node is left under the player.
    EXPECT_EQ(nullptr, player->GetGun(0));
    EXPECT_EQ(nullptr, player->Find(SIM_Path("flak")));
}

// A weapon whose making a signal stops (a script among its parts, which no longer enters Lua)
// leaves no node either: the stop goes on, and a second such stop leaves the pools' bytes as they
// were (the first fills what the description's reading keeps).
TEST_F(NodPlayerTest, AWeaponStoppedByASignalWhileItIsMadeLeavesNoNode)
{
    NOD_Player* player = Make();
    TOOL_Gun scripted = TOOL_WeaponGun("flak");
    TOOL_ChildSection brain;
    brain.nameCLA = "nod_script";
    brain.nameSON = "brain";
    scripted.children.push_back(brain);
    m_dir.Write("vfx/osd/weapon/gun_flak.osd", TOOL_GunText(scripted));
    // From here, making the script part stops with a signal instead of entering Lua.
    LUA_StopForSignal();
    u32 before = 0, after = 0;
    // Only the second pass is compared: the first fills what reading the description keeps, so
    // equal counts around the second show that a stopped making leaves no bytes behind.
    for (s32 stop = 0; stop < 2; ++stop) {
        before = MEM_GetBytesInUse();
        EXPECT_THROW(Add(player, "flak"), OS_SignalStop);
        after = MEM_GetBytesInUse();
    }
    // Signal stopping is turned off again before the checks, so they run normally.
    LUA_ForgetSignal();
    EXPECT_EQ(before, after);
    EXPECT_EQ(nullptr, player->GetGun(0));
    EXPECT_EQ(nullptr, player->Find(SIM_Path("flak")));
}

TEST_F(NodPlayerTest, OrientationComesInRadiansAndPositionKeepsIt)
{
    NOD_Player* player = Make();
    // Position is set first; the orientation message that follows must leave it unchanged.
    delete player->ProcessMessage(NOD_Body_SetPosition::Create(MAT_Vector3(10.0f, 20.0f, 30.0f)));
    // The player reads these angles as radians, so the last angle turns it by 90 degrees.
    delete player->ProcessMessage(NOD_Body_SetOrientation::Create(MAT_Vector3(0.0f, 0.0f, HALF_PI)));
    const f32 now = m_world->Now();
    const MAT_Matrix34& frame = *player->GetWorldTransform(now);
    TST_ExpectNear(MAT_Vector3(10.0f, 20.0f, 30.0f), frame.t, 0.0f, "position kept");
    MAT_Matrix33 expected;
    expected.FromAngles(MAT_Angle(0.0f), MAT_Angle(0.0f), MAT_Angle(HALF_PI));
    for (s32 axis = 0; axis < 3; ++axis)
        TST_ExpectNear(expected.GetAxis(axis), frame.r.GetAxis(axis), 1e-6f, "turned by 90 degrees");
    TST_ExpectNear(MAT_Vector3(10.0f, 20.0f, 30.0f), player->GetMotionState().frame.t, 0.0f, "state placed");

    // Another body takes the same numbers as degrees.
    NOD_Body* body = NOD_Body::DynamicCast(m_world->root->AddSon(NOD_Node::CreateNode("NOD_Body", "plain")));
    delete body->ProcessMessage(NOD_Body_SetOrientation::Create(MAT_Vector3(0.0f, 0.0f, HALF_PI)));
    // A plain body reads pi/2 as degrees, about 1.57, so its first axis barely moves from x.
    EXPECT_GT(body->GetWorldTransform(now)->r.GetAxis(0).x, 0.999f);
}

TEST_F(NodPlayerTest, TheShieldTakesHitsButThePlayerNeverDies)
{
    NOD_Player* player = Make();
    // A kinetic shield set with -1 and 0 is exhausted at once.
    delete player->ProcessMessage(NOD_Body_SetKineticShield::Create((s8)-1, 0.0f));
    ASSERT_NE(0u, player->GetShield()->IsExhausted());
    // Three steps with an exhausted shield still leave the player in the world under its path.
    m_world->Steps(3);
    EXPECT_EQ(player, m_world->Find("/player1"));
}

TEST_F(NodPlayerTest, TheBoxAndCentreComeFromTheMesh)
{
    NOD_Player* player = Make();
    player->SetTransform(m_world->Now(), TST_TranslationFrame(5.0f, 6.0f, 7.0f));
    f32 box[6];
    player->GetBoundingBox(box, m_world->Now());
    // The box spans half the mesh's width, length and height on each side of the position, along
    // x, y and z.
    const f32 half[3] = {TOOL_PLAYER_WIDTH * 0.5f, TOOL_PLAYER_LENGTH * 0.5f, TOOL_PLAYER_HEIGHT * 0.5f};
    const f32 at[3] = {5.0f, 6.0f, 7.0f};
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_NEAR(at[i] - half[i], box[i], 1e-4f);
        EXPECT_NEAR(at[i] + half[i], box[i + 3], 1e-4f);
    }
    MAT_Vector3 centre;
    // The centre comes back at the translation set above.
    player->GetMatrixAtTime(&centre, m_world->Now());
    TST_ExpectNear(MAT_Vector3(5.0f, 6.0f, 7.0f), centre, 1e-4f, "centre");
}
