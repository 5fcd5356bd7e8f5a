#ifndef KELTO_LAN_NETUTILITIES_H
#define KELTO_LAN_NETUTILITIES_H

// The local-network network utilities: loopback address, process-based player
// IDs, BSD datagram sockets, port 3658 and the IPv4 address texts.

#include "kelto/independent/network/kelto_netutilities.h"

#include "kelto/independent/network/online/api/kelto_netapimanager.h"

const u32 KELTO_LAN_API_CLASS_HASH = KELTO_NETAPI_HASH_LAN;

class Kelto_LAN_NetUtilities : public Kelto_NetUtilities
{
public:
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
};

#endif
