/*
 * Turns cutscene event records into effects on the screen, sound, camera and console. An event
 * copies its values out of the record in SetFromRecord, takes effect in Fire, may watch the
 * cutscene's Timer in UpdateFired and may undo itself in Stop. Dialogue, menu and material
 * response calls go through the installed Kelto_Cutscene_EventHooks, while fades, HDR settings and
 * full-screen effects call their systems directly. Events share two pieces of state: the saved HDR
 * settings here and the single full-screen effect slot of Kelto_Cutscene_System. The console
 * variable event needs Reset before Fire, since Reset reads the value that Stop writes back.
 */
#include "kelto/independent/cutscene/kelto_cutscene_event_presentation.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"

#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"

namespace
{
// The hooks in use until Install is given others. s_pxHooks points here from the start, so Get has
// an object to return even when Install was not called.
Kelto_Cutscene_EventHooks s_xEngineHooks;
Kelto_Cutscene_EventHooks* s_pxHooks = &s_xEngineHooks;

// The override slot all HDR events share.
bool s_bHDROverrideActive = false;
// Holds meaningful values only while s_bHDROverrideActive is true: Fire fills it on the way into
// an override and ClearOverride hands it back to the camera.
Kelto_HDR_Settings s_xSavedHDRSettings;

// Fire and Stop of the console variable event test a saved kind with the range KIND_BOOL to
// KIND_FLOAT, so the integer kind must lie between these two and the unset value -1 outside them.
enum : s32
{
    KIND_BOOL = Kelto_CommandConsole_VarRepository::TYPE_BOOLEAN,
    KIND_INT = Kelto_CommandConsole_VarRepository::TYPE_INT,
    KIND_FLOAT = Kelto_CommandConsole_VarRepository::TYPE_FLOAT,
};

// A colour channel of 0 to 1 as a byte, halves to the even neighbour. Values outside the range
// are held to it so that they never spill into the neighbouring channels.
u32 ChannelByte(f32 f)
{
    // Written as a negated comparison so that a NaN also ends up as 0.
    if (!(f > 0.0f))
        return 0;
    // 0.5 gives 127.5, which rounds to the even 128. The upper bound is tested before the cast
    // because converting a float too large for the integer type is undefined.
    const f32 fByte = std::nearbyint(f * 255.0f);
    return fByte >= 255.0f ? 255u : (u32)fByte;
}

const char* TextOf(const Kelto_String& x) { return x.GetString() ? x.GetString() : ""; }
} // namespace

// The pointer is kept but not owned: the installed object has to stay alive until another Install
// replaces it.
void Kelto_Cutscene_EventHooks::Install(Kelto_Cutscene_EventHooks* pxHooks)
{
    s_pxHooks = pxHooks ? pxHooks : &s_xEngineHooks;
}

Kelto_Cutscene_EventHooks& Kelto_Cutscene_EventHooks::Get() { return *s_pxHooks; }

const void* Kelto_Cutscene_EventHooks::FindDialogueEvent(u32 uEventHash) { return Kelto_Dialogue_Data::FindEvent(uEventHash); }

void Kelto_Cutscene_EventHooks::PlayDialogueEvent(const void* pxEvent, u32 uSpeakerGuid, s32& riLineHandle)
{
    // The event travels as an untyped pointer so that other hooks may return any non-null value.
    // This cast back is only valid for a pointer that came from FindDialogueEvent of this same
    // class.
    Kelto_Dialogue_System::PlayEvent(static_cast<Kelto_Dialogue_Event*>(const_cast<void*>(pxEvent)), uSpeakerGuid,
                                     &riLineHandle);
}

void Kelto_Cutscene_EventHooks::StopLine(s32& riLineHandle) { Kelto_Dialogue_System::StopLine(riLineHandle); }
bool Kelto_Cutscene_EventHooks::IsLinePlaying(s32 iLineHandle) { return Kelto_Dialogue_System::IsLinePlaying(iLineHandle); }
void Kelto_Cutscene_EventHooks::ReleaseLine(s32& riLineHandle) { Kelto_Dialogue_System::ReleaseLine(riLineHandle); }

