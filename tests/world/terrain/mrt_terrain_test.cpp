#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mem_alloc.h"
#include "mrt_terrain.h"
#include "os_path.h"
#include "test_dir.h"
#include "tools_terrain.h"
#include "tools_terrain_des.h"
#include "tst_peak.h"
#include "tst_runout.h"

namespace
{

// Writes a W x W height-field picture of sample(x, y).
void WriteHeightField(const std::string& _name, s32 _size, const std::function<u16(s32, s32)>& _sample)
{
    std::vector<u16> samples;
    for (s32 y = 0; y < _size; ++y)
        for (s32 x = 0; x < _size; ++x)
            samples.push_back(_sample(x, y));
    ASSERT_EQ(1u, TOOL_WriteHeightField(_name, _size, samples));
}

// Bytes the engine's allocator holds, without the path resolver's cached listings.
u32 BytesInUse()
{
    OS_ResetPathCache();
    return MEM_GetBytesInUse();
}

// A grid row of _lines cells of tile type 0.
std::string ZeroLine(s32 _lines)
{
    std::string line = "0";
    for (s32 i = 1; i < _lines; ++i)
        line += " 0";
    return line;
}

// Three flat tile types of 5 x 5 samples standing 640, 100 and 200 units high, on a 3 x 3 grid
// of rows "0 1 2", "1 2 0", "2 0 1"; one sample step is 2 x 4 world units, and the file's
// Scale.z of 256 makes one height unit one world unit.
class MrtTerrainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const u16 heights[] = {640, 100, 200};
        for (s32 i = 0; i < 3; ++i) {
            const u16 height = heights[i];
            WriteHeightField("flat" + std::to_string(i) + ".tga", 5, [height](s32, s32) { return height; });
            TOOL_TerrainTile tile;
            tile.heightField = "flat" + std::to_string(i) + ".tga";
            tile.texture = "ground" + std::to_string(i) + "_l0.tga";
            m_des.tiles.push_back(tile);
        }
        m_des.offset[0] = 100.0f;
        m_des.offset[1] = -50.0f;
        m_des.offset[2] = 3.0f;
        m_des.scale[0] = 2.0f;
        m_des.scale[1] = 4.0f;
        m_des.scale[2] = 256.0f;
        m_des.numOfTriangulationMaps = 2;
        m_des.lines = {"0 1 2", "1 2 0", "2 0 1"};
    }

    void Load(MRT_Terrain& _terrain, const TOOL_TerrainDes& _des)
    {
        ASSERT_EQ(1u, TOOL_WriteTerrainDes("terrain.des", _des));
        _terrain.LoadTerrain("terrain.des");
    }

    TST_TempDir m_dir;
    TOOL_TerrainDes m_des;
};

// A refused terrain holds nothing, not even pointers into what it released.
void ExpectEmpty(const MRT_Terrain& _terrain)
{
    EXPECT_EQ(0, _terrain.GetNumOfLines());
    EXPECT_EQ(nullptr, _terrain.tileTypes);
    EXPECT_EQ(0, _terrain.NumOfTiles);
    EXPECT_EQ(nullptr, _terrain.mapPool);
    EXPECT_EQ(0, _terrain.poolSize);
    EXPECT_EQ(nullptr, _terrain.indexMap);
    EXPECT_EQ(0, _terrain.doneMap.m_count);
    EXPECT_EQ(0, _terrain.assignmentMap.m_count);
    for (const MRT_TileView& tileView : _terrain.tileViews)
        EXPECT_EQ(nullptr, tileView.indexMap);
    EXPECT_EQ(FLT_MAX, _terrain.GetHeightAt(110.0f, -40.0f));
}

