/*
 * Passes lifecycle calls and player queries to the platform object when one exists, and answers
 * false without one. The only state kept here is whether the friends screen is open:
 * ShowFriendsGUI sets it from the platform's answer and OnFriendsGUIClosed clears it.
 */
#include "kelto/independent/network/online/kelto_friendslist.h"

namespace
{
bool s_bFriendsGUIActive = false;
}

void Kelto_FriendsList::Initialise()
{
    KELTO_ASSERT(GetInstance(), "s_pxInstance");
    if (GetInstance())
        GetInstance()->PlatformInitialise();
}

void Kelto_FriendsList::Shutdown()
{
    if (GetInstance())
        GetInstance()->PlatformShutdown();
}

void Kelto_FriendsList::Update()
{
    if (GetInstance())
        GetInstance()->PlatformUpdate();
}

// A refusal by the platform, or no platform object, also clears the flag left by an earlier
// showing.
void Kelto_FriendsList::ShowFriendsGUI() { s_bFriendsGUIActive = GetInstance() && GetInstance()->PlatformShowFriendsGUI(); }

void Kelto_FriendsList::OnFriendsGUIClosed()
{
    KELTO_ASSERT(s_bFriendsGUIActive, "expected friends gui to be active");
    s_bFriendsGUIActive = false;
}

bool Kelto_FriendsList::IsFriendsGUIActive() { return s_bFriendsGUIActive; }

bool Kelto_FriendsList::IsPlayerAFriend(const Kelto_Lobby_Player* pxPlayer)
{
    return GetInstance() && GetInstance()->PlatformIsPlayerAFriend(pxPlayer);
}

bool Kelto_FriendsList::IsPlayerBlocked(const Kelto_Lobby_Player* pxPlayer)
{
    return GetInstance() && GetInstance()->PlatformIsPlayerBlocked(pxPlayer);
}
