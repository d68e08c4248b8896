// Terrain, plant and plankton rendering: content streamed into the renderer's own meshes.
#include "brisel_renderer.h"

#include <cstring>

#include "dsp_display.h"
#include "mat_angle.h"
#include "os_fatal.h"
#include "reb_lightset.h"
#include "reb_mesh.h"
#include "reb_texturecache.h"
#include "rep_clear.h"
#include "rep_sprite.h"
#include "rep_terrainprelit.h"
#include "sim_clock.h"

namespace
{

// Sets only the diagonal of the rotation part to 1. Every other element keeps what MAT_Matrix34's
// default construction gives it. Terrain_Render uses it as the world transform because
// Terrain_Triangulate already stored every vertex at its world place.
MAT_Matrix34 Identity()
{
    MAT_Matrix34 identity;
    identity.r.SetDiagonal(1.0f);
    return identity;
}

// Turn rate, sway rate, sway amplitude and size factor of the plankton layers: the nearer
// layers turn and sway faster, the last one holds the smaller particles.
struct PlanktonMotion
{
    // Multiplied by the frame-clock time to give the layer's turn angle in Plankton_Render.
    f32 turnRate;
    // Multiplied by the frame-clock time inside the sine that drives the layer's sway.
    f32 swayRate;
    // Scales that sine, so the sway value stays within plus or minus this amount.
    f32 swayAmplitude;
    // Handed to the sprite pass as the size factor of the layer's particles.
    f32 sizeFactor;
};
// One row per plankton layer, looked up by layer number in Plankton_Render. The declared size ties
// the row count to PLANKTON_LAYERS.
const PlanktonMotion s_plankton[Brisel_Renderer::PLANKTON_LAYERS] = {
    {1.5707964f, 0.91f, 1.0f, 0.5f},  {1.0471976f, 0.81f, 1.2f, 0.5f}, {0.7853982f, 0.71f, 1.4f, 0.5f},
    {0.62831855f, 0.61f, 1.6f, 0.5f}, {0.5235988f, 0.51f, 1.8f, 0.2f},
};

}  // namespace

// ---- terrain ----

void Brisel_Renderer::Terrain_SetMaterial(s32 _index, const char* _name, f32 _scale)
{
    static const char* const CAPTION = "Brisel_Renderer::Terrain_SetMaterial()";
    // Checked before the name is registered, so a bad index stops the program before the registry
    // gains an entry.
    if (_index < 0 || _index >= TERRAIN_MATERIALS)
        OS_Fatal(CAPTION, "index is out of range");
    // The registry id is stored both in the renderer's own arrays and in the terrain pass, so the
    // two copies agree after every call.
    const s32 id = Resources(CAPTION)->GetTextureNames()->RegisterTextureName(_name, TEXTURE_PRIORITY);
    m_terrainMaterial[_index] = id;
    m_terrainScale[_index] = _scale;
    // The pass draws three material layers and a detail texture over them.
    if (_index < REP_TerrainPrelit::LAYERS) {
        m_terrain->material[_index] = id;
        m_terrain->materialScale[_index] = _scale;
    } else {
        // Every index from REP_TerrainPrelit::LAYERS up to TERRAIN_MATERIALS - 1 lands here. A
        // later call for any such index therefore replaces the detail texture set by an earlier
        // one.
        m_terrain->detailTexture = id;
        m_terrain->detailScale = _scale;
    }
}

// Registers the name at TEXTURE_PRIORITY and gives the id to both the renderer's copy and the
// terrain pass. Calling again replaces both.
void Brisel_Renderer::Terrain_SetLightmap(const char* _name)
{
    const s32 id = Resources("Brisel_Renderer::Terrain_SetLightmap()")
                       ->GetTextureNames()
                       ->RegisterTextureName(_name, TEXTURE_PRIORITY);
    m_terrainLightmap = id;
    m_terrain->lightMap = id;
}

// Passes the folder, FIRST_SELECTOR_TEXTURE and the three tints on to the terrain pass, and
// answers whatever the pass answers.
s32 Brisel_Renderer::Terrain_CreateSelectors(const char* _folder, const f32 _tint0[3], const f32 _tint1[3],
                                             const f32 _tint2[3])
{
    return m_terrain->CreateAndUploadSelectors(_folder, FIRST_SELECTOR_TEXTURE, _tint0, _tint1, _tint2);
}

