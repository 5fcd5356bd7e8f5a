#ifndef KELTO_ANIMATIONATTACHMENT_H
#define KELTO_ANIMATIONATTACHMENT_H

// Objects that ride on an animation instance at a marker point of one of its skins or at a
// bone of its skeleton. Each keeps a cached transform computed for one bone-data version of
// its parent, in the parent's model space or, from a world-space pose, in world space. The
// parent holds them in a singly linked list, newest first, and drives them; it owns only
// those linked with delete-with-parent, which whoever unlinks them destroys. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Animation;
class Kelto_Hierarchy;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;

// One bone of the parent as the attachments see it: position and rotation, in model space or
// world space as the pose holds them.
struct Kelto_AnimationAttachment_BoneTransform
{
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xRotation;
};

// Walks the animations that attachments carry (the render pass's visitor).
class Kelto_AnimationVisitor
{
public:
    virtual ~Kelto_AnimationVisitor() {}
    virtual void VisitAnimation(Kelto_Animation& rxAnimation, bool bFlag, u32 uRenderFlags) = 0;
};

class Kelto_AnimationAttachment
{
public:
    static constexpr s32 INVALID_ID = -1;
    enum : u32
    {
        FLAG_DELETE_WITH_PARENT = 0x01,
        FLAG_OWNS_OBJECT = 0x02,
        FLAG_LINE_OF_SIGHT_TESTED = 0x04,
        FLAG_FIXED_ORIENTATION = 0x08,
        FLAG_FIXED_POSITION = 0x10,
        FLAG_HAS_OFFSET = 0x20,
        FLAG_WORLD_SPACE_CACHE = 0x40,
    };

    Kelto_AnimationAttachment();
    Kelto_AnimationAttachment(const Kelto_AnimationAttachment& xSource);
    Kelto_AnimationAttachment& operator=(const Kelto_AnimationAttachment&) = delete;
    // Never unlinks: owners unlink first.
    virtual ~Kelto_AnimationAttachment();

