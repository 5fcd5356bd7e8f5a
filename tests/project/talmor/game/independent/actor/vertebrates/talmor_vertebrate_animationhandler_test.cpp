// The human animation handler's rules as tables (speed layers, blend regions, transitions, turn
// weights, move and aiming states, stance tweens, ragdoll settings, moods, inverse kinematics),
// and its skins over real skins of the skin set.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_euleryaw.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
typedef Talmor_Vertebrate_AnimationHandler VH;
const f32 fVHT_PI = 3.14159265f;

// A blend-regions entry of the given regions: angle points and a tween arc each.
struct VertebrateTestRegion
{
    // Angles in radians, in rising order. Neighbouring points make an interval, so three points
    // give intervals 0 and 1.
    std::vector<f32> afPoints;
    f32 fTweenStart;
    f32 fTweenEnd;
};

// The caller owns the entry that is returned; the tests put it in a unique_ptr. Regions keep the
// order of the list, so their indices can be used directly in the expected values.
Talmor_Actor_AnimStateData_BlendRegions* VertebrateMakeRegions(const std::vector<VertebrateTestRegion>& axRegions)
{
    auto* pxEntry = new Talmor_Actor_AnimStateData_BlendRegions;
    for (const VertebrateTestRegion& xSource : axRegions)
    {
        auto* pxRegion = new Talmor_Actor_AnimStateData_BlendRegion(pxEntry);
        pxRegion->m_fTweenStartAngle = xSource.fTweenStart;
        pxRegion->m_fTweenEndAngle = xSource.fTweenEnd;
        pxRegion->m_uNumAnims = static_cast<u32>(xSource.afPoints.size());
        for (u32 u = 0; u < pxRegion->m_uNumAnims; ++u)
            pxRegion->m_afAnimAngles[u] = xSource.afPoints[u];
        // The count is used as the index first and raised afterwards, so it is right after every
        // region.
        pxEntry->m_apxRegions[pxEntry->m_uNumBlendRegions++] = pxRegion;
    }
    return pxEntry;
}
} // namespace

TEST(VertebrateAnimationHandler, SpeedBlendWalksTheLayersAtTheTableRates)
{
    struct Case
    {
        const char* szName;
        // The lower layer, the upper layer and the weight between them. The layers are 0 Idle, 1
        // Walk, 2 Run and 3 Sprint, and a weight of 1 means the upper layer alone.
        VH::SpeedBlend xStart;
        // In order: the wanted layer, the frame time in seconds, then the switches for snapping,
        // stopping, AI and firing.
        VH::SpeedBlendInputs xInputs;
        s32 iLower, iUpper;
        f32 fWeight;
    };
    // A step is the rate times the frame time: Walk towards Idle at 4 for 0.01 s takes 0.5 to
    // 0.46, and stopping at 16 takes it to 0.34. When a pair is used up the rest of the frame goes
    // to the next pair. A wanted layer above Idle ends as the upper one of its pair at weight 1,
    // so Run ends on Walk-Run at 1 and not on Run-Sprint at 0.
    const Case axCases[] = {
        // Idle to Run inside one frame with time to spare: through Walk, stopping on Walk-Run at 1.
        {"idle to run", {0, 1, 0.0f}, {2, 1.0f, false, false, false, false}, 1, 2, 1.0f},
        {"snap up", {0, 1, 0.3f}, {3, 0.01f, true, false, false, false}, 2, 3, 1.0f},
        {"snap down", {2, 3, 0.7f}, {0, 0.01f, true, false, false, false}, 0, 1, 0.0f},
        // Walk towards Idle: the default rate 4, the stopping rate 16, the firing rate from Run 10.
        {"walk to idle", {0, 1, 0.5f}, {0, 0.01f, false, false, false, false}, 0, 1, 0.46f},
        {"walk to idle stopping", {0, 1, 0.5f}, {0, 0.01f, false, true, false, false}, 0, 1, 0.34f},
        {"run to idle firing", {1, 2, 0.5f}, {0, 0.01f, false, false, false, true}, 1, 2, 0.4f},
        {"run to idle default", {1, 2, 0.5f}, {0, 0.01f, false, false, false, false}, 1, 2, 0.46f},
        // The AI tables: Idle towards Walk 2.5, towards Sprint firing 2, stopping from Walk 16.
        {"ai idle to walk", {0, 1, 0.0f}, {1, 0.1f, false, false, true, false}, 0, 1, 0.25f},
        {"ai idle to sprint firing", {0, 1, 0.0f}, {3, 0.1f, false, false, true, true}, 0, 1, 0.2f},
        {"ai walk to idle stopping", {0, 1, 0.5f}, {0, 0.01f, false, true, true, false}, 0, 1, 0.34f},
        {"ai walk to idle default", {0, 1, 0.5f}, {0, 0.01f, false, false, true, false}, 0, 1, 0.475f},
        // Run down to Idle in one long frame: two layer pairs, ending on the lower at 0.
        {"run to idle in one frame", {1, 2, 1.0f}, {0, 1.0f, false, false, false, false}, 0, 1, 0.0f},
        {"no time", {1, 2, 0.5f}, {3, 0.0f, false, false, false, false}, 1, 2, 0.5f},
        {"at the target", {1, 2, 1.0f}, {2, 0.5f, false, false, false, false}, 1, 2, 1.0f},
    };
    for (const Case& c : axCases)
    {
        // A copy, because the step changes the blend in place and the table is constant.
        VH::SpeedBlend x = c.xStart;
        VH::StepSpeedBlend(x, c.xInputs);
        EXPECT_EQ(x.m_iLower, c.iLower) << c.szName;
        EXPECT_EQ(x.m_iUpper, c.iUpper) << c.szName;
        EXPECT_NEAR(x.m_fWeight, c.fWeight, 1e-5f) << c.szName;
    }
}

