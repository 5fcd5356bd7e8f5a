/*
 * Runs the Steam layer's life cycle in one of two modes, dedicated server or client, and drives
 * its parts once per frame. Initialise or InitialiseClient must come before Update, and Shutdown
 * undoes whichever mode is active, with server mode taking precedence. The rest guards the choice
 * of socket type, tracks the overlay, converts addresses to and from text, and ends the process
 * when Steam announces its own shutdown.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksdlc.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/pc/network/kelto_platform_netsocket.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksclient.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksstats.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{

// Update and Shutdown test this flag before the client one, so while it is set the client parts
// are not run.
bool s_bServerMode = false;
bool s_bClientInitialised = false;
// The first update after entering or leaving a mode always runs, whatever the frame.
bool s_bUpdatedOnce = false;
u32 s_uLastUpdateFrame = 0;
bool s_bOverlayActive = false;
char s_szIPv4Text[22];
// Eight groups of three digits and seven dots make 31 characters, plus the null.
char s_szSteamIDText[32];

// Reads up to 3 decimal digits at *ppc into a byte (modulo 256); false without a digit.
bool ReadGroup(const char*& rpc, u32& ruValue)
{
    u32 uDigits = 0;
    ruValue = 0;
    while (uDigits < 3 && *rpc >= '0' && *rpc <= '9')
    {
        ruValue = ruValue * 10 + (u32)(*rpc - '0');
        ++rpc;
        ++uDigits;
    }
    // Groups above 255 wrap instead of failing: "300" gives 44. A fourth digit is left unread, so
    // in ReadGroups "1234." fails at the dot test.
    ruValue &= 0xFF;
    return uDigits > 0;
}

// Reads uGroups dot-separated groups, first group into the most significant byte.
bool ReadGroups(const char* pc, u32 uGroups, u64& ruValue)
{
    ruValue = 0;
    for (u32 i = 0; i < uGroups; ++i)
    {
        u32 uGroup = 0;
        if (!ReadGroup(pc, uGroup))
            return false;
        ruValue = (ruValue << 8) | uGroup;
        if (i + 1 < uGroups)
        {
            if (*pc != '.')
                return false;
            ++pc;
        }
    }
    return true;
}

} // namespace

// These handler objects are static, but they are registered in InitialiseClient, once the API has
// started.
Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyDataUpdate> Kelto_PC_Steamworks::s_xLobbyDataUpdate(
    &Kelto_PC_Steamworks::OnLobbyDataUpdate);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamLobbyInvite> Kelto_PC_Steamworks::s_xLobbyInvite(
    &Kelto_PC_Steamworks::OnLobbyInvite);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamGameLobbyJoinRequested> Kelto_PC_Steamworks::s_xGameLobbyJoinRequested(
    &Kelto_PC_Steamworks::OnGameLobbyJoinRequested);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamGameOverlayActivated> Kelto_PC_Steamworks::s_xGameOverlayActivated(
    &Kelto_PC_Steamworks::OnGameOverlayActivated);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamShutdownNotice> Kelto_PC_Steamworks::s_xSteamShutdown(
    &Kelto_PC_Steamworks::OnSteamShutdown);

void Kelto_PC_Steamworks::Initialise(s32)
{
    s_bServerMode = true;
    s_bUpdatedOnce = false;
    Kelto_PC_SteamworksServer::RegisterCallbacks();
}

bool Kelto_PC_Steamworks::InitialiseClient()
{
    // Nothing has been changed when this fails, so IsInitialised answers as it did before the
    // call.
    if (!Kelto_PC_SteamAPI().Init())
    {
        Kelto_DebugPrintf("[Steam] Failed to initialise the Steamworks client\n");
        return false;
    }
    s_bClientInitialised = true;
    s_bUpdatedOnce = false;
    s_xLobbyDataUpdate.Register(false);
    s_xLobbyInvite.Register(false);
    s_xGameLobbyJoinRequested.Register(false);
    s_xGameOverlayActivated.Register(false);
    s_xSteamShutdown.Register(false);
    Kelto_PC_SteamworksStats::Initialise();
    RegisterConsoleCommands();
    Kelto_PC_SteamworksClient::Initialise();
    Kelto_PC_SteamworksConfig::RegisterConnectCommand();
    return true;
}

void Kelto_PC_Steamworks::Update()
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Several systems may call this in one frame; the calls after the first do nothing, which
    // keeps callbacks from being pumped twice.
    if (s_bUpdatedOnce && uFrame == s_uLastUpdateFrame)
        return;
    s_bUpdatedOnce = true;
    s_uLastUpdateFrame = uFrame;

    if (s_bServerMode)
    {
        Kelto_PC_SteamworksServer::Update();
        return;
    }
    if (s_bClientInitialised)
    {
        // Callbacks run first, so the parts updated below already see what they changed. The
        // server part is updated here too, since a client process may host a game.
        Kelto_PC_SteamAPI().RunCallbacks();
        UpdateSearchTimeout();
        Kelto_PC_SteamworksClient::Update();
        Kelto_PC_SteamworksServer::Update();
        Kelto_PC_SteamworksDLC::Update();
        Kelto_PC_SteamworksStats::Update();
        return;
    }
    KELTO_ASSERT(false, "Steamworks not initialised");
}

void Kelto_PC_Steamworks::Shutdown()
{
    // A mode entered later in the same frame is pumped in that frame.
    s_bUpdatedOnce = false;
    // Server mode ends here without calling the API's own Shutdown, which belongs to the client
    // path that called Init.
    if (s_bServerMode)
    {
        Kelto_PC_SteamworksServer::Shutdown();
        s_bServerMode = false;
        return;
    }
    if (!s_bClientInitialised)
        return;
    KELTO_ASSERT(!Kelto_PC_SteamworksServer::IsServerRunning(),
                 "A steam server is still running, should have been shutdown by now");
    KELTO_ASSERT(!Kelto_PC_SteamworksClient::IsConnectedToServer(),
                 "Our steam client is still conencted to a server, should have been disconnected by now");
    // The parts are closed while the API is still running; its own shutdown has to stay last.
    ClearSearch();
    Kelto_PC_SteamworksClient::Shutdown();
    Kelto_PC_SteamworksServer::Shutdown();
    Kelto_PC_SteamworksDLC::Shutdown();
    Kelto_PC_SteamworksStats::Shutdown();
    s_bClientInitialised = false;
    Kelto_PC_SteamAPI().Shutdown();
}

bool Kelto_PC_Steamworks::IsInitialised()
{
    return s_bServerMode || s_bClientInitialised;
}

bool Kelto_PC_Steamworks::IsClientInitialised()
{
    return s_bClientInitialised;
}

void Kelto_PC_Steamworks::SetSocketType(u32 uType)
{
    // The socket that exists was made for the old type.
    if (Kelto_NetTransport_System::HasSocket())
    {
        KELTO_ASSERT(false, "Can't change socket type while a socket is active");
        return;
    }
    Platform_NetSocket_SetSocketType(uType);
}

bool Kelto_PC_Steamworks::IsOverlayActive()
{
    // Server mode reports no overlay, whatever the last notice said.
    return !s_bServerMode && s_bOverlayActive;
}

namespace
{
// The client's pending list. The stand-in has no back end that could add to it.
std::vector<u64>& PendingClients()
{
    static std::vector<u64> s_auPending;
    return s_auPending;
}
} // namespace

void Kelto_PC_Steamworks::ResetClientList() { PendingClients().clear(); }
u32 Kelto_PC_Steamworks::GetNumPendingClients() { return static_cast<u32>(PendingClients().size()); }

void Kelto_PC_Steamworks::ResetForLevel()
{
    Kelto_PC_SteamworksClient::ClearReceivedVoice();
}

const char* Kelto_PC_Steamworks::GetAddressString(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    if (!Kelto_PC_SteamIDIsValid(rxAddress.m_uSteamID))
    {
        const u32 u = rxAddress.m_uAddress;
        std::snprintf(s_szIPv4Text, sizeof(s_szIPv4Text), "%u.%u.%u.%u:%u", (u >> 24) & 0xFF, (u >> 16) & 0xFF,
                      (u >> 8) & 0xFF, u & 0xFF, (u32)usPort);
        return s_szIPv4Text;
    }
    const u64 uID = rxAddress.m_uSteamID;
    // An ID of 0x0102030405060708 prints as "001.002.003.004.005.006.007.008", without the port.
    // The text lives in a static buffer that the next call of this form overwrites, so copy it if
    // it must last.
    std::snprintf(s_szSteamIDText, sizeof(s_szSteamIDText), "%03u.%03u.%03u.%03u.%03u.%03u.%03u.%03u",
                  (u32)(uID >> 56) & 0xFF, (u32)(uID >> 48) & 0xFF, (u32)(uID >> 40) & 0xFF,
                  (u32)(uID >> 32) & 0xFF, (u32)(uID >> 24) & 0xFF, (u32)(uID >> 16) & 0xFF,
                  (u32)(uID >> 8) & 0xFF, (u32)uID & 0xFF);
    return s_szSteamIDText;
}

bool Kelto_PC_Steamworks::ParseAddress(const char* szText, Kelto_NetAddress& rxAddress, u16* pusPort)
{
    if (pusPort)
        *pusPort = 0;
    // Both forms are cleared first, so a failed parse leaves no old address behind and a
    // successful one sets just one of them.
    rxAddress.m_uAddress = 0;
    rxAddress.m_uSteamID = 0;
    if (!szText || !*szText)
        return false;

    // A private copy, so the port can be cut off below. Its 31 usable characters are exactly the
    // length of a full eight-group ID; longer text is truncated.
    char szCopy[32];
    std::strncpy(szCopy, szText, sizeof(szCopy) - 1);
    szCopy[sizeof(szCopy) - 1] = '\0';
    u32 uDots = 0;
    // The number of dots selects the form: three for IPv4, seven for a Steam ID. Any other count
    // is refused.
    for (const char* pc = szCopy; *pc; ++pc)
        uDots += (*pc == '.');

    u64 uValue = 0;
    if (uDots == 3)
    {
        if (pusPort)
        {
            if (char* pcColon = std::strchr(szCopy, ':'))
            {
                const char* szPort = pcColon + 1;
                char* pcEnd = nullptr;
                const long lPort = std::strtol(szPort, &pcEnd, 10);
                // strtol also returns 0 for text that is no number, so zero is accepted only when
                // written as "0". "70000" and "-1" are out of range and fail.
                if ((lPort == 0 && std::strcmp(szPort, "0") != 0) || lPort < 0 || lPort > 65535)
                    return false;
                *pusPort = (u16)lPort;
                *pcColon = '\0';
            }
        }
        // The port may already be stored when this fails, so callers must go by the return value.
        if (!ReadGroups(szCopy, 4, uValue))
            return false;
        rxAddress.m_uAddress = (u32)uValue;
        return true;
    }
    if (uDots == 7)
    {
        if (!ReadGroups(szCopy, 8, uValue))
            return false;
        rxAddress.m_uSteamID = uValue;
        return true;
    }
    return false;
}

void Kelto_PC_Steamworks::SteamWarningHook(int iSeverity, const char* szText)
{
    Kelto_DebugPrintf("[Steam] %s ( severity %d )\n", szText ? szText : "", iSeverity);
}

void Kelto_PC_Steamworks::OnSteamShutdown(Kelto_PC_SteamShutdownNotice* pxNotice)
{
    if (!pxNotice)
        return;
    // The project's hook runs first, before asserts are silenced and the logs closed.
    Project_BeforePlatformForcedExit();
    // Leaving without the normal teardown leaves allocations in place, so leak reports would be
    // noise.
    Kelto_MemoryManagement_SetLeakReport(false);
    Kelto_Assert_IgnoreAll(true);
    // The engine shutdown does not run: close the log files and write out the console's
    // buffered output here, or the last lines before the exit are lost.
    Kelto_LogFile_CloseAll();
    std::fflush(nullptr);
    // Skips static destructors and atexit handlers. A parent process sees exit status 255.
    _exit(-1);
}

void Kelto_PC_Steamworks::OnGameOverlayActivated(Kelto_PC_SteamGameOverlayActivated* pxNotice)
{
    if (pxNotice)
        s_bOverlayActive = pxNotice->m_ucActive != 0;
}
