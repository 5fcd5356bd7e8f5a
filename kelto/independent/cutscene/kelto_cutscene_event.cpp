/*
 * Turns a cutscene's event records into event objects and runs them against its timer. Objects are
 * first created for the whole list, then filled from their records. Update asks whether an event
 * is due, by time or by a trigger actor's animation flags, and either fires it or marks it as
 * passed; later updates continue a fired event or try to re-arm a passed one. A loop back re-arms
 * events through the cutscene's shared list. Reset must precede the firing of a time-scale event,
 * because it saves the scale that Stop may put back.
 */
#include "kelto/independent/cutscene/kelto_cutscene_event.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_presentation.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// The cutscene's actor that stands where the record's actor stood among the cutscene's actor
// records; none when the cutscene made no actor there.
Kelto_Cutscene_Actor* ResolveActor(Kelto_Cutscene* pxCutscene, const Kelto_CutsceneActor_Record* pxActorRecord)
{
    if (!pxCutscene || !pxActorRecord || !pxCutscene->GetRecord())
        return nullptr;
    const std::vector<std::unique_ptr<Kelto_CutsceneActor_Record>>& apxActors = pxCutscene->GetRecord()->m_apxActors;
    // Position is the only link between a record and its actor, so the cutscene's actors must keep
    // the order of the records. A record at index 4 in a cutscene with 3 actors gives null.
    for (size_t u = 0; u < apxActors.size(); ++u)
        if (apxActors[u].get() == pxActorRecord)
            return (s32)u < pxCutscene->GetNumberOfActors() ? pxCutscene->GetActor((s32)u) : nullptr;
    return nullptr;
}

bool IsTimeScaleHookUsable()
{
    const Kelto_Cutscene_TimeScaleHook* pxHook = Kelto_Cutscene_System::GetTimeScaleHook();
    // A hook that is installed but empty counts as none, and the game timers are then set
    // directly.
    return pxHook && !pxHook->IsEmpty();
}
} // namespace

Kelto_Cutscene_Event::Kelto_Cutscene_Event(s32 iType, Kelto_Cutscene* pxCutscene)
    : m_pxCutscene(pxCutscene), m_iType(iType)
{
}

Kelto_Cutscene_Event::~Kelto_Cutscene_Event() {}

