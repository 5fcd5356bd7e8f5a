// A weapon action running when the actor changes stance: it is played again from where it was,
// by the handler while the weapons group is busy, else by the weapon for its usage, and left
// alone when the new states would play the same animation or it is about to end. The actor's
// reactions and one-shot moves on the same handler.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
// The test body registers its blueprint under this type hash, and MakeActor gives the actor the
// same type and blueprint hashes, so the actor's skin is looked up in that body.
const u32 uVWT_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVWT_BP = 0xAB000592;
// The reaction test uses this GUID plus one for its second actor, the one that never gets
// animations.
const u32 uVWT_ACTOR = 4592;

// A weapon whose usage record the test sets, and which remembers the replays asked of it.
class VertebrateWeaponActionItem : public Talmor_Inventory_Item
{
public:
    VertebrateWeaponActionItem() : Talmor_Inventory_Item(CLASS_WEAPON, nullptr, 0) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    u32 GetUsageAnimationKind() const override { return m_uKind; }
    // The move state is recorded before the kind is compared, so a question about another kind
    // leaves its trace too. A kind that does not match gets 0, meaning no animation.
    u32 GetUsageAnimation(u32 uKind, u32, u32 uMoveState) const override
    {
        m_auAskedMoveStates.push_back(uMoveState);
        return uKind == m_uKind ? m_uUsageAnimation : 0;
    }
    // Both values are 0 unless a case sets them; the cases give either a full pair or none.
    void GetActionAnimations(u32& ruFirst, u32& ruSecond) const override
    {
        ruFirst = m_uActionFirst;
        ruSecond = m_uActionSecond;
    }
    // Only notes the request and starts nothing. After a replay by the weapon there is therefore
    // no new action to find, and the test looks at this record and at the old controller instead.
    void ReplayUsageAnimation(u32 uKind, f32 fPosition) override { m_axReplays.push_back({uKind, fPosition}); }
    bool IsSpecialModeOn() const override { return m_bSpecial; }
    bool m_bSpecial = false;

    struct Replay
    {
        u32 uKind;
        f32 fPosition;
    };
    u32 m_uKind = uUSAGE_ANIMATION_NONE;
    u32 m_uUsageAnimation = 0;
    u32 m_uActionFirst = 0;
    u32 m_uActionSecond = 0;
    // Mutable because GetUsageAnimation is const and still has to record each question.
    mutable std::vector<u32> m_auAskedMoveStates;
    std::vector<Replay> m_axReplays;
};

class VertebrateWeaponActionActor : public Talmor_ClientEntity_Actor
{
public:
    // The two upper classes are virtual bases, so the most derived class has to initialise them
    // itself. The initialisers inside Talmor_ClientEntity_Actor do not run for them here.
    VertebrateWeaponActionActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    Talmor_Inventory_Item* GetCurrentWeapon() override { return m_pxWeapon; }
    bool WeaponsGroupTest() override { return m_bGroupTest; }
    // Points at the fixture's weapon and does not own it, so deleting the actor leaves the weapon
    // usable for the next case.
    Talmor_Inventory_Item* m_pxWeapon = nullptr;
    bool m_bGroupTest = false;
};

// Gets the named animation, creating it on first use, and gives it a length of 2 s at speed 1.
// Positions in these tests are fractions of that length, so 0.4 stands for 0.8 s. Asking again for
// the same name yields the same hash.
u32 VertebrateWeaponActionAnim(const char* szName)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim);
    pxAnim->m_fLength = 2.0f;
    pxAnim->m_fSpeed = 1.0f;
    return pxAnim->GetHashID();
}

