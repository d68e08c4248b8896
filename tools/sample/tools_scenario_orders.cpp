// The ordered scene's data (orders.lua makes it): the paths, positions and areas of the patrol,
// the road and the haven, where the patroller, the escort, the rover, the mines and the trigger
// stand, and the files of the bodies, the glows and the story; and the files their nodes read.
#include <algorithm>
#include <array>
#include <cmath>

#include "tools_escape.h"
#include "tools_lights.h"
#include "tools_mine.h"
#include "tools_sample_local.h"
#include "tools_scenario_local.h"
#include "tools_tga.h"
#include "tools_vessel.h"

namespace
{
// Offsets from the player's start (its nose looks along +y); heights are kept at least
// CLEARANCE above the ground below them.
constexpr f32 CLEARANCE = 12.0f;
// Heights here are raised by Above to at least CLEARANCE over the ground; bodies given only (x, y)
// are placed on the ground instead.
constexpr f32 PATROLLER[3] = {20.0f, 95.0f, 0.0f};
constexpr f32 ESCORT[3] = {38.0f, 85.0f, 2.0f};
constexpr f32 ROVER[2] = {-45.0f, 105.0f};
constexpr f32 PATROL_AREA[3] = {0.0f, 95.0f, 0.0f};
constexpr f32 PARK_AREA[2] = {-45.0f, 110.0f};
// The three route points are written as one list, route1, each lifted by Above.
constexpr f32 ROUTE[3][3] = {{20.0f, 112.0f, 0.0f}, {8.0f, 122.0f, 2.0f}, {-6.0f, 114.0f, 0.0f}};
// DEEP shares the route's last (x, y) but sits 25 lower; Above still raises it to ground +
// CLEARANCE, so where the ground is high it ends at the same height as that route point.
constexpr f32 DEEP[3] = {-6.0f, 114.0f, -25.0f};
// Road points are put 1.0 above the ground, not at CLEARANCE.
constexpr f32 ROAD[3][2] = {{-50.0f, 100.0f}, {-35.0f, 115.0f}, {-50.0f, 130.0f}};
constexpr f32 HAVEN[3] = {55.0f, 110.0f, 0.0f};
constexpr f32 SENTRY[3] = {0.0f, 115.0f, 0.0f};
constexpr f32 MINE_OFF[3] = {-10.0f, 125.0f, 0.0f};
constexpr f32 MINE_CHASE[3] = {25.0f, 110.0f, 0.0f};

// Every path but SENTENCE_FILE is written in TOOL_OrdersFiles under "vfx/" plus the path; the
// story file is written under its bare path.
const char* const PATROLLER_FILE = "osd/orders/vessel_patrol.osd";
const char* const ESCORT_FILE = "osd/orders/vessel_escort.osd";
const char* const ROVER_FILE = "osd/orders/vehicle.osd";
const char* const MINE_FILE = "osd/orders/mine.osd";
const char* const HALO_FILE = "osd/glow/halo.osd";
const char* const HALO_BOX_FILE = "osd/glow/halo_box.osd";
const char* const CONE_FILE = "osd/glow/cone.osd";
const char* const LIGHT_FILE = "osd/glow/light.osd";
const char* const FLARE_FILE = "osd/glow/flare.osd";
const char* const SENTENCE_FILE = "story/sample.des";

// The place at the offset, at least CLEARANCE above the ground below it.
std::array<f32, 3> Above(const TOOL_Scenario& _scenario, const f32 _offset[3])
{
    std::array<f32, 3> at = TOOL_ScenarioAt(_scenario, _offset);
    // The higher of the offset height and ground + CLEARANCE wins: at z 5 over ground 0 the place
    // rises to 12, over ground -20 it stays at 5.
    at[2] = std::max(at[2], TOOL_ScenarioGround(_scenario.terrainDirectory, at[0], at[1]) + CLEARANCE);
    return at;
}

// A radial glow fading to transparent at the rim, as the texture cache looks for it: one
// picture per level from _side down to 1 x 1.
std::vector<std::pair<std::string, std::string>> GlowTexture(const std::string& _name, s32 _side, f32 _r, f32 _g,
                                                             f32 _b)
{
    std::vector<std::pair<std::string, std::string>> files;
    // level becomes the smallest exponent with 1 << level >= _side: 64 gives 6, and 48 also gives
    // 6, so a side that is not a power of two is rounded up to 64.
    s32 level = 0;
    while ((1 << level) < _side)
        ++level;
    // One picture per level from the largest down to 1 x 1: a side of 64 makes seven, named _l6
    // down to _l0.
    for (; level >= 0; --level) {
        const s32 side = 1 << level;
        TOOL_TGA picture = TOOL_MakeTGA(side, side, 32, 0);
        for (s32 y = 0; y < side; ++y)
            for (s32 x = 0; x < side; ++x) {
                // u and v map pixel centres to -1..1, so the centre of the picture is (0, 0).
                const f32 u = ((f32)x + 0.5f) / (f32)side * 2.0f - 1.0f;
                const f32 v = ((f32)y + 0.5f) / (f32)side * 2.0f - 1.0f;
                // rim is 1 at the centre and 0 on and beyond the unit circle, so the corners are
                // fully transparent and rim squared fades faster near the edge.
                const f32 rim = std::max(0.0f, 1.0f - std::sqrt(u * u + v * v));
                // The single 1 x 1 pixel gets a fixed 0.5 instead of a falloff value.
                const f32 alpha = side == 1 ? 0.5f : rim * rim;
                picture.pixels[(size_t)(y * side + x)] = TOOL_Pack(TOOL_Colour{_r, _g, _b, alpha});
            }
        // Only level 9 gets a leading zero; levels 0 to 8 get one digit, and neither texture made
        // here reaches 9.
        const std::string suffix = level == 9 ? "09" : std::to_string(level);
        files.emplace_back(_name + "_l" + suffix + ".tga", TOOL_TGABytes(picture));
    }
    return files;
}
}  // namespace

