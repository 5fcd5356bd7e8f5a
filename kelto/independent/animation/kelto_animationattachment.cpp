/*
 * Hangs things on the markers and bones of a Kelto_Animation: child animations, pivoting children
 * and container parts. An animation's attachments form a singly linked list, which linking pushes
 * onto and unlinking walks. UpdateTransform turns bone data into a cached position and
 * orientation, stamped with the parent's bone data version; the world and model getters compare
 * that stamp and ask the parent for a refresh when it is out of date. The child-carrying kinds
 * then push the resulting world pose into their child. Link before asking for a transform, and
 * remember that a failed link or an unlink can destroy the attachment.
 */
#include "kelto/independent/animation/kelto_animationattachment.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_system.h"

namespace
{
// Starting value of m_uLastUpdateFrame. A frame counter would need some four billion frames to
// reach it, so the first Update of a new or copied attachment is not mistaken for a repeat within
// the same frame.
const u32 ATTACHMENT_NO_FRAME = 0xFFFFFFFEu;

Kelto_Matrix_3x3 AttachmentMatrixOf(const Kelto_Quat& q)
{
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

// Takes its argument by value because Invert works in place; the parent's own quaternion must not
// be changed by a getter.
Kelto_Quat AttachmentConjugate(Kelto_Quat q)
{
    q.Invert();
    return q;
}
} // namespace

// ---------------------------------------------------------------------------
// Base

Kelto_AnimationAttachment::Kelto_AnimationAttachment()
    : m_pxParentAnimation(nullptr),
      m_pxNext(nullptr),
      m_iMarkerIndex(-1),
      m_iSkinIndex(0),
      m_xOffsetPosition(0.0f, 0.0f, 0.0f),
      m_xOffsetOrientation(Kelto_Maths::IdentityQuat),
      m_iID(0),
      m_xCachedPosition(0.0f, 0.0f, 0.0f),
      m_xCachedOrientation(Kelto_Maths::IdentityQuat),
      m_iBoneDataVersion(STALE_VERSION),
      m_uLastUpdateFrame(ATTACHMENT_NO_FRAME),
      m_uFlags(0),
      m_uRenderFlagsOn(0),
      m_uRenderFlagsOff(0)
{
}

// Copies the placement but not the links: the copy belongs to no list until FinishClone or a link
// call sets its parent. The cached pose is carried over because a fixed position or orientation
// lives only in the cache, while the stale version makes the unfixed parts be worked out again.
Kelto_AnimationAttachment::Kelto_AnimationAttachment(const Kelto_AnimationAttachment& xSource)
    : m_pxParentAnimation(nullptr),
      m_pxNext(nullptr),
      m_iMarkerIndex(xSource.m_iMarkerIndex),
      m_iSkinIndex(xSource.m_iSkinIndex),
      m_xOffsetPosition(xSource.m_xOffsetPosition),
      m_xOffsetOrientation(xSource.m_xOffsetOrientation),
      m_iID(xSource.m_iID),
      m_xCachedPosition(xSource.m_xCachedPosition),
      m_xCachedOrientation(xSource.m_xCachedOrientation),
      m_iBoneDataVersion(STALE_VERSION),
      m_uLastUpdateFrame(ATTACHMENT_NO_FRAME),
      // The kind sets line of sight again.
      m_uFlags(xSource.m_uFlags & ~FLAG_LINE_OF_SIGHT_TESTED),
      m_uRenderFlagsOn(xSource.m_uRenderFlagsOn),
      m_uRenderFlagsOff(xSource.m_uRenderFlagsOff)
{
}

Kelto_AnimationAttachment::~Kelto_AnimationAttachment() {}

// Adds at the head, so the list runs from the newest link to the oldest. The old head has to be
// saved in m_pxNext before it is replaced, or the rest of the list would be lost. Callers first
// check that the attachment has no parent, since pushing an entry that is already listed would
// corrupt the chain.
void Kelto_AnimationAttachment::PushOnto(Kelto_Animation* pxParent)
{
    m_pxParentAnimation = pxParent;
    m_pxNext = pxParent->GetFirstAttachment();
    pxParent->SetFirstAttachment(this);
}

// Looks for the marker on the parent's own skins, lowest slot first, and then depth first through
// the animations that the parent's attachments carry. The attachment may therefore end up on a
// deeper animation than the one passed in. When the search fails and bDeleteWithParent is true the
// attachment destroys itself, so after a false result the caller must not assume that it still
// exists. The two early refusals return before that point and leave it alive.
bool Kelto_AnimationAttachment::LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash,
                                                bool bDeleteWithParent)
{
    if (!pxParentAnimation)
    {
        KELTO_ASSERT(pxParentAnimation, "pxParentAnimation is NULL");
        return false;
    }
    KELTO_ASSERT(uMarkerHash != KELTO_HASH_ID_UNSET, "uMarkerHash!=KELTO_HASH_ID_UNSET");
    if (m_pxParentAnimation)
    {
        KELTO_ASSERT(!m_pxParentAnimation, "Attachment already linked to an animation");
        return false;
    }
    for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
    {
        const Kelto_Hierarchy* pxSkin = pxParentAnimation->GetSkin(u);
        s32 iIndex = -1;
        if (!pxSkin || !Kelto_Animation::FindMarkerPointIndex(*pxSkin, uMarkerHash, iIndex))
            continue;
        // A stamp left from an earlier parent could happen to equal this parent's version, and the
        // old pose would then pass as current.
        InvalidateTransform();
        m_iMarkerIndex = iIndex;
        m_iSkinIndex = static_cast<s32>(u);
        SetDeleteWithParent(bDeleteWithParent);
        PushOnto(pxParentAnimation);
        return true;
    }
    for (Kelto_AnimationAttachment* pxOther = pxParentAnimation->GetFirstAttachment(); pxOther;
         pxOther = pxOther->GetNext())
    {
        Kelto_Animation* pxCarried = pxOther->GetAnimation();
        // An attachment that reports the parent itself would send the search back into the same
        // list without end.
        if (!pxCarried || pxCarried == pxParentAnimation)
            continue;
        // Passing false keeps a failed branch from deleting this object while the loop still has
        // other branches to try. The real flag is set once a branch succeeds.
        if (LinkToAnimation(pxCarried, uMarkerHash, false))
        {
            SetDeleteWithParent(bDeleteWithParent);
            return true;
        }
    }
    // Nothing may touch a member after this delete; the function only returns a constant.
    if (bDeleteWithParent)
        delete this;
    return false;
}

// A null name becomes the unset hash, on which the hash overload asserts.
bool Kelto_AnimationAttachment::LinkToAnimation(Kelto_Animation* pxParentAnimation, const char* pszMarkerName,
                                                bool bDeleteWithParent)
{
    KELTO_ASSERT(pszMarkerName, "pszMarkerName");
    return LinkToAnimation(pxParentAnimation, pszMarkerName ? Kelto_GetHashID(pszMarkerName) : KELTO_HASH_ID_UNSET,
                           bDeleteWithParent);
}

