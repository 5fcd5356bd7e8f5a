#ifndef KELTO_NETUTILITIES_H
#define KELTO_NETUTILITIES_H

// The platform-network API behind the net link: addresses, ports, player IDs
// and the socket factories. One implementation object exists at a time (the
// one chosen for the link); the static front end forwards to it and, without
// one, answers null, 0 or false.

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_netaddress.h"

class Kelto_NetSocket;
class Kelto_ReliableSocket;
class Kelto_ReliableSocket_Listener;

// A player's network identity: 40 bytes on the wire; the local-network
// implementation fills and compares only the first two words.
struct Kelto_NetPlayerID
{
    static const u32 NUM_WORDS = 10;
    static const u32 SIZE = NUM_WORDS * 4;
    u32 m_auWords[NUM_WORDS] = {};

    // The local player's ID, or null when the platform gives none.
    static const Kelto_NetPlayerID* GetLocal();
    static bool IsLocal(const Kelto_NetPlayerID& xID);
};
static_assert(sizeof(Kelto_NetPlayerID) == 40, "a player ID takes 40 bytes of the connection request");

class Kelto_NetUtilities
{
public:
    Kelto_NetUtilities();
    virtual ~Kelto_NetUtilities();
    Kelto_NetUtilities(const Kelto_NetUtilities&) = delete;
    Kelto_NetUtilities& operator=(const Kelto_NetUtilities&) = delete;

    virtual u32 GetClassHashID() const = 0;
    u32 GetClassHash() const { return GetClassHashID(); }
    // A new object of this object's class, through the class factory.
    virtual Kelto_NetUtilities* CreateInstance() const;

    // The implementation's operations, in their order.
    virtual Kelto_NetAddress* GetLoopbackAddress() = 0;
    virtual void InitialisePlayerID(Kelto_NetPlayerID* pxID) = 0;
    virtual bool FillLocalPlayerID(Kelto_NetPlayerID* pxID) = 0;
    virtual bool ComparePlayerIDs(const Kelto_NetPlayerID* pxA, const Kelto_NetPlayerID* pxB) = 0;
    virtual Kelto_ReliableSocket_Listener* NewReliableSocketListener(bool bFlag) = 0;
    virtual Kelto_ReliableSocket* NewReliableSocket(bool bFlag) = 0;
    virtual Kelto_NetSocket* NewNetSocket() = 0;
    virtual u16 DefaultPort() = 0;
    virtual u32 PacketOverhead() = 0;
    virtual const char* AddressToString(Kelto_NetAddress xAddress, u16 usPort) = 0;
    virtual void StringToAddress(const char* szText, Kelto_NetAddress* pxAddress, u16* pusPort) = 0;

    // The instance, or null with a report when no implementation is in place.
    static Kelto_NetUtilities* GetInstance();
    static bool HasInstance();

    typedef Kelto_ClassFactory<Kelto_NetUtilities> ClassFactory;
    static ClassFactory& GetClassFactory();
    // Null, reported, when nothing is registered under the hash.
    static Kelto_NetUtilities* CreateByHash(u32 uClassHash);

    // The front end.
    static Kelto_NetAddress* GetLocalAddress();
    static bool GetLocalPlayerID(Kelto_NetPlayerID* pxID);
    static bool ComparePlayerID(const Kelto_NetPlayerID& xA, const Kelto_NetPlayerID& xB);
    static Kelto_ReliableSocket* CreateReliableSocket(bool bFlag = false);
    static Kelto_ReliableSocket_Listener* CreateReliableSocketListener(bool bFlag = false);
    static Kelto_NetSocket* CreateNetSocket();
    static u16 GetDefaultPort();
    static u32 GetPacketOverhead();
    static const char* GetAddressString(const Kelto_NetAddress& rxAddress, u16 usPort);
    static void ParseAddress(const char* szText, Kelto_NetAddress* pxAddress, u16* pusPort);

private:
    static Kelto_NetUtilities* s_pxInstance;
};

#endif
