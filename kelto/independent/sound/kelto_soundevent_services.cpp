/*
 * Forwards the calls that animation and client physical objects make through their own interfaces
 * to the sound event, dialogue, particle and audio systems. Install registers one static adapter
 * with each of the two users; Uninstall withdraws both and gives back the raw voices. The adapters
 * hold no state of their own: callers know their sounds and lines by handle. The table of raw
 * voices is the one piece of shared state, filled by StartRawVoice and worked through by
 * ReleaseRawVoices.
 */
#include "kelto/independent/sound/kelto_soundevent_services.h"

#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

namespace
{
typedef Kelto_SoundEvent_System SoundEvents;

// Gives nullptr for a hash that names no loaded event, so the result needs a test before it is
// printed.
const char* EventName(u32 uEventHash)
{
    const Kelto_SoundEvent* pxEvent = SoundEvents::FindEvent(uEventHash);
    return pxEvent ? pxEvent->GetName() : nullptr;
}

// Old data's raw voices: nobody holds them, so a finished one is given back when the next is made,
// and all of them when the services go.
const u32 uRAW_VOICES = 16;
// Each entry is written out because one left out of the list would start at 0, not at
// KELTO_INVALID_HANDLE. A larger uRAW_VOICES needs more entries here.
s32 s_aiRawVoices[uRAW_VOICES] = {KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE,
                                  KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE,
                                  KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE,
                                  KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE,
                                  KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE, KELTO_INVALID_HANDLE,
                                  KELTO_INVALID_HANDLE};

void ReleaseRawVoices(bool bAll)
{
    for (s32& riHandle : s_aiRawVoices)
    {
        if (riHandle == KELTO_INVALID_HANDLE)
            continue;
        Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(riHandle);
        if (pxVoice && !bAll && pxVoice->IsPlaying())
            continue;
        if (pxVoice && pxVoice->IsPlaying())
            pxVoice->Stop();
        // No line here resets the slot itself, so StartRawVoice can reuse it only once
        // ReleaseVoice has set riHandle to KELTO_INVALID_HANDLE.
        Kelto_Audio_System::ReleaseVoice(riHandle);
    }
}

// The sample's voice at the level, between the near and far distances, at the rate, started where
// the marker is; false without a voice (always on this server) or with every raw voice playing.
bool StartRawVoice(u32 uSampleHash, const f32 afValues[4], const Kelto_Vector_3& xPosition)
{
    // Finished voices go first, so that their slots can count as free in the search below. With 16
    // voices still playing, a seventeenth start returns false before any voice is created.
    ReleaseRawVoices(false);
    s32* piSlot = nullptr;
    for (s32& riHandle : s_aiRawVoices)
        if (!piSlot && riHandle == KELTO_INVALID_HANDLE)
            piSlot = &riHandle;
    if (!piSlot)
        return false;
    s32 iHandle = Kelto_Audio_System::CreateSampleVoice(uSampleHash, false, false, 0.0f);
    Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(iHandle);
    if (!pxVoice)
    {
        // The handle is not in the table yet, so it is released here and the table stays as it
        // was.
        Kelto_Audio_System::ReleaseVoice(iHandle);
        return false;
    }
    pxVoice->SetVolume(afValues[0]);
    pxVoice->SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    pxVoice->SetHasPosition(true);
    pxVoice->SetPosition(xPosition);
    pxVoice->SetSphereAttenuation(afValues[1], afValues[2]);
    pxVoice->SetPitch(afValues[3]);
    pxVoice->Play();
    *piSlot = iHandle;
    return true;
}

class AnimationAudio : public Kelto_Animation_AudioService
{
public:
    bool FindEvent(u32 uEventHash) override { return SoundEvents::FindEvent(uEventHash) != nullptr; }
    bool IsEventLooping(u32 uEventHash) override
    {
        const Kelto_SoundEvent* pxEvent = SoundEvents::FindEvent(uEventHash);
        return pxEvent && pxEvent->IsLooping();
    }
    const char* GetEventName(u32 uEventHash) override { return EventName(uEventHash); }
    // The event is passed on unchecked: the system reports a null one and sets the handle to
    // invalid. *piHandle must be KELTO_INVALID_HANDLE on entry, or the call is reported as a
    // possible leak, and a looping event is not started without a piHandle.
    void PlayEvent(u32 uEventHash, s32* piHandle, const Kelto_Vector_3& xPosition, f32 fVolume, u32 uSourceGuid,
                   f32 fPitch) override
    {
        SoundEvents::PlayEvent(SoundEvents::FindEvent(uEventHash), piHandle, &xPosition, fVolume,
                               static_cast<s32>(uSourceGuid), fPitch);
    }
    void StopEvent(s32& riHandle, f32 fFadeTime, bool bOption) override
    {
        SoundEvents::StopEvent(&riHandle, fFadeTime, bOption);
    }
    bool IsEventPlaying(s32 iHandle) override { return SoundEvents::IsEventPlaying(iHandle); }
    void SetEventPosition(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        SoundEvents::SetEventPosition(iHandle, &xPosition);
    }
    bool FindDialogueEvent(u32 uEventHash) override { return Kelto_Dialogue_Data::FindEvent(uEventHash) != nullptr; }
    void PlayDialogueEventAt(u32 uEventHash, const Kelto_Vector_3& xPosition, u32 uSpeaker, s32& riHandle) override
    {
        // Reset first, so that the caller reads an invalid handle and not its previous value if
        // the call below sets none.
        riHandle = KELTO_INVALID_HANDLE;
        Kelto_Dialogue_System::PlayEventAtPosition(Kelto_Dialogue_System::FindEvent(uEventHash), xPosition, uSpeaker,
                                                   &riHandle);
    }
    bool IsLinePlaying(s32 iHandle) override { return Kelto_Dialogue_System::IsLinePlaying(iHandle); }
    void SetLinePosition(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        Kelto_Dialogue_System::SetLinePosition(iHandle, xPosition);
    }
    void StopLine(s32& riHandle) override { Kelto_Dialogue_System::StopLine(riHandle); }
    bool CreateAndStartVoice(u32 uSampleHash, const f32 afValues[4], const Kelto_Vector_3& xPosition) override
    {
        return StartRawVoice(uSampleHash, afValues, xPosition);
    }
};

class PhysicalObjectEffects : public Kelto_PhysicalObject_Effects
{
public:
    // Fire and forget: the effect is not held.
    void PlayOneShotPFX(u32 uTemplateHash, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                        u32 uCreatorGuid) override
    {
        Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplateHash, nullptr, 15, uCreatorGuid, nullptr);
    }
    bool HasDialogueEvent(u32 uEventHash) override { return Kelto_Dialogue_Data::FindEvent(uEventHash) != nullptr; }
    bool IsLinePlaying(s32 iHandle) override { return Kelto_Dialogue_System::IsLinePlaying(iHandle); }
    u32 GetPlayingLineHash(s32 iHandle) override { return Kelto_Dialogue_System::GetLineEvent(iHandle); }
    bool HasLineOfSpeaker(u32 uSpeaker) override { return Kelto_Dialogue_System::IsSpeakerTalking(uSpeaker); }
    s32 PlayDialogue(u32 uEventHash, u32 uSpeaker) override
    {
        s32 iHandle = KELTO_INVALID_HANDLE;
        Kelto_Dialogue_System::PlayEvent(Kelto_Dialogue_System::FindEvent(uEventHash), uSpeaker, &iHandle);
        return iHandle;
    }
    void StopLinesOfSpeaker(u32 uSpeaker) override { Kelto_Dialogue_System::StopSpeaker(uSpeaker); }
    void ReleaseDialogueHandle(s32& riHandle) override { Kelto_Dialogue_System::ReleaseLine(riHandle); }
    void SetLinePosition(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        Kelto_Dialogue_System::SetLinePosition(iHandle, xPosition);
    }

