/*
 * Applies a cutscene event to its target actor or, for a field of view event with no target name,
 * to all the cutscene's camera actors. SetFromRecord copies the kind's values out of the chunk
 * record, Fire acts when the event is due, and kinds whose effect lasts carry on in UpdateFired by
 * comparing the cutscene's Timer with a trigger time. Most Fire methods call MarkTriggered before
 * they look at the target, so an event with a missing or unsuitable target still counts as
 * triggered; hide, unhide and camera shake leave that call out. Two cast helpers turn the target
 * into the actor class a kind needs.
 */
#include "kelto/independent/cutscene/kelto_cutscene_event_actor.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor_hierarchy.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Gives null both for a missing actor and for one of another kind, so callers need a single test.
// The static cast rests on IsHierarchyActor alone: a class that answers true there must derive
// from Kelto_Cutscene_Actor_Hierarchy.
Kelto_Cutscene_Actor_Hierarchy* AsHierarchy(Kelto_Cutscene_Actor* pxActor)
{
    return (pxActor && pxActor->IsHierarchyActor()) ? static_cast<Kelto_Cutscene_Actor_Hierarchy*>(pxActor) : nullptr;
}

// Checks the class as well as IsCamera: the dynamic cast gives null for an actor that answers true
// but is not a Kelto_Cutscene_Actor_Camera. Callers therefore test the result even after asserting
// IsCamera.
Kelto_Cutscene_Actor_Camera* AsCamera(Kelto_Cutscene_Actor* pxActor)
{
    return (pxActor && pxActor->IsCamera()) ? dynamic_cast<Kelto_Cutscene_Actor_Camera*>(pxActor) : nullptr;
}
} // namespace

// Animation.

void Kelto_Cutscene_Event_Animation::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    // Each override in this file starts with its parent's version, which takes the block the kinds
    // share. Without that call the event would keep its defaults, such as a null target.
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_iAnimationIndex = rxRecord.m_iAnimationIndex;
    // The record holds the flags as a signed value. They are unsigned here, so the top bit,
    // ANIM_FLAG_RANGE, is tested like the others.
    m_uAnimationFlags = (u32)rxRecord.m_iAnimationFlags;
    m_fBlendTime = rxRecord.m_fBlendTime;
    m_fTimeOffset = rxRecord.m_fTimeOffset;
    m_fRangeStart = rxRecord.m_fRangeStart;
    m_fRangeEnd = rxRecord.m_fRangeEnd;
}

// Translates four of the event's bits into the actor's own flag layout; bit 0 of the result is
// always set. For example 0x41 (loop and 0x40) gives 0x1 | 0x10000 | 0x300000 = 0x310001.
// Blending, range, root motion and speed bits are left out because the Fire methods act on them
// directly.
u32 Kelto_Cutscene_Event_Animation::ComputeAnimationFlags() const
{
    u32 uFlags = 0x1;
    if (m_uAnimationFlags & ANIM_FLAG_LOOP)
        uFlags |= 0x10000;
    if (m_uAnimationFlags & ANIM_FLAG_4)
        uFlags |= 0x20000;
    if (m_uAnimationFlags & ANIM_FLAG_400)
        uFlags |= 0x40000;
    if (m_uAnimationFlags & ANIM_FLAG_40)
        uFlags |= 0x300000;
    return uFlags;
}

