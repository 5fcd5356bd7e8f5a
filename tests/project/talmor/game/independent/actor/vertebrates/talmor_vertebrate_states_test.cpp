// The human animation handler's frame on a real actor: the speed layers follow the wanted speed
// and travel direction, the states choose the entries of both layers, a stance or cover change
// rebuilds the states group with its tween, and a frozen or paused handler keeps its states.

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
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationstate.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
typedef Talmor_Vertebrate_AnimationHandler VSH;
typedef Talmor_ClientEntity_Actor VSActor;
const u32 uVST_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVST_BP = 0xAB000492;
const u32 uVST_ACTOR = 4492;
const u32 uVST_HIT_REACTION = 0xAB000497;

// An entry of the actor blueprint's list of the skin elements switched off.
TestParam VSSkinElement(const char* szNumber, s32 iElement)
{
    // The key is the hash of the entry number's text, seeded with the list's key, so "01" and "02"
    // give separate parameters. The element goes through u32 storage: -1 is kept as 0xFFFFFFFF and
    // has to be read back as signed.
    return TestParam{Kelto_GetHashID_FromSeed(VSH::uDISABLED_SKIN_ELEMENTS_KEY, szNumber), 0, 0,
                     static_cast<u32>(iElement), ""};
}

// Gives a test one live actor with its handler, a filled table of state entries for an actor
// without a weapon, and a clock that moves when the test steps it. Nothing updates the actor or
// its animation by itself, so a test chooses which part of a frame runs.
class VertebrateStatesTest : public ::testing::Test
{
protected:
    // The order matters: the skin, the blueprints and the cell table are in place before the actor
    // is made, because CreateAnimations works from the blueprint set on the actor and the first
    // frame looks up the table.
    void SetUp() override
    {
        // The skin and animations the tests make (the weapon group's placeholder among them) go with the fixture.
        m_pxBank = std::make_unique<Kelto_TestAnimationBank>(0xAB0004B1u, "vertebrate states test");
        ASSERT_TRUE(m_pxBank->IsMade());
        Kelto_TestAnimationSkin("vertebrate_states_skin", 4);
        // The actor blueprint names its skin and switches off elements 2, -1 and 0, which the last
        // test checks. The hit-reaction blueprint exists from the start, but no entry refers to it
        // until the weapon test sets its hash.
        LoadTestBody(WriteTestBody(1, false,
                                   {{uVST_BP_TYPE,
                                     {{uVST_BP, uVST_BP, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_states_skin")),
                                        VSSkinElement("01", 2), VSSkinElement("02", -1), VSSkinElement("03", 0)}}}},
                                    {VSH::uHIT_REACTION_TYPE, {{uVST_HIT_REACTION, uVST_HIT_REACTION, 0, {}}}}}),
                     false);
        // The lists are process-wide and may already be up from another suite. Remembering who
        // started them lets TearDown shut down no more than this fixture began.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // One entry for every state and speed of an actor without a weapon, each its own animation.
        m_ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
        Kelto_HierarchyAnim* pxAnim = nullptr;
        // All entries share this one animation, so the tests tell cells apart by the entry's
        // address and not by the animation it plays.
        Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_cycle", pxAnim);
        pxAnim->m_fLength = 1.0f;
        pxAnim->m_fSpeed = 1.0f;
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        {
            // The table stores raw pointers while the vector owns the entries. Growing the vector
            // moves the unique_ptrs but not the entries they point to, so cells filled earlier
            // stay valid.
            m_apxEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_Single>());
            m_apxEntries.back()->m_uAnimationHash = pxAnim->GetHashID();
            m_ppxCells[u] = m_apxEntries.back().get();
        }
        // Must come before the constructor, which is passed no guid: the next entity made takes
        // the pending one. The root motion tests later find this actor by the same number.
        Kelto_Entity_System::SetPendingCreationGuid(uVST_ACTOR);
        m_pxActor = new VSActor(VSActor::CLASS_ID);
        m_pxActor->SetBlueprintTypeHash(uVST_BP_TYPE);
        m_pxActor->SetBlueprintHash(uVST_BP);
        // A living actor is needed, since one with zero health refuses weapon actions, as the
        // weapon action test shows at its end.
        m_pxActor->SetHealth(100.0f, 0.0f);
        m_pxActor->CreateAnimations();
        m_pxHandler = m_pxActor->GetAnimationHandler();
        m_xClock.StepFrames(1, 0.1f);
    }
    void TearDown() override
    {
        // The actor goes first, while the cell table, the blueprints and the animations it uses
        // still exist.
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        // Empties the cells before the weapon data is cleared, because the pointers in them belong
        // to m_apxEntries, which frees the entries when the fixture is destroyed.
        Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        m_pxBank.reset();
    }
    const Talmor_Actor_AnimStateData* Cell(u32 uAiming, u32 uMove, u32 uSpeed) const
    {
        // Speed varies fastest, then the move state, then the aiming state. The next speed is one
        // cell on and the next move state is TALMOR_MOVESPEED_END cells on, so a cell's index
        // modulo TALMOR_MOVESPEED_END is its speed. The walk tests use that to leave the idle
        // cells alone.
        return m_ppxCells[uAiming * ((u32)TALMOR_MOVESTATE_END * (u32)TALMOR_MOVESPEED_END) + uMove * (u32)TALMOR_MOVESPEED_END + uSpeed];
    }
    // One frame of the handler (asserts of the missing weapon kept out of the output).
    void Frame(f32 fTime)
    {
        // The clock moves before the update so that the handler sees fTime as the time passed. The
        // handler alone runs here: neither the actor's own update nor the animation is advanced.
        m_xClock.StepFrames(1, fTime);
        Kelto_TestAssertCapture xAsserts;
        m_pxHandler->Update();
    }
    // Puts the speed blend at a chosen point without playing up to it. The handler's present move
    // and aiming states are passed back in, and both index pairs are -1, so that the blend is what
    // changes.
    void SetSpeeds(s32 iLower, s32 iUpper, f32 fWeight)
    {
        VSH::SpeedBlend xSpeed;
        xSpeed.m_iLower = iLower;
        xSpeed.m_iUpper = iUpper;
        xSpeed.m_fWeight = fWeight;
        const s32 aiNone[2] = {-1, -1};
        m_pxHandler->SetLocomotionSnapshot(xSpeed, m_pxHandler->GetMoveStateValue(), m_pxHandler->GetAimingStateValue(),
                                           aiNone, aiNone);
    }
    std::unique_ptr<Kelto_TestAnimationBank> m_pxBank;
    Kelto_TestClock m_xClock;
    bool m_bOwnLists = false;
    // Table returned by AddWeaponData for weapon 0. It refers to the entries in m_apxEntries and
    // does not own them.
    Talmor_Actor_AnimStateData** m_ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_Single>> m_apxEntries;
    VSActor* m_pxActor = nullptr;
    // Taken from the actor and not to be used once TearDown has deleted it.
    VSH* m_pxHandler = nullptr;
};
} // namespace

