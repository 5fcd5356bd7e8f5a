/*
 * Turns each bone's rest pose into model-space matrices and their inverses, merges section boxes
 * into one bounding box, and picks a detail level by distance from a linked chain of hierarchies.
 * AllocateSkeleton must size the bone arrays before parents and poses are filled in, and
 * ComputeRestPoseTransforms runs after that. The skeleton is held through a shared pointer, so
 * levels joined by ShareSkeletonOf see each other's changes to it. In the chain each hierarchy
 * owns the next one and points back to the previous one without owning it.
 */
#include "kelto/independent/chunksystem/kelto_hierarchy.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"

namespace
{

const f32 DEFAULT_BONE_LOD_DISTANCE = 117.80973f;

void SetIdentity(Kelto_Hierarchy_Transform& rxOut)
{
    std::memset(&rxOut, 0, sizeof(rxOut));
    for (u32 u = 0; u < 4; ++u)
        rxOut.m[u][u] = 1.0f;
}

// The bone's rest pose relative to its parent.
void LocalTransform(const Kelto_Hierarchy_RestPose& xPose, Kelto_Hierarchy_Transform& rxOut)
{
    // The rotation is a quaternion in x, y, z, w order and must have unit length, or the matrix is
    // no longer rigid and RigidInverse gives a wrong result. Example: (0, 0, 0.7071, 0.7071) gives
    // m[1][0] = 1 and m[0][1] = -1, a quarter turn from X to Y. The offset goes into column 3.
    const f32 x = xPose.m_afRotation[0], y = xPose.m_afRotation[1], z = xPose.m_afRotation[2],
              w = xPose.m_afRotation[3];
    SetIdentity(rxOut);
    rxOut.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    rxOut.m[0][1] = 2.0f * (x * y - w * z);
    rxOut.m[0][2] = 2.0f * (x * z + w * y);
    rxOut.m[1][0] = 2.0f * (x * y + w * z);
    rxOut.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    rxOut.m[1][2] = 2.0f * (y * z - w * x);
    rxOut.m[2][0] = 2.0f * (x * z - w * y);
    rxOut.m[2][1] = 2.0f * (y * z + w * x);
    rxOut.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    for (u32 u = 0; u < 3; ++u)
        rxOut.m[u][3] = xPose.m_afPosition[u];
}

void Multiply(const Kelto_Hierarchy_Transform& a, const Kelto_Hierarchy_Transform& b, Kelto_Hierarchy_Transform& rxOut)
{
    // Built in a local so that rxOut may be the same object as a or b.
    Kelto_Hierarchy_Transform xResult;
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
        {
            f32 f = 0.0f;
            for (u32 k = 0; k < 4; ++k)
                f += a.m[r][k] * b.m[k][c];
            xResult.m[r][c] = f;
        }
    rxOut = xResult;
}

// Rest poses are rigid: the inverse is the transposed rotation and the rotated, negated offset.
void RigidInverse(const Kelto_Hierarchy_Transform& xIn, Kelto_Hierarchy_Transform& rxOut)
{
    // This overwrites rxOut before xIn is read, so the two must be different objects.
    SetIdentity(rxOut);
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            rxOut.m[r][c] = xIn.m[c][r];
    // Uses the rotation already transposed in rxOut, so it has to follow the loop above. With no
    // rotation, an offset of (1, 2, 3) becomes (-1, -2, -3).
    for (u32 r = 0; r < 3; ++r)
        rxOut.m[r][3] = -(rxOut.m[r][0] * xIn.m[0][3] + rxOut.m[r][1] * xIn.m[1][3] + rxOut.m[r][2] * xIn.m[2][3]);
}

} // namespace

void Kelto_Hierarchy_MarkerPoint::SetName(const char* szName)
{
    m_xName = szName;
    m_uNameHash = Kelto_GetHashID(szName);
}

Kelto_Hierarchy_Skeleton::Kelto_Hierarchy_Skeleton() {}

// The skeleton owns its bone collision meshes; they go when the last hierarchy sharing it lets go.
Kelto_Hierarchy_Skeleton::~Kelto_Hierarchy_Skeleton()
{
    for (Kelto_CollisionMesh* pxMesh : m_apxBoneCollisionMeshes)
        delete pxMesh;
}

