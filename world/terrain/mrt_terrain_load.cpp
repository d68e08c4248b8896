// Loading the terrain set from its "terrain.des", and taking the view of a frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "des_budget.h"
#include "des_file.h"
#include "mrt_terrain.h"
#include "os_fatal.h"

namespace
{
const char* const WHERE = "MRT_Terrain::LoadTerrain()";

enum : u32
{
    // A description string holds at most 65534 characters; the line buffer takes the longest
    // whole, so a row is never cut short into a line that reads differently.
    LINE_BYTES = 65536,
    // Long enough that a texture name of 64 characters or more arrives whole enough for the
    // tile type to refuse it, instead of being cut to 63 and passing.
    TEXTURE_BYTES = 256,
    HEIGHT_FIELD_BYTES = 1024,
    // Maps beyond the tile types' own, kept for the cells of a triangulation pass; a pass uses
    // one per visible cell, so this is far above what any view can take.
    MAX_TRIANGULATION_MAPS = 4096
};

// The loader's scratch line, returned however the load ends.
class LineBuffer
{
public:
    LineBuffer() : m_text((char*)MEM_AllocOrDie(LINE_BYTES, WHERE)) {}
    ~LineBuffer() { MEM_Free(m_text); }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    char* Text() const { return m_text; }

private:
    char* m_text;
};

// Reads row _row of the grid: _lines tile numbers, each below _tileCount; with _cells, points
// them at their tile types.
void ReadGridRow(DES_Section* _grid, s32 _row, s32 _lines, char* _line, MRT_TileData* _tiles, s32 _tileCount,
                 MRT_TileData** _cells)
{
    _grid->GetStringIndexed("Line", (u32)_row, _line, LINE_BYTES);
    // For every column after the first, the character behind the previous number is its
    // separator, whatever it is; the number starts right behind it.
    const char* next = _line;
    for (s32 column = 0; column < _lines; ++column) {
        if (*next == 0)
            OS_Fatal("no enough number in grid data line.", WHERE);
        const char* start = column == 0 ? _line : next + 1;
        char* end = nullptr;
        const long index = strtol(start, &end, 10);
        if (index < 0 || index >= _tileCount)
            OS_Fatal("data in line out of defined tile numbers (0...n-1).", WHERE);
        if (_cells != nullptr)
            _cells[column] = &_tiles[index];
        next = end;
    }
    if (*next != 0)
        OS_Fatal("grid data linestring not terminated properly (0).", WHERE);
}

// What the terrain will hold for its tile types, maps and grid, added up from the height
// fields' headers and the grid's NumOfLines (read here, into _lines) before any of them is
// made: each tile type with its pool entry (tile type 0 also sizes the index map), the largest
// picture's buffer while it is read, each extra map with its pool entry, of tile type 0's size,
// and the grid with the maps of its cells. The tile type or the key whose items pass the budget
// is refused, naming the file and the bytes; the sum otherwise.
u64 CheckLoadBytes(DES_Section* _tile, s32 _tileCount, s32 _extraMaps, DES_Section* _grid, s32* _lines,
                   const char* _file, u64 _budget)
{
    const DES_ByteBudget budget(WHERE, _budget, "the terrain");
    char heightField[HEIGHT_FIELD_BYTES];
    u64 held = 0;
    u64 reading = 0;
    s32 firstSize = 0;
    for (s32 i = 0; i < _tileCount; ++i) {
        DES_Section tileSection;
        if (!_tile->FindSectionIndexed(&tileSection, "Tile", (u32)i))
            OS_Fatal("no tile(x) section in terrain file found", WHERE);
        s32 type = 0;
        tileSection.GetString("HeightField", heightField, sizeof(heightField));
        tileSection.GetS32("Type", &type);
        // Only a type 0 tile reads a picture; any other is refused when it is generated.
        const s32 size = type == 0 ? MRT_TileData::MeasureHeightField(heightField) : 0;
        if (i == 0) {
            firstSize = size;
            held += MOS_Map<u16>::BytesFor(size, size);
        }
        held += sizeof(MRT_TileData) + MRT_TileData::GetBytesFor(size) + sizeof(MRT_TriangulationMap);
        reading = std::max(reading, MRT_TileData::GetReadingBytesFor(size));
        budget.Check(held + reading, DES_Item::Section("Tile", i), _file, "height field \"%s\", %dx%d", heightField,
                     (int)size, (int)size);
    }
    const u64 map = MOS_Map<u8>::BytesFor(firstSize - 1, firstSize - 1) + sizeof(MRT_TriangulationMap);
    const u64 total = held + reading + (u64)_extraMaps * map;
    budget.Check(total, DES_Item::Key("NumOfTriangulationMaps"), _file, "%d maps of %dx%d bytes", (int)_extraMaps,
                 (int)(firstSize - 1), (int)(firstSize - 1));
    const s32 lines = _grid->GetCount("NumOfLines", DES_Items::ENTRIES, "Line", MRT_MAX_GRID_LINES);
    const u64 withGrid = total + MRT_Terrain::GetGridBytesFor(lines);
    budget.Check(withGrid, DES_Item::Key("NumOfLines"), _file, "a grid of %dx%d cells", (int)lines, (int)lines);
    *_lines = lines;
    return withGrid;
}

}  // namespace

