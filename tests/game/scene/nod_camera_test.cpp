/*
 * Tests the camera node: each test builds a root holding one camera at a fixed clock start, sends
 * it messages through ProcessMessage and drives its heartbeat by hand, then reads where it stands
 * through GetCameraAtTime and its getters. The fixture swaps in a thread delivery that records the
 * move-position reports a bound script would receive, and a temporary directory whose log file the
 * tests search for expected lines. Enter must come before steps for the camera to move, since a
 * step outside the simulation does nothing. The cases cover the default view, the renderer's cast
 * hook, the follow, watch, look-from and flight modes, clamping of message values, the guard
 * against non-finite placements, the jump flag and targets that die.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brisel_scene.h"
#include "brisel_simulation.h"
#include "cod_physical.h"
#include "cod_viewer.h"
#include "contactaggregate.h"
#include "cos_world_fixture.h"
#include "mat_fixture.h"
#include "mat_matrix.h"
#include "nod_body.h"
#include "nod_camera.h"
#include "nod_message.h"
#include "nod_node.h"
#include "nod_path.h"
#include "nod_position.h"
#include "pcs_visibleobject.h"
#include "sim_clock.h"
#include "test_dir.h"
#include "vec_camera.h"

// A node the camera may bind to as its script thread.
class TST_CameraScript : public NOD_Node
{
    // Registers the class with the run-time type system so the fixture can create it by name and
    // bind it as the camera's script thread.
    RTI_DECLARE_CLASS(TST_CameraScript)
};
// The class definition is registered under the base named NOD_Script, while its C++ base is
// NOD_Node; it adds no behaviour of its own.
RTI_IMPLEMENT_CLASS(TST_CameraScript, "NOD_Script")

// Counts its HeartBeats: the camera runs none of its sons'.
static s32 s_sonBeats = 0;
// A son placed under the camera; its count stays 0 while the camera steps, which shows the
// camera's heartbeat does not run its sons' heartbeats.
class TST_BeatingSon : public NOD_Node
{
    RTI_DECLARE_CLASS(TST_BeatingSon)

public:
    // Counts into the file-level counter that SetUp zeroes before each test.
    void HeartBeat() override { ++s_sonBeats; }
};
RTI_IMPLEMENT_CLASS(TST_BeatingSon, "NOD_Node")

namespace
{
// Every Step advances the clock by the simulation step, so easing weights and flight times in the
// tests are in units of this DT.
constexpr f32 DT = SIM_STEP;
// Clock time at which every test starts; default-view checks ask for the camera at exactly this
// time.
constexpr f32 START = 10.0f;
// Degrees-to-radians factor (pi over 180); message angles are given in degrees and the camera's
// getters answer in radians.
constexpr f32 DEG = 0.017453292f;
// Quiet NaN fed into messages to check that the camera's clamping never lets it through.
constexpr f32 NOT_A_NUMBER = std::numeric_limits<f32>::quiet_NaN();

// One MovePosReached event as it reached the delivery hook: the path and position names it
// carried, plus the queued flag and thread id the hook was called with.
struct TST_Report
{
    std::string path;
    std::string position;
    u32 queued = 0;
    s32 thread = 0;
};
// Reports recorded in arrival order; cleared in SetUp so each test starts empty.
std::vector<TST_Report> s_reports;

// Stands in for the thread delivery while a test runs: it keeps only move-position-reached events,
// deletes every event it is handed, and answers null, so the hook owns each message it receives.
NOD_Message* RecordReport(NOD_Node* /*_script*/, NOD_Message* _event, u32 _queued, s32 _thread)
{
    // Other message types reach the hook too; only the ones carrying a reached position are
    // recorded.
    if (_event->GetType() == NOD_Camera_MovePosReached::ID) {
        SIM_Name path;
        SIM_Name position;
        NOD_Camera_MovePosReached::Read(_event, &path, &position);
        s_reports.push_back({path.GetName(), position.GetName(), _queued, _thread});
    }
    delete _event;
    return nullptr;
}

// Joins the reports as "path:position" separated by single spaces, for example "route:p1
// route:p2"; an empty position name shows as "route:", which is how the end of a oneshot flight
// appears.
std::string Positions(const std::vector<TST_Report>& _reports)
{
    std::string text;
    for (const TST_Report& report : _reports)
        text += (text.empty() ? "" : " ") + report.path + ":" + report.position;
    return text;
}

// Builds a frame from heading and pitch in degrees with no roll; the angles are converted with DEG
// before FromAngles.
MAT_Matrix34 Frame(const MAT_Vector3& _position, f32 _headingDegrees = 0.0f, f32 _pitchDegrees = 0.0f)
{
    MAT_Matrix34 frame;
    frame.r.FromAngles(MAT_Angle(_headingDegrees * DEG), MAT_Angle(_pitchDegrees * DEG), MAT_Angle(0.0f));
    frame.t = _position;
    return frame;
}

// Unit direction of heading h and pitch p (radians): heading 0 looks along +y, positive turns
// towards -x.
MAT_Vector3 Direction(f32 _heading, f32 _pitch)
{
    // Worked values: heading 0 gives (0, 1, 0); heading 90 degrees gives (-1, 0, 0); a pitch of 90
    // degrees gives (0, 0, 1) whatever the heading.
    return {-std::sin(_heading) * std::cos(_pitch), std::cos(_heading) * std::cos(_pitch), std::sin(_pitch)};
}

// Fixture: a root with one camera, the simulation clock at START, and the recording delivery
// installed; TearDown undoes each of these in reverse.
class CameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both test classes must be registered before any node of them is created by name.
        TST_CameraScript::RegisterClassDefinition();
        TST_BeatingSon::RegisterClassDefinition();
        // Sets time START with step DT; Step moves the time on by hand instead of letting the
        // clock run.
        Clock().Set(START, DT);
        m_root = NOD_Node::CreateNode("NOD_Node", "root");
        // Paths such as "/player1" in messages are resolved from this global root, so every body a
        // test looks up is added under it.
        NOD_Node::SetRoot(m_root);
        camera = NOD_Camera::DynamicCast(Add("NOD_Camera", "camera"));
        ASSERT_NE(nullptr, camera);
        // Keeps the hook that was in place so TearDown can put it back.
        m_previousDelivery = NOD_Node::SetThreadDelivery(&RecordReport);
        s_reports.clear();
        s_sonBeats = 0;
    }
    void TearDown() override
    {
        NOD_Node::SetThreadDelivery(m_previousDelivery);
        // The root is unset before it is deleted, so no lookup runs through a deleted tree.
        NOD_Node::SetRoot(nullptr);
        delete m_root;
        // Collects deleted nodes before the classes are unregistered, so no node of a test class
        // is left when its definition goes.
        NOD_Node::GC_Collect();
        TST_BeatingSon::UnregisterClassDefinition();
        TST_CameraScript::UnregisterClassDefinition();
        Clock().Reset();
    }

    static SIM_Clock& Clock() { return SIM_GetSimulationClock(); }

    // Creates a node by class name and adds it under _father, or under the root when none is
    // given; a class name the registry does not know shows up as a failed expectation.
    NOD_Node* Add(const char* _className, const char* _name, NOD_Node* _father = nullptr)
    {
        NOD_Node* node = NOD_Node::CreateNode(_className, _name);
        EXPECT_NE(nullptr, node) << _className;
        (_father != nullptr ? _father : m_root)->AddSon(node);
        return node;
    }
    // The transform is set at the current clock time, so a placement asked for at that same time
    // already sees the body where it was put.
    NOD_Body* Body(const char* _name, const MAT_Vector3& _position, f32 _heading = 0.0f, f32 _pitch = 0.0f)
    {
        NOD_Body* body = NOD_Body::DynamicCast(Add("NOD_Body", _name));
        body->SetTransform(Clock().time, Frame(_position, _heading, _pitch));
        return body;
    }
    // A path "route" of positions p0, p1, ... under the root.
    NOD_Node* Route(const std::vector<MAT_Vector3>& _points, const char* _className = "NOD_Path",
                    const char* _name = "route")
    {
        // Sons are named p0, p1 and so on in list order; flight reports name positions by these
        // names and by the path's name.
        NOD_Node* path = Add(_className, _name);
        for (size_t i = 0; i < _points.size(); ++i) {
            const std::string name = "p" + std::to_string(i);
            NOD_Position* position = NOD_Position::DynamicCast(Add("NOD_Position", name.c_str(), path));
            position->SetPosition(_points[i]);
        }
        return path;
    }
    // A 10 by 10 square: four legs of 10 units, 40 in all, so a flight at velocity v takes 40/v
    // seconds to close the loop.
    static std::vector<MAT_Vector3> Square() { return {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}; }

    // Deletes whatever ProcessMessage answers, so replies do not pile up between sends.
    void Send(NOD_Message* _message) { delete camera->ProcessMessage(_message); }
    void Enter() { Send(NOD_Node_EnterSimulation::Create()); }
    void Follow(const char* _path, f32 _distance, f32 _alpha = 0.0f, f32 _beta = 0.0f)
    {
        // Distance is in world units; alpha and beta are in degrees, as the follow test's expected
        // directions show.
        Send(NOD_Camera_Follow::Create(SIM_Path(_path), _distance, _alpha, _beta));
    }
    void Move(const NOD_Node* _path, f32 _velocity, u32 _loop, f32 _directionRate = 10.0f, f32 _rollRate = 5.0f)
    {
        // Arguments in order: path, velocity, direction rate, roll rate, a fixed 0, and the loop
        // mode, where 1 loops and 0 flies once.
        Send(NOD_Camera_Move::Create(_path, _velocity, _directionRate, _rollRate, 0.0f, _loop));
    }
    void BindScript()
    {
        m_script = Add("TST_CameraScript", "script");
        // Thread id 7 is the value every recorded report is expected to carry.
        camera->BindThread(m_script, 7);
    }
    // One simulation step: the camera's heartbeat, then the clock and the step counter move on.
    void Step(s32 _count = 1)
    {
        // Each step beats the camera at the current time first and advances the clock after, so a
        // placement asked right after a step is at the new time, one step past the heartbeat.
        for (s32 i = 0; i < _count; ++i) {
            camera->HeartBeat();
            Clock().SetTime(Clock().time + DT);
            // The step counter moves only when a simulation object exists; the jump-flag test
            // creates one to watch it.
            if (Brisel_TheSimulation != nullptr)
                ++Brisel_TheSimulation->stepCounter;
        }
    }
    // The camera as the driver and the renderer take it, at the clock's time.
    MAT_Matrix34 Placement(f32 _time) { return camera->GetCameraAtTime(_time)->GetWorldTransform(); }
    // The camera at the clock's present time; since Step has already advanced it, this is the time
    // the next heartbeat will run at.
    MAT_Matrix34 Placement() { return Placement(Clock().time); }
    bool Logged(const std::string& _line) const
    {
        // Requires the whole line ending in a newline, so a message that is only the start of a
        // longer line does not count.
        return m_dir.Read("log.txt").find(_line + "\n") != std::string::npos;
    }
    // Substring match anywhere in the log, for messages whose tail varies.
    bool LogHas(const std::string& _text) const { return m_dir.Read("log.txt").find(_text) != std::string::npos; }

    TST_TempDir m_dir;
    NOD_Node* m_root = nullptr;
    NOD_Node* m_script = nullptr;
    NOD_Camera* camera = nullptr;
    NOD_Node::ThreadDelivery m_previousDelivery = nullptr;
};

