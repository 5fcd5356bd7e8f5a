#ifndef KELTO_NETUTILITIES_H
#define KELTO_NETUTILITIES_H

// The platform-network API behind which the implementation chosen for the net
// link sits: addresses, ports, player IDs and socket factories. At most one
// instance exists; the static forwarders reach it, and answer null, 0 or false
// while there is none.

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_types.h"

struct Kelto_NetAddress;
class Kelto_NetSocket;
class Kelto_ReliableSocket;
class Kelto_ReliableSocket_Listener;

// Identifies a network player; 40 bytes in a connection request. Only the first
// two words are filled and compared.
struct Kelto_NetPlayerID
{
    static const u32 SIZE = 40;
    u32 m_auWords[SIZE / 4] = {};

    // The local player's ID, or null when the platform gives none.
    static const Kelto_NetPlayerID* GetLocal();
    static bool IsLocal(const Kelto_NetPlayerID& xID);
};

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
    virtual void GetLocalAddressImpl(Kelto_NetAddress& rxAddress) = 0;
    virtual void ClearPlayerID(Kelto_NetPlayerID& rxID);
    virtual bool GetLocalPlayerIDImpl(Kelto_NetPlayerID& rxID) = 0;
    virtual s32 ComparePlayerIDs(const Kelto_NetPlayerID& xA, const Kelto_NetPlayerID& xB);
    virtual Kelto_ReliableSocket_Listener* CreateReliableSocketListenerImpl() = 0;
    virtual Kelto_ReliableSocket* CreateReliableSocketImpl() = 0;
    virtual Kelto_NetSocket* CreateNetSocketImpl() = 0;
    virtual u16 GetDefaultPortImpl() = 0;
    virtual u32 GetPacketOverheadImpl() = 0;
    virtual bool GetAddressStringImpl(const Kelto_NetAddress& xAddress, u16 usPort, char* szOut, u32 uOutSize) = 0;
    virtual bool ParseAddressImpl(const char* szText, Kelto_NetAddress& rxAddress, u16& rusPort) = 0;

    // Null, with a report, when no implementation is in place.
    static Kelto_NetUtilities* GetInstance();
    static bool HasInstance();

    static bool GetLocalAddress(Kelto_NetAddress& rxAddress);
    static bool GetLocalPlayerID(Kelto_NetPlayerID& rxID);
    static bool ComparePlayerID(const Kelto_NetPlayerID& xA, const Kelto_NetPlayerID& xB);
    static Kelto_ReliableSocket* CreateReliableSocket();
    static Kelto_ReliableSocket_Listener* CreateReliableSocketListener();
    static Kelto_NetSocket* CreateNetSocket();
    static u16 GetDefaultPort();
    static u32 GetPacketOverhead();
    static bool GetAddressString(const Kelto_NetAddress& xAddress, u16 usPort, char* szOut, u32 uOutSize);
    static bool ParseAddress(const char* szText, Kelto_NetAddress& rxAddress, u16& rusPort);

    typedef Kelto_ClassFactory<Kelto_NetUtilities> ClassFactory;
    static ClassFactory& GetClassFactory();
    // Null, reported, when nothing is registered under the hash.
    static Kelto_NetUtilities* CreateByHash(u32 uClassHash);
};

#endif
