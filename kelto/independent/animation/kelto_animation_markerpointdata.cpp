/*
 * Turns a marker hash ID into a position and orientation by carrying the marker's offset up the
 * bones of the current pose, and keeps the result in a hash table. Resolve does the walk; Refresh
 * and GetTransform wrap it with a version check, resolving again when the bone data version stored
 * with an entry differs from the controller data's. GetTransformFromPose bypasses the table.
 * Entries stay in the animation's own frame unless the pose is world-space, and the placement is
 * applied on output. Refresh brings the bone data up to date first; GetTransform takes the pose as
 * it finds it.
 */
#include "kelto/independent/animation/kelto_animation_markerpointdata.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_Animation_MarkerPointData::Kelto_Animation_MarkerPointData() : m_xCachedMarkerPoints(8), m_uResolveCount(0)
{
}

Kelto_Animation_MarkerPointData::~Kelto_Animation_MarkerPointData()
{
    m_xCachedMarkerPoints.Clear();
}

namespace
{
void WriteTransform(const Kelto_Animation_CachedMarkerPoint& rxEntry, Kelto_Vector_3* pxPosition,
                    Kelto_Matrix_3x3* pxOrientation, const Kelto_Animation& xAnimation, bool bWorldSpace)
{
    Kelto_Vector_3 P = rxEntry.m_xPosition;
    Kelto_Quat Q = rxEntry.m_xOrientation;
    // An entry already in world space must not get the placement a second time. With bWorldSpace
    // false the entry is handed out in whichever frame it was resolved.
    if (bWorldSpace && !rxEntry.m_bWorldSpace)
    {
        // Rotation comes before translation: a marker at (1,0,0) on an animation at (10,0,0)
        // turned half round the z axis ends at (9,0,0).
        P = xAnimation.GetOrientationQuat().RotateVector(P) + xAnimation.GetPosition();
        Q = xAnimation.GetOrientationQuat() * Q;
    }
    if (pxPosition)
        *pxPosition = P;
    if (pxOrientation)
        Q.ToMatrix(*pxOrientation);
}
} // namespace

void Kelto_Animation_MarkerPointData::Clear()
{
    m_xCachedMarkerPoints.Clear();
}

bool Kelto_Animation_MarkerPointData::Resolve(const Kelto_Animation& xAnimation, u32 uMarkerHashID,
                                              Kelto_Animation_CachedMarkerPoint& rxEntry)
{
    // Slot 0 must hold a skin, even if another slot's skin has the marker.
    if (!xAnimation.GetSkin(0))
        return false;
    const Kelto_Hierarchy* pxSkin = nullptr;
    s32 iMarkerIndex = -1;
    // The lowest slot that knows the hash wins, so a marker present in two skins always comes from
    // the earlier one.
    for (u32 uSlot = 0; uSlot < KELTO_ANIMATION_SKIN_COUNT && !pxSkin; ++uSlot)
    {
        const Kelto_Hierarchy* pxCandidate = xAnimation.GetSkin(uSlot);
        if (pxCandidate && Kelto_Animation::FindMarkerPointIndex(*pxCandidate, uMarkerHashID, iMarkerIndex))
            pxSkin = pxCandidate;
    }
    if (!pxSkin)
        return false;
    // Counted only after a skin with the marker is found; failed lookups do not show in
    // GetResolveCount.
    ++m_uResolveCount;
    const Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    const Kelto_Hierarchy_MarkerPoint& xMarker = xSkeleton.m_axMarkerPoints[static_cast<u32>(iMarkerIndex)];
    const f32* o = xMarker.m_afOrientation;
    Kelto_Vector_3 P(xMarker.m_afPosition[0], xMarker.m_afPosition[1], xMarker.m_afPosition[2]);
    Kelto_Quat Q(Kelto_Matrix_3x3(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]));

    const Kelto_Hierarchy_Tween* pxTweenStorage = xAnimation.GetPose();
    s32 iBoneIndex = xMarker.m_iBoneIndex;
    // Without a pose the limit is 0, so every bone index from 0 up is turned into -1 below. The
    // walk is then skipped and the marker keeps its raw offset, but the call still succeeds.
    const s32 iPosed = pxTweenStorage ? static_cast<s32>(xAnimation.GetPosedBoneCount()) : 0;
    if (iBoneIndex >= iPosed)
    {
        KELTO_ASSERTF(iBoneIndex < iPosed, "Bad bone index for marker point '%s' on skin '%s'.",
                      xMarker.m_xName.GetString(), pxSkin->GetName().GetString());
        iBoneIndex = -1;
    }
    bool bApplied = false;
    const bool bWorldSpacePose = pxTweenStorage && pxTweenStorage->IsPositionDataInWorldspace();
    // Applies the marker's bone, then each ancestor up to and including bone 0: a marker on bone 5
    // with parents 2 and 0 takes bones 5, 2 and 0. In a world-space pose each bone already
    // includes its ancestors, so the walk ends after the first.
    while (iBoneIndex >= 0)
    {
        const Kelto_Hierarchy_Tween_Bone& xBone = pxTweenStorage->GetBone(static_cast<u32>(iBoneIndex));
        P = xBone.m_xRotation.RotateVector(P) + xBone.m_xPosition;
        Q = xBone.m_xRotation * Q;
        bApplied = true;
        if (bWorldSpacePose || iBoneIndex == 0)
            break;
        const s32 iParentIndex = static_cast<u32>(iBoneIndex) < xSkeleton.m_aiParentBones.size()
                                     ? xSkeleton.m_aiParentBones[static_cast<u32>(iBoneIndex)]
                                     : -1;
        // A parent that does not precede its child would walk forever or out of the pose.
        if (iParentIndex < 0 || iParentIndex >= iBoneIndex)
        {
            KELTO_ASSERT(iParentIndex >= 0 && iParentIndex < iBoneIndex, "iParentIndex >= 0 && iParentIndex < i");
            break;
        }
        iBoneIndex = iParentIndex;
    }
    rxEntry.m_xOrientation = Q;
    rxEntry.m_xPosition = P;
    // A marker that met no bone still holds its raw offset even when the pose is world-space.
    // Marking it as world-space would make WriteTransform leave out the animation's placement.
    rxEntry.m_bWorldSpace = bWorldSpacePose && bApplied;
    return true;
}

