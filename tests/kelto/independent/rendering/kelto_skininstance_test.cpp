// A skin instance over the real animation classes: choosing skins, starting, blending and
// mirroring animations, the render and tint switches, the fixed light sample and the checks.

#include "kelto/independent/rendering/kelto_skininstance.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/entity/triggers/kelto_debugwaypointtrigger_presentation.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
const char* const SKININST_SKIN_A = "TestLevel55_skin_a";
const char* const SKININST_SKIN_B = "TestLevel55_skin_b";
const char* const SKININST_ANIM_1 = "TestLevel55_anim_1";
const char* const SKININST_ANIM_2 = "TestLevel55_anim_2";

// Builds one test animation under the given name: three bones, two keys each, lasting from time 0
// to 1.
void SkinInstanceAnim(const char* szName)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The lookup is by name, so an animation that was already filled comes back with its bones and
    // is left as it is. Filling it again would initialise it under whatever still uses it.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    // Passing 2 has to leave three bone animations, since the loop below dereferences indices 0, 1
    // and 2.
    pxAnim->Initialise(2, 1.0f, true);
    for (s32 t = 0; t < 3; ++t)
    {
        // Each bone stands at its own x and rises from y 0 to y 1 without turning; bone 2 goes
        // from (2, 0, 0) to (2, 1, 0).
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 1.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    // Comes after the last SetKeyFrame so that the compressed keys are made from all six.
    pxAnim->MakeCompressedKeyFrames();
}

// Counts a controller as started when it plays or has merely been asked to. The tests look at it
// right after the call that starts it, with no frame in between, so the request may still be
// pending.
bool IsStarted(const Kelto_AnimationController_Animation* pxController)
{
    return pxController->IsPlaying() ||
           pxController->GetRequestedState() == Kelto_AnimationController_Animation::PLAYING;
}

// Gives each test two skins and two animations, so that a change of skin and a change of animation
// can be tried separately.
class SkinInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin(SKININST_SKIN_A, 2);
        Kelto_TestAnimationSkin(SKININST_SKIN_B, 2);
        SkinInstanceAnim(SKININST_ANIM_1);
        SkinInstanceAnim(SKININST_ANIM_2);
        // The only frame stepped in these tests; everything after SetUp happens within it.
        m_xClock.StepFrames(1);
    }
    void TearDown() override { Kelto_Physics_Environment::Shutdown(); }

    // Skins and animations are built by name but chosen by hash. Both come from the same strings,
    // so the ids match what SetUp made.
    const u32 m_uSkinA = Kelto_GetHashID(SKININST_SKIN_A);
    const u32 m_uSkinB = Kelto_GetHashID(SKININST_SKIN_B);
    const u32 m_uAnim1 = Kelto_GetHashID(SKININST_ANIM_1);
    const u32 m_uAnim2 = Kelto_GetHashID(SKININST_ANIM_2);
    // Collects reported asserts, so a test that provokes one on purpose can look for its text.
    Kelto_TestAssertCapture m_xReports;
    Kelto_TestClock m_xClock;
};

