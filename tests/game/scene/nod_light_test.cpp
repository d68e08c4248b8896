// Lights, halos, cones and lens flares: their descriptions and colour bytes, the light's cone
// message, the boxes they keep with the collision world under a moving body, the halo's two
// billboards (reference spheres, the near limit, facing, behind the eye) and a frame that
// shows them, and the flares' planes and shared quad.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "contactaggregate.h"
#include "mat_angle.h"
#include "mover_fixture.h"
#include "nod_flare.h"
#include "nod_halo.h"
#include "nod_light.h"
#include "pcs_visibleobject.h"
#include "run_world_fixture.h"
#include "test_dir.h"
#include "tools_lights.h"

namespace
{

// Degrees-to-radians factor (pi/180); Frame and every expected angle multiply degrees by it.
constexpr f32 DEG = 0.017453292f;

// Where a billboard draw put its quad: the centre and half size in normalised device
// coordinates, the depth factor and the alpha.
struct Placed
{
    f32 x = 0.0f, y = 0.0f, halfWidth = 0.0f, w = 0.0f, alpha = 0.0f;
    // Row 4 column 3 is taken as w, and the centre and half width are divided by it. For example,
    // c[2][3] = 3 with w = 2 gives x = 1.5. Alpha is row 6 column 3 scaled from 0..1 to 0..255.
    // For a depth, tests compare w as a ratio to a reference draw's w, never on its own.
    explicit Placed(const TST_FakeDevice::Draw& _draw)
    {
        const auto& c = _draw.constants;
        w = c[4][3];
        x = c[2][3] / w;
        y = c[3][3] / w;
        halfWidth = c[2][0] / w;
        alpha = c[6][3] * 255.0f;
    }
};

// Gives each test a fresh run world in its own temporary directory. Helpers parse nodes from
// description text, put them under moving bodies and capture what the fake device draws.
class GlowTest : public testing::Test
{
protected:
    void SetUp() override { m_world.reset(new TST_RunWorld(m_dir)); }
    void TearDown() override
    {
        // The world is destroyed before the checks, so any flare it still holds is gone when the
        // living count and the shared quad are tested.
        m_world.reset();
        // The shared quad goes with the last flare.
        EXPECT_EQ(0, NOD_Flare::GetLivingCount());
        EXPECT_EQ(nullptr, NOD_Flare::GetSharedQuad());
    }

    // Searches the whole log file for a substring. Tests that need a clean log overwrite it with
    // "" first.
    bool Logged(const std::string& _line) const { return m_dir.Read("log.txt").find(_line) != std::string::npos; }

    // A node of _class named "glow" read from _text; not linked anywhere.
    template <class T>
    T* Parse(const char* _class, const std::string& _text)
    {
        // The text goes to vfx/glow.osd while the node is asked for "glow.osd". The errors below
        // show the reader resolving the name under vfx.
        m_dir.Write("vfx/glow.osd", _text);
        T* node = T::DynamicCast(NOD_Node::CreateNode(_class, "glow"));
        // The node is returned unlinked. The caller owns it: it either holds it in a unique_ptr or
        // hangs it with Hang.
        node->ParseIniFile_File("glow.osd");
        return node;
    }
    // A moving body in the simulation as the root's last son.
    TST_Mover* Mover(const MAT_Vector3& _position, const MAT_Vector3& _velocity = MAT_Vector3())
    {
        TST_Mover* mover = new TST_Mover(_position, _velocity);
        // The body is linked under the root before it enters the simulation. The reply to the
        // enter message is deleted at once; it may be null.
        m_world->root->AddSon(mover);
        delete mover->ProcessMessage(NOD_Node_EnterSimulation::Create());
        return mover;
    }
    // _node placed at _frame within _father and entered.
    static void Hang(NOD_Body* _node, NOD_Node* _father, const MAT_Matrix34& _frame = Frame(MAT_Vector3(), 0.0f))
    {
        // The frame is set at the current simulation time before the node is linked and entered,
        // so the node starts at that frame.
        _node->GetCS().SetTransform(SIM_GetSimulationClock().time, _frame);
        _father->AddSon(_node);
        delete _node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    }
    static MAT_Matrix34 Frame(const MAT_Vector3& _position, f32 _headingDegrees = 0.0f)
    {
        // Only the heading is set; pitch and roll stay 0. The heading is given in degrees and
        // converted with DEG.
        MAT_Matrix34 frame;
        frame.r.FromAngles(MAT_Angle(_headingDegrees * DEG), MAT_Angle(0.0f), MAT_Angle(0.0f));
        frame.t = _position;
        return frame;
    }
    static MAT_Vector3 BoxCentre(const f32* _box)
    {
        // A box is min x, y, z followed by max x, y, z, and the centre is the midpoint on each
        // axis. For example, x from -3 to 3 has its centre at 0.
        return MAT_Vector3((_box[0] + _box[3]) * 0.5f, (_box[1] + _box[4]) * 0.5f, (_box[2] + _box[5]) * 0.5f);
    }