Kelto_Cutscene_Event* Kelto_Cutscene_Event::Create(s32 iType, Kelto_Cutscene* pxCutscene)
{
    // The game is asked first and may supply its own class for any type, including those listed
    // below.
    if (Kelto_Cutscene_Event* pxGame = Project_CreateCutsceneEvent(iType, pxCutscene))
        return pxGame;
    switch (iType)
    {
    case KCET_TimeScale:
        return KELTO_NEW Kelto_Cutscene_Event_TimeScale(pxCutscene);
    case KCET_StaticMessages:
        return KELTO_NEW Kelto_Cutscene_Event_StaticMessages(pxCutscene);
    case KCET_LoopBack:
        return KELTO_NEW Kelto_Cutscene_Event_LoopBack(pxCutscene);
    case KCET_Fade:
        return KELTO_NEW Kelto_Cutscene_Event_Fade(pxCutscene);
    case KCET_Marker:
        return KELTO_NEW Kelto_Cutscene_Event_Marker(pxCutscene);
    case KCET_Caption:
        return KELTO_NEW Kelto_Cutscene_Event_Caption(pxCutscene);
    case KCET_NamedMarker:
        return KELTO_NEW Kelto_Cutscene_Event_NamedMarker(pxCutscene);
    case KCET_GUIMenu:
        return KELTO_NEW Kelto_Cutscene_Event_GUIMenu(pxCutscene);
    case KCET_ConsoleVar:
        return KELTO_NEW Kelto_Cutscene_Event_ConsoleVar(pxCutscene);
    case KCET_HDRSettings:
        return KELTO_NEW Kelto_Cutscene_Event_HDRSettings(pxCutscene);
    case KCET_SoundMixer:
        return KELTO_NEW Kelto_Cutscene_Event_SoundMixer(pxCutscene);
    case KCET_Dialogue:
        return KELTO_NEW Kelto_Cutscene_Event_Dialogue(pxCutscene);
    case KCET_MaterialResponseOverride:
        return KELTO_NEW Kelto_Cutscene_Event_MaterialResponseOverride(pxCutscene);
    case KCET_FSFX:
        return KELTO_NEW Kelto_Cutscene_Event_FSFX(pxCutscene);
    case KCET_Animation:
        return KELTO_NEW Kelto_Cutscene_Event_Animation(pxCutscene);
    case KCET_FOV:
        return KELTO_NEW Kelto_Cutscene_Event_FOV(pxCutscene);
    case KCET_AnimationLayer:
        return KELTO_NEW Kelto_Cutscene_Event_AnimationLayer(pxCutscene);
    // These three types share one class, so the type is passed on for it to tell them apart.
    case KCET_ActivateAttachment:
    case KCET_DeactivateAttachment:
    case KCET_RestartAttachment:
        return KELTO_NEW Kelto_Cutscene_Event_Attachment(iType, pxCutscene);
    case KCET_TextureAnimation:
        return KELTO_NEW Kelto_Cutscene_Event_TextureAnimation(pxCutscene);
    case KCET_SetCamera:
        return KELTO_NEW Kelto_Cutscene_Event_SetCamera(pxCutscene);
    case KCET_CameraTarget:
        return KELTO_NEW Kelto_Cutscene_Event_CameraTarget(pxCutscene);
    case KCET_AttachmentControl:
        return KELTO_NEW Kelto_Cutscene_Event_AttachmentControl(pxCutscene);
    case KCET_Hide:
        return KELTO_NEW Kelto_Cutscene_Event_Hide(pxCutscene);
    case KCET_Unhide:
        return KELTO_NEW Kelto_Cutscene_Event_Unhide(pxCutscene);
    case KCET_ChangeCameraShake:
        return KELTO_NEW Kelto_Cutscene_Event_ChangeCameraShake(pxCutscene);
    case KCET_SetAlpha:
        return KELTO_NEW Kelto_Cutscene_Event_SetAlpha(pxCutscene);
    case KCET_ChangePlayerCameraControl:
        return KELTO_NEW Kelto_Cutscene_Event_ChangePlayerCameraControl(pxCutscene);
    case KCET_FacialAnimation:
        return KELTO_NEW Kelto_Cutscene_Event_FacialAnimation(pxCutscene);
    case KCET_SkinElementVisibility:
        return KELTO_NEW Kelto_Cutscene_Event_SkinElementVisibility(pxCutscene);
    default:
        // CreateFromRecords accepts the null and leaves that slot of the event list empty.
        KELTO_ASSERT(false, "Unknown event type");
        return nullptr;
    }
}

void Kelto_Cutscene_Event::CreateFromRecords(Kelto_Cutscene& rxCutscene)
{
    Kelto_Cutscene_Record* pxRecord = rxCutscene.GetRecord();
    if (!pxRecord)
        return;
    // The smaller of the stored count and the real number of records is used: a count of 3 with 5
    // records makes 3 events, and a negative count makes none. The clamp comes before the cast,
    // which would turn -1 into a huge size.
    const size_t uCount = std::min(pxRecord->m_apxEvents.size(), (size_t)std::max(0, pxRecord->m_iNumberOfEvents));
    // A missing record or unknown type leaves a null slot instead of closing the gap, so an index
    // such as a loop back's target still names the right event. Code that walks the events must
    // therefore test for null.
    std::vector<std::unique_ptr<Kelto_Cutscene_Event>> apxEvents(uCount);
    for (size_t u = 0; u < uCount; ++u)
        if (const Kelto_CutsceneEvent_Record* pxEvent = pxRecord->m_apxEvents[u].get())
            apxEvents[u].reset(Create((s32)pxEvent->m_uType, &rxCutscene));
    rxCutscene.SetEvents(std::move(apxEvents));
    // Read once all are in place: a kind may look at the others.
    for (size_t u = 0; u < uCount; ++u)
        if (Kelto_Cutscene_Event* pxEvent = rxCutscene.GetEvent((s32)u))
            pxEvent->SetFromRecord(*pxRecord->m_apxEvents[u]);
}

bool Kelto_Cutscene_Event::ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion,
                                               Kelto_Cutscene_Record& rxCutscene, Kelto_CutsceneEvent_Record& rxRecord)
{
    return Kelto_Chunk_CutsceneEvent::ReadBody(rxBody, uVersion, rxCutscene, rxRecord);
}