class VertebrateWeaponActionTest : public ::testing::Test
{
protected:
    // Builds what an actor needs before one exists: a skin, a blueprint body naming that skin by
    // hash, and an animation for each state cell. The actor itself is left to MakeActor, because
    // some tests need a new one for each case.
    void SetUp() override
    {
        Kelto_TestAnimationSkin("vertebrate_weaponaction_skin", 4);
        LoadTestBody(WriteTestBody(1, false,
                                   {{uVWT_BP_TYPE,
                                     {{uVWT_BP, uVWT_BP, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_weaponaction_skin"))}}}}}),
                     false);
        // Remembers whether the lists were already up, so that TearDown shuts them down only when
        // this fixture started them.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        m_ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
        // All cells share one cycle animation, so whatever state a stance leads to has something
        // to play, and a difference seen in a test comes from the weapon action and not from the
        // states.
        const u32 uCycle = VertebrateWeaponActionAnim("vertebrate_weaponaction_cycle");
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        {
            m_apxEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_Single>());
            m_apxEntries.back()->m_uAnimationHash = uCycle;
            // The cell holds a bare pointer; the entry stays owned by m_apxEntries and must
            // outlive its use through the cells.
            m_ppxCells[u] = m_apxEntries.back().get();
        }
    }
    void TearDown() override
    {
        // The actor goes first, while the state cells, lists and blueprints its animations were
        // built from still exist. The cells are then cleared before the weapon data is dropped,
        // since they point at entries owned by this fixture.
        DestroyActor();
        Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
    }
    // A standing actor holding the weapon, its states played once.
    void MakeActor()
    {
        // Any earlier actor is removed first, because each one is created under the same GUID.
        DestroyActor();
        // The constructor passes no real GUID of its own, so the one to use has to be pending
        // before the actor is constructed.
        Kelto_Entity_System::SetPendingCreationGuid(uVWT_ACTOR);
        m_pxActor = new VertebrateWeaponActionActor();
        m_pxActor->SetBlueprintTypeHash(uVWT_BP_TYPE);
        m_pxActor->SetBlueprintHash(uVWT_BP);
        m_pxActor->SetHealth(100.0f, 0.0f);
        // The weapon is in place before the animations are created and the first frame runs, so
        // the handler already finds it then.
        m_pxActor->m_pxWeapon = &m_xWeapon;
        m_pxActor->CreateAnimations();
        m_pxHandler = m_pxActor->GetAnimationHandler();
        // One update settles the standing states. Without it a later crouch would be part of the
        // first choice of states instead of a change from one to another.
        Frame(0.1f);
    }
    void DestroyActor()
    {
        // Makes the call harmless when no actor exists, which happens on the first MakeActor of a
        // test and in a TearDown after a test that made none.
        if (!m_pxActor)
            return;
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        m_pxActor = nullptr;
        // The handler was obtained from the actor, so its pointer is dropped along with it.
        m_pxHandler = nullptr;
    }
    void Frame(f32 fTime)
    {
        // The clock moves before the update, so the handler sees fTime as the time passed. Asserts
        // raised during the update are captured and not examined.
        m_xClock.StepFrames(1, fTime);
        Kelto_TestAssertCapture xAsserts;
        m_pxHandler->Update();
    }
    Kelto_AnimationController_Animation* PrimaryAction()
    {
        // Gives null in three cases: no action is recorded (hash 0), its controller is gone, or
        // the controller is not one that plays an animation. The cast of a null pointer is itself
        // null.
        const u32 uHash = m_pxHandler->GetPrimaryWeaponAction();
        return dynamic_cast<Kelto_AnimationController_Animation*>(
            uHash ? m_pxHandler->GetAnimation()->GetControllerAnimation(uHash) : nullptr);
    }
    Kelto_TestClock m_xClock;
    bool m_bOwnLists = false;
    Talmor_Actor_AnimStateData** m_ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_Single>> m_apxEntries;
    VertebrateWeaponActionItem m_xWeapon;
    VertebrateWeaponActionActor* m_pxActor = nullptr;
    Talmor_Vertebrate_AnimationHandler* m_pxHandler = nullptr;
};
} // namespace

TEST_F(VertebrateWeaponActionTest, AStanceChangeReplaysTheRunningActionFromItsPlaceUnlessTheNewStatesPlayIt)
{
    // The running action is the plain reload pair. The crouch pair is what a replay is expected to
    // switch to.
    const u32 uReload = VertebrateWeaponActionAnim("vertebrate_weaponaction_reload");
    const u32 uReloadHands = VertebrateWeaponActionAnim("vertebrate_weaponaction_reload_hands");
    const u32 uCrouchReload = VertebrateWeaponActionAnim("vertebrate_weaponaction_crouch_reload");
    const u32 uCrouchHands = VertebrateWeaponActionAnim("vertebrate_weaponaction_crouch_hands");
    const u32 uKind = 4;
    enum Outcome
    {
        KEPT,            // the same action controller plays on
        REPLAYED_BY_HANDLER,
        REPLAYED_BY_WEAPON,
    };
    struct Case
    {
        const char* szName;
        bool bGroupTest;
        u32 uKind;
        u32 uUsageAnimation; // the usage kind's animation under the new states
        u32 uActionFirst;    // the weapon's current action pair
        f32 fStart;          // where the running action stands
        bool bChangeStance;
        Outcome eOutcome;
    };
    // The two busy-group rows have their usage and action animations swapped, which shows which
    // one counts. With the group busy the weapon's action pair decides: a usage animation equal to
    // the running one does not prevent the replay in the first, and a different one does not cause
    // it in the second.
    const Case axCases[] = {
        {"usage with another animation crouching", false, uKind, uCrouchReload, 0, 0.4f, true, REPLAYED_BY_WEAPON},
        {"usage whose animation stays", false, uKind, uReload, 0, 0.4f, true, KEPT},
        {"no usage to replay", false, Talmor_Inventory_Item::uUSAGE_ANIMATION_NONE, uCrouchReload, 0, 0.4f, true,
         KEPT},
        {"busy group, another action", true, uKind, uReload, uCrouchReload, 0.4f, true, REPLAYED_BY_HANDLER},
        {"busy group, the same action", true, uKind, uCrouchReload, uReload, 0.4f, true, KEPT},
        // 2 s long, 0.98 of it played: 0.04 s left, within the frame.
        {"about to end", false, uKind, uCrouchReload, 0, 0.98f, true, KEPT},
        {"no stance change", false, uKind, uCrouchReload, 0, 0.4f, false, KEPT},
    };
    for (const Case& c : axCases)
    {
        m_xWeapon.m_uKind = c.uKind;
        m_xWeapon.m_uUsageAnimation = c.uUsageAnimation;
        m_xWeapon.m_uActionFirst = c.uActionFirst;
        m_xWeapon.m_uActionSecond = c.uActionFirst ? uCrouchHands : 0;
        // The weapon is shared by all cases, so its records are emptied before each. MakeActor
        // runs a frame afterwards, which may add questions of its own to the move states.
        m_xWeapon.m_axReplays.clear();
        m_xWeapon.m_auAskedMoveStates.clear();
        MakeActor();
        ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation()) << c.szName;
        // Set after MakeActor, as each new actor starts with the flag false; the settling frame
        // has run without it.
        m_pxActor->m_bGroupTest = c.bGroupTest;
        ASSERT_TRUE(m_pxHandler->PlayWeaponAction(uReload, uReloadHands, false, c.fStart)) << c.szName;
        Kelto_AnimationController_Animation* pxBefore = PrimaryAction();
        ASSERT_NE(pxBefore, nullptr) << c.szName;
        // The hash is kept because the frame may remove the old controller. After it, pxBefore is
        // not used again and the controller is looked up afresh.
        const u32 uBeforeHash = pxBefore->GetHashID();

        if (c.bChangeStance)
            m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
        Frame(0.1f);
        // Confirms that the stance change reached the move state, so a KEPT result cannot come
        // from a change that never took effect.
        EXPECT_EQ(m_pxHandler->GetMoveStateValue(),
                  static_cast<s32>(c.bChangeStance ? TALMOR_MOVESTATE_CROUCH : TALMOR_MOVESTATE_STAND))
            << c.szName;

        Kelto_AnimationController_Animation* pxAfter = PrimaryAction();
        switch (c.eOutcome)
        {
        case KEPT:
            EXPECT_TRUE(m_xWeapon.m_axReplays.empty()) << c.szName;
            EXPECT_EQ(m_pxHandler->GetPrimaryWeaponAction(), uBeforeHash) << c.szName;
            ASSERT_NE(pxAfter, nullptr) << c.szName;
            EXPECT_EQ(pxAfter->GetAnimHashID(), uReload) << c.szName;
            EXPECT_FALSE(pxAfter->IsFinishing() || pxAfter->IsFinished()) << c.szName;
            break;
        case REPLAYED_BY_WEAPON:
        {
            ASSERT_EQ(m_xWeapon.m_axReplays.size(), 1u) << c.szName;
            EXPECT_EQ(m_xWeapon.m_axReplays[0].uKind, uKind) << c.szName;
            // The position handed over is the one before the frame: 0.4, not 0.45, which adding
            // 0.1 s of a 2 s animation would give.
            EXPECT_NEAR(m_xWeapon.m_axReplays[0].fPosition, c.fStart, 1e-5f) << c.szName;
            // The weapon was asked about the new move state, and the old action was told to finish.
            ASSERT_FALSE(m_xWeapon.m_auAskedMoveStates.empty()) << c.szName;
            // Only the latest question is compared, since the settling frame may have asked about
            // standing.
            EXPECT_EQ(m_xWeapon.m_auAskedMoveStates.back(), static_cast<u32>(TALMOR_MOVESTATE_CROUCH)) << c.szName;
            // The old controller may already have been removed, so a null result counts as
            // finished too.
            auto* pxOld = dynamic_cast<Kelto_AnimationController_Animation*>(
                m_pxHandler->GetAnimation()->GetControllerAnimation(uBeforeHash));
            EXPECT_TRUE(!pxOld || pxOld->IsFinishing() || pxOld->IsFinished()) << c.szName;
            break;
        }
        case REPLAYED_BY_HANDLER:
            EXPECT_TRUE(m_xWeapon.m_axReplays.empty()) << c.szName;
            ASSERT_NE(pxAfter, nullptr) << c.szName;
            // A different controller hash proves a new controller was started, and the next two
            // checks that it plays the crouching reload from the old place.
            EXPECT_NE(pxAfter->GetHashID(), uBeforeHash) << c.szName;
            EXPECT_EQ(pxAfter->GetAnimHashID(), uCrouchReload) << c.szName;
            EXPECT_NEAR(pxAfter->GetParametricTimer(), c.fStart, 1e-5f) << c.szName;
            break;
        }
    }
}

namespace
{
const Kelto_AnimationController* VertebrateReactionController(Talmor_Vertebrate_AnimationHandler* pxHandler, u32 uHash)
{
    // Reactions and one-shot moves are looked up with the hash of their animation, which also
    // serves as the hash of their controller. Hash 0 gives null without a lookup.
    return uHash ? pxHandler->GetAnimation()->GetControllerAnimation(uHash) : nullptr;
}
} // namespace

TEST_F(VertebrateWeaponActionTest, AReactionPlaysAsTheActionAnimationAtTheRootOrInsideTheSequenceGroupWhileOnePlays)
{
    const u32 uReaction = VertebrateWeaponActionAnim("vertebrate_reaction_draw");
    // Without a handler nothing plays.
    Kelto_Entity_System::SetPendingCreationGuid(uVWT_ACTOR + 1);
    // CreateAnimations is not called for this actor, so it has no animation handler, and both
    // calls have to return false without one.
    auto* pxBare = new VertebrateWeaponActionActor();
    EXPECT_FALSE(pxBare->PlayReaction(false, uReaction, 0.0f));
    EXPECT_FALSE(pxBare->CanPlayMove(uReaction, 0.0f, true));
    pxBare->PreDestructionShutdown();
    delete pxBare;

    MakeActor();
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const u32 uRoot = m_pxHandler->GetAnimation()->GetRootControllerGroup()->GetHashID();
    ASSERT_TRUE(m_pxActor->PlayReaction(false, uReaction, 0.25f));
    EXPECT_EQ(m_pxHandler->GetActionAnimationHash(), uReaction);
    const Kelto_AnimationController* pxAction = VertebrateReactionController(m_pxHandler, uReaction);
    ASSERT_NE(pxAction, nullptr);
    EXPECT_EQ(pxAction->GetParentHashID(), uRoot);
    EXPECT_EQ(pxAction->GetPriority(), Talmor_Actor_AnimationHandler::uACTION_PRIORITY);
    EXPECT_NE(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxAction->GetTween()), nullptr);
    {
        Kelto_TestAssertCapture xAsserts;
        // The name is only hashed here and never registered as an animation, so the request refers
        // to something that cannot be found.
        EXPECT_FALSE(m_pxActor->PlayReaction(false, Kelto_GetHashID("vertebrate_reaction_missing"), 0.0f));
    }
    EXPECT_TRUE(m_pxActor->PlayReaction(false, 0, 0.0f)) << "no animation is nothing to refuse";

    // A sequence player that has no group in this animation yet leaves the reaction at the root.
    Vesk_GS2_AnimSequenceData xRecord;
    xRecord.m_uAnimTemplateSequenceID = 0xAB000599;
    xRecord.m_fStartTimer = 1e6f;
    {
        Kelto_TestAssertCapture xAsserts;
        m_pxActor->SetAnimSequenceData(xRecord);
    }
    Vesk_GS2_AnimSequenceData_Handler* pxSequence = m_pxActor->GetAnimSequenceHandler();
    ASSERT_NE(pxSequence, nullptr);
    // The sequence handler and the actor's handler work on the same animation, so a group made by
    // the first can become the parent of a reaction played by the second.
    ASSERT_EQ(pxSequence->GetAnimation(), m_pxHandler->GetAnimation());
    const u32 uSecond = VertebrateWeaponActionAnim("vertebrate_reaction_second");
    // Passing false only looks for the group. Null confirms that none exists yet, which the root
    // parent expected below depends on.
    ASSERT_EQ(pxSequence->GetOrCreateGroup(false), nullptr);
    ASSERT_TRUE(m_pxActor->PlayReaction(false, uSecond, 0.0f));
    ASSERT_NE(VertebrateReactionController(m_pxHandler, uSecond), nullptr);
    EXPECT_EQ(VertebrateReactionController(m_pxHandler, uSecond)->GetParentHashID(), uRoot);

    // With its group, the reaction plays inside it.
    Kelto_AnimationController_Group* pxGroup = pxSequence->GetOrCreateGroup(true);
    // Passing true created the group, so from here on a reaction has another parent than the root
    // available.
    ASSERT_NE(pxGroup, nullptr);
    const u32 uThird = VertebrateWeaponActionAnim("vertebrate_reaction_third");
    ASSERT_TRUE(m_pxActor->PlayReaction(false, uThird, 0.0f));
    ASSERT_NE(VertebrateReactionController(m_pxHandler, uThird), nullptr);
    EXPECT_EQ(VertebrateReactionController(m_pxHandler, uThird)->GetParentHashID(), pxGroup->GetHashID());
    EXPECT_EQ(m_pxHandler->GetActionAnimationHash(), uThird);
}

TEST_F(VertebrateWeaponActionTest, CanPlayMoveAnswersAtOnceForAPlayerAndPlaysAOneShotAtTheRootForOthers)
{
    const u32 uMove = VertebrateWeaponActionAnim("vertebrate_canplay_move");
    const u32 uTweened = VertebrateWeaponActionAnim("vertebrate_canplay_tweened");
    MakeActor();
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const u32 uRoot = m_pxHandler->GetAnimation()->GetRootControllerGroup()->GetHashID();

    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_PLAYER, true);
    EXPECT_TRUE(m_pxActor->CanPlayMove(uMove, 0.0f, true));
    EXPECT_EQ(VertebrateReactionController(m_pxHandler, uMove), nullptr) << "a player's actor plays nothing here";
    // The flag has to be cleared again, or the cases below would also be answered without playing
    // anything.
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_PLAYER, false);

    struct Case
    {
        u32 uAnimation;
        bool bPlain;
    };
    for (const Case& c : {Case{uMove, true}, Case{uTweened, false}})
    {
        ASSERT_TRUE(m_pxActor->CanPlayMove(c.uAnimation, 0.0f, c.bPlain)) << c.bPlain;
        const Kelto_AnimationController* pxOneShot = VertebrateReactionController(m_pxHandler, c.uAnimation);
        ASSERT_NE(pxOneShot, nullptr) << c.bPlain;
        EXPECT_EQ(pxOneShot->GetParentHashID(), uRoot);
        EXPECT_EQ(pxOneShot->GetPriority(), 256u);
        // Every bit of the mask has to be set; other flags may be set as well and do not matter.
        EXPECT_EQ(pxOneShot->GetFlags() & 0x9000Du, 0x9000Du);
        // A plain move must have no animated tween and the other kind must have one, so the
        // comparison is made against the negated flag.
        EXPECT_EQ(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxOneShot->GetTween()) != nullptr, !c.bPlain);
        EXPECT_EQ(m_pxHandler->GetOneShotAnimationHash(), c.uAnimation);
    }
    // A missing animation is refused, so the item changes its state at once.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(m_pxActor->CanPlayMove(Kelto_GetHashID("vertebrate_canplay_missing"), 0.0f, true));
}

