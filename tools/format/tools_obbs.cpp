/*
 * Builds a bounding-volume tree over a triangle mesh and writes it as a collision description,
 * with a helper that makes a box hull to feed it. Builder splits the triangles recursively in half
 * along the longest side of their bounds, reordering a permutation of triangle indices that
 * becomes the written triangle list, so each leaf's F..L range picks positions in that list.
 * TOOL_ObbsText writes the mesh interface (list, indices, vertices), then the tree: child links as
 * C keys and one TN subsection per node. Counts follow the lists unless an override other than -1
 * is given.
 */
#include "tools_obbs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools_file.h"

namespace
{
std::string Float(f32 _value)
{
    char text[64];
    // Seven decimals, one more than the mesh writer uses, always with a decimal point.
    snprintf(text, sizeof(text), "%.7f", (double)_value);
    return text;
}

std::string Int(s32 _value) { return std::to_string(_value); }

// -1 means the size of the list; any other count is written as given, even if it disagrees with
// the entries.
s32 CountOr(s32 _count, size_t _size) { return _count != -1 ? _count : (s32)_size; }

void WriteNode(std::string& _out, size_t _index, const TOOL_ObbsNode& _node)
{
    // Row a of axes is written as aX, aY, aZ; Build never assigns axes, so they keep the node's
    // defaults.
    static const char* const axisKeys[3][3] = {{"0X", "0Y", "0Z"}, {"1X", "1Y", "1Z"}, {"2X", "2Y", "2Z"}};
    _out += "    [TN" + std::to_string(_index) + "]\n    {\n";
    _out += "        SR = " + Float(_node.radius) + "\n";
    _out += "        SX = " + Float(_node.sphereCentre[0]) + "\n";
    _out += "        SY = " + Float(_node.sphereCentre[1]) + "\n";
    _out += "        SZ = " + Float(_node.sphereCentre[2]) + "\n";
    _out += "        EX = " + Float(_node.halfExtents[0]) + "\n";
    _out += "        EY = " + Float(_node.halfExtents[1]) + "\n";
    _out += "        EZ = " + Float(_node.halfExtents[2]) + "\n";
    _out += "        TX = " + Float(_node.boxCentre[0]) + "\n";
    _out += "        TY = " + Float(_node.boxCentre[1]) + "\n";
    _out += "        TZ = " + Float(_node.boxCentre[2]) + "\n";
    for (u32 a = 0; a < 3; ++a)
        for (u32 c = 0; c < 3; ++c)
            _out += std::string("        ") + axisKeys[a][c] + " = " + Float(_node.axes[a][c]) + "\n";
    // Only leaves carry F and L; an inner node is known by its child links.
    if (_node.hasRange) {
        _out += "        F = " + Int(_node.first) + "\n";
        _out += "        L = " + Int(_node.last) + "\n";
    }
    _out += "    }\n";
}

struct Builder
{
    // References to the caller's lists, so they must outlive the builder, which TOOL_ObbsBuild
    // keeps on its own stack.
    const std::vector<std::array<f32, 3>>& vertices;
    const std::vector<std::array<s32, 3>>& triangles;
    u32 leafTriangles;
    // order is a permutation of triangle indices sorted in place range by range; nodes holds the
    // tree in creation order, each parent before its children.
    std::vector<s32> order;
    std::vector<TOOL_ObbsNode> nodes;

    std::array<f32, 3> Centroid(s32 _triangle) const
    {
        std::array<f32, 3> c = {};
        for (s32 corner : triangles[_triangle])
            for (u32 k = 0; k < 3; ++k)
                c[k] += vertices[corner][k] / 3.0f;
        return c;
    }

