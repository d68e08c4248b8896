// The light rays: their settings file, placement around the viewer on the ground, the fades,
// the turn about their length, the drawing by the view's pitch and the permanent-body entry.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brisel_renderer.h"
#include "brisel_scene_data.h"
#include "brisel_scene_fake.h"
#include "brisel_simulation.h"
#include "crt_rand.h"
#include "display_fixture.h"
#include "mrt_terrain.h"
#include "mrt_terrain_fixture.h"
#include "nod_camera.h"
#include "nod_message.h"
#include "nod_raysystem.h"
#include "reb_mesh.h"
#include "sim_clock.h"
#include "test_dir.h"
#include "tools_rays.h"
#include "vec_camera.h"

namespace
{
constexpr f32 START = 10.0f;
constexpr f32 PI = 3.14159265f;

// Each test gets a fresh simulation with a camera and a terrain cell, plus a sloped terrain. It
// writes a settings file into a temporary directory and creates the node from it by class name.
class RaySystemTest : public DisplayTest
{
protected:
    // The order matters: the clock is set before the simulation is built, and Brisel_TheSimulation
    // is pointed at m_simulation, so code that reads the global sees this fixture's camera and
    // terrain cell.
    void SetUp() override
    {
        SITO_DISPLAY = Open();
        m_resources.reset(new TST_FakeResources());
        // The clock starts at START and moves by SIM_STEP per Step; the fade test's comments treat
        // one step as 0.05 s.
        SIM_GetSimulationClock().Set(START, SIM_STEP);
        m_simulation = new Brisel_Simulation();
        Brisel_TheSimulation = m_simulation;
        // A sloped sea floor of 4 x 4 cells of 512 units around the origin.
        TST_BuildTerrain(m_ground, 4, 17, {-1024.0f, -1024.0f, -80.0f}, {32.0f, 32.0f, 0.25f},
                         [](s32 _x, s32 _y) { return (u16)(_x * 8 + _y * 3); });
        // The camera gets a defined level frame at the origin before any test moves it.
        Viewer({0.0f, 0.0f, 0.0f});
    }
    void TearDown() override
    {
        // The node goes first, before the renderer is reset, because a node still entered in the
        // simulation takes its entry out of the renderer when deleted (see the last test).
        m_rays.reset();
        Brisel_TheSimulation = nullptr;
        // The driver deletes the root's tree: the fake scene's root is the scene's own.
        NOD_Node* root = NOD_Node::GetRoot();
        // With the root cleared, deleting the simulation leaves the fake scene's tree alone; the
        // root is put back so it goes away with m_scene's reset.
        NOD_Node::SetRoot(nullptr);
        delete m_simulation;
        NOD_Node::SetRoot(root);
        m_renderer.reset();
        m_scene.reset();
        m_resources.reset();
        // The clock is reset so the next test starts again from SetUp's START.
        SIM_GetSimulationClock().Reset();
        SITO_DISPLAY = nullptr;
        DisplayTest::TearDown();
    }

