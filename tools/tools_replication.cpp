// The fixtures of a replicated scene.
#include "tools_replication.h"

#include "tools_sample_data.h"
#include "tools_turret.h"

// On startup the client script sets the global clientStarted to 1, which shows the script ran.
std::string TOOL_ClientScriptText() { return "function __StartUp()\n    clientStarted = 1\nend\n"; }

TOOL_TerrainDirectory TOOL_ReplicaTerrain()
{
    TOOL_TerrainDirectory terrain;
    terrain.directory = "replica/terrain";
    // Both horizontal terrain scales are 8.
    terrain.scale[0] = 8.0f;
    terrain.scale[1] = 8.0f;
    return terrain;
}

std::vector<std::pair<std::string, std::string>> TOOL_ReplicationFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    // Only the embedded glue.sco is taken from the embedded data.
    for (auto& file : TOOL_EmbeddedData()) {
        if (file.first == "dat/script/lib/glue.sco")
            files.push_back(std::move(file));
    }
    files.emplace_back(TOOL_CLIENT_SCRIPT_FILE, TOOL_ClientScriptText());
    files.emplace_back(TOOL_SENDER_SCRIPT_FILE, "function __StartUp()\nend\n");
    files.emplace_back(std::string("vfx/") + TOOL_REPLICA_LAMP, "[Lamp]\n{\n    Power = 3\n}\n");
    TOOL_GenericDescription building;
    const f32 place[3] = {0.0f, 0.0f, 5.0f};
    // A default turret is placed 5 above the building's origin, as child 0.
    building.children = TOOL_TurretChildText(0, TOOL_TurretDescription(), place);
    files.emplace_back(std::string("vfx/") + TOOL_REPLICA_BUILDING, TOOL_GenericDescriptionText(building));
    // The turret and terrain files are moved in after the building description.
    for (auto& file : TOOL_TurretFiles())
        files.push_back(std::move(file));
    for (auto& file : TOOL_TerrainDirectoryFiles(TOOL_ReplicaTerrain()))
        files.push_back(std::move(file));
    return files;
}
