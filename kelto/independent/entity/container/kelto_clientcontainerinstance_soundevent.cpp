/*
 * Plays one sound for a container part and ties its life to the part's. Initialise registers a
 * timer and a tick; the timer starts the sound through PlaySound, and the tick notices when it has
 * ended and switches the part off. SetEnabled either restarts the sound or sets its volume,
 * depending on the part's flags. The shared state is the sound handle, which is valid from a
 * successful play until the sound is stopped or finished. Calls to the sound system go through a
 * replaceable table, so they can be redirected with Set.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_soundevent.h"

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

namespace
{
Kelto_ContainerSoundEventCalls s_xSoundSystemCalls;
// Never null, since Set turns null into the system's table, so Sounds and Get can dereference it
// unchecked. A table passed to Set is not owned and must live until another one replaces it.
Kelto_ContainerSoundEventCalls* s_pxSoundCalls = &s_xSoundSystemCalls;

Kelto_ContainerSoundEventCalls& Sounds()
{
    return *s_pxSoundCalls;
}
} // namespace

bool Kelto_ContainerSoundEventCalls::IsInstalled()
{
    return Kelto_SoundEvent_System::IsInitialised();
}

Kelto_SoundEvent* Kelto_ContainerSoundEventCalls::FindEvent(u32 uHash)
{
    return Kelto_SoundEvent_System::FindEvent(uHash);
}

void Kelto_ContainerSoundEventCalls::PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandle, const Kelto_Vector_3* pxPosition,
                                               f32 fVolume, s32 iSourceGuid, f32 fPitch)
{
    Kelto_SoundEvent_System::PlayEvent(pxEvent, piHandle, pxPosition, fVolume, iSourceGuid, fPitch);
}

void Kelto_ContainerSoundEventCalls::StopEvent(s32* piHandle, f32 fFadeTime, bool bPlayStopEvent)
{
    Kelto_SoundEvent_System::StopEvent(piHandle, fFadeTime, bPlayStopEvent);
}

void Kelto_ContainerSoundEventCalls::FinishWithHandle(s32* piHandle)
{
    Kelto_SoundEvent_System::FinishWithHandle(piHandle);
}

bool Kelto_ContainerSoundEventCalls::IsEventPlaying(s32 iHandle)
{
    return Kelto_SoundEvent_System::IsEventPlaying(iHandle);
}

void Kelto_ContainerSoundEventCalls::SetEventPosition(s32 iHandle, const Kelto_Vector_3* pxPosition)
{
    Kelto_SoundEvent_System::SetEventPosition(iHandle, pxPosition);
}

f32 Kelto_ContainerSoundEventCalls::GetEventVolume(s32 iHandle)
{
    return Kelto_SoundEvent_System::GetEventVolume(iHandle);
}

void Kelto_ContainerSoundEventCalls::SetEventVolume(s32 iHandle, f32 fVolume)
{
    Kelto_SoundEvent_System::SetEventVolume(iHandle, fVolume);
}

Kelto_ContainerSoundEventCalls& Kelto_ContainerSoundEventCalls::Get()
{
    return *s_pxSoundCalls;
}

void Kelto_ContainerSoundEventCalls::Set(Kelto_ContainerSoundEventCalls* pxCalls)
{
    s_pxSoundCalls = pxCalls ? pxCalls : &s_xSoundSystemCalls;
}

// The handle starts invalid because the other methods take a valid one to mean that a sound was
// started.
Kelto_ClientContainerInstance_SoundEvent::Kelto_ClientContainerInstance_SoundEvent(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_iSoundEventHandle(KELTO_INVALID_HANDLE)
{
    // A part that starts off does so only as its tree is first made, so it registers no first-play
    // timer; a rebuild keeps its state.
    if ((Kelto_ClientContainer_StaticFlags::s_bActivationInProgress ||
         Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress) &&
        StartsOff())
        SwitchOff();
}

Kelto_ClientContainerInstance_SoundEvent::~Kelto_ClientContainerInstance_SoundEvent()
{
    if (m_iSoundEventHandle != KELTO_INVALID_HANDLE)
    {
        // An audible sound fades out; one muted to nothing ends with the event's own fade.
        const f32 fVolume = Sounds().GetEventVolume(m_iSoundEventHandle);
        if (fVolume > 0.0f)
            Sounds().StopEvent(&m_iSoundEventHandle, 0.25f, true);
        else
            Sounds().StopEvent(&m_iSoundEventHandle, -1.0f, false);
    }
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_SoundEvent::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_SoundEvent(pxDefinition, pxInterface, pxParent);
}

const Kelto_Container_SoundEvent& Kelto_ClientContainerInstance_SoundEvent::GetSoundEvent() const
{
    // The cast is unchecked, so this class may only be created for a sound-event definition.
    return *static_cast<const Kelto_Container_SoundEvent*>(GetDefinition());
}

u32 Kelto_ClientContainerInstance_SoundEvent::GetSoundEventHash() const
{
    return GetSoundEvent().GetBlueprintU32(uSOUND_EVENT_HASH, GetSoundEvent().m_uSoundEventHash);
}

// The four flag queries read separate bits, each of which a blueprint value can replace. Without
// such values, flags of 0x5 mean the part starts off and is inverted, but neither follows the
// enabled state nor restarts.
bool Kelto_ClientContainerInstance_SoundEvent::StartsOff() const
{
    return GetSoundEvent().GetBlueprintBool(uSTART_OFF, (GetSoundEvent().m_uSoundFlags & 0x1) != 0);
}

bool Kelto_ClientContainerInstance_SoundEvent::FollowsEnabled() const
{
    return GetSoundEvent().GetBlueprintBool(uFOLLOWS_ENABLED, (GetSoundEvent().m_uSoundFlags & 0x2) != 0);
}

bool Kelto_ClientContainerInstance_SoundEvent::IsInverted() const
{
    return GetSoundEvent().GetBlueprintBool(uINVERTED, (GetSoundEvent().m_uSoundFlags & 0x4) != 0);
}

bool Kelto_ClientContainerInstance_SoundEvent::Restarts() const
{
    return GetSoundEvent().GetBlueprintBool(uRESTARTS, (GetSoundEvent().m_uSoundFlags & 0x8) != 0);
}

void Kelto_ClientContainerInstance_SoundEvent::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "SoundEvent");
}

// A hash of 0 means no sound and is passed over quietly. With bApplyEnabled the new sound is at
// once matched to the current enabled state. The restart branch of SetEnabled must pass false, or
// the two methods could go on calling each other without end.
void Kelto_ClientContainerInstance_SoundEvent::PlaySound(bool bApplyEnabled)
{
    const u32 uHash = GetSoundEventHash();
    if (uHash == 0)
        return;
    Kelto_SoundEvent* pxEvent = Sounds().FindEvent(uHash);
    if (!pxEvent)
    {
        // Without the sound event system nothing is there to refuse.
        if (Sounds().IsInstalled())
            KELTO_ASSERTF(pxEvent, "Failed to find sound event (0x%08x) for container entity %u", uHash, GetOwnerGUID());
        return;
    }
    const Kelto_Vector_3 xPosition = GetPosition();
    // The sound starts at full volume; a muted part is brought down to 0 by the SetEnabled call
    // that follows.
    Sounds().PlayEvent(pxEvent, &m_iSoundEventHandle, &xPosition, 1.0f, (s32)GetOwnerGUID(), 1.0f);
    if (bApplyEnabled)
        SetEnabled(GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
}

void Kelto_ClientContainerInstance_SoundEvent::SetEnabled(bool bEnabled)
{
    Kelto_ClientContainerInstance::SetEnabled(bEnabled);
    if (!FollowsEnabled())
        return;
    // For an inverted part, disabling gives true, so it is disabling that restarts the sound or
    // raises its volume to 1.
    const bool bValue = IsInverted() ? !bEnabled : bEnabled;
    if (Restarts())
    {
        // In restart mode the opposite change does not stop the sound; it plays on to its end.
        if (!bValue)
            return;
        // Each enabling plays the sound from its start, whatever the part's on state.
        Sounds().StopEvent(&m_iSoundEventHandle, 0.25f, true);
        // PlaySound passes this same handle to the system, so the stop has to have given up the
        // old one first.
        KELTO_ASSERT(m_iSoundEventHandle == KELTO_INVALID_HANDLE, "Sound handle still in use!");
        PlaySound(false);
        return;
    }
    // This test comes after the restart branch on purpose: a finished sound has switched its part
    // off, and a restarting part must still be able to play again.
    if (IsOff())
        return;
    if (m_iSoundEventHandle != KELTO_INVALID_HANDLE && Sounds().IsEventPlaying(m_iSoundEventHandle))
        Sounds().SetEventVolume(m_iSoundEventHandle, bValue ? 1.0f : 0.0f);
}

// Here only a part that is on moves its sound. Teleport moves it whatever the on state, and
// SetTransform only under external control.
void Kelto_ClientContainerInstance_SoundEvent::UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (IsOn() && m_iSoundEventHandle != KELTO_INVALID_HANDLE && Sounds().IsEventPlaying(m_iSoundEventHandle))
        Sounds().SetEventPosition(m_iSoundEventHandle, &xPosition);
    Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
}

void Kelto_ClientContainerInstance_SoundEvent::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (m_iSoundEventHandle != KELTO_INVALID_HANDLE && Sounds().IsEventPlaying(m_iSoundEventHandle))
        Sounds().SetEventPosition(m_iSoundEventHandle, &xPosition);
    Kelto_ClientContainerInstance::Teleport(xPosition, xOrientation);
}

void Kelto_ClientContainerInstance_SoundEvent::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                            bool bNotifyParent)
{
    if (m_iSoundEventHandle != KELTO_INVALID_HANDLE && GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL) &&
        Sounds().IsEventPlaying(m_iSoundEventHandle))
        Sounds().SetEventPosition(m_iSoundEventHandle, &xPosition);
    Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
}

void Kelto_ClientContainerInstance_SoundEvent::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                          Kelto_ContainerInitialiseContext& rxContext)
{
    // Sampled before the base call, so that it tells of earlier calls and not of this one. A tree
    // that is kept gets initialised again on each update, and without this test every update would
    // register another timer and play the sound again.
    const bool bFirst = !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    if (!bFirst)
        return;
    if (IsOn())
    {
        // The zero delay sends the first play through OnTimerExpired, which holds back sounds that
        // start only on enabling.
        RegisterTimer(0.0f, uTIMER_CONTEXT);
        // The tick is what detects the end of the sound, so a part that is off but can be
        // restarted needs it too.
        RegisterOnTick();
    }
    else if (FollowsEnabled() && Restarts())
        RegisterOnTick();
}

void Kelto_ClientContainerInstance_SoundEvent::OnTick()
{
    // A valid handle that no longer plays means the sound has ended. OnSoundFinished invalidates
    // the handle, so each play is reported once.
    if (m_iSoundEventHandle == KELTO_INVALID_HANDLE || Sounds().IsEventPlaying(m_iSoundEventHandle))
        return;
    OnSoundFinished();
}

void Kelto_ClientContainerInstance_SoundEvent::OnTimerExpired(u32 uContextHash)
{
    if (uContextHash != uTIMER_CONTEXT)
    {
        Kelto_ClientContainerInstance::OnTimerExpired(uContextHash);
        return;
    }
    // Such a sound starts only when enabled.
    if (FollowsEnabled() && Restarts())
        return;
    PlaySound(true);
}

void Kelto_ClientContainerInstance_SoundEvent::OnSoundFinished()
{
    Sounds().FinishWithHandle(&m_iSoundEventHandle);
    // Cleared here as well, so that OnTick cannot report the same sound twice.
    m_iSoundEventHandle = KELTO_INVALID_HANDLE;
    SwitchOff();
}