    // TOOL_RaySystemFiles yields name and content pairs; each is written into m_dir, where the
    // node reads its settings on creation.
    void Write(const TOOL_RaySystem& _rays)
    {
        for (const auto& file : TOOL_RaySystemFiles(_rays))
            m_dir.Write(file.first, file.second);
    }
    // Each call replaces m_rays, so a node made earlier in the same test is deleted here. That
    // lets one test build several pools in turn.
    NOD_RaySystem* Make(const TOOL_RaySystem& _rays)
    {
        Write(_rays);
        m_rays.reset(NOD_RaySystem::DynamicCast(NOD_Node::CreateNode("NOD_RaySystem", "rays")));
        return m_rays.get();
    }
    // A null terrain pointer stands for "no terrain"; the tests expect no placement and no drawing
    // then.
    void Ground(bool _on) { m_simulation->terrainCell->terrain = _on ? &m_ground : nullptr; }
    // Only the pitch is set; heading and roll stay zero, so the pitch alone decides where the view
    // looks up or down.
    void Viewer(const MAT_Vector3& _position, f32 _pitch = 0.0f)
    {
        MAT_Matrix34 frame;
        frame.r.FromAngles(MAT_Angle(0.0f), MAT_Angle(_pitch), MAT_Angle(0.0f));
        frame.t = _position;
        m_simulation->camera->SetTransform(frame);
    }
    // The rays' heart beat, then the clock moves on.
    void Step(s32 _count = 1)
    {
        // HeartBeat runs before the clock moves, so the first beat sees START; that is why placed
        // rays carry birthTime START.
        for (s32 i = 0; i < _count; ++i) {
            m_rays->HeartBeat();
            SIM_Clock& clock = SIM_GetSimulationClock();
            // For example, 10.0 becomes 10.05 after one step if dt is 0.05.
            clock.SetTime(clock.time + clock.dt);
        }
    }
    // This returns a reference into the pool, so a test can hold it across steps and see the slot
    // change in place.
    RAY_Ray& Ray(s32 _index) { return m_rays->GetRays().GetRay(_index); }
    // frame.t is the ray's top and axis 1 runs along its length, so top plus axis times length is
    // the lower end. For example, with the viewer at z 20 the top sits at z 1020, and the lower
    // end should land on the terrain.
    static MAT_Vector3 GroundPoint(const RAY_Ray& _ray)
    {
        return _ray.motion.frame.t + _ray.motion.frame.r.GetAxis(1) * _ray.length;
    }
    // A renderer over the display with "/camera" under a root, looking from _eye with _pitch.
    void Renderer()
    {
        // The renderer's data files and globals are prepared before the Brisel_Renderer is
        // constructed.
        TST_WriteRendererData(m_dir);
        TST_ResetRendererGlobals();
        m_scene.reset(new TST_FakeScene());
        m_renderer.reset(new Brisel_Renderer());
        m_renderer->CreateDisplay();
        // The projection is symmetric, with near plane 1 and far plane 5000, deep enough to reach
        // the rays from the eye at y -1500.
        m_scene->camera->camera.SetProjection(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 5000.0f, 1.0f);
        m_fake.Forget();
    }
    // This moves the fake scene's camera, not the simulation's, so where the rays are placed and
    // how the view used for drawing is pitched can be set apart.
    void RendererCamera(const MAT_Vector3& _eye, f32 _pitch)
    {
        MAT_Matrix34 frame;
        frame.r.FromAngles(MAT_Angle(0.0f), MAT_Angle(_pitch), MAT_Angle(0.0f));
        frame.t = _eye;
        m_scene->camera->camera.SetTransform(frame);
    }

