// The render meshes of the sample scene's bodies, shaped as what they are: the defenders' and
// the raiders' vessels, the player's boat, the vehicle and its wheel, the turret and its gun
// body, the building with its pre-lit light mesh, the torpedo, the buzzer and the mine, the
// player's gun with its barrels and the player's cockpit (seen from inside, below).
//
// Each mesh is built from solids (tools_shape.h) and then fitted to the box of _size it is
// given (x wide, y long with the nose at +y, z high, around the origin): the box of the body's
// collision hull, which the bodies take for their contact, aim and sight boxes, so a shaped
// mesh moves, collides and fires as the box it replaces. Their mounts (guns, launchers, turret
// stands) sit where the bodies' descriptions put their sons. The materials name the textures
// below, which the sample scene writes under "vfx\tex\"; the wholly self-illuminated materials
// (engine glow, lit windows) draw without a texture.
#pragma once

#include "os_types.h"
#include "tools_mesh.h"

// The glow of the bodies' plating (the self-illumination of their textured materials) and its
// tint: it lifts the faces the scene's light does not reach. The building is lit by its light
// map instead.
inline constexpr f32 TOOL_BODY_GLOW = 0.5f;
inline constexpr f32 TOOL_BODY_GLOW_TINT[3] = {0.8f, 0.9f, 1.0f};

// Texture names as the meshes name them (the renderer looks for them under "vfx\tex\").
inline constexpr const char* TOOL_TEXTURE_DEFENDER = "armed\\defender";
inline constexpr const char* TOOL_TEXTURE_RAIDER = "armed\\raider";
inline constexpr const char* TOOL_TEXTURE_PLAYER = "armed\\player";
inline constexpr const char* TOOL_TEXTURE_VEHICLE = "armed\\vehicle";
inline constexpr const char* TOOL_TEXTURE_METAL = "armed\\metal";
inline constexpr const char* TOOL_TEXTURE_GLASS = "armed\\glass";
inline constexpr const char* TOOL_TEXTURE_TYRE = "armed\\tyre";
inline constexpr const char* TOOL_TEXTURE_HUB = "armed\\hub";
inline constexpr const char* TOOL_TEXTURE_CONCRETE = "armed\\concrete";
inline constexpr const char* TOOL_TEXTURE_TORPEDO = "armed\\torpedo";
inline constexpr const char* TOOL_TEXTURE_MINE = "armed\\mine";
// The building's light map: a pre-lit mesh's textures are looked for under the scene's
// light-mesh texture folder, which the sample scene leaves empty, so the name holds the path.
inline constexpr const char* TOOL_TEXTURE_BUILDING_LIGHT = "vfx\\tex\\armed\\building_light";

// The bake of the building's light map: a face turned to the light direction takes column
// 0.5 + TOOL_LIGHT_MAP_SPAN x (normal . direction) of the map, a corner the row of its height
// (the top at row 0), TOOL_LIGHT_MAP_SPAN keeping clear of the wrapped edge texels.
inline constexpr f32 TOOL_LIGHT_MAP_DIRECTION[3] = {0.30f, -0.40f, 0.866f};
inline constexpr f32 TOOL_LIGHT_MAP_SPAN = 0.46f;

TOOL_Mesh TOOL_DefenderVesselMesh(const f32 _size[3]);
TOOL_Mesh TOOL_RaiderVesselMesh(const f32 _size[3]);
TOOL_Mesh TOOL_PlayerBoatMesh(const f32 _size[3]);
TOOL_Mesh TOOL_CrawlerMesh(const f32 _size[3]);
// A wheel turning about x.
TOOL_Mesh TOOL_RoadWheelMesh(const f32 _size[3]);
// The turning frame: an armoured drum with a short barrel ahead (+y).
TOOL_Mesh TOOL_TurretDrumMesh(const f32 _size[3]);
// The gun body: breech behind, barrel to the muzzle at +y.
TOOL_Mesh TOOL_GunBodyMesh(const f32 _size[3]);
// A bunker on its foundation, its roof a stand for a turret at the middle of the top.
TOOL_Mesh TOOL_BunkerMesh(const f32 _size[3]);
// The bunker's light mesh: the same triangles in one material, the light map, addressed by
// each face's turn to TOOL_LIGHT_MAP_DIRECTION and each corner's height.
TOOL_Mesh TOOL_BunkerLightMesh(const f32 _size[3]);
TOOL_Mesh TOOL_TorpedoBodyMesh(const f32 _size[3]);
TOOL_Mesh TOOL_BuzzerBodyMesh(const f32 _size[3]);
TOOL_Mesh TOOL_MineBodyMesh(const f32 _size[3]);
// The player's gun as the camera sees it from the cockpit: a housing with a sight rail, a feed
// box and a cooling jacket to the front (+y), where the barrels (the gun's parts) are mounted.
TOOL_Mesh TOOL_PlayerGunMesh(const f32 _size[3]);
// One of the gun's barrels along y: a thick breech behind, the muzzle brake ahead.
TOOL_Mesh TOOL_PlayerGunBarrelMesh(const f32 _size[3]);

// The cockpit as its pilot sees it from _eye (in the cockpit's frame, looking along +y, z up):
// the windscreen's two front posts, the bow across the top and the canopy rails, the sills and
// the dashboard with its lit displays, all at the edges of the view. The cockpit is drawn over
// the scene without depth, material after material and triangle after triangle, so the pieces
// in front come later: the frame, then the dashboard over the posts' feet, then the displays.
TOOL_Mesh TOOL_CockpitMesh(const f32 _eye[3]);
