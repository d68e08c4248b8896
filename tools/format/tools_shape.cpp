/*
 * Builds triangles into a borrowed TOOL_Mesh from simple solids: Box and Beam build eight corners
 * for Block, and Block sends six faces to Polygon. Polygon adds its own vertices through Vertex,
 * then fans them into Triangle calls. Loft either shares ring vertices with Triangle or, when
 * flat, goes through Polygon. Triangle fixes the winding against an inside point before it
 * appends, and every piece reads m_tiling at the moment it is added. Ring only produces point
 * lists for Loft and touches no mesh; TOOL_FitMeshToBox rescales a finished mesh.
 */
#include "tools_shape.h"

#include <cmath>

namespace
{
TOOL_Point Sub(const TOOL_Point& _a, const TOOL_Point& _b) { return {_a[0] - _b[0], _a[1] - _b[1], _a[2] - _b[2]}; }

TOOL_Point Cross(const TOOL_Point& _a, const TOOL_Point& _b)
{
    return {_a[1] * _b[2] - _a[2] * _b[1], _a[2] * _b[0] - _a[0] * _b[2], _a[0] * _b[1] - _a[1] * _b[0]};
}

f32 Dot(const TOOL_Point& _a, const TOOL_Point& _b) { return _a[0] * _b[0] + _a[1] * _b[1] + _a[2] * _b[2]; }

f32 Distance(const TOOL_Point& _a, const TOOL_Point& _b)
{
    const TOOL_Point d = Sub(_a, _b);
    return std::sqrt(Dot(d, d));
}

// An empty list gives the origin, because n falls back to 1 instead of dividing by zero.
TOOL_Point Centre(const std::vector<TOOL_Point>& _points)
{
    TOOL_Point sum = {0.0f, 0.0f, 0.0f};
    for (const TOOL_Point& p : _points)
        for (s32 axis = 0; axis < 3; ++axis)
            sum[axis] += p[axis];
    const f32 n = _points.empty() ? 1.0f : (f32)_points.size();
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// Lengths round a closed ring up to each point, the first again at the end.
std::vector<f32> Perimeter(const std::vector<TOOL_Point>& _ring)
{
    // Returns one more entry than the ring has points, so Loft can read round[j + 1] for the last
    // edge. For a unit square of 4 points this gives {0, 1, 2, 3, 4}; an empty ring gives just
    // {0}.
    std::vector<f32> along = {0.0f};
    for (size_t j = 0; j < _ring.size(); ++j)
        along.push_back(along.back() + Distance(_ring[j], _ring[(j + 1) % _ring.size()]));
    return along;
}

TOOL_Point Normalised(const TOOL_Point& _a)
{
    const f32 length = std::sqrt(Dot(_a, _a));
    return {_a[0] / length, _a[1] / length, _a[2] / length};
}

// Keeps the sign of _value, so a power below 1 pushes cos and sin outwards while staying in the
// right quadrant: 0.7071 to the power 0.5 gives 0.841.
f32 SignedPower(f32 _value, f32 _power)
{
    const f32 magnitude = std::pow(std::fabs(_value), _power);
    return _value < 0.0f ? -magnitude : magnitude;
}
}  // namespace

// Appends without looking for an equal point and returns the new index; sharing comes only from
// callers reusing an index.
s32 TOOL_Shaper::Vertex(const TOOL_Point& _point)
{
    m_mesh.vertices.push_back(_point);
    return (s32)m_mesh.vertices.size() - 1;
}

void TOOL_Shaper::Triangle(s32 _material, std::array<s32, 3> _corners, std::array<f32, 6> _uv,
                           const TOOL_Point& _inside)
{
    const TOOL_Point& a = m_mesh.vertices[(size_t)_corners[0]];
    const TOOL_Point& b = m_mesh.vertices[(size_t)_corners[1]];
    const TOOL_Point& c = m_mesh.vertices[(size_t)_corners[2]];
    // This is the same (v2 - v0) x (v1 - v0) the mesh reader computes, so its sign decides which
    // way the triangle faces.
    const TOOL_Point normal = Cross(Sub(c, a), Sub(b, a));
    if (Dot(normal, normal) == 0.0f)
        return;  // a sliver adds nothing to the picture
    const TOOL_Point centre = Centre({a, b, c});
    // A normal pointing towards _inside is turned round by swapping corners 1 and 2. Their u, v
    // pairs move with them, so each corner keeps its texture coordinate.
    if (Dot(normal, Sub(centre, _inside)) < 0.0f) {
        std::swap(_corners[1], _corners[2]);
        std::swap(_uv[2], _uv[4]);
        std::swap(_uv[3], _uv[5]);
    }
    TOOL_MeshTriangle triangle;
    triangle.vertex = _corners;
    triangle.material = _material;
    triangle.hasUV = true;
    triangle.uv = _uv;
    m_mesh.triangles.push_back(triangle);
}

void TOOL_Shaper::Polygon(s32 _material, const std::vector<TOOL_Point>& _corners, const TOOL_Point& _inside)
{
    if (_corners.size() < 3)
        return;
    // The plane the face turns to most (Newell's normal) takes the projection.
    TOOL_Point normal = {0.0f, 0.0f, 0.0f};
    // Summing over every edge, rather than crossing two edges, gives a usable normal even when
    // some corners are collinear.
    for (size_t i = 0; i < _corners.size(); ++i) {
        const TOOL_Point& p = _corners[i];
        const TOOL_Point& q = _corners[(i + 1) % _corners.size()];
        normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
        normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
        normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    // The largest normal component picks the projection plane, with ties going to x, then y.
    s32 facing = 2;
    if (std::fabs(normal[0]) >= std::fabs(normal[1]) && std::fabs(normal[0]) >= std::fabs(normal[2]))
        facing = 0;
    else if (std::fabs(normal[1]) >= std::fabs(normal[2]))
        facing = 1;
    // u runs along y (a body's length) wherever the face allows it, v across.
    const s32 across = facing == 1 ? 0 : 1;
    // Facing x projects onto y and z, facing y onto x and z, and facing z onto y and x. For a face
    // towards x, a corner at (0, 2, 3) with tiling 1 gets u 2 and v -3.
    const s32 up = facing == 2 ? 0 : 2;
    std::vector<s32> vertices;
    std::vector<std::array<f32, 2>> uv;
    for (const TOOL_Point& p : _corners) {
        vertices.push_back(Vertex(p));
        uv.push_back({p[(size_t)across] * m_tiling, -p[(size_t)up] * m_tiling});
    }
    // The fan from corner 0 holds only for convex corners; n corners give n - 2 triangles.
    for (size_t i = 1; i + 1 < _corners.size(); ++i)
        Triangle(_material, {vertices[0], vertices[i], vertices[i + 1]},
                 {uv[0][0], uv[0][1], uv[i][0], uv[i][1], uv[i + 1][0], uv[i + 1][1]}, _inside);
}

void TOOL_Shaper::Block(s32 _material, const std::array<TOOL_Point, 8>& _corners)
{
    // The mean of the eight corners is the inside point, so each face is turned away from the
    // middle of the block.
    const TOOL_Point inside = Centre(std::vector<TOOL_Point>(_corners.begin(), _corners.end()));
    const auto& c = _corners;
    Polygon(_material, {c[0], c[1], c[2], c[3]}, inside);
    Polygon(_material, {c[4], c[5], c[6], c[7]}, inside);
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        // Side i joins edge i to i+1 of the first end with the matching edge of the other end,
        // which is why both ends must list corners in the same order round.
        Polygon(_material, {c[i], c[j], c[j + 4], c[i + 4]}, inside);
    }
}

void TOOL_Shaper::Box(s32 _material, const TOOL_Point& _min, const TOOL_Point& _max)
{
    const f32 x0 = _min[0], y0 = _min[1], z0 = _min[2], x1 = _max[0], y1 = _max[1], z1 = _max[2];
    // Corners 0..3 go round the z0 end and 4..7 round the z1 end in the same order, as Block
    // requires.
    Block(_material, {{{x0, y0, z0},
                       {x1, y0, z0},
                       {x1, y1, z0},
                       {x0, y1, z0},
                       {x0, y0, z1},
                       {x1, y0, z1},
                       {x1, y1, z1},
                       {x0, y1, z1}}});
}

void TOOL_Shaper::Loft(s32 _material, const std::vector<std::vector<TOOL_Point>>& _rings, s32 _firstCap, s32 _lastCap,
                       bool _flat)
{
    if (_rings.size() < 2)
        return;
    std::vector<std::vector<s32>> indices;
    std::vector<TOOL_Point> centres;
    for (const std::vector<TOOL_Point>& ring : _rings) {
        std::vector<s32> ringIndices;
        // Flat lofts leave these lists empty, since Polygon adds vertices of its own for each
        // face.
        if (!_flat)
            for (const TOOL_Point& p : ring)
                ringIndices.push_back(Vertex(p));
        indices.push_back(ringIndices);
        centres.push_back(Centre(ring));
    }
    f32 along = 0.0f;
    for (size_t r = 0; r + 1 < _rings.size(); ++r) {
        const std::vector<TOOL_Point>& a = _rings[r];
        const std::vector<TOOL_Point>& b = _rings[r + 1];
        // u counts the distance between ring centres, so texture spacing along the loft follows
        // the real length rather than the ring count.
        const f32 u0 = along * m_tiling;
        along += Distance(centres[r], centres[r + 1]);
        const f32 u1 = along * m_tiling;
        // The midpoint of the two centres serves as the inside point for every triangle of this
        // band.
        const TOOL_Point inside = Centre({centres[r], centres[r + 1]});
        // A tip (a single point) is joined to every edge of the other ring.
        const bool tipA = a.size() == 1, tipB = b.size() == 1;
        // The ring that is not a tip sets the edge count and the v coordinates round the band.
        const std::vector<TOOL_Point>& ring = tipA ? b : a;
        const std::vector<f32> round = Perimeter(ring);
        const size_t n = ring.size();
        for (size_t j = 0; j < n; ++j) {
            const size_t k = (j + 1) % n;
            if (_flat) {
                if (tipA || tipB)
                    Polygon(_material, {tipA ? a[0] : b[0], ring[j], ring[k]}, inside);
                else
                    Polygon(_material, {a[j], a[k], b[k], b[j]}, inside);
                continue;
            }
            // Unrolled with u along the loft and v round it.
            const f32 w0 = round[j] * m_tiling, w1 = round[j + 1] * m_tiling;
            if (tipA || tipB) {
                const s32 tip = tipA ? indices[r][0] : indices[r + 1][0];
                const std::vector<s32>& edge = tipA ? indices[r + 1] : indices[r];
                const f32 uTip = tipA ? u0 : u1, uEdge = tipA ? u1 : u0;
                // The tip takes the v halfway along the edge it meets, so its texture does not
                // lean to either side.
                Triangle(_material, {tip, edge[j], edge[k]}, {uTip, 0.5f * (w0 + w1), uEdge, w0, uEdge, w1}, inside);
                continue;
            }
            // Both rings are indexed with the same j and k, so they must hold equal counts.
            const s32 a0 = indices[r][j], a1 = indices[r][k], b0 = indices[r + 1][j], b1 = indices[r + 1][k];
            Triangle(_material, {a0, a1, b1}, {u0, w0, u0, w1, u1, w1}, inside);
            Triangle(_material, {a0, b1, b0}, {u0, w0, u1, w1, u1, w0}, inside);
        }
    }
    if (_firstCap >= 0 && _rings.front().size() > 2)
        Polygon(_firstCap, _rings.front(), centres[1]);
    if (_lastCap >= 0 && _rings.back().size() > 2)
        Polygon(_lastCap, _rings.back(), centres[centres.size() - 2]);
}

std::vector<TOOL_Point> TOOL_Shaper::Ring(const TOOL_Point& _centre, s32 _axis, f32 _radiusA, f32 _radiusB, s32 _sides,
                                          f32 _squareness, f32 _turn)
{
    // The two axes follow _axis cyclically: _axis 1 (y) puts radius A on z and radius B on x.
    const s32 a = (_axis + 1) % 3, b = (_axis + 2) % 3;
    std::vector<TOOL_Point> ring;
    for (s32 j = 0; j < _sides; ++j) {
        // A _turn of 0.5 with 4 sides starts at 45 degrees, between the two radii.
        const f64 angle = 6.283185307179586 * ((f64)j + (f64)_turn) / (f64)_sides;
        TOOL_Point p = _centre;
        p[(size_t)a] += _radiusA * SignedPower((f32)std::cos(angle), _squareness);
        p[(size_t)b] += _radiusB * SignedPower((f32)std::sin(angle), _squareness);
        ring.push_back(p);
    }
    return ring;
}

void TOOL_FitMeshToBox(TOOL_Mesh& _mesh, const f32 _size[3])
{
    if (_mesh.vertices.empty())
        return;
    TOOL_Point low = _mesh.vertices[0], high = _mesh.vertices[0];
    for (const TOOL_Point& p : _mesh.vertices)
        for (size_t axis = 0; axis < 3; ++axis) {
            low[axis] = std::fmin(low[axis], p[axis]);
            high[axis] = std::fmax(high[axis], p[axis]);
        }
    for (TOOL_Point& p : _mesh.vertices)
        for (size_t axis = 0; axis < 3; ++axis) {
            const f32 extent = high[axis] - low[axis];
            // An axis with no extent puts every vertex at the centre. Otherwise x from 2 to 6 with
            // a size of 8 maps 4 to 0 and 6 to 4.
            const f32 t = extent > 0.0f ? (p[axis] - low[axis]) / extent : 0.5f;
            p[axis] = _size[axis] * (t - 0.5f);
        }
}

void TOOL_Shaper::Beam(s32 _material, const TOOL_Point& _from, const TOOL_Point& _to, f32 _width, f32 _depth,
                       const TOOL_Point& _face)
{
    const TOOL_Point along = Normalised(Sub(_to, _from));
    const TOOL_Point across = Normalised(Cross(along, _face));
    // The second cross product rebuilds a direction square to the bar, so _face only needs to lean
    // away from the bar rather than be perpendicular to it.
    const TOOL_Point facing = Normalised(Cross(across, along));
    // The signs go round the cross-section in order, giving both ends the same corner order that
    // Block needs.
    const f32 signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    std::array<TOOL_Point, 8> corners;
    for (s32 end = 0; end < 2; ++end)
        for (s32 c = 0; c < 4; ++c)
            for (size_t axis = 0; axis < 3; ++axis)
                corners[(size_t)(4 * end + c)][axis] = (end == 0 ? _from : _to)[axis] +
                                                       signs[c][0] * 0.5f * _width * across[axis] +
                                                       signs[c][1] * 0.5f * _depth * facing[axis];
    Block(_material, corners);
}