TEST(VertebrateAnimationHandler, RegionSearchTakesTheEndPointsAndReportsBadEntries)
{
    // A quarter turn. All the angles below are written as multiples of it, so the shared end
    // points of the two regions are built from the same value.
    const f32 h = 0.5f * fVHT_PI;
    // Front half from 0 to pi, back half from pi round to 0 (2pi); tween arcs near each start.
    std::unique_ptr<Talmor_Actor_AnimStateData_BlendRegions> pxEntry(VertebrateMakeRegions(
        {{{0.0f, h, 2.0f * h}, 0.0f, 0.2f}, {{2.0f * h, 3.0f * h, 4.0f * h}, 2.0f * h, 2.0f * h + 0.2f}}));
    struct Case
    {
        // The angle asked for, in radians. It may be negative or lie on a border.
        f32 fAngle;
        u32 uFound;
        // The interval is the index of the angle point below the angle, and the fraction is how
        // far it has come towards the next point.
        s32 iFirst, iFirstInterval;
        f32 fFirstFraction;
        s32 iSecond;
        bool bSecondInTween;
    };
    // A quarter of pi lies halfway between the points 0 and pi/2, so it is interval 0 at 0.5. A
    // middle point belongs to the interval that starts there: -pi/2 becomes 3pi/2, which is
    // interval 1 at 0. A region's last point has no interval after it and stays in the last one at
    // 1, as pi does in region 0.
    const Case axCases[] = {
        {0.25f * fVHT_PI, 1, 0, 0, 0.5f, -1, false},
        // Exactly on the last point of region 0 and the first of region 1: both hold it.
        {fVHT_PI, 2, 0, 1, 1.0f, 1, true},
        // Zero is region 0's first point and region 1's last (2pi).
        {0.0f, 2, 0, 0, 0.0f, 1, false},
        // A negative angle is brought round the circle.
        {-0.5f * fVHT_PI, 1, 1, 1, 0.0f, -1, false},
    };
    for (const Case& c : axCases)
    {
        // Two slots, as an angle on a border can lie in two regions. A slot that was not used must
        // read region -1, so the array is made afresh for each case and nothing is carried over
        // from the one before.
        VH::RegionFound axFound[2];
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(VH::FindRegions(*pxEntry, c.fAngle, 0, -1, axFound, 7), c.uFound) << c.fAngle;
        EXPECT_EQ(xAsserts.Count(), 0u) << c.fAngle;
        EXPECT_EQ(axFound[0].m_iRegion, c.iFirst) << c.fAngle;
        EXPECT_EQ(axFound[0].m_iInterval, c.iFirstInterval) << c.fAngle;
        EXPECT_NEAR(axFound[0].m_fFraction, c.fFirstFraction, 1e-5f) << c.fAngle;
        EXPECT_EQ(axFound[1].m_iRegion, c.iSecond) << c.fAngle;
        EXPECT_EQ(axFound[1].m_bInTween, c.bSecondInTween) << c.fAngle;
        // Region 0 was passed as the current one, so the mark belongs to it alone. The negative
        // angle finds region 1, which is not marked.
        EXPECT_EQ(axFound[0].m_bCurrent, c.iFirst == 0) << c.fAngle;
    }

    // Two tween regions and an angle in no region are both reported.
    std::unique_ptr<Talmor_Actor_AnimStateData_BlendRegions> pxBad(
        VertebrateMakeRegions({{{0.0f, h}, 0.0f, h}, {{0.0f, h}, 0.0f, h}}));
    VH::RegionFound axFound[2];
    {
        Kelto_TestAssertCapture xAsserts;
        // 0.1 lies in both regions and in both tween arcs. The search still fills both slots and
        // answers 2 after its report, so an entry with this error does not stop it.
        EXPECT_EQ(VH::FindRegions(*pxBad, 0.1f, -1, -1, axFound, 7), 2u);
        EXPECT_TRUE(xAsserts.Has("Can't be in two tween regions at one, error in movement template blueprint"));
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // Both regions end at pi/2, so 3pi/2 lies in neither. The report gives the angle in
        // degrees and names the entity by the 7 that was passed in.
        EXPECT_EQ(VH::FindRegions(*pxBad, 1.5f * fVHT_PI, -1, -1, axFound, 7), 0u);
        EXPECT_TRUE(xAsserts.Has("Blended Anim Movement Blueprint not set up correctly for entity 7 we have 0 valid "
                                 "regions at angle 270"));
    }
}

TEST(VertebrateAnimationHandler, TransitionRegionAndKey)
{
    // The slots are filled by hand, so the choice is tested apart from the search.
    VH::RegionFound axFound[2];
    axFound[0].m_iRegion = 0;
    axFound[0].m_iInterval = 1;
    axFound[1].m_iRegion = 1;
    axFound[1].m_iInterval = 0;
    // Neither tween arc: the first, or in the keep-region mode the current one.
    EXPECT_EQ(VH::PickTransitionRegion(axFound, 2, false, 1, nullptr), 0);
    // Set to a value that no interval has, so the 0 checked below must have been written by the
    // call. The other calls pass null, which is allowed when the interval is not wanted.
    s32 iInterval = -1;
    EXPECT_EQ(VH::PickTransitionRegion(axFound, 2, true, 1, &iInterval), 1);
    EXPECT_EQ(iInterval, 0);
    // A region whose tween arc holds the angle comes before everything else, even before the
    // current region 0 in the keep-region mode.
    axFound[1].m_bInTween = true;
    EXPECT_EQ(VH::PickTransitionRegion(axFound, 2, true, 0, nullptr), 1);
    // With nothing found the answer is -1, although the slots still hold regions. The count
    // decides and not what is in the array.
    EXPECT_EQ(VH::PickTransitionRegion(axFound, 0, false, 0, nullptr), -1);

    char szKey[64];
    // Regions and animations count from 0 in the code and from 1 with two digits in the key:
    // region 1 becomes 02 and animation 0 becomes 01. The last argument adds the ".High" ending.
    VH::BuildTransitionKey(szKey, sizeof szKey, TALMOR_MOVESPEED_MEDIUM, 1, 0, false);
    EXPECT_STREQ(szKey, "intoMediumRegion02Anim01");
    VH::BuildTransitionKey(szKey, sizeof szKey, TALMOR_MOVESPEED_MEDIUM, 1, 0, true);
    EXPECT_STREQ(szKey, "intoMediumRegion02Anim01.High");
    // With -1 for both, the region and animation parts are left out and only the speed remains.
    VH::BuildTransitionKey(szKey, sizeof szKey, TALMOR_MOVESPEED_FAST, -1, -1, false);
    EXPECT_STREQ(szKey, "intoFast");
}

TEST(VertebrateAnimationHandler, TurnWeightsFollowTheHeadingBeyondATenthOfPiPerSecond)
{
    struct Case
    {
        // The cases lie a tenth on either side of the threshold of 0.1 pi, once for each
        // direction.
        f32 fOmega; // radians per second
        f32 fLeft, fRight;
    };
    const f32 dt = 0.1f;
    // The weights move by 3 per second: in 0.1 s that is 0.3, from 0.5 up to 0.8 or down to 0.2.
    // One side rises at most; the other falls at the same rate.
    const Case axCases[] = {
        {0.11f * fVHT_PI, 0.2f, 0.8f},  // turning towards positive: right rises
        {-0.11f * fVHT_PI, 0.8f, 0.2f}, // and the other way
        {0.09f * fVHT_PI, 0.2f, 0.2f},  // below the threshold both fall
        {-0.09f * fVHT_PI, 0.2f, 0.2f},
    };
    for (const Case& c : axCases)
    {
        VH::TurnWeights x;
        // A heading other than 0, so that a step which used the heading itself instead of its
        // change would fail.
        x.m_fPreviousHeading = 1.0f;
        x.m_fLeft = 0.5f;
        x.m_fRight = 0.5f;
        VH::StepTurnWeights(x, 1.0f + c.fOmega * dt, dt);
        EXPECT_NEAR(x.m_fLeft, c.fLeft, 1e-5f) << c.fOmega;
        EXPECT_NEAR(x.m_fRight, c.fRight, 1e-5f) << c.fOmega;
        EXPECT_FLOAT_EQ(x.m_fPreviousHeading, 1.0f + c.fOmega * dt);
    }
    // Clamped at the ends; no time, no change.
    VH::TurnWeights x;
    // The next step turns strongly towards negative, so left would reach 0.9 + 0.3 = 1.2 and is
    // held at 1, while right is held at 0.
    x.m_fLeft = 0.9f;
    VH::StepTurnWeights(x, -1.0f, 0.1f);
    EXPECT_FLOAT_EQ(x.m_fLeft, 1.0f);
    EXPECT_FLOAT_EQ(x.m_fRight, 0.0f);
    // The frame is too short to divide by. The previous heading stays at -1 and is not moved to 2,
    // so the turn is not lost: the next frame of a usable length measures all of it.
    VH::StepTurnWeights(x, 2.0f, 0.00005f);
    EXPECT_FLOAT_EQ(x.m_fPreviousHeading, -1.0f);

    // The move angle stays in (-2pi, 0].
    EXPECT_FLOAT_EQ(VH::GetMoveAngleOfDirection(0.0f, 1.0f), 0.0f);
    EXPECT_NEAR(VH::GetMoveAngleOfDirection(1.0f, 0.0f), -1.5f * fVHT_PI, 1e-5f);
    EXPECT_NEAR(VH::GetMoveAngleOfDirection(-1.0f, 0.0f), -0.5f * fVHT_PI, 1e-5f);
}

