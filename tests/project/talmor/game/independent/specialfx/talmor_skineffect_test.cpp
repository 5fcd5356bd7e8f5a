// The skin effect's transition, test modes, plane look and per-frame render list, on a real
// animation with a stepped game clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "project/talmor/game/independent/animation/talmor_customrenderer_skineffect.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_sortedrender.h"
#include "kelto/independent/specialfx/kelto_specialfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "project/talmor/game/independent/specialfx/talmor_skineffect.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

namespace
{
// A release is applied at the particle system's next frame step and the effect removed at the one after.
void SettleSkinEffectParticles()
{
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
}
const char* const szSKIN_TEST_SKIN = "TestLevel71_skineffect_skin";

void SkinIgnoreLine(const Kelto_UnicodeChar*) {}

// The console comes up before the fixture's clock, whose timers register their variables.
struct SkinEffectConsole
{
    SkinEffectConsole() { Kelto_CommandConsole::Initialise(); }
    ~SkinEffectConsole() { Kelto_CommandConsole::Shutdown(); }
};

class SkinEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SettleSkinEffectParticles();
        m_uEffectsBefore = Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS);
        Talmor_SkinEffect::InitialiseSystem();
        // A model 2 wide and 2 tall standing on the origin.
        if (Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin(szSKIN_TEST_SKIN, 2))
            pxSkin->SetCollisionBox(Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 2.0f));
        Kelto_Camera::SetCurrentCamera(0);
        Kelto_Camera::SetPosition(Kelto_Vector_3(0, 0, 0), true);
        m_pxAnimation.reset(new Kelto_Animation(Kelto_GetHashID(szSKIN_TEST_SKIN)));
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        for (const char* sz : {"SkinEffect.OverrideTransitionValue false", "SkinEffect.ConstantlyTransition false",
                               "SkinEffect.PopTest.Enable false", "SkinEffect.PopTest.Toggle false",
                               "SkinEffect.PFX.Enable true", "SkinEffect.TransitionValue 0"})
            Console(sz);
        Talmor_SkinEffect::ShutdownSystem();
        // Each effect made its bone particles in the particle system, and gave them back as it went.
        SettleSkinEffectParticles();
        EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), m_uEffectsBefore);
        m_pxAnimation.reset();
    }
    static bool Console(const std::string& sLine)
    {
        const std::u16string sWide(sLine.begin(), sLine.end());
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(sWide.c_str(), &bResult, &SkinIgnoreLine);
        return bResult;
    }
    std::unique_ptr<Talmor_SkinEffect> Effect(float fTime, s32 iType = Talmor_SkinEffect::TYPE_TIMED)
    {
        Talmor_SkinEffect_Params xParams;
        xParams.m_fTransitionTime = fTime;
        xParams.m_iEffectType = iType;
        return std::make_unique<Talmor_SkinEffect>(0x51A7B1F0u, xParams, m_pxAnimation.get());
    }
    // Frames of the game clock, updating the effect after each.
    void Run(Talmor_SkinEffect& rxEffect, int iFrames, float fDt = 0.1f)
    {
        for (int i = 0; i < iFrames; ++i)
        {
            m_xClock.StepFrames(1, fDt);
            rxEffect.Update();
        }
    }

    SkinEffectConsole m_xConsole;
    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
    u32 m_uEffectsBefore = 0;
};
} // namespace

