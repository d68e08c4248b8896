// The ground of a scene: a square grid of cells, each showing one of a few tile types, placed
// in the world by one offset and one scale and described by one "terrain.des".
//
// Grid cell (ix, iy) covers Offset.x + ix * extent.x .. + extent.x (and likewise in y); row 0
// is the lowest y. Loading is all or nothing: every error of the files is fatal. Queries off
// the grid are no error and answer FLT_MAX. The terrain also drives the renderer's per-frame
// triangulation of the tiles near the viewer.
#pragma once

#include "brisel_scene.h"
#include "mat_vector.h"
#include "mem_alloc.h"
#include "mos_map.h"
#include "mrt_frustum.h"
#include "mrt_tiledata.h"
#include "mrt_tileview.h"
#include "os_types.h"

struct MAT_Segment;
struct MAT_Triangle;

class MRT_Terrain final : public MEM_Object, public Brisel_TerrainTriangulation
{
public:
    // The five tile views of one triangulation step.
    enum : s32
    {
        VIEW_CENTRE = 0,
        VIEW_EAST = 1,
        VIEW_NORTH = 2,
        VIEW_WEST = 3,
        VIEW_SOUTH = 4
    };

    // The most a terrain's tile types, index map, map pool and extra maps may take together,
    // with the largest height field's buffer while it is read: a quarter of a gigabyte. The
    // largest field a tile type may have (4097 a side) with its index map, its buffer and the
    // four extra maps a pool of one tile type needs takes 220 MB, so it loads with two maps to
    // spare; 4096 maps of its size would take 68.7 GB from one number.
    static constexpr u64 MAX_LOAD_BYTES = 256ull << 20;
    // What a grid of _lines x _lines cells takes with the maps of its cells (the grid, the
    // done, assignment and reach maps: 17 bytes a cell and 40 a row). It counts in
    // MAX_LOAD_BYTES with the tile types.
    static constexpr u64 GetGridBytesFor(s32 _lines)
    {
        return MOS_Map<MRT_TileData*>::StorageBytesFor(_lines, _lines) + MOS_Map<u8>::StorageBytesFor(_lines, _lines) +
               MOS_Map<MRT_TriangulationMap*>::StorageBytesFor(_lines, _lines) +
               MOS_Map<s32>::StorageBytesFor(2, _lines);
    }

    MRT_Terrain();
    ~MRT_Terrain();
    MRT_Terrain(const MRT_Terrain&) = delete;
    MRT_Terrain& operator=(const MRT_Terrain&) = delete;

    // Builds the whole terrain from the file, replacing what an earlier load built. What the
    // tile types, maps and grid will take is added up from the height fields' headers and
    // NumOfLines first: a terrain above MAX_LOAD_BYTES is refused before any of them is made.
    // _budget stands in for MAX_LOAD_BYTES where a test needs a terrain at its edge.
    void LoadTerrain(const char* _path, u64 _budget = MAX_LOAD_BYTES);
    // Takes the view for the next triangulation, plane normals made unit length. A plane that
    // is not finite is taken as one every box lies outside of: such a view shows nothing.
    void SetView(const MRT_Frustum& _view);
    // Ground height under a world point, FLT_MAX off the grid.
    f32 GetHeightAt(f32 _x, f32 _y) const;

    // Segment queries (mrt_segment.cpp). Where the segment first meets the ground: 1 with the
    // fraction along from -> to and the ground triangle hit (world corners and plane).
    s32 IntersectSegment(const MAT_Vector3& _from, const MAT_Vector3& _to, f32& _fraction,
                         MAT_Triangle& _triangle) const;
    // The terrain probes of avoidance: the segment with its start lowered (raised) by *offset
    // against the ground, answering the steering vector. The fifth argument is unused.
    s32 ProbeLowered(const MAT_Segment& _segment, const f32* _offset, f32 _distance, MAT_Vector3& _vector,
                     const void* _unused, f32 _s) const;
    s32 ProbeRaised(const MAT_Segment& _segment, const f32* _offset, f32 _distance, MAT_Vector3& _vector,
                    const void* _unused, f32 _limit) const;
    // Turns a ground normal into the steering vector of a probe that hit at fraction t.
    static void AvoidanceVector(MAT_Vector3& _vector, const MAT_Segment& _segment, f32 _s, f32 _t, f32 _distance);

    // Ground under collision spheres (mrt_groundcollision.cpp). Rectangles are in global
    // sample columns and rows, both ends included; they are cut into one part per tile they
    // reach inside the grid (row of tiles by row, each row from its lowest column), and parts
    // off the grid or on a null cell are skipped. Triangles are in terrain coordinates (world
    // minus Offset), two per height cell whose low corner lies in the rectangle.
    // 1 when no sample of the rectangle lies above terrain height _z.
    s32 IsRegionClear(s32 _x0, s32 _x1, s32 _y0, s32 _y1, f32 _z) const;
    // The same within one tile, local sample coordinates clamped to the tile.
    s32 IsTileRegionClear(s32 _x0, s32 _x1, s32 _y0, s32 _y1, f32 _z, const MRT_TileData& _tile) const;
    // Every triangle of the rectangle from _buffer[0] on; the buffer must hold them all (two
    // per cell). Returns the count written.
    s32 CollectTriangles(s32 _x0, s32 _y0, s32 _x1, s32 _y1, MAT_Triangle* _buffer) const;
    // The same in batches of at most _capacity records (whole cells only). _cell: the number
    // of cells already collected (0 to start); on return the number collected so far, or -1
    // once the rectangle is done. Batches joined give exactly the unbounded collection.
    s32 CollectTriangles(s32 _x0, s32 _y0, s32 _x1, s32 _y1, MAT_Triangle* _buffer, s32 _capacity, s64& _cell) const;
    // One tile's cells of the local rectangle, written from _buffer[_count] on with the tile's
    // corner (_originX, _originY); _count grows by two per cell inside the tile.
    void CollectTileTriangles(s32 _x0, s32 _x1, s32 _y0, s32 _y1, f32 _originX, f32 _originY, MAT_Triangle* _buffer,
                              const MRT_TileData& _tile, s32& _count) const;

