// The human animation handler's layer animations on a real animation: speed groups under a
// tween group, single-animation layers, the direction group of a blend region, the shared cycle
// duration and what a badly made movement blueprint leaves in place.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
typedef Talmor_Vertebrate_AnimationHandler VLH;
const f32 fVLT_PI = 3.14159265f;
const u32 uVLT_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uVLT_BP = 0xAB000392;
// The GUID also appears as digits in the expected text of the report about an angle in no region,
// so changing one means changing the other.
const u32 uVLT_ACTOR = 4392;

// Gives the named animation a length and normal speed, creating it if need be, and returns the
// hash that state entries hold. Length and speed are written on every call, so reusing a name with
// another length would change the animation for every user of that name. Each test therefore takes
// names of its own.
u32 VertebrateLocomotionAnim(const char* szName, f32 fLength)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim);
    pxAnim->m_fLength = fLength;
    pxAnim->m_fSpeed = 1.0f;
    return pxAnim->GetHashID();
}

// An entry for a layer that plays one animation. The scale multiplies the animation's length, so a
// length of 0.6 with a scale of 2 counts as 1.2. The caller owns the entry, while the handler is
// only handed the raw pointer, so the entry has to stay alive for as long as the handler may look
// at it.
std::unique_ptr<Talmor_Actor_AnimStateData_Single> VertebrateLocomotionSingle(u32 uAnim, f32 fScale)
{
    auto pxEntry = std::make_unique<Talmor_Actor_AnimStateData_Single>();
    pxEntry->m_uAnimationHash = uAnim;
    pxEntry->m_fDurationScale = fScale;
    return pxEntry;
}

// Regions of angle points, each point with its animation.
struct VertebrateLocomotionRegion
{
    std::vector<f32> afPoints;
    // Parallel to afPoints: the builder below counts the points and reads as many animations, so
    // this list must be at least as long.
    std::vector<u32> auAnims;
    // In radians, like the points. The tests put the start on the region's first point and the end
    // a little way past it.
    f32 fTweenStart;
    f32 fTweenEnd;
};
std::unique_ptr<Talmor_Actor_AnimStateData_BlendRegions>
VertebrateLocomotionRegions(const std::vector<VertebrateLocomotionRegion>& axRegions)
{
    auto pxEntry = std::make_unique<Talmor_Actor_AnimStateData_BlendRegions>();
    for (const VertebrateLocomotionRegion& xSource : axRegions)
    {
        // Each region is made with its entry as parent, and further down each animation is made
        // with its region as parent.
        auto* pxRegion = new Talmor_Actor_AnimStateData_BlendRegion(pxEntry.get());
        pxRegion->m_fTweenStartAngle = xSource.fTweenStart;
        pxRegion->m_fTweenEndAngle = xSource.fTweenEnd;
        pxRegion->m_uNumAnims = static_cast<u32>(xSource.afPoints.size());
        for (u32 u = 0; u < pxRegion->m_uNumAnims; ++u)
        {
            pxRegion->m_afAnimAngles[u] = xSource.afPoints[u];
            pxRegion->m_apxAnims[u] = new Talmor_Actor_AnimStateData_RegionAnim(pxRegion);
            pxRegion->m_apxAnims[u]->m_uAnimationHash = xSource.auAnims[u];
        }
        // The old count is the free slot and is then raised, so regions keep the order of the
        // source list. The first source lands in slot 0, which is the index the tests later
        // compare with GetCurrentRegion.
        pxEntry->m_apxRegions[pxEntry->m_uNumBlendRegions++] = pxRegion;
    }
    return pxEntry;
}

class VertebrateLocomotionTest : public ::testing::Test
{
protected:
    // The order matters: the skin and the blueprint that names it exist before the actor does, and
    // the actor has its blueprint type and hash before CreateAnimations is called, so that the
    // body can be built from that skin.
    void SetUp() override
    {
        Kelto_TestAnimationSkin("vertebrate_locomotion_skin", 4);
        LoadTestBody(WriteTestBody(1, false,
                                   {{uVLT_BP_TYPE,
                                     {{uVLT_BP, uVLT_BP, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("vertebrate_locomotion_skin"))}}}}}),
                     false);
        // The list system may already be running when a test starts. The flag remembers whether
        // this fixture started it, so that TearDown stops only what SetUp began.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // Set just before the construction that takes it. The item view later finds this same
        // actor by that GUID.
        Kelto_Entity_System::SetPendingCreationGuid(uVLT_ACTOR);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetBlueprintTypeHash(uVLT_BP_TYPE);
        m_pxActor->SetBlueprintHash(uVLT_BP);
        m_pxActor->CreateAnimations();
        m_pxHandler = m_pxActor->GetAnimationHandler();
        m_xClock.StepFrames(1, 0.1f);
    }
    // The actor is shut down and deleted while the lists and blueprints it was made with still
    // stand; those go afterwards.
    void TearDown() override
    {
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
    }
    // Looks a controller up afresh each time, so a hash that outlived its controller gives null.
    // Hash 0 means no controller and isn't looked up at all. The cast also turns a controller of
    // another kind into null, so one null check covers every case.
    Kelto_AnimationController_Animation* Controller(u32 uHash)
    {
        return dynamic_cast<Kelto_AnimationController_Animation*>(
            uHash ? m_pxHandler->GetAnimation()->GetControllerAnimation(uHash) : nullptr);
    }
    Kelto_AnimationController_Group* Group(u32 uHash)
    {
        return uHash ? m_pxHandler->GetAnimation()->GetControllerGroup(uHash) : nullptr;
    }
    Kelto_TestClock m_xClock;
    bool m_bOwnLists = false;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
    VLH* m_pxHandler = nullptr;
};
} // namespace

