/*
 * Loads a level's strip records, decides once per frame which strips can be seen, and draws them
 * in passes split by material. LoadStrips fills the array and builds the box tree. Update then
 * starts the visibility task, and the camera passes and the texture requests wait for that task
 * before they read its bytes. The group ranges are worked out by the first RenderPrePass or
 * RenderPass that finds them missing; the other walks depend on them and draw nothing while they
 * are empty. A pre-pass changes how the next RenderPass treats groups 2 and 3, so it has to come
 * before that pass. Drawing, boxes and visibility tests go through the installed platform object,
 * while the data lives in the file-local state s.
 */
#include "kelto/independent/rendering/kelto_environment_renderer.h"

#include <cstring>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/rendering/kelto_deferredshading.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
const int WORLD_RENDER_PROFILE = 27;
const u32 ENVIRONMENT_FLAG = 1;
const u32 TRANSPARENT_FLAG = 2;
const u32 RENDER_CLASS_ONE_FLAG = 7;
const u32 NO_HANDLE = 0xFFFFFFFFu;
const u8 VISIBLE = 255;
// Texture slots in the order of their streaming weight.
const u32 SLOT_PRIORITY_FACTOR[10] = {3, 2, 1, 4, 1, 1, 0, 1, 2, 2};
// The tree walk pops one node and pushes at most four, so the stack grows by at most three per
// level: 1, 4, 7 and so on. 256 entries therefore cover 85 levels of full nodes.
const u32 MAX_BVH_STACK = 256;

Kelto_Environment_Platform g_xDefaultPlatform;
// Never null, because Install puts the default object back when it is given null. Callers use it
// unchecked.
Kelto_Environment_Platform* g_pxPlatform = &g_xDefaultPlatform;

u32 TimersFrame() { return Kelto_Timers::GetFrameNumber(); }

// State shared by the static methods. While the visibility task runs it owns pucVisible,
// puRetestFrame and xRetestRandom, so other code has to wait for it before freeing or clearing
// them.
struct EnvironmentState
{
    Kelto_Environment_Strip* pxStrips = nullptr;
    // Count of decoded records in pxStrips. It comes from the stream, whereas
    // uNumStripsForVisibility comes from the platform. The two may differ, so the draw loops check
    // an index against both.
    u32 uNumberOfStrips = 0;
    u8* pucVisible = nullptr;
    u32 uNumStripsForVisibility = 0;
    Kelto_StaticBVH xBVH;
    // Four entries per tree node, found at node * 4 + child. Each holds the last frame in which
    // that child may skip the occlusion test.
    u32* puRetestFrame = nullptr;
    Kelto_Task_Function* pxVisibilityTask = nullptr;
    // The all-ones value stands for no frame yet, so that the next Update starts the task.
    u32 uLastVisibilityFrame = 0xFFFFFFFFu;
    // Index 0 is group 1, which has no start: it is the front of the array.
    u32 auCount[Kelto_Environment_Renderer::NUM_GROUPS] = {};
    // First strip of each group, -1 while the group is empty. The matching aiEnd is exclusive:
    // start 3 and end 5 mean strips 3 and 4.
    s32 aiStart[Kelto_Environment_Renderer::NUM_GROUPS] = {-1, -1, -1, -1, -1};
    s32 aiEnd[Kelto_Environment_Renderer::NUM_GROUPS] = {-1, -1, -1, -1, -1};
    bool bClassified = false;
    // Set by RenderPrePass and cleared when a RenderPass reaches its end. In between, group 2 is
    // drawn by RenderSecondGroup instead of the ordinary loop.
    bool bPrePassDrawn = false;
    Kelto_Environment_Renderer::FrameCounter pfnFrame = &TimersFrame;
    // The visibility task runs on a worker: the game's own generator stays the main thread's.
    Kelto_RandomGenerator xRetestRandom = Kelto_RandomGenerator(1);
};
EnvironmentState s;

// A set lowest flag bit overrides a nonzero mode, so such a material counts as not sorted.
// RenderPass uses the same test to keep its two passes apart.
bool IsSortedTransparent(const Kelto_MaterialResponse& xResponse)
{
    return xResponse.m_uModeA != 0 && (xResponse.m_uFlags & 1u) == 0;
}

// 1 to 5, or 0 without a response.
u32 GroupOfResponse(const Kelto_MaterialResponse* pxResponse)
{
    if (!pxResponse)
        return 0;
    // The order of the tests matters. A response with m_uModeB 1 goes to group 4 even if it would
    // also pass the sorted transparent test.
    const u32 uRenderClass = pxResponse->m_uModeB;
    if (uRenderClass == 1)
        return 4;
    if (IsSortedTransparent(*pxResponse))
        return 5;
    // A flagged response arrives here even with a nonzero m_uModeA, since IsSortedTransparent
    // turns it down.
    if (pxResponse->m_uFlags & 1u)
        return 3;
    // What remains is split by texture slot 3: without a texture there it is group 1, with one it
    // is group 2.
    return pxResponse->m_aiTextureIndex[3] == -1 ? 1 : 2;
}

// Takes group numbers 1 to 5 and does not check them. Before classification the counts are 0 and
// the starts -1, so the answer is false for each group.
bool InGroup(u32 uStrip, u32 uGroup)
{
    if (uGroup == 1)
        return uStrip < s.auCount[0];
    const s32 iStart = s.aiStart[uGroup - 1];
    return iStart >= 0 && (s32)uStrip >= iStart && (s32)uStrip < s.aiEnd[uGroup - 1];
}

// The range test comes first and also protects the pointer: with nothing loaded the count is 0 and
// pucVisible is null.
bool IsVisibleStrip(u32 uStrip) { return uStrip < s.uNumStripsForVisibility && s.pucVisible[uStrip] != 0; }

