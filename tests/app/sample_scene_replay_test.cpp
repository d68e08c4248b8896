// The whole sample scene the generator writes, run by the benchmark's own run state on the
// recording display and read in every frame of its 90 seconds, so that what it checks is the
// fight the program plays (its log lines equal the program's, TST_SAMPLE_RUN):
//   - each vessel, vehicle and the player stays upright (its roll about its forward axis within
//     60 degrees, its up axis above the horizon) and the camera keeps out of every vessel's and
//     vehicle's hull (the root box of its collision tree, grown by one unit on every side). A
//     body that tumbles end over end also pulls a following camera into its hull: its heading
//     flips by half a turn each time its nose passes the vertical, the follow point jumps to
//     the other side, and the camera's smoothed path cuts straight through the body;
//   - the armed bodies die when TST_SAMPLE_DEATHS says;
//   - the subject of every shot that looks at a body (follow, watch, fly; not the cockpit's)
//     reads on a 640 x 480 frame: it is there and in view from the shot's first frame, in view
//     in most of its frames and large enough in the middle of them; and the buzzers the strong
//     vessel ejects at the torpedo are seen large enough to tell in some frame.
//
// The frames are played undrawn (the run state's own undrawn frame): the bodies and the camera
// are read at the frame clock, which is what a drawn frame shows, and drawing costs eight times
// the steps under the sanitizers while changing nothing that the replay reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark_world_fixture.h"
#include "brisel_state_benchmark.h"
#include "clock_fixture.h"
#include "cod_physical.h"
#include "contactaggregate.h"
#include "cos_obbs_tree.h"
#include "inp_fixture.h"
#include "nod_body.h"
#include "nod_buzzer.h"
#include "nod_camera.h"
#include "nod_node.h"
#include "nod_particleemitter.h"
#include "sample_run_figures.h"
#include "sim_clock.h"
#include "sim_name.h"
#include "vec_camera.h"

