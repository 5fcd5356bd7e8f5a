// The human animation handler's inverse kinematics: the chains it builds from the body's IK
// template when the move state asks for it, the solver handed to the animation and taken back,
// the fade on and off with the actor's state, and the chains kept enabled frame by frame.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/ik/kelto_animation_ik_template_test_support.h"
#include "tests/kelto/independent/animation/ik/kelto_animation_ik_test_support.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
typedef Talmor_Vertebrate_AnimationHandler VIK;
const u32 uVIK_BP_TYPE = 0x0585A9F5; // "actor"
// Actors made in these tests carry this hash, which leads them to the blueprint written in SetUp
// and so to the skin with the legs.
const u32 uVIK_BP = 0xAB0002A1;
// A name the body's IK template hash is made from.
const char* const szVIK_TEMPLATE_NAME = "vertebrate_ik_b5ejzvl";

// Sets up the skin, the blueprint and the lists an actor needs, but not the IK template. A test
// calls WriteBodyTemplate before it makes its actor, because the chains are already expected once
// PostCreateInitialise has run.
class VertebrateIKTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from an empty template system, so a template from an earlier test cannot supply
        // the chains.
        Kelto_Animation_IK_TemplateSystem::Reset();
        // A leg whose knee bends, so that every chain gets its bend axes.
        Kelto_IKTestLegSkin("vertebrate_ik_skin", Kelto_IKTestLegOffsets());
        LoadTestBody(WriteTestBody(1, false,
                                   {{uVIK_BP_TYPE,
                                     {{uVIK_BP, uVIK_BP, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_ik_skin"))}}}}}),
                     false);
        // The lists are shared by the whole process. The fixture starts them when nobody else has,
        // and remembers that so TearDown shuts down just what it started.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        m_xClock.StepFrames(1, 0.05f);
    }
    void TearDown() override
    {
        // The actors go first, while the lists, blueprints and templates they were built from are
        // still there. Each one is shut down before it is deleted.
        for (Talmor_ClientEntity_Actor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Kelto_Animation_IK_TemplateSystem::Shutdown();
    }
    // Legs as line-of-sight chains and arms as marker chains, keyed by their names.
    static void WriteBodyTemplate()
    {
        auto* pxTemplate = new Kelto_Animation_IK_Template(szVIK_TEMPLATE_NAME);
        // The 4 given to the body is the number of chains the loop appends, and the two must stay
        // equal for the bytes to read back properly.
        Kelto_TestBytes b = Kelto_IKTemplateTestBody(4);
        const char* aszNames[4] = {"LeftLeg", "RightLeg", "LeftArm", "RightArm"};
        for (u32 u = 0; u < 4; ++u)
        {
            Kelto_IKTemplateTestChain xChain;
            // The order of the names follows the chain numbers the tests use: 0 and 1 are the
            // legs, 2 the left arm and 3 the right arm.
            xChain.uKey = Kelto_GetHashID(aszNames[u]);
            if (u < 2)
                Kelto_IKTemplateTestLOS(b, xChain, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
            else
                Kelto_IKTemplateTestMarker(b, xChain);
        }
        bool bOK = false;
        Kelto_IKTemplateTestRead(*pxTemplate, b, bOK);
        ASSERT_TRUE(bOK);
    }
    // Creates an actor and takes it through its start. The actor is listed before
    // PostCreateInitialise, so TearDown also cleans up one whose test stops early.
    Talmor_ClientEntity_Actor* Make(u32 uGuid)
    {
        // The guid is set before the constructor runs, as it is meant for the next entity created.
        // The first test finds it again as the entity its leg queries ignore.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        auto* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        pxActor->SetBlueprintTypeHash(uVIK_BP_TYPE);
        pxActor->SetBlueprintHash(uVIK_BP);
        // The actor gets its health before it is initialised, so it starts out alive; a dead one
        // loses its IK, as a later test shows.
        pxActor->SetHealth(100.0f, 0.0f);
        m_apxActors.push_back(pxActor);
        pxActor->PostCreateInitialise();
        return pxActor;
    }
    // Turns a chain number into the handler's key and asks the solver. Tests dereference the
    // result directly, so they use it while the chains are built.
    static Kelto_Animation_IK_Chain* Chain(VIK& rxHandler, u32 uChain)
    {
        return rxHandler.GetIKSolver()->GetChain(VIK::GetIKChainKey(uChain));
    }
    static bool IsAttached(VIK& rxHandler)
    {
        // Being attached means that the animation holds this handler's own solver. A handler
        // without an animation counts as not attached.
        return rxHandler.GetAnimation() && rxHandler.GetAnimation()->GetIKSolver() == rxHandler.GetIKSolver();
    }
    bool m_bOwnLists = false;
    Kelto_TestClock m_xClock;
    // The fixture owns these actors from the moment they are added until TearDown deletes them.
    std::vector<Talmor_ClientEntity_Actor*> m_apxActors;
};
} // namespace

TEST_F(VertebrateIKTest, AStandingActorGetsItsBodysChainsSetUpAndTheSolverOnItsAnimation)
{
    // The handler looks for its template by a fixed hash. If the test's name no longer hashed to
    // it, the chains would be missing for a reason the later checks could not tell.
    ASSERT_EQ(Kelto_GetHashID(szVIK_TEMPLATE_NAME), VIK::uIK_TEMPLATE_HASH);
    WriteBodyTemplate();
    Talmor_ClientEntity_Actor* pxActor = Make(4301);
    VIK* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    ASSERT_NE(pxHandler->GetAnimation(), nullptr);
    Kelto_Animation_IK_Solver* pxSolver = pxHandler->GetIKSolver();
    ASSERT_NE(pxSolver, nullptr);
    EXPECT_EQ(pxSolver->GetChainCount(), 4u);
    EXPECT_TRUE(IsAttached(*pxHandler));
    EXPECT_EQ(pxSolver->GetWeight(), 1.0f);

    for (u32 uLeg = 0; uLeg < 2; ++uLeg)
    {
        // The cast checks the kind of chain as well as its presence, since it gives null for a
        // marker chain too.
        auto* pxLeg = dynamic_cast<Kelto_Animation_IK_Chain_LOS*>(Chain(*pxHandler, uLeg));
        ASSERT_NE(pxLeg, nullptr) << uLeg;
        EXPECT_EQ(pxLeg->GetQuery().m_uEntityToIgnore, 4301u) << "the actor's own body is no ground";
        ASSERT_EQ(pxLeg->GetFilter().m_uNumClassifications, 1u);
        EXPECT_EQ(pxLeg->GetFilter().m_puClassifications[0], 0x8001u);
        EXPECT_EQ(pxLeg->GetFlags() & Kelto_Animation_IK_Chain::FLAG_DISABLED, 0u) << "standing legs follow the ground";
    }
    // Off a turret the right hand lets go at once and the left one follows the actor's own weapon.
    EXPECT_EQ(Chain(*pxHandler, 3)->GetLerp(), 0.0f);
    auto* pxLeftArm = dynamic_cast<Kelto_Animation_IK_Chain_MarkerPoint*>(Chain(*pxHandler, 2));
    ASSERT_NE(pxLeftArm, nullptr);
    // The marker is looked for on the actor's own animation, which is where its own weapon is
    // found when no turret is involved.
    EXPECT_EQ(pxLeftArm->GetAnimation(), pxHandler->GetAnimation());
    EXPECT_NE(pxLeftArm->GetFlags() & Kelto_Animation_IK_Chain::FLAG_DISABLED, 0u)
        << "no animation asks for the left hand";

    // Shutting down takes the solver off the animation and drops the chains.
    pxHandler->Shutdown();
    if (pxHandler->GetAnimation())
    {
        EXPECT_EQ(pxHandler->GetAnimation()->GetIKSolver(), nullptr);
    }
    EXPECT_EQ(pxSolver->GetChainCount(), 0u);
    EXPECT_EQ(pxSolver->GetWeight(), 0.0f);
}

// RefreshIK takes the new move state first and the old one second. The steps build on each other,
// since each starts from the chains and the attachment the one before left behind.
TEST_F(VertebrateIKTest, TheMoveStateDecidesWhetherTheChainsAreBuiltAgain)
{
    WriteBodyTemplate();
    Talmor_ClientEntity_Actor* pxActor = Make(4302);
    VIK* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    Kelto_Animation_IK_Solver* pxSolver = pxHandler->GetIKSolver();

    // Walking on while standing or crouching rebuilds nothing: the chains stay the same objects.
    Kelto_Animation_IK_Chain* pxBefore = Chain(*pxHandler, 0);
    pxHandler->RefreshIK(TALMOR_MOVESTATE_CROUCH, TALMOR_MOVESTATE_STAND);
    // The address is compared because a rebuild would also end with four chains, so a count could
    // not tell the two apart.
    EXPECT_EQ(Chain(*pxHandler, 0), pxBefore);

    // Going prone: no chains at all, but the solver is on the animation.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    ASSERT_TRUE(pxActor->IsProne());
    pxHandler->RefreshIK(TALMOR_MOVESTATE_PRONE, TALMOR_MOVESTATE_STAND);
    EXPECT_EQ(pxSolver->GetChainCount(), 0u);
    EXPECT_TRUE(IsAttached(*pxHandler));
    // Prone and carrying differ here: prone drops the chains but keeps the solver attached with
    // weight 1, while carrying a body also detaches it and sets the weight to 0.
    EXPECT_EQ(pxSolver->GetWeight(), 1.0f);

    // Standing up from prone builds them again.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
    ASSERT_FALSE(pxActor->IsProne());
    pxHandler->RefreshIK(TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_PRONE);
    EXPECT_EQ(pxSolver->GetChainCount(), 4u);

    // Carrying a body: chains gone and the solver off the animation.
    pxActor->SetCarryingBody(true);
    pxHandler->RefreshIK(TALMOR_MOVESTATE_CARRYINGBODY, TALMOR_MOVESTATE_STAND);
    EXPECT_EQ(pxSolver->GetChainCount(), 0u);
    EXPECT_FALSE(IsAttached(*pxHandler));
    EXPECT_EQ(pxSolver->GetWeight(), 0.0f);
    pxActor->SetCarryingBody(false);

    // A forced refresh drops the chains at once; the next refresh builds them whatever the states.
    pxHandler->RefreshIK(TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_CARRYINGBODY);
    ASSERT_EQ(pxSolver->GetChainCount(), 4u);
    pxHandler->ForceIKRefresh();
    EXPECT_EQ(pxSolver->GetChainCount(), 0u);
    // Both states are the same, so the rebuild comes from the forced refresh before it and not
    // from a change of movement.
    pxHandler->RefreshIK(TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_STAND);
    EXPECT_EQ(pxSolver->GetChainCount(), 4u);
}

// Calls the per-frame upkeep directly, without a full Update. The argument false means that the
// chains are kept and just switched on or off.
TEST_F(VertebrateIKTest, EachFrameKeepsTheLegsAndArmsChainsAsTheActorsStateWants)
{
    WriteBodyTemplate();
    Talmor_ClientEntity_Actor* pxActor = Make(4303);
    VIK* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    // The chain is looked up on each call, so no pointer is held across the upkeep calls.
    const auto IsDisabled = [&](u32 uChain) {
        return (Chain(*pxHandler, uChain)->GetFlags() & Kelto_Animation_IK_Chain::FLAG_DISABLED) != 0;
    };
    // A falling actor's legs stop reaching for the ground, and reach again once it lands.
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_FALLING, true);
    pxHandler->MaintainIKChains(false);
    EXPECT_TRUE(IsDisabled(0));
    EXPECT_TRUE(IsDisabled(1));
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_FALLING, false);
    pxHandler->MaintainIKChains(false);
    EXPECT_FALSE(IsDisabled(0));
    EXPECT_FALSE(IsDisabled(1));

    // On a turret both hands hold it and the legs rest.
    pxActor->SetTurretGuids(4390, 4390);
    pxHandler->MaintainIKChains(false);
    EXPECT_FALSE(IsDisabled(2));
    EXPECT_FALSE(IsDisabled(3));
    EXPECT_TRUE(IsDisabled(0));
}

// Feeds ground types through replicated records and checks where the solver's blend is heading.
// The target is compared and not the blend itself, because the target changes within the frame
// while the fade takes time.
TEST_F(VertebrateIKTest, TheFrameFadesTheSolverOutWhileTheActorIsOffTheGround)
{
    WriteBodyTemplate();
    Talmor_ClientEntity_Actor* pxActor = Make(4304);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    VIK* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    Kelto_Animation_IK_Solver* pxSolver = pxHandler->GetIKSolver();
    ASSERT_EQ(pxSolver->GetBlend(), 1.0f);

    // An AI actor's ground contact comes with its server copy's record, as on the server machine.
    const auto TakeGround = [&](u8 uGround) {
        Talmor_Msg_Actor_ClientUpdate xRecord;
        // Health, rotation and parent are the same in each record, so the ground type is the one
        // thing that differs between the cases. The health of 100 keeps the actor from losing its
        // IK for being dead.
        xRecord.m_xPhysicalObject.m_fHealth = 100.0f;
        xRecord.m_xPhysicalObject.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        xRecord.m_xPhysicalObject.m_uParentGuid = KELTO_GUID_UNREGISTERED;
        xRecord.m_uActorFlags = TALMOR_ACTORFLAG_VISIBLE;
        xRecord.m_eGroundType = uGround;
        pxActor->ApplyReplicatedState(xRecord, 1.0f, false);
    };
    // A new actor stands on the ground, so its legs reach for it from the first frame.
    pxHandler->Update();
    EXPECT_EQ(pxSolver->GetBlendTarget(), 1.0f) << "a supported actor keeps its IK";
    const struct
    {
        const char* szCase;
        u8 uGround;
        f32 fTarget;
    } axCases[] = {
        {"not supported: the solver fades out", 0, 0.0f},
        {"supported again: it fades in", 1, 1.0f},
        {"on ground where prone is not allowed: still supported", 2, 1.0f},
    };
    // The cases run in order on one actor. Ground 0 takes the target from 1 to 0, ground 1 must
    // bring it back to 1, and ground 2 must leave it there.
    for (const auto& xCase : axCases)
    {
        TakeGround(xCase.uGround);
        // Confirms that the ground type reached the actor before the handler's update reads it, so
        // a wrong target points to the handler.
        EXPECT_EQ(pxActor->GetStateBits(), xCase.uGround) << xCase.szCase;
        pxHandler->Update();
        EXPECT_EQ(pxSolver->GetBlendTarget(), xCase.fTarget) << xCase.szCase;
    }

}

TEST_F(VertebrateIKTest, ADeadActorWithoutAMoveKeepsNoIKAndPutsBackItsShiftSetting)
{
    WriteBodyTemplate();
    Talmor_ClientEntity_Actor* pxActor = Make(4306);
    VIK* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    Kelto_Animation_IK_Solver* pxSolver = pxHandler->GetIKSolver();
    // The override is given a value of its own first; otherwise finding NO_OVERRIDE after the
    // update would prove nothing.
    pxSolver->SetRootBoneShiftOverride(0.3f);
    pxActor->SetHealth(0.0f, 0.0f);
    pxHandler->Update();
    EXPECT_EQ(pxSolver->GetBlendTarget(), 0.0f) << "a dead actor without a move keeps no IK";
    EXPECT_EQ(pxSolver->GetRootBoneShiftOverride(), Kelto_Animation_IK_Solver::NO_OVERRIDE);
}

namespace
{
// A weapon whose special mode the test switches.
class VertebrateIKWeapon : public Talmor_Inventory_Item
{
public:
    VertebrateIKWeapon() : Talmor_Inventory_Item(CLASS_WEAPON, nullptr, 0) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    bool IsSpecialModeOn() const override { return m_bSpecial; }
    bool m_bSpecial = false;
};

// Hands the handler a weapon of the test's choosing in place of one from an inventory.
class VertebrateIKArmedActor : public Talmor_ClientEntity_Actor
{
public:
    VertebrateIKArmedActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    Talmor_Inventory_Item* GetCurrentWeapon() override { return m_pxWeapon; }
    bool WeaponsGroupTest() override { return false; }
    Talmor_Inventory_Item* m_pxWeapon = nullptr;
};
} // namespace

// Follows the left arm through four upkeep calls. It is enabled with the mode off, disabled with
// it on, enabled by a rebuild although the mode is still on, and stays enabled once the mode is
// off again.
TEST_F(VertebrateIKTest, TheLeftHandLeavesAWeaponInItsSpecialMode)
{
    WriteBodyTemplate();
    VertebrateIKWeapon xWeapon;
    // Repeats the steps of Make, which creates the plain actor class. The weapon is put in place
    // before PostCreateInitialise so that it is there from the first build of the chains.
    Kelto_Entity_System::SetPendingCreationGuid(4304);
    auto* pxActor = new VertebrateIKArmedActor();
    pxActor->SetBlueprintTypeHash(uVIK_BP_TYPE);
    pxActor->SetBlueprintHash(uVIK_BP);
    pxActor->SetHealth(100.0f, 0.0f);
    pxActor->m_pxWeapon = &xWeapon;
    m_apxActors.push_back(pxActor);
    pxActor->PostCreateInitialise();
    VIK* pxHandler = pxActor->GetAnimationHandler();
    ASSERT_TRUE(pxHandler && pxHandler->GetAnimation());
    // An animation asks for the left hand on the weapon.
    Kelto_TestAnimController* pxLeftHand =
        Kelto_TestAnimController::Add(*pxHandler->GetAnimation(), 0xAB0002A5, 0x100, new Kelto_AnimationBlend(1.0f));
    ASSERT_NE(pxLeftHand, nullptr);
    // Bit 29 of the event flags is how an animation asks for the left hand. Without it the arm
    // would be disabled whatever the weapon's mode, as in the first test.
    pxLeftHand->m_uEventFlags = 1u << 29;
    Kelto_Animation_ControllerData& rxData = pxHandler->GetAnimation()->GetControllerData();
    // The flag was written straight into the controller, so the change count is raised to have the
    // combined flags gathered afresh. The check below makes sure that bit 29 has arrived there.
    rxData.SetChangeCount(rxData.GetChangeCount() + 1);
    ASSERT_NE(pxHandler->GetAnimation()->GetCombinedControllerFlags() & (1u << 29), 0u);
    const auto IsLeftArmDisabled = [&]() {
        return (Chain(*pxHandler, 2)->GetFlags() & Kelto_Animation_IK_Chain::FLAG_DISABLED) != 0;
    };
    pxHandler->MaintainIKChains(false);
    EXPECT_FALSE(IsLeftArmDisabled());
    xWeapon.m_bSpecial = true;
    pxHandler->MaintainIKChains(false);
    EXPECT_TRUE(IsLeftArmDisabled());
    // A rebuild asks only the animation.
    pxHandler->MaintainIKChains(true);
    EXPECT_FALSE(IsLeftArmDisabled());
    xWeapon.m_bSpecial = false;
    pxHandler->MaintainIKChains(false);
    EXPECT_FALSE(IsLeftArmDisabled());
}
