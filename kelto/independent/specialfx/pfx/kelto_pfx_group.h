#ifndef KELTO_PFX_GROUP_H
#define KELTO_PFX_GROUP_H

// A cap on how many effects of a set of effect templates run at once. Groups come from
// blueprint data at the start of player initialisation and hang on their templates; every new
// effect of such a template joins its group, which stops the oldest members as new ones come.
// Main thread only.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_PFX_Group
{
public:
    static const u32 BLUEPRINT_TYPE_HASH = 0xC3D21196u;
    static const u32 MAX_ACTIVE_HASH = 0xC1B443D0u;
    static const u32 LOW_THRESHOLD_HASH = 0x0020BF97u;

    struct Entry
    {
        u32 m_uEffectID;
        // Real time in seconds when the effect joined.
        float m_fStartTime;
        bool m_bStopRequested;
    };

    // A low threshold above the maximum is lowered to it; no more entries are held than
    // effects can exist.
    Kelto_PFX_Group(u32 uLowThreshold, u32 uMaximum);
    Kelto_PFX_Group(const Kelto_PFX_Group&) = delete;
    Kelto_PFX_Group& operator=(const Kelto_PFX_Group&) = delete;

    static void LoadGroups();
    static void ReleaseGroups();
    // The name the special-effects shutdown gives the release.
    static void ShutdownAll() { ReleaseGroups(); }
    static void AddEffect(Kelto_PFX_Group* pxGroup, u32 uEffectID);
    static void StopOldest(Kelto_PFX_Group* pxGroup, bool bStopNow);
    static void RemoveEntry(Kelto_PFX_Group* pxGroup, u32 uEffectID);

    static u32 GetNumGroups();
    static Kelto_PFX_Group* GetGroup(u32 uIndex);

    u32 GetLowThreshold() const { return m_uLowThreshold; }
    u32 GetMaximum() const { return m_uMaximum; }
    u32 GetEntryCount() const { return m_uEntryCount; }
    const Entry& GetEntry(u32 uIndex) const { return m_pxEntries[uIndex]; }
    const std::vector<u32>& GetTemplates() const { return m_auTemplates; }

private:
    std::vector<u32> m_auTemplates;
    u32 m_uLowThreshold;
    u32 m_uMaximum;
    u32 m_uEntryCount;
    std::unique_ptr<Entry[]> m_pxEntries;
};

// The name the effect templates give it.
using Kelto_PFX_EffectGroup = Kelto_PFX_Group;

#endif
