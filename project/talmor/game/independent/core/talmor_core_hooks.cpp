// The answers the game core gives to the engine's hooks: local-player and
// debug-camera questions, the frame-sequence changes with the HDR steps, the
// audio material factors and the full-screen-effect operations.

#include "kelto/independent/core/kelto_materialresponse_system.h"
#include <cstring>

#include "kelto/independent/fsfx/kelto_fsfx_component.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"

namespace
{
// A GUID that belongs to no player. FSFX_HANDLER_ID has the same number but is a separate
// identifier, so changing one does not call for changing the other.
const u32 GUID_UNREGISTERED = 999;
const u32 MATERIAL_RESPONSE_AUDIO_TYPE = 0xAC705D67u;
const u32 MATERIAL_RESPONSE_AUDIO_FACTOR = 0x5535BB6Eu;

// The steps SetupFrameSequences works with: the first five are named to be disabled, moved or used
// as an anchor, and the two HDR ones it adds itself.
const u32 STEP_BEGIN_FRAME = 0x9AC55336u;
const u32 STEP_END_FRAME = 0x081DF5E8u;
const u32 STEP_ENTITY_DEBUG_RENDER = 0x2E047520u;
const u32 STEP_GUI_MENU_RENDER = 0x8654D812u;
const u32 STEP_DEBUG_WAYPOINT_TRIGGER_RENDER = 0x55547C30u;
const u32 STEP_SET_HDR_EARLY = 0x65BBD566u;
const u32 STEP_SET_HDR_LATE = 0xFB68BA03u;

// A machine without a local player (the dedicated server) has no local player GUID.
bool IsGameCoreLocalPlayer(u32 uGuid)
{
    return Talmor_Game_Core::IsLocalPlayerGuid(uGuid);
}

// Never null: it starts at the game core's test, and SetLocalPlayerTest puts that test back when
// given null. IsLocalPlayerGuid therefore calls through it without a check.
Talmor_Core::LocalPlayerTest s_pfnIsLocalPlayer = &IsGameCoreLocalPlayer;

bool IsLocalPlayerGuid(u32 uGuid) { return s_pfnIsLocalPlayer(uGuid); }

bool IsPlayerBulletCameraActive()
{
    return Talmor_Game_Core::IsPlayerBulletCameraActive();
}

// The sequences call this with the two values bound in SetupFrameSequences. The first picks the
// early (0) or late (1) merge; the second only fills out the callback's signature.
void HDRStep(s32 iLate, s32) { Talmor_Core::ApplyHDRSettings(iLate); }
} // namespace

void Talmor_Core::SetLocalPlayerTest(LocalPlayerTest pfnTest)
{
    s_pfnIsLocalPlayer = pfnTest ? pfnTest : &IsGameCoreLocalPlayer;
}

bool Talmor_Core::IsOtherThanLocalPlayer(u32 uGuid)
{
    // The unregistered GUID is neither the local player nor another one. Without this early answer
    // the negated test below would report it as somebody else whenever the local-player test says
    // no.
    if (uGuid == GUID_UNREGISTERED)
        return false;
    return !IsLocalPlayerGuid(uGuid);
}

// The game driver reads it each frame.
void Talmor_Core::SetTimeScaleOverride(f32 fTimeScale) { Talmor_Game_Core::SetTimeScaleOverride(fTimeScale); }

f32 Talmor_Core::GetTimeScaleOverride() { return Talmor_Game_Core::GetTimeScaleOverride(); }

// Index 0 for the local player, -1 for everyone else. The question goes through the replaceable
// test, so a double set by SetLocalPlayerTest changes this answer too.
s32 Talmor_Core::GetShakeCameraIndex(u32 uGuid) { return IsLocalPlayerGuid(uGuid) ? 0 : -1; }

bool Talmor_Core::IsDebugCameraActive() { return IsFlyCamera() || IsFixedCamera(); }

bool Talmor_Core::CanLookAtTriggersFire() { return !IsPlayerBulletCameraActive() && !IsDebugCameraActive(); }

