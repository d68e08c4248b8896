// The terrain node: loading a terrain directory, keeping its triangulation up to date and the
// simulation's terrain cell in step with the terrain it owns.
#include "nod_terrain.h"

#include <cstdio>

#include "brisel_renderer.h"
#include "brisel_simulation.h"
#include "des_file.h"
#include "mrt_frustum.h"
#include "mrt_terrain.h"
#include "nod_camera.h"
#include "nod_message.h"
#include "nod_scenereplicators.h"
#include "os_fatal.h"
#include "os_path.h"
#include "sim_clock.h"
#include "sim_name.h"
#include "vec_camera.h"

RTI_IMPLEMENT_CLASS(NOD_Terrain, "NOD_Body")

void NOD_Terrain::RegisterStreamCreator()
{
    // Makes CreateFromStream the function stored with NOD_Terrain's class definition.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Terrain::CreateFromStream);
}

namespace
{
const char* const LOAD = "NOD_Terrain::LoadTerrain()";
constexpr s32 TERRAIN_PATH_BYTES = 320;

MRT_TerrainCell* SimulationCell()
{
    // Null when no simulation driver exists; the terrain then loads but is published nowhere.
    return Brisel_TheSimulation != nullptr ? Brisel_TheSimulation->terrainCell : nullptr;
}

// _directory followed by _name; a path that does not fit is refused rather than cut.
void JoinPath(char (&_path)[TERRAIN_PATH_BYTES], const char* _directory, const char* _name)
{
    // A join result of 320 or more is fatal, so no cut-off path ever reaches a file open.
    if (OS_JoinDataName(_path, sizeof(_path), {_directory, _name}) >= sizeof(_path))
        OS_Fatal(LOAD, "terrain directory name too long");
}
}  // namespace

NOD_Terrain::NOD_Terrain() { SetRenderBucket(BRISEL_BUCKET_TERRAIN); }

NOD_Terrain::~NOD_Terrain() { FreeTerrain(); }

NOD_Terrain* NOD_Terrain::DynamicCast(NOD_Node* _node)
{
    return _node != nullptr && _node->IsKindOf(GetStaticClassDefinition()) ? static_cast<NOD_Terrain*>(_node) : nullptr;
}

void NOD_Terrain::FreeTerrain()
{
    // Freeing twice is a no-op: the second call finds the pointer null.
    if (m_terrain == nullptr)
        return;
    MRT_TerrainCell* cell = SimulationCell();
    // The cell is cleared only when it still holds this node's terrain, so a terrain published by
    // another node stays.
    if (cell != nullptr && cell->terrain == m_terrain)
        cell->terrain = nullptr;
    delete m_terrain;
    m_terrain = nullptr;
}

void NOD_Terrain::HeartBeat()
{
    // Outside the simulation, without terrain or without a driver, the view is left as it was.
    if (!IsInSimulation() || m_terrain == nullptr || Brisel_TheSimulation == nullptr)
        return;
    const NOD_Camera* camera = NOD_Camera::DynamicCast(Brisel_TheSimulation->cameraNode);
    const bool jumped = camera != nullptr && camera->GetJumpFlag() != 0;
    // Example: steps 4 and 8 update, steps 5 to 7 only when the camera jumped on that step.
    if ((Brisel_TheSimulation->stepCounter & 3u) == 0 || jumped) {
        const SIM_Clock& clock = SIM_GetSimulationClock();
        // The view is taken two clock steps ahead of the current time.
        UpdateView(clock.time + 2.0f * clock.dt);
    }
}

void NOD_Terrain::UpdateView(f32 _time)
{
    if (m_terrain == nullptr || Brisel_TheSimulation == nullptr)
        return;
    NOD_Camera* cameraNode = NOD_Camera::DynamicCast(Brisel_TheSimulation->cameraNode);
    // Without a camera node neither the view nor the triangulation is refreshed.
    if (cameraNode == nullptr)
        return;  // no camera, no view
    const VEC_Camera* camera = cameraNode->GetCameraAtTime(_time);

    MRT_Frustum frustum;
    MakeView(*camera, frustum);
    m_terrain->SetView(frustum);
    // Every tile view gets the same detail, DETAIL (160) unless changed.
    for (MRT_TileView& view : m_terrain->tileViews)
        view.SetDetail(m_detail);

    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // The scale is one over the first tile type's size less one: size 33 gives 1/32. Sizes 0 and 1
    // skip triangulation.
    const s32 size = m_terrain->NumOfTiles > 0 ? m_terrain->tileTypes[0].GetSize() : 0;
    if (renderer != nullptr && size > 1)
        renderer->Terrain_Triangulate(m_terrain, 1.0f / (f32)(size - 1));
}

