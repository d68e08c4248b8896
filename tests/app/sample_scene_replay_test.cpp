// The whole sample scene the generator writes, run by the benchmark's own run state on the
// recording display and read in every frame of its 90 seconds, so that what it checks is the
// fight the program plays. Each check is a watcher of its own, fed every frame of the one run and
// failing on its own at the end:
//   - the run ends by itself: one second of frames past the frames the scene has, a run state
//     that never reports the end is stopped and fails with the frame it reached;
//   - its log lines equal the program's (TST_SAMPLE_RUN): the frames, probes, story and shots;
//   - each vessel, vehicle and the player stays upright (its roll about its forward axis within
//     60 degrees, its up axis above the horizon);
//   - the camera keeps out of the hull of every vessel, vehicle, mine and the building (the root
//     box of its collision tree, grown by one unit on every side). A body that tumbles end over
//     end also pulls a following camera into its hull: its heading flips by half a turn each
//     time its nose passes the vertical, the follow point jumps to the other side, and the
//     camera's smoothed path cuts straight through the body;
//   - the armed bodies die when TST_SAMPLE_DEATHS says;
//   - the subject of every shot that looks at a body (follow, watch, fly; not the cockpit's)
//     reads on a 640 x 480 frame: it is there and in view from the shot's first frame, in view
//     in most of its frames and large enough in the middle of them, both by its box's picture
//     and, for a body with a hull, by the hull's largest extent seen face-on at its centre's
//     depth (the width a viewer sees of it: the picture of its box is wider than the body looks
//     when the box is seen corner on);
//   - the buzzers the strong vessel ejects at the torpedo are seen large enough to tell in some
//     frame.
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
#include "tst_datagen.h"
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

