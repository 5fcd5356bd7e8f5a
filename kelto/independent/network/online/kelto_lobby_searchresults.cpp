/*
 * Keeps one program-wide list of search results and a parallel table of 16-bit indices, and serves
 * lookups either directly or through that table. AllocateSearchResults must run before results can
 * be stored; the platform side then fills slots and sets the count, and sorting reorders only the
 * index table. An accepted invitation uses the same list as a single result. Server IDs and result
 * actions are passed on to the platform lobby instance when there is one.
 */
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"

#include <cstdlib>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_lobbysystem_internal.h"

namespace
{
struct State
{
    Kelto_Lobby_SearchResult* pxResults = nullptr;
    u16* pusSortedIndices = nullptr;
    u32 uNumResults = 0;
    bool bInvitationPending = false;
    // Not cleared by FreeSearchResults, so a comparator set once still applies after the arrays
    // are allocated again.
    Kelto_Lobby_SearchSortComparator pfnComparator = nullptr;
};
State s;

// qsort passes no context to its callback, so the results and the comparator are reached through
// s. The elements are indices, not results, and a return of 0 treats the pair as equal, whose
// relative order qsort leaves unspecified.
int CompareEntries(const void* pData1, const void* pData2)
{
    if (!s.pfnComparator)
        return 0;
    KELTO_ASSERT(pData1 && pData2, "Null pointer from sort, should be impossible");
    if (!pData1 || !pData2)
        return 0;
    const u16 usIndex1 = *static_cast<const u16*>(pData1);
    const u16 usIndex2 = *static_cast<const u16*>(pData2);
    const bool bInRange = (usIndex1 < s.uNumResults) && (usIndex2 < s.uNumResults);
    KELTO_ASSERT(bInRange, "Listentry out of range for sort");
    if (!bInRange)
        return 0;
    return s.pfnComparator(&s.pxResults[usIndex1], &s.pxResults[usIndex2]);
}
} // namespace

void Kelto_Lobby_System::AllocateSearchResults()
{
    // Makes repeated calls harmless to memory: the old arrays are released first, which also
    // clears the count and the pending invitation.
    FreeSearchResults();
    s.pxResults = new Kelto_Lobby_SearchResult[KELTO_LOBBY_MAX_SEARCH_RESULTS];
    s.pusSortedIndices = new u16[KELTO_LOBBY_MAX_SEARCH_RESULTS];
    s.uNumResults = 0;
    ResetSortOrder();
}

void Kelto_Lobby_System::FreeSearchResults()
{
    delete[] s.pxResults;
    delete[] s.pusSortedIndices;
    s.pxResults = nullptr;
    s.pusSortedIndices = nullptr;
    s.uNumResults = 0;
    s.bInvitationPending = false;
}

u32 Kelto_Lobby_System::GetNumSearchResults() { return s.uNumResults; }

void Kelto_Lobby_System::SetNumSearchResults(u32 uNum)
{
    KELTO_ASSERT(uNum <= KELTO_LOBBY_MAX_SEARCH_RESULTS, "too many search results");
    // The count never exceeds the array: 120 is stored as 100, and any number becomes 0 while no
    // array is allocated.
    s.uNumResults = s.pxResults ? (uNum < KELTO_LOBBY_MAX_SEARCH_RESULTS ? uNum : KELTO_LOBBY_MAX_SEARCH_RESULTS) : 0;
}

Kelto_Lobby_SearchResult* Kelto_Lobby_System::GetWritableSearchResult(u32 uIndex)
{
    // Bounded by the capacity and not by the count, so a slot can be filled before
    // SetNumSearchResults makes it visible to readers.
    return s.pxResults && uIndex < KELTO_LOBBY_MAX_SEARCH_RESULTS ? &s.pxResults[uIndex] : nullptr;
}

const Kelto_Lobby_SearchResult* Kelto_Lobby_System::GetSearchResult(u32 uIndex, bool bSorted)
{
    if (!s.pxResults)
        return nullptr;
    // Once the array exists, a bad index falls back to slot 0 instead of null, so a non-null
    // return does not prove that the index was valid.
    if (bSorted && !GetSortedIndex(uIndex))
        uIndex = 0;
    KELTO_ASSERT(uIndex < s.uNumResults, "invalid index");
    if (uIndex >= s.uNumResults)
        uIndex = 0;
    return &s.pxResults[uIndex];
}

