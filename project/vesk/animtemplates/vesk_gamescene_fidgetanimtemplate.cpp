/*
 * Loads fidget templates and picks the fidget to play next. The template is shared and const while
 * playing; what differs between players lives in a Vesk_Gamescene_FidgetSelection that the caller
 * keeps. A player calls CreateSelectionState, then ChooseNextEntry for each fidget, then
 * ReleaseSelectionState. Weighted choice depends on m_fTotalWeight, which is either read from the
 * stream or summed from the entries.
 */
#include "project/vesk/animtemplates/vesk_gamescene_fidgetanimtemplate.h"

#include <atomic>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const f32 fFIDGET_DISTANCE_UNIT = 0.375f * 3.1415927f;
} // namespace

// One unit is 0.375 * 3.1415927, about 1.178, so fading starts at about 58.9 and ends at about
// 70.7.
const f32 Vesk_Gamescene_FidgetAnimTemplate::s_fDEFAULT_FADE_START = 50.0f * fFIDGET_DISTANCE_UNIT;
const f32 Vesk_Gamescene_FidgetAnimTemplate::s_fDEFAULT_FADE_END = 60.0f * fFIDGET_DISTANCE_UNIT;

Vesk_Gamescene_FidgetAnimTemplate_Entry::Vesk_Gamescene_FidgetAnimTemplate_Entry() : m_fWeight(1.0f)
{
    m_uFlags &= ~FLAG_EXTRA_PLAY_FLAGS;
}

Vesk_Gamescene_FidgetAnimTemplate_Entry::~Vesk_Gamescene_FidgetAnimTemplate_Entry() {}

bool Vesk_Gamescene_FidgetAnimTemplate_Entry::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream,
                                                                  Vesk_Gamescene_AnimTemplate* pxTemplate,
                                                                  u32 uOldType)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // The version comes first and is tested before more is read, because the layout of a newer
    // chunk is unknown here.
    if (uVersion > uHIGHEST_FIDGET_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Vesk_Gamescene_FidgetAnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream(rxStream, pxTemplate, uOldType))
        return false;
    rxStream >> m_fWeight;
    // Entries older than version 2 have the flag cleared whatever the base class read, so this
    // must follow the base read.
    if (uVersion < 2)
        m_uFlags &= ~FLAG_EXTRA_PLAY_FLAGS;
    return true;
}

Vesk_Gamescene_FidgetAnimTemplate::Vesk_Gamescene_FidgetAnimTemplate()
    : Vesk_Gamescene_AnimTemplate(TYPE_FIDGET),
      m_fMaxRestTime(30.0f),
      m_fMinRestTime(10.0f),
      m_fTotalWeight(0.0f),
      m_fFadeStartDistance(s_fDEFAULT_FADE_START),
      m_fFadeEndDistance(s_fDEFAULT_FADE_END),
      m_uSelectionMode(SELECT_WEIGHTED),
      m_bDistanceLimited(false)
{
}

Vesk_Gamescene_FidgetAnimTemplate::~Vesk_Gamescene_FidgetAnimTemplate() {}

Vesk_Gamescene_AnimTemplate_Entry* Vesk_Gamescene_FidgetAnimTemplate::CreateEntry()
{
    // ComputeTotalWeight and ChooseWeighted cast every entry to this type unchecked, so m_xEntries
    // must hold no other kind. The result is null when memory runs out.
    return new (std::nothrow) Vesk_Gamescene_FidgetAnimTemplate_Entry;
}

bool Vesk_Gamescene_FidgetAnimTemplate::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uOldType)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion > uHIGHEST_FIDGET_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Gamescene_FidgetAnimTemplate::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!Vesk_Gamescene_AnimTemplate::ReadFromChunkStream(rxStream, uOldType))
        return false;
    // The stream holds the maximum rest time before the minimum. Fields that an older version
    // lacks keep their constructor values: a version 1 chunk stays weighted and without a distance
    // limit.
    rxStream >> m_fMaxRestTime >> m_fMinRestTime >> m_fTotalWeight;
    if (uVersion >= 2)
        rxStream >> m_uSelectionMode;
    if (uVersion >= 3)
        rxStream >> m_fFadeStartDistance >> m_fFadeEndDistance >> m_bDistanceLimited;
    // A version 0 chunk has its stored total replaced by the sum of the weights; later versions
    // use the total as read.
    if (uVersion == 0)
        ComputeTotalWeight();
    return true;
}

// Call this again after changing entries or weights in code, as ChooseWeighted scales its draw by
// the stored total.
void Vesk_Gamescene_FidgetAnimTemplate::ComputeTotalWeight()
{
    m_fTotalWeight = 0.0f;
    for (u32 u = 0; u < m_xEntries.GetSize(); ++u)
        m_fTotalWeight += static_cast<const Vesk_Gamescene_FidgetAnimTemplate_Entry*>(m_xEntries[u])->GetWeight();
}