// Takes one instance through each kind of change in turn. Every step starts from the state the
// step before left, so the order of the calls matters.
TEST_F(SkinInstanceTest, ChoosingSkinsAndAnimations)
{
    Kelto_Skin_Instance xInstance;
    // This hash belongs to no skin made in SetUp, so no animation is created. The instance must
    // stay usable, as the next call starts it for real.
    xInstance.SetSkinAndAnimID(0x51A7B0F2, m_uAnim1, 0, 0.0f);
    EXPECT_EQ(xInstance.GetAnimation(), nullptr);

    xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
    ASSERT_NE(xInstance.GetAnimation(), nullptr);
    Kelto_AnimationController_Animation* pxFirst = xInstance.GetCurrentController();
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(xInstance.GetCurrentAnimID(), m_uAnim1);
    EXPECT_EQ(xInstance.GetSkinHash(), m_uSkinA);
    EXPECT_TRUE(IsStarted(pxFirst));
    // 0 was passed as flags, yet the bits 0x1 and 0x8 must both be set.
    EXPECT_EQ(pxFirst->GetFlags() & 0x9u, 0x9u);
    // The first controller of its group leads in with no blend at all.
    EXPECT_EQ(pxFirst->GetTween(), nullptr);

    // The same skin and animation start nothing.
    xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
    // Comparing the pointer and not the id shows that the controller was kept, not replaced by a
    // new one playing the same animation.
    EXPECT_EQ(xInstance.GetCurrentController(), pxFirst);

    // A new animation on the same skin cross-fades over 0.2 s.
    xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim2, 0, 0.0f);
    Kelto_AnimationController_Animation* pxSecond = xInstance.GetCurrentController();
    ASSERT_NE(pxSecond, nullptr);
    ASSERT_NE(pxSecond, pxFirst);
    ASSERT_NE(pxSecond->GetTween(), nullptr);
    // The static_cast on the next line is unchecked, so this has to hold first.
    ASSERT_TRUE(pxSecond->GetTween()->IsTween());
    EXPECT_FLOAT_EQ(static_cast<Kelto_AnimationBlend_Tween*>(pxSecond->GetTween())->GetTweenInDuration(), 0.2f);

    // A new skin switches at once.
    Kelto_Animation* pxAnimation = xInstance.GetAnimation();
    xInstance.SetSkinAndAnimID(m_uSkinB, m_uAnim1, 0, 0.0f);
    // The Kelto_Animation object survives a change of skin; it is the skin hash and the controller
    // that change.
    EXPECT_EQ(xInstance.GetAnimation(), pxAnimation);
    EXPECT_EQ(xInstance.GetSkinHash(), m_uSkinB);
    ASSERT_NE(xInstance.GetCurrentController(), nullptr);
    const Kelto_AnimationBlend* pxSwitch = xInstance.GetCurrentController()->GetTween();
    ASSERT_NE(pxSwitch, nullptr);
    // Unlike the very first controller this one does have a blend, but it is no tween and already
    // has the full weight of 1.
    EXPECT_FALSE(pxSwitch->IsTween());
    EXPECT_FLOAT_EQ(pxSwitch->GetWeight(), 1.0f);

    // Skin 0 deletes the animation; a later skin slot is refused.
    xInstance.SetSkinAndAnimID(0, 0, 0, 0.0f);
    EXPECT_EQ(xInstance.GetAnimation(), nullptr);
    EXPECT_EQ(xInstance.GetCurrentAnimID(), 0u);
    // Without an animation the answer is true, so code that waits for the end is not held up.
    EXPECT_TRUE(xInstance.IsAnimFinished());
    // Slot 1 can only be added to an animation that exists, and the call above has just deleted
    // it.
    xInstance.SetSkinID(m_uSkinA, 1);
    EXPECT_TRUE(m_xReports.Has("Need to use SetSkinAndAnimID() first"));
    EXPECT_EQ(xInstance.GetAnimation(), nullptr);
}

// Slots 0 to 2 are valid. The last one is filled first, and after the bad calls all three are read
// back to show that nothing was written.
TEST_F(SkinInstanceTest, ASkinSlotOutsideTheThreeIsRefused)
{
    Kelto_Skin_Instance xInstance;
    xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
    ASSERT_NE(xInstance.GetAnimation(), nullptr);
    xInstance.SetSkinID(m_uSkinB, 2);
    EXPECT_EQ(xInstance.GetAnimation()->GetSkinHashID(2), m_uSkinB);
    // 3 is the first index past the end, and 0xFFFFFFFF is what -1 becomes as a u32. All three
    // calls offer skin A, so skin B still in slot 2 shows that the index was not clamped to the
    // last slot.
    for (u32 uSlot : {3u, 7u, 0xFFFFFFFFu})
        xInstance.SetSkinID(m_uSkinA, uSlot);
    EXPECT_TRUE(m_xReports.Has("Invalid skin index"));
    EXPECT_EQ(xInstance.GetAnimation()->GetSkinHashID(0), m_uSkinA);
    EXPECT_EQ(xInstance.GetAnimation()->GetSkinHashID(1), 0u);
    EXPECT_EQ(xInstance.GetAnimation()->GetSkinHashID(2), m_uSkinB);
}

