// The display layer on the recording fake device: modes, caches, counters, ids, slot limits,
// device loss, screenshots and result names.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "clock_fixture.h"
#include "display_fixture.h"
#include "mat_random.h"
#include "os_shell.h"
#include "texture_files.h"
#include "tst_filelimit.h"
#include "tst_hangguard.h"

namespace
{

// ---- construction and modes ----

TEST_F(DisplayTest, OldRuntimeRefusesAndMissingDriverIsFatal)
{
    // The fake reports a runtime version below the 0x800 accepted later in this test. The
    // constructor then answers through ok instead of a fatal error, and it makes no device.
    m_fake.graphicsVersion = 0x700;
    u32 ok = 1;
    DSP_Display refused(&ok, nullptr, nullptr, 1);
    EXPECT_EQ(0u, ok);
    EXPECT_EQ(0, refused.HasDevice());

    // With the version accepted, the only failure left is the missing driver. That one is fatal
    // and names the constructor's context, not the display's.
    m_fake.graphicsVersion = 0x800;
    m_fake.driverAvailable = 0;
    EXPECT_FATAL(DSP_Display(&ok, nullptr, nullptr, 1), "D3DUtil_Application::D3DUtil_Application()",
                 "creation of d3d8 failed");
}

TEST_F(DisplayTest, BoardsAreListedAndOpenedOnce)
{
    // The fixture's destructor owns m_display, so a display made here in place of Make() is still
    // deleted after the test.
    u32 ok = 0;
    m_display = new DSP_Display(&ok, nullptr, nullptr, 1);
    s32 count = 0;
    // With a null array, QueryBoards only counts: it answers 0 and sets count to the single board
    // the fake offers.
    EXPECT_EQ(0, m_display->QueryBoards(nullptr, &count));
    EXPECT_EQ(1, count);
    // Without a count pointer it has nowhere to answer, and it answers 1 instead of failing
    // fatally.
    EXPECT_EQ(1, m_display->QueryBoards(nullptr, nullptr));
    DSP_BoardInfo boards[4];
    // Going in, count is the room in the array (4). Coming out, it is the number filled (1).
    count = 4;
    EXPECT_EQ(0, m_display->QueryBoards(boards, &count));
    EXPECT_EQ(1, count);
    EXPECT_STREQ("Fake Renderer", boards[0].description);
    // Index 200 of the description is zero, so the field stays terminated there however long the
    // driver's text is.
    EXPECT_EQ(0, boards[0].description[200]);
    EXPECT_EQ(0, boards[0].ordinal);

    s32 resolutions = 0;
    // Resolutions belong to a board, so asking before OpenBoard is fatal.
    EXPECT_FATAL(m_display->QueryResolutions(nullptr, &resolutions), "DSP_Display::QueryResolutions()",
                 "no board is open");
    DSP_BoardInfo bad;
    // Ordinal 1 is past the one board listed above (ordinal 0), so opening it is refused as
    // illegal.
    bad.ordinal = 1;
    EXPECT_FATAL(m_display->OpenBoard(&bad), "DSP_Display::OpenBoard()", "the ordinal has an illegal value");
    EXPECT_EQ(0, m_display->OpenBoard(&boards[0]));
    // A board opens once. A second OpenBoard while one is open is fatal, not a no-op.
    EXPECT_FATAL(m_display->OpenBoard(&boards[0]), "DSP_Display::OpenBoard()", "there is already an open board");
    EXPECT_FATAL(m_display->QueryResolutions(nullptr, nullptr), "DSP_Display::QueryResolutions()",
                 "numofresolutions must not be NULL");
}

TEST_F(DisplayTest, SixteenBitsFindTheFirstSixteenBitModeAndNeverFifteen)
{
    // X1R5G5B5 sorts before R5G6B5 (larger code) and reports 15 bits.
    m_fake.modes = {{640, 480, 60, DEV_FMT_R5G6B5}, {640, 480, 60, DEV_FMT_X1R5G5B5}, {640, 480, 60, DEV_FMT_X8R8G8B8}};
    // The fake lists R5G6B5 first, yet QueryResolutions answers sorted: 15, 16, then 32 bits.
    Make();
    DSP_ResolutionInfo list[8];
    s32 count = 8;
    m_display->QueryResolutions(list, &count);
    ASSERT_EQ(3, count);
    // X1R5G5B5 is reported as 15 bits, so it never matches a request for 16.
    EXPECT_EQ(15, list[0].bitsPerPixel);
    EXPECT_EQ(16, list[1].bitsPerPixel);
    EXPECT_EQ(32, list[2].bitsPerPixel);

    // 16 bits selects R5G6B5, the first mode reporting 16, even though X1R5G5B5 sorts ahead of it.
    EXPECT_EQ(0, m_display->OpenResolution(640, 480, 16, 0));
    EXPECT_EQ(DEV_FMT_R5G6B5, Device().present.backBufferFormat);
    s32 width = 0, height = 0, bits = 0;
    m_display->GetMode(&width, &height, &bits);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    EXPECT_EQ(16, bits);
    m_display->CloseResolution();
    // 800 x 600 appears in no listed mode at any depth, so the request is fatal rather than
    // falling back to another mode.
    EXPECT_FATAL(m_display->OpenResolution(800, 600, 16, 0), "DSP_Display::OpenResolution()",
                 "illegal resolution specified");
}

TEST_F(DisplayTest, MultisampleBitsChooseTheLowestCountTheDeviceTakes)
{
    struct Case
    {
        u32 bits;
        u32 samples;
    };
    // The cases fit bit n asking for n + 1 samples, with the lowest the device takes chosen.
    // 0x0006 (bits 1 and 2) gives 2. 0x0008 (bit 3) gives 4. 0x0001 asks for one sample, which
    // reaches the device as 0. With nothing asked, 0 as well.
    const Case cases[] = {
        {0x0000, 0}, {0x0001, 0}, {0x0006, 2},
        {0x0008, 4}, {0x8000, 0},  // 16 samples: the fake offers at most 4, so none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Open(640, 480, 32, c.bits);
        EXPECT_EQ(c.samples, Device().present.multiSampleType);
        // Each case deletes the display, so the next Open builds a fresh one and the presentation
        // seen is that case's alone.
        delete m_display;
        m_display = nullptr;
    }
    // Raising the fake's limit to 16 lets the same bit 15 through, which shows the 0 above came
    // from the limit and not from the bit.
    m_fake.maxSamples = 16;
    Open(640, 480, 32, 0x8000);
    EXPECT_EQ(16u, Device().present.multiSampleType);
}

TEST_F(DisplayTest, OpeningFillsThePresentationAndWritesEveryDefault)
{
    Make();
    // Make() then OpenResolution directly, not the fixture's Open, so the call log still holds
    // every default written while opening, counted below.
    ASSERT_EQ(0, m_display->OpenResolution(1024, 768, 32, 0));
    const DEV_PresentParameters& present = Device().present;
    EXPECT_EQ(1024u, present.backBufferWidth);
    EXPECT_EQ(768u, present.backBufferHeight);
    EXPECT_EQ(1u, present.backBufferCount);
    EXPECT_EQ((u32)DEV_SWAPEFFECT_DISCARD, present.swapEffect);
    EXPECT_EQ(1u, present.enableAutoDepthStencil);
    EXPECT_EQ((u32)DEV_FMT_D16, present.autoDepthStencilFormat);
    EXPECT_EQ((u32)DEV_PRESENT_INTERVAL_IMMEDIATE, present.fullScreenPresentationInterval);
    EXPECT_EQ(0u, present.windowed);
    EXPECT_EQ((u32)DEV_CREATE_HARDWARE_VERTEXPROCESSING, Device().behavior);

    // Every render state is written once on opening, 32 in all, whether or not the device already
    // held the value.
    EXPECT_EQ(32u, m_fake.Count("SetRenderState "));
    // 8 stages times 24 stage states each gives 192 writes.
    EXPECT_EQ(8u * 24u, m_fake.Count("SetTextureStageState "));
    EXPECT_EQ(1u, Device().renderStates[DEV_RS_ZENABLE]);
    EXPECT_EQ(1u, Device().renderStates[DEV_RS_ALPHABLENDENABLE]);
    EXPECT_EQ(0u, Device().renderStates[DEV_RS_SOFTWAREVERTEXPROCESSING]);
    EXPECT_EQ(0xFFFFFFFFu, Device().renderStates[DEV_RS_MULTISAMPLEMASK]);
    EXPECT_EQ((u32)DEV_TOP_MODULATE, Device().stageStates[0][DEV_TSS_COLOROP]);
    EXPECT_EQ((u32)DEV_TOP_DISABLE, Device().stageStates[5][DEV_TSS_COLOROP]);
    // Each stage's texture coordinate index starts as its own stage number, here 5 for stage 5.
    EXPECT_EQ(5u, Device().stageStates[5][DEV_TSS_TEXCOORDINDEX]);
    EXPECT_EQ(1u, Device().stageStates[3][DEV_TSS_MAXANISOTROPY]);

    // The cache's DSP_RS_COUNT entries as GetRenderState reads them back after opening. They are
    // the display's values, not the device codes checked above.
    const u32 defaults[DSP_RS_COUNT] = {1, 3, 1, 1, 2, 1, 3, 4, 0, 5, 0, 0, 0};
    for (s32 i = 0; i < DSP_RS_COUNT; ++i) {
        // 99 is not among the defaults, so an out value GetRenderState left unwritten would fail
        // the check.
        u32 value = 99;
        m_display->GetRenderState(i, &value);
        EXPECT_EQ(defaults[i], value) << i;
    }

    // The shared dynamic buffers: 4M vertices and 4M 16-bit entries, ids 1 and 1.
    EXPECT_EQ(1, m_display->GetSharedVertexBuffer());
    EXPECT_EQ(1, m_display->GetSharedIndexBuffer());
    // The size is in bytes: 4M vertices (4194304) times 40 bytes each is 167772160. That is the
    // same 40-byte stride the stream binding logs below.
    ASSERT_EQ(1u, m_fake.Count("CreateVertexBuffer 167772160 0x208 0 "));
    // 4194304 entries of 2 bytes each make 8388608 bytes, made once.
    ASSERT_EQ(1u, m_fake.Count("CreateIndexBuffer 8388608 0x208 0 "));
}

TEST_F(DisplayTest, WindowedUsesTheClientAreaAndTheDesktopFormat)
{
    // The fifth argument 0 opens in a window. The 1600 x 1200 x 16 asked for is then ignored in
    // favour of the window's area and the desktop's format.
    Open(1600, 1200, 16, 0, 0);
    EXPECT_EQ(640u, Device().present.backBufferWidth);
    EXPECT_EQ(480u, Device().present.backBufferHeight);
    EXPECT_EQ((u32)DEV_FMT_X8R8G8B8, Device().present.backBufferFormat);
    EXPECT_EQ(1u, Device().present.windowed);
    // In a window the presentation interval is left at its default instead of the immediate
    // interval used full screen.
    EXPECT_EQ((u32)DEV_PRESENT_INTERVAL_DEFAULT, Device().present.fullScreenPresentationInterval);
}

TEST_F(DisplayTest, MissingRequiredTextureFormatsAreFatalInOrder)
{
    struct Case
    {
        u32 missing;
        const char* message;
    };
    const Case cases[] = {
        {DEV_FMT_R5G6B5, "texture format rgb565 not supported"},
        {DEV_FMT_A1R5G5B5, "texture format argb1555 not supported"},
        {DEV_FMT_A8R8G8B8, "texture format argb8888 not supported"},
    };
    for (const Case& c : cases) {
        // The list is rebuilt in each pass, so exactly one required format is missing per case.
        // The message names that format, in the order checked.
        m_fake.textureFormats = {DEV_FMT_R5G6B5, DEV_FMT_A1R5G5B5, DEV_FMT_A8R8G8B8};
        // Each missing code is in the list, so find never returns end and the erase always removes
        // one element.
        m_fake.textureFormats.erase(std::find(m_fake.textureFormats.begin(), m_fake.textureFormats.end(), c.missing));
        Make();
        EXPECT_FATAL(m_display->OpenResolution(640, 480, 32, 0), "DSP_Display::OpenResoultion()", c.message);
        delete m_display;
        m_display = nullptr;
    }
    // The optional ones only answer the support question.
    m_fake.textureFormats = {DEV_FMT_R5G6B5, DEV_FMT_A1R5G5B5, DEV_FMT_A8R8G8B8, DEV_FMT_DXT3};
    Open();
    // Types 0 to 8 are answered, 1 where the fake offers a matching format. Type 9 is past the
    // range and fatal.
    const s32 expected[9] = {0, 0, 1, 0, 0, 1, 1, 1, 0};
    for (s32 type = 0; type < 9; ++type)
        EXPECT_EQ(expected[type], m_display->IsTextureTypeSupported(type)) << type;
    EXPECT_FATAL(m_display->IsTextureTypeSupported(9), "DSP_Display::IsTextureTypeSupported()", "illegal type");
}

TEST_F(DisplayTest, DeviceWithoutStreamsIsNotUsable)
{
    // A device offering no vertex streams is rejected at OpenResolution, even though the display
    // itself was made.
    m_fake.caps.maxStreams = 0;
    Make();
    EXPECT_FATAL(m_display->OpenResolution(640, 480, 32, 0), "DSP_Display::OpenResolution()",
                 "the gfx card driver is not DX8 compliant");
}

// ---- render-state cache ----

TEST_F(DisplayTest, RepeatedRenderStateReachesTheDeviceOnce)
{
    // The fixture's Open leaves the call log empty, so every count below is only what these calls
    // sent.
    Open();
    m_display->SetRenderState(DSP_RS_SRCBLEND, DEV_BLEND_SRCALPHA);
    m_display->SetRenderState(DSP_RS_SRCBLEND, DEV_BLEND_SRCALPHA);
    m_display->SetRenderState(DSP_RS_DESTBLEND, DEV_BLEND_ZERO);  // the default already
    // Three calls and one device write. The repeated SRCBLEND matches the cache, and DESTBLEND
    // already holds its opening default of ZERO.
    EXPECT_EQ(1u, m_fake.Count("SetRenderState "));
    // The log records the device's state code and value as numbers, so this string is the one
    // SRCBLEND write.
    EXPECT_EQ(1u, m_fake.Count("SetRenderState 19 5"));
    const DSP_CacheCounters& counters = m_display->GetRenderStateCounters();
    EXPECT_EQ(3u, counters.calls);
    EXPECT_EQ(2u, counters.redundant);
    EXPECT_EQ(1u, counters.applied);

    // Depth testing on writes the z-buffer type, off writes 0.
    m_display->SetRenderState(DSP_RS_ZENABLE, 0);
    m_display->SetRenderState(DSP_RS_ZENABLE, 7);
    EXPECT_EQ(1u, m_fake.Count("SetRenderState 7 0"));
    EXPECT_EQ(1u, m_fake.Count("SetRenderState 7 1"));
    u32 value = 0;
    m_display->GetRenderState(DSP_RS_ZENABLE, &value);
    // The cache keeps the value given (7), not the one written to the device.
    EXPECT_EQ(7u, value);
}

TEST_F(DisplayTest, SetRenderStatesNeverTouchesTheFillMode)
{
    Open();
    // The fill mode is set alone first, so the block below has a non-default value to leave in
    // place.
    m_display->SetRenderState(DSP_RS_FILLMODE, DEV_FILL_WIREFRAME);
    // Entry DSP_RS_FILLMODE asks for solid here; the checks below show it is dropped.
    u32 block[DSP_RS_COUNT] = {1, DEV_FILL_SOLID, 0, 1, 5, 6, 1, 4, 64, 5, 0, 0, 0x80808080u};
    // Forget clears the log, so the count below sees only the block's writes.
    m_fake.Forget();
    m_display->SetRenderStates(block);
    // No write to the fill-mode state happens at all, not even a redundant one, while the block's
    // other entries do reach the device.
    EXPECT_EQ(0u, m_fake.Count("SetRenderState 8 "));
    EXPECT_EQ((u32)DEV_FILL_WIREFRAME, Device().renderStates[DEV_RS_FILLMODE]);
    EXPECT_EQ(0x80808080u, Device().renderStates[DEV_RS_TEXTUREFACTOR]);
    EXPECT_EQ(64u, Device().renderStates[DEV_RS_ALPHAREF]);
    u32 fill = 0;
    m_display->GetRenderState(DSP_RS_FILLMODE, &fill);
    EXPECT_EQ((u32)DEV_FILL_WIREFRAME, fill);
}

TEST_F(DisplayTest, CachedStatesLeaveTheDeviceWhereDirectWritesWould)
{
    Open();
    // Random blocks through the cache must end with the device holding exactly the last value
    // of every state, as if each had been written straight through.
    const u32 codes[DSP_RS_COUNT] = {
        DEV_RS_ZENABLE,        DEV_RS_FILLMODE, DEV_RS_ZWRITEENABLE, DEV_RS_ALPHATESTENABLE, DEV_RS_SRCBLEND,
        DEV_RS_DESTBLEND,      DEV_RS_CULLMODE, DEV_RS_ZFUNC,        DEV_RS_ALPHAREF,        DEV_RS_ALPHAFUNC,
        DEV_RS_SPECULARENABLE, DEV_RS_ZBIAS,    DEV_RS_TEXTUREFACTOR};
    MAT_Random random;
    // Starting from every state the device holds after opening, the map changes only where a block
    // writes, so the final comparison also catches stray writes to other states.
    std::map<u32, u32> expected = Device().renderStates;
    for (s32 round = 0; round < 200; ++round) {
        u32 block[DSP_RS_COUNT];
        // Values from 0 to 2 repeat often across rounds, which guarantees cache hits for the
        // redundant check at the end.
        for (u32& value : block)
            value = random.Next() % 3;
        m_display->SetRenderStates(block);
        for (s32 i = 0; i < DSP_RS_COUNT; ++i)
            if (i != DSP_RS_FILLMODE)
                expected[codes[i]] = i == DSP_RS_ZENABLE ? (block[i] ? 1u : 0u) : block[i];
        const s32 stage = (s32)(random.Next() % 8);
        const s32 entry = (s32)(random.Next() % 13);
        // Random stage-state writes between blocks must leave both the render-state cache and its
        // counters untouched.
        m_display->SetTextureStageState(stage, entry, (s32)(random.Next() % 4));
    }
    EXPECT_EQ(expected, Device().renderStates);
    const DSP_CacheCounters& counters = m_display->GetRenderStateCounters();
    // 200 rounds of 12 entries each (DSP_RS_COUNT less the fill mode) gives 2400 counted calls.
    // The fill-mode entry is not counted.
    EXPECT_EQ(200u * 12u, counters.calls);
    // Every counted call is either redundant or applied, never both and never neither.
    EXPECT_EQ(counters.calls, counters.redundant + counters.applied);
    // Applied calls match device writes one for one.
    EXPECT_EQ(counters.applied, m_fake.Count("SetRenderState "));
    EXPECT_GT(counters.redundant, 0u);
}

// ---- texture stages ----

TEST_F(DisplayTest, TextureBindsUnbindAndCount)
{
    Open();
    // The texture table has 16 ids, so ids 0 to 15 are legal and -1 means none.
    m_display->SetTextureCacheSize(16);
    m_display->Texture_Create(5, DSP_TEXTURE_A8R8G8B8, 3, 1);
    m_display->Texture_Create(6, DSP_TEXTURE_R5G6B5, 3, 1);
    // The fake hands out increasing handles, so id 5's texture is the one just below id 6's, which
    // is the largest.
    const DEV_Handle five = Device().textures.rbegin()->first - 1;
    m_fake.Forget();

    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 5);
    EXPECT_EQ(five, Device().stageTextures[0]);
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 5);  // redundant
    // The repeated bind of 5 reaches neither the device nor the bind counter.
    EXPECT_EQ(1u, m_display->GetFrameCounters().textureBinds);
    // A change unbinds the old texture first; -1 unbinds and still counts a bind.
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 6);
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, -1);
    EXPECT_EQ(0u, Device().stageTextures[0]);
    EXPECT_EQ(3u, m_display->GetFrameCounters().textureBinds);
    // Binding 5 on an empty stage is one call. Switching to 6 first sets 0, then the new handle.
    // -1 sends a single 0.
    const std::vector<std::string> expected = {"SetTexture 0 " + std::to_string(five), "SetTexture 0 0",
                                               "SetTexture 0 " + std::to_string(five + 1), "SetTexture 0 0"};
    EXPECT_EQ(expected, m_fake.Matching("SetTexture "));
    // An id without a texture binds nothing; ids outside the table are fatal.
    m_display->SetTextureStageState(1, DSP_TSS_TEXTURE, 9);
    EXPECT_EQ(0u, Device().stageTextures[1]);
    EXPECT_FATAL(m_display->SetTextureStageState(2, DSP_TSS_TEXTURE, -2), "DSP_Display::SetTextureStageState()",
                 "texture ID is out of range");
    EXPECT_FATAL(m_display->SetTextureStageState(2, DSP_TSS_TEXTURE, 16), "DSP_Display::SetTextureStageState()",
                 "texture ID is out of range");

    const DSP_CacheCounters& stage0 = m_display->GetTextureStageCounters(0);
    // Stage 0 alone: calls for 5, 5, 6 and -1 make 4; the second 5 is the only redundant one. The
    // stage-1 and stage-2 calls count on their own stages.
    EXPECT_EQ(4u, stage0.calls);
    EXPECT_EQ(1u, stage0.redundant);
    EXPECT_EQ(3u, stage0.applied);
}

