/*
 * Plays face animations on a character by turning them into muscle group weights, balances and eye
 * values each update. Play and stop calls edit a tree of playing entries keyed by hash;
 * UpdateAnimation advances each entry's clock, lets it write into the shared value block, then
 * passes the values to the face's controllers and the eye values to a bone modifier. The
 * controller group is built on the first update and rebuilt when the face's layout changes.
 * Derived handlers supply the animation and the time step, and must destroy the group in their
 * destructors. Lookups are cached and checked against version or destruction counts.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"

#include <algorithm>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_bonedatamodifier.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"

namespace
{
// Shared by all handlers. Where a hook is not set, the code takes its own path instead.
Kelto_FacialAnimation_AudioHooks s_xAudioHooks;

// Gives null when the entity is missing, is not a physical object or has no animation, so callers
// need one test.
Kelto_Animation* FindEntityAnimation(u32 uGuid, bool bSkipMarked)
{
    Kelto_Entity_Client* pxEntity = Kelto_Entity_System::FindClientEntity(uGuid, bSkipMarked);
    Kelto_ClientEntity_PhysicalObject* pxObject = dynamic_cast<Kelto_ClientEntity_PhysicalObject*>(pxEntity);
    return pxObject ? pxObject->GetAnimation() : nullptr;
}
} // namespace

// Touches no animation: the group and the value arrays are made by the first UpdateAnimation,
// which also enables the handler. The huge squared distance amounts to no range limit.
Kelto_FacialAnimation_AnimationHandler::Kelto_FacialAnimation_AnimationHandler(u32 uFaceHash, const char* szGroupName,
                                                                               u32 uPriority, u32 uParentGroupHash)
    : m_uFaceHash(uFaceHash),
      m_pxBoneDataModifier(nullptr),
      m_szGroupName(szGroupName),
      m_uAnimationGroupHash(0),
      m_uGroupPriority(uPriority),
      m_uParentGroupHash(uParentGroupHash),
      m_uNumValues(0),
      m_pfMuscleGroupWeights(nullptr),
      m_pfMuscleGroupBalances(nullptr),
      m_pfEyeParams(nullptr),
      m_bEnabled(false),
      m_afDefaultEyeParams{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      m_fMaxDistanceSquared(1.0e30f),
      m_uFaceLayoutVersion(0),
      m_pxControllersAnimation(nullptr),
      m_uControllersStoreVersion(0),
      m_pxGroup(nullptr),
      m_bGroupFound(false),
      m_pxKeptFace(nullptr),
      m_uKeptFaceAtDestroyed(0)
{
}

Kelto_FacialAnimation_AnimationHandler::~Kelto_FacialAnimation_AnimationHandler()
{
    // The base class cannot reach the animation that the group lives on, so a derived destructor
    // must have called DestroyAnimationGroup before this runs.
    KELTO_ASSERT((m_uAnimationGroupHash == KELTO_HASH_ID_UNSET),
                 "Facial-animation group hasn't been tidied up before destruction.");
    delete m_pxBoneDataModifier;
    m_pxBoneDataModifier = nullptr;
    FreeValues();
    m_xPlaying.RemoveAll();
}

void Kelto_FacialAnimation_AnimationHandler::OnEnabled()
{
    ResetValues();
}

void Kelto_FacialAnimation_AnimationHandler::OnDisabled()
{
}

Kelto_FacialAnimation_AnimationHandler* Kelto_FacialAnimation_AnimationHandler::FindByGUID(u32 uGuid)
{
    return Kelto_FacialAnimation_System::FindAnimationHandler(uGuid);
}

void Kelto_FacialAnimation_AnimationHandler::SetAudioHooks(const Kelto_FacialAnimation_AudioHooks& rxHooks)
{
    s_xAudioHooks = rxHooks;
}

const Kelto_FacialAnimation_AudioHooks& Kelto_FacialAnimation_AnimationHandler::GetAudioHooks() { return s_xAudioHooks; }

// Returns 0, the value for no face animation, when no hook is installed.
u32 Kelto_FacialAnimation_AnimationHandler::GetDialogueFaceAnimationHash(const Kelto_Dialogue_Line& rxLine)
{
    return s_xAudioHooks.m_pfnGetLineFaceAnimationHash ? s_xAudioHooks.m_pfnGetLineFaceAnimationHash(rxLine) : 0;
}

// Returns false for hash 0 and for an animation that is already playing: the hash is the key, so
// one animation cannot run twice on a handler and a second call does not restart it.
bool Kelto_FacialAnimation_AnimationHandler::PlayFaceAnimation(u32 uHash, bool bLoop)
{
    if (uHash == 0 || m_xPlaying.Find(uHash, false))
        return false;
    if (!Kelto_FacialAnimation_System::FindFaceAnimation(uHash))
    {
        KELTO_ASSERT(false, "Failed to find face-animation to be played.");
        return false;
    }
    Kelto_FacialAnimation_PlayingAnimation* pxEntry = m_xPlaying.Add(uHash);
    if (!pxEntry)
        return false;
    *pxEntry = Kelto_FacialAnimation_PlayingAnimation{uHash, 0.0f, -1, false, bLoop, nullptr, 0};
    return true;
}

// Ties the entry's clock to a voice and never loops. Unlike PlayFaceAnimation it does not check
// that the face animation exists; if it is missing, the next update reports it and removes the
// entry.
bool Kelto_FacialAnimation_AnimationHandler::PlayDialogueFaceAnimation(const Kelto_Dialogue_Line& rxLine,
                                                                       s32 iVoiceHandle)
{
    const u32 uHash = GetDialogueFaceAnimationHash(rxLine);
    if (uHash == 0 || m_xPlaying.Find(uHash, false))
        return false;
    Kelto_FacialAnimation_PlayingAnimation* pxEntry = m_xPlaying.Add(uHash);
    if (!pxEntry)
        return false;
    *pxEntry = Kelto_FacialAnimation_PlayingAnimation{uHash, 0.0f, iVoiceHandle, false, false, nullptr, 0};
    return true;
}

bool Kelto_FacialAnimation_AnimationHandler::StopFaceAnimation(u32 uHash)
{
    if (!m_xPlaying.Find(uHash, false))
        return false;
    // During the playing entries' iteration the tree queues the removal.
    m_xPlaying.Remove(uHash);
    return true;
}

// The time is taken only when pausing; resuming goes on from the held time. A paused entry is
// still evaluated each update, so the face keeps its expression.
void Kelto_FacialAnimation_AnimationHandler::SetFaceAnimationPaused(u32 uHash, bool bPaused, f32 fTime)
{
    Kelto_FacialAnimation_PlayingAnimation* pxEntry = m_xPlaying.Find(uHash, false);
    if (!pxEntry)
        return;
    pxEntry->m_bPaused = bPaused;
    if (bPaused)
        pxEntry->m_fTime = fTime;
}

void Kelto_FacialAnimation_AnimationHandler::SetEnabled(bool bEnabled)
{
    // The callbacks run only on a real change, so enabling twice does not wipe the current values.
    if (bEnabled && !m_bEnabled)
        OnEnabled();
    else if (!bEnabled && m_bEnabled)
        OnDisabled();
    m_bEnabled = bEnabled;
}

void Kelto_FacialAnimation_AnimationHandler::SetDefaultEyeParams(f32 fD0, f32 fD1, f32 fD2, f32 fD3, f32 fD4, f32 fD5)
{
    m_afDefaultEyeParams[0] = fD0;
    m_afDefaultEyeParams[1] = fD1;
    m_afDefaultEyeParams[2] = fD2;
    m_afDefaultEyeParams[3] = fD3;
    m_afDefaultEyeParams[4] = fD4;
    m_afDefaultEyeParams[5] = fD5;
}

// Returns the values to rest, which is not zero for two eye slots. Slot 4 is combined with its
// default by taking the smaller, so it starts at 1 to leave a default below 1 in charge; slot 6 is
// the blend weight between the animated and default values of slots 0 to 2.
void Kelto_FacialAnimation_AnimationHandler::ResetValues()
{
    if (m_pfMuscleGroupWeights)
        std::fill(m_pfMuscleGroupWeights, m_pfMuscleGroupWeights + m_uNumValues, 0.0f);
    if (m_pfMuscleGroupBalances)
        std::fill(m_pfMuscleGroupBalances, m_pfMuscleGroupBalances + m_uNumValues, 0.0f);
    if (m_pfEyeParams)
    {
        std::fill(m_pfEyeParams, m_pfEyeParams + NUM_EYE_VALUES, 0.0f);
        m_pfEyeParams[4] = 1.0f;
        m_pfEyeParams[6] = 1.0f;
    }
}

void Kelto_FacialAnimation_AnimationHandler::FreeValues()
{
    // One block holds them all (see CreateAnimationGroup).
    delete[] m_pfMuscleGroupWeights;
    m_pfMuscleGroupWeights = nullptr;
    m_pfMuscleGroupBalances = nullptr;
    m_pfEyeParams = nullptr;
    m_uNumValues = 0;
}

// Builds the controller group and the value block to fit the face's present layout, replacing what
// was there. Playing entries are not touched, so animations carry on at their current time after a
// rebuild.
Kelto_AnimationController_Group* Kelto_FacialAnimation_AnimationHandler::CreateAnimationGroup(Kelto_Animation* pxAnimation)
{
    // Looked up before anything is destroyed, so a missing face leaves the old group in place.
    const Kelto_FacialAnimation_Face* pxFace = Kelto_FacialAnimation_System::FindFace(m_uFaceHash);
    if (!pxFace)
    {
        KELTO_ASSERT(false, "Failed to find the face to use for facial-animation.");
        return nullptr;
    }
    DestroyAnimationGroup(pxAnimation);
    // Needed even after the call above, which returns early when there was no group and would
    // leave kept pointers behind.
    ForgetControllers();
    Kelto_AnimationController_Group* pxGroup =
        pxFace->CreateAnimationGroup(m_szGroupName, m_uGroupPriority, m_uParentGroupHash, pxAnimation);
    // The hash is still 0 at this point, so the next UpdateAnimation tries again.
    if (!pxGroup)
        return nullptr;
    m_uAnimationGroupHash = pxGroup->GetHashID();
    m_bEnabled = true;
    m_uFaceLayoutVersion = pxFace->GetLayoutVersion();
    // Room for every muscle group as well as every animation: a face whose groups name fewer
    // animations than there are groups, or a face animation with more tracks, stays inside.
    m_uNumValues = std::max(pxFace->GetNumAnimations(), pxFace->GetNumMuscleGroups());
    // The weights, the balances and the eye values in one block: every frame reads and writes
    // them all.
    const u32 uAllocated = std::max(m_uNumValues, 1u);
    const u32 uEyeValues = pxFace->GetNumEyeBones() ? NUM_EYE_VALUES : 0;
    // Example: 12 animations and 20 muscle groups give 20 values, so the weights take elements 0
    // to 19, the balances 20 to 39 and the eye values start at 40. A face without eye bones gets
    // no eye values, and the null pointer tells later code so.
    f32* pfValues = KELTO_NEW f32[2 * uAllocated + uEyeValues];
    m_pfMuscleGroupWeights = pfValues;
    m_pfMuscleGroupBalances = pfValues ? pfValues + uAllocated : nullptr;
    m_pfEyeParams = pfValues && uEyeValues ? pfValues + 2 * uAllocated : nullptr;
    ResetValues();
    return pxGroup;
}

// Returns true on each path, also when there is no group. With a null animation the controller is
// not destroyed, but the handler still drops its values and its hash.
bool Kelto_FacialAnimation_AnimationHandler::DestroyAnimationGroup(Kelto_Animation* pxAnimation)
{
    if (m_uAnimationGroupHash == 0)
        return true;
    // The group is looked up by hash first, as it may already be gone from the animation.
    if (pxAnimation && pxAnimation->GetControllerGroup(m_uAnimationGroupHash))
        pxAnimation->DestroyController(m_uAnimationGroupHash);
    ForgetControllers();
    FreeValues();
    m_uAnimationGroupHash = 0;
    m_bEnabled = false;
    return true;
}

void Kelto_FacialAnimation_AnimationHandler::DestroyBoneDataModifier()
{
    delete m_pxBoneDataModifier;
    m_pxBoneDataModifier = nullptr;
}

// Kept controller pointers may be used only while both the animation and its controller store
// version are the recorded ones; a change in either means they are looked up again.
bool Kelto_FacialAnimation_AnimationHandler::ControllersCurrent(const Kelto_Animation* pxAnimation) const
{
    return pxAnimation == m_pxControllersAnimation &&
           pxAnimation->GetControllerData().GetStoreVersion() == m_uControllersStoreVersion;
}

void Kelto_FacialAnimation_AnimationHandler::KeepControllersOf(const Kelto_Animation* pxAnimation)
{
    ForgetControllers();
    m_pxControllersAnimation = pxAnimation;
    m_uControllersStoreVersion = pxAnimation->GetControllerData().GetStoreVersion();
}

void Kelto_FacialAnimation_AnimationHandler::ForgetControllers()
{
    m_pxControllersAnimation = nullptr;
    m_uControllersStoreVersion = 0;
    m_pxGroup = nullptr;
    m_bGroupFound = false;
    // Only marks the entries as not found; the array keeps its size for the next lookup.
    for (Kelto_FacialAnimation_MuscleGroupControllers& rxControllers : m_axControllers)
        rxControllers.m_bFound = false;
}

Kelto_AnimationController_Group* Kelto_FacialAnimation_AnimationHandler::FindAnimationGroup(Kelto_Animation* pxAnimation)
{
    if (!ControllersCurrent(pxAnimation))
        KeepControllersOf(pxAnimation);
    // A separate flag, because null is also a result: a group that was not there is not searched
    // for again until the store version changes.
    if (!m_bGroupFound)
    {
        m_pxGroup = pxAnimation->GetControllerGroup(m_uAnimationGroupHash);
        m_bGroupFound = true;
    }
    return m_pxGroup;
}

Kelto_FacialAnimation_MuscleGroupControllers*
Kelto_FacialAnimation_AnimationHandler::FindControllers(const Kelto_Animation* pxAnimation, u32 uNumGroups)
{
    if (!ControllersCurrent(pxAnimation))
        KeepControllersOf(pxAnimation);
    // A different number of groups replaces all entries with fresh ones, so no controllers kept
    // for another layout are reused.
    if (m_axControllers.size() != uNumGroups)
        m_axControllers.assign(uNumGroups, Kelto_FacialAnimation_MuscleGroupControllers());
    return uNumGroups ? m_axControllers.data() : nullptr;
}

// Reuses the face pointer while the system's count of destroyed items is unchanged, since only a
// destruction can leave it dangling. A null result is not kept, so a face that becomes available
// later is found.
const Kelto_FacialAnimation_Face* Kelto_FacialAnimation_AnimationHandler::FindKeptFace()
{
    const u64 uDestroyed = Kelto_FacialAnimation_System::GetNumDestroyed();
    if (!m_pxKeptFace || m_uKeptFaceAtDestroyed != uDestroyed)
    {
        m_pxKeptFace = Kelto_FacialAnimation_System::FindFace(m_uFaceHash);
        m_uKeptFaceAtDestroyed = uDestroyed;
    }
    return m_pxKeptFace;
}

bool Kelto_FacialAnimation_AnimationHandler::IsInRange(const Kelto_Animation* pxAnimation) const
{
    const Kelto_Vector_3 xDelta = pxAnimation->GetWorldPosition() - Kelto_Camera::GetPosition();
    const f32 fView = Kelto_Camera::GetCurrentVerticalFOV();
    // Scales distance by the field of view, so a zoomed-in camera keeps faces animated from
    // further away. With a squared limit of 400 and a distance of 30, a view of 0.5 gives 900 *
    // 0.25 = 225, in range, while a view of 1 gives 900, out of range.
    return m_fMaxDistanceSquared > xDelta.Dot(xDelta) * fView * fView;
}

// Advances one entry and writes its values into the handler's arrays. A false result means the
// entry has finished or its face animation is missing, and the caller then stops it.
bool Kelto_FacialAnimation_AnimationHandler::UpdatePlayingAnimation(Kelto_FacialAnimation_PlayingAnimation& rxEntry,
                                                                    f32 fTimeStep)
{
    const u64 uDestroyed = Kelto_FacialAnimation_System::GetNumDestroyed();
    // The cached pointer is trusted only while nothing has been destroyed since it was found, as a
    // face animation can go away while an entry still names it.
    if (!rxEntry.m_pxFaceAnimation || rxEntry.m_uFoundAtDestroyed != uDestroyed)
    {
        rxEntry.m_pxFaceAnimation = Kelto_FacialAnimation_System::FindFaceAnimation(rxEntry.m_uHash);
        rxEntry.m_uFoundAtDestroyed = uDestroyed;
    }
    const Kelto_FacialAnimation_FaceAnimation* pxFaceAnimation = rxEntry.m_pxFaceAnimation;
    if (!pxFaceAnimation)
    {
        KELTO_ASSERT(false, "Cannot find the face-animation to be updated.");
        return false;
    }
    bool bAdvances = rxEntry.m_iVoiceHandle == -1;
    // The installed hook takes the place of the audio system's voice. Either way the clock stands
    // still until the voice is ready, so the face does not run ahead of the sound.
    if (!bAdvances && s_xAudioHooks.m_pfnGetVoiceState)
        bAdvances = s_xAudioHooks.m_pfnGetVoiceState(rxEntry.m_iVoiceHandle) == KELTO_FACIALANIMATION_VOICE_READY;
    else if (!bAdvances)
    {
        // On the console server no voice exists, so the entry waits for its line to stop it.
        Kelto_Audio_Voice* pxVoice = Kelto_Audio_System::GetVoice(rxEntry.m_iVoiceHandle);
        bAdvances = pxVoice && !pxVoice->IsPreparing();
    }
    const f32 fDuration = pxFaceAnimation->GetDuration();
    if (bAdvances && !rxEntry.m_bPaused)
    {
        rxEntry.m_fTime += fTimeStep;
        // With a duration of 2, a time of 2.2 wraps to 0.2, which keeps the overshoot and so the
        // loop's rhythm. Zero duration is handled apart because the remainder would divide by
        // zero, and the clamp keeps rounding from leaving the range.
        if (rxEntry.m_bLoop && rxEntry.m_fTime > fDuration)
            rxEntry.m_fTime = fDuration == 0.0f
                                  ? 0.0f
                                  : Kelto_Maths::ClampToRange(Kelto_Maths::FloatMod(rxEntry.m_fTime, fDuration), 0.0f,
                                                              fDuration);
    }
    // Evaluated even when the clock did not move, so a paused or waiting entry still supplies its
    // values after the reset.
    bool bResult = pxFaceAnimation->Evaluate(rxEntry.m_fTime, m_pfMuscleGroupWeights, m_pfMuscleGroupBalances,
                                             m_pfEyeParams, m_uNumValues);
    // A time exactly at the duration is not wrapped above. If evaluation reports the end there, a
    // looping entry restarts from 0 and counts as still playing.
    if (!bResult && rxEntry.m_fTime >= fDuration && rxEntry.m_bLoop)
    {
        rxEntry.m_fTime = 0.0f;
        bResult = true;
    }
    return bResult;
}

// Flattened: the small steps it takes for every handler every frame (the group and controllers
// kept, the range, the values' reset and each playing entry's clock) cost more as calls than
// their own work.
[[gnu::flatten]] void Kelto_FacialAnimation_AnimationHandler::UpdateAnimation(f32 fTimeStep, Kelto_Animation* pxAnimation)
{
    const Kelto_FacialAnimation_Face* pxFace = FindKeptFace();
    if (!pxFace)
    {
        KELTO_ASSERT(false, "Failed to find the face to use for facial-animation.");
        return;
    }
    if (!pxAnimation)
        return;
    Kelto_AnimationController_Group* pxGroup = nullptr;
    // The old value arrays and controllers fit the old layout, so a new layout version means
    // building all of them again before use.
    if (m_uAnimationGroupHash && pxFace->GetLayoutVersion() != m_uFaceLayoutVersion)
        pxGroup = CreateAnimationGroup(pxAnimation);
    else if (m_uAnimationGroupHash)
        pxGroup = FindAnimationGroup(pxAnimation);
    else
        pxGroup = CreateAnimationGroup(pxAnimation);

    if (pxGroup)
    {
        // Read once before any change, so Enable and Disable are called only when the state really
        // differs.
        const bool bActive = pxGroup->IsEnabled();
        if (m_bEnabled && IsInRange(pxAnimation))
        {
            if (m_xPlaying.GetNumberOfNodes() > 0)
            {
                if (!bActive)
                    pxGroup->Enable();
                // Starts from rest each time, so a value that no entry writes in this update does
                // not linger from the last one.
                ResetValues();
                // The tree defers the removals of finished entries to the walk's end.
                m_xPlaying.VisitInOrder([&](u32 uHash, Kelto_FacialAnimation_PlayingAnimation& rxEntry) {
                    if (!UpdatePlayingAnimation(rxEntry, fTimeStep))
                        StopFaceAnimation(uHash);
                    return true;
                });
            }
            else if (bActive)
            {
                pxGroup->Disable();
            }
            pxFace->ApplyMuscleGroups(m_pfMuscleGroupWeights, m_pfMuscleGroupBalances, pxAnimation,
                                      FindControllers(pxAnimation, pxFace->GetNumMuscleGroups()));
        }
        else if (bActive)
        {
            pxGroup->Disable();
        }
    }

    // Made once, for the animation of the first update, and then kept; DestroyBoneDataModifier
    // must be called before the handler can get one for another animation.
    if (!m_pxBoneDataModifier)
        m_pxBoneDataModifier = KELTO_NEW Kelto_FacialAnimation_BoneDataModifier(pxAnimation, m_uFaceHash);
    // Outside the range and enabled tests, so the eyes receive values even while the group is off.
    if (m_pfEyeParams && m_pxBoneDataModifier)
    {
        const f32* pfE = m_pfEyeParams;
        const f32* pfD = m_afDefaultEyeParams;
        const f32 fP0 = Kelto_Maths::Lerp(pfE[0], pfD[0], pfE[6]);
        const f32 fP1 = Kelto_Maths::Lerp(pfE[1], pfD[1], pfE[6]);
        const f32 fP2 = Kelto_Maths::Lerp(pfE[2], pfD[2], pfE[6]);
        // Slots 3 and 5 take whichever value is larger in size and keep its sign: an animated -0.4
        // beats a default of 0.3. On a tie the default is used.
        const f32 fP3 = Kelto_Maths::Abs(pfE[3]) > Kelto_Maths::Abs(pfD[3]) ? pfE[3] : pfD[3];
        const f32 fP5 = Kelto_Maths::Abs(pfE[5]) > Kelto_Maths::Abs(pfD[5]) ? pfE[5] : pfD[5];
        // The smaller wins here, so an animated 0.6 holds against a default of 1.
        const f32 fP4 = pfE[4] < pfD[4] ? pfE[4] : pfD[4];
        m_pxBoneDataModifier->SetEyeParams(1.0f, fP0, fP1, fP2, fP3, fP4, fP5);
    }
}

Kelto_FacialAnimation_AnimationHandler_Cutscene::Kelto_FacialAnimation_AnimationHandler_Cutscene(
    Kelto_FacialAnimation_CutsceneActor* pxActor, u32 uFaceHash)
    : Kelto_FacialAnimation_AnimationHandler(uFaceHash, "FaceAnim", 0, 0),
      m_pxActor(pxActor),
      m_fLastCutsceneTime(0.0f),
      m_fStartTime(0.0f),
      m_uCurrentFaceAnimation(0)
{
    // Slot 4 is 1 instead of the base class's 0, because the smaller value is used and 0 would
    // hide any positive animated value.
    SetDefaultEyeParams(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

Kelto_FacialAnimation_AnimationHandler_Cutscene::~Kelto_FacialAnimation_AnimationHandler_Cutscene()
{
    // Done here because the actor is the way to the animation, and the base destructor expects the
    // group to be gone. A null actor or target is skipped.
    if (Kelto_Animation* pxAnimation = m_pxActor ? m_pxActor->GetFacialAnimationTarget() : nullptr)
        DestroyAnimationGroup(pxAnimation);
}

void Kelto_FacialAnimation_AnimationHandler_Cutscene::SetFaceAnimation(u32 uHash, f32 fStartTime, bool bLoop)
{
    // Stopping first lets the same hash be started again; PlayFaceAnimation would refuse it as
    // already playing. The start time changes only if the new animation starts.
    if (m_uCurrentFaceAnimation)
    {
        StopFaceAnimation(m_uCurrentFaceAnimation);
        m_uCurrentFaceAnimation = 0;
    }
    if (uHash != 0 && PlayFaceAnimation(uHash, bLoop))
    {
        m_uCurrentFaceAnimation = uHash;
        m_fStartTime = fStartTime;
    }
}

// Ignores the frame's time step and derives one from the cutscene clock, so the face follows
// pauses and jumps of the cutscene.
void Kelto_FacialAnimation_AnimationHandler_Cutscene::Update(f32)
{
    KELTO_ASSERT(m_pxActor, "m_pxActor");
    if (!m_pxActor)
        return;
    const f32 fNow = m_pxActor->GetCutsceneTime();
    f32 fStep = 0.0f;
    // With a start time of 2, a clock at 1.5 gives no step. Going from 1.5 to 2.25 gives 0.25,
    // counting only the part after the start, and from 2.25 to 2.5 gives the plain difference of
    // 0.25.
    if (fNow <= m_fStartTime)
        fStep = 0.0f;
    else if (m_fLastCutsceneTime > m_fStartTime)
        fStep = fNow - m_fLastCutsceneTime;
    else
        fStep = fNow - m_fStartTime;
    if (Kelto_Animation* pxAnimation = m_pxActor->GetFacialAnimationTarget())
        UpdateAnimation(fStep, pxAnimation);
    // Recorded even when there is no target, so time that passes without one is not added later.
    m_fLastCutsceneTime = fNow;
}

Kelto_FacialAnimation_AnimationHandler_Entity::Kelto_FacialAnimation_AnimationHandler_Entity(
    u32 uEntityGuid, u32 uFaceHash, const char* szGroupName, u32 uPriority, u32 uParentGroupHash)
    : Kelto_FacialAnimation_AnimationHandler(uFaceHash, szGroupName, uPriority, uParentGroupHash),
      m_uEntityGuid(uEntityGuid)
{
}

Kelto_FacialAnimation_AnimationHandler_Entity::~Kelto_FacialAnimation_AnimationHandler_Entity()
{
    // An entity marked for destruction still holds the animation the group lives on.
    if (Kelto_Animation* pxAnimation = FindEntityAnimation(m_uEntityGuid, false))
        DestroyAnimationGroup(pxAnimation);
}

void Kelto_FacialAnimation_AnimationHandler_Entity::Update(f32 fTimeStep)
{
    // The entity is looked up by GUID on each update and no pointer is kept, so it may vanish
    // between updates. One marked for destruction is no longer animated.
    if (Kelto_Animation* pxAnimation = FindEntityAnimation(m_uEntityGuid, true))
        UpdateAnimation(fTimeStep, pxAnimation);
}