    s32 Build(size_t _begin, size_t _end)
    {
        // The slot is taken before recursing so a parent's index is below its children's; the node
        // is built in a local and stored at the end because the recursive calls grow nodes and can
        // move its elements.
        const s32 index = (s32)nodes.size();
        nodes.emplace_back();
        std::array<f32, 3> low = {0.0f, 0.0f, 0.0f};
        std::array<f32, 3> high = {0.0f, 0.0f, 0.0f};
        // any turns true only after the first corner's z, so that corner seeds low and high and
        // later ones widen them; an empty range keeps both at the origin.
        bool any = false;
        for (size_t i = _begin; i < _end; ++i)
            for (s32 corner : triangles[order[i]])
                for (u32 k = 0; k < 3; ++k) {
                    const f32 v = vertices[corner][k];
                    low[k] = any ? std::min(low[k], v) : v;
                    high[k] = any ? std::max(high[k], v) : v;
                    if (k == 2)
                        any = true;
                }
        TOOL_ObbsNode node;
        f32 radiusSquared = 0.0f;
        for (u32 k = 0; k < 3; ++k) {
            // The pad keeps a flat side from giving a zero half extent: for a cube face spanning 0
            // along x and 2 along y, the x half extent is 0.001 and the y one 1.0 + 0.0012 =
            // 1.0012.
            const f32 pad = 0.001f + 0.0001f * (high[k] - low[k]);
            node.boxCentre[k] = 0.5f * (low[k] + high[k]);
            node.halfExtents[k] = 0.5f * (high[k] - low[k]) + pad;
            node.sphereCentre[k] = node.boxCentre[k];
            radiusSquared += node.halfExtents[k] * node.halfExtents[k];
        }
        // The radius is the length of the half-extent vector, so the sphere reaches the box
        // corners, raised by one part in ten thousand.
        node.radius = std::sqrt(radiusSquared) * 1.0001f;

        // A leaf stores its range as positions in order, first to last inclusive, so a range of 0
        // triangles also becomes a leaf, with L one below F.
        if (_end - _begin <= leafTriangles) {
            node.hasRange = true;
            node.first = (s32)_begin;
            node.last = (s32)_end - 1;
            nodes[index] = node;
            return index;
        }
        // Splits along the axis of largest spread; on a tie the earlier axis is kept.
        u32 axis = 0;
        for (u32 k = 1; k < 3; ++k)
            if (high[k] - low[k] > high[axis] - low[axis])
                axis = k;
        // A stable sort keeps equal centroids in their earlier order, so the same input always
        // gives the same tree.
        std::stable_sort(order.begin() + (std::ptrdiff_t)_begin, order.begin() + (std::ptrdiff_t)_end,
                         [&](s32 _a, s32 _b) { return Centroid(_a)[axis] < Centroid(_b)[axis]; });
        // The halves differ by at most one: 12 triangles with leafTriangles 4 split 6/6 and then
        // 3/3, giving 7 nodes, indices 1 to 3 on the first side and 4 to 6 on the second.
        const size_t middle = (_begin + _end) / 2;
        node.firstChild = Build(_begin, middle);
        node.secondChild = Build(middle, _end);
        // A child's sphere can bulge out of its parent's: grow the parent's to hold both, so
        // that a sphere which misses a node misses everything below it.
        for (const s32 child : {node.firstChild, node.secondChild}) {
            const TOOL_ObbsNode& inner = nodes[(size_t)child];
            f32 distanceSquared = 0.0f;
            for (u32 k = 0; k < 3; ++k) {
                const f32 d = inner.sphereCentre[k] - node.sphereCentre[k];
                distanceSquared += d * d;
            }
            node.radius = std::max(node.radius, (std::sqrt(distanceSquared) + inner.radius) * 1.0001f);
        }
        nodes[index] = node;
        return index;
    }
};
}  // namespace

std::string TOOL_ObbsText(const TOOL_ObbsTree& _tree)
{
    std::string out;
    out += "[MeshTreeInterface]\n{\n";
    // The T keys write the builder's permutation, which the leaves' F..L ranges index.
    out += "    NumOfT = " + Int(CountOr(_tree.numOfT, _tree.triangleList.size())) + "\n";
    for (size_t i = 0; i < _tree.triangleList.size(); ++i)
        out += "    T" + std::to_string(i) + " = " + Int(_tree.triangleList[i]) + "\n";
    out += "    [IndexSection]\n    {\n";
    out += "        NumOfII = " + Int(CountOr(_tree.numOfII, _tree.triangles.size())) + "\n";
    for (size_t i = 0; i < _tree.triangles.size(); ++i) {
        const std::string n = std::to_string(i);
        out += "        IIA" + n + " = " + Int(_tree.triangles[i][0]) + "\n";
        out += "        IIB" + n + " = " + Int(_tree.triangles[i][1]) + "\n";
        out += "        IIC" + n + " = " + Int(_tree.triangles[i][2]) + "\n";
    }
    out += "    }\n    [VertexSection]\n    {\n";
    out += "        NumOfV = " + Int(CountOr(_tree.numOfV, _tree.vertices.size())) + "\n";
    for (size_t i = 0; i < _tree.vertices.size(); ++i) {
        const auto& v = _tree.vertices[i];
        out += "        V" + std::to_string(i) + " = " + Float(v[0]) + ", " + Float(v[1]) + ", " + Float(v[2]) + "\n";
    }
    out += "    }\n}\n[OBBS_Tree]\n{\n";
    out += "    MaxDescend = " + Int(_tree.maxDescend) + "\n";
    out += "    NumOfOBBS_TreeNode = " + Int(CountOr(_tree.numOfNodes, _tree.nodes.size())) + "\n";
    // Two connections for every node whose firstChild is not -1, counted from the nodes
    // themselves; numOfNodes has no effect on it.
    if (_tree.writeNumOfConnect) {
        s32 connections = 0;
        for (const TOOL_ObbsNode& node : _tree.nodes)
            connections += node.firstChild != -1 ? 2 : 0;
        out += "    NumOfConnect = " + Int(connections) + "\n";
    }
    for (size_t i = 0; i < _tree.nodes.size(); ++i) {
        // Node i's links go to C(2i) and C(2i+1), and the links leaves hold are written as well.
        out += "    C" + std::to_string(2 * i) + " = " + Int(_tree.nodes[i].firstChild) + "\n";
        out += "    C" + std::to_string(2 * i + 1) + " = " + Int(_tree.nodes[i].secondChild) + "\n";
    }
    for (size_t i = 0; i < _tree.nodes.size(); ++i)
        WriteNode(out, i, _tree.nodes[i]);
    out += "}\n";
    return out;
}

