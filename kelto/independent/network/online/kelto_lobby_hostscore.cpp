/*
 * Rates the local machine as a lobby host and, separately, keeps a fixed-size list of blacklisted
 * server IDs. Score items turn the game completion ratio, upload speed and NAT type into values
 * from 0 to 1. The calculator polls its items in Update, rescores all of them once one reports a
 * change, and blends their mean with their lowest score into one score and a whole-number band.
 * The items read shared state from the completion history, the link manager and the lobby system,
 * so the result can move when lobby membership changes. The server list is a ring that drops its
 * oldest entry when full.
 */
#include "kelto/independent/network/online/kelto_lobby_hostscore.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"

namespace
{
// Bucket edges in units of 1024 bits per second. They must ascend, because ScoreBandwidth stops at
// the first edge that reaches the speed.
const u32 s_auDefaultBuckets[Kelto_Lobby_HostScoreItem_QoS::NUM_DEFAULT_BUCKETS] = {0,   32,  64,   96,   160,
                                                                                    256, 512, 1024, 5000, 10000};
const u32 DEFAULT_BANDWIDTH = 131072;
const u32 BITS_PER_BUCKET_UNIT = 1024;

// These values also index the name table in the NAT item's FormatDebug, so the two must keep the
// same order.
const u32 NAT_UNKNOWN = 0;
const u32 NAT_OPEN = 1;
const u32 NAT_MODERATE = 2;
const u32 NAT_STRICT = 3;
} // namespace

// ---------------------------------------------------------------------------

Kelto_Lobby_HostScoreItem_Completion::Kelto_Lobby_HostScoreItem_Completion()
    : m_fDefault(0.5f), m_fMinimum(0.2f), m_fMaximum(1.0f)
{
}

// An invalid combination asserts and none of the three values is stored. The default must lie
// inside the range, yet GetScore returns it as it stands, without rescaling.
Kelto_Lobby_HostScoreItem_Completion::Kelto_Lobby_HostScoreItem_Completion(f32 fMinimum, f32 fMaximum, f32 fDefault)
{
    const bool bValid = fMinimum >= 0.0f && fMaximum <= 1.0f && fMinimum < fMaximum && fMinimum <= fDefault &&
                        fDefault <= fMaximum;
    KELTO_ASSERT(bValid, "Invalid combination");
    if (!bValid)
        return;
    m_fMinimum = fMinimum;
    m_fMaximum = fMaximum;
    m_fDefault = fDefault;
}

void Kelto_Lobby_HostScoreItem_Completion::SetCompletionRatio(bool bValid, f32 fRatio)
{
    m_bValid = bValid;
    m_fRatio = fRatio;
}

// Refreshes the ratio from the history when there is one; otherwise the values last given to
// SetCompletionRatio stay in use. The ratio is clamped to the range and stretched to 0..1: with
// the range 0.2 to 1.0, a ratio of 0.6 gives 0.4 / 0.8 = 0.5, and anything under 0.2 gives 0.
f32 Kelto_Lobby_HostScoreItem_Completion::GetScore()
{
    if (const Kelto_GameCompletionHistory* pxHistory = Kelto_GameCompletionHistory::GetInstance())
        SetCompletionRatio(pxHistory->IsAvailable(), pxHistory->IsAvailable() ? pxHistory->GetCompletionRatio() : 0.0f);
    if (!m_bValid || m_fMaximum <= m_fMinimum)
        return m_fDefault;
    f32 f = m_fRatio - m_fMinimum;
    const f32 fRange = m_fMaximum - m_fMinimum;
    f = f < 0.0f ? 0.0f : (f > fRange ? fRange : f);
    return f / fRange;
}

void Kelto_Lobby_HostScoreItem_Completion::FormatDebug(char* szOut, u32 uSize)
{
    if (m_bValid)
        std::snprintf(szOut, uSize, "Completion - Raw: %.4f Score: %.4f", m_fRatio, GetScore());
    else
        std::snprintf(szOut, uSize, "Completion - Raw: [Unavailable] Score: %.4f", GetScore());
}

Kelto_Lobby_HostScoreItem_QoS::Kelto_Lobby_HostScoreItem_QoS()
    : Kelto_Lobby_HostScoreItem_QoS(DEFAULT_BANDWIDTH, s_auDefaultBuckets, NUM_DEFAULT_BUCKETS)
{
}