TEST_F(CameraTest, ConstructionGivesTheDefaultViewPartsAndCasts)
{
    const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find("NOD_Camera");
    ASSERT_NE(nullptr, definition);
    // The camera's class definition has NOD_Body as its base.
    EXPECT_EQ(RTI_ClassDefinition::Find("NOD_Body"), definition->GetBaseDefinition());
    EXPECT_EQ(NOD_Camera::MODE_STILL, camera->GetMode());
    EXPECT_EQ(0, camera->GetJumpFlag());
    EXPECT_FLOAT_EQ(MAT_PI * 0.5f, camera->GetFieldOfView());
    EXPECT_EQ(1.0f, camera->GetNearPlane());
    EXPECT_EQ(1024.0f, camera->GetFarPlane());
    // No key array exists before a flight, and the count reads -1 rather than 0.
    EXPECT_EQ(-1, camera->GetKeyCount());

    const ContactAggregate& aggregate = camera->GetAggregate();
    EXPECT_EQ(NOD_CONTACT_CAMERA, aggregate.GetKind());
    ASSERT_NE(nullptr, aggregate.GetViewer());
    // Room for 1024 visible objects in the viewer part.
    EXPECT_EQ(1024, aggregate.GetViewer()->m_capacity);
    EXPECT_NE(nullptr, aggregate.GetShadowReceiver());

    // At the origin looking along +y, through a 90-degree view from 1 to 1024.
    const VEC_Camera* view = camera->GetCameraAtTime(START);
    EXPECT_VEC_NEAR(MAT_Vector3(0, 0, 0), view->GetWorldTransform().t, 1e-6f);
    EXPECT_VEC_NEAR(MAT_Vector3(0, 1, 0), view->GetWorldTransform().r.GetY(), 1e-6f);
    EXPECT_EQ(1.0f, view->GetNear());
    EXPECT_EQ(1024.0f, view->GetFar());
    // With a 90-degree field of view the half width at distance 1 is tan(45 degrees) = 1, so the
    // right corner at the near plane has x of 1.
    EXPECT_NEAR(1.0f, view->GetViewCorner(1).x, 1e-5f);  // right edge at the near plane

    // The renderer's cast answers cameras only, as the camera view.
    const Brisel_SceneCasts& casts = Brisel_Scene::GetCasts();
    ASSERT_NE(nullptr, casts.camera);
    // The cast answers the camera's own Brisel_CameraView base; a plain body and null both answer
    // null.
    EXPECT_EQ(static_cast<Brisel_CameraView*>(camera), casts.camera(camera));
    EXPECT_EQ(nullptr, casts.camera(Body("plain", {})));
    EXPECT_EQ(nullptr, casts.camera(nullptr));
    EXPECT_EQ(view, casts.camera(camera)->GetCameraAtTime(START));

    // Non-null sentinels, so the test sees both outputs overwritten with null in the still mode,
    // whose number is 0.
    NOD_Body* first = reinterpret_cast<NOD_Body*>(1);
    NOD_Body* second = reinterpret_cast<NOD_Body*>(1);
    EXPECT_EQ(0, camera->GetModeAndTargets(&first, &second));
    EXPECT_EQ(nullptr, first);
    EXPECT_EQ(nullptr, second);
}

TEST_F(CameraTest, TheCastInstallationKeepsTheOtherHooksAndPutsBackTheOldCamera)
{
    struct Hooks
    {
        static Brisel_CameraView* Camera(NOD_Node*) { return nullptr; }
        static Brisel_ScreenLayer* Screen(NOD_Node*) { return nullptr; }
    };
    const Brisel_SceneCasts original = Brisel_Scene::GetCasts();
    // Registering the camera class has already installed its cast into the scene's table.
    ASSERT_EQ(&NOD_Camera::CastToCameraView, original.camera);  // the registration installed it
    // Uninstalling brings back whatever cast the registration replaced.
    NOD_Camera::UninstallCameraCast();
    // What the registration found before it: none, unless a fixture hooked a camera cast first.
    Brisel_SceneCasts beforeRegistration = original;
    beforeRegistration.camera = Brisel_Scene::GetCasts().camera;
    EXPECT_NE(&NOD_Camera::CastToCameraView, beforeRegistration.camera);

    Brisel_SceneCasts other;
    other.camera = &Hooks::Camera;
    other.console = &Hooks::Screen;
    other.hud = &Hooks::Screen;
    Brisel_Scene::SetCasts(other);
    // Installed over a set of foreign hooks; the second install must not record the camera's own
    // hook as the one to restore.
    NOD_Camera::InstallCameraCast();
    NOD_Camera::InstallCameraCast();  // repeating changes nothing
    EXPECT_EQ(&NOD_Camera::CastToCameraView, Brisel_Scene::GetCasts().camera);
    EXPECT_EQ(&Hooks::Screen, Brisel_Scene::GetCasts().console);
    EXPECT_EQ(&Hooks::Screen, Brisel_Scene::GetCasts().hud);
    NOD_Camera::UninstallCameraCast();
    // One uninstall after two installs gives back the foreign camera hook and leaves the console
    // and hud hooks as they were.
    EXPECT_EQ(&Hooks::Camera, Brisel_Scene::GetCasts().camera);
    EXPECT_EQ(&Hooks::Screen, Brisel_Scene::GetCasts().console);

    // Back as the registration left it: the casts it found, then the camera's installed over
    // them. Putting back the snapshot itself would hand the camera's own hook to the
    // installation as the one to restore, and the next uninstallation would leave it in.
    Brisel_Scene::SetCasts(beforeRegistration);
    // Reinstalls so later tests in the process find the camera's cast in place.
    NOD_Camera::InstallCameraCast();
    EXPECT_EQ(&NOD_Camera::CastToCameraView, Brisel_Scene::GetCasts().camera);
    EXPECT_EQ(original.console, Brisel_Scene::GetCasts().console);
    EXPECT_EQ(original.hud, Brisel_Scene::GetCasts().hud);
}

