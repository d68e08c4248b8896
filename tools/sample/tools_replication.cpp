// The fixtures of a replicated scene.
#include "tools_replication.h"

#include "tools_sample_data.h"
#include "tools_scenario.h"
#include "tools_turret.h"

namespace
{
// Lua: a plain body "player1" under the root, which the head-up display follows.
constexpr const char* STAND_IN = "    Node_AddSon(Node_Find(nil, '/'), Node_CreateNode(nil, 'nod_body', 'player1'))\n";
}  // namespace

std::string TOOL_ClientScriptText()
{
    return std::string("function __StartUp()\n    clientStarted = 1\n") + STAND_IN + "end\n";
}

std::string TOOL_SenderScriptText() { return std::string("function __StartUp()\n") + STAND_IN + "end\n"; }

TOOL_TerrainDirectory TOOL_ReplicaTerrain()
{
    TOOL_TerrainDirectory terrain;
    terrain.directory = "replica/terrain";
    terrain.scale[0] = 8.0f;
    terrain.scale[1] = 8.0f;
    return terrain;
}

std::vector<std::pair<std::string, std::string>> TOOL_ReplicationFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& file : TOOL_EmbeddedData()) {
        if (file.first == "dat/script/lib/glue.sco")
            files.push_back(std::move(file));
    }
    files.emplace_back(TOOL_CLIENT_SCRIPT_FILE, TOOL_ClientScriptText());
    files.emplace_back(TOOL_SENDER_SCRIPT_FILE, TOOL_SenderScriptText());
    files.emplace_back(std::string("vfx/") + TOOL_REPLICA_LAMP, "[Lamp]\n{\n    Power = 3\n}\n");
    TOOL_GenericDescription building;
    const f32 place[3] = {0.0f, 0.0f, 5.0f};
    building.children = TOOL_TurretChildText(0, TOOL_TurretDescription(), place);
    files.emplace_back(std::string("vfx/") + TOOL_REPLICA_BUILDING, TOOL_GenericDescriptionText(building));
    // What the game controller and the run open by themselves (the music description, the
    // console and head-up display textures, the spawner's prototypes): a scenario of nothing.
    TOOL_Scenario bare;
    bare.terrain = bare.player = bare.camera = bare.plants = bare.plankton = bare.rays = false;
    for (auto& file : TOOL_ScenarioFiles(bare))
        files.push_back(std::move(file));
    for (auto& file : TOOL_TurretFiles())
        files.push_back(std::move(file));
    for (auto& file : TOOL_TerrainDirectoryFiles(TOOL_ReplicaTerrain()))
        files.push_back(std::move(file));
    return files;
}