// The weight blends the lower entry (walk) with the upper one (run). Close enough to either end
// only one layer is worth building, and the other must leave neither an entry nor a speed group
// behind. In between, both are built and run at one common duration.
TEST_F(VertebrateLocomotionTest, AWeightNearAnEndBuildsThatLayerOnlyAndBothLayersShareOneCycle)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const u32 uWalk = VertebrateLocomotionAnim("vertebrate_locomotion_walk", 1.0f);
    const u32 uRun = VertebrateLocomotionAnim("vertebrate_locomotion_run", 0.6f);
    // Walk counts as 1.0 x 1.0 = 1.0 and run as 0.6 x 2.0 = 1.2. The two differ, so a duration
    // taken from the wrong layer or without its scale would show up in the cases below.
    auto pxWalk = VertebrateLocomotionSingle(uWalk, 1.0f);
    auto pxRun = VertebrateLocomotionSingle(uRun, 2.0f);

    struct Case
    {
        const char* szName;
        f32 fWeight;
        bool bLower, bUpper;
        f32 fDuration;
    };
    // With a single layer the cycle is that layer's own scaled length, so the first two cases
    // expect plain 1.0 and 1.2 with no trace of the other entry.
    const Case axCases[] = {
        {"below 0.0001", 0.00005f, true, false, 1.0f},
        {"above 0.9999", 0.99995f, false, true, 1.2f},
        // The lengths times their scales, blended by the weight: 1 x 0.75 + 1.2 x 0.25.
        {"a quarter", 0.25f, true, true, 1.05f},
    };
    for (const Case& c : axCases)
    {
        // A new pair of entries each time: the layers are built from nothing.
        m_pxHandler->PlayStateAnimations(nullptr, nullptr, true, 0.0f, 0.0f, 0.0f, false);
        m_pxHandler->PlayStateAnimations(pxWalk.get(), pxRun.get(), true, c.fWeight, 0.0f, 0.2f, false);
        EXPECT_EQ(m_pxHandler->GetLayerEntry(0) != nullptr, c.bLower) << c.szName;
        EXPECT_EQ(m_pxHandler->GetLayerEntry(1) != nullptr, c.bUpper) << c.szName;
        EXPECT_EQ(m_pxHandler->GetSpeedGroupHash(0) != 0, c.bLower) << c.szName;
        EXPECT_EQ(m_pxHandler->GetSpeedGroupHash(1) != 0, c.bUpper) << c.szName;
        // The tween group is there even when just one layer is built; the speed groups go under
        // it, and it goes under the states group.
        Kelto_AnimationController_Group* pxTween = Group(m_pxHandler->GetTweenGroupHash());
        ASSERT_NE(pxTween, nullptr) << c.szName;
        EXPECT_STREQ(pxTween->GetName(), "Tween Group") << c.szName;
        EXPECT_EQ(pxTween->GetParentHashID(), m_pxHandler->GetStatesGroupHash()) << c.szName;
        for (u32 uLayer = 0; uLayer < 2; ++uLayer)
        {
            if (!(uLayer == 0 ? c.bLower : c.bUpper))
                continue;
            Kelto_AnimationController_Group* pxSpeed = Group(m_pxHandler->GetSpeedGroupHash(uLayer));
            ASSERT_NE(pxSpeed, nullptr) << c.szName;
            EXPECT_STREQ(pxSpeed->GetName(), "Speed Group") << c.szName;
            // The layers are told apart by priority as well as by index, so a swapped pair would
            // fail here even though both groups share a name.
            EXPECT_EQ(pxSpeed->GetPriority(), uLayer == 0 ? VLH::uLOWER_SPEED_PRIORITY : VLH::uUPPER_SPEED_PRIORITY)
                << c.szName;
            Kelto_AnimationController_Animation* pxAnim = Controller(m_pxHandler->GetDirectionAnimHash(uLayer, 0));
            ASSERT_NE(pxAnim, nullptr) << c.szName;
            EXPECT_EQ(pxAnim->GetAnimHashID(), uLayer == 0 ? uWalk : uRun) << c.szName;
            // A single animation hangs straight from its speed group. Only a blend region puts a
            // direction group in between.
            EXPECT_EQ(pxAnim->GetParentHashID(), pxSpeed->GetHashID()) << c.szName;
            // The dominant bit is masked out because it depends on which animation leads, not on
            // how the layer was built. All the other flags must match exactly.
            EXPECT_EQ(pxAnim->GetFlags() & ~VLH::uDOMINANT_DIRECTION_FLAG, 65549u | VLH::uDIRECTION_ANIM_FLAGS)
                << c.szName;
            // Checked on each built layer against the same number: at a quarter both controllers
            // report 1.05, although their animations last 1.0 and 0.6, so the two cycles stay in
            // step.
            EXPECT_NEAR(pxAnim->GetDuration(), c.fDuration, 1e-5f) << c.szName;
        }
        // A layer with a single animation also names a dominant one, whichever layer it is.
        EXPECT_NE(m_pxHandler->GetDominantAnimHash(), 0u) << c.szName;
        EXPECT_FALSE(m_pxHandler->IsRegionAnimationFinished()) << c.szName;
    }
}

