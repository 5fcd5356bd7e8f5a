#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"

#include "kelto/independent/debugging/kelto_assert.h"

void Kelto_PC_SteamworksCallbackCore::Run(void* pvParam)
{
    CallHandler(pvParam);
}

void Kelto_PC_SteamworksCallbackCore::Run(void* pvParam, bool bIOFailure, Kelto_PC_SteamAPICall xSteamAPICall)
{
    KELTO_ASSERT(xSteamAPICall == m_xAPICall, "");
    KELTO_ASSERT(!bIOFailure, "Steam IO failure");
    m_xAPICall = 0;
    // The handler runs after an IO failure too and checks the result fields itself.
    CallHandler(pvParam);
}

void Kelto_PC_SteamworksCallbackCore::Register(bool bGameServer)
{
    KELTO_ASSERT(m_eType == TYPE_NOT_SET, "Register or Set has already been called");
    if (m_nCallbackFlags & FLAG_REGISTERED)
        Unregister();
    if (bGameServer)
        m_nCallbackFlags |= FLAG_GAMESERVER;
    Kelto_PC_SteamAPI().RegisterCallback(this, m_iCallbackID);
    m_eType = TYPE_CALLBACK;
}

void Kelto_PC_SteamworksCallbackCore::Unregister()
{
    KELTO_ASSERT(m_eType == TYPE_CALLBACK, "Should not be unregistering");
    Kelto_PC_SteamAPI().UnregisterCallback(this);
}

void Kelto_PC_SteamworksCallbackCore::Set(Kelto_PC_SteamAPICall xSteamAPICall)
{
    m_iCallback = m_iCallbackID;
    if (m_xAPICall != 0)
        Kelto_PC_SteamAPI().UnregisterCallResult(this, m_xAPICall);
    if (xSteamAPICall != 0)
        Kelto_PC_SteamAPI().RegisterCallResult(this, xSteamAPICall);
    m_xAPICall = xSteamAPICall;
    m_eType = TYPE_CALLRESULT;
}

void Kelto_PC_SteamworksCallbackCore::Unset()
{
    KELTO_ASSERT(m_eType == TYPE_CALLRESULT, "Should not be unsetting");
    if (m_xAPICall != 0)
        Kelto_PC_SteamAPI().UnregisterCallResult(this, m_xAPICall);
}