namespace
{

const char* const RUN_SCRIPT = "map\\kovra1\\script\\quorvex";

constexpr f32 DEGREES = 57.29577951f;
constexpr f32 ROLL_LIMIT = 60.0f;  // degrees about the forward axis
constexpr f32 HULL_MARGIN = 1.0f;  // units the hull box grows on every side
// A death may show a frame or two later than the table's second after a change that leaves the
// fight as it was; a different fight moves it by seconds.
constexpr f32 DEATH_TOLERANCE = 0.5f;

// The frame the shots are measured on: the run's 640 x 480.
constexpr f32 FRAME_WIDTH = 640.0f;
constexpr f32 FRAME_HEIGHT = 480.0f;
// A shot's subject spans at least this many pixels in the middle of its frames (a tenth of the
// frame's width: a body's shape, turret and wake read; below it, a few dozen pixels, it is a
// mark on the ground) and is in view in at least this share of them.
constexpr f32 LEAST_MEDIAN_SPAN = 60.0f;
constexpr f64 LEAST_IN_VIEW = 0.9;
// A buzzer is a small body (its mesh a unit across): at 12 pixels its shape shows, a body with
// fins where a spark of two or three pixels is a fleck, as the smallest icons a screen shows
// are still told apart; and it must show so for half a second, long enough for the eye to take
// it in.
constexpr f32 LEAST_BUZZER_SPAN = 12.0f;
constexpr s32 LEAST_BUZZER_FRAMES = 15;

// The box the emitter "/fountain" stands for, which has no hull: its column of bubbles, 5 units
// across (the narrow cone's spread and the 2.5-unit bubbles) and 12 high above the emitter (what
// the lift carries a bubble in its 3.5-second life against the water's brake).
constexpr f32 COLUMN_HALF_WIDTH = 2.5f;
constexpr f32 COLUMN_HALF_HEIGHT = 6.0f;
// The box a body that draws nothing itself stands for ("/drone1", which carries a ribbon and
// sheds bubbles): the ribbon's head and its newest bubbles, 3.5 units wide and shed to every side
// at up to 3 units a second, which the water's brake (2 a second) stops within 1.5 units.
constexpr f32 CARRIER_HALF_SIZE = 3.25f;

// An oriented box in the world: its centre and its three half axes.
struct Box
{
    MAT_Vector3 centre;
    MAT_Vector3 half[3];
};

// The root box of a body's collision tree, placed by _frame; false when it has none.
bool HullBox(NOD_Body* _body, const MAT_Matrix34& _frame, Box& _box)
{
    const COD_Physical* physical = _body->GetAggregate().GetPhysical();
    const COS_OBBS_Tree* tree = physical != nullptr ? physical->GetCollisionTree() : nullptr;
    if (tree == nullptr || tree->nodes == nullptr)
        return false;
    const COS_OBBS_TreeNode& root = tree->nodes[0];
    _box.centre = _frame.TransformPoint(root.boxCentre);
    const f32 extents[3] = {root.halfExtents.x, root.halfExtents.y, root.halfExtents.z};
    for (s32 i = 0; i < 3; ++i)
        _box.half[i] = _frame.RotateVector(root.axes[i]) * extents[i];
    return true;
}

// An upright box of the half sizes round _centre.
Box UprightBox(const MAT_Vector3& _centre, f32 _halfX, f32 _halfY, f32 _halfZ)
{
    Box box;
    box.centre = _centre;
    box.half[0] = MAT_Vector3(_halfX, 0.0f, 0.0f);
    box.half[1] = MAT_Vector3(0.0f, _halfY, 0.0f);
    box.half[2] = MAT_Vector3(0.0f, 0.0f, _halfZ);
    return box;
}

// Whether the renderer draws the body itself: it files the camera's visible bodies.
bool DrawsItself(NOD_Body* _body) { return _body->GetAggregate().GetVisibleObject() != nullptr; }

// The world box of what a body draws at the time (a launched body's mesh, whatever its hull).
Box DrawnBox(NOD_Body* _body, f32 _time)
{
    f32 world[6];
    _body->GetBoundingBox(world, _time);
    return UprightBox(MAT_Vector3(world[0] + world[3], world[1] + world[4], world[2] + world[5]) * 0.5f,
                      (world[3] - world[0]) * 0.5f, (world[4] - world[1]) * 0.5f, (world[5] - world[2]) * 0.5f);
}

// What the viewer sees of a body: its hull; a body without one, its world box at the time (a
// launched body's mesh); the fountain its column, a body that draws nothing the trail round it.
Box SeenBox(NOD_Body* _body, f32 _time)
{
    const MAT_Matrix34 frame = *_body->GetWorldTransform(_time);
    Box box;
    if (HullBox(_body, frame, box))
        return box;
    if (NOD_ParticleEmitter::DynamicCast(_body) != nullptr)
        return UprightBox(frame.t + MAT_Vector3(0.0f, 0.0f, COLUMN_HALF_HEIGHT), COLUMN_HALF_WIDTH, COLUMN_HALF_WIDTH,
                          COLUMN_HALF_HEIGHT);
    if (!DrawsItself(_body))
        return UprightBox(frame.t, CARRIER_HALF_SIZE, CARRIER_HALF_SIZE, CARRIER_HALF_SIZE);
    return DrawnBox(_body, _time);
}

// Whether the camera's viewer lists the body for the renderer (a body that draws nothing itself
// is never listed, nor needs to be).
bool Listed(NOD_Camera* _camera, NOD_Body* _body)
{
    if (!DrawsItself(_body))
        return true;
    NOD_Node* visible[1024];
    s32 count = (s32)std::size(visible);
    _camera->GetVisibleBodies(visible, &count);
    return std::find(visible, visible + count, static_cast<NOD_Node*>(_body)) != visible + count;
}

// A box as the camera's lens shows it on the frame: the larger side of its picture clipped to
// the frame, in pixels, and whether its centre is ahead of the camera and inside the frame.
struct Picture
{
    f32 span = 0.0f;
    bool inView = false;
};

Picture Project(const Box& _box, const VEC_Camera& _lens)
{
    const MAT_Matrix34& view = _lens.GetViewTransform();
    const f32 near = _lens.GetNear();
    // The near plane's half width and half height (corner 1 right bottom, 2 left top).
    const f32 right = _lens.GetViewCorner(1).x, top = _lens.GetViewCorner(2).z;
    auto pixelX = [&](const MAT_Vector3& _v) { return 0.5f * FRAME_WIDTH * (1.0f + _v.x * near / (_v.y * right)); };
    auto pixelY = [&](const MAT_Vector3& _v) { return 0.5f * FRAME_HEIGHT * (1.0f - _v.z * near / (_v.y * top)); };

    MAT_Vector3 corners[8];
    for (s32 k = 0; k < 8; ++k) {
        MAT_Vector3 p = _box.centre;
        for (s32 i = 0; i < 3; ++i)
            p = (k >> i & 1) != 0 ? p + _box.half[i] : p - _box.half[i];
        corners[k] = view.TransformPoint(p);
    }
    // The corners ahead of the near plane and where the box's edges cross it.
    std::vector<MAT_Vector3> seen;
    for (s32 k = 0; k < 8; ++k) {
        if (corners[k].y >= near)
            seen.push_back(corners[k]);
        for (s32 i = 0; i < 3; ++i) {
            const s32 j = k | 1 << i;
            if (j == k)
                continue;
            const MAT_Vector3& a = corners[k];
            const MAT_Vector3& b = corners[j];
            if ((a.y < near) != (b.y < near))
                seen.push_back(a + (b - a) * ((near - a.y) / (b.y - a.y)));
        }
    }
    Picture picture;
    const MAT_Vector3 centre = view.TransformPoint(_box.centre);
    if (centre.y >= near) {
        const f32 x = pixelX(centre), y = pixelY(centre);
        picture.inView = x >= 0.0f && x <= FRAME_WIDTH && y >= 0.0f && y <= FRAME_HEIGHT;
    }
    if (seen.empty())
        return picture;
    f32 left = 1e30f, rightmost = -1e30f, upper = 1e30f, lower = -1e30f;
    for (const MAT_Vector3& v : seen) {
        left = std::min(left, pixelX(v));
        rightmost = std::max(rightmost, pixelX(v));
        upper = std::min(upper, pixelY(v));
        lower = std::max(lower, pixelY(v));
    }
    const f32 width = std::min(rightmost, FRAME_WIDTH) - std::max(left, 0.0f);
    const f32 height = std::min(lower, FRAME_HEIGHT) - std::max(upper, 0.0f);
    if (width > 0.0f && height > 0.0f)
        picture.span = std::max(width, height);
    return picture;
}

// The roll of a frame about its forward (second) axis, the shorter way from level, in degrees:
// the body's right axis leaves the horizontal plane by it, whatever the pitch.
f32 RollDegrees(const MAT_Matrix34& _frame)
{
    const MAT_Vector3 right = _frame.r.GetAxis(0);
    const MAT_Vector3 up = _frame.r.GetAxis(2);
    return std::atan2(std::fabs(right.z), up.z) * DEGREES;
}

// The distance of _point from a box (0 on or inside it), and whether it lies within the box
// grown by _margin.
f32 BoxDistance(const Box& _box, const MAT_Vector3& _point, f32 _margin, bool& _inside)
{
    const MAT_Vector3 d = _point - _box.centre;
    f32 outside = 0.0f;
    _inside = true;
    for (const MAT_Vector3& axis : _box.half) {
        const f32 half = axis.Length();
        const f32 along = half > 0.0f ? std::fabs(d.Dot(axis)) / half : 0.0f;
        if (along >= half + _margin)
            _inside = false;
        const f32 beyond = std::max(0.0f, along - half);
        outside += beyond * beyond;
    }
    return std::sqrt(outside);
}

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

// One shot of the director's table as its start line names it, and what its frames showed.
struct Shot
{
    f32 start = 0.0f;
    f32 end = 0.0f;  // the next shot's start, or the end of the run
    std::string kind, subject;
    std::vector<f32> spans;
    s32 inView = 0;
    std::string firstFrame;  // empty, or what its first frame lacked
    bool measured() const { return kind != "lookfrom"; }
};

// The shots from TST_SAMPLE_RUN's start lines.
std::vector<Shot> Shots(f32 _runSeconds)
{
    std::vector<Shot> shots;
    for (const std::string& line : TST_SAMPLE_RUN.shots) {
        std::istringstream words(line.substr(std::string("[LOG] shot: ").size()));
        Shot shot;
        words >> shot.start >> shot.kind >> shot.subject;
        if (!shots.empty())
            shots.back().end = shot.start;
        shot.end = _runSeconds;
        shots.push_back(shot);
    }
    return shots;
}

// The buzzers in the tree under _node.
void Buzzers(NOD_Node* _node, std::vector<NOD_Buzzer*>& _found)
{
    if (NOD_Buzzer* buzzer = NOD_Buzzer::DynamicCast(_node))
        _found.push_back(buzzer);
    for (s32 i = 0; i < _node->GetNumOfSons(); ++i)
        Buzzers(_node->GetSon(i), _found);
}

f32 Median(std::vector<f32> _values)
{
    if (_values.empty())
        return 0.0f;
    std::nth_element(_values.begin(), _values.begin() + (ptrdiff_t)_values.size() / 2, _values.end());
    return _values[_values.size() / 2];
}

// The generator's whole scene in the test's directory, around it the devices of a run.
class SampleSceneReplayTest : public INP_TestBase
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(INP_TestBase::SetUp());
        const std::string generate = std::string("'") + QV_DATAGEN + "' '" + m_dir.Path() + "' > datagen.txt 2>&1";
        ASSERT_EQ(0, std::system(generate.c_str())) << m_dir.Read("datagen.txt");
        m_clock.Set(0.0);
        TST_ResetRendererGlobals();
        m_world.reset(new TST_BenchmarkWorld());
    }
    void TearDown() override
    {
        m_world.reset();
        INP_TestBase::TearDown();
    }

    static NOD_Node* Find(const char* _path) { return NOD_Node::GetRoot()->Find(SIM_Path(_path)); }

    TST_ManualClock m_clock;  // before the world, whose fake graphics replace the platform system after it
    std::unique_ptr<TST_BenchmarkWorld> m_world;
};

