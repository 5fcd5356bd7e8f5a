#ifndef KELTO_PC_STEAMWORKSCONFIG_H
#define KELTO_PC_STEAMWORKSCONFIG_H

// The connection target a game-platform client was started with: host at an
// address ("+host"), connect to a server ("+connect" or the console's
// "connect"), join a platform lobby ("+connect_lobby" or a join chosen in the
// overlay), with an optional password ("+password"). The frontend and the
// platform client read it. At most one mode is set; a target that does not
// parse changes no mode.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_netaddress.h"

class Kelto_PC_SteamworksConfig
{
public:
    // The start-up switches, matched by the beginning of a token.
    static constexpr const char* kszHost = "+host";
    static constexpr const char* kszConnectLobby = "+connect_lobby";
    static constexpr const char* kszConnect = "+connect";
    static constexpr const char* kszPassword = "+password";

    static bool SetPassword(const char* szPassword);
    static bool WasConfigured();
    static bool IsHost();
    static bool IsConnectLobby();
    static bool IsConnect();
    static Kelto_NetAddress GetTargetAddress();
    static u16 GetTargetPort();
    static const char* GetPassword();
    // Unconfigured again; the address, port and mode flags keep their last values.
    static void Reset();

    // An IPv4 address with an optional port, or the eight-group form of a user ID.
    static bool SetHostTarget(const char* szTarget);
    static bool SetConnectTarget(const char* szTarget);
    // A lobby ID in decimal, or hexadecimal after "0x".
    static bool SetConnectLobbyTarget(const char* szLobby);
    // Refused once a target is set.
    static bool SetLobbyInviteTarget(u64 uLobbySteamID);
    static void RegisterConnectCommand();
};

#endif
