// The animation instance's side of sound markers: choosing and starting the events and
// dialogue lines of the markers its controllers report, and the once-per-frame pass over the
// records of the sounds it follows.

#include <unordered_set>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// One record is one sound being followed, held in the list headed by m_pxSoundMarkers. It is a
// dialogue line when m_bDialogueLine is set, else a looping sound when LOOPING is set, else a
// one-shot. PlaySoundsForLastFrame tests in that order, so a looping record turned into a line may
// keep its LOOPING bit.
typedef Kelto_Animation_SoundMarkerInstance SoundRecord;

// Marker flags as the controllers pass them.
const u32 MARKER_FLAG_FOLLOWS = 0x1;
// Not interchangeable with the record's own flags: the bits are translated when a record is made.
// Flags of 0x9 ask for both following and stopping.
const u32 MARKER_FLAG_STOPS_WITH_ANIMATION = 0x8;

// The callback is a function-local static, so it is built on first use and can be set from another
// file's static initialisation.
Kelto_Animation::AlternateSoundEventCallback& AlternateSoundEventTest()
{
    static Kelto_Animation::AlternateSoundEventCallback s_fnTest;
    return s_fnTest;
}

// 0 stands for no animation. IsPlayingHierarchyAnim never finds 0, so a record made without an
// animation but with STOPS_WITH_ANIMATION goes at the next pass over the records.
u32 SoundRecordAnimHash(const Kelto_HierarchyAnim* pxAnim) { return pxAnim ? pxAnim->GetHashID() : 0u; }

const char* SoundRecordAnimName(const Kelto_HierarchyAnim* pxAnim)
{
    return pxAnim ? pxAnim->GetName().GetString() : "<none>";
}

// Old data's raw samples: each is reported once, however often its marker passes.
bool FirstLegacySampleReport(u32 uSampleHash)
{
    static std::unordered_set<u32> s_xReported;
    // insert reports true only when the hash was not in the set yet. The set is shared by all
    // animations and is never emptied.
    return s_xReported.insert(uSampleHash).second;
}

// pUser is both input and result: it holds the hash to look for and is zeroed on a match. Disabled
// controllers don't count as playing.
bool IsAnimationPlayingVisitor(u32, Kelto_AnimationController* pxController, void* pUser)
{
    const u32 uHash = *static_cast<const u32*>(pUser);
    if (pxController->IsEnabled() && pxController->IsPlayingAnimation(uHash))
    {
        *static_cast<u32*>(pUser) = 0;
        return false;
    }
    return true;
}

bool ReportSoundMarkersVisitor(u32, Kelto_AnimationController* pxController, void*)
{
    if (pxController->IsEnabled())
        pxController->ReportSoundMarkers();
    return true;
}
} // namespace

void Kelto_Animation::SetAlternateSoundEventCallback(AlternateSoundEventCallback fnCallback)
{
    AlternateSoundEventTest() = std::move(fnCallback);
}

// The callback is consulted only when the definition has an alternative. With event 10 and
// alternative 20, a callback that accepts this entity's guid gives 20; a refusal or no callback
// gives 10. With alternative 0 the answer is 10 without asking.
u32 Kelto_Animation::ChooseSoundEvent(const Kelto_Hierarchy_SoundDefinition& xDefinition) const
{
    if (xDefinition.m_uAlternativeSoundEventHash != 0 && AlternateSoundEventTest() &&
        AlternateSoundEventTest()(m_uEntityGuid))
        return xDefinition.m_uAlternativeSoundEventHash;
    return xDefinition.m_uSoundEventHash;
}

// Depth-first search: the first skin, then the animations carried by the attachments in list
// order, each with its own skin and attachments. The first match wins, so this animation's own
// skin overrides whatever it carries.
const Kelto_Hierarchy_SoundDefinition* Kelto_Animation::FindSoundMarker(u32 uMarkerHashID) const
{
    if (const Kelto_Hierarchy* pxSkin = m_apxSkins[0])
        if (const Kelto_Hierarchy_SoundDefinition* pxDefinition = pxSkin->FindSoundDefn(static_cast<s32>(uMarkerHashID)))
            return pxDefinition;
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        const Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        // An attachment may refer back to this animation; following it would recurse without end.
        if (!pxCarried || pxCarried == this)
            continue;
        if (const Kelto_Hierarchy_SoundDefinition* pxDefinition = pxCarried->FindSoundMarker(uMarkerHashID))
            return pxDefinition;
    }
    return nullptr;
}

