// The target-relative bone modifier, the skin-effect renderer's choices, the project's skin
// factory and the blueprint value getters.

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"
#include "project/talmor/game/independent/animation/talmor_blueprint_values.h"
#include "project/talmor/game/independent/animation/talmor_bonedatamodifier_targetrelative.h"
#include "project/talmor/game/independent/animation/talmor_customrenderer_skineffect.h"
#include "support/kelto_test_asserts.h"

namespace
{
const char* const TREL_SKIN = "targetrelative_skin";
const char* const TREL_BIG_SKIN = "targetrelative_skin_16";

// Poses a chain of five bones under one constant controller, so any change between two poses comes
// from the modifier under test.
class TargetRelativeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestAnimationSkin(TREL_SKIN, 5);
        m_pxAnimation = new Kelto_Animation(Kelto_GetHashID(TREL_SKIN));
        // Every bone half a unit along x and one along z from its parent.
        m_pxController = Kelto_TestAnimController::Add(*m_pxAnimation, 5, 10, nullptr);
        m_pxController->m_xBone.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
    }
    void TearDown() override { delete m_pxAnimation; }

    // One animation update: the controllers run and the bones are posed (modifiers called).
    void Pose()
    {
        m_pxAnimation->Update(0.1f, true);
        // The bone range includes both ends: 0 to 4 is all five bones.
        m_pxAnimation->GetControllerData().UpdateBoneData(*m_pxAnimation, 0, 4, 1);
    }
    // Returns copies, so a snapshot stays as it was when the animation is posed again.
    std::vector<Kelto_Hierarchy_Tween_Bone> Bones() const
    {
        std::vector<Kelto_Hierarchy_Tween_Bone> ax;
        for (u32 u = 0; u < 5; ++u)
            ax.push_back(m_pxAnimation->GetPose()->GetBone(u));
        return ax;
    }
    // Expects both lists to be of the same length; the tests always pass it snapshots of the same
    // five bones.
    static bool SameBones(const std::vector<Kelto_Hierarchy_Tween_Bone>& a,
                          const std::vector<Kelto_Hierarchy_Tween_Bone>& b, f32 fTolerance)
    {
        for (std::size_t u = 0; u < a.size(); ++u)
        {
            // The distance is compared squared, so the tolerance is squared as well.
            if (!a[u].m_xPosition.IsWithinDistanceSquared(b[u].m_xPosition, fTolerance * fTolerance))
                return false;
            // A quaternion and its negative are the same rotation, hence the absolute value. The
            // dot product is the cosine of half the angle between them, so a tolerance of 1e-6
            // still lets through about 0.003 rad.
            if (Kelto_Maths::Abs(a[u].m_xRotation.Dot(b[u].m_xRotation)) < 1.0f - fTolerance)
                return false;
        }
        return true;
    }
    Kelto_Vector_3 ModelPosition(s32 iBone)
    {
        Kelto_Vector_3 x(0.0f, 0.0f, 0.0f);
        m_pxAnimation->GetBoneTransform(iBone, &x, nullptr, false);
        return x;
    }

    Kelto_Animation* m_pxAnimation = nullptr;
    Kelto_TestAnimController* m_pxController = nullptr;
    // Bones 0 and 4 are left out, so the chain has an unlisted bone at each end.
    const s32 m_aiBones[3] = {1, 2, 3};
};

