// The sample-data generator, run into a fresh directory, with every file it writes read back
// through the engine's own readers under the names the program asks for: a writer that drifts
// from its reader fails here rather than in a benchmark run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "des_file.h"
#include "dsp_texture.h"
#include "dsp_texturecache.h"
#include "fx_textureset.h"
#include "gfx_font.h"
#include "gfx_picturetga.h"
#include "gfx_textwriter.h"
#include "os_file.h"
#include "reb_texturecache.h"
#include "snd_sample.h"
#include "snd_sounddevice.h"
#include "test_dir.h"
#include "tools_guns.h"
#include "tools_launch.h"
#include "tools_mine.h"
#include "tools_player.h"
#include "tools_sample_scenario.h"
#include "tools_turret.h"
#include "tools_vessel.h"
#include "tst_datagen.h"
#include "vec_mesh.h"

namespace
{

class DatagenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const int status = TST_WriteSample(m_dir.Path());
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_dir.Read("datagen.txt");
    }

    TST_TempDir m_dir;
};

// A texture as the display loads it: named, its level chosen by the texture cache within
// _budget bytes (all uncompressed types and levels allowed), and every mip read from the files.
struct LoadedTexture
{
    s32 type = DSP_TEXTURE_NONE;
    s32 level = DSP_TEXTURE_NO_LEVEL;
    std::vector<u8> texels;  // the top level as read: B, G, R, A, bottom row first
};

LoadedTexture LoadTexture(const std::string& _name, s32 _budget = 64 << 20)
{
    LoadedTexture loaded;
    DSP_TextureCache cache(1);
    for (s32 type = DSP_TEXTURE_A1R5G5B5; type <= DSP_TEXTURE_A8R8G8B8; ++type)
        cache.AllowFormat(type, 1);
    for (s32 level = 0; level < DSP_TEXTURE_NUM_LEVELS; ++level)
        cache.AllowLevel(level, 1);
    cache.RequestTexture(_name.c_str(), 0);
    cache.ChooseLevels(_budget);
    DSP_Texture* texture = nullptr;
    if (!cache.GetTextureLevel(0, &texture))
        return loaded;
    s32 width = 0, height = 0, size = 0;
    texture->GetLoadInfo(&loaded.type, &loaded.level, &width, &height, &size);
    // Every level down to 1 x 1 is there, so a mip-mapped texture is filled whole.
    EXPECT_EQ(loaded.level + 1, texture->GetNumOfMipLevels()) << _name;
    std::vector<u8> mip((size_t)size);
    for (s32 i = 0; i <= loaded.level; ++i) {
        EXPECT_EQ(1u, texture->LoadFromFile(mip.data(), (width >> i) * 4, size, loaded.type, i))
            << _name << " mip " << i;
        if (i == 0)
            loaded.texels = mip;
    }
    return loaded;
}

u8 Alpha(const LoadedTexture& _texture, s32 _x, s32 _y)
{
    const s32 side = 1 << _texture.level;
    return _texture.texels[(size_t)(_y * side + _x) * 4 + 3];
}

bool Opaque(const LoadedTexture& _texture)
{
    for (size_t i = 3; i < _texture.texels.size(); i += 4)
        if (_texture.texels[i] != 255)
            return false;
    return !_texture.texels.empty();
}

TEST_F(DatagenTest, ConfigurationHoldsEveryKeyReadAtStartUp)
{
    DES_File file;
    DES_Section root;
    ASSERT_EQ(1u, file.Open(&root, "ini\\display.des"));
    DES_Section display;
    ASSERT_EQ(1u, root.FindSection(&display, "Display"));
    for (const char* key : {"Width", "Height", "Depth", "Texturecachesize", "UseMipMap", "UseCompressedTextures",
                            "RenderRays", "RenderPlankton", "RenderPlants"}) {
        s32 value = -1;
        ASSERT_EQ(1u, display.HasEntry(key)) << key;
        display.GetS32(key, &value);  // an entry of another type is fatal
    }
    file.Close();

    ASSERT_EQ(1u, file.Open(&root, "ini\\sound.des"));
    DES_Section sound;
    ASSERT_EQ(1u, root.FindSection(&sound, "Sound"));
    for (const char* key : {"SoundOn", "NumOfChannels", "Rate", "Bits"}) {
        s32 value = -1;
        ASSERT_EQ(1u, sound.HasEntry(key)) << key;
        sound.GetS32(key, &value);  // an entry of another type is fatal
    }
    file.Close();
}

