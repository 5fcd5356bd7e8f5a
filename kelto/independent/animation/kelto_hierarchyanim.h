#ifndef KELTO_HIERARCHYANIM_H
#define KELTO_HIERARCHYANIM_H

// A skeletal animation: per-track key frames packed into shared arrays, sampled bone by bone
// at a normalised time (0 = start, 1 = end), with root motion, event ranges and sound markers.

#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_quatarc.h"
#include "kelto/independent/core/maths/kelto_vector.h"

// The most keys of one track, and key frames and positions of one animation: tracks address
// them with 16-bit fields.
static const u32 KELTO_HIERARCHYANIM_MAX_KEYS = 65535;

struct Kelto_HierarchyAnim_KeyFrame
{
    Kelto_Quat m_xRotation;
    f32 m_fTime;
};

// The uncompressed keys of one track, kept while an animation is built in code.
struct Kelto_HierarchyAnim_BoneAnim
{
    // False (reported) when the track has keys already.
    bool Initialise(s32 iNumberOfKeyFrames, bool bConstantPosition);

    s32 NumberOfKeyFrames = 0;
    bool m_bConstantPosition = false;
    std::vector<Kelto_HierarchyAnim_KeyFrame> KeyFrames;
    std::vector<Kelto_Vector_3> Positions;
};

// The key interval a track was last sampled in, so that playback moves on without a search.
struct Kelto_HierarchyAnim_BoneCache
{
    Kelto_Quat m_xRotationA = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Quat m_xRotationB = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xPositionA = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xPositionB = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fTimeA = -1.0f;
    f32 m_fTimeB = -1.0f;
    f32 m_fTimeC = -1.0f;
    s32 m_iKeyIndexA = -1;
    // The arc from rotation A to B, set up when the interval changes: samples within an
    // interval then take no arc cosine.
    Kelto_QuatArc m_xArc;
};

// Kelto_Quat::Unpak's 32-bit form; a rotation that is not of unit length is reported and
// packed anyway.
u32 Kelto_HierarchyAnim_PackRotation(const Kelto_Quat& xRotation);

// 8 bytes per track: counts and first indexes into the key arrays all tracks share.
struct Kelto_HierarchyAnim_TrackKeys
{
    u16 m_uNumberOfKeyFrames;
    u16 m_uFirstKeyFrameIndex;
    u16 m_uNumberOfBoneOffsets;
    u16 m_uFirstBoneOffsetIndex;
};
static_assert(sizeof(Kelto_HierarchyAnim_TrackKeys) == 8, "a track is an 8-byte stored record");

struct Kelto_HierarchyAnim_FlagRange
{
    s32 m_iFlags = 0;
    f32 m_fStart = 0.0f;
    f32 m_fEnd = 0.0f;
    u32 m_uDirectionFlags = 6;
};

struct Kelto_HierarchyAnim_SoundMarker
{
    f32 m_fStart = 0.0f;
    f32 m_fEnd = 0.0f;
    s32 m_iSoundID = 0;
    u32 m_uDirectionFlags = 0;
    u32 m_uNodeHash = 0;
};

class Kelto_HierarchyAnim
{
public:
    static const u32 FLAG_BIT_0 = 1;
    static const u32 FLAG_ADD_REST_POSITIONS = 2;
    static const u32 FLAG_COMPOSE_REST_ROTATIONS = 4;
    static const u32 FLAG_HAS_FACIAL_DATA = 8;