TEST_F(CameraTest, FollowPlacesTheCameraBehindTheBodyAtDistanceAndAngles)
{
    struct Case
    {
        f32 heading;
        f32 alpha;
        f32 beta;
    };
    // Heading, alpha and beta in degrees; alpha adds to the body's heading and beta gives the
    // pitch of the view line.
    const Case cases[] = {{0, 0, 0}, {90, 0, 0}, {30, 45, -20}, {-170, -30, 10}, {0, 180, 0}};
    const MAT_Vector3 at(10.0f, 5.0f, -3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " alpha " << c.alpha << " beta " << c.beta);
        NOD_Body* body = Body("player1", at, c.heading);
        Follow("/player1", 20.0f, c.alpha, c.beta);
        EXPECT_EQ(NOD_Camera::MODE_FOLLOW, camera->GetMode());
        EXPECT_EQ(1, camera->GetJumpFlag());
        // Worked case: heading 0, alpha 0, beta 0 gives direction (0, 1, 0), so the camera stands
        // at (10, 5, -3) minus 20 along it, at (10, -15, -3); heading 90 gives (-1, 0, 0) and a
        // camera at (30, 5, -3).
        const MAT_Vector3 direction = Direction((c.heading + c.alpha) * DEG, c.beta * DEG);
        // Follow sets the jump flag, so the first placement is at the target spot at once instead
        // of easing towards it.
        const MAT_Matrix34 placed = Placement();
        EXPECT_VEC_NEAR(at - direction * 20.0f, placed.t, 1e-3f);
        EXPECT_VEC_NEAR(direction, placed.r.GetY(), 1e-4f);  // looking at the body
        NOD_Body* first = nullptr;
        NOD_Body* second = nullptr;
        // Follow reports mode number 2 with the followed body first and no second target.
        EXPECT_EQ(2, camera->GetModeAndTargets(&first, &second));
        EXPECT_EQ(body, first);
        EXPECT_EQ(nullptr, second);
        // Deleted each round, so the next round's body is the only one named player1.
        delete body;
    }
}

TEST_F(CameraTest, DistanceAnglesProjectionAndPlanesAreClamped)
{
    // Before any follow both bounds are 0.
    Send(NOD_Camera_SetRelDistance::Create(5.0f));
    // With both bounds still 0 a relative change of 5 clamps straight back to 0.
    EXPECT_EQ(0.0f, camera->GetRequestedDistance());

    Body("player1", {});
    Follow("/player1", 20.0f, 0.0f, -0.5f);
    // A follow at distance 20 sets the lower bound to 20 and the upper to 400.
    EXPECT_EQ(20.0f, camera->GetMinimumDistance());
    EXPECT_EQ(400.0f, camera->GetMaximumDistance());
    // The requested beta is kept in radians.
    EXPECT_FLOAT_EQ(-0.5f * DEG, camera->GetRequestedBeta().Get());

    struct Case
    {
        const char* what;
        NOD_Message* message;
        f32 (*read)(const NOD_Camera*);
        f32 expected;
    };
    auto distance = [](const NOD_Camera* _c) { return _c->GetRequestedDistance(); };
    auto fov = [](const NOD_Camera* _c) { return _c->GetFieldOfView(); };
    auto nearPlane = [](const NOD_Camera* _c) { return _c->GetNearPlane(); };
    auto farPlane = [](const NOD_Camera* _c) { return _c->GetFarPlane(); };
    auto collision = [](const NOD_Camera* _c) { return (f32)_c->GetCollisionFlag(); };
    auto alpha = [](const NOD_Camera* _c) { return _c->GetRequestedAlpha().Get(); };
    auto beta = [](const NOD_Camera* _c) { return _c->GetRequestedBeta().Get(); };
    // The cases run in order on one camera, so each relative step starts from the value the case
    // before it left: 55 minus 5 gives 50, and two alpha steps of +200 give 200 wrapped to -160,
    // then 40 degrees.
    const Case cases[] = {
        {"abs 5 -> min", NOD_Camera_SetAbsDistance::Create(5.0f), distance, 20.0f},
        {"abs 1000 -> max", NOD_Camera_SetAbsDistance::Create(1000.0f), distance, 400.0f},
        {"abs 55", NOD_Camera_SetAbsDistance::Create(55.0f), distance, 55.0f},
        {"rel -5", NOD_Camera_SetRelDistance::Create(-5.0f), distance, 50.0f},
        {"rel -100 -> min", NOD_Camera_SetRelDistance::Create(-100.0f), distance, 20.0f},
        // A value that is not a number (a script's 0/0) is taken as the lowest allowed.
        {"abs 55 again", NOD_Camera_SetAbsDistance::Create(55.0f), distance, 55.0f},
        {"abs NaN -> min", NOD_Camera_SetAbsDistance::Create(NOT_A_NUMBER), distance, 20.0f},
        {"abs 55 once more", NOD_Camera_SetAbsDistance::Create(55.0f), distance, 55.0f},
        {"rel NaN -> min", NOD_Camera_SetRelDistance::Create(NOT_A_NUMBER), distance, 20.0f},
        {"fov 0 -> 1", NOD_Camera_SetProjection::Create(0.0f), fov, 1.0f * DEG},
        {"fov 200 -> 179", NOD_Camera_SetProjection::Create(200.0f), fov, 179.0f * DEG},
        {"fov NaN -> 1", NOD_Camera_SetProjection::Create(NOT_A_NUMBER), fov, 1.0f * DEG},
        {"fov 45", NOD_Camera_SetProjection::Create(45.0f), fov, 45.0f * DEG},
        {"front 0", NOD_Camera_SetFrontPlane::Create(0.0f), nearPlane, 0.001f},
        {"front 2e5", NOD_Camera_SetFrontPlane::Create(2e5f), nearPlane, 100000.0f},
        {"front NaN -> 0.001", NOD_Camera_SetFrontPlane::Create(NOT_A_NUMBER), nearPlane, 0.001f},
        {"front 2", NOD_Camera_SetFrontPlane::Create(2.0f), nearPlane, 2.0f},
        {"back 5", NOD_Camera_SetBackPlane::Create(5.0f), farPlane, 10.0f},
        {"back 2e5", NOD_Camera_SetBackPlane::Create(2e5f), farPlane, 100000.0f},
        {"back NaN -> 10", NOD_Camera_SetBackPlane::Create(NOT_A_NUMBER), farPlane, 10.0f},
        {"back 500", NOD_Camera_SetBackPlane::Create(500.0f), farPlane, 500.0f},
        {"collision 1", NOD_Camera_SetCollisionStatus::Create((u8)1), collision, 1.0f},
        {"collision 2 is off", NOD_Camera_SetCollisionStatus::Create((u8)2), collision, 0.0f},
        {"alpha +200 wraps", NOD_Camera_SetRelAlpha::Create(200.0f), alpha, -160.0f * DEG},
        {"alpha +200 again", NOD_Camera_SetRelAlpha::Create(200.0f), alpha, 40.0f * DEG},
        {"beta -270 wraps, no clamp", NOD_Camera_SetRelBeta::Create(-270.0f), beta, 89.5f * DEG},
    };
    // Each message is handed to Send, which deletes whatever answer comes back.
    for (const Case& c : cases) {
        Send(c.message);
        EXPECT_NEAR(c.expected, c.read(camera), 1e-5f) << c.what;
    }

    // Steps of +5 from 20 stop at 400.
    Send(NOD_Camera_SetAbsDistance::Create(20.0f));
    // From 20, eighty steps of +5 would reach 420; the distance stops at the bound of 400.
    for (s32 i = 0; i < 80; ++i)
        Send(NOD_Camera_SetRelDistance::Create(5.0f));
    EXPECT_EQ(400.0f, camera->GetRequestedDistance());
    // The smoothed follow values only move with the steps.
    EXPECT_EQ(20.0f, camera->GetSmoothedDistance());

    // The projection is rebuilt with the last field of view and planes: 45 degrees from 2 to 500.
    const VEC_Camera* view = camera->GetCameraAtTime(Clock().time);
    // A 45-degree field of view with the near plane at 2 puts the right corner at x = 2 times
    // tan(22.5 degrees).
    EXPECT_NEAR(std::tan(22.5f * DEG) * 2.0f, view->GetViewCorner(1).x, 1e-4f);
    EXPECT_NEAR(2.0f, view->GetNear(), 1e-6f);
    EXPECT_NEAR(500.0f, view->GetFar(), 1e-3f);
}