void Kelto_Cutscene_EventHooks::SetMaterialResponseOverride(u32 uMapHash)
{
    if (uMapHash)
        Kelto_MaterialResponse_System::SetCurrentOverrideMap(uMapHash);
    else
        Kelto_MaterialResponse_System::ResetCurrentOverrideMap();
}

// Fade.

void Kelto_Cutscene_Event_Fade::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    // The channels stay floats here and are turned into bytes only when GetColour is called, so
    // m_afColour may be changed up to the moment of Fire.
    for (u32 u = 0; u < 3; ++u)
        m_afColour[u] = rxRecord.m_afColour[u];
    m_fDuration = rxRecord.m_fDuration;
    m_uFadeFlags = rxRecord.m_uFadeFlags;
}

u32 Kelto_Cutscene_Event_Fade::GetColour() const
{
    // A colour of 1, 0.5 and 0 becomes the bytes 0xFF, 0x80 and 0x00, so the result is 0xFFFF8000.
    return 0xFF000000u | (ChannelByte(m_afColour[0]) << 16) | (ChannelByte(m_afColour[1]) << 8) |
           ChannelByte(m_afColour[2]);
}

void Kelto_Cutscene_Event_Fade::Fire(Kelto_Cutscene* pxCutscene)
{
    // Marked before anything else, so the early return below still leaves the event marked.
    MarkTriggered(pxCutscene);
    f32 fDuration = m_fDuration;
    if (pxCutscene->AdvancingToTime)
    {
        // The part of the fade the jump passed over is not played.
        fDuration -= pxCutscene->Timer - m_fTriggerTime;
        // With a trigger time of 10, a duration of 2 and a jump to 11.5, half a second of fade is
        // left. A jump to 13 would give -1, which is held to 0.
        if (fDuration < 0.0f)
            fDuration = 0.0f;
        // A fade the jump passed over completely is dropped only when end messages are suppressed.
        // Otherwise it is still requested with a duration of 0, so that its end state is reached.
        if (pxCutscene->SuppressEndMessages && fDuration <= 0.0f)
            return;
    }
    Kelto_FullScreenSFX_System::CancelFade();
    Kelto_FullScreenSFX_System::RequestFade((m_uFadeFlags & FADE_TO_COLOUR) ? Kelto_FullScreenSFX_System::FADE_TO_COLOUR
                                                                           : Kelto_FullScreenSFX_System::FADE_FROM_COLOUR,
                                            fDuration, GetColour(), Kelto_FullScreenSFX_System::PASS_2D,
                                            !(m_uFadeFlags & REAL_TIME));
}

void Kelto_Cutscene_Event_Fade::Stop()
{
    // Without the flag the fade is left as it is when the cutscene stops, for example to keep the
    // screen covered afterwards.
    if (m_uFadeFlags & CANCEL_AT_STOP)
        Kelto_FullScreenSFX_System::CancelFade();
}

// GUI menu.

void Kelto_Cutscene_Event_GUIMenu::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uMenuPageHash = rxRecord.m_uMenuPageHash;
    m_fDuration = rxRecord.m_fDuration;
}

void Kelto_Cutscene_Event_GUIMenu::Fire(Kelto_Cutscene* pxCutscene)
{
    // Nothing happens when the event's time is already over, as after a jump. With a trigger time
    // of 4 and a duration of 3, a Timer of 7 is too late.
    if (!(pxCutscene->Timer < m_fTriggerTime + m_fDuration))
        return;
    Kelto_Cutscene_EventHooks& rxHooks = Kelto_Cutscene_EventHooks::Get();
    if (!rxHooks.HasMenuPage(m_uMenuPageHash))
    {
        KELTO_ASSERT(false, "Hash return no menu");
        return;
    }
    rxHooks.SendMenuMessage(Kelto_Cutscene_EventHooks::MENU_MESSAGE_SHOW, m_uMenuPageHash);
    m_bPageShown = true;
}

