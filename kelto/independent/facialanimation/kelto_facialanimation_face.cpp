/*
 * Holds a face's muscle groups and eye rig, reads and writes them as chunk records, and drives the
 * groups on a character's animation. CreateAnimationGroup must run first: it makes a paused
 * controller at blend weight 0 for the animations the groups name. ApplyMuscleGroups then hands a
 * weight and a balance to the groups, which find their controllers by hash, set the weights of the
 * blends leading into them and, for some control types, their playback time. The lookup can be
 * repeated on each call or kept in the caller's entries; both ways end in the same rules in
 * ApplyTo. A read that succeeds replaces the group array and raises the layout version, which
 * tells handlers that what they built is out of date.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"

#include <algorithm>
#include <utility>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

namespace
{
const u32 CONTROLLER_FLAGS = 0x80001;
const u32 CONTROLLER_PRIORITY = 0x8000;
const u32 GROUP_FLAGS = 1;
// Version, control type and animation count, 4 bytes each: the size of a group that names no
// animation.
const u32 MUSCLE_GROUP_MIN_BYTES = 12;
// Six fields of 4 bytes, in the order the face's read and write methods list them.
const u32 EYE_BONE_BYTES = 24;

// A count read from a record must leave room for its records in what is left of the chunk, so
// that a damaged count never sizes an allocation.
bool CountFits(Kelto_Chunk_Stream& rxStream, u32 uCount, u32 uRecordBytes, const char* szWhat)
{
    // The product is taken in 64 bits because a damaged count could wrap it in 32: 0x40000000
    // records of 4 bytes would come to 0 and seem to fit. A count of 0 fits even at the end of the
    // chunk.
    const u32 uLeft = rxStream.GetBytesLeft();
    if (static_cast<u64>(uCount) * uRecordBytes <= uLeft)
        return true;
    KELTO_ASSERTF(false, "Facial-animation record claims %u %s of at least %u bytes each but only %u bytes are left",
                  uCount, szWhat, uRecordBytes, uLeft);
    return false;
}

f32 Radians(f32 fDegrees)
{
    return fDegrees * Kelto_Maths::Pi / 180.0f;
}

Kelto_AnimationController_Animation* AsAnimation(Kelto_AnimationController* pxController)
{
    // Gives null both for a null controller and for one of another kind, so callers can pass on
    // the result of a failed lookup or creation and test only once.
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxController);
}

// The time of the controller a tween leads into; controllers of other kinds play no animation
// and their time is left alone.
void SetTime(const Kelto_AnimationBlend* pxTween, f32 fBalance)
{
    // Maps the balance from [-1, 1] to a playback position in [0, 1]: -1 gives the start, 0 gives
    // 0.5 and 1 gives the end. The tween is used unchecked, so callers must have ruled out null.
    if (Kelto_AnimationController_Animation* pxPlaying = AsAnimation(pxTween->GetNextController()))
        pxPlaying->SetParametricTime((fBalance + 1.0f) * 0.5f, true);
}

Kelto_AnimationBlend* TweenOf(const Kelto_AnimationController* pxController)
{
    return pxController ? pxController->GetTween() : nullptr;
}
} // namespace

void Kelto_FacialAnimation_MuscleGroup::Set(u32 uControlType, u32 uNumAnimations, u32 uFirstHash, u32 uSecondHash)
{
    // The count is cut to the two hashes there is room for, which lets the loops over
    // m_uNumAnimations index the array without a check. Both hashes are stored whatever the count,
    // so a lone animation must be the first.
    m_uControlType = uControlType;
    m_uNumAnimations = std::min(uNumAnimations, MAX_ANIMATIONS);
    m_auAnimationHashes[0] = uFirstHash;
    m_auAnimationHashes[1] = uSecondHash;
}

bool Kelto_FacialAnimation_MuscleGroup::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!CountFits(rxStream, 1, 4, "muscle-group versions"))
        return false;
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != RECORD_VERSION)
    {
        KELTO_ASSERTF(false, "Unexpected chunk-version %d", (int)uVersion);
        return true;
    }
    if (!CountFits(rxStream, 1, 8, "muscle-group headers"))
        return false;
    u32 uControlType = 0;
    u32 uCount = 0;
    rxStream >> uControlType >> uCount;
    if (!CountFits(rxStream, uCount, 4, "muscle-group animations"))
        return false;
    u32 auHashes[MAX_ANIMATIONS] = {0, 0};
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uHash = 0;
        rxStream >> uHash;
        if (u < MAX_ANIMATIONS)
            auHashes[u] = uHash;
    }
    // A group holds two animations; the rest are read so that the stream stays in step.
    KELTO_ASSERTF(uCount <= MAX_ANIMATIONS, "Muscle group names %u animations: only the first %u are kept", uCount,
                  MAX_ANIMATIONS);
    Set(uControlType, uCount, auHashes[0], auHashes[1]);
    return true;
}

// Keeps the field order of ReadFromChunkStream: version, control type, count, then only the hashes
// in use. A group with one animation takes 16 bytes, one with two takes 20.
void Kelto_FacialAnimation_MuscleGroup::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << RECORD_VERSION << m_uControlType << m_uNumAnimations;
    for (u32 u = 0; u < m_uNumAnimations; ++u)
        rxStream << m_auAnimationHashes[u];
}

// Looks the controllers up by hash on each call and keeps nothing, so it needs no upkeep when the
// animation's controllers change. The second is sought only if the first exists and the group
// names two; otherwise ApplyTo gets null for it and decides by control type what that means.
u32 Kelto_FacialAnimation_MuscleGroup::Apply(f32 fWeight, f32 fBalance, Kelto_Animation* pxAnimation) const
{
    Kelto_AnimationController* pxFirst = pxAnimation ? pxAnimation->GetControllerAnimation(m_auAnimationHashes[0]) : nullptr;
    Kelto_AnimationController* pxSecond =
        pxFirst && m_uNumAnimations >= 2 ? pxAnimation->GetControllerAnimation(m_auAnimationHashes[1]) : nullptr;
    return ApplyTo(fWeight, fBalance, pxFirst != nullptr, TweenOf(pxFirst), TweenOf(pxSecond));
}

// Fills the entry for both hashes without regard to how many the group uses; ApplyKeptOther checks
// the count when it applies them. The present bits are kept beside the tweens because a null tween
// alone could not tell a missing controller from one without a blend, which ApplyTo reports
// differently.
void Kelto_FacialAnimation_MuscleGroup::FindControllers(Kelto_Animation* pxAnimation,
                                                        Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const
{
    rxControllers.m_auHashes[0] = m_auAnimationHashes[0];
    rxControllers.m_auHashes[1] = m_auAnimationHashes[1];
    rxControllers.m_uPresent = 0;
    for (u32 u = 0; u < MAX_ANIMATIONS; ++u)
    {
        Kelto_AnimationController* pxController =
            pxAnimation ? pxAnimation->GetControllerAnimation(m_auAnimationHashes[u]) : nullptr;
        if (pxController)
            rxControllers.m_uPresent |= static_cast<u8>(1u << u);
        rxControllers.m_apxTweens[u] = TweenOf(pxController);
    }
    // Without an animation nothing is kept: the next one is looked up.
    rxControllers.m_bFound = pxAnimation != nullptr;
}

u32 Kelto_FacialAnimation_MuscleGroup::ApplyKept(f32 fWeight, f32 fBalance, Kelto_Animation* pxAnimation,
                                                 Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const
{
    // Comparing the hashes catches a group that was set or read anew since the lookup. It cannot
    // catch a tween replaced on the animation: for that the caller has to reset the entry, or the
    // kept pointers go stale. The animation count is not compared, as ApplyKeptOther uses the
    // group's current one.
    if (!rxControllers.m_bFound || rxControllers.m_auHashes[0] != m_auAnimationHashes[0] ||
        rxControllers.m_auHashes[1] != m_auAnimationHashes[1]) [[unlikely]]
        FindControllers(pxAnimation, rxControllers);
    const bool bFirst = (rxControllers.m_uPresent & 1u) != 0;
    // Most groups set one blend weight: that stays in the walk over the groups, the other
    // kinds and the reports go out of line.
    if (m_uControlType == 0 && bFirst && rxControllers.m_apxTweens[0]) [[likely]]
    {
        // Must keep doing what case 0 of ApplyTo does, since the form without kept controllers
        // goes through there for the same group.
        rxControllers.m_apxTweens[0]->SetWeight(fWeight);
        return 1;
    }
    return ApplyKeptOther(fWeight, fBalance, rxControllers);
}

u32 Kelto_FacialAnimation_MuscleGroup::ApplyKeptOther(f32 fWeight, f32 fBalance,
                                                      const Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const
{
    const bool bFirst = (rxControllers.m_uPresent & 1u) != 0;
    // Withholds the second tween under the same conditions as the uncached Apply, so that both
    // forms give the same result for a group whose second hash is set but not counted.
    return ApplyTo(fWeight, fBalance, bFirst, rxControllers.m_apxTweens[0],
                   bFirst && m_uNumAnimations >= 2 ? rxControllers.m_apxTweens[1] : nullptr);
}

u32 Kelto_FacialAnimation_MuscleGroup::Apply(f32 fWeight, f32 fBalance, Kelto_Animation* pxAnimation,
                                             Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const
{
    return ApplyKept(fWeight, fBalance, pxAnimation, rxControllers);
}

// The rules by control type. Types 0 and 2 put the weight on the first blend, and 2 also moves its
// time by the balance. Types 1 and 3 use the weight's sign to choose between two opposed poses:
// negative shows the first, positive the second, and 3 also moves the time of the one shown. With
// type 1, a weight of -0.6 sets the blends to 0.6 and 0, and 0.6 sets them to 0 and 0.6. The
// result counts the blends written, including those set to 0.
u32 Kelto_FacialAnimation_MuscleGroup::ApplyTo(f32 fWeight, f32 fBalance, bool bFirst, Kelto_AnimationBlend* pxBlend1,
                                               Kelto_AnimationBlend* pxBlend2) const
{
    if (!bFirst)
    {
        KELTO_ASSERT(false, "Mismatch between the muscle-groups and animations for this face.");
        return 0;
    }
    if (!pxBlend1)
    {
        KELTO_ASSERT(false, "All animations should have a previous blend - something's gone wrong.");
        return 0;
    }
    switch (m_uControlType)
    {
    case 0:
        pxBlend1->SetWeight(fWeight);
        return 1;
    case 2:
        pxBlend1->SetWeight(fWeight);
        // At a weight of 0 or below the time stays where the last positive weight left it.
        if (fWeight > 0.0f)
            SetTime(pxBlend1, fBalance);
        return 1;
    case 1:
    case 3:
    {
        if (!pxBlend2)
        {
            // Without the second pose only the first side of the table can be shown.
            KELTO_ASSERTF(false, "Muscle group of control-type %u has no second animation: only its first blend is set.",
                          m_uControlType);
            // A weight of -0.4 sets 0.4. A positive one belongs to the absent second pose, so the
            // first is set to 0 rather than left at its last value.
            pxBlend1->SetWeight(fWeight < 0.0f ? -fWeight : 0.0f);
            if (m_uControlType == 3 && fWeight < 0.0f)
                SetTime(pxBlend1, fBalance);
            return 1;
        }
        if (fWeight == 0.0f)
        {
            // Both blends must be written even at 0, or the pose shown by the previous call would
            // stay on the face.
            pxBlend1->SetWeight(0.0f);
            pxBlend2->SetWeight(0.0f);
        }
        else if (fWeight < 0.0f)
        {
            pxBlend1->SetWeight(-fWeight);
            // Clears the other side because the weight may have changed sign since the last call:
            // going from 0.5 to -0.5 would otherwise show both poses at once.
            pxBlend2->SetWeight(0.0f);
            if (m_uControlType == 3)
                SetTime(pxBlend1, fBalance);
        }
        else
        {
            pxBlend1->SetWeight(0.0f);
            pxBlend2->SetWeight(fWeight);
            if (m_uControlType == 3)
                SetTime(pxBlend2, fBalance);
        }
        return 2;
    }
    default:
        KELTO_ASSERT(false, "Unexpected control-type found.");
        return 0;
    }
}

Kelto_FacialAnimation_Face::Kelto_FacialAnimation_Face()
    : m_uNumMuscleGroups(0), m_pxMuscleGroups(nullptr), m_uNumEyeBones(0), m_pxEyeBones(nullptr), m_uLayoutVersion(0)
{
    // SetDefaultEyeLimits leaves entry 5 alone, so the array is cleared first to give that entry a
    // defined value.
    for (f32& f : m_afEyeLimits)
        f = 0.0f;
    SetDefaultEyeLimits();
}

// The note to the system comes with the end of any face, since others keep pointers to faces
// between frames, as the bone-data modifier does with m_pxKeptFace. The temporary face in
// ReadFromChunkStream passes through here too, so a read also counts as a destruction.
Kelto_FacialAnimation_Face::~Kelto_FacialAnimation_Face()
{
    Kelto_FacialAnimation_System::NoteDestroyed();
    delete[] m_pxMuscleGroups;
    delete[] m_pxEyeBones;
}

void Kelto_FacialAnimation_Face::SetDefaultEyeLimits()
{
    // E5 has no default: only version-3 data, the only data with eye bones, gives it.
    m_afEyeLimits[0] = Radians(31.0f);
    m_afEyeLimits[1] = Radians(40.0f);
    m_afEyeLimits[2] = Radians(24.0f);
    m_afEyeLimits[3] = Radians(28.0f);
    m_afEyeLimits[4] = Radians(12.0f);
    // Entries 6 and 7 are the larger of the pairs before them, 40 and 28 degrees here, held in
    // radians. They are worked out only at this point: SetEyeLimit changes a single entry and does
    // not refresh them, and a version-3 record brings its own values for both.
    m_afEyeLimits[6] = std::max(m_afEyeLimits[0], m_afEyeLimits[1]);
    m_afEyeLimits[7] = std::max(m_afEyeLimits[2], m_afEyeLimits[3]);
}

// Drops the old groups even when the count stays the same, so pointers from GetMuscleGroup end
// here. A count of 0 leaves a null array, which ApplyMuscleGroups reports. The layout version does
// not move; only a read raises it.
void Kelto_FacialAnimation_Face::SetNumMuscleGroups(u32 uCount)
{
    delete[] m_pxMuscleGroups;
    m_pxMuscleGroups = uCount ? KELTO_NEW Kelto_FacialAnimation_MuscleGroup[uCount] : nullptr;
    m_uNumMuscleGroups = m_pxMuscleGroups ? uCount : 0;
}

u32 Kelto_FacialAnimation_Face::GetNumAnimations() const
{
    u32 uTotal = 0;
    for (u32 u = 0; u < m_uNumMuscleGroups; ++u)
        uTotal += m_pxMuscleGroups[u].GetNumAnimations();
    return uTotal;
}

// Copies the bones, so the caller keeps its array. The old array is freed before the copy, so
// pxBones must not be what GetEyeBones returned for this same face. A null pointer or a count of 0
// just removes the bones.
void Kelto_FacialAnimation_Face::SetEyeBones(const Kelto_FacialAnimation_EyeBone* pxBones, u32 uCount)
{
    delete[] m_pxEyeBones;
    m_pxEyeBones = nullptr;
    m_uNumEyeBones = 0;
    if (!pxBones || !uCount)
        return;
    m_pxEyeBones = KELTO_NEW Kelto_FacialAnimation_EyeBone[uCount];
    if (!m_pxEyeBones)
        return;
    std::copy(pxBones, pxBones + uCount, m_pxEyeBones);
    m_uNumEyeBones = uCount;
}

const Kelto_FacialAnimation_EyeBone& Kelto_FacialAnimation_Face::GetEyeBone(u32 uIndex) const
{
    // Stands in for an index out of range, so the returned reference is valid in that case too:
    // bone index 0, angles 0 and no flags.
    static const Kelto_FacialAnimation_EyeBone s_xNone;
    KELTO_ASSERT(uIndex < m_uNumEyeBones, "uIndex<m_uNumEyeBones");
    return uIndex < m_uNumEyeBones ? m_pxEyeBones[uIndex] : s_xNone;
}

// Moves arrays by exchanging pointers; what this face held passes to the other, whose destructor
// frees it. The layout version is left out because it counts this face's own reads.
void Kelto_FacialAnimation_Face::SwapContents(Kelto_FacialAnimation_Face& rxOther)
{
    std::swap(m_uNumMuscleGroups, rxOther.m_uNumMuscleGroups);
    std::swap(m_pxMuscleGroups, rxOther.m_pxMuscleGroups);
    std::swap(m_uNumEyeBones, rxOther.m_uNumEyeBones);
    std::swap(m_pxEyeBones, rxOther.m_pxEyeBones);
    std::swap(m_afEyeLimits, rxOther.m_afEyeLimits);
}

void Kelto_FacialAnimation_Face::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!CountFits(rxStream, 1, 4, "face versions"))
        return;
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion < 1 || uVersion > RECORD_VERSION)
    {
        KELTO_ASSERTF(false, "Unexpected chunk-version %d", (int)uVersion);
        return;
    }
    // Reported but still read: the muscle groups of such a record are taken and the bytes behind
    // them are skipped further down.
    if (uVersion == 2)
        KELTO_ASSERT(0, "Version not supported");

    // The record is read aside and taken only once it proved whole, so that a damaged record
    // leaves the face as it was.
    Kelto_FacialAnimation_Face xRead;
    if (!CountFits(rxStream, 1, 4, "muscle-group counts"))
        return;
    u32 uGroups = 0;
    rxStream >> uGroups;
    if (!CountFits(rxStream, uGroups, MUSCLE_GROUP_MIN_BYTES, "muscle groups"))
        return;
    xRead.SetNumMuscleGroups(uGroups);
    for (u32 u = 0; u < xRead.m_uNumMuscleGroups; ++u)
        if (!xRead.m_pxMuscleGroups[u].ReadFromChunkStream(rxStream))
            return;

    // The minimum keeps the skip inside the chunk when the record ends early.
    if (uVersion == 2)
        rxStream.SkipBytes(std::min(VERSION_2_SKIPPED_BYTES, rxStream.GetBytesLeft()));
    if (uVersion == 3)
    {
        // Covers the eight limits and the eye-bone count behind them, 36 bytes in one check.
        if (!CountFits(rxStream, NUM_EYE_LIMITS + 1, 4, "eye limits"))
            return;
        for (f32& f : xRead.m_afEyeLimits)
            rxStream >> f;
        u32 uEyeBones = 0;
        rxStream >> uEyeBones;
        if (!CountFits(rxStream, uEyeBones, EYE_BONE_BYTES, "eye bones"))
            return;
        if (uEyeBones)
        {
            xRead.m_pxEyeBones = KELTO_NEW Kelto_FacialAnimation_EyeBone[uEyeBones];
            if (!xRead.m_pxEyeBones)
                return;
            xRead.m_uNumEyeBones = uEyeBones;
            for (u32 u = 0; u < uEyeBones; ++u)
            {
                Kelto_FacialAnimation_EyeBone& rxBone = xRead.m_pxEyeBones[u];
                // The closure angle for blend 1 comes before that for blend 0, as in the struct.
                // WriteToChunkStream has the same order, and changing it in one place would swap
                // the two angles silently.
                rxStream >> rxBone.m_iBoneIndex >> rxBone.m_fClosureAngleBlend1 >> rxBone.m_fClosureAngleBlend0 >>
                    rxBone.m_fLidMinimum >> rxBone.m_fLidMaximum >> rxBone.m_uFlags;
            }
        }
        // The temporary face now owns the old arrays and frees them on return, so pointers taken
        // earlier from GetMuscleGroup or GetEyeBones are no longer valid.
        SwapContents(xRead);
    }
    else
    {
        // Older records carry no eye rig: the eye bones stay, the limits return to their defaults.
        std::swap(m_uNumMuscleGroups, xRead.m_uNumMuscleGroups);
        std::swap(m_pxMuscleGroups, xRead.m_pxMuscleGroups);
        SetDefaultEyeLimits();
    }
    // Reached only when the record has been taken whole. The early returns above skip it, so a
    // rejected record does not make handlers rebuild their groups.
    ++m_uLayoutVersion;
}

// Writes version 3 whatever version was read, so a face loaded from an older record gains its
// default limits and whatever eye bones it holds.
void Kelto_FacialAnimation_Face::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << RECORD_VERSION << m_uNumMuscleGroups;
    for (u32 u = 0; u < m_uNumMuscleGroups; ++u)
        m_pxMuscleGroups[u].WriteToChunkStream(rxStream);
    for (f32 f : m_afEyeLimits)
        rxStream << f;
    rxStream << m_uNumEyeBones;
    for (u32 u = 0; u < m_uNumEyeBones; ++u)
    {
        const Kelto_FacialAnimation_EyeBone& rxBone = m_pxEyeBones[u];
        // Only the eyeball and side bits are stored: flags of 0x7 are written as 0x3.
        rxStream << rxBone.m_iBoneIndex << rxBone.m_fClosureAngleBlend1 << rxBone.m_fClosureAngleBlend0
                 << rxBone.m_fLidMinimum << rxBone.m_fLidMaximum << (rxBone.m_uFlags & 0x3u);
    }
}

// Makes a controller group under the given parent, or with none for a parent hash of 0, and fills
// it from the muscle groups. Returns null if there is no animation or the group cannot be made. If
// only the empty controller fails, the group is returned without pose controllers, so a non-null
// result does not prove that the poses are there.
Kelto_AnimationController_Group* Kelto_FacialAnimation_Face::CreateAnimationGroup(const char* szName, u32 uPriority,
                                                                                  u32 uParentGroupHash,
                                                                                  Kelto_Animation* pxAnimation) const
{
    if (!pxAnimation)
        return nullptr;
    Kelto_AnimationBlend* pxGroupBlend = KELTO_NEW Kelto_AnimationBlend(1.0f);
    Kelto_AnimationController_Group* pxParent = uParentGroupHash ? pxAnimation->GetControllerGroup(uParentGroupHash) : nullptr;
    Kelto_AnimationController_Group* pxGroup =
        pxAnimation->CreateControllerGroup(Kelto_GetHashID(szName), GROUP_FLAGS, uPriority, pxGroupBlend, pxParent);
    if (!pxGroup)
    {
        KELTO_ASSERT(false, "Failed to create animation-group for facial-animation.");
        return nullptr;
    }
    pxGroup->SetName(szName);

    static const char* const EMPTY_NAME = "EmptyFacialAnimation";
    Kelto_AnimationController* pxEmpty = pxAnimation->CreateControllerAnimation(
        Kelto_GetHashID(EMPTY_NAME), CONTROLLER_FLAGS, CONTROLLER_PRIORITY, 0, nullptr, pxGroup);
    if (!pxEmpty)
    {
        KELTO_ASSERT(false, "Failed to create animation-controller for empty-animation.");
        return pxGroup;
    }
    pxEmpty->SetName(EMPTY_NAME);
    if (Kelto_AnimationController_Animation* pxEmptyAnimation = AsAnimation(pxEmpty))
        pxEmptyAnimation->SetDelta();

    for (u32 uGroup = 0; uGroup < m_uNumMuscleGroups; ++uGroup)
    {
        const Kelto_FacialAnimation_MuscleGroup& rxGroup = m_pxMuscleGroups[uGroup];
        for (u32 u = 0; u < rxGroup.GetNumAnimations(); ++u)
        {
            const u32 uAnimHash = rxGroup.GetAnimationHash(u);
            u32 uID = uAnimHash;
            // Searches upwards from the animation's hash for an ID that is neither 0 nor in use on
            // this animation. With 7 and 8 taken, hash 7 gets ID 9, while the animation hash
            // passed with it stays 7.
            while (uID == 0 || pxAnimation->GetControllerAnimation(uID))
                ++uID;
            Kelto_AnimationController* pxController = pxAnimation->CreateControllerAnimation(
                uID, CONTROLLER_FLAGS, CONTROLLER_PRIORITY, uAnimHash, KELTO_NEW Kelto_AnimationBlend(0.0f), pxGroup);
            // Paused at once: the controller never advances by itself, only the balance moves it.
            if (Kelto_AnimationController_Animation* pxPlaying = AsAnimation(pxController))
            {
                pxPlaying->Play();
                pxPlaying->Pause();
            }
        }
    }
    return pxGroup;
}

// Both arrays need an entry for each muscle group, in the order of the groups; their length cannot
// be checked here. The result adds up the blends written, so one group of type 0 and one complete
// group of type 1 give 3. A null animation is not caught here: the groups then report it one by
// one and add 0.
u32 Kelto_FacialAnimation_Face::ApplyMuscleGroups(const f32* pfMuscleGroupWeights, const f32* pfMuscleGroupBalances,
                                                  Kelto_Animation* pxAnimation) const
{
    if (!pfMuscleGroupWeights)
    {
        KELTO_ASSERT(false, "NULL pfMuscleGroupWeights");
        return 0;
    }
    if (!pfMuscleGroupBalances)
    {
        KELTO_ASSERT(false, "NULL pfMuscleGroupBalances");
        return 0;
    }
    if (!m_pxMuscleGroups)
    {
        KELTO_ASSERT(false, "NULL m_pxMuscleGroups");
        return 0;
    }
    u32 uSet = 0;
    for (u32 u = 0; u < m_uNumMuscleGroups; ++u)
        uSet += m_pxMuscleGroups[u].Apply(pfMuscleGroupWeights[u], pfMuscleGroupBalances[u], pxAnimation);
    return uSet;
}

u32 Kelto_FacialAnimation_Face::ApplyMuscleGroups(const f32* pfMuscleGroupWeights, const f32* pfMuscleGroupBalances,
                                                  Kelto_Animation* pxAnimation,
                                                  Kelto_FacialAnimation_MuscleGroupControllers* pxControllers) const
{
    // Callers without kept entries get the form that looks controllers up on each call, with the
    // same result.
    if (!pxControllers)
        return ApplyMuscleGroups(pfMuscleGroupWeights, pfMuscleGroupBalances, pxAnimation);
    if (!pfMuscleGroupWeights)
    {
        KELTO_ASSERT(false, "NULL pfMuscleGroupWeights");
        return 0;
    }
    if (!pfMuscleGroupBalances)
    {
        KELTO_ASSERT(false, "NULL pfMuscleGroupBalances");
        return 0;
    }
    if (!m_pxMuscleGroups)
    {
        KELTO_ASSERT(false, "NULL m_pxMuscleGroups");
        return 0;
    }
    u32 uSet = 0;
    // An entry fresh from its constructor makes its group look up the controllers on this call;
    // later calls write straight to the kept tweens. Entry u must stay with group u, or the hashes
    // differ and the lookup is repeated.
    for (u32 u = 0; u < m_uNumMuscleGroups; ++u)
        uSet += m_pxMuscleGroups[u].ApplyKept(pfMuscleGroupWeights[u], pfMuscleGroupBalances[u], pxAnimation,
                                              pxControllers[u]);
    return uSet;
}
