#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_rescue.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_lockrescue.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_rescue.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_lockrescue.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_weaponactions_test_support.h"

namespace
{
using namespace weaponactions_test;

// A subtree that finishes as the test says, and may refuse to be interrupted.
class RescueChild : public Vesk_Behaviour_BTA_Base
{
public:
    explicit RescueChild(Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(5191, pxBrain) {}
    bool Activate() override
    {
        Vesk_Behaviour_BTA_Base::Activate();
        if (m_bFinishAtStart)
        {
            SetFailed(m_bFailAtStart);
            SetFinished(true);
        }
        return true;
    }
    bool CanBeInterrupted() override { return m_bInterruptible; }
    bool m_bFinishAtStart = false;
    bool m_bFailAtStart = false;
    bool m_bInterruptible = true;
};

// The rescuer's client twin, playing a move while the test says so.
class RescuerTwin : public Talmor_ClientEntity_Actor
{
public:
    RescuerTwin()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    bool IsPlayingMove() const override { return m_bPlaying; }
    bool m_bPlaying = false;
};

class RecordedRescueMoves : public Talmor_RescueMoveRequests
{
public:
    struct Request
    {
        u32 uTest;
        u32 uTarget;
        bool bSide;
    };
    bool RequestMove(u32 uMoveTest, Talmor_ClientEntity_Actor&, u32 uTargetGuid, const Kelto_Vector_3&, bool bSide) override
    {
        m_axRequests.push_back({uMoveTest, uTargetGuid, bSide});
        return m_bSend;
    }
    std::vector<Request> m_axRequests;
    bool m_bSend = true;
};

class RescueTest : public WeaponActionsTest
{
protected:
    void SetUp() override
    {
        WeaponActionsTest::SetUp();
        m_pxAlly = MakeActor(FRIEND);
        m_pxAlly->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
        m_pxAlly->StartBleedOut();
        m_pxAlly->SetHealth(10.0f);
    }
    void TearDown() override
    {
        Talmor_RescueMoveRequests::Set(nullptr);
        DestroyNodes();
        if (m_pxTwin)
        {
            m_pxTwin->PreDestructionShutdown();
            delete m_pxTwin;
        }
        WeaponActionsTest::TearDown();
    }
    void MakeTwin()
    {
        // The twin takes the place of the fixture's listener, which has the soldier's GUID.
        m_pxClient->PreDestructionShutdown();
        delete m_pxClient;
        m_pxClient = nullptr;
        Kelto_Entity_System::SetPendingCreationGuid(SOLDIER);
        m_pxTwin = new RescuerTwin();
        ASSERT_EQ(Talmor_ClientEntity_Actor::FindByGUID(SOLDIER), m_pxTwin);
    }
    // A Lock Rescue decorator over a child, not started.
    Talmor_Behaviour_BTD_LockRescue* Lock(RescueChild** ppxChild)
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_LOCK_RESCUE);
        EXPECT_NE(pxNode, nullptr);
        pxNode->HandleParams(&m_xLockParams);
        m_apxNodes.push_back(pxNode);
        if (ppxChild)
        {
            RescueChild* pxChild = new RescueChild(m_pxBrain);
            *ppxChild = pxChild;
            pxNode->AddChild(pxChild);
            m_apxOwnedChildren.emplace_back(pxChild);
        }
        return static_cast<Talmor_Behaviour_BTD_LockRescue*>(pxNode);
    }
    void DestroyNodes()
    {
        for (Vesk_Behaviour* pxNode : m_apxNodes)
        {
            pxNode->Stop();
            for (const auto& px : m_apxOwnedChildren)
                pxNode->RemoveChild(px.get());
            m_pxBrain->DestroyBehaviour(pxNode);
        }
        m_apxNodes.clear();
        m_apxOwnedChildren.clear();
    }
    static void Frames(Vesk_Behaviour* pxNode, u32 uCount)
    {
        for (u32 u = 0; u < uCount && !pxNode->IsFinished(); ++u)
            pxNode->PerFrameUpdate(0.1f);
    }
    template <class T> T* StartStep(u32 uType, const Vesk_BehaviourParams& xParams, bool& rbStarted)
    {
        return Start<T>(uType, &xParams, &rbStarted);
    }