void MRT_Terrain::ReleaseAll()
{
    Release();
    grid.Free();
    doneMap.Free();
    assignmentMap.Free();
    reachMap.Free();
    reachRowFirst = 0;
    reachRowLast = -1;
    viewerCell = -1;
    viewerPending = false;
    tilesLeft = 0;
    loadBytes = 0;
    for (MRT_TileView& tileView : tileViews) {
        tileView.east = tileView.west = tileView.north = tileView.south = nullptr;
        tileView.heightField = nullptr;
        tileView.d2Map = nullptr;
        tileView.indexMap = nullptr;
        tileView.triangulationMap = nullptr;
        tileView.deltaHeights = nullptr;
    }
}

void MRT_Terrain::LoadTerrain(const char* _path, u64 _budget)
{
    // An earlier load's grid, maps and views point into what is released here; they are all
    // rebuilt below.
    ReleaseAll();
    try {
        DES_File file;
        DES_Section root;
        file.Open(&root, _path);

        DES_Section parameter;
        DES_Section tile;
        DES_Section gridSection;
        if (!root.FindSection(&parameter, "Parameter"))
            OS_Fatal("no parameter section in terrain file found", WHERE);
        if (!root.FindSection(&tile, "Tile"))
            OS_Fatal("no tile section in terrain file found", WHERE);
        if (!root.FindSection(&gridSection, "Grid"))
            OS_Fatal("no grid section in terrain file found", WHERE);

        f32 xyz[3] = {};
        parameter.GetVector3("Offset", xyz);
        Offset = {xyz[0], xyz[1], xyz[2]};
        parameter.GetVector3("Scale", xyz);
        Scale = {xyz[0], xyz[1], xyz[2]};
        parameter.GetFloat("MinimumResolution", &MinimumResolution);
        parameter.GetFloat("MaximumD2", &MaximumD2);
        parameter.GetS32("RestrictedQuadTree", &RestrictedQuadTree);
        parameter.GetS32("TriangulationMode", &TriangulationMode);
        Scale.z *= 0.00390625f;
        // The extents divide by the sample steps and the grid cells must lie in ascending order;
        // NaN fails these tests too.
        if (!(Scale.x > 0.0f) || !(Scale.y > 0.0f))
            OS_Fatal("scale x and y in terrain file must be greater than 0.0", WHERE);

        // Both counts are bounded before anything is made for them; the tile types must be there.
        const s32 extraMaps = tile.GetCapacity("NumOfTriangulationMaps", MAX_TRIANGULATION_MAPS);
        const s32 tileCount = tile.GetCount("NumOfTiles", DES_Items::SECTIONS, "Tile", DES_LIMIT_FAR_ABOVE_ANY_SCENE);
        if (tileCount < 1)
            OS_Fatal("at least one valid tile is required for correct procesing", WHERE);
        // One triangulation step holds the maps of the centre tile and its four neighbours.
        if (extraMaps + tileCount < 5)
            OS_Fatal("at least five triangulation maps (tiles plus extra maps) are required", WHERE);
        s32 lines = 0;
        loadBytes = CheckLoadBytes(&tile, tileCount, extraMaps, &gridSection, &lines, file.GetName(), _budget);

        {
            // The tile types themselves are what the tile count sizes; their maps are what each
            // one's height field sizes, made below, outside the scope.
            const DES_SizedBy sized(tile, "NumOfTiles", tileCount);
            tileTypes = new MRT_TileData[tileCount];
            NumOfTiles = tileCount;
        }
        char heightField[HEIGHT_FIELD_BYTES];
        char texture[TEXTURE_BYTES];
        for (s32 i = 0; i < NumOfTiles; ++i) {
            DES_Section tileSection;
            if (!tile.FindSectionIndexed(&tileSection, "Tile", (u32)i))
                OS_Fatal("no tile(x) section in terrain file found", WHERE);
            s32 type = 0;
            s32 transition = 0;
            tileSection.GetString("HeightField", heightField, sizeof(heightField));
            tileSection.GetS32("Type", &type);
            tileSection.GetS32("Transition", &transition);
            tileSection.GetString("Texture", texture, sizeof(texture));
            tileTypes[i].Generate(texture, heightField, type, transition, Scale, MinimumResolution, RestrictedQuadTree,
                                  TriangulationMode);
            // Every cell and the shared index map take tile type 0's size.
            if (tileTypes[i].GetSize() != tileTypes[0].GetSize())
                OS_Fatal("heightfield of tile(x) differs in size from tile 0", WHERE);
        }

        // The pool holds both counts' entries: neither alone sized it.
        const s32 entries = extraMaps + NumOfTiles;
        mapPool = new (std::nothrow) MRT_TriangulationMap[entries];
        if (mapPool == nullptr)
            MEM_FatalRefused((u64)entries * sizeof(MRT_TriangulationMap),
                             "couldn't allocate triangulation map pool (out of memory).", WHERE);
        poolSize = entries;
        for (s32 i = 0; i < poolSize; ++i) {
            mapPool[i].nodeCount = -1;
            mapPool[i].map = i < NumOfTiles ? tileTypes[i].d2Map : nullptr;
        }
        {
            const DES_SizedBy sized(tile, "NumOfTriangulationMaps", extraMaps);
            for (s32 i = NumOfTiles; i < poolSize; ++i)
                mapPool[i].map = tileTypes[0].CreateTriangulationMap();
        }

        // The lines x lines grid is made only once every row is there and reads whole: a first
        // pass checks the rows, the second fills the grid from them.
        const LineBuffer buffer;
        for (s32 row = 0; row < lines; ++row)
            ReadGridRow(&gridSection, row, lines, buffer.Text(), tileTypes, NumOfTiles, nullptr);
        {
            const DES_SizedBy sized(gridSection, "NumOfLines", lines);
            grid.Reconstruct(lines, lines);
            for (s32 i = 0; i < grid.m_count; ++i)
                grid.m_cells[i] = nullptr;
            for (s32 row = 0; row < lines; ++row)
                ReadGridRow(&gridSection, row, lines, buffer.Text(), tileTypes, NumOfTiles, grid[row]);

            MakeCellMaps();
        }

        const s32 size = tileTypes[0].GetSize();
        extentX = (f32)(size - 1) * Scale.x;
        extentY = (f32)(size - 1) * Scale.y;
        inverseExtentX = 1.0f / extentX;
        inverseExtentY = 1.0f / extentY;
        inverseScaleZ = 1.0f / Scale.z;
        scaleZ = Scale.z;
        bounds[0] = Offset;
        bounds[1] = {Offset.x + (f32)lines * extentX, Offset.y + (f32)lines * extentY, Offset.z};

        indexMap = tileTypes[0].CreateIndexMap();

        for (MRT_TileView& tileView : tileViews) {
            tileView.east = tileView.west = tileView.north = tileView.south = nullptr;
            tileView.indexMap = indexMap;
            tileView.Init(Offset, Scale, MinimumResolution, TriangulationMode);
        }

        file.Close();
    } catch (...) {
        // A refused file leaves an empty terrain rather than half of one: nothing may point
        // into tile types or maps that are gone. What the load had let itself make stays said.
        const u64 counted = loadBytes;
        ReleaseAll();
        loadBytes = counted;
        throw;
    }
}

