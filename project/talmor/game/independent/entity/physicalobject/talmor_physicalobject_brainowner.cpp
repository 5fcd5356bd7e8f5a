#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"

#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

Talmor_PhysicalObject_BrainOwner::Talmor_PhysicalObject_BrainOwner(Talmor_ServerEntity_PhysicalObject* pxObject)
    : Kelto_PhysicalObject_BrainOwner(pxObject), m_pxGameObject(pxObject), m_pxClientActor(nullptr)
{
}

Kelto_ClientEntity_PhysicalObject* Talmor_PhysicalObject_BrainOwner::RefreshClientObject()
{
    m_pxClientActor = Talmor_ClientEntity_Actor::FindByGUID(m_pxGameObject->GetGuid());
    // A vehicle's brain has this owner too, and no client actor: its client object is the client
    // vehicle. Without it the brain of a replicated vehicle would wait for a client copy forever.
    m_pxClientObject = m_pxClientActor ? static_cast<Kelto_ClientEntity_PhysicalObject*>(m_pxClientActor)
                                       : Kelto_ClientEntity_PhysicalObject::FindByGUID(m_pxGameObject->GetGuid());
    return m_pxClientObject;
}

void Talmor_PhysicalObject_BrainOwner::GetEyePosition(Kelto_Vector_3& rxPosition)
{
    // The client actor's head marker answers first, when the actor is there and its model has one.
    if (Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(m_pxGameObject->GetGuid()))
    {
        Kelto_Vector_3 xHead;
        if (pxClient->GetHeadPosition(xHead, false))
        {
            rxPosition = xHead;
            return;
        }
    }
    rxPosition = m_pxGameObject->GetEyePosition();
}

void Talmor_PhysicalObject_BrainOwner::SetDesiredDirection(const Kelto_Vector_3& xDirection)
{
    // The actor's facing request; other objects do not steer.
    if (Talmor_ServerEntity_Actor* pxActor = dynamic_cast<Talmor_ServerEntity_Actor*>(m_pxGameObject))
        pxActor->SetFacingDirection(xDirection);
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
    // happens. A dead body stays as it is.
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_pxGameObject->GetGuid());
    Talmor_Actor_PhysicsObjectHandler* pxHandler = pxActor ? pxActor->GetPhysicsObjectHandler() : nullptr;
    if (!pxHandler)
        return;
    if (bEntering)
        pxHandler->EnableExternalControlPhysics(Talmor_Actor_PhysicsObjectHandler::ECREQ_ACTOR);
    else if (!m_pxGameObject->IsDead())
        pxHandler->DisableExternalControlPhysics(Talmor_Actor_PhysicsObjectHandler::ECREQ_ACTOR, false);
}