// The files are added first, then the places.
void TOOL_OrdersData(const TOOL_Scenario& _scenario, TOOL_ScenarioData& _data)
{
    // The first of each pair is the Lua field name, the second the data path.
    const std::pair<const char*, const char*> files[] = {
        {"vessel3", PATROLLER_FILE}, {"vessel4", ESCORT_FILE},   {"vehicle2", ROVER_FILE}, {"mine", MINE_FILE},
        {"halo", HALO_FILE},         {"haloBox", HALO_BOX_FILE}, {"cone", CONE_FILE},      {"light", LIGHT_FILE},
        {"flare", FLARE_FILE},       {"story", SENTENCE_FILE},
    };
    for (const auto& [name, file] : files)
        _data.File(name, file);
    std::vector<std::array<f32, 3>> route, road;
    for (s32 i = 0; i < 3; ++i) {
        route.push_back(Above(_scenario, ROUTE[i]));
        road.push_back(TOOL_ScenarioOnGround(_scenario, ROAD[i], 1.0f));
    }
    _data.Places("route1", route);
    _data.Place("deep", Above(_scenario, DEEP));
    _data.Places("road1", road);
    _data.Place("haven", Above(_scenario, HAVEN));
    _data.Place("patrol1", Above(_scenario, PATROL_AREA));
    // patrol1 is lifted by Above, while patrol2 lies on the ground with no lift.
    _data.Place("patrol2", TOOL_ScenarioOnGround(_scenario, PARK_AREA, 0.0f));
    _data.Place("vessel3", Above(_scenario, PATROLLER));
    _data.Place("vessel4", Above(_scenario, ESCORT));
    // The rover is lifted by half the vehicle height, like the armed scene's vehicle.
    _data.Place("vehicle2", TOOL_ScenarioOnGround(_scenario, ROVER, TOOL_VEHICLE_SIZE[2] * 0.5f));
    _data.Place("mine1", Above(_scenario, MINE_OFF));
    _data.Place("mine2", Above(_scenario, MINE_CHASE));
    _data.Place("trigger1", Above(_scenario, SENTRY));
}