// The binds and lookups a walk skips while they repeat the previous strip's.
struct StripWalk
{
    // Starting from a value meant for no handle makes the first strip of a walk bind its buffers.
    // Each walk owns a fresh StripWalk, so no binding is assumed to survive from an earlier pass.
    u32 uFirstHandle = NO_HANDLE;
    u32 uSecondHandle = NO_HANDLE;
    u32 uMaterialHash = 0;
    // Needed besides the hash: uMaterialHash starts at 0, so a first strip with hash 0 would
    // otherwise look already resolved and get the null pointer.
    bool bLookedUp = false;
    Kelto_MaterialResponse* pxResponse = nullptr;
    // Handed by reference to the platform's draw calls, so whatever they store carries over from
    // strip to strip within one walk.
    u32 uCounterA = 0;
    u32 uCounterB = 0;

    void Bind(const Kelto_Environment_Strip& xStrip, u32 uMode)
    {
        if (xStrip.m_uSecondHandle != uSecondHandle)
        {
            uSecondHandle = xStrip.m_uSecondHandle;
            g_pxPlatform->BindStripBuffer(uSecondHandle);
        }
        if (xStrip.m_uFirstHandle != uFirstHandle)
        {
            uFirstHandle = xStrip.m_uFirstHandle;
            g_pxPlatform->BindStripStream(uFirstHandle, uMode);
        }
    }
    // A null result is remembered like any other, so a run of strips sharing an unknown material
    // costs one lookup.
    Kelto_MaterialResponse* Response(const Kelto_Environment_Strip& xStrip)
    {
        if (!bLookedUp || xStrip.m_uMaterialHash != uMaterialHash)
        {
            bLookedUp = true;
            uMaterialHash = xStrip.m_uMaterialHash;
            pxResponse = Kelto_MaterialResponse_System::GetMaterialResponse(uMaterialHash, true);
        }
        return pxResponse;
    }
    static Kelto_MaterialResponse* SecondResponse(const Kelto_Environment_Strip& xStrip)
    {
        // Hash 0 means the strip names no second material, and the default response stands in for
        // it.
        const u32 uHash = xStrip.m_uSecondMaterialHash ? xStrip.m_uSecondMaterialHash : KELTO_MATERIAL_RESPONSE_DEFAULT;
        return Kelto_MaterialResponse_System::GetMaterialResponse(uHash, true);
    }
};

// Feeds the platform's strip boxes to the tree builder. Item numbers are strip numbers, and
// UpdateVisibility uses the tree's leaf ranges directly as indices into pucVisible, which is why a
// reordering request is treated as an error.
class StripBoxSource : public Kelto_StaticBVH_ItemSource
{
public:
    explicit StripBoxSource(u32 uCount) : m_uCount(uCount) {}
    u32 GetNumberOfItems() const override { return m_uCount; }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override
    {
        g_pxPlatform->GetStripBox(uIndex, xOut);
    }
    void ReorderItems(const u32*) override { KELTO_ASSERT(false, "Code bug: we're not meant to be reordering this BVH"); }

private:
    u32 m_uCount;
};

// Does nothing until CreateVisibilityTask has run. Code that reads the visibility bytes for
// drawing, or frees them, calls this first.
void WaitForVisibility()
{
    if (s.pxVisibilityTask)
        s.pxVisibilityTask->WaitForCompletion();
}

// Builds the word byte by byte, so neither the alignment of the buffer nor the byte order of the
// machine matters: bytes 10 27 00 00 in hex give 0x2710, or 10000. The casts come before the
// shifts so that a top byte of 0x80 or more does not shift into the sign bit of an int.
u32 ReadWord(const u8* puc) { return (u32)puc[0] | ((u32)puc[1] << 8) | ((u32)puc[2] << 16) | ((u32)puc[3] << 24); }

// The caller must supply all 64 bytes. The sixteen words are assigned field by field, the last
// six, words 10 to 15, going to m_auUnusedB.
void DecodeStrip(const u8* puc, Kelto_Environment_Strip& rx)
{
    u32 au[16];
    for (u32 u = 0; u < 16; ++u)
        au[u] = ReadWord(puc + u * 4);
    rx.m_uFirstHandle = au[0];
    rx.m_uSecondHandle = au[1];
    rx.m_uWord3 = au[2];
    rx.m_uWord4 = au[3];
    rx.m_auUnusedA[0] = au[4];
    rx.m_auUnusedA[1] = au[5];
    rx.m_uMaterialHash = au[6];
    rx.m_uSecondMaterialHash = au[7];
    rx.m_uWord9 = au[8];
    rx.m_uLightPassFlag = au[9];
    for (u32 u = 0; u < 6; ++u)
        rx.m_auUnusedB[u] = au[10 + u];
}
} // namespace

// ---------------------------------------------------------------------------
// Kelto_Environment_Platform: the console server's answers.