TEST_F(TargetRelativeTest, RestPositionsFollowTheChainAboveBoneZero)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    // The modifier is given the address of the target, so later changes to xTarget reach it
    // without another call. The target is declared first and so outlives it.
    Talmor_BoneDataModifier_TargetRelative xModifier(m_pxAnimation, &xTarget, 3, m_aiBones, true);
    // The index is the place in the bone list, not the bone: entry 0 is bone 1. Each link adds 0.5
    // along x and bone 0 adds nothing, which gives 0.5, 1.0 and 1.5.
    EXPECT_EQ(xModifier.GetRestPosition(0), Kelto_Vector_3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(xModifier.GetRestPosition(1), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(xModifier.GetRestPosition(2), Kelto_Vector_3(1.5f, 0.0f, 0.0f));
    EXPECT_EQ(xModifier.GetCurrentTarget(), xTarget);
}

TEST_F(TargetRelativeTest, WeightZeroLeavesThePoseAndEqualTargetsKeepTheAnimatedPositions)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    // Posed before the modifier exists, which gives the plain result to compare with.
    Pose();
    const std::vector<Kelto_Hierarchy_Tween_Bone> axPlain = Bones();
    const Kelto_Vector_3 xPlain3 = ModelPosition(3);

    Talmor_BoneDataModifier_TargetRelative xModifier(m_pxAnimation, &xTarget, 3, m_aiBones, true);
    // Moves the target far off while the weight is 0, so a modifier that ignored its weight would
    // show.
    xTarget = Kelto_Vector_3(3.0f, -1.0f, 4.0f);
    Pose();
    EXPECT_EQ(xModifier.GetWeight(), 0.0f);
    EXPECT_TRUE(SameBones(Bones(), axPlain, 1e-6f)) << "weight 0";

    // Fully in, and the relative target back where it was made: the bones stay where the animation put them.
    xTarget = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    // A blend of length 0 takes effect in the next Update, not in this call.
    xModifier.BlendIn(0.0f);
    xModifier.Update(0.1f);
    ASSERT_EQ(xModifier.GetWeight(), 1.0f);
    Pose();
    EXPECT_TRUE(SameBones(Bones(), axPlain, 1e-5f));
    EXPECT_TRUE(ModelPosition(3).IsWithinDistanceSquared(xPlain3, 1e-10f));
}

TEST_F(TargetRelativeTest, ChangesThePoseOncePerAnimationUpdate)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    Talmor_BoneDataModifier_TargetRelative xModifier(m_pxAnimation, &xTarget, 3, m_aiBones, true);
    // One second of update on a half-second blend leaves the weight full, so the target change
    // below acts in full.
    xModifier.BlendIn(0.5f);
    xModifier.Update(1.0f);
    Pose();
    const std::vector<Kelto_Hierarchy_Tween_Bone> axBefore = Bones();

    xTarget = Kelto_Vector_3(0.0f, 0.0f, 5.0f);
    // The first half of what Pose does, written out, because the direct call further down has to
    // fall within this same animation update.
    m_pxAnimation->Update(0.1f, true);
    m_pxAnimation->GetControllerData().UpdateBoneData(*m_pxAnimation, 0, 4, 1);
    const std::vector<Kelto_Hierarchy_Tween_Bone> axOnce = Bones();
    EXPECT_FALSE(SameBones(axOnce, axBefore, 1e-4f)) << "the closer relative target moves the chain";
    // Called directly, with the animation not updated in between. Applying the change again on top
    // of the posed bones would move them further.
    xModifier.UpdateBoneData(0, 4);
    EXPECT_TRUE(SameBones(Bones(), axOnce, 1e-6f)) << "a second call in the same update changes nothing";
}