    Talmor_ServerEntity_Actor* m_pxAlly = nullptr;
    RescuerTwin* m_pxTwin = nullptr;
    Talmor_BehaviourParams_BTD_LockRescue m_xLockParams{3000, 3000};
    Talmor_BehaviourParams_BTA_PickupIncapacitatedAI m_xPickupParams{1019, 1019};
    Talmor_BehaviourParams_BTA_DropIncapacitatedAI m_xDropParams{1020, 1020};
    Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI m_xReviveParams{1021, 1021};
    std::vector<std::unique_ptr<RescueChild>> m_apxOwnedChildren;
};

TEST_F(RescueTest, LockRescueClaimsOnlyALivingAllyTheBrainNames)
{
    struct Case
    {
        u32 uRescue;
        bool bAllyDead;
    };
    // No rescue target, an unknown actor, a dead ally.
    for (const Case& c : {Case{999, false}, Case{7099, false}, Case{FRIEND, true}})
    {
        SCOPED_TRACE(c.uRescue);
        m_pxAlly->SetHealth(c.bAllyDead ? 0.0f : 10.0f);
        m_pxBrain->SetRescueActorGUID(c.uRescue);
        RescueChild* pxChild = nullptr;
        Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
        EXPECT_FALSE(pxLock->Activate());
        EXPECT_TRUE(pxLock->IsFinished());
        EXPECT_TRUE(pxLock->HasFailed());
        EXPECT_FALSE(pxChild->IsActive());
        EXPECT_FALSE(m_pxAlly->IsRescueLocked());
        DestroyNodes();
    }
}

TEST_F(RescueTest, AChildFinishedDuringTheStartIsReportedAtOnce)
{
    for (bool bFail : {false, true})
    {
        SCOPED_TRACE(bFail);
        m_pxBrain->SetRescueActorGUID(FRIEND);
        RescueChild* pxChild = nullptr;
        Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
        pxChild->m_bFinishAtStart = true;
        pxChild->m_bFailAtStart = bFail;
        EXPECT_TRUE(pxLock->Activate());
        EXPECT_TRUE(pxLock->IsFinished());
        EXPECT_EQ(pxLock->HasFailed(), bFail);
        EXPECT_TRUE(m_pxAlly->IsRescueLocked());
        EXPECT_EQ(pxLock->m_uLockedGuid, FRIEND);
        DestroyNodes();
    }
    // Without a child the ally is claimed but the decorator fails.
    m_pxBrain->SetRescueActorGUID(FRIEND);
    Talmor_Behaviour_BTD_LockRescue* pxAlone = Lock(nullptr);
    EXPECT_TRUE(pxAlone->Activate());
    EXPECT_TRUE(pxAlone->IsFinished() && pxAlone->HasFailed());
    EXPECT_TRUE(m_pxAlly->IsRescueLocked());
}

