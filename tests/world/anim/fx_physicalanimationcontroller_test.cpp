// The physical animation controller over the fixture's skeleton at rest: segment switching and
// blending, the trailing and stretching bones, and the description's checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "anim_fixture.h"
#include "des_fixture.h"
#include "fx_physicalanimationcontroller.h"
#include "mat_fixture.h"
#include "sim_clock.h"
#include "vca_animationcontroller.h"
#include "vca_skeleton.h"
#include "vca_skin.h"

namespace
{

// Each test resets the global simulation and frame clocks to time 0 with step SIM_STEP, writes the
// animation fixture into a temporary directory, loads the skeleton from it and binds it to the
// animation controller; TearDown puts the clocks back.
class FxPhysicalAnimationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clocks are saved before they are changed, so TearDown can restore them and later
        // tests in the process see them unchanged.
        m_simulation = SIM_GetSimulationClock();
        m_frame = SIM_GetFrameClock();
        SIM_GetSimulationClock().Set(0.0f, SIM_STEP);
        SIM_GetFrameClock().Set(0.0f, SIM_STEP);
        // The fixture files must exist before Load, which reads the skeleton from them.
        TST_WriteAnimationFixture(m_dir, TOOL_MakeAnimationFixture());
        m_skeleton.Load("animation\\walker.msh");
        // The controller holds the skeleton before Init passes both to a physical controller.
        m_controller.SetSkeleton(&m_skeleton);
    }
    void TearDown() override
    {
        SIM_GetSimulationClock() = m_simulation;
        SIM_GetFrameClock() = m_frame;
    }
    // Segment 0 the head, segment 1 the root; both without filtering of the length.
    static TOOL_PhysicalAnimation Segments()
    {
        TOOL_PhysicalAnimation physical;
        TOOL_PhysicalSegment head;
        head.positionElasticity = 0.0f;
        head.bones = {2};
        // Copying the head keeps its settings, including zero elasticity, so the two segments
        // differ only in their bones; tests rely on the head being segment 0 and the root segment
        // 1.
        TOOL_PhysicalSegment root = head;
        root.bones = {0};
        physical.segments = {head, root};
        return physical;
    }
    void Init(FX_PhysicalAnimationController& _physical, const TOOL_PhysicalAnimation& _description)
    {
        // The description is written out as text, and Init reads it through the section named
        // "PhysicalAnimation"; the fixture's controller, skeleton and skin are passed by address.
        TST_WithSection(m_dir, TOOL_PhysicalAnimationText(_description), "PhysicalAnimation",
                        [&](DES_Section* _section) { _physical.Init(_section, &m_controller, &m_skeleton, &m_skin); });
    }

    SIM_Clock m_simulation;
    SIM_FrameClock m_frame;
    TST_TempDir m_dir;
    VCA_Skeleton m_skeleton;
    VCA_AnimationController m_controller;
    VCA_Skin m_skin;
};

