// Generic bodies: description, pre-lit mesh lookup, entering and leaving, the step and drawing.
#include "nod_generic.h"

#include <string>

#include "brisel_cache.h"
#include "brisel_renderer.h"
#include "cod_physical.h"
#include "con_cache.h"
#include "des_file.h"
#include "nod_actor_local.h"
#include "nod_message.h"
#include "nod_replicator.h"
#include "os_file.h"
#include "os_path.h"
#include "reb_mesh.h"
#include "sim_clock.h"

// Registers NOD_Generic in the runtime class table under NOD_ShieldedBody. DynamicCast's IsKindOf
// test depends on this registration.
RTI_IMPLEMENT_CLASS(NOD_Generic, "NOD_ShieldedBody")

void NOD_Generic::RegisterStreamCreator()
{
    // Generic bodies arriving in a stream are built by the replicator's stream creator.
    RTI_SetClassFunction(GetStaticClassDefinition(), &NOD_Replicator::CreateFromStream);
}

namespace
{
constexpr const char* PARSE = "NOD_Generic::ParseIniFile()";

CON_Cache<REB_Mesh>* LightMeshCache()
{
    // Null while no global cache exists, so callers check the result before each use.
    return Brisel_TheCache != nullptr ? Brisel_TheCache->GetLightMeshCache() : nullptr;
}

// 1 when _file lies in the light-mesh cache's folder.
u32 LightMeshExists(const CON_Cache<REB_Mesh>& _cache, const std::string& _file)
{
    // Drive, directory and file name are joined exactly as given, with no separator inserted
    // between them.
    const std::string path = std::string(_cache.GetDrive()) + _cache.GetDirectory() + _file;
    return OS_File::Exists(path.c_str());
}
}  // namespace

// Drawn with the solid bodies: its mesh is opaque.
NOD_Generic::NOD_Generic() { SetRenderBucket(BRISEL_BUCKET_SOLID); }

NOD_Generic::~NOD_Generic()
{
    m_mesh.Release();
    // The pre-lit mesh reference is released only when one was taken and the cache still exists.
    // The handle is then zeroed.
    if (m_lightMeshHandle != 0 && LightMeshCache() != nullptr)
        LightMeshCache()->Release(m_lightMeshHandle);
    m_lightMeshHandle = 0;
    // Both slot sets stay null unless an "Attackable" section created them, and deleting null does
    // nothing.
    delete m_torpedoes;
    delete m_attackers;
}

NOD_Generic* NOD_Generic::DynamicCast(NOD_Node* _node)
{
    if (_node == nullptr || !_node->IsKindOf(GetStaticClassDefinition()))
        return nullptr;
    return static_cast<NOD_Generic*>(_node);
}

void NOD_Generic::ParseIniFile_Des(DES_Section& _data)
{
    // The visual mesh is read first because its body box sizes the visible object generated below.
    NOD_ReadVisual(_data, PARSE, m_mesh, true);

    ContactAggregate& aggregate = GetAggregate();
    DES_Section collision = NOD_ActorSection(_data, "Collision", PARSE);
    aggregate.GeneratePhysicalGeneric(&collision);
    f32 box[6];
    m_mesh.GetBodyBox(box);
    aggregate.GenerateVisibleObject(box);
    DES_Section avoidance = NOD_ActorSection(_data, "Avoidance", PARSE);
    aggregate.GeneratePassiveAvoid(&avoidance);
    aggregate.GenerateShadowCaster();
    aggregate.GenerateShadowReceiver(0);
    DES_Section emitter = NOD_ActorSection(_data, "Emitter", PARSE);
    aggregate.GenerateEmitter(&emitter);

    // The shielded-body description is read after all the aggregate's parts have been generated.
    NOD_ShieldedBody::ParseIniFile(_data);

    DES_Section attackable;
    // Checking m_isAttackable keeps a second description read from allocating the slot sets again.
    if (_data.FindSection(&attackable, "Attackable") != 0 && m_isAttackable == 0) {
        m_isAttackable = 1;
        m_attackers = new BHV_AttackerSlots;
        m_attackers->AllocateAttackers(this);
        m_torpedoes = new BHV_AttackerSlots;
        m_torpedoes->AllocateTorpedoes(this);
    }

    // A second description read registers nothing twice.
    if (m_states.GetCount() == 0) {
        // The behaviour owner is filled before the two state behaviours are registered against it.
        m_parts.Fill(this);
        m_states.Register(&m_shotHits, &m_parts);
        m_states.Register(&m_shieldGuard, &m_parts);
    }

    // Sons are loaded before LoadMesh, because LoadMesh recurses into them.
    LoadSons(_data);

    // Only a body whose father is not generic loads pre-lit meshes. Its generic sons get names
    // derived from its own name.
    if (DynamicCast(GetFather()) == nullptr)
        LoadMesh(GetName().GetName());
}