TEST_F(RescueTest, LosingTheAllyEndsAnInterruptibleSubtree)
{
    struct Case
    {
        const char* szWhat;
        bool bKill;
        u32 uNewRescue;
        bool bInterruptible;
        bool bFinished;
        bool bFailed;
    };
    const Case axCases[] = {
        {"killed", true, FRIEND, true, true, false},
        {"target changed", false, 7099, true, true, true},
        {"target cleared", false, 999, true, true, true},
        {"killed, not interruptible", true, FRIEND, false, false, false},
        {"nothing happened", false, FRIEND, true, false, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        m_pxAlly->SetHealth(10.0f);
        m_pxBrain->SetRescueActorGUID(FRIEND);
        RescueChild* pxChild = nullptr;
        Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
        pxChild->m_bInterruptible = c.bInterruptible;
        ASSERT_TRUE(pxLock->Activate());
        ASSERT_FALSE(pxLock->IsFinished());
        if (c.bKill)
            m_pxAlly->SetHealth(0.0f);
        m_pxBrain->SetRescueActorGUID(c.uNewRescue);
        pxLock->Update(0.1f);
        EXPECT_EQ(pxLock->IsFinished(), c.bFinished);
        EXPECT_EQ(pxLock->HasFailed(), c.bFailed);
        DestroyNodes();
    }
    // A child that finishes hands its result on at the next update.
    m_pxAlly->SetHealth(10.0f);
    m_pxBrain->SetRescueActorGUID(FRIEND);
    RescueChild* pxChild = nullptr;
    Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
    ASSERT_TRUE(pxLock->Activate());
    pxChild->SetFailed(true);
    pxChild->SetFinished(true);
    pxLock->Update(0.1f);
    EXPECT_TRUE(pxLock->IsFinished() && pxLock->HasFailed());
}

TEST_F(RescueTest, StoppingTheLockHandsTheAllyBack)
{
    m_pxBrain->SetRescueActorGUID(FRIEND);
    RescueChild* pxChild = nullptr;
    Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
    ASSERT_TRUE(pxLock->Start());
    ASSERT_TRUE(m_pxAlly->IsRescueLocked());
    ASSERT_GT(m_pxAlly->GetIncapacitationDuration(), 0.0f);
    pxLock->Stop();
    EXPECT_EQ(m_pxBrain->GetRescueActorGUID(), 999u);
    EXPECT_FALSE(m_pxAlly->IsRescueLocked());
    EXPECT_EQ(m_pxAlly->GetIncapacitationDuration(), 0.0f);

    // An ally whose lock someone else already took off keeps its time.
    m_pxAlly->StartBleedOut();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    ASSERT_TRUE(pxLock->Start());
    m_pxAlly->SetRescueLocked(false);
    pxLock->Stop();
    EXPECT_GT(m_pxAlly->GetIncapacitationDuration(), 0.0f);
}

// A rescuer felled mid-revive lets its ally go while its tree's revive, which cannot be
// interrupted, runs on; a second rescuer then locks the ally. The first one's lock, stopped at
// last, leaves the second's lock and the ally's time alone.
TEST_F(RescueTest, AStoppedLockLeavesALockASecondRescuerTookSince)
{
    m_pxBrain->SetRescueActorGUID(FRIEND);
    RescueChild* pxChild = nullptr;
    Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
    pxChild->m_bInterruptible = false;
    ASSERT_TRUE(pxLock->Start());
    ASSERT_TRUE(m_pxAlly->IsRescueLocked());
    Kelto_Message* pxActivate = vesk_test::NewMessage(KELTO_MSG_ACTIVATE, {}, SOLDIER);
    m_pxBrain->PostMessage(pxActivate);
    Kelto_Network::FreeMessage(pxActivate);
    ASSERT_TRUE(m_pxBrain->IsActive());
    m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    m_pxBrain->DoPerFrameUpdate(0.1f);
    ASSERT_EQ(m_pxBrain->GetRescueActorGUID(), 999u);
    ASSERT_FALSE(m_pxAlly->IsRescueLocked());
    pxLock->Update(0.1f);
    ASSERT_FALSE(pxLock->IsFinished());

    // The second rescuer's Lock Rescue claims the ally.
    m_pxAlly->SetRescueLocked(true);
    const f32 fLeft = m_pxAlly->GetIncapacitationDuration();
    ASSERT_GT(fLeft, 0.0f);
    pxLock->Stop();
    EXPECT_TRUE(m_pxAlly->IsRescueLocked());
    EXPECT_FLOAT_EQ(m_pxAlly->GetIncapacitationDuration(), fLeft);
    m_pxAlly->UpdateInvulnerabilityAndBleedOut(0.1f);
    EXPECT_FALSE(m_pxAlly->IsDead());
}

TEST_F(RescueTest, TheLockRollsResuscitatingOnTheSpotAgainstTheRescuersChance)
{
    for (f32 fChance : {0.0f, 50.0f, 100.0f})
        for (u32 uSeed = 1; uSeed <= 40; ++uSeed)
        {
            SCOPED_TRACE(testing::Message() << fChance << " seed " << uSeed);
            m_pxSoldier->SetResuscitateOnTheSpotChance(fChance);
            Kelto_Random::SetSeed(uSeed);
            const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, 100.0f);
            Kelto_Random::SetSeed(uSeed);
            m_pxBrain->SetRescueActorGUID(FRIEND);
            Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(nullptr);
            pxLock->Activate();
            EXPECT_EQ(m_pxBrain->ShouldResuscitateOnTheSpot(), fChance > fDraw);
            if (fChance == 0.0f)
            {
                EXPECT_FALSE(m_pxBrain->ShouldResuscitateOnTheSpot());
            }
            DestroyNodes();
        }
}

