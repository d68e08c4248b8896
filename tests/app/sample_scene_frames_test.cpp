// The sample scene as the benchmark plays it, drawn through the GL device and read back: in every
// act the picture keeps its colours (the ground in its materials, not a pale sheet), the puffs
// of the scene's explosions and smoke fade out softly over a dark ground, the smoke is
// see-through over a bright one, and the bodies seen from the side show their flanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "brisel_programdata.h"
#include "brisel_renderer.h"
#include "brisel_scene.h"
#include "brisel_scene_data.h"
#include "brisel_state_benchmark.h"
#include "dsp_display.h"
#include "dsp_texture.h"
#include "gl_fixture.h"
#include "inp_keyboard.h"
#include "nod_hud.h"
#include "nod_node.h"
#include "nod_particleemitter.h"
#include "nod_projectile.h"
#include "sim_clock.h"
#include "sim_name.h"
#include "snd_sounddevice.h"
#include "test_dir.h"
#include "tools_sample_scenario.h"
#include "tools_spawner.h"
#include "tst_datagen.h"
#include "vec_camera.h"

namespace
{

const char* const RUN_SCRIPT = "map\\kovra1\\script\\quorvex";

// The scene times (seconds) of the frames the colour check reads: in each of the four acts of
// the sample scenario (the descent, the patrol, the battle and the aftermath) two seconds after
// it begins and in its middle, taken from the scenario the generator writes.
std::vector<f64> FrameTimes()
{
    const TOOL_Scenario scenario = TOOL_SampleScenarioDescription(90.0f);
    const f64 starts[] = {0.0, scenario.patrolAt, scenario.battleAt, scenario.aftermathAt, scenario.endSeconds};
    std::vector<f64> times;
    for (size_t act = 0; act + 1 < std::size(starts); ++act) {
        times.push_back(starts[act] + 2.0);
        times.push_back(0.5 * (starts[act] + starts[act + 1]));
    }
    return times;
}
// Frames drawn before each read frame: enough for the drawn state (the trails' ring, the
// plankton's fade, the fog textures) to be that of a played run; the frames before are played
// undrawn.
constexpr f64 DRAWN_LEAD = 1.0;

// A pixel is pale when all three of its channels are at least this.
constexpr s32 PALE_LEVEL = 200;
// At most this share of a frame may be pale.
constexpr f64 MOST_PALE = 0.05;

// The sample data written by the generator, on the GL display in the run's mode (640 x 480 x 16
// with pixel shaders) without the logos; the run's sound device and keyboard.
class SampleSceneFramesTest : public TST_GLTest
{
protected:
    void SetUp() override
    {
        TST_GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(0, TST_WriteSample(m_dir.Path())) << m_dir.Read("datagen.txt");
        ASSERT_EQ(0, m_display->CloseResolution());
        ASSERT_EQ(0, m_display->OpenResolution(WIDTH, HEIGHT, 16, 0));
        TST_ResetRendererGlobals("-nologo");
        Brisel_GetProgramData().display.pixelShaders = 1;
        SIM_GetSimulationClock().Reset();
        SIM_GetFrameClock().Reset();
        Brisel_SoundDevice = new SND_SoundDevice2D("ini\\sound.des");
        m_keyboard.reset(new INP_Keyboard());
        SITO_KEYBOARD = m_keyboard.get();
    }

    void TearDown() override
    {
        m_state.reset();
        SITO_KEYBOARD = nullptr;
        m_keyboard.reset();
        delete Brisel_SoundDevice;
        Brisel_SoundDevice = nullptr;
        TST_ResetRendererGlobals();
        TST_GLTest::TearDown();
    }

    // The run entered, with the head-up display hidden: only the scene itself is drawn.
    void Start()
    {
        m_state.reset(new Brisel_State_Benchmark(RUN_SCRIPT));
        m_state->Enter();
        NOD_Hud* hud = NOD_Hud::DynamicCast(NOD_Node::GetRoot()->Find(SIM_Path("/hud")));
        ASSERT_NE(nullptr, hud);
        hud->SetHudFlags(hud->GetHudFlags() & ~NOD_Hud::FLAG_VISIBLE);
        hud->SetTextPanelVisible(0);
    }