TEST_F(TargetRelativeTest, ABoneListOfFifteenIsRefusedAndFourteenWork)
{
    Kelto_TestAnimationSkin(TREL_BIG_SKIN, 16);
    Kelto_Animation xAnimation(Kelto_GetHashID(TREL_BIG_SKIN));
    Kelto_TestAnimController* pxController = Kelto_TestAnimController::Add(xAnimation, 5, 10, nullptr);
    pxController->m_xBone.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
    std::vector<s32> aiBones;
    for (s32 i = 1; i <= 15; ++i)
        aiBones.push_back(i);
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    // The refused count goes first, and the 14 then has to work on the same animation after it.
    for (u32 uCount : {15u, 14u})
    {
        SCOPED_TRACE(uCount);
        Talmor_BoneDataModifier_TargetRelative xModifier(&xAnimation, &xTarget, uCount, aiBones.data(), true);
        xModifier.BlendIn(0.0f);
        xModifier.Update(0.1f);
        // Target at its starting place, so the pose taken next is the one with no relative
        // movement.
        xTarget = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
        xAnimation.Update(0.1f, true);
        xAnimation.GetControllerData().UpdateBoneData(xAnimation, 0, 15, 1);
        // Bone 14 is the last one listed in the run of 14, at the far end of the chain.
        const Kelto_Hierarchy_Tween_Bone xBefore = xAnimation.GetPose()->GetBone(14);
        xTarget = Kelto_Vector_3(0.0f, 0.0f, 5.0f);
        Kelto_TestAssertCapture xCapture;
        xAnimation.Update(0.1f, true);
        xAnimation.GetControllerData().UpdateBoneData(xAnimation, 0, 15, 1);
        const Kelto_Hierarchy_Tween_Bone xAfter = xAnimation.GetPose()->GetBone(14);
        // Either a moved position or a changed rotation counts as the modifier having acted.
        const bool bChanged = !xAfter.m_xPosition.IsWithinDistanceSquared(xBefore.m_xPosition, 1e-10f) ||
                              Kelto_Maths::Abs(xAfter.m_xRotation.Dot(xBefore.m_xRotation)) < 1.0f - 1e-6f;
        EXPECT_EQ(xCapture.Has("Too many bones in Talmor_BoneDataModifier_TargetRelative"), uCount == 15);
        EXPECT_EQ(bChanged, uCount == 14);
        // The next modifier reads the target when it is constructed, so it has to be back at the
        // starting point before the loop goes round.
        xTarget = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    }
}

TEST_F(TargetRelativeTest, ATargetLevelWithAListedBoneSkipsThatBoneAndIsReportedOncePerModifier)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    Pose();
    Kelto_TestAssertCapture xCapture;
    Talmor_BoneDataModifier_TargetRelative xFirst(m_pxAnimation, &xTarget, 3, m_aiBones, true);
    xFirst.BlendIn(0.0f);
    xFirst.Update(0.1f);
    Pose();
    // Full weight and an unmoved target: this is the animated pose that the skipped bones must
    // keep.
    const std::vector<Kelto_Hierarchy_Tween_Bone> axBefore = Bones();
    // Every rest position has z 0: a relative target at z 0 would divide by zero.
    xTarget = Kelto_Vector_3(2.0f, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        Pose();
        for (const Kelto_Hierarchy_Tween_Bone& xBone : Bones())
        {
            EXPECT_TRUE(std::isfinite(xBone.m_xPosition.x) && std::isfinite(xBone.m_xPosition.z));
            EXPECT_TRUE(std::isfinite(xBone.m_xRotation.w));
        }
    }
    EXPECT_TRUE(SameBones(Bones(), axBefore, 1e-6f)) << "the skipped bones keep their pose";
    // Three listed bones over three poses could have given nine reports.
    EXPECT_EQ(xCapture.Count("Relative target level with a listed bone"), 1u);
    // Re-armed, the site stays quiet for this modifier; another modifier reports for itself.
    xCapture.Clear();
    Pose();
    EXPECT_EQ(xCapture.Count("Relative target level with a listed bone"), 0u);
    // The first modifier is still attached and still meets the level target, so a count of 1 means
    // that only the new one reported.
    Talmor_BoneDataModifier_TargetRelative xSecond(m_pxAnimation, &xTarget, 3, m_aiBones, true);
    xSecond.BlendIn(0.0f);
    xSecond.Update(0.1f);
    Pose();
    EXPECT_EQ(xCapture.Count("Relative target level with a listed bone"), 1u);
}

