#ifndef TALMOR_SKINBONELOSBODY_H
#define TALMOR_SKINBONELOSBODY_H

// The body a bullet meets bone by bone on a skinned object: the object's animation as it stands when
// the bullet is tested, its skins' per-bone collision meshes and test boxes, and the attachments it
// carries that bullets can hit. It reads the animation afresh on every test, so an object whose
// animation is made, swapped or dropped later needs no new body.

#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

class Kelto_Animation;
class Kelto_AnimationAttachment;
class Kelto_Hierarchy;

class Talmor_SkinBoneLOSBody : public Talmor_BoneLOSBody
{
public:
    explicit Talmor_SkinBoneLOSBody(Kelto_ClientEntity_PhysicalObject& rxOwner) : m_rxOwner(rxOwner) {}

    bool HasBodyPartData() override;
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    void PrepareBones(bool bFresh) override;
    u32 GetNumSkins() override;
    u32 GetNumCollisionBones(u32 uSkin) override;
    bool IsBoneDisabled(u32 uBone) override;
    void GetBoneWorldTransform(u32 uBone, bool bFresh, Kelto_Vector_3& rxPosition,
                               Kelto_Matrix_3x3& rxOrientation) override;
    bool HasBoneShape(u32 uSkin, u32 uBone) override;
    bool RayTestBoneShape(u32 uSkin, u32 uBone, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                          const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength,
                          Hit& rxHit) override;
    bool GetBoneTestBox(u32 uSkin, u32 uBone, Kelto_Bounding_Box& rxBox) override;
    u32 GetNumAttachments() override;
    bool RayTestAttachment(u32 uIndex, const Kelto_Vector_3& xOffset, const Kelto_Vector_3& xStart,
                           const Kelto_Vector_3& xDirection, f32 fLength, AttachmentHit& rxHit) override;

    // Whether a skin carries anything a bullet is tested against bone by bone.
    static bool HasPerBoneCollision(const Kelto_Hierarchy* pxSkin);

private:
    Kelto_Animation* GetPlacedAnimation();
    const Kelto_Hierarchy* GetSkin(u32 uSkin);
    Kelto_AnimationAttachment* GetHittableAttachment(u32 uIndex);

    Kelto_ClientEntity_PhysicalObject& m_rxOwner;
    // The bone transforms of the test under way, taken from the animation's shared workspace once.
    static const u32 uMAX_BONES = 128;
    Kelto_Vector_3 m_axBonePositions[uMAX_BONES];
    Kelto_Matrix_3x3 m_axBoneOrientations[uMAX_BONES];
    u32 m_uPreparedBones = 0;
};

#endif