TEST_F(VertebrateStatesTest, TheLayersFollowTheWantedSpeedAndShowTheEntriesOfTheirSpeeds)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Frame(0.1f);
    EXPECT_EQ(m_pxHandler->GetMoveStateValue(), static_cast<s32>(TALMOR_MOVESTATE_STAND));
    EXPECT_EQ(m_pxHandler->GetAimingStateValue(), static_cast<s32>(TALMOR_AIMINGSTATE_AIMLOW));
    EXPECT_EQ(m_pxHandler->GetLayerEntry(0), Cell(TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_STAND, 0));
    // At weight 0 the lower speed is shown alone, so the upper layer has no entry at all instead
    // of one with no influence.
    EXPECT_EQ(m_pxHandler->GetLayerEntry(1), nullptr);

    // A paused game changes nothing.
    m_pxActor->SetMoveSpeed(2);
    // The time scale is global. It is put back straight after the paused frame, before the checks,
    // so that the following steps and other tests run at the normal scale.
    const f32 fScale = Kelto_Timers::GetGameTimeScale();
    Kelto_Timers::SetGameTimeScale(0.0f);
    Frame(0.1f);
    Kelto_Timers::SetGameTimeScale(fScale);
    EXPECT_EQ(m_pxHandler->GetSpeedBlend().m_iLower, 0);
    EXPECT_FLOAT_EQ(m_pxHandler->GetSpeedBlend().m_fWeight, 0.0f);

    // Towards Run: Idle to Walk at 10 per second takes the whole first tenth, which shows Walk
    // alone; then Walk to Run at 4 per second.
    struct Step
    {
        s32 iLower, iUpper;
        f32 fWeight;
        u32 uLowerSpeed, uUpperSpeed; // 4: no entry
    };
    // The steps run on from one another. After {0, 1} reaches 1.0 the next frame moves on to {1,
    // 2} and starts from 0: 4 * 0.1 = 0.4, then 0.8, then 1.2, which is clamped to 1.0. At exactly
    // 1.0 the lower layer loses its entry, and the pair stays {1, 2} because Run is the wanted
    // speed.
    const Step axSteps[] = {
        {0, 1, 1.0f, 4, 1},
        {1, 2, 0.4f, 1, 2},
        {1, 2, 0.8f, 1, 2},
        {1, 2, 1.0f, 4, 2},
    };
    for (const Step& s : axSteps)
    {
        Frame(0.1f);
        const VSH::SpeedBlend& x = m_pxHandler->GetSpeedBlend();
        EXPECT_EQ(x.m_iLower, s.iLower) << s.fWeight;
        EXPECT_EQ(x.m_iUpper, s.iUpper) << s.fWeight;
        EXPECT_NEAR(x.m_fWeight, s.fWeight, 1e-4f) << s.fWeight;
        EXPECT_EQ(m_pxHandler->GetLayerEntry(0),
                  s.uLowerSpeed < 4 ? Cell(TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_STAND, s.uLowerSpeed) : nullptr)
            << s.fWeight;
        EXPECT_EQ(m_pxHandler->GetLayerEntry(1),
                  s.uUpperSpeed < 4 ? Cell(TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_STAND, s.uUpperSpeed) : nullptr)
            << s.fWeight;
    }
    // Scoped, the actor aims.
    m_pxActor->SetScoped(true);
    Frame(0.1f);
    EXPECT_EQ(m_pxHandler->GetAimingStateValue(), static_cast<s32>(TALMOR_AIMINGSTATE_AIM));
    // The blend still stands at {1, 2} with weight 1, so the upper layer alone has an entry. Its
    // speed index stays 2 and only the aiming part of the cell has changed.
    EXPECT_EQ(m_pxHandler->GetLayerEntry(1), Cell(TALMOR_AIMINGSTATE_AIM, TALMOR_MOVESTATE_STAND, 2));
}

