/*
 * Computes, once per avoidance pass, a corrected goal that steers an avoider around nearby
 * obstacles and over or along the terrain. Parse fills the avoided-class table, clamps the tuning
 * values and sizes two parallel pointer arrays. NoteObstacle fills those arrays during the pass,
 * and Predict uses them, resetting the noted count on each of its return paths. Predict first asks
 * AvoidObjects for an object correction A. It then probes the terrain along the goal direction
 * bent by A for a correction B, and retries with sideways-only avoidance when A and B pull against
 * each other. The corrected goal is goal plus A plus B, and the result flag is 1 when either part
 * hit.
 */
#include "cod_activeavoid.h"

#include <cstring>

#include "cod_owner.h"
#include "cos_obbs_local.h"
#include "cos_obbs_tree.h"
#include "des_file.h"
#include "mat_angle.h"
#include "mat_matrix.h"
#include "mat_swept.h"
#include "mem_alloc.h"
#include "mrt_terrain.h"
#include "nod_node.h"
#include "os_fatal.h"

namespace
{
// An obstacle farther than this many times its size plus the avoider's radius is not swept.
constexpr f32 NEAR_FACTOR = 5.0f;
// A correction that pushes against one already taken by more than this blocks the way.
constexpr f32 OPPOSED_PRODUCT = -0.05f;
// The way found round a cluster is checked with a slightly thinner body, so that it does not
// graze the boxes it was built to pass.
constexpr f32 CHECK_RADIUS = 0.95f;
// Ground avoiders look ahead over at most this many root-sphere radii of their own tree.
constexpr f32 GROUND_REACH = 4.0f;
// Ground avoiders steer only sideways; so does the retry of free avoiders.
constexpr f32 FLAT_RATIO = -1.0f;
// Weight handed to ProbeLowered on the retry in Predict, in place of m_avoidanceRatio.
constexpr f32 RETRY_WEIGHT = 1.0f;

// One row of the "Description" table: the size class the avoider takes, the classes it notes as
// obstacles (only the first avoidedCount entries of avoided count), and ground set to 1 for
// avoiders that steer along the ground.
struct AvoiderClass
{
    const char* name;
    s32 sizeClass;
    s32 avoided[COD_SIZE_CLASS_COUNT];
    s32 avoidedCount;
    s32 ground;
};

// Larger vessels only give way to their peers and to what is larger still.
const AvoiderClass AVOIDER_CLASSES[] = {
    {"SmallVessel",
     COD_SIZE_SMALL_VESSEL,
     {COD_SIZE_SMALL_VESSEL, COD_SIZE_MEDIUM_VESSEL, COD_SIZE_LARGE_VESSEL, COD_SIZE_VEHICLE, COD_SIZE_BUILDING},
     5,
     0},
    {"MediumVessel", COD_SIZE_MEDIUM_VESSEL, {COD_SIZE_MEDIUM_VESSEL, COD_SIZE_LARGE_VESSEL, COD_SIZE_BUILDING}, 3, 0},
    {"LargeVessel", COD_SIZE_LARGE_VESSEL, {COD_SIZE_LARGE_VESSEL, COD_SIZE_BUILDING}, 2, 0},
    {"Vehicle",
     COD_SIZE_VEHICLE,
     {COD_SIZE_MEDIUM_VESSEL, COD_SIZE_LARGE_VESSEL, COD_SIZE_VEHICLE, COD_SIZE_BUILDING},
     4,
     1},
};

// lo below lo (and for NaN), hi above hi.
f32 Clamp(f32 _value, f32 _lo, f32 _hi)
{
    if (!(_value >= _lo))
        return _lo;
    // Example: Clamp(1500, 0, 1000) returns 1000, and Clamp(-3, 0, 1000) returns 0 through the
    // first test.
    return _value <= _hi ? _value : _hi;
}

// The segment from _start along _direction scaled to _length; a direction too short to scale
// is taken as it is.
MAT_Segment Along(const MAT_Vector3& _start, const MAT_Vector3& _direction, f32 _length)
{
    MAT_Vector3 step = _direction;
    const f32 lengthSquared = step.LengthSquared();
    // The square root is taken only above MAT_EPSILON, so a zero direction never divides by zero;
    // the result is then a zero-length segment that HasLength rejects. Example: direction (3,4,0)
    // with length 10 scales by 2 to a step of (6,8,0).
    if (lengthSquared > MAT_EPSILON)
        step = step * (_length / std::sqrt(lengthSquared));
    MAT_Segment segment;
    segment.Set(_start, _start + step);
    return segment;
}

// A segment without length has no direction; it meets nothing.
bool HasLength(const MAT_Segment& _segment) { return _segment.m_length > MAT_EPSILON; }

// Tests each axis on its own rather than the dot product: a=(1,1,0) and b=(-0.1,1,0) have a
// positive dot product, but their x product of -0.1 is below -0.05, so they oppose.
bool Opposes(const MAT_Vector3& _a, const MAT_Vector3& _b, f32 _below)
{
    return _a.x * _b.x < _below || _a.y * _b.y < _below || _a.z * _b.z < _below;
}

// E with its largest component set to 0: the cross-section the body shows when moving along
// its longest axis.
MAT_Vector3 CrossSection(const MAT_Vector3& _e)
{
    MAT_Vector3 e = _e;
    // Ties go to x first, and y wins over z only when strictly larger: (2,3,3) has its z zeroed,
    // giving (2,3,0).
    if (e.x >= e.y && e.x >= e.z)
        e.x = 0.0f;
    else if (e.y > e.z)
        e.y = 0.0f;
    else
        e.z = 0.0f;
    return e;
}

const COS_OBBS_TreeNode* Root(const COS_OBBS_Tree* _tree)
{
    // Null for a missing tree or one without nodes; node 0 is the root whose box and sphere the
    // callers read.
    return _tree != nullptr && _tree->nodes != nullptr && _tree->nodeCount > 0 ? &_tree->nodes[0] : nullptr;
}

s32 ProbeLowered(const MRT_Terrain* _terrain, const MAT_Segment& _segment, f32 _offset, f32 _distance, f32 _weight,
                 MAT_Vector3& _vector)
{
    // A null terrain counts as no ground: 0 is returned and _vector is left as it was.
    if (_terrain == nullptr)
        return 0;
    return _terrain->ProbeLowered(_segment, &_offset, _distance, _vector, nullptr, _weight);
}

s32 ProbeRaised(const MRT_Terrain* _terrain, const MAT_Segment& _segment, f32 _offset, f32 _distance, f32 _limit,
                MAT_Vector3& _vector)
{
    if (_terrain == nullptr)
        return 0;
    return _terrain->ProbeRaised(_segment, &_offset, _distance, _vector, nullptr, _limit);
}
}  // namespace

