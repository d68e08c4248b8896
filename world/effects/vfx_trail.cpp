/*
 * Keeps time-stamped frames of moving trails in one shared sample pool and turns them into two
 * crossed ribbons of mesh geometry. VFX_TrailSystem owns the pool and the trails. A trail is
 * allocated, started with two samples, fed by AddSample and released, and Update returns its aged
 * samples to the pool. AddSample moves the tail sample to the newest frame and pins a copy every
 * sampling step, so a trail is a linked list from its oldest head to its live tail. BuildGeometry
 * walks that list from the lifetime's old end to the draw time through a Builder, adding
 * cross-sections at key marks a quarter lifetime apart, and then fades the oldest stretch.
 */
#include "vfx_trail.h"

#include <cmath>
#include <initializer_list>
#include <new>

#include "mat_round.h"
#include "mem_alloc.h"
#include "os_fatal.h"
#include "vec_mesh.h"

namespace
{

// Both fatal checks in SetSampling report with this caption and message.
const char* const s_samplingCaption = "VFX_Trail::SetSampling()";
const char* const s_samplingMessage = "sampletimestep must be smalled than fixed timestep -> choose more samplepoints";

// Rounds through MAT_FloorByRounding and clamps to 0..255, so 300.0 gives 255 and -4.0 gives 0.
s32 ToByte(f32 _value)
{
    const s32 value = MAT_FloorByRounding(_value);
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// a + (b - a) * f on all twelve floats; the axes are not re-normalised.
MAT_Matrix34 Blend(const MAT_Matrix34& _a, const MAT_Matrix34& _b, f32 _f)
{
    MAT_Matrix34 result;
    result.t.x = _a.t.x + (_b.t.x - _a.t.x) * _f;
    result.t.y = _a.t.y + (_b.t.y - _a.t.y) * _f;
    result.t.z = _a.t.z + (_b.t.z - _a.t.z) * _f;
    for (s32 i = 0; i < 9; ++i)
        result.r.m[i] = _a.r.m[i] + (_b.r.m[i] - _a.r.m[i]) * _f;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

// One BuildGeometry call: the part, the drawn time and the last section that was written.
struct VFX_Trail::Builder
{
    // NONE means no section has been written yet, so the next append has nothing to join to.
    enum : s32
    {
        NONE = -1,
        PLAIN = 0,
        MARK = 1
    };

    const VFX_Trail& trail;
    VEC_MeshPart& part;
    f32 time = 0.0f;
    f32 uOrigin = 0.0f;  // fmod(head.time - start, 1.0)
    s32 vertexRoom = 0;
    s32 triangleRoom = 0;
    s32 previous = NONE;  // kind of the last written section
    f32 previousTime = 0.0f;

    Builder(const VFX_Trail& _trail, VEC_MeshPart& _part, f32 _time) : trail(_trail), part(_part), time(_time)
    {
        uOrigin = std::fmod(trail.m_head->time - trail.m_start, 1.0f);
        // 16-bit triangle indices reach no further than OS_U16_INDEX_RANGE vertices.
        vertexRoom = part.vertexCapacity < OS_U16_INDEX_RANGE ? part.vertexCapacity : OS_U16_INDEX_RANGE;
        triangleRoom = part.triangleCapacity;
    }

    // This equals maps per second * (s - start - floor(head.time - start)): it grows with sample
    // time and only jumps by whole multiples of maps per second when the head advances. For
    // example start 0, head 3.7 and maps per second 2 give U(4.2) = 2 * (0.7 + 0.5) = 2.4.
    f32 U(f32 _s) const { return trail.m_mapsPerSecond * (uOrigin + _s - trail.m_head->time); }

    // Half width at the sample's age (draw time minus sample time), read from the width curve,
    // whose timing BuildGeometry sets to 0..lifetime with clamping.
    f32 HalfWidth(f32 _sampleTime) const
    {
        s32 index = 0;
        f32 fraction = 0.0f;
        trail.m_width.Locate(time - _sampleTime, index, fraction);
        return trail.m_width.Interpolate(index, fraction);
    }

    // The key position comes from the width curve's Locate for the sample's age. Each channel is
    // rounded, clamped to a byte and packed as alpha, red, green, blue from the top byte down, the
    // layout SetColor reads.
    u32 Color(f32 _sampleTime) const
    {
        s32 index = 0;
        f32 fraction = 0.0f;
        trail.m_width.Locate(time - _sampleTime, index, fraction);
        const u32 r = (u32)ToByte(trail.m_red.Interpolate(index, fraction));
        const u32 g = (u32)ToByte(trail.m_green.Interpolate(index, fraction));
        const u32 b = (u32)ToByte(trail.m_blue.Interpolate(index, fraction));
        const u32 a = (u32)ToByte(trail.m_alpha.Interpolate(index, fraction));
        return a << 24 | r << 16 | g << 8 | b;
    }

    // Writes one vertex at an index without touching vertexCount; PlainVertices and CutVertices
    // raise the count once all their vertices are written.
    void Vertex(s32 _index, const MAT_Vector3& _p, u32 _color, f32 _u, f32 _v)
    {
        DSP_Vertex& vertex = part.vertices[_index];
        vertex.x = _p.x;
        vertex.y = _p.y;
        vertex.z = _p.z;
        vertex.color = _color;
        vertex.u = _u;
        vertex.v = _v;
    }

    // Appends a triangle and advances triangleCount; the u16 casts hold because vertexRoom caps
    // vertex indices at the 16-bit range.
    void Triangle(s32 _a, s32 _b, s32 _c)
    {
        VEC_Triangle& triangle = part.triangles[part.triangleCount++];
        triangle.vertex[0] = (u16)_a;
        triangle.vertex[1] = (u16)_b;
        triangle.vertex[2] = (u16)_c;
    }

    // Every append checks this before writing. A failed check drops that section without changing
    // previous, so the next section still joins to the last one written.
    bool HasRoom(s32 _vertices, s32 _triangles) const
    {
        return vertexRoom - part.vertexCount >= _vertices && triangleRoom - part.triangleCount >= _triangles;
    }

    // Four vertices at n: both strips across sample S.
    void PlainVertices(const VFX_TrailSample& _s)
    {
        // Strip one spans the frame's X axis and strip two its Z axis; on each, the + edge takes v
        // = 1 and the - edge v = 0, and all four share the sample's colour and u.
        const s32 n = part.vertexCount;
        const f32 w = HalfWidth(_s.time);
        const u32 color = Color(_s.time);
        const f32 u = U(_s.time);
        const MAT_Vector3 t = _s.frame.t;
        const MAT_Vector3 axis1 = _s.frame.r.GetX();
        const MAT_Vector3 axis3 = _s.frame.r.GetZ();
        Vertex(n, t + w * axis1, color, u, 1.0f);
        Vertex(n + 1, t - w * axis1, color, u, 0.0f);
        Vertex(n + 2, t + w * axis3, color, u, 1.0f);
        Vertex(n + 3, t - w * axis3, color, u, 0.0f);
        part.vertexCount = n + 4;
    }

    // Six vertices at n: the cross-section at V between samples A and B, three per strip
    // (the edge above, the edge below and the point on the quad's diagonal).
    void CutVertices(const VFX_TrailSample& _a, const VFX_TrailSample& _v, const VFX_TrailSample& _b)
    {
        const s32 n = part.vertexCount;
        const f32 wA = HalfWidth(_a.time);
        const f32 wV = HalfWidth(_v.time);
        const f32 wB = HalfWidth(_b.time);
        const f32 span = _b.time - _a.time;
        // r is V's fraction of the way from A to B; a span of zero or below gives r = 0 instead of
        // dividing.
        const f32 r = span > 0.0f ? (_v.time - _a.time) / span : 0.0f;
        // With equal widths w and r = 0.5, x is 0 and the edges land at m + w along A's axis and m
        // - w along B's axis.
        const f32 x = r * wB - (1.0f - r) * wA;
        const u32 color = Color(_v.time);
        const f32 u = U(_v.time);
        for (s32 strip = 0; strip < 2; ++strip) {
            const s32 axis = strip == 0 ? 0 : 2;
            const MAT_Vector3 axisA = _a.frame.r.GetAxis(axis);
            const MAT_Vector3 axisB = _b.frame.r.GetAxis(axis);
            const MAT_Vector3 low = _a.frame.t - wA * axisA;
            // m lies at fraction r on the diagonal from A's - edge to B's + edge, the edge shared
            // by the two triangles AppendPlain puts in that quad, so the middle vertex takes v =
            // r.
            const MAT_Vector3 m = low + r * ((_b.frame.t + wB * axisB) - low);
            // Strip 0 fills n..n+2 and strip 1 n+3..n+5, each as upper edge, lower edge, diagonal
            // point.
            const s32 first = n + 3 * strip;
            Vertex(first, m + (wV - x) * axisA, color, u, 1.0f);
            Vertex(first + 1, m - (x + wV) * axisB, color, u, 0.0f);
            Vertex(first + 2, m, color, u, r);
        }
        part.vertexCount = n + 6;
    }

    // A key-mark section for (A, V, B), fanned around each strip's diagonal point to the
    // previous section's edge pair.
    void AppendMark(const VFX_TrailSample& _a, const VFX_TrailSample& _v, const VFX_TrailSample& _b)
    {
        // No mark is written before any section exists, at A's own time (it would have zero
        // length), or without room for six vertices and six triangles.
        if (previous == NONE || _v.time == _a.time || !HasRoom(6, 6))
            return;
        const s32 n = part.vertexCount;
        // The edge pairs of the previous section: a plain one holds them at n-4..n-1. Samples
        // less than a spacing apart put a plain section before every mark, but a stretched
        // newest sample (empty pool) can follow a mark with another: its pairs sit at n-6, n-5
        // and n-3, n-2, never crossing from one strip to the other.
        const s32 p = previous == PLAIN ? n - 4 : n - 6;
        const s32 q = previous == PLAIN ? n - 2 : n - 3;
        CutVertices(_a, _v, _b);
        // Per strip, three triangles fan from the diagonal point over the new upper edge, the
        // previous upper edge, the previous lower edge and the new lower edge.
        Triangle(n + 2, n, p);
        Triangle(n + 2, p, p + 1);
        Triangle(n + 2, p + 1, n + 1);
        Triangle(n + 5, n + 3, q);
        Triangle(n + 5, q, q + 1);
        Triangle(n + 5, q + 1, n + 4);
        previous = MARK;
        previousTime = _v.time;
    }

    // After a plain section each strip gets a quad of two triangles. After a mark each strip gets
    // a three-triangle fan from B's + edge over the mark's upper edge, diagonal point and lower
    // edge to B's - edge.
    void AppendPlain(const VFX_TrailSample& _b)
    {
        const s32 n = part.vertexCount;
        if (previous == PLAIN) {
            if (!HasRoom(4, 4))
                return;
            PlainVertices(_b);
            Triangle(n - 4, n - 3, n);
            Triangle(n - 3, n + 1, n);
            Triangle(n - 2, n - 1, n + 2);
            Triangle(n - 1, n + 3, n + 2);
        } else if (previous == MARK) {
            // A sample at the mark's own time would give zero-length triangles, so it is dropped,
            // as is one without room for four vertices and six triangles.
            if (_b.time == previousTime || !HasRoom(4, 6))
                return;
            PlainVertices(_b);
            Triangle(n, n - 6, n - 4);
            Triangle(n, n - 4, n - 5);
            Triangle(n, n - 5, n + 1);
            Triangle(n + 2, n - 3, n - 1);
            Triangle(n + 2, n - 1, n - 2);
            Triangle(n + 2, n - 2, n + 3);
        } else {
            return;  // nothing written to join to
        }
        previous = PLAIN;
        previousTime = _b.time;
    }

    // Alpha rises from 0 at u0 to full at u0 + maps per second * spacing. An empty or reversed
    // range (maps per second not above 0) fades nothing.
    void Fade(f32 _u0)
    {
        const f32 uEnd = _u0 + trail.m_mapsPerSecond * trail.m_spacing;
        if (!(uEnd > _u0))
            return;
        const f32 range = uEnd - _u0;
        for (s32 i = 0; i < part.vertexCount; ++i) {
            DSP_Vertex& vertex = part.vertices[i];
            // Vertices past the faded range keep their alpha; those below u0 get factor 0 through
            // ToByte's clamp and become fully transparent.
            if (!(vertex.u <= uEnd))
                continue;
            const u32 f = (u32)ToByte((vertex.u - _u0) * 255.0f / range);
            // Scales the existing alpha byte by f/255 and keeps the colour bytes, so f = 255
            // leaves alpha unchanged.
            const u32 alpha = ((vertex.color >> 24) * f) / 255u;
            vertex.color = (vertex.color & 0x00FFFFFFu) | alpha << 24;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// VFX_Trail

VFX_Trail::VFX_Trail() : m_red(KEY_COUNT), m_green(KEY_COUNT), m_blue(KEY_COUNT), m_alpha(KEY_COUNT), m_width(KEY_COUNT)
{
    // All five curves start at 255 with clamped 0..1 timing, then width is refilled with 1. A new
    // trail therefore has every colour byte at 255 and half width 1. The default sampling of 6
    // samples over 1 second gives step 0.2 and spacing 0.25.
    for (VFX_KeyTrack* curve : {&m_red, &m_green, &m_blue, &m_alpha, &m_width}) {
        curve->Fill(255.0f);
        curve->SetTiming(0.0f, 1.0f, VFX_KeyTrack::FLAG_CLAMP);
    }
    m_width.Fill(1.0f);
    SetSampling(6, 1.0f, 1.0f);
}

void VFX_Trail::SetSampling(s32 _numSamples, f32 _lifetime, f32 _mapsPerSecond)
{
    // Fewer than 2 samples or a lifetime not above 0 would give a step of 0 or below, with
    // which one AddSample pins samples until the shared pool is empty.
    if (_numSamples < 2 || !(_lifetime > 0.0f))
        OS_Fatal(s_samplingCaption, s_samplingMessage);
    // The step must stay below the quarter-lifetime spacing, which needs at least 6 samples: 6
    // over 1 second give 0.2 < 0.25, while 5 give 0.25 and stop the program.
    const f32 step = _lifetime / (f32)(_numSamples - 1);
    const f32 spacing = 0.25f * _lifetime;
    if (!(step < spacing))
        OS_Fatal(s_samplingCaption, s_samplingMessage);
    m_step = step;
    m_spacing = spacing;
    m_lifetime = _lifetime;
    m_mapsPerSecond = _mapsPerSecond;
}

// Sets one width key and returns 1, or returns 0 without change when the key is outside the width
// curve.
u32 VFX_Trail::SetSize(s32 _key, f32 _halfWidth)
{
    if (_key < 0 || _key >= m_width.GetCount())
        return 0;
    m_width.GetKeys()[_key] = _halfWidth;
    return 1;
}

// Splits a packed colour into bytes by the same shifts Color packs with. Channels with fewer keys
// than the index are skipped, but the call still returns 1.
u32 VFX_Trail::SetColor(s32 _key, u32 _color)
{
    if (_key < 0 || _key >= KEY_COUNT)
        return 0;
    const struct
    {
        VFX_KeyTrack* curve;
        u32 shift;
    } channels[] = {{&m_red, 16}, {&m_green, 8}, {&m_blue, 0}, {&m_alpha, 24}};
    for (const auto& channel : channels)
        if (_key < channel.curve->GetCount())
            channel.curve->GetKeys()[_key] = (f32)((_color >> channel.shift) & 0xFFu);
    return 1;
}

// While the new time is more than one step past the previous sample, the tail is pinned one step
// later at a blend of the previous and new frames, and a pooled sample becomes the tail. With step
// 0.2, previous at 0 and new time 0.5, samples are pinned at 0.2 (blend 0.4) and 0.4 (blend
// 0.2/0.3), then the tail takes 0.5. An empty pool stops pinning, so the tail stretches over the
// gap.
u32 VFX_Trail::AddSample(f32 _time, const MAT_Matrix34& _frame, u32 /*_mode*/)
{
    if (m_head == nullptr)
        return 0;
    while (_time - m_tail->prev->time > m_step && m_owner->GetFreeSampleCount() > 0) {
        const VFX_TrailSample& before = *m_tail->prev;
        m_tail->frame = Blend(before.frame, _frame, m_step / (_time - before.time));
        m_tail->time = before.time + m_step;
        VFX_TrailSample* sample = m_owner->PopSample();
        sample->prev = m_tail;
        m_tail->next = sample;
        m_tail = sample;
    }
    m_tail->time = _time;
    m_tail->frame = _frame;
    return 1;
}

// Grows a box from the head position over the ± half-width points along each sample's X and Z
// axes, the corners PlainVertices uses. The width is read at each sample's age.
u32 VFX_Trail::ComputeBoundingBox(MAT_AABox& _box, f32 _time)
{
    if (m_head == nullptr)
        return 0;
    m_width.SetTiming(0.0f, m_lifetime, VFX_KeyTrack::FLAG_CLAMP);
    MAT_Vector3 low = m_head->frame.t;
    MAT_Vector3 high = low;
    for (const VFX_TrailSample* s = m_head; s != nullptr; s = s->next) {
        const f32 w = m_width.Evaluate(_time - s->time);
        const MAT_Vector3 a = w * s->frame.r.GetX();
        const MAT_Vector3 c = w * s->frame.r.GetZ();
        for (const MAT_Vector3& p : {s->frame.t + a, s->frame.t - a, s->frame.t + c, s->frame.t - c}) {
            low.Set(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
            high.Set(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
        }
    }
    _box.m_min = low;
    _box.m_max = high;
    return 1;
}

u32 VFX_Trail::BuildGeometry(f32 _time, VEC_MeshPart* _part)
{
    // Nothing is built without samples or a part, when the head is not older than the draw time,
    // or when even the tail is a lifetime old. In those cases 0 is returned and the part's counts
    // stay as they were.
    if (m_head == nullptr || _part == nullptr || m_head->time >= _time || _time - m_tail->time >= m_lifetime)
        return 0;
    m_width.SetTiming(0.0f, m_lifetime, VFX_KeyTrack::FLAG_CLAMP);
    _part->vertexCount = 0;
    _part->triangleCount = 0;
    Builder builder(*this, *_part, _time);
    // t0 is the oldest time still drawn; key marks fall at t0 + k * spacing for k 0..4, the last
    // at the draw time itself.
    const f32 t0 = _time - m_lifetime;

    // The old end: the head itself while the whole trail is younger than the lifetime, else a
    // cut between the newest sample older than t0 and its successor.
    const VFX_TrailSample* a = m_head;
    s32 k = 0;
    f32 cutTime = m_head->time;
    if (t0 <= m_head->time) {
        if (builder.HasRoom(4, 0)) {
            builder.PlainVertices(*m_head);
            builder.previous = Builder::PLAIN;
            builder.previousTime = m_head->time;
        }
        if (t0 < m_head->time) {
            // k becomes the first mark at or after the head, capped at 4: with lifetime 1, head at
            // 0 and draw time 0.6, t0 is -0.4 and k is 2 (the mark at 0.1). When t0 equals the
            // head time, k stays 0 and AppendMark drops that mark as zero-length.
            k = 1;
            while (k < 4 && t0 + (f32)k * m_spacing < m_head->time)
                ++k;
        }
    } else {
        // Stops at the last sample whose successor is not older than t0, or at the one before the
        // tail. StartTrail gives two samples and Update empties a trail left with one, so a->next
        // exists.
        while (a->next->next != nullptr && a->next->time < t0)
            a = a->next;
        // The cut has no frame of its own; CutVertices reads only its time and the frames of its
        // neighbours.
        VFX_TrailSample cut;
        cut.time = t0;
        cut.mark = 1;
        if (builder.HasRoom(6, 0)) {
            builder.CutVertices(*a, cut, *a->next);
            builder.previous = Builder::MARK;
            builder.previousTime = t0;
        }
        cutTime = t0;
        // Mark 0 is the cut itself, so the walk goes on from mark 1.
        k = 1;
    }

    // Along the trail: key marks where they fall between two samples, then each sample.
    while (a->next != nullptr) {
        const VFX_TrailSample& b = *a->next;
        const f32 m = t0 + (f32)k * m_spacing;
        // A mark before B is written between A and B, and the same pair is checked again for the
        // next mark; otherwise B is written and the walk steps on. The break after mark 4 ends at
        // the draw time, so samples newer than it are not drawn.
        if (m < b.time) {
            VFX_TrailSample mark;
            mark.time = m;
            mark.mark = 1;
            builder.AppendMark(*a, mark, b);
            if (++k == 5)
                break;
        } else {
            builder.AppendPlain(b);
            a = &b;
        }
    }

    _part->ComputeNormals(0);
    // The fade starts at the u of the old end and covers one mark spacing of trail.
    builder.Fade(builder.U(cutTime));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// VFX_TrailSystem

VFX_TrailSystem::VFX_TrailSystem(s32 _numTrails, s32 _numSamples)
{
    static const char* const where = "VFX_TrailSystem::VFX_TrailSystem()";
    // Negative counts become 0.
    m_trailCount = _numTrails > 0 ? _numTrails : 0;
    m_sampleCount = _numSamples > 0 ? _numSamples : 0;
    const u64 sampleBytes = (u64)m_sampleCount * sizeof(VFX_TrailSample);
    const u64 poolBytes = (u64)m_sampleCount * sizeof(VFX_TrailSample*);
    // Larger sizes cannot pass through the 32-bit size the allocator takes, so they stop the
    // program before the casts below.
    if (sampleBytes > 0xFFFF0000u)
        MEM_FatalRefused(sampleBytes, where, "out of memory");
    m_samples = (VFX_TrailSample*)MEM_AllocOrDie((u32)sampleBytes, where);
    m_poolBase = (VFX_TrailSample**)MEM_AllocOrDie((u32)poolBytes, where);
    // The free pool is a stack that grows down from m_poolEnd: top == end means empty, and after
    // the loop below top == base means every sample is free.
    m_poolEnd = m_poolBase + m_sampleCount;
    m_poolTop = m_poolEnd;
    for (s32 i = 0; i < m_sampleCount; ++i)
        PushSample(new (&m_samples[i]) VFX_TrailSample());
    // Each trail keeps a pointer back to this system for its pool.
    m_trails = new VFX_Trail[(size_t)m_trailCount];
    for (s32 i = 0; i < m_trailCount; ++i)
        m_trails[i].m_owner = this;
}

VFX_TrailSystem::~VFX_TrailSystem()
{
    delete[] m_trails;
    MEM_Free(m_samples);
    MEM_Free(m_poolBase);
}

VFX_TrailSample* VFX_TrailSystem::PopSample()
{
    // Returns null on an empty pool; a popped sample has its links and mark cleared, but its time
    // and frame are left for the caller.
    if (m_poolTop == m_poolEnd)
        return nullptr;
    VFX_TrailSample* sample = *m_poolTop++;
    sample->next = nullptr;
    sample->prev = nullptr;
    sample->mark = 0;
    return sample;
}

// Writes below m_poolTop without a bound check, so each popped sample may be pushed back only
// once.
void VFX_TrailSystem::PushSample(VFX_TrailSample* _sample) { *--m_poolTop = _sample; }

// Claims the first free trail and returns its index, or -1 when none is free; the trail still
// needs StartTrail.
s32 VFX_TrailSystem::AllocateTrail()
{
    for (s32 i = 0; i < m_trailCount; ++i)
        if (m_trails[i].m_state == VFX_Trail::STATE_FREE) {
            m_trails[i].m_state = VFX_Trail::STATE_ALLOCATED;
            return i;
        }
    return -1;
}

VFX_Trail* VFX_TrailSystem::GetTrail(s32 _index)
{
    return _index >= 0 && _index < m_trailCount ? &m_trails[_index] : nullptr;
}

// The head stays put and the tail is the live sample AddSample moves. If the pool holds fewer than
// two samples, any popped one goes back and 0 is returned.
u32 VFX_TrailSystem::StartTrail(s32 _index, f32 _time, const MAT_Matrix34& _frame)
{
    VFX_Trail* trail = GetTrail(_index);
    if (trail == nullptr || trail->m_state != VFX_Trail::STATE_ALLOCATED)
        return 0;
    VFX_TrailSample* first = PopSample();
    VFX_TrailSample* second = PopSample();
    if (second == nullptr) {
        if (first != nullptr)
            PushSample(first);
        return 0;
    }
    for (VFX_TrailSample* sample : {first, second}) {
        sample->frame = _frame;
        sample->time = _time;
    }
    first->next = second;
    second->prev = first;
    trail->m_head = first;
    trail->m_tail = second;
    trail->m_start = _time;
    trail->m_state = VFX_Trail::STATE_RUNNING;
    return 1;
}

// An out-of-range index returns 1 and a free trail 0. An allocated trail becomes free at once,
// while any other is marked released, and Update frees it once its samples are emptied.
u32 VFX_TrailSystem::ReleaseTrail(s32 _index)
{
    VFX_Trail* trail = GetTrail(_index);
    if (trail == nullptr)
        return 1;
    switch (trail->m_state) {
    case VFX_Trail::STATE_FREE:
        return 0;
    case VFX_Trail::STATE_ALLOCATED:
        trail->m_state = VFX_Trail::STATE_FREE;
        return 1;
    default:
        trail->m_state = VFX_Trail::STATE_RELEASED;
        return 1;
    }
}

// A released trail becomes free; any other goes back to allocated, so StartTrail can run it again.
void VFX_TrailSystem::EmptyTrail(VFX_Trail& _trail)
{
    for (VFX_TrailSample* s = _trail.m_head; s != nullptr;) {
        VFX_TrailSample* next = s->next;
        PushSample(s);
        s = next;
    }
    _trail.m_head = nullptr;
    _trail.m_tail = nullptr;
    _trail.m_state =
        _trail.m_state == VFX_Trail::STATE_RELEASED ? (u32)VFX_Trail::STATE_FREE : (u32)VFX_Trail::STATE_ALLOCATED;
}

void VFX_TrailSystem::Update(f32 _time)
{
    for (s32 i = 0; i < m_trailCount; ++i) {
        VFX_Trail& trail = m_trails[i];
        // Only running and released trails age.
        if (trail.m_state != VFX_Trail::STATE_RUNNING && trail.m_state != VFX_Trail::STATE_RELEASED)
            continue;
        if (trail.m_head != nullptr) {
            // A sample past the lifetime stays while its successor is younger.
            while (trail.m_head->next != nullptr && _time - trail.m_lifetime > trail.m_head->next->time) {
                VFX_TrailSample* old = trail.m_head;
                trail.m_head = old->next;
                trail.m_head->prev = nullptr;
                PushSample(old);
            }
            // A trail left with one sample, or none, is emptied.
            if (trail.m_head->next != nullptr)
                continue;
        }
        EmptyTrail(trail);
    }
}
