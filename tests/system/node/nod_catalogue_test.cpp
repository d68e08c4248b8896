// The catalogue against its own transcription: ids, script names, class names and argument
// types of every message kind; the registry's order and its fatal errors; every argument
// list written and read back, generically and through each kind's typed forms; the builders and
// typed readers other modules call by name, and what the typed forms refuse to compile.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "nod_message.h"
#include "nod_node.h"
#include "test_dir.h"
#include "tools_bytes.h"

namespace
{
// A hand transcription of one catalogue kind, compared field by field with the prototype the
// catalogue registers under the same id. ROWS runs in ascending id order, and LastRowId and the
// registry-order test depend on that order.
struct Row
{
    // Message id. Ids are unique in ROWS and grouped by family in thousands, with gaps such as
    // 9002 that no kind uses.
    u32 id;
    // The name the prototype reports through GetName, without any class prefix.
    const char* scriptName;
    // The RTI class behind the kind, usually "NOD_" plus the script name. Turret_ rows map to
    // NOD_Turret_Base_ classes, and Dialog_, Room_, Station_, Area_ and the 32000-range Character_
    // rows map to NOD_Story_ classes.
    const char* className;
    // Type codes of the incoming arguments in order, using the legend above; empty when the kind
    // takes none.
    std::vector<s32> in;
    // Type codes of the reply's arguments; empty when the kind replies with no values.
    std::vector<s32> out;
};

// Type codes: 1 u8, 2 s8, 3 u16, 4 s16, 5 u32, 6 s32, 7 f32, 8 f64, 9 vector, 10 path,
// 11 name, 12 class name, 13 node reference.
const Row ROWS[] = {
    {1000, "Body_SetPosition", "NOD_Body_SetPosition", {9}, {}},
    {1001, "Body_SetOrientation", "NOD_Body_SetOrientation", {9}, {}},
    {1002, "Body_GetPosition", "NOD_Body_GetPosition", {}, {9}},
    {1003, "Body_SetMesh", "NOD_Body_SetMesh", {12}, {}},
    {1004, "Body_SetCS", "NOD_Body_SetCS", {9, 9}, {}},
    {1005, "Body_RequestShotHits", "NOD_Body_RequestShotHits", {}, {}},
    {1006, "Body_RejectShotHits", "NOD_Body_RejectShotHits", {}, {}},
    {1007, "Body_InformShotHit", "NOD_Body_InformShotHit", {13, 13}, {}},
    {1008, "Body_SetKineticShield", "NOD_Body_SetKineticShield", {2, 7}, {}},
    {1009, "Body_GetKineticShield", "NOD_Body_GetKineticShield", {2}, {7}},
    {1010, "Body_SetBioShield", "NOD_Body_SetBioShield", {7}, {}},
    {1011, "Body_GetBioShield", "NOD_Body_GetBioShield", {}, {7}},
    {1012, "Body_SetEmpShield", "NOD_Body_SetEmpShield", {7}, {}},
    {1013, "Body_GetEmpShield", "NOD_Body_GetEmpShield", {}, {7}},
    {1014, "Body_ActivateShieldGuard", "NOD_Body_ActivateShieldGuard", {}, {}},
    {1015, "Body_DeactivateShieldGuard", "NOD_Body_DeactivateShieldGuard", {}, {}},
    {1016, "Body_ObjectDestroyed", "NOD_Body_ObjectDestroyed", {}, {}},
    {1017, "Body_RequestKinInfo", "NOD_Body_RequestKinInfo", {7}, {}},
    {1018, "Body_RejectKinInfo", "NOD_Body_RejectKinInfo", {}, {}},
    {1019, "Body_KinShieldBarrierReached", "NOD_Body_KinShieldBarrierReached", {7}, {}},
    {1020, "Body_RequestEmpInfo", "NOD_Body_RequestEmpInfo", {7}, {}},
    {1021, "Body_RejectEmpInfo", "NOD_Body_RejectEmpInfo", {}, {}},
    {1022, "Body_EmpShieldBarrierReached", "NOD_Body_EmpShieldBarrierReached", {7}, {}},
    {1023, "Body_RequestBioInfo", "NOD_Body_RequestBioInfo", {7}, {}},
    {1024, "Body_RejectBioInfo", "NOD_Body_RejectBioInfo", {}, {}},
    {1025, "Body_BioShieldBarrierReached", "NOD_Body_BioShieldBarrierReached", {7}, {}},
    {1026, "Body_InformEnemies", "NOD_Body_InformEnemies", {7, 11, 11, 11, 11}, {}},
    {1027, "Body_RejectEnemies", "NOD_Body_RejectEnemies", {}, {}},
    {1028, "Body_EnemyArrival", "NOD_Body_EnemyArrival", {}, {}},
    {1029, "Body_InformEnemyPatrol", "NOD_Body_InformEnemyPatrol", {7, 11, 11, 11, 11, 10}, {}},
    {1030, "Body_RejectEnemyPatrol", "NOD_Body_RejectEnemyPatrol", {}, {}},
    {1031, "Body_EnemyArrivalPatrol", "NOD_Body_EnemyArrivalPatrol", {}, {}},
    {2000, "Script_SetScript", "NOD_Script_SetScript", {12}, {}},
    {2001, "Script_BindThread", "NOD_Script_BindThread", {13}, {6}},
    {2002, "Script_SetTimer", "NOD_Script_SetTimer", {6, 7}, {6}},
    {2003, "Script_UnBindThread", "NOD_Script_UnBindThread", {6, 13}, {}},
    {2004, "Script_StopTimer", "NOD_Script_StopTimer", {6, 6}, {}},
    {3000, "ParticleEmitter_SetLifeTime", "NOD_ParticleEmitter_SetLifeTime", {7}, {}},
    {3001, "ParticleEmitter_SetAccelerationOffset", "NOD_ParticleEmitter_SetAccelerationOffset", {9}, {}},
    {3002, "ParticleEmitter_SetFriction", "NOD_ParticleEmitter_SetFriction", {9}, {}},
    {3003, "ParticleEmitter_SetPPS", "NOD_ParticleEmitter_SetPPS", {7}, {}},
    {3004, "ParticleEmitter_SetConeAngle", "NOD_ParticleEmitter_SetConeAngle", {7}, {}},
    {3005, "ParticleEmitter_SetVelocity", "NOD_ParticleEmitter_SetVelocity", {7, 7}, {}},
    {3006, "ParticleEmitter_Start", "NOD_ParticleEmitter_Start", {}, {}},
    {3007, "ParticleEmitter_Stop", "NOD_ParticleEmitter_Stop", {}, {}},
    {3008, "ParticleEmitter_SetCone", "NOD_ParticleEmitter_SetCone", {9, 9, 7, 7}, {}},
    {5000, "Node_SetName", "NOD_Node_SetName", {11}, {}},
    {5001, "Node_ParseIniFile", "NOD_Node_ParseIniFile", {12}, {}},
    {5002, "Node_EnterSimulation", "NOD_Node_EnterSimulation", {}, {}},
    {5003, "Node_LeaveSimulation", "NOD_Node_LeaveSimulation", {}, {}},
    {5004, "Node_AddSon", "NOD_Node_AddSon", {13}, {}},
    {5005, "Node_CreateNode", "NOD_Node_CreateNode", {12, 11}, {13}},
    {5006, "Node_GetName", "NOD_Node_GetName", {}, {11}},
    {5007, "Node_Find", "NOD_Node_Find", {10}, {13}},
    {5008, "Node_GetPath", "NOD_Node_GetPath", {}, {10}},
    {5009, "Node_GetNumOfSons", "NOD_Node_GetNumOfSons", {}, {3}},
    {5010, "Node_SubSon", "NOD_Node_SubSon", {13}, {13}},
    {5011, "Node_GetSon", "NOD_Node_GetSon", {6}, {13}},
    {5012, "Node_GetSonName", "NOD_Node_GetSonName", {6}, {11}},
    {5013, "Node_GetTime", "NOD_Node_GetTime", {}, {7}},
    {7000, "Camera_LookFrom", "NOD_Camera_LookFrom", {10}, {}},
    {7001, "Camera_Follow", "NOD_Camera_Follow", {10, 7, 7, 7}, {}},
    {7002, "Camera_SetRelDistance", "NOD_Camera_SetRelDistance", {7}, {}},
    {7003, "Camera_SetAbsDistance", "NOD_Camera_SetAbsDistance", {7}, {}},
    {7004, "Camera_SetRelAlpha", "NOD_Camera_SetRelAlpha", {7}, {}},
    {7005, "Camera_SetRelBeta", "NOD_Camera_SetRelBeta", {7}, {}},
    {7006, "Camera_Watch", "NOD_Camera_Watch", {10, 10, 9, 9, 5}, {}},
    {7007, "Camera_MoveSourceOffset", "NOD_Camera_MoveSourceOffset", {9, 7}, {}},
    {7008, "Camera_MoveDestiOffset", "NOD_Camera_MoveDestiOffset", {9, 7}, {}},
    {7009, "Camera_SetBackPlane", "NOD_Camera_SetBackPlane", {7}, {}},
    {7010, "Camera_SetProjection", "NOD_Camera_SetProjection", {7}, {}},
    {7011, "Camera_SetCollisionStatus", "NOD_Camera_SetCollisionStatus", {1}, {}},
    {7012, "Camera_Move", "NOD_Camera_Move", {13, 7, 7, 7, 7, 5}, {}},
    {7013, "Camera_MovePosReached", "NOD_Camera_MovePosReached", {11, 11}, {}},
    {7014, "Camera_MoveLookAt", "NOD_Camera_MoveLookAt", {13}, {}},
    {7015, "Camera_MoveSetParameters", "NOD_Camera_MoveSetParameters", {7, 7, 7}, {}},
    {7016, "Camera_SetFrontPlane", "NOD_Camera_SetFrontPlane", {7}, {}},
    {9001, "Terrain_SetPoly", "NOD_Terrain_SetPoly", {5}, {}},
    {9003, "Terrain_LoadTerrain", "NOD_Terrain_LoadTerrain", {12}, {}},
    {11000, "Game_LoadScript", "NOD_Game_LoadScript", {12}, {}},
    {11001, "Game_SetPlayer", "NOD_Game_SetPlayer", {10}, {}},
    {11002, "Game_SetCamera", "NOD_Game_SetCamera", {10}, {}},
    {11003, "Game_SetConsole", "NOD_Game_SetConsole", {10}, {}},
    {11004, "Game_LoadScenario", "NOD_Game_LoadScenario", {11}, {}},
    {11005, "Game_LoadTextures", "NOD_Game_LoadTextures", {}, {}},
    {11006, "Game_LoadFog", "NOD_Game_LoadFog", {12}, {}},
    {11007, "Game_StopTime", "NOD_Game_StopTime", {}, {}},
    {11008, "Game_StartTime", "NOD_Game_StartTime", {}, {}},
    {11009, "Game_PlayMusic", "NOD_Game_PlayMusic", {11}, {}},
    {11010, "Game_SetCausticTerrain", "NOD_Game_SetCausticTerrain", {7, 7}, {}},
    {11011, "Game_SetCausticObject", "NOD_Game_SetCausticObject", {7, 7}, {}},
    {11012, "Game_SetCausticBuilding", "NOD_Game_SetCausticBuilding", {7, 7}, {}},
    {11013, "Game_SetFog", "NOD_Game_SetFog", {7, 7}, {}},
    {11014, "Game_EndGame", "NOD_Game_EndGame", {}, {}},
    {11015, "Game_FillMode", "NOD_Game_FillMode", {5}, {}},
    {11016, "Game_SetLightCache", "NOD_Game_SetLightCache", {12, 12}, {}},
    {12000, "Light_Switch", "NOD_Light_Switch", {1}, {}},
    {12001, "Light_SetCone", "NOD_Light_SetCone", {9, 9, 7, 7}, {}},
    {12002, "Light_SetR1", "NOD_Light_SetR1", {7}, {}},
    {12003, "Light_SetR2", "NOD_Light_SetR2", {7}, {}},
    {12004, "Light_SetMode", "NOD_Light_SetMode", {11}, {}},
    {12005, "Light_SetColor", "NOD_Light_SetColor", {9, 9}, {}},
    {14001, "Vehicle_CollisionObjects", "NOD_Vehicle_CollisionObjects", {1}, {}},
    {14002, "Vehicle_CollisionTerrain", "NOD_Vehicle_CollisionTerrain", {1}, {}},
    {14003, "Vehicle_AvoidanceObjects", "NOD_Vehicle_AvoidanceObjects", {1}, {}},
    {14004, "Vehicle_AvoidanceTerrain", "NOD_Vehicle_AvoidanceTerrain", {1}, {}},
    {14005, "Vehicle_NonCollideAvoid", "NOD_Vehicle_NonCollideAvoid", {13, 13}, {}},
    {14006, "Vehicle_Goto", "NOD_Vehicle_Goto", {10, 7, 7}, {}},
    {14007, "Vehicle_GotoStop", "NOD_Vehicle_GotoStop", {}, {}},
    {14008, "Vehicle_GotoArrived", "NOD_Vehicle_GotoArrived", {11}, {}},
    {14009, "Vehicle_GotoPosReached", "NOD_Vehicle_GotoPosReached", {11, 11}, {}},
    {14010, "Vehicle_GotoOverride", "NOD_Vehicle_GotoOverride", {11, 11, 11}, {}},
    {14011, "Vehicle_GotoFromPosition", "NOD_Vehicle_GotoFromPosition", {10, 11, 7, 7}, {}},
    {14012, "Vehicle_GotoFromTo", "NOD_Vehicle_GotoFromTo", {10, 11, 11, 7, 7}, {}},
    {14013, "Vehicle_Stop", "NOD_Vehicle_Stop", {}, {}},
    {14014, "Vehicle_Patrol", "NOD_Vehicle_Patrol", {10, 7, 7, 7, 7, 7}, {}},
    {14015, "Vehicle_PatrolOverride", "NOD_Vehicle_PatrolOverride", {}, {}},
    {14016, "Vehicle_PatrolFinished", "NOD_Vehicle_PatrolFinished", {}, {}},
    {14017, "Vehicle_AttackPatrol", "NOD_Vehicle_AttackPatrol", {7, 11, 11, 11, 11, 10}, {}},
    {14018, "Vehicle_AttackOver", "NOD_Vehicle_AttackOver", {}, {}},
    {14019, "Vehicle_AttackOverride", "NOD_Vehicle_AttackOverride", {}, {}},
    {14020, "Vehicle_EnteringCastratedMode", "NOD_Vehicle_EnteringCastratedMode", {}, {}},
    {14021, "Vehicle_LeavingCastratedMode", "NOD_Vehicle_LeavingCastratedMode", {}, {}},
    {14022, "Vehicle_SetPrimaryTarget", "NOD_Vehicle_SetPrimaryTarget", {13}, {}},
    {14023, "Vehicle_ParkPatrol", "NOD_Vehicle_ParkPatrol", {10}, {}},
    {14024, "Vehicle_ParkPatrolFinished", "NOD_Vehicle_ParkPatrolFinished", {}, {}},
    {14025, "Vehicle_ParkPatrolOverride", "NOD_Vehicle_ParkPatrolOverride", {}, {}},
    {15001, "Vessel_CollisionObjects", "NOD_Vessel_CollisionObjects", {1}, {}},
    {15002, "Vessel_CollisionTerrain", "NOD_Vessel_CollisionTerrain", {1}, {}},
    {15003, "Vessel_AvoidanceObjects", "NOD_Vessel_AvoidanceObjects", {1}, {}},
    {15004, "Vessel_AvoidanceTerrain", "NOD_Vessel_AvoidanceTerrain", {1}, {}},
    {15005, "Vessel_NonCollideAvoid", "NOD_Vessel_NonCollideAvoid", {13, 13}, {}},
    {15006, "Vessel_Goto", "NOD_Vessel_Goto", {10, 7, 7}, {}},
    {15007, "Vessel_GotoStop", "NOD_Vessel_GotoStop", {}, {}},
    {15008, "Vessel_GotoArrived", "NOD_Vessel_GotoArrived", {11}, {}},
    {15009, "Vessel_GotoPosReached", "NOD_Vessel_GotoPosReached", {11, 11}, {}},
    {15010, "Vessel_GotoOverride", "NOD_Vessel_GotoOverride", {11, 11, 11}, {}},
    {15011, "Vessel_GotoFromPosition", "NOD_Vessel_GotoFromPosition", {10, 11, 7, 7}, {}},
    {15012, "Vessel_GotoFromTo", "NOD_Vessel_GotoFromTo", {10, 11, 11, 7, 7}, {}},
    {15013, "Vessel_Stop", "NOD_Vessel_Stop", {1}, {}},
    {15014, "Vessel_StopWithHeading", "NOD_Vessel_StopWithHeading", {10, 11}, {}},
    {15015, "Vessel_Patrol", "NOD_Vessel_Patrol", {10, 7, 7, 7, 7, 7, 7, 7, 7}, {}},
    {15016, "Vessel_PatrolOverride", "NOD_Vessel_PatrolOverride", {}, {}},
    {15017, "Vessel_PatrolFinished", "NOD_Vessel_PatrolFinished", {}, {}},
    {15018, "Vessel_Sink", "NOD_Vessel_Sink", {10, 7}, {}},
    {15019, "Vessel_SinkFinished", "NOD_Vessel_SinkFinished", {1}, {}},
    {15020, "Vessel_SinkOverride", "NOD_Vessel_SinkOverride", {}, {}},
    {15021, "Vessel_Escort", "NOD_Vessel_Escort", {13, 9, 7}, {}},
    {15022, "Vessel_EscortObjectLost", "NOD_Vessel_EscortObjectLost", {}, {}},
    {15023, "Vessel_EscortOverride", "NOD_Vessel_EscortOverride", {}, {}},
    {15024, "Vessel_EscortPosReached", "NOD_Vessel_EscortPosReached", {}, {}},
    {15025, "Vessel_StopWithSinking", "NOD_Vessel_StopWithSinking", {7}, {}},
    {15026, "Vessel_EscapeToPosition", "NOD_Vessel_EscapeToPosition", {10, 7, 7, 7, 7, 10, 10, 10, 7, 7, 7}, {}},
    {15027, "Vessel_EscapeToPositionFinished", "NOD_Vessel_EscapeToPositionFinished", {}, {}},
    {15028, "Vessel_EscapeToPositionOverride", "NOD_Vessel_EscapeToPositionOverride", {}, {}},
    {15029, "Vessel_EscapeToPosSim", "NOD_Vessel_EscapeToPosSim", {10, 10, 10, 10}, {}},
    {15030, "Vessel_Dock", "NOD_Vessel_Dock", {10, 11, 11, 13}, {}},
    {15031, "Vessel_Undock", "NOD_Vessel_Undock", {10, 11, 11, 13}, {}},
    {15032, "Vessel_DockAndLeave", "NOD_Vessel_DockAndLeave", {10, 11, 11, 13, 7}, {}},
    {15033, "Vessel_DockingFinished", "NOD_Vessel_DockingFinished", {}, {}},
    {15034, "Vessel_UndockingFinished", "NOD_Vessel_UndockingFinished", {}, {}},
    {15035, "Vessel_AttackPatrol", "NOD_Vessel_AttackPatrol", {7, 11, 11, 11, 11, 10}, {}},
    {15036, "Vessel_AttackOver", "NOD_Vessel_AttackOver", {}, {}},
    {15037, "Vessel_AttackOverride", "NOD_Vessel_AttackOverride", {}, {}},
    {15038, "Vessel_EnteringCastratedMode", "NOD_Vessel_EnteringCastratedMode", {}, {}},
    {15039, "Vessel_LeavingCastratedMode", "NOD_Vessel_LeavingCastratedMode", {}, {}},
    {15040, "Vessel_SetPrimaryTarget", "NOD_Vessel_SetPrimaryTarget", {13}, {}},
    {15041, "Vessel_AttackTurrets", "NOD_Vessel_AttackTurrets", {11, 11, 11, 11, 11}, {}},
    {15042, "Vessel_AttackTurretsStop", "NOD_Vessel_AttackTurretsStop", {11}, {}},
    {16000, "Player_Input", "NOD_Player_Input", {11, 5, 7}, {}},
    {16001, "Player_AddWeapon", "NOD_Player_AddWeapon", {11}, {}},
    {17000, "Console_Input", "NOD_Console_Input", {5}, {}},
    {17001, "Console_Activate", "NOD_Console_Activate", {}, {}},
    {17002, "Console_Deactivate", "NOD_Console_Deactivate", {}, {}},
    {19000, "Position_SetPosition", "NOD_Position_SetPosition", {9}, {}},
    {19001, "Position_SetRadius", "NOD_Position_SetRadius", {7}, {}},
    {19002, "Position_GetPosition", "NOD_Position_GetPosition", {}, {9}},
    {20000, "Trigger_SetAcousticSphere", "NOD_Trigger_SetAcousticSphere", {7}, {}},
    {20001, "Trigger_SetAcousticSensibility", "NOD_Trigger_SetAcousticSensibility", {11}, {}},
    {20002, "Trigger_SetPresenceSphere", "NOD_Trigger_SetPresenceSphere", {7}, {}},
    {20003, "Trigger_SetVisibilityCone", "NOD_Trigger_SetVisibilityCone", {9, 7, 7}, {}},
    {20004, "Trigger_SetVisibilityConeRelative", "NOD_Trigger_SetVisibilityConeRelative", {7, 7}, {}},
    {20005, "Trigger_SetVisibilityBlockingStatus", "NOD_Trigger_SetVisibilityBlockingStatus", {1}, {}},
    {20006, "Trigger_ActivateSensor", "NOD_Trigger_ActivateSensor", {1, 1, 1}, {}},
    {20007, "Trigger_StopSensor", "NOD_Trigger_StopSensor", {}, {}},
    {20008, "Trigger_SetInterestList", "NOD_Trigger_SetInterestList", {11, 11, 11, 11}, {}},
    {20009, "Trigger_EnterPresence", "NOD_Trigger_EnterPresence", {13}, {}},
    {20010, "Trigger_LeavePresence", "NOD_Trigger_LeavePresence", {13}, {}},
    {20011, "Trigger_EnterAcoustic", "NOD_Trigger_EnterAcoustic", {13}, {}},
    {20012, "Trigger_LeaveAcoustic", "NOD_Trigger_LeaveAcoustic", {13}, {}},
    {20013, "Trigger_EnterVisible", "NOD_Trigger_EnterVisible", {13}, {}},
    {20014, "Trigger_LeaveVisible", "NOD_Trigger_LeaveVisible", {13}, {}},
    {21000, "Emitter_SetVisibilityStatus", "NOD_Emitter_SetVisibilityStatus", {1}, {}},
    {21001, "Emitter_GetVisibilityStatus", "NOD_Emitter_GetVisibilityStatus", {}, {1}},
    {21002, "Emitter_SetVisibilityBlockingStatus", "NOD_Emitter_SetVisibilityBlockingStatus", {1}, {}},
    {21003, "Emitter_GetVisibilityBlockingStatus", "NOD_Emitter_GetVisibilityBlockingStatus", {}, {1}},
    {21004, "Emitter_SetSoundEmissionLevel", "NOD_Emitter_SetSoundEmissionLevel", {11}, {}},
    {21005, "Emitter_GetSoundEmissionLevel", "NOD_Emitter_GetSoundEmissionLevel", {}, {11}},
    {22000, "Character_StartAnimation", "NOD_Character_StartAnimation", {11}, {}},
    {22001, "Character_StopAnimation", "NOD_Character_StopAnimation", {}, {}},
    {23000, "PhysicalCharacter_StartAnimation", "NOD_PhysicalCharacter_StartAnimation", {5, 7}, {}},
    {23001, "PhysicalCharacter_StopAnimation", "NOD_PhysicalCharacter_StopAnimation", {5, 7}, {}},
    {23002, "PhysicalCharacter_GotoStart", "NOD_PhysicalCharacter_GotoStart", {10, 7}, {}},
    {23003, "PhysicalCharacter_GotoStop", "NOD_PhysicalCharacter_GotoStop", {}, {}},
    {23004, "PhysicalCharacter_GotoArrived", "NOD_PhysicalCharacter_GotoArrived", {11}, {}},
    {23005, "PhysicalCharacter_GotoPosReached", "NOD_PhysicalCharacter_GotoPosReached", {11, 11}, {}},
    {23006, "PhysicalCharacter_GotoOverride", "NOD_PhysicalCharacter_GotoOverride", {11, 11, 11}, {}},
    {23007, "PhysicalCharacter_GotoStartFromPosition", "NOD_PhysicalCharacter_GotoStartFromPosition", {10, 11, 7}, {}},
    {23008, "PhysicalCharacter_GotoStartFromTo", "NOD_PhysicalCharacter_GotoStartFromTo", {10, 11, 11, 7}, {}},
    {23009, "PhysicalCharacter_LookTo", "NOD_PhysicalCharacter_LookTo", {9, 1}, {}},
    {23010, "PhysicalCharacter_LookToOverride", "NOD_PhysicalCharacter_LookToOverride", {}, {}},
    {23011, "PhysicalCharacter_SensorActivated", "NOD_PhysicalCharacter_SensorActivated", {6}, {}},
    {24000, "PatrolArea_SetPosition", "NOD_PatrolArea_SetPosition", {9}, {}},
    {24001, "PatrolArea_SetRadius", "NOD_PatrolArea_SetRadius", {7}, {}},
    {24002, "PatrolArea_SetMinZ", "NOD_PatrolArea_SetMinZ", {7}, {}},
    {24003, "PatrolArea_SetMaxZ", "NOD_PatrolArea_SetMaxZ", {7}, {}},
    {25000, "Turret_Follow", "NOD_Turret_Base_Follow", {13, 7}, {}},
    {25001, "Turret_FollowOverride", "NOD_Turret_Base_FollowOverride", {}, {}},
    {25002, "Turret_FollowFinished", "NOD_Turret_Base_FollowFinished", {}, {}},
    {25003, "Turret_TargetLost", "NOD_Turret_Base_TargetLost", {}, {}},
    {25004, "Turret_Patrol", "NOD_Turret_Base_Patrol", {7}, {}},
    {25005, "Turret_PatrolFinished", "NOD_Turret_Base_PatrolFinished", {}, {}},
    {25006, "Turret_PatrolOverride", "NOD_Turret_Base_PatrolOverride", {}, {}},
    {25007, "Turret_ComplexAttack", "NOD_Turret_Base_ComplexAttack", {7, 11, 11, 11, 11}, {1}},
    {25008, "Turret_ComplexAttackOver", "NOD_Turret_Base_ComplexAttackOver", {}, {}},
    {25009, "Turret_ComplexAttackOverride", "NOD_Turret_Base_ComplexAttackOverride", {}, {}},
    {25010, "Turret_SetAngleArea", "NOD_Turret_Base_SetAngleArea", {7, 7, 7}, {}},
    {25011, "Turret_EnteringCastratedMode", "NOD_Turret_Base_EnteringCastratedMode", {}, {}},
    {25012, "Turret_LeavingCastratedMode", "NOD_Turret_Base_LeavingCastratedMode", {}, {}},
    {25013, "Turret_SetPrimaryTarget", "NOD_Turret_Base_SetPrimaryTarget", {13}, {}},
    {25014, "Turret_DirectAttack", "NOD_Turret_Base_DirectAttack", {11, 11, 11, 11}, {}},
    {25015, "Turret_DirectAttackStop", "NOD_Turret_Base_DirectAttackStop", {}, {}},
    {26000, "Dialog_SetSentenceFile", "NOD_Story_Dialog_SetSentenceFile", {12}, {}},
    {26001, "Dialog_GetNumOfSentences", "NOD_Story_Dialog_GetNumOfSentences", {}, {6}},
    {26002, "Dialog_GetActor", "NOD_Story_Dialog_GetActor", {6}, {12}},
    {26003, "Dialog_GetSentenceText", "NOD_Story_Dialog_GetSentenceText", {6}, {12}},
    {26004, "Dialog_SentenceFinished", "NOD_Story_Dialog_SentenceFinished", {12}, {}},
    {26005, "Dialog_DialogFinished", "NOD_Story_Dialog_DialogFinished", {12}, {}},
    {27001, "Mine_Activate", "NOD_Mine_Activate", {}, {}},
    {27002, "Mine_Deactivate", "NOD_Mine_Deactivate", {}, {}},
    {27003, "Mine_IsActive", "NOD_Mine_IsActive", {}, {1}},
    {28000, "Room_SetRoomNumber", "NOD_Story_Room_SetRoomNumber", {6}, {6}},
    {28001, "Room_GetRoomNumber", "NOD_Story_Room_GetRoomNumber", {}, {6}},
    {29000, "Station_SetStationNumber", "NOD_Story_Station_SetStationNumber", {6}, {6}},
    {29001, "Station_GetStationNumber", "NOD_Story_Station_GetStationNumber", {}, {6}},
    {30000, "Area_SetAreaNumber", "NOD_Story_Area_SetAreaNumber", {6}, {6}},
    {30001, "Area_GetAreaNumber", "NOD_Story_Area_GetAreaNumber", {}, {6}},
    {32000, "Character_SetCharacterNumber", "NOD_Story_Character_SetCharacterNumber", {6}, {6}},
    {32001, "Character_GetCharacterNumber", "NOD_Story_Character_GetCharacterNumber", {}, {6}},
    {32002, "Character_SetCharacterName", "NOD_Story_Character_SetCharacterName", {12}, {12}},
    {32003, "Character_GetCharacterName", "NOD_Story_Character_GetCharacterName", {}, {12}},
    {40000, "Debug_SetLevel", "NOD_Debug_SetLevel", {5}, {}},
    {40001, "Debug_SetFilename", "NOD_Debug_SetFilename", {12}, {}},
    {40002, "Debug_ActivateChannel", "NOD_Debug_ActivateChannel", {12}, {}},
    {40003, "Debug_DeactivateChannel", "NOD_Debug_DeactivateChannel", {12}, {}},
    {40004, "Debug_ActivateVTune", "NOD_Debug_ActivateVTune", {}, {}},
    {40005, "Debug_DeactivateVTune", "NOD_Debug_DeactivateVTune", {}, {}},
};

// The highest id of the transcription, its last row's.
u32 LastRowId() { return std::rbegin(ROWS)->id; }

// Linear search of the transcription by id. It returns nullptr when no row has that id, and the
// registry test uses this to pick ids that no kind owns.
const Row* FindRow(u32 _id)
{
    for (const Row& row : ROWS) {
        if (row.id == _id)
            return &row;
    }
    return nullptr;
}

// Walks the live prototype registry from its head into a vector, so tests can compare order and
// contents before and after a change.
std::vector<NOD_MessagePrototype*> Registry()
{
    std::vector<NOD_MessagePrototype*> prototypes;
    // Iterate starts from a null cursor and advances it to each prototype in turn, returning false
    // once the list is exhausted; the join-and-leave test does the same walk by hand.
    NOD_MessagePrototype* cursor = nullptr;
    while (NOD_MessagePrototype::Iterate(&cursor))
        prototypes.push_back(cursor);
    return prototypes;
}

// A value for argument _index of type _type that differs from its neighbours.
NOD_ArgValue Sample(s32 _type, u32 _index)
{
    // Every field is filled whatever the type, and SameValue looks only at the field the type
    // selects, so one builder serves all thirteen codes.
    NOD_ArgValue value;
    value.type = _type;
    // Indexed directly by type code, so with the legend's codes 1 to 6 the entry at 0 is never
    // read. For example, s16 (code 4) at index 3 gives -300 + 3 = -297, while u8 and s8 keep their
    // base values at every index.
    const s64 integers[] = {0, 0xC8, -5, 0xBEEF, -300, 0xDEADBEEFll, -123456};
    if (_type >= NOD_ARG_U8 && _type <= NOD_ARG_S32)
        value.integer = integers[_type] + (_type == NOD_ARG_S8 || _type == NOD_ARG_U8 ? 0 : (s64)_index);
    // Both float codes share this field. An f32 argument at index 2 gets 1.5 + 2 = 3.5, which is
    // exact in f32 and so survives the round trip bit for bit. The f64 base -2.25e100 is so large
    // that adding a small index rounds back to the same double, so every f64 sample is equal.
    value.number = _type == NOD_ARG_F32 ? 1.5 + _index : -2.25e100 + _index;
    // Only x varies (1 + index), so vectors at different positions differ.
    value.vector = MAT_Vector3(1.0f + (f32)_index, 2.0f, 3.0f);
    // One digit, the index modulo 10, so index 12 gives "2" and names keep the same length.
    const std::string suffix = std::to_string(_index % 10);
    // An absolute path of four names whose first is 14 characters, for example
    // "/abcdefghijklm3/b/c/d" at index 3.
    value.path = SIM_Path(("/abcdefghijklm" + suffix + "/b/c/d").c_str());
    // 14 characters, within the 16-byte name field that Args::Name writes.
    value.name = ("abcdefghijklm" + suffix).c_str();
    // 61 'k' characters plus the digit make 62, leaving two zero bytes in the 64-byte class-name
    // field.
    value.className = (std::string(61, 'k') + suffix).c_str();
    // A handle not taken from any live node; Samples replaces it wherever the typed forms need a
    // real node.
    value.handle = 0x10000u + _index;
    return value;
}

// Compares two generic values by the one field their shared type code selects; all other fields
// are ignored.
bool SameValue(const NOD_ArgValue& _a, const NOD_ArgValue& _b)
{
    // Different codes never match, even if the selected fields happen to agree.
    if (_a.type != _b.type)
        return false;
    switch (_a.type) {
    case NOD_ARG_F32:
    case NOD_ARG_F64:
        // Exact equality: the float samples are exactly representable in their widths, so a
        // correct round trip returns identical values.
        return _a.number == _b.number;
    case NOD_ARG_VEC3:
        return _a.vector.x == _b.vector.x && _a.vector.y == _b.vector.y && _a.vector.z == _b.vector.z;
    case NOD_ARG_PATH:
        return _a.path == _b.path;
    case NOD_ARG_NAME:
        // Names compare as text, so two separately built SIM_Name values with equal text match.
        return strcmp(_a.name.GetName(), _b.name.GetName()) == 0;
    case NOD_ARG_CLASSNAME:
        return strcmp(_a.className.GetName(), _b.className.GetName()) == 0;
    case NOD_ARG_NODEREF:
        return _a.handle == _b.handle;
    // Integer codes 1 to 6, and any code not listed above, compare the s64 integer field.
    default:
        return _a.integer == _b.integer;
    }
}
}  // namespace

