// The terrain pass: which draws each entry makes and with which states, the constants it
// uploads, the selector textures made from a selector picture, and on GL the colours of the
// variants against the same formulas computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dev_device.h"
#include "display_fixture.h"
#include "dsp_display.h"
#include "dsp_texture.h"
#include "gl_fixture.h"
#include "plt_system.h"
#include "reb_lightset.h"
#include "reb_mesh.h"
#include "rem_foglayer.h"
#include "rep_constants.h"
#include "rep_shader_sources.h"
#include "rep_terrainprelit.h"
#include "test_dir.h"
#include "tools_tga.h"
#include "tst_peak.h"
#include "vec_camera.h"

namespace
{

// ---- shared helpers ----

enum Entry
{
    // Render maps FIXED to the pass's RenderTile entry and PIXEL to RenderTilePS; the GL formulas
    // in Expected branch on the same value.
    FIXED,
    PIXEL
};

// Selector, material ids of layer i are SELECTOR + i and MATERIAL + i.
constexpr s32 SELECTOR = 10;
constexpr s32 MATERIAL = 20;
// These ids are kept apart from SELECTOR + i and MATERIAL + i for layers 0 to 2 (10 to 12, 20 to
// 22), so every id Draws reports names exactly one texture.
constexpr s32 DETAIL = 30;
constexpr s32 LIGHT_MAP = 31;
constexpr s32 CAUSTIC = 32;
constexpr s32 FOG = 33;
constexpr s32 OTHER_FOG = 34;
constexpr s32 FIRST_SELECTOR = 758;  // the renderer's first selector id

// World, view and projection all the identity: clip position = vertex position.
void IdentityTransforms(VEC_TransformState& _transform, const MAT_Vector3& _camera = {0.0f, 0.0f, 0.0f})
{
    // The identity rotation serves as the world frame; the same frame then gets _camera as its
    // translation and becomes the view.
    MAT_Matrix34 frame;
    frame.r.SetDiagonal(1.0f);
    _transform.SetWorld(frame);
    // The caustic and fog tests place the camera through this translation, and the pass reads it
    // back from the transform state.
    frame.t = _camera;
    _transform.SetView(frame);
    MAT_Matrix44 projection;
    projection.SetDiagonal(1.0f);
    _transform.SetProjection(projection);
}

// Layer i is present when bit i of _layers is set (layer 0 always is).
void UseLayers(REP_TerrainPrelit& _pass, u32 _layers)
{
    for (s32 i = 0; i < REP_TerrainPrelit::LAYERS; ++i) {
        // Layer 0 always gets SELECTOR; layer i gets SELECTOR + i only when bit i is set,
        // otherwise -1, which the pass skips. For example, _layers 5 (binary 101) gives selectors
        // 10, -1, 12. Materials are set for every layer either way.
        _pass.selector[i] = i == 0 || (_layers >> i & 1) ? SELECTOR + i : -1;
        _pass.material[i] = MATERIAL + i;
    }
    _pass.detailTexture = DETAIL;
    _pass.lightMap = LIGHT_MAP;
    _pass.causticTexture = CAUSTIC;
    _pass.fogTexture = FOG;
    _pass.otherFogTexture = OTHER_FOG;
}

// Each call builds a fresh, default light set, so both entries see the same lights.
void Render(REP_TerrainPrelit& _pass, Entry _entry, const REB_Mesh* _tile, VEC_TransformState& _transform)
{
    REB_LightSet lights;
    if (_entry == FIXED)
        _pass.RenderTile(_tile, _transform, lights);
    else
        _pass.RenderTilePS(_tile, _transform, lights);
}

// A picture of 32-bit pixels (0xAARRGGBB), row 0 at the top.
TOOL_TGA Picture(s32 _width, s32 _height, u32 _color) { return TOOL_MakeTGA(_width, _height, 32, _color); }

// CreateAndUploadSelectors, called with the "terrain/" prefix, reads this file name; the fatal
// messages below print it with a backslash.
void WritePicture(const TST_TempDir& _dir, const TOOL_TGA& _picture)
{
    _dir.Write("terrain/material_s.tga", TOOL_TGABytes(_picture));
}

// ---- the recording fake ----

// What the device had in effect at one draw.
struct Draw
{
    std::string vertexShader;  // the variant's stem, "?" for anything else
    bool pixelShader = false;
    u32 srcBlend = 0;
    u32 destBlend = 0;
    u32 zWrite = 0;
    u32 alphaTest = 0;
    // Counted the way Draws counts them: the colour op of each stage up to the first
    // DEV_TOP_DISABLE.
    s32 stages = 0;             // stages before the first disabled one
    std::vector<s32> textures;  // the display ids bound to those stages

