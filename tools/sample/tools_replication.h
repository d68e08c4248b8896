// Writers of the fixtures of a replicated scene, for the tests, benches and fuzz targets of the
// replication layer: the client script that the game's creation record loads on the replica
// side ("dat\script\client.sco"), the sender's scenario script, the descriptions of the scene's
// bodies (a plain node, a building carrying a turret) and the terrain set.
//
// Every file is written as (path below the working directory, '/'-separated; bytes). The
// bodies' meshes and trees and the turret's gun come from TOOL_TurretFiles, the script glue
// library from TOOL_EmbeddedData: both are among the files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools_terrainnode.h"

// The client script's name as Game_LoadScript takes it, and the file it reads.
inline constexpr const char* TOOL_CLIENT_SCRIPT = "dat\\script\\client";
inline constexpr const char* TOOL_CLIENT_SCRIPT_FILE = "dat/script/client.sco";
// The sender's scenario script (Brisel_Simulation::BuildSceneGraph's name) and its file.
inline constexpr const char* TOOL_SENDER_SCRIPT = "missions\\sender";
inline constexpr const char* TOOL_SENDER_SCRIPT_FILE = "missions/sender.sco";
// The descriptions, as ParseIniFile_File takes them (below "vfx\").
inline constexpr const char* TOOL_REPLICA_LAMP = "osd/replica/lamp.des";
inline constexpr const char* TOOL_REPLICA_BUILDING = "osd/replica/building.osd";

// Lua 5.1 source that the script node runs. The client's __StartUp sets the global
// "clientStarted" to 1 and makes a plain body "/player1" for the head-up display to follow
// (the rest of its scene arrives through the stream); the sender's makes the same body.
std::string TOOL_ClientScriptText();
std::string TOOL_SenderScriptText();

// The terrain set of the scene: 2 x 2 tiles of 17 samples 8 units apart, in "replica/terrain".
TOOL_TerrainDirectory TOOL_ReplicaTerrain();

// Every file of the scene: what a run opens by itself (TOOL_ScenarioFiles of a scenario
// without parts: the game controller's music and textures, the spawner's files), the glue
// library, both scripts, the lamp's description (a section
// "Lamp" with one key), the building's (TOOL_GenericDescription carrying a default turret at
// (0, 0, 5) as its son "turret"), the turret files and the terrain set.
std::vector<std::pair<std::string, std::string>> TOOL_ReplicationFiles();
