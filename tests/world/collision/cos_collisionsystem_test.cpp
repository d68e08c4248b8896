// The collision pass with recording descriptions: callback order, cadence, registration
// lists, the pair buffer's growth and the fatal checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "coh_avoid.h"
#include "coh_physical.h"
#include "coh_sense.h"
#include "coh_shadow.h"
#include "cos_collisionsystem.h"
#include "cos_world_fixture.h"
#include "mrt_terrain.h"
#include "pcs_handlers.h"
#include "sim_clock.h"
#include "test_dir.h"

namespace
{
// One log of every call the pass makes into the descriptions, in call order.
std::vector<std::string> g_log;

// Builds entries such as "c.BeginStep" for callbacks that involve no second object.
void Log(const std::string& _name, const char* _call) { g_log.push_back(_name + "." + _call); }

// Builds entries such as "V.AddVisible(v1)" for pair callbacks. The parenthesis is how
// PartsOfOneBodyNeverPair tells pair calls apart from per-object steps.
void Log(const std::string& _name, const char* _call, const std::string& _other)
{
    g_log.push_back(_name + "." + _call + "(" + _other + ")");
}

// Six floats handed to the handlers as a box. At fills the first three with (x, 0, 0) and the last
// three with (x + 1, 1, 1). So boxes at 0 and 0.5 overlap, while boxes at 0 and 5 do not.
struct Box
{
    f32 v[6];
};

// Boxes at x = _x, all overlapping each other when _x is equal.
Box At(f32 _x) { return Box{{_x, 0.0f, 0.0f, _x + 1.0f, 1.0f, 1.0f}}; }

// Records what the pass hands a physical description and logs each callback. The first test reads
// the recorded values to check the clock, the terrain cell and the triangle buffer.
struct FakePhysical : COD_Physical
{
    std::string name;
    // Overwritten by every Collide call, so it holds the clock from the last pair this object saw.
    SIM_Clock clockSeen;
    MRT_TerrainCell* cellSeen = nullptr;
    MAT_Triangle* trianglesSeen = nullptr;
    s32 triangleCapacitySeen = 0;

    void Collide(COD_Physical* _other, const SIM_Clock& _clock) override
    {
        clockSeen = _clock;
        // The cast relies on every physical object in a test that uses this fake also being a
        // FakePhysical. Each test here keeps that rule; the pair-buffer test uses only
        // CountingPhysical.
        Log(name, "Collide", static_cast<FakePhysical*>(_other)->name);
    }
    void BeginStep() override { Log(name, "BeginStep"); }
    void EndStep() override { Log(name, "EndStep"); }
    // Keeps the cell, the triangle buffer and its capacity, so a test can compare them against the
    // fixture's own cell and buffer size.
    void CollideTerrain(MRT_TerrainCell* _cell, MAT_Triangle* _triangles, s32 _capacity, const SIM_Clock&) override
    {
        cellSeen = _cell;
        trianglesSeen = _triangles;
        triangleCapacitySeen = _capacity;
        Log(name, "CollideTerrain");
    }
};

struct FakeVisible : PCS_VisibleObject
{
    std::string name;
};

// The constructor passes 4 to the base viewer. Both overrides log the call and then forward it to
// the base, so the real visible list and m_visibleCount still change as the tests expect.
struct FakeViewer : COD_Viewer
{
    std::string name;
    FakeViewer() : COD_Viewer(4) {}
    void AddVisible(PCS_VisibleObject* _visible) override
    {
        Log(name, "AddVisible", static_cast<FakeVisible*>(_visible)->name);
        // Without forwarding to the base, m_visibleCount would stay 0 and the count checks would
        // fail even though the log looks right.
        COD_Viewer::AddVisible(_visible);
    }
    void ClearResults() override
    {
        Log(name, "ClearResults");
        COD_Viewer::ClearResults();
    }
};

struct FakeObstacle : COD_PassiveAvoid
{
    std::string name;
};

// Logs the avoidance callbacks and records the cell Predict receives. Predict always returns 0,
// and ClearResults only logs without calling the base.
struct FakeAvoider : COD_ActiveAvoid
{
    std::string name;
    MRT_TerrainCell* cellSeen = nullptr;
    void NoteObstacle(COD_PassiveAvoid* _obstacle) override
    {
        Log(name, "NoteObstacle", static_cast<FakeObstacle*>(_obstacle)->name);
    }
    s32 Predict(MRT_TerrainCell* _cell) override
    {
        cellSeen = _cell;
        Log(name, "Predict");
        return 0;
    }
    void ClearResults() override { Log(name, "ClearResults"); }
};

struct FakeEmitter : COD_Emitter
{
    std::string name;
};

// Logs every sensing step. The cadence test uses these entries to find which passes ran sensing.
struct FakeSensor : COD_Sensor
{
    std::string name;
    void NoteEmitter(COD_Emitter* _emitter) override
    {
        Log(name, "NoteEmitter", static_cast<FakeEmitter*>(_emitter)->name);
    }
    void CheckTerrainOcclusion() override { Log(name, "CheckTerrainOcclusion"); }
    void CheckVisibility() override { Log(name, "CheckVisibility"); }
    void ClearResults() override { Log(name, "ClearResults"); }
};

struct FakeCaster : COD_ShadowCaster
{
    std::string name;
};

// Forwards ClearResults to the base. The shadow test relies on that to see m_results[0] and
// m_results[1] reset to 0.
struct FakeReceiver : COD_ShadowReceiver
{
    std::string name;
    void ClearResults() override
    {
        Log(name, "ClearResults");
        COD_ShadowReceiver::ClearResults();
    }
};

// Sets the log name on any fake, so each call reads as "name.call" in g_log.
template <class FAKE>
void Name(FAKE& _fake, const char* _name)
{
    _fake.name = _name;
}

// The system as the simulation builds it: nine handlers registered in type order.
class CollisionPassTest : public ::testing::Test, protected TST_CollisionWorld
{
protected:
    // Each test starts with an empty log and the clock at time 12.5 with step SIM_STEP. The first
    // test checks that Collide receives exactly these values.
    CollisionPassTest()
    {
        g_log.clear();
        clock.Set(12.5f, SIM_STEP);
    }

