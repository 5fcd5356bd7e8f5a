/*
 * Runs the rescue nodes of a soldier's behaviour tree: the Lock Rescue decorator that claims an
 * incapacitated ally, and the steps that pick it up, drop it and resuscitate it. The brain's
 * rescue GUID ties them together; a test sets it before starting a node, and 999 means no target.
 * Locks run over a child whose result the test dictates, while pickup and drop start moves on
 * client twins, with the start messages recorded on their way. At the end locks are stopped first,
 * then the twins go, then the base fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_rescue.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_lockrescue.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_rescue.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/decorators/talmor_behaviour_btd_lockrescue.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"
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
        // The base activation runs first, so the result set below is laid on a child that is
        // already active.
        Vesk_Behaviour_BTA_Base::Activate();
        if (m_bFinishAtStart)
        {
            // Failure is set before finished, so the result is already in place once the child
            // counts as finished.
            SetFailed(m_bFailAtStart);
            SetFinished(true);
        }
        // True even for a child that fails at once: the start itself worked, and the failure
        // travels in the flags the decorator reads.
        return true;
    }
    bool CanBeInterrupted() override { return m_bInterruptible; }
    // This and m_bFailAtStart are read in Activate, so they have to be set before the lock is
    // activated. m_bFailAtStart has no effect unless this one is true.
    bool m_bFinishAtStart = false;
    bool m_bFailAtStart = false;
    // False stands for a subtree that must run to its end, such as a revive, even when the ally is
    // lost.
    bool m_bInterruptible = true;
};

// The rescuer's client twin, with no moves.
class RescuerTwin : public Talmor_ClientEntity_Actor
{
public:
    // Kelto_Entity and the physical object class are virtual bases, so the most derived class has
    // to initialise them itself; the initialisers inside Talmor_ClientEntity_Actor are skipped for
    // them. The entity begins unregistered, and its GUID comes from the pending creation GUID set
    // before the new.
    RescuerTwin()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
};

// What the move tests hand the twin and send on; both go where the game sends them.
class WatchedOutlet : public Talmor_MoveTests_Outlet
{
public:
    // One recorded message. A start that is both handed to the twin and sent on gives two records,
    // told apart by bLocal.
    struct Start
    {
        bool bLocal;
        u32 uMove;
        u32 uFlags;
        Talmor_MoveStartData xData;
    };
    void HandLocally(Talmor_ClientEntity_Actor& rxActor, Kelto_Message* pxMessage) override
    {
        // Recorded before it is passed on, so the record shows the message as it arrived and does
        // not depend on what the base does with it.
        Keep(pxMessage, true);
        Talmor_MoveTests_Outlet::HandLocally(rxActor, pxMessage);
    }
    void Send(Kelto_Message* pxMessage) override
    {
        Keep(pxMessage, false);
        Talmor_MoveTests_Outlet::Send(pxMessage);
    }
    std::vector<Start> m_axStarts;

private:
    // Copies what the tests need out of the raw payload. The start data parses the payload itself,
    // while the move id is taken from bytes 0 to 3 and the flags from bytes 4 to 7, so the payload
    // has to hold at least eight bytes.
    void Keep(const Kelto_Message* pxMessage, bool bLocal)
    {
        Start x{bLocal, 0, 0, {}};
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        x.xData.Read(puc, pxMessage->GetDataSize());
        // memcpy is used because the payload pointer need not be aligned for a u32.
        std::memcpy(&x.uMove, puc, 4);
        std::memcpy(&x.uFlags, puc + 4, 4);
        m_axStarts.push_back(x);
    }
};

// Gives each test a bleeding ally with the GUID FRIEND. Client twins are made on demand, and a
// test may call MakeTwin or MakeRealTwins but not both, since each deletes the fixture's listener
// and leaves m_pxClient null.
class RescueTest : public WeaponActionsTest
{
protected:
    void SetUp() override
    {
        WeaponActionsTest::SetUp();
        m_pxAlly = MakeActor(FRIEND);
        m_pxAlly->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
        m_pxAlly->StartBleedOut();
        // Ten points keep the ally alive while it is down. Zero is what the tests use for a dead
        // ally, which the lock refuses to claim.
        m_pxAlly->SetHealth(10.0f);
    }
    void TearDown() override
    {
        // Stopping a lock still works on the brain and the ally, so this comes before anything
        // else is taken down.
        DestroyNodes();
        // The outlet is a member of this fixture, so the static pointer to it must not outlive the
        // test.
        Talmor_MoveTests_Outlet::Set(nullptr);
        Talmor_Actor_MoveTestsHandler::ResetParameters();
        // m_pxRescuerTwin and m_pxAllyTwin merely alias entries of m_apxRealTwins, so the vector
        // is walked instead and no twin is deleted twice.
        std::vector<Talmor_ClientEntity_Actor*> apxTwins(m_apxRealTwins.begin(), m_apxRealTwins.end());
        if (m_pxTwin)
            apxTwins.push_back(m_pxTwin);
        // Puts back the skins saved by GiveTheTwinsTheirAnimations, so that no twin is shut down
        // holding the address of m_xSkin, a fixture member. The indices match because the skins
        // were saved in the order of the twins.
        for (size_t u = 0; u < m_apxOwnSkins.size(); ++u)
            m_apxRealTwins[u]->SetSkin(m_apxOwnSkins[u]);
        for (Talmor_ClientEntity_Actor* pxTwin : apxTwins)
        {
            pxTwin->PreDestructionShutdown();
            delete pxTwin;
        }
        // Set only if GiveTheTwinsTheirAnimations ran. The cells point at entries owned by
        // m_apxCellEntries, which die with the fixture, so they are cleared while those entries
        // still exist.
        if (m_ppxCells)
        {
            Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
            Talmor_Actor_AnimStateData::ClearAllWeaponData();
        }
        WeaponActionsTest::TearDown();
    }
    void MakeTwin()
    {
        // The twin takes the place of the fixture's listener, which has the soldier's GUID.
        m_pxClient->PreDestructionShutdown();
        delete m_pxClient;
        m_pxClient = nullptr;
        // The pending GUID goes to the entity constructed next, so nothing else may be created
        // between this line and the new.
        Kelto_Entity_System::SetPendingCreationGuid(SOLDIER);
        m_pxTwin = new RescuerTwin();
        ASSERT_EQ(Talmor_ClientEntity_Actor::FindByGUID(SOLDIER), m_pxTwin);
    }
    // The rescuer's and the ally's client twins with the game's moves, the move tests' parameters
    // naming a grab point for each rescue position, as the level data does, and the move tests'
    // starts watched on their way.
    void MakeRealTwins()
    {
        m_pxClient->PreDestructionShutdown();
        delete m_pxClient;
        m_pxClient = nullptr;
        // The rescuer's and the ally's client twins, each with the moves the game gives it.
        for (u32 uGuid : {SOLDIER, FRIEND})
        {
            Kelto_Entity_System::SetPendingCreationGuid(uGuid);
            talmor_moves_fixture::Actor* pxTwin = new talmor_moves_fixture::Actor();
            // Stored before the asserts below, since a failed one returns from the function and
            // the twin must still be found by TearDown.
            m_apxRealTwins.push_back(pxTwin);
            ASSERT_EQ(Talmor_ClientEntity_Actor::FindByGUID(uGuid), pxTwin);
            pxTwin->SetHealth(100.0f, 0.0f);
            ASSERT_TRUE(pxTwin->CreateMovementSystem());
        }
        // The indices follow the loop above: SOLDIER first, FRIEND second. The test of the missing
        // twin also counts on the ally being last, as it takes it out with pop_back.
        m_pxRescuerTwin = m_apxRealTwins[0];
        m_pxAllyTwin = m_apxRealTwins[1];
        // Away from the origin, so the pickup test's check of the start position cannot pass on a
        // position left at zero.
        m_pxAllyTwin->SetTransform(Kelto_Vector_3(2.0f, 0.0f, 3.0f), Kelto_Maths::IdentityMatrix3x3);
        const u32 uType = Talmor_Actor_MoveTestsHandler::uBLUEPRINT_TYPE;
        // The two offset keys lead to the two grab points. A pickup uses point A when the brain
        // rescues from the left and point B otherwise.
        serveractor_test::AddBlueprint(uType, Talmor_Actor_MoveTestsHandler::uPARAM_BLUEPRINT,
                                       {{uKEY_AI_OFFSET_A, serveractor_test::Hash(uGRAB_POINT_A)},
                                        {uKEY_AI_OFFSET_B, serveractor_test::Hash(uGRAB_POINT_B)}});
        // The animation hashes are derived from the point: 0x51A7E030 gives 0x51A7E040 for the
        // grabber and 0x51A7E050 for the grabbed, 0x51A7E031 gives 0x51A7E041 and 0x51A7E051. All
        // four differ, so the points cannot be mixed up by their animations.
        for (u32 uPoint : {uGRAB_POINT_A, uGRAB_POINT_B})
            serveractor_test::AddBlueprint(uType, uPoint,
                                           {{Talmor_GrabPoint::uKEY_GRAB_ANIMATION, serveractor_test::Hash(uPoint + 16)},
                                            {Talmor_GrabPoint::uKEY_GRABBED_ANIMATION, serveractor_test::Hash(uPoint + 32)}});
        {
            // The parameters' other blueprints (the postures) are not needed by an AI's grab or drop.
            Kelto_TestAssertCapture xQuiet;
            // Comes after the AddBlueprint calls, whose entries it has to find. TearDown undoes it
            // with ResetParameters.
            Talmor_Actor_MoveTestsHandler::LoadParameters(true);
        }
        // Installed last, so the list of starts is still empty when the test begins.
        Talmor_MoveTests_Outlet::Set(&m_xOutlet);
    }
    // Both twins get their animation handlers, whose state names the animation set the drop and the
    // body's fall from the carrier's arms play from; the animations themselves play on a double of the skin.
    void GiveTheTwinsTheirAnimations()
    {
        Kelto_TestAnimationSkin("rescue_twin_skin", 4);
        Kelto_HierarchyAnim* pxCycle = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim("rescue_twin_cycle", pxCycle);
        // One cycle of length 1 at speed 1 serves both as the carrier's drop and as the ally's
        // fall.
        pxCycle->m_fLength = 1.0f;
        pxCycle->m_fSpeed = 1.0f;
        // The same type hash is used for the blueprint added here and for the twins further down;
        // if the two differed, the twins would name a blueprint that was never added.
        const u32 uActorType = 0x0585A9F5;
        serveractor_test::AddBlueprint(uActorType, uTWIN_BLUEPRINT,
                                       {{Kelto_GetHashID("skin"), serveractor_test::Hash(Kelto_GetHashID("rescue_twin_skin"))}});
        serveractor_test::AddBlueprint(Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, uANIMATION_SET,
                                       {{Talmor_GrabPoint::uKEY_CARRIER_DROP, serveractor_test::Hash(pxCycle->GetHashID())},
                                        {Talmor_GrabPoint::uDROPPED_KEY_MATCHED, serveractor_test::Hash(pxCycle->GetHashID())}});
        m_ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
        // Every cell gets an entry with the same animation set, so the twins arrive at
        // uANIMATION_SET whichever state they are in.
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        {
            m_apxCellEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_SingleRig>());
            m_apxCellEntries.back()->m_uFirstValue = uANIMATION_SET;
            m_apxCellEntries.back()->m_uAnimationHash = pxCycle->GetHashID();
            // The raw pointer stays valid as m_apxCellEntries grows, because the vector moves the
            // unique_ptrs and not the entries they own.
            m_ppxCells[u] = m_apxCellEntries.back().get();
        }
        for (talmor_moves_fixture::Actor* pxTwin : m_apxRealTwins)
        {
            // Weapon and blueprint are set before CreateAnimations runs, so the handler finds them
            // when it is built and updated.
            pxTwin->m_pxWeapon = &m_xWeapon;
            pxTwin->SetBlueprintTypeHash(uActorType);
            pxTwin->SetBlueprintHash(uTWIN_BLUEPRINT);
            {
                // The handler also asks for a resource bank and animations the test skin lacks; the moves need neither.
                Kelto_TestAssertCapture xQuiet;
                pxTwin->CreateAnimations();
                Frame(0.125);
                if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxTwin->GetAnimationHandler())
                    pxHandler->Update();
            }
            // The twin's own skin is saved before it is replaced, as TearDown has to give it back.
            // From here both twins share the one double.
            m_apxOwnSkins.push_back(pxTwin->GetSkin());
            pxTwin->SetSkin(&m_xSkin);
            ASSERT_EQ(pxTwin->GetAnimSetHash(), uANIMATION_SET);
        }
    }
    // Gives "none" both for a twin without a movement system and for one that plays no move. The
    // twin itself must not be null.
    static std::string CurrentMove(const Talmor_ClientEntity_Actor* pxTwin)
    {
        const Kelto_Move* pxMove = pxTwin->GetMovementSystem() ? pxTwin->GetMovementSystem()->GetCurrentMove() : nullptr;
        return pxMove ? pxMove->GetName() : "none";
    }
    // A Lock Rescue decorator over a child, not started.
    Talmor_Behaviour_BTD_LockRescue* Lock(RescueChild** ppxChild)
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(TALMOR_BT_TYPE_BTD_LOCK_RESCUE);
        EXPECT_NE(pxNode, nullptr);
        pxNode->HandleParams(&m_xLockParams);
        // Remembered at once, so that TearDown can still stop and destroy the lock when a failed
        // assert ends the test early.
        m_apxNodes.push_back(pxNode);
        if (ppxChild)
        {
            // Made with new and not by the brain, so the fixture owns it. The pointer handed out
            // through ppxChild is valid until DestroyNodes.
            RescueChild* pxChild = new RescueChild(m_pxBrain);
            *ppxChild = pxChild;
            pxNode->AddChild(pxChild);
            m_apxOwnedChildren.emplace_back(pxChild);
        }
        return static_cast<Talmor_Behaviour_BTD_LockRescue*>(pxNode);
    }
    // The lock's subtree fails, and the lock with it at its next update: the rescue is given up.
    static void GiveUp(RescueChild* pxChild, Talmor_Behaviour_BTD_LockRescue* pxLock)
    {
        pxChild->SetFailed(true);
        pxChild->SetFinished(true);
        // The child's flags alone change nothing in the lock, which takes the result over during
        // this update.
        pxLock->Update(0.1f);
    }
    // Ends each case of a loop and runs once more from TearDown, where the lists may already be
    // empty and nothing happens.
    void DestroyNodes()
    {
        for (Vesk_Behaviour* pxNode : m_apxNodes)
        {
            // This also reaches locks that the test has already stopped or whose Activate was
            // refused, so Stop has to put up with both.
            pxNode->Stop();
            // The children are taken off before the node is destroyed, leaving m_apxOwnedChildren
            // as their only owner. The list holds the children of all nodes, so RemoveChild may be
            // asked for one that belongs to another node.
            for (const auto& px : m_apxOwnedChildren)
                pxNode->RemoveChild(px.get());
            m_pxBrain->DestroyBehaviour(pxNode);
        }
        m_apxNodes.clear();
        m_apxOwnedChildren.clear();
    }
    static void Frames(Vesk_Behaviour* pxNode, u32 uCount)
    {
        // Ends early once the node is finished, so uCount is an upper limit: 16 frames are at most
        // 1.6 seconds.
        for (u32 u = 0; u < uCount && !pxNode->IsFinished(); ++u)
            pxNode->PerFrameUpdate(0.1f);
    }
    // The step is returned even when its start is refused, so the caller can look at its flags.
    // Whether it started is told through rbStarted alone.
    template <class T> T* StartStep(u32 uType, const Vesk_BehaviourParams& xParams, bool& rbStarted)
    {
        return Start<T>(uType, &xParams, &rbStarted);
    }

    Talmor_ServerEntity_Actor* m_pxAlly = nullptr;
    // Null unless MakeTwin ran; deleted by TearDown.
    RescuerTwin* m_pxTwin = nullptr;
    static constexpr u32 uKEY_AI_OFFSET_A = 0x8318E217;
    static constexpr u32 uKEY_AI_OFFSET_B = 0xE059C20C;
    static constexpr u32 uGRAB_POINT_A = 0x51A7E030;
    static constexpr u32 uGRAB_POINT_B = 0x51A7E031;
    // Owns the twins made by MakeRealTwins until TearDown deletes them. A test that deletes one
    // itself has to take it out of here as well.
    std::vector<talmor_moves_fixture::Actor*> m_apxRealTwins;
    talmor_moves_fixture::Actor* m_pxRescuerTwin = nullptr;
    talmor_moves_fixture::Actor* m_pxAllyTwin = nullptr;
    WatchedOutlet m_xOutlet;
    static constexpr u32 uTWIN_BLUEPRINT = 0x51A7E040;
    static constexpr u32 uANIMATION_SET = 0x51A7E041;
    kelto_move_test::MoveSkinDouble m_xSkin;
    talmor_moves_fixture::Weapon m_xWeapon;
    std::vector<Kelto_PhysicalObject_Skin*> m_apxOwnSkins;
    // The table handed out by AddWeaponData, not owned here. Null means that no weapon data was
    // added and there is nothing to clear.
    Talmor_Actor_AnimStateData** m_ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_SingleRig>> m_apxCellEntries;
    // These params are members because the nodes are handed pointers to them; as members they
    // outlive the nodes.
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
        // The first two cases keep the ally alive, so the rescue GUID alone makes the lock refuse.
        // In the third the GUID is right and the ally's death decides.
        m_pxAlly->SetHealth(c.bAllyDead ? 0.0f : 10.0f);
        m_pxBrain->SetRescueActorGUID(c.uRescue);
        RescueChild* pxChild = nullptr;
        Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
        // A refused claim makes Activate itself return false, unlike a lock without a child, which
        // returns true and reports its failure through the flags.
        EXPECT_FALSE(pxLock->Activate());
        EXPECT_TRUE(pxLock->IsFinished());
        EXPECT_TRUE(pxLock->HasFailed());
        // The subtree must not begin when there is nobody to rescue.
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
        // The claim outlasts the subtree: a finished lock still holds the ally until it is
        // stopped.
        EXPECT_TRUE(m_pxAlly->IsRescueLocked());
        // The claimed GUID is kept in the lock itself, apart from the brain's rescue GUID, which
        // can change while the lock runs.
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
    // Losing the ally to death finishes the lock without failure, whereas a changed or cleared
    // target finishes it as failed. With a child that cannot be interrupted even the death leaves
    // the lock running.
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
        // The case before may have killed the ally, and a dead one would make Activate refuse.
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
        // Neither the death nor the new target touches the lock directly; it notices them in its
        // update.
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
    GiveUp(pxChild, pxLock);
    EXPECT_TRUE(pxLock->IsFinished() && pxLock->HasFailed());
}

// A rescue given up (its subtree failed) leaves the ally no time to bleed; one cut off while it
// still ran, as a grenade to get away from takes the rescuer's tree over, leaves the ally bleeding
// on from the time it had, alive and free for another rescuer.
TEST_F(RescueTest, StoppingTheLockHandsTheAllyBack)
{
    struct Case
    {
        const char* szWhat;
        bool bChildFails;
        bool bTimeKept;
    };
    const Case axCases[] = {
        {"given up: the subtree failed", true, false},
        {"cut off while it ran", false, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Starts the time afresh for each case, because the first one leaves the ally with none.
        m_pxAlly->StartBleedOut();
        m_pxBrain->SetRescueActorGUID(FRIEND);
        RescueChild* pxChild = nullptr;
        Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
        ASSERT_TRUE(pxLock->Start());
        ASSERT_TRUE(m_pxAlly->IsRescueLocked());
        // Taken after Start, so it is the time the ally has under the claim, and whatever Stop
        // does to it shows against this value.
        const f32 fLeft = m_pxAlly->GetIncapacitationDuration();
        ASSERT_GT(fLeft, 0.0f);
        if (c.bChildFails)
            GiveUp(pxChild, pxLock);
        // Confirms that the cases differ as meant: the lock is finished when the child failed and
        // still running when it is cut off.
        ASSERT_EQ(pxLock->IsFinished(), c.bChildFails);
        pxLock->Stop();
        EXPECT_EQ(m_pxBrain->GetRescueActorGUID(), 999u);
        EXPECT_FALSE(m_pxAlly->IsRescueLocked());
        EXPECT_FLOAT_EQ(m_pxAlly->GetIncapacitationDuration(), c.bTimeKept ? fLeft : 0.0f);
        if (c.bTimeKept)
        {
            // Half a second of bleeding must take exactly 0.5 from the kept time, which shows that
            // the countdown goes on and was not begun anew.
            m_pxAlly->UpdateInvulnerabilityAndBleedOut(0.5f);
            EXPECT_FALSE(m_pxAlly->IsDead());
            EXPECT_FLOAT_EQ(m_pxAlly->GetIncapacitationDuration(), fLeft - 0.5f);
        }
        DestroyNodes();
    }

    // An ally whose lock someone else already took off keeps its time.
    m_pxAlly->StartBleedOut();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    RescueChild* pxChild = nullptr;
    Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
    ASSERT_TRUE(pxLock->Start());
    GiveUp(pxChild, pxLock);
    ASSERT_TRUE(pxLock->IsFinished());
    // The subtree has failed just as in the first case above, but the ally is no longer locked
    // when Stop runs, so its time must not be taken away.
    m_pxAlly->SetRescueLocked(false);
    pxLock->Stop();
    EXPECT_GT(m_pxAlly->GetIncapacitationDuration(), 0.0f);
}

// The rescuer walks to a place beside its ally, which may lie across the ally's body: bumped, the
// body would slide ahead of it for as long as it walked. From the claim on the two pass through each
// other; every stop makes them collide again, but for a body that no longer names the other (the
// ally claimed by a second rescuer since).
TEST_F(RescueTest, TheClaimedAllyAndItsRescuerPassThroughEachOtherUntilTheLockStops)
{
    // A body holds a single no-collision handle, so it can pass through just one other body at a
    // time, and a later claim overwrites the earlier one.
    Kelto_Physics_Object* pxRescuerBody = m_pxSoldier->GetPhysicsObject();
    Kelto_Physics_Object* pxAllyBody = m_pxAlly->GetPhysicsObject();
    ASSERT_TRUE(pxRescuerBody && pxAllyBody);
    const int iRescuer = m_pxSoldier->GetPhysicsObjectHandle();
    const int iAlly = m_pxAlly->GetPhysicsObjectHandle();
    ASSERT_NE(iRescuer, KELTO_INVALID_HANDLE);
    ASSERT_NE(iAlly, KELTO_INVALID_HANDLE);
    // Lends its handle as that of another rescuer, one that is neither invalid nor the soldier's.
    Talmor_ServerEntity_Actor* pxSecond = MakeActor(7010);
    ASSERT_TRUE(pxSecond && pxSecond->GetPhysicsObject());
    struct Case
    {
        const char* szWhat;
        bool bChildFails;
        bool bSecondRescuer;
        int iAllyAfter;
    };
    const Case axCases[] = {
        {"revived: the subtree succeeded", false, false, KELTO_INVALID_HANDLE},
        {"given up: the subtree failed", true, false, KELTO_INVALID_HANDLE},
        {"cut off, a second rescuer on its way", false, true, pxSecond->GetPhysicsObjectHandle()},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Both handles are cleared first, so the checks after Start can pass only through what
        // Start has set.
        pxRescuerBody->SetNoCollisionHandle(KELTO_INVALID_HANDLE);
        pxAllyBody->SetNoCollisionHandle(KELTO_INVALID_HANDLE);
        m_pxBrain->SetRescueActorGUID(FRIEND);
        RescueChild* pxChild = nullptr;
        Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
        ASSERT_TRUE(pxLock->Start());
        EXPECT_EQ(pxRescuerBody->GetNoCollisionHandle(), iAlly);
        EXPECT_EQ(pxAllyBody->GetNoCollisionHandle(), iRescuer);
        if (c.bChildFails)
        {
            GiveUp(pxChild, pxLock);
        }
        else if (!c.bSecondRescuer)
        {
            // Finished without failed counts as success, which the lock takes over in the update
            // that follows.
            pxChild->SetFinished(true);
            pxLock->Update(0.1f);
        }
        // Written after Start, so it replaces the soldier's handle as a second claim would. Stop
        // then has to clear the soldier's body and leave the ally's as it is.
        if (c.bSecondRescuer)
            pxAllyBody->SetNoCollisionHandle(pxSecond->GetPhysicsObjectHandle());
        pxLock->Stop();
        EXPECT_EQ(pxRescuerBody->GetNoCollisionHandle(), KELTO_INVALID_HANDLE);
        EXPECT_EQ(pxAllyBody->GetNoCollisionHandle(), c.iAllyAfter);
        DestroyNodes();
    }
}

// A rescuer felled mid-revive lets its ally go while its tree's revive, which cannot be
// interrupted, runs on; a second rescuer then locks the ally. The first one's lock, stopped at
// last, leaves the second's lock and the ally's time alone.
TEST_F(RescueTest, AStoppedLockLeavesALockASecondRescuerTookSince)
{
    m_pxBrain->SetRescueActorGUID(FRIEND);
    RescueChild* pxChild = nullptr;
    Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(&pxChild);
    // Keeps the lock running after the brain has dropped its target, so that a stale lock is there
    // to be stopped at the end.
    pxChild->m_bInterruptible = false;
    ASSERT_TRUE(pxLock->Start());
    ASSERT_TRUE(m_pxAlly->IsRescueLocked());
    // The brain has to be active before its per-frame update below. The message stays with the
    // test, which frees it once it has been posted.
    Kelto_Message* pxActivate = vesk_test::NewMessage(KELTO_MSG_ACTIVATE, {}, SOLDIER);
    m_pxBrain->PostMessage(pxActivate);
    Kelto_Network::FreeMessage(pxActivate);
    ASSERT_TRUE(m_pxBrain->IsActive());
    m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    // It is this update of the brain, not the lock, that lets the ally go: with the rescuer itself
    // down, the target returns to 999 and the ally's lock comes off.
    m_pxBrain->DoPerFrameUpdate(0.1f);
    ASSERT_EQ(m_pxBrain->GetRescueActorGUID(), 999u);
    ASSERT_FALSE(m_pxAlly->IsRescueLocked());
    pxLock->Update(0.1f);
    ASSERT_FALSE(pxLock->IsFinished());

    // The second rescuer's Lock Rescue claims the ally.
    m_pxAlly->SetRescueLocked(true);
    const f32 fLeft = m_pxAlly->GetIncapacitationDuration();
    ASSERT_GT(fLeft, 0.0f);
    // The flag on the ally does not say whose lock it is, so Stop must not take a locked ally as
    // its own. Here the brain's target was cleared before the second claim.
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
            // Draws the number the lock is going to roll. Seeding again with the same value
            // repeats the sequence, which holds as long as the lock's roll is the first draw after
            // the seed and uses the range 0 to 100.
            const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, 100.0f);
            Kelto_Random::SetSeed(uSeed);
            m_pxBrain->SetRescueActorGUID(FRIEND);
            Talmor_Behaviour_BTD_LockRescue* pxLock = Lock(nullptr);
            // Without a child the lock ends as failed, but the roll has been made by then, so the
            // result of Activate does not matter.
            pxLock->Activate();
            // The comparison is strict: with a chance of 50 a draw of 49 resuscitates on the spot
            // and a draw of 50 does not. A chance of 0 can therefore never win.
            EXPECT_EQ(m_pxBrain->ShouldResuscitateOnTheSpot(), fChance > fDraw);
            if (fChance == 0.0f)
            {
                EXPECT_FALSE(m_pxBrain->ShouldResuscitateOnTheSpot());
            }
            DestroyNodes();
        }
}

TEST_F(RescueTest, TheDropAsksTheTwinsDropMoveOnlyWhileItCarriesAndEndsWhenNoMovePlays)
{
    MakeRealTwins();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    // Begins as true, so the false expected below has to come from the refused start.
    bool bStarted = true;
    // Carrying nothing, a drop is refused before anything is asked.
    Talmor_Behaviour_BTA_DropIncapacitatedAI* pxDrop =
        StartStep<Talmor_Behaviour_BTA_DropIncapacitatedAI>(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, m_xDropParams, bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxDrop->IsFinished() && pxDrop->HasFailed());
    EXPECT_TRUE(m_xOutlet.m_axStarts.empty());

    GiveTheTwinsTheirAnimations();
    // The carrying is written straight into the twins, each naming the other, in place of playing
    // a grab first.
    m_pxRescuerTwin->SetCarryingBody(true);
    m_pxRescuerTwin->SetCarriedBodyGuid(FRIEND);
    m_pxAllyTwin->SetCarrierGuid(SOLDIER);
    pxDrop = StartStep<Talmor_Behaviour_BTA_DropIncapacitatedAI>(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, m_xDropParams, bStarted);
    EXPECT_TRUE(bStarted);
    EXPECT_EQ(CurrentMove(m_pxRescuerTwin), "Talmor_Move_DropBody");
    EXPECT_EQ(CurrentMove(m_pxAllyTwin), "Talmor_Move_Dropped");
    // Handed to the twin's own handler, then sent on to the clients as started.
    ASSERT_EQ(m_xOutlet.m_axStarts.size(), 2u);
    for (const WatchedOutlet::Start& x : m_xOutlet.m_axStarts)
    {
        EXPECT_EQ(x.uMove, Talmor_GetMoveID("Talmor_Move_DropBody"));
        EXPECT_EQ(x.xData.m_uTargetGuid, FRIEND);
        EXPECT_EQ(x.xData.m_uAnimationKey, Talmor_GrabPoint::uKEY_CARRIER_DROP);
    }
    EXPECT_TRUE(m_xOutlet.m_axStarts[0].bLocal);
    EXPECT_FALSE(m_xOutlet.m_axStarts[1].bLocal);
    EXPECT_EQ(m_xOutlet.m_axStarts[1].uFlags & 1u, 1u);
    // The step waits while the drop plays, and ends once the twin plays no move.
    pxDrop->PerFrameUpdate(0.1f);
    EXPECT_FALSE(pxDrop->IsFinished());
    // Stopped by hand instead of letting the animation run out, since the step waits for the twin
    // to have no move.
    m_pxRescuerTwin->GetMovementSystem()->StopCurrentMove(true, true);
    pxDrop->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxDrop->IsFinished());
    EXPECT_FALSE(pxDrop->HasFailed());
}

TEST_F(RescueTest, ResuscitatingWaitsForTheReviveAndThenOneAndAHalfSeconds)
{
    // The plain twin is enough: this step asks it whether a body is carried, and the revive itself
    // is followed on the server's actors.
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
    // Five seconds have passed, well over the second and a half of the closing wait, so that wait
    // cannot have begun while the revive was running.
    EXPECT_FALSE(pxRevive->IsFinished());
    // The revive is over once the ally's completion clears the rescuer's target.
    Kelto_Message* pxDone = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_COMPLETE, 0, 0);
    // Marked as coming from the ally, whose completion ends the soldier's revive.
    pxDone->SetFromGuid(FRIEND);
    m_pxSoldier->HandleMessage(pxDone);
    Kelto_Network::FreeMessage(pxDone);
    ASSERT_FALSE(m_pxSoldier->IsResuscitating());
    // Fourteen updates of 0.1 make 1.4 seconds, short of the 1.5. The update of 0.11 after them
    // brings 1.51, and the extra hundredth keeps rounding in the sum from deciding the result.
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
    // Health is set to zero without telling the step, which has to find the ally dead in its next
    // update and clear the soldier's revive target.
    m_pxAlly->SetHealth(0.0f);
    pxRevive->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxRevive->IsFinished() && pxRevive->HasFailed());
    EXPECT_FALSE(m_pxSoldier->IsResuscitating());
}
} // namespace

namespace
{
TEST_F(RescueTest, APickupStartsTheTwinsGrabOfTheAllyFromTheBrainsSideAndUntanglesTheBodies)
{
    MakeRealTwins();
    m_pxBrain->SetRescueActorGUID(FRIEND);
    bool bStarted = false;
    Talmor_Behaviour_BTA_PickupIncapacitatedAI* pxPickup = StartStep<Talmor_Behaviour_BTA_PickupIncapacitatedAI>(
        TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, m_xPickupParams, bStarted);
    ASSERT_TRUE(bStarted);
    EXPECT_EQ(CurrentMove(m_pxRescuerTwin), "Talmor_Move_GrabBody");
    EXPECT_EQ(CurrentMove(m_pxAllyTwin), "Talmor_Move_Grabbed");
    EXPECT_EQ(m_pxRescuerTwin->GetCarriedBodyGuid(), FRIEND);
    ASSERT_EQ(m_xOutlet.m_axStarts.size(), 2u);
    // Entry 0 is the start handed to the twin itself, entry 1 the one sent out.
    const WatchedOutlet::Start& xSent = m_xOutlet.m_axStarts[1];
    EXPECT_FALSE(xSent.bLocal);
    EXPECT_EQ(xSent.uMove, Talmor_GetMoveID("Talmor_Move_GrabBody"));
    EXPECT_EQ(xSent.xData.m_uTargetGuid, FRIEND);
    EXPECT_EQ(xSent.xData.m_uMoveBlueprintHash, m_pxBrain->IsRescueFromLeft() ? uGRAB_POINT_A : uGRAB_POINT_B);
    // The move starts from the place of the ally's twin, not from the rescuer's.
    EXPECT_EQ(xSent.xData.m_xStartPosition, m_pxAllyTwin->GetPosition());
    // No lock runs in this test, so the handles on both bodies are the pickup's own doing.
    EXPECT_EQ(m_pxSoldier->GetPhysicsObject()->GetNoCollisionHandle(), m_pxAlly->GetPhysicsObjectHandle());
    EXPECT_EQ(m_pxAlly->GetPhysicsObject()->GetNoCollisionHandle(), m_pxSoldier->GetPhysicsObjectHandle());
    // The step waits while the grab plays, and ends once the twin plays no move.
    pxPickup->PerFrameUpdate(0.1f);
    EXPECT_FALSE(pxPickup->IsFinished());
    m_pxRescuerTwin->GetMovementSystem()->StopCurrentMove(true, true);
    pxPickup->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxPickup->IsFinished());
    EXPECT_FALSE(pxPickup->HasFailed());
}

TEST_F(RescueTest, APickupTheMoveTestsRefuseOrWithoutAnAllyFails)
{
    MakeRealTwins();
    // Starts as true so that a refusal is seen to change it.
    bool bStarted = true;
    struct Case
    {
        const char* szWhat;
        u32 uRescue;
        // False makes the loop delete the ally's twin for good, so that case has to come last.
        bool bAllyTwin;
    };
    // No rescue target; an ally whose client twin is gone, so the move tests refuse the grab.
    for (const Case& c : {Case{"no target", 999, true}, Case{"no twin of the ally", FRIEND, false}})
    {
        SCOPED_TRACE(c.szWhat);
        // The twin is deleted here, so it must also leave m_apxRealTwins, or TearDown would delete
        // it again. pop_back takes the right one because the ally was added last.
        if (!c.bAllyTwin && m_pxAllyTwin)
        {
            m_pxAllyTwin->PreDestructionShutdown();
            delete m_pxAllyTwin;
            m_apxRealTwins.pop_back();
            m_pxAllyTwin = nullptr;
        }
        m_pxBrain->SetRescueActorGUID(c.uRescue);
        Talmor_Behaviour_BTA_PickupIncapacitatedAI* pxPickup = StartStep<Talmor_Behaviour_BTA_PickupIncapacitatedAI>(
            TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, m_xPickupParams, bStarted);
        EXPECT_FALSE(bStarted);
        EXPECT_TRUE(pxPickup->IsFinished() && pxPickup->HasFailed());
        EXPECT_EQ(CurrentMove(m_pxRescuerTwin), "none");
        // An empty list shows that the refusal came before any start was handed to the twin or
        // sent.
        EXPECT_TRUE(m_xOutlet.m_axStarts.empty());
    }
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
    // Aims at a GUID other than the ally's, so it shows that getting up frees just those whose
    // target is this ally.
    pxElsewhere->SetResuscitationTarget(7099);
    Frames(pxRevive, 5);
    ASSERT_FALSE(pxRevive->IsFinished());
    // Got up some other way than through this rescuer's revive message.
    m_pxAlly->ChangeStance(Talmor_ServerEntity_Actor::STANCE_CROUCHING, nullptr, true);
    // No completion message was sent to the soldier; the ally's change of stance alone has to
    // clear the target.
    EXPECT_FALSE(m_pxSoldier->IsResuscitating());
    EXPECT_FALSE(pxOther->IsResuscitating());
    EXPECT_EQ(pxElsewhere->GetReviveTargetGuid(), 7099u);
    // Sixteen frames of 0.1 allow up to 1.6 seconds, enough for the wait of 1.5 that begins once
    // the soldier is no longer resuscitating.
    Frames(pxRevive, 16);
    EXPECT_TRUE(pxRevive->IsFinished());
    EXPECT_FALSE(pxRevive->HasFailed());
}
} // namespace
