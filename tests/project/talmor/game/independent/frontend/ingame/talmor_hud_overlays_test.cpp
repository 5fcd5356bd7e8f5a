// The binocular and scope overlays: the four focus values of their depth effect from the
// actor's focus distances, the blend-in and the minimum, and the scope's icons that clear
// themselves after their display time of game time.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fsfx/kelto_fsfx_component.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_binoculars.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"

namespace
{
typedef Talmor_HUD_DepthOverlay Depth;

// The actor's focus, the game's frame time and the effects as the overlays set them.
class OverlaysTestWorld : public Talmor_HUD_OverlayWorld
{
public:
    OverlaysTestWorld() { Install(this); }
    ~OverlaysTestWorld() override { Install(nullptr); }
    bool GetFocusDistances(f32& rfFirst, f32& rfSecond, bool& rbViewClear) override
    {
        rfFirst = 100.0f;
        rfSecond = 150.0f;
        rbViewClear = true;
        return bActor;
    }
    f32 GetGameFrameTime() override { return fFrame; }
    f32 GetFrameTime() override { return fFrame; }
    bool HasEffectSystem() override { return true; }
    void SetDepthValues(u32, const f32* af) override { afValues.assign(af, af + 4); }
    void SetEffectWeight(u32 uEffect, f32 fWeight) override { axWeights.push_back({uEffect, fWeight}); }
    void UpdateActiveEffects(f32) override {}
    void SetBinocularsMode(bool bOn) override { bBinoculars = bOn; }
    void SetScopeMode(bool bOn) override { bScope = bOn; }

    bool bActor = true;
    f32 fFrame = 0.5f;
    std::vector<f32> afValues;
    std::vector<std::pair<u32, f32>> axWeights;
    bool bBinoculars = false;
    bool bScope = false;
};

std::vector<f32> OverlaysValues(f32 fBlurTimer, f32 fInitial, f32 fMinimum)
{
    const Depth xDefaults;
    std::vector<f32> af(4);
    Depth::ComputeValues(100.0f, 150.0f, xDefaults.afOffsets, fBlurTimer, fInitial, fMinimum, af.data());
    return af;
}

class HUDOverlaysTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Talmor_HUD_Scope::ResetState();
        Talmor_HUD_Binoculars::ResetState();
        Talmor_HUD_Scope::RegisterConsoleCommands();
        Talmor_HUD_Scope::RegisterConsoleVariables();
        Talmor_HUD_Binoculars::RegisterConsoleCommands();
        Talmor_HUD_Binoculars::RegisterConsoleVariables();
    }
    void TearDown() override
    {
        Talmor_HUD_Scope::ResetState();
        Talmor_HUD_Binoculars::ResetState();
        ConsoleTest::TearDown();
    }
    static void Run(const char16_t* wszLine)
    {
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLine(wszLine, false, false, &bResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
    }
};

void ExpectValues(const std::vector<f32>& afExpected, const std::vector<f32>& afActual)
{
    ASSERT_EQ(afExpected.size(), afActual.size());
    for (u32 u = 0; u < afExpected.size(); ++u)
        EXPECT_NEAR(afExpected[u], afActual[u], 0.01f) << u;
}
} // namespace

TEST_F(HUDOverlaysTest, FocusValuesFollowTheDistancesTheBlendAndTheMinimum)
{
    SCOPED_TRACE("blend over, default minimum");
    ExpectValues({-9899.9f, 90.0f, 170.0f, 200.0f}, OverlaysValues(0.5f, 0.25f, Depth::DEFAULT_MINIMUM));
    // A minimum of 200 above the second value (90) raises all four by 110, none below 0.
    ExpectValues({0.0f, 200.0f, 280.0f, 310.0f}, OverlaysValues(0.5f, 0.25f, 200.0f));
    // Halfway through the blend every value is half.
    ExpectValues({-4949.95f, 45.0f, 85.0f, 100.0f}, OverlaysValues(0.125f, 0.25f, Depth::DEFAULT_MINIMUM));
    // No blend time: the full values at once, not 0 / 0.
    ExpectValues({-9899.9f, 90.0f, 170.0f, 200.0f}, OverlaysValues(0.0f, 0.0f, Depth::DEFAULT_MINIMUM));
}

// The overlay's update blends in over game time while the view is clear and gives the effect
// full weight; without an actor nothing is set.
TEST_F(HUDOverlaysTest, TheBinocularsBlendInOverGameTime)
{
    OverlaysTestWorld w;
    w.fFrame = 0.125f;
    Run(u"HUD.Binoculars.OnInit");
    EXPECT_TRUE(w.bBinoculars);
    Run(u"HUD.Binoculars.OnUpdate");
    ExpectValues({-4949.95f, 45.0f, 85.0f, 100.0f}, w.afValues);
    ASSERT_FALSE(w.axWeights.empty());
    EXPECT_EQ(1.0f, w.axWeights.back().second);
    w.bActor = false;
    w.afValues.clear();
    Run(u"HUD.Binoculars.OnUpdate");
    EXPECT_TRUE(w.afValues.empty());
    Run(u"HUD.Binoculars.OnDeInit");
    EXPECT_FALSE(w.bBinoculars);
}