    // Every object is its own root body unless told otherwise.
    template <class HANDLER, class OBJECT>
    void Add(HANDLER& _handler, OBJECT& _object, const Box& _box, const void* _user = nullptr)
    {
        // When several objects are given the same user pointer (such as &body in the tests), they
        // are parts of one body and the pass never pairs them with each other.
        _handler.Insert(&_object, _box.v, _user != nullptr ? _user : &_object);
    }

    // Clears the log before processing, so the returned copy holds only this pass's calls, in
    // order.
    std::vector<std::string> Pass()
    {
        g_log.clear();
        system.Process(clock);
        return g_log;
    }
};

// Shows the order of one full pass. First comes BeginStep for each physical in list order, then
// ClearResults for viewers, sensors and receivers. Next come the pairs, then the terrain and
// prediction steps, then EndStep, and CheckVisibility last.
TEST_F(CollisionPassTest, OnePassCallsEveryoneInSlotListAndPairOrder)
{
    // Inserted against address order: an order by pointer would put "a" first.
    FakePhysical bodies[3];
    Name(bodies[0], "a");
    Name(bodies[1], "b");
    Name(bodies[2], "c");
    // List order follows insertion, not object address. So c is entry 0, b is entry 1 and a is
    // entry 2.
    Add(physical, bodies[2], At(0));  // entry 0
    Add(physical, bodies[1], At(0));  // entry 1
    Add(physical, bodies[0], At(0));  // entry 2

    // The viewer and the avoider come second in their pairs.
    FakeVisible v1, v2;
    FakeViewer viewer;
    Name(v1, "v1");
    Name(v2, "v2");
    Name(viewer, "V");
    Add(visible, v1, At(0));
    Add(viewers, viewer, At(0));
    Add(visible, v2, At(0));
    FakeObstacle obstacle;
    FakeAvoider avoider;
    Name(obstacle, "O");
    Name(avoider, "A");
    Add(passive, obstacle, At(0));
    Add(active, avoider, At(0));
    FakeSensor sensor;
    FakeEmitter emitter;
    Name(sensor, "S");
    Name(emitter, "E");
    Add(sensors, sensor, At(0));
    Add(emitters, emitter, At(0));
    FakeCaster caster;
    FakeReceiver receiver;
    Name(caster, "C");
    Name(receiver, "R");
    Add(casters, caster, At(0));
    Add(receivers, receiver, At(0));

    // Each physical pair is reported both ways, in entry order: (0,1) gives c/b, (0,2) gives c/a,
    // (1,2) gives b/a. The viewer, avoidance and sensing pairs follow the physical ones.
    const std::vector<std::string> expected = {"c.BeginStep",      "b.BeginStep",      "a.BeginStep",
                                               "V.ClearResults",   "S.ClearResults",   "R.ClearResults",
                                               "c.Collide(b)",     "b.Collide(c)",     "c.Collide(a)",
                                               "a.Collide(c)",     "b.Collide(a)",     "a.Collide(b)",
                                               "V.AddVisible(v1)", "V.AddVisible(v2)", "A.NoteObstacle(O)",
                                               "S.NoteEmitter(E)", "c.CollideTerrain", "b.CollideTerrain",
                                               "a.CollideTerrain", "A.Predict",        "S.CheckTerrainOcclusion",
                                               "c.EndStep",        "b.EndStep",        "a.EndStep",
                                               "S.CheckVisibility"};
    EXPECT_EQ(expected, Pass());

    // The clock reaches Collide unchanged: the time set by the fixture and the fixture's step.
    EXPECT_EQ(12.5f, bodies[0].clockSeen.time);
    EXPECT_EQ(SIM_STEP, bodies[0].clockSeen.dt);
    EXPECT_EQ(&cell, bodies[0].cellSeen);
    EXPECT_NE(nullptr, bodies[0].trianglesSeen);
    // The terrain step receives the fixture's cell and a non-null triangle buffer that this test
    // expects to hold 1024 entries.
    EXPECT_EQ(1024, bodies[0].triangleCapacitySeen);
    EXPECT_EQ(&cell, avoider.cellSeen);
    EXPECT_EQ(2, viewer.m_visibleCount);
    // Inserting through a handler stamps the description with that handler's type.
    EXPECT_EQ(COS_TYPE_VIEWER, viewer.m_type);
    EXPECT_EQ(COS_TYPE_VISIBLE, v1.m_type);
    EXPECT_EQ(COS_TYPE_SHADOW_RECEIVER, receiver.m_type);
}

// The viewers run on every pass. Sensing runs on passes 1, 11 and 21, and avoidance on 1, 6, 11,
// 16 and 21, counting from the first pass the fixture makes.
TEST_F(CollisionPassTest, SensingEveryTenthAndAvoidanceEveryFifthPassFromTheFirst)
{
    FakeSensor sensor;
    FakeEmitter emitter;
    FakeAvoider avoider;
    FakeObstacle obstacle;
    FakeViewer viewer;
    FakeVisible object;
    Name(sensor, "S");
    Name(emitter, "E");
    Name(avoider, "A");
    Name(obstacle, "O");
    Name(viewer, "V");
    Name(object, "v");
    Add(sensors, sensor, At(0));
    Add(emitters, emitter, At(0));
    Add(active, avoider, At(0));
    Add(passive, obstacle, At(0));
    Add(viewers, viewer, At(0));
    Add(visible, object, At(0));

    // Maps each logged call to the pass numbers where it appeared, so each cadence check is a
    // single vector comparison.
    std::map<std::string, std::vector<s32>> passes;
    // Twenty-one passes are enough to show three sensing passes and five avoidance passes, with
    // the pattern starting at pass 1.
    for (s32 pass = 1; pass <= 21; ++pass)
        for (const std::string& call : Pass())
            passes[call].push_back(pass);

    const std::vector<s32> sensing = {1, 11, 21};
    const std::vector<s32> avoidance = {1, 6, 11, 16, 21};
    EXPECT_EQ(sensing, passes["S.ClearResults"]);
    EXPECT_EQ(sensing, passes["S.NoteEmitter(E)"]);
    EXPECT_EQ(sensing, passes["S.CheckTerrainOcclusion"]);
    EXPECT_EQ(sensing, passes["S.CheckVisibility"]);
    EXPECT_EQ(avoidance, passes["A.NoteObstacle(O)"]);
    EXPECT_EQ(avoidance, passes["A.Predict"]);
    EXPECT_EQ(21u, passes["V.AddVisible(v)"].size());
    EXPECT_EQ(21u, passes["V.ClearResults"].size());
}

// hull and turret share &body, so they never meet each other but each still pairs with other. The
// viewer and own also share &body, so the viewer never lists own.
TEST_F(CollisionPassTest, PartsOfOneBodyNeverPair)
{
    int body = 0;
    FakePhysical hull, turret, other;
    Name(hull, "hull");
    Name(turret, "turret");
    Name(other, "other");
    Add(physical, hull, At(0), &body);
    Add(physical, turret, At(0), &body);
    Add(physical, other, At(0));
    FakeViewer viewer;
    FakeVisible own;
    Name(viewer, "V");
    Name(own, "own");
    Add(viewers, viewer, At(0), &body);
    Add(visible, own, At(0), &body);

    std::vector<std::string> pairCalls;
    // Keeps only pair callbacks, identified by the parenthesis that the three-argument Log writes.
    for (const std::string& call : Pass())
        if (call.find('(') != std::string::npos)
            pairCalls.push_back(call);
    const std::vector<std::string> expected = {"hull.Collide(other)", "other.Collide(hull)", "turret.Collide(other)",
                                               "other.Collide(turret)"};
    EXPECT_EQ(expected, pairCalls);
}

// Counts pairs without logging strings: ten thousand of them.
struct CountingPhysical : COD_Physical
{
    // Shared by all bodies in the test, so the set holds every distinct pair seen in one pass.
    std::set<std::pair<const void*, const void*>>* pairs = nullptr;
    s32* calls = nullptr;
    // Ordering the two addresses makes a→b and b→a fall into one set entry. calls still counts
    // both directions.
    void Collide(COD_Physical* _other, const SIM_Clock&) override
    {
        ++*calls;
        pairs->insert(this < _other ? std::make_pair((const void*)this, (const void*)_other)
                                    : std::make_pair((const void*)_other, (const void*)this));
    }
};

// The same pass must still report all 10001 pairs. After it, the buffer's capacity reads 20000,
// and the next pass keeps that capacity while reporting the same pairs.
TEST_F(CollisionPassTest, PairBufferDoublesWhenFullAndReportsEveryPairInTheSamePass)
{
    // 142 overlapping boxes make 10011 pairs; five parts of one body drop ten of them.
    std::set<std::pair<const void*, const void*>> pairs;
    s32 calls = 0;
    // The vector is sized once and never grows after the inserts, so the addresses the handler
    // holds stay valid.
    std::vector<CountingPhysical> bodies(142);
    int body = 0;
    for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i].pairs = &pairs;
        bodies[i].calls = &calls;
        // The first five objects share one body and lose their 5·4/2 = 10 mutual pairs: 142·141/2
        // = 10011 pairs minus 10 leaves 10001. Passing nullptr falls back to Add's default of the
        // object's own address.
        Add(physical, bodies[i], At(0), i < 5 ? (const void*)&body : nullptr);
    }
    EXPECT_EQ(COS_INITIAL_PAIR_CAPACITY, system.GetPairCapacity());

    system.Process(clock);
    EXPECT_EQ(10001u, pairs.size());
    // Every pair produces two Collide calls, one from each side, so 20002 calls.
    EXPECT_EQ(2 * 10001, calls);
    EXPECT_EQ(20000, system.GetPairCapacity());

    // The grown buffer serves later passes as it is.
    pairs.clear();
    calls = 0;
    system.Process(clock);
    EXPECT_EQ(10001u, pairs.size());
    EXPECT_EQ(2 * 10001, calls);
    EXPECT_EQ(20000, system.GetPairCapacity());
}