    // A failed link with delete-with-parent destroys the attachment: the caller must not touch it then.
    virtual bool LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent);
    virtual bool LinkToAnimation(Kelto_Animation* pxParentAnimation, const char* pszMarkerName, bool bDeleteWithParent);
    // Destroys the attachment when it is set to be deleted with its parent.
    virtual void Unlink();
    // Moves a linked attachment without destroying it.
    virtual bool Relink(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent);
    virtual bool Relink(Kelto_Animation* pxParentAnimation, const char* pszMarkerName, bool bDeleteWithParent);
    virtual bool LinkToBone(Kelto_Animation* pxParentAnimation, const Kelto_Vector_3& xBoneOffsetPosition,
                            const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex, bool bDeleteWithParent);
    // True once the held object has ended: the parent then detaches and destroys the attachment.
    virtual bool IsFinished() { return false; }
    virtual void SetHidden(bool) {}
    virtual void UpdateAttachedEntities() {}
    virtual bool TestLineOfSight(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData&,
                                 Kelto_LOS_Result&)
    {
        return false;
    }
    // Clones this attachment and the rest of its list for the new parent, in the same order;
    // the caller installs the returned head.
    virtual Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) = 0;
    virtual Kelto_Animation* GetAnimation() { return nullptr; }
    virtual void Update(f32, bool) {}
    virtual void Render(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32) {}
    virtual void VisitAnimations(Kelto_AnimationVisitor&, bool, u32) {}
    virtual void DebugRender() {}
    virtual void SetAlpha(f32, bool) {}
    virtual void SetTintColour(f32, f32, f32, bool) {}
    virtual s32 GetBoneIndex();
    virtual bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                                 bool bWorldSpace);
    virtual u32 GetTypeID() = 0;
    virtual bool GetBoundingSphere(Kelto_Vector_3&, f32&) { return false; }
    virtual bool GetCoarseBoundingSphere(Kelto_Vector_3&, f32&) { return false; }
    virtual void ReleaseObject() {}
    // Kinds whose clone holds the source's own handle: a clone of them never owns it, so the
    // object is released once, by the attachment it was given to.
    virtual bool SharesHeldObjectWhenCloned() const { return false; }

    bool HasParentAnimation() const { return m_pxParentAnimation != nullptr; }
    Kelto_Animation* GetParentAnimation() const { return m_pxParentAnimation; }
    Kelto_AnimationAttachment* GetNext() const { return m_pxNext; }
    s32 GetMarkerIndex() const { return m_iMarkerIndex; }
    s32 GetSkinIndex() const { return m_iSkinIndex; }
    // The parent re-resolves markers when it changes a skin.
    void SetMarkerIndex(s32 iIndex) { m_iMarkerIndex = iIndex; }
    void SetSkinIndex(s32 iIndex) { m_iSkinIndex = iIndex; }
    s32 GetID() const { return m_iID; }
    void SetID(s32 iID);
    u32 GetFlags() const { return m_uFlags; }
    bool IsLineOfSightTested() const { return (m_uFlags & FLAG_LINE_OF_SIGHT_TESTED) != 0; }
    void SetLineOfSightTested(bool bTested) { SetFlag(FLAG_LINE_OF_SIGHT_TESTED, bTested); }
    bool IsDeleteWithParent() const { return (m_uFlags & FLAG_DELETE_WITH_PARENT) != 0; }
    void SetDeleteWithParent(bool bDelete) { SetFlag(FLAG_DELETE_WITH_PARENT, bDelete); }
    void SetOwnsObject(bool bOwns) { SetFlag(FLAG_OWNS_OBJECT, bOwns); }
    bool OwnsObject() const { return (m_uFlags & FLAG_OWNS_OBJECT) != 0; }
    // A true destroy flag sets delete-with-parent (never clears it) before the unlink.
    void Detach(bool bDestroy);
    void SetOffset(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation);
    void ClearOffset() { SetFlag(FLAG_HAS_OFFSET, false); }
    void SetFixedOrientation(const Kelto_Quat& xOrientation);
    void SetFixedOrientation(const Kelto_Matrix_3x3& xOrientation);
    void SetFixedPosition(const Kelto_Vector_3& xPosition);
    void ClearFixedOrientation();
    void ClearFixedPosition();
    void InvalidateTransform() { m_iBoneDataVersion = STALE_VERSION; }
    bool IsTransformValid() const;
    // Either output may be null; a failure leaves them untouched.
    bool GetWorldTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation);
    bool GetModelSpaceTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation);
    bool GetStoredTransform(Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation);
    void StoreTransform(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation, bool bWorldSpace);
    void ApplyRootMotion(Kelto_Animation* pxAnimation);
    void RenderAt(u32 uRenderFlags);
    void VisitAnimationsWithRenderFlags(Kelto_AnimationVisitor& rxVisitor, bool bFlag);
    void GrowBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius);
    void GrowCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius);
    u32 GetRenderFlagsOn() const { return m_uRenderFlagsOn; }
    u32 GetRenderFlagsOff() const { return m_uRenderFlagsOff; }
    void SetRenderFlagsOn(u32 uFlags) { m_uRenderFlagsOn = uFlags; }
    void SetRenderFlagsOff(u32 uFlags) { m_uRenderFlagsOff = uFlags; }
    const Kelto_Vector_3& GetCachedPosition() const { return m_xCachedPosition; }
    const Kelto_Quat& GetCachedOrientation() const { return m_xCachedOrientation; }

protected:
    static constexpr s32 STALE_VERSION = -2;

    void SetFlag(u32 uFlag, bool bOn) { m_uFlags = bOn ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    // Takes the attachment off its parent's list without destroying it.
    void DetachFromParent();
    // Pushes the attachment at the head of the parent's list.
    void PushOnto(Kelto_Animation* pxParent);
    // The clone's place: the new parent, and the clone of the rest of the list behind it.
    void FinishClone(Kelto_AnimationAttachment& rxClone, Kelto_Animation* pxNewParent) const;
    // The marker-point form of UpdateTransform.
    bool UpdateMarkerTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                               bool bWorldSpace);
    // The world-space version of the grow rule for a sphere (c, r).
    static void GrowSphere(Kelto_Vector_3& rxCentre, f32& rfRadius, const Kelto_Vector_3& c, f32 r);

    Kelto_Animation* m_pxParentAnimation;
    Kelto_AnimationAttachment* m_pxNext;
    s32 m_iMarkerIndex;
    s32 m_iSkinIndex;
    Kelto_Vector_3 m_xOffsetPosition;
    Kelto_Quat m_xOffsetOrientation;
    s32 m_iID;
    Kelto_Vector_3 m_xCachedPosition;
    Kelto_Quat m_xCachedOrientation;
    s32 m_iBoneDataVersion;
    u32 m_uLastUpdateFrame;
    u32 m_uFlags;
    u32 m_uRenderFlagsOn;
    u32 m_uRenderFlagsOff;
};

