// Environment strip blocks fed arbitrary input: the strip loader reads the count and the
// records, then the strips are classified and one frame runs with a platform that supplies
// as many strips as were loaded, with boxes and materials from the input: the visibility
// refresh, the opaque and the transparent pass, the pre-pass and its pass, the light passes and
// the texture requests. Material responses of every group exist for the hashes the seeds use.
// The strips are released after every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/rendering/kelto_deferredshading.h"
#include "kelto/independent/rendering/kelto_environment_renderer.h"

namespace
{
const u32 FIRST_MATERIAL = 0x51A7B0E8u;

const uint8_t* s_pucInput = nullptr;
size_t s_uInputSize = 0;

f32 FloatAt(u32 uAt)
{
    u8 auc[4] = {0, 0, 0, 0};
    for (u32 u = 0; u < 4 && s_uInputSize; ++u)
        auc[u] = s_pucInput[(uAt + u) % s_uInputSize];
    f32 f = 0.0f;
    std::memcpy(&f, auc, 4);
    // Boxes the platform could hold: finite and within the level's reach.
    if (!(f > -1.0e6f && f < 1.0e6f))
        f = 0.0f;
    return f;
}

class FuzzPlatform : public Kelto_Environment_Platform
{
public:
    u32 GetNumberOfStrips() override { return m_uStrips; }
    void GetStripBox(u32 uStrip, Kelto_Bounding_Box& rxBox) override
    {
        const f32 x = FloatAt(uStrip * 12), y = FloatAt(uStrip * 12 + 4), z = FloatAt(uStrip * 12 + 8);
        rxBox = Kelto_Bounding_Box(x, x + 1.0f, y, y + 1.0f, z, z + 1.0f);
    }
    const Kelto_Environment_StripMaterial* GetStripMaterial(u32 uStrip, u32 uLayer) override
    {
        return (uStrip + uLayer) % 3 ? &m_xMaterial : nullptr;
    }
    bool BeginPass(u32) override { return true; }
    bool AcceptStrip(u32, const Kelto_MaterialResponse*, const Kelto_Environment_Strip&, u32 uIndex) override
    {
        return uIndex % 5 != 4;
    }
    bool BeginPrePass() override { return true; }
    bool BeginRenderClassOnePass() override { return true; }
    bool BeginLightStripPass(const Kelto_ShadowLight*, u32, bool) override { return true; }
    bool SetLightStripPhase(u32, u32, u32) override { return true; }
    bool IsBoxInViewFrustum(const Kelto_Bounding_Box& xBox) override { return xBox.MinX < 100.0f; }
    bool IsBoxUnoccluded(const Kelto_Bounding_Box& xBox) override { return xBox.MinY < 50.0f; }
    void SetTexturePriority(s32, u32) override {}

    u32 m_uStrips = 0;
    Kelto_Environment_StripMaterial m_xMaterial;
};
FuzzPlatform g_xPlatform;

u32 s_uFrame = 1;
u32 Frame() { return s_uFrame; }

std::vector<u8> Block(u32 uCount, u32 uMaterialStep)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << uCount;
        for (u32 u = 0; u < uCount; ++u)
        {
            const u32 auWords[16] = {u / 2, u / 3, u, u, 0, 0, FIRST_MATERIAL + (u * uMaterialStep) / uCount % 6, 0,
                                     u, u & 1, 0, 0, 0, 0, 0, 0};
            for (u32 w : auWords)
                s << w;
        }
    });
}

void WriteSeeds()
{
    kelto_fuzz::WriteSeed("empty", Block(0, 1));
    kelto_fuzz::WriteSeed("ordered", Block(12, 6));
    kelto_fuzz::WriteSeed("unordered", Block(9, 17));
    kelto_fuzz::WriteSeed("short", std::vector<u8>{40, 0, 0, 0, 1, 2, 3});
}

void MakeResponse(u32 uHash, u32 uTransparency, u32 uFlags, u32 uRenderClass, s32 iSlot3)
{
    Kelto_MaterialResponse* pxExisting = nullptr;
    Kelto_MaterialResponse* px = Kelto_MaterialResponse_System::CreateMaterialResponse(uHash, &pxExisting);
    if (!px)
        return;
    px->m_uModeA = uTransparency;
    px->m_uFlags = uFlags;
    px->m_uModeB = uRenderClass;
    px->m_aiTextureIndex[3] = iSlot3;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    Kelto_MaterialResponse_System::Initialise();
    // Groups 1 to 5 and a sorted response of render class 1; the sixth hash has none.
    MakeResponse(FIRST_MATERIAL + 0, 0, 0, 0, -1);
    MakeResponse(FIRST_MATERIAL + 1, 0, 0, 0, 3);
    MakeResponse(FIRST_MATERIAL + 2, 0, 1, 0, -1);
    MakeResponse(FIRST_MATERIAL + 3, 0, 0, 1, -1);
    MakeResponse(FIRST_MATERIAL + 4, 1, 0, 0, -1);
    for (u32 u = 0; u < 10; ++u)
        g_xPlatform.m_xMaterial.m_aiTexture[u] = (s32)u - 2;
    Kelto_Environment_Platform::Install(&g_xPlatform);
    Kelto_Environment_Renderer::SetFrameCounter(&Frame);
    Kelto_Environment_Renderer::CreateVisibilityTask();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    s_pucInput = pucData;
    s_uInputSize = uSize;
    // The platform's count is what the first word says, held to what a block of this size could carry.
    u32 uCount = 0;
    if (uSize >= 4)
        std::memcpy(&uCount, pucData, 4);
    g_xPlatform.m_uStrips = uCount < (u32)(uSize / 64 + 2) ? uCount : (u32)(uSize / 64 + 2);
    Kelto_Chunk_Memory_Stream xStream((u32)uSize, static_cast<const void*>(pucData));
    const bool bLoaded = Kelto_Environment_Renderer::LoadStrips(xStream);
    if (!bLoaded && Kelto_Environment_Renderer::GetNumberOfStrips() != 0)
        __builtin_trap();
    Kelto_Environment_Renderer::ClassifyStrips();
    ++s_uFrame;
    Kelto_Environment_Renderer::Update();
    Kelto_Environment_Renderer::RenderPass(0);
    Kelto_Environment_Renderer::RenderClassOneStrips();
    Kelto_Environment_Renderer::RenderPass(1);
    Kelto_Environment_Renderer::RenderPrePass();
    Kelto_Environment_Renderer::RenderPass(0);
    Kelto_Environment_Renderer::RequestStripTextures();
    Kelto_Photon xPhoton;
    Kelto_ShadowLight xLight(&xPhoton, 1.0f, 0.0f);
    for (u32 u = 0; u + 1 < uSize && u < 64; u += 2)
        xLight.AddStrip((u16)(pucData[u] | (pucData[u + 1] << 8)), (u16)(1u << (u % 6)));
    Kelto_Environment_Renderer::RenderStripsForLight(xLight, 0, 1);
    Kelto_Environment_Renderer::RenderStripsForLightAll(xLight, 0);
    for (u32 u = 0; u < 4; ++u)
    {
        volatile u32 uWord = Kelto_Environment_Renderer::GetStripWord3(u) + Kelto_Environment_Renderer::GetStripWord4(u);
        (void)uWord;
    }
    Kelto_Environment_Renderer::ReleaseStrips();
    return 0;
}
