/*
 * Drives the static environment renderer with strips built in memory and checks its grouping,
 * visibility, drawing and texture requests. StripBlock makes the bytes that LoadStrips reads,
 * while boxes and materials come from a platform double that also records the calls coming back.
 * The double, the frame counter and the boxes must be in place before a load, and
 * CreateVisibilityTask before the updates that are to refresh visibility. Updates are told apart
 * by a frame number the tests raise by hand. Since the renderer's state is static, each test that
 * loads strips also shuts it down or has the fixture do so.
 */
#include "kelto/independent/rendering/kelto_environment_renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "support/kelto_test_asserts.h"

namespace
{

// Material hashes of the five groups, and one without a response.
const u32 MAT_GROUP1 = 0x51A7B0E0u;
const u32 MAT_GROUP2 = 0x51A7B0E1u;
const u32 MAT_GROUP3 = 0x51A7B0E2u;
const u32 MAT_GROUP4 = 0x51A7B0E3u;
const u32 MAT_GROUP5 = 0x51A7B0E4u;
const u32 MAT_SORTED_CLASS_ONE = 0x51A7B0E5u;
// Stays out of the fixture's Make calls, which is what leaves it without a response.
const u32 MAT_NONE = 0x51A7B0E6u;

// Supplies the strips' boxes and materials and records the draws and the tests asked.
class EnvironmentPlatformDouble : public Kelto_Environment_Platform
{
public:
    // The count follows the boxes, so a test sets the number of strips by filling m_axBoxes.
    u32 GetNumberOfStrips() override { return (u32)m_axBoxes.size(); }
    // There is no range check: m_axBoxes needs an entry for each strip index the renderer may ask
    // for.
    void GetStripBox(u32 uStrip, Kelto_Bounding_Box& rxBox) override { rxBox = m_axBoxes[uStrip]; }
    // Null stands for no material: on layers other than 0, and for strips beyond m_axMaterials,
    // which is empty unless a test fills it.
    const Kelto_Environment_StripMaterial* GetStripMaterial(u32 uStrip, u32 uLayer) override
    {
        return uLayer == 0 && uStrip < m_axMaterials.size() ? &m_axMaterials[uStrip] : nullptr;
    }
    bool BeginPass(u32 uPass) override
    {
        m_auPasses.push_back(uPass);
        return true;
    }
    // Accepting each strip here leaves the choice of what is drawn to the renderer's own groups,
    // visibility and switches.
    bool AcceptStrip(u32, const Kelto_MaterialResponse*, const Kelto_Environment_Strip&, u32) override { return true; }
    // The three draw callbacks append to the same list, so a test sees the order of strips across
    // different kinds of pass.
    void DrawStrip(const Kelto_Environment_Strip&, const Kelto_MaterialResponse*, const Kelto_MaterialResponse*, u32&,
                   u32&, u32 uIndex) override
    {
        m_auDrawn.push_back(uIndex);
    }
    void DrawStripInPass(u32, const Kelto_Environment_Strip&, const Kelto_MaterialResponse*,
                         const Kelto_MaterialResponse*, u32&, u32&, u32 uIndex) override
    {
        m_auDrawn.push_back(uIndex);
    }
    // Records no pass number, so class-one drawing shows up in m_auDrawn but not in m_auPasses.
    bool BeginRenderClassOnePass() override { return true; }
    bool DrawRenderClassOneStrip(const Kelto_Environment_Strip&, const Kelto_MaterialResponse*,
                                 const Kelto_MaterialResponse*, u32 uIndex) override
    {
        m_auDrawn.push_back(uIndex);
        return true;
    }
    // With each box inside the frustum, the occlusion answer alone decides whether a tested strip
    // is visible.
    bool IsBoxInViewFrustum(const Kelto_Bounding_Box&) override { return true; }
    // The counter tells a strip that was tested again from one whose earlier result was reused;
    // the visible byte alone could not show that.
    bool IsBoxUnoccluded(const Kelto_Bounding_Box&) override
    {
        ++m_iOcclusionTests;
        return m_bUnoccluded;
    }
    // A later request for the same texture overwrites the earlier one, so the map holds the last
    // priority sent.
    void SetTexturePriority(s32 iTexture, u32 uPriority) override { m_xPriorities[iTexture] = uPriority; }