// A hierarchy actor plays the animation itself, while a camera actor is told to follow it and gets
// neither blend, offset nor range.
void Kelto_Cutscene_Event_Animation::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    if (Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor))
    {
        // An index of -1 means that there is no animation, which is also the state Unload leaves
        // behind.
        if (m_iAnimationIndex == -1)
            return;
        KELTO_ASSERT(pxCutscene == m_pxCutscene, "cutscene == m_pxCutscene");
        // The blend time counts only together with its flag: with the default flags of 1, the
        // default time of 0.2 is ignored and the blend is 0.
        const f32 fBlend = (m_uAnimationFlags & ANIM_FLAG_BLEND_IN) ? m_fBlendTime : 0.0f;
        if (m_uAnimationFlags & ANIM_FLAG_RANGE)
            pxHierarchy->PlayPartialAnimation(m_iAnimationIndex, m_fNextTriggerTime, m_fRangeStart, m_fRangeEnd,
                                              ComputeAnimationFlags(), fBlend, m_fTimeOffset);
        else
            pxHierarchy->PlayAnimationByIndex(m_iAnimationIndex, m_fNextTriggerTime, ComputeAnimationFlags(), fBlend,
                                              m_fTimeOffset);
        // Both settings are written on each play, on or off, so that a value left by an earlier
        // animation event does not carry over to this one. The speed flag is inverted: a clear bit
        // means that the speed comes from the track.
        pxHierarchy->SetIgnoreRootMotion((m_uAnimationFlags & ANIM_FLAG_IGNORE_ROOT_MOTION) != 0);
        pxHierarchy->SetSpeedFromTrack((m_uAnimationFlags & ANIM_FLAG_SPEED_NOT_FROM_TRACK) == 0);
    }
    else if (Kelto_Cutscene_Actor_Camera* pxCamera = AsCamera(m_pxTargetActor))
        pxCamera->FollowAnimation(m_iAnimationIndex, m_fNextTriggerTime, ComputeAnimationFlags());
}

// Clears the names at this event's index in the cutscene's record, then forgets the index, so a
// second call does nothing. With a null cutscene or record only the index is dropped.
void Kelto_Cutscene_Event_Animation::Unload(Kelto_Cutscene* pxCutscene)
{
    if (m_iAnimationIndex == -1)
        return;
    if (Kelto_Cutscene_Record* pxRecord = pxCutscene ? pxCutscene->GetRecord() : nullptr)
    {
        pxRecord->m_xAnimationNames.Clear(m_iAnimationIndex);
        pxRecord->m_xAnimationFileNames.Clear(m_iAnimationIndex);
    }
    m_iAnimationIndex = -1;
}

// Has the target load the animation ahead of its firing. The names are looked up in the cutscene's
// record by index, so this has to run before Unload, which clears both.
void Kelto_Cutscene_Event_Animation::Preload()
{
    if (!m_pxTargetActor || m_iAnimationIndex == -1 || !m_pxCutscene || !m_pxCutscene->GetRecord())
        return;
    Kelto_Cutscene_Record* pxRecord = m_pxCutscene->GetRecord();
    // The file name may be null and then becomes an empty string, because the Kelto_String handed
    // to LoadAnimation is built from it.
    const char* szFile = pxRecord->m_xAnimationFileNames.GetName(m_iAnimationIndex);
    Kelto_String xFile(szFile ? szFile : "");
    m_pxTargetActor->LoadAnimation(pxRecord->m_xAnimationNames.GetName(m_iAnimationIndex), xFile);
}

// Animation layer.

void Kelto_Cutscene_Event_AnimationLayer::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event_Animation::SetFromRecord(rxRecord);
    m_fWeight = rxRecord.m_fWeight;
    m_fDuration = rxRecord.m_fDuration;
}

void Kelto_Cutscene_Event_AnimationLayer::Reset()
{
    // Only the handle is forgotten here; the actor is not told. Ending a layer that is still
    // playing is the job of Stop, which needs the handle.
    Kelto_Cutscene_Event::Reset();
    m_uLayerHandle = 0;
}

// Starts the layer and keeps its handle only when a duration has been set, so that UpdateFired and
// Stop can end it later.
void Kelto_Cutscene_Event_AnimationLayer::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    if (!m_pxTargetActor || m_iAnimationIndex == -1)
        return;
    KELTO_ASSERT(m_pxTargetActor->IsHierarchyActor(), "m_pxTargetActor->IsHierarchyActor()");
    Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor);
    if (!pxHierarchy)
        return;
    // True only for a layer with neither a duration nor the loop flag. Flags 0x2 with duration 0
    // give true; adding the loop bit, or a duration of 2, gives false.
    const bool bKeep = m_fDuration == 0.0f && !(m_uAnimationFlags & ANIM_FLAG_LOOP);
    // Fading in and out share one blend time, each behind its own flag: flags 0x22 with a time of
    // 0.2 fade both ways over 0.2, while 0x2 alone leaves the fade out at 0.
    const f32 fFadeIn = (m_uAnimationFlags & ANIM_FLAG_BLEND_IN) ? m_fBlendTime : 0.0f;
    const f32 fFadeOut = (m_uAnimationFlags & ANIM_FLAG_FADE_OUT) ? m_fBlendTime : 0.0f;
    if (m_uAnimationFlags & ANIM_FLAG_RANGE)
        m_uLayerHandle = pxHierarchy->PlayLayeredPartialAnimation(m_iAnimationIndex, m_fNextTriggerTime, m_fRangeStart,
                                                                  m_fRangeEnd, ComputeAnimationFlags(), m_fWeight,
                                                                  fFadeIn, fFadeOut, bKeep, m_fTimeOffset);
    else
        m_uLayerHandle = pxHierarchy->PlayLayeredAnimation(m_iAnimationIndex, m_fNextTriggerTime, ComputeAnimationFlags(),
                                                           m_fWeight, fFadeIn, fFadeOut, bKeep, m_fTimeOffset);
    // A layer without a duration lives on its own.
    if (m_fDuration == 0.0f)
        m_uLayerHandle = 0;
}

