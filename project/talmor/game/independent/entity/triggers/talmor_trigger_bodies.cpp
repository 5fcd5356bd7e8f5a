#include "project/talmor/game/independent/entity/triggers/talmor_trigger_bodies.h"

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

const Kelto_Physics_Object* Talmor_Trigger_Bodies::FindPhysicsObject(const Talmor_ServerEntity_PhysicalObject& rxEntity)
{
    if (const Kelto_Physics_Object* pxBody = rxEntity.GetPhysicsObject())
        return pxBody;
    const Talmor_ClientEntity_PhysicalObject* pxClient =
        Talmor_ClientEntity_PhysicalObject::FindByGUID(rxEntity.GetGuid(), true);
    return pxClient ? pxClient->GetPhysicsObject() : nullptr;
}

void Talmor_Trigger_Bodies::CollectActorsOverlapping(const Kelto_VolumeGroup& rxGroup,
                                                     std::vector<Talmor_ServerEntity_Actor*>& rapxOut)
{
    Kelto_Bounding_Box xQuery;
    rxGroup.GetBoundingBox(xQuery);
    // The actors' tree asked with the group's box would answer from each actor's current leaf box; the tree
    // the server actors keep is refit once a frame to their swept bounds, so the list is walked with the leaf
    // test itself.
    Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Talmor_ServerEntity_Actor* pxActor = xIt.GetCurrent();
        if (pxActor->IsMarkedForDestruction() || !pxActor->IsActive())
            continue;
        const Kelto_Vector_3 xPosition = pxActor->GetPosition();
        Kelto_Bounding_Box xLeaf(xPosition.x, xPosition.x, xPosition.y, xPosition.y, xPosition.z, xPosition.z);
        const Kelto_Physics_Object* pxBody = FindPhysicsObject(*pxActor);
        if (const Kelto_CollisionObject* pxShape = pxBody ? pxBody->GetCollisionProxyData() : nullptr)
        {
            xLeaf.Transform(pxShape->GetBoundingBox(), pxActor->GetOrientation(), false);
            xLeaf += xPosition;
        }
        if (xLeaf.Intersects(xQuery))
            rapxOut.push_back(pxActor);
    }
}