    bool HasSoundEvent(u32 uSoundHash) override { return SoundEvents::FindEvent(uSoundHash) != nullptr; }
    bool IsSoundLooping(s32 iHandle) override { return SoundEvents::IsEventEndless(iHandle); }
    bool IsSoundActive(s32 iHandle) override { return SoundEvents::IsEventPlaying(iHandle); }
    u32 GetSoundEventHash(s32 iHandle) override { return SoundEvents::GetEventHashID(iHandle); }
    // Asking for the handle makes the object its owner: the instance keeps its slot after the
    // sound has ended, until StopSound or FinishSound gives it up. The result is
    // KELTO_INVALID_HANDLE for an unknown hash, a suppressed play or a full instance array.
    s32 PlaySound(u32 uSoundHash, const Kelto_Vector_3& xPosition, f32 fVolume, u32 uSourceGuid, f32 fPitch) override
    {
        s32 iHandle = KELTO_INVALID_HANDLE;
        SoundEvents::PlayEvent(SoundEvents::FindEvent(uSoundHash), &iHandle, &xPosition, fVolume,
                               static_cast<s32>(uSourceGuid), fPitch);
        return iHandle;
    }
    // iHandle is a copy, so the caller's own handle is not cleared and must be dropped after this
    // call.
    void StopSound(s32 iHandle, f32 fFade, u32 uOption) override { SoundEvents::StopEvent(&iHandle, fFade, uOption != 0); }
    // The caller's handle is cleared through the reference. A one-shot plays on to its end, while
    // a looping event is stopped.
    void FinishSound(s32& riHandle) override { SoundEvents::FinishWithHandle(&riHandle); }
    void SetSoundPosition(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        SoundEvents::SetEventPosition(iHandle, &xPosition);
    }
};

// Both objects are static because the other systems are given their addresses, which must stay
// valid until Uninstall.
AnimationAudio s_xAnimationAudio;
PhysicalObjectEffects s_xPhysicalObjectEffects;

} // namespace

void Kelto_SoundEvent_Services::Install()
{
    Kelto_Animation_Services::SetAudio(&s_xAnimationAudio);
    Kelto_ClientEntity_PhysicalObject::SetEffects(&s_xPhysicalObjectEffects);
}

void Kelto_SoundEvent_Services::Uninstall()
{
    // Each pointer is cleared only while it is still the one set by Install, so a replacement set
    // since then stays in place.
    if (Kelto_Animation_Services::GetAudio() == &s_xAnimationAudio)
        Kelto_Animation_Services::SetAudio(nullptr);
    if (Kelto_ClientEntity_PhysicalObject::GetEffects() == &s_xPhysicalObjectEffects)
        Kelto_ClientEntity_PhysicalObject::SetEffects(nullptr);
    // Comes after the interfaces are withdrawn, so that no marker can start another raw voice
    // through them afterwards.
    ReleaseRawVoices(true);
}