// Waits for the layer's time to run out and then fades it. A zero handle means that there is
// nothing to wait for, either because no layer was started or because it has already been let go.
void Kelto_Cutscene_Event_AnimationLayer::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    if (!m_uLayerHandle)
        return;
    KELTO_ASSERT(m_fDuration > 0.0f, "m_fDuration > 0");
    // With a next trigger time of 4 and a duration of 1.5, the layer is left alone until the timer
    // reaches 5.5.
    if (pxCutscene->Timer < m_fNextTriggerTime + m_fDuration)
        return;
    KELTO_ASSERT(m_pxTargetActor && m_pxTargetActor->IsHierarchyActor(), "m_pxTargetActor->IsHierarchyActor()");
    if (Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor))
        pxHierarchy->FadeOutAnimation(m_uLayerHandle);
    // Dropping the handle makes the fade request a single one and keeps Stop from acting on the
    // same layer afterwards.
    m_uLayerHandle = 0;
}

// Ends a layer that still has its handle, using StopAnimation where the timed end uses
// FadeOutAnimation. Layers without a duration hold no handle and are not touched.
void Kelto_Cutscene_Event_AnimationLayer::Stop()
{
    if (!m_uLayerHandle || !m_pxTargetActor)
        return;
    if (Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor))
        pxHierarchy->StopAnimation(m_uLayerHandle);
    m_uLayerHandle = 0;
}

// Field of view.

Kelto_Cutscene_Event_FOV::Kelto_Cutscene_Event_FOV(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Event(KCET_FOV, pxCutscene), m_fTargetFOV(Kelto_Cutscene_GetDefaultFOV())
{
}

void Kelto_Cutscene_Event_FOV::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_fDuration = rxRecord.m_fDuration;
    m_fTargetFOV = rxRecord.m_fTargetFOV;
}

// Records the field of view to blend from, then applies the first step at once through
// UpdateFired.
void Kelto_Cutscene_Event_FOV::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    // The test is on the name, not on the pointer: an empty name means all cameras, and the blend
    // starts from the current camera's view. A name whose actor is missing or is not a camera
    // starts at the target value, and UpdateFired then changes no camera.
    if (m_xTargetActorName.IsEmpty())
        m_fStartFOV = Kelto_Camera::GetCurrentVerticalFOV();
    else if (Kelto_Cutscene_Actor_Camera* pxCamera = AsCamera(m_pxTargetActor))
        m_fStartFOV = pxCamera->CurrentFOV;
    else
        m_fStartFOV = m_fTargetFOV;
    // Cleared on each firing so that an event fired again, for example after a loop back, runs its
    // blend anew.
    m_bDone = false;
    UpdateFired(pxCutscene);
}