// Example: for "tower", the method looks for "tower.msh" or "tower~.msh" in the cache's folder.
// Its first generic son is then asked for "tower_child0", and that son's first generic son for
// "tower_child0_child0".
void NOD_Generic::LoadMesh(const char* _name)
{
    CON_Cache<REB_Mesh>* cache = LightMeshCache();
    if (cache != nullptr) {
        const std::string file = std::string(_name) + ".msh";
        s32 handle = 0;
        // Even when only the "~" file exists, the handle is allocated for the plain ".msh" name.
        if (LightMeshExists(*cache, file) != 0 || LightMeshExists(*cache, std::string(_name) + "~.msh") != 0)
            handle = cache->Allocate(file.c_str(), 0);
        // The old handle is released only after the new one is taken. If neither file exists, the
        // handle becomes 0 and Render draws without pre-lighting.
        if (m_lightMeshHandle != 0)
            cache->Release(m_lightMeshHandle);
        m_lightMeshHandle = handle;
    }
    for (s32 i = 0; i < (s32)GetNumOfSons(); ++i) {
        NOD_Generic* son = DynamicCast(GetSon(i));
        // The walk stops at the first son that is not generic, so generic sons after it get no
        // pre-lit mesh.
        if (son == nullptr)
            break;
        son->LoadMesh((std::string(_name) + "_child" + std::to_string(i)).c_str());
    }
}

void NOD_Generic::HeartBeat()
{
    if (!IsInSimulation())
        return;
    // A replica takes its state from the replicator. A local body runs its state behaviours and
    // applies contacts to the shield between the two passes.
    if (IsReplica() != 0) {
        // A building has no motion of its own: its track and shield arrive from the other end.
        GetReplicator()->Evaluate(SIM_GetSimulationClock().time);
    } else {
        m_states.HandlePass1();
        if (NOD_HasContacts(*this) != 0)
            ApplyContactsToShield();
        m_states.HandlePass2();
    }
    NOD_Node::HeartBeat();
    // An attackable body whose shield is exhausted is queued for collection after its step has
    // run.
    if (m_isAttackable == 1 && GetShieldRef().IsExhausted() != 0)
        NOD_Node::GC_AddNode(this);
}

NOD_Message* NOD_Generic::ProcessMessage(NOD_Message* _message)
{
    // Enter and leave messages are consumed here, so null is returned for them.
    if (NOD_HandledSimulation(
            _message, [&] { PM_EnterSimulation(); }, [&] { PM_LeaveSimulation(); }))
        return nullptr;
    switch (_message->GetType()) {
    default:
        // Every other message goes to the owner chain, with m_states as the state behaviours.
        return BHV_DispatchToOwnerChain(this, _message, nullptr, &m_states, nullptr);
    }
}

void NOD_Generic::PM_EnterSimulation()
{
    // The coordinate system is parented to the father's first. That way the aggregate enters at
    // the composed world frame, with zero velocity.
    if (NOD_Body* father = NOD_Body::DynamicCast(GetFather()))
        GetCS().SetParent(&father->GetCS());
    GetAggregate().EnterSimulation(*GetWorldTransform(SIM_GetSimulationClock().time), MAT_Vector3());
    NOD_EnterSons(*this);
    // Son shields are linked only after the sons have entered. Leaving unlinks them before the
    // sons leave.
    GetAggregate().LinkSonShields();
    SetFlags(GetFlags() | FLAG_IN_SIMULATION);
}

void NOD_Generic::PM_LeaveSimulation()
{
    GetAggregate().UnlinkSonShields();
    NOD_LeaveSons(*this);
    GetAggregate().LeaveSimulation();
    SetFlags(GetFlags() & ~(u32)FLAG_IN_SIMULATION);
}

void NOD_Generic::Render()
{
    const REB_Mesh* mesh = m_mesh.Get();
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    if (mesh == nullptr || renderer == nullptr)
        return;
    const MAT_Matrix34& world = *GetWorldTransform(SIM_GetFrameClock().time);
    CON_Cache<REB_Mesh>* lightCache = LightMeshCache();
    // A pre-lit mesh is used only while its handle is nonzero and the cache still returns a mesh
    // for it.
    const REB_Mesh* lightMesh =
        m_lightMeshHandle != 0 && lightCache != nullptr ? lightCache->Get(m_lightMeshHandle) : nullptr;
    if (lightMesh != nullptr)
        renderer->RenderMeshPrelit(lightMesh, mesh, world);
    else
        renderer->RenderMesh(mesh, world);
}

// The box is the mesh's box placed by the world transform at _time.
void NOD_Generic::GetBoundingBox(f32* _box, f32 _time) { m_mesh.GetWorldBox(*GetWorldTransform(_time), _box); }

MAT_Vector3* NOD_Generic::GetMatrixAtTime(MAT_Vector3* _position, f32 _time)
{
    *_position = m_mesh.GetCentre(*GetWorldTransform(_time));
    return _position;
}

// Both slot getters return null unless an "Attackable" section was read.
BHV_AttackerSlots* NOD_Generic::GetAttackerSlots() { return m_isAttackable == 1 ? m_attackers : nullptr; }

BHV_AttackerSlots* NOD_Generic::GetTorpedoSlots() { return m_isAttackable == 1 ? m_torpedoes : nullptr; }