bool Kelto_Lobby_System::GetSortedIndex(u32& uIndex)
{
    KELTO_ASSERT(s.pfnComparator, "No sort comparitor, index will be unsorted");
    if (!s.pfnComparator || !s.pusSortedIndices)
        return false;
    KELTO_ASSERT(uIndex < s.uNumResults, "Sorted search results index out of range");
    if (uIndex >= s.uNumResults)
        return false;
    uIndex = s.pusSortedIndices[uIndex];
    return true;
}

void Kelto_Lobby_System::SetSortComparator(Kelto_Lobby_SearchSortComparator pfn) { s.pfnComparator = pfn; }

void Kelto_Lobby_System::ResetSortOrder()
{
    for (u32 u = 0; s.pusSortedIndices && u < KELTO_LOBBY_MAX_SEARCH_RESULTS; ++u)
        s.pusSortedIndices[u] = static_cast<u16>(u);
}

void Kelto_Lobby_System::ResortSearchResults()
{
    KELTO_ASSERT(s.pfnComparator, "No sort comparitor, can't resort");
    if (!s.pfnComparator || !s.pusSortedIndices)
        return;
    // The sort must start from the identity order, because it touches only the first uNumResults
    // entries. If five results had sorted to 3, 0, 4, 1, 2 and the count then fell to two, the
    // leading entries 3 and 0 would include an index past the new count.
    ResetSortOrder();
    std::qsort(s.pusSortedIndices, s.uNumResults, sizeof(u16), &CompareEntries);
}

void Kelto_Lobby_System::SetInvitationResult(const Kelto_Lobby_SearchResult& xResult)
{
    CancelSearch();
    KELTO_ASSERT(IsInitialised(), "calling code must hang on to the data until lobby system is ready");
    if (!IsInitialised())
        return;
    s.bInvitationPending = true;
    KELTO_ASSERT(s.pxResults, "lobby system initialised but search results not allocated");
    if (!s.pxResults)
        return;
    // The invitation replaces the search results and becomes the sole entry, at index 0.
    SetNumSearchResults(1);
    s.pxResults[0] = xResult;
}

bool Kelto_Lobby_System::IsInvitationPending() { return s.bInvitationPending; }
void Kelto_Lobby_System::SetInvitationPending(bool bPending) { s.bInvitationPending = bPending; }
bool Kelto_Lobby_System::HasSortComparator() { return s.pfnComparator != nullptr; }

u64 Kelto_Lobby_System::GetServerID(const Kelto_Lobby_SearchResult& xResult)
{
    Kelto_LobbyAPI* pxAPI = Kelto_LobbyAPI::GetInstance();
    return pxAPI ? pxAPI->GetServerID(xResult) : 0;
}

u64 Kelto_Lobby_System::GetLocalServerID()
{
    Kelto_LobbyAPI* pxAPI = Kelto_LobbyAPI::GetInstance();
    return pxAPI ? pxAPI->GetOwnServerID() : 0;
}

void Kelto_Lobby_System::DoSearchResultAction(const Kelto_Lobby_SearchResult& xResult)
{
    if (Kelto_LobbyAPI* pxAPI = Kelto_LobbyAPI::GetInstance())
        pxAPI->DoSearchResultAction(xResult);
}

void Kelto_LobbySystem_RegisterSearchConsoleItems()
{
    static_assert(sizeof(u32) == sizeof(unsigned), "the console mirrors the count in place");
    // The console is given the address of the live count, not a copy, so both types must have the
    // same size. The variable is made read-only because the count has to stay in step with the
    // array.
    Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_UInt(
        u"Network.Lobby.NumSearchResults", reinterpret_cast<unsigned*>(&s.uNumResults), 0, KELTO_LOBBY_MAX_SEARCH_RESULTS);
    if (pxVar)
        pxVar->SetReadOnly();
    pxVar = Kelto_CommandConsole::AddVar_Bool(u"Network.Lobby.InvitePending", &s.bInvitationPending);
    if (pxVar)
        pxVar->SetReadOnly();
}