TEST_F(DisplayTest, TextureOverrideIgnoresBindsUntilEnabled)
{
    Open();
    m_display->SetTextureCacheSize(16);
    m_display->Texture_Create(3, DSP_TEXTURE_A8R8G8B8, 2, 1);
    m_display->Texture_Create(5, DSP_TEXTURE_A8R8G8B8, 2, 1);
    m_display->SetTextureStageState(1, DSP_TSS_TEXTURE, 3);
    // Disabling unbinds what is already bound, here stage 1.
    m_display->DisableTextures();
    EXPECT_EQ(0u, Device().stageTextures[1]);
    m_fake.Forget();

    // While textures are disabled, a bind sends nothing to the device.
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 5);
    EXPECT_EQ(0u, m_fake.Count("SetTexture"));
    m_display->DisableTextures();  // already on: nothing
    EXPECT_EQ(0u, m_fake.Count("SetTexture"));

    m_display->EnableTextures();
    // Enabling sends nothing either; bindings made while disabled are not replayed.
    EXPECT_EQ(0u, m_fake.Count("SetTexture"));  // nothing is re-bound
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 5);
    // Binding 5 after enabling reaches the device, so the bind ignored while disabled was not
    // cached as done.
    EXPECT_EQ(Device().textures.rbegin()->first, Device().stageTextures[0]);
}