// Checks every transcribed row against the live catalogue: the prototype found by id, its name,
// its argument counts and per-position types, the zero type reported outside each list, and the
// RTI class definition behind it.
TEST(NodCatalogueTest, EveryPrototypeMatchesTheTable)
{
    // One row per catalogue line: a line without its row, or a row without its line, fails here.
    ASSERT_EQ(NOD_MESSAGE_COUNT, std::size(ROWS));
    for (const Row& row : ROWS) {
        // The trace names the row, so any failure inside the loop says which kind it came from.
        SCOPED_TRACE(row.scriptName);
        NOD_MessagePrototype* prototype = NOD_MessagePrototype::Find(row.id);
        // ASSERT ends the whole test on a missing prototype, since every later line in the loop
        // dereferences it.
        ASSERT_NE(nullptr, prototype);
        EXPECT_EQ(row.id, prototype->GetId());
        EXPECT_STREQ(row.scriptName, prototype->GetName());
        // A count mismatch ends the test here; the per-position loops below index by the row's
        // counts.
        ASSERT_EQ((s32)row.in.size(), prototype->GetNumInArgs());
        ASSERT_EQ((s32)row.out.size(), prototype->GetNumOutArgs());
        for (u32 i = 0; i < row.in.size(); ++i)
            EXPECT_EQ(row.in[i], prototype->GetInArgType((s32)i)) << "in " << i;
        for (u32 i = 0; i < row.out.size(); ++i)
            EXPECT_EQ(row.out[i], prototype->GetOutArgType((s32)i)) << "out " << i;
        // Below zero, exactly at the count and far past it, the type query yields 0. For a kind
        // with no incoming arguments, index 0 is already out of range.
        for (s32 index : {-1, (s32)row.in.size(), 100})
            EXPECT_EQ(0, prototype->GetInArgType(index));
        for (s32 index : {-1, (s32)row.out.size(), 100})
            EXPECT_EQ(0, prototype->GetOutArgType(index));

        // Found by the transcribed class name, which differs from the script name for the Turret
        // and Story families.
        RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(row.className);
        ASSERT_NE(nullptr, definition);
        EXPECT_STREQ(row.className, definition->GetName());
        // Every catalogue class names NOD_MessagePrototype as its direct base.
        EXPECT_STREQ("NOD_MessagePrototype", definition->GetBaseName());
        // The prototype's class definition must be the very object found by name, not just one
        // with an equal name.
        EXPECT_EQ(definition, prototype->GetClassDefinition());
        EXPECT_TRUE(prototype->IsKindOf(NOD_MessagePrototype::GetStaticClassDefinition()));
    }
}