TEST_F(RescueTest, GrabAndDropAskTheTwinsMovesAndEndWhenTheMoveIsOver)
{
    MakeTwin();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    bool bStarted = true;
    // Until the move tests are installed no move can be asked for.
    Talmor_Behaviour_BTA_DropIncapacitatedAI* pxUnsent =
        StartStep<Talmor_Behaviour_BTA_DropIncapacitatedAI>(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, m_xDropParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxUnsent->IsFinished() && pxUnsent->HasFailed());

    RecordedRescueMoves xMoves;
    Talmor_RescueMoveRequests::Set(&xMoves);
    // Carrying nothing, a drop is refused before anything is asked.
    Talmor_Behaviour_BTA_DropIncapacitatedAI* pxDrop =
        StartStep<Talmor_Behaviour_BTA_DropIncapacitatedAI>(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, m_xDropParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxDrop->IsFinished() && pxDrop->HasFailed());
    EXPECT_TRUE(xMoves.m_axRequests.empty());

    m_pxTwin->SetCarryingBody(true);
    m_pxTwin->m_bPlaying = true;
    pxDrop = StartStep<Talmor_Behaviour_BTA_DropIncapacitatedAI>(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, m_xDropParams, bStarted);
    EXPECT_TRUE(bStarted);
    ASSERT_EQ(xMoves.m_axRequests.size(), 1u);
    EXPECT_EQ(xMoves.m_axRequests[0].uTest, 26u);
    EXPECT_EQ(xMoves.m_axRequests[0].uTarget, FRIEND);
    EXPECT_TRUE(xMoves.m_axRequests[0].bSide);
    pxDrop->PerFrameUpdate(0.1f);
    EXPECT_FALSE(pxDrop->IsFinished());
    m_pxTwin->m_bPlaying = false;
    pxDrop->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxDrop->IsFinished());
    EXPECT_FALSE(pxDrop->HasFailed());

    // A rescue called off while the move plays fails the step.
    m_pxTwin->m_bPlaying = true;
    pxDrop = StartStep<Talmor_Behaviour_BTA_DropIncapacitatedAI>(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, m_xDropParams, bStarted);
    ASSERT_TRUE(bStarted);
    m_pxBrain->SetRescueActorGUID(999);
    pxDrop->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxDrop->IsFinished() && pxDrop->HasFailed());
}

TEST_F(RescueTest, ResuscitatingWaitsForTheReviveAndThenOneAndAHalfSeconds)
{
    MakeTwin();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    bool bStarted = true;
    // Carrying the body, the rescuer has to put it down first.
    m_pxTwin->SetCarryingBody(true);
    Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI* pxRevive = StartStep<Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI>(
        TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI, m_xReviveParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxRevive->IsFinished() && pxRevive->HasFailed());
    EXPECT_FALSE(m_pxSoldier->IsResuscitating());

    m_pxTwin->SetCarryingBody(false);
    pxRevive = StartStep<Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI>(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI,
                                                                         m_xReviveParams, bStarted);
    ASSERT_TRUE(bStarted);
    EXPECT_EQ(m_pxAlly->GetReviverGuid(), SOLDIER);
    EXPECT_EQ(m_pxAlly->GetReviveTimeLeft(), m_pxAlly->GetReviveTimeByAI());
    EXPECT_EQ(m_pxSoldier->GetReviveTargetGuid(), FRIEND);
    // While the revive runs the rescuer waits, however long.
    for (int i = 0; i < 50; ++i)
        pxRevive->PerFrameUpdate(0.1f);
    EXPECT_FALSE(pxRevive->IsFinished());
    // The revive is over once the ally's completion clears the rescuer's target.
    Kelto_Message* pxDone = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_COMPLETE, 0, 0);
    pxDone->SetFromGuid(FRIEND);
    m_pxSoldier->HandleMessage(pxDone);
    Kelto_Network::FreeMessage(pxDone);
    ASSERT_FALSE(m_pxSoldier->IsResuscitating());
    for (int i = 0; i < 14; ++i)
        pxRevive->PerFrameUpdate(0.1f);
    EXPECT_FALSE(pxRevive->IsFinished());
    pxRevive->PerFrameUpdate(0.11f);
    EXPECT_TRUE(pxRevive->IsFinished());
    EXPECT_FALSE(pxRevive->HasFailed());

    // The ally dying during the revive fails it and frees the rescuer.
    pxRevive = StartStep<Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI>(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI,
                                                                         m_xReviveParams, bStarted);
    ASSERT_TRUE(bStarted);
    m_pxAlly->SetHealth(0.0f);
    pxRevive->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxRevive->IsFinished() && pxRevive->HasFailed());
    EXPECT_FALSE(m_pxSoldier->IsResuscitating());
}
} // namespace

