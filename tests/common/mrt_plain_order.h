// The order in which a triangulation gives its tiles, found the plain way: every cell of the
// grid has its turn, and each turn scans the whole grid for the cell with the best score (its
// own and its four neighbours' cached node counts plus one), ties to the first in row order,
// the viewer's cell first. A reference for the terrain's own order, which reaches the same
// tiles without visiting the cells its view cannot reach; it costs the grid's square a step.
#pragma once

#include <vector>

#include "mat_round.h"
#include "mrt_terrain.h"

// One triangulation of the terrain's current view: _drawn(column, row, centre view) for each
// tile drawn, in order, ready for BuildTileGeometry. Uses the terrain's own pool and
// TriangulateTile, so it leaves the terrain as its own triangulation would.
template <typename Drawn>
void TST_PlainTriangulation(MRT_Terrain& _terrain, Drawn&& _drawn)
{
    const s32 lines = _terrain.GetNumOfLines();
    // Frees the pool and the assignments; the order below is this function's own.
    _terrain.BeginTriangulation();
    std::vector<u8> done((size_t)lines * (size_t)lines, 0);
    auto cached = [&](s32 _ix, s32 _iy) {
        if (_ix < 0 || _ix >= lines || _iy < 0 || _iy >= lines)
            return 0;
        const MRT_TriangulationMap* entry = _terrain.assignmentMap[_iy][_ix];
        return entry != nullptr ? entry->nodeCount + 1 : 0;
    };
    auto turn = [&](s32 _column, s32 _row) {
        if (_terrain.TriangulateTile(_column, _row))
            _drawn(_column, _row, _terrain.tileViews[MRT_Terrain::VIEW_CENTRE]);
    };

    const MRT_Frustum& view = _terrain.view;
    const s32 viewerColumn = MAT_FloorByRounding((view.position.x - _terrain.Offset.x) * _terrain.inverseExtentX);
    const s32 viewerRow = MAT_FloorByRounding((view.position.y - _terrain.Offset.y) * _terrain.inverseExtentY);
    if (viewerColumn >= 0 && viewerColumn < lines && viewerRow >= 0 && viewerRow < lines)
        done[(size_t)(viewerRow * lines + viewerColumn)] = 1;
    turn(viewerColumn, viewerRow);
    for (;;) {
        s32 best = -1;
        s32 bestColumn = 0;
        s32 bestRow = 0;
        for (s32 row = 0; row < lines; ++row)
            for (s32 column = 0; column < lines; ++column) {
                if (done[(size_t)(row * lines + column)] != 0)
                    continue;
                const s32 score = cached(column, row) + cached(column + 1, row) + cached(column, row + 1) +
                                  cached(column - 1, row) + cached(column, row - 1);
                if (score > best) {
                    best = score;
                    bestColumn = column;
                    bestRow = row;
                }
            }
        if (best < 0)
            return;
        done[(size_t)(bestRow * lines + bestColumn)] = 1;
        turn(bestColumn, bestRow);
    }
}
