// The game's answers to the engine network's questions. Most are fixed: this
// game keeps no players of its own beside the network's, sends every message
// to every machine and adds no replication descriptions of its own here.

#include <string_view>

#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

void Kelto_Network::Project_GetMsgIDDesc(u16 usID, const char*& rszResult)
{
    if (const char* szName = Talmor_GetMessageIDName(usID))
        rszResult = szName;
}

void Kelto_Network::Project_GetEntityClassName(u16, const char*&) {}

bool Kelto_Network::Project_IsLocalGuid(u32) { return false; }

bool Kelto_Network::Project_RemoveLocalPlayer(u32) { return false; }

// The one game player whose lobby name (the name ListPlayers prints) is szName; nobody when
// none is, or when more than one is.
u32 Kelto_Network::Project_FindPlayerByName(const Kelto_UnicodeChar* szName, bool)
{
    if (!szName || !*szName)
        return KELTO_GUID_UNREGISTERED;
    u32 uFound = KELTO_GUID_UNREGISTERED;
    for (u32 u = 0; u < GetNumberOfPlayers(); ++u)
    {
        const Kelto_UnicodeChar* pwcName = Project_GetPlayerName(GetPlayerGuid(u));
        if (!pwcName || std::u16string_view(pwcName) != std::u16string_view(szName))
            continue;
        if (uFound != KELTO_GUID_UNREGISTERED)
            return KELTO_GUID_UNREGISTERED;
        uFound = GetPlayerGuid(u);
    }
    return uFound;
}

// A player's name is its lobby member's: without one, ListPlayers would print no name and
// RemovePlayer would take no listed ID.
const Kelto_UnicodeChar* Kelto_Network::Project_GetPlayerName(u32 uGuid)
{
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::IsInitialised() ? Kelto_Lobby_System::GetLobby() : nullptr;
    const Kelto_Lobby_Player* pxMember = pxLobby ? pxLobby->FindPlayerByGUID(uGuid) : nullptr;
    return pxMember ? pxMember->GetName() : nullptr;
}

bool Kelto_Network::Project_ListServerPlayers() { return false; }

bool Kelto_Network::Project_ListClientPlayers() { return false; }

bool Kelto_Network::Project_ShouldSendToMachine(const Kelto_Message*, s32) { return true; }

bool Kelto_Network::Project_GetReplacedStateKey(const Kelto_Message* pxMessage, u64& ruKey)
{
    // An item's use and idling are its state: a copy takes only the newest (it ignores an older
    // one), so a later one for the same item replaces the earlier.
    const u16 usID = pxMessage->GetID();
    if (usID != TALMOR_MSGID_ITEM_BEGIN_USING && usID != TALMOR_MSGID_ITEM_BEGIN_IDLING)
        return false;
    u32 uGroupHash = 0;
    u32 uItemHash = 0;
    if (!pxMessage->ReadU32(0, uGroupHash) || !pxMessage->ReadU32(4, uItemHash))
        return false;
    ruKey = ((u64)uGroupHash << 32) | uItemHash;
    return true;
}

const void* Kelto_Network::Project_GetNetMsgDescription(u16, u16) { return nullptr; }

bool Kelto_Network::Project_IsNetMsgCompressed(u16, u16) { return false; }
