/*
 * Holds a skin's bones, bounds, collision object, markers and sounds, and picks the skin or bone
 * range to use at a distance. Initialise sizes the bone tables; once parents and rest poses are
 * filled in, SetupBoneRestPoseTransforms turns them into skin-space matrices, which SetupBB and
 * the marker lookup then read. The skeleton sits behind a shared pointer, so several skins can use
 * one, while each skin has its own bounds and collision flags. Those flags record who owns the
 * collision object and what type it is. Less detailed skins hang off the first as a chain in which
 * each link owns the next.
 */
#include "kelto/independent/animation/kelto_hierarchy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/pc/core/kelto_platformmaths.h"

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
    const f32 x = xPose.m_afRotation[0], y = xPose.m_afRotation[1], z = xPose.m_afRotation[2],
              w = xPose.m_afRotation[3];
    // The quaternion must have unit length, or the matrix would also scale. Matrices act on column
    // vectors, with the offset in column 3. A quarter turn about z (z = w = 0.7071) gives m[0][1]
    // = -1 and m[1][0] = 1, so the x axis turns onto y.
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
    // Built in a local, so the output may be one of the inputs. The product applies b first, then
    // a.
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
    // This clears the output before the input is read, so the two must be different objects.
    SetIdentity(rxOut);
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 3; ++c)
            rxOut.m[r][c] = xIn.m[c][r];
    // Uses the rotation already transposed above, so it has to come second. For a quarter turn
    // about z with offset (1, 0, 0) the inverse offset is (0, 1, 0).
    for (u32 r = 0; r < 3; ++r)
        rxOut.m[r][3] = -(rxOut.m[r][0] * xIn.m[0][3] + rxOut.m[r][1] * xIn.m[1][3] + rxOut.m[r][2] * xIn.m[2][3]);
}

} // namespace

void Kelto_Hierarchy_MarkerPoint::SetName(const char* szName)
{
    // Name and hash change together, since FindMarkerIndex compares the hash alone.
    m_xName = szName;
    m_uNameHash = Kelto_GetHashID(szName);
}

Kelto_Hierarchy_Skeleton::Kelto_Hierarchy_Skeleton() {}

Kelto_Hierarchy_Skeleton::~Kelto_Hierarchy_Skeleton()
{
    // The skeleton owns these meshes. This runs when the last skin sharing the skeleton lets go of
    // it.
    for (Kelto_CollisionMesh* pxMesh : m_apxBoneCollisionMeshes)
        delete pxMesh;
}

Kelto_Hierarchy::Kelto_Hierarchy() : m_pxSkeleton(std::make_shared<Kelto_Hierarchy_Skeleton>())
{
    // Until a level is set, its highest bone is the largest s32, meaning no limit; Initialise
    // lowers that to the last real bone.
    for (Kelto_Hierarchy_BoneLOD& xLOD : m_axBoneLODs)
    {
        xLOD.m_fDistance = DEFAULT_BONE_LOD_DISTANCE;
        xLOD.m_iHighestBone = 0x7FFFFFFF;
    }
}

Kelto_Hierarchy::~Kelto_Hierarchy()
{
    // With neither flag set the object is not this skin's to delete.
    if (m_uCollisionFlags & (COLLISION_FLAG_OWN_BOX | COLLISION_FLAG_MESH))
        delete m_pxCollisionObject;
    // A long chain is freed link by link, not by nested destructors.
    std::unique_ptr<Kelto_Hierarchy> pxNext = std::move(m_pxNextLOD);
    // The move empties the old link's next pointer before that link is deleted, so its own
    // destructor finds no chain to free and the depth stays at one.
    while (pxNext)
        pxNext = std::move(pxNext->m_pxNextLOD);
}

void Kelto_Hierarchy::SetName(const char* szName)
{
    m_xName = szName;
    m_uHashID = Kelto_GetHashID(szName);
}