// The ammo icons stay for the display time (3 s without a HUD blueprint) of game time.
TEST_F(HUDOverlaysTest, TheScopeAmmoIconsClearAfterTheirDisplayTime)
{
    OverlaysTestWorld w;
    Run(u"HUD.Scope.OnInit");
    EXPECT_TRUE(w.bScope);
    Talmor_HUD_Scope::ShowAmmo(true);
    for (u32 u = 0; u < 6; ++u)
    {
        EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayAmmo")) << u;
        Run(u"HUD.Scope.OnUpdate");
    }
    // 3.0 s have passed: the timer is at 0, not below.
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayAmmo"));
    Run(u"HUD.Scope.OnUpdate");
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayAmmo"));

    // The stance icons restart the shown ammo's time; hiding clears both.
    Talmor_HUD_Scope::ShowAmmo(true);
    Talmor_HUD_Scope::ShowStanceIcons();
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayStanceIcons"));
    Talmor_HUD_Scope::HideIcons();
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayAmmo"));
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayStanceIcons"));
    Run(u"HUD.Scope.OnDeInit");
    EXPECT_FALSE(w.bScope);
}

// The default world hands the four values to every depth-of-field component of the effect's
// template, and to no other component.
TEST_F(HUDOverlaysTest, TheDepthValuesReachEveryDepthOfFieldComponentOfTheEffect)
{
    constexpr u32 uBank = 0x0FE7B001u;
    constexpr u32 uEffect = 0x0FE7B002u;
    Kelto_FSFX_System::Initialise();
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBank, "Overlays test", 0));
    Kelto_FSFX_Template* pxTemplate = KELTO_NEW Kelto_FSFX_Template;
    pxTemplate->m_uTemplateHash = uEffect;
    for (s32 iType : {12, 15, 12})
        pxTemplate->m_apxComponents.emplace_back(Kelto_FSFX_Component_Engine::Create(iType));
    ASSERT_TRUE(Kelto_FSFX_System::AddTemplate(pxTemplate));
    const f32 afValues[4] = {-9899.9f, 90.0f, 170.0f, 200.0f};
    auto* pxOther = static_cast<Kelto_FSFX_Component_Engine*>(pxTemplate->m_apxComponents[1].get());
    auto Fields = [pxOther]() {
        std::vector<u32> au;
        for (u32 u = 0; u < pxOther->GetNumFields(); ++u)
            au.push_back(pxOther->GetValue(u).u);
        return au;
    };
    const std::vector<u32> auOtherBefore = Fields();

    Talmor_HUD_OverlayWorld::Get().SetDepthValues(uEffect, afValues);
    for (u32 uComponent : {0u, 2u})
    {
        auto* px = static_cast<Kelto_FSFX_Component_Engine*>(pxTemplate->m_apxComponents[uComponent].get());
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(afValues[u], px->GetValue(4 + u).f) << "component " << uComponent << " value " << u;
    }
    EXPECT_EQ(auOtherBefore, Fields());
    // An effect without a template changes nothing and reports nothing.
    Talmor_HUD_OverlayWorld::Get().SetDepthValues(0x0FE7B003u, afValues);
    Kelto_Resource_System::DestroyResourceBank(uBank);
    Kelto_FSFX_System::Shutdown();
}

// Right after "HUD.Scope.OnInit" the second effect stays at weight 0 until the HUD restarts its
// fade.
TEST_F(HUDOverlaysTest, TheScopesSecondEffectStaysAtZeroUntilItsFadeRestarts)
{
    constexpr u32 uSecond = 0x0FE7B010u;
    Kelto_Blueprint_System::Initialise();
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Talmor_HUD_DepthOverlay::BLUEPRINT_TYPE, 2);
    ASSERT_NE(nullptr, pxType);
    Kelto_Blueprint* pxScope = KELTO_NEW Kelto_Blueprint;
    pxScope->SetHashes(Talmor_HUD_Scope::BLUEPRINT, 0);
    pxScope->GetParameterTable().Preallocate(2);
    Kelto_Blueprint_Parameter xSecond;
    xSecond.m_uHashID = 0x85B7E2A2u;
    xSecond.m_xValue.SetHash(uSecond);
    pxScope->GetParameterTable().Add(xSecond);
    pxType->GetBlueprints().Insert(Talmor_HUD_Scope::BLUEPRINT, pxScope);

    OverlaysTestWorld w;
    auto SecondWeights = [&w]() {
        std::vector<f32> af;
        for (const auto& x : w.axWeights)
            if (x.first == uSecond)
                af.push_back(x.second);
        w.axWeights.clear();
        return af;
    };
    Run(u"HUD.Scope.OnInit");
    EXPECT_EQ(0.0f, Talmor_HUD_Scope::GetSecondEffectWeight());
    Run(u"HUD.Scope.OnUpdate");
    EXPECT_EQ(std::vector<f32>{0.0f}, SecondWeights());
    // Restarted, the fade runs for its second (1.0 s by default; frames of 0.5 s) without a
    // curve to weigh it, then holds 0 again.
    Talmor_HUD_Scope::RestartFade();
    Run(u"HUD.Scope.OnUpdate");
    Run(u"HUD.Scope.OnUpdate");
    EXPECT_EQ(std::vector<f32>{}, SecondWeights());
    Run(u"HUD.Scope.OnUpdate");
    EXPECT_EQ(std::vector<f32>{0.0f}, SecondWeights());
    Kelto_Blueprint_System::Shutdown();
}