u32 Kelto_Environment_Platform::GetNumberOfStrips() { return Platform_EnvironmentRenderCountHook(); }
// Gives each strip the same zeroed box, whatever its index.
void Kelto_Environment_Platform::GetStripBox(u32, Kelto_Bounding_Box& rxBox) { rxBox.SetZero(); }
const Kelto_Environment_StripMaterial* Kelto_Environment_Platform::GetStripMaterial(u32 uStrip, u32 uLayer)
{
    return static_cast<const Kelto_Environment_StripMaterial*>(Platform_GetEnvironmentStripHook(uStrip, uLayer));
}
bool Kelto_Environment_Platform::BeginPass(u32 uPass) { return Platform_EnvironmentPassBeginHook(uPass); }
void Kelto_Environment_Platform::SetMode(u32 uMode) { Platform_EnvironmentPassSetupHook(uMode); }
void Kelto_Environment_Platform::EndPass(u32 uPass) { Platform_EnvironmentPassEndHook(uPass); }
// Decides by pass and index alone; the response and the strip record are there for platforms that
// override this.
bool Kelto_Environment_Platform::AcceptStrip(u32 uPass, const Kelto_MaterialResponse*, const Kelto_Environment_Strip&,
                                             u32 uIndex)
{
    return Platform_EnvironmentBatchHook(uPass, 0, uIndex);
}
void Kelto_Environment_Platform::DrawStrip(const Kelto_Environment_Strip&, const Kelto_MaterialResponse*,
                                           const Kelto_MaterialResponse*, u32& ruCounterA, u32& ruCounterB, u32 uIndex)
{
    Platform_EnvironmentDrawHook(0, ruCounterA, uIndex, ruCounterB);
}
void Kelto_Environment_Platform::DrawStripInPass(u32 uPass, const Kelto_Environment_Strip&,
                                                 const Kelto_MaterialResponse*, const Kelto_MaterialResponse*,
                                                 u32& ruCounterA, u32& ruCounterB, u32 uIndex)
{
    Platform_EnvironmentDrawStripsHook(uPass, ruCounterA, uIndex, ruCounterB);
}
void Kelto_Environment_Platform::BindStripBuffer(u32 uHandle) { Platform_EnvironmentRenderSetHook(uHandle); }
void Kelto_Environment_Platform::BindStripStream(u32 uHandle, u32 uMode) { Platform_EnvironmentSetShaderHook(uMode, uHandle); }
bool Kelto_Environment_Platform::BeginPrePass() { return Platform_EnvironmentDepthIsEnabledHook(); }
void Kelto_Environment_Platform::DrawStripPrePass(const Kelto_Environment_Strip&, u32 uIndex)
{
    Platform_EnvironmentDepthDrawHook(0, 0, uIndex);
}
void Kelto_Environment_Platform::EndPrePass() { Platform_EnvironmentDepthEndHook(); }
bool Kelto_Environment_Platform::BeginRenderClassOnePass() { return Platform_EnvironmentTransparentIsEnabledHook(); }
bool Kelto_Environment_Platform::DrawRenderClassOneStrip(const Kelto_Environment_Strip&, const Kelto_MaterialResponse*,
                                                         const Kelto_MaterialResponse*, u32 uIndex)
{
    return Platform_EnvironmentTransparentDrawHook(0, 0, uIndex);
}
void Kelto_Environment_Platform::EndRenderClassOnePass() { Platform_EnvironmentTransparentEndHook(); }
bool Kelto_Environment_Platform::BeginLightStripPass(const Kelto_ShadowLight*, u32 uPhaseWord, bool bAll)
{
    return Platform_EnvironmentShadowBeginHook(uPhaseWord, bAll ? 1u : 0u);
}
bool Kelto_Environment_Platform::SetLightStripPhase(u32 uPhase, u32 uZero, u32 uPhaseWord)
{
    return Platform_EnvironmentShadowIsEnabledHook(uPhase, uZero, uPhaseWord);
}
void Kelto_Environment_Platform::DrawLightStrip(const Kelto_Environment_Strip&, const Kelto_MaterialResponse*, u32 uIndex,
                                                u32 uPhase, u32 uZero)
{
    Platform_EnvironmentShadowDrawHook(uPhase, uZero, uIndex);
}
void Kelto_Environment_Platform::EndLightStripPass(bool bPhaseThree, u32 uZero)
{
    Platform_EnvironmentShadowEndHook(bPhaseThree ? 1u : 0u, uZero);
}
bool Kelto_Environment_Platform::IsBoxInViewFrustum(const Kelto_Bounding_Box& xBox)
{
    return Kelto_IsBoxInViewFrustum(xBox);
}
bool Kelto_Environment_Platform::IsBoxUnoccluded(const Kelto_Bounding_Box& xBox)
{
    return Kelto_Visibility_System::IsVisible(xBox, false, true);
}
void Kelto_Environment_Platform::SetTexturePriority(s32 iTexture, u32 uPriority)
{
    Kelto_Texture_Streaming_System::SetTexturePriority(iTexture, uPriority);
}

void Kelto_Environment_Platform::Install(Kelto_Environment_Platform* pxPlatform)
{
    // Only the pointer is kept and nothing is deleted, so the caller still owns the object and
    // must keep it alive while it is installed. The visibility task uses it too.
    g_pxPlatform = pxPlatform ? pxPlatform : &g_xDefaultPlatform;
}

Kelto_Environment_Platform& Kelto_Environment_Platform::Get() { return *g_pxPlatform; }

// ---------------------------------------------------------------------------
// Kelto_Environment_Renderer

void Kelto_Environment_Renderer::Update()
{
    Kelto_CPUProfile::SetTimerName(WORLD_RENDER_PROFILE, "World Render");
    Kelto_CPUProfile::StartTimer(WORLD_RENDER_PROFILE);
    const u32 uFrame = s.pfnFrame();
    // A second Update in the same frame finds the number already stored and does not start the
    // task again.
    if (g_pxPlatform->GetNumberOfStrips() != 0 && uFrame != s.uLastVisibilityFrame)
    {
        if (s.pxVisibilityTask)
        {
            // A run of an earlier frame must end before the bytes are cleared again.
            WaitForVisibility();
            s.pxVisibilityTask->Start();
        }
        // Stored even when there is no task, so a task created later in this frame first runs in
        // the next one.
        s.uLastVisibilityFrame = uFrame;
    }
    Kelto_CPUProfile::StopTimer(WORLD_RENDER_PROFILE);
}

void Kelto_Environment_Renderer::RenderOpaque()
{
    if (!Kelto_Render::GetStaticFlag(ENVIRONMENT_FLAG))
        return;
    Kelto_CPUProfile::SetTimerName(WORLD_RENDER_PROFILE, "World Render");
    Kelto_CPUProfile::StartTimer(WORLD_RENDER_PROFILE);
    RenderPass(0);
    Kelto_CPUProfile::StopTimer(WORLD_RENDER_PROFILE);
}

