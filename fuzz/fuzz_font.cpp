// Fuzzes the font loader: the input becomes "gfx\font\font1.tga", which GFX_Font::Open loads
// as a font sheet whatever its header claims. A refusal must be one of the picture reader's or
// the font's own fatal errors, the font's naming the file; at no moment may the pools hold more
// for the sheet than its file justifies (its picture and one row of it, neither larger than
// the file); a font that loads has its glyphs inside its sheet, is shared by a second handle,
// and gives back every byte when closed. Anything else traps.
#include <cstring>
#include <filesystem>

#include "fuzz_workdir.h"
#include "gfx_font.h"
#include "mem_alloc.h"
#include "os_fatal.h"

namespace
{

const char* const PATH = "gfx\\font\\font1.tga";

void Check(bool _condition)
{
    if (!_condition)
        __builtin_trap();
}

bool StartsWith(const char* _text, const char* _start) { return strncmp(_text, _start, strlen(_start)) == 0; }

// The refusals a font sheet may meet: a header the picture reader does not take (the file as
// message), or the font's own (the file named, but for the marker pixels' message).
void CheckRefusal(const OS_FatalError& _error)
{
    if (StartsWith(_error.Caption(), "GFX_PictureTGA::Open() : ")) {
        Check(strcmp(_error.Message(), PATH) == 0);
        return;
    }
    Check(strcmp(_error.Caption(), "GFX_Font::OpenFont()") == 0);
    Check(strcmp(_error.Message(), "special pixels (0,0)(0,1) are equal") == 0 ||
          StartsWith(_error.Message(), "font gfx\\font\\font1.tga "));
}

void CheckFont(const GFX_Font& _font)
{
    const GFX_Picture16* picture = _font.GetPicture();
    Check(picture != nullptr && _font.GetGlyphCount() <= GFX_Font::MAX_GLYPHS);
    Check((u64)picture->GetWidth() * (u64)picture->GetHeight() <= (u64)GFX_Font::MAX_SHEET_PIXELS);
    for (s32 i = 0; i < _font.GetGlyphCount(); ++i) {
        const GFX_Rect* glyph = _font.GetGlyph(32 + (u32)i);
        Check(glyph != nullptr && glyph->width >= 0 && glyph->height >= 0);
        Check(glyph->height <= _font.GetLineHeight());
        // Glyphs always lie inside the sheet: between markers that are pixels of it.
        Check(glyph->left >= 1 && glyph->top >= 2 && glyph->right < picture->GetWidth() &&
              glyph->bottom < picture->GetHeight());
    }
    Check(_font.GetGlyph(32 + (u32)_font.GetGlyphCount()) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* _data, size_t _size)
{
    // Nearly every input is refused, and every refusal is logged: the log stays silent.
    if (FUZZ_EnterWorkDirectory("font", FUZZ_LOG_SILENT))
        std::filesystem::create_directories("gfx/font");
    FUZZ_WriteFile("gfx/font/font1.tga", _data, _size);

    const u32 before = MEM_GetBytesInUse();
    MEM_ResetPeakBytesInUse();
    {
        GFX_Font font;
        try {
            Check(font.Open(PATH));
        } catch (const OS_FatalError& error) {
            CheckRefusal(error);
            Check(font.GetIndex() == -1);
        }
        // Whatever the header said, the sheet cost at most its picture object, its pixels and
        // a row buffer, neither larger than the file (a 16-bit sheet's pixels are exactly its
        // pixel data).
        Check((u64)(MEM_GetPeakBytesInUse() - before) <= sizeof(GFX_Picture16) + 2 * (u64)_size);
        if (font.GetIndex() >= 0) {
            CheckFont(font);
            GFX_Font shared;
            Check(shared.Open("elsewhere\\font1.tga") && shared.GetIndex() == font.GetIndex());
            Check(GFX_Font::GetReferenceCount(font.GetIndex()) == 2);
        }
    }
    for (s32 i = 0; i < GFX_Font::TABLE_SIZE; ++i)
        Check(GFX_Font::GetReferenceCount(i) == 0);
    Check(MEM_GetBytesInUse() == before);
    return 0;
}