// The angle first picks a region, then the interval between two neighbouring points, and its place
// inside that interval becomes the fraction. For example 0.375 pi lies between 0 and 0.5 pi, so
// the fraction is 0.375 / 0.5 = 0.75, and the second animation leads because it is the nearer one.
TEST_F(VertebrateLocomotionTest, TheMoveAngleChoosesTheRegionIntervalAndDominantDirection)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const f32 h = 0.5f * fVLT_PI;
    // Six different animations, so that each hash identifies one point of one region. Only the
    // left one lasts 2 seconds, which lets the cycle duration after the last step show the blend
    // instead of a plain 1.
    const u32 auAnims[6] = {VertebrateLocomotionAnim("vertebrate_locomotion_front", 1.0f),
                            VertebrateLocomotionAnim("vertebrate_locomotion_right", 1.0f),
                            VertebrateLocomotionAnim("vertebrate_locomotion_back", 1.0f),
                            VertebrateLocomotionAnim("vertebrate_locomotion_back2", 1.0f),
                            VertebrateLocomotionAnim("vertebrate_locomotion_left", 2.0f),
                            VertebrateLocomotionAnim("vertebrate_locomotion_front2", 1.0f)};
    // Region 0 runs from 0 to pi and region 1 from pi to 2 pi. Straight back is the last point of
    // one and the first of the other, each with its own animation, and the steps below keep away
    // from that shared edge.
    auto pxEntry = VertebrateLocomotionRegions({{{0.0f, h, 2.0f * h}, {auAnims[0], auAnims[1], auAnims[2]}, 0.0f, 0.2f},
                                                {{2.0f * h, 3.0f * h, 4.0f * h}, {auAnims[3], auAnims[4], auAnims[5]},
                                                 2.0f * h, 2.0f * h + 0.2f}});
    struct Step
    {
        f32 fAngle;
        s32 iRegion, iInterval;
        // How far the angle lies from the interval's first point to its second, from 0 to 1.
        f32 fFraction;
        u32 uFirst, uSecond;
        // True only when the fraction is above a half. At exactly 0.5 the first animation keeps
        // the lead, as three of the cases come down to an equal or smaller share for the second.
        bool bSecondDominant;
        // Whether the step has to end up with a different first controller from the step before.
        // Moving within an interval must not rebuild anything.
        bool bNewGroup;
    };
    const Step axSteps[] = {
        {0.25f * fVLT_PI, 0, 0, 0.5f, auAnims[0], auAnims[1], false, true},
        // Within the same interval only the blend follows.
        {0.375f * fVLT_PI, 0, 0, 0.75f, auAnims[0], auAnims[1], true, false},
        {0.75f * fVLT_PI, 0, 1, 0.5f, auAnims[1], auAnims[2], false, true},
        // The back half: region 1, between the second and third points.
        {1.625f * fVLT_PI, 1, 1, 0.25f, auAnims[4], auAnims[5], false, true},
    };
    // The layer is already built here, at the first step's angle. The first update thus has
    // nothing to rebuild, and that step counts as a new group only because uPreviousFirst starts
    // at 0.
    m_pxHandler->PlayStateAnimations(pxEntry.get(), nullptr, false, 0.0f, axSteps[0].fAngle, 0.0f, false);
    u32 uPreviousFirst = 0;
    for (const Step& s : axSteps)
    {
        m_pxHandler->UpdateBlendRegions(false, s.fAngle, true);
        EXPECT_EQ(m_pxHandler->GetCurrentRegion(0), s.iRegion) << s.fAngle;
        EXPECT_EQ(m_pxHandler->GetCurrentInterval(0), s.iInterval) << s.fAngle;
        // The last step, 1.625 pi, lies in the interval from 1.5 pi to 2 pi: 0.125 / 0.5 = 0.25.
        EXPECT_NEAR(m_pxHandler->GetDirectionFraction(0), s.fFraction, 1e-5f) << s.fAngle;
        Kelto_AnimationController_Animation* pxFirst = Controller(m_pxHandler->GetDirectionAnimHash(0, 0));
        Kelto_AnimationController_Animation* pxSecond = Controller(m_pxHandler->GetDirectionAnimHash(0, 1));
        ASSERT_TRUE(pxFirst && pxSecond) << s.fAngle;
        EXPECT_EQ(pxFirst->GetAnimHashID(), s.uFirst) << s.fAngle;
        EXPECT_EQ(pxSecond->GetAnimHashID(), s.uSecond) << s.fAngle;
        // The two direction animations share one parent, the direction group, which in turn sits
        // under the layer's speed group.
        Kelto_AnimationController_Group* pxDirection = Group(pxFirst->GetParentHashID());
        ASSERT_NE(pxDirection, nullptr) << s.fAngle;
        EXPECT_STREQ(pxDirection->GetName(), "Direction Group") << s.fAngle;
        EXPECT_EQ(pxDirection->GetParentHashID(), m_pxHandler->GetSpeedGroupHash(0)) << s.fAngle;
        // Compares controller hashes, not animation hashes: an unchanged hash means the same
        // controller went on playing, so its place in the cycle wasn't lost to a rebuild.
        EXPECT_EQ(pxFirst->GetHashID() != uPreviousFirst, s.bNewGroup) << s.fAngle;
        uPreviousFirst = pxFirst->GetHashID();
        // The flag has to move along with the lead. In the second step the controllers are the
        // same as in the first, yet the bit must now be set on the second and gone from the first.
        Kelto_AnimationController_Animation* pxDominant = s.bSecondDominant ? pxSecond : pxFirst;
        Kelto_AnimationController_Animation* pxOther = s.bSecondDominant ? pxFirst : pxSecond;
        EXPECT_EQ(m_pxHandler->GetDominantAnimHash(), pxDominant->GetHashID()) << s.fAngle;
        EXPECT_NE(pxDominant->GetFlags() & VLH::uDOMINANT_DIRECTION_FLAG, 0u) << s.fAngle;
        EXPECT_EQ(pxOther->GetFlags() & VLH::uDOMINANT_DIRECTION_FLAG, 0u) << s.fAngle;
    }
    // The region's two lengths blended by the fraction: 2 x 0.75 + 1 x 0.25.
    EXPECT_NEAR(m_pxHandler->GetCycleDuration(), 1.75f, 1e-4f);
    // The controller itself must run at the blended duration, not just the handler's own figure.
    // The lookup needs no null check, since the loop's last pass asserted that this controller
    // exists.
    EXPECT_NEAR(Controller(m_pxHandler->GetDirectionAnimHash(0, 0))->GetDuration(), 1.75f, 1e-4f);
    // The entry shown is the region's animation nearer the angle.
    EXPECT_EQ(m_pxHandler->GetCurrentAnimStateData(), pxEntry->GetBlendRegion(1)->GetAnim(1));
}