    // Frames until the run clock has passed _seconds, those before the last DRAWN_LEAD seconds
    // undrawn; the last one read back.
    void PlayUntil(f64 _seconds)
    {
        m_state->PlayUndrawn(_seconds - DRAWN_LEAD);
        while (m_state->GetRunClock() < _seconds)
            ASSERT_EQ(m_state.get(), m_state->HeartBeat()) << "the run ended at " << m_state->GetRunClock();
        ReadBack();
    }

    // A newborn puff of the spawner's emitter of _type straight ahead, at the distance where it
    // is 64 pixels wide (the view is 90 degrees wide: 320 pixels per unit at one unit), born at
    // the frame clock's time; _emitter holds the description it reads its look from.
    void NewbornPuff(s32 _type, std::unique_ptr<NOD_ParticleEmitter>& _emitter, Brisel_ParticleState& _puff)
    {
        _emitter.reset(new NOD_ParticleEmitter());
        _emitter->ParseIniFile_File(TOOL_SpawnerEmitterFile(_type));
        Brisel_Renderer* renderer = Brisel_Renderer::Get();
        renderer->LoadTextures();
        const Brisel_ParticleLook& look = _emitter->GetEmitter();
        const f32 size = look.sizeCurve.Interpolate(0, 0.0f) * look.size;
        ASSERT_GT(size, 0.1f);
        const MAT_Matrix34& eye = renderer->GetCamera().GetWorldTransform();
        _puff.birth = SIM_GetFrameClock().time;
        _puff.ageRate = 1.0f;
        _puff.position = _puff.previousPosition = eye.t + eye.r.GetY() * (320.0f * size / 64.0f);
        _puff.look = &look;
    }

    // The brightest channel of the pixel.
    s32 Brightness(s32 _x, s32 _y) const
    {
        const u32 color = Pixel(_x, _y);
        return std::max({(s32)(color >> 16 & 0xFF), (s32)(color >> 8 & 0xFF), (s32)(color & 0xFF)});
    }

    TST_TempDir m_dir;
    std::unique_ptr<INP_Keyboard> m_keyboard;
    std::unique_ptr<Brisel_State_Benchmark> m_state;
};

TEST_F(SampleSceneFramesTest, TheSceneKeepsItsColoursAndNoPaleSheetCoversIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const f64 time : FrameTimes()) {
        SCOPED_TRACE(testing::Message() << "scene time " << time);
        ASSERT_NO_FATAL_FAILURE(PlayUntil(time));
        s64 pale = 0;
        f64 sum = 0.0;
        f64 squares = 0.0;
        for (s32 y = 0; y < HEIGHT; ++y)
            for (s32 x = 0; x < WIDTH; ++x) {
                const u32 color = Pixel(x, y);
                const s32 r = (s32)(color >> 16 & 0xFF), g = (s32)(color >> 8 & 0xFF), b = (s32)(color & 0xFF);
                pale += r >= PALE_LEVEL && g >= PALE_LEVEL && b >= PALE_LEVEL;
                const f64 luminance = 0.3 * r + 0.59 * g + 0.11 * b;
                sum += luminance;
                squares += luminance * luminance;
            }
        const f64 count = (f64)WIDTH * HEIGHT;
        const f64 mean = sum / count;
        const f64 spread = std::sqrt(std::max(0.0, squares / count - mean * mean));
        EXPECT_LE((f64)pale / count, MOST_PALE) << pale << " pale pixels";
        // A picture at all: neither dark nor one flat colour.
        EXPECT_GT(mean, 30.0);
        EXPECT_GT(spread, 8.0);
    }
}

