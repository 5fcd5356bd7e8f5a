#include "kelto/pc/network/steamworks/kelto_pc_steamdouble.h"

#include <algorithm>
#include <cstring>

// Holds one wrapper for each Steam interface, kept out of the header. They live as long as the
// double, so a pointer handed to a caller stays valid until the double is destroyed.
struct Kelto_PC_SteamDouble::Views
{
    struct GameServer : Kelto_PC_SteamGameServerAPI
    {
        // The double whose log and script this wrapper uses; set once by the double's constructor.
        // The other wrappers have the same pair of pointers.
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamGameServerAPI* in = nullptr;
        // The comma operator runs the log first and the forwarded call second.
        void LogOff() override { d->Log("LogOff"), in->LogOff(); }
        u64 GetSteamID() override { return d->Log("GetSteamID"), in->GetSteamID(); }
        // Can play a server that accepts a ticket but never hears more about it, which lets a test
        // reach the caller's waiting state.
        bool SendUserConnectAndAuthenticate(u32 uIPv4, const void* pv, u32 uSize, u64* pu) override
        {
            d->Log("SendUserConnectAndAuthenticate", uIPv4, uSize);
            const u64 uUser = Kelto_PC_SteamStandIn::ReadTicket(pv, uSize);
            if (uUser != 0 && d->m_xScript.m_xUnansweredUsers.count(uUser))
            {
                if (pu)
                    *pu = uUser;
                return true;
            }
            return in->SendUserConnectAndAuthenticate(uIPv4, pv, uSize, pu);
        }
        void SendUserDisconnect(u64 u) override { d->Log("SendUserDisconnect", u), in->SendUserDisconnect(u); }
        bool BUpdateUserData(u64 u, const char* sz, u32 uScore) override
        {
            // The name and score go into the log, so a test can check the values as well as the
            // call.
            return d->Log("BUpdateUserData", u, sz, uScore), in->BUpdateUserData(u, sz, uScore);
        }
        void UpdateServerStatus(s32 a, s32 b, s32 c, const char* n, const char* s, const char* m) override
        {
            d->Log("UpdateServerStatus", a, b, c, n, s, m), in->UpdateServerStatus(a, b, c, n, s, m);
        }
        void SetGameType(const char* sz) override { d->Log("SetGameType", sz), in->SetGameType(sz); }
        u32 GetPublicIP() override { return d->Log("GetPublicIP"), in->GetPublicIP(); }
    } m_xGameServer;

