#include "project/talmor/game/independent/camera/talmor_bulletcam_victims.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

namespace
{
class BulletCamGameVictims final : public Talmor_BulletCam_Victims
{
public:
    void SetVictimMark(u32, bool) override
    {
        // Waiting for the client actors' bullet-camera victim mark: Talmor_ClientEntity_Actor::SetBulletCamVictim().
    }
    bool HasAnimation(u32 uGuid) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        return pxObject && pxObject->GetAnimation() != nullptr;
    }
    bool IsVehicle(u32 uGuid) override { return Talmor_ClientEntity_Vehicle::FindByGUID(uGuid) != nullptr; }
    bool GetForwardDirection(u32 uGuid, Kelto_Vector_3& rxForward) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        if (!pxObject)
            return false;
        rxForward = pxObject->GetOrientation().GetColumn2();
        return true;
    }
    bool AttachVictimEffect(u32, u32, bool, u32, const Kelto_Vector_3&, const Kelto_Vector_3&) override
    {
        // Waiting for the client actors' body-part bones and the animation attachments:
        // Talmor_ClientEntity_Actor::GetBoneForBodyPart() (entry and exit lookups), the skin's bone-local
        // transform, and Kelto_Animation_Attachment / the container-instance attachment owned by the victim.
        return false;
    }
    void StartCollisionEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                              const Kelto_Vector_3& xNormal, u32 uEffect, u32 uFirerGuid, u32 uVictimGuid, u32 uLink,
                              s32) override
    {
        // The landed linked impact effect takes no value of its own.
        Talmor_CollisionFX_System::StartLinkedImpactEffect(xPosition, xDirection, xNormal, uEffect, uFirerGuid,
                                                           uVictimGuid, uLink);
    }
    bool GetBoneTransform(u32, u32, Kelto_Vector_3&, Kelto_Matrix_3x3&) override
    {
        // Waiting for the animation core: the bone lookup of Kelto_Entity_Renderable and
        // Kelto_Animation::GetBoneTransform().
        return false;
    }
    bool IsTemporarySkinSlotInUse(u32) override
    {
        // Waiting for the animation instance's skin slots: Kelto_Animation::GetSkin(TALMOR_SKIN_SLOT_TEMPORARY).
        return false;
    }
    void SetInternalsSkin(u32) override
    {
        // Waiting for the client actors' internals skin in the temporary skin slot.
    }
    void ClearTemporarySkinSlot(u32) override
    {
        // Waiting for the animation instance's skin slots: Kelto_Animation::SetSkin(TALMOR_SKIN_SLOT_TEMPORARY, null).
    }
    bool CanShowInternals(u32) override
    {
        // Waiting for the client physical objects' internals test: Talmor_ClientEntity_PhysicalObject::CanShowInternals().
        return false;
    }
    void SetXRay(u32, bool, const Kelto_Vector_3&, bool) override
    {
        // Waiting for the mesh render effects: the entity's X-ray skin effect (Talmor_MeshRenderEffect, type 1)
        // enabled and focused, or its skin render flag with its attachments.
    }
    void SetSkinElement(u32, u32, bool) override
    {
        // Waiting for the animation instance's skin elements: Kelto_Animation::SetSkinElementEnabled().
    }
    u32 AttachContainer(u32, u32, u32, u32) override
    {
        // Waiting for the container-instance attachments: Kelto_ContainerInstance_Attachment at the bone.
        return 0;
    }
    void SendContainerInput(u32, u32) override
    {
        // Waiting for the container-instance attachments: their container's input events.
    }
    bool HasParentAnimation(u32) override { return false; }
    void DeleteAttachment(u32) override {}
    u32 GetVehiclePartBlueprint(u32, s32) override
    {
        // Waiting for the client vehicles' part table: Talmor_ClientEntity_Vehicle::GetDamagedBodyPartBlueprint().
        return 0;
    }
};

Talmor_BulletCam_Victims*& BulletCamVictimsPointer()
{
    static Talmor_BulletCam_Victims* s_px = nullptr;
    return s_px;
}
} // namespace

Talmor_BulletCam_Victims& Talmor_BulletCam_Victims::Get()
{
    static BulletCamGameVictims s_xGame;
    return BulletCamVictimsPointer() ? *BulletCamVictimsPointer() : s_xGame;
}

void Talmor_BulletCam_Victims::Set(Talmor_BulletCam_Victims* pxVictims) { BulletCamVictimsPointer() = pxVictims; }