TEST_F(SampleSceneFramesTest, ExplosionAndSmokePuffsFadeOutSoftlyOverADarkGround)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PlayUntil(0.1));
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // The flash and the smoke of an explosion, and the smoke a piece of shrapnel trails.
    for (const s32 type : {0, 1, 3}) {
        SCOPED_TRACE(TOOL_SpawnerEmitterFile(type));
        std::unique_ptr<NOD_ParticleEmitter> emitter;
        Brisel_ParticleState puff;
        ASSERT_NO_FATAL_FAILURE(NewbornPuff(type, emitter, puff));
        m_display->Clear(1, 1, 0);
        m_display->BeginScene();
        renderer->RenderParticle(puff, puff.birth, 1.0f);
        m_display->EndScene();
        m_display->Flip();
        ASSERT_NO_FATAL_FAILURE(ReadBack());

        // Across the middle row: a see-through puff whose light rises and falls over many
        // pixels, not a block with a hard border.
        s32 peak = 0;
        for (s32 x = 0; x < WIDTH; ++x)
            peak = std::max(peak, Brightness(x, HEIGHT / 2));
        EXPECT_GT(peak, 24) << "the puff shows";
        EXPECT_LT(peak, 230) << "the puff is see-through";
        s32 ramp = 0;
        for (s32 x = 0; x < WIDTH; ++x) {
            const s32 b = Brightness(x, HEIGHT / 2);
            ramp += b * 10 > peak && b * 10 < peak * 9;
        }
        EXPECT_GE(ramp, 16) << "pixels between a tenth and nine tenths of the peak " << peak;
    }
}

// Each body drawn upright ahead of the camera, turned to show its flank, as the renderer lights
// every body mesh (its light straight down, ambient 0.1): most of its pixels are no darker than
// MEDIAN_FLANK, so a side turned to the viewer reads against the water instead of a black
// silhouette.
TEST_F(SampleSceneFramesTest, BodiesSeenFromTheSideShowTheirFlanks)
{
    constexpr s32 MEDIAN_FLANK = 92;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PlayUntil(0.1));
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    const MAT_Matrix34 eye = renderer->GetCamera().GetWorldTransform();
    MAT_Vector3 ahead = eye.r.GetY();
    ahead.z = 0.0f;
    ahead = ahead * (1.0f / ahead.Length());
    for (const char* name : {"vessel.msh", "raider.msh", "player.msh", "vehicle.msh", "turret.msh"}) {
        SCOPED_TRACE(name);
        NOD_ProjectileMesh mesh;
        mesh.Allocate(name, "BodiesSeenFromTheSideShowTheirFlanks");
        renderer->LoadTextures();
        f32 box[6];
        mesh.GetLocalBox(box);
        const f32 extent = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        // The body's first axis (its flank) towards the camera, its nose across the view.
        MAT_Matrix34 world;
        world.r.SetAxis(0, ahead * -1.0f);
        world.r.SetAxis(1, MAT_Vector3(ahead.y, -ahead.x, 0.0f));
        world.r.SetAxis(2, MAT_Vector3(0.0f, 0.0f, 1.0f));
        world.t = eye.t + eye.r.GetY() * (1.6f * extent);
        m_display->Clear(1, 1, 0);
        m_display->BeginScene();
        renderer->RenderMesh(mesh.Get(), world);
        m_display->EndScene();
        m_display->Flip();
        ASSERT_NO_FATAL_FAILURE(ReadBack());

        std::vector<s32> body;
        for (s32 y = 0; y < HEIGHT; ++y)
            for (s32 x = 0; x < WIDTH; ++x)
                if (const s32 b = Brightness(x, y); b > 0)
                    body.push_back(b);
        ASSERT_LT(WIDTH * HEIGHT / 50, (s32)body.size()) << "the body shows";
        std::nth_element(body.begin(), body.begin() + (ptrdiff_t)body.size() / 2, body.end());
        EXPECT_LE(MEDIAN_FLANK, body[body.size() / 2]) << body.size() << " pixels of the body";
    }
}