void Kelto_Environment_Renderer::RenderTransparent()
{
    // Needs both flags: the environment flag turns off all strips, the other one only these
    // passes.
    if (!Kelto_Render::GetStaticFlag(ENVIRONMENT_FLAG) || !Kelto_Render::GetStaticFlag(TRANSPARENT_FLAG))
        return;
    Kelto_CPUProfile::SetTimerName(WORLD_RENDER_PROFILE, "World Render");
    Kelto_CPUProfile::StartTimer(WORLD_RENDER_PROFILE);
    // Group 4 goes before group 5. This call does not classify strips itself, so it draws nothing
    // until an earlier pass has filled the group ranges.
    RenderClassOneStrips();
    RenderPass(1);
    Kelto_CPUProfile::StopTimer(WORLD_RENDER_PROFILE);
}

void Kelto_Environment_Renderer::RequestStripTextures()
{
    if (!s.uNumStripsForVisibility)
        return;
    // The loop below reads the bytes that the task clears and refills.
    WaitForVisibility();
    f32 fRadius = Kelto_Texture_Streaming_System::GetStreamingRadius();
    const f32 fZoom = Kelto_Camera::GetZoomFactor();
    // A zoom factor below 1 widens the radius: 0.5 doubles it. Factors of 1 and above leave it
    // alone, and the first test keeps zero out of the division.
    if (fZoom > 0.0f && 1.0f / fZoom > 1.0f)
        fRadius *= 1.0f / fZoom;
    const f32 fRadiusSquared = fRadius * fRadius;
    const Kelto_Vector_3 xCamera = Kelto_Camera::GetPosition();
    Kelto_Vector_3 xForward;
    Kelto_Camera::GetForwardVector(xForward, false);
    for (u32 u = 0; u < s.uNumStripsForVisibility; ++u)
    {
        if (!s.pucVisible[u])
            continue;
        Kelto_Bounding_Box xBox;
        g_pxPlatform->GetStripBox(u, xBox);
        // Clamping the camera position to the box gives the nearest point of the box. With the
        // camera inside, that is the camera itself and the distance is 0.
        const Kelto_Vector_3 xNearest(Kelto_Maths::ClampToRange(xCamera.x, xBox.MinX, xBox.MaxX),
                                      Kelto_Maths::ClampToRange(xCamera.y, xBox.MinY, xBox.MaxY),
                                      Kelto_Maths::ClampToRange(xCamera.z, xBox.MinZ, xBox.MaxZ));
        const Kelto_Vector_3 d = xNearest - xCamera;
        const f32 e = d.Dot(d);
        if (e > fRadiusSquared)
            continue;
        // The highest priority, for a camera inside or touching the box, where the direction would
        // need a division by nearly zero. The formula below has the same upper limit: 1 * 2 *
        // 10000.
        u32 uPriority = 20000;
        if (e > 0.0001f)
        {
            // Facing runs from 0 straight behind to 2 straight ahead, given a forward vector of
            // length 1. The clamp matters because rounding may push it just below 0, and a
            // negative value would turn huge in the unsigned cast.
            const f32 fFacing = std::max(0.0f, d.Dot(xForward) / std::sqrt(e) + 1.0f);
            // At half the radius the distance term is 1 - 0.25 = 0.75, so a strip straight ahead
            // gets 15000, one to the side 7500 and one behind 0. The division is sound because e
            // is above 0.0001 and no larger than fRadiusSquared.
            const f32 fValue = std::max(0.0f, (1.0f - e / fRadiusSquared) * fFacing);
            uPriority = (u32)Kelto_Maths::FloatToInt_Near(fValue * 10000.0f);
        }
        if (!uPriority)
            continue;
        for (u32 uLayer = 0; uLayer < 2; ++uLayer)
        {
            const Kelto_Environment_StripMaterial* pxMaterial = g_pxPlatform->GetStripMaterial(u, uLayer);
            if (!pxMaterial)
                continue;
            for (u32 uSlot = 0; uSlot < 10; ++uSlot)
            {
                const s32 iTexture = pxMaterial->m_aiTexture[uSlot];
                // A factor of 0 leaves a slot out entirely, as for slot 6. The largest request is
                // 20000 * 4 = 80000, for slot 3.
                if (SLOT_PRIORITY_FACTOR[uSlot] && iTexture >= 0)
                    g_pxPlatform->SetTexturePriority(iTexture, uPriority * SLOT_PRIORITY_FACTOR[uSlot]);
            }
        }
    }
}

bool Kelto_Environment_Renderer::LoadStrips(Kelto_Chunk_Stream& xStream)
{
    // Either array may exist without the other, since the tree is sized by the platform's count.
    // The old strips go before the new stream is read, so a failed load does not bring them back.
    if (s.pxStrips || s.uNumStripsForVisibility)
        ReleaseStrips();
    u32 uCount = 0;
    u8 aucCount[4];
    if (xStream.Read(4, aucCount) != 4)
    {
        KELTO_ASSERT(false, "Environment strips: the strip count is missing");
        return false;
    }
    uCount = ReadWord(aucCount);
    // The count is outside data: it must fit the bytes that are really there before
    // anything is allocated for it.
    u64 uBytesLeft = xStream.GetBytesLeft();
    // A negative end position means there is no such limit, and the stream's own byte count stands
    // alone.
    const s64 iEnd = xStream.GetDataEndPosition();
    if (iEnd >= 0)
    {
        // A read position beyond the end gives a negative difference, which counts as no bytes
        // left.
        const s64 iLeft = iEnd - (s64)xStream.GetPosition();
        uBytesLeft = std::min<u64>(uBytesLeft, iLeft > 0 ? (u64)iLeft : 0u);
    }
    // The product needs 64 bits: 67108864 strips of 64 bytes are exactly 2^32, which would wrap to
    // 0 in 32 bits and pass the test.
    const u64 uNeeded = (u64)uCount * Kelto_Environment_Strip::STORED_SIZE;
    if (uNeeded > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Environment strips: %u strips do not fit the %u bytes left", uCount, (u32)uBytesLeft);
        return false;
    }
    // Held in a local pointer until all records are decoded, so that a failure only has to free
    // this array and s never shows a half-filled one.
    Kelto_Environment_Strip* pxStrips = uCount ? KELTO_NEW Kelto_Environment_Strip[uCount] : nullptr;
    u8 aucRecord[Kelto_Environment_Strip::STORED_SIZE];
    for (u32 u = 0; u < uCount; ++u)
    {
        if (xStream.Read(sizeof(aucRecord), aucRecord) != sizeof(aucRecord))
        {
            KELTO_ASSERT(false, "Environment strips: the strip records are cut short");
            delete[] pxStrips;
            return false;
        }
        DecodeStrip(aucRecord, pxStrips[u]);
    }
    s.pxStrips = pxStrips;
    s.uNumberOfStrips = uCount;
    // Runs after the records are in place, but takes its own count from the platform and not from
    // the stream.
    CreateVisibilityBVH();
    return true;
}

