/*
 * Keeps the lobbies this client has created or joined, each a heap record in s_xLobbies that
 * callers address by handle. Creating or joining only sends a request; the platform's answer
 * arrives later through a call result and moves the record from creating or joining to running or
 * failed. Most operations need a running lobby and go through RunningMatchmaking, which reports
 * and refuses otherwise. Lobby membership drives the client's peer connections: entering adds
 * peers, member notices add or remove them, and DestroyLobby removes those still present before
 * leaving.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworkslobby.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"

namespace
{
typedef Kelto_PC_SteamworksLobby Lobby;
typedef Kelto_List<Kelto_PC_SteamworksLobbyData*> EntryList;

// Owns the records: MakeRecord adds them and DestroyLobby takes them out and deletes them.
Kelto_List<Lobby*> s_xLobbies;
// Handles count up from 1 and are not given out again after a lobby is destroyed, so an old handle
// finds nothing. The value -1 stands for no record.
s32 s_iNextHandle = 1;

// Asks for the interface on each use instead of keeping a pointer. The result can be null, and
// this variant stays silent about it.
Kelto_PC_SteamMatchmakingAPI* Matchmaking()
{
    return Kelto_PC_SteamAPI().SteamMatchmaking();
}

Kelto_PC_SteamMatchmakingAPI* MatchmakingOrReport()
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Matchmaking();
    KELTO_ASSERT(pxMatchmaking, "No steam matchmaking API object");
    return pxMatchmaking;
}

// The matchmaking interface for an operation on a running lobby, or null after the report.
Kelto_PC_SteamMatchmakingAPI* RunningMatchmaking(const Lobby& rxLobby, const char* szNotRunning)
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = MatchmakingOrReport();
    if (!pxMatchmaking)
        return nullptr;
    if (!rxLobby.IsRunning())
    {
        KELTO_ASSERT(false, szNotRunning);
        return nullptr;
    }
    return pxMatchmaking;
}

// Reports and nothing more; callers carry on after a failed write.
void ReportFailedSet(bool bSet)
{
    KELTO_ASSERT(bSet, "Failed to set steam lobby data");
}
} // namespace

// The callback objects are given the record's address, so a lobby must stay where it was
// allocated. The lambdas only unpack the platform's structures and pass the fields to the
// handlers.
Kelto_PC_SteamworksLobby::Kelto_PC_SteamworksLobby()
    : m_xCreatedResult(this, [](Lobby* pxLobby, Kelto_PC_SteamLobbyCreated* pxResult) {
          pxLobby->OnLobbyCreated(pxResult->m_iResult, pxResult->m_uLobbySteamID);
      }),
      m_xEnteredResult(this,
                       [](Lobby* pxLobby, Kelto_PC_SteamLobbyEnter* pxResult) {
                           pxLobby->OnLobbyEntered(pxResult->m_uLobbySteamID, pxResult->m_uPermissions,
                                                   pxResult->m_bLocked, pxResult->m_uEnterResponse);
                       }),
      m_xMemberChangeCallback(this, [](Lobby* pxLobby, Kelto_PC_SteamLobbyChatUpdate* pxNotice) {
          pxLobby->OnLobbyChatUpdate(pxNotice->m_uLobbySteamID, pxNotice->m_uUserChanged, pxNotice->m_uMakingChange,
                                     pxNotice->m_uChatMemberStateChange);
      })
{
    // Notices can arrive from construction on, before the lobby is running, and for other lobbies
    // too. OnLobbyChatUpdate has to filter out both.
    m_xMemberChangeCallback.Register(false);
}

Kelto_PC_SteamworksLobby::~Kelto_PC_SteamworksLobby()
{
    FreeEntries();
    m_xMemberChangeCallback.Unregister();
    // A lobby destroyed while its creation or entry is pending drops the answer.
    if (m_xCreatedResult.GetType() == Kelto_PC_SteamworksCallbackCore::TYPE_CALLRESULT)
        m_xCreatedResult.Unset();
    if (m_xEnteredResult.GetType() == Kelto_PC_SteamworksCallbackCore::TYPE_CALLRESULT)
        m_xEnteredResult.Unset();
}

// The record is listed before any request is made. If a later step fails, it stays in the list
// under its handle until DestroyLobby is called.
Kelto_PC_SteamworksLobby* Kelto_PC_SteamworksLobby::MakeRecord()
{
    Lobby* pxLobby = new (std::nothrow) Lobby;
    if (!pxLobby)
        return nullptr;
    s_xLobbies.AddToList(pxLobby, true);
    pxLobby->m_iHandle = s_iNextHandle++;
    return pxLobby;
}

void Kelto_PC_SteamworksLobby::FreeEntries()
{
    while (m_xEntries.GetCount() > 0)
        delete m_xEntries.RemoveHead();
}

// A handle does not mean that the lobby exists yet: it is also returned when the matchmaking
// interface is missing, and the record then stays idle. Only -1 says that there is nothing to
// destroy.
s32 Kelto_PC_SteamworksLobby::CreateLobby(const EntryList* pxEntries, bool bFriendsOnly, s32 iMaxMembers)
{
    if (!Kelto_PC_Steamworks::IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return -1;
    }
    Lobby* pxLobby = MakeRecord();
    if (!pxLobby)
        return -1;
    if (pxLobby->m_eState != STATE_IDLE)
    {
        KELTO_ASSERT(false, "Lobby should be idle when calling create");
        return pxLobby->m_iHandle;
    }
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = MatchmakingOrReport();
    if (!pxMatchmaking)
        return pxLobby->m_iHandle;
    if (pxEntries)
    {
        for (const Kelto_List_Node<Kelto_PC_SteamworksLobbyData*>* pxNode = pxEntries->GetHead(); pxNode;
             pxNode = pxNode->m_pxNext)
        {
            // Entries are copied, so the caller keeps its own list and may free it after the call.
            // An entry that cannot be allocated is left out and the lobby is still created.
            Kelto_PC_SteamworksLobbyData* pxCopy = new (std::nothrow) Kelto_PC_SteamworksLobbyData(*pxNode->m_xItem);
            if (pxCopy)
                pxLobby->m_xEntries.AddToList(pxCopy, false);
        }
    }
    const s32 iType = bFriendsOnly ? KELTO_PC_STEAM_LOBBY_FRIENDS_ONLY : KELTO_PC_STEAM_LOBBY_PUBLIC;
    // OnLobbyCreated ignores an answer unless the state is STATE_CREATING, so the state has to be
    // set before callbacks are next dispatched.
    pxLobby->m_xCreatedResult.Set(pxMatchmaking->CreateLobby(iType, iMaxMembers));
    pxLobby->m_eState = STATE_CREATING;
    return pxLobby->m_iHandle;
}

// The keys name the data the caller wants to read from the lobby; their values are filled in by
// ReadAllData. A null key array counts as no keys, whatever uCount says.
s32 Kelto_PC_SteamworksLobby::JoinLobby(u64 uLobbySteamID, const Kelto_String* pxKeys, u32 uCount)
{
    if (!Kelto_PC_Steamworks::IsClientInitialised())
    {
        KELTO_ASSERT(false, "Steamworks not initialised");
        return -1;
    }
    Lobby* pxLobby = MakeRecord();
    if (!pxLobby)
        return -1;
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = MatchmakingOrReport();
    if (!pxMatchmaking)
        return pxLobby->m_iHandle;
    for (u32 u = 0; u < uCount && pxKeys; ++u)
    {
        Kelto_PC_SteamworksLobbyData* pxEntry = new (std::nothrow) Kelto_PC_SteamworksLobbyData;
        if (!pxEntry)
            continue;
        pxEntry->SetKey(pxKeys[u].GetString() ? pxKeys[u].GetString() : "");
        pxLobby->m_xEntries.AddToList(pxEntry, true);
    }
    // The ID is known here, unlike in CreateLobby, and is stored before the request because
    // OnLobbyEntered compares the answer with it.
    pxLobby->m_uLobbySteamID = uLobbySteamID;
    pxLobby->m_uEnterResponse = 1;
    pxLobby->m_eState = STATE_JOINING;
    pxLobby->m_xEnteredResult.Set(pxMatchmaking->JoinLobby(uLobbySteamID));
    return pxLobby->m_iHandle;
}

// An unknown handle does nothing, so destroying the same lobby twice has no further effect.
void Kelto_PC_SteamworksLobby::DestroyLobby(s32 iHandle)
{
    Kelto_List_Node<Lobby*>* pxNode = s_xLobbies.GetHead();
    while (pxNode && pxNode->m_xItem->m_iHandle != iHandle)
        pxNode = pxNode->m_pxNext;
    if (!pxNode)
        return;
    Lobby* pxLobby = pxNode->m_xItem;
    // Taken out of the list first, so a lookup made while the peers are being removed no longer
    // finds this lobby.
    s_xLobbies.RemoveNode(pxNode);
    pxLobby->FreeEntries();
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Matchmaking();
    // Only a running lobby has peers to drop and a membership to leave. For a pending request the
    // destructor drops the answer instead.
    if (pxMatchmaking && pxLobby->IsRunning())
    {
        // Members are walked before LeaveLobby, since the platform gives the member list only to a
        // client that is in the lobby.
        const s32 iMembers = pxMatchmaking->GetNumLobbyMembers(pxLobby->m_uLobbySteamID);
        for (s32 i = 0; i < iMembers; ++i)
            Kelto_PC_SteamworksClient::RemovePeerConnection(
                pxMatchmaking->GetLobbyMemberByIndex(pxLobby->m_uLobbySteamID, i), false);
        pxMatchmaking->LeaveLobby(pxLobby->m_uLobbySteamID);
    }
    delete pxLobby;
}

// The pointer is borrowed and ends with DestroyLobby, so callers should keep the handle and look
// it up again.
Kelto_PC_SteamworksLobby* Kelto_PC_SteamworksLobby::FindLobby(s32 iHandle)
{
    for (Kelto_List_Node<Lobby*>* pxNode = s_xLobbies.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_iHandle == iHandle)
            return pxNode->m_xItem;
    return nullptr;
}

Kelto_PC_SteamworksLobby* Kelto_PC_SteamworksLobby::FindLobbyBySteamID(u64 uLobbySteamID)
{
    // GetSteamID gives 0 for a lobby that is not running, so the validity test keeps a search for
    // 0 from matching one.
    for (Kelto_List_Node<Lobby*>* pxNode = s_xLobbies.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->GetSteamID() == uLobbySteamID && Kelto_PC_SteamIDIsValid(uLobbySteamID))
            return pxNode->m_xItem;
    return nullptr;
}

Kelto_PC_SteamworksLobby* Kelto_PC_SteamworksLobby::FindLobbyBySteamID(u32 uLow, u32 uHigh)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // Low 0x00000002 and high 0x01100001 give 0x0110000100000002.
    return FindLobbyBySteamID((u64)uLow | ((u64)uHigh << 32));
}

// Counts records in whatever state they are, failed and pending ones included.
u32 Kelto_PC_SteamworksLobby::GetNumLobbies()
{
    return s_xLobbies.GetCount();
}

u64 Kelto_PC_SteamworksLobby::GetSteamID() const
{
    if (!IsRunning())
    {
        KELTO_ASSERT(false, "Not connected");
        return 0;
    }
    return m_uLobbySteamID;
}

// Returns 0 when there is no interface or the lobby is not running, which IsOwner takes as not
// being the owner.
u64 Kelto_PC_SteamworksLobby::GetOwner() const
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = RunningMatchmaking(*this, "Not connected");
    if (!pxMatchmaking)
        return 0;
    return pxMatchmaking->GetLobbyOwner(m_uLobbySteamID);
}

bool Kelto_PC_SteamworksLobby::IsOwner() const
{
    const u64 uOwner = GetOwner();
    // Without the zero test, a failed owner lookup would match a local ID that is also 0.
    return uOwner != 0 && uOwner == Kelto_PC_SteamworksClient::GetSteamID();
}

void Kelto_PC_SteamworksLobby::SetHostInfo()
{
    // Only the owner may write lobby data on the platform, so other members leave here.
    if (!IsOwner())
        return;
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Matchmaking();
    if (!pxMatchmaking)
        return;
    // 128 bytes hold 127 of UTF-8 and the terminator; the conversion never splits a character.
    char szName[128] = {};
    const Kelto_UnicodeChar* wszName = Kelto_PC_SteamworksClient::GetPersonaName();
    if (wszName)
        Kelto_StringUtil::WideToUTF8(wszName, szName, sizeof(szName));
    // Sixteen hexadecimal digits and the terminator need 17 bytes. The zero padding gives the ID a
    // fixed width.
    char szID[20] = {};
    std::snprintf(szID, sizeof(szID), "%016llx", (unsigned long long)Kelto_PC_SteamworksClient::GetSteamID());
    // Both writes are made before the report, so a failed name does not stop the ID from being
    // published.
    const bool bName = pxMatchmaking->SetLobbyData(m_uLobbySteamID, "HostName", szName);
    const bool bID = pxMatchmaking->SetLobbyData(m_uLobbySteamID, "HostID", szID);
    ReportFailedSet(bName && bID);
}

// Writes only keys the lobby already holds from CreateLobby or JoinLobby; an unknown hash returns
// false without a report. The text is limited to the 128-byte buffer. The entry's own m_szValue is
// not changed and follows only with the next ReadAllData.
bool Kelto_PC_SteamworksLobby::SetData(u32 uKeyHash, const char* szFormat, ...)
{
    if (!IsOwner())
        return false;
    Kelto_PC_SteamworksLobbyData* pxEntry = nullptr;
    // Stops at the first entry with this hash, so a later duplicate is not reached.
    for (Kelto_List_Node<Kelto_PC_SteamworksLobbyData*>* pxNode = m_xEntries.GetHead(); pxNode && !pxEntry;
         pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_uKeyHash == uKeyHash)
            pxEntry = pxNode->m_xItem;
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Matchmaking();
    if (!pxEntry || !pxMatchmaking)
        return false;
    char szValue[128] = {};
    va_list xArgs;
    va_start(xArgs, szFormat);
    Kelto_PrintfToBfr_VaList(szValue, szFormat ? szFormat : "", xArgs, sizeof(szValue), true);
    va_end(xArgs);
    const bool bSet = pxMatchmaking->SetLobbyData(m_uLobbySteamID, pxEntry->m_szKey, szValue);
    ReportFailedSet(bSet);
    return bSet;
}

// Each pair is written and reported separately, so one failure does not hold back the rest.
void Kelto_PC_SteamworksLobby::WriteAllData(const EntryList& rxEntries)
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking =
        RunningMatchmaking(*this, "Lobby is not running yet, cannot update meta data");
    if (!pxMatchmaking)
        return;
    for (const Kelto_List_Node<Kelto_PC_SteamworksLobbyData*>* pxNode = rxEntries.GetHead(); pxNode;
         pxNode = pxNode->m_pxNext)
        ReportFailedSet(
            pxMatchmaking->SetLobbyData(m_uLobbySteamID, pxNode->m_xItem->m_szKey, pxNode->m_xItem->m_szValue));
}

void Kelto_PC_SteamworksLobby::ReadAllData()
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = MatchmakingOrReport();
    if (!pxMatchmaking)
        return;
    for (Kelto_List_Node<Kelto_PC_SteamworksLobbyData*>* pxNode = m_xEntries.GetHead(); pxNode;
         pxNode = pxNode->m_pxNext)
    {
        // A null answer is stored as empty text, so an entry does not keep an outdated value.
        const char* szValue = pxMatchmaking->GetLobbyData(m_uLobbySteamID, pxNode->m_xItem->m_szKey);
        pxNode->m_xItem->SetValue(szValue ? szValue : "");
    }
}

void Kelto_PC_SteamworksLobby::SetGameServer(u64 uServerSteamID, u32 uServerIPv4, u16 usPort)
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = MatchmakingOrReport();
    // Unlike the neighbouring setters, this passes over a lobby that is not running without a
    // report.
    if (pxMatchmaking && IsRunning())
        pxMatchmaking->SetLobbyGameServer(m_uLobbySteamID, uServerIPv4, usPort, uServerSteamID);
}

bool Kelto_PC_SteamworksLobby::SetMemberLimit(s32 iMaxMembers)
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = RunningMatchmaking(*this, "Lobby is not running yet");
    if (!pxMatchmaking)
        return false;
    return pxMatchmaking->SetLobbyMemberLimit(m_uLobbySteamID, iMaxMembers);
}

// A result of 0 also stands for a lobby that is not running, not only for the platform's own
// answer.
s32 Kelto_PC_SteamworksLobby::GetMemberLimit() const
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = RunningMatchmaking(*this, "Lobby is not running yet");
    if (!pxMatchmaking)
        return 0;
    return pxMatchmaking->GetLobbyMemberLimit(m_uLobbySteamID);
}

bool Kelto_PC_SteamworksLobby::SetOwner(u64 uNewOwner)
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = RunningMatchmaking(*this, "Lobby is not running yet");
    if (!pxMatchmaking)
        return false;
    if (!IsOwner())
    {
        KELTO_ASSERT(false, "I am not the lobby leader so I cannot set the lobby owner");
        return false;
    }
    // Once the platform has moved the ownership, IsOwner turns false here, and SetData and
    // SetHostInfo stop writing. The published host name and ID stay as they are until the new
    // owner writes its own.
    return pxMatchmaking->SetLobbyOwner(m_uLobbySteamID, uNewOwner);
}

// Ownership is not tested here; the platform's answer is returned as it comes.
bool Kelto_PC_SteamworksLobby::SetJoinable(bool bJoinable)
{
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = RunningMatchmaking(*this, "Lobby is not running yet");
    if (!pxMatchmaking)
        return false;
    return pxMatchmaking->SetLobbyJoinable(m_uLobbySteamID, bJoinable);
}

void Kelto_PC_SteamworksLobby::OnLobbyCreated(s32 iResult, u64 uLobbySteamID)
{
    if (m_eState != STATE_CREATING)
        return;
    // The platform's result code 1 means success; the others end in STATE_FAILED, and the record
    // remains until it is destroyed.
    if (iResult != 1)
    {
        KELTO_ASSERTF(false, "Failed to create lobby, reason: %d", iResult);
        m_eState = STATE_FAILED;
        return;
    }
    // The ID and the running state must be in place before WriteAllData and SetHostInfo, because
    // both refuse a lobby that is not running.
    m_uLobbySteamID = uLobbySteamID;
    m_uEntryFrame = Kelto_Timers::GetFrameNumber();
    m_eState = STATE_RUNNING;
    WriteAllData(m_xEntries);
    SetHostInfo();
    Kelto_PC_SteamworksClient::AddPeerConnection(Kelto_PC_SteamworksClient::GetSteamID(), false);
}

void Kelto_PC_SteamworksLobby::OnLobbyEntered(u64 uLobbySteamID, u32 uPermissions, bool bLocked, u32 uEnterResponse)
{
    (void)uPermissions;
    (void)bLocked;
    // Drops an answer for another lobby, or one that comes when no join is pending.
    if (m_eState != STATE_JOINING || uLobbySteamID != m_uLobbySteamID)
        return;
    // Stored before the test, so the platform's reason is still in the record after a failed join.
    m_uEnterResponse = uEnterResponse;
    Kelto_PC_SteamMatchmakingAPI* pxMatchmaking = Matchmaking();
    if (uEnterResponse != 1 || !pxMatchmaking)
    {
        m_eState = STATE_FAILED;
        return;
    }
    // OnLobbyChatUpdate compares against this frame, so that a member added by the walk below is
    // not handled a second time by a notice in the same frame.
    m_uEntryFrame = Kelto_Timers::GetFrameNumber();
    m_eState = STATE_RUNNING;
    const s32 iMembers = pxMatchmaking->GetNumLobbyMembers(m_uLobbySteamID);
    for (s32 i = 0; i < iMembers; ++i)
        Kelto_PC_SteamworksClient::AddPeerConnection(pxMatchmaking->GetLobbyMemberByIndex(m_uLobbySteamID, i),
                                                     false);
}

void Kelto_PC_SteamworksLobby::OnLobbyChatUpdate(u64 uLobbySteamID, u64 uChangedUser, u64 uMakingChange,
                                                 u32 uChangeFlags)
{
    (void)uMakingChange;
    // A change in the entry frame is already counted by the member walk of the entry.
    if (!IsRunning() || Kelto_Timers::GetFrameNumber() == m_uEntryFrame || uLobbySteamID != m_uLobbySteamID)
        return;
    // Bit 0 means that the user entered. Leaving (2), disconnecting (4), being kicked (8) or
    // banned (16) leaves it clear, so all of these remove the peer.
    if (uChangeFlags & 1u)
        Kelto_PC_SteamworksClient::AddPeerConnection(uChangedUser, false);
    else
        Kelto_PC_SteamworksClient::RemovePeerConnection(uChangedUser, false);
}
