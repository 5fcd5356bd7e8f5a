/*
 * Sorts the registered levels into lists of fixed size by game mode and answers count, index and
 * hash queries from them. Rebuild walks the metadata registry and files each level through Add,
 * which keeps the order and drops a name already present. FindLevel and GetLevelFilePath search
 * the registry itself, so they need no Rebuild. The lists hold bare pointers to the registry's
 * assets: once assets are destroyed, Clear or Rebuild has to run before an index or hash is asked
 * for.
 */
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_levellist.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "project/talmor/game/independent/dlc/dlc_assets/talmor_asset_metadata_level.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
// Keeps the mission name beside the level, so that the search in Add needs no blueprint lookup.
// The level belongs to the registry, not to the entry.
struct Entry
{
    Kelto_String xMission;
    Talmor_Asset_Metadata_Level* pxLevel = nullptr;
};

// A list of fixed capacity, sorted by mission name without regard to case.
template <u32 uCAPACITY>
struct SortedList
{
    Entry axEntries[uCAPACITY];
    u32 uSize = 0;

    void Clear()
    {
        for (u32 u = 0; u < uSize; ++u)
            axEntries[u] = Entry();
        uSize = 0;
    }
};

// One list seen without its capacity, so that one routine serves every list.
struct ListView
{
    Entry* pxEntries;
    // Points at the list's own count, so that Add grows the list although the view is passed by
    // value.
    u32* puSize;
    u32 uCapacity;
};

SortedList<Talmor_LevelList::SOLO_CAMPAIGN_CAPACITY> s_xSolo;
SortedList<Talmor_LevelList::ALL_COOP_CAPACITY> s_xAllCoop;
SortedList<Talmor_LevelList::COOP_CAMPAIGN_CAPACITY> s_xCoopCampaign;
SortedList<Talmor_LevelList::GAMETYPE_CAPACITY> s_xKillTally;
SortedList<Talmor_LevelList::GAMETYPE_CAPACITY> s_xBombingRun;
SortedList<Talmor_LevelList::GAMETYPE_CAPACITY> s_xOverwatch;

template <u32 uCAPACITY>
ListView View(SortedList<uCAPACITY>& rxList)
{
    return ListView{rxList.axEntries, &rxList.uSize, uCAPACITY};
}

// A binary search finds the slot. Adding "echo" to Alpha, Delta, Kilo: the middle is 1, echo sorts
// after Delta, so uLow becomes 2; the middle is then 2, echo sorts before Kilo, so uHigh becomes
// 2. The search ends with slot 2, and Kilo moves to 3.
void Add(ListView xList, const Kelto_String& xMission, Talmor_Asset_Metadata_Level* pxLevel)
{
    const char* szMission = xMission.GetString() ? xMission.GetString() : "";
    u32 uLow = 0;
    u32 uHigh = *xList.puSize;
    while (uLow < uHigh)
    {
        const u32 uMiddle = (uLow + uHigh) / 2;
        const char* szOther = xList.pxEntries[uMiddle].xMission.GetString();
        const int iCompare = Kelto_StringUtil::Compare(szMission, szOther ? szOther : "", true);
        // The level filed first keeps the name. This comes before the capacity test, so a repeated
        // name in a full list is not reported.
        if (iCompare == 0)
            return;
        if (iCompare < 0)
            uHigh = uMiddle;
        else
            uLow = uMiddle + 1;
    }
    if (*xList.puSize >= xList.uCapacity)
    {
        KELTO_ASSERT(false, "Array size has reached capacity");
        return;
    }
    // Moves from the end downwards; going upwards would copy one entry over all that follow.
    for (u32 u = *xList.puSize; u > uLow; --u)
        xList.pxEntries[u] = xList.pxEntries[u - 1];
    xList.pxEntries[uLow].xMission = xMission;
    xList.pxEntries[uLow].pxLevel = pxLevel;
    ++*xList.puSize;
}

void Print(const char* szHeading, ListView xList)
{
    Kelto_DebugPrintf("%s", szHeading);
    for (u32 u = 0; u < *xList.puSize; ++u)
        Kelto_DebugPrintf(" %s,", xList.pxEntries[u].xMission.GetString() ? xList.pxEntries[u].xMission.GetString() : "");
}

// An index past the end gives 0, so callers have to take 0 as no level.
u32 HashAt(ListView xList, u32 uIndex)
{
    if (uIndex >= *xList.puSize || !xList.pxEntries[uIndex].pxLevel)
        return 0;
    return xList.pxEntries[uIndex].pxLevel->GetMissionHash();
}

// The lists are ordered by name, not by hash, so this has to look at the entries in turn.
int IndexOf(ListView xList, u32 uMissionHash)
{
    for (u32 u = 0; u < *xList.puSize; ++u)
        if (xList.pxEntries[u].pxLevel && xList.pxEntries[u].pxLevel->GetMissionHash() == uMissionHash)
            return (int)u;
    return -1;
}