TEST(NodCatalogueTest, RegistryListsTheCatalogueNewestFirst)
{
    // A head-to-tail snapshot. Its size must equal the row count, so no extra prototypes may be
    // live when the test runs.
    const std::vector<NOD_MessagePrototype*> prototypes = Registry();
    ASSERT_EQ(std::size(ROWS), prototypes.size());
    // Created in ascending id order, so the registry runs from the highest id down.
    EXPECT_EQ(LastRowId(), prototypes.front()->GetId());
    // The tail is the first row, id 1000.
    EXPECT_EQ(ROWS[0].id, prototypes.back()->GetId());
    std::set<std::string> names;
    // Strictly decreasing ids between neighbours also prove that no id appears twice.
    for (u32 i = 0; i < prototypes.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(prototypes[i - 1]->GetId(), prototypes[i]->GetId());
        }
        // Each registered id must have a row, the reverse of the first test's check.
        EXPECT_NE(nullptr, FindRow(prototypes[i]->GetId())) << prototypes[i]->GetId();
        // set::insert reports false on a repeated name, so two prototypes sharing a script name
        // fail here.
        EXPECT_TRUE(names.insert(prototypes[i]->GetName()).second) << prototypes[i]->GetName();
    }

    // An id no kind has finds nothing: each one beside a kind's (a family's gaps and ends, the
    // one past the last kind), the terrain family's gap 9002, 0 and the highest.
    std::vector<u32> absent = {0u, 9002u, 0xFFFFFFFFu};
    // Collects each row's neighbours. Row 1000 adds 999, 1031 adds 1032 and 40005 adds 40006. A
    // neighbour that is itself a row, such as 1001 beside 1000, is skipped. The lowest id is 1000,
    // so row.id - 1 never wraps.
    for (const Row& row : ROWS) {
        for (u32 id : {row.id - 1, row.id + 1}) {
            if (FindRow(id) == nullptr)
                absent.push_back(id);
        }
    }
    // Some ids appear twice, such as 9002 from both 9001 and 9003; checking one twice is harmless.
    for (u32 id : absent)
        EXPECT_EQ(nullptr, NOD_MessagePrototype::Find(id)) << id;

    NOD_RegisterMessages();  // already done: changes nothing
    // Vector equality compares pointers in order, so the repeated registration must not add,
    // reorder or replace any prototype.
    EXPECT_EQ(prototypes, Registry());
}