TEST_F(DisplayTest, StageDescriptorsAndTheDisableShortcut)
{
    Open();
    m_display->SetTextureCacheSize(4);
    // The 14 entries follow the DSP_TSS order; the last, -1, asks for no texture.
    const s32 descriptor[DSP_TSS_COUNT] = {DEV_TOP_SELECTARG2,
                                           DEV_TA_DIFFUSE,
                                           DEV_TA_TEXTURE,
                                           DEV_TOP_SELECTARG2,
                                           DEV_TA_DIFFUSE,
                                           DEV_TA_TEXTURE,
                                           1,
                                           DEV_TADDRESS_CLAMP,
                                           DEV_TADDRESS_CLAMP,
                                           DEV_TEXF_LINEAR,
                                           DEV_TEXF_LINEAR,
                                           DEV_TEXF_POINT,
                                           0,
                                           -1};
    m_display->SetTextureStageStates(1, descriptor);
    // Only the four entries that differ from stage 1's opening defaults reach the device. The -1
    // texture matches the empty stage and sends nothing.
    const std::vector<std::string> expected = {"SetTextureStageState 1 1 3", "SetTextureStageState 1 4 3",
                                               "SetTextureStageState 1 13 3", "SetTextureStageState 1 14 3"};
    EXPECT_EQ(expected, m_fake.calls);
    m_fake.Forget();
    // A null descriptor is the shortcut that disables the stage with a single state write.
    m_display->SetTextureStageStates(1, nullptr);
    EXPECT_EQ(std::vector<std::string>{"SetTextureStageState 1 1 1"}, m_fake.calls);
    // Stages run from 0 to 7, so stage 8 is fatal.
    EXPECT_FATAL(m_display->SetTextureStageState(8, 0, 1), "DSP_Display::SetTextureStageState()", "illegal stage");
}

// ---- drawing ----

