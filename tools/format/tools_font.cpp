/*
 * Lays glyphs out on a font sheet and draws it. A first pass places each glyph's cell and grows
 * the sheet's width and height to fit. The picture is then made in the background colour, and the
 * three markers of row 0 are drawn first. Each glyph's start marker, end marker and pixels follow.
 * Every colour goes through TOOL_TGAPixel to match the picture's depth.
 */
#include "tools_font.h"

u32 TOOL_TGAPixel(u32 _color, u8 _depth)
{
    // A 16-bit picture takes the X1R5G5B5 word; 24 and 32 bits keep the 0xAARRGGBB value.
    if (_depth == 16)
        return TOOL_Color555((u8)(_color >> 16), (u8)(_color >> 8), (u8)_color);
    return _color;
}

TOOL_TGA TOOL_FontSheetPicture(const TOOL_FontSheet& _sheet, std::vector<TOOL_FontRect>* _placed)
{
    // Lay out first, then size the sheet and draw.
    std::vector<TOOL_FontRect> places;
    s32 x = 0;
    // Lines start at row 1, leaving row 0 for the three sheet markers.
    s32 lineTop = 1;
    s32 lineHeight = 0;
    s32 previousHeight = 0;
    // At least 3 wide, so the sheet markers at (0, 0) to (2, 0) fit.
    s32 width = _sheet.sheetWidth > 3 ? _sheet.sheetWidth : 3;
    for (const TOOL_FontGlyph& glyph : _sheet.glyphs) {
        // One extra pixel on each side for the start and end markers.
        const s32 cell = glyph.width + 2;
        // An empty line never breaks, so a glyph wider than the sheet takes a line of its own and
        // the width grows to fit it.
        if (x != 0 && (x + cell > _sheet.sheetWidth || glyph.height < previousHeight)) {
            // The next line starts below the tallest glyph and its two marker rows: top 1 with a
            // tallest glyph of 10 gives 13.
            lineTop += lineHeight + 2;
            x = 0;
            lineHeight = 0;
        }
        TOOL_FontRect place;
        // The +1 leaves room for the markers: the first glyph lands at (1, 2) with its start
        // marker at (0, 1).
        place.x = x + 1;
        place.y = lineTop + 1;
        place.width = glyph.width;
        place.height = glyph.height;
        places.push_back(place);
        x += cell;
        if (x > width)
            width = x;
        if (glyph.height > lineHeight)
            lineHeight = glyph.height;
        previousHeight = glyph.height;
    }
    // The last line's top plus its tallest glyph and two marker rows: one line of height-10 glyphs
    // gives 1 + 10 + 2 = 13 rows.
    const s32 height = lineTop + lineHeight + 2;

    TOOL_TGA picture = TOOL_MakeTGA(width, height, _sheet.depth, TOOL_TGAPixel(_sheet.backgroundColor, _sheet.depth));
    auto put = [&](s32 _x, s32 _y, u32 _color) {
        picture.pixels[(size_t)_y * (size_t)width + (size_t)_x] = TOOL_TGAPixel(_color, _sheet.depth);
    };
    put(0, 0, _sheet.startColor);
    put(1, 0, _sheet.endColor);
    put(2, 0, _sheet.keyColor);
    for (size_t i = 0; i < places.size(); ++i) {
        const TOOL_FontGlyph& glyph = _sheet.glyphs[i];
        const TOOL_FontRect& place = places[i];
        put(place.x - 1, place.y - 1, _sheet.startColor);
        put(place.x + place.width, place.y + place.height, _sheet.endColor);
        for (s32 gy = 0; gy < glyph.height; ++gy)
            for (s32 gx = 0; gx < glyph.width; ++gx) {
                const size_t index = (size_t)gy * (size_t)glyph.width + (size_t)gx;
                // Missing pixels take the ink colour, so an empty pixel list draws a solid glyph.
                put(place.x + gx, place.y + gy, index < glyph.pixels.size() ? glyph.pixels[index] : _sheet.inkColor);
            }
    }
    if (_placed != nullptr)
        *_placed = places;
    return picture;
}
