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
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"

class Kelto_CollisionMesh;
class Kelto_CollisionObject;
class Kelto_Matrix_3x3;
class Kelto_Quat;
class Kelto_Vector_3;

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
    bool Initialise(u32 uNumberOfVertices, s32 iNumberOfBones);
    // Model-space transforms of every bone reachable from bone 0, and their inverses.
    void SetupBoneRestPoseTransforms();
    // Skin box, radius and (unless one was given) the box collision object from the valid
    // section boxes.
    void SetupBB();
    void SetCollisionBox(const Kelto_Bounding_Box& xBox);
    // The skin owns the mesh from now on.
    void SetCollisionMesh(Kelto_CollisionMesh* pxMesh);
    Kelto_CollisionMesh* GetCollisionMesh() const;
    Kelto_CollisionObject* GetCollisionObject() const { return m_pxCollisionObject; }
    // The collision object's box when there is one, else the skin box.
    const Kelto_Bounding_Box& GetBoundingBox() const;
    const Kelto_Bounding_Box& GetSkinBox() const { return m_xSkinBox; }
    f32 GetRadius() const { return m_fRadius; }
    u32 GetCollisionFlags() const { return m_uCollisionFlags; }

    // -1 for the root and for every index outside the skeleton.
    s32 GetParentBone(s32 iBone) const;
    virtual s32 GetMirrorBone(s32 iBone) const;
    virtual void MirrorBoneTransform(s32 iBone, bool bUnused, Kelto_Quat& rxRotation, Kelto_Vector_3& rxPosition) const;
    bool FindMarkerIndex(u32 uMarkerHash, s32& riIndex) const;
    bool GetMarkerPointRestTransform(u32 uMarkerHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation) const;

    const Kelto_Hierarchy_BoneLOD& GetBoneLOD(u32 uLODIndex) const;
    void SetBoneLOD(u32 uLODIndex, const Kelto_Hierarchy_BoneLOD& xLOD);
    s32 GetLastBoneForDistance(f32 fDistance) const;
    // One of equal keys is drawn with the global generator; a unique key draws nothing.
    const Kelto_Hierarchy_SoundDefinition* FindSoundDefn(s32 iKey) const;

    // Shares the root's skeleton, its word's bit 0 and its cull distance.
    void CopySkeleton(const Kelto_Hierarchy& xRoot);
    // Appends the LOD skin, which this chain then owns, after the last skin of the chain.
    void AppendLOD(Kelto_Hierarchy* pxLOD);
    // The skin of the chain used at the distance; null when the root culls it.
    const Kelto_Hierarchy* GetLODSkin(f32 fDistance) const;
    // The n-th skin of the chain, or its last one.
    const Kelto_Hierarchy* GetLODSkinByIndex(u32 uIndex) const;

    // Render support of the platform hierarchy layer, which draws nothing on this server.
    bool HasSectionsPassingMaterialTest() const { return false; }
    bool HasSectionsPassingShadowMaterialTest() const { return false; }
    u32 GetRenderPrimitives(u32 uMaximum, void** ppOut, bool bFollowChain) const;

    s32 GetNumberOfBones() const { return m_pxSkeleton->m_iNumberOfBones; }
    Kelto_Hierarchy_Skeleton& GetSkeleton() { return *m_pxSkeleton; }
    const Kelto_Hierarchy_Skeleton& GetSkeleton() const { return *m_pxSkeleton; }
    const Kelto_Hierarchy* GetNextLOD() const { return m_pxNextLOD.get(); }
    const Kelto_Hierarchy* GetPreviousLOD() const { return m_pxPreviousLOD; }

    static constexpr u32 COLLISION_FLAG_OWN_BOX = 1;
    static constexpr u32 COLLISION_FLAG_MESH = 2;
    static constexpr u32 COLLISION_FLAG_EXPLICIT_BOX = 4;

    u32 m_uNumberOfVertices = 0;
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
    // Taken from the lighting point of the animation (bounds centre plus root bone) to find where it is lit.
    Kelto_Vector_3 m_xLightingOffset = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

private:
    Kelto_String m_xName;
    u32 m_uHashID = 0;
    std::shared_ptr<Kelto_Hierarchy_Skeleton> m_pxSkeleton;
    std::unique_ptr<Kelto_Hierarchy> m_pxNextLOD;
    Kelto_Hierarchy* m_pxPreviousLOD = nullptr;
    Kelto_Bounding_Box m_xSkinBox;
    f32 m_fRadius = 0.0f;
    Kelto_CollisionObject* m_pxCollisionObject = nullptr;
    u32 m_uCollisionFlags = 0;
};

// Ordered by ascending key; one of a run of equal keys is drawn with the global generator.
const Kelto_Hierarchy_SoundDefinition* Kelto_Hierarchy_FindSoundDefn(
    const std::vector<Kelto_Hierarchy_SoundDefinition>& axDefinitions, s32 iKey);

#endif
