#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"

#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

Talmor_PhysicalObject_BrainOwner::Talmor_PhysicalObject_BrainOwner(Talmor_ServerEntity_PhysicalObject* pxObject)
    : Kelto_PhysicalObject_BrainOwner(pxObject), m_pxGameObject(pxObject), m_pxClientActor(nullptr)
{
}

Kelto_ClientEntity_PhysicalObject* Talmor_PhysicalObject_BrainOwner::RefreshClientObject()
{
    // Waiting for the client actor: Talmor_ClientEntity_Actor::FindByGUID() of the owner's GUID is kept in
    // m_pxClientActor, and its client physical-object part is the answer.
    m_pxClientActor = nullptr;
    m_pxClientObject = nullptr;
    return m_pxClientObject;
}

void Talmor_PhysicalObject_BrainOwner::GetEyePosition(Kelto_Vector_3& rxPosition)
{
    // Waiting for the client actor: Talmor_ClientEntity_Actor::GetHeadMarkerPosition() answers first when the
    // client actor exists and has a head marker.
    rxPosition = m_pxGameObject->GetEyePosition();
}

void Talmor_PhysicalObject_BrainOwner::SetDesiredDirection(const Kelto_Vector_3& xDirection)
{
    // Waiting for the server actor: Talmor_ServerEntity_Actor::RequestFacing (xDirection).
    (void)xDirection;
}

void Talmor_PhysicalObject_BrainOwner::SetDesiredDirectionTowards(const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 xFrom = m_pxGameObject->GetPosition();
    Kelto_Vector_3 xDirection(xPoint.x - xFrom.x, xPoint.y - xFrom.y, xPoint.z - xFrom.z);
    if (xDirection.MagnitudeSquared() > 0.0f)
        xDirection.Normalise();
    SetDesiredDirection(xDirection);
}

void Talmor_PhysicalObject_BrainOwner::SetPhysicsType(s32 iType)
{
    s32 iCurrent = 0;
    GetPhysicsType(iCurrent);
    const bool bEntering = iType == iPHYSICS_TYPE_EXTERNALLY_CONTROLLED;
    if (bEntering == (iCurrent == iPHYSICS_TYPE_EXTERNALLY_CONTROLLED))
    {
        Kelto_PhysicalObject_BrainOwner::SetPhysicsType(iType);
        return;
    }
    // The actor's physics handler takes the body into and out of external control; without one nothing
    // happens. Waiting for the actor handlers: Talmor_Actor_PhysicsObjectHandler::EnableExternalControlPhysics
    // (requester 0) on entering, and Talmor_Actor_PhysicsObjectHandler::DisableExternalControlPhysics
    // (requester 0, position not kept) on leaving unless the owner is dead.
}
