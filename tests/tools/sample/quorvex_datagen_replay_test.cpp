// The whole sample scene the generator writes, replayed headless on the recording display at 30
// frames per second of scene time, reading in every frame what a viewer would see of the bodies:
// each vessel, vehicle and the player stays upright (its roll about its forward axis within 60
// degrees, its up axis above the horizon), and the camera keeps out of every vessel's and
// vehicle's hull (the root box of its collision tree, grown by one unit on every side). A body
// that tumbles end over end also pulls a following camera into its hull: its heading flips by
// half a turn each time its nose passes the vertical, the follow point jumps to the other side,
// and the camera's smoothed path cuts straight through the body.
//
// The frames are not drawn: the bodies and the camera are read from their tracks at the frame's
// time, which is what a drawn frame shows, and drawing costs eight times the steps under the
// sanitizers while changing nothing that the replay reads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brisel_simulation.h"
#include "cod_physical.h"
#include "contactaggregate.h"
#include "cos_obbs_tree.h"
#include "nod_body.h"
#include "nod_game.h"
#include "nod_node.h"
#include "scene_render_fixture.h"
#include "sim_clock.h"
#include "sim_scene_fixture.h"

namespace
{

constexpr f32 DEGREES = 57.29577951f;
constexpr f32 ROLL_LIMIT = 60.0f;  // degrees about the forward axis
constexpr f32 HULL_MARGIN = 1.0f;  // units the hull box grows on every side

// What the replay watches of one body: its worst attitude and the camera's nearest approach.
struct Watched
{
    Watched(const char* _path, bool _hull) : path(_path), hull(_hull) {}

    const char* path;
    bool hull;  // the camera must keep out of it (the player's own cockpit view sits inside)
    f32 roll = 0.0f;
    f32 rollTime = 0.0f;
    f32 tilt = 0.0f;  // of the up axis from the vertical, degrees
    f32 tiltTime = 0.0f;
    f32 nearest = 1e9f;  // the camera's distance from the hull box (0 inside)
    f32 nearestTime = 0.0f;
    s32 frames = 0;  // frames the body was there
    s32 rolledFrames = 0;
    s32 overturnedFrames = 0;
    s32 insideFrames = 0;
    std::string firstRolled, firstOverturned, firstInside;  // where each fault first showed
};

// The roll of a frame about its forward (second) axis, the shorter way from level, in degrees:
// the body's right axis leaves the horizontal plane by it, whatever the pitch.
f32 RollDegrees(const MAT_Matrix34& _frame)
{
    const MAT_Vector3 right = _frame.r.GetAxis(0);
    const MAT_Vector3 up = _frame.r.GetAxis(2);
    return std::atan2(std::fabs(right.z), up.z) * DEGREES;
}

// The distance of _point from the oriented root box of a collision tree placed by _frame (0 on
// or inside it), and whether it lies within the box grown by _margin.
f32 BoxDistance(const COS_OBBS_TreeNode& _box, const MAT_Matrix34& _frame, const MAT_Vector3& _point, f32 _margin,
                bool& _inside)
{
    const MAT_Vector3 centre = _frame.TransformPoint(_box.boxCentre);
    const MAT_Vector3 d = _point - centre;
    const f32 half[3] = {_box.halfExtents.x, _box.halfExtents.y, _box.halfExtents.z};
    f32 outside = 0.0f;
    _inside = true;
    for (s32 i = 0; i < 3; ++i) {
        const f32 along = std::fabs(d.Dot(_frame.RotateVector(_box.axes[i])));
        if (along >= half[i] + _margin)
            _inside = false;
        const f32 beyond = std::max(0.0f, along - half[i]);
        outside += beyond * beyond;
    }
    return std::sqrt(outside);
}

class DatagenReplayTest : public TST_SceneRenderTest
{
protected:
    void SetUp() override
    {
        const std::string command = std::string("'") + QV_DATAGEN + "' . > datagen.txt 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_dir.Read("datagen.txt");
        CreateWorld();
    }