TEST_F(VertebrateWeaponActionTest, AnIncapacitatedPlayerHoldsAWeaponInItsSpecialModeNeutral)
{
    MakeActor();
    ASSERT_TRUE(m_pxHandler);
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_PLAYER, true);
    struct Case
    {
        bool bIncapacitated;
        bool bSpecial;
        u32 uAiming;
    };
    // Neutral needs both conditions together. The second and third rows each take one away, and
    // the aim falls back to low.
    const Case axCases[] = {
        {true, true, TALMOR_AIMINGSTATE_NEUTRAL},
        {true, false, TALMOR_AIMINGSTATE_AIMLOW},
        {false, true, TALMOR_AIMINGSTATE_AIMLOW},
    };
    for (const Case& c : axCases)
    {
        // The mode is set before the stance changes, because the aiming state is read straight
        // afterwards with no frame in between.
        m_xWeapon.m_bSpecial = c.bSpecial;
        m_pxActor->ChangeStance(c.bIncapacitated ? TALMOR_ACTORSTANCE_INCAPACITATED : TALMOR_ACTORSTANCE_STANDING, true);
        // Makes sure the stance really led to the wanted condition before the aiming state is
        // judged.
        ASSERT_EQ(m_pxActor->IsIncapacitated(), c.bIncapacitated);
        EXPECT_EQ(m_pxHandler->GetAimingState(), c.uAiming) << c.bIncapacitated << c.bSpecial;
    }
    m_xWeapon.m_bSpecial = false;
}
