// The platform client's searches (game servers through the server browser,
// platform lobbies with chosen data), the invite list, the overlay, the client's
// console commands and the check for the platform's client program.

#include "kelto/pc/network/steamworks/kelto_pc_steamworkssearch.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkslobby.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"

namespace
{

// Compared in UpdateSearchTimeout with the difference of two GetRealTime readings; a search
// exactly 20 old still runs, and one past that is ended.
const f32 kfSearchTimeout = 20.0f;
// Read from each found lobby whose data arrives, on top of the keys that the caller of
// SearchForLobbies chose.
const char* const kszHostNameKey = "HostName";
const char* const kszHostIDKey = "HostID";

// Receives the server browser's answers for SearchForServers. The one static instance outlives the
// requests that are handed its address, and its methods work on the search state below, so they
// check that state before they store anything.
class ServerListResponse final : public Kelto_PC_SteamServerListResponse
{
public:
    void ServerResponded(Kelto_PC_SteamServerListRequest xRequest, s32 iServer) override;
    void ServerFailedToRespond(Kelto_PC_SteamServerListRequest, s32) override {}
    void RefreshComplete(Kelto_PC_SteamServerListRequest xRequest, s32 iResponse) override;
};

// Kind of the search whose results are held. It stays set once the search has finished, so the
// result getters can tell servers from lobbies, and ClearSearch puts it back to NONE.
KELTO_PC_STEAMWORKS_SEARCH_TYPE s_eSearchType = KELTO_PC_STEAMWORKS_SEARCH_TYPE_NONE;
// True while answers are awaited. The result getters give nothing during that time, because the
// arrays are still being filled.
bool s_bSearchInProgress = false;
f32 s_fSearchStartTime = 0.0f;
// The open server list request, or 0 for none. Code that releases it must also zero it, or a later
// ClearSearch would release it a second time.
Kelto_PC_SteamServerListRequest s_xServerListRequest = 0;
// Shared by both kinds of search: the number of filled entries at the front of s_pxServers or
// s_pxLobbies, at most 512.
u32 s_uNumResults = 0;
std::unique_ptr<Kelto_PC_SteamworksServerInfo[]> s_pxServers;
std::unique_ptr<Kelto_PC_SteamworksLobbyInfo[]> s_pxLobbies;
// Own copies of the caller's data keys, because OnLobbyDataUpdate reads them after
// SearchForLobbies has returned and the caller's strings may be gone.
std::vector<std::string> s_asDataKeys;
ServerListResponse s_xServerListResponse;
Kelto_PC_SteamworksInviteList s_xInvites;
bool s_bSteamProcessCheck = true;

Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyMatchList> s_xLobbyMatchList(&Kelto_PC_Steamworks::OnLobbyMatchList);

// Null text is copied as empty. The text goes through "%s" instead of being the format itself, so
// percent signs in a server name are copied as they are. A 32-byte buffer keeps at most 31
// characters and the terminator.
void CopyText(char* szOut, std::size_t uSize, const char* szIn)
{
    // Cut to the buffer; a failed format leaves it empty.
    if (uSize > 0 && std::snprintf(szOut, uSize, "%s", szIn ? szIn : "") < 0)
        szOut[0] = 0;
}

void ReportSearching()
{
    KELTO_ASSERT(false, "A search is being conducted, please wait for it to finish");
}

// The common start of both searches; false when the search must not start.
bool StartSearch(bool bServers)
{
    if (!Kelto_PC_Steamworks::IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return false;
    }
    // Refused instead of restarted, since the ClearSearch below would throw away what the running
    // search has gathered.
    if (s_bSearchInProgress)
    {
        KELTO_ASSERT(false, "A search is already being conducted, please wait for it to finish before starting a new search");
        return false;
    }
    KELTO_ASSERT(s_eSearchType == KELTO_PC_STEAMWORKS_SEARCH_TYPE_NONE,
                 "Search type not reset, did you forget to call 'ClearSearch()'?");
    if (bServers && s_pxServers)
    {
        KELTO_ASSERT(false, "server list is not null?");
        Kelto_PC_Steamworks::ClearSearch();
    }
    if (!bServers && s_pxLobbies)
    {
        KELTO_ASSERT(false, "Lobby list is not null?");
        Kelto_PC_Steamworks::ClearSearch();
    }
    Kelto_PC_SteamLibrary& rxLibrary = Kelto_PC_SteamAPI();
    const bool bHaveAPIs = bServers ? (rxLibrary.SteamMatchmakingServers() && rxLibrary.SteamUtils())
                                    : rxLibrary.SteamMatchmaking() != nullptr;
    // Both callers use these interfaces without a check of their own, so a missing one has to stop
    // the search here. The test comes before the last ClearSearch, so a start that fails here
    // leaves results of the other kind readable.
    if (!bHaveAPIs)
    {
        KELTO_ASSERT(false, "Missing steam API objects, cannot begin server search");
        return false;
    }
    // Results of the other kind would be read as this search's.
    Kelto_PC_Steamworks::ClearSearch();
    return true;
}

// Ends the lobby search once each kept lobby has its data. One lobby still waiting keeps it
// running: with 3 results and 2 answered, the loop returns at the third.
void FinishLobbySearchIfComplete()
{
    for (u32 u = 0; u < s_uNumResults; ++u)
        if (!s_pxLobbies[u].m_bDataReceived)
            return;
    s_bSearchInProgress = false;
}

void ServerListResponse::ServerResponded(Kelto_PC_SteamServerListRequest xRequest, s32 iServer)
{
    // Answers that come after a time-out or ClearSearch are dropped here, as are servers past the
    // 512th, for which the array has no room.
    if (!s_bSearchInProgress || !s_pxServers || s_uNumResults >= uKELTO_PC_STEAMWORKS_MAX_SEARCH_RESULTS)
        return;
    Kelto_PC_SteamMatchmakingServersAPI* pxServers = Kelto_PC_SteamAPI().SteamMatchmakingServers();
    const Kelto_PC_SteamServerDetails* pxDetails = pxServers ? pxServers->GetServerDetails(xRequest, iServer) : nullptr;
    if (!pxDetails)
        return;
    // The slot is taken only once the details are known, so a server without details leaves no gap
    // in the results.
    Kelto_PC_SteamworksServerInfo& rxInfo = s_pxServers[s_uNumResults++];
    rxInfo.m_uSteamID = pxDetails->m_uSteamID;
    rxInfo.m_uIPv4 = pxDetails->m_uIPv4;
    rxInfo.m_usConnectionPort = pxDetails->m_usConnectionPort;
    rxInfo.m_ucPlayers = (u8)pxDetails->m_iPlayers;
    rxInfo.m_ucMaxPlayers = (u8)pxDetails->m_iMaxPlayers;
    rxInfo.m_iPing = pxDetails->m_iPing;
    char szName[sizeof(pxDetails->m_szServerName) + 1];
    CopyText(szName, sizeof(szName), pxDetails->m_szServerName);
    if (szName[0])
        CopyText(rxInfo.m_szName, sizeof(rxInfo.m_szName), szName);
    else
    {
        // A nameless server is shown by its address and port. The first octet sits in the top
        // byte, so shifts of 24, 16, 8 and 0 print the octets in reading order; a top byte of 0xC0
        // prints first, as 192.
        const u32 u = pxDetails->m_uIPv4;
        std::snprintf(rxInfo.m_szName, sizeof(rxInfo.m_szName), "%u.%u.%u.%u:%i", (u >> 24) & 0xFF, (u >> 16) & 0xFF,
                      (u >> 8) & 0xFF, u & 0xFF, (s32)pxDetails->m_usConnectionPort);
    }
    char szMap[sizeof(pxDetails->m_szMap) + 1];
    CopyText(szMap, sizeof(szMap), pxDetails->m_szMap);
    CopyText(rxInfo.m_szMap, sizeof(rxInfo.m_szMap), szMap);
    // One byte longer than the source field, so tags that fill the field to its last byte still
    // end in a terminator. CopyText then cuts them to the 128 bytes of the result.
    char szTags[sizeof(pxDetails->m_szTags) + 1];
    std::memcpy(szTags, pxDetails->m_szTags, sizeof(pxDetails->m_szTags));
    szTags[sizeof(szTags) - 1] = '\0';
    CopyText(rxInfo.m_szTags, sizeof(rxInfo.m_szTags), szTags);
}

void ServerListResponse::RefreshComplete(Kelto_PC_SteamServerListRequest xRequest, s32)
{
    if (!s_bSearchInProgress)
        return;
    s_bSearchInProgress = false;
    KELTO_ASSERT(xRequest == s_xServerListRequest, "unexpected callback");
    if (xRequest != s_xServerListRequest)
        return;
    // ServerResponded has copied the details out by now, so the results outlive the request.
    // Zeroing the handle afterwards keeps ClearSearch from releasing it again.
    if (Kelto_PC_SteamMatchmakingServersAPI* pxServers = Kelto_PC_SteamAPI().SteamMatchmakingServers())
        pxServers->ReleaseRequest(xRequest);
    s_xServerListRequest = 0;
}

bool StatusCommand(bool bHelp)
{
    if (!bHelp && Kelto_PC_Steamworks::IsClientInitialised())
        Kelto_CommandConsole::Printf_Wide(u"Steamworks client is initialised\n");
    return true;
}

// Shared by the Enable and Disable commands, which fix bEnable. A help request returns before
// voice is touched, and without an initialised client the console is told why nothing happens.
bool VoiceCommand(bool bHelp, bool bEnable)
{
    if (bHelp)
        return true;
    if (!Kelto_PC_Steamworks::IsClientInitialised())
    {
        Kelto_CommandConsole::Printf_Wide(u"Steamworks client is not initialised\n");
        return true;
    }
    if (bEnable)
        Kelto_PC_SteamworksClient::StartVoice();
    else
        Kelto_PC_SteamworksClient::StopVoice();
    return true;
}

// Without an initialised client this prints nothing at all, which differs from the 0 printed when
// voice is off.
bool VoiceIsEnabledCommand(bool bHelp)
{
    if (!bHelp && Kelto_PC_Steamworks::IsClientInitialised())
        Kelto_CommandConsole::Printf_Wide(Kelto_PC_SteamworksClient::IsVoiceEnabled() ? u"1" : u"0");
    return true;
}

} // namespace

