#ifndef KELTO_LAN_NETUTILITIES_H
#define KELTO_LAN_NETUTILITIES_H

// The local-network network utilities: loopback address, the player ID this user keeps
// on this machine (Kelto_KeptPlayerID), BSD datagram sockets, port 3658 and the IPv4 address texts.

#include <memory>

#include "kelto/independent/network/kelto_netutilities.h"

#include "kelto/independent/network/online/api/kelto_netapimanager.h"

const u32 KELTO_LAN_API_CLASS_HASH = KELTO_NETAPI_HASH_LAN;

class Kelto_KeptPlayerID;

class Kelto_LAN_NetUtilities : public Kelto_NetUtilities
{
public:
    Kelto_LAN_NetUtilities();
    ~Kelto_LAN_NetUtilities() override;
    // For a program that is no player (the dedicated server): from then on its ID is its machine
    // and process, and it leaves this user's kept IDs to the game clients that run beside it.
    static void UseMachineIdentity();
    u32 GetClassHashID() const override { return KELTO_LAN_API_CLASS_HASH; }
    Kelto_NetAddress* GetLoopbackAddress() override;
    void InitialisePlayerID(Kelto_NetPlayerID* pxID) override;
    bool FillLocalPlayerID(Kelto_NetPlayerID* pxID) override;
    bool ComparePlayerIDs(const Kelto_NetPlayerID* pxA, const Kelto_NetPlayerID* pxB) override;
    Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool bFlag) override;
    Kelto_ReliableSocket* NewReliableSocket(bool bFlag) override;
    Kelto_NetSocket* NewNetSocket() override;
    u16 DefaultPort() override { return 3658; }
    // 20 bytes of IPv4 header and 8 of UDP header.
    u32 PacketOverhead() override { return 28; }
    const char* AddressToString(Kelto_NetAddress xAddress, u16 usPort) override;
    void StringToAddress(const char* szText, Kelto_NetAddress* pxAddress, u16* pusPort) override;

private:
    // Taken at the first ask and held while these utilities last, so no other client of this
    // user takes the same slot meanwhile.
    std::unique_ptr<Kelto_KeptPlayerID> m_pxKeptID;
    bool m_bKeptIDTried = false;
};

#endif