// Moves the field of view in a straight line from start to target, writes the exact target once
// the time is up and from then on leaves the cameras to others.
void Kelto_Cutscene_Event_FOV::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    if (m_bDone)
        return;
    f32 fValue = m_fTargetFOV;
    if (pxCutscene->Timer >= m_fNextTriggerTime + m_fDuration)
        m_bDone = true;
    else
    {
        // A trigger-actor event moves its next trigger time ahead of the timer when it fires,
        // so a zero duration reaches here: it takes the target at once rather than divide by 0.
        KELTO_ASSERT(m_fDuration != 0.0f, "m_fDuration");
        // Starting at 60 with a target of 40, a duration of 2 and a trigger time of 10, the timer
        // at 10.5 gives 60 + (-20) * 0.5 / 2 = 55.
        if (m_fDuration != 0.0f)
            fValue = m_fStartFOV + (m_fTargetFOV - m_fStartFOV) * (pxCutscene->Timer - m_fNextTriggerTime) / m_fDuration;
    }
    if (m_xTargetActorName.IsEmpty())
    {
        // Actors that are not cameras are skipped, so the list may mix kinds.
        for (s32 i = 0; i < pxCutscene->GetNumberOfActors(); ++i)
            if (Kelto_Cutscene_Actor_Camera* pxCamera = AsCamera(pxCutscene->GetActor(i)))
                pxCamera->CurrentFOV = fValue;
        return;
    }
    if (!m_pxTargetActor)
        return;
    KELTO_ASSERT(m_pxTargetActor->IsCamera(), "Target of FOV event must be a camera actor");
    if (Kelto_Cutscene_Actor_Camera* pxCamera = AsCamera(m_pxTargetActor))
        pxCamera->CurrentFOV = fValue;
}

// Attachments.

void Kelto_Cutscene_Event_Attachment::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uAttachmentID = rxRecord.m_uAttachmentID;
}

// Serves three event kinds, told apart by m_iType. An attachment ID of 0 stands for none and is
// ignored.
void Kelto_Cutscene_Event_Attachment::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor);
    if (!pxHierarchy || m_uAttachmentID == 0)
        return;
    if (m_iType == KCET_ActivateAttachment)
        pxHierarchy->SetAttachmentAttached(m_uAttachmentID, true);
    else if (m_iType == KCET_RestartAttachment)
    {
        // Detaching has to come first: in the other order the attachment would end up detached.
        pxHierarchy->SetAttachmentAttached(m_uAttachmentID, false);
        pxHierarchy->SetAttachmentAttached(m_uAttachmentID, true);
    }
    else
    {
        KELTO_ASSERT(m_iType == KCET_DeactivateAttachment, "m_iType == KCET_DeactivateAttachment");
        pxHierarchy->SetAttachmentAttached(m_uAttachmentID, false);
    }
}

void Kelto_Cutscene_Event_AttachmentControl::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    // Emptied first, so that setting the event from a record again replaces the list instead of
    // adding to it.
    m_axAttachments.clear();
    // The first number of each pair is the attachment ID and the second the action. The action is
    // stored as read; an unknown one is caught by the switch in Fire.
    for (const std::pair<u32, u32>& xEntry : rxRecord.m_axAttachmentControls)
        m_axAttachments.push_back({xEntry.first, xEntry.second});
}

void Kelto_Cutscene_Event_AttachmentControl::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor);
    if (!pxHierarchy)
        return;
    using Entry = Kelto_Cutscene_Event_AttachmentControl_Attachment;
    // Entries are applied in list order, so for a repeated ID the last one decides: activating 7
    // and then deactivating 7 leaves it detached.
    for (const Entry& xEntry : m_axAttachments)
    {
        switch (xEntry.m_uType)
        {
        case Entry::NONE:
            break;
        case Entry::ACTIVATE:
            pxHierarchy->SetAttachmentAttached(xEntry.m_uAttachmentID, true);
            break;
        case Entry::DEACTIVATE:
            pxHierarchy->SetAttachmentAttached(xEntry.m_uAttachmentID, false);
            break;
        case Entry::RESTART:
            pxHierarchy->SetAttachmentAttached(xEntry.m_uAttachmentID, false);
            pxHierarchy->SetAttachmentAttached(xEntry.m_uAttachmentID, true);
            break;
        default:
            KELTO_ASSERT(false, "Unexpeceted type");
            break;
        }
    }
}

// Hide and unhide: no firing step of their own, so with a trigger actor they act in every
// update whose flags match.

void Kelto_Cutscene_Event_Hide::Fire(Kelto_Cutscene*)
{
    if (!m_pxTargetActor)
        return;
    // Hide and unhide share this method; the type given to the constructor picks the direction.
    const bool bHide = m_iType == KCET_Hide;
    if (bHide)
        KELTO_ASSERT(m_pxTargetActor->IsHierarchyActor(), "Should not be calling hide on a non-hierarchy cutscene actor");
    else
        KELTO_ASSERT(m_pxTargetActor->IsHierarchyActor(), "Should not be calling unhide on a non-hierarchy cutscene actor");
    if (Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor))
        pxHierarchy->SetHidden(bHide);
}

