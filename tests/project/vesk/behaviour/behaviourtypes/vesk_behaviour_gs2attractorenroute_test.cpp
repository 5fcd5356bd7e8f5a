/*
 * Drives the walk that takes an actor to the attractor that pulled it in, from the first target to
 * arrival, teleport or failure. The attractor has to exist before the actor gets its pulse, which
 * makes the en-route behaviour the actor's child. Walks are scripted: a test ends one by hand or
 * answers the route search in advance, then updates the behaviour and looks at the recorded
 * targets and teleports. Parameter and saved-block tests need no actor and work on behaviours
 * created straight from the brain.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2attractorenroute.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_gs2_behaviours_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_gs2b_test;

namespace
{
typedef Vesk_Behaviour_GS2AttractorEnRoute EnRouteB;
typedef Vesk_Behaviour_GS2Actor EnRouteActor;
const u32 uER_ATTRACTOR = 9080, uER_TREE = 0x51A79950;

class GS2EnRouteTest : public GS2BehavioursFixture
{
protected:
    Kelto_ServerNode_GS2Attractor* NewAttractor(f32 fRadius, s32 iRetries, u32 uPacked = PackedIdentity())
    {
        // The offset radius and the retry count travel in the params tree, not in the element
        // bytes below, so the behaviour gets them through HandleParams.
        auto* pxParams = new Vesk_BehaviourParams_GS2AttractorEnRoute;
        pxParams->m_fOffsetRadius = fRadius;
        pxParams->m_iRetries = iRetries;
        ElementRecord r;
        r.xPosition = {10, 0, 5};
        r.uPackedOrientation = uPacked;
        Kelto_TestBytes b;
        b.U32(5);
        ElementPart(b, r);
        b.F32(5.0f).S32(0).S32(0).U32(999).U32(0).U32(0).U32(999);
        b.U8(0).U32(ParamsTree(uER_TREE, pxParams));
        auto* pxAttractor = new Kelto_ServerNode_GS2Attractor(uER_ATTRACTOR);
        EXPECT_EQ(kelto_node_test::ReadInto(*pxAttractor, b.Get()), 0u);
        pxAttractor->SetActive(true);
        return pxAttractor;
    }
    // The actor pulled in by the attractor, with its en-route behaviour as the child.
    EnRouteActor* Pull()
    {
        // The pulse names the attractor by GUID only, so NewAttractor has to run first. The first
        // walk starts within the message: its target is recorded before any update.
        EnRouteActor* pxActor = NewActor();
        EXPECT_TRUE(Send(pxActor, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, Words({uER_ATTRACTOR})));
        EXPECT_EQ(pxActor->GetState(), EnRouteActor::MOVING_TO_ATTRACTOR);
        return pxActor;
    }
    // Gives null when the actor has no child or one of another type. Tests assert on it before
    // use, and compare it with an earlier pointer to see that the behaviour has not been replaced.
    static EnRouteB* EnRouteOf(EnRouteActor* pxActor)
    {
        Vesk_Behaviour* px = pxActor->GetFirstChild();
        return px && px->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE) ? static_cast<EnRouteB*>(px)
                                                                                         : nullptr;
    }
    // Becomes null once the behaviour has dropped its walk, so fetch it again for each walk
    // instead of keeping the pointer.
    static ScriptedWalk* WalkOf(EnRouteB* px)
    {
        return static_cast<ScriptedWalk*>(px->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false));
    }
    // A behaviour without an actor above it. It is noted in m_apxLoose because no parent will
    // destroy it.
    EnRouteB* NewLoose()
    {
        Vesk_Behaviour* px = m_pxBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE);
        EXPECT_NE(px, nullptr);
        m_apxLoose.push_back(px);
        return static_cast<EnRouteB*>(px);
    }
    void TearDown() override
    {
        // Loose behaviours go back to the brain that made them before the base TearDown runs,
        // while m_pxBrain is still usable.
        for (Vesk_Behaviour* px : m_apxLoose)
            m_pxBrain->DestroyBehaviour(px);
        GS2BehavioursFixture::TearDown();
    }
    std::vector<Vesk_Behaviour*> m_apxLoose;
};

TEST_F(GS2EnRouteTest, OneFailedWalkOfTheDefaultRetryTeleportsToTheAttractorsOwnPosition)
{
    // With radius 0 the quarter turn must not matter: the target stays exactly at (10, 0, 5).
    Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(0.0f, 1, PackedQuat(0.0f, 0.70710677f, 0.0f));
    EnRouteActor* pxActor = Pull();
    EnRouteB* pxEnRoute = EnRouteOf(pxActor);
    ASSERT_NE(pxEnRoute, nullptr);
    EXPECT_STREQ(pxEnRoute->GetName(), "GS2 Attractor En-Route");
    EXPECT_EQ(pxEnRoute->GetState(), EnRouteB::MOVING_TO_ATTRACTOR);
    EXPECT_EQ(pxEnRoute->GetTargetPosition(), Kelto_Vector_3(10.0f, 0.0f, 5.0f));
    ASSERT_EQ(Walks().axTargets.size(), 1u);
    EXPECT_EQ(Walks().axTargets[0], Kelto_Vector_3(10.0f, 0.0f, 5.0f));
    EXPECT_EQ(Walks().iWalks, 1);
    char ac[64];
    pxEnRoute->GetDebugText(ac, sizeof(ac));
    EXPECT_STREQ(ac, "GS2 Attractor En Route: MOVING_TO_ATTRACTOR");
    // Still walking: nothing happens.
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(EnRouteOf(pxActor), pxEnRoute);
    // EndWalk(true) ends the walk as failed, EndWalk(false) as arrived. The behaviour reacts only
    // at its next update.
    WalkOf(pxEnRoute)->EndWalk(true);
    // The child is updated directly, not through the actor, so its finished state can be read
    // before the actor acts on it and moves on.
    pxEnRoute->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxEnRoute->GetState(), EnRouteB::FINISHED);
    EXPECT_TRUE(pxEnRoute->IsFinished());
    // Running out of retries is not a failure: the teleport still brings the actor to its target.
    EXPECT_FALSE(pxEnRoute->HasFailed());
    EXPECT_EQ(WalkOf(pxEnRoute), nullptr);
    ASSERT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
    EXPECT_EQ(m_xGS2Owner.m_axTeleports[0], Kelto_Vector_3(10.0f, 0.0f, 5.0f));
    // The actor takes the attractor as its node (which has no links: the scene ends well).
    pxActor->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxActor->GetState(), EnRouteActor::FINISHED);
    EXPECT_FALSE(pxActor->HasFailed());
    // The actor no longer counts as expected at the attractor once the scene is over.
    EXPECT_EQ(pxAttractor->GetPendingCount(), 0u);
}

TEST_F(GS2EnRouteTest, AWalkThatArrivesFinishesWithoutTeleport)
{
    NewAttractor(0.0f, 1);
    EnRouteActor* pxActor = Pull();
    EnRouteB* pxEnRoute = EnRouteOf(pxActor);
    ASSERT_NE(pxEnRoute, nullptr);
    WalkOf(pxEnRoute)->EndWalk(false);
    pxEnRoute->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxEnRoute->IsFinished());
    EXPECT_FALSE(pxEnRoute->HasFailed());
    EXPECT_TRUE(m_xGS2Owner.m_axTeleports.empty());
}

TEST_F(GS2EnRouteTest, TheOffsetLiesInTheAttractorsPlaneOfItsFirstAndThirdAxesWithinTheRadius)
{
    // Tilted a quarter turn about x: the attractor's plane is the world's x-y plane.
    Kelto_ServerNode_GS2Attractor* pxAttractor = NewAttractor(2.0f, 3, PackedQuat(0.70710677f, 0.0f, 0.0f));
    // Seed and copy come before Pull, because the first offset is drawn while the pulse is
    // handled. The copy then yields the same numbers as the shared generator.
    Kelto_Random::SetSeed(1357);
    Kelto_RandomGenerator xCopy = Kelto_Random::GetGenerator();
    EnRouteActor* pxActor = Pull();
    EnRouteB* pxEnRoute = EnRouteOf(pxActor);
    ASSERT_NE(pxEnRoute, nullptr);
    const Kelto_Quat xQ = pxAttractor->GetOrientationQuat();
    const Kelto_Vector_3 xUp = Kelto_Vector_3(0.0f, 1.0f, 0.0f) * pxAttractor->GetOrientation();
    // The quarter turn about x carries the y axis onto the z axis. Only the axis matters here, not
    // its sign.
    EXPECT_NEAR(std::fabs(xUp.z), 1.0f, 1e-3f);
    const Kelto_Vector_3 xCentre(10.0f, 0.0f, 5.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Radius first, angle second: the draws must follow the behaviour's order, or every
        // expected target from here on is wrong.
        const f32 fR = xCopy.GetFloat(0.0f, 2.0f);
        const f32 fA = xCopy.GetFloat(-3.1415927f, 3.1415927f);
        Kelto_Quat xAround;
        xAround.FromAxisAngle(fA, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        // The radius is laid along the third axis, turned about the second by the angle, and only
        // then brought into the world by the attractor's orientation. The offset therefore has no
        // part along xUp and keeps the length fR.
        const Kelto_Vector_3 xExpected = xCentre + xQ.RotateVector(xAround.RotateVector(Kelto_Vector_3(0.0f, 0.0f, fR)));
        // One target per walk: the first comes from Pull, the next from the update at the end of
        // each pass, with a fresh draw each time.
        ASSERT_EQ(Walks().axTargets.size(), (size_t)i + 1);
        const Kelto_Vector_3 xTarget = Walks().axTargets[i];
        EXPECT_TRUE(xTarget.ApproximatelyEquals(xExpected, 1e-10f)) << i;
        const Kelto_Vector_3 xOffset = xTarget - xCentre;
        EXPECT_NEAR(xOffset.Dot(xUp), 0.0f, 1e-3f) << i;
        EXPECT_NEAR(xOffset.Magnitude(), fR, 1e-4f) << i;
        EXPECT_LE(fR, 2.0f);
        EXPECT_EQ(pxEnRoute->GetTargetPosition(), xTarget);
        WalkOf(pxEnRoute)->EndWalk(true);
        pxEnRoute->DoPerFrameUpdate(0.1f);
    }
    // The third failure teleports to the last target.
    ASSERT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u);
    EXPECT_EQ(m_xGS2Owner.m_axTeleports[0], Walks().axTargets[2]);
    // The count covers the first walk too: 3 retries give three walks in all, not one walk and
    // three more.
    EXPECT_EQ(pxEnRoute->GetRetriesLeft(), 0);
}

TEST_F(GS2EnRouteTest, NoRetriesOrARouteThatCannotBeFoundEndInTheTeleport)
{
    struct Case
    {
        const char* szWhat;
        s32 iRetries;
        // The scripted answers of the route search, one for each attempt. When empty, the walk
        // starts normally and has to be failed by hand.
        std::deque<bool> abFound;
    } axCases[] = {{"no retries", 0, {}}, {"no route", 1, {false}}, {"no route twice", 2, {false, false}}};
    for (const Case& c : axCases)
    {
        NewAttractor(0.0f, c.iRetries);
        // Targets and unused answers of the previous case would otherwise spoil the counts below.
        Walks() = WalkScript();
        Walks().abFound = c.abFound;
        m_xGS2Owner.m_axTeleports.clear();
        EnRouteActor* pxActor = Pull();
        EnRouteB* pxEnRoute = EnRouteOf(pxActor);
        ASSERT_NE(pxEnRoute, nullptr) << c.szWhat;
        if (c.abFound.empty())
            WalkOf(pxEnRoute)->EndWalk(true);
        // The bound of four updates keeps a behaviour that never finishes from hanging the test.
        for (int i = 0; i < 4 && !pxEnRoute->IsFinished(); ++i)
            pxEnRoute->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(pxEnRoute->IsFinished()) << c.szWhat;
        EXPECT_FALSE(pxEnRoute->HasFailed()) << c.szWhat;
        EXPECT_EQ(m_xGS2Owner.m_axTeleports.size(), 1u) << c.szWhat;
        // Each refused route uses up one attempt: 2 retries with two refusals record two targets.
        // With 0 retries one walk is still tried.
        EXPECT_EQ(Walks().axTargets.size(), c.abFound.empty() ? 1u : c.abFound.size()) << c.szWhat;
        for (Vesk_Behaviour*& rpx : m_apxActors)
        {
            // The next case uses the same GUID and tree key with another retry count, so actors,
            // attractor and trees all go before it starts.
            rpx->Stop();
            rpx->DestroyAllChildren();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        m_apxActors.clear();
        RemoveElement(Kelto_ServerNode_GS2Attractor::FindByGUID(uER_ATTRACTOR));
        Vesk_BehaviourTree_System::Shutdown();
    }
}

TEST_F(GS2EnRouteTest, AnAttractorGoneAtTheTeleportFailsAndFinishes)
{
    NewAttractor(0.0f, 1);
    EnRouteActor* pxActor = Pull();
    EnRouteB* pxEnRoute = EnRouteOf(pxActor);
    ASSERT_NE(pxEnRoute, nullptr);
    WalkOf(pxEnRoute)->EndWalk(true);
    // The attractor goes after the walk has failed but before the behaviour notices, so the update
    // that wants to teleport finds nothing under the GUID.
    RemoveElement(Kelto_ServerNode_GS2Attractor::FindByGUID(uER_ATTRACTOR));
    pxEnRoute->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxEnRoute->IsFinished());
    EXPECT_TRUE(pxEnRoute->HasFailed());
    EXPECT_TRUE(m_xGS2Owner.m_axTeleports.empty());
    pxActor->DoPerFrameUpdate(0.1f);
    // The actor takes over the failure of its child at its own next update.
    EXPECT_TRUE(pxActor->HasFailed());
}

TEST_F(GS2EnRouteTest, StartsWithoutActorAreRefusedAndOtherParamsReported)
{
    EnRouteB* pxLoose = NewLoose();
    EXPECT_FALSE(pxLoose->Start());
    EXPECT_TRUE(pxLoose->HasFailed());
    EnRouteB* pxOther = NewLoose();
    Vesk_BehaviourParams_GS2Spline xWrong;
    {
        Kelto_TestAssertCapture xCapture;
        pxOther->HandleParams(&xWrong);
        EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2AttractorEnRoute::HandleParams - unexpected params type"));
    }
    // The rejected record leaves the defaults in place: one retry and no offset.
    EXPECT_EQ(pxOther->GetRetriesLeft(), 1);
    EXPECT_EQ(pxOther->GetOffsetRadius(), 0.0f);
    // The radius is taken as it is, whatever the record's use flag says.
    Vesk_BehaviourParams_GS2AttractorEnRoute xRight;
    xRight.m_fOffsetRadius = 1.5f;
    xRight.m_bUseOffsetRadius = false;
    xRight.m_iRetries = 4;
    pxOther->HandleParams(&xRight);
    EXPECT_EQ(pxOther->GetOffsetRadius(), 1.5f);
    EXPECT_EQ(pxOther->GetRetriesLeft(), 4);
}

TEST_F(GS2EnRouteTest, SavedVersionsFiveAndFourReadTheirFieldsThreeDropsAWordAndOlderReadTheBaseOnly)
{
    auto Block = [](u32 uVersion) {
        Kelto_TestBytes b;
        // Version, then the two words of the base block. Versions 0 to 2 end here for this reader,
        // with 12 bytes.
        b.U32(uVersion).U32(3).U32(1);
        if (uVersion <= 2)
            return b.Get();
        b.S32(1);
        // The filler stands between state and radius, so a reader that failed to drop it would
        // shift every later field.
        if (uVersion == 3)
            b.U32(0xEEEEEEEE);
        b.F32(2.5f).F32(1.0f).F32(2.0f).F32(3.0f);
        if (uVersion >= 5)
            b.S32(7);
        return b.Get();
    };
    for (u32 uVersion = 0; uVersion <= 5; ++uVersion)
    {
        EnRouteB* px = NewLoose();
        const std::vector<u8> auc = Block(uVersion);
        Kelto_TestAssertCapture xCapture;
        // The pair holds success and the number of unread bytes: even the old versions are
        // accepted and leave nothing behind.
        EXPECT_EQ(ReadBlock(px, auc), std::make_pair(true, 0u)) << uVersion;
        // The qualified call reads the base class's state word, which the derived GetState hides.
        EXPECT_EQ(px->Vesk_Behaviour::GetState(), 1u) << uVersion;
        char ac[128];
        std::snprintf(ac, sizeof(ac),
                      "Vesk_Behaviour_GS2AttractorEnRoute::ReadFromChunkStream - chunk version %u is now only handled in tools",
                      uVersion);
        EXPECT_EQ(xCapture.Has(ac), uVersion <= 2) << uVersion;
        if (uVersion <= 2)
        {
            EXPECT_EQ(px->GetState(), EnRouteB::UNSET);
            continue;
        }
        EXPECT_EQ(px->GetState(), EnRouteB::MOVING_TO_ATTRACTOR) << uVersion;
        EXPECT_EQ(px->GetOffsetRadius(), 2.5f) << uVersion;
        EXPECT_EQ(px->GetTargetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << uVersion;
        // Versions 3 and 4 store no retry count, so the default of 1 remains.
        EXPECT_EQ(px->GetRetriesLeft(), uVersion >= 5 ? 7 : 1) << uVersion;
    }
    EnRouteB* px = NewLoose();
    ASSERT_TRUE(ReadBlock(px, Block(5)).first);
    EXPECT_EQ(SavedBlock(px), Block(5));
    std::vector<u8> auc = Block(5);
    // The lowest byte of the version word, which turns 5 into 6 and leaves the rest intact.
    auc[0] = 6;
    Kelto_TestAssertCapture xCapture;
    // An unknown version stops the read right after its own 4 bytes.
    EXPECT_EQ(ReadBlock(NewLoose(), auc), std::make_pair(false, (u32)auc.size() - 4));
    EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2AttractorEnRoute::ReadFromChunkStream - unhandled chunk version (6)"));
}
} // namespace
