#ifndef KELTO_SINGLEPLAYERSTATS_H
#define KELTO_SINGLEPLAYERSTATS_H

// Reports the start and the end of a local single-player game to the online
// back end at the net link's basic level. A start asked for while an end is
// still being reported waits for it; everything is dropped when the link
// begins its full (multiplayer) level. The back end is the online API object
// of the current set; the statics below drive it.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

enum Kelto_SinglePlayerStats_State : u32
{
    KELTO_SINGLEPLAYERSTATS_STATE_IDLE = 0,
    KELTO_SINGLEPLAYERSTATS_STATE_STARTING = 1,
    KELTO_SINGLEPLAYERSTATS_STATE_ENDING = 2,
};

class Kelto_SinglePlayerStats : public Kelto_OnlineAPI<Kelto_SinglePlayerStats>
{
public:
    Kelto_SinglePlayerStats();

    // The back end's operations.
    virtual void PlatformStartGame() = 0;
    virtual void PlatformEndGame() = 0;
    virtual bool IsStartGameComplete() = 0;
    virtual bool IsEndGameComplete() = 0;
    virtual void PlatformUpdate() = 0;
    virtual void PlatformAbort() = 0;

    // True when a report was begun.
    static bool StartGame();
    static bool EndGame();
    // Once a frame, from the net link manager.
    static void Update();
    static u32 GetState();
    static bool GetStartGameQueued();
    static const char* GetStateName(u32 eState);
    // "Network.Leaderboards.SinglePlayer.ShowDebug", registered with the net link's items.
    static void RegisterConsoleItems();
    // Back to idle with nothing queued (tests).
    static void ResetForTest();

private:
    static void SetState(u32 eNewState);
};

#endif