Kelto_Lobby_HostScoreItem_QoS::Kelto_Lobby_HostScoreItem_QoS(u32 uDefaultBandwidth, const u32* puBuckets,
                                                             u32 uNumBuckets)
    : m_uDefaultBandwidth(uDefaultBandwidth), m_uNumBuckets(uNumBuckets < MAX_BUCKETS ? uNumBuckets : MAX_BUCKETS)
{
    for (u32 u = 0; puBuckets && u < m_uNumBuckets; ++u)
        m_auBuckets[u] = puBuckets[u];
}

// Finds the bucket that holds the speed and interpolates inside it, each bucket being worth one
// eighth. With the default edges, 131072 bps is 128 units, between 96 and 160, so i is 4 and the
// score is (3 + 0.5) / 8 = 0.4375. A speed of 0 means unavailable and is replaced by the default
// bandwidth.
f32 Kelto_Lobby_HostScoreItem_QoS::ScoreBandwidth(u32 uBitsPerSecond) const
{
    const u64 uBandwidth = uBitsPerSecond ? uBitsPerSecond : m_uDefaultBandwidth;
    u32 i = 1;
    // The product is taken in 64 bits because an edge of 4194304 units or more would overflow 32.
    while (i < 10 && i < m_uNumBuckets && static_cast<u64>(m_auBuckets[i]) * BITS_PER_BUCKET_UNIT < uBandwidth)
        ++i;
    // A speed past the last edge of a table shorter than ten goes to the top as well.
    if (i >= m_uNumBuckets)
        i = 10;
    f32 fFraction = 0.0f;
    if (i < 9)
    {
        const f64 fLow = static_cast<f64>(m_auBuckets[i - 1]) * BITS_PER_BUCKET_UNIT;
        const f64 fHigh = static_cast<f64>(m_auBuckets[i]) * BITS_PER_BUCKET_UNIT;
        fFraction = fHigh > fLow ? static_cast<f32>((static_cast<f64>(uBandwidth) - fLow) / (fHigh - fLow)) : 0.0f;
    }
    else if (i >= 10)
    {
        KELTO_ASSERTF(i < 10, "Invalid Bucket %d", static_cast<int>(i));
    }
    // The cap at 8 gives the top bucket a flat 1.0 with no interpolation: by the default edges,
    // everything above 5000 units.
    const u32 uWhole = i - 1 < 8 ? i - 1 : 8;
    return (static_cast<f32>(uWhole) + fFraction) / 8.0f;
}

f32 Kelto_Lobby_HostScoreItem_QoS::GetScore()
{
    // The stored speed is what HasChanged compares against, so a change keeps being reported until
    // the item is scored again.
    m_uRawBandwidth = Kelto_NetLinkManager::GetUploadSpeed();
    return ScoreBandwidth(m_uRawBandwidth);
}

bool Kelto_Lobby_HostScoreItem_QoS::HasChanged() { return Kelto_NetLinkManager::GetUploadSpeed() != m_uRawBandwidth; }

void Kelto_Lobby_HostScoreItem_QoS::FormatDebug(char* szOut, u32 uSize)
{
    if (m_uRawBandwidth)
        std::snprintf(szOut, uSize, "QoS - Raw: %dbps Score: %.4f", static_cast<int>(m_uRawBandwidth),
                      ScoreBandwidth(m_uRawBandwidth));
    else
        std::snprintf(szOut, uSize, "QoS - Raw: [Unavailable] Score: %.4f", ScoreBandwidth(0));
}

namespace
{
u32 LocalNATType()
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    Kelto_Lobby_Player* pxLocal = pxLobby ? pxLobby->FindLocalPlayer() : nullptr;
    return pxLocal ? pxLocal->GetNATType() : NAT_UNKNOWN;
}
} // namespace

f32 Kelto_Lobby_HostScoreItem_NAT::GetScore()
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!pxLobby)
        return 0.0f;
    switch (LocalNATType())
    {
    case NAT_OPEN:
        return 1.0f;
    case NAT_MODERATE:
    {
        Kelto_Lobby_Player* pxHost = pxLobby->FindHostPlayer();
        const u32 uHostNAT = pxHost ? pxHost->GetNATType() : NAT_UNKNOWN;
        // A moderate machine loses its score when the host is open or unknown and some player is
        // strict. When the current host is itself moderate or strict, the players are not checked
        // and the score stays 0.8.
        if (uHostNAT == NAT_UNKNOWN || uHostNAT == NAT_OPEN)
            for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
                if (pxLobby->GetPlayer(u)->GetNATType() == NAT_STRICT)
                    return 0.0f;
        return 0.8f;
    }
    default:
        return 0.0f;
    }
}

