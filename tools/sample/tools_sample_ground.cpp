#include "tools_sample_ground.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools_sample_local.h"

namespace
{

constexpr s32 SELECTOR_SIDE = 256;
constexpr s32 MATERIAL_SIDE = 64;

// Value noise in 0..1 over the unit square that repeats at its edges: _cells x _cells random
// values on a torus, blended smoothly between neighbours.
class TiledNoise
{
public:
    TiledNoise(s32 _cells, u32 _seed) : m_cells(_cells), m_values((size_t)(_cells * _cells))
    {
        TOOL_Random random(_seed);
        for (f32& value : m_values)
            value = random.Next();
    }

    f32 At(f32 _u, f32 _v) const
    {
        const f32 x = _u * (f32)m_cells;
        const f32 y = _v * (f32)m_cells;
        const s32 x0 = (s32)std::floor(x);
        const s32 y0 = (s32)std::floor(y);
        const f32 fx = Smooth(x - (f32)x0);
        const f32 fy = Smooth(y - (f32)y0);
        const f32 low = Value(x0, y0) + fx * (Value(x0 + 1, y0) - Value(x0, y0));
        const f32 high = Value(x0, y0 + 1) + fx * (Value(x0 + 1, y0 + 1) - Value(x0, y0 + 1));
        return low + fy * (high - low);
    }

private:
    static f32 Smooth(f32 _t) { return _t * _t * (3.0f - 2.0f * _t); }
    f32 Value(s32 _x, s32 _y) const
    {
        const s32 x = ((_x % m_cells) + m_cells) % m_cells;
        const s32 y = ((_y % m_cells) + m_cells) % m_cells;
        return m_values[(size_t)(y * m_cells + x)];
    }

    s32 m_cells;
    std::vector<f32> m_values;
};

// The colour of each material and how its grain varies it: coarse patches, fine grain, and for
// sand the ripples that currents leave.
struct GroundLook
{
    TOOL_Colour colour;
    f32 patches;
    f32 grain;
    f32 ripples;
    u32 seed;
};

const GroundLook LOOKS[3] = {
    {{0.58f, 0.50f, 0.36f, 1.0f}, 0.06f, 0.05f, 0.05f, 0x5A4Du},  // sand
    {{0.20f, 0.36f, 0.17f, 1.0f}, 0.10f, 0.08f, 0.0f, 0x3EEDu},   // weed
    {{0.38f, 0.38f, 0.40f, 1.0f}, 0.10f, 0.06f, 0.0f, 0x70C4u},   // rock
};

}  // namespace

TOOL_TGA TOOL_SampleGroundSelector()
{
    auto height = [](f32 _u, f32 _v) {
        return 0.5f * std::sin(_u + 0.7f) * std::cos(2.0f * _v) + 0.3f * std::sin(3.0f * _u + 2.0f * _v + 1.3f) +
               0.2f * std::cos(5.0f * _u - 4.0f * _v);
    };
    TOOL_TGA picture = TOOL_MakeTGA(SELECTOR_SIDE, SELECTOR_SIDE, 32, 0);
    const f32 step = 2.0f * TOOL_PI / (f32)SELECTOR_SIDE;
    const f32 light[3] = {0.42f, 0.30f, 0.86f};  // towards the sun, roughly unit length
    for (s32 y = 0; y < SELECTOR_SIDE; ++y)
        for (s32 x = 0; x < SELECTOR_SIDE; ++x) {
            const f32 u = step * (f32)x, v = step * (f32)y;
            const f32 h = height(u, v);
            const u32 material = h < -0.3f ? 0x10u : h > 0.35f ? 0x20u : 0x00u;
            const f32 dx = (height(u + step, v) - height(u - step, v)) / (2.0f * step);
            const f32 dy = (height(u, v + step) - height(u, v - step)) / (2.0f * step);
            const f32 n[3] = {-0.3f * dx, -0.3f * dy, 1.0f};
            const f32 length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const f32 facing = std::max(0.0f, (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / length);
            // The terrain pass doubles the selector: 0.5 shows a material as it is. The light
            // map shades the ground's real slopes; this only warms and varies it a little.
            const f32 lit = 0.44f + 0.07f * facing;
            const TOOL_Colour colour{lit, 0.98f * lit, 0.92f * lit, 0.0f};
            picture.pixels[(size_t)(y * SELECTOR_SIDE + x)] = material << 24 | (TOOL_Pack(colour) & 0x00FFFFFFu);
        }
    return picture;
}

TOOL_TGA TOOL_SampleGroundMaterial(s32 _index)
{
    const GroundLook& look = LOOKS[std::clamp(_index, 0, 2)];
    const TiledNoise patches(4, look.seed);
    const TiledNoise grain(32, look.seed ^ 0x9E37u);
    const TiledNoise wobble(4, look.seed ^ 0x7F4Au);
    TOOL_TGA picture = TOOL_MakeTGA(MATERIAL_SIDE, MATERIAL_SIDE, 32, 0);
    for (s32 y = 0; y < MATERIAL_SIDE; ++y)
        for (s32 x = 0; x < MATERIAL_SIDE; ++x) {
            const f32 u = ((f32)x + 0.5f) / (f32)MATERIAL_SIDE;
            const f32 v = ((f32)y + 0.5f) / (f32)MATERIAL_SIDE;
            // Whole periods across the picture, so the ripples tile too.
            const f32 ripple = std::sin(2.0f * TOOL_PI * (3.0f * u + v + 0.5f * wobble.At(u, v)));
            const f32 shade = 1.0f + look.patches * (2.0f * patches.At(u, v) - 1.0f) +
                              look.grain * (2.0f * grain.At(u, v) - 1.0f) + look.ripples * ripple;
            const TOOL_Colour colour{look.colour.r * shade, look.colour.g * shade, look.colour.b * shade, 1.0f};
            picture.pixels[(size_t)(y * MATERIAL_SIDE + x)] = TOOL_Pack(colour);
        }
    return picture;
}

std::vector<std::pair<std::string, std::string>> TOOL_SampleGroundFiles(const std::string& _terrainDirectory)
{
    const std::string folder = _terrainDirectory + "/";
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(folder + "material_s.tga", TOOL_TGABytes(TOOL_SampleGroundSelector()));
    for (s32 index = 0; index < 3; ++index)
        for (auto& file :
             TOOL_TextureLevelFiles(folder + "material_" + std::to_string(index), TOOL_SampleGroundMaterial(index)))
            files.push_back(std::move(file));
    return files;
}