// One part with the texture "sky", around the origin, seen from the inside.
TEST_F(DatagenTest, SkyIsOneInwardFacingTexturedPart)
{
    VEC_Mesh sky;
    ASSERT_EQ(1u, sky.Load("vfx\\msh\\sky03.msh"));
    ASSERT_EQ(1, sky.partCount);
    const VEC_MeshPart& part = sky.parts[0];
    EXPECT_STREQ("sky", part.material.diffuseMap.name);
    EXPECT_EQ(0, part.material.diffuseMap.flags & VEC_MAP_DEPTHBUFFERED);
    EXPECT_EQ(255, part.material.diffuseMap.alpha);
    EXPECT_LT(100, part.triangleCount);
    for (const f32 bound : {sky.boxMin.x, sky.boxMin.y, sky.boxMin.z})
        EXPECT_NEAR(-0.5f, bound, 0.01f);
    for (const f32 bound : {sky.boxMax.x, sky.boxMax.y, sky.boxMax.z})
        EXPECT_NEAR(0.5f, bound, 0.01f);
    for (s32 i = 0; i < part.vertexCount; ++i) {
        const DSP_Vertex& v = part.vertices[i];
        EXPECT_GT(-0.9f, 2.0f * (v.x * v.nx + v.y * v.ny + v.z * v.nz)) << "vertex " << i;
        EXPECT_TRUE(v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f) << "vertex " << i;
    }

    // The renderer binds a mesh's texture names under "vfx\tex\".
    const LoadedTexture texture = LoadTexture(std::string("vfx\\tex\\") + part.material.diffuseMap.name);
    EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, texture.type);
    EXPECT_EQ(8, texture.level);
    EXPECT_TRUE(Opaque(texture));
}

// Both fonts hold the characters 32 to 127, in cells that space the letters, with ink on the
// letters and nothing on the space; lines at most 18 pixels high, so that a 512-pixel menu page
// holds 25 rows of 25 characters.
TEST_F(DatagenTest, FontsHoldEveryPrintableCharacter)
{
    struct Expected
    {
        const char* path;
        s32 width;
        s32 height;
    };
    for (const Expected& expected :
         {Expected{"gfx\\font\\font1.tga", 6, 10}, Expected{"gfx\\font\\font2.tga", 12, 18}}) {
        SCOPED_TRACE(expected.path);
        GFX_Font font;
        ASSERT_TRUE(font.Open(expected.path));
        EXPECT_EQ(96, font.GetGlyphCount());
        EXPECT_EQ(expected.height, font.GetLineHeight());
        const GFX_Picture16* picture = font.GetPicture();
        ASSERT_NE(nullptr, picture);
        auto inkOf = [&](u32 _character) {
            const GFX_Rect* glyph = font.GetGlyph(_character);
            s32 ink = 0;
            for (s32 y = glyph->top; y < glyph->bottom; ++y)
                for (s32 x = glyph->left; x < glyph->right; ++x)
                    ink += picture->GetPixels()[y * picture->GetWidth() + x] == 0xFFFF ? 1 : 0;
            return ink;
        };
        for (u32 character = 32; character < 128; ++character) {
            const GFX_Rect* glyph = font.GetGlyph(character);
            ASSERT_NE(nullptr, glyph) << character;
            EXPECT_EQ(expected.width, glyph->width) << character;
            EXPECT_EQ(expected.height, glyph->height) << character;
            if (character != ' ') {
                EXPECT_LT(0, inkOf(character)) << character;
            }
        }
        EXPECT_EQ(0, inkOf(' '));
        // Text drawn keyed leaves the ground around the letters alone.
        EXPECT_EQ(0, font.GetKeyColor());
        font.Close();
    }
}

// The caustic set registers its frames with the global registry under their full names, and
// every frame loads as a tiling texture.
TEST_F(DatagenTest, CausticFramesAllLoad)
{
    REB_TextureCache registry(REB_GLOBAL_TEXTURE_CAPACITY, REB_GLOBAL_TEXTURE_FIRST_ID);
    FX_TextureSet::SetRegistry(&registry);
    {
        FX_TextureSet caustic;
        EXPECT_EQ(1u, caustic.Load("vfx\\tex\\caustic\\caustic.tse"));
        EXPECT_EQ(16, caustic.GetCount());
        EXPECT_EQ(1, registry.GetReferenceCount("vfx\\tex\\caustic\\caustic001"));
        EXPECT_EQ(1, registry.GetReferenceCount("vfx\\tex\\caustic\\caustic016"));
    }
    FX_TextureSet::SetRegistry(nullptr);

    registry.Rewind();
    const char* name = nullptr;
    s32 id = 0;
    s32 frames = 0;
    std::vector<u8> first;
    while (registry.Next(&name, &id)) {
        SCOPED_TRACE(name);
        const LoadedTexture texture = LoadTexture(name);
        EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, texture.type);
        EXPECT_EQ(6, texture.level);
        EXPECT_TRUE(Opaque(texture));
        if (frames == 0)
            first = texture.texels;
        else
            EXPECT_NE(first, texture.texels);  // the pattern moves
        ++frames;
    }
    EXPECT_EQ(16, frames);
}