// Removes this entry from the parent's list and needs m_pxParentAnimation to be set. The list has
// no back links, so the walk remembers the entry before: to take B out of A, B, C it stops with
// pxPrevious at A and points A at C. If the entry is not found both links stay as they were, and
// Unlink reads that as failure.
void Kelto_AnimationAttachment::DetachFromParent()
{
    Kelto_Animation* pxParent = m_pxParentAnimation;
    Kelto_AnimationAttachment* pxPrevious = nullptr;
    Kelto_AnimationAttachment* pxEntry = pxParent->GetFirstAttachment();
    while (pxEntry && pxEntry != this)
    {
        pxPrevious = pxEntry;
        pxEntry = pxEntry->GetNext();
    }
    if (!pxEntry)
    {
        KELTO_ASSERT(false, "Failed to find attachment in parent attachment list");
        return;
    }
    if (pxPrevious)
        pxPrevious->m_pxNext = m_pxNext;
    else
        pxParent->SetFirstAttachment(m_pxNext);
    m_pxParentAnimation = nullptr;
    m_pxNext = nullptr;
}

// May destroy the attachment, so callers must not use it afterwards unless they know that its
// delete flag is clear.
void Kelto_AnimationAttachment::Unlink()
{
    if (!m_pxParentAnimation)
    {
        KELTO_ASSERT(false, "Unlinking attachment that has yet to be linked");
        return;
    }
    DetachFromParent();
    // DetachFromParent clears the parent pointer only on success. Testing it here prevents
    // deletion of an attachment whose removal from the list could not be confirmed.
    if (!m_pxParentAnimation && IsDeleteWithParent())
        delete this;
}

// The unlink half keeps the object alive by lowering its delete flag for the call. The link half
// then follows bDeleteWithParent like any other link, which includes destroying the attachment
// when the marker is not found.
bool Kelto_AnimationAttachment::Relink(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent)
{
    // Moving never destroys the attachment, whatever its flag says.
    if (m_pxParentAnimation)
    {
        const bool bDelete = IsDeleteWithParent();
        SetDeleteWithParent(false);
        Unlink();
        // Put back so that a link refused early, for a null parent, leaves the flag as it was
        // before the move.
        SetDeleteWithParent(bDelete);
    }
    return LinkToAnimation(pxParentAnimation, uMarkerHash, bDeleteWithParent);
}

bool Kelto_AnimationAttachment::Relink(Kelto_Animation* pxParentAnimation, const char* pszMarkerName,
                                       bool bDeleteWithParent)
{
    KELTO_ASSERT(pszMarkerName, "pszMarkerName");
    return Relink(pxParentAnimation, pszMarkerName ? Kelto_GetHashID(pszMarkerName) : KELTO_HASH_ID_UNSET,
                  bDeleteWithParent);
}

// This kind stores no bone offset, so it refuses without changing any state. Bone-relative kinds
// supply their own version.
bool Kelto_AnimationAttachment::LinkToBone(Kelto_Animation*, const Kelto_Vector_3&, const Kelto_Quat&, s32, bool)
{
    return false;
}

// Goes through the marker to the bone that carries it. The result is -1 when there is no parent,
// no skin or no valid marker index; a marker that hangs from the model itself also yields a
// negative index, so a negative result does not prove that the link is missing.
s32 Kelto_AnimationAttachment::GetBoneIndex()
{
    const Kelto_Hierarchy* pxSkin =
        m_pxParentAnimation && m_iSkinIndex >= 0 ? m_pxParentAnimation->GetSkin(static_cast<u32>(m_iSkinIndex))
                                                 : nullptr;
    if (!pxSkin || m_iMarkerIndex < 0 ||
        static_cast<std::size_t>(m_iMarkerIndex) >= pxSkin->GetSkeleton().m_axMarkerPoints.size())
        return -1;
    return pxSkin->GetSkeleton().m_axMarkerPoints[static_cast<std::size_t>(m_iMarkerIndex)].m_iBoneIndex;
}

void Kelto_AnimationAttachment::SetID(s32 iID)
{
    KELTO_ASSERT(INVALID_ID != iID, "INVALID_ID != iID");
    m_iID = iID;
}

// True forces destruction. False does not prevent it: the flag set when linking still decides, so
// an attachment linked with bDeleteWithParent is destroyed either way.
void Kelto_AnimationAttachment::Detach(bool bDestroy)
{
    if (bDestroy)
        SetDeleteWithParent(true);
    Unlink();
}

// The offset is expressed in the marker's own frame and is composed in UpdateMarkerTransform. A
// bone-relative attachment linked straight to a bone uses its separate bone offset instead.
void Kelto_AnimationAttachment::SetOffset(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation)
{
    m_xOffsetPosition = xPosition;
    m_xOffsetOrientation = xRotation;
    SetFlag(FLAG_HAS_OFFSET, true);
}

// The cache itself holds the fixed value; the flag stops StoreTransform from overwriting it and
// makes the getters read it as world space. Invalidating makes the next getter go through a
// refresh.
void Kelto_AnimationAttachment::SetFixedOrientation(const Kelto_Quat& xOrientation)
{
    m_xCachedOrientation = xOrientation;
    InvalidateTransform();
    SetFlag(FLAG_FIXED_ORIENTATION, true);
}

void Kelto_AnimationAttachment::SetFixedOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Quat q;
    q.FromMatrix(xOrientation);
    SetFixedOrientation(q);
}

void Kelto_AnimationAttachment::SetFixedPosition(const Kelto_Vector_3& xPosition)
{
    m_xCachedPosition = xPosition;
    InvalidateTransform();
    SetFlag(FLAG_FIXED_POSITION, true);
}

// Until now the cache held the fixed value, so it must be invalidated for the orientation to be
// taken from the bones again. When nothing was fixed the early return keeps a good cache.
void Kelto_AnimationAttachment::ClearFixedOrientation()
{
    if (!(m_uFlags & FLAG_FIXED_ORIENTATION))
        return;
    SetFlag(FLAG_FIXED_ORIENTATION, false);
    InvalidateTransform();
}

void Kelto_AnimationAttachment::ClearFixedPosition()
{
    if (!(m_uFlags & FLAG_FIXED_POSITION))
        return;
    SetFlag(FLAG_FIXED_POSITION, false);
    InvalidateTransform();
}

// The stale marker is tested on its own because the parent's version, cast to a signed value,
// could equal it; comparing the two numbers alone would then accept an invalidated cache.
bool Kelto_AnimationAttachment::IsTransformValid() const
{
    return m_pxParentAnimation && m_iBoneDataVersion != STALE_VERSION &&
           m_iBoneDataVersion == static_cast<s32>(m_pxParentAnimation->GetBoneDataVersion());
}