void Kelto_Cutscene_Event_GUIMenu::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    // This is the exact opposite of the time test in Fire, so a Timer equal to the end time counts
    // as over in both places.
    if (m_bPageShown && pxCutscene->Timer >= m_fTriggerTime + m_fDuration)
    {
        Kelto_Cutscene_EventHooks::Get().SendMenuMessage(Kelto_Cutscene_EventHooks::MENU_MESSAGE_HIDE, m_uMenuPageHash);
        m_bPageShown = false;
    }
}

void Kelto_Cutscene_Event_GUIMenu::Stop()
{
    if (m_bPageShown)
        Kelto_Cutscene_EventHooks::Get().SendMenuMessage(Kelto_Cutscene_EventHooks::MENU_MESSAGE_HIDE, m_uMenuPageHash);
    m_bPageShown = false;
}

// Console variable.

void Kelto_Cutscene_Event_ConsoleVar::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_xValueText = rxRecord.m_xValueText;
    m_xConsoleVar.SetName(rxRecord.m_xConsoleVariableName);
}

// Reads the variable's present value and its kind before the event fires. Fire uses the kind to
// choose how to parse the text, and Stop uses both to put the old value back.
void Kelto_Cutscene_Event_ConsoleVar::Reset()
{
    Kelto_Cutscene_Event::Reset();
    // A name that no registered variable has is of no kind: nothing is read.
    switch (m_xConsoleVar.GetVarKind())
    {
    case KIND_BOOL:
    {
        bool b = false;
        m_xConsoleVar.GetBool(b);
        m_iSavedKind = KIND_BOOL;
        m_xSavedValue.SetBool(b);
        break;
    }
    case KIND_INT:
    {
        s32 i = 0;
        m_xConsoleVar.GetInt(i);
        m_iSavedKind = KIND_INT;
        m_xSavedValue.SetInt(i);
        break;
    }
    case KIND_FLOAT:
    {
        f32 f = 0.0f;
        m_xConsoleVar.GetFloat(f);
        m_iSavedKind = KIND_FLOAT;
        m_xSavedValue.SetFloat(f);
        break;
    }
    default:
        KELTO_ASSERT(false, "unsupported variable type");
        break;
    }
}

void Kelto_Cutscene_Event_ConsoleVar::Fire(Kelto_Cutscene*)
{
    // The variable may have gone since the play (a level reset removes level variables).
    if (m_iSavedKind < KIND_BOOL || m_iSavedKind > KIND_FLOAT || !m_xConsoleVar.FindConsoleVar())
    {
        KELTO_ASSERT(false, "unsupported variable type");
        return;
    }
    // The text is parsed by the kind that Reset found, not by its own look. Text that does not
    // parse leaves the variable unchanged and raises an assertion.
    const char* szText = TextOf(m_xValueText);
    switch (m_iSavedKind)
    {
    case KIND_BOOL:
    {
        bool b = false;
        if (Kelto_StringUtil::GetBoolValue(szText, &b))
            m_xConsoleVar.SetBool(b);
        else
            KELTO_ASSERTF(false, "failed to get bool value from %s", szText);
        break;
    }
    case KIND_INT:
    {
        int i = 0;
        if (Kelto_StringUtil::GetIntValue(szText, &i, false))
            m_xConsoleVar.SetInt(i);
        else
            KELTO_ASSERTF(false, "failed to get int value from %s", szText);
        break;
    }
    default:
    {
        f32 f = 0.0f;
        if (Kelto_StringUtil::GetFloatValue(szText, &f))
            m_xConsoleVar.SetFloat(f);
        else
            KELTO_ASSERTF(false, "failed to get float value from %s", szText);
        break;
    }
    }
}

