// The parts of the scenario writer: the data the scene's Lua sources read, as the script writes
// it, and for each part of the armed scene (TOOL_Scenario::armed) its data and the files its
// nodes read.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "tools_scenario.h"
#include "tools_turret.h"
#include "tools_vehicleattack.h"
#include "tools_vesselattack.h"

// The data the scene's Lua sources read, as the scenario script writes it before them: fields of
// the table Setup (numbers, flags, lists), of Setup.files (data paths) and of the table Places
// (positions and lists of positions), each as its Lua text in the order added.
struct TOOL_ScenarioData
{
    std::vector<std::pair<std::string, std::string>> setup;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> places;

    void Number(const char* _name, f32 _value);
    void Flag(const char* _name, bool _value);
    void Text(const char* _name, std::string _lua);  // a field of Setup as Lua text
    void File(const char* _name, const std::string& _path);
    void Place(const char* _name, const std::array<f32, 3>& _at);
    void Places(const char* _name, const std::vector<std::array<f32, 3>>& _points);
};

// A Lua number literal that reads back as the same f32.
std::string TOOL_ScenarioNumber(f32 _value);
// A data path as a Lua string literal, '\'-separated as the scripts name it.
std::string TOOL_ScenarioPath(const std::string& _path);
// The ground height of the scenario's terrain at (_x, _y): the highest of the four samples
// around the point.
f32 TOOL_ScenarioGround(const TOOL_TerrainDirectory& _terrain, f32 _x, f32 _y);
// The place at _offset from the player's start (its nose looks along +y).
std::array<f32, 3> TOOL_ScenarioAt(const TOOL_Scenario& _scenario, const f32 _offset[3]);
// The place at the (x, y) _offset from the player's start, _lift above the ground there.
std::array<f32, 3> TOOL_ScenarioOnGround(const TOOL_Scenario& _scenario, const f32 _offset[2], f32 _lift);

// The armed scene (armed.lua): the pilot's inputs, the bodies' files and places.
void TOOL_ArmedData(const TOOL_Scenario& _scenario, TOOL_ScenarioData& _data);
// The descriptions, meshes and sounds the armed scene's nodes read.
std::vector<std::pair<std::string, std::string>> TOOL_ArmedFiles(const TOOL_Scenario& _scenario);

// The ordered scene beside the fight (orders.lua): bodies under orders, watches, mines, glows
// and the story; its paths, positions, areas and files.
void TOOL_OrdersData(const TOOL_Scenario& _scenario, TOOL_ScenarioData& _data);
std::vector<std::pair<std::string, std::string>> TOOL_OrdersFiles(const TOOL_Scenario& _scenario);

// The battle of the armed scene (battle.lua): raiders against the armed bodies; the raiders' and
// the areas' places and the raiders' file.
void TOOL_BattleData(const TOOL_Scenario& _scenario, TOOL_ScenarioData& _data);
std::vector<std::pair<std::string, std::string>> TOOL_BattleFiles(const TOOL_Scenario& _scenario);
// What the armed bodies of both sides carry: the attack sections, the guns (bullet type 0, which
// no player gun fires), turrets with such a gun, and a vessel's sons (torpedo launcher ahead of
// the bow at TOOL_BATTLE_TORPEDO_AHEAD, buzzer launcher when asked, gun, turret).
inline constexpr f32 TOOL_BATTLE_TORPEDO_AHEAD = 8.0f;
TOOL_VesselAttackSection TOOL_BattleVesselAttack();
TOOL_VehicleAttackSection TOOL_BattleVehicleAttack();
TOOL_TurretDescription TOOL_BattleTurret(TOOL_TurretMount _mount);
std::vector<std::string> TOOL_BattleVesselSons(bool _buzzers);