void Kelto_Animation_MarkerPointData::Refresh(Kelto_Animation* pxAnimation, u32 uMarkerHashID)
{
    if (!pxAnimation)
        return;
    Kelto_Animation_ControllerData& xData = pxAnimation->GetControllerData();
    // Must run before the version is read, so that the stamp belongs to the pose Resolve reads.
    xData.RefreshBoneData(*pxAnimation, 0);
    const u32 uVersion = xData.GetBoneDataVersion();
    Kelto_Animation_CachedMarkerPoint* pxEntry = m_xCachedMarkerPoints.Find(uMarkerHashID);
    if (!pxEntry)
    {
        Kelto_Animation_CachedMarkerPoint xEntry;
        // A marker that cannot be resolved leaves no entry behind, so it is searched for again at
        // the next call.
        if (Resolve(*pxAnimation, uMarkerHashID, xEntry))
        {
            xEntry.m_uBoneDataVersion = uVersion;
            m_xCachedMarkerPoints.Insert(uMarkerHashID, xEntry);
        }
        return;
    }
    if (pxEntry->m_uBoneDataVersion == uVersion)
        return;
    // Resolving straight into the stored entry is possible because Resolve never touches the table
    // and writes its result only once it is sure to succeed.
    if (Resolve(*pxAnimation, uMarkerHashID, *pxEntry))
    {
        pxEntry->m_uBoneDataVersion = uVersion;
        return;
    }
    KELTO_ASSERTF(false, "Cached marker point %08x no longer exists!\n", uMarkerHashID);
    // The hash was found earlier but no skin offers it now; dropping the entry makes IsCached
    // report that.
    m_xCachedMarkerPoints.Remove(uMarkerHashID);
}

bool Kelto_Animation_MarkerPointData::GetTransform(u32 uMarkerHashID, Kelto_Vector_3* pxPosition,
                                                   Kelto_Matrix_3x3* pxOrientation, const Kelto_Animation* pxAnimation,
                                                   bool bWorldSpace)
{
    if (!pxAnimation)
    {
        KELTO_ASSERT((!bWorldSpace || pxAnimation), "Unable to get worldspace marker point without parent anim!\n");
        return false;
    }
    const u32 uVersion = pxAnimation->GetControllerData().GetBoneDataVersion();
    Kelto_Animation_CachedMarkerPoint* pxEntry = m_xCachedMarkerPoints.Find(uMarkerHashID);
    if (pxEntry)
    {
        // Any other version is stale: the versions go back to 0 when the cached data is
        // invalidated, and an entry made before that must not survive it.
        if (pxEntry->m_uBoneDataVersion != uVersion)
        {
            if (!Resolve(*pxAnimation, uMarkerHashID, *pxEntry))
            {
                KELTO_ASSERTF(false, "Cached marker point %08x no longer exists!\n", uMarkerHashID);
                m_xCachedMarkerPoints.Remove(uMarkerHashID);
                return false;
            }
            pxEntry->m_uBoneDataVersion = uVersion;
        }
    }
    else
    {
        Kelto_Animation_CachedMarkerPoint xEntry;
        if (!Resolve(*pxAnimation, uMarkerHashID, xEntry))
            return false;
        xEntry.m_uBoneDataVersion = uVersion;
        if (!m_xCachedMarkerPoints.Insert(uMarkerHashID, xEntry))
            return false;
        // The table holds its own entry, so it is looked up again and both branches leave pxEntry
        // pointing into the table.
        pxEntry = m_xCachedMarkerPoints.Find(uMarkerHashID);
        if (!pxEntry)
            return false;
    }
    WriteTransform(*pxEntry, pxPosition, pxOrientation, *pxAnimation, bWorldSpace);
    return true;
}

bool Kelto_Animation_MarkerPointData::GetTransformFromPose(u32 uMarkerHashID, Kelto_Vector_3* pxPosition,
                                                           Kelto_Matrix_3x3* pxOrientation,
                                                           const Kelto_Animation& xAnimation, bool bWorldSpace)
{
    // A local entry keeps the table unchanged, though the resolve still raises the count that
    // GetResolveCount returns.
    Kelto_Animation_CachedMarkerPoint xEntry;
    if (!Resolve(xAnimation, uMarkerHashID, xEntry))
        return false;
    WriteTransform(xEntry, pxPosition, pxOrientation, xAnimation, bWorldSpace);
    return true;
}