    std::vector<Kelto_Bounding_Box> m_axBoxes;
    std::vector<Kelto_Environment_StripMaterial> m_axMaterials;
    std::vector<u32> m_auPasses;
    std::vector<u32> m_auDrawn;
    std::map<s32, u32> m_xPriorities;
    int m_iOcclusionTests = 0;
    bool m_bUnoccluded = true;
};

// The frame number the renderer reads through TestFrame. The fixture resets it to 1; the worker
// test only raises it, as a changed number is enough for an update to run.
u32 s_uTestFrame = 0;
u32 TestFrame() { return s_uTestFrame; }

// The bytes of a strip block: a count and 64-byte records.
std::vector<u8> StripBlock(const std::vector<u32>& auMaterials, u32 uCount)
{
    std::vector<u8> auBytes;
    // Appends a word lowest byte first, whatever the host's byte order: 0x51A7B0E0 becomes E0 B0
    // A7 51.
    auto fnWord = [&](u32 u) {
        for (int i = 0; i < 4; ++i)
            auBytes.push_back((u8)(u >> (8 * i)));
    };
    // The count is written as given and not taken from the records, so a test can claim more
    // strips than the bytes hold.
    fnWord(uCount);
    for (size_t i = 0; i < auMaterials.size(); ++i)
    {
        // Sixteen words make the 64 bytes of a record. The material hash is at index 6. The 3 at
        // index 2 and the 9 at index 8 are the values read back through GetStripWord3 and
        // GetStripWord9, which count words from one. The first word is shared by pairs: strips 0
        // and 1 get 100, strips 2 and 3 get 101.
        const u32 auWords[16] = {100u + (u32)i / 2, 200u, 3u, 4u, 0, 0, auMaterials[i], 0, 9u, 0, 0, 0, 0, 0, 0, 0};
        for (u32 u : auWords)
            fnWord(u);
    }
    return auBytes;
}

// Gives each test five material responses, an installed double, a fresh camera and frame 1, and
// undoes it all afterwards, because the systems involved are static and would carry over into the
// next test.
class EnvironmentRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the Make calls, which create their responses in this system.
        Kelto_MaterialResponse_System::Initialise();
        // The responses for groups 2 to 5 each differ from this one in a single field: a texture
        // in slot 3, a flag, a render class or a transparency mode. The sorted class-one response
        // sets two of them, which shows which one decides.
        Make(MAT_GROUP1, 0, 0, 0, -1);
        Make(MAT_GROUP2, 0, 0, 0, 7);
        Make(MAT_GROUP3, 0, 1, 0, -1);
        Make(MAT_GROUP4, 0, 0, 1, -1);
        Make(MAT_GROUP5, 1, 0, 0, -1);
        Make(MAT_SORTED_CLASS_ONE, 1, 0, 1, -1);
        Kelto_Environment_Platform::Install(&m_xPlatform);
        Kelto_Environment_Renderer::SetFrameCounter(&TestFrame);
        s_uTestFrame = 1;
        Kelto_Camera::ResetModule();
        Kelto_Camera::SetCurrentCamera(0);
        // The render switches are shared by the whole process, so their values are kept here and
        // put back in TearDown even if a test stops early.
        m_abFlags[0] = *Kelto_Render::GetStaticFlagStorage(1);
        m_abFlags[1] = *Kelto_Render::GetStaticFlagStorage(2);
    }
    void TearDown() override
    {
        *Kelto_Render::GetStaticFlagStorage(1) = m_abFlags[0];
        *Kelto_Render::GetStaticFlagStorage(2) = m_abFlags[1];
        // The renderer goes first, while the platform, frame counter and material responses it was
        // using still exist.
        Kelto_Environment_Renderer::Shutdown();
        Kelto_Environment_Renderer::SetFrameCounter(nullptr);
        Kelto_Environment_Platform::Install(nullptr);
        Kelto_Camera::ResetModule();
        Kelto_MaterialResponse_System::Shutdown();
    }
    // ASSERT_NE needs a void function and leaves only Make, so SetUp goes on with the next
    // response after a failure.
    static void Make(u32 uHash, u32 uTransparency, u32 uFlags, u32 uRenderClass, s32 iSlot3)
    {
        Kelto_MaterialResponse* pxExisting = nullptr;
        Kelto_MaterialResponse* px = Kelto_MaterialResponse_System::CreateMaterialResponse(uHash, &pxExisting);
        ASSERT_NE(px, nullptr);
        px->m_uModeA = uTransparency;
        px->m_uFlags = uFlags;
        px->m_uModeB = uRenderClass;
        px->m_aiTextureIndex[3] = iSlot3;
    }
    // Strips along +z, one unit apart, each with its own box.
    bool Load(const std::vector<u32>& auMaterials)
    {
        // Starts afresh, so a second Load in the same test doesn't keep the boxes of the first.
        m_xPlatform.m_axBoxes.clear();
        for (size_t i = 0; i < auMaterials.size(); ++i)
            m_xPlatform.m_axBoxes.push_back(
                Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, 10.0f + (f32)i, 10.5f + (f32)i));
        const std::vector<u8> au = StripBlock(auMaterials, (u32)auMaterials.size());
        Kelto_Chunk_Memory_Stream xStream((u32)au.size(), static_cast<const void*>(au.data()));
        return Kelto_Environment_Renderer::LoadStrips(xStream);
    }
    void Frame()
    {
        // The number must rise before Update, as a second update within the same frame does
        // nothing.
        ++s_uTestFrame;
        Kelto_Environment_Renderer::Update();
    }

    EnvironmentPlatformDouble m_xPlatform;
    bool m_abFlags[2] = {};
};

} // namespace

