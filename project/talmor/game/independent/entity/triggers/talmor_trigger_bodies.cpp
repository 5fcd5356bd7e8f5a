#include "project/talmor/game/independent/entity/triggers/talmor_trigger_bodies.h"

#include "kelto/independent/core/kelto_dynamicbvh.h"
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
    // The actors' tree, refit once a frame to the actors' swept boxes, names the few actors near the
    // volumes; each is then held to its own leaf box as it stands now. Each is added at the front of the
    // list, so the walk visits them in the reverse of the order the tree named them.
    struct Visitor
    {
        std::vector<Talmor_ServerEntity_Actor*> apxNear;
        void Visit(Talmor_ServerEntity_Actor* pxActor) { apxNear.push_back(pxActor); }
    } xVisitor;
    Talmor_ServerEntity_Actor::GetActorBVH().VisitOverlapping(xQuery, xVisitor);
    for (auto it = xVisitor.apxNear.rbegin(); it != xVisitor.apxNear.rend(); ++it)
    {
        Talmor_ServerEntity_Actor* pxActor = *it;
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