// Releases both obstacle arrays.
COD_ActiveAvoid::~COD_ActiveAvoid() { FreeObstacles(); }

void COD_ActiveAvoid::FreeObstacles()
{
    MEM_Free(m_obstacleTransforms);
    MEM_Free(m_obstacleTrees);
    m_obstacleTransforms = nullptr;
    m_obstacleTrees = nullptr;
    // With capacity and count both at 0, NoteObstacle finds the list full and notes nothing until
    // AllocateObstacles runs again.
    m_maxObstacles = 0;
    m_notedCount = 0;
}

void COD_ActiveAvoid::AllocateObstacles(s32 _capacity)
{
    // Freeing first means a capacity of zero or less leaves no arrays and a capacity of 0.
    FreeObstacles();
    if (_capacity <= 0)
        return;
    // Two pointer arrays of the capacity must fit one allocation size each.
    const u64 bytes = (u64)_capacity * sizeof(void*);
    // The product is formed in 64 bits so that it cannot wrap before this test; with 8-byte
    // pointers, 0x10000000 entries need 0x80000000 bytes and are refused.
    if (bytes > 0x7FFFFFFFu)
        MEM_FatalRefused(bytes, "COD_ActiveAvoid::Parse", "out of memory");
    m_obstacleTransforms = (const MAT_Matrix34**)MEM_AllocOrDie((u32)bytes, "COD_ActiveAvoid::Parse");
    m_obstacleTrees = (COS_OBBS_Tree**)MEM_AllocOrDie((u32)bytes, "COD_ActiveAvoid::Parse");
    m_maxObstacles = _capacity;
}