    TST_FakeDevice& Device() { return *m_world->fake.device; }
    // The draws of the halo's Render in the frame last drawn.
    std::vector<TST_FakeDevice::Draw> HaloDraws(NOD_Halo* _halo)
    {
        // Clearing first leaves only the halo's own draws, which are taken from the frame last
        // rendered by the world.
        Device().draws.clear();
        _halo->Render();
        return Device().draws;
    }
    // Where a billboard of the halo's own size at _position is drawn in the last frame.
    Placed Reference(NOD_Halo* _halo, const MAT_Vector3& _position)
    {
        Device().draws.clear();
        // Draws one plain billboard with the halo's texture, scales and colour through the
        // renderer. Halo draws must match it on screen and in size, and differ only in depth and
        // alpha.
        m_world->renderer->RenderBillboard(_halo->GetTextureId(), _position, _halo->GetScaleX(), _halo->GetScaleY(),
                                           _halo->GetColor());
        EXPECT_EQ(1u, Device().draws.size());
        return Placed(Device().draws.back());
    }

    TST_TempDir m_dir;
    std::unique_ptr<TST_RunWorld> m_world;
};

// ---- light ----------------------------------------------------------------------------------

TEST_F(GlowTest, ALightReadsItsColourAndRangesAndLogsItsType)
{
    struct Case
    {
        const char* type;  // "" leaves "Type" out
        const char* logged;
    };
    // All three accepted spellings differ in letter case, and none is logged. "spot" and a missing
    // type are logged, but parsing still goes on. Every case ends with type 0 and the same colour
    // and ranges.
    const Case cases[] = {
        {"omni", nullptr},
        {"OmniFast", nullptr},
        {"CONE", nullptr},
        {"spot", "NOD_Light::ParseIniFile() light \"glow\" parsed wrong type \"spot\""},
        {"", "NOD_Light::ParseIniFile() light \"glow\" no type given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        m_dir.Write("log.txt", "");
        TOOL_LightDescription description;
        description.type = c.type;
        std::unique_ptr<NOD_Light> light(Parse<NOD_Light>("NOD_Light", TOOL_LightDescriptionText(description)));
        EXPECT_EQ(0, light->GetLight().m_type);
        EXPECT_EQ(MAT_Vector3(1.0f, 0.9f, 0.8f), light->GetLight().m_color1);
        // (100, 200) gives the construction's fall-off: 1 at 100, 0 at 200.
        EXPECT_EQ(2.0f, light->GetFalloffConstant());
        EXPECT_EQ(-0.01f, light->GetFalloffSlope());
        EXPECT_EQ(MAT_Vector3(-0.01f, 0.0f, 0.0f), light->GetLight().m_vector);
        // Matching only the common prefix checks that nothing at all was logged for the accepted
        // types.
        EXPECT_EQ(c.logged != nullptr, Logged("NOD_Light::ParseIniFile() light"));
        if (c.logged != nullptr) {
            EXPECT_TRUE(Logged(c.logged));
        }
    }
    // A light that has read nothing already has the (100, 200) fall-off and is in no render
    // bucket.
    std::unique_ptr<NOD_Light> fresh(new NOD_Light());
    EXPECT_EQ(2.0f, fresh->GetFalloffConstant());
    EXPECT_EQ(-0.01f, fresh->GetFalloffSlope());
    EXPECT_EQ(NOD_Body::RENDER_BUCKET_NONE, fresh->GetRenderBucket());
}

TEST_F(GlowTest, EqualRangesKeepTheFalloffAndBrokenLightsStop)
{
    TOOL_LightDescription description;
    // For ranges r1 < r2 the fall-off constant is r2/(r2-r1) and the slope is -1/(r2-r1). For
    // example, (100, 200) gives 2 and -0.01. Equal ranges would divide by zero, so the previous
    // values stay and the log says so.
    description.range[0] = description.range[1] = 50.0f;
    std::unique_ptr<NOD_Light> light(Parse<NOD_Light>("NOD_Light", TOOL_LightDescriptionText(description)));
    EXPECT_EQ(2.0f, light->GetFalloffConstant());
    EXPECT_EQ(-0.01f, light->GetFalloffSlope());
    EXPECT_TRUE(Logged("light \"glow\" has equal ranges 50, fall-off kept"));

    struct Case
    {
        const char* omitSection;
        const char* omitKey;
        const char* caption;
        const char* text;
    };
    // A missing section is reported under "DES FILE ERROR" naming the parser. A missing key is
    // reported under "DesFile Error" naming the key.
    const Case cases[] = {
        {"Visual", "", "DES FILE ERROR",
         "(NOD_Light::ParseIniFile()): Get [\"Visual\"] in file \"vfx\\glow.osd\" failed"},
        {"", "RGB", "DesFile Error", "data \"RGB\" not found in file \"vfx\\glow.osd\""},
        {"", "Range", "DesFile Error", "data \"Range\" not found in file \"vfx\\glow.osd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TOOL_LightDescription broken;
        broken.omitSection = c.omitSection;
        broken.omitKey = c.omitKey;
        m_dir.Write("vfx/glow.osd", TOOL_LightDescriptionText(broken) + "[Info]\n{\n    Kind = 1\n}\n");
        std::unique_ptr<NOD_Light> node(new NOD_Light());
        // Each broken description must end in a fatal report with exactly this caption and text.
        EXPECT_FATAL(node->ParseIniFile_File("glow.osd"), c.caption, c.text);
    }
}

TEST_F(GlowTest, TheConeMessagePlacesTheLightAndSetsItsRangesTheOthersChangeNothing)
{
    TOOL_LightDescription description;
    // One child section of class NOD_Node becomes the light's single son when it is parsed.
    description.children.push_back(TOOL_ChildSection());
    description.children[0].nameCLA = "NOD_Node";
    std::unique_ptr<NOD_Light> light(Parse<NOD_Light>("NOD_Light", TOOL_LightDescriptionText(description)));
    EXPECT_EQ(1, light->GetNumOfSons());
    // Switching, the separate range setters, the mode and the colour messages all return no reply.
    // They leave the parsed near range and colour as they were.
    for (NOD_Message* ignored : {NOD_Light_Switch::Create((u8)1), NOD_Light_SetR1::Create(5.0f),
                                 NOD_Light_SetR2::Create(6.0f), NOD_Light_SetMode::Create(SIM_Name("cone")),
                                 NOD_Light_SetColor::Create(MAT_Vector3(0, 0, 0), MAT_Vector3(0, 0, 0))})
        EXPECT_EQ(nullptr, light->ProcessMessage(ignored));
    EXPECT_EQ(100.0f, light->GetNearRange());
    EXPECT_EQ(MAT_Vector3(1.0f, 0.9f, 0.8f), light->GetLight().m_color1);

    EXPECT_EQ(nullptr, light->ProcessMessage(
                           NOD_Light_SetCone::Create(MAT_Vector3(1, 2, 3), MAT_Vector3(90, 0, 270), 50.0f, 7.0f)));
    // The cone message gave ranges (45, 50), so the fall-off is 50/5 = 10 with slope -1/5 = -0.2.
    EXPECT_EQ(45.0f, light->GetNearRange());
    EXPECT_EQ(50.0f, light->GetFarRange());
    EXPECT_FLOAT_EQ(10.0f, light->GetFalloffConstant());
    EXPECT_FLOAT_EQ(-0.2f, light->GetFalloffSlope());
    // The message's position becomes the light's world position. Its angles, given in degrees,
    // become the rotation.
    const MAT_Matrix34 world = *light->GetWorldTransform(SIM_GetSimulationClock().time);
    EXPECT_EQ(MAT_Vector3(1, 2, 3), world.t);
    MAT_Matrix33 expected;
    // 270 degrees wraps to -90.
    expected.FromAngles(MAT_Angle(90.0f * DEG), MAT_Angle(0.0f), MAT_Angle(-90.0f * DEG));
    // All nine rotation elements are compared within 1e-6, since the angle conversion is not
    // exact.
    for (s32 i = 0; i < 9; ++i)
        EXPECT_NEAR(expected.m[i], world.r.m[i], 1e-6f) << i;
}

TEST_F(GlowTest, LightsHalosAndFlaresUnderAMovingBodyKeepTheirBoxOneStepAhead)
{
    // The body moves at 20 along x, and each step advances it by 1 (see the check at the end of
    // the loop).
    TST_Mover* mover = Mover(MAT_Vector3(100.0f, 100.0f, 100.0f), MAT_Vector3(20.0f, 0.0f, 0.0f));
    NOD_Light* light = Parse<NOD_Light>("NOD_Light", TOOL_LightDescriptionText(TOOL_LightDescription()));
    TOOL_HaloDescription halo;
    halo.scale[0] = 3.0f;
    halo.scale[1] = 5.0f;
    NOD_Halo* glow = Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(halo));
    NOD_Flare* flare = Parse<NOD_Flare>("NOD_Flare", TOOL_FlareDescriptionText(TOOL_FlareDescription()));
    const MAT_Vector3 offset(0.0f, 4.0f, 0.0f);
    Hang(light, mover, Frame(offset));
    Hang(glow, mover, Frame(offset));
    Hang(flare, mover, Frame(offset));
    const NOD_VisibleRecord* records[] = {&light->GetRecord(), &glow->GetRecord(), &flare->GetRecord()};
    for (const NOD_VisibleRecord* record : records) {
        // A valid entry id means the record is registered with the collision world. Its owner
        // hangs directly under the moving body.
        EXPECT_NE(-1, record->GetObject()->m_entryId);
        EXPECT_EQ(mover, record->GetObject()->m_owner->GetFather());
        // First box about the place one step on.
        EXPECT_EQ(MAT_Vector3(101.0f, 104.0f, 100.0f), BoxCentre(record->GetBox()));
    }
    // The halo's first box is its scale plus 10 wide, the others 1.
    EXPECT_EQ(13.0f, glow->GetRecord().GetBox()[3] - 101.0f);
    // The halo's half extents are x = 3 + 10 and z = 5 + 10 from its scales, and y = 0 + 10.
    EXPECT_EQ(10.0f, glow->GetRecord().GetBox()[4] - 104.0f);
    EXPECT_EQ(15.0f, glow->GetRecord().GetBox()[5] - 100.0f);
    EXPECT_EQ(1.0f, light->GetRecord().GetBox()[3] - 101.0f);
    // After every step all three boxes are centred on the body's new position plus the offset and
    // are 2 wide. The halo's first, wider box therefore shrinks after the first step.
    for (s32 step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        m_world->Step();
        const MAT_Vector3 ahead = mover->GetWorldTransform(m_world->Now())->t + offset;
        for (const NOD_VisibleRecord* record : records) {
            const f32* box = record->GetBox();
            EXPECT_NEAR(ahead.x, BoxCentre(box).x, 1e-4f);
            EXPECT_NEAR(104.0f, BoxCentre(box).y, 1e-4f);
            EXPECT_NEAR(2.0f, box[3] - box[0], 1e-4f);
        }
        EXPECT_NEAR(100.0f + (f32)step, light->GetWorldTransform(m_world->Now())->t.x, 1e-3f);
    }
    for (NOD_Body* node : {(NOD_Body*)light, (NOD_Body*)glow, (NOD_Body*)flare}) {
        const MAT_Vector3 at = node->GetWorldTransform(m_world->Now())->t;
        // Leaving the simulation gives up the collision entry. It leaves the node where it stood.
        delete node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
        EXPECT_FALSE(node->IsInSimulation());
        EXPECT_EQ(-1, NOD_Halo::DynamicCast(node) != nullptr ? glow->GetRecord().GetObject()->m_entryId : -1);
        // It stays where it was, at rest in its father's frame.
        EXPECT_EQ(at, node->GetWorldTransform(m_world->Now())->t);
    }
    // The records are checked again after all three have left, so no leave re-registered another
    // node.
    for (const NOD_VisibleRecord* record : records)
        EXPECT_EQ(-1, record->GetObject()->m_entryId);
}

// ---- colour bytes -------------------------------------------------------------------------

TEST_F(GlowTest, ColourBytesAreTruncatedAndHeldToAByte)
{
    struct Case
    {
        f32 color[3];
        f32 opacity;
        // For example, 1.0 at opacity 0.5 gives 127.5, truncated to 127.
        u8 halo[4];   // B, G, R, A: premultiplied by the opacity
        u8 cone[4];   // alpha always 255
        u8 flare[4];  // not premultiplied
    };
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, 0.5f, {127, 127, 127, 127}, {255, 255, 255, 255}, {255, 255, 255, 127}},
        // Past 1 holds at 255 (it wrapped to 24 once), below 0 holds at 0.
        {{1.1f, 0.25f, -0.5f}, 1.0f, {0, 63, 255, 255}, {0, 63, 255, 255}, {0, 63, 255, 255}},
        {{0.5f, 0.5f, 0.5f}, 1.1f, {140, 140, 140, 255}, {127, 127, 127, 255}, {127, 127, 127, 255}},
        {{1.0f, 1.0f, 1.0f}, -1.0f, {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 255, 255, 0}},
    };
    // The cone cannot be parsed without its mesh file: 10 long, radius 3, 8 sides.
    m_dir.Write("vfx/msh/cone.msh", TOOL_LightConeMeshText(10.0f, 3.0f, 8, ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        TOOL_HaloDescription halo;
        TOOL_ConeDescription cone;
        TOOL_FlareDescription flare;
        // A single plane carries the flare's colour and opacity.
        flare.planes.resize(1);
        for (s32 i = 0; i < 3; ++i)
            halo.color[i] = cone.color[i] = flare.planes[0].color[i] = c.color[i];
        halo.opacity = flare.planes[0].opacity = c.opacity;
        std::unique_ptr<NOD_Halo> h(Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(halo)));
        std::unique_ptr<NOD_Cone> k(Parse<NOD_Cone>("NOD_Cone", TOOL_ConeDescriptionText(cone)));
        std::unique_ptr<NOD_Flare> f(Parse<NOD_Flare>("NOD_Flare", TOOL_FlareDescriptionText(flare)));
        for (s32 i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.halo[i], h->GetColor()[i]);
            EXPECT_EQ(c.cone[i], k->GetColor()[i]);
            EXPECT_EQ(c.flare[i], f->GetPlanes()[0].color[i]);
        }
    }
}

