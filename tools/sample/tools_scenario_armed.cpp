// The armed scene: "/player1" a player with its cockpit, launchers and three guns, two vessels
// ahead of it (one with a weak shield), a vehicle with its turret and wheels on the ground, an
// attackable building with a turret, and a trigger; a pilot thread plays the player's inputs
// from a timed table, a director moves the camera from the player's eyes to following it and
// then to the patrolling vessel, and a probe counts what the fight makes. The armed bodies carry
// the battle's attack sections and guns (tools_scenario_battle.cpp), which gives them orders.
#include <algorithm>
#include <array>

#include "tools_guns.h"
#include "tools_launch.h"
#include "tools_player.h"
#include "tools_sample_scripts.h"
#include "tools_scenario_local.h"
#include "tools_turret.h"
#include "tools_vessel.h"

namespace
{
// Offsets from the player's start: the nose looks along +y.
constexpr f32 WEAK_VESSEL[3] = {0.0f, 40.0f, 0.0f};
constexpr f32 STRONG_VESSEL[3] = {10.0f, 75.0f, 3.0f};
constexpr f32 VEHICLE[2] = {-18.0f, 55.0f};
constexpr f32 BUILDING[2] = {26.0f, 70.0f};

const char* const PLAYER_FILE = "osd/player/player.osd";
const char* const COCKPIT_FILE = "osd/player/cockpit.osd";
const char* const VESSEL_WEAK_FILE = "osd/armed/vessel_weak.osd";
const char* const VESSEL_FILE = "osd/armed/vessel.osd";
const char* const VEHICLE_FILE = "osd/armed/vehicle.osd";
const char* const BUILDING_FILE = "osd/armed/building1.osd";

// The pilot's inputs: (scene second, command, pressed, value).
struct Input
{
    f32 at;
    const char* command;
    u32 pressed;
    f32 value;
};
constexpr Input INPUTS[] = {
    {0.10f, "pfire", 1, 0.0f},       {0.20f, "incspeed", 1, 0.0f}, {0.50f, "incspeed", 0, 0.0f},
    {1.20f, "launch", 1, 0.0f},      {1.30f, "launch", 0, 0.0f},   {1.60f, "pfire", 0, 0.0f},
    {1.70f, "cyclegun", 1, 0.0f},    {1.75f, "cyclegun", 0, 0.0f}, {1.80f, "pfire", 1, 0.0f},
    {2.20f, "sfire", 1, 0.0f},       {2.60f, "sfire", 0, 0.0f},    {2.80f, "ejectbuzzer", 1, 0.0f},
    {2.85f, "ejectbuzzer", 0, 0.0f}, {3.40f, "pfire", 0, 0.0f},    {3.50f, "head", 1, 0.5f},
    {3.90f, "head", 0, 0.0f},        {4.00f, "pitch", 1, 0.3f},    {4.30f, "pitch", 0, 0.0f},
};
// The director: the camera looks from the player, follows it, then follows the patrolling
// vessel of the ordered scene. The player's
// frame is there from its second step on: the camera starts on its loop until then.
constexpr f32 LOOK_AT = 0.1f;
constexpr f32 FOLLOW_AT = 1.5f;
constexpr f32 FLY_AT = 3.0f;

std::string Path(std::string _name)
{
    std::replace(_name.begin(), _name.end(), '/', '\\');
    return "'" + [&] {
        std::string doubled;
        for (char c : _name) {
            if (c == '\\')
                doubled += '\\';
            doubled += c;
        }
        return doubled;
    }() + "'";
}

std::array<f32, 3> At(const TOOL_Scenario& _scenario, const f32 _offset[3])
{
    return {_scenario.playerStart[0] + _offset[0], _scenario.playerStart[1] + _offset[1],
            _scenario.playerStart[2] + _offset[2]};
}

std::array<f32, 3> OnGround(const TOOL_Scenario& _scenario, const f32 _offset[2], f32 _halfHeight)
{
    const f32 x = _scenario.playerStart[0] + _offset[0], y = _scenario.playerStart[1] + _offset[1];
    return {x, y, TOOL_ScenarioGround(_scenario.terrainDirectory, x, y) + _halfHeight};
}

// A body of _className under the root, placed, described and entered.
std::string Body(const char* _className, const char* _name, const char* _file, const std::array<f32, 3>& _at)
{
    std::string s;
    s += "    Armed." + std::string(_name) + " = Node_CreateNode(nil, '" + _className + "', '" + _name + "')\n";
    s += "    Node_AddSon(Scene.root, Armed." + std::string(_name) + ")\n";
    s += "    Body_SetPosition(Armed." + std::string(_name) + ", " + TOOL_ScenarioVector(_at.data()) + ")\n";
    s += "    Node_ParseIniFile(Armed." + std::string(_name) + ", " + Path(_file) + ")\n";
    s += "    Node_EnterSimulation(Armed." + std::string(_name) + ")\n";
    return s;
}

TOOL_VesselDescription Vessel(bool _weak)
{
    TOOL_VesselDescription description;
    description.buzzerParam = TOOL_BuzzerParamSection{60.0f, 0.3f, 1.0f, 3};
    description.attackBehaviour = TOOL_BattleVesselAttack();
    description.children = TOOL_BattleVesselSons(true);
    // The weak one breaks into the pieces of the player's visual when it dies.
    if (_weak)
        description.visual = {"", "pla_zaredodoviv.ash"};
    if (_weak)
        for (s32 face = 0; face < 6; ++face)
            description.shield.faceIn[face] = description.shield.faceInMax[face] = 2;
    return description;
}
}  // namespace