// The loading picture is loaded alone within one megabyte; it must reach its full size there.
TEST_F(DatagenTest, LoadingPictureFitsItsBudget)
{
    const LoadedTexture texture = LoadTexture("vfx\\tex\\menu\\menu_loading", 0x100000);
    EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, texture.type);
    EXPECT_EQ(8, texture.level);
    EXPECT_TRUE(Opaque(texture));
}

// Logos are shapes on a transparent ground (alpha blended by the renderer).
TEST_F(DatagenTest, LogosAreShapesOnATransparentGround)
{
    struct Expected
    {
        const char* name;
        s32 level;
    };
    for (const Expected& expected :
         {Expected{"vfx\\tex\\logo\\logo_halvane", 7}, Expected{"vfx\\tex\\logo\\logo_publisher", 7},
          Expected{"vfx\\tex\\logo\\logo_ostrel", 7}, Expected{"vfx\\tex\\logo\\logo_url", 8}}) {
        SCOPED_TRACE(expected.name);
        const LoadedTexture texture = LoadTexture(expected.name);
        EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, texture.type);
        ASSERT_EQ(expected.level, texture.level);
        const s32 last = (1 << texture.level) - 1;
        EXPECT_EQ(0, Alpha(texture, 0, 0));
        EXPECT_EQ(0, Alpha(texture, last, last));
        s32 solid = 0;
        for (size_t i = 3; i < texture.texels.size(); i += 4)
            solid += texture.texels[i] == 255 ? 1 : 0;
        EXPECT_LT(last * 4, solid);
    }
}

// The terrain selector: 256 x 256, 32 bits, every alpha one of the three material values, and
// each material used (material 0 is required by the terrain pass).
TEST_F(DatagenTest, TerrainSelectorNamesThreeMaterials)
{
    GFX_PictureTGA picture;
    ASSERT_EQ(1u, picture.Open("vfx\\terrain\\sample\\material_s.tga", 1));
    ASSERT_EQ(256, picture.GetWidth());
    ASSERT_EQ(256, picture.GetHeight());
    ASSERT_EQ(32, picture.GetDepth());
    std::vector<u8> pixels(256 * 256 * 4);
    ASSERT_EQ(1u, picture.ReadData_RGBA8888(pixels.data(), 256 * 4, 0));
    s32 counts[3] = {};
    s32 others = 0;
    s32 dark = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const u8 alpha = pixels[i + 3];
        if (alpha == 0x00 || alpha == 0x10 || alpha == 0x20)
            ++counts[alpha >> 4];
        else
            ++others;
        dark += pixels[i] < 64 ? 1 : 0;
    }
    EXPECT_EQ(0, others);
    for (s32 material = 0; material < 3; ++material)
        EXPECT_LT(256 * 16, counts[material]) << "material " << material;
    EXPECT_EQ(0, dark);  // lit everywhere: the lighting colour multiplies the materials
    // Neutral light: the terrain pass doubles the selector at four bits a channel, so a byte in
    // 0x80..0x8F shows a material a shade above its own colour; anything brighter pales it.
    s32 bright = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            bright += pixels[i + c] >= 0x90 ? 1 : 0;
    EXPECT_EQ(0, bright);
}

// The average red, green and blue (0..255) of a loaded texture's top level.
std::array<f64, 3> AverageColour(const LoadedTexture& _texture)
{
    std::array<f64, 3> sum = {};
    const size_t count = _texture.texels.size() / 4;
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c)
            sum[c] += _texture.texels[i * 4 + 2 - c];
    for (f64& channel : sum)
        channel /= count > 0 ? (f64)count : 1.0;
    return sum;
}