// No plane of the view is ever NaN, which would let the terrain reach every cell between the side
// planes (the 3-second scene at 3,972 lines cost five times its CPU): planes and a field of view
// that are not numbers are taken as the lowest allowed, and a placement that is not finite (an
// infinite watch offset, a followed body gone to NaN) leaves the view where it last was, said
// once in the log until the camera is placed finitely again, however the times asked for run
// behind and ahead of the steps.
TEST_F(CameraTest, TheViewsPlanesStayFiniteWhateverTheMessagesHold)
{
    // Checks all four coefficients of each of the view's six world planes.
    auto planesFinite = [&]() {
        const VEC_Camera* view = camera->GetCameraAtTime(Clock().time);
        bool finite = true;
        for (s32 k = 0; k < 6; ++k)
            for (s32 i = 0; i < 4; ++i)
                finite = finite && std::isfinite(view->GetWorldPlane(k)[i]);
        return finite;
    };
    // Start of the log line written when a placement is not finite; counting it shows the line is
    // written once per round.
    const std::string notFinite = "NOD_Camera::GetCameraAtTime(): the camera's placement at ";
    auto notFiniteLines = [&]() {
        const std::string log = m_dir.Read("log.txt");
        s32 count = 0;
        // Searches again from one past each hit, so every occurrence is counted.
        for (size_t at = log.find(notFinite); at != std::string::npos; at = log.find(notFinite, at + 1))
            ++count;
        return count;
    };

    Enter();
    NOD_Body* player = Body("player1", {});
    Body("other", {0.0f, 100.0f, 0.0f});
    Follow("/player1", 20.0f);
    Step();
    // NaN for the back plane, front plane and field of view take their lowest allowed values: 10,
    // 0.001 and 1 degree.
    Send(NOD_Camera_SetBackPlane::Create(NOT_A_NUMBER));
    Send(NOD_Camera_SetFrontPlane::Create(NOT_A_NUMBER));
    Send(NOD_Camera_SetProjection::Create(NOT_A_NUMBER));
    EXPECT_TRUE(planesFinite());
    // The back plane stands at the lowest allowed value of 10.
    EXPECT_EQ(10.0f, camera->GetCameraAtTime(Clock().time)->GetFar());

    const f32 infinity = std::numeric_limits<f32>::infinity();
    // Three ways of producing a non-finite placement: an infinite watch offset, a followed body
    // moved to NaN, and a looked-from body whose rotation holds a NaN.
    const std::function<void()> causes[] = {
        [&]() {
            Send(NOD_Camera_Watch::Create(SIM_Path("/player1"), SIM_Path("/other"), MAT_Vector3(infinity, 0, 0),
                                          MAT_Vector3(), 0u));
        },
        [&]() {
            player->SetTransform(Clock().time, Frame({NOT_A_NUMBER, 0.0f, 0.0f}));
            Follow("/player1", 20.0f);
        },
        // A turn that is not a number at a finite place, looked from.
        [&]() {
            MAT_Matrix34 frame = Frame({5.0f, 5.0f, 5.0f});
            frame.r.m[4] = NOT_A_NUMBER;
            player->SetTransform(Clock().time, frame);
            Send(NOD_Camera_LookFrom::Create(SIM_Path("/player1")));
        },
    };
    // True only when all three translation values and every rotation element are finite.
    auto finiteFrame = [](const MAT_Matrix34& _frame) {
        bool finite = std::isfinite(_frame.t.x) && std::isfinite(_frame.t.y) && std::isfinite(_frame.t.z);
        for (f32 value : _frame.r.m)
            finite = finite && std::isfinite(value);
        return finite;
    };
    s32 round = 0;
    for (const auto& cause : causes) {
        ++round;
        SCOPED_TRACE(round);
        // The placement before the cause; the view is expected to stay exactly here through the
        // next three steps.
        const MAT_Matrix34 last = Placement();
        cause();
        for (s32 i = 0; i < 3; ++i) {
            Step();
            // The camera's own world transform at the step does turn non-finite; only the view
            // handed out keeps the last finite placement.
            EXPECT_FALSE(finiteFrame(*camera->GetWorldTransform(Clock().time)));
            // Asked as the program asks: the step at its own time, a frame behind it (before the
            // cause, still finite on the first step), the terrain two steps ahead.
            EXPECT_VEC_NEAR(last.t, Placement().t, 0.0f);
            // Asked a step and a half behind, as the program asks for a frame behind the step.
            camera->GetCameraAtTime(Clock().time - 1.5f * DT);
            // Two steps ahead must also give the last finite spot, not an extrapolation of the
            // non-finite track.
            EXPECT_VEC_NEAR(last.t, Placement(Clock().time + 2.0f * DT).t, 0.0f);
            EXPECT_TRUE(finiteFrame(Placement()));
            EXPECT_TRUE(planesFinite());
        }
        // The round number equals the running count, so each round adds exactly one line however
        // many times the view was asked for.
        EXPECT_EQ(round, notFiniteLines()) << m_dir.Read("log.txt");
        // A follow of a finite body places the camera finitely again, ahead as well.
        Follow("/other", 20.0f);
        Step(3);
        // The body named other stands at (0, 100, 0) with heading 0, so a follow at 20 puts the
        // camera at (0, 80, 0).
        EXPECT_VEC_NEAR(MAT_Vector3(0.0f, 80.0f, 0.0f), Placement().t, 1e-3f);
        EXPECT_TRUE(finiteFrame(Placement(Clock().time + 2.0f * DT)));
    }
}

TEST_F(CameraTest, FollowEasesAnglesDistanceAndPositionStepByStep)
{
    Enter();
    Body("player1", {});
    Follow("/player1", 20.0f);
    // Follow jumps the camera to (0, -20, 0), the start of the easing traced below.
    const MAT_Vector3 q = Placement().t;  // (0, -20, 0)
    Send(NOD_Camera_SetRelAlpha::Create(90.0f));
    Send(NOD_Camera_SetRelDistance::Create(10.0f));
    Step();

    // Each smoothed value moves by weight DT / (tau + DT) per step towards its target, with tau
    // about 0.286 s for angles, 0.2 s for distance and one third of a second for position.
    const f32 wAngle = DT / (0.2857143f + DT);
    const f32 wDistance = DT / (0.2f + DT);
    const f32 wPosition = DT / (0.33333334f + DT);
    // After one step alpha has moved the angle weight's share of the requested 90 degrees, and the
    // distance has moved from 20 towards the requested 30 by its own weight.
    const f32 alpha = wAngle * 90.0f * DEG;
    EXPECT_NEAR(alpha, camera->GetSmoothedAlpha().Get(), 1e-5f);
    EXPECT_NEAR(20.0f + wDistance * 10.0f, camera->GetSmoothedDistance(), 1e-4f);
    const MAT_Vector3 c = MAT_Vector3() - Direction(alpha, 0.0f) * camera->GetSmoothedDistance();
    // The spot behind the body is taken from the smoothed alpha and distance, and the position
    // then eases towards it from q by the position weight.
    const MAT_Vector3 p = q + (c - q) * wPosition;
    const MAT_Matrix34 placed = Placement();
    EXPECT_VEC_NEAR(p, placed.t, 1e-3f);
    // The camera looks from its eased position straight at the body at the origin.
    EXPECT_VEC_NEAR((MAT_Vector3() - p).GetNormalized(), placed.r.GetY(), 1e-4f);

    // In the end the camera stands where asked: 30 units away, a quarter turn round.
    Step(200);
    EXPECT_NEAR(90.0f * DEG, camera->GetSmoothedAlpha().Get(), 1e-4f);
    EXPECT_NEAR(30.0f, camera->GetSmoothedDistance(), 1e-3f);
    EXPECT_VEC_NEAR(MAT_Vector3() - Direction(90.0f * DEG, 0.0f) * 30.0f, Placement().t, 1e-2f);
}

TEST_F(CameraTest, CollisionLimitsTheStepAndSlidesAlongTheContact)
{
    Enter();
    NOD_Body* body = Body("player1", {});
    Follow("/player1", 20.0f);
    Send(NOD_Camera_SetCollisionStatus::Create((u8)1));
    // Moving the body to (100, 0, 0) puts the follow spot at (100, -20, 0), far from the camera at
    // (0, -20, 0).
    body->SetTransform(Clock().time, Frame({100.0f, 0.0f, 0.0f}));
    Step();
    // The smoothed move would be 13 units: limited to 8.
    EXPECT_VEC_NEAR(MAT_Vector3(8.0f, -20.0f, 0.0f), Placement().t, 1e-3f);

    // A contact pushing out along (-1, 1, 0) takes away the part of the move into it.
    COD_Physical_Camera* physical = static_cast<COD_Physical_Camera*>(camera->GetAggregate().GetPhysical());
    physical->m_contactFlag = 1;
    // The push-out normal is (-1, 1, 0) over root 2; the 8-unit step (8, 0, 0) loses its part
    // along it, -8 over root 2, leaving (4, 4, 0), which takes the camera from (8, -20, 0) to (12,
    // -16, 0).
    physical->m_pushOut = MAT_Vector3(-3.0f, 3.0f, 0.0f);
    body->SetTransform(Clock().time, Frame({200.0f, 0.0f, 0.0f}));
    Step();
    EXPECT_VEC_NEAR(MAT_Vector3(12.0f, -16.0f, 0.0f), Placement().t, 1e-3f);

    // Without limiting the camera takes the whole smoothed move.
    physical->m_contactFlag = 0;
    // Collision off: the step is the plain smoothed move.
    Send(NOD_Camera_SetCollisionStatus::Create((u8)0));
    const MAT_Vector3 q = Placement().t;
    Step();
    const MAT_Vector3 c(200.0f, -20.0f, 0.0f);
    // The whole eased move towards (200, -20, 0) by the position weight, with no 8-unit cut.
    EXPECT_VEC_NEAR(q + (c - q) * (DT / (0.33333334f + DT)), Placement().t, 1e-3f);
}