// Compares whole scores, not NAT types, so another player joining or leaving can count as a
// change. The call updates the cache itself; a second call in the same state returns false.
bool Kelto_Lobby_HostScoreItem_NAT::HasChanged()
{
    const f32 fScore = GetScore();
    if (fScore == m_fCachedScore)
        return false;
    m_fCachedScore = fScore;
    return true;
}

void Kelto_Lobby_HostScoreItem_NAT::FormatDebug(char* szOut, u32 uSize)
{
    static const char* const s_aszNames[] = {"Unknown", "Open", "Moderate", "Strict"};
    const u32 uType = LocalNATType();
    std::snprintf(szOut, uSize, "NAT - My NAT: [%s] Score: %.4f", s_aszNames[uType <= NAT_STRICT ? uType : 0],
                  GetScore());
}

// ---------------------------------------------------------------------------

Kelto_Lobby_HostScoreCalculator::Kelto_Lobby_HostScoreCalculator(Kelto_Lobby_HostScoreItem* const* ppxItems)
    : Kelto_Lobby_HostScoreCalculator(ppxItems, 1.0f, 2.0f, 10.0f)
{
}

Kelto_Lobby_HostScoreCalculator::Kelto_Lobby_HostScoreCalculator(Kelto_Lobby_HostScoreItem* const* ppxItems,
                                                                 f32 fMeanWeight, f32 fMinimumWeight, f32 fBandScale)
    : m_fMeanWeight(fMeanWeight), m_fMinimumWeight(fMinimumWeight), m_fBandScale(fBandScale)
{
    AddItems(ppxItems);
    Update();
}

// Takes a null-terminated array and keeps the pointers, so the items must stay alive while the
// calculator uses them. Items beyond MAX_ITEMS are dropped after an assert.
void Kelto_Lobby_HostScoreCalculator::AddItems(Kelto_Lobby_HostScoreItem* const* ppxItems)
{
    if (!ppxItems)
        return;
    for (u32 u = 0; ppxItems[u]; ++u)
    {
        if (m_ucNumItems >= MAX_ITEMS)
        {
            KELTO_ASSERTF(false, "Host score calculator full (%d entries)", static_cast<int>(m_ucNumItems));
            break;
        }
        m_apxItems[m_ucNumItems++] = ppxItems[u];
        m_bDirty = true;
    }
}

// Returns true only when the band moves; the score may change without it.
bool Kelto_Lobby_HostScoreCalculator::Update()
{
    bool bChanged = m_bDirty;
    // Stops at the first changed item, so a later NAT item may keep its old cache and cause one
    // more recompute on the next call. That is harmless, since the band is compared again.
    for (u32 u = 0; !bChanged && u < m_ucNumItems; ++u)
        bChanged = m_apxItems[u]->HasChanged();
    if (!bChanged)
        return false;
    m_bDirty = false;
    const s8 cOldBand = m_cBand;
    Recompute();
    return m_cBand != cOldBand;
}

void Kelto_Lobby_HostScoreCalculator::Recompute()
{
    f32 fMinimum = 1e30f;
    f32 fSum = 0.0f;
    for (u32 u = 0; u < m_ucNumItems; ++u)
    {
        const f32 fScore = m_apxItems[u]->GetScore();
        // NaN fails both comparisons and is rejected too.
        const bool bValid = (fScore <= 1.0f) && (fScore >= 0.0f);
        KELTO_ASSERTF(bValid, "Calc ignoring invalid Host Score (%f)", static_cast<double>(fScore));
        if (!bValid)
            continue;
        fMinimum = fScore < fMinimum ? fScore : fMinimum;
        fSum += fScore;
    }
    // Nothing scored: the machine rates as the worst host rather than an absurd one.
    if (fMinimum > 1.0f)
        fMinimum = 0.0f;
    const f32 fMean = m_ucNumItems ? fSum / static_cast<f32>(m_ucNumItems) : 0.0f;
    // With weights 1 and 2, the lowest score counts twice as much as the mean, so one poor item
    // pulls the machine down. Scores of 1.0, 0.8 and 0.6 give (0.8 + 2 * 0.6) / 3 = 0.667, and a
    // scale of 10 rounds that up to band 7.
    m_fScore = (m_fMeanWeight * fMean + m_fMinimumWeight * fMinimum) / (m_fMeanWeight + m_fMinimumWeight);
    m_cBand = static_cast<s8>(std::ceil(m_fScore * m_fBandScale));
}