// The three ground materials of the sample terrain: textures of their own at every level,
// opaque, in the colours of sand, weed and rock, none of them pale, and without a seam where
// they repeat.
TEST_F(DatagenTest, TerrainMaterialsAreSandWeedAndRock)
{
    for (s32 material = 0; material < 3; ++material) {
        SCOPED_TRACE(material);
        const LoadedTexture texture = LoadTexture("vfx\\terrain\\sample\\material_" + std::to_string(material));
        EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, texture.type);
        ASSERT_EQ(6, texture.level);
        EXPECT_TRUE(Opaque(texture));
        const std::array<f64, 3> rgb = AverageColour(texture);
        for (f64 channel : rgb)
            EXPECT_LT(channel, 170.0);
        if (material == 0) {  // sand: yellow-brown
            EXPECT_GT(rgb[0], rgb[1] + 8.0);
            EXPECT_GT(rgb[1], rgb[2] + 8.0);
        } else if (material == 1) {  // weed: green
            EXPECT_GT(rgb[1], rgb[0] + 16.0);
            EXPECT_GT(rgb[1], rgb[2] + 16.0);
        } else {  // rock: grey
            EXPECT_NEAR(rgb[0], rgb[2], 12.0);
        }
        // The last column meets the first as closely as any two neighbouring columns meet.
        auto red = [&](s32 _x, s32 _y) { return (f64)texture.texels[(size_t)(_y * 64 + _x) * 4 + 2]; };
        f64 seam = 0.0, inside = 0.0;
        for (s32 y = 0; y < 64; ++y) {
            seam += std::fabs(red(63, y) - red(0, y));
            inside += std::fabs(red(32, y) - red(31, y));
        }
        EXPECT_LT(seam, 3.0 * inside + 64.0);
    }
}

// The textures of the effects load at the level of their own size, with every mip: the puff
// of explosions, smoke and bubbles fades from the middle to clear at the quad's edge over many
// texels; the trail's band is clear at both edges of its width and the same along its length.
TEST_F(DatagenTest, EffectTexturesLoadAndFadeOutSoftly)
{
    for (const char* name : {"vfx\\tex\\fx\\explosion01", "vfx\\tex\\fx\\bubble01"}) {
        SCOPED_TRACE(name);
        const LoadedTexture puff = LoadTexture(name);
        EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, puff.type);
        ASSERT_EQ(6, puff.level);
        EXPECT_GE(Alpha(puff, 32, 32), 240);
        EXPECT_EQ(0, Alpha(puff, 0, 0));
        EXPECT_EQ(0, Alpha(puff, 0, 32));
        s32 between = 0;
        for (s32 x = 0; x < 32; ++x)
            between += Alpha(puff, x, 32) > 25 && Alpha(puff, x, 32) < 230 ? 1 : 0;
        EXPECT_GE(between, 12);
    }
    const LoadedTexture ribbon = LoadTexture("vfx\\tex\\fx\\trail01");
    EXPECT_EQ(DSP_TEXTURE_A8R8G8B8, ribbon.type);
    ASSERT_EQ(6, ribbon.level);
    for (s32 x = 0; x < 64; x += 9) {
        SCOPED_TRACE(x);
        EXPECT_EQ(0, Alpha(ribbon, x, 0));
        EXPECT_EQ(0, Alpha(ribbon, x, 63));
        EXPECT_GE(Alpha(ribbon, x, 32), 240);
        EXPECT_EQ(Alpha(ribbon, 0, 16), Alpha(ribbon, x, 16));
    }
}

// The menu's two meshes are unit quads facing -y, the top of their texture at z = +0.5 as on
// the text quads, each with a texture under vfx\tex\menu\; the plankton sprite loads too.
TEST_F(DatagenTest, MenuQuadsAndTexturesLoad)
{
    for (const char* name : {"menu_background", "menu_title"}) {
        SCOPED_TRACE(name);
        VEC_Mesh quad;
        ASSERT_EQ(1u, quad.Load((std::string("vfx\\msh\\menu\\") + name + ".msh").c_str()));
        ASSERT_EQ(1, quad.partCount);
        const VEC_MeshPart& part = quad.parts[0];
        EXPECT_STREQ(name, part.material.diffuseMap.name);
        EXPECT_EQ(2, part.triangleCount);
        for (s32 i = 0; i < part.vertexCount; ++i) {
            const DSP_Vertex& v = part.vertices[i];
            EXPECT_FLOAT_EQ(0.5f, std::fabs(v.x));
            EXPECT_FLOAT_EQ(0.0f, v.y);
            EXPECT_FLOAT_EQ(0.5f, std::fabs(v.z));
            EXPECT_FLOAT_EQ(-1.0f, v.ny);
            EXPECT_FLOAT_EQ(v.x + 0.5f, v.u);
            EXPECT_FLOAT_EQ(0.5f - v.z, v.v);
        }
        const LoadedTexture texture = LoadTexture(std::string("vfx\\tex\\menu\\") + name);
        EXPECT_EQ(8, texture.level);
    }
    const LoadedTexture backdrop = LoadTexture("vfx\\tex\\menu\\menu_background");
    EXPECT_TRUE(Opaque(backdrop));
    const LoadedTexture title = LoadTexture("vfx\\tex\\menu\\menu_title");
    EXPECT_EQ(0, Alpha(title, 0, 0));
    EXPECT_EQ(5, LoadTexture("vfx\\tex\\menu\\plank01").level);
}

