/*
 * Creates and destroys, as one set, the network API objects of a single backend, picked by a class
 * hash worked out from the link type. The first CreateAPIs call makes the base objects; a later
 * one, made while the link is at basic level and its type aims for full, adds lobby, chat and
 * completion history. The hash and two flags record how far the set has got. DestroyAPIs releases
 * both stages and resets that state, which must happen before another backend can be chosen.
 */
#include "kelto/independent/network/online/api/kelto_netapimanager.h"

#include <cstdio>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_friendslist.h"
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"
#include "kelto/independent/network/online/kelto_leaderboards.h"
#include "kelto/independent/network/online/kelto_lobbyapi.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"
#include "kelto/pc/network/kelto_platform_networkutilities.h"

namespace
{
bool s_bAPIsCreated = false;
bool s_bFullAPIsCreated = false;
// Zero exactly while no set exists, since a zero hash is turned down before anything is created.
u32 s_uHash = 0;
// Shared by all GetAPIText calls: a pointer returned earlier shows the text of the latest call.
char s_szAPIText[32];

// The manager's own pointer to the object it made of each base.
template <class TBase> TBase*& OwnedAPI()
{
    // Each base type gets its own copy of this static, so null means that this base alone has no
    // object.
    static TBase* s_pxAPI = nullptr;
    return s_pxAPI;
}

template <class TBase> bool CreateAPI(u32 uHash)
{
    TBase*& rpxAPI = OwnedAPI<TBase>();
    if (rpxAPI)
    {
        KELTO_ASSERT(false, "API already created");
        return false;
    }
    const bool bCreated = TBase::GetClassFactory().CreateClass(uHash, rpxAPI, true);
    KELTO_ASSERTF(bCreated && rpxAPI, "Couldn't create a %s API", Kelto_NetAPIManager::GetAPIName(uHash));
    return bCreated && rpxAPI;
}

// An empty slot counts as released, which lets ReleaseAll run over a set that is half made or has
// no lobby objects.
template <class TBase> bool ReleaseAPI()
{
    TBase*& rpxAPI = OwnedAPI<TBase>();
    if (!rpxAPI)
        return true;
    TBase::ClassFactory::DestroyClass(rpxAPI);
    KELTO_ASSERT(!rpxAPI, "Couldn't release API");
    return !rpxAPI;
}

void ReleaseAll()
{
    ReleaseAPI<Kelto_NetLinkManager>();
    ReleaseAPI<Kelto_NetUtilities>();
    ReleaseAPI<Kelto_LobbyAPI>();
    ReleaseAPI<Kelto_Chat>();
    ReleaseAPI<Kelto_GameCompletionHistory>();
    ReleaseAPI<Kelto_FriendsList>();
    ReleaseAPI<Kelto_Leaderboards>();
    ReleaseAPI<Kelto_LeaderboardStats>();
    ReleaseAPI<Kelto_SinglePlayerStats>();
}

bool Command_API(bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf("%s", s_uHash ? Kelto_NetAPIManager::GetAPIName(s_uHash) : "None");
    return true;
}
} // namespace

const char* Kelto_NetAPIManager::GetAPIName(u32 uClassHash)
{
    switch (uClassHash)
    {
    case KELTO_NETAPI_HASH_GAMECENTER: return "Game Center";
    case KELTO_NETAPI_HASH_STEAM: return "Steam";
    case KELTO_NETAPI_HASH_LAN: return "LAN";
    case KELTO_NETAPI_HASH_PSN: return "PSN";
    case KELTO_NETAPI_HASH_ONLIVE: return "OnLive with GameSpy";
    case KELTO_NETAPI_HASH_GAMESPY: return "GameSpy";
    case KELTO_NETAPI_HASH_XBOXLIVE: return "XboxLive";
    default: return "UNKNOWN";
    }
}

// The type is in and out: a pending invitation or the platform's choice can replace it, so a
// caller that still needs the original keeps a copy. Zero means no set fits.
u32 Kelto_NetAPIManager::GetAPIClassHashForType(s32* piType)
{
    if (Kelto_NetLinkManager::HasInvitationPending())
        *piType = Kelto_NetLinkManager::GetInvitationPending();
    u32 uHash = 0;
    switch (*piType)
    {
    case KELTO_NETLINK_LAN:
    case KELTO_NETLINK_DIRECT: uHash = KELTO_NETAPI_HASH_LAN; break;
    case KELTO_NETLINK_INTERNET:
    case KELTO_NETLINK_ADHOC:
    case KELTO_NETLINK_INTERNET_BASIC: uHash = Platform_NetAPIManager_ChooseAPISet(piType); break;
    default: break;
    }
    // A basic internet link can only be raised as an internet link.
    if (!Kelto_NetLinkManager::IsDisconnected() && Kelto_NetLinkManager::GetType() == KELTO_NETLINK_INTERNET_BASIC &&
        *piType != KELTO_NETLINK_INTERNET)
        uHash = 0;
    return uHash;
}

