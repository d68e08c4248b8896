// The sample scene's armed bodies, as the data generator describes them, firing every gun they
// carry alone: no bullet of theirs may strike their own hull, turrets or wheels, wherever the
// turrets turn within their pitch limits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "armed_test.h"
#include "cod_physical.h"
#include "nod_launcher.h"
#include "nod_message.h"
#include "nod_shieldedbody.h"
#include "nod_turret_base.h"
#include "tools_scenario.h"

namespace
{
// How long each turret pose is held: long enough for a quarter turn and a burst.
constexpr s32 POSE_STEPS = 30;
constexpr f32 DEGREES_PER_RADIAN = 57.29578f;
constexpr f32 EIGHTH_TURN = 0.7853982f;

struct Armed
{
    const char* className;
    const char* file;  // under "vfx/"
    MAT_Vector3 position;
};

class ArmedFireTest : public TST_ArmedTest
{
protected:
    // The scene's files as the generator writes them: its armed descriptions and all they name.
    void WriteSceneFiles()
    {
        TOOL_Scenario scenario;
        scenario.terrain = scenario.plants = scenario.plankton = scenario.rays = false;
        scenario.armed = true;
        for (const auto& file : TOOL_ScenarioFiles(scenario))
            m_dir.Write(file.first, file.second);
    }

    template <class F>
    static void Walk(NOD_Node* _node, const F& _visit)
    {
        _visit(_node);
        for (s32 i = 0; i < (s32)_node->GetNumOfSons(); ++i)
            Walk(_node->GetSon(i), _visit);
    }

    // The shield faces of every shielded body of the tree, in tree order.
    static std::vector<f32> Shields(NOD_Node* _body)
    {
        std::vector<f32> faces;
        Walk(_body, [&](NOD_Node* _node) {
            if (!_node->IsKindOf(RTI_ClassDefinition::Find("NOD_ShieldedBody")))
                return;
            for (s32 face = 0; face < 6; ++face)
                faces.push_back(static_cast<NOD_ShieldedBody*>(_node)->GetShieldRef().GetFaceRatio(face));
        });
        return faces;
    }

    // The paths of the bodies of the tree that the last collision pass recorded shot hits on.
    static std::vector<std::string> HitBodies(NOD_Node* _body)
    {
        std::vector<std::string> hit;
        Walk(_body, [&](NOD_Node* _node) {
            NOD_Body* body = NOD_Body::DynamicCast(_node);
            COD_Physical* physical = body != nullptr ? body->GetAggregate().GetPhysical() : nullptr;
            COD_PhysicalShotHits* hits = physical != nullptr ? physical->GetShotHits() : nullptr;
            if (hits != nullptr && hits->count > 0) {
                char path[SIM_Path::STRING_BYTES];
                _node->GetPath().GetString(path, sizeof path);
                hit.push_back(path);
            }
        });
        return hit;
    }

    s32 Bullets() { return Count("NOD_Bullet"); }
};

TEST_F(ArmedFireTest, TheScenesArmedBodiesFiringAloneNeverHitThemselves)
{
    WriteSceneFiles();
    // Vessels in open water high above the ground, the vehicle and the building standing on it;
    // each beyond the range of the bullets the others left flying.
    const std::vector<Armed> bodies = {
        {"NOD_Vessel", "osd/armed/vessel.osd", {-400.0f, 0.0f, 200.0f}},
        {"NOD_Vessel", "osd/armed/vessel_weak.osd", {-200.0f, 0.0f, 200.0f}},
        {"NOD_Vessel", "osd/armed/raider.osd", {0.0f, 0.0f, 200.0f}},
        {"NOD_Vehicle", "osd/armed/vehicle.osd", {200.0f, 0.0f, 1.0f}},
        {"NOD_Generic", "osd/armed/building1.osd", {400.0f, 0.0f, 5.0f}},
    };
    for (const Armed& armed : bodies) {
        SCOPED_TRACE(armed.file);
        const std::string text = m_dir.Read(std::string("vfx/") + armed.file);
        ASSERT_FALSE(text.empty());
        const std::string name = "armed" + std::to_string(&armed - bodies.data());
        NOD_Body* body = m_world->Make(armed.className, name, text, TST_HeadingAt(armed.position));
        ASSERT_NE(nullptr, body);
        std::vector<NOD_NPC_Gun*> guns;
        std::vector<NOD_Turret_Base*> turrets;
        Walk(body, [&](NOD_Node* _node) {
            if (NOD_NPC_Gun* gun = NOD_NPC_Gun::DynamicCast(_node))
                guns.push_back(gun);
            if (NOD_Turret_Base* turret = NOD_Turret_Base::DynamicCast(_node))
                turrets.push_back(turret);
        });
        ASSERT_FALSE(guns.empty());
        for (NOD_NPC_Gun* gun : guns)
            gun->StartFire();
        // The turrets may turn all round; each pose at the lowest and at the highest pitch.
        for (NOD_Turret_Base* turret : turrets)
            delete turret->ProcessMessage(NOD_Turret_Base_SetAngleArea::Create(
                180.0f, turret->GetMinBeta() * DEGREES_PER_RADIAN, turret->GetMaxBeta() * DEGREES_PER_RADIAN));
        const std::vector<f32> before = Shields(body);
        s32 fired = 0;
        for (s32 pose = 0; pose < 16; ++pose) {
            const f32 alpha = (f32)(pose / 2) * EIGHTH_TURN - 4.0f * EIGHTH_TURN;
            for (NOD_Turret_Base* turret : turrets)
                turret->SetTargetAngles(alpha, pose % 2 == 0 ? turret->GetMinBeta() : turret->GetMaxBeta());
            for (s32 step = 0; step < POSE_STEPS; ++step) {
                const s32 flying = Bullets();
                m_world->Step();
                fired += Bullets() > flying ? 1 : 0;
                ASSERT_EQ(std::vector<std::string>(), HitBodies(body)) << "pose " << pose << " step " << step;
            }
        }
        EXPECT_LT(20, fired);
        EXPECT_EQ(before, Shields(body));
        for (NOD_NPC_Gun* gun : guns)
            gun->StopFire();
    }
}
}  // namespace
