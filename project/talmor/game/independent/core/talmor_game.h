#ifndef TALMOR_GAME_H
#define TALMOR_GAME_H

// The state machine of one game inside the in-game core state: loading, waiting for the
// network and the players, playing, restarting, finishing and terminating, after which it
// picks the next core state. It also keeps the checkpoint state (objective counters and
// player positions) that the checkpoint save carries.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

enum Talmor_GameState : s32
{
    TALMOR_GAMESTATE_INVALID = -1,
    TALMOR_GAMESTATE_LOADING = 0,
    TALMOR_GAMESTATE_WAITFORGUID = 1,
    TALMOR_GAMESTATE_WAITFORPLAYER = 2,
    TALMOR_GAMESTATE_WAITFORCLIENTS = 3,
    TALMOR_GAMESTATE_JOINING = 4,
    TALMOR_GAMESTATE_FINISHINGINITIALISATION = 5,
    TALMOR_GAMESTATE_STARTINGPLAYING = 6,
    TALMOR_GAMESTATE_PLAYING = 7,
    TALMOR_GAMESTATE_RESETTING = 8,
    TALMOR_GAMESTATE_RESTARTING = 9,
    TALMOR_GAMESTATE_FINISHINGPLAYING = 10,
    TALMOR_GAMESTATE_TERMINATED = 11,
};

struct Talmor_CheckpointPlayerRecord
{
    Kelto_Vector_3 xPosition;
    Kelto_Vector_3 xFacing;
    s32 iPlayerValue;
};

class Talmor_Game
{
public:
    static const f32 WAIT_FOR_GUID_TIMEOUT;
    static const f32 JOIN_TIMEOUT;
    static const f32 TERMINATED_DELAY;
    // Bytes one checkpoint record takes in a stream.
    static const u32 CHECKPOINT_RECORD_BYTES = 28;

    static void Start();
    static void Update();
    static void Shutdown();

    static void Terminate(u32 uReason);
    // A damaged body part the bullet camera showed, by its statistic hash; this game keeps no such
    // statistic.
    static void ReportDamagedBodyPart(u32 uStatistic);
    static void RequestRestart(bool bFromCheckpoint);
    static void RequestNextLevel();
    static void RequestFinish();
    static void SetContinuingFromCheckpoint();
    static bool IsContinuingFromCheckpoint();
    static bool IsRestartingFromCheckpoint();
    static void ClearTerminationReason();
    static u32 GetTerminationReason();

    static const char* GetStateName(s32 iState);
    static Talmor_GameState GetState();
    static Talmor_GameState GetPendingState();
    static bool IsTutorial();
    // The loading screen's confirmation of the local player's loadout.
    static void SetLoadoutConfirmed(bool bConfirmed);
    static bool IsLoadoutConfirmed();
    // Every player of the match has confirmed its loadout: this machine's player has, and the
    // match has its start time, which the server sets only once every awaited player (whose
    // player info its confirmation made) has been served.
    static bool AreAllLoadoutsConfirmed();
    static s32 GetTotalObjectives();
    static s32 GetCompletedObjectives();
    static void SetObjectives(s32 iTotal, s32 iCompleted);
    static f32 GetStateTimer();

    // The connection check that starts every update step but TERMINATED's: false after it
    // requested termination.
    static bool CheckConnection();
    // The game's names of the disconnection reasons; "" for an unknown one.
    static const char* GetDisconnectReasonName(u32 uReason);

    static void RecordCheckpointState();
    // Gives the profile module's checkpoint chunk the objective counters, the
    // continue-from-checkpoint flag and the player records of this game.
    static void InstallCheckpointGameHooks();
    static void WriteCheckpointRecords(Kelto_Chunk_Stream& rxStream);
    // False (and no records) when the stream is short or names more records than it holds.
    static bool ReadCheckpointRecords(Kelto_Chunk_Stream& rxStream);
    static u32 GetNumCheckpointRecords();
    static const Talmor_CheckpointPlayerRecord& GetCheckpointRecord(u32 uIndex);
    static void ClearCheckpointRecords();
    static void ReserveCheckpointRecords(u32 uCapacity);
    // False when the reserved room is full (the record is dropped).
    static bool PushCheckpointRecord(const Talmor_CheckpointPlayerRecord& rxRecord);

    static void RegisterConsoleItems();
    // The frontend's in-game pages, loadout selection and loading-screen lists emptied; done
    // once loading is over and when the game ends.
    static void ResetFrontendState();

    // Whether a level load is running; the asynchronous loader unless a test replaces it.
    typedef bool (*LoadQuery)();
    static void SetLoadQuery(LoadQuery pfnQuery);
    // Whether the local player exists and has confirmed its loadout (a machine configured
    // without local players counts as ready); the local player unless a test replaces it.
    static void SetLocalPlayerReadyQuery(LoadQuery pfnQuery);
    // Observes each exit and enter step (test instrumentation; null removes it).
    typedef void (*StepObserver)(bool bEnter, Talmor_GameState eState);
    static void SetStepObserver(StepObserver pfnObserver);
    // Back to the state of a freshly loaded program (used between test runs).
    static void ResetState();
    // Tests of code that only reads the state: current and pending, without the state actions.
    static void SetStateForTest(Talmor_GameState eState);

private:
    static void ChangeState();
    static void EnterState(Talmor_GameState eState);
    static void ExitState(Talmor_GameState eState);
    static void UpdateState(Talmor_GameState eState);
    static void Render();
    static void EnterStartingPlaying();
    static void EnterFinishingPlaying();
    // What the profile records of a completed level: the unlocked loadout, the next level,
    // the completions and scores, the time played; then a profile save.
    static void RecordLevelCompleted();
    static void EnterTerminated();
    static void UpdateTerminated();
    static void RequestState(Talmor_GameState eState);
    static void ServiceNetwork();
};

#endif