// Every frame of the whole run. The summary lines give each body's worst roll and tilt and the
// camera's nearest approach to its hull, each shot's median span and share in view, and the
// deaths' times.
TEST_F(SampleSceneReplayTest, TheProgramsFightStaysUprightReadsInEveryShotAndDiesOnTime)
{
    Brisel_State_Benchmark state(RUN_SCRIPT);
    state.Enter();
    std::vector<Watched> watched = {
        {"/vessel1", true}, {"/vessel2", true},  {"/vessel3", true},  {"/vessel4", true},  {"/raider1", true},
        {"/raider2", true}, {"/vehicle1", true}, {"/vehicle2", true}, {"/player1", false},
    };
    std::vector<f32> deaths(std::size(TST_SAMPLE_DEATHS), TST_LIVES);
    std::vector<bool> born(std::size(TST_SAMPLE_DEATHS), false);
    const f32 runSeconds = std::stof(std::string(TST_SAMPLE_RUN.seconds));
    std::vector<Shot> shots = Shots(runSeconds);
    f32 buzzerSpan = 0.0f, buzzerTime = 0.0f;
    s32 buzzerFrames = 0;  // frames in which a buzzer reads

    NOD_Camera* camera = NOD_Camera::DynamicCast(Find("/camera"));
    ASSERT_NE(nullptr, camera);
    s32 frames = 0;
    for (; state.PlayUndrawnFrame(); ++frames) {
        const f32 time = SIM_GetFrameClock().time;
        if (SIM_GetSimulationClock().time == 0.0f)
            continue;  // the first frame comes before the first step
        const VEC_Camera& lens = *camera->GetCameraAtTime(time);
        const MAT_Vector3 eye = lens.GetWorldTransform().t;
        const std::string at = "frame " + std::to_string(frames) + " (" + std::to_string(time) + " s)";

        for (Watched& w : watched) {
            NOD_Body* body = NOD_Body::DynamicCast(Find(w.path));
            if (body == nullptr)
                continue;  // not yet there, or destroyed
            ++w.frames;
            const MAT_Matrix34 f = *body->GetWorldTransform(time);
            const f32 roll = RollDegrees(f);
            const f32 up = f.r.GetAxis(2).z;
            const f32 tilt = std::acos(std::clamp(up, -1.0f, 1.0f)) * DEGREES;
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
            Box hull;
            if (!w.hull || !HullBox(body, f, hull))
                continue;
            bool inside = false;
            const f32 distance = BoxDistance(hull, eye, HULL_MARGIN, inside);
            if (distance < w.nearest) {
                w.nearest = distance;
                w.nearestTime = time;
            }
            if (inside && w.insideFrames++ == 0)
                w.firstInside = "camera " + std::to_string(distance) + " units from its hull at " + at;
        }

        for (size_t i = 0; i < std::size(TST_SAMPLE_DEATHS); ++i) {
            const bool there = Find(TST_SAMPLE_DEATHS[i].path) != nullptr;
            if (there)
                born[i] = true;
            else if (born[i] && deaths[i] == TST_LIVES)
                deaths[i] = time;
        }

        // A shot's frames: the director's thread runs a step behind the scene clock (its timer
        // first fires a step after its start-up), so it starts the shot in the step after the
        // shot's second, which the frames up to that step's start do not show yet.
        for (Shot& shot : shots) {
            if (!shot.measured() || !(time > shot.start + SIM_STEP && time <= shot.end + SIM_STEP))
                continue;
            const bool first = shot.spans.empty();
            NOD_Body* subject = NOD_Body::DynamicCast(Find(shot.subject.c_str()));
            Picture picture;
            if (subject != nullptr) {
                picture = Project(SeenBox(subject, time), lens);
                picture.inView = picture.inView && Listed(camera, subject);
            }
            shot.spans.push_back(picture.span);
            shot.inView += picture.inView ? 1 : 0;
            if (first && !picture.inView)
                shot.firstFrame = subject == nullptr ? "its subject is not there at " + at
                                                     : "its subject is not drawn in view at " + at;
        }

        std::vector<NOD_Buzzer*> buzzers;
        Buzzers(NOD_Node::GetRoot(), buzzers);
        bool readable = false;
        for (NOD_Buzzer* buzzer : buzzers) {
            const Picture picture = Project(DrawnBox(buzzer, time), lens);
            if (!picture.inView || !Listed(camera, buzzer))
                continue;
            readable = readable || picture.span >= LEAST_BUZZER_SPAN;
            if (picture.span > buzzerSpan) {
                buzzerSpan = picture.span;
                buzzerTime = time;
            }
        }
        buzzerFrames += readable ? 1 : 0;
    }
    state.Leave();

    // The program's fight: its frames, its probes, its story and its shots.
    EXPECT_EQ(TST_SAMPLE_RUN.frames, "NUM FRAMES : " + std::to_string(frames));
    EXPECT_EQ(TST_SAMPLE_RUN.probes, TST_LinesStarting(m_dir.Read("log.txt"), TST_PROBE_PREFIXES));
    EXPECT_EQ(TST_SAMPLE_RUN.shots, TST_LinesStarting(m_dir.Read("log.txt"), TST_SHOT_PREFIXES));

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

    for (size_t i = 0; i < std::size(TST_SAMPLE_DEATHS); ++i) {
        const TST_Death& death = TST_SAMPLE_DEATHS[i];
        std::printf("%-10s %s\n", death.path,
                    deaths[i] == TST_LIVES ? "lives" : ("dies at " + std::to_string(deaths[i]) + " s").c_str());
        EXPECT_TRUE(born[i]) << death.path << " never came";
        if (death.second == TST_LIVES)
            EXPECT_EQ(TST_LIVES, deaths[i]) << death.path << " should live to the end, dies at " << deaths[i] << " s";
        else
            EXPECT_NEAR(death.second, deaths[i], DEATH_TOLERANCE)
                << death.path << (deaths[i] == TST_LIVES ? " lives to the end" : " dies elsewhen");
    }

    std::printf("shot                         median px  in view\n");
    for (const Shot& shot : shots) {
        if (!shot.measured())
            continue;
        const f32 median = Median(shot.spans);
        const f64 share = shot.spans.empty() ? 0.0 : (f64)shot.inView / (f64)shot.spans.size();
        char second[16];
        std::snprintf(second, sizeof second, "%g", shot.start);
        const std::string name = std::string(second) + " " + shot.kind + " " + shot.subject;
        std::printf("%-28s %9.1f  %6.1f%%\n", name.c_str(), median, 100.0 * share);
        ASSERT_FALSE(shot.spans.empty()) << name;
        EXPECT_EQ("", shot.firstFrame) << name;
        EXPECT_LE(LEAST_MEDIAN_SPAN, median) << name;
        EXPECT_LE(LEAST_IN_VIEW, share) << name;
    }
    std::printf("buzzers: %d frames with one of %.0f px or more in view, the largest %.1f px at %.2f s\n", buzzerFrames,
                LEAST_BUZZER_SPAN, buzzerSpan, buzzerTime);
    EXPECT_LE(LEAST_BUZZER_FRAMES, buzzerFrames)
        << "the largest buzzer in view spans " << buzzerSpan << " px at " << buzzerTime << " s";
}

}  // namespace
