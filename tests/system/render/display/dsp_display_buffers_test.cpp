// The display's shared dynamic buffers on the GL device (headless, read back): after the
// touch that follows a scene's building, a part written at their far ends draws as written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gl_fixture.h"

namespace
{

// Position straight through (clip coordinates), diffuse from the vertex.
const char* s_passThrough = "void VS_Main()\n"
                            "{\n"
                            "    oPos = v0;\n"
                            "    oD0 = v2;\n"
                            "    oT0 = v3;\n"
                            "}\n";

class DisplayBuffersTest : public TST_GLTest
{
protected:
    // The resolution opened afresh (new shared buffers), drawing the vertex diffuse alone.
    void Reopen()
    {
        m_display->CloseResolution();
        ASSERT_EQ(0, m_display->OpenResolution(WIDTH, HEIGHT, 32, 0));
        s32 shader = 0;
        m_display->VertexShader_CreateFromFile(&shader, s_passThrough);
        m_display->VertexShader_Set(shader);
        m_display->SetTextureStageState(0, DSP_TSS_COLOROP, 2);  // select argument 1: diffuse
        m_display->SetTextureStageState(0, DSP_TSS_ALPHAOP, 2);
    }
};

TEST_F(DisplayBuffersTest, TheFarEndOfTheSharedBuffersDrawsAfterTheTouch)
{
    const s32 size = DSP_SHARED_BUFFER_SIZE;
    struct Case
    {
        const char* name;
        s32 lockType;  // 1 discard, 2 no-overwrite
        u32 whole;     // the lock takes the whole buffer, the part written at its end
        u32 color;
    };
    const Case cases[] = {
        {"discard of the last vertices", 1, 0, TST_Argb(0xFF, 0xFF, 0, 0)},
        {"no-overwrite of the last vertices", 2, 0, TST_Argb(0xFF, 0, 0xFF, 0)},
        {"discard of the whole buffer", 1, 1, TST_Argb(0xFF, 0, 0, 0xFF)},
    };
    const u16 quad[6] = {0, 1, 2, 0, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        m_display->VertexBuffer_TouchAll();
        m_display->IndexBuffer_TouchAll();
        const s32 vb = m_display->GetSharedVertexBuffer();
        const s32 ib = m_display->GetSharedIndexBuffer();
        const s32 first = c.whole ? 0 : size - 4;
        void* data = nullptr;
        m_display->VertexBuffer_Lock(vb, c.lockType, &data, first, size - first);
        ASSERT_NE(nullptr, data);
        memcpy((DSP_Vertex*)data + (size - 4 - first), TST_ScreenQuad(c.color).data(), 4 * sizeof(DSP_Vertex));
        m_display->VertexBuffer_Unlock(vb);
        const s32 firstIndex = c.whole ? 0 : size - 6;
        m_display->IndexBuffer_Lock(ib, c.lockType, &data, firstIndex, size - firstIndex);
        ASSERT_NE(nullptr, data);
        memcpy((u16*)data + (size - 6 - firstIndex), quad, sizeof(quad));
        m_display->IndexBuffer_Unlock(ib);

        Frame(TST_Argb(0, 0x40, 0x40, 0x40),
              [&] { m_display->DrawVertexArray(0, ib, size - 6, 6, vb, size - 4, 0, 4); });
        EXPECT_TRUE(TST_RgbNear(c.color & 0xFFFFFFu, Centre()));
        EXPECT_TRUE(TST_RgbNear(c.color & 0xFFFFFFu, Pixel(1, 1)));
    }
}

}  // namespace
