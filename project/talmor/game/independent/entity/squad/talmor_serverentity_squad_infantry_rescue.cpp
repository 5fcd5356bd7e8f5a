// The infantry squad's rescue job: a member that lies incapacitated with nobody
// coming for it raises a request, and the next assignment sends the nearest free
// AI member, or gives the incapacitated member up for good.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

namespace
{
// Whether some AI actor's brain is already on its way to the member.
bool HasRescuer(u32 uMemberGuid)
{
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true); !it.IsFinished();
         it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        const u32 uGuid = pxActor->GetGuid();
        // A felled one's brain may still name its rescue, but it comes for nobody.
        if (uGuid == uMemberGuid || !pxActor->IsActive() || pxActor->IsDead() || pxActor->IsIncapacitated() ||
            !pxActor->IsAIControlled() || !rxServices.HasBrain(uGuid))
            continue;
        if (rxServices.GetRescueActorGUID(uGuid) == uMemberGuid)
            return true;
    }
    return false;
}

// Whether a member of the squad other than this one stands and could be sent, now or later.
bool HasMateOnItsFeet(const Kelto_Collection_Vector<Talmor_SquadMember*>& rxMembers, u32 uMemberGuid)
{
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    for (u32 u = 0; u < rxMembers.GetSize(); ++u)
    {
        const Talmor_SquadMember* pxMember = rxMembers[u];
        if (!pxMember || pxMember->m_uActorGuid == uMemberGuid)
            continue;
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxMember->m_uActorGuid);
        if (pxActor && pxActor->IsAIControlled() && !pxActor->IsAIIgnored() && !pxActor->IsDead() &&
            !pxActor->IsIncapacitated() && rxServices.HasBrain(pxMember->m_uActorGuid))
            return true;
    }
    return false;
}
} // namespace

void Talmor_ServerEntity_Squad_Infantry::UpdateRescueRequest()
{
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        const Talmor_SquadMember* pxMember = m_xMembers[u];
        const Talmor_ServerEntity_Actor* pxActor =
            pxMember ? Talmor_ServerEntity_Actor::FindByGUID(pxMember->m_uActorGuid) : nullptr;
        if (!pxActor || !pxActor->IsActive() || !pxActor->IsIncapacitated() || !pxActor->CanBeRescued() ||
            pxActor->IsBeingRescued())
            continue;
        if (HasRescuer(pxMember->m_uActorGuid))
            continue;
        // One request a frame: a request still pending is replaced.
        m_uRescueRequestGuid = pxMember->m_uActorGuid;
        RequestReassignment();
        return;
    }
}

void Talmor_ServerEntity_Squad_Infantry::AssignRescuer()
{
    if (m_uRescueRequestGuid == KELTO_GUID_UNREGISTERED)
        return;
    Talmor_ServerEntity_Actor* pxRescuee = Talmor_ServerEntity_Actor::FindByGUID(m_uRescueRequestGuid);
    // A rescuee that is gone keeps the request until a new one replaces it.
    if (!pxRescuee)
        return;
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    Talmor_SquadMember* pxRescuer = nullptr;
    if (!pxRescuee->IsDead() && m_xMembers.GetSize() >= uMIN_RESCUE_SQUAD_SIZE)
    {
        const Kelto_Vector_3 xRescueePosition = pxRescuee->GetPosition();
        f32 fBest = fFAR_AWAY;
        for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        {
            Talmor_SquadMember* pxMember = m_xMembers[u];
            if (!pxMember || pxMember->GetRole() == ROLE_DISTRACTED || pxMember->m_uActorGuid == m_uRescueRequestGuid)
                continue;
            const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxMember->m_uActorGuid);
            // A member lying hurt (or dead) beside it is no rescuer: sent, it would hold the other's
            // lock while neither can move.
            if (!pxActor || !pxActor->IsAIControlled() || pxActor->IsAIIgnored() || pxActor->IsDead() ||
                pxActor->IsIncapacitated() || !rxServices.HasBrain(pxMember->m_uActorGuid))
                continue;
            // A group's closer stays with its group.
            if (pxMember->GetRole() == ROLE_CLOSER && pxActor->IsSquadGroupMember())
                continue;
            if (rxServices.GetRescueActorGUID(pxMember->m_uActorGuid) != KELTO_GUID_UNREGISTERED)
                continue;
            const f32 fDistance = (pxMember->m_xPosition - xRescueePosition).MagnitudeSquared();
            if (fDistance < fBest)
            {
                fBest = fDistance;
                pxRescuer = pxMember;
            }
        }
    }
    if (pxRescuer)
    {
        rxServices.SetRescueActorGUID(pxRescuer->m_uActorGuid, m_uRescueRequestGuid);
        m_uRescueRequestGuid = KELTO_GUID_UNREGISTERED;
        pxRescuer->SetRole(ROLE_DISTRACTED);
        pxRescuer->m_uTargetGuid = KELTO_GUID_UNREGISTERED;
        pxRescuer->m_xAssignedPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    // Nobody will come: the member is lost to the squad and bleeds out where it lies, and its
    // spawner hears of it at once.
    pxRescuee->SetRescuable(false);
    const u32 uRescuee = pxRescuee->GetGuid();
    m_uRescueRequestGuid = KELTO_GUID_UNREGISTERED;
    if (Kelto_ServerNode_SpawnPoint::GetSpawnedObjectList().FindEntity(uRescuee, false))
    {
        Kelto_ServerNode_SpawnPoint::NotifyEntityOutOfPlay(uRescuee, true);
        Kelto_ServerNode_SpawnController::NotifyEntityOutOfPlay(uRescuee, true);
        return;
    }
    // A placed member with no mate left on its feet dies of its wounds now, as any death, its death
    // told as it dies (never of a soldier that lives on). With a mate standing it bleeds out as any
    // felled soldier does.
    if (pxRescuee->IsIncapacitated() && !pxRescuee->IsDead() && !HasMateOnItsFeet(m_xMembers, uRescuee))
        pxRescuee->FinishOff();
}
