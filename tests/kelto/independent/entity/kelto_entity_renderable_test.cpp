/*
 * Checks how renderable entities join and leave the render list, how a bounding volume tree over
 * that list is built, refitted and walked for drawing, and also transforms, debug colours and the
 * debug-draw toggle command. A frame moves time on, updates the tree, renders and then ends the
 * tree's use; between the update and that end the render list must not change. Test renderables
 * report a box the test can alter and count their draws, while a test view answers visibility
 * queries and logs them. The render list, the tree and the installed view are static, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_renderview.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
class TestRenderable : public Kelto_Entity_Renderable
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself and
    // pass the GUID there.
    TestRenderable(u32 uGuid, const Kelto_Bounding_Box& xBox, u16 usClassification = KeltoEntityClass_Objective)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Renderable(usClassification), m_xBox(xBox)
    {
    }
    void Render() override { ++m_uRenders; }
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override { rxBox = m_xBox; }
    // Counts changes of the overall hidden state, not calls to the setters.
    void OnHiddenChanged() override { ++m_uHiddenChanges; }

    Kelto_Bounding_Box m_xBox;
    u32 m_uRenders = 0;
    u32 m_uHiddenChanges = 0;
};

// The box takes its bounds in min, max pairs by axis, and h is half the side: BoxAt(4, 0, 0) runs
// from 3.5 to 4.5 on x.
Kelto_Bounding_Box BoxAt(float x, float y, float z, float h = 0.5f)
{
    return Kelto_Bounding_Box(x - h, x + h, y - h, y + h, z - h, z + h);
}

// Answers visibility from a table by box centre and counts the questions.
class ViewDouble : public Kelto_Entity_RenderView
{
public:
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xCamera;
        return true;
    }
    bool GetCameraOrientation(Kelto_Matrix_3x3& rxOrientation) override
    {
        rxOrientation = Kelto_Maths::IdentityMatrix3x3;
        return true;
    }
    bool GetFrustumPlanes(Kelto_FrustumPlanes& rxPlanes) override
    {
        rxPlanes = m_xPlanes;
        // While this is false the view offers no planes, and visibility rests on IsVisible()
        // alone.
        return m_bPlanes;
    }
    bool IsVisible(const Kelto_Bounding_Box& xBox, bool, bool bIsLeaf) override
    {
        m_axAsked.push_back(xBox.GetCentre());
        // Only leaves are hidden by position. Hiding an inner node whose centre lies past the
        // limit would also cut off leaves that should be seen.
        if (bIsLeaf && m_bHideLeavesAboveX && xBox.GetCentre().x > m_fHideX)
            return false;
        return m_bVisible;
    }
    u32 CountAskedAt(float x) const
    {
        u32 u = 0;
        // The exact comparison works because the tests use small whole centres, and a parent's
        // centre differs from its leaves': boxes at 0 and 4 have a parent centred on 2.
        for (const Kelto_Vector_3& v : m_axAsked)
            u += (v.x == x) ? 1u : 0u;
        return u;
    }

    Kelto_Vector_3 m_xCamera = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_FrustumPlanes m_xPlanes = {};
    bool m_bPlanes = false;
    bool m_bVisible = true;
    bool m_bHideLeavesAboveX = false;
    float m_fHideX = 0.0f;
    std::vector<Kelto_Vector_3> m_axAsked;
};

class RenderableTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Entity_Renderable::ResetRenderableBVH();
        // Keeps random draws the same from run to run.
        Kelto_Random::Seed(77);
    }
    void TearDown() override
    {
        // A view installed by a test is a local of the test body and is already destroyed here, so
        // the pointer must go before anything can use it.
        Kelto_Entity_RenderView::Install(nullptr);
        Kelto_Entity_System::SetRenderingUsesBVH(true);
        Kelto_Entity_Renderable::ResetRenderableBVH();
        NetworkFixture::TearDown();
    }
    // One frame: update the BVH, render, end its use.
    void RenderFrame()
    {
        Frame(0.02);
        Kelto_Entity_Renderable::UpdateRenderableBVH();
        Kelto_Entity_System::Render();
        // Without this the next frame's update would be reported as a second one, and any change
        // to the render list as made during rendering.
        Kelto_Entity_Renderable::EndRenderableBVHUse();
    }
};

// The box callback handed to the trees built in these tests. The cast holds only because every
// object given to them is a TestRenderable.
void Bounds(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox)
{
    static_cast<TestRenderable*>(pxObject)->GetLineOfSightAABB(rxBox);
}

TEST_F(RenderableTest, HideReasonsSwitchTheRenderListOnlyWhenTheHiddenStateChanges)
{
    TestRenderable* pxA = new TestRenderable(20001, BoxAt(0, 0, 0));
    EXPECT_TRUE(pxA->IsInRenderList());
    EXPECT_EQ(Kelto_Entity_Renderable::FindByGuid(20001), pxA);
    pxA->SetHidden(true);
    pxA->SetHiddenByMessage(true);
    // Hide reasons are kept apart. Clearing this one leaves the message's reason standing, so the
    // renderable stays hidden, and the three calls make a single change of state.
    pxA->SetHidden(false);
    EXPECT_TRUE(pxA->IsHidden());
    EXPECT_FALSE(pxA->IsInRenderList());
    EXPECT_EQ(Kelto_Entity_Renderable::GetRenderList()->GetNumEntries(), 0u);
    EXPECT_EQ(pxA->m_uHiddenChanges, 1u);
    pxA->SetHiddenByMessage(false);
    EXPECT_TRUE(pxA->IsInRenderList());
    EXPECT_EQ(pxA->m_uHiddenChanges, 2u);

    // Deactivation hides; a hidden renderable destroyed leaves the render list alone.
    pxA->Deactivate();
    // Equality, not a bit test: the earlier reasons have been cleared, so the deactivation reason
    // must be the only one left.
    EXPECT_EQ(pxA->GetHideReasons(), Kelto_Entity_Renderable::HIDDEN_WHILE_DEACTIVATED);
    Kelto_TestAssertCapture xAsserts;
    pxA->PreDestructionShutdown();
    delete pxA;
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_EQ(Kelto_Entity_Renderable::GetAllRenderablesList()->GetNumEntries(), 0u);
}

TEST_F(RenderableTest, ChangingTheRenderListWhileTheBVHIsInUseIsReported)
{
    TestRenderable* pxA = new TestRenderable(20001, BoxAt(0, 0, 0));
    Frame(0.02);
    Kelto_Entity_Renderable::UpdateRenderableBVH();
    Kelto_TestAssertCapture xAsserts;
    // Hiding takes the renderable off the render list, and the tree has been in use since the
    // update above.
    pxA->SetHidden(true);
    EXPECT_TRUE(xAsserts.Has("changing entity render list during rendering"));
    // The first use has not been ended, so this second update is reported.
    Kelto_Entity_Renderable::UpdateRenderableBVH();
    EXPECT_TRUE(xAsserts.Has("UpdateRenderableBVH() called multiple times a frame"));
    Kelto_Entity_Renderable::EndRenderableBVHUse();
    EXPECT_FALSE(Kelto_Entity_Renderable::IsRenderableBVHInUse());
}

TEST_F(RenderableTest, IdenticalCentresSplitAtTheMedianWithTheUpperHalfFirst)
{
    TestRenderable xA(20001, BoxAt(1, 1, 1));
    TestRenderable xB(20002, BoxAt(1, 1, 1));
    TestRenderable xC(20003, BoxAt(1, 1, 1));
    Kelto_DynamicBVH xBVH;
    Kelto_Entity_Renderable* apx[] = {&xA, &xB, &xC};
    xBVH.Build(apx, 3, &Bounds);
    // Three leaves in a binary tree need two inner nodes: 3 + 2 = 5. Siblings are adjacent, so one
    // first-child index is enough to find both.
    ASSERT_EQ(xBVH.GetNumNodes(), 5u);
    const Kelto_DynamicBVH_Node* px = xBVH.GetNodes();
    // mid = (0 + 3 + 1) / 2 = 2: the first child takes index 2 (C), the second 0 and 1.
    EXPECT_EQ(px[0].m_uFirstChild, 1u);
    EXPECT_EQ(px[1].m_pxObject, &xC);
    // The remaining range splits at (0 + 2 + 1) / 2 = 1, so index 1 (B) comes before index 0 (A).
    EXPECT_EQ(px[2].m_uFirstChild, 3u);
    EXPECT_EQ(px[3].m_pxObject, &xB);
    EXPECT_EQ(px[4].m_pxObject, &xA);

    // Spread out on x: the items right of the centre go to the second child.
    xA.m_xBox = BoxAt(-5, 0, 0);
    xB.m_xBox = BoxAt(5, 0, 0);
    Kelto_Entity_Renderable* apxTwo[] = {&xA, &xB};
    xBVH.Build(apxTwo, 2, &Bounds);
    EXPECT_EQ(xBVH.GetNodes()[1].m_pxObject, &xA);
    EXPECT_EQ(xBVH.GetNodes()[2].m_pxObject, &xB);
    // The root joins both leaves: x from -5 - 0.5 to 5 + 0.5.
    EXPECT_EQ(xBVH.GetNodes()[0].m_xBox, Kelto_Bounding_Box(-5.5f, 5.5f, -0.5f, 0.5f, -0.5f, 0.5f));
}

TEST_F(RenderableTest, TheTreeIsRefittedAHundredTimesThenRebuilt)
{
    TestRenderable xA(20001, BoxAt(0, 0, 0));
    TestRenderable xB(20002, BoxAt(4, 0, 0));
    Kelto_Entity_Renderable* apx[] = {&xA, &xB};
    Kelto_DynamicBVH xBVH;
    xBVH.Update(apx, 2, &Bounds, 1);
    // Takes the leaf out of the tree while apx still lists the object, so a refit and a rebuild
    // can be told apart: only a rebuild reads the array again and brings it back.
    xBVH.RemoveObject(&xB);
    xA.m_xBox = BoxAt(0, 9, 0);
    // Frame 1 built the tree, so frames 2 to 101 are exactly one hundred refits.
    for (u32 uFrame = 2; uFrame <= 101; ++uFrame)
        xBVH.Update(apx, 2, &Bounds, uFrame);
    EXPECT_EQ(xBVH.GetRefitsSinceRebuild(), 100u);
    // Refits move boxes but bring back no removed leaf.
    EXPECT_EQ(xBVH.GetNodes()[0].m_xBox.MaxY, 9.5f);
    u32 uLeaves = 0;
    for (u32 u = 0; u < xBVH.GetNumNodes(); ++u)
        uLeaves += xBVH.GetNodes()[u].m_pxObject ? 1u : 0u;
    EXPECT_EQ(uLeaves, 1u);
    // The frame number is the guard: a repeat of 101 must neither refit nor set off the rebuild
    // that is now due.
    xBVH.Update(apx, 2, &Bounds, 101);
    EXPECT_EQ(xBVH.GetRefitsSinceRebuild(), 100u) << "a second update in one frame does nothing";
    xBVH.Update(apx, 2, &Bounds, 102);
    EXPECT_EQ(xBVH.GetRefitsSinceRebuild(), 0u);
    uLeaves = 0;
    for (u32 u = 0; u < xBVH.GetNumNodes(); ++u)
        uLeaves += xBVH.GetNodes()[u].m_pxObject ? 1u : 0u;
    EXPECT_EQ(uLeaves, 2u);
}

// Frame by frame, the tree the update step keeps holds the leaves it should and has
// the root box of a tree built afresh from the render list, whichever of build or
// refit the frame took.
TEST_F(RenderableTest, TheFrameUpdateKeepsTheTreeAsARebuildWouldHaveIt)
{
    TestRenderable* pxA = new TestRenderable(20001, BoxAt(0, 0, 0));
    TestRenderable* pxB = new TestRenderable(20002, BoxAt(4, 0, 0));
    TestRenderable* pxC = new TestRenderable(20003, BoxAt(-3, 2, 0));
    // C starts off the render list, so the first build holds only A and B.
    pxC->SetHidden(true);
    struct Step
    {
        const char* szName;
        // A plain function pointer, which lambdas without captures convert to; the renderables
        // therefore come in as arguments.
        void (*pfnChange)(TestRenderable* pxA, TestRenderable* pxB, TestRenderable* pxC);
        u32 uFrames;
        // The leaves (A, B, C) the tree holds after the frames.
        bool abLeaf[3];
        // The tree's root box is that of a build from the render list.
        bool bMatchesBuild;
    };
    // The steps run in order on the same three renderables, and each starts from the state the one
    // before left, so moving or removing one changes what the later ones should expect.
    const Step axSteps[] = {
        {"first frame builds", [](TestRenderable*, TestRenderable*, TestRenderable*) {}, 1, {true, true, false}, true},
        {"a moved box is refitted", [](TestRenderable* a, TestRenderable*, TestRenderable*) { a->m_xBox = BoxAt(0, 7, 0); },
         1, {true, true, false}, true},
        {"a shown renderable joins", [](TestRenderable*, TestRenderable*, TestRenderable* c) { c->SetHidden(false); }, 1,
         {true, true, true}, true},
        {"a hidden renderable leaves", [](TestRenderable*, TestRenderable* b, TestRenderable*) { b->SetHidden(true); }, 1,
         {true, false, true}, true},
        // Refits keep a leaf marked since the last build; the build after the
        // hundredth refit walks the render list again and drops it.
        {"a marked leaf stays through refits",
         [](TestRenderable*, TestRenderable*, TestRenderable* c) {
             // The hiding step before this one ended in a build, so 99 refits here and one in the
             // next step make the hundred. The marked leaf at x = -9 still widens the kept root
             // box to -9.5, while a tree built from the list has no such leaf; that is why these
             // two steps expect the boxes to differ.
             c->m_xBox = BoxAt(-9, 2, 0);
             c->MarkForDestruction();
         },
         99, {true, false, true}, false},
        {"the hundredth refit", [](TestRenderable*, TestRenderable*, TestRenderable*) {}, 1, {true, false, true}, false},
        {"the build after it", [](TestRenderable*, TestRenderable*, TestRenderable*) {}, 1, {true, false, false}, true},
        {"everything hidden", [](TestRenderable* a, TestRenderable*, TestRenderable*) { a->SetHidden(true); }, 2,
         {false, false, false}, true},
        {"one shown after an empty tree", [](TestRenderable*, TestRenderable* b, TestRenderable*) { b->SetHidden(false); },
         1, {false, true, false}, true},
    };
    TestRenderable* apx[] = {pxA, pxB, pxC};
    for (const Step& x : axSteps)
    {
        SCOPED_TRACE(x.szName);
        x.pfnChange(pxA, pxB, pxC);
        for (u32 u = 0; u < x.uFrames; ++u)
        {
            Frame(0.02);
            Kelto_Entity_Renderable::UpdateRenderableBVH();
            // Ends the use within each frame, since the next step may change the render list.
            Kelto_Entity_Renderable::EndRenderableBVHUse();
        }
        const Kelto_DynamicBVH& xKept = Kelto_Entity_Renderable::GetRawRenderableBVH();
        for (u32 i = 0; i < 3; ++i)
        {
            bool bFound = false;
            for (u32 u = 0; u < xKept.GetNumNodes(); ++u)
                bFound = bFound || xKept.GetNodes()[u].m_pxObject == apx[i];
            EXPECT_EQ(bFound, x.abLeaf[i]) << "renderable " << i;
        }
        std::vector<Kelto_Entity_Renderable*> apxListed;
        // This walk passes over renderables marked for destruction, as the kept tree's own build
        // does.
        Kelto_Classified_List_It<Kelto_Entity_Renderable> xIt(Kelto_Entity_Renderable::GetRenderList(), true);
        for (; !xIt.Done(); xIt.Next())
            apxListed.push_back(xIt.GetCurrent());
        Kelto_DynamicBVH xBuilt;
        xBuilt.Build(apxListed.data(), static_cast<u32>(apxListed.size()), &Bounds);
        ASSERT_EQ(xKept.IsEmpty(), xBuilt.IsEmpty());
        // An empty tree has no root node to read.
        if (!xBuilt.IsEmpty())
        {
            // Compares two truth values, so a step that expects a mismatch fails if the boxes
            // agree.
            EXPECT_EQ(xKept.GetNodes()[0].m_xBox == xBuilt.GetNodes()[0].m_xBox, x.bMatchesBuild);
        }
    }
}

TEST_F(RenderableTest, BoxesOutsideTheSensibleRangeAreReportedAndUsed)
{
    struct Case
    {
        Kelto_Bounding_Box xBox;
        bool bReported;
    };
    // The limit of 20000 is itself out of range, on either side and on any axis, while 19999.9
    // passes. The last box is reported for another reason: its minimum x is above its maximum.
    const Case axCases[] = {
        {Kelto_Bounding_Box(-20000.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), true},
        {Kelto_Bounding_Box(-19999.9f, 19999.9f, 0.0f, 1.0f, 0.0f, 1.0f), false},
        {Kelto_Bounding_Box(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 20000.0f), true},
        {Kelto_Bounding_Box(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f), true},
    };
    for (const Case& x : axCases)
    {
        TestRenderable xA(20001, x.xBox);
        Kelto_TestAssertCapture xAsserts;
        Kelto_Bounding_Box xOut;
        Kelto_Entity_Renderable::GetValidatedBounds(&xA, xOut);
        EXPECT_EQ(xAsserts.Has("Entity reported invalid or oversized BB (GUID 20001"), x.bReported);
        // The check only reports; the box comes back unchanged even when it is refused as
        // sensible.
        EXPECT_EQ(xOut, x.xBox);
    }
}

TEST_F(RenderableTest, HiddenAndMarkedRenderablesAreNeverDrawnInEitherMode)
{
    TestRenderable* pxShown = new TestRenderable(20001, BoxAt(0, 0, 0));
    TestRenderable* pxHidden = new TestRenderable(20002, BoxAt(3, 0, 0));
    TestRenderable* pxMarked = new TestRenderable(20003, BoxAt(6, 0, 0));
    pxHidden->SetHiddenForCutscene(true);
    // Marking does not hide the renderable, so this covers a different exclusion from the hidden
    // one.
    pxMarked->MarkForDestruction();
    for (bool bBVH : {true, false})
    {
        SCOPED_TRACE(bBVH ? "BVH" : "list");
        Kelto_Entity_System::SetRenderingUsesBVH(bBVH);
        // The counts run on between modes, so they are cleared to make each mode prove its own
        // single draw.
        pxShown->m_uRenders = pxHidden->m_uRenders = pxMarked->m_uRenders = 0;
        RenderFrame();
        EXPECT_EQ(pxShown->m_uRenders, 1u);
        EXPECT_EQ(pxHidden->m_uRenders, 0u);
        EXPECT_EQ(pxMarked->m_uRenders, 0u);
    }
}

TEST_F(RenderableTest, ANodeThatFailsTheVisibilityTestIsAskedAgainNextFrame)
{
    ViewDouble xView;
    xView.m_bHideLeavesAboveX = true;
    xView.m_fHideX = 2.0f;
    Kelto_Entity_RenderView::Install(&xView);
    TestRenderable* pxNear = new TestRenderable(20001, BoxAt(0, 0, 0));
    TestRenderable* pxFar = new TestRenderable(20002, BoxAt(4, 0, 0));
    RenderFrame();
    RenderFrame();
    RenderFrame();
    // The occluded leaf is asked on every frame and never drawn; the visible one,
    // asked once, is not asked again for 10 to 20 frames but drawn each frame.
    EXPECT_EQ(xView.CountAskedAt(4.0f), 3u);
    EXPECT_EQ(pxFar->m_uRenders, 0u);
    EXPECT_EQ(xView.CountAskedAt(0.0f), 1u);
    EXPECT_EQ(pxNear->m_uRenders, 3u);
    // A failed node has no waiting period, so the leaf is drawn in the very next frame once the
    // view lets it through.
    xView.m_bHideLeavesAboveX = false;
    RenderFrame();
    EXPECT_EQ(pxFar->m_uRenders, 1u);
}

TEST_F(RenderableTest, FrustumPlanesCullWholeSubtreesAndMasksNarrow)
{
    // One plane: x <= 2 is inside (normal -x, distance -2 gives s = -2 + x).
    Kelto_FrustumPlanes xPlanes = {};
    // A zero normal with distance 1 puts every box wholly inside, so these planes never cull and
    // their mask bits always clear. Plane 0 is then set up below as the only one that matters.
    for (u32 i = 0; i < 5; ++i)
    {
        xPlanes.m_axNormal[i] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xPlanes.m_axAbsNormal[i] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xPlanes.m_afDistance[i] = 1.0f;
    }
    xPlanes.m_axNormal[0] = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    xPlanes.m_axAbsNormal[0] = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    xPlanes.m_afDistance[0] = 2.0f;
    struct Case
    {
        Kelto_Bounding_Box xBox;
        bool bInside;
        u32 uMaskAfter;
    };
    // A plane's bit is cleared once the box lies wholly inside it, so that children need not test
    // it again. The box at 0 reaches x = 0.5 and clears all five bits; the one at 2 spans 1.5 to
    // 2.5, straddles plane 0 and keeps bit 0; the one at 3 starts at 2.5, is outside, and leaves
    // the mask as it was.
    const Case axCases[] = {
        {BoxAt(0, 0, 0), true, 0x00u},
        {BoxAt(2, 0, 0), true, 0x01u},
        {BoxAt(3, 0, 0), false, 0x1Fu},
    };
    for (const Case& x : axCases)
    {
        u32 uMask = 0x1F;
        EXPECT_EQ(Kelto_DynamicBVH_TestFrustumPlanes(x.xBox, xPlanes, uMask), x.bInside);
        EXPECT_EQ(uMask, x.uMaskAfter);
    }

    ViewDouble xView;
    xView.m_xPlanes = xPlanes;
    xView.m_bPlanes = true;
    Kelto_Entity_RenderView::Install(&xView);
    TestRenderable* pxIn = new TestRenderable(20001, BoxAt(0, 0, 0));
    TestRenderable* pxOut = new TestRenderable(20002, BoxAt(10, 0, 0));
    RenderFrame();
    RenderFrame();
    EXPECT_EQ(pxIn->m_uRenders, 2u);
    EXPECT_EQ(pxOut->m_uRenders, 0u);
    EXPECT_EQ(xView.CountAskedAt(10.0f), 0u) << "a box outside a plane is never asked for visibility";
}

TEST_F(RenderableTest, SetTransformLeavesOneSampleAndNoVelocity)
{
    TestRenderable* pxA = new TestRenderable(20001, BoxAt(0, 0, 0));
    Kelto_Timers::UpdateSyncedTime(5.0f, 0.0f, true);
    pxA->SetPositionAndOrientation(Kelto_Vector_3(1, 0, 0), Kelto_Quat(0, 0, 0, 1), 4.0f);
    // These two samples are 1 apart in x over 0.1 seconds, so if they survived they would give a
    // velocity of about 10.
    pxA->SetPositionAndOrientation(Kelto_Vector_3(2, 0, 0), Kelto_Quat(0, 0, 0, 1), 4.1f);
    pxA->SetTransform(Kelto_Vector_3(7, 8, 9), Kelto_Maths::IdentityMatrix3x3);
    Frame(0.02);
    Kelto_Timers::UpdateSyncedTime(6.0f, 0.0f, true);
    // Starts away from zero, so the zero expected below has to have been written by GetVelocity().
    Kelto_Vector_3 xVelocity(1, 1, 1);
    pxA->GetVelocity(xVelocity);
    EXPECT_EQ(pxA->GetPosition(), Kelto_Vector_3(7, 8, 9));
    EXPECT_EQ(xVelocity, Kelto_Vector_3(0, 0, 0));
    EXPECT_EQ(pxA->GetInterpolator()->GetLatestEntry(), Kelto_PosAndOriInterpolator::iONE_POSITION);
}

TEST_F(RenderableTest, TheDebugColourFadesWithTheCameraDistance)
{
    TestRenderable xA(20001, Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f));
    const float fRadius = xA.m_xBox.GetRadius();
    // The fade goes by the distance beyond the box's radius. 12.5 past it gives alpha 0x7F, about
    // half of 0xFF; 25.5 past it makes the whole colour 0, red included. A camera inside the
    // radius gets full alpha.
    EXPECT_EQ(xA.GetDebugColour(Kelto_Vector_3(fRadius + 12.5f, 0.0f, 0.0f)), 0x7FFF0000u);
    EXPECT_EQ(xA.GetDebugColour(Kelto_Vector_3(fRadius + 25.5f, 0.0f, 0.0f)), 0u);
    EXPECT_EQ(xA.GetDebugColour(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 0xFFFF0000u);
}
} // namespace

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"

namespace
{
// Looks a step up by its display name and calls it alone, so a test can check the state between
// steps. Only the first match runs. An unknown name records a failure, but the calling test
// carries on.
void RunStep(Kelto_FunctionSequencer& rxSequence, const char* szName)
{
    for (u32 u = 0; u < rxSequence.GetNumSteps(); ++u)
    {
        const Kelto_FunctionSequencer_Step* pxStep = rxSequence.GetStep(u);
        // Both names are character pointers, so one becomes a string to compare the text and not
        // the addresses.
        if (std::string(pxStep->m_szDisplayName) == szName)
        {
            pxStep->m_xCallback.Call();
            return;
        }
    }
    ADD_FAILURE() << szName << " is not a step";
}

// The update sequence brings the BVH up, the render sequence draws through it,
// and the frame's end releases it; line of sight has its step at the frame's start.
TEST_F(RenderableTest, TheFrameStepsUpdateDrawAndReleaseTheBVH)
{
    Kelto_Core::BuildFrameSequences();
    TestRenderable* pxA = new TestRenderable(20001, BoxAt(0, 0, 0));
    Frame(0.02);
    RunStep(UpdateSequence, "LOS Begin Frame");
    RunStep(UpdateSequence, "Update Renderable BVH");
    EXPECT_TRUE(Kelto_Entity_Renderable::IsRenderableBVHInUse());
    EXPECT_EQ(Kelto_Entity_Renderable::GetRenderableBVH().GetNumLeaves(), 1u);
    RunStep(RenderSequence, "Entity Render");
    RunStep(RenderSequence, "Entity Debug Render");
    EXPECT_EQ(pxA->m_uRenders, 1u);
    // Runs the complete render sequence, whose last part releases the tree. It comes after the
    // draw count is checked because it could draw the renderable again.
    Kelto_Core::RunRenderSequence();
    EXPECT_FALSE(Kelto_Entity_Renderable::IsRenderableBVHInUse());
    // The sequences are global, so the steps added here are removed for later tests.
    Kelto_Core::ClearFrameSequences();
}
} // namespace

namespace
{
TEST_F(RenderableTest, ToggleGuidPicksTheServerSetUnlessTold)
{
    TestServerEntity* pxServer = new TestServerEntity(KeltoEntityClass_TimeTrigger, 1234);
    TestClientEntity* pxClient = new TestClientEntity(KeltoEntityClass_TimeTrigger, 1234);
    TestClientEntity* pxClientOnly = new TestClientEntity(KeltoEntityClass_TimeTrigger, 1235);
    struct Case
    {
        const char* szText;
        bool bServer;
        bool bClient;
        bool bClientOnly;
    };
    // The toggles add up from case to case. "1234" turns the server entity on; "both" then turns
    // it off and its client twin on; "client", with spare spaces around it, turns the twin off
    // again. 1235 has no server entity, so the client one is picked. "all" flips both 1234
    // entities on and leaves 1235 as it was.
    const Case axCases[] = {
        {"1234", true, false, false},
        {"1234 both", false, true, false},
        {"1234  client ", false, false, false},
        {"1235", false, false, true},
        {"1234 all", true, true, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szText);
        EXPECT_TRUE(Kelto_Entity_System::Command_ToggleGuid(x.szText, false));
        EXPECT_EQ(Kelto_Entity_System::IsServerDebugRendered(pxServer), x.bServer);
        EXPECT_EQ(Kelto_Entity_System::IsClientDebugRendered(pxClient), x.bClient);
        EXPECT_EQ(Kelto_Entity_System::IsClientDebugRendered(pxClientOnly), x.bClientOnly);
    }
    // Text that does not begin with a GUID is refused.
    EXPECT_FALSE(Kelto_Entity_System::Command_ToggleGuid("x", false));
    // A destroyed entity leaves its set.
    pxServer->PreDestructionShutdown();
    delete pxServer;
    pxClientOnly->PreDestructionShutdown();
    delete pxClientOnly;
    // Both deleted entities were being debug-drawn. If either were still in its set, this pass
    // would reach freed memory.
    Kelto_Entity_System::DebugRender();
    EXPECT_TRUE(Kelto_Entity_System::IsClientDebugRendered(pxClient));
}
} // namespace
