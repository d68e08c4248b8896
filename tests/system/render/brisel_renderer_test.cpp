// The frame renderer's frame: filing and sorting bodies, the clear, console, head-up display
// and logos, fog, caustics, statistics, configuration and textures.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brisel_renderer_fixture.h"
#include "clock_fixture.h"
#include "fx_textureset.h"
#include "os_string.h"
#include "reb_lightset.h"
#include "rem_foglayer.h"
#include "rep_clear.h"
#include "rep_constants.h"
#include "rep_object.h"
#include "rep_terrainprelit.h"
#include "rti_class.h"
#include "tools_fog.h"

namespace
{

// A 4 x 4 level file of the texture _name, as the texture cache looks for it.
void WriteLevel2(const TST_TempDir& _dir, const std::string& _name)
{
    // The cache expects the name with an _l2.tga suffix: a complete 32-bit, 4 by 4 image in which
    // every pixel has the one colour.
    _dir.Write(_name + "_l2.tga", TOOL_TGABytes(TOOL_MakeTGA(4, 4, 32, 0xFF204060u)));
}

// The handle a device call gave a texture, read back from its "CreateTexture ... -> handle" line.
DEV_Handle CreatedHandle(const std::string& _call)
{
    // The number after the last "-> " is the handle, so a line ending in "-> 12" gives 12.
    return (DEV_Handle)std::stoul(_call.substr(_call.rfind("-> ") + 3));
}

TEST(RendererDepthTest, DistancesFallIntoListsOfSixteenUnitsUpTo255)
{
    struct Case
    {
        f32 distance;
        s32 list;
    };
    // A distance falls in list distance / 16, truncated and clamped to 255. So 15.9 falls in list
    // 0, 47.9 in list 2, and 4095 / 16 = 255.9 in list 255, as do 4096 and anything further.
    const Case cases[] = {{0.0f, 0},  {15.9f, 0},     {16.0f, 1},     {47.9f, 2},
                          {48.0f, 3}, {4095.0f, 255}, {4096.0f, 255}, {1.0e9f, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(c.list, Brisel_Renderer::GetDepthList(c.distance)) << c.distance;
}

TEST_F(RendererTest, SolidBodiesDrawNearToFarAndEqualDistancesInFilingOrder)
{
    TST_FakeBody* far = Body(BRISEL_BUCKET_SOLID, {0.0f, 40.0f, 0.0f});
    TST_FakeBody* first = Body(BRISEL_BUCKET_SOLID, {0.0f, 10.0f, 0.0f});
    TST_FakeBody* beyond = Body(BRISEL_BUCKET_SOLID, {0.0f, 5000.0f, 0.0f});
    TST_FakeBody* middle = Body(BRISEL_BUCKET_SOLID, {0.0f, 0.0f, 20.0f});
    TST_FakeBody* second = Body(BRISEL_BUCKET_SOLID, {10.0f, 0.0f, 0.0f});  // as near as the first
    TST_FakeBody* sameList = Body(BRISEL_BUCKET_SOLID, {0.0f, 12.0f, 0.0f});
    Frame();
    // Distances 10, 10 and 12 share list 0 and keep their filing order. 20 falls in list 1, 40 in
    // list 2, and 5000 in the clamped list 255.
    const std::vector<const TST_FakeBody*> expected = {first, second, sameList, middle, far, beyond};
    EXPECT_EQ(expected, m_drawn);

    // The lists are emptied after use: the next frame draws the same once.
    m_drawn.clear();
    Frame();
    EXPECT_EQ(expected, m_drawn);
}

TEST_F(RendererTest, BucketsDrawInOrderPermanentBodiesFirstAndOtherBucketsNever)
{
    TST_FakeBody* cockpit = Body(BRISEL_BUCKET_COCKPIT, {0.0f, 1.0f, 0.0f});
    TST_FakeBody* trailB = Body(BRISEL_BUCKET_TRAILS, {0.0f, 2.0f, 0.0f});
    TST_FakeBody* hidden = Body(BRISEL_BUCKET_NONE, {0.0f, 3.0f, 0.0f});
    // A bucket of -1 lies outside the buckets and is never filed, like BRISEL_BUCKET_NONE.
    TST_FakeBody* negative = Body(-1, {0.0f, 3.0f, 0.0f});
    TST_FakeBody* terrain = Body(BRISEL_BUCKET_TERRAIN, {0.0f, 4.0f, 0.0f});
    TST_FakeBody* solid = Body(BRISEL_BUCKET_SOLID, {0.0f, 5.0f, 0.0f});
    // This body is only added as a permanent body below.
    TST_FakeBody* trailA = Body(BRISEL_BUCKET_TRAILS, {0.0f, 6.0f, 0.0f}, false);
    m_renderer->AddPermanentBody(trailA);
    m_scene->camera->visible.push_back(nullptr);  // the camera leaves out what it has not
    Frame(2.5f);

    // Buckets draw in a fixed order (solid, terrain, trails, cockpit) whatever their distances.
    // trailA lies further out than trailB (6 against 2) yet draws first, because permanent bodies
    // come first.
    const std::vector<const TST_FakeBody*> expected = {solid, terrain, trailA, trailB, cockpit};
    EXPECT_EQ(expected, m_drawn);
    // Every filed body is brought to the frame time once; the others are never asked.
    for (const TST_FakeBody* body : {solid, terrain, trailA, trailB, cockpit})
        EXPECT_EQ(std::vector<f32>{2.5f}, body->times);
    EXPECT_TRUE(hidden->times.empty());
    EXPECT_TRUE(negative->times.empty());
    EXPECT_EQ(512, m_scene->camera->capacity);
    EXPECT_EQ(std::vector<f32>{2.5f}, m_scene->camera->times);
}

TEST_F(RendererTest, ABucketTakes256BodiesAFrameAndTheOthersAreUnaffected)
{
    std::vector<TST_FakeBody*> halos;
    for (s32 i = 0; i < 257; ++i)
        halos.push_back(Body(BRISEL_BUCKET_HALOS, {0.0f, 1.0f + (f32)i, 0.0f}));
    TST_FakeBody* flare = Body(BRISEL_BUCKET_FLARES, {0.0f, 1.0f, 0.0f});
    Frame();
    // That is 256 halos plus the flare. The halo left out is the 257th, at y 257 and so the
    // furthest.
    ASSERT_EQ(257u, m_drawn.size());
    for (s32 i = 0; i < 256; ++i)
        EXPECT_EQ(halos[(size_t)i], m_drawn[(size_t)i]);
    EXPECT_EQ(flare, m_drawn.back());
}

TEST_F(RendererTest, TheTerrainBucketFollowsItsFlag)
{
    TST_FakeBody* terrain = Body(BRISEL_BUCKET_TERRAIN, {0.0f, 4.0f, 0.0f});
    TST_FakeBody* plant = Body(BRISEL_BUCKET_PLANTS, {0.0f, 4.0f, 0.0f});
    // The default flags are fog and terrain. With terrain off, the terrain bucket is skipped while
    // plants in another bucket still draw.
    EXPECT_EQ((u32)(Brisel_Renderer::FLAG_FOG | Brisel_Renderer::FLAG_TERRAIN), m_renderer->GetRenderFlags());
    m_renderer->SetRenderFlags(Brisel_Renderer::FLAG_FOG);
    Frame();
    EXPECT_EQ(std::vector<const TST_FakeBody*>{plant}, m_drawn);
    m_drawn.clear();
    m_renderer->SetRenderFlags(Brisel_Renderer::FLAG_FOG | Brisel_Renderer::FLAG_TERRAIN);
    Frame();
    EXPECT_EQ((std::vector<const TST_FakeBody*>{terrain, plant}), m_drawn);
}

TEST_F(RendererTest, TheFrameNeedsARootAndACamera)
{
    // A node named "camera" that is no camera.
    delete m_scene->camera;
    // The node has the camera's name but a plain node type, so the frame rejects it with the same
    // message as for no camera at all.
    NOD_Node* impostor = new NOD_Node();
    impostor->SetName("camera");
    m_scene->root->AddSon(impostor);
    EXPECT_FATAL(Frame(), "Brisel_Renderer::Render()", "no camera or wrong camera node type");
    // With the impostor gone there is no node named camera, which is fatal in the same words.
    delete impostor;
    EXPECT_FATAL(Frame(), "Brisel_Renderer::Render()", "no camera or wrong camera node type");

    NOD_Node* root = NOD_Node::GetRoot();
    // The camera is also missing here, so the "no root node" message shows that the root is
    // checked first.
    NOD_Node::SetRoot(nullptr);
    EXPECT_FATAL(Frame(), "Brisel_Renderer::Render()", "no root node");
    NOD_Node::SetRoot(root);
    // The camera was deleted above, so the scene's pointer to it is cleared.
    m_scene->camera = nullptr;
}

TEST_F(RendererTest, WithoutTheCastsNoNodeIsACamera)
{
    // SetCasts returns the casts it replaced, which are put back afterwards. With
    // default-constructed casts even the real camera node is not recognised.
    const Brisel_SceneCasts installed = Brisel_Scene::SetCasts(Brisel_SceneCasts());
    EXPECT_FATAL(Frame(), "Brisel_Renderer::Render()", "no camera or wrong camera node type");
    Brisel_Scene::SetCasts(installed);
}

TEST_F(RendererTest, ConsoleThenHudAfterTheSceneAndMissingOnesAreSkipped)
{
    std::vector<std::string> order;
    TST_FakeBody* body = Body(BRISEL_BUCKET_COCKPIT, {0.0f, 1.0f, 0.0f});
    // The callbacks record the draw order; the cockpit body is the only filed body.
    body->onRender = [&] { order.push_back("body"); };
    Frame();  // neither exists yet
    EXPECT_EQ(std::vector<std::string>{"body"}, order);

    order.clear();
    TST_FakeScreenNode* hud = m_scene->AddScreen("hud");
    TST_FakeScreenNode* console = m_scene->AddScreen("console");
    console->onRender = [&] { order.push_back("console"); };
    // The head-up display draws after the console and before EndScene, so it is still inside the
    // frame's scene.
    hud->onRender = [&] {
        order.push_back("hud");
        EXPECT_EQ(0u, m_fake.Count("EndScene"));
    };
    // Forgetting the record makes EndScene and Present count this frame only: once each.
    m_fake.Forget();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"body", "console", "hud"}), order);
    EXPECT_EQ(1u, m_fake.Count("EndScene"));
    EXPECT_EQ(1u, m_fake.Count("Present"));
}