TEST_F(TargetRelativeTest, BlendsInAndOutAtTheRateOfItsDuration)
{
    Kelto_Vector_3 xTarget(0.0f, 0.0f, 10.0f);
    Talmor_BoneDataModifier_TargetRelative xModifier(m_pxAnimation, &xTarget, 3, m_aiBones, false);
    xModifier.BlendIn(0.5f);
    xModifier.Update(0.2f);
    // 0.2 s of a 0.5 s blend is 0.4. The next second would take it to 2.4 and it stops at 1.
    // Blending out over 2 s then takes off 0.25 in half a second, and a duration of 0 drops the
    // rest at the next update, however short.
    EXPECT_NEAR(xModifier.GetWeight(), 0.4f, 1e-6f);
    xModifier.Update(1.0f);
    EXPECT_EQ(xModifier.GetWeight(), 1.0f);
    xModifier.BlendOut(2.0f);
    xModifier.Update(0.5f);
    EXPECT_NEAR(xModifier.GetWeight(), 0.75f, 1e-6f);
    xModifier.BlendOut(0.0f);
    xModifier.Update(0.001f);
    EXPECT_EQ(xModifier.GetWeight(), 0.0f);
}

// ---------------------------------------------------------------------------
// The skin-effect renderer

class SkinEffectRenderDouble : public Talmor_CustomRenderer_SkinEffect::RenderEffect
{
public:
    bool IsActive() override { return m_bActive; }
    bool IsEnabled() override { return m_bEnabled; }
    void Apply(Kelto_Animation* pxSkin) override { m_apxApplied.push_back(pxSkin); }
    // Only counts. The object lives on the test's stack, so it must not delete itself here.
    void Release() override { ++m_iReleased; }
    bool m_bActive = false;
    bool m_bEnabled = true;
    std::vector<Kelto_Animation*> m_apxApplied;
    int m_iReleased = 0;
};

class SkinEffectSkinDouble : public Talmor_CustomRenderer_SkinEffect::SkinEffect
{
public:
    explicit SkinEffectSkinDouble(bool bActive) : m_bActive(bActive) {}
    ~SkinEffectSkinDouble() override { ++Deleted(); }
    // The counts are kept in statics because they have to be read after the objects are gone. They
    // carry over between tests, so a test resets them or compares with an earlier reading.
    static int& Deleted()
    {
        static int s_i = 0;
        return s_i;
    }
    bool IsActive() override { return m_bActive; }
    void Draw(Kelto_Animation*) override { ++Drawn(); }
    static int& Drawn()
    {
        static int s_i = 0;
        return s_i;
    }
    bool m_bActive;
};

// Read at the moment the factory runs, so changing it affects only the skin effects made
// afterwards.
bool g_bSkinEffectFactoryActive = false;
// Ignores both arguments, which is why the tests can pass a null blueprint. The renderer deletes
// what it gets from here, as the Deleted count shows.
Talmor_CustomRenderer_SkinEffect::SkinEffect* SkinEffectFactoryDouble(const Kelto_Blueprint*, Kelto_Animation*)
{
    return new SkinEffectSkinDouble(g_bSkinEffectFactoryActive);
}