// Registering an id twice is fatal in the prototype constructor, whether the second prototype
// comes from a catalogue class or from a bare id.
TEST(NodCatalogueTest, ASecondPrototypeOfAnIdIsFatal)
{
    TST_TempDir dir;
    // Looked up by the class name in lower case. The test needs this lookup to find the
    // Vessel_Goto class, whose new instance would claim id 15006 again.
    RTI_ClassDefinition* definition = RTI_ClassDefinition::Find("nod_vessel_goto");
    ASSERT_NE(nullptr, definition);
    // The two strings must appear in the fatal report: the constructor's name and the duplicated
    // id in quotes.
    EXPECT_FATAL(definition->CreateInstance(), "NOD_MessagePrototype::NOD_MessagePrototype()", "double id '15006'");
    // A bare id clashing with Node_SetName's 5000 fails the same way.
    EXPECT_FATAL(new NOD_MessagePrototype(5000), "NOD_MessagePrototype::NOD_MessagePrototype()", "double id '5000'");
    // After both failures the registry still holds exactly the catalogue, and 15006 still resolves
    // to the original Vessel_Goto prototype.
    EXPECT_EQ(std::size(ROWS), Registry().size());
    EXPECT_STREQ("Vessel_Goto", NOD_MessagePrototype::Find(15006)->GetName());
}

// New prototypes are linked in at the head. Deleting one unlinks it whether it is the head or
// further in, and the earlier list comes back.
TEST(NodCatalogueTest, PrototypesJoinAtTheHeadAndLeaveFromAnywhere)
{
    // Snapshot for the final comparison once both additions are deleted again.
    const std::vector<NOD_MessagePrototype*> before = Registry();
    // Two ids no kind has: the gap in the terrain family and the one past the last kind.
    NOD_MessagePrototype* older = new NOD_MessagePrototype(9002);
    // LastRowId() + 1 is 40006, one past Debug_DeactivateVTune.
    NOD_MessagePrototype* newer = new NOD_MessagePrototype(LastRowId() + 1);
    // A fresh walk: the first step yields the most recently created prototype, the second the one
    // made before it.
    NOD_MessagePrototype* cursor = nullptr;
    ASSERT_TRUE(NOD_MessagePrototype::Iterate(&cursor));
    EXPECT_EQ(newer, cursor);
    ASSERT_TRUE(NOD_MessagePrototype::Iterate(&cursor));
    EXPECT_EQ(older, cursor);
    // Find locates a prototype created outside the catalogue just as it does a catalogue one.
    EXPECT_EQ(older, NOD_MessagePrototype::Find(9002));
    // A prototype made from an id alone is named "__error__" and has no argument lists, so both
    // type queries give 0 even at index 0.
    EXPECT_STREQ("__error__", older->GetName());
    EXPECT_EQ(0, older->GetNumInArgs());
    EXPECT_EQ(0, older->GetNumOutArgs());
    EXPECT_EQ(0, older->GetInArgType(0));
    EXPECT_EQ(0, older->GetOutArgType(0));

    delete older;  // not the head: its predecessor is linked past it
    // Once deleted, the id no longer resolves.
    EXPECT_EQ(nullptr, NOD_MessagePrototype::Find(9002));
    // Only newer is still added, at the head.
    EXPECT_EQ(before.size() + 1, Registry().size());
    delete newer;
    // Deleting the head as well leaves the registry identical to the snapshot, pointer for
    // pointer.
    EXPECT_EQ(before, Registry());
}