// Rebuilds the whole terrain mesh for one triangulation pass. Each tile writes its grid samples
// and tile-relative triangles into the scratch arrays, which are then copied into the mesh's
// buffers after those of the tiles before it. The running totals written and triangles give each
// tile its buffer offsets and limit the room it may use.
void Brisel_Renderer::Terrain_Triangulate(Brisel_TerrainTriangulation* _terrain, f32 _textureScale)
{
    static const char* const CAPTION = "Brisel_Renderer::Terrain_Triangulate()";
    DSP_Display* display = SITO_DISPLAY;
    const s32 vertexBuffer = m_terrainMesh->GetVertexBuffer();
    const s32 indexBuffer = m_terrainMesh->GetIndexBuffer();
    s32 written = 0;    // vertices
    s32 triangles = 0;  // triangles
    _terrain->BeginTriangulation();
    while (Brisel_TerrainTile* tile = _terrain->UpdateTriangulation()) {
        s32 n = 0;
        s32 m = 0;
        // The room shrinks by what earlier tiles used, so a tile can only fill what is left of the
        // mesh. Both scratch arrays are reused from index 0 for every tile.
        tile->BuildTileGeometry(m_terrainVertices, TERRAIN_VERTICES - written, m_terrainTriangles,
                                TERRAIN_TRIANGLES - triangles, &n, &m);
        const MAT_Vector3 origin = tile->GetOrigin();
        const MAT_Vector3 scale = tile->GetScale();
        if (n > 0) {
            // Stops the program before a lock would reach past the buffer's capacity.
            if (written + n > TERRAIN_VERTICES)
                OS_Fatal(CAPTION, "terrain triangulation failed - vertex overflow");
            void* data = nullptr;
            // Only this tile's n vertices are locked, starting right after those already written.
            // The first lock of a pass uses mode 1 and every later lock uses mode 2.
            display->VertexBuffer_Lock(vertexBuffer, written == 0 ? 1 : 2, &data, written, n);
            DSP_Vertex* out = (DSP_Vertex*)data;
            for (s32 i = 0; i < n; ++i) {
                const Brisel_TerrainVertex& in = m_terrainVertices[i];
                // Texture coordinates come from the grid sample, not the world position. For
                // example, x = 4 with _textureScale 0.25 gives u = 1, whatever the tile's world
                // scale.
                const f32 x = (f32)in.x;
                const f32 y = (f32)in.y;
                // A discard lock gives the range new storage, so normal and colour are written
                // with the position rather than left from the creation of the mesh.
                DSP_Vertex vertex;
                vertex.x = x * scale.x + origin.x;
                vertex.y = y * scale.y + origin.y;
                vertex.z = in.z * scale.z + origin.z;
                vertex.nz = 1.0f;
                vertex.color = 0xFFFFFFFFu;
                vertex.u = x * _textureScale;
                vertex.v = y * _textureScale;
                std::memcpy(&out[i], &vertex, sizeof(vertex));
                // World positions are kept on the CPU side for the bounding box computed once the
                // pass ends.
                m_terrainPositions[written + i] = MAT_Vector3(vertex.x, vertex.y, vertex.z);
            }
            display->VertexBuffer_Unlock(vertexBuffer);
        }
        if (m > 0) {
            if (triangles + m > TERRAIN_TRIANGLES)
                OS_Fatal(CAPTION, "terrain triangulation failed - index overflow");
            void* data = nullptr;
            // Each triangle takes three indices. A tile's triangles therefore start at triangles *
            // 3, and the lock mode is chosen the same way as for the vertices.
            display->IndexBuffer_Lock(indexBuffer, triangles == 0 ? 1 : 2, &data, triangles * 3, m * 3);
            u16* out = (u16*)data;
            // Tile-relative indices are shifted by the vertices already written. With 100 vertices
            // from earlier tiles, a tile's vertex 5 is stored as 105. The sum is stored in 16
            // bits.
            for (s32 t = 0; t < m; ++t)
                for (s32 k = 0; k < 3; ++k)
                    *out++ = (u16)(m_terrainTriangles[t].vertex[k] + written);
            display->IndexBuffer_Unlock(indexBuffer);
        }
        // A tile that reports a negative count adds nothing to the totals.
        written += n > 0 ? n : 0;
        triangles += m > 0 ? m : 0;
    }
    // The mesh's single material range covers exactly what this pass wrote. Anything left in the
    // buffers from a longer earlier pass falls outside it.
    REB_Material& range = *m_terrainMesh->GetMaterial(0);
    range.firstVertex = 0;
    range.vertexCount = written;
    range.firstIndex = 0;
    range.indexCount = triangles * 3;
    // After an empty pass the box stays a default-constructed MAT_AABox.
    m_terrainBox = MAT_AABox();
    if (written > 0)
        m_terrainBox.SetFromPoints(m_terrainPositions, written);
}