u32 TOOL_WriteObbs(const std::string& _path, const TOOL_ObbsTree& _tree)
{
    return TOOL_WriteBytes(_path.c_str(), TOOL_ObbsText(_tree));
}

TOOL_ObbsTree TOOL_ObbsBuild(const std::vector<std::array<f32, 3>>& _vertices,
                             const std::vector<std::array<s32, 3>>& _triangles, u32 _leafTriangles)
{
    // Zero triangles per leaf is taken as one, and the order starts as the identity 0, 1, 2, and
    // so on.
    Builder builder{_vertices, _triangles, _leafTriangles == 0 ? 1u : _leafTriangles, {}, {}};
    for (size_t i = 0; i < _triangles.size(); ++i)
        builder.order.push_back((s32)i);
    // With no triangles this still makes one leaf, with F = 0 and L = -1.
    builder.Build(0, _triangles.size());

    TOOL_ObbsTree tree;
    tree.vertices = _vertices;
    tree.triangles = _triangles;
    tree.triangleList = builder.order;
    tree.nodes = builder.nodes;
    return tree;
}

TOOL_ObbsTree TOOL_ObbsHull(f32 _length, f32 _width, f32 _height, s32 _cuts, u32 _leafTriangles, s32 _maxDescend)
{
    std::vector<std::array<f32, 3>> vertices;
    std::vector<std::array<s32, 3>> triangles;
    const f32 half[3] = {0.5f * _length, 0.5f * _width, 0.5f * _height};
    for (s32 axis = 0; axis < 3; ++axis)
        for (f32 side : {-1.0f, 1.0f}) {
            // u and v are the two axes lying in the face: y and z for the x faces, z and x for the
            // y faces, x and y for the z faces.
            const s32 u = (axis + 1) % 3;
            const s32 v = (axis + 2) % 3;
            const s32 base = (s32)vertices.size();
            // Each face gets its own (cuts + 1)^2 grid, so points on shared edges are stored once
            // per face: cuts 1 gives 24 vertices for the box.
            for (s32 j = 0; j <= _cuts; ++j)
                for (s32 i = 0; i <= _cuts; ++i) {
                    std::array<f32, 3> p = {};
                    p[axis] = side * half[axis];
                    p[u] = -half[u] + 2.0f * half[u] * (f32)i / (f32)_cuts;
                    p[v] = -half[v] + 2.0f * half[v] * (f32)j / (f32)_cuts;
                    vertices.push_back(p);
                }
            for (s32 j = 0; j < _cuts; ++j)
                for (s32 i = 0; i < _cuts; ++i) {
                    // With cuts 1: a = base, b = base + 1 (next along u), d = base + 2 (next along
                    // v), c = base + 3 (the diagonal).
                    const s32 a = base + j * (_cuts + 1) + i;
                    const s32 b = a + 1;
                    const s32 c = a + _cuts + 2;
                    const s32 d = a + _cuts + 1;
                    // The normal is (c - a) x (b - a): wind so that it points out of the hull.
                    if (side > 0.0f) {
                        triangles.push_back({a, c, b});
                        triangles.push_back({a, d, c});
                    } else {
                        triangles.push_back({a, b, c});
                        triangles.push_back({a, c, d});
                    }
                }
        }
    TOOL_ObbsTree tree = TOOL_ObbsBuild(vertices, triangles, _leafTriangles);
    // MaxDescend is written as given; TOOL_ObbsBuild leaves it at the tree's default.
    tree.maxDescend = _maxDescend;
    return tree;
}