// Composes marker, bone and offset into one pose and caches it. For example, with no rotations, a
// bone at (10, 0, 0), a marker at (0, 2, 0) and an offset of (0, 0, 1) give (10, 2, 0) and then
// (10, 2, 1). On failure the cache and its stamp stay untouched, so the getters go on treating an
// outdated pose as outdated.
bool Kelto_AnimationAttachment::UpdateMarkerTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                      const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!pxSkin)
    {
        KELTO_ASSERTF(false, "Attachment %d on a NULL skin!", (int)m_iID);
        return false;
    }
    const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
    // The index was found on one particular skin. It is checked again because it has a meaning
    // only for that skin's marker list.
    if (m_iMarkerIndex < 0 || static_cast<std::size_t>(m_iMarkerIndex) >= axMarkers.size())
    {
        KELTO_ASSERTF(false, "Attachment %d on skin %s has marker point index %d - should belong to [0, %d)!",
                      (int)m_iID, pxSkin->GetName().GetString(), (int)m_iMarkerIndex, (int)axMarkers.size());
        return false;
    }
    const Kelto_Hierarchy_MarkerPoint& xMarker = axMarkers[static_cast<std::size_t>(m_iMarkerIndex)];
    const f32* o = xMarker.m_afOrientation;
    const Kelto_Matrix_3x3 xMarkerMatrix(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
    Kelto_Vector_3 p(xMarker.m_afPosition[0], xMarker.m_afPosition[1], xMarker.m_afPosition[2]);
    const s32 iBone = xMarker.m_iBoneIndex;
    // A bone past the 128 the parent supplies cannot be read: the marker then hangs from the model.
    const bool bHasBone = iBone >= 0 && pxBones && iBone < static_cast<s32>(Kelto_Animation_BoneWorkspace::SIZE) &&
                          iBone < pxSkin->GetNumberOfBones();
    // A negative bone index is legitimate and means a marker fixed to the model; only an index
    // that is set but cannot be read trips the assert.
    KELTO_ASSERT(iBone < 0 || bHasBone, "Marker point bone out of range");
    // Stays false when no bone is applied: the marker's own data is then in model space, even if
    // the bones were supplied in world space.
    bool bWorld = false;
    Kelto_Quat xBoneRotation = Kelto_Maths::IdentityQuat;
    if (bHasBone)
    {
        xBoneRotation = pxBones[iBone].m_xRotation;
        // The marker position is relative to its bone, so it is turned by the bone before the
        // bone's position is added.
        p = pxBones[iBone].m_xPosition + xBoneRotation.RotateVector(p);
        bWorld = bWorldSpace;
    }
    Kelto_Quat q;
    q.FromMatrix(xMarkerMatrix);
    if (bHasBone)
        q = xBoneRotation * q;
    // With a fixed orientation the offset still turns with the marker; only the cache keeps the fixed value.
    if (m_uFlags & FLAG_HAS_OFFSET)
    {
        // Must come before the next line. The offset position is measured along the marker's axes,
        // and q would already include the offset's own turn afterwards.
        p = p + q.RotateVector(m_xOffsetPosition);
        q = q * m_xOffsetOrientation;
    }
    StoreTransform(p, q, bWorld);
    return true;
}

// The overridable step. Kinds that want plain marker placement, without another override's
// additions, call UpdateMarkerTransform directly.
bool Kelto_AnimationAttachment::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    return UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace);
}

// The one place where a computed pose enters the cache. The stamp is renewed even if both parts
// are fixed, since the getters would otherwise find the cache out of date on each call. Without a
// parent there is no version to match and the cache stays stale.
void Kelto_AnimationAttachment::StoreTransform(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation,
                                               bool bWorldSpace)
{
    if (!(m_uFlags & FLAG_FIXED_POSITION))
        m_xCachedPosition = xPosition;
    if (!(m_uFlags & FLAG_FIXED_ORIENTATION))
        m_xCachedOrientation = xRotation;
    m_iBoneDataVersion = m_pxParentAnimation ? static_cast<s32>(m_pxParentAnimation->GetBoneDataVersion())
                                             : STALE_VERSION;
    SetFlag(FLAG_WORLD_SPACE_CACHE, bWorldSpace);
}

// Either output may be null, and neither is written on failure. With an unrotated parent at (5, 0,
// 0), a model-space cache of (1, 0, 0) gives (6, 0, 0), while a cache flagged as world space is
// returned as (1, 0, 0).
bool Kelto_AnimationAttachment::GetWorldTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation)
{
    if (!m_pxParentAnimation)
    {
        KELTO_ASSERT(m_pxParentAnimation, "no parent animation");
        return false;
    }
    if (!IsTransformValid())
    {
        m_pxParentAnimation->UpdateAttachmentTransforms();
        // The refresh can fail for this attachment, for instance on a missing skin or a bad marker
        // index, so the stamp is tested again before the cache is read.
        if (!IsTransformValid())
            return false;
    }
    const Kelto_Quat& xParentRotation = m_pxParentAnimation->GetOrientationQuat();
    if (pxPosition)
        *pxPosition = (m_uFlags & (FLAG_WORLD_SPACE_CACHE | FLAG_FIXED_POSITION))
                          ? m_xCachedPosition
                          : xParentRotation.RotateVector(m_xCachedPosition) + m_pxParentAnimation->GetPosition();
    if (pxOrientation)
        *pxOrientation = (m_uFlags & (FLAG_WORLD_SPACE_CACHE | FLAG_FIXED_ORIENTATION | FLAG_FIXED_POSITION))
                             ? AttachmentMatrixOf(m_xCachedOrientation)
                             : AttachmentMatrixOf(xParentRotation * m_xCachedOrientation);
    return true;
}

// The reverse of GetWorldTransform. The parent's position is subtracted before the inverse
// rotation, undoing rotate-then-translate in the opposite order: an unrotated parent at (5, 0, 0)
// turns a world position of (6, 0, 0) into (1, 0, 0).
bool Kelto_AnimationAttachment::GetModelSpaceTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation)
{
    if (!m_pxParentAnimation)
    {
        KELTO_ASSERT(m_pxParentAnimation, "no parent animation");
        return false;
    }
    if (!IsTransformValid())
    {
        m_pxParentAnimation->UpdateAttachmentTransforms();
        if (!IsTransformValid())
            return false;
    }
    const Kelto_Quat xInverse = AttachmentConjugate(m_pxParentAnimation->GetOrientationQuat());
    if (pxPosition)
        *pxPosition = (m_uFlags & (FLAG_WORLD_SPACE_CACHE | FLAG_FIXED_POSITION))
                          ? xInverse.RotateVector(m_xCachedPosition - m_pxParentAnimation->GetPosition())
                          : m_xCachedPosition;
    if (pxOrientation)
        *pxOrientation = (m_uFlags & (FLAG_WORLD_SPACE_CACHE | FLAG_FIXED_ORIENTATION | FLAG_FIXED_POSITION))
                             ? AttachmentMatrixOf(xInverse * m_xCachedOrientation)
                             : AttachmentMatrixOf(m_xCachedOrientation);
    return true;
}

// Chooses the getter that hands back the cached position unconverted. The space of the result
// therefore depends on the flags, and the return value does not tell the caller which one it is.
bool Kelto_AnimationAttachment::GetStoredTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation)
{
    if (m_uFlags & (FLAG_WORLD_SPACE_CACHE | FLAG_FIXED_POSITION))
        return GetWorldTransform(pxPosition, pxOrientation);
    return GetModelSpaceTransform(pxPosition, pxOrientation);
}