TEST(VertebrateHandlerRules, ATorsoReactionTurnsRoundOnlyForTheBodyPartTypesTenToTwelve)
{
    // Location: its body-part type (the actor's hit region).
    const struct
    {
        // An index into the actor's hit locations, which are not in the order of their types. The
        // rule therefore has to look the type up and cannot compare the location itself: location
        // 3 has type 9 and does not reverse, while 2 has type 12 and does.
        s32 iLocation;
        bool bReverses;
    } axCases[] = {
        {1, true},   // 11
        {32, true},  // 11
        {0, true},   // 12
        {2, true},   // 12
        {36, true},  // 12
        {3, false},  // 9, the torso's own type
        {30, false}, // 9
        {9, false},  // 8, the head
        {5, false},  // 6, an arm
        {15, false}, // 2, a leg
        {200, false}, // 13, past the locations
        {-1, false},
    };
    // Locations outside the table, 200 and -1, are asked too. They must answer false and must not
    // be used to read past it.
    for (const auto& xCase : axCases)
        EXPECT_EQ(Talmor_Vertebrate_AnimationHandler::ReversesTorsoReaction(xCase.iLocation), xCase.bReverses)
            << xCase.iLocation;
}

TEST(VertebrateHandlerRules, TheKeptBodyYawIsTheYawOfEachOrientationAskedBitForBit)
{
    // A NaN is not equal to itself, so a kept answer compared with plain == would not recognise
    // the same NaN again. The result has to be right either way.
    const f32 fNaN = std::nanf("");
    // Builds a turn about the y axis. The pairs used with it, 0.6 with 0.8 and 0.28 with 0.96, are
    // sines and cosines of real angles because their squares add up to 1.
    const auto Yawed = [](f32 fSin, f32 fCos) {
        return Kelto_Matrix_3x3(fCos, 0.0f, fSin, 0.0f, 1.0f, 0.0f, -fSin, 0.0f, fCos);
    };
    // In order through one kept answer: each step changes what the one before asked of.
    const struct
    {
        const char* szStep;
        // The pairs of plus and minus zero matter most. The two compare as equal, yet atan2 gives
        // +pi for one and -pi for the other when facing behind, so a keeper that asks only whether
        // the elements are equal would return the wrong sign.
        Kelto_Matrix_3x3 xOrientation;
    } aSteps[] = {
        {"a yawed body", Yawed(0.6f, 0.8f)},
        {"the same again", Yawed(0.6f, 0.8f)},
        {"another sine", Yawed(0.28f, 0.96f)},
        {"another cosine", Yawed(0.28f, -0.96f)},
        {"facing ahead, plus zero", Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f)},
        {"facing ahead, minus zero", Kelto_Matrix_3x3(1.0f, 0.0f, -0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f)},
        {"facing behind, minus zero", Kelto_Matrix_3x3(-1.0f, 0.0f, -0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f)},
        {"an element the yaw never reads", Kelto_Matrix_3x3(-1.0f, 0.0f, -0.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, -1.0f)},
        {"pitched up to the limit", Kelto_Matrix_3x3(1.0f, 0.3f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.7f, 0.0f)},
        {"the limit, another e12", Kelto_Matrix_3x3(1.0f, -0.3f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.7f, 0.0f)},
        {"the limit, another e32", Kelto_Matrix_3x3(1.0f, -0.3f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, -0.7f, 0.0f)},
        {"pitched down to the limit", Kelto_Matrix_3x3(0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.8f, 0.0f, 0.0f)},
        {"the lower limit, another e31", Kelto_Matrix_3x3(0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -0.8f, 0.0f, 0.0f)},
        {"the lower limit, another e11", Kelto_Matrix_3x3(-0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -0.8f, 0.0f, 0.0f)},
        {"a NaN", Yawed(fNaN, 0.8f)},
        {"the NaN again", Yawed(fNaN, 0.8f)},
        {"back to the first", Yawed(0.6f, 0.8f)},
    };
    // One keeper for all the steps, since the order is what is tested: a stale answer from one
    // step would show up in the next.
    VH::KnownYaw xKept;
    for (const auto& c : aSteps)
    {
        const f32 fKept = xKept.Get(c.xOrientation);
        const f32 fFresh = Kelto_Maths::EulerYawOf(c.xOrientation);
        // The bits are compared and not the values. EXPECT_EQ on floats would accept -0 for +0 and
        // would refuse a NaN that is the same as the fresh one.
        EXPECT_EQ(std::memcmp(&fKept, &fFresh, sizeof(f32)), 0) << c.szStep << ": " << fKept << " for " << fFresh;
    }
}

TEST(VertebrateAnimationHandler, MoveAndAimingStatesAsTables)
{
    struct MoveCase
    {
        const char* szName;
        VH::MoveStateInputs x;
        u32 uState;
    };
    // The defaults describe a standing player who does nothing special. Each row below names only
    // what differs from this.
    VH::MoveStateInputs xStand;
    // Works on a copy, so a change made for one row cannot leak into the next. The parameter is
    // auto because each row passes a lambda of its own type.
    auto With = [&](auto fnChange) {
        VH::MoveStateInputs x = xStand;
        fnChange(x);
        return x;
    };
    // Stance 0 is crouched, 1 prone and 3 incapacitated, and the rows with several inputs show
    // which one wins: incapacitated comes before carrying a body. A crouch is high only when the
    // actor is still and there is room; without room the state bits decide, 2 for high and 1 for
    // low. Cover sides 13 and 2 face right and left, and side 0 is plain cover.
    const MoveCase axMoves[] = {
        {"stand", xStand, TALMOR_MOVESTATE_STAND},
        {"incapacitated", With([](auto& x) { x.m_uStance = 3; x.m_bCarryingBody = true; }), TALMOR_MOVESTATE_INCAPACITATED},
        {"carrying", With([](auto& x) { x.m_bCarryingBody = true; }), TALMOR_MOVESTATE_CARRYINGBODY},
        {"carried", With([](auto& x) { x.m_bBeingCarried = true; }), TALMOR_MOVESTATE_BEINGCARRIED},
        {"crouch moving", With([](auto& x) { x.m_uStance = 0; x.m_iWantedSpeed = 1; x.m_bHighCrouchFits = true; }),
         TALMOR_MOVESTATE_CROUCH},
        {"crouch high", With([](auto& x) { x.m_uStance = 0; x.m_bHighCrouchFits = true; }), TALMOR_MOVESTATE_CROUCHHIGH},
        {"crouch no room, state bits 2",
         With([](auto& x) { x.m_uStance = 0; x.m_uStateBits = 2; }), TALMOR_MOVESTATE_CROUCHHIGH},
        {"crouch no room", With([](auto& x) { x.m_uStance = 0; x.m_uStateBits = 1; }), TALMOR_MOVESTATE_CROUCH},
        {"emerging no room", With([](auto& x) { x.m_bHasMovementState = true; x.m_bEmerging = true; x.m_uStateBits = 2; }),
         TALMOR_MOVESTATE_CROUCH},
        {"prone", With([](auto& x) { x.m_uStance = 1; }), TALMOR_MOVESTATE_PRONE},
        {"ai patrol", With([](auto& x) { x.m_bAI = true; x.m_iWantedSpeed = 1; }), TALMOR_MOVESTATE_PATROL},
        {"ai running", With([](auto& x) { x.m_bAI = true; x.m_iWantedSpeed = 2; }), TALMOR_MOVESTATE_STAND},
        {"ai alert", With([](auto& x) { x.m_bAI = true; x.m_uAlertState = 1; }), TALMOR_MOVESTATE_STAND},
        {"ai turret", With([](auto& x) { x.m_bAI = true; x.m_bOnTurret = true; }), TALMOR_MOVESTATE_STAND},
        {"cover right", With([](auto& x) { x.m_bHasMovementState = true; x.m_uCoverSide = 13; }),
         TALMOR_MOVESTATE_COVER_FACERIGHT},
        {"cover left", With([](auto& x) { x.m_bHasMovementState = true; x.m_uCoverSide = 2; }),
         TALMOR_MOVESTATE_COVER_FACELEFT},
        {"cover", With([](auto& x) { x.m_bHasMovementState = true; x.m_uCoverSide = 0; }), TALMOR_MOVESTATE_COVER},
        {"movement state 8", With([](auto& x) { x.m_bHasMovementState = true; x.m_bMovementState8or9 = true; }),
         TALMOR_MOVESTATE_STAND},
    };
    for (const MoveCase& c : axMoves)
        EXPECT_EQ(VH::ChooseMoveState(c.x), c.uState) << c.szName;

    struct AimCase
    {
        const char* szName;
        VH::AimingStateInputs x;
        u32 uState;
    };
    // As With above, but starting from the defaults of the aiming inputs, which describe a player
    // who does not aim.
    auto Aim = [](auto fnChange) {
        VH::AimingStateInputs x;
        fnChange(x);
        return x;
    };
    // A player's state follows the aiming input, while an AI's also depends on its alert state. At
    // alert 3 it aims even without that input if it stands still, and lowers the weapon when it
    // moves. The behaviour flag and alert 4 keep it low even while aiming. Flinching makes it
    // neutral, but not on a turret, where it stays low.
    const AimCase axAims[] = {
        {"player aiming", Aim([](auto& x) { x.m_bAiming = true; }), TALMOR_AIMINGSTATE_AIM},
        {"player low", Aim([](auto&) {}), TALMOR_AIMINGSTATE_AIMLOW},
        {"player incapacitated special", Aim([](auto& x) { x.m_bIncapacitated = true; x.m_bWeaponSpecialMode = true; }),
         TALMOR_AIMINGSTATE_NEUTRAL},
        {"ai flag 27", Aim([](auto& x) { x.m_bAI = true; x.m_bBehaviourFlag = true; x.m_uAlertState = 3; x.m_bAiming = true; }),
         TALMOR_AIMINGSTATE_AIMLOW},
        {"ai alert 4", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 4; x.m_bAiming = true; }),
         TALMOR_AIMINGSTATE_AIMLOW},
        {"ai alert 2 aiming", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 2; x.m_bAiming = true; }),
         TALMOR_AIMINGSTATE_AIM},
        {"ai alert 2", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 2; }), TALMOR_AIMINGSTATE_AIMLOW},
        {"ai alert 3 still", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 3; }), TALMOR_AIMINGSTATE_AIM},
        {"ai alert 3 moving", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 3; x.m_iWantedSpeed = 2; }),
         TALMOR_AIMINGSTATE_AIMLOW},
        {"ai calm", Aim([](auto& x) { x.m_bAI = true; }), TALMOR_AIMINGSTATE_NEUTRAL},
        {"ai calm turret", Aim([](auto& x) { x.m_bAI = true; x.m_bOnTurret = true; }), TALMOR_AIMINGSTATE_AIMLOW},
        {"ai flinching", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 2; x.m_bAiming = true; x.m_bFlinching = true; }),
         TALMOR_AIMINGSTATE_NEUTRAL},
        {"ai flinching on turret",
         Aim([](auto& x) { x.m_bAI = true; x.m_bOnTurret = true; x.m_bFlinching = true; }), TALMOR_AIMINGSTATE_AIMLOW},
        {"ai incapacitated", Aim([](auto& x) { x.m_bAI = true; x.m_uAlertState = 2; x.m_bAiming = true; x.m_bIncapacitated = true; }),
         TALMOR_AIMINGSTATE_NEUTRAL},
    };
    for (const AimCase& c : axAims)
        EXPECT_EQ(VH::ChooseAimingState(c.x), c.uState) << c.szName;
}

