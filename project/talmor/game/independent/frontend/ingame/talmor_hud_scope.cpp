/*
 * Runs the scope overlay from four console commands that share one ScopeState. Init reads the
 * blueprints into that state, update sends effect weights and runs the icon timers down, and
 * de-init takes both effects to weight 0. Init has to come before update, since it supplies the
 * effect ids, the fade length and the display time. The public Show, Hide and Restart calls only
 * change the state; update then acts on their timers.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_binoculars.h"

namespace
{

constexpr u32 SCOPE_SECOND_EFFECT_PARAM = 0x85B7E2A2u;
constexpr u32 SCOPE_FADE_DURATION_PARAM = 0xF9583C57u;
constexpr u32 SCOPE_FADE_CURVE_PARAM = 0xA37EC9C0u;
constexpr u32 SCOPE_DISPLAY_TIME_PARAM = 0x059B10FDu;

// RegisterConsoleVariables hands out the addresses of some of these fields, so the object must
// stay where it is for the life of the program.
struct ScopeState
{
    Talmor_HUD_DepthOverlay xOverlay;
    f32 fInitialBlurTime = 0.25f;
    bool bDisplayAmmo = false;
    bool bDisplayStanceIcons = false;
    bool bDisplayHeartBeat = true;
    u32 uSecondEffect = 0;
    f32 fFadeDuration = 1.0f;
    // Counts up in game time from 0 to fFadeDuration; at or past the duration the fade is over.
    f32 fFadeTimer = 0.0f;
    u32 uFadeCurve = 0;
    f32 fSecondWeight = 0.0f;
    // Both icon timers count down; a negative value means not running, and the icon's flag is then
    // left as it is.
    f32 fAmmoTimer = -1.0f;
    f32 fStanceTimer = -1.0f;
    f32 fDisplayTime = Talmor_HUD_Scope::DEFAULT_DISPLAY_TIME;
};

// Built on the first call, so registration can use it however early it runs.
ScopeState& Scope()
{
    static ScopeState s_xState;
    return s_xState;
}

// Keeps the weight as well as sending it, so GetSecondEffectWeight reports what was last sent.
void SetSecondWeight(f32 fWeight)
{
    Scope().fSecondWeight = fWeight;
    Talmor_HUD_OverlayWorld::Get().SetEffectWeight(Scope().uSecondEffect, fWeight);
}

// An icon's timer runs down in game time; its flag clears once it falls below 0.
void RunIconTimer(f32& rfTimer, bool& rbFlag, f32 fFrameTime)
{
    if (rfTimer < 0.0f)
        return;
    // The flag clears below 0, not at 0: with 3.0 left and frames of 0.5, the sixth update reaches
    // 0.0 and still shows the icon, the seventh reaches -0.5 and hides it.
    rfTimer -= fFrameTime;
    if (rfTimer < 0.0f)
        rbFlag = false;
}

bool ScopeOnInit(bool bHelp)
{
    if (bHelp)
        return true;
    ScopeState& s = Scope();
    Talmor_HUD_OverlayWorld::Get().SetScopeMode(true);
    s.xOverlay.fBlurTimer = 0.0f;
    s.xOverlay.ReadBlueprint(Talmor_HUD_Scope::BLUEPRINT);
    // Without the blueprint the second effect is 0, which turns the whole fade off in
    // ScopeOnUpdate.
    const Kelto_Blueprint* pxScope =
        Kelto_Blueprint_System::GetBlueprint(Talmor_HUD_DepthOverlay::BLUEPRINT_TYPE, Talmor_HUD_Scope::BLUEPRINT);
    s.uSecondEffect = pxScope ? pxScope->GetBlueprintValueHash(SCOPE_SECOND_EFFECT_PARAM, 0) : 0;
    s.fFadeDuration = pxScope ? pxScope->GetBlueprintValueFloat(SCOPE_FADE_DURATION_PARAM, 1.0f) : 1.0f;
    s.uFadeCurve = pxScope ? pxScope->GetBlueprintValueHash(SCOPE_FADE_CURVE_PARAM, 0) : 0;
    // The fade starts finished: the second effect shows only once it is restarted.
    s.fFadeTimer = s.fFadeDuration;
    // The display time comes from the HUD's blueprint, not the scope's.
    const Kelto_Blueprint* pxHUD =
        Kelto_Blueprint_System::GetBlueprint(Talmor_Actor_HUDHandler::HUD_BLUEPRINT_TYPE, Talmor_Actor_HUDHandler::HUD_BLUEPRINT);
    s.fDisplayTime = pxHUD ? pxHUD->GetBlueprintValueFloat(SCOPE_DISPLAY_TIME_PARAM, Talmor_HUD_Scope::DEFAULT_DISPLAY_TIME)
                           : Talmor_HUD_Scope::DEFAULT_DISPLAY_TIME;
    return true;
}

bool ScopeOnUpdate(bool bHelp)
{
    if (bHelp)
        return true;
    ScopeState& s = Scope();
    Talmor_HUD_OverlayWorld& w = Talmor_HUD_OverlayWorld::Get();
    s.xOverlay.Update(Talmor_HUD_Scope::BLUEPRINT, s.xOverlay.uEffect, s.fInitialBlurTime);
    const f32 fFrameTime = w.GetGameFrameTime();
    if (s.uSecondEffect)
    {
        // A duration of 0 never gets in here, so the division below has a positive divisor. With
        // duration 1.0, timer 0.9 and a frame of 0.2, the curve is read at 1.1, and the next
        // update sends 0.
        if (s.fFadeDuration > s.fFadeTimer)
        {
            s.fFadeTimer += fFrameTime;
            const Kelto_Graph<f32>* pxCurve =
                s.uFadeCurve ? Kelto_Blueprint_System::GetFloatGraph(Talmor_HUD_DepthOverlay::BLUEPRINT_TYPE, s.uFadeCurve)
                             : nullptr;
            if (pxCurve)
                SetSecondWeight(pxCurve->Evaluate(s.fFadeTimer / s.fFadeDuration));
        }
        else
            SetSecondWeight(0.0f);
    }
    RunIconTimer(s.fAmmoTimer, s.bDisplayAmmo, fFrameTime);
    RunIconTimer(s.fStanceTimer, s.bDisplayStanceIcons, fFrameTime);
    return true;
}

bool ScopeOnDeInit(bool bHelp)
{
    if (bHelp)
        return true;
    Talmor_HUD_OverlayWorld& w = Talmor_HUD_OverlayWorld::Get();
    // The mode is switched off even when there is no effect system; only the weights depend on
    // one.
    w.SetScopeMode(false);
    if (!w.HasEffectSystem())
        return true;
    w.SetEffectWeight(Scope().xOverlay.uEffect, 0.0f);
    SetSecondWeight(0.0f);
    w.UpdateActiveEffects(w.GetFrameTime());
    return true;
}

bool ScopeRenderAwarenessMeter2D(bool bHelp)
{
    if (!bHelp)
        Talmor_Actor_HUDHandler::RenderAwarenessMeters2D();
    return true;
}

} // namespace

// With bKeepStance false, stance icons already on screen get the full time again and leave
// together with the ammo. With it true, their timer runs on undisturbed.
void Talmor_HUD_Scope::ShowAmmo(bool bKeepStance)
{
    ScopeState& s = Scope();
    s.bDisplayAmmo = true;
    s.fAmmoTimer = s.fDisplayTime;
    if (!bKeepStance && s.bDisplayStanceIcons)
        s.fStanceTimer = s.fDisplayTime;
}

void Talmor_HUD_Scope::ShowStanceIcons()
{
    ScopeState& s = Scope();
    s.bDisplayStanceIcons = true;
    s.fStanceTimer = s.fDisplayTime;
    if (s.bDisplayAmmo)
        s.fAmmoTimer = s.fDisplayTime;
}

// The timers go negative along with the flags, so no countdown is left running for a hidden icon.
void Talmor_HUD_Scope::HideIcons()
{
    ScopeState& s = Scope();
    s.bDisplayAmmo = s.bDisplayStanceIcons = false;
    s.fAmmoTimer = s.fStanceTimer = -1.0f;
}

void Talmor_HUD_Scope::RestartFade() { Scope().fFadeTimer = 0.0f; }
f32 Talmor_HUD_Scope::GetSecondEffectWeight() { return Scope().fSecondWeight; }

void Talmor_HUD_Scope::RegisterConsoleCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_Void(u"HUD.Scope.OnInit", &ScopeOnInit);
    C::AddCmd_Void(u"HUD.Scope.OnUpdate", &ScopeOnUpdate);
    C::AddCmd_Void(u"HUD.Scope.OnDeInit", &ScopeOnDeInit);
    C::AddCmd_Void(u"HUD.Scope.RenderAwarenessMeter2D", &ScopeRenderAwarenessMeter2D);
}

void Talmor_HUD_Scope::RegisterConsoleVariables()
{
    typedef Kelto_CommandConsole C;
    ScopeState& s = Scope();
    C::AddVar_Float(u"TLM.HUD.ScopeInitialBlurTime", &s.fInitialBlurTime, 0.0f, 10.0f);
    C::AddVar_Bool(u"TLM.HUD.Scope.DisplayAmmo", &s.bDisplayAmmo);
    C::AddVar_Bool(u"TLM.HUD.Scope.DisplayStanceIcons", &s.bDisplayStanceIcons);
    C::AddVar_Bool(u"TLM.HUD.Scope.DisplayHeartBeat", &s.bDisplayHeartBeat);
}

// Assigns over the same object, so the addresses held by the console variables stay valid.
void Talmor_HUD_Scope::ResetState() { Scope() = ScopeState(); }
