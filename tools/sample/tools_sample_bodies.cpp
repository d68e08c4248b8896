#include "tools_sample_bodies.h"

#include <algorithm>
#include <cmath>

#include "tools_hulls.h"
#include "tools_sample_local.h"

namespace
{
// The plating is drawn as (ambient + the light from above + its own glow) x texture
// (tools_hulls.h) and the scene's object light is dim, so it is painted light and saturated.

f32 Fraction(f32 _value) { return _value - std::floor(_value); }

// A value in 0..1 for a panel, the same on every machine.
f32 Hash(s32 _i, s32 _j)
{
    u32 h = (u32)_i * 73856093u ^ (u32)_j * 19349663u;
    h ^= h >> 13;
    h *= 2654435761u;
    h ^= h >> 16;
    return (f32)(h & 0xFFFFu) / 65535.0f;
}

TOOL_Colour Scale(const TOOL_Colour& _colour, f32 _factor)
{
    return {_colour.r * _factor, _colour.g * _factor, _colour.b * _factor, _colour.a};
}

f32 SmoothStep(f32 _edge0, f32 _edge1, f32 _x)
{
    const f32 t = TOOL_Clamp01((_x - _edge0) / (_edge1 - _edge0));
    return t * t * (3.0f - 2.0f * t);
}

// How the third row of panels is marked.
enum Marking
{
    STRIPE,   // in the accent colour
    HAZARD,   // accent and black chevrons
    NO_MARK,  // like the others
};

// Plating: four rows of panels, every other row shifted by half a panel, dark seams with rivets
// beside them, each panel of its own shade. _x, _y in -1..1 as the picture hands them.
TOOL_Colour Plating(f32 _x, f32 _y, const TOOL_Colour& _base, const TOOL_Colour& _accent, Marking _marking)
{
    const f32 u = 0.5f * (_x + 1.0f), v = 0.5f * (1.0f - _y);
    const s32 row = std::min(3, (s32)(v * 4.0f));
    const f32 shifted = u * 2.0f + (row % 2 != 0 ? 0.5f : 0.0f);
    const s32 column = (s32)std::floor(shifted) % 2;
    const f32 fu = Fraction(shifted), fv = Fraction(v * 4.0f);
    // Distance to the nearest seam in panel heights (a panel is twice as wide as high).
    const f32 seam = std::min(std::min(fu, 1.0f - fu) * 2.0f, std::min(fv, 1.0f - fv));
    TOOL_Colour colour = Scale(_base, 0.88f + 0.12f * Hash(row, column));
    if (row == 2 && _marking == STRIPE && fv > 0.25f && fv < 0.75f)
        colour = _accent;
    if (row == 2 && _marking == HAZARD)
        colour = Fraction((u + v) * 8.0f) < 0.5f ? _accent : TOOL_Colour{0.12f, 0.1f, 0.08f, 1.0f};
    if (seam < 0.04f)
        return Scale(colour, 0.6f);
    // Rivets in a line beside the seams.
    const bool nearSeam = seam > 0.08f && seam < 0.14f;
    const f32 along = Fraction((fu < 0.15f || fu > 0.85f ? fv : fu) * 6.0f);
    if (nearSeam && std::fabs(along - 0.5f) < 0.18f)
        return Scale(colour, 1.15f);
    // Grime gathers low on each panel.
    return Scale(colour, 1.0f - 0.12f * SmoothStep(0.5f, 1.0f, fv));
}

TOOL_Colour Metal(f32 _x, f32 _y)
{
    const f32 v = 0.5f * (1.0f - _y);
    const f32 groove = std::fabs(Fraction(v * 8.0f) - 0.5f);
    const TOOL_Colour steel{0.62f, 0.66f, 0.72f, 1.0f};
    TOOL_Colour colour = Scale(steel, 0.9f + 0.1f * std::sin(TOOL_PI * (_x + 1.0f) * 3.0f));
    if (groove > 0.44f)
        colour = Scale(colour, 0.55f);
    const f32 bolt = std::hypot(Fraction(0.5f * (_x + 1.0f) * 4.0f) - 0.5f, Fraction(v * 8.0f) - 0.5f);
    if (bolt < 0.12f)
        colour = Scale(colour, 1.2f);
    return colour;
}

TOOL_Colour Glass(f32 _x, f32 _y)
{
    const TOOL_Colour deep{0.25f, 0.55f, 0.7f, 1.0f};
    const f32 streak = std::fabs(Fraction(0.25f * (_x + _y) + 0.5f) - 0.5f);
    return TOOL_Mix(deep, TOOL_Colour{0.85f, 0.95f, 1.0f, 1.0f}, 0.6f * (1.0f - SmoothStep(0.0f, 0.12f, streak)));
}

// Bars across the tread: the tyre's ring unrolls along v.
TOOL_Colour Tyre(f32 _x, f32 _y)
{
    const f32 u = 0.5f * (_x + 1.0f), v = 0.5f * (1.0f - _y);
    const f32 bar = Fraction(v * 6.0f + 0.15f * std::fabs(Fraction(u * 2.0f) - 0.5f));
    const TOOL_Colour rubber{0.24f, 0.24f, 0.26f, 1.0f};
    return bar < 0.45f ? Scale(rubber, 1.6f) : rubber;
}

// The hub, centred on the texture's corner (where a wheel's axis falls), its rim at 0.36 of
// the texture from there: five spokes, a bolt circle, the nut.
TOOL_Colour Hub(f32 _x, f32 _y)
{
    const f32 px = _x < 0.0f ? _x + 1.0f : _x - 1.0f, py = _y < 0.0f ? _y + 1.0f : _y - 1.0f;
    const f32 r = std::hypot(px, py) * 0.5f;  // in texture lengths
    const f32 angle = std::atan2(py, px);
    const TOOL_Colour steel{0.78f, 0.78f, 0.8f, 1.0f};
    const TOOL_Colour dark{0.2f, 0.2f, 0.22f, 1.0f};
    if (r > 0.33f)
        return Scale(steel, 0.8f);
    if (r < 0.06f)
        return Scale(steel, 1.1f);
    const f32 spoke = std::fabs(std::sin(2.5f * angle));
    if (r < 0.28f && spoke < 0.35f)
        return steel;
    return r < 0.11f ? Scale(steel, 0.9f) : dark;
}

TOOL_Colour Concrete(f32 _x, f32 _y)
{
    const f32 u = 0.5f * (_x + 1.0f), v = 0.5f * (1.0f - _y);
    const f32 fu = Fraction(u * 2.0f), fv = Fraction(v * 4.0f);
    const TOOL_Colour stone{0.8f, 0.78f, 0.72f, 1.0f};
    TOOL_Colour colour = Scale(stone, 0.9f + 0.1f * Hash((s32)(u * 2.0f), (s32)(v * 4.0f)));
    // Streaks run down from each slab's top.
    colour = Scale(colour, 1.0f - 0.1f * SmoothStep(0.3f, 0.0f, std::fabs(Fraction(u * 11.0f) - 0.5f)) * fv);
    if (std::min(fu, 1.0f - fu) < 0.015f || std::min(fv, 1.0f - fv) < 0.03f)
        return Scale(colour, 0.55f);
    return colour;
}

// Along u from the tail (left) to the nose (right): the dark propulsion section, the grey
// body, a black ring and the yellow warhead with its black bands.
TOOL_Colour Torpedo(f32 _x, f32 _y)
{
    (void)_y;
    const f32 v = 0.5f * (_x + 1.0f);
    const TOOL_Colour dark{0.3f, 0.32f, 0.35f, 1.0f};
    const TOOL_Colour body{0.7f, 0.72f, 0.76f, 1.0f};
    const TOOL_Colour warhead{1.0f, 0.8f, 0.15f, 1.0f};
    const TOOL_Colour black{0.1f, 0.1f, 0.1f, 1.0f};
    if (v < 0.12f)
        return dark;
    if (v < 0.66f)
        return std::fabs(v - 0.4f) < 0.01f ? Scale(body, 0.6f) : body;
    if (v < 0.7f)
        return black;
    return Fraction(v * 20.0f) < 0.25f ? black : warhead;
}

TOOL_Colour Mine(f32 _x, f32 _y)
{
    const f32 u = 0.5f * (_x + 1.0f), v = 0.5f * (1.0f - _y);
    const TOOL_Colour shell{0.5f, 0.48f, 0.36f, 1.0f};
    TOOL_Colour colour = Scale(shell, 0.85f + 0.15f * Hash((s32)(u * 8.0f), (s32)(v * 8.0f)));
    // Bands round the shell: the loft runs along u.
    const f32 band = std::fabs(Fraction(u * 2.0f) - 0.5f);
    if (band < 0.05f)
        return TOOL_Colour{0.85f, 0.2f, 0.12f, 1.0f};
    if (band > 0.46f)
        return Scale(colour, 0.5f);
    if (band > 0.38f && std::fabs(Fraction(v * 16.0f) - 0.5f) < 0.2f)
        return Scale(colour, 1.25f);
    return colour;
}

// The building's light map: a column per turn of a face to the light direction (its normal's
// dot product from -1 at the left to 1 at the right), a row per height (the top first). Blue
// water light all round, warm light where the faces turn to it, darker near the ground.
TOOL_Colour BuildingLight(f32 _x, f32 _y)
{
    const f32 turn = std::clamp(_x / (2.0f * TOOL_LIGHT_MAP_SPAN), -1.0f, 1.0f);
    const f32 height = std::clamp(0.5f + _y / (4.0f * TOOL_LIGHT_MAP_SPAN), 0.0f, 1.0f);
    const f32 direct = std::max(0.0f, turn);
    const f32 occlusion = 0.55f + 0.45f * SmoothStep(0.0f, 0.35f, height);
    return {(0.22f + 0.5f * direct) * occlusion, (0.3f + 0.46f * direct) * occlusion,
            (0.38f + 0.36f * direct) * occlusion, 1.0f};
}

bool Texture(TOOL_SampleOutput& _output, const std::string& _name, s32 _side,
             const std::function<TOOL_Colour(f32, f32)>& _shade)
{
    return TOOL_SampleTexture(_output.dir, "vfx\\tex\\" + _name, TOOL_ShadePicture(_side, 2, _shade));
}
}  // namespace