    // Every field takes part, including the stage count and the ordered texture ids, so a draw
    // that binds the right textures in a different order fails.
    bool operator==(const Draw& _other) const
    {
        return vertexShader == _other.vertexShader && pixelShader == _other.pixelShader &&
               srcBlend == _other.srcBlend && destBlend == _other.destBlend && zWrite == _other.zWrite &&
               alphaTest == _other.alphaTest && stages == _other.stages && textures == _other.textures;
    }
};

// Lets EXPECT_EQ print both Draws on a mismatch; the stage count is not printed, but the length of
// the texture list shows it.
std::ostream& operator<<(std::ostream& _out, const Draw& _draw)
{
    _out << "{" << _draw.vertexShader << (_draw.pixelShader ? " +ps" : "") << " blend " << _draw.srcBlend << ","
         << _draw.destBlend << " z " << _draw.zWrite << " at " << _draw.alphaTest << " textures";
    for (s32 id : _draw.textures)
        _out << " " << id;
    return _out << "}";
}

// The rows of the variant table that the tests expect.
Draw Mmsm(s32 _layer, bool _add)
{
    // A layer pass writes depth and binds selector then material over two stages. The first layer
    // replaces the frame (ONE, ZERO), and each later layer adds to it (ONE, ONE).
    return {"mmsm",
            false,
            DEV_BLEND_ONE,
            _add ? DEV_BLEND_ONE : DEV_BLEND_ZERO,
            1,
            0,
            2,
            {SELECTOR + _layer, MATERIAL + _layer}};
}
// The detail pass multiplies the frame by its source (DESTCOLOR, SRCCOLOR), turns alpha test on,
// writes no depth and uses one stage.
Draw Dmfm() { return {"dmfm", false, DEV_BLEND_DESTCOLOR, DEV_BLEND_SRCCOLOR, 0, 1, 1, {DETAIL}}; }
// Light map and caustic share one multiplying pass over two stages, without alpha test.
Draw Lmcs() { return {"lmcs", false, DEV_BLEND_DESTCOLOR, DEV_BLEND_SRCCOLOR, 0, 0, 2, {LIGHT_MAP, CAUSTIC}}; }
// Fog is blended over the frame by its own alpha (SRCALPHA, INVSRCALPHA), with alpha test on.
Draw Fmfm() { return {"fmfm", false, DEV_BLEND_SRCALPHA, DEV_BLEND_INVSRCALPHA, 0, 1, 1, {FOG}}; }
// This pixel-program variant draws layer 0 and the detail in one replacing pass over three stages.
Draw Mmsmdmfm() { return {"mmsmdmfm", true, DEV_BLEND_ONE, DEV_BLEND_ZERO, 1, 0, 3, {SELECTOR, MATERIAL, DETAIL}}; }
// _a and _b are layer indices: the first two present layers, drawn in one pixel-program pass over
// four stages.
Draw Mmsmmmsm(s32 _a, s32 _b)
{
    return {"mmsmmmsm",
            true,
            DEV_BLEND_ONE,
            DEV_BLEND_ZERO,
            1,
            0,
            4,
            {SELECTOR + _a, MATERIAL + _a, SELECTOR + _b, MATERIAL + _b}};
}

class TerrainFakeTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        Open();
        // Set after Open and cleared in TearDown only after the pass is released, so the pass
        // never sees a display that has been closed.
        SITO_DISPLAY = m_display;
        m_display->SetTextureCacheSize(1024);
        for (s32 id : {SELECTOR, SELECTOR + 1, SELECTOR + 2, MATERIAL, MATERIAL + 1, MATERIAL + 2, DETAIL, LIGHT_MAP,
                       CAUSTIC, FOG, OTHER_FOG}) {
            // The newest entry in the fake's texture map (its largest key) is taken as this
            // texture's handle, so each new handle is assumed to exceed all earlier ones. The map
            // lets Draws turn bound handles back into display ids.
            m_display->Texture_Create(id, DSP_TEXTURE_A8R8G8B8, 0, 1);
            m_textureIds[Device().textures.rbegin()->first] = id;
        }
        // Created only after every texture exists and the handle map is filled.
        m_pass.Create();
        IdentityTransforms(m_transform);
    }

    void TearDown() override
    {
        m_pass.Release();
        m_tile.reset();
        SITO_DISPLAY = nullptr;
        DisplayTest::TearDown();
    }

    // A tile whose first material draws _indices indices over _vertices vertices.
    const REB_Mesh* Tile(s32 _indices, s32 _vertices)
    {
        // Any earlier tile is dropped. Only material 0's index and vertex counts are set; a zero
        // in either makes both entries draw nothing.
        m_tile.reset(new REB_Mesh());
        m_tile->Reconstruct(REB_BUFFER_STATIC, 16, REB_BUFFER_STATIC, 24, 1);
        m_tile->GetMaterial(0)->indexCount = _indices;
        m_tile->GetMaterial(0)->vertexCount = _vertices;
        return m_tile.get();
    }

    // Remembers what the device holds, so that Draws can replay the calls made after it.
    void Begin()
    {
        // Forget clears the recorded calls. The state snapshot is needed because a state set
        // before Begin, and not set again, still applies to the draws that follow.
        m_fake.Forget();
        m_startStates = Device().renderStates;
        for (s32 stage = 0; stage < 8; ++stage) {
            m_startColorOps[stage] = Device().stageStates[stage][DEV_TSS_COLOROP];
            m_startTextures[stage] = Device().stageTextures[stage];
        }
        m_startVertexShader = Device().vertexShader;
        m_startPixelShader = Device().pixelShader;
    }

    // Replays the recorded calls in order, keeping the render states, the colour op and texture of
    // each of the 8 stages, and both shaders. At every DrawIndexedPrimitive it freezes them into a
    // Draw.
    std::vector<Draw> Draws() const
    {
        std::map<u32, u32> states = m_startStates;
        u32 colorOps[8];
        DEV_Handle textures[8];
        for (s32 stage = 0; stage < 8; ++stage) {
            colorOps[stage] = m_startColorOps[stage];
            textures[stage] = m_startTextures[stage];
        }
        DEV_Handle vertexShader = m_startVertexShader;
        DEV_Handle pixelShader = m_startPixelShader;
        std::vector<Draw> draws;
        for (const std::string& call : m_fake.calls) {
            u32 a = 0, b = 0, c = 0;
            if (sscanf(call.c_str(), "SetRenderState %u %u", &a, &b) == 2) {
                states[a] = b;
            } else if (sscanf(call.c_str(), "SetTextureStageState %u %u %u", &a, &b, &c) == 3) {
                // Only the colour op is tracked, because it alone decides the stage count; other
                // stage states and stages 8 and above are ignored.
                if (b == DEV_TSS_COLOROP && a < 8)
                    colorOps[a] = c;
            } else if (sscanf(call.c_str(), "SetTexture %u %u", &a, &b) == 2) {
                if (a < 8)
                    textures[a] = b;
            } else if (sscanf(call.c_str(), "SetVertexShader %u", &a) == 1) {
                vertexShader = a;
            } else if (sscanf(call.c_str(), "SetPixelShader %u", &a) == 1) {
                pixelShader = a;
            } else if (call.rfind("DrawIndexedPrimitive", 0) == 0) {
                Draw draw;
                draw.vertexShader = ShaderName(vertexShader);
                draw.pixelShader = pixelShader != 0;
                // operator[] inserts 0 for a state never set before or during the replay, so such
                // a state reads as 0.
                draw.srcBlend = states[DEV_RS_SRCBLEND];
                draw.destBlend = states[DEV_RS_DESTBLEND];
                draw.zWrite = states[DEV_RS_ZWRITEENABLE];
                draw.alphaTest = states[DEV_RS_ALPHATESTENABLE];
                while (draw.stages < 8 && colorOps[draw.stages] != DEV_TOP_DISABLE)
                    ++draw.stages;
                for (s32 stage = 0; stage < draw.stages; ++stage) {
                    auto found = m_textureIds.find(textures[stage]);
                    // -1 marks a bound handle that is not one of the SetUp textures, such as 0 for
                    // an empty stage.
                    draw.textures.push_back(found != m_textureIds.end() ? found->second : -1);
                }
                draws.push_back(draw);
            }
        }
        return draws;
    }

    // Names a vertex shader by comparing its stored program with each variant's source. It answers
    // "?" for an unknown handle or a program that matches no variant.
    std::string ShaderName(DEV_Handle _shader) const
    {
        static const std::pair<const char*, const char* const*> s_programs[] = {
            {"lmcs", &REP_Shader_rep_terrainprelit_vs_lmcs},
            {"mmsm", &REP_Shader_rep_terrainprelit_vs_mmsm},
            {"dmfm", &REP_Shader_rep_terrainprelit_vs_dmfm},
            {"fmfm", &REP_Shader_rep_terrainprelit_vs_fmfm},
            {"mmsmdmfm", &REP_Shader_rep_terrainprelit_vs_mmsmdmfm},
            {"mmsmmmsm", &REP_Shader_rep_terrainprelit_vs_mmsmmmsm},
        };
        auto found = Device().vertexShaders.find(_shader);
        if (found == Device().vertexShaders.end())
            return "?";
        for (const auto& program : s_programs)
            if (found->second == *program.second)
                return program.first;
        return "?";
    }

    TST_FakeDevice& Device() const { return *m_fake.device; }

    void ExpectConstant(s32 _register, f32 _x, f32 _y, f32 _z, f32 _w) const
    {
        // The four lanes of constant register _register; each failure message names the register
        // and the lane.
        const f32* c = Device().constants[_register];
        EXPECT_FLOAT_EQ(_x, c[0]) << "c" << _register << ".x";
        EXPECT_FLOAT_EQ(_y, c[1]) << "c" << _register << ".y";
        EXPECT_FLOAT_EQ(_z, c[2]) << "c" << _register << ".z";
        EXPECT_FLOAT_EQ(_w, c[3]) << "c" << _register << ".w";
    }

    REP_TerrainPrelit m_pass;
    VEC_TransformState m_transform;
    std::unique_ptr<REB_Mesh> m_tile;
    // Maps device handle to display id; filled once in SetUp and read by Draws.
    std::map<DEV_Handle, s32> m_textureIds;
    // The snapshot from Begin, which Draws uses as its starting point.
    std::map<u32, u32> m_startStates;
    u32 m_startColorOps[8] = {};
    DEV_Handle m_startTextures[8] = {};
    DEV_Handle m_startVertexShader = 0;
    DEV_Handle m_startPixelShader = 0;
};

