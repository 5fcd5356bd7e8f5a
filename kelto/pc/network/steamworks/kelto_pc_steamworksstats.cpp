/*
 * Keeps the local user's platform statistics in step with the game through three flags: requested,
 * received and store pending. Update sends the request until the platform accepts it, the received
 * callback then opens reads and writes, and a later Update turns the change marks gathered so far
 * into one StoreStats call. Initialise registers the callbacks that move this along, so it has to
 * run before Update. Shutdown unregisters them and clears the flags, after which the cycle can
 * start again. SetStat does not schedule a store by itself; the caller also has to call
 * MarkStatsChanged.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworksstats.h"

#include "kelto/independent/debugging/kelto_assert.h"

#include <initializer_list>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"

namespace
{

const s32 kiResultOK = 1;
const s32 kiResultInvalidParam = 8;

// Set once the platform accepts the request and kept until Shutdown, so the request is not
// repeated in between.
bool s_bRequested = false;
bool s_bReceived = false;
bool s_bStorePending = false;

Kelto_PC_SteamworksCallback<Kelto_PC_SteamUserStatsReceived> s_xStatsReceived(
    &Kelto_PC_SteamworksStats::OnUserStatsReceived);
Kelto_PC_SteamworksCallback<Kelto_PC_SteamUserStatsStored> s_xStatsStored(&Kelto_PC_SteamworksStats::OnUserStatsStored);

bool ResetStatsCommand(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Resets steamworks stats and achievements for current game and user.");
        return true;
    }
    Kelto_PC_SteamworksStats::ResetAllStats(true);
    return true;
}

void Received()
{
    s_bReceived = true;
    Kelto_DebugPrintf("Steamworks callback : Stats received ok\n");
}

} // namespace

void Kelto_PC_SteamworksStats::Initialise()
{
    s_xStatsReceived.Register(false);
    s_xStatsStored.Register(false);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Steam.ResetStatsAchievements", &ResetStatsCommand);
}

void Kelto_PC_SteamworksStats::Update()
{
    if (!Kelto_PC_Steamworks::IsClientInitialised())
        return;
    if (s_bRequested)
    {
        // Both flags are needed: a change marked before the statistics arrive stays pending and is
        // stored by the first Update after they do.
        if (s_bReceived && s_bStorePending)
        {
            if (Kelto_PC_SteamUserStatsAPI* pxStats = Kelto_PC_SteamAPI().SteamUserStats())
                pxStats->StoreStats();
            // Cleared whatever StoreStats returned, so another store waits for a new mark.
            s_bStorePending = false;
        }
        return;
    }
    Kelto_PC_SteamUserStatsAPI* pxStats = Kelto_PC_SteamAPI().SteamUserStats();
    if (pxStats && pxStats->RequestCurrentStats())
        s_bRequested = true;
}

void Kelto_PC_SteamworksStats::Shutdown()
{
    for (Kelto_PC_SteamworksCallbackCore* pxCallback :
         {static_cast<Kelto_PC_SteamworksCallbackCore*>(&s_xStatsReceived),
          static_cast<Kelto_PC_SteamworksCallbackCore*>(&s_xStatsStored)})
        if (pxCallback->m_nCallbackFlags & Kelto_PC_SteamCallbackBase::FLAG_REGISTERED)
            pxCallback->Unregister();
    // A later client start asks again.
    s_bRequested = false;
    s_bReceived = false;
    s_bStorePending = false;
}

bool Kelto_PC_SteamworksStats::IsStatsReceived()
{
    return s_bReceived;
}

void Kelto_PC_SteamworksStats::MarkStatsChanged()
{
    s_bStorePending = true;
}

void Kelto_PC_SteamworksStats::ResetAllStats(bool bAchievementsToo)
{
    if (s_bReceived)
        if (Kelto_PC_SteamUserStatsAPI* pxStats = Kelto_PC_SteamAPI().SteamUserStats())
            pxStats->ResetAllStats(bAchievementsToo);
    s_bStorePending = true;
}

namespace
{
// One body for both SetStat overloads; T picks the platform's integer or float version. Before the
// statistics arrive it returns false without asserting, while a missing interface or a refusal
// after that asserts as well.
template <typename T> bool SetPlatformStat(bool bReceived, const char* szName, T xValue)
{
    if (!bReceived)
        return false;
    Kelto_PC_SteamUserStatsAPI* pxStats = Kelto_PC_SteamAPI().SteamUserStats();
    const bool bResult = pxStats && pxStats->SetStat(szName, xValue);
    KELTO_ASSERT(bResult, "SetStat() failed - see output stream for more information");
    return bResult;
}

// Before the statistics arrive rxValue is left untouched, so a caller must check the result before
// using it.
template <typename T> bool GetPlatformStat(bool bReceived, const char* szName, T& rxValue)
{
    if (!bReceived)
        return false;
    Kelto_PC_SteamUserStatsAPI* pxStats = Kelto_PC_SteamAPI().SteamUserStats();
    const bool bResult = pxStats && pxStats->GetStat(szName, &rxValue);
    KELTO_ASSERT(bResult, "GetStat() failed - see output stream for more information");
    return bResult;
}
} // namespace

bool Kelto_PC_SteamworksStats::SetStat(const char* szName, s32 iValue) { return SetPlatformStat(s_bReceived, szName, iValue); }
bool Kelto_PC_SteamworksStats::SetStat(const char* szName, f32 fValue) { return SetPlatformStat(s_bReceived, szName, fValue); }
bool Kelto_PC_SteamworksStats::GetStat(const char* szName, s32& riValue) { return GetPlatformStat(s_bReceived, szName, riValue); }
bool Kelto_PC_SteamworksStats::GetStat(const char* szName, f32& rfValue) { return GetPlatformStat(s_bReceived, szName, rfValue); }

bool Kelto_PC_SteamworksStats::AddToStat(const char* szName, s32 iAmount)
{
    s32 iValue = 0;
    // The short circuit keeps a failed read from being written back. A stored 40 with an amount of
    // 2 becomes 42, but if GetStat fails nothing is written, rather than 0 + 2 replacing the real
    // value.
    return GetStat(szName, iValue) && SetStat(szName, iValue + iAmount);
}

bool Kelto_PC_SteamworksStats::AddToStat(const char* szName, f32 fAmount)
{
    f32 fValue = 0.0f;
    return GetStat(szName, fValue) && SetStat(szName, fValue + fAmount);
}

bool Kelto_PC_SteamworksStats::UpdateAvgRateStat(const char* szName, f32 fCountThisSession, f32 fSessionLength)
{
    if (!s_bReceived)
        return false;
    Kelto_PC_SteamUserStatsAPI* pxStats = Kelto_PC_SteamAPI().SteamUserStats();
    // The platform works out the average itself from the count and the session length, so no
    // running total is kept here.
    return pxStats && pxStats->UpdateAvgRateStat(szName, fCountThisSession, (f64)fSessionLength);
}

u64 Kelto_PC_SteamworksStats::GetGameID()
{
    Kelto_PC_SteamUtilsAPI* pxUtils = Kelto_PC_SteamAPI().SteamUtils();
    // Bits 24 and up stay zero: an application ID of 0x01000005 would give 5. A missing utilities
    // interface gives 0.
    return pxUtils ? (u64)(pxUtils->GetAppID() & 0xFFFFFFu) : 0;
}

void Kelto_PC_SteamworksStats::OnUserStatsReceived(Kelto_PC_SteamUserStatsReceived* pxNotice)
{
    // A notice for another game, or one with a failing result, leaves the received flag as it was.
    if (pxNotice && pxNotice->m_uGameID == GetGameID() && pxNotice->m_iResult == kiResultOK)
        Received();
}

void Kelto_PC_SteamworksStats::OnUserStatsStored(Kelto_PC_SteamUserStatsStored* pxNotice)
{
    if (!pxNotice || pxNotice->m_uGameID != GetGameID())
        return;
    if (pxNotice->m_iResult == kiResultOK)
        Kelto_DebugPrintf("Steamworks callback : Stats stored ok\n");
    else if (pxNotice->m_iResult == kiResultInvalidParam)
    {
        // The platform refused a value and put the old one back: the statistics held now are its.
        Kelto_DebugPrintf("Steamworks callback : Stats bad param\n");
        Received();
    }
    else
        Kelto_DebugPrintf("Steamworks callback : Stats store failed\n");
}