TEST_F(DisplayTest, TrianglesAreCountedPerMode)
{
    Open();
    s32 vb = 0, ib = 0;
    m_display->VertexBuffer_Create(&vb, 0, 400);
    // The third argument 0 makes 16-bit entries; 32-bit entries are refused, as the error test
    // below shows.
    m_display->IndexBuffer_Create(&ib, 0, 0, 400);
    struct Case
    {
        s32 mode;
        s32 indices;
        u32 triangles;
        u32 type;
        u32 primitives;
    };
    // Triangles and primitives from 300 indices. List: 300 / 3 = 100. Strip and fan: 300 - 2 =
    // 298. Lines count no triangles but still draw primitives: a list 300 / 2 = 150, a strip 300 -
    // 1 = 299. Zero indices draw nothing.
    const Case cases[] = {
        {0, 300, 100, DEV_PT_TRIANGLELIST, 100}, {1, 300, 298, DEV_PT_TRIANGLESTRIP, 298},
        {2, 300, 298, DEV_PT_TRIANGLEFAN, 298},  {3, 300, 0, DEV_PT_LINELIST, 150},
        {4, 300, 0, DEV_PT_LINESTRIP, 299},      {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // GetFrameCounters returns a reference, so assigning a fresh value resets the counters
        // between cases.
        m_display->GetFrameCounters() = DSP_FrameCounters();
        m_fake.Forget();
        m_display->DrawVertexArray(c.mode, ib, 0, c.indices, vb, 0, 0, 400);
        EXPECT_EQ(c.triangles, m_display->GetFrameCounters().triangles);
        if (c.indices == 0) {
            EXPECT_EQ(0u, m_fake.Count("DrawIndexedPrimitive"));
        } else {
            // The logged fields are the primitive type, minimum index 0, 400 vertices, start 0,
            // then the primitive count.
            EXPECT_EQ(1u, m_fake.Count("DrawIndexedPrimitive " + std::to_string(c.type) + " 0 400 0 " +
                                       std::to_string(c.primitives)));
        }
    }
    // No vertices: nothing drawn, nothing counted.
    m_display->GetFrameCounters() = DSP_FrameCounters();
    // Three indices but no vertices: the draw is skipped and counts no triangles.
    m_display->DrawVertexArray(0, ib, 0, 3, vb, 0, 0, 0);
    EXPECT_EQ(0u, m_display->GetFrameCounters().triangles);
    // Modes run from 0 to 4, so 5 is fatal.
    EXPECT_FATAL(m_display->DrawVertexArray(5, ib, 0, 3, vb, 0, 0, 3), "DSP_Display::DrawVertexArray()",
                 "illegal mode");
}

TEST_F(DisplayTest, BuffersAreBoundOnlyWhenTheyChange)
{
    Open();
    s32 vb1 = 0, vb2 = 0, ib = 0;
    m_display->VertexBuffer_Create(&vb1, 0, 64);
    m_display->VertexBuffer_Create(&vb2, 0, 64);
    m_display->IndexBuffer_Create(&ib, 0, 0, 64);
    m_fake.Forget();
    m_display->DrawVertexArray(0, ib, 0, 6, vb1, 0, 0, 8);
    // The same buffers and the same base vertex are bound once across both draws; the different
    // start index needs no binding.
    m_display->DrawVertexArray(0, ib, 6, 6, vb1, 0, 0, 8);
    DSP_FrameCounters counters = m_display->GetFrameCounters();
    EXPECT_EQ(1u, counters.streamBinds);
    EXPECT_EQ(1u, counters.indexBufferBinds);
    // A different base vertex alone re-binds the indices, not the stream.
    m_display->DrawVertexArray(0, ib, 0, 6, vb1, 8, 0, 8);
    EXPECT_EQ(1u, m_display->GetFrameCounters().streamBinds);
    EXPECT_EQ(2u, m_display->GetFrameCounters().indexBufferBinds);
    EXPECT_EQ(8u, Device().baseVertexIndex);
    // Another vertex buffer re-binds the stream only.
    m_display->DrawVertexArray(0, ib, 0, 6, vb2, 8, 0, 8);
    EXPECT_EQ(2u, m_display->GetFrameCounters().streamBinds);
    EXPECT_EQ(2u, m_display->GetFrameCounters().indexBufferBinds);
    EXPECT_EQ(2u, m_fake.Count("SetStreamSource 0 "));
    // The stream is bound with a 40-byte stride, the vertex size behind the shared buffer's byte
    // count.
    EXPECT_EQ(1u, m_fake.Count("SetStreamSource 0 " + std::to_string(Device().stream) + " 40"));

    // Destroying a bound buffer unbinds it first, so the next draw binds again.
    m_display->VertexBuffer_Destroy(vb2);
    m_display->IndexBuffer_Destroy(ib);
    EXPECT_EQ(0u, Device().stream);
    EXPECT_EQ(0u, Device().indices);
}

TEST_F(DisplayTest, DrawRangesOutsideTheBuffersAreRefused)
{
    Open();
    s32 vb = 0, ib = 0;
    // 10 vertices and 12 indices set the limits the cases below cross.
    m_display->VertexBuffer_Create(&vb, 0, 10);
    m_display->IndexBuffer_Create(&ib, 0, 0, 12);
    m_fake.Forget();
    struct Case
    {
        s32 ib, start, count, vb, base, minIndex, vertices;
    };
    // Each case is checked against those limits. Start 9 plus 6 gives 15 past 12 indices. Base 4,
    // minimum 2 and 5 vertices give 11 past 10. Vertex id 600 is outside the table; index id 77
    // was never made.
    const Case cases[] = {
        {ib, 9, 6, vb, 0, 0, 10},                            // indices past the end
        {ib, -3, 6, vb, 0, 0, 10},                           // before the start
        {ib, 0, 6, vb, 0, 0, 11},                            // vertices past the end
        {ib, 0, 6, vb, 4, 2, 5},                             // base + minimum index + count past the end
        {ib, 0, 6, vb, -1, 0, 5},  {ib, 0, 6, 0, 0, 0, 5},   // no vertex buffer
        {ib, 0, 6, 600, 0, 0, 5},  {77, 0, 6, vb, 0, 0, 5},  // an index buffer that does not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Each bad range ends in the invalid-call error before anything reaches the device.
        EXPECT_D3D_ERROR(m_display->DrawVertexArray(0, c.ib, c.start, c.count, c.vb, c.base, c.minIndex, c.vertices),
                         "D3DERR_INVALIDCALL");
    }
    EXPECT_EQ(0u, m_fake.Count("DrawIndexedPrimitive"));
    // Indices 6 + 6 = 12 and vertices 4 + 1 + 5 = 10 land exactly on both ends, and that draw goes
    // through.
    m_display->DrawVertexArray(0, ib, 6, 6, vb, 4, 1, 5);  // exactly up to both ends
    EXPECT_EQ(1u, m_fake.Count("DrawIndexedPrimitive"));
}

// ---- buffers ----

TEST_F(DisplayTest, LocksAddressTheirRangeAndOutOfRangeLocksFail)
{
    Open();
    s32 vb = 0, ib = 0;
    m_display->VertexBuffer_Create(&vb, 1, 100);
    m_display->IndexBuffer_Create(&ib, 0, 0, 50);
    const DEV_NullBuffer& vertices = Device().vertexBuffers.rbegin()->second;
    // Type 1 makes a dynamic, write-only buffer in the default pool. The static index buffer is
    // write-only in the managed pool.
    EXPECT_EQ((u32)(DEV_USAGE_DYNAMIC | DEV_USAGE_WRITEONLY), vertices.usage);
    EXPECT_EQ((u32)DEV_POOL_DEFAULT, vertices.pool);
    EXPECT_EQ((u32)DEV_USAGE_WRITEONLY, Device().indexBuffers.rbegin()->second.usage);
    EXPECT_EQ((u32)DEV_POOL_MANAGED, Device().indexBuffers.rbegin()->second.pool);
    m_fake.Forget();

    void* data = nullptr;
    m_display->VertexBuffer_Lock(vb, 1, &data, 10, 5);
    // Offsets are in vertices. 10 times 40 bytes puts the pointer 400 bytes into the buffer's
    // memory.
    EXPECT_EQ(vertices.data + 400, data);
    m_display->VertexBuffer_Unlock(vb);
    m_display->IndexBuffer_Lock(ib, 2, &data, 3, 4);
    m_display->IndexBuffer_Unlock(ib);
    const std::vector<std::string> locks = m_fake.Matching("Lock");
    ASSERT_EQ(2u, locks.size());
    EXPECT_NE(std::string::npos, locks[0].find(" 400 200 0x2800"));  // discard + no system lock
    // Index offsets are entries of 2 bytes: start 3 gives byte 6, and 4 entries give 8 bytes.
    EXPECT_NE(std::string::npos, locks[1].find(" 6 8 0x1800"));      // no-overwrite + no system lock

    m_fake.Forget();
    // 96 + 5 = 101 runs past the 100 vertices. The lock fails without reaching the device, and it
    // nulls the out pointer.
    EXPECT_D3D_ERROR(m_display->VertexBuffer_Lock(vb, 0, &data, 96, 5), "D3DERR_INVALIDCALL");
    EXPECT_EQ(nullptr, data);
    EXPECT_D3D_ERROR(m_display->VertexBuffer_Lock(vb, 0, &data, -1, 5), "D3DERR_INVALIDCALL");
    // 51 entries overrun the 50 made, so the lock fails the same way.
    EXPECT_D3D_ERROR(m_display->IndexBuffer_Lock(ib, 0, &data, 0, 51), "D3DERR_INVALIDCALL");
    EXPECT_EQ(0u, m_fake.Count("Lock"));
}

TEST_F(DisplayTest, BufferIdErrorsHaveTheirTexts)
{
    Open();
    s32 id = 0;
    void* data = nullptr;
    // Vertex buffer types are 0 (static) and 1 (dynamic), so 2 is fatal.
    EXPECT_FATAL(m_display->VertexBuffer_Create(&id, 2, 10), "DSP_Display::VertexBuffer_Create()", "illegal type");
    EXPECT_FATAL(m_display->IndexBuffer_Create(&id, 0, 1, 10), "DSP_Display::IndexBuffer_Create()",
                 "32bit index buffers currently not supported");
    EXPECT_FATAL(m_display->IndexBuffer_Create(&id, 0, 2, 10), "DSP_Display::IndexBuffer_Create()",
                 "illegal entrytype");
    // 513 is outside the table, while 7 is inside it but empty; the two cases give different
    // texts.
    EXPECT_FATAL(m_display->VertexBuffer_Destroy(513), "DSP_Display::VertexBuffer_Destroy()", "ID is out of range");
    EXPECT_FATAL(m_display->VertexBuffer_Destroy(7), "DSP_Display::VertexBuffer_Destroy()",
                 "ID specified no valid vertexbuffer");
    EXPECT_FATAL(m_display->IndexBuffer_Destroy(-1), "DSP_Display::IndexBuffer_Destroy()", "ID is out of range");
    EXPECT_FATAL(m_display->IndexBuffer_Destroy(7), "DSP_Display::IndexBuffer_Destroy()",
                 "ID specified no valid IndexBuffer");
    // Id 0 names no buffer, and destroying it answers 0 without an error.
    EXPECT_EQ(0, m_display->VertexBuffer_Destroy(0));
    EXPECT_EQ(0, m_display->IndexBuffer_Destroy(0));
    // For a lock, id 0 is illegal rather than ignored.
    EXPECT_FATAL(m_display->VertexBuffer_Lock(0, 0, &data, 0, 1), "DSP_Display::VertexBuffer_Lock()", "illegal ID");
    EXPECT_FATAL(m_display->VertexBuffer_Lock(7, 0, &data, 0, 1), "DSP_Display::VertexBuffer_Lock()",
                 "vb has not been created");
    // Lock types run from 0 to 2 (plain, discard, no-overwrite), so 3 is fatal, and -1 for indices
    // below.
    EXPECT_FATAL(m_display->VertexBuffer_Lock(1, 3, &data, 0, 1), "DSP_Display::VertexBuffer_Lock()",
                 "illegal lock type");
    EXPECT_FATAL(m_display->VertexBuffer_Unlock(600), "DSP_Display::VertexBuffer_Lock()", "illegal vb ID");
    EXPECT_FATAL(m_display->VertexBuffer_Unlock(7), "DSP_Display::VertexBuffer_Lock()", "vb has not been created");
    EXPECT_FATAL(m_display->IndexBuffer_Lock(1025, 0, &data, 0, 1), "DSP_Display::IndexBuffer_Lock()", "illegal ID");
    EXPECT_FATAL(m_display->IndexBuffer_Lock(7, 0, &data, 0, 1), "DSP_Display::IndexBuffer_Lock()",
                 "ib has not been created");
    EXPECT_FATAL(m_display->IndexBuffer_Lock(1, -1, &data, 0, 1), "DSP_Display::IndexBuffer_Lock()",
                 "illegal lock type");
}

TEST_F(DisplayTest, SlotLimitsAreFatalOverflows)
{
    Open();
    s32 id = 0;
    // The shared dynamic buffers hold slot 1 of each table.
    for (s32 i = 2; i <= DSP_NUM_VERTEXBUFFERS; ++i) {
        m_display->VertexBuffer_Create(&id, 0, 1);
        ASSERT_EQ(i, id);
    }
    EXPECT_FATAL(m_display->VertexBuffer_Create(&id, 0, 1), "DSP_Display::VertexBuffer_Create()", "overflow");
    for (s32 i = 2; i <= DSP_NUM_INDEXBUFFERS; ++i) {
        m_display->IndexBuffer_Create(&id, 0, 0, 1);
        ASSERT_EQ(i, id);
    }
    EXPECT_FATAL(m_display->IndexBuffer_Create(&id, 0, 0, 1), "DSP_Display::IndexBuffer_Create()", "overflow");
    // No shader is shared, so shader ids start at 1.
    for (s32 i = 1; i <= DSP_NUM_VERTEXSHADERS; ++i) {
        m_display->VertexShader_CreateFromFile(&id, "void VS_Main() {}");
        ASSERT_EQ(i, id);
    }
    EXPECT_FATAL(m_display->VertexShader_CreateFromFile(&id, "void VS_Main() {}"),
                 "DSP_Display::VertexShader_CreateFromFile()", "overflow");
    for (s32 i = 1; i <= DSP_NUM_PIXELSHADERS; ++i) {
        m_display->PixelShader_CreateFromMemory(&id, "vec4 PS_Main() { return t0; }");
        ASSERT_EQ(i, id);
    }
    EXPECT_FATAL(m_display->PixelShader_CreateFromMemory(&id, "vec4 PS_Main() { return t0; }"),
                 "DSP_Display::PixelShader_CreateFromMemory()", "overflow");

    // A freed slot is the next one taken.
    m_display->VertexBuffer_Destroy(300);
    m_display->VertexBuffer_Create(&id, 1, 1);
    EXPECT_EQ(300, id);
}

TEST_F(DisplayTest, TouchAllLocksEveryBufferEightTimes)
{
    Open();
    s32 vb = 0;
    m_display->VertexBuffer_Create(&vb, 0, 10);
    m_fake.Forget();
    // The shared buffer comes first among the fake's handles, the one just made last.
    m_display->VertexBuffer_TouchAll();
    // The shared dynamic buffer with discard, the static one plainly.
    EXPECT_EQ(8u, m_fake.Count("LockVertexBuffer " + std::to_string(Device().vertexBuffers.begin()->first) +
                               " 0 167772160 0x2000"));
    EXPECT_EQ(
        8u, m_fake.Count("LockVertexBuffer " + std::to_string(Device().vertexBuffers.rbegin()->first) + " 0 400 0x0"));
    EXPECT_EQ(16u, m_fake.Count("UnlockVertexBuffer"));
    m_fake.Forget();
    m_display->IndexBuffer_TouchAll();
    // Only the shared index buffer exists, so touching all index buffers gives 8 locks.
    EXPECT_EQ(8u, m_fake.Count("LockIndexBuffer"));
    EXPECT_EQ(8u, m_fake.Count("UnlockIndexBuffer"));
}

// ---- shaders ----

TEST_F(DisplayTest, ShaderSelectionIsCachedAndCounted)
{
    Open();
    s32 vs1 = 0, vs2 = 0, ps = 0;
    m_display->VertexShader_CreateFromFile(&vs1, "a");
    m_display->VertexShader_CreateFromFile(&vs2, "b");
    m_display->PixelShader_CreateFromMemory(&ps, "c");
    EXPECT_EQ(2u, m_fake.Count("CreateVertexShader 0x0 "));  // hardware vertex processing: no usage flag
    m_fake.Forget();

    // For vertex shaders, the repeat of vs1 is redundant, and the switch to vs2 is the second
    // device call.
    m_display->VertexShader_Set(vs1);
    m_display->VertexShader_Set(vs1);
    m_display->VertexShader_Set(vs2);
    // Nothing is selected after opening, so selecting 0 is redundant. The repeat of ps is the
    // second redundant call; 4 calls in all.
    m_display->PixelShader_Set(0);  // none is selected already
    m_display->PixelShader_Set(ps);
    m_display->PixelShader_Set(ps);
    m_display->PixelShader_Set(0);
    EXPECT_EQ(2u, m_fake.Count("SetVertexShader"));
    EXPECT_EQ(2u, m_fake.Count("SetPixelShader"));
    EXPECT_EQ(2u, m_display->GetFrameCounters().vertexShaderChanges);
    EXPECT_EQ(2u, m_display->GetFrameCounters().pixelShaderChanges);
    EXPECT_EQ(1u, m_display->GetVertexShaderCounters().redundant);
    EXPECT_EQ(2u, m_display->GetPixelShaderCounters().redundant);
    EXPECT_EQ(4u, m_display->GetPixelShaderCounters().calls);

    // Destroying the selected shader forgets it, so selecting the id again reaches the device.
    m_display->VertexShader_Destroy(vs2);
    EXPECT_FATAL(m_display->VertexShader_Set(vs2), "DSP_Display::VertexShader_Set()", "vertex shader not created");
    // The freed slot is taken again, so vs2 keeps its number.
    m_display->VertexShader_CreateFromFile(&vs2, "b");
    m_fake.Forget();
    m_display->VertexShader_Set(vs2);
    EXPECT_EQ(1u, m_fake.Count("SetVertexShader"));
    m_display->PixelShader_Set(ps);
    m_fake.Forget();
    // Destroying the selected pixel shader also deselects it on the device.
    m_display->PixelShader_Destroy(ps);
    EXPECT_EQ(1u, m_fake.Count("SetPixelShader 0"));

    EXPECT_FATAL(m_display->VertexShader_Set(129), "DSP_Display::VertexShader_Set()", "ID is out of range");
    EXPECT_FATAL(m_display->VertexShader_Destroy(50), "DSP_Display::VertexShader_Destroy()",
                 "vertex shader not created");
    EXPECT_FATAL(m_display->PixelShader_Destroy(65), "DSP_Display::PixelShader_Destroy()", "ID is out of range");
    // ps was destroyed above, so destroying it again is fatal.
    EXPECT_FATAL(m_display->PixelShader_Destroy(ps), "DSP_Display::PixelShader_Destroy()", "vertex shader not created");
    EXPECT_FATAL(m_display->PixelShader_Set(3), "DSP_Display::PixelShader_Set()", "vertex shader not created");
}

TEST_F(DisplayTest, ShadersNeedADeviceAndPixelShadersItsSupport)
{
    Make();
    s32 id = 9;
    // Shaders are device objects, so creating one before OpenResolution is fatal.
    EXPECT_FATAL(m_display->VertexShader_CreateFromFile(&id, "a"), "DSP_Display::VertexShader_CreateFromFile()",
                 "no device available, call OpenResolution()");
    EXPECT_FATAL(m_display->PixelShader_CreateFromMemory(&id, "a"), "DSP_Display::PixelShader_CreateFromMemory()",
                 "no device available, call OpenResolution()");
    delete m_display;
    m_display = nullptr;

    m_fake.caps.pixelShaderVersion = 0;
    m_fake.caps.devCaps = 0;  // and no hardware vertex processing
    Open();
    // With no pixel shader support, creation answers id 0 and makes nothing on the device.
    m_display->PixelShader_CreateFromMemory(&id, "a");
    EXPECT_EQ(0, id);
    EXPECT_EQ(0u, m_fake.Count("CreatePixelShader"));
    s32 major = -1, minor = -1;
    m_display->GetPixelShaderVersion(&major, &minor);
    EXPECT_EQ(0, major);
    EXPECT_EQ((u32)DEV_CREATE_SOFTWARE_VERTEXPROCESSING, Device().behavior);
    m_display->VertexShader_CreateFromFile(&id, "a");
    // Under software vertex processing the shader is created with a nonzero usage value, where
    // hardware processing used 0x0.
    EXPECT_EQ(1u, m_fake.Count("CreateVertexShader 0x10 "));
}

// ---- textures ----

TEST_F(DisplayTest, RecreatingATextureUnbindsItFromEveryStage)
{
    Open();
    m_display->SetTextureCacheSize(8);
    // The third argument is a power of two: 4 gives 16 x 16 here, 5 gives the 32 x 32 logged
    // below.
    m_display->Texture_Create(3, DSP_TEXTURE_A8R8G8B8, 4, 1);
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 3);
    m_display->SetTextureStageState(2, DSP_TSS_TEXTURE, 3);
    m_fake.Forget();

    // Recreating id 3 releases its old texture, so the device holds one texture, the 32 x 32 one
    // with 2 levels.
    m_display->Texture_Create(3, DSP_TEXTURE_R5G6B5, 5, 2);
    const DEV_Handle created = Device().textures.rbegin()->first;
    EXPECT_EQ(1u, Device().textures.size());
    EXPECT_EQ("CreateTexture 32 32 2 0 23 1 -> " + std::to_string(created), m_fake.calls.back());
    // The stages forgot the old texture: binding id 3 again reaches the device with the new one.
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 3);
    m_display->SetTextureStageState(2, DSP_TSS_TEXTURE, 3);
    EXPECT_EQ(created, Device().stageTextures[0]);
    EXPECT_EQ(created, Device().stageTextures[2]);

    // Destroying unbinds in the same way and empties the entry.
    m_display->Texture_Destroy(3);
    EXPECT_EQ(0u, Device().stageTextures[0]);
    EXPECT_EQ(0u, Device().stageTextures[2]);
    // Destroying empties the entry, so a second destroy finds no surface and is fatal.
    EXPECT_FATAL(m_display->Texture_Destroy(3), "DSP_Display::Texture_Destroy()", "no surface created");
}

