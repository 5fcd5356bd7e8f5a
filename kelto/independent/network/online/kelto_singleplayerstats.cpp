/*
 * Drives the back end object through a three-state machine kept in file-level variables, so the
 * state is not tied to the lifetime of one object. StartGame and EndGame change the state through
 * SetState, whose entry actions call the back end; Update then polls for completion once a frame
 * and moves on. One start can be remembered while an end is in progress, and entering idle forgets
 * it.
 */
#include "kelto/independent/network/online/kelto_singleplayerstats.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"

namespace
{
u32 s_eState = KELTO_SINGLEPLAYERSTATS_STATE_IDLE;
bool s_bStartGameQueued = false;
bool s_bShowDebug = false;

// Only a local single-player game is reported: never on a client, never over a network.
bool IsLocalGame() { return Kelto_Network::IsServer() && !Kelto_Network::IsExternalNetworkActive(); }
} // namespace

Kelto_SinglePlayerStats::Kelto_SinglePlayerStats() { s_bStartGameQueued = false; }

void Kelto_SinglePlayerStats::SetState(u32 eNewState)
{
    if (eNewState == s_eState)
        return;
    // Stored before the back end is called, so GetState already answers with the new state from
    // inside PlatformStartGame or PlatformEndGame.
    s_eState = eNewState;
    Kelto_SinglePlayerStats* pxInstance = GetInstance();
    switch (eNewState)
    {
    case KELTO_SINGLEPLAYERSTATS_STATE_IDLE: s_bStartGameQueued = false; break;
    case KELTO_SINGLEPLAYERSTATS_STATE_STARTING:
        if (pxInstance)
            pxInstance->PlatformStartGame();
        break;
    case KELTO_SINGLEPLAYERSTATS_STATE_ENDING:
        if (pxInstance)
            pxInstance->PlatformEndGame();
        break;
    default: break;
    }
}

bool Kelto_SinglePlayerStats::StartGame()
{
    if (!GetInstance() || !IsLocalGame())
        return false;
    switch (s_eState)
    {
    case KELTO_SINGLEPLAYERSTATS_STATE_IDLE: SetState(KELTO_SINGLEPLAYERSTATS_STATE_STARTING); return true;
    case KELTO_SINGLEPLAYERSTATS_STATE_STARTING:
        KELTO_ASSERT(false, "StartGame called while already starting game - ignoring");
        return false;
    case KELTO_SINGLEPLAYERSTATS_STATE_ENDING:
        KELTO_ASSERT(!s_bStartGameQueued, "Shouldn't already have a start queued");
        // The answer is false because nothing begins yet: Update begins this start once the end is
        // complete. It is a flag and not a count, so it can stand for one start at most.
        s_bStartGameQueued = true;
        return false;
    default: KELTO_ASSERTF(false, "StartGame called during unknown state %d", (int)s_eState); return false;
    }
}

bool Kelto_SinglePlayerStats::EndGame()
{
    Kelto_SinglePlayerStats* pxInstance = GetInstance();
    if (!pxInstance || !IsLocalGame())
        return false;
    // An end also cancels a start still waiting behind an earlier end: EndGame, StartGame, EndGame
    // leaves one end in progress and nothing queued.
    s_bStartGameQueued = false;
    switch (s_eState)
    {
    case KELTO_SINGLEPLAYERSTATS_STATE_IDLE: SetState(KELTO_SINGLEPLAYERSTATS_STATE_ENDING); return true;
    case KELTO_SINGLEPLAYERSTATS_STATE_STARTING:
        // A start that has not completed is abandoned, with no end reported for it, hence the
        // false answer.
        pxInstance->PlatformAbort();
        SetState(KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
        return false;
    case KELTO_SINGLEPLAYERSTATS_STATE_ENDING:
        KELTO_ASSERT(false, "EndGame called while already ending game - ignoring");
        return false;
    default: KELTO_ASSERTF(false, "EndGame called during unknown state %d", (int)s_eState); return false;
    }
}

void Kelto_SinglePlayerStats::Update()
{
    Kelto_SinglePlayerStats* pxInstance = GetInstance();
    if (!pxInstance)
        return;
    // This holds on each frame in which the link is connecting at the full level, so the abort is
    // repeated for that long, even when already idle.
    if (Kelto_NetLinkManager::IsConnecting() && Kelto_NetLinkManager::GetLevel() == KELTO_NETLINK_FULL)
    {
        KELTO_ASSERTF(s_eState == KELTO_SINGLEPLAYERSTATS_STATE_IDLE,
                      "Still processing (%s) at start of Full Netlink Connection, aborting.", GetStateName(s_eState));
        pxInstance->PlatformAbort();
        SetState(KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
    }
    // Runs before the completion checks, so work that finishes in this call can change the state
    // in the same frame.
    pxInstance->PlatformUpdate();
    if (s_eState == KELTO_SINGLEPLAYERSTATS_STATE_STARTING)
    {
        if (pxInstance->IsStartGameComplete())
            SetState(KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
    }
    else if (s_eState == KELTO_SINGLEPLAYERSTATS_STATE_ENDING)
    {
        if (pxInstance->IsEndGameComplete())
        {
            if (s_bStartGameQueued)
            {
                // Going straight from ending to starting skips idle, whose entry would clear the
                // flag, so it has to be cleared here. Left set, it would start another game after
                // the next end.
                s_bStartGameQueued = false;
                SetState(KELTO_SINGLEPLAYERSTATS_STATE_STARTING);
            }
            else
                SetState(KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
        }
    }
    if (s_bShowDebug)
    {
        const u32 WHITE = 0xFFFFFFFF;
        s32 iLine = 0;
        Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "State: %s", GetStateName(s_eState));
        Kelto_DebugText_Printf(0, iLine++, WHITE, 0, "StartGameQueued: %s", s_bStartGameQueued ? "Yes" : "No");
    }
}

u32 Kelto_SinglePlayerStats::GetState() { return s_eState; }
bool Kelto_SinglePlayerStats::GetStartGameQueued() { return s_bStartGameQueued; }

const char* Kelto_SinglePlayerStats::GetStateName(u32 eState)
{
    switch (eState)
    {
    case KELTO_SINGLEPLAYERSTATS_STATE_IDLE: return "IDLE";
    case KELTO_SINGLEPLAYERSTATS_STATE_STARTING: return "STARTING";
    case KELTO_SINGLEPLAYERSTATS_STATE_ENDING: return "ENDING";
    default: return "Unknown";
    }
}

void Kelto_SinglePlayerStats::RegisterConsoleItems()
{
    // The check lets this be called more than once without adding the variable twice. The console
    // is given the address of a static, which stays valid for the whole run.
    if (!Kelto_CommandConsole::VarExists(u"Network.Leaderboards.SinglePlayer.ShowDebug"))
        Kelto_CommandConsole::AddVar_Bool(u"Network.Leaderboards.SinglePlayer.ShowDebug", &s_bShowDebug);
}

void Kelto_SinglePlayerStats::ResetForTest()
{
    s_eState = KELTO_SINGLEPLAYERSTATS_STATE_IDLE;
    s_bStartGameQueued = false;
    s_bShowDebug = false;
}