// The pointer is untyped and the cast unchecked, so callers must pass a Kelto_MaterialResponse or
// null. Only its material hash is read; the response that supplies the factor is looked up afresh
// from that hash.
f32 Talmor_Core::GetMaterialAudioFactor(const void* pxObject)
{
    if (!pxObject)
        return 0.0f;
    // The object is the material a line of sight hit (its response); the current override map
    // may put another material's response in its place.
    const Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::GetMaterialResponse(
        static_cast<const Kelto_MaterialResponse*>(pxObject)->m_uMaterialHash, true);
    if (!pxResponse)
        return 0.0f;
    return GetMaterialResponseAudioFactor(Talmor_GetMaterialResponseLink(pxResponse));
}

f32 Talmor_Core::GetHitOcclusion(const Kelto_LOS_Result* pxHit)
{
    if (!pxHit)
        return 0.0f;
    // The hash names the material for world and entity hits alike; an entity hit's material
    // pointer is its collision object's owner, not a response.
    const Kelto_MaterialResponse* pxResponse =
        Kelto_MaterialResponse_System::GetMaterialResponse(pxHit->m_uMaterialHash, true);
    if (!pxResponse)
        return 0.0f;
    return GetMaterialResponseAudioFactor(Talmor_GetMaterialResponseLink(pxResponse));
}

// Zero is the answer both when no blueprint is found and when it lacks the factor, so a surface
// without audio data counts as stopping no sound.
f32 Talmor_Core::GetMaterialResponseAudioFactor(u32 uResponseBlueprint)
{
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(MATERIAL_RESPONSE_AUDIO_TYPE, uResponseBlueprint);
    if (!pxBlueprint)
        return 0.0f;
    return pxBlueprint->GetBlueprintValueFloat(MATERIAL_RESPONSE_AUDIO_FACTOR, 0.0f);
}

void Talmor_Core::SetupFrameSequences()
{
    // Nothing draws on this machine's own: the platform begins and ends the frame.
    RenderSequence.SetEnabled(STEP_BEGIN_FRAME, false);
    RenderSequence.SetEnabled(STEP_END_FRAME, false);
    // Debug drawing goes over the menus, waypoint triggers under the entities' debug.
    RenderSequence.MoveAfter(STEP_ENTITY_DEBUG_RENDER, STEP_GUI_MENU_RENDER);
    // Moved second, so it lands directly behind the menus and ahead of the step moved just before.
    // The order becomes menus, waypoint triggers, entity debug; swapping the two calls would
    // reverse the last two.
    RenderSequence.MoveAfter(STEP_DEBUG_WAYPOINT_TRIGGER_RENDER, STEP_GUI_MENU_RENDER);
    // The early step goes to the front of the update and writes all 18 fields. The late one goes
    // to the front of the render and writes only 1 to 12, so a camera change made during the
    // update to field 14, say, survives while one to field 5 is overwritten.
    UpdateSequence.PushFront(STEP_SET_HDR_EARLY, Kelto_Callback_BoundFunction<s32, s32>(0, 0, &HDRStep),
                             "xHDRCallback", "Set HDR (early)", 0);
    RenderSequence.PushFront(STEP_SET_HDR_LATE, Kelto_Callback_BoundFunction<s32, s32>(1, 0, &HDRStep),
                             "xHDRCallback", "Set HDR (late)", 0);
}

void Talmor_Core::MergeHDRSettings(Kelto_HDR_Settings& rxCamera, const Kelto_HDR_Settings& xGame, s32 iLate)
{
    for (u32 u = 0; u < 4; ++u)
        rxCamera.afMeteringRect[u] = xGame.afMeteringRect[u];
    for (u32 u = 0; u < 7; ++u)
        rxCamera.afValue5To11[u] = xGame.afValue5To11[u];
    rxCamera.bValue12 = xGame.bValue12;
    // Fields 13 to 18 keep whatever rxCamera held on entry, so a late caller must pass in settings
    // that are already filled.
    if (iLate != 0)
        return;
    rxCamera.bValue13 = xGame.bValue13;
    for (u32 u = 0; u < 3; ++u)
        rxCamera.afValue14To16[u] = xGame.afValue14To16[u];
    rxCamera.iValue17 = xGame.iValue17;
    rxCamera.fValue18 = xGame.fValue18;
}