// Each case lists the strips' materials in file order and the expected size of groups 1 to 5. A
// strip of an earlier group after a later one is reported but still counted in its own group: in
// the second case group 1 ends with 2 strips.
TEST_F(EnvironmentRendererTest, StripsClassifyIntoTheFiveGroups)
{
    const struct
    {
        const char* szName;
        std::vector<u32> auMaterials;
        std::vector<u32> auCounts;
        bool bOutOfOrder;
    } axCases[] = {
        {"in order", {MAT_GROUP1, MAT_GROUP2, MAT_GROUP3, MAT_GROUP4, MAT_GROUP5}, {1, 1, 1, 1, 1}, false},
        {"group 1 after group 3", {MAT_GROUP1, MAT_GROUP3, MAT_GROUP1}, {2, 0, 1, 0, 0}, true},
        // No response: the latest group started takes it.
        {"no response after group 4", {MAT_GROUP1, MAT_GROUP4, MAT_NONE, MAT_GROUP5}, {1, 0, 0, 2, 1}, false},
        {"no response first", {MAT_NONE, MAT_GROUP2}, {1, 1, 0, 0, 0}, false},
        // Sorted transparent with render class 1 is group 4.
        {"sorted class one", {MAT_GROUP3, MAT_SORTED_CLASS_ONE, MAT_GROUP5}, {0, 0, 1, 1, 1}, false},
    };
    for (const auto& c : axCases)
    {
        // The previous case's strips are still loaded in the static renderer and have to go first.
        Kelto_Environment_Renderer::ReleaseStrips();
        ASSERT_TRUE(Load(c.auMaterials)) << c.szName;
        // Created after the load, so that only reports made while classifying are compared.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Environment_Renderer::ClassifyStrips();
        EXPECT_TRUE(Kelto_Environment_Renderer::IsClassified());
        // Groups are numbered from 1 and the expected counts from 0, hence the g - 1.
        for (u32 g = 1; g <= 5; ++g)
            EXPECT_EQ(Kelto_Environment_Renderer::GetGroupCount(g), c.auCounts[g - 1]) << c.szName << " group " << g;
        EXPECT_EQ(xAsserts.Has("Environment Strips are out of order - does the level need re-exporting?"),
                  c.bOutOfOrder)
            << c.szName;
    }
    // The in-order case's ranges: group 1 is the front, the others start where they begin.
    Kelto_Environment_Renderer::ReleaseStrips();
    // Strips 0 and 1 are group 1, strip 2 is group 2, strips 3 and 4 are group 3 and strip 5 is
    // group 5. Group ends are exclusive, so group 3 ends at 5, and the missing group 4 has the
    // start -1.
    ASSERT_TRUE(Load({MAT_GROUP1, MAT_GROUP1, MAT_GROUP2, MAT_GROUP3, MAT_GROUP3, MAT_GROUP5}));
    Kelto_Environment_Renderer::ClassifyStrips();
    EXPECT_EQ(Kelto_Environment_Renderer::GetGroupStart(2), 2);
    EXPECT_EQ(Kelto_Environment_Renderer::GetGroupEnd(3), 5);
    EXPECT_EQ(Kelto_Environment_Renderer::GetGroupStart(4), -1);
    EXPECT_TRUE(Kelto_Environment_Renderer::IsStripInGroupOne(1));
    EXPECT_TRUE(Kelto_Environment_Renderer::IsStripInGroupsOneAndTwo(2));
    EXPECT_TRUE(Kelto_Environment_Renderer::IsStripInGroupThree(4));
    EXPECT_FALSE(Kelto_Environment_Renderer::IsStripInGroupTwo(3));
}

