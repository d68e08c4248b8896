#include "tools_hulls.h"

#include <cmath>
#include <vector>

#include "tools_shape.h"

namespace
{
using Rings = std::vector<std::vector<TOOL_Point>>;

// A face lit by the scene's object light alone gets the ambient 0.1 where it turns sideways (the
// light comes straight down), which leaves a body's flanks near black against the water. The
// bodies' plating therefore glows a little of its own, in the water's tint: drawn as
// (ambient + light + TOOL_BODY_GLOW x tint) x texture, its flanks read half lit, its top and
// belly still brighter where the light falls on them.
TOOL_MeshMaterial Textured(const char* _texture)
{
    TOOL_MeshMaterial material;
    material.diffuseBitmap = _texture;
    material.diffuse = {TOOL_BODY_GLOW_TINT[0], TOOL_BODY_GLOW_TINT[1], TOOL_BODY_GLOW_TINT[2]};
    material.selfIllumination = TOOL_BODY_GLOW;
    return material;
}

// Lit by the light map alone: the building's faces (a glow would cover its map).
TOOL_MeshMaterial Prelit(const char* _texture)
{
    TOOL_MeshMaterial material;
    material.diffuseBitmap = _texture;
    return material;
}

// Drawn in its own colour whatever the light: engines, lamps, windows.
TOOL_MeshMaterial Glow(f32 _red, f32 _green, f32 _blue)
{
    TOOL_MeshMaterial material;
    material.diffuse = {_red, _green, _blue};
    material.selfIllumination = 1.0f;
    return material;
}

// A cross-section of a loft: its place along the axis, its radii (along the next axis and the
// one after) and its centre's shift along the next axis; both radii 0 make a tip.
struct Station
{
    f32 at;
    f32 radiusA;
    f32 radiusB;
    f32 shift;
};

Rings Stations(const TOOL_Point& _origin, s32 _axis, const std::vector<Station>& _stations, s32 _sides,
               f32 _squareness = 1.0f, f32 _turn = 0.0f)
{
    Rings rings;
    for (const Station& station : _stations) {
        TOOL_Point centre = _origin;
        centre[(size_t)_axis] += station.at;
        centre[(size_t)((_axis + 1) % 3)] += station.shift;
        if (station.radiusA == 0.0f && station.radiusB == 0.0f)
            rings.push_back({centre});
        else
            rings.push_back(
                TOOL_Shaper::Ring(centre, _axis, station.radiusA, station.radiusB, _sides, _squareness, _turn));
    }
    return rings;
}

// Rectangles across one axis, corners in the same turn, to join into blocks.
using Quad = std::array<TOOL_Point, 4>;

Quad AcrossX(f32 _x, f32 _y0, f32 _y1, f32 _z0, f32 _z1)
{
    return {{{_x, _y0, _z0}, {_x, _y1, _z0}, {_x, _y1, _z1}, {_x, _y0, _z1}}};
}

Quad AcrossY(f32 _y, f32 _x0, f32 _x1, f32 _z0, f32 _z1)
{
    return {{{_x0, _y, _z0}, {_x1, _y, _z0}, {_x1, _y, _z1}, {_x0, _y, _z1}}};
}

Quad AcrossZ(f32 _z, f32 _x0, f32 _x1, f32 _y0, f32 _y1)
{
    return {{{_x0, _y0, _z}, {_x1, _y0, _z}, {_x1, _y1, _z}, {_x0, _y1, _z}}};
}

std::array<TOOL_Point, 8> Join(const Quad& _a, const Quad& _b)
{
    return {{_a[0], _a[1], _a[2], _a[3], _b[0], _b[1], _b[2], _b[3]}};
}

// ---- pieces the vessels share (their hulls 4 wide, 10 long, 3 high) ----

// The stand the vessel's turret sits on, its top the top of the hull's box.
void TurretStand(TOOL_Shaper& _shaper, s32 _material, f32 _bottom)
{
    _shaper.Loft(_material,
                 Stations({0.0f, 0.0f, 0.0f}, 2, {{_bottom, 1.25f, 1.25f, 0.0f}, {1.5f, 1.1f, 1.1f, 0.0f}}, 8), -1,
                 _material, true);
}

// The gun's barrel, its muzzle at the bow where the gun sits.
void BowGun(TOOL_Shaper& _shaper, s32 _material, f32 _from)
{
    _shaper.Loft(_material,
                 Stations({0.0f, 0.0f, 0.0f}, 1, {{_from, 0.13f, 0.13f, 0.0f}, {5.0f, 0.11f, 0.11f, 0.0f}}, 6), -1,
                 _material);
}

// The torpedo tube under the bow: the torpedoes leave ahead of it, below the gun's line.
void TorpedoTube(TOOL_Shaper& _shaper, s32 _material)
{
    _shaper.Loft(_material,
                 Stations({0.0f, 0.0f, -0.95f}, 1, {{1.8f, 0.2f, 0.2f, 0.0f}, {4.0f, 0.24f, 0.24f, 0.0f}}, 8),
                 _material, _material);
}

TOOL_Point TurnZ(const TOOL_Point& _p, s32 _quarters)
{
    TOOL_Point p = _p;
    for (s32 i = 0; i < _quarters; ++i)
        p = {-p[1], p[0], p[2]};
    return p;
}
}  // namespace