// Works once per skeleton: a skeleton that already has bones, shared ones included, is refused
// with false and left unchanged, as is a negative bone count.
bool Kelto_Hierarchy::Initialise(u32 uNumberOfVertices, s32 iNumberOfBones)
{
    Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    KELTO_ASSERT(x.m_axRestPoseTransforms.empty() && x.m_axRestPoseInverseTransforms.empty(), "Already initialised");
    KELTO_ASSERT(x.m_aiParentBones.empty() && x.m_axRestPose.empty(), "Already initialised");
    if (!x.m_aiParentBones.empty() || !x.m_axRestPoseTransforms.empty() || iNumberOfBones < 0)
        return false;
    m_uNumberOfVertices = uNumberOfVertices;
    x.m_iNumberOfBones = iNumberOfBones;
    // Only the levels as they stand now are clamped: with 40 bones the default becomes 39.
    // SetBoneLOD does not clamp later values.
    for (Kelto_Hierarchy_BoneLOD& xLOD : m_axBoneLODs)
        if (xLOD.m_iHighestBone > iNumberOfBones - 1)
            xLOD.m_iHighestBone = iNumberOfBones - 1;
    const size_t uBones = (size_t)iNumberOfBones;
    // Every bone starts without a parent and with zeroed matrices. Parents and rest poses have to
    // be filled in before SetupBoneRestPoseTransforms gives the matrices meaning.
    x.m_aiParentBones.assign(uBones, -1);
    x.m_axRestPose.assign(uBones, Kelto_Hierarchy_RestPose{});
    x.m_axRestPoseTransforms.assign(uBones, Kelto_Hierarchy_Transform{});
    x.m_axRestPoseInverseTransforms.assign(uBones, Kelto_Hierarchy_Transform{});
    return true;
}

void Kelto_Hierarchy::SetupBoneRestPoseTransforms()
{
    Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    const size_t uBones = x.m_axRestPose.size();
    // Every table is indexed by bone below, so a short one ends the work before anything is
    // written.
    if (uBones == 0 || x.m_aiParentBones.size() < uBones || x.m_axRestPoseTransforms.size() < uBones ||
        x.m_axRestPoseInverseTransforms.size() < uBones)
        return;
    // Depth first from bone 0 with an explicit stack: each bone once, children in ascending
    // order, so a parent table with a cycle cannot loop.
    std::vector<bool> abDone(uBones, false);
    std::vector<size_t> auStack;
    auStack.push_back(0);
    // A bone is marked when it is pushed, not when it is popped, so it can't enter the stack
    // twice.
    abDone[0] = true;
    Kelto_Hierarchy_Transform xIdentity;
    SetIdentity(xIdentity);
    while (!auStack.empty())
    {
        const size_t uBone = auStack.back();
        auStack.pop_back();
        Kelto_Hierarchy_Transform xLocal;
        LocalTransform(x.m_axRestPose[uBone], xLocal);
        // A bone is pushed only while its parent is being handled, so the parent's matrix is
        // already final here. Bone 0 counts as the root whatever its table entry says.
        const Kelto_Hierarchy_Transform& xParent =
            uBone == 0 ? xIdentity : x.m_axRestPoseTransforms[(size_t)x.m_aiParentBones[uBone]];
        Multiply(xParent, xLocal, x.m_axRestPoseTransforms[uBone]);
        RigidInverse(x.m_axRestPoseTransforms[uBone], x.m_axRestPoseInverseTransforms[uBone]);
        // Runs from the last bone down to 1, because the stack hands back the latest push first:
        // children 2 and 5 are pushed as 5, 2 and handled as 2, 5. Bones with no parent chain to
        // bone 0 are not reached and keep the matrices they had.
        for (size_t u = uBones; u-- > 1;)
        {
            if (!abDone[u] && x.m_aiParentBones[u] == (s32)uBone)
            {
                abDone[u] = true;
                auStack.push_back(u);
            }
        }
    }
}

