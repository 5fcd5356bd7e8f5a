/*
 * Turns the pose of skin 0 into matrices for skinning. Update refreshes the controller's bone
 * data, recomputes the root matrix and its inverse, then rebuilds the bone array if the bone data
 * version has moved on. In a product the left matrix applies first, so element i times the root
 * transform places bone i in the world. GetSkinningTransforms combines the array with a skin's
 * inverse bind matrices and relies on an earlier Update. The object owns the array, which Update
 * enlarges when needed but does not shrink.
 */
#include "kelto/independent/animation/kelto_animation_modelspacetransforms.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Lives as long as the program, so GetTransform can return a reference to it for a bone outside
// the array.
const Kelto_AMatrix4x4 MST_IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, 1.0f);
} // namespace

Kelto_Animation_ModelSpaceTransforms::Kelto_Animation_ModelSpaceTransforms()
    : m_xRootTransform(MST_IDENTITY),
      m_xInverseRootTransform(MST_IDENTITY),
      m_uNumTransforms(0),
      m_pxTransforms(nullptr),
      m_uBoneDataVersion(0),
      m_uNumValid(0)
{
}

Kelto_Animation_ModelSpaceTransforms::Kelto_Animation_ModelSpaceTransforms(
    const Kelto_Animation_ModelSpaceTransforms& xOther)
    : m_xRootTransform(xOther.m_xRootTransform),
      m_xInverseRootTransform(xOther.m_xInverseRootTransform),
      m_uNumTransforms(0),
      m_pxTransforms(nullptr),
      m_uBoneDataVersion(0),
      m_uNumValid(0)
{
    // Allocate sets the count only on success, so after a failure the loop below does nothing and
    // the copy is simply empty.
    Allocate(xOther.m_uNumTransforms);
    for (u32 u = 0; u < m_uNumTransforms; ++u)
        m_pxTransforms[u] = xOther.m_pxTransforms[u];
    m_uNumValid = m_pxTransforms ? xOther.m_uNumValid : 0;
}

Kelto_Animation_ModelSpaceTransforms& Kelto_Animation_ModelSpaceTransforms::operator=(
    const Kelto_Animation_ModelSpaceTransforms& xOther)
{
    // Free below would destroy the source array if an object were assigned to itself.
    if (this == &xOther)
        return *this;
    Free();
    m_xRootTransform = xOther.m_xRootTransform;
    m_xInverseRootTransform = xOther.m_xInverseRootTransform;
    Allocate(xOther.m_uNumTransforms);
    for (u32 u = 0; u < m_uNumTransforms; ++u)
        m_pxTransforms[u] = xOther.m_pxTransforms[u];
    m_uNumValid = m_pxTransforms ? xOther.m_uNumValid : 0;
    // The copy belongs to another tree: its first update rebuilds.
    m_uBoneDataVersion = 0;
    return *this;
}

Kelto_Animation_ModelSpaceTransforms::~Kelto_Animation_ModelSpaceTransforms()
{
    Free();
}

void Kelto_Animation_ModelSpaceTransforms::Allocate(u32 uCount)
{
    m_uNumTransforms = 0;
    m_pxTransforms = nullptr;
    if (uCount == 0)
        return;
    void* pMemory = KELTO_MEM_ALLOCATE(sizeof(Kelto_AMatrix4x4) * uCount, alignof(Kelto_AMatrix4x4));
    if (!pMemory)
        return;
    m_pxTransforms = static_cast<Kelto_AMatrix4x4*>(pMemory);
    // The allocator returns raw memory, so each matrix has to be constructed in place. The count
    // is set last, which keeps it at 0 whenever the pointer is null.
    for (u32 u = 0; u < uCount; ++u)
        new (&m_pxTransforms[u]) Kelto_AMatrix4x4(MST_IDENTITY);
    m_uNumTransforms = uCount;
}

void Kelto_Animation_ModelSpaceTransforms::Free()
{
    if (m_pxTransforms)
        KELTO_MEM_DEALLOCATE(m_pxTransforms);
    m_pxTransforms = nullptr;
    m_uNumTransforms = 0;
    m_uNumValid = 0;
}

const Kelto_AMatrix4x4& Kelto_Animation_ModelSpaceTransforms::GetTransform(u32 uBone) const
{
    return uBone < m_uNumTransforms ? m_pxTransforms[uBone] : MST_IDENTITY;
}