std::vector<std::pair<std::string, std::string>> TOOL_OrdersFiles(const TOOL_Scenario& _scenario)
{
    (void)_scenario;
    std::vector<std::pair<std::string, std::string>> files;
    const std::string vfx = "vfx/";
    TOOL_VesselDescription vessel;
    // The patroller uses a default vessel description; the escort uses the same text with an
    // escape section appended.
    files.emplace_back(vfx + PATROLLER_FILE, TOOL_VesselDescriptionText(vessel));
    TOOL_EscapeSection escape;
    escape.meanDist = 25.0f;
    escape.devDist = 5.0f;
    escape.strikeTimeOut = 3.0f;
    files.emplace_back(vfx + ESCORT_FILE, TOOL_VesselDescriptionText(vessel) + TOOL_EscapeSectionText(escape));
    TOOL_VehicleDescription vehicle;
    vehicle.children = TOOL_VehicleWheelChildren(0);
    files.emplace_back(vfx + ROVER_FILE, TOOL_VehicleDescriptionText(vehicle));
    files.emplace_back(vfx + MINE_FILE, TOOL_MineDescriptionText(TOOL_MineDescription()));
    // The mine's extra files are moved in after its description.
    for (auto& file : TOOL_MineFiles())
        files.push_back(std::move(file));
    // Glows: warm headlights, a cold cone.
    TOOL_HaloDescription halo;
    halo.scale[0] = halo.scale[1] = 5.0f;
    halo.color[0] = 1.0f;
    halo.color[1] = 0.85f;
    halo.color[2] = 0.5f;
    halo.hasRadius = true;
    halo.radius = 3.0f;
    files.emplace_back(vfx + HALO_FILE, TOOL_HaloDescriptionText(halo));
    // The halo is reused: its text for HALO_FILE is already made, so the changes here touch only
    // the box halo, which keeps scale 5 but drops the radius and turns cold.
    halo.hasRadius = false;
    halo.color[0] = 0.5f;
    halo.color[1] = 0.9f;
    halo.color[2] = 1.0f;
    halo.opacity = 0.8f;
    files.emplace_back(vfx + HALO_BOX_FILE, TOOL_HaloDescriptionText(halo));
    TOOL_ConeDescription cone;
    cone.scale[0] = cone.scale[1] = cone.scale[2] = 1.5f;
    files.emplace_back(vfx + CONE_FILE, TOOL_ConeDescriptionText(cone));
    // The cone mesh is written under a fixed path, not through a path constant.
    files.emplace_back("vfx/msh/cone.msh", TOOL_LightConeMeshText(12.0f, 4.0f, 12, ""));
    files.emplace_back(vfx + LIGHT_FILE, TOOL_LightDescriptionText(TOOL_LightDescription()));
    TOOL_FlareDescription flare;
    // i from 0 to 2 gives distances 0, 0.3 and 0.6, scales 0.15, 0.11 and 0.07, angles 0, 20 and
    // 40, and blue 0.7, 0.8 and 0.9.
    for (s32 i = 0; i < 3; ++i) {
        TOOL_FlarePlane plane;
        plane.distance = 0.3f * (f32)i;
        plane.scale[0] = plane.scale[1] = 0.15f - 0.04f * (f32)i;
        plane.angle = 20.0f * (f32)i;
        plane.color[2] = 0.7f + 0.1f * (f32)i;
        plane.opacity = 0.6f;
        flare.planes.push_back(plane);
    }
    files.emplace_back(vfx + FLARE_FILE, TOOL_FlareDescriptionText(flare));
    // A side of 64 makes files _l6 to _l0, and 32 makes _l5 to _l0.
    for (auto& file : GlowTexture("vfx/tex/fx/halo01", 64, 1.0f, 0.95f, 0.8f))
        files.push_back(std::move(file));
    for (auto& file : GlowTexture("vfx/tex/fx/flare01", 32, 0.8f, 0.9f, 1.0f))
        files.push_back(std::move(file));
    // The story.
    TOOL_SentenceFile story;
    story.sentences = {
        {"Maren", "The patrol is out. Two boats and the crawler.", -1},
        {"Toller", "Mines are in their way. One of them is asleep.", -1},
        {"Maren", "Wake it when they pass. Keep the other one hungry.", -1},
        {"Toller", "Station three, room seven. I will be listening.", -1},
    };
    // Unlike the other descriptions, the story is written without the "vfx/" prefix.
    files.emplace_back(SENTENCE_FILE, TOOL_SentenceFileText(story));
    return files;
}
