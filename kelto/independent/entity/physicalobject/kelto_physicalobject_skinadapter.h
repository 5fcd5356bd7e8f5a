#ifndef KELTO_PHYSICALOBJECT_SKINADAPTER_H
#define KELTO_PHYSICALOBJECT_SKINADAPTER_H

// The skin every client physical object uses unless it installs another: its
// own skin instance seen as the object's model. The replicated skin 0 is kept
// until the animation state arrives with it, since the skin instance sets skin
// 0 and its animation in one call.

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

class Kelto_Skin_Instance;
class Kelto_AnimationAttachment_Animation;

// A client object's own link on its parent's animation at a marker. It borrows the child
// animation (the child's skin instance owns it) and is owned by the linked object; it leaves
// the parent's list before it is freed. A child animation freed first tells its parent, which
// unlinks this attachment and makes it forget the child.
class Kelto_PhysicalObject_SkinAdapter_LinkAttachment : public Kelto_PhysicalObject_LinkAttachment
{
public:
    // Sticky: the child's bone usParameter stays on the marker at the world point xOffset.
    Kelto_PhysicalObject_SkinAdapter_LinkAttachment(Kelto_Animation& rxChild, bool bSticky, u16 usParameter,
                                                    const Kelto_Vector_3& xOffset);
    ~Kelto_PhysicalObject_SkinAdapter_LinkAttachment() override;
    Kelto_PhysicalObject_SkinAdapter_LinkAttachment(const Kelto_PhysicalObject_SkinAdapter_LinkAttachment&) = delete;
    Kelto_PhysicalObject_SkinAdapter_LinkAttachment& operator=(const Kelto_PhysicalObject_SkinAdapter_LinkAttachment&) =
        delete;

    bool AttachAtMarker(Kelto_PhysicalObject_Skin& rxParent, u32 uMarkerHash) override;
    void SetHiddenFlag(bool bHidden) override;
    void ClearLineOfSightFlag() override;
    bool GetWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override;

    Kelto_AnimationAttachment_Animation& GetAttachment() { return *m_pxAttachment; }

private:
    Kelto_AnimationAttachment_Animation* m_pxAttachment;
};

// True when pxParent is rxChild or rides on it, so carrying rxChild on pxParent would close a loop.
bool Kelto_PhysicalObject_WouldCarryItself(const Kelto_Animation* pxParent, const Kelto_Animation& rxChild);

class Kelto_PhysicalObject_SkinAdapter : public Kelto_PhysicalObject_Skin
{
public:
    explicit Kelto_PhysicalObject_SkinAdapter(Kelto_Skin_Instance& rxInstance);

    bool HasAnimation() const override;
    u32 GetAnimID() const override;
    f32 GetAnimEndTime() const override;
    void SetAnimEndTime(f32 fEndTime) override;
    void SetSkin(u32 uIndex, u32 uSkinID) override;
    void SetAnimation(u32 uAnimID, s32 iFlags, f32 fTimer) override;
    void Play(u32 uAnimID, s32 iFlags, f32 fBlendTime, f32 fStart, f32 fEnd) override;
    void PlaySimple(u32 uAnimID, s32 iFlags, f32 fBlendTime) override;
    void SetOwnerGuid(u32 uGuid) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    u32 GetFlags() const override;
    void SetFlags(u32 uFlags) override;
    void SetTextureAnimSequence(u32 uSequence) override;
    void SetTextureAnimSpeed(f32 fSpeed) override;
    // The link attachment borrows this skin's animation, which the skin instance keeps owning; a
    // bone-relative attachment belongs to the parent's animation, which frees it when it lets go.
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool bSticky, u16 usParameter,
                                                              const Kelto_Vector_3& xOffset) override;
    bool AttachBoneRelative(Kelto_PhysicalObject_Skin& rxChild, const Kelto_Vector_3& xOffset,
                            const Kelto_Quat& xRotation, u32 uBoneIndex) override;
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin& rxChild) override;
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override;
    void SetAttachmentsHidden(bool bHidden) override;
    bool RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                 const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    Kelto_Animation* GetAnimationInstance() override;
    bool GetWorldBoundingBox(Kelto_Bounding_Box& rxBox) override;

private:
    Kelto_Skin_Instance& m_rxInstance;
    u32 m_uPendingSkin0;
};

#endif