TEST(SkinEffectRendererTest, ChoosesTheRenderEffectThenTheSkinEffectThenThePlainDrawing)
{
    Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(&SkinEffectFactoryDouble);
    SkinEffectSkinDouble::Drawn() = 0;
    SkinEffectSkinDouble::Deleted() = 0;
    // Not a real object, just an address to recognise: the doubles store or ignore it and never
    // look inside.
    Kelto_Animation* pxSkin = reinterpret_cast<Kelto_Animation*>(0x1000);
    // Declared outside the block so that it outlives the renderer, which calls Release on it when
    // it is destroyed.
    SkinEffectRenderDouble xRender;
    {
        Talmor_CustomRenderer_SkinEffect xRenderer;
        xRenderer.SetSkin(pxSkin);
        EXPECT_FALSE(xRenderer.IsActive());
        EXPECT_FALSE(xRenderer.DrawSkin()) << "nothing: the plain drawing";

        g_bSkinEffectFactoryActive = false;
        xRenderer.SetSkinEffectFromBlueprint(nullptr, pxSkin);
        // An effect that is set but not active counts as none at all.
        EXPECT_FALSE(xRenderer.IsActive());
        EXPECT_FALSE(xRenderer.DrawSkin());
        g_bSkinEffectFactoryActive = true;
        xRenderer.SetSkinEffectFromBlueprint(nullptr, pxSkin);
        EXPECT_EQ(SkinEffectSkinDouble::Deleted(), 1) << "the old skin effect is replaced";
        EXPECT_TRUE(xRenderer.IsActive());
        EXPECT_TRUE(xRenderer.DrawSkin());
        EXPECT_EQ(SkinEffectSkinDouble::Drawn(), 1);

        // An active render effect comes first; not enabled, the skin counts as drawn without it.
        xRenderer.SetRenderEffect(&xRender);
        xRender.m_bActive = true;
        EXPECT_TRUE(xRenderer.DrawSkin());
        ASSERT_EQ(xRender.m_apxApplied.size(), 1u);
        EXPECT_EQ(xRender.m_apxApplied[0], pxSkin);
        xRender.m_bEnabled = false;
        EXPECT_TRUE(xRenderer.DrawSkin());
        // Still 1: the disabled effect was not applied, although DrawSkin answered true and so
        // held back the plain drawing.
        EXPECT_EQ(xRender.m_apxApplied.size(), 1u);
        EXPECT_EQ(SkinEffectSkinDouble::Drawn(), 1) << "the skin effect waits behind it";
        xRenderer.SetRenderEffect(&xRender);
        EXPECT_EQ(xRender.m_iReleased, 0) << "the same effect again is kept";
        xRender.m_bActive = false;
        EXPECT_TRUE(xRenderer.DrawSkin());
        // Once the render effect is no longer active, the skin effect behind it draws again.
        EXPECT_EQ(SkinEffectSkinDouble::Drawn(), 2);
    }
    EXPECT_EQ(xRender.m_iReleased, 1) << "released with the renderer";
    // One deleted when it was replaced, the other with the renderer.
    EXPECT_EQ(SkinEffectSkinDouble::Deleted(), 2);
    // The factory is static and would stay set for later tests.
    Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(nullptr);
}

TEST(SkinEffectRendererTest, OnTheStackItTakesTheOfferedAnimationOnlyWhileAnEffectIsActiveAndDrawsItInTheTransparentPass)
{
    Kelto_TestAnimationSkin("SkinEffectStackSkin", 2);
    Kelto_Animation xAnimation(Kelto_GetHashID("SkinEffectStackSkin"));
    Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(&SkinEffectFactoryDouble);
    SkinEffectSkinDouble::Drawn() = 0;
    for (const bool bActive : {false, true})
    {
        SCOPED_TRACE(bActive);
        Talmor_CustomRenderer_SkinEffect xRenderer;
        xRenderer.SetSkin(&xAnimation);
        g_bSkinEffectFactoryActive = bActive;
        xRenderer.SetSkinEffectFromBlueprint(nullptr, &xAnimation);
        // The count carries on through both passes, so each pass measures from its own start.
        const int iDrawnBefore = SkinEffectSkinDouble::Drawn();
        Kelto_SortedRender::Start();
        // The renderer is offered only animations added between this push and its pop, and it must
        // stay alive until the transparent pass has run.
        Kelto_SortedRender::PushCustomRenderer(&xRenderer);
        EXPECT_EQ(Kelto_SortedRender::AddAnimation(&xAnimation, 1, 0), bActive);
        EXPECT_EQ(Kelto_SortedRender::PopCustomRenderer(), &xRenderer);
        Kelto_SortedRender::End();
        EXPECT_EQ(Kelto_SortedRender::GetQueueSize(), bActive ? 0u : 1u) << "taken animations are not queued";
        Kelto_SortedRender::RenderTransparentItems();
        // A taken animation leaves the queue empty, which skips the opaque pass; the transparent pass
        // still reaches every renderer pushed this frame.
        EXPECT_EQ(SkinEffectSkinDouble::Drawn() - iDrawnBefore, bActive ? 1 : 0);
        // The renderer is destroyed at the end of this pass, so the list must no longer hold it by
        // then.
        EXPECT_EQ(Kelto_SortedRender::GetRenderListHead(), nullptr);
    }
    g_bSkinEffectFactoryActive = false;
    Talmor_CustomRenderer_SkinEffect::SetSkinEffectFactory(nullptr);
}