    struct GameServerUtils : Kelto_PC_SteamGameServerUtilsAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamGameServerUtilsAPI* in = nullptr;
        void SetWarningMessageHook(Kelto_PC_SteamWarningHook pf) override
        {
            // Logs only whether a hook was given, as a function's address would differ from run to
            // run.
            d->Log("SetWarningMessageHook", pf != nullptr), in->SetWarningMessageHook(pf);
        }
        s32 GetConnectedUniverse() override { return d->Log("GetConnectedUniverse"), in->GetConnectedUniverse(); }
        const char* GetIPCountry() override { return d->Log("GetIPCountry"), in->GetIPCountry(); }
        u32 GetAppID() override { return d->Log("GetAppID"), in->GetAppID(); }
    } m_xGameServerUtils;

    // Forwards what the server publishes, but answers questions about the master servers from the
    // script.
    struct MasterServer : Kelto_PC_SteamMasterServerUpdaterAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamMasterServerUpdaterAPI* in = nullptr;
        void SetActive(bool b) override { d->Log("SetActive", b), in->SetActive(b); }
        void SetBasicServerData(u16 v, bool bDed, const char* r, const char* p, u16 m, bool bPw, const char* g) override
        {
            d->Log("SetBasicServerData", v, bDed, r, p, m, bPw, g), in->SetBasicServerData(v, bDed, r, p, m, bPw, g);
        }
        void SetKeyValue(const char* k, const char* v) override { d->Log("SetKeyValue", k, v), in->SetKeyValue(k, v); }
        s32 GetNumMasterServers() override
        {
            d->Log("GetNumMasterServers");
            return (s32)d->m_xScript.m_asMasterServers.size();
        }
        // Copies one scripted address into the caller's buffer and returns the length that was
        // stored. A null buffer, a size of 0 or less and an index outside the list all give 0.
        s32 GetMasterServerAddress(s32 i, char* sz, s32 iSize) override
        {
            d->Log("GetMasterServerAddress", i, iSize);
            const auto& as = d->m_xScript.m_asMasterServers;
            if (!sz || iSize <= 0)
                return 0;
            // Terminated before the index is checked, so a wrong index leaves an empty string and
            // not old contents.
            sz[0] = '\0';
            // The sign is tested first, because a negative index cast to size_t would become a
            // huge number.
            if (i < 0 || (std::size_t)i >= as.size())
                return 0;
            std::strncpy(sz, as[(std::size_t)i].c_str(), (std::size_t)iSize - 1);
            // strncpy adds no terminator when the source fills the space, so the last byte is set
            // here.
            sz[iSize - 1] = '\0';
            return (s32)std::strlen(sz);
        }
    } m_xMasterServer;

    // Forwards the local user's calls; only recorded voice can come from the script.
    struct User : Kelto_PC_SteamUserAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamUserAPI* in = nullptr;
        bool BLoggedOn() override { return d->Log("BLoggedOn"), in->BLoggedOn(); }
        u64 GetSteamID() override { return d->Log("GetSteamID"), in->GetSteamID(); }
        s32 InitiateGameConnection(void* pv, s32 iMax, u64 uServer, u32 uIP, u16 usPort, bool bSecure) override
        {
            // The buffer pv is left out of the log; its size and the server's details are enough
            // to recognise the call.
            d->Log("InitiateGameConnection", iMax, uServer, uIP, usPort, bSecure);
            return in->InitiateGameConnection(pv, iMax, uServer, uIP, usPort, bSecure);
        }
        void TerminateGameConnection(u32 uIP, u16 usPort) override
        {
            d->Log("TerminateGameConnection", uIP, usPort), in->TerminateGameConnection(uIP, usPort);
        }
        void StartVoiceRecording() override { d->Log("StartVoiceRecording"), in->StartVoiceRecording(); }
        void StopVoiceRecording() override { d->Log("StopVoiceRecording"), in->StopVoiceRecording(); }
        s32 GetVoice(bool bC, void* pv, u32 uSize, u32* pu, bool bU, void* pvU, u32 uUSize, u32* puU,
                     u32 uRate) override
        {
            d->Log("GetVoice", bC, uSize, bU, uUSize, uRate);
            // A reference, so that clearing it below empties the script itself.
            std::vector<u8>& rax = d->m_xScript.m_aucVoice;
            if (rax.empty())
                return in->GetVoice(bC, pv, uSize, pu, bU, pvU, uUSize, puU, uRate);
            // Limited to the caller's buffer: 100 scripted bytes and a buffer of 64 give 64.
            const u32 uCopy = std::min<u32>(uSize, (u32)rax.size());
            if (pv && uCopy)
                std::memcpy(pv, rax.data(), uCopy);
            if (pu)
                *pu = uCopy;
            // The script holds only one stream, so the second one is reported as empty.
            if (puU)
                *puU = 0;
            // One delivery uses up the script, including bytes that did not fit. A caller that
            // reads until nothing is left therefore does not get the same data forever.
            rax.clear();
            return 0;
        }
        Kelto_PC_SteamAuthTicket GetAuthSessionTicket(void* pv, s32 iMax, u32* pu) override
        {
            return d->Log("GetAuthSessionTicket", iMax), in->GetAuthSessionTicket(pv, iMax, pu);
        }
        s32 BeginAuthSession(const void* pv, s32 iSize, u64 u) override
        {
            // The ticket's size and the user are logged, not the ticket's bytes.
            return d->Log("BeginAuthSession", iSize, u), in->BeginAuthSession(pv, iSize, u);
        }
        void EndAuthSession(u64 u) override { d->Log("EndAuthSession", u), in->EndAuthSession(u); }
        void CancelAuthTicket(Kelto_PC_SteamAuthTicket x) override
        {
            d->Log("CancelAuthTicket", x), in->CancelAuthTicket(x);
        }
    } m_xUser;

    // Forwards without any scripted outcome. The overlay calls have no result, so the log is what
    // shows a test which page, user or dialog was asked for.
    struct Friends : Kelto_PC_SteamFriendsAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamFriendsAPI* in = nullptr;
        const char* GetPersonaName() override { return d->Log("GetPersonaName"), in->GetPersonaName(); }
        const char* GetFriendPersonaName(u64 u) override
        {
            return d->Log("GetFriendPersonaName", u), in->GetFriendPersonaName(u);
        }
        s32 GetFriendRelationship(u64 u) override
        {
            return d->Log("GetFriendRelationship", u), in->GetFriendRelationship(u);
        }
        void SetInGameVoiceSpeaking(u64 u, bool b) override
        {
            d->Log("SetInGameVoiceSpeaking", u, b), in->SetInGameVoiceSpeaking(u, b);
        }
        void ActivateGameOverlay(const char* sz) override
        {
            d->Log("ActivateGameOverlay", sz), in->ActivateGameOverlay(sz);
        }
        void ActivateGameOverlayToUser(const char* sz, u64 u) override
        {
            d->Log("ActivateGameOverlayToUser", sz, u), in->ActivateGameOverlayToUser(sz, u);
        }
        void ActivateGameOverlayToWebPage(const char* sz) override
        {
            d->Log("ActivateGameOverlayToWebPage", sz), in->ActivateGameOverlayToWebPage(sz);
        }
        void ActivateGameOverlayToStore(u32 u) override
        {
            d->Log("ActivateGameOverlayToStore", u), in->ActivateGameOverlayToStore(u);
        }
    } m_xFriends;

    // Its one call is logged with the same text as GetAppID() of the game server's utilities, so
    // counting that name counts both.
    struct Utils : Kelto_PC_SteamUtilsAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamUtilsAPI* in = nullptr;
        u32 GetAppID() override { return d->Log("GetAppID"), in->GetAppID(); }
    } m_xUtils;

    struct UserStats : Kelto_PC_SteamUserStatsAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamUserStatsAPI* in = nullptr;
        bool RequestCurrentStats() override { return d->Log("RequestCurrentStats"), in->RequestCurrentStats(); }
        bool StoreStats() override { return d->Log("StoreStats"), in->StoreStats(); }
        bool ResetAllStats(bool b) override { return d->Log("ResetAllStats", b), in->ResetAllStats(b); }
        bool UpdateAvgRateStat(const char* sz, f32 f, f64 dLen) override
        {
            return d->Log("UpdateAvgRateStat", sz, f, dLen), in->UpdateAvgRateStat(sz, f, dLen);
        }
        // Both overloads log the same name and key, so the log does not show which type was read.
        // The value is not logged either, as it is unknown before the call.
        bool GetStat(const char* sz, s32* pi) override { return d->Log("GetStat", sz), in->GetStat(sz, pi); }
        bool GetStat(const char* sz, f32* pf) override { return d->Log("GetStat", sz), in->GetStat(sz, pf); }
        // The new value is logged here, because it is already known before the call.
        bool SetStat(const char* sz, s32 i) override { return d->Log("SetStat", sz, i), in->SetStat(sz, i); }
        bool SetStat(const char* sz, f32 f) override { return d->Log("SetStat", sz, f), in->SetStat(sz, f); }
    } m_xUserStats;

    // Sending, reading and accepting can each be made to fail by a flag in the script; the other
    // calls are always forwarded.
    struct Networking : Kelto_PC_SteamNetworkingAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamNetworkingAPI* in = nullptr;
        bool SendP2PPacket(u64 u, const void* pv, u32 uSize, s32 iType, s32 iChannel) override
        {
            // Logged as the user, size, type and channel, in the form "SendP2PPacket(id,1200,0,0)"
            // that tests search for. The log comes first, so a failed send is counted too.
            d->Log("SendP2PPacket", u, uSize, iType, iChannel);
            return !d->m_xScript.m_bFailSendP2P && in->SendP2PPacket(u, pv, uSize, iType, iChannel);
        }
        bool IsP2PPacketAvailable(u32* pu, s32 iChannel) override
        {
            return d->Log("IsP2PPacketAvailable", iChannel), in->IsP2PPacketAvailable(pu, iChannel);
        }
        bool ReadP2PPacket(void* pv, u32 uSize, u32* pu, u64* puFrom, s32 iChannel) override
        {
            d->Log("ReadP2PPacket", uSize, iChannel);
            return !d->m_xScript.m_bFailReadP2P && in->ReadP2PPacket(pv, uSize, pu, puFrom, iChannel);
        }
        bool AcceptP2PSessionWithUser(u64 u) override
        {
            d->Log("AcceptP2PSessionWithUser", u);
            return !d->m_xScript.m_bFailAcceptP2P && in->AcceptP2PSessionWithUser(u);
        }
        bool CloseP2PSessionWithUser(u64 u) override
        {
            return d->Log("CloseP2PSessionWithUser", u), in->CloseP2PSessionWithUser(u);
        }
        bool GetP2PSessionState(u64 u, Kelto_PC_SteamP2PSessionState* px) override
        {
            return d->Log("GetP2PSessionState", u), in->GetP2PSessionState(u, px);
        }
    } m_xNetworking;

    struct Matchmaking : Kelto_PC_SteamMatchmakingAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamMatchmakingAPI* in = nullptr;
        // Filters are separate calls made ahead of RequestLobbyList(), so the log shows both which
        // were set and in which order.
        void AddRequestLobbyListNumericalFilter(const char* k, s32 v, s32 c) override
        {
            d->Log("AddRequestLobbyListNumericalFilter", k, v, c), in->AddRequestLobbyListNumericalFilter(k, v, c);
        }
        void AddRequestLobbyListFilterSlotsAvailable(s32 i) override
        {
            d->Log("AddRequestLobbyListFilterSlotsAvailable", i), in->AddRequestLobbyListFilterSlotsAvailable(i);
        }
        Kelto_PC_SteamAPICall RequestLobbyList() override { return d->Log("RequestLobbyList"), in->RequestLobbyList(); }
        u64 GetLobbyByIndex(s32 i) override { return d->Log("GetLobbyByIndex", i), in->GetLobbyByIndex(i); }
        bool RequestLobbyData(u64 u) override { return d->Log("RequestLobbyData", u), in->RequestLobbyData(u); }
        const char* GetLobbyData(u64 u, const char* k) override
        {
            return d->Log("GetLobbyData", u, k), in->GetLobbyData(u, k);
        }
        Kelto_PC_SteamAPICall CreateLobby(s32 t, s32 m) override
        {
            return d->Log("CreateLobby", t, m), in->CreateLobby(t, m);
        }
        Kelto_PC_SteamAPICall JoinLobby(u64 u) override { return d->Log("JoinLobby", u), in->JoinLobby(u); }
        void LeaveLobby(u64 u) override { d->Log("LeaveLobby", u), in->LeaveLobby(u); }
        s32 GetNumLobbyMembers(u64 u) override { return d->Log("GetNumLobbyMembers", u), in->GetNumLobbyMembers(u); }
        u64 GetLobbyMemberByIndex(u64 u, s32 i) override
        {
            return d->Log("GetLobbyMemberByIndex", u, i), in->GetLobbyMemberByIndex(u, i);
        }
        bool SetLobbyData(u64 u, const char* k, const char* v) override
        {
            return d->Log("SetLobbyData", u, k, v), in->SetLobbyData(u, k, v);
        }
        void SetLobbyGameServer(u64 u, u32 ip, u16 p, u64 s) override
        {
            // Logs the address as a plain number, in the form in which the caller passed it.
            d->Log("SetLobbyGameServer", u, ip, p, s), in->SetLobbyGameServer(u, ip, p, s);
        }
        bool SetLobbyMemberLimit(u64 u, s32 m) override
        {
            return d->Log("SetLobbyMemberLimit", u, m), in->SetLobbyMemberLimit(u, m);
        }
        s32 GetLobbyMemberLimit(u64 u) override { return d->Log("GetLobbyMemberLimit", u), in->GetLobbyMemberLimit(u); }
        bool SetLobbyJoinable(u64 u, bool b) override
        {
            return d->Log("SetLobbyJoinable", u, b), in->SetLobbyJoinable(u, b);
        }
        u64 GetLobbyOwner(u64 u) override { return d->Log("GetLobbyOwner", u), in->GetLobbyOwner(u); }
        bool SetLobbyOwner(u64 u, u64 o) override { return d->Log("SetLobbyOwner", u, o), in->SetLobbyOwner(u, o); }
    } m_xMatchmaking;

    struct Servers : Kelto_PC_SteamMatchmakingServersAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamMatchmakingServersAPI* in = nullptr;
        Kelto_PC_SteamServerListRequest RequestLANServerList(u32 a, Kelto_PC_SteamServerListResponse* px) override
        {
            return d->Log("RequestLANServerList", a), in->RequestLANServerList(a, px);
        }
        Kelto_PC_SteamServerListRequest RequestInternetServerList(u32 a, const Kelto_PC_SteamKeyValuePair* pxF, u32 n,
                                                                  Kelto_PC_SteamServerListResponse* px) override
        {
            // Only the number of filter pairs is logged, not their keys and values.
            return d->Log("RequestInternetServerList", a, n), in->RequestInternetServerList(a, pxF, n, px);
        }
        const Kelto_PC_SteamServerDetails* GetServerDetails(Kelto_PC_SteamServerListRequest r, s32 i) override
        {
            return d->Log("GetServerDetails", r, i), in->GetServerDetails(r, i);
        }
        void ReleaseRequest(Kelto_PC_SteamServerListRequest r) override
        {
            d->Log("ReleaseRequest", r), in->ReleaseRequest(r);
        }
    } m_xServers;

    // Forwards file access. The log has the name and the size but not the contents, which a test
    // can read back through FileRead().
    struct RemoteStorage : Kelto_PC_SteamRemoteStorageAPI
    {
        Kelto_PC_SteamDouble* d;
        Kelto_PC_SteamRemoteStorageAPI* in = nullptr;
        bool FileWrite(const char* f, const void* pv, s32 i) override
        {
            return d->Log("FileWrite", f, i), in->FileWrite(f, pv, i);
        }
        s32 FileRead(const char* f, void* pv, s32 i) override
        {
            return d->Log("FileRead", f, i), in->FileRead(f, pv, i);
        }
        bool FileExists(const char* f) override { return d->Log("FileExists", f), in->FileExists(f); }
        s32 GetFileSize(const char* f) override { return d->Log("GetFileSize", f), in->GetFileSize(f); }
    } m_xRemoteStorage;
};