// The kinds placed at a bone of the parent's skeleton rather than at a marker point.
class Kelto_AnimationAttachment_BoneRelative : public Kelto_AnimationAttachment
{
public:
    Kelto_AnimationAttachment_BoneRelative();
    Kelto_AnimationAttachment_BoneRelative(const Kelto_AnimationAttachment_BoneRelative& xSource) = default;

    bool LinkToBone(Kelto_Animation* pxParentAnimation, const Kelto_Vector_3& xBoneOffsetPosition,
                    const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex, bool bDeleteWithParent) override;
    s32 GetBoneIndex() override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override;

    const Kelto_Vector_3& GetBoneOffsetPosition() const { return m_xBoneOffsetPosition; }
    const Kelto_Quat& GetBoneOffsetOrientation() const { return m_xBoneOffsetOrientation; }
    void SetBoneOffsetPosition(const Kelto_Vector_3& xPosition) { m_xBoneOffsetPosition = xPosition; }
    void SetBoneOffsetOrientation(const Kelto_Quat& xOrientation) { m_xBoneOffsetOrientation = xOrientation; }

protected:
    s32 m_iBoneID;
    Kelto_Vector_3 m_xBoneOffsetPosition;
    Kelto_Quat m_xBoneOffsetOrientation;
};

// A child animation carried at a marker point.
class Kelto_AnimationAttachment_Animation : public Kelto_AnimationAttachment
{
public:
    Kelto_AnimationAttachment_Animation(Kelto_Animation* pxAnimation, bool bOwnsObject);
    // A copy carries its own copy of the source's child.
    Kelto_AnimationAttachment_Animation(const Kelto_AnimationAttachment_Animation& xSource);
    ~Kelto_AnimationAttachment_Animation() override;

    bool LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash, bool bDeleteWithParent) override;
    bool LinkToAnimation(Kelto_Animation* pxParentAnimation, const char* pszMarkerName,
                         bool bDeleteWithParent) override;
    void Unlink() override;
    void SetHidden(bool bHidden) override;
    void UpdateAttachedEntities() override;
    bool TestLineOfSight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                         const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    Kelto_Animation* GetAnimation() override { return m_pxChildAnimation; }
    void Update(f32 fTimeStep, bool bForce) override;
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override;
    void VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags) override;
    void DebugRender() override;
    void SetAlpha(f32 fAlpha, bool bRecurse) override;
    void SetTintColour(f32 fRed, f32 fGreen, f32 fBlue, bool bRecurse) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override;
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    void ReleaseObject() override;
    virtual void SetSkin(u32 uSkinHash);

    void SetOwnsAnimationCopy(bool bOwns);
    bool OwnsAnimationCopy() const { return m_bOwnsAnimationCopy; }
    void SetApplyRootMotion(bool bApply) { m_bApplyRootMotion = bApply; }
    void SetPendingTimeStep(f32 fSeconds) { m_fPendingTimeStep = fSeconds; }
    u32 GetSkinHash() const;
    // The child is being destroyed on its own: the attachment forgets it.
    void ForgetChild();

protected:
    Kelto_Animation* m_pxChildAnimation;
    bool m_bOwnsAnimationCopy;
    bool m_bApplyRootMotion;
    f32 m_fPendingTimeStep;
};

// A child animation carried at a bone.
class Kelto_AnimationAttachment_BoneRelativeAnimation : public Kelto_AnimationAttachment_BoneRelative
{
public:
    Kelto_AnimationAttachment_BoneRelativeAnimation(Kelto_Animation* pxAnimation, bool bOwnsObject,
                                                    bool bLineOfSightTested);
    Kelto_AnimationAttachment_BoneRelativeAnimation(const Kelto_AnimationAttachment_BoneRelativeAnimation& xSource);
    ~Kelto_AnimationAttachment_BoneRelativeAnimation() override;