void MRT_Terrain::MakeCellMaps()
{
    const s32 lines = GetNumOfLines();
    assignmentMap.Reconstruct(lines, lines);
    std::fill(assignmentMap.m_cells, assignmentMap.m_cells + assignmentMap.m_count, nullptr);
    doneMap.Reconstruct(lines, lines);
    memset(doneMap.m_cells, 0, (size_t)doneMap.m_count);
    reachMap.Reconstruct(2, lines);
    memset(reachMap.m_cells, 0, (size_t)reachMap.m_count * sizeof(s32));
    reachRowFirst = 0;
    reachRowLast = -1;
    viewerCell = -1;
    viewerPending = false;
    tilesLeft = 0;
}

void MRT_Terrain::SetView(const MRT_Frustum& _view)
{
    view = _view;
    for (s32 k = 0; k < 6; ++k) {
        MRT_Plane& plane = view.planes[k];
        const f32 lengthSquared = plane.a * plane.a + plane.b * plane.b + plane.c * plane.c;
        if (lengthSquared != 0.0f) {
            const f32 inverseLength = 1.0f / sqrtf(lengthSquared);
            plane.a *= inverseLength;
            plane.b *= inverseLength;
            plane.c *= inverseLength;
        }
        MRT_PlaneExtent& extent = view.extents[k];
        extent.horizontal = fabsf(plane.b) * Scale.y + fabsf(plane.a) * Scale.x;
        extent.vertical = fabsf(plane.c) * Scale.z;
        // A plane that is not finite bounds no box: it is taken as one every box lies outside
        // of, so that the tile tests and the reach agree that such a view shows nothing.
        if (!MRT_IsFinite(plane, extent)) {
            plane = {0.0f, 0.0f, 0.0f, 1.0f};
            extent = {};
        }
        view.wideExtents[k].horizontal = 3.0f * extent.horizontal;
        view.wideExtents[k].vertical = 3.0f * extent.vertical;
    }
    for (MRT_TileView& tileView : tileViews)
        tileView.view = view;
}