Kelto_Hierarchy::Kelto_Hierarchy() : m_pxSkeleton(std::make_shared<Kelto_Hierarchy_Skeleton>())
{
    for (Kelto_Hierarchy_BoneLOD& xLOD : m_axBoneLODs)
    {
        xLOD.m_fDistance = DEFAULT_BONE_LOD_DISTANCE;
        // The largest s32 means no limit yet; AllocateSkeleton lowers it to the last bone, for
        // example 39 for 40 bones.
        xLOD.m_iHighestBone = 0x7FFFFFFF;
    }
}

Kelto_Hierarchy::~Kelto_Hierarchy()
{
    // A long chain is freed link by link, not by nested destructors.
    std::unique_ptr<Kelto_Hierarchy> pxNext = std::move(m_pxNextLOD);
    // Each move detaches the rest of the chain before the old link is deleted, so that link's own
    // destructor finds nothing left to walk.
    while (pxNext)
        pxNext = std::move(pxNext->m_pxNextLOD);
}

void Kelto_Hierarchy::SetName(const char* szName)
{
    m_xName = szName;
    m_uHashID = Kelto_GetHashID(szName);
}

bool Kelto_Hierarchy::AllocateSkeleton(u32 uNumberOfVertices, s32 iNumberOfBones)
{
    Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    KELTO_ASSERT(x.m_axRestPoseTransforms.empty() && x.m_axRestPoseInverseTransforms.empty(), "Already initialised");
    KELTO_ASSERT(x.m_aiParentBones.empty() && x.m_axRestPose.empty(), "Already initialised");
    // Refuses before anything is changed, so a failed call leaves the hierarchy and its skeleton
    // as they were.
    if (!x.m_aiParentBones.empty() || !x.m_axRestPoseTransforms.empty() || iNumberOfBones < 0)
        return false;
    m_uNumberOfVertices = uNumberOfVertices;
    x.m_iNumberOfBones = iNumberOfBones;
    for (Kelto_Hierarchy_BoneLOD& xLOD : m_axBoneLODs)
        if (xLOD.m_iHighestBone > iNumberOfBones - 1)
            xLOD.m_iHighestBone = iNumberOfBones - 1;
    const size_t uBones = (size_t)iNumberOfBones;
    // A parent of -1 marks a root bone.
    x.m_aiParentBones.assign(uBones, -1);
    x.m_axRestPose.assign(uBones, Kelto_Hierarchy_RestPose{});
    x.m_axRestPoseTransforms.assign(uBones, Kelto_Hierarchy_Transform{});
    x.m_axRestPoseInverseTransforms.assign(uBones, Kelto_Hierarchy_Transform{});
    return true;
}

// Works in a single pass in bone order, so parents need lower indices than their children. Example
// without rotation: a root at (0, 1, 0) and a child at (0, 2, 0) put the child at (0, 3, 0), with
// an inverse offset of (0, -3, 0). A bone that names itself as parent is treated as a root.
void Kelto_Hierarchy::ComputeRestPoseTransforms()
{
    Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    for (size_t u = 0; u < x.m_axRestPose.size(); ++u)
    {
        Kelto_Hierarchy_Transform xLocal;
        LocalTransform(x.m_axRestPose[u], xLocal);
        const s32 iParent = x.m_aiParentBones[u];
        // The reader refuses parents outside the skeleton; a parent not yet computed (a later
        // bone) contributes what it holds so far.
        if (iParent >= 0 && (size_t)iParent < x.m_axRestPose.size() && (size_t)iParent != u)
            Multiply(x.m_axRestPoseTransforms[(size_t)iParent], xLocal, x.m_axRestPoseTransforms[u]);
        else
            x.m_axRestPoseTransforms[u] = xLocal;
        RigidInverse(x.m_axRestPoseTransforms[u], x.m_axRestPoseInverseTransforms[u]);
    }
}

