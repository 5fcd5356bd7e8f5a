#ifndef TALMOR_SERVER_H
#define TALMOR_SERVER_H

// The server side of the game's messaging: the handler of every message addressed to the
// server, the client-initialisation handshake that takes each player of a match from
// connected to READY and sends the match start, the spawning of players' actors at start
// points, and the pending co-op action query.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;
class Kelto_ServerEntity_StartPoint;
class Kelto_Chunk_Stream;

// How long a pause on the dedicated server holds play at most, unless the operator sets another bound.
static const u32 TALMOR_SERVER_PAUSE_LIMIT_SECONDS = 30;
// How long one player's pauses may hold play in one match on the dedicated server, all told, unless
// the operator sets another budget: three pauses to their bound.
static const u32 TALMOR_SERVER_PAUSE_BUDGET_SECONDS = 90;
// How long a seat left in a running match is held for the player that left it, unless the
// operator sets another bound: long enough for a crashed game to start again and rejoin.
static const u32 TALMOR_SERVER_SEAT_HOLD_SECONDS = 120;

// A soldier's loadout: the loadout blueprint and the weapons, rock and items a player
// confirmed. Kept by the player info and copied into the player's actor, which turns it into
// an inventory; saved with both in its own record format.
class Talmor_Loadout
{
public:
    static const u32 uVERSION = 4;
    // The most items a player's confirmation may carry.
    static const u32 MAX_ITEMS = 32;
    enum : u32
    {
        WORD_BLUEPRINT = 0,
        WORD_RIFLE = 1,
        WORD_PISTOL = 2,
        WORD_OTHER = 3,
        WORD_BINS = 4,
        WORD_ROCK = 5,
        NUM_WORDS = 6,
        NUM_WEAPON_SLOTS = 4,
    };

    // The loadout blueprint's hash, the four weapon slots and the rock slot, in the record's order.
    u32 auSelections[NUM_WORDS] = {};
    // The use-record flag: the weapon slots and items come from this record, not the blueprint.
    u32 uConfirmed = 0;

    // Stores n and sizes both lists for n entries; the entries held are dropped.
    void SetItemCount(u32 uCount);
    u32 GetItemCount() const { return m_uItemCount; }
    // Refused (false) once the lists hold what SetItemCount sized them for.
    bool AppendItem(u32 uHash, s32 iCount);
    u32 GetNumItemsHeld() const { return m_xItemHashes.GetSize(); }
    // 0 for an index the lists do not hold.
    u32 GetItemHash(u32 uIndex) const { return uIndex < m_xItemHashes.GetSize() ? m_xItemHashes[uIndex] : 0; }
    s32 GetItemQuantity(u32 uIndex) const { return uIndex < m_xItemCounts.GetSize() ? m_xItemCounts[uIndex] : 0; }

