/*
 * Drives the depth-of-field effect seen through the binoculars. OnInit switches the mode on,
 * restarts the blur timer and reads the effect and its offsets from a blueprint; each update turns
 * the focus distances into four depth values and passes them to the effect at full weight;
 * OnDeInit takes the weight away. All access to the game goes through the overlay world, which can
 * be replaced with Install. The overlay, its blend time and the choice of effect share one static
 * state, and console variables point into it.
 */
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_binoculars.h"

#include <algorithm>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{

constexpr u32 DEPTH_EFFECT_PARAM = 0x7A1617D9u;
// In the order of afOffsets: the first two belong to the first focus distance, the last two to the
// second.
constexpr u32 s_auDepthOffsetParams[4] = {0x9A29F9ADu, 0x2969797Fu, 0x08D95FCEu, 0x390C3CFEu};
constexpr u32 DEPTH_MINIMUM_PARAM = 0x07E48D9Du;

Talmor_HUD_OverlayWorld s_xDefaultOverlayWorld;
// Is never null, since Install puts the default back when given null; Get can therefore return a
// reference.
Talmor_HUD_OverlayWorld* s_pxOverlayWorld = &s_xDefaultOverlayWorld;

struct BinocularsState
{
    Talmor_HUD_DepthOverlay xOverlay;
    // Seconds over which the values grow from 0 to full; 0 means no blend.
    f32 fInitialBlurTime = 0.25f;
    bool bUseAlternative = false;
};

BinocularsState& Binos()
{
    static BinocularsState s_xState;
    return s_xState;
}

// Looked up at each update and not stored by ReadBlueprint. A missing blueprint or a missing value
// both give the default.
f32 OverlayMinimum(u32 uBlueprint)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(Talmor_HUD_DepthOverlay::BLUEPRINT_TYPE, uBlueprint);
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(DEPTH_MINIMUM_PARAM, Talmor_HUD_DepthOverlay::DEFAULT_MINIMUM)
                       : Talmor_HUD_DepthOverlay::DEFAULT_MINIMUM;
}

// The alternative replaces only the effect; offsets, minimum and timer remain those of the
// blueprint.
u32 BinocularsEffect()
{
    return Binos().bUseAlternative ? Talmor_HUD_Binoculars::ALTERNATIVE_EFFECT : Binos().xOverlay.uEffect;
}

bool BinocularsOnInit(bool bHelp)
{
    if (bHelp)
        return true;
    Talmor_HUD_OverlayWorld::Get().SetBinocularsMode(true);
    // The timer restarts at each opening, so the blend plays again. If the blueprint is missing,
    // the effect and offsets from before are kept.
    Binos().xOverlay.fBlurTimer = 0.0f;
    Binos().xOverlay.ReadBlueprint(Talmor_HUD_Binoculars::BLUEPRINT);
    return true;
}

bool BinocularsOnUpdate(bool bHelp)
{
    if (!bHelp)
        Binos().xOverlay.Update(Talmor_HUD_Binoculars::BLUEPRINT, BinocularsEffect(), Binos().fInitialBlurTime);
    return true;
}

bool BinocularsOnDeInit(bool bHelp)
{
    if (bHelp)
        return true;
    Talmor_HUD_OverlayWorld& w = Talmor_HUD_OverlayWorld::Get();
    // Comes before the test for an effect system, so that the mode ends even in a world that has
    // none.
    w.SetBinocularsMode(false);
    if (!w.HasEffectSystem())
        return true;
    if (Binos().bUseAlternative)
        w.SetEffectWeight(Talmor_HUD_Binoculars::ALTERNATIVE_EFFECT, 0.0f);
    else
    {
        w.SetEffectWeight(Binos().xOverlay.uEffect, 0.0f);
        w.UpdateActiveEffects(w.GetFrameTime());
    }
    return true;
}

} // namespace

bool Talmor_HUD_OverlayWorld::GetFocusDistances(f32& rfFirst, f32& rfSecond, bool& rbViewClear)
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const Talmor_ClientEntity_Actor* pxActor =
        pxPlayer ? Talmor_ClientEntity_Actor::FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
    // On failure the three outputs are not written, so the caller gives them values first.
    if (!pxActor)
        return false;
    rfFirst = pxActor->GetFocusLow();
    rfSecond = pxActor->GetFocusHigh();
    const Talmor_ClientEntity_Actor::ViewObject* pxView = pxActor->GetViewObject();
    // Clear needs both a view object and no flags set on it; having no view object counts as not
    // clear.
    rbViewClear = pxView && pxView->ucFlags == 0;
    return true;
}

f32 Talmor_HUD_OverlayWorld::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
f32 Talmor_HUD_OverlayWorld::GetFrameTime() { return Kelto_Timers::GetFrameTime(); }
bool Talmor_HUD_OverlayWorld::HasEffectSystem() { return true; }

void Talmor_HUD_OverlayWorld::SetDepthValues(u32 uEffect, const f32* afValues)
{
    // The four values go to every depth-of-field component of the effect's template.
    Talmor_Core::ApplyFSFXComponentSettings(uEffect, afValues);
}

void Talmor_HUD_OverlayWorld::SetEffectWeight(u32 uEffect, f32 fWeight)
{
    // An effect of 0, which ReadBlueprint stores when the blueprint names none, is skipped.
    if (uEffect)
        Kelto_FSFX_System::SetValue(uEffect, fWeight, 0.0f);
}