TEST(VertebrateAnimationHandler, StanceTweenChoice)
{
    // The tween times checked here can be console variables, so they are registered first to have
    // their default values.
    VH::RegisterConsoleItems();
    struct Case
    {
        const char* szName;
        // In order: the old and the new move state, whether a move is playing, whether the change
        // is forced, aiming, whether the idle layer is the lower one, and the weight of the layer
        // above it. States 3, 4 and 5 are the cover states.
        VH::StanceTweenInputs x;
        f32 fGroupTween; // -1: no rebuild
        f32 fTween;      // the tween passed on, from 0.2
    };
    // Changing from one cover state to another takes 0.3 s whatever the rest says. Otherwise an
    // actor that aims or is mostly idle takes 0.35 s, and a moving one 0.15 s. With the idle layer
    // below, a weight of 0.4 still counts as idle and 0.6 as moving. During a move or a forced
    // change nothing is rebuilt, and only the tween passed on is shortened, if cover is at either
    // end.
    const Case axCases[] = {
        {"cover to cover", {3, 4, false, false, false, false, 1.0f}, 0.3f, 0.2f},
        {"aiming", {0, 1, false, false, true, false, 1.0f}, 0.35f, 0.2f},
        {"mostly idle", {0, 1, false, false, false, true, 0.4f}, 0.35f, 0.2f},
        {"idle layer but moving", {0, 1, false, false, false, true, 0.6f}, 0.15f, 0.2f},
        {"moving", {0, 1, false, false, false, false, 0.0f}, 0.15f, 0.2f},
        {"move into cover", {0, 3, true, false, false, false, 0.0f}, -1.0f, 0.15f},
        {"move out of cover", {5, 1, true, false, false, false, 0.0f}, -1.0f, 0.15f},
        {"move, no cover", {0, 1, true, false, false, false, 0.0f}, -1.0f, 0.2f},
        {"forced into cover", {0, 3, false, true, false, false, 0.0f}, -1.0f, 0.15f},
    };
    for (const Case& c : axCases)
    {
        // Passed by reference and changed only in the cover cases, so it starts from the same 0.2
        // for each row.
        f32 fTween = 0.2f;
        EXPECT_FLOAT_EQ(VH::ChooseStanceTween(c.x, fTween), c.fGroupTween) << c.szName;
        EXPECT_FLOAT_EQ(fTween, c.fTween) << c.szName;
    }
}

TEST(VertebrateAnimationHandler, RagdollSettings)
{
    // The last switch outranks the one before it: with both set the answer is 10000, the same as
    // with the last alone. The first argument comes back unchanged only when neither is set.
    EXPECT_EQ(VH::ChooseRagdollPriority(10, false, false), 10u);
    EXPECT_EQ(VH::ChooseRagdollPriority(10, true, false), 1000u);
    EXPECT_EQ(VH::ChooseRagdollPriority(10, true, true), 10000u);
    EXPECT_EQ(VH::ChooseRagdollPriority(10, false, true), 10000u);
    // 0.198 is 1.1 * 0.18, and a ratio of 0.5 gives 0.85 * 0.18 = 0.153. The damping does not fade
    // evenly down to nothing: at 0.2 it is already exactly 0.
    EXPECT_NEAR(VH::GetRagdollDamping(1.0f), 0.198f, 1e-6f);
    EXPECT_EQ(VH::GetRagdollDamping(0.2f), 0.0f);
    EXPECT_EQ(VH::GetRagdollDamping(0.0f), 0.0f);
    EXPECT_NEAR(VH::GetRagdollDamping(0.5f), (1.0f - 0.25f + 0.1f) * 0.18f, 1e-6f);
    EXPECT_FLOAT_EQ(VH::fRAGDOLL_VELOCITY_SCALE, 0.3f);
    // From ratio 1 to 0.5 every bone is lifted by 0.5; no change, no lift.
    EXPECT_FLOAT_EQ(VH::GetRagdollFollowLift(1.0f, 0.5f), 0.5f);
    // The lift is the difference between the two ratios, so a ratio that stays the same must give
    // exactly 0 and leave the bones where they are.
    EXPECT_FLOAT_EQ(VH::GetRagdollFollowLift(0.5f, 0.5f), 0.0f);
}