namespace
{
TEST_F(RescueTest, APickupAsksForTheGrabFromTheBrainsSideAndUntanglesTheBodies)
{
    MakeTwin();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    bool bStarted = true;
    // Until the move tests are installed nothing can be asked.
    Talmor_Behaviour_BTA_PickupIncapacitatedAI* pxPickup = StartStep<Talmor_Behaviour_BTA_PickupIncapacitatedAI>(
        TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, m_xPickupParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxPickup->IsFinished() && pxPickup->HasFailed());

    RecordedRescueMoves xMoves;
    Talmor_RescueMoveRequests::Set(&xMoves);
    m_pxTwin->m_bPlaying = true;
    pxPickup = StartStep<Talmor_Behaviour_BTA_PickupIncapacitatedAI>(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI,
                                                                     m_xPickupParams, bStarted);
    ASSERT_TRUE(bStarted);
    ASSERT_EQ(xMoves.m_axRequests.size(), 1u);
    EXPECT_EQ(xMoves.m_axRequests[0].uTest, 22u);
    EXPECT_EQ(xMoves.m_axRequests[0].uTarget, FRIEND);
    EXPECT_EQ(xMoves.m_axRequests[0].bSide, m_pxBrain->IsRescueFromLeft());
    EXPECT_EQ(m_pxSoldier->GetPhysicsObject()->GetNoCollisionHandle(), m_pxAlly->GetPhysicsObjectHandle());
    EXPECT_EQ(m_pxAlly->GetPhysicsObject()->GetNoCollisionHandle(), m_pxSoldier->GetPhysicsObjectHandle());
    m_pxTwin->m_bPlaying = false;
    pxPickup->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxPickup->IsFinished());
    EXPECT_FALSE(pxPickup->HasFailed());

    // A request the move tests refuse fails the start.
    xMoves.m_bSend = false;
    pxPickup = StartStep<Talmor_Behaviour_BTA_PickupIncapacitatedAI>(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI,
                                                                     m_xPickupParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxPickup->HasFailed());
    // No rescue target: nothing is asked.
    xMoves.m_bSend = true;
    m_pxBrain->SetRescueActorGUID(999);
    pxPickup = StartStep<Talmor_Behaviour_BTA_PickupIncapacitatedAI>(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI,
                                                                     m_xPickupParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_EQ(xMoves.m_axRequests.size(), 2u);
}
} // namespace

namespace
{
TEST_F(RescueTest, AnAllyThatGetsUpLetsItsRescuerGoWhoeverRevivedIt)
{
    MakeTwin();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    bool bStarted = false;
    Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI* pxRevive = StartStep<Talmor_Behaviour_BTA_ResuscitateIncapacitatedAI>(
        TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI, m_xReviveParams, bStarted);
    ASSERT_TRUE(bStarted);
    // Another soldier aims at the same ally; one aiming elsewhere keeps its target.
    Talmor_ServerEntity_Actor* pxOther = MakeActor(7010);
    Talmor_ServerEntity_Actor* pxElsewhere = MakeActor(7011);
    pxOther->SetResuscitationTarget(FRIEND);
    pxElsewhere->SetResuscitationTarget(7099);
    Frames(pxRevive, 5);
    ASSERT_FALSE(pxRevive->IsFinished());
    // Got up some other way than through this rescuer's revive message.
    m_pxAlly->ChangeStance(Talmor_ServerEntity_Actor::STANCE_CROUCHING, nullptr, true);
    EXPECT_FALSE(m_pxSoldier->IsResuscitating());
    EXPECT_FALSE(pxOther->IsResuscitating());
    EXPECT_EQ(pxElsewhere->GetReviveTargetGuid(), 7099u);
    Frames(pxRevive, 16);
    EXPECT_TRUE(pxRevive->IsFinished());
    EXPECT_FALSE(pxRevive->HasFailed());
}
} // namespace