// Adds the motion of the child's root to the cached pose, measured in that pose's own axes. It
// belongs straight after a store, which rewrites the unfixed parts; calling it twice after one
// store would apply the same delta twice.
void Kelto_AnimationAttachment::ApplyRootMotion(Kelto_Animation* pxAnimation)
{
    if (!pxAnimation)
    {
        KELTO_ASSERT(pxAnimation, "pxAnim");
        return;
    }
    Kelto_Vector_3 xDelta(0.0f, 0.0f, 0.0f);
    Kelto_Quat xDeltaRotation = Kelto_Maths::IdentityQuat;
    if (!pxAnimation->GetRootDeltaTransform(&xDelta, &xDeltaRotation))
        return;
    // The position moves along the orientation from before this step's turn, so the rotation delta
    // has to be applied second.
    m_xCachedPosition += m_xCachedOrientation.RotateVector(xDelta);
    if (!(m_uFlags & FLAG_FIXED_ORIENTATION))
        m_xCachedOrientation = m_xCachedOrientation * xDeltaRotation;
}

// Bits to switch off are removed first and bits to switch on are added last, so a bit in both sets
// ends up on. Flags 0110 with off 0010 and on 0001 become 0101. Nothing is drawn if no valid
// transform can be obtained.
void Kelto_AnimationAttachment::RenderAt(u32 uRenderFlags)
{
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (GetWorldTransform(&xPosition, &xOrientation))
        Render(xPosition, xOrientation, (uRenderFlags & ~m_uRenderFlagsOff) | m_uRenderFlagsOn);
}

// There are no incoming render flags to mask here, so the visitor receives just the forced-on
// bits.
void Kelto_AnimationAttachment::VisitAnimationsWithRenderFlags(Kelto_AnimationVisitor& rxVisitor, bool bFlag)
{
    VisitAnimations(rxVisitor, bFlag, m_uRenderFlagsOn);
}

// Moves the centre towards c by half of the excess and adds the same half to the radius, which
// leaves the side facing away from c where it was. With radius 1 at 0 and another radius 1 at
// distance 4, the excess is 4 + 1 - 1 = 4, so the centre moves to 2 and the radius becomes 3,
// covering -1 to 5.
void Kelto_AnimationAttachment::GrowSphere(Kelto_Vector_3& rxCentre, f32& rfRadius, const Kelto_Vector_3& c, f32 r)
{
    Kelto_Vector_3 u = c - rxCentre;
    const f32 d = u.Magnitude();
    // True when the second sphere already lies inside. Written as a negated comparison, it also
    // returns when the distance is not a number, leaving the caller's sphere unspoilt.
    if (!(d + r > rfRadius))
        return;
    // Concentric spheres have no direction between them; dividing by a zero distance would put
    // invalid numbers into the centre.
    if (d > 0.0f)
        u = u * (1.0f / d);
    else
        u = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    const f32 x = (d + r - rfRadius) * 0.5f;
    rxCentre += u * x;
    rfRadius += x;
}

// An attachment that reports no sphere leaves the caller's sphere unchanged, so a running total
// can be passed through a whole list.
void Kelto_AnimationAttachment::GrowBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    Kelto_Vector_3 c;
    f32 r = 0.0f;
    if (GetBoundingSphere(c, r))
        GrowSphere(rxCentre, rfRadius, c, r);
}

void Kelto_AnimationAttachment::GrowCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    Kelto_Vector_3 c;
    f32 r = 0.0f;
    if (GetCoarseBoundingSphere(c, r))
        GrowSphere(rxCentre, rfRadius, c, r);
}

// Cloning continues along the list through each next entry's Clone, so cloning the head copies the
// chain in its order, which repeated pushes would reverse. The new parent's list head is not set
// here; whoever cloned the first entry must store it. Recursion is as deep as the list is long,
// and a Clone that returns null ends the chain there.
void Kelto_AnimationAttachment::FinishClone(Kelto_AnimationAttachment& rxClone, Kelto_Animation* pxNewParent) const
{
    rxClone.m_pxParentAnimation = pxNewParent;
    rxClone.m_pxNext = m_pxNext ? m_pxNext->Clone(pxNewParent) : nullptr;
}

// ---------------------------------------------------------------------------
// Bone-relative base

Kelto_AnimationAttachment_BoneRelative::Kelto_AnimationAttachment_BoneRelative()
    : m_iBoneID(0), m_xBoneOffsetPosition(0.0f, 0.0f, 0.0f), m_xBoneOffsetOrientation(Kelto_Maths::IdentityQuat)
{
}

// Both refusals come before the first assignment, so a failed link leaves the old placement
// intact. The bone index is not checked here; UpdateTransform does that when bone data is at hand,
// and accepts -1 as the model itself.
bool Kelto_AnimationAttachment_BoneRelative::LinkToBone(Kelto_Animation* pxParentAnimation,
                                                        const Kelto_Vector_3& xBoneOffsetPosition,
                                                        const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex,
                                                        bool bDeleteWithParent)
{
    if (!pxParentAnimation)
    {
        KELTO_ASSERT(pxParentAnimation, "Parent animation is NULL");
        return false;
    }
    if (m_pxParentAnimation)
    {
        KELTO_ASSERT(!m_pxParentAnimation, "Attachment already linked to an animation");
        return false;
    }
    m_xBoneOffsetPosition = xBoneOffsetPosition;
    m_xBoneOffsetOrientation = xBoneOffsetRotation;
    m_iBoneID = iBoneIndex;
    // A marker index of -1 is what sends UpdateTransform and GetBoneIndex down the bone path. One
    // left over from an earlier marker link would take precedence over the bone.
    m_iMarkerIndex = -1;
    m_iSkinIndex = 0;
    InvalidateTransform();
    SetDeleteWithParent(bDeleteWithParent);
    PushOnto(pxParentAnimation);
    return true;
}

s32 Kelto_AnimationAttachment_BoneRelative::GetBoneIndex()
{
    return m_iMarkerIndex >= 0 ? Kelto_AnimationAttachment::GetBoneIndex() : m_iBoneID;
}

bool Kelto_AnimationAttachment_BoneRelative::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                             const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    // Linked at a marker through the inherited link, it follows the marker.
    if (m_iMarkerIndex >= 0)
        return UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace);
    // Bone -1 is the model itself: the offset is the transform in the parent's model space.
    if (m_iBoneID == -1)
    {
        // Stored as model space whatever bWorldSpace says, because no bone was applied; the
        // getters add the parent's transform themselves.
        StoreTransform(m_xBoneOffsetPosition, m_xBoneOffsetOrientation, false);
        return true;
    }
    // The count is taken from skin slot 0, the slot that LinkToBone records, and not from the skin
    // passed in.
    const Kelto_Hierarchy* pxSkin0 = m_pxParentAnimation ? m_pxParentAnimation->GetSkin(0) : nullptr;
    s32 iCount = pxSkin0 ? pxSkin0->GetNumberOfBones() : 0;
    // The supplied bone array is no longer than the workspace. A skeleton with 150 bones is cut to
    // the 128 available, so bone 127 is accepted and bone 128 is refused.
    if (iCount > static_cast<s32>(Kelto_Animation_BoneWorkspace::SIZE))
        iCount = static_cast<s32>(Kelto_Animation_BoneWorkspace::SIZE);
    if (m_iBoneID < 0 || m_iBoneID >= iCount || !pxBones)
    {
        KELTO_ASSERTF(false, "Invalid bone index (%d)", (int)m_iBoneID);
        return false;
    }
    const Kelto_AnimationAttachment_BoneTransform& xBone = pxBones[m_iBoneID];
    const Kelto_Vector_3 p = xBone.m_xPosition + xBone.m_xRotation.RotateVector(m_xBoneOffsetPosition);
    const Kelto_Quat q = xBone.m_xRotation * m_xBoneOffsetOrientation;
    StoreTransform(p, q, bWorldSpace);
    return true;
}