    NOD_Game* Game() const { return static_cast<NOD_Game*>(NOD_Node::GetRoot()); }
};

// Every frame of the whole scene as the run shows it. The summary lines give each body's worst
// roll and tilt and the camera's nearest approach to its hull.
TEST_F(DatagenReplayTest, BodiesStayUprightAndTheCameraKeepsOutOfTheHulls)
{
    BuildScene("map\\kovra1\\script\\quorvex");
    std::vector<Watched> watched = {
        {"/vessel1", true}, {"/vessel2", true},  {"/vessel3", true},  {"/vessel4", true},  {"/raider1", true},
        {"/raider2", true}, {"/vehicle1", true}, {"/vehicle2", true}, {"/player1", false},
    };
    NOD_Body* camera = NOD_Body::DynamicCast(Find("/camera"));
    ASSERT_NE(nullptr, camera);
    s32 frame = 0;
    for (; !Game()->IsGameOver(); ++frame) {
        const f64 runClock = (f64)frame / 30.0;
        while ((f64)SIM_GetSimulationClock().time < runClock)
            m_scene->Step();
        const f32 time = (f32)runClock;
        TST_SimScene::SetFrameTime(time);
        if (m_scene->simulation->stepCounter == 0)
            continue;  // the first frame comes before the first step
        const MAT_Vector3 eye = camera->GetWorldTransform(time)->t;
        for (Watched& w : watched) {
            NOD_Body* body = NOD_Body::DynamicCast(Find(w.path));
            if (body == nullptr)
                continue;  // destroyed
            ++w.frames;
            const MAT_Matrix34 f = *body->GetWorldTransform(time);
            const f32 roll = RollDegrees(f);
            const f32 up = f.r.GetAxis(2).z;
            const f32 tilt = std::acos(std::clamp(up, -1.0f, 1.0f)) * DEGREES;
            const std::string at = "frame " + std::to_string(frame) + " (" + std::to_string(time) + " s)";
            if (roll > w.roll) {
                w.roll = roll;
                w.rollTime = time;
            }
            if (tilt > w.tilt) {
                w.tilt = tilt;
                w.tiltTime = time;
            }
            if (roll > ROLL_LIMIT && w.rolledFrames++ == 0)
                w.firstRolled = "roll " + std::to_string(roll) + " degrees at " + at;
            if (up <= 0.0f && w.overturnedFrames++ == 0)
                w.firstOverturned = "tilt " + std::to_string(tilt) + " degrees from the vertical at " + at;
            const COD_Physical* physical = body->GetAggregate().GetPhysical();
            const COS_OBBS_Tree* tree = physical != nullptr ? physical->GetCollisionTree() : nullptr;
            if (!w.hull || tree == nullptr || tree->nodes == nullptr)
                continue;
            bool inside = false;
            const f32 distance = BoxDistance(tree->nodes[0], f, eye, HULL_MARGIN, inside);
            if (distance < w.nearest) {
                w.nearest = distance;
                w.nearestTime = time;
            }
            if (inside && w.insideFrames++ == 0)
                w.firstInside = "camera " + std::to_string(distance) + " units from its hull at " + at;
        }
    }
    // NUM FRAMES of the run: the whole 90 seconds.
    EXPECT_EQ(2702, frame);
    for (const Watched& w : watched) {
        std::printf("%-10s frames %4d  roll %6.1f deg at %5.2f s  tilt %6.1f deg at %5.2f s  camera nearest %s\n",
                    w.path, w.frames, w.roll, w.rollTime, w.tilt, w.tiltTime,
                    w.hull ? (std::to_string(w.nearest) + " at " + std::to_string(w.nearestTime) + " s").c_str()
                           : "- (its own cockpit)");
        EXPECT_LT(0, w.frames) << w.path;
        EXPECT_EQ(0, w.rolledFrames) << w.path << " rolls past " << ROLL_LIMIT << " degrees in " << w.rolledFrames
                                     << " frames, at most " << w.roll << " at " << w.rollTime << " s; first "
                                     << w.firstRolled;
        EXPECT_EQ(0, w.overturnedFrames) << w.path << " has its up axis at or below the horizon in "
                                         << w.overturnedFrames << " frames, tilted at most " << w.tilt << " at "
                                         << w.tiltTime << " s; first " << w.firstOverturned;
        EXPECT_EQ(0, w.insideFrames) << "the camera is within " << HULL_MARGIN << " unit of the hull of " << w.path
                                     << " in " << w.insideFrames << " frames, nearest " << w.nearest << " at "
                                     << w.nearestTime << " s; first " << w.firstInside;
    }
}

}  // namespace