void Kelto_Cutscene_Event::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    m_fTriggerTime = rxRecord.m_fTriggerTime;
    m_xTargetActorName = rxRecord.m_xTargetActorName;
    m_iLegacyValue = rxRecord.m_iLegacyValue;
    m_uTriggerMask = (u32)rxRecord.m_uTriggerMask;
    m_xTriggerActorName = rxRecord.m_xTriggerActorName;
    m_uFlags = rxRecord.m_uFlags;
    m_uVariant = (u32)rxRecord.m_uVariant;
    // The cutscene's actors must exist by now, or both pointers become null. An event whose
    // trigger actor is not found is triggered by time instead.
    m_pxTargetActor = ResolveActor(m_pxCutscene, rxRecord.m_pxTargetActor);
    m_pxTriggerActor = ResolveActor(m_pxCutscene, rxRecord.m_pxTriggerActor);
    m_fNextTriggerTime = m_fTriggerTime;
}

void Kelto_Cutscene_Event::Reset()
{
    m_bTriggered = false;
    m_bFired = false;
    // Drops any shift left by a loop back or a trigger actor's waiting time, so a replay starts
    // from the authored time.
    m_fNextTriggerTime = m_fTriggerTime;
}

void Kelto_Cutscene_Event::Update(Kelto_Cutscene* pxCutscene)
{
    if (m_bTriggered)
    {
        // A fired event goes on through UpdateFired. One that was passed over has nothing to
        // continue and only waits to be re-armed; the qualified call uses this class's Rearm even
        // if a kind has its own.
        if (m_bFired)
            UpdateFired(pxCutscene);
        else
            Kelto_Cutscene_Event::Rearm(pxCutscene);
        return;
    }
    if (!ShouldTrigger(pxCutscene->Timer))
        return;
    // A passed-over event is still marked as triggered. Otherwise one skipped while the cutscene
    // advances to a time would fire late, on the first normal update after it.
    if (((m_uFlags & FLAG_NOT_ON_REFRESH) && pxCutscene->AdvancingToTime) || !IsEnabled())
    {
        m_bFired = false;
        MarkTriggered(pxCutscene);
        return;
    }
    // For an event with a trigger actor, m_bTriggered is still false here. Its Fire has to call
    // MarkTriggered, or it fires again on each update while the actor's flags match.
    m_bFired = true;
    Fire(pxCutscene);
}

bool Kelto_Cutscene_Event::ShouldTrigger(f32 fTime)
{
    // With a trigger actor the cutscene time is not looked at: one shared bit between the actor's
    // flags and the mask is enough, and a mask of 0 never triggers.
    if (m_pxTriggerActor)
        return (m_pxTriggerActor->GetAnimationFlags() & m_uTriggerMask) != 0;
    // Written as a negated comparison so that a time that is not a number never triggers.
    if (m_bTriggered || !(fTime >= m_fNextTriggerTime))
        return false;
    m_bTriggered = true;
    return true;
}

bool Kelto_Cutscene_Event::IsEnabled() const
{
    if (m_uFlags & FLAG_DISABLED)
        return false;
    // Variant 0 belongs to every mask. Others test bit variant - 1: variant 3 tests 0x4. The & 31
    // keeps the shift in range, so 33 shares bit 0 with 1.
    if (m_uVariant == 0)
        return true;
    const u32 uMask = m_pxCutscene ? m_pxCutscene->EventVariantMask : 0xFFFFFFFFu;
    return (uMask & (1u << ((m_uVariant - 1) & 31))) != 0;
}

void Kelto_Cutscene_Event::MarkTriggered(Kelto_Cutscene* pxCutscene)
{
    // With a trigger actor, m_fTriggerTime is a waiting time between firings, not a point in the
    // cutscene. At Timer 3.0 with a trigger time of 0.5, the event cannot be re-armed until Timer
    // passes 3.5.
    if (m_pxTriggerActor)
        m_fNextTriggerTime = pxCutscene->Timer + m_fTriggerTime;
    m_bTriggered = true;
}

void Kelto_Cutscene_Event::Rearm(Kelto_Cutscene* pxCutscene)
{
    // Events triggered by time are never re-armed here; only a loop back or Reset makes them due
    // again.
    if (m_pxTriggerActor && pxCutscene->Timer > m_fNextTriggerTime)
        m_bTriggered = false;
}

