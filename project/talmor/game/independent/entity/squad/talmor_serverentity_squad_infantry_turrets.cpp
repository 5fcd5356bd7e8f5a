// The infantry squad's turret job: it keeps a record of each turret it mans,
// keeps its gunners' targets inside their turret's aim limits, and sends the
// nearest free AI member to a turret from which a squad target can be hit, or
// to the turret a level message names.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

namespace
{
// Short use and short leave payloads share this one limiter, because both message handlers read
// their GUID through ReadTurretGuid.
Kelto_ReportLimiter s_xShortTurretPayloads;

// Paired with KELTO_GUID_UNREGISTERED wherever a target is cleared, so no stale aim position is
// left beside an empty target.
const Kelto_Vector_3 ZERO(0.0f, 0.0f, 0.0f);

// Changing the occupant always remembers who sat there before.
void SetOccupant(Talmor_SquadTurretData& rxRecord, u32 uOccupantGuid)
{
    // The copy has to come first, as the next line overwrites the old occupant. If gunner 12
    // leaves, the record holds previous 12 and no occupant, which bars 12 in AssignTurretGunner.
    // Once gunner 20 is entered, previous becomes unregistered and 12 may be chosen again.
    rxRecord.m_uPreviousOccupantGuid = rxRecord.m_uOccupantGuid;
    rxRecord.m_uOccupantGuid = uOccupantGuid;
}

// The two properties are set together so that the actor's GUID and aim position agree. The squad's
// own SquadMember record is separate, and callers change it themselves.
void TellTarget(Talmor_ServerEntity_Actor& rxActor, u32 uTargetGuid, const Kelto_Vector_3& xPosition)
{
    rxActor.SetProperty(Talmor_ServerEntity_Squad::uPROPERTY_DESIRED_TARGET, Kelto_Any_Type(Kelto_Any_Guid(uTargetGuid)));
    rxActor.SetProperty(Talmor_ServerEntity_Squad::uPROPERTY_DESIRED_TARGET_POSITION, Kelto_Any_Type(xPosition));
}

// The GUID the message names, or false (reported) when the payload is too short to hold one.
bool ReadTurretGuid(const Kelto_Message& rxMessage, u32& ruGuid)
{
    // The size test guards the read: a 3-byte payload fails before ReadU32 is tried. A longer
    // payload is accepted and its GUID taken from offset 0. A read that fails also ends in the
    // report below.
    if (rxMessage.GetDataSize() >= 4 && rxMessage.ReadU32(0, ruGuid))
        return true;
    KELTO_LIMITED_ASSERTF(s_xShortTurretPayloads,
                          "Talmor_ServerEntity_Squad::HandleMessage - a %u-byte payload of message 0x%04X is too short (4 "
                          "bytes expected), ignored",
                          rxMessage.GetDataSize(), static_cast<u32>(rxMessage.GetID()));
    return false;
}
} // namespace

// Null means the squad has no record of the turret, not that the turret does not exist. Empty
// slots in the list are skipped.
Talmor_SquadTurretData* Talmor_ServerEntity_Squad_Infantry::FindTurretData(u32 uTurretGuid) const
{
    for (u32 u = 0; u < m_xTurrets.GetSize(); ++u)
        if (m_xTurrets[u] && m_xTurrets[u]->m_uTurretGuid == uTurretGuid)
            return m_xTurrets[u];
    return nullptr;
}

Talmor_SquadTurretData* Talmor_ServerEntity_Squad_Infantry::AddTurret(u32 uTurretGuid)
{
    // A turret has at most one record. An existing one is returned untouched, so its occupant and
    // previous occupant survive a second call.
    if (Talmor_SquadTurretData* pxRecord = FindTurretData(uTurretGuid))
        return pxRecord;
    if (m_xTurrets.IsFull())
    {
        Kelto_DebugPrintf("Talmor_ServerEntity_Squad_Infantry::AddTurret() capacity of %u has been reached, extending\n",
                          m_xTurrets.GetCapacity());
        // Room is made before the PushBack below. A full list of 8 with a step of 4, for example,
        // asks for a capacity of 12.
        m_xTurrets.Reserve(m_xTurrets.GetSize() + uLIST_RESERVE_STEP);
    }
    // The entity is looked up before a record is allocated, so an unknown GUID leaves nothing to
    // free.
    if (!Talmor_ServerEntity_Turret::FindByGUID(uTurretGuid))
        return nullptr;
    Talmor_SquadTurretData* pxRecord = AllocateTurretData();
    if (!pxRecord)
        return nullptr;
    pxRecord->m_uTurretGuid = uTurretGuid;
    m_xTurrets.PushBack(pxRecord);
    return pxRecord;
}