void NOD_Terrain::MakeView(const VEC_Camera& _camera, MRT_Frustum& _view)
{
    _view.planeFlags = PLANE_FLAGS;
    _view.position = _camera.GetWorldTransform().t;
    _view.SetCullLevel(CULL_LEVEL);
    // All six planes are moved, including the near plane that PLANE_FLAGS leaves untested.
    for (s32 k = 0; k < 6; ++k) {
        MRT_Plane& plane = _view.planes[k];
        _camera.GetViewFrustumPlaneWP(k, plane.a, plane.b, plane.c, plane.d);
        // Outwards, so that the ground just outside the view is triangulated too.
        plane.d -= VIEW_MARGIN;
    }
}

void NOD_Terrain::LoadTerrain(const char* _directory)
{
    char path[TERRAIN_PATH_BYTES];
    JoinPath(path, _directory, "\\terrain.des");
    // The set name is recorded before anything is read, so a fatal load leaves it naming the
    // failed directory.
    m_setName = MOS_String(_directory);
    // The old terrain goes first, clearing the cell, so the cell never holds a freed terrain while
    // the new one loads.
    FreeTerrain();
    m_terrain = new MRT_Terrain();
    m_terrain->LoadTerrain(path);
    if (MRT_TerrainCell* cell = SimulationCell())
        cell->terrain = m_terrain;

    JoinPath(path, _directory, "\\material.des");
    f32 wrapping[4] = {};
    {
        DES_File file;
        DES_Section root;
        file.Open(&root, path);
        DES_Section section;
        if (!root.FindSection(&section, "Wrapping"))
            DES_FatalSection(LOAD, "Wrapping", file.GetName());
        const char* const KEYS[4] = {"W0", "W1", "W2", "W3"};
        for (s32 i = 0; i < 4; ++i)
            section.GetFloat(KEYS[i], &wrapping[i]);
        // File and root live only in this block, closed before the renderer is touched.
        file.Close();
    }

    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // Without a renderer the terrain is still loaded and published, only its materials and
    // pictures are skipped.
    if (renderer == nullptr)
        return;
    for (s32 i = 0; i < 4; ++i) {
        char name[16];
        // Produces "\material_0" to "\material_3", well inside 16 bytes.
        std::snprintf(name, sizeof(name), "\\material_%d", (int)i);
        JoinPath(path, _directory, name);
        // The material's scale is the reciprocal of its wrapping: W0 = 4 gives 0.25.
        renderer->Terrain_SetMaterial(i, path, 1.0f / wrapping[i]);
    }
    JoinPath(path, _directory, "\\lightmap");
    renderer->Terrain_SetLightmap(path);
    // The selectors get the directory itself, ending in a backslash.
    JoinPath(path, _directory, "\\");
    const f32 tint[3] = {0.5f, 0.5f, 0.5f};
    renderer->Terrain_CreateSelectors(path, tint, tint, tint);
}

NOD_Message* NOD_Terrain::ProcessMessage(NOD_Message* _message)
{
    switch (_message->GetType()) {
    case NOD_Terrain_SetPoly::ID:
        return NOD_Handled(_message);  // the polygon budget is not used
    case NOD_Terrain_LoadTerrain::ID:
        return NOD_HandledWith<NOD_Terrain_LoadTerrain>(
            _message, [&](const auto& _directory) { LoadTerrain(_directory.GetName()); });
    default:
        // Entering and leaving are consumed by the permanent entry, which returns null for them.
        if (m_permanent.ProcessSimulationMessage(this, _message))
            return nullptr;
        return NOD_Body::ProcessMessage(_message);
    }
}

void NOD_Terrain::Render()
{
    // Draws the renderer's last triangulation; nothing without a renderer.
    if (Brisel_Renderer* renderer = Brisel_Renderer::Get())
        renderer->Terrain_Render();
}

NOD_Replicator* NOD_Terrain::CreateReplicator() { return new NOD_TerrainReplicator(); }