TEST_F(DisplayTest, TextureCallsCheckTheirArguments)
{
    Open();
    void* bits = nullptr;
    s32 pitch = 0;
    // Without a texture table, flushing answers 1 rather than failing fatally.
    EXPECT_EQ(1, m_display->Texture_FlushTextures(0, 0));  // no table yet
    EXPECT_FATAL(m_display->RequestTexture(0, "x"), "DSP_Display::RequestTexture()", "no texturcache set");
    m_display->SetTextureCacheSize(8);
    // The table was set to 8 ids, so 8 is outside it.
    EXPECT_FATAL(m_display->Texture_Create(8, 7, 2, 1), "DSP_Display::Texture_Create()", "ID is out of range");
    EXPECT_FATAL(m_display->Texture_Create(0, 7, 2, 13), "DSP_Display::Texture_Create()",
                 "numofmiplevels is out of range");
    EXPECT_FATAL(m_display->Texture_Create(0, 9, 2, 1), "DSP_Display::Texture_Create()", "illegal type");
    // 12 asks for a 4096 x 4096 texture, which the fake device refuses with the invalid-call
    // error.
    EXPECT_D3D_ERROR(m_display->Texture_Create(0, 7, 12, 1), "D3DERR_INVALIDCALL");
    EXPECT_FATAL(m_display->Texture_Lock(-1, 0, &bits, &pitch), "DSP_Display::Texture_Lock()", "ID is out of range");
    EXPECT_FATAL(m_display->Texture_Lock(1, 0, &bits, &pitch), "DSP_Display::Texture_Lock()", "no surface created");
    EXPECT_FATAL(m_display->Texture_Unlock(1, 0), "DSP_Display::Texture_Unlock()", "no surface created");
    EXPECT_FATAL(m_display->Texture_Refresh(9, nullptr), "DSP_Display::Texture_Refresh()", "ID is out of range");
    // The range check insists that the minimum id stay below the maximum, so 5 to 4 is fatal.
    EXPECT_FATAL(m_display->Texture_FlushTextures(5, 4), "DSP_Display::Texture_FlushTextures()",
                 "minid must be lower than maxid");
    EXPECT_FATAL(m_display->Texture_FlushTextures(0, 8), "DSP_Display::Texture_FlushTextures()",
                 "maxid must be less than maxnumoftextures");
    EXPECT_FATAL(m_display->Texture_ReleaseTextureSurfaces(0, 8), "DSP_Display::Texture_ReleaseTextureSurfaces()",
                 "maxid must be less than maxnumoftextures");

    m_display->Texture_Create(1, DSP_TEXTURE_A4R4G4B4, 3, 1);
    // The texture has 1 level, so level 1 does not exist and the device refuses the lock.
    EXPECT_D3D_ERROR(m_display->Texture_Lock(1, 1, &bits, &pitch), "D3DERR_INVALIDCALL");
    m_display->Texture_Lock(1, 0, &bits, &pitch);
    // 8 pixels of 2 bytes each give a pitch of 16 bytes.
    EXPECT_EQ(16, pitch);
    m_display->Texture_Unlock(1, 0);
}