// Merges the per-bone section boxes into one box in skin space. It reads the rest pose matrices,
// so SetupBoneRestPoseTransforms must have run first.
void Kelto_Hierarchy::SetupBB()
{
    if (!m_bHasSectionBoundingBoxes)
    {
        KELTO_ASSERT(false, "Shouldn't be calling SetupBB() if section BB data hasn't been loaded/generated.");
        return;
    }
    const Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    Kelto_Bounding_Box xBox;
    bool bAny = false;
    const size_t uCount = std::min(m_axSectionBoundingBoxes.size(), x.m_axRestPoseTransforms.size());
    // Bone 0's section holds the vertices no bone claims; a skin with vertices has them in
    // the other sections.
    for (size_t u = m_uNumberOfVertices != 0 ? 1 : 0; u < uCount; ++u)
    {
        const Kelto_Hierarchy_SectionBoundingBox& xSection = m_axSectionBoundingBoxes[u];
        if (!(xSection.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID))
            continue;
        // A box marked valid but never set (the reader reports it) would turn into one that
        // covers the whole world.
        const Kelto_Bounding_Box& b = xSection.m_xBB;
        // Written as a negated test so that a box holding a NaN is skipped too: comparisons with
        // NaN are false.
        if (!(b.MinX <= b.MaxX && b.MinY <= b.MaxY && b.MinZ <= b.MaxZ))
            continue;
        const Kelto_Hierarchy_Transform& t = x.m_axRestPoseTransforms[u];
        const Kelto_Matrix_3x3 xRotation(t.m[0][0], t.m[0][1], t.m[0][2], t.m[1][0], t.m[1][1], t.m[1][2], t.m[2][0],
                                         t.m[2][1], t.m[2][2]);
        Kelto_Bounding_Box xTurned;
        // The section box is relative to its bone: turn it first, then shift it by the bone's
        // offset. The other order would turn the offset as well.
        xTurned.Transform(xSection.m_xBB, xRotation, false);
        xTurned += Kelto_Vector_3(t.m[0][3], t.m[1][3], t.m[2][3]);
        xBox.Enclose(xTurned);
        bAny = true;
    }
    // With no usable section the skin gets a zero box instead of one that was never set.
    if (!bAny)
        xBox.SetZero();
    m_xSkinBox = xBox;
    // Half the box diagonal, so the sphere around the box centre reaches its corners: a 3 by 4 by
    // 12 box has diagonal 13 and radius 6.5.
    m_fRadius = 0.5f * xBox.GetSize().Magnitude();
    // Repeated calls refresh the generated box in place, so pointers to it stay good. A mesh or a
    // box given through SetCollisionBox is left alone.
    if (!m_pxCollisionObject)
    {
        m_uCollisionFlags |= COLLISION_FLAG_OWN_BOX;
        m_pxCollisionObject = new Kelto_CollisionObject_Box(m_xSkinBox);
    }
    else if ((m_uCollisionFlags & COLLISION_FLAG_OWN_BOX) && !(m_uCollisionFlags & COLLISION_FLAG_EXPLICIT_BOX))
        static_cast<Kelto_CollisionObject_Box*>(m_pxCollisionObject)->SetBox(m_xSkinBox);
}

// Replaces whatever collision object the skin owned, so pointers to the old one end here. The
// explicit flag keeps a later SetupBB from overwriting this box.
void Kelto_Hierarchy::SetCollisionBox(const Kelto_Bounding_Box& xBox)
{
    if (m_uCollisionFlags & (COLLISION_FLAG_OWN_BOX | COLLISION_FLAG_MESH))
        delete m_pxCollisionObject;
    m_uCollisionFlags = (m_uCollisionFlags | COLLISION_FLAG_OWN_BOX | COLLISION_FLAG_EXPLICIT_BOX) & ~COLLISION_FLAG_MESH;
    m_pxCollisionObject = new Kelto_CollisionObject_Box(xBox);
}

// Takes ownership of the mesh. The box flags must be cleared with the change, because SetupBB
// casts to a box on their word and GetCollisionMesh casts to a mesh on the mesh flag.
void Kelto_Hierarchy::SetCollisionMesh(Kelto_CollisionMesh* pxMesh)
{
    if (m_uCollisionFlags & (COLLISION_FLAG_OWN_BOX | COLLISION_FLAG_MESH))
        delete m_pxCollisionObject;
    m_uCollisionFlags = (m_uCollisionFlags | COLLISION_FLAG_MESH) & ~(COLLISION_FLAG_OWN_BOX | COLLISION_FLAG_EXPLICIT_BOX);
    m_pxCollisionObject = pxMesh;
}

