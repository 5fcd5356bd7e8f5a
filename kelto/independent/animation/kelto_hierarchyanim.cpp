/*
 * Holds the keys of one skeletal animation in two forms, editable tracks filled key by key and
 * packed arrays, and answers bone poses, root motion and event times. Keys enter through
 * Initialise and SetKeyFrame, then MakeCompressedKeyFrames quantises them into shared rotation,
 * time and position arrays, with one entry per track saying where its keys start. Bone sampling
 * and root queries read the packed arrays, so an edited key has no effect on them until the arrays
 * are made or remade. Key times are normalised to 0..1. Interval caches belong to the caller, so
 * sampling leaves the animation itself unchanged.
 */
#include "kelto/independent/animation/kelto_hierarchyanim.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/debugging/kelto_assert.h"

void Kelto_HierarchyAnim::SetName(const char* szName)
{
    m_xName = szName;
    m_uHashID = Kelto_GetHashID(szName);
}

// Resets the hash along with the name, so the hash of an earlier name cannot stay attached to the
// new one.
void Kelto_HierarchyAnim::SetNameWithoutHash(const char* szName)
{
    m_xName = szName;
    m_uHashID = KELTO_HASH_ID_UNSET;
}

// Picks the track whose length GetSkinScale compares with the skin. Track 0 is passed over when it
// is both shorter than 0.1 and shorter than track 1: lengths 0.02 and 0.95 choose track 1, while
// 0.05 and 0.03 stay with track 0. The choice is stored, so it must be made again after the bone
// lengths change.
void Kelto_HierarchyAnim::UpdateReferenceBone()
{
    m_uReferenceTrack = 0;
    if (m_afBoneLengths.size() > 1 && m_iNumberOfBones > 1 && m_afBoneLengths[0] < 0.1f &&
        m_afBoneLengths[0] < m_afBoneLengths[1])
        m_uReferenceTrack = 1;
}