// Marks the view as drawn only when the last triangulation produced triangles. It then draws the
// whole terrain mesh with no lights, black ambient and the identity world. The pass's
// REP_TERRAIN_PIXELSHADER flag picks the pixel-shader path.
void Brisel_Renderer::Terrain_Render()
{
    if (m_terrainMesh->GetMaterial(0)->indexCount > 0)
        MarkDrawnInView(m_terrainBox);
    m_lights->Clear();
    m_lights->SetAmbient(0.0f, 0.0f, 0.0f);
    m_transform.SetWorld(Identity());
    if (m_terrain->flags & REP_TERRAIN_PIXELSHADER)
        m_terrain->RenderTilePS(m_terrainMesh, m_transform, *m_lights);
    else
        m_terrain->RenderTile(m_terrainMesh, m_transform, *m_lights);
}

// ---- plants ----

Brisel_Renderer::PlantTile& Brisel_Renderer::CheckTile(s32 _tile, const char* _caption)
{
    // Any tile number outside 0 to PLANT_TILES - 1 is fatal under the caller's caption. Otherwise
    // the tile is answered by reference, so callers change it in place.
    if (_tile < 0 || _tile >= PLANT_TILES)
        OS_Fatal(_caption, "index out of range");
    return m_plantTiles[_tile];
}

// Starts filling a tile: sets its material, empties its range, then locks both buffers and keeps
// the pointers until Plant_CloseTile. Plant_AddMesh calls made in between append to that locked
// memory.
void Brisel_Renderer::Plant_OpenTile(s32 _tile, const VEC_Material& _material)
{
    PlantTile& tile = CheckTile(_tile, "Plant_OpenTile()");
    REB_Material& range = *tile.mesh->GetMaterial(0);
    range.material = _material;
    // The counts are reset before the open check, so reopening an open tile also discards
    // everything added to it.
    range.firstVertex = range.vertexCount = 0;
    range.firstIndex = range.indexCount = 0;
    // Opening an open tile starts it again in the buffers it already holds locked.
    if (tile.open)
        return;
    void* vertices = nullptr;
    void* indices = nullptr;
    // Both locks cover the full capacity, PLANT_TILE_VERTICES and PLANT_TILE_INDICES. Any number
    // of parts up to those limits fits without locking again.
    SITO_DISPLAY->VertexBuffer_Lock(tile.mesh->GetVertexBuffer(), 1, &vertices, 0, PLANT_TILE_VERTICES);
    SITO_DISPLAY->IndexBuffer_Lock(tile.mesh->GetIndexBuffer(), 1, &indices, 0, PLANT_TILE_INDICES);
    tile.vertices = (DSP_Vertex*)vertices;
    tile.indices = (u16*)indices;
    tile.open = 1;
}

