// The armed scene of TOOL_Scenario::armed: its script pieces and the files its nodes read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools_scenario.h"
#include "tools_turret.h"
#include "tools_vehicleattack.h"
#include "tools_vesselattack.h"

// Lua number and vector literals as the scenario script writes them.
std::string TOOL_ScenarioNumber(f32 _value);
std::string TOOL_ScenarioVector(const f32 _value[3]);
// The ground height of the scenario's terrain at (_x, _y): the highest of the four samples
// around the point.
f32 TOOL_ScenarioGround(const TOOL_TerrainDirectory& _terrain, f32 _x, f32 _y);

// The tables and threads of the armed scene (defined before __StartUp).
std::string TOOL_ArmedThreads(const TOOL_Scenario& _scenario);
// What the armed scene makes (the body of ArmedStartUp), after the scene's nodes entered the
// simulation; the pilot, the probe and a director are bound apart.
std::string TOOL_ArmedStartUp(const TOOL_Scenario& _scenario);
// The line the end timer logs: "[LOG] armed: bullets B torpedoes T buzzers Z debris D gone G".
std::string TOOL_ArmedLog();
// The descriptions, meshes and sounds the armed scene's nodes read.
std::vector<std::pair<std::string, std::string>> TOOL_ArmedFiles(const TOOL_Scenario& _scenario);

// The ordered scene beside the fight (with the armed scene): bodies under orders, watches,
// mines, glows and the story. Its threads go before __StartUp, its start-up after the armed
// scene's; its end line is "[LOG] orders: <kind> <count> ..." with a count per notification
// kind.
std::string TOOL_OrdersThreads(const TOOL_Scenario& _scenario);
std::string TOOL_OrdersStartUp(const TOOL_Scenario& _scenario);
std::string TOOL_OrdersLog();
std::vector<std::pair<std::string, std::string>> TOOL_OrdersFiles(const TOOL_Scenario& _scenario);

// The battle of the armed scene: raiders against the armed bodies, each side attacking the
// other's names. Its threads go between the armed scene's and the ordered scene's (whose
// watcher state answers as the battle's fighters do), its start-up after both; its end line is
// "[LOG] battle: <kind> <count> ... shots S torpedoes T" with a count per attack notification
// kind, the computer-driven guns' rounds and the torpedoes the computer-driven vessels launched.
std::string TOOL_BattleThreads(const TOOL_Scenario& _scenario);
std::string TOOL_BattleStartUp(const TOOL_Scenario& _scenario);
std::string TOOL_BattleLog();
std::vector<std::pair<std::string, std::string>> TOOL_BattleFiles(const TOOL_Scenario& _scenario);
// What the armed bodies of both sides carry: the attack sections, the guns (bullet type 0, which
// no player gun fires), turrets with such a gun, and a vessel's sons (torpedo launcher ahead of
// the bow at TOOL_BATTLE_TORPEDO_AHEAD, buzzer launcher when asked, gun, turret).
inline constexpr f32 TOOL_BATTLE_TORPEDO_AHEAD = 8.0f;
TOOL_VesselAttackSection TOOL_BattleVesselAttack();
TOOL_VehicleAttackSection TOOL_BattleVehicleAttack();
TOOL_TurretDescription TOOL_BattleTurret(TOOL_TurretMount _mount);
std::vector<std::string> TOOL_BattleVesselSons(bool _buzzers);