void Kelto_HierarchyAnim::SetBoundingBox(const Kelto_Bounding_Box* pxBox)
{
    if (!pxBox)
    {
        // The old box values stay in m_xBoundingBox; the flag is what says they no longer count.
        m_bHasBoundingBox = false;
        m_fHalfDiagonal = 0.0f;
        return;
    }
    m_xBoundingBox = *pxBox;
    m_bHasBoundingBox = true;
    const f32 dx = pxBox->MaxX - pxBox->MinX, dy = pxBox->MaxY - pxBox->MinY, dz = pxBox->MaxZ - pxBox->MinZ;
    // Half the corner-to-corner distance, the radius of a sphere about the box's centre that
    // encloses it. A box of 2 by 3 by 6 has a diagonal of 7 and gives 3.5.
    m_fHalfDiagonal = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

namespace
{

// For a unit quaternion the conjugate is the inverse, which is how the root delta and angular
// velocity take one rotation out of another.
Kelto_Quat ConjugateRotation(const Kelto_Quat& q)
{
    return Kelto_Quat(-q.x, -q.y, -q.z, q.w);
}

// The fraction of the interval the time lies at; an interval of zero length (two keys at one
// time) takes its earlier key rather than dividing by zero.
f32 IntervalFraction(f32 fTime, f32 fLow, f32 fHigh)
{
    const f32 fSpan = fHigh - fLow;
    if (!(fSpan > 0.0f))
        return 0.0f;
    const f32 f = (fTime - fLow) / fSpan;
    // A time outside the interval holds the nearer key instead of extrapolating. Inside, time 0.3
    // between keys at 0.2 and 0.6 gives 0.25.
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

f32 ClampUnit(f32 f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// A track of n >= 2 keys sampled through its cache of the key interval last used: the same
// interval, the next one, else a search. The track spans the whole of normalised time: its first
// and last keys stand for 0 and 1, so cached and searched samples agree.
template <typename RotationAt, typename PositionAt, typename TimeAt>
[[gnu::always_inline]] inline void SampleThroughCache(s32 n, f32 fTime, const RotationAt& Rotation,
                                                      const PositionAt& Position, const TimeAt& KeyTime,
                                                      Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation,
                                                      Kelto_HierarchyAnim_BoneCache& c)
{
    // Also answers for an index past the last key, so the look-ahead time can be asked for without
    // reading beyond the track.
    auto SpanTime = [&](s32 iKey) { return iKey <= 0 ? 0.0f : (iKey >= n - 1 ? 1.0f : KeyTime(iKey)); };
    // A negative key index marks an empty cache. The test compares times alone, so a cache must
    // stay with the track it was filled from; another track's times could match and return the
    // wrong bone's keys.
    bool bHit = c.m_iKeyIndexA >= 0 && fTime >= c.m_fTimeA && fTime <= c.m_fTimeB;
    // Forward playback usually crosses into the next interval, which costs one new key instead of
    // a search. That key is A + 2, so it has to exist: with 4 keys, A = 1 may move on to 2, but A
    // = 2 is already the last interval.
    if (!bHit && c.m_iKeyIndexA >= 0 && c.m_iKeyIndexA + 2 < n && fTime >= c.m_fTimeB && fTime <= c.m_fTimeC)
    {
        c.m_iKeyIndexA += 1;
        // The shift runs from old to new: A takes B's values before B is overwritten, for
        // rotations, positions and times alike.
        c.m_xRotationA = c.m_xRotationB;
        c.m_xRotationB = Rotation(c.m_iKeyIndexA + 1);
        c.m_xPositionA = c.m_xPositionB;
        c.m_xPositionB = Position(c.m_iKeyIndexA + 1);
        c.m_fTimeA = c.m_fTimeB;
        c.m_fTimeB = c.m_fTimeC;
        c.m_fTimeC = SpanTime(c.m_iKeyIndexA + 2);
        // The arc is precomputed for this pair of rotations and serves every later hit in the
        // interval, so it must be rebuilt whenever either end changes.
        c.m_xArc = Kelto_QuatArc(c.m_xRotationA, c.m_xRotationB);
        bHit = true;
    }
    if (!bHit)
    {
        s32 lo = 0, hi = n - 1;
        while (true)
        {
            // Narrows until lo and hi are neighbours. The midpoint is never tested at key 0 or n -
            // 1, so the stored times of the end keys play no part here, in keeping with SpanTime.
            // Times that go backwards or jump ahead by more than one interval come this way.
            const s32 mid = (lo + hi) >> 1;
            if (mid == lo)
                break;
            if (KeyTime(mid) > fTime)
                hi = mid;
            else
                lo = mid;
        }
        c.m_iKeyIndexA = lo;
        c.m_xRotationA = Rotation(lo);
        c.m_xRotationB = Rotation(hi);
        c.m_xPositionA = Position(lo);
        c.m_xPositionB = Position(hi);
        c.m_fTimeA = SpanTime(lo);
        c.m_fTimeB = SpanTime(hi);
        // When hi is the last key this is 1, and the index test in the step above keeps the cache
        // from moving past the end.
        c.m_fTimeC = SpanTime(hi + 1);
        c.m_xArc = Kelto_QuatArc(c.m_xRotationA, c.m_xRotationB);
    }
    const f32 f = IntervalFraction(fTime, c.m_fTimeA, c.m_fTimeB);
    if (pxRotation)
        c.m_xArc.Slerp(c.m_xRotationA, c.m_xRotationB, f, *pxRotation);
    if (pxPosition)
        *pxPosition = c.m_xPositionA * (1.0f - f) + c.m_xPositionB * f;
}

} // namespace

// Turns a rotation into the 32-bit form kept in m_auRotationKeys. The check is on the squared
// length, so 0.99 to 1.01 allows a length of roughly 0.995 to 1.005.
u32 Kelto_HierarchyAnim_PackRotation(const Kelto_Quat& xRotation)
{
    const f32 fMagnitude = xRotation.x * xRotation.x + xRotation.y * xRotation.y + xRotation.z * xRotation.z +
                           xRotation.w * xRotation.w;
    const f32 fEpsilon = 0.01f;
    // Written as a negated range so that a NaN, which fails every comparison, is reported too.
    if (!((1.f - fEpsilon) < fMagnitude && fMagnitude < (1.f + fEpsilon)))
        KELTO_ASSERT(false, "Quat must be normalised");
    return Kelto_CompressedQuatF(xRotation).GetBits();
}

// Gives the track its storage, with every key an identity rotation at time 0 and every position
// zero until SetKeyFrame fills them. A track with constant position gets a single position slot
// however many keys it has. A track that already holds keys or positions is refused and keeps its
// contents.
bool Kelto_HierarchyAnim_BoneAnim::Initialise(s32 iNumberOfKeyFrames, bool bConstantPosition)
{
    if (!KeyFrames.empty() || !Positions.empty())
    {
        KELTO_ASSERT(false, "Already initialised");
        return false;
    }
    if (iNumberOfKeyFrames < 0)
        iNumberOfKeyFrames = 0;
    NumberOfKeyFrames = iNumberOfKeyFrames;
    m_bConstantPosition = bConstantPosition;
    KeyFrames.assign((size_t)iNumberOfKeyFrames, Kelto_HierarchyAnim_KeyFrame{Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.0f});
    Positions.assign(bConstantPosition ? 1 : (size_t)iNumberOfKeyFrames, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    return true;
}

Kelto_HierarchyAnim::Kelto_HierarchyAnim() {}

Kelto_HierarchyAnim::~Kelto_HierarchyAnim()
{
    // A bank freed without a level reset must leave no entry behind for tag queries.
    Kelto_Animation_System::UnregisterHierarchyAnim(*this);
}

// Sets up the editable tracks once; a second call on an animation that has tracks changes nothing
// and returns false. Each track still needs its own Initialise before SetKeyFrame can store keys
// in it.
bool Kelto_HierarchyAnim::Initialise(s32 iNumberOfBones, f32 fLength, bool bRootTrack)
{
    if (!BoneAnims.empty())
    {
        KELTO_ASSERT(false, "Already initialised");
        return false;
    }
    if (iNumberOfBones < 0)
        iNumberOfBones = 0;
    m_iNumberOfBones = iNumberOfBones;
    m_fLength = fLength;
    m_bExtraTrack = bRootTrack;
    // The bone count and the extra-track mark are set first because GetBoneArraySize takes no
    // arguments and works from the object's state.
    BoneAnims.resize((size_t)GetBoneArraySize());
    return true;
}

// The pointer leads into the BoneAnims vector, so it lasts only as long as that vector is not
// resized.
Kelto_HierarchyAnim_BoneAnim* Kelto_HierarchyAnim::GetBoneAnim(s32 iTrack)
{
    return iTrack >= 0 && (size_t)iTrack < BoneAnims.size() ? &BoneAnims[(size_t)iTrack] : nullptr;
}

// Writes to the editable track alone; MakeCompressedKeyFrames or RemakeCompressedKeyFrames must
// follow before sampling sees the change.
void Kelto_HierarchyAnim::SetKeyFrame(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation, f32 fTime, s32 iKey,
                                      s32 iTrack)
{
    Kelto_HierarchyAnim_BoneAnim* pxBone = GetBoneAnim(iTrack);
    if (!pxBone || iKey < 0 || iKey >= pxBone->NumberOfKeyFrames)
    {
        KELTO_ASSERT(false, "Invalid key frame");
        return;
    }
    pxBone->KeyFrames[(size_t)iKey] = Kelto_HierarchyAnim_KeyFrame{xRotation, fTime};
    // With constant position every key shares slot 0, so the last key set decides the position of
    // the whole track.
    pxBone->Positions[pxBone->m_bConstantPosition ? 0 : (size_t)iKey] = xPosition;
}

// Writes all tracks end to end into arrays that the caller has already sized to the totals; it
// does no size checks of its own. k counts keys and o counts positions, and they drift apart when
// a position is constant: a 3-key constant track followed by a 2-key moving one starts the second
// at key 3 but position 1.
bool Kelto_HierarchyAnim::PackTracks()
{
    u32 k = 0, o = 0;
    for (size_t u = 0; u < BoneAnims.size(); ++u)
    {
        const Kelto_HierarchyAnim_BoneAnim& xBone = BoneAnims[u];
        Kelto_HierarchyAnim_TrackKeys& xTrack = m_axTracks[u];
        const u32 uKeys = (u32)xBone.NumberOfKeyFrames;
        xTrack = Kelto_HierarchyAnim_TrackKeys{(u16)uKeys, 0, 0, 0};
        // A track without keys keeps its all-zero entry and takes up no position, even if it has a
        // constant slot. The totals counted by both callers follow the same rule.
        if (uKeys == 0)
            continue;
        xTrack.m_uFirstKeyFrameIndex = (u16)k;
        xTrack.m_uFirstBoneOffsetIndex = (u16)o;
        for (u32 uKey = 0; uKey < uKeys; ++uKey, ++k)
        {
            const Kelto_HierarchyAnim_KeyFrame& xKey = xBone.KeyFrames[uKey];
            m_auRotationKeys[k] = Kelto_HierarchyAnim_PackRotation(xKey.m_xRotation);
            // The time is cut down to 16 bits, not rounded: 0.5 becomes 32767 and reads back as
            // about 0.49999. Clamping first keeps times outside 0..1 from overflowing the u16.
            m_auKeyTimes[k] = (u16)(ClampUnit(xKey.m_fTime) * 65535.0f);
        }
        const u32 uPositions = xBone.m_bConstantPosition ? 1u : uKeys;
        xTrack.m_uNumberOfBoneOffsets = (u16)uPositions;
        for (u32 uPos = 0; uPos < uPositions; ++uPos, ++o)
        {
            const Kelto_Vector_3& p = xBone.Positions[uPos];
            m_afPositionKeys[(size_t)o * 3 + 0] = p.x;
            m_afPositionKeys[(size_t)o * 3 + 1] = p.y;
            m_afPositionKeys[(size_t)o * 3 + 2] = p.z;
        }
    }
    return true;
}

// Builds the packed arrays from scratch: clear, count and check, size, then fill through
// PackTracks. The old data goes before the checks, so a failure leaves the animation with no
// packed keys.
bool Kelto_HierarchyAnim::MakeCompressedKeyFrames()
{
    if (HasCompressedKeyFrames())
    {
        // A rebuild replaces the old packed data; nothing of it is kept.
        KELTO_ASSERT(false, "already has compressed keyframes - will cause memory leak");
    }
    m_axTracks.clear();
    m_auRotationKeys.clear();
    m_auKeyTimes.clear();
    m_afPositionKeys.clear();
    m_uTotalNumberOfCompressedKeyFrames = 0;
    m_uTotalNumberOfCompressedBoneOffsets = 0;

    // The sums are 64-bit so that they cannot wrap before being compared with the limit.
    u64 uKeyTotal = 0, uOffsetTotal = 0;
    for (const Kelto_HierarchyAnim_BoneAnim& xBone : BoneAnims)
    {
        const u32 uKeys = (u32)xBone.NumberOfKeyFrames;
        if (uKeys > KELTO_HIERARCHYANIM_MAX_KEYS)
        {
            KELTO_ASSERT(false, "too many keyframes");
            return false;
        }
        // Tracks address their first key and position with 16 bits: a track starting beyond
        // them would read another track's keys.
        if (uKeys != 0 && (uKeyTotal > KELTO_HIERARCHYANIM_MAX_KEYS || uOffsetTotal > KELTO_HIERARCHYANIM_MAX_KEYS))
        {
            KELTO_ASSERTF(false, "too many anim frames in anim '%s'", m_xName.GetString());
            return false;
        }
        uKeyTotal += uKeys;
        if (uKeys != 0)
            uOffsetTotal += xBone.m_bConstantPosition ? 1u : uKeys;
    }
    // The test in the loop sees the totals before each track is added, so the end of the last
    // track is checked here.
    if (uKeyTotal > KELTO_HIERARCHYANIM_MAX_KEYS || uOffsetTotal > KELTO_HIERARCHYANIM_MAX_KEYS)
    {
        KELTO_ASSERTF(false, "too many anim frames in anim '%s'", m_xName.GetString());
        return false;
    }
    m_axTracks.assign(BoneAnims.size(), Kelto_HierarchyAnim_TrackKeys{0, 0, 0, 0});
    m_auRotationKeys.assign((size_t)uKeyTotal, 0);
    m_auKeyTimes.assign((size_t)uKeyTotal, 0);
    m_afPositionKeys.assign((size_t)uOffsetTotal * 3, 0.0f);
    m_uTotalNumberOfCompressedKeyFrames = (u32)uKeyTotal;
    m_uTotalNumberOfCompressedBoneOffsets = (u32)uOffsetTotal;
    return PackTracks();
}

// Repacks edited keys into the arrays as they stand, without resizing them. Only the two totals
// have to match: keys may move from one track to another, since PackTracks rewrites every track
// entry. When it returns false the old packed data is untouched.
bool Kelto_HierarchyAnim::RemakeCompressedKeyFrames()
{
    if (!HasCompressedKeyFrames())
    {
        KELTO_ASSERT(false, "Should have called MakeCompressedKeyFrames before this");
        return false;
    }
    u64 uKeyTotal = 0, uOffsetTotal = 0;
    for (const Kelto_HierarchyAnim_BoneAnim& xBone : BoneAnims)
    {
        uKeyTotal += (u32)xBone.NumberOfKeyFrames;
        if (xBone.NumberOfKeyFrames > 0)
            uOffsetTotal += xBone.m_bConstantPosition ? 1u : (u32)xBone.NumberOfKeyFrames;
    }
    bool bSame = true;
    if (uKeyTotal != m_uTotalNumberOfCompressedKeyFrames)
    {
        KELTO_ASSERT(false, "Error - RemakeCompressedKeyFrames only works if the number of key frames hasn't changed");
        bSame = false;
    }
    if (uOffsetTotal != m_uTotalNumberOfCompressedBoneOffsets)
    {
        KELTO_ASSERT(false, "Error - RemakeCompressedKeyFrames only works if the number of bone offsets hasn't changed");
        bSame = false;
    }
    // Both totals are compared before leaving, so a mismatch in each is reported in one call.
    if (!bSame || m_axTracks.size() != BoneAnims.size())
        return false;
    return PackTracks();
}

s32 Kelto_HierarchyAnim::GetNumberOfKeyFrames(s32 iTrack) const
{
    return iTrack >= 0 && (size_t)iTrack < m_axTracks.size() ? m_axTracks[(size_t)iTrack].m_uNumberOfKeyFrames : 0;
}

// Prefers the full-precision editable keys and unpacks the packed form only when there are no
// editable tracks. If the key is not found, rxRotation keeps the value the caller gave it.
void Kelto_HierarchyAnim::GetKeyFrame(s32 iTrack, s32 iKey, Kelto_Quat& rxRotation) const
{
    if (!BoneAnims.empty())
    {
        if (iTrack < 0 || (size_t)iTrack >= BoneAnims.size() || BoneAnims[(size_t)iTrack].KeyFrames.empty())
        {
            KELTO_ASSERT(false, "no keyframes");
            return;
        }
        const Kelto_HierarchyAnim_BoneAnim& xBone = BoneAnims[(size_t)iTrack];
        if (iKey >= 0 && (size_t)iKey < xBone.KeyFrames.size())
            rxRotation = xBone.KeyFrames[(size_t)iKey].m_xRotation;
        return;
    }
    if (iTrack < 0 || (size_t)iTrack >= m_axTracks.size() || iKey < 0 || iKey >= m_axTracks[(size_t)iTrack].m_uNumberOfKeyFrames)
        return;
    const size_t uIndex = (size_t)m_axTracks[(size_t)iTrack].m_uFirstKeyFrameIndex + (size_t)iKey;
    if (uIndex < m_auRotationKeys.size())
        rxRotation.Unpak(m_auRotationKeys[uIndex]);
}

// Reads packed times, and answers 1, the end of the animation, for a missing key. The index is
// checked against the whole array rather than the track, so the caller keeps iKey below the
// track's own key count.
f32 Kelto_HierarchyAnim::GetKeyFrameTime(s32 iTrack, s32 iKey) const
{
    if (iTrack < 0 || (size_t)iTrack >= m_axTracks.size() || iKey < 0)
        return 1.0f;
    const size_t uIndex = (size_t)m_axTracks[(size_t)iTrack].m_uFirstKeyFrameIndex + (size_t)iKey;
    return uIndex < m_auKeyTimes.size() ? (f32)m_auKeyTimes[uIndex] / 65535.0f : 1.0f;
}

Kelto_Vector_3 Kelto_HierarchyAnim::GetBoneOffset(s32 iTrack, s32 iKey) const
{
    if (iTrack < 0 || (size_t)iTrack >= m_axTracks.size())
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const Kelto_HierarchyAnim_TrackKeys& xTrack = m_axTracks[(size_t)iTrack];
    // A track with one stored position answers it for every key.
    const size_t uIndex = (size_t)xTrack.m_uFirstBoneOffsetIndex + (xTrack.m_uNumberOfBoneOffsets == 1 ? 0 : (size_t)iKey);
    // Positions lie as three floats each, so the last of the three must be inside the array.
    if (uIndex * 3 + 2 >= m_afPositionKeys.size())
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    return Kelto_Vector_3(m_afPositionKeys[uIndex * 3], m_afPositionKeys[uIndex * 3 + 1], m_afPositionKeys[uIndex * 3 + 2]);
}

// Tells whether every key and position of a track lies inside the packed arrays, which lets
// SampleCachedTrack read without checking each access. A track starting at key 3 with 2 keys ends
// at 5, so the arrays need at least 5 entries.
[[gnu::always_inline]] inline bool
Kelto_HierarchyAnim::IsTrackInBounds(const Kelto_HierarchyAnim_TrackKeys& xTrack) const
{
    const size_t uKeyEnd = (size_t)xTrack.m_uFirstKeyFrameIndex + xTrack.m_uNumberOfKeyFrames;
    // Positions are looked up by key number, so unless there is a single one, the key count sets
    // how far reads can reach.
    const size_t uOffsetEnd = (size_t)xTrack.m_uFirstBoneOffsetIndex +
                              (xTrack.m_uNumberOfBoneOffsets == 1 ? 1u : (size_t)xTrack.m_uNumberOfKeyFrames);
    return uKeyEnd <= m_auRotationKeys.size() && uKeyEnd <= m_auKeyTimes.size() &&
           uOffsetEnd * 3 <= m_afPositionKeys.size();
}

// Samples straight from the arrays with no bounds checks. The caller must have passed the track
// through IsTrackInBounds and made sure it has at least two keys.
[[gnu::always_inline]] inline void
Kelto_HierarchyAnim::SampleCachedTrack(const Kelto_HierarchyAnim_TrackKeys& xTrack, f32 fTime,
                                       Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation,
                                       Kelto_HierarchyAnim_BoneCache& c) const
{
    const u32* puRotations = m_auRotationKeys.data() + xTrack.m_uFirstKeyFrameIndex;
    const u16* puTimes = m_auKeyTimes.data() + xTrack.m_uFirstKeyFrameIndex;
    const f32* pfPositions = m_afPositionKeys.data() + (size_t)xTrack.m_uFirstBoneOffsetIndex * 3;
    // A stride of 0 makes every key read the one stored position, which spares the lookup a
    // branch.
    const size_t uPositionStride = xTrack.m_uNumberOfBoneOffsets == 1 ? 0 : 3;
    auto Rotation = [&](s32 iKey) {
        Kelto_Quat q;
        q.Unpak(puRotations[iKey]);
        return q;
    };
    auto Position = [&](s32 iKey) {
        const f32* p = pfPositions + (size_t)iKey * uPositionStride;
        return Kelto_Vector_3(p[0], p[1], p[2]);
    };
    auto KeyTime = [&](s32 iKey) { return (f32)puTimes[iKey] / 65535.0f; };
    SampleThroughCache(xTrack.m_uNumberOfKeyFrames, fTime, Rotation, Position, KeyTime, pxPosition, pxRotation, c);
}

// Samples one track at a normalised time; either output may be null. Returns false for a bad index
// or a track without keys, leaving the outputs alone. With a cache the last interval is reused,
// without one each call searches anew, and both follow the same interval rules.
bool Kelto_HierarchyAnim::SampleBone(s32 iTrack, f32 fTime, Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation,
                                     Kelto_HierarchyAnim_BoneCache* pxCache) const
{
    if (iTrack < 0 || iTrack >= GetBoneArraySize() || (size_t)iTrack >= m_axTracks.size())
    {
        KELTO_ASSERT(false, "Invalid bone index");
        return false;
    }
    const Kelto_HierarchyAnim_TrackKeys& xTrack = m_axTracks[(size_t)iTrack];
    const s32 n = xTrack.m_uNumberOfKeyFrames;
    if (n == 0)
        return false;
    // One key is a constant pose. There is no interval to find, and the cache is not touched.
    if (n == 1)
    {
        if (pxRotation)
            GetKeyFrame(iTrack, 0, *pxRotation);
        if (pxPosition)
            *pxPosition = GetBoneOffset(iTrack, 0);
        return true;
    }
    if (pxCache && IsTrackInBounds(xTrack))
    {
        SampleCachedTrack(xTrack, fTime, pxPosition, pxRotation, *pxCache);
        return true;
    }
    const u32 uFirst = xTrack.m_uFirstKeyFrameIndex;
    // Loaded tracks are checked against the arrays by the reader; a bad one still reads nothing
    // outside them.
    auto Unpack = [&](s32 iKey) {
        Kelto_Quat q(0.0f, 0.0f, 0.0f, 1.0f);
        const size_t uIndex = (size_t)uFirst + (size_t)iKey;
        if (uIndex < m_auRotationKeys.size())
            q.Unpak(m_auRotationKeys[uIndex]);
        return q;
    };
    if (pxCache)
    {
        // A track reaching past the arrays: the careful reads, the same interval rules.
        auto Position = [&](s32 iKey) { return GetBoneOffset(iTrack, iKey); };
        auto KeyTime = [&](s32 iKey) { return GetKeyFrameTime(iTrack, iKey); };
        SampleThroughCache(n, fTime, Unpack, Position, KeyTime, pxPosition, pxRotation, *pxCache);
        return true;
    }
    s32 lo = 0, hi = n - 1;
    // The ends count as 0 and 1 whatever their keys store, as in the cached path. With keys at 0,
    // 0.25, 0.5 and 1, time 0.4 settles on keys 1 and 2 with a fraction of 0.15 / 0.25 = 0.6.
    f32 tLo = 0.0f, tHi = 1.0f;
    while (true)
    {
        const s32 mid = (lo + hi) >> 1;
        if (mid == lo)
            break;
        const f32 c = GetKeyFrameTime(iTrack, mid);
        if (c > fTime)
        {
            hi = mid;
            tHi = c;
        }
        else
        {
            lo = mid;
            tLo = c;
        }
    }
    const f32 f = IntervalFraction(fTime, tLo, tHi);
    if (pxRotation)
        pxRotation->Slerp(Unpack(lo), Unpack(hi), f);
    if (pxPosition)
        *pxPosition = GetBoneOffset(iTrack, lo) * (1.0f - f) + GetBoneOffset(iTrack, hi) * f;
    return true;
}

// Samples a run of neighbouring tracks. Entry u of each output and of pxCaches belongs to track
// iFirstTrack + u, and pbWritten[u] says whether that bone received a pose; where it is false, the
// position and rotation must not be taken as sampled.
void Kelto_HierarchyAnim::SampleBones(s32 iFirstTrack, u32 uCount, f32 fTime, Kelto_Vector_3* pxPositions,
                                      Kelto_Quat* pxRotations, bool* pbWritten,
                                      Kelto_HierarchyAnim_BoneCache* pxCaches) const
{
    const s64 iTracks = std::min<s64>(GetBoneArraySize(), (s64)m_axTracks.size());
    // A range reaching outside the tracks goes bone by bone, which reports each bad track.
    if (iFirstTrack < 0 || (s64)iFirstTrack + (s64)uCount > iTracks)
    {
        for (u32 u = 0; u < uCount; ++u)
            pbWritten[u] =
                SampleBone(iFirstTrack + (s32)u, fTime, &pxPositions[u], &pxRotations[u], &pxCaches[u]);
        return;
    }
    const Kelto_HierarchyAnim_TrackKeys* pxTracks = m_axTracks.data() + iFirstTrack;
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_HierarchyAnim_TrackKeys& xTrack = pxTracks[u];
        // The common case goes directly to the unchecked reads. Tracks with no key, one key or a
        // reach past the arrays are left to SampleBone, which handles each of them.
        if (xTrack.m_uNumberOfKeyFrames >= 2 && IsTrackInBounds(xTrack))
        {
            SampleCachedTrack(xTrack, fTime, &pxPositions[u], &pxRotations[u], pxCaches[u]);
            pbWritten[u] = true;
        }
        else
            pbWritten[u] = SampleBone(iFirstTrack + (s32)u, fTime, &pxPositions[u], &pxRotations[u], &pxCaches[u]);
    }
}

f32 Kelto_HierarchyAnim::GetSkinScale(const Kelto_Hierarchy* pxSkin) const
{
    const u32 uRef = m_uReferenceTrack;
    if (!pxSkin || m_afBoneLengths.empty() || uRef >= m_afBoneLengths.size() || !(m_afBoneLengths[uRef] > 0.01f) ||
        (s32)uRef >= pxSkin->GetNumberOfBones() || uRef >= pxSkin->GetSkeleton().m_axRestPose.size())
        return 1.0f;
    const f32* p = pxSkin->GetSkeleton().m_axRestPose[uRef].m_afPosition;
    return Kelto_Vector_3(p[0], p[1], p[2]).Magnitude() / m_afBoneLengths[uRef];
}

bool Kelto_HierarchyAnim::GetRootPosition(const Kelto_Hierarchy* pxSkin, f32 fTime, Kelto_Vector_3* pxPosition,
                                          bool bMirror) const
{
    if (!pxPosition)
        return false;
    return GetRootTransform(pxSkin, fTime, pxPosition, nullptr, bMirror);
}

// Samples the root track without a cache, so a query at any time leaves playback caches alone. The
// outputs are written at the end, after everything has succeeded.
bool Kelto_HierarchyAnim::GetRootTransform(const Kelto_Hierarchy* pxSkin, f32 fTime, Kelto_Vector_3* pxPosition,
                                           Kelto_Quat* pxRotation, bool bMirror) const
{
    const s32 iRoot = GetRootBoneIndex();
    if (iRoot < 0 || !pxPosition)
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xRotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!SampleBone(iRoot, fTime, &xPosition, &xRotation, nullptr))
        return false;
    if (pxSkin)
        xPosition = xPosition * GetSkinScale(pxSkin);
    // Mirroring reflects across the plane x = 0: the position flips in x, while the rotation keeps
    // x and w and flips y and z.
    if (bMirror)
    {
        xPosition.x = -xPosition.x;
        xRotation.y = -xRotation.y;
        xRotation.z = -xRotation.z;
    }
    *pxPosition = xPosition;
    if (pxRotation)
        *pxRotation = xRotation;
    return true;
}

// The root's movement from the start of the animation to fTime. No skin is passed, so the
// translation is in the animation's own scale and a caller that needs it fitted must apply
// GetSkinScale.
bool Kelto_HierarchyAnim::GetRootDelta(f32 fTime, Kelto_Vector_3* pxTranslation, Kelto_Quat* pxRotation,
                                       bool bMirror) const
{
    if (!pxTranslation || !pxRotation)
        return false;
    Kelto_Vector_3 xStart, xEnd;
    Kelto_Quat xStartRotation, xEndRotation;
    // The order of the comparisons sends a NaN time to 0.
    const f32 fAt = fTime >= 0.0f ? (fTime <= 1.0f ? fTime : 1.0f) : 0.0f;
    if (!GetRootTransform(nullptr, 0.0f, &xStart, &xStartRotation, bMirror) ||
        !GetRootTransform(nullptr, fAt, &xEnd, &xEndRotation, bMirror))
        return false;
    *pxTranslation = xEnd - xStart;
    *pxRotation = xEndRotation * ConjugateRotation(xStartRotation);
    return true;
}

// Finds the pair of neighbouring keys around a time by walking from the start; the track needs at
// least two keys. A time exactly on an inner key belongs to the later interval: with keys at 0,
// 0.25, 0.5 and 1, time 0.5 gives keys 2 and 3. The walk stops at the last pair, so rj is always a
// real key.
void Kelto_HierarchyAnim::FindRootInterval(s32 iRoot, f32 fTime, s32& ri, s32& rj, f32& rfT0, f32& rfT1) const
{
    const s32 n = m_axTracks[(size_t)iRoot].m_uNumberOfKeyFrames;
    s32 i = 0, j = 1;
    f32 t0 = GetKeyFrameTime(iRoot, 0), t1 = GetKeyFrameTime(iRoot, 1);
    while (i < n - 2 && t1 <= fTime)
    {
        t0 = t1;
        ++i;
        ++j;
        t1 = GetKeyFrameTime(iRoot, j);
    }
    ri = i;
    rj = j;
    rfT0 = t0;
    rfT1 = t1;
}

// Shared entry check of the two velocity queries. Returns the root track's key count, or 0 when
// there is no root track or the duration is zero, and clamps the caller's time in place.
s32 Kelto_HierarchyAnim::PrepareRootQuery(f32 fDuration, f32& rfTime, s32& riRoot) const
{
    riRoot = GetRootBoneIndex();
    if (riRoot < 0 || (size_t)riRoot >= m_axTracks.size() || fDuration == 0.0f)
        return 0;
    if (!(rfTime >= 0.0f && rfTime <= 1.0f))
        KELTO_ASSERT(false, "fTimer>= 0.0f && fTimer<= 1.0f");
    rfTime = ClampUnit(rfTime);
    return (s32)m_axTracks[(size_t)riRoot].m_uNumberOfKeyFrames;
}

// The velocity is the slope between the two keys around fTime, so it is constant within an
// interval and steps at each key. Keys at 0.25 and 0.5 in an animation lasting 2 are 0.5 apart in
// real time, so an offset of 1 between them gives a speed of 2.
bool Kelto_HierarchyAnim::GetRootVelocity(const Kelto_Hierarchy* pxSkin, f32 fTime, f32 fDuration,
                                          Kelto_Vector_3* pxVelocity, bool bMirror, bool bReverse) const
{
    if (!pxVelocity)
        return false;
    s32 iRoot;
    const s32 n = PrepareRootQuery(fDuration, fTime, iRoot);
    if (n == 0)
        return false;
    if (n == 1)
    {
        *pxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return true;
    }
    s32 i, j;
    f32 t0, t1;
    FindRootInterval(iRoot, fTime, i, j, t0, t1);
    const f32 fSpan = (t1 - t0) * fDuration;
    // Two keys at one time carry no motion between them.
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    if (fSpan != 0.0f)
        xVelocity = (GetBoneOffset(iRoot, j) - GetBoneOffset(iRoot, i)) * (1.0f / fSpan);
    if (pxSkin)
        xVelocity = xVelocity * GetSkinScale(pxSkin);
    if (bReverse)
        xVelocity = xVelocity * -1.0f;
    if (bMirror)
        xVelocity.x = -xVelocity.x;
    *pxVelocity = xVelocity;
    return true;
}

bool Kelto_HierarchyAnim::GetRootAngularVelocity(f32 fTime, f32 fDuration, Kelto_Vector_3* pxAxis, f32* pfSpeed,
                                                 bool bMirror, bool bReverse) const
{
    if (!pxAxis || !pfSpeed)
        return false;
    s32 iRoot;
    const s32 n = PrepareRootQuery(fDuration, fTime, iRoot);
    if (n == 0)
        return false;
    // A lone key does not turn; a unit axis is still returned so that the caller has a usable
    // direction with the zero speed.
    if (n == 1)
    {
        *pxAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        *pfSpeed = 0.0f;
        return true;
    }
    s32 i, j;
    f32 t0, t1;
    FindRootInterval(iRoot, fTime, i, j, t0, t1);
    const u32 uFirst = m_axTracks[(size_t)iRoot].m_uFirstKeyFrameIndex;
    // i is always below j, so checking j covers both reads.
    if ((size_t)uFirst + (size_t)j >= m_auRotationKeys.size())
        return false;
    Kelto_Quat qi, qj;
    qi.Unpak(m_auRotationKeys[uFirst + (u32)i]);
    qj.Unpak(m_auRotationKeys[uFirst + (u32)j]);
    // The turn from key i to key j, expressed in the frame of key i. GetRootDelta multiplies in
    // the other order, so the two results are not interchangeable.
    const Kelto_Quat q = ConjugateRotation(qi) * qj;
    Kelto_Vector_3 xAxis;
    const f32 fAngle = q.ToRotation(xAxis);
    const f32 fSpan = (t1 - t0) * fDuration;
    f32 fSpeed = fSpan != 0.0f ? fAngle / fSpan : 0.0f;
    if (bReverse)
        fSpeed = -fSpeed;
    // Flips the same components as GetRootTransform does, so the mirrored turn agrees with the
    // mirrored pose.
    if (bMirror)
    {
        xAxis.y = -xAxis.y;
        xAxis.z = -xAxis.z;
    }
    *pxAxis = xAxis;
    *pfSpeed = fSpeed;
    return true;
}

// The first range in list order that shares at least one bit with uEventBits wins, so a mask of
// several bits finds whichever of them is listed first.
const Kelto_HierarchyAnim_FlagRange* Kelto_HierarchyAnim::FindEventRange(u32 uEventBits) const
{
    for (const Kelto_HierarchyAnim_FlagRange& xRange : m_axFlagRanges)
        if ((u32)xRange.m_iFlags & uEventBits)
            return &xRange;
    return nullptr;
}

// rfTime is left as it was when no range matches, so a caller can preset a default.
bool Kelto_HierarchyAnim::FindEventRangeStart(u32 uEventBits, f32& rfTime) const
{
    const Kelto_HierarchyAnim_FlagRange* pxRange = FindEventRange(uEventBits);
    if (pxRange)
        rfTime = pxRange->m_fStart;
    return pxRange != nullptr;
}

// Runs the same search as FindEventRangeStart, so for equal bits the two times come from one
// range.
bool Kelto_HierarchyAnim::FindEventRangeEnd(u32 uEventBits, f32& rfTime) const
{
    const Kelto_HierarchyAnim_FlagRange* pxRange = FindEventRange(uEventBits);
    if (pxRange)
        rfTime = pxRange->m_fEnd;
    return pxRange != nullptr;
}

const Kelto_Hierarchy_SoundDefinition* Kelto_HierarchyAnim::FindSoundDefn(s32 iKey) const
{
    return Kelto_Hierarchy_FindSoundDefn(m_axSoundDefinitions, iKey);
}
