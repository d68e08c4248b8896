/*
 * Tests for the geometry primitives. They cover building and growing axis-aligned boxes, their
 * corners, bounding spheres and outcodes, and placing a box by a frame in two ways that must agree
 * to the bit with their own corner sets. They also cover projecting onto a plane, segment setup,
 * ray tests against a box and a triangle, the triangle's plane setup, point-in-triangle and
 * edge-mask classification, and the sphere-triangle overlap test with its contact. FloorTriangle
 * and MakeSphere build the shared fixtures, and many cases pin down how NaN inputs fall through
 * comparisons that are false for them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "mat_fixture.h"
#include "mat_geometry.h"

namespace
{
// Every comparison with this value is false, which the cases use to fix which branch each routine
// takes.
const f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// Corners a, b, c run clockwise seen from +z, so the normal is +z and d is 0. Its edges: ab on
// x = 0, ca on y = 0, bc on x + y = 1.
MAT_Triangle FloorTriangle()
{
    MAT_Triangle t;
    t.Set({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    return t;
}

MAT_Sphere MakeSphere(const MAT_Vector3& _centre, f32 _radius)
{
    // All four fields are filled together, because the routines read the derived radius squared
    // and inverse radius rather than recomputing them.
    MAT_Sphere s;
    s.m_centre = _centre;
    s.m_radius = _radius;
    s.m_radiusSquared = _radius * _radius;
    s.m_invRadius = 1.0f / _radius;
    return s;
}

TEST(MatAABoxTest, SetFromCornersAndExtendFollowTheirComparisons)
{
    MAT_AABox box;
    // The corners are sorted axis by axis: x from 1 and 0, y from -2 and 5, z from 3 and -1,
    // giving min (0, -2, -1) and max (1, 5, 3).
    box.SetFromCorners({1, -2, 3}, {0, 5, -1});
    EXPECT_EQ(MAT_Vector3(0, -2, -1), box.m_min);
    EXPECT_EQ(MAT_Vector3(1, 5, 3), box.m_max);

    // a <= b fails for a NaN, so the NaN becomes the maximum.
    box.SetFromCorners({kNaN, 0, 0}, {1, 0, 0});
    EXPECT_EQ(1.0f, box.m_min.x);
    EXPECT_TRUE(std::isnan(box.m_max.x));

    // Lowering the minimum never also raises the maximum: a box that starts inverted keeps
    // its maximum until a point lies above it.
    box.m_min = {5, 5, 5};
    box.m_max = {-5, -5, -5};
    box.Extend({0, 0, 0});
    EXPECT_EQ(MAT_Vector3(0, 0, 0), box.m_min);
    EXPECT_EQ(MAT_Vector3(-5, -5, -5), box.m_max);
    // On x, 2 is not below the minimum 0, so it raises the maximum to 2. On y, -1 lowers the
    // minimum, so the maximum stays -5. On z, 0 is not below 0, and 0 > -5 raises the maximum to
    // 0.
    box.Extend({2, -1, 0});
    EXPECT_EQ(MAT_Vector3(0, -1, 0), box.m_min);
    EXPECT_EQ(MAT_Vector3(2, -5, 0), box.m_max);
}

// The box of points starts at the first and grows by Extend, so a point below the minimum never
// raises the maximum, and a NaN coordinate (every comparison false) is passed over unless it
// came first. Compared bit for bit.
TEST(MatAABoxTest, SetFromPointsStartsAtTheFirstAndExtendsByTheRest)
{
    const struct
    {
        const char* what;
        MAT_Vector3 points[4];
        s32 count;
        MAT_AABox box;
    } cases[] = {
        {"one point: a box of zero size at it", {{1, -2, 3}}, 1, {{1, -2, 3}, {1, -2, 3}}},
        {"rising on every axis", {{0, 0, 0}, {1, 2, 3}, {2, 4, 6}}, 3, {{0, 0, 0}, {2, 4, 6}}},
        {"falling on every axis: each point lowers the minimum, the maximum stays the first",
         {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}},
         3,
         {{0, 0, 0}, {2, 4, 6}}},
        {"each axis takes its ends from other points",
         {{1, 1, 1}, {-2, 5, 0.5f}, {3, -4, 2}, {0, 0, -7}},
         4,
         {{-2, -4, -7}, {3, 5, 2}}},
        {"only the points counted", {{0, 0, 0}, {1, 1, 1}, {9, 9, 9}}, 2, {{0, 0, 0}, {1, 1, 1}}},
        {"a later NaN is passed over", {{1, 1, 1}, {kNaN, 2, 0}}, 2, {{1, 1, 0}, {1, 2, 1}}},
        {"a NaN in the first point stays", {{kNaN, 0, 0}, {1, 1, 1}}, 2, {{kNaN, 0, 0}, {kNaN, 1, 1}}},
    };
    for (const auto& c : cases) {
        // The box starts filled with values no case expects, so every field SetFromPoints fails to
        // overwrite shows up in the bitwise comparison.
        MAT_AABox box = {{-100, -100, -100}, {100, 100, 100}};
        box.SetFromPoints(c.points, c.count);
        EXPECT_EQ(0, std::memcmp(&c.box, &box, sizeof(box)))
            << c.what << ": min " << box.m_min.x << " " << box.m_min.y << " " << box.m_min.z << ", max " << box.m_max.x
            << " " << box.m_max.y << " " << box.m_max.z;

        // Points inside larger records (a vertex) give the same box.
        struct Vertex
        {
            // The fields w and u sit before and after the coordinates, with values that would show
            // in the box if they were read as coordinates.
            f32 w = 7.0f;
            f32 x = 0.0f, y = 0.0f, z = 0.0f;
            f32 u = -7.0f;
        } vertices[4];
        for (s32 i = 0; i < 4; ++i) {
            vertices[i].x = c.points[i].x;
            vertices[i].y = c.points[i].y;
            vertices[i].z = c.points[i].z;
        }
        MAT_AABox fromVertices;
        // This box is left unset, so only fields SetFromPoints writes can match the expected
        // bytes.
        fromVertices.SetFromPoints(vertices, c.count);
        EXPECT_EQ(0, std::memcmp(&c.box, &fromVertices, sizeof(box))) << c.what << " (vertices)";
    }
}

TEST(MatAABoxTest, CornersSphereAndPlacedCorners)
{
    const MAT_AABox box = {{0, 0, 0}, {1, 2, 3}};
    MAT_Vector3 corners[8];
    box.GetCorners(corners);
    // The corners are ordered as the four at the minimum z, in order (min x, min y), (min x, max
    // y), (max x, max y), (max x, min y), followed by the same four at the maximum z. GetCorner
    // picks the maximum on each axis whose flag is set.
    const MAT_Vector3 expected[8] = {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0},
                                     {0, 0, 3}, {0, 2, 3}, {1, 2, 3}, {1, 0, 3}};
    for (s32 i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << "corner " << i;
    EXPECT_EQ(MAT_Vector3(1, 0, 3), box.GetCorner(1, 0, 1));
    EXPECT_EQ(MAT_Vector3(0, 2, 0), box.GetCorner(0, 1, 0));

    const MAT_Matrix34 frame = TST_QuarterTurnFrame();
    MAT_Vector3 placed[8];
    box.Transform(frame, placed);
    for (s32 i = 0; i < 8; ++i)
        TST_ExpectNear(frame.TransformPoint(expected[i]), placed[i], 1e-5f, "placed corner");

    MAT_Sphere sphere;
    // The centre is the midpoint. The radius is the half diagonal: the half extents are 0.5, 1 and
    // 1.5, and 0.25 + 1 + 2.25 = 3.5.
    box.GetBoundingSphere(sphere);
    EXPECT_EQ(MAT_Vector3(0.5f, 1, 1.5f), sphere.m_centre);
    EXPECT_FLOAT_EQ(std::sqrt(3.5f), sphere.m_radius);
    EXPECT_FLOAT_EQ(3.5f, sphere.m_radiusSquared);
    EXPECT_FLOAT_EQ(1.0f / std::sqrt(3.5f), sphere.m_invRadius);
}

// The box of a local box placed by a frame, both ways of placing the corners, against boxes
// worked out by hand. Boxes go in and come out as six floats (min xyz, max xyz). A quarter turn
// takes each world end from a different local axis, a half turn makes the local max the world
// min, and an eighth turn puts the world ends at corners that are neither the local min nor
// the local max (placing only those two would give a flat box).
TEST(MatAABoxTest, PlacedBoxesAgainstBoxesWorkedOutByHand)
{
    const f32 c = 0.70710677f;  // cosine and sine of an eighth turn
    // The unmoved case shows this frame leaves points unchanged. Overwriting axes 0 and 1 makes it
    // a turn of an eighth about z.
    MAT_Matrix34 eighth = TST_TranslationFrame(0, 0, 0);
    eighth.r.SetAxis(0, {c, c, 0});
    eighth.r.SetAxis(1, {-c, c, 0});
    MAT_Matrix34 half = TST_TranslationFrame(0, 0, 0);
    // Flipping the y and z axes turns the frame by half a turn about x.
    half.r.SetAxis(1, {0, -1, 0});
    half.r.SetAxis(2, {0, 0, -1});
    MAT_Matrix34 eighthMoved = eighth;
    eighthMoved.t = {-4, 8, 0.25f};
    const struct
    {
        const char* what;
        MAT_Matrix34 frame;
        MAT_AABox local;
        f32 world[6];
    } cases[] = {
        {"unmoved", TST_TranslationFrame(0, 0, 0), {{-1, -2, -3}, {4, 5, 6}}, {-1, -2, -3, 4, 5, 6}},
        {"a translation moves both ends",
         TST_TranslationFrame(10, 20, 30),
         {{0, 0, 0}, {1, 2, 3}},
         {10, 20, 30, 11, 22, 33}},
        // world x = 10 - local y, world y = 20 + local x
        {"a quarter turn about z and a translation",
         TST_QuarterTurnFrame(),
         {{0, 0, 0}, {1, 2, 3}},
         {8, 20, 30, 10, 21, 33}},
        {"a half turn about x", half, {{1, 2, 3}, {4, 5, 6}}, {1, -5, -6, 4, -2, -3}},
        {"an eighth turn of the unit cube about z", eighth, MAT_AABox::UnitCube(), {-c, -c, -0.5f, c, c, 0.5f}},
        {"an eighth turn of a box off the axis, and a translation",
         eighthMoved,
         {{0, 0, 0}, {1, 1, 2}},
         {-4 - c, 8, 0.25f, -4 + c, 8 + 2 * c, 2.25f}},
    };
    for (const auto& c : cases) {
        // Through the six floats that nodes hand around, and back.
        f32 floats[6];
        c.local.GetFloats(floats);
        const MAT_AABox local = MAT_AABox::FromFloats(floats);
        // Both placements are checked against the same hand-worked box, since either may be the
        // one a caller uses.
        const MAT_AABox byTransform = local.Placed(c.frame);
        const MAT_AABox byPoint = local.PlacedCornerByCorner(c.frame);
        for (const MAT_AABox* placed : {&byTransform, &byPoint}) {
            f32 world[6];
            placed->GetFloats(world);
            for (s32 i = 0; i < 6; ++i)
                EXPECT_FLOAT_EQ(c.world[i], world[i])
                    << c.what << (placed == &byPoint ? ", corner by corner" : "") << ", float " << i;
        }
    }
}

// Each placed box is the box of its own corners in its own order, to the bit, where the two
// ways round differently: the figures of a run rest on which one a caller takes.
TEST(MatAABoxTest, PlacedBoxesKeepTheirOwnCornersToTheBit)
{
    // An uneven box, with 16 frames whose angles all differ, gives rounding room to tell the two
    // placements apart.
    const MAT_AABox local = {{-1.3f, 0.2f, -7.1f}, {2.9f, 3.3f, 0.4f}};
    s32 differing = 0;
    for (s32 step = 0; step < 16; ++step) {
        MAT_Matrix34 frame;
        frame.SetPositionAngles({123.4f + (f32)step, -56.7f, 8.9f}, MAT_Angle(0.3f * (f32)step),
                                MAT_Angle(0.2f - 0.05f * (f32)step), MAT_Angle(0.1f * (f32)step));
        MAT_Vector3 corners[8];
        local.Transform(frame, corners);
        MAT_AABox expected;
        expected.SetFromPoints(corners, 8);
        const MAT_AABox placed = local.Placed(frame);
        EXPECT_EQ(0, std::memcmp(&expected, &placed, sizeof(placed))) << "step " << step;

        for (s32 k = 0; k < 8; ++k)
            corners[k] = frame.TransformPoint(local.GetCorner(k & 1, k & 2, k & 4));
        MAT_AABox expectedByPoint;
        expectedByPoint.SetFromPoints(corners, 8);
        const MAT_AABox byPoint = local.PlacedCornerByCorner(frame);
        EXPECT_EQ(0, std::memcmp(&expectedByPoint, &byPoint, sizeof(byPoint))) << "step " << step;
        differing += std::memcmp(&placed, &byPoint, sizeof(byPoint)) != 0 ? 1 : 0;
    }
    // If every frame gave the same bits, the test could not notice one placement being used in
    // place of the other.
    EXPECT_GT(differing, 0) << "no frame here tells the two ways apart";
}

TEST(MatAABoxTest, OutcodeIsOneOnlyWithinTheClosedBox)
{
    // The box is closed: points on its faces count as inside, and anything outside by as little as
    // 1e-6 does not. A NaN coordinate is outside.
    const MAT_AABox box = {{0, 0, 0}, {1, 1, 1}};
    const struct
    {
        MAT_Vector3 p;
        s32 expected;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 1},   {{0, 0, 0}, 1},           {{1, 1, 1}, 1},          {{-1e-6f, 0.5f, 0.5f}, 0},
        {{0.5f, 1.001f, 0.5f}, 0}, {{0.5f, 0.5f, -0.1f}, 0}, {{kNaN, 0.5f, 0.5f}, 0}, {{0.5f, 0.5f, kNaN}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, box.GetOutcode(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(MatPlaneTest, ProjectPointDropsTheHeightOverThePlane)
{
    // Here a point on the plane satisfies normal · p = m_distance, so points project to z = 2 from
    // above or below. The triangle's m_d below uses the opposite sign.
    MAT_Plane plane;
    plane.m_normal = {0, 0, 1};
    plane.m_distance = 2;
    EXPECT_EQ(MAT_Vector3(1, 2, 2), plane.ProjectPoint({1, 2, 5}));
    EXPECT_EQ(MAT_Vector3(1, 2, 2), plane.ProjectPoint({1, 2, -7}));
}

TEST(MatSegmentTest, SetFillsEveryFieldAndZeroLengthHasNoDirection)
{
    MAT_Segment s;
    // The delta is end - origin = (0, 4, -3), its length is 5, and the direction is the delta
    // divided by the length, (0, 0.8, -0.6).
    s.Set({1, 2, 3}, {1, 6, 0});
    EXPECT_EQ(MAT_Vector3(1, 2, 3), s.m_origin);
    EXPECT_EQ(MAT_Vector3(1, 6, 0), s.m_end);
    EXPECT_EQ(MAT_Vector3(0, 4, -3), s.m_delta);
    EXPECT_FLOAT_EQ(5.0f, s.m_length);
    TST_ExpectNear({0, 0.8f, -0.6f}, s.m_direction, 1e-6f, "direction");

    // At zero length the direction is 0 / 0, so it is not finite and must not be used.
    s.Set({1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(0.0f, s.m_length);
    EXPECT_FALSE(std::isfinite(s.m_direction.x));
}

struct RayBoxCase
{
    const char* name;
    MAT_Vector3 origin;
    MAT_Vector3 direction;
    s32 hit;
    f32 entry;
    f32 exit;
};

TEST(MatRayTest, IntersectBoxSlabTest)
{
    const MAT_AABox box = {{0, 0, 0}, {1, 1, 1}};
    // entry and exit are parameters along the direction as given, not normalised. With direction
    // (0, -2, 0) from y = 3, the ray reaches y = 1 at t = 1 and y = 0 at t = 1.5. A direction
    // component whose size is no more than 1.1920929e-7, or a NaN one, counts as parallel and that
    // slab is not tested, so an origin outside it still hits. Hits behind the origin give negative
    // parameters, and they still count.
    const RayBoxCase cases[] = {
        {"straight through", {-1, 0.5f, 0.5f}, {1, 0, 0}, 1, 1, 2},
        {"parallel outside a slab still hits", {-1, 5, 0.5f}, {1, 0, 0}, 1, 1, 2},
        {"component at epsilon is parallel", {-1, 5, 0.5f}, {1, 1.1920929e-7f, 0}, 1, 1, 2},
        {"NaN component is parallel", {-1, 0.5f, 0.5f}, {1, kNaN, 0}, 1, 1, 2},
        {"component above epsilon is not", {-1, 5, 0.5f}, {1, 2.4e-7f, 0}, 0, 0, 0},
        {"passes beside", {-1, 2, 0.5f}, {1, 0.5f, 0}, 0, 0, 0},
        {"grazes a corner: exit equals entry", {-1, 0, 0.5f}, {1, 1, 0}, 1, 1, 1},
        {"misses a corner", {-1, 1, 0.5f}, {1, 1, 0}, 0, 0, 0},
        {"origin inside", {0.5f, 0.5f, 0.5f}, {0, 0, 1}, 1, -0.5f, 0.5f},
        {"box behind", {2, 0.5f, 0.5f}, {1, 0, 0}, 1, -2, -1},
        {"negative direction", {0.5f, 3, 0.5f}, {0, -2, 0}, 1, 1, 1.5f},
    };
    for (const RayBoxCase& c : cases) {
        MAT_Ray ray;
        ray.m_origin = c.origin;
        ray.m_direction = c.direction;
        f32 entry = 0;
        f32 exit = 0;
        ASSERT_EQ(c.hit, ray.IntersectBox(box, entry, exit)) << c.name;
        if (c.hit) {
            EXPECT_FLOAT_EQ(c.entry, entry) << c.name;
            EXPECT_FLOAT_EQ(c.exit, exit) << c.name;
        }
    }
}

struct RayTriangleCase
{
    const char* name;
    MAT_Vector3 origin;
    MAT_Vector3 direction;
    s32 hit;
    f32 t;
};

TEST(MatRayTest, IntersectTriangleFromEitherSideWithoutRangeCheck)
{
    const MAT_Triangle triangle = FloorTriangle();
    // Either face may be hit, and t may be negative. On a miss t keeps its earlier value, 99. In
    // the nearly parallel case the line would meet the triangle at t = -0.1, around (0.15, 0.25,
    // 0), yet it counts as a miss.
    const RayTriangleCase cases[] = {
        {"down onto the front", {0.25f, 0.25f, 2}, {0, 0, -1}, 1, 2},
        {"up onto the back", {0.25f, 0.25f, -3}, {0, 0, 1}, 1, 3},
        {"pointing away: negative t", {0.25f, 0.25f, 2}, {0, 0, 1}, 1, -2},
        {"on an edge", {0, 0.5f, 1}, {0, 0, -1}, 1, 1},
        {"outside the triangle", {0.75f, 0.75f, 1}, {0, 0, -1}, 0, 0},
        {"parallel", {0.25f, 0.25f, 1}, {1, 0, 0}, 0, 0},
        {"nearly parallel", {0.25f, 0.25f, 1e-9f}, {1, 0, 1e-8f}, 0, 0},
    };
    for (const RayTriangleCase& c : cases) {
        MAT_Ray ray;
        ray.m_origin = c.origin;
        ray.m_direction = c.direction;
        f32 t = 99;
        ASSERT_EQ(c.hit, ray.IntersectTriangle(triangle, t)) << c.name;
        EXPECT_FLOAT_EQ(c.hit ? c.t : 99.0f, t) << c.name;
    }
}

TEST(MatTriangleTest, SetGivesUnitNormalAndOffsetByTheOrientationRule)
{
    MAT_Triangle t;
    // The corners run clockwise seen from +z, which gives the normal +z. m_d = -(normal · a) = -5,
    // so points on the plane satisfy normal · p + m_d = 0.
    t.Set({0, 0, 5}, {0, 2, 5}, {2, 0, 5});
    EXPECT_EQ(MAT_Vector3(0, 0, 1), t.m_normal);
    EXPECT_EQ(-5.0f, t.m_d);
    t.Set({0, 0, 5}, {2, 0, 5}, {0, 2, 5});  // the other way round faces down
    EXPECT_EQ(MAT_Vector3(0, 0, -1), t.m_normal);
    EXPECT_EQ(5.0f, t.m_d);
}

TEST(MatTriangleTest, SetPlaneMakesTheDirectionUnitAndKeepsTheCorners)
{
    MAT_Triangle t = FloorTriangle();
    // The direction (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8), and m_d = -(0.6 * 2 + 0.8
    // * 3) = -3.6. The corners stay as FloorTriangle set them.
    t.SetPlane({1, 2, 3}, {0, 3, 4});
    EXPECT_FLOAT_EQ(0.6f, t.m_normal.y);
    EXPECT_FLOAT_EQ(0.8f, t.m_normal.z);
    EXPECT_EQ(0.0f, t.m_normal.x);
    EXPECT_FLOAT_EQ(-(0.6f * 2 + 0.8f * 3), t.m_d);
    EXPECT_EQ(MAT_Vector3(0, 1, 0), t.m_b);
    // A zero direction gives no plane at all rather than a NaN one.
    t.SetPlane({1, 2, 3}, {0, 0, 0});
    EXPECT_EQ(MAT_Vector3(0, 0, 0), t.m_normal);
    EXPECT_EQ(0.0f, t.m_d);
}

TEST(MatVector3Test, MulComponentsScalesEachAxisByItsOwnFactor)
{
    EXPECT_EQ(MAT_Vector3(2, -6, 0.5f), MAT_Vector3::MulComponents({1, 2, 4}, 2, -3, 0.125f));
}

TEST(MatTriangleTest, PointInTriangleToleratesEpsilonOutside)
{
    // The cases show a tolerance between 1e-7 and 2e-7 outside an edge. A NaN coordinate counts as
    // outside.
    const MAT_Triangle triangle = FloorTriangle();
    // The value for edge ab is p.x here.
    const struct
    {
        MAT_Vector3 p;
        s32 inside;
    } cases[] = {
        {{0.25f, 0.25f, 0}, 1}, {{0, 0.5f, 0}, 1},    {{1, 0, 0}, 1},       {{-1e-7f, 0.5f, 0}, 1},
        {{-2e-7f, 0.5f, 0}, 0}, {{0.6f, 0.6f, 0}, 0}, {{kNaN, 0.5f, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, MAT_PointInTriangle(triangle, c.p)) << c.p.x << " " << c.p.y;
}

TEST(MatTriangleTest, EdgeMaskNamesEdgesAndCorners)
{
    const MAT_Triangle triangle = FloorTriangle();
    // Each bit names an edge the point lies outside. Bit 1 is ab (x < 0), bit 2 is bc (x + y > 1)
    // and bit 4 is ca (y < 0). For (-0.5, 2), x < 0 and x + y = 1.5 give 1 + 2 = 3, which names
    // corner b. A point on an edge, or one with a NaN coordinate, gives 0.
    const struct
    {
        MAT_Vector3 p;
        s32 mask;
    } cases[] = {
        {{0.2f, 0.2f, 0}, 0},  {{0, 0.5f, 0}, 0},  // inside, on an edge
        {{-0.5f, 0.5f, 0}, 1}, {{1, 1, 0}, 2},     {{0.5f, -0.5f, 0}, 4}, {{-0.5f, 2, 0}, 3},
        {{-1, -1, 0}, 5},      {{2, -0.5f, 0}, 6}, {{kNaN, 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mask, MAT_TriangleEdgeMask(triangle, c.p)) << c.p.x << " " << c.p.y;
    // The point (5, 3, 4) lies past the end (2, 0, 0), but the result 3² + 4² = 25 is its distance
    // from the infinite line. Measuring to the end point would give 34.
    EXPECT_FLOAT_EQ(25.0f, MAT_PointLineDistanceSquared({0, 0, 0}, {2, 0, 0}, {5, 3, 4}));
}

struct SphereCase
{
    const char* name;
    MAT_Vector3 centre;
    f32 radiusSquared;
    s32 touches;
};

TEST(MatSphereTriangleTest, TestCoversFaceEdgesAndCorners)
{
    const MAT_Triangle triangle = FloorTriangle();
    // Each boundary case sits on either side of the squared distance to the nearest feature.
    // Beside ab the centre is 0.5 from the edge (0.25), so 0.36 touches and 0.16 does not. Past
    // the start of bc the nearest point is corner b, also 0.25 away. At corner a the squared
    // distance is exactly 2, and touching counts. In the corner c region it is 0.5, so 0.49 misses
    // and 0.51 touches.
    const SphereCase cases[] = {
        {"over the face", {0.25f, 0.25f, 0.5f}, 1, 1},
        {"too high", {0.25f, 0.25f, 1.5f}, 1, 0},
        {"resting on the face", {0.25f, 0.25f, 1}, 1, 1},
        {"under the face", {0.25f, 0.25f, -0.5f}, 1, 1},
        {"exactly at corner a", {-1, -1, 0}, 2, 1},
        {"just past corner a", {-1, -1.001f, 0}, 2, 0},
        {"beside edge ab", {-0.5f, 0.5f, 0}, 0.36f, 1},
        {"further beside edge ab", {-0.5f, 0.5f, 0}, 0.16f, 0},
        {"past the start of edge bc", {0, 1.5f, 0}, 0.36f, 1},
        {"further past the start of edge bc", {0, 1.5f, 0}, 0.16f, 0},
        {"over edge ca, lifted", {0.5f, -0.3f, 0.4f}, 0.36f, 1},
        {"over edge ca, lifted, smaller", {0.5f, -0.3f, 0.4f}, 0.2025f, 0},
        {"corner c region", {1.5f, -0.5f, 0}, 0.49f, 0},
        {"corner c region, larger", {1.5f, -0.5f, 0}, 0.51f, 1},
    };
    for (const SphereCase& c : cases) {
        MAT_Sphere sphere = MakeSphere(c.centre, std::sqrt(c.radiusSquared));
        // The exact squared radius replaces sqrt(r²)², so boundary cases such as 2 do not depend
        // on rounding.
        sphere.m_radiusSquared = c.radiusSquared;
        EXPECT_EQ(c.touches, MAT_TestSphereTriangle(sphere, triangle)) << c.name;
    }
}

TEST(MatSphereTriangleTest, ContactPushesTheSphereOutToTouchTheContactPoint)
{
    const MAT_Triangle triangle = FloorTriangle();

    MAT_Contact contact;
    // The depth is the radius less the height over the plane, 1 - 0.5 = 0.5. The point is the
    // centre dropped onto the plane.
    MAT_ContactSphereTriangle(MakeSphere({0.25f, 0.25f, 0.5f}, 1), triangle, contact);
    EXPECT_FLOAT_EQ(0.5f, contact.m_depth);
    EXPECT_EQ(MAT_Vector3(0, 0, 1), contact.m_normal);
    EXPECT_EQ(MAT_Vector3(0.25f, 0.25f, 0), contact.m_point);

    // Below the plane the depth is negative, so adding the normal times the depth still moves the
    // centre away from the plane, from z = -0.5 to z = -1.
    MAT_ContactSphereTriangle(MakeSphere({0.25f, 0.25f, -0.5f}, 1), triangle, contact);
    EXPECT_FLOAT_EQ(-0.5f, contact.m_depth);

    const struct
    {
        const char* name;
        MAT_Vector3 centre;
        f32 radius;
        MAT_Vector3 point;
    } cases[] = {
        {"face", {0.3f, 0.2f, 0.25f}, 0.5f, {0.3f, 0.2f, 0}},
        {"face from below", {0.3f, 0.2f, -0.25f}, 0.5f, {0.3f, 0.2f, 0}},
        {"edge ca", {0.5f, -0.3f, 0.4f}, 0.6f, {0.5f, 0, 0}},
        {"edge bc", {0.75f, 0.75f, 0.1f}, 0.5f, {0.5f, 0.5f, 0}},
        {"before edge bc", {0, 1.5f, 0.2f}, 0.6f, {0, 1, 0}},
        {"corner a", {-1, -1, 0.5f}, 2, {0, 0, 0}},
        {"corner c from below", {1.5f, -0.5f, -0.2f}, 0.8f, {1, 0, 0}},
    };
    // The normal is always the triangle's, even for contacts at edges and corners and from below.
    // For edge ca the centre is 0.5 from (0.5, 0, 0). Raising it from z = 0.4 to about 0.52 makes
    // that distance 0.6, so the depth is about 0.12.
    for (const auto& c : cases) {
        const MAT_Sphere sphere = MakeSphere(c.centre, c.radius);
        ASSERT_EQ(1, MAT_TestSphereTriangle(sphere, triangle)) << c.name;
        MAT_ContactSphereTriangle(sphere, triangle, contact);
        TST_ExpectNear(c.point, contact.m_point, 1e-6f, c.name);
        EXPECT_EQ(triangle.m_normal, contact.m_normal) << c.name;
        // Moved by the depth along the normal, the sphere just touches the contact point and
        // its centre stays on its side of the plane.
        const MAT_Vector3 moved = c.centre + contact.m_normal * contact.m_depth;
        EXPECT_NEAR(c.radius, (moved - contact.m_point).Length(), 1e-5f) << c.name;
        EXPECT_EQ(c.centre.z > 0, moved.z > 0) << c.name;
    }
}
}  // namespace
