// The battle of the armed scene: two raiders (vessels) come in from the left against the armed
// bodies in front of the player. Each side guards a patrol area over the terrain and attacks the
// names that begin with the other side's prefixes: the raiders "vessel", "vehicle" and
// "building", the defenders "raider". The defending vessels attack on Vessel_AttackPatrol with
// their turrets sent Vessel_AttackTurrets, the vehicle on Vehicle_AttackPatrol (its turret "Turm1"
// aims for it), and the building's turret, once its enemy watch saw a vessel, on
// Turret_ComplexAttack; the raiders attack as the vessels do, one of them with a primary target,
// while their turrets first follow a defender or sweep on patrol. Every attack notification a
// thread gets is logged as "attack: <kind> <path>" and counted; an attack that found nothing
// is answered with a patrol, after which the body goes back to its fight.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools_launch.h"
#include "tools_sample_scripts.h"
#include "tools_scenario_local.h"
#include "tools_turret.h"
#include "tools_vessel.h"

namespace
{
// Offsets from the player's start (its nose looks along +y).
constexpr f32 RAIDER1[3] = {-55.0f, 50.0f, 4.0f};
constexpr f32 RAIDER2[3] = {-60.0f, 85.0f, 10.0f};
// The defenders guard an area that reaches the raiders' approach, the raiders one around the
// armed bodies only (the ordered bodies beyond it are no targets of theirs).
constexpr f32 DEFENDED[3] = {-30.0f, 65.0f, 0.0f};
constexpr f32 RAIDED[3] = {-5.0f, 50.0f, 0.0f};
constexpr f32 DEFENDED_RADIUS = 90.0f;
constexpr f32 RAIDED_RADIUS = 45.0f;
// Both areas reach from the ground below the player to above it.
constexpr f32 AREA_MIN_Z = -45.0f;
constexpr f32 AREA_MAX_Z = 20.0f;
// How far each side's sensors reach.
constexpr f32 DEFENDER_RANGE = 70.0f;
// The vehicle sees less far: the raiders come into its sight only after a while.
constexpr f32 VEHICLE_RANGE = 45.0f;
constexpr f32 RAIDER_RANGE = 150.0f;
constexpr f32 SENTRY_RANGE = 80.0f;
// A body whose attack found nothing patrols this long before it goes back to its fight; a
// turret's patrol lasts as long.
constexpr f32 PATROL_SECONDS = 1.5f;

const char* const RAIDER_FILE = "osd/armed/raider.osd";
const char* const TURRET_GUN_FILE = "osd/armed/turrgun.osd";

std::string Number(f32 _value) { return TOOL_ScenarioNumber(_value); }

std::string Offset(const TOOL_Scenario& _scenario, const f32 _offset[3])
{
    const f32 at[3] = {_scenario.playerStart[0] + _offset[0], _scenario.playerStart[1] + _offset[1],
                       _scenario.playerStart[2] + _offset[2]};
    return TOOL_ScenarioVector(at);
}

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
    sons.push_back(TOOL_WeaponChildText(son(next, "NOD_NPC_Gun", 5.0f), "gun", TOOL_NPCGunDescriptionText(Gun())));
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

std::string TOOL_BattleThreads(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    return "Setup.patrolSeconds = " + Number(PATROL_SECONDS) + "\n" + TOOL_SampleScript("battle.lua") + "\n";
}

std::string TOOL_BattleStartUp(const TOOL_Scenario& _scenario)
{
    std::string s;
    // The areas.
    s += "    Battle.MakeArea = function(name, centre, radius)\n";
    s += "        local area = Node_CreateNode(nil, 'NOD_PatrolArea', name)\n";
    s += "        Node_AddSon(Scene.root, area)\n";
    s += "        Node_EnterSimulation(area)\n";
    s += "        PatrolArea_SetPosition(area, centre)\n";
    s += "        PatrolArea_SetRadius(area, radius)\n";
    s += "        PatrolArea_SetMinZ(area, " + Number(AREA_MIN_Z) + ")\n";
    s += "        PatrolArea_SetMaxZ(area, " + Number(AREA_MAX_Z) + ")\n";
    s += "    end\n";
    s += "    Battle.MakeArea('field1', " + Offset(_scenario, DEFENDED) + ", " + Number(DEFENDED_RADIUS) + ")\n";
    s += "    Battle.MakeArea('field2', " + Offset(_scenario, RAIDED) + ", " + Number(RAIDED_RADIUS) + ")\n";
    // The raiders.
    const f32* const raiders[] = {RAIDER1, RAIDER2};
    for (s32 i = 0; i < 2; ++i) {
        const std::string name = "raider" + std::to_string(i + 1);
        const std::string node = "Battle." + name;
        s += "    " + node + " = Node_CreateNode(nil, 'NOD_Vessel', '" + name + "')\n";
        s += "    Node_AddSon(Scene.root, " + node + ")\n";
        s += "    Body_SetPosition(" + node + ", " + Offset(_scenario, raiders[i]) + ")\n";
        s += "    Node_ParseIniFile(" + node + ", 'osd\\\\armed\\\\raider.osd')\n";
        s += "    Node_EnterSimulation(" + node + ")\n";
        s += "    Vessel_CollisionObjects(" + node + ", 1)\n";
        s += "    Vessel_CollisionTerrain(" + node + ", 1)\n";
        s += "    Vessel_AvoidanceObjects(" + node + ", 1)\n";
        s += "    Vessel_AvoidanceTerrain(" + node + ", 1)\n";
        s += "    Turret_SetAngleArea(Node_Find(nil, '/" + name + "/turret'), 60, -10, 45)\n";
    }
    s += "    Turret_SetAngleArea(Node_Find(nil, '/building1/turret'), 170, -10, 45)\n";
    // Who guards which area, and the fights.
    s += "    Battle.areas = { ['/vessel1'] = '/field1', ['/vessel2'] = '/field1', ['/vehicle1'] = '/field1',\n";
    s += "        ['/raider1'] = '/field2', ['/raider2'] = '/field2' }\n";
    s += "    local function Defend(node)\n";
    s += "        Vessel_AttackPatrol(node, " + Number(DEFENDER_RANGE) + ", 'raider', '', '', '', '/field1')\n";
    s += "        Vessel_AttackTurrets(node, 'tur', 'raider', '', '', '')\n";
    s += "    end\n";
    s += "    local function Raid(node)\n";
    s += "        Vessel_AttackPatrol(node, " + Number(RAIDER_RANGE) +
         ", 'vessel', 'vehicle', 'building', '', '/field2')\n";
    s += "    end\n";
    s += "    local function RaidTurrets(turret)\n";
    s += "        local path = Node_GetPath(turret)\n";
    s += "        Vessel_AttackTurrets(Node_Find(nil, string.sub(path, 1, string.find(path, '/', 2) - 1)), 'tur', "
         "'vessel', 'vehicle', 'building', '')\n";
    s += "    end\n";
    s += "    Battle.fights['/vessel1'] = Defend\n";
    s += "    Battle.fights['/vessel2'] = Defend\n";
    s += "    Battle.fights['/vehicle1'] = function(node)\n";
    s += "        Vehicle_AttackPatrol(node, " + Number(VEHICLE_RANGE) + ", 'raider', '', '', '', '/field1')\n";
    s += "    end\n";
    s += "    Battle.fights['/building1/turret'] = function(node)\n";
    s += "        Turret_ComplexAttack(node, " + Number(SENTRY_RANGE) + ", 'raider', '', '', '')\n";
    s += "    end\n";
    s += "    Battle.fights['/raider1'] = function(node)\n";
    s += "        Raid(node)\n";
    s += "        Vessel_SetPrimaryTarget(node, Node_Find(nil, '/vessel2'))\n";
    s += "    end\n";
    s += "    Battle.fights['/raider2'] = Raid\n";
    s += "    Battle.fights['/raider1/turret'] = RaidTurrets\n";
    s += "    Battle.fights['/raider2/turret'] = RaidTurrets\n";
    // The threads; vessel1 and the building's turret keep the watcher's thread of the ordered
    // scene, which answers as the fighters do.
    s += "    Battle.threads = {}\n";
    s += "    for _, path in ipairs({'/vessel2', '/vehicle1', '/vessel1/turret', '/vessel2/turret', '/raider1/turret', "
         "'/raider2/turret'}) do\n";
    s += "        Battle.threads[#Battle.threads + 1] = Thread_Bind(Node_Find(nil, path), Fighter)\n";
    s += "    end\n";
    s += "    for _, raider in ipairs({Battle.raider1, Battle.raider2}) do\n";
    s += "        Battle.threads[#Battle.threads + 1] = Thread_Bind(raider, Raider)\n";
    s += "        Body_ActivateShieldGuard(raider)\n";
    s += "        Body_RequestKinInfo(raider, 0.5)\n";
    s += "    end\n";
    // The first orders: the bodies fight at once; the raiders' turrets first follow the weak
    // vessel until it is gone, or sweep on a patrol; the building's turret fights once its watch
    // saw a vessel.
    s += "    for _, path in ipairs({'/vessel1', '/vessel2', '/vehicle1', '/raider1', '/raider2'}) do\n";
    s += "        Battle.Fight(Node_Find(nil, path))\n";
    s += "    end\n";
    s += "    Turret_Follow(Node_Find(nil, '/raider1/turret'), Armed.vessel1, 0)\n";
    s += "    Turret_Follow(Node_Find(nil, '/raider2/turret'), Armed.vessel2, " + Number(PATROL_SECONDS) + ")\n";
    return s;
}

std::string TOOL_BattleLog() { return "        Battle.Log()\n"; }

std::vector<std::pair<std::string, std::string>> TOOL_BattleFiles(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    std::vector<std::pair<std::string, std::string>> files;
    TOOL_VesselDescription raider;
    raider.attackBehaviour = TOOL_BattleVesselAttack();
    raider.children = TOOL_BattleVesselSons(false);
    files.emplace_back(std::string("vfx/") + RAIDER_FILE, TOOL_VesselDescriptionText(raider));
    TOOL_TurretGunDescription turretGun;
    turretGun.gun = Gun();
    files.emplace_back(std::string("vfx/") + TURRET_GUN_FILE, TOOL_TurretGunDescriptionText(turretGun));
    return files;
}
