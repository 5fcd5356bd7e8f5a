/*
 * Stores a face animation as key tracks, one per muscle group and an optional set for the eyes,
 * and samples them at a given time. Records are read through ReadTrack into a temporary object and
 * swapped in when complete. Evaluate finds the keys around the time, interpolates them and merges
 * the result into arrays the caller supplies, so several face animations can be layered by calling
 * it in turn on the same arrays. The caller must fill those arrays with starting values first.
 * Keys have to be in ascending time, as neither setting nor reading them sorts.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"

#include <algorithm>
#include <utility>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

namespace
{
// A track's version and key count, 4 bytes each: the size of a track without keys.
const u32 TRACK_MIN_BYTES = 8;

bool CountFits(Kelto_Chunk_Stream& rxStream, u32 uCount, u32 uRecordBytes, const char* szWhat)
{
    // Widened to 64 bits before multiplying, as a damaged count could wrap a 32-bit product to a
    // small number that seems to fit.
    const u32 uLeft = rxStream.GetBytesLeft();
    if (static_cast<u64>(uCount) * uRecordBytes <= uLeft)
        return true;
    KELTO_ASSERTF(false, "Face-animation record claims %u %s of at least %u bytes each but only %u bytes are left",
                  uCount, szWhat, uRecordBytes, uLeft);
    return false;
}

// Keys in ascending time: false before the first key; after the last key the first key's
// values stand. Inlined into every track's loop: a face animation runs it for each track of
// each handler every frame.
template <class KEY, class SET, class LERP>
[[gnu::always_inline]] inline bool EvaluateKeys(const KEY* pxKeys, u32 uNumKeys, f32 fTime, SET&& fnSet, LERP&& fnLerp)
{
    if (!uNumKeys || pxKeys[0].m_fTime > fTime)
        return false;
    u32 k = 0;
    // Stops at the first key that is not before the time. For keys at 0, 1 and 2, a time of 1.5
    // stops at index 2 and blends keys 1 and 2 by 0.5; a time of 1 stops at index 1 with a factor
    // of 1, which gives that key's own value.
    while (k < uNumKeys && pxKeys[k].m_fTime < fTime)
        ++k;
    // Index 0 means the time falls exactly on the first key; an index equal to the count means it
    // is past the last one, where there is no key to blend towards.
    if (k == 0 || k == uNumKeys)
    {
        fnSet(pxKeys[0]);
        return true;
    }
    const KEY& rxFrom = pxKeys[k - 1];
    // The divisor cannot be 0, even with two keys at the same time, because the earlier key lies
    // strictly before fTime and the later one does not. Keys at 0, 1, 1 and 2 thus make a step:
    // time 1 gives the first of the pair, and times just after it blend from the second.
    fnLerp(rxFrom, pxKeys[k], (fTime - rxFrom.m_fTime) / (pxKeys[k].m_fTime - rxFrom.m_fTime));
    return true;
}

// Kelto_Maths::Lerp for the factors EvaluateKeys gives: the key before is earlier than the
// time and the key reached is not, so the factor lies in [0, 1] (0 only where the span between
// the keys dwarfs the time's step past the first) or is NaN, and the engine's reports of
// weights outside [0, 1] can never fire.
// Their calls, never made here, cost the tracks' loop registers and branches.
[[gnu::always_inline]] inline f32 KeyLerp(f32 fA, f32 fB, f32 fWeight)
{
    // Equal values are returned as they are, so a value held between two keys does not pick up
    // rounding errors. Otherwise 2 and 4 at a factor of 0.25 give 2 * 0.75 + 4 * 0.25 = 2.5.
    if (fA == fB || fWeight <= 0.0f)
        return fA;
    if (fWeight >= 1.0f)
        return fB;
    return fA * (1.0f - fWeight) + fB * fWeight;
}

// In the file so that a face animation's evaluation of every track inlines them into one loop.
[[gnu::always_inline]] inline bool EvaluateMuscleGroupKeys(const Kelto_FacialAnimation_MuscleGroupKey* pxKeys, u32 uNumKeys, f32 fTime,
                                    f32& rfWeight, f32& rfBalance)
{
    // Weight and balance share one key time and so one factor. When the result is false neither
    // output has been written.
    return EvaluateKeys(
        pxKeys, uNumKeys, fTime,
        [&](const Kelto_FacialAnimation_MuscleGroupKey& rxKey) {
            rfWeight = rxKey.m_fWeight;
            rfBalance = rxKey.m_fBalance;
        },
        [&](const Kelto_FacialAnimation_MuscleGroupKey& rxA, const Kelto_FacialAnimation_MuscleGroupKey& rxB, f32 f) {
            rfWeight = KeyLerp(rxA.m_fWeight, rxB.m_fWeight, f);
            rfBalance = KeyLerp(rxA.m_fBalance, rxB.m_fBalance, f);
        });
}

[[gnu::always_inline]] inline bool EvaluateEyeParamKeys(const Kelto_FacialAnimation_EyeParamKey* pxKeys, u32 uNumKeys, f32 fTime, f32& rfValue)
{
    return EvaluateKeys(
        pxKeys, uNumKeys, fTime, [&](const Kelto_FacialAnimation_EyeParamKey& rxKey) { rfValue = rxKey.m_fValue; },
        [&](const Kelto_FacialAnimation_EyeParamKey& rxA, const Kelto_FacialAnimation_EyeParamKey& rxB, f32 f) {
            rfValue = KeyLerp(rxA.m_fValue, rxB.m_fValue, f);
        });
}

// Reads a track's record into fresh keys; false when it does not fit the chunk.
template <class KEY, class READ>
bool ReadTrack(Kelto_Chunk_Stream& rxStream, u32 uKeyBytes, const char* szWhat, KEY*& rpxKeys, u32& ruNumKeys,
               READ&& fnRead)
{
    if (!CountFits(rxStream, 1, 4, "track versions"))
        return false;
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != 1)
    {
        KELTO_ASSERTF(false, "Unexpected chunk-version %d", (int)uVersion);
        return true;
    }
    if (!CountFits(rxStream, 1, 4, "key counts"))
        return false;
    u32 uCount = 0;
    rxStream >> uCount;
    if (!CountFits(rxStream, uCount, uKeyBytes, szWhat))
        return false;
    // Allocated beside the old keys, so that a failure here leaves the track as it was. A count of
    // 0 is valid and empties the track.
    KEY* pxKeys = uCount ? KELTO_NEW KEY[uCount] : nullptr;
    if (uCount && !pxKeys)
        return false;
    for (u32 u = 0; u < uCount; ++u)
        fnRead(pxKeys[u]);
    // The old keys go only now that the new ones are filled; from here the track owns the new
    // array.
    delete[] rpxKeys;
    rpxKeys = pxKeys;
    ruNumKeys = uCount;
    return true;
}
} // namespace

// Copies the keys, which must already be in ascending time. The old ones are freed first, so
// pxKeys must not be this track's own array.
void Kelto_FacialAnimation_MuscleGroupAnimation::SetKeys(const Kelto_FacialAnimation_MuscleGroupKey* pxKeys, u32 uCount)
{
    delete[] m_pxKeys;
    m_pxKeys = uCount ? KELTO_NEW Kelto_FacialAnimation_MuscleGroupKey[uCount] : nullptr;
    m_uNumKeys = m_pxKeys ? uCount : 0;
    if (m_pxKeys)
        std::copy(pxKeys, pxKeys + uCount, m_pxKeys);
}

bool Kelto_FacialAnimation_MuscleGroupAnimation::Evaluate(f32 fTime, f32& rfWeight, f32& rfBalance) const
{
    return EvaluateMuscleGroupKeys(m_pxKeys, m_uNumKeys, fTime, rfWeight, rfBalance);
}

bool Kelto_FacialAnimation_MuscleGroupAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The 12 bytes are the time, weight and balance read by the function below. The size serves to
    // check the key count against the chunk, so it has to change together with the fields.
    return ReadTrack(rxStream, 12, "muscle-group keys", m_pxKeys, m_uNumKeys,
                     [&](Kelto_FacialAnimation_MuscleGroupKey& rxKey) {
                         rxStream >> rxKey.m_fTime >> rxKey.m_fWeight >> rxKey.m_fBalance;
                     });
}

void Kelto_FacialAnimation_MuscleGroupAnimation::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << RECORD_VERSION << m_uNumKeys;
    for (u32 u = 0; u < m_uNumKeys; ++u)
        rxStream << m_pxKeys[u].m_fTime << m_pxKeys[u].m_fWeight << m_pxKeys[u].m_fBalance;
}

// The same terms as for muscle-group keys: ascending times, and a source array that is not the
// track's own.
void Kelto_FacialAnimation_EyeParamAnimation::SetKeys(const Kelto_FacialAnimation_EyeParamKey* pxKeys, u32 uCount)
{
    delete[] m_pxKeys;
    m_pxKeys = uCount ? KELTO_NEW Kelto_FacialAnimation_EyeParamKey[uCount] : nullptr;
    m_uNumKeys = m_pxKeys ? uCount : 0;
    if (m_pxKeys)
        std::copy(pxKeys, pxKeys + uCount, m_pxKeys);
}

bool Kelto_FacialAnimation_EyeParamAnimation::Evaluate(f32 fTime, f32& rfValue) const
{
    return EvaluateEyeParamKeys(m_pxKeys, m_uNumKeys, fTime, rfValue);
}

bool Kelto_FacialAnimation_EyeParamAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // 8 bytes for the time and the value, again tied to the fields read here.
    return ReadTrack(rxStream, 8, "eye-parameter keys", m_pxKeys, m_uNumKeys,
                     [&](Kelto_FacialAnimation_EyeParamKey& rxKey) { rxStream >> rxKey.m_fTime >> rxKey.m_fValue; });
}

void Kelto_FacialAnimation_EyeParamAnimation::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << RECORD_VERSION << m_uNumKeys;
    for (u32 u = 0; u < m_uNumKeys; ++u)
        rxStream << m_pxKeys[u].m_fTime << m_pxKeys[u].m_fValue;
}

// Tells the system as a face's destructor does. The temporary object in ReadFromChunkStream also
// ends here, so a read that gets as far as making it counts as a destruction.
Kelto_FacialAnimation_FaceAnimation::~Kelto_FacialAnimation_FaceAnimation()
{
    Kelto_FacialAnimation_System::NoteDestroyed();
    delete[] m_pxTracks;
    delete[] m_pxEyeTracks;
}

// Replaces the whole array, so keys set before are lost even if the count is unchanged.
void Kelto_FacialAnimation_FaceAnimation::SetNumMuscleGroupAnimations(u32 uCount)
{
    delete[] m_pxTracks;
    m_pxTracks = uCount ? KELTO_NEW Kelto_FacialAnimation_MuscleGroupAnimation[uCount] : nullptr;
    m_uNumTracks = m_pxTracks ? uCount : 0;
}

// Eye tracks exist as a full set or not at all, which is why the other methods test only the
// pointer before walking all of them. Passing true again discards the keys of the present set.
void Kelto_FacialAnimation_FaceAnimation::SetHasEyeParamAnimations(bool bHas)
{
    delete[] m_pxEyeTracks;
    m_pxEyeTracks = bHas ? KELTO_NEW Kelto_FacialAnimation_EyeParamAnimation[KELTO_FACIALANIMATION_EYE_NUMPARAM] : nullptr;
}

void Kelto_FacialAnimation_FaceAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!CountFits(rxStream, 1, 4, "face-animation versions"))
        return;
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != 1 && uVersion != 2)
    {
        KELTO_ASSERTF(false, "Unexpected chunk-version %d", (int)uVersion);
        return;
    }
    // Read aside and taken only whole: a damaged record leaves the face animation as it was.
    if (!CountFits(rxStream, 2, 4, "face-animation headers"))
        return;
    Kelto_FacialAnimation_FaceAnimation xRead;
    u32 uTracks = 0;
    rxStream >> xRead.m_fDuration >> uTracks;
    if (!CountFits(rxStream, uTracks, TRACK_MIN_BYTES, "tracks"))
        return;
    xRead.SetNumMuscleGroupAnimations(uTracks);
    for (u32 u = 0; u < xRead.m_uNumTracks; ++u)
        if (!xRead.m_pxTracks[u].ReadFromChunkStream(rxStream))
            return;
    bool bEyeTracks = false;
    // Only version 2 has the eye-track count; a version-1 record ends after its muscle-group
    // tracks.
    if (uVersion == 2)
    {
        if (!CountFits(rxStream, 1, 4, "eye-track counts"))
            return;
        s32 iNumEyeParam = 0;
        rxStream >> iNumEyeParam;
        KELTO_ASSERT(iNumEyeParam == 0 || iNumEyeParam == (s32)KELTO_FACIALANIMATION_EYE_NUMPARAM,
                     "Wrong number of animations for eye parameters");
        if (iNumEyeParam != 0)
        {
            if (!CountFits(rxStream, KELTO_FACIALANIMATION_EYE_NUMPARAM, TRACK_MIN_BYTES, "eye tracks"))
                return;
            xRead.SetHasEyeParamAnimations(true);
            if (!xRead.m_pxEyeTracks)
                return;
            for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
                if (!xRead.m_pxEyeTracks[j].ReadFromChunkStream(rxStream))
                    return;
            bEyeTracks = true;
        }
    }
    // From here nothing can fail. The swapped-out tracks leave with the temporary object, which
    // frees them on return.
    m_fDuration = xRead.m_fDuration;
    std::swap(m_uNumTracks, xRead.m_uNumTracks);
    std::swap(m_pxTracks, xRead.m_pxTracks);
    // A record without eye tracks leaves those of an earlier read in place.
    if (bEyeTracks)
        std::swap(m_pxEyeTracks, xRead.m_pxEyeTracks);
}

void Kelto_FacialAnimation_FaceAnimation::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << RECORD_VERSION << m_fDuration << m_uNumTracks;
    for (u32 u = 0; u < m_uNumTracks; ++u)
        m_pxTracks[u].WriteToChunkStream(rxStream);
    // Written as a signed number, as the reader expects, and either 0 or the full number of eye
    // parameters.
    rxStream << static_cast<s32>(m_pxEyeTracks ? KELTO_FACIALANIMATION_EYE_NUMPARAM : 0);
    if (m_pxEyeTracks)
        for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
            m_pxEyeTracks[j].WriteToChunkStream(rxStream);
}

// Merges this animation into the arrays instead of overwriting them: a sampled value replaces the
// one present only if its magnitude is larger. With -0.5 present, 0.3 changes nothing and -0.8 is
// taken, sign included. uNumValues limits the weights and balances only; pfEyeParams must have
// room for the full set of eye parameters.
bool Kelto_FacialAnimation_FaceAnimation::Evaluate(f32 fTime, f32* pfWeights, f32* pfBalances, f32* pfEyeParams,
                                                   u32 uNumValues) const
{
    // A time equal to the duration is still evaluated. Past it the arrays are left untouched and
    // the false result says that the animation is over.
    if (m_fDuration < fTime)
        return false;
    // Lacking either array, the muscle tracks are skipped but the eye tracks are still evaluated.
    const u32 uTracks = (pfWeights && pfBalances) ? std::min(m_uNumTracks, uNumValues) : 0;
    for (u32 i = 0; i < uTracks; ++i)
    {
        f32 fWeight = 0.0f;
        f32 fBalance = 0.0f;
        const Kelto_FacialAnimation_MuscleGroupAnimation& rxTrack = m_pxTracks[i];
        if (!EvaluateMuscleGroupKeys(rxTrack.GetKeys(), rxTrack.GetNumKeys(), fTime, fWeight, fBalance))
            continue;
        // Weight and balance compete separately, so an entry can end up with the weight of one
        // animation and the balance of another.
        if (Kelto_Maths::Abs(fWeight) > Kelto_Maths::Abs(pfWeights[i]))
            pfWeights[i] = fWeight;
        if (Kelto_Maths::Abs(fBalance) > Kelto_Maths::Abs(pfBalances[i]))
            pfBalances[i] = fBalance;
    }
    if (pfEyeParams && m_pxEyeTracks)
    {
        for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
        {
            f32 fValue = 0.0f;
            const Kelto_FacialAnimation_EyeParamAnimation& rxTrack = m_pxEyeTracks[j];
            if (!EvaluateEyeParamKeys(rxTrack.GetKeys(), rxTrack.GetNumKeys(), fTime, fValue))
                continue;
            // Entries 4 and 6 merge the other way round: with 1.0 present, 0.4 is taken. The
            // caller has to start them at a large enough magnitude, since an entry at 0 can never
            // be replaced.
            const bool bKeepSmaller = (j == 4 || j == 6);
            const f32 fNew = Kelto_Maths::Abs(fValue);
            const f32 fOld = Kelto_Maths::Abs(pfEyeParams[j]);
            if (bKeepSmaller ? fNew < fOld : fNew > fOld)
                pfEyeParams[j] = fValue;
        }
    }
    // Says only that the time was within the duration; the arrays may be unchanged.
    return true;
}