// What the viewer sees of a body: its hull, answering true; a body without one, its world box at
// the time (a launched body's mesh), the fountain its column, a body that draws nothing the trail
// round it, answering false.
bool SeenBox(NOD_Body* _body, f32 _time, Box& _box)
{
    const MAT_Matrix34 frame = *_body->GetWorldTransform(_time);
    if (HullBox(_body, frame, _box))
        return true;
    if (NOD_ParticleEmitter::DynamicCast(_body) != nullptr)
        _box = UprightBox(frame.t + MAT_Vector3(0.0f, 0.0f, COLUMN_HALF_HEIGHT), COLUMN_HALF_WIDTH, COLUMN_HALF_WIDTH,
                          COLUMN_HALF_HEIGHT);
    else if (!DrawsItself(_body))
        _box = UprightBox(frame.t, CARRIER_HALF_SIZE, CARRIER_HALF_SIZE, CARRIER_HALF_SIZE);
    else
        _box = DrawnBox(_body, _time);
    return false;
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

// A box's largest extent seen face-on at its centre's depth, in pixels of the frame's width (at
// most the frame): the width a viewer sees of a body however it turns, where the picture of its
// box seen corner on also holds the box's depth. 0 when the centre is not ahead of the camera.
f32 FaceOnSpan(const Box& _box, const VEC_Camera& _lens)
{
    const f32 near = _lens.GetNear();
    const f32 depth = _lens.GetViewTransform().TransformPoint(_box.centre).y;
    if (depth < near)
        return 0.0f;
    f32 largest = 0.0f;
    for (const MAT_Vector3& half : _box.half)
        largest = std::max(largest, 2.0f * half.Length());
    // Pixels per unit at depth 1: the frame's half width over the near plane's, times the near
    // plane's distance.
    const f32 focal = 0.5f * FRAME_WIDTH * near / _lens.GetViewCorner(1).x;
    return std::min(largest * focal / depth, FRAME_WIDTH);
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

// The body at _path in the scene, or null.
NOD_Node* FindNode(const char* _path) { return NOD_Node::GetRoot()->Find(SIM_Path(_path)); }

f32 Median(std::vector<f32> _values)
{
    if (_values.empty())
        return 0.0f;
    std::nth_element(_values.begin(), _values.begin() + (ptrdiff_t)_values.size() / 2, _values.end());
    return _values[_values.size() / 2];
}

// One played frame of the run after its first step, as every watcher reads it.
struct Frame
{
    f32 time;  // the frame clock
    NOD_Camera* camera;
    const VEC_Camera& lens;  // the camera at the frame's time
    MAT_Vector3 eye;
    std::string at;  // which frame, for the failure messages
};

// One check over the run: fed every frame, then prints what it saw and fails on its own.
class Watcher
{
public:
    virtual ~Watcher() = default;
    virtual void Watch(const Frame& _frame) = 0;
    virtual void Report() const = 0;
};

// The run ends by itself: it plays the frames the scene has and sees the game over, and a run
// state that never reports the end stops a second of frames later with a failure that names the
// frame it reached, instead of playing on.
class FrameLimit
{
public:
    explicit FrameLimit(s32 _sceneFrames) : m_sceneFrames(_sceneFrames) {}

    // Plays the run's next frame undrawn; false once the run has ended, or at the limit.
    bool Play(Brisel_State_Benchmark& _state)
    {
        if (m_frames >= Limit())
            return false;
        if (_state.PlayUndrawnFrame() == 0) {
            m_ended = true;
            return false;
        }
        ++m_frames;
        return true;
    }
    s32 Frames() const { return m_frames; }
    void Report() const { EXPECT_TRUE(m_ended) << TST_NotEnded(m_frames, m_sceneFrames); }

private:
    s32 Limit() const { return TST_FrameLimit(m_sceneFrames); }

    s32 m_sceneFrames;
    s32 m_frames = 0;
    bool m_ended = false;
};

// The program's fight: the run's frames, its probes and story, and its shots as the program's
// run logs them.
void ExpectTheProgramsLines(s32 _frames, const std::string& _log)
{
    EXPECT_EQ(TST_SAMPLE_RUN.frames, "NUM FRAMES : " + std::to_string(_frames));
    EXPECT_EQ(TST_SAMPLE_RUN.probes, TST_LinesStarting(_log, TST_PROBE_PREFIXES));
    EXPECT_EQ(TST_SAMPLE_RUN.shots, TST_LinesStarting(_log, TST_SHOT_PREFIXES));
}

// Each body stays upright in every frame it is there: its roll about its forward axis within
// ROLL_LIMIT, its up axis above the horizon. Prints each body's worst roll and tilt.
class UprightWatcher : public Watcher
{
public:
    explicit UprightWatcher(const std::vector<const char*>& _paths) : m_bodies(_paths.begin(), _paths.end()) {}

    void Watch(const Frame& _frame) override
    {
        for (Body& b : m_bodies) {
            NOD_Body* body = NOD_Body::DynamicCast(FindNode(b.path));
            if (body == nullptr)
                continue;  // not yet there, or destroyed
            ++b.frames;
            const MAT_Matrix34 f = *body->GetWorldTransform(_frame.time);
            const f32 roll = RollDegrees(f);
            const f32 up = f.r.GetAxis(2).z;
            const f32 tilt = std::acos(std::clamp(up, -1.0f, 1.0f)) * DEGREES;
            if (roll > b.roll) {
                b.roll = roll;
                b.rollTime = _frame.time;
            }
            if (tilt > b.tilt) {
                b.tilt = tilt;
                b.tiltTime = _frame.time;
            }
            if (roll > ROLL_LIMIT && b.rolledFrames++ == 0)
                b.firstRolled = "roll " + std::to_string(roll) + " degrees at " + _frame.at;
            if (up <= 0.0f && b.overturnedFrames++ == 0)
                b.firstOverturned = "tilt " + std::to_string(tilt) + " degrees from the vertical at " + _frame.at;
        }
    }

    void Report() const override
    {
        for (const Body& b : m_bodies) {
            std::printf("%-10s frames %4d  roll %6.1f deg at %5.2f s  tilt %6.1f deg at %5.2f s\n", b.path, b.frames,
                        b.roll, b.rollTime, b.tilt, b.tiltTime);
            EXPECT_LT(0, b.frames) << b.path;
            EXPECT_EQ(0, b.rolledFrames) << b.path << " rolls past " << ROLL_LIMIT << " degrees in " << b.rolledFrames
                                         << " frames, at most " << b.roll << " at " << b.rollTime << " s; first "
                                         << b.firstRolled;
            EXPECT_EQ(0, b.overturnedFrames)
                << b.path << " has its up axis at or below the horizon in " << b.overturnedFrames
                << " frames, tilted at most " << b.tilt << " at " << b.tiltTime << " s; first " << b.firstOverturned;
        }
    }

private:
    struct Body
    {
        explicit Body(const char* _path) : path(_path) {}

        const char* path;
        f32 roll = 0.0f;
        f32 rollTime = 0.0f;
        f32 tilt = 0.0f;  // of the up axis from the vertical, degrees
        f32 tiltTime = 0.0f;
        s32 frames = 0;  // frames the body was there
        s32 rolledFrames = 0;
        s32 overturnedFrames = 0;
        std::string firstRolled, firstOverturned;  // where each fault first showed
    };
    std::vector<Body> m_bodies;
};

// The camera keeps out of each body's hull grown by HULL_MARGIN in every frame (the player is not
// watched: its own cockpit view sits inside). Prints the camera's nearest approach to each hull.
class HullWatcher : public Watcher
{
public:
    explicit HullWatcher(const std::vector<const char*>& _paths) : m_bodies(_paths.begin(), _paths.end()) {}

    void Watch(const Frame& _frame) override
    {
        for (Body& b : m_bodies) {
            NOD_Body* body = NOD_Body::DynamicCast(FindNode(b.path));
            Box hull;
            if (body == nullptr || !HullBox(body, *body->GetWorldTransform(_frame.time), hull))
                continue;
            bool inside = false;
            const f32 distance = BoxDistance(hull, _frame.eye, HULL_MARGIN, inside);
            if (distance < b.nearest) {
                b.nearest = distance;
                b.nearestTime = _frame.time;
            }
            if (inside && b.insideFrames++ == 0)
                b.firstInside = "camera " + std::to_string(distance) + " units from its hull at " + _frame.at;
        }
    }

    void Report() const override
    {
        for (const Body& b : m_bodies) {
            std::printf("%-10s camera nearest %f at %f s\n", b.path, b.nearest, b.nearestTime);
            EXPECT_EQ(0, b.insideFrames) << "the camera is within " << HULL_MARGIN << " unit of the hull of " << b.path
                                         << " in " << b.insideFrames << " frames, nearest " << b.nearest << " at "
                                         << b.nearestTime << " s; first " << b.firstInside;
        }
    }

private:
    struct Body
    {
        explicit Body(const char* _path) : path(_path) {}

        const char* path;
        f32 nearest = 1e9f;  // the camera's distance from the hull box (0 inside)
        f32 nearestTime = 0.0f;
        s32 insideFrames = 0;
        std::string firstInside;
    };
    std::vector<Body> m_bodies;
};

// The armed bodies of TST_SAMPLE_DEATHS come, and each is gone in the first frame after its
// death's time (within DEATH_TOLERANCE) or lives to the end. Prints each one's fate.
class DeathWatcher : public Watcher
{
public:
    void Watch(const Frame& _frame) override
    {
        for (size_t i = 0; i < std::size(TST_SAMPLE_DEATHS); ++i) {
            if (FindNode(TST_SAMPLE_DEATHS[i].path) != nullptr)
                m_born[i] = true;
            else if (m_born[i] && m_deaths[i] == TST_LIVES)
                m_deaths[i] = _frame.time;
        }
    }

    void Report() const override
    {
        for (size_t i = 0; i < std::size(TST_SAMPLE_DEATHS); ++i) {
            const TST_Death& death = TST_SAMPLE_DEATHS[i];
            std::printf("%-10s %s\n", death.path,
                        m_deaths[i] == TST_LIVES ? "lives" : ("dies at " + std::to_string(m_deaths[i]) + " s").c_str());
            EXPECT_TRUE(m_born[i]) << death.path << " never came";
            if (death.second == TST_LIVES)
                EXPECT_EQ(TST_LIVES, m_deaths[i])
                    << death.path << " should live to the end, dies at " << m_deaths[i] << " s";
            else
                EXPECT_NEAR(death.second, m_deaths[i], DEATH_TOLERANCE)
                    << death.path << (m_deaths[i] == TST_LIVES ? " lives to the end" : " dies elsewhen");
        }
    }

private:
    std::vector<f32> m_deaths = std::vector<f32>(std::size(TST_SAMPLE_DEATHS), TST_LIVES);
    std::vector<bool> m_born = std::vector<bool>(std::size(TST_SAMPLE_DEATHS), false);
};

// The subject of every shot that looks at a body reads: there and in view from the shot's first
// frame, in view in LEAST_IN_VIEW of its frames, and in the middle of them at least
// LEAST_MEDIAN_SPAN across by its box's picture and, when it has a hull, by the hull's largest
// extent seen face-on. Prints the table of the shots with both measures.
class ShotWatcher : public Watcher
{
public:
    // The shots from TST_SAMPLE_RUN's start lines.
    ShotWatcher()
    {
        const f32 runSeconds = std::stof(std::string(TST_SAMPLE_RUN.seconds));
        for (const std::string& line : TST_SAMPLE_RUN.shots) {
            std::istringstream words(line.substr(TST_SHOT_PREFIXES[0].size()));
            Shot shot;
            words >> shot.start >> shot.kind >> shot.subject;
            if (!m_shots.empty())
                m_shots.back().end = shot.start;
            shot.end = runSeconds;
            m_shots.push_back(shot);
        }
    }

    // A shot's frames: the director's thread runs a step behind the scene clock (its timer first
    // fires a step after its start-up), so it starts the shot in the step after the shot's
    // second, which the frames up to that step's start do not show yet.
    void Watch(const Frame& _frame) override
    {
        for (Shot& shot : m_shots) {
            if (!shot.measured() || !(_frame.time > shot.start + SIM_STEP && _frame.time <= shot.end + SIM_STEP))
                continue;
            const bool first = shot.spans.empty();
            NOD_Body* subject = NOD_Body::DynamicCast(FindNode(shot.subject.c_str()));
            Picture picture;
            f32 faceOn = 0.0f;
            if (subject != nullptr) {
                Box box;
                const bool hull = SeenBox(subject, _frame.time, box);
                picture = Project(box, _frame.lens);
                picture.inView = picture.inView && Listed(_frame.camera, subject);
                shot.hull = shot.hull || hull;
                if (hull && picture.span > 0.0f)
                    faceOn = FaceOnSpan(box, _frame.lens);
            }
            shot.spans.push_back(picture.span);
            shot.faceOn.push_back(faceOn);
            shot.inView += picture.inView ? 1 : 0;
            if (first && !picture.inView)
                shot.firstFrame = subject == nullptr ? "its subject is not there at " + _frame.at
                                                     : "its subject is not drawn in view at " + _frame.at;
        }
    }

    void Report() const override
    {
        std::printf("shot                          box px  face-on px  in view\n");
        for (const Shot& shot : m_shots) {
            if (!shot.measured())
                continue;
            const f32 median = Median(shot.spans);
            const f32 faceOn = Median(shot.faceOn);
            const f64 share = shot.spans.empty() ? 0.0 : (f64)shot.inView / (f64)shot.spans.size();
            char second[16], faceOnText[16];
            std::snprintf(second, sizeof second, "%g", shot.start);
            std::snprintf(faceOnText, sizeof faceOnText, shot.hull ? "%.1f" : "-", faceOn);
            const std::string name = std::string(second) + " " + shot.kind + " " + shot.subject;
            std::printf("%-28s %7.1f  %10s  %6.1f%%\n", name.c_str(), median, faceOnText, 100.0 * share);
            EXPECT_FALSE(shot.spans.empty()) << name << " has no frames";
            EXPECT_EQ("", shot.firstFrame) << name;
            EXPECT_LE(LEAST_MEDIAN_SPAN, median) << name << ": the median of its box's picture";
            if (shot.hull) {
                EXPECT_LE(LEAST_MEDIAN_SPAN, faceOn) << name << ": the median of its hull's largest extent face-on";
            }
            EXPECT_LE(LEAST_IN_VIEW, share) << name;
        }
    }

private:
    // One shot of the director's table as its start line names it, and what its frames showed.
    struct Shot
    {
        f32 start = 0.0f;
        f32 end = 0.0f;  // the next shot's start, or the end of the run
        std::string kind, subject;
        bool hull = false;  // whether the subject has a hull
        std::vector<f32> spans;
        std::vector<f32> faceOn;  // 0 in a frame its hull is not seen
        s32 inView = 0;
        std::string firstFrame;  // empty, or what its first frame lacked
        bool measured() const { return kind != "lookfrom"; }
    };
    std::vector<Shot> m_shots;
};

// The buzzers the strong vessel ejects at the torpedo are seen LEAST_BUZZER_SPAN across, in view,
// in LEAST_BUZZER_FRAMES frames at least. Prints those frames and the largest buzzer seen.
class BuzzerWatcher : public Watcher
{
public:
    void Watch(const Frame& _frame) override
    {
        std::vector<NOD_Buzzer*> buzzers;
        Buzzers(NOD_Node::GetRoot(), buzzers);
        bool readable = false;
        for (NOD_Buzzer* buzzer : buzzers) {
            const Picture picture = Project(DrawnBox(buzzer, _frame.time), _frame.lens);
            if (!picture.inView || !Listed(_frame.camera, buzzer))
                continue;
            readable = readable || picture.span >= LEAST_BUZZER_SPAN;
            if (picture.span > m_largest) {
                m_largest = picture.span;
                m_largestTime = _frame.time;
            }
        }
        m_frames += readable ? 1 : 0;
    }

    void Report() const override
    {
        std::printf("buzzers: %d frames with one of %.0f px or more in view, the largest %.1f px at %.2f s\n", m_frames,
                    LEAST_BUZZER_SPAN, m_largest, m_largestTime);
        EXPECT_LE(LEAST_BUZZER_FRAMES, m_frames)
            << "the largest buzzer in view spans " << m_largest << " px at " << m_largestTime << " s";
    }

private:
    // The buzzers in the tree under _node.
    static void Buzzers(NOD_Node* _node, std::vector<NOD_Buzzer*>& _found)
    {
        if (NOD_Buzzer* buzzer = NOD_Buzzer::DynamicCast(_node))
            _found.push_back(buzzer);
        for (s32 i = 0; i < _node->GetNumOfSons(); ++i)
            Buzzers(_node->GetSon(i), _found);
    }

    f32 m_largest = 0.0f;
    f32 m_largestTime = 0.0f;
    s32 m_frames = 0;  // frames in which a buzzer reads
};

// The generator's whole scene in the test's directory, around it the devices of a run.
class SampleSceneReplayTest : public INP_TestBase
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(INP_TestBase::SetUp());
        ASSERT_EQ(0, TST_WriteSample(m_dir.Path())) << m_dir.Read("datagen.txt");
        m_clock.Set(0.0);
        TST_ResetRendererGlobals();
        m_world.reset(new TST_BenchmarkWorld());
    }
    void TearDown() override
    {
        m_world.reset();
        INP_TestBase::TearDown();
    }

    TST_ManualClock m_clock;  // before the world, whose fake graphics replace the platform system after it
    std::unique_ptr<TST_BenchmarkWorld> m_world;
};