void Talmor_HUD_OverlayWorld::UpdateActiveEffects(f32) { Kelto_FSFX_System::Update(); }
void Talmor_HUD_OverlayWorld::SetBinocularsMode(bool bOn) { Talmor_Actor_HUDHandler::SetLookingThroughBinoculars(bOn); }
void Talmor_HUD_OverlayWorld::SetScopeMode(bool bOn) { Talmor_Actor_HUDHandler::SetInScope(bOn); }

void Talmor_HUD_OverlayWorld::Install(Talmor_HUD_OverlayWorld* pxWorld)
{
    // The pointer is kept but not owned, so an installed world must stay alive until another one
    // takes its place.
    s_pxOverlayWorld = pxWorld ? pxWorld : &s_xDefaultOverlayWorld;
}

Talmor_HUD_OverlayWorld& Talmor_HUD_OverlayWorld::Get() { return *s_pxOverlayWorld; }

bool Talmor_HUD_DepthOverlay::ReadBlueprint(u32 uBlueprint)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE, uBlueprint);
    if (!pxBlueprint)
        return false;
    uEffect = pxBlueprint->GetBlueprintValueHash(DEPTH_EFFECT_PARAM, 0);
    // A fresh object supplies the fallbacks, so an offset missing from this blueprint gets the
    // built-in default and not the value of one read earlier.
    const Talmor_HUD_DepthOverlay xDefaults;
    for (u32 u = 0; u < 4; ++u)
        afOffsets[u] = pxBlueprint->GetBlueprintValueFloat(s_auDepthOffsetParams[u], xDefaults.afOffsets[u]);
    return true;
}

void Talmor_HUD_DepthOverlay::ComputeValues(f32 fFirst, f32 fSecond, const f32* afOffsets, f32 fBlurTimer,
                                            f32 fInitialBlurTime, f32 fMinimum, f32* afOut)
{
    const f32 afSums[4] = {fFirst + afOffsets[0], fFirst + afOffsets[1], fSecond + afOffsets[2], fSecond + afOffsets[3]};
    // No blend-in time (or one already over) gives the full values at once, not 0 / 0.
    const bool bBlending = fInitialBlurTime > 0.0f && fInitialBlurTime >= fBlurTimer;
    // With distances 10 and 50, offsets -2, -1, 5, 10, timer 0.1 and blend time 0.25, t is 0.4,
    // and the sums 8, 9, 55, 60 become 3.2, 3.6, 22, 24.
    const f32 t = bBlending ? fBlurTimer / fInitialBlurTime : 1.0f;
    for (u32 u = 0; u < 4; ++u)
        afOut[u] = bBlending ? Kelto_Maths::Lerp(0.0f, afSums[u], t) : afSums[u];
    // The second value must not lie below the minimum. All four rise by the same amount to keep
    // their spacing: a minimum of 5 lifts 3.2, 3.6, 22, 24 by 1.4 to 4.6, 5, 23.4, 25.4. A value
    // still below 0 is then set to 0.
    if (fMinimum > afOut[1])
    {
        const f32 fRaise = fMinimum - afOut[1];
        for (u32 u = 0; u < 4; ++u)
            afOut[u] = std::max(0.0f, afOut[u] + fRaise);
    }
}

void Talmor_HUD_DepthOverlay::Update(u32 uBlueprint, u32 uEffectNow, f32 fInitialBlurTime)
{
    Talmor_HUD_OverlayWorld& w = Talmor_HUD_OverlayWorld::Get();
    f32 fFirst = 0.0f;
    f32 fSecond = 0.0f;
    bool bViewClear = false;
    // Without an actor to focus from, the timer stands still and the effect keeps its last values
    // and weight.
    if (!w.GetFocusDistances(fFirst, fSecond, bViewClear))
        return;
    // Only time with a clear view counts, so the blend waits while the view object has flags set.
    if (bViewClear)
        fBlurTimer += w.GetGameFrameTime();
    f32 afValues[4];
    ComputeValues(fFirst, fSecond, afOffsets, fBlurTimer, fInitialBlurTime, OverlayMinimum(uBlueprint), afValues);
    // The depth values are passed on before the weight is raised, so the effect does not come in
    // with old values.
    w.SetDepthValues(uEffectNow, afValues);
    w.SetEffectWeight(uEffectNow, 1.0f);
}

void Talmor_HUD_Binoculars::RegisterConsoleCommands()
{
    typedef Kelto_CommandConsole C;
    C::AddCmd_Void(u"HUD.Binoculars.OnInit", &BinocularsOnInit);
    C::AddCmd_Void(u"HUD.Binoculars.OnUpdate", &BinocularsOnUpdate);
    C::AddCmd_Void(u"HUD.Binoculars.OnDeInit", &BinocularsOnDeInit);
}

void Talmor_HUD_Binoculars::RegisterConsoleVariables()
{
    // The console keeps the addresses of these two fields, so the state must stay where it is. The
    // lower limit of 0 turns the blend off.
    Kelto_CommandConsole::AddVar_Float(u"TLM.HUD.Binoculars.InitialBlurTime", &Binos().fInitialBlurTime, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Bool(u"TLM.HUD.Binoculars.UseAlternative", &Binos().bUseAlternative);
}

const Talmor_HUD_DepthOverlay& Talmor_HUD_Binoculars::GetOverlay() { return Binos().xOverlay; }

// Assigns over the existing object instead of making another, which keeps the addresses given to
// the console valid.
void Talmor_HUD_Binoculars::ResetState() { Binos() = BinocularsState(); }
