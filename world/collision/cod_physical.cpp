/*
 * Collision descriptions for vessels, players, generic objects, bullets, torpedoes and the camera,
 * with their per-step responses. Each step runs BeginStep to clear flags and accumulators, then
 * pairwise Collide calls and CollideTerrain calls, which extend per-axis min/max boxes or note the
 * nearest hit along a path. EndStep runs at most once per step; it turns the boxes into a
 * velocity, displacement or push-out, or records a shot on the body that was hit. For a vessel
 * pair, kind, root radius and list position decide which side acts, and a two-body response writes
 * both bodies' boxes from that one call. Collision trees come from the current tree cache and are
 * reference-counted through ShareTree and ReleaseTree; test statistics go to a counters object
 * that SetCounters can replace.
 */
#include "cod_physical.h"

#include <new>

#include "cod_owner.h"
#include "cos_contacttest.h"
#include "cos_obbs_local.h"
#include "cos_obbs_tree.h"
#include "cos_obbs_treecache.h"
#include "des_file.h"
#include "mem_alloc.h"
#include "mrt_terrain.h"
#include "nod_node.h"
#include "os_fatal.h"

RTI_IMPLEMENT_CLASS(COD_Physical, "RTI_Class")

namespace
{
// Root radii within this tolerance count as equal, and the list position then decides which body
// responds.
constexpr f32 EQUAL_RADII = 1.1920929e-7f;

// The longest tree name a description may give, with room to spare: the cache judges it.
constexpr u32 TREE_NAME_BUFFER = 260;

COS_CollisionTreeCounters s_ownCounters;
// Points at the file's own counters until SetCounters supplies others; passing null restores the
// own counters.
COS_CollisionTreeCounters* s_counters = &s_ownCounters;

// How Touch answers a contact: against an unmoving other, relative to a moving other's velocity,
// or by sharing the response between both bodies by mass.
enum Response : s32
{
    RESPOND_FIXED = 0,
    RESPOND_MOVING = 1,
    RESPOND_TWO_BODY = 2,
};

template <class T>
T* AllocPlain(s32 _count, const char* _where)
{
    // Raw memory with no constructors run, or null for a count of zero or less; the byte count is
    // multiplied in u32.
    return _count > 0 ? (T*)MEM_AllocOrDie((u32)_count * (u32)sizeof(T), _where) : nullptr;
}

// A negative capacity from a description file counts as none.
s32 Capacity(s32 _value) { return _value < 0 ? 0 : _value; }

COS_OBBS_Tree_Cache& TreeCache(const char* _where)
{
    COS_OBBS_Tree_Cache* cache = COS_OBBS_Tree_Cache::GetCurrent();
    // A missing cache is fatal, so ReadTree never continues without one.
    if (cache == nullptr)
        OS_Fatal(_where, "no collision tree cache");
    return *cache;
}

COS_OBBS_Tree* ReadTree(DES_Section* _section, const char* _where)
{
    char name[TREE_NAME_BUFFER];
    _section->GetString("CollisionDescription", name, sizeof(name));
    // The name goes into a fixed buffer, and the cache decides whether it names a valid tree.
    return TreeCache(_where).AllocateTree(name);
}

// Gives back a tree reference the description holds; a cache that is already gone took its
// trees with it.
void ReleaseTree(COS_OBBS_Tree*& _tree, s32& _owns)
{
    // Always ends with the pointer null and ownership cleared, whether or not a reference was
    // given back.
    if (_tree != nullptr && _owns != 0 && COS_OBBS_Tree_Cache::GetCurrent() != nullptr)
        COS_OBBS_Tree_Cache::GetCurrent()->ReleaseTree(_tree);
    _tree = nullptr;
    _owns = 0;
}

COS_OBBS_Tree* ShareTree(COS_OBBS_Tree* _tree)
{
    // Adds a reference only when a cache exists; callers then mark the tree owned so that
    // ReleaseTree gives it back.
    if (_tree != nullptr && COS_OBBS_Tree_Cache::GetCurrent() != nullptr)
        COS_OBBS_Tree_Cache::GetCurrent()->AddRef(_tree);
    return _tree;
}

NOD_Node* Target(const RTI_Pointer& _pointer) { return static_cast<NOD_Node*>(_pointer.Get()); }

// What a bullet or torpedo can hit: bodies with trees, never bullets or the camera.
bool IsShotTarget(s32 _kind)
{
    return _kind == COD_KIND_PLAYER || _kind == COD_KIND_FREE_BODY || _kind == COD_KIND_GROUND_BODY ||
           _kind == COD_KIND_GENERIC || _kind == COD_KIND_TORPEDO;
}

// No zero check; RespondTwoBody makes sure the total mass is positive before calling.
MAT_Vector3 Divide(const MAT_Vector3& _v, f32 _s) { return MAT_Vector3(_v.x / _s, _v.y / _s, _v.z / _s); }

// The contact vector of body _a against the tree of _other; 0 without contact.
s32 ContactWith(const COS_OBBS_Tree* _a, const MAT_Matrix34* _frameA, COD_Physical& _other, f32 _margin,
                MAT_Vector3& _d, MAT_Vector3& _n)
{
    // Any missing tree or frame means no contact. Otherwise the overlap box from COS_ContactTest
    // becomes a displacement _d and a normal _n.
    const COS_OBBS_Tree* b = _other.GetCollisionTree();
    const MAT_Matrix34* frameB = _other.GetTransform();
    if (_a == nullptr || _frameA == nullptr || b == nullptr || frameB == nullptr)
        return 0;
    MAT_AABox box;
    if (!COS_ContactTest(*_a, *b, *_frameA, *frameB, _margin, box, COD_Physical::GetCounters()))
        return 0;
    COS_ContactVector(box, _d, _n);
    return 1;
}

// The path of a bullet or torpedo against the tree of _other; 1 with where it hit.
s32 PathHits(const MAT_Segment& _segment, COD_Physical& _other, s32& _triangle, MAT_Vector3& _point, f32& _fraction)
{
    const COS_OBBS_Tree* tree = _other.GetCollisionTree();
    const MAT_Matrix34* frame = _other.GetTransform();
    if (tree == nullptr || frame == nullptr)
        return 0;
    // Nonzero on a hit, with the triangle index, the point and the fraction along the segment.
    return tree->IntersectSegment(_segment, *frame, _triangle, _point, _fraction, COD_Physical::GetCounters());
}

// The path against the ground, taken only when it meets the ground before _nearest; no
// terrain loaded yet is no ground.
s32 GroundHitBefore(const MRT_TerrainCell* _cell, const MAT_Segment& _segment, f32 _nearest, MAT_Vector3& _point,
                    MAT_Triangle& _triangle)
{
    if (_cell == nullptr || _cell->terrain == nullptr)
        return 0;
    f32 fraction = 0.0f;
    MAT_Triangle triangle;
    // The negated test also rejects NaN, and a ground hit at the same fraction as a body loses to
    // the body. Example: a body hit at 0.4 hides a ground hit at 0.6.
    if (!_cell->terrain->IntersectSegment(_segment.m_origin, _segment.m_end, fraction, triangle) ||
        !(fraction < _nearest))
        return 0;
    _point = _segment.m_origin + _segment.m_delta * fraction;
    _triangle = triangle;
    return 1;
}

// A tree against the ground with a fresh box; 1 with the contact vector.
s32 GroundContact(const COS_OBBS_Tree* _tree, const MAT_Matrix34* _frame, const MRT_TerrainCell* _cell,
                  MAT_Triangle* _triangles, s32 _capacity, f32 _margin, MAT_Vector3& _d, MAT_Vector3& _n)
{
    if (_tree == nullptr || _frame == nullptr || _cell == nullptr || _triangles == nullptr || _capacity <= 0)
        return 0;
    MAT_AABox box;
    // Copied into locals because CollideTerrain takes the capacity and margin by pointer.
    const s32 capacity = _capacity;
    const f32 margin = _margin;
    if (!_tree->CollideTerrain(_cell, *_frame, &capacity, _triangles, &margin, box, COD_Physical::GetCounters()))
        return 0;
    COS_ContactVector(box, _d, _n);
    return 1;
}
}  // namespace