// ---- halo ---------------------------------------------------------------------------------------

TEST_F(GlowTest, AHaloReadsItsDescriptionAndStopsWithoutIt)
{
    TOOL_HaloDescription description;
    description.scale[0] = 2.0f;
    description.scale[1] = 3.0f;
    std::unique_ptr<NOD_Halo> halo(Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(description)));
    // Registering the same texture name again returns the id the halo holds, so the halo
    // registered exactly that name.
    EXPECT_EQ(m_world->cache->GetTextureNames()->RegisterTextureName(description.texture.c_str(), 32),
              halo->GetTextureId());
    EXPECT_EQ(2.0f, halo->GetScaleX());
    EXPECT_EQ(3.0f, halo->GetScaleY());
    // Without a radius key the halo keeps NO_RADIUS and, in the later tests, falls back on its
    // father's box.
    EXPECT_EQ(NOD_Halo::NO_RADIUS, halo->GetRadius());
    EXPECT_EQ(BRISEL_BUCKET_HALOS, halo->GetRenderBucket());
    f32 box[6];
    // Both box[0] and box[5] reach 3, the larger of the scales (2, 3), so the box is not simply
    // scale x by scale y.
    halo->GetBoundingBox(box, 0.0f);
    EXPECT_EQ(-3.0f, box[0]);
    EXPECT_EQ(3.0f, box[5]);

    for (const char* key : {"Visual", "Texture", "Scale", "Color", "Opacity"}) {
        SCOPED_TRACE(key);
        TOOL_HaloDescription broken;
        (std::string(key) == "Visual" ? broken.omitSection : broken.omitKey) = key;
        m_dir.Write("vfx/glow.osd", TOOL_HaloDescriptionText(broken) + "[Info]\n{\n    Kind = 1\n}\n");
        std::unique_ptr<NOD_Halo> node(new NOD_Halo());
        const std::string text = std::string(key) == "Visual"
                                     ? "(NOD_Halo::ParseIniFile()): Get [\"Visual\"] in file \"vfx\\glow.osd\" failed"
                                     : "data \"" + std::string(key) + "\" not found in file \"vfx\\glow.osd\"";
        EXPECT_FATAL(node->ParseIniFile_File("glow.osd"),
                     std::string(key) == "Visual" ? "DES FILE ERROR" : "DesFile Error", text.c_str());
    }
}