TEST_F(VertebrateLocomotionTest, AnAngleInNoRegionIsReportedAndLeavesTheLayerAsItIs)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const f32 h = 0.5f * fVLT_PI;
    const u32 uA = VertebrateLocomotionAnim("vertebrate_locomotion_gap_a", 1.0f);
    const u32 uB = VertebrateLocomotionAnim("vertebrate_locomotion_gap_b", 1.0f);
    // One region from straight ahead to the right: nothing covers the back.
    auto pxEntry = VertebrateLocomotionRegions({{{0.0f, h}, {uA, uB}, 0.0f, 0.1f}});
    // Starts halfway between the two points, at region 0, interval 0, fraction 0.5. These are the
    // values that must survive the bad angle.
    m_pxHandler->PlayStateAnimations(pxEntry.get(), nullptr, false, 0.0f, 0.25f * fVLT_PI, 0.0f, false);
    const u32 uFirst = m_pxHandler->GetDirectionAnimHash(0, 0);
    const u32 uSecond = m_pxHandler->GetDirectionAnimHash(0, 1);
    // Both hashes must be real ones, or the comparisons after the bad angle would pass on two
    // zeros.
    ASSERT_NE(uFirst, 0u);
    ASSERT_NE(uSecond, 0u);
    {
        // The capture lives only in this block, so it covers the one update that is meant to
        // complain.
        Kelto_TestAssertCapture xAsserts;
        // Straight back is pi, while the region's last point is pi / 2. The report gives the angle
        // in degrees, hence 180 in the text below.
        m_pxHandler->UpdateBlendRegions(false, fVLT_PI, true);
        EXPECT_TRUE(xAsserts.Has("Blended Anim Movement Blueprint not set up correctly for entity 4392 we have 0 valid "
                                 "regions at angle 180"))
            << xAsserts.Text();
    }
    EXPECT_EQ(m_pxHandler->GetCurrentRegion(0), 0);
    EXPECT_EQ(m_pxHandler->GetCurrentInterval(0), 0);
    // The fraction stays at the last good 0.5; it isn't pushed to the nearest end of the region.
    EXPECT_NEAR(m_pxHandler->GetDirectionFraction(0), 0.5f, 1e-5f);
    EXPECT_EQ(m_pxHandler->GetDirectionAnimHash(0, 0), uFirst);
    EXPECT_EQ(m_pxHandler->GetDirectionAnimHash(0, 1), uSecond);
    // Equal hashes alone could name a controller that has gone, so this makes sure it is still
    // there.
    ASSERT_NE(Controller(uFirst), nullptr);
    EXPECT_EQ(m_pxHandler->GetDominantAnimHash(), uFirst);
}