TEST_F(SkinInstanceTest, ABackwardRangePlaysMirrored)
{
    Kelto_Skin_Instance xInstance;
    // Without a skin there is nothing to play on, so the call is reported.
    xInstance.PlayAnimationRange(m_uAnim1, 0, 0.0f, 0.8f, 0.2f);
    EXPECT_TRUE(m_xReports.Has("no skin/hierarchy"));
    // Animation 0 gives the instance its skin without naming an animation, so the controllers
    // checked below come from PlayAnimationRange.
    xInstance.SetSkinAndAnimID(m_uSkinA, 0, 0, 0.0f);
    struct Case
    {
        f32 fFrom, fTo;
        u32 uFlags;
        bool bReversed;
        f32 fStart, fTarget;
        u32 uExpectFlags;
    };
    // 0x10009 is 0x10000, 0x8 and 0x1 together. With 0x02 passed, the last case asks only for
    // 0x10000 and 0x1; the comparison is masked, so it says nothing about 0x8 there.
    const Case axCases[] = {{0.8f, 0.2f, 0, true, 0.2f, 0.8f, 0x10009},
                            {0.2f, 0.8f, 0, false, 0.2f, 0.8f, 0x10009},
                            {0.1f, 0.6f, 0x02, false, 0.1f, 0.6f, 0x10001}};
    for (const Case& c : axCases)
    {
        xInstance.PlayAnimationRange(m_uAnim1, c.uFlags, 0.0f, c.fFrom, c.fTo);
        Kelto_AnimationController_Animation* pxController = xInstance.GetCurrentController();
        ASSERT_NE(pxController, nullptr);
        EXPECT_EQ((pxController->GetFlags() & 0x20000u) != 0, c.bReversed) << c.fFrom;
        EXPECT_EQ(pxController->GetFlags() & c.uExpectFlags, c.uExpectFlags) << c.fFrom;
        EXPECT_NEAR(pxController->GetParametricTimer(), c.fStart, 1e-5f) << c.fFrom;
        EXPECT_NEAR(pxController->GetTargetTimer(), c.fTarget, 1e-5f) << c.fFrom;
        EXPECT_TRUE(IsStarted(pxController));
    }
}

// Covers two separate things: Render leaves the animation's tint alone, and GetRenderTint picks
// its colour from the flags.
TEST_F(SkinInstanceTest, RenderIsOffAndTheTintFollowsTheFlags)
{
    Kelto_Skin_Instance xInstance;
    xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
    xInstance.SetFlags(Kelto_Skin_Instance::FLAG_TINT);
    xInstance.SetColour(0x00FF8040);
    const Kelto_RGBA xTintBefore = xInstance.GetAnimation()->GetTintColour();
    xInstance.Render(3);
    // The render value is still -1 after Render(3), and the tint is unchanged although the tint
    // flag and a colour were set.
    EXPECT_FLOAT_EQ(xInstance.GetRenderValue(), -1.0f);
    EXPECT_EQ(xInstance.GetAnimation()->GetTintColour().r, xTintBefore.r);
    EXPECT_EQ(xInstance.GetAnimation()->GetTintColour().a, xTintBefore.a);

    // A fresh instance counts its colour word as 0: black.
    f32 r = -1, g = -1, b = -1;
    // The outputs start at -1, so a sum of 0 can't come from values left untouched. The colour
    // passed to SetColour above doesn't show in this tint.
    ASSERT_TRUE(xInstance.GetRenderTint(r, g, b));
    EXPECT_EQ(r + g + b, 0.0f);
    Kelto_Skin_Instance xGrey;
    // With neither flag set there is no tint, and the result says so.
    EXPECT_FALSE(xGrey.GetRenderTint(r, g, b));
    xGrey.SetFlags(Kelto_Skin_Instance::FLAG_GREY | Kelto_Skin_Instance::FLAG_TINT);
    ASSERT_TRUE(xGrey.GetRenderTint(r, g, b));
    // With both flags set grey wins: black from the tint would give 0 here.
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(b, 0.5f);
}

