#ifndef KELTO_PC_STEAMDOUBLE_H
#define KELTO_PC_STEAMDOUBLE_H

// A scriptable game-platform library for tests. It records every call with its
// arguments, answers what the script says (null accessors, start-up failures,
// deny reasons, IO failures, master servers, peer-to-peer errors, voice, any
// notification) and passes the rest to a stand-in. Installed while it lives.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/pc/network/steamworks/kelto_pc_steamworks_standin.h"

class Kelto_PC_SteamDouble final : public Kelto_PC_SteamLibrary
{
public:
    struct Script
    {
        bool m_bFailInit = false;
        bool m_bFailGameServerInit = false;
        // Accessor names ("SteamUser", "SteamNetworking", ...) that answer null.
        std::set<std::string> m_xNullAccessors;
        std::vector<std::string> m_asMasterServers;
        bool m_bFailSendP2P = false;
        bool m_bFailReadP2P = false;
        bool m_bFailAcceptP2P = false;
        // What GetVoice hands out once (then no data).
        std::vector<u8> m_aucVoice;
        // The platform's client program is not running on this machine.
        bool m_bSteamNotRunning = false;
        // Users whose tickets the game server takes but never answers.
        std::set<u64> m_xUnansweredUsers;
    };

    explicit Kelto_PC_SteamDouble(Kelto_PC_SteamStandIn& rxStandIn);
    ~Kelto_PC_SteamDouble() override;
    Kelto_PC_SteamDouble(const Kelto_PC_SteamDouble&) = delete;
    Kelto_PC_SteamDouble& operator=(const Kelto_PC_SteamDouble&) = delete;

    Script m_xScript;

    // Every call so far, "Name(arg,arg)", oldest first.
    const std::vector<std::string>& Calls() const { return m_asCalls; }
    // The number of calls whose text starts with the prefix.
    std::size_t Count(const std::string& sPrefix) const;
    void ClearCalls() { m_asCalls.clear(); }

    // The game server denies the user with the reason (0 approves again).
    void Deny(u64 uSteamID, s32 iReason) { m_rxStandIn.SetDenyReason(uSteamID, iReason); }
    // The result of this call arrives with the IO-failure flag set.
    void FailCallResult(Kelto_PC_SteamAPICall xAPICall) { m_rxStandIn.MarkCallResultIOFailure(xAPICall); }
    template <class T>
    void Post(bool bGameServer, const T& rxNotice)
    {
        m_rxStandIn.PostCallback(bGameServer, T::kiCallbackID, &rxNotice, sizeof(T));
    }

    bool Init() override;
    void RunCallbacks() override;
    void Shutdown() override;
    bool IsSteamRunning() override;
    void RegisterCallback(Kelto_PC_SteamCallbackBase* pxCallback, s32 iCallback) override;
    void UnregisterCallback(Kelto_PC_SteamCallbackBase* pxCallback) override;
    void RegisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall) override;
    void UnregisterCallResult(Kelto_PC_SteamCallbackBase* pxCallback, Kelto_PC_SteamAPICall xAPICall) override;
    bool GameServer_Init(u32 uIPv4, u16 usSteamPort, u16 usGamePort, u16 usSpectatorPort, u16 usQueryPort,
                         s32 iServerMode, const char* szGameDir, const char* szVersion) override;
    void GameServer_RunCallbacks() override;
    void GameServer_Shutdown() override;
    Kelto_PC_SteamGameServerAPI* SteamGameServer() override;
    Kelto_PC_SteamGameServerUtilsAPI* SteamGameServerUtils() override;
    Kelto_PC_SteamMasterServerUpdaterAPI* SteamMasterServerUpdater() override;
    Kelto_PC_SteamUserAPI* SteamUser() override;
    Kelto_PC_SteamFriendsAPI* SteamFriends() override;
    Kelto_PC_SteamUtilsAPI* SteamUtils() override;
    Kelto_PC_SteamUserStatsAPI* SteamUserStats() override;
    Kelto_PC_SteamNetworkingAPI* SteamNetworking() override;
    Kelto_PC_SteamMatchmakingAPI* SteamMatchmaking() override;
    Kelto_PC_SteamMatchmakingServersAPI* SteamMatchmakingServers() override;
    Kelto_PC_SteamRemoteStorageAPI* SteamRemoteStorage() override;

    template <class... A>
    void Log(const char* szName, const A&... rxArgs)
    {
        std::ostringstream xOut;
        xOut << szName << "(";
        const char* szSep = "";
        ((xOut << szSep << Printable(rxArgs), szSep = ","), ...);
        (void)szSep;
        xOut << ")";
        m_asCalls.push_back(xOut.str());
    }

    struct Views;

private:
    template <class T>
    static auto Printable(const T& rx)
    {
        if constexpr (std::is_same_v<T, bool>)
            return (int)rx;
        else if constexpr (std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>)
            return std::string(rx ? rx : "(null)");
        else if constexpr (std::is_pointer_v<T>)
            return (const void*)rx;
        else if constexpr (std::is_same_v<T, u8> || std::is_same_v<T, s8>)
            return (int)rx;
        else
            return rx;
    }
    template <class API>
    API* Accessor(const char* szName, API* pxInner, API& rxWrapper, API*& rpxSlot);

    Kelto_PC_SteamStandIn& m_rxStandIn;
    std::vector<std::string> m_asCalls;
    Views* m_pxViews;
};

#endif
