// The scene camera: its four modes, the Camera_* messages, the path keys and the renderer's and
// contact world's views of it.
#include "nod_camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brisel_simulation.h"
#include "cod_physical.h"
#include "cod_viewer.h"
#include "mat_geometry.h"
#include "mot_jerksegment.h"
#include "mot_motionstate.h"
#include "mot_smoother.h"
#include "nod_message.h"
#include "nod_path.h"
#include "nod_position.h"
#include "os_fatal.h"
#include "sim_clock.h"
#include "sim_name.h"

RTI_IMPLEMENT_CLASS(NOD_Camera, "NOD_Body")

namespace
{
constexpr f32 DEGREES_TO_RADIANS = 0.017453292f;
constexpr f32 ANGLE_TAU = 0.2857143f;      // 2/7 s
constexpr f32 DISTANCE_TAU = 0.2f;         // s
constexpr f32 POSITION_TAU = 0.33333334f;  // 1/3 s
constexpr f32 MAX_COLLISION_STEP = 8.0f;   // units per step while collision limiting is on
// m_cameraTime is set to this value to force GetCameraAtTime to place the view anew at the next
// request.
constexpr f32 NO_TIME = FLT_MAX;

// The scene's camera hook as InstallCameraCast found it; UninstallCameraCast puts it back.
Brisel_CameraView* (*s_previousCameraCast)(NOD_Node*) = nullptr;
bool s_castInstalled = false;

// out = (1-u)^3 p0 + 3u(1-u)^2 p1 + 3u^2(1-u) p2 + u^3 p3, per axis.
MAT_Vector3 CubicBezier(const MAT_Vector3& _p0, const MAT_Vector3& _p1, const MAT_Vector3& _p2, const MAT_Vector3& _p3,
                        f32 _u)
{
    const f32 v = 1.0f - _u;
    const f32 b0 = v * v * v;
    const f32 b1 = 3.0f * _u * v * v;
    const f32 b2 = 3.0f * _u * _u * v;
    const f32 b3 = _u * _u * _u;
    return _p0 * b0 + _p1 * b1 + _p2 * b2 + _p3 * b3;
}

// Brings the offset towards its target for the time: eased along a line, fast at first.
void EaseOffset(NOD_CameraOffset& _offset, const SIM_Clock& _clock)
{
    // A duration shorter than one step jumps straight to the target, and so does the duration of 0
    // that PM_Watch sets. The control points at 0.5 and 0.98 of the way make the ease fast at
    // first: at u = 0.5 the weights 0.125, 0.375, 0.375, 0.125 put the point 0.1875 + 0.3675 +
    // 0.125 = 0.68 of the way along.
    const f32 u = _offset.duration < _clock.dt ? 1.0f : (_clock.time - _offset.startTime) / _offset.duration;
    if (u < 1.0f) {
        const MAT_Vector3 d = _offset.target - _offset.start;
        _offset.current =
            CubicBezier(_offset.start, _offset.start + d * 0.5f, _offset.start + d * 0.98f, _offset.target, u);
    } else {
        _offset.current = _offset.target;
    }
}

// The point an offset names relative to a body's world frame.
MAT_Vector3 OffsetPoint(const MAT_Matrix34& _frame, const NOD_CameraOffset& _offset)
{
    // A local offset is turned with the body's axes; otherwise it is added in world axes to the
    // body's origin.
    return _offset.local != 0 ? _frame.TransformPoint(_offset.current) : _frame.t + _offset.current;
}

MAT_Matrix34 LookAt(const MAT_Vector3& _from, const MAT_Vector3& _to, const MAT_Angle& _roll = MAT_Angle())
{
    MAT_Matrix34 frame;
    frame.LookAt(_from, _to, _roll);
    return frame;
}

// With no simulation the step counts as 0.
u32 CurrentStep() { return Brisel_TheSimulation != nullptr ? Brisel_TheSimulation->stepCounter : 0u; }

void PathText(const SIM_Path& _path, char (&_text)[SIM_Path::STRING_BYTES]) { _path.GetString(_text, sizeof _text); }

// Raised to _low when below it, lowered to _high when above it. A value that is not a number
// counts as below: a plane or field of view of NaN would leave the view's planes NaN, and the
// terrain would then reach every cell between the side planes.
f32 ClampToView(f32 _value, f32 _low, f32 _high)
{
    if (!(_value >= _low))
        return _low;
    return _value > _high ? _high : _value;
}

bool IsFinite(const MAT_Matrix34& _frame)
{
    // Both the translation and every rotation entry must be finite.
    bool finite = std::isfinite(_frame.t.x) && std::isfinite(_frame.t.y) && std::isfinite(_frame.t.z);
    for (f32 value : _frame.r.m)
        finite = finite && std::isfinite(value);
    return finite;
}
}  // namespace

// The field of view starts at PI / 2, which is 90 degrees.
NOD_Camera::NOD_Camera() : m_cameraTime(NO_TIME), m_fieldOfView(MAT_PI * 0.5f)
{
    GetAggregate().GeneratePhysicalCamera();
    GetAggregate().GenerateShadowReceiver(1);
    GetAggregate().GenerateViewer();
    m_camera.SetProjection(-1.0f, 1.0f, -1.0f, 1.0f, m_near, m_far, PROJECTION_SCALE);
    // The view starts at the origin looking along +y.
    m_camera.SetTransform(LookAt(MAT_Vector3(), MAT_Vector3(0.0f, 1.0f, 0.0f)));
}