TEST(VertebrateAnimationHandler, MoodsByAlertStateAndFlag27)
{
    struct Case
    {
        u32 uAlert;
        bool bFlag;
        // The mood chosen last time. It matters only with the flag set, because the flagged moods
        // form a sequence and the others do not.
        s32 iLast;
        bool bDone;
        s32 iMood;
    };
    // Without the flag the mood is the alert state, whatever was played before: alert 3 gives 3
    // even after mood 1. With the flag the alert state of 0 is overruled, and any earlier mood
    // other than 2 or 3 starts the sequence at 2.
    const Case axCases[] = {
        {0, false, 4, false, 0}, {1, false, 0, false, 1}, {3, false, 1, true, 3},
        // Flag 27: mood 2 until its animation has ended, then 3, which holds.
        {0, true, 4, false, 2},  {0, true, 2, false, 2}, {0, true, 2, true, 3}, {0, true, 3, false, 3},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(VH::ChooseMood(c.uAlert, c.bFlag, c.iLast, c.bDone), c.iMood)
            << c.uAlert << " " << c.bFlag << " " << c.iLast << " " << c.bDone;
    EXPECT_FLOAT_EQ(VH::fMOOD_TIME, 10.0f);
}

TEST(VertebrateAnimationHandler, InverseKinematicsRunConditions)
{
    struct Case
    {
        const char* szName;
        // In order: the move state now, the one before, then the switches, and last the actor's
        // flag bits. Fields left out in a row keep their defaults, so a row gives only as many as
        // it needs.
        VH::IKInputs x;
        // The two answers are independent. Falling suppresses the legs without a refresh, being
        // incapacitated refreshes without suppressing them, and prone does both.
        bool bRefresh;
        bool bLegsSuppressed;
    };
    // A refresh is due when the actor rises from prone, carrying or incapacitated into standing,
    // either crouch or patrol. Going from prone into cover is not such a change, and neither is
    // standing up from a crouch. Bit 30 alone suppresses the legs; its neighbour 29 shows that the
    // test is for that one bit.
    const Case axCases[] = {
        {"stand from prone", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_PRONE}, true, false},
        {"crouch from carrying", {TALMOR_MOVESTATE_CROUCH, TALMOR_MOVESTATE_CARRYINGBODY}, true, false},
        {"patrol from incapacitated", {TALMOR_MOVESTATE_PATROL, TALMOR_MOVESTATE_INCAPACITATED}, true, false},
        {"crouch high from prone", {TALMOR_MOVESTATE_CROUCHHIGH, TALMOR_MOVESTATE_PRONE}, true, false},
        {"stand from crouch", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_CROUCH}, false, false},
        {"cover from prone", {TALMOR_MOVESTATE_COVER, TALMOR_MOVESTATE_PRONE}, false, false},
        {"prone", {TALMOR_MOVESTATE_PRONE, TALMOR_MOVESTATE_PRONE, false, false, true}, true, true},
        {"incapacitated", {TALMOR_MOVESTATE_INCAPACITATED, TALMOR_MOVESTATE_STAND}, true, false},
        {"carrying", {TALMOR_MOVESTATE_CARRYINGBODY, TALMOR_MOVESTATE_STAND, false, false, false, false, true}, true, true},
        {"forced", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_STAND, true}, true, false},
        {"falling", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_STAND, false, true}, false, true},
        {"turret", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_STAND, false, false, false, true}, false, true},
        {"flag 30", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_STAND, false, false, false, false, false, 1u << 30}, false,
         true},
        {"flag 29 only", {TALMOR_MOVESTATE_STAND, TALMOR_MOVESTATE_STAND, false, false, false, false, false, 1u << 29},
         false, false},
    };
    for (const Case& c : axCases)
    {
        EXPECT_EQ(VH::ShouldRefreshIK(c.x), c.bRefresh) << c.szName;
        EXPECT_EQ(VH::AreLegsSuppressed(c.x), c.bLegsSuppressed) << c.szName;
    }
}

TEST(VertebrateAnimationHandler, ConsoleItemsRegisterWithTheirDefaultsAndRanges)
{
    // The console may already be running because of another test. Only one that was started here
    // is shut down at the end, so the test leaves things as it found them, alone or in a group.
    const bool bOwnConsole = !Kelto_CommandConsole::IsInitialised();
    if (bOwnConsole)
        Kelto_CommandConsole::Initialise();
    VH::RegisterConsoleItems();
    const char16_t* const awszNames[] = {
        u"Animation.IK.RootBoneMaxMovement",         u"Talmor.Actor.CoverChangeTweenTime",
        u"Talmor.Actor.StanceChangeTweenTime_Moving", u"Talmor.Actor.StanceChangeTweenTime_Idle",
        u"Talmor.Actor.RehitFlinchWeight",           u"Talmor.Actor.FlinchWhileFiringWeight",
        u"Animation.Fidget.RestMinTimerOverride",    u"Animation.Fidget.RestMaxTimerOverride",
        u"Animation.BlendRates.Default_IdleTowardsWalk", u"Animation.BlendRates.Default_SprintTowardsRun",
        u"Animation.BlendRates.Firing_RunTowardsIdle",   u"Animation.BlendRates.Firing_SprintTowardsRun",
        u"Animation.BlendRates.AI.Default_WalkTowardsRun", u"Animation.BlendRates.AI.Firing_SprintTowardsWalk",
    };
    // A sample of the names and not the full list. It holds both the player's and the AI's rates
    // and both the default and the firing tables.
    for (const char16_t* wszName : awszNames)
        EXPECT_TRUE(Kelto_CommandConsole::VarExists(wszName));
    // The upward firing entries and the stopping tables have no variable.
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Animation.BlendRates.Firing_IdleTowardsWalk"));
    // Walk towards Idle leads downwards, yet it has no variable either, unlike Run towards Idle in
    // the list above.
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Animation.BlendRates.Firing_WalkTowardsIdle"));
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Animation.BlendRates.Stopping_WalkTowardsIdle"));
    // The indices are the layer it comes from and the layer it goes to, so this is the AI's Walk
    // towards Run. The next one, Idle towards Sprint while firing, is the 2.0 that took the speed
    // blend from 0 to 0.2 in 0.1 s.
    EXPECT_FLOAT_EQ(VH::GetBlendRate(VH::RATES_AI_DEFAULT, 1, 2), 0.5f);
    EXPECT_FLOAT_EQ(VH::GetBlendRate(VH::RATES_AI_FIRING, 0, 3), 2.0f);
    EXPECT_FLOAT_EQ(VH::GetFlinchWhileFiringWeight(), 0.15f);
    EXPECT_FLOAT_EQ(VH::GetIKRootBoneMaxMovement(), 0.5f);
    // Out of range is refused and the value kept.
    EXPECT_FALSE(Kelto_CommandConsole::SetVar_Float("Animation.BlendRates.AI.Default_WalkTowardsRun", 40.0f));
    EXPECT_FLOAT_EQ(VH::GetBlendRate(VH::RATES_AI_DEFAULT, 1, 2), 0.5f);
    EXPECT_FALSE(Kelto_CommandConsole::SetVar_Float("Talmor.Actor.FlinchWhileFiringWeight", 0.01f));
    EXPECT_FLOAT_EQ(VH::GetFlinchWhileFiringWeight(), 0.15f);
    if (bOwnConsole)
        Kelto_CommandConsole::Shutdown();
}