// The rows build on each other: a row's tween depends on the state the row before it left. Moving
// from cover side 1 to side 2 gives 0.3 only because the actor is already in cover by then, so the
// rows can't be reordered freely.
TEST_F(VertebrateStatesTest, AStanceOrCoverChangeRebuildsTheStatesGroupWithItsTween)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Frame(0.1f);
    struct Change
    {
        const char* szName;
        u32 uStance;
        u32 uMovementState;
        s32 iSpeed;
        u32 uMoveState;
        f32 fTween;
    };
    const Change axChanges[] = {
        // Standing still to crouching: the idle tween.
        {"crouch", TALMOR_ACTORSTANCE_CROUCHING, 0, 0, TALMOR_MOVESTATE_CROUCH, 0.35f},
        // Into cover from a crouch: not both in cover, still idle.
        {"cover side 1", TALMOR_ACTORSTANCE_CROUCHING, 1, 0, TALMOR_MOVESTATE_COVER_FACERIGHT, 0.35f},
        // Between two cover states: the cover tween.
        {"cover side 2", TALMOR_ACTORSTANCE_CROUCHING, 2, 0, TALMOR_MOVESTATE_COVER_FACELEFT, 0.3f},
        {"out of cover", TALMOR_ACTORSTANCE_STANDING, 0, 0, TALMOR_MOVESTATE_STAND, 0.35f},
    };
    for (const Change& c : axChanges)
    {
        // Kept from before the change. A rebuilt group gets another hash, so a different value
        // afterwards shows that the group was replaced and not just given new layers.
        const u32 uStatesGroup = m_pxHandler->GetStatesGroupHash();
        m_pxActor->ChangeStance(c.uStance, true);
        m_pxActor->SetMovementState(c.uMovementState);
        m_pxActor->SetMoveSpeed(c.iSpeed);
        // Cleared so that the value read after the frame was written by that frame. Crouching and
        // entering cover both expect 0.35, and a value left over from the first would otherwise
        // pass for the second.
        m_pxActor->SetStanceTweenTime(0.0f);
        Frame(0.1f);
        EXPECT_EQ(m_pxHandler->GetMoveStateValue(), static_cast<s32>(c.uMoveState)) << c.szName;
        EXPECT_NE(m_pxHandler->GetStatesGroupHash(), uStatesGroup) << c.szName;
        EXPECT_FLOAT_EQ(m_pxActor->GetStanceTweenTime(), c.fTween) << c.szName;
        // The new states group holds the new state's layers.
        EXPECT_EQ(m_pxHandler->GetLayerEntry(0), Cell(TALMOR_AIMINGSTATE_AIMLOW, c.uMoveState, 0)) << c.szName;
        // The tween group must exist before its parent is read on the next line. Its parent has to
        // be the new states group: after a rebuild, a tween still hanging under the old one would
        // drive nothing that is shown.
        ASSERT_NE(m_pxHandler->GetAnimation()->GetControllerGroup(m_pxHandler->GetTweenGroupHash()), nullptr) << c.szName;
        EXPECT_EQ(m_pxHandler->GetAnimation()->GetControllerGroup(m_pxHandler->GetTweenGroupHash())->GetParentHashID(),
                  m_pxHandler->GetStatesGroupHash())
            << c.szName;
    }
    // Moving, a stance change takes the moving tween.
    SetSpeeds(1, 2, 0.5f);
    m_pxActor->SetMoveSpeed(2);
    m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    Frame(0.01f);
    EXPECT_FLOAT_EQ(m_pxActor->GetStanceTweenTime(), 0.15f);
}

TEST_F(VertebrateStatesTest, ACrouchingActorStaysHighWhileItHasAnObstacleToRestOn)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Frame(0.1f);
    // The crouch cases assume these state bits. If the actor started out with others, the move
    // state could be chosen by another rule and the rows would prove nothing about obstacles.
    ASSERT_EQ(m_pxActor->GetStateBits(), 1u) << "on plain ground";
    m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    // The stance is set once, before the rows; they vary just the obstacle and the wanted speed.
    // The third row keeps the obstacle and starts moving, which shows that the high crouch is
    // given up as soon as either condition fails and is not latched.
    const struct
    {
        const char* szCase;
        bool bObstacle;
        s32 iSpeed;
        u32 uMoveState;
    } axCases[] = {
        {"still, nothing to rest on: the low crouch", false, 0, TALMOR_MOVESTATE_CROUCH},
        {"still, an obstacle to rest on: the high crouch", true, 0, TALMOR_MOVESTATE_CROUCHHIGH},
        {"moving, an obstacle to rest on: the low crouch", true, 2, TALMOR_MOVESTATE_CROUCH},
        {"still again, the obstacle gone: the low crouch", false, 0, TALMOR_MOVESTATE_CROUCH},
    };
    for (const auto& xCase : axCases)
    {
        // The actor's update keeps the move tests' low-obstacle answer in this bit.
        m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_INPUT, xCase.bObstacle);
        m_pxActor->SetMoveSpeed(xCase.iSpeed);
        // Frame runs the handler and not the actor's update, so the obstacle bit set above is
        // still there when the move state is chosen.
        Frame(0.1f);
        EXPECT_EQ(m_pxHandler->GetMoveStateValue(), static_cast<s32>(xCase.uMoveState)) << xCase.szCase;
    }
}

TEST_F(VertebrateStatesTest, AFrozenHandlerKeepsItsStatesWhateverTheActorDoes)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Frame(0.1f);
    Talmor_Vertebrate_AnimationState xState;
    // Applying a state is what freezes the handler. Applying its own captured state freezes it
    // where it stands, so the values compared below are those from before the freeze.
    m_pxHandler->CaptureState(xState);
    m_pxHandler->ApplyState(xState);
    ASSERT_TRUE(m_pxHandler->IsAnimationFrozen());
    const u32 uStatesGroup = m_pxHandler->GetStatesGroupHash();
    m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    m_pxActor->SetMoveSpeed(3);
    // Half a second is ample for an unfrozen handler to show a change: the first test goes from
    // Idle to a full Run in 0.4 seconds. A single frame could miss a change that starts late.
    for (u32 u = 0; u < 5; ++u)
        Frame(0.1f);
    EXPECT_EQ(m_pxHandler->GetMoveStateValue(), static_cast<s32>(TALMOR_MOVESTATE_STAND));
    EXPECT_EQ(m_pxHandler->GetSpeedBlend().m_iLower, 0);
    EXPECT_FLOAT_EQ(m_pxHandler->GetSpeedBlend().m_fWeight, 0.0f);
    EXPECT_EQ(m_pxHandler->GetStatesGroupHash(), uStatesGroup);
    // The base update still runs.
    EXPECT_NE(m_pxHandler->GetHandlerFlags() & Talmor_Actor_AnimationHandler::HANDLER_FLAG_UPDATED, 0u);
}