void Kelto_Cutscene_Event::RenderIfTriggered(Kelto_Cutscene* pxCutscene)
{
    if (m_bTriggered)
        Render(pxCutscene);
}

void Kelto_Cutscene_Event::ApplyLoopBack(f32 fTriggerTime, f32 fTimeToLoopBackTo)
{
    // Events before the start of the loop keep their state and do not repeat.
    if (m_fTriggerTime < fTimeToLoopBackTo)
        return;
    m_bTriggered = false;
    // Timer is not wound back; the events are moved forward instead. With a loop from 10 back to
    // 6, an event at 7 is next due at 11, and after the pass that ends at 14 it is due at 15.
    m_fNextTriggerTime = m_fTriggerTime + (fTriggerTime - fTimeToLoopBackTo);
}

// Time scale.

void Kelto_Cutscene_Event_TimeScale::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_fScale = rxRecord.m_fScale;
}

void Kelto_Cutscene_Event_TimeScale::Reset()
{
    Kelto_Cutscene_Event::Reset();
    // Taken at Reset, before this event has changed anything. Saving it in Fire would store an
    // already altered scale when the event fires twice.
    m_fSavedScale = Kelto_Timers::GetGameTimeScale();
}

void Kelto_Cutscene_Event_TimeScale::Fire(Kelto_Cutscene* pxCutscene)
{
    // Comes before the check below, so that bad data under a trigger actor is not reported again
    // on every update.
    MarkTriggered(pxCutscene);
    // A scale that is not a number of any size would stop the game clock of the whole match
    // (or run it without bound): such data changes nothing.
    if (!std::isfinite(m_fScale))
    {
        KELTO_ASSERTF(false, "Cutscene time-scale event at %.3f: its scale is not a finite number; ignored",
                      (double)m_fTriggerTime);
        return;
    }
    if (IsTimeScaleHookUsable())
        Kelto_Cutscene_System::GetTimeScaleHook()->SetTimeScale(m_fScale);
    else
        Kelto_Timers::SetGameTimeScale(m_fScale);
}

void Kelto_Cutscene_Event_TimeScale::Stop()
{
    // The saved scale is used only without a usable hook; a hook is handed -1 and not the saved
    // value.
    if (IsTimeScaleHookUsable())
        Kelto_Cutscene_System::GetTimeScaleHook()->SetTimeScale(-1.0f);
    else
        Kelto_Timers::SetGameTimeScale(m_fSavedScale);
}

// Loop back.

void Kelto_Cutscene_Event_LoopBack::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_fLoopLength = rxRecord.m_fLoopLength;
    m_iTargetEventIndex = rxRecord.m_iTargetEventIndex;
}

void Kelto_Cutscene_Event_LoopBack::Fire(Kelto_Cutscene* pxCutscene)
{
    // An index past the events names none: the loop length stands, as for -1.
    const Kelto_Cutscene_Event* pxTarget =
        m_iTargetEventIndex >= 0 && m_iTargetEventIndex < pxCutscene->GetNumberOfEvents()
            ? pxCutscene->GetEvent(m_iTargetEventIndex)
            : nullptr;
    f32 fTimeToLoopBackTo;
    if (pxTarget)
    {
        // A target event overrides the stored loop length: a trigger at 10 with a target at 6
        // gives a length of 4.
        m_fLoopLength = m_fTriggerTime - pxTarget->m_fTriggerTime;
        if (m_fLoopLength < 0.0f)
            m_fLoopLength = 0.0f;
        fTimeToLoopBackTo = pxTarget->m_fTriggerTime;
    }
    else
        fTimeToLoopBackTo = m_fTriggerTime - m_fLoopLength;
    const f32 L = m_fTriggerTime - fTimeToLoopBackTo;
    f32 fTriggerTime = m_fTriggerTime;
    const f32 Timer = pxCutscene->Timer;
    // A loop of no length skips the division by L below and keeps the authored trigger time.
    if (L != 0.0f)
    {
        // Finds the pass nearest to Timer, so that a late update does not schedule from the first
        // one. With a trigger at 10 and a length of 4, Timer 14.1 gives k = 1 and a trigger time
        // of 14.
        const f32 k = std::nearbyint((Timer - m_fTriggerTime) / L);
        fTriggerTime = m_fTriggerTime + k * L;
        if (Timer >= fTriggerTime + L)
            fTriggerTime += L;
        KELTO_ASSERT(m_fTriggerTime + fTriggerTime - fTimeToLoopBackTo > Timer,
                     "Error calculating new trigger time for loop back event");
    }
    // With a target actor only the events of that same actor loop; without one all do. This event
    // is in the list too and meets both tests, which is how it becomes due again for the next
    // pass.
    for (s32 i = 0; i < pxCutscene->GetNumberOfEvents(); ++i)
    {
        Kelto_Cutscene_Event* pxEvent = pxCutscene->GetEvent(i);
        if (pxEvent && (!m_pxTargetActor || pxEvent->m_pxTargetActor == m_pxTargetActor))
            pxEvent->ApplyLoopBack(fTriggerTime, fTimeToLoopBackTo);
    }
}