// Returns the first match in list order, not the nearest. The test uses the last known target
// point, so a target that has since moved is still judged by where it was reported.
Talmor_SquadTarget* Talmor_ServerEntity_Squad_Infantry::FindTargetInAimLimits(Talmor_ServerEntity_Turret& rxTurret) const
{
    for (u32 u = 0; u < m_xTargets.GetSize(); ++u)
        if (Talmor_SquadTarget* pxTarget = m_xTargets[u])
            if (rxTurret.IsDirectionWithinAimLimits(pxTarget->m_xLastKnownTargetPoint))
                return pxTarget;
    return nullptr;
}

bool Talmor_ServerEntity_Squad_Infantry::IsTurretRequested(u32 uTurretGuid)
{
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    // The scan covers the whole actor list, not just this squad's members, so a turret that an AI
    // actor outside the squad is heading for also counts as requested.
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true); !it.IsFinished();
         it.Next())
    {
        const Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        const u32 uGuid = pxActor->GetGuid();
        if (pxActor->IsActive() && !pxActor->IsDead() && pxActor->IsAIControlled() && rxServices.HasBrain(uGuid) &&
            rxServices.GetRequestedTurretGuid(uGuid) == uTurretGuid)
            return true;
    }
    return false;
}

// Works in three steps whose order matters: records are released first, then gunners' targets are
// checked, then a turret to man is picked. The last step reads m_uOccupantGuid to tell which
// turrets are free, so it needs the released records. It only sets m_uTurretRequestGuid;
// AssignTurretGunner decides who goes.
void Talmor_ServerEntity_Squad_Infantry::UpdateTurrets()
{
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    const f32 fNow = rxServices.GetGameTime();

    // The records follow their occupants: one that is gone, or that no longer asks for the turret, has left it.
    for (u32 u = 0; u < m_xTurrets.GetSize(); ++u)
    {
        Talmor_SquadTurretData* pxRecord = m_xTurrets[u];
        if (!pxRecord || pxRecord->m_uOccupantGuid == KELTO_GUID_UNREGISTERED)
            continue;
        const u32 uOccupant = pxRecord->m_uOccupantGuid;
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uOccupant);
        if (!pxActor || !pxActor->IsActive() || pxActor->IsDead())
        {
            SetOccupant(*pxRecord, KELTO_GUID_UNREGISTERED);
            pxRecord->m_fTimeVacated = fNow;
            continue;
        }
        // "Requested Turret To Use" is the brain's requested turret: without a brain it cannot be read.
        if (!rxServices.HasBrain(uOccupant) || rxServices.GetRequestedTurretGuid(uOccupant) != pxRecord->m_uTurretGuid)
        {
            SetOccupant(*pxRecord, KELTO_GUID_UNREGISTERED);
            // A living occupant that asks for another turret, or for none, leaves a time of 0,
            // while one that died or vanished leaves the current game time.
            pxRecord->m_fTimeVacated = 0.0f;
        }
    }

    // Gunners keep a target their turret can reach.
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        Talmor_SquadMember* pxMember = m_xMembers[u];
        // The role is given as soon as a gunner is sent, so it does not prove that the member is
        // mounted. One still on the way has no mounted turret and is skipped below.
        if (!pxMember || pxMember->GetRole() != ROLE_DISTRACTED)
            continue;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxMember->m_uActorGuid);
        if (!pxActor || pxActor->GetMountedTurretGuid() == KELTO_GUID_UNREGISTERED)
            continue;
        Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(pxActor->GetMountedTurretGuid());
        if (!pxTurret)
        {
            // The turret entity is gone, so the member goes back to a role from which
            // AssignTurretGunner may pick it again. SetRole must precede the SetProperty call,
            // which passes the member's new role on to the actor.
            pxMember->SetRole(ROLE_OTHER);
            pxMember->m_uTargetGuid = KELTO_GUID_UNREGISTERED;
            pxActor->SetProperty(uPROPERTY_DESIRED_ROLE, Kelto_Any_Type(pxMember->m_xRole));
            TellTarget(*pxActor, KELTO_GUID_UNREGISTERED, ZERO);
            continue;
        }
        if (pxMember->HasTarget())
        {
            // EraseTargetAt does not clear the members' target GUIDs, so a gunner can still name a
            // target that has left the list. A null result here catches that case.
            const Talmor_SquadTarget* pxTarget = FindTarget(pxMember->m_uTargetGuid);
            if (!pxTarget || !pxTurret->IsDirectionWithinAimLimits(pxTarget->m_xLastKnownTargetPoint))
            {
                pxMember->m_uTargetGuid = KELTO_GUID_UNREGISTERED;
                pxMember->m_xAssignedPosition = ZERO;
                TellTarget(*pxActor, KELTO_GUID_UNREGISTERED, ZERO);
            }
        }
        // Asked again rather than as an else, so a gunner whose target was cleared just above gets
        // a new one in the same update. With nothing in the aim limits it stays without a target
        // and is tried again next time.
        if (!pxMember->HasTarget())
            if (const Talmor_SquadTarget* pxTarget = FindTargetInAimLimits(*pxTurret))
            {
                pxMember->m_uTargetGuid = pxTarget->m_uEntityGuid;
                pxMember->m_xAssignedPosition = pxTarget->m_xLastKnownTargetPoint;
                TellTarget(*pxActor, pxMember->m_uTargetGuid, pxMember->m_xAssignedPosition);
            }
    }

    // The factor only gates new requests. Records and gunners' targets have already been brought
    // up to date by this point.
    if (GetActiveTurretUseFactor() < fMIN_TURRET_USE_FACTOR)
        return;

    // The level's turret comes first whenever the squad's record of it is free.
    if (m_uMessageTurretGuid != KELTO_GUID_UNREGISTERED)
    {
        // Once a gunner has been sent, the request is cleared but the message GUID stays. It
        // becomes the request again only if a record exists and has no occupant. While the record
        // is occupied, control falls through to the ordinary search, so the squad can man a second
        // turret.
        if (m_uMessageTurretGuid != m_uTurretRequestGuid)
        {
            const Talmor_SquadTurretData* pxRecord = FindTurretData(m_uMessageTurretGuid);
            if (pxRecord && pxRecord->m_uOccupantGuid == KELTO_GUID_UNREGISTERED)
                m_uTurretRequestGuid = m_uMessageTurretGuid;
        }
        if (m_uMessageTurretGuid == m_uTurretRequestGuid)
        {
            // Returning here keeps the search below from overwriting the level's pending request
            // with a nearer turret.
            RequestReassignment();
            return;
        }
    }

    Talmor_ServerEntity_Turret* pxChosen = nullptr;
    // Distances are compared squared, so this limit is a squared one too. Turrets 3 and 4 units
    // from the squad's average position score 9 and 16, and the first wins. On a tie the earlier
    // turret in the list is kept.
    f32 fBest = fFAR_AWAY;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Turret> it(&Talmor_ServerEntity_Turret::GetList(), true); !it.IsFinished();
         it.Next())
    {
        Talmor_ServerEntity_Turret* pxTurret = it.GetCurrent();
        if (!pxTurret->IsActive() || pxTurret->IsDead() || pxTurret->GetOccupierGuid() != KELTO_GUID_UNREGISTERED)
            continue;
        if (!FindTargetInAimLimits(*pxTurret))
            continue;
        // A turret the squad's gunner has just left waits out its release time.
        const Talmor_SquadTurretData* pxRecord = FindTurretData(pxTurret->GetGuid());
        // The release time counts only for turrets the squad has a record of. With a release time
        // of 50 the turret is passed over at 48 and can be chosen from 50 on.
        if (pxRecord && (pxRecord->m_uOccupantGuid != KELTO_GUID_UNREGISTERED || pxTurret->GetReleaseTime() > fNow))
            continue;
        // An actor still on its way does not show up as the turret's occupier, so its request has
        // to be looked for. This walks the actor list, and the tests above spare most of the
        // unsuitable turrets that cost.
        if (IsTurretRequested(pxTurret->GetGuid()))
            continue;
        const f32 fDistance = (pxTurret->GetPosition() - m_xAveragePosition).MagnitudeSquared();
        if (fDistance < fBest)
        {
            fBest = fDistance;
            pxChosen = pxTurret;
        }
    }
    if (pxChosen)
    {
        m_uTurretRequestGuid = pxChosen->GetGuid();
        RequestReassignment();
    }
}