    TST_TempDir m_dir;
    std::unique_ptr<TST_FakeResources> m_resources;
    std::unique_ptr<TST_FakeScene> m_scene;
    std::unique_ptr<Brisel_Renderer> m_renderer;
    Brisel_Simulation* m_simulation = nullptr;
    MRT_Terrain m_ground;
    // This fixture owns the node; resetting it deletes the node.
    std::unique_ptr<NOD_RaySystem> m_rays;
};

// Every settings value should reach the pool unchanged. Re-registering the texture name with 32
// must give the id the node got.
TEST_F(RaySystemTest, TheFileGivesThePoolTheQuadAndTheTexture)
{
    TOOL_RaySystem file;
    file.maxRays = 3;
    file.minLifeTime = 1.5f;
    file.maxLifeTime = 4.0f;
    file.velocity[0] = 1.0f;
    file.width = 9.0f;
    file.height = 77.0f;
    file.birthOffsetZ = -3.0f;
    file.maxOpacity = 0.6f;
    file.bbGenerationScale = 2.0f;
    NOD_RaySystem* node = Make(file);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(BRISEL_BUCKET_PLANTS, node->GetRenderBucket());
    const RAY_RaySystem& rays = node->GetRays();
    EXPECT_EQ(3, rays.GetMaxRays());
    EXPECT_EQ(1.5f, rays.GetMinLifeTime());
    EXPECT_EQ(4.0f, rays.GetMaxLifeTime());
    EXPECT_EQ(1.0f, rays.GetVelocity().x);
    EXPECT_EQ(9.0f, rays.GetWidth());
    EXPECT_EQ(77.0f, rays.GetHeight());
    EXPECT_EQ(-3.0f, rays.GetBirthOffsetZ());
    EXPECT_EQ(0.6f, rays.GetMaxOpacity());
    EXPECT_EQ(2.0f, rays.GetBBGenerationScale());
    EXPECT_EQ(m_resources->names.RegisterTextureName("vfx\\tex\\fx\\ray", 32), rays.GetTexture());
    // Every slot starts inactive with the same motion flags and the incremental regime.
    for (s32 i = 0; i < 3; ++i) {
        EXPECT_EQ(0, rays.GetRay(i).active);
        EXPECT_EQ(0x27u, rays.GetRay(i).motion.flags);
        EXPECT_EQ((u32)MOT_MotionState::REGIME_INCREMENTAL, rays.GetRay(i).motion.regime);
    }

    // The mesh is one quad of 4 vertices and 6 indices, i.e. two triangles. Its box spans x -0.5
    // to 0.5 and y 0 to 1, a unit quad standing on its base.
    const REB_Mesh* mesh = rays.GetMesh();
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(1, mesh->GetMaterialCount());
    const REB_Material& part = *mesh->GetMaterial(0);
    EXPECT_EQ(4, part.vertexCount);
    EXPECT_EQ(6, part.indexCount);
    EXPECT_EQ((u32)rays.GetTexture(), part.material.diffuseMap.textureId);
    EXPECT_EQ(1, part.material.diffuseMap.blendMode);
    EXPECT_EQ(0, part.material.diffuseMap.flags);
    EXPECT_EQ(0u, part.material.diffuseColor);
    EXPECT_EQ(0xFF334C4Cu, part.material.selfIllumination);
    EXPECT_EQ(-0.5f, mesh->boxMin.x);
    EXPECT_EQ(0.0f, mesh->boxMin.y);
    EXPECT_EQ(0.5f, mesh->boxMax.x);
    EXPECT_EQ(1.0f, mesh->boxMax.y);
}

// Each case pairs a file value with the value the pool keeps: 1.5 gives 1.0, -0.2 gives 0.0, and
// 0.25 is kept.
TEST_F(RaySystemTest, OpacityOutsideZeroToOneIsClampedAndAnEmptyPoolIsAllowed)
{
    const f32 cases[][2] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        TOOL_RaySystem file;
        file.maxOpacity = c[0];
        EXPECT_EQ(c[1], Make(file)->GetRays().GetMaxOpacity()) << c[0];
    }
    TOOL_RaySystem empty;
    empty.maxRays = 0;
    Make(empty);
    EXPECT_EQ(0, m_rays->GetRays().GetMaxRays());
    // A pool of zero rays must survive heart beats.
    Step(3);  // nothing to place
    TOOL_RaySystem largest;
    // 65535 is the largest count accepted; 65536 fails in the next test.
    largest.maxRays = 65535;
    EXPECT_EQ(65535, Make(largest)->GetRays().GetMaxRays());
}