    void SetName(const char* szName);
    // For animations that are no resource: the name only, hash ID 0.
    void SetNameWithoutHash(const char* szName);
    const Kelto_String& GetName() const { return m_xName; }
    u32 GetHashID() const { return m_uHashID; }
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xMetaTags; }

    static const u32 FLAG_DELTA = FLAG_BIT_0;

    Kelto_HierarchyAnim();
    virtual ~Kelto_HierarchyAnim();
    Kelto_HierarchyAnim(const Kelto_HierarchyAnim&) = delete;
    Kelto_HierarchyAnim& operator=(const Kelto_HierarchyAnim&) = delete;

    s32 GetBoneArraySize() const { return m_iNumberOfBones + (m_bExtraTrack ? 1 : 0); }
    s32 GetRootBoneIndex() const { return m_bExtraTrack ? m_iNumberOfBones : -1; }
    f32 GetLength() const { return m_fLength; }
    f32 GetSpeed() const { return m_fSpeed; }
    bool IsDelta() const { return (m_uFlags & FLAG_DELTA) != 0; }
    // Flag bit 3: the animation carries facial animation data.
    bool HasFacialAnimation() const { return (m_uFlags & 0x8u) != 0; }
    void UpdateReferenceBone();
    f32 GetSkinScale(const Kelto_Hierarchy* pxSkin) const;

    // Building in code: tracks, their keys, then the packed form the sampler reads.
    bool Initialise(s32 iNumberOfBones, f32 fLength, bool bRootTrack);
    Kelto_HierarchyAnim_BoneAnim* GetBoneAnim(s32 iTrack);
    void SetKeyFrame(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation, f32 fTime, s32 iKey, s32 iTrack);
    // False, with no packed data, when a track or the animation has more keys than 16-bit
    // indexes reach.
    bool MakeCompressedKeyFrames();
    bool RemakeCompressedKeyFrames();
    bool HasCompressedKeyFrames() const { return m_uTotalNumberOfCompressedKeyFrames != 0; }

    s32 GetNumberOfKeyFrames(s32 iTrack) const;
    void GetKeyFrame(s32 iTrack, s32 iKey, Kelto_Quat& rxRotation) const;
    f32 GetKeyFrameTime(s32 iTrack, s32 iKey) const;
    Kelto_Vector_3 GetBoneOffset(s32 iTrack, s32 iKey) const;
    // False when nothing was written (a bad track, or one without keys).
    bool SampleBone(s32 iTrack, f32 fTime, Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation,
                    Kelto_HierarchyAnim_BoneCache* pxCache) const;
    // Tracks iFirstTrack .. iFirstTrack + uCount - 1 at one time, each through its own cache
    // (pxCaches[u] for track iFirstTrack + u), with the results SampleBone gives track by
    // track; pbWritten[u] is false where it would write nothing.
    void SampleBones(s32 iFirstTrack, u32 uCount, f32 fTime, Kelto_Vector_3* pxPositions, Kelto_Quat* pxRotations,
                     bool* pbWritten, Kelto_HierarchyAnim_BoneCache* pxCaches) const;

    bool GetRootPosition(const Kelto_Hierarchy* pxSkin, f32 fTime, Kelto_Vector_3* pxPosition, bool bMirror) const;
    bool GetRootTransform(const Kelto_Hierarchy* pxSkin, f32 fTime, Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation,
                          bool bMirror) const;
    // The root's translation and turn from the animation's start to a normalised time; false
    // without a root track.
    bool GetRootDelta(f32 fTime, Kelto_Vector_3* pxTranslation, Kelto_Quat* pxRotation, bool bMirror) const;
    bool GetRootVelocity(const Kelto_Hierarchy* pxSkin, f32 fTime, f32 fDuration, Kelto_Vector_3* pxVelocity,
                         bool bMirror, bool bReverse) const;
    bool GetRootAngularVelocity(f32 fTime, f32 fDuration, Kelto_Vector_3* pxAxis, f32* pfSpeed, bool bMirror,
                                bool bReverse) const;

    bool FindEventRangeStart(u32 uEventBits, f32& rfTime) const;
    bool FindEventRangeEnd(u32 uEventBits, f32& rfTime) const;
    const Kelto_Hierarchy_SoundDefinition* FindSoundDefn(s32 iKey) const;
    // A copy of the box and half its diagonal; none removes it.
    void SetBoundingBox(const Kelto_Bounding_Box* pxBox);

    s32 m_iNumberOfBones = 0;
    f32 m_fLength = 0.0f;
    f32 m_fSpeed = 0.0f;
    f32 m_fThirdValue = 0.0f;
    u32 m_uTotalNumberOfCompressedKeyFrames = 0;
    u32 m_uTotalNumberOfCompressedBoneOffsets = 0;
    bool m_bExtraTrack = false;
    u32 m_uFlags = 0;
    std::vector<Kelto_HierarchyAnim_TrackKeys> m_axTracks;
    std::vector<u32> m_auRotationKeys;
    std::vector<u16> m_auKeyTimes;
    std::vector<f32> m_afPositionKeys;
    std::vector<f32> m_afBoneLengths;
    u32 m_uReferenceTrack = 0;
    std::vector<Kelto_HierarchyAnim_FlagRange> m_axFlagRanges;
    bool m_bHasBoundingBox = false;
    Kelto_Bounding_Box m_xBoundingBox;
    f32 m_fHalfDiagonal = 0.0f;
    f32 m_fNormalisedValue = 0.0f;
    std::vector<Kelto_HierarchyAnim_SoundMarker> m_axSoundMarkers;
    u32 m_uSkeletonHash = 0;
    std::vector<u32> m_auBoneHashes;
    Kelto_MetaTag_List m_xMetaTags;
    // Empty for loaded animations.
    std::vector<Kelto_HierarchyAnim_BoneAnim> BoneAnims;
    std::vector<Kelto_Hierarchy_SoundDefinition> m_axSoundDefinitions;
    bool m_bHasSoundDefinitions = false;

private:
    bool PackTracks();
    // True when every key, time and position the track names lies within the shared arrays.
    bool IsTrackInBounds(const Kelto_HierarchyAnim_TrackKeys& xTrack) const;
    // A track of two or more keys, known to lie within the arrays, sampled through its cache.
    void SampleCachedTrack(const Kelto_HierarchyAnim_TrackKeys& xTrack, f32 fTime, Kelto_Vector_3* pxPosition,
                           Kelto_Quat* pxRotation, Kelto_HierarchyAnim_BoneCache& rxCache) const;
    // The key interval of a root query: keys i and i + 1 around the time.
    void FindRootInterval(s32 iRoot, f32 fTime, s32& ri, s32& rj, f32& rfT0, f32& rfT1) const;
    // The first flag range carrying any of the bits, or null.
    const Kelto_HierarchyAnim_FlagRange* FindEventRange(u32 uEventBits) const;
    // The root track and its key count for a root-motion query at rfTime, which is kept
    // within [0, 1]; 0 keys when there is no root track or no duration.
    s32 PrepareRootQuery(f32 fDuration, f32& rfTime, s32& riRoot) const;

    Kelto_String m_xName;
    u32 m_uHashID = 0;
};

#endif