// The viewer handler here takes two viewers. A second Insert of an already listed viewer, even
// with a new box, changes nothing. A viewer that finds the list full gets position -1 and never
// hears from the pass.
TEST_F(CollisionPassTest, ViewerListHoldsTwoAndReusesPositions)
{
    FakeViewer first, second, third;
    FakeVisible object;
    Name(first, "first");
    Name(second, "second");
    Name(third, "third");
    Name(object, "v");
    Add(visible, object, At(0));
    Add(viewers, first, At(0));
    Add(viewers, first, At(5));  // already registered: nothing
    Add(viewers, second, At(0));
    Add(viewers, third, At(0));  // the list is full
    EXPECT_EQ(0, first.m_listPosition);
    EXPECT_EQ(1, second.m_listPosition);
    EXPECT_EQ(-1, third.m_listPosition);
    EXPECT_EQ(2, viewers.GetCount());
    // Sweep list 1 holds three live entries: the visible object and the two listed viewers. The
    // duplicate insert and the rejected third add nothing there.
    EXPECT_EQ(3, system.GetSweepList(1).GetLiveCount());

    const std::vector<std::string> calls = Pass();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "first.AddVisible(v)"));
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "second.AddVisible(v)"));
    for (const std::string& call : calls)
        EXPECT_EQ(std::string::npos, call.find("third")) << call;

    // Removal moves the last viewer into the gap and clears the removed one's list.
    g_log.clear();
    // Removing first moves the last viewer, second, into position 0. It also runs first's
    // ClearResults, which empties first's visible list.
    viewers.Remove(&first);
    EXPECT_EQ(-1, first.m_listPosition);
    EXPECT_EQ(0, second.m_listPosition);
    EXPECT_EQ(0, first.m_visibleCount);
    EXPECT_EQ(std::vector<std::string>{"first.ClearResults"}, g_log);
    // Removing a viewer that is no longer listed is a no-op, so the count stays 1.
    viewers.Remove(&first);  // not registered: nothing
    EXPECT_EQ(1, viewers.GetCount());

    // A re-added viewer is appended at the end, after second, and is listed again on the next
    // pass.
    Add(viewers, first, At(0));
    EXPECT_EQ(1, first.m_listPosition);
    EXPECT_EQ(&first, viewers.GetObject(1));
    EXPECT_EQ(&second, viewers.GetObject(0));
    const std::vector<std::string> again = Pass();
    EXPECT_EQ(1, std::count(again.begin(), again.end(), "first.AddVisible(v)"));
}

