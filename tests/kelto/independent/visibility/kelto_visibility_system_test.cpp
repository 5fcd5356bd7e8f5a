/*
 * Drives the visibility system as a level does: a mesh arrives through the installed chunk target,
 * Update and FinishUpdate draw it into the map, and IsVisible then asks about boxes. The map is
 * made by a frame that has a mesh, and it stays until the level is reset or the system shuts down.
 * Mesh, map, map size and console variables are static state shared by the tests, so the fixture
 * starts and stops the system around each one. The camera is a double whose snapshot the tests
 * move or withhold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_occlusionmesh.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/debugging/kelto_texturedquad.h"
#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "kelto/independent/visibility/kelto_occlusionmesh.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/visibility/occlusion_test_support.h"

namespace
{
typedef Kelto_Visibility_System VS;

// 5 to 6 ahead of a camera at the origin. Even grown by 0.1 its inverse depth is at most 1 / 4.9,
// about 0.2, well under the 0.5 of an occluder 2 ahead.
const Kelto_Bounding_Box BEHIND(-1, 1, -1, 1, 5, 6);

class VisibilitySystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The console is initialised once per process, while the visibility system restarts for
        // each test. The console comes first because the tests look up the system's variables in
        // it.
        static bool s_bConsoleUp = false;
        if (!s_bConsoleUp)
            Kelto_CommandConsole::Initialise();
        s_bConsoleUp = true;
        VS::Initialise();
        Kelto_OcclusionCamera::Install(&m_xCamera);
    }
    // The camera is a member of the fixture, so it is uninstalled before it dies. The size is put
    // back after Shutdown, because setting it while a map exists is reported.
    void TearDown() override
    {
        Kelto_OcclusionCamera::Install(nullptr);
        VS::Shutdown();
        VS::SetOcclusionMapSize(256, 144);
    }
    // Through the installed "OCMH" target, as the level loader hands it over.
    bool ReadThroughTarget(const Kelto_TestBytes& xBody, u32 uVersion)
    {
        // A failed ASSERT inside the callback leaves just the callback; the result then stays
        // false and the caller's own ASSERT_TRUE stops the test.
        bool bRead = false;
        Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('O', 'C', 'M', 'H'), uVersion, 0),
                            [&](Kelto_Chunk_Stream& rxStream, u32*) {
                                Kelto_Chunk_OcclusionTarget* px = Kelto_Chunk_OcclusionTarget::GetInstance();
                                ASSERT_NE(px, nullptr);
                                bRead = px->ReadOcclusionMesh(rxStream, uVersion);
                            });
        return bRead;
    }
    // One whole frame. IsVisible may be asked once FinishUpdate has returned; between the two
    // calls it is reported.
    static void Frame()
    {
        VS::Update();
        VS::FinishUpdate();
    }
    // True when both the call's result and its success flag are true.
    static bool SetVar(const Kelto_UnicodeChar* wszName, const Kelto_UnicodeChar* wszValue)
    {
        bool bSuccess = false;
        return Kelto_CommandConsole::SetVarFromString(wszName, wszValue, &bSuccess) && bSuccess;
    }

    OcclusionCameraDouble m_xCamera;
};

TEST_F(VisibilitySystemTest, TheThreeVariablesStartOffAndTheOpacityStaysWithinTen)
{
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Visibility.RenderEverything"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Visibility.DebugRenderOpacity"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Visibility.XRayMode"));
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Visibility.RenderEverything"));
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Int("Visibility.DebugRenderOpacity"), 0);
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Visibility.XRayMode"));
    EXPECT_FALSE(VS::IsXRayMode());
    {
        // 11 is one past the upper limit. The result is ignored here; what counts is that the old
        // value 0 survives.
        Kelto_TestAssertCapture xReports;
        SetVar(u"Visibility.DebugRenderOpacity", u"11");
    }
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Int("Visibility.DebugRenderOpacity"), 0);
    EXPECT_TRUE(SetVar(u"Visibility.DebugRenderOpacity", u"10"));
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Int("Visibility.DebugRenderOpacity"), 10);
    EXPECT_TRUE(SetVar(u"Visibility.XRayMode", u"true"));
    // The new value is seen at once, without a frame in between.
    EXPECT_TRUE(VS::IsXRayMode());
}

TEST_F(VisibilitySystemTest, WithoutAMeshOrACameraEveryBoxIsVisible)
{
    Frame();
    EXPECT_EQ(VS::GetOcclusionMap(), nullptr) << "no mesh, no map";
    EXPECT_TRUE(VS::IsVisible(BEHIND, false, true));
    EXPECT_TRUE(VS::IsVisible(BEHIND, true, true));

    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    // The mesh alone is enough for the map to be made, but without a camera it stays empty, and an
    // empty map hides nothing.
    m_xCamera.m_bHasCamera = false;
    Frame();
    ASSERT_NE(VS::GetOcclusionMap(), nullptr);
    EXPECT_TRUE(VS::GetOcclusionMap()->IsEmpty());
    EXPECT_TRUE(VS::IsVisible(BEHIND, false, true)) << "no camera: nothing drawn";
}

TEST_F(VisibilitySystemTest, AMeshWithoutIndicesDrawsNothingAndHidesNothing)
{
    // At 2 ahead these corners land at columns -128 and 384, rows -72 and 216, so with indices
    // they would cover the whole map.
    ASSERT_TRUE(ReadThroughTarget(OcclusionMeshBody({{-4, -4, 2}, {-4, 4, 2}, {4, 4, 2}, {4, -4, 2}}, {}), 1));
    ASSERT_NE(VS::GetOcclusionMesh(), nullptr);
    EXPECT_EQ(VS::GetOcclusionMesh()->GetIndexCount(), 0u);
    Frame();
    ASSERT_NE(VS::GetOcclusionMap(), nullptr);
    EXPECT_TRUE(VS::GetOcclusionMap()->IsEmpty());
    EXPECT_TRUE(VS::IsVisible(BEHIND, false, true));
}

TEST_F(VisibilitySystemTest, RenderEverythingShowsAHiddenBoxUntilTheNextFrameAfterItGoesOff)
{
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    Frame();
    EXPECT_FALSE(VS::IsVisible(BEHIND, false, true));
    EXPECT_FALSE(VS::IsVisible(BEHIND, false, false));
    EXPECT_TRUE(VS::IsVisible(Kelto_Bounding_Box(-0.2f, 0.2f, -0.2f, 0.2f, 1, 1.5f), false, true));

    ASSERT_TRUE(SetVar(u"Visibility.RenderEverything", u"true"));
    // The switch works on the question itself, before another frame is drawn.
    EXPECT_TRUE(VS::IsVisible(BEHIND, false, true));
    // Moving the camera away while switched on leaves the old map alone.
    m_xCamera.m_xSnapshot.m_xPosition = Kelto_Vector_3(0, 0, 10);
    // From z = 10 the occluder at 2 is behind the camera, so a redraw here would leave nothing to
    // hide the box. That it is still hidden below shows this frame kept the old map and its
    // camera.
    Frame();
    ASSERT_TRUE(SetVar(u"Visibility.RenderEverything", u"false"));
    EXPECT_FALSE(VS::IsVisible(BEHIND, false, true)) << "the map of the last drawn frame";
    m_xCamera.m_xSnapshot.m_xPosition = Kelto_Vector_3(0, 0, 0);
    Frame();
    EXPECT_FALSE(VS::IsVisible(BEHIND, false, true));
}

TEST_F(VisibilitySystemTest, DebugRenderShowsLevelZeroWithTheOpacitysAlpha)
{
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    Frame();
    VS::DebugRender();
    EXPECT_EQ(VS::GetOcclusionMap()->GetDebugQuad(), nullptr) << "opacity 0 draws nothing";
    ASSERT_TRUE(SetVar(u"Visibility.DebugRenderOpacity", u"10"));
    VS::DebugRender();
    ASSERT_NE(VS::GetOcclusionMap()->GetDebugQuad(), nullptr);
    // Ten steps of 26 make 260, which is held at 255.
    EXPECT_EQ(VS::GetOcclusionMap()->GetDebugQuad()->GetAlpha(), 255u);
}

TEST_F(VisibilitySystemTest, MapSizeTakesEffectWhenTheMapIsNextMade)
{
    VS::SetOcclusionMapSize(512, 288);
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    Frame();
    ASSERT_NE(VS::GetOcclusionMap(), nullptr);
    EXPECT_EQ(VS::GetOcclusionMap()->GetWidth(), 512);
    EXPECT_EQ(VS::GetOcclusionMap()->GetHeight(), 288);
    // Each level halves the one before: 512 / 8 = 64 and 288 / 8 = 36.
    EXPECT_EQ(VS::GetOcclusionMap()->GetLevelWidth(3), 64);
    EXPECT_EQ(VS::GetOcclusionMap()->GetLevelHeight(3), 36);
    EXPECT_FALSE(VS::IsVisible(BEHIND, false, true));

    {
        Kelto_TestAssertCapture xReports;
        VS::SetOcclusionMapSize(256, 144);
        EXPECT_TRUE(xReports.Has("setting occlusion map size after it's been created"));
        EXPECT_TRUE(xReports.Has("!s_pxOcclusionMap"));
    }
    // The new size is stored despite the report, but applies to the next map; the present one
    // stays 512 wide.
    EXPECT_EQ(VS::GetOcclusionMapWidth(), 256u);
    Frame();
    EXPECT_EQ(VS::GetOcclusionMap()->GetWidth(), 512) << "kept until the level is reset";
    VS::ResetForLevel();
    EXPECT_EQ(VS::GetOcclusionMap(), nullptr);
    EXPECT_EQ(VS::GetOcclusionMesh(), nullptr);
    // The reset dropped the mesh along with the map, and without a mesh no frame would make a new
    // map.
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    Frame();
    EXPECT_EQ(VS::GetOcclusionMap()->GetWidth(), 256);

    // 0 is refused too, although it divides evenly by 256. A refused width leaves the stored one
    // alone.
    for (u32 uWidth : {0u, 300u, 100u})
    {
        Kelto_TestAssertCapture xReports;
        VS::SetOcclusionMapSize(uWidth, 144);
        EXPECT_TRUE(xReports.Has("multiple of 256")) << uWidth;
        EXPECT_EQ(VS::GetOcclusionMapWidth(), 256u) << uWidth;
    }
}

TEST_F(VisibilitySystemTest, ASecondMeshReplacesTheFirstAndABadOneLeavesNone)
{
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    Frame();
    EXPECT_FALSE(VS::IsVisible(BEHIND, false, true));
    // A small quad off to the side: the box is no longer behind anything.
    ASSERT_TRUE(ReadThroughTarget(OcclusionMeshBody({{2, 0, 2}, {2, 1, 2}, {3, 1, 2}, {3, 0, 2}}, {0, 1, 2, 3}), 1));
    EXPECT_EQ(VS::GetOcclusionMesh()->GetVertexCount(), 4u);
    // x = 2 at 2 ahead lands at column 128 + 128 = 256, one past the last, so the new mesh covers
    // none of the map. Had the first mesh or its drawing been kept, the box would still be hidden.
    Frame();
    EXPECT_TRUE(VS::IsVisible(BEHIND, false, true));

    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadThroughTarget(OcclusionMeshBody({{0, 0, 2}}, {0, 0, 5, 65535}), 1));
    }
    // The earlier mesh is not kept as a fallback: index 5 with a single vertex fails the read, and
    // the system is left with none.
    EXPECT_EQ(VS::GetOcclusionMesh(), nullptr);
}

TEST_F(VisibilitySystemTest, ThreadedAndInlineDrawingGiveTheSameMap)
{
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    m_xCamera.m_xSnapshot.m_xPosition = Kelto_Vector_3(0.7f, -0.3f, 0);
    Frame();
    const Kelto_OcclusionMap* pxMap = VS::GetOcclusionMap();
    ASSERT_NE(pxMap, nullptr);
    // Copied out, since the system is shut down and started again before the two drawings are
    // compared.
    const std::vector<f32> afInline(pxMap->GetLevel(0), pxMap->GetLevel(0) + 256 * 144);
    // With no task system started, the camera is asked, and the map drawn, on the calling thread.
    EXPECT_EQ(m_xCamera.m_xAskedOn, std::this_thread::get_id());

    // The drawing task goes to the workers only if they exist when it is made, as on the
    // server, where the task system starts first.
    VS::Shutdown();
    Kelto_Task_System::Initialise();
    const bool bWas = Kelto_Task_System::IsMultithreaded();
    Kelto_Task_System::SetMultithreaded(true);
    VS::Initialise();
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    std::vector<f32> afThreaded;
    // With no worker to take the task the wait below might not end, so the frame is left out and
    // afThreaded stays empty.
    if (Kelto_Task_System::GetNumWorkerThreads() > 0)
    {
        // Waiting for the task would draw it here if no worker had taken it yet; this frame
        // waits until one has.
        m_xCamera.m_bAsked.store(false);
        VS::Update();
        // Blocks while the flag is false. It was cleared before Update, so a true left by an
        // earlier frame cannot end the wait early.
        m_xCamera.m_bAsked.wait(false);
        VS::FinishUpdate();
        EXPECT_NE(m_xCamera.m_xAskedOn, std::this_thread::get_id()) << "drawn on a worker";
        pxMap = VS::GetOcclusionMap();
        ASSERT_NE(pxMap, nullptr);
        afThreaded.assign(pxMap->GetLevel(0), pxMap->GetLevel(0) + 256 * 144);
    }
    // Everything is put back before the skip or the comparison, as either may leave the test. The
    // visibility system stops before the task system its drawing task runs on, then starts again
    // so that TearDown finds it running.
    Kelto_Task_System::SetMultithreaded(bWas);
    VS::Shutdown();
    Kelto_Task_System::Shutdown();
    VS::Initialise();
    if (afThreaded.empty())
        GTEST_SKIP() << "no worker threads on this machine";
    // Compared exactly, with no tolerance: the thread must not change a single value.
    EXPECT_EQ(afInline, afThreaded);
}
} // namespace

namespace
{
TEST_F(VisibilitySystemTest, QuestionsAndMeshesInsideTheDrawingWindowAreReported)
{
    ASSERT_TRUE(ReadThroughTarget(FullScreenOccluder(2), 1));
    // Leaves the drawing window open. It lasts until FinishUpdate, however far the task itself has
    // got.
    VS::Update();
    {
        Kelto_TestAssertCapture xReports;
        VS::IsVisible(BEHIND, false, true);
        EXPECT_TRUE(xReports.Has("IsVisible called while the occlusion task draws the map"));
        ReadThroughTarget(FullScreenOccluder(3), 1);
        EXPECT_TRUE(xReports.Has("an occlusion mesh is read while the occlusion task draws the map"));
    }
    // Closes the window, after which the same question raises no report.
    VS::FinishUpdate();
    {
        Kelto_TestAssertCapture xReports;
        VS::IsVisible(BEHIND, false, true);
        EXPECT_EQ(xReports.Count(), 0u);
    }
}
} // namespace
