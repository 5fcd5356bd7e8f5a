#ifndef KELTO_PHYSICALOBJECT_SKINADAPTER_H
#define KELTO_PHYSICALOBJECT_SKINADAPTER_H

// The skin every client physical object uses unless it installs another: its
// own skin instance seen as the object's model. The replicated skin 0 is kept
// until the animation state arrives with it, since the skin instance sets skin
// 0 and its animation in one call.

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

class Kelto_Skin_Instance;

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
    // Linking an object on another's animation is not offered by this skin: links are refused.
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