TEST_F(CameraTest, WatchUsesBothOffsetsAtOnceAndEasesMovedOffsets)
{
    Enter();
    // Watch places the camera at source a plus its offset and points it at destination b plus its
    // offset.
    Body("a", {}, 90.0f);
    Body("b", {0.0f, 100.0f, 0.0f});
    Send(NOD_Camera_Watch::Create(SIM_Path("/a"), SIM_Path("/b"), MAT_Vector3(), MAT_Vector3(0, 0, 10), 0u));
    EXPECT_EQ(NOD_Camera::MODE_WATCH, camera->GetMode());
    EXPECT_EQ(1, camera->GetJumpFlag());
    // Asked a step ahead, before any heartbeat: the jump placement already uses both offsets, so
    // the camera at the origin looks at (0, 100, 10).
    const MAT_Matrix34 first = Placement(START + DT);
    EXPECT_VEC_NEAR(MAT_Vector3(), first.t, 1e-4f);
    EXPECT_VEC_NEAR(MAT_Vector3(0, 100, 10).GetNormalized(), first.r.GetY(), 1e-5f);

    // From (0, 0, 0) to (0, 0, 100) over 2 s: 68 after one second, 100 from two on.
    Send(NOD_Camera_MoveSourceOffset::Create(MAT_Vector3(0, 0, 100), 2.0f));
    // Twenty-one heartbeats, the first at the move's start time, so the last ran one second in.
    Step(21);  // the last heartbeat ran one second after the move began
    // Halfway through the time the offset stands at about 68 of 100, so the easing over the
    // duration is not linear.
    EXPECT_NEAR(68.0f, camera->GetSourceOffset().current.z, 0.05f);
    EXPECT_NEAR(68.0f, Placement().t.z, 0.05f);
    Step(21);
    // From the end of the duration on the offset holds the target exactly.
    EXPECT_EQ(100.0f, camera->GetSourceOffset().current.z);
    Step();
    EXPECT_EQ(100.0f, camera->GetSourceOffset().current.z);

    // A duration shorter than a step switches at once.
    Send(NOD_Camera_MoveDestiOffset::Create(MAT_Vector3(0, 0, -10), 0.01f));
    Step();
    EXPECT_EQ(-10.0f, camera->GetDestinationOffset().current.z);
    // The start keeps 10, the offset the move began from, while the current value has switched
    // straight to -10.
    EXPECT_EQ(10.0f, camera->GetDestinationOffset().start.z);
}

TEST_F(CameraTest, WatchTakesTheFirstPlacementsAxesFromBitsZeroAndTwoThenOneAndThree)
{
    Enter();
    // Heading 90 turns the body's x axis onto world +y, so an offset of (10, 0, 0) in the body's
    // axes lands at (0, 10, 0).
    Body("a", {}, 90.0f);  // the body's x axis points along +y
    Body("b", {0.0f, 100.0f, 0.0f}, 90.0f);
    // Bit 1: the source offset is in the body's axes from the first step on, not before.
    Send(NOD_Camera_Watch::Create(SIM_Path("/a"), SIM_Path("/b"), MAT_Vector3(10, 0, 0), MAT_Vector3(), 2u));
    // With value 2 the first placement still uses the offset in world axes, giving (10, 0, 0).
    EXPECT_VEC_NEAR(MAT_Vector3(10, 0, 0), Placement(START + DT).t, 1e-4f);
    Step();
    EXPECT_VEC_NEAR(MAT_Vector3(0, 10, 0), Placement(START + DT).t, 1e-4f);

    // Bits 0 and 2: both offsets in the bodies' axes for the first placement only.
    Send(NOD_Camera_Watch::Create(SIM_Path("/a"), SIM_Path("/b"), MAT_Vector3(10, 0, 0), MAT_Vector3(0, 0, 5), 5u));
    const MAT_Matrix34 placed = Placement(Clock().time + DT);
    EXPECT_VEC_NEAR(MAT_Vector3(0, 10, 0), placed.t, 1e-4f);
    EXPECT_VEC_NEAR(MAT_Vector3(0, 90, 5).GetNormalized(), placed.r.GetY(), 1e-5f);
    Step();
    // After a step both offsets are back in world axes, and the camera stands at (10, 0, 0).
    EXPECT_VEC_NEAR(MAT_Vector3(10, 0, 0), Placement(Clock().time).t, 1e-4f);
}

TEST_F(CameraTest, FailedLookupsAreLoggedAndChangeNoMode)
{
    Body("player1", {});
    Route(Square());
    struct Case
    {
        NOD_Message* message;
        const char* line;
    };
    // Each case names a node that is missing or not a body; the log line quotes the path as it was
    // sent.
    const Case cases[] = {
        {NOD_Camera_LookFrom::Create(SIM_Path("/nobody")), "Camera_LookFrom(\"/nobody\") did not find node"},
        {NOD_Camera_LookFrom::Create(SIM_Path("/route")), "Camera_LookFrom(\"/route\") object is not a body"},
        {NOD_Camera_Follow::Create(SIM_Path("ghost"), 20.0f, 0.0f, 0.0f), "Camera_Follow(\"ghost\") did not find node"},
        {NOD_Camera_Follow::Create(SIM_Path("/route/p1"), 20.0f, 0.0f, 0.0f),
         "Camera_Follow(\"/route/p1\") object is not a body"},
        {NOD_Camera_Watch::Create(SIM_Path("/x"), SIM_Path("/player1"), MAT_Vector3(), MAT_Vector3(), 0u),
         "Camera_Watch(\"/x\") did not find source node"},
        {NOD_Camera_Watch::Create(SIM_Path("/route"), SIM_Path("/player1"), MAT_Vector3(), MAT_Vector3(), 0u),
         "Camera_Watch(\"/route\") source object is not a body"},
        {NOD_Camera_Watch::Create(SIM_Path("/player1"), SIM_Path("/y"), MAT_Vector3(), MAT_Vector3(), 0u),
         "Camera_Watch(\"/y\") did not find desti node"},
        {NOD_Camera_Watch::Create(SIM_Path("/player1"), SIM_Path("/route"), MAT_Vector3(), MAT_Vector3(), 0u),
         "Camera_Watch(\"/route\") desti object is not a body"},
        {NOD_Camera_Move::Create(nullptr, 1.0f, 1.0f, 1.0f, 0.0f, 0u), "NOD_Camera::PM_Move() - mode is NULL"},
    };
    // Every case leaves the camera still with no jump pending.
    for (const Case& c : cases) {
        Send(c.message);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_EQ(NOD_Camera::MODE_STILL, camera->GetMode()) << c.line;
        EXPECT_EQ(0, camera->GetJumpFlag()) << c.line;
    }
    // A failed destination leaves the source as the first target.
    NOD_Body* first = nullptr;
    NOD_Body* second = nullptr;
    camera->GetModeAndTargets(&first, &second);
    EXPECT_STREQ("player1", first != nullptr ? first->GetName().GetName() : "");
    EXPECT_EQ(nullptr, second);

    // A look-at node that is no body counts as none.
    NOD_Node* plain = Add("NOD_Node", "plain");
    Send(NOD_Camera_MoveLookAt::Create(plain));
    EXPECT_TRUE(Logged("NOD_Camera::PM_MoveLookAt() - mode 'plain' is not a body node"));
    // The look-at body stays null after a non-body node is given.
    EXPECT_EQ(nullptr, camera->GetLookAtBody());
}