// Returns 1 for any hit, even one farther than the stored nearest; only a nearer hit replaces the
// stored one.
s32 COD_NearestHit::Note(const MAT_Segment& _segment, COD_Physical* _other)
{
    s32 hitTriangle = -1;
    MAT_Vector3 hitPoint;
    f32 hitFraction = 0.0f;
    if (!PathHits(_segment, *_other, hitTriangle, hitPoint, hitFraction))
        return 0;
    if (hitFraction < fraction) {
        description = _other;
        fraction = hitFraction;
        point = hitPoint;
        triangle = hitTriangle;
    }
    return 1;
}

// Needs a non-null description, which both callers check first. The target's contact flag is set
// only when its shot list had room.
void COD_NearestHit::RecordShot(NOD_Node* _shooter) const
{
    COD_PhysicalShotHits* hits = description->GetShotHits();
    if (hits != nullptr && hits->Record(fraction, _shooter, point, triangle))
        description->m_contactFlag = 1;
}

// ---------------------------------------------------------------------------------------------
// Contact and shot-hit lists

void COD_PhysicalContacts::Allocate(s32 _capacity)
{
    Free();
    capacity = Capacity(_capacity);
    // A negative capacity becomes 0. The array comes from new[], so each pointer is constructed,
    // and Free matches it with delete[].
    bodies = capacity > 0 ? new RTI_Pointer[(size_t)capacity] : nullptr;
}

