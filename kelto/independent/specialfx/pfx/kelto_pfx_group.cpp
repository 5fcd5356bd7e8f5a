/*
 * Limits how many effects run at once for sets of templates listed in blueprints. LoadGroups
 * builds the groups and points each listed template at its group, and ReleaseGroups undoes both.
 * As effects join through AddEffect, a group at its low threshold asks its oldest member to stop,
 * and a full one ends it immediately. Entries hold effect IDs, so members that have ended by
 * themselves are noticed only when StopOldest looks for them.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_group.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"

namespace
{
// Owns the groups: LoadGroups allocates them and ReleaseGroups deletes them, so a pointer from
// GetGroup is good only until the next load or release.
std::vector<Kelto_PFX_Group*> s_apxGroups;
}

Kelto_PFX_Group::Kelto_PFX_Group(u32 uLowThreshold, u32 uMaximum)
    : m_uLowThreshold(uLowThreshold), m_uMaximum(uMaximum), m_uEntryCount(0)
{
    // The entries come from blueprint data; more than the effects that can exist is waste.
    if (m_uMaximum > KELTO_PFX_MAX_ACTIVE_EFFECTS)
    {
        KELTO_ASSERTF(false, "PFX Group maximum of %u is above the %u effects that can exist; held to it.", m_uMaximum,
                      KELTO_PFX_MAX_ACTIVE_EFFECTS);
        m_uMaximum = KELTO_PFX_MAX_ACTIVE_EFFECTS;
    }
    // Compared after the maximum has been held, so the threshold fits the final value. With 8 and
    // 5 it becomes 5, and the group then goes straight to immediate stops.
    if (m_uLowThreshold > m_uMaximum)
        m_uLowThreshold = m_uMaximum;
    // Only the first m_uEntryCount entries are ever filled in; the rest are uninitialised. A
    // maximum of 0 still gets one slot, but AddEffect treats such a group as full.
    m_pxEntries.reset(new Entry[m_uMaximum ? m_uMaximum : 1]);
}

u32 Kelto_PFX_Group::GetNumGroups()
{
    return (u32)s_apxGroups.size();
}

Kelto_PFX_Group* Kelto_PFX_Group::GetGroup(u32 uIndex)
{
    return uIndex < s_apxGroups.size() ? s_apxGroups[uIndex] : nullptr;
}

// Can be called again, as the old groups go first. Without the blueprint type or a root there are
// simply no groups. Effect templates must be loaded by now, because a hash that finds none is
// dropped.
void Kelto_PFX_Group::LoadGroups()
{
    ReleaseGroups();
    if (!Kelto_Blueprint_System::HasType(BLUEPRINT_TYPE_HASH) ||
        Kelto_Blueprint_System::GetNumRootBlueprints(BLUEPRINT_TYPE_HASH) == 0)
        return;
    const Kelto_Blueprint* pxRoot = Kelto_Blueprint_System::GetRootBlueprint(BLUEPRINT_TYPE_HASH, 0);
    if (!pxRoot)
        return;
    const u32 uChildren = Kelto_Blueprint_System::GetNumChildBlueprints(BLUEPRINT_TYPE_HASH, pxRoot->GetHashID(), true);
    s_apxGroups.reserve(uChildren);
    const Kelto_Hash_ID uTemplateArray = Kelto_GetHashID("EffectTemplate");
    for (u32 u = 0; u < uChildren; ++u)
    {
        const Kelto_Blueprint* pxChild =
            Kelto_Blueprint_System::GetChildBlueprint(BLUEPRINT_TYPE_HASH, pxRoot->GetHashID(), true, u);
        if (!pxChild)
            continue;
        const u32 uMaxPFXInGroup = pxChild->GetBlueprintValueUInt(MAX_ACTIVE_HASH, 0);
        const u32 uLowThreshold = pxChild->GetBlueprintValueUInt(LOW_THRESHOLD_HASH, 0);
        KELTO_ASSERT(uMaxPFXInGroup > 0, "PFX Group has a max limit of 0, and so no PFX will ever start. Is the "
                                         "parameter named correctly, 'MaxActiveInGroup'");
        KELTO_ASSERT(uLowThreshold > 0, "PFX Group has a low threshold of 0, PFX will be stopped almost as soon as "
                                        "they start. Check parameter, 'LowThreshold'");
        KELTO_ASSERT(uMaxPFXInGroup >= uLowThreshold,
                     "Maximum number in PFX Group should be at least as big as the low threshold.");
        Kelto_PFX_Group* pxGroup = new Kelto_PFX_Group(uLowThreshold, uMaxPFXInGroup);
        s_apxGroups.push_back(pxGroup);
        Kelto_Collection_Vector<Kelto_Hash_ID> xHashes;
        pxChild->ReadArrayParameter(uTemplateArray, 2, xHashes);
        pxGroup->m_auTemplates.reserve(xHashes.GetSize());
        for (u32 uHash = 0; uHash < xHashes.GetSize(); ++uHash)
        {
            Kelto_PFX_Effect_Template* pxTemplate = Kelto_PFX_EffectTemplateStorage::Get().Find(xHashes[uHash], false);
            if (!pxTemplate)
                continue;
            // Only hashes that found a template are kept, for ReleaseGroups to go through.
            pxGroup->m_auTemplates.push_back(xHashes[uHash]);
            // A template listed by two groups ends up in the later one, as this overwrites the
            // earlier pointer.
            pxTemplate->m_pxGroup = pxGroup;
        }
    }
}

void Kelto_PFX_Group::ReleaseGroups()
{
    for (Kelto_PFX_Group* pxGroup : s_apxGroups)
    {
        // Templates are found again by hash because one may have been unloaded since. The pointers
        // must be cleared before the group is deleted, or the templates would be left pointing at
        // freed memory.
        for (u32 uHash : pxGroup->m_auTemplates)
            if (Kelto_PFX_Effect_Template* pxTemplate = Kelto_PFX_EffectTemplateStorage::Get().Find(uHash, false))
                // A template named by a later group as well points there, not here.
                if (pxTemplate->m_pxGroup == pxGroup)
                    pxTemplate->m_pxGroup = nullptr;
        delete pxGroup;
    }
    s_apxGroups.clear();
}

// With a threshold of 3 and a maximum of 5, and no effect ending meanwhile, three effects join
// freely. The fourth and fifth each cause one older effect to be asked to stop. The sixth finds 5
// entries, so the oldest is ended and removed, and the new one takes the count back to 5.
void Kelto_PFX_Group::AddEffect(Kelto_PFX_Group* pxGroup, u32 uEffectID)
{
    if (!pxGroup)
        return;
    if (pxGroup->m_uEntryCount >= pxGroup->m_uLowThreshold)
        StopOldest(pxGroup, pxGroup->m_uEntryCount >= pxGroup->m_uMaximum);
    // Tested again because StopOldest may have freed a slot; without one, the new effect runs on
    // but is not counted by the group.
    if (pxGroup->m_uEntryCount >= pxGroup->m_uMaximum)
    {
        KELTO_ASSERT(false, "PFX group is full, for some reason PFX have not been removed from the group.");
        return;
    }
    pxGroup->m_pxEntries[pxGroup->m_uEntryCount++] = Entry{uEffectID, Kelto_Timers::GetRealTime(), false};
}

// Makes room by at most one entry per call, in the cheapest way available.
void Kelto_PFX_Group::StopOldest(Kelto_PFX_Group* pxGroup, bool bStopNow)
{
    if (!pxGroup)
        return;
    // An entry whose effect is already gone is dropped first, and then no running effect has to be
    // stopped.
    for (u32 u = 0; u < pxGroup->m_uEntryCount; ++u)
        if (!Kelto_PFX_System::DoesEffectExist(pxGroup->m_pxEntries[u].m_uEffectID))
        {
            RemoveEntry(pxGroup, pxGroup->m_pxEntries[u].m_uEffectID);
            return;
        }
    u32 uEffectToStop = 0;
    u32 uChosen = 0;
    for (u32 u = 0; u < pxGroup->m_uEntryCount; ++u)
    {
        const Entry& rxEntry = pxGroup->m_pxEntries[u];
        // A gentle stop passes over effects already asked, so repeated calls reach different ones.
        // An immediate stop considers them too, since they still hold a slot.
        if (rxEntry.m_bStopRequested && !bStopNow)
            continue;
        // ID 0 stands for nothing chosen yet, so the first candidate is always taken. On equal
        // start times the one at the lower index stays chosen.
        if (uEffectToStop == 0 || rxEntry.m_fStartTime < pxGroup->m_pxEntries[uChosen].m_fStartTime)
        {
            uEffectToStop = rxEntry.m_uEffectID;
            uChosen = u;
        }
    }
    // Reached when the group is empty, or when a gentle stop finds that every entry has been asked
    // before.
    if (uEffectToStop == 0)
    {
        KELTO_ASSERT(uEffectToStop != 0, "Didnt find a PFX to stop");
        return;
    }
    Kelto_PFX_System::StopEffect(uEffectToStop, bStopNow);
    // An effect stopped gently keeps its slot while it finishes, so it still counts towards the
    // maximum.
    if (bStopNow)
        RemoveEntry(pxGroup, uEffectToStop);
    else
        pxGroup->m_pxEntries[uChosen].m_bStopRequested = true;
}

// An ID that is not in the group is ignored, so removing one twice does no harm.
void Kelto_PFX_Group::RemoveEntry(Kelto_PFX_Group* pxGroup, u32 uEffectID)
{
    if (!pxGroup)
        return;
    for (u32 u = 0; u < pxGroup->m_uEntryCount; ++u)
        if (pxGroup->m_pxEntries[u].m_uEffectID == uEffectID)
        {
            // The last entry fills the gap, which keeps the array packed but not in joining order.
            // That is why StopOldest compares start times instead of taking the first entry.
            pxGroup->m_pxEntries[u] = pxGroup->m_pxEntries[--pxGroup->m_uEntryCount];
            return;
        }
}