// The hash is taken from the stored key, after the cut, so key and hash agree: a 40-character key
// is kept and hashed as its first 31 characters. A lookup by the hash of the full key would miss
// it.
void Kelto_PC_SteamworksLobbyData::SetKey(const char* szKey)
{
    CopyText(m_szKey, sizeof(m_szKey), szKey);
    m_uKeyHash = Kelto_GetHashID(m_szKey);
}

void Kelto_PC_SteamworksLobbyData::SetValue(const char* szValue)
{
    CopyText(m_szValue, sizeof(m_szValue), szValue);
}

// A lobby already on the list keeps its place, so a repeated invite does not make it newer.
// Otherwise the next slot is used, wrapping at 12: m_uNewest starts at 11, so the first invite
// lands in slot 0, and the thirteenth different lobby lands there again and replaces the oldest.
void Kelto_PC_SteamworksInviteList::Add(u64 uLobbySteamID)
{
    if (Contains(uLobbySteamID))
        return;
    m_uNewest = (m_uNewest + 1) % kuCapacity;
    if (m_uCount == kuCapacity)
        Kelto_DebugPrintf("Overwriting 0x%016llx on invite list\n", (unsigned long long)m_auIDs[m_uNewest]);
    else
        ++m_uCount;
    Kelto_DebugPrintf("Adding 0x%016llx to invite list\n", (unsigned long long)uLobbySteamID);
    m_auIDs[m_uNewest] = uLobbySteamID;
}

