#include "kelto/independent/network/kelto_netutilities.h"

#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_NetUtilities* s_pxInstance = nullptr;
Kelto_NetPlayerID s_xLocalPlayerID;
} // namespace

Kelto_NetUtilities::Kelto_NetUtilities()
{
    KELTO_ASSERT(!s_pxInstance, "Instance already assigned");
    if (!s_pxInstance)
        s_pxInstance = this;
}

Kelto_NetUtilities::~Kelto_NetUtilities()
{
    KELTO_ASSERT(s_pxInstance, "No instance to clear");
    if (s_pxInstance == this)
        s_pxInstance = nullptr;
}

Kelto_NetUtilities::ClassFactory& Kelto_NetUtilities::GetClassFactory()
{
    static ClassFactory s_xFactory;
    return s_xFactory;
}

Kelto_NetUtilities* Kelto_NetUtilities::CreateByHash(u32 uClassHash)
{
    Kelto_NetUtilities* pxObject = nullptr;
    if (uClassHash == 0 || !GetClassFactory().CreateClass(uClassHash, pxObject, true) || !pxObject)
    {
        KELTO_ASSERTF(false, "Failed to create class with hash-ID of %08X - has it been registered?", uClassHash);
        return nullptr;
    }
    return pxObject;
}

Kelto_NetUtilities* Kelto_NetUtilities::CreateInstance() const { return CreateByHash(GetClassHashID()); }

void Kelto_NetUtilities::ClearPlayerID(Kelto_NetPlayerID& rxID)
{
    rxID.m_auWords[0] = 0;
    rxID.m_auWords[1] = 0;
}

s32 Kelto_NetUtilities::ComparePlayerIDs(const Kelto_NetPlayerID& xA, const Kelto_NetPlayerID& xB)
{
    return xA.m_auWords[0] == xB.m_auWords[0] && xA.m_auWords[1] == xB.m_auWords[1] ? 1 : 0;
}

bool Kelto_NetUtilities::HasInstance() { return s_pxInstance != nullptr; }

Kelto_NetUtilities* Kelto_NetUtilities::GetInstance()
{
    // Without an implementation the forwarders answer null, 0 or false instead of
    // going through a null instance.
    KELTO_ASSERT(s_pxInstance, "Trying to use an Kelto_NetPlayerID before initilising Kelto_NetUtilities API "
                               "(byconnecting to netlink).");
    return s_pxInstance;
}

bool Kelto_NetUtilities::GetLocalAddress(Kelto_NetAddress& rxAddress)
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    if (!pxInstance)
        return false;
    pxInstance->GetLocalAddressImpl(rxAddress);
    return true;
}

bool Kelto_NetUtilities::GetLocalPlayerID(Kelto_NetPlayerID& rxID)
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance && pxInstance->GetLocalPlayerIDImpl(rxID);
}

bool Kelto_NetUtilities::ComparePlayerID(const Kelto_NetPlayerID& xA, const Kelto_NetPlayerID& xB)
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance && pxInstance->ComparePlayerIDs(xA, xB) == 1;
}

Kelto_ReliableSocket* Kelto_NetUtilities::CreateReliableSocket()
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance ? pxInstance->CreateReliableSocketImpl() : nullptr;
}

Kelto_ReliableSocket_Listener* Kelto_NetUtilities::CreateReliableSocketListener()
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance ? pxInstance->CreateReliableSocketListenerImpl() : nullptr;
}

Kelto_NetSocket* Kelto_NetUtilities::CreateNetSocket()
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance ? pxInstance->CreateNetSocketImpl() : nullptr;
}

u16 Kelto_NetUtilities::GetDefaultPort()
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance ? pxInstance->GetDefaultPortImpl() : 0;
}

u32 Kelto_NetUtilities::GetPacketOverhead()
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance ? pxInstance->GetPacketOverheadImpl() : 0;
}

bool Kelto_NetUtilities::GetAddressString(const Kelto_NetAddress& xAddress, u16 usPort, char* szOut, u32 uOutSize)
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    if (szOut && uOutSize)
        szOut[0] = 0;
    return pxInstance && pxInstance->GetAddressStringImpl(xAddress, usPort, szOut, uOutSize);
}

bool Kelto_NetUtilities::ParseAddress(const char* szText, Kelto_NetAddress& rxAddress, u16& rusPort)
{
    Kelto_NetUtilities* pxInstance = GetInstance();
    return pxInstance && pxInstance->ParseAddressImpl(szText, rxAddress, rusPort);
}

const Kelto_NetPlayerID* Kelto_NetPlayerID::GetLocal()
{
    return Kelto_NetUtilities::GetLocalPlayerID(s_xLocalPlayerID) ? &s_xLocalPlayerID : nullptr;
}

bool Kelto_NetPlayerID::IsLocal(const Kelto_NetPlayerID& xID)
{
    const Kelto_NetPlayerID* pxLocal = GetLocal();
    KELTO_ASSERT(pxLocal, "Couldn't get local player ID");
    return pxLocal && Kelto_NetUtilities::ComparePlayerID(xID, *pxLocal);
}