void Kelto_Environment_Renderer::CreateVisibilityBVH()
{
    KELTO_ASSERT(!s.uNumStripsForVisibility, "BVH has already been created");
    if (s.uNumStripsForVisibility)
        return;
    const u32 uCount = g_pxPlatform->GetNumberOfStrips();
    // Forgets the last frame so that the new tree is walked by the next Update, even within the
    // same frame.
    s.uLastVisibilityFrame = 0xFFFFFFFFu;
    if (!uCount)
        return;
    s.uNumStripsForVisibility = uCount;
    s.pucVisible = KELTO_NEW u8[uCount];
    // Strips begin invisible and stay so until UpdateVisibility has run once.
    std::memset(s.pucVisible, 0, uCount);
    StripBoxSource xSource(uCount);
    Kelto_StaticBVH_Creator xCreator;
    xCreator.Create(s.xBVH, xSource, false);
    const u32 uWords = s.xBVH.GetNumberOfNodes() * 4;
    s.puRetestFrame = uWords ? KELTO_NEW u32[uWords] : nullptr;
    // With 0 stored, each child takes the occlusion test on its first visit in any frame after
    // frame 0.
    if (uWords)
        std::memset(s.puRetestFrame, 0, uWords * sizeof(u32));
}

// Creates the task once and keeps it across level loads; only Shutdown deletes it. Without it
// Update starts nothing and the visibility bytes keep their values.
void Kelto_Environment_Renderer::CreateVisibilityTask()
{
    if (!s.pxVisibilityTask)
        s.pxVisibilityTask = KELTO_NEW Kelto_Task_Function(&Kelto_Environment_Renderer::UpdateVisibility);
}

void Kelto_Environment_Renderer::Shutdown()
{
    // Comes first because it waits for a running task, which must have ended before its object is
    // deleted.
    ReleaseStrips();
    delete s.pxVisibilityTask;
    s.pxVisibilityTask = nullptr;
}

void Kelto_Environment_Renderer::ReleaseStrips()
{
    // The task writes to the arrays freed below, so it has to finish before any of this is
    // touched.
    WaitForVisibility();
    s.uLastVisibilityFrame = 0xFFFFFFFFu;
    s.uNumStripsForVisibility = 0;
    delete[] s.pxStrips;
    s.pxStrips = nullptr;
    s.uNumberOfStrips = 0;
    delete[] s.pucVisible;
    s.pucVisible = nullptr;
    delete[] s.puRetestFrame;
    s.puRetestFrame = nullptr;
    s.xBVH.Clear();
    for (u32 u = 0; u < NUM_GROUPS; ++u)
    {
        s.auCount[u] = 0;
        s.aiStart[u] = -1;
        s.aiEnd[u] = -1;
    }
    s.bClassified = false;
    s.bPrePassDrawn = false;
}

void Kelto_Environment_Renderer::ClassifyStrips()
{
    // Starts from empty groups so that a repeated call does not add to the earlier counts.
    for (u32 u = 0; u < NUM_GROUPS; ++u)
    {
        s.auCount[u] = 0;
        s.aiStart[u] = -1;
        s.aiEnd[u] = -1;
    }
    u32 uLatest = 0;
    for (u32 u = 0; u < s.uNumberOfStrips; ++u)
    {
        const Kelto_MaterialResponse* pxResponse =
            Kelto_MaterialResponse_System::GetMaterialResponse(s.pxStrips[u].m_uMaterialHash, true);
        u32 uGroup = GroupOfResponse(pxResponse);
        // A strip without a response joins the highest group met so far, or group 1 at the front,
        // so it does not break a range. For the groups 1, 1, none, 2, 2, 3 the counts become 3, 2,
        // 1, group 2 spans 3 to 5 and group 3 spans 5 to 6.
        if (!uGroup)
            uGroup = uLatest ? uLatest : 1;
        // Only reported; the strip is still counted in its own group.
        if (uGroup < uLatest)
            KELTO_ASSERT(false, "Environment Strips are out of order - does the level need re-exporting?");
        if (uGroup > 1 && s.aiStart[uGroup - 1] < 0)
            s.aiStart[uGroup - 1] = (s32)u;
        ++s.auCount[uGroup - 1];
        if (uGroup > uLatest)
            uLatest = uGroup;
    }
    // Adding the count to the start gives the true end only while the group is contiguous, which
    // is why the sort order is checked above.
    for (u32 u = 1; u < NUM_GROUPS; ++u)
        if (s.aiStart[u] >= 0)
            s.aiEnd[u] = s.aiStart[u] + (s32)s.auCount[u];
    s.bClassified = true;
}