// Runs the same steps with and without the flag, so the flag is the only difference between the
// two results.
TEST_F(SkinInstanceTest, AFixedLightSampleStaysWhereItWasTaken)
{
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
    for (bool bFixed : {false, true})
    {
        Kelto_Skin_Instance xInstance;
        xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
        if (bFixed)
            xInstance.SetFlags(Kelto_Skin_Instance::FLAG_FIXED_LIGHT_SAMPLE);
        xInstance.SetPositionAndOrientation(Kelto_Vector_3(1, 2, 3), m);
        // Moving the instance takes no sample; UpdateLighting does that.
        EXPECT_FALSE(xInstance.IsLightSampleValid());
        xInstance.UpdateLighting();
        EXPECT_TRUE(xInstance.IsLightSampleValid());
        xInstance.SetPositionAndOrientation(Kelto_Vector_3(11, 2, 3), m);
        xInstance.UpdateLighting();
        // The instance moved from x = 1 to x = 11 between the two updates. The fixed sample still
        // reads 1, the other has followed to 11.
        EXPECT_EQ(xInstance.GetLightSample().GetPosition().x, bFixed ? 1.0f : 11.0f) << bFixed;
        // A reset sample is taken again where the animation is now.
        xInstance.ResetLightSample();
        xInstance.UpdateLighting();
        EXPECT_EQ(xInstance.GetLightSample().GetPosition().x, 11.0f);
    }
}

// With a tint or grey flag the light comes from a colour, not from the surroundings, so
// UpdateLighting leaves the sample invalid.
TEST_F(SkinInstanceTest, ATintedInstanceLightsItselfInItsFixedColourAndTakesNoSample)
{
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
    struct Case
    {
        u32 uFlags;
        f32 afExpected[3];
    };
    // Grey wins over the tint; the colour word lights the object even while it is unset for the tint.
    const Case axCases[] = {{Kelto_Skin_Instance::FLAG_TINT, {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f}},
                            {Kelto_Skin_Instance::FLAG_GREY, {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f}},
                            {Kelto_Skin_Instance::FLAG_TINT | Kelto_Skin_Instance::FLAG_GREY,
                             {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f}}};
    for (const Case& c : axCases)
    {
        Kelto_Skin_Instance xInstance;
        xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
        xInstance.SetColour(0x336699);
        xInstance.SetFlags(c.uFlags);
        xInstance.SetPositionAndOrientation(Kelto_Vector_3(1, 2, 3), m);
        xInstance.UpdateLighting();
        EXPECT_FALSE(xInstance.IsLightSampleValid()) << c.uFlags;
        // The totals are global, so they have to be read before another instance updates its
        // lighting.
        const Kelto_LightCoefficients& xTotal = Kelto_ObjectLighting::GetGlobalTotal();
        for (u32 u = 0; u < 3; ++u)
        {
            EXPECT_FLOAT_EQ(xTotal.At(u, Kelto_LightCoefficients::TERM_CONSTANT), c.afExpected[u]) << c.uFlags << " " << u;
            // Only the constant term carries light. A zero Y term means the object is no brighter
            // from above than from below.
            EXPECT_EQ(xTotal.At(u, Kelto_LightCoefficients::TERM_Y), 0.0f);
        }
        EXPECT_EQ(Kelto_ObjectLighting::GetGlobalDynamic().At(0, Kelto_LightCoefficients::TERM_CONSTANT), 0.0f);
    }
}