TEST_F(RaySystemTest, BadFilesStopTheProgram)
{
    struct Case
    {
        const char* what;
        TOOL_RaySystem file;
        const char* caption;
        const char* message;
    };
    // Six default cases are made first, then each is assigned and its file field changed.
    std::vector<Case> cases(6);
    cases[0] = {"65536 rays", {}, "maxrays too high", "RAY_RaySystem::RAY_RaySystem"};
    cases[0].file.maxRays = 65536;
    cases[1] = {"negative count", {}, "maxrays negative", "RAY_RaySystem::RAY_RaySystem"};
    cases[1].file.maxRays = -1;
    cases[2] = {"no section",
                {},
                "DES FILE ERROR",
                "(NOD_RaySystem::NOD_RaySystem()): Get [\"RaySystem\"] in file \"ini\\raysystem.des\" failed"};
    // Without the section header the lookup of "RaySystem" fails.
    cases[2].file.writeSection = false;
    cases[3] = {"no width", {}, "DesFile Error", "data \"Width\" not found in file \"ini\\raysystem.des\""};
    cases[3].file.omit = "Width";
    cases[4] = {
        "no last key", {}, "DesFile Error", "data \"BBGenerationScale\" not found in file \"ini\\raysystem.des\""};
    cases[4].file.omit = "BBGenerationScale";
    cases[5] = {
        "texture as a number", {}, "DesFile Error", "data \"Texture\" in file \"ini\\raysystem.des\" has wrong type"};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        // This case keeps the key but swaps its value. The replaced length 16 is the quoted
        // texture name with its quotes in the written text, and 12 puts a number where a string is
        // read.
        if (std::string(c.what) == "texture as a number") {
            std::string text = TOOL_RaySystemText(c.file);
            text.replace(text.find("\"vfx\\tex\\fx\\ray\""), 16, "12");
            m_dir.Write(TOOL_RAYSYSTEM_FILE, text);
        }
        // Each bad file must end in a fatal error with exactly this caption and message.
        EXPECT_FATAL(NOD_Node::CreateNode("NOD_RaySystem", "rays"), c.caption, c.message);
    }
}

TEST_F(RaySystemTest, AllRaysArePlacedOnTheFirstBeatFromAboveTheViewerToTheGround)
{
    TOOL_RaySystem file;
    file.maxRays = 40;
    file.minLifeTime = 2.0f;
    file.maxLifeTime = 3.0f;
    file.width = 10.0f;
    Make(file);
    Ground(true);
    const MAT_Vector3 viewer(100.0f, -200.0f, 20.0f);
    Viewer(viewer);
    // Seeding, stepping, then reseeding and replaying 5 × 40 draws shows how many random values
    // the placement used.
    CRT_SRand(99);
    Step();
    // Five random values per placement, no more.
    const s32 next = CRT_Rand();
    CRT_SRand(99);
    for (s32 i = 0; i < 5 * 40; ++i)
        CRT_Rand();
    EXPECT_EQ(CRT_Rand(), next);

    for (s32 i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const RAY_Ray& ray = Ray(i);
        ASSERT_EQ(1, ray.active);
        EXPECT_EQ(RAY_Ray::STATE_FADING_IN, ray.state);
        EXPECT_EQ(START, ray.birthTime);
        EXPECT_EQ(START, ray.stateTime);
        EXPECT_EQ(0.0f, ray.opacity);
        EXPECT_EQ(viewer.x, ray.motion.frame.t.x);
        EXPECT_EQ(viewer.y, ray.motion.frame.t.y);
        // The top is straight above the viewer, 1000 units up: for example z 20 + 1000 = 1020.
        EXPECT_EQ(viewer.z + 1000.0f, ray.motion.frame.t.z);
        const MAT_Vector3 ground = GroundPoint(ray);
        // The lower end lies within about 400 units of the viewer in x and y, and on the terrain
        // within 0.5.
        EXPECT_LE(std::fabs(ground.x - viewer.x), 400.5f);
        EXPECT_LE(std::fabs(ground.y - viewer.y), 400.5f);
        EXPECT_NEAR(m_ground.GetHeightAt(ground.x, ground.y), ground.z, 0.5f);
        // A width of 10 gives rays between 6 and 14, i.e. within 40 % either way.
        EXPECT_GE(ray.width, 6.0f);
        EXPECT_LE(ray.width, 14.0f);
        EXPECT_GE(ray.lifeTime, 2.0f);
        EXPECT_LE(ray.lifeTime, 3.0f);
        // The roll rate lies between 0.7 and 1.3 times π/8; heading and pitch do not turn.
        const f32 roll = ray.motion.rotation[MOT_MotionState::ROLL].rate;
        EXPECT_GE(roll, 0.7f * PI / 8.0f - 1e-6f);
        EXPECT_LE(roll, 1.3f * PI / 8.0f + 1e-6f);
        EXPECT_EQ(0.0f, ray.motion.rotation[MOT_MotionState::HEADING].rate);
        EXPECT_EQ(0.0f, ray.motion.rotation[MOT_MotionState::PITCH].rate);
    }

    // The next beat turns each ray about its own length and leaves its ends in place.
    const RAY_Ray before = Ray(0);
    const f32 roll = before.motion.rotation[MOT_MotionState::ROLL].rate;
    // Rays already placed do not follow a moving viewer.
    Viewer({900.0f, 900.0f, 0.0f});  // the viewer moves: placed rays stay
    Step();
    const RAY_Ray& after = Ray(0);
    EXPECT_EQ(before.motion.frame.t.x, after.motion.frame.t.x);
    EXPECT_EQ(before.motion.frame.t.z, after.motion.frame.t.z);
    const MAT_Vector3 along0 = before.motion.frame.r.GetAxis(1);
    const MAT_Vector3 along1 = after.motion.frame.r.GetAxis(1);
    // A dot product of 1 between the length axes shows that axis did not turn. The cross axes' dot
    // product equals cos(roll × SIM_STEP), one step's turn.
    EXPECT_NEAR(1.0f, along0.x * along1.x + along0.y * along1.y + along0.z * along1.z, 1e-5f);
    const MAT_Vector3 across0 = before.motion.frame.r.GetAxis(0);
    const MAT_Vector3 across1 = after.motion.frame.r.GetAxis(0);
    EXPECT_NEAR(std::cos(roll * SIM_STEP), across0.x * across1.x + across0.y * across1.y + across0.z * across1.z,
                1e-5f);
}