TEST_F(CameraTest, LookFromSitsInTheBodyAndLeavesItOutOfTheVisibleBodies)
{
    Enter();
    NOD_Body* a = Body("a", {5.0f, 5.0f, 1.0f}, 30.0f);
    NOD_Body* b = Body("b", {0.0f, 50.0f, 0.0f});
    NOD_Body* c = Body("c", {0.0f, 60.0f, 0.0f});
    // A unit box around each body, so each gets a visible object the viewer can hold.
    const f32 box[6] = {-1, -1, -1, 1, 1, 1};
    COD_Viewer* viewer = camera->GetAggregate().GetViewer();
    for (NOD_Body* body : {a, b, c}) {
        body->GetAggregate().GenerateVisibleObject(box);
        viewer->AddVisible(body->GetAggregate().GetVisibleObject());
    }
    // Deleted after its visible object was added to the viewer, so the viewer keeps an entry for a
    // body that is gone.
    delete c;  // a dead entry is skipped

    Send(NOD_Camera_LookFrom::Create(SIM_Path("/a")));
    EXPECT_EQ(NOD_Camera::MODE_LOOK_FROM, camera->GetMode());
    Step();
    const MAT_Matrix34 placed = Placement();
    // Look-from sits exactly at the body's position and looks along its heading of 30 degrees.
    EXPECT_VEC_NEAR(MAT_Vector3(5, 5, 1), placed.t, 1e-5f);
    EXPECT_VEC_NEAR(Direction(30.0f * DEG, 0.0f), placed.r.GetY(), 1e-5f);

    Brisel_Renderable* bodies[8] = {};
    s32 count = 8;
    camera->GetVisibleBodies(bodies, &count);
    // Of a, b and the deleted c, only b is listed: the body looked from is left out and the dead
    // entry is skipped.
    ASSERT_EQ(1, count);
    EXPECT_EQ(static_cast<Brisel_Renderable*>(b), bodies[0]);
    NOD_Node* nodes[8] = {};
    count = 8;
    // The NOD_Node overload lists the same bodies as the renderable overload.
    camera->GetVisibleBodies(nodes, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(b, nodes[0]);

    // Following, the body is seen; the caller's count bounds the walk.
    Follow("/a", 10.0f);
    count = 8;
    camera->GetVisibleBodies(nodes, &count);
    // Once the camera follows a, the body is seen and listed before b.
    ASSERT_EQ(2, count);
    EXPECT_EQ(a, nodes[0]);
    EXPECT_EQ(b, nodes[1]);
    // A count of 1 stops the walk after the first body and reports 1.
    count = 1;
    camera->GetVisibleBodies(bodies, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(static_cast<Brisel_Renderable*>(a), bodies[0]);
}

TEST_F(CameraTest, TheViewBoxComesFromTheCameraAndFindsTheBodiesInFrontInACollisionPass)
{
    // A contact world wired to the test collision world's handler slots, with the camera's
    // view-box getter, so a collision pass can find what the camera sees.
    TST_CollisionWorld world;
    NOD_ContactWorld contact;
    contact.system = &world.system;
    contact.handlers[0] = &world.physical;
    contact.handlers[2] = &world.visible;
    contact.handlers[3] = &world.viewers;
    contact.handlers[9] = &world.receivers;
    contact.getViewBox = &NOD_Camera::GetViewBoxOf;
    ContactAggregate::SetWorld(&contact);

    f32 box[6] = {1, 1, 1, 1, 1, 1};
    // A body that is not a camera gets an all-zero box.
    NOD_Camera::GetViewBoxOf(Body("plain", {}), box);
    for (f32 v : box)
        EXPECT_EQ(0.0f, v);
    Send(NOD_Camera_SetBackPlane::Create(100.0f));
    NOD_Camera::GetViewBoxOf(camera, box);
    const MAT_AABox& frustum = camera->GetCameraAtTime(START)->GetWorldFrustumBox();
    EXPECT_EQ(frustum.m_min.x, box[0]);
    EXPECT_EQ(frustum.m_max.y, box[4]);
    // Looking along +y with the back plane at 100, the frustum box reaches y = 100.
    EXPECT_NEAR(100.0f, box[4], 1e-3f);  // the far plane, straight ahead along +y

    const f32 unit[6] = {-1, -1, -1, 1, 1, 1};
    NOD_Body* front = Body("front", {0.0f, 50.0f, 0.0f});
    NOD_Body* behind = Body("behind", {0.0f, -50.0f, 0.0f});
    for (NOD_Body* body : {front, behind}) {
        body->GetAggregate().GenerateVisibleObject(unit);
        // Both bodies enter the contact world at their start transforms with zero velocity.
        body->GetAggregate().EnterSimulation(*body->GetWorldTransform(START), MAT_Vector3());
    }
    Enter();
    // Entering the simulation registers the camera's viewer and shadow-receiver parts with the
    // contact world.
    EXPECT_EQ(NOD_PART_REGISTERED, camera->GetAggregate().GetState(NOD_PART_VIEWER));
    EXPECT_EQ(NOD_PART_REGISTERED, camera->GetAggregate().GetState(NOD_PART_SHADOW_RECEIVER));
    world.clock.Set(START, DT);
    // One pass finds the body 50 ahead and not the one 50 behind.
    world.system.Process(world.clock);
    NOD_Node* nodes[4] = {};
    s32 count = 4;
    camera->GetVisibleBodies(nodes, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(front, nodes[0]);

    // Leave and detach, so later tests do not find the test collision world installed.
    for (NOD_Body* body : {front, behind})
        body->GetAggregate().LeaveSimulation();
    Send(NOD_Node_LeaveSimulation::Create());
    ContactAggregate::SetWorld(nullptr);
}

TEST_F(CameraTest, EnterAndLeaveStartAndFreezeTheStepWork)
{
    NOD_Body* body = Body("player1", {});
    Add("TST_BeatingSon", "son", camera);
    Follow("/player1", 20.0f);
    // Outside the simulation the step does nothing.
    body->SetTransform(Clock().time, Frame({50.0f, 0.0f, 0.0f}));
    Step();
    // The body moved to (50, 0, 0), but outside the simulation the step left the camera at the
    // follow jump spot (0, -20, 0).
    EXPECT_VEC_NEAR(MAT_Vector3(0, -20, 0), Placement().t, 1e-4f);

    Enter();
    EXPECT_TRUE(camera->IsInSimulation());
    // Entering sets the jump flag again, so the first step jumps the camera towards the moved body
    // instead of easing from the old spot.
    EXPECT_EQ(1, camera->GetJumpFlag());
    Step(3);
    EXPECT_GT(Placement().t.x, 10.0f);
    // The son's count stays 0: the camera's step does not beat its sons.
    EXPECT_EQ(0, s_sonBeats);

    Send(NOD_Node_LeaveSimulation::Create());
    EXPECT_FALSE(camera->IsInSimulation());
    const MAT_Vector3 frozen = Placement().t;
    Step(5);
    EXPECT_VEC_NEAR(frozen, Placement().t, 1e-6f);
    // After leaving, the view holds even when asked three seconds ahead.
    EXPECT_VEC_NEAR(frozen, Placement(Clock().time + 3.0f).t, 1e-6f);
    EXPECT_EQ(NOD_Camera::MODE_FOLLOW, camera->GetMode());  // the mode keeps its data
}

TEST_F(CameraTest, GetCameraAtTimeReevaluatesOnlyForANewTimeOrANewPlacement)
{
    // Asking twice for the same time with nothing changed answers the same view object.
    const VEC_Camera* view = camera->GetCameraAtTime(START);
    EXPECT_EQ(view, camera->GetCameraAtTime(START));
    // A teleport at the same time is seen at once.
    Send(NOD_Body_SetPosition::Create(MAT_Vector3(1, 2, 3)));
    // A teleport message moves the camera at once, although the time asked for is unchanged.
    EXPECT_VEC_NEAR(MAT_Vector3(1, 2, 3), camera->GetCameraAtTime(START)->GetWorldTransform().t, 1e-6f);
    Body("player1", {0.0f, 0.0f, 0.0f});
    Follow("/player1", 10.0f);
    // A follow at the same time is also seen at once: a camera 10 behind a body at the origin
    // stands at (0, -10, 0).
    EXPECT_VEC_NEAR(MAT_Vector3(0, -10, 0), camera->GetCameraAtTime(START)->GetWorldTransform().t, 1e-5f);
}

TEST_F(CameraTest, ALoopedFlightReportsEveryPositionAndComesBackToTheFirst)
{
    BindScript();
    Enter();
    NOD_Node* route = Route(Square());
    // Velocity 9 makes each 10-unit leg take 1.111 s and the loop 40/9 = 4.444 s, times that fall
    // between the steps.
    const f32 velocity = 9.0f;  // legs of 1.111 s, off the step grid
    Move(route, velocity, 1);
    EXPECT_EQ(NOD_Camera::MODE_MOVE, camera->GetMode());
    EXPECT_EQ(1, camera->GetJumpFlag());
    // Four positions give five keys: a looped flight adds a closing key back at p0.
    ASSERT_EQ(5, camera->GetKeyCount());
    EXPECT_EQ(START, camera->GetKey(0).time);
    EXPECT_NEAR(START + 40.0f / velocity, camera->GetKey(4).time, 1e-4f);
    EXPECT_VEC_NEAR(MAT_Vector3(), camera->GetKey(4).position, 0.0f);
    // Tangents along the neighbours, closing over the loop.
    EXPECT_VEC_NEAR(MAT_Vector3(10, -10, 0).GetNormalized() * velocity, camera->GetKey(0).velocity, 1e-4f);
    EXPECT_VEC_NEAR(MAT_Vector3(10, 10, 0).GetNormalized() * velocity, camera->GetKey(1).velocity, 1e-4f);
    // The closing key repeats the first key's velocity, so the loop joins smoothly.
    EXPECT_VEC_NEAR(camera->GetKey(0).velocity, camera->GetKey(4).velocity, 1e-6f);
    // Placed on the first position looking at the second.
    const MAT_Matrix34 start = Placement();
    EXPECT_VEC_NEAR(MAT_Vector3(), start.t, 1e-6f);
    // Placed on p0 looking towards p1, along +x.
    EXPECT_VEC_NEAR(MAT_Vector3(1, 0, 0), start.r.GetY(), 1e-5f);

    const f32 loop = 40.0f / velocity;
    f32 closest = 1e9f;
    // Flies to half a step short of one loop and keeps the smallest distance from p0 seen within a
    // step and a half of the loop's end.
    while (Clock().time < START + loop - 0.5f * DT) {
        Step();
        if (std::fabs(Clock().time - (START + loop)) < 1.5f * DT)
            closest = std::fmin(closest, Placement().t.Length());
    }
    // The start position p0 is not reported when the flight begins, only when the loop brings the
    // camera back to it.
    EXPECT_EQ("route:p1 route:p2 route:p3 route:p0", Positions(s_reports));
    for (const TST_Report& report : s_reports) {
        // Each report comes with a queued value of 1 and the thread id 7 set by BindScript.
        EXPECT_EQ(1u, report.queued);
        EXPECT_EQ(7, report.thread);
    }
    Step(2);
    closest = std::fmin(closest, Placement().t.Length());
    // Near the end of the loop the camera passes within one step's travel of p0.
    EXPECT_LT(closest, velocity * DT);
    // It flies on round the loop.
    EXPECT_EQ(NOD_Camera::MODE_MOVE, camera->GetMode());
    Step(30);
    // Flying on, the next lap reports p1 again.
    EXPECT_EQ("route:p1 route:p2 route:p3 route:p0 route:p1", Positions(s_reports));
}

TEST_F(CameraTest, AOneshotFlightReportsAllButTheFirstThenAnEmptyNameAndStops)
{
    BindScript();
    Enter();
    NOD_Node* route = Route(Square());
    // Loop mode 7 is neither 0 nor 1; it is logged and the camera flies the path once.
    Send(NOD_Camera_Move::Create(route, 9.0f, 10.0f, 5.0f, 0.0f, 7u));  // a bad loop mode flies oneshot
    EXPECT_TRUE(
        Logged("NOD_Camera::PM_Move() - mode has to be 0(oneshot) or 1(looped), oneshot mode is not activated"));
    EXPECT_EQ(0u, camera->GetLoopMode());
    ASSERT_EQ(5, camera->GetKeyCount());
    // A oneshot flight has no closing key back at p0: the fifth key repeats p3 (0, 10, 0) at the
    // same time, with zero velocity at both.
    EXPECT_VEC_NEAR(MAT_Vector3(0, 10, 0), camera->GetKey(4).position, 0.0f);
    EXPECT_EQ(camera->GetKey(3).time, camera->GetKey(4).time);
    EXPECT_VEC_NEAR(MAT_Vector3(), camera->GetKey(3).velocity, 0.0f);
    EXPECT_VEC_NEAR(MAT_Vector3(), camera->GetKey(4).velocity, 0.0f);
    // The first key's velocity points along the first leg, (9, 0, 0).
    EXPECT_VEC_NEAR(MAT_Vector3(9, 0, 0), camera->GetKey(0).velocity, 1e-5f);

    s32 steps = 0;
    // Steps until the flight ends, bounded so a flight that never stops still ends the test.
    while (camera->GetMode() == NOD_Camera::MODE_MOVE && steps < 200) {
        Step();
        ++steps;
    }
    EXPECT_EQ(NOD_Camera::MODE_STILL, camera->GetMode());
    // After p1, p2 and p3 an empty position name is reported as the flight stops.
    EXPECT_EQ("route:p1 route:p2 route:p3 route:", Positions(s_reports));
    // Three legs of 10 at velocity 9 take 30/9 = 3.33 s, to within a step and a half.
    EXPECT_NEAR(30.0f / 9.0f, steps * DT, 1.5f * DT);
    EXPECT_LT((Placement().t - MAT_Vector3(0, 10, 0)).Length(), 9.0f * DT);
    // Standing still: no more samples, no more reports.
    const MAT_Vector3 still = Placement().t;
    Step(10);
    EXPECT_VEC_NEAR(still, Placement().t, 1e-6f);
    // Still four reports: standing still adds none.
    EXPECT_EQ(4u, s_reports.size());
}

TEST_F(CameraTest, TheKeyArrayIsReusedAndOnlyGrows)
{
    std::vector<MAT_Vector3> six = Square();
    six.push_back({-10, 10, 0});
    six.push_back({-10, 0, 0});
    NOD_Node* big = Route(six, "NOD_Path", "big");
    NOD_Node* small = Route(Square(), "NOD_Path", "small");
    Move(big, 5.0f, 1);
    // Six positions plus the closing key of a looped flight make seven keys.
    EXPECT_EQ(7, camera->GetKeyCount());
    EXPECT_EQ(7, camera->GetKeyCapacity());
    Move(small, 5.0f, 0);
    EXPECT_EQ(5, camera->GetKeyCount());
    // A later flight of five keys reuses the seven-key array without shrinking it.
    EXPECT_EQ(7, camera->GetKeyCapacity());
    // Starting a flight leaves the look-at body empty.
    EXPECT_EQ(nullptr, camera->GetLookAtBody());
}

TEST_F(CameraTest, BadFlightPathsAndVelocitiesStopTheProgram)
{
    NOD_Node* good = Route(Square(), "NOD_Path", "good");
    // Three positions, one short of the four a flight needs.
    NOD_Node* shortPath = Route({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "NOD_Path", "short");
    NOD_Node* notPath = Route(Square(), "NOD_Node", "notpath");
    // A plain node with a single position; the count message is the one reported, not the class.
    NOD_Node* few = Route({{0, 0, 0}}, "NOD_Node", "few");
    NOD_Node* mixed = Route({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "NOD_Path", "mixed");
    // Three positions and a son that is not a position; the stray son is reported rather than the
    // count.
    mixed->AddSon(NOD_Node::CreateNode("NOD_Node", "stray"));
    const char* caption = "NOD_Camera::BuildMoveInfoArray()";
    EXPECT_FATAL(Move(good, 0.0f, 1), caption, "velocity must be greater than 0");
    EXPECT_FATAL(Move(good, -1.0f, 1), caption, "velocity must be greater than 0");
    EXPECT_FATAL(Move(shortPath, 1.0f, 1), caption, "path 'short' must have at least 4 position");
    EXPECT_FATAL(Move(few, 1.0f, 1), caption, "path 'few' must have at least 4 position");
    EXPECT_FATAL(Move(notPath, 1.0f, 1), caption, "node 'notpath' is not a path node");
    EXPECT_FATAL(Move(mixed, 1.0f, 1), caption, "path has a non position son");
}

TEST_F(CameraTest, TheJumpFlagLastsThroughItsStepAndTheNextFromStepZeroOn)
{
    // A simulation object so that Step advances the step counter the jump flag is measured
    // against.
    Brisel_Simulation* simulation = new Brisel_Simulation();
    Brisel_TheSimulation = simulation;
    Body("player1", {});
    NOD_Node* route = Route(Square());

    // Set while the scene is built, before the first step: it holds through steps 0 and 1.
    Enter();
    EXPECT_EQ(1, camera->GetJumpFlag());
    // Entering before any step records step 0 as the jump step.
    EXPECT_EQ(0u, camera->GetJumpStep());
    Step();  // step 0
    EXPECT_EQ(1, camera->GetJumpFlag());
    Step();  // step 1
    EXPECT_EQ(1, camera->GetJumpFlag());
    Step();  // step 2
    // The flag holds through the step it was set in and the next, and is clear on the one after.
    EXPECT_EQ(0, camera->GetJumpFlag());

    // Each placing message sets it with the current step.
    struct Case
    {
        const char* what;
        std::function<void()> send;
    };
    // Every message that places the camera, including entering the simulation, sets the flag at
    // the current step.
    const Case cases[] = {
        {"look-from", [&] { Send(NOD_Camera_LookFrom::Create(SIM_Path("/player1"))); }},
        {"follow", [&] { Follow("/player1", 20.0f); }},
        {"watch",
         [&] {
             Send(NOD_Camera_Watch::Create(SIM_Path("/player1"), SIM_Path("/player1"), MAT_Vector3(),
                                           MAT_Vector3(0, 1, 0), 0u));
         }},
        {"move", [&] { Move(route, 10.0f, 1); }},
        {"move look-at", [&] { Send(NOD_Camera_MoveLookAt::Create(nullptr)); }},
        {"enter", [&] { Enter(); }},
    };
    for (const Case& c : cases) {
        // Three steps clear any flag left by the case before.
        Step(3);
        ASSERT_EQ(0, camera->GetJumpFlag()) << c.what;
        const u32 step = simulation->stepCounter;
        c.send();
        EXPECT_EQ(1, camera->GetJumpFlag()) << c.what;
        EXPECT_EQ(step, camera->GetJumpStep()) << c.what;
        // Two steps later the flag still holds, the third clears it, matching the rule shown after
        // Enter.
        Step(2);
        EXPECT_EQ(1, camera->GetJumpFlag()) << c.what;
        Step();
        EXPECT_EQ(0, camera->GetJumpFlag()) << c.what;
    }
    // Lookups that fail set nothing.
    Send(NOD_Camera_Follow::Create(SIM_Path("/nobody"), 20.0f, 0.0f, 0.0f));
    // A follow whose lookup fails leaves the flag clear.
    EXPECT_EQ(0, camera->GetJumpFlag());

    Brisel_TheSimulation = nullptr;
    // The root is unset before the simulation is deleted, since the driver deletes the root's tree
    // and the fixture deletes this one itself.
    NOD_Node::SetRoot(nullptr);  // the driver deletes the root's tree: this one is the test's
    delete simulation;
    NOD_Node::SetRoot(m_root);
}

TEST_F(CameraTest, ADeadTargetPathOrWatchedBodyStopsTheCameraWhereItWas)
{
    struct Case
    {
        const char* what;
        const char* victim;
        s32 mode;
    };
    // The victim is the node each mode depends on: the looked-from or followed body, either end of
    // a watch, or the flight path.
    const Case cases[] = {
        {"look-from", "a", NOD_Camera::MODE_LOOK_FROM}, {"follow", "a", NOD_Camera::MODE_FOLLOW},
        {"watch source", "a", NOD_Camera::MODE_WATCH},  {"watch destination", "b", NOD_Camera::MODE_WATCH},
        {"move path", "route", NOD_Camera::MODE_MOVE},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NOD_Body* a = Body("a", {0.0f, 0.0f, 0.0f});
        Body("b", {0.0f, 40.0f, 0.0f});
        NOD_Node* route = Route(Square());
        switch (c.mode) {
        case NOD_Camera::MODE_LOOK_FROM:
            Send(NOD_Camera_LookFrom::Create(SIM_Path("/a")));
            break;
        case NOD_Camera::MODE_FOLLOW:
            Follow("/a", 20.0f);
            break;
        case NOD_Camera::MODE_WATCH:
            Send(NOD_Camera_Watch::Create(SIM_Path("/a"), SIM_Path("/b"), MAT_Vector3(), MAT_Vector3(), 0u));
            break;
        default:
            Move(route, 9.0f, 1);
            break;
        }
        // Moves a after the mode is set, so the camera has moved away from its first spot by the
        // time the victim dies.
        a->SetTransform(Clock().time, Frame({3.0f, 0.0f, 0.0f}));
        Step(4);
        ASSERT_EQ(c.mode, camera->GetMode());
        const MAT_Vector3 last = Placement().t;
        // Deleting the victim lets the next step find it gone.
        delete m_root->Find(SIM_Path(c.victim));
        Step();
        EXPECT_EQ(NOD_Camera::MODE_STILL, camera->GetMode());
        EXPECT_TRUE(LogHas("camera stands still"));
        // The camera stands still exactly where the last step before the death put it, and stays
        // there three steps later.
        EXPECT_VEC_NEAR(last, Placement().t, 1e-5f);
        Step(3);
        EXPECT_VEC_NEAR(last, Placement().t, 1e-5f);
        // Removes whatever is left of the round's nodes so the next round can reuse the same
        // names.
        for (const char* name : {"a", "b", "route"})
            delete m_root->Find(SIM_Path(name));
    }
}

TEST_F(CameraTest, ADeadLookAtBodyMakesTheFlightLookAlongItsMotion)
{
    NOD_Camera* other = NOD_Camera::DynamicCast(Add("NOD_Camera", "other"));
    NOD_Node* route = Route(Square());
    Enter();
    // A second camera flies the same route with no look-at body, as the reference for looking
    // along the motion.
    delete other->ProcessMessage(NOD_Node_EnterSimulation::Create());
    Move(route, 9.0f, 1);
    delete other->ProcessMessage(NOD_Camera_Move::Create(route, 9.0f, 10.0f, 5.0f, 0.0f, 1u));
    // A look-at body where the camera looks already: the turn changes nothing.
    NOD_Body* target = Body("target", {10.0f, 0.0f, 0.0f});
    Send(NOD_Camera_MoveLookAt::Create(target));
    EXPECT_EQ(target, camera->GetLookAtBody());
    delete target;
    // Deleting the body empties the camera's look-at at once.
    EXPECT_EQ(nullptr, camera->GetLookAtBody());
    for (s32 i = 0; i < 20; ++i) {
        // The second camera is beaten by hand, since Step beats only the fixture's camera, and
        // both beat at the same clock time.
        other->HeartBeat();
        Step();
    }
    const MAT_Matrix34 mine = Placement();
    const MAT_Matrix34 theirs = *other->GetWorldTransform(Clock().time);
    // Position, forward and up axes match the reference: with its look-at body gone the flight
    // looks along its motion.
    EXPECT_VEC_NEAR(theirs.t, mine.t, 1e-5f);
    EXPECT_VEC_NEAR(theirs.r.GetY(), mine.r.GetY(), 1e-5f);
    EXPECT_VEC_NEAR(theirs.r.GetZ(), mine.r.GetZ(), 1e-5f);
}

TEST_F(CameraTest, AFlightTurnsAtOnceToANewLookAtBody)
{
    NOD_Node* route = Route(Square());
    Enter();
    Move(route, 9.0f, 1);
    NOD_Body* target = Body("target", {0.0f, 0.0f, 50.0f});
    Send(NOD_Camera_MoveLookAt::Create(target));
    // The body at (0, 0, 50) straight above the origin: the flight looks along +z at the present
    // time and a step ahead, with no easing of the turn.
    EXPECT_VEC_NEAR(MAT_Vector3(0, 0, 1), Placement().r.GetY(), 1e-5f);
    EXPECT_VEC_NEAR(MAT_Vector3(0, 0, 1), Placement(Clock().time + DT).r.GetY(), 1e-5f);
}

TEST_F(CameraTest, AFlightWithoutLengthStopsInsteadOfFlyingOnNaN)
{
    struct Case
    {
        const char* what;
        f32 time;
        MAT_Vector3 at;
        f32 spacing;
    };
    // Near time 0 legs of 1e-8 units take a time that is not zero but below 2^-23 s.
    const Case cases[] = {{"one point", START, {5, 5, 5}, 0.0f}, {"tiny legs", 0.0f, {0, 0, 0}, 1e-8f}};
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets the clock to its own start: START for the single point, 0 for the tiny
        // legs.
        Clock().SetTime(c.time);
        const MAT_Vector3 a = c.at;
        NOD_Node* route = Route(
            {a, a + MAT_Vector3(c.spacing, 0, 0), a + MAT_Vector3(0, c.spacing, 0), a + MAT_Vector3(0, 0, c.spacing)});
        Move(route, 1.0f, 1);
        EXPECT_EQ(NOD_Camera::MODE_MOVE, camera->GetMode());
        Step();
        // One step finds the path has no length, logs it and leaves the camera still instead of
        // flying.
        EXPECT_EQ(NOD_Camera::MODE_STILL, camera->GetMode());
        EXPECT_TRUE(LogHas("flight path has no length"));
        const MAT_Matrix34 placed = Placement();
        EXPECT_TRUE(std::isfinite(placed.t.x) && std::isfinite(placed.t.y) && std::isfinite(placed.t.z));
        // The camera stands finitely at the route's first point.
        EXPECT_VEC_NEAR(c.at, placed.t, 1e-5f);
        // Deleted so the next case builds its route under the same name.
        delete route;
    }
}

TEST_F(CameraTest, APathTimeRoundedUpToTheEndFlysOnTowardsTheLastKey)
{
    // A start time off the grid and a long flight: somewhere the path time, taken modulo the
    // loop, rounds up to the loop's end and no key lies after it.
    Clock().SetTime(7.9f);
    Enter();
    std::vector<MAT_Vector3> points = Square();
    for (MAT_Vector3& point : points)
        point += MAT_Vector3(100.0f, 100.0f, 0.0f);
    NOD_Node* route = Route(points);
    Move(route, 9.0f, 1);
    const s32 n = camera->GetKeyCount();
    const f32 t0 = camera->GetKey(0).time;
    const f32 end = camera->GetKey(n - 1).time;
    const f32 length = end - t0;
    f32 found = -1.0f;
    // For each whole number of loops, backs off 16 representable values below the loop's end time
    // and then tries 32 values upward, keeping the first time whose remainder, taken modulo the
    // loop length and added to the first key's time, is not below the last key's time.
    for (s32 k = 1; k < 100 && found < 0.0f; ++k) {
        f32 t = t0 + (f32)k * length;
        for (s32 u = 0; u < 16; ++u)
            t = std::nextafter(t, 0.0f);
        for (s32 u = 0; u < 32 && found < 0.0f; ++u, t = std::nextafter(t, 1e9f))
            if (t0 + std::fmod(t - t0, length) >= end)
                found = t;
    }
    // Asserts such a time exists among the times searched.
    ASSERT_GT(found, 0.0f) << "no rounding case found";
    Clock().SetTime(found);
    // Steps at the found time, where the path time sits at the loop's end with no key after it.
    Step();
    // The flight goes on rather than stopping.
    EXPECT_EQ(NOD_Camera::MODE_MOVE, camera->GetMode());
    const MAT_Vector3 placed = Placement().t;
    EXPECT_TRUE(std::isfinite(placed.x) && std::isfinite(placed.y) && std::isfinite(placed.z));
    // The closing key is the first position.
    EXPECT_LT((placed - points[0]).Length(), 9.0f * DT * 2.0f);
}
}  // namespace