// RayTest gives false when the animation or either record is missing. Each call leaves out one of
// them, so each refusal is seen by itself.
TEST_F(SkinInstanceTest, RayTestsNeedTheirRecordsAndAnAnimation)
{
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
    Kelto_Skin_Instance xInstance;
    Kelto_LOS_InputData xInput(Kelto_Vector_3(0, 0, -5), Kelto_Vector_3(0, 0, 1), 0, 10.0f);
    Kelto_LOS_Result xResult;
    EXPECT_FALSE(xInstance.RayTest(Kelto_Vector_3(0, 0, 0), m, &xInput, &xResult));
    xInstance.SetSkinAndAnimID(m_uSkinA, m_uAnim1, 0, 0.0f);
    EXPECT_FALSE(xInstance.RayTest(Kelto_Vector_3(0, 0, 0), m, nullptr, &xResult));
    EXPECT_FALSE(xInstance.RayTest(Kelto_Vector_3(0, 0, 0), m, &xInput, nullptr));
    EXPECT_TRUE(m_xReports.Has("NULL pointer"));
    // Having an animation is not enough to count as visible; the render flags are still clear
    // here.
    EXPECT_FALSE(xInstance.QueryRenderVisibility());
    xInstance.SetFlags(Kelto_Skin_Instance::FLAG_RENDER_A | Kelto_Skin_Instance::FLAG_RENDER_B);
    EXPECT_TRUE(xInstance.QueryRenderVisibility());
    EXPECT_EQ(xInstance.GetSkinPlatformID(), -1);
}
} // namespace

namespace
{
// The presentation keeps one skin instance per waypoint id, made by SetSkinAndAnimation and
// dropped by ReleaseSkin.
TEST_F(SkinInstanceTest, TheWaypointPresentationKeepsAMarkerModelPerWaypoint)
{
    Kelto_DebugWaypointTrigger_SkinPresentation xPresentation;
    EXPECT_EQ(xPresentation.FindSkin(11750), nullptr);
    xPresentation.SetSkinAndAnimation(11750, m_uSkinA, m_uAnim1, 0, 0.0f);
    // The hash names no skin made in SetUp. The entry is created all the same, just without an
    // animation.
    xPresentation.SetSkinAndAnimation(11751, 0x51A7B0F3, 0, 0, 0.0f);
    Kelto_Matrix_3x3 m;
    Kelto_Quat(0, 0, 0, 1).ToMatrix(m);
    xPresentation.SetSkinPositionAndOrientation(11750, Kelto_Vector_3(4, 5, 6), m);
    xPresentation.SetSkinFlags(11750, Kelto_Skin_Instance::FLAG_RENDER_A);
    Kelto_Skin_Instance* pxMarker = xPresentation.FindSkin(11750);
    ASSERT_NE(pxMarker, nullptr);
    ASSERT_NE(pxMarker->GetAnimation(), nullptr);
    EXPECT_EQ(pxMarker->GetCurrentAnimID(), m_uAnim1);
    // The position set through the presentation has reached the animation itself.
    EXPECT_EQ(pxMarker->GetAnimation()->GetPosition().y, 5.0f);
    EXPECT_NE(pxMarker->GetFlags() & Kelto_Skin_Instance::FLAG_RENDER_A, 0u);
    // An unknown skin leaves the waypoint without a model; releasing forgets it.
    ASSERT_NE(xPresentation.FindSkin(11751), nullptr);
    EXPECT_EQ(xPresentation.FindSkin(11751)->GetAnimation(), nullptr);
    xPresentation.RenderSkin(11750);
    // pxMarker must not be used from here on, as its entry is gone.
    xPresentation.ReleaseSkin(11750);
    EXPECT_EQ(xPresentation.FindSkin(11750), nullptr);
}
} // namespace