// Writes a sample for every argument of every registered kind, in both directions, through the
// generic writer. It checks the byte count, then reads each argument back and compares it.
TEST(NodCatalogueTest, EveryArgumentListFitsAndRoundTrips)
{
    for (NOD_MessagePrototype* prototype : Registry()) {
        SCOPED_TRACE(prototype->GetName());
        // Direction 0 is the incoming list and 1 the reply list; one loop body checks both the
        // same way.
        for (u32 direction = 0; direction < 2; ++direction) {
            const s32 count = direction == 0 ? prototype->GetNumInArgs() : prototype->GetNumOutArgs();
            // A new message per direction carrying only the id, so writing starts from an empty
            // argument area.
            NOD_Message message(prototype->GetId());
            u32 bytes = 0;
            for (s32 i = 0; i < count; ++i) {
                const s32 type = direction == 0 ? prototype->GetInArgType(i) : prototype->GetOutArgType(i);
                // NOD_PutArg returns 1 for a written argument. Any other result stops the test,
                // since later reads would be misaligned.
                ASSERT_EQ(1u, NOD_PutArg(&message, Sample(type, (u32)i)));
                // Every sample path has four names, the same 4 passed here for each type, so the
                // sum is where the writer's cursor should end.
                bytes += NOD_GetArgBytes(type, 4);
            }
            // The cursor after writing equals the summed sizes, so arguments are packed back to
            // back with nothing between them.
            EXPECT_EQ(bytes, message.GetCursor());
            // Reset rewinds the cursor so reading starts at the first argument.
            message.Reset();
            for (s32 i = 0; i < count; ++i) {
                const s32 type = direction == 0 ? prototype->GetInArgType(i) : prototype->GetOutArgType(i);
                NOD_ArgValue value;
                // Reads with the type the prototype declares at this position; a failure stops the
                // test.
                ASSERT_EQ(1u, NOD_GetArg(&message, type, &value));
                // Sample is deterministic, so rebuilding it with the same type and index gives the
                // value that was written.
                EXPECT_TRUE(SameValue(Sample(type, (u32)i), value)) << "argument " << i;
            }
        }
    }
}

namespace
{
// Messages keep the machine's byte order; the expected bytes below are written for the
// little-endian machines the engine runs on.
static_assert(std::endian::native == std::endian::little, "expected message bytes are little-endian");

// The argument bytes a builder should write, in the order it writes them.
struct Args
{
    // Appends one byte. Signed bytes are passed as their two's-complement value, so -2 is written
    // as U8(0xFE).
    Args& U8(u8 _value)
    {
        bytes.push_back(_value);
        return *this;
    }
    // Appends four bytes through TOOL_AppendU32. s32 values are passed cast, so -3 becomes
    // U32(0xFFFFFFFD).
    Args& U32(u32 _value)
    {
        TOOL_AppendU32(bytes, _value);
        return *this;
    }
    // Appends the float's four bytes through TOOL_AppendF32.
    Args& F32(f32 _value)
    {
        TOOL_AppendF32(bytes, _value);
        return *this;
    }
    // Three floats, x then y then z: 12 bytes.
    Args& Vec3(f32 _x, f32 _y, f32 _z) { return F32(_x).F32(_y).F32(_z); }
    // A node reference is its u32 handle, so the expectations depend on the handles the test's
    // nodes were given.
    Args& Node(const NOD_Node* _node) { return U32(NOD_GetHandle(_node)); }
    // A length byte, then the text zero-padded to the whole field.
    Args& Field(const std::string& _text, u8 _fieldBytes)
    {
        // The leading byte is the field width, 16 or 64, not the text's length. Name("root") gives
        // 16, the four letters, then twelve zero bytes: 17 bytes in all.
        U8(_fieldBytes);
        std::string field = _text;
        // resize pads short text with zeros and cuts longer text to the field width.
        field.resize(_fieldBytes, '\0');
        bytes.insert(bytes.end(), field.begin(), field.end());
        return *this;
    }
    // Names take a 16-byte field.
    Args& Name(const std::string& _text) { return Field(_text, 16); }
    // Class names take a 64-byte field, so a 62-character class name leaves two zero bytes.
    Args& ClassName(const std::string& _text) { return Field(_text, 64); }
    // Depth and absoluteness, then each name.
    Args& Path(u8 _absolute, std::initializer_list<const char*> _names)
    {
        // Path(1, {"a", "b"}) writes 2, then 1, then two 17-byte name fields: 36 bytes, the form
        // expected for SIM_Path("/a/b"). The relative "player1/eye" is written with 0 as the
        // second byte.
        U8((u8)_names.size()).U8(_absolute);
        for (const char* name : _names)
            Name(name);
        return *this;
    }

    // The expected argument bytes, appended in call order by the chained methods.
    std::vector<u8> bytes;
};

// One named builder: the call as written, the message it makes, the id and bytes it must carry.
struct Built
{
    // The call's source text, shown as the failure trace.
    const char* call;
    // Builds the message only when the loop reaches this entry; it captures the test's locals by
    // reference.
    std::function<NOD_Message*()> build;
    // The catalogue id the built message must carry.
    u32 id;
    // The exact bytes expected from the start of the arguments up to the cursor.
    Args args;
};
// Variadic so that a call containing commas stays one argument. NOD_TEST_BUILD(F(a, b)) expands to
// "F(a, b)", [&] { return F(a, b); }, which fills Built's first two members.
#define NOD_TEST_BUILD(...) #__VA_ARGS__, [&] { return __VA_ARGS__; }
}  // namespace