// The face normal of a triangle as the mesh reader takes it: (v2 - v0) x (v1 - v0).
std::array<f32, 3> FaceNormal(const DSP_Vertex& _a, const DSP_Vertex& _b, const DSP_Vertex& _c)
{
    const f32 e1[3] = {_b.x - _a.x, _b.y - _a.y, _b.z - _a.z}, e2[3] = {_c.x - _a.x, _c.y - _a.y, _c.z - _a.z};
    return {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2], e2[0] * e1[1] - e2[1] * e1[0]};
}

// A mesh built of closed solids that face outward: every corner's normal is a unit vector on
// the outer side of its triangle, and the triangles, wound as the reader takes them, enclose
// a positive volume (returned, with the triangle count). Each part is textured with an opaque
// texture that loads (under "vfx\tex\", or from the data folder for a light mesh), or glows
// without one.
void ExpectSolidAndTextured(const VEC_Mesh& _mesh, bool _lightMesh, s32& _triangles, f64& _volume)
{
    _triangles = 0;
    _volume = 0.0;
    for (s32 p = 0; p < _mesh.partCount; ++p) {
        const VEC_MeshPart& part = _mesh.parts[p];
        const VEC_Map& map = part.material.diffuseMap;
        if (map.name[0] != '\0') {
            const LoadedTexture texture = LoadTexture((_lightMesh ? "" : "vfx\\tex\\") + std::string(map.name));
            EXPECT_LE(6, texture.level) << map.name;
            EXPECT_TRUE(Opaque(texture)) << map.name;
        } else {
            EXPECT_NE(0u, part.material.selfIllumination) << "part " << p << " has neither texture nor glow";
        }
        _triangles += part.triangleCount;
        for (s32 t = 0; t < part.triangleCount; ++t) {
            const DSP_Vertex* corner[3];
            for (s32 c = 0; c < 3; ++c)
                corner[c] = &part.vertices[part.triangles[t].vertex[c]];
            const DSP_Vertex& a = *corner[0];
            const std::array<f32, 3> n = FaceNormal(a, *corner[1], *corner[2]);
            _volume += ((f64)a.x * n[0] + (f64)a.y * n[1] + (f64)a.z * n[2]) / 6.0;
            for (const DSP_Vertex* v : corner) {
                EXPECT_NEAR(1.0f, std::sqrt(v->nx * v->nx + v->ny * v->ny + v->nz * v->nz), 1e-3f);
                EXPECT_LT(0.0f, v->nx * n[0] + v->ny * n[1] + v->nz * n[2]) << "part " << p << " triangle " << t;
                if (_lightMesh) {
                    EXPECT_TRUE(v->u > 0.02f && v->u < 0.98f && v->v > 0.02f && v->v < 0.98f);
                }
            }
        }
    }
}

