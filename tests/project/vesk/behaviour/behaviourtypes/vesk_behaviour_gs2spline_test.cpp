/*
 * Drives the spline link behaviour with scripted frame times and checks what it asks of the brain,
 * the owner and its walk child. Most tests describe a scene, let the fixture build two nodes with
 * a link between them, and send an actor onto that link. From then on the link itself is updated
 * or messaged, and the calls recorded by the fixture are compared with worked-out numbers. Those
 * records live in the fixture or in shared lists, so a test that runs several cases has to clear
 * the scene between them. Start-refusal, params and save-format tests use links that have no
 * actor.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2node.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2spline.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_gs2_behaviours_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_gs2b_test;

namespace
{
typedef Vesk_Behaviour_GS2Spline LinkB;
typedef Vesk_Behaviour_GS2Actor LinkActor;
// SetUp gives these templates lengths of 2 s, 3 s and endless. Animation mode turns a length into
// a duration, so the endless one exists to make that mode fail.
const u32 uLB_TEMPLATE = 0x51A79920, uLB_OTHER = 0x51A79921, uLB_ENDLESS = 0x51A79922;
const u32 uLB_START = 9056, uLB_END = 9057, uLB_LINK = 9066, uLB_TREE = 0x51A79930;
// Where the surface distance sits in a saved block of version 10: the version, the base
// block (8), four words, the momentum byte, radius, retries, event, duration, offset, two floats.
const u32 uLB_SURFACE_OFFSET = 4 + 8 + 16 + 1 + 16 + 12 + 8;

// What a test may vary before Enter builds the scene. The start, end and tree key inside xLink are
// overwritten there, so only its other fields, such as flags and events, have an effect.
struct LinkScene
{
    s32 iMode = 2;
    u32 uTemplate = LinkB::uNO_TEMPLATE;
    bool bKeepMomentum = false;
    bool bUseRadius = false;
    f32 fRadius = 0.0f;
    // One means a single walk in total, not one walk plus one more try.
    s32 iRetries = 1;
    LinkRecord xLink;
    ElementRecord xEnd;
};

class VeskGS2SplineTest : public GS2BehavioursFixture
{
protected:
    void SetUp() override
    {
        GS2BehavioursFixture::SetUp();
        m_xSequences.m_xLengths[uLB_TEMPLATE] = 2.0f;
        m_xSequences.m_xLengths[uLB_OTHER] = 3.0f;
        m_xSequences.m_xLengths[uLB_ENDLESS] = Vesk_Brain::fENDLESS;
    }
    // The end node lies 4 m along x, which the link covers in 4 s on its own timing, so seconds
    // and metres read the same in the mode 2 tests. It is also turned a quarter about y (0.7071 is
    // the sine of half of 90 degrees), which makes walk targets around it depend on its
    // orientation.
    static LinkScene Scene(s32 iMode)
    {
        LinkScene x;
        x.iMode = iMode;
        x.xEnd.xPosition = {4, 0, 0};
        x.xEnd.uPackedOrientation = PackedQuat(0.0f, 0.70710677f, 0.0f);
        return x;
    }
    // Start node, link and end node; the actor stands at the start and takes the link at its
    // first update, whose leftover (0.0) is the link's first frame.
    LinkActor* Enter(const LinkScene& x)
    {
        auto* pxParams = new Vesk_BehaviourParams_GS2Spline;
        pxParams->m_eMoveMode = x.iMode;
        pxParams->m_uAnimTemplateId = x.uTemplate;
        pxParams->m_bKeepMomentum = x.bKeepMomentum;
        pxParams->m_bUseOffsetRadius = x.bUseRadius;
        pxParams->m_fOffsetRadius = x.fRadius;
        pxParams->m_iRetries = x.iRetries;
        ElementRecord xStart;
        xStart.auLinks = {uLB_LINK};
        NewElement(uLB_START, xStart);
        NewElement(uLB_END, x.xEnd);
        // Works on a copy, so the caller's scene stays as it was and can be entered again after
        // ClearScene with one field changed.
        LinkRecord xLink = x.xLink;
        xLink.uStart = uLB_START;
        xLink.uEnd = uLB_END;
        xLink.uTreeKey = ParamsTree(uLB_TREE, pxParams);
        NewLinkRecord(uLB_LINK, xLink);
        LinkActor* pxActor = NewActor();
        Kelto_LinkList<u32> xPath;
        xPath.AddTail(uLB_LINK);
        pxActor->SetLinkPath(xPath);
        xPath.RemoveAll();
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(uLB_START, false)));
        // The 0.1 s is not passed on to the link: its time and distance along are still zero after
        // this call, so a test's own first update starts at the beginning of the curve.
        pxActor->DoPerFrameUpdate(0.1f);
        return pxActor;
    }
    // Everything of the last scene goes, so that a table's next case starts afresh.
    void ClearScene()
    {
        // Behaviours go before the nodes, the link and the tree system they were built on, and
        // children go before their parent.
        for (Vesk_Behaviour*& rpx : m_apxActors)
        {
            rpx->Stop();
            rpx->DestroyAllChildren();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        // The pointers are dead after the loop, so the list must not carry them into the next case
        // or into the fixture's teardown.
        m_apxActors.clear();
        RemoveElement(Kelto_ServerNode_GS2Spline::FindByGUID(uLB_LINK));
        RemoveElement(Kelto_ServerNode_GS2Node::FindByGUID(uLB_START));
        RemoveElement(Kelto_ServerNode_GS2Node::FindByGUID(uLB_END));
        Vesk_BehaviourTree_System::Shutdown();
        m_pxGS2Brain->m_axMoves.clear();
        m_pxGS2Brain->m_axVelocities.clear();
        m_pxGS2Brain->m_axFacings.clear();
        // Moves shift the brain's position. Without this the next case would begin away from the
        // start node and pick up a start offset.
        m_pxGS2Brain->m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xGS2Owner.m_axTeleports.clear();
        EventsSeen().clear();
        // The walk script is shared, so a fresh one brings its counts back to zero and drops route
        // answers that were not used.
        Walks() = WalkScript();
    }
    // Looks at the first child only, and gives null for a missing actor, for an actor with no
    // child and for a child of another type, such as a node behaviour. A null result is how the
    // tests see that a link did not start or has been left.
    static LinkB* LinkOf(LinkActor* pxActor)
    {
        Vesk_Behaviour* px = pxActor ? pxActor->GetFirstChild() : nullptr;
        return px && px->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_SPLINE) ? static_cast<LinkB*>(px) : nullptr;
    }
    // Null when the link has no walk child, which is the case in the curve modes and after the
    // walking state has ended. The cast relies on movement behaviours being ScriptedWalk in this
    // fixture.
    static ScriptedWalk* WalkOf(LinkB* pxLink)
    {
        return static_cast<ScriptedWalk*>(pxLink->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false));
    }
    // Makes a link with no actor above it, for tests of params, saving and refused starts. The
    // list keeps it until TearDown, so a test must not destroy it itself.
    LinkB* NewLoose()
    {
        Vesk_Behaviour* px = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_SPLINE);
        EXPECT_NE(px, nullptr);
        m_apxLoose.push_back(px);
        return static_cast<LinkB*>(px);
    }
    void TearDown() override
    {
        // Has to come before the base teardown, because the brain that destroys these links
        // belongs to the base fixture.
        for (Vesk_Behaviour* px : m_apxLoose)
            m_pxBrain->DestroyBehaviour(px);
        GS2BehavioursFixture::TearDown();
    }
    std::vector<Vesk_Behaviour*> m_apxLoose;
};

TEST_F(VeskGS2SplineTest, AFrameOfNoTimeMovesNothingAndLeavesNothingInEveryCurveMode)
{
    for (s32 iMode : {0, 1, 2})
    {
        LinkScene x = Scene(iMode);
        // Animation mode cannot start without a template of finite length, while the other two
        // curve modes need none.
        x.uTemplate = iMode == 0 ? uLB_TEMPLATE : LinkB::uNO_TEMPLATE;
        LinkB* pxLink = LinkOf(Enter(x));
        ASSERT_NE(pxLink, nullptr) << iMode;
        // In the curve modes the state is the mode plus two: mode 0 gives state 2, mode 1 gives 3
        // and mode 2 gives 4.
        EXPECT_EQ(pxLink->GetState(), iMode + 2) << iMode;
        pxLink->DoPerFrameUpdate(0.0f);
        // An empty list means that no move was requested at all, not that a move to the same place
        // was.
        EXPECT_TRUE(m_pxGS2Brain->m_axMoves.empty()) << iMode;
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f) << iMode;
        EXPECT_EQ(pxLink->GetTimeAlong(), 0.0f) << iMode;
        EXPECT_EQ(pxLink->GetDistanceAlong(), 0.0f) << iMode;
        EXPECT_FALSE(pxLink->IsFinished()) << iMode;
        ClearScene();
    }
}

// Missing motion adds up over updates. Two frames of 0.125 s reach exactly 0.25 s, which is still
// tolerated, and the third brings it to 0.375 s and fails the link. Eighths are exact in binary,
// so the limit is met without rounding.
TEST_F(VeskGS2SplineTest, AnimationSpeedToleratesMissingMotionForAQuarterSecondAndHandsOnTheOverrun)
{
    {
        LinkB* pxLink = LinkOf(Enter(Scene(1)));
        ASSERT_NE(pxLink, nullptr);
        pxLink->DoPerFrameUpdate(0.125f);
        pxLink->DoPerFrameUpdate(0.125f);
        EXPECT_FALSE(pxLink->HasFailed());
        // The two tolerated frames still send a move each, although there is no motion to advance
        // by.
        EXPECT_EQ(m_pxGS2Brain->m_axMoves.size(), 2u);
        pxLink->DoPerFrameUpdate(0.125f);
        EXPECT_TRUE(pxLink->HasFailed());
        EXPECT_TRUE(pxLink->IsFinished());
        // A failing link hands no time back, unlike one that runs past its end.
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f);
        ClearScene();
    }
    // 2 m/s of motion along the owner's forward axis (x here) over a 4 m link.
    m_pxGS2Brain->m_bHasMotion = true;
    m_pxGS2Brain->m_xMotion = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    // Turns the local motion (0, 0, 2) into (2, 0, 0), so half a second adds 1 m along the link.
    m_pxGS2Brain->m_xOrientation = Kelto_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0);
    LinkB* pxLink = LinkOf(Enter(Scene(1)));
    ASSERT_NE(pxLink, nullptr);
    for (int i = 1; i <= 4; ++i)
    {
        pxLink->DoPerFrameUpdate(0.5f);
        EXPECT_NEAR(pxLink->GetDistanceAlong(), 1.0f * i, 1e-5f) << i;
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f) << i;
        EXPECT_NEAR(m_pxGS2Brain->m_axMoves.back().x, 1.0f * i, 1e-5f) << i;
    }
    // Four updates bring the link to its full 4 m, and reaching the end is not enough to finish.
    // The fifth update has no curve left to cover, so it finishes the link and returns its whole
    // 0.5 s as leftover.
    EXPECT_FALSE(pxLink->IsFinished());
    pxLink->DoPerFrameUpdate(0.5f);
    EXPECT_TRUE(pxLink->IsFinished());
    EXPECT_FALSE(pxLink->HasFailed());
    EXPECT_NEAR(pxLink->GetLeftoverTime(), 0.5f, 1e-5f);
    // The last speed survives the finishing update, though that frame had no distance to cover.
    EXPECT_NEAR(pxLink->GetVelocity().x, 2.0f, 1e-5f);
}

// An owner that is off the curve when the link starts is not snapped onto it. The offset is scaled
// by one minus the time along, so 2 m becomes 1.5, 1.0, 0.5 and 0 at quarter-second steps.
TEST_F(VeskGS2SplineTest, TheStartOffsetFadesOutOverTheFirstSecond)
{
    for (s32 iMode : {1, 2})
    {
        // Has to be set before Enter, since the start offset is measured when the link starts.
        m_pxGS2Brain->m_xPosition = Kelto_Vector_3(0.0f, 2.0f, 0.0f);
        if (iMode == 1)
        {
            m_pxGS2Brain->m_bHasMotion = true;
            m_pxGS2Brain->m_xMotion = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        }
        LinkB* pxLink = LinkOf(Enter(Scene(iMode)));
        ASSERT_NE(pxLink, nullptr);
        EXPECT_EQ(pxLink->GetStartOffset(), Kelto_Vector_3(0.0f, 2.0f, 0.0f));
        // The fifth value, at 1.25 s, shows that the fade stops at zero and does not run on to
        // -0.5.
        const f32 afHeights[] = {1.5f, 1.0f, 0.5f, 0.0f, 0.0f};
        for (int i = 0; i < 5; ++i)
        {
            pxLink->DoPerFrameUpdate(0.25f);
            ASSERT_EQ(m_pxGS2Brain->m_axMoves.size(), (size_t)i + 1);
            EXPECT_EQ(m_pxGS2Brain->m_axMoves.back().y, afHeights[i]) << iMode << " " << i;
            // Progress along the curve is not slowed by the fade: both modes run at 1 m/s and add
            // 0.25 m per update.
            EXPECT_NEAR(m_pxGS2Brain->m_axMoves.back().x, 0.25f * (i + 1), 1e-5f) << iMode << " " << i;
        }
        ClearScene();
    }
}

TEST_F(VeskGS2SplineTest, AMissedSurfaceTestKeepsTheLastSurfaceDistanceAndNoneBeforeAHit)
{
    LinkScene x = Scene(2);
    x.xLink.uFlags |= Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_SURFACE_TEST;
    LinkB* pxLink = LinkOf(Enter(x));
    ASSERT_NE(pxLink, nullptr);
    // No surface is found here, so the height stays on the curve and the stored distance keeps its
    // "none" value.
    pxLink->DoPerFrameUpdate(1.25f);
    ASSERT_EQ(m_pxGS2Brain->m_axMoves.size(), 1u);
    EXPECT_EQ(m_pxGS2Brain->m_axMoves[0].y, 0.0f);
    EXPECT_EQ(pxLink->GetSurfaceDistance(), LinkB::fNO_SURFACE);
    // A distance found before (as a save keeps it): the next miss applies it along the curve's up.
    std::vector<u8> auc = SavedBlock(pxLink);
    f32 fStored = 0.0f;
    std::memcpy(&fStored, auc.data() + uLB_SURFACE_OFFSET, 4);
    // Guards the offset. If the saved layout shifts, this stops the test before the copy below
    // overwrites some other field.
    ASSERT_EQ(fStored, LinkB::fNO_SURFACE);
    const f32 fFound = 0.5f;
    std::memcpy(auc.data() + uLB_SURFACE_OFFSET, &fFound, 4);
    // The pair is the read's success and the number of bytes left unread, so zero means the whole
    // block was consumed.
    ASSERT_EQ(ReadBlock(pxLink, auc), std::make_pair(true, 0u));
    pxLink->DoPerFrameUpdate(0.5f);
    ASSERT_EQ(m_pxGS2Brain->m_axMoves.size(), 2u);
    EXPECT_NEAR(m_pxGS2Brain->m_axMoves[1].y, 0.5f, 1e-6f);
    // The time along came through the save as well: 1.25 s plus 0.5 s at 1 m/s gives 1.75 m.
    EXPECT_NEAR(m_pxGS2Brain->m_axMoves[1].x, 1.75f, 1e-5f);
    EXPECT_EQ(pxLink->GetSurfaceDistance(), 0.5f);
}

TEST_F(VeskGS2SplineTest, AnOwnerThatCannotBeMovedAdvancesNeitherTimeNorDistance)
{
    for (s32 iMode : {1, 2})
    {
        m_pxGS2Brain->m_bHasMotion = iMode == 1;
        m_pxGS2Brain->m_xMotion = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        LinkB* pxLink = LinkOf(Enter(Scene(iMode)));
        ASSERT_NE(pxLink, nullptr);
        // One refusal is queued, and the move after it succeeds again. The refused request is
        // still recorded, hence one entry in the move list below.
        m_pxGS2Brain->m_abMoveAnswers = {false};
        pxLink->DoPerFrameUpdate(0.5f);
        EXPECT_EQ(m_pxGS2Brain->m_axMoves.size(), 1u);
        EXPECT_EQ(pxLink->GetTimeAlong(), 0.0f) << iMode;
        EXPECT_EQ(pxLink->GetDistanceAlong(), 0.0f) << iMode;
        // The refused frame's time is lost, not handed back. The next update then gives 0.5 m and
        // not 1.0 m, so the link does not catch up.
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f) << iMode;
        // The owner is not turned either when its move was refused.
        EXPECT_TRUE(m_pxGS2Brain->m_axFacings.empty()) << iMode;
        pxLink->DoPerFrameUpdate(0.5f);
        EXPECT_NEAR(pxLink->GetDistanceAlong(), 0.5f, 1e-5f) << iMode;
        ClearScene();
    }
}

TEST_F(VeskGS2SplineTest, OneEventIsSentPerUpdateAndTheRestInOrderWhenTheMoveIsLeft)
{
    LinkScene x = Scene(2);
    // Ordered by where they fall on the link. The first update runs to 2.0 and so passes a, b and
    // c in one step, while d at 3.0 is never reached by moving.
    x.xLink.axEvents = {{0.5f, 0, 0, "a"}, {1.0f, 1, 0, "b"}, {1.5f, 2, 0, "c"}, {3.0f, 3, 0, "d"}};
    LinkActor* pxActor = Enter(x);
    LinkB* pxLink = LinkOf(pxActor);
    ASSERT_NE(pxLink, nullptr);
    pxLink->DoPerFrameUpdate(2.0f);
    // Only the first of the three passed events goes out, and the second waits for the next
    // update, however short that is.
    EXPECT_EQ(EventsSeen(), (std::vector<u16>{31000}));
    pxLink->DoPerFrameUpdate(0.25f);
    EXPECT_EQ(EventsSeen(), (std::vector<u16>{31000, 31001}));
    EXPECT_EQ(pxLink->GetNextEvent(), 2u);
    // The actor ends the scene: the link sends what is left, in index order, once.
    EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE));
    // Leaving sends d too, although the link stopped at 2.25 and had not reached it. Something
    // that depends on an event therefore gets it even when the link is cut short.
    EXPECT_EQ(EventsSeen(), (std::vector<u16>{31000, 31001, 31002, 31003}));
    EXPECT_EQ(pxActor->GetState(), LinkActor::FINISHED);
}

TEST_F(VeskGS2SplineTest, AnimationModeTakesTheTemplatesDurationAndFailsWithoutAUsableOne)
{
    {
        LinkScene x = Scene(0);
        x.uTemplate = uLB_TEMPLATE;
        LinkB* pxLink = LinkOf(Enter(x));
        ASSERT_NE(pxLink, nullptr);
        // The 4 m are spread over the template's 2 s, not over the link's own 4 s. One second
        // therefore covers 2 m, and 2.5 s in total leave 0.5 s over.
        EXPECT_EQ(pxLink->GetAnimDuration(), 2.0f);
        EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), uLB_TEMPLATE);
        // Placed at the end node.
        EXPECT_EQ(m_pxGS2Brain->GetAnimSequence().m_xPosition, Kelto_Vector_3(4.0f, 0.0f, 0.0f));
        pxLink->DoPerFrameUpdate(1.0f);
        EXPECT_NEAR(pxLink->GetDistanceAlong(), 2.0f, 1e-5f);
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f);
        pxLink->DoPerFrameUpdate(1.5f);
        EXPECT_TRUE(pxLink->IsFinished());
        EXPECT_FALSE(pxLink->HasFailed());
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.5f);
        // Leaving the move stops the template.
        EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), u32(Vesk_GS2_AnimSequenceData::uNO_SEQUENCE));
        ClearScene();
    }
    // Neither having no template nor having an endless one gives a duration to divide the curve
    // by. The link then fails at its start, and the actor fails with it.
    for (u32 uTemplate : {LinkB::uNO_TEMPLATE, uLB_ENDLESS})
    {
        LinkScene x = Scene(0);
        x.uTemplate = uTemplate;
        LinkActor* pxActor = Enter(x);
        EXPECT_EQ(LinkOf(pxActor), nullptr) << uTemplate;
        EXPECT_TRUE(pxActor->HasFailed()) << uTemplate;
        ClearScene();
    }
}

// The end node here has no links and no tree, so the actor would come to rest there. That is the
// situation in which the momentum setting takes effect.
TEST_F(VeskGS2SplineTest, LinkTimingReturnsTheOverrunFacesAlongTheCurveAndKeepsMomentumIntoADeadEnd)
{
    LinkScene x = Scene(2);
    x.bKeepMomentum = true;
    LinkB* pxLink = LinkOf(Enter(x));
    ASSERT_NE(pxLink, nullptr);
    EXPECT_TRUE(pxLink->GetKeepMomentum());
    pxLink->DoPerFrameUpdate(1.5f);
    EXPECT_NEAR(pxLink->GetDistanceAlong(), 1.5f, 1e-5f);
    EXPECT_NEAR(pxLink->GetVelocity().x, 1.0f, 1e-5f);
    // The frame along x with the owner's up: X = up x T, Y = -X x T, Z = T.
    ASSERT_EQ(m_pxGS2Brain->m_axFacings.size(), 1u);
    const Kelto_Matrix_3x3& xFrame = m_pxGS2Brain->m_axFacings[0].xFrame;
    // With T = (1, 0, 0) and up = (0, 1, 0), up x T is (0, 0, -1), and -X x T gives (0, 1, 0)
    // back, so the owner stays upright while its Z axis runs along the curve.
    EXPECT_TRUE(xFrame.GetColumn0().ApproximatelyEquals(Kelto_Vector_3(0, 0, -1), 1e-9f));
    EXPECT_TRUE(xFrame.GetColumn1().ApproximatelyEquals(Kelto_Vector_3(0, 1, 0), 1e-9f));
    EXPECT_TRUE(xFrame.GetColumn2().ApproximatelyEquals(Kelto_Vector_3(1, 0, 0), 1e-9f));
    EXPECT_EQ(m_pxGS2Brain->m_axFacings[0].uPriority, 2u);
    EXPECT_FALSE(m_pxGS2Brain->m_axFacings[0].bImmediate);
    pxLink->DoPerFrameUpdate(1.5f);
    EXPECT_FALSE(pxLink->IsFinished());
    // The velocity is held back while the link is running and is handed over once, when it
    // finishes.
    EXPECT_TRUE(m_pxGS2Brain->m_axVelocities.empty());
    pxLink->DoPerFrameUpdate(1.5f);
    EXPECT_TRUE(pxLink->IsFinished());
    EXPECT_NEAR(pxLink->GetLeftoverTime(), 0.5f, 1e-5f);
    // The third update would reach 4.5 m. The move is held at the 4 m end and the extra half
    // second becomes leftover.
    EXPECT_NEAR(m_pxGS2Brain->m_axMoves.back().x, 4.0f, 1e-5f);
    // The last velocity (1 m/s along x) goes to the brain.
    ASSERT_EQ(m_pxGS2Brain->m_axVelocities.size(), 1u);
    EXPECT_NEAR(m_pxGS2Brain->m_axVelocities[0].x.x, 1.0f, 1e-5f);
    EXPECT_EQ(m_pxGS2Brain->m_axVelocities[0].uPriority, 2u);
    ClearScene();

    // With the link's orientation flag the owner takes the curve's own frame.
    x.xLink.uFlags |= Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_ORIENTATION;
    pxLink = LinkOf(Enter(x));
    ASSERT_NE(pxLink, nullptr);
    pxLink->DoPerFrameUpdate(1.0f);
    ASSERT_EQ(m_pxGS2Brain->m_axFacings.size(), 1u);
    // This frame is the identity although the curve runs along x, so it does not come from the
    // direction of travel as the one above did.
    EXPECT_TRUE(m_pxGS2Brain->m_axFacings[0].xFrame.ApproximatelyEquals(Kelto_Maths::IdentityMatrix3x3, 1e-6f));
    ASSERT_FALSE(m_pxGS2Brain->m_axLooks.empty());
    // Only the newest look is read, because ClearScene does not empty this list. It points along
    // the Z axis of the frame the owner was given.
    EXPECT_TRUE(m_pxGS2Brain->m_axLooks.back().x.ApproximatelyEquals(Kelto_Vector_3(0, 0, 1), 1e-9f));
}

// Asking for momentum is not enough. It is dropped when walking, when the end node has links to go
// on to, and when the node owns a tree, unless that tree's root is a node record that does not
// finish at once.
TEST_F(VeskGS2SplineTest, MomentumIsKeptOnlyIntoADeadEndWhereTheActorStands)
{
    struct Case
    {
        // Printed with a failing check, since the loop alone would not tell which case it was.
        const char* szWhat;
        s32 iMode;
        bool bEndLinks;
        int iOwnedRoot; // 0 none, 1 node record waiting, 2 node record finishing at once, 3 another record
        bool bKept;
    } axCases[] = {
        {"walk", 3, false, 0, false},        {"end with links", 2, true, 0, false},
        {"dead end", 2, false, 0, true},     {"own waiting node tree", 1, false, 1, true},
        {"finishing node tree", 2, false, 2, false}, {"other tree", 0, false, 3, false},
    };
    for (const Case& c : axCases)
    {
        LinkScene x = Scene(c.iMode);
        x.uTemplate = c.iMode == 0 ? uLB_TEMPLATE : LinkB::uNO_TEMPLATE;
        x.bKeepMomentum = true;
        if (c.bEndLinks)
            x.xEnd.auLinks = {9099};
        if (c.iOwnedRoot != 0)
        {
            Vesk_BehaviourParams* pxRoot = nullptr;
            if (c.iOwnedRoot == 3)
                pxRoot = new Vesk_BehaviourParams(5060);
            else
            {
                auto* pxNodeRoot = new Vesk_BehaviourParams_GS2Node;
                pxNodeRoot->m_bFinishAtOnce = c.iOwnedRoot == 2;
                pxRoot = pxNodeRoot;
            }
            // The flag and the tree bytes go together: the flag says that the node owns its tree,
            // and the bytes hold it.
            x.xEnd.uFlags |= Kelto_ServerNode_GS2Node::GS2_FLAG_OWNS_TREE;
            x.xEnd.aucTree = OwnedTreeRecord(0x51A79940, pxRoot);
        }
        LinkB* pxLink = LinkOf(Enter(x));
        ASSERT_NE(pxLink, nullptr) << c.szWhat;
        // Makes sure that the end node really has its own tree. If it had not loaded, the waiting
        // case would look like a plain dead end and pass for the wrong reason.
        ASSERT_EQ(Kelto_ServerNode_GS2Node::FindByGUID(uLB_END)->GetOwnBehaviourTreeRoot() != nullptr, c.iOwnedRoot != 0)
            << c.szWhat;
        EXPECT_EQ(pxLink->GetKeepMomentum(), c.bKept) << c.szWhat;
        ClearScene();
    }
}

// The message's first byte asks for the velocity to be kept. A missing byte counts as no, and a
// walk gives none even when the byte is 1.
TEST_F(VeskGS2SplineTest, ExitGamesceneKeepsTheVelocityOnlyWhenAskedAndNotWhileWalking)
{
    struct Case
    {
        s32 iMode;
        std::vector<u8> aucPayload;
        bool bVelocity;
    } axCases[] = {{2, {}, false}, {2, {0}, false}, {2, {1}, true}, {3, {1}, false}};
    for (const Case& c : axCases)
    {
        LinkB* pxLink = LinkOf(Enter(Scene(c.iMode)));
        ASSERT_NE(pxLink, nullptr);
        // The link needs a moving frame before it has a velocity to hand over, here 1 m/s along x.
        if (c.iMode == 2)
            pxLink->DoPerFrameUpdate(1.0f);
        EXPECT_TRUE(Send(pxLink, KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, c.aucPayload));
        EXPECT_EQ(pxLink->GetState(), LinkB::FINISHED);
        EXPECT_EQ(m_pxGS2Brain->m_axVelocities.size(), c.bVelocity ? 1u : 0u) << c.iMode;
        if (c.bVelocity)
        {
            EXPECT_NEAR(m_pxGS2Brain->m_axVelocities[0].x.x, 1.0f, 1e-5f);
        }
        // The walk's child goes with the state.
        EXPECT_EQ(pxLink->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false), nullptr);
        ClearScene();
    }
}

TEST_F(VeskGS2SplineTest, AnimChangePlaysOnlyWhileMovingAlongTheCurve)
{
    // Mode 0 holds on to its own template because its timing comes from it, and a walk leaves the
    // playing sequence alone. The two other curve modes take the new one.
    struct Case
    {
        s32 iMode;
        u32 uTemplate;
        u32 uPlayingAfter;
    } axCases[] = {{0, uLB_TEMPLATE, uLB_TEMPLATE},
                   {1, LinkB::uNO_TEMPLATE, uLB_OTHER},
                   {2, LinkB::uNO_TEMPLATE, uLB_OTHER},
                   {3, LinkB::uNO_TEMPLATE, Vesk_GS2_AnimSequenceData::uNO_SEQUENCE}};
    for (const Case& c : axCases)
    {
        LinkScene x = Scene(c.iMode);
        x.uTemplate = c.uTemplate;
        LinkB* pxLink = LinkOf(Enter(x));
        ASSERT_NE(pxLink, nullptr) << c.iMode;
        // Two bytes are too short for a template id. The message counts as handled all the same
        // and changes nothing, which shows in modes 0 and 3, where the next message changes
        // nothing either.
        EXPECT_TRUE(Send(pxLink, KELTO_MSG_VESK_GS2_ANIM_CHANGE, {1, 2}));
        EXPECT_TRUE(Send(pxLink, KELTO_MSG_VESK_GS2_ANIM_CHANGE, Words({uLB_OTHER})));
        EXPECT_EQ(m_pxGS2Brain->PlayingTemplate(), c.uPlayingAfter) << c.iMode;
        // The change affects what is playing, not the template the link was set up with.
        EXPECT_EQ(pxLink->GetAnimTemplateId(), c.uTemplate) << c.iMode;
        ClearScene();
    }
}

TEST_F(VeskGS2SplineTest, WalkingRetriesWithNewTargetsAndTeleportsWhenOutOfWalks)
{
    // One walk (the default): a failed walk teleports to the end node with its orientation.
    {
        LinkB* pxLink = LinkOf(Enter(Scene(3)));
        ASSERT_NE(pxLink, nullptr);
        EXPECT_FALSE(pxLink->GetKeepMomentum());
        ASSERT_NE(WalkOf(pxLink), nullptr);
        // The first walk begins as part of the link's start, before the link has had an update of
        // its own.
        EXPECT_EQ(Walks().iWalks, 1);
        EXPECT_EQ(Walks().axTargets.back(), Kelto_Vector_3(4.0f, 0.0f, 0.0f));
        pxLink->DoPerFrameUpdate(0.5f);
        EXPECT_FALSE(pxLink->IsFinished());
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f);
        // Only marks the walk as failed. The link notices at its next update and then either walks
        // again or teleports.
        WalkOf(pxLink)->EndWalk(true);
        pxLink->DoPerFrameUpdate(0.5f);
        EXPECT_TRUE(pxLink->IsFinished());
        EXPECT_FALSE(pxLink->HasFailed());
        ASSERT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
        EXPECT_EQ(m_xGS2Owner.m_axTeleports[0], Kelto_Vector_3(4.0f, 0.0f, 0.0f));
        EXPECT_EQ(pxLink->GetLeftoverTime(), 0.0f);
        ClearScene();
    }
    // Three walks within a radius: each failure draws a new target, the third teleports there.
    {
        LinkScene x = Scene(3);
        x.iRetries = 3;
        x.bUseRadius = true;
        x.fRadius = 1.5f;
        Kelto_Random::SetSeed(2468);
        // The copy must be taken after seeding and before Enter, because the link's start draws
        // the first target. Both generators then give the same numbers, so the three targets can
        // be worked out in advance.
        Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
        LinkB* pxLink = LinkOf(Enter(x));
        ASSERT_NE(pxLink, nullptr);
        EXPECT_EQ(pxLink->GetOffsetRadius(), 1.5f);
        const Kelto_Quat xEndQ = Kelto_ServerNode_GS2Node::FindByGUID(uLB_END)->GetOrientationQuat();
        std::vector<Kelto_Vector_3> axExpected;
        for (int i = 0; i < 3; ++i)
        {
            // The draw order matters: distance first, then angle. Swapping them would use the same
            // two random numbers for different things and give other targets.
            const f32 fR = xCopy.GetFloat(0.0f, 1.5f);
            const f32 fA = xCopy.GetFloat(-3.1415927f, 3.1415927f);
            Kelto_Quat xAround;
            xAround.FromAxisAngle(fA, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
            // The offset starts along z, is turned about y by the angle and then by the end node's
            // orientation, and is finally added to the node's position.
            axExpected.push_back(Kelto_Vector_3(4.0f, 0.0f, 0.0f) +
                                 xEndQ.RotateVector(xAround.RotateVector(Kelto_Vector_3(0.0f, 0.0f, fR))));
        }
        for (int i = 0; i < 3; ++i)
        {
            // One target exists after the start, and each of the first two failures adds another.
            // The third failure has no walk left and adds none.
            ASSERT_EQ(Walks().axTargets.size(), (size_t)i + 1);
            EXPECT_TRUE(Walks().axTargets[i].ApproximatelyEquals(axExpected[i], 1e-10f)) << i;
            EXPECT_LE((Walks().axTargets[i] - Kelto_Vector_3(4.0f, 0.0f, 0.0f)).Magnitude(), 1.5f + 1e-5f);
            EXPECT_EQ(pxLink->GetTargetPosition(), Walks().axTargets[i]);
            WalkOf(pxLink)->EndWalk(true);
            pxLink->DoPerFrameUpdate(0.1f);
        }
        EXPECT_EQ(Walks().iWalks, 3);
        ASSERT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
        // The teleport goes to the last target drawn, not to the end node itself.
        EXPECT_EQ(m_xGS2Owner.m_axTeleports[0], axExpected[2]);
        EXPECT_TRUE(pxLink->IsFinished());
        ClearScene();
    }
    // A walk that arrives finishes without a teleport.
    LinkB* pxLink = LinkOf(Enter(Scene(3)));
    ASSERT_NE(pxLink, nullptr);
    WalkOf(pxLink)->EndWalk(false);
    pxLink->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxLink->IsFinished());
    EXPECT_FALSE(pxLink->HasFailed());
    EXPECT_TRUE(m_xGS2Owner.m_axTeleports.empty());
}

// Zero and negative retries still give one walk. A route that is not found uses up a try just as a
// failed walk does, so the link ends at its target either way and does not fail.
TEST_F(VeskGS2SplineTest, NoRetriesAndARouteThatCannotBeFoundEndInTheTeleport)
{
    struct Case
    {
        const char* szWhat;
        s32 iRetries;
        // Answers for the route searches, used in order. They are set before Enter because the
        // link's start already makes the first search.
        std::deque<bool> abFound;
        bool bEndWalk;
    } axCases[] = {{"no retries", 0, {}, true}, {"negative retries", -3, {}, true}, {"no route", 1, {false}, false},
                   {"no route twice", 2, {false, false}, false}};
    for (const Case& c : axCases)
    {
        LinkScene x = Scene(3);
        x.iRetries = c.iRetries;
        Walks().abFound = c.abFound;
        LinkB* pxLink = LinkOf(Enter(x));
        ASSERT_NE(pxLink, nullptr) << c.szWhat;
        // The walk child exists even when no route was found. It has merely failed already, so the
        // start succeeds and the link deals with the failure in its update.
        ASSERT_NE(WalkOf(pxLink), nullptr) << c.szWhat;
        if (c.bEndWalk)
            WalkOf(pxLink)->EndWalk(true);
        else
            EXPECT_TRUE(WalkOf(pxLink)->HasFailed()) << c.szWhat;
        // Four updates are more than these cases need, and the bound keeps a link that never
        // finishes from hanging the test.
        for (int i = 0; i < 4 && !pxLink->IsFinished(); ++i)
            pxLink->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(pxLink->IsFinished()) << c.szWhat;
        EXPECT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u) << c.szWhat;
        // A walk without a route is not counted as a walk, but its target is recorded. Two missing
        // routes therefore give no walks and two targets.
        EXPECT_EQ(Walks().iWalks, c.bEndWalk ? 1 : 0) << c.szWhat;
        EXPECT_EQ(Walks().axTargets.size(), c.bEndWalk ? 1u : c.abFound.size()) << c.szWhat;
        ClearScene();
    }
}

TEST_F(VeskGS2SplineTest, StartFailuresAndBadStatesFail)
{
    // A mode outside 0 to 3.
    LinkActor* pxActor = Enter(Scene(4));
    EXPECT_EQ(LinkOf(pxActor), nullptr);
    EXPECT_TRUE(pxActor->HasFailed());
    ClearScene();
    // Without an actor the start is refused.
    LinkB* pxLoose = NewLoose();
    EXPECT_FALSE(pxLoose->Start());
    EXPECT_TRUE(pxLoose->HasFailed());
    // A state no mode has, as a damaged save could bring.
    LinkB* pxLink = LinkOf(Enter(Scene(2)));
    ASSERT_NE(pxLink, nullptr);
    std::vector<u8> auc = SavedBlock(pxLink);
    const s32 iBad = 7;
    // The state follows the version (4 bytes) and the base block (8), so it starts at byte 12.
    std::memcpy(auc.data() + 12, &iBad, 4);
    // Reading accepts the value as it stands. The bad state is reported by the next update, which
    // also fails and finishes the link.
    ASSERT_EQ(ReadBlock(pxLink, auc), std::make_pair(true, 0u));
    Kelto_TestAssertCapture xCapture;
    pxLink->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Spline::PerFrameUpdate - bad state (7)"));
    EXPECT_TRUE(pxLink->HasFailed());
    EXPECT_EQ(pxLink->GetState(), LinkB::FINISHED);
}

TEST_F(VeskGS2SplineTest, ParamsAreTakenFromTheLinkRecordAndOtherRecordsAreReported)
{
    LinkB* pxLink = NewLoose();
    EXPECT_STREQ(pxLink->GetName(), "GS2 Spline");
    EXPECT_EQ(pxLink->GetStartOutcome(), 2);
    Vesk_BehaviourParams_GS2Node xWrong;
    {
        Kelto_TestAssertCapture xCapture;
        // A record of another type is reported and then ignored, so the checks below find the
        // defaults: mode 1, one walk and no template.
        pxLink->HandleParams(&xWrong);
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Spline::HandleParams - unexpected params type"));
    }
    EXPECT_EQ(pxLink->GetMoveMode(), 1);
    EXPECT_EQ(pxLink->GetRetriesLeft(), 1);
    EXPECT_EQ(pxLink->GetAnimTemplateId(), LinkB::uNO_TEMPLATE);
    Vesk_BehaviourParams_GS2Spline xParams;
    xParams.m_eMoveMode = 2;
    xParams.m_uAnimTemplateId = 77;
    xParams.m_fOffsetRadius = 3.0f;
    xParams.m_bUseOffsetRadius = false;
    xParams.m_iRetries = 4;
    xParams.m_bKeepMomentum = true;
    xParams.m_bAuxFlag = true;
    pxLink->HandleParams(&xParams);
    EXPECT_EQ(pxLink->GetMoveMode(), 2);
    EXPECT_EQ(pxLink->GetAnimTemplateId(), 77u);
    // The radius in the record counts only with its switch on. With the switch off the link holds
    // zero, so later code need not look at the switch again.
    EXPECT_EQ(pxLink->GetOffsetRadius(), 0.0f);
    EXPECT_EQ(pxLink->GetRetriesLeft(), 4);
    EXPECT_TRUE(pxLink->GetKeepMomentum());
    EXPECT_TRUE(pxLink->GetAuxFlag());
    xParams.m_bUseOffsetRadius = true;
    pxLink->HandleParams(&xParams);
    EXPECT_EQ(pxLink->GetOffsetRadius(), 3.0f);
    char ac[64];
    pxLink->GetDebugText(ac, sizeof(ac));
    // Taking params does not start the link, so the state is still unset.
    EXPECT_STREQ(ac, "GS2 Spline: UNSET");
}

// The saved block of a version, field by field as each version held them; the skipped
// parts hold bytes that would show if they were read.
std::vector<u8> SplineBlockOfVersion(u32 uVersion)
{
    // Fields must follow in exactly the order the reader expects, since nothing in the block names
    // them. Version 10 comes to 94 bytes, with the surface distance at byte 65, which agrees with
    // uLB_SURFACE_OFFSET.
    Kelto_TestBytes b;
    b.U32(uVersion);
    if (uVersion < 2)
        return b.U32(3).U32(0).Get();
    // These two words are the base block. State 4, the time in state, the template and mode 2 come
    // after it.
    b.U32(3).U32(1);
    b.S32(4).F32(0.75f).U32(0x51A79923).S32(2);
    if (uVersion >= 7)
        b.U8(1);
    b.F32(2.5f);
    if (uVersion >= 8)
        b.S32(6);
    b.U32(2);
    if (uVersion <= 4)
        b.U32(0xEEEEEEEE);
    // The duration sits between two parts that the reader skips in old blocks: a word before it up
    // to version 4, and 56 bytes after it up to version 5.
    b.F32(1.25f);
    if (uVersion <= 5)
        for (int i = 0; i < 56; ++i)
            b.U8(0xEE);
    if (uVersion >= 4)
        b.F32(0.1f).F32(0.2f).F32(0.3f);
    // Distance along, time along and surface distance, in that order and present from version 2
    // on.
    b.F32(3.5f).F32(2.75f).F32(0.4f);
    // A single skipped byte that only version 2 holds. Reading it would shift what follows, and
    // not skipping it would leave one byte over.
    if (uVersion == 2)
        b.U8(0xEE);
    if (uVersion >= 3)
        b.F32(7.0f).F32(8.0f).F32(9.0f);
    if (uVersion >= 9)
        b.U8(1);
    if (uVersion >= 10)
        b.F32(-1.0f).F32(-2.0f).F32(-3.0f);
    return b.Get();
}

TEST_F(VeskGS2SplineTest, SavedVersionsTwoToTenReadTheirFieldsAndOthersReadNothingMore)
{
    for (u32 uVersion = 0; uVersion <= 10; ++uVersion)
    {
        LinkB* pxLink = NewLoose();
        const std::vector<u8> auc = SplineBlockOfVersion(uVersion);
        const std::pair<bool, u32> xRead = ReadBlock(pxLink, auc);
        EXPECT_TRUE(xRead.first) << uVersion;
        if (uVersion < 2)
        {
            // Only the version word is consumed: of the 12 bytes, 8 stay unread. The read still
            // succeeds, and the link keeps its defaults.
            EXPECT_EQ(xRead.second, (u32)auc.size() - 4) << uVersion;
            EXPECT_EQ(pxLink->GetState(), LinkB::UNSET) << uVersion;
            continue;
        }
        // Nothing left over proves that the skipped parts have the right size as well, which the
        // field checks alone might not show.
        EXPECT_EQ(xRead.second, 0u) << uVersion;
        EXPECT_EQ(pxLink->GetState(), LinkB::SPSS_MOVING) << uVersion;
        EXPECT_EQ(pxLink->GetTimeInState(), 0.75f) << uVersion;
        EXPECT_EQ(pxLink->GetAnimTemplateId(), 0x51A79923u) << uVersion;
        EXPECT_EQ(pxLink->GetMoveMode(), 2) << uVersion;
        EXPECT_EQ(pxLink->GetKeepMomentum(), uVersion >= 7) << uVersion;
        EXPECT_EQ(pxLink->GetOffsetRadius(), 2.5f) << uVersion;
        // A field that a version does not hold keeps the value of a new link: one walk here, and
        // zero or false for the others.
        EXPECT_EQ(pxLink->GetRetriesLeft(), uVersion >= 8 ? 6 : 1) << uVersion;
        EXPECT_EQ(pxLink->GetNextEvent(), 2u) << uVersion;
        EXPECT_EQ(pxLink->GetAnimDuration(), 1.25f) << uVersion;
        EXPECT_EQ(pxLink->GetStartOffset(), uVersion >= 4 ? Kelto_Vector_3(0.1f, 0.2f, 0.3f) : Kelto_Vector_3(0, 0, 0))
            << uVersion;
        EXPECT_EQ(pxLink->GetDistanceAlong(), 3.5f) << uVersion;
        EXPECT_EQ(pxLink->GetTimeAlong(), 2.75f) << uVersion;
        EXPECT_EQ(pxLink->GetSurfaceDistance(), 0.4f) << uVersion;
        EXPECT_EQ(pxLink->GetTargetPosition(), uVersion >= 3 ? Kelto_Vector_3(7, 8, 9) : Kelto_Vector_3(0, 0, 0))
            << uVersion;
        EXPECT_EQ(pxLink->GetAuxFlag(), uVersion >= 9) << uVersion;
        EXPECT_EQ(pxLink->GetVelocity(), uVersion >= 10 ? Kelto_Vector_3(-1, -2, -3) : Kelto_Vector_3(0, 0, 0))
            << uVersion;
    }
    // The writer writes version 10, which reads back the same.
    LinkB* pxLink = NewLoose();
    ASSERT_TRUE(ReadBlock(pxLink, SplineBlockOfVersion(10)).first);
    // Compared byte for byte, so a field written in the wrong place is caught even if reading
    // would undo the mistake.
    EXPECT_EQ(SavedBlock(pxLink), SplineBlockOfVersion(10));
    // A newer version is reported twice and refused.
    std::vector<u8> auc = SplineBlockOfVersion(10);
    // The version is stored low byte first, so changing the first byte turns 10 into 11.
    auc[0] = 11;
    Kelto_TestAssertCapture xCapture;
    // The read stops after the version word, and the rest of the block stays unread.
    EXPECT_EQ(ReadBlock(NewLoose(), auc), std::make_pair(false, (u32)auc.size() - 4));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version (11), max version recognised is 10"));
    EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Spline::ReadFromChunkStream - unhandled chunk version (11)"));
}
} // namespace

namespace
{
TEST_F(VeskGS2SplineTest, TheLinkSwitchesCollisionFromItsFlagOnStart)
{
    for (bool bCollision : {true, false})
    {
        LinkScene x = Scene(2);
        x.xLink.uFlags = bCollision ? Kelto_ServerNode_GS2Spline::GS2_SPLINE_FLAG_COLLISION : 0u;
        // ClearScene does not empty this list. An entry from the first case would otherwise
        // satisfy the check that the second start made a call.
        m_xGS2Owner.m_abCollision.clear();
        ASSERT_NE(LinkOf(Enter(x)), nullptr);
        ASSERT_FALSE(m_xGS2Owner.m_abCollision.empty());
        // The call is made in both cases, so a link without the flag switches collision off and
        // does not leave it as it was.
        EXPECT_EQ(m_xGS2Owner.m_abCollision.back(), bCollision);
        ClearScene();
    }
}

TEST_F(VeskGS2SplineTest, WhatIsLeftOfTheLinksLastFrameIsTheNextNodesFirst)
{
    // Node A waits half a second, the link takes 4 s on its own timing, node B waits a second.
    auto NodeTree = [this](u32 uKey, f32 fTimeout) {
        auto* px = new Vesk_BehaviourParams_GS2Node;
        px->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_TIMEOUT;
        // Equal limits leave nothing to chance, so the wait is exactly the value given.
        px->m_fMinTimeout = px->m_fMaxTimeout = fTimeout;
        return ParamsTree(uKey, px);
    };
    auto* pxLinkParams = new Vesk_BehaviourParams_GS2Spline;
    pxLinkParams->m_eMoveMode = 2;
    ElementRecord xStart;
    xStart.auLinks = {uLB_LINK};
    xStart.aucTree = kelto_gs2_test::Key(NodeTree(0x51A79960, 0.5f));
    NewElement(uLB_START, xStart);
    ElementRecord xEnd;
    xEnd.xPosition = {4, 0, 0};
    xEnd.aucTree = kelto_gs2_test::Key(NodeTree(0x51A79961, 1.0f));
    NewElement(uLB_END, xEnd);
    LinkRecord xLink;
    xLink.uStart = uLB_START;
    xLink.uEnd = uLB_END;
    xLink.uTreeKey = ParamsTree(uLB_TREE, pxLinkParams);
    NewLinkRecord(uLB_LINK, xLink);
    // No link path is set here, unlike in Enter. The actor goes on by the one link its start node
    // lists.
    LinkActor* pxActor = NewActor();
    ASSERT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_USE_NODE, UseNode(uLB_START, false)));
    // Uses up node A's wait exactly, so the link begins with nothing left over.
    pxActor->DoPerFrameUpdate(0.5f);
    ASSERT_EQ(pxActor->GetState(), LinkActor::ON_LINK);
    ASSERT_NE(LinkOf(pxActor), nullptr);
    pxActor->DoPerFrameUpdate(1.5f);
    pxActor->DoPerFrameUpdate(1.5f);
    EXPECT_EQ(pxActor->GetState(), LinkActor::ON_LINK);
    // This brings the link to 4.5 s of its 4 s. The spare 0.5 s goes to node B within the same
    // actor update.
    pxActor->DoPerFrameUpdate(1.5f);
    ASSERT_EQ(pxActor->GetState(), LinkActor::AT_NODE);
    EXPECT_EQ(pxActor->GetCurrentGuid(), uLB_END);
    Vesk_Behaviour* pxChild = pxActor->GetFirstChild();
    ASSERT_NE(pxChild, nullptr);
    ASSERT_TRUE(pxChild->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_NODE));
    // The half second the link did not use has run off B's wait already.
    EXPECT_NEAR(static_cast<Vesk_Behaviour_GS2Node*>(pxChild)->GetTimeout(), 0.5f, 1e-5f);
    EXPECT_NEAR(m_pxGS2Brain->m_xPosition.x, 4.0f, 1e-5f);
}
} // namespace