// The builders other modules call by name. Each must write its catalogue id and its arguments
// in the catalogue's order and byte forms; a reply refills the incoming message after its
// arguments and keeps its id.
TEST(NodCatalogueTest, NamedBuildersWriteTheirIdAndArguments)
{
    // Two live nodes whose handles stand in the node-reference arguments; they outlive every
    // message built below.
    NOD_Node* node = new NOD_Node();
    NOD_Node* other = new NOD_Node();
    // Shared names keep the calls short; their order in each call must match the order of the
    // expected Name fields.
    const SIM_Name a("a"), b("b"), c("c"), d("d");
    // 62 characters, the longest class name used here, still within the 64-byte field.
    const std::string longClass(62, 'q');

    // Only the closures are created here; no message exists until the loop calls build.
    const Built builders[] = {
        {NOD_TEST_BUILD(NOD_Node_SetName::Create(SIM_Name("root"))), 5000, Args().Name("root")},
        {NOD_TEST_BUILD(NOD_Node_EnterSimulation::Create()), 5002, Args()},
        {NOD_TEST_BUILD(NOD_Node_LeaveSimulation::Create()), 5003, Args()},
        {NOD_TEST_BUILD(NOD_Node_CreateNode::Create(SIM_ClassName("nod_debug"), SIM_Name("debug"))), 5005,
         Args().ClassName("nod_debug").Name("debug")},
        {NOD_TEST_BUILD(NOD_Node_CreateNode::Reply(NOD_Node_CreateNode::Create(SIM_ClassName("k"), a), node)), 5005,
         Args().Node(node)},
        {NOD_TEST_BUILD(NOD_Node_Find::Create(SIM_Path("/a/b"))), 5007, Args().Path(1, {"a", "b"})},
        {NOD_TEST_BUILD(NOD_Script_SetScript::Create(SIM_ClassName("dat\\script\\intro"))), 2000,
         Args().ClassName("dat\\script\\intro")},
        {NOD_TEST_BUILD(NOD_Game_LoadScript::Create(SIM_ClassName("s"))), 11000, Args().ClassName("s")},
        {NOD_TEST_BUILD(NOD_Game_LoadFog::Create(SIM_ClassName("fog"))), 11006, Args().ClassName("fog")},
        {NOD_TEST_BUILD(NOD_Game_SetLightCache::Create(SIM_ClassName("x"), SIM_ClassName("y"))), 11016,
         Args().ClassName("x").ClassName("y")},

        {NOD_TEST_BUILD(NOD_Body_GetPosition::Reply(nullptr, MAT_Vector3(1, 2, 3))), 1002, Args().Vec3(1, 2, 3)},
        {NOD_TEST_BUILD(NOD_Body_GetKineticShield::Create((s8)-2)), 1009, Args().U8(0xFE)},
        {NOD_TEST_BUILD(NOD_Body_GetKineticShield::Reply(NOD_Body_GetKineticShield::Create((s8)-2), 0.25f)), 1009,
         Args().F32(0.25f)},
        {NOD_TEST_BUILD(NOD_Body_GetBioShield::Reply(nullptr, 0.5f)), 1011, Args().F32(0.5f)},
        {NOD_TEST_BUILD(NOD_Body_GetEmpShield::Reply(nullptr, -0.5f)), 1013, Args().F32(-0.5f)},
        {NOD_TEST_BUILD(NOD_Body_SetKineticShield::Create((s8)3, 0.75f)), 1008, Args().U8(3).F32(0.75f)},
        {NOD_TEST_BUILD(NOD_Body_InformShotHit::Create(node, other)), 1007, Args().Node(node).Node(other)},
        {NOD_TEST_BUILD(NOD_Body_ObjectDestroyed::Create()), 1016, Args()},
        {NOD_TEST_BUILD(NOD_Body_RejectEnemies::Create()), 1027, Args()},
        {NOD_TEST_BUILD(NOD_Body_EnemyArrival::Create()), 1028, Args()},
        {NOD_TEST_BUILD(NOD_Body_RejectEnemyPatrol::Create()), 1030, Args()},
        {NOD_TEST_BUILD(NOD_Body_EnemyArrivalPatrol::Create()), 1031, Args()},
        {NOD_TEST_BUILD(NOD_Body_KinShieldBarrierReached::Create(0.1f)), 1019, Args().F32(0.1f)},
        {NOD_TEST_BUILD(NOD_Body_EmpShieldBarrierReached::Create(0.2f)), 1022, Args().F32(0.2f)},
        {NOD_TEST_BUILD(NOD_Body_BioShieldBarrierReached::Create(0.3f)), 1025, Args().F32(0.3f)},
        {NOD_TEST_BUILD(NOD_Body_SetCS::Create(MAT_Vector3(1, 2, 3), MAT_Vector3(4, 5, 6))), 1004,
         Args().Vec3(1, 2, 3).Vec3(4, 5, 6)},

        {NOD_TEST_BUILD(NOD_Camera_Follow::Create(SIM_Path("/player1"), 20.0f, 0.0f, -0.5f)), 7001,
         Args().Path(1, {"player1"}).F32(20.0f).F32(0.0f).F32(-0.5f)},
        {NOD_TEST_BUILD(NOD_Camera_LookFrom::Create(SIM_Path("player1/eye"))), 7000,
         Args().Path(0, {"player1", "eye"})},
        {NOD_TEST_BUILD(NOD_Camera_SetRelDistance::Create(5.0f)), 7002, Args().F32(5.0f)},
        {NOD_TEST_BUILD(NOD_Camera_SetRelAlpha::Create(-11.25f)), 7004, Args().F32(-11.25f)},
        {NOD_TEST_BUILD(NOD_Camera_SetRelBeta::Create(11.25f)), 7005, Args().F32(11.25f)},
        {NOD_TEST_BUILD(NOD_Camera_SetProjection::Create(90.0f)), 7010, Args().F32(90.0f)},
        {NOD_TEST_BUILD(NOD_Camera_MovePosReached::Create(a, b)), 7013, Args().Name("a").Name("b")},

        {NOD_TEST_BUILD(NOD_Player_Input::Create(SIM_Name("turnleft"), 1u, 0.5f)), 16000,
         Args().Name("turnleft").U32(1).F32(0.5f)},
        {NOD_TEST_BUILD(NOD_Console_Input::Create(0x80000012u)), 17000, Args().U32(0x80000012u)},
        {NOD_TEST_BUILD(NOD_Console_Activate::Create()), 17001, Args()},
        {NOD_TEST_BUILD(NOD_Console_Deactivate::Create()), 17002, Args()},
        {NOD_TEST_BUILD(NOD_Position_GetPosition::Reply(nullptr, MAT_Vector3(-1, 0, 8))), 19002, Args().Vec3(-1, 0, 8)},
        {NOD_TEST_BUILD(NOD_Emitter_GetVisibilityStatus::Reply(nullptr, (u8)1)), 21001, Args().U8(1)},
        {NOD_TEST_BUILD(NOD_Emitter_GetVisibilityBlockingStatus::Reply(nullptr, (u8)2)), 21003, Args().U8(2)},
        {NOD_TEST_BUILD(NOD_Emitter_GetSoundEmissionLevel::Reply(nullptr, SIM_Name("loud"))), 21005,
         Args().Name("loud")},

        {NOD_TEST_BUILD(NOD_PhysicalCharacter_GotoOverride::Create(a, b, SIM_Name("None"))), 23006,
         Args().Name("a").Name("b").Name("None")},
        {NOD_TEST_BUILD(NOD_PhysicalCharacter_GotoArrived::Create(a)), 23004, Args().Name("a")},
        {NOD_TEST_BUILD(NOD_PhysicalCharacter_GotoPosReached::Create(a, b)), 23005, Args().Name("a").Name("b")},
        {NOD_TEST_BUILD(NOD_PhysicalCharacter_LookToOverride::Create()), 23010, Args()},
        {NOD_TEST_BUILD(NOD_PhysicalCharacter_SensorActivated::Create(-3)), 23011, Args().U32(0xFFFFFFFDu)},
        {NOD_TEST_BUILD(NOD_Light_SetCone::Create(MAT_Vector3(1, 2, 3), MAT_Vector3(4, 5, 6), 100.0f, 30.0f)), 12001,
         Args().Vec3(1, 2, 3).Vec3(4, 5, 6).F32(100.0f).F32(30.0f)},

        {NOD_TEST_BUILD(NOD_Vessel_AttackPatrol::Create(500.0f, a, b, c, d, SIM_Path("area"))), 15035,
         Args().F32(500.0f).Name("a").Name("b").Name("c").Name("d").Path(0, {"area"})},
        {NOD_TEST_BUILD(NOD_Vehicle_AttackPatrol::Create(1.0f, d, c, b, a, SIM_Path("/x"))), 14017,
         Args().F32(1.0f).Name("d").Name("c").Name("b").Name("a").Path(1, {"x"})},
        {NOD_TEST_BUILD(NOD_Vessel_GotoArrived::Create(SIM_Name("path1"))), 15008, Args().Name("path1")},
        {NOD_TEST_BUILD(NOD_Vessel_AttackTurrets::Create(SIM_Name("tur"), a, b, c, d)), 15041,
         Args().Name("tur").Name("a").Name("b").Name("c").Name("d")},
        {NOD_TEST_BUILD(NOD_Vessel_GotoPosReached::Create(a, b)), 15009, Args().Name("a").Name("b")},
        {NOD_TEST_BUILD(NOD_Vessel_GotoOverride::Create(a, b, c)), 15010, Args().Name("a").Name("b").Name("c")},
        {NOD_TEST_BUILD(NOD_Vessel_PatrolOverride::Create()), 15016, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_PatrolFinished::Create()), 15017, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_SinkFinished::Create((u8)1)), 15019, Args().U8(1)},
        {NOD_TEST_BUILD(NOD_Vessel_SinkOverride::Create()), 15020, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_EscortObjectLost::Create()), 15022, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_EscortOverride::Create()), 15023, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_EscortPosReached::Create()), 15024, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_EscapeToPositionFinished::Create()), 15027, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_EscapeToPositionOverride::Create()), 15028, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_AttackOver::Create()), 15036, Args()},
        {NOD_TEST_BUILD(NOD_Vessel_AttackOverride::Create()), 15037, Args()},
        {NOD_TEST_BUILD(NOD_Vehicle_GotoArrived::Create(a)), 14008, Args().Name("a")},
        {NOD_TEST_BUILD(NOD_Vehicle_GotoPosReached::Create(b, a)), 14009, Args().Name("b").Name("a")},
        {NOD_TEST_BUILD(NOD_Vehicle_GotoOverride::Create(a, b, c)), 14010, Args().Name("a").Name("b").Name("c")},
        {NOD_TEST_BUILD(NOD_Vehicle_PatrolOverride::Create()), 14015, Args()},
        {NOD_TEST_BUILD(NOD_Vehicle_PatrolFinished::Create()), 14016, Args()},
        {NOD_TEST_BUILD(NOD_Vehicle_AttackOver::Create()), 14018, Args()},
        {NOD_TEST_BUILD(NOD_Vehicle_AttackOverride::Create()), 14019, Args()},
        {NOD_TEST_BUILD(NOD_Vehicle_ParkPatrolFinished::Create()), 14024, Args()},
        {NOD_TEST_BUILD(NOD_Vehicle_ParkPatrolOverride::Create()), 14025, Args()},

        {NOD_TEST_BUILD(NOD_Turret_Base_DirectAttack::Create(a, b, c, d)), 25014,
         Args().Name("a").Name("b").Name("c").Name("d")},
        {NOD_TEST_BUILD(NOD_Turret_Base_FollowOverride::Create()), 25001, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_FollowFinished::Create()), 25002, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_TargetLost::Create()), 25003, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_PatrolFinished::Create()), 25005, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_ComplexAttackOver::Create()), 25008, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_ComplexAttackOverride::Create()), 25009, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_EnteringCastratedMode::Create()), 25011, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_LeavingCastratedMode::Create()), 25012, Args()},
        {NOD_TEST_BUILD(NOD_Turret_Base_DirectAttackStop::Create()), 25015, Args()},

        {NOD_TEST_BUILD(NOD_Trigger_EnterPresence::Create(node)), 20009, Args().Node(node)},
        {NOD_TEST_BUILD(NOD_Trigger_LeavePresence::Create(other)), 20010, Args().Node(other)},
        {NOD_TEST_BUILD(NOD_Trigger_EnterAcoustic::Create(node)), 20011, Args().Node(node)},
        {NOD_TEST_BUILD(NOD_Trigger_LeaveAcoustic::Create(other)), 20012, Args().Node(other)},
        {NOD_TEST_BUILD(NOD_Trigger_EnterVisible::Create(node)), 20013, Args().Node(node)},
        {NOD_TEST_BUILD(NOD_Trigger_LeaveVisible::Create(nullptr)), 20014, Args().U32(0)},  // no node

        {NOD_TEST_BUILD(NOD_Mine_IsActive::Create()), 27003, Args()},
        {NOD_TEST_BUILD(NOD_Mine_IsActive::Reply(NOD_Mine_IsActive::Create(), (u8)1)), 27003, Args().U8(1)},
        {NOD_TEST_BUILD(NOD_Story_Character_SetCharacterName::Create(SIM_ClassName(longClass.c_str()))), 32002,
         Args().ClassName(longClass)},
        {NOD_TEST_BUILD(NOD_Story_Character_SetCharacterName::Reply(
             NOD_Story_Character_SetCharacterName::Create(SIM_ClassName(longClass.c_str())), SIM_ClassName("stored"))),
         32002, Args().ClassName("stored")},
    };
    // A zero or shared handle would let the node expectations pass with the wrong node, or against
    // Trigger_LeaveVisible's U32(0).
    ASSERT_NE(0u, NOD_GetHandle(node));
    ASSERT_NE(NOD_GetHandle(node), NOD_GetHandle(other));
    for (const Built& built : builders) {
        SCOPED_TRACE(built.call);
        // Called after the handle checks, while the nodes the closures refer to are alive.
        NOD_Message* message = built.build();
        // The type must be the catalogue id; for a Reply on a created message it is that message's
        // id.
        EXPECT_EQ(built.id, message->GetType());
        const u8* arguments = message->GetArguments();
        // The bytes from the start of the arguments to the cursor must match exactly. For a Reply
        // on a created message, such as Node_CreateNode's, only the reply's own values are
        // expected, here the 4-byte handle.
        EXPECT_EQ(built.args.bytes, std::vector<u8>(arguments, arguments + message->GetCursor()));
        // Each built message is freed before the next is made.
        delete message;
    }
    // The nodes are freed only after every message that refers to them is gone.
    delete node;
    delete other;
}
#undef NOD_TEST_BUILD