// m_keys is owned by the camera; BuildMoveInfoArray replaces it when it grows.
NOD_Camera::~NOD_Camera() { delete[] m_keys; }

NOD_Camera* NOD_Camera::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Camera*>(_node);
}

// The scene's camera hook: it returns null for any node that is not a camera.
Brisel_CameraView* NOD_Camera::CastToCameraView(NOD_Node* _node) { return DynamicCast(_node); }

// Calling it twice installs the hook once. The hook found is kept so that uninstalling restores
// it.
void NOD_Camera::InstallCameraCast()
{
    if (s_castInstalled)
        return;
    Brisel_SceneCasts casts = Brisel_Scene::GetCasts();
    s_previousCameraCast = casts.camera;
    casts.camera = &CastToCameraView;
    Brisel_Scene::SetCasts(casts);
    s_castInstalled = true;
}

void NOD_Camera::UninstallCameraCast()
{
    if (!s_castInstalled)
        return;
    Brisel_SceneCasts casts = Brisel_Scene::GetCasts();
    // Only our own hook is taken out: one installed later by someone else stays.
    if (casts.camera == &CastToCameraView) {
        casts.camera = s_previousCameraCast;
        Brisel_Scene::SetCasts(casts);
    }
    s_previousCameraCast = nullptr;
    s_castInstalled = false;
}

// The targets are weak references: one that died, or that is not a body, reads as null.
NOD_Body* NOD_Camera::GetFirstTarget() const { return NOD_Body::DynamicCast((NOD_Node*)m_firstTarget.Get()); }

NOD_Body* NOD_Camera::GetSecondTarget() const { return NOD_Body::DynamicCast((NOD_Node*)m_secondTarget.Get()); }

NOD_Body* NOD_Camera::GetLookAtBody() const { return NOD_Body::DynamicCast((NOD_Node*)m_lookAt.Get()); }

// ---------------------------------------------------------------------------------------------
// What others read

const VEC_Camera* NOD_Camera::GetCameraAtTime(f32 _time)
{
    // Repeated requests for the same time return the view already placed, without reading the
    // transform again.
    if (_time == m_cameraTime)
        return &m_camera;
    // A placement that is not finite (an infinite follow distance or watch offset, a followed
    // body gone to NaN) would leave the view's planes NaN, and what a frame draws unbounded: the
    // view stays where it last was, until the camera is placed finitely again. Frames ask for
    // times behind the steps' and the terrain for times ahead: only a finite placement later
    // than every one found not finite ends the spell, so that the log says it once.
    const MAT_Matrix34& world = *GetWorldTransform(_time);
    if (IsFinite(world)) {
        m_camera.SetTransform(world);
        // The spell ends only with a finite placement later than the latest non-finite time seen.
        if (m_notFiniteLogged != 0 && _time > m_notFiniteTime)
            m_notFiniteLogged = 0;
    } else if (m_notFiniteLogged != 0) {
        m_notFiniteTime = std::max(m_notFiniteTime, _time);
    } else {
        m_notFiniteLogged = 1;
        m_notFiniteTime = _time;
        OS_Log(OS_Format("NOD_Camera::GetCameraAtTime(): the camera's placement at %.2f s is not finite: the view "
                         "stays where it was",
                         (f64)_time));
    }
    m_cameraTime = _time;
    return &m_camera;
}

// _count holds the array's capacity on entry and the number written on return. In look-from mode
// the body the camera rides in is left out.
void NOD_Camera::GetVisibleBodies(NOD_Node** _nodes, s32* _count)
{
    const COD_Viewer* viewer = GetAggregate().GetViewer();
    const s32 available = viewer != nullptr ? viewer->m_visibleCount : 0;
    const s32 n = *_count < available ? *_count : available;
    const NOD_Node* inside = m_mode == MODE_LOOK_FROM ? GetFirstTarget() : nullptr;
    s32 written = 0;
    for (s32 i = 0; i < n; ++i) {
        NOD_Node* node = viewer->GetVisible(i);
        if (node != nullptr && node != inside)
            _nodes[written++] = node;
    }
    *_count = written;
}

// This is the same walk as the node version, but it writes only bodies.
void NOD_Camera::GetVisibleBodies(Brisel_Renderable** _bodies, s32* _count)
{
    const COD_Viewer* viewer = GetAggregate().GetViewer();
    const s32 available = viewer != nullptr ? viewer->m_visibleCount : 0;
    const s32 n = *_count < available ? *_count : available;
    const NOD_Node* inside = m_mode == MODE_LOOK_FROM ? GetFirstTarget() : nullptr;
    s32 written = 0;
    for (s32 i = 0; i < n; ++i) {
        NOD_Node* node = viewer->GetVisible(i);
        NOD_Body* body = NOD_Body::DynamicCast(node);
        if (body != nullptr && node != inside)
            _bodies[written++] = body;
    }
    *_count = written;
}