// The region's two overlay animations play as turns beside the direction animations, and each
// turn's blend fades with viewing distance. The distances scale with the view angle: 53 degrees is
// about 0.925 radians, so the fade starts near 20 x 0.925 = 18.5 and ends near 30 x 0.925 = 27.75.
TEST_F(VertebrateLocomotionTest, ADirectionGroupsTurnAnimationsFadeOutBetweenTwentyAndThirtyTimesA53DegreeView)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const f32 h = 0.5f * fVLT_PI;
    auto pxEntry = VertebrateLocomotionRegions({{{0.0f, h},
                                                 {VertebrateLocomotionAnim("vertebrate_locomotion_fade_a", 1.0f),
                                                  VertebrateLocomotionAnim("vertebrate_locomotion_fade_b", 1.0f)},
                                                 0.0f,
                                                 0.1f}});
    // The overlays have to be filled in before the entry is played, because the turn controllers
    // are created from them when the layer is built.
    pxEntry->m_apxRegions[0]->m_auOverlayAnimationHashes[0] = VertebrateLocomotionAnim("vertebrate_turn_fade_l", 1.0f);
    pxEntry->m_apxRegions[0]->m_auOverlayAnimationHashes[1] = VertebrateLocomotionAnim("vertebrate_turn_fade_r", 1.0f);
    m_pxHandler->PlayStateAnimations(pxEntry.get(), nullptr, false, 0.0f, 0.25f * fVLT_PI, 0.0f, false);
    m_pxHandler->UpdateBlendRegions(false, 0.25f * fVLT_PI, true);
    const f32 fView = 53.0f * Kelto_Maths::DegreesToRadians;
    for (const bool bRight : {false, true})
    {
        Kelto_AnimationController_Animation* pxTurn = Controller(m_pxHandler->GetTurnAnimHash(0, bRight));
        ASSERT_NE(pxTurn, nullptr) << bRight;
        // The turn's own blend, the one it was created with.
        Kelto_AnimationBlend* pxBlend = pxTurn->GetTween();
        ASSERT_NE(pxBlend, nullptr) << bRight;
        // The turns live in the same kind of group as the direction animations, so they come and
        // go with it.
        EXPECT_STREQ(Group(pxTurn->GetParentHashID())->GetName(), "Direction Group") << bRight;
        EXPECT_FLOAT_EQ(pxBlend->GetFadeEndDistance(), 30.0f * fView) << bRight;
        // The blend keeps one over the range. Turned back, it gives the distance between start and
        // end, 30 - 20 = 10 times the view, about 9.25. The start itself is only checked through
        // this difference.
        EXPECT_NEAR(1.0f / pxBlend->GetFadeInverseRange(), 10.0f * fView, 1e-4f) << bRight;
        // Seen from nowhere, as on the dedicated server, the fade leaves the blend whole.
        EXPECT_EQ(pxBlend->GetDistanceFactor(), 1.0f) << bRight;
    }
}

// Every pass builds a new tween group under the states group. If the overridden ones were never
// removed, the 40 passes would leave some 40 children there.
TEST_F(VertebrateLocomotionTest, RebuildingTheLayersOverAndOverKeepsTheControllerTreeSmall)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    auto pxWalk = VertebrateLocomotionSingle(VertebrateLocomotionAnim("vertebrate_locomotion_churn_a", 1.0f), 1.0f);
    auto pxRun = VertebrateLocomotionSingle(VertebrateLocomotionAnim("vertebrate_locomotion_churn_b", 1.0f), 1.0f);
    Kelto_AnimationController_Group* pxStates = Group(m_pxHandler->GetStatesGroupHash());
    ASSERT_NE(pxStates, nullptr);
    for (u32 u = 0; u < 40; ++u)
    {
        // Walk and run trade places on every pass, so both layers get a different entry each time
        // and the handler can't simply keep what it has.
        const bool bOdd = (u & 1) != 0;
        m_pxHandler->PlayStateAnimations(bOdd ? pxRun.get() : pxWalk.get(), bOdd ? pxWalk.get() : pxRun.get(), true,
                                         0.5f, 0.0f, 0.05f, true);
        // Three frames of 0.05 make 0.15 seconds, longer than the 0.05 passed above, so each new
        // group has time to take over before the next one arrives.
        for (u32 v = 0; v < 3; ++v)
        {
            m_xClock.StepFrames(1, 0.05f);
            // Stepping the clock only moves time on; the controllers follow when the animation is
            // updated, so both are needed for a tween to finish.
            m_pxHandler->GetAnimation()->Update(-1.0f, false);
        }
    }
    // Each new tween group overrides the one before once it has tweened in.
    EXPECT_LE(pxStates->GetChildCount(), 2u);
}