// The bodies' meshes fill the boxes of their collision hulls, touching all six sides (the bodies
// take a mesh's box for their contact, aim and sight boxes), within a modest triangle budget,
// and are solids facing outward, textured or glowing. The player's guns and their barrels fill
// the boxes the guns take for theirs. The building's light mesh covers the same box and
// addresses its light map away from the wrapped edges.
TEST_F(DatagenTest, BodyMeshesFillTheirHullsAndFaceOutward)
{
    const f32 torpedo[3] = {TOOL_TORPEDO_WIDTH, TOOL_TORPEDO_LENGTH, TOOL_TORPEDO_WIDTH};
    const f32 buzzer[3] = {TOOL_BUZZER_SIZE, TOOL_BUZZER_SIZE, TOOL_BUZZER_SIZE};
    const f32 mine[3] = {TOOL_MINE_SIZE, TOOL_MINE_SIZE, TOOL_MINE_SIZE};
    const f32 player[3] = {TOOL_PLAYER_WIDTH, TOOL_PLAYER_LENGTH, TOOL_PLAYER_HEIGHT};
    const struct
    {
        std::string path;
        const f32* size;
    } bodies[] = {
        {"vfx\\msh\\vessel.msh", TOOL_VESSEL_SIZE},
        {"vfx\\msh\\raider.msh", TOOL_VESSEL_SIZE},
        {"vfx\\msh\\player.msh", player},
        {"vfx\\msh\\vehicle.msh", TOOL_VEHICLE_SIZE},
        {"vfx\\msh\\wheel.msh", TOOL_WHEEL_SIZE},
        {"vfx\\msh\\turret.msh", TOOL_TURRET_SIZE},
        {"vfx\\msh\\turrgun.msh", TOOL_TURRGUN_SIZE},
        {"vfx\\msh\\building.msh", TOOL_BUILDING_SIZE},
        {"dat\\lmesh\\building1.msh", TOOL_BUILDING_SIZE},
        {"vfx\\msh\\torpedo.msh", torpedo},
        {"vfx\\msh\\buzzer.msh", buzzer},
        {"vfx\\msh\\mine.msh", mine},
        {"vfx\\msh\\gun.msh", TOOL_GUN_SIZE},
        {"vfx\\msh\\gunpart.msh", TOOL_GUN_PART_SIZE},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.path);
        VEC_Mesh mesh;
        ASSERT_EQ(1u, mesh.Load(body.path.c_str()));
        const f32 low[3] = {mesh.boxMin.x, mesh.boxMin.y, mesh.boxMin.z};
        const f32 high[3] = {mesh.boxMax.x, mesh.boxMax.y, mesh.boxMax.z};
        for (s32 axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(-0.5f * body.size[axis], low[axis], 1e-4f) << "axis " << axis;
            EXPECT_NEAR(0.5f * body.size[axis], high[axis], 1e-4f) << "axis " << axis;
        }
        s32 triangles = 0;
        f64 volume = 0.0;
        ExpectSolidAndTextured(mesh, body.path.compare(0, 3, "dat") == 0, triangles, volume);
        EXPECT_LE(60, triangles);
        EXPECT_GE(600, triangles);
        const f64 box = (f64)body.size[0] * body.size[1] * body.size[2];
        EXPECT_LT(0.1 * box, volume);
        EXPECT_GT(box, volume);
    }
}

// The cockpit seen from the player's origin, where the camera looks from (along +y, the view
// spanning x = +-y across and z = +-y / 1.24 up and down): solids facing outward, textured or
// glowing, all beyond the camera's front plane at 1; they frame the view (the dashboard across
// the bottom, the frame at the top and down both sides) and leave its middle clear, where the
// battle is seen through the windscreen.
TEST_F(DatagenTest, TheCockpitFramesTheViewAndLeavesItsMiddleClear)
{
    VEC_Mesh mesh;
    ASSERT_EQ(1u, mesh.Load("vfx\\msh\\cockpit.msh"));
    s32 triangles = 0;
    f64 volume = 0.0;
    ExpectSolidAndTextured(mesh, false, triangles, volume);
    EXPECT_LE(60, triangles);
    EXPECT_GE(600, triangles);
    EXPECT_LT(0.0, volume);

    // Corners relative to the eye, and the triangles that face it, projected into the view
    // (-1..1 across and up).
    const f32* offset = TOOL_COCKPIT_TRANSLATION;
    struct Projected
    {
        f32 x[3], y[3];
    };
    std::vector<Projected> facing;
    for (s32 p = 0; p < mesh.partCount; ++p) {
        const VEC_MeshPart& part = mesh.parts[p];
        for (s32 t = 0; t < part.triangleCount; ++t) {
            Projected projected;
            f32 toward = 0.0f;
            const DSP_Vertex& a = part.vertices[part.triangles[t].vertex[0]];
            const std::array<f32, 3> n =
                FaceNormal(a, part.vertices[part.triangles[t].vertex[1]], part.vertices[part.triangles[t].vertex[2]]);
            for (s32 c = 0; c < 3; ++c) {
                const DSP_Vertex& v = part.vertices[part.triangles[t].vertex[c]];
                const f32 x = v.x + offset[0], y = v.y + offset[1], z = v.z + offset[2];
                EXPECT_LT(1.05f, y) << "part " << p << " triangle " << t;
                projected.x[c] = x / y;
                projected.y[c] = 1.24f * z / y;
                toward += n[0] * x + n[1] * y + n[2] * z;
            }
            if (toward < 0.0f)
                facing.push_back(projected);
        }
    }
    // A sample point of the view is covered when a facing triangle holds it.
    const auto covered = [&](f32 _x, f32 _y) {
        for (const Projected& t : facing) {
            f32 side[3];
            for (s32 c = 0; c < 3; ++c) {
                const s32 d = (c + 1) % 3;
                side[c] = (t.x[d] - t.x[c]) * (_y - t.y[c]) - (t.y[d] - t.y[c]) * (_x - t.x[c]);
            }
            if ((side[0] >= 0.0f && side[1] >= 0.0f && side[2] >= 0.0f) ||
                (side[0] <= 0.0f && side[1] <= 0.0f && side[2] <= 0.0f))
                return true;
        }
        return false;
    };
    constexpr s32 COLUMNS = 64, ROWS = 48;
    s32 middle = 0, bottom = 0, top = 0, left = 0, right = 0;
    for (s32 row = 0; row < ROWS; ++row)
        for (s32 column = 0; column < COLUMNS; ++column) {
            const f32 x = -1.0f + (2.0f * (f32)column + 1.0f) / COLUMNS;
            const f32 y = -1.0f + (2.0f * (f32)row + 1.0f) / ROWS;
            if (!covered(x, y))
                continue;
            middle += std::fabs(x) < 0.4f && std::fabs(y) < 0.6f;
            bottom += row == 0;
            top += row == ROWS - 1;
            left += column == 0 && y > -0.5f;
            right += column == COLUMNS - 1 && y > -0.5f;
        }
    EXPECT_EQ(0, middle) << "samples covered in the middle of the view";
    EXPECT_LE(COLUMNS * 9 / 10, bottom) << "the dashboard across the bottom";
    EXPECT_LE(COLUMNS / 4, top) << "the bow across the top";
    EXPECT_LE(2, left) << "the frame down the left";
    EXPECT_LE(2, right) << "the frame down the right";
}