// Every frame of the whole run, each watcher fed each frame after the first step; each prints its
// summary (the bodies' worst roll and tilt, the camera's nearest approach to each hull, the
// deaths' times, each shot's medians and share in view, the buzzers) and fails on its own.
TEST_F(SampleSceneReplayTest, TheProgramsFightStaysUprightReadsInEveryShotAndDiesOnTime)
{
    Brisel_State_Benchmark state(RUN_SCRIPT);
    state.Enter();
    NOD_Camera* camera = NOD_Camera::DynamicCast(FindNode("/camera"));
    ASSERT_NE(nullptr, camera);

    FrameLimit limit(TST_SAMPLE_RUN.FrameCount());
    UprightWatcher upright(
        {"/vessel1", "/vessel2", "/vessel3", "/vessel4", "/raider1", "/raider2", "/vehicle1", "/vehicle2", "/player1"});
    HullWatcher hulls({"/vessel1", "/vessel2", "/vessel3", "/vessel4", "/raider1", "/raider2", "/vehicle1", "/vehicle2",
                       "/mine1", "/mine2", "/building1"});
    DeathWatcher deaths;
    ShotWatcher shots;
    BuzzerWatcher buzzers;
    Watcher* const watchers[] = {&upright, &hulls, &deaths, &shots, &buzzers};

    while (limit.Play(state)) {
        if (SIM_GetSimulationClock().time == 0.0f)
            continue;  // the first frame comes before the first step
        const f32 time = SIM_GetFrameClock().time;
        const VEC_Camera& lens = *camera->GetCameraAtTime(time);
        const Frame frame = {time, camera, lens, lens.GetWorldTransform().t,
                             "frame " + std::to_string(limit.Frames() - 1) + " (" + std::to_string(time) + " s)"};
        for (Watcher* watcher : watchers)
            watcher->Watch(frame);
    }
    state.Leave();

    limit.Report();
    ExpectTheProgramsLines(limit.Frames(), m_dir.Read("log.txt"));
    for (const Watcher* watcher : watchers)
        watcher->Report();
}

}  // namespace