// The typed readers, each reading back a builder's arguments into variables of the declared types.
TEST(NodCatalogueTest, TypedReadersReadWhatTheBuildersWrote)
{
    // Live nodes again: reading a node reference turns a handle back into one of these pointers.
    NOD_Node* node = new NOD_Node();
    NOD_Node* other = new NOD_Node();
    const SIM_Name a("a"), b("b"), c("c"), d("d");
    // Outputs are reused from read to read, so each expectation checks only what the latest Read
    // wrote.
    SIM_Name n1, n2, n3, n4, n5;
    SIM_ClassName k1, k2;
    SIM_Path path;
    MAT_Vector3 v1, v2;
    NOD_Node* r1 = nullptr;
    NOD_Node* r2 = nullptr;
    u8 byte = 0;
    s8 signedByte = 0;
    u32 word = 0;
    s32 number = 0;
    f32 f1 = 0.0f, f2 = 0.0f, f3 = 0.0f;

    NOD_Message* m = NOD_Node_SetName::Create(SIM_Name("root"));
    // Read returns the message it was given, which lets the test compare it directly.
    EXPECT_EQ(m, NOD_Node_SetName::Read(m, &n1));
    EXPECT_STREQ("root", n1.GetName());
    delete m;
    m = NOD_Node_EnterSimulation::Create();
    EXPECT_EQ(m, NOD_Node_EnterSimulation::Read(m));
    delete m;
    m = NOD_Node_CreateNode::Create(SIM_ClassName("nod_debug"), SIM_Name("debug"));
    // Two arguments land in two outputs in declared order: the class name first, then the name.
    NOD_Node_CreateNode::Read(m, &k1, &n1);
    EXPECT_STREQ("nod_debug", k1.GetName());
    EXPECT_STREQ("debug", n1.GetName());
    // Reply refills m in place, and its result is not needed here; ReadReply then turns the
    // written handle back into the node pointer.
    NOD_Node_CreateNode::Reply(m, node);
    NOD_Node_CreateNode::ReadReply(m, &r1);
    EXPECT_EQ(node, r1);
    delete m;
    m = NOD_Node_Find::Create(SIM_Path("/a/b"));
    NOD_Node_Find::Read(m, &path);
    EXPECT_EQ(SIM_Path("/a/b"), path);
    delete m;

    m = NOD_Script_SetScript::Create(SIM_ClassName("dat\\script\\intro"));
    NOD_Script_SetScript::Read(m, &k1);
    EXPECT_STREQ("dat\\script\\intro", k1.GetName());
    delete m;
    m = NOD_Game_SetLightCache::Create(SIM_ClassName("x"), SIM_ClassName("y"));
    // Two class names come back in the order they were written.
    NOD_Game_SetLightCache::Read(m, &k1, &k2);
    EXPECT_STREQ("x", k1.GetName());
    EXPECT_STREQ("y", k2.GetName());
    delete m;

    // Reply with a null incoming message builds a new message carrying only the reply value.
    m = NOD_Body_GetPosition::Reply(nullptr, MAT_Vector3(1, 2, 3));
    NOD_Body_GetPosition::ReadReply(m, &v1);
    EXPECT_EQ(MAT_Vector3(1, 2, 3), v1);
    delete m;
    m = NOD_Body_GetKineticShield::Create((s8)-2);
    // The s8 argument comes back negative, not as its byte value 254.
    NOD_Body_GetKineticShield::Read(m, &signedByte);
    EXPECT_EQ(-2, signedByte);
    delete m;
    m = NOD_Body_SetKineticShield::Create((s8)3, 0.75f);
    NOD_Body_SetKineticShield::Read(m, &signedByte, &f1);
    EXPECT_EQ(3, signedByte);
    EXPECT_EQ(0.75f, f1);
    delete m;
    m = NOD_Body_InformShotHit::Create(node, other);
    // Handles written by Create resolve back to the same node pointers, in argument order.
    NOD_Body_InformShotHit::Read(m, &r1, &r2);
    EXPECT_EQ(node, r1);
    EXPECT_EQ(other, r2);
    delete m;

    m = NOD_Camera_Follow::Create(SIM_Path("/player1"), 20.0f, 0.0f, -0.5f);
    // Four outputs: a path and three floats. The middle float is read but not checked here.
    NOD_Camera_Follow::Read(m, &path, &f1, &f2, &f3);
    EXPECT_EQ(SIM_Path("/player1"), path);
    EXPECT_EQ(20.0f, f1);
    EXPECT_EQ(-0.5f, f3);
    delete m;
    m = NOD_Player_Input::Create(SIM_Name("turnleft"), 1u, 0.5f);
    // The u32 input reads into a u32 variable; the Readable assertions below show which other
    // types are refused.
    NOD_Player_Input::Read(m, &n1, &word, &f1);
    EXPECT_STREQ("turnleft", n1.GetName());
    EXPECT_EQ(1u, word);
    EXPECT_EQ(0.5f, f1);
    delete m;

    m = NOD_PhysicalCharacter_GotoOverride::Create(a, b, SIM_Name("None"));
    NOD_PhysicalCharacter_GotoOverride::Read(m, &n1, &n2, &n3);
    EXPECT_STREQ("b", n2.GetName());
    EXPECT_STREQ("None", n3.GetName());
    delete m;
    m = NOD_Light_SetCone::Create(MAT_Vector3(1, 2, 3), MAT_Vector3(4, 5, 6), 100.0f, 30.0f);
    NOD_Light_SetCone::Read(m, &v1, &v2, &f1, &f2);
    EXPECT_EQ(MAT_Vector3(4, 5, 6), v2);
    EXPECT_EQ(30.0f, f2);
    delete m;
    m = NOD_Body_SetCS::Create(MAT_Vector3(1, 2, 3), MAT_Vector3(4, 5, 6));
    NOD_Body_SetCS::Read(m, &v1, &v2);
    EXPECT_EQ(MAT_Vector3(1, 2, 3), v1);
    EXPECT_EQ(MAT_Vector3(4, 5, 6), v2);
    delete m;

    m = NOD_Vessel_AttackPatrol::Create(500.0f, a, b, c, d, SIM_Path("area"));
    // Six outputs in declared order: a float, four names, then the path.
    NOD_Vessel_AttackPatrol::Read(m, &f1, &n1, &n2, &n3, &n4, &path);
    EXPECT_EQ(500.0f, f1);
    EXPECT_STREQ("d", n4.GetName());
    EXPECT_EQ(SIM_Path("area"), path);
    delete m;
    m = NOD_Vehicle_AttackPatrol::Create(1.0f, a, b, c, d, SIM_Path("/x"));
    EXPECT_EQ(m, NOD_Vehicle_AttackPatrol::Read(m, &f1, &n1, &n2, &n3, &n4, &path));
    EXPECT_EQ(1.0f, f1);
    // An f32 argument does not read into an s32 any more (see the compile-time checks); on the
    // wire it is still the float's bits.
    m->Reset();
    // Reset rewinds to the first argument, and a raw GetU32 takes its four bytes unconverted. 1.0f
    // is 0x3F800000 in IEEE 754 single precision.
    m->GetU32((u32*)&number);
    EXPECT_EQ(0x3F800000, number);
    delete m;
    m = NOD_Vessel_AttackTurrets::Create(SIM_Name("tur"), a, b, c, d);
    // Five names: the turret name first, then the four that follow it.
    NOD_Vessel_AttackTurrets::Read(m, &n1, &n2, &n3, &n4, &n5);
    EXPECT_STREQ("tur", n1.GetName());
    EXPECT_STREQ("d", n5.GetName());
    delete m;
    m = NOD_Turret_Base_DirectAttack::Create(a, b, c, d);
    NOD_Turret_Base_DirectAttack::Read(m, &n1, &n2, &n3, &n4);
    EXPECT_STREQ("c", n3.GetName());
    delete m;

    m = NOD_Mine_IsActive::Reply(NOD_Mine_IsActive::Create(), (u8)1);
    NOD_Mine_IsActive::ReadReply(m, &byte);
    EXPECT_EQ(1, byte);
    delete m;
    // The same 62-character class name as in the builder test, in the incoming list.
    m = NOD_Story_Character_SetCharacterName::Create(SIM_ClassName(std::string(62, 'q').c_str()));
    NOD_Story_Character_SetCharacterName::Reply(m, SIM_ClassName("stored"));
    // ReadReply yields the reply's class name, "stored", not the long incoming one.
    NOD_Story_Character_SetCharacterName::ReadReply(m, &k1);
    EXPECT_STREQ("stored", k1.GetName());
    delete m;
    // A null message reads as null.
    EXPECT_EQ(nullptr, NOD_Node_EnterSimulation::Read(nullptr));
    // A missing reply reads as zeros and null nodes.
    const auto [son, sonName] =
        std::tuple_cat(NOD_Node_Find::ReadReply(nullptr), NOD_Node_GetSonName::ReadReply(nullptr));
    EXPECT_EQ(nullptr, son);
    EXPECT_STREQ("", sonName.GetName());
    // Script_BindThread replies with one s32, which is zero when there is no reply.
    const auto [thread] = NOD_Script_BindThread::ReadReply(nullptr);
    EXPECT_EQ(0, thread);

    delete node;
    delete other;
}