// The skins and attachments take precedence; the playing animation's own definition is used only
// when none of them knows the marker.
const Kelto_Hierarchy_SoundDefinition* Kelto_Animation::FindSoundMarker(u32 uMarkerHashID,
                                                                        const Kelto_HierarchyAnim* pxAnim) const
{
    if (const Kelto_Hierarchy_SoundDefinition* pxDefinition = FindSoundMarker(uMarkerHashID))
        return pxDefinition;
    return pxAnim ? pxAnim->FindSoundDefn(static_cast<s32>(uMarkerHashID)) : nullptr;
}

// Records are linked at the head, so with several of the same ID the newest is returned. One-shots
// can produce such duplicates, as PlaySoundMarker makes a record without looking for an existing
// one. The stored ID is signed and is cast back to unsigned for the comparison.
Kelto_Animation_SoundMarkerInstance* Kelto_Animation::FindSoundMarkerInstance(u32 uMarkerHashID) const
{
    for (SoundRecord* pxRecord = m_pxSoundMarkers; pxRecord; pxRecord = pxRecord->m_pxNext)
        if (static_cast<u32>(pxRecord->m_iSoundMarkerID) == uMarkerHashID)
            return pxRecord;
    return nullptr;
}

void Kelto_Animation::LinkSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance)
{
    pxInstance->m_pxNext = m_pxSoundMarkers;
    m_pxSoundMarkers = pxInstance;
}

void Kelto_Animation::RemoveSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance)
{
    // Walks the links rather than the records, so that removing the head needs no special case.
    SoundRecord** ppxLink = &m_pxSoundMarkers;
    while (*ppxLink && *ppxLink != pxInstance)
        ppxLink = &(*ppxLink)->m_pxNext;
    if (*ppxLink)
        *ppxLink = pxInstance->m_pxNext;
    // The record is stopped and freed even if it was not in the list. The pointer is dead after
    // this call, so a caller walking the list must read m_pxNext beforehand.
    pxInstance->m_pxNext = nullptr;
    Kelto_Animation_System::StopSoundMarkerInstance(pxInstance);
    Kelto_Animation_System::FreeSoundMarkerInstance(pxInstance);
}

void Kelto_Animation::StopAllSoundMarkers()
{
    while (SoundRecord* pxRecord = m_pxSoundMarkers)
    {
        // The head moves on before the record is freed, so the loop never reads a freed record and
        // ends when the list is empty.
        m_pxSoundMarkers = pxRecord->m_pxNext;
        pxRecord->m_pxNext = nullptr;
        Kelto_Animation_System::StopSoundMarkerInstance(pxRecord);
        Kelto_Animation_System::FreeSoundMarkerInstance(pxRecord);
    }
}

