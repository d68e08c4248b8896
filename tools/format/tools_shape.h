// A builder of render meshes from simple solids, for the bodies of the sample scene and the
// fixtures that load them: flat polygons and blocks, smooth lofts through rings of points.
//
// Every triangle is wound so that the normal the mesh reader computes, (v2 - v0) x (v1 - v0),
// points away from the inside of its solid: the builder orders the corners itself against a
// point inside, so callers give corners in any order. Flat pieces get vertices of their own, so
// the reader's smoothing keeps their edges hard; a loft shares the vertices of its rings, so its
// sides shade round. Texture coordinates come from the positions at one scale for every face (a
// tiling texture lays its panels alike everywhere): flat faces are projected onto the plane
// they face most, u along y where the plane holds it; lofts are unrolled, u along the loft and
// v round its rings.
#pragma once

#include <array>
#include <vector>

#include "os_types.h"
#include "tools_mesh.h"

using TOOL_Point = std::array<f32, 3>;

class TOOL_Shaper
{
public:
    // Adds to _mesh, whose materials the caller sets up.
    explicit TOOL_Shaper(TOOL_Mesh& _mesh) : m_mesh(_mesh) {}

    // Texture repeats per unit of length for the pieces added after it (1 at first).
    void SetTiling(f32 _repeatsPerUnit) { m_tiling = _repeatsPerUnit; }

    // A flat convex polygon, facing away from _inside.
    void Polygon(s32 _material, const std::vector<TOOL_Point>& _corners, const TOOL_Point& _inside);
    // A closed solid of six flat faces: corners 0..3 go round one end, 4..7 round the other in
    // the same order (a box, a wedge, a tapered fin).
    void Block(s32 _material, const std::array<TOOL_Point, 8>& _corners);
    void Box(s32 _material, const TOOL_Point& _min, const TOOL_Point& _max);
    // A straight bar of _width x _depth from _from to _to, its broad side turned towards _face
    // (a direction not along the bar).
    void Beam(s32 _material, const TOOL_Point& _from, const TOOL_Point& _to, f32 _width, f32 _depth,
              const TOOL_Point& _face);
    // The sides between consecutive rings (each ring of the same count, or a single point for a
    // tip), shaded round, or faceted when _flat; an end ring of more than two points is closed
    // by a flat cap in _firstCap / _lastCap (a material; -1 leaves it open).
    void Loft(s32 _material, const std::vector<std::vector<TOOL_Point>>& _rings, s32 _firstCap, s32 _lastCap,
              bool _flat = false);

    // _sides points round _centre in the plane across _axis (0 x, 1 y, 2 z): _radiusA along the
    // next axis, _radiusB along the one after. _squareness 1 gives an ellipse, below 1 a
    // rounder box. The first point lies on radius A, or _turn sides further round; a count of
    // sides that four divides then puts points on both radii.
    static std::vector<TOOL_Point> Ring(const TOOL_Point& _centre, s32 _axis, f32 _radiusA, f32 _radiusB, s32 _sides,
                                        f32 _squareness = 1.0f, f32 _turn = 0.0f);

private:
    s32 Vertex(const TOOL_Point& _point);
    // One triangle, its corners ordered to face away from _inside; uv holds u, v per corner.
    void Triangle(s32 _material, std::array<s32, 3> _corners, std::array<f32, 6> _uv, const TOOL_Point& _inside);

    TOOL_Mesh& m_mesh;
    f32 m_tiling = 1.0f;
};

// Moves and scales _mesh along each axis so that its vertices span exactly -_size / 2 ..
// _size / 2: a body's render mesh then has the box of its collision hull, which the bodies take
// for their contact, aim and sight boxes.
void TOOL_FitMeshToBox(TOOL_Mesh& _mesh, const f32 _size[3]);