void Kelto_Hierarchy::UpdateBoundsFromSections()
{
    Kelto_Bounding_Box xBox;
    bool bAny = false;
    for (const Kelto_Hierarchy_SectionBoundingBox& xSection : m_axSectionBoundingBoxes)
    {
        if (!(xSection.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID))
            continue;
        const Kelto_Bounding_Box& b = xSection.m_xBB;
        // fmin and fmax return the other operand when one is NaN, so a NaN coordinate in a section
        // does not spread into the result.
        xBox.MinX = std::fmin(xBox.MinX, b.MinX);
        xBox.MaxX = std::fmax(xBox.MaxX, b.MaxX);
        xBox.MinY = std::fmin(xBox.MinY, b.MinY);
        xBox.MaxY = std::fmax(xBox.MaxY, b.MaxY);
        xBox.MinZ = std::fmin(xBox.MinZ, b.MinZ);
        xBox.MaxZ = std::fmax(xBox.MaxZ, b.MaxZ);
        bAny = true;
    }
    KELTO_ASSERTF(bAny, "No valid section bounding boxes found in skin %s. Using zero-size box.", m_xName.GetString());
    // With no valid section the box is zero-sized but still flagged as present below.
    if (!bAny)
        xBox.SetZero();
    m_xBoundingBox = xBox;
    m_bHasBoundingBox = true;
}

// Drops this hierarchy's own skeleton in favour of the root's. Only bit 0 of the flag word is
// taken over: 6 here and 1 in the root gives 7.
void Kelto_Hierarchy::ShareSkeletonOf(const Kelto_Hierarchy& xRoot)
{
    m_pxSkeleton = xRoot.m_pxSkeleton;
    m_uFlagWord = (m_uFlagWord & ~1u) | (xRoot.m_uFlagWord & 1u);
    m_fCullDistance = xRoot.m_fCullDistance;
}

// Takes ownership of pxLOD, which must be non-null, allocated with new and not already in a chain.
// Append levels by rising switch distance, since ChooseLOD stops at the first one not yet reached.
void Kelto_Hierarchy::AppendLOD(Kelto_Hierarchy* pxLOD)
{
    Kelto_Hierarchy* pxLast = this;
    while (pxLast->m_pxNextLOD)
        pxLast = pxLast->m_pxNextLOD.get();
    pxLast->m_pxNextLOD.reset(pxLOD);
    pxLOD->m_pxPreviousLOD = pxLast;
}

// Null means culled; a cull distance of zero or less turns culling off. With later levels
// switching at 10 and 30, a distance of 5 gives this hierarchy, 10 the second and 50 the third.
const Kelto_Hierarchy* Kelto_Hierarchy::ChooseLOD(f32 fDistance) const
{
    if (m_fCullDistance > 0.0f && m_fCullDistance < fDistance)
        return nullptr;
    const Kelto_Hierarchy* pxSkin = this;
    while (pxSkin->m_pxNextLOD && !(fDistance < pxSkin->m_pxNextLOD->m_fLODSwitchDistance))
        pxSkin = pxSkin->m_pxNextLOD.get();
    return pxSkin;
}

void Kelto_HierarchyAnim::SetName(const char* szName)
{
    m_xName = szName;
    m_uHashID = Kelto_GetHashID(szName);
}

void Kelto_HierarchyAnim::UpdateReferenceTrack()
{
    m_uReferenceTrack = 0;
    // Track 1 is chosen only when the first bone is both under 0.1 and shorter than the second:
    // lengths 0.05 and 0.4 give 1, while 0.05 and 0.02 give 0. The size test comes first to keep
    // both indices in range.
    if (m_afBoneLengths.size() > 1 && m_iNumberOfBones > 1 && m_afBoneLengths[0] < 0.1f &&
        m_afBoneLengths[0] < m_afBoneLengths[1])
        m_uReferenceTrack = 1;
}

void Kelto_HierarchyAnim::SetBoundingBox(const Kelto_Bounding_Box* pxBox)
{
    if (!pxBox)
    {
        // The old box values stay in place, so m_bHasBoundingBox must be checked before using
        // them.
        m_bHasBoundingBox = false;
        m_fHalfDiagonal = 0.0f;
        return;
    }
    m_xBoundingBox = *pxBox;
    m_bHasBoundingBox = true;
    const f32 dx = pxBox->MaxX - pxBox->MinX, dy = pxBox->MaxY - pxBox->MinY, dz = pxBox->MaxZ - pxBox->MinZ;
    // Radius of the sphere around the box centre that encloses the box: sides of 2, 3 and 6 have a
    // diagonal of 7 and give 3.5.
    m_fHalfDiagonal = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}
