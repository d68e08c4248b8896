/*
 * Exercises NOD_FX_Plant, a node that grows plants in the cells of a 64x64 plant map around a
 * camera view, and checks its cells, slots, shared tiles and draws. Each test builds a world
 * through the PlantWorldTest fixture, writes a description and map with WritePlants, and creates
 * nodes through Plants. It then picks cells with Update or ActiveAfter and reads them back through
 * CellAt, GetCell and GetSlot. The random table and free tile queue are static: the first live
 * node builds them and the last one frees them, so nodes alive together share them. DrawsOf and
 * the drawing tests count a node's draws as the difference between a frame rendered without it and
 * one rendered with it registered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "fx_plantcell.h"
#include "mat_random.h"
#include "mrt_terrain_fixture.h"
#include "nod_camera.h"
#include "nod_fx_plant.h"
#include "nod_message.h"
#include "nod_plankton.h"
#include "plant_fixture.h"
#include "test_dir.h"
#include "vec_mesh.h"

namespace
{
// A map pixel used throughout: the tests see its 40 as the plants per cell (40 with Build(), 20
// with Build(2)) and 10, 200, 30 as the colour the cell takes.
constexpr u32 GREEN40 = TOOL_PlantPixel(40, 10, 200, 30);

// Fixture that keeps up to four plant nodes in m_nodes so that TearDown deletes them.
class PlantTest : public PlantWorldTest
{
protected:
    void TearDown() override
    {
        // Tests that delete a node themselves also null its slot, so each node is deleted once
        // here.
        for (NOD_FX_Plant*& node : m_nodes) {
            delete node;
            node = nullptr;
        }
        // The nodes go before the world fixture's own tear-down, so the last node has already
        // released the shared table and tile queue by then.
        PlantWorldTest::TearDown();
    }

    // A configured plant node (deleted by the fixture).
    NOD_FX_Plant* Plants(const std::string& _name, const TOOL_TGA& _map,
                         const TOOL_PlantDescription& _description = TOOL_PlantDescription())
    {
        // The description and its map are written first, because ParseIniFile_File reads both by
        // name.
        WritePlants(_name, _map, _description);
        NOD_FX_Plant* node = NOD_FX_Plant::DynamicCast(NOD_Node::CreateNode("NOD_FX_Plant", "plants"));
        EXPECT_NE(nullptr, node);
        // The node takes the first empty of the four slots.
        for (NOD_FX_Plant*& slot : m_nodes)
            if (slot == nullptr) {
                slot = node;
                break;
            }
        node->ParseIniFile_File(_name.c_str());
        return node;
    }

    // A description whose plants are baked into tiles of the mesh file "plant.msh".
    static TOOL_PlantDescription Tiled(f32 _maxDistance)
    {
        TOOL_PlantDescription description;
        description.nameMesh = "plant.msh";
        // renderFast 1 makes cells take a tile from the shared queue; with the default description
        // cells keep tile -1.
        description.renderFast = 1;
        description.maxDistance = _maxDistance;
        return description;
    }

    void Update(NOD_FX_Plant* _node, const VEC_Camera& _camera)
    {
        // Sets the fixture's view with Look, then lets the node choose its cells for the same
        // camera.
        Look(_camera);
        _node->UpdateCells(_camera);
    }

    FX_PlantCell* CellAt(NOD_FX_Plant* _node, s32 _column, s32 _row)
    {
        // GetSlot gives the cell's index in the active list, or NO_SLOT when the cell is inactive.
        const u8 slot = _node->GetSlot(_column, _row);
        return slot == NOD_FX_Plant::NO_SLOT ? nullptr : _node->GetCell(slot);
    }

    // A camera at _position looking along +x, _pitch radians below the horizon, seeing from
    // _near to _far units ahead; _slope is the tangent of half its width, its height 3/4 of
    // that (1: 90 degrees wide).
    static VEC_Camera AheadCamera(const MAT_Vector3& _position, f32 _pitch, f32 _far, f32 _near = 1.0f,
                                  f32 _slope = 1.0f)
    {
        // side is the half width at the front plane: with _slope 1 and _near 1 the front plane
        // spans -1..1 by -0.75..0.75 at distance 1, a 90 degree width; _slope 30 gives about 176
        // degrees.
        VEC_Camera camera;
        const f32 side = _slope * _near;
        camera.SetProjection(-side, side, -0.75f * side, 0.75f * side, _near, _far, 1.0f);
        const f32 c = std::cos(_pitch);
        const f32 s = std::sin(_pitch);
        MAT_Matrix34 frame;
        // At _pitch 0 the vector (c, 0, -s) is +x, the view direction, and (s, 0, c) is +z; a
        // pitch of 0.25 tilts the view down by sin 0.25, about 0.247 per unit ahead.
        frame.SetFromVectors(_position, {0.0f, -1.0f, 0.0f}, {c, 0.0f, -s}, {s, 0.0f, c});
        camera.SetTransform(frame);
        return camera;
    }

    // The active cells after an update for _camera in a new step, as column * 64 + row.
    std::set<s32> ActiveAfter(NOD_FX_Plant* _node, const VEC_Camera& _camera)
    {
        // A new step number makes every cell not seen by this update stale, so the result holds
        // only what this camera keeps; cell (33, 32) is stored as 33 * 64 + 32 = 2144.
        ++m_simulation->stepCounter;
        Update(_node, _camera);
        std::set<s32> cells;
        for (s32 i = 0; i < _node->GetActiveCount(); ++i)
            cells.insert(_node->GetCell(i)->GetColumn() * 64 + _node->GetCell(i)->GetRow());
        return cells;
    }

    // The draws _node adds to a frame of the renderer's camera.
    size_t DrawsOf(NOD_FX_Plant* _node)
    {
        // The frame without the node gives the base count; Forget clears the fake's record so each
        // frame is counted on its own.
        m_fake.Forget();
        m_renderer->Render();
        const size_t base = Draws();
        m_fake.Forget();
        m_renderer->AddPermanentBody(_node);
        m_renderer->Render();
        // The node is unregistered again so later frames and tests see the renderer as it was.
        m_renderer->RemovePermanentBody(_node);
        const size_t with = Draws();
        m_fake.Forget();
        return with - base;
    }

    static bool SameTransform(const MAT_Matrix34& _a, const MAT_Matrix34& _b)
    {
        // Compares bytes, so identical placement means bit-identical floats, stricter than
        // EXPECT_FLOAT_EQ.
        return std::memcmp(&_a, &_b, sizeof _a) == 0;
    }

    NOD_FX_Plant* m_nodes[4] = {};
};

TEST_F(PlantTest, TheFirstNodeBuildsTheSharedTableAndTileQueueAndTheLastFreesThem)
{
    // The world exists but no node does yet, so the shared table is still null.
    Build();
    EXPECT_EQ(nullptr, NOD_FX_Plant::GetRandomTable());
    NOD_FX_Plant* first = new NOD_FX_Plant();
    const f32* table = NOD_FX_Plant::GetRandomTable();
    ASSERT_NE(nullptr, table);
    MAT_Random generator(MAT_RANDOM_SEED);
    for (s32 i = 0; i < NOD_FX_Plant::TABLE_SIZE; ++i) {
        // Each entry is Next() divided by 2^32; a value so close to 1 that it rounds to 1.0f as
        // f32 is expected as 0.99999994f, the largest float below 1, so every entry stays below 1.
        const f32 expected = (f32)((f64)generator.Next() / 4294967296.0);
        ASSERT_EQ(expected < 1.0f ? expected : 0.99999994f, table[i]) << i;
        ASSERT_LT(table[i], 1.0f);
    }
    // The free tile queue starts with all 196 tiles in order 0..195.
    ASSERT_EQ(196, NOD_FX_Plant::GetFreeTileCount());
    for (s32 i = 0; i < 196; ++i)
        ASSERT_EQ(i, NOD_FX_Plant::GetFreeTile(i));
    EXPECT_EQ(2, first->GetRenderBucket());

    NOD_FX_Plant* second = new NOD_FX_Plant();
    // A second node reuses the table instead of building another.
    EXPECT_EQ(table, NOD_FX_Plant::GetRandomTable());
    EXPECT_EQ(2, NOD_FX_Plant::GetInstanceCount());
    delete first;
    // Deleting one of two nodes keeps the table; only the last deletion frees it and empties the
    // tile queue.
    EXPECT_EQ(table, NOD_FX_Plant::GetRandomTable());
    delete second;
    EXPECT_EQ(0, NOD_FX_Plant::GetInstanceCount());
    EXPECT_EQ(nullptr, NOD_FX_Plant::GetRandomTable());
    EXPECT_EQ(0, NOD_FX_Plant::GetFreeTileCount());
}

TEST_F(PlantTest, BadDescriptionsStopTheProgramWithTheirTexts)
{
    Build();
    TOOL_PlantDescription noVisual;
    noVisual.writeVisual = false;
    WritePlants("novisual.des", TOOL_PlantMap(GREEN40), noVisual);
    WritePlants("narrow.des", TOOL_PlantMap(GREEN40, 64, 32), TOOL_PlantDescription());
    // The description is written without WritePlants, so no map file is written for it.
    m_dir.Write("vfx/nomap.des", TOOL_PlantDescriptionText(TOOL_PlantDescription()));  // its map is not there

    std::unique_ptr<NOD_FX_Plant> node(new NOD_FX_Plant());
    EXPECT_FATAL(node->ParseIniFile_File("novisual.des"), "DES FILE ERROR",
                 "(NOD_FX_Plant::ParseIniFile()): Get [\"Visual\"] in file \"vfx\\novisual.des\" failed");
    EXPECT_FATAL(node->ParseIniFile_File("narrow.des"), "NOD_FX_Plant::ParseIniFile() - PlantMap must be 64x64",
                 "vfx\\tex\\plants\\narrow.des.tga");
    EXPECT_FATAL(node->ParseIniFile_File("nomap.des"), "vfx\\tex\\plants\\plantmap.tga", "ERROR: FILE NOT FOUND");
    // A map whose file does not hold its pixels is refused rather than read as zeros.
    WritePlants("cut.des", TOOL_PlantMap(GREEN40), TOOL_PlantDescription());
    const std::string map = m_dir.Read("vfx/tex/plants/cut.des.tga");
    m_dir.Write("vfx/tex/plants/cut.des.tga", map.substr(0, map.size() - 1));
    EXPECT_FATAL(node->ParseIniFile_File("cut.des"), "NOD_FX_Plant::ParseIniFile()",
                 "plant map vfx\\tex\\plants\\cut.des.tga holds 16383 of the 16384 bytes of pixel data its header "
                 "gives (64x64 pixels of 32 bits)");

    TOOL_PlantDescription noKey;
    // Resetting maxZ leaves the MaxZ key out of the written description.
    noKey.maxZ.reset();
    WritePlants("nokey.des", TOOL_PlantMap(GREEN40), noKey);
    // Only the key's name is checked in the fatal message, so the error is caught here directly.
    try {
        node->ParseIniFile_File("nokey.des");
        ADD_FAILURE() << "a missing key must stop the program";
    } catch (const OS_FatalError& error) {
        EXPECT_NE(std::string::npos, std::string(error.Message()).find("MaxZ")) << error.Message();
    }
}

TEST_F(PlantTest, DensityIsDividedByRenderPlantsAndEmptyCellsStayInactive)
{
    // Build(2) divides each map density by 2: GREEN40 gives 40 / 2 = 20 plants and density 1 gives
    // 1 / 2 = 0.
    Build(2);
    TOOL_TGA map = TOOL_PlantMap(0);
    TOOL_SetPlantCell(map, 33, 32, GREEN40);
    TOOL_SetPlantCell(map, 34, 32, TOOL_PlantPixel(1, 1, 1, 1));  // 1 / 2 = no plant
    NOD_FX_Plant* node = Plants("plants.des", map);
    EXPECT_EQ(GREEN40, node->GetPlantPixel(33, 32));
    EXPECT_EQ(0u, node->GetPlantPixel(32, 32));

    Update(node, DownCamera({2100.0f, 2080.0f, 50.0f}, 100.0f));
    const FX_PlantCell* cell = CellAt(node, 33, 32);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(20, cell->GetPlantCount());
    EXPECT_EQ(20, cell->GetGroundedCount());
    // Alpha 0 keeps a cell out of the active list, while a density that divides to 0 plants still
    // activates it.
    EXPECT_EQ(nullptr, CellAt(node, 32, 32));  // alpha 0 grows nothing
    ASSERT_NE(nullptr, CellAt(node, 34, 32));  // active, without plants
    EXPECT_EQ(0, CellAt(node, 34, 32)->GetPlantCount());
    EXPECT_EQ(2, node->GetActiveCount());
    EXPECT_EQ(10, cell->GetColor()[0]);
    EXPECT_EQ(200, cell->GetColor()[1]);
    EXPECT_EQ(30, cell->GetColor()[2]);
    EXPECT_EQ(-1, cell->GetTile());
    // A cell's origin is its column or row times 64 units: 33 * 64 = 2112.
    EXPECT_FLOAT_EQ(33 * 64.0f, cell->GetOriginX());
    EXPECT_FLOAT_EQ(32 * 64.0f, cell->GetOriginY());
    EXPECT_FLOAT_EQ(10.0f, cell->GetHeight(0));

    // Every plant stands inside the cell on the ground, inside the bounds.
    const f32* table = NOD_FX_Plant::GetRandomTable();
    for (s32 j = 0; j < cell->GetPlantCount(); ++j) {
        // Each plant's x must lie in 2112..2176, the span of column 33, at the ground height 10.
        const MAT_Matrix34 plant = cell->GetPlantTransform(j, table, 256);
        EXPECT_GE(plant.t.x, 33 * 64.0f);
        EXPECT_LT(plant.t.x, 34 * 64.0f);
        EXPECT_FLOAT_EQ(10.0f, plant.t.z);
        EXPECT_LE(cell->GetBounds().m_min.z, plant.t.z);
        EXPECT_GE(cell->GetBounds().m_max.z, plant.t.z);
    }

    // A second node with the same mesh and map places identical plants.
    NOD_FX_Plant* twin = Plants("plants.des", map);
    // Both nodes parse the same description, so they get the same mesh handle.
    EXPECT_EQ(node->GetMesh(), twin->GetMesh());
    Update(twin, DownCamera({2100.0f, 2080.0f, 50.0f}, 100.0f));
    const FX_PlantCell* twinCell = CellAt(twin, 33, 32);
    ASSERT_NE(nullptr, twinCell);
    for (s32 j = 0; j < cell->GetPlantCount(); ++j)
        EXPECT_TRUE(SameTransform(cell->GetPlantTransform(j, table, 256), twinCell->GetPlantTransform(j, table, 256)));

    // An active cell is never activated a second time.
    Update(node, DownCamera({2100.0f, 2080.0f, 50.0f}, 100.0f));
    EXPECT_EQ(2, node->GetActiveCount());
    EXPECT_EQ(cell, CellAt(node, 33, 32));
}

TEST_F(PlantTest, CellsRetireWhenTheViewLeavesThemEvenWithAllSlotsTakenAndComeBackTheSame)
{
    Build();
    TOOL_PlantDescription description;
    description.maxDistance = 1000.0f;
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40), description);

    // At 600 units wide around (1024, 1024) the view covers more cells than the 196 slots, so all
    // slots fill.
    Update(node, DownCamera({1024.0f, 1024.0f, 50.0f}, 600.0f));
    ASSERT_EQ(196, node->GetActiveCount());  // the view covers more cells than there are slots
    FX_PlantCell* cell = CellAt(node, 16, 16);
    ASSERT_NE(nullptr, cell);
    const f32* table = NOD_FX_Plant::GetRandomTable();
    const MAT_Matrix34 before = cell->GetPlantTransform(7, table, 256);

    // The next update looks elsewhere: the full set still retires, and new cells take the slots.
    ++m_simulation->stepCounter;
    // Cell 16 lies at x 1024 and cell 48 at x 3072, so the second view shares no cell with the
    // first.
    Update(node, DownCamera({3072.0f, 1024.0f, 50.0f}, 600.0f));
    EXPECT_EQ(nullptr, CellAt(node, 16, 16));
    EXPECT_EQ(196, node->GetActiveCount());
    ASSERT_NE(nullptr, CellAt(node, 48, 16));
    for (s32 i = 0; i < node->GetActiveCount(); ++i) {
        const FX_PlantCell* active = node->GetCell(i);
        // Slots stay packed: the cell at list index i is found at slot i, and each was seen in
        // this step.
        EXPECT_EQ(i, node->GetSlot(active->GetColumn(), active->GetRow()));
        EXPECT_EQ(m_simulation->stepCounter, active->GetLastSeen());
    }

    ++m_simulation->stepCounter;
    Update(node, DownCamera({1024.0f, 1024.0f, 50.0f}, 600.0f));
    cell = CellAt(node, 16, 16);
    ASSERT_NE(nullptr, cell);
    // A cell grown again after retiring places its plant 7 exactly as before.
    EXPECT_TRUE(SameTransform(before, cell->GetPlantTransform(7, table, 256)));

    // A cell that stays in view stays; RemoveStaleCells alone retires every cell not seen now.
    ++m_simulation->stepCounter;
    // No update runs in the new step, so every active cell is stale and RemoveStaleCells retires
    // them all.
    node->RemoveStaleCells();
    EXPECT_EQ(0, node->GetActiveCount());
    EXPECT_EQ(NOD_FX_Plant::NO_SLOT, node->GetSlot(16, 16));
}

TEST_F(PlantTest, ViewsOverNegativeCoordinatesReadTheMapWithinItsBounds)
{
    Build();
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40));
    // The view covers the cells -2..0 in x and y: they wrap to the map's far end, whose cells
    // lie out of reach; only cell (0, 0) grows.
    Update(node, DownCamera({-20.0f, -20.0f, 50.0f}, 60.0f));
    EXPECT_EQ(1, node->GetActiveCount());
    EXPECT_NE(nullptr, CellAt(node, 0, 0));
    EXPECT_EQ(nullptr, CellAt(node, 63, 63));

    // Within reach, the wrapped cells are the map's far corner.
    TOOL_PlantDescription wide;
    // 6000 units of reach take in the wrapped cells, whose origins stay at 63 * 64 = 4032.
    wide.maxDistance = 6000.0f;
    NOD_FX_Plant* far = Plants("wide.des", TOOL_PlantMap(GREEN40), wide);
    Update(far, DownCamera({-20.0f, -20.0f, 50.0f}, 60.0f));
    const FX_PlantCell* corner = CellAt(far, 63, 63);
    ASSERT_NE(nullptr, corner);
    EXPECT_FLOAT_EQ(63 * 64.0f, corner->GetOriginX());
    EXPECT_FLOAT_EQ(63 * 64.0f, corner->GetOriginY());
    EXPECT_NE(nullptr, CellAt(far, 62, 0));
    EXPECT_NE(nullptr, CellAt(far, 0, 62));
}

TEST_F(PlantTest, PlantsWithoutGroundStayOutOfTheBoundsTheTileAndTheDrawing)
{
    Build();
    TOOL_PlantDescription slow;
    // The tiled node gets the same maxDistance as the default description, so both reach the same
    // cells.
    NOD_FX_Plant* tiled = Plants("fast.des", TOOL_PlantMap(GREEN40), Tiled(*slow.maxDistance));
    NOD_FX_Plant* single = Plants("slow.des", TOOL_PlantMap(GREEN40), slow);
    const VEC_Camera camera = DownCamera({32.0f, 64.0f, 50.0f}, 45.0f);

    struct Case
    {
        const char* what;
        // The case list also sets how many of the 40 plants may stand on ground.
        bool terrain;     // no terrain at all, or one that covers 32 x 32 of the cell
        s32 groundedLow;  // the grounded plants lie in this range
        s32 groundedHigh;
    };
    const Case cases[] = {{"no terrain", false, 0, 0}, {"a quarter of the cell", true, 1, 39}};
    MRT_Terrain small;
    // 17 height samples 2 units apart span 32 units, a quarter of the 64x64 cell, at height 10.
    TST_BuildTerrain(small, 1, 17, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 1.0f}, [](s32, s32) { return (u16)10; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_simulation->terrainCell->terrain = c.terrain ? &small : nullptr;
        ++m_simulation->stepCounter;
        // A new step and RemoveStaleCells make both nodes grow cell (0, 0) again on the terrain of
        // this case.
        tiled->RemoveStaleCells();
        single->RemoveStaleCells();
        Update(tiled, camera);
        Update(single, camera);
        for (NOD_FX_Plant* node : {tiled, single}) {
            const FX_PlantCell* cell = CellAt(node, 0, 0);
            ASSERT_NE(nullptr, cell);
            EXPECT_EQ(40, cell->GetPlantCount());
            EXPECT_GE(cell->GetGroundedCount(), c.groundedLow);
            EXPECT_LE(cell->GetGroundedCount(), c.groundedHigh);
            // Plants without ground stay out of the bounds, which stay finite either way.
            EXPECT_LT(cell->GetBounds().m_max.z, 1.0e6f);
            EXPECT_GT(cell->GetBounds().m_min.z, -1.0e6f);
        }
        // Only grounded plants go into the tile.
        EXPECT_EQ(CellAt(tiled, 0, 0)->GetGroundedCount(), CellAt(tiled, 0, 0)->GetTilePlants());

        // Drawn: one tile draw for the tiled cell when it has grounded plants, one draw per
        // grounded plant of the other.
        m_renderer->Render();
        m_fake.Forget();
        m_renderer->AddPermanentBody(single);
        m_renderer->Render();
        const size_t withSingle = Draws();
        m_renderer->RemovePermanentBody(single);
        m_fake.Forget();
        m_renderer->Render();
        const size_t without = Draws();
        // The single node draws once per grounded plant, so the difference between frames is the
        // grounded count.
        EXPECT_EQ((size_t)CellAt(single, 0, 0)->GetGroundedCount(), withSingle - without);
        m_fake.Forget();
        m_renderer->AddPermanentBody(tiled);
        m_renderer->Render();
        // The tiled cell draws one tile when its tile holds plants and nothing when none stood on
        // ground.
        EXPECT_EQ(c.terrain ? 1u : 0u, Draws() - without);
        m_renderer->RemovePermanentBody(tiled);
        m_fake.Forget();
    }
    // The local terrain goes out of scope after the test, so the fixture's terrain is put back.
    m_simulation->terrainCell->terrain = &m_terrain;
}

TEST_F(PlantTest, ATileStopsFillingBeforeItOverflows)
{
    Build();
    TOOL_PlantDescription fast;
    fast.nameMesh = "big.msh";
    fast.renderFast = 1;
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(TOOL_PlantPixel(255, 1, 2, 3)), fast);
    const VEC_Mesh* mesh = m_cache->GetMeshCache()->Get(node->GetMesh());
    ASSERT_NE(nullptr, mesh);
    s32 vertices = 0;
    s32 indices = 0;
    for (s32 p = 0; p < mesh->partCount; ++p) {
        vertices += mesh->parts[p].vertexCount;
        indices += mesh->parts[p].triangleCount * 3;
    }
    // A tile holds at most 4096 vertices and 12288 indices, three per triangle; a mesh of 50
    // vertices and 90 indices would fit min(81, 136) = 81 plants.
    const s32 fits = std::min(4096 / vertices, 12288 / indices);
    ASSERT_LT(fits, 255);

    Update(node, DownCamera({32.0f, 64.0f, 50.0f}, 45.0f));  // fatal "tile overflow" without the stop
    const FX_PlantCell* cell = CellAt(node, 0, 0);
    ASSERT_NE(nullptr, cell);
    // Density 255 grows 255 plants, but only fits of them go into the tile.
    EXPECT_EQ(255, cell->GetPlantCount());
    EXPECT_EQ(fits, cell->GetTilePlants());
}

TEST_F(PlantTest, TilesAreSharedAndCellsWaitWhenNoneIsFree)
{
    Build();
    const TOOL_PlantDescription fast = Tiled(1000.0f);
    NOD_FX_Plant* first = Plants("plants.des", TOOL_PlantMap(GREEN40), fast);
    const VEC_Camera wide = DownCamera({1024.0f, 1024.0f, 50.0f}, 600.0f);
    Update(first, wide);
    ASSERT_EQ(196, first->GetActiveCount());
    // The first node's 196 cells take all 196 tiles, numbered in slot order.
    EXPECT_EQ(0, NOD_FX_Plant::GetFreeTileCount());
    EXPECT_EQ(0, first->GetCell(0)->GetTile());
    EXPECT_EQ(195, first->GetCell(195)->GetTile());

    NOD_FX_Plant* second = Plants("plants.des", TOOL_PlantMap(GREEN40), fast);
    Update(second, wide);
    // With no free tile the second node activates no cell.
    EXPECT_EQ(0, second->GetActiveCount());

    // Retired cells give their tiles back at the end of the queue.
    ++m_simulation->stepCounter;
    Update(first, DownCamera({1024.0f, 1024.0f, 50.0f}, 40.0f));
    const s32 kept = first->GetActiveCount();
    EXPECT_GT(kept, 0);
    // Each retired cell returns its tile to the queue, leaving 196 minus the kept cells free.
    EXPECT_EQ(196 - kept, NOD_FX_Plant::GetFreeTileCount());
    Update(second, DownCamera({3072.0f, 3072.0f, 50.0f}, 40.0f));
    EXPECT_GT(second->GetActiveCount(), 0);

    // Deleted through its slot so TearDown does not delete it again.
    for (NOD_FX_Plant*& node : m_nodes)
        if (node == first) {
            delete node;
            node = nullptr;
        }
    // The deleted node's tiles all return, leaving free everything the second node does not hold.
    EXPECT_EQ(196 - second->GetActiveCount(), NOD_FX_Plant::GetFreeTileCount());
}

TEST_F(PlantTest, TheHeartBeatUpdatesTwicePerSecondAndAfterACameraJump)
{
    Build();
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40));
    NOD_Camera* camera = NOD_Camera::DynamicCast(NOD_Node::CreateNode("NOD_Camera", "camera"));
    ASSERT_NE(nullptr, camera);
    m_simulation->cameraNode = camera;
    Look(DownCamera({2080.0f, 2080.0f, 50.0f}, 60.0f));
    SIM_Clock& clock = SIM_GetSimulationClock();

    // At 0.25 s less than half a second has passed since the last update at 0, so the beat does
    // nothing.
    clock.SetTime(0.25f);
    node->HeartBeat();
    EXPECT_EQ(0, node->GetActiveCount());
    EXPECT_FLOAT_EQ(0.0f, node->GetLastUpdate());

    // Entering the simulation is a jump: the very next beat updates.
    delete camera->ProcessMessage(NOD_Node_EnterSimulation::Create());
    ASSERT_NE(0, camera->GetJumpFlag());
    node->HeartBeat();
    EXPECT_FLOAT_EQ(0.25f, node->GetLastUpdate());
    EXPECT_GT(node->GetActiveCount(), 0);

    // Without a jump, the view moves on only after half a second.
    m_simulation->stepCounter = 2;
    camera->HeartBeat();
    ASSERT_EQ(0, camera->GetJumpFlag());
    Look(DownCamera({1024.0f, 1024.0f, 50.0f}, 60.0f));
    // 0.7 - 0.25 = 0.45 s is under half a second, so the old view at cell 32 stays; at 0.75 the
    // gap reaches 0.5 and the new view at cell 16 takes over.
    clock.SetTime(0.7f);
    node->HeartBeat();
    EXPECT_NE(nullptr, CellAt(node, 32, 32));
    clock.SetTime(0.75f);
    node->HeartBeat();
    EXPECT_EQ(nullptr, CellAt(node, 32, 32));
    EXPECT_NE(nullptr, CellAt(node, 16, 16));

    // The camera leaves the simulation and is cleared from the world before it is deleted.
    delete camera->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    m_simulation->cameraNode = nullptr;
    delete camera;
}

TEST_F(PlantTest, EnteringTwiceRegistersOnceAndBothMessagesReachTheSons)
{
    Build();
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40));
    NOD_Node* son = node->AddSon(NOD_Node::CreateNode("NOD_Plankton", "son"));
    ASSERT_NE(nullptr, son);
    // The count is read after the son exists, since the son registers itself.
    const s32 before = m_renderer->GetPermanentBodyCount();  // the son registers itself

    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    EXPECT_TRUE(node->IsInSimulation());
    EXPECT_TRUE(son->IsInSimulation());
    // Two enter messages add only two bodies, the node and its son, each once.
    EXPECT_EQ(before + 2, m_renderer->GetPermanentBodyCount());

    delete node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    EXPECT_FALSE(node->IsInSimulation());
    EXPECT_FALSE(son->IsInSimulation());
    EXPECT_EQ(before, m_renderer->GetPermanentBodyCount());
    // A second leave message changes nothing.
    delete node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    EXPECT_EQ(before, m_renderer->GetPermanentBodyCount());

    // A node deleted while registered leaves the renderer's list.
    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    // Deleting the node while it is registered must take it off the renderer's list.
    for (NOD_FX_Plant*& slot : m_nodes)
        if (slot == node) {
            delete slot;
            slot = nullptr;
        }
    EXPECT_EQ(before, m_renderer->GetPermanentBodyCount());
}

TEST_F(PlantTest, CellsWithinReachButBeyondMaxDistanceAreActiveButNotDrawn)
{
    Build();
    TOOL_PlantDescription near;
    near.maxDistance = 250.0f;
    TOOL_PlantDescription far = near;
    far.maxDistance = 1000.0f;
    NOD_FX_Plant* nearNode = Plants("near.des", TOOL_PlantMap(GREEN40), near);
    NOD_FX_Plant* farNode = Plants("far.des", TOOL_PlantMap(GREEN40), far);
    // 290 units above the ground: every plant is farther than 250.
    const VEC_Camera camera = DownCamera({2080.0f, 2080.0f, 300.0f}, 400.0f);
    Update(nearNode, camera);
    Update(farNode, camera);
    ASSERT_GT(nearNode->GetActiveCount(), 0);

    m_renderer->Render();
    m_fake.Forget();
    // The first frame is rendered only to get past it; the base count comes from the second.
    m_renderer->Render();
    const size_t base = Draws();
    for (NOD_FX_Plant* node : {nearNode, farNode}) {
        m_fake.Forget();
        m_renderer->AddPermanentBody(node);
        m_renderer->Render();
        m_renderer->RemovePermanentBody(node);
        // The near node's cells are active but add no draw; the far node's are drawn.
        if (node == nearNode)
            EXPECT_EQ(base, Draws());
        else
            EXPECT_GT(Draws(), base);
    }
}
TEST_F(PlantTest, AViewOfAnyDepthFindsAndDrawsTheCellsOfTheViewAsDeepAsItsPlantsShow)
{
    Build();
    TOOL_PlantDescription description;
    description.maxDistance = 300.0f;
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40), description);
    // The plants fade to nothing 32 units past maxDistance, at 332.
    const f32 plantsDepth = 300.0f + 32.0f;  // the plants have faded out 32 units beyond MaxDistance
    const MAT_Vector3 eye = {2080.0f, 2090.0f, 40.0f};

    // Cell 33 lies ahead of the eye at (2080, 2090), which stands in cell (32, 32).
    const std::set<s32> ordinary = ActiveAfter(node, AheadCamera(eye, 0.25f, 300.0f));
    const std::set<s32> reference = ActiveAfter(node, AheadCamera(eye, 0.25f, plantsDepth));
    const s32 spans = node->GetViewSpanCount();
    const s32 cells = node->GetViewCellCount();
    const size_t draws = DrawsOf(node);
    ASSERT_FALSE(ordinary.empty());
    ASSERT_LT(reference.size(), 196u);  // no cell is left out for want of a slot
    // Deepening the back plane from 300 to 332 can only add cells.
    EXPECT_TRUE(std::includes(reference.begin(), reference.end(), ordinary.begin(), ordinary.end()));
    EXPECT_TRUE(reference.count(33 * 64 + 32));  // the cell ahead of the eye
    EXPECT_GT(draws, 0u);

    for (const f32 far : {1000.0f, 10000.0f, 100000.0f, 1.0e7f}) {
        SCOPED_TRACE(testing::Message() << "back plane " << far);
        // A back plane past 332 changes neither the cells, the spans, the view cells nor the
        // draws: the view is cut where plants stop showing.
        EXPECT_EQ(reference, ActiveAfter(node, AheadCamera(eye, 0.25f, far)));
        EXPECT_EQ(spans, node->GetViewSpanCount());
        EXPECT_EQ(cells, node->GetViewCellCount());
        EXPECT_EQ(draws, DrawsOf(node));
    }
}

TEST_F(PlantTest, ACellFadingOutAtTheViewsDepthIsDrawnHoweverFarTheBackPlaneLies)
{
    Build();
    NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40), Tiled(300.0f));
    // Looking along +x at the middle of row 32: the near edge of cell (40, 32) lies 305 units
    // ahead, where the plants fade (to nothing at 332), and its middle within reach.
    const MAT_Vector3 eye = {40 * 64.0f - 305.0f, 2080.0f, 40.0f};
    for (const f32 far : {600.0f, 100000.0f}) {
        SCOPED_TRACE(testing::Message() << "back plane " << far);
        ActiveAfter(node, AheadCamera(eye, 0.0f, far));
        EXPECT_NE(nullptr, CellAt(node, 40, 32));
        EXPECT_EQ(nullptr, CellAt(node, 41, 32));                  // beyond reach
        // The description is tiled, so each active cell adds one tile draw.
        EXPECT_EQ((size_t)node->GetActiveCount(), DrawsOf(node));  // a tile each
    }
}

TEST_F(PlantTest, AnAreaTooTallForTheSpanTableIsCutNearerKeepingTheCellsByTheEye)
{
    Build();
    const MAT_Vector3 eye = {2080.0f, 2090.0f, 40.0f};
    struct Case
    {
        const char* what;
        f32 maxDistance;
        VEC_Camera camera;
        s32 active;  // -1: some, among them the cell ahead of the eye
    };
    // A slope of 30 gives 2 * atan 30, about 176 degrees; the second case fills all 196 slots; a
    // front plane at 1000 lies past the 332 where plants end, so nothing is found.
    const Case cases[] = {
        {"a view 176 degrees wide", 300.0f, AheadCamera(eye, 0.25f, 100000.0f, 1.0f, 30.0f), -1},
        {"plants that show 100000 units out", 100000.0f, AheadCamera(eye, 0.25f, 100000.0f), 196},
        {"a front plane beyond where plants show", 300.0f, AheadCamera(eye, 0.25f, 100000.0f, 1000.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOOL_PlantDescription description;
        description.maxDistance = c.maxDistance;
        NOD_FX_Plant* node = Plants("plants.des", TOOL_PlantMap(GREEN40), description);
        ActiveAfter(node, c.camera);
        // However large the area, the spans stay within MAX_SPANS and the cells within MAX_SPANS
        // rows of MAP_SIZE.
        EXPECT_LE(node->GetViewSpanCount(), NOD_FX_Plant::MAX_SPANS);
        EXPECT_LE(node->GetViewCellCount(), NOD_FX_Plant::MAX_SPANS * NOD_FX_Plant::MAP_SIZE);
        if (c.active < 0) {
            EXPECT_GT(node->GetViewSpanCount(), 0);
            EXPECT_NE(nullptr, CellAt(node, 33, 32));
        } else {
            EXPECT_EQ(c.active > 0, node->GetViewSpanCount() > 0);
            EXPECT_EQ(c.active, node->GetActiveCount());
        }
        // Each case's node is deleted so the next one finds a free slot among the four.
        for (NOD_FX_Plant*& slot : m_nodes)
            if (slot == node) {
                delete slot;
                slot = nullptr;
            }
    }
}
}  // namespace
