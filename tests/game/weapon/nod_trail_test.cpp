// Trail nodes: the description and its colours, the trail taken on entering, sampling and the
// visible box, the slow end under "/garbage" and the cases that used to stay there for good.
#include "nod_trail.h"

#include <functional>
#include <vector>

#include "nod_bullet.h"
#include "pcs_visibleobject.h"
#include "tools_projectiles.h"
#include "vfx_trail.h"
#include "weapon_fixture.h"

namespace
{

// Fixture helpers that build trail nodes from a TOOL_TrailDescription, enter them under a father,
// count their samples in the scene's trail system and read the two corners of their visible box.
class TrailTest : public WeaponTest
{
protected:
    // A trail node from _description, made by class name and parsed; not linked anywhere.
    NOD_Trail* Parse(const TOOL_TrailDescription& _description)
    {
        // The text goes to "vfx/trail.osd", while the parse is given only "trail.osd"; the failure
        // texts below show the reader resolving it as "vfx\trail.osd".
        m_dir.Write("vfx/trail.osd", TOOL_TrailDescriptionText(_description));
        NOD_Trail* trail = NOD_Trail::DynamicCast(NOD_Node::CreateNode("NOD_Trail", "trail"));
        trail->ParseIniFile_File("trail.osd");
        return trail;
    }
    // A parsed trail as the last son of _father, entered when the father is in the simulation.
    NOD_Trail* Under(NOD_Node* _father, const TOOL_TrailDescription& _description = TOOL_TrailDescription())
    {
        NOD_Trail* trail = Parse(_description);
        _father->AddSon(trail);
        // A father outside the simulation, other than the root, leaves the trail unentered here,
        // so it has no trail id from this call.
        if (_father->IsInSimulation() || _father == m_world->root)
            delete trail->ProcessMessage(NOD_Node_EnterSimulation::Create());
        return trail;
    }
    VFX_TrailSystem* Trails() const { return m_world->scene->simulation->trailSystem; }
    // Walks the sample list from the head through next; zero when GetTrail gives null for the
    // node's id.
    u32 SampleCount(const NOD_Trail* _trail) const
    {
        VFX_Trail* trail = Trails()->GetTrail(_trail->GetTrailId());
        u32 count = 0;
        for (const VFX_TrailSample* s = trail != nullptr ? trail->GetHead() : nullptr; s != nullptr; s = s->next)
            ++count;
        return count;
    }
    // GetBoundingBox fills six floats, minimum x, y, z and then maximum x, y, z, as both helpers
    // read them.
    static MAT_Vector3 BoxMin(NOD_Trail* _trail)
    {
        f32 box[6];
        _trail->GetBoundingBox(box, 0.0f);
        return MAT_Vector3(box[0], box[1], box[2]);
    }
    static MAT_Vector3 BoxMax(NOD_Trail* _trail)
    {
        f32 box[6];
        _trail->GetBoundingBox(box, 0.0f);
        return MAT_Vector3(box[3], box[4], box[5]);
    }
};

// Besides the parsed values, a trail that has only been read holds no trail id (-1), is not
// released, and its visible object names it as owner but has no entry yet.
TEST_F(TrailTest, TheDescriptionGivesSamplingWidthsColoursAndTexture)
{
    Make();
    TOOL_TrailDescription description;
    description.numOfSamples = 21;
    description.lifeTime = 2.0f;
    description.mapsPerSecond = 3.0f;
    std::unique_ptr<NOD_Trail> trail(Parse(description));
    EXPECT_EQ(21, trail->GetNumOfSamples());
    EXPECT_EQ(2.0f, trail->GetLifeTime());
    EXPECT_EQ(3.0f, trail->GetMapsPerSecond());
    for (s32 key = 0; key < NOD_Trail::KEY_COUNT; ++key)
        EXPECT_EQ(description.widths[key], trail->GetWidth(key)) << key;
    // Registering the same name again must give the id the parse stored, so the trail shares the
    // cache's texture entry.
    EXPECT_EQ(m_world->cache->GetTextureNames()->RegisterTextureName(description.texture.c_str(), 32),
              trail->GetTextureId());
    EXPECT_EQ(BRISEL_BUCKET_TRAILS, trail->GetRenderBucket());
    EXPECT_EQ(-1, trail->GetTrailId());
    EXPECT_EQ(NOD_Trail::NOT_RELEASED, trail->GetReleaseTime());
    EXPECT_EQ(trail.get(), trail->GetVisibleObject()->m_owner);
    EXPECT_EQ(-1, trail->GetVisibleObject()->m_entryId);
}

TEST_F(TrailTest, ColoursAreReadAsRedGreenBlueAlphaAndKeptAsBytes)
{
    Make();
    struct Case
    {
        const char* text;
        u32 color;
    };
    // Worked cases: 256 keeps 0x00, -1 keeps 0xFF, 511 keeps 0xFF and 1000 (0x3E8) keeps 0xE8,
    // giving 0xE800FFFF with alpha in the top byte.
    const Case cases[] = {
        {"255,128,0,64", 0x40FF8000u},     // alpha on top, then red, green, blue
        {"0,0,0,0", 0x00000000u},          //
        {"1,2,3,4", 0x04010203u},          //
        {"256,-1,511,1000", 0xE800FFFFu},  // each value keeps its low byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TOOL_TrailDescription description;
        description.colors[3] = c.text;
        std::unique_ptr<NOD_Trail> trail(Parse(description));
        EXPECT_EQ(c.color, trail->GetColor(3));
        // Colour 0 keeps the description's default of opaque white, so writing one RGBA key
        // changes only that key.
        EXPECT_EQ(0xFFFFFFFFu, trail->GetColor(0));
    }
}

TEST_F(TrailTest, BrokenDescriptionsStopTheReaderWithTheirTexts)
{
    Make();
    struct Case
    {
        const char* what;
        void (*breakIt)(TOOL_TrailDescription&);
        const char* caption;
        const char* text;
    };
    // Each case breaks one part of an otherwise good description; caption and text are what
    // EXPECT_FATAL matches, for example 20000000 against the 65536 allowed for NumOfSamples.
    const Case cases[] = {
        {"no Visual", [](TOOL_TrailDescription& _d) { _d.omitSection = "Visual"; }, "DES FILE ERROR",
         "(NOD_Trail::ParseIniFile()): Get [\"Visual\"] in file \"vfx\\trail.osd\" failed"},
        {"no Texture", [](TOOL_TrailDescription& _d) { _d.omitKey = "Texture"; }, "DesFile Error",
         "data \"Texture\" not found in file \"vfx\\trail.osd\""},
        {"NumOfSamples a float", [](TOOL_TrailDescription& _d) { _d.mistypedKey = "NumOfSamples"; }, "DesFile Error",
         "data \"NumOfSamples\" in file \"vfx\\trail.osd\" has wrong type"},
        {"20000000 samples", [](TOOL_TrailDescription& _d) { _d.numOfSamples = 20000000; }, "DesFile Error",
         "data \"NumOfSamples\" in file \"vfx\\trail.osd\" is 20000000, more than the 65536 it may be"},
        {"no S4", [](TOOL_TrailDescription& _d) { _d.omitKey = "S4"; }, "DesFile Error",
         "data \"S4\" not found in file \"vfx\\trail.osd\""},
        {"RGBA2 a number", [](TOOL_TrailDescription& _d) { _d.mistypedKey = "RGBA2"; }, "DesFile Error",
         "data \"RGBA2\" in file \"vfx\\trail.osd\" has wrong type"},
        {"three numbers", [](TOOL_TrailDescription& _d) { _d.colors[0] = "1,2,3"; }, "NOD_Trail::ParseIniFile()",
         "RGBA0 expects 4 arguments"},
        {"no numbers", [](TOOL_TrailDescription& _d) { _d.colors[4] = "red"; }, "NOD_Trail::ParseIniFile()",
         "RGBA4 expects 4 arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOOL_TrailDescription description;
        c.breakIt(description);
        // A section beside it, so that the file is not empty without "Visual".
        m_dir.Write("vfx/trail.osd", TOOL_TrailDescriptionText(description) + "[Info]\n{\n    Kind = 1\n}\n");
        // A bare node is enough here, since only the reader is exercised; the unique_ptr frees it
        // after the fatal report.
        std::unique_ptr<NOD_Trail> trail(new NOD_Trail());
        EXPECT_FATAL(trail->ParseIniFile_File("trail.osd"), c.caption, c.text);
    }
}

// Five samples pass the reader; only entering the simulation calls VFX_Trail::SetSampling, which
// compares the sample time step with the fixed time step.
TEST_F(TrailTest, TooFewSamplesStopTheRunWhenTheNodeEntersNotWhenItIsRead)
{
    Make();
    TOOL_TrailDescription description;
    description.numOfSamples = 5;
    NOD_Trail* trail = Parse(description);
    m_world->root->AddSon(trail);
    EXPECT_FATAL(delete trail->ProcessMessage(NOD_Node_EnterSimulation::Create()), "VFX_Trail::SetSampling()",
                 "sampletimestep must be smalled than fixed timestep -> choose more samplepoints");
}

TEST_F(TrailTest, ItSamplesItsFatherEveryStepAndReportsItsBox)
{
    Make();
    TST_OwnerBody* father = Body(MAT_Vector3(100.0f, 100.0f, 100.0f), MAT_Vector3(20.0f, 0.0f, 0.0f));
    NOD_Trail* trail = Under(father);
    ASSERT_GE(trail->GetTrailId(), 0);
    EXPECT_EQ(father, trail->GetFather());
    EXPECT_EQ(&father->GetCS(), trail->GetCS().GetParent());
    EXPECT_NE(-1, trail->GetVisibleObject()->m_entryId);
    // At first two samples at its place and a box of 2 x 2 x 2 around the place one step on.
    EXPECT_EQ(2u, SampleCount(trail));
    EXPECT_EQ(0.0f, trail->GetBoxTime());
    EXPECT_EQ(MAT_Vector3(100.0f, 99.0f, 99.0f), BoxMin(trail));
    EXPECT_EQ(MAT_Vector3(102.0f, 101.0f, 101.0f), BoxMax(trail));

    // The box is taken from the samples again only after 0.3 s have passed.
    f32 boxTime = 0.0f;
    // Mirrors the refresh rule using the time before each step. With box time 0, the box stays
    // while t is at most 0.3 and takes the first later t.
    for (s32 step = 1; step <= 20; ++step) {
        SCOPED_TRACE(step);
        const f32 t = m_world->Now();
        m_world->Step();
        if (boxTime + 0.3f < t)
            boxTime = t;
        EXPECT_EQ(boxTime, trail->GetBoxTime());
    }
    EXPECT_LT(2u, SampleCount(trail));
    // The samples' box reaches from behind the father to where it is now.
    MAT_Vector3 place;
    // Maximum x lies within the box's half width of 1 past the father's place at box time, and
    // minimum x more than 5 behind it, so the box covers the older samples.
    father->GetMatrixAtTime(&place, trail->GetBoxTime());
    EXPECT_GE(place.x + 1.0f, BoxMax(trail).x);
    EXPECT_LT(BoxMin(trail).x, place.x - 5.0f);
}

TEST_F(TrailTest, WhenItsFatherGoesItFadesUnderGarbageForOneLifeTime)
{
    Make();
    TST_OwnerBody* father = Body(MAT_Vector3(100.0f, 100.0f, 100.0f), MAT_Vector3(20.0f, 0.0f, 0.0f));
    NOD_Trail* trail = Under(father);
    TST_Watch watch(trail);
    const s32 id = trail->GetTrailId();
    m_world->Steps(10);
    // The release time is Now at the moment of GC_AddNode, taken before the step that moves the
    // trail.
    NOD_Node::GC_AddNode(father);
    const f32 released = m_world->Now();
    MAT_Vector3 place;
    father->GetMatrixAtTime(&place, released);
    m_world->Step();

    ASSERT_TRUE(watch.Alive());
    EXPECT_EQ(m_world->garbage, trail->GetFather());
    EXPECT_EQ(released, trail->GetReleaseTime());
    EXPECT_EQ(nullptr, trail->GetCS().GetParent());
    EXPECT_TRUE(trail->IsInSimulation());
    EXPECT_EQ(id, trail->GetTrailId()) << "it keeps its trail while the samples fade";
    const u32 samples = SampleCount(trail);
    for (s32 i = 0; i < 4; ++i) {
        // After release the trail stays at the father's last place, within 1e-3, and its sample
        // count never grows.
        const MAT_Vector3 still = trail->GetWorldTransform(m_world->Now())->t;
        EXPECT_NEAR(place.x, still.x, 1e-3f);
        m_world->Step();
        EXPECT_GE(samples, SampleCount(trail)) << "no sample added";
    }
    // Kept while the samples live; gone in the step after release + life time.
    while (watch.Alive() && !(released + trail->GetLifeTime() < m_world->Now())) {
        EXPECT_EQ(NOD_Node::GC_KEEP, trail->GetGCMode());
        m_world->Step();
    }
    ASSERT_TRUE(watch.Alive());
    m_world->Step();
    EXPECT_FALSE(watch.Alive());
    // The system frees the trail once its last sample is gone.
    m_world->Steps(40);
    // The node is gone, but its slot in the system stays, and it is expected in STATE_FREE after
    // the remaining samples expire.
    EXPECT_EQ((u32)VFX_Trail::STATE_FREE, Trails()->GetTrail(id)->GetState());
}

TEST_F(TrailTest, UnderANodeThatIsNoBodyItIsReleasedWithoutBeingMoved)
{
    Make();
    NOD_Node* holder = m_world->root->AddSon(NOD_Node::CreateNode("NOD_Node", "holder"));
    NOD_Trail* trail = Under(holder);
    delete trail->ProcessMessage(NOD_Node_EnterSimulation::Create());
    trail->SetTransform(m_world->Now(), Frame(MAT_Vector3(7.0f, 8.0f, 9.0f)));
    m_world->Steps(2);
    EXPECT_EQ(nullptr, trail->GetCS().GetParent());
    const f32 now = m_world->Now();
    // The first GetGCMode gives MOVE_TO_GARBAGE with the release at now and the transform at (7,
    // 8, 9); the next call gives GC_KEEP.
    EXPECT_EQ(NOD_Node::GC_MOVE_TO_GARBAGE, trail->GetGCMode());
    EXPECT_EQ(now, trail->GetReleaseTime());
    EXPECT_EQ(MAT_Vector3(7.0f, 8.0f, 9.0f), trail->GetCS().GetTrack().GetAt(now, nullptr)->t);
    EXPECT_EQ(NOD_Node::GC_KEEP, trail->GetGCMode()) << "released once";
}

// Each case calls Make and TearDown itself, so every case starts from a fresh world.
TEST_F(TrailTest, TheCasesThatUsedToStayUnderGarbageForGoodEnd)
{
    struct Case
    {
        const char* what;
        std::function<NOD_Trail*()> make;
    };
    const Case cases[] = {
        {"every trail of the system taken",
         [&] {
             // Allocates until the system refuses, so the new trail gets no id (-1) and must still
             // end.
             while (Trails()->AllocateTrail() >= 0) {
             }
             NOD_Trail* trail = Under(Body(MAT_Vector3(50.0f, 50.0f, 50.0f)));
             EXPECT_EQ(-1, trail->GetTrailId());
             NOD_Node::GC_AddNode(trail->GetFather());
             return trail;
         }},
        {"left the simulation with a bullet dying of age",
         [&] {
             NOD_Bullet* bullet = m_world->Spawn()->SpawnBullet(0, nullptr, Frame(MAT_Vector3(200.0f, 200.0f, 200.0f)));
             return NOD_Trail::DynamicCast(bullet->GetSon(0));
         }},
        {"released at time 0",
         [&] {
             NOD_Trail* trail = Under(Body(MAT_Vector3(50.0f, 50.0f, 50.0f)));
             // The trail itself is added right after entering at time 0. A release time of 0 still
             // counts, because only NOT_RELEASED is skipped below.
             NOD_Node::GC_AddNode(trail);
             return trail;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        NOD_Trail* trail = c.make();
        ASSERT_NE(nullptr, trail);
        TST_Watch watch(trail);
        // Released once, under "/garbage", and gone one life time later.
        std::vector<f32> releases;
        const s32 steps = StepUntil([&] {
            if (!watch.Alive())
                return true;
            const f32 released = trail->GetReleaseTime();
            // A release is recorded only when it differs from the last one seen, so one release
            // seen over many steps counts once, and a second release time would make the size 2.
            if (released != NOD_Trail::NOT_RELEASED && (releases.empty() || releases.back() != released)) {
                releases.push_back(released);
                EXPECT_EQ(m_world->garbage, trail->GetFather());
            }
            return false;
        });
        EXPECT_LT(steps, 100);
        EXPECT_EQ(1u, releases.size());
        TearDown();
    }
}

// Leaving gives back the trail id and the visible entry at once; 30 steps later the system's slot
// is expected to be free.
TEST_F(TrailTest, AfterALeaveTheTrailGoesBackAndTheBoxIsForgotten)
{
    Make();
    NOD_Trail* trail = Under(m_world->root);
    const s32 id = trail->GetTrailId();
    ASSERT_GE(id, 0);
    delete trail->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    EXPECT_EQ(-1, trail->GetTrailId());
    EXPECT_EQ(-1, trail->GetVisibleObject()->m_entryId);
    EXPECT_FALSE(trail->IsInSimulation());
    m_world->Steps(30);
    EXPECT_EQ((u32)VFX_Trail::STATE_FREE, Trails()->GetTrail(id)->GetState());
}

TEST_F(TrailTest, ATrailInViewIsDrawnAndOneBehindTheCameraIsNot)
{
    Make();
    // The baseline is the draw count of a step and a render with no trail in the scene.
    const size_t before = [&] {
        m_world->Step();
        // Forget clears the recorded calls, so Count sees only this render.
        m_world->fake.Forget();
        m_world->Render();
        return m_world->fake.Count("DrawIndexedPrimitive");
    }();
    struct Case
    {
        MAT_Vector3 position;
        bool drawn;
    };
    // The father is placed 40 units along +y or −y, one position drawn and the other not, and
    // moves along x for 8 steps to lay samples.
    for (const Case& c : {Case{MAT_Vector3(0.0f, 40.0f, 0.0f), true}, Case{MAT_Vector3(0.0f, -40.0f, 0.0f), false}}) {
        SCOPED_TRACE(c.drawn ? "in view" : "behind");
        TST_OwnerBody* father = Body(c.position, MAT_Vector3(5.0f, 0.0f, 0.0f));
        Under(father);
        m_world->Steps(8);
        m_world->fake.Forget();
        m_world->Render();
        const size_t draws = m_world->fake.Count("DrawIndexedPrimitive");
        if (c.drawn)
            EXPECT_LT(before, draws);
        else
            EXPECT_EQ(before, draws);
        // The father is dropped and 40 steps run, because the next case compares with the same
        // baseline count.
        NOD_Node::GC_AddNode(father);
        m_world->Steps(40);
    }
}
}  // namespace