Kelto_PC_SteamDouble::Kelto_PC_SteamDouble(Kelto_PC_SteamStandIn& rxStandIn)
    : m_rxStandIn(rxStandIn), m_pxViews(new Views)
{
    // Every wrapper gets its way back to the double before the installation below, since a call
    // can arrive as soon as the double is installed and would log through this pointer.
    m_pxViews->m_xGameServer.d = this;
    m_pxViews->m_xGameServerUtils.d = this;
    m_pxViews->m_xMasterServer.d = this;
    m_pxViews->m_xUser.d = this;
    m_pxViews->m_xFriends.d = this;
    m_pxViews->m_xUtils.d = this;
    m_pxViews->m_xUserStats.d = this;
    m_pxViews->m_xNetworking.d = this;
    m_pxViews->m_xMatchmaking.d = this;
    m_pxViews->m_xServers.d = this;
    m_pxViews->m_xRemoteStorage.d = this;
    // From here on, calls to the Steam API arrive at this object. The wrappers' inner pointers are
    // still null and are filled in by the accessors.
    Kelto_PC_SteamAPI_Install(this);
}

// Takes the object out of the API before the wrappers are deleted, so no new call can find it half
// destroyed. Interface pointers that callers still keep end here as well.
Kelto_PC_SteamDouble::~Kelto_PC_SteamDouble()
{
    Kelto_PC_SteamAPI_Install(nullptr);
    delete m_pxViews;
}

