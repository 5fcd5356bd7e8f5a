/*
 * Holds the one connection target of the process in file-scope variables: address, port, mode
 * flags, password and a mark that a mode was chosen. Start-up switches, the console command and
 * lobby invitations end in a few setters, which store the target first and then call SetMode to
 * publish it. The password stands apart: setting it alone does not make the target configured. No
 * connection is opened here; readers ask WasConfigured and then fetch the values.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworksconfig.h"

#include <cstdlib>
#include <cstring>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

namespace
{

const u32 kuConnectTextLength = 64;

bool s_bWasConfigured = false;
Kelto_NetAddress s_xTargetAddress;
u16 s_usTargetPort = 0;
bool s_bHost = false;
bool s_bConnectLobby = false;
bool s_bConnect = false;
char* s_szPassword = nullptr;

// A prefix test, so a longer token matches too: "+hostile" counts as "+host". A null token matches
// nothing, but szSwitch must not be null.
bool StartsWith(const char* szToken, const char* szSwitch)
{
    return szToken && std::strncmp(szToken, szSwitch, std::strlen(szSwitch)) == 0;
}

// Writes all three flags together, so a new choice replaces the earlier one. Callers store the
// target before this call, because it also marks an internet invitation as pending.
void SetMode(bool bHost, bool bConnectLobby, bool bConnect)
{
    s_bHost = bHost;
    s_bConnectLobby = bConnectLobby;
    s_bConnect = bConnect;
    s_bWasConfigured = true;
    Kelto_NetLinkManager::SetInvitationPending(KELTO_NETLINK_INTERNET);
}

bool SetAddressTarget(const char* szTarget)
{
    // A failed parse leaves the target zeroed.
    return Kelto_PC_Steamworks::ParseAddress(szTarget, s_xTargetAddress, &s_usTargetPort);
}

bool SetLobby(u64 uLobbySteamID)
{
    s_xTargetAddress.m_uSteamID = uLobbySteamID;
    SetMode(false, true, false);
    return true;
}

// The result of the parse is dropped: a malformed target still returns true and leaves the mode as
// it was. A null target is handled as empty text.
bool ConnectCommand(const Kelto_UnicodeChar* wszTarget, bool, bool bHelp)
{
    if (bHelp)
        return true;
    char szTarget[kuConnectTextLength] = {};
    Kelto_StringUtil::WideToUTF8(wszTarget ? wszTarget : u"", szTarget, sizeof(szTarget));
    Kelto_PC_SteamworksConfig::SetConnectTarget(szTarget);
    return true;
}

// Only reports. The getter that called it still returns the stored value, which can be left over
// from before a Reset.
void ReportUnconfigured()
{
    KELTO_ASSERT(s_bWasConfigured, "Steamworks was not configured");
}

} // namespace

bool Kelto_PC_Steamworks::IsSteamworksArgument(const char* szToken)
{
    for (const char* szSwitch : {Kelto_PC_SteamworksConfig::kszHost, Kelto_PC_SteamworksConfig::kszConnectLobby,
                                 Kelto_PC_SteamworksConfig::kszConnect, Kelto_PC_SteamworksConfig::kszPassword})
        if (StartsWith(szToken, szSwitch))
            return true;
    return false;
}

// The setters' results are not passed on, so a value that does not parse goes unnoticed by the
// caller. An unknown token does nothing.
void Kelto_PC_Steamworks::ApplySteamworksArgument(const char* szToken, const char* szValue)
{
    // "+connect" begins "+connect_lobby": the longer switch is tested first.
    if (StartsWith(szToken, Kelto_PC_SteamworksConfig::kszHost))
        Kelto_PC_SteamworksConfig::SetHostTarget(szValue);
    else if (StartsWith(szToken, Kelto_PC_SteamworksConfig::kszConnectLobby))
        Kelto_PC_SteamworksConfig::SetConnectLobbyTarget(szValue);
    else if (StartsWith(szToken, Kelto_PC_SteamworksConfig::kszConnect))
        Kelto_PC_SteamworksConfig::SetConnectTarget(szValue);
    else if (StartsWith(szToken, Kelto_PC_SteamworksConfig::kszPassword))
        Kelto_PC_SteamworksConfig::SetPassword(szValue);
}

bool Kelto_PC_SteamworksConfig::SetPassword(const char* szPassword)
{
    // The password lives until the process ends, and goes before the memory manager
    // reports what is left (its own exit handler was registered first, so runs after).
    static bool s_bFreedAtExit = false;
    // atexit returns 0 on success, so a failed registration leaves the flag false and the next
    // call tries again.
    if (!s_bFreedAtExit)
        s_bFreedAtExit = std::atexit([] {
                             delete[] s_szPassword;
                             s_szPassword = nullptr;
                         }) == 0;
    // The old text is freed before the new one is copied, so szPassword must not be the pointer
    // that GetPassword returned.
    delete[] s_szPassword;
    s_szPassword = Kelto_StringUtil::Duplicate(szPassword);
    return s_szPassword != nullptr;
}

bool Kelto_PC_SteamworksConfig::WasConfigured()
{
    return s_bWasConfigured;
}

bool Kelto_PC_SteamworksConfig::IsHost()
{
    ReportUnconfigured();
    return s_bHost;
}

bool Kelto_PC_SteamworksConfig::IsConnectLobby()
{
    return s_bConnectLobby;
}

bool Kelto_PC_SteamworksConfig::IsConnect()
{
    return s_bConnect;
}

Kelto_NetAddress Kelto_PC_SteamworksConfig::GetTargetAddress()
{
    ReportUnconfigured();
    return s_xTargetAddress;
}

u16 Kelto_PC_SteamworksConfig::GetTargetPort()
{
    ReportUnconfigured();
    return s_usTargetPort;
}

// Lends the stored pointer, or null when no password is set. It is valid until the next
// SetPassword or Reset.
const char* Kelto_PC_SteamworksConfig::GetPassword()
{
    ReportUnconfigured();
    return s_szPassword;
}

void Kelto_PC_SteamworksConfig::Reset()
{
    s_bWasConfigured = false;
    delete[] s_szPassword;
    s_szPassword = nullptr;
}

bool Kelto_PC_SteamworksConfig::SetHostTarget(const char* szTarget)
{
    if (!SetAddressTarget(szTarget))
        return false;
    SetMode(true, false, false);
    return true;
}

bool Kelto_PC_SteamworksConfig::SetConnectTarget(const char* szTarget)
{
    if (!SetAddressTarget(szTarget))
        return false;
    SetMode(false, false, true);
    return true;
}

bool Kelto_PC_SteamworksConfig::SetConnectLobbyTarget(const char* szLobby)
{
    // Parsed into a local first, so text that is not a number leaves the stored target untouched.
    u64 uLobby = 0;
    if (!Kelto_StringUtil::GetIntegralValue(szLobby, &uLobby, false))
        return false;
    return SetLobby(uLobby);
}

bool Kelto_PC_SteamworksConfig::SetLobbyInviteTarget(u64 uLobbySteamID)
{
    // A target from a switch or the console wins over an invitation. After Reset an invitation is
    // accepted again, since only this flag is tested.
    if (s_bWasConfigured)
        return false;
    return SetLobby(uLobbySteamID);
}

void Kelto_PC_SteamworksConfig::RegisterConnectCommand()
{
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE);
    Kelto_CommandConsole::AddCmd_WString(u"connect", &ConnectCommand);
}
