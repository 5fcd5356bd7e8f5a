/*
 * Answers the actors' sound requests with plain integer handles, which the actor keeps and passes
 * back to ask about, move, stop or let go of a sound; -1 stands for no sound. Mixer presets go by
 * their hash instead. The one object here holds no state of its own: Install hands it to the actor
 * class and Uninstall takes it back.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_soundevents.h"

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

namespace
{
Talmor_ClientActor_SoundEvents s_xSoundEvents;

// The instance of a handle the actor may still act on, or null.
Kelto_SoundEvent_Instance* ActiveInstance(s32 iHandle)
{
    return iHandle == -1 ? nullptr : Kelto_SoundEvent_System::GetInstance(iHandle);
}
} // namespace

s32 Talmor_ClientActor_SoundEvents::StartEvent(u32 uEventHash, u32 uActorGuid)
{
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uEventHash);
    if (!pxEvent)
        return -1;
    // An actor that is not found leaves the sound at the world's origin.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid))
        xPosition = pxActor->GetPosition();
    s32 iHandle = -1;
    Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, &xPosition, 1.0f, static_cast<s32>(uActorGuid), 1.0f);
    return iHandle;
}

bool Talmor_ClientActor_SoundEvents::IsPlaying(s32 iHandle) { return Kelto_SoundEvent_System::IsEventPlaying(iHandle); }

void Talmor_ClientActor_SoundEvents::SetPosition(s32 iHandle, const Kelto_Vector_3& xPosition)
{
    // A handle whose instance has gone is ignored, so the caller need not ask IsPlaying first.
    if (ActiveInstance(iHandle))
        Kelto_SoundEvent_System::SetEventPosition(iHandle, &xPosition);
}

void Talmor_ClientActor_SoundEvents::Stop(s32 iHandle)
{
    // StopEvent gets the address of this parameter, so the caller's own handle variable keeps its
    // number.
    if (ActiveInstance(iHandle))
        Kelto_SoundEvent_System::StopEvent(&iHandle, -1.0f, true);
}

void Talmor_ClientActor_SoundEvents::Release(s32 iHandle)
{
    // A stopped sound belongs to nobody and frees itself when its fade ends; finishing it again
    // would cut a looping one short.
    Kelto_SoundEvent_Instance* pxInstance = ActiveInstance(iHandle);
    if (pxInstance && !pxInstance->HasNoExternalHandle())
        Kelto_SoundEvent_System::FinishWithHandle(&iHandle);
}

void Talmor_ClientActor_SoundEvents::QueueMixerPreset(u32 uPresetHash)
{
    Kelto_Sound_Mixer_System::QueuePreset(uPresetHash, -1.0f);
}

void Talmor_ClientActor_SoundEvents::UnqueueMixerPreset(u32 uPresetHash)
{
    Kelto_Sound_Mixer_System::UnqueuePreset(uPresetHash, -1.0f);
}

void Talmor_ClientActor_SoundEvents::Install() { Talmor_ClientEntity_Actor::SetSounds(&s_xSoundEvents); }

void Talmor_ClientActor_SoundEvents::Uninstall()
{
    // Another sounds object set since Install stays in place.
    if (Talmor_ClientEntity_Actor::GetSounds() == &s_xSoundEvents)
        Talmor_ClientEntity_Actor::SetSounds(nullptr);
}