void Kelto_Environment_Renderer::RenderPass(u32 uPass)
{
    if (!s.bClassified)
        ClassifyStrips();
    if (g_pxPlatform->GetNumberOfStrips() == 0)
        return;
    WaitForVisibility();
    u32 uBegin = 0;
    u32 uEnd = 0;
    if (uPass == 1)
    {
        if (!s.auCount[4] || s.aiStart[4] < 0)
            return;
        uBegin = (u32)s.aiStart[4];
        uEnd = (u32)s.aiEnd[4];
        // Looks for one visible strip first, so that the platform pass is not opened for nothing.
        bool bAnyVisible = false;
        for (u32 u = uBegin; u < uEnd && !bAnyVisible; ++u)
            bAnyVisible = IsVisibleStrip(u);
        if (!bAnyVisible)
            return;
    }
    else
    {
        // Groups 1 to 3 lie one after another from the front, so sums of counts serve as bounds.
        // With counts 3, 2, 1 this is the range 3 to 6, groups 2 and 3; group 1 has its own loop
        // below.
        uBegin = s.auCount[0];
        uEnd = s.auCount[0] + s.auCount[1] + s.auCount[2];
    }
    uEnd = std::min(uEnd, s.uNumberOfStrips);
    Kelto_Environment_Platform& rxPlatform = *g_pxPlatform;
    if (!rxPlatform.BeginPass(uPass))
        return;
    // Has to stay between BeginPass and the next SetMode: the second group is drawn inside this
    // pass but leaves mode 3 set, which the following call replaces.
    if (s.bPrePassDrawn)
        RenderSecondGroup();
    rxPlatform.SetMode(uPass);
    StripWalk xWalk;
    if (uPass == 0)
    {
        const u32 uGroupOneEnd = std::min(s.auCount[0], s.uNumberOfStrips);
        for (u32 u = 0; u < uGroupOneEnd; ++u)
        {
            if (!IsVisibleStrip(u))
                continue;
            const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
            Kelto_MaterialResponse* pxResponse = xWalk.Response(xStrip);
            // The null test comes first because the platform and IsHidden are both given the
            // response.
            if (!pxResponse || !rxPlatform.AcceptStrip(0, pxResponse, xStrip, u) || pxResponse->IsHidden())
                continue;
            xWalk.Bind(xStrip, 0);
            rxPlatform.DrawStrip(xStrip, pxResponse, StripWalk::SecondResponse(xStrip), xWalk.uCounterA,
                                 xWalk.uCounterB, u);
        }
    }
    bool bModeTwoSet = false;
    for (u32 u = uBegin; u < uEnd; ++u)
    {
        if (!IsVisibleStrip(u))
            continue;
        // These strips were drawn by RenderSecondGroup above and must not be drawn twice.
        if (s.bPrePassDrawn && InGroup(u, 2))
            continue;
        // Group 3 follows group 2 in the array, so one switch at the first visible group 3 strip
        // holds for the rest of the loop.
        if (uPass == 0 && s.bPrePassDrawn && !bModeTwoSet && InGroup(u, 3))
        {
            rxPlatform.SetMode(2);
            bModeTwoSet = true;
        }
        const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
        Kelto_MaterialResponse* pxResponse = xWalk.Response(xStrip);
        // The ranges were fixed at classification, but the response found now decides again: pass
        // 1 takes only sorted transparent materials, pass 0 only the others.
        if (!pxResponse || !rxPlatform.AcceptStrip(uPass, pxResponse, xStrip, u) ||
            IsSortedTransparent(*pxResponse) != (uPass == 1) || pxResponse->IsHidden())
            continue;
        xWalk.Bind(xStrip, 0);
        rxPlatform.DrawStripInPass(uPass, xStrip, pxResponse, StripWalk::SecondResponse(xStrip), xWalk.uCounterA,
                                   xWalk.uCounterB, u);
    }
    rxPlatform.EndPass(uPass);
    // Ends the effect of the pre-pass, so a later pass without a new one draws group 2 in the
    // ordinary loop. The early returns above leave the flag as it is.
    s.bPrePassDrawn = false;
}

// Called by RenderPass after a pre-pass, with the platform pass already open. It neither waits for
// visibility nor begins or ends a pass itself.
void Kelto_Environment_Renderer::RenderSecondGroup()
{
    if (!s.auCount[1] || s.aiStart[1] < 0)
        return;
    Kelto_Environment_Platform& rxPlatform = *g_pxPlatform;
    rxPlatform.SetMode(3);
    StripWalk xWalk;
    const u32 uEnd = std::min((u32)s.aiEnd[1], s.uNumberOfStrips);
    for (u32 u = (u32)s.aiStart[1]; u < uEnd; ++u)
    {
        if (!IsVisibleStrip(u))
            continue;
        const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
        Kelto_MaterialResponse* pxResponse = xWalk.Response(xStrip);
        if (!pxResponse || !rxPlatform.AcceptStrip(3, pxResponse, xStrip, u) || pxResponse->IsHidden())
            continue;
        xWalk.Bind(xStrip, 0);
        rxPlatform.DrawStripInPass(3, xStrip, pxResponse, StripWalk::SecondResponse(xStrip), xWalk.uCounterA,
                                   xWalk.uCounterB, u);
    }
}

void Kelto_Environment_Renderer::RenderClassOneStrips()
{
    if (!s.auCount[3] || s.aiStart[3] < 0 || !Kelto_Render::GetStaticFlag(RENDER_CLASS_ONE_FLAG))
        return;
    WaitForVisibility();
    const u32 uBegin = (u32)s.aiStart[3];
    const u32 uEnd = std::min((u32)s.aiEnd[3], s.uNumberOfStrips);
    bool bAnyVisible = false;
    for (u32 u = uBegin; u < uEnd && !bAnyVisible; ++u)
        bAnyVisible = IsVisibleStrip(u);
    Kelto_Environment_Platform& rxPlatform = *g_pxPlatform;
    // The pass is begun only when something is visible, and ended only if the platform accepted
    // the beginning.
    if (!bAnyVisible || !rxPlatform.BeginRenderClassOnePass())
        return;
    StripWalk xWalk;
    for (u32 u = uBegin; u < uEnd; ++u)
    {
        if (!IsVisibleStrip(u))
            continue;
        const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
        Kelto_MaterialResponse* pxResponse = xWalk.Response(xStrip);
        if (!pxResponse || pxResponse->IsHidden())
            continue;
        // These strips bind their stream with mode 1, unlike the ordinary passes, and are not put
        // to AcceptStrip.
        xWalk.Bind(xStrip, 1);
        rxPlatform.DrawRenderClassOneStrip(xStrip, pxResponse, StripWalk::SecondResponse(xStrip), u);
    }
    rxPlatform.EndRenderClassOnePass();
}