// Each row sets up a blend and a request, runs one locomotion step and checks the new weight and
// travel direction. UpdateLocomotion is called directly, so the layers and groups play no part in
// the result.
TEST_F(VertebrateStatesTest, TravelDirectionReversalsCoverSidesAndStaggersSetTheTargetSpeed)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    struct Case
    {
        const char* szName;
        bool bAI;
        Kelto_Vector_3 xRequested;
        u32 uMovementState;
        s32 iWanted;
        u32 uStaggers;
        s32 iLower, iUpper;
        f32 fWeight;
        f32 fExpectedWeight;
        Kelto_Vector_3 xExpectedDirection;
    };
    // Short enough that no rate reaches an end of the blend. At 16 per second the weight moves by
    // 0.16, at 4 by 0.04 and at 2.5 by 0.025, so the change in weight tells which rate was used.
    const f32 fDT = 0.01f;
    // Expected weights: the reversal goes from 1.0 to 0.84, the stop ahead from 1.0 to 0.96, the
    // cover side change from 0.5 to 0.34 and the single stagger from 0.5 to 0.525. Two staggers
    // bring the target down to Idle, where the blend already is, so its weight stays 0.
    const Case axCases[] = {
        // Straight back at Run: down towards Idle at the stopping rate 16, facing as before.
        {"reversal", false, Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0, 2, 0, 1, 2, 1.0f, 1.0f - 16.0f * fDT,
         Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
        // Wanting to stop without turning: the default rate 4.
        {"stop ahead", false, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 0, 0, 1, 2, 1.0f, 1.0f - 4.0f * fDT,
         Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
        // Changing to cover side 2 while walking: stopped, and the direction mirrored.
        {"cover side change", false, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 2, 1, 0, 0, 1, 0.5f, 0.5f - 16.0f * fDT,
         Kelto_Vector_3(-1.0f, 0.0f, 0.0f)},
        // An AI actor's staggers lower its target: Run less two is Idle, less one is Walk.
        {"two staggers", true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 2, 2, 0, 1, 0.0f, 0.0f,
         Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
        {"one stagger", true, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 2, 1, 0, 1, 0.5f, 0.5f + 2.5f * fDT,
         Kelto_Vector_3(0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : axCases)
    {
        m_pxActor->SetActorFlag(VSActor::FLAG_AI, c.bAI);
        // The travel direction is the requested one for the local player.
        m_pxActor->SetActorFlag(VSActor::FLAG_LOCAL_PLAYER, !c.bAI);
        m_pxActor->SetMovementState(c.uMovementState);
        m_pxActor->SetMovementDirection(c.xRequested, 0.0f);
        m_pxActor->SetMoveSpeed(c.iWanted);
        // Adds staggers up to the row's number. Rows with none skip the loop, as the end of the
        // row before has made sure the count is zero.
        while (m_pxHandler->GetStaggerCount() < c.uStaggers)
            m_pxHandler->AddStagger();
        // Comes after the actor's settings and just before the step, so that the step starts from
        // exactly the row's blend.
        SetSpeeds(c.iLower, c.iUpper, c.fWeight);
        m_xClock.StepFrames(1, fDT);
        m_pxHandler->UpdateLocomotion();
        EXPECT_NEAR(m_pxHandler->GetSpeedBlend().m_fWeight, c.fExpectedWeight, 1e-4f) << c.szName;
        const Kelto_Vector_3& xDirection = m_pxHandler->GetTravelDirection();
        EXPECT_NEAR(xDirection.x, c.xExpectedDirection.x, 1e-4f) << c.szName;
        EXPECT_NEAR(xDirection.z, c.xExpectedDirection.z, 1e-4f) << c.szName;
        // The next case starts facing ahead with no staggers.
        SetSpeeds(0, 1, 0.0f);
        m_pxActor->SetMovementState(0);
        m_pxActor->SetMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
        m_pxActor->SetMoveSpeed(0);
        m_pxHandler->UpdateLocomotion();
        // Staggers run out over frames of the handler, so up to four are played. One left over
        // would lower the next AI row's target: the one-stagger row would then count two and head
        // for Idle instead of Walk.
        for (u32 u = 0; u < 4 && m_pxHandler->GetStaggerCount() != 0; ++u)
            Frame(0.1f);
        ASSERT_EQ(m_pxHandler->GetStaggerCount(), 0u) << c.szName;
    }
}

namespace
{
// A game move of a given kind that plays until the test stops it.
class VSKindMove : public Talmor_Move
{
public:
    // The kind is fixed at construction because it is the one property the handler is tested
    // against. Start accepts without reading its message, which lets the test pass null, and no
    // start message is sent.
    VSKindMove(Kelto_Movement_System* pxSystem, u32 uHash, u32 uKind) : Talmor_Move(pxSystem, uHash)
    {
        m_eMoveKind = uKind;
    }
    const char* GetName() const override { return "VSKindMove"; }
    bool Start(const Kelto_Message_MoveStart*) override { return true; }
    void SendStartMessage() override {}
};
} // namespace

TEST_F(VertebrateStatesTest, ASoldierEnteringCoverOrEmergingFromItBlendsDownToIdle)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    // An actor may come with a movement system already; one is made here just when it has none,
    // and handed to the actor.
    if (!m_pxActor->GetTalmorMovementSystem())
        m_pxActor->SetMovementSystem(new Talmor_Movement_System(m_pxActor, m_pxActor));
    Talmor_Movement_System* pxSystem = m_pxActor->GetTalmorMovementSystem();
    ASSERT_NE(pxSystem, nullptr);
    // The slowing down is tested on an AI actor, which is why the flag is set once for all rows.
    m_pxActor->SetActorFlag(VSActor::FLAG_AI, true);
    // The first and last rows are the controls. Without a move, and with a move of another kind,
    // the same walk must go on speeding up, so the slowing down comes from the kind of move and
    // not from having one.
    const struct
    {
        const char* szCase;
        u32 uKind; // 0: no move
        bool bSlowsDown;
    } axCases[] = {
        {"walking, no move", 0, false},
        {"entering cover", 4, true},
        {"emerging from cover", 13, true},
        {"another move (a stance change)", 8, false},
    };
    u32 uHash = 0x4497;
    for (const auto& xCase : axCases)
    {
        if (xCase.uKind != 0)
        {
            ASSERT_TRUE(pxSystem->StartMove(new VSKindMove(pxSystem, uHash++, xCase.uKind), nullptr)) << xCase.szCase;
        }
        m_pxActor->SetMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
        m_pxActor->SetMoveSpeed(1);
        // The middle of Idle to Walk leaves room both ways: with Walk wanted the weight rises
        // above 0.5, and with Idle as the target it falls below. The comparison is of direction
        // alone, so it does not depend on the rates.
        SetSpeeds(0, 1, 0.5f);
        m_xClock.StepFrames(1, 0.01f);
        m_pxHandler->UpdateLocomotion();
        const f32 fWeight = m_pxHandler->GetSpeedBlend().m_fWeight;
        if (xCase.bSlowsDown)
            EXPECT_LT(fWeight, 0.5f) << xCase.szCase;
        else
            EXPECT_GT(fWeight, 0.5f) << xCase.szCase;
        // Stopped after the measurement so that the next row starts without this move. The row
        // without a move makes the same call.
        pxSystem->StopCurrentMove(true, true);
    }
    m_pxActor->SetMoveSpeed(0);
}

TEST_F(VertebrateStatesTest, AFlinchNeedsItsBlueprintAndItsGroupEndsWithItsReactions)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Frame(0.1f);
    // An entry must be current here. Then the failure below is due to the entry naming no
    // blueprint and not to there being no entry to ask.
    ASSERT_NE(m_pxHandler->GetCurrentAnimStateData(), nullptr);
    const Kelto_Vector_3 xBack(0.0f, 0.0f, -1.0f);
    {
        // The state names no hit-reaction blueprint.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(m_pxHandler->PlayFlinch(4, 1.0f, xBack, false, false, true));
        EXPECT_TRUE(xAsserts.Has("PlayFlinch: Could not get the hit reaction blueprint\nState: ")) << xAsserts.Text();
        EXPECT_FALSE(m_pxHandler->IsFlinching());
    }
    // A flinch group holds the body while it has reactions; with none left it goes, and the
    // server's actor stops following the body's animations. The group's empty animation exists
    // (a name whose hash is 0x2370C850), and goes with the group.
    Kelto_HierarchyAnim* pxEmpty = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim("placeholder_impusrd", pxEmpty);
    ASSERT_EQ(pxEmpty->GetHashID(), Talmor_Actor_AnimationHandler::uWEAPON_PLACEHOLDER_ANIM_HASH);
    // The animation may have been made earlier, for the weapon group, and then keeps what it has.
    // Length and speed are filled in just when it has no length.
    if (pxEmpty->GetLength() <= 0.0f)
    {
        pxEmpty->m_fLength = 1.0f;
        pxEmpty->m_fSpeed = 1.0f;
    }
    // A return of 0 would mean that no group was made. The group gets no reactions, which is the
    // condition under which it has to end by itself. The 384 is read back below as the group's
    // priority.
    ASSERT_NE(m_pxHandler->CreateFlinchGroup(Kelto_GetHashID("TorsoFlinchGroup"), "TorsoFlinchGroup",
                                             VSH::FLINCH_GROUP_TORSO, 384),
              0u);
    EXPECT_TRUE(m_pxHandler->IsFlinching());
    EXPECT_TRUE(m_pxHandler->IsPlayingBodyAnimations());
    Kelto_AnimationController_Group* pxGroup =
        m_pxHandler->GetAnimation()->GetControllerGroup(m_pxHandler->GetFlinchGroupHash(VSH::FLINCH_GROUP_TORSO));
    ASSERT_NE(pxGroup, nullptr);
    EXPECT_STREQ(pxGroup->GetName(), "TorsoFlinchGroup");
    EXPECT_EQ(pxGroup->GetPriority(), 384u);
    // Here the animation is updated and not the handler, so the end of the group must reach the
    // handler from the animation's side. The loop stops as soon as the group is gone, and the
    // checks after it fail if three frames were not enough.
    for (u32 u = 0; u < 3 && m_pxHandler->IsFlinching(); ++u)
    {
        m_xClock.StepFrames(1, 0.1f);
        m_pxHandler->GetAnimation()->Update(-1.0f, false);
    }
    EXPECT_FALSE(m_pxHandler->IsFlinching());
    EXPECT_FALSE(m_pxHandler->IsPlayingBodyAnimations());
    // Stopping flinches that are gone does nothing.
    m_pxHandler->StopAllFlinches(true);
    m_pxHandler->StopAllFlinches(false);
}

namespace
{
// A weapon the test puts in use; it counts the requests to end its use.
class VSFiringWeapon : public Talmor_Inventory_Item
{
public:
    // USING has to be registered as a valid state before Fire can ask for it. Both state updates
    // are empty, so nothing moves the weapon out of USING on its own.
    VSFiringWeapon() : Talmor_Inventory_Item(CLASS_WEAPON, nullptr, 0) { AddValidState(USING); }
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    // Counts the request and agrees to it but leaves the weapon in use, so repeated requests would
    // show up as a count above 1.
    bool RequestEndUsage(bool, u32) override
    {
        ++m_uEndRequests;
        return true;
    }
    // Asks for the state and then runs one update so that it is taken up. The test checks IsUsing
    // afterwards before relying on it.
    void Fire()
    {
        ChangeState(USING);
        Update();
    }
    u32 m_uEndRequests = 0;
};

class VSArmedActor : public Talmor_ClientEntity_Actor
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, which C++ has the most
    // derived class construct. They must therefore be initialised here even though
    // Talmor_ClientEntity_Actor derives from them too.
    VSArmedActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    Talmor_Inventory_Item* GetCurrentWeapon() override { return m_pxWeapon; }
    // Borrowed from the test, which keeps the weapon on its stack.
    Talmor_Inventory_Item* m_pxWeapon = nullptr;
};
} // namespace

TEST_F(VertebrateStatesTest, AHitSoldierStopsUsingItsWeaponWhileItFlinches)
{
    // Without this PlayFlinch would stop at the missing blueprint, as in the flinch test, and
    // every row would count 0 requests whatever the weapon rule did.
    for (auto& pxEntry : m_apxEntries)
        pxEntry->m_uFlinchBlueprintHash = uVST_HIT_REACTION;
    // Each later row changes one condition of the first: a strong hit, a slave inventory, a player
    // instead of an AI. A failing row thus points to the single condition that was not respected.
    const struct
    {
        const char* szCase;
        bool bAI;
        bool bMaster;
        bool bStrong;
        u32 uEndRequests;
    } axCases[] = {
        {"a soldier whose inventory is the master copy", true, true, false, 1},
        {"a strong hit: the stagger takes over, the weapon is left alone", true, true, true, 0},
        {"a slave copy of the inventory does not decide", true, false, false, 0},
        {"a player's actor keeps firing", false, true, false, 0},
    };
    // The row actors take guids 4502 to 4505, clear of the fixture's own actor, 4492, which is
    // alive all the while.
    u32 uGuid = uVST_ACTOR + 10;
    for (const auto& xCase : axCases)
    {
        VSFiringWeapon xWeapon;
        xWeapon.Fire();
        ASSERT_TRUE(xWeapon.IsUsing(false)) << xCase.szCase;
        Kelto_Entity_System::SetPendingCreationGuid(uGuid++);
        auto* pxActor = new VSArmedActor();
        pxActor->SetBlueprintTypeHash(uVST_BP_TYPE);
        pxActor->SetBlueprintHash(uVST_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->m_pxWeapon = &xWeapon;
        if (xCase.bAI)
            pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
        pxActor->CreateInventorySystem();
        ASSERT_NE(pxActor->GetInventorySystem(), nullptr);
        if (xCase.bMaster)
            pxActor->GetInventorySystem()->SetMaster();
        else
            pxActor->GetInventorySystem()->SetSlave();
        pxActor->CreateAnimations();
        VSH* pxHandler = pxActor->GetAnimationHandler();
        ASSERT_NE(pxHandler, nullptr) << xCase.szCase;
        m_xClock.StepFrames(1, 0.1f);
        {
            Kelto_TestAssertCapture xAsserts;
            // One update comes first so that the handler has a current entry; PlayFlinch finds its
            // hit-reaction blueprint through that entry.
            pxHandler->Update();
            pxHandler->PlayFlinch(4, 1.0f, Kelto_Vector_3(0.0f, 0.0f, -1.0f), false, xCase.bStrong, true);
            EXPECT_FALSE(xAsserts.Has("Could not get the hit reaction blueprint")) << xAsserts.Text();
        }
        EXPECT_EQ(xWeapon.m_uEndRequests, xCase.uEndRequests) << xCase.szCase;
        // Taken away before the shutdown so that the actor does not touch the weapon while going.
        // The weapon was declared first in the loop body and so outlives the actor.
        pxActor->m_pxWeapon = nullptr;
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
}

TEST_F(VertebrateStatesTest, APlayersRelaxedPoseHoldsItsPlaceInTheEntrysRange)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Kelto_HierarchyAnim* pxPose = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_relaxed", pxPose);
    // Two seconds, so that a place in the range can't be mistaken for a time: 0.4 of this pose is
    // 0.8 seconds in.
    pxPose->m_fLength = 2.0f;
    pxPose->m_fSpeed = 1.0f;
    // The entry was made non-const by the fixture, so writing through the cast is allowed. The
    // downcast is right because the fixture fills the cells with this very type.
    auto* pxIdle = const_cast<Talmor_Actor_AnimStateData_Single*>(
        static_cast<const Talmor_Actor_AnimStateData_Single*>(Cell(TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_STAND, 0)));
    pxIdle->m_uPoseAnimation2Hash = pxPose->GetHashID();
    pxIdle->m_fPoseAnimation2MinTime = 0.2f;
    pxIdle->m_fPoseAnimation2MaxTime = 0.6f;
    // The factor picks a place between the two limits: 0.2 + 0.5 * (0.6 - 0.2) = 0.4, and a factor
    // of 1 gives the upper limit, 0.6.
    m_pxHandler->SetRelaxedPoseFactor(0.5f);
    Frame(0.1f);
    auto* pxRelaxed = dynamic_cast<Kelto_AnimationController_Animation*>(
        m_pxHandler->GetAnimation()->GetControllerAnimation(m_pxHandler->GetRelaxedPoseAnimHash()));
    ASSERT_NE(pxRelaxed, nullptr);
    EXPECT_EQ(pxRelaxed->GetAnimHashID(), pxPose->GetHashID());
    EXPECT_NEAR(pxRelaxed->GetParametricTimer(), 0.4f, 1e-5f);
    // A new draw moves it within the range on the next frame.
    m_pxHandler->SetRelaxedPoseFactor(1.0f);
    Frame(0.1f);
    // Read through the pointer from the first frame: a new factor moves the controller already
    // playing and does not replace it. The end time moves along with it, so the pose is held at
    // that place.
    EXPECT_NEAR(pxRelaxed->GetParametricTimer(), 0.6f, 1e-5f);
    EXPECT_NEAR(pxRelaxed->GetEndTime(), 0.6f, 1e-5f);
}

TEST_F(VertebrateStatesTest, TheBodyRigAimsByTheRangesOfTheEntryShown)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation() && m_pxHandler->GetBodyRig());
    Kelto_HierarchyAnim* pxAim = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_aim_down_up", pxAim);
    pxAim->m_fLength = 1.0f;
    pxAim->m_fSpeed = 1.0f;
    auto* pxIdle = const_cast<Talmor_Actor_AnimStateData_Single*>(
        static_cast<const Talmor_Actor_AnimStateData_Single*>(Cell(TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_STAND, 0)));
    // The rig values are written to the entry before the frame, as the handler passes them on when
    // it shows that entry. The first angle becomes the pitch range and the second the yaw range;
    // they differ so that a swap would be noticed.
    pxIdle->m_auRigAnimationHashes[0] = pxAim->GetHashID();
    pxIdle->m_fFirstRigAngle = 0.75f;
    pxIdle->m_fSecondRigAngle = 0.5f;
    Frame(0.1f);
    Talmor_Animation_BodyRig* pxRig = m_pxHandler->GetBodyRig();
    EXPECT_FLOAT_EQ(pxRig->GetPitchRange(), 0.75f);
    EXPECT_FLOAT_EQ(pxRig->GetYawRange(), 0.5f);
    // Carried, the rig gets nothing.
    m_pxActor->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    // If the carried state had not been taken up, the zero ranges below would be checked under the
    // wrong condition.
    ASSERT_EQ(m_pxActor->GetCarriedState(), TALMOR_ACTORCARRIED_CARRIED);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(pxRig->GetPitchRange(), 0.0f);
    EXPECT_FLOAT_EQ(pxRig->GetYawRange(), 0.0f);
    m_pxActor->SetCarriedState(TALMOR_ACTORCARRIED_NONE);
}