TEST_F(RaySystemTest, ARayFadesInShinesFadesOutAndIsPlacedAnewAroundTheNewViewer)
{
    // A fixed life time of 0.3 s makes the timing exact; the fade in alone outlasts it.
    TOOL_RaySystem file;
    file.maxRays = 1;
    file.minLifeTime = 0.3f;
    file.maxLifeTime = 0.3f;
    file.maxOpacity = 0.8f;
    Make(file);
    Ground(true);
    Step();  // placed at START
    const RAY_Ray& ray = Ray(0);
    ASSERT_EQ(1, ray.active);
    Step();  // START + 0.05
    // 0.8 × 0.05 / 0.5 = 0.08: one step into a 0.5 s fade toward 0.8.
    EXPECT_NEAR(0.08f, ray.opacity, 1e-5f);
    EXPECT_EQ(0.0f, ray.previousOpacity);
    EXPECT_EQ(RAY_Ray::STATE_FADING_IN, ray.state);
    // Full opacity 0.5 s after the placement.
    s32 steps = 1;
    while (ray.state == RAY_Ray::STATE_FADING_IN && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_EQ(RAY_Ray::STATE_SHINING, ray.state);
    EXPECT_EQ(0.8f, ray.opacity);
    // About 0.5 s of 0.05 s steps is 10 steps; the float clock can make it 11.
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 11);
    // The life time of 0.3 s has passed already: it fades from the next step on.
    const f32 fadeStart = SIM_GetSimulationClock().time;
    Step();
    EXPECT_EQ(RAY_Ray::STATE_FADING_OUT, ray.state);
    // The state time is the clock's time when that beat ran, since Step beats before advancing.
    EXPECT_EQ(fadeStart, ray.stateTime);
    EXPECT_EQ(0.8f, ray.opacity);
    steps = 0;
    while (ray.active == 1 && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_EQ(0, ray.active);
    EXPECT_EQ(0.0f, ray.opacity);
    // The fade out also takes about 0.5 s, from 0.8 down to 0.
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 11);

    // Out on this step; placed on the next around where the viewer is then.
    Viewer({-300.0f, 250.0f, 5.0f});
    const f32 now = SIM_GetSimulationClock().time;
    Step();
    EXPECT_EQ(1, ray.active);
    EXPECT_EQ(now, ray.birthTime);
    EXPECT_EQ(-300.0f, ray.motion.frame.t.x);
    EXPECT_EQ(250.0f, ray.motion.frame.t.y);
    EXPECT_EQ(1005.0f, ray.motion.frame.t.z);
}