// The hash is worked out on the first call and then reused. It depends on the text alone, so
// changing the string changes the identifier that callers compare.
u32 Kelto_AnimationAttachment_BoneRelative::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_BoneRelative");
    return s_uID;
}

// ---------------------------------------------------------------------------
// Child animation at a marker

Kelto_AnimationAttachment_Animation::Kelto_AnimationAttachment_Animation(Kelto_Animation* pxAnimation, bool bOwnsObject)
    : m_pxChildAnimation(pxAnimation), m_bOwnsAnimationCopy(false), m_bApplyRootMotion(true), m_fPendingTimeStep(-1.0f)
{
    KELTO_ASSERT(pxAnimation, "pxAnimation");
    SetOwnsObject(bOwnsObject);
    SetLineOfSightTested(true);
}

// Makes a deep copy: the clone gets its own child animation, so the two can play and be destroyed
// independently.
Kelto_AnimationAttachment_Animation::Kelto_AnimationAttachment_Animation(
    const Kelto_AnimationAttachment_Animation& xSource)
    : Kelto_AnimationAttachment(xSource),
      m_pxChildAnimation(xSource.m_pxChildAnimation ? KELTO_NEW Kelto_Animation(*xSource.m_pxChildAnimation) : nullptr),
      m_bOwnsAnimationCopy(false),
      m_bApplyRootMotion(true),
      m_fPendingTimeStep(-1.0f)
{
    // Also clears the owns-object flag that the base copied from the source, leaving the
    // destructor as the single owner of the new child.
    SetOwnsAnimationCopy(true);
    // The base copy constructor dropped this flag, so it has to be raised again.
    SetLineOfSightTested(true);
}

// Deletes only a child made by copying. A child handed to the constructor is left alone here, even
// with the owns-object flag set; that one is freed by ReleaseObject.
Kelto_AnimationAttachment_Animation::~Kelto_AnimationAttachment_Animation()
{
    if (m_bOwnsAnimationCopy && m_pxChildAnimation)
    {
        m_pxChildAnimation->SetParent(nullptr);
        delete m_pxChildAnimation;
    }
    m_pxChildAnimation = nullptr;
}

// Lets go of the child without deleting it. With the pointer and both ownership marks cleared,
// neither the destructor nor ReleaseObject will free it later.
void Kelto_AnimationAttachment_Animation::ForgetChild()
{
    m_pxChildAnimation = nullptr;
    m_bOwnsAnimationCopy = false;
    SetOwnsObject(false);
}

bool Kelto_AnimationAttachment_Animation::LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash,
                                                          bool bDeleteWithParent)
{
    // The child must stay reachable after a failed delete-with-parent link has destroyed this attachment.
    Kelto_Animation* pxChild = m_pxChildAnimation;
    // On failure this object may already be gone, so the function returns without reading a
    // member.
    if (!Kelto_AnimationAttachment::LinkToAnimation(pxParentAnimation, uMarkerHash, bDeleteWithParent))
        return false;
    // Uses the parent recorded by the link, not the argument, because the marker may have been
    // found on an animation further down.
    if (pxChild)
        pxChild->SetParent(m_pxParentAnimation);
    return true;
}

bool Kelto_AnimationAttachment_Animation::LinkToAnimation(Kelto_Animation* pxParentAnimation,
                                                          const char* pszMarkerName, bool bDeleteWithParent)
{
    return LinkToAnimation(pxParentAnimation, Kelto_GetHashID(pszMarkerName), bDeleteWithParent);
}

void Kelto_AnimationAttachment_Animation::Unlink()
{
    // The child is released first because the base Unlink may delete this attachment, and the
    // child would then keep a parent it is no longer attached to.
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetParent(nullptr);
    Kelto_AnimationAttachment::Unlink();
}

void Kelto_AnimationAttachment_Animation::SetHidden(bool bHidden)
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetAttachmentsHidden(bHidden);
}

// Moves the entity bound to the child animation to the marker's world transform, then repeats the
// step for the child's own attachments. The descent happens even when this level has no entity or
// no valid marker, so entities deeper down are still reached.
void Kelto_AnimationAttachment_Animation::UpdateAttachedEntities()
{
    if (!m_pxChildAnimation)
        return;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (m_pxParentAnimation &&
        m_pxParentAnimation->GetMarkerPointTransformByIndex(m_iMarkerIndex, m_iSkinIndex, &xPosition, &xOrientation,
                                                            true) &&
        m_pxChildAnimation->GetEntityGuid() != KELTO_ANIMATION_NO_ENTITY)
    {
        Kelto_Entity_Client* pxEntity =
            Kelto_Entity_System::FindClientEntity(m_pxChildAnimation->GetEntityGuid(), true);
        // The cast gives null both for an entity that was not found and for one that cannot be
        // rendered, so a single test covers both.
        if (Kelto_Entity_Renderable* pxRenderable = dynamic_cast<Kelto_Entity_Renderable*>(pxEntity))
            pxRenderable->SetTransform(xPosition, xOrientation);
    }
    for (Kelto_AnimationAttachment* pxChild = m_pxChildAnimation->GetFirstAttachment(); pxChild;
         pxChild = pxChild->GetNext())
        pxChild->UpdateAttachedEntities();
}

bool Kelto_AnimationAttachment_Animation::TestLineOfSight(const Kelto_Vector_3& xPosition,
                                                          const Kelto_Matrix_3x3& xOrientation,
                                                          const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    return m_pxChildAnimation && m_pxChildAnimation->TestLineOfSight(xPosition, xOrientation, xQuery, rxResult);
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_Animation::Clone(Kelto_Animation* pxNewParent)
{
    Kelto_AnimationAttachment_Animation* pxClone = KELTO_NEW Kelto_AnimationAttachment_Animation(*this);
    if (!pxClone)
        return nullptr;
    if (pxClone->m_pxChildAnimation)
        pxClone->m_pxChildAnimation->SetParent(pxNewParent);
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

// Runs at most once per frame unless forced. A forced call stamps the frame too, so an ordinary
// call later in that frame does nothing.
void Kelto_AnimationAttachment_Animation::Update(f32 fTimeStep, bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && m_uLastUpdateFrame == uFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    // A negative value means that no step is waiting; zero is a real step. A pending 0.5 replaces
    // a passed 0.033 for one update, and the following one uses its own argument again.
    if (m_fPendingTimeStep >= 0.0f)
    {
        fTimeStep = m_fPendingTimeStep;
        m_fPendingTimeStep = -1.0f;
    }
    if (m_pxChildAnimation)
        m_pxChildAnimation->UpdateAndPlaySounds(fTimeStep, true);
}

void Kelto_AnimationAttachment_Animation::Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                 u32 uRenderFlags)
{
    if (!m_pxChildAnimation)
        return;
    // The child is placed before it is drawn, since its render call is given flags but no
    // transform.
    m_pxChildAnimation->SetPositionAndOrientation(xPosition, xOrientation);
    m_pxChildAnimation->Render(uRenderFlags, -1);
}

void Kelto_AnimationAttachment_Animation::VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag,
                                                          u32 uRenderFlags)
{
    if (m_pxChildAnimation)
        rxVisitor.VisitAnimation(*m_pxChildAnimation, bFlag, uRenderFlags);
}