// The sound event, the dialogue line and the raw sample are handled independently, so one
// definition can trigger all three. Without an audio service no event or voice starts, but a
// dialogue record is still made.
void Kelto_Animation::PlaySoundMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim,
                                      const Kelto_Vector_3& xPosition, u32 uMarkerFlags)
{
    const Kelto_Hierarchy_SoundDefinition* pxDefinition = FindSoundMarker(uMarkerHashID, pxAnim);
    if (!pxDefinition)
        return;
    Kelto_Animation_AudioService* pxAudio = Kelto_Animation_Services::GetAudio();
    const u32 uEvent = ChooseSoundEvent(*pxDefinition);
    if (uEvent != 0 && pxAudio && pxAudio->FindEvent(uEvent))
    {
        // A looping event is reported and not started: played as a one-shot it would have no
        // natural end, and a sound started without a record leaves no handle to stop it by.
        if (pxAudio->IsEventLooping(uEvent))
        {
            const char* szEvent = pxAudio->GetEventName(uEvent);
            KELTO_ASSERTF(0,
                          "Sound event %s used by animation %s is looping.\nThe sound marker must be set up as looping "
                          "for such sound events to be used.",
                          szEvent ? szEvent : "<unnamed>", SoundRecordAnimName(pxAnim));
        }
        else if (uMarkerFlags & (MARKER_FLAG_FOLLOWS | MARKER_FLAG_STOPS_WITH_ANIMATION))
        {
            // A sound that must be followed or stopped needs a record; without one it is not played.
            if (SoundRecord* pxRecord = Kelto_Animation_System::AllocateSoundMarkerInstance())
            {
                pxRecord->m_iSoundMarkerID = static_cast<s32>(uMarkerHashID);
                pxRecord->m_uEventHash = uEvent;
                pxRecord->m_uAnimationHash = SoundRecordAnimHash(pxAnim);
                pxRecord->m_uMarkerFlags =
                    ((uMarkerFlags & MARKER_FLAG_FOLLOWS) ? SoundRecord::FOLLOWS_POSITION : 0u) |
                    ((uMarkerFlags & MARKER_FLAG_STOPS_WITH_ANIMATION) ? SoundRecord::STOPS_WITH_ANIMATION : 0u);
                LinkSoundMarkerInstance(pxRecord);
                // The service writes the handle straight into the record. If nothing started it is
                // -1, and the next pass over the records removes the record.
                pxAudio->PlayEvent(uEvent, &pxRecord->m_iSoundHandle, xPosition, 1.0f, m_uEntityGuid, 1.0f);
            }
        }
        else
        {
            // No handle is kept, so the sound stays where it started and plays to its end whatever
            // the animation does.
            pxAudio->PlayEvent(uEvent, nullptr, xPosition, 1.0f, m_uEntityGuid, 1.0f);
        }
    }
    // This only makes or updates a record; the line itself is started by PlaySoundsForLastFrame.
    if (pxDefinition->m_uHeldEventValue != 0)
        PlayDialogueMarker(uMarkerHashID, pxAnim, pxDefinition->m_uHeldEventValue, uMarkerFlags);
    if (pxDefinition->m_uSoundHash != 0)
    {
        // Reported at the first pass of each sample only: a looping animation passes its markers every cycle.
        const bool bReport = FirstLegacySampleReport(pxDefinition->m_uSoundHash);
        KELTO_ASSERTF(!bReport, "Animation %s plays a raw sample (0x%08x) for a sound marker: animations should use "
                      "sound events for audio.", SoundRecordAnimName(pxAnim), pxDefinition->m_uSoundHash);
        // The order is fixed: level, near distance, far distance, playback rate.
        const f32 afValues[4] = {pxDefinition->m_fWaveLevel, pxDefinition->m_fNearDistance,
                                 pxDefinition->m_fFarDistance, pxDefinition->m_fPlaybackRate};
        const bool bVoice = pxAudio && pxAudio->CreateAndStartVoice(pxDefinition->m_uSoundHash, afValues, xPosition);
        KELTO_ASSERT(bVoice || !bReport, "Failed to create audio voice");
    }
}

// Keeps a looping marker alive for one more frame: PlaySoundsForLastFrame clears
// m_bPlayingThisFrame before the controllers report and removes the looping records still unset
// afterwards. No event is started here; that pass does it when it finds a handle of -1.
void Kelto_Animation::ContinueLoopingSoundMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim,
                                                 u32 uMarkerFlags)
{
    const u32 uAnimHash = SoundRecordAnimHash(pxAnim);
    if (SoundRecord* pxRecord = FindSoundMarkerInstance(uMarkerHashID))
    {
        // Only the first report in a frame can hand the record to another animation. If A and B
        // both report the marker and B comes first, B takes it over; A's later report finds the
        // flag set and changes nothing, so the sound is not switched back and forth within the
        // frame.
        if (!pxRecord->m_bPlayingThisFrame && (pxRecord->m_uMarkerFlags & SoundRecord::LOOPING) &&
            pxRecord->m_uAnimationHash != uAnimHash)
        {
            // Another animation plays the marker now: its definition may choose another event.
            const Kelto_Hierarchy_SoundDefinition* pxDefinition = FindSoundMarker(uMarkerHashID, pxAnim);
            if (pxDefinition && pxDefinition->m_uHeldEventValue != 0)
            {
                // The record already exists under this marker ID, so PlayDialogueMarker converts
                // it in place.
                PlayDialogueMarker(uMarkerHashID, pxAnim, pxDefinition->m_uHeldEventValue, uMarkerFlags);
                return;
            }
            const u32 uEvent = pxDefinition ? ChooseSoundEvent(*pxDefinition) : 0u;
            // When both animations choose the same event the sound plays on without a break. With
            // no definition uEvent is 0, and the record stays silent while it is still reported.
            if (!pxDefinition || uEvent != pxRecord->m_uEventHash)
            {
                if (Kelto_Animation_AudioService* pxAudio = Kelto_Animation_Services::GetAudio())
                    if (pxRecord->m_iSoundHandle != -1)
                        pxAudio->StopEvent(pxRecord->m_iSoundHandle, -1.0f, true);
                // Needed when there is no audio service to clear the handle. With -1 and the new
                // hash, the next pass starts the new event.
                pxRecord->m_iSoundHandle = -1;
                pxRecord->m_uEventHash = uEvent;
            }
            // Updated even if the event stays the same, because STOPS_WITH_ANIMATION is judged by
            // this hash; with the old one the sound would stop when the previous animation ends.
            pxRecord->m_uAnimationHash = uAnimHash;
        }
        pxRecord->m_bPlayingThisFrame = 1;
        return;
    }
    const Kelto_Hierarchy_SoundDefinition* pxDefinition = FindSoundMarker(uMarkerHashID, pxAnim);
    if (!pxDefinition)
        return;
    // For a looping marker a dialogue line replaces the sound event, whereas PlaySoundMarker
    // handles both.
    if (pxDefinition->m_uHeldEventValue != 0)
    {
        PlayDialogueMarker(uMarkerHashID, pxAnim, pxDefinition->m_uHeldEventValue, uMarkerFlags);
        return;
    }
    SoundRecord* pxRecord = Kelto_Animation_System::AllocateSoundMarkerInstance();
    // Nothing is remembered on failure, so the next report of the marker tries again.
    if (!pxRecord)
        return;
    pxRecord->m_iSoundMarkerID = static_cast<s32>(uMarkerHashID);
    pxRecord->m_uEventHash = pxDefinition->m_uSoundEventHash;
    pxRecord->m_uAnimationHash = uAnimHash;
    // A looping record left at 0 would be removed by the next pass over the records before its
    // sound started.
    pxRecord->m_bPlayingThisFrame = 1;
    pxRecord->m_uMarkerFlags =
        SoundRecord::LOOPING | ((uMarkerFlags & MARKER_FLAG_STOPS_WITH_ANIMATION) ? SoundRecord::STOPS_WITH_ANIMATION : 0u);
    LinkSoundMarkerInstance(pxRecord);
}