// Checks the tree right after a load: a node has four children, so four strips fill one node with
// one strip each, and an empty load succeeds with no nodes.
TEST_F(EnvironmentRendererTest, FourStripsMakeOneNodeAndNoneBuildNothing)
{
    ASSERT_TRUE(Load({MAT_GROUP1, MAT_GROUP1, MAT_GROUP1, MAT_GROUP1}));
    const Kelto_StaticBVH& xBVH = Kelto_Environment_Renderer::GetVisibilityBVH();
    ASSERT_EQ(xBVH.GetNumberOfNodes(), 1u);
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(xBVH.GetNodes()[0].GetChildItemCount(j), 1u);
        // With four strips the child index equals the strip index, so the tree has not reordered
        // them.
        EXPECT_EQ(xBVH.GetNodes()[0].GetChildIndex(j), (u32)j);
    }
    Frame();
    Kelto_Environment_Renderer::RenderPass(0);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_FALSE(Kelto_Environment_Renderer::IsStripVisible(u)) << "no task: nothing refreshed the bytes";

    Kelto_Environment_Renderer::ReleaseStrips();
    ASSERT_TRUE(Load({}));
    EXPECT_EQ(Kelto_Environment_Renderer::GetVisibilityBVH().GetNumberOfNodes(), 0u);
    // A task over an empty tree must run without asking for a single occlusion test.
    Kelto_Environment_Renderer::CreateVisibilityTask();
    Frame();
    EXPECT_EQ(m_xPlatform.m_iOcclusionTests, 0);
}