void Kelto_AnimationAttachment_Animation::DebugRender()
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->DebugRender(Kelto_Animation::GetDebugRenderMarkerHash());
}

void Kelto_AnimationAttachment_Animation::SetAlpha(f32 fAlpha, bool bRecurse)
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetAlpha(fAlpha, bRecurse);
}

void Kelto_AnimationAttachment_Animation::SetTintColour(f32 fRed, f32 fGreen, f32 fBlue, bool bRecurse)
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetTintColour(fRed, fGreen, fBlue, bRecurse);
}

// Works in a fixed order: marker pose into the cache, root motion on top, then the world pose into
// the child. Adding root motion after the last step would leave the child one motion behind its
// cached pose.
bool Kelto_AnimationAttachment_Animation::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                          const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!Kelto_AnimationAttachment::UpdateTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    if (!m_pxChildAnimation)
        return true;
    if (m_bApplyRootMotion)
        ApplyRootMotion(m_pxChildAnimation);
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // The store made by the base call has just renewed the stamp, so this reads the cache and does
    // not set off another refresh from inside the current one.
    if (GetWorldTransform(&xPosition, &xOrientation))
        m_pxChildAnimation->SetPositionAndOrientation(xPosition, xOrientation);
    return true;
}

u32 Kelto_AnimationAttachment_Animation::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_Animation");
    return s_uID;
}

namespace
{
// Brings the child's bounds up to date before reading them, using whole-animation spheres for the
// coarse request and section spheres for the finer one. A negative radius means that there is no
// sphere; the outputs have been written by then, so callers must go by the return value.
bool AttachmentChildSphere(Kelto_Animation* pxChild, bool bCoarse, Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    if (!pxChild)
        return false;
    Kelto_Animation_BoundsData& xBounds = pxChild->GetBoundsData();
    if (bCoarse)
        xBounds.UpdateBoundingSpheres(*pxChild);
    else
        xBounds.UpdateSectionSpheres(*pxChild);
    rxCentre = xBounds.GetCentre();
    rfRadius = bCoarse ? xBounds.GetRadius() : xBounds.GetSectionRadius();
    return rfRadius >= 0.0f;
}
} // namespace

bool Kelto_AnimationAttachment_Animation::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return AttachmentChildSphere(m_pxChildAnimation, false, rxCentre, rfRadius);
}

bool Kelto_AnimationAttachment_Animation::GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return AttachmentChildSphere(m_pxChildAnimation, true, rxCentre, rfRadius);
}

// Frees a child that was handed over with ownership. The pointer is cleared before the delete, so
// code reached during the child's destruction cannot find it through this attachment, and a second
// call finds nothing to free.
void Kelto_AnimationAttachment_Animation::ReleaseObject()
{
    if (!(m_uFlags & FLAG_OWNS_OBJECT) || !m_pxChildAnimation)
        return;
    Kelto_Animation* pxChild = m_pxChildAnimation;
    m_pxChildAnimation = nullptr;
    pxChild->SetParent(nullptr);
    delete pxChild;
}

void Kelto_AnimationAttachment_Animation::SetSkin(u32 uSkinHash)
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetSkin(uSkinHash, 0);
}

void Kelto_AnimationAttachment_Animation::SetOwnsAnimationCopy(bool bOwns)
{
    m_bOwnsAnimationCopy = bOwns;
    // Released once: the copy goes with the destructor, never through ReleaseObject as well.
    if (bOwns)
        SetOwnsObject(false);
}

// Zero stands for having no child.
u32 Kelto_AnimationAttachment_Animation::GetSkinHash() const
{
    return m_pxChildAnimation ? m_pxChildAnimation->GetSkinHashID(0) : 0;
}

// ---------------------------------------------------------------------------
// Child animation at a bone

Kelto_AnimationAttachment_BoneRelativeAnimation::Kelto_AnimationAttachment_BoneRelativeAnimation(
    Kelto_Animation* pxAnimation, bool bOwnsObject, bool bLineOfSightTested)
    : m_pxChildAnimation(pxAnimation), m_bOwnsAnimationCopy(false)
{
    KELTO_ASSERT(pxAnimation, "pxAnimation");
    SetOwnsObject(bOwnsObject);
    SetLineOfSightTested(bLineOfSightTested);
}

// The child is copied as well, and the destructor frees that copy. Unlike the marker kind,
// line-of-sight testing follows the source, since the constructor lets the caller choose it.
Kelto_AnimationAttachment_BoneRelativeAnimation::Kelto_AnimationAttachment_BoneRelativeAnimation(
    const Kelto_AnimationAttachment_BoneRelativeAnimation& xSource)
    : Kelto_AnimationAttachment_BoneRelative(xSource),
      m_pxChildAnimation(xSource.m_pxChildAnimation ? KELTO_NEW Kelto_Animation(*xSource.m_pxChildAnimation) : nullptr),
      m_bOwnsAnimationCopy(true)
{
    // The base copied this flag from the source; left set, it would give the copied child a second
    // owner.
    SetOwnsObject(false);
    SetLineOfSightTested(xSource.IsLineOfSightTested());
}