// A viewer moved after the pass (a camera cut) lists what its new box meets at once, from the
// boxes as they stand: the objects it left are gone from its list, and nothing but the viewers'
// lists is touched (no other handler's step, no physical pair).
TEST_F(CollisionPassTest, ViewersListAgainFromWhereTheyStandNow)
{
    FakeViewer camera;
    FakeVisible left, ahead;
    FakePhysical a, b;
    Name(camera, "camera");
    Name(left, "left");
    Name(ahead, "ahead");
    Name(a, "a");
    Name(b, "b");
    Add(visible, left, At(0));
    Add(visible, ahead, At(50));
    Add(viewers, camera, At(0));
    Add(physical, a, At(0));
    Add(physical, b, At(0));
    const std::vector<std::string> first = Pass();
    EXPECT_EQ(1, std::count(first.begin(), first.end(), "camera.AddVisible(left)"));
    EXPECT_EQ(1, camera.m_visibleCount);

    // Moves the camera onto ahead's box at x = 50. The next call then lists from this box, not the
    // one the last pass used.
    viewers.Update(&camera, At(50).v);
    g_log.clear();
    // Only the viewers run. a and b still overlap, yet neither a Collide call nor any step of
    // another handler appears in the log.
    system.ProcessViewers();
    const std::vector<std::string> expected = {"camera.ClearResults", "camera.AddVisible(ahead)"};
    EXPECT_EQ(expected, g_log);
    EXPECT_EQ(1, camera.m_visibleCount);
}