// Walks back from the newest over the filled slots only, so the zeros in unused slots cannot
// match. The capacity is added before u is taken off to keep the unsigned index from wrapping
// below zero: newest 1 and u 3 give (1 + 12 - 3) % 12 = 10.
bool Kelto_PC_SteamworksInviteList::Contains(u64 uLobbySteamID) const
{
    for (u32 u = 0; u < m_uCount; ++u)
        if (m_auIDs[(m_uNewest + kuCapacity - u) % kuCapacity] == uLobbySteamID)
            return true;
    return false;
}

// Prints the newest first while the numbers count down to the oldest: of 5 invites, the first line
// is Invite 4 and the last is Invite 0.
void Kelto_PC_SteamworksInviteList::Dump() const
{
    Kelto_DebugPrintf("List contains %d invites(s)\n", (s32)m_uCount);
    for (u32 u = 0; u < m_uCount; ++u)
        Kelto_DebugPrintf("Invite %d: 0x%016llx\n", (s32)(m_uCount - 1 - u),
                          (unsigned long long)m_auIDs[(m_uNewest + kuCapacity - u) % kuCapacity]);
}

void Kelto_PC_SteamworksInviteList::Clear()
{
    *this = Kelto_PC_SteamworksInviteList();
}

// Kind 0 asks the local network and ignores the filters; kind 1 asks the internet with the filters
// as key and value pairs. The call returns without results: ServerResponded adds servers one at a
// time, RefreshComplete ends the search, and the caller polls IsSearchComplete.
void Kelto_PC_Steamworks::SearchForServers(s32 iKind, const Kelto_PC_SteamworksLobbyData* pxFilters, u32 uNumFilters)
{
    if (!StartSearch(true))
        return;
    Kelto_PC_SteamLibrary& rxLibrary = Kelto_PC_SteamAPI();
    Kelto_PC_SteamMatchmakingServersAPI* pxServers = rxLibrary.SteamMatchmakingServers();
    const u32 uAppID = rxLibrary.SteamUtils()->GetAppID();
    s_fSearchStartTime = Kelto_Timers::GetRealTime();
    s_bSearchInProgress = true;
    s_eSearchType = KELTO_PC_STEAMWORKS_SEARCH_TYPE_SERVERS;
    KELTO_ASSERT(!s_xServerListRequest, "already searching?");
    if (iKind == 0)
        s_xServerListRequest = pxServers->RequestLANServerList(uAppID, &s_xServerListResponse);
    else if (iKind == 1)
    {
        const u32 uMaxFilters = uKELTO_PC_STEAMWORKS_MAX_SERVER_FILTERS;
        KELTO_ASSERT(uNumFilters < uMaxFilters, "server searching can only take up to 16 filters");
        // One entry more than the filter limit, so the gamedir pair always has room: 16 filters
        // fill entries 0 to 15 and gamedir takes entry 16.
        Kelto_PC_SteamKeyValuePair axPairs[uKELTO_PC_STEAMWORKS_MAX_SERVER_FILTERS + 1] = {};
        u32 uNumPairs = 0;
        for (u32 u = 0; u < uNumFilters && u < uMaxFilters && pxFilters; ++u, ++uNumPairs)
        {
            CopyText(axPairs[uNumPairs].m_szKey, sizeof(axPairs[uNumPairs].m_szKey), pxFilters[u].m_szKey);
            CopyText(axPairs[uNumPairs].m_szValue, sizeof(axPairs[uNumPairs].m_szValue), pxFilters[u].m_szValue);
        }
        // This is the directory name the game server passes to GameServer_Init and
        // SetBasicServerData. The names have to stay equal, or the internet search no longer
        // matches the game's own servers.
        CopyText(axPairs[uNumPairs].m_szKey, sizeof(axPairs[uNumPairs].m_szKey), "gamedir");
        CopyText(axPairs[uNumPairs].m_szValue, sizeof(axPairs[uNumPairs].m_szValue), "talmor");
        ++uNumPairs;
        s_xServerListRequest = pxServers->RequestInternetServerList(uAppID, axPairs, uNumPairs, &s_xServerListResponse);
    }
    // ServerResponded drops its answers while this array is null, so it has to exist before the
    // callbacks next run.
    s_pxServers = std::make_unique<Kelto_PC_SteamworksServerInfo[]>(uKELTO_PC_STEAMWORKS_MAX_SEARCH_RESULTS);
    s_uNumResults = 0;
}

