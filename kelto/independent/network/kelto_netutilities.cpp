#include "kelto/independent/network/kelto_netutilities.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_NetUtilities* Kelto_NetUtilities::s_pxInstance = nullptr;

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

Kelto_NetUtilities* Kelto_NetUtilities::GetInstance() { return s_pxInstance; }

Kelto_ClassFactory<Kelto_NetUtilities>& Kelto_NetUtilities::GetClassFactory()
{
    static Kelto_ClassFactory<Kelto_NetUtilities> s_xFactory;
    return s_xFactory;
}

Kelto_NetAddress* Kelto_NetUtilities::GetLocalAddress()
{
    return s_pxInstance ? s_pxInstance->GetLoopbackAddress() : nullptr;
}

bool Kelto_NetUtilities::GetLocalPlayerID(Kelto_NetPlayerID* pxID)
{
    return s_pxInstance && pxID && s_pxInstance->FillLocalPlayerID(pxID);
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
    if (pxAddress)
        *pxAddress = Kelto_NetAddress();
    if (pusPort)
        *pusPort = 0;
}