// Removal calls BeginStep on the removed object and takes it out of both the pair list and the
// terrain list. The last object fills the gap in each list, and re-adding appends the object
// again.
TEST_F(CollisionPassTest, RemovedDescriptionsLeaveBothListsAndComeBackIntoThem)
{
    FakePhysical one, two;
    Name(one, "one");
    Name(two, "two");
    Add(physical, one, At(0));
    Add(physical, two, At(10));
    // The terrain list numbers objects in insertion order, just as the pair list does.
    EXPECT_EQ(0, one.m_terrainPosition);
    EXPECT_EQ(1, two.m_terrainPosition);

    g_log.clear();
    physical.Remove(&one);
    EXPECT_EQ(std::vector<std::string>{"one.BeginStep"}, g_log);
    EXPECT_EQ(COD_PHYSICAL_UNLISTED, one.m_listPosition);
    EXPECT_EQ(-1, one.m_terrainPosition);
    EXPECT_EQ(0, two.m_listPosition);
    EXPECT_EQ(0, two.m_terrainPosition);
    EXPECT_EQ(1, physical.GetTerrainPass().count);

    physical.Remove(&two);
    EXPECT_EQ(0, physical.GetTerrainPass().count);
    // With both objects removed, the pass makes no calls at all.
    EXPECT_EQ(std::vector<std::string>{}, Pass());

    Add(physical, two, At(10));
    EXPECT_EQ(0, two.m_terrainPosition);
    const std::vector<std::string> expected = {"two.BeginStep", "two.CollideTerrain", "two.EndStep"};
    EXPECT_EQ(expected, Pass());
}