void Talmor_Core::ApplyHDRSettings(s32 iLate)
{
    Kelto_HDR_Settings xCamera = {};
    // The current settings are read first because the whole record is written back below. In the
    // late step, fields 13 to 18 would otherwise go back as the zeros of the initialiser.
    Kelto_Camera::GetHDRSettings(xCamera);
    MergeHDRSettings(xCamera, GetHDRSettings(), iLate);
    Kelto_Camera::SetHDRSettings(xCamera);
}

// The result tells whether a template was named, not whether an effect was set: with a nonzero
// template it is true even before the handler exists.
bool Talmor_Core::SetFSFX(u32 uTemplate, f32 fIntensity, f32 fTime)
{
    if (uTemplate == 0)
        return false;
    if (Kelto_FSFX_Handler* pxHandler = GetFSFXHandler())
        pxHandler->SetValue(uTemplate, fIntensity, fTime);
    return true;
}

bool Talmor_Core::SetFSFXFromBlueprint(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, f32 fIntensity,
                                       f32 fTime)
{
    if (uParameterHash == 0)
    {
        KELTO_ASSERT(false, "Parameter-hash not filled in when attempting to set a FSFX.");
        return false;
    }
    Kelto_Value xValue;
    // The null test comes first, so a missing blueprint is never dereferenced. A parameter that is
    // present but holds hash 0 passes here and is turned down by SetFSFX.
    if (!pxBlueprint || !pxBlueprint->GetParameterValue(uParameterHash, xValue))
        return false;
    return SetFSFX(xValue.GetHash(), fIntensity, fTime);
}

bool Talmor_Core::ResetFSFXFromBlueprint(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash)
{
    if (uParameterHash == 0)
    {
        KELTO_ASSERT(false, "Parameter-hash not filled in when attempting to reset a FSFX.");
        return false;
    }
    Kelto_Value xValue;
    // The zero hash is refused here because the handler is called directly below, without
    // SetFSFX's own check.
    if (!pxBlueprint || !pxBlueprint->GetParameterValue(uParameterHash, xValue) || xValue.GetHash() == 0)
        return false;
    if (Kelto_FSFX_Handler* pxHandler = GetFSFXHandler())
        pxHandler->ResetEffect(xValue.GetHash());
    return true;
}

void Talmor_Core::SetBlueprintOverride(Kelto_Blueprint* pxBlueprint, u32 uParameterHash, f32 fValue, u32 /*uUnknown*/)
{
    if (pxBlueprint && uParameterHash != 0)
        pxBlueprint->SetRuntimeFloat(uParameterHash, fValue);
}

void Talmor_Core::ClearBlueprintOverride(Kelto_Blueprint* pxBlueprint, u32 uParameterHash)
{
    if (pxBlueprint)
        pxBlueprint->ClearRuntimeFloat(uParameterHash);
}

void Talmor_Core::OnChunkFileBegin(const char*) {}

void Talmor_Core::OnChunkFileEnd(bool) {}

void Talmor_Core::ApplyFSFXComponentSettings(u32 uTemplate, const void* pxSettings)
{
    Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uTemplate);
    if (!pxTemplate || !pxSettings)
        return;
    // The settings are the four depth-of-field distances, as one block.
    f32 afDistances[Kelto_FSFX_Component_Engine::DEPTH_OF_FIELD_DISTANCES];
    // Copied through a local array because the source is untyped. The caller's block must hold at
    // least DEPTH_OF_FIELD_DISTANCES floats, in the order in which the component stores them.
    std::memcpy(afDistances, pxSettings, sizeof(afDistances));
    for (auto& rpxComponent : pxTemplate->m_apxComponents)
    {
        // The type test is what makes the downcast below valid. The loop does not stop at the
        // first match, so every component of this type in the template gets the same distances.
        if (rpxComponent->GetType() != 12)
            continue;
        auto* pxDepthOfField = static_cast<Kelto_FSFX_Component_Engine*>(rpxComponent.get());
        // The distances sit in consecutive values from index 4, so the four of them fill values 4
        // to 7. They are written into the template's own component, not into a copy.
        for (u32 u = 0; u < Kelto_FSFX_Component_Engine::DEPTH_OF_FIELD_DISTANCES; ++u)
            pxDepthOfField->GetValue(4 + u).f = afDistances[u];
    }
}
