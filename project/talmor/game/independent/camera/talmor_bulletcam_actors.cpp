#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/rendering/kelto_skininstance.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

namespace
{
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
    void ReleaseFromBulletCamera(u32) override
    {
        // Waiting for the client actors' bullet-camera hold: Talmor_ClientEntity_Actor::ReleaseFromBulletCamera().
    }
};

Talmor_BulletCam_Actors*& BulletCamActorsPointer()
{
    static Talmor_BulletCam_Actors* s_px = nullptr;
    return s_px;
}
} // namespace

Talmor_BulletCam_Actors& Talmor_BulletCam_Actors::Get()
{
    static BulletCamGameActors s_xGame;
    return BulletCamActorsPointer() ? *BulletCamActorsPointer() : s_xGame;
}

void Talmor_BulletCam_Actors::Set(Talmor_BulletCam_Actors* pxActors) { BulletCamActorsPointer() = pxActors; }