// Turns the pending request into one gunner under way. Each early return after the first leaves
// m_uTurretRequestGuid set, so a later call can try again; it is cleared only once a gunner has
// been sent.
void Talmor_ServerEntity_Squad_Infantry::AssignTurretGunner()
{
    if (m_uTurretRequestGuid == KELTO_GUID_UNREGISTERED)
        return;
    Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(m_uTurretRequestGuid);
    if (!pxTurret || pxTurret->GetOccupierGuid() != KELTO_GUID_UNREGISTERED)
        return;
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    Talmor_SquadTurretData* pxRecord = FindTurretData(m_uTurretRequestGuid);
    const Kelto_Vector_3 xTurretPosition = pxTurret->GetPosition();
    Talmor_SquadMember* pxGunner = nullptr;
    f32 fBest = fFAR_AWAY;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        Talmor_SquadMember* pxMember = m_xMembers[u];
        if (!pxMember || (pxMember->GetRole() != ROLE_ATTACKER && pxMember->GetRole() != ROLE_OTHER))
            continue;
        const u32 uGuid = pxMember->m_uActorGuid;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        // HasBrain must be asked separately: GetRequestedTurretGuid gives the unregistered GUID
        // both for no request and for no brain, so a brainless member would otherwise look free. A
        // member already asked to use a turret is not diverted.
        if (!pxActor || !pxActor->IsAIControlled() || pxActor->IsAIIgnored() || pxActor->IsSquadGroupMember() ||
            !rxServices.HasBrain(uGuid) || rxServices.GetRequestedTurretGuid(uGuid) != KELTO_GUID_UNREGISTERED)
            continue;
        // The gunner that just left is not sent straight back.
        if (pxRecord && pxRecord->m_uPreviousOccupantGuid == uGuid)
            continue;
        // A member tied to an anchor point stays inside it.
        if (pxActor->GetAnchorPointGuid() != KELTO_GUID_UNREGISTERED)
            if (Talmor_ServerNode_AnchorPoint* pxAnchor = Talmor_ServerNode_AnchorPoint::FindByGUID(pxActor->GetAnchorPointGuid()))
                if (!pxAnchor->ContainsPosition(xTurretPosition))
                    continue;
        // Measured from each member's recorded position, while UpdateTurrets measured from the
        // squad's average. A member 5 units away scores 25 and beats one 6 units away with 36.
        const f32 fDistance = (pxMember->m_xPosition - xTurretPosition).MagnitudeSquared();
        if (fDistance < fBest)
        {
            fBest = fDistance;
            pxGunner = pxMember;
        }
    }
    if (!pxGunner)
        return;
    const bool bMessageTurret = m_uTurretRequestGuid == m_uMessageTurretGuid;
    const Talmor_SquadTarget* pxTarget = FindTargetInAimLimits(*pxTurret);
    // The target may have been lost or moved since UpdateTurrets chose the turret, in which case
    // nobody goes. A turret named by the level is manned even with nothing to shoot at.
    if (!pxTarget && !bMessageTurret)
        return;
    rxServices.SetRequestedTurret(pxGunner->m_uActorGuid, m_uTurretRequestGuid, bMessageTurret);
    // Without a record (the pool is exhausted) the gunner goes all the same.
    if (!pxRecord)
        pxRecord = AddTurret(m_uTurretRequestGuid);
    // The occupant is entered when the gunner is sent, not when it mounts, so the squad treats the
    // turret as taken during the walk. The brain's request has to be in place by the next
    // UpdateTurrets, which otherwise releases the record.
    if (pxRecord)
        SetOccupant(*pxRecord, pxGunner->m_uActorGuid);
    // Cleared only now, because the brain's request and AddTurret above still needed the GUID.
    m_uTurretRequestGuid = KELTO_GUID_UNREGISTERED;
    // This role takes the member out of the candidates above and puts it under the target check in
    // UpdateTurrets.
    pxGunner->SetRole(ROLE_DISTRACTED);
    pxGunner->m_uTargetGuid = pxTarget ? pxTarget->m_uEntityGuid : KELTO_GUID_UNREGISTERED;
    pxGunner->m_xAssignedPosition = pxTarget ? pxTarget->m_xLastKnownTargetPoint : ZERO;
}

