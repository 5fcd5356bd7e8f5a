// The squad's target list: what the members' senses report, and when targets are dropped.

#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"

#include "kelto/independent/debugging/kelto_logfile.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

bool Talmor_ServerEntity_Squad::TargetsExpire() const
{
    // Just one of the two flags counts at a time. With the alternate settings on and only
    // SQUAD_FLAG_KEEP_TARGETS set, targets do expire.
    const u32 uKeep = m_bUseAlternateSettings ? SQUAD_FLAG_KEEP_TARGETS_ALT : SQUAD_FLAG_KEEP_TARGETS;
    return (m_uSquadFlags & uKeep) == 0;
}

Talmor_SquadTarget* Talmor_ServerEntity_Squad::FindTarget(u32 uEntityGuid) const
{
    for (u32 u = 0; u < m_xTargets.GetSize(); ++u)
        if (m_xTargets[u] && m_xTargets[u]->m_uEntityGuid == uEntityGuid)
            return m_xTargets[u];
    return nullptr;
}

void Talmor_ServerEntity_Squad::EraseTargetAt(u32 uIndex)
{
    if (!m_xTargets.IsIndexValid(uIndex))
        return;
    Talmor_SquadTarget* pxTarget = m_xTargets[uIndex];
    // Checked before the record is freed, since the comparison reads its GUID. One member still on
    // this target is enough to ask for reassignment. The members' own target GUIDs are left as
    // they are.
    if (pxTarget)
        for (u32 u = 0; u < m_xMembers.GetSize(); ++u)
            if (m_xMembers[u] && m_xMembers[u]->m_uTargetGuid == pxTarget->m_uEntityGuid)
            {
                m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
                break;
            }
    FreeTargetData(pxTarget);
    m_xTargets.Erase(uIndex);
}

void Talmor_ServerEntity_Squad::RemoveAllTargets()
{
    // Emptying the list through EraseTargetAt frees each record and raises the reassignment flag
    // where a member loses its target.
    while (!m_xTargets.IsEmpty())
        EraseTargetAt(0);
}

void Talmor_ServerEntity_Squad::RemoveTarget(u32 uEntityGuid)
{
    // Counting down keeps an erase from making the loop miss an entry. The test comes before the
    // decrement, so 3 entries give 2, 1, 0 and an empty list gives none. The loop runs on after a
    // match, so duplicates go too.
    for (u32 u = m_xTargets.GetSize(); u-- > 0;)
        if (m_xTargets[u] && m_xTargets[u]->m_uEntityGuid == uEntityGuid)
            EraseTargetAt(u);
}

void Talmor_ServerEntity_Squad::UpdateTargets()
{
    // Update only marks a record for removal. Erasing waits for the second loop, so indexes hold
    // still during this one.
    for (u32 u = 0; u < m_xTargets.GetSize(); ++u)
        if (m_xTargets[u])
            m_xTargets[u]->Update();
    for (u32 u = m_xTargets.GetSize(); u-- > 0;)
        if (m_xTargets[u] && m_xTargets[u]->m_bRemove)
            EraseTargetAt(u);
}

bool Talmor_ServerEntity_Squad::ShouldShareKnowledge(const Talmor_SquadKnowledge* pxEntry) const
{
    if (!pxEntry || pxEntry->m_iState == Talmor_SquadKnowledge::STATE_UNKNOWN ||
        pxEntry->m_iState == Talmor_SquadKnowledge::STATE_DONT_CARE)
        return false;
    // Sight counts at whatever age unless the entity was seen dead. Sound counts only for the two
    // kinds of gunfire, up to and including the default memory time. Touch falls to the default
    // and is not shared.
    switch (pxEntry->m_iSense)
    {
    case Talmor_SquadKnowledge::SENSE_VISION: return pxEntry->m_uSubType != Talmor_SquadKnowledge::VISION_DEAD;
    case Talmor_SquadKnowledge::SENSE_HEARING:
        return (pxEntry->m_uSubType == Talmor_SquadKnowledge::SOUND_GUNFIRE ||
                pxEntry->m_uSubType == Talmor_SquadKnowledge::SOUND_SNIPER_FIRE) &&
               pxEntry->m_fAge <= Talmor_SquadTarget::fDEFAULT_MEMORY_TIME;
    default: return false;
    }
}

void Talmor_ServerEntity_Squad::AddOrUpdateTargetFromKnowledge(const Talmor_SquadKnowledge* pxEntry, u32 uReporterGuid)
{
    if (!pxEntry)
        return;
    // A known entity is refreshed in place without asking for reassignment; only a new target
    // raises the flag below.
    if (Talmor_SquadTarget* pxTarget = FindTarget(pxEntry->m_uEntityGuid))
    {
        pxTarget->UpdateFromKnowledge(*pxEntry, uReporterGuid);
        return;
    }
    if (m_xTargets.IsFull())
    {
        Kelto_DebugPrintf("Talmor_ServerEntity_Squad::AddTarget() capacity of %u has been reached, extending\n",
                          m_xTargets.GetCapacity());
        m_xTargets.Reserve(m_xTargets.GetSize() + uLIST_RESERVE_STEP);
    }
    Talmor_SquadTarget* pxTarget = AllocateTargetData();
    if (!pxTarget)
        return;
    // UpdateFromKnowledge does not copy the GUID, so it is set here. Without it FindTarget could
    // not find the record.
    pxTarget->m_uEntityGuid = pxEntry->m_uEntityGuid;
    pxTarget->UpdateFromKnowledge(*pxEntry, uReporterGuid);
    m_xTargets.PushBack(pxTarget);
    m_uSquadFlags |= SQUAD_FLAG_REASSIGN;
}

void Talmor_ServerEntity_Squad::OnKnowledgeDontCare(const Talmor_SquadKnowledge* pxEntry)
{
    if (pxEntry && pxEntry->m_uEntityGuid != KELTO_GUID_UNREGISTERED && FindTarget(pxEntry->m_uEntityGuid))
        RemoveTarget(pxEntry->m_uEntityGuid);
}
