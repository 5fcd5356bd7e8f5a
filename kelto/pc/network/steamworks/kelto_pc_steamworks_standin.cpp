/*
 * Plays the platform library inside the process, with no network and no disk: users, lobbies,
 * packet queues, statistics, files and one game server all live in a Universe that the outer
 * object owns. Interface calls change that state at once, while their answers are queued as
 * Notices, per user or for the game server, and reach registered callbacks only when RunCallbacks
 * or GameServer_RunCallbacks is called. Each user has a full set of interfaces, so one process can
 * act for several; the library's own accessors serve the bound local user. Init or GameServer_Init
 * must come before those accessors give anything. No lock is taken, so calls belong on one thread.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_standin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_commandline.h"

namespace
{

// The fixed tag that follows the user ID in every ticket.
constexpr u8 kaucTicketTag[8] = {'T', 'L', 'M', 'R', 'A', 'U', 'T', 'H'};

// Lobby IDs and user IDs come from separate ranges so that neither is ever 0
// and a lobby is never mistaken for a user.
constexpr u64 kuFirstUserID = 0x0110000100000001ull;
// Both counters grow by one from their start. The ranges lie 0x0076000000000000 apart, so user IDs
// cannot climb into the lobby range in practice.
constexpr u64 kuFirstLobbyID = 0x0186000000000001ull;

// Fills a fixed text field and always terminates it. A 64-byte field keeps 63 characters; longer
// text is cut without notice, and null becomes the empty text. strncpy also zeroes the rest of the
// field, so no older, longer text stays behind.
void CopyText(char* szOut, std::size_t uSize, const char* szIn)
{
    // Without this test uSize - 1 would wrap round to the largest size.
    if (uSize == 0)
        return;
    std::strncpy(szOut, szIn ? szIn : "", uSize - 1);
    // strncpy writes no terminator when the text fills the space it was given.
    szOut[uSize - 1] = '\0';
}

} // namespace

using Notice = Kelto_PC_SteamStandIn::Notice;

// Holds the complete state, so that replacing this one object is a full reset. The interfaces
// inside it point back at it and at their users; it must therefore stay at one address and is
// neither copied nor moved.
struct Kelto_PC_SteamStandIn::Universe
{
    // Declared ahead because the views below hold User pointers while User holds the views by
    // value.
    struct User;

    struct Packet
    {
        u64 m_uFrom;
        std::vector<u8> m_aucData;
    };

    struct Lobby
    {
        u64 m_uID;
        s32 m_iType;
        u64 m_uOwner;
        // Kept in the order of joining. RemoveMember relies on that when it hands the lobby to the
        // member who has been there longest.
        std::vector<u64> m_auMembers;
        std::map<std::string, std::string> m_xData;
        s32 m_iMemberLimit;
        bool m_bJoinable = true;
        u32 m_uServerIPv4 = 0;
        u16 m_usServerPort = 0;
        u64 m_uServerSteamID = 0;

        bool HasMember(u64 uUser) const
        {
            return std::find(m_auMembers.begin(), m_auMembers.end(), uUser) != m_auMembers.end();
        }
    };

    // One server search. The matching servers are copied in when the request is made, so later
    // changes to a server do not show in it.
    struct ServerListRequest
    {
        Kelto_PC_SteamServerListRequest m_xHandle;
        // The local user at the time of the request; reports wait until that user is the local one
        // again.
        u64 m_uOwner;
        // Not owned, and it may be null: the request is then marked as reported without any call.
        Kelto_PC_SteamServerListResponse* m_pxResponse;
        std::vector<Kelto_PC_SteamServerDetails> m_axServers;
        bool m_bReported = false;
    };

    // --- per-user interfaces ---------------------------------------------------
    struct UserView : Kelto_PC_SteamUserAPI
    {
        // Each view is bound to its universe and user once, in NewUser. Users are allocated
        // singly, so the pointer stays good while other users are added.
        Universe* m_pxU;
        User* m_pxMe;
        bool BLoggedOn() override { return true; }
        u64 GetSteamID() override;
        s32 InitiateGameConnection(void* pvBlob, s32 iMaxBlob, u64, u32, u16, bool) override;
        void TerminateGameConnection(u32, u16) override {}
        void StartVoiceRecording() override;
        void StopVoiceRecording() override;
        // Answers without asking whether recording was started, and writes both byte counts so
        // that a caller never reads an unset one.
        s32 GetVoice(bool, void*, u32, u32* puWritten, bool, void*, u32, u32* puUWritten, u32) override
        {
            // No capture device: never any voice data.
            if (puWritten)
                *puWritten = 0;
            if (puUWritten)
                *puUWritten = 0;
            return 2;
        }
        Kelto_PC_SteamAuthTicket GetAuthSessionTicket(void* pvTicket, s32 iMaxTicket, u32* puSize) override;
        s32 BeginAuthSession(const void* pvTicket, s32 iSize, u64 uSteamID) override;
        void EndAuthSession(u64 uSteamID) override;
        void CancelAuthTicket(Kelto_PC_SteamAuthTicket xTicket) override;
    };
    struct FriendsView : Kelto_PC_SteamFriendsAPI
    {
        Universe* m_pxU;
        User* m_pxMe;
        const char* GetPersonaName() override;
        const char* GetFriendPersonaName(u64 uSteamID) override;
        s32 GetFriendRelationship(u64 uSteamID) override;
        void SetInGameVoiceSpeaking(u64, bool) override {}
        // There is no overlay in a console process.
        void ActivateGameOverlay(const char*) override {}
        void ActivateGameOverlayToUser(const char*, u64) override {}
        void ActivateGameOverlayToWebPage(const char*) override {}
        void ActivateGameOverlayToStore(u32) override {}
    };
    struct NetworkingView : Kelto_PC_SteamNetworkingAPI
    {
        Universe* m_pxU;
        User* m_pxMe;
        bool SendP2PPacket(u64 uTo, const void* pvData, u32 uSize, s32 iSendType, s32 iChannel) override;
        bool IsP2PPacketAvailable(u32* puSize, s32 iChannel) override;
        bool ReadP2PPacket(void* pvDest, u32 uDestSize, u32* puSize, u64* puFrom, s32 iChannel) override;
        bool AcceptP2PSessionWithUser(u64 uRemote) override;
        bool CloseP2PSessionWithUser(u64 uRemote) override;
        bool GetP2PSessionState(u64 uRemote, Kelto_PC_SteamP2PSessionState* pxState) override;
        // Shared by the availability test and the read, so that the size announced belongs to the
        // packet that is read next.
        const Packet* FirstReadable(s32 iChannel, std::size_t* puIndex);
    };
    struct MatchmakingView : Kelto_PC_SteamMatchmakingAPI
    {
        Universe* m_pxU;
        User* m_pxMe;
        void AddRequestLobbyListNumericalFilter(const char* szKey, s32 iValue, s32 iComparison) override;
        void AddRequestLobbyListFilterSlotsAvailable(s32 iSlots) override;
        Kelto_PC_SteamAPICall RequestLobbyList() override;
        u64 GetLobbyByIndex(s32 iLobby) override;
        bool RequestLobbyData(u64 uLobby) override;
        const char* GetLobbyData(u64 uLobby, const char* szKey) override;
        Kelto_PC_SteamAPICall CreateLobby(s32 iLobbyType, s32 iMaxMembers) override;
        Kelto_PC_SteamAPICall JoinLobby(u64 uLobby) override;
        void LeaveLobby(u64 uLobby) override;
        s32 GetNumLobbyMembers(u64 uLobby) override;
        u64 GetLobbyMemberByIndex(u64 uLobby, s32 iMember) override;
        bool SetLobbyData(u64 uLobby, const char* szKey, const char* szValue) override;
        void SetLobbyGameServer(u64 uLobby, u32 uIPv4, u16 usPort, u64 uServer) override;
        bool SetLobbyMemberLimit(u64 uLobby, s32 iMax) override;
        s32 GetLobbyMemberLimit(u64 uLobby) override;
        bool SetLobbyJoinable(u64 uLobby, bool bJoinable) override;
        u64 GetLobbyOwner(u64 uLobby) override;
        bool SetLobbyOwner(u64 uLobby, u64 uNewOwner) override;
        // The gate for all changes reserved to the owner; null means the call is refused.
        Lobby* OwnedLobby(u64 uLobby);
    };
    struct UserStatsView : Kelto_PC_SteamUserStatsAPI
    {
        Universe* m_pxU;
        User* m_pxMe;
        bool RequestCurrentStats() override;
        bool StoreStats() override;
        bool ResetAllStats(bool) override;
        bool UpdateAvgRateStat(const char* szName, f32 fCount, f64 dLength) override;
        bool GetStat(const char* szName, s32* piValue) override;
        bool GetStat(const char* szName, f32* pfValue) override;
        bool SetStat(const char* szName, s32 iValue) override;
        bool SetStat(const char* szName, f32 fValue) override;
    };
    struct RemoteStorageView : Kelto_PC_SteamRemoteStorageAPI
    {
        // Files belong to the user alone, so this view needs no universe.
        User* m_pxMe;
        bool FileWrite(const char* szFile, const void* pvData, s32 iSize) override;
        s32 FileRead(const char* szFile, void* pvData, s32 iSize) override;
        bool FileExists(const char* szFile) override;
        s32 GetFileSize(const char* szFile) override;
    };

    struct User
    {
        u64 m_uID;
        std::string m_sName;
        std::set<u64> m_xFriends;
        std::map<std::string, std::vector<u8>> m_xFiles;
        // Notifications and call results share one queue and so arrive in the order they arose.
        std::deque<Notice> m_xNotices;
        std::deque<Packet> m_xInbox;    // channel 0, oldest first
        std::set<u64> m_xSessions;      // peers whose packets are read
        // Keeps a waiting peer from being announced again with each packet; accepting or closing
        // the session clears the mark.
        std::set<u64> m_xAsked;         // strangers already announced with 1202
        std::set<Kelto_PC_SteamAuthTicket> m_xTickets;
        std::set<u64> m_xAuthSessions;
        // The summed counts first, the summed session lengths second. The rate is worked out only
        // when GetAvgRateStat reads it.
        std::map<std::string, std::pair<f64, f64>> m_xAvgRates;
        std::map<std::string, s32> m_xIntStats;
        std::map<std::string, f32> m_xFloatStats;
        bool m_bRecording = false;
        // The answer to the latest lobby search, which GetLobbyByIndex reads by position.
        std::vector<u64> m_auLobbyResults;
        // Key, then wanted value and comparison. These gather until the next RequestLobbyList uses
        // and clears them.
        std::vector<std::pair<std::string, std::pair<s32, s32>>> m_axLobbyFilters;
        // Minus 1 means that no number of free slots was asked for.
        s32 m_iSlotsWanted = -1;
        UserView m_xUser;
        FriendsView m_xFriendsView;
        NetworkingView m_xNet;
        MatchmakingView m_xMatch;
        UserStatsView m_xStats;
        RemoteStorageView m_xStorage;
    };

    // --- game-server interfaces -------------------------------------------------
    struct GameServerView : Kelto_PC_SteamGameServerAPI
    {
        Universe* m_pxU;
        // Leaves the server running: the game-server accessors keep answering until
        // GameServer_Shutdown.
        void LogOff() override { m_pxU->m_bServerLoggedOn = false; }
        u64 GetSteamID() override { return kuGameServerSteamID; }
        bool SendUserConnectAndAuthenticate(u32, const void* pvTicket, u32 uSize, u64* puSteamID) override;
        void SendUserDisconnect(u64 uSteamID) override { m_pxU->m_xServerClients.erase(uSteamID); }
        // Name and score are dropped. The answer says whether the user was let in and has not
        // left; a refused user was never entered and gets false.
        bool BUpdateUserData(u64 uSteamID, const char*, u32) override
        {
            return m_pxU->m_xServerClients.count(uSteamID) != 0;
        }
        // Writes straight into the details that a server search copies, so a new status shows from
        // the next request on. The player limit is also set by SetBasicServerData; the later call
        // wins.
        void UpdateServerStatus(s32 iPlayers, s32 iMaxPlayers, s32 iBots, const char* szName, const char*,
                                const char* szMap) override
        {
            Kelto_PC_SteamServerDetails& rx = m_pxU->m_xServerDetails;
            rx.m_iPlayers = iPlayers;
            rx.m_iMaxPlayers = iMaxPlayers;
            rx.m_iBots = iBots;
            CopyText(rx.m_szServerName, sizeof(rx.m_szServerName), szName);
            CopyText(rx.m_szMap, sizeof(rx.m_szMap), szMap);
        }
        void SetGameType(const char* szType) override
        {
            CopyText(m_pxU->m_xServerDetails.m_szTags, sizeof(m_pxU->m_xServerDetails.m_szTags), szType);
        }
        // Gives back the address passed to GameServer_Init, so a server started with 0 reads 0
        // here.
        u32 GetPublicIP() override { return m_pxU->m_xServerDetails.m_uIPv4; }
    };
    struct GameServerUtilsView : Kelto_PC_SteamGameServerUtilsAPI
    {
        Universe* m_pxU;
        void SetWarningMessageHook(Kelto_PC_SteamWarningHook pfHook) override { m_pxU->m_pfWarningHook = pfHook; }
        s32 GetConnectedUniverse() override { return kiUniverse; }
        const char* GetIPCountry() override { return kszIPCountry; }
        // The application ID is shared with the client side, so both report the same one.
        u32 GetAppID() override { return m_pxU->m_uAppID; }
    };
    struct MasterServerView : Kelto_PC_SteamMasterServerUpdaterAPI
    {
        Universe* m_pxU;
        void SetActive(bool bActive) override { m_pxU->m_bServerListed = bActive; }
        void SetBasicServerData(u16, bool, const char*, const char* szProduct, u16 usMaxPlayers, bool bPassword,
                                const char*) override
        {
            Kelto_PC_SteamServerDetails& rx = m_pxU->m_xServerDetails;
            rx.m_iMaxPlayers = usMaxPlayers;
            rx.m_bPassword = bPassword;
            CopyText(rx.m_szGameDir, sizeof(rx.m_szGameDir), szProduct);
        }
        // A key set again is overwritten. Null texts become empty ones, because a std::string must
        // not be built from null.
        void SetKeyValue(const char* szKey, const char* szValue) override
        {
            m_pxU->m_xServerKeys[szKey ? szKey : ""] = szValue ? szValue : "";
        }
        // No master servers exist here.
        s32 GetNumMasterServers() override { return 0; }
        // Terminates the buffer even though there is nothing to write, so the caller can print it.
        s32 GetMasterServerAddress(s32, char* szOut, s32 iOutSize) override
        {
            if (szOut && iOutSize > 0)
                szOut[0] = '\0';
            return 0;
        }
    };
    struct UtilsView : Kelto_PC_SteamUtilsAPI
    {
        Universe* m_pxU;
        u32 GetAppID() override { return m_pxU->m_uAppID; }
    };
    struct ServersView : Kelto_PC_SteamMatchmakingServersAPI
    {
        Universe* m_pxU;
        // Passes no filters, so a local search finds every listed server. The application ID is
        // not looked at.
        Kelto_PC_SteamServerListRequest RequestLANServerList(u32, Kelto_PC_SteamServerListResponse* pxResponse) override
        {
            return m_pxU->NewServerListRequest(nullptr, 0, pxResponse);
        }
        Kelto_PC_SteamServerListRequest RequestInternetServerList(u32, const Kelto_PC_SteamKeyValuePair* pxFilters,
                                                                  u32 uNumFilters,
                                                                  Kelto_PC_SteamServerListResponse* pxResponse) override
        {
            return m_pxU->NewServerListRequest(pxFilters, uNumFilters, pxResponse);
        }
        // An unknown handle and an index out of range both give null. Otherwise the pointer
        // reaches into the request's own list and holds until that request is removed; adding
        // further requests moves the list's owner but not its elements.
        const Kelto_PC_SteamServerDetails* GetServerDetails(Kelto_PC_SteamServerListRequest xRequest,
                                                            s32 iServer) override
        {
            for (ServerListRequest& rx : m_pxU->m_axServerRequests)
                if (rx.m_xHandle == xRequest)
                    return (iServer >= 0 && (std::size_t)iServer < rx.m_axServers.size()) ? &rx.m_axServers[iServer]
                                                                                          : nullptr;
            return nullptr;
        }
        // Releasing an unknown or already released handle removes nothing, so a second release
        // does no harm. It may be called from inside a server report.
        void ReleaseRequest(Kelto_PC_SteamServerListRequest xRequest) override
        {
            std::erase_if(m_pxU->m_axServerRequests,
                          [xRequest](const ServerListRequest& rx) { return rx.m_xHandle == xRequest; });
        }
    };

    struct Registration
    {
        // Not owned. The callback object lives with its user and must be unregistered before it
        // goes.
        Kelto_PC_SteamCallbackBase* m_pxCallback;
        s32 m_iCallback;
        Kelto_PC_SteamAPICall m_xAPICall; // 0 for a callback
    };

    // Held through unique_ptr so that a User and the interfaces in it keep their addresses while
    // the map grows.
    std::map<u64, std::unique_ptr<User>> m_xUsers;
    u64 m_uNextUser = kuFirstUserID;
    u64 m_uNextLobby = kuFirstLobbyID;
    // 0 until the first user is made or SetLocalUser chooses one.
    u64 m_uLocalUser = 0;
    bool m_bClientBound = false;
    u32 m_uAppID = 0;
    // The handle counters start at 1 because 0 means no handle.
    Kelto_PC_SteamAPICall m_xNextAPICall = 1;
    Kelto_PC_SteamAuthTicket m_xNextTicket = 1;
    Kelto_PC_SteamServerListRequest m_xNextServerRequest = 1;
    // Callbacks and awaited call results in order of registration, which is also the order in
    // which several callbacks for one notice run.
    std::vector<Registration> m_axRegistrations;
    // Calls marked to fail. Deliver takes the mark out when the result comes up.
    std::set<Kelto_PC_SteamAPICall> m_xIOFailures;
    // Ordered by ID, and IDs only grow, so a search lists lobbies from oldest to newest.
    std::map<u64, Lobby> m_xLobbies;
    std::vector<ServerListRequest> m_axServerRequests;
    // Servers added by hand. They are kept apart from the process's own server, which is added to
    // a search separately.
    std::vector<Kelto_PC_SteamServerDetails> m_axListedServers;

    // The game server.
    bool m_bServerRunning = false;
    bool m_bServerLoggedOn = false;
    bool m_bServerListed = false;
    Kelto_PC_SteamServerDetails m_xServerDetails{};
    std::map<std::string, std::string> m_xServerKeys;
    std::set<u64> m_xServerClients;
    // Users the game server is to refuse, with the reason to give; a user not in here is let in.
    std::map<u64, s32> m_xDenyReasons;
    std::deque<Notice> m_xServerNotices;
    Kelto_PC_SteamWarningHook m_pfWarningHook = nullptr;
    GameServerView m_xGameServer;
    GameServerUtilsView m_xGameServerUtils;
    MasterServerView m_xMasterServer;
    UtilsView m_xUtils;
    ServersView m_xServers;

    // The game-server and utility views are members, so their back pointers can be set only once
    // the object exists.
    Universe()
    {
        m_xGameServer.m_pxU = this;
        m_xGameServerUtils.m_pxU = this;
        m_xMasterServer.m_pxU = this;
        m_xUtils.m_pxU = this;
        m_xServers.m_pxU = this;
    }

    // Gives null for an unknown ID, 0 included. Callers lean on this instead of checking IDs
    // themselves.
    User* Find(u64 uID)
    {
        auto it = m_xUsers.find(uID);
        return it == m_xUsers.end() ? nullptr : it->second.get();
    }
    // Null until Init has bound the client, even when users exist, and null when the local ID
    // names nobody. The client accessors get their null answers from here.
    User* Local() { return m_bClientBound ? Find(m_uLocalUser) : nullptr; }
    // Picks one interface out of a user through a member pointer, so the accessors share a single
    // null check.
    template <class View>
    static View* ViewOf(User* pxUser, View User::*pxMember)
    {
        return pxUser ? &(pxUser->*pxMember) : nullptr;
    }

    // Copies a record into a self-contained Notice, so the caller's object may go out of scope at
    // once. Handle 0 marks a notification, any other value a call result.
    static Notice MakeNotice(s32 iCallback, const void* pvData, u32 uSize, Kelto_PC_SteamAPICall xAPICall)
    {
        // The zero fill matters when pvData is null or short: a handler then reads zeros past the
        // data.
        Notice xNotice{};
        xNotice.m_iCallback = iCallback;
        xNotice.m_xAPICall = xAPICall;
        // Larger records are cut to the Notice's buffer, and the stored size is the cut one.
        xNotice.m_uSize = std::min<u32>(uSize, sizeof(xNotice.m_aucData));
        if (pvData)
            std::memcpy(xNotice.m_aucData, pvData, xNotice.m_uSize);
        return xNotice;
    }
    // Queues a notification for one user and ignores null, so a loop over lobby members can pass
    // Find's result unchecked.
    template <class T>
    void Notify(User* pxUser, const T& rxData)
    {
        if (pxUser)
            pxUser->m_xNotices.push_back(MakeNotice(T::kiCallbackID, &rxData, sizeof(T), 0));
    }
    // Queues the result before the handle is returned. That works because nothing is delivered
    // until a pump runs, which leaves the caller time to register the handle. The user must not be
    // null.
    template <class T>
    Kelto_PC_SteamAPICall Answer(User* pxUser, const T& rxData)
    {
        Kelto_PC_SteamAPICall xCall = m_xNextAPICall++;
        pxUser->m_xNotices.push_back(MakeNotice(T::kiCallbackID, &rxData, sizeof(T), xCall));
        return xCall;
    }
    template <class T>
    void NotifyServer(const T& rxData)
    {
        m_xServerNotices.push_back(MakeNotice(T::kiCallbackID, &rxData, sizeof(T), 0));
    }

    // Delivers what was queued before the call; what handlers queue waits for the next run.
    void Deliver(std::deque<Notice>& rxQueue, bool bGameServer)
    {
        // The count is fixed first. With three notices waiting and a handler that queues a fourth,
        // three are delivered now and one next time, so handlers that answer each other cannot
        // keep the loop running.
        std::size_t uCount = rxQueue.size();
        // The empty test is needed as well, since a handler can clear the queue, for instance
        // through GameServer_Shutdown.
        for (std::size_t i = 0; i < uCount && !rxQueue.empty(); ++i)
        {
            // Copied out and removed before any handler runs: the handler may change the queue,
            // and a reference to its front could then dangle.
            Notice xNotice = rxQueue.front();
            rxQueue.pop_front();
            if (xNotice.m_xAPICall != 0)
            {
                // erase takes the mark and tells whether there was one. It runs before the search
                // for a receiver, so a mark is used up even if nobody waits for the result.
                const bool bIOFailure = m_xIOFailures.erase(xNotice.m_xAPICall) != 0 || xNotice.m_bIOFailure;
                // The first registration with this handle gets the result; the callback ID plays
                // no part.
                auto it = std::find_if(m_axRegistrations.begin(), m_axRegistrations.end(),
                                       [&](const Registration& r) { return r.m_xAPICall == xNotice.m_xAPICall; });
                if (it == m_axRegistrations.end())
                    continue;
                // A call result is answered once: unbind before the handler runs.
                Kelto_PC_SteamCallbackBase* pxTarget = it->m_pxCallback;
                // The target was saved first because this erase invalidates the iterator.
                m_axRegistrations.erase(it);
                pxTarget->Run(xNotice.m_aucData, bIOFailure, xNotice.m_xAPICall);
                continue;
            }
            // Handlers may register or unregister while they run.
            std::vector<Kelto_PC_SteamCallbackBase*> axTargets;
            // A notice goes to callbacks with its ID whose game-server flag matches the pump, so a
            // client callback never hears a server notice with the same ID.
            for (const Registration& rx : m_axRegistrations)
                if (rx.m_xAPICall == 0 && rx.m_iCallback == xNotice.m_iCallback &&
                    ((rx.m_pxCallback->m_nCallbackFlags & Kelto_PC_SteamCallbackBase::FLAG_GAMESERVER) != 0) ==
                        bGameServer)
                    axTargets.push_back(rx.m_pxCallback);
            for (Kelto_PC_SteamCallbackBase* pxTarget : axTargets)
            {
                // An earlier handler may have unregistered, and perhaps destroyed, a later target.
                // The pointer is therefore only compared until it is known to be registered still.
                const bool bStill = std::any_of(m_axRegistrations.begin(), m_axRegistrations.end(),
                                                [&](const Registration& r) { return r.m_pxCallback == pxTarget; });
                if (bStill)
                    pxTarget->Run(xNotice.m_aucData);
            }
        }
    }

    // Reports each new search of the local user once: one call per server, then the completion.
    // After each request the index is set to its largest value, so the loop's ++i wraps it to 0
    // and the scan begins again on a list the response may have changed.
    void ReportServerLists()
    {
        // Reports go to the local user's response objects only inside its run.
        for (std::size_t i = 0; i < m_axServerRequests.size(); ++i)
        {
            // Reported requests stay in the list until released, because their details may still
            // be read; they are only passed over here.
            if (m_axServerRequests[i].m_bReported || m_axServerRequests[i].m_uOwner != m_uLocalUser)
                continue;
            // Marked before the first call, which is what makes the restarted scan come to an end.
            m_axServerRequests[i].m_bReported = true;
            // Taken as copies: a response that releases or makes a request can move the vector's
            // elements, so no reference into it may be held across a call.
            const Kelto_PC_SteamServerListRequest xHandle = m_axServerRequests[i].m_xHandle;
            Kelto_PC_SteamServerListResponse* pxResponse = m_axServerRequests[i].m_pxResponse;
            const s32 iCount = (s32)m_axServerRequests[i].m_axServers.size();
            for (s32 j = 0; j < iCount && pxResponse; ++j)
            {
                pxResponse->ServerResponded(xHandle, j);
                // After a release from inside the response there is nothing left to report on, and
                // the completion below is left out too.
                if (!StillRequested(xHandle))
                    break;
            }
            if (pxResponse && StillRequested(xHandle))
                pxResponse->RefreshComplete(xHandle, iCount > 0 ? 0 : 1);
            // The response may have released requests: start over.
            i = (std::size_t)-1;
        }
    }
    bool StillRequested(Kelto_PC_SteamServerListRequest xHandle) const
    {
        return std::any_of(m_axServerRequests.begin(), m_axServerRequests.end(),
                           [xHandle](const ServerListRequest& rx) { return rx.m_xHandle == xHandle; });
    }

    // Filters at once and stores the matches; the reports follow in the local user's next
    // RunCallbacks. That gives the caller time to keep the returned handle before its response is
    // called.
    Kelto_PC_SteamServerListRequest NewServerListRequest(const Kelto_PC_SteamKeyValuePair* pxFilters, u32 uNumFilters,
                                                         Kelto_PC_SteamServerListResponse* pxResponse)
    {
        ServerListRequest xRequest;
        xRequest.m_xHandle = m_xNextServerRequest++;
        xRequest.m_uOwner = m_uLocalUser;
        xRequest.m_pxResponse = pxResponse;
        // A copy, so that the process's own server can be appended without entering the permanent
        // list.
        std::vector<Kelto_PC_SteamServerDetails> axAll = m_axListedServers;
        // The own server must be both running and set active to be found.
        if (m_bServerRunning && m_bServerListed)
            axAll.push_back(m_xServerDetails);
        for (const Kelto_PC_SteamServerDetails& rx : axAll)
        {
            bool bMatch = true;
            // Keys other than "gamedir" are passed over, so an unknown filter narrows nothing. A
            // null filter list lets all servers through.
            for (u32 i = 0; pxFilters && i < uNumFilters; ++i)
                if (std::strcmp(pxFilters[i].m_szKey, "gamedir") == 0 &&
                    std::strcmp(pxFilters[i].m_szValue, rx.m_szGameDir) != 0)
                    bMatch = false;
            if (bMatch)
                xRequest.m_axServers.push_back(rx);
        }
        m_axServerRequests.push_back(std::move(xRequest));
        return m_axServerRequests.back().m_xHandle;
    }

    // Makes a user and binds its six interfaces. A view left unbound here would hold an
    // indeterminate pointer, so a new interface needs its lines as well.
    User* NewUser(const char* szName)
    {
        auto pxUser = std::make_unique<User>();
        User* px = pxUser.get();
        px->m_uID = m_uNextUser++;
        px->m_sName = szName ? szName : "";
        px->m_xUser.m_pxU = this;
        px->m_xUser.m_pxMe = px;
        px->m_xFriendsView.m_pxU = this;
        px->m_xFriendsView.m_pxMe = px;
        px->m_xNet.m_pxU = this;
        px->m_xNet.m_pxMe = px;
        px->m_xMatch.m_pxU = this;
        px->m_xMatch.m_pxMe = px;
        px->m_xStats.m_pxU = this;
        px->m_xStats.m_pxMe = px;
        px->m_xStorage.m_pxMe = px;
        m_xUsers[px->m_uID] = std::move(pxUser);
        // The first user becomes the local one unless SetLocalUser chose before. Later users leave
        // that choice alone.
        if (m_uLocalUser == 0)
            m_uLocalUser = px->m_uID;
        return px;
    }

    // Takes a member out and tells the others. With members A, B and C and owner A, A's leaving
    // makes B the owner and sends B and C one notice each. A lobby left empty gets owner 0, and
    // the caller removes it.
    void RemoveMember(Lobby& rxLobby, u64 uUser, u32 uChange)
    {
        // Erased before the loop, so the one who leaves gets no notice about it.
        std::erase(rxLobby.m_auMembers, uUser);
        if (rxLobby.m_uOwner == uUser)
            rxLobby.m_uOwner = rxLobby.m_auMembers.empty() ? 0 : rxLobby.m_auMembers.front();
        for (u64 uMember : rxLobby.m_auMembers)
            Notify(Find(uMember), Kelto_PC_SteamLobbyChatUpdate{rxLobby.m_uID, uUser, uUser, uChange});
    }
};

// --- user --------------------------------------------------------------------

u64 Kelto_PC_SteamStandIn::Universe::UserView::GetSteamID()
{
    return m_pxMe->m_uID;
}

// The blob is an ordinary ticket for this user; the server's address, ID and security flag do not
// enter into it. The game server reads it back in SendUserConnectAndAuthenticate.
s32 Kelto_PC_SteamStandIn::Universe::UserView::InitiateGameConnection(void* pvBlob, s32 iMaxBlob, u64, u32, u16, bool)
{
    // A negative size would turn into a huge one in the cast below and pass the room test.
    if (iMaxBlob < 0)
        return 0;
    return (s32)MakeTicket(m_pxMe->m_uID, pvBlob, (u32)iMaxBlob);
}

void Kelto_PC_SteamStandIn::Universe::UserView::StartVoiceRecording()
{
    m_pxMe->m_bRecording = true;
}

void Kelto_PC_SteamStandIn::Universe::UserView::StopVoiceRecording()
{
    m_pxMe->m_bRecording = false;
}

// Writes the ticket and returns a fresh handle for it. The size is written on failure too, as 0,
// and no handle number is used up then.
Kelto_PC_SteamAuthTicket Kelto_PC_SteamStandIn::Universe::UserView::GetAuthSessionTicket(void* pvTicket,
                                                                                         s32 iMaxTicket, u32* puSize)
{
    const u32 uSize = iMaxTicket < 0 ? 0 : MakeTicket(m_pxMe->m_uID, pvTicket, (u32)iMaxTicket);
    if (puSize)
        *puSize = uSize;
    if (uSize == 0)
        return 0;
    const Kelto_PC_SteamAuthTicket xTicket = m_pxU->m_xNextTicket++;
    m_pxMe->m_xTickets.insert(xTicket);
    return xTicket;
}

s32 Kelto_PC_SteamStandIn::Universe::UserView::BeginAuthSession(const void* pvTicket, s32 iSize, u64 uSteamID)
{
    // A ticket names its user: one naming another user than claimed is no ticket of that user.
    const u64 uOwner = iSize < 0 ? 0 : ReadTicket(pvTicket, (u32)iSize);
    // An unreadable ticket reads as 0. The first test is needed because a claimed ID of 0 would
    // otherwise match it.
    if (uOwner == 0 || uOwner != uSteamID)
        return KELTO_PC_STEAM_BEGINAUTH_INVALID_TICKET;
    // insert reports whether the user was new, so checking and opening the session are one step.
    if (!m_pxMe->m_xAuthSessions.insert(uSteamID).second)
        return KELTO_PC_STEAM_BEGINAUTH_DUPLICATE_REQUEST;
    // Goes to the user who checks the ticket, not to the one named in it. An answer of 0 means the
    // ticket is good.
    m_pxU->Notify(m_pxMe, Kelto_PC_SteamValidateAuthTicketResponse{uSteamID, 0});
    return KELTO_PC_STEAM_BEGINAUTH_OK;
}

void Kelto_PC_SteamStandIn::Universe::UserView::EndAuthSession(u64 uSteamID)
{
    m_pxMe->m_xAuthSessions.erase(uSteamID);
}

void Kelto_PC_SteamStandIn::Universe::UserView::CancelAuthTicket(Kelto_PC_SteamAuthTicket xTicket)
{
    m_pxMe->m_xTickets.erase(xTicket);
}

// --- friends -------------------------------------------------------------------

const char* Kelto_PC_SteamStandIn::Universe::FriendsView::GetPersonaName()
{
    // Points into the stored name, so it holds for as long as the user exists, that is, until
    // Reset.
    return m_pxMe->m_sName.c_str();
}

const char* Kelto_PC_SteamStandIn::Universe::FriendsView::GetFriendPersonaName(u64 uSteamID)
{
    // An unknown user gives the empty text, not null, so the result can be used unchecked.
    User* pxOther = m_pxU->Find(uSteamID);
    return pxOther ? pxOther->m_sName.c_str() : "";
}

s32 Kelto_PC_SteamStandIn::Universe::FriendsView::GetFriendRelationship(u64 uSteamID)
{
    return m_pxMe->m_xFriends.count(uSteamID) ? 3 : 0;
}

// --- peer to peer --------------------------------------------------------------

bool Kelto_PC_SteamStandIn::Universe::NetworkingView::SendP2PPacket(u64 uTo, const void* pvData, u32 uSize, s32,
                                                                    s32 iChannel)
{
    // Looked up first because only a known user other than the sender can be sent to. A packet of
    // size 0 is allowed, with or without a data pointer.
    User* pxTo = m_pxU->Find(uTo);
    // Channel 0 is the only one this layer uses.
    if (!pxTo || pxTo == m_pxMe || (uSize > 0 && !pvData) || iChannel != 0)
        return false;
    // Sending opens the session from this side.
    m_pxMe->m_xSessions.insert(uTo);
    Packet xPacket;
    xPacket.m_uFrom = m_pxMe->m_uID;
    xPacket.m_aucData.assign((const u8*)pvData, (const u8*)pvData + uSize);
    // Queued whether or not the receiver has accepted, so nothing sent before the acceptance is
    // lost.
    pxTo->m_xInbox.push_back(std::move(xPacket));
    // Announced once per waiting peer. Three packets from a stranger leave three entries in the
    // inbox and one session request; after the session is opened no further request is sent.
    if (!pxTo->m_xSessions.count(m_pxMe->m_uID) && pxTo->m_xAsked.insert(m_pxMe->m_uID).second)
        m_pxU->Notify(pxTo, Kelto_PC_SteamP2PSessionRequest{m_pxMe->m_uID});
    return true;
}

const Kelto_PC_SteamStandIn::Universe::Packet*
Kelto_PC_SteamStandIn::Universe::NetworkingView::FirstReadable(s32 iChannel, std::size_t* puIndex)
{
    // Packets of a peer wait until a session with it is open.
    if (iChannel != 0)
        return nullptr;
    std::deque<Packet>& rxInbox = m_pxMe->m_xInbox;
    // Goes past packets from peers without a session, so that a waiting stranger at the front does
    // not block the others. Packets of one peer still come out in order.
    for (std::size_t i = 0; i < rxInbox.size(); ++i)
        if (m_pxMe->m_xSessions.count(rxInbox[i].m_uFrom))
        {
            *puIndex = i;
            return &rxInbox[i];
        }
    return nullptr;
}

// A packet of size 0 counts as available, so the return value has to be tested and not the size.
bool Kelto_PC_SteamStandIn::Universe::NetworkingView::IsP2PPacketAvailable(u32* puSize, s32 iChannel)
{
    std::size_t uIndex = 0;
    const Packet* pxPacket = FirstReadable(iChannel, &uIndex);
    if (puSize)
        *puSize = pxPacket ? (u32)pxPacket->m_aucData.size() : 0;
    return pxPacket != nullptr;
}

bool Kelto_PC_SteamStandIn::Universe::NetworkingView::ReadP2PPacket(void* pvDest, u32 uDestSize, u32* puSize,
                                                                    u64* puFrom, s32 iChannel)
{
    std::size_t uIndex = 0;
    const Packet* pxPacket = FirstReadable(iChannel, &uIndex);
    // A null buffer is accepted when its size is 0; the packet is then taken and its data dropped.
    if (!pxPacket || (!pvDest && uDestSize > 0))
        return false;
    // A packet larger than the buffer is cut, as a datagram read would cut it.
    const u32 uCopy = std::min<u32>(uDestSize, (u32)pxPacket->m_aucData.size());
    if (uCopy)
        std::memcpy(pvDest, pxPacket->m_aucData.data(), uCopy);
    // Gives the bytes copied, not the packet's full size. A 100-byte packet read into 60 bytes
    // reports 60, and the other 40 are gone.
    if (puSize)
        *puSize = uCopy;
    if (puFrom)
        *puFrom = pxPacket->m_uFrom;
    // Erased last, since the size and the sender are read through a pointer into the inbox. The
    // packet need not be the front one.
    m_pxMe->m_xInbox.erase(m_pxMe->m_xInbox.begin() + (std::ptrdiff_t)uIndex);
    return true;
}

// Opens this side only. Packets already waiting become readable at once, and the sender is not
// told.
bool Kelto_PC_SteamStandIn::Universe::NetworkingView::AcceptP2PSessionWithUser(u64 uRemote)
{
    if (!m_pxU->Find(uRemote) || uRemote == m_pxMe->m_uID)
        return false;
    m_pxMe->m_xSessions.insert(uRemote);
    m_pxMe->m_xAsked.erase(uRemote);
    return true;
}

// Closes this side, drops the peer's unread packets and forgets that it was announced, so its next
// packet raises a new request. The peer's own side stays open. False means that no session was
// open here.
bool Kelto_PC_SteamStandIn::Universe::NetworkingView::CloseP2PSessionWithUser(u64 uRemote)
{
    const bool bHad = m_pxMe->m_xSessions.erase(uRemote) != 0;
    m_pxMe->m_xAsked.erase(uRemote);
    std::erase_if(m_pxMe->m_xInbox, [uRemote](const Packet& rx) { return rx.m_uFrom == uRemote; });
    return bHad;
}

// Knows just this user's side: true after sending or accepting, whatever the peer has done. Apart
// from the active flag the state is all zero, as packets are handed over at once and none wait for
// sending.
bool Kelto_PC_SteamStandIn::Universe::NetworkingView::GetP2PSessionState(u64 uRemote,
                                                                         Kelto_PC_SteamP2PSessionState* pxState)
{
    if (!m_pxMe->m_xSessions.count(uRemote))
        return false;
    if (pxState)
    {
        *pxState = Kelto_PC_SteamP2PSessionState{};
        pxState->m_bConnectionActive = 1;
    }
    return true;
}

// --- lobbies -------------------------------------------------------------------

Kelto_PC_SteamStandIn::Universe::Lobby* Kelto_PC_SteamStandIn::Universe::MatchmakingView::OwnedLobby(u64 uLobby)
{
    // A lobby that does not exist and one owned by somebody else give the same null, so callers
    // cannot tell the two apart.
    auto it = m_pxU->m_xLobbies.find(uLobby);
    return (it != m_pxU->m_xLobbies.end() && it->second.m_uOwner == m_pxMe->m_uID) ? &it->second : nullptr;
}

void Kelto_PC_SteamStandIn::Universe::MatchmakingView::AddRequestLobbyListNumericalFilter(const char* szKey,
                                                                                          s32 iValue, s32 iComparison)
{
    // Only stored here; the same key may be added twice, for a lower and an upper bound say, and
    // both then apply.
    m_pxMe->m_axLobbyFilters.push_back({szKey ? szKey : "", {iValue, iComparison}});
}

void Kelto_PC_SteamStandIn::Universe::MatchmakingView::AddRequestLobbyListFilterSlotsAvailable(s32 iSlots)
{
    // The latest call counts, unlike the numerical filters, which add up.
    m_pxMe->m_iSlotsWanted = iSlots;
}

// Searches at once and queues record 510 with the number found. A lobby must be public and
// joinable and meet all filters.
Kelto_PC_SteamAPICall Kelto_PC_SteamStandIn::Universe::MatchmakingView::RequestLobbyList()
{
    // The old results go immediately, so GetLobbyByIndex already reads the new search before its
    // notice has arrived.
    m_pxMe->m_auLobbyResults.clear();
    for (const auto& [uID, rxLobby] : m_pxU->m_xLobbies)
    {
        if (rxLobby.m_iType != KELTO_PC_STEAM_LOBBY_PUBLIC || !rxLobby.m_bJoinable)
            continue;
        // Free places are the limit less the members: a lobby for 4 with 3 inside has 1 free, so
        // it matches a wish for 1 and not for 2.
        bool bMatch = m_pxMe->m_iSlotsWanted < 0 ||
                      rxLobby.m_iMemberLimit - (s32)rxLobby.m_auMembers.size() >= m_pxMe->m_iSlotsWanted;
        for (const auto& rxFilter : m_pxMe->m_axLobbyFilters)
        {
            auto itData = rxLobby.m_xData.find(rxFilter.first);
            // Lobby data is text and is read as a decimal number. A missing key or text without
            // leading digits counts as 0, so a lobby that never set the key passes an EQUAL filter
            // for 0.
            const long lHave = itData == rxLobby.m_xData.end() ? 0 : std::strtol(itData->second.c_str(), nullptr, 10);
            const s32 iWant = rxFilter.second.first;
            switch (rxFilter.second.second)
            {
            case KELTO_PC_STEAM_LOBBY_CMP_EQUAL_OR_LESS: bMatch = bMatch && lHave <= iWant; break;
            case KELTO_PC_STEAM_LOBBY_CMP_EQUAL_OR_GREATER: bMatch = bMatch && lHave >= iWant; break;
            case KELTO_PC_STEAM_LOBBY_CMP_NOT_EQUAL: bMatch = bMatch && lHave != iWant; break;
            // Takes EQUAL and also any comparison value without a case of its own.
            default: bMatch = bMatch && lHave == iWant; break;
            }
        }
        if (bMatch)
            m_pxMe->m_auLobbyResults.push_back(uID);
    }
    // Filters last for one request; left in place they would narrow the next search too.
    m_pxMe->m_axLobbyFilters.clear();
    m_pxMe->m_iSlotsWanted = -1;
    return m_pxU->Answer(m_pxMe, Kelto_PC_SteamLobbyMatchList{(u32)m_pxMe->m_auLobbyResults.size()});
}

// Gives 0, which is no lobby, for an index outside the latest results. A lobby listed there may
// have gone since.
u64 Kelto_PC_SteamStandIn::Universe::MatchmakingView::GetLobbyByIndex(s32 iLobby)
{
    return (iLobby >= 0 && (std::size_t)iLobby < m_pxMe->m_auLobbyResults.size()) ? m_pxMe->m_auLobbyResults[iLobby]
                                                                                  : 0;
}

// True promises one update notice; false means an unknown lobby, for which no notice follows.
bool Kelto_PC_SteamStandIn::Universe::MatchmakingView::RequestLobbyData(u64 uLobby)
{
    const bool bKnown = m_pxU->m_xLobbies.count(uLobby) != 0;
    if (bKnown)
        m_pxU->Notify(m_pxMe, Kelto_PC_SteamLobbyDataUpdate{uLobby, uLobby, 1});
    return bKnown;
}

// Anybody may read a lobby's data, member or not. The pointer reaches into the stored value, so
// copy the text before the key is set again or the lobby ends.
const char* Kelto_PC_SteamStandIn::Universe::MatchmakingView::GetLobbyData(u64 uLobby, const char* szKey)
{
    auto it = m_pxU->m_xLobbies.find(uLobby);
    if (it == m_pxU->m_xLobbies.end() || !szKey)
        return "";
    auto itData = it->second.m_xData.find(szKey);
    return itData == it->second.m_xData.end() ? "" : itData->second.c_str();
}

// Makes the lobby at once with the caller as owner and first member, then queues record 513. The
// type and the limit are taken as given.
Kelto_PC_SteamAPICall Kelto_PC_SteamStandIn::Universe::MatchmakingView::CreateLobby(s32 iLobbyType, s32 iMaxMembers)
{
    Lobby xLobby;
    xLobby.m_uID = m_pxU->m_uNextLobby++;
    xLobby.m_iType = iLobbyType;
    xLobby.m_uOwner = m_pxMe->m_uID;
    xLobby.m_auMembers.push_back(m_pxMe->m_uID);
    xLobby.m_iMemberLimit = iMaxMembers;
    // Kept aside because the lobby is moved into the map before the ID is needed again.
    const u64 uID = xLobby.m_uID;
    m_pxU->m_xLobbies[uID] = std::move(xLobby);
    return m_pxU->Answer(m_pxMe, Kelto_PC_SteamLobbyCreated{1, uID});
}

// Always returns a call handle; success or the reason for refusal is in record 504. The order of
// the tests counts: a member who joins again succeeds even when the lobby is closed or full.
Kelto_PC_SteamAPICall Kelto_PC_SteamStandIn::Universe::MatchmakingView::JoinLobby(u64 uLobby)
{
    auto it = m_pxU->m_xLobbies.find(uLobby);
    u32 uResponse = ENTER_SUCCESS;
    if (it == m_pxU->m_xLobbies.end())
        uResponse = ENTER_DOESNT_EXIST;
    else if (it->second.HasMember(m_pxMe->m_uID))
        uResponse = ENTER_SUCCESS;
    else if (!it->second.m_bJoinable)
        uResponse = ENTER_NOT_ALLOWED;
    else if ((s32)it->second.m_auMembers.size() >= it->second.m_iMemberLimit)
        uResponse = ENTER_FULL;
    else
    {
        // The present members are told before the newcomer is added, so the newcomer gets only the
        // answer to the call.
        for (u64 uMember : it->second.m_auMembers)
            m_pxU->Notify(m_pxU->Find(uMember),
                          Kelto_PC_SteamLobbyChatUpdate{uLobby, m_pxMe->m_uID, m_pxMe->m_uID, 1});
        it->second.m_auMembers.push_back(m_pxMe->m_uID);
    }
    return m_pxU->Answer(m_pxMe, Kelto_PC_SteamLobbyEnter{uLobby, 0, false, uResponse});
}

// Does nothing for somebody who is not a member. No notice goes to the one who leaves.
void Kelto_PC_SteamStandIn::Universe::MatchmakingView::LeaveLobby(u64 uLobby)
{
    auto it = m_pxU->m_xLobbies.find(uLobby);
    if (it == m_pxU->m_xLobbies.end() || !it->second.HasMember(m_pxMe->m_uID))
        return;
    m_pxU->RemoveMember(it->second, m_pxMe->m_uID, 2);
    // The last member to leave ends the lobby. The iterator is still good here, as RemoveMember
    // changes the lobby and not the map.
    if (it->second.m_auMembers.empty())
        m_pxU->m_xLobbies.erase(it);
}

s32 Kelto_PC_SteamStandIn::Universe::MatchmakingView::GetNumLobbyMembers(u64 uLobby)
{
    auto it = m_pxU->m_xLobbies.find(uLobby);
    // Only members see who is in a lobby.
    if (it == m_pxU->m_xLobbies.end() || !it->second.HasMember(m_pxMe->m_uID))
        return 0;
    return (s32)it->second.m_auMembers.size();
}

u64 Kelto_PC_SteamStandIn::Universe::MatchmakingView::GetLobbyMemberByIndex(u64 uLobby, s32 iMember)
{
    // Does all the checking: the count is 0 for non-members and unknown lobbies, so every index
    // fails for them. It also ensures that operator[] below finds the lobby and does not create
    // one.
    if (iMember < 0 || iMember >= GetNumLobbyMembers(uLobby))
        return 0;
    return m_pxU->m_xLobbies[uLobby].m_auMembers[(std::size_t)iMember];
}

// Sets one key for the owner and tells all members, the owner included. A notice goes out even
// when the value is unchanged.
bool Kelto_PC_SteamStandIn::Universe::MatchmakingView::SetLobbyData(u64 uLobby, const char* szKey,
                                                                    const char* szValue)
{
    Lobby* pxLobby = OwnedLobby(uLobby);
    if (!pxLobby || !szKey || !szValue)
        return false;
    pxLobby->m_xData[szKey] = szValue;
    for (u64 uMember : pxLobby->m_auMembers)
        m_pxU->Notify(m_pxU->Find(uMember), Kelto_PC_SteamLobbyDataUpdate{uLobby, uLobby, 1});
    return true;
}

void Kelto_PC_SteamStandIn::Universe::MatchmakingView::SetLobbyGameServer(u64 uLobby, u32 uIPv4, u16 usPort,
                                                                          u64 uServer)
{
    if (Lobby* pxLobby = OwnedLobby(uLobby))
    {
        pxLobby->m_uServerIPv4 = uIPv4;
        pxLobby->m_usServerPort = usPort;
        pxLobby->m_uServerSteamID = uServer;
    }
}

// A limit below the present number of members is accepted and removes nobody. It only stops
// further joining: with 4 inside and a limit of 2, two must leave before there are fewer than 4,
// and three before one can enter.
bool Kelto_PC_SteamStandIn::Universe::MatchmakingView::SetLobbyMemberLimit(u64 uLobby, s32 iMax)
{
    Lobby* pxLobby = OwnedLobby(uLobby);
    if (!pxLobby || iMax < 1)
        return false;
    pxLobby->m_iMemberLimit = iMax;
    return true;
}

// Open to non-members, and 0 for an unknown lobby.
s32 Kelto_PC_SteamStandIn::Universe::MatchmakingView::GetLobbyMemberLimit(u64 uLobby)
{
    auto it = m_pxU->m_xLobbies.find(uLobby);
    return it == m_pxU->m_xLobbies.end() ? 0 : it->second.m_iMemberLimit;
}

// A closed lobby is left out of searches and refuses newcomers. Those inside stay.
bool Kelto_PC_SteamStandIn::Universe::MatchmakingView::SetLobbyJoinable(u64 uLobby, bool bJoinable)
{
    Lobby* pxLobby = OwnedLobby(uLobby);
    if (!pxLobby)
        return false;
    pxLobby->m_bJoinable = bJoinable;
    return true;
}

u64 Kelto_PC_SteamStandIn::Universe::MatchmakingView::GetLobbyOwner(u64 uLobby)
{
    auto it = m_pxU->m_xLobbies.find(uLobby);
    return it == m_pxU->m_xLobbies.end() ? 0 : it->second.m_uOwner;
}

// Only a present member can take over; ownership outside the lobby would leave nobody inside able
// to change it. No notice is sent, so others learn of it through GetLobbyOwner.
bool Kelto_PC_SteamStandIn::Universe::MatchmakingView::SetLobbyOwner(u64 uLobby, u64 uNewOwner)
{
    Lobby* pxLobby = OwnedLobby(uLobby);
    if (!pxLobby || !pxLobby->HasMember(uNewOwner))
        return false;
    pxLobby->m_uOwner = uNewOwner;
    return true;
}

// --- stats ---------------------------------------------------------------------

bool Kelto_PC_SteamStandIn::Universe::UserStatsView::RequestCurrentStats()
{
    // The statistics are in memory from the start, so nothing is loaded; only the notice that
    // callers wait for is sent, with result 1.
    m_pxU->Notify(m_pxMe, Kelto_PC_SteamUserStatsReceived{m_pxU->m_uAppID, 1, m_pxMe->m_uID});
    return true;
}

bool Kelto_PC_SteamStandIn::Universe::UserStatsView::StoreStats()
{
    // The values were stored when they were set, so this call just confirms. They last until
    // ResetAllStats or Reset.
    m_pxU->Notify(m_pxMe, Kelto_PC_SteamUserStatsStored{m_pxU->m_uAppID, 1});
    return true;
}

// Clears all three kinds of statistic whatever the argument says. No notice follows.
bool Kelto_PC_SteamStandIn::Universe::UserStatsView::ResetAllStats(bool)
{
    m_pxMe->m_xAvgRates.clear();
    m_pxMe->m_xIntStats.clear();
    m_pxMe->m_xFloatStats.clear();
    return true;
}

// Adds to running sums, so long sessions weigh more than short ones. 3 in 60 seconds and then 1 in
// 20 give 4 / 80 = 0.05 per second.
bool Kelto_PC_SteamStandIn::Universe::UserStatsView::UpdateAvgRateStat(const char* szName, f32 fCount, f64 dLength)
{
    // A length of zero or less is refused, which keeps the later division sound.
    if (!szName || dLength <= 0.0)
        return false;
    // operator[] starts an unknown name at 0 and 0.
    std::pair<f64, f64>& rx = m_pxMe->m_xAvgRates[szName];
    rx.first += fCount;
    rx.second += dLength;
    return true;
}

// A statistic is known by its name; one never set reads 0.
bool Kelto_PC_SteamStandIn::Universe::UserStatsView::GetStat(const char* szName, s32* piValue)
{
    if (!szName || !piValue)
        return false;
    // Uses find so that reading an unset statistic does not create it.
    auto it = m_pxMe->m_xIntStats.find(szName);
    *piValue = it == m_pxMe->m_xIntStats.end() ? 0 : it->second;
    return true;
}

// Reads the float store only; an integer set under the same name is not seen.
bool Kelto_PC_SteamStandIn::Universe::UserStatsView::GetStat(const char* szName, f32* pfValue)
{
    if (!szName || !pfValue)
        return false;
    auto it = m_pxMe->m_xFloatStats.find(szName);
    *pfValue = it == m_pxMe->m_xFloatStats.end() ? 0.0f : it->second;
    return true;
}

bool Kelto_PC_SteamStandIn::Universe::UserStatsView::SetStat(const char* szName, s32 iValue)
{
    if (!szName)
        return false;
    // Creates the statistic if need be. No name is refused for being unknown.
    m_pxMe->m_xIntStats[szName] = iValue;
    return true;
}

bool Kelto_PC_SteamStandIn::Universe::UserStatsView::SetStat(const char* szName, f32 fValue)
{
    if (!szName)
        return false;
    m_pxMe->m_xFloatStats[szName] = fValue;
    return true;
}

// --- remote storage ------------------------------------------------------------

bool Kelto_PC_SteamStandIn::Universe::RemoteStorageView::FileWrite(const char* szFile, const void* pvData, s32 iSize)
{
    // The name must not be empty. Null data is accepted for size 0, which makes an empty file.
    if (!szFile || !*szFile || iSize < 0 || (iSize > 0 && !pvData))
        return false;
    // Replaces the whole content; nothing is appended, and a shorter write leaves no old tail.
    m_pxMe->m_xFiles[szFile].assign((const u8*)pvData, (const u8*)pvData + iSize);
    return true;
}

// Reads from the start of the file, with no position kept between calls. A 10-byte file read with
// room for 4 gives the first 4 bytes each time.
s32 Kelto_PC_SteamStandIn::Universe::RemoteStorageView::FileRead(const char* szFile, void* pvData, s32 iSize)
{
    auto it = szFile ? m_pxMe->m_xFiles.find(szFile) : m_pxMe->m_xFiles.end();
    if (it == m_pxMe->m_xFiles.end() || iSize <= 0 || !pvData)
        return 0;
    const s32 iCopy = std::min<s32>(iSize, (s32)it->second.size());
    std::memcpy(pvData, it->second.data(), (std::size_t)iCopy);
    return iCopy;
}

bool Kelto_PC_SteamStandIn::Universe::RemoteStorageView::FileExists(const char* szFile)
{
    return szFile && m_pxMe->m_xFiles.count(szFile) != 0;
}

// 0 stands for a missing file as well as an empty one; FileExists tells them apart.
s32 Kelto_PC_SteamStandIn::Universe::RemoteStorageView::GetFileSize(const char* szFile)
{
    auto it = szFile ? m_pxMe->m_xFiles.find(szFile) : m_pxMe->m_xFiles.end();
    return it == m_pxMe->m_xFiles.end() ? 0 : (s32)it->second.size();
}

// --- game server -----------------------------------------------------------------

bool Kelto_PC_SteamStandIn::Universe::GameServerView::SendUserConnectAndAuthenticate(u32, const void* pvTicket,
                                                                                     u32 uSize, u64* puSteamID)
{
    // The ticket itself names the user, so no ID is passed in. 0 covers a wrong size, a missing
    // buffer and a wrong tag.
    const u64 uUser = ReadTicket(pvTicket, uSize);
    if (uUser == 0)
        return false;
    // Written before the verdict is known, and for a refused user too, so the caller can match the
    // later notice to this connection.
    if (puSteamID)
        *puSteamID = uUser;
    // A planned refusal still returns true: the ticket was submitted, and the verdict arrives as
    // record 202. Callers must not read true as admission.
    auto itDeny = m_pxU->m_xDenyReasons.find(uUser);
    if (itDeny != m_pxU->m_xDenyReasons.end())
    {
        // Zeroed so that the optional text is empty.
        Kelto_PC_SteamClientDeny xDeny{};
        xDeny.m_uSteamID = uUser;
        xDeny.m_iDenyReason = itDeny->second;
        m_pxU->NotifyServer(xDeny);
        return true;
    }
    // Entered at once, before the approval is delivered, so BUpdateUserData already answers true
    // in between.
    m_pxU->m_xServerClients.insert(uUser);
    m_pxU->NotifyServer(Kelto_PC_SteamClientApprove{uUser});
    return true;
}

// =================================================================================

Kelto_PC_SteamStandIn::Kelto_PC_SteamStandIn() : m_pxUniverse(std::make_unique<Universe>())
{
}

// Defined here because destroying the unique_ptr needs the complete Universe, which only this
// source file has.
Kelto_PC_SteamStandIn::~Kelto_PC_SteamStandIn() = default;

// Built on first use, which spares callers in other static initialisers a question of order. It is
// the same object for the whole process.
Kelto_PC_SteamStandIn& Kelto_PC_SteamStandIn::Get()
{
    static Kelto_PC_SteamStandIn s_xStandIn;
    return s_xStandIn;
}

// Writes the user ID and then the fixed tag, and answers the size written. With a null buffer, too
// little room or ID 0 it writes nothing and answers 0.
u32 Kelto_PC_SteamStandIn::MakeTicket(u64 uSteamID, void* pvOut, u32 uOutSize)
{
    if (!pvOut || uOutSize < kuTicketSize || !Kelto_PC_SteamIDIsValid(uSteamID))
        return 0;
    u8* puc = (u8*)pvOut;
    // Lowest byte first, by shifting, so the layout does not depend on the machine.
    // 0x0110000100000001 becomes 01 00 00 00 01 00 10 01.
    for (u32 i = 0; i < 8; ++i)
        puc[i] = (u8)(uSteamID >> (8 * i));
    std::memcpy(puc + 8, kaucTicketTag, sizeof(kaucTicketTag));
    return kuTicketSize;
}

// The reverse of MakeTicket. The size must match exactly, so a longer buffer has to be passed with
// the ticket's own length.
u64 Kelto_PC_SteamStandIn::ReadTicket(const void* pvTicket, u32 uSize)
{
    if (!pvTicket || uSize != kuTicketSize)
        return 0;
    const u8* puc = (const u8*)pvTicket;
    if (std::memcmp(puc + 8, kaucTicketTag, sizeof(kaucTicketTag)) != 0)
        return 0;
    u64 uSteamID = 0;
    // The cast comes before the shift: a u8 would be promoted to int, and shifting that by 32 or
    // more is undefined.
    for (u32 i = 0; i < 8; ++i)
        uSteamID |= (u64)puc[i] << (8 * i);
    return uSteamID;
}

// Throws away all users, lobbies, servers, registrations and marks, and the ID counters start
// over. Interface pointers and texts taken earlier are dead afterwards, so this must not be called
// from a handler or a server response.
void Kelto_PC_SteamStandIn::Reset()
{
    // The callback objects live outside the universe and would go on claiming to be registered, so
    // their flag is cleared while the list still exists.
    for (Universe::Registration& rx : m_pxUniverse->m_axRegistrations)
        rx.m_pxCallback->m_nCallbackFlags &= (u8)~Kelto_PC_SteamCallbackBase::FLAG_REGISTERED;
    m_pxUniverse = std::make_unique<Universe>();
}

u64 Kelto_PC_SteamStandIn::CreateUser(const char* szPersonaName)
{
    return m_pxUniverse->NewUser(szPersonaName)->m_uID;
}

// Takes the ID unchecked; Init refuses one that names nobody. After Init this switches at once
// which user the accessors and RunCallbacks serve.
void Kelto_PC_SteamStandIn::SetLocalUser(u64 uSteamID)
{
    m_pxUniverse->m_uLocalUser = uSteamID;
}

u64 Kelto_PC_SteamStandIn::GetLocalUser() const
{
    return m_pxUniverse->m_uLocalUser;
}

// Friendship is entered on both sides. Unknown IDs and a user paired with itself are ignored.
void Kelto_PC_SteamStandIn::SetFriends(u64 uUserA, u64 uUserB)
{
    Universe::User* pxA = m_pxUniverse->Find(uUserA);
    Universe::User* pxB = m_pxUniverse->Find(uUserB);
    if (pxA && pxB && pxA != pxB)
    {
        pxA->m_xFriends.insert(uUserB);
        pxB->m_xFriends.insert(uUserA);
    }
}

// A whole number given on the command line as steamappid replaces this in Init and in
// GameServer_Init.
void Kelto_PC_SteamStandIn::SetAppID(u32 uAppID)
{
    m_pxUniverse->m_uAppID = uAppID;
}

// Serves any user, bound or not, so no Init is needed; null for an unknown ID. The same holds for
// the five functions that follow.
Kelto_PC_SteamUserAPI* Kelto_PC_SteamStandIn::UserOf(u64 uSteamID)
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Find(uSteamID), &Universe::User::m_xUser);
}

Kelto_PC_SteamFriendsAPI* Kelto_PC_SteamStandIn::FriendsOf(u64 uSteamID)
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Find(uSteamID), &Universe::User::m_xFriendsView);
}

Kelto_PC_SteamNetworkingAPI* Kelto_PC_SteamStandIn::NetworkingOf(u64 uSteamID)
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Find(uSteamID), &Universe::User::m_xNet);
}

Kelto_PC_SteamMatchmakingAPI* Kelto_PC_SteamStandIn::MatchmakingOf(u64 uSteamID)
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Find(uSteamID), &Universe::User::m_xMatch);
}

Kelto_PC_SteamUserStatsAPI* Kelto_PC_SteamStandIn::UserStatsOf(u64 uSteamID)
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Find(uSteamID), &Universe::User::m_xStats);
}

Kelto_PC_SteamRemoteStorageAPI* Kelto_PC_SteamStandIn::RemoteStorageOf(u64 uSteamID)
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Find(uSteamID), &Universe::User::m_xStorage);
}

// Takes waiting notices away without running handlers, oldest first and at most uMax. This is how
// to read what arrived for a user who is not the local one, as RunCallbacks serves only that user.
u32 Kelto_PC_SteamStandIn::TakeNotices(u64 uSteamID, Notice* pxOut, u32 uMax)
{
    Universe::User* px = m_pxUniverse->Find(uSteamID);
    u32 uCount = 0;
    while (px && uCount < uMax && !px->m_xNotices.empty())
    {
        pxOut[uCount++] = px->m_xNotices.front();
        px->m_xNotices.pop_front();
    }
    return uCount;
}

// Stays listed until Reset, whether or not the own game server runs.
void Kelto_PC_SteamStandIn::AddListedServer(const Kelto_PC_SteamServerDetails& rxServer)
{
    m_pxUniverse->m_axListedServers.push_back(rxServer);
}

// Divides the summed counts by the summed lengths. 0 is the answer for an unknown user, an unset
// name and a null name.
f32 Kelto_PC_SteamStandIn::GetAvgRateStat(u64 uSteamID, const char* szName) const
{
    Universe::User* px = m_pxUniverse->Find(uSteamID);
    if (!px || !szName)
        return 0.0f;
    auto it = px->m_xAvgRates.find(szName);
    return (it == px->m_xAvgRates.end() || it->second.second <= 0.0) ? 0.0f
                                                                      : (f32)(it->second.first / it->second.second);
}

// Queues a record made by the caller as a notification. For the client it goes to the local user
// even before Init, and waits there; without a local user it is dropped.
void Kelto_PC_SteamStandIn::PostCallback(bool bGameServer, s32 iCallback, const void* pvData, u32 uSize)
{
    Notice xNotice = Universe::MakeNotice(iCallback, pvData, uSize, 0);
    if (bGameServer)
        m_pxUniverse->m_xServerNotices.push_back(xNotice);
    else if (Universe::User* px = m_pxUniverse->Find(m_pxUniverse->m_uLocalUser))
        px->m_xNotices.push_back(xNotice);
}

// Must be set before the result is delivered. The record's data still arrives, with the failure
// flag raised.
void Kelto_PC_SteamStandIn::MarkCallResultIOFailure(Kelto_PC_SteamAPICall xAPICall)
{
    m_pxUniverse->m_xIOFailures.insert(xAPICall);
}

// Applies from the next connection attempt on. A user already let in stays in.
void Kelto_PC_SteamStandIn::SetDenyReason(u64 uSteamID, s32 iReason)
{
    if (iReason == 0)
        m_pxUniverse->m_xDenyReasons.erase(uSteamID);
    else
        m_pxUniverse->m_xDenyReasons[uSteamID] = iReason;
}

bool Kelto_PC_SteamStandIn::IsGameServerRunning() const
{
    return m_pxUniverse->m_bServerRunning;
}

bool Kelto_PC_SteamStandIn::IsClientBound() const
{
    return m_pxUniverse->m_bClientBound;
}

bool Kelto_PC_SteamStandIn::Init()
{
    Universe& rxU = *m_pxUniverse;
    // Makes a user when none was set up, and NewUser turns it into the local one.
    if (rxU.m_uLocalUser == 0)
        rxU.NewUser("Player");
    // Fails only when SetLocalUser chose an ID that no user has.
    if (!rxU.Find(rxU.m_uLocalUser))
        return false;
    rxU.m_bClientBound = true;
    // Only a whole number: the program entry names any other value and the default stays.
    u32 uAppID = 0;
    if (Kelto_CommandLine::GetWholeNumber("steamappid", &uAppID))
        rxU.m_uAppID = uAppID;
    return true;
}

void Kelto_PC_SteamStandIn::RunCallbacks()
{
    // Held for the whole pump, so a handler that changes the local user does not redirect this
    // delivery.
    Universe::User* pxLocal = m_pxUniverse->Local();
    if (!pxLocal)
        return;
    // Server reports come first; notices their responses queue for this user are still delivered
    // in this same run.
    m_pxUniverse->ReportServerLists();
    m_pxUniverse->Deliver(pxLocal->m_xNotices, false);
}

// Unbinds the client but keeps its user, lobbies, statistics and undelivered notices, so a later
// Init goes on from there.
void Kelto_PC_SteamStandIn::Shutdown()
{
    Universe& rxU = *m_pxUniverse;
    rxU.m_bClientBound = false;
    // The client's registrations end with it; the game server's stay.
    std::erase_if(rxU.m_axRegistrations, [](const Universe::Registration& rx) {
        if (rx.m_pxCallback->m_nCallbackFlags & Kelto_PC_SteamCallbackBase::FLAG_GAMESERVER)
            return false;
        rx.m_pxCallback->m_nCallbackFlags &= (u8)~Kelto_PC_SteamCallbackBase::FLAG_REGISTERED;
        return true;
    });
    // Drops the local user's searches, so that no response object is called after the client has
    // ended.
    std::erase_if(rxU.m_axServerRequests,
                  [&rxU](const Universe::ServerListRequest& rx) { return rx.m_uOwner == rxU.m_uLocalUser; });
}

bool Kelto_PC_SteamStandIn::IsSteamRunning()
{
    return true;
}

void Kelto_PC_SteamStandIn::RegisterCallback(Kelto_PC_SteamCallbackBase* pxCallback, s32 iCallback)
{
    if (!pxCallback)
        return;
    // Removes an earlier registration first, so a callback is held once and runs once per notice.
    // Registering it again, with another ID even, moves it to the end of the order.
    UnregisterCallback(pxCallback);
    pxCallback->m_iCallback = iCallback;
    pxCallback->m_nCallbackFlags |= Kelto_PC_SteamCallbackBase::FLAG_REGISTERED;
    m_pxUniverse->m_axRegistrations.push_back({pxCallback, iCallback, 0});
}

void Kelto_PC_SteamStandIn::UnregisterCallback(Kelto_PC_SteamCallbackBase* pxCallback)
{
    if (!pxCallback)
        return;
    std::erase_if(m_pxUniverse->m_axRegistrations, [pxCallback](const Universe::Registration& rx) {
        // Handle 0 limits this to the callback registration; call results the same object waits
        // for stay.
        return rx.m_pxCallback == pxCallback && rx.m_xAPICall == 0;
    });
    pxCallback->m_nCallbackFlags &= (u8)~Kelto_PC_SteamCallbackBase::FLAG_REGISTERED;
}

// Does not set the registered flag, which stands for callbacks only. A handle of 0 is refused,
// since Deliver and the list take 0 as the sign of a callback.
void Kelto_PC_SteamStandIn::RegisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall)
{
    if (!pxCallback || xAPICall == 0)
        return;
    m_pxUniverse->m_axRegistrations.push_back({pxCallback, pxCallback->m_iCallback, xAPICall});
}

void Kelto_PC_SteamStandIn::UnregisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback,
                                                 Kelto_PC_SteamAPICall xAPICall)
{
    std::erase_if(m_pxUniverse->m_axRegistrations, [&](const Universe::Registration& rx) {
        // Both the object and the handle must match, so other calls the object waits for are left
        // alone.
        return rx.m_pxCallback == pxCallback && rx.m_xAPICall == xAPICall && xAPICall != 0;
    });
}

// Starts the server on paper: the address, two of the ports and the game directory go into its
// details, and the other arguments are not used. It always succeeds.
bool Kelto_PC_SteamStandIn::GameServer_Init(u32 uIPv4, u16, u16 usGamePort, u16, u16 usQueryPort, s32,
                                            const char* szGameDir, const char*)
{
    Universe& rxU = *m_pxUniverse;
    rxU.m_bServerRunning = true;
    rxU.m_bServerLoggedOn = true;
    // Wiped first, so no name, map or player count from an earlier run shows in a search.
    rxU.m_xServerDetails = Kelto_PC_SteamServerDetails{};
    rxU.m_xServerDetails.m_uSteamID = kuGameServerSteamID;
    rxU.m_xServerDetails.m_uIPv4 = uIPv4;
    rxU.m_xServerDetails.m_usConnectionPort = usGamePort;
    rxU.m_xServerDetails.m_usQueryPort = usQueryPort;
    CopyText(rxU.m_xServerDetails.m_szGameDir, sizeof(rxU.m_xServerDetails.m_szGameDir), szGameDir);
    // Only a whole number: the program entry names any other value and the default stays.
    u32 uAppID = 0;
    if (Kelto_CommandLine::GetWholeNumber("steamappid", &uAppID))
        rxU.m_uAppID = uAppID;
    // Queued, not delivered: the connected notice comes with the first GameServer_RunCallbacks.
    rxU.NotifyServer(Kelto_PC_SteamServersConnected{0});
    return true;
}

void Kelto_PC_SteamStandIn::GameServer_RunCallbacks()
{
    if (m_pxUniverse->m_bServerRunning)
        m_pxUniverse->Deliver(m_pxUniverse->m_xServerNotices, true);
}

// Ends the server and drops its clients and undelivered notices. Callback registrations stay, as
// do planned refusals and key values, and apply again after the next GameServer_Init.
void Kelto_PC_SteamStandIn::GameServer_Shutdown()
{
    Universe& rxU = *m_pxUniverse;
    rxU.m_bServerRunning = false;
    rxU.m_bServerListed = false;
    rxU.m_xServerClients.clear();
    rxU.m_xServerNotices.clear();
}

// Null while no server runs, also after a shutdown, so callers should ask each time and not keep
// the pointer.
Kelto_PC_SteamGameServerAPI* Kelto_PC_SteamStandIn::SteamGameServer()
{
    return m_pxUniverse->m_bServerRunning ? &m_pxUniverse->m_xGameServer : nullptr;
}

Kelto_PC_SteamGameServerUtilsAPI* Kelto_PC_SteamStandIn::SteamGameServerUtils()
{
    return m_pxUniverse->m_bServerRunning ? &m_pxUniverse->m_xGameServerUtils : nullptr;
}

Kelto_PC_SteamMasterServerUpdaterAPI* Kelto_PC_SteamStandIn::SteamMasterServerUpdater()
{
    return m_pxUniverse->m_bServerRunning ? &m_pxUniverse->m_xMasterServer : nullptr;
}

// The same object that UserOf gives for the local user, so state changed through one shows through
// the other.
Kelto_PC_SteamUserAPI* Kelto_PC_SteamStandIn::SteamUser()
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Local(), &Universe::User::m_xUser);
}

Kelto_PC_SteamFriendsAPI* Kelto_PC_SteamStandIn::SteamFriends()
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Local(), &Universe::User::m_xFriendsView);
}

// Shared by all users, because it answers for the application; it still needs a bound client.
Kelto_PC_SteamUtilsAPI* Kelto_PC_SteamStandIn::SteamUtils()
{
    return m_pxUniverse->Local() ? &m_pxUniverse->m_xUtils : nullptr;
}

Kelto_PC_SteamUserStatsAPI* Kelto_PC_SteamStandIn::SteamUserStats()
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Local(), &Universe::User::m_xStats);
}

Kelto_PC_SteamNetworkingAPI* Kelto_PC_SteamStandIn::SteamNetworking()
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Local(), &Universe::User::m_xNet);
}

Kelto_PC_SteamMatchmakingAPI* Kelto_PC_SteamStandIn::SteamMatchmaking()
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Local(), &Universe::User::m_xMatch);
}

Kelto_PC_SteamMatchmakingServersAPI* Kelto_PC_SteamStandIn::SteamMatchmakingServers()
{
    return m_pxUniverse->Local() ? &m_pxUniverse->m_xServers : nullptr;
}

Kelto_PC_SteamRemoteStorageAPI* Kelto_PC_SteamStandIn::SteamRemoteStorage()
{
    return m_pxUniverse->ViewOf(m_pxUniverse->Local(), &Universe::User::m_xStorage);
}

// --- the library the process uses ------------------------------------------------

namespace
{
// Null means the built-in library is in use. The pointer is not owned.
Kelto_PC_SteamLibrary* s_pxInstalled = nullptr;
}

// Chosen afresh at each call, so a reference kept across an Install would still reach the previous
// library.
Kelto_PC_SteamLibrary& Kelto_PC_SteamAPI()
{
    return s_pxInstalled ? *s_pxInstalled : Kelto_PC_SteamStandIn::Get();
}

// The installed object must outlive its use. Registrations made with the previous library are not
// carried over.
void Kelto_PC_SteamAPI_Install(Kelto_PC_SteamLibrary* pxLibrary)
{
    s_pxInstalled = pxLibrary;
}