TEST_F(RaySystemTest, WithoutATerrainNothingIsPlacedOrDrawnUntilOneExists)
{
    TOOL_RaySystem file;
    file.maxRays = 5;
    Make(file);
    Ground(false);
    // If the value after three beats equals the first value after reseeding, no random value was
    // drawn without a terrain.
    CRT_SRand(5);
    Step(3);
    const s32 next = CRT_Rand();
    CRT_SRand(5);
    EXPECT_EQ(CRT_Rand(), next);  // no random value drawn
    for (s32 i = 0; i < 5; ++i)
        EXPECT_EQ(0, Ray(i).active);
    // Once the terrain is back, one beat places all five rays.
    Ground(true);
    Step();
    for (s32 i = 0; i < 5; ++i)
        EXPECT_EQ(1, Ray(i).active);
}

TEST_F(RaySystemTest, AGroundPointOffTheGridLeavesTheRayWaitingForTheNextStep)
{
    TOOL_RaySystem file;
    file.maxRays = 4;
    Make(file);
    Ground(true);
    // Far beyond the grid: every ground point answers FLT_MAX.
    Viewer({50000.0f, 0.0f, 0.0f});
    CRT_SRand(11);
    Step();
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(0, Ray(i).active) << i;
    // The five values of each try were drawn all the same.
    const s32 next = CRT_Rand();
    CRT_SRand(11);
    // 4 rays × 5 values gives 20 draws: each failed try still uses its five values.
    for (s32 i = 0; i < 5 * 4; ++i)
        CRT_Rand();
    EXPECT_EQ(next, CRT_Rand());
    Viewer({0.0f, 0.0f, 0.0f});
    Step();
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_EQ(1, Ray(i).active) << i;
        // A lower end below the top, at 1000, shows a real terrain height was found rather than
        // FLT_MAX.
        EXPECT_LT(GroundPoint(Ray(i)).z, 1000.0f) << i;
    }
}