// ---------------------------------------------------------------------------
// Project hooks and blueprint values

TEST(AnimationProjectHooksTest, TheSkinFactoryGivesAPlainSkinWithTheDefaultLevelsOfDetail)
{
    Kelto_Hierarchy* pxSkin = Kelto_Project_Hierarchy::Create();
    ASSERT_NE(pxSkin, nullptr);
    // typeid of the object gives its real type, so a class derived from Kelto_Hierarchy would fail
    // here.
    EXPECT_EQ(typeid(*pxSkin), typeid(Kelto_Hierarchy));
    Kelto_Hierarchy xPlain;
    for (u32 u = 0; u < KELTO_NUM_BONE_LOD_LEVELS; ++u)
    {
        EXPECT_EQ(pxSkin->GetBoneLOD(u).m_fDistance, xPlain.GetBoneLOD(u).m_fDistance);
        EXPECT_EQ(pxSkin->GetBoneLOD(u).m_iHighestBone, xPlain.GetBoneLOD(u).m_iHighestBone);
    }
    // The largest s32, so at the nearest level no bone is above the limit.
    EXPECT_EQ(pxSkin->GetBoneLOD(0).m_iHighestBone, 0x7FFFFFFF);
    // The factory hands over ownership; the caller deletes the skin.
    delete pxSkin;
}

TEST(AnimationProjectHooksTest, BlueprintGettersGiveTheDefaultWithoutABlueprintAndTheValueWithOne)
{
    // Each default is a value unlike 0 or false, so a getter that returned an empty value would be
    // noticed.
    EXPECT_EQ(Talmor_GetBlueprintValueFloat(nullptr, 1, 2.5f), 2.5f);
    EXPECT_EQ(Talmor_GetBlueprintValueHash(nullptr, 1, 0xABCDu), 0xABCDu);
    EXPECT_EQ(Talmor_GetBlueprintValueInt(nullptr, 1, -7), -7);
    EXPECT_EQ(Talmor_GetBlueprintValueUInt(nullptr, 1, 9u), 9u);
    EXPECT_TRUE(Talmor_GetBlueprintValueBool(nullptr, 1, true));

    Kelto_Blueprint xBlueprint;
    xBlueprint.SetHashes(0x1234, 0);
    // Room for the four records added below.
    xBlueprint.GetParameterTable().Preallocate(4);
    // The setter fills the value before the record goes into the table. It is a generic parameter
    // because each lambda passed in has a type of its own.
    auto Add = [&](u32 uHash, auto fnSet) {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = uHash;
        fnSet(xRecord.m_xValue);
        xBlueprint.GetParameterTable().Add(xRecord);
    };
    Add(10, [](Kelto_Value& v) { v.SetFloat(0.75f); });
    Add(11, [](Kelto_Value& v) { v.SetHash(0x55AA); });
    Add(12, [](Kelto_Value& v) { v.SetInt(-3); });
    Add(13, [](Kelto_Value& v) { v.SetBool(true); });
    // Each stored value differs from the default passed along with it, so a match can only come
    // from the table.
    EXPECT_EQ(Talmor_GetBlueprintValueFloat(&xBlueprint, 10, 2.5f), 0.75f);
    EXPECT_EQ(Talmor_GetBlueprintValueHash(&xBlueprint, 11, 0u), 0x55AAu);
    EXPECT_EQ(Talmor_GetBlueprintValueInt(&xBlueprint, 12, 0), -3);
    EXPECT_TRUE(Talmor_GetBlueprintValueBool(&xBlueprint, 13, false));
    EXPECT_EQ(Talmor_GetBlueprintValueFloat(&xBlueprint, 99, 2.5f), 2.5f) << "absent: the default";
}
} // namespace