Kelto_CollisionMesh* Kelto_Hierarchy::GetCollisionMesh() const
{
    return (m_uCollisionFlags & COLLISION_FLAG_MESH) ? static_cast<Kelto_CollisionMesh*>(m_pxCollisionObject) : nullptr;
}

// Prefers the collision object's box, which can differ from the skin box when a mesh or an
// explicit box is set. Don't hold the reference across a change of collision object.
const Kelto_Bounding_Box& Kelto_Hierarchy::GetBoundingBox() const
{
    return m_pxCollisionObject ? m_pxCollisionObject->GetBoundingBox() : m_xSkinBox;
}

s32 Kelto_Hierarchy::GetParentBone(s32 iBone) const
{
    const Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    // Bone 0 gives -1 like any index out of range, so a climb through the parents ends there even
    // if the table names a parent for it.
    if (iBone <= 0 || iBone >= x.m_iNumberOfBones || (size_t)iBone >= x.m_aiParentBones.size())
        return -1;
    return x.m_aiParentBones[(size_t)iBone];
}

// Bones outside the table mirror to themselves. With the table 0, 2, 1 bones 1 and 2 swap, and
// bone 0 lies on the centre line.
s32 Kelto_Hierarchy::GetMirrorBone(s32 iBone) const
{
    const std::vector<s32>& aiMirror = m_pxSkeleton->m_aiBoneIndexTable;
    if (iBone < 0 || (size_t)iBone >= aiMirror.size())
        return iBone;
    // A table entry naming no bone of this skin mirrors nothing.
    const s32 iMirror = aiMirror[(size_t)iBone];
    return iMirror >= 0 && iMirror < m_pxSkeleton->m_iNumberOfBones ? iMirror : iBone;
}

// Reflects the transform across the x = 0 plane in place; handing it to the partner bone is left
// to the caller. A bone that has a partner, or a skin without a table, skips the ancestor check.
void Kelto_Hierarchy::MirrorBoneTransform(s32 iBone, bool, Kelto_Quat& rxRotation, Kelto_Vector_3& rxPosition) const
{
    if (!m_pxSkeleton->m_aiBoneIndexTable.empty() && GetMirrorBone(iBone) == iBone)
    {
        // A centre-line bone under an off-centre ancestor keeps its transform. The walk is
        // bounded by the bone count, whatever the parent table holds.
        s32 iAncestor = GetParentBone(iBone);
        for (s32 iSteps = 0; iAncestor > 0 && iSteps < m_pxSkeleton->m_iNumberOfBones; ++iSteps)
        {
            // With the table 0, 2, 1, 3 and bone 3 under bone 1, bone 3 mirrors to itself but bone
            // 1 does not, so bone 3 returns unchanged.
            if (GetMirrorBone(iAncestor) != iAncestor)
                return;
            iAncestor = GetParentBone(iAncestor);
        }
    }
    // A reflection in x keeps the x part of a rotation axis and reverses the turn about y and z:
    // 30 degrees about y becomes -30, and position (2, 1, 0) becomes (-2, 1, 0).
    rxRotation.y = -rxRotation.y;
    rxRotation.z = -rxRotation.z;
    rxPosition.x = -rxPosition.x;
}

// The first marker with the hash wins. Without a match the index is left as it was.
bool Kelto_Hierarchy::FindMarkerIndex(u32 uMarkerHash, s32& riIndex) const
{
    const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = m_pxSkeleton->m_axMarkerPoints;
    for (size_t u = 0; u < axMarkers.size(); ++u)
    {
        if (axMarkers[u].m_uNameHash == uMarkerHash)
        {
            riIndex = (s32)u;
            return true;
        }
    }
    return false;
}