TEST_F(TerrainFakeTest, EachEntryDrawsItsVariantsInOrder)
{
    struct Case
    {
        const char* name;
        Entry entry;
        u32 layers;
        u32 flags;
        std::vector<Draw> draws;
    };
    // Fog, detail and light map passes are only drawn when their flag is set; the flags do not add
    // layers.
    const u32 all = REP_TERRAIN_DETAIL | REP_TERRAIN_LIGHTMAP | REP_TERRAIN_FOG;
    const Case cases[] = {
        {"fixed, one layer", FIXED, 1, 0, {Mmsm(0, false)}},
        {"fixed, three layers, all flags",
         FIXED,
         7,
         all,
         {Mmsm(0, false), Mmsm(1, true), Mmsm(2, true), Dmfm(), Lmcs(), Fmfm()}},
        {"fixed, layers 0 and 2", FIXED, 5, 0, {Mmsm(0, false), Mmsm(2, true)}},
        {"pixel, one layer", PIXEL, 1, 0, {Mmsm(0, false)}},
        {"pixel, one layer and detail", PIXEL, 1, REP_TERRAIN_DETAIL, {Mmsmdmfm()}},
        {"pixel, two layers", PIXEL, 3, 0, {Mmsmmmsm(0, 1)}},
        {"pixel, two layers and detail", PIXEL, 3, REP_TERRAIN_DETAIL, {Mmsmmmsm(0, 1), Dmfm()}},
        {"pixel, three layers", PIXEL, 7, 0, {Mmsmmmsm(0, 1), Mmsm(2, true)}},
        {"pixel, three layers, all flags",
         PIXEL,
         7,
         all | REP_TERRAIN_PIXELSHADER,
         {Mmsmmmsm(0, 1), Mmsm(2, true), Dmfm(), Lmcs(), Fmfm()}},
        // A terrain without material 1 still shows its material 2.
        {"pixel, layers 0 and 2", PIXEL, 5, 0, {Mmsmmmsm(0, 2)}},
    };
    // Non-zero counts, so every case reaches the draws.
    const REB_Mesh* tile = Tile(6, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseLayers(m_pass, c.layers);
        m_pass.flags = c.flags;
        // Taken after the layers and flags are set, so the snapshot holds only what the previous
        // case left on the device.
        Begin();
        Render(m_pass, c.entry, tile, m_transform);
        const std::vector<Draw> draws = Draws();
        // ASSERT rather than EXPECT, so the loop below never indexes past the end of c.draws.
        ASSERT_EQ(c.draws.size(), draws.size());
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(c.draws[i], draws[i]) << "draw " << i;
        // A pixel-program draw leaves the texture stages in charge again.
        EXPECT_EQ(0u, Device().pixelShader);
    }
}

TEST_F(TerrainFakeTest, ATileWithoutIndicesOrVerticesDrawsAndUploadsNothing)
{
    struct Case
    {
        s32 indices;
        s32 vertices;
    };
    // Zero indices and zero vertices are tried separately, each through both entries and with all
    // flags, so none of the optional passes gets past the check either.
    for (const Case& c : {Case{0, 4}, Case{6, 0}}) {
        for (Entry entry : {FIXED, PIXEL}) {
            SCOPED_TRACE(testing::Message() << c.indices << " indices, " << c.vertices << " vertices, entry " << entry);
            UseLayers(m_pass, 7);
            m_pass.flags = REP_TERRAIN_DETAIL | REP_TERRAIN_LIGHTMAP | REP_TERRAIN_FOG;
            const REB_Mesh* tile = Tile(c.indices, c.vertices);
            m_fake.Forget();
            Render(m_pass, entry, tile, m_transform);
            // gtest builds the streamed message only on failure, so front() is never read from an
            // empty list.
            EXPECT_TRUE(m_fake.calls.empty()) << m_fake.calls.front();
        }
    }
    m_fake.Forget();
    REB_LightSet lights;
    // A null tile makes no device calls through either entry.
    m_pass.RenderTile(nullptr, m_transform, lights);
    m_pass.RenderTilePS(nullptr, m_transform, lights);
    EXPECT_TRUE(m_fake.calls.empty());
}

