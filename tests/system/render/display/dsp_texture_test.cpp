/*
 * Tests the mip-level handling of DSP_Texture against files written into a temporary directory:
 * its size tables, its level file names, its checks of TGA and DDS files, which levels it
 * collects, which level it loads first, its mip count, and its copies into caller buffers. Each
 * fixture test follows the same order: write level files, call Collect (SetName, then
 * CollectInformation), optionally move the load level with SetLoadInfo, then call LoadFromFile.
 * Mip m is read from level load-m. The checks cover results, destination bytes that must stay as
 * they were, and lines in log.txt. Fatal paths are checked by EXPECT_FATAL against their caption
 * and message.
 */
#include "dsp_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "os_file.h"
#include "test_dir.h"
#include "texture_files.h"
#include "tools_archive.h"
#include "tst_runout.h"

namespace
{

// Out-parameters of GetLoadInfo and GetNextLevelInfo gathered in one value so tests can compare
// single fields. Each field starts at -2, so a field the getter did not write holds a known value
// instead of garbage.
struct LoadInfo
{
    s32 type = -2;
    s32 level = -2;
    s32 width = -2;
    s32 height = -2;
    s32 size = -2;
};

// Describes the current load level. Right after Collect this is the smallest collected level;
// after SetLoadInfo it is the level that was set.
LoadInfo GetLoad(const DSP_Texture& _texture)
{
    LoadInfo info;
    _texture.GetLoadInfo(&info.type, &info.level, &info.width, &info.height, &info.size);
    return info;
}

// Describes the next present level above the load level, skipping gaps. When there is none it
// reports type N, level 12, and width and size -1.
LoadInfo GetNext(const DSP_Texture& _texture)
{
    LoadInfo info;
    _texture.GetNextLevelInfo(&info.type, &info.level, &info.width, &info.height, &info.size);
    return info;
}

// One type per level, N for absent levels. The tests compare it with 12-entry vectors, so they
// rely on DSP_TEXTURE_NUM_LEVELS being 12.
std::vector<s32> LevelTypes(const DSP_Texture& _texture)
{
    std::vector<s32> types;
    for (s32 level = 0; level < DSP_TEXTURE_NUM_LEVELS; ++level)
        types.push_back(_texture.GetLevelType(level));
    return types;
}

class DspTextureTest : public testing::Test
{
protected:
    // Names the texture and reads its files with every format and level allowed.
    u32 Collect(const char* _name = "t")
    {
        // The name must be set first; an unnamed texture collects nothing and returns 0.
        m_texture.SetName(_name);
        // Returns 1 for a named texture even when no file is found, so the result says nothing
        // about whether levels exist.
        return m_texture.CollectInformation(m_allowed.formats, m_allowed.levels);
    }

    // Tests also reach these files by relative name (std::filesystem, TOOL_WriteDDS), so they rely
    // on relative names resolving inside this directory.
    TST_TempDir m_dir;
    // Per-format and per-level flags handed to CollectInformation; tests clear single entries to
    // switch a level or a format off.
    TST_AllAllowed m_allowed;
    // Reused across Collect calls within a test; collecting again replaces what the previous call
    // found.
    DSP_Texture m_texture;
};

// Short name so the 12-entry expected type vectors stay readable.
const s32 N = DSP_TEXTURE_NONE;

}  // namespace

TEST(DspTextureSizesTest, FollowTheTypeAndLevelTables)
{
    struct Case
    {
        s32 type;
        s32 level;
        s32 bytes;
    };
    // Level n is (1<<n) squared. DXT1 uses 8 bytes per 4x4 block, DXT2 to DXT5 use 16. For
    // example, DXT1 level 5 is 32x32 = 64 blocks x 8 = 512, DXT5 level 11 is 512x512 blocks x 16 =
    // 4194304, and A8R8G8B8 level 11 is 2048x2048x4 = 16777216.
    const Case cases[] = {
        // Compressed levels below 4x4 still take one block.
        {DSP_TEXTURE_DXT1, 0, 8},     {DSP_TEXTURE_DXT1, 1, 8},        {DSP_TEXTURE_DXT1, 2, 8},
        {DSP_TEXTURE_DXT1, 5, 512},   {DSP_TEXTURE_DXT1, 11, 2097152}, {DSP_TEXTURE_DXT2, 0, 16},
        {DSP_TEXTURE_DXT2, 1, 16},    {DSP_TEXTURE_DXT2, 2, 16},       {DSP_TEXTURE_DXT3, 3, 64},
        {DSP_TEXTURE_DXT4, 8, 65536}, {DSP_TEXTURE_DXT5, 11, 4194304}, {DSP_TEXTURE_A1R5G5B5, 0, 2},
        {DSP_TEXTURE_R5G6B5, 1, 8},   {DSP_TEXTURE_A8R8G8B8, 0, 4},    {DSP_TEXTURE_A8R8G8B8, 11, 16777216},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, DSP_Texture::GetLevelSize(c.type, c.level)) << c.type << " " << c.level;
        // Relies on the DXT types being numbered below every uncompressed type.
        if (c.type <= DSP_TEXTURE_DXT5) {  // the writer lays out the same sizes
            // The tool takes the side (1<<level), not the level, so both sides must agree on the
            // side for each level.
            EXPECT_EQ((u32)c.bytes, TOOL_DxtLevelBytes((u32)c.type, 1u << c.level)) << c.type << " " << c.level;
        }
    }
    // Bits per texel for types 0 to 7. DXT1 gives 4 because an 8-byte block covers 16 texels; DXT2
    // to DXT5 give 8 because 16 bytes cover 16 texels; the two 16-bit types give 16 and A8R8G8B8
    // gives 32.
    const s32 bits[] = {4, 8, 8, 8, 8, 16, 16, 32};
    for (s32 type = 0; type < 8; ++type)
        EXPECT_EQ(bits[type], DSP_Texture::GetTexelSize(type));
    // Level 11 is 2048x2048, that is 4194304 texels; level 0 is 1x1.
    EXPECT_EQ(4194304, DSP_Texture::GetTexelCount(11));
    EXPECT_EQ(2048, DSP_Texture::GetTextureWidth(11));
    EXPECT_EQ(1, DSP_Texture::GetTextureHeight(0));

    // A4R4G4B4 is a named type, yet the texel table still rejects it, just like a negative type.
    EXPECT_FATAL(DSP_Texture::GetTexelSize(DSP_TEXTURE_A4R4G4B4), "DSP_Texture::GetTexelSize()",
                 "illegal texture type");
    EXPECT_FATAL(DSP_Texture::GetTexelSize(-1), "DSP_Texture::GetTexelSize()", "illegal texture type");
    // Valid levels are 0 to 11; 12 and -1 both stop with a fatal error.
    EXPECT_FATAL(DSP_Texture::GetTexelCount(12), "DSP_Texture::GetTexelCount()", "illegal level");
    EXPECT_FATAL(DSP_Texture::GetTextureWidth(-1), "DSP_Texture::GetTextureWidth()", "illegal level");
    EXPECT_FATAL(DSP_Texture::GetTextureHeight(12), "DSP_Texture::GetTextureHeight()", "illegal level");
}

