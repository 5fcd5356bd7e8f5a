#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"

#include <algorithm>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"

Talmor_BoneSurfaceIntersectionList::Talmor_BoneSurfaceIntersectionList()
    : m_xExitPosition(0.0f, 0.0f, 0.0f), m_uEntryEffect(0), m_uExitEffect(0), m_iNearestAttachmentID(-1),
      m_fNearestAttachmentDistance(1e30f), m_iExitAttachmentID(-1), m_uNumBones(0), m_bAnyBoneHit(false), m_uFrame(0)
{
    // Bullets through a body rarely meet more than a handful of surfaces.
    m_axEntries.reserve(16);
}

Talmor_BoneSurfaceIntersectionList::~Talmor_BoneSurfaceIntersectionList() {}

void Talmor_BoneSurfaceIntersectionList::Reset(u32 uNumBones)
{
    if (uNumBones != m_uNumBones)
    {
        m_uNumBones = uNumBones;
        m_aucBoneHit.assign(uNumBones, 0);
    }
    else
        std::fill(m_aucBoneHit.begin(), m_aucBoneHit.end(), 0);
    m_axEntries.clear();
    m_xExitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_uEntryEffect = 0;
    m_uExitEffect = 0;
    m_iNearestAttachmentID = -1;
    m_fNearestAttachmentDistance = 1e30f;
    m_iExitAttachmentID = -1;
    m_bAnyBoneHit = false;
    m_uFrame = Kelto_Timers::GetFrameNumber();
}

u32 Talmor_BoneSurfaceIntersectionList::Insert(const Talmor_BoneSurfaceIntersection& xEntry, u32 uFrom)
{
    u32 u = uFrom < m_axEntries.size() ? uFrom : static_cast<u32>(m_axEntries.size());
    while (u < m_axEntries.size() && m_axEntries[u].m_fDistance < xEntry.m_fDistance)
        ++u;
    m_axEntries.insert(m_axEntries.begin() + u, xEntry);
    return u;
}

void Talmor_BoneSurfaceIntersectionList::MarkBoneHit(s32 iBone)
{
    m_bAnyBoneHit = true;
    if (iBone >= 0 && static_cast<u32>(iBone) < m_uNumBones)
        m_aucBoneHit[static_cast<u32>(iBone)] = 1;
}

void Talmor_BoneSurfaceIntersectionList::Clean()
{
    u32 uOpen = 0;
    u32 uKept = 0;
    for (u32 u = 0; u < m_axEntries.size(); ++u)
    {
        const Talmor_BoneSurfaceIntersection& xEntry = m_axEntries[u];
        bool bKeep = true;
        if (xEntry.m_bExit)
        {
            if (uOpen == 0)
                KELTO_ASSERT(false, "Bone exit without matching bone impact.");
            else if (uOpen > 1)
            {
                bKeep = false;
                --uOpen;
            }
            else
                uOpen = 0;
        }
        else if (uOpen > 0)
        {
            bKeep = false;
            ++uOpen;
        }
        else
            uOpen = 1;
        if (bKeep)
            m_axEntries[uKept++] = xEntry;
    }
    m_axEntries.resize(uKept);
    KELTO_ASSERT(uOpen == 0, "More impacts than exits in bone surface intersection list.");
}

const Talmor_BoneSurfaceIntersection* Talmor_BoneSurfaceIntersectionList::GetFirstEntry() const
{
    return (!m_axEntries.empty() && !m_axEntries.front().m_bExit) ? &m_axEntries.front() : nullptr;
}

const Talmor_BoneSurfaceIntersection* Talmor_BoneSurfaceIntersectionList::GetLastExit() const
{
    return (!m_axEntries.empty() && m_axEntries.back().m_bExit) ? &m_axEntries.back() : nullptr;
}