    u32 GetBlueprintHash() const { return auSelections[WORD_BLUEPRINT]; }
    void SetBlueprintHash(u32 uHash) { auSelections[WORD_BLUEPRINT] = uHash; }
    // Slots 0..3: rifle, pistol, other, bins; 0 for any other index.
    u32 GetWeaponSlot(u32 uSlot) const { return uSlot < NUM_WEAPON_SLOTS ? auSelections[WORD_RIFLE + uSlot] : 0; }
    u32 GetRockSlot() const { return auSelections[WORD_ROCK]; }
    bool UsesRecord() const { return uConfirmed != 0; }

    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // A record of an unknown version, or whose item count the bytes left cannot hold, is
    // refused (false) and the loadout kept as it was.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

private:
    u32 m_uItemCount = 0;
    Kelto_Collection_Vector<u32> m_xItemHashes;
    Kelto_Collection_Vector<s32> m_xItemCounts;
};
using Talmor_ActorLoadout = Talmor_Loadout;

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
    // A loadout confirmation makes the player's player info, which a level reset still to come
    // would destroy: from a new game network (bNewNetwork, which also forgets what the old one's
    // players sent) or a level load until the level's players are awaited, a confirmation is
    // kept, the latest per player, and BeginClientInitialisation takes it.
    static void HoldLoadoutConfirmations(bool bNewNetwork);
    static bool IsHoldingLoadoutConfirmations();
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
    // The current level's default loadout for its first or second player, as the loading screen
    // chooses it (the level's blueprint, else the fallback loadout); 0 when neither exists.
    static u32 GetLevelDefaultLoadout(bool bPlayerTwo);
    // A player's PAUSED or UNPAUSED. On the dedicated server any player's resume ends a pause,
    // and the console says who paused and when play went on. There a pause is refused (the console
    // told, at most once every few seconds for the pauser's seat) once the match has ended, and when
    // the budget of the pauser's seat for the match is spent or the bound or the budget is 0.
    static void ProcessPauseMessage(const Kelto_Message* pxMessage);
    // Whether a player's pause holds the match now: until a resume, or its bound, ends it. While it
    // holds, no client's claim about the fight (a hit, a blast, a move) is taken.
    static bool IsMatchPaused();
    // Each frame of a match: a pause on the dedicated server that has held play for the operator's
    // bound (real seconds), or for what was left of its pauser's budget, ends by itself.
    static void UpdatePause(f32 fRealFrameSeconds);
    // The bound, in seconds, for the console variable that sets it (TALMOR_SERVER_PAUSE_LIMIT_SECONDS at first).
    static u32* GetPauseLimitVariable();
    // One player's budget of held seconds per match, for the console variable that sets it
    // (TALMOR_SERVER_PAUSE_BUDGET_SECONDS at first).
    static u32* GetPauseBudgetVariable();
    // Seconds the pauses of the player's seat (its player slot, whoever sat in it) have held play in
    // this match (every seat's budget is whole again at each level start and restart).
    static f32 GetPauseSecondsSpent(u32 uGuid);
    // Held seats: a player that leaves a running match with a living actor leaves its seat
    // held for its own return (its player ID, from its lobby member) for the operator's bound
    // ("Dedicated.SeatHoldSeconds", TALMOR_SERVER_SEAT_HOLD_SECONDS at first; 0 holds nothing).
    // Only that player takes back what the seat kept (place, health, down, items); while the hold
    // runs no one else is given the seat, and once it ends, or for anyone else, a joiner starts
    // fresh. The console says when a seat is held, taken back and released.
    static u32* GetSeatHoldVariable();
    // How many seats are held for players other than uPlayerID: the lobby counts them as taken
    // for that joiner. Holds whose bound passed, and every hold once the match ends, are released
    // first (UpdateClientInitialisation releases them each frame too).
    static u32 CountSeatsHeldForOthers(u64 uPlayerID);
    static void ProcessCreatePlayerActorMessage(const Kelto_Message* pxMessage);
    // A PLAYERCONNECTED that comes before the player's record reaches CREATING (its loadout
    // or its last create message still on the way) is kept, once per player, and taken when
    // the record gets there.
    static bool ProcessPlayerConnectedMessage(const Kelto_Message* pxMessage);
    static bool ProcessPlayerDisconnectedMessage(const Kelto_Message* pxMessage);

    // Join bound: a player given a GUID must be READY within JOIN_BOUND_SECONDS (milliseconds since start)
    // of the later of its GUID and the start of the client initialisation that awaits it;
    // otherwise UpdateClientInitialisation tells the console, and the player's machine why
    // (KELTO_NDR_TIMEOUT), and removes it, so that the others' match is not held up.
    static constexpr f32 JOIN_BOUND_SECONDS = 30.0f;
    static void OnPlayerGivenGuid(u32 uGuid);
    // Seconds left to the player's join bound; negative when none runs.
    static f32 GetJoinTimeLeft(u32 uGuid);

    // Why a player left the match, for the operator.
    enum LostReason : u32
    {
        LOST_TIMEOUT = 0,        // its connection timed out
        LOST_QUIT = 1,           // it closed its connection or left the lobby
        LOST_REMOVED = 2,        // the server removed it
        LOST_NETWORK_ERROR = 3,  // a send error, a full resend store, a bad checksum
        LOST_JOIN_UNFINISHED = 4 // the join bound ran out
    };
    // Writes one console line per player and network: "Player %u lost (<why>).", or for a quit once the
    // match was won "Player %u left after the match was won.".
    static void ReportPlayerLost(u32 uGuid, LostReason eReason);
    // The reason for a connection's close code (as the transport keeps it).
    static LostReason GetLostReasonForClose(u32 uCloseReason);
    // A player the server dropped from the match leaves its lobby too, for iReason (a
    // disconnect reason): its place is free at once, and the lobby's post-game does not wait
    // for a machine that is out of the game. Only the member holding uGuid in this match goes.
    static void DropFromLobby(u32 uGuid, s32 iReason);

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