bool Kelto_NetAPIManager::CreateAPIs(s32* piType)
{
    const s32 iRequested = *piType;
    const u32 uHash = GetAPIClassHashForType(piType);
    if (!s_bAPIsCreated)
    {
        const char* szRequested = Kelto_NetLinkManager::GetTypeName(iRequested);
        const char* szGiven = Kelto_NetLinkManager::GetTypeName(*piType);
        Kelto_DebugPrintf("NetLink requested %s, given %s\n", szRequested ? szRequested : "",
                          szGiven ? szGiven : "");
        Kelto_DebugPrintf("Creating APIs for %s\n", GetAPIName(uHash));
        if (uHash == 0)
        {
            // Finding no set for a basic internet link is an expected answer; for other types it
            // asserts.
            KELTO_ASSERT(*piType == KELTO_NETLINK_INTERNET_BASIC, "No API available");
            return false;
        }
        // Every creation is tried, so that one report names each missing class.
        bool bOK = CreateAPI<Kelto_NetLinkManager>(uHash);
        // The call stands left of && so that an earlier failure cannot short-circuit it away.
        bOK = CreateAPI<Kelto_NetUtilities>(uHash) && bOK;
        if (Kelto_NetLinkManager::TypeUsesLobby(*piType))
        {
            bOK = CreateAPI<Kelto_FriendsList>(uHash) && bOK;
            bOK = CreateAPI<Kelto_Leaderboards>(uHash) && bOK;
            bOK = CreateAPI<Kelto_LeaderboardStats>(uHash) && bOK;
            bOK = CreateAPI<Kelto_SinglePlayerStats>(uHash) && bOK;
        }
        if (!bOK)
        {
            // Nothing of a half-made set stays behind: the next request starts afresh.
            ReleaseAll();
            return false;
        }
        // Recorded only once the whole base set exists, so after a failed attempt the next call
        // takes this first stage again.
        s_uHash = uHash;
        s_bAPIsCreated = true;
        return true;
    }

    // A set in place is not swapped: with the LAN set made, a request that resolves to Steam, or
    // to zero, fails here and leaves the LAN objects alone.
    if (uHash != s_uHash)
        return false;
    if (Kelto_NetLinkManager::GetLevel() == KELTO_NETLINK_BASIC &&
        Kelto_NetLinkManager::GetTargetLevelForType(*piType) == KELTO_NETLINK_FULL)
    {
        // Types without a lobby have no second stage, and a repeated request must not reach
        // CreateAPI, which asserts on a filled slot.
        if (s_bFullAPIsCreated || !Kelto_NetLinkManager::TypeUsesLobby(*piType))
            return true;
        s_bFullAPIsCreated = true;
        bool bOK = CreateAPI<Kelto_LobbyAPI>(uHash);
        bOK = CreateAPI<Kelto_Chat>(uHash) && bOK;
        bOK = CreateAPI<Kelto_GameCompletionHistory>(uHash) && bOK;
        return bOK;
    }
    KELTO_ASSERT(false, "Invalid request");
    return false;
}

void Kelto_NetAPIManager::DestroyAPIs()
{
    if (!s_bAPIsCreated)
        return;
    Kelto_DebugPrintf("Destroying APIs for %s\n", GetAPIName(s_uHash));
    ReleaseAll();
    s_bAPIsCreated = false;
    s_bFullAPIsCreated = false;
    s_uHash = 0;
}

u32 Kelto_NetAPIManager::GetAPIHash() { return s_uHash; }
bool Kelto_NetAPIManager::AreAPIsCreated() { return s_bAPIsCreated; }
bool Kelto_NetAPIManager::AreFullAPIsCreated() { return s_bFullAPIsCreated; }

const char* Kelto_NetAPIManager::GetAPIText(s32 iType)
{
    if (iType == -1)
        iType = Kelto_NetLinkManager::GetType();
    // The lookup gets a copy because it can replace the type, while the suffix is judged on the
    // type asked about. On the LAN set, a type aiming for full gives "LAN" with a lobby and "LAN
    // (Direct)" without; any other gives "LAN (Basic)". The longest text, "OnLive with GameSpy
    // (Direct)", needs 28 characters and a terminator, within the 32 bytes.
    s32 iChosen = iType;
    const u32 uHash = GetAPIClassHashForType(&iChosen);
    const bool bFull = Kelto_NetLinkManager::GetTargetLevelForType(iType) == KELTO_NETLINK_FULL;
    // A name too long for the buffer is cut; the text is only shown.
    if (std::snprintf(s_szAPIText, sizeof(s_szAPIText), "%s%s%s", GetAPIName(uHash),
                      bFull && !Kelto_NetLinkManager::TypeUsesLobby(iType) ? " (Direct)" : "",
                      bFull ? "" : " (Basic)") < 0)
        s_szAPIText[0] = 0;
    return s_szAPIText;
}

void Kelto_NetAPIManager::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddCmd_Void(u"Network.Netlink.API", Command_API);
}
