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

    // A user ID of 0 is none; two addresses that both carry one compare by it,
    // any other pair by the IPv4 part.
    static bool IsValidPlatformID(u64 uID) { return uID != 0; }

    u64 GetAsCSteamID() const { return m_uSteamID; }
    void SetFromCSteamID(u64 uSteamID) { m_uSteamID = uSteamID; }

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