TEST_F(SkinEffectTest, AFadeTakesTwiceTheTransitionTimeAndAZeroTimeJumpsWithoutDividing)
{
    std::unique_ptr<Talmor_SkinEffect> px = Effect(2.5f);
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_OFF);
    EXPECT_FALSE(px->Update());
    ASSERT_TRUE(px->Toggle());
    Run(*px, 49);
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_FADING_IN);
    EXPECT_NEAR(px->GetTransitionValue(), 0.98f, 1e-4f);
    // Fifty steps of 0.02 reach 1 up to the float's rounding; the step after settles it.
    Run(*px, 1);
    EXPECT_NEAR(px->GetTransitionValue(), 1.0f, 1e-5f);
    Run(*px, 1);
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_ON);
    EXPECT_FLOAT_EQ(px->GetTransitionValue(), 1.0f);
    EXPECT_TRUE(px->IsFullyOn());
    // The threshold handed to the renderer: Lerp(-1, 1, 1) x (edge width 1 + 1.0001).
    EXPECT_NEAR(px->GetThreshold(), 2.0001f, 1e-5f);

    // No transition time: straight to on and back to off, also with the game paused (dt 0).
    for (float fDt : {0.1f, 0.0f})
    {
        SCOPED_TRACE(fDt);
        std::unique_ptr<Talmor_SkinEffect> pxZero = Effect(0.0f);
        pxZero->Toggle();
        Run(*pxZero, 1, fDt);
        EXPECT_EQ(pxZero->GetState(), Talmor_SkinEffect::STATE_ON);
        EXPECT_FLOAT_EQ(pxZero->GetTransitionValue(), 1.0f);
        pxZero->Toggle();
        Run(*pxZero, 1, fDt);
        EXPECT_EQ(pxZero->GetState(), Talmor_SkinEffect::STATE_OFF);
        EXPECT_FLOAT_EQ(pxZero->GetTransitionValue(), 0.0f);
        EXPECT_FALSE(std::isnan(pxZero->GetThreshold()));
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SkinEffectTest, ToggleTurnOffAndSetStateFollowTheirTable)
{
    std::unique_ptr<Talmor_SkinEffect> px = Effect(2.5f);
    // Fading in at 0.3: fades out from 1.
    px->Toggle();
    Run(*px, 15);
    EXPECT_NEAR(px->GetTransitionValue(), 0.3f, 1e-4f);
    px->Toggle();
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_FADING_OUT);
    EXPECT_FLOAT_EQ(px->GetTransitionValue(), 1.0f);
    // Fading out at 0.6: fades back in from 0.6.
    Run(*px, 20);
    EXPECT_NEAR(px->GetTransitionValue(), 0.6f, 1e-4f);
    EXPECT_FALSE(px->TurnOff(false)) << "fading out already";
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_FADING_OUT);
    px->Toggle();
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_FADING_IN);
    EXPECT_NEAR(px->GetTransitionValue(), 0.6f, 1e-4f);
    Run(*px, 1);
    EXPECT_NEAR(px->GetTransitionValue(), 0.62f, 1e-4f);

    EXPECT_TRUE(px->TurnOff(true));
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_OFF);
    EXPECT_FALSE(px->TurnOff(true)) << "off already";
    EXPECT_FALSE(px->IsActive());

    // A state beyond the four is reported and kept; the next update reports it too.
    px->SetState(5);
    EXPECT_TRUE(m_xAsserts.Has("Invalid state 5"));
    EXPECT_EQ(px->GetState(), 5u);
    EXPECT_FALSE(px->Toggle());
    px->Update();
    EXPECT_TRUE(m_xAsserts.Has("Unexpected state for death effect: 5"));
}

TEST_F(SkinEffectTest, TheTestModesForceTheValue)
{
    std::unique_ptr<Talmor_SkinEffect> px = Effect(2.5f);
    ASSERT_TRUE(Console("SkinEffect.PopTest.Enable true"));
    Run(*px, 1);
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_FADING_IN);
    EXPECT_NEAR(px->GetTransitionValue(), 0.03f, 1e-4f);
    ASSERT_TRUE(Console("SkinEffect.PopTest.Toggle true"));
    Run(*px, 1);
    EXPECT_EQ(px->GetState(), Talmor_SkinEffect::STATE_OFF);
    EXPECT_FLOAT_EQ(px->GetTransitionValue(), 0.0f);
    Console("SkinEffect.PopTest.Enable false");

    // Constant transition: the value follows game time, folded back past 1.
    ASSERT_TRUE(Console("SkinEffect.ConstantlyTransition true"));
    Run(*px, 1);
    const float fValue = std::fmod(Kelto_Timers::GetGameTime() * 0.5f / 2.5f, 2.1f);
    EXPECT_NEAR(px->GetTransitionValue(), fValue > 1.0f ? 2.0f - fValue : fValue, 0.03f);
    EXPECT_EQ(px->GetState(), fValue > 1.0f ? Talmor_SkinEffect::STATE_FADING_OUT : Talmor_SkinEffect::STATE_FADING_IN);
    // Without a transition time the cycle holds the model fully shown.
    std::unique_ptr<Talmor_SkinEffect> pxZero = Effect(0.0f);
    Run(*pxZero, 1);
    EXPECT_FLOAT_EQ(pxZero->GetTransitionValue(), 1.0f);
    EXPECT_FALSE(std::isnan(pxZero->GetThreshold()));
    Console("SkinEffect.ConstantlyTransition false");

    ASSERT_TRUE(Console("SkinEffect.OverrideTransitionValue true"));
    ASSERT_TRUE(Console("SkinEffect.TransitionValue 0.4"));
    EXPECT_FALSE(Console("SkinEffect.TransitionValue 3"));
    Run(*px, 1);
    EXPECT_NEAR(px->GetTransitionValue(), 0.42f, 1e-4f);
}

