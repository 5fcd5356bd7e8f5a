#ifndef KELTO_NETADDRESS_H
#define KELTO_NETADDRESS_H

// A network address: an IPv4 address and a game-platform user ID (0 for none).
// The port always travels beside it.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks_sdk.h"

struct Kelto_NetAddress
{
    u32 m_uAddress = 0;
    u64 m_uSteamID = 0;

    Kelto_NetAddress() = default;
    explicit Kelto_NetAddress(u32 uAddress) : m_uAddress(uAddress) {}

    u64 GetAsCSteamID() const { return m_uSteamID; }
    void SetFromCSteamID(u64 uSteamID) { m_uSteamID = uSteamID; }

    bool operator==(const Kelto_NetAddress& rxOther) const
    {
        if (Kelto_PC_SteamIDIsValid(m_uSteamID) && Kelto_PC_SteamIDIsValid(rxOther.m_uSteamID))
            return m_uSteamID == rxOther.m_uSteamID;
        return m_uAddress == rxOther.m_uAddress;
    }
    bool operator<(const Kelto_NetAddress& rxOther) const
    {
        if (Kelto_PC_SteamIDIsValid(m_uSteamID) && Kelto_PC_SteamIDIsValid(rxOther.m_uSteamID))
            return m_uSteamID < rxOther.m_uSteamID;
        return m_uAddress < rxOther.m_uAddress;
    }
};

#endif