TEST_F(VertebrateStatesTest, AWeaponActionNotPlayingWaitsPausedAtItsStartForTheWeapon)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Kelto_HierarchyAnim* pxReload = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_reload", pxReload);
    pxReload->m_fLength = 2.0f;
    pxReload->m_fSpeed = 1.0f;
    Kelto_HierarchyAnim* pxHands = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_reload_hands", pxHands);
    pxHands->m_fLength = 2.0f;
    pxHands->m_fSpeed = 1.0f;

    struct Case
    {
        const char* szName;
        f32 fStart;
        bool bNewGroup;
    };
    // A new group is made when there is none yet or when a start is given. The second row repeats
    // the first exactly and must keep its group; the third differs from it by the start alone.
    const Case axCases[] = {
        {"from the beginning", 0.0f, true},
        // The same weapon and no start: the group stays.
        {"again", 0.0f, false},
        {"part way", 0.25f, true},
    };
    u32 uGroup = 0;
    for (const Case& c : axCases)
    {
        ASSERT_TRUE(m_pxHandler->PlayWeaponAction(pxReload->GetHashID(), pxHands->GetHashID(), false, c.fStart))
            << c.szName;
        // uGroup starts at 0, so the first row counts as new. After that it holds the group of the
        // row before.
        EXPECT_EQ(m_pxHandler->GetWeaponActionsGroupHash() != uGroup, c.bNewGroup) << c.szName;
        uGroup = m_pxHandler->GetWeaponActionsGroupHash();
        Kelto_AnimationController_Group* pxGroup = m_pxHandler->GetAnimation()->GetControllerGroup(uGroup);
        ASSERT_NE(pxGroup, nullptr) << c.szName;
        EXPECT_STREQ(pxGroup->GetName(), "WeaponActionsGroup") << c.szName;
        EXPECT_EQ(pxGroup->GetParentHashID(), m_pxHandler->GetRootWeaponGroupHash()) << c.szName;
        auto* pxAction = dynamic_cast<Kelto_AnimationController_Animation*>(
            m_pxHandler->GetAnimation()->GetControllerAnimation(m_pxHandler->GetPrimaryWeaponAction()));
        ASSERT_NE(pxAction, nullptr) << c.szName;
        EXPECT_EQ(pxAction->GetAnimHashID(), pxReload->GetHashID()) << c.szName;
        // Frames pass; the action stays where it was put.
        for (u32 u = 0; u < 3; ++u)
        {
            m_xClock.StepFrames(1, 0.1f);
            m_pxHandler->GetAnimation()->Update(-1.0f, false);
        }
        EXPECT_TRUE(pxAction->IsPaused()) << c.szName;
        // The start is a fraction of the length: 0.25 of two seconds is 0.5 seconds in. Had the
        // action played, the three frames would have added 0.3 seconds, or 0.15, giving 0.4.
        EXPECT_NEAR(pxAction->GetParametricTimer(), c.fStart, 1e-5f) << c.szName;
    }
    // Clearing forgets the actions; a dead actor plays none.
    EXPECT_TRUE(m_pxHandler->PlayWeaponAction(0, 0, true, 0.0f));
    // Clearing counts as a success, unlike the refusal for a dead actor, and leaves 0 as the
    // primary action.
    EXPECT_EQ(m_pxHandler->GetPrimaryWeaponAction(), 0u);
    m_pxActor->SetHealth(0.0f, 0.0f);
    EXPECT_FALSE(m_pxHandler->PlayWeaponAction(pxReload->GetHashID(), 0, false, 0.0f));
}