// The six full-screen pictures and the five menu sounds come from the archive pair.
TEST_F(DatagenTest, PicturesAndMenuSoundsAreInTheArchive)
{
    OS_Archive::Open();
    ASSERT_TRUE(OS_Archive::IsOpen());
    EXPECT_EQ(11u, OS_Archive::GetCount());
    for (const char* name :
         {"gfx\\picture\\intro\\intro_01.tga", "gfx\\picture\\intro\\intro_02.tga", "gfx\\picture\\intro\\intro_03.tga",
          "gfx\\picture\\mockup\\mock01.tga", "gfx\\picture\\mockup\\mock02.tga", "gfx\\picture\\mockup\\mock03.tga"}) {
        SCOPED_TRACE(name);
        GFX_PictureTGA picture;
        ASSERT_EQ(1u, picture.Open(name, 1));
        EXPECT_EQ(640, picture.GetWidth());
        EXPECT_EQ(480, picture.GetHeight());
        EXPECT_EQ(24, picture.GetDepth());
        picture.Close();
    }
    // Sample files are read through the sound output's file access.
    SND_SoundDevice2D device("ini\\sound.des");
    for (const char* name : {"menu_background", "menu_buildup", "menu_click", "menu_error", "menu_rollover"}) {
        SCOPED_TRACE(name);
        SND_Sample sample;
        EXPECT_EQ(1u, sample.Load((std::string("sfx\\sample\\menu\\") + name + ".wav").c_str()));
        EXPECT_LT(44u, sample.GetSize());
    }
    OS_Archive::Close();
}

// A 512-pixel menu page gives each line the font's height and two pixels: the longest texts of
// the pages fit both in characters and in width.
TEST_F(DatagenTest, TheLongestPageTextsFitA512PixelPage)
{
    const struct
    {
        const char* font;
        const char* text;
    } rows[] = {
        {"gfx\\font\\font1.tga", "MIN POLY/S : -2147483648"}, {"gfx\\font\\font1.tga", "RESOLUTION : 1920x1200x32"},
        {"gfx\\font\\font2.tga", "DISPLAY: 1920x1200x32"},    {"gfx\\font\\font2.tga", "PIXELSHADER: YES"},
        {"gfx\\font\\font2.tga", "FSAA: 16 SAMPLES"},         {"gfx\\font\\font2.tga", "QUORVEX&"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        GFX_Font font;
        ASSERT_TRUE(font.Open(row.font));
        EXPECT_GE(18, font.GetLineHeight());
        const s32 capacity = 512 / (font.GetLineHeight() + 2);
        EXPECT_GE(capacity, (s32)std::strlen(row.text));
        GFX_TextWriter writer;
        writer.SetFont(&font);
        EXPECT_GT(512, writer.GetStringWidth(row.text));
        font.Close();
    }
}

// The files under _root as (path below it, '/'-separated; bytes).
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::filesystem::path& _root)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(_root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files.emplace_back(std::filesystem::relative(entry.path(), _root).generic_string(), bytes.str());
    }
    return files;
}