void Kelto_Animation::PlayDialogueMarker(u32 uMarkerHashID, const Kelto_HierarchyAnim* pxAnim, u32 uDialogueHashID,
                                         u32 uMarkerFlags)
{
    const u32 uAnimHash = SoundRecordAnimHash(pxAnim);
    if (SoundRecord* pxRecord = FindSoundMarkerInstance(uMarkerHashID))
    {
        // A record that already holds a line is left to finish it, even when another dialogue hash
        // is passed. Any other record has its sound stopped first, while its hash still names that
        // sound.
        if (!pxRecord->m_bDialogueLine)
        {
            Kelto_Animation_System::StopSoundMarkerInstance(pxRecord);
            pxRecord->m_uEventHash = uDialogueHashID;
            pxRecord->m_uAnimationHash = uAnimHash;
            pxRecord->m_bDialogueLine = 1;
        }
        pxRecord->m_bPlayingThisFrame = 1;
        return;
    }
    SoundRecord* pxRecord = Kelto_Animation_System::AllocateSoundMarkerInstance();
    if (!pxRecord)
        return;
    pxRecord->m_iSoundMarkerID = static_cast<s32>(uMarkerHashID);
    pxRecord->m_uEventHash = uDialogueHashID;
    pxRecord->m_uAnimationHash = uAnimHash;
    pxRecord->m_bPlayingThisFrame = 1;
    pxRecord->m_bDialogueLine = 1;
    // No follow flag is needed, since the pass moves every playing line with the animation.
    pxRecord->m_uMarkerFlags = (uMarkerFlags & MARKER_FLAG_STOPS_WITH_ANIMATION) ? SoundRecord::STOPS_WITH_ANIMATION : 0u;
    LinkSoundMarkerInstance(pxRecord);
}

bool Kelto_Animation::IsPlayingHierarchyAnim(u32 uAnimHashID) const
{
    if (!m_xControllerData.IsRootActive())
        return false;
    u32 uSearch = uAnimHashID;
    // The visitor clears the value when it finds a controller playing it; a hash of 0 is never played.
    if (uSearch == 0)
        return false;
    m_xControllerData.ForEachControllerAnimation(&IsAnimationPlayingVisitor, &uSearch);
    return uSearch == 0;
}

