/*
 * Turns a TOOL_Scenario into the text of a Lua scenario script and into the list of data files its
 * nodes open. TOOL_ScenarioNumber and TOOL_ScenarioPath format values as Lua literals, and
 * TOOL_ScenarioData gathers them into three lists (setup, files, places). TOOL_ScenarioScript
 * prints those lists as the tables Setup and Places, with files nested inside Setup, and then
 * appends the Lua sources that the enabled parts need. The ground helpers sample the repeating
 * height tile so that flight positions and bodies can be lifted above the terrain.
 * TOOL_ScenarioFiles pairs each enabled part with the bytes of the files it reads.
 */
#include "tools_scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools_ash.h"
#include "tools_console.h"
#include "tools_hud.h"
#include "tools_mesh.h"
#include "tools_plants.h"
#include "tools_sam.h"
#include "tools_sample_scripts.h"
#include "tools_scenario_local.h"
#include "tools_spawner.h"
#include "tools_terrain.h"
#include "tools_tga.h"
#include "tools_wav.h"

// "%.9g" keeps nine significant digits, enough for Lua to read back the same f32; 64.0f prints as
// 64 and 0.01f as 0.00999999978.
std::string TOOL_ScenarioNumber(f32 _value)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.9g", (double)_value);
    return text;
}

