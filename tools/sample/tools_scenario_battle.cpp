// The battle's data (battle.lua fights it): where the two raiders and the two sides' patrol
// areas stand and the raiders' file; and what the armed bodies of both sides carry: the attack
// sections, the computer-driven guns and turrets, and the vessels' launchers.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools_launch.h"
#include "tools_scenario_local.h"
#include "tools_turret.h"
#include "tools_vessel.h"

namespace
{
// Offsets from the player's start (its nose looks along +y).
constexpr f32 RAIDER1[3] = {-55.0f, 50.0f, 4.0f};
constexpr f32 RAIDER2[3] = {-60.0f, 85.0f, 10.0f};
// The centres of the areas the defenders and the raiders guard.
constexpr f32 DEFENDED[3] = {-30.0f, 65.0f, 0.0f};
constexpr f32 RAIDED[3] = {-5.0f, 50.0f, 0.0f};

const char* const RAIDER_FILE = "osd/armed/raider.osd";
const char* const TURRET_GUN_FILE = "osd/armed/turrgun.osd";

// The guns of every computer-driven body: slow mortar rounds that only they fire.
TOOL_NPCGunDescription Gun()
{
    TOOL_NPCGunDescription gun;
    gun.bulletType = 0;
    gun.singleShotDelay = 0.15f;
    gun.phases = {TOOL_NPCGunPhase{4, 0.8f}};
    return gun;
}
}  // namespace

TOOL_TurretDescription TOOL_BattleTurret(TOOL_TurretMount _mount)
{
    TOOL_TurretDescription turret;
    turret.mount = _mount;
    turret.gun = Gun();
    turret.turretGunFile = TURRET_GUN_FILE;
    return turret;
}

std::vector<std::string> TOOL_BattleVesselSons(bool _buzzers)
{
    auto son = [](s32 _index, const char* _className, f32 _y) {
        TOOL_ChildSection child;
        child.index = _index;
        child.nameCLA = _className;
        child.translation[1] = _y;
        return child;
    };
    TOOL_TorpedoLauncherDescription torpedoes;
    torpedoes.torpedoType = 1;
    const f32 top[3] = {0.0f, 0.0f, 2.5f};
    // The torpedoes leave ahead of the bow and below the gun's line of fire, the buzzers behind
    // the middle.
    TOOL_ChildSection launcher = son(0, "NOD_TorpedoLauncher", TOOL_BATTLE_TORPEDO_AHEAD);
    launcher.translation[2] = -TOOL_VESSEL_SIZE[2] * 0.5f;
    std::vector<std::string> sons = {
        TOOL_WeaponChildText(launcher, "torlaunch", TOOL_TorpedoLauncherDescriptionText(torpedoes))};
    if (_buzzers)
        sons.push_back(TOOL_WeaponChildText(son(1, "NOD_BuzzerLauncher", -4.0f), "buzzlaunch",
                                            TOOL_BuzzerLauncherDescriptionText(TOOL_BuzzerLauncherDescription())));
    const s32 next = (s32)sons.size();
    sons.push_back(TOOL_VesselGunChildText(next, Gun()));
    sons.push_back(TOOL_TurretChildText(next + 1, TOOL_BattleTurret(TOOL_TURRET_TURRGUN), top));
    return sons;
}

TOOL_VesselAttackSection TOOL_BattleVesselAttack()
{
    TOOL_VesselAttackSection attack;
    attack.coneOfFire = 12.0f;
    attack.alignMinDistance = 25.0f;
    attack.alignMaxDistance = 45.0f;
    attack.alignMaxTime = 6.0f;
    attack.escMeanDist = 40.0f;
    attack.escDevDist = 10.0f;
    attack.escMaxTimeInCone = 4.0f;
    attack.castratedMinRad = 40.0f;
    attack.castratedMaxRad = 70.0f;
    attack.torpedoMeanTime = 2.5f;
    attack.torpedoDeviation = 0.5f;
    return attack;
}

TOOL_VehicleAttackSection TOOL_BattleVehicleAttack()
{
    TOOL_VehicleAttackSection attack;
    attack.normalVelocity = 6.0f;
    attack.alignMinDistance = 20.0f;
    attack.alignMaxDistance = 50.0f;
    attack.alignMaxTime = 4.0f;
    attack.minimumTimeToStick = 2.0f;
    return attack;
}

void TOOL_BattleData(const TOOL_Scenario& _scenario, TOOL_ScenarioData& _data)
{
    _data.File("raider", RAIDER_FILE);
    _data.Place("raider1", TOOL_ScenarioAt(_scenario, RAIDER1));
    _data.Place("raider2", TOOL_ScenarioAt(_scenario, RAIDER2));
    _data.Place("field1", TOOL_ScenarioAt(_scenario, DEFENDED));
    _data.Place("field2", TOOL_ScenarioAt(_scenario, RAIDED));
}

std::vector<std::pair<std::string, std::string>> TOOL_BattleFiles(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    std::vector<std::pair<std::string, std::string>> files;
    TOOL_VesselDescription raider;
    raider.visual = {TOOL_RAIDER_MESH, ""};
    raider.attackBehaviour = TOOL_BattleVesselAttack();
    raider.children = TOOL_BattleVesselSons(false);
    files.emplace_back(std::string("vfx/") + RAIDER_FILE, TOOL_VesselDescriptionText(raider));
    TOOL_TurretGunDescription turretGun;
    turretGun.gun = Gun();
    files.emplace_back(std::string("vfx/") + TURRET_GUN_FILE, TOOL_TurretGunDescriptionText(turretGun));
    return files;
}