TEST_F(FxPhysicalAnimationControllerTest, SegmentsBlendToPhysicalAndBack)
{
    FX_PhysicalAnimationController physical;
    Init(physical, Segments());
    // The skeleton has 3 bones, so bone indices 3 and -1 both return null.
    ASSERT_EQ(3, physical.GetBoneCount());
    ASSERT_EQ(2, physical.GetNumOfSegment());
    EXPECT_EQ(nullptr, physical.GetBoneMatrix(3));
    EXPECT_EQ(nullptr, physical.GetBoneMatrix(-1));
    const MAT_Matrix34 world = TST_TranslationFrame(5.0f, 0.0f, 0.0f);
    // Although the world frame is moved by 5 in x, GetBoneMatrix gives model frames, so the head
    // still reads (0, 0, 2).
    physical.Update(world);
    // Animated: the model frames of the reference pose.
    TST_ExpectFrameNear(TST_TranslationFrame(0.0f, 0.0f, 2.0f), *physical.GetBoneMatrix(2), 1e-6f, "head animated");

    // Indices outside the segments change nothing.
    physical.ActivateSegment(2, 0.0f, world);
    physical.ActivateSegment(-1, 0.0f, world);
    // Both activating and deactivating ignore negative indices and indices at or past the segment
    // count; no bone gets a blend rate.
    physical.DeactivateSegment(7, 0.0f);
    for (s32 b = 0; b < 3; ++b)
        EXPECT_EQ(0.0f, physical.GetBone(b)->blendRate);

    // At once: physical after one update. The root has no father, so its frame goes to its
    // local place, the origin of the world: (-5, 0, 0) in the character's frame.
    physical.ActivateSegment(1, 0.0f, world);
    // A blend time of 0 gives this large rate, so a single update carries blend to exactly 1.
    EXPECT_EQ(100000.0f, physical.GetBone(0)->blendRate);
    physical.Update(world);
    EXPECT_EQ(1.0f, physical.GetBone(0)->blend);
    TST_ExpectNear(MAT_Vector3(-5.0f, 0.0f, 0.0f), physical.GetBoneMatrix(0)->t, 1e-5f, "root physical");
    // The spine, bone 1, is in no segment and stays animated.
    EXPECT_EQ(0.0f, physical.GetBone(1)->blend);
    physical.DeactivateSegment(1, 0.0f);
    // Deactivating with time 0 gives the same rate negated, so one update returns blend to exactly
    // 0.
    EXPECT_EQ(-100000.0f, physical.GetBone(0)->blendRate);
    physical.Update(world);
    EXPECT_EQ(0.0f, physical.GetBone(0)->blend);
    TST_ExpectFrameNear(TST_IdentityFrame(), *physical.GetBoneMatrix(0), 1e-6f, "root animated again");

    // Part way: blend 0.25 weighs the physical frame 0.15625, blend 0.5 weighs it 0.5.
    struct Case
    {
        f32 blendTime;
        f32 blend;
        f32 weight;
    };
    // Both expected blends equal 0.05 divided by the blend time. The weights equal 3b² − 2b³ of
    // the blend b: 3 × 0.0625 − 2 × 0.015625 = 0.15625, and 0.75 − 0.25 = 0.5.
    for (const Case& c : {Case{0.2f, 0.25f, 0.15625f}, Case{0.1f, 0.5f, 0.5f}}) {
        FX_PhysicalAnimationController blending;
        Init(blending, Segments());
        // A fresh controller is updated once while animated, so the blend starts from the animated
        // frame at the origin.
        blending.Update(world);
        blending.ActivateSegment(1, c.blendTime, world);
        blending.Update(world);
        EXPECT_FLOAT_EQ(c.blend, blending.GetBone(0)->blend);
        // The model x lies between the animated 0 and the physical −5, weighted by c.weight.
        EXPECT_NEAR(-5.0f * c.weight, blending.GetBoneMatrix(0)->t.x, 1e-5f) << c.blend;
        // Its world frame is the blended frame placed in the world.
        EXPECT_NEAR(5.0f - 5.0f * c.weight, blending.GetBone(0)->output.t.x, 1e-5f) << c.blend;
    }
}

TEST_F(FxPhysicalAnimationControllerTest, APhysicalBoneKeepsItsLengthWithinTheStretchLimits)
{
    FX_PhysicalAnimationController physical;
    TOOL_PhysicalAnimation description = Segments();
    // The head segment gets zero force, so over the still updates only its constraints act on it.
    description.segments[0].force = {0.0f, 0.0f, 0.0f};
    Init(physical, description);
    physical.Update(TST_IdentityFrame());
    physical.ActivateSegment(0, 0.0f, TST_IdentityFrame());
    // Its root stays: the head keeps rest length 16 and its axes.
    for (s32 step = 0; step < 3; ++step) {
        physical.Update(TST_IdentityFrame());
        TST_ExpectFrameNear(TST_TranslationFrame(0.0f, 0.0f, 2.0f), *physical.GetBoneMatrix(2), 1e-5f, "at rest");
    }
    // The character rises 15: the head's root comes within 1 of its old tip, and the length,
    // unfiltered, is held at 0.5 x 16. Axis 3 shrinks by 0.5, the others grow by 1 / sqrt(0.5).
    physical.Update(TST_TranslationFrame(0.0f, 0.0f, 15.0f));
    const MAT_Matrix34& head = physical.GetBone(2)->output;
    // The root of the head rose with the character: 2 + 15 = 17.
    TST_ExpectNear(MAT_Vector3(0.0f, 0.0f, 17.0f), head.t, 1e-4f, "head root");
    TST_ExpectNear(MAT_Vector3(0.0f, 0.0f, 0.5f), head.r.GetZ(), 1e-5f, "axis 3");
    // 0.5 × 1.4142135² = 1, so the three axis scales keep the volume at 1.
    TST_ExpectNear(MAT_Vector3(1.4142135f, 0.0f, 0.0f), head.r.GetX(), 1e-4f, "axis 1");
    TST_ExpectNear(MAT_Vector3(0.0f, 1.4142135f, 0.0f), head.r.GetY(), 1e-4f, "axis 2");
}