Kelto_AnimationAttachment_BoneRelativeAnimation::~Kelto_AnimationAttachment_BoneRelativeAnimation()
{
    if (m_bOwnsAnimationCopy && m_pxChildAnimation)
    {
        m_pxChildAnimation->SetParent(nullptr);
        delete m_pxChildAnimation;
    }
    m_pxChildAnimation = nullptr;
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::ForgetChild()
{
    m_pxChildAnimation = nullptr;
    m_bOwnsAnimationCopy = false;
    SetOwnsObject(false);
}

bool Kelto_AnimationAttachment_BoneRelativeAnimation::LinkToBone(Kelto_Animation* pxParentAnimation,
                                                                 const Kelto_Vector_3& xBoneOffsetPosition,
                                                                 const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex,
                                                                 bool bDeleteWithParent)
{
    if (!Kelto_AnimationAttachment_BoneRelative::LinkToBone(pxParentAnimation, xBoneOffsetPosition,
                                                            xBoneOffsetRotation, iBoneIndex, bDeleteWithParent))
        return false;
    // Reached only after a successful link, so a refused one does not change the child's existing
    // parent.
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetParent(m_pxParentAnimation);
    return true;
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::Unlink()
{
    // Done before the base call, which may delete this attachment.
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetParent(nullptr);
    Kelto_AnimationAttachment_BoneRelative::Unlink();
}

bool Kelto_AnimationAttachment_BoneRelativeAnimation::TestLineOfSight(const Kelto_Vector_3& xPosition,
                                                                      const Kelto_Matrix_3x3& xOrientation,
                                                                      const Kelto_LOS_InputData& xQuery,
                                                                      Kelto_LOS_Result& rxResult)
{
    return m_pxChildAnimation && m_pxChildAnimation->TestLineOfSight(xPosition, xOrientation, xQuery, rxResult);
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_BoneRelativeAnimation::Clone(Kelto_Animation* pxNewParent)
{
    Kelto_AnimationAttachment_BoneRelativeAnimation* pxClone =
        KELTO_NEW Kelto_AnimationAttachment_BoneRelativeAnimation(*this);
    if (!pxClone)
        return nullptr;
    if (pxClone->m_pxChildAnimation)
        pxClone->m_pxChildAnimation->SetParent(pxNewParent);
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::Update(f32 fTimeStep, bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && m_uLastUpdateFrame == uFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    if (m_pxChildAnimation)
        m_pxChildAnimation->UpdateAndPlaySounds(fTimeStep, true);
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::Render(const Kelto_Vector_3& xPosition,
                                                             const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags)
{
    if (!m_pxChildAnimation)
        return;
    m_pxChildAnimation->SetPositionAndOrientation(xPosition, xOrientation);
    m_pxChildAnimation->Render(uRenderFlags, -1);
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag,
                                                                      u32 uRenderFlags)
{
    if (m_pxChildAnimation)
        rxVisitor.VisitAnimation(*m_pxChildAnimation, bFlag, uRenderFlags);
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::SetAlpha(f32 fAlpha, bool bRecurse)
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetAlpha(fAlpha, bRecurse);
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::SetTintColour(f32 fRed, f32 fGreen, f32 fBlue, bool bRecurse)
{
    if (m_pxChildAnimation)
        m_pxChildAnimation->SetTintColour(fRed, fGreen, fBlue, bRecurse);
}

// Same order as the marker kind, except that root motion is applied without a switch to turn it
// off.
bool Kelto_AnimationAttachment_BoneRelativeAnimation::UpdateTransform(
    const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!Kelto_AnimationAttachment_BoneRelative::UpdateTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    if (!m_pxChildAnimation)
        return true;
    ApplyRootMotion(m_pxChildAnimation);
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (GetWorldTransform(&xPosition, &xOrientation))
        m_pxChildAnimation->SetPositionAndOrientation(xPosition, xOrientation);
    return true;
}

u32 Kelto_AnimationAttachment_BoneRelativeAnimation::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_BoneRelativeAnimation");
    return s_uID;
}

bool Kelto_AnimationAttachment_BoneRelativeAnimation::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return AttachmentChildSphere(m_pxChildAnimation, false, rxCentre, rfRadius);
}

bool Kelto_AnimationAttachment_BoneRelativeAnimation::GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return AttachmentChildSphere(m_pxChildAnimation, true, rxCentre, rfRadius);
}

void Kelto_AnimationAttachment_BoneRelativeAnimation::ReleaseObject()
{
    if (!(m_uFlags & FLAG_OWNS_OBJECT) || !m_pxChildAnimation)
        return;
    Kelto_Animation* pxChild = m_pxChildAnimation;
    m_pxChildAnimation = nullptr;
    pxChild->SetParent(nullptr);
    delete pxChild;
}

// ---------------------------------------------------------------------------
// Child animation on a pivot

Kelto_AnimationAttachment_AnimationPivot::Kelto_AnimationAttachment_AnimationPivot(
    Kelto_Animation* pxAnimation, bool bOwnsObject, u32 uPivotBone, const Kelto_Vector_3& xPivotWorldPosition)
    : Kelto_AnimationAttachment_Animation(pxAnimation, bOwnsObject),
      m_uPivot(uPivotBone & PIVOT_BONE_MASK),
      m_xPivotOffset(xPivotWorldPosition),
      m_xRelativeOrientation(Kelto_Maths::IdentityQuat)
{
}

Kelto_AnimationAttachment_AnimationPivot::~Kelto_AnimationAttachment_AnimationPivot() {}

// Makes two one-time captures, each recorded by a bit in m_uPivot outside the bone mask. The
// constructor keeps only the masked bone bits, so both captures start out pending. The first turns
// the pivot's world position into an offset from the pivot bone, and the second records how the
// child is turned relative to the parent.
void Kelto_AnimationAttachment_AnimationPivot::Update(f32 fTimeStep, bool bForce)
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (!bForce && m_uLastUpdateFrame == uFrame)
        return;
    m_uLastUpdateFrame = uFrame;
    const s32 iPivotBone = static_cast<s32>(m_uPivot & PIVOT_BONE_MASK);
    if (!(m_uPivot & PIVOT_OFFSET_CAPTURED) && m_pxChildAnimation)
    {
        Kelto_Vector_3 xBonePosition;
        Kelto_Matrix_3x3 xBoneOrientation;
        // If the bone cannot be read the bit stays clear and the next update tries again;
        // m_xPivotOffset must go on holding a world position until then. With an unrotated bone at
        // (1, 0, 0), a pivot at (3, 0, 0) becomes the offset (2, 0, 0).
        if (m_pxChildAnimation->GetBoneTransform(iPivotBone, &xBonePosition, &xBoneOrientation, true))
        {
            // The matrix-vector product applies the transpose: into the bone's frame.
            m_xPivotOffset = xBoneOrientation * (m_xPivotOffset - xBonePosition);
            m_uPivot |= PIVOT_OFFSET_CAPTURED;
        }
    }
    Kelto_AnimationAttachment_Animation::Update(fTimeStep, bForce);
    // Needs both animations, so an attachment updated before it is linked takes this capture
    // later.
    if (!(m_uPivot & PIVOT_ROTATION_CAPTURED) && m_pxChildAnimation && m_pxParentAnimation)
    {
        m_xRelativeOrientation =
            m_pxChildAnimation->GetOrientationQuat() * AttachmentConjugate(m_pxParentAnimation->GetOrientationQuat());
        m_uPivot |= PIVOT_ROTATION_CAPTURED;
    }
}

// Places the child from its pivot point instead of its origin. Until both captures have been made,
// or when the pivot bone cannot be read, it falls back to ordinary marker placement.
bool Kelto_AnimationAttachment_AnimationPivot::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                               const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!m_pxChildAnimation)
        return Kelto_AnimationAttachment_Animation::UpdateTransform(pxBones, pxSkin, bWorldSpace);
    const Kelto_Hierarchy_Tween* pxChildPose = m_pxChildAnimation->GetPose();
    // A child pose already held in world space forces the world branch, even if the parent's bones
    // are in model space.
    const bool w = bWorldSpace || (pxChildPose && pxChildPose->IsPositionDataInWorldspace());
    const s32 iPivotBone = static_cast<s32>(m_uPivot & PIVOT_BONE_MASK);
    Kelto_Vector_3 xBonePosition;
    Kelto_Matrix_3x3 xBoneOrientation;
    if (!(m_uPivot & PIVOT_OFFSET_CAPTURED) || !(m_uPivot & PIVOT_ROTATION_CAPTURED) ||
        !m_pxChildAnimation->GetBoneTransform(iPivotBone, &xBonePosition, &xBoneOrientation, w))
        return Kelto_AnimationAttachment_Animation::UpdateTransform(pxBones, pxSkin, w);
    // With the vector on the left the product turns the offset out of the bone's frame, the
    // opposite of the matrix-first product used at capture. P is the pivot in world space if w is
    // set, otherwise in the child's model space.
    const Kelto_Vector_3 P = xBonePosition + m_xPivotOffset * xBoneOrientation;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation = AttachmentMatrixOf(m_xRelativeOrientation);
    if (w)
    {
        Kelto_Vector_3 xMarkerPosition;
        Kelto_Matrix_3x3 xMarkerOrientation;
        if (m_iMarkerIndex >= 0 && m_pxParentAnimation &&
            m_pxParentAnimation->GetMarkerPointTransformByIndex(m_iMarkerIndex, m_iSkinIndex, &xMarkerPosition,
                                                                &xMarkerOrientation, true))
        {
            // Mirrors P through the marker. With the marker at (10, 0, 0) and P at (12, 0, 0) the
            // child goes to (8, 0, 0); if it stood on the marker when P was read, that shift of -2
            // brings the pivot onto the marker.
            xPosition = xMarkerPosition * 2.0f - P;
            xOrientation = xMarkerOrientation;
        }
        else
        {
            // Without the marker the child keeps its captured turn relative to the parent.
            const Kelto_Vector_3 xParent = m_pxParentAnimation ? m_pxParentAnimation->GetPosition() : P;
            xPosition = xParent * 2.0f - P;
        }
    }
    else
    {
        // P is measured from the child's origin here, so it is turned by the captured rotation and
        // subtracted from the marker: marker (10, 0, 0) and Pr (2, 0, 0) give (8, 0, 0). Without a
        // marker the parent's origin takes its place, which leaves -Pr.
        const Kelto_Vector_3 Pr = m_xRelativeOrientation.RotateVector(P);
        Kelto_Vector_3 xMarkerPosition;
        if (m_iMarkerIndex >= 0 && m_pxParentAnimation &&
            m_pxParentAnimation->GetMarkerPointTransformByIndex(m_iMarkerIndex, m_iSkinIndex, &xMarkerPosition,
                                                                nullptr, false))
            xPosition = xMarkerPosition - Pr;
        else
            xPosition = Pr * -1.0f;
    }
    Kelto_Quat q;
    q.FromMatrix(xOrientation);
    // This path stores its result directly, so neither the marker offset nor root motion is added
    // to a pivot placement.
    StoreTransform(xPosition, q, w);
    Kelto_Vector_3 xWorldPosition;
    Kelto_Matrix_3x3 xWorldOrientation;
    if (GetWorldTransform(&xWorldPosition, &xWorldOrientation))
        m_pxChildAnimation->SetPositionAndOrientation(xWorldPosition, xWorldOrientation);
    return true;
}