// The answer comes in two steps. OnLobbyMatchList takes the lobby IDs and asks for the data of
// each, then OnLobbyDataUpdate stores that data until no kept lobby is left waiting.
void Kelto_PC_Steamworks::SearchForLobbies(const Kelto_PC_SteamworksLobbyFilter* pxFilters, u32 uNumFilters,
                                           const char* const* pszDataKeys, u32 uNumDataKeys, s32 iSlotsWanted)
{
    if (!StartSearch(false))
        return;
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Kelto_PC_SteamAPI().SteamMatchmaking();
    s_pxLobbies = std::make_unique<Kelto_PC_SteamworksLobbyInfo[]>(uKELTO_PC_STEAMWORKS_MAX_SEARCH_RESULTS);
    s_uNumResults = 0;
    s_asDataKeys.clear();
    // Null keys are skipped, which shifts the entries after them: keys A, null, B store B as the
    // second entry. Find entries in m_axData by key or hash, not by the position in pszDataKeys.
    for (u32 u = 0; u < uNumDataKeys && pszDataKeys; ++u)
        if (pszDataKeys[u])
            s_asDataKeys.push_back(pszDataKeys[u]);
    for (u32 u = 0; u < uNumFilters && pxFilters; ++u)
    {
        // The starting value is also the fallback: an operator outside the enum is reported below
        // and then compared as EQUAL.
        s32 iComparison = KELTO_PC_STEAM_LOBBY_CMP_EQUAL;
        switch (pxFilters[u].m_iOperator)
        {
        case Kelto_PC_SteamworksLobbyFilter::EQUAL:
            break;
        case Kelto_PC_SteamworksLobbyFilter::LESS_OR_EQUAL:
            iComparison = KELTO_PC_STEAM_LOBBY_CMP_EQUAL_OR_LESS;
            break;
        case Kelto_PC_SteamworksLobbyFilter::GREATER_OR_EQUAL:
            iComparison = KELTO_PC_STEAM_LOBBY_CMP_EQUAL_OR_GREATER;
            break;
        case Kelto_PC_SteamworksLobbyFilter::NOT_EQUAL:
            iComparison = KELTO_PC_STEAM_LOBBY_CMP_NOT_EQUAL;
            break;
        default:
            KELTO_ASSERT(false, "Unknown filter operator");
            break;
        }
        // The filter's key may fill all 32 bytes, so the copy has one more for the terminator.
        char szKey[sizeof(pxFilters[u].m_szKey) + 1];
        std::memcpy(szKey, pxFilters[u].m_szKey, sizeof(pxFilters[u].m_szKey));
        szKey[sizeof(szKey) - 1] = '\0';
        pxMatchmaking->AddRequestLobbyListNumericalFilter(szKey, pxFilters[u].m_iValue, iComparison);
    }
    pxMatchmaking->AddRequestLobbyListFilterSlotsAvailable(iSlotsWanted);
    s_fSearchStartTime = Kelto_Timers::GetRealTime();
    s_bSearchInProgress = true;
    s_eSearchType = KELTO_PC_STEAMWORKS_SEARCH_TYPE_LOBBIES;
    // The platform applies the filters added so far to the next RequestLobbyList, so this call has
    // to come after them. Set ties its answer to OnLobbyMatchList.
    s_xLobbyMatchList.Set(pxMatchmaking->RequestLobbyList());
}