TEST(DspTextureNamesTest, LevelNineToElevenCarryTwoDigits)
{
    // Levels 0 to 8 take one digit, and 9 to 11 take two, so level 9 is "_l09" and never "_l9".
    const char* expected[12] = {"rock_l0.tga", "rock_l1.tga",  "rock_l2.tga",  "rock_l3.tga",
                                "rock_l4.tga", "rock_l5.tga",  "rock_l6.tga",  "rock_l7.tga",
                                "rock_l8.tga", "rock_l09.tga", "rock_l10.tga", "rock_l11.tga"};
    for (s32 level = 0; level < 12; ++level) {
        char buffer[32] = "rock";
        DSP_Texture::TGA_AppendTextureLevelNameExtension(buffer, sizeof(buffer), level);
        EXPECT_STREQ(expected[level], buffer);
    }
    // Eight bytes hold "rock" plus three more characters and the terminator, so "_l10.tga" is cut
    // to "_l1".
    char small[8] = "rock";  // cut, never overrun
    DSP_Texture::TGA_AppendTextureLevelNameExtension(small, sizeof(small), 10);
    EXPECT_STREQ("rock_l1", small);

    char buffer[32] = "rock";
    // Levels outside 0 to 11 are fatal here too.
    EXPECT_FATAL(DSP_Texture::TGA_AppendTextureLevelNameExtension(buffer, sizeof(buffer), 12),
                 "DSP_Texture::TGA_AppendTextureLevelNameExtension()", "illegal texture level");
    EXPECT_FATAL(DSP_Texture::TGA_AppendTextureLevelNameExtension(buffer, sizeof(buffer), -1),
                 "DSP_Texture::TGA_AppendTextureLevelNameExtension()", "illegal texture level");
}

TEST_F(DspTextureTest, ALevelNineFileIsOnlyFoundAsNumberOhNine)
{
    // 512x512 is the side of level 9, so the file itself is right for the level, and only its name
    // differs.
    m_dir.Write("t_l9.tga", TOOL_TGABytes(TOOL_MakeTGA(512, 512, 16, 0)));
    Collect();
    // A single-digit "_l9" file is not taken as level 9.
    EXPECT_EQ(N, m_texture.GetLevelType(9));
    EXPECT_EQ(N, GetLoad(m_texture).type);

    // A relative name, resolved in the test's temporary directory.
    std::filesystem::rename("t_l9.tga", "t_l09.tga");
    Collect();
    // Under the two-digit name the same 16-bit file is found as A1R5G5B5, and it is the only
    // level, so it becomes the load level.
    EXPECT_EQ(DSP_TEXTURE_A1R5G5B5, m_texture.GetLevelType(9));
    EXPECT_EQ(9, GetLoad(m_texture).level);
}

TEST_F(DspTextureTest, CheckTGAGivesTheTypeOfASquareLevelOfTheRightSide)
{
    TST_WriteLevel(m_dir, "t", 0, 16);
    TST_WriteLevel(m_dir, "t", 1, 24);
    TST_WriteLevel(m_dir, "t", 2, 32);
    // The last argument gives the side: a 4x4 picture under level 3's name, whose side is 8.
    TST_WriteLevel(m_dir, "t", 3, 32, 0, 4);  // 4x4 where 8x8 belongs
    // Level 4 must be 16x16; a non-square picture fails even though one side matches.
    m_dir.Write(TST_LevelFileName("t", 4), TOOL_TGABytes(TOOL_MakeTGA(16, 8, 32, 0)));
    EXPECT_EQ(DSP_TEXTURE_A1R5G5B5, DSP_Texture::CheckTGA("t", 0));
    EXPECT_EQ(DSP_TEXTURE_R5G6B5, DSP_Texture::CheckTGA("t", 1));  // 24 bits load as 565
    EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, DSP_Texture::CheckTGA("t", 2));
    EXPECT_EQ(N, DSP_Texture::CheckTGA("t", 3));
    EXPECT_EQ(N, DSP_Texture::CheckTGA("t", 4));
    EXPECT_EQ(N, DSP_Texture::CheckTGA("t", 5));                     // no file
    // Lowercase "t_l0.tga" on disk is found under "T".
    EXPECT_EQ(DSP_TEXTURE_A1R5G5B5, DSP_Texture::CheckTGA("T", 0));  // disk names match without case
    // This message is spelled differently from the other range checks; the expectation matches it
    // exactly.
    EXPECT_FATAL(DSP_Texture::CheckTGA("t", 12), "DSP_Texture::CheckTGA()", "illegal texturelevel");
    // A picture under another level's name is left out, and the log says why.
    const std::string log = m_dir.Read("log.txt");
    EXPECT_NE(std::string::npos, log.find("t_l3.tga is 4x4 instead of 8x8, ignored")) << log;
    EXPECT_NE(std::string::npos, log.find("t_l4.tga is 16x8 instead of 16x16, ignored")) << log;
}