u32 Kelto_AnimationAttachment_AnimationPivot::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_AnimationPivot");
    return s_uID;
}

// ---------------------------------------------------------------------------
// Container instance on a container mesh's marker

Kelto_AnimationAttachment_ContainerInstance_Internal::Kelto_AnimationAttachment_ContainerInstance_Internal(
    Kelto_AnimationAttachment_ContainerPart* pxPart)
    : m_pxAttachmentInstance(pxPart), m_xLastPosition(0.0f, 0.0f, 0.0f)
{
    // All nine elements zero: the first placement always moves the child.
    m_xLastOrientation = Kelto_Matrix_3x3(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    SetLineOfSightTested(false);
}

Kelto_AnimationAttachment_ContainerInstance_Internal::~Kelto_AnimationAttachment_ContainerInstance_Internal() {}

// Works on copies because the definition transform changes its arguments in place. The check for
// movement comes after that step, so a changed definition moves the child even when the marker has
// stood still.
void Kelto_AnimationAttachment_ContainerInstance_Internal::PlaceChild(Kelto_Vector_3 p, Kelto_Matrix_3x3 m)
{
    if (!m_pxAttachmentInstance)
        return;
    if (m_pxAttachmentInstance->HasDefinitionTransform())
        m_pxAttachmentInstance->ApplyDefinitionTransform(p, m);
    // Compares with the pose last given to the child, not with the last one asked for, so a slow
    // drift adds up until it passes the tolerance instead of being ignored for good.
    if (p.IsWithinDistanceSquared(m_xLastPosition, 1.0e-6f) && m.ApproxEquals(m_xLastOrientation, 1.0e-6f))
        return;
    // Comes before the pose is recorded. Otherwise a child instance created later would be taken
    // as already placed and would stay where it was.
    if (!m_pxAttachmentInstance->HasChildInstance())
        return;
    m_pxAttachmentInstance->SetChildWorldTransform(p, m);
    m_xLastPosition = p;
    m_xLastOrientation = m;
}

void Kelto_AnimationAttachment_ContainerInstance_Internal::Render(const Kelto_Vector_3& xPosition,
                                                                  const Kelto_Matrix_3x3& xOrientation,
                                                                  u32 uRenderFlags)
{
    if (!m_pxAttachmentInstance || !m_pxAttachmentInstance->HasChildInstance())
        return;
    // Costs little when UpdateTransform has already placed the child, since an unchanged pose
    // returns early.
    PlaceChild(xPosition, xOrientation);
    m_pxAttachmentInstance->RenderChild(uRenderFlags);
}

void Kelto_AnimationAttachment_ContainerInstance_Internal::VisitAnimations(Kelto_AnimationVisitor& rxVisitor,
                                                                           bool bFlag, u32 uRenderFlags)
{
    if (m_pxAttachmentInstance && m_pxAttachmentInstance->HasChildInstance())
        m_pxAttachmentInstance->VisitChild(rxVisitor, bFlag, uRenderFlags);
}

bool Kelto_AnimationAttachment_ContainerInstance_Internal::UpdateTransform(
    const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    if (!UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // Having no part or no world transform still counts as success, because the marker pose itself
    // was stored.
    if (!m_pxAttachmentInstance || !GetWorldTransform(&xPosition, &xOrientation))
        return true;
    PlaceChild(xPosition, xOrientation);
    return true;
}

bool Kelto_AnimationAttachment_ContainerInstance_Internal::GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius)
{
    return m_pxAttachmentInstance && m_pxAttachmentInstance->GetBoundingSphere(rxCentre, rfRadius);
}

bool Kelto_AnimationAttachment_ContainerInstance_Internal::GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre,
                                                                                   f32& rfRadius)
{
    return m_pxAttachmentInstance && m_pxAttachmentInstance->GetCoarseBoundingSphere(rxCentre, rfRadius);
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_ContainerInstance_Internal::Clone(Kelto_Animation* pxNewParent)
{
    KELTO_ASSERT(0, "Cloning of Kelto_AnimationAttachment_ContainerInstance_Internal not fully implemented");
    Kelto_AnimationAttachment_ContainerInstance_Internal* pxClone =
        KELTO_NEW Kelto_AnimationAttachment_ContainerInstance_Internal(nullptr);
    if (!pxClone)
        return nullptr;
    // Carries on down the list, so the siblings after this entry are cloned too.
    FinishClone(*pxClone, pxNewParent);
    return pxClone;
}

u32 Kelto_AnimationAttachment_ContainerInstance_Internal::GetTypeID()
{
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_ContainerInstance_Internal");
    return s_uID;
}
