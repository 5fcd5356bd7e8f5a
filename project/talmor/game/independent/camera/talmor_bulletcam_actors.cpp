/*
 * Answers the bullet-camera phases' questions about the firer and the victims by finding the
 * client entity behind a GUID and forwarding the call to it. Phases get their answers through Get,
 * which prefers an object installed with Set and otherwise hands out the one built here. The
 * installed pointer is the state this code keeps itself; the rest lives in the entities. A hold
 * taken with EnterBulletCam is given back by ExitBulletCam for the same GUID.
 */
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "project/talmor/game/independent/actor/vertebrates/talmor_vertebrate_animationhandler.h"
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"
#include "kelto/independent/rendering/kelto_skininstance.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"

namespace
{
// Holds no entity pointers between calls: every method looks its GUID up afresh, so an entity that
// goes away in the middle of a sequence gives false or no action instead of a dangling pointer.
class BulletCamGameActors final : public Talmor_BulletCam_Actors
{
public:
    bool IsActor(u32 uGuid) override { return Talmor_ClientEntity_Actor::FindByGUID(uGuid) != nullptr; }
    bool IsPhysicalObject(u32 uGuid) override
    {
        return Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true) != nullptr;
    }
    // The named node's world transform in the entity's animation: its skins first, then any attachment.
    bool GetNodeTransform(u32 uGuid, u32 uNode, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
        return pxObject && pxObject->GetSkinInstance().GetTransform(uNode, &rxPosition, &rxOrientation, true, -1, false);
    }
    bool IsProne(u32 uGuid) override
    {
        const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        return pxActor && pxActor->IsProne();
    }
    bool GetFacingDirection(u32 uGuid, Kelto_Vector_3& rxDirection) override
    {
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        if (!pxActor)
            return false;
        Kelto_AVector3 xFacing(0.0f, 0.0f, 1.0f);
        pxActor->GetFlatViewDirection(xFacing);
        rxDirection = Kelto_Vector_3(xFacing);
        return true;
    }
    void AdvanceAnimation(u32 uGuid, f32 fTime) override
    {
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        if (Kelto_Animation* pxAnimation = pxActor ? pxActor->GetAnimation() : nullptr)
            pxAnimation->UpdateAndPlaySounds(fTime, true);
    }
    void ReleaseFromBulletCamera(u32 uGuid) override
    {
        // The kill moment: the actor goes to its ragdoll now when its death waits for the camera.
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
            pxActor->BulletCamKill();
    }
    bool EnterBulletCam(u32 uGuid, const Kelto_Vector_3* pxPosition, bool bFlag, bool bFirer,
                        Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        // The vehicle lookup runs only when no actor has the GUID. ExitBulletCam asks in the same
        // order, so a held entity is let go through the same class that took it.
        Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        if (!pxObject)
            pxObject = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid);
        if (!pxObject)
            return false;
        // The outputs are filled first because they are also the placement given to
        // RegisterBulletCam, so the caller and the entity work from the same one. A given position
        // replaces the entity's own; the orientation is the entity's in both cases.
        rxPosition = pxPosition ? *pxPosition : pxObject->GetPosition();
        rxOrientation = pxObject->GetOrientation();
        pxObject->RegisterBulletCam(rxPosition, rxOrientation, bFlag, bFirer, false);
        return true;
    }
    void ExitBulletCam(u32 uGuid) override
    {
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
        {
            // A death played now leaves the actor a ragdoll as the camera lets it go.
            pxActor->EndBulletCamHitReactions();
            pxActor->UnregisterBulletCam();
        }
        else if (Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid))
            pxVehicle->UnregisterBulletCam();
    }
    void ApplyBulletCamHit(u32 uGuid, const Talmor_ClientPhysicalObject_Hit& xHit, bool bHoldForLater) override
    {
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
            pxActor->ApplyBulletCamHit(xHit, bHoldForLater);
    }
    bool GetContainerAwayDirection(u32 uGuid, const Kelto_Vector_3& xHit, Kelto_Vector_3& rxAway) override
    {
        // Tested before the container lookup, so a GUID that is found as a physical object is
        // refused whatever else it names. rxAway is left alone on both false returns.
        if (Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true))
            return false;
        Talmor_ClientEntity_Container* pxContainer = Talmor_ClientEntity_Container::FindByGUID(uGuid);
        if (!pxContainer)
            return false;
        pxContainer->GetBulletCameraDirection(rxAway, xHit);
        return true;
    }
    bool CaptureVictimPose(u32 uGuid, Talmor_Vertebrate_AnimationState& rxPose) override
    {
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        if (!pxActor || !pxActor->GetAnimationHandler())
            return false;
        pxActor->GetAnimationHandler()->CaptureState(rxPose);
        return true;
    }
    void ApplyVictimPose(u32 uGuid, const Talmor_Vertebrate_AnimationState& xPose) override
    {
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
            if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
                pxHandler->ApplyState(xPose);
    }
    void PlayHeldHitReaction(u32 uGuid) override
    {
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
            pxActor->PlayHeldHitReaction();
    }
    void PlayWeaponEffect(u32 uGuid, u32 uEffect) override
    {
        Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
        Talmor_Inventory_Item* pxItem = pxActor ? pxActor->GetCurrentWeapon() : nullptr;
        // A dynamic_cast of null gives null, so a missing actor, an actor with no current weapon
        // and a weapon that is not ranged all end here without an effect.
        if (auto* pxWeapon = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(pxItem))
            pxWeapon->PlayStartPhaseEffect(uEffect);
    }
};

// Returns the pointer by reference, so Get reads and Set overwrites the same variable. It is null
// until the first Set.
Talmor_BulletCam_Actors*& BulletCamActorsPointer()
{
    static Talmor_BulletCam_Actors* s_px = nullptr;
    return s_px;
}
} // namespace

Talmor_BulletCam_Actors& Talmor_BulletCam_Actors::Get()
{
    // Built on the first call, even when an installed object is returned. The choice is made anew
    // on each call, so a reference kept from before a Set still names the earlier object.
    static BulletCamGameActors s_xGame;
    return BulletCamActorsPointer() ? *BulletCamActorsPointer() : s_xGame;
}

// Stores the pointer without taking ownership: the caller keeps the object alive while it is
// installed, and null brings the game's answers back.
void Talmor_BulletCam_Actors::Set(Talmor_BulletCam_Actors* pxActors) { BulletCamActorsPointer() = pxActors; }
