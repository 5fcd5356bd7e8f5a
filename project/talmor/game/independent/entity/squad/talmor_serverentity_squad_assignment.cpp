// The squad's decision step: a target for every AI member among the shared targets, the
// roles Closer, Attacker and Flanker over the members of each target within the squad's
// limits, and the outcome written into the member actors' properties. The squad proposes;
// the members' behaviour trees take the role over or report that they are not content.

#include <cmath>

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

namespace
{
typedef Kelto_Collection_Vector<Talmor_SquadMember*> MemberList;

// Distances stay squared throughout this step. That keeps their order and saves a root, but any
// limit compared with them has to be thought of as squared too.
f32 DistanceSquared(const Talmor_SquadMember& xMember, const Kelto_Vector_3& xPoint)
{
    return (xMember.m_xPosition - xPoint).MagnitudeSquared();
}

// The group here means the members with an elite actor. A record whose actor is gone counts as
// neither group member nor preferred.
bool IsGroupMember(const Talmor_SquadMember& xMember) { return xMember.m_pxActor && xMember.m_pxActor->IsElite(); }
bool PrefersCloseRoles(const Talmor_SquadMember& xMember)
{
    return xMember.m_pxActor && xMember.m_pxActor->GetSquadFlag();
}

void MoveMember(MemberList& rxFrom, u32 uIndex, MemberList& rxTo)
{
    // The member is copied before the erase, because afterwards uIndex names another entry or
    // none. Callers must not go on using the index for the moved member.
    rxTo.PushBack(rxFrom[uIndex]);
    rxFrom.Erase(uIndex);
}

// The quota of a role per target: every member without a limit, else the limit shared out, rounded up.
s32 Quota(s32 iLimit, u32 uMembers, u32 uTargets)
{
    if (uTargets == 0)
        return 0;
    // -1 means no limit and has to be caught before the division, which would give zero or less
    // and so no pick at all. A limit of 3 over 2 targets gives 2 each; the squad-wide count in
    // PickRole then keeps the rounding up from handing out a fourth role.
    if (iLimit == -1)
        return static_cast<s32>(uMembers);
    return static_cast<s32>(std::ceil(static_cast<f32>(iLimit) / static_cast<f32>(uTargets)));
}

// Picks the members of one role for a target: the nearest (or farthest) Attacker or Other, a
// member that prefers close roles first; group members stay out while group mode is on.
void PickRole(MemberList& rxEligible, const Kelto_Vector_3& xTargetPosition, s32 iQuota, s32 iLimit, u32 uSquadCount,
              u32 uTargetCount, bool bGroupMode, bool bFarthest, s32 iRole)
{
    if (iQuota <= 0)
        return;
    // Two caps hold at once: the quota for this target and the limit for the whole squad. Both
    // counts are raised with each pick, as the caller's totals are passed by value.
    while (static_cast<s32>(uTargetCount) < iQuota && (iLimit == -1 || static_cast<s32>(uSquadCount) < iLimit))
    {
        Talmor_SquadMember* pxBest = nullptr;
        Talmor_SquadMember* pxBestPreferred = nullptr;
        // The comparisons below are strict, so the first of equally distant members wins, and in a
        // farthest search a member standing exactly on the target's position is not chosen.
        f32 fBest = bFarthest ? 0.0f : Talmor_ServerEntity_Squad::fFAR_AWAY;
        f32 fBestPreferred = fBest;
        for (u32 u = 0; u < rxEligible.GetSize(); ++u)
        {
            Talmor_SquadMember& rxMember = *rxEligible[u];
            const s32 iMemberRole = rxMember.GetRole();
            // Attackers qualify as well as Others because the pass for an earlier target has
            // already turned the leftover Others into Attackers. The check also ends the loop: a
            // picked member has its new role and is not found again, though it stays in the list.
            if (iMemberRole != Talmor_ServerEntity_Squad::ROLE_ATTACKER && iMemberRole != Talmor_ServerEntity_Squad::ROLE_OTHER)
                continue;
            if (bGroupMode && IsGroupMember(rxMember))
                continue;
            const f32 fDistance = DistanceSquared(rxMember, xTargetPosition);
            if (bFarthest ? fDistance > fBest : fDistance < fBest)
            {
                pxBest = &rxMember;
                fBest = fDistance;
            }
            if (PrefersCloseRoles(rxMember) && (bFarthest ? fDistance > fBestPreferred : fDistance < fBestPreferred))
            {
                pxBestPreferred = &rxMember;
                fBestPreferred = fDistance;
            }
        }
        // Preference beats distance. With a preferred member at squared distance 400 and another
        // at 100, a nearest search still takes the one at 400.
        Talmor_SquadMember* pxChosen = pxBestPreferred ? pxBestPreferred : pxBest;
        if (!pxChosen)
            return;
        pxChosen->SetRole(iRole);
        ++uSquadCount;
        ++uTargetCount;
    }
}
} // namespace