TEST_F(DspTextureTest, CollectingLooksOnlyAtAllowedLevelsAndStartsAtTheSmallest)
{
    TST_WriteLevels(m_dir, "t", {1, 2, 3, 5}, 32);
    // With level 1's flag off, its file is never opened, and it stays N even though it exists.
    m_allowed.levels[1] = 0;
    ASSERT_EQ(1u, Collect());
    // 7 is A8R8G8B8; levels 2, 3 and 5 are found, and the gap at 4 stays N.
    EXPECT_EQ((std::vector<s32>{N, N, 7, 7, N, 7, N, N, N, N, N, N}), LevelTypes(m_texture));
    // The smallest collected level is the load level: level 2 is 4x4, and at 4 bytes per texel
    // that is 64 bytes.
    const LoadInfo load = GetLoad(m_texture);
    EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, load.type);
    EXPECT_EQ(2, load.level);
    EXPECT_EQ(4, load.width);
    EXPECT_EQ(4, load.height);
    EXPECT_EQ(64, load.size);
    EXPECT_EQ(3, GetNext(m_texture).level);
    // Moving the load level moves the point from which GetNextLevelInfo searches upward.
    m_texture.SetLoadInfo(DSP_TEXTURE_A8R8G8B8, 3);
    const LoadInfo next = GetNext(m_texture);  // skips the missing level 4
    EXPECT_EQ(5, next.level);
    EXPECT_EQ(32, next.width);
    // Level 5 is 32x32, and x4 bytes gives 4096.
    EXPECT_EQ(4096, next.size);
    m_texture.SetLoadInfo(DSP_TEXTURE_A8R8G8B8, 5);
    const LoadInfo none = GetNext(m_texture);
    EXPECT_EQ(N, none.type);
    // No level above 5: level 12 is one past the last valid level.
    EXPECT_EQ(12, none.level);
    EXPECT_EQ(-1, none.width);
    EXPECT_EQ(-1, none.size);

    // Collecting again forgets levels whose files went away.
    std::filesystem::remove(TST_LevelFileName("t", 2));
    Collect();
    // Level 2 is now absent, so the smallest remaining level, 3, becomes the load level.
    EXPECT_EQ(3, GetLoad(m_texture).level);

    // Without any file nothing is chosen; without a name nothing is collected.
    ASSERT_EQ(1u, Collect("missing"));
    const LoadInfo nothing = GetLoad(m_texture);
    EXPECT_EQ(N, nothing.type);
    EXPECT_EQ(12, nothing.level);
    EXPECT_EQ(-1, nothing.width);
    EXPECT_EQ(-1, nothing.height);
    EXPECT_EQ(-1, nothing.size);
    DSP_Texture unnamed;
    // Without SetName, CollectInformation returns 0.
    EXPECT_EQ(0u, unnamed.CollectInformation(m_allowed.formats, m_allowed.levels));

    // Null flag arrays are fatal rather than treated as all allowed.
    EXPECT_FATAL(m_texture.CollectInformation(nullptr, m_allowed.levels), "DSP_Texture::CollectInformation()",
                 "format array must not be NULL");
    EXPECT_FATAL(m_texture.CollectInformation(m_allowed.formats, nullptr), "DSP_Texture::CollectInformation()",
                 "level array must not be NULL");
}

TEST_F(DspTextureTest, SetLoadInfoAndMipCountCheckTheirRanges)
{
    // Types 0 to 9 are accepted; 10 and -1 are fatal.
    EXPECT_FATAL(m_texture.SetLoadInfo(10, 0), "DSP_Texture::SetLoadInfo()", "illegal type");
    EXPECT_FATAL(m_texture.SetLoadInfo(-1, 0), "DSP_Texture::SetLoadInfo()", "illegal type");
    // Levels up to 12 are accepted, with 12 meaning no level; 13 and -1 are fatal.
    EXPECT_FATAL(m_texture.SetLoadInfo(0, 13), "DSP_Texture::SetLoadInfo()", "illegal level");
    EXPECT_FATAL(m_texture.SetLoadInfo(0, -1), "DSP_Texture::SetLoadInfo()", "illegal level");
    // N with level 12 is accepted as a load level, but then asking for a mip count is fatal.
    m_texture.SetLoadInfo(N, 12);
    EXPECT_FATAL(m_texture.GetNumOfMipLevels(), "DSP_Texture::GetNumOfMipLevels()", "loadtexturelevel is not valid");
}