// Also true after a time-out, so it does not tell whether the results are complete.
bool Kelto_PC_Steamworks::IsSearchComplete()
{
    KELTO_ASSERT(s_eSearchType != KELTO_PC_STEAMWORKS_SEARCH_TYPE_NONE, "No search is being conducted");
    return !s_bSearchInProgress;
}

u32 Kelto_PC_Steamworks::GetNumSearchResults()
{
    if (s_bSearchInProgress)
    {
        ReportSearching();
        return 0;
    }
    return s_uNumResults;
}

// The kind is checked because s_uNumResults may be counting lobbies. The pointer leads into
// s_pxServers and dies with ClearSearch or the start of another search, so copy what has to last
// longer. An index past the results gives null.
const Kelto_PC_SteamworksServerInfo* Kelto_PC_Steamworks::GetServerSearchResult(u32 uIndex)
{
    if (s_bSearchInProgress)
    {
        ReportSearching();
        return nullptr;
    }
    if (s_eSearchType != KELTO_PC_STEAMWORKS_SEARCH_TYPE_SERVERS || !s_pxServers)
    {
        KELTO_ASSERT(false, "No server search has been conducted");
        return nullptr;
    }
    return uIndex < s_uNumResults ? &s_pxServers[uIndex] : nullptr;
}