void COD_ActiveAvoid::Parse(DES_Section* _section)
{
    // A re-parsed avoider never keeps the node it ignored before.
    m_ignore.Set(nullptr);

    char description[64];
    _section->GetString("Description", description, sizeof(description));
    const AvoiderClass* avoider = nullptr;
    // The names in the table are distinct, so at most one row matches even though the loop does
    // not stop early.
    for (const AvoiderClass& entry : AVOIDER_CLASSES) {
        if (strcmp(description, entry.name) == 0)
            avoider = &entry;
    }
    if (avoider == nullptr)
        OS_Fatal("COD_ActiveAvoid::Parse", "Illegal Description Type");
    m_sizeClass = avoider->sizeClass;
    m_avoidedClassCount = avoider->avoidedCount;
    // Entries past avoidedCount are zeroed, so no class from an earlier parse remains;
    // NoteObstacle reads only the first m_avoidedClassCount entries.
    for (s32 i = 0; i < COD_SIZE_CLASS_COUNT; ++i)
        m_avoidedClasses[i] = i < avoider->avoidedCount ? avoider->avoided[i] : 0;
    m_ground = avoider->ground;

    const s32 capacity = COD_ReadCapacity(_section, "NumOfMaximalAvoidanceObjects", COD_AVOID_MAX_OBSTACLES);
    s32 objects = 0;
    _section->GetS32("ObjectAvoidanceActive", &objects);
    s32 terrain = 0;
    _section->GetS32("TerrainAvoidanceActive", &terrain);
    f32 lookAhead = 0.0f;
    _section->GetFloat("LookAheadDistance", &lookAhead);
    f32 radius = 0.0f;
    _section->GetFloat("AvoidanceRadius", &radius);
    f32 ratio = 0.0f;
    _section->GetFloat("AvoidanceRatio", &ratio);
    f32 climb = 0.0f;
    _section->GetFloat("MaxClimbeAngle", &climb);

    m_avoidanceFlags = 0;
    if (objects != 0)
        m_avoidanceFlags |= COD_AVOID_OBJECTS;
    if (terrain != 0)
        m_avoidanceFlags |= COD_AVOID_TERRAIN;
    m_lookAheadDistance = Clamp(lookAhead, 0.0f, COD_AVOID_MAX_LOOK_AHEAD);
    // A negative radius, or NaN, becomes 0.
    m_avoidanceRadius = radius >= 0.0f ? radius : 0.0f;
    m_avoidanceRatio = Clamp(ratio, -COD_AVOID_MAX_RATIO, COD_AVOID_MAX_RATIO);
    const f32 angle = Clamp(climb, 0.0f, 90.0f);
    f32 cosine = 0.0f;
    // The sine of 90 minus the angle equals the cosine of the angle, and the cosine output is
    // discarded. Example: a 30-degree limit gives sin 60° ≈ 0.866.
    MAT_SinCos((90.0f - angle) * MAT_PI / 180.0f, m_climbLimit, cosine);

    const DES_SizedBy sized(*_section, "NumOfMaximalAvoidanceObjects", capacity);
    AllocateObstacles(capacity);
}

void COD_ActiveAvoid::Clone(const COD_ActiveAvoid& _source)
{
    m_type = _source.m_type;
    m_transform = _source.m_transform;
    m_tree = _source.m_tree;
    m_owner = _source.m_owner;
    m_sizeClass = _source.m_sizeClass;
    // The copy starts unregistered and gets its own entry when it is added.
    m_entryId = -1;
    m_goal = _source.m_goal;
    m_ignore.Set(nullptr);
    m_correctedGoal = _source.m_correctedGoal;
    m_resultFlag = _source.m_resultFlag;
    m_avoidanceFlags = _source.m_avoidanceFlags;
    m_lookAheadDistance = _source.m_lookAheadDistance;
    m_avoidanceRadius = _source.m_avoidanceRadius;
    m_avoidanceRatio = _source.m_avoidanceRatio;
    // The copy gets fresh arrays of the source's capacity with nothing noted, so it never shares
    // the source's arrays.
    AllocateObstacles(_source.m_maxObstacles);
    for (s32 i = 0; i < COD_SIZE_CLASS_COUNT; ++i)
        m_avoidedClasses[i] = _source.m_avoidedClasses[i];
    m_avoidedClassCount = _source.m_avoidedClassCount;
    m_listPosition = -1;  // a copied position would let the handler mistake the copy for the source
    m_ground = _source.m_ground;
    m_climbLimit = _source.m_climbLimit;
}

void COD_ActiveAvoid::GetBox(MAT_AABox& _box) const
{
    _box.m_min.SetAll(-m_lookAheadDistance);
    _box.m_max.SetAll(m_lookAheadDistance);
}

void COD_ActiveAvoid::NoteObstacle(COD_PassiveAvoid* _obstacle)
{
    const NOD_Node* ignored = static_cast<const NOD_Node*>(m_ignore.Get());
    // The ignore test runs before the class test, so an ignored body is skipped whatever its
    // class.
    if (ignored != nullptr && COD_HasBodyAncestor(_obstacle->m_owner, ignored))
        return;
    bool avoided = false;
    for (s32 i = 0; i < m_avoidedClassCount; ++i)
        avoided = avoided || m_avoidedClasses[i] == _obstacle->m_sizeClass;
    // Once the list is full, later obstacles are dropped; which ones stay depends on the order of
    // the callbacks.
    if (!avoided || m_notedCount >= m_maxObstacles)
        return;
    m_obstacleTransforms[m_notedCount] = _obstacle->m_transform;
    m_obstacleTrees[m_notedCount] = _obstacle->m_tree;
    ++m_notedCount;
}