TEST_F(TerrainFakeTest, TiledRowsRebaseTheCoordinatesOnTheCameraCell)
{
    struct Case
    {
        f32 scale;
        MAT_Vector3 camera;
        f32 offsetX;
        f32 offsetY;
    };
    // Each offset is -floor(camera x scale) / scale on its axis. For example, scale 0.25 and
    // camera x 10 give floor(2.5) = 2 and an offset of -2 / 0.25 = -8; for y, floor(-1.5) = -2
    // gives +8.
    const Case cases[] = {
        {0.25f, {10.0f, -6.0f, 3.0f}, -8.0f, 8.0f},  // floor(2.5) = 2, floor(-1.5) = -2
        {0.5f, {4.0f, 0.0f, 0.0f}, -4.0f, 0.0f},     // on a cell edge: that cell
        {2.0f, {-0.3f, 0.2f, 0.0f}, 0.5f, 0.0f},     // floor(-0.6) = -1
        {0.0f, {10.0f, 10.0f, 0.0f}, 0.0f, 0.0f},    // no tiling: no offset, not 0 / 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        m_pass.SetLayer(3, 4, c.scale, c.camera);
        EXPECT_EQ(3, m_pass.shaders.slots[REP_TerrainShaders::SELECTOR_A]);
        EXPECT_EQ(4, m_pass.shaders.slots[REP_TerrainShaders::MATERIAL_A]);
        // SetLayer puts its offset in c15 and the scale, repeated over four lanes, in c16.
        ExpectConstant(15, c.offsetX, c.offsetY, 0.0f, 0.0f);
        ExpectConstant(16, c.scale, c.scale, c.scale, c.scale);

        // The third argument, 1.0, fills all of c16 and overwrites SetLayer's scale; the offset
        // and scale shared by the two layers move to c17 and c18.
        m_pass.SetTwoLayers(5, 6, 1.0f, 7, 8, c.scale, c.camera);
        EXPECT_EQ(5, m_pass.shaders.slots[REP_TerrainShaders::SELECTOR_A]);
        EXPECT_EQ(6, m_pass.shaders.slots[REP_TerrainShaders::MATERIAL_A]);
        EXPECT_EQ(7, m_pass.shaders.slots[REP_TerrainShaders::SELECTOR_B]);
        EXPECT_EQ(8, m_pass.shaders.slots[REP_TerrainShaders::MATERIAL_B]);
        ExpectConstant(16, 1.0f, 1.0f, 1.0f, 1.0f);
        ExpectConstant(17, c.offsetX, c.offsetY, 0.0f, 0.0f);
        ExpectConstant(18, c.scale, c.scale, c.scale, c.scale);

        // The detail map takes c19 for its offset and c20 for its scale, so all three setters can
        // stay in effect together.
        m_pass.SetDetail(9, c.scale, c.camera);
        EXPECT_EQ(9, m_pass.shaders.slots[REP_TerrainShaders::DETAIL_MAP]);
        ExpectConstant(19, c.offsetX, c.offsetY, 0.0f, 0.0f);
        ExpectConstant(20, c.scale, c.scale, c.scale, c.scale);
    }
}

TEST_F(TerrainFakeTest, TiledCoordinatesStaySmallAtTheCameraFarFromTheOrigin)
{
    const MAT_Vector3 camera = {81234.5f, -40321.25f, 0.0f};
    m_pass.SetLayer(0, 0, 0.37f, camera);
    const f32* offset = Device().constants[15];
    // (camera + offset) x scale is the camera's place inside its cell, frac(camera x scale), which
    // lies in [0, 1). The 0.01 margins allow for float rounding at these magnitudes.
    const f32 u = (camera.x + offset[0]) * 0.37f;
    const f32 v = (camera.y + offset[1]) * 0.37f;
    EXPECT_GE(u, -0.01f);
    EXPECT_LT(u, 1.01f);
    EXPECT_GE(v, -0.01f);
    EXPECT_LT(v, 1.01f);
}

TEST_F(TerrainFakeTest, CausticConstantsProjectFromTheCameraCell)
{
    IdentityTransforms(m_transform, {10.3f, -2.2f, 5.0f});
    REB_PlanarProjection record;
    record.tiling = 0.5f;
    record.heightFactor = 0.75f;
    m_pass.SetCausticConstants(CAUSTIC, record, m_transform);
    EXPECT_EQ(CAUSTIC, m_pass.shaders.slots[REP_TerrainShaders::CAUSTIC]);
    // The camera snaps to the cells at x = 10 and y = -4 (floor(5.15), floor(-1.1) cells of 2).
    ExpectConstant(7, 0.5f, 0.0f, 0.0f, -5.0f);
    // Row 8 gives v = 0.5 x (y + 4) in the same way, from the cell at y = -4.
    ExpectConstant(8, 0.0f, 0.5f, 0.0f, 2.0f);
    // The height factor 0.75 appears in c9.z and again in c10.w.
    ExpectConstant(9, 0.0f, 0.0f, 0.75f, 1.0f);
    ExpectConstant(10, 0.0f, 0.0f, 0.0f, 0.75f);
}

