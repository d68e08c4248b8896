/*
 * Shared helpers for the sample writers: packing the archive pair, mixing and packing colours, and
 * drawing pictures from a shading function. TOOL_ShadePicture samples the function on a grid over
 * -1..1, averages the samples by alpha and packs each pixel with TOOL_Pack. TOOL_SampleTexture
 * then hands the picture and its slash-separated name to TOOL_TextureLevelFiles for writing.
 */
#include "tools_sample.h"

#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "tools_file.h"
#include "tools_sample_local.h"

namespace
{

bool Report(const std::filesystem::path& _path, bool _written)
{
    if (!_written)
        fprintf(stderr, "quorvex_datagen: cannot write %s\n", _path.string().c_str());
    return _written;
}

u32 Byte(f32 _value) { return (u32)std::lround(TOOL_Clamp01(_value) * 255.0f); }

}  // namespace

bool TOOL_SampleArchive(TOOL_SampleOutput& _output)
{
    // Only a return of exactly 1 from TOOL_WriteArchive counts as success; a failure is reported
    // under the header file's name.
    return Report(_output.dir / "dorim.hdr", TOOL_WriteArchive(_output.dir.string(), _output.archive) == 1);
}

f32 TOOL_Clamp01(f32 _value) { return _value < 0.0f ? 0.0f : _value > 1.0f ? 1.0f : _value; }

TOOL_Colour TOOL_Mix(const TOOL_Colour& _a, const TOOL_Colour& _b, f32 _t)
{
    return {_a.r + (_b.r - _a.r) * _t, _a.g + (_b.g - _a.g) * _t, _a.b + (_b.b - _a.b) * _t, _a.a + (_b.a - _a.a) * _t};
}

u32 TOOL_Pack(const TOOL_Colour& _colour)
{
    // Each channel is clamped and rounded to a byte, alpha in the top byte; for example 0.5
    // becomes lround(127.5) = 128.
    return Byte(_colour.a) << 24 | Byte(_colour.r) << 16 | Byte(_colour.g) << 8 | Byte(_colour.b);
}

TOOL_TGA TOOL_ShadePicture(s32 _side, s32 _samples, const std::function<TOOL_Colour(f32, f32)>& _shade)
{
    TOOL_TGA picture = TOOL_MakeTGA(_side, _side, 32, 0);
    // The 2-unit span is split into _side x _samples sub-pixels; for side 64 and 2 samples, step
    // is 1/64.
    const f32 step = 2.0f / (f32)(_side * _samples);
    for (s32 py = 0; py < _side; ++py)
        for (s32 px = 0; px < _side; ++px) {
            TOOL_Colour sum{0.0f, 0.0f, 0.0f, 0.0f};
            for (s32 sy = 0; sy < _samples; ++sy)
                for (s32 sx = 0; sx < _samples; ++sx) {
                    // The 0.5 centres each sample in its sub-pixel; y runs from +1 at the top row
                    // downward.
                    const f32 x = -1.0f + step * ((f32)(px * _samples + sx) + 0.5f);
                    const f32 y = 1.0f - step * ((f32)(py * _samples + sy) + 0.5f);
                    const TOOL_Colour c = _shade(x, y);
                    // Colour is weighted by clamped alpha so transparent samples add no colour,
                    // while alpha itself is averaged.
                    const f32 a = TOOL_Clamp01(c.a);
                    sum.r += c.r * a;
                    sum.g += c.g * a;
                    sum.b += c.b * a;
                    sum.a += a;
                }
            TOOL_Colour pixel{0.0f, 0.0f, 0.0f, sum.a / (f32)(_samples * _samples)};
            // With every sample transparent the pixel stays black with alpha 0, avoiding a
            // division by zero.
            if (sum.a > 0.0f) {
                pixel.r = sum.r / sum.a;
                pixel.g = sum.g / sum.a;
                pixel.b = sum.b / sum.a;
            }
            picture.pixels[(size_t)py * (size_t)_side + (size_t)px] = TOOL_Pack(pixel);
        }
    return picture;
}

bool TOOL_SampleTexture(const std::filesystem::path& _dir, const std::string& _name, TOOL_TGA _picture)
{
    std::string name = _name;
    // Backslashes become slashes before the name reaches TOOL_TextureLevelFiles.
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return TOOL_SampleFiles(_dir, TOOL_TextureLevelFiles(name, std::move(_picture)));
}