void COD_ActiveAvoid::ClearResults() { m_notedCount = 0; }

// Skips an obstacle without a transform or tree, and one whose origin lies beyond NEAR_FACTOR
// times (root half-extent length plus radius); for example, a half-extent length of 2 and a radius
// of 1 give a cutoff of 15. The root box's local frame (its centre and three axes) is composed
// with the obstacle's transform, so the caller gets the box in world space.
s32 COD_ActiveAvoid::PlaceObstacle(s32 _index, const MAT_Vector3& _position, f32 _radius, MAT_Matrix34& _frame,
                                   MAT_Vector3& _halfExtents) const
{
    const MAT_Matrix34* transform = m_obstacleTransforms[_index];
    const COS_OBBS_TreeNode* root = Root(m_obstacleTrees[_index]);
    if (transform == nullptr || root == nullptr)
        return 0;
    if ((transform->t - _position).Length() > NEAR_FACTOR * (root->halfExtents.Length() + _radius))
        return 0;
    MAT_Matrix34 box;
    box.SetFromVectors(root->boxCentre, root->axes[0], root->axes[1], root->axes[2]);
    _frame = transform->Compose(box);
    _halfExtents = root->halfExtents;
    return 1;
}

// Starts from the straight segment toward the goal. Each iteration first sweeps that segment
// against the cluster of all boxes hit so far, giving a base push v and a bent segment. It then
// sweeps the bent segment against each nearby obstacle, collecting pushes into a box whose min and
// max keep the most negative and most positive push per axis. The candidate goal is checked with a
// thinner sphere, and an iteration that is blocked starts again with the grown cluster.
s32 COD_ActiveAvoid::AvoidObjects(const MAT_Vector3& _position, f32 _length, f32 _distance, f32 _radius, f32 _ratio,
                                  MAT_Vector3& _correction) const
{
    _correction = MAT_Vector3();
    const MAT_Segment first = Along(_position, m_goal - _position, _length);
    // A zero-length start leaves the zeroed correction and reports no hit.
    if (!HasLength(first))
        return 0;

    // Every obstacle hit so far, as one oriented box.
    bool clustered = false;
    MAT_Matrix34 clusterFrame;
    MAT_Vector3 clusterExtents;

    MAT_Segment segment = first;
    MAT_AABox corrections;
    MAT_Vector3 v;
    s32 hit = 0;
    for (s32 iteration = 0; iteration < COD_AVOID_MAX_ITERATIONS; ++iteration) {
        corrections.m_min = MAT_Vector3();
        corrections.m_max = MAT_Vector3();
        v = MAT_Vector3();
        bool blocked = false;
        hit = 0;

        MAT_SweptResult result;
        // The cluster is swept with the unbent first segment over the full distance to the goal,
        // not the look-ahead length.
        if (clustered && MAT_SweptBoxTest(first, _radius, _distance, clusterFrame, clusterExtents, _ratio, result)) {
            v = result.m_direction * result.m_value;
            hit = 1;
            segment = Along(_position, (m_goal + v) - _position, _length);
        }

        for (s32 i = 0; i < m_notedCount && !blocked; ++i) {
            MAT_Matrix34 frame;
            MAT_Vector3 halfExtents;
            if (!PlaceObstacle(i, _position, _radius, frame, halfExtents))
                continue;
            if (!HasLength(segment) || !MAT_SweptBoxTest(segment, _radius, _length, frame, halfExtents, _ratio, result))
                continue;
            const MAT_Vector3 k = result.m_direction * result.m_value;
            // A push against one already taken: no way round on this side.
            if (Opposes(k, corrections.m_min, OPPOSED_PRODUCT) || Opposes(k, corrections.m_max, OPPOSED_PRODUCT) ||
                Opposes(k, v, OPPOSED_PRODUCT))
                blocked = true;
            else
                corrections.Extend(k);
            // Grows the cluster box in place so it also covers this obstacle's box.
            if (clustered) {
                MAT_SweptOrientedBoxTest(clusterFrame, clusterExtents, frame, halfExtents, clusterFrame,
                                         clusterExtents);
            } else {
                clusterFrame = frame;
                clusterExtents = halfExtents;
                clustered = true;
            }
            hit = 1;
        }

        if (hit && !blocked) {
            // Example: pushes (2,0,0) and (-1,1,0) give corrections min (-1,0,0) and max (2,1,0);
            // with v zero, the goal moves by (1,1,0).
            const MAT_Vector3 goal = ((m_goal + v) + corrections.m_min) + corrections.m_max;
            segment = Along(_position, goal - _position, _length);
            for (s32 i = 0; i < m_notedCount && !blocked && HasLength(segment); ++i) {
                MAT_Matrix34 frame;
                MAT_Vector3 halfExtents;
                if (PlaceObstacle(i, _position, _radius, frame, halfExtents) &&
                    MAT_SweptSphereBoxTest(segment, CHECK_RADIUS * _radius, frame, halfExtents))
                    blocked = true;
            }
        }
        // Also reached when nothing was hit. After the last allowed iteration, the correction of
        // that iteration is returned even though it is still blocked.
        if (!blocked)
            break;
    }
    _correction = (v + corrections.m_min) + corrections.m_max;
    // Reports the hit state of the final iteration only.
    return hit;
}