// Texture animation.

void Kelto_Cutscene_Event_TextureAnimation::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_iFrame = rxRecord.m_iFrame;
    m_fValue = rxRecord.m_fValue;
    m_uWhich = rxRecord.m_uWhich;
}

void Kelto_Cutscene_Event_TextureAnimation::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    if (!m_pxTargetActor)
        return;
    // A missing target has already returned quietly above; a target of the wrong kind is reported
    // here and then skipped by the cast.
    KELTO_ASSERT(m_pxTargetActor->IsHierarchyActor(), "m_pxTargetActor->IsHierarchyActor()");
    if (Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor))
        pxHierarchy->SetTextureAnimation(m_iFrame, m_fValue, m_uWhich);
}

// Cameras.

void Kelto_Cutscene_Event_SetCamera::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    // Only a camera actor can become the current one; with any other target the cutscene keeps the
    // camera it has.
    if (m_pxTargetActor && m_pxTargetActor->IsCamera())
        pxCutscene->SetCamera(m_pxTargetActor);
}

void Kelto_Cutscene_Event_CameraTarget::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_xLookAtName = rxRecord.m_xName;
}

void Kelto_Cutscene_Event_CameraTarget::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    // An empty name is passed on as null, not as an empty string.
    if (Kelto_Cutscene_Actor_Camera* pxCamera = AsCamera(m_pxTargetActor))
        pxCamera->SetTarget(m_xLookAtName.IsEmpty() ? nullptr : m_xLookAtName.GetString());
}

void Kelto_Cutscene_Event_ChangeCameraShake::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_xShake = rxRecord.m_xShake;
    m_fBlendDuration = rxRecord.m_fBlendDuration;
}

// Like the hide events, this replaces the base Fire without calling MarkTriggered.
void Kelto_Cutscene_Event_ChangeCameraShake::Fire(Kelto_Cutscene*)
{
    if (!m_pxTargetActor)
        return;
    KELTO_ASSERT(m_pxTargetActor->IsCamera(), "Should not be calling change camera shake on a non-camera cutscene actor");
    if (Kelto_Cutscene_Actor_Camera* pxCamera = AsCamera(m_pxTargetActor))
        pxCamera->ChangeShake(m_xShake, m_fBlendDuration);
}

// Set alpha.

Kelto_Cutscene_Event_SetAlpha::Kelto_Cutscene_Event_SetAlpha(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Event(KCET_SetAlpha, pxCutscene)
{
    // Gives the event a usable curve before SetFromRecord replaces it.
    m_xAlphaCurve.SetLinear(8, 0.0f, 1.0f, 0.0f, 1.0f);
}

void Kelto_Cutscene_Event_SetAlpha::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_xAlphaCurve = rxRecord.m_xAlphaCurve;
    m_fDuration = rxRecord.m_fDuration;
}

// Without a duration there is no span to walk the curve over, so its average value is set once.
// Timed fades are left to UpdateFired.
void Kelto_Cutscene_Event_SetAlpha::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    if (m_pxTargetActor && m_fDuration == 0.0f)
        m_pxTargetActor->SetAlpha(m_xAlphaCurve.GetAverageValue());
}

void Kelto_Cutscene_Event_SetAlpha::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    Rearm(pxCutscene);
    // Written as a negated comparison, this turns away zero, negative and NaN durations alike, so
    // the division below has a positive divisor.
    if (!m_pxTargetActor || !(m_fDuration > 0.0f))
        return;
    const f32 fElapsed = pxCutscene->Timer - m_fTriggerTime;
    // The curve is read at the elapsed fraction: trigger time 3, duration 2 and timer 4 give 0.5.
    // Past the duration nothing more is written, and the actor's alpha is free for other events.
    if (fElapsed <= m_fDuration)
        m_pxTargetActor->SetAlpha(m_xAlphaCurve.Evaluate(fElapsed / m_fDuration));
}

// Change player camera control.

void Kelto_Cutscene_Event_ChangePlayerCameraControl::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_fXLimit = rxRecord.m_fXLimit;
    m_fYLimit = rxRecord.m_fYLimit;
    m_fBlendTime = rxRecord.m_fBlendTime;
}