// A move that plays in the states group makes that group anew, and the old one goes with the
// layers under it: the same entries afterwards are built again under the new group, not left
// naming controllers that are gone (whose length nothing knows).
TEST_F(VertebrateLocomotionTest, TheSameEntriesAreBuiltAgainUnderARecreatedStatesGroup)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    auto pxWalk = VertebrateLocomotionSingle(VertebrateLocomotionAnim("vertebrate_locomotion_regroup", 1.0f), 1.0f);
    m_pxHandler->PlayStateAnimations(pxWalk.get(), nullptr, true, 0.0f, 0.0f, 0.0f, false);
    // Kept so that the test can show both that the new group has another hash and, at the end,
    // that the old group is gone.
    const u32 uOldStates = m_pxHandler->GetStatesGroupHash();
    ASSERT_NE(Controller(m_pxHandler->GetDirectionAnimHash(0, 0)), nullptr);
    m_pxHandler->RecreateStatesGroup(0.05f, false, false);
    ASSERT_NE(m_pxHandler->GetStatesGroupHash(), uOldStates);
    // The move's own animation, held in the new group.
    ASSERT_NE(m_pxHandler->GetAnimation()->CreateControllerAnimation(
                  Kelto_GetHashID("vertebrate_locomotion_regroup_move"), 13u, VLH::uUPPER_SPEED_PRIORITY,
                  VertebrateLocomotionAnim("vertebrate_locomotion_regroup_move", 1.0f), nullptr,
                  Group(m_pxHandler->GetStatesGroupHash())),
              nullptr);
    // Starts after the set-up, so that only reports from the frames below are captured.
    Kelto_TestAssertCapture xCapture;
    // Ten frames of 0.05 are half a second, ten times the 0.05 given to RecreateStatesGroup, so
    // the old group disappears partway through while the entry is still being played.
    for (u32 u = 0; u < 10; ++u)
    {
        m_xClock.StepFrames(1, 0.05f);
        m_pxHandler->GetAnimation()->Update(-1.0f, false);
        // The very same entry is passed each frame. An unchanged entry isn't enough reason to keep
        // the layer: the handler also has to notice that the controllers behind it belong to the
        // old group.
        m_pxHandler->PlayStateAnimations(pxWalk.get(), nullptr, true, 0.0f, 0.0f, 0.0f, false);
    }
    EXPECT_EQ(Group(uOldStates), nullptr) << "the old states group tweened out";
    Kelto_AnimationController_Animation* pxAnim = Controller(m_pxHandler->GetDirectionAnimHash(0, 0));
    ASSERT_NE(pxAnim, nullptr);
    // Climbs from the animation through its speed group and tween group up to the states group,
    // since any link left over from the old tree would break the chain.
    Kelto_AnimationController_Group* pxSpeed = Group(pxAnim->GetParentHashID());
    ASSERT_NE(pxSpeed, nullptr);
    Kelto_AnimationController_Group* pxTween = Group(pxSpeed->GetParentHashID());
    ASSERT_NE(pxTween, nullptr);
    EXPECT_EQ(pxTween->GetParentHashID(), m_pxHandler->GetStatesGroupHash());
    EXPECT_FALSE(xCapture.Has("Couldn't get a good duration"));
}

