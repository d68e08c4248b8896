// The armed scene's data (armed.lua makes it): where the two vessels, the vehicle and the
// building stand, the files that describe them, and the pilot's timed inputs; and the files
// their nodes read. The armed bodies carry the battle's attack sections and guns
// (tools_scenario_battle.cpp), which gives them orders.
#include <array>

#include "tools_guns.h"
#include "tools_launch.h"
#include "tools_player.h"
#include "tools_scenario_local.h"
#include "tools_turret.h"
#include "tools_vessel.h"

namespace
{
// Offsets from the player's start: the nose looks along +y.
constexpr f32 WEAK_VESSEL[3] = {0.0f, 40.0f, 0.0f};
// Both vessels take a full (x, y, z) offset through TOOL_ScenarioAt, while the vehicle and the
// building below give only (x, y) and get their height from the ground.
constexpr f32 STRONG_VESSEL[3] = {10.0f, 75.0f, 3.0f};
constexpr f32 VEHICLE[2] = {-18.0f, 55.0f};
constexpr f32 BUILDING[2] = {26.0f, 70.0f};

// Each path is used twice: bare, as a Setup.files entry in TOOL_ArmedData, and with "vfx/" in
// front, as the name of the file TOOL_ArmedFiles writes, so changing one changes both.
const char* const PLAYER_FILE = "osd/player/player.osd";
const char* const COCKPIT_FILE = "osd/player/cockpit.osd";
const char* const VESSEL_WEAK_FILE = "osd/armed/vessel_weak.osd";
const char* const VESSEL_FILE = "osd/armed/vessel.osd";
const char* const VEHICLE_FILE = "osd/armed/vehicle.osd";
const char* const BUILDING_FILE = "osd/armed/building1.osd";

// The pilot's inputs: (scene second, command, pressed, value).
struct Input
{
    // The entries of INPUTS are listed in rising time.
    f32 at;
    const char* command;
    // 1 for a press and 0 for a release; value is non-zero only on the presses of head and pitch.
    u32 pressed;
    f32 value;
};
// Every press is followed by its release: pfire is held from 0.10 to 1.60, released for the
// cyclegun tap at 1.70, then held again from 1.80 to 3.40, so sfire and ejectbuzzer happen while
// it is down.
constexpr Input INPUTS[] = {
    {0.10f, "pfire", 1, 0.0f},       {0.20f, "incspeed", 1, 0.0f}, {0.50f, "incspeed", 0, 0.0f},
    {1.20f, "launch", 1, 0.0f},      {1.30f, "launch", 0, 0.0f},   {1.60f, "pfire", 0, 0.0f},
    {1.70f, "cyclegun", 1, 0.0f},    {1.75f, "cyclegun", 0, 0.0f}, {1.80f, "pfire", 1, 0.0f},
    {2.20f, "sfire", 1, 0.0f},       {2.60f, "sfire", 0, 0.0f},    {2.80f, "ejectbuzzer", 1, 0.0f},
    {2.85f, "ejectbuzzer", 0, 0.0f}, {3.40f, "pfire", 0, 0.0f},    {3.50f, "head", 1, 0.5f},
    {3.90f, "head", 0, 0.0f},        {4.00f, "pitch", 1, 0.3f},    {4.30f, "pitch", 0, 0.0f},
};
// Both vessels share the buzzer parameters, the battle's attack section and the sons with a buzzer
// launcher; only the weak one changes its visual and shield.
TOOL_VesselDescription Vessel(bool _weak)
{
    TOOL_VesselDescription description;
    description.buzzerParam = TOOL_BuzzerParamSection{60.0f, 0.3f, 1.0f, 3};
    description.attackBehaviour = TOOL_BattleVesselAttack();
    // With true the sons are the torpedo launcher, the buzzer launcher, the gun and the turret,
    // with indices 0 to 3.
    description.children = TOOL_BattleVesselSons(true);
    // The weak one breaks into the pieces of the player's visual when it dies.
    if (_weak)
        description.visual = {"", "pla_zaredodoviv.ash"};
    // All six faces get 2 as both current and maximum value; the strong vessel keeps the shield
    // its description starts with.
    if (_weak)
        for (s32 face = 0; face < 6; ++face)
            description.shield.faceIn[face] = description.shield.faceInMax[face] = 2;
    return description;
}
}  // namespace

// Setup fields, files and places come out in the order they are added here.
void TOOL_ArmedData(const TOOL_Scenario& _scenario, TOOL_ScenarioData& _data)
{
    // The same constant sets the torpedo launcher's y in TOOL_BattleVesselSons, so the script and
    // the descriptions agree on it.
    _data.Number("torpedoAhead", TOOL_BATTLE_TORPEDO_AHEAD);
    // Each input becomes a line like {at, 'pfire', 1, value}; the command sits in single quotes,
    // so a command must not contain one.
    std::string inputs = "{\n";
    for (const Input& input : INPUTS)
        inputs += "        {" + TOOL_ScenarioNumber(input.at) + ", '" + input.command + "', " +
                  std::to_string(input.pressed) + ", " + TOOL_ScenarioNumber(input.value) + "},\n";
    _data.Text("pilotInputs", inputs + "    }");
    _data.File("player", PLAYER_FILE);
    _data.File("vessel1", VESSEL_WEAK_FILE);
    _data.File("vessel2", VESSEL_FILE);
    _data.File("vehicle1", VEHICLE_FILE);
    _data.File("building1", BUILDING_FILE);
    // The vehicle and the building are lifted by half their height above the ground at their (x,
    // y).
    _data.Place("vessel1", TOOL_ScenarioAt(_scenario, WEAK_VESSEL));
    _data.Place("vessel2", TOOL_ScenarioAt(_scenario, STRONG_VESSEL));
    _data.Place("vehicle1", TOOL_ScenarioOnGround(_scenario, VEHICLE, TOOL_VEHICLE_SIZE[2] * 0.5f));
    _data.Place("building1", TOOL_ScenarioOnGround(_scenario, BUILDING, TOOL_BUILDING_SIZE[2] * 0.5f));
}

// The shared files come first, then the scene's own descriptions; _scenario is not read.
std::vector<std::pair<std::string, std::string>> TOOL_ArmedFiles(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    std::vector<std::pair<std::string, std::string>> files;
    // Each pair is moved out of the vector a helper returned into files.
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
    // The vehicle's turret is named "Turm1" and sits at the top of the hull, TOOL_VEHICLE_SIZE[2]
    // above its origin.
    TOOL_TurretDescription turm = TOOL_BattleTurret(TOOL_TURRET_GUN);
    turm.turretName = "Turm1";
    vehicle.attackBehaviour = TOOL_BattleVehicleAttack();
    const f32 hullTop[3] = {0.0f, 0.0f, TOOL_VEHICLE_SIZE[2]};
    // Inserted at the front with index 0, so it comes before the wheel children.
    vehicle.children.insert(vehicle.children.begin(), TOOL_TurretChildText(0, turm, hullTop));
    files.emplace_back(vfx + VEHICLE_FILE, TOOL_VehicleDescriptionText(vehicle));
    TOOL_GenericDescription building;
    building.attackable = true;
    // The building is attackable and carries one gun turret as child 0.
    building.children = TOOL_BuildingTurretChildText(0, TOOL_BattleTurret(TOOL_TURRET_GUN));
    files.emplace_back(vfx + BUILDING_FILE, TOOL_GenericDescriptionText(building));
    // The building's prelit mesh is written beside its description.
    files.push_back(TOOL_PrelitMeshFile("building1"));
    return files;
}