// Runs in three steps: choose targets, distribute roles target by target, then write the result to
// the actors. The order matters, since the distribution counts members by the target chosen for
// them here.
void Talmor_ServerEntity_Squad::AssignRolesAndTargets()
{
    if (m_xMembers.IsEmpty())
        return;
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    const f32 fNow = rxServices.GetGameTime();
    const bool bIntervalPassed = fNow > m_fLastAssignmentTime + fREASSIGNMENT_INTERVAL;

    // Actors gone since the member update are not used.
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
        if (m_xMembers[u] && m_xMembers[u]->m_pxActor)
            m_xMembers[u]->m_pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_xMembers[u]->m_uActorGuid);

    // Targets.
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        Talmor_SquadMember* pxMember = m_xMembers[u];
        if (!pxMember || pxMember->GetRole() == ROLE_DISTRACTED || !pxMember->m_pxActor ||
            pxMember->m_pxActor->IsPlayerControlled() || pxMember->m_pxActor->IsAIIgnored())
            continue;
        // This comes before the due test so that a member whose target has left the list, even a
        // Flanker, loses its role and gets a new target in the same run.
        if (pxMember->HasTarget() && !FindTarget(pxMember->m_uTargetGuid))
        {
            pxMember->ClearTarget();
            pxMember->SetRole(ROLE_OTHER);
        }
        // Flankers keep their target until it disappears.
        const bool bDue = !pxMember->HasTarget() || (bIntervalPassed && pxMember->GetRole() != ROLE_FLANKER &&
                                                     pxMember->GetRole() != ROLE_DISTRACTED);
        if (!bDue)
            continue;
        const u32 uActor = pxMember->m_uActorGuid;
        // Without both a brain and a knowledge system there are no ignored or priority targets to
        // ask about, and distance alone decides.
        const bool bKnowledge = rxServices.HasBrain(uActor) && rxServices.HasKnowledgeSystem(uActor);
        Talmor_SquadTarget* pxBest = nullptr;
        f32 fBest = fFAR_AWAY;
        bool bBestPriority = false;
        for (u32 t = 0; t < m_xTargets.GetSize(); ++t)
        {
            Talmor_SquadTarget* pxTarget = m_xTargets[t];
            if (!pxTarget || (bKnowledge && rxServices.IsIgnoredTarget(uActor, pxTarget->m_uEntityGuid)))
                continue;
            const bool bPriority = bKnowledge && rxServices.IsPriorityTarget(uActor, pxTarget->m_uEntityGuid);
            const f32 fDistance = DistanceSquared(*pxMember, pxTarget->m_xLastKnownPosition);
            // The first priority target replaces an ordinary one at any distance; after that only
            // a nearer priority target can win. For squared distances 100, 400 (priority) and 50
            // in list order, the choice goes from 100 to 400 and stays there.
            const bool bReplace = bBestPriority ? (bPriority && fDistance < fBest) : (fDistance < fBest || bPriority);
            if (bReplace)
            {
                pxBest = pxTarget;
                fBest = fDistance;
                bBestPriority = bPriority;
            }
        }
        // This stops members flipping between targets at similar range. The factor applies to
        // squared distances: with the current target 10 away (100), a new one needs 75 or less,
        // about 8.66 away, so one at 9 (81) is turned down.
        if (pxBest && pxMember->HasTarget() && pxMember->m_uTargetGuid != pxBest->m_uEntityGuid)
        {
            // A new target must be clearly nearer than the current one.
            if (Talmor_SquadTarget* pxCurrent = FindTarget(pxMember->m_uTargetGuid))
                if (!(fBest <= fSWITCH_THRESHOLD * DistanceSquared(*pxMember, pxCurrent->m_xLastKnownPosition)))
                    pxBest = pxCurrent;
        }
        // The role goes back to Other even if the target stays the same, so a re-evaluated Closer
        // has to be picked again. If every target is ignored, the old target and role remain.
        if (pxBest)
        {
            pxMember->m_uTargetGuid = pxBest->m_uEntityGuid;
            pxMember->SetRole(ROLE_OTHER);
        }
    }
    // Stamped on every run that has members, whether or not the interval had passed, so the
    // interval counts from the latest run.
    m_fLastAssignmentTime = fNow;

    // Roles.
    const u32 uNumTargets = m_xTargets.GetSize();
    const s32 iCloserQuota = Quota(GetCloserLimit(), m_xMembers.GetSize(), uNumTargets);
    const s32 iFlankerQuota = Quota(GetFlankerLimit(), m_xMembers.GetSize(), uNumTargets);
    for (u32 t = 0; t < m_xTargets.GetSize(); ++t)
        if (m_xTargets[t])
            DistributeRoles(*m_xTargets[t], iCloserQuota, iFlankerQuota);

    // Actors are written only after the last target, because a later target's pass can still
    // change a role given in an earlier one.
    PublishAssignments();
}

