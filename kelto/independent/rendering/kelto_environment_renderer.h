#ifndef KELTO_ENVIRONMENT_RENDERER_H
#define KELTO_ENVIRONMENT_RENDERER_H

// Draws the level's static environment geometry: a flat array of strips, each a platform-side
// drawable with two material hashes, sorted at export into five contiguous groups by their
// material responses. A worker task refreshes a visibility byte per strip once per frame by
// walking a four-wide tree of the strips' boxes against the view frustum and the occlusion
// test; the passes walk the visible strips of their group ranges and bind a buffer or look up
// a response only when it differs from the previous strip's. The renderer also sets the
// texture-streaming priorities of the visible strips' textures.
//
// The console server's platform reports no strips, so every step returns at once there.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Bounding_Box;
class Kelto_Chunk_Stream;
class Kelto_ShadowLight;
class Kelto_StaticBVH;
struct Kelto_MaterialResponse;

// One strip as the level stores it: 64 bytes, little-endian words.
struct Kelto_Environment_Strip
{
    static const u32 STORED_SIZE = 64;

    u32 m_uFirstHandle = 0;
    u32 m_uSecondHandle = 0;
    u32 m_uWord3 = 0;
    u32 m_uWord4 = 0;
    u32 m_auUnusedA[2] = {};
    u32 m_uMaterialHash = 0;
    u32 m_uSecondMaterialHash = 0;
    u32 m_uWord9 = 0;
    u32 m_uLightPassFlag = 0;
    u32 m_auUnusedB[6] = {};
};
static_assert(sizeof(Kelto_Environment_Strip) == Kelto_Environment_Strip::STORED_SIZE, "a strip is a 64-byte record");

// A strip layer's platform material: the texture of each of its ten slots, -1 for none.
struct Kelto_Environment_StripMaterial
{
    s32 m_aiTexture[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// What the renderer asks of the platform and of its neighbours (the visibility tests and the
// texture streaming). The installed default answers as the console server does; tests install
// their own that supplies strips and boxes.
class Kelto_Environment_Platform
{
public:
    virtual ~Kelto_Environment_Platform() {}

    virtual u32 GetNumberOfStrips();
    virtual void GetStripBox(u32 uStrip, Kelto_Bounding_Box& rxBox);
    // Null for none.
    virtual const Kelto_Environment_StripMaterial* GetStripMaterial(u32 uStrip, u32 uLayer);

    virtual bool BeginPass(u32 uPass);
    virtual void SetMode(u32 uMode);
    virtual void EndPass(u32 uPass);
    virtual bool AcceptStrip(u32 uPass, const Kelto_MaterialResponse* pxResponse, const Kelto_Environment_Strip& xStrip,
                             u32 uIndex);
    virtual void DrawStrip(const Kelto_Environment_Strip& xStrip, const Kelto_MaterialResponse* pxResponse,
                           const Kelto_MaterialResponse* pxSecond, u32& ruCounterA, u32& ruCounterB, u32 uIndex);
    virtual void DrawStripInPass(u32 uPass, const Kelto_Environment_Strip& xStrip,
                                 const Kelto_MaterialResponse* pxResponse, const Kelto_MaterialResponse* pxSecond,
                                 u32& ruCounterA, u32& ruCounterB, u32 uIndex);
    virtual void BindStripBuffer(u32 uHandle);
    virtual void BindStripStream(u32 uHandle, u32 uMode);
    virtual bool BeginPrePass();
    virtual void DrawStripPrePass(const Kelto_Environment_Strip& xStrip, u32 uIndex);
    virtual void EndPrePass();
    virtual bool BeginRenderClassOnePass();
    virtual bool DrawRenderClassOneStrip(const Kelto_Environment_Strip& xStrip, const Kelto_MaterialResponse* pxResponse,
                                         const Kelto_MaterialResponse* pxSecond, u32 uIndex);
    virtual void EndRenderClassOnePass();
    virtual bool BeginLightStripPass(const Kelto_ShadowLight* pxLight, u32 uPhaseWord, bool bAll);
    virtual bool SetLightStripPhase(u32 uPhase, u32 uZero, u32 uPhaseWord);
    virtual void DrawLightStrip(const Kelto_Environment_Strip& xStrip, const Kelto_MaterialResponse* pxResponse,
                                u32 uIndex, u32 uPhase, u32 uZero);
    virtual void EndLightStripPass(bool bPhaseThree, u32 uZero);

    // Neighbours: the frustum test, the occlusion test and the streaming request.
    virtual bool IsBoxInViewFrustum(const Kelto_Bounding_Box& xBox);
    virtual bool IsBoxUnoccluded(const Kelto_Bounding_Box& xBox);
    virtual void SetTexturePriority(s32 iTexture, u32 uPriority);

    // Null restores the default.
    static void Install(Kelto_Environment_Platform* pxPlatform);
    static Kelto_Environment_Platform& Get();
};

class Kelto_Environment_Renderer
{
public:
    static const u32 NUM_GROUPS = 5;
    typedef u32 (*FrameCounter)();

    // The sequence steps.
    static void Update();
    static void RenderOpaque();
    static void RenderTransparent();
    static void RequestStripTextures();

    // False (reported) when the stream is short or its count cannot be held by the bytes
    // left; the renderer then stays unloaded.
    static bool LoadStrips(Kelto_Chunk_Stream& xStream);
    static void CreateVisibilityBVH();
    static void CreateVisibilityTask();
    static void Shutdown();
    static void ReleaseStrips();

    static void ClassifyStrips();
    static void RenderPass(u32 uPass);
    static void RenderSecondGroup();
    static void RenderClassOneStrips();
    static void RenderPrePass();
    // True when a drawn strip has the light-pass flag.
    static bool RenderStripsForLight(Kelto_ShadowLight& rxLight, u32 uPhaseWord, u32 uBit);
    static void RenderStripsForLightAll(Kelto_ShadowLight& rxLight, u32 uPhaseWord);
    // The visibility task's body.
    static void UpdateVisibility();

    // Accessors.
    static u32 GetStripWord9(u32 uStrip);
    static u32 GetStripWord3(u32 uStrip);
    static u32 GetStripWord4(u32 uStrip);
    static bool IsStripVisible(u32 uStrip);
    static bool IsStripInGroupOne(u32 uStrip);
    static bool IsStripInGroupsOneAndTwo(u32 uStrip);
    static bool IsStripInGroupTwo(u32 uStrip);
    static bool IsStripInGroupThree(u32 uStrip);

    // State, for tools and tests. Groups are numbered 1 to 5.
    static u32 GetNumberOfStrips();
    static u32 GetGroupCount(u32 uGroup);
    static s32 GetGroupStart(u32 uGroup);
    static s32 GetGroupEnd(u32 uGroup);
    static bool IsClassified();
    static const Kelto_StaticBVH& GetVisibilityBVH();
    static u32 GetRetestFrame(u32 uNode, u32 uChild);
    // Null restores the timers' frame number.
    static void SetFrameCounter(FrameCounter pfnCounter);
};

#endif
