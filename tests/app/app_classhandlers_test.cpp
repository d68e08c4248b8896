// The class-handler registration of phase 0: the stream creators of the replicated classes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app.h"
#include "nod_node.h"
#include "rti_class.h"
#include "tst_memorystream.h"

namespace
{
// The classes whose index finds a creator in the table.
std::set<std::string> ClassesWithCreator()
{
    std::set<std::string> withCreator;
    for (s32 i = 0; i < RTI_ClassDefinition::GetCount(); ++i) {
        if (RTI_GetClassFunction((u32)i) != nullptr)
            withCreator.insert(RTI_ClassDefinition::GetByIndex(i)->GetName());
    }
    return withCreator;
}

const std::set<std::string> PHASE_ZERO = {"NOD_Body",         "NOD_Bullet",  "NOD_Buzzer",    "NOD_FX_Plant",
                                          "NOD_Game",         "NOD_Generic", "NOD_Mine",      "NOD_Node",
                                          "NOD_Plankton",     "NOD_Player",  "NOD_RaySystem", "NOD_Scenario",
                                          "NOD_ShieldedBody", "NOD_Terrain", "NOD_Torpedo",   "NOD_Turret_Base",
                                          "NOD_Turret_Gun",   "NOD_Vehicle", "NOD_Vessel"};

TEST(AppClassHandlersTest, PhaseZeroRegistersNineteenStreamCreators)
{
    Brisel_RegisterClassHandlers();
    EXPECT_EQ(PHASE_ZERO, ClassesWithCreator());
    // Classes without one (the wheel, the camera) stay without.
    EXPECT_EQ(nullptr, RTI_ClassDefinition::Find("NOD_Wheel")->GetClassFunction());
    EXPECT_EQ(nullptr, RTI_ClassDefinition::Find("NOD_Camera")->GetClassFunction());
    // Registering again stores the same entries again.
    Brisel_RegisterClassHandlers();
    EXPECT_EQ(RTI_ClassDefinition::Find("NOD_Terrain")->GetClassFunction(),
              RTI_GetClassFunction((u32)RTI_ClassDefinition::Find("NOD_Terrain")->GetIndex()));
}

// A class registered after phase 0 sorts in front of every node class, so every index moves:
// each creator stays with its class, the new class gets the one stored for it, and an index
// outside the registry or of a class without a creator finds none.
TEST(AppClassHandlersTest, TheTableFollowsALaterRegistration)
{
    Brisel_RegisterClassHandlers();
    const RTI_ClassFunction generic = RTI_GetClassFunction((u32)NOD_Node::GetStaticClassDefinition()->GetIndex());
    const RTI_ClassFunction terrain = RTI_ClassDefinition::Find("NOD_Terrain")->GetClassFunction();
    const s32 terrainIndex = RTI_ClassDefinition::Find("NOD_Terrain")->GetIndex();
    auto* late = new RTI_ClassDefinition(
        "NOD_Node", "AAA_Late", []() -> RTI_Class* { return new NOD_Node(); }, sizeof(NOD_Node));
    EXPECT_EQ(terrainIndex + 1, RTI_ClassDefinition::Find("NOD_Terrain")->GetIndex());
    EXPECT_EQ(terrain, RTI_GetClassFunction((u32)terrainIndex + 1));
    EXPECT_EQ(PHASE_ZERO, ClassesWithCreator());
    EXPECT_EQ(nullptr, RTI_GetClassFunction((u32)late->GetIndex()));

    RTI_SetClassFunction(late, generic);
    std::set<std::string> expected = PHASE_ZERO;
    expected.insert("AAA_Late");
    EXPECT_EQ(expected, ClassesWithCreator());
    // Through the table, the late class's record makes its node.
    NOD_Node* root = NOD_Node::CreateNode("NOD_Node", "root");
    NOD_Node::SetRoot(root);
    TST_MemoryInput in(std::string("\x00\x01/\x04late", 8));  // no file, father "/", name "late"
    const RTI_ClassFunction creator = RTI_GetClassFunction((u32)late->GetIndex());
    ASSERT_NE(nullptr, creator);
    NOD_Node* node = (NOD_Node*)creator((u32)late->GetIndex(), 0, in);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(root, node->GetFather());
    EXPECT_STREQ("late", node->GetName().GetName());

    EXPECT_EQ(nullptr, RTI_GetClassFunction((u32)RTI_ClassDefinition::GetCount()));
    EXPECT_EQ(nullptr, RTI_GetClassFunction(0xFFFFFFFFu));
    EXPECT_EQ(nullptr, RTI_GetClassFunction((u32)RTI_ClassDefinition::Find("NOD_Camera")->GetIndex()));
    NOD_Node::SetRoot(nullptr);
    delete root;
    delete late;
    EXPECT_EQ(PHASE_ZERO, ClassesWithCreator());
}
}  // namespace