// Counts the roles already held, settles the group if it is large enough, fills the Closer and
// Flanker places up to their limits, and makes the remaining Others Attackers. It changes the
// squad's records and does not write the desired roles to the actors.
void Talmor_ServerEntity_Squad::DistributeRoles(Talmor_SquadTarget& xTarget, s32 iCloserQuota, s32 iFlankerQuota)
{
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    const u32 uTarget = xTarget.m_uEntityGuid;
    const Kelto_Vector_3& xTargetPosition = xTarget.m_xLastKnownPosition;
    MemberList xEligible;
    MemberList xGroupClosers;
    MemberList xGroupOthers;
    xEligible.Reserve(m_xMembers.GetSize());
    xGroupClosers.Reserve(m_xMembers.GetSize());
    xGroupOthers.Reserve(m_xMembers.GetSize());
    u32 uGroupSize = 0;
    u32 uGroupChangeRequests = 0;
    u32 uSquadClosers = 0;
    u32 uTargetClosers = 0;
    u32 uSquadFlankers = 0;
    u32 uTargetFlankers = 0;
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        Talmor_SquadMember* pxMember = m_xMembers[u];
        if (!pxMember || !pxMember->m_pxActor || pxMember->GetRole() == ROLE_DISTRACTED)
            continue;
        xEligible.PushBack(pxMember);
        const bool bOnTarget = pxMember->m_uTargetGuid == uTarget;
        if (IsGroupMember(*pxMember) && bOnTarget)
        {
            ++uGroupSize;
            if (pxMember->m_bRequestedChange)
                ++uGroupChangeRequests;
            (pxMember->GetRole() == ROLE_CLOSER ? xGroupClosers : xGroupOthers).PushBack(pxMember);
        }
        // A Closer that asked for a change is left out of the count, so its place is open for
        // PickRole to fill.
        if (pxMember->GetRole() == ROLE_CLOSER && !pxMember->m_bRequestedChange)
        {
            ++uSquadClosers;
            uTargetClosers += bOnTarget ? 1u : 0u;
        }
        if (pxMember->GetRole() == ROLE_FLANKER)
        {
            ++uSquadFlankers;
            uTargetFlankers += bOnTarget ? 1u : 0u;
        }
    }
    if (xEligible.IsEmpty())
        return;

    const bool bGroupMode = uGroupSize >= uGROUP_SIZE;
    if (bGroupMode)
    {
        // One Closer for every full three: groups of 3 to 5 want one, a group of 6 wants two.
        const u32 uWantedClosers = uGroupSize / uGROUP_SIZE;
        if (uGroupChangeRequests > 0)
        {
            for (u32 u = 0; u < xGroupClosers.GetSize();)
            {
                Talmor_SquadMember* pxCloser = xGroupClosers[u];
                if (!pxCloser->m_pxActor || !pxCloser->m_bRequestedChange)
                {
                    ++u;
                    continue;
                }
                pxCloser->SetRole(ROLE_ATTACKER);
                // Cleared so that the promotion loop below, which takes members with a request
                // first, does not put this one straight back as Closer.
                pxCloser->m_bRequestedChange = false;
                rxServices.SetContentWithRole(pxCloser->m_uActorGuid);
                // The index is not advanced, since the erase can bring an unchecked member into
                // this slot.
                MoveMember(xGroupClosers, u, xGroupOthers);
            }
        }
        // Only fills up: Closers beyond the wanted number keep their role in this pass.
        while (xGroupClosers.GetSize() < uWantedClosers)
        {
            // The list size stands for "none chosen". A member that asked for a change goes first,
            // otherwise the farthest from the target.
            u32 uChosen = xGroupOthers.GetSize();
            for (u32 u = 0; u < xGroupOthers.GetSize() && uChosen == xGroupOthers.GetSize(); ++u)
                if (xGroupOthers[u]->m_bRequestedChange)
                    uChosen = u;
            if (uChosen == xGroupOthers.GetSize())
            {
                f32 fFarthest = 0.0f;
                for (u32 u = 0; u < xGroupOthers.GetSize(); ++u)
                {
                    const f32 fDistance = DistanceSquared(*xGroupOthers[u], xTargetPosition);
                    if (fDistance > fFarthest)
                    {
                        fFarthest = fDistance;
                        uChosen = u;
                    }
                }
            }
            // Reached when the list is empty or nobody in it is farther than zero from the target.
            // Without the break the loop would not end and the index would be out of range.
            if (uChosen == xGroupOthers.GetSize())
                break;
            xGroupOthers[uChosen]->SetRole(ROLE_CLOSER);
            xGroupOthers[uChosen]->m_bRequestedChange = false;
            MoveMember(xGroupOthers, uChosen, xGroupClosers);
        }
        // The rest of the group on this target attacks, including any member that was a Flanker.
        for (u32 u = 0; u < xGroupOthers.GetSize(); ++u)
            xGroupOthers[u]->SetRole(ROLE_ATTACKER);
    }

    // Closers are picked before Flankers, so when candidates are short the Closer places fill
    // first and Flankers come from those left.
    PickRole(xEligible, xTargetPosition, iCloserQuota, GetCloserLimit(), uSquadClosers, uTargetClosers, bGroupMode,
             false, ROLE_CLOSER);
    PickRole(xEligible, xTargetPosition, iFlankerQuota, GetFlankerLimit(), uSquadFlankers, uTargetFlankers, bGroupMode,
             true, ROLE_FLANKER);

    for (u32 u = 0; u < xEligible.GetSize(); ++u)
    {
        Talmor_SquadMember& rxMember = *xEligible[u];
        if (bGroupMode && IsGroupMember(rxMember))
            continue;
        // Closers wanting a change step down only after the picks. Until then their role keeps
        // PickRole from choosing them for the places they are giving up.
        if (rxMember.GetRole() == ROLE_OTHER || (rxMember.GetRole() == ROLE_CLOSER && rxMember.m_bRequestedChange))
            rxMember.SetRole(ROLE_ATTACKER);
    }
}

void Talmor_ServerEntity_Squad::PublishAssignments()
{
    for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
    {
        Talmor_SquadMember* pxMember = m_xMembers[u];
        if (!pxMember || !pxMember->m_pxActor)
            continue;
        Talmor_ServerEntity_Actor& rxActor = *pxMember->m_pxActor;
        // A Distracted member's desired role is left untouched, though its target is still written
        // below.
        if (pxMember->GetRole() != ROLE_DISTRACTED)
            rxActor.SetProperty(uPROPERTY_DESIRED_ROLE, Kelto_Any_Type(pxMember->m_xRole));
        // Written even when the member has no target, so that the actor does not keep an old one.
        // The position after it is written only for a target still in the list; otherwise this
        // step leaves the actor's earlier value standing.
        rxActor.SetProperty(uPROPERTY_DESIRED_TARGET, Kelto_Any_Type(Kelto_Any_Guid(pxMember->m_uTargetGuid)));
        if (const Talmor_SquadTarget* pxTarget = FindTarget(pxMember->m_uTargetGuid))
            rxActor.SetProperty(uPROPERTY_DESIRED_TARGET_POSITION, Kelto_Any_Type(pxTarget->m_xLastKnownTargetPoint));
    }
}