TEST_F(FxPhysicalAnimationControllerTest, BadDescriptionsStopInInit)
{
    struct Case
    {
        TOOL_PhysicalAnimation description;
        const char* caption;
        const char* message;
    };
    std::vector<Case> cases;
    // Each case starts from Segments(), changes one thing and stores the result.
    auto add = [&](auto _change, const char* _caption, const char* _message) {
        TOOL_PhysicalAnimation description = Segments();
        _change(description);
        cases.push_back({description, _caption, _message});
    };
    // This caption marks the checks that Init makes itself, not the ones made by the description
    // reader.
    const char* init = "FX_PhysicalAnimationController::Init";
    add([](TOOL_PhysicalAnimation& _d) { _d.omitSection = "Segment1"; }, "DES FILE ERROR",
        "(FX_PhysicalAnimationController::Init): Get [\"Segment1\"] in file \"obj.des\" failed");
    // Five segments with only two sections stop at Segment2, the first section that is missing, so
    // the segments are read in order.
    add([](TOOL_PhysicalAnimation& _d) { _d.numOfSegment = 5; }, "DES FILE ERROR",
        "(FX_PhysicalAnimationController::Init): Get [\"Segment2\"] in file \"obj.des\" failed");
    // A count far beyond any body is refused before the sections are even counted.
    add([](TOOL_PhysicalAnimation& _d) { _d.numOfSegment = 2147483647; }, "DesFile Error",
        "data \"NumOfSegment\" in file \"obj.des\" is 2147483647, more than the 65536 it may be");
    add([](TOOL_PhysicalAnimation& _d) { _d.numOfSegment = -2; }, "DesFile Error",
        "data \"NumOfSegment\" in file \"obj.des\" is -2, below 0");
    add(
        [](TOOL_PhysicalAnimation& _d) {
            // Bone 3 equals the skeleton's count, the first index out of range.
            _d.segments[1].bones = {0, 3};
        },
        init, "bone 3 outside the skeleton's 3 bones in Segment1 of file \"obj.des\"");
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[0].bones = {-1}; }, init,
        "bone -1 outside the skeleton's 3 bones in Segment0 of file \"obj.des\"");
    // Zero is refused: a stretch limit must be strictly above 0.
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[0].minLengthStretch = 0.0f; }, init,
        "length stretch not above 0 in Segment0 of file \"obj.des\"");
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[1].maxLengthStretch = -1.0f; }, init,
        "length stretch not above 0 in Segment1 of file \"obj.des\"");
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[0].positionElasticity = -1.0f; }, init,
        "negative elasticity in Segment0 of file \"obj.des\"");
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[1].orientationElasticity = -0.5f; }, init,
        "negative elasticity in Segment1 of file \"obj.des\"");
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[0].nob = -3; }, "DesFile Error",
        "data \"NOB\" in file \"obj.des\" is -3, below 0");
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[0].nob = 1000000000; }, "DesFile Error",
        "data \"NOB\" in file \"obj.des\" is 1000000000, more than the 65536 it may be");
    // The NOB count is checked against the B entries actually present, not just against its range.
    add([](TOOL_PhysicalAnimation& _d) { _d.segments[0].nob = 5; }, "DesFile Error",
        "data \"NOB\" in file \"obj.des\" is 5, but the file holds 1 entries from \"B0\" on (no \"B1\")");
    // Force is a required key; leaving it out stops Init.
    add([](TOOL_PhysicalAnimation& _d) { _d.omitKey = "Force"; }, "DesFile Error",
        "data \"Force\" not found in file \"obj.des\"");
    for (const Case& c : cases) {
        FX_PhysicalAnimationController physical;
        // Each case uses a new controller, so no state from an earlier failed Init carries over.
        EXPECT_FATAL(Init(physical, c.description), c.caption, c.message);
    }
}

TEST_F(FxPhysicalAnimationControllerTest, TheMeshStopsAndFramesInterpolateBetweenSteps)
{
    FX_PhysicalAnimationController physical;
    Init(physical, Segments());
    physical.Update(TST_IdentityFrame());
    physical.ActivateSegment(1, 0.0f, TST_IdentityFrame());
    // The physical root stays at the world origin while the character moves to x = 4, so its model
    // frame is at x = −4.
    physical.Update(TST_TranslationFrame(4.0f, 0.0f, 0.0f));
    // GetMesh always stops with a fatal error, whatever time it is given.
    EXPECT_FATAL(physical.GetMesh(0.0f), "FX_PhysicalAnimationController::GetMesh()", "not implemented correctly");
    // Half a step before the simulation time: half way from (0, 0, 0) to (-4, 0, 0).
    physical.InterpolateBoneMatrices(-0.025f);
    TST_ExpectNear(MAT_Vector3(-2.0f, 0.0f, 0.0f), physical.GetBoneMatrix(0)->t, 1e-5f, "root");
}

}  // namespace