// Draws the visible strips of group 1 only. Call it before RenderPass(0), which reads the flag set
// at the end.
void Kelto_Environment_Renderer::RenderPrePass()
{
    if (!s.bClassified)
        ClassifyStrips();
    if (g_pxPlatform->GetNumberOfStrips() == 0)
        return;
    WaitForVisibility();
    // Happens before the platform is asked, so the menu's render state is flushed even when the
    // pre-pass is refused.
    Kelto_GUIMenu_System::FlushRenderState();
    Kelto_Environment_Platform& rxPlatform = *g_pxPlatform;
    if (!rxPlatform.BeginPrePass())
        return;
    StripWalk xWalk;
    const u32 uEnd = std::min(s.auCount[0], s.uNumberOfStrips);
    for (u32 u = 0; u < uEnd; ++u)
    {
        if (!IsVisibleStrip(u))
            continue;
        const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
        Kelto_MaterialResponse* pxResponse = xWalk.Response(xStrip);
        if (!pxResponse || pxResponse->IsHidden())
            continue;
        xWalk.Bind(xStrip, 4);
        rxPlatform.DrawStripPrePass(xStrip, u);
    }
    rxPlatform.EndPrePass();
    // Set once the platform has accepted the pre-pass, even if no strip was visible.
    s.bPrePassDrawn = true;
}

namespace
{
// Phase 2 draws group 1 without material up to the first group 2 strip; phase 3 goes on from
// there with groups 1 and 2 and their materials.
bool WalkLightStrips(Kelto_ShadowLight& rxLight, u32 uPhaseWord, bool bAll, u32 uBit)
{
    Kelto_Environment_Platform& rxPlatform = *g_pxPlatform;
    // Visibility bytes play no part here, as a light may need strips the camera does not see.
    // Hence there is no wait for the task either.
    if (!rxPlatform.BeginLightStripPass(&rxLight, uPhaseWord, bAll))
        return false;
    bool bLightPass = false;
    // The answer is not used for phase 2; only phase 3 depends on its own.
    rxPlatform.SetLightStripPhase(2, 0, uPhaseWord);
    StripWalk xWalk;
    bool bMetGroupTwo = false;
    rxLight.ResetStripRead();
    for (const Kelto_ShadowLight::StripEntry* px = rxLight.GetStrip(); px; rxLight.NextStrip(), px = rxLight.GetStrip())
    {
        // The mask test precedes the group test, so a group 2 strip outside uBit does not end
        // phase 2.
        if (!bAll && !(px->m_uCubeFaceMask & uBit))
            continue;
        const u32 u = px->m_uStrip;
        if (u >= s.uNumberOfStrips)
            continue;
        if (InGroup(u, 2))
        {
            bMetGroupTwo = true;
            // Leaves the light's read position on this strip. Phase 3 does not reset it, so its
            // loop begins with this very strip and none is lost or drawn twice.
            break;
        }
        if (!InGroup(u, 1))
            continue;
        const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
        xWalk.Bind(xStrip, 2);
        rxPlatform.DrawLightStrip(xStrip, nullptr, u, 2, 0);
        bLightPass = bLightPass || xStrip.m_uLightPassFlag != 0;
    }
    bool bPhaseThree = false;
    if (bMetGroupTwo && rxPlatform.SetLightStripPhase(3, 0, uPhaseWord))
    {
        bPhaseThree = true;
        for (const Kelto_ShadowLight::StripEntry* px = rxLight.GetStrip(); px;
             rxLight.NextStrip(), px = rxLight.GetStrip())
        {
            if (!bAll && !(px->m_uCubeFaceMask & uBit))
                continue;
            const u32 u = px->m_uStrip;
            // Group 1 strips listed after the first group 2 strip are drawn here, with their
            // material.
            if (u >= s.uNumberOfStrips || !(InGroup(u, 1) || InGroup(u, 2)))
                continue;
            const Kelto_Environment_Strip& xStrip = s.pxStrips[u];
            Kelto_MaterialResponse* pxResponse = xWalk.Response(xStrip);
            if (!pxResponse)
                continue;
            xWalk.Bind(xStrip, 3);
            rxPlatform.DrawLightStrip(xStrip, pxResponse, u, 3, 0);
            bLightPass = bLightPass || xStrip.m_uLightPassFlag != 0;
        }
    }
    // Closes the pass in both cases and tells the platform whether phase 3 was entered.
    rxPlatform.EndLightStripPass(bPhaseThree, 0);
    return bLightPass;
}
} // namespace

bool Kelto_Environment_Renderer::RenderStripsForLight(Kelto_ShadowLight& rxLight, u32 uPhaseWord, u32 uBit)
{
    // Only list entries whose face mask shares a bit with uBit are drawn.
    return WalkLightStrips(rxLight, uPhaseWord, false, uBit);
}

void Kelto_Environment_Renderer::RenderStripsForLightAll(Kelto_ShadowLight& rxLight, u32 uPhaseWord)
{
    // The bit is 0 because the mask is not consulted when all strips are asked for. The light-pass
    // result is dropped.
    WalkLightStrips(rxLight, uPhaseWord, true, 0);
}