// The overall lines show the last Update, while an item may rescore itself as it formats its line,
// so the two can briefly disagree.
void Kelto_Lobby_HostScoreCalculator::PrintDebug(s32 iX, s32& iLine) const
{
    Kelto_DebugText_Printf(iX, iLine++, 0xFFFFFFFF, 0, "Overall Host Score Band: %d", (int)m_cBand);
    Kelto_DebugText_Printf(iX, iLine++, 0xFFFFFFFF, 0, "Overall Host Score: %f", (double)m_fScore);
    for (u8 u = 0; u < m_ucNumItems; ++u)
    {
        char szLine[128] = {};
        m_apxItems[u]->FormatDebug(szLine, sizeof(szLine));
        Kelto_DebugText_Printf(iX, iLine++, 0xFFFFFFFF, 0, "%s", szLine);
    }
}

// ---------------------------------------------------------------------------

Kelto_Lobby_ServerBlacklist::Kelto_Lobby_ServerBlacklist(u32 uMaxEntries) : m_uCapacity(uMaxEntries)
{
    KELTO_ASSERT(uMaxEntries, "invalid value");
    m_puServerIDs = m_uCapacity ? new (std::nothrow) u64[m_uCapacity]() : nullptr;
    // A capacity of zero or a failed allocation falls back to one entry, so the ring arithmetic
    // never meets a capacity of 0.
    if (!m_puServerIDs)
    {
        m_uCapacity = 1;
        m_puServerIDs = new u64[1]();
    }
}

Kelto_Lobby_ServerBlacklist::~Kelto_Lobby_ServerBlacklist() { delete[] m_puServerIDs; }

void Kelto_Lobby_ServerBlacklist::Add(u64 uServerID)
{
    if (Contains(uServerID))
    {
        KELTO_ASSERT(false, "Blacklisted server is already on this list, this shouldn't happen");
        return;
    }
    // The head is the newest entry. Once the ring is full, the slot after it holds the oldest:
    // with capacity 3 and the head at 2, the next ID replaces slot 0. The old ID is logged before
    // it is overwritten.
    m_uHead = m_uHead + 1 >= m_uCapacity ? 0 : m_uHead + 1;
    if (m_uCount < m_uCapacity)
        ++m_uCount;
    else
        Kelto_DebugPrintf("Overwriting server 0x%016llx on blacklist\n",
                          static_cast<unsigned long long>(m_puServerIDs[m_uHead]));
    Kelto_DebugPrintf("Adding server 0x%016llx to blacklist\n", static_cast<unsigned long long>(uServerID));
    m_puServerIDs[m_uHead] = uServerID;
}

// Walks back from the newest entry over the filled slots only, so the zeros in unused slots never
// match an ID of 0.
bool Kelto_Lobby_ServerBlacklist::Contains(u64 uServerID) const
{
    u32 uIndex = m_uHead;
    for (u32 u = 0; u < m_uCount; ++u)
    {
        if (m_puServerIDs[uIndex] == uServerID)
            return true;
        uIndex = uIndex == 0 ? m_uCapacity - 1 : uIndex - 1;
    }
    return false;
}

void Kelto_Lobby_ServerBlacklist::Print() const
{
    Kelto_DebugPrintf("Blacklist contains %d server(s)\n", static_cast<int>(m_uCount));
    u32 uIndex = m_uHead;
    for (u32 u = 0; u < m_uCount; ++u)
    {
        // Numbers run down from the newest entry to 0 for the oldest.
        Kelto_DebugPrintf("Server %d: 0x%016llx\n", static_cast<int>(m_uCount - 1 - u),
                          static_cast<unsigned long long>(m_puServerIDs[uIndex]));
        uIndex = uIndex == 0 ? m_uCapacity - 1 : uIndex - 1;
    }
}