// A missing target gives null without a report, while a target of another kind is reported with
// the caller's message. Callers must handle null in both cases.
Kelto_Cutscene_Actor_Camera* Kelto_Cutscene_Event_ChangePlayerCameraControl::CameraTarget(const char* szMessage) const
{
    if (!m_pxTargetActor)
        return nullptr;
    // The text goes in as an argument, not as the format, so a percent sign in it would be printed
    // as it stands.
    KELTO_ASSERTF(m_pxTargetActor->IsCamera(), "%s", szMessage);
    return AsCamera(m_pxTargetActor);
}

void Kelto_Cutscene_Event_ChangePlayerCameraControl::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    Kelto_Cutscene_Actor_Camera* pxCamera =
        CameraTarget("Should not be calling change player camera control on a non-camera cutscene actor");
    if (!pxCamera)
        return;
    // No blend sets the limits at once; otherwise the camera's present limits are saved as the
    // starting point for UpdateFired.
    if (m_fBlendTime == 0.0f)
    {
        pxCamera->XLimit = m_fXLimit;
        pxCamera->YLimit = m_fYLimit;
    }
    else
    {
        m_fSavedXLimit = pxCamera->XLimit;
        m_fSavedYLimit = pxCamera->YLimit;
    }
}

// Blends the camera's limits from the saved values to the event's, then holds them there. Time is
// counted from m_fTriggerTime, so firing again after the blend does not restart it.
void Kelto_Cutscene_Event_ChangePlayerCameraControl::UpdateFired(Kelto_Cutscene* pxCutscene)
{
    Rearm(pxCutscene);
    Kelto_Cutscene_Actor_Camera* pxCamera =
        CameraTarget("Should not be calling change player camera control on a non-camera cutscene actor");
    if (!pxCamera)
        return;
    const f32 fElapsed = pxCutscene->Timer - m_fTriggerTime;
    if (m_fBlendTime > 0.0f && fElapsed <= m_fBlendTime)
    {
        // With a trigger time of 10, a blend time of 2 and limits going from 30 to 10, the timer
        // at 11 gives a fraction of 0.5 and a limit of 20.
        pxCamera->XLimit = Kelto_Maths::Lerp(m_fSavedXLimit, m_fXLimit, fElapsed / m_fBlendTime);
        pxCamera->YLimit = Kelto_Maths::Lerp(m_fSavedYLimit, m_fYLimit, fElapsed / m_fBlendTime);
        return;
    }
    pxCamera->XLimit = m_fXLimit;
    pxCamera->YLimit = m_fYLimit;
    // Fires again in the next update, so the limits hold against whatever else sets them.
    m_bTriggered = false;
}

// Facial animation and skin elements.

void Kelto_Cutscene_Event_FacialAnimation::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_uFacialAnimationID = rxRecord.m_uFacialAnimationID;
    m_uOptions = rxRecord.m_uOptions;
}

void Kelto_Cutscene_Event_FacialAnimation::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    // Just bit 0 of the options is read; it reaches the actor as a bool.
    if (Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor))
        pxHierarchy->PlayFacialAnimation(m_uFacialAnimationID, m_fNextTriggerTime, (m_uOptions & 0x1) != 0);
}

void Kelto_Cutscene_Event_SkinElementVisibility::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_auEnable = rxRecord.m_auEnable;
    m_auDisable = rxRecord.m_auDisable;
}

// The switches are made on the actor's animation object, so an actor that has none at this moment
// is left unchanged.
void Kelto_Cutscene_Event_SkinElementVisibility::Fire(Kelto_Cutscene* pxCutscene)
{
    MarkTriggered(pxCutscene);
    Kelto_Cutscene_Actor_Hierarchy* pxHierarchy = AsHierarchy(m_pxTargetActor);
    Kelto_Animation* pxAnimation = pxHierarchy ? pxHierarchy->GetAnimation() : nullptr;
    if (!pxAnimation)
        return;
    // Enabling runs before disabling, so an element in both lists ends up disabled.
    for (u32 u : m_auEnable)
        pxAnimation->SetSkinElementEnabled((s32)u, true);
    for (u32 u : m_auDisable)
        pxAnimation->SetSkinElementEnabled((s32)u, false);
}