// Counts the recorded calls whose text begins with sPrefix. A bare name counts calls with any
// arguments, and a name with its arguments counts only those. Longer names match too: "Init" also
// finds "InitiateGameConnection". An empty prefix counts everything.
std::size_t Kelto_PC_SteamDouble::Count(const std::string& sPrefix) const
{
    return (std::size_t)std::count_if(m_asCalls.begin(), m_asCalls.end(),
                                      [&](const std::string& s) { return s.rfind(sPrefix, 0) == 0; });
}

// Shared path of all the interface getters. rxWrapper and rpxSlot belong together: the slot is the
// wrapper's own inner pointer, passed by reference so that it can be set here.
template <class API>
API* Kelto_PC_SteamDouble::Accessor(const char* szName, API* pxInner, API& rxWrapper, API*& rpxSlot)
{
    // Logged even when the answer is null, so a test can see that the caller asked.
    Log(szName);
    if (m_xScript.m_xNullAccessors.count(szName) || !pxInner)
        return nullptr;
    rpxSlot = pxInner;
    return &rxWrapper;
}

bool Kelto_PC_SteamDouble::Init()
{
    Log("Init");
    return !m_xScript.m_bFailInit && m_rxStandIn.Init();
}

void Kelto_PC_SteamDouble::RunCallbacks()
{
    Log("RunCallbacks");
    // Callbacks run inside this call. Steam calls that they make are therefore logged after the
    // "RunCallbacks" entry.
    m_rxStandIn.RunCallbacks();
}