// The smoke of an explosion and the smoke a piece of shrapnel trails, each a newborn puff 64
// pixels wide in the middle of the screen over a bright ground of grey stripes 40 pixels wide:
// the puff darkens the ground (a see-through grey puff takes light away where an additive one
// could only add it) and the stripes still show through it.
TEST_F(SampleSceneFramesTest, SmokePuffsAreSeeThroughOverABrightTexturedGround)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PlayUntil(0.1));
    Brisel_Renderer* renderer = Brisel_Renderer::Get();
    // A texture id no table of the run uses: 64 x 64 texels, stripes of 4 texels at 235 and 170.
    constexpr s32 GROUND = 755;
    constexpr s32 BRIGHT = 235, DIM = 170;
    ASSERT_EQ(0, m_display->Texture_Create(GROUND, DSP_TEXTURE_A8R8G8B8, 6, 1));
    std::vector<u32> texels(64 * 64);
    for (s32 y = 0; y < 64; ++y)
        for (s32 x = 0; x < 64; ++x) {
            const u32 level = (u32)((x / 4) % 2 == 0 ? BRIGHT : DIM);
            texels[(size_t)(y * 64 + x)] = 0xFF000000u | level << 16 | level << 8 | level;
        }
    ASSERT_EQ(0, m_display->Texture_Refresh(GROUND, texels.data(), texels.size() * sizeof(u32)));
    const u8 white[4] = {255, 255, 255, 255};

    for (const s32 type : {1, 3}) {
        SCOPED_TRACE(TOOL_SpawnerEmitterFile(type));
        std::unique_ptr<NOD_ParticleEmitter> emitter;
        Brisel_ParticleState puff;
        ASSERT_NO_FATAL_FAILURE(NewbornPuff(type, emitter, puff));

        // The middle row of the ground alone, then with the puff over it.
        std::vector<s32> ground(WIDTH), smoked(WIDTH);
        for (std::vector<s32>* row : {&ground, &smoked}) {
            m_display->Clear(1, 1, 0);
            m_display->BeginScene();
            renderer->Draw2DQuad(GROUND, 320.0f, 240.0f, MAT_Angle(), 640.0f, 480.0f, white, 0, 255);
            if (row == &smoked)
                renderer->RenderParticle(puff, puff.birth, 1.0f);
            m_display->EndScene();
            m_display->Flip();
            ASSERT_NO_FATAL_FAILURE(ReadBack());
            for (s32 x = 0; x < WIDTH; ++x)
                (*row)[(size_t)x] = Brightness(x, HEIGHT / 2);
        }
        s32 darkest = 0, lightest = 0;
        for (s32 x = 0; x < WIDTH; ++x) {
            darkest = std::min(darkest, smoked[(size_t)x] - ground[(size_t)x]);
            lightest = std::max(lightest, smoked[(size_t)x] - ground[(size_t)x]);
        }
        EXPECT_LE(darkest, -16) << "the puff shows as a shade";
        EXPECT_LE(lightest, 2) << "the puff adds no light to the ground";
        // The puff stands on the view axis, over the stripe edge in the middle of the screen:
        // pixels as far to either side of it lie under as much of the puff, over the two kinds
        // of stripe, which still differ there.
        s32 groundApart = 0, smokedApart = 0;
        for (s32 d = 4; d <= 24; ++d) {
            const s32 apart = std::abs(ground[(size_t)(WIDTH / 2 - d)] - ground[(size_t)(WIDTH / 2 + d)]);
            if (apart > groundApart) {
                groundApart = apart;
                smokedApart = std::abs(smoked[(size_t)(WIDTH / 2 - d)] - smoked[(size_t)(WIDTH / 2 + d)]);
            }
        }
        EXPECT_GE(groundApart, (BRIGHT - DIM) / 2) << "a stripe edge lies under the puff";
        EXPECT_GE(smokedApart, groundApart / 4) << "the stripes show through the puff";
    }
}

}  // namespace
