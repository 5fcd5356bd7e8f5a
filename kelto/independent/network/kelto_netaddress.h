#ifndef KELTO_NETADDRESS_H
#define KELTO_NETADDRESS_H

// Where a datagram comes from or goes to: an IPv4 address as the socket layer
// stores it (first octet in the lowest byte; 0xFFFFFFFF is broadcast) and a
// game-platform user ID. The port (host order) always travels beside it.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_NetAddress
{
    static const u32 BROADCAST = 0xFFFFFFFFu;

    Kelto_NetAddress() : m_uAddress(0), m_uSteamID(0) {}
    explicit Kelto_NetAddress(u32 uAddress) : m_uAddress(uAddress), m_uSteamID(0) {}

    // No game-platform layer gives user IDs here, so none is valid and
    // addresses compare by their IPv4 part alone.
    static bool IsValidPlatformID(u64) { return false; }

    bool operator==(const Kelto_NetAddress& rxOther) const
    {
        if (IsValidPlatformID(m_uSteamID) && IsValidPlatformID(rxOther.m_uSteamID))
            return m_uSteamID == rxOther.m_uSteamID;
        return m_uAddress == rxOther.m_uAddress;
    }
    bool operator!=(const Kelto_NetAddress& rxOther) const { return !(*this == rxOther); }
    bool operator<(const Kelto_NetAddress& rxOther) const
    {
        if (IsValidPlatformID(m_uSteamID) && IsValidPlatformID(rxOther.m_uSteamID))
            return m_uSteamID < rxOther.m_uSteamID;
        return m_uAddress < rxOther.m_uAddress;
    }

    u32 m_uAddress;
    u64 m_uSteamID;
};

#endif