void Kelto_PC_SteamDouble::Shutdown()
{
    Log("Shutdown");
    m_rxStandIn.Shutdown();
}

bool Kelto_PC_SteamDouble::IsSteamRunning()
{
    Log("IsSteamRunning");
    return !m_xScript.m_bSteamNotRunning && m_rxStandIn.IsSteamRunning();
}

void Kelto_PC_SteamDouble::RegisterCallback(Kelto_PC_SteamCallbackBase* pxCallback, s32 iCallback)
{
    Log("RegisterCallback", iCallback);
    m_rxStandIn.RegisterCallback(pxCallback, iCallback);
}

void Kelto_PC_SteamDouble::UnregisterCallback(Kelto_PC_SteamCallbackBase* pxCallback)
{
    // The number is read from the object before it is unregistered; a null pointer is logged as 0.
    Log("UnregisterCallback", pxCallback ? pxCallback->m_iCallback : 0);
    m_rxStandIn.UnregisterCallback(pxCallback);
}

void Kelto_PC_SteamDouble::RegisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall)
{
    // Logs the call handle, which ties this entry to the lobby call that returned it.
    Log("RegisterCallResult", xAPICall);
    m_rxStandIn.RegisterCallResult(pxCallback, xAPICall);
}

void Kelto_PC_SteamDouble::UnregisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall)
{
    Log("UnregisterCallResult", xAPICall);
    m_rxStandIn.UnregisterCallResult(pxCallback, xAPICall);
}