TOOL_Mesh TOOL_DefenderVesselMesh(const f32 _size[3])
{
    enum : s32
    {
        HULL,
        METAL,
        GLASS,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_DEFENDER), Textured(TOOL_TEXTURE_METAL), Textured(TOOL_TEXTURE_GLASS),
                      Glow(0.3f, 0.9f, 1.0f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.125f);
    // A rounded hull from the stern to the bow.
    s.Loft(HULL,
           Stations({0.0f, 0.0f, 0.0f}, 1,
                    {{-4.7f, 0.6f, 0.75f, 0.05f},
                     {-3.6f, 0.92f, 1.2f, 0.0f},
                     {-1.2f, 1.08f, 1.42f, 0.0f},
                     {1.4f, 1.0f, 1.34f, 0.0f},
                     {3.4f, 0.72f, 0.95f, 0.0f},
                     {4.5f, 0.36f, 0.42f, 0.0f}},
                    12, 0.7f),
           METAL, METAL);
    for (const f32 side : {-1.0f, 1.0f}) {
        // Swept fins at the stern, an engine on each side with its glowing nozzle, a lamp line.
        s.Block(HULL, Join(AcrossX(side * 1.1f, -3.9f, -1.4f, -0.16f, -0.04f),
                           AcrossX(side * 2.0f, -4.3f, -3.3f, -0.13f, -0.07f)));
        s.Loft(HULL,
               Stations({side * 1.45f, 0.0f, -0.5f}, 1,
                        {{-5.0f, 0.36f, 0.36f, 0.0f},
                         {-4.6f, 0.4f, 0.4f, 0.0f},
                         {-2.2f, 0.4f, 0.4f, 0.0f},
                         {-1.6f, 0.22f, 0.22f, 0.0f}},
                        8),
               GLOW, METAL);
        s.Box(GLOW, {side > 0.0f ? 1.3f : -1.46f, -1.0f, -0.07f}, {side > 0.0f ? 1.46f : -1.3f, 1.2f, 0.07f});
    }
    // Tail fin and keel.
    s.Block(HULL, Join(AcrossZ(0.6f, -0.07f, 0.07f, -4.6f, -2.8f), AcrossZ(1.5f, -0.05f, 0.05f, -4.8f, -4.0f)));
    s.Block(HULL, Join(AcrossZ(-0.7f, -0.08f, 0.08f, -3.0f, 0.6f), AcrossZ(-1.5f, -0.05f, 0.05f, -2.2f, -0.6f)));
    // The cockpit's glazing ahead of the turret.
    s.Block(GLASS, Join(AcrossZ(0.6f, -0.55f, 0.55f, 1.6f, 3.5f), AcrossZ(1.25f, -0.35f, 0.35f, 2.0f, 3.0f)));
    TurretStand(s, METAL, 0.8f);
    BowGun(s, METAL, 4.1f);
    TorpedoTube(s, METAL);
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_RaiderVesselMesh(const f32 _size[3])
{
    enum : s32
    {
        HULL,
        METAL,
        GLASS,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_RAIDER), Textured(TOOL_TEXTURE_METAL), Textured(TOOL_TEXTURE_GLASS),
                      Glow(1.0f, 0.45f, 0.1f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.125f);
    // A faceted, ridged hull narrowing to a sharp bow.
    s.Loft(HULL,
           Stations({0.0f, 0.0f, 0.0f}, 1,
                    {{-4.4f, 0.55f, 0.95f, 0.1f},
                     {-2.8f, 0.85f, 1.3f, 0.05f},
                     {-0.5f, 0.9f, 1.15f, 0.0f},
                     {2.0f, 0.7f, 0.8f, 0.0f},
                     {3.9f, 0.42f, 0.38f, 0.0f},
                     {4.6f, 0.2f, 0.15f, 0.0f}},
                    6),
           METAL, METAL, true);
    for (const f32 side : {-1.0f, 1.0f}) {
        // Forward-swept wings hanging down like claws, canted twin tail fins, glowing eyes.
        s.Block(HULL, Join(AcrossX(side * 0.9f, -1.8f, 0.6f, -0.12f, 0.04f),
                           AcrossX(side * 2.0f, 0.8f, 1.8f, -0.88f, -0.78f)));
        s.Block(HULL, Join(AcrossZ(0.5f, side * 0.3f, side * 0.42f, -4.2f, -2.4f),
                           AcrossZ(1.5f, side * 0.95f, side * 1.05f, -4.6f, -3.6f)));
        s.Box(GLOW, {side > 0.0f ? 0.4f : -0.58f, 2.9f, 0.0f}, {side > 0.0f ? 0.58f : -0.4f, 3.4f, 0.14f});
    }
    s.Block(HULL, Join(AcrossZ(-0.6f, -0.07f, 0.07f, -3.6f, -1.0f), AcrossZ(-1.5f, -0.05f, 0.05f, -4.2f, -3.2f)));
    // One large engine astern.
    s.Loft(METAL,
           Stations({0.0f, 0.0f, 0.05f}, 1,
                    {{-5.0f, 0.5f, 0.5f, 0.0f},
                     {-4.5f, 0.62f, 0.62f, 0.0f},
                     {-3.0f, 0.62f, 0.62f, 0.0f},
                     {-2.4f, 0.35f, 0.35f, 0.0f}},
                    8),
           GLOW, METAL);
    s.Block(GLASS, Join(AcrossZ(0.35f, -0.45f, 0.45f, 2.1f, 3.6f), AcrossZ(0.78f, -0.25f, 0.25f, 2.5f, 3.2f)));
    TurretStand(s, METAL, 0.8f);
    BowGun(s, METAL, 4.3f);
    TorpedoTube(s, METAL);
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_PlayerBoatMesh(const f32 _size[3])
{
    enum : s32
    {
        HULL,
        METAL,
        GLASS,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_PLAYER), Textured(TOOL_TEXTURE_METAL), Textured(TOOL_TEXTURE_GLASS),
                      Glow(0.8f, 0.95f, 1.0f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.1875f);
    // A slim pod (4 wide with its wings, 6 long, 2 high) under a bubble canopy.
    s.Loft(HULL,
           Stations({0.0f, 0.0f, 0.0f}, 1,
                    {{-2.7f, 0.42f, 0.55f, 0.0f},
                     {-1.6f, 0.58f, 0.8f, 0.05f},
                     {0.6f, 0.6f, 0.78f, 0.05f},
                     {2.1f, 0.38f, 0.45f, -0.15f},
                     {2.85f, 0.14f, 0.14f, -0.35f}},
                    12, 0.8f),
           METAL, METAL);
    s.Loft(GLASS,
           Stations({0.0f, 0.0f, 0.58f}, 1,
                    {{-0.2f, 0.0f, 0.0f, 0.0f},
                     {0.3f, 0.3f, 0.3f, 0.0f},
                     {1.0f, 0.42f, 0.42f, 0.0f},
                     {1.7f, 0.3f, 0.3f, 0.0f},
                     {2.05f, 0.0f, 0.0f, 0.0f}},
                    8),
           -1, -1);
    for (const f32 side : {-1.0f, 1.0f}) {
        // Delta wings with a gun pod at each tip, two engines, twin tail fins.
        s.Block(HULL, Join(AcrossX(side * 0.7f, -2.0f, 0.8f, -0.12f, 0.0f),
                           AcrossX(side * 1.7f, -2.1f, -0.8f, -0.1f, -0.04f)));
        s.Loft(METAL,
               Stations({side * 1.78f, 0.0f, -0.07f}, 1,
                        {{-2.2f, 0.16f, 0.16f, 0.0f},
                         {-1.9f, 0.22f, 0.22f, 0.0f},
                         {0.9f, 0.22f, 0.22f, 0.0f},
                         {1.5f, 0.08f, 0.08f, 0.0f}},
                        8),
               GLOW, METAL);
        s.Loft(HULL,
               Stations({side * 0.5f, 0.0f, -0.2f}, 1,
                        {{-3.0f, 0.3f, 0.3f, 0.0f},
                         {-2.6f, 0.34f, 0.34f, 0.0f},
                         {-1.2f, 0.34f, 0.34f, 0.0f},
                         {-0.8f, 0.2f, 0.2f, 0.0f}},
                        8),
               GLOW, METAL);
        s.Block(HULL, Join(AcrossZ(0.35f, side * 0.3f, side * 0.4f, -2.6f, -1.4f),
                           AcrossZ(0.85f, side * 0.41f, side * 0.49f, -2.8f, -2.3f)));
    }
    s.Block(HULL, Join(AcrossZ(-0.45f, -0.06f, 0.06f, -2.4f, -0.8f), AcrossZ(-1.0f, -0.04f, 0.04f, -2.6f, -1.9f)));
    // The probe at the nose, above the torpedo launcher.
    s.Loft(METAL, Stations({0.0f, 0.0f, -0.35f}, 1, {{2.7f, 0.07f, 0.07f, 0.0f}, {3.0f, 0.05f, 0.05f, 0.0f}}, 6), -1,
           METAL);
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_CrawlerMesh(const f32 _size[3])
{
    enum : s32
    {
        HULL,
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_VEHICLE), Textured(TOOL_TEXTURE_METAL), Glow(1.0f, 0.9f, 0.6f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.1875f);
    // Belly, the hull with its sloped glacis, the chamfered deck the turret sits on (4 wide
    // between the wheels, 6 long, 2 high).
    s.Block(METAL, Join(AcrossZ(-1.0f, -1.1f, 1.1f, -2.3f, 2.3f), AcrossZ(-0.25f, -1.5f, 1.5f, -2.8f, 2.9f)));
    s.Block(HULL, Join(AcrossZ(-0.25f, -2.0f, 2.0f, -3.0f, 2.95f), AcrossZ(0.35f, -2.0f, 2.0f, -2.9f, 2.2f)));
    s.Block(HULL, Join(AcrossZ(0.35f, -2.0f, 2.0f, -2.9f, 2.2f), AcrossZ(1.0f, -1.6f, 1.6f, -2.5f, 1.2f)));
    s.Box(METAL, {-1.6f, 2.75f, -0.6f}, {1.6f, 3.0f, -0.25f});
    for (const f32 side : {-1.0f, 1.0f}) {
        // Headlamps, exhaust stacks, tow hooks.
        s.Box(GLOW, {side > 0.0f ? 0.9f : -1.35f, 2.3f, 0.0f}, {side > 0.0f ? 1.35f : -0.9f, 2.75f, 0.2f});
        s.Loft(METAL,
               Stations({side * 1.3f, -2.65f, 0.0f}, 2, {{0.3f, 0.12f, 0.12f, 0.0f}, {1.0f, 0.12f, 0.12f, 0.0f}}, 6),
               -1, METAL);
        s.Box(METAL, {side > 0.0f ? 0.9f : -1.2f, -3.0f, -0.5f}, {side > 0.0f ? 1.2f : -0.9f, -2.8f, -0.3f});
    }
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_RoadWheelMesh(const f32 _size[3])
{
    enum : s32
    {
        TYRE,
        HUB
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_TYRE), Textured(TOOL_TEXTURE_HUB)};
    TOOL_Shaper s(mesh);
    // Half a hub texture per unit: a cap of radius 0.72 takes the middle 0.72 of it.
    s.SetTiling(0.5f);
    s.Loft(TYRE,
           Stations({0.0f, 0.0f, 0.0f}, 0,
                    {{-0.25f, 0.72f, 0.72f, 0.0f},
                     {-0.17f, 1.0f, 1.0f, 0.0f},
                     {0.17f, 1.0f, 1.0f, 0.0f},
                     {0.25f, 0.72f, 0.72f, 0.0f}},
                    12),
           HUB, HUB);
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_TurretDrumMesh(const f32 _size[3])
{
    enum : s32
    {
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_METAL), Glow(1.0f, 0.75f, 0.25f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.25f);
    // An octagonal drum (4 x 4 x 2) with a flat top, a mantlet and a short barrel ahead,
    // smoke dischargers on the flanks, a stowage bin behind, a hatch and a sensor.
    s.Loft(METAL,
           Stations({0.0f, 0.0f, 0.0f}, 2,
                    {{-1.0f, 1.84f, 1.84f, 0.0f}, {0.1f, 1.84f, 1.84f, 0.0f}, {0.75f, 1.3f, 1.3f, 0.0f}}, 8, 1.0f,
                    0.5f),
           METAL, METAL, true);
    s.Box(METAL, {-0.5f, -1.1f, 0.75f}, {0.5f, -0.1f, 1.0f});
    s.Box(METAL, {-0.5f, 1.45f, -0.4f}, {0.5f, 1.8f, 0.4f});
    s.Loft(METAL, Stations({0.0f, 0.0f, 0.0f}, 1, {{1.75f, 0.17f, 0.17f, 0.0f}, {2.0f, 0.15f, 0.15f, 0.0f}}, 8), -1,
           METAL);
    for (const f32 side : {-1.0f, 1.0f})
        s.Box(METAL, {side > 0.0f ? 1.6f : -2.0f, -0.5f, -0.3f}, {side > 0.0f ? 2.0f : -1.6f, 0.5f, 0.2f});
    s.Box(METAL, {-0.9f, -2.0f, -0.7f}, {0.9f, -1.6f, 0.1f});
    s.Box(GLOW, {0.6f, 0.95f, 0.75f}, {0.85f, 1.2f, 0.9f});
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_GunBodyMesh(const f32 _size[3])
{
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_METAL)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.25f);
    // Breech (1 x 1 at its front), recoil sleeve, barrel and muzzle brake to +3.
    s.Block(0, Join(AcrossY(-3.0f, -0.38f, 0.38f, -0.36f, 0.32f), AcrossY(-0.5f, -0.5f, 0.5f, -0.5f, 0.5f)));
    s.Loft(0, Stations({0.0f, 0.0f, 0.0f}, 1, {{-0.5f, 0.3f, 0.3f, 0.0f}, {0.7f, 0.26f, 0.26f, 0.0f}}, 8), -1, 0);
    s.Loft(0, Stations({0.0f, 0.0f, 0.0f}, 1, {{0.7f, 0.15f, 0.15f, 0.0f}, {2.55f, 0.14f, 0.14f, 0.0f}}, 8), -1, -1);
    s.Box(0, {-0.26f, 2.55f, -0.2f}, {0.26f, 3.0f, 0.2f});
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_BunkerMesh(const f32 _size[3])
{
    enum : s32
    {
        CONCRETE,
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Prelit(TOOL_TEXTURE_CONCRETE), Prelit(TOOL_TEXTURE_METAL), Glow(1.0f, 0.85f, 0.5f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.125f);
    // Foundation, sloped walls, a metal cornice, the roof and the turret's pad on top (20 x 20
    // x 10 in all).
    s.Block(CONCRETE, Join(AcrossZ(-5.0f, -10.0f, 10.0f, -10.0f, 10.0f), AcrossZ(-4.3f, -9.6f, 9.6f, -9.6f, 9.6f)));
    s.Block(CONCRETE, Join(AcrossZ(-4.3f, -9.0f, 9.0f, -9.0f, 9.0f), AcrossZ(2.2f, -7.6f, 7.6f, -7.6f, 7.6f)));
    s.Block(METAL, Join(AcrossZ(2.2f, -7.9f, 7.9f, -7.9f, 7.9f), AcrossZ(2.7f, -7.9f, 7.9f, -7.9f, 7.9f)));
    s.Block(CONCRETE, Join(AcrossZ(2.7f, -7.3f, 7.3f, -7.3f, 7.3f), AcrossZ(3.6f, -6.6f, 6.6f, -6.6f, 6.6f)));
    s.Loft(METAL,
           Stations({0.0f, 0.0f, 0.0f}, 2,
                    {{3.6f, 2.6f, 2.6f, 0.0f}, {4.4f, 2.6f, 2.6f, 0.0f}, {5.0f, 2.3f, 2.3f, 0.0f}}, 8, 1.0f, 0.5f),
           -1, METAL, true);
    for (const f32 x : {-1.0f, 1.0f})
        for (const f32 y : {-1.0f, 1.0f}) {
            // Buttresses at the corners, vents on the roof.
            s.Block(CONCRETE, Join(AcrossZ(-4.3f, x * 8.6f - 1.3f, x * 8.6f + 1.3f, y * 8.6f - 1.3f, y * 8.6f + 1.3f),
                                   AcrossZ(0.8f, x * 7.9f - 0.8f, x * 7.9f + 0.8f, y * 7.9f - 0.8f, y * 7.9f + 0.8f)));
            if (y > 0.0f)
                s.Box(METAL, {x * 4.5f - 0.5f, 4.0f, 3.55f}, {x * 4.5f + 0.5f, 5.0f, 4.1f});
        }
    // A band of lit windows round the walls, set into their slope.
    const auto wall = [](f32 _z) { return 9.0f - (_z + 4.3f) / 6.5f * 1.4f; };
    for (s32 quarter = 0; quarter < 4; ++quarter) {
        std::array<TOOL_Point, 8> band;
        const f32 heights[2] = {0.2f, 0.8f};
        for (s32 end = 0; end < 2; ++end) {
            const f32 z = heights[end], x = wall(z);
            const TOOL_Point corners[4] = {
                {x - 0.15f, -5.0f, z}, {x + 0.06f, -5.0f, z}, {x + 0.06f, 5.0f, z}, {x - 0.15f, 5.0f, z}};
            for (s32 c = 0; c < 4; ++c)
                band[(size_t)(4 * end + c)] = TurnZ(corners[c], quarter);
        }
        s.Block(GLOW, band);
    }
    // The entrance at -y: a porch and its lit door.
    s.Block(CONCRETE, Join(AcrossZ(-4.3f, -2.2f, 2.2f, -9.7f, -8.0f), AcrossZ(-1.2f, -2.0f, 2.0f, -9.3f, -7.6f)));
    s.Block(GLOW, Join(AcrossZ(-4.3f, -1.1f, 1.1f, -9.78f, -9.5f), AcrossZ(-2.0f, -1.1f, 1.1f, -9.48f, -9.2f)));
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_BunkerLightMesh(const f32 _size[3])
{
    TOOL_Mesh mesh = TOOL_BunkerMesh(_size);
    TOOL_MeshMaterial light;
    light.diffuseBitmap = TOOL_TEXTURE_BUILDING_LIGHT;
    mesh.materials = {light};
    const f32* d = TOOL_LIGHT_MAP_DIRECTION;
    const f32 length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const f32 bottom = -0.5f * _size[2];
    for (TOOL_MeshTriangle& triangle : mesh.triangles) {
        // The face normal as the mesh reader takes it: (v2 - v0) x (v1 - v0).
        const TOOL_Point& a = mesh.vertices[(size_t)triangle.vertex[0]];
        const TOOL_Point& b = mesh.vertices[(size_t)triangle.vertex[1]];
        const TOOL_Point& c = mesh.vertices[(size_t)triangle.vertex[2]];
        const TOOL_Point e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const TOOL_Point e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const TOOL_Point n = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2],
                              e2[0] * e1[1] - e2[1] * e1[0]};
        const f32 nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const f32 turn = nLength > 0.0f ? (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / (nLength * length) : 0.0f;
        triangle.material = 0;
        triangle.hasUV = true;
        for (s32 corner = 0; corner < 3; ++corner) {
            const f32 height = (mesh.vertices[(size_t)triangle.vertex[(size_t)corner]][2] - bottom) / _size[2];
            triangle.uv[(size_t)(2 * corner)] = 0.5f + TOOL_LIGHT_MAP_SPAN * turn;
            triangle.uv[(size_t)(2 * corner + 1)] = 0.5f + TOOL_LIGHT_MAP_SPAN * (1.0f - 2.0f * height);
        }
    }
    return mesh;
}

TOOL_Mesh TOOL_TorpedoBodyMesh(const f32 _size[3])
{
    enum : s32
    {
        BODY,
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_TORPEDO), Textured(TOOL_TEXTURE_METAL), Glow(0.6f, 0.95f, 1.0f)};
    TOOL_Shaper s(mesh);
    // The body's texture once along its 4 units: propulsion astern, the warhead's bands ahead.
    s.SetTiling(0.25f);
    s.Loft(BODY,
           Stations({0.0f, 0.0f, 0.0f}, 1,
                    {{-1.85f, 0.2f, 0.2f, 0.0f},
                     {-1.5f, 0.3f, 0.3f, 0.0f},
                     {1.3f, 0.3f, 0.3f, 0.0f},
                     {1.75f, 0.18f, 0.18f, 0.0f},
                     {2.0f, 0.0f, 0.0f, 0.0f}},
                    8),
           GLOW, -1);
    // Cross fins at the tail, 1 across.
    for (const f32 side : {-1.0f, 1.0f}) {
        s.Block(METAL, Join(AcrossX(side * 0.2f, -1.95f, -1.3f, -0.03f, 0.03f),
                            AcrossX(side * 0.5f, -2.0f, -1.7f, -0.02f, 0.02f)));
        s.Block(METAL, Join(AcrossZ(side * 0.2f, -0.03f, 0.03f, -1.95f, -1.3f),
                            AcrossZ(side * 0.5f, -0.02f, 0.02f, -2.0f, -1.7f)));
    }
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_BuzzerBodyMesh(const f32 _size[3])
{
    enum : s32
    {
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_METAL), Glow(1.0f, 0.8f, 0.2f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.5f);
    // A small sounder with three glowing rods through it.
    s.Loft(METAL,
           Stations({0.0f, 0.0f, 0.0f}, 2,
                    {{-0.3f, 0.0f, 0.0f, 0.0f},
                     {-0.2f, 0.24f, 0.24f, 0.0f},
                     {0.0f, 0.32f, 0.32f, 0.0f},
                     {0.2f, 0.24f, 0.24f, 0.0f},
                     {0.3f, 0.0f, 0.0f, 0.0f}},
                    8),
           -1, -1);
    s.Box(GLOW, {-0.5f, -0.04f, -0.04f}, {0.5f, 0.04f, 0.04f});
    s.Box(GLOW, {-0.04f, -0.5f, -0.04f}, {0.04f, 0.5f, 0.04f});
    s.Box(GLOW, {-0.04f, -0.04f, -0.5f}, {0.04f, 0.04f, 0.5f});
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_MineBodyMesh(const f32 _size[3])
{
    enum : s32
    {
        SHELL,
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_MINE), Textured(TOOL_TEXTURE_METAL), Glow(1.0f, 0.2f, 0.1f)};
    TOOL_Shaper s(mesh);
    // The shell's texture bands: its middle at the equator (a quarter of the texture up the
    // 1.44 from pole to pole), its edge at the poles.
    s.SetTiling(0.25f / 0.72f);
    // A round shell with a horn along each axis, its tip glowing.
    s.Loft(SHELL,
           Stations({0.0f, 0.0f, 0.0f}, 2,
                    {{-0.72f, 0.0f, 0.0f, 0.0f},
                     {-0.5f, 0.52f, 0.52f, 0.0f},
                     {-0.18f, 0.7f, 0.7f, 0.0f},
                     {0.18f, 0.7f, 0.7f, 0.0f},
                     {0.5f, 0.52f, 0.52f, 0.0f},
                     {0.72f, 0.0f, 0.0f, 0.0f}},
                    8),
           -1, -1);
    for (s32 axis = 0; axis < 3; ++axis)
        for (const f32 side : {-1.0f, 1.0f}) {
            s.Loft(METAL,
                   Stations({0.0f, 0.0f, 0.0f}, axis,
                            {{side * 0.55f, 0.14f, 0.14f, 0.0f}, {side * 0.85f, 0.09f, 0.09f, 0.0f}}, 6),
                   METAL, -1);
            s.Loft(GLOW,
                   Stations({0.0f, 0.0f, 0.0f}, axis,
                            {{side * 0.85f, 0.09f, 0.09f, 0.0f}, {side * 1.0f, 0.0f, 0.0f, 0.0f}}, 6),
                   -1, -1);
        }
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_PlayerGunMesh(const f32 _size[3])
{
    enum : s32
    {
        HOUSING,
        METAL,
        GLOW
    };
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_PLAYER), Textured(TOOL_TEXTURE_METAL), Glow(1.0f, 0.55f, 0.15f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(0.5f);
    // A low receiver rising to the front, so that the barrels on the axis show over it from the
    // cockpit behind and above (0.6 wide, 0.5 high in all, the axis at the middle).
    s.Block(HOUSING, Join(AcrossY(-1.0f, -0.26f, 0.26f, -0.25f, -0.1f), AcrossY(0.3f, -0.3f, 0.3f, -0.25f, 0.1f)));
    s.Block(METAL, Join(AcrossY(0.3f, -0.3f, 0.3f, -0.25f, 0.1f), AcrossY(0.45f, -0.2f, 0.2f, -0.2f, 0.1f)));
    // The cooling jacket with its collars, the mount for the barrels at the front, a sight post.
    s.Loft(METAL, Stations({0.0f, 0.0f, 0.0f}, 1, {{0.2f, 0.13f, 0.13f, 0.0f}, {1.0f, 0.12f, 0.12f, 0.0f}}, 8), -1,
           METAL);
    for (const f32 at : {0.55f, 0.75f, 0.92f})
        s.Loft(METAL,
               Stations({0.0f, 0.0f, 0.0f}, 1, {{at - 0.04f, 0.16f, 0.16f, 0.0f}, {at + 0.04f, 0.16f, 0.16f, 0.0f}}, 8),
               METAL, METAL);
    s.Box(METAL, {-0.03f, 0.8f, 0.1f}, {0.03f, 0.88f, 0.25f});
    // The ammunition drum on the right, the cradle below, the ready lamp on the left.
    s.Loft(HOUSING, Stations({0.0f, -0.35f, -0.02f}, 0, {{0.12f, 0.2f, 0.2f, 0.0f}, {0.3f, 0.2f, 0.2f, 0.0f}}, 10),
           HOUSING, HOUSING);
    s.Box(GLOW, {-0.22f, -0.5f, -0.12f}, {-0.12f, -0.4f, -0.06f});
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_PlayerGunBarrelMesh(const f32 _size[3])
{
    TOOL_Mesh mesh;
    mesh.materials = {Textured(TOOL_TEXTURE_METAL)};
    TOOL_Shaper s(mesh);
    s.SetTiling(1.0f);
    // Breech, the tube with its cooling rings, the muzzle brake (0.2 across, 2 long).
    s.Loft(0,
           Stations({0.0f, 0.0f, 0.0f}, 1,
                    {{-1.0f, 0.085f, 0.085f, 0.0f},
                     {-0.6f, 0.085f, 0.085f, 0.0f},
                     {-0.55f, 0.06f, 0.06f, 0.0f},
                     {0.76f, 0.055f, 0.055f, 0.0f}},
                    8),
           0, -1);
    for (const f32 at : {-0.3f, 0.05f, 0.4f})
        s.Loft(0,
               Stations({0.0f, 0.0f, 0.0f}, 1, {{at - 0.03f, 0.075f, 0.075f, 0.0f}, {at + 0.03f, 0.075f, 0.075f, 0.0f}},
                        8),
               0, 0);
    s.Loft(0,
           Stations({0.0f, 0.0f, 0.0f}, 1,
                    {{0.74f, 0.09f, 0.09f, 0.0f}, {0.92f, 0.1f, 0.1f, 0.0f}, {1.0f, 0.08f, 0.08f, 0.0f}}, 8, 0.7f),
           0, 0, true);
    TOOL_FitMeshToBox(mesh, _size);
    return mesh;
}

TOOL_Mesh TOOL_CockpitMesh(const f32 _eye[3])
{
    enum : s32
    {
        FRAME,
        PANEL,
        SCREEN,
        LAMP
    };
    TOOL_Mesh mesh;
    // The frame and the panel catch the displays' light: they show in the dark water.
    TOOL_MeshMaterial frame = Textured(TOOL_TEXTURE_PLAYER);
    frame.diffuse = {0.55f, 0.6f, 0.66f};
    frame.selfIllumination = 0.35f;
    TOOL_MeshMaterial panel = Textured(TOOL_TEXTURE_METAL);
    panel.diffuse = {0.55f, 0.6f, 0.66f};
    panel.selfIllumination = 0.35f;
    mesh.materials = {frame, panel, Glow(0.25f, 1.0f, 0.55f), Glow(1.0f, 0.6f, 0.15f)};
    TOOL_Shaper s(mesh);
    s.SetTiling(1.0f);
    // Built around the eye (x right, y ahead, z up), where the view spans x = +-y across and
    // z = +-0.8 y up and down; moved to the cockpit's frame at the end.
    const TOOL_Point back = {0.0f, -1.0f, 0.0f};
    for (const f32 side : {-1.0f, 1.0f}) {
        // The windscreen's front post from the dashboard's corner up past the top of the view,
        // the canopy rail from its head back over the pilot, the sill along the side.
        const TOOL_Point foot = {side * 1.3f, 1.7f, -1.0f}, head = {side * 0.95f, 2.4f, 1.95f};
        s.Beam(FRAME, foot, head, 0.14f, 0.1f, back);
        s.Beam(FRAME, head, {side * 1.7f, 1.6f, 1.0f}, 0.14f, 0.1f, back);
        s.Beam(FRAME, {side * 1.5f, 1.1f, -0.85f}, {side * 1.45f, 1.9f, -0.85f}, 0.12f, 0.1f, {side, 0.0f, 0.0f});
    }
    // The bow across the top between the posts' heads.
    s.Beam(FRAME, {-1.0f, 2.4f, 1.8f}, {1.0f, 2.4f, 1.8f}, 0.16f, 0.1f, back);
    // The dashboard low in the view, the gun showing over it: its face towards the pilot, a
    // hood over the displays.
    s.Block(PANEL, Join(AcrossY(1.5f, -1.7f, 1.7f, -1.6f, -0.95f), AcrossY(1.7f, -1.7f, 1.7f, -1.6f, -0.95f)));
    s.Block(PANEL, Join(AcrossY(1.42f, -1.0f, 1.0f, -1.0f, -0.93f), AcrossY(1.6f, -1.1f, 1.1f, -1.0f, -0.91f)));
    // The displays: a radar in the middle, a gauge on each side, lamps between them.
    s.Box(SCREEN, {-0.26f, 1.47f, -1.18f}, {0.26f, 1.49f, -1.03f});
    for (const f32 side : {-1.0f, 1.0f}) {
        s.Box(SCREEN, {side > 0.0f ? 0.45f : -0.85f, 1.47f, -1.16f}, {side > 0.0f ? 0.85f : -0.45f, 1.49f, -1.05f});
        s.Box(LAMP, {side * 0.35f - 0.04f, 1.47f, -1.1f}, {side * 0.35f + 0.04f, 1.49f, -1.05f});
    }
    for (TOOL_Point& vertex : mesh.vertices)
        for (size_t axis = 0; axis < 3; ++axis)
            vertex[axis] += _eye[axis];
    return mesh;
}