std::string TOOL_ArmedThreads(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    std::string s;
    s += "Setup.lookAt = " + TOOL_ScenarioNumber(LOOK_AT) + "\n";
    s += "Setup.followAt = " + TOOL_ScenarioNumber(FOLLOW_AT) + "\n";
    s += "Setup.flyAt = " + TOOL_ScenarioNumber(FLY_AT) + "\n";
    s += "Setup.torpedoAhead = " + TOOL_ScenarioNumber(TOOL_BATTLE_TORPEDO_AHEAD) + "\n";
    s += "PilotInputs = {\n";
    for (const Input& input : INPUTS)
        s += "    {" + TOOL_ScenarioNumber(input.at) + ", '" + input.command + "', " + std::to_string(input.pressed) +
             ", " + TOOL_ScenarioNumber(input.value) + "},\n";
    s += "}\n\n";
    return s + TOOL_SampleScript("armed.lua") + "\n";
}

std::string TOOL_ArmedStartUp(const TOOL_Scenario& _scenario)
{
    std::string s;
    s += "    Armed = {}\n";
    s += "    Game_SetPlayer(Scene.root, '/player1')\n";
    for (const char* weapon : {"vendetta1", "flak", "sizzler"})
        s += "    Player_AddWeapon(Scene.player1, '" + std::string(weapon) + "')\n";
    s += Body("NOD_Vessel", "vessel1", VESSEL_WEAK_FILE, At(_scenario, WEAK_VESSEL));
    s += Body("NOD_Vessel", "vessel2", VESSEL_FILE, At(_scenario, STRONG_VESSEL));
    s += Body("NOD_Vehicle", "vehicle1", VEHICLE_FILE, OnGround(_scenario, VEHICLE, TOOL_VEHICLE_SIZE[2] * 0.5f));
    s += Body("NOD_Generic", "building1", BUILDING_FILE, OnGround(_scenario, BUILDING, TOOL_BUILDING_SIZE[2] * 0.5f));
    s += "    Armed.trigger1 = Node_CreateNode(nil, 'NOD_Trigger', 'trigger1')\n";
    s += "    Node_AddSon(Scene.root, Armed.trigger1)\n";
    s += "    Node_EnterSimulation(Armed.trigger1)\n";
    // The switches, sent as a mission script sends them; the battle gives the orders.
    for (const char* vessel : {"vessel1", "vessel2"}) {
        const std::string v = std::string("Armed.") + vessel;
        s += "    Vessel_CollisionObjects(" + v + ", 1)\n";
        s += "    Vessel_CollisionTerrain(" + v + ", 1)\n";
        s += "    Vessel_AvoidanceObjects(" + v + ", 1)\n";
        s += "    Vessel_AvoidanceTerrain(" + v + ", 1)\n";
        s += "    Vessel_NonCollideAvoid(" + v + ", Armed.building1, Armed.vehicle1)\n";
    }
    s += "    Vehicle_CollisionObjects(Armed.vehicle1, 1)\n";
    s += "    Vehicle_CollisionTerrain(Armed.vehicle1, 1)\n";
    s += "    Vehicle_AvoidanceObjects(Armed.vehicle1, 1)\n";
    s += "    Vehicle_AvoidanceTerrain(Armed.vehicle1, 1)\n";
    s += "    Vehicle_NonCollideAvoid(Armed.vehicle1, Armed.building1, Armed.vessel1)\n";
    for (const char* turret : {"/vessel1/turret", "/vessel2/turret", "/vehicle1/Turm1", "/building1/turret"})
        s += "    Turret_SetAngleArea(Node_Find(nil, '" + std::string(turret) + "'), 30, -10, 45)\n";
    return s;
}

