#ifndef TALMOR_SERVER_H
#define TALMOR_SERVER_H

// The server side of the game's messaging: the handler of every message addressed to the
// server, the client-initialisation handshake that takes each player of a match from
// connected to READY and sends the match start, the spawning of players' actors at start
// points, and the pending co-op action query.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;
class Kelto_ServerEntity_StartPoint;
class Kelto_Chunk_Stream;

struct Talmor_Loadout
{
    static const u32 MAX_ITEMS = 32;
    u32 uWord = 0;
    u32 uConfirmed = 0;
    u32 auSelections[6] = {};
    u32 uNumItems = 0;
    u32 auItems[MAX_ITEMS] = {};
    u32 uNumAmounts = 0;
    u32 auAmounts[MAX_ITEMS] = {};
};

// The server player-info entities as the server's messaging sees them.
class Talmor_Server_PlayerInfos
{
public:
    virtual ~Talmor_Server_PlayerInfos() {}
    virtual bool Exists(u32 uGuid) const = 0;
    virtual bool Create(u32 uGuid, u32 uPlayerSlot, u32 uTeam, u32 uFlag) = 0;
    virtual u32 GetNumPlayers() const = 0;
    virtual u32 GetPlayerGuid(u32 uIndex) const = 0;
    virtual u32 GetSlot(u32 uGuid) const = 0;
    virtual u32 GetTeam(u32 uGuid) const = 0;
    virtual u32 GetActorGuid(u32 uGuid) const = 0;
    virtual void SetActorGuid(u32 uGuid, u32 uActorGuid) = 0;
    virtual bool IsPauseOwner(u32 uGuid) const = 0;
    virtual void SetPauseOwner(u32 uGuid, bool bOwner) = 0;
    virtual bool HasAskedToUnpause(u32 uGuid) const = 0;
    virtual void SetAskedToUnpause(u32 uGuid, bool bAsked) = 0;
    // How many items the player's actor can carry.
    virtual u32 GetLoadoutCapacity(u32 uGuid) const = 0;
    virtual void SetLoadout(u32 uGuid, const Talmor_Loadout& rxLoadout) = 0;
};

// What the start-point scorers know of a start point and of another player's actor.
struct Talmor_StartPoint
{
    Kelto_Vector_3 xPosition;
    s32 iPlayerSlot; // the "Player" parameter; 0 without blueprint
};

struct Talmor_LiveActor
{
    Kelto_Vector_3 xPosition;
    Kelto_Vector_3 xFacing;
    u32 uTeam;
    f32 fHealth;
};

class Talmor_Server
{
public:
    enum InitialisationState : s32
    {
        WAITING = 0,
        STARTED = 1,
        CREATING = 2,
        READY = 3,
    };

    // Messages.
    static bool HandleMessage(Kelto_Message* pxMessage);
    static void OnCreateMessagesSent(u32 uPlayerGuid);

    // Handshake.
    static void BeginClientInitialisation();
    static void UpdateClientInitialisation();
    static bool IsInitialisingClients();
    static void AddClientToInitialisationList(u32 uGuid);
    static void StartSendingCreateMessages(u32 uGuid);
    static void FreeInitialisationList();
    static void ClearInitialisationList();
    static void InstallEntityMessageHook();
    // The entity system's server pre-hook: a message an interaction trigger sends to GUID 500
    // goes to the actor that operated the trigger. False lets normal delivery go on.
    static bool RedirectActivatorMessage(Kelto_Message* pxMessage);
    // -1 when the player has no record.
    static s32 GetInitialisationState(u32 uGuid);
    static u32 GetNumInitialising();
    static f32 GetStartCountdown();

    // Match control.
    static void SendStartMatchMessage(u32 uGuid);
    static void SendRestartMessage();
    static void SendRotateMapMessage();
    static void SetMatchEnding();

    // Action query.
    static void SetActionQuery(u32 uRequesterGuid);
    static void ClearActionQuery();
    static bool IsActionQueryPending();
    static u32 GetActionQueryRequester();

    // Players.
    static void AddPlayer(u32 uGuid);
    static void SpawnPlayerActor(u32 uGuid);
    static bool ProcessLoadoutConfirmationMessage(Kelto_Chunk_Stream& rxStream, u32 uSenderGuid);
    static void ProcessPauseMessage(const Kelto_Message* pxMessage);
    static void ProcessCreatePlayerActorMessage(const Kelto_Message* pxMessage);
    static bool ProcessPlayerConnectedMessage(const Kelto_Message* pxMessage);
    static bool ProcessPlayerDisconnectedMessage(const Kelto_Message* pxMessage);

    // Start points: the scorers over the candidates (active start points in list order) and
    // the other live player actors; each returns an index into the candidates.
    // The start-point entities of this machine's side when the level has any, else the
    // start-position table's count.
    static s32 GetNumStartPoints(s32 iNumStartPositions);
    // The iIndex-th active server start point (from 0) in list order, skipping those marked
    // for destruction; null when there are fewer.
    static const Kelto_ServerEntity_StartPoint* GetActiveStartPoint(s32 iIndex);
    // Fills the scorers' candidates from the active server start points in list order (the
    // i-th is GetActiveStartPoint (i)); returns how many were filled.
    // The index of the active start point the player's new actor starts at; -1 without any.
    static s32 ChooseStartPointForPlayer(u32 uPlayerGuid, u32 uNewActorGuid);
    static s32 GetStartPointCandidates(Talmor_StartPoint* axCandidates, s32 iCapacity);
    static s32 FindStartPointForSlot(const Talmor_StartPoint* axCandidates, s32 iNumCandidates, s32 iSlot);
    static s32 ChooseCoopStartPoint(const Talmor_StartPoint* axCandidates, s32 iNumCandidates, s32 iSlot,
                                    const Talmor_LiveActor* axOthers, u32 uNumOthers);
    static s32 ChooseSpreadStartPoint(const Talmor_StartPoint* axCandidates, s32 iNumCandidates,
                                      const Talmor_LiveActor* axOthers, u32 uNumOthers);
    static s32 ChooseTeamStartPoint(const Talmor_StartPoint* axCandidates, s32 iNumCandidates, u32 uTeam,
                                    const Talmor_LiveActor* axOthers, u32 uNumOthers, s32 iRandomSeed);
    static void SortScoresDescending(f32* afScores, s32* aiIndices, s32 iCount);
    // The spawn index when the level has no start-point entities: the slot while it is below
    // the start-position table's count, else 0; -1 when the table is empty too.
    static s32 ChooseFallbackStartPosition(s32 iSlot, s32 iNumStartPositions);
    // A start position: the active start point n when there is one, else the table's entry
    // n when in range, else the fixed fallback.
    static Kelto_Vector_3 GetStartPosition(const Kelto_Vector_3* axTable, s32 iNumStartPositions, s32 iIndex);

    // The player infos the server works with: the game's player-info entities unless a
    // double was installed (null puts the entities back).
    static void SetPlayerInfos(Talmor_Server_PlayerInfos* pxPlayerInfos);
    static Talmor_Server_PlayerInfos* GetPlayerInfos();

    // Back to the state of a freshly loaded program (used between test runs).
    static void ResetState();
};

#endif
