/*
 * Checks VEC_Camera's frustum against hand-worked geometry: TestBox's three answers, outward unit
 * planes through the eight corners, the projection's mapping of near and far to depth 0 and 1, and
 * corners that stay finite and in place at extreme plane distances. Small helpers build a
 * placement from angles, a cube around a centre, evaluate a plane equation, compare vectors per
 * axis and push a point through a 4x4 matrix. VEC_TransformState tests check that cached world,
 * view and projection products are built on demand and dropped by each setter, and a last test
 * pins VEC_Light's defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "test_dir.h"
#include "vec_camera.h"

namespace
{

// Degrees to radians; every angle below is written as a count of degrees times this.
constexpr f32 DEG = 0.017453292f;

// Builds a rigid frame from a position and heading, pitch and roll in radians; the tests use it
// both to move the camera and to carry view-space points into the world.
MAT_Matrix34 Placement(const MAT_Vector3& _position, f32 _heading, f32 _pitch, f32 _roll)
{
    MAT_Matrix34 frame;
    frame.SetPositionAngles(_position, MAT_Angle(_heading), MAT_Angle(_pitch), MAT_Angle(_roll));
    return frame;
}

MAT_AABox Box(const MAT_Vector3& _centre, f32 _half)
{
    MAT_AABox box;
    box.m_min = _centre - MAT_Vector3(_half, _half, _half);
    box.m_max = _centre + MAT_Vector3(_half, _half, _half);
    return box;
}

// Signed distance of _p from a plane stored as a, b, c, d; negative is inside for the camera's
// outward planes, and it is a true distance only when (a, b, c) has unit length.
f32 PlaneDistance(const f32* _plane, const MAT_Vector3& _p)
{
    return _plane[0] * _p.x + _plane[1] * _p.y + _plane[2] * _p.z + _plane[3];
}

::testing::AssertionResult Near(const MAT_Vector3& _expected, const MAT_Vector3& _actual, f32 _tolerance)
{
    // Each axis is compared on its own, so the tolerance bounds the per-axis error, not the
    // Euclidean distance; the failure text prints both vectors.
    if (std::fabs(_expected.x - _actual.x) <= _tolerance && std::fabs(_expected.y - _actual.y) <= _tolerance &&
        std::fabs(_expected.z - _actual.z) <= _tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << _expected.x << ", " << _expected.y << ", " << _expected.z
                                         << ") got (" << _actual.x << ", " << _actual.y << ", " << _actual.z << ")";
}

// (x, up, depth) after the divide by w.
MAT_Vector3 Project(const MAT_Matrix44& _m, const MAT_Vector3& _p)
{
    // The 16 floats are read as four groups of four: the first is added as it stands and the next
    // three are scaled by x, y and z, giving the homogeneous h before the divide.
    f32 h[4];
    for (s32 row = 0; row < 4; ++row)
        h[row] = _m.m[row] + _m.m[4 + row] * _p.x + _m.m[8 + row] * _p.y + _m.m[12 + row] * _p.z;
    return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

struct BoxCase
{
    const char* what;
    MAT_Vector3 centre;  // in the camera's view space: x right, y forward, z up
    f32 half;
    s32 expected;
};

// The same boxes, seen from a default camera and from one moved and turned elsewhere.
TEST(VecCameraTest, TestBoxInFrontBehindAndAcrossPlanes)
{
    // TestBox answers 0 for a box wholly inside, 1 for wholly outside and -1 for one crossing a
    // plane; the default near face is at depth 1, so a box at 1 with half 0.5 crosses it and one
    // at 0.5 with half 0.25 ends before it.
    const BoxCase cases[] = {
        {"in front", {0.0f, 10.0f, 0.0f}, 0.5f, 0},
        {"behind", {0.0f, -10.0f, 0.0f}, 0.5f, 1},
        {"across the near plane", {0.0f, 1.0f, 0.0f}, 0.5f, -1},
        {"between eye and near plane", {0.0f, 0.5f, 0.0f}, 0.25f, 1},
        {"beyond the far plane", {0.0f, 1100.0f, 0.0f}, 10.0f, 1},
        {"across the far plane", {0.0f, 1000.0f, 0.0f}, 10.0f, -1},
        {"off to the right", {50.0f, 10.0f, 0.0f}, 1.0f, 1},
        {"across the left edge", {-10.0f, 10.0f, 0.0f}, 1.0f, -1},
        {"above", {0.0f, 10.0f, 30.0f}, 1.0f, 1},
        {"across the bottom edge", {0.0f, 10.0f, -7.5f}, 1.0f, -1},
        {"around the whole frustum", {0.0f, 0.0f, 0.0f}, 5000.0f, -1},
    };
    VEC_Camera still;
    VEC_Camera moved;
    // All three angles are non-zero, so an axis mixed up in SetTransform changes some answer.
    const MAT_Matrix34 placement = Placement({100.0f, -40.0f, 25.0f}, 70.0f * DEG, -20.0f * DEG, 10.0f * DEG);
    moved.SetTransform(placement);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, still.TestBox(Box(c.centre, c.half)));
        // A small box carried along keeps its answer (a big one would grow when boxed again).
        if (c.half <= 1.0f) {
            EXPECT_EQ(c.expected, moved.TestBox(Box(placement.TransformPoint(c.centre), c.half)));
        }
    }
}

TEST(VecCameraTest, PlanesBoundTheFrustumAndFaceOutward)
{
    VEC_Camera camera;
    // A 4 by 3 window at near 2 with aspect 1.24, so the side and top planes have different
    // slopes.
    camera.SetProjection(-2.0f, 2.0f, -1.5f, 1.5f, 2.0f, 500.0f, 1.24f);
    camera.SetTransform(Placement({-7.0f, 3.0f, 12.0f}, -135.0f * DEG, 30.0f * DEG, 0.0f));

    MAT_Vector3 centre;
    for (s32 k = 0; k < VEC_Camera::CORNER_COUNT; ++k)
        centre += camera.GetWorldCorner(k) * 0.125f;
    for (s32 plane = 0; plane < VEC_Camera::PLANE_COUNT; ++plane) {
        SCOPED_TRACE(plane);
        f32 a = 0, b = 0, c = 0, d = 0;
        camera.GetViewFrustumPlaneWP(plane, a, b, c, d);
        const f32 p[4] = {a, b, c, d};
        // Planes come back normalised, so PlaneDistance gives true distances and the 1e-2
        // tolerances below are in world units.
        EXPECT_NEAR(1.0f, std::sqrt(a * a + b * b + c * c), 1e-5f);
        EXPECT_LT(PlaneDistance(p, centre), 0.0f);
        s32 onPlane = 0;
        for (s32 k = 0; k < VEC_Camera::CORNER_COUNT; ++k) {
            const f32 distance = PlaneDistance(p, camera.GetWorldCorner(k));
            // No corner lies outside any plane, and exactly the four corners that close a face lie
            // on it.
            EXPECT_LT(distance, 1e-2f);
            onPlane += std::fabs(distance) < 1e-2f ? 1 : 0;
        }
        EXPECT_EQ(4, onPlane);
        // The plane code packs the signs of the normal: 1 for a negative a, 2 for b, 4 for c, e.g.
        // a normal (-0.6, 0.8, 0) gives code 1.
        EXPECT_EQ((a < 0 ? 1 : 0) + (b < 0 ? 2 : 0) + (c < 0 ? 4 : 0), camera.GetWorldPlaneCode(plane));

        // The view planes bound the view corners the same way.
        const f32* v = camera.GetViewPlane(plane);
        for (s32 k = 0; k < VEC_Camera::CORNER_COUNT; ++k)
            EXPECT_LT(PlaneDistance(v, camera.GetViewCorner(k)), 1e-2f);
    }
    for (s32 k = 0; k < VEC_Camera::CORNER_COUNT; ++k) {
        const MAT_Vector3& w = camera.GetWorldCorner(k);
        // The world frustum box must hold every corner.
        const MAT_AABox& box = camera.GetWorldFrustumBox();
        EXPECT_TRUE(w.x >= box.m_min.x && w.x <= box.m_max.x && w.y >= box.m_min.y && w.y <= box.m_max.y &&
                    w.z >= box.m_min.z && w.z <= box.m_max.z);
    }

    TST_TempDir dir;  // the fatal path writes its log line here
    f32 a = 0, b = 0, c = 0, d = 0;
    // Indices outside 0 to 5 on either side are fatal with this caption and text.
    EXPECT_FATAL(camera.GetViewFrustumPlaneWP(6, a, b, c, d), "VEC_Camera::GetViewFrustumPlaneWP()",
                 " given boundary out of range (0-5)");
    EXPECT_FATAL(camera.GetViewFrustumPlaneWP(-1, a, b, c, d), "VEC_Camera::GetViewFrustumPlaneWP()",
                 " given boundary out of range (0-5)");
}

TEST(VecCameraTest, ProjectionAndCorners)
{
    VEC_Camera camera;
    EXPECT_EQ(1.0f, camera.GetNear());
    EXPECT_EQ(1000.0f, camera.GetFar());
    // Default: the near rectangle at depth 1, the far one 1000 times larger.
    EXPECT_TRUE(Near({-1.0f, 1.0f, -0.75000185f}, camera.GetViewCorner(0), 1e-5f));
    // Corner 7 is the far right top corner, bit 0 picking right, bit 1 top and bit 2 the far face,
    // so it is corner 0's x and up mirrored and scaled by 1000.
    EXPECT_TRUE(Near({1000.0f, 1000.0f, 750.00185f}, camera.GetViewCorner(7), 0.05f));
    // The view frustum box takes its minimum x and up from the far face (-1000, -750) and its
    // minimum depth from the near face (1).
    EXPECT_TRUE(Near({-1000.0f, 1.0f, -750.00185f}, camera.GetViewFrustumBox().m_min, 0.05f));

    // The aspect divides the vertical extent; near and far map to depth 0 and 1.
    camera.SetProjection(-0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 100.0f, 2.0f);
    EXPECT_EQ(0.5f, camera.GetNear());
    EXPECT_EQ(100.0f, camera.GetFar());
    // Corner 3 is near right top: x 0.5 and depth 0.5 as given, and up 0.5 divided by the aspect 2
    // gives 0.25.
    EXPECT_TRUE(Near({0.5f, 0.5f, 0.25f}, camera.GetViewCorner(3), 1e-5f));
    // That corner projects to the top right of the screen at depth 0.
    EXPECT_TRUE(Near({1.0f, 1.0f, 0.0f}, Project(camera.GetProjection(), {0.5f, 0.5f, 0.25f}), 1e-5f));
    // The far left bottom corner, the near one scaled by 100 / 0.5 = 200, projects to (-1, -1) at
    // depth 1.
    EXPECT_TRUE(Near({-1.0f, -1.0f, 1.0f}, Project(camera.GetProjection(), {-100.0f, 100.0f, -50.0f}), 1e-4f));
    // The inverse takes the screen centre at depth 0 back to the point on the view axis at the
    // near distance 0.5.
    EXPECT_TRUE(Near({0.0f, 0.5f, 0.0f}, Project(camera.GetInverseProjection(), {0.0f, 0.0f, 0.0f}), 1e-5f));
}

// The scene's camera takes any front plane from 0.001 to 100000 and any back plane from 10 to
// 100000, in either order. At every such pair the frustum's corners and planes must be finite
// and where the field of view and the two planes put them, far from the origin as well: a
// plane lost there lets the terrain reach to the grid's edge. The nearer of the two planes is
// the near face.
TEST(VecCameraTest, CornersAndPlanesHoldAtTheEndsOfThePlanesLimits)
{
    // Both orders of front and back appear, and equal planes at 100000 give a frustum of zero
    // depth.
    const struct
    {
        f32 front;
        f32 back;
    } cases[] = {{0.001f, 100000.0f},    {0.01f, 100000.0f}, {1.0f, 100000.0f}, {0.001f, 10.0f},
                 {100000.0f, 100000.0f}, {100000.0f, 10.0f}, {1.0f, 600.0f}};
    const MAT_Matrix34 placement = Placement({5000.0f, -3000.0f, 300.0f}, 35.0f * DEG, -10.0f * DEG, 5.0f * DEG);
    const f64 slope = 1.0;           // the node's 90 degree field: tan(45 degrees)
    const f64 slopeUp = 1.0 / 1.24;  // and its vertical scale
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.front << ", back " << c.back);
        VEC_Camera camera;
        // tan(45) times front puts the window edge at the front distance, so the side slope is 1
        // whatever the front plane.
        const f32 edge = std::tan(45.0f * DEG) * c.front;
        camera.SetProjection(-edge, edge, -edge, edge, c.front, c.back, 1.24f);
        camera.SetTransform(placement);

        // The frustum spans from the smaller to the larger plane, whichever of front and back that
        // is.
        const f64 depth[2] = {std::min(c.front, c.back), std::max(c.front, c.back)};
        // A view-space point in the world, in f64.
        auto world = [&](f64 _x, f64 _y, f64 _z) {
            // The rotation's x, y and z axes, summed in f64 so the expected corners carry no f32
            // rounding of their own.
            const MAT_Vector3 r[3] = {placement.r.GetX(), placement.r.GetY(), placement.r.GetZ()};
            return std::array<f64, 3>{placement.t.x + r[0].x * _x + r[1].x * _y + r[2].x * _z,
                                      placement.t.y + r[0].y * _x + r[1].y * _y + r[2].y * _z,
                                      placement.t.z + r[0].z * _x + r[1].z * _y + r[2].z * _z};
        };
        auto value = [&](s32 _plane, const std::array<f64, 3>& _p) {
            const f32* plane = camera.GetWorldPlane(_plane);
            return plane[0] * _p[0] + plane[1] * _p[1] + plane[2] * _p[2] + plane[3];
        };
        for (s32 k = 0; k < VEC_Camera::CORNER_COUNT; ++k) {
            // Bit 2 of the corner index picks the far depth, bit 0 right against left and bit 1
            // top against bottom, as in the faces list below.
            const f64 y = depth[(k >> 2) & 1];
            // At depth y the half width is slope times y and the half height slopeUp times y, e.g.
            // the far top right corner of the 1 to 600 case sits at (600, 600, 483.9) in view
            // space.
            const f64 x = ((k & 1) ? slope : -slope) * y;
            const f64 z = ((k & 2) ? slopeUp : -slopeUp) * y;
            const std::array<f64, 3> expected = world(x, y, z);
            const MAT_Vector3& corner = camera.GetWorldCorner(k);
            // The tolerance grows by 1e-4 per unit of depth because f32 coordinates near 100000
            // already round at about the 0.01 level.
            const f64 tolerance = 0.01 + 1e-4 * y;
            EXPECT_NEAR(expected[0], corner.x, tolerance) << "corner " << k;
            EXPECT_NEAR(expected[1], corner.y, tolerance) << "corner " << k;
            EXPECT_NEAR(expected[2], corner.z, tolerance) << "corner " << k;
            // Each plane holds the corner, and the corner lies on the three faces it closes.
            const s32 faces[3] = {(k & 4) ? VEC_Camera::PLANE_FAR : VEC_Camera::PLANE_NEAR,
                                  (k & 1) ? VEC_Camera::PLANE_RIGHT : VEC_Camera::PLANE_LEFT,
                                  (k & 2) ? VEC_Camera::PLANE_TOP : VEC_Camera::PLANE_BOTTOM};
            for (s32 plane = 0; plane < VEC_Camera::PLANE_COUNT; ++plane)
                EXPECT_LE(value(plane, expected), 0.02 + 1e-4 * y) << "plane " << plane << ", corner " << k;
            for (s32 face : faces)
                EXPECT_NEAR(0.0, value(face, expected), 0.02 + 1e-4 * y) << "plane " << face << ", corner " << k;
        }
        const std::array<f64, 3> eye = world(0.0, 0.0, 0.0);
        const std::array<f64, 3> middle = world(0.0, 0.5 * (depth[0] + depth[1]), 0.0);
        for (s32 plane = 0; plane < VEC_Camera::PLANE_COUNT; ++plane) {
            SCOPED_TRACE(plane);
            const f32* p = camera.GetWorldPlane(plane);
            for (s32 i = 0; i < 4; ++i)
                EXPECT_TRUE(std::isfinite(p[i]));
            EXPECT_NEAR(1.0, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-5);
            EXPECT_EQ((p[0] < 0 ? 1 : 0) + (p[1] < 0 ? 2 : 0) + (p[2] < 0 ? 4 : 0), camera.GetWorldPlaneCode(plane));
            // Planes from PLANE_LEFT on are the four sides; those before are near and far.
            if (plane >= VEC_Camera::PLANE_LEFT) {
                // The sides pass through the eye and hold the axis well inside.
                EXPECT_NEAR(0.0, value(plane, eye), 0.02);
                // With slope 1 sideways and 1/1.24 up, an axis point at depth m lies about 0.71 m
                // and 0.63 m inside the sides, both more than half the near depth.
                EXPECT_LT(value(plane, middle), -0.5 * depth[0]);
            }
        }
        // The eye is outside the near face by the near depth and inside the far face by the far
        // depth, which pins each face's offset and not only its direction.
        EXPECT_NEAR(depth[0], value(VEC_Camera::PLANE_NEAR, eye), 0.02 + 1e-5 * depth[0]);
        EXPECT_NEAR(-depth[1], value(VEC_Camera::PLANE_FAR, eye), 0.02 + 1e-5 * depth[1]);
        // A box on the axis beyond the far face, and one behind the eye, are outside.
        auto box = [&](const std::array<f64, 3>& _centre) {
            return Box(MAT_Vector3((f32)_centre[0], (f32)_centre[1], (f32)_centre[2]), 1.0f);
        };
        // A unit-half box 10 units past the far face, and one 10 units behind the eye, lie wholly
        // outside.
        EXPECT_EQ(1, camera.TestBox(box(world(0.0, depth[1] + 10.0, 0.0))));
        EXPECT_EQ(1, camera.TestBox(box(world(0.0, -10.0, 0.0))));
        // Only when the faces are more than 10 apart does a box of size 2 at the middle clear both
        // near and far faces.
        if (depth[1] - depth[0] > 10.0) {
            EXPECT_EQ(0, camera.TestBox(box(middle)));
        }
    }
}

TEST(VecCameraTest, TransformGivesAnglesAndView)
{
    VEC_Camera camera;
    const MAT_Matrix34 placement = Placement({5.0f, 6.0f, 7.0f}, 40.0f * DEG, -15.0f * DEG, 5.0f * DEG);
    camera.SetTransform(placement);
    // The angles given to SetPositionAngles come back from the camera within 1e-5 radians.
    EXPECT_NEAR(40.0f * DEG, camera.GetHeading().Get(), 1e-5f);
    EXPECT_NEAR(-15.0f * DEG, camera.GetPitch().Get(), 1e-5f);
    EXPECT_NEAR(5.0f * DEG, camera.GetRoll().Get(), 1e-5f);
    const MAT_Vector3 p(1.0f, -2.0f, 3.0f);
    // The view transform undoes the placement: a view-space point carried into the world and back
    // is unchanged.
    EXPECT_TRUE(Near(p, camera.GetViewTransform().TransformPoint(placement.TransformPoint(p)), 1e-5f));
    // The near corners sit one unit along the placement's forward axis.
    const MAT_Vector3 nearCentre = (camera.GetWorldCorner(0) + camera.GetWorldCorner(3)) * 0.5f;
    EXPECT_TRUE(Near(placement.t + placement.r.GetY(), nearCentre, 1e-5f));
}

TEST(VecTransformStateTest, ProductsOfWorldViewAndProjection)
{
    VEC_Camera camera;
    camera.SetTransform(Placement({10.0f, -5.0f, 2.0f}, 30.0f * DEG, 10.0f * DEG, 0.0f));
    const MAT_Matrix34 world = Placement({3.0f, 4.0f, -1.0f}, -60.0f * DEG, 0.0f, 20.0f * DEG);

    VEC_TransformState state;
    EXPECT_EQ(0u, state.GetState());
    // SetView takes the camera's placement; GetInverseView below is what maps world points into
    // view space.
    state.SetView(camera.GetWorldTransform());
    state.SetProjection(camera.GetProjection());
    state.SetWorld(world);

    const MAT_Vector3 p(0.5f, 2.0f, -1.5f);
    const MAT_Vector3 worldPoint = world.TransformPoint(p);
    const MAT_Vector3 viewPoint = camera.GetViewTransform().TransformPoint(worldPoint);
    // World-to-view maps an object point straight to view space, the world placement followed by
    // the inverse view.
    EXPECT_TRUE(Near(viewPoint, state.GetWorldToView().TransformPoint(p), 1e-4f));
    EXPECT_TRUE(Near(Project(camera.GetProjection(), viewPoint), Project(state.GetWorldViewProjection(), p), 1e-5f));
    EXPECT_TRUE(Near(p, state.GetInverseWorld().TransformPoint(worldPoint), 1e-5f));
    EXPECT_TRUE(Near(viewPoint, state.GetInverseView().TransformPoint(worldPoint), 1e-4f));
    // After the four products have been read, their valid flags sit beside the three set flags.
    EXPECT_EQ(VEC_TransformState::WORLD_SET | VEC_TransformState::VIEW_SET | VEC_TransformState::PROJECTION_SET |
                  VEC_TransformState::WORLD_TO_VIEW_VALID | VEC_TransformState::WORLD_VIEW_PROJECTION_VALID |
                  VEC_TransformState::INVERSE_WORLD_VALID | VEC_TransformState::INVERSE_VIEW_VALID,
              state.GetState());

    // A product asked for first computes the products it is made of.
    VEC_TransformState fresh;
    fresh.SetView(camera.GetWorldTransform());
    fresh.SetWorld(world);
    fresh.SetProjection(camera.GetProjection());
    fresh.GetWorldViewProjection();
    EXPECT_EQ(VEC_TransformState::WORLD_TO_VIEW_VALID | VEC_TransformState::INVERSE_VIEW_VALID,
              fresh.GetState() & (VEC_TransformState::WORLD_TO_VIEW_VALID | VEC_TransformState::INVERSE_VIEW_VALID));
}

// Every setter drops the cached products that depend on what it changed, whatever order the
// caller sets things in.
TEST(VecTransformStateTest, SettersInvalidateDependentProducts)
{
    const MAT_Matrix34 world = Placement({1.0f, 2.0f, 3.0f}, 20.0f * DEG, 0.0f, 0.0f);
    const MAT_Matrix34 view1 = Placement({0.0f, -10.0f, 0.0f}, 0.0f, 0.0f, 0.0f);
    const MAT_Matrix34 view2 = Placement({4.0f, 0.0f, 1.0f}, 90.0f * DEG, 0.0f, 0.0f);
    VEC_Camera wide, narrow;
    narrow.SetProjection(-0.1f, 0.1f, -0.1f, 0.1f, 1.0f, 50.0f, 1.0f);
    const MAT_Vector3 p(0.25f, 0.5f, -0.75f);

    VEC_TransformState state;
    state.SetWorld(world);
    state.SetView(view1);
    state.SetProjection(wide.GetProjection());
    // Both products are cached before the view changes, so the checks below would see stale values
    // if SetView kept them.
    state.GetInverseWorld();
    state.GetWorldViewProjection();

    // SetView must drop world-to-view, the inverse view and the combined product, all of which
    // contain the view.
    state.SetView(view2);
    const MAT_Vector3 viewPoint = view2.InvertRigid().TransformPoint(world.TransformPoint(p));
    EXPECT_TRUE(Near(viewPoint, state.GetWorldToView().TransformPoint(p), 1e-4f));
    EXPECT_TRUE(Near(view2.InvertRigid().t, state.GetInverseView().t, 1e-5f));
    EXPECT_TRUE(Near(Project(wide.GetProjection(), viewPoint), Project(state.GetWorldViewProjection(), p), 1e-5f));

    // A new projection must reach the combined product even though world-to-view is unchanged.
    state.SetProjection(narrow.GetProjection());
    EXPECT_TRUE(Near(Project(narrow.GetProjection(), viewPoint), Project(state.GetWorldViewProjection(), p), 1e-5f));

    const MAT_Matrix34 world2 = Placement({-6.0f, 0.0f, 2.0f}, 0.0f, 45.0f * DEG, 0.0f);
    // SetWorld must drop the inverse world cached at the start as well as the products built on
    // the world.
    state.SetWorld(world2);
    const MAT_Vector3 viewPoint2 = view2.InvertRigid().TransformPoint(world2.TransformPoint(p));
    EXPECT_TRUE(Near(viewPoint2, state.GetWorldToView().TransformPoint(p), 1e-4f));
    EXPECT_TRUE(Near(p, state.GetInverseWorld().TransformPoint(world2.TransformPoint(p)), 1e-5f));
    EXPECT_TRUE(Near(Project(narrow.GetProjection(), viewPoint2), Project(state.GetWorldViewProjection(), p), 1e-5f));
}

TEST(VecLightTest, Defaults)
{
    const VEC_Light light;
    EXPECT_TRUE(Near({1.0f, 1.0f, 1.0f}, light.m_color1, 0.0f));
    EXPECT_TRUE(Near({1.0f, 1.0f, 1.0f}, light.m_color2, 0.0f));
    EXPECT_EQ(0, light.m_type);
    EXPECT_EQ(1.0f, light.m_intensity);
    EXPECT_TRUE(Near({0.0f, 0.0f, 0.0f}, light.m_vector, 0.0f));
}

}  // namespace
