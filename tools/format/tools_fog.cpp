/*
 * Builds fog-layer files. TOOL_MakeFog fills layerCount x layerCount x rows pixels with one colour
 * per layer. TOOL_FogBytes writes the five header fields, then every pixel as the bytes R, G, B,
 * A. The byte count comes from the struct's counts, not from the pixel list, so a short list is
 * padded with zeros.
 */
#include "tools_fog.h"

#include "tools_bytes.h"
#include "tools_file.h"

TOOL_Fog TOOL_MakeFog(s32 _rows, f32 _baseHeight, f32 _depthStep, f32 _layerSpacing, u32 (*_color)(s32 _layer))
{
    TOOL_Fog fog;
    fog.rows = _rows;
    fog.baseHeight = _baseHeight;
    fog.depthStep = _depthStep;
    fog.layerSpacing = _layerSpacing;
    // layerCount is the struct's default, since only the rows are passed; each layer holds
    // layerCount columns of _rows pixels.
    const size_t perLayer = (size_t)fog.layerCount * (size_t)_rows;
    fog.pixels.resize(perLayer * (size_t)fog.layerCount);
    for (s32 layer = 0; layer < fog.layerCount; ++layer)
        for (size_t i = 0; i < perLayer; ++i)
            fog.pixels[(size_t)layer * perLayer + i] = _color(layer);
    return fog;
}

std::string TOOL_FogBytes(const TOOL_Fog& _fog)
{
    std::string out;
    TOOL_AppendU32(out, (u32)_fog.rows);
    TOOL_AppendU32(out, (u32)_fog.layerCount);
    TOOL_AppendF32(out, _fog.baseHeight);
    TOOL_AppendF32(out, _fog.depthStep);
    TOOL_AppendF32(out, _fog.layerSpacing);
    // Negative counts leave only the 20-byte header.
    if (_fog.rows < 0 || _fog.layerCount < 0)
        return out;
    // For example, 64 layers and 64 rows give 262144 pixels, 1048576 bytes after the header.
    const size_t count = (size_t)_fog.layerCount * (size_t)_fog.layerCount * (size_t)_fog.rows;
    out.reserve(out.size() + count * 4);
    for (size_t i = 0; i < count; ++i) {
        const u32 color = i < _fog.pixels.size() ? _fog.pixels[i] : 0;
        out += (char)(u8)(color >> 16);  // R
        out += (char)(u8)(color >> 8);   // G
        out += (char)(u8)color;          // B
        out += (char)(u8)(color >> 24);  // A
    }
    return out;
}

u32 TOOL_WriteFog(const std::string& _path, const TOOL_Fog& _fog)
{
    return TOOL_WriteBytes(_path.c_str(), TOOL_FogBytes(_fog));
}