bool Kelto_PC_SteamDouble::GameServer_Init(u32 uIPv4, u16 usSteamPort, u16 usGamePort, u16 usSpectatorPort,
                                           u16 usQueryPort, s32 iServerMode, const char* szGameDir,
                                           const char* szVersion)
{
    Log("GameServer_Init", uIPv4, usSteamPort, usGamePort, usSpectatorPort, usQueryPort, iServerMode, szGameDir,
        szVersion);
    return !m_xScript.m_bFailGameServerInit &&
           m_rxStandIn.GameServer_Init(uIPv4, usSteamPort, usGamePort, usSpectatorPort, usQueryPort, iServerMode,
                                       szGameDir, szVersion);
}

void Kelto_PC_SteamDouble::GameServer_RunCallbacks()
{
    Log("GameServer_RunCallbacks");
    // Separate from RunCallbacks(), so a test can tell which of the two loops was driven.
    m_rxStandIn.GameServer_RunCallbacks();
}

void Kelto_PC_SteamDouble::GameServer_Shutdown()
{
    Log("GameServer_Shutdown");
    m_rxStandIn.GameServer_Shutdown();
}

Kelto_PC_SteamGameServerAPI* Kelto_PC_SteamDouble::SteamGameServer()
{
    return Accessor("SteamGameServer", m_rxStandIn.SteamGameServer(),
                    (Kelto_PC_SteamGameServerAPI&)m_pxViews->m_xGameServer, m_pxViews->m_xGameServer.in);
}