// The item view finds the actor by GUID and passes the throw on to its handler, which puts the
// throw and its additive partner together in one group.
TEST_F(VertebrateLocomotionTest, AThrowPlaysInTheThrowingGroupThatTheItemsReachThroughTheActor)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const u32 uThrow = VertebrateLocomotionAnim("vertebrate_locomotion_throw", 1.0f);
    const u32 uAdditive = VertebrateLocomotionAnim("vertebrate_locomotion_throw_delta", 1.0f);
    u32 uPrimary = 0;
    u32 uSecondary = 0;
    // The items ask by the owner's GUID; a GUID of no actor plays nothing.
    Talmor_ItemUse_ActorView& rxView = Talmor_ItemUse_ActorView::Get();
    // The failed call must also leave the primary hash at 0, so that a caller can't take it for a
    // controller.
    EXPECT_FALSE(rxView.PlayThrowAnimation(uVLT_ACTOR + 50, uThrow, uAdditive, 13, 0.1f, 0.2f, uPrimary, uSecondary));
    EXPECT_EQ(uPrimary, 0u);
    ASSERT_TRUE(rxView.PlayThrowAnimation(uVLT_ACTOR, uThrow, uAdditive, 13, 0.1f, 0.2f, uPrimary, uSecondary));
    Kelto_AnimationController_Group* pxGroup = Group(m_pxHandler->GetThrowingGroupHash());
    ASSERT_NE(pxGroup, nullptr);
    EXPECT_STREQ(pxGroup->GetName(), "ThrowingGroup");
    EXPECT_EQ(pxGroup->GetPriority(), VLH::uTHROW_PRIORITY);
    Kelto_AnimationController_Animation* pxFirst = Controller(uPrimary);
    Kelto_AnimationController_Animation* pxSecond = Controller(uSecondary);
    ASSERT_TRUE(pxFirst && pxSecond);
    EXPECT_EQ(pxFirst->GetAnimHashID(), uThrow);
    EXPECT_EQ(pxFirst->GetFlags(), 13u);
    EXPECT_EQ(pxFirst->GetParentHashID(), pxGroup->GetHashID());
    EXPECT_EQ(pxSecond->GetAnimHashID(), uAdditive);
    // The additive animation gets the item's flags plus one extra bit: 13 | 0x80000 is 0x8000D.
    // The main throw above keeps exactly 13.
    EXPECT_EQ(pxSecond->GetFlags(), 13u | 0x80000u);
    EXPECT_EQ(pxSecond->GetParentHashID(), pxGroup->GetHashID());
    // A second throw while the group lives takes the same group.
    const u32 uGroup = m_pxHandler->GetThrowingGroupHash();
    u32 uAgain = 0;
    // Asks the handler directly, with 0 for the additive animation. No second controller is made
    // then, and its hash comes back as 0.
    m_pxHandler->PlayThrowAnimation(uThrow, 0, 0.1f, 0.2f, &uAgain, 13);
    EXPECT_EQ(m_pxHandler->GetThrowingGroupHash(), uGroup);
    EXPECT_EQ(uAgain, 0u);
}

// A trap's laying animation plays on the owner's body with the flags and priority the item gives, and its
// controller is what the item then watches; an owner without a body plays none.
TEST_F(VertebrateLocomotionTest, ALayingAnimationPlaysOnTheOwnersBodyAsTheItemAsks)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    const u32 uLay = VertebrateLocomotionAnim("vertebrate_locomotion_lay", 1.0f);
    Talmor_ItemUse_ActorView& rxView = Talmor_ItemUse_ActorView::Get();
    // The result is the controller's hash itself, so 0 is how the caller learns that nothing was
    // played.
    EXPECT_EQ(rxView.CreateLayingAnimation(uVLT_ACTOR + 50, uLay, 13, 0x3200, 0.3f, 0.2f), 0u);
    const u32 uController = rxView.CreateLayingAnimation(uVLT_ACTOR, uLay, 13, 0x3200, 0.3f, 0.2f);
    ASSERT_NE(uController, 0u);
    Kelto_AnimationController_Animation* pxLay = Controller(uController);
    ASSERT_NE(pxLay, nullptr);
    EXPECT_EQ(pxLay->GetAnimHashID(), uLay);
    EXPECT_EQ(pxLay->GetFlags(), 13u);
    EXPECT_EQ(pxLay->GetPriority(), 0x3200u);
    // Unlike a throw, which gets its own group, this animation goes directly under the root.
    EXPECT_EQ(pxLay->GetParentHashID(), m_pxHandler->GetAnimation()->GetRootControllerGroup()->GetHashID())
        << "at the body's root";
    EXPECT_FALSE(pxLay->IsFinished());
}

