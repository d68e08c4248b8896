/*
 * Checks the motion tracks through their public calls: a sample list that keeps at most four timed
 * samples in a doubly linked chain, merges a record landing within a small tolerance of the
 * newest, and evaluates between neighbours on a fitted jerk segment or linearly; the jerk
 * segment's own fits; and the position, orientation and transform tracks built on such lists, with
 * their caches, extrapolation and stream reading. Samples move along x only, so each expected
 * value can be worked by hand. Each test builds its own list or track and shares no state with the
 * others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mot_jerksegment.h"
#include "mot_track.h"
#include "tst_memorystream.h"

namespace
{

// Builds a sample moving along x only; y and z of both value and derivative stay zero, so every
// expectation reads off x.
MOT_StateSample Sample(f32 _time, f32 _value, f32 _rate = 0.0f)
{
    MOT_StateSample sample;
    sample.value = {_value, 0.0f, 0.0f};
    sample.derivative = {_rate, 0.0f, 0.0f};
    sample.time = _time;
    return sample;
}

// Times of the live samples from oldest to newest, walked both ways so broken links show.
std::vector<f32> Times(const MOT_StateSampleList& _list)
{
    std::vector<f32> forward, backward;
    for (const MOT_StateSample* s = _list.GetOldest(); s != nullptr; s = s->next)
        forward.push_back(s->time);
    for (const MOT_StateSample* s = _list.GetNewest(); s != nullptr; s = s->previous)
        backward.insert(backward.begin(), s->time);
    // Walking next from the oldest and previous from the newest must give the same times, and the
    // count must agree; a link left stale when a node is reused or merged shows up as a mismatch
    // here.
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(forward.size(), (size_t)_list.GetCount());
    return forward;
}

TEST(MotStateSampleListTest, MergesWithinEpsilonOfTheNewest)
{
    MOT_StateSampleList list;
    list.Record(Sample(1.0f, 5.0f));
    // 1e-7 after the newest lies within the merge tolerance, so this record overwrites the newest
    // in place: the count stays 1 and the value becomes 7.
    list.Record(Sample(1.0f + 1e-7f, 7.0f));
    EXPECT_EQ(1u, list.GetCount());
    EXPECT_EQ(7.0f, list.GetNewest()->value.x);
    // Just beyond the tolerance a second sample is added.
    list.Record(Sample(1.0f + 3e-7f, 8.0f));
    EXPECT_EQ(2u, list.GetCount());
}

TEST(MotStateSampleListTest, AFifthSampleReusesTheOldest)
{
    MOT_StateSampleList list;
    for (s32 i = 0; i < 4; ++i)
        list.Record(Sample((f32)i, (f32)i));
    const MOT_StateSample* oldest = list.GetOldest();
    // With four live samples the fifth takes the oldest node (time 0) instead of a new one, so the
    // same pointer now sits at the newest end and the times run 1 to 4.
    list.Record(Sample(4.0f, 4.0f));
    EXPECT_EQ((std::vector<f32>{1, 2, 3, 4}), Times(list));
    EXPECT_EQ(oldest, list.GetNewest());
    list.Record(Sample(5.0f, 5.0f));
    EXPECT_EQ((std::vector<f32>{2, 3, 4, 5}), Times(list));
}

TEST(MotStateSampleListTest, ClearReturnsEverySampleToThePool)
{
    MOT_StateSampleList list;
    for (s32 i = 0; i < 3; ++i)
        list.Record(Sample((f32)i, 0.0f));
    list.Clear();
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(nullptr, list.GetOldest());
    // Four fresh samples fit without reuse: the pool got all three back.
    for (s32 i = 0; i < 4; ++i)
        list.Record(Sample(10.0f + (f32)i, 0.0f));
    EXPECT_EQ((std::vector<f32>{10, 11, 12, 13}), Times(list));
}

// One interpolation case: the rates of the samples valued 0 at time 0 and 1 at time 1, the query
// time, and the expected value and velocity.
struct Between
{
    f32 rate0, rate1, t, value, velocity;
};

TEST(MotStateSampleListTest, InterpolatesOnTheCubicOrLinearlyWhenAtRest)
{
    // Worked third case: with p0 0, s0 0, p1 1, s1 0.5 the cubic is 2.5t² − 1.5t³, so at t 0.25
    // the value is 0.15625 − 0.0234375 = 0.1328125 and the velocity 5t − 4.5t² = 0.96875. Its
    // third derivative −9 and starting second derivative 5 are the j and a noted. With both rates
    // zero the same fit would give 3t² − 2t³ = 0.15625, but the list falls back to the straight
    // line between the two samples.
    const Between cases[] = {
        {1.0f, 1.0f, 0.25f, 0.25f, 1.0f},           // the cubic reduces to a line
        {0.0f, 0.0f, 0.25f, 0.25f, 1.0f},           // both at rest: linear, not 0.15625
        {0.0f, 0.5f, 0.25f, 0.1328125f, 0.96875f},  // j = -9, a = 5
        {0.0f, 0.5f, 0.9999999f, 1.0f, 0.5f},       // meets the end sample
    };
    for (const Between& c : cases) {
        MOT_StateSampleList list;
        list.Record(Sample(0.0f, 0.0f, c.rate0));
        list.Record(Sample(1.0f, 1.0f, c.rate1));
        MOT_StateSample out;
        list.Evaluate(c.t, out);
        EXPECT_NEAR(c.value, out.value.x, 1e-6f) << c.rate0 << " " << c.rate1 << " at " << c.t;
        EXPECT_NEAR(c.velocity, out.derivative.x, 1e-5f) << c.rate0 << " " << c.rate1 << " at " << c.t;
        // The output carries the requested time, not the time of either neighbour.
        EXPECT_EQ(c.t, out.time);
    }
}

// Four samples at times 0 to 3; a query uses the pair that brackets it. Past the newest (30, rate
// 2) the value runs on linearly, 30 + 0.1 × 2 = 30.2 at 3.1, with the rate kept. Before the
// oldest, whose rate is 0, the value stays at 0.
TEST(MotStateSampleListTest, PicksTheNeighbouringPairAndExtrapolatesBothWays)
{
    MOT_StateSampleList list;
    list.Record(Sample(0.0f, 0.0f, 0.0f));
    list.Record(Sample(1.0f, 10.0f, 0.0f));
    list.Record(Sample(2.0f, 30.0f, 4.0f));
    list.Record(Sample(3.0f, 30.0f, 2.0f));
    MOT_StateSample out;
    // The samples at 1 and 2 are not both at rest, so the list must produce the same jerk fit as a
    // segment built directly; the check compares exactly.
    list.Evaluate(1.5f, out);  // between 10 (rest) and 30 (rate 4): cubic
    MOT_JerkSegment3 segment;
    const f32 p0[3] = {10, 0, 0}, s0[3] = {0, 0, 0}, p1[3] = {30, 0, 0}, s1[3] = {4, 0, 0};
    // Fit takes the start time, position and rate, then the end time, position and rate, three
    // axes each.
    ASSERT_TRUE(segment.Fit(1.0f, p0, s0, 2.0f, p1, s1));
    MOT_JerkState3 expected;
    segment.Evaluate(1.5f, expected);
    EXPECT_EQ(expected.value[0], out.value.x);
    list.Evaluate(2.0f, out);
    // A query exactly at a sample's time returns that sample's value.
    EXPECT_EQ(30.0f, out.value.x);
    list.Evaluate(3.1f, out);
    EXPECT_NEAR(30.2f, out.value.x, 1e-5f);
    EXPECT_EQ(2.0f, out.derivative.x);
    list.Evaluate(-0.5f, out);
    EXPECT_EQ(0.0f, out.value.x);  // oldest at rest: stays
}

// A fit over one second must land on the end position and rate on every axis. A fit whose two
// times coincide is refused and leaves the axis untouched, and a cleared segment refuses
// evaluation.
TEST(MotJerkSegment3Test, FitsMeetTheEndAndRejectCoincidentTimes)
{
    MOT_JerkSegment3 segment;
    const f32 p0[3] = {0, 1, -2}, s0[3] = {0, 2, 1}, p1[3] = {1, -1, 3}, s1[3] = {0.5f, 0, -1};
    ASSERT_TRUE(segment.Fit(0.0f, p0, s0, 1.0f, p1, s1));
    // Axis 0 is the same curve as the third interpolation case above, hence j −9 and a 5.
    EXPECT_EQ(-9.0f, segment.axes[0].j);
    EXPECT_EQ(5.0f, segment.axes[0].a);
    MOT_JerkState3 end;
    ASSERT_TRUE(segment.Evaluate(1.0f, end));
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_NEAR(p1[i], end.value[i], 1e-5f) << i;
        EXPECT_NEAR(s1[i], end.velocity[i], 1e-5f) << i;
    }
    MOT_JerkSegment3 untouched = segment;
    // The end time lies within the coincidence tolerance of the start, so FitAxis for axis 1
    // fails.
    EXPECT_FALSE(segment.FitAxis(1, 2.0f, 0, 0, 2.0f + 1e-7f, 1, 1));
    EXPECT_FALSE(segment.FitLinear(2.0f, p0, 2.0f, p1));
    EXPECT_EQ(untouched.axes[1].j, segment.axes[1].j);
    segment.Clear();
    // After Clear, Evaluate reports failure instead of giving a value.
    EXPECT_FALSE(segment.Evaluate(0.5f, end));
}

// FromState builds a segment from a full state at time 5 and stores the end reached one second
// later; the stored end position, rate and acceleration must equal what Evaluate gives at 6. Axis
// 2 works out as 3 − 1 + 0 + 12/6 = 4.
TEST(MotJerkSegment3Test, FromStateStoresTheStateOneSecondOn)
{
    MOT_JerkSegment3 segment;
    const f32 p[3] = {1, 2, 3}, s[3] = {1, 0, -1}, a[3] = {2, 4, 0}, j[3] = {6, 0, 12};
    segment.FromState(5.0f, p, s, a, j);
    MOT_JerkState3 later;
    ASSERT_TRUE(segment.Evaluate(6.0f, later));
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(6.0f, segment.axes[i].t1);
        EXPECT_NEAR(segment.axes[i].p1, later.value[i], 1e-5f);
        EXPECT_NEAR(segment.axes[i].s1, later.velocity[i], 1e-5f);
        EXPECT_NEAR(segment.axes[i].endAcceleration, later.acceleration[i], 1e-5f);
    }
    EXPECT_EQ(4.0f, segment.axes[0].p1);  // 1 + 1 + 2/2 + 6/6
}

// The cache time starts at −1, before any read. After SetState a read at 1 returns exactly the
// value and rate given; the rate is written only when a pointer is passed.
TEST(MotPositionTrackTest, CachesWithinEpsilonAndRecordsAsTheCache)
{
    MOT_PositionTrack track;
    EXPECT_EQ(-1.0f, track.GetCacheTime());
    track.Restart(0.0f, {0, 0, 0}, {1, 0, 0});
    track.SetState(1.0f, {1, 2, 3}, {1, -1, 0});
    MAT_Vector3 rate;
    EXPECT_EQ((MAT_Vector3{1, 2, 3}), *track.GetAt(1.0f, &rate));
    EXPECT_EQ((MAT_Vector3{1, -1, 0}), rate);

    const MAT_Vector3 at = *track.GetAt(0.5f, &rate);
    // Within the tolerance the cached value comes back, though the curve has moved on.
    EXPECT_EQ(at, *track.GetAt(0.5f + 5e-8f, nullptr));
    // 1e-3 lies outside the cache tolerance, so the curve is evaluated again and gives a different
    // point.
    EXPECT_NE(at, *track.GetAt(0.5f + 1e-3f, nullptr));

    // Restart keeps only the new sample, so the count drops from two to one; with rate zero any
    // earlier query returns the restart position.
    track.Restart(2.0f, {9, 9, 9}, {0, 0, 0});
    EXPECT_EQ(1u, track.GetList().GetCount());
    EXPECT_EQ((MAT_Vector3{9, 9, 9}), *track.GetAt(0.0f, nullptr));  // no history across a jump
}

// Beyond either end the track extends the end sample's rate. At 2.1, x = 3 + 0.1 × 4 = 3.4 and y =
// 1 + 0.1 × 1 = 1.1; at 0.9, x = 1 − 0.1 × 2 = 0.8 and z = 1 − 0.1 × (−1) = 1.1.
TEST(MotPositionTrackTest, ExtrapolatesLinearlyBeyondBothEnds)
{
    MOT_PositionTrack track;
    track.Restart(1.0f, {1, 1, 1}, {2, 0, -1});
    track.SetState(2.0f, {3, 1, 0}, {4, 1, 0});
    EXPECT_NEAR(3.4f, track.GetAt(2.1f, nullptr)->x, 1e-5f);
    EXPECT_NEAR(1.1f, track.GetAt(2.1f, nullptr)->y, 1e-5f);
    const MAT_Vector3 before = *track.GetAt(0.9f, nullptr);
    EXPECT_NEAR(0.8f, before.x, 1e-5f);
    EXPECT_NEAR(1.1f, before.z, 1e-5f);
}

// Rotation with the given heading and zero for the other two angles passed to FromAngles.
MAT_Matrix33 Turned(f32 _heading)
{
    MAT_Matrix33 m;
    MAT_Angle h(_heading), zero;
    m.FromAngles(h, zero, zero);
    return m;
}

// The orientation track blends the nine matrix entries linearly between samples, with no
// renormalisation at this level. Its rates are the per-entry differences over the one-second span.
// Past the newest sample it holds the newest matrix instead of extrapolating.
TEST(MotOrientationTrackTest, InterpolatesAxesLinearlyAndKeepsTheEndsConstant)
{
    MOT_OrientationTrack track;
    const MAT_Matrix33 a = Turned(0.0f), b = Turned(1.0f);
    track.Restart(0.0f, a, MAT_Matrix33());
    track.SetState(1.0f, b, MAT_Matrix33());
    const MAT_Matrix33 mid = *track.GetAt(0.25f);
    for (s32 k = 0; k < 9; ++k)
        EXPECT_NEAR(a.m[k] + (b.m[k] - a.m[k]) * 0.25f, mid.m[k], 1e-6f) << k;
    EXPECT_NEAR(b.m[0] - a.m[0], track.GetRates().m[0], 1e-5f);
    const MAT_Matrix33 after = *track.GetAt(3.0f);
    for (s32 k = 0; k < 9; ++k)
        EXPECT_NEAR(b.m[k], after.m[k], 1e-6f) << k;
}

// SetParameter hands the position track the start of the 26 floats and orientation axis track 2
// the address 13 floats on. EnsureMode reports mode 1 and sets it on the axis tracks, and
// LeaveMode1 returns the position track to mode 0.
TEST(MotOrientationTrackTest, ForwardsModeAndParameterToItsAxes)
{
    MOT_TransformTrack track;
    const f32 record[26] = {};
    track.SetParameter(record);
    EXPECT_EQ(record, track.GetPositionTrack().GetParameter());
    EXPECT_EQ(record + 13, track.GetOrientationTrack().GetAxisTrack(2).GetParameter());
    EXPECT_EQ(1, track.EnsureMode());
    EXPECT_EQ(1, track.GetOrientationTrack().GetAxisTrack(0).GetMode());
    track.LeaveMode1();
    EXPECT_EQ(0, track.GetPositionTrack().GetMode());
}

::testing::AssertionResult IsOrthonormal(const MAT_Matrix33& _m)
{
    for (s32 i = 0; i < 3; ++i)
        for (s32 k = 0; k < 3; ++k) {
            const f32 dot = _m.GetAxis(i).Dot(_m.GetAxis(k));
            if (std::fabs(dot - (i == k ? 1.0f : 0.0f)) > 1e-5f)
                return ::testing::AssertionFailure() << "axes " << i << "," << k << " dot " << dot;
        }
    return ::testing::AssertionSuccess();
}

// Between headings 0 and 1.5 the transform track returns a frame rebuilt to be orthonormal with
// heading 0.75. Both ends have zero velocity, so translation runs linearly as in the at-rest case
// above: x is 2 at half time and the velocity 4 / 1 s = 4, overwriting the 7s, where a cubic
// through the same ends would give 6.
TEST(MotTransformTrackTest, GivesAnOrthonormalFrameBetweenSamples)
{
    MOT_TransformTrack track;
    MAT_Matrix34 a, b;
    a.r = Turned(0.0f);
    b.r = Turned(1.5f);
    b.t = {4, 0, 0};
    track.SetTransform(0.0f, a, {0, 0, 0});
    track.SetState(1.0f, b, {0, 0, 0});
    MAT_Vector3 velocity(7, 7, 7);
    const MAT_Matrix34 mid = *track.GetAt(0.5f, &velocity);
    EXPECT_TRUE(IsOrthonormal(mid.r));
    // The plain average of the two rotations is far from unit length; the heading is halved.
    EXPECT_NEAR(0.75f, MAT_GetHeading(mid.r.GetY()), 1e-5f);
    EXPECT_NEAR(2.0f, mid.t.x, 1e-6f);
    EXPECT_NEAR(4.0f, velocity.x, 1e-5f);
}

TEST(MotTransformTrackTest, CachesByExactTimeAndWritesNoVelocityToNull)
{
    MOT_TransformTrack track;
    MAT_Matrix34 a;
    a.r.SetDiagonal(1.0f);
    track.SetTransform(0.0f, a, {1, 0, 0});
    // SetTransform leaves the cache at its own time, 0.
    EXPECT_EQ(0.0f, track.GetCacheTime());
    // Recording makes the state the cache: no evaluation, the velocity given comes back.
    MAT_Matrix34 b = a;
    b.t = {2, 0, 0};
    track.SetState(1.0f, b, {3, 0, 0}, 1);
    MAT_Vector3 velocity;
    EXPECT_EQ(2.0f, track.GetAt(1.0f, &velocity)->t.x);
    EXPECT_EQ(3.0f, velocity.x);
    // The transform cache is exact, unlike the position cache beneath it: a time 5e-8 away
    // re-reads the position track, which still answers from its own cache.
    track.GetAt(0.5f, nullptr);
    track.GetAt(0.5f + 5e-8f, nullptr);
    EXPECT_EQ(0.5f + 5e-8f, track.GetCacheTime());
    EXPECT_EQ(0.5f, track.GetPositionTrack().GetCacheTime());
}

// A sample read from the stream replaces one of the newest's time (a body placed at time 0 over
// the identity it started with) and follows later ones; an older one is refused and leaves the
// list as it was.
TEST(MotTransformTrackTest, ReadTakesSamplesNotOlderThanTheNewest)
{
    // Builds the byte image that Write produces for a one-sample transform track at the given time
    // and x; Read consumes it below.
    const auto record = [](f32 _time, f32 _x) {
        MOT_TransformTrack source;
        MAT_Matrix34 frame;
        frame.r.SetDiagonal(1.0f);
        frame.t = {_x, 0.0f, 0.0f};
        source.SetTransform(_time, frame, {0, 0, 0});
        TST_MemoryOutput out;
        source.Write(out, nullptr);
        return out.Bytes();
    };
    MOT_TransformTrack track;
    MAT_Matrix34 identity;
    identity.r.SetDiagonal(1.0f);
    track.SetTransform(0.0f, identity, {0, 0, 0});
    // Worked through: time 0 replaces the identity's x 0 with 100; 0.5 appends 110; 0.25 is older
    // than 0.5 and leaves 110; 0.5 again overwrites 110 with 130.
    const struct
    {
        f32 time;
        f32 x;
        f32 newestX;  // after the read
        std::vector<f32> times;
    } cases[] = {
        {0.0f, 100.0f, 100.0f, {0.0f}},
        {0.5f, 110.0f, 110.0f, {0.0f, 0.5f}},
        {0.25f, 120.0f, 110.0f, {0.0f, 0.5f}},
        {0.5f, 130.0f, 130.0f, {0.0f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        TST_MemoryInput in(record(c.time, c.x));
        track.Read(in, 0, 0);
        // Times also checks the list's links after each read.
        EXPECT_EQ(c.times, Times(track.GetPositionTrack().GetList()));
        EXPECT_EQ(c.newestX, track.GetPositionTrack().GetList().GetNewest()->value.x);
    }
}

}  // namespace