// The camera stands at the origin looking along +y (near limit 1); halos hang under a body
// with a box of +/- 2 about it.
TEST_F(GlowTest, BothBillboardsSitOnTheHalosViewRayAtTheSpheresNearAndFarDepths)
{
    struct Case
    {
        const char* what;
        bool hasRadius;
        f32 radius;
        f32 depth;      // of the halo and its father
        f32 nearDepth;  // where the near billboard lands
        f32 farDepth;   // where the far one lands
    };
    // The father's box is +/- 2 on each axis, so half its diagonal is sqrt(12) ≈ 3.46.
    const f32 cube = 2.0f * std::sqrt(3.0f);  // half the diagonal of the father's box
    const Case cases[] = {
        {"father's box", false, 0.0f, 50.0f, 50.0f - cube, 50.0f + cube},
        {"BSRad 0 is the father's box", true, 0.0f, 50.0f, 50.0f - cube, 50.0f + cube},
        {"own sphere", true, 3.0f, 50.0f, 50.0f - 3.0f * std::sqrt(3.0f), 50.0f + 3.0f * std::sqrt(3.0f)},
        // The sphere straddles the near limit: the near billboard stays at 1.1.
        {"straddling", true, 3.0f, 2.5f, 1.1f, 2.5f + 3.0f * std::sqrt(3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TST_Mover* mover = Mover(MAT_Vector3(4.0f, c.depth, 3.0f));
        TOOL_HaloDescription description;
        description.hasRadius = c.hasRadius;
        description.radius = c.radius;
        NOD_Halo* halo = Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(description));
        // A heading of 90 turns the halo side on to the camera, which gives the 127 alpha checked
        // below.
        Hang(halo, mover, Frame(MAT_Vector3(), 90.0f));
        m_world->Render();
        const std::vector<TST_FakeDevice::Draw> draws = HaloDraws(halo);
        ASSERT_EQ(2u, draws.size());
        const Placed reference = Reference(halo, MAT_Vector3(4.0f, c.depth, 3.0f));
        // The far billboard is drawn first and the near one second.
        const f32 depths[2] = {c.farDepth, c.nearDepth};
        for (s32 i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const Placed placed(draws[(u32)i]);
            // On the halo's own spot on the screen, at its own screen size, at the depth.
            EXPECT_NEAR(reference.x, placed.x, 1e-5f);
            EXPECT_NEAR(reference.y, placed.y, 1e-5f);
            EXPECT_NEAR(reference.halfWidth, placed.halfWidth, 1e-5f);
            // w scales with depth. For the father's box case the far billboard gives (50 + 3.46) /
            // 50 ≈ 1.069.
            EXPECT_NEAR(depths[i] / c.depth, placed.w / reference.w, 1e-5f);
            // Side on: each half faded.
            EXPECT_FLOAT_EQ(127.0f, placed.alpha);
        }
        // Each case removes its body so the next case starts with only its own halo in view.
        delete mover->ProcessMessage(NOD_Node_LeaveSimulation::Create());
        delete mover;
    }
}

TEST_F(GlowTest, HalosFadeFromTheNearBillboardToTheFarOneAsTheyTurnAway)
{
    struct Case
    {
        f32 heading;
        f32 farAlpha;
        f32 nearAlpha;
    };
    // One body at depth 40 serves every case. Only the halo hanging under it changes.
    TST_Mover* mover = Mover(MAT_Vector3(0.0f, 40.0f, 0.0f));
    // The near alpha is 255 * (1 - cos heading) / 2 truncated and the far alpha is the rest. For
    // -60 that gives 0.25 * 255 = 63.75, so 63 near and 191 far.
    for (const Case& c : {Case{0.0f, 255.0f, 0.0f}, Case{180.0f, 0.0f, 255.0f}, Case{90.0f, 127.0f, 127.0f},
                          Case{-60.0f, 191.0f, 63.0f}}) {
        SCOPED_TRACE(c.heading);
        NOD_Halo* halo = Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(TOOL_HaloDescription()));
        Hang(halo, mover, Frame(MAT_Vector3(), c.heading));
        m_world->Render();
        const std::vector<TST_FakeDevice::Draw> draws = HaloDraws(halo);
        ASSERT_EQ(2u, draws.size());
        EXPECT_FLOAT_EQ(c.farAlpha, Placed(draws[0]).alpha);
        EXPECT_FLOAT_EQ(c.nearAlpha, Placed(draws[1]).alpha);
        // The halo leaves and is deleted, so the body has one halo in each case.
        delete halo->ProcessMessage(NOD_Node_LeaveSimulation::Create());
        delete halo;
    }
}