// Objects that overlap nothing still get every per-object step. Pass 1 is a sensing pass, so the
// sensor runs its three steps even though its only emitter, at x = 100, is out of reach.
TEST_F(CollisionPassTest, ObjectsOverlappingNothingStillGetTheirHandlersSteps)
{
    FakePhysical lone, moved;
    FakeSensor sensor;
    FakeEmitter farEmitter;
    Name(lone, "p");
    Name(moved, "q");
    Name(sensor, "S");
    Name(farEmitter, "E");
    Add(physical, lone, At(0));
    Add(physical, moved, At(0));
    Add(sensors, sensor, At(0));
    Add(emitters, farEmitter, At(100));
    // Moved apart: the pair goes away.
    physical.Update(&moved, At(50).v);

    const std::vector<std::string> expected = {"p.BeginStep",      "q.BeginStep",      "S.ClearResults",
                                               "p.CollideTerrain", "q.CollideTerrain", "S.CheckTerrainOcclusion",
                                               "p.EndStep",        "q.EndStep",        "S.CheckVisibility"};
    EXPECT_EQ(expected, Pass());
}

// Receivers still get ClearResults on every pass, which resets their results. No caster/receiver
// pair callback is made, even though the broad phase holds the pair.
TEST_F(CollisionPassTest, ShadowReceiverOverlappingACasterGetsNoResult)
{
    FakeCaster caster;
    FakeReceiver receiver;
    Name(caster, "C");
    Name(receiver, "R");
    Add(casters, caster, At(0));
    Add(receivers, receiver, At(0));
    // The broad phase does see them overlap.
    EXPECT_EQ(1, system.GetSweepList(4).GetPairSet().GetPairCount());
    // Nonzero values, so the reset done by ClearResults shows up.
    receiver.m_results[0] = 3.0f;
    receiver.m_results[1] = 4.0f;

    EXPECT_EQ(std::vector<std::string>{"R.ClearResults"}, Pass());
    EXPECT_EQ(0.0f, receiver.m_results[0]);
    EXPECT_EQ(0.0f, receiver.m_results[1]);
}

// The last argument of system.InsertNextTo is the neighbour's entry id. An id with no live entry
// makes the call return -1 and add nothing, whether the list is empty, the id is beyond anything
// inserted, or the entry has been removed.
TEST_F(CollisionPassTest, InsertNextToNeedsARegisteredNeighbour)
{
    FakePhysical a, b, stray;
    Name(a, "a");
    Name(b, "b");
    Name(stray, "stray");
    const Box box = At(0);

    // Entry ids that are not in use, on an empty list and after a removal.
    EXPECT_EQ(-1, system.InsertNextTo(box.v, 0, &a, &a, 0));
    EXPECT_EQ(-1, system.InsertNextTo(box.v, 0, &a, &a, 600));
    Add(physical, a, box);
    physical.Remove(&a);
    EXPECT_EQ(-1, system.InsertNextTo(box.v, 0, &b, &b, 0));
    EXPECT_EQ(0, system.GetSweepList(0).GetLiveCount());

    // Through the handler: an unregistered neighbour leaves the object unregistered.
    physical.InsertNextTo(&b, &a, box.v, &b);
    EXPECT_EQ(COD_PHYSICAL_UNLISTED, b.m_listPosition);
    EXPECT_EQ(0, physical.GetCount());

    // A registered neighbour: the new description starts next to it and pairs as usual.
    Add(physical, a, box);
    // Inserted next to a with an overlapping box, b takes position 1 in both the pair list and the
    // terrain list, and pairs with a on the next pass.
    physical.InsertNextTo(&b, &a, At(0.5f).v, &b);
    EXPECT_EQ(1, b.m_listPosition);
    EXPECT_EQ(1, b.m_terrainPosition);
    // stray sits at x = 30, far from a and b, so it must not pair with either.
    Add(physical, stray, At(30));
    const std::vector<std::string> calls = Pass();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "a.Collide(b)"));
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "b.Collide(a)"));
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "stray.Collide(a)"));
}