// Appends one mesh part, placed by _world, to an open tile. Its triangles go after the tile's
// indices and its vertices after the tile's vertices, with the range counts serving as the write
// positions.
void Brisel_Renderer::Plant_AddMesh(s32 _tile, const VEC_MeshPart& _part, const MAT_Matrix34& _world)
{
    static const char* const CAPTION = "Plant_AddMesh()";
    PlantTile& tile = CheckTile(_tile, CAPTION);
    if (!tile.open)
        OS_Fatal(CAPTION, "tile is not open");
    REB_Material& range = *tile.mesh->GetMaterial(0);
    const s32 first = range.vertexCount;
    // Both limits are checked before anything is written, so an overflowing part never leaves a
    // tile half filled.
    if (first + _part.vertexCount > PLANT_TILE_VERTICES ||
        range.indexCount + _part.triangleCount * 3 > PLANT_TILE_INDICES)
        OS_Fatal(CAPTION, "tile overflow");

    u16* indices = tile.indices + range.indexCount;
    // Part-local indices are offset by the tile's vertex count before this part. With 40 vertices
    // already in the tile, the part's vertex 2 is stored as 42.
    for (s32 t = 0; t < _part.triangleCount; ++t)
        for (s32 k = 0; k < 3; ++k)
            *indices++ = (u16)(_part.triangles[t].vertex[k] + first);
    range.indexCount += _part.triangleCount * 3;

    for (s32 i = 0; i < _part.vertexCount; ++i) {
        const DSP_Vertex& in = _part.vertices[i];
        // Positions take the full transform and normals only its rotation, so the translation
        // never moves a normal.
        const MAT_Vector3 position = _world.TransformPoint({in.x, in.y, in.z});
        const MAT_Vector3 normal = _world.RotateVector({in.nx, in.ny, in.nz});
        DSP_Vertex vertex;
        vertex.x = position.x;
        vertex.y = position.y;
        vertex.z = position.z;
        vertex.nx = normal.x;
        vertex.ny = normal.y;
        vertex.nz = normal.z;
        vertex.color = in.color;
        vertex.u = in.u;
        vertex.v = in.v;
        std::memcpy(&tile.vertices[first + i], &vertex, sizeof(vertex));
    }
    // The vertex count grows only after the indices above were offset by its old value.
    range.vertexCount += _part.vertexCount;
}

// Unlocks both buffers and forgets the pointers. The range counts stay, so the tile draws what was
// added. Fatal for a tile that is not open.
void Brisel_Renderer::Plant_CloseTile(s32 _tile)
{
    static const char* const CAPTION = "Plant_CloseTile()";
    PlantTile& tile = CheckTile(_tile, CAPTION);
    if (!tile.open)
        OS_Fatal(CAPTION, "buffers are not open");
    SITO_DISPLAY->VertexBuffer_Unlock(tile.mesh->GetVertexBuffer());
    SITO_DISPLAY->IndexBuffer_Unlock(tile.mesh->GetIndexBuffer());
    tile.vertices = nullptr;
    tile.indices = nullptr;
    tile.open = 0;
}

// Shared by both plant paths. The lights are cleared and the ambient set from the colour bytes.
// The fade distances are stored on the shared plant pass just before it renders, so each call sets
// them for its own mesh.
void Brisel_Renderer::DrawPlant(const REB_Mesh* _mesh, const MAT_Matrix34& _world, const u8 _color[4], f32 _fadeStart,
                                f32 _fadeEnd)
{
    m_lights->Clear();
    SetAmbientBytes(_color);
    m_transform.SetWorld(_world);
    m_plant->fadeStart = _fadeStart;
    m_plant->fadeEnd = _fadeEnd;
    m_plant->Render(_mesh, m_transform, *m_lights);
}

void Brisel_Renderer::Plant_DeactivateTile(s32 _tile, const MAT_Matrix34& _world, const u8 _color[4], f32 _fadeStart,
                                           f32 _fadeEnd)
{
    PlantTile& tile = CheckTile(_tile, "Plant_DeactivateTile()");
    // The plant cell draws its tile only when its box meets the view.
    MarkDrawnInView();
    DrawPlant(tile.mesh, _world, _color, _fadeStart, _fadeEnd);
}

// Draws one plant mesh at _world; a null mesh draws nothing.
void Brisel_Renderer::Plant_Render(const REB_Mesh* _mesh, const MAT_Matrix34& _world, const u8 _color[4],
                                   f32 _fadeStart, f32 _fadeEnd)
{
    if (_mesh == nullptr)
        return;
    // The visibility test runs only while m_drewInView is clear. A mesh that is not outside then
    // marks the view as drawn.
    if (!m_drewInView && !IsOutside(_mesh, _world))
        MarkDrawnInView();
    DrawPlant(_mesh, _world, _color, _fadeStart, _fadeEnd);
}

// ---- plankton ----