std::string TOOL_ArmedLog()
{
    return "        Script_Log('armed: bullets ' .. ArmedProbe.bullets .. ' launched ' .. ArmedProbe.launched .. "
           "' debris ' .. ArmedProbe.debris .. ' gone ' .. ArmedProbe.gone)\n";
}

std::vector<std::pair<std::string, std::string>> TOOL_ArmedFiles(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    std::vector<std::pair<std::string, std::string>> files;
    auto add = [&](std::vector<std::pair<std::string, std::string>> _more) {
        for (auto& file : _more)
            files.push_back(std::move(file));
    };
    add(TOOL_PlayerFiles());
    add(TOOL_GunFiles());
    add(TOOL_ArmedBodyFiles());
    add(TOOL_TurretFiles());
    const std::string vfx = "vfx/";
    TOOL_PlayerDescription player;
    player.children = TOOL_PlayerChildren(COCKPIT_FILE);
    files.emplace_back(vfx + PLAYER_FILE, TOOL_PlayerDescriptionText(player));
    files.emplace_back(vfx + COCKPIT_FILE, TOOL_CockpitDescriptionText({}));
    files.emplace_back(vfx + VESSEL_WEAK_FILE, TOOL_VesselDescriptionText(Vessel(true)));
    files.emplace_back(vfx + VESSEL_FILE, TOOL_VesselDescriptionText(Vessel(false)));
    TOOL_VehicleDescription vehicle;
    vehicle.children = TOOL_VehicleWheelChildren(1);
    TOOL_TurretDescription turm = TOOL_BattleTurret(TOOL_TURRET_GUN);
    turm.turretName = "Turm1";
    vehicle.attackBehaviour = TOOL_BattleVehicleAttack();
    const f32 hullTop[3] = {0.0f, 0.0f, TOOL_VEHICLE_SIZE[2]};
    vehicle.children.insert(vehicle.children.begin(), TOOL_TurretChildText(0, turm, hullTop));
    files.emplace_back(vfx + VEHICLE_FILE, TOOL_VehicleDescriptionText(vehicle));
    TOOL_GenericDescription building;
    building.attackable = true;
    const f32 roof[3] = {0.0f, 0.0f, TOOL_BUILDING_SIZE[2] * 0.5f + 1.0f};
    building.children = TOOL_TurretChildText(0, TOOL_BattleTurret(TOOL_TURRET_GUN), roof);
    files.emplace_back(vfx + BUILDING_FILE, TOOL_GenericDescriptionText(building));
    files.push_back(TOOL_PrelitMeshFile("building1"));
    return files;
}