// The pointer lives as long as s_pxLobbies, as with server results. After a time-out some entries
// may still have m_bDataReceived false, with no host name or data, so check that flag first.
const Kelto_PC_SteamworksLobbyInfo* Kelto_PC_Steamworks::GetLobbySearchResult(u32 uIndex)
{
    if (s_bSearchInProgress)
    {
        ReportSearching();
        return nullptr;
    }
    if (s_eSearchType != KELTO_PC_STEAMWORKS_SEARCH_TYPE_LOBBIES || !s_pxLobbies)
    {
        KELTO_ASSERT(false, "No lobby search has been conducted");
        return nullptr;
    }
    return uIndex < s_uNumResults ? &s_pxLobbies[uIndex] : nullptr;
}

KELTO_PC_STEAMWORKS_SEARCH_TYPE Kelto_PC_Steamworks::GetSearchType()
{
    return s_eSearchType;
}

// The progress flag goes down before the request is released, so an answer that arrives meanwhile
// is ignored by ServerListResponse. A call with nothing held changes nothing.
void Kelto_PC_Steamworks::ClearSearch()
{
    s_pxServers.reset();
    s_pxLobbies.reset();
    s_asDataKeys.clear();
    s_uNumResults = 0;
    s_bSearchInProgress = false;
    s_eSearchType = KELTO_PC_STEAMWORKS_SEARCH_TYPE_NONE;
    // A request still open would answer into the next search.
    if (s_xServerListRequest)
        if (Kelto_PC_SteamMatchmakingServersAPI* pxServers = Kelto_PC_SteamAPI().SteamMatchmakingServers())
            pxServers->ReleaseRequest(s_xServerListRequest);
    s_xServerListRequest = 0;
}

// Has to be called regularly while a search runs, since a search whose answers stop coming has no
// other end of its own. The kind, count and arrays are kept, so what was found up to then stays
// readable.
void Kelto_PC_Steamworks::UpdateSearchTimeout()
{
    if (!s_bSearchInProgress || Kelto_Timers::GetRealTime() - s_fSearchStartTime <= kfSearchTimeout)
        return;
    s_bSearchInProgress = false;
    if (s_eSearchType == KELTO_PC_STEAMWORKS_SEARCH_TYPE_SERVERS && s_xServerListRequest)
    {
        if (Kelto_PC_SteamMatchmakingServersAPI* pxServers = Kelto_PC_SteamAPI().SteamMatchmakingServers())
            pxServers->ReleaseRequest(s_xServerListRequest);
        s_xServerListRequest = 0;
    }
}

bool Kelto_PC_Steamworks::IsInvited(u64 uLobbySteamID)
{
    return s_xInvites.Contains(uLobbySteamID);
}

Kelto_PC_SteamworksInviteList& Kelto_PC_Steamworks::GetInviteList()
{
    return s_xInvites;
}

void Kelto_PC_Steamworks::ActivateOverlay(s32 iKind)
{
    if (!IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return;
    }
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    Kelto_PC_SteamUtilsAPI* pxUtils = Kelto_PC_SteamAPI().SteamUtils();
    if (!pxFriends || !pxUtils)
        return;
    // Indexed by iKind: 0 opens Friends and 3 opens Settings. Kind 4 opens the store page of this
    // application, and other values do nothing.
    static const char* const s_aszDialogs[] = {"Friends", "Community", "Players", "Settings"};
    if (iKind >= 0 && iKind < 4)
        pxFriends->ActivateGameOverlay(s_aszDialogs[iKind]);
    else if (iKind == 4)
        pxFriends->ActivateGameOverlayToStore(pxUtils->GetAppID());
}