// A passed occlusion test is reused for 10 to 20 frames. The first Frame goes from 1 to 2, so the
// test happens in frame 2 and the retest frame lies between 12 and 22. The exact number is read
// back from the renderer, so the test doesn't depend on where in that span it falls.
TEST_F(EnvironmentRendererTest, AStripThatPassedOcclusionIsTrustedTenToTwentyFrames)
{
    ASSERT_TRUE(Load({MAT_GROUP1}));
    Kelto_Environment_Renderer::CreateVisibilityTask();
    Frame();
    EXPECT_EQ(m_xPlatform.m_iOcclusionTests, 1);
    EXPECT_TRUE(Kelto_Environment_Renderer::IsStripVisible(0));
    const u32 uTested = s_uTestFrame;
    const u32 uRetest = Kelto_Environment_Renderer::GetRetestFrame(0, 0);
    EXPECT_GE(uRetest, uTested + 10);
    EXPECT_LE(uRetest, uTested + 20);
    // An update in the same frame does not run again.
    Kelto_Environment_Renderer::Update();
    // Occluded from now on, but trusted until the retest frame.
    m_xPlatform.m_bUnoccluded = false;
    // The last pass of this loop runs in frame uRetest itself, where the old result must still
    // hold; the new test belongs to the frame after it.
    while (s_uTestFrame < uRetest)
    {
        Frame();
        Kelto_Environment_Renderer::RenderPass(0);
        EXPECT_TRUE(Kelto_Environment_Renderer::IsStripVisible(0)) << s_uTestFrame;
    }
    // Still one test, which covers both the repeated update in the first frame and the whole
    // trusted span.
    EXPECT_EQ(m_xPlatform.m_iOcclusionTests, 1);
    // Frame uRetest + 1: the strip is tested a second time, and the occluded answer now takes
    // effect.
    Frame();
    EXPECT_EQ(m_xPlatform.m_iOcclusionTests, 2);
    EXPECT_FALSE(Kelto_Environment_Renderer::IsStripVisible(0));
}

// The first switch gates both steps, the second only the transparent one. Strips 0 and 1 belong to
// the opaque groups 1 and 3, strip 2 to class-one group 4 and strip 3 to sorted group 5.
TEST_F(EnvironmentRendererTest, RenderSwitchesGateTheSteps)
{
    ASSERT_TRUE(Load({MAT_GROUP1, MAT_GROUP3, MAT_GROUP4, MAT_GROUP5}));
    Kelto_Environment_Renderer::CreateVisibilityTask();
    // One frame up front makes the four strips visible; the cases below change only the switches.
    Frame();
    const struct
    {
        bool bFlag1, bFlag2;
        std::vector<u32> auOpaquePasses, auTransparentPasses;
        std::vector<u32> auTransparentDrawn;
    } axCases[] = {
        {false, true, {}, {}, {}},
        {true, false, {0}, {}, {}},
        // Class-one strip 2, then the sorted pass with strip 3.
        {true, true, {0}, {1}, {2, 3}},
    };
    for (const auto& c : axCases)
    {
        *Kelto_Render::GetStaticFlagStorage(1) = c.bFlag1;
        *Kelto_Render::GetStaticFlagStorage(2) = c.bFlag2;
        m_xPlatform.m_auPasses.clear();
        m_xPlatform.m_auDrawn.clear();
        Kelto_Environment_Renderer::RenderOpaque();
        EXPECT_EQ(m_xPlatform.m_auPasses, c.auOpaquePasses);
        if (c.bFlag1)
        {
            EXPECT_EQ(m_xPlatform.m_auDrawn, (std::vector<u32>{0, 1}));
        }
        // Cleared between the two steps so that opaque passes and draws aren't counted as
        // transparent ones.
        m_xPlatform.m_auPasses.clear();
        m_xPlatform.m_auDrawn.clear();
        Kelto_Environment_Renderer::RenderTransparent();
        EXPECT_EQ(m_xPlatform.m_auPasses, c.auTransparentPasses);
        EXPECT_EQ(m_xPlatform.m_auDrawn, c.auTransparentDrawn);
    }
}