    // Brisel_TerrainTriangulation. A triangulation costs what its view reaches: the cells and
    // rows the view may reach and the pool's entries a step, never the grid's square (unless the
    // view reaches every cell).
    void BeginTriangulation() override;
    MRT_TileView* UpdateTriangulation() override;
    // The next cell of the frame: of the cells in reach and not done, the one whose own and
    // four neighbours' cached triangulations hold the most nodes, ties to the first in row
    // order; false when every cell in reach is done.
    bool FindNextTile(s32* _column, s32* _row);
    bool TriangulateTile(s32 _column, s32 _row);
    MRT_TriangulationMap* FindFreeMap(const MRT_TriangulationMap* _excluded0, const MRT_TriangulationMap* _excluded1,
                                      const MRT_TriangulationMap* _excluded2, const MRT_TriangulationMap* _excluded3);

    // Sizes the done, assignment and reach maps for the grid's NumOfLines and clears them.
    void MakeCellMaps();

    s32 GetNumOfLines() const { return grid.m_width; }
    // The tile type shown in cell (ix, iy); null off the grid.
    MRT_TileData* GetTile(s32 _ix, s32 _iy) const
    {
        const s32 lines = GetNumOfLines();
        return _ix >= 0 && _ix < lines && _iy >= 0 && _iy < lines ? grid[_iy][_ix] : nullptr;
    }

    MRT_Frustum view;
    f32 inverseExtentX = 0.0f;
    f32 inverseExtentY = 0.0f;
    f32 inverseScaleZ = 0.0f;
    f32 extentX = 0.0f;  // world size of one cell: (W - 1) * Scale.x
    f32 extentY = 0.0f;
    f32 scaleZ = 0.0f;
    s32 RestrictedQuadTree = 0;
    s32 TriangulationMode = 0;
    f32 MinimumResolution = 0.0f;
    f32 MaximumD2 = 0.0f;
    MAT_Vector3 bounds[2];  // low corner Offset; high corner Offset + NumOfLines * extent (z Offset.z)
    MAT_Vector3 Offset;
    MAT_Vector3 Scale;  // z: one height unit (the file's value / 256)
    MRT_TileView tileViews[5];
    MRT_TileData* tileTypes = nullptr;  // NumOfTiles, owned
    MOS_Map<MRT_TileData*> grid;        // [row][column]
    s32 NumOfTiles = 0;
    MOS_Map<u8> doneMap;                      // 255: the cell had its turn this triangulation
    MRT_TriangulationMap* mapPool = nullptr;  // poolSize entries, owned
    MOS_Map<MRT_TriangulationMap*> assignmentMap;
    s32 poolSize = 0;
    MOS_Map<u16>* indexMap = nullptr;
    s32 tilesLeft = 0;  // cells in reach not done yet
    // The cells the view of this triangulation may reach: in row r, columns reachMap[r][0] to
    // reachMap[r][1] (none when the first is larger), rows reachRowFirst to reachRowLast.
    MOS_Map<s32> reachMap;
    s32 reachRowFirst = 0;
    s32 reachRowLast = -1;
    // What the last load counted for what it went on to make (tile types, maps, grid): at most
    // its budget. A refused load keeps what it counted before its refusal: 0 when a count or
    // the budget refused it before anything was made.
    u64 loadBytes = 0;

private:
    // Fills the reach of the view (the cells whose tile test might pass); answers their count.
    s32 FindReach();
    bool IsInReach(s32 _column, s32 _row) const;
    void MarkDone(s32 _column, s32 _row);

    s32 viewerCell = -1;  // row * lines + column of the viewer's cell once marked done, or -1
    bool viewerPending = false;
    // The first cell in row order that may not be done yet.
    s32 orderRow = 0;
    s32 orderColumn = 0;

    void Release();
    // Release, and the grid, the done and assignment maps and the views' links emptied too.
    void ReleaseAll();
};

// The most lines a grid may have: the largest whose cells alone stay within the terrain's
// MAX_LOAD_BYTES, 3972. Its tile types and maps count in the same budget, so a grid near the
// limit leaves them little room.
constexpr s32 MRT_LargestGridWithin(u64 _bytes)
{
    s32 lines = 0;
    while (MRT_Terrain::GetGridBytesFor(lines + 1) <= _bytes)
        ++lines;
    return lines;
}
inline constexpr s32 MRT_MAX_GRID_LINES = MRT_LargestGridWithin(MRT_Terrain::MAX_LOAD_BYTES);

// The simulation's handle on the ground: null until the terrain node has loaded its terrain.
// Handlers and nodes keep the cell, not its content, so they see the terrain once it exists.
struct MRT_TerrainCell
{
    MRT_Terrain* terrain = nullptr;
};
