/*
 * Forwards the static platform-network calls to one implementation object, which registers itself
 * in s_pxInstance when constructed and leaves it when destroyed. The forwarding calls test that
 * pointer first and fall back to null, 0, false or an empty string, so they can be used before an
 * implementation exists. Implementations are made from a class hash through the class factory. The
 * player ID functions at the end use the same front end.
 */
#include "kelto/independent/network/kelto_netutilities.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_NetUtilities* Kelto_NetUtilities::s_pxInstance = nullptr;

namespace
{
// The one record behind GetLocal: a call refills it, and the caller gets a pointer to it, not a
// copy.
Kelto_NetPlayerID s_xLocalPlayerID;
} // namespace

Kelto_NetUtilities::Kelto_NetUtilities()
{
    KELTO_ASSERT(!s_pxInstance, "Instance already assigned");
    s_pxInstance = this;
}

Kelto_NetUtilities::~Kelto_NetUtilities()
{
    KELTO_ASSERT(s_pxInstance, "No instance to clear");
    if (s_pxInstance == this)
        s_pxInstance = nullptr;
}

Kelto_NetUtilities* Kelto_NetUtilities::GetInstance()
{
    KELTO_ASSERT(s_pxInstance, "Trying to use an Kelto_NetPlayerID before initilising Kelto_NetUtilities API "
                               "(byconnecting to netlink).");
    return s_pxInstance;
}

bool Kelto_NetUtilities::HasInstance() { return s_pxInstance != nullptr; }

Kelto_NetUtilities::ClassFactory& Kelto_NetUtilities::GetClassFactory()
{
    // Built at the first call, so code that runs during static initialisation can use the factory
    // whatever the order of the source files.
    static ClassFactory s_xFactory;
    return s_xFactory;
}

Kelto_NetUtilities* Kelto_NetUtilities::CreateByHash(u32 uClassHash)
{
    Kelto_NetUtilities* pxObject = nullptr;
    // Hash 0 counts as no class and never reaches the factory.
    if (uClassHash == 0 || !GetClassFactory().CreateClass(uClassHash, pxObject, true) || !pxObject)
    {
        KELTO_ASSERTF(false, "Failed to create class with hash-ID of %08X - has it been registered?", uClassHash);
        return nullptr;
    }
    return pxObject;
}

Kelto_NetUtilities* Kelto_NetUtilities::CreateInstance() const { return CreateByHash(GetClassHashID()); }

Kelto_NetAddress* Kelto_NetUtilities::GetLocalAddress()
{
    return s_pxInstance ? s_pxInstance->GetLoopbackAddress() : nullptr;
}

bool Kelto_NetUtilities::GetLocalPlayerID(Kelto_NetPlayerID* pxID)
{
    return s_pxInstance && pxID && s_pxInstance->FillLocalPlayerID(pxID);
}

bool Kelto_NetUtilities::ComparePlayerID(const Kelto_NetPlayerID& xA, const Kelto_NetPlayerID& xB)
{
    return s_pxInstance && s_pxInstance->ComparePlayerIDs(&xA, &xB);
}

Kelto_ReliableSocket* Kelto_NetUtilities::CreateReliableSocket(bool bFlag)
{
    return s_pxInstance ? s_pxInstance->NewReliableSocket(bFlag) : nullptr;
}

Kelto_ReliableSocket_Listener* Kelto_NetUtilities::CreateReliableSocketListener(bool bFlag)
{
    return s_pxInstance ? s_pxInstance->NewReliableSocketListener(bFlag) : nullptr;
}

Kelto_NetSocket* Kelto_NetUtilities::CreateNetSocket() { return s_pxInstance ? s_pxInstance->NewNetSocket() : nullptr; }

u16 Kelto_NetUtilities::GetDefaultPort() { return s_pxInstance ? s_pxInstance->DefaultPort() : 0; }

u32 Kelto_NetUtilities::GetPacketOverhead() { return s_pxInstance ? s_pxInstance->PacketOverhead() : 0; }

const char* Kelto_NetUtilities::GetAddressString(const Kelto_NetAddress& rxAddress, u16 usPort)
{
    return s_pxInstance ? s_pxInstance->AddressToString(rxAddress, usPort) : "";
}

void Kelto_NetUtilities::ParseAddress(const char* szText, Kelto_NetAddress* pxAddress, u16* pusPort)
{
    if (s_pxInstance)
    {
        s_pxInstance->StringToAddress(szText, pxAddress, pusPort);
        return;
    }
    // Without an implementation the outputs are still written, so the caller doesn't go on with
    // what its variables held before. Either pointer may be null on this path.
    if (pxAddress)
        *pxAddress = Kelto_NetAddress();
    if (pusPort)
        *pusPort = 0;
}

const Kelto_NetPlayerID* Kelto_NetPlayerID::GetLocal()
{
    return Kelto_NetUtilities::GetLocalPlayerID(&s_xLocalPlayerID) ? &s_xLocalPlayerID : nullptr;
}

bool Kelto_NetPlayerID::IsLocal(const Kelto_NetPlayerID& xID)
{
    const Kelto_NetPlayerID* pxLocal = GetLocal();
    KELTO_ASSERT(pxLocal, "Couldn't get local player ID");
    // Without a local ID no player counts as local.
    return pxLocal && Kelto_NetUtilities::ComparePlayerID(xID, *pxLocal);
}