TEST_F(RendererTest, TheClearShowsTheSkyUnlessWireframeOrBlack)
{
    struct Case
    {
        const char* name;
        u32 flags;
        u32 target;  // the colour buffer is cleared too
        u32 color;
        size_t draws;  // the sky's, as nothing else is in the frame
        u32 fillMode;
    };
    const u32 base = Brisel_Renderer::FLAG_FOG | Brisel_Renderer::FLAG_TERRAIN;
    // Only the sky case leaves the colour buffer uncleared and draws the sky. Wireframe clears
    // with 0x40 and disables textures, and black clears with 0 and keeps fill mode 3. With both
    // flags, black decides the colour while wireframe still sets fill mode 2.
    const Case cases[] = {
        {"sky", base, 0, 0, 1, 3},
        {"wireframe", base | Brisel_Renderer::FLAG_WIREFRAME, 1, 0x40, 0, 2},
        {"black", base | Brisel_Renderer::FLAG_BLACK, 1, 0, 0, 3},
        {"black wins", base | Brisel_Renderer::FLAG_BLACK | Brisel_Renderer::FLAG_WIREFRAME, 1, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_renderer->SetRenderFlags(c.flags);
        m_fake.Forget();
        Frame();
        const std::vector<std::string> clears = m_fake.Matching("Clear ");
        ASSERT_EQ(1u, clears.size());
        u32 flags = 0;
        u32 color = 0;
        // The fake logs a clear as "Clear <flags> 0x<colour>". Bit 1 of the flags is the colour
        // target and bit 2 the depth.
        ASSERT_EQ(2, std::sscanf(clears[0].c_str(), "Clear %u 0x%x", &flags, &color)) << clears[0];
        EXPECT_EQ(c.target, flags & 1u);
        EXPECT_NE(0u, flags & 2u);  // the depth always
        EXPECT_EQ(c.color, color);
        EXPECT_EQ(c.draws, Draws());
        u32 fillMode = 0;
        SITO_DISPLAY->GetRenderState(DSP_RS_FILLMODE, &fillMode);
        EXPECT_EQ(c.fillMode, fillMode);
        // Textures are disabled exactly when the fill mode is 2.
        EXPECT_EQ(c.fillMode == 2 ? 1u : 0u, SITO_DISPLAY->AreTexturesDisabled());
    }
}

TEST_F(RendererTest, FillModeMessageSetsAndClearsWireframeOnly)
{
    const u32 base = m_renderer->GetRenderFlags();
    // Modes 1 and 2 both set only the wireframe flag, and mode 0 clears it. The fog and terrain
    // flags set before are kept throughout.
    m_renderer->SetFillMode(1);
    EXPECT_EQ(base | Brisel_Renderer::FLAG_WIREFRAME, m_renderer->GetRenderFlags());
    m_renderer->SetFillMode(2);
    EXPECT_EQ(base | Brisel_Renderer::FLAG_WIREFRAME, m_renderer->GetRenderFlags());
    m_renderer->SetFillMode(0);
    EXPECT_EQ(base, m_renderer->GetRenderFlags());
}

TEST_F(RendererTest, PermanentBodiesAreRemovedByMovingTheLastIn)
{
    TST_FakeBody* a = Body(BRISEL_BUCKET_GUNS, {}, false);
    TST_FakeBody* b = Body(BRISEL_BUCKET_GUNS, {}, false);
    TST_FakeBody* c = Body(BRISEL_BUCKET_GUNS, {}, false);
    TST_FakeBody* stranger = Body(BRISEL_BUCKET_GUNS, {}, false);
    // Adding returns the body that was added.
    EXPECT_EQ(a, m_renderer->AddPermanentBody(a));
    m_renderer->AddPermanentBody(b);
    m_renderer->AddPermanentBody(c);

    // A body never added is not found: the call returns null and leaves the list unchanged.
    EXPECT_EQ(nullptr, m_renderer->RemovePermanentBody(stranger));
    ASSERT_EQ(3, m_renderer->GetPermanentBodyCount());
    EXPECT_EQ(a, m_renderer->GetPermanentBody(0));

    // Removing the first of three moves the last, c, into its slot, giving c, b. A second removal
    // of a finds nothing.
    EXPECT_EQ(a, m_renderer->RemovePermanentBody(a));
    ASSERT_EQ(2, m_renderer->GetPermanentBodyCount());
    EXPECT_EQ(c, m_renderer->GetPermanentBody(0));
    EXPECT_EQ(b, m_renderer->GetPermanentBody(1));
    EXPECT_EQ(nullptr, m_renderer->RemovePermanentBody(a));

    // Permanent bodies draw in their array order, so c before b.
    Frame();
    EXPECT_EQ((std::vector<const TST_FakeBody*>{c, b}), m_drawn);
}

TEST_F(RendererTest, The33rdPermanentBodyIsFatal)
{
    // The array holds 32 bodies; the 33rd is fatal and is not added.
    for (s32 i = 0; i < 32; ++i)
        m_renderer->AddPermanentBody(Body(BRISEL_BUCKET_GUNS, {}, false));
    EXPECT_FATAL(m_renderer->AddPermanentBody(Body(BRISEL_BUCKET_GUNS, {}, false)),
                 "Brisel_Renderer::AddPermanentBody()", "array overflow");
    EXPECT_EQ(32, m_renderer->GetPermanentBodyCount());
}

TEST_F(RendererTest, CausticFramesRunAt24PerSecondAndWrap)
{
    // The caustic set has four textures.
    const FX_TextureSet* set = m_resources->GetTextureSet(m_renderer->GetCausticHandle());
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(4, set->GetCount());
    struct Case
    {
        f32 time;
        s32 frame;
    };
    // The frame is the time times 24, truncated, modulo 4. So 2.5 / 24 gives frame 2, 4 / 24 wraps
    // to 0, 5 / 24 gives 1, and 10 s gives 240, which is 0 modulo 4.
    const Case cases[] = {{0.0f, 0},         {1.0f / 24.0f, 1}, {2.5f / 24.0f, 2},
                          {4.0f / 24.0f, 0}, {5.0f / 24.0f, 1}, {10.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Frame(c.time);
        const s32 id = set->GetID(c.frame);
        // The terrain, object and prelit object passes all take the same frame's id.
        EXPECT_EQ(id, m_renderer->GetTerrainPass()->causticTexture);
        EXPECT_EQ(id, m_renderer->GetObjectPass()->causticTexture);
        EXPECT_EQ(id, m_renderer->GetObjectPrelitPass()->causticTexture);
    }
}

TEST_F(RendererTest, CausticPairsGoToTheirPasses)
{
    // Each pair is the tiling, then the height factor. The terrain pass takes the terrain pair and
    // both object passes the object pair; the building pair of 9 shows in neither.
    m_renderer->SetCausticTerrain(0.25f, 2.0f);
    m_renderer->SetCausticObject(0.125f, 3.0f);
    m_renderer->SetCausticBuilding(9.0f, 9.0f);
    Frame();
    const REB_PlanarProjection& terrain = m_renderer->GetTerrainPass()->causticRecord;
    EXPECT_EQ(0.25f, terrain.tiling);
    EXPECT_EQ(2.0f, terrain.heightFactor);
    for (const REB_PlanarProjection* record :
         {&m_renderer->GetObjectPass()->causticRecord, &m_renderer->GetObjectPrelitPass()->causticRecord}) {
        // The object records keep their origins at 0.
        EXPECT_EQ(0.0f, record->originU);
        EXPECT_EQ(0.0f, record->originV);
        EXPECT_EQ(0.125f, record->tiling);
        EXPECT_EQ(3.0f, record->heightFactor);
    }
}

TEST_F(RendererTest, CreateDisplaySetsUpPassesFogAndTheCausticSet)
{
    // CreateDisplay sizes the display's texture table to the renderer's constant.
    EXPECT_EQ(Brisel_Renderer::TEXTURE_TABLE_SIZE, SITO_DISPLAY->GetTextureTableSize());
    EXPECT_EQ(640, m_renderer->GetConfiguration().width);  // the display's mode, not the file's
    EXPECT_EQ(480, m_renderer->GetConfiguration().height);
    EXPECT_EQ(32, m_renderer->GetConfiguration().depth);
    // Terrain gets detail, light map and fog; both object passes get bump mapping only.
    EXPECT_EQ((u32)(REP_TERRAIN_DETAIL | REP_TERRAIN_LIGHTMAP | REP_TERRAIN_FOG), m_renderer->GetTerrainPass()->flags);
    EXPECT_EQ((u32)REP_OBJECT_BUMP, m_renderer->GetObjectPass()->flags);
    EXPECT_EQ((u32)REP_OBJECT_BUMP, m_renderer->GetObjectPrelitPass()->flags);
    EXPECT_EQ(0.5f, m_renderer->GetObjectPass()->fogFactor);
    // The clear pass uses the renderer's own fog layer.
    EXPECT_EQ(m_renderer->GetFogLayer(), m_renderer->GetClearPass()->fogLayer);
    // Creating the display takes one reference on the caustic set.
    EXPECT_EQ(1, m_resources->GetReferences(m_renderer->GetCausticHandle()));
    EXPECT_EQ(0u, m_renderer->HasFog4444());
    // Every logo slot starts empty, at -1.
    for (s32 i = 0; i < Brisel_Renderer::LOGO_COUNT; ++i)
        EXPECT_EQ(-1, m_renderer->GetLogo(i));

    // The renderer gives its reference back.
    const s32 handle = m_renderer->GetCausticHandle();
    // Deleting the renderer gives back its caustic reference and clears the instance that Get()
    // returns.
    delete m_renderer;
    // The pointer is cleared because the renderer it held is deleted.
    m_renderer = nullptr;
    EXPECT_EQ(0, m_resources->GetReferences(handle));
    EXPECT_EQ(nullptr, Brisel_Renderer::Get());
}

TEST_F(RendererTest, ThePixelShaderChoiceNeedsTheDeviceToo)
{
    // The program's choice of pixel shaders takes effect on the next CreateDisplay, and only for
    // the terrain and object passes; the prelit object pass stays without.
    Brisel_GetProgramData().display.pixelShaders = 1;
    m_renderer->CreateDisplay();
    EXPECT_NE(0u, m_renderer->GetTerrainPass()->flags & REP_TERRAIN_PIXELSHADER);
    EXPECT_NE(0u, m_renderer->GetObjectPass()->flags & REP_OBJECT_PIXELSHADER);
    EXPECT_EQ(0u, m_renderer->GetObjectPrelitPass()->flags & REP_OBJECT_PIXELSHADER);
    // Still one reference on the caustic set after building the scene twice.
    EXPECT_EQ(1, m_resources->GetReferences(m_renderer->GetCausticHandle()));
}

class NoPixelShaderTest : public RendererTest
{
protected:
    void SetUp() override
    {
        // The capabilities are set before the base setup creates the display, so the renderer sees
        // a device with pixel shader version 0.
        m_fake.caps.pixelShaderVersion = 0;
        RendererTest::SetUp();
    }
};

TEST_F(NoPixelShaderTest, ThePixelShaderChoiceIsIgnoredWithoutThem)
{
    Brisel_GetProgramData().display.pixelShaders = 1;
    m_renderer->CreateDisplay();
    EXPECT_EQ(0u, m_renderer->GetTerrainPass()->flags & REP_TERRAIN_PIXELSHADER);
    EXPECT_EQ(0u, m_renderer->GetObjectPass()->flags & REP_OBJECT_PIXELSHADER);
}

TEST_F(RendererTest, AMissingCausticSetStopsWithTheCacheText)
{
    // A fresh renderer has made no display yet, so its CreateDisplay must load the caustic set,
    // whose file is removed next.
    delete m_renderer;
    m_renderer = new Brisel_Renderer();
    std::remove("vfx/tex/caustic/caustic.tse");
    // The message gives the path with backslashes, although the file was removed by its
    // forward-slash name.
    EXPECT_FATAL(m_renderer->CreateDisplay(), "CON_Cache::Allocate() file not found", "vfx\\tex\\caustic\\caustic.tse");
}

TEST_F(RendererTest, ConfigurationIsReadWithTheMenuBudgetAndAtLeastOnePlantDivisor)
{
    // A plant divisor of 0 is raised to 1 and logged, while a plankton value of -1 is kept as it
    // is.
    m_data.renderPlankton = -1;
    m_data.renderPlants = 0;
    m_dir.Write("ini/display.des", TST_DisplayDes(m_data));
    // The budget comes from the program's menu setting of 32 megabytes, in bytes: 32 << 20 =
    // 33554432.
    Brisel_GetProgramData().display.textureMegabytes = 32;
    m_renderer->ReadConfiguration("ini\\display.des");
    const Brisel_DisplayConfiguration& c = m_renderer->GetConfiguration();
    EXPECT_EQ(800, c.width);
    EXPECT_EQ(600, c.height);
    EXPECT_EQ(16, c.depth);
    EXPECT_EQ(8192, c.textureCacheSize);
    EXPECT_EQ(1, c.useMipMap);
    EXPECT_EQ(0, c.useCompressedTextures);
    EXPECT_EQ(1, c.renderRays);
    EXPECT_EQ(-1, c.renderPlankton);
    EXPECT_EQ(1, c.renderPlants);
    EXPECT_EQ(32 << 20, m_renderer->GetTextureBudget());
    EXPECT_NE(std::string::npos, m_dir.Read("log.txt").find("RenderPlants 0 taken as 1"));
}

TEST_F(RendererTest, MissingConfigurationFileSectionOrKeyIsFatal)
{
    // Each failure has its own message: no file, a file without a Display section, and a Display
    // section whose first missing key is UseCompressedTextures.
    EXPECT_FATAL(m_renderer->ReadConfiguration("ini\\other.des"), "Brisel_Renderer::ReadConfiguration() file not found",
                 "ini\\other.des");
    m_dir.Write("ini/other.des", "[Video]\n{\n    Width = 640\n}\n");
    EXPECT_FATAL(m_renderer->ReadConfiguration("ini\\other.des"), "DES FILE ERROR",
                 "(Brisel_Renderer::ReadConfiguration()): Get [\"Display\"] in file \"ini\\other.des\" failed");
    m_dir.Write("ini/other.des", "[Display]\n{\n    Width = 640\n    Height = 480\n    Depth = 32\n"
                                 "    Texturecachesize = 1\n    UseMipMap = 1\n}\n");
    EXPECT_FATAL(m_renderer->ReadConfiguration("ini\\other.des"), "DesFile Error",
                 "data \"UseCompressedTextures\" not found in file \"ini\\other.des\"");
}

TEST_F(RendererTest, StatisticsResetToTheirSentinelsAndZeroTheDisplayCounters)
{
    // Nonzero counters show that the reset zeroes the display's own counters too.
    SITO_DISPLAY->GetFrameCounters().triangles = 5;
    SITO_DISPLAY->GetFrameCounters().textureBinds = 6;
    m_renderer->ResetStatistics();
    const Brisel_Statistics& s = m_renderer->GetStatistics();
    // Minimums start at their largest value and maxFps at FLT_MIN, so the first frame or sample
    // replaces each of them.
    EXPECT_EQ(0xFFFFFFFFu, s.minPolygonsPerFrame);
    EXPECT_EQ(0xFFFFFFFFu, s.minPolygonsPerSecond);
    EXPECT_EQ(FLT_MAX, s.minFps);
    EXPECT_EQ(FLT_MIN, s.maxFps);
    EXPECT_EQ(0u, s.numFrames);
    EXPECT_EQ(0.0f, s.fpsSampleCount);
    EXPECT_EQ(0u, SITO_DISPLAY->GetFrameCounters().triangles);
    EXPECT_EQ(0u, SITO_DISPLAY->GetFrameCounters().textureBinds);
}

TEST_F(RendererTest, EachFrameCopiesAndZeroesTheDisplayCounters)
{
    // The head-up display is the last to draw: what the counters hold then is the frame's.
    TST_FakeScreenNode* hud = m_scene->AddScreen("hud");
    // In the first frame the head-up display leaves 70 triangles and a set of binds in the
    // counters; in the second, only 30 triangles.
    hud->onRender = [] {
        DSP_FrameCounters& counters = SITO_DISPLAY->GetFrameCounters();
        counters.triangles = 70;
        counters.textureBinds = 1;
        counters.streamBinds = 2;
        counters.indexBufferBinds = 3;
        counters.pixelShaderChanges = 4;
        counters.vertexShaderChanges = 5;
    };
    m_renderer->ResetStatistics();
    Frame();
    hud->onRender = [] { SITO_DISPLAY->GetFrameCounters().triangles = 30; };
    Frame();
    const Brisel_Statistics& s = m_renderer->GetStatistics();
    // Two frames give 70 + 30 = 100 polygons, 30 in this frame, and the minimum and maximum of the
    // two.
    EXPECT_EQ(2u, s.numFrames);
    EXPECT_EQ(100u, s.numPolygons);
    EXPECT_EQ(30u, s.polygonsThisFrame);
    EXPECT_EQ(30u, s.minPolygonsPerFrame);
    EXPECT_EQ(70u, s.maxPolygonsPerFrame);
    // The counters were zeroed after the first frame and the second callback set no binds, so the
    // copied stream binds are 0.
    EXPECT_EQ(0u, s.streamBinds);  // the second frame's
    // After each frame the display counters are zeroed again.
    EXPECT_EQ(0u, SITO_DISPLAY->GetFrameCounters().triangles);

    hud->onRender = [] {
        DSP_FrameCounters& counters = SITO_DISPLAY->GetFrameCounters();
        counters.textureBinds = 1;
        counters.streamBinds = 2;
        counters.indexBufferBinds = 3;
        counters.pixelShaderChanges = 4;
        counters.vertexShaderChanges = 5;
    };
    Frame();
    // The third frame's binds are copied as they were set.
    EXPECT_EQ(2u, s.streamBinds);
    EXPECT_EQ(3u, s.indexBufferBinds);
    EXPECT_EQ(4u, s.pixelShaderChanges);
    EXPECT_EQ(5u, s.vertexShaderChanges);
    EXPECT_EQ(1u, s.textureBinds);
}

TEST_F(RendererTest, SamplesComeOncePerSecondOfFramesAndCountTheirPolygons)
{
    TST_FakeScreenNode* hud = m_scene->AddScreen("hud");
    // Every frame draws 10 triangles through the head-up display.
    hud->onRender = [] { SITO_DISPLAY->GetFrameCounters().triangles = 10; };
    TST_ManualClock clock;
    clock.Set(0.0);
    m_renderer->ResetStatistics();
    const Brisel_Statistics& s = m_renderer->GetStatistics();
    // Frames of 0.3 s: the first sample at 1.2 s, the next at 2.4 s, four frames each.
    for (s32 frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(frame);
        // The clock is set absolutely, so frame n ends at n × 0.3 s: frame 4 at 1.2 s and frame 8
        // at 2.4 s.
        clock.Set((f64)frame * 0.3);
        Frame();
        // There is no sample before frame 4. Frames 4 to 7 see one sample, and frame 8 sees two.
        const f32 samples = frame < 4 ? 0.0f : frame < 8 ? 1.0f : 2.0f;
        EXPECT_EQ(samples, s.fpsSampleCount);
        if (frame < 4) {
            EXPECT_EQ(FLT_MAX, s.minFps);
            EXPECT_EQ(FLT_MIN, s.maxFps);
            EXPECT_EQ(0u, s.polygonsPerSecond);
        } else {
            // Each sample holds four frames of 10 triangles, 40 polygons, at 4 / 1.2 ≈ 3.33 frames
            // a second.
            EXPECT_EQ(40u, s.polygonsPerSecond);
            EXPECT_NEAR(4.0 / 1.2, s.fps, 0.01);
            EXPECT_NEAR(4.0 / 1.2, s.avgFps, 0.01);
            EXPECT_EQ(40u, s.minPolygonsPerSecond);
            EXPECT_EQ(40u, s.maxPolygonsPerSecond);
        }
        EXPECT_EQ(10u, s.minPolygonsPerFrame);
    }
    // These are the totals at the last sample: eight frames and 80 polygons.
    EXPECT_EQ(8u, s.framesAtSample);
    EXPECT_EQ(80u, s.polygonsAtSample);
}

TEST_F(RendererTest, ARunJustAfterAResetCountsTheUndrawnFramesOfThatSecondAndThenDraws)
{
    TST_ManualClock clock;
    Frame();
    // One frame before the reset measures how many polygons a drawn frame counts.
    const u32 drawn = m_renderer->GetStatistics().polygonsThisFrame;  // what a frame draws
    ASSERT_LT(0u, drawn);

    // The focus comes back after 20 s in the menu; 0.2 s later a run sets the clock back to 0
    // and starts its statistics.
    const u64 second = (u64)OS_GetTickFrequency();
    clock.Set(20.0);
    // Releasing and reallocating the display's resources starts the second in which nothing draws.
    SITO_DISPLAY->OS_ReleaseResources();
    SITO_DISPLAY->OS_ReAllocateResources();
    // The 0.2 s passed here counts toward that second. With frames 0.3 s apart, the third comes
    // 0.2 + 3 × 0.3 = 1.1 s after the reallocation.
    clock.PassTicks(second / 5);
    clock.Set(0.0);
    m_renderer->ResetStatistics();
    // Frames 0.3 s apart: the third, 1.1 s after the reset, ends the pause; from the fourth on
    // every frame draws.
    const Brisel_Statistics& s = m_renderer->GetStatistics();
    for (s32 frame = 1; frame <= 8; ++frame) {
        SCOPED_TRACE(frame);
        clock.PassTicks(second * 3 / 10);
        Frame();
        // Frames 1 to 3 count no polygons; from frame 4 on, each counts the measured amount.
        EXPECT_EQ(frame <= 3 ? 0u : drawn, s.polygonsThisFrame);
    }
    EXPECT_EQ(8u, s.numFrames);
    // Frames 4 to 8 make five drawn frames.
    EXPECT_EQ(5 * drawn, s.numPolygons);
    // The undrawn frames still count as frames, so the minimum per frame is 0.
    EXPECT_EQ(0u, s.minPolygonsPerFrame);
    EXPECT_EQ(drawn, s.maxPolygonsPerFrame);
    // Samples at 1.2 s (one drawn frame) and 2.4 s (four), four frames each.
    EXPECT_EQ(drawn, s.minPolygonsPerSecond);
    EXPECT_EQ(4 * drawn, s.maxPolygonsPerSecond);
    // Both samples have four frames over 1.2 s, so the frame rate is 4 / 1.2 in each.
    EXPECT_EQ(2.0f, s.fpsSampleCount);
    EXPECT_NEAR(4.0 / 1.2, s.minFps, 0.01);
    EXPECT_NEAR(4.0 / 1.2, s.maxFps, 0.01);
    EXPECT_NEAR(4.0 / 1.2, s.avgFps, 0.01);
}

TEST_F(RendererTest, LogosAreDrawnWhereTheyBelongWithBlendingAlpha)
{
    // Logos are on by default.
    EXPECT_EQ(1u, m_renderer->DrawsLogos());
    m_renderer->SetLogos("vfx\\tex\\logo\\a", nullptr, "vfx\\tex\\logo\\c", "vfx\\tex\\logo\\d", "vfx\\tex\\logo\\e");
    // A null name leaves its slot at -1.
    EXPECT_EQ(-1, m_renderer->GetLogo(1));
    const s32 a = m_renderer->GetLogo(0);
    // Registering the same name with 32 returns the id the logo already holds.
    EXPECT_EQ(a, m_resources->names.RegisterTextureName("vfx\\tex\\logo\\a", 32));
    Frame();
    EXPECT_EQ(5u, Draws());  // the sky and four logos
    // The last logo: 320, 576 and blending alpha 192 in c6.w.
    EXPECT_NEAR(192.0f / 255.0f, REP_VertexShaderConstants[6][3], 1e-6f);
    EXPECT_NEAR(320.5f * 2.0f / 640.0f - 1.0f, REP_VertexShaderConstants[2][3], 1e-6f);
}

TEST_F(RendererTest, EachLogoHasItsPlaceAndSize)
{
    // One logo at a time, so that the overlay constants after the frame are that logo's: in the
    // 640 x 480 virtual screen, c2.w and c3.w the quad's centre (half a pixel in), c2.x and c3.z
    // its size.
    struct Case
    {
        f32 x, y, width, height;
    };
    // The four corner logos are 96 square, 64 from the edges; the fifth is 256 square, centred at
    // x 320.
    const Case places[Brisel_Renderer::LOGO_COUNT] = {
        {64.0f, 64.0f, 96.0f, 96.0f},  {576.0f, 64.0f, 96.0f, 96.0f},    {576.0f, 416.0f, 96.0f, 96.0f},
        {64.0f, 416.0f, 96.0f, 96.0f}, {320.0f, 576.0f, 256.0f, 256.0f},
    };
    for (s32 i = 0; i < Brisel_Renderer::LOGO_COUNT; ++i) {
        SCOPED_TRACE(i);
        // Only slot i gets a name; the others stay null.
        const char* names[Brisel_Renderer::LOGO_COUNT] = {};
        names[i] = "vfx\\tex\\logo\\one";
        m_renderer->SetLogos(names[0], names[1], names[2], names[3], names[4]);
        m_fake.Forget();
        Frame();
        EXPECT_EQ(2u, Draws());  // the sky and the logo
        const Case& place = places[i];
        const auto& c = REP_VertexShaderConstants;
        // For logo 0, c2.w is (64.5 × 2 / 640) - 1 = -0.7984375, and c2.x is its width, 96 × 2 /
        // 640 = 0.3.
        EXPECT_NEAR((place.x + 0.5f) * 2.0f / 640.0f - 1.0f, c[2][3], 1e-6f);
        EXPECT_NEAR(1.0f - (place.y + 0.5f) * 2.0f / 480.0f, c[3][3], 1e-6f);
        EXPECT_NEAR(place.width * 2.0f / 640.0f, c[2][0], 1e-6f);
        EXPECT_NEAR(place.height * 2.0f / 480.0f, c[3][2], 1e-6f);
    }
}

class NoLogoTest : public RendererTest
{
protected:
    // The first switch only contains -nologo, yet it still counts, since the option is found
    // anywhere in the command line text.
    NoLogoTest() { m_commandLine = "-window-nologo -fullscreen"; }
};

TEST_F(NoLogoTest, NologoAnywhereOnTheCommandLineDrawsNone)
{
    EXPECT_EQ(0u, m_renderer->DrawsLogos());
    // Setting logos afterwards does not bring them back.
    m_renderer->SetLogos("a", "b", "c", "d", "e");
    Frame();
    EXPECT_EQ(1u, Draws());  // the sky only
}

TEST_F(RendererTest, FogTexturesAlternateAndThePassesDrawTheOneJustWritten)
{
    // Both exist from CreateDisplay on (the fixture's frames would stop otherwise), and every
    // LoadTextures makes them again.
    m_renderer->LoadTextures();
    // Two calls make four creations, two each.
    m_renderer->LoadTextures();
    EXPECT_EQ(4u, m_fake.Count("CreateTexture 64 64 1 "));
    for (s32 frame = 0; frame < 3; ++frame) {
        Frame();
        // The current fog texture alternates between 757 and 756 from frame to frame, starting at
        // 757 in this loop. The object pass also gets the other one, found by flipping the lowest
        // bit.
        const s32 expected = frame % 2 == 0 ? 757 : 756;
        EXPECT_EQ(expected, m_renderer->GetCurrentFogTexture());
        EXPECT_EQ(expected, m_renderer->GetObjectPass()->fogTexture);
        EXPECT_EQ(expected ^ 1, m_renderer->GetObjectPass()->otherFogTexture);
        EXPECT_EQ(expected, m_renderer->GetClearPass()->fogTexture);
        EXPECT_EQ(expected, m_renderer->GetTerrainPass()->fogTexture);
        EXPECT_EQ(expected, m_renderer->GetPlantPass()->fogTexture);
        EXPECT_EQ(expected, m_renderer->GetTrailPass()->fogTexture);
    }
}

// A layer's colour is the layer index times 4 in the red byte over fixed green 0x20 and blue 0x40,
// opaque; layer 3, for example, gives 0xFF0C2040.
u32 LayerColor(s32 _layer) { return 0xFF000000u | (u32)(_layer * 4) << 16 | 0x2040u; }

TEST_F(RendererTest, FogFollowsTheLayersAtTheEyeAndItsDensityCurve)
{
    // Without layers: no colour, no density.
    Frame();
    // With no fog loaded the clear pass gets density 0 and the fog map holds zeros.
    EXPECT_EQ(0.0f, m_renderer->GetClearPass()->fogDensity);
    EXPECT_EQ(0u, m_renderer->GetFogMap()[10][10]);

    m_dir.Write("fog/sea.fog", TOOL_FogBytes(TOOL_MakeFog(4, -10.0f, 1.0f, 1.0f, &LayerColor)));
    // The density curve is an 8 by 1 image whose alpha rises by 32 per column, from 0 to 224.
    TOOL_TGA density = TOOL_MakeTGA(8, 1, 32, 0);
    for (s32 x = 0; x < 8; ++x)
        density.pixels[(size_t)x] = (u32)(x * 32) << 24;
    m_dir.Write("fog/sea.tga", TOOL_TGABytes(density));
    m_renderer->LoadFog("fog\\sea");
    // The first value becomes the passes' fog factor, 0.75, as checked below.
    m_renderer->SetFog(0.75f, 0.25f);
    MAT_Matrix34 eye;
    eye.r.SetDiagonal(1.0f);
    // The eye sits at z 12.5 with an identity rotation, the height at which the probe is evaluated
    // below.
    eye.t = {0.0f, 0.0f, 12.5f};
    m_scene->camera->camera.SetTransform(eye);
    Frame();

    REM_FogLayer probe;  // the same files evaluated on their own
    probe.LoadFromFile("fog/sea.fog");
    probe.LoadDensityFile("fog/sea.tga");
    // A positive density keeps the equality checks below from passing on zeros alone.
    const f32 density12 = probe.Density(12.5f);
    EXPECT_GT(density12, 0.0f);
    EXPECT_EQ(density12, m_renderer->GetClearPass()->fogDensity);
    EXPECT_EQ(density12, m_renderer->GetObjectPass()->fogDensity);
    EXPECT_EQ(density12, m_renderer->GetTerrainPass()->fogDensity);
    EXPECT_EQ(0.75f, m_renderer->GetObjectPass()->fogFactor);
    EXPECT_EQ(0.75f, m_renderer->GetObjectPrelitPass()->fogFactor);
    EXPECT_EQ(0.75f, m_renderer->GetTerrainPass()->fogFactor);

    // The map the renderer should hold is a zeroed 64 by 64 map with the probe's layers blended in
    // at the same height.
    MOS_Map<u32> expected;
    expected.Reconstruct(64, 64);
    std::memset(expected.m_cells, 0, 64 * 64 * 4);
    probe.Blend(12.5f, expected);
    EXPECT_EQ(0, std::memcmp(expected.m_cells, m_renderer->GetFogMap().m_cells, 64 * 64 * 4));
    // A nonzero corner shows that the blend did write something.
    EXPECT_NE(0u, expected[0][0]);

    // The texture written by the next frame holds the map as A8R8G8B8.
    m_fake.Forget();
    // LoadTextures makes both fog textures again, and the next frame writes the one that is not
    // current.
    m_renderer->LoadTextures();
    const std::vector<std::string> created = m_fake.Matching("CreateTexture 64 64 1 ");
    ASSERT_EQ(2u, created.size());
    // If 756 is current, the next frame writes 757, the second texture created; otherwise it
    // writes the first.
    const DEV_Handle next = CreatedHandle(created[m_renderer->GetCurrentFogTexture() == 756 ? 1 : 0]);
    Frame();
    const std::vector<u8>& texels = Device().textures[next].memory[0];
    ASSERT_EQ(64u * 64u * 4u, texels.size());
    // The texture's bytes equal the map's cells byte for byte, each cell a 32-bit A8R8G8B8 value.
    EXPECT_EQ(0, std::memcmp(m_renderer->GetFogMap().m_cells, texels.data(), texels.size()));
    // Fog off: the map, and so the texture, is all zero.
    m_renderer->SetRenderFlags(m_renderer->GetRenderFlags() & ~(u32)Brisel_Renderer::FLAG_FOG);
    // Only the fog flag was cleared, and this frame zeroes the whole map.
    Frame();
    for (s32 y = 0; y < 64; ++y)
        for (s32 x = 0; x < 64; ++x)
            ASSERT_EQ(0u, m_renderer->GetFogMap()[y][x]);
}

TEST(RendererFogTest, The4444FormHonoursThePitchOfTheLock)
{
    // Each cell holds alpha 0x9F, red x × 4, green y × 4 and blue 0x3C, so the top nibble of every
    // channel is known.
    MOS_Map<u32> map;
    map.Reconstruct(64, 64);
    for (s32 y = 0; y < 64; ++y)
        for (s32 x = 0; x < 64; ++x)
            map[y][x] = 0x9Fu << 24 | (u32)(x * 4) << 16 | (u32)(y * 4) << 8 | 0x3Cu;
    const s32 pitch = 160;  // wider than the 128 bytes of a row
    // Filling with 0xEE makes any write into the gaps between rows visible.
    std::vector<u8> bits((size_t)pitch * 64, 0xEE);
    Brisel_Renderer::PackFog4444(map, bits.data(), pitch);
    for (s32 y = 0; y < 64; ++y) {
        for (s32 x = 0; x < 64; ++x) {
            u16 pixel = 0;
            std::memcpy(&pixel, &bits[(size_t)(y * pitch + x * 2)], 2);
            // Packing keeps the top four bits of each channel. For x 10, y 5: red 40 >> 4 = 2 and
            // green 20 >> 4 = 1, giving 0x9213.
            const u16 expected = (u16)(0x9 << 12 | ((x * 4) >> 4) << 8 | ((y * 4) >> 4) << 4 | 0x3);
            ASSERT_EQ(expected, pixel) << x << ", " << y;
        }
        // The bytes between the rows stay as they were.
        for (s32 b = 128; b < pitch; ++b)
            ASSERT_EQ(0xEE, bits[(size_t)(y * pitch + b)]);
    }
}

TEST_F(RendererTest, LoadTexturesBindsEveryNamedTextureBehindItsFolder)
{
    TOOL_Mesh source = TOOL_MeshGrid(1, 1, 1);
    // Each mesh file names its textures. geometry is a plain VEC_Mesh, the others are REB_Mesh
    // files, and lit is listed as a light mesh.
    source.materials[0].diffuseBitmap = "geometry";
    m_dir.Write("vfx/msh/geometry.msh", TOOL_MeshText(source));
    VEC_Mesh* geometry = new VEC_Mesh();
    geometry->Load("vfx\\msh\\geometry.msh");
    source.materials[0].diffuseBitmap = "hull";
    source.materials[0].bumpBitmap = "hullbump";
    m_dir.Write("vfx/msh/hull.msh", TOOL_MeshText(source));
    REB_Mesh* hull = new REB_Mesh();
    hull->LoadFromFile("vfx\\msh\\hull.msh");
    source.materials[0].bumpBitmap.clear();
    source.materials[0].diffuseBitmap = "near";
    m_dir.Write("vfx/msh/near.msh", TOOL_MeshText(source));
    REB_Mesh* near = new REB_Mesh();
    near->LoadFromFile("vfx\\msh\\near.msh");
    source.materials[0].diffuseBitmap = "lit";
    m_dir.Write("vfx/msh/lit.msh", TOOL_MeshText(source));
    REB_Mesh* lit = new REB_Mesh();
    lit->LoadFromFile("vfx\\msh\\lit.msh");
    TST_FakeDetailedMesh detailed;
    // The detailed mesh's first level is null and its second is near.
    detailed.meshes = {nullptr, near};
    // Null entries in the resource lists are passed over: only named textures are created.
    m_resources->meshes = {nullptr, geometry};
    m_resources->renderMeshes = {hull, nullptr};
    m_resources->detailed = {&detailed};
    m_resources->lightMeshes = {nullptr, nullptr, lit};
    // The light mesh folder is handed to the resources as given. The second folder is where light
    // mesh textures are looked up, as lit's file in dat/lmtex shows.
    m_renderer->SetLightCache("d:\\dat\\lmesh2\\", "dat\\lmtex\\");
    EXPECT_EQ("d:\\dat\\lmesh2\\", m_resources->lightMeshFolder);
    m_renderer->SetLogos("vfx\\tex\\logo\\brand", nullptr, nullptr, nullptr, nullptr);

    // Level files of 4 x 4 (level 2) for the names, each where its folder says.
    for (const char* file : {"vfx/tex/geometry", "vfx/tex/hull", "vfx/tex/hullbump", "vfx/tex/near", "vfx/tex/sky",
                             "dat/lmtex/lit", "vfx/tex/logo/brand"})
        WriteLevel2(m_dir, file);
    m_fake.Forget();
    // Seven 4 by 4 textures come from files: geometry, hull, hullbump, near, sky, lit and the
    // logo. The two 64 by 64 textures are the fog pair.
    m_renderer->LoadTextures();
    // Seven textures from files and the two fog textures.
    EXPECT_EQ(7u, m_fake.Count("CreateTexture 4 4 "));
    EXPECT_EQ(2u, m_fake.Count("CreateTexture 64 64 "));
    // Ids: the meshes' from 0 in registration order, light meshes' from 704.
    EXPECT_EQ(0u, geometry->parts[0].material.diffuseMap.textureId);
    EXPECT_EQ(1u, hull->GetMaterial(0)->material.diffuseMap.textureId);
    EXPECT_EQ(2u, hull->GetMaterial(0)->material.detailMap.textureId);
    EXPECT_EQ(704u, lit->GetMaterial(0)->material.diffuseMap.textureId);
    Frame();

    // The resource lists are emptied before the meshes are deleted, so they hold no pointers to
    // freed meshes.
    m_resources->meshes.clear();
    m_resources->renderMeshes.clear();
    m_resources->detailed.clear();
    m_resources->lightMeshes.clear();
    delete geometry;
    delete hull;
    delete near;
    delete lit;
}

}  // namespace

namespace
{
// A body that is a node, as the scene's bodies are: the renderer counts it under its class (none:
// a class this program did not register) when what it draws meets the view.
class NodeBody final : public NOD_Node, public Brisel_Renderable
{
public:
    NodeBody(s16 _bucket, RTI_ClassDefinition* _class, std::function<void()> _draw)
        : m_class(_class), m_draw(std::move(_draw))
    {
        // renderBucket decides which list, if any, the frame files the body in.
        renderBucket = _bucket;
    }
    // Render runs the case's own drawing calls, so what the body draws is up to each case.
    void Render() override { m_draw(); }
    // Every such body stands 10 units ahead of the eye, in depth list 0.
    MAT_Vector3 GetWorldPositionAtTime(f32) override { return {0.0f, 10.0f, 0.0f}; }
    // Both class lookups return the one definition, which is null for the body of no registered
    // class.
    RTI_ClassDefinition* GetClassDefinition() const override { return m_class; }
    const RTI_ClassDefinition* GetDrawnClass() const override { return m_class; }

private:
    RTI_ClassDefinition* m_class;
    std::function<void()> m_draw;
};

size_t Occurrences(const std::string& _text, const std::string& _part)
{
    size_t count = 0;
    // The next search starts one past the last match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = _text.find(_part); at != std::string::npos; at = _text.find(_part, at + 1))
        ++count;
    return count;
}
// The second after a device reset draws nothing, and nothing in it counts as drawn: neither a
// body nor a particle description of its frames, nor of the frame whose Flip ends that second.
// Statistics reset with no frame drawn since log no drawn lines at all; once frames draw, they
// count and the lines come back.
TEST_F(RendererTest, OnlyFramesTheDisplayDrawsCountAsDrawnAndNoneLogsNoDrawnLines)
{
    TST_ManualClock clock;
    VEC_MeshPart part;
    TST_SquarePart(part, 1.0f);
    REB_Mesh square;
    square.Reconstruct(&part);
    // The class named TST_MeshAhead counts the body's frames.
    RTI_ClassDefinition meshClass("NOD_Node", "TST_MeshAhead", nullptr, sizeof(NodeBody));
    NodeBody body(BRISEL_BUCKET_SOLID, &meshClass, [&] {
        m_renderer->RenderMesh(&square, TST_At({0.0f, 10.0f, 0.0f}));
    });
    m_scene->camera->visible.push_back(&body);
    RTI_ClassDefinition emitterClass("NOD_Node", "TST_Emitter", nullptr, sizeof(NodeBody));
    Brisel_ParticleLook look;
    look.textureId = 1;
    for (VFX_KeyTrack* curve : {&look.red, &look.green, &look.blue, &look.alpha, &look.sizeCurve}) {
        curve->Allocate(2);
        curve->Fill(1.0f);
        curve->SetTiming(0.0f, 1.0f, VFX_KeyTrack::FLAG_CLAMP);
    }
    // The particle description counts under this class and under its drawnFile.
    look.drawnClass = &emitterClass;
    OS_StrCopyBounded(look.drawnFile, "vfx/osd/seen.osd", sizeof(look.drawnFile));
    TST_FakeParticles particles;
    Brisel_ParticleState particle;
    // An age rate of 0.01 keeps the particle's age below 0.02 over all six frames.
    particle.ageRate = 0.01f;
    particle.position = particle.previousPosition = {0.0f, 10.0f, 0.0f};
    particle.look = &look;
    particles.particles.push_back(particle);

    const u64 second = (u64)OS_GetTickFrequency();
    // The reallocation starts the second in which nothing draws.
    SITO_DISPLAY->OS_ReleaseResources();
    SITO_DISPLAY->OS_ReAllocateResources();
    m_renderer->ResetStatistics();
    const auto drawnLines = [&] { return Occurrences(m_dir.Read("log.txt"), "[LOG] drawn"); };
    // Frames 0.3 s apart: the fourth, 1.2 s after the reset, ends the second with its Flip.
    for (s32 frame = 1; frame <= 4; ++frame) {
        clock.PassTicks(second * 3 / 10);
        Frame();
    }
    // The four frames count as frames but add no polygons, and nothing counts as drawn.
    EXPECT_EQ(4u, m_renderer->GetStatistics().numFrames);
    EXPECT_EQ(0u, m_renderer->GetStatistics().numPolygons);
    EXPECT_EQ(0u, m_renderer->GetDrawnCount("TST_MeshAhead"));
    EXPECT_EQ(0u, m_renderer->GetDrawnCount("TST_Emitter"));
    EXPECT_EQ(0u, m_renderer->GetDrawnEmitterCount("vfx/osd/seen.osd"));
    m_renderer->LogDrawnCounts();
    // With nothing drawn since the reset, LogDrawnCounts writes no drawn line at all, not even an
    // empty one.
    EXPECT_EQ(0u, drawnLines()) << m_dir.Read("log.txt");

    // The clock is not moved again, so these two frames, past the end of that second, draw and
    // count.
    Frame();
    Frame();
    EXPECT_EQ(2u, m_renderer->GetDrawnCount("TST_MeshAhead"));
    EXPECT_EQ(2u, m_renderer->GetDrawnCount("TST_Emitter"));
    m_renderer->LogDrawnCounts();
    const std::string log = m_dir.Read("log.txt");
    // One line lists the classes with their counts; the next lists the particle files.
    EXPECT_NE(std::string::npos,
              log.find("[LOG] drawn: TST_Emitter 2 TST_MeshAhead 2\n[LOG] drawn emitters: vfx/osd/seen.osd 2\n"))
        << log;
    // These are the only two lines starting "[LOG] drawn", and both come from the second call.
    EXPECT_EQ(2u, drawnLines()) << log;
    // The body lives on this test's stack, so the camera forgets it before it goes.
    m_scene->camera->visible.clear();
}
}  // namespace

// A run loads its textures again each time its scene grows, all into the one texture cache the
// renderer made: a level file that is refused, and a texture without a usable file, are each
// named once for the run however often it loads.
TEST_F(RendererTest, LoadTexturesNamesARefusedFileOnceARun)
{
    TOOL_Mesh source = TOOL_MeshGrid(1, 1, 1);
    // The diffuse name gets a level file; the bump name gets none.
    source.materials[0].diffuseBitmap = "cut";
    source.materials[0].bumpBitmap = "gone";
    m_dir.Write("vfx/msh/cut.msh", TOOL_MeshText(source));
    VEC_Mesh* mesh = new VEC_Mesh();
    mesh->Load("vfx\\msh\\cut.msh");
    m_resources->meshes = {mesh};
    const std::string level = TOOL_TGABytes(TOOL_MakeTGA(4, 4, 32, 0xFF204060u));
    // Dropping the last byte leaves 63 of the 64 bytes of pixel data that a 4 by 4, 32-bit image
    // needs.
    m_dir.Write("vfx/tex/cut_l2.tga", level.substr(0, level.size() - 1));
    // Three loads go into the one cache.
    for (s32 load = 0; load < 3; ++load)
        m_renderer->LoadTextures();
    const std::string log = m_dir.Read("log.txt");
    // Each problem is logged only once across the three loads.
    EXPECT_EQ(1u, Occurrences(log, "DSP_Texture::CheckTGA(): vfx\\tex\\cut_l2.tga holds 63 of the 64 bytes of pixel "
                                   "data its header gives, ignored\n"))
        << log;
    EXPECT_EQ(1u, Occurrences(log, "no file of texture \"vfx\\tex\\gone\"")) << log;
    // The list is emptied before the mesh is deleted, so the resources hold no freed pointer.
    m_resources->meshes.clear();
    delete mesh;
}

// A filed body counts once a frame under its class when what it drew meets the view (the camera
// at the origin looks along +y): a mesh or billboard ahead, a trail or the terrain whose box
// reaches into the view, whether or not several draws, never one behind the eye, one whose mesh
// the view culls, one that draws nothing or one of no bucket; a particle description counts
// once a frame under its class and its file when one of its particles is drawn in view. The
// camera is logged in the first frame of each scene second; a reset forgets both.
TEST_F(RendererTest, DrawnNodesCountByClassInViewAndTheCameraIsLoggedOncePerSecond)
{
    VEC_MeshPart part;
    TST_SquarePart(part, 1.0f);
    REB_Mesh square;
    square.Reconstruct(&part);
    const u8 white[4] = {255, 255, 255, 255};
    Brisel_Renderer* renderer = m_renderer;
    // Ribbons along x: a short one behind the eye, a long one crossing the view ahead, most of
    // it outside on either side.
    TST_FakeTrail trailBehind, trailAcross;
    trailBehind.start = {-1.0f, -10.0f, 0.0f};
    trailBehind.length = 2.0f;
    trailAcross.start = {-100.0f, 10.0f, 0.0f};
    trailAcross.length = 200.0f;
    trailAcross.quads = 4;
    // Terrains of one tile 64 units wide and 100 deep: one behind the eye, one reaching from
    // behind it to ahead.
    TST_FakeTerrain terrainBehind, terrainAround;
    // Each tile spans 100 in y from its origin: -150 to -50 lies wholly behind the eye, while -50
    // to 50 reaches ahead.
    for (const auto& [terrain, y] : {std::pair{&terrainBehind, -150.0f}, {&terrainAround, -50.0f}}) {
        terrain->tiles.resize(1);
        terrain->tiles[0].Fill(128, 64);
        terrain->tiles[0].origin = {-32.0f, y, -3.0f};
        terrain->tiles[0].scale = {1.0f, 100.0f, 1.0f};
    }
    const auto drawTerrain = [&](TST_FakeTerrain* _terrain) {
        renderer->Terrain_Triangulate(_terrain, 1.0f);
        renderer->Terrain_Render();
    };
    struct Case
    {
        const char* name;
        s16 bucket;
        std::function<void()> draw;
        u64 count;  // over the five frames
    };
    // Several meshes in one draw still count once a frame. A body with no bucket is never filed,
    // so it never draws or counts.
    const Case cases[] = {
        {"TST_MeshAhead", BRISEL_BUCKET_SOLID,
         [&] {
             renderer->RenderMesh(&square, TST_At({0.0f, 10.0f, 0.0f}));
         },
         5},
        {"TST_MeshesAheadAndBehind", BRISEL_BUCKET_SOLID,
         [&] {
             renderer->RenderMesh(&square, TST_At({0.0f, -10.0f, 0.0f}));
             renderer->RenderMesh(&square, TST_At({0.0f, 10.0f, 0.0f}));
             renderer->RenderMesh(&square, TST_At({1.0f, 10.0f, 0.0f}));
         },
         5},
        {"TST_MeshBehind", BRISEL_BUCKET_SOLID,
         [&] {
             renderer->RenderMesh(&square, TST_At({0.0f, -10.0f, 0.0f}));
         },
         0},
        {"TST_BillboardAhead", BRISEL_BUCKET_HALOS,
         [&] {
             renderer->RenderBillboard(1, {0.0f, 10.0f, 0.0f}, 1.0f, 1.0f, white);
         },
         5},
        {"TST_BillboardBehind", BRISEL_BUCKET_HALOS,
         [&] {
             renderer->RenderBillboard(1, {0.0f, -10.0f, 0.0f}, 1.0f, 1.0f, white);
         },
         0},
        {"TST_TrailBehind", BRISEL_BUCKET_TRAILS, [&] { renderer->RenderTrail(&trailBehind, 1); }, 0},
        {"TST_TrailAcross", BRISEL_BUCKET_TRAILS, [&] { renderer->RenderTrail(&trailAcross, 1); }, 5},
        {"TST_TerrainBehind", BRISEL_BUCKET_TERRAIN, [&] { drawTerrain(&terrainBehind); }, 0},
        {"TST_TerrainAround", BRISEL_BUCKET_TERRAIN, [&] { drawTerrain(&terrainAround); }, 5},
        {"TST_DrawsNothing", BRISEL_BUCKET_FLARES, [] {}, 0},
        {"TST_NoBucket", BRISEL_BUCKET_NONE,
         [&] {
             renderer->RenderMesh(&square, TST_At({0.0f, 10.0f, 0.0f}));
         },
         0},
    };
    // Each case gets its own registered class and body, both owned here and put in the camera's
    // visible list.
    std::vector<std::unique_ptr<RTI_ClassDefinition>> classes;
    std::vector<std::unique_ptr<NodeBody>> bodies;
    for (const Case& c : cases) {
        classes.emplace_back(new RTI_ClassDefinition("NOD_Node", c.name, nullptr, sizeof(NodeBody)));
        bodies.emplace_back(new NodeBody(c.bucket, classes.back().get(), c.draw));
        m_scene->camera->visible.push_back(bodies.back().get());
    }
    // A body with a null class draws in view but counts under no name, not even NOD_Node.
    NodeBody unregistered(BRISEL_BUCKET_SOLID, nullptr, [&] {
        renderer->RenderMesh(&square, TST_At({0.0f, 10.0f, 0.0f}));
    });
    m_scene->camera->visible.push_back(&unregistered);

    // Three descriptions: of one class, one with a particle behind the eye and two ahead, and one
    // from another file with one ahead; of another class, one with both behind.
    RTI_ClassDefinition emitterClass("NOD_Node", "TST_Emitter", nullptr, sizeof(NodeBody));
    RTI_ClassDefinition hiddenEmitterClass("NOD_Node", "TST_HiddenEmitter", nullptr, sizeof(NodeBody));
    Brisel_ParticleLook seen, column, hidden;
    for (Brisel_ParticleLook* look : {&seen, &column, &hidden}) {
        look->textureId = 1;
        for (VFX_KeyTrack* curve : {&look->red, &look->green, &look->blue, &look->alpha, &look->sizeCurve}) {
            curve->Allocate(2);
            curve->Fill(1.0f);
            curve->SetTiming(0.0f, 1.0f, VFX_KeyTrack::FLAG_CLAMP);
        }
    }
    // seen and column share a class but name different files; hidden has its own class.
    seen.drawnClass = column.drawnClass = &emitterClass;
    hidden.drawnClass = &hiddenEmitterClass;
    OS_StrCopyBounded(seen.drawnFile, "vfx/osd/seen.osd", sizeof(seen.drawnFile));
    OS_StrCopyBounded(column.drawnFile, "vfx/osd/column.osd", sizeof(column.drawnFile));
    OS_StrCopyBounded(hidden.drawnFile, "vfx/osd/hidden.osd", sizeof(hidden.drawnFile));
    TST_FakeParticles particles;
    // seen has one particle behind the eye at y -10 and two ahead, column has one ahead, and
    // hidden has both behind.
    for (const auto& [look, y] : {std::pair{&seen, -10.0f},
                                  {&seen, 10.0f},
                                  {&column, 11.0f},
                                  {&seen, 12.0f},
                                  {&hidden, -10.0f},
                                  {&hidden, -20.0f}}) {
        Brisel_ParticleState particle;
        particle.ageRate = 0.01f;
        particle.position = particle.previousPosition = {0.0f, y, 0.0f};
        particle.look = look;
        particles.particles.push_back(particle);
    }

    m_renderer->ResetStatistics();
    // The times fall in scene seconds 0, 0, 1, 1 and 2, so the camera is logged in the first frame
    // of each of three seconds.
    for (f32 time : {0.0f, 0.5f, 1.0f, 1.5f, 2.25f})
        Frame(time);
    for (const Case& c : cases)
        EXPECT_EQ(c.count, m_renderer->GetDrawnCount(c.name)) << c.name;
    // The emitter class counts once a frame for each description with a particle in view: seen and
    // column make 2 × 5 = 10.
    EXPECT_EQ(10u, m_renderer->GetDrawnCount("TST_Emitter"));
    EXPECT_EQ(0u, m_renderer->GetDrawnCount("TST_HiddenEmitter"));
    // The unregistered body adds nothing under the base class name.
    EXPECT_EQ(0u, m_renderer->GetDrawnCount("NOD_Node"));
    EXPECT_EQ(5u, m_renderer->GetDrawnEmitterCount("vfx/osd/seen.osd"));
    EXPECT_EQ(5u, m_renderer->GetDrawnEmitterCount("vfx/osd/column.osd"));
    EXPECT_EQ(0u, m_renderer->GetDrawnEmitterCount("vfx/osd/hidden.osd"));
    m_renderer->LogDrawnCounts();
    const std::string log = m_dir.Read("log.txt");
    // Names appear in ascending order, and names with zero counts are left out.
    EXPECT_NE(std::string::npos, log.find("[LOG] drawn: TST_BillboardAhead 5 TST_Emitter 10 TST_MeshAhead 5 "
                                          "TST_MeshesAheadAndBehind 5 TST_TerrainAround 5 TST_TrailAcross 5\n"
                                          "[LOG] drawn emitters: vfx/osd/column.osd 5 vfx/osd/seen.osd 5\n"))
        << log;
    EXPECT_EQ(3u, Occurrences(log, "[LOG] camera: ")) << log;
    // Each second's camera line appears once.
    for (const char* second : {"[LOG] camera: 0 ", "[LOG] camera: 1 ", "[LOG] camera: 2 "})
        EXPECT_EQ(1u, Occurrences(log, second)) << second << log;

    // The reset clears the counts and the seconds already logged, so the frame at 2.5 s, in second
    // 2, logs the camera again.
    m_renderer->ResetStatistics();
    EXPECT_EQ(0u, m_renderer->GetDrawnCount("TST_MeshAhead"));
    Frame(2.5f);
    EXPECT_EQ(1u, m_renderer->GetDrawnCount("TST_MeshAhead"));
    // The one frame after the reset adds one for seen and one for column to the class, and one to
    // each file.
    EXPECT_EQ(2u, m_renderer->GetDrawnCount("TST_Emitter"));
    EXPECT_EQ(1u, m_renderer->GetDrawnEmitterCount("vfx/osd/seen.osd"));
    EXPECT_EQ(4u, Occurrences(m_dir.Read("log.txt"), "[LOG] camera: "));  // second 2 again after the reset
    m_scene->camera->visible.clear();
}