TEST_F(DspTextureTest, MipCountStopsAtTheFirstMissingLevelBelowTheLoadLevel)
{
    struct Case
    {
        std::initializer_list<s32> levels;
        s32 load;
        s32 mips;
        s32 fromZero;
    };
    // The mip count counts down from the load level while levels are present. For example,
    // {0,3,4,5} with load 5 gives 5, 4, 3, then stops at the missing 2, so 3. CountLevelsFromZero
    // counts up from 0 in the same way, so {0,3,4,5} gives 1 and {2,3} gives 0.
    const Case cases[] = {
        {{0, 3, 5}, 5, 1, 1},  // a gap right below: no mip could be filled
        {{0, 3, 4, 5}, 5, 3, 1}, {{0, 1, 2, 3}, 3, 4, 4}, {{0, 1, 2, 3}, 1, 2, 4}, {{2, 3}, 2, 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh directory per case, so files from earlier cases cannot fill gaps.
        TST_TempDir dir;
        TST_WriteLevels(dir, "t", c.levels, 16);
        Collect();
        // Set explicitly, because Collect would pick the smallest level and not the one under
        // test.
        m_texture.SetLoadInfo(DSP_TEXTURE_A1R5G5B5, c.load);
        EXPECT_EQ(c.mips, m_texture.GetNumOfMipLevels()) << "load " << c.load;
        EXPECT_EQ(c.fromZero, m_texture.CountLevelsFromZero());
    }
}

TEST_F(DspTextureTest, LoadsEachMipBottomUpAtThePitch)
{
    // Level 2: top row red, bottom row blue; level 1 and 0 other colours.
    TOOL_TGA top = TOOL_MakeTGA(4, 4, 32, 0x80008000u);
    // Pixels are stored row by row in file order: indices 0 to 3 hold the red row and 12 to 15 the
    // blue row.
    for (s32 x = 0; x < 4; ++x) {
        top.pixels[x] = 0xFFFF0000u;
        top.pixels[12 + x] = 0xFF0000FFu;
    }
    m_dir.Write(TST_LevelFileName("t", 2), TOOL_TGABytes(top));
    TST_WriteLevel(m_dir, "t", 1, 32, 0x11223344u);
    TST_WriteLevel(m_dir, "t", 0, 32, 0x55667788u);
    Collect();
    m_texture.SetLoadInfo(DSP_TEXTURE_A8R8G8B8, 2);
    // With load level 2 and levels 1 and 0 present, the mips are levels 2, 1 and 0.
    ASSERT_EQ(3, m_texture.GetNumOfMipLevels());

    const s32 pitch = 20;  // 4 bytes of padding after each row
    // 3 full pitches plus one unpadded 16-byte row: the last row needs no padding, so 76 bytes is
    // the least that fits.
    std::vector<u8> mip0(3 * pitch + 16, 0xCD);
    ASSERT_EQ(1u, m_texture.LoadFromFile(mip0.data(), pitch, (s32)mip0.size(), DSP_TEXTURE_A8R8G8B8, 0));
    // Destination row 0 gets the picture's blue row: rows are flipped on load.
    EXPECT_EQ(0xFF0000FFu, OS_ReadU32LE(&mip0[0]));          // row 0: the bottom row
    EXPECT_EQ(0xFFFF0000u, OS_ReadU32LE(&mip0[3 * pitch]));  // row 3: the top row
    // Bytes 16 to 19 of row 0 are padding and must not be written.
    EXPECT_EQ(0xCDCDCDCDu, OS_ReadU32LE(&mip0[16]));         // the padding stays
    // The buffer holds 16 bytes while 64 is passed; it is only correct because the load writes
    // just the 2x2 mip's texels.
    std::vector<u8> mip1(16, 0);  // 2x2; the size passed is the load level's, as the display passes it
    ASSERT_EQ(1u, m_texture.LoadFromFile(mip1.data(), 8, 64, DSP_TEXTURE_A8R8G8B8, 1));
    EXPECT_EQ(0x11223344u, OS_ReadU32LE(&mip1[0]));
    std::vector<u8> mip2(4, 0);
    // Mip 2 is level 0, a single texel.
    ASSERT_EQ(1u, m_texture.LoadFromFile(mip2.data(), 4, 64, DSP_TEXTURE_A8R8G8B8, 2));
    EXPECT_EQ(0x55667788u, OS_ReadU32LE(&mip2[0]));
}

TEST_F(DspTextureTest, LoadsTwentyFourBitLevelsAs565AndSixteenBitLevelsAs1555)
{
    // A 24-bit 2x2 level 1 filled with one color; every texel converts the same way.
    TST_WriteLevel(m_dir, "t", 1, 24, 0x00FF8040u);
    Collect();
    ASSERT_EQ(DSP_TEXTURE_R5G6B5, GetLoad(m_texture).type);
    u16 texels[4] = {};
    // Level 1 is 2x2: a pitch of 4 bytes and 8 bytes in all for 16-bit texels.
    ASSERT_EQ(1u, m_texture.LoadFromFile(texels, 4, 8, DSP_TEXTURE_R5G6B5, 0));
    // Each channel keeps its top bits: red 0xFF gives 0xF800, green 0x80>>2 placed at bit 5 gives
    // 0x400, and blue 0x40>>3 gives 0x08, for 0xFC08 in all.
    EXPECT_EQ((u16)(0xF800 | (0x80 << 3) | (0x40 >> 3)), texels[3]);

    TST_WriteLevel(m_dir, "u", 0, 16, TOOL_Color555(255, 0, 0));
    Collect("u");
    ASSERT_EQ(DSP_TEXTURE_A1R5G5B5, GetLoad(m_texture).type);
    u16 texel = 0;
    ASSERT_EQ(1u, m_texture.LoadFromFile(&texel, 2, 2, DSP_TEXTURE_A1R5G5B5, 0));
    // The 5-bit red field is 0x7C00; the expected 0xFC00 also has the top bit set.
    EXPECT_EQ(0xFC00, texel);
}

TEST_F(DspTextureTest, RefusesALevelFileOfAnotherSideInsteadOfOverrunningTheMip)
{
    TST_WriteLevel(m_dir, "t", 3, 32);
    // An 8x8 picture under the name of the 4x4 level 2.
    TST_WriteLevel(m_dir, "t", 2, 32, 0, 8);  // 8x8 under the name of the 4x4 level
    Collect();
    m_texture.SetLoadInfo(DSP_TEXTURE_A8R8G8B8, 3);
    // Level 2 was rejected during collection, so from load level 3 there is only one mip.
    EXPECT_EQ(1, m_texture.GetNumOfMipLevels());
    // Asked anyway, as the display would with the load level's size for every mip: the mip
    // holds 4x4 texels, and nothing may be written to it.
    std::vector<u8> mip(4 * 4 * 4, 0xCD);
    // Mip 1 is level 2; the size passed would cover the 8x8 file, but the buffer holds 64 bytes,
    // so the side check has to refuse the load before writing anything.
    EXPECT_EQ(0u, m_texture.LoadFromFile(mip.data(), 16, 8 * 8 * 4, DSP_TEXTURE_A8R8G8B8, 1));
    EXPECT_EQ(std::vector<u8>(64, 0xCD), mip);

    // The same when the file is replaced after the levels were collected.
    TST_WriteLevel(m_dir, "t", 2, 32);
    Collect();
    m_texture.SetLoadInfo(DSP_TEXTURE_A8R8G8B8, 3);
    ASSERT_EQ(2, m_texture.GetNumOfMipLevels());
    // The file is swapped after collection, so LoadFromFile must check the side again when it
    // reads.
    TST_WriteLevel(m_dir, "t", 2, 32, 0, 8);
    EXPECT_EQ(0u, m_texture.LoadFromFile(mip.data(), 16, 8 * 8 * 4, DSP_TEXTURE_A8R8G8B8, 1));
    EXPECT_EQ(std::vector<u8>(64, 0xCD), mip);
    EXPECT_NE(std::string::npos, m_dir.Read("log.txt").find("t_l2.tga is 8x8 instead of 4x4"));
}

// A level file that does not hold the pixels its header gives would be paid for as a whole
// level of zeros: it is left out when the levels are collected, and not loaded when it was cut
// after that, with the reason in the log either way.
TEST_F(DspTextureTest, ALevelFileThatDoesNotHoldItsPixelsIsLeftOut)
{
    // A 4x4 picture at 32 bits holds 64 bytes of pixels; dropping the last byte leaves 63.
    const std::string whole = TOOL_TGABytes(TOOL_MakeTGA(4, 4, 32, 0xFF204060u));
    const struct
    {
        s32 level;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {2, whole.substr(0, whole.size() - 1), "t_l2.tga holds 63 of the 64 bytes of pixel data its header gives"},
        // The largest level, 16 MB of texels, in a file of its header alone.
        {11, TOOL_TGAPromising(2048, 2048, 32, 0),
         "t_l11.tga holds 0 of the 16777216 bytes of pixel data its header gives"},
    };
    for (const auto& c : cases) {
        // Both the check and the log line are per case, so the trace names the failing one.
        SCOPED_TRACE(c.logged);
        m_dir.Write(TST_LevelFileName("t", c.level), c.bytes);
        // A file with too few pixel bytes is rejected at collection time.
        EXPECT_EQ(N, DSP_Texture::CheckTGA("t", c.level));
        EXPECT_NE(std::string::npos,
                  m_dir.Read("log.txt").find(std::string("DSP_Texture::CheckTGA(): ") + c.logged + ", ignored"));
        // Removed so the next case, and the part after the loop, start without this file.
        std::filesystem::remove(TST_LevelFileName("t", c.level));
    }

    // Collected whole, then cut: the mip is left as it was.
    TST_WriteLevel(m_dir, "t", 2, 32);
    Collect();
    ASSERT_EQ(DSP_TEXTURE_A8R8G8B8, m_texture.GetLevelType(2));
    // The file is cut only after collection recorded level 2 as present.
    m_dir.Write(TST_LevelFileName("t", 2), cases[0].bytes);
    std::vector<u8> mip(64, 0xCD);
    // Mip 0 is level 2, because Collect made the only level the load level.
    EXPECT_EQ(0u, m_texture.LoadFromFile(mip.data(), 16, 64, DSP_TEXTURE_A8R8G8B8, 0));
    EXPECT_EQ(std::vector<u8>(64, 0xCD), mip);
    const std::string log = m_dir.Read("log.txt");
    EXPECT_NE(std::string::npos,
              log.find(std::string("DSP_Texture::LoadFromFile(): ") + cases[0].logged + ", not loaded"))
        << log;
    // The short file must not be padded out and loaded.
    EXPECT_EQ(std::string::npos, log.find("read as zeros")) << log;
}

TEST_F(DspTextureTest, LoadRefusalsAndFatalErrors)
{
    TST_WriteLevel(m_dir, "t", 2, 32);
    Collect();
    std::vector<u8> buffer(256, 0xCD);
    // Smaller than the level, or a pitch that would overrun it.
    EXPECT_EQ(0u, m_texture.LoadFromFile(buffer.data(), 16, 63, DSP_TEXTURE_A8R8G8B8, 0));
    // A pitch of 32 over 4 rows needs 3x32+16 = 112 bytes, more than the 64 passed.
    EXPECT_EQ(0u, m_texture.LoadFromFile(buffer.data(), 32, 64, DSP_TEXTURE_A8R8G8B8, 0));
    // A pitch of 12 is shorter than one 16-byte row.
    EXPECT_EQ(0u, m_texture.LoadFromFile(buffer.data(), 12, 256, DSP_TEXTURE_A8R8G8B8, 0));
    EXPECT_EQ(std::vector<u8>(256, 0xCD), buffer);
    // Mip 1 would be level 1, which has no file.
    EXPECT_EQ(0u, m_texture.LoadFromFile(buffer.data(), 8, 256, DSP_TEXTURE_A8R8G8B8, 1));  // no level 1 file
    EXPECT_FATAL(m_texture.LoadFromFile(buffer.data(), 16, 256, DSP_TEXTURE_A4R4G4B4, 0), "DSP_Texture::LoadFromFile()",
                 "illegal type specified");
    // The smaller destination formats fit the same bytes.
    EXPECT_EQ(1u, m_texture.LoadFromFile(buffer.data(), 8, 64, DSP_TEXTURE_A1R5G5B5, 0));

    // A wrong shape found at load time is fatal here; a square file of the wrong side is only
    // refused.
    m_dir.Write(TST_LevelFileName("t", 2), TOOL_TGABytes(TOOL_MakeTGA(4, 2, 32, 0)));
    EXPECT_FATAL(m_texture.LoadFromFile(buffer.data(), 16, 256, DSP_TEXTURE_A8R8G8B8, 0), "DSP_Texture::LoadFromFile()",
                 "unequal width and height");
    m_dir.Write(TST_LevelFileName("t", 2), TOOL_TGABytes(TOOL_MakeTGA(3, 3, 32, 0)));
    EXPECT_FATAL(m_texture.LoadFromFile(buffer.data(), 16, 256, DSP_TEXTURE_A8R8G8B8, 0), "DSP_Texture::LoadFromFile()",
                 "illegal dimension");
    std::filesystem::remove(TST_LevelFileName("t", 2));
    // A level file removed after collection is refused, not fatal.
    EXPECT_EQ(0u, m_texture.LoadFromFile(buffer.data(), 16, 256, DSP_TEXTURE_A8R8G8B8, 0));

    DSP_Texture unnamed;
    EXPECT_EQ(0u, unnamed.LoadFromFile(buffer.data(), 16, 256, DSP_TEXTURE_A8R8G8B8, 0));
}

TEST_F(DspTextureTest, ADdsFileReplacesTheTgaLevelsFromFourByFourToItsSide)
{
    // 16-bit TGA files for levels 0 to 8.
    TST_WriteLevels(m_dir, "t", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 16);
    // Type 2 with side 256, that is level 8, and 9 mips down to 1x1.
    ASSERT_TRUE(TOOL_WriteDDS("t.dds", TOOL_MakeDDS(2, 256, 9, 0xFF808080u)));
    Collect();
    // The DDS replaces levels 2 to 8 only; levels 0 and 1 are below 4x4 and keep their TGA type 5.
    EXPECT_EQ((std::vector<s32>{5, 5, 2, 2, 2, 2, 2, 2, 2, N, N, N}), LevelTypes(m_texture));
    // The smallest level, 0, still comes from TGA.
    EXPECT_EQ(DSP_TEXTURE_A1R5G5B5, GetLoad(m_texture).type);

    // Compressed textures off: the file is not looked at.
    m_allowed.formats[DSP_TEXTURE_DXT3] = 0;
    Collect();
    EXPECT_EQ((std::vector<s32>{5, 5, 5, 5, 5, 5, 5, 5, 5, N, N, N}), LevelTypes(m_texture));

    // Nor when its level flags are off: the DDS levels do not depend on them.
    m_allowed.formats[DSP_TEXTURE_DXT3] = 1;
    // All level flags off removes the TGA levels but leaves the DDS ones.
    for (s32& allowed : m_allowed.levels)
        allowed = 0;
    Collect();
    EXPECT_EQ((std::vector<s32>{N, N, 2, 2, 2, 2, 2, 2, 2, N, N, N}), LevelTypes(m_texture));
    // The smallest level left is the DDS's 4x4 level 2.
    EXPECT_EQ(2, GetLoad(m_texture).type);
    EXPECT_EQ(2, GetLoad(m_texture).level);
}

TEST_F(DspTextureTest, DdsFilesThatDoNotQualifyChangeNothing)
{
    TST_WriteLevels(m_dir, "t", {2, 3}, 32);
    const std::vector<s32> tgaOnly = {N, N, 7, 7, N, N, N, N, N, N, N, N};
    struct Case
    {
        const char* what;
        // Each entry overwrites 4 bytes, little-endian, at that offset of the file.
        std::vector<std::pair<u32, u32>> fields;  // file offset, new value
        size_t keep;                              // bytes kept, 0 for all
    };
    // The base file is a 16x16 DXT1 with 3 mips: a 128-byte header, then levels of 128, 32 and 8
    // bytes, so "a level cut short" ends one byte before level 2's end.
    const Case cases[] = {
        {"wrong magic", {{0, 0x20534464u}}, 0},
        {"no width flag", {{8, 0x000A1003u}}, 0},
        {"not a DXT code", {{84, 0x31545944u}}, 0},
        {"DXT6", {{84, 0x36545844u}}, 0},
        {"not square", {{12, 8}}, 0},
        {"shorter than its header", {}, 100},
        {"a level cut short", {}, 128 + 128 + 32 + 8 - 1},
        {"too few mips stored", {{28, 2}}, 0},  // 16x16 must hold 16, 8 and 4
    };
    for (const Case& c : cases) {
        // Fresh bytes for each case, so changes do not pile up.
        std::string bytes = TOOL_DDSBytes(TOOL_MakeDDS(0, 16, 3, 0xFFFFFFFFu));
        for (const auto& field : c.fields)
            OS_WriteU32LE((u8*)bytes.data() + field.first, field.second);
        // 0 keeps the whole file.
        if (c.keep != 0)
            bytes.resize(c.keep);
        m_dir.Write("t.dds", bytes);
        Collect();
        // In each case the TGA levels stay exactly as if no DDS existed.
        EXPECT_EQ(tgaOnly, LevelTypes(m_texture)) << c.what;
    }
    const std::string log = m_dir.Read("log.txt");
    EXPECT_NE(std::string::npos, log.find("t.dds is shorter than its header, ignored"));
    EXPECT_NE(std::string::npos, log.find("t.dds is shorter than its levels, ignored"));
    EXPECT_NE(std::string::npos, log.find("t.dds stores 2 of 3 levels, ignored"));

    // A mip count of 0 stands for one level: enough for a 4x4 file.
    TOOL_DDS single = TOOL_MakeDDS(4, 4, 1, 0xFFFFFFFFu);
    single.mipCount = 0;
    ASSERT_TRUE(TOOL_WriteDDS("t.dds", single));
    Collect();
    // A 4x4 file with one level fills level 2 with type 4.
    EXPECT_EQ(4, m_texture.GetLevelType(2));
}

TEST_F(DspTextureTest, DdsFilesBelowFourByFourOrOfOddSidesAreFatal)
{
    m_dir.Write("dat/small.dds", TOOL_DDSBytes(TOOL_MakeDDS(0, 2, 2, 0)));
    // The fatal text carries the texture's name as it was set, including its folder.
    EXPECT_FATAL(Collect("dat/small"),
                 "DSP_Texture::DDS_CollectInformation() - dxt compressed texture have to be 4x4 or bigger, this one "
                 "is 2x2",
                 "dat/small");
    m_dir.Write("dat/tiny.dds", TOOL_DDSBytes(TOOL_MakeDDS(1, 1, 1, 0)));
    EXPECT_FATAL(Collect("dat/tiny"),
                 "DSP_Texture::DDS_CollectInformation() - dxt compressed texture have to be 4x4 or bigger, this one "
                 "is 1x1",
                 "dat/tiny");
    // 0 and 12 are not powers of two, and 4096 is beyond level 11's side of 2048.
    for (u32 side : {0u, 12u, 4096u}) {
        m_dir.Write("odd.dds", TOOL_DDSBytes(TOOL_MakeDDS(0, side, 1, 0)));
        EXPECT_FATAL(Collect("odd"), "DSP_Texture::DDS_CollectInformation()", "illegal texture width");
    }
}

TEST_F(DspTextureTest, EveryDxtFormatLoadsEachStoredLevelWhole)
{
    for (u32 dxt = 0; dxt < 5; ++dxt) {
        SCOPED_TRACE(dxt);
        // 16x16 with 5 stored levels, so 4 to 0.
        const TOOL_DDS dds = TST_MarkedDDS(dxt, 16, 5);  // levels 4, 3, 2, 1, 0
        ASSERT_TRUE(TOOL_WriteDDS("t.dds", dds));
        Collect();
        const LoadInfo smallest = GetLoad(m_texture);
        EXPECT_EQ((s32)dxt, smallest.type);
        // Only levels from 4x4 upward are collected, so the load level is 2; one block is 8 bytes
        // for DXT1 and 16 for the others.
        EXPECT_EQ(2, smallest.level);
        EXPECT_EQ(dxt == 0 ? 8 : 16, smallest.size);

        m_texture.SetLoadInfo((s32)dxt, 4);
        // Mips 0 to 2 map to levels 4 to 2, the levels collection recorded.
        ASSERT_EQ(3, m_texture.GetNumOfMipLevels());  // the levels 0 and 1 are not marked
        const s32 size = GetLoad(m_texture).size;
        ASSERT_EQ((s32)dds.levels[0].size(), size);
        for (s32 mip = 0; mip < 5; ++mip) {
            // One spare byte, so a write past the level's end shows up.
            std::string destination((size_t)size + 1, '\xCD');
            // A pitch of 0 and type NONE load DDS levels as stored bytes; mips 3 and 4 load too,
            // because the file holds them.
            ASSERT_EQ(1u, m_texture.LoadFromFile(destination.data(), 0, size, DSP_TEXTURE_NONE, mip)) << mip;
            const std::string& level = dds.levels[(size_t)mip];
            EXPECT_EQ(level, destination.substr(0, level.size())) << mip;
            // Everything after the level must keep its fill.
            EXPECT_EQ(std::string(destination.size() - level.size(), '\xCD'), destination.substr(level.size()));
        }
    }
}

TEST_F(DspTextureTest, ADdsLevelIsReadOnlyWhenTheFileStillHoldsIt)
{
    // 16x16 DXT1 with 3 levels: 16, 8 and 4.
    TOOL_DDS dds = TST_MarkedDDS(0, 16, 3);  // levels 4, 3, 2 only
    ASSERT_TRUE(TOOL_WriteDDS("t.dds", dds));
    Collect();
    m_texture.SetLoadInfo(DSP_TEXTURE_DXT1, 4);
    std::string destination(128, '\xCD');
    const std::string untouched = destination;
    ASSERT_EQ(1u, m_texture.LoadFromFile(destination.data(), 0, 128, DSP_TEXTURE_NONE, 2));
    destination = untouched;
    // Mip 3 is level 1, which the file does not store.
    EXPECT_EQ(0u, m_texture.LoadFromFile(destination.data(), 0, 128, DSP_TEXTURE_NONE, 3));  // level 1 not stored
    EXPECT_EQ(0u, m_texture.LoadFromFile(destination.data(), 0, 128, DSP_TEXTURE_NONE, 5));  // below level 0
    // Level 4 needs 128 bytes.
    EXPECT_EQ(0u, m_texture.LoadFromFile(destination.data(), 0, 127, DSP_TEXTURE_NONE, 0));  // too small
    EXPECT_EQ(untouched, destination);

    struct Case
    {
        const char* what;
        std::vector<std::pair<u32, u32>> fields;  // file offset, new value
        size_t keep;                              // bytes kept, 0 for all
        s32 mip;
    };
    // The file is checked again on every load. "cut inside level 2" keeps the header, levels 4 and
    // 3, and half of level 2's 8 bytes.
    const Case cases[] = {
        {"cut inside level 2", {}, 128 + 128 + 32 + 4, 2},
        {"cut inside level 4", {}, 128 + 100, 0},
        {"header only", {}, 128, 0},
        {"shorter than the header", {}, 64, 0},
        {"mip count lowered", {{28, 2}}, 0, 2},
        {"another DXT type", {{84, 0x35545844u}}, 0, 0},
        {"now 8x8: no level 4 in it", {{12, 8}, {16, 8}}, 0, 0},
        {"not square", {{12, 8}}, 0, 0},
        {"wrong magic", {{0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        std::string bytes = TOOL_DDSBytes(dds);
        for (const auto& field : c.fields)
            OS_WriteU32LE((u8*)bytes.data() + field.first, field.second);
        if (c.keep != 0)
            bytes.resize(c.keep);
        m_dir.Write("t.dds", bytes);
        // Each change, made after collection, must refuse the load without writing.
        EXPECT_EQ(0u, m_texture.LoadFromFile(destination.data(), 0, 128, DSP_TEXTURE_NONE, c.mip)) << c.what;
        EXPECT_EQ(untouched, destination) << c.what;
    }
    std::filesystem::remove("t.dds");
    EXPECT_EQ(0u, m_texture.LoadFromFile(destination.data(), 0, 128, DSP_TEXTURE_NONE, 0));
    // This line comes from the earlier mip 3 refusal.
    EXPECT_NE(std::string::npos, m_dir.Read("log.txt").find("t.dds stores too few levels, mip 3 not loaded"));

    m_dir.Write("t.dds", TOOL_DDSBytes(TOOL_MakeDDS(0, 24, 1, 0)));
    // A width of 24 found at load time is fatal with the collection caption, so the load goes
    // through the same header check.
    EXPECT_FATAL(m_texture.LoadFromFile(destination.data(), 0, 128, DSP_TEXTURE_NONE, 0),
                 "DSP_Texture::DDS_CollectInformation()", "illegal texture width");
}

TEST_F(DspTextureTest, ArchiveOnlyFilesAreFoundThroughOsFile)
{
    // The entries use backslashes and "Rock" with a capital letter.
    ASSERT_EQ(1u,
              TOOL_WriteArchive(".", {
                                         {"dat\\tex\\Rock_l0.tga", TOOL_TGABytes(TOOL_MakeTGA(1, 1, 32, 0xFF010203u))},
                                         {"dat\\tex\\Rock_l1.tga", TOOL_TGABytes(TOOL_MakeTGA(2, 2, 32, 0xFF040506u))},
                                         {"dat\\tex\\bark.dds", TOOL_DDSBytes(TST_MarkedDDS(4, 8, 2))},
                                     }));
    // Must be open before Collect so lookups can reach the entries.
    OS_Archive::Open();
    ASSERT_EQ(1u, OS_Archive::IsOpen());

    // Forward slashes and lower case still find the backslash, mixed-case entries.
    Collect("dat/tex/rock");
    EXPECT_EQ((std::vector<s32>{7, 7, N, N, N, N, N, N, N, N, N, N}), LevelTypes(m_texture));
    m_texture.SetLoadInfo(DSP_TEXTURE_A8R8G8B8, 1);
    u8 texels[16] = {};
    // Mip 0 is level 1: 2x2 at 4 bytes gives a pitch of 8 and 16 bytes.
    EXPECT_EQ(1u, m_texture.LoadFromFile(texels, 8, 16, DSP_TEXTURE_A8R8G8B8, 0));
    EXPECT_EQ(0xFF040506u, OS_ReadU32LE(texels));
    EXPECT_EQ(1u, m_texture.LoadFromFile(texels, 4, 16, DSP_TEXTURE_A8R8G8B8, 1));
    EXPECT_EQ(0xFF010203u, OS_ReadU32LE(texels));

    Collect("dat\\tex\\bark");
    // The 8x8 DDS fills levels 2 and 3.
    EXPECT_EQ((std::vector<s32>{N, N, 4, 4, N, N, N, N, N, N, N, N}), LevelTypes(m_texture));
    m_texture.SetLoadInfo(DSP_TEXTURE_DXT5, 3);
    std::string level(64, '\0');
    // Mip 0 is level 3: 2x2 blocks at 16 bytes gives 64.
    EXPECT_EQ(1u, m_texture.LoadFromFile(level.data(), 0, 64, DSP_TEXTURE_NONE, 0));
    EXPECT_EQ(std::string(64, '\x10'), level);
    EXPECT_EQ(1u, m_texture.LoadFromFile(level.data(), 0, 64, DSP_TEXTURE_NONE, 1));
    EXPECT_EQ(std::string(16, '\x11'), level.substr(0, 16));
    // Closed, so later tests do not find these entries.
    OS_Archive::Close();
}

// A pool that runs out while a DDS file is read, for its levels or for one of them, names the
// file ahead of its fatal error: here the listing of the folder, in which a name written in
// another case is looked up. The file's name is made before, from the smallest pools.
TEST_F(DspTextureTest, APoolThatRunsOutWhileADdsFileIsReadNamesIt)
{
    ASSERT_TRUE(TOOL_WriteDDS("t.dds", TST_MarkedDDS(0, 16, 3)));
    std::string destination(128, '\xCD');
    const struct
    {
        const char* what;
        std::function<void()> read;
    } rows[] = {
        {"its levels looked at", [&] { m_texture.DDS_CollectInformation(m_allowed.formats); }},
        {"a level loaded", [&] { m_texture.DDS_LoadLevel(destination.data(), 128, 2); }},
    };
    // "T" differs in case from "t.dds", so the name has to be looked up in the folder listing.
    m_texture.SetName("T");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Runs the read with the pools empty, so the listing lookup's allocation fails.
        const TST_EmptyPoolsRun run = TST_RunWithThePoolsEmpty(row.read, 128);
        EXPECT_EQ("SE_AllocateSegment()", run.fatal.caption);
        // The message names the file as it was built from the set name, "T.dds", not the name on
        // disk.
        EXPECT_EQ("a pool ran out of memory while reading \"T.dds\"\n", run.errors);
    }
}