Kelto_PC_SteamGameServerUtilsAPI* Kelto_PC_SteamDouble::SteamGameServerUtils()
{
    // The name given here is also the key that the script uses to make this getter return null, so
    // changing it would silently disconnect such tests.
    return Accessor("SteamGameServerUtils", m_rxStandIn.SteamGameServerUtils(),
                    (Kelto_PC_SteamGameServerUtilsAPI&)m_pxViews->m_xGameServerUtils, m_pxViews->m_xGameServerUtils.in);
}

Kelto_PC_SteamMasterServerUpdaterAPI* Kelto_PC_SteamDouble::SteamMasterServerUpdater()
{
    return Accessor("SteamMasterServerUpdater", m_rxStandIn.SteamMasterServerUpdater(),
                    (Kelto_PC_SteamMasterServerUpdaterAPI&)m_pxViews->m_xMasterServer, m_pxViews->m_xMasterServer.in);
}

Kelto_PC_SteamUserAPI* Kelto_PC_SteamDouble::SteamUser()
{
    // The wrapper's address is the same at each call, so a caller may compare or keep it while the
    // double lives.
    return Accessor("SteamUser", m_rxStandIn.SteamUser(), (Kelto_PC_SteamUserAPI&)m_pxViews->m_xUser,
                    m_pxViews->m_xUser.in);
}

Kelto_PC_SteamFriendsAPI* Kelto_PC_SteamDouble::SteamFriends()
{
    return Accessor("SteamFriends", m_rxStandIn.SteamFriends(), (Kelto_PC_SteamFriendsAPI&)m_pxViews->m_xFriends,
                    m_pxViews->m_xFriends.in);
}

Kelto_PC_SteamUtilsAPI* Kelto_PC_SteamDouble::SteamUtils()
{
    return Accessor("SteamUtils", m_rxStandIn.SteamUtils(), (Kelto_PC_SteamUtilsAPI&)m_pxViews->m_xUtils,
                    m_pxViews->m_xUtils.in);
}

Kelto_PC_SteamUserStatsAPI* Kelto_PC_SteamDouble::SteamUserStats()
{
    // Returning null here lets a test play a client whose statistics are missing while the other
    // interfaces still work.
    return Accessor("SteamUserStats", m_rxStandIn.SteamUserStats(),
                    (Kelto_PC_SteamUserStatsAPI&)m_pxViews->m_xUserStats, m_pxViews->m_xUserStats.in);
}

Kelto_PC_SteamNetworkingAPI* Kelto_PC_SteamDouble::SteamNetworking()
{
    return Accessor("SteamNetworking", m_rxStandIn.SteamNetworking(),
                    (Kelto_PC_SteamNetworkingAPI&)m_pxViews->m_xNetworking, m_pxViews->m_xNetworking.in);
}

Kelto_PC_SteamMatchmakingAPI* Kelto_PC_SteamDouble::SteamMatchmaking()
{
    return Accessor("SteamMatchmaking", m_rxStandIn.SteamMatchmaking(),
                    (Kelto_PC_SteamMatchmakingAPI&)m_pxViews->m_xMatchmaking, m_pxViews->m_xMatchmaking.in);
}

Kelto_PC_SteamMatchmakingServersAPI* Kelto_PC_SteamDouble::SteamMatchmakingServers()
{
    // Independent of the lobby interface above: each has its own name in the script and its own
    // inner pointer.
    return Accessor("SteamMatchmakingServers", m_rxStandIn.SteamMatchmakingServers(),
                    (Kelto_PC_SteamMatchmakingServersAPI&)m_pxViews->m_xServers, m_pxViews->m_xServers.in);
}

Kelto_PC_SteamRemoteStorageAPI* Kelto_PC_SteamDouble::SteamRemoteStorage()
{
    // Follows the same rule as the other getters, so remote storage too can be withheld by name.
    return Accessor("SteamRemoteStorage", m_rxStandIn.SteamRemoteStorage(),
                    (Kelto_PC_SteamRemoteStorageAPI&)m_pxViews->m_xRemoteStorage, m_pxViews->m_xRemoteStorage.in);
}
