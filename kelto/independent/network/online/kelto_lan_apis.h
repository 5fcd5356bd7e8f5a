#ifndef KELTO_LAN_APIS_H
#define KELTO_LAN_APIS_H

// The local-network online APIs besides the lobby, the net link and the
// network utilities. Only the chat does real work: its texts go through the
// lobby to and from a dedicated server and directly to the other players'
// machines as transport datagrams. The others have no local-network back end
// and answer at once with nothing.

#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_friendslist.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"

class Kelto_LAN_Chat : public Kelto_Chat
{
public:
    u32 GetClassHash() const override;
    void PlatformInitialise() override;
    void PlatformShutdown() override;
    void PlatformUpdate() override;
    void AddPlayer(const Kelto_NetPlayerID&) override {}
    void RemovePlayer(const Kelto_NetPlayerID&) override {}
    bool IsPlayerTalking(const Kelto_NetPlayerID&) override { return false; }
    bool IsLocalMicAttached() override { return false; }

    // A chat datagram's payload as the transport received it. It counts only when its source
    // address and port are a lobby player's connect identity, and then as that player.
    static bool ReceiveDatagram(const Kelto_NetAddress& xAddress, u16 usPort, const u8* pucPayload, u32 uSize);
};

class Kelto_LAN_FriendsList : public Kelto_FriendsList
{
public:
    u32 GetClassHash() const override;
    void PlatformInitialise() override {}
    void PlatformShutdown() override {}
    void PlatformUpdate() override {}
    bool PlatformShowFriendsGUI() override { return false; }
    bool PlatformIsPlayerAFriend(const Kelto_Lobby_Player*) override { return false; }
    bool PlatformIsPlayerBlocked(const Kelto_Lobby_Player*) override { return false; }
};

class Kelto_LAN_GameCompletionHistory : public Kelto_GameCompletionHistory
{
public:
    u32 GetClassHash() const override;
    void StartRead() override;
    bool IsReadComplete() override;
    void StartWrite() override;
    bool IsWriteComplete() override;
};

class Kelto_LAN_Leaderboards : public Kelto_Leaderboards
{
public:
    u32 GetClassHash() const override;
    void PlatformInitialise() override {}
    void PlatformShutdown() override {}
    Kelto_Leaderboard* CreateLeaderboard(u32 uLeaderboard, bool bFriendsOnly) override;
    void DoPlayerListAction(u32) override {}
};

// A read that never starts, and that ends at once, without data, when asked.
class Kelto_LAN_LeaderboardRead : public Kelto_Leaderboard
{
public:
    using Kelto_Leaderboard::Kelto_Leaderboard;
    bool IsReadComplete() override
    {
        m_bError = true;
        return true;
    }
    bool StartRead() override { return false; }
};

class Kelto_LAN_LeaderboardStats : public Kelto_LeaderboardStats
{
public:
    u32 GetClassHash() const override;
    bool IsStatsReady() override { return true; }
    void RefreshStats() override {}
    s32 PlatformGetStatInt(u32, u32) override { return 0; }
    f32 PlatformGetStatFloat(u32, u32) override { return 0.0f; }
};

// Every report is done by the first update after it begins.
class Kelto_LAN_SinglePlayerStats : public Kelto_SinglePlayerStats
{
public:
    u32 GetClassHash() const override;
    void PlatformStartGame() override {}
    void PlatformEndGame() override {}
    bool IsStartGameComplete() override { return true; }
    bool IsEndGameComplete() override { return true; }
    void PlatformUpdate() override {}
    void PlatformAbort() override {}
};

#endif