    bool LinkToBone(Kelto_Animation* pxParentAnimation, const Kelto_Vector_3& xBoneOffsetPosition,
                    const Kelto_Quat& xBoneOffsetRotation, s32 iBoneIndex, bool bDeleteWithParent) override;
    void Unlink() override;
    bool TestLineOfSight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                         const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    Kelto_Animation* GetAnimation() override { return m_pxChildAnimation; }
    void Update(f32 fTimeStep, bool bForce) override;
    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override;
    void VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags) override;
    void SetAlpha(f32 fAlpha, bool bRecurse) override;
    void SetTintColour(f32 fRed, f32 fGreen, f32 fBlue, bool bRecurse) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override;
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    void ReleaseObject() override;

    bool OwnsAnimationCopy() const { return m_bOwnsAnimationCopy; }
    void ForgetChild();

protected:
    Kelto_Animation* m_pxChildAnimation;
    bool m_bOwnsAnimationCopy;
};

// A child animation placed so that a point on one of its own bones stays on the parent's marker.
class Kelto_AnimationAttachment_AnimationPivot : public Kelto_AnimationAttachment_Animation
{
public:
    static constexpr u32 PIVOT_BONE_MASK = 0xFFFF;
    static constexpr u32 PIVOT_ROTATION_CAPTURED = 0x10000;
    static constexpr u32 PIVOT_OFFSET_CAPTURED = 0x20000;

    Kelto_AnimationAttachment_AnimationPivot(Kelto_Animation* pxAnimation, bool bOwnsObject, u32 uPivotBone,
                                             const Kelto_Vector_3& xPivotWorldPosition);
    ~Kelto_AnimationAttachment_AnimationPivot() override;

    void Update(f32 fTimeStep, bool bForce) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    u32 GetTypeID() override;

    u32 GetPivotWord() const { return m_uPivot; }

private:
    u32 m_uPivot;
    Kelto_Vector_3 m_xPivotOffset;
    Kelto_Quat m_xRelativeOrientation;
};

// What the container-instance attachment asks of the client container "Attachment" part instance it
// serves and of the child container instance that part holds; the container owns both.
// The client container attachment instance answers these for the part it attaches.
class Kelto_AnimationAttachment_ContainerPart
{
public:
    virtual ~Kelto_AnimationAttachment_ContainerPart() {}
    // Flag bit 0 of the part's definition: it has an offset or a turn of its own.
    virtual bool HasDefinitionTransform() const = 0;
    // The definition's transform applied to (position, orientation).
    virtual void ApplyDefinitionTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const = 0;
    virtual bool HasChildInstance() const = 0;
    // The child instance's world-transform setter, passed on to its children.
    virtual void SetChildWorldTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    // Renders the child instance through a filter whose first mask is 2 and that has no second mask.
    virtual void RenderChild(u32 uRenderFlags) = 0;
    virtual void VisitChild(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags) = 0;
    virtual bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) = 0;
    virtual bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) = 0;
};

// A container part's child container instance hung on a marker of the part's mesh animation.
// It owns nothing; a clone is hollow.
class Kelto_AnimationAttachment_ContainerInstance_Internal : public Kelto_AnimationAttachment
{
public:
    explicit Kelto_AnimationAttachment_ContainerInstance_Internal(Kelto_AnimationAttachment_ContainerPart* pxPart);
    ~Kelto_AnimationAttachment_ContainerInstance_Internal() override;

    void Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uRenderFlags) override;
    void VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag, u32 uRenderFlags) override;
    bool UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones, const Kelto_Hierarchy* pxSkin,
                         bool bWorldSpace) override;
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    bool GetCoarseBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    Kelto_AnimationAttachment* Clone(Kelto_Animation* pxNewParent) override;
    u32 GetTypeID() override;

    Kelto_AnimationAttachment_ContainerPart* GetAttachmentInstance() const { return m_pxAttachmentInstance; }

private:
    // Moves the child instance unless it already stands at (p, m), after the definition's own transform.
    void PlaceChild(Kelto_Vector_3 p, Kelto_Matrix_3x3 m);

    Kelto_AnimationAttachment_ContainerPart* m_pxAttachmentInstance;
    Kelto_Vector_3 m_xLastPosition;
    Kelto_Matrix_3x3 m_xLastOrientation;
};

#endif