TEST_F(RaySystemTest, ThePitchOfTheViewScalesTheRays)
{
    struct Case
    {
        f32 pitch, factor;
    };
    // These values fit sqrt((1 + sin pitch) / 2). For example, π/6 gives sin 0.5, then 1.5 / 2 =
    // 0.75, whose root is 0.866.
    const Case cases[] = {{PI / 2.0f, 1.0f}, {0.0f, 0.70710677f}, {-PI / 2.0f, 0.0f}, {PI / 6.0f, 0.8660254f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.factor, RAY_RaySystem::PitchFactor(MAT_Angle(c.pitch)), 1e-4f) << c.pitch;
}

TEST_F(RaySystemTest, FramesDrawEachActiveRayByPitchAndFrameFraction)
{
    Renderer();
    TOOL_RaySystem file;
    file.maxRays = 6;
    file.maxOpacity = 1.0f;
    file.minLifeTime = file.maxLifeTime = 100.0f;
    NOD_RaySystem* node = Make(file);
    Ground(true);
    // Fading in takes 10 or 11 steps, so after 12 every ray is at full opacity.
    Step(12);  // all at full opacity
    for (s32 i = 0; i < 6; ++i)
        ASSERT_EQ(1.0f, Ray(i).opacity);
    // Entering the simulation registers the node with the renderer. The returned message is the
    // caller's to delete.
    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    REB_Mesh* mesh = const_cast<REB_Mesh*>(node->GetRays().GetMesh());
    // alpha is a reference into the mesh's material. It is set to 7 before each render, so an
    // unchanged 7 means no ray wrote it.
    u8& alpha = mesh->GetMaterial(0)->material.diffuseMap.alpha;

    struct Case
    {
        const char* what;
        f32 pitch;
        f32 fraction;
        bool drawn;
        u8 alpha;
    };
    // 0.7071 × 255 = 180.3, stored as 180; looking down gives factor 0, and those rays are not
    // drawn.
    const Case cases[] = {
        {"level", 0.0f, 1.0f, true, 180},      // 0.7071 x 255
        {"up", PI / 2.0f, 1.0f, true, 255},    // full
        {"down", -PI / 2.0f, 1.0f, false, 0},  // hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Far behind the rays, looking at them over the whole placement box.
        RendererCamera({0.0f, -1500.0f, 400.0f}, c.pitch);
        // A fraction of 1 uses the current opacity in full.
        SIM_GetFrameClock().fraction = c.fraction;
        alpha = 7;
        const size_t before = m_fake.Count("DrawIndexedPrimitive");
        m_renderer->Render();
        const size_t draws = m_fake.Count("DrawIndexedPrimitive") - before;
        if (c.drawn) {
            EXPECT_GE(draws, 1u);
            EXPECT_EQ(c.alpha, alpha);
        } else {
            EXPECT_EQ(7, alpha);  // no ray reached the mesh
        }
    }

    // Halfway between a step's opacities; rays at no opacity are left out.
    Ray(0).previousOpacity = 0.0f;
    Ray(0).opacity = 0.5f;
    for (s32 i = 1; i < 6; ++i)
        Ray(i).opacity = Ray(i).previousOpacity = 0.0f;
    RendererCamera({0.0f, -1500.0f, 400.0f}, PI / 2.0f);
    SIM_GetFrameClock().fraction = 0.5f;
    alpha = 7;
    m_renderer->Render();
    EXPECT_EQ(63, alpha);  // 0.25 x 255, truncated

    // Without a terrain nothing is drawn.
    Ground(false);
    alpha = 7;
    m_renderer->Render();
    EXPECT_EQ(7, alpha);
    delete node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
}

TEST_F(RaySystemTest, EnteringTwiceRegistersOnceAndLeavingRemovesOnlyWhatWasRegistered)
{
    Renderer();
    NOD_RaySystem* node = Make(TOOL_RaySystem());
    // Another body registered first makes the count show exactly one entry for the node.
    TST_FakeBody other(nullptr, BRISEL_BUCKET_SOLID, {});
    m_renderer->AddPermanentBody(&other);
    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    EXPECT_TRUE(node->IsInSimulation());
    EXPECT_EQ(2, m_renderer->GetPermanentBodyCount());
    // Leaving once removes the node's single entry; a second leave removes nothing, and the other
    // body stays at index 0.
    delete node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    EXPECT_FALSE(node->IsInSimulation());
    ASSERT_EQ(1, m_renderer->GetPermanentBodyCount());
    delete node->ProcessMessage(NOD_Node_LeaveSimulation::Create());
    ASSERT_EQ(1, m_renderer->GetPermanentBodyCount());
    EXPECT_EQ(&other, m_renderer->GetPermanentBody(0));

    // A node deleted while registered leaves no entry behind.
    delete node->ProcessMessage(NOD_Node_EnterSimulation::Create());
    EXPECT_EQ(2, m_renderer->GetPermanentBodyCount());
    // Deleting the node while it is entered takes its entry out of the renderer.
    m_rays.reset();
    ASSERT_EQ(1, m_renderer->GetPermanentBodyCount());
    EXPECT_EQ(&other, m_renderer->GetPermanentBody(0));
    // The stack body is removed so the renderer holds no pointer to it after the test body ends.
    m_renderer->RemovePermanentBody(&other);
}
}  // namespace