// What the program reads as it is (the script glue library) comes from the generator too, byte
// for byte as in the source tree: a folder generated by hand runs without anything else.
TEST_F(DatagenTest, TheProgramsOwnDataIsWrittenAsItIs)
{
    const auto files = FilesBelow(QV_DATA_SOURCE_DIR);
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        ASSERT_TRUE(m_dir.Exists(file.first));
        EXPECT_EQ(file.second, m_dir.Read(file.first));
    }
    EXPECT_TRUE(m_dir.Exists("dat/script/lib/glue.sco"));
}

// The scenario's writer, which tests call on their own, writes the generator's very scene: the
// script, the lit terrain selector and every other file the same, and nothing for the archive.
TEST_F(DatagenTest, TheScenarioWriterWritesTheGeneratorsScene)
{
    TOOL_SampleOutput output;
    output.dir = "scenario";
    ASSERT_TRUE(TOOL_SampleScenario(output));
    EXPECT_TRUE(output.archive.empty());
    const auto files = FilesBelow("scenario");
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        EXPECT_EQ(m_dir.Read(file.first), file.second);
    }
    for (const char* name : {"map/kovra1/script/quorvex.sco", "vfx/terrain/sample/material_s.tga"})
        EXPECT_TRUE(m_dir.Exists(std::string("scenario/") + name)) << name;
}

// -h and --help print the usage on standard output and write nothing; arguments it does not take
// (an unknown option, a bad scene length, no folder or two) are refused with the reason and the
// usage on standard error and exit status 2, before anything is written.
TEST(DatagenUsageTest, TheUsageIsAskedForOrGivenForWhatIsRefusedAndNothingIsWritten)
{
    const struct
    {
        const char* arguments;
        int status;
        const char* reason;  // first on standard error; none when the usage was asked for
    } rows[] = {
        {"--help", 0, nullptr},
        {"-h", 0, nullptr},
        {"out --help", 0, nullptr},
        {"out --scene-seconds 2 -h", 0, nullptr},
        {"--scene-seconds 2 out --bogus", 2, "quorvex_datagen: unknown option \"--bogus\""},
        {"-x out", 2, "quorvex_datagen: unknown option \"-x\""},
        {"out --scene-seconds 0", 2, "quorvex_datagen: --scene-seconds takes"},
        {"out --scene-seconds -3", 2, "quorvex_datagen: --scene-seconds takes"},
        {"out --scene-seconds 2x", 2, "quorvex_datagen: --scene-seconds takes"},
        {"out --scene-seconds nan", 2, "quorvex_datagen: --scene-seconds takes"},
        {"out --scene-seconds", 2, "quorvex_datagen: --scene-seconds takes"},
        {"out other", 2, "quorvex_datagen: one output folder only"},
        {"", 2, "quorvex_datagen: no output folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        TST_TempDir dir;
        std::filesystem::create_directory("run");
        const std::string command =
            std::string("cd run && '") + QV_DATAGEN + "' " + row.arguments + " > ../stdout.txt 2> ../stderr.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(status != -1 && WIFEXITED(status));
        EXPECT_EQ(row.status, WEXITSTATUS(status));
        const std::string printed = dir.Read("stdout.txt"), errors = dir.Read("stderr.txt");
        const std::string& usage = row.reason == nullptr ? printed : errors;
        EXPECT_NE(std::string::npos, usage.find("usage: quorvex_datagen <outdir> [--scene-seconds N]\n")) << usage;
        EXPECT_NE(std::string::npos, usage.find("-h, --help")) << usage;
        if (row.reason != nullptr) {
            EXPECT_EQ(0u, errors.find(row.reason)) << errors;
            EXPECT_EQ("", printed);
        } else {
            EXPECT_EQ("", errors);
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "/run")) << "nothing written";
    }
}

// The option writes a scene of that length.
TEST_F(DatagenTest, TheSceneLengthOptionIsWritten)
{
    const std::string full = m_dir.Read("map/kovra1/script/quorvex.sco");
    EXPECT_NE(std::string::npos, full.find("\n    endSeconds = 90,\n"));
    const std::string command = std::string("'") + QV_DATAGEN + "' . --scene-seconds 2.5 > datagen.txt 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::string script = m_dir.Read("map/kovra1/script/quorvex.sco");
    EXPECT_NE(std::string::npos, script.find("\n    endSeconds = 2.5,\n"));
    // The C-runtime generator is seeded (before anything is made).
    EXPECT_NE(std::string::npos, script.find("Setup = {\n    seed = 1977,\n"));
}

}  // namespace
