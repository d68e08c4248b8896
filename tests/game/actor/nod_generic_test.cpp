// Generic bodies: mesh and no mesh, the pre-lit lookup and its walk over the sons, shared
// pre-lit entries, death only when attackable, and broken descriptions.
#include <string>
#include <vector>

#include "actor_fixture.h"
#include "bhv_attackerslots.h"
#include "brisel_cache.h"
#include "brisel_scene.h"
#include "con_cache.h"
#include "nod_body.h"
#include "nod_generic.h"
#include "reb_mesh.h"

// Fixture for the generic-body tests: it reaches the world's light-mesh cache and writes
// description and pre-lit mesh files into the test directory that loaded bodies read.
class NodGenericTest : public TST_ActorTest
{
protected:
    CON_Cache<REB_Mesh>* LightMeshes() const { return m_world->cache->GetLightMeshCache(); }
    // _file is a (path, contents) pair, as returned by TOOL_PrelitMeshFile and
    // TOOL_PrelitMeshImageFile.
    void WriteFile(const std::pair<std::string, std::string>& _file) const { m_dir.Write(_file.first, _file.second); }
    // The light-mesh handle of _file, looked up without keeping a reference.
    s32 LightHandleOf(const char* _file) const
    {
        // The tests expect an already held name to give back its existing handle, which lets them
        // compare it with a body's handle; the Release right after undoes the extra reference, so
        // GetReferenceCount checks stay as the bodies left them.
        const s32 handle = LightMeshes()->Allocate(_file, 0);
        LightMeshes()->Release(handle);
        return handle;
    }
    // A generic son entry _index named _name, read from _file.
    static std::string Son(s32 _index, const char* _class, const char* _name, const char* _file)
    {
        // nameCLA is the class created for the son, nameSON its node name and nameOSD the
        // description file it is read from.
        TOOL_ChildSection child;
        child.index = _index;
        child.nameCLA = _class;
        child.nameSON = _name;
        child.nameOSD = _file;
        return TOOL_ChildSectionText(child);
    }
};

TEST_F(NodGenericTest, WithoutAMeshTheUnitBoxAndTheFrameStandIn)
{
    // A pre-lit mesh for the name changes nothing for a body without a lit mesh.
    WriteFile(TOOL_PrelitMeshFile("bare"));
    TOOL_GenericDescription bare;
    // An empty mesh name gives a body with no lit mesh, while the pre-lit lookup by body name
    // still runs.
    bare.nameMesh = "";
    NOD_Generic* body = LoadAs<NOD_Generic>("NOD_Generic", "bare", TOOL_GenericDescriptionText(bare));
    ASSERT_NE(nullptr, body);
    // 1.5707964 radians is a quarter turn.
    body->SetTransform(Now(), Frame(MAT_Vector3(10.0f, 20.0f, 30.0f), 1.5707964f));
    Enter(body);
    EXPECT_EQ(0, body->GetMeshHandle());
    EXPECT_NE(0, body->GetLightMeshHandle());
    MAT_Vector3 position;
    body->GetMatrixAtTime(&position, Now());
    EXPECT_NEAR(10.0f, position.x, 1e-4f);
    EXPECT_NEAR(20.0f, position.y, 1e-4f);
    EXPECT_NEAR(30.0f, position.z, 1e-4f);
    f32 box[6];
    body->GetBoundingBox(box, Now());
    // Without a mesh the box is a unit cube centred on the position, so the quarter turn leaves it
    // as it is: 10 ± 0.5, 20 ± 0.5, 30 ± 0.5.
    const f32 expected[6] = {9.5f, 19.5f, 29.5f, 10.5f, 20.5f, 30.5f};
    for (s32 i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], box[i], 1e-4f) << i;
    // Drawing needs a frame time; a body without a mesh draws nothing and does not fail.
    m_world->Render();

    // With the building's mesh: its box and its centre, turned a quarter.
    NOD_Generic* house = LoadAs<NOD_Generic>("NOD_Generic", "house", TOOL_GenericDescriptionText({}));
    ASSERT_NE(nullptr, house);
    house->SetTransform(Now(), Frame(MAT_Vector3(100.0f, 0.0f, 0.0f), 1.5707964f));
    Enter(house);
    EXPECT_NE(0, house->GetMeshHandle());
    house->GetBoundingBox(box, Now());
    // The quarter turn swaps the first two axes, so the x extent of the world box comes from the
    // building's second size: 100 ± half of TOOL_BUILDING_SIZE[1].
    EXPECT_NEAR(100.0f - 0.5f * TOOL_BUILDING_SIZE[1], box[0], 0.05f);
    EXPECT_NEAR(100.0f + 0.5f * TOOL_BUILDING_SIZE[1], box[3], 0.05f);
    // The centre lies at height 0, so the z extent is ± half of the third size.
    EXPECT_NEAR(-0.5f * TOOL_BUILDING_SIZE[2], box[2], 0.05f);
    EXPECT_NEAR(0.5f * TOOL_BUILDING_SIZE[2], box[5], 0.05f);
    house->GetMatrixAtTime(&position, Now());
    EXPECT_NEAR(100.0f, position.x, 0.05f);
    m_world->Render();
}