void Kelto_Animation_ModelSpaceTransforms::Update(Kelto_Animation& rxAnimation)
{
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    if (!pxSkin)
        return;
    // Has to come before the pose and the version are read, since both are used below as the
    // current state.
    rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 0);
    const Kelto_Hierarchy_Tween* pxTweenStorage = rxAnimation.GetPose();
    if (!pxTweenStorage)
    {
        KELTO_ASSERT(pxTweenStorage, "Code Error - no tween store");
        return;
    }
    // Everything below depends on bone 0; if it is missing, the matrices of the last update stay
    // as they were.
    if (!pxTweenStorage->HasBoneData() || !pxTweenStorage->IsBoneValid(0))
    {
        KELTO_ASSERT(false, "Code Error - bone zero data not valid");
        return;
    }
    const bool bWorldSpace = pxTweenStorage->IsPositionDataInWorldspace();
    const Kelto_Hierarchy_Tween_Bone& xRoot = pxTweenStorage->GetBone(0);
    m_xRootTransform = Kelto_AMatrix4x4(xRoot.m_xRotation, xRoot.m_xPosition);
    // A local pose gives bone 0 in the animation's frame, so the placement is added after it. A
    // world-space pose already contains it.
    if (!bWorldSpace)
        m_xRootTransform =
            m_xRootTransform * Kelto_AMatrix4x4(rxAnimation.GetOrientation(), rxAnimation.GetPosition());
    // This kind of inverse relies on the matrix being made of rotation and translation only.
    m_xRootTransform.InvertOrthogonal(m_xInverseRootTransform);

    const u32 uBoneDataVersion = rxAnimation.GetControllerData().GetBoneDataVersion();
    if (m_uBoneDataVersion == uBoneDataVersion)
        return;
    const u32 n = rxAnimation.GetPosedBoneCount();
    // A larger array is reused: with 40 elements and 30 posed bones, m_uNumTransforms stays 40 and
    // m_uNumValid becomes 30.
    if (m_uNumTransforms < n)
    {
        Free();
        Allocate(n);
        // Returning before the version is stored makes the next Update try the rebuild again.
        if (!m_pxTransforms)
            return;
    }
    m_uBoneDataVersion = uBoneDataVersion;
    m_uNumValid = n;
    if (n == 0)
        return;
    // Bone 0 relative to itself; the bones below build on this element.
    m_pxTransforms[0] = MST_IDENTITY;
    const Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (u32 i = 1; i < n; ++i)
    {
        const Kelto_Hierarchy_Tween_Bone& xBone = pxTweenStorage->GetBone(i);
        const Kelto_AMatrix4x4 xLocal(xBone.m_xRotation, xBone.m_xPosition);
        if (bWorldSpace)
        {
            // The inverse root takes bone 0's placement out again: with no rotation, a root at x =
            // 10 and a bone at x = 12 give 2.
            m_pxTransforms[i] = xLocal * m_xInverseRootTransform;
            continue;
        }
        const s32 iParentIndex = i < xSkeleton.m_aiParentBones.size() ? xSkeleton.m_aiParentBones[i] : -1;
        if (iParentIndex < 0 || iParentIndex >= static_cast<s32>(i))
        {
            // Bad skin data: the bone keeps its own entry rather than reading an element not built yet.
            KELTO_ASSERT(iParentIndex >= 0 && iParentIndex < static_cast<s32>(i),
                         "iParentIndex >= 0 && iParentIndex < i");
            m_pxTransforms[i] = xLocal;
            continue;
        }
        // Parents have lower indices, so the parent's element is already final in this pass. For a
        // chain 0, 1, 2 element 1 is local 1, and element 2 is local 2 times element 1.
        m_pxTransforms[i] = xLocal * m_pxTransforms[iParentIndex];
    }
}

void Kelto_Animation_ModelSpaceTransforms::GetSkinningTransforms(const Kelto_Hierarchy& xSkin,
                                                                 Kelto_AMatrix4x4* pxOut) const
{
    if (!pxOut)
        return;
    const Kelto_Hierarchy_Skeleton& xSkeleton = xSkin.GetSkeleton();
    const s32 iBones = xSkin.GetNumberOfBones();
    // pxOut needs room for every bone of xSkin, which may be more than were posed; a bone beyond
    // the array gets its inverse bind matrix alone.
    for (s32 i = 0; i < iBones; ++i)
    {
        const u32 u = static_cast<u32>(i);
        // A bone with no rest-pose inverse keeps identity here, so its output is just its element
        // of the array.
        Kelto_AMatrix4x4 xInverseBind = MST_IDENTITY;
        if (u < xSkeleton.m_axRestPoseInverseTransforms.size())
        {
            const Kelto_Hierarchy_Transform& t = xSkeleton.m_axRestPoseInverseTransforms[u];
            xInverseBind = Kelto_AMatrix4x4(t.m[0][0], t.m[0][1], t.m[0][2], t.m[0][3], t.m[1][0], t.m[1][1],
                                            t.m[1][2], t.m[1][3], t.m[2][0], t.m[2][1], t.m[2][2], t.m[2][3],
                                            t.m[3][0], t.m[3][1], t.m[3][2], t.m[3][3]);
        }
        // The inverse bind matrix comes first: it takes a vertex into the bone's own frame, and
        // the element then carries it to bone 0's frame.
        pxOut[u] = xInverseBind * GetTransform(u);
    }
}