TEST(VertebrateAnimationHandler, SkinsOfAnotherBoneCountAreSkippedAndMissingOnesReported)
{
    // The number is the bone count. Body and head match at 5 and can share an animation; the short
    // one with 3 cannot.
    Kelto_TestAnimationSkin("vertebrate_test_body", 5);
    Kelto_TestAnimationSkin("vertebrate_test_head", 5);
    Kelto_TestAnimationSkin("vertebrate_test_short", 3);
    const u32 uBody = Kelto_GetHashID("vertebrate_test_body");
    {
        // The handler is made without an actor, so everything checked here comes from the skins
        // alone.
        VH xHandler(nullptr);
        Kelto_TestAssertCapture xAsserts;
        xHandler.SetupSkinsFrom(uBody, Kelto_GetHashID("vertebrate_test_short"));
        ASSERT_NE(xHandler.GetAnimation(), nullptr);
        EXPECT_EQ(xHandler.GetAnimation()->GetSkinHashID(0), uBody);
        // The mismatched skin is dropped quietly: slot 1 is empty and nothing is reported. The
        // handler still remembers the hash it was given, so GetSkinHash does not tell whether a
        // skin is in use.
        EXPECT_EQ(xHandler.GetAnimation()->GetSkin(1), nullptr);
        EXPECT_EQ(xAsserts.Count(), 0u);
        EXPECT_EQ(xHandler.GetSkinHash(1), Kelto_GetHashID("vertebrate_test_short"));
    }
    {
        VH xHandler(nullptr);
        xHandler.SetupSkinsFrom(uBody, Kelto_GetHashID("vertebrate_test_head"));
        EXPECT_EQ(xHandler.GetAnimation()->GetSkinHashID(1), Kelto_GetHashID("vertebrate_test_head"));
    }
    {
        VH xHandler(nullptr);
        Kelto_TestAssertCapture xAsserts;
        // A skin that does not exist is reported, unlike one that does not fit. The body still
        // gets its animation without it.
        xHandler.SetupSkinsFrom(uBody, 0x12345678);
        EXPECT_TRUE(xAsserts.Has("Failed to find skin with hash 12345678."));
        EXPECT_EQ(xHandler.GetAnimation()->GetSkin(1), nullptr);
    }
    {
        // Without its body skin an actor gets no animation, and the report names the skin.
        VH xHandler(nullptr);
        Kelto_TestAssertCapture xAsserts;
        // The head exists and would be usable, but without the body there is nothing to build the
        // animation on. The hash is reported with eight hex digits, including the leading zero.
        xHandler.SetupSkinsFrom(0x0BAD5EED, Kelto_GetHashID("vertebrate_test_head"));
        EXPECT_EQ(xHandler.GetAnimation(), nullptr);
        EXPECT_TRUE(xAsserts.Has("Failed to find skin with hash 0bad5eed."));
        EXPECT_EQ(xHandler.GetSkinHash(0), 0x0BAD5EEDu);
        // A handler without an animation counts as finished, so whoever waits for the region
        // animation does not wait for ever. The calls below must likewise do nothing instead of
        // reaching through the null animation.
        EXPECT_TRUE(xHandler.IsRegionAnimationFinished());
        EXPECT_EQ(xHandler.GetCurrentAnimStateData(), nullptr);
        xHandler.PauseStateAnimations();
        xHandler.ResumeStateAnimations();
    }
}

namespace
{
const u32 uVHT_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVHT_BP = 0xAB000192;
const u32 uVHT_ACTOR = 4192;

// Each test gets one client actor with a GUID, a skin and a stagger time from its blueprint, but
// without an animation handler. A test calls CreateAnimations itself, since some check what
// happens before that.
class VertebrateActorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin("vertebrate_actor_skin", 4);
        TestParam xStagger{VH::uSTAGGER_TIME_KEY, 0, 1, 0, ""};
        const f32 fStagger = 1.25f;
        // The parameter stores a raw 32-bit word, so the float's bits are copied into it: 1.25
        // becomes 0x3FA00000. An ordinary assignment would convert the number and store 1.
        std::memcpy(&xStagger.uWord, &fStagger, 4);
        // The second blueprint has no parameters. The skinless twin uses it to get a handler that
        // finds no body skin.
        LoadTestBody(WriteTestBody(1, false, {{uVHT_BP_TYPE, {{uVHT_BP, uVHT_BP, 0,
                                                                {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_actor_skin")),
                                                                 xStagger}},
                                                              {0xAB000193, 0xAB000193, 0, {}}}}}),
                     false);
        // The lists may already exist from another test. The flag keeps TearDown from shutting
        // down a system that was not started here.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::SetPendingCreationGuid(uVHT_ACTOR);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetBlueprintTypeHash(uVHT_BP_TYPE);
        m_pxActor->SetBlueprintHash(uVHT_BP);
    }
    void TearDown() override
    {
        // A test that destroys the actor itself sets the pointer to null, and then there is
        // nothing left to do here.
        if (m_pxActor)
        {
            // The shutdown releases the handler's animation and must come before the delete, while
            // the entity is still whole.
            m_pxActor->PreDestructionShutdown();
            delete m_pxActor;
        }
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        // The blueprints go last, after the actor that refers to them by hash has been destroyed.
        Kelto_Blueprint_System::Reset();
    }
    bool m_bOwnLists = false;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
};
} // namespace

TEST_F(VertebrateActorTest, TheActorMakesItsHandlerWithSkinRigFidgetAndMoodGroupAndShutsItDown)
{
    m_pxActor->CreateAnimations();
    Talmor_Vertebrate_AnimationHandler* pxHandler = m_pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    ASSERT_NE(pxHandler->GetAnimation(), nullptr);
    EXPECT_EQ(pxHandler->GetAnimation()->GetSkinHashID(0), Kelto_GetHashID("vertebrate_actor_skin"));
    EXPECT_EQ(pxHandler->GetAnimation()->GetEntityGuid(), uVHT_ACTOR);
    EXPECT_NE(pxHandler->GetBodyRig(), nullptr);
    EXPECT_NE(pxHandler->GetFidgetAnimHandler(), nullptr);
    EXPECT_NE(pxHandler->GetStatesGroupHash(), 0u);
    EXPECT_EQ(pxHandler->GetMoodGroupHash(), VH::uMOOD_GROUP_HASH);
    EXPECT_NE(pxHandler->GetAnimation()->GetControllerGroup(VH::uMOOD_GROUP_HASH), nullptr);
    // The 1.25 written as bits in SetUp, read back through the blueprint. This shows that the
    // handler takes the time from there and not from a default.
    EXPECT_FLOAT_EQ(pxHandler->GetStaggerTime(), 1.25f);
    // A second creation keeps the handler.
    m_pxActor->CreateAnimations();
    EXPECT_EQ(m_pxActor->GetAnimationHandler(), pxHandler);

    m_pxActor->PreDestructionShutdown();
    // The handler object outlives the shutdown and only gives up what it holds, so the pointer may
    // still be read here. After the delete below it may not.
    EXPECT_EQ(pxHandler->GetAnimation(), nullptr);
    EXPECT_EQ(pxHandler->GetBodyRig(), nullptr);
    EXPECT_EQ(pxHandler->GetFidgetAnimHandler(), nullptr);
    EXPECT_EQ(pxHandler->GetSkinHash(0), 0u);
    delete m_pxActor;
    // Keeps TearDown from shutting down and deleting the same actor a second time.
    m_pxActor = nullptr;
}