void COD_PhysicalContacts::Free()
{
    delete[] bodies;
    bodies = nullptr;
    count = 0;
    capacity = 0;
}

// Does no bounds check; Touch checks HasRoom on both lists before appending.
void COD_PhysicalContacts::Append(NOD_Node* _body) { bodies[count++].Set(_body); }

void COD_PhysicalShotHits::Allocate(s32 _capacity)
{
    Free();
    capacity = Capacity(_capacity);
    points = AllocPlain<MAT_Vector3>(capacity, "COD_PhysicalShotHits::Allocate()");
    // Points are constructed in place on raw memory. Triangles and fractions stay uninitialised
    // until Record writes them.
    for (s32 i = 0; i < capacity; ++i)
        new (&points[i]) MAT_Vector3();
    triangles = AllocPlain<s32>(capacity, "COD_PhysicalShotHits::Allocate()");
    fractions = AllocPlain<f32>(capacity, "COD_PhysicalShotHits::Allocate()");
    shooters = capacity > 0 ? new RTI_Pointer[(size_t)capacity] : nullptr;
}

void COD_PhysicalShotHits::Free()
{
    // Shooters came from new[] and are deleted that way; the other arrays came from MEM_AllocOrDie
    // and go back through MEM_Free.
    delete[] shooters;
    MEM_Free(fractions);
    MEM_Free(triangles);
    MEM_Free(points);
    shooters = nullptr;
    fractions = nullptr;
    triangles = nullptr;
    points = nullptr;
    count = 0;
    capacity = 0;
}

s32 COD_PhysicalShotHits::Record(f32 _fraction, NOD_Node* _shooter, const MAT_Vector3& _point, s32 _triangle)
{
    // A full list drops the hit and returns 0, so the caller leaves the target's contact flag
    // alone.
    if (count >= capacity)
        return 0;
    fractions[count] = _fraction;
    shooters[count].Set(_shooter);
    points[count] = _point;
    triangles[count] = _triangle;
    ++count;
    return 1;
}