TEST_F(VertebrateLocomotionTest, APoseAtATimeFindsTheMarkerOnACopyOfTheSkinsOrFallsBackToTheActor)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    // A marker a quarter unit off the last bone of the chain, two units along x (each bone lies
    // half a unit from its parent, the root from the origin).
    const u32 uMarker = Kelto_GetHashID("vertebrate_locomotion_release");
    Kelto_Hierarchy* pxSkin = m_pxHandler->GetAnimation()->GetSkin(0);
    ASSERT_NE(pxSkin, nullptr);
    s32 iIndex = -1;
    // The marker is added only if the skin doesn't have it yet, so a skin that is still around
    // from an earlier run doesn't collect duplicates.
    if (!pxSkin->FindMarkerIndex(uMarker, iIndex))
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.m_afPosition[1] = 0.25f;
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (u32 k = 0; k < 9; ++k)
            xMarker.m_afOrientation[k] = afIdentity[k];
        // The fixture's skin has four bones, so index 3 is the last.
        xMarker.m_iBoneIndex = 3;
        xMarker.m_uNameHash = uMarker;
        pxSkin->GetSkeleton().m_axMarkerPoints.push_back(xMarker);
        pxSkin->GetSkeleton().m_bHasMarkerPoints = true;
    }
    // Away from the origin, so that the result must include the actor's placement. The marker is
    // expected at 2 + 2 = 4 along x, 0.25 up and 3 along z.
    const Kelto_Vector_3 xPlace(2.0f, 0.0f, 3.0f);
    m_pxActor->SetTransform(xPlace, Kelto_Maths::IdentityMatrix3x3);
    const u32 uThrow = VertebrateLocomotionAnim("vertebrate_locomotion_pose_throw", 1.0f);
    // Counted before the pose is worked out, so that a controller left behind on the actor's own
    // animation would be noticed.
    const u32 uControllers = m_pxHandler->GetAnimation()->GetRootControllerGroup()->GetChildCount();

    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    EXPECT_TRUE(m_pxHandler->PoseAtTime(uThrow, 0.5f, uMarker, true, true, xPosition, xOrientation));
    EXPECT_NEAR(xPosition.x, 4.0f, 1e-4f);
    EXPECT_NEAR(xPosition.y, 0.25f, 1e-4f);
    EXPECT_NEAR(xPosition.z, 3.0f, 1e-4f);
    // The actor's own animation is left as it was.
    EXPECT_EQ(m_pxHandler->GetAnimation()->GetRootControllerGroup()->GetChildCount(), uControllers);
    EXPECT_EQ(m_pxHandler->GetAnimation()->GetControllerAnimation(uThrow), nullptr);

    // The items ask where the release marker will be at the throw's first release event.
    Kelto_HierarchyAnim* pxThrow = Kelto_Animation_System::FindHierarchyAnim(uThrow);
    ASSERT_NE(pxThrow, nullptr);
    // Gives the throw a release event from 0.25 to 0.5, unless the animation already has flag
    // ranges.
    if (pxThrow->m_axFlagRanges.empty())
    {
        Kelto_HierarchyAnim_FlagRange xRange;
        xRange.m_iFlags = 0x8000000;
        xRange.m_fStart = 0.25f;
        xRange.m_fEnd = 0.5f;
        pxThrow->m_axFlagRanges.push_back(xRange);
    }
    u32 uSecond = 0;
    // The marker query takes a playing controller, not an animation, so the throw must really be
    // started first.
    const u32 uPlaying = m_pxHandler->PlayThrowAnimation(uThrow, 0, 0.1f, 0.1f, &uSecond, 13);
    ASSERT_NE(uPlaying, 0u);
    Kelto_Quat xQuat;
    Talmor_ItemUse_ActorView& rxView = Talmor_ItemUse_ActorView::Get();
    ASSERT_TRUE(rxView.GetMarkerAtEvent(uVLT_ACTOR, uPlaying, 0x8000000, uMarker, xPosition, xQuat));
    EXPECT_NEAR(xPosition.x, 4.0f, 1e-4f);
    EXPECT_NEAR(xPosition.y, 0.25f, 1e-4f);
    // No such event, no such controller, no such marker: nothing to say.
    EXPECT_FALSE(rxView.GetMarkerAtEvent(uVLT_ACTOR, uPlaying, 0x10, uMarker, xPosition, xQuat));
    EXPECT_FALSE(rxView.GetMarkerAtEvent(uVLT_ACTOR, 0x7777, 0x8000000, uMarker, xPosition, xQuat));
    EXPECT_FALSE(rxView.GetMarkerAtEvent(uVLT_ACTOR, uPlaying, 0x8000000, uMarker + 1, xPosition, xQuat));

    // Without the marker, the actor's placement.
    EXPECT_FALSE(m_pxHandler->PoseAtTime(uThrow, 0.5f, Kelto_GetHashID("vertebrate_locomotion_nowhere"), true, true,
                                         xPosition, xOrientation));
    // The call returns false but still fills in a usable position: the actor's x of 2, not the
    // marker's 4.
    EXPECT_NEAR(xPosition.x, xPlace.x, 1e-5f);
    EXPECT_NEAR(xPosition.y, xPlace.y, 1e-5f);
    EXPECT_NEAR(xPosition.z, xPlace.z, 1e-5f);
}

TEST_F(VertebrateLocomotionTest, AnActorWithoutWeaponOrStateDataSaysSoAFewTimesNotEveryFrame)
{
    ASSERT_TRUE(m_pxHandler && m_pxHandler->GetAnimation());
    // The test depends on there being no weapon data. If some were loaded, there would be nothing
    // to report.
    ASSERT_EQ(Talmor_Actor_AnimStateData::FindWeaponData(0), nullptr);
    m_pxActor->SetHealth(100.0f, 0.0f);
    Kelto_TestAssertCapture xAsserts;
    // At two reports a frame, 300 frames raise about 600. Writing only at doubling counts (1, 2, 4
    // and so on up to 256) keeps each report to roughly nine lines, well within the limit of 30.
    for (u32 u = 0; u < 300; ++u)
    {
        m_xClock.StepFrames(1, 0.05f);
        m_pxHandler->Update();
    }
    // Two reports a frame, each written a few times and then at doubling counts (the counts run
    // on from earlier handlers of the process).
    EXPECT_LE(xAsserts.Count(), 30u) << xAsserts.Text();
    // With no data to choose an entry from, all those updates must not have built a layer.
    EXPECT_EQ(m_pxHandler->GetLayerEntry(0), nullptr);
}