// Does not ask whether Fire ran: the value read by Reset is written back either way. The variable
// is looked up again first because it may have been removed in the meantime.
void Kelto_Cutscene_Event_ConsoleVar::Stop()
{
    if (m_iSavedKind < KIND_BOOL || m_iSavedKind > KIND_FLOAT || !m_xConsoleVar.FindConsoleVar())
    {
        KELTO_ASSERT(false, "unsupported variable type");
        return;
    }
    if (m_iSavedKind == KIND_BOOL)
        m_xConsoleVar.SetBool(m_xSavedValue.GetBool());
    else if (m_iSavedKind == KIND_INT)
        m_xConsoleVar.SetInt(m_xSavedValue.GetInt());
    else
        m_xConsoleVar.SetFloat(m_xSavedValue.GetFloat());
}

// HDR settings.

void Kelto_Cutscene_Event_HDRSettings::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_fDuration = rxRecord.m_fDuration;
    m_xSettings = rxRecord.m_xHDR;
}

bool Kelto_Cutscene_Event_HDRSettings::IsOverrideActive() { return s_bHDROverrideActive; }

void Kelto_Cutscene_Event_HDRSettings::ClearOverride()
{
    // Makes the call harmless when no override is up. Without it, stale or default settings would
    // be pushed to the camera.
    if (!s_bHDROverrideActive)
        return;
    s_bHDROverrideActive = false;
    Kelto_Camera::SetHDRSettings(s_xSavedHDRSettings);
}

void Kelto_Cutscene_Event_HDRSettings::Fire(Kelto_Cutscene* pxCutscene)
{
    if (!(pxCutscene->Timer < m_fTriggerTime + m_fDuration))
        return;
    // Only the first event of an override saves the camera's settings. A second one firing while
    // the override is up would otherwise save the first one's settings as the ones to return to.
    if (!s_bHDROverrideActive)
    {
        Kelto_Camera::GetHDRSettings(s_xSavedHDRSettings);
        s_bHDROverrideActive = true;
    }
    Kelto_Camera::SetHDRSettings(m_xSettings);
}

void Kelto_Cutscene_Event_HDRSettings::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    if (pxCutscene->Timer > m_fTriggerTime + m_fDuration)
        ClearOverride();
}

void Kelto_Cutscene_Event_HDRSettings::Stop() { ClearOverride(); }

// Sound mixer.

void Kelto_Cutscene_Event_SoundMixer::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uMixerPresetHash = rxRecord.m_uHash;
}

void Kelto_Cutscene_Event_SoundMixer::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    // The preset is given to the cutscene and not to the mixer directly, and this class has no
    // Stop of its own.
    pxCutscene->SetMixerPreset(m_uMixerPresetHash);
}

// Dialogue.

void Kelto_Cutscene_Event_Dialogue::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uDialogueEventHash = rxRecord.m_uHash;
    m_uGuid = rxRecord.m_uGuid;
}

void Kelto_Cutscene_Event_Dialogue::Fire(Kelto_Cutscene* pxCutscene)
{
    Kelto_Cutscene_EventHooks& rxHooks = Kelto_Cutscene_EventHooks::Get();
    // A line still held from an earlier Fire is stopped first, since its handle is about to be
    // overwritten and could not be stopped later.
    if (m_iLineHandle != -1)
        rxHooks.StopLine(m_iLineHandle);
    // No line is started during a jump in time, nor for a hash of 0, but the old line has been
    // stopped by then in both cases.
    if (m_uDialogueEventHash == 0 || pxCutscene->AdvancingToTime)
        return;
    const void* pxEvent = rxHooks.FindDialogueEvent(m_uDialogueEventHash);
    if (!pxEvent)
    {
        KELTO_ASSERTF(false, "Failed to find dialogue event with hash %X", m_uDialogueEventHash);
        return;
    }
    rxHooks.PlayDialogueEvent(pxEvent, m_uGuid, m_iLineHandle);
    m_bReleased = (pxCutscene->Flags & Kelto_Cutscene::FLAG_RELEASE_DIALOGUE) != 0;
    // Releasing sets the handle to -1, so UpdateFired and Stop pass over this line and the end of
    // the cutscene does not stop it.
    if (m_bReleased && m_iLineHandle != -1)
        rxHooks.ReleaseLine(m_iLineHandle);
}