void Kelto_PC_Steamworks::ActivateOverlayToUser(u64 uSteamID, bool bChat)
{
    if (!IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return;
    }
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    // "chat" opens a conversation with the user, "steamid" the user's profile.
    if (pxFriends && Kelto_PC_SteamAPI().SteamUtils())
        pxFriends->ActivateGameOverlayToUser(bChat ? "chat" : "steamid", uSteamID);
}

void Kelto_PC_Steamworks::ActivateOverlayToWebPage(const char* szAddress)
{
    if (!IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return;
    }
    Kelto_PC_SteamFriendsAPI* pxFriends = Kelto_PC_SteamAPI().SteamFriends();
    if (pxFriends && Kelto_PC_SteamAPI().SteamUtils())
        pxFriends->ActivateGameOverlayToWebPage(szAddress ? szAddress : "");
}

void Kelto_PC_Steamworks::RegisterConsoleCommands()
{
    if (!IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return;
    }
    Kelto_CommandConsole::AddCmd_Void(u"Network.Steam.Status", &StatusCommand);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Steam.Voice.Enable", [](bool bHelp) { return VoiceCommand(bHelp, true); });
    Kelto_CommandConsole::AddCmd_Void(u"Network.Steam.Voice.Disable",
                                      [](bool bHelp) { return VoiceCommand(bHelp, false); });
    Kelto_CommandConsole::AddCmd_Void(u"Network.Steam.Voice.IsEnabled", &VoiceIsEnabledCommand);
    Kelto_PC_SteamworksClient::RegisterConsoleVars();
}

bool Kelto_PC_Steamworks::IsSteamProcessRunning()
{
    if (!s_bSteamProcessCheck)
        return false;
    DIR* pxProc = opendir("/proc");
    if (!pxProc)
        return false;
    bool bFound = false;
    while (dirent* pxEntry = readdir(pxProc))
    {
        // Process directories are named by process number, which does not start with 0, so this
        // skips entries such as "self" without opening them.
        if (pxEntry->d_name[0] < '1' || pxEntry->d_name[0] > '9')
            continue;
        // A process may end between readdir and this open. The read then fails and the loop goes
        // on to the next entry.
        std::ifstream xComm(std::string("/proc/") + pxEntry->d_name + "/comm");
        std::string sName;
        if (std::getline(xComm, sName) && strcasecmp(sName.c_str(), "steam") == 0)
        {
            // Leaves by break and not by return, so that closedir below still runs.
            bFound = true;
            break;
        }
    }
    closedir(pxProc);
    return bFound;
}

void Kelto_PC_Steamworks::SetSteamProcessCheck(bool bOn)
{
    s_bSteamProcessCheck = bOn;
}

void Kelto_PC_Steamworks::OnLobbyMatchList(Kelto_PC_SteamLobbyMatchList* pxNotice)
{
    // Without a lobby array there is nothing to fill, so an answer that comes after ClearSearch is
    // dropped.
    if (!s_pxLobbies || !pxNotice)
        return;
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Kelto_PC_SteamAPI().SteamMatchmaking();
    const u32 uFound = pxNotice->m_uLobbiesMatching < uKELTO_PC_STEAMWORKS_MAX_SEARCH_RESULTS
                           ? pxNotice->m_uLobbiesMatching
                           : uKELTO_PC_STEAMWORKS_MAX_SEARCH_RESULTS;
    // Counts separately from u because own lobbies are left out: of 3 found with the second one
    // owned, lobbies 0 and 2 end up in slots 0 and 1.
    u32 uKept = 0;
    for (u32 u = 0; u < uFound && pxMatchmaking; ++u)
    {
        const u64 uLobby = pxMatchmaking->GetLobbyByIndex((s32)u);
        // Reset first, as the slot may still hold the ID of an own lobby that was passed over.
        s_pxLobbies[uKept] = Kelto_PC_SteamworksLobbyInfo();
        s_pxLobbies[uKept].m_uLobbySteamID = uLobby;
        // This user's own lobby is no result; its slot is reused.
        const Kelto_PC_SteamworksLobby* pxOwn = Kelto_PC_SteamworksLobby::FindLobbyBySteamID(uLobby);
        if (pxOwn && pxOwn->IsOwner())
            continue;
        pxMatchmaking->RequestLobbyData(uLobby);
        ++uKept;
    }
    s_uNumResults = uKept;
    // No lobby was asked for data, so no update would come to end the search.
    if (uKept == 0)
        s_bSearchInProgress = false;
}