TEST_F(TerrainFakeTest, FogConstantsHoldRowsRampAndDensity)
{
    struct Case
    {
        const char* name;
        f32 factor;
        s32 rows;
        f32 depthStep;
        bool layer;
        f32 ramp[4];
    };
    // The camera stands 7 units along y: view depth = y - 7. k = 1 / (F - 1), g = k / (rows x step),
    // ramp = (0, g, 0, -7 g - k).
    const Case cases[] = {
        {"F 0.5", 0.5f, 4, 2.5f, true, {0.0f, -0.2f, 0.0f, 3.4f}},
        {"F 3", 3.0f, 2, 0.25f, true, {0.0f, 1.0f, 0.0f, -7.5f}},
        // Where k or g would divide by zero the ramp is 0.
        {"F 1", 1.0f, 4, 2.5f, true, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"empty layer", 0.5f, 0, 0.0f, true, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"no layer", 0.5f, 4, 2.5f, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    // The camera offset is set once for all cases; only the fog layer and the factor change.
    IdentityTransforms(m_transform, {0.0f, 7.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        REM_FogLayer fog;
        fog.m_rows = c.rows;
        fog.m_depthStep = c.depthStep;
        fog.m_baseHeight = 2.0f;
        fog.m_heightScale = 0.5f;
        fog.m_depthScale = 0.25f;
        // A null layer selects the "no layer" case; the fog textures are still bound and c14 is
        // still written.
        m_pass.SetFogConstants(FOG, OTHER_FOG, c.factor, 0.625f, c.layer ? &fog : nullptr, m_transform);
        EXPECT_EQ(FOG, m_pass.shaders.slots[REP_TerrainShaders::FOG_TEXTURE]);
        EXPECT_EQ(OTHER_FOG, m_pass.shaders.slots[REP_TerrainShaders::SECOND_FOG_TEXTURE]);
        // c11 and c12 come from the layer's height and depth settings, so they are checked only
        // when a layer is given.
        if (c.layer) {
            ExpectConstant(11, 0.0f, 0.0f, 0.5f, -1.0f);    // (z - 2) x 0.5
            ExpectConstant(12, 0.0f, 0.25f, 0.0f, -1.75f);  // (y - 7) x 0.25
        }
        for (s32 i = 0; i < 4; ++i)
            EXPECT_NEAR(c.ramp[i], Device().constants[13][i], 1e-6f) << "c13[" << i << "]";
        // The ramp must not become an infinity or NaN even where k or g has a zero divisor.
        EXPECT_TRUE(std::isfinite(Device().constants[13][3]));
        // The fourth argument, 0.625, fills every lane of c14.
        ExpectConstant(14, 0.625f, 0.625f, 0.625f, 0.625f);
    }
}

// ---- selectors ----

class TerrainSelectorTest : public TerrainFakeTest
{
protected:
    void SetUp() override
    {
        TerrainFakeTest::SetUp();
        // Forgets the creations made by the base SetUp, so the CreateTexture counts see only the
        // upload.
        m_fake.Forget();
    }

    // The A4R4G4B4 texel of the selector texture _id under picture pixel (_x, _y) (y down).
    u16 Texel(s32 _id, s32 _x, s32 _y)
    {
        void* bits = nullptr;
        s32 pitch = 0;
        // Level 0 is locked; pitch is the byte length of one stored row.
        m_display->Texture_Lock(_id, 0, &bits, &pitch);
        // Textures are stored bottom row first.
        const u16 texel = ((const u16*)((const u8*)bits + (size_t)(255 - _y) * (size_t)pitch))[_x];
        m_display->Texture_Unlock(_id, 0);
        return texel;
    }

    s32 Upload(const f32 _tint0[3], const f32 _tint1[3], const f32 _tint2[3])
    {
        // Selector ids are taken in order from FIRST_SELECTOR; the result is the number of
        // textures made, one per layer that appears in the picture.
        return m_pass.CreateAndUploadSelectors("terrain/", FIRST_SELECTOR, _tint0, _tint1, _tint2);
    }

    TST_TempDir m_dir;
};

const f32 s_halfGrey[3] = {0.5f, 0.5f, 0.5f};  // factor 1: the colour bytes stay as they are

TEST_F(TerrainSelectorTest, AlphaNamesTheLayerThatOwnsThePixel)
{
    struct Case
    {
        u8 alpha;
        s32 layer;
    };
    // By these cases, alpha 0x00 to 0x0F gives layer 0, 0x10 to 0x1F layer 1, and 0x20 to 0x2F
    // layer 2; 0x30 and above fall back to layer 0.
    const Case cases[] = {{0x00, 0}, {0x0F, 0}, {0x10, 1}, {0x1F, 1}, {0x20, 2},
                          {0x2F, 2}, {0x30, 0}, {0x35, 0}, {0xFF, 0}};
    TOOL_TGA picture = Picture(256, 256, 0x00402080u);
    for (s32 i = 0; i < (s32)(sizeof(cases) / sizeof(cases[0])); ++i)
        picture.pixels[(size_t)(3 * 256 + 5 + i)] = (u32)cases[i].alpha << 24 | 0x00C06010u;
    WritePicture(m_dir, picture);

    // All three layers occur, so three textures are made, with consecutive ids.
    EXPECT_EQ(3, Upload(s_halfGrey, s_halfGrey, s_halfGrey));
    EXPECT_EQ(FIRST_SELECTOR, m_pass.selector[0]);
    EXPECT_EQ(FIRST_SELECTOR + 1, m_pass.selector[1]);
    EXPECT_EQ(FIRST_SELECTOR + 2, m_pass.selector[2]);
    for (s32 i = 0; i < (s32)(sizeof(cases) / sizeof(cases[0])); ++i) {
        SCOPED_TRACE(testing::Message() << "alpha 0x" << std::hex << (u32)cases[i].alpha);
        for (s32 layer = 0; layer < 3; ++layer)
            EXPECT_EQ(layer == cases[i].layer ? 0xFC61 : 0x0000, Texel(FIRST_SELECTOR + layer, 5 + i, 3))
                << "layer " << layer;
    }
    // Elsewhere layer 0 with its own colour.
    EXPECT_EQ(0xF428, Texel(FIRST_SELECTOR, 0, 0));
    EXPECT_EQ(0xF428, Texel(FIRST_SELECTOR, 255, 255));
    EXPECT_EQ(0x0000, Texel(FIRST_SELECTOR + 1, 0, 0));
    EXPECT_EQ(0x0000, Texel(FIRST_SELECTOR + 2, 255, 255));
    // The selector textures are 256 x 256, one per layer, and all are created with the same
    // remaining arguments.
    EXPECT_EQ(3u, m_fake.Count("CreateTexture 256 256 1 0 26 "));
}

TEST_F(TerrainSelectorTest, ColourIsDividedByTwiceTheLayersTint)
{
    // Layer 0 tint (0.25, 1, 0): red x 2, green x 0.5, blue of any non-zero value 255.
    TOOL_TGA picture = Picture(256, 256, 0x00402080u);
    // Dividing by 2 x tint gives red 0xC0 / 0.5 = 0x180, which is clamped to 0xFF.
    picture.pixels[1] = 0x00C00000u;  // red 0xC0 x 2: clamped to 255; green and blue 0 stay 0
    picture.pixels[2] = 0x00000001u;  // blue 1 x FLT_MAX: 255
    picture.pixels[3] = 0x1F804020u;  // layer 1, tint (1, 0.25, 0.5): 0x40, 0x80, 0x20
    WritePicture(m_dir, picture);
    const f32 tint0[3] = {0.25f, 1.0f, 0.0f};
    const f32 tint1[3] = {1.0f, 0.25f, 0.5f};

    // Layers 0 and 1 appear, so two textures are made and layer 2 is left at -1.
    EXPECT_EQ(2, Upload(tint0, tint1, s_halfGrey));
    // 0x40 / 0.5 = 0x80, 0x20 / 2 = 0x10, and blue 0x80 / 0 clamps to 0xFF, giving nibbles 8, 1,
    // F.
    EXPECT_EQ(0xF81F, Texel(FIRST_SELECTOR, 0, 0));  // 0x80, 0x10, 0xFF
    EXPECT_EQ(0xFF00, Texel(FIRST_SELECTOR, 1, 0));
    EXPECT_EQ(0xF00F, Texel(FIRST_SELECTOR, 2, 0));
    EXPECT_EQ(0xF482, Texel(FIRST_SELECTOR + 1, 3, 0));
    EXPECT_EQ(-1, m_pass.selector[2]);
}

TEST_F(TerrainSelectorTest, OnlyMaterialZeroMakesOneTexture)
{
    // Alpha 0x35 on every pixel falls to layer 0, so only layer 0 is present.
    WritePicture(m_dir, Picture(256, 256, 0x35FFFFFFu));
    // Upload must reset stale selectors of absent layers to -1, not leave them as they were.
    m_pass.selector[1] = 5;  // left from an earlier terrain
    EXPECT_EQ(1, Upload(s_halfGrey, s_halfGrey, s_halfGrey));
    EXPECT_EQ(FIRST_SELECTOR, m_pass.selector[0]);
    EXPECT_EQ(-1, m_pass.selector[1]);
    EXPECT_EQ(-1, m_pass.selector[2]);
    const std::vector<std::string> created = m_fake.Matching("CreateTexture ");
    ASSERT_EQ(1u, created.size());
    EXPECT_EQ(0u, created[0].find("CreateTexture 256 256 1 0 26 ")) << created[0];
    // White at factor 1 keeps every nibble at F.
    EXPECT_EQ(0xFFFF, Texel(FIRST_SELECTOR, 17, 200));
}

TEST_F(TerrainSelectorTest, LayersTakeIdsInOrderOfPresence)
{
    TOOL_TGA picture = Picture(256, 256, 0x00102030u);
    // One pixel in layer 2 (alpha 0x25), with no layer 1 pixel, so layer 2 takes the next id,
    // FIRST_SELECTOR + 1.
    picture.pixels[7] = 0x25102030u;
    WritePicture(m_dir, picture);
    EXPECT_EQ(2, Upload(s_halfGrey, s_halfGrey, s_halfGrey));
    EXPECT_EQ(FIRST_SELECTOR, m_pass.selector[0]);
    EXPECT_EQ(-1, m_pass.selector[1]);
    EXPECT_EQ(FIRST_SELECTOR + 1, m_pass.selector[2]);
    // The colour bytes 10 20 30 keep their top nibbles 1, 2, 3 under the half-grey tint.
    EXPECT_EQ(0xF123, Texel(FIRST_SELECTOR + 1, 7, 0));
}

TEST_F(TerrainSelectorTest, APictureWithoutMaterialZeroIsFatal)
{
    // Alpha 0x18 puts every pixel in layer 1, so no pixel is in layer 0.
    WritePicture(m_dir, Picture(256, 256, 0x18808080u));
    EXPECT_FATAL(Upload(s_halfGrey, s_halfGrey, s_halfGrey), "REP_TerrainPrelit::CreateAndUploadSelectors()",
                 "At least material 0 has to be defined in selectormap.");
    // The failure comes before any texture is made.
    EXPECT_EQ(0u, m_fake.Count("CreateTexture"));
}

TEST_F(TerrainSelectorTest, APictureOfAnotherSizeIsFatal)
{
    struct Case
    {
        s32 width;
        s32 height;
    };
    // A wrong width, a wrong height, or both; each is refused.
    for (const Case& c : {Case{128, 128}, Case{256, 128}, Case{128, 256}, Case{512, 512}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        WritePicture(m_dir, Picture(c.width, c.height, 0x00808080u));
        EXPECT_FATAL(Upload(s_halfGrey, s_halfGrey, s_halfGrey), "REP_TerrainPrelit::CreateAndUploadSelectors()",
                     "selector map must be 256 x 256");
    }
    EXPECT_EQ(0u, m_fake.Count("CreateTexture"));
}

TEST_F(TerrainSelectorTest, APictureWhoseFileDoesNotHoldItsPixelsIsFatal)
{
    // The byte form of a correct 256 x 256, 32-bit picture, cut short in the first case below.
    const std::string whole = TOOL_TGABytes(Picture(256, 256, 0x00808080u));
    const struct
    {
        std::string bytes;
        const char* message;
    } cases[] = {
        {whole.substr(0, whole.size() - 1), "selector map terrain\\material_s.tga holds 262143 of the 262144 bytes of "
                                            "pixel data its header gives (256x256 pixels of 32 bits)"},
        {TOOL_TGAPromising(256, 256, 24, 0),
         "selector map terrain\\material_s.tga holds 0 of the 196608 bytes of pixel "
         "data its header gives (256x256 pixels of 24 bits)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_dir.Write("terrain/material_s.tga", c.bytes);
        // Refused on the header: no selector map was made.
        EXPECT_FATAL_WITHIN(Upload(s_halfGrey, s_halfGrey, s_halfGrey), "REP_TerrainPrelit::CreateAndUploadSelectors()",
                            c.message, 0);
    }
    EXPECT_EQ(0u, m_fake.Count("CreateTexture"));
}

// ---- the GL device ----

struct Rgb
{
    f32 r = 0.0f, g = 0.0f, b = 0.0f;
};

// Clamps to [0, 1], as the colour combiners do.
f32 Saturate(f32 _v) { return _v < 0.0f ? 0.0f : _v > 1.0f ? 1.0f : _v; }
// The byte at _shift, scaled to [0, 1]: 0x80 gives 128 / 255, about 0.502.
f32 Channel(u32 _argb, u32 _shift) { return (f32)((_argb >> _shift) & 0xFF) / 255.0f; }
Rgb Color(u32 _argb) { return {Channel(_argb, 16), Channel(_argb, 8), Channel(_argb, 0)}; }
f32 Alpha(u32 _argb) { return Channel(_argb, 24); }

// Applies _op channel by channel to two colours.
template <class OP>
Rgb Each(const Rgb& _a, const Rgb& _b, OP _op)
{
    return {_op(_a.r, _b.r), _op(_a.g, _b.g), _op(_a.b, _b.b)};
}

// What the frame keeps: eight bits a channel.
Rgb Frame(const Rgb& _c)
{
    // Rounds each clamped channel to the nearest 1/255, the way the frame stores it between
    // passes.
    auto q = [](f32 _v) { return std::nearbyint(Saturate(_v) * 255.0f) / 255.0f; };
    return {q(_c.r), q(_c.g), q(_c.b)};
}

// The terrain's textures: one colour each (0xAARRGGBB).
struct TerrainColors
{
    u32 selector[3] = {0xFF8060C0u, 0xFF209040u, 0xFF301050u};
    u32 material[3] = {0xFFA05030u, 0xFF70B090u, 0xFF6080F0u};
    u32 detail = 0xFF907080u;
    // The light map's alpha (0x80) weights the caustic in Expected; the fog's alpha (0x60) sets
    // how much fog covers the frame.
    u32 lightMap = 0x80506040u;
    u32 caustic = 0xFF8040C0u;
    u32 fog = 0x602080A0u;
    f32 heightFactor = 0.5f;
};

// The tile's colour by the formulas of the variants, the frame rounding between passes.
Rgb Expected(const TerrainColors& _c, Entry _entry, u32 _layers, u32 _flags)
{
    // The mmsm formula: 2 x selector x material per channel, clamped.
    auto product2 = [&](s32 _layer) {
        return Each(Color(_c.selector[_layer]), Color(_c.material[_layer]),
                    [](f32 _s, f32 _m) { return Saturate(2.0f * _s * _m); });
    };
    auto add = [](f32 _a, f32 _b) { return _a + _b; };
    // Layer 0 is always present; layers 1 and 2 follow in order when their bits are set, as in
    // UseLayers.
    std::vector<s32> layers = {0};
    for (s32 layer = 1; layer < 3; ++layer)
        if (_layers >> layer & 1)
            layers.push_back(layer);
    const Rgb detail = Color(_c.detail);
    bool detailDone = false;
    Rgb frame;
    // The fixed entry, and the pixel entry with only one layer, draw one pass per layer; a lone
    // layer with detail instead uses the merged detail variant.
    if (_entry == FIXED || layers.size() == 1) {
        if (_entry == PIXEL && (_flags & REP_TERRAIN_DETAIL)) {
            // saturate(4 x selector x material x detail)
            const Rgb s = Color(_c.selector[0]), m = Color(_c.material[0]);
            // The merged variant's product, clamped once. The detail factor enters here, so the
            // separate detail pass below is skipped.
            frame = Frame({Saturate(4.0f * s.r * m.r * detail.r), Saturate(4.0f * s.g * m.g * detail.g),
                           Saturate(4.0f * s.b * m.b * detail.b)});
            detailDone = true;
        } else {
            // Each layer's pass is rounded into the frame before the next is added, just as
            // separate draws would be.
            frame = Frame(product2(layers[0]));
            for (size_t i = 1; i < layers.size(); ++i)
                frame = Frame(Each(frame, product2(layers[i]), add));
        }
    } else {
        // saturate(2 x (selector A x material A + selector B x material B))
        const Rgb sa = Color(_c.selector[layers[0]]), ma = Color(_c.material[layers[0]]);
        const Rgb sb = Color(_c.selector[layers[1]]), mb = Color(_c.material[layers[1]]);
        frame = Frame({Saturate(2.0f * (sa.r * ma.r + sb.r * mb.r)), Saturate(2.0f * (sa.g * ma.g + sb.g * mb.g)),
                       Saturate(2.0f * (sa.b * ma.b + sb.b * mb.b))});
        if (layers.size() == 3)
            frame = Frame(Each(frame, product2(layers[2]), add));
    }
    // The frame times twice the source: DESTCOLOR, SRCCOLOR.
    auto multiply2 = [](f32 _frame, f32 _source) { return 2.0f * _frame * _source; };
    if ((_flags & REP_TERRAIN_DETAIL) && !detailDone)
        frame = Frame(Each(frame, detail, multiply2));
    if (_flags & REP_TERRAIN_LIGHTMAP) {
        // light map + height factor x light-map alpha x caustic
        const f32 weight = Saturate(_c.heightFactor * Alpha(_c.lightMap));
        const Rgb light =
            Each(Color(_c.lightMap), Color(_c.caustic), [&](f32 _l, f32 _k) { return Saturate(_l + weight * _k); });
        frame = Frame(Each(frame, light, multiply2));
    }
    if (_flags & REP_TERRAIN_FOG) {
        // a = 0x60 / 255, about 0.376. The mix below is the SRCALPHA, INVSRCALPHA blend.
        const f32 a = Alpha(_c.fog);
        frame = Frame(Each(frame, Color(_c.fog), [&](f32 _f, f32 _g) { return _f * (1.0f - a) + _g * a; }));
    }
    return frame;
}

::testing::AssertionResult Near(const Rgb& _expected, u32 _actual, s32 _tolerance)
{
    // The expected colour is turned into bytes; each channel must fall within _tolerance, and the
    // failure text prints both colours in hex.
    const s32 expected[3] = {(s32)std::lrint(_expected.r * 255.0f), (s32)std::lrint(_expected.g * 255.0f),
                             (s32)std::lrint(_expected.b * 255.0f)};
    const s32 actual[3] = {(s32)(_actual >> 16 & 0xFF), (s32)(_actual >> 8 & 0xFF), (s32)(_actual & 0xFF)};
    for (s32 i = 0; i < 3; ++i) {
        if (std::abs(expected[i] - actual[i]) > _tolerance) {
            char text[128];
            snprintf(text, sizeof(text), "expected %02X %02X %02X, got %02X %02X %02X", expected[0], expected[1],
                     expected[2], actual[0], actual[1], actual[2]);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class TerrainGLTest : public TST_GLTest
{
protected:
    void SetUp() override
    {
        TST_GLTest::SetUp();
        // Nothing is set up when the base fixture skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_display->SetTextureCacheSize(1024);
        REP_SetConstantZero(0);
        REP_SetConstantOne(1);
        IdentityTransforms(m_transform);
        m_pass.Create();
        MakeTile();
    }

    void TearDown() override
    {
        // Release only when the base fixture made a display; otherwise SetUp returned before
        // Create.
        if (m_display != nullptr)
            m_pass.Release();
        TST_GLTest::TearDown();
    }

    // The whole target at depth 0.5, clockwise on the screen so that culling keeps it.
    void MakeTile()
    {
        std::vector<DSP_Vertex> vertices = TST_ScreenQuad(0xFFFFFFFFu);
        for (DSP_Vertex& vertex : vertices) {
            // x from -1 to 1 maps to u from 0 to 1, and y = 1 maps to v = 0, so the texture's top
            // row is at the top of the screen.
            vertex.u = vertex.x * 0.5f + 0.5f;
            vertex.v = 0.5f - vertex.y * 0.5f;
        }
        m_tile = Mesh(vertices, {0, 1, 2, 0, 2, 3});
    }

    // A 4 x 4 texture of one colour (0xAARRGGBB).
    void Flat(s32 _id, u32 _color) { TST_GLTest::Flat(_id, _color, 2); }

    // Gives every texture id the pass can bind a flat colour, and sets the caustic tiling, the
    // height factor that Expected also reads, and the fog factor.
    void UseColors(const TerrainColors& _colors)
    {
        for (s32 i = 0; i < 3; ++i) {
            Flat(SELECTOR + i, _colors.selector[i]);
            Flat(MATERIAL + i, _colors.material[i]);
        }
        Flat(DETAIL, _colors.detail);
        Flat(LIGHT_MAP, _colors.lightMap);
        Flat(CAUSTIC, _colors.caustic);
        Flat(FOG, _colors.fog);
        // The second fog texture gets its own colour.
        Flat(OTHER_FOG, 0xFFFF00FFu);
        m_pass.causticRecord.tiling = 0.25f;
        m_pass.causticRecord.heightFactor = _colors.heightFactor;
        m_pass.fogFactor = 0.5f;
    }

    // Draws the tile on a grey frame and answers the colour at the centre (0x00RRGGBB).
    u32 DrawTile(Entry _entry)
    {
        // Each call clears to grey and draws on its own, so no case sees an earlier case's pixels.
        TST_GLTest::Frame(0xFF808080u, [&] { Render(m_pass, _entry, m_tile, m_transform); });
        return Centre();
    }

    REP_TerrainPrelit m_pass;
    VEC_TransformState m_transform;
    REB_Mesh* m_tile = nullptr;
};

TEST_F(TerrainGLTest, VariantsColourTheTileAsTheirFormulasSay)
{
    struct Case
    {
        const char* name;
        Entry entry;
        u32 layers;
        u32 flags;
    };
    const u32 all = REP_TERRAIN_DETAIL | REP_TERRAIN_LIGHTMAP | REP_TERRAIN_FOG;
    const Case cases[] = {
        {"mmsm", FIXED, 1, 0},
        {"mmsm + mmsmAdd", FIXED, 3, 0},
        {"mmsm + dmfm", FIXED, 1, REP_TERRAIN_DETAIL},
        {"mmsm + lmcs", FIXED, 1, REP_TERRAIN_LIGHTMAP},
        {"mmsm + fmfm", FIXED, 1, REP_TERRAIN_FOG},
        {"fixed, everything", FIXED, 7, all},
        {"mmsmdmfm", PIXEL, 1, REP_TERRAIN_DETAIL},
        {"mmsmmmsm", PIXEL, 3, 0},
        {"mmsmmmsm over layers 0 and 2", PIXEL, 5, 0},
        {"pixel, everything", PIXEL, 7, all},
    };
    const TerrainColors colors;
    UseColors(colors);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseLayers(m_pass, c.layers);
        m_pass.flags = c.flags;
        // The per-channel tolerance of 3 covers differences in rounding between the device and
        // Frame.
        EXPECT_TRUE(Near(Expected(colors, c.entry, c.layers, c.flags), DrawTile(c.entry), 3));
    }
}

TEST_F(TerrainGLTest, BothEntriesAgreeWhereNothingSaturates)
{
    TerrainColors colors;
    // With these layer 1 colours, each layer's product and the sum of both stay below 1 in every
    // channel; for example, red is about 0.63 + 0.14 = 0.77, so neither entry clamps.
    colors.selector[1] = 0xFF304020u;
    colors.material[1] = 0xFF605040u;
    UseColors(colors);
    UseLayers(m_pass, 3);
    m_pass.flags = 0;
    // The fixed entry rounds after each of its two passes, while the merged one rounds once, hence
    // the tolerance of 2.
    const u32 fixed = DrawTile(FIXED);
    const u32 merged = DrawTile(PIXEL);
    // Color reads the 0x00RRGGBB answer and ignores its zero alpha byte.
    EXPECT_TRUE(Near(Color(fixed), merged, 2));
}

TEST_F(TerrainGLTest, SelectorTimesTwiceTheTintReproducesThePictureColour)
{
    TST_TempDir dir;
    const u32 lighting = 0x00E07020u;
    // Alpha 0 everywhere, so only layer 0 is present.
    dir.Write("terrain/material_s.tga", TOOL_TGABytes(Picture(256, 256, lighting)));
    const u32 average = 0xFF8080A0u;  // the material's colour and so its average
    const Rgb tint = Color(average);
    const f32 tint0[3] = {tint.r, tint.g, tint.b};
    // The tint equals the material's colour, so the selector holds lighting / (2 x tint).
    ASSERT_EQ(1, m_pass.CreateAndUploadSelectors("terrain/", FIRST_SELECTOR, tint0, tint0, tint0));
    Flat(MATERIAL, average);
    // Layers 1 and 2 were set to -1 by the upload, so only layer 0 draws: 2 x selector x material
    // returns lighting, apart from the selector's rounding.
    m_pass.material[0] = MATERIAL;
    m_pass.flags = 0;
    // The selector keeps four bits a channel: 16 steps of 1/255, doubled and scaled by the material.
    EXPECT_TRUE(Near(Color(lighting), DrawTile(FIXED), 20));
}

}  // namespace