// Static messages.

Kelto_Cutscene_Event_StaticMessages::Kelto_Cutscene_Event_StaticMessages(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Event(KCET_StaticMessages, pxCutscene), m_pxMessages(std::make_unique<Kelto_StaticMessageBlock>())
{
}

Kelto_Cutscene_Event_StaticMessages::~Kelto_Cutscene_Event_StaticMessages() {}

void Kelto_Cutscene_Event_StaticMessages::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    // The payloads move: the record's messages let go of them.
    m_pxMessages->FreeMessages();
    for (u32 u = 0; u < rxRecord.m_xMessages.GetNumMessages(); ++u)
    {
        Kelto_StaticMessage* pxMessage = rxRecord.m_xMessages.GetMessage(u);
        m_pxMessages->AddMessage(*pxMessage);
        // Both blocks now hold the same pointer, so the record's must be cleared before
        // FreeMessages below, or the payload would be freed under this event. The record is used
        // up: filling a second event from it gives no payloads.
        pxMessage->m_pData = nullptr;
        pxMessage->m_usDataSize = 0;
    }
    rxRecord.m_xMessages.FreeMessages();
}

void Kelto_Cutscene_Event_StaticMessages::Fire(Kelto_Cutscene* pxCutscene)
{
    // Only the server sends. While advancing to a time, the offset tells how long ago the messages
    // were due: trigger time 2.0 at Timer 5.0 gives -3.0. In normal play it is 0.
    if (Kelto_Network::IsServer() && !pxCutscene->SuppressEndMessages)
        m_pxMessages->Send(Kelto_Cutscene::NO_GUID,
                           pxCutscene->AdvancingToTime ? m_fTriggerTime - pxCutscene->Timer : 0.0f);
    // Done on clients and while messages are suppressed as well, so the event does not come up
    // again there.
    MarkTriggered(pxCutscene);
}

// Caption.

void Kelto_Cutscene_Event_Caption::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uTextID = rxRecord.m_uTextID;
    m_fMaximumDuration = rxRecord.m_fMaximumDuration;
}

void Kelto_Cutscene_Event_Caption::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    f32 fEndTime = pxCutscene->EndTime;
    for (s32 i = 0; i < pxCutscene->GetNumberOfEvents(); ++i)
    {
        const Kelto_Cutscene_Event* pxEvent = pxCutscene->GetEvent(i);
        // The search stops at the first later caption in list order, which is the nearest one only
        // if the events are sorted by trigger time. Captions at the same time as this one do not
        // end it.
        if (pxEvent && pxEvent->m_iType == KCET_Caption && pxEvent->m_fTriggerTime > m_fTriggerTime)
        {
            fEndTime = pxEvent->m_fTriggerTime;
            break;
        }
    }
    // A maximum of 0 means no limit, and a limit can only shorten the caption. A caption at 2
    // followed by one at 6 ends at 5 with a maximum of 3, and at 6 with a maximum of 10.
    if (m_fMaximumDuration != 0.0f && m_fTriggerTime + m_fMaximumDuration < fEndTime)
        fEndTime = m_fTriggerTime + m_fMaximumDuration;
    pxCutscene->ShowCaption(m_uTextID, fEndTime);
}

// Named marker.

void Kelto_Cutscene_Event_NamedMarker::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    // The base call supplies the trigger time, flags and actors; without it the marker would not
    // follow its record's timing.
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_xName = rxRecord.m_xName;
}
