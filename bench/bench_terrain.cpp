// Terrain triangulation as the renderer drives it.
//
// BM_TerrainFrame: one frame of an 8 x 8 grid of 257-sample tiles, every tile in view, each
// refined for the viewer and emitted into the same arrays from index 0 (the renderer copies
// each tile out before the next). Reports milliseconds per frame, emitted triangles per frame
// and triangles per second. The argument is the detail handed to the tile views: the larger,
// the deeper the refinement.
//
// BM_TerrainTriangulation: see below; the argument is the grid's lines.
//
// BM_TerrainDeepView: see below; the arguments are the grid's lines and the front plane's
// power of ten.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "mrt_frustum.h"
#include "mrt_terrain.h"
#include "mrt_terrain_fixture.h"
#include "nod_camera.h"
#include "nod_terrain.h"
#include "tools_terrain.h"
#include "vec_camera.h"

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

// The sample scene's ground on a grid of _lines: 33-sample tiles of 64 units a step (2048 a
// cell), five extra maps, the tile views at _detail.
void BuildSampleGround(MRT_Terrain& _terrain, s32 _lines, f32 _detail)
{
    const s32 size = 33;
    const std::vector<u16> samples = TOOL_RandomHeightField(size, 11u, 8000, 24000);
    TST_BuildTerrain(
        _terrain, _lines, size, {0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 1.0f / 256.0f},
        [&](s32 _x, s32 _y) { return samples[(size_t)(_y * size + _x)]; }, 1, 0, 7.0f);
    TST_PrepareTriangulation(_terrain, 5, _detail);
}

// Triangulates the terrain's view once an iteration; reports the tiles drawn.
void MeasureTriangulation(benchmark::State& _state, MRT_Terrain& _terrain)
{
    std::vector<MRT_TerrainVertex> vertices(0x8000);
    std::vector<MRT_TerrainTriangle> triangles(0x10000);
    s32 tiles = 0;
    s64 emitted = 0;
    for (auto _ : _state)
        tiles = TriangulateOnce(_terrain, vertices, triangles, emitted);
    _state.counters["tiles"] = tiles;
}

// One triangulation of the sample scene's ground seen by its camera, on grids of 2 to 1024
// lines: the camera 300 units above the grid's first cell looking along it with the sample's
// back plane of 600. The view reaches the same few cells on every grid, so the triangulation
// should cost the same on all of them. Reports the tiles drawn per triangulation.
void BM_TerrainTriangulation(benchmark::State& _state)
{
    MRT_Terrain terrain;
    BuildSampleGround(terrain, (s32)_state.range(0), 1.0f);
    terrain.SetView(TST_CameraView({0.45f * terrain.extentX, 0.4f * terrain.extentY, 300.0f}, 35.0f, -15.0f, 600.0f));
    MeasureTriangulation(_state, terrain);
}

// One triangulation of a camera's view as the scene's camera and terrain nodes make it, over
// the sample's ground at the node's detail: a 90 degree field of view, the back plane at its
// largest (100000), the front plane at 10^arg, the camera 300 units above the middle of the
// grid looking a little down along it. The view reaches about fifty cells deep whatever the
// front plane and the grid: the triangulation should cost the same for every front plane and
// every grid. Reports the tiles drawn and the cells the view reaches.
void BM_TerrainDeepView(benchmark::State& _state)
{
    const s32 lines = (s32)_state.range(0);
    const f32 front = std::pow(10.0f, (f32)_state.range(1));
    MRT_Terrain terrain;
    BuildSampleGround(terrain, lines, NOD_Terrain::DETAIL);

    VEC_Camera camera;
    const f32 edge = std::tan(0.25f * MAT_PI) * front;
    camera.SetProjection(-edge, edge, -edge, edge, front, 100000.0f, NOD_Camera::PROJECTION_SCALE);
    MAT_Matrix34 placement;
    const f32 middle = 0.5f * (f32)lines;
    placement.SetPositionAngles({(middle + 0.45f) * terrain.extentX, (middle + 0.4f) * terrain.extentY, 300.0f},
                                MAT_Angle(0.6f), MAT_Angle(-0.26f), MAT_Angle(0.0f));
    camera.SetTransform(placement);
    MRT_Frustum view;
    NOD_Terrain::MakeView(camera, view);
    terrain.SetView(view);

    MeasureTriangulation(_state, terrain);
    s64 reach = 0;
    for (s32 row = terrain.reachRowFirst; row <= terrain.reachRowLast; ++row)
        reach += std::max(0, terrain.reachMap[row][1] - terrain.reachMap[row][0] + 1);
    _state.counters["reach"] = (f64)reach;
}

}  // namespace

BENCHMARK(BM_TerrainFrame)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainTriangulation)->Arg(2)->Arg(32)->Arg(300)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TerrainDeepView)
    ->ArgsProduct({{300, 1024, 3972}, {-3, -2, 0}})
    ->ArgNames({"lines", "front_log10"})
    ->Unit(benchmark::kMillisecond);