// Types 10 and 31 are within the limit but have no sweep list; 32 and 0xFFFFFFFF exceed the
// 32-type limit. Both insert paths must stop with the matching message from the box attributes,
// and the object's type must stay 0.
TEST_F(CollisionPassTest, TypesWithoutASweepListAreFatal)
{
    const char* const where = "COS_LIST_BoxAttributes::COS_LIST_BoxAttributes()";
    const char* const tooMany = "Maximum number of 32 type allowed in current release";
    struct Case
    {
        u32 type;
        const char* message;
    };
    const Case cases[] = {
        {10, "no sweep list for type 10"}, {31, "no sweep list for type 31"}, {32, tooMany}, {0xFFFFFFFFu, tooMany}};
    FakePhysical neighbour, object;
    Add(physical, neighbour, At(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Box box = At(0);
        EXPECT_FATAL(system.Insert(box.v, c.type, &object, &object), where, c.message);
        EXPECT_FATAL(system.InsertNextTo(box.v, c.type, &object, &object, 0), where, c.message);
        EXPECT_EQ(0u, object.m_type);
    }
    // After all the failed inserts, only group 0 holds a live entry: the neighbour inserted before
    // the loop.
    for (s32 group = 0; group < COS_GROUP_COUNT; ++group)
        EXPECT_EQ(group == 0 ? 1 : 0, system.GetSweepList(group).GetLiveCount());
}

// Builds a separate system and handlers outside the fixture. Registering any handler under a type
// number it does not accept, including 32, is fatal. It also leaves that type with no handler and
// a zero collide mask.
TEST(CosCollisionSystemTest, HandlersAcceptOnlyTheirOwnType)
{
    COS_CollisionSystem system(2, 8, 16);
    MRT_TerrainCell cell;
    COH_Physical physical(&system, 4, 4, 4, &cell);
    PCS_VisibleObjectHandler visible(&system);
    PCS_ViewerHandler viewers(&system, 2);
    COH_PassiveAvoid passive(&system);
    COH_ActiveAvoid active(&system, 2, &cell);
    COH_Emitter emitters(&system);
    COH_Sensor sensors(&system, 2);
    COH_ShadowCaster casters(&system);
    COH_ShadowReceiver receivers(&system, 2);
    struct Case
    {
        COH_HandlerBase* handler;
        u32 wrongType;
        const char* caption;
    };
    const Case cases[] = {
        {&physical, 1, "COH_Physical::SetType"},        {&visible, 3, "PCS_VisibleObjectHandler::SetType"},
        {&viewers, 2, "PCS_ViewerHandler::SetType"},    {&passive, 5, "COH_PassiveAvoid::SetType"},
        {&active, 4, "COH_ActiveAvoid::SetType"},       {&emitters, 7, "COH_Emitter::SetType"},
        {&sensors, 6, "COH_Sensor::SetType"},           {&casters, 9, "COH_ShadowCaster::SetType"},
        {&receivers, 8, "COH_ShadowReceiver::SetType"}, {&physical, 32, "COH_Physical::SetType"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_FATAL(system.RegisterHandler(c.handler, c.wrongType, 0xFFFFFFFFu), c.caption,
                     "Wrong type number assigned");
        EXPECT_EQ(nullptr, system.GetHandler(c.wrongType));
        EXPECT_EQ(0u, system.GetCollideMask(c.wrongType));
    }
    // A correct registration stores both the handler and the mask given with it.
    system.RegisterHandler(&physical, 0, 1);
    EXPECT_EQ(&physical, system.GetHandler(0));
    EXPECT_EQ(1u, system.GetCollideMask(0));
}
// After COD_RegisterClasses, both names can be found and create instances whose definition is the
// one found. A newly created physical starts unlisted, with terrain position -1. Unregistering
// removes both names from lookup.
TEST(CodCollidableTest, PhysicalAndEmitterAreCreatedByName)
{
    COD_RegisterClasses();
    const char* const names[] = {"COD_Physical", "COD_Emitter"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(name);
        ASSERT_NE(nullptr, definition);
        EXPECT_STREQ("RTI_Class", definition->GetBaseName());
        RTI_Class* object = definition->CreateInstance();
        EXPECT_EQ(definition, object->GetClassDefinition());
        delete object;
    }
    RTI_Class* physical = RTI_ClassDefinition::Find("COD_Physical")->CreateInstance();
    EXPECT_EQ(COD_PHYSICAL_UNLISTED, static_cast<COD_Physical*>(physical)->m_listPosition);
    EXPECT_EQ(-1, static_cast<COD_Physical*>(physical)->m_terrainPosition);
    delete physical;
    COD_UnregisterClasses();
    EXPECT_EQ(nullptr, RTI_ClassDefinition::Find("COD_Physical"));
    EXPECT_EQ(nullptr, RTI_ClassDefinition::Find("COD_Emitter"));
}
}  // namespace