void Vesk_Gamescene_FidgetAnimTemplate::CreateSelectionState(Vesk_Gamescene_FidgetSelection& rxState) const
{
    // Releasing first lets a player restart with the same state without leaking its search. The
    // state's pointers must therefore be null or valid on entry.
    ReleaseSelectionState(rxState);
    if (m_uSelectionMode != SELECT_SHUFFLE)
        return;
    const u32 uCount = m_xEntries.GetSize();
    // Outside this range the search stays null, and ChooseNextEntry then returns null for the
    // shuffle.
    if (uCount < 1 || uCount > (u32)Kelto_PrimeSearch::GetLargestCount())
    {
        // Every actor at such a template would report again each time it starts.
        static std::atomic<bool> s_bReported(false);
        // exchange returns the old value, so just one caller reports, even across threads and
        // templates.
        if (!s_bReported.exchange(true))
            KELTO_ASSERTF(false,
                          "Vesk_Gamescene_FidgetAnimTemplate::CreateSelectionState - %u fidgets cannot be shuffled "
                          "(template 0x%08X)",
                          uCount, m_uID);
        return;
    }
    rxState.m_pxPrimeSearch = new (std::nothrow) Kelto_PrimeSearch((int)uCount);
}

void Vesk_Gamescene_FidgetAnimTemplate::ReleaseSelectionState(Vesk_Gamescene_FidgetSelection& rxState) const
{
    rxState.m_pxCurrentEntry = nullptr;
    delete rxState.m_pxPrimeSearch;
    rxState.m_pxPrimeSearch = nullptr;
}

const Vesk_Gamescene_AnimTemplate_Entry*
Vesk_Gamescene_FidgetAnimTemplate::ChooseWeighted(const Vesk_Gamescene_FidgetSelection&) const
{
    // Subtracts weights from the draw until it falls below zero. With weights 1, 1 and 2 (total
    // 4), a random 0.6 gives 2.4, then 1.4, 0.4 and -1.6, which picks the third entry. If the draw
    // never falls below zero, the last entry is returned; with no entries, null.
    f32 r = Kelto_Random::GetFloatInRange(0.0f, 1.0f) * m_fTotalWeight;
    const Vesk_Gamescene_AnimTemplate_Entry* pxCandidate = nullptr;
    for (u32 u = 0; u < m_xEntries.GetSize(); ++u)
    {
        pxCandidate = m_xEntries[u];
        r -= static_cast<const Vesk_Gamescene_FidgetAnimTemplate_Entry*>(pxCandidate)->GetWeight();
        if (r < 0.0f)
            break;
    }
    return pxCandidate;
}

const Vesk_Gamescene_AnimTemplate_Entry*
Vesk_Gamescene_FidgetAnimTemplate::ChooseNextEntry(Vesk_Gamescene_FidgetSelection& rxState) const
{
    const Vesk_Gamescene_AnimTemplate_Entry* pxResult = nullptr;
    const u32 uCount = m_xEntries.GetSize();
    switch (m_uSelectionMode)
    {
    case SELECT_SHUFFLE:
    {
        if (!rxState.m_pxPrimeSearch)
            return nullptr;
        // A finished search starts over, so the shuffle goes on for as long as the player asks.
        if (rxState.m_pxPrimeSearch->IsDone())
            rxState.m_pxPrimeSearch->Reset();
        const int iIndex = rxState.m_pxPrimeSearch->GetNext();
        if (iIndex < 0 || (u32)iIndex >= uCount)
            return nullptr;
        pxResult = m_xEntries[(u32)iIndex];
        break;
    }
    case SELECT_IN_ORDER:
    {
        // Starting from 0 covers both the first call and the wrap. With three entries, current
        // entry 1 leads to 2; entry 2 is never compared, so the choice returns to 0.
        u32 uNext = 0;
        for (u32 u = 0; u + 1 < uCount; ++u)
            if (m_xEntries[u] == rxState.m_pxCurrentEntry)
                uNext = u + 1;
        pxResult = uCount ? m_xEntries[uNext] : nullptr;
        break;
    }
    default:
    {
        if (m_fTotalWeight == 0.0f)
            return nullptr;
        pxResult = ChooseWeighted(rxState);
        // Draws again to avoid playing the same fidget twice in a row. The limit ends the loop
        // when one entry holds nearly all the weight, so a repeat stays possible: two equal
        // weights repeat about once in 2048 choices.
        for (u32 u = 0; u < uMAX_REDRAWS && uCount >= 2 && pxResult && pxResult == rxState.m_pxCurrentEntry; ++u)
            pxResult = ChooseWeighted(rxState);
        break;
    }
    }
    // The early returns above skip this and leave the previous entry in place.
    rxState.m_pxCurrentEntry = pxResult;
    return pxResult;
}
