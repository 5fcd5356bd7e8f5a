#include "kelto/independent/network/online/kelto_lobbysystem.h"

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/online/kelto_lobby.h"

namespace
{
struct State
{
    Kelto_Lobby* pxLobby = nullptr;
    bool bHost = false;
    bool bDedicatedHost = false;
    bool bRanked = false;
    u32 uLobbyState = KELTO_LOBBY_STATE_NONE;
    u32 uRankedMinTeamSize = 1;
    bool bLocalReady = false;
    u8 ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS;
    Kelto_Lobby_System::ProjectEventCallback pfnEvent = nullptr;
    Kelto_Lobby_System::ProjectTeamRequestCallback pfnTeamRequest = nullptr;
    bool bAutoBalancePreGame = false;
    bool bAutoBalance = false;
    bool bInitialised = false;
};
State s;
} // namespace

Kelto_Lobby* Kelto_Lobby_System::GetLobby() { return s.pxLobby; }
void Kelto_Lobby_System::SetLobby(Kelto_Lobby* pxLobby) { s.pxLobby = pxLobby; }
bool Kelto_Lobby_System::IsHost() { return s.bHost; }
void Kelto_Lobby_System::SetHost(bool bHost) { s.bHost = bHost; }
bool Kelto_Lobby_System::IsDedicatedHost() { return s.bDedicatedHost; }
void Kelto_Lobby_System::SetDedicatedHost(bool bDedicated) { s.bDedicatedHost = bDedicated; }
bool Kelto_Lobby_System::IsUsingRankedLobbies() { return s.bRanked; }
void Kelto_Lobby_System::SetUsingRankedLobbies(bool bRanked) { s.bRanked = bRanked; }
u32 Kelto_Lobby_System::GetLobbyState() { return s.uLobbyState; }
void Kelto_Lobby_System::SetLobbyState(u32 uState) { s.uLobbyState = uState; }
u32 Kelto_Lobby_System::GetRankedMinTeamSize() { return s.uRankedMinTeamSize; }
void Kelto_Lobby_System::SetRankedMinTeamSize(u32 uSize) { s.uRankedMinTeamSize = uSize; }
bool Kelto_Lobby_System::IsLocalReady() { return s.bLocalReady; }
void Kelto_Lobby_System::SetLocalReady(bool bReady) { s.bLocalReady = bReady; }
u8 Kelto_Lobby_System::GetRequestedTeam() { return s.ucRequestedTeam; }
void Kelto_Lobby_System::ResetRequestedTeam() { s.ucRequestedTeam = KELTO_LOBBY_MAX_TEAMS; }

void Kelto_Lobby_System::SetProjectEventCallback(ProjectEventCallback pfn) { s.pfnEvent = pfn; }
Kelto_Lobby_System::ProjectEventCallback Kelto_Lobby_System::GetProjectEventCallback() { return s.pfnEvent; }
void Kelto_Lobby_System::RaiseProjectEvent(int iEvent, const void* pArgument)
{
    if (s.pfnEvent)
        s.pfnEvent(iEvent, pArgument);
}
void Kelto_Lobby_System::SetProjectTeamRequestCallback(ProjectTeamRequestCallback pfn) { s.pfnTeamRequest = pfn; }
bool Kelto_Lobby_System::ProjectAllowsTeam(u8 ucTeam) { return s.pfnTeamRequest && s.pfnTeamRequest(ucTeam); }

void Kelto_Lobby_System::SetAutoBalance(bool bPreGame, bool bOn)
{
    (bPreGame ? s.bAutoBalancePreGame : s.bAutoBalance) = bOn;
}

u8 Kelto_Lobby_System::AssignTeam(u32 uPartySize, bool bPartyFlag)
{
    Kelto_Lobby* pxLobby = s.pxLobby;
    KELTO_ASSERT(IsHost() && pxLobby, "must be host with active lobby to assign team");
    if (!IsHost() || !pxLobby)
        return KELTO_LOBBY_MAX_TEAMS;
    if (pxLobby->GetNumTeams() < 2)
    {
        if (s.bRanked && (uPartySize >= 2 || bPartyFlag))
        {
            KELTO_ASSERT(false, "Project should not allow you to join free-for-all ranked matches with a party");
            return KELTO_LOBBY_MAX_TEAMS;
        }
        return 0;
    }
    const u32 uMaxTeamSize = pxLobby->GetMaxTeamSize();
    u32 uSmallestSize = uMaxTeamSize;
    u8 aucSmallestTeams[KELTO_LOBBY_MAX_TEAMS];
    u32 uNumSmallestTeams = 0;
    for (u8 ucTeam = 0; ucTeam < pxLobby->GetNumTeams() && ucTeam < KELTO_LOBBY_MAX_TEAMS; ++ucTeam)
    {
        const u32 uTeamSize = pxLobby->GetNumPlayersForTeam(ucTeam);
        KELTO_ASSERT(uTeamSize <= uMaxTeamSize, "team size larger than computed max size");
        if (uTeamSize < uSmallestSize)
        {
            uSmallestSize = uTeamSize;
            uNumSmallestTeams = 0;
        }
        if (uTeamSize == uSmallestSize)
            aucSmallestTeams[uNumSmallestTeams++] = ucTeam;
    }
    KELTO_ASSERT(uNumSmallestTeams > 0, "no room on any team");
    if (uNumSmallestTeams == 0)
        return KELTO_LOBBY_MAX_TEAMS;
    return aucSmallestTeams[Kelto_Random::GetIntInRange(0, static_cast<int>(uNumSmallestTeams) - 1)];
}

void Kelto_Lobby_System::BalanceTeams()
{
    Kelto_Lobby* pxLobby = s.pxLobby;
    if (!pxLobby || pxLobby->GetNumTeams() < 2)
        return;
    const bool bOn = s.uLobbyState == KELTO_LOBBY_STATE_PRE_GAME ? s.bAutoBalancePreGame : s.bAutoBalance;
    if (!bOn)
        return;
    const u8 ucNumTeams = pxLobby->GetNumTeams() > KELTO_LOBBY_MAX_TEAMS ? KELTO_LOBBY_MAX_TEAMS : pxLobby->GetNumTeams();
    // Each move shrinks the gap between two teams, so this ends.
    for (;;)
    {
        s32 iBig = -1, iSmall = -1;
        for (u8 ucBig = 0; ucBig < ucNumTeams; ++ucBig)
            for (u8 ucSmall = 0; ucSmall < ucNumTeams; ++ucSmall)
                if (pxLobby->GetNumPlayersForTeam(ucSmall) + 1 < pxLobby->GetNumPlayersForTeam(ucBig))
                {
                    iBig = ucBig;
                    iSmall = ucSmall;
                    break;
                }
        if (iBig < 0)
            return;
        Kelto_Lobby_Player* pxMove = nullptr;
        for (u32 u = 0; u < pxLobby->GetNumPlayersForTeam(static_cast<u8>(iBig)); ++u)
        {
            Kelto_Lobby_Player* pxPlayer = pxLobby->GetTeamPlayer(static_cast<u8>(iBig), u);
            if (pxPlayer && (!s.bRanked || pxPlayer->GetData().ucPartySize == 1))
            {
                pxMove = pxPlayer;
                break;
            }
        }
        if (!pxMove)
            return;
        pxMove->SetTeam(static_cast<u8>(iSmall));
    }
}

bool Kelto_Lobby_System::IsInitialised() { return s.bInitialised; }
void Kelto_Lobby_System::SetInitialised(bool bInitialised) { s.bInitialised = bInitialised; }

void Kelto_Lobby_System::ResetState() { s = State(); }