TEST_F(MrtTerrainTest, LoadBuildsGridPoolMapsViewsAndPlacement)
{
    MRT_Terrain terrain;
    Load(terrain, m_des);
    ASSERT_EQ(3, terrain.GetNumOfLines());
    ASSERT_EQ(3, terrain.NumOfTiles);
    // Row i of the grid is line i of the file, the lowest row first.
    const s32 expected[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (s32 iy = 0; iy < 3; ++iy)
        for (s32 ix = 0; ix < 3; ++ix)
            EXPECT_EQ(&terrain.tileTypes[expected[iy][ix]], terrain.GetTile(ix, iy)) << ix << ", " << iy;
    EXPECT_STREQ("ground1", terrain.tileTypes[1].textureName);

    EXPECT_EQ(1.0f, terrain.Scale.z);
    EXPECT_EQ(1.0f, terrain.scaleZ);
    EXPECT_EQ(8.0f, terrain.extentX);
    EXPECT_EQ(16.0f, terrain.extentY);
    EXPECT_EQ(0.125f, terrain.inverseExtentX);
    EXPECT_EQ(0.0625f, terrain.inverseExtentY);
    EXPECT_EQ(1.0f, terrain.inverseScaleZ);
    EXPECT_EQ(7.0f, terrain.MinimumResolution);
    EXPECT_EQ(1, terrain.RestrictedQuadTree);
    EXPECT_EQ(100.0f, terrain.bounds[0].x);
    EXPECT_EQ(124.0f, terrain.bounds[1].x);
    EXPECT_EQ(-2.0f, terrain.bounds[1].y);
    EXPECT_EQ(3.0f, terrain.bounds[1].z);

    // Pool: one entry per tile type on its d2 map, then the extra maps of their own.
    ASSERT_EQ(5, terrain.poolSize);
    for (s32 i = 0; i < 5; ++i) {
        EXPECT_EQ(-1, terrain.mapPool[i].nodeCount);
        ASSERT_NE(nullptr, terrain.mapPool[i].map);
        EXPECT_EQ(4, terrain.mapPool[i].map->m_width);
        if (i < 3) {
            EXPECT_EQ(terrain.tileTypes[i].d2Map, terrain.mapPool[i].map);
        }
    }
    EXPECT_NE(terrain.mapPool[3].map, terrain.mapPool[4].map);
    EXPECT_EQ(3, terrain.assignmentMap.m_width);
    EXPECT_EQ(3, terrain.doneMap.m_width);
    for (s32 i = 0; i < 9; ++i) {
        EXPECT_EQ(nullptr, terrain.assignmentMap.m_cells[i]);
        EXPECT_EQ(0, terrain.doneMap.m_cells[i]);
    }
    ASSERT_NE(nullptr, terrain.indexMap);
    EXPECT_EQ(5, terrain.indexMap->m_width);
    for (const MRT_TileView& tileView : terrain.tileViews) {
        EXPECT_EQ(terrain.indexMap, tileView.indexMap);
        EXPECT_EQ(100.0f, tileView.origin.x);
        EXPECT_EQ(4.0f, tileView.scale.y);
        EXPECT_EQ(1.0f, tileView.scale.z);
        EXPECT_EQ(7.0f, tileView.C);
        EXPECT_EQ(0, tileView.mode);
    }
}

TEST_F(MrtTerrainTest, HeightIsOffsetPlusTheCellsTileOnTheGridAndFltMaxOffItsFourSides)
{
    // A sample of red 2, green 128 is 640 height units: 640 world units for a file Scale.z
    // of 256, 2.5 for a file Scale.z of 1.
    for (const f32 fileScaleZ : {256.0f, 1.0f}) {
        m_des.scale[2] = fileScaleZ;
        MRT_Terrain terrain;
        Load(terrain, m_des);
        const f32 unit = fileScaleZ / 256.0f;
        const f32 cell[3] = {640.0f * unit, 100.0f * unit, 200.0f * unit};
        const s32 types[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
        for (s32 iy = 0; iy < 3; ++iy) {
            for (s32 ix = 0; ix < 3; ++ix) {
                const f32 x = 100.0f + 8.0f * (f32)ix + 3.0f;
                const f32 y = -50.0f + 16.0f * (f32)iy + 5.0f;
                EXPECT_EQ(3.0f + cell[types[iy][ix]], terrain.GetHeightAt(x, y)) << ix << ", " << iy;
            }
        }
        const struct
        {
            f32 x, y;
        } off[] = {{99.5f, -40.0f}, {110.0f, -50.5f}, {124.0f, -40.0f}, {110.0f, -2.0f}};
        for (const auto& point : off)
            EXPECT_EQ(FLT_MAX, terrain.GetHeightAt(point.x, point.y)) << point.x << ", " << point.y;
    }
}

TEST_F(MrtTerrainTest, GridLinesReadOneNumberPerColumnBehindAnySingleSeparator)
{
    const struct
    {
        const char* line;
        s32 row[3];           // the tile types of the row when accepted
        const char* refusal;  // the message when refused
    } cases[] = {
        {"0 1 2", {0, 1, 2}, nullptr},
        {"0,1,2", {0, 1, 2}, nullptr},
        {"2x1/0", {2, 1, 0}, nullptr},
        // Each number reads as strtol reads it: leading blanks and a sign are taken.
        {"1;  +2; 0", {1, 2, 0}, nullptr},
        {"0 1", {}, "no enough number in grid data line."},
        {"", {}, "no enough number in grid data line."},
        {"0 1 2 ", {}, "grid data linestring not terminated properly (0)."},
        {"0 1 2 0", {}, "grid data linestring not terminated properly (0)."},
        {"0 1 3", {}, "data in line out of defined tile numbers (0...n-1)."},
        {"0 -1 2", {}, "data in line out of defined tile numbers (0...n-1)."},
        {"10 1 2", {}, "data in line out of defined tile numbers (0...n-1)."},
        {"0 1 99999999999999999999", {}, "data in line out of defined tile numbers (0...n-1)."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        m_des.lines[1] = test.line;
        MRT_Terrain terrain;
        if (test.refusal == nullptr) {
            Load(terrain, m_des);
            for (s32 column = 0; column < 3; ++column)
                EXPECT_EQ(&terrain.tileTypes[test.row[column]], terrain.GetTile(column, 1)) << column;
        } else {
            EXPECT_FATAL(Load(terrain, m_des), test.refusal, "MRT_Terrain::LoadTerrain()");
            ExpectEmpty(terrain);
        }
    }
}

TEST_F(MrtTerrainTest, RefusedFilesStopWithTheirTextAndLeaveAnEmptyTerrainHoldingNothing)
{
    const char* const where = "MRT_Terrain::LoadTerrain()";
    const struct
    {
        const char* name;
        std::function<void(TOOL_TerrainDes&)> change;
        const char* caption;
        const char* message;
    } cases[] = {
        {"no parameter section", [](TOOL_TerrainDes& _d) { _d.writeParameter = false; },
         "no parameter section in terrain file found", where},
        {"no tile section", [](TOOL_TerrainDes& _d) { _d.writeTile = false; }, "no tile section in terrain file found",
         where},
        {"no grid section", [](TOOL_TerrainDes& _d) { _d.writeGrid = false; }, "no grid section in terrain file found",
         where},
        {"tile subsection missing", [](TOOL_TerrainDes& _d) { _d.numOfTiles = 4; }, "DesFile Error",
         "data \"NumOfTiles\" in file \"terrain.des\" is 4, but the file holds 3 sections from \"Tile0\" on (no "
         "\"Tile3\")"},
        {"no tiles", [](TOOL_TerrainDes& _d) { _d.numOfTiles = 0; },
         "at least one valid tile is required for correct procesing", where},
        // Negative counts are named with the file, the key and the value.
        {"negative tiles", [](TOOL_TerrainDes& _d) { _d.numOfTiles = -2; }, "DesFile Error",
         "data \"NumOfTiles\" in file \"terrain.des\" is -2, below 0"},
        {"negative extra maps",
         [](TOOL_TerrainDes& _d) {
             _d.numOfTriangulationMaps = -1;
             _d.tiles.resize(6, _d.tiles[0]);
         },
         "DesFile Error", "data \"NumOfTriangulationMaps\" in file \"terrain.des\" is -1, below 0"},
        {"pool of four", [](TOOL_TerrainDes& _d) { _d.numOfTriangulationMaps = 1; },
         "at least five triangulation maps (tiles plus extra maps) are required", where},
        {"tile sizes differ", [](TOOL_TerrainDes& _d) { _d.tiles[2].heightField = "big.tga"; },
         "heightfield of tile(x) differs in size from tile 0", where},
        // Read whole, so that the tile type sees the name is too long rather than a cut one.
        {"texture name of 64 characters",
         [](TOOL_TerrainDes& _d) { _d.tiles[1].texture = std::string(57, 't') + "_l0.tga"; },
         "MRT_TileData::Generate()", "Texturemap name can have maximal 63 character"},
        {"scale x zero", [](TOOL_TerrainDes& _d) { _d.scale[0] = 0.0f; },
         "scale x and y in terrain file must be greater than 0.0", where},
        {"scale y negative", [](TOOL_TerrainDes& _d) { _d.scale[1] = -4.0f; },
         "scale x and y in terrain file must be greater than 0.0", where},
        {"line missing",
         [](TOOL_TerrainDes& _d) {
             _d.lines.pop_back();
             _d.numOfLines = 3;
         },
         "DesFile Error",
         "data \"NumOfLines\" in file \"terrain.des\" is 3, but the file holds 2 entries from \"Line0\" on (no "
         "\"Line2\")"},
        {"no lines", [](TOOL_TerrainDes& _d) { _d.numOfLines = 0; }, "Width of map must be > 0.",
         "MOS_Map::Reconstruct(const s32 _W, const s32 _H)"},
        // As many triangulation maps as allowed, of tiles whose maps take the 512-byte class:
        // more than it has, and the map that finds no room is given back too.
        {"allocator out of room for the maps",
         [](TOOL_TerrainDes& _d) {
             _d.numOfTriangulationMaps = 4096;
             for (TOOL_TerrainTile& tile : _d.tiles)
                 tile.heightField = "h17.tga";
         },
         "SE_AllocateSegment()", "out of segments [512]"},
    };
    WriteHeightField("big.tga", 9, [](s32, s32) { return (u16)7; });
    WriteHeightField("h17.tga", 17, [](s32, s32) { return (u16)7; });
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TOOL_TerrainDes des = m_des;
        test.change(des);
        MRT_Terrain terrain;
        const u32 before = BytesInUse();
        // Over a loaded terrain, so the refusal must release an earlier load as well.
        Load(terrain, m_des);
        EXPECT_FATAL(Load(terrain, des), test.caption, test.message);
        ExpectEmpty(terrain);
        EXPECT_EQ(before, BytesInUse());
        // Still usable: the next good file loads.
        Load(terrain, m_des);
        EXPECT_EQ(3, terrain.GetNumOfLines());
    }
    MRT_Terrain terrain;
    EXPECT_FATAL(terrain.LoadTerrain("missing.des"), "DES_File::Open() file not found", "missing.des");
}

TEST_F(MrtTerrainTest, ReloadLeavesNothingOfTheFirstTerrain)
{
    WriteHeightField("ramp.tga", 9, [](s32 _x, s32 _y) { return (u16)(_x + 10 * _y); });
    TOOL_TerrainDes second;
    second.tiles.resize(1);
    second.tiles[0].heightField = "ramp.tga";
    second.numOfTriangulationMaps = 4;
    second.offset[2] = -1.0f;
    second.scale[2] = 1.0f;
    second.lines = {"0 0", "0 0"};

    MRT_Terrain fresh;
    const u32 empty = BytesInUse();
    Load(fresh, second);
    const u32 secondOnly = BytesInUse() - empty;

    MRT_Terrain terrain;
    Load(terrain, m_des);
    terrain.tileViews[0].east = &terrain.tileViews[1];
    Load(terrain, second);
    EXPECT_EQ(empty + 2 * secondOnly, BytesInUse());
    EXPECT_EQ(2, terrain.GetNumOfLines());
    EXPECT_EQ(1, terrain.NumOfTiles);
    EXPECT_EQ(5, terrain.poolSize);
    EXPECT_EQ(2, terrain.doneMap.m_width);
    EXPECT_EQ(2, terrain.assignmentMap.m_width);
    EXPECT_EQ(9, terrain.indexMap->m_width);
    EXPECT_EQ(nullptr, terrain.tileViews[0].east);
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(&terrain.tileTypes[0], terrain.grid.m_cells[i]);
    for (s32 i = 1; i < 5; ++i)
        EXPECT_NE(terrain.tileTypes[0].d2Map, terrain.mapPool[i].map);
    // Sample (3, 2) of the ramp in cell (1, 1): 23 units of 1/256 above Offset.z.
    EXPECT_EQ(-1.0f + 23.0f / 256.0f, terrain.GetHeightAt(11.0f, 10.0f));
    EXPECT_EQ(FLT_MAX, terrain.GetHeightAt(16.5f, 1.0f));
}

// A block of the terrain that the C heap refuses stops the load with the fatal error of what
// wanted it, as before; standard error first names what was being read: the height field's
// picture, or the description with the count that sized the block.
TEST_F(MrtTerrainTest, ABlockTheCHeapRefusesIsNamedAheadOfItsFatalError)
{
    const s32 BIG = 257;
    WriteHeightField("big.tga", BIG, [](s32 _x, s32 _y) { return (u16)(_x + _y); });
    TOOL_TerrainDes big;
    TOOL_TerrainTile tile;
    tile.heightField = "big.tga";
    tile.texture = "ground_l0.tga";
    big.tiles = {tile};
    big.lines = {"0"};
    // 200 x 200 cells of tile type 0: the grid's pointers take 320000 bytes.
    TOOL_TerrainDes wide = m_des;
    std::string cells = "0";
    for (int i = 1; i < 200; ++i)
        cells += " 0";
    wide.lines.assign(200, cells);
    const struct
    {
        const char* what;
        const TOOL_TerrainDes& des;
        u32 heapLimit;
        std::string line;
        const char* caption;
        const char* message;
    } rows[] = {
        {"the height field's load array", big, 200000, "a block of 264196 bytes was refused while reading \"big.tga\"",
         "couldn't allocate temporairy load array (out of memory).", "void TileData::LoadFromTGA_24()"},
        {"the height field's map", big, 100000, "a block of 132098 bytes was refused while reading \"big.tga\"",
         "couldn't allocate data field (out of memory).", "void MOS_Map<T>::Reconstruct()"},
        {"the grid of the lines", wide, 300000,
         "a block of 320000 bytes was refused while reading \"terrain.des\", whose \"NumOfLines\" is 200",
         "couldn't allocate data field (out of memory).", "void MOS_Map<T>::Reconstruct()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MRT_Terrain terrain;
        testing::internal::CaptureStderr();
        MEM_RefuseHeapAbove(row.heapLimit);
        const TST_Fatal fatal = TST_FatalOf([&] { Load(terrain, row.des); });
        MEM_RefuseHeapAbove(0);
        EXPECT_EQ(row.line + "\n", testing::internal::GetCapturedStderr());
        EXPECT_EQ(row.caption, fatal.caption);
        EXPECT_EQ(row.message, fatal.message);
        ExpectEmpty(terrain);
    }
}

// The tile count sizes the tile types themselves, and a block that cannot be had for them names
// it; each tile type's maps are what its height field sizes, and a block that cannot be had for
// them names the description being read without the count. Each row empties the pool class that
// the block first taken from it asks.
TEST_F(MrtTerrainTest, ATileCountNamesOnlyTheTileTypesItSizes)
{
    WriteHeightField("h33.tga", 33, [](s32 _x, s32 _y) { return (u16)(_x * _y); });
    TOOL_TerrainDes des = m_des;
    for (TOOL_TerrainTile& tile : des.tiles)
        tile.heightField = "h33.tga";
    const struct
    {
        const char* what;
        u32 bytes;  // a block of the emptied class
        const char* line;
    } rows[] = {
        {"the tile types", (u32)(3 * sizeof(MRT_TileData)),
         "a pool ran out of memory while reading \"terrain.des\", whose \"NumOfTiles\" is 3"},
        // 32 x 32 d2 bytes of the first tile type, made once its picture is closed.
        {"a tile type's d2 map", 32 * 32, "a pool ran out of memory while reading \"terrain.des\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TST_PoolRunOut pool;
        TST_FatalOf([&] { pool.Exhaust(row.bytes); });
        MRT_Terrain terrain;
        testing::internal::CaptureStderr();
        const TST_Fatal fatal = TST_FatalOf([&] { Load(terrain, des); });
        EXPECT_EQ(std::string(row.line) + "\n", testing::internal::GetCapturedStderr());
        EXPECT_EQ("SE_AllocateSegment()", fatal.caption);
        // The class of a block: header and footer take 20 bytes of its segment.
        u32 segment = 32;
        while (segment < row.bytes + 20)
            segment *= 2;
        EXPECT_EQ("out of segments [" + std::to_string(segment) + "]", fatal.message);
    }
}

TEST(MrtTerrainViewTest, SetViewNormalisesThePlanesFillsTheExtentsAndPassesTheViewOn)
{
    MRT_Terrain terrain;
    terrain.Scale = {2.0f, 4.0f, 0.5f};
    MRT_Frustum view;
    view.position = {1.0f, 2.0f, 3.0f};
    view.planes[0] = {0.0f, 3.0f, -4.0f, 7.0f};
    view.planes[1] = {-6.0f, 0.0f, 8.0f, -2.0f};
    view.planes[2] = {0.0f, 0.0f, 0.0f, 5.0f};  // degenerate: left as it is
    view.planes[3] = {1.0f, 0.0f, 0.0f, 0.0f};
    view.planes[4] = {0.0f, -0.5f, 0.0f, 1.0f};
    view.planes[5] = {2.0f, 2.0f, 1.0f, -3.0f};
    view.planeFlags = 0x15;
    view.SetCullLevel(3);
    terrain.SetView(view);

    const MRT_Plane unit[6] = {{0.0f, 0.6f, -0.8f, 7.0f}, {-0.6f, 0.0f, 0.8f, -2.0f},
                               {0.0f, 0.0f, 0.0f, 5.0f},  {1.0f, 0.0f, 0.0f, 0.0f},
                               {0.0f, -1.0f, 0.0f, 1.0f}, {2.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f, -3.0f}};
    const MRT_Frustum& taken = terrain.view;
    EXPECT_EQ(3.0f, taken.position.z);
    EXPECT_EQ(0x15u, taken.planeFlags);
    EXPECT_EQ(3, taken.cullLevel);
    EXPECT_EQ(8, taken.cullSize);
    for (s32 k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(unit[k].a, taken.planes[k].a, 1e-6f);
        EXPECT_NEAR(unit[k].b, taken.planes[k].b, 1e-6f);
        EXPECT_NEAR(unit[k].c, taken.planes[k].c, 1e-6f);
        EXPECT_EQ(unit[k].d, taken.planes[k].d);
        const f32 horizontal = std::fabs(unit[k].b) * 4.0f + std::fabs(unit[k].a) * 2.0f;
        const f32 vertical = std::fabs(unit[k].c) * 0.5f;
        EXPECT_NEAR(horizontal, taken.extents[k].horizontal, 1e-6f);
        EXPECT_NEAR(vertical, taken.extents[k].vertical, 1e-6f);
        EXPECT_EQ(3.0f * taken.extents[k].horizontal, taken.wideExtents[k].horizontal);
        EXPECT_EQ(3.0f * taken.extents[k].vertical, taken.wideExtents[k].vertical);
        for (const MRT_TileView& tileView : terrain.tileViews) {
            EXPECT_EQ(taken.planes[k].b, tileView.view.planes[k].b);
            EXPECT_EQ(taken.extents[k].horizontal, tileView.view.extents[k].horizontal);
            EXPECT_EQ(taken.wideExtents[k].vertical, tileView.view.wideExtents[k].vertical);
        }
    }
    for (const MRT_TileView& tileView : terrain.tileViews) {
        EXPECT_EQ(0x15u, tileView.view.planeFlags);
        EXPECT_EQ(8, tileView.view.cullSize);
        EXPECT_EQ(2.0f, tileView.view.position.y);
    }
}

}  // namespace

// Every count of the file is checked before anything is made for it: one far too large, or one
// larger than the file holds, stops the load naming the file, the key and the value, and the
// load never holds more than what the good file takes and a small multiple of its text.
TEST_F(MrtTerrainTest, CountsTheFileDoesNotBackStopBeforeAnythingIsMadeForThem)
{
    auto data = [](const char* _key) { return std::string("data \"") + _key + "\" in file \"terrain.des\" is "; };
    const struct
    {
        const char* name;
        std::function<void(TOOL_TerrainDes&)> change;
        std::string message;
        const char* caption = "DesFile Error";
    } cases[] = {
        {"ten million tiles", [](TOOL_TerrainDes& _d) { _d.numOfTiles = 10000000; },
         data("NumOfTiles") + "10000000, more than the 65536 it may be"},
        {"tiles the limit allows and the file cannot hold", [](TOOL_TerrainDes& _d) { _d.numOfTiles = 60000; },
         data("NumOfTiles") + "60000, more items than the file can hold (at most "},
        {"two billion triangulation maps", [](TOOL_TerrainDes& _d) { _d.numOfTriangulationMaps = 2000000000; },
         data("NumOfTriangulationMaps") + "2000000000, more than the 4096 it may be"},
        {"triangulation maps just above the limit", [](TOOL_TerrainDes& _d) { _d.numOfTriangulationMaps = 4097; },
         data("NumOfTriangulationMaps") + "4097, more than the 4096 it may be"},
        {"lines the limit allows and the file cannot hold",
         [](TOOL_TerrainDes& _d) { _d.numOfLines = MRT_MAX_GRID_LINES; },
         data("NumOfLines") + std::to_string(MRT_MAX_GRID_LINES) + ", more items than the file can hold (at most "},
        // The largest grid whose cells alone stay within the terrain's budget.
        {"lines just above the limit", [](TOOL_TerrainDes& _d) { _d.numOfLines = MRT_MAX_GRID_LINES + 1; },
         data("NumOfLines") + std::to_string(MRT_MAX_GRID_LINES + 1) + ", more than the " +
             std::to_string(MRT_MAX_GRID_LINES) + " it may be"},
        // Every row is there, but the last is too short: the rows are read before the grid is
        // made, whose 1500 x 1500 cells take several times the text (a separator each).
        {"a short row under a large grid",
         [](TOOL_TerrainDes& _d) {
             _d.lines.assign(1500, std::string(1499, ',') + "0");
             _d.lines.back() = "0,1";
         },
         "MRT_Terrain::LoadTerrain()", "no enough number in grid data line."},
    };

    u32 goodPeak = 0;
    {
        MRT_Terrain good;
        const u32 empty = BytesInUse();
        MEM_ResetPeakBytesInUse();
        Load(good, m_des);
        goodPeak = MEM_GetPeakBytesInUse() - empty;
    }

    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TOOL_TerrainDes des = m_des;
        test.change(des);
        MRT_Terrain terrain;
        const u32 before = BytesInUse();
        MEM_ResetPeakBytesInUse();
        bool thrown = false;
        try {
            Load(terrain, des);
        } catch (const OS_FatalError& _error) {
            thrown = true;
            EXPECT_STREQ(test.caption, _error.Caption());
            EXPECT_EQ(0u, std::string(_error.Message()).rfind(test.message, 0)) << _error.Message();
        }
        EXPECT_TRUE(thrown);
        const u64 textBytes = TOOL_TerrainDesText(des).size();
        EXPECT_LE(MEM_GetPeakBytesInUse() - before, 2 * goodPeak + 4 * textBytes);
        ExpectEmpty(terrain);
        EXPECT_EQ(before, BytesInUse());
    }
}

// What the tile types and maps will take is added up from the height fields' headers before
// any of them is made: a terrain whose sum passes MRT_Terrain::MAX_LOAD_BYTES is refused,
// naming the file, the tile type or the key, and the bytes, with nothing of a field's size
// allocated; one just within it loads, and takes about what was counted.
TEST_F(MrtTerrainTest, TileTypesAndMapsAreCountedInBytesAgainstOneBudgetBeforeAnyIsMade)
{
    const s32 side = 1025;
    WriteHeightField("flat.tga", side, [](s32, s32) { return (u16)300; });
    // Each item's cost by the tile type's own measure, which mrt_tiledata_test.cpp holds to
    // what a tile type allocates; the first tile type also sizes the index map, and the
    // largest picture's buffer is counted while it is read.
    const u64 tileBytes = sizeof(MRT_TileData) + MRT_TileData::GetBytesFor(side) + sizeof(MRT_TriangulationMap);
    const u64 reading = MRT_TileData::GetReadingBytesFor(side);
    const u64 firstBytes = tileBytes + MOS_Map<u16>::BytesFor(side, side) + reading;
    const u64 mapBytes = MOS_Map<u8>::BytesFor(side - 1, side - 1) + sizeof(MRT_TriangulationMap);
    const u64 budget = MRT_Terrain::MAX_LOAD_BYTES;
    // A grid of one cell beside them.
    const s32 mapsWithin = (s32)((budget - firstBytes - MRT_Terrain::GetGridBytesFor(1)) / mapBytes);
    // The first tile type whose sum passes the budget.
    const s32 tileAbove = 1 + (s32)((budget - firstBytes) / tileBytes);

    const std::string budgetText = std::to_string(budget) + " allowed";
    auto mapsText = [&](s32 _maps) {
        return "data \"NumOfTriangulationMaps\" in file \"terrain.des\" (" + std::to_string(_maps) +
               " maps of 1024x1024 bytes) brings the terrain to " + std::to_string(firstBytes + _maps * mapBytes) +
               " bytes, more than the " + budgetText;
    };
    const std::string tileText = "section \"Tile" + std::to_string(tileAbove) +
                                 "\" in file \"terrain.des\" (height field \"flat.tga\", 1025x1025) brings the "
                                 "terrain to " +
                                 std::to_string(firstBytes + tileAbove * tileBytes) + " bytes, more than the " +
                                 budgetText;
    auto gridText = [&](s32 _lines) {
        const std::string side = std::to_string(_lines);
        return "data \"NumOfLines\" in file \"terrain.des\" (a grid of " + side + "x" + side +
               " cells) brings the terrain to " +
               std::to_string(firstBytes + mapsWithin * mapBytes + MRT_Terrain::GetGridBytesFor(_lines)) +
               " bytes, more than the " + budgetText;
    };
    const char* const where = "MRT_Terrain::LoadTerrain()";
    const struct
    {
        const char* name;
        s32 tiles;  // tile types naming the 1025 field, but the last one's picture
        s32 maps;
        const char* caption;  // null: the terrain loads
        std::string message;
        const char* lastPicture = "flat.tga";
        s32 lines = 1;  // of tile type 0
    } cases[] = {
        {"maps just within", 1, mapsWithin, nullptr, ""},
        {"one map more", 1, mapsWithin + 1, where, mapsText(mapsWithin + 1)},
        // 4.4 GB of maps from one number.
        {"maps at their limit", 1, 4096, where, mapsText(4096)},
        {"tile types to the first that passes", tileAbove + 1, 4, where, tileText},
        // 3.4 GB of tile types from a description of a few hundred kilobytes, refused at the same one.
        {"a thousand tile types naming one field", 1000, 4, where, tileText},
        // Every header is read before the first tile type is made.
        {"a later tile's picture missing", 3, 4, "missing.tga", "ERROR: FILE NOT FOUND", "missing.tga"},
        // The grid counts with them: 300 x 300 cells take 1.5 MB, more than the maps leave; it
        // is refused before any tile type or map is made.
        {"a grid beyond what the maps leave", 1, mapsWithin, where, gridText(300), "flat.tga", 300},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TOOL_TerrainDes des = m_des;
        des.tiles.assign((size_t)test.tiles, TOOL_TerrainTile{"flat.tga", 0, 0, "ground_l0.tga"});
        des.tiles.back().heightField = test.lastPicture;
        des.numOfTriangulationMaps = test.maps;
        des.lines.assign((size_t)test.lines, ZeroLine(test.lines));
        MRT_Terrain terrain;
        const u32 before = BytesInUse();
        if (test.caption == nullptr) {
            Load(terrain, des);
            EXPECT_EQ(1 + test.maps, terrain.poolSize);
            // Counted within one map of the budget, and what was counted is what the terrain
            // holds, with the picture's buffer that is gone and the pool's entries, which come
            // from the C heap beside the engine's pools.
            EXPECT_LE(terrain.loadBytes, budget);
            EXPECT_GT(terrain.loadBytes + mapBytes, budget);
            const u64 held = BytesInUse() - before + terrain.poolSize * sizeof(MRT_TriangulationMap);
            EXPECT_LE(held, terrain.loadBytes);
            EXPECT_GE(held + reading, terrain.loadBytes);
            continue;
        }
        // Not one tile type's field: the description's own tree and scratch only.
        const u64 allowance = 8 * TOOL_TerrainDesText(des).size() + 128 * 1024;
        EXPECT_FATAL_WITHIN(Load(terrain, des), test.caption, test.message.c_str(), allowance);
        ExpectEmpty(terrain);
        EXPECT_EQ(before, BytesInUse());
    }
}

// The budget is met to the byte at each of its three checks: the tile types (with the largest
// picture's buffer), the extra maps and the grid. A terrain that needs exactly its budget loads,
// one byte less is refused by the check whose sum passed it, naming that sum.
TEST_F(MrtTerrainTest, ATerrainThatNeedsExactlyItsBudgetLoadsAndOneByteLessIsRefused)
{
    MRT_Terrain measured;
    Load(measured, m_des);
    const u64 total = measured.loadBytes;
    const u64 grid = MRT_Terrain::GetGridBytesFor(3);
    const u64 map = MOS_Map<u8>::BytesFor(4, 4) + sizeof(MRT_TriangulationMap);
    const u64 maps = total - grid;     // after the extra maps
    const u64 tiles = maps - 2 * map;  // after the tile types
    auto refusal = [](const std::string& _what, u64 _sum, u64 _budget) {
        return _what + " in file \"terrain.des\"|to " + std::to_string(_sum) + " bytes, more than the " +
               std::to_string(_budget) + " allowed";
    };
    const std::string lines = "data \"NumOfLines\"";
    const std::string extra = "data \"NumOfTriangulationMaps\"";
    const std::string tile = "section \"Tile2\"";
    const struct
    {
        u64 budget;
        std::string refusal;  // the refused key's text and the sum; empty: the terrain loads
    } cases[] = {
        {total, ""},
        {total - 1, refusal(lines, total, total - 1)},
        {maps, refusal(lines, total, maps)},
        {maps - 1, refusal(extra, maps, maps - 1)},
        {tiles, refusal(extra, maps, tiles)},
        {tiles - 1, refusal(tile, tiles, tiles - 1)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.budget);
        MRT_Terrain terrain;
        ASSERT_EQ(1u, TOOL_WriteTerrainDes("terrain.des", m_des));
        if (test.refusal.empty()) {
            terrain.LoadTerrain("terrain.des", test.budget);
            EXPECT_EQ(total, terrain.loadBytes);
            EXPECT_EQ(3, terrain.GetNumOfLines());
            continue;
        }
        const size_t bar = test.refusal.find('|');
        try {
            terrain.LoadTerrain("terrain.des", test.budget);
            ADD_FAILURE() << "loaded";
        } catch (const OS_FatalError& _error) {
            const std::string message = _error.Message();
            EXPECT_EQ(0u, message.find(test.refusal.substr(0, bar))) << message;
            EXPECT_NE(std::string::npos, message.find(test.refusal.substr(bar + 1))) << message;
        }
        ExpectEmpty(terrain);
    }
}