// A priority is the distance falloff times the direction factor times 10000, then times a weight
// for the texture slot. The falloff is 1 minus the square of distance over radius. The weights
// seen here are 4 for slot 3, 3 for slot 0 and 1 for slot 2, while slot 6 is not requested.
TEST_F(EnvironmentRendererTest, TexturePrioritiesByDistanceAndDirection)
{
    ASSERT_TRUE(Load({MAT_GROUP1, MAT_GROUP1}));
    Kelto_Environment_StripMaterial xMaterial;
    xMaterial.m_aiTexture[3] = 30;
    xMaterial.m_aiTexture[0] = 31;
    xMaterial.m_aiTexture[6] = 36;
    xMaterial.m_aiTexture[2] = 32;
    m_xPlatform.m_axMaterials = {xMaterial, xMaterial};
    for (u32 u = 0; u < 4; ++u)
        xMaterial.m_aiTexture[u] += 10;
    // Strip 1 gets a default material, so textures 30 to 36 are set on strip 0 alone and their
    // priorities can be worked out from its box.
    m_xPlatform.m_axMaterials[1] = Kelto_Environment_StripMaterial();
    Kelto_Environment_Renderer::CreateVisibilityTask();
    Frame();
    // The radius is static, so it is kept here and restored at the end of the test.
    const f32 fSavedRadius = Kelto_Texture_Streaming_System::GetStreamingRadius();
    // Strip 0 starts at z = 10, so a radius of 20 gives round numbers: the camera positions below
    // are 0, 20 and 10 units away, with falloffs of 1, 0 and 3/4.
    Kelto_Texture_Streaming_System::SetStreamingRadius(20.0f);
    // At the camera inside strip 0's box.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 10.2f), true);
    Kelto_Environment_Renderer::RequestStripTextures();
    // Distance 0 gives 1 x 2 x 10000 = 20000 before the slot weight.
    EXPECT_EQ(m_xPlatform.m_xPriorities[30], 20000u * 4);
    EXPECT_EQ(m_xPlatform.m_xPriorities[31], 20000u * 3);
    EXPECT_EQ(m_xPlatform.m_xPriorities[32], 20000u * 1);
    // count is used because operator[] would insert a missing texture with priority 0.
    EXPECT_EQ(m_xPlatform.m_xPriorities.count(36), 0u);

    // Exactly the streaming radius from strip 0 (strip 1 is further): nothing is requested.
    m_xPlatform.m_xPriorities.clear();
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, -10.0f), true);
    Kelto_Environment_Renderer::RequestStripTextures();
    EXPECT_TRUE(m_xPlatform.m_xPriorities.empty());

    // Half the radius ahead: (1 - 1/4) x (1 + 1) x 10000 for the first slot factor.
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
    Kelto_Environment_Renderer::RequestStripTextures();
    EXPECT_EQ(m_xPlatform.m_xPriorities[30], 15000u * 4);
    Kelto_Texture_Streaming_System::SetStreamingRadius(fSavedRadius);
}

// The count comes from the data, so it has to be checked against the bytes that follow. Two
// records make 4 + 128 bytes, while a count of 3 would need 196. The last case guards the
// multiplication: 0x04000000 x 64 is exactly 2^32, which wraps to 0 in 32 bits and would seem to
// fit a block with no records.
TEST_F(EnvironmentRendererTest, AStripCountTheBytesCannotHoldIsRefused)
{
    const struct
    {
        u32 uCount;
        size_t uRecords;
        bool bLoads;
    } axCases[] = {
        {2, 2, true},
        {3, 2, false},
        {0xFFFFFFFFu, 2, false},
        {0x04000000u, 0, false},
    };
    for (const auto& c : axCases)
    {
        Kelto_Environment_Renderer::ReleaseStrips();
        m_xPlatform.m_axBoxes.assign(c.uRecords, Kelto_Bounding_Box(0, 1, 0, 1, 0, 1));
        const std::vector<u8> au = StripBlock(std::vector<u32>(c.uRecords, MAT_GROUP1), c.uCount);
        Kelto_Chunk_Memory_Stream xStream((u32)au.size(), static_cast<const void*>(au.data()));
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(Kelto_Environment_Renderer::LoadStrips(xStream), c.bLoads) << c.uCount;
        // A refused load must leave no strips behind, not the number claimed by the block.
        EXPECT_EQ(Kelto_Environment_Renderer::GetNumberOfStrips(), c.bLoads ? c.uCount : 0u);
        // Each refusal is reported, and a good load reports nothing.
        EXPECT_EQ(xAsserts.Count() > 0, !c.bLoads) << c.uCount;
        if (c.bLoads)
        {
            EXPECT_EQ(Kelto_Environment_Renderer::GetStripWord3(1), 3u);
            EXPECT_EQ(Kelto_Environment_Renderer::GetStripWord9(1), 9u);
        }
        else
        {
            EXPECT_EQ(Kelto_Environment_Renderer::GetVisibilityBVH().GetNumberOfNodes(), 0u);
        }
    }
}

