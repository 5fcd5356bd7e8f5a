/*
 * Gives the online services facts about this machine and its user: a hash of the host name, a
 * default player name, and the API set that serves a link type. The player name joins the login
 * name to a number taken from the log folder. The API choice depends on whether Steamworks is
 * initialised and its classes are registered, with the LAN set as the usual fallback.
 */
#include "kelto/pc/network/kelto_platform_networkutilities.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/online/api/kelto_netapimanager.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc-cli/core/kelto_windows.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

u32 Platform_NetworkUtilities_GetComputerNameHash()
{
    char szName[256] = {};
    if (::gethostname(szName, sizeof(szName) - 1) != 0)
    {
        KELTO_ASSERT(false, "Failed to get computer name");
        return 0;
    }
    return Kelto_GetHashID(szName);
}

void Platform_Lobby_GetLocalPlayerName(Kelto_UnicodeChar* wszBuffer, u32 uSizeInChars)
{
    char szUser[256];
    if (!wszBuffer || uSizeInChars == 0 || Platform_GetUserName(szUser, sizeof(szUser)) == 0)
        return;
    char szPath[260];
    // The file name is a mere probe: only the folder in the redirected path matters. A path
    // starting "logfiles_4312" gives "name(4312)", while plain "logfiles" has no digit after the
    // prefix and gives "name".
    const char* szLogPath = Kelto_LogFile_RedirectPath("logfiles\\z", szPath, sizeof(szPath));
    // A second instance logs to "logfiles_<pid>", a numbered one to "logfiles<n>": either
    // number tells this instance's players apart.
    const u32 uPrefix = 8;
    bool bNumbered = false;
    long lNumber = 0;
    if (std::strlen(szLogPath) > uPrefix && strncasecmp(szLogPath, "logfiles", uPrefix) == 0)
    {
        const char* pc = szLogPath + uPrefix;
        if (*pc == '_')
            ++pc;
        if (std::isdigit((unsigned char)*pc))
        {
            // Kept apart from the value, so a folder numbered 0 still adds "(0)".
            bNumbered = true;
            while (std::isdigit((unsigned char)*pc) && lNumber < 1000000000L)
                lNumber = lNumber * 10 + (*pc++ - '0');
        }
    }
    if (bNumbered)
        Kelto_PrintfToBfr_Wide(wszBuffer, u"%S(%d)", uSizeInChars, true, szUser, (int)lNumber);
    else
        Kelto_PrintfToBfr_Wide(wszBuffer, u"%S", uSizeInChars, true, szUser);
}

bool Platform_NetAPIManager_IsSteamworksInitialised() { return Kelto_PC_Steamworks::IsInitialised(); }

u32 Platform_NetAPIManager_ChooseAPISet(s32* piType)
{
    // The game-platform set serves only where the platform runs and has its classes;
    // otherwise the choice is the one made without it.
    if (Platform_NetAPIManager_IsSteamworksInitialised() &&
        Kelto_NetLinkManager::GetClassFactory().IsRegistered(KELTO_NETAPI_HASH_STEAM, true))
    {
        // The basic internet type is kept as asked; whatever else came in becomes the full
        // internet type.
        if (*piType != KELTO_NETLINK_INTERNET_BASIC)
            *piType = KELTO_NETLINK_INTERNET;
        return KELTO_NETAPI_HASH_STEAM;
    }
    // Basic internet has no set without the platform, so 0 is returned and the type stays
    // unchanged. Other requests, internet included, are turned into LAN.
    if (*piType == KELTO_NETLINK_INTERNET_BASIC)
        return 0;
    *piType = KELTO_NETLINK_LAN;
    return KELTO_NETAPI_HASH_LAN;
}
