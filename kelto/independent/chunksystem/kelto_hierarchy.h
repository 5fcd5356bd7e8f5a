#ifndef KELTO_HIERARCHY_H
#define KELTO_HIERARCHY_H

// Skins and skeletal animations as the hierarchy chunks fill them: every field those chunks
// carry, kept until the animation system takes them over through
// Kelto_Chunk_Hierarchy_Receiver. Vertex data is not kept on this platform.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"

class Kelto_CollisionMesh;

static const s32 KELTO_MAX_NO_OF_BONES_PER_MODEL = 128;
static const u32 KELTO_NUM_BONE_LOD_LEVELS = 3;

struct Kelto_Hierarchy_MarkerPoint
{
    void SetName(const char* szName);

    f32 m_afPosition[3] = {};
    // Row-major.
    f32 m_afOrientation[9] = {};
    s32 m_iBoneIndex = 0;
    u32 m_uNameHash = 0;
    Kelto_String m_xName;
};

// 28 bytes each, stored exactly as in the file.
struct Kelto_Hierarchy_SectionBoundingBox
{
    static const u32 FLAG_VALID = 1;
    Kelto_Bounding_Box m_xBB;
    u32 m_uFlags = 0;
};
static_assert(sizeof(Kelto_Hierarchy_SectionBoundingBox) == 28, "a section box is a 28-byte stored record");

struct Kelto_Hierarchy_SoundDefinition
{
    s32 m_iSoundID = 0;
    u32 m_uSoundHash = 0;
    f32 m_fWaveLevel = 1.0f;
    f32 m_fNearDistance = 1.0f;
    f32 m_fFarDistance = 10.0f;
    f32 m_fPlaybackRate = 1.0f;
    u32 m_uSoundEventHash = 0;
    u32 m_uAlternativeSoundEventHash = 0;
    u32 m_uHeldEventValue = 0;
};

struct Kelto_Hierarchy_BoneLOD
{
    f32 m_fDistance;
    s32 m_iHighestBone;
};

// Position then rotation (x, y, z, w): 28 bytes per bone.
struct Kelto_Hierarchy_RestPose
{
    f32 m_afPosition[3];
    f32 m_afRotation[4];
};
static_assert(sizeof(Kelto_Hierarchy_RestPose) == 28, "a rest-pose entry is a 28-byte stored record");

// Column vectors: m[row][column], translation in the last column.
struct Kelto_Hierarchy_Transform
{
    f32 m[4][4];
};

// What a level-of-detail skin shares with its root: set up once by the root's body and seen
// by every skin of its chain, including marker points the root gains later.
struct Kelto_Hierarchy_Skeleton
{
    Kelto_Hierarchy_Skeleton();
    ~Kelto_Hierarchy_Skeleton();
    Kelto_Hierarchy_Skeleton(const Kelto_Hierarchy_Skeleton&) = delete;
    Kelto_Hierarchy_Skeleton& operator=(const Kelto_Hierarchy_Skeleton&) = delete;

    s32 m_iNumberOfBones = 0;
    std::vector<s32> m_aiParentBones;
    std::vector<s32> m_aiBoneIndexTable;
    std::vector<Kelto_Hierarchy_RestPose> m_axRestPose;
    std::vector<Kelto_Hierarchy_Transform> m_axRestPoseTransforms;
    std::vector<Kelto_Hierarchy_Transform> m_axRestPoseInverseTransforms;
    // One per bone, null for bones without a mesh.
    std::vector<Kelto_CollisionMesh*> m_apxBoneCollisionMeshes;
    std::vector<Kelto_Hierarchy_MarkerPoint> m_axMarkerPoints;
    bool m_bHasMarkerPoints = false;
};

class Kelto_Hierarchy
{
public:
    Kelto_Hierarchy();
    virtual ~Kelto_Hierarchy();
    Kelto_Hierarchy(const Kelto_Hierarchy&) = delete;
    Kelto_Hierarchy& operator=(const Kelto_Hierarchy&) = delete;

    void SetName(const char* szName);
    const Kelto_String& GetName() const { return m_xName; }
    u32 GetHashID() const { return m_uHashID; }

    // Sets the counts, clamps the bone LOD levels to the last bone and sizes the per-bone
    // tables; false (reported) when the skin already has a skeleton.
    bool AllocateSkeleton(u32 uNumberOfVertices, s32 iNumberOfBones);
    // World transforms of every bone's rest pose and their inverses, from bone 0 on.
    void ComputeRestPoseTransforms();
    // The overall box from the valid section boxes; a zero-size box (reported) when none is.
    void UpdateBoundsFromSections();
    // Shares the root's skeleton, its word's bit 0 and its cull distance.
    void ShareSkeletonOf(const Kelto_Hierarchy& xRoot);
    // Appends the LOD skin, which this chain then owns, after the last skin of the chain.
    void AppendLOD(Kelto_Hierarchy* pxLOD);
    // The skin of the chain used at the distance; null when the root culls it.
    const Kelto_Hierarchy* ChooseLOD(f32 fDistance) const;

    s32 GetNumberOfBones() const { return m_pxSkeleton->m_iNumberOfBones; }
    Kelto_Hierarchy_Skeleton& GetSkeleton() { return *m_pxSkeleton; }
    const Kelto_Hierarchy_Skeleton& GetSkeleton() const { return *m_pxSkeleton; }
    const Kelto_Hierarchy* GetNextLOD() const { return m_pxNextLOD.get(); }
    const Kelto_Hierarchy* GetPreviousLOD() const { return m_pxPreviousLOD; }

    u32 m_uNumberOfVertices = 0;
    bool m_bHasBoundingBox = false;
    Kelto_Bounding_Box m_xBoundingBox;
    std::unique_ptr<Kelto_CollisionMesh> m_pxCollisionMesh;
    u32 m_uFlagWord = 1;
    u32 m_uSkeletonHash = 0;
    std::vector<u32> m_auBoneHashes;
    f32 m_fCullDistance = 0.0f;
    Kelto_Hierarchy_BoneLOD m_axBoneLODs[KELTO_NUM_BONE_LOD_LEVELS];
    f32 m_fLODSwitchDistance = 0.0f;
    std::vector<Kelto_Hierarchy_SectionBoundingBox> m_axSectionBoundingBoxes;
    bool m_bHasSectionBoundingBoxes = false;
    std::vector<Kelto_Hierarchy_SoundDefinition> m_axSoundDefinitions;
    bool m_bHasSoundDefinitions = false;

private:
    Kelto_String m_xName;
    u32 m_uHashID = 0;
    std::shared_ptr<Kelto_Hierarchy_Skeleton> m_pxSkeleton;
    std::unique_ptr<Kelto_Hierarchy> m_pxNextLOD;
    Kelto_Hierarchy* m_pxPreviousLOD = nullptr;
};

// 8 bytes per track: counts and first indexes into the key arrays all tracks share.
struct Kelto_HierarchyAnim_TrackKeys
{
    u16 m_uNumberOfKeyFrames;
    u16 m_uFirstKeyFrameIndex;
    s16 m_uNumberOfBoneOffsets;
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
    const Kelto_String& GetName() const { return m_xName; }
    u32 GetHashID() const { return m_uHashID; }
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xMetaTags; }

    u32 GetTrackCount() const { return (u32)m_iNumberOfBones + (m_bExtraTrack ? 1u : 0u); }
    void UpdateReferenceTrack();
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
    std::vector<Kelto_Hierarchy_SoundDefinition> m_axSoundDefinitions;
    bool m_bHasSoundDefinitions = false;

private:
    Kelto_String m_xName;
    u32 m_uHashID = 0;
};

#endif