TEST_F(NodGenericTest, PrelitMeshFromItsTextOrItsImageAlone)
{
    WriteFile(TOOL_PrelitMeshFile("text"));
    WriteFile(TOOL_PrelitMeshImageFile("image"));
    // found says whether a pre-lit entry is expected: the text file and the image file each
    // suffice, and a name with neither file gives handle 0.
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {{"text", true}, {"image", true}, {"nothing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NOD_Generic* body = LoadAs<NOD_Generic>("NOD_Generic", c.name, TOOL_GenericDescriptionText({}));
        ASSERT_NE(nullptr, body);
        EXPECT_EQ(c.found, body->GetLightMeshHandle() != 0);
        if (c.found) {
            // Allocated under the text's name, whichever file the reader took.
            EXPECT_EQ(body->GetLightMeshHandle(), LightHandleOf((std::string(c.name) + ".msh").c_str()));
            // The body's reference keeps the entry in the cache.
            EXPECT_NE(nullptr, LightMeshes()->Get(body->GetLightMeshHandle()));
        }
    }
}

TEST_F(NodGenericTest, TheWalkNamesTheSonsAndStopsAtTheFirstThatIsNoGeneric)
{
    // part.osd is a generic description with no sons, so wing and tower end the walk in their own
    // branches.
    m_dir.Write("vfx/part.osd", TOOL_GenericDescriptionText({}));
    m_dir.Write("vfx/plain.osd", "[Nothing]\n{\n}\n");
    // Pre-lit files are named after places (parent name plus _childN). There is no house_child2
    // because place 2 holds a plain body, and house_child3 exists only to show that the walk never
    // reaches it.
    for (const char* name : {"house", "house_child0", "house_child1", "house_child3", "house_child0_child0", "annex"})
        WriteFile(TOOL_PrelitMeshFile(name));
    // The first son ("annex") has a son of its own; a plain body stands third.
    m_dir.Write("vfx/annex.osd", TOOL_GenericDescriptionText({}) + Son(0, "NOD_Generic", "shed", "part.osd"));
    TOOL_GenericDescription house;
    house.children = Son(0, "NOD_Generic", "annex", "annex.osd") + Son(1, "NOD_Generic", "wing", "part.osd") +
                     Son(2, "NOD_Body", "trigger", "") + Son(3, "NOD_Generic", "tower", "part.osd");
    NOD_Generic* body = LoadAs<NOD_Generic>("NOD_Generic", "house", TOOL_GenericDescriptionText(house));
    ASSERT_NE(nullptr, body);
    // The plain NOD_Body trigger is counted too, even though the walk stops at it.
    ASSERT_EQ(4, body->GetNumOfSons());
    const auto handle = [&](NOD_Node* _node) { return NOD_Generic::DynamicCast(_node)->GetLightMeshHandle(); };
    EXPECT_EQ(LightHandleOf("house.msh"), handle(body));
    // A generic son is named after its place, never after its own node name.
    EXPECT_EQ(LightHandleOf("house_child0.msh"), handle(body->GetSon(0)));
    // annex.msh exists, yet the son at place 0 takes the place name.
    EXPECT_NE(LightHandleOf("annex.msh"), handle(body->GetSon(0)));
    EXPECT_EQ(LightHandleOf("house_child0_child0.msh"), handle(body->GetSon(0)->GetSon(0)));
    EXPECT_EQ(LightHandleOf("house_child1.msh"), handle(body->GetSon(1)));
    // The tower has a file under its place name, but the walk stopped at the trigger at place 2,
    // so it gets no entry.
    EXPECT_EQ(0, handle(body->GetSon(3)));
}

TEST_F(NodGenericTest, BodiesOfOneNameShareOnePrelitEntry)
{
    WriteFile(TOOL_PrelitMeshFile("tower"));
    NOD_Generic* first = LoadAs<NOD_Generic>("NOD_Generic", "tower", TOOL_GenericDescriptionText({}));
    NOD_Generic* second = LoadAs<NOD_Generic>("NOD_Generic", "tower", TOOL_GenericDescriptionText({}));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    const s32 handle = first->GetLightMeshHandle();
    ASSERT_NE(0, handle);
    EXPECT_EQ(handle, second->GetLightMeshHandle());
    // Two bodies of one name hold one entry with two references.
    EXPECT_EQ(2, LightMeshes()->GetReferenceCount(handle));
    // SubSon detaches the body from the root; deleting it then drops one reference.
    delete m_world->root->SubSon(second);
    EXPECT_EQ(1, LightMeshes()->GetReferenceCount(handle));
    delete m_world->root->SubSon(first);
    // With the last reference gone, the entry leaves the cache.
    EXPECT_EQ(nullptr, LightMeshes()->Get(handle));
}

TEST_F(NodGenericTest, OnlyAnAttackableBodyDiesOfAnExhaustedShield)
{
    for (const bool attackable : {false, true}) {
        SCOPED_TRACE(attackable);
        TOOL_GenericDescription description;
        description.attackable = attackable;
        NOD_Generic* body = LoadAs<NOD_Generic>("NOD_Generic", "house", TOOL_GenericDescriptionText(description));
        ASSERT_NE(nullptr, body);
        Enter(body);
        // IsAttackable returns an unsigned flag, so it is compared with 1u or 0u and not with a
        // bool.
        EXPECT_EQ(attackable ? 1u : 0u, body->IsAttackable());
        BHV_AttackerSlots* attackers = body->GetAttackerSlots();
        BHV_AttackerSlots* torpedoes = body->GetTorpedoSlots();
        EXPECT_EQ(attackable, attackers != nullptr);
        EXPECT_EQ(attackable, torpedoes != nullptr);
        if (attackable) {
            // An attackable body gets six attacker slots and two torpedo slots; a body that cannot
            // be attacked gets neither.
            EXPECT_EQ(6, attackers->GetCapacity());
            EXPECT_EQ(2, torpedoes->GetCapacity());
        }
        const TST_ActorWatch watch(body);
        // Setting all six shield faces to ratio 0 is what makes the shield exhausted.
        for (s32 face = 0; face < 6; ++face)
            body->GetShieldRef().SetFaceRatio(0.0f, face);
        ASSERT_EQ(1u, body->GetShieldRef().IsExhausted());
        // Two steps give an attackable body the time to die.
        Steps(2);
        EXPECT_EQ(!attackable, watch.Alive());
        if (watch.Alive()) {
            // A body that survived is handed to NOD_Node::GC_AddNode and stepped once more, so it
            // does not outlive its own pass of the loop.
            NOD_Node::GC_AddNode(body);
            Steps(1);
        }
    }
}

TEST_F(NodGenericTest, BrokenDescriptionsStopWithTheirTexts)
{
    // The messages quote the path, written with a backslash between its parts.
    const std::string file = "\"vfx\\obj.osd\"";
    for (const char* name : {"Visual", "Collision", "Avoidance", "Emitter"}) {
        SCOPED_TRACE(name);
        TOOL_GenericDescription d;
        d.omitSection = name;
        const std::string text =
            std::string("(NOD_Generic::ParseIniFile()): Get [\"") + name + "\"] in file " + file + " failed";
        // A missing section stops with the caption "DES FILE ERROR" and names the section and the
        // file.
        EXPECT_FATAL(Load("NOD_Generic", "house", TOOL_GenericDescriptionText(d)), "DES FILE ERROR", text.c_str());
    }
    TOOL_GenericDescription noMeshKey;
    noMeshKey.omitKey = "NameMesh";
    // A missing key stops with the other caption, "DesFile Error", and its own wording.
    EXPECT_FATAL(Load("NOD_Generic", "house", TOOL_GenericDescriptionText(noMeshKey)), "DesFile Error",
                 ("data \"NameMesh\" not found in file " + file).c_str());
    TOOL_GenericDescription missingMesh;
    missingMesh.nameMesh = "nowhere.msh";
    EXPECT_FATAL(Load("NOD_Generic", "house", TOOL_GenericDescriptionText(missingMesh)),
                 "CON_Cache::Allocate() file not found", "vfx\\msh\\nowhere.msh");
}

// Buildings, vessels, vehicles and the turrets' bases and guns draw a mesh: the renderer files
// them with the solid bodies (a body without a bucket is never drawn).
TEST_F(NodGenericTest, TheArmedBodiesAreFiledWithTheSolidBodies)
{
    for (const char* name : {"NOD_Generic", "NOD_Vessel", "NOD_Vehicle", "NOD_Turret_Base", "NOD_Turret_Gun"}) {
        // Each class is created by name, with no description read. The node is never added to the
        // tree, so it is deleted directly.
        NOD_Node* node = NOD_Node::CreateNode(name, "drawn");
        NOD_Body* body = NOD_Body::DynamicCast(node);
        ASSERT_NE(nullptr, body) << name;
        EXPECT_EQ(BRISEL_BUCKET_SOLID, body->GetRenderBucket()) << name;
        delete node;
    }
}
