// What torpedoes and buzzers share: mesh references, leaving the simulation, debris, clones'
// start states.
#include "nod_projectile.h"
#include "brisel_cache.h"
#include "brisel_renderer.h"
#include "brisel_spawn.h"
#include "con_cache.h"
#include "mat_geometry.h"
#include "mot_motionstate.h"
#include "nod_body.h"
#include "nod_bodylink.h"
#include "nod_freeflight.h"
#include "nod_message.h"
#include "os_fatal.h"
#include "reb_mesh.h"
#include "sim_clock.h"

namespace
{
// Null when no Brisel_TheCache exists. Every member below goes through this, so a mesh reference
// outlives the cache without crashing and simply reads as no mesh.
CON_Cache<REB_Mesh>* MeshCache()
{
    return Brisel_TheCache != nullptr ? Brisel_TheCache->GetRenderMeshCache() : nullptr;
}
}  // namespace

void NOD_ProjectileMesh::Allocate(const char* _name, const char* _where)
{
    // Any earlier reference is given back first, so allocating twice on one holder leaves no
    // reference behind in the cache.
    Release();
    CON_Cache<REB_Mesh>* cache = MeshCache();
    if (cache == nullptr)
        OS_Fatal(_where, "no resource cache");
    m_handle = cache->Allocate(_name, 1);
}

void NOD_ProjectileMesh::ParseVisual(DES_Section& _data, const char* _where)
{
    DES_Section visual = NOD_RequireSection(_data, "Visual", _where);
    char meshName[NOD_Node::PATH_BYTES] = {};
    visual.GetString("NameMesh", meshName, sizeof meshName);
    Allocate(meshName, _where);
}

// Each holder releases its own reference, so the clone takes a reference of its own with AddRef
// rather than only copying the handle. A prototype with handle 0, or a run with no cache, leaves
// the clone at 0.
void NOD_ProjectileMesh::Share(const NOD_ProjectileMesh& _prototype)
{
    Release();
    CON_Cache<REB_Mesh>* cache = MeshCache();
    if (_prototype.m_handle == 0 || cache == nullptr)
        return;
    cache->AddRef(_prototype.m_handle);
    m_handle = _prototype.m_handle;
}

void NOD_ProjectileMesh::Release()
{
    if (m_handle != 0 && MeshCache() != nullptr)
        MeshCache()->Release(m_handle);
    // The reset makes a second Release, or the destructor after an explicit Release, a no-op.
    m_handle = 0;
}

REB_Mesh* NOD_ProjectileMesh::Get() const
{
    CON_Cache<REB_Mesh>* cache = MeshCache();
    return m_handle != 0 && cache != nullptr ? cache->Get(m_handle) : nullptr;
}

void NOD_ProjectileMesh::GetLocalBox(f32 _box[6]) const
{
    const REB_Mesh* mesh = Get();
    const MAT_Vector3 low = mesh != nullptr ? mesh->boxMin : MAT_Vector3();
    const MAT_Vector3 high = mesh != nullptr ? mesh->boxMax : MAT_Vector3();
    MAT_AABox{low, high}.GetFloats(_box);
}

void NOD_ProjectileMesh::Render(NOD_Body& _body) const
{
    const REB_Mesh* mesh = Get();
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    if (mesh == nullptr || renderer == nullptr)
        return;
    renderer->RenderMesh(mesh, *_body.GetWorldTransform(SIM_GetFrameClock().time));
}

void NOD_ProjectileMesh::GetBoundingBox(NOD_Body& _body, f32* _box, f32 _time) const
{
    f32 local[6];
    GetLocalBox(local);
    MAT_AABox::FromFloats(local).PlacedCornerByCorner(*_body.GetWorldTransform(_time)).GetFloats(_box);
}

MAT_Vector3 NOD_ProjectileMesh::GetCentre(NOD_Body& _body, f32 _time) const
{
    f32 local[6];
    GetLocalBox(local);
    // The midpoint of the min and max corners, for example min (-1, 0, 2) and max (3, 4, 2) give
    // (1, 2, 2), taken to world space at _time.
    const MAT_Vector3 centre((local[0] + local[3]) * 0.5f, (local[1] + local[4]) * 0.5f, (local[2] + local[5]) * 0.5f);
    return _body.GetWorldTransform(_time)->TransformPoint(centre);
}

void NOD_EnterProjectile(NOD_Body& _body, const MAT_Vector3& _velocity)
{
    // The contact parts enter first, then the sons, and only then are the sons' shields linked;
    // NOD_LeaveProjectile undoes this in reverse, unlinking the shields first.
    _body.GetAggregate().EnterSimulation(*_body.GetWorldTransform(SIM_GetSimulationClock().time), _velocity);
    NOD_EnterSons(_body);
    _body.GetAggregate().LinkSonShields();
    _body.SetFlags(_body.GetFlags() | NOD_Node::FLAG_IN_SIMULATION);
}

void NOD_LeaveProjectile(NOD_Body& _body)
{
    _body.GetAggregate().UnlinkSonShields();
    NOD_LeaveFrozen(_body);
}

NOD_Message* NOD_ProcessProjectileMessage(NOD_Body& _body, NOD_Message* _message, void (*_enter)(NOD_Body& _body))
{
    if (NOD_HandledSimulation(
            _message, [&] { _enter(_body); }, [&] { NOD_LeaveProjectile(_body); }))
        return nullptr;
    // The qualified call skips virtual dispatch, so the caller's own ProcessMessage override is
    // not entered again.
    return _body.NOD_Body::ProcessMessage(_message);
}

void NOD_ExplodeProjectile(NOD_Body& _body, const MAT_Vector3& _velocity)
{
    // With no spawner the projectile leaves no debris.
    if (Brisel_TheSpawn == nullptr)
        return;
    Brisel_DebrisLaunch launch;
    launch.velocity = _velocity;
    Brisel_TheSpawn->SpawnDebris(0, *_body.GetWorldTransform(SIM_GetSimulationClock().time), launch);
}

void NOD_TakePrototypePlace(MOT_MotionState& _state, NOD_Body& _prototype)
{
    // The place comes from the prototype's track at the simulation time, not from its motion
    // state, which the clone copied beforehand.
    _state.SetMatrix(*_prototype.GetCS().GetTrack().GetAt(SIM_GetSimulationClock().time, nullptr));
    _state.flags = NOD_FREE_MOTION_FLAGS;
}