// Gives the marker in skin space at the rest pose. Either output may be null, and neither is
// written when the marker is unknown.
bool Kelto_Hierarchy::GetMarkerPointRestTransform(u32 uMarkerHash, Kelto_Vector_3* pxPosition,
                                                  Kelto_Matrix_3x3* pxOrientation) const
{
    s32 iIndex = -1;
    if (!FindMarkerIndex(uMarkerHash, iIndex))
        return false;
    const Kelto_Hierarchy_Skeleton& x = *m_pxSkeleton;
    const Kelto_Hierarchy_MarkerPoint& xMarker = x.m_axMarkerPoints[(size_t)iIndex];
    const f32* o = xMarker.m_afOrientation;
    const Kelto_Matrix_3x3 xMarkerOrientation(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
    const Kelto_Vector_3 xMarkerPosition(xMarker.m_afPosition[0], xMarker.m_afPosition[1], xMarker.m_afPosition[2]);
    // A marker without a valid bone is taken to be in skin space already.
    if (xMarker.m_iBoneIndex < 0 || (size_t)xMarker.m_iBoneIndex >= x.m_axRestPoseTransforms.size())
    {
        if (pxPosition)
            *pxPosition = xMarkerPosition;
        if (pxOrientation)
            *pxOrientation = xMarkerOrientation;
        return true;
    }
    const Kelto_Hierarchy_Transform& t = x.m_axRestPoseTransforms[(size_t)xMarker.m_iBoneIndex];
    if (pxPosition)
    {
        // Turns the point, then adds the bone's offset: (1, 0, 0) on a bone turned a quarter about
        // z at (0, 0, 5) ends at (0, 1, 5).
        const Kelto_Vector_3& p = xMarkerPosition;
        *pxPosition = Kelto_Vector_3(t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][2] * p.z + t.m[0][3],
                                     t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][2] * p.z + t.m[1][3],
                                     t.m[2][0] * p.x + t.m[2][1] * p.y + t.m[2][2] * p.z + t.m[2][3]);
    }
    if (pxOrientation)
    {
        const Kelto_Matrix_3x3 xRotation(t.m[0][0], t.m[0][1], t.m[0][2], t.m[1][0], t.m[1][1], t.m[1][2], t.m[2][0],
                                         t.m[2][1], t.m[2][2]);
        *pxOrientation = xRotation * xMarkerOrientation;
    }
    return true;
}

const Kelto_Hierarchy_BoneLOD& Kelto_Hierarchy::GetBoneLOD(u32 uLODIndex) const
{
    if (uLODIndex >= KELTO_NUM_BONE_LOD_LEVELS)
    {
        KELTO_ASSERTF(false, "Invalid LOD index %d", (s32)uLODIndex);
        // A reference has to be returned, so a bad index falls back to level 0.
        return m_axBoneLODs[0];
    }
    return m_axBoneLODs[uLODIndex];
}

void Kelto_Hierarchy::SetBoneLOD(u32 uLODIndex, const Kelto_Hierarchy_BoneLOD& xLOD)
{
    if (uLODIndex >= KELTO_NUM_BONE_LOD_LEVELS)
    {
        KELTO_ASSERTF(false, "Invalid LOD index %d", (s32)uLODIndex);
        return;
    }
    m_axBoneLODs[uLODIndex] = xLOD;
}

// The levels must be in ascending distance, since the search stops at the first one not reached.
// With levels at 10 and 20 whose highest bones are 30 and 12, distance 15 gives 30. Distance 5
// gives the largest s32, so a caller has to cap the result to its bone count.
s32 Kelto_Hierarchy::GetLastBoneForDistance(f32 fDistance) const
{
    s32 iLast = 0x7FFFFFFF;
    for (const Kelto_Hierarchy_BoneLOD& xLOD : m_axBoneLODs)
    {
        if (!(fDistance >= xLOD.m_fDistance))
            break;
        iLast = xLOD.m_iHighestBone;
    }
    return iLast;
}