s32 COD_ActiveAvoid::Predict(MRT_TerrainCell* _cell)
{
    // Without a transform there is no position: there is no result, and the noted list is dropped.
    if (m_transform == nullptr) {
        m_resultFlag = 0;
        m_notedCount = 0;
        return 0;
    }
    const MAT_Vector3 position = m_transform->t;
    const f32 distance = (position - m_goal).Length();
    // The look-ahead shrinks to the remaining distance, so the segment never passes the goal.
    const f32 length = m_lookAheadDistance < distance ? m_lookAheadDistance : distance;
    // Only ground avoiders stop here; a free avoider at its goal goes on, and its zero-length
    // segments find nothing.
    if (m_ground && distance <= MAT_EPSILON) {
        // Standing at its goal: nothing to steer for.
        m_resultFlag = 0;
        m_notedCount = 0;
        return 0;
    }

    const COS_OBBS_TreeNode* root = Root(m_tree);
    // The avoidance radius scales the cross-section of the own root box. Example: half extents
    // (4,1,2) give a cross-section (0,1,2) of length √5 ≈ 2.24, and a ratio of 1.5 makes the
    // radius about 3.35.
    const f32 radius = m_avoidanceRadius * (root != nullptr ? CrossSection(root->halfExtents).Length() : 0.0f);
    const MRT_Terrain* terrain = _cell != nullptr ? _cell->terrain : nullptr;
    const bool objects = (m_avoidanceFlags & COD_AVOID_OBJECTS) != 0;
    const bool ground = (m_avoidanceFlags & COD_AVOID_TERRAIN) != 0;

    MAT_Vector3 a;
    s32 objectHit = 0;
    if (objects)
        objectHit = AvoidObjects(position, length, distance, radius, m_ground ? FLAT_RATIO : m_avoidanceRatio, a);

    MAT_Vector3 b;
    s32 terrainHit = 0;
    // Free avoiders probe the whole look-ahead with ProbeLowered. Ground avoiders probe only when
    // no obstacle was hit, using ProbeRaised and the climb limit.
    if (ground && !m_ground) {
        const MAT_Segment probe = Along(position, (m_goal - position) + a, length);
        terrainHit = ProbeLowered(terrain, probe, radius, distance, m_avoidanceRatio, b);
    } else if (ground && !objectHit) {
        // Example: a root radius of 3 gives a reach of 12, so a look-ahead of 50 is shortened to
        // 12.
        const f32 reach = GROUND_REACH * (root != nullptr ? root->sphere.m_radius : 0.0f);
        const MAT_Segment probe = Along(position, (m_goal - position) + a, length < reach ? length : reach);
        terrainHit = ProbeRaised(terrain, probe, radius, distance, m_climbLimit, b);
    }

    // Obstacles and ground pulling opposite ways would cancel out: go round the obstacles
    // sideways only and straight up over the ground instead.
    if (!m_ground && objects && ground && Opposes(a, b, 0.0f)) {
        a = MAT_Vector3();
        b = MAT_Vector3();
        objectHit = AvoidObjects(position, length, distance, radius, FLAT_RATIO, a);
        const MAT_Segment probe = Along(position, (m_goal - position) + a, length);
        terrainHit = ProbeLowered(terrain, probe, radius, distance, RETRY_WEIGHT, b);
    }

    // The owner reads this goal and the flag; both stay as they are until the next Predict.
    m_correctedGoal = (m_goal + b) + a;
    m_resultFlag = objectHit || terrainHit ? 1 : 0;
    m_notedCount = 0;
    return m_resultFlag;
}