void Kelto_Cutscene_Event_Dialogue::UpdateFired(Kelto_Cutscene*)
{
    Kelto_Cutscene_EventHooks& rxHooks = Kelto_Cutscene_EventHooks::Get();
    // Gives the handle back once the line has ended by itself, so that Stop does not act on a
    // finished line.
    if (m_iLineHandle != -1 && !rxHooks.IsLinePlaying(m_iLineHandle))
        rxHooks.ReleaseLine(m_iLineHandle);
}

void Kelto_Cutscene_Event_Dialogue::Stop()
{
    if (m_iLineHandle != -1)
        Kelto_Cutscene_EventHooks::Get().StopLine(m_iLineHandle);
}

// Material response override.

void Kelto_Cutscene_Event_MaterialResponseOverride::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uOverrideHash = rxRecord.m_uHash;
}

void Kelto_Cutscene_Event_MaterialResponseOverride::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    // A hash of 0 makes this event clear the current override instead of setting one.
    Kelto_Cutscene_EventHooks::Get().SetMaterialResponseOverride(m_uOverrideHash);
}

// Full-screen effect.

Kelto_Cutscene_Event_FSFX::Kelto_Cutscene_Event_FSFX(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Event(KCET_FSFX, pxCutscene), m_pxTemplate(std::make_unique<Kelto_FSFX_Template>())
{
}

// The system's slot holds a plain pointer to the template owned here. The destructor body runs
// before the members are destroyed, so the slot is emptied before the template goes.
Kelto_Cutscene_Event_FSFX::~Kelto_Cutscene_Event_FSFX() { Deactivate(); }

void Kelto_Cutscene_Event_FSFX::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_fDuration = rxRecord.m_fDuration;
    m_fStrength = rxRecord.m_fStrength;
    // The template is moved out of the record, so a second call with the same record finds null
    // and keeps the current one. Deactivate runs before the move because the slot may still point
    // to the template that is about to be destroyed.
    if (rxRecord.m_pxFSFXTemplate)
    {
        Deactivate();
        m_pxTemplate = std::move(rxRecord.m_pxFSFXTemplate);
    }
}

void Kelto_Cutscene_Event_FSFX::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    Kelto_Cutscene_System::SetFullScreenEffect(m_pxTemplate.get(), m_fStrength);
    m_bActive = m_pxTemplate != nullptr;
}

void Kelto_Cutscene_Event_FSFX::Deactivate()
{
    if (!m_bActive)
        return;
    // A later event may have put its own template in the slot, and then only this event's flag is
    // cleared and the newer effect stays up.
    if (Kelto_Cutscene_System::GetFullScreenEffect() == m_pxTemplate.get())
        Kelto_Cutscene_System::SetFullScreenEffect(nullptr, 0.0f);
    m_bActive = false;
}

void Kelto_Cutscene_Event_FSFX::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    // A duration of exactly 0 means no time limit: the effect then stays up until Stop, the
    // destructor or a new template takes it down.
    if (m_fDuration != 0.0f && m_bActive && pxCutscene->Timer > m_fTriggerTime + m_fDuration)
        Deactivate();
    Rearm(pxCutscene);
}

void Kelto_Cutscene_Event_FSFX::Stop() { Deactivate(); }

bool Kelto_Cutscene_EventHooks::HasMenuPage(u32 uPageHash)
{
    return Kelto_GUIMenu_System::DoesMenuPageExist(uPageHash);
}

void Kelto_Cutscene_EventHooks::SendMenuMessage(u32 uPageHash, u32 uType)
{
    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = uType;
    xNotify.uTargetID = uPageHash;
    Kelto_GUIMenu_System::DispatchNotify(&xNotify);
}