TEST_F(SkinEffectTest, APlaneEffectIsOnBelowThePlaneAndOffAbove)
{
    Kelto_Bounding_Box xBox;
    m_pxAnimation->GetBoundingBox(xBox);
    ASSERT_LT(xBox.GetMax().z - xBox.GetMin().z, 10.0f);
    struct Case
    {
        const char* szName;
        float fW;
        u32 uState;
        bool bVisible;
        bool bFullyOn;
    } axCases[] = {
        {"wholly above", xBox.GetMin().z - 10.0f, Talmor_SkinEffect::STATE_OFF, false, false},
        {"wholly below", xBox.GetMax().z + 10.0f, Talmor_SkinEffect::STATE_ON, true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Talmor_SkinEffect_Params xParams;
        xParams.m_iEffectType = Talmor_SkinEffect::TYPE_PLANE;
        xParams.m_xPlane = Kelto_AVector4(0.0f, 0.0f, 1.0f, c.fW);
        Talmor_SkinEffect xEffect(0x51A7B1F1u, xParams, m_pxAnimation.get());
        EXPECT_EQ(xEffect.Update(), c.bVisible);
        EXPECT_EQ(xEffect.GetState(), c.uState);
        EXPECT_EQ(xEffect.IsFullyOn(), c.bFullyOn);
    }
}

TEST_F(SkinEffectTest, TheRenderListHoldsAHundredPerFrameWithinReach)
{
    std::unique_ptr<Talmor_SkinEffect> px = Effect(2.5f);
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(px->AddToRenderList(m_pxAnimation.get()));
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 100u);
    EXPECT_EQ(m_xAsserts.Count(), 0u);
    px->AddToRenderList(m_pxAnimation.get());
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 100u);
    EXPECT_TRUE(m_xAsserts.Has("currently limited to 100"));
    Talmor_SkinEffect::RenderAll();
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 0u);
    for (int i = 0; i < 100; ++i)
        px->AddToRenderList(m_pxAnimation.get());
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 100u);
    // The special effects' pre-tone-map pass empties the list.
    Kelto_SpecialFX_System::RenderPreToneMap();
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 0u);

    // Beyond its bounding radius plus the render distance of 300 the model is not added.
    Kelto_Bounding_Box xBox;
    m_pxAnimation->GetBoundingBox(xBox);
    const float fRadius = m_pxAnimation->GetCoarseBoundingSphereRadius();
    const Kelto_Vector_3 xCentre = m_pxAnimation->GetBoundingSphereCentre();
    for (const float fExtra : {-1.0f, 1.0f})
    {
        Kelto_Camera::SetPosition(xCentre + Kelto_Vector_3(fRadius + 300.0f + fExtra, 0.0f, 0.0f), true);
        px->AddToRenderList(m_pxAnimation.get());
    }
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 1u);
    Talmor_SkinEffect::RenderAll();

    // In the sorted render's transparent pass nothing is added, though the answer stays the look's.
    Kelto_Camera::SetPosition(xCentre, true);
    Kelto_SortedRender::SetTransparentPass(true);
    EXPECT_EQ(px->AddToRenderList(m_pxAnimation.get()), px->IsFullyOn());
    Kelto_SortedRender::SetTransparentPass(false);
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 0u);
    px->AddToRenderList(m_pxAnimation.get());
    EXPECT_EQ(Talmor_SkinEffect::GetNumRenderItems(), 1u);
    Talmor_SkinEffect::RenderAll();
}

TEST_F(SkinEffectTest, TheCustomRendererMakesItsSkinEffectFromABlueprint)
{
    Kelto_Blueprint xBlueprint;
    xBlueprint.SetHashes(0x51A7B1F2u, 0);
    Talmor_CustomRenderer_SkinEffect xRenderer;
    xRenderer.SetSkin(m_pxAnimation.get());
    xRenderer.SetSkinEffectFromBlueprint(&xBlueprint, m_pxAnimation.get());
    ASSERT_NE(xRenderer.GetSkinEffect(), nullptr);
    EXPECT_FALSE(xRenderer.IsActive()) << "a new skin effect starts off";
    // A null animation makes none, with a report.
    xRenderer.SetSkinEffectFromBlueprint(&xBlueprint, nullptr);
    EXPECT_EQ(xRenderer.GetSkinEffect(), nullptr);
    EXPECT_TRUE(m_xAsserts.Has("Trying to create skin effect from null animation!"));
}