TEST_F(VertebrateStatesTest, AWalkingTwinsRootTrackCarriesItsServerActorAndStandingStillCarriesNothing)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    // A walk whose root goes 1.5 m along z in its one second, the bones held still; every moving
    // speed plays it.
    Kelto_HierarchyAnim* pxWalk = nullptr;
    ASSERT_TRUE(Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_rootwalk", pxWalk));
    pxWalk->Initialise(4, 1.0f, true);
    // Tracks 0 to 3 are the bones and track 4, one past the last bone, is the root. The bones have
    // the same key at both ends, so any motion found must come from the root track.
    for (s32 t = 0; t < 5; ++t)
    {
        const bool bRoot = t == 4;
        pxWalk->GetBoneAnim(t)->Initialise(2, false);
        pxWalk->SetKeyFrame(Kelto_Vector_3(bRoot ? 0.0f : 0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxWalk->SetKeyFrame(Kelto_Vector_3(bRoot ? 0.0f : 0.5f, 0.0f, bRoot ? 1.5f : 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f,
                            1, t);
    }
    // The keys are compressed once all five tracks are filled, since the compressed form is built
    // from the keys present at that moment.
    ASSERT_TRUE(pxWalk->MakeCompressedKeyFrames());
    // Speed index 0 is skipped, so Idle keeps the plain cycle. That is what lets the same test see
    // no motion when the actor stands.
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        if (u % (u32)TALMOR_MOVESPEED_END != 0)
            m_apxEntries[u]->m_uAnimationHash = pxWalk->GetHashID();

    // A frame of the actor: its handler, then its animation advanced by the same time.
    auto AnimatedFrame = [this] {
        // The handler goes first, choosing the layers and their weights, and the animation then
        // advances with them. The other way round the animation would run a frame behind the
        // wanted speed.
        Frame(0.1f);
        m_pxHandler->GetAnimation()->Update(0.1f, true);
    };
    Talmor_ServerActor_World xServer;
    // Starts at a value that is not zero, so a result of zero shows that the call wrote it.
    Kelto_Vector_3 xMotion(7.0f, 7.0f, 7.0f);
    Frame(0.1f);
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVST_ACTOR, xMotion));
    EXPECT_FLOAT_EQ(xMotion.Magnitude(), 0.0f) << "standing still";

    m_pxActor->SetMoveSpeed(1);
    // Three seconds. The blend to Walk needs just the first tenth; the rest lets the tweens finish
    // and takes the one-second walk through its loop, which must not disturb the motion.
    for (u32 u = 0; u < 30; ++u)
        AnimatedFrame();
    ASSERT_EQ(m_pxHandler->GetSpeedBlend().m_iUpper, 1);
    ASSERT_FLOAT_EQ(m_pxHandler->GetSpeedBlend().m_fWeight, 1.0f);
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVST_ACTOR, xMotion));
    EXPECT_NEAR(xMotion.x, 0.0f, 1e-4f);
    EXPECT_NEAR(xMotion.y, 0.0f, 1e-4f);
    // The motion is a speed: 1.5 metres in one second gives 1.5, not the 0.15 metres covered in a
    // single frame of 0.1 seconds.
    EXPECT_NEAR(xMotion.z, 1.5f, 1e-3f);

    m_pxActor->SetMoveSpeed(0);
    for (u32 u = 0; u < 30; ++u)
        AnimatedFrame();
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVST_ACTOR, xMotion));
    EXPECT_NEAR(xMotion.Magnitude(), 0.0f, 1e-4f) << "stopped again";
}