ListView CampaignList(bool bCoop)
{
    return bCoop ? View(s_xCoopCampaign) : View(s_xSolo);
}

// Below 0 the all-co-op list; above 3 reported, then the all-co-op list too.
ListView GameTypeList(int iGameType)
{
    switch (iGameType)
    {
    case 0: return View(s_xCoopCampaign);
    case 1: return View(s_xKillTally);
    case 2: return View(s_xBombingRun);
    case 3: return View(s_xOverwatch);
    default:
        KELTO_ASSERT(iGameType < 0, "Invalid game type selected in the filter");
        return View(s_xAllCoop);
    }
}
} // namespace

void Talmor_LevelList::Clear()
{
    s_xSolo.Clear();
    s_xAllCoop.Clear();
    s_xCoopCampaign.Clear();
    s_xKillTally.Clear();
    s_xBombingRun.Clear();
    s_xOverwatch.Clear();
}

void Talmor_LevelList::Rebuild()
{
    Clear();
    for (Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst(); pxLevel;
         pxLevel = pxLevel->GetNext())
    {
        // Made anew for each level, because GetMission leaves its argument alone when there is no
        // blueprint; a shared string would carry over the previous level's name.
        Kelto_String xMission("");
        pxLevel->GetMission(xMission);
        const int iGameMode = pxLevel->GetGameMode();
        // Solo levels go on their own list alone. A level of mode 2, by contrast, goes on both the
        // all-co-op list and the bombing-run list.
        if (iGameMode == 4)
        {
            Add(View(s_xSolo), xMission, pxLevel);
            continue;
        }
        Add(View(s_xAllCoop), xMission, pxLevel);
        // The range test keeps modes such as 5 away from GameTypeList, which would report them and
        // hand back the all-co-op list a second time.
        if (iGameMode >= 0 && iGameMode <= 3)
            Add(GameTypeList(iGameMode), xMission, pxLevel);
    }
    Print("\nCampaign levels (solo):", View(s_xSolo));
    Print("\nCampaign levels (coop):", View(s_xCoopCampaign));
    Print("\nOverWatch levels (coop):", View(s_xOverwatch));
    Print("\nKillTally levels (coop):", View(s_xKillTally));
    Print("\nBombingRun levels (coop):", View(s_xBombingRun));
    Kelto_DebugPrintf("\n");
}

// Takes the first match in registration order and also reaches levels that a full list turned
// away. Unlike the registry's Find, it has no default to fall back on.
Talmor_Asset_Metadata_Level* Talmor_LevelList::FindLevel(u32 uMissionHash)
{
    for (Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst(); pxLevel;
         pxLevel = pxLevel->GetNext())
        if (pxLevel->GetMissionHash() == uMissionHash)
            return pxLevel;
    return nullptr;
}

bool Talmor_LevelList::GetLevelFilePath(u32 uMissionHash, Kelto_String& rxPath, u32* puEnvironmentHash)
{
    const Talmor_Asset_Metadata_Level* pxLevel = FindLevel(uMissionHash);
    if (!pxLevel)
        return false;
    Kelto_String xMission("");
    Kelto_String xEnvironment("");
    pxLevel->GetMission(xMission);
    pxLevel->GetEnvironment(xEnvironment);
    // Environment "Forest" and mission "Raid" give "envs\Forest\Raid" and then the platform's
    // suffix.
    Kelto_String xPath("envs\\");
    xPath += xEnvironment;
    xPath += "\\";
    xPath += xMission;
    xPath += Project_GetPlatformFileSuffix();
    rxPath = xPath;
    if (puEnvironmentHash)
        *puEnvironmentHash = pxLevel->GetEnvironmentHash();
    return true;
}

u32 Talmor_LevelList::GetNumCampaignLevels(bool bCoop)
{
    return *CampaignList(bCoop).puSize;
}

// The index is a place in the sorted list, so it may change at the next Rebuild; -1 means the
// level is not on the list.
int Talmor_LevelList::GetCampaignLevelIndex(u32 uMissionHash, bool bCoop)
{
    return IndexOf(CampaignList(bCoop), uMissionHash);
}

u32 Talmor_LevelList::GetCampaignLevelHash(u32 uIndex, bool bCoop)
{
    return HashAt(CampaignList(bCoop), uIndex);
}

// A game type above 3 counts as having no levels, while one below 0 gives the size of the
// all-co-op list.
u32 Talmor_LevelList::GetNumLevels(int iGameType)
{
    if (iGameType > 3)
    {
        KELTO_ASSERT(false, "Invalid game type selected in the filter");
        return 0;
    }
    return *GameTypeList(iGameType).puSize;
}

int Talmor_LevelList::GetLevelIndex(u32 uMissionHash, int iGameType)
{
    return IndexOf(GameTypeList(iGameType), uMissionHash);
}

u32 Talmor_LevelList::GetLevelHash(u32 uIndex, int iGameType)
{
    return HashAt(GameTypeList(iGameType), uIndex);
}