namespace
{
// The typed forms refuse a mismatch at compile time; each line says whether a call compiles.
template <class P, class... T>
concept Readable = requires(NOD_Message* _m, T*... _v)
{
    // Satisfied only when Read accepts a message plus pointers to exactly these types in this
    // order. A call that would not compile makes the concept false instead of an error.
    P::Read(_m, _v...);
};
template <class P, class... T>
concept ReplyReadable = requires(NOD_Message* _m, T*... _v)
{
    // The same test against ReadReply, the reader of the reply list.
    P::ReadReply(_m, _v...);
};
template <class P, class... A>
concept Creatable = requires(A... _a)
{
    // Values, not pointers, so any implicit conversion Create's parameters permit is allowed; the
    // assertions below show which ones remain.
    P::Create(_a...);
};
template <class P, class... A>
concept Repliable = requires(NOD_Message* _m, A... _a)
{
    // The incoming message comes first, then the reply values.
    P::Reply(_m, _a...);
};

// Reading: exactly the declared types, in their order, as many as declared.
static_assert(Readable<NOD_Camera_SetRelDistance, f32>);
// An f32 argument refuses an s32 output, and an unsigned one on the next line.
static_assert(!Readable<NOD_Camera_SetRelDistance, s32>);
static_assert(!Readable<NOD_Camera_SetRelDistance, u32>);
// It refuses a wider f64 as well.
static_assert(!Readable<NOD_Camera_SetRelDistance, f64>);
// One output more than declared is refused.
static_assert(!Readable<NOD_Camera_SetRelDistance, f32, f32>);
// Script_SetTimer's inputs are an s32 then an f32 (codes 6 and 7).
static_assert(Readable<NOD_Script_SetTimer, s32, f32>);
// The same types in swapped order are refused.
static_assert(!Readable<NOD_Script_SetTimer, f32, s32>);
static_assert(!Readable<NOD_Script_SetTimer, s32>);
// An unsigned output is refused for the s32 argument.
static_assert(!Readable<NOD_Script_SetTimer, u32, f32>);
// Body_SetKineticShield's first input is code 2, an s8, so a u8 output is refused on the next
// line.
static_assert(Readable<NOD_Body_SetKineticShield, s8, f32>);
static_assert(!Readable<NOD_Body_SetKineticShield, u8, f32>);
// A node-reference argument reads into a node pointer.
static_assert(Readable<NOD_Node_AddSon, NOD_Node*>);
static_assert(!Readable<NOD_Node_AddSon, u32>);  // the node, never its handle
// A name argument will not read into a class name.
static_assert(!Readable<NOD_Node_SetName, SIM_ClassName>);
// A path argument will not read into a name.
static_assert(!Readable<NOD_Node_Find, SIM_Name>);
// Node_GetNumOfSons replies with a u16 (code 3), so a u32 output is refused.
static_assert(ReplyReadable<NOD_Node_GetNumOfSons, u16>);
static_assert(!ReplyReadable<NOD_Node_GetNumOfSons, u32>);
// Node_GetTime's single f32 reply refuses an s32 and refuses a second output.
static_assert(!ReplyReadable<NOD_Node_GetTime, s32>);
static_assert(!ReplyReadable<NOD_Node_GetTime, f32, f32>);
// As new variables the types are the declared ones.
static_assert(std::is_same_v<decltype(NOD_Camera_Follow::Read(nullptr)), std::tuple<SIM_Path, f32, f32, f32>>);
// Read given only the message returns a tuple of the declared types, here s8 and f32.
static_assert(std::is_same_v<decltype(NOD_Body_SetKineticShield::Read(nullptr)), std::tuple<s8, f32>>);
// Reply readers return node references as NOD_Node* in a one-element tuple.
static_assert(std::is_same_v<decltype(NOD_Node_CreateNode::ReadReply(nullptr)), std::tuple<NOD_Node*>>);

// Writing: the declared types or types they hold without narrowing, in their order.
static_assert(Creatable<NOD_Node_GetSon, s32>);
// An s16 widens into the s32 parameter without loss.
static_assert(Creatable<NOD_Node_GetSon, s16>);
// A float is refused for the s32 parameter.
static_assert(!Creatable<NOD_Node_GetSon, f32>);
// A u32 into an s32 can lose values, so it is refused.
static_assert(!Creatable<NOD_Node_GetSon, u32>);
static_assert(Creatable<NOD_Camera_SetRelDistance, f32>);
// An s32 reaches f32 only by narrowing, so it is refused, as is an f64.
static_assert(!Creatable<NOD_Camera_SetRelDistance, s32>);
static_assert(!Creatable<NOD_Camera_SetRelDistance, f64>);
static_assert(Creatable<NOD_Body_SetKineticShield, s8, f32>);
// An s32 in the s8 slot would narrow.
static_assert(!Creatable<NOD_Body_SetKineticShield, s32, f32>);
// The right types in the wrong order are refused.
static_assert(!Creatable<NOD_Body_SetKineticShield, f32, s8>);
// Too few values are refused.
static_assert(!Creatable<NOD_Body_SetKineticShield, s8>);
static_assert(Creatable<NOD_Node_AddSon, NOD_Node*>);
// A raw handle cannot stand in for a node.
static_assert(!Creatable<NOD_Node_AddSon, u32>);
static_assert(Repliable<NOD_Node_GetNumOfSons, u16>);
// Neither a u32 nor an f32 fits the u16 reply without narrowing.
static_assert(!Repliable<NOD_Node_GetNumOfSons, u32>);
static_assert(!Repliable<NOD_Node_GetNumOfSons, f32>);
// Node_GetTime replies with an f32; an s32 would narrow.
static_assert(Repliable<NOD_Node_GetTime, f32>);
static_assert(!Repliable<NOD_Node_GetTime, s32>);

// A typed value in the generic form, to compare with what NOD_GetArg reads.
template <class T>
NOD_ArgValue AsArgValue(s32 _type, const T& _typed)
{
    // Turns a typed value back into the generic form so SameValue can compare it with a sample of
    // the given type.
    NOD_ArgValue value;
    value.type = _type;
    // Checked in order at compile time. Any integral type widens to s64, so an s8 of -5 stays -5.
    // Anything that matches no branch is taken as a node pointer and stored as its handle.
    if constexpr (std::is_integral_v<T>)
        value.integer = (s64)_typed;
    else if constexpr (std::is_floating_point_v<T>)
        value.number = _typed;
    else if constexpr (std::is_same_v<T, MAT_Vector3>)
        value.vector = _typed;
    else if constexpr (std::is_same_v<T, SIM_Path>)
        value.path = _typed;
    else if constexpr (std::is_same_v<T, SIM_Name>)
        value.name = _typed;
    else if constexpr (std::is_same_v<T, SIM_ClassName>)
        value.className = _typed;
    else
        value.handle = NOD_GetHandle(_typed);
    return value;
}

// One argument list of samples, node references naming live nodes.
template <class LIST>
std::vector<NOD_ArgValue> Samples(const std::vector<NOD_Node*>& _nodes)
{
    // Builds the generic samples for one typed list, with the positions and types taken from
    // LIST::TYPES.
    std::vector<NOD_ArgValue> samples;
    for (u32 i = 0; i < (u32)LIST::COUNT; ++i) {
        NOD_ArgValue sample = Sample(LIST::TYPES[i], i);
        // A node reference gets the handle of the live node at the same position. The typed reader
        // then yields that node, and the typed writer writes its handle back. Sample's fixed
        // handles are not taken from any live node.
        if (sample.type == NOD_ARG_NODEREF)
            sample.handle = NOD_GetHandle(_nodes[i]);
        samples.push_back(sample);
    }
    return samples;
}

template <class T>
void ExpectValue(const NOD_ArgValue& _expected, const T& _value, size_t _index)
{
    // The typed value is converted back to a generic value of the expected type and compared by
    // that type's field.
    EXPECT_TRUE(SameValue(_expected, AsArgValue(_expected.type, _value))) << "argument " << _index;
}
// Expands to one ExpectValue per index, in order, pairing each sample with the tuple element at
// the same position.
template <class VALUES, size_t... I>
void ExpectValues(const std::vector<NOD_ArgValue>& _expected, const VALUES& _values, std::index_sequence<I...>)
{
    (ExpectValue(_expected[I], std::get<I>(_values), I), ...);
}

// Same id, same cursor and same argument bytes.
void ExpectSameArguments(const NOD_Message& _expected, const NOD_Message& _actual)
{
    EXPECT_EQ(_expected.GetType(), _actual.GetType());
    // Asserting the cursors first returns from this helper on a length mismatch, so memcmp never
    // reads past the shorter argument area.
    ASSERT_EQ(_expected.GetCursor(), _actual.GetCursor());
    EXPECT_EQ(0, memcmp(_expected.GetArguments(), _actual.GetArguments(), _expected.GetCursor()));
}

// One list of one kind: the generic writer's samples read back typed, and written again by the
// typed writer to the same bytes.
template <class LIST, class READ, class WRITE>
void CheckTypedList(u32 _id, const std::vector<NOD_Node*>& _nodes, READ _read, WRITE _write)
{
    // The samples come from the generic form, so the typed forms are checked against what the
    // generic writer produced.
    const std::vector<NOD_ArgValue> samples = Samples<LIST>(_nodes);
    NOD_Message generic(_id);
    for (const NOD_ArgValue& sample : samples)
        NOD_PutArg(&generic, sample);
    // The typed reader returns the values as a tuple of the declared types.
    const auto values = _read(&generic);
    ExpectValues(samples, values, std::make_index_sequence<LIST::COUNT>{});
    // std::apply passes the tuple's elements to the typed writer, which makes a new message.
    NOD_Message* typed = std::apply(_write, values);
    // Byte equality shows the typed writer uses the same forms and order as the generic writer,
    // and the type check shows it carries the kind's id.
    ExpectSameArguments(generic, *typed);
    // The typed writer's message is owned here and freed.
    delete typed;
}

// Checks a kind's incoming list with Read and Create, and its reply list with ReadReply and Reply,
// each only when that list is non-empty.
template <class P>
void CheckTypedForms(const std::vector<NOD_Node*>& _nodes)
{
    SCOPED_TRACE(P::SCRIPT_NAME);
    // if constexpr discards the branch for a kind with no incoming arguments, so this check is
    // never instantiated for it.
    if constexpr (P::InArgs::COUNT > 0)
        CheckTypedList<typename P::InArgs>(
            P::ID, _nodes, [](NOD_Message* _m) { return P::Read(_m); }, &P::Create);
    // Reply gets a null incoming message, so it builds a fresh message whose id and bytes are
    // compared with the generic one.
    if constexpr (P::OutArgs::COUNT > 0)
        CheckTypedList<typename P::OutArgs>(
            P::ID, _nodes, [](NOD_Message* _m) { return P::ReadReply(_m); },
            [](const auto&... _values) { return P::Reply(nullptr, _values...); });
}
}  // namespace

// The typed forms of every kind agree with the generic ones that the script binding and the
// console use: same types, same bytes.
TEST(NodCatalogueTest, EveryKindsTypedFormsAgreeWithTheGenericOnes)
{
    // Sixteen live nodes cover the longest argument list, Vessel_EscapeToPosition's eleven inputs,
    // since node references are taken by position.
    std::vector<NOD_Node*> nodes;
    for (u32 i = 0; i < 16; ++i)
        nodes.push_back(new NOD_Node());
// Each NOD_MESSAGE entry of the included catalogue becomes one call. The class name is pasted from
// the class part and the message, so Camera and Follow give NOD_Camera_Follow; the other
// parameters go unused here.
#define NOD_MESSAGE(_classPart, _scriptFamily, _message, _id, _in, _out) \
    CheckTypedForms<NOD_##_classPart##_##_message>(nodes);
#include "nod_catalogue.inc"
    // Freed after every kind is checked, since the messages refer to them by handle.
    for (NOD_Node* node : nodes)
        delete node;
}