void Kelto_Environment_Renderer::UpdateVisibility()
{
    // With a count of 0 the arrays are null, so nothing below may run.
    if (!s.uNumStripsForVisibility)
        return;
    // Strips that the walk does not reach stay at 0, so hidden is the default.
    std::memset(s.pucVisible, 0, s.uNumStripsForVisibility);
    const u32 uNodes = s.xBVH.GetNumberOfNodes();
    if (!uNodes)
        return;
    const Kelto_StaticBVH_Node* pxNodes = s.xBVH.GetNodes();
    // Read once, so that the whole walk compares against the same frame number.
    const u32 uFrame = s.pfnFrame();
    Kelto_Environment_Platform& rxPlatform = *g_pxPlatform;
    u32 auStack[MAX_BVH_STACK];
    u32 uDepth = 0;
    auStack[uDepth++] = 0;
    while (uDepth)
    {
        const u32 uNode = auStack[--uDepth];
        if (uNode >= uNodes)
            continue;
        const Kelto_StaticBVH_Node& xNode = pxNodes[uNode];
        for (int j = 0; j < 4; ++j)
        {
            const u32 uItems = xNode.GetChildItemCount(j);
            const u32 uIndex = xNode.GetChildIndex(j);
            // An inner child cannot have index 0, since that is the root, so no items together
            // with index 0 marks an empty slot.
            if (!uItems && !uIndex)
                continue;
            Kelto_Bounding_Box xBox;
            xNode.GetChildBox(j, xBox);
            // Tested on each run, unlike occlusion. A rejected box drops its whole subtree.
            if (!rxPlatform.IsBoxInViewFrustum(xBox))
                continue;
            u32& ruRetest = s.puRetestFrame[uNode * 4 + (u32)j];
            // A box that passes the occlusion test is trusted for a while: passing in frame 100
            // with a random 14 stores 114, and the next test comes in frame 115. The random span
            // keeps boxes from all being tested again in the same frame.
            if (ruRetest < uFrame)
            {
                // A failure stores nothing, so an occluded box is tested again on the next run and
                // can reappear without delay.
                if (!rxPlatform.IsBoxUnoccluded(xBox))
                    continue;
                ruRetest = uFrame + (u32)s.xRetestRandom.GetInt(10, 20);
            }
            // A child with items is a leaf covering a run of strips, which are all marked without
            // testing their own boxes. Otherwise uIndex is a node to visit.
            if (uItems)
            {
                for (u32 u = uIndex; u < uIndex + uItems && u < s.uNumStripsForVisibility; ++u)
                    s.pucVisible[u] = VISIBLE;
            }
            else if (uDepth < MAX_BVH_STACK)
                auStack[uDepth++] = uIndex;
        }
    }
}

u32 Kelto_Environment_Renderer::GetStripWord9(u32 uStrip)
{
    KELTO_ASSERTF(uStrip < s.uNumberOfStrips, "Code bug: invalid strip");
    // Checked apart from the assertion, so an invalid index gives 0 instead of a read past the
    // array.
    return uStrip < s.uNumberOfStrips ? s.pxStrips[uStrip].m_uWord9 : 0;
}

u32 Kelto_Environment_Renderer::GetStripWord3(u32 uStrip)
{
    // Must be in range for the platform and for the loaded records, whichever count is smaller.
    const bool bValid = uStrip < g_pxPlatform->GetNumberOfStrips() && uStrip < s.uNumberOfStrips;
    KELTO_ASSERT(bValid, "Request of an invalid strip");
    return bValid ? s.pxStrips[uStrip].m_uWord3 : 0;
}

u32 Kelto_Environment_Renderer::GetStripWord4(u32 uStrip)
{
    const bool bValid = uStrip < g_pxPlatform->GetNumberOfStrips() && uStrip < s.uNumberOfStrips;
    KELTO_ASSERT(bValid, "Request of an invalid strip");
    return bValid ? s.pxStrips[uStrip].m_uWord4 : 0;
}

bool Kelto_Environment_Renderer::IsStripVisible(u32 uStrip) { return IsVisibleStrip(uStrip); }
bool Kelto_Environment_Renderer::IsStripInGroupOne(u32 uStrip) { return InGroup(uStrip, 1); }
bool Kelto_Environment_Renderer::IsStripInGroupsOneAndTwo(u32 uStrip) { return InGroup(uStrip, 1) || InGroup(uStrip, 2); }
bool Kelto_Environment_Renderer::IsStripInGroupTwo(u32 uStrip) { return InGroup(uStrip, 2); }
bool Kelto_Environment_Renderer::IsStripInGroupThree(u32 uStrip) { return InGroup(uStrip, 3); }
u32 Kelto_Environment_Renderer::GetNumberOfStrips() { return s.uNumberOfStrips; }
// Group 0 needs no test of its own: 0 - 1 wraps to the largest unsigned value and fails the
// comparison, as does 6 or more.
u32 Kelto_Environment_Renderer::GetGroupCount(u32 uGroup) { return uGroup - 1 < NUM_GROUPS ? s.auCount[uGroup - 1] : 0; }
s32 Kelto_Environment_Renderer::GetGroupStart(u32 uGroup) { return uGroup - 1 < NUM_GROUPS ? s.aiStart[uGroup - 1] : -1; }
s32 Kelto_Environment_Renderer::GetGroupEnd(u32 uGroup) { return uGroup - 1 < NUM_GROUPS ? s.aiEnd[uGroup - 1] : -1; }
bool Kelto_Environment_Renderer::IsClassified() { return s.bClassified; }
// Refers to the live tree, which ReleaseStrips clears and a later load fills again.
const Kelto_StaticBVH& Kelto_Environment_Renderer::GetVisibilityBVH() { return s.xBVH; }

u32 Kelto_Environment_Renderer::GetRetestFrame(u32 uNode, u32 uChild)
{
    // Gives 0 when there is no table or either index is out of range, the same value an untested
    // child holds.
    return s.puRetestFrame && uNode < s.xBVH.GetNumberOfNodes() && uChild < 4 ? s.puRetestFrame[uNode * 4 + uChild] : 0;
}

void Kelto_Environment_Renderer::SetFrameCounter(FrameCounter pfnCounter)
{
    // Update and the visibility task both read frames through this pointer, so it must never be
    // null.
    s.pfnFrame = pfnCounter ? pfnCounter : &TimersFrame;
}