TEST_F(DisplayTest, FlushReleasesTheRangeAndForgetsBindingsWithoutTheDevice)
{
    Open();
    m_display->SetTextureCacheSize(8);
    for (s32 id = 0; id < 8; ++id)
        m_display->Texture_Create(id, DSP_TEXTURE_A1R5G5B5, 1, 1);
    m_display->SetTextureStageState(0, DSP_TSS_TEXTURE, 6);
    m_display->SetTextureStageState(1, DSP_TSS_TEXTURE, 1);
    m_fake.Forget();

    // The range is inclusive: ids 2 and 3 make two releases.
    m_display->Texture_ReleaseTextureSurfaces(2, 3);
    EXPECT_EQ(2u, m_fake.Count("ReleaseTexture"));
    // Flushing 5 and 6 releases two more, though id 6 is bound on stage 0, and sends no
    // SetTexture.
    m_display->Texture_FlushTextures(5, 6);
    EXPECT_EQ(4u, m_fake.Count("ReleaseTexture"));
    EXPECT_EQ(0u, m_fake.Count("SetTexture"));
    // Of 8 textures, 4 are gone and ids 0, 1, 4 and 7 remain.
    EXPECT_EQ(4u, Device().textures.size());
    // Both stages forgot their ids, so binding id 1 again reaches the device.
    m_display->SetTextureStageState(1, DSP_TSS_TEXTURE, 1);
    // Id 1 was never flushed, but stage 1 still forgot it, so binding it again reaches the device.
    EXPECT_EQ(1u, m_fake.Count("SetTexture 1 "));
    m_fake.Forget();
    // -1 to -1 covers the whole table and releases the 4 left.
    m_display->Texture_FlushTextures(-1, -1);
    EXPECT_EQ(4u, m_fake.Count("ReleaseTexture"));
    EXPECT_TRUE(Device().textures.empty());
}

TEST_F(DisplayTest, RefreshCopiesRowsAtThePitchAndNeverPastTheLevel)
{
    Open();
    m_display->SetTextureCacheSize(4);
    // Power 2 gives 4 x 4; 4 rows of 8 bytes hold 32 bytes, filled with 0 to 31.
    m_display->Texture_Create(0, DSP_TEXTURE_R5G6B5, 2, 1);  // 4 x 4, 8 bytes a row
    std::vector<u8> pixels(32);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (u8)i;
    EXPECT_EQ(0, m_display->Texture_Refresh(0, pixels.data()));
    const DEV_NullTexture& texture = Device().textures.begin()->second;
    EXPECT_EQ(pixels, texture.memory[0]);

    // A DXT1 level of 8 x 8 holds 32 bytes; the refresh copies what fits and no more.
    m_display->Texture_Create(1, DSP_TEXTURE_DXT1, 3, 1);
    std::vector<u8> block(8 * 2 / 8 * 8, 0xAB);
    EXPECT_EQ(0, m_display->Texture_Refresh(1, block.data()));
    // 8 x 8 in DXT1 is 2 x 2 blocks of 8 bytes, 32 bytes. The refresh leaves the level at that
    // size.
    EXPECT_EQ(32u, Device().textures.rbegin()->second.memory[0].size());

    // A picture smaller than the level (a texture file of another size than the picture drawn
    // for it) leaves the level alone instead of being read past its end.
    std::vector<u8> small(16, 0xCD);
    // With the byte count given, 16 bytes fall short of the 32-byte level. The refresh answers 1
    // and leaves the level as it was.
    EXPECT_EQ(1, m_display->Texture_Refresh(0, small.data(), small.size()));
    EXPECT_EQ(pixels, texture.memory[0]);
    EXPECT_EQ(0, m_display->Texture_Refresh(0, pixels.data(), pixels.size()));
}

TEST_F(DisplayTest, ReloadLoadsTheChosenLevelsAndPreloads)
{
    TST_TempDir dir;
    Open();
    m_display->SetTextureCacheSize(4);
    TST_WriteLevels(dir, "rock", {1, 2, 3}, 32);
    m_display->RequestTexture(2, "rock");
    m_fake.Forget();
    // -1 to -1 reloads the whole table; the fourth argument asks for mipmaps.
    EXPECT_EQ(0, m_display->Texture_ReloadTextures(-1, -1, 1 << 20, 1, 0));
    // Level 3 with its mips 2 and 1: three levels, each locked, filled and unlocked.
    ASSERT_EQ(1u, Device().textures.size());
    const DEV_NullTexture& texture = Device().textures.begin()->second;
    // The largest level written was 3, giving 8 x 8, with levels 2 and 1 below it.
    EXPECT_EQ(8u, texture.width);
    EXPECT_EQ(3u, texture.levels);
    EXPECT_EQ((u32)DEV_FMT_A8R8G8B8, texture.format);
    EXPECT_EQ(3u, m_fake.Count("LockRect"));
    EXPECT_EQ(3u, m_fake.Count("UnlockRect"));
    EXPECT_EQ(1u, m_fake.Count("PreLoad"));
    // memory[2] is the smallest level, 2 x 2, read from the file for level 1.
    EXPECT_NE(std::vector<u8>(texture.memory[2].size(), 0), texture.memory[2]);  // level 1 was read
    // Without mip-mapping one level.
    m_display->Texture_ReloadTextures(2, 2, 1 << 20, 0, 0);
    EXPECT_EQ(1u, Device().textures.begin()->second.levels);
}

// ---- frame and device loss ----

TEST_F(DisplayTest, ClearPicksTheStencilByTheDepthFormat)
{
    struct Case
    {
        std::vector<u32> depthFormats;
        const char* clear;
    };
    const Case cases[] = {
        {{DEV_FMT_D16}, "Clear 3 0x00000040 1 0"},   {{DEV_FMT_D24X8}, "Clear 3 0x00000040 1 0"},
        {{DEV_FMT_D24S8}, "Clear 7 0x00000040 1 0"}, {{DEV_FMT_D24X4S4}, "Clear 7 0x00000040 1 0"},
        {{DEV_FMT_D32}, "Clear 3 0x00000040 1 0"},
    };
    for (const Case& c : cases) {
        m_fake.depthFormats = c.depthFormats;
        Open();
        // Depth and target are cleared with flags 3; depth formats with stencil add the stencil
        // flag, making 7. With both flags 0, nothing is cleared but the call is still logged with
        // 0.
        m_display->Clear(1, 1, 0x40);
        m_display->Clear(0, 0, 0x40);
        const std::vector<std::string> expected = {c.clear, "Clear 0 0x00000040 1 0"};
        EXPECT_EQ(expected, m_fake.calls);
        delete m_display;
        m_display = nullptr;
    }
}

TEST_F(DisplayTest, AFrameSetsTheViewportAndPresents)
{
    Open();
    m_display->BeginScene();
    m_display->EndScene();
    m_display->Flip();
    // The viewport is set for the whole 640 x 480 screen before the scene begins.
    const std::vector<std::string> expected = {"SetViewport 0 0 640 480 0 1", "BeginScene", "EndScene", "Present"};
    EXPECT_EQ(expected, m_fake.calls);

    // Flip asks the device its cooperative level first and answers a lost device as that error.
    m_fake.results["TestCooperativeLevel"] = DEV_ERR_DEVICELOST;
    EXPECT_D3D_ERROR(m_display->Flip(), "D3DERR_DEVICELOST");
}