void Talmor_ServerEntity_Squad_Infantry::HandleUseTurretMessage(const Kelto_Message& rxMessage)
{
    // An empty payload is dropped silently, while one of 1 to 3 bytes is reported by
    // ReadTurretGuid.
    if (rxMessage.GetDataSize() == 0)
        return;
    u32 uTurretGuid = KELTO_GUID_UNREGISTERED;
    if (!ReadTurretGuid(rxMessage, uTurretGuid))
        return;
    const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uTurretGuid);
    // Checked before either field is written, so a bad GUID leaves an earlier message's turret in
    // force.
    if (!pxTurret || !pxTurret->IsActive())
    {
        KELTO_ASSERTF(false,
                      "Talmor_ServerEntity_Squad::HandleMessage,\nTALMOR_MSGID_SQUAD_OR_AI_USE_TURRET - \n Turret Guid is "
                      "either not set, or turret entity is Inactive\n check you tools setups. Turret Guid %d",
                      static_cast<int>(uTurretGuid));
        return;
    }
    // The two fields live for different times: this one is kept so the turret can be asked for
    // again, while the request below ends when a gunner is sent. Whether the turret is already
    // occupied is left to AssignTurretGunner.
    m_uMessageTurretGuid = uTurretGuid;
    m_uTurretRequestGuid = uTurretGuid;
    RequestReassignment();
}

