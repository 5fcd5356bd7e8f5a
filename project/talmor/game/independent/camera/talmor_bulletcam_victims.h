#ifndef TALMOR_BULLETCAM_VICTIMS_H
#define TALMOR_BULLETCAM_VICTIMS_H

// What the bullet camera does to its victims' looks: the victim mark, the wound and blood
// effects at their bones, the internals skin and its skin elements, the containers of damaged
// body parts, and the vehicles' part table. The game's answers come from the client entities,
// their animations and the collision-effect system; tests give their own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_BulletCam_Victims
{
public:
    virtual ~Talmor_BulletCam_Victims() = default;
    // The client actor's bullet-camera victim mark.
    virtual void SetVictimMark(u32 uGuid, bool bVictim) = 0;
    // A client physical object of the GUID with an animation.
    virtual bool HasAnimation(u32 uGuid) = 0;
    virtual bool IsVehicle(u32 uGuid) = 0;
    // The entity's forward direction; false without the entity.
    virtual bool GetForwardDirection(u32 uGuid, Kelto_Vector_3& rxForward) = 0;
    // The effect's container hung at the victim's bone the body part names, where the bullet crossed it
    // and turned along xDirection; false when the victim has no such bone or there is no container.
    virtual bool AttachVictimEffect(u32 uGuid, u32 uPart, bool bExit, u32 uContainer, const Kelto_Vector_3& xPosition,
                                    const Kelto_Vector_3& xDirection) = 0;
    // A local one-shot collision effect.
    virtual void StartCollisionEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                      const Kelto_Vector_3& xNormal, u32 uEffect, u32 uFirerGuid, u32 uVictimGuid,
                                      u32 uLink, s32 iValue) = 0;
    // The world transform of a bone of the entity's renderable; false without it.
    virtual bool GetBoneTransform(u32 uGuid, u32 uBone, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) = 0;
    // The client actor's temporary skin slot.
    virtual bool IsTemporarySkinSlotInUse(u32 uGuid) = 0;
    virtual void SetInternalsSkin(u32 uGuid) = 0;
    virtual void ClearTemporarySkinSlot(u32 uGuid) = 0;
    // The client physical object's own test.
    virtual bool CanShowInternals(u32 uGuid) = 0;
    // The X-ray look on the entity, focused on the point; off removes it. The new look is the X-ray skin
    // effect (its secondary value kept only when asked); the old one the skin render flag.
    virtual void SetXRay(u32 uGuid, bool bOn, const Kelto_Vector_3& xFocus, bool bNewLook, bool bSecondary) = 0;
    // Feeds the entity's X-ray skin effect, when it is animated and has one, the bullet's draw state (pxCentre
    // null: the sphere stays where it is) or, with bSecondary, the second point's (a value of 0 or less turns
    // it off).
    virtual void SetXRayDrawState(u32 uGuid, bool bSecondary, const Kelto_Vector_3* pxCentre,
                                  const Kelto_Matrix_3x3& xOrientation, f32 fValue) = 0;
    virtual void SetSkinElement(u32 uGuid, u32 uElement, bool bOn) = 0;
    // A container-instance attachment at the bone, owned by the GUID; 0 when it could not be attached.
    virtual u32 AttachContainer(u32 uGuid, u32 uBone, u32 uContainer, u32 uAttachmentID) = 0;
    virtual void SendContainerInput(u32 uAttachment, u32 uInput) = 0;
    // The attachment of the ID on the entity's animation; 0 for none.
    virtual u32 FindAttachment(u32 uGuid, u32 uAttachmentID) = 0;
    // A container event to the attachment's root container.
    virtual void SendContainerEvent(u32 uAttachment, u32 uEvent) = 0;
    // The node of the entity's first skin at the marker of its animation's attachment for the bone; 0 for none.
    virtual u32 GetSkinNodeAtBone(u32 uGuid, s32 iBone) = 0;
    virtual bool HasParentAnimation(u32 uAttachment) = 0;
    virtual void DeleteAttachment(u32 uAttachment) = 0;
    // The damaged-body-part blueprint the vehicle maps its struck part (the ID its animation holds it by) to;
    // 0 for none.
    virtual u32 GetVehiclePartBlueprint(u32 uGuid, s32 iPart) = 0;

    // The game's entities unless a test set its own.
    static Talmor_BulletCam_Victims& Get();
    static void Set(Talmor_BulletCam_Victims* pxVictims);
};

#endif