TEST_F(VertebrateStatesTest, TheActorsOwnFrameAdvancesAndPlacesItsAnimationSoItsWalkCarriesTheServerActor)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    // Actor and handler must share one animation; otherwise the actor's update could advance one
    // while the root motion was read from another.
    EXPECT_EQ(m_pxActor->GetAnimation(), m_pxHandler->GetAnimation());
    // The same walk as above: the root 1.5 m along z in its one second.
    Kelto_HierarchyAnim* pxWalk = nullptr;
    ASSERT_TRUE(Kelto_Animation_System::GetOrCreateHierarchyAnim("vertebrate_states_ownwalk", pxWalk));
    pxWalk->Initialise(4, 1.0f, true);
    for (s32 t = 0; t < 5; ++t)
    {
        const bool bRoot = t == 4;
        pxWalk->GetBoneAnim(t)->Initialise(2, false);
        pxWalk->SetKeyFrame(Kelto_Vector_3(bRoot ? 0.0f : 0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxWalk->SetKeyFrame(Kelto_Vector_3(bRoot ? 0.0f : 0.5f, 0.0f, bRoot ? 1.5f : 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f,
                            1, t);
    }
    ASSERT_TRUE(pxWalk->MakeCompressedKeyFrames());
    for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        if (u % (u32)TALMOR_MOVESPEED_END != 0)
            m_apxEntries[u]->m_uAnimationHash = pxWalk->GetHashID();
    Kelto_Matrix_3x3 xFacing;
    xFacing.SetIdentity();
    // Away from the origin in x and z, so an animation that was never placed would fail the
    // position checks below.
    const Kelto_Vector_3 xAt(3.0f, 0.0f, -7.0f);
    m_pxActor->SetTransform(xAt, xFacing);

    // Only the actor's own frame runs: nothing else advances the animation. One capture keeps the
    // missing weapon's asserts out of the output for the whole walk.
    Kelto_TestAssertCapture xAsserts;
    auto ActorFrame = [this] {
        m_xClock.StepFrames(1, 0.1f);
        m_pxActor->Update();
    };
    Talmor_ServerActor_World xServer;
    Kelto_Vector_3 xMotion;
    m_pxActor->SetMoveSpeed(1);
    for (u32 u = 0; u < 30; ++u)
        ActorFrame();
    ASSERT_EQ(m_pxHandler->GetSpeedBlend().m_iUpper, 1);
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVST_ACTOR, xMotion));
    EXPECT_NEAR(xMotion.z, 1.5f, 1e-3f) << "walking";
    EXPECT_NEAR(xMotion.x, 0.0f, 1e-4f);
    // After three seconds of walking the animation is still where the actor was put. The root's
    // travel is reported for the server actor and not added to the position of the animation.
    const Kelto_Vector_3 xPlaced = m_pxHandler->GetAnimation()->GetPosition();
    EXPECT_FLOAT_EQ(xPlaced.x, xAt.x);
    EXPECT_FLOAT_EQ(xPlaced.z, xAt.z);

    m_pxActor->SetMoveSpeed(0);
    for (u32 u = 0; u < 30; ++u)
        ActorFrame();
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVST_ACTOR, xMotion));
    EXPECT_NEAR(xMotion.Magnitude(), 0.0f, 1e-4f) << "stopped again";
}

TEST_F(VertebrateStatesTest, TheSkinElementsTheBlueprintListsAreSwitchedOff)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    Kelto_Animation* pxAnimation = m_pxHandler->GetAnimation();
    // All four elements start switched on, so any found off was switched off by the call that
    // follows.
    pxAnimation->SetSkinElements(new u8[4]{1, 1, 1, 1}, 4);
    m_pxHandler->DisableBlueprintSkinElements();
    // The blueprint lists 2, -1 and 0, so elements 0 and 2 go off while 1 and 3 stay on. The -1
    // comes between two valid entries, which shows that it is passed over and does not end the
    // list.
    const bool abEnabled[4] = {false, true, false, true};
    for (s32 i = 0; i < 4; ++i)
        EXPECT_EQ(pxAnimation->IsSkinElementEnabled(i), abEnabled[i]) << "element " << i << " (a negative entry names none)";
}