void Talmor_ServerEntity_Squad_Infantry::HandleLeaveTurretMessage(const Kelto_Message& rxMessage)
{
    if (rxMessage.GetDataSize() == 0)
        return;
    // The GUID is read only to check the payload. The turret given up is the one remembered from
    // the last accepted use message.
    u32 uUnused = KELTO_GUID_UNREGISTERED;
    if (!ReadTurretGuid(rxMessage, uUnused))
        return;
    if (m_uMessageTurretGuid == KELTO_GUID_UNREGISTERED)
        return;
    if (Talmor_SquadTurretData* pxRecord = FindTurretData(m_uMessageTurretGuid))
        if (pxRecord->m_uOccupantGuid != KELTO_GUID_UNREGISTERED)
        {
            // The message must go out before SetOccupant clears the GUID it is addressed to.
            // Afterwards this gunner is the record's previous occupant, so AssignTurretGunner
            // passes it over.
            Kelto_Network::ForwardMessage(&rxMessage, pxRecord->m_uOccupantGuid, GetGuid(), true, false);
            SetOccupant(*pxRecord, KELTO_GUID_UNREGISTERED);
        }
    // The level's turret stays the squad's: the next update asks for it again, and another member goes.
    if (m_uTurretRequestGuid == m_uMessageTurretGuid)
        m_uTurretRequestGuid = KELTO_GUID_UNREGISTERED;
}