bool TOOL_SampleBodies(TOOL_SampleOutput& _output)
{
    const struct
    {
        const char* name;
        TOOL_Colour base;
        TOOL_Colour accent;
        Marking marking;
    } platings[] = {
        {TOOL_TEXTURE_DEFENDER, {0.55f, 0.72f, 0.88f, 1.0f}, {0.2f, 1.0f, 0.92f, 1.0f}, NO_MARK},
        {TOOL_TEXTURE_RAIDER, {0.92f, 0.36f, 0.22f, 1.0f}, {1.0f, 0.85f, 0.1f, 1.0f}, HAZARD},
        {TOOL_TEXTURE_PLAYER, {0.95f, 0.93f, 0.86f, 1.0f}, {1.0f, 0.55f, 0.12f, 1.0f}, STRIPE},
        {TOOL_TEXTURE_VEHICLE, {0.8f, 0.76f, 0.52f, 1.0f}, {0.2f, 1.0f, 0.92f, 1.0f}, STRIPE},
    };
    bool ok = true;
    for (const auto& plating : platings)
        ok = Texture(_output, plating.name, 128,
                     [&](f32 _x, f32 _y) { return Plating(_x, _y, plating.base, plating.accent, plating.marking); }) &&
             ok;
    ok = Texture(_output, TOOL_TEXTURE_METAL, 64, Metal) && ok;
    ok = Texture(_output, TOOL_TEXTURE_GLASS, 64, Glass) && ok;
    ok = Texture(_output, TOOL_TEXTURE_TYRE, 64, Tyre) && ok;
    ok = Texture(_output, TOOL_TEXTURE_HUB, 64, Hub) && ok;
    ok = Texture(_output, TOOL_TEXTURE_CONCRETE, 128, Concrete) && ok;
    ok = Texture(_output, TOOL_TEXTURE_TORPEDO, 64, Torpedo) && ok;
    ok = Texture(_output, TOOL_TEXTURE_MINE, 64, Mine) && ok;
    // Named with its folder: the light-mesh textures are looked for from the data folder.
    ok = TOOL_SampleTexture(_output.dir, TOOL_TEXTURE_BUILDING_LIGHT, TOOL_ShadePicture(64, 2, BuildingLight)) && ok;
    return ok;
}