// A twin made dead lies in the pose its appearance names; the default appearance names one that no
// generated level holds, and every soldier's twin made at a match's last deaths asked for it.
TEST_F(VertebrateActorTest, ADeadPoseTheLevelDoesNotHoldLeavesTheBodyAsItIsWithoutAReport)
{
    m_pxActor->CreateAnimations();
    Talmor_Vertebrate_AnimationHandler* pxHandler = m_pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    // If some other test had loaded this animation, the call below would succeed and prove nothing
    // about a missing one.
    ASSERT_EQ(Kelto_Animation_System::FindHierarchyAnim(0xC54190CBu), nullptr);
    Kelto_TestAssertCapture xAsserts;
    pxHandler->CreateDeadPoseAnimation(0xC54190CBu);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(VertebrateActorTest, APausedGameChangesNothingAndTheStaggerCountRunsOutWithItsTimer)
{
    Kelto_TestClock xClock;
    // Sets the frame time to an eighth of a second. That is exact in binary, so repeated
    // subtraction reaches 0 without a remainder.
    xClock.StepFrames(1, 0.125f);
    m_pxActor->CreateAnimations();
    Talmor_Vertebrate_AnimationHandler* pxHandler = m_pxActor->GetAnimationHandler();
    ASSERT_NE(pxHandler, nullptr);
    pxHandler->AddStagger();
    // The second call raises the count but only sets the timer again: it reads 1.25 and not 2.5.
    pxHandler->AddStagger();
    EXPECT_EQ(pxHandler->GetStaggerCount(), 2u);
    EXPECT_FLOAT_EQ(pxHandler->GetStaggerTimer(), 1.25f);

    const f32 fScale = Kelto_Timers::GetGameTimeScale();
    // A time scale of 0 is how the game is paused. Update must then return before it sets its flag
    // or takes anything off the timer.
    Kelto_Timers::SetGameTimeScale(0.0f);
    pxHandler->Update();
    EXPECT_EQ(pxHandler->GetHandlerFlags() & Talmor_Actor_AnimationHandler::HANDLER_FLAG_UPDATED, 0u);
    EXPECT_FLOAT_EQ(pxHandler->GetStaggerTimer(), 1.25f);
    // Restored before the countdown, which needs running time, and so that later tests do not
    // inherit a paused game.
    Kelto_Timers::SetGameTimeScale(fScale);

    // Frames of an eighth of a second: 1.25 s runs out on the tenth.
    for (u32 u = 0; u < 9; ++u)
    {
        // The clock is not stepped in this loop, so each call takes the same 0.125 s. After nine
        // calls 1.125 s have gone and 0.125 s is left.
        pxHandler->Update();
        EXPECT_EQ(pxHandler->GetStaggerCount(), 2u) << u;
    }
    EXPECT_NE(pxHandler->GetHandlerFlags() & Talmor_Actor_AnimationHandler::HANDLER_FLAG_UPDATED, 0u);
    pxHandler->Update();
    // When the timer ends both staggers go at once; they do not run out one after the other.
    EXPECT_EQ(pxHandler->GetStaggerCount(), 0u);
    EXPECT_FLOAT_EQ(pxHandler->GetStaggerTimer(), 0.0f);
}

TEST_F(VertebrateActorTest, TheServerDoesNotWaitForATwinsBodyThatNoRagdollWillMake)
{
    Talmor_ServerActor_World xServer;
    Talmor_ServerActor_TwinFrame xFrame;
    // The actor is found by its GUID even though it has no handler yet. The return value says that
    // the twin exists, and the flag in the frame says whether there is a body to wait for.
    ASSERT_TRUE(xServer.GetTwinFrame(uVHT_ACTOR, xFrame));
    EXPECT_FALSE(xFrame.m_bHasAnimationHandler);
    // The handler animates, but nothing gives a ragdoll a view of its animation.
    m_pxActor->CreateAnimations();
    ASSERT_NE(m_pxActor->GetAnimationHandler()->GetAnimation(), nullptr);
    ASSERT_TRUE(xServer.GetTwinFrame(uVHT_ACTOR, xFrame));
    EXPECT_FALSE(xFrame.m_bHasAnimationHandler);

    // A twin whose body skin is missing has a handler but no animation: nothing to wait for.
    Kelto_Entity_System::SetPendingCreationGuid(uVHT_ACTOR + 1);
    // This one is not m_pxActor, so TearDown knows nothing of it and the test has to shut it down
    // and delete it itself.
    auto* pxSkinless = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    pxSkinless->SetBlueprintTypeHash(uVHT_BP_TYPE);
    pxSkinless->SetBlueprintHash(0xAB000193);
    {
        // Takes up the report about the missing skin, which is expected here and should not count
        // against the test.
        Kelto_TestAssertCapture xAsserts;
        pxSkinless->CreateAnimations();
    }
    ASSERT_NE(pxSkinless->GetAnimationHandler(), nullptr);
    EXPECT_EQ(pxSkinless->GetAnimationHandler()->GetAnimation(), nullptr);
    ASSERT_TRUE(xServer.GetTwinFrame(uVHT_ACTOR + 1, xFrame));
    EXPECT_FALSE(xFrame.m_bHasAnimationHandler);
    pxSkinless->PreDestructionShutdown();
    delete pxSkinless;
}

// The do-while makes the three checks one statement, so the macro can stand after an if without
// braces. The vector argument is evaluated three times, so pass a variable and not a call with
// effects.
#define VHT_EXPECT_VEC_NEAR(v, fx, fy, fz, tol) \
    do                                            \
    {                                             \
        EXPECT_NEAR((v).x, (fx), (tol));          \
        EXPECT_NEAR((v).y, (fy), (tol));          \
        EXPECT_NEAR((v).z, (fz), (tol));          \
    } while (0)

namespace
{
// Lays a root velocity, a root turn and a root delta rotation into its group's pose.
class VertebrateRootMotionController : public Kelto_TestAnimController
{
public:
    using Kelto_TestAnimController::Kelto_TestAnimController;
    // The base class runs first and lays down its own delta, and the turn and the rotation are
    // added on top. The result is 1 when something could be written and 0 when there is no group
    // or pose to write to.
    u32 ApplyDeltas(const Kelto_Hierarchy& xSkin, f32 fWeight, bool bSourceDelta, bool bSpherical,
                    Kelto_AnimationController_Group* pxParentGroup) override
    {
        Kelto_TestAnimController::ApplyDeltas(xSkin, fWeight, bSourceDelta, bSpherical, pxParentGroup);
        Kelto_Hierarchy_Tween* pxPose = pxParentGroup ? pxParentGroup->GetPose() : nullptr;
        if (!pxPose)
            return 0;
        if (m_bTurn)
            pxPose->AddDeltaRotation(m_xTurnAxis, m_fTurnRate, fWeight);
        if (m_bDeltaTransform)
            pxPose->AddDeltaTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), m_xDeltaRotation, fWeight);
        return 1;
    }
    // The turn and the delta rotation are off to begin with, so a test can switch them on one at a
    // time and see what each changes.
    bool m_bTurn = false;
    Kelto_Vector_3 m_xTurnAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    f32 m_fTurnRate = 0.0f;
    bool m_bDeltaTransform = false;
    Kelto_Quat m_xDeltaRotation = Kelto_Maths::IdentityQuat;
};
} // namespace