// Runs without the fixture, so no platform, frame counter or strips are set up here. Each step
// must return quietly, and asking for a strip that doesn't exist answers false.
TEST(EnvironmentRendererServer, WithoutStripsEveryStepIsIdle)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Environment_Renderer::Update();
    Kelto_Environment_Renderer::RenderOpaque();
    Kelto_Environment_Renderer::RenderTransparent();
    Kelto_Environment_Renderer::RequestStripTextures();
    EXPECT_EQ(Kelto_Environment_Renderer::GetNumberOfStrips(), 0u);
    EXPECT_FALSE(Kelto_Environment_Renderer::IsStripVisible(0));
    EXPECT_EQ(xAsserts.Count(), 0u);
}

// The visibility result must not depend on how the work is shared out, so the same 40 strips are
// run with no worker, one worker and eight.
TEST(EnvironmentRendererWorkers, VisibilityTaskGivesTheSameBytesWithAnyNumberOfWorkers)
{
    for (u32 uWorkers : {0u, 1u, 8u})
    {
        // The thread count includes the calling thread, hence the + 1. It is set before the task
        // system starts up.
        Platform_SetNumHardwareThreadsForTest(uWorkers + 1);
        Kelto_Task_System::Initialise();
        {
            EnvironmentPlatformDouble xPlatform;
            Kelto_Environment_Platform::Install(&xPlatform);
            Kelto_Environment_Renderer::SetFrameCounter(&TestFrame);
            for (u32 u = 0; u < 40; ++u)
                xPlatform.m_axBoxes.push_back(Kelto_Bounding_Box((f32)u, (f32)u + 1, 0, 1, 0, 1));
            const std::vector<u8> au = StripBlock(std::vector<u32>(40, MAT_GROUP1), 40);
            Kelto_Chunk_Memory_Stream xStream((u32)au.size(), static_cast<const void*>(au.data()));
            ASSERT_TRUE(Kelto_Environment_Renderer::LoadStrips(xStream));
            Kelto_Environment_Renderer::CreateVisibilityTask();
            // Three frames cover both paths: the first tests occlusion, and the next two fall
            // within the ten frames for which that result is trusted.
            for (int i = 0; i < 3; ++i)
            {
                ++s_uTestFrame;
                Kelto_Environment_Renderer::Update();
                Kelto_Environment_Renderer::RenderPass(0);
                for (u32 u = 0; u < 40; ++u)
                    EXPECT_TRUE(Kelto_Environment_Renderer::IsStripVisible(u)) << uWorkers << " workers, strip " << u;
            }
            // The renderer is shut down and the platform uninstalled before xPlatform goes out of
            // scope, as Install was given its address.
            Kelto_Environment_Renderer::Shutdown();
            Kelto_Environment_Renderer::SetFrameCounter(nullptr);
            Kelto_Environment_Platform::Install(nullptr);
        }
        Kelto_Task_System::Shutdown();
    }
    Platform_SetNumHardwareThreadsForTest(0);
}
