// Any bytes as creation records through the stream creators, into a fixture run: the spawner
// with its prototypes, the resource cache, a simulation driver and a tree of "root" with a still
// camera and "garbage", and under it "scene"; on disk a lamp description, a building with its
// turret and a terrain set "set". Each record opens with a byte choosing the class (its low four
// bits; 0x80 and above stand for an index no class has), as a receiver takes the class index;
// every node a record makes or finds is then started as a replica (StartReplica), as the
// receiving end does. A refused record makes nothing, a taken one hangs in the tree, the tree
// stays consistent (every son knows its father, no node twice), and deleting what the records
// made gives back every byte and every cached resource.
#include <set>
#include <string>

#include "app.h"
#include "crt_rand.h"
#include "fuzz_spawnworld.h"
#include "mem_alloc.h"
#include "nod_node.h"
#include "nod_replicator.h"
#include "os_fatal.h"
#include "os_path.h"
#include "rti_class.h"
#include "tools_terrainnode.h"
#include "tools_turret.h"
#include "tst_memorystream.h"

namespace
{
const char* const CLASSES[16] = {"NOD_Node",    "NOD_Scenario",     "NOD_Terrain",     "NOD_Player",
                                 "NOD_Game",    "NOD_Torpedo",      "NOD_Bullet",      "NOD_Camera",
                                 "NOD_Generic", "NOD_ShieldedBody", "NOD_Turret_Base", "NOD_Vessel",
                                 "NOD_Body",    "NOD_Mine",         "NOD_Buzzer",      "NOD_FX_Plant"};

// The nodes of the tree under _node, _node included; every son's father is the node that holds
// it, and no node is met twice.
u32 Count(const NOD_Node* _node, std::set<const NOD_Node*>& _seen)
{
    Check(_seen.insert(_node).second);
    u32 count = 1;
    for (s32 i = 0; i < (s32)_node->GetNumOfSons(); ++i) {
        const NOD_Node* son = _node->GetSon(i);
        Check(son != nullptr && son->GetFather() == _node);
        count += Count(son, _seen);
    }
    return count;
}

u32 Count(const NOD_Node* _node)
{
    std::set<const NOD_Node*> seen;
    return Count(_node, seen);
}

// _node and everything under it gone as the deletion pass takes nodes, sons first: out of the
// simulation, then deleted.
void Remove(NOD_Node* _node)
{
    while (_node->GetNumOfSons() > 0)
        Remove(_node->GetSon((s32)_node->GetNumOfSons() - 1));
    if (_node->IsInSimulation())
        delete _node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    Check(!_node->IsInSimulation());
    delete _node;
}

// Whatever the records hung under the root after its first _fixed sons.
void RemoveMade(NOD_Node* _root, u32 _fixed)
{
    while (_root->GetNumOfSons() > _fixed)
        Remove(_root->GetSon((s32)_root->GetNumOfSons() - 1));
    NOD_Node::GC_Collect();
}

void Run(NOD_Node* _root, const u8* _data, size_t _size)
{
    const u32 fixed = _root->GetNumOfSons();
    _root->AddSon(NOD_Node::CreateNode("nod_node", "scene"));
    TST_MemoryInput in(std::string((const char*)_data, _size));
    for (u32 records = 0; records < 16 && !in.IsEOF() && !in.HasError(); ++records) {
        const s32 choice = in.ReadByte();
        if (choice < 0)
            break;
        const RTI_ClassDefinition* definition = RTI_ClassDefinition::Find(CLASSES[choice % 16]);
        const u32 index = choice >= 0x80 ? (u32)choice * 0x01000193u : (u32)definition->GetIndex();
        const RTI_ClassFunction creator = RTI_GetClassFunction(index);
        if (creator == nullptr)
            continue;
        const u32 before = Count(_root);
        NOD_Node* made = (NOD_Node*)creator(index, choice & 1, in);
        const u32 after = Count(_root);
        Check(NOD_Node::GetRoot() == _root);
        if (made == nullptr) {
            Check(after == before);
            continue;
        }
        Check(made->GetFather() != nullptr);
        // A node found again was there before: the tree did not grow.
        made->GetReplicator()->StartReplica(after == before ? 1 : 0);
    }
    RemoveMade(_root, fixed);
}

void WriteFixtures()
{
    FUZZ_WriteText("vfx/lamp.des", "[Lamp]\n{\n}\n");
    for (const auto& file : TOOL_TurretFiles())
        FUZZ_WriteText(file.first, file.second);
    TOOL_GenericDescription building;
    const f32 top[3] = {0.0f, 0.0f, 5.0f};
    building.children = TOOL_TurretChildText(0, TOOL_TurretDescription(), top);
    FUZZ_WriteText("vfx/house.osd", TOOL_GenericDescriptionText(building));
    TOOL_TerrainDirectory ground;
    ground.directory = "set";
    ground.size = 9;
    ground.heights.assign(9 * 9, 50);
    for (const auto& file : TOOL_TerrainDirectoryFiles(ground))
        FUZZ_WriteText(file.first, file.second);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* _data, size_t _size)
{
    if (_size > 0x4000)
        return 0;
    static FUZZ_SpawnWorld* world = nullptr;
    if (world == nullptr) {
        FUZZ_SpawnWorld::Enter("creators");
        Brisel_RegisterClassHandlers();
        WriteFixtures();
        // One run for the process: every input leaves the tree, the caches and the ground as it
        // found them.
        world = new FUZZ_SpawnWorld();
    }
    MRT_Terrain* const ground = world->simulation->terrainCell->terrain;
    const u32 fixed = world->root->GetNumOfSons();
    const u32 nodes = Count(world->root);
    const s32 meshes = Brisel_TheCache->GetRenderMeshCache()->GetCount();
    const s32 sets = Brisel_TheCache->GetTextureSetCache()->GetCount();
    // The first pass warms what the file layer and the caches keep; the second must give back
    // all it takes.
    u32 before = 0;
    for (u32 pass = 0; pass < 2; ++pass) {
        OS_ResetPathCache();
        // The same draws in both passes and for every input.
        world->simulation->random.Seed(MAT_RANDOM_SEED);
        CRT_SRand(1);
        before = MEM_GetBytesInUse();
        try {
            Run(world->root, _data, _size);
        } catch (const OS_FatalError&) {
            // Only a description of the receiver's own, read for the class named, may stop it.
            RemoveMade(world->root, fixed);
            world->simulation->terrainCell->terrain = ground;
            Check(Count(world->root) == nodes);
            return 0;
        }
        Check(Count(world->root) == nodes && NOD_Node::GC_GetCount() == 0);
        world->simulation->terrainCell->terrain = ground;
    }
    OS_ResetPathCache();
    Check(MEM_GetBytesInUse() == before);
    Check(Brisel_TheCache->GetRenderMeshCache()->GetCount() == meshes);
    Check(Brisel_TheCache->GetTextureSetCache()->GetCount() == sets);
    return 0;
}