TEST_F(VertebrateActorTest, TheServerReadsItsTwinsRootMotionAndTurnFromTheHandlersAnimation)
{
    Talmor_ServerActor_World xServer;
    // The sevens are values that no answer here gives, so the zeros expected later must have been
    // written by the server actor and cannot be left over.
    Kelto_Vector_3 xMotion(7.0f, 7.0f, 7.0f), xAxis;
    f32 fRate = 7.0f;
    // No handler yet: nothing to read.
    EXPECT_FALSE(xServer.GetTwinRootMotion(uVHT_ACTOR, xMotion));
    EXPECT_FALSE(xServer.GetTwinRootRotation(uVHT_ACTOR, fRate, xAxis));
    EXPECT_FALSE(xServer.GetTwinRootMotion(uVHT_ACTOR + 7, xMotion));

    m_pxActor->CreateAnimations();
    Kelto_Animation* pxAnimation = m_pxActor->GetAnimationHandler()->GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    // An animation without root motion answers zero and a turn of nothing about up.
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVHT_ACTOR, xMotion));
    // The tolerance of 0 asks for exact zeros. Without a turn the axis still has to be a usable
    // unit vector, here straight up, so that a caller can build a rotation from it.
    VHT_EXPECT_VEC_NEAR(xMotion, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(xServer.GetTwinRootRotation(uVHT_ACTOR, fRate, xAxis));
    EXPECT_FLOAT_EQ(fRate, 0.0f);
    VHT_EXPECT_VEC_NEAR(xAxis, 0.0f, 1.0f, 0.0f, 0.0f);

    auto* pxRoot = new VertebrateRootMotionController(0x51A79001, KAC_FLAG_ENABLED, 10000);
    // The animation takes the controller in, so it is not deleted here and stays reachable through
    // pxRoot as long as the animation lives.
    ASSERT_TRUE(pxAnimation->GetControllerData().AddControllerAnimation(pxRoot, nullptr, nullptr, *pxAnimation));
    pxRoot->m_xDelta = Kelto_Vector_3(0.0f, 0.0f, 1.5f);
    pxRoot->m_bTurn = true;
    pxRoot->m_xTurnAxis = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    pxRoot->m_fTurnRate = 2.0f;
    // No time passes, but the forced update runs the controllers again, so the values set above
    // reach the pose. Without it the server would still read the old zeros.
    pxAnimation->Update(0.0f, true);
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVHT_ACTOR, xMotion));
    VHT_EXPECT_VEC_NEAR(xMotion, 0.0f, 0.0f, 1.5f, 1e-5f);
    // The rig plays no turn of its own: its rate factor leaves the rate alone.
    m_pxActor->SetTurnRateFactor(3.0f);
    ASSERT_TRUE(xServer.GetTwinRootRotation(uVHT_ACTOR, fRate, xAxis));
    EXPECT_NEAR(fRate, 2.0f, 1e-5f);
    VHT_EXPECT_VEC_NEAR(xAxis, 1.0f, 0.0f, 0.0f, 1e-5f);

    // A root delta rotation of a quarter turn about up: both are read back in the body's frame.
    pxRoot->m_bDeltaTransform = true;
    pxRoot->m_xDeltaRotation.FromAxisAngle(0.5f * fVHT_PI, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxAnimation->Update(0.0f, true);
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVHT_ACTOR, xMotion));
    // The expected value uses the conjugate, which undoes a unit quaternion's rotation. That is
    // what reading in the body's frame means: the motion is turned back by the root's own
    // rotation.
    const Kelto_Vector_3 xExpected = Kelto_Quat(-pxRoot->m_xDeltaRotation.x, -pxRoot->m_xDeltaRotation.y,
                                                -pxRoot->m_xDeltaRotation.z, pxRoot->m_xDeltaRotation.w)
                                         .RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.5f));
    VHT_EXPECT_VEC_NEAR(xMotion, xExpected.x, xExpected.y, xExpected.z, 1e-5f);
    // Turned by a quarter about y, the 1.5 along z ends up along x. Only the size is checked,
    // since the line above already fixed the sign. The turn axis likewise moves from x to z.
    EXPECT_NEAR(std::fabs(xMotion.x), 1.5f, 1e-4f);
    ASSERT_TRUE(xServer.GetTwinRootRotation(uVHT_ACTOR, fRate, xAxis));
    EXPECT_NEAR(std::fabs(xAxis.z), 1.0f, 1e-4f);
    EXPECT_NEAR(xAxis.x, 0.0f, 1e-4f);

    // A bullet-camera victim held before its kill moment has no root motion; after it, it has.
    m_pxActor->RegisterBulletCam(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(), false, false, false);
    ASSERT_TRUE(m_pxActor->IsRegisteredWithBulletCam());
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVHT_ACTOR, xMotion));
    VHT_EXPECT_VEC_NEAR(xMotion, 0.0f, 0.0f, 0.0f, 0.0f);
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_BULLETCAM_KILL, true);
    // No update has run since the last read, so the same stored motion comes back as soon as the
    // flag is set. Only the reading was blocked.
    ASSERT_TRUE(xServer.GetTwinRootMotion(uVHT_ACTOR, xMotion));
    EXPECT_NEAR(std::fabs(xMotion.x), 1.5f, 1e-4f);
}

namespace
{
// Keeps the time steps the animation gives it.
class VertebrateStepController : public Kelto_TestAnimController
{
public:
    using Kelto_TestAnimController::Kelto_TestAnimController;
    void Update(f32 fTimeStep, bool bForce) override
    {
        Kelto_TestAnimController::Update(fTimeStep, bForce);
        // Every call is recorded, also one with a step of 0, so the tests can tell a held pose
        // from no update at all.
        m_afSteps.push_back(fTimeStep);
    }
    std::vector<f32> m_afSteps;
};
} // namespace

// The bullet camera's victim is placed where the shot found it and takes that pose at once (once a
// frame), then holds it with zero steps until the kill moment.
TEST_F(VertebrateActorTest, ABulletCameraVictimHoldsItsPoseWhereTheShotFoundIt)
{
    Kelto_TestClock xClock;
    m_pxActor->CreateAnimations();
    Kelto_Animation* pxAnimation = m_pxActor->GetAnimationHandler()->GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    auto* pxSteps = new VertebrateStepController(0x51A79002, KAC_FLAG_ENABLED, 10000);
    ASSERT_TRUE(pxAnimation->GetControllerData().AddControllerAnimation(pxSteps, nullptr, nullptr, *pxAnimation));
    // Starts a new frame, so that an update made while the animation was created cannot count as
    // this frame's and block the one expected from the shot.
    xClock.StepFrames(1);

    // Registering updates the animation itself and does not wait for the actor's next update.
    m_pxActor->RegisterBulletCam(Kelto_Vector_3(4.0f, 0.0f, 4.0f), Kelto_Maths::IdentityMatrix3x3, false, false, false);
    EXPECT_EQ(pxSteps->m_afSteps, std::vector<f32>{0.0f}) << "the pose at the shot's place, without time";
    EXPECT_EQ(pxAnimation->GetLastUpdateFrame(), Kelto_Timers::GetFrameNumber());
    m_pxActor->RegisterBulletCam(Kelto_Vector_3(4.0f, 0.0f, 4.0f), Kelto_Maths::IdentityMatrix3x3, false, false, false);
    // The second call falls in the same frame, and the frame number kept by the animation stops a
    // second step.
    EXPECT_EQ(pxSteps->m_afSteps.size(), 1u) << "already updated this frame";

    xClock.StepFrames(1);
    // Moves the animation away on purpose. Finding it at 4, 0, 4 again shows that the late update
    // puts the victim back each frame and does not merely leave it alone.
    pxAnimation->SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    m_pxActor->UpdateLateAnimation();
    EXPECT_EQ(pxSteps->m_afSteps, (std::vector<f32>{0.0f, 0.0f})) << "held by a zero step";
    EXPECT_FLOAT_EQ(pxAnimation->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(pxAnimation->GetPosition().z, 4.0f);

    // From the kill moment the late step is no longer the camera's.
    m_pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_BULLETCAM_KILL, true);
    // A new frame, so the once-a-frame rule cannot be the reason why no third step is recorded.
    // The kill flag is.
    xClock.StepFrames(1);
    m_pxActor->UpdateLateAnimation();
    EXPECT_EQ(pxSteps->m_afSteps.size(), 2u);
}

// An item's view of its owner clears render bit 0 on the body's animation and on what it carries.
TEST_F(VertebrateActorTest, TheItemViewTakesTheBodysRenderBitWithWhatItCarries)
{
    m_pxActor->CreateAnimations();
    Kelto_Animation* pxBody = m_pxActor->GetAnimationHandler()->GetAnimation();
    ASSERT_NE(pxBody, nullptr);
    // A local object that the body refers to while it is attached. The body lives until TearDown,
    // so this one must be detached before the test ends.
    Kelto_Animation xCarried(Kelto_GetHashID("vertebrate_actor_skin"));
    ASSERT_TRUE(pxBody->AttachAnimationToBoneAtTransform(&xCarried, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                                         Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 1, false, 0));
    // Both bits are set first, so that the clearing can be seen on each animation separately.
    pxBody->SetRenderFlag(1);
    xCarried.SetRenderFlag(1);
    Talmor_ItemUse_ActorView::Get().SetBodyRenderFlag(uVHT_ACTOR + 7, false);
    // A GUID without an actor must be ignored and must not fall back to the body that happens to
    // exist.
    EXPECT_EQ(pxBody->GetRenderFlags() & 1u, 1u) << "another GUID's body is not touched";
    Talmor_ItemUse_ActorView::Get().SetBodyRenderFlag(uVHT_ACTOR, false);
    EXPECT_EQ(pxBody->GetRenderFlags() & 1u, 0u);
    // The call names only the actor. The bit reaches the carried animation because that one is
    // attached to the body, and it comes back the same way below.
    EXPECT_EQ(xCarried.GetRenderFlags() & 1u, 0u);
    Talmor_ItemUse_ActorView::Get().SetBodyRenderFlag(uVHT_ACTOR, true);
    EXPECT_EQ(pxBody->GetRenderFlags() & 1u, 1u);
    EXPECT_EQ(xCarried.GetRenderFlags() & 1u, 1u);
    // Without this the body would keep a pointer to an animation that is destroyed at the end of
    // this scope.
    pxBody->DetachChildAnimation(&xCarried);
}
