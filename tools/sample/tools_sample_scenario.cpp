#include "tools_sample_scenario.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools_sample_ground.h"
#include "tools_sample_local.h"
#include "tools_scenario.h"
#include "tools_scenario_local.h"
#include "tools_terrain.h"
#include "tools_tga.h"

// The run's script and what its nodes read: a seeded terrain of 2 x 2 tiles (33 x 33 samples,
// 64 units apart) in vfx\terrain\sample, a camera flying a loop of positions above it, the
// player body the head-up display needs, plants, plankton, light rays, fog and caustics, a
// drone with a trail and bubbles ahead of the camera, a standing emitter and debris bursting
// under the drone; the game ends after _seconds of scene time. The script seeds the C-runtime generator first, and
// nothing in the scene draws random numbers from anything else, so every run computes the
// same frames.
TOOL_Scenario TOOL_SampleScenarioDescription(f32 _seconds)
{
    TOOL_Scenario scenario;
    scenario.seeded = true;
    scenario.seed = 1977;
    TOOL_TerrainDirectory& terrain = scenario.terrainDirectory;
    terrain.directory = "vfx/terrain/sample";
    terrain.size = 33;
    terrain.lines = 2;
    terrain.scale[0] = 64.0f;
    terrain.scale[1] = 64.0f;
    terrain.scale[2] = 256.0f;
    terrain.heights = TOOL_RandomHeightField(terrain.size, 0x51EB, 0, 160);
    scenario.playerMoves = false;
    scenario.playerStart[0] = 2048.0f;
    scenario.playerStart[1] = 2048.0f;
    scenario.playerStart[2] = 400.0f;
    scenario.backPlane = 600.0f;
    scenario.flight = TOOL_ScenarioFlight(terrain, 12, 45.0f);
    scenario.flightSpeed = 60.0f;
    scenario.plantDensity = 6;
    scenario.endSeconds = _seconds;
    scenario.fog = "vfx\\fog\\sample";
    // Blue-green water thickening with view depth (rows, 10 units each) and a little towards
    // the floor (layers, 12 units each from 200 below the ground).
    TOOL_Fog& fog = scenario.fogLayer;
    fog.rows = 64;
    fog.layerCount = 64;
    fog.baseHeight = -200.0f;
    fog.depthStep = 10.0f;
    fog.layerSpacing = 12.0f;
    fog.pixels.resize((size_t)64 * 64 * 64);
    for (s32 layer = 0; layer < 64; ++layer)
        for (s32 column = 0; column < 64; ++column)
            for (s32 row = 0; row < 64; ++row) {
                const f32 depth = (f32)row / 63.0f;
                const f32 low = 1.0f - (f32)layer / 63.0f;
                const f32 alpha = TOOL_Clamp01(std::pow(depth, 0.8f) * (0.85f + 0.15f * low));
                fog.pixels[((size_t)layer * 64 + (size_t)column) * 64 + (size_t)row] =
                    TOOL_Pack(TOOL_Colour{0.05f, 0.24f + 0.05f * low, 0.34f, alpha});
            }
    scenario.effects = true;
    scenario.caustics = true;
    scenario.causticTiling = 0.01f;
    scenario.causticHeightFactor = 0.5f;
    // The fight in front of the player, which hovers 30 units above the ground there.
    scenario.armed = true;
    scenario.playerStart[2] = TOOL_ScenarioGround(terrain, scenario.playerStart[0], scenario.playerStart[1]) + 30.0f;
    // In acts: the flight in passes the standing emitter ten seconds out, which runs from the
    // fourth second to the fifteenth, and the drone drops a burst of debris every two seconds;
    // the fight comes at the patrol's time; the camera backs away over the field from where the
    // player stays after its fight, away from the raiders' side, looking back at it: from 11 to
    // about 40 units out at the shot's speed, near enough for the player to read all the way.
    scenario.fountainAlong = 10.0f * scenario.flightSpeed;
    scenario.fountainSteps = {4.0f, 2.0f, 3.0f, 6.0f};
    scenario.debrisCount = 7;
    scenario.sentenceSeconds = 3.5f;
    for (s32 i = 0; i < 6; ++i) {
        const f32 x = scenario.playerStart[0] - 4.0f - 3.0f * (f32)i;
        const f32 y = scenario.playerStart[1] + 2.0f - 4.0f * (f32)i;
        const f32 ground = TOOL_ScenarioGround(terrain, x, y);
        scenario.departure.push_back({x, y, std::max(scenario.playerStart[2] + 5.0f + 2.5f * (f32)i, ground + 25.0f)});
    }
    return scenario;
}

bool TOOL_SampleScenario(TOOL_SampleOutput& _output)
{
    const TOOL_Scenario scenario = TOOL_SampleScenarioDescription(_output.sceneSeconds);
    std::vector<std::pair<std::string, std::string>> files = TOOL_ScenarioFiles(scenario);
    // The ground of its own in place of the plain selector and materials.
    for (auto& ground : TOOL_SampleGroundFiles(scenario.terrainDirectory.directory)) {
        std::erase_if(files, [&](const auto& _file) { return _file.first == ground.first; });
        files.push_back(std::move(ground));
    }
    files.emplace_back("map/kovra1/script/quorvex.sco", TOOL_ScenarioScript(scenario));
    return TOOL_SampleFiles(_output.dir, files);
}