s32 NOD_Camera::GetModeAndTargets(NOD_Body** _first, NOD_Body** _second) const
{
    *_first = GetFirstTarget();
    *_second = GetSecondTarget();
    return m_mode;
}

void NOD_Camera::GetViewBox(f32 _box[6]) const { m_camera.GetWorldFrustumBox().GetFloats(_box); }

// Anything other than a camera gets a box of six zeros.
void NOD_Camera::GetViewBoxOf(NOD_Node* _camera, f32 _box[6])
{
    if (const NOD_Camera* camera = DynamicCast(_camera)) {
        camera->GetViewBox(_box);
        return;
    }
    for (s32 i = 0; i < 6; ++i)
        _box[i] = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Placement

void NOD_Camera::SetJump()
{
    // HeartBeat keeps the flag through this step and the next. Example: set at step 10, it is
    // cleared at step 12.
    m_jumpFlag = 1;
    m_jumpStep = CurrentStep();
}

void NOD_Camera::Record(f32 _time, const MAT_Matrix34& _frame)
{
    // Every change to the track drops the cached view, so the next GetCameraAtTime places it anew.
    GetCS().SetState(_time, _frame);
    m_cameraTime = NO_TIME;
}

void NOD_Camera::RecordWithVelocity(f32 _time, const MAT_Matrix34& _frame, const MAT_Vector3& _velocity)
{
    GetCS().SetStateWithVelocity(_time, _frame, _velocity);
    m_cameraTime = NO_TIME;
}

// The same frame now and at the end of the step leaves no motion across the step.
void NOD_Camera::Restart(f32 _time, f32 _dt, const MAT_Matrix34& _frame)
{
    SetTransform(_time, _frame);
    GetCS().SetState(_time + _dt, _frame);
    m_cameraTime = NO_TIME;
}

void NOD_Camera::Stop(const char* _why)
{
    // MODE_STILL records nothing more, so the camera stays on its last recorded state.
    OS_Log(OS_Format("NOD_Camera::HeartBeat() - %s, camera stands still", _why));
    m_mode = MODE_STILL;
}

MAT_Vector3 NOD_Camera::FollowPoint(const MAT_Matrix34& _target) const
{
    MAT_Angle heading;
    MAT_Angle pitch;
    MAT_Angle roll;
    _target.r.GetAngles(heading, pitch, roll);
    // The smoothed angles are added to the target's own heading and pitch.
    heading = heading.Get() + m_smoothedAlpha.Get();
    pitch = pitch.Get() + m_smoothedBeta.Get();
    // The camera sits m_smoothedDistance behind the target along the turned y axis. Example: with
    // both angles 0 and distance 10, a target at the origin facing +y puts the camera at (0, -10,
    // 0).
    MAT_Vector3 offset(0.0f, m_smoothedDistance, 0.0f);
    MAT_RotateByAngles(offset, heading, pitch, roll);
    return _target.t - offset;
}

f32 NOD_Camera::ClampDistance(f32 _distance) const
{
    // The maximum is tested first. A NaN fails the minimum test and so returns the minimum.
    if (_distance > m_maximumDistance)
        return m_maximumDistance;
    if (!(_distance >= m_minimumDistance))
        return m_minimumDistance;
    return _distance;
}

void NOD_Camera::SetFrustum(f32 _horizontalField, f32 _verticalField, f32 _near, f32 _far, f32 _scale)
{
    // The extents at the near plane come from the half angles. Example: 90 degrees gives tan(45
    // degrees) = 1, so ±near.
    const f32 ex = std::tan(_horizontalField * 0.5f) * _near;
    const f32 ey = std::tan(_verticalField * 0.5f) * _near;
    m_camera.SetProjection(-ex, ex, -ey, ey, _near, _far, _scale);
    m_cameraTime = NO_TIME;
}

// ---------------------------------------------------------------------------------------------
// Steps

void NOD_Camera::HeartBeat()
{
    // Out of simulation the camera neither moves nor updates its aggregate.
    if (!IsInSimulation())
        return;
    // The flag lasts through the step it was set in and the next; counted without wrapping, so
    // a jump made before the first step is not lost at step 0.
    if ((u64)CurrentStep() > (u64)m_jumpStep + 1u)
        m_jumpFlag = 0;

    // Each mode records the frame for the end of the step (time + dt), which the aggregate then
    // takes.
    switch (m_mode) {
    case MODE_STILL:
        break;
    case MODE_LOOK_FROM:
        HeartBeat_LookFrom();
        break;
    case MODE_FOLLOW:
        HeartBeat_Follow();
        break;
    case MODE_MOVE:
        HeartBeat_Move();
        break;
    case MODE_WATCH:
        HeartBeat_Watch();
        break;
    default:
        OS_Fatal("NOD_Camera::HeartBeat()", "illegal mode");
    }

    const SIM_Clock& clock = SIM_GetSimulationClock();
    GetAggregate().HeartBeat(*GetWorldTransform(clock.time + clock.dt), MAT_Vector3());
}

void NOD_Camera::HeartBeat_LookFrom()
{
    NOD_Body* target = GetFirstTarget();
    if (target == nullptr) {
        Stop("look-from body is gone");
        return;
    }
    const SIM_Clock& clock = SIM_GetSimulationClock();
    const f32 next = clock.time + clock.dt;
    // The body's frame and its attached frame's velocity are copied for the end of the step, so
    // the camera moves with the body.
    const MAT_Matrix34 frame = *target->GetWorldTransform(next);
    MOT_MotionState* state = target->GetAttachedFrame();
    const MAT_Vector3 velocity = state != nullptr ? state->GetVelocity() : MAT_Vector3();
    RecordWithVelocity(next, frame, velocity);
}

void NOD_Camera::HeartBeat_Follow()
{
    NOD_Body* target = GetFirstTarget();
    if (target == nullptr) {
        Stop("followed body is gone");
        return;
    }
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // Three smoothing stages with their own time constants: the angles toward the requested ones
    // (2/7 s), the distance (0.2 s), and then the position (1/3 s).
    MOT_Smoother smoother;
    smoother.tau = ANGLE_TAU;
    smoother.SmoothAngle(clock, m_smoothedAlpha, m_requestedAlpha, m_smoothedAlpha);
    smoother.SmoothAngle(clock, m_smoothedBeta, m_requestedBeta, m_smoothedBeta);
    smoother.tau = DISTANCE_TAU;
    smoother.Smooth(clock, m_smoothedDistance, m_requestedDistance, &m_smoothedDistance);

    const MAT_Matrix34 w = *target->GetWorldTransform(clock.time);
    const MAT_Vector3 c = FollowPoint(w);
    // This is the camera's own track position now, read without a father's frame; the position
    // eases from it toward the follow point.
    const MAT_Vector3 q = GetCS().GetTrack().GetAt(clock.time, nullptr)->t;
    MAT_Vector3 p;
    smoother.tau = POSITION_TAU;
    smoother.SmoothVector3(clock, &q.x, &c.x, &p.x);
    // The camera looks at the target's origin from the smoothed point.
    MAT_Matrix34 m = LookAt(p, w.t);

    if (m_collisionFlag != 0) {
        MAT_Vector3 d = m.t - q;
        // A step longer than MAX_COLLISION_STEP is cut to that length along its direction.
        // Example: a step of 20 units becomes 8.
        if (d.LengthSquared() > MAX_COLLISION_STEP * MAX_COLLISION_STEP)
            d *= MAX_COLLISION_STEP / d.Length();
        const COD_Physical* physical = GetAggregate().GetPhysical();
        if (physical != nullptr && physical->m_kind == COD_KIND_CAMERA && physical->m_contactFlag != 0) {
            const MAT_Vector3 pushOut = static_cast<const COD_Physical_Camera*>(physical)->m_pushOut;
            const f32 lengthSquared = pushOut.LengthSquared();
            // A push-out too short to normalise is used as it stands.
            const MAT_Vector3 n = lengthSquared > MAT_EPSILON ? pushOut * (1.0f / std::sqrt(lengthSquared)) : pushOut;
            const f32 into = d.Dot(n);
            // The part of the step running against the push-out is removed, so the camera slides
            // along the contact instead of moving into it. Only the position changes; the
            // orientation from LookAt stays.
            if (into < 0.0f)
                d -= n * into;
        }
        m.t = q + d;
    }
    Record(clock.time + clock.dt, m);
}

void NOD_Camera::HeartBeat_Watch()
{
    NOD_Body* source = GetFirstTarget();
    NOD_Body* destination = GetSecondTarget();
    if (source == nullptr || destination == nullptr) {
        Stop(source == nullptr ? "watching body is gone" : "watched body is gone");
        return;
    }
    const SIM_Clock& clock = SIM_GetSimulationClock();
    EaseOffset(m_sourceOffset, clock);
    // Each offset is eased first and then applied to its body's frame at the current time.
    const MAT_Vector3 from = OffsetPoint(*source->GetWorldTransform(clock.time), m_sourceOffset);
    EaseOffset(m_destinationOffset, clock);
    const MAT_Vector3 to = OffsetPoint(*destination->GetWorldTransform(clock.time), m_destinationOffset);
    Record(clock.time + clock.dt, LookAt(from, to));
}

void NOD_Camera::HeartBeat_Move()
{
    NOD_Node* path = GetPath();
    // At least two keys are needed to fit a segment.
    if (path == nullptr || m_keys == nullptr || m_keyCount < 2) {
        Stop("flight path is gone");
        return;
    }
    const SIM_Clock& clock = SIM_GetSimulationClock();
    const s32 n = m_keyCount;
    const f32 t0 = m_keys[0].time;
    const f32 length = m_keys[n - 1].time - t0;
    // A path whose positions all coincide takes no time: there is nothing to fly along.
    if (!(length > MAT_EPSILON)) {
        Stop("flight path has no length");
        return;
    }
    // The clock is wrapped into one lap of the path. Example: t0 10, length 20 and time 45 give 10
    // + fmod(35, 20) = 25.
    const f32 pathTime = t0 + std::fmod(clock.time - t0, length);

    // The next key; a path time rounded up to the end finds none and takes the last.
    s32 i = 0;
    while (i < n && !(m_keys[i].time > pathTime))
        ++i;
    if (i >= n)
        i = n - 1;
    // A next key of index 0 pairs with the last key.
    const s32 previous = i == 0 ? n - 1 : i - 1;

    // When the next key will be passed during this step, the thread is told which path position
    // comes next. The closing key's index equals the son count, so it names son 0. The reply is
    // deleted.
    if (pathTime + clock.dt > m_keys[i].time && IsThreadBound()) {
        const s32 sons = path->GetNumOfSons();
        NOD_Node* son = i < sons ? path->GetSon(i) : (sons > 0 ? path->GetSon(0) : nullptr);
        delete SendToThread(
            NOD_Camera_MovePosReached::Create(path->GetName(), son != nullptr ? son->GetName() : SIM_Name()), 1);
    }

    const NOD_CameraKey& a = m_keys[previous];
    const NOD_CameraKey& b = m_keys[i];
    MOT_JerkSegment3 segment;
    // A jerk segment is fitted through the previous and next keys' times, positions and
    // velocities.
    if (!segment.Fit(a.time, &a.position.x, &a.velocity.x, b.time, &b.position.x, &b.velocity.x)) {
        OS_Log("NOD_Camera::HeartBeat_Move() - interpolator returned error in settsvtsv()");
        return;
    }
    // A oneshot path that reaches its last key time sends a final message with an empty position
    // name and stops without recording.
    if (m_loopMode == LOOP_ONESHOT && clock.time + clock.dt >= m_keys[n - 1].time) {
        if (IsThreadBound())
            delete SendToThread(NOD_Camera_MovePosReached::Create(path->GetName(), SIM_Name()), 1);
        m_mode = MODE_STILL;
        return;
    }
    MOT_JerkState3 state;
    // The segment is evaluated at the end of the step, matching the time Record stores.
    if (!segment.Evaluate(pathTime + clock.dt, state)) {
        OS_Log("NOD_Camera::HeartBeat_Move() - interpolator returned error in get()");
        return;
    }
    const MAT_Vector3 position(state.value[0], state.value[1], state.value[2]);
    const MAT_Vector3 velocity(state.velocity[0], state.velocity[1], state.velocity[2]);
    NOD_Body* lookAt = GetLookAtBody();
    // Without a look-at body the camera looks along its own velocity.
    const MAT_Vector3 lookPoint = lookAt != nullptr ? lookAt->GetWorldTransform(clock.time)->t : position + velocity;
    MoveOrient(position, lookPoint, m_moveParameters[0], m_moveParameters[1]);
}

void NOD_Camera::MoveOrient(const MAT_Vector3& _position, const MAT_Vector3& _lookPoint, f32 _directionRate,
                            f32 _rollRate)
{
    const MAT_Vector3 toLook = _lookPoint - _position;
    // With the look point on the position there is no direction, and nothing is recorded this
    // step.
    if (MAT_IsTiny(toLook.x) && MAT_IsTiny(toLook.y) && MAT_IsTiny(toLook.z))
        return;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    const MAT_Matrix34 current = *GetWorldTransform(clock.time);
    MAT_Vector3 forward = current.r.GetY();
    const MAT_Vector3 direction = toLook.GetNormalized();
    MOT_Smoother smoother;
    // The rates are inverse time constants. Example: a rate of 4 gives tau 0.25 s.
    smoother.tau = 1.0f / _directionRate;
    smoother.SmoothVector3(clock, &forward.x, &direction.x, &forward.x);

    MAT_Angle heading;
    MAT_Angle pitch;
    MAT_Angle roll;
    current.r.GetAngles(heading, pitch, roll);
    MAT_Angle forwardHeading;
    MAT_GetHeadingAngle(forward, forwardHeading);
    // The heading change is wrapped into [-PI, PI) and then taken per second. Example: headings
    // 3.0 and -3.0 give 6.0, which wraps to about -0.283; with dt 0.02 that is about -14.2 per
    // second.
    f32 turn = MAT_WrapAngle(heading.Get()) - MAT_WrapAngle(forwardHeading.Get());
    if (turn < -MAT_PI)
        turn += MAT_TWO_PI;
    else if (turn >= MAT_PI)
        turn -= MAT_TWO_PI;
    turn /= clock.dt;
    MAT_Angle rollTarget;
    rollTarget = turn;  // the camera banks by its heading change per second
    smoother.tau = 1.0f / _rollRate;
    smoother.SmoothAngle(clock, roll, rollTarget, roll);
    // The new frame is placed at the position, looking along the smoothed forward with the
    // smoothed roll.
    Record(clock.time + clock.dt, LookAt(_position, _position + forward, roll));
}

// ---------------------------------------------------------------------------------------------
// Messages

void NOD_Camera::PM_EnterSimulation()
{
    const f32 now = SIM_GetSimulationClock().time;
    // The aggregate enters at the camera's current frame.
    GetAggregate().EnterSimulation(*GetWorldTransform(now), MAT_Vector3());
    SetFlags(GetFlags() | FLAG_IN_SIMULATION);
    SetJump();
}

void NOD_Camera::PM_LeaveSimulation()
{
    GetAggregate().LeaveSimulation();
    SetFlags(GetFlags() & ~(u32)FLAG_IN_SIMULATION);
    const f32 now = SIM_GetSimulationClock().time;
    // The camera's own track, without a father's frame: it stays frozen where it is.
    const MAT_Matrix34 frame = *GetCS().GetTrack().GetAt(now, nullptr);
    SetTransform(now, frame);
    m_cameraTime = NO_TIME;
}

NOD_Body* NOD_Camera::FindBody(const SIM_Path& _path, const char* _message, const char* _role)
{
    // The role text carries its own trailing space, so an empty role reads as "did not find node".
    char text[SIM_Path::STRING_BYTES];
    PathText(_path, text);
    NOD_Node* node = Find(_path);
    if (node == nullptr) {
        OS_Log(OS_Format("%s(\"%s\") did not find %snode", _message, text, _role));
        return nullptr;
    }
    NOD_Body* body = NOD_Body::DynamicCast(node);
    // A node that is not a body is logged, and null is returned.
    if (body == nullptr)
        OS_Log(OS_Format("%s(\"%s\") %sobject is not a body", _message, text, _role));
    return body;
}

void NOD_Camera::PM_LookFrom(const SIM_Path& _path)
{
    NOD_Body* body = FindBody(_path, "Camera_LookFrom", "");
    if (body == nullptr)
        return;
    m_firstTarget.Set(body);
    m_mode = MODE_LOOK_FROM;
    SetJump();
}

void NOD_Camera::PM_Follow(const SIM_Path& _path, f32 _distance, f32 _alphaDegrees, f32 _betaDegrees)
{
    const f32 alpha = _alphaDegrees * DEGREES_TO_RADIANS;
    const f32 beta = _betaDegrees * DEGREES_TO_RADIANS;
    NOD_Body* body = FindBody(_path, "Camera_Follow", "");
    if (body == nullptr)
        return;
    m_firstTarget.Set(body);
    m_minimumDistance = _distance;
    // Later distance requests are held between the given distance and twenty times it. Example: 5
    // allows 5 to 100.
    m_maximumDistance = 20.0f * _distance;
    m_smoothedDistance = _distance;
    m_requestedDistance = _distance;
    m_mode = MODE_FOLLOW;
    m_smoothedAlpha.Set(alpha);
    m_requestedAlpha.Set(alpha);
    m_smoothedBeta.Set(beta);
    m_requestedBeta.Set(beta);

    const f32 now = SIM_GetSimulationClock().time;
    const MAT_Matrix34 w = *body->GetWorldTransform(now);
    // The smoothed and requested values match, so the camera is placed on the follow point at
    // once, with no easing.
    Record(now, LookAt(FollowPoint(w), w.t));
    SetJump();
}

void NOD_Camera::PM_Watch(const SIM_Path& _source, const SIM_Path& _destination, const MAT_Vector3& _sourceOffset,
                          const MAT_Vector3& _destinationOffset, u32 _flags)
{
    NOD_Body* source = FindBody(_source, "Camera_Watch", "source ");
    if (source == nullptr)
        return;
    // The source is stored even when the destination is then not found; the mode stays as it was
    // in that case.
    m_firstTarget.Set(source);

    NOD_Body* destination = FindBody(_destination, "Camera_Watch", "desti ");
    if (destination == nullptr)
        return;
    m_secondTarget.Set(destination);
    m_mode = MODE_WATCH;

    const f32 now = SIM_GetSimulationClock().time;
    // Both offsets restart from zero with duration 0, so the first EaseOffset lands on the targets
    // at once.
    m_sourceOffset.start = MAT_Vector3();
    m_sourceOffset.target = _sourceOffset;
    m_sourceOffset.startTime = now;
    m_sourceOffset.duration = 0.0f;
    m_destinationOffset.start = MAT_Vector3();
    m_destinationOffset.target = _destinationOffset;
    m_destinationOffset.startTime = now;
    m_destinationOffset.duration = 0.0f;

    // The first placement takes the offsets' axes from bits 0 and 2, the steps after it from
    // bits 1 and 3.
    m_sourceOffset.local = (s32)(_flags & 1u);
    m_destinationOffset.local = (s32)((_flags >> 2) & 1u);
    // The camera is placed while the message is handled, not only at the next step. Example: flags
    // 6 take the source in world axes and the destination locally for this placement, and the
    // reverse afterwards.
    HeartBeat_Watch();
    m_sourceOffset.local = (s32)((_flags >> 1) & 1u);
    m_destinationOffset.local = (s32)((_flags >> 3) & 1u);
    SetJump();
}

void NOD_Camera::PM_Move(NOD_Node* _path, f32 _velocity, f32 _directionRate, f32 _rollRate, f32 _third, u32 _loopMode)
{
    // The parameters and the loop mode are stored even when the path is null.
    m_moveParameters[0] = _directionRate;
    m_moveParameters[1] = _rollRate;
    m_moveParameters[2] = _third;
    m_loopMode = _loopMode;
    if (_path == nullptr) {
        OS_Log("NOD_Camera::PM_Move() - mode is NULL");
        return;
    }
    // Any loop mode other than 0 or 1 becomes oneshot.
    if (m_loopMode != LOOP_ONESHOT && m_loopMode != LOOP_LOOPED) {
        OS_Log("NOD_Camera::PM_Move() - mode has to be 0(oneshot) or 1(looped), oneshot mode is not "
               "activated");
        m_loopMode = LOOP_ONESHOT;
    }
    m_path.Set(_path);
    // A look-at body from an earlier move is cleared.
    m_lookAt.Set(nullptr);
    BuildMoveInfoArray(_path, _velocity);
    m_mode = MODE_MOVE;
    const SIM_Clock& clock = SIM_GetSimulationClock();
    // The first orientation looks from the first position toward the second.
    Restart(clock.time, clock.dt, LookAt(m_keys[0].position, m_keys[1].position));
    SetJump();
}

void NOD_Camera::PM_MoveLookAt(NOD_Node* _node)
{
    NOD_Body* body = NOD_Body::DynamicCast(_node);
    if (_node != nullptr && body == nullptr)
        OS_Log(OS_Format("NOD_Camera::PM_MoveLookAt() - mode '%s' is not a body node", _node->GetName().GetName()));
    m_lookAt.Set(body);
    if (m_mode == MODE_MOVE && body != nullptr) {
        const SIM_Clock& clock = SIM_GetSimulationClock();
        const f32 next = clock.time + clock.dt;
        const MAT_Vector3 from = GetWorldTransform(next)->t;
        const MAT_Vector3 to = body->GetWorldTransform(next)->t;
        Restart(clock.time, clock.dt, LookAt(from, to));
    }
    SetJump();
}

void NOD_Camera::PM_SetProjection(f32 _fieldOfViewDegrees)
{
    m_fieldOfView = ClampToView(_fieldOfViewDegrees, 1.0f, 179.0f) * DEGREES_TO_RADIANS;
    const f32 e = std::tan(m_fieldOfView * 0.5f) * m_near;
    m_camera.SetProjection(-e, e, -e, e, m_near, m_far, PROJECTION_SCALE);
    m_cameraTime = NO_TIME;
}

void NOD_Camera::PM_SetCollisionStatus(u8 _status) { m_collisionFlag = _status == 1 ? 1 : 0; }

void NOD_Camera::BuildMoveInfoArray(NOD_Node* _path, f32 _velocity)
{
    const char* caption = "NOD_Camera::BuildMoveInfoArray()";
    // A velocity that is not above zero (NaN included), fewer than four sons, a node that is not a
    // path, and a son that is not a position each end the program.
    if (!(_velocity > 0.0f))
        OS_Fatal(caption, "velocity must be greater than 0");
    const s32 sons = _path->GetNumOfSons();
    if (sons < 4)
        OS_Fatal(caption, OS_Format("path '%s' must have at least 4 position", _path->GetName().GetName()));
    if (NOD_Path::DynamicCast(_path) == nullptr)
        OS_Fatal(caption, OS_Format("node '%s' is not a path node", _path->GetName().GetName()));

    // One key is added to close the path: the first position again when looped, the last one
    // repeated when oneshot.
    const s32 count = sons + 1;
    // The array only grows; a large enough one is reused.
    if (count > m_keyCapacity) {
        delete[] m_keys;
        m_keys = nullptr;
        m_keys = new NOD_CameraKey[(u32)count];
        m_keyCapacity = count;
    }
    for (s32 i = 0; i < sons; ++i) {
        const NOD_Position* position = NOD_Position::DynamicCast(_path->GetSon(i));
        if (position == nullptr)
            OS_Fatal(caption, "path has a non position son");
        m_keys[i].position = position->GetPosition();
    }
    m_keyCount = count;
    const bool looped = m_loopMode == LOOP_LOOPED;
    m_keys[count - 1].position = m_keys[looped ? 0 : sons - 1].position;

    m_keys[0].time = SIM_GetSimulationClock().time;
    // Key times follow the distances at the given speed. Example: positions (0,0,0), (30,0,0),
    // (30,40,0) at velocity 10 give times t, t + 3, t + 7.
    for (s32 i = 1; i < count; ++i)
        m_keys[i].time = m_keys[i - 1].time + (m_keys[i].position - m_keys[i - 1].position).Length() / _velocity;

    // A direction is scaled to the speed; coincident points give a zero tangent.
    auto tangent = [&](const MAT_Vector3& _d) {
        const f32 lengthSquared = _d.LengthSquared();
        return lengthSquared > 0.0f ? _d * (_velocity / std::sqrt(lengthSquared)) : MAT_Vector3();
    };
    // When looped, the first and closing keys share the tangent from the last real position to the
    // second, so the lap joins without a kink.
    const MAT_Vector3 closing = m_keys[1].position - m_keys[count - 2].position;
    m_keys[0].velocity = tangent(looped ? closing : m_keys[1].position - m_keys[0].position);
    // Interior keys take central differences of their neighbours.
    for (s32 i = 1; i < count - 1; ++i)
        m_keys[i].velocity = tangent(m_keys[i + 1].position - m_keys[i - 1].position);
    if (looped) {
        m_keys[count - 1].velocity = tangent(closing);
    } else {
        // The camera comes to rest on the last position.
        m_keys[count - 2].velocity = MAT_Vector3();
        m_keys[count - 1].velocity = MAT_Vector3();
    }
}

NOD_Message* NOD_Camera::ProcessMessage(NOD_Message* _message)
{
    const SIM_Clock& clock = SIM_GetSimulationClock();
    switch (_message->GetType()) {
    case NOD_Node_EnterSimulation::ID:
        PM_EnterSimulation();
        break;
    case NOD_Node_LeaveSimulation::ID:
        PM_LeaveSimulation();
        break;
    case NOD_Camera_LookFrom::ID: {
        const auto [path] = NOD_Camera_LookFrom::Read(_message);
        PM_LookFrom(path);
        break;
    }
    case NOD_Camera_Follow::ID: {
        const auto [path, distance, alpha, beta] = NOD_Camera_Follow::Read(_message);
        PM_Follow(path, distance, alpha, beta);
        break;
    }
    case NOD_Camera_SetRelDistance::ID: {
        const auto [delta] = NOD_Camera_SetRelDistance::Read(_message);
        // Distance requests are clamped; HeartBeat_Follow then eases the smoothed distance toward
        // them.
        m_requestedDistance = ClampDistance(m_requestedDistance + delta);
        break;
    }
    case NOD_Camera_SetAbsDistance::ID: {
        const auto [distance] = NOD_Camera_SetAbsDistance::Read(_message);
        m_requestedDistance = ClampDistance(distance);
        break;
    }
    case NOD_Camera_SetRelAlpha::ID: {
        const auto [delta] = NOD_Camera_SetRelAlpha::Read(_message);
        // Angle deltas arrive in degrees and are added to the requested angles in radians.
        m_requestedAlpha = m_requestedAlpha.Get() + delta * DEGREES_TO_RADIANS;
        break;
    }
    case NOD_Camera_SetRelBeta::ID: {
        const auto [delta] = NOD_Camera_SetRelBeta::Read(_message);
        m_requestedBeta = m_requestedBeta.Get() + delta * DEGREES_TO_RADIANS;
        break;
    }
    case NOD_Camera_Watch::ID: {
        const auto [source, destination, sourceOffset, destinationOffset, flags] = NOD_Camera_Watch::Read(_message);
        PM_Watch(source, destination, sourceOffset, destinationOffset, flags);
        break;
    }
    case NOD_Camera_MoveSourceOffset::ID:
    case NOD_Camera_MoveDestiOffset::ID: {
        // Both kinds carry the same arguments.
        const auto [offset, duration] = NOD_Camera_MoveSourceOffset::Read(_message);
        NOD_CameraOffset& record =
            _message->GetType() == NOD_Camera_MoveSourceOffset::ID ? m_sourceOffset : m_destinationOffset;
        // A new move starts from the current eased point, so a move given during another continues
        // without a jump.
        record.start = record.current;
        record.target = offset;
        record.startTime = clock.time;
        record.duration = duration;
        break;
    }
    case NOD_Camera_SetBackPlane::ID: {
        const auto [far] = NOD_Camera_SetBackPlane::Read(_message);
        // The back plane is held to 10..100000, with NaN taken as 10. The frustum uses the same
        // field horizontally and vertically.
        m_far = ClampToView(far, 10.0f, 100000.0f);
        SetFrustum(m_fieldOfView, m_fieldOfView, m_near, m_far, PROJECTION_SCALE);
        break;
    }
    case NOD_Camera_SetProjection::ID: {
        const auto [fieldOfView] = NOD_Camera_SetProjection::Read(_message);
        PM_SetProjection(fieldOfView);
        break;
    }
    case NOD_Camera_SetCollisionStatus::ID: {
        const auto [status] = NOD_Camera_SetCollisionStatus::Read(_message);
        PM_SetCollisionStatus(status);
        break;
    }
    case NOD_Camera_Move::ID: {
        // The message goes before the keys are built: a bad path stops the program.
        return NOD_HandledWith<NOD_Camera_Move>(_message, [&](const auto&... _arguments) { PM_Move(_arguments...); });
    }
    case NOD_Camera_MoveLookAt::ID: {
        const auto [node] = NOD_Camera_MoveLookAt::Read(_message);
        PM_MoveLookAt(node);
        break;
    }
    case NOD_Camera_MoveSetParameters::ID:
        // The three parameters are read straight into the fields.
        NOD_Camera_MoveSetParameters::Read(_message, &m_moveParameters[0], &m_moveParameters[1], &m_moveParameters[2]);
        break;
    case NOD_Camera_SetFrontPlane::ID: {
        const auto [near] = NOD_Camera_SetFrontPlane::Read(_message);
        // The front plane is held to 0.001..100000, with NaN taken as 0.001.
        m_near = ClampToView(near, 0.001f, 100000.0f);
        SetFrustum(m_fieldOfView, m_fieldOfView, m_near, m_far, PROJECTION_SCALE);
        break;
    }
    default:
        // Body messages may place the camera anew: the next request re-evaluates it.
        m_cameraTime = NO_TIME;
        return NOD_Body::ProcessMessage(_message);
    }
    // Every case that breaks out of the switch is answered as handled.
    return NOD_Handled(_message);
}
