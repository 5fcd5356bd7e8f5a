#ifndef KELTO_FRIENDSLIST_H
#define KELTO_FRIENDSLIST_H

// The local player's friends as the platform knows them: whether a lobby
// player is a friend or blocked, and whether the platform's friends screen is
// open.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

class Kelto_Lobby_Player;

class Kelto_FriendsList : public Kelto_OnlineAPI<Kelto_FriendsList>
{
public:
    virtual void PlatformInitialise() = 0;
    virtual void PlatformShutdown() = 0;
    virtual void PlatformUpdate() = 0;
    virtual bool PlatformShowFriendsGUI() = 0;
    virtual bool PlatformIsPlayerAFriend(const Kelto_Lobby_Player* pxPlayer) = 0;
    virtual bool PlatformIsPlayerBlocked(const Kelto_Lobby_Player* pxPlayer) = 0;

    static void Initialise();
    static void Shutdown();
    static void Update();
    static void ShowFriendsGUI();
    static void OnFriendsGUIClosed();
    static bool IsFriendsGUIActive();
    static bool IsPlayerAFriend(const Kelto_Lobby_Player* pxPlayer);
    static bool IsPlayerBlocked(const Kelto_Lobby_Player* pxPlayer);
};

#endif
