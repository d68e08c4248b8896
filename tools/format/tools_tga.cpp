/*
 * Serialises TOOL_TGA pictures into TGA file bytes and derives related fixtures from them.
 * TOOL_TGABytes is the core. TOOL_MakeTGA fills a picture for it, TOOL_TGAPromising patches its
 * header's size fields afterwards, and TOOL_WriteTGA saves its output. TOOL_TextureLevelFiles
 * calls it once per mip level while halving the picture with HalfSize.
 */
#include "tools_tga.h"

#include <fstream>
#include <utility>

TOOL_TGA TOOL_MakeTGA(s32 _width, s32 _height, u8 _depth, u32 _color)
{
    TOOL_TGA picture;
    picture.width = _width;
    picture.height = _height;
    picture.depth = _depth;
    picture.pixels.assign((size_t)(_width > 0 && _height > 0 ? _width * _height : 0), _color);
    return picture;
}

std::string TOOL_TGABytes(const TOOL_TGA& _picture)
{
    // The ID length is a single header byte, so a longer imageId is cut to its first 255 bytes.
    const u32 idLength = _picture.imageId.size() < 255 ? (u32)_picture.imageId.size() : 255;
    // Entry bits round up to whole bytes: 24 bits give 3 bytes and 15 bits give 2.
    const u32 mapEntryBytes = ((u32)_picture.colorMapEntryBits + 7) / 8;
    const u32 mapBytes = (u32)_picture.colorMapLength * mapEntryBytes;

    std::string bytes(18, '\0');
    u8* header = (u8*)bytes.data();
    header[0] = (u8)idLength;
    header[1] = _picture.colorMapLength != 0 ? 1 : 0;
    header[2] = _picture.imageType;
    OS_WriteU16LE(header + 3, 0);
    OS_WriteU16LE(header + 5, _picture.colorMapLength);
    header[7] = _picture.colorMapLength != 0 ? _picture.colorMapEntryBits : 0;
    OS_WriteU16LE(header + 12, (u16)_picture.width);
    OS_WriteU16LE(header + 14, (u16)_picture.height);
    header[16] = _picture.depth;
    // Bits 4-5 carry the origin. The low nibble counts alpha bits, which are 8 only for 32-bit
    // pixels.
    header[17] = (u8)(((_picture.origin & 3) << 4) | (_picture.depth == 32 ? 8 : 0));

    bytes.append(_picture.imageId, 0, idLength);
    // Filler that would show up as pixels if a reader did not skip the map.
    for (u32 i = 0; i < mapBytes; ++i)
        bytes.push_back((char)(0xA5 ^ i));

    // Any depth other than 16 or 24 writes 4 bytes a pixel, while the header still states the
    // depth as set.
    const u32 pixelBytes = _picture.depth == 16 ? 2 : _picture.depth == 24 ? 3 : 4;
    const bool topFirst = (_picture.origin & 2) != 0;
    for (s32 row = 0; row < _picture.height; ++row) {
        // The pixels vector holds the top row first, so for origins 0 and 1 the file's first row
        // is the vector's last. With height 4, file row 0 takes y = 3.
        const s32 y = topFirst ? row : _picture.height - 1 - row;
        for (s32 x = 0; x < _picture.width; ++x) {
            const size_t index = (size_t)y * (size_t)_picture.width + (size_t)x;
            // Pixels beyond the vector are written as zero, so a short vector still yields a file
            // of the full stated size.
            const u32 color = index < _picture.pixels.size() ? _picture.pixels[index] : 0;
            u8 pixel[4];
            OS_WriteU32LE(pixel, color);  // B, G, R, A; a 16-bit pixel's word first
            bytes.append((const char*)pixel, pixelBytes);
        }
    }
    return bytes;
}

std::string TOOL_TGAPromising(s32 _width, s32 _height, u8 _depth, size_t _held)
{
    TOOL_TGA header;
    header.depth = _depth;
    // A default picture is 0 x 0, so this yields the 18 header bytes alone. Its width and height
    // fields are then overwritten to promise pixels the file lacks.
    std::string bytes = TOOL_TGABytes(header);  // no pixels: the header alone
    OS_WriteU16LE((u8*)bytes.data() + 12, (u16)_width);
    OS_WriteU16LE((u8*)bytes.data() + 14, (u16)_height);
    bytes.append(_held, '\0');
    return bytes;
}

u32 TOOL_WriteTGA(const std::string& _path, const TOOL_TGA& _picture)
{
    const std::string bytes = TOOL_TGABytes(_picture);
    std::ofstream out(_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    out.close();
    // Checking good() after close reports failures to open, write or flush together.
    return out.good() ? 1 : 0;
}

u16 TOOL_Color555(u8 _red, u8 _green, u8 _blue)
{
    // Each channel keeps its top 5 bits: red 0xFF becomes 31 << 10, and green 0x07 becomes 0.
    return (u16)(((_red >> 3) << 10) | ((_green >> 3) << 5) | (_blue >> 3));
}

namespace
{

// The next smaller mip level: 2 x 2 pixels averaged, colours weighted by alpha.
TOOL_TGA HalfSize(const TOOL_TGA& _picture)
{
    // The result is side x side, with side taken from the width alone; the height is never read.
    // For an odd width, the last column is dropped.
    const s32 side = _picture.width / 2;
    TOOL_TGA half = TOOL_MakeTGA(side, side, 32, 0);
    for (s32 y = 0; y < side; ++y)
        for (s32 x = 0; x < side; ++x) {
            u32 sum[4] = {};  // alpha-weighted red, green, blue; alpha
            for (s32 k = 0; k < 4; ++k) {
                const u32 p =
                    _picture.pixels[(size_t)(2 * y + k / 2) * (size_t)_picture.width + (size_t)(2 * x + k % 2)];
                const u32 a = p >> 24;
                sum[0] += ((p >> 16) & 0xFF) * a;
                sum[1] += ((p >> 8) & 0xFF) * a;
                sum[2] += (p & 0xFF) * a;
                sum[3] += a;
            }
            // Alpha is the rounded mean of the four alphas: 255, 255, 0 and 0 give (510 + 2) / 4 =
            // 128.
            u32 pixel = ((sum[3] + 2) / 4) << 24;
            // When all four pixels are transparent, the colour stays 0 instead of dividing by
            // zero. Otherwise each channel is the alpha-weighted mean, rounded.
            if (sum[3] != 0)
                pixel |= (sum[0] + sum[3] / 2) / sum[3] << 16 | (sum[1] + sum[3] / 2) / sum[3] << 8 |
                         (sum[2] + sum[3] / 2) / sum[3];
            half.pixels[(size_t)y * (size_t)side + (size_t)x] = pixel;
        }
    return half;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TOOL_TextureLevelFiles(const std::string& _name, TOOL_TGA _picture)
{
    s32 level = 0;
    // The level is the smallest with 2^level >= width: a width of 256 gives 8, and a width of 5
    // gives 3.
    while ((1 << level) < _picture.width)
        ++level;
    std::vector<std::pair<std::string, std::string>> files;
    for (;; --level) {
        const std::string suffix = level == 9 ? "09" : std::to_string(level);
        files.emplace_back(_name + "_l" + suffix + ".tga", TOOL_TGABytes(_picture));
        if (level == 0)
            return files;
        // Each pass writes the current level, then halves the picture. A side of 256 therefore
        // yields nine files, levels 8 down to 0.
        _picture = HalfSize(_picture);
    }
}
