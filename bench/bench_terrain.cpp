// Terrain triangulation as the renderer drives it.
//
// BM_TerrainFrame: one frame of an 8 x 8 grid of 257-sample tiles, every tile in view, each
// refined for the viewer and emitted into the same arrays from index 0 (the renderer copies
// each tile out before the next). Reports milliseconds per frame, emitted triangles per frame
// and triangles per second. The argument is the detail handed to the tile views: the larger,
// the deeper the refinement.
//
// BM_TerrainTriangulation: see below; the argument is the grid's lines.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "mrt_terrain.h"
#include "mrt_terrain_fixture.h"
#include "tools_terrain.h"

namespace
{

const s32 LINES = 8;
const s32 SIZE = 257;

using Clock = std::chrono::steady_clock;

// One frame as the renderer drives it: every tile the view reaches, emitted into the same arrays
// from index 0 (the renderer copies each tile out before the next). Adds the triangles emitted
// to _emitted; answers the tiles drawn.
__attribute__((noinline)) s32 TriangulateOnce(MRT_Terrain& _terrain, std::vector<MRT_TerrainVertex>& _vertices,
                                              std::vector<MRT_TerrainTriangle>& _triangles, s64& _emitted)
{
    s32 tiles = 0;
    _terrain.BeginTriangulation();
    while (MRT_TileView* tile = _terrain.UpdateTriangulation()) {
        s32 n = 0;
        s32 m = 0;
        tile->BuildTileGeometry(_vertices.data(), (s32)_vertices.size(), _triangles.data(), (s32)_triangles.size(), &n,
                                &m);
        benchmark::DoNotOptimize(_triangles.data());
        _emitted += m;
        ++tiles;
    }
    return tiles;
}

void BM_TerrainFrame(benchmark::State& _state)
{
    const f32 detail = (f32)_state.range(0);
    MRT_Terrain terrain;
    const std::vector<u16> samples = TOOL_RandomHeightField(SIZE, 7u, 8000, 24000);
    TST_BuildTerrain(
        terrain, LINES, SIZE, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 1.0f / 256.0f},
        [&](s32 _x, s32 _y) { return samples[(size_t)(_y * SIZE + _x)]; }, 1, 2, 7.0f);
    TST_PrepareTriangulation(terrain, 8, detail);

    // The viewer above the grid's middle; the five tested planes lie far outside, so every tile
    // is in view but the plane tests still run.
    MRT_Frustum view;
    view.position = {0.5f * (f32)LINES * terrain.extentX, 0.5f * (f32)LINES * terrain.extentY, 150.0f};
    const MRT_Plane far[6] = {{0.0f, 0.0f, 1.0f, -1.0e6f}, {1.0f, 0.0f, 0.0f, -1.0e6f},  {-1.0f, 0.0f, 0.0f, -1.0e6f},
                              {0.0f, 1.0f, 0.0f, -1.0e6f}, {0.0f, -1.0f, 0.0f, -1.0e6f}, {0.0f, 0.0f, -1.0f, -1.0e6f}};
    for (s32 k = 0; k < 6; ++k)
        view.planes[k] = far[k];
    view.SetCullLevel(3);
    terrain.SetView(view);

    std::vector<MRT_TerrainVertex> vertices(0x8000);
    std::vector<MRT_TerrainTriangle> triangles(0x10000);
    s64 emitted = 0;
    s64 tiles = 0;
    s64 frames = 0;
    Clock::duration spent{};
    for (auto _ : _state) {
        const Clock::time_point begin = Clock::now();
        tiles += TriangulateOnce(terrain, vertices, triangles, emitted);
        spent += Clock::now() - begin;
        ++frames;
    }
    if (tiles != frames * LINES * LINES)
        _state.SkipWithError("not every tile of the grid was drawn");

    const f64 seconds = std::chrono::duration<f64>(spent).count();
    _state.counters["ms_per_frame"] = seconds * 1e3 / (f64)frames;
    _state.counters["triangles_per_frame"] = (f64)emitted / (f64)frames;
    _state.counters["triangles_per_s"] = (f64)emitted / seconds;
}

// One triangulation of the sample scene's ground seen by its camera, on grids of 2 to 1024
// lines of the same tile type: 33-sample tiles of 64 units a step (2048 a cell), five extra
// maps, the camera 300 units above the grid's first cell looking along it with the sample's
// back plane of 600. The view reaches the same few cells on every grid, so the triangulation
// should cost the same on all of them. Reports the tiles drawn per triangulation.
void BM_TerrainTriangulation(benchmark::State& _state)
{
    const s32 lines = (s32)_state.range(0);
    const s32 size = 33;
    MRT_Terrain terrain;
    const std::vector<u16> samples = TOOL_RandomHeightField(size, 11u, 8000, 24000);
    TST_BuildTerrain(
        terrain, lines, size, {0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 1.0f / 256.0f},
        [&](s32 _x, s32 _y) { return samples[(size_t)(_y * size + _x)]; }, 1, 0, 7.0f);
    TST_PrepareTriangulation(terrain, 5, 1.0f);
    terrain.SetView(TST_CameraView({0.45f * terrain.extentX, 0.4f * terrain.extentY, 300.0f}, 35.0f, -15.0f, 600.0f));

    std::vector<MRT_TerrainVertex> vertices(0x8000);
    std::vector<MRT_TerrainTriangle> triangles(0x10000);
    s32 tiles = 0;
    s64 emitted = 0;
    for (auto _ : _state)
        tiles = TriangulateOnce(terrain, vertices, triangles, emitted);
    _state.counters["tiles"] = tiles;
}

}  // namespace

BENCHMARK(BM_TerrainFrame)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainTriangulation)->Arg(2)->Arg(32)->Arg(300)->Arg(1024)->Unit(benchmark::kMicrosecond);