TEST_F(DisplayTest, DeviceLossKeepsIdsAndPausesForOneSecond)
{
    // The pause after a reset is timed by the ticks this clock controls, so the test decides when
    // the second passes.
    TST_ManualClock clock;  // the pause is on the real clock: it stands still until the test moves it
    Open();
    m_display->SetTextureCacheSize(4);
    m_display->Texture_Create(1, DSP_TEXTURE_A8R8G8B8, 2, 1);
    s32 dynamicVb = 0, staticVb = 0, dynamicIb = 0, vs = 0, ps = 0;
    m_display->VertexBuffer_Create(&dynamicVb, 1, 30);
    m_display->VertexBuffer_Create(&staticVb, 0, 30);
    m_display->IndexBuffer_Create(&dynamicIb, 1, 0, 30);
    m_display->VertexShader_CreateFromFile(&vs, "vertex program");
    m_display->PixelShader_CreateFromMemory(&ps, "pixel program");
    m_display->SetRenderState(DSP_RS_CULLMODE, DEV_CULL_NONE);
    m_display->VertexShader_Set(vs);
    m_display->DrawVertexArray(0, dynamicIb, 0, 3, dynamicVb, 0, 0, 3);
    const DEV_Handle staticHandle = Device().vertexBuffers.rbegin()->first;

    // Releasing answers 1; default-pool objects and shaders are dropped from the device.
    EXPECT_EQ(1, m_display->OS_ReleaseResources());
    // Default-pool buffers and shaders are gone from the device; managed ones stay.
    EXPECT_EQ(1u, Device().vertexBuffers.size());
    EXPECT_EQ(1u, Device().vertexBuffers.count(staticHandle));
    EXPECT_TRUE(Device().indexBuffers.empty());
    EXPECT_TRUE(Device().vertexShaders.empty());
    EXPECT_TRUE(Device().pixelShaders.empty());
    EXPECT_EQ(1u, Device().textures.size());

    m_fake.Forget();
    // Reset comes first. Three clears and presents of the same colour follow, and the managed
    // texture is preloaded once.
    EXPECT_EQ(1, m_display->OS_ReAllocateResources());
    EXPECT_EQ("Reset", m_fake.calls[0]);
    EXPECT_EQ(3u, m_fake.Count("Clear 3 0x10101010 1 0"));
    EXPECT_EQ(3u, m_fake.Count("Present"));
    EXPECT_EQ(1u, m_fake.Count("PreLoad"));
    // Three vertex buffers are back: shared, dynamic and static. Two index buffers: shared and
    // dynamic.
    EXPECT_EQ(3u, Device().vertexBuffers.size());  // the shared ones too
    EXPECT_EQ(2u, Device().indexBuffers.size());
    EXPECT_EQ(1u, Device().vertexShaders.size());
    // The vertex shader is rebuilt from the source the display kept under the same id.
    EXPECT_EQ("vertex program", Device().vertexShaders.begin()->second);
    EXPECT_EQ(1.0f, Device().constants[1][3]);
    // After the reset, both device and cache hold the opening default for culling, not the NONE
    // set before the loss.
    EXPECT_EQ((u32)DEV_CULL_CCW, Device().renderStates[DEV_RS_CULLMODE]);
    u32 cull = 0;
    m_display->GetRenderState(DSP_RS_CULLMODE, &cull);
    EXPECT_EQ((u32)DEV_CULL_CCW, cull);

    // Same ids, working again; but for one second nothing is cleared, drawn or shown.
    m_fake.Forget();
    void* data = nullptr;
    // The released ids work again as soon as the resources are back: locks and shader selections
    // reach the device.
    m_display->VertexBuffer_Lock(dynamicVb, 1, &data, 0, 30);
    EXPECT_NE(nullptr, data);
    m_display->VertexBuffer_Unlock(dynamicVb);
    m_display->VertexShader_Set(vs);
    EXPECT_EQ(1u, m_fake.Count("SetVertexShader"));
    m_display->PixelShader_Set(ps);
    EXPECT_EQ(1u, m_fake.Count("SetPixelShader"));
    // During the second after the reset, clearing, drawing and presenting reach the device as
    // nothing.
    m_display->Clear(1, 1, 0);
    m_display->DrawVertexArray(0, dynamicIb, 0, 3, dynamicVb, 0, 0, 3);
    m_display->Flip();
    EXPECT_EQ(0u, m_fake.Count("Clear"));
    EXPECT_EQ(0u, m_fake.Count("DrawIndexedPrimitive"));
    EXPECT_EQ(0u, m_fake.Count("Present"));

    clock.PassTicks((u64)OS_GetTickFrequency() * 2);
    // After two seconds the Flip ends the pause and presents. The Clear and the draw that follow
    // reach the device.
    m_display->Flip();
    m_display->Clear(1, 1, 0);
    m_display->DrawVertexArray(0, dynamicIb, 0, 3, dynamicVb, 0, 0, 3);
    EXPECT_EQ(1u, m_fake.Count("Present"));
    EXPECT_EQ(1u, m_fake.Count("Clear"));
    EXPECT_EQ(1u, m_fake.Count("DrawIndexedPrimitive"));
}

TEST_F(DisplayTest, DrawingStartsOneSecondOfRealTimeAfterTheResetWhateverTheClockDoes)
{
    // The menu has been open 20 s when the window loses the focus; 2 s later it gets it back, and
    // 0.2 s after that the clock is moved: a run sets it back to 0, or anything else moves it.
    // Only real time ends the pause: the first Flip one second after the reset. Until that Flip
    // the display says that it does not draw.
    struct Case
    {
        const char* name;
        bool moved;
        f64 clock;
    };
    const Case cases[] = {
        {"left alone", false, 0.0},
        {"set back as a run does", true, 0.0},
        {"set forward", true, 1000.0},
    };
    TST_ManualClock clock;
    Open();
    s32 vb = 0, ib = 0;
    m_display->VertexBuffer_Create(&vb, 1, 3);
    m_display->IndexBuffer_Create(&ib, 1, 0, 3);
    // Ticks in one second, the unit for stepping the clock below.
    const u64 second = (u64)OS_GetTickFrequency();
    // One frame: whether the display said it draws, what reached the device (clears, draws,
    // presents) and the triangles counted.
    auto frame = [&] {
        m_fake.Forget();
        m_display->GetFrameCounters().triangles = 0;
        // IsDrawing is read before the frame's calls, so it reports the state the frame starts in.
        const size_t drawing = m_display->IsDrawing();
        m_display->Clear(1, 1, 0);
        m_display->DrawVertexArray(0, ib, 0, 3, vb, 0, 0, 3);
        m_display->Flip();
        return std::vector<size_t>{drawing, m_fake.Count("Clear"), m_fake.Count("DrawIndexedPrimitive"),
                                   m_fake.Count("Present"), m_display->GetFrameCounters().triangles};
    };
    // Nothing at all; the Flip that ends the pause presents but nothing was drawn before it; a
    // whole frame with one triangle.
    const std::vector<size_t> nothing = {0, 0, 0, 0, 0}, shownOnly = {0, 0, 0, 1, 0}, drawn = {1, 1, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts at 20 s, and the previous case has left the display drawing.
        clock.Set(20.0);
        // What the shell does: freeze the clock and release; put the clock back and reallocate.
        const s64 frozen = OS_GetTicks();
        m_display->OS_ReleaseResources();
        clock.PassTicks(2 * second);
        OS_SetTicks(frozen);
        m_display->OS_ReAllocateResources();

        clock.PassTicks(second / 5);
        // Setting the clock here is the only difference between cases, and all three expect the
        // same frames.
        if (c.moved)
            clock.Set(c.clock);
        EXPECT_EQ(nothing, frame());
        // 1/5 of a second plus this step gives one tick short of a second since the reset, so
        // still nothing.
        clock.PassTicks(second - second / 5 - 1);  // one tick short of the second
        EXPECT_EQ(nothing, frame());
        clock.PassTicks(1);
        // At exactly one second the frame still begins paused, so clear and draw are dropped. Its
        // Flip both presents and ends the pause.
        EXPECT_EQ(shownOnly, frame());  // this Flip ends the pause
        EXPECT_EQ(drawn, frame());
    }
}

TEST_F(DisplayTest, CloseReleasesEverythingButKeepsTheTextureTable)
{
    Open();
    m_display->SetTextureCacheSize(4);
    m_display->Texture_Create(1, DSP_TEXTURE_A8R8G8B8, 2, 1);
    s32 id = 0;
    m_display->VertexBuffer_Create(&id, 0, 3);
    m_display->VertexShader_CreateFromFile(&id, "v");
    // Closing releases every device object, and the device itself last.
    EXPECT_EQ(0, m_display->CloseResolution());
    EXPECT_EQ(0, m_display->HasDevice());
    EXPECT_EQ("Release device", m_fake.calls.back());
    // The texture table keeps its 4 ids across the close.
    EXPECT_EQ(4, m_display->GetTextureTableSize());
    // Reopening starts with empty slots again.
    EXPECT_EQ(0, m_display->OpenResolution(640, 480, 32, 0));
    m_display->VertexBuffer_Create(&id, 0, 3);
    // The shared vertex buffer takes slot 1 again on reopening, so the first new one is 2. Shader
    // ids start at 1 again.
    EXPECT_EQ(2, id);
    m_display->VertexShader_CreateFromFile(&id, "v");
    EXPECT_EQ(1, id);
}

// The window inactive, its dynamic buffers released: the resolution closed then (the display
// deleted by the program's end) releases every buffer that still exists once, and nothing twice;
// a released dynamic buffer's id is still its own until then, and destroying it frees its slot.
TEST_F(DisplayTest, CloseWhileTheResourcesAreReleasedReleasesWhatIsLeftOnce)
{
    Open();
    s32 dynamicVb = 0, staticVb = 0, dynamicIb = 0, staticIb = 0, destroyedVb = 0, destroyedIb = 0;
    m_display->VertexBuffer_Create(&dynamicVb, 1, 30);
    m_display->VertexBuffer_Create(&staticVb, 0, 30);
    m_display->VertexBuffer_Create(&destroyedVb, 1, 30);
    m_display->IndexBuffer_Create(&dynamicIb, 1, 0, 30);
    m_display->IndexBuffer_Create(&staticIb, 0, 0, 30);
    m_display->IndexBuffer_Create(&destroyedIb, 1, 0, 30);
    // Drawing binds the two buffers to be destroyed, so the destroy below meets buffers that were
    // bound.
    m_display->DrawVertexArray(0, destroyedIb, 0, 3, destroyedVb, 0, 0, 3);  // bound when destroyed
    m_display->OS_ReleaseResources();

    m_fake.Forget();
    // Released dynamic buffers have nothing on the device. Destroying them answers 0 and sends no
    // Release, yet still frees their slots.
    EXPECT_EQ(0, m_display->VertexBuffer_Destroy(destroyedVb));
    EXPECT_EQ(0, m_display->IndexBuffer_Destroy(destroyedIb));
    EXPECT_EQ(0u, m_fake.Count("Release"));
    s32 againVb = 0, againIb = 0;
    m_display->VertexBuffer_Create(&againVb, 0, 3);
    // The freed slots are the ones taken next, so the new static buffers get the same ids.
    EXPECT_EQ(destroyedVb, againVb);
    m_display->IndexBuffer_Create(&againIb, 0, 0, 3);
    EXPECT_EQ(destroyedIb, againIb);
    // A slot that never held a buffer is no buffer's, as before.
    EXPECT_FATAL(m_display->VertexBuffer_Destroy(againVb + 1), "DSP_Display::VertexBuffer_Destroy()",
                 "ID specified no valid vertexbuffer");
    EXPECT_FATAL(m_display->IndexBuffer_Destroy(againIb + 1), "DSP_Display::IndexBuffer_Destroy()",
                 "ID specified no valid IndexBuffer");

    m_fake.Forget();
    EXPECT_EQ(0, m_display->CloseResolution());
    EXPECT_EQ(0, m_display->HasDevice());
    // The fake writes ERROR into its log for a wrong call, so none is seen while closing.
    EXPECT_EQ(0u, m_fake.Count("ERROR"));
    // The static ones and the two made since; the released dynamic ones, the shared pair among
    // them, have nothing left to release.
    EXPECT_EQ(2u, m_fake.Count("ReleaseVertexBuffer"));
    EXPECT_EQ(2u, m_fake.Count("ReleaseIndexBuffer"));
    EXPECT_EQ("Release device", m_fake.calls.back());
}