// Gives a single-quoted Lua string with backslash separators and each backslash or quote escaped,
// so vfx/fog/sample is written as 'vfx\\fog\\sample'.
std::string TOOL_ScenarioPath(const std::string& _path)
{
    std::string quoted = "'";
    for (char c : _path) {
        // Forward slashes are converted before the escape test, so they are escaped like the
        // backslashes already there.
        if (c == '/')
            c = '\\';
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

namespace
{
// A place as a Lua list { x, y, z }.
std::string Point(const std::array<f32, 3>& _at)
{
    // {1, 2.5, 0} prints as "{1, 2.5, 0}", with no spaces inside the braces.
    std::string point = "{";
    for (size_t k = 0; k < 3; ++k)
        point.append(k == 0 ? "" : ", ").append(TOOL_ScenarioNumber(_at[k]));
    return point + "}";
}

// A list of places, one a line, at the indent.
std::string Points(const std::vector<std::array<f32, 3>>& _points, const char* _indent)
{
    // Elements sit four spaces deeper than the indent, and the closing brace carries no newline so
    // the caller can go on with the line.
    std::string list = "{\n";
    for (const std::array<f32, 3>& p : _points)
        list += std::string(_indent) + "    " + Point(p) + ",\n";
    return list + _indent + "}";
}

// A table of fields, one a line, at the indent.
std::string Table(const std::vector<std::pair<std::string, std::string>>& _fields, const char* _indent)
{
    // Values are written verbatim, so each must already be a Lua expression (a quoted path, a
    // number, a nested table); the comma after the last field is legal Lua.
    std::string table = "{\n";
    for (const auto& [name, value] : _fields)
        table += std::string(_indent) + "    " + name + " = " + value + ",\n";
    return table + _indent + "}";
}
}  // namespace

void TOOL_ScenarioData::Number(const char* _name, f32 _value)
{
    // Number, Flag and Text fill setup, File fills files, and Place and Places fill places;
    // entries keep call order and a repeated name is not merged.
    setup.emplace_back(_name, TOOL_ScenarioNumber(_value));
}

void TOOL_ScenarioData::Flag(const char* _name, bool _value) { setup.emplace_back(_name, _value ? "true" : "false"); }

void TOOL_ScenarioData::Text(const char* _name, std::string _lua) { setup.emplace_back(_name, std::move(_lua)); }

void TOOL_ScenarioData::File(const char* _name, const std::string& _path)
{
    // Paths are quoted here, so callers pass them plain with either separator.
    files.emplace_back(_name, TOOL_ScenarioPath(_path));
}

void TOOL_ScenarioData::Place(const char* _name, const std::array<f32, 3>& _at)
{
    places.emplace_back(_name, Point(_at));
}

void TOOL_ScenarioData::Places(const char* _name, const std::vector<std::array<f32, 3>>& _points)
{
    // The four-space indent matches the list's nesting one level inside the Places table.
    places.emplace_back(_name, Points(_points, "    "));
}

namespace
{
// The ground sample at cell (_x, _y); the tile repeats over the grid, its last row and column
// being the next tile's first.
f32 GroundSample(const TOOL_TerrainDirectory& _terrain, s32 _x, s32 _y)
{
    // The last row and column of a tile repeat the next tile's first, so a tile of size samples
    // has size - 1 cells; the double modulo also wraps negative cells, e.g. size 33 and _x = -1
    // give (-1 % 32 + 32) % 32 = 31.
    const s32 cells = _terrain.size - 1;
    const s32 x = (_x % cells + cells) % cells, y = (_y % cells + cells) % cells;
    const size_t index = (size_t)y * (size_t)_terrain.size + (size_t)x;
    // An index beyond a short or empty height field reads as height 0, i.e. the ground at
    // offset[2].
    const f32 height = index < _terrain.heights.size() ? (f32)_terrain.heights[index] : 0.0f;
    // A sample is scaled so that 256 would equal scale[2]; with scale[2] = 256, a sample of 160
    // stands 160 units above offset[2].
    return _terrain.offset[2] + height * _terrain.scale[2] / 256.0f;
}

// A plant: two blades 1 wide at the foot and 1 high, tapering to a point, standing crosswise
// and each seen from both sides, so that it reads upright from every direction.
TOOL_Mesh PlantMesh()
{
    // Two foot ends on the x axis, two on the y axis and the shared tip at height 1.
    const std::vector<std::array<f32, 3>> vertices = {
        {-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f},
    };
    // Each blade appears twice with its first two corners swapped, so one of the two windings
    // faces the viewer from either side.
    const std::vector<std::array<s32, 3>> triangles = {{0, 1, 4}, {1, 0, 4}, {2, 3, 4}, {3, 2, 4}};
    return TOOL_MeshFromTriangles(vertices, triangles);
}
}  // namespace

TOOL_TerrainDirectory TOOL_ScenarioTerrain()
{
    TOOL_TerrainDirectory terrain;
    terrain.directory = "terrain";
    terrain.size = 17;
    terrain.lines = 2;
    terrain.scale[0] = 64.0f;
    terrain.scale[1] = 64.0f;
    terrain.scale[2] = 256.0f;
    terrain.heights = TOOL_RandomHeightField(terrain.size, 7, 0, 40);
    return terrain;
}

f32 TOOL_ScenarioGround(const TOOL_TerrainDirectory& _terrain, f32 _x, f32 _y)
{
    // floor rather than truncation keeps points left of or below the offset in the cell below
    // them.
    const s32 cx = (s32)std::floor((_x - _terrain.offset[0]) / _terrain.scale[0]);
    const s32 cy = (s32)std::floor((_y - _terrain.offset[1]) / _terrain.scale[1]);
    // Takes the highest of the cell's four corner samples instead of interpolating, so the result
    // is at or above any height blended between those corners.
    return std::max(std::max(GroundSample(_terrain, cx, cy), GroundSample(_terrain, cx + 1, cy)),
                    std::max(GroundSample(_terrain, cx, cy + 1), GroundSample(_terrain, cx + 1, cy + 1)));
}

std::array<f32, 3> TOOL_ScenarioAt(const TOOL_Scenario& _scenario, const f32 _offset[3])
{
    return {_scenario.playerStart[0] + _offset[0], _scenario.playerStart[1] + _offset[1],
            _scenario.playerStart[2] + _offset[2]};
}

std::array<f32, 3> TOOL_ScenarioOnGround(const TOOL_Scenario& _scenario, const f32 _offset[2], f32 _lift)
{
    const f32 x = _scenario.playerStart[0] + _offset[0], y = _scenario.playerStart[1] + _offset[1];
    // The ground is looked up at the offset place itself, so _lift is measured from the terrain
    // there.
    return {x, y, TOOL_ScenarioGround(_scenario.terrainDirectory, x, y) + _lift};
}

std::vector<std::array<f32, 3>> TOOL_ScenarioFlight(const TOOL_TerrainDirectory& _terrain, s32 _count, f32 _clearance)
{
    // The loop spans the whole map: cells times tiles times spacing, e.g. 32 x 2 x 64 = 4096 units
    // in the sample scene.
    const s32 cells = _terrain.size - 1;
    const f32 extent[2] = {_terrain.scale[0] * (f32)(cells * _terrain.lines),
                           _terrain.scale[1] * (f32)(cells * _terrain.lines)};
    auto sample = [&](s32 _x, s32 _y) { return GroundSample(_terrain, _x, _y); };
    std::vector<std::array<f32, 3>> flight;
    for (s32 i = 0; i < _count; ++i) {
        // Turned once round, starting on the side nearest the origin.
        const f32 angle = -1.5707964f + 6.2831855f * (f32)i / (f32)_count;
        const f32 x = _terrain.offset[0] + extent[0] * (0.5f + 0.3f * std::cos(angle));
        const f32 y = _terrain.offset[1] + extent[1] * (0.5f + 0.3f * std::sin(angle));
        // Truncation equals floor here, since every point of the ellipse lies inside the map and
        // the offsets are non-negative.
        const s32 cx = (s32)((x - _terrain.offset[0]) / _terrain.scale[0]);
        const s32 cy = (s32)((y - _terrain.offset[1]) / _terrain.scale[1]);
        f32 ground = sample(cx, cy);
        // Samples from -2 to +3 cover the corners of the point's cell and of two cells on each
        // side of it.
        for (s32 dy = -2; dy <= 3; ++dy)
            for (s32 dx = -2; dx <= 3; ++dx)
                ground = std::max(ground, sample(cx + dx, cy + dy));
        flight.push_back({x, y, ground + _clearance});
    }
    return flight;
}

std::string TOOL_ScenarioScript(const TOOL_Scenario& _scenario)
{
    // A flight needs at least four positions; with fewer the camera follows the player, and
    // effects and the armed scene are switched off as well, since both use the loop.
    const bool flies = _scenario.camera && _scenario.flight.size() >= 4;
    const bool effects = _scenario.effects && flies;
    const bool armed = _scenario.armed && _scenario.player && flies;
    TOOL_ScenarioData data;
    if (_scenario.seeded)
        data.Text("seed", std::to_string(_scenario.seed));
    if (_scenario.terrain)
        data.Text("terrain", TOOL_ScenarioPath(TOOL_TerrainDirectoryName(_scenario.terrainDirectory)));
    if (_scenario.player) {
        data.Place("player1", {_scenario.playerStart[0], _scenario.playerStart[1], _scenario.playerStart[2]});
        // The velocity is written only for a moving player; without it the script leaves the body
        // where it starts.
        if (_scenario.playerMoves)
            data.Text("playerVelocity",
                      Point({_scenario.playerVelocity[0], _scenario.playerVelocity[1], _scenario.playerVelocity[2]}));
    }
    data.Flag("camera", _scenario.camera);
    data.Number("backPlane", _scenario.backPlane);
    data.Flag("flies", flies);
    if (_scenario.plants)
        data.Text("plants", TOOL_ScenarioPath(TOOL_SCENARIO_PLANTS));
    data.Flag("plankton", _scenario.plankton);
    data.Flag("rays", _scenario.rays);
    data.Flag("effects", effects);
    data.Flag("armed", armed);
    data.Number("endSeconds", _scenario.endSeconds);
    if (!_scenario.fog.empty())
        data.Text("fog", TOOL_ScenarioPath(_scenario.fog));
    // The caustics go in as one list {tiling, height factor}; an unset flag leaves the key out
    // entirely.
    if (_scenario.caustics)
        data.Text("caustics", "{" + TOOL_ScenarioNumber(_scenario.causticTiling) + ", " +
                                  TOOL_ScenarioNumber(_scenario.causticHeightFactor) + "}");
    data.Number("flightSpeed", _scenario.flightSpeed);
    data.Number("followDistance", _scenario.followDistance);
    data.Number("followAlpha", _scenario.followAlpha);
    data.Number("followBeta", _scenario.followBeta);
    data.Number("debrisInterval", _scenario.debrisInterval);
    // to_string rather than TOOL_ScenarioNumber, so the count reaches Lua as an integer literal.
    data.Text("debrisCount", std::to_string(_scenario.debrisCount));
    data.Number("fountainAlong", _scenario.fountainAlong);
    // {4, 2, 3, 6} prints as "{ 4, 2, 3, 6, }".
    std::string steps = "{";
    for (f32 step : _scenario.fountainSteps)
        steps += " " + TOOL_ScenarioNumber(step) + ",";
    data.Text("fountainSteps", steps + " }");
    data.File("trail", TOOL_SPAWNER_TRAIL_FILE);
    data.File("bubbles", TOOL_SCENARIO_BUBBLES);
    data.File("fountain", TOOL_SCENARIO_COLUMN);
    data.File("debris", TOOL_SpawnerDebrisFile(1));
    data.Number("patrolAt", _scenario.patrolAt);
    data.Number("battleAt", _scenario.battleAt);
    data.Number("aftermathAt", _scenario.aftermathAt);
    data.Number("sentenceSeconds", _scenario.sentenceSeconds);
    // The armed helpers add their own fields to data, so they must run before the tables below are
    // printed; a departure shorter than four positions is left out.
    if (armed) {
        if (_scenario.departure.size() >= 4)
            data.Places("departure", _scenario.departure);
        TOOL_ArmedData(_scenario, data);
        TOOL_BattleData(_scenario, data);
        TOOL_OrdersData(_scenario, data);
    }

    // The data, then the sources that read it; the start-up is scene.lua's __StartUp.
    std::string s = "-- A scene built through the message catalogue (tools/sample/lua/scene.lua) from this data.\n";
    // A copy, so that files can be appended as the last field of Setup.
    std::vector<std::pair<std::string, std::string>> setup = data.setup;
    setup.emplace_back("files", Table(data.files, "    "));
    // Setup, Flight and Places come first because the sources after them read these globals when
    // they run.
    s += "Setup = " + Table(setup, "") + "\n";
    s += "Flight = " + Points(_scenario.flight, "") + "\n";
    s += "Places = " + Table(data.places, "") + "\n\n";
    // scene.lua always goes first; effects.lua and the four armed sources follow only when their
    // parts are active, in this order.
    std::vector<const char*> sources = {"scene.lua"};
    if (effects)
        sources.push_back("effects.lua");
    if (armed)
        for (const char* part : {"armed.lua", "battle.lua", "orders.lua", "acts.lua"})
            sources.push_back(part);
    for (const char* source : sources)
        s += TOOL_SampleScript(source) + "\n";
    // The caller's own Lua, which the start-up runs last.
    if (!_scenario.extraStartUp.empty())
        s += "function ExtraStartUp()\n" + _scenario.extraStartUp + "end\n";
    // ExtraStartUp is defined only for non-empty text, which is placed directly before "end" and
    // so should end in a line break.
    return s;
}

std::vector<std::pair<std::string, std::string>> TOOL_ScenarioFiles(const TOOL_Scenario& _scenario)
{
    // The music, console and head-up display files are written whatever the flags say.
    std::vector<std::pair<std::string, std::string>> files;
    // The game controller opens its music description when it is made.
    TOOL_SampleInfo music;
    music.name = "brisel_agressive.wav";
    files.emplace_back("sfx/sample/brisel_agressive.sam", TOOL_SampleInfoText(music));
    // A mono, 16-bit, 22050 Hz PCM file for the music description to name.
    files.emplace_back("sfx/sample/brisel_agressive.wav",
                       TOOL_WavPcmBytes(1, 22050, 16, TOOL_WavTone(1, 22050, 2205, 440.0, 8000)));
    files.emplace_back(TOOL_CONSOLE_TEXTURE_FILE, TOOL_TGABytes(TOOL_ConsoleTexture()));
    files.emplace_back(TOOL_HUD_STATISTIC_TEXTURE_FILE, TOOL_TGABytes(TOOL_HudStatisticTexture()));
    files.emplace_back(TOOL_HUD_ENEMY_TEXTURE_FILE, TOOL_TGABytes(TOOL_HudEnemyTexture()));
    // The run's spawner reads its prototypes before the scene is built.
    for (auto& file : TOOL_SpawnerFiles())
        files.push_back(std::move(file));
    if (_scenario.terrain)
        for (auto& file : TOOL_TerrainDirectoryFiles(_scenario.terrainDirectory))
            files.push_back(std::move(file));
    if (_scenario.plants) {
        // The mesh is also named by plant.ash, whose d0 of 100000 keeps that one level in use at
        // any sample distance.
        files.emplace_back("vfx/msh/plant.msh", TOOL_MeshText(PlantMesh()));
        TOOL_Ash ash;
        ash.m0 = "plant.msh";
        ash.d0 = 100000.0f;
        files.emplace_back("vfx/ash/plant.ash", TOOL_AshText(ash));
        TOOL_PlantDescription description;
        description.plantMap = "vfx\\tex\\plants\\plantmap.tga";
        // Tied to the back plane, so plants reach as far as the camera sees.
        description.maxDistance = _scenario.backPlane;
        // Blades 1.5 to 3 units wide at the foot and 4 to 7 high.
        description.minX = description.minY = 1.5f;
        description.maxX = description.maxY = 3.0f;
        description.minZ = 4.0f;
        description.maxZ = 7.0f;
        files.emplace_back(std::string("vfx/") + TOOL_SCENARIO_PLANTS, TOOL_PlantDescriptionText(description));
        files.emplace_back("vfx/tex/plants/plantmap.tga",
                           TOOL_TGABytes(TOOL_PlantMap(TOOL_PlantPixel(_scenario.plantDensity, 40, 160, 60))));
    }
    // Written on the flag alone, even when the script turns effects off for want of a flight; the
    // armed files below behave the same way.
    if (_scenario.effects) {
        files.emplace_back(std::string("vfx/") + TOOL_SCENARIO_BUBBLES,
                           TOOL_EmitterNodeDescriptionText(TOOL_SpawnerBubbles(false)));
        files.emplace_back(std::string("vfx/") + TOOL_SCENARIO_COLUMN,
                           TOOL_EmitterNodeDescriptionText(TOOL_SpawnerBubbles(true)));
    }
    if (_scenario.plankton) {
        // Encoded once and copied for each layer's file name.
        const std::string bytes = TOOL_TGABytes(TOOL_PlanktonTexture());
        for (s32 layer = 0; layer < TOOL_PLANKTON_LAYERS; ++layer)
            files.emplace_back(TOOL_PlanktonTextureFile(layer), bytes);
    }
    if (_scenario.rays)
        for (auto& file : TOOL_RaySystemFiles(_scenario.raySystem))
            files.push_back(std::move(file));
    if (_scenario.armed)
        for (auto part : {TOOL_ArmedFiles, TOOL_OrdersFiles, TOOL_BattleFiles})
            for (auto& file : part(_scenario))
                files.push_back(std::move(file));
    if (!_scenario.fog.empty()) {
        // The script names the fog with backslashes, but the file paths use slashes:
        // vfx\fog\sample gives vfx/fog/sample.fog and vfx/fog/sample.tga.
        std::string base = _scenario.fog;
        for (char& c : base)
            if (c == '\\')
                c = '/';
        files.emplace_back(base + ".fog", TOOL_FogBytes(_scenario.fogLayer));
        // The density picture the fog layer reads beside it.
        files.emplace_back(base + ".tga", TOOL_TGABytes(TOOL_MakeTGA(2, 1, 32, (u32)_scenario.fogDensity << 24)));
    }
    return files;
}