void Kelto_PC_Steamworks::OnLobbyDataUpdate(Kelto_PC_SteamLobbyDataUpdate* pxNotice)
{
    if (!pxNotice)
        return;
    if (!s_bSearchInProgress)
    {
        // The platform puts the lobby's ID in both fields when the lobby's own data changed, and a
        // member's ID in the second when that member's data did. Outside a search, the first case
        // refreshes a lobby this client is in.
        if (pxNotice->m_uLobbySteamID == pxNotice->m_uMemberSteamID)
        {
            Kelto_PC_SteamworksLobby* pxLobby = Kelto_PC_SteamworksLobby::FindLobbyBySteamID(pxNotice->m_uLobbySteamID);
            if (pxLobby)
                pxLobby->ReadAllData();
        }
        KELTO_ASSERT(pxNotice->m_uLobbySteamID == pxNotice->m_uMemberSteamID, "unhandled lobby member update");
        return;
    }
    Kelto_PC_SteamworksLobbyInfo* pxInfo = nullptr;
    for (u32 u = 0; u < s_uNumResults && s_pxLobbies && !pxInfo; ++u)
        if (s_pxLobbies[u].m_uLobbySteamID == pxNotice->m_uLobbySteamID)
            pxInfo = &s_pxLobbies[u];
    if (!pxInfo)
    {
        s_bSearchInProgress = false;
        return;
    }
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Kelto_PC_SteamAPI().SteamMatchmaking();
    // Turns a missing interface or value into empty text, so the code below can read the result
    // without a null check.
    auto Value = [&](const char* szKey) -> const char* {
        const char* szValue = pxMatchmaking ? pxMatchmaking->GetLobbyData(pxInfo->m_uLobbySteamID, szKey) : nullptr;
        return szValue ? szValue : "";
    };
    pxInfo->m_bDataReceived = true;
    // A key the lobby does not have is still stored, with an empty value, so it shows as an empty
    // entry and not as a missing one.
    for (const std::string& rsKey : s_asDataKeys)
    {
        Kelto_PC_SteamworksLobbyData xData;
        xData.SetKey(rsKey.c_str());
        xData.SetValue(Value(rsKey.c_str()));
        pxInfo->m_axData.push_back(xData);
    }
    Kelto_StringUtil::UTF8ToWide(Value(kszHostNameKey), pxInfo->m_wszHostName, 64);
    // The host's ID travels as text. It is used only if the text is not empty, reads as a number
    // and forms a valid ID; otherwise the host is 0.
    u64 uHost = 0;
    const char* szHostID = Value(kszHostIDKey);
    pxInfo->m_uHostSteamID =
        (szHostID[0] && Kelto_StringUtil::GetIntegralValue(szHostID, &uHost, true) && Kelto_PC_SteamIDIsValid(uHost))
            ? uHost
            : 0;
    FinishLobbySearchIfComplete();
}

void Kelto_PC_Steamworks::OnLobbyInvite(Kelto_PC_SteamLobbyInvite* pxNotice)
{
    if (pxNotice)
        s_xInvites.Add(pxNotice->m_uLobbySteamID);
}

// Sent when the user accepts an invite or chooses to join a friend's lobby. A lobby this client
// already holds is ignored; another is only noted in the config as the invite target, and no join
// starts here.
void Kelto_PC_Steamworks::OnGameLobbyJoinRequested(Kelto_PC_SteamGameLobbyJoinRequested* pxNotice)
{
    if (!pxNotice)
        return;
    if (Kelto_PC_SteamworksLobby::FindLobbyBySteamID(pxNotice->m_uLobbySteamID))
        return;
    Kelto_PC_SteamworksConfig::SetLobbyInviteTarget(pxNotice->m_uLobbySteamID);
}