// ---- pictures ----

TEST_F(DisplayTest, ScreenshotNamesAndLayout)
{
    TST_TempDir dir;
    Open(640, 480, 32);
    struct Case
    {
        s32 number;
        const char* name;
    };
    // Numbers are padded with zeros to 5 digits. Longer numbers such as 123456 are written whole.
    const Case cases[] = {{7, "vurizezaza00007.tga"}, {123456, "vurizezaza123456.tga"}, {0, "vurizezaza00000.tga"}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, m_display->SaveScreenshot("vurizezaza", c.number));
        EXPECT_TRUE(dir.Exists(c.name)) << c.name;
    }
    const std::string file = dir.Read("vurizezaza00007.tga");
    // An 18-byte header, 640 x 480 pixels of 3 bytes (921600) and a 26-byte footer make 921644
    // bytes.
    ASSERT_EQ(18u + 640u * 480u * 3u + 26u, file.size());
    const std::string header("\0\0\x02\0\0\0\0\0\0\0\0\0\x80\x02\xE0\x01\x18\x20", 18);
    EXPECT_EQ(header, file.substr(0, 18));
    // The footer has two zero offsets, then the TGA 2.0 signature with its dot and terminating
    // zero.
    EXPECT_EQ(std::string("\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26), file.substr(file.size() - 26));
    // Pixels top row first, B, G, R: the fake's frame has B = x, G = y, R = x + y.
    const u8* pixels = (const u8*)file.data() + 18;
    // Pixel x = 3 of the top row: B = x = 3, G = y = 0.
    EXPECT_EQ(3, pixels[3 * 3 + 0]);
    EXPECT_EQ(0, pixels[3 * 3 + 1]);
    // Rows are 640 x 3 = 1920 bytes, so row two starts at byte 3840. There pixel 3 has R = 3 + 2 =
    // 5.
    const size_t rowTwo = 2 * 640 * 3;
    EXPECT_EQ(5, pixels[rowTwo + 3 * 3 + 2]);

    s32 width = 0, height = 0, size = 100;
    std::vector<u8> small(100);
    // A 100-byte buffer cannot hold the frame, so Export answers 1. Null pointers for the sizes
    // are fatal.
    EXPECT_EQ(1, m_display->Export(small.data(), &width, &height, &size));
    EXPECT_FATAL(m_display->Export(nullptr, nullptr, &height, &size), "DSP_Display::Export()", "illegal width pointer");
    EXPECT_FATAL(m_display->Export(nullptr, &width, nullptr, &size), "DSP_Display::Export()", "illegal height pointer");
    EXPECT_FATAL(m_display->Export(nullptr, &width, &height, nullptr), "DSP_Display::Export()",
                 "illegal depth pointer");
}

TEST(DisplayWriteTGATest, WritesThePixelsAsTheyAreAndAnswersOneEvenWhenTheFileCannotBeMade)
{
    TST_TempDir dir;
    const u8 pixels[6] = {1, 2, 3, 4, 5, 6};  // two pixels of B, G, R
    // The pixels are written in the order given, with no byte swapping. The answer is 1 here and
    // on failure alike.
    EXPECT_EQ(1, DSP_WriteTGA("two.tga", pixels, 2, 1));
    const std::string header("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x01\0\x18\x20", 18);
    EXPECT_EQ(header + std::string("\1\2\3\4\5\6", 6) + std::string("\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26),
              dir.Read("two.tga"));
    testing::internal::CaptureStderr();
    // A missing folder is not created. The failure is one line on standard error naming the file.
    EXPECT_EQ(1, DSP_WriteTGA("no such folder/two.tga", pixels, 2, 1));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("\"no such folder/two.tga\" cannot be created"));
    EXPECT_FALSE(dir.Exists("no such folder"));
}

TEST_F(DisplayTest, NoScreenshotInAWindow)
{
    TST_TempDir dir;
    Open(640, 480, 32, 0, 0);
    // In a window nothing is saved: the answer is 1, no file is made and the front buffer is never
    // read.
    EXPECT_EQ(1, m_display->SaveScreenshot("vurizezaza", 7));
    EXPECT_FALSE(dir.Exists("vurizezaza00007.tga"));
    s32 width = 0, height = 0, size = 0;
    EXPECT_EQ(1, m_display->Export(nullptr, &width, &height, &size));
    EXPECT_EQ(0u, m_fake.Count("GetFrontBuffer"));
}

TEST_F(DisplayTest, ScreenshotThatCannotBeCreatedAnswersTheFailure)
{
    TST_TempDir dir;
    Open(640, 480, 32);
    testing::internal::CaptureStderr();
    // The name's folder does not exist, so OpenWrite fails with its reason and nothing is written.
    EXPECT_EQ(1, m_display->SaveScreenshot("no such folder/vurizezaza", 7));
    EXPECT_EQ("OS_File::OpenWrite(): \"no such folder/vurizezaza00007.tga\" cannot be created: No such file or "
              "directory; nothing is written\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(dir.Exists("no such folder"));
    // The same number with no folder saves whole, so a failed attempt leaves nothing behind that
    // blocks the next.
    EXPECT_EQ(0, m_display->SaveScreenshot("vurizezaza", 7));  // the same frame, where it can go
}

TEST_F(DisplayTest, ScreenshotThatCannotBeWrittenWholeIsSaidOnceAndRemoved)
{
    Open(640, 480, 32);
    const TST_WriteFault& limit = TST_WRITE_FAULTS[0];  // a full disk fails the same way
    TST_TempDir dir;
    testing::internal::CaptureStderr();
    {
        // 100000 bytes holds the header and some rows but not the 921644 needed, so both writes
        // below are cut.
        TST_FileSizeLimit below(100000);  // the header and some rows fit
        EXPECT_EQ(1, m_display->SaveScreenshot("vurizezaza", 7));
        // A direct DSP_WriteTGA is cut the same way and gets its own single line.
        EXPECT_EQ(1, DSP_WriteTGA("vurizezaza00008.tga", std::vector<u8>(640 * 480 * 3).data(), 640, 480));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // Each cut file is reported once, at Close, with the fault's reason, and then removed.
    EXPECT_EQ(std::string("OS_File::Close(): \"vurizezaza00007.tga\" not fully written: ") + limit.reason +
                  "; the cut file is removed\nOS_File::Close(): \"vurizezaza00008.tga\" not fully written: " +
                  limit.reason + "; the cut file is removed\n",
              errors);
    EXPECT_FALSE(dir.Exists("vurizezaza00007.tga"));
    EXPECT_FALSE(dir.Exists("vurizezaza00008.tga"));
    // The program goes on: the next screenshot, where it fits, is whole.
    EXPECT_EQ(0, m_display->SaveScreenshot("vurizezaza", 9));
    EXPECT_EQ(18u + 640u * 480u * 3u + 26u, dir.Read("vurizezaza00009.tga").size());
}

// A screenshot never replaces what holds its name: a file (kept byte for byte), a pipe (never
// opened, so nothing waits on it) or a link to a device is passed over unsaid, and the shot takes
// the next free number, which the display answers. The search ends at the last number of all:
// past it nothing is tried, and one line says that the names were all taken.
TEST_F(DisplayTest, AScreenshotTakesTheNextFreeNumberAndReplacesNothing)
{
    Open(640, 480, 32);
    TST_TempDir dir;
    dir.Write("vurizezaza00007.tga", "an earlier shot");
    // A pipe under the next name; opening it for writing would wait, which the guard below
    // catches.
    ASSERT_EQ(0, mkfifo("vurizezaza00008.tga", 0600));
    TST_FullFile("vurizezaza00009.tga");
    testing::internal::CaptureStderr();
    s32 used = -1;
    {
        const TST_HangGuard guard(TST_OPEN_WAIT_SECONDS);
        // 7 is a file, 8 the pipe and 9 taken as well, so the shot goes to 10 without a word.
        EXPECT_EQ(0, m_display->SaveScreenshot("vurizezaza", 7, &used));
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(10, used);
    EXPECT_EQ(18u + 640u * 480u * 3u + 26u, dir.Read("vurizezaza00010.tga").size());
    EXPECT_EQ("an earlier shot", dir.Read("vurizezaza00007.tga"));

    dir.Write("vurizezaza2147483647.tga", "the last");
    testing::internal::CaptureStderr();
    // The last number is taken and no later one exists, so nothing is tried and the answer is 1.
    EXPECT_EQ(1, m_display->SaveScreenshot("vurizezaza", INT32_MAX, &used));
    EXPECT_EQ("OS_File::OpenWrite(): \"vurizezaza2147483647.tga\" to \"vurizezaza2147483647.tga\" are all taken; "
              "nothing is written\n",
              testing::internal::GetCapturedStderr());
    // With no number used, the answer is the one asked for.
    EXPECT_EQ(INT32_MAX, used);
    EXPECT_EQ("the last", dir.Read("vurizezaza2147483647.tga"));
}

// ---- results ----

// The codes as drivers return them, written out rather than taken from the device header, so
// a mistyped constant or a wrong row in the name table shows.
TEST(DisplayResultTest, CheckResultNamesRealCodes)
{
    struct Case
    {
        u32 code;
        const char* name;
    };
    const Case cases[] = {
        {0x88760868u, "D3DERR_DEVICELOST"},
        {0x88760869u, "D3DERR_DEVICENOTRESET"},
        {0x8876086Cu, "D3DERR_INVALIDCALL"},
        {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
        {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
        {0x80004005u, "E_FAIL"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x8876086Du, "UNKNOWN D3DERROR"},  // next to a known code
        {0x00000001u, "UNKNOWN D3DERROR"},  // success codes above zero too
    };
    // Zero is success and returns without a fatal error.
    DSP_Display::CheckResult(0, 5);
    for (const Case& c : cases)
        EXPECT_FATAL(DSP_Display::CheckResult((s32)c.code, 1234), "D3D Error",
                     (std::string(c.name) + " (1234)").c_str());
}

}  // namespace