void Brisel_Renderer::Plankton_Set(s32 _layer, const char* _name, const VEC_Material& _material, s32 _count,
                                   f32 _extent, f32 _minRadius, f32 _maxRadius, f32 _minAngle, f32 _maxAngle)
{
    // Replaces one layer's particle field. The texture name is registered, and a copy of the
    // material gets the id as its diffuse texture. REP_Sprite builds a field part from the count,
    // extent and ranges, a new mesh is rebuilt from that part, and the part is then deleted.
    static const char* const CAPTION = "Brisel_Renderer::Plankton_Set()";
    if (_layer < 0 || _layer >= PLANKTON_LAYERS)
        OS_Fatal(CAPTION, "index is out of range");
    const s32 id = Resources(CAPTION)->GetTextureNames()->RegisterTextureName(_name, TEXTURE_PRIORITY);
    // The caller's material is copied, so setting the texture id leaves the caller's material
    // untouched.
    VEC_Material material = _material;
    material.diffuseMap.textureId = (u32)id;
    VEC_MeshPart* part =
        REP_Sprite::GenerateField(material, _count, _extent, _minRadius, _maxRadius, _minAngle, _maxAngle);
    PlanktonLayer& layer = m_plankton[_layer];
    // Deletes whatever mesh the layer held, so calling again for a layer replaces its field.
    delete layer.mesh;
    layer.mesh = new REB_Mesh();
    layer.mesh->Reconstruct(part);
    layer.texture = id;
    delete part;
}

// Draws the enabled plankton layers with their diffuse alpha scaled by _fade for this call only.
// The alphas are saved and scaled, the layers drawn under full white ambient, and the saved alphas
// then put back, so the fade never builds up from frame to frame.
void Brisel_Renderer::Plankton_Render(f32 _fade)
{
    if (!GetPlanktonSwitch())
        return;
    u8 saved[PLANKTON_LAYERS] = {};
    for (s32 k = 0; k < PLANKTON_LAYERS; ++k) {
        REB_Mesh* mesh = m_plankton[k].mesh;
        if (mesh == nullptr || mesh->GetMaterialCount() < 1)
            continue;
        VEC_Map& map = mesh->GetMaterial(0)->material.diffuseMap;
        saved[k] = map.alpha;
        // Scaled and clamped to 0 to 255. Alpha 200 with _fade 0.5 gives 100; with _fade 2 it
        // gives 400, stored as 255.
        const s32 alpha = (s32)((f32)map.alpha * _fade);
        map.alpha = (u8)(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    }
    m_lights->SetAmbient(1.0f, 1.0f, 1.0f);

    const f32 time = SIM_GetFrameClock().time;
    // Compared unsigned: a negative setting draws every layer, as any value of 5 or more does.
    const u32 layers = (u32)m_configuration.renderPlankton;
    for (s32 k = 0; k < PLANKTON_LAYERS; ++k) {
        // Layer k is drawn only when the setting is at least k + 1. A setting of 2 draws layers 0
        // and 1.
        if (layers < (u32)(k + 1) || m_plankton[k].mesh == nullptr)
            continue;
        const PlanktonMotion& motion = s_plankton[k];
        MAT_Angle angle;
        // The angle grows with frame time. The sway is one sine value, used for all three
        // components of the vector handed to the sprite pass.
        angle = motion.turnRate * time;
        f32 sine = 0.0f;
        f32 cosine = 0.0f;
        MAT_SinCos(motion.swayRate * time, sine, cosine);
        const f32 sway = motion.swayAmplitude * sine;
        m_sprite->Render(m_plankton[k].mesh, {sway, sway, sway}, angle, 1.0f, 1.0f, m_camera.GetRoll(),
                         motion.sizeFactor, m_transform, *m_lights);
        MarkDrawnInView();  // the field surrounds the eye
    }

    // Restores under the same test as the saving loop. Only the alphas that were scaled are
    // written back, including those of layers the setting skipped.
    for (s32 k = 0; k < PLANKTON_LAYERS; ++k) {
        REB_Mesh* mesh = m_plankton[k].mesh;
        if (mesh != nullptr && mesh->GetMaterialCount() >= 1)
            mesh->GetMaterial(0)->material.diffuseMap.alpha = saved[k];
    }
}