TEST_F(GlowTest, HalosBehindTheEyeOrTheNearLimitOrWithoutAFatherBodyDrawNothing)
{
    struct Case
    {
        const char* what;
        MAT_Vector3 father;
        MAT_Vector3 offset;
        bool hasRadius;
        f32 radius;
    };
    const Case cases[] = {
        {"sphere wholly behind the near limit", {0.0f, 0.5f, 0.0f}, {}, true, 0.1f},
        {"sphere behind the camera", {0.0f, -20.0f, 0.0f}, {}, true, 3.0f},
        // The father's sphere reaches past the near limit while the halo is behind the eye:
        // both billboards would come out mirrored in front of the camera.
        {"behind the eye, father's sphere in front", {0.0f, 2.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, false, 0.0f},
        {"at the eye's depth", {0.0f, 2.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TST_Mover* mover = Mover(c.father);
        TOOL_HaloDescription description;
        description.hasRadius = c.hasRadius;
        description.radius = c.radius;
        NOD_Halo* halo = Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(description));
        // The offset moves the halo relative to its father. In the last two cases it places the
        // halo behind or level with the eye while the father stays ahead.
        Hang(halo, mover, Frame(c.offset));
        m_world->Render();
        EXPECT_EQ(0u, HaloDraws(halo).size());
        delete mover->ProcessMessage(NOD_Node_LeaveSimulation::Create());
        delete mover;
    }
    // No radius and a father that is no body: nothing, and nothing said.
    NOD_Halo* orphan = Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(TOOL_HaloDescription()));
    m_world->root->AddSon(orphan);
    // The transform is set at time 0 directly. The orphan never enters the simulation.
    orphan->GetCS().SetTransform(0.0f, Frame(MAT_Vector3(0.0f, 30.0f, 0.0f)));
    EXPECT_EQ(0u, HaloDraws(orphan).size());
    delete orphan;
}

TEST_F(GlowTest, AFrameShowsAHalosBillboardsWhereTheyProjectOnlyWhileItIsInView)
{
    // The body starts 60 ahead, off to one side and above, and closes on the camera at 10 per unit
    // of time.
    TST_Mover* mover = Mover(MAT_Vector3(-6.0f, 60.0f, 4.0f), MAT_Vector3(0.0f, -10.0f, 0.0f));
    TOOL_HaloDescription description;
    description.hasRadius = true;
    description.radius = 5.0f;
    NOD_Halo* halo = Parse<NOD_Halo>("NOD_Halo", TOOL_HaloDescriptionText(description));
    // The halo is offset 1 along x and turned by 30, so both billboards keep some alpha.
    Hang(halo, mover, Frame(MAT_Vector3(1.0f, 0.0f, 0.0f), 30.0f));
    m_world->Steps(3);
    m_world->Render();
    // The whole frame's draws are copied before HaloDraws clears the device.
    const std::vector<TST_FakeDevice::Draw> frame = Device().draws;
    const std::vector<TST_FakeDevice::Draw> own = HaloDraws(halo);
    ASSERT_EQ(2u, own.size());
    const MAT_Vector3 at = halo->GetWorldTransform(SIM_GetFrameClock().time)->t;
    const Placed reference = Reference(halo, at);
    // The frame holds the halo's two draws, one after the other, each on the halo's spot.
    auto same = [](const TST_FakeDevice::Draw& _a, const TST_FakeDevice::Draw& _b) {
        for (s32 r = 2; r < 7; ++r)
            for (s32 c = 0; c < 4; ++c)
                if (_a.constants[r][c] != _b.constants[r][c])
                    return false;
        return true;
    };
    s32 found = -1;
    // Looks for the halo's two draws next to each other, in the same order as Render gives them.
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        if (same(frame[i], own[0]) && same(frame[i + 1], own[1]))
            found = (s32)i;
    EXPECT_NE(-1, found);
    for (const auto& draw : own) {
        EXPECT_NEAR(reference.x, Placed(draw).x, 1e-5f);
        EXPECT_NEAR(reference.y, Placed(draw).y, 1e-5f);
        // Alpha is truncated to whole steps, so a value above 0.5 means each billboard is drawn at
        // least faintly.
        EXPECT_GT(Placed(draw).alpha + 0.5f, 1.0f);
    }

    // Far out of the view the camera no longer collects it.
    delete mover->ProcessMessage(NOD_Body_SetPosition::Create(MAT_Vector3(500.0f, -400.0f, 0.0f)));
    m_world->Steps(2);
    m_world->Render();
    for (const auto& draw : Device().draws)
        EXPECT_FALSE(same(draw, own[0]) || same(draw, own[1]));
}

// ---- cone ---------------------------------------------------------------------------------------

TEST_F(GlowTest, AConeRegistersItsMeshBoxAndCarriesItWithItsFather)
{
    m_dir.Write("vfx/msh/cone.msh", TOOL_LightConeMeshText(10.0f, 3.0f, 8, ""));
    NOD_Cone* cone = Parse<NOD_Cone>("NOD_Cone", TOOL_ConeDescriptionText(TOOL_ConeDescription()));
    // The cone's mesh is handled when it is parsed. Its visible part is generated but not yet
    // registered.
    EXPECT_EQ(BRISEL_BUCKET_PLANTS, cone->GetRenderBucket());
    EXPECT_NE(0, cone->GetMeshHandle());
    EXPECT_EQ(NOD_PART_GENERATED, cone->GetAggregate().GetState(NOD_PART_VISIBLE));
    const f32* local = cone->GetAggregate().GetBox();
    // The mesh box runs from -3 to 3 across and from 0 to 10 along y, so the cone opens along +y
    // from its origin.
    EXPECT_NEAR(-3.0f, local[0], 1e-5f);
    EXPECT_NEAR(0.0f, local[1], 1e-5f);
    EXPECT_NEAR(10.0f, local[4], 1e-5f);

    TST_Mover* mover = Mover(MAT_Vector3(10.0f, 20.0f, 30.0f), MAT_Vector3(0.0f, 0.0f, 20.0f));
    Hang(cone, mover, Frame(MAT_Vector3(), 90.0f));
    // Entering the simulation turns the generated part into a registered one.
    EXPECT_EQ(NOD_PART_REGISTERED, cone->GetAggregate().GetState(NOD_PART_VISIBLE));
    m_world->Steps(4);
    // Turned by 90 degrees the cone opens along -x from its father.
    f32 box[6];
    cone->GetBoundingBox(box, m_world->Now());
    const MAT_Vector3 father = mover->GetWorldTransform(m_world->Now())->t;
    // After four steps the box runs from 10 behind the father along x up to the father. The father
    // itself has moved from z = 30 to 34 at 1 per step.
    EXPECT_NEAR(father.x - 10.0f, box[0], 1e-4f);
    EXPECT_NEAR(father.x, box[3], 1e-4f);
    EXPECT_NEAR(father.z - 3.0f, box[2], 1e-4f);
    EXPECT_NEAR(34.0f, father.z, 1e-3f);
    delete cone->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    // Leaving the simulation drops the registration, and the mesh box stays with the node.
    EXPECT_NE(NOD_PART_REGISTERED, cone->GetAggregate().GetState(NOD_PART_VISIBLE));
    EXPECT_FALSE(cone->IsInSimulation());

    for (const char* key : {"NameMesh", "Scale", "Color"}) {
        SCOPED_TRACE(key);
        TOOL_ConeDescription broken;
        broken.omitKey = key;
        m_dir.Write("vfx/glow.osd", TOOL_ConeDescriptionText(broken));
        std::unique_ptr<NOD_Cone> node(new NOD_Cone());
        EXPECT_FATAL(node->ParseIniFile_File("glow.osd"), "DesFile Error",
                     ("data \"" + std::string(key) + "\" not found in file \"vfx\\glow.osd\"").c_str());
    }
}

// ---- flare --------------------------------------------------------------------------------------

TEST_F(GlowTest, AFlareReadsAsManyPlanesAsTheLowByteOfItsCount)
{
    struct Case
    {
        s32 numOfPlane;
        s32 sections;
        u8 planes;
    };
    // Only the count's low byte is used: 300 reads 300 & 255 = 44 planes, and 3 reads three of
    // four sections. A count of 0 leaves no plane array at all.
    for (const Case& c : {Case{0, 0, 0}, Case{3, 4, 3}, Case{300, 44, 44}}) {
        SCOPED_TRACE(c.numOfPlane);
        TOOL_FlareDescription description;
        description.numOfPlane = c.numOfPlane;
        for (s32 i = 0; i < c.sections; ++i) {
            TOOL_FlarePlane plane;
            plane.distance = (f32)i;
            plane.angle = 90.0f;
            plane.scale[1] = 2.0f;
            // Planes alternate between two texture names, so the check below tells the planes
            // apart.
            plane.texture = "vfx\\tex\\fx\\flare" + std::to_string(i % 2);
            description.planes.push_back(plane);
        }
        std::unique_ptr<NOD_Flare> flare(Parse<NOD_Flare>("NOD_Flare", TOOL_FlareDescriptionText(description)));
        EXPECT_EQ(c.planes, flare->GetNumOfPlanes());
        EXPECT_EQ(c.planes == 0, flare->GetPlanes() == nullptr);
        for (u32 i = 0; i < c.planes; ++i) {
            const NOD_Flare::Plane& plane = flare->GetPlanes()[i];
            EXPECT_EQ((f32)i, plane.distance);
            // Plane angles are read in degrees and stored in radians.
            EXPECT_FLOAT_EQ(90.0f * DEG, plane.angle);
            EXPECT_EQ(2.0f, plane.scale[1]);
            EXPECT_EQ(m_world->cache->GetTextureNames()->RegisterTextureName(description.planes[i].texture.c_str(), 32),
                      plane.textureId);
        }
        EXPECT_EQ(0.1f, flare->GetSizeClip());
        EXPECT_EQ(0.2f, flare->GetIntensityClip());
        EXPECT_EQ(BRISEL_BUCKET_FLARES, flare->GetRenderBucket());
    }
    // A plane short of the count stops the reader before any plane is made: the first plane's
    // texture name is never taken.
    TOOL_FlareDescription description;
    description.numOfPlane = 2;
    description.planes.resize(2);
    description.planes[0].texture = "vfx\\tex\\fx\\unseen";
    description.omitSection = "Plane1";
    m_dir.Write("vfx/glow.osd", TOOL_FlareDescriptionText(description));
    // The texture name count is taken before parsing so the later check can show that no name was
    // added.
    const s32 names = m_world->cache->GetTextureNames()->GetCount();
    std::unique_ptr<NOD_Flare> flare(new NOD_Flare());
    EXPECT_FATAL(flare->ParseIniFile_File("glow.osd"), "DES FILE ERROR",
                 "(NOD_Flare::ParseIniFile()): Get [\"Plane1\"] in file \"vfx\\glow.osd\" failed");
    EXPECT_EQ(names, m_world->cache->GetTextureNames()->GetCount());
    // The failed reader leaves the flare without planes.
    EXPECT_EQ(0u, flare->GetNumOfPlanes());
}

TEST_F(GlowTest, FlaresShareOneQuadThatTheLastOneFrees)
{
    EXPECT_EQ(nullptr, NOD_Flare::GetSharedQuad());
    std::unique_ptr<NOD_Flare> first(new NOD_Flare());
    // The first living flare creates the quad, and later flares reuse the same object.
    const VEC_MeshPart* quad = NOD_Flare::GetSharedQuad();
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(4, quad->vertexCount);
    EXPECT_EQ(2, quad->triangleCount);
    // Texture coordinates stop at 0.9995 rather than 1 on both axes.
    const f32 uv[4][2] = {{0.0f, 0.0f}, {0.0f, 0.9995f}, {0.9995f, 0.9995f}, {0.9995f, 0.0f}};
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(uv[i][0], quad->vertices[i].u);
        EXPECT_EQ(uv[i][1], quad->vertices[i].v);
        // Every normal points along +/- y, so the quad lies in the x-z plane.
        EXPECT_NEAR(1.0f, std::fabs(quad->vertices[i].ny), 1e-6f);
    }
    EXPECT_EQ(2, quad->triangles[1].vertex[1]);
    std::unique_ptr<NOD_Flare> second(new NOD_Flare());
    EXPECT_EQ(quad, NOD_Flare::GetSharedQuad());
    EXPECT_EQ(2, NOD_Flare::GetLivingCount());
    // The quad outlives the first flare because the second still lives. It is freed only when the
    // living count reaches 0.
    first.reset();
    EXPECT_EQ(quad, NOD_Flare::GetSharedQuad());
    second.reset();
    EXPECT_EQ(nullptr, NOD_Flare::GetSharedQuad());
    EXPECT_EQ(0, NOD_Flare::GetLivingCount());
}

}  // namespace