// The order matters: clear the marks, let the controllers report, then act on the records.
// Clearing after the reports would remove every looping sound. Records made during the reports are
// served in the same pass.
void Kelto_Animation::PlaySoundsForLastFrame()
{
    for (SoundRecord* pxRecord = m_pxSoundMarkers; pxRecord; pxRecord = pxRecord->m_pxNext)
        pxRecord->m_bPlayingThisFrame = 0;
    if (m_apxSkins[0] && m_xControllerData.IsRootActive())
        m_xControllerData.ForEachControllerAnimation(&ReportSoundMarkersVisitor, nullptr);

    if (m_pxSoundMarkers)
    {
        Kelto_Vector_3 xPosition = m_xPosition;
        // Bone 0 gives one position for all the records. If it can't be had, the animation's own
        // position is set again, in case the failed call wrote to the variable.
        if (!GetBoneTransform(0, &xPosition, nullptr, true))
            xPosition = m_xPosition;
        Kelto_Animation_AudioService* pxAudio = Kelto_Animation_Services::GetAudio();
        for (SoundRecord* pxRecord = m_pxSoundMarkers; pxRecord;)
        {
            // Read first because RemoveSoundMarkerInstance frees the record.
            SoundRecord* pxNext = pxRecord->m_pxNext;
            bool bRemove = false;
            // Tested before the kind of record, so it ends lines, loops and one-shots alike, even
            // if their sound is still playing.
            if ((pxRecord->m_uMarkerFlags & SoundRecord::STOPS_WITH_ANIMATION) &&
                !IsPlayingHierarchyAnim(pxRecord->m_uAnimationHash))
            {
                bRemove = true;
            }
            else if (pxRecord->m_bDialogueLine)
            {
                // A handle of -1 means the line has not started yet. It gets one attempt: if the
                // handle is still -1 afterwards, the record is removed. Once started, the line
                // runs to its end without needing further marker reports.
                if (pxRecord->m_iSoundHandle == -1)
                {
                    if (pxAudio && pxAudio->FindDialogueEvent(pxRecord->m_uEventHash))
                        pxAudio->PlayDialogueEventAt(pxRecord->m_uEventHash, xPosition, m_uEntityGuid,
                                                     pxRecord->m_iSoundHandle);
                    bRemove = pxRecord->m_iSoundHandle == -1;
                }
                else if (pxAudio && pxAudio->IsLinePlaying(pxRecord->m_iSoundHandle))
                    pxAudio->SetLinePosition(pxRecord->m_iSoundHandle, xPosition);
                else
                    bRemove = true;
            }
            else if (pxRecord->m_uMarkerFlags & SoundRecord::LOOPING)
            {
                if (!pxRecord->m_bPlayingThisFrame)
                    bRemove = true;
                else if (pxAudio)
                {
                    // An event that ended while its marker is still held is stopped to reset the
                    // handle to -1, so the test below restarts it in the same pass.
                    if (pxRecord->m_iSoundHandle != -1 && !pxAudio->IsEventPlaying(pxRecord->m_iSoundHandle))
                        pxAudio->StopEvent(pxRecord->m_iSoundHandle, -1.0f, true);
                    if (pxRecord->m_iSoundHandle == -1)
                    {
                        if (pxRecord->m_uEventHash != 0 && pxAudio->FindEvent(pxRecord->m_uEventHash))
                            pxAudio->PlayEvent(pxRecord->m_uEventHash, &pxRecord->m_iSoundHandle, xPosition, 1.0f,
                                               m_uEntityGuid, 1.0f);
                    }
                    else
                        pxAudio->SetEventPosition(pxRecord->m_iSoundHandle, xPosition);
                }
            }
            else
            {
                // A playing one-shot keeps its record whether or not it follows. Once it has
                // ended, StopEvent resets the handle to -1 and the record goes; without an audio
                // service the handle is reset directly, with the same result.
                if (pxAudio && pxRecord->m_iSoundHandle != -1 && pxAudio->IsEventPlaying(pxRecord->m_iSoundHandle))
                {
                    if (pxRecord->m_uMarkerFlags & SoundRecord::FOLLOWS_POSITION)
                        pxAudio->SetEventPosition(pxRecord->m_iSoundHandle, xPosition);
                }
                else if (pxAudio && pxRecord->m_iSoundHandle != -1)
                    pxAudio->StopEvent(pxRecord->m_iSoundHandle, -1.0f, true);
                else
                    pxRecord->m_iSoundHandle = -1;
                bRemove = pxRecord->m_iSoundHandle == -1;
            }
            if (bRemove)
                RemoveSoundMarkerInstance(pxRecord);
            pxRecord = pxNext;
        }
    }

    // Carried animations are served even when this one has no skin, no active root or no records.
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        if (!pxCarried || pxCarried == this)
            continue;
        // A carried animation that already ran its pass this frame (through its own update) is not run again.
        if (pxCarried->m_uLastSoundFrame == uFrame)
            continue;
        // Stamped before the call, so a chain of attachments leading back to this animation stops
        // at the test above.
        pxCarried->m_uLastSoundFrame = uFrame;
        pxCarried->PlaySoundsForLastFrame();
    }
}