// The definitions must be sorted by sound ID, as both searches are binary. The pointer leads into
// the vector and lasts only until that changes.
const Kelto_Hierarchy_SoundDefinition* Kelto_Hierarchy_FindSoundDefn(
    const std::vector<Kelto_Hierarchy_SoundDefinition>& axDefinitions, s32 iKey)
{
    const auto xLow = std::lower_bound(axDefinitions.begin(), axDefinitions.end(), iKey,
                                       [](const Kelto_Hierarchy_SoundDefinition& x, s32 i) { return x.m_iSoundID < i; });
    if (xLow == axDefinitions.end() || xLow->m_iSoundID != iKey)
        return nullptr;
    const auto xHigh = std::upper_bound(xLow, axDefinitions.end(), iKey,
                                        [](s32 i, const Kelto_Hierarchy_SoundDefinition& x) { return i < x.m_iSoundID; });
    // Equal IDs are variants, one of which is picked at random. For IDs 3, 7, 7, 7, 9 and key 7
    // the run starts at index 1 and has length 3, so index 1, 2 or 3 is returned. A single match
    // draws no random number.
    const u32 uRun = (u32)(xHigh - xLow);
    if (uRun == 1)
        return &*xLow;
    return &*(xLow + (std::ptrdiff_t)(Kelto_Random::GetIntU() % uRun));
}

const Kelto_Hierarchy_SoundDefinition* Kelto_Hierarchy::FindSoundDefn(s32 iKey) const
{
    return Kelto_Hierarchy_FindSoundDefn(m_axSoundDefinitions, iKey);
}

// Shares the root's skeleton instead of duplicating it, so a later change through either skin
// shows in both. The skeleton held before is released.
void Kelto_Hierarchy::CopySkeleton(const Kelto_Hierarchy& xRoot)
{
    m_pxSkeleton = xRoot.m_pxSkeleton;
    // Takes over bit 0 alone and keeps the other flags: 6 with a root word of 1 becomes 7.
    m_uFlagWord = (m_uFlagWord & ~1u) | (xRoot.m_uFlagWord & 1u);
    m_fCullDistance = xRoot.m_fCullDistance;
}

// The chain takes ownership of the new skin, which must not be null; the link back is a plain
// pointer. Append in ascending switch distance, as GetLODSkin stops at the first skin not yet
// reached.
void Kelto_Hierarchy::AppendLOD(Kelto_Hierarchy* pxLOD)
{
    Kelto_Hierarchy* pxLast = this;
    while (pxLast->m_pxNextLOD)
        pxLast = pxLast->m_pxNextLOD.get();
    pxLast->m_pxNextLOD.reset(pxLOD);
    pxLOD->m_pxPreviousLOD = pxLast;
}

const Kelto_Hierarchy* Kelto_Hierarchy::GetLODSkin(f32 fDistance) const
{
    // A capture renders the same frame many times: every pass must draw the same meshes, and under the
    // full-detail override the most detailed ones.
    if (Kelto_Screenshot_System::IsTakingScreenshot() || Kelto_Screenshot_System::IsFullDetailForced())
        return this;
    // A local player's camera zoom would scale the distance; the dedicated server has no local player,
    // so its camera is nobody's view and the zoom is 1.
    const f32 fScaled = fDistance;
    // A cull distance of 0 or less means the skin is never culled. Exactly at the distance it is
    // still drawn; beyond it the caller gets null.
    if (m_fCullDistance > 0.0f && m_fCullDistance < fScaled)
        return nullptr;
    const Kelto_Hierarchy* pxSkin = this;
    // Moves on while the next skin's switch distance has been reached. With the next skins at 50
    // and 100, distance 49 stays here, 50 gives the first of them and 120 the second.
    while (pxSkin->m_pxNextLOD && !(fScaled < pxSkin->m_pxNextLOD->m_fLODSwitchDistance))
        pxSkin = pxSkin->m_pxNextLOD.get();
    return pxSkin;
}

// Counts from this skin, where 0 is the skin itself. An index past the end gives the last skin, so
// the result is not null.
const Kelto_Hierarchy* Kelto_Hierarchy::GetLODSkinByIndex(u32 uIndex) const
{
    const Kelto_Hierarchy* pxSkin = this;
    for (u32 u = 0; u < uIndex && pxSkin->m_pxNextLOD; ++u)
        pxSkin = pxSkin->m_pxNextLOD.get();
    return pxSkin;
}

// The output parameter is not written, so callers must go by the returned count.
u32 Kelto_Hierarchy::GetRenderPrimitives(u32, void**, bool) const
{
    // The platform's render primitives: a server that draws nothing has none.
    return 0;
}