namespace
{
// The contact and shot-hit lists of a description read from _section, each made while its
// count is the one a block that cannot be had names (both counts are read before either list).
void AllocateLists(const DES_Section& _section, COD_PhysicalContacts& _contacts, s32 _collisions,
                   COD_PhysicalShotHits& _shotHits, s32 _shotHitCount)
{
    {
        // The inner block ends the first sized-by scope before the second one starts, so each list
        // is allocated under its own key.
        const DES_SizedBy sized(_section, "MaxNumOfCollisions", _collisions);
        _contacts.Allocate(_collisions);
    }
    const DES_SizedBy sized(_section, "MaxNumOfShotHits", _shotHitCount);
    _shotHits.Allocate(_shotHitCount);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The base

COD_Physical::~COD_Physical() = default;

// The base does nothing and has no tree, transform or lists, so ContactWith and PathHits never
// find contact with a base-only description.
void COD_Physical::Collide(COD_Physical*, const SIM_Clock&) {}

void COD_Physical::EndStep() {}

void COD_Physical::BeginStep() {}

void COD_Physical::CollideTerrain(MRT_TerrainCell*, MAT_Triangle*, s32, const SIM_Clock&) {}

COS_OBBS_Tree* COD_Physical::GetCollisionTree() const { return nullptr; }

const MAT_Matrix34* COD_Physical::GetTransform() const { return nullptr; }

COD_PhysicalContacts* COD_Physical::GetContacts() { return nullptr; }

COD_PhysicalShotHits* COD_Physical::GetShotHits() { return nullptr; }

COD_Physical_Vessel* COD_Physical::GetVessel() { return nullptr; }

// Copies the shared base state; the list position is not copied.
void COD_Physical::CopyFrom(const COD_Physical& _source)
{
    m_kind = _source.m_kind;
    m_owner = _source.m_owner;
    m_active = _source.m_active;
    m_activeFlag = _source.m_activeFlag;
    m_restitution = _source.m_restitution;
    m_contactFlag = _source.m_contactFlag;
    m_endStepDone = _source.m_endStepDone;
}

void COD_Physical::SetCollisionSwitch(u32 _kind, u32 _on)
{
    // Kind 0 sets m_active, reduced to 0 or 1; any other kind stores _on as given in m_activeFlag.
    if (_kind == 0)
        m_active = _on != 0 ? 1 : 0;
    else
        m_activeFlag = (s32)_on;
}

void COD_Physical::SetCounters(COS_CollisionTreeCounters* _counters)
{
    s_counters = _counters != nullptr ? _counters : &s_ownCounters;
}

COS_CollisionTreeCounters& COD_Physical::GetCounters() { return *s_counters; }

// ---------------------------------------------------------------------------------------------
// Vessels

COD_Physical_Vessel::COD_Physical_Vessel() { m_kind = COD_KIND_FREE_BODY; }

COD_Physical_Vessel::~COD_Physical_Vessel()
{
    m_contacts.Free();
    m_shotHits.Free();
    ReleaseTree(m_tree, m_ownsTree);
}

void COD_Physical_Vessel::Parse(DES_Section* _section, f32 _margin)
{
    _section->GetS32("Active", &m_active);
    m_activeFlag = m_active != 0 ? 1 : 0;
    _section->GetFloat("Restitution", &m_restitution);
    _section->GetFloat("Mass", &m_mass);
    const s32 collisions = COD_ReadCapacity(_section, "MaxNumOfCollisions", COD_PhysicalContacts::LIMIT);
    const s32 shotHits = COD_ReadCapacity(_section, "MaxNumOfShotHits", COD_PhysicalShotHits::LIMIT);
    // The new tree is acquired before the old one is released, so when the cache returns the same
    // tree its count does not fall to zero in between.
    COS_OBBS_Tree* tree = ReadTree(_section, "COD_Physical_Vessel::Parse()");
    ReleaseTree(m_tree, m_ownsTree);
    m_tree = tree;
    m_ownsTree = 1;
    m_maxCollisions = collisions;
    m_maxShotHits = shotHits;
    AllocateLists(*_section, m_contacts, collisions, m_shotHits, shotHits);
    // The margin comes from the caller, not from the section.
    m_margin = _margin;
}

void COD_Physical_Vessel::Clone(const COD_Physical_Vessel& _source)
{
    CopyFrom(_source);
    m_transform = _source.m_transform;
    m_velocity = _source.m_velocity;
    m_mass = _source.m_mass;
    m_margin = _source.m_margin;
    m_ignore.Set(nullptr);
    m_collisionVelocity = _source.m_collisionVelocity;
    m_collisionDisplacement = _source.m_collisionDisplacement;
    m_terrainContact = _source.m_terrainContact;
    ReleaseTree(m_tree, m_ownsTree);
    // The clone shares the source's tree with an added reference and gets fresh, empty lists of
    // the same capacities.
    m_tree = ShareTree(_source.m_tree);
    m_ownsTree = m_tree != nullptr ? 1 : 0;
    m_maxShotHits = _source.m_maxShotHits;
    m_maxCollisions = _source.m_maxCollisions;
    m_contacts.Allocate(m_maxCollisions);
    m_shotHits.Allocate(m_maxShotHits);
    m_velocityBox = _source.m_velocityBox;
    m_displacementBox = _source.m_displacementBox;
}

f32 COD_Physical_Vessel::GetRootRadius() const
{
    // 0 without a tree, so a body without a tree counts as the smallest in radius comparisons.
    return m_tree != nullptr && m_tree->nodeCount > 0 ? m_tree->nodes[0].sphere.m_radius : 0.0f;
}

bool COD_Physical_Vessel::MayTouch(COD_Physical& _other) const
{
    // Both sides must collide with objects. The pair is also dropped when the other owner descends
    // from this body's ignored node, or this owner descends from the other vessel's ignored node.
    if (!CollidesWithObjects() || !_other.CollidesWithObjects())
        return false;
    if (COD_HasBodyAncestor(_other.m_owner, Target(m_ignore)))
        return false;
    const COD_Physical_Vessel* other = _other.GetVessel();
    return other == nullptr || !COD_HasBodyAncestor(m_owner, Target(other->m_ignore));
}

bool COD_Physical_Vessel::RespondsBefore(const COD_Physical& _other) const
{
    // The list position is unique among registered descriptions and the same in every run.
    return m_listPosition < _other.m_listPosition;
}

void COD_Physical_Vessel::Touch(COD_Physical& _other, f32 _margin, s32 _response)
{
    MAT_Vector3 d;
    MAT_Vector3 n;
    if (!ContactWith(m_tree, m_transform, _other, _margin, d, n))
        return;
    // When either list is full, the contact is dropped completely: no flag, no list entry and no
    // response on either side.
    COD_PhysicalContacts* others = _other.GetContacts();
    if (!m_contacts.HasRoom() || others == nullptr || !others->HasRoom())
        return;
    m_contactFlag = 1;
    _other.m_contactFlag = 1;
    m_contacts.Append(_other.m_owner);
    others->Append(m_owner);
    COD_Physical_Vessel* vessel = _other.GetVessel();
    // A contact with something that is not a vessel is always answered as fixed.
    if (_response == RESPOND_FIXED || vessel == nullptr)
        RespondFixed(d, n);
    else if (_response == RESPOND_MOVING)
        RespondMoving(*vessel, d, n);
    else
        RespondTwoBody(*vessel, d, n);
}

void COD_Physical_Vessel::Collide(COD_Physical* _other, const SIM_Clock&)
{
    if (!MayTouch(*_other))
        return;
    const COD_Physical_Vessel* vessel = _other->GetVessel();
    switch (_other->m_kind) {
    // Between two free bodies the smaller root radius acts, for example radius 2 against 5, and
    // near-equal radii fall back to the list position, so only one of the two calls responds for
    // both. A ground body meeting a free body returns here, which leaves that pair to the free
    // body's call.
    case COD_KIND_FREE_BODY: {
        if (m_kind != COD_KIND_FREE_BODY || vessel == nullptr)
            return;
        const f32 difference = GetRootRadius() - vessel->GetRootRadius();
        const bool responds =
            (difference <= EQUAL_RADII && difference >= -EQUAL_RADII) ? RespondsBefore(*_other) : difference < 0.0f;
        if (responds)
            Touch(*_other, m_margin + vessel->m_margin, RESPOND_TWO_BODY);
        return;
    }
    case COD_KIND_GROUND_BODY:
        if (vessel == nullptr)
            return;
        if (m_kind == COD_KIND_FREE_BODY)
            Touch(*_other, m_margin + vessel->m_margin, RESPOND_MOVING);
        else if (m_kind == COD_KIND_GROUND_BODY && GetRootRadius() - vessel->GetRootRadius() <= EQUAL_RADII)
            Touch(*_other, m_margin + vessel->m_margin, RESPOND_TWO_BODY);
        return;
    case COD_KIND_GENERIC:
        // Generic objects use this body's margin alone.
        Touch(*_other, m_margin, RESPOND_FIXED);
        return;
    default:
        return;
    }
}

void COD_Physical_Player::Collide(COD_Physical* _other, const SIM_Clock&)
{
    // Cameras are ignored. Against a free body the player always acts, and player pairs are
    // settled like free-body pairs.
    if (_other->m_kind == COD_KIND_CAMERA || !MayTouch(*_other))
        return;
    const COD_Physical_Vessel* vessel = _other->GetVessel();
    switch (_other->m_kind) {
    case COD_KIND_PLAYER: {
        if (vessel == nullptr)
            return;
        const f32 difference = GetRootRadius() - vessel->GetRootRadius();
        const bool responds =
            (difference <= EQUAL_RADII && difference >= -EQUAL_RADII) ? RespondsBefore(*_other) : difference < 0.0f;
        if (responds)
            Touch(*_other, m_margin + vessel->m_margin, RESPOND_TWO_BODY);
        return;
    }
    case COD_KIND_FREE_BODY:
        if (vessel != nullptr)
            Touch(*_other, m_margin + vessel->m_margin, RESPOND_TWO_BODY);
        return;
    case COD_KIND_GROUND_BODY:
        if (vessel != nullptr)
            Touch(*_other, m_margin + vessel->m_margin, RESPOND_MOVING);
        return;
    case COD_KIND_GENERIC:
        Touch(*_other, m_margin, RESPOND_FIXED);
        return;
    default:
        return;
    }
}

void COD_Physical_Vessel::RespondFixed(const MAT_Vector3& _d, const MAT_Vector3& _n)
{
    const MAT_Vector3 v = GetVelocity();
    // Reflects the velocity along the normal with restitution e: v - (1+e)(v·n)n. Example:
    // v=(0,-2,0), n=(0,1,0), e=0.5 give s=-3 and a new velocity of (0,1,0).
    const f32 s = (1.0f + m_restitution) * v.Dot(_n);
    m_velocityBox.Extend(v - _n * s);
    m_displacementBox.Extend(_d);
}

void COD_Physical_Vessel::RespondMoving(COD_Physical_Vessel& _other, const MAT_Vector3& _d, const MAT_Vector3& _n)
{
    const MAT_Vector3 vB = _other.GetVelocity();
    const MAT_Vector3 relative = GetVelocity() - vB;
    // The same reflection in the other body's frame, with the other's velocity added back; only
    // this body's boxes change.
    const f32 s = (1.0f + m_restitution) * relative.Dot(_n);
    m_velocityBox.Extend(vB + relative - _n * s);
    m_displacementBox.Extend(_d);
}

void COD_Physical_Vessel::RespondTwoBody(COD_Physical_Vessel& _other, const MAT_Vector3& _d, const MAT_Vector3& _n)
{
    f32 mA = m_mass;
    f32 mB = _other.m_mass;
    f32 total = mA + mB;
    // The negated test also catches NaN masses.
    if (!(total > 0.0f)) {
        // Two massless bodies (decoys answer 0.0): share like two equal light bodies rather
        // than divide by zero.
        mA = 1.0f;
        mB = 1.0f;
        total = 2.0f;
    }
    const MAT_Vector3 vA = GetVelocity();
    const MAT_Vector3 vB = _other.GetVelocity();
    const MAT_Vector3 momentum = vA * mA + vB * mB;
    const MAT_Vector3 relative = vA - vB;
    const f32 s = (1.0f + m_restitution) * relative.Dot(_n);
    const MAT_Vector3 t = relative - _n * s;
    // Momentum is kept. Example: unit masses, vA=(2,0,0), vB=0, n=(1,0,0) and e=1 give t=(-2,0,0),
    // so A ends at 0 and B at (2,0,0). The displacement is split by mass: A moves d·mB/M and B
    // moves -d·mA/M.
    m_velocityBox.Extend(Divide(momentum + t * mB, total));
    m_displacementBox.Extend(_d * (mB / total));
    _other.m_velocityBox.Extend(Divide(momentum - t * mA, total));
    _other.m_displacementBox.Extend(_d * -(mA / total));
}

void COD_Physical_Vessel::CollideTerrain(MRT_TerrainCell* _cell, MAT_Triangle* _triangles, s32 _capacity,
                                         const SIM_Clock&)
{
    // Ground bodies never collide with the terrain here.
    if (!CollidesWithGround() || m_kind == COD_KIND_GROUND_BODY)
        return;
    MAT_Vector3 d;
    MAT_Vector3 n;
    if (!GroundContact(m_tree, m_transform, _cell, _triangles, _capacity, m_margin, d, n))
        return;
    m_contactFlag = 1;
    m_terrainContact = 1;
    RespondFixed(d, n);
}

void COD_Physical_Vessel::EndStep()
{
    // The guard makes repeated calls in one step keep the first result.
    if (m_endStepDone != 0)
        return;
    m_endStepDone = 1;
    // Per axis, the largest positive and the most negative responses are added together.
    m_collisionVelocity = m_velocityBox.m_min + m_velocityBox.m_max;
    m_collisionDisplacement = m_displacementBox.m_min + m_displacementBox.m_max;
}

void COD_Physical_Vessel::BeginStep()
{
    m_contactFlag = 0;
    m_endStepDone = 0;
    // Counts are reset without freeing, so capacities stay for the next step.
    m_contacts.count = 0;
    m_shotHits.count = 0;
    m_terrainContact = 0;
    m_velocityBox = MAT_AABox();
    m_displacementBox = MAT_AABox();
}

// ---------------------------------------------------------------------------------------------
// Generic objects

COD_Physical_Generic::COD_Physical_Generic()
{
    m_kind = COD_KIND_GENERIC;
    // Generic objects are active until a description says otherwise.
    m_active = 1;
    m_activeFlag = 1;
}

COD_Physical_Generic::~COD_Physical_Generic()
{
    m_contacts.Free();
    m_shotHits.Free();
    ReleaseTree(m_tree, m_ownsTree);
}

// Like a vessel's Parse, but without restitution, mass or margin.
void COD_Physical_Generic::Parse(DES_Section* _section)
{
    _section->GetS32("Active", &m_active);
    m_activeFlag = m_active != 0 ? 1 : 0;
    const s32 collisions = COD_ReadCapacity(_section, "MaxNumOfCollisions", COD_PhysicalContacts::LIMIT);
    const s32 shotHits = COD_ReadCapacity(_section, "MaxNumOfShotHits", COD_PhysicalShotHits::LIMIT);
    COS_OBBS_Tree* tree = ReadTree(_section, "COD_Physical_Generic::Parse()");
    ReleaseTree(m_tree, m_ownsTree);
    m_tree = tree;
    m_ownsTree = 1;
    m_maxCollisions = collisions;
    m_maxShotHits = shotHits;
    AllocateLists(*_section, m_contacts, collisions, m_shotHits, shotHits);
}

// Generic objects keep no response boxes, so only the flags and list counts are reset.
void COD_Physical_Generic::BeginStep()
{
    m_contactFlag = 0;
    m_endStepDone = 0;
    m_contacts.count = 0;
    m_shotHits.count = 0;
}

// ---------------------------------------------------------------------------------------------
// Bullets

COD_Physical_Bullet::COD_Physical_Bullet()
{
    m_kind = COD_KIND_BULLET;
    m_active = 1;
    m_activeFlag = 1;
    m_restitution = 0.0f;
}

void COD_Physical_Bullet::Parse(DES_Section* _section)
{
    _section->GetS32("Active", &m_active);
    // Unlike the other Parse methods, only exactly 1 switches the flag on.
    m_activeFlag = m_active == 1 ? 1 : 0;
}

void COD_Physical_Bullet::Collide(COD_Physical* _other, const SIM_Clock&)
{
    // A bullet takes part only with "Active" exactly 1.
    if (m_active != 1 || !_other->CollidesWithObjects() || !IsShotTarget(_other->m_kind))
        return;
    // Any body hit sets the flag, even when it is not the nearest.
    if (m_nearest.Note(m_segment, _other))
        m_contactFlag = 1;
}

void COD_Physical_Bullet::CollideTerrain(MRT_TerrainCell* _cell, MAT_Triangle*, s32, const SIM_Clock&)
{
    if (!CollidesWithGround())
        return;
    // Compares against the bodies noted so far only, so a body collided after this call cannot
    // hide this ground hit.
    if (!GroundHitBefore(_cell, m_segment, m_nearest.fraction, m_hitPoint, m_hitTriangle))
        return;
    m_terrainHit = 1;
    m_contactFlag = 1;
}

void COD_Physical_Bullet::EndStep()
{
    if (m_endStepDone != 0)
        return;
    m_endStepDone = 1;
    // A terrain hit wins over every body hit, and nothing is recorded on the body.
    if (m_terrainHit != 0 || m_contactFlag == 0 || m_nearest.description == nullptr)
        return;
    m_hitPoint = m_nearest.point;
    m_hitTriangleIndex = m_nearest.triangle;
    m_nearest.RecordShot(m_owner);
    // The bullet reports what it hit even when the target's list is full.
    const COS_OBBS_Tree* tree = m_nearest.description->GetCollisionTree();
    m_hitMesh = tree != nullptr ? tree->mesh : nullptr;
    // The index is range-checked, and the triangle is copied from the mesh vertices as stored,
    // without the target's transform.
    if (m_hitMesh != nullptr && m_nearest.triangle >= 0 && m_nearest.triangle < m_hitMesh->triangleCount) {
        const COS_MeshTriangle& source = m_hitMesh->triangles[m_nearest.triangle];
        m_hitTriangle.m_a = m_hitMesh->vertices[source.a];
        m_hitTriangle.m_b = m_hitMesh->vertices[source.b];
        m_hitTriangle.m_c = m_hitMesh->vertices[source.c];
        m_hitTriangle.m_normal = source.normal;
        m_hitTriangle.m_d = source.d;
    }
}

void COD_Physical_Bullet::BeginStep()
{
    m_contactFlag = 0;
    m_terrainHit = 0;
    m_endStepDone = 0;
    m_nearest.Clear();
}

// ---------------------------------------------------------------------------------------------
// Torpedoes

COD_PhysicalTorpedo::COD_PhysicalTorpedo()
{
    m_kind = COD_KIND_TORPEDO;
    // The shot list has a fixed capacity from construction, since Parse reads no list sizes.
    m_shotHits.Allocate(COD_TORPEDO_SHOT_HITS);
}

COD_PhysicalTorpedo::~COD_PhysicalTorpedo()
{
    m_shotHits.Free();
    ReleaseTree(m_tree, m_ownsTree);
}

void COD_PhysicalTorpedo::Parse(DES_Section* _section)
{
    _section->GetS32("Active", &m_active);
    m_activeFlag = m_active != 0 ? 1 : 0;
    COS_OBBS_Tree* tree = ReadTree(_section, "COD_PhysicalTorpedo::Parse()");
    ReleaseTree(m_tree, m_ownsTree);
    m_tree = tree;
    m_ownsTree = 1;
}

void COD_PhysicalTorpedo::Clone(const COD_PhysicalTorpedo& _source)
{
    CopyFrom(_source);
    m_segment = _source.m_segment;
    m_transform = _source.m_transform;
    m_ignore.Set(nullptr);
    // Fresh, empty list; the tree is shared further down with an added reference.
    m_shotHits.Allocate(COD_TORPEDO_SHOT_HITS);
    m_terrainHit = _source.m_terrainHit;
    m_hitPoint = _source.m_hitPoint;
    m_bodyHit = _source.m_bodyHit;
    m_hitTriangle = _source.m_hitTriangle;
    m_nearest = _source.m_nearest;
    ReleaseTree(m_tree, m_ownsTree);
    m_tree = ShareTree(_source.m_tree);
    m_ownsTree = m_tree != nullptr ? 1 : 0;
}

void COD_PhysicalTorpedo::Collide(COD_Physical* _other, const SIM_Clock&)
{
    if (!CollidesWithObjects() || !_other->CollidesWithObjects() || !IsShotTarget(_other->m_kind))
        return;
    // Compares the owner itself, not its ancestors as vessels do.
    if (_other->m_owner != nullptr && _other->m_owner == Target(m_ignore))
        return;
    // Only m_bodyHit is set here; the contact flag is set only by a terrain hit.
    if (m_nearest.Note(m_segment, _other))
        m_bodyHit = 1;
}

void COD_PhysicalTorpedo::CollideTerrain(MRT_TerrainCell* _cell, MAT_Triangle*, s32, const SIM_Clock&)
{
    if (!CollidesWithGround())
        return;
    if (!GroundHitBefore(_cell, m_segment, m_nearest.fraction, m_hitPoint, m_hitTriangle))
        return;
    m_terrainHit = 1;
    m_contactFlag = 1;
}

void COD_PhysicalTorpedo::EndStep()
{
    if (m_endStepDone != 0)
        return;
    m_endStepDone = 1;
    // A terrain hit wins; otherwise the nearest body gets the shot.
    if (m_terrainHit != 0 || m_bodyHit == 0 || m_nearest.description == nullptr)
        return;
    m_hitPoint = m_nearest.point;
    m_nearest.RecordShot(m_owner);
}

void COD_PhysicalTorpedo::BeginStep()
{
    m_contactFlag = 0;
    m_bodyHit = 0;
    m_terrainHit = 0;
    m_endStepDone = 0;
    m_nearest.Clear();
    // The torpedo's own list is cleared each step too, since it can be hit.
    m_shotHits.count = 0;
}

// ---------------------------------------------------------------------------------------------
// The camera

COD_Physical_Camera::COD_Physical_Camera()
{
    m_kind = COD_KIND_CAMERA;
    m_active = 1;
    m_activeFlag = 1;
    // The camera owns a sphere tree created here, not taken from the cache, and deletes it in its
    // destructor.
    m_sphere = new COS_OBBS_Tree;
    m_sphere->SetSphere(COD_CAMERA_RADIUS);
}

COD_Physical_Camera::~COD_Physical_Camera() { delete m_sphere; }

void COD_Physical_Camera::Collide(COD_Physical* _other, const SIM_Clock&)
{
    if (!CollidesWithObjects() || !_other->CollidesWithObjects())
        return;
    f32 margin = 0.0f;
    // Vessels contribute their margin and generic objects none; every other kind is ignored.
    if (_other->m_kind == COD_KIND_FREE_BODY || _other->m_kind == COD_KIND_GROUND_BODY) {
        const COD_Physical_Vessel* vessel = _other->GetVessel();
        if (vessel == nullptr)
            return;
        margin = vessel->m_margin;
    } else if (_other->m_kind != COD_KIND_GENERIC) {
        return;
    }
    MAT_Vector3 d;
    MAT_Vector3 n;
    if (!ContactWith(m_sphere, m_transform, *_other, margin, d, n))
        return;
    m_contactFlag = 1;
    m_pushOutBox.Extend(d);
}

void COD_Physical_Camera::CollideTerrain(MRT_TerrainCell* _cell, MAT_Triangle* _triangles, s32 _capacity,
                                         const SIM_Clock&)
{
    if (!CollidesWithGround())
        return;
    MAT_Vector3 d;
    MAT_Vector3 n;
    // The ground is tested with no margin.
    if (!GroundContact(m_sphere, m_transform, _cell, _triangles, _capacity, 0.0f, d, n))
        return;
    m_contactFlag = 1;
    m_pushOutBox.Extend(d);
}

void COD_Physical_Camera::EndStep()
{
    if (m_endStepDone != 0)
        return;
    m_endStepDone = 1;
    // Per axis, the largest positive and most negative push-outs are added together.
    m_pushOut = m_pushOutBox.m_min + m_pushOutBox.m_max;
}

void COD_Physical_Camera::BeginStep()
{
    m_contactFlag = 0;
    m_endStepDone = 0;
    // Only the push-out box is reset; m_pushOut keeps its value until the next EndStep.
    m_pushOutBox = MAT_AABox();
}
