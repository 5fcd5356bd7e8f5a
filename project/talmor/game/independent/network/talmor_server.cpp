#include "project/talmor/game/independent/network/talmor_server.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/spawners/kelto_cliententity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

namespace
{
bool LoadoutNamesAnything(const Talmor_Loadout& rxLoadout)
{
    for (const u32 uWord : rxLoadout.auSelections)
        if (uWord != 0)
            return true;
    return rxLoadout.GetNumItemsHeld() != 0;
}

struct AwaitingInitialisationData
{
    u32 uGuid;
    Talmor_Server::InitialisationState eState;
};

// Reports a peer can cause at will are counted per site by the shared limiter: the first few
// are written, then every power of two.
enum ReportSite
{
    REPORT_UNHANDLED,
    REPORT_CONNECTED,
    REPORT_DISCONNECTED,
    REPORT_LOADOUT,
    REPORT_ACTION,
    REPORT_PAUSE,
    REPORT_DAMAGE,
    REPORT_NUM_SITES
};
// The lobby member's player-slot byte: the first byte of its client data (2 = none).
const u32 LOBBY_DATA_PLAYER_SLOT = 0;
// The "Player" parameter of a "StartPoint" blueprint: the player slot the start point is meant for.
const u32 uSTART_POINT_PLAYER_PARAMETER = 0xC53E9AE1u;
// Level logic sends to this GUID to reach the actor that operated the sending interaction trigger.
const u32 uACTIVATOR_GUID = 500;

// Toggles the local player's actor between the stance and standing; the dedicated server has no local
// player, so nothing changes there.
void ToggleLocalPlayerStance(Talmor_ActorStance eStance)
{
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> it(&Talmor_ClientEntity_Actor::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        Talmor_ClientEntity_Actor* pxActor = it.GetCurrent();
        if (!pxActor->IsLocalPlayer())
            continue;
        const bool bInStance = pxActor->GetStance(false) == static_cast<u32>(eStance);
        pxActor->ChangeStance(bInStance ? TALMOR_ACTORSTANCE_STANDING : eStance, false);
        return;
    }
}

// A loadout confirmation that came while the server could not take it.
struct KeptLoadout
{
    u32 uSender;
    std::vector<u8> aucData;
};

// A player given a GUID that has not yet been made READY, and when its join must be done
// by (milliseconds since start: a long frame counts whole, as the frame time does not).
struct JoinDeadline
{
    u32 uGuid;
    u32 uDeadline;
};

// What one seat (player slot) of the match has held play by its pauses, whoever sits in it: a
// player who leaves and joins again takes the seat back with what is left of its budget. Its
// refused pauses are told at most once every PAUSE_REFUSAL_LINE_MSECS.
struct PauseSpent
{
    u32 uSeat;
    f32 fSeconds;
    bool bRefusalTold = false;
    u32 uRefusalToldAt = 0;
    u32 uRefusalsUntold = 0;
};

// What a seat's actor had when its player left the match, held for that player's return (its
// player ID, as a ban names one) until the operator's bound set when it left runs out.
struct KeptSeat
{
    u32 uSeat;
    u64 uPlayerID;
    u32 uPlayerGuid;
    u32 uHeldUntil; // milliseconds since start
    Talmor_ServerEntity_Actor::SeatKeep xKeep;
};

// The player ID a player of this match joined with (its lobby member's), kept for its leave:
// by then its lobby member may be gone.
struct SeatedPlayer
{
    u32 uGuid;
    u64 uPlayerID;
};

struct ServerState
{
    // Newest first, as records are inserted at the head.
    std::vector<AwaitingInitialisationData> axInitialising;
    bool bHoldingLoadouts = false;
    // In the order they came; one per player.
    std::vector<KeptLoadout> axKeptLoadouts;
    // Players whose PLAYERCONNECTED came before their create messages had all gone: under
    // loss the transport hands reliable messages over out of order, so the claim is kept
    // until the record reaches CREATING.
    std::vector<u32> auKeptConnected;
    std::vector<JoinDeadline> axJoinDeadlines;
    // Players whose loss the console has told; each is told once.
    std::vector<u32> auLostReported;
    // Players this server removed (the operator, a kick or a ban): their seats are held for nobody.
    std::vector<u32> auRemovedByServer;
    bool bClientsInitialised = false;
    f32 fStartCountdown = 1.0f;
    bool bQueryPending = false;
    u32 uQueryRequester = KELTO_GUID_UNREGISTERED;
    Talmor_Server_PlayerInfos* pxPlayerInfos = nullptr;
    // The dedicated server's pause: who holds it, for how long it has held play (real time), and
    // how long it may (its bound, or what was left of its pauser's budget when it began).
    u32 uPausedBy = KELTO_GUID_UNREGISTERED;
    f32 fPausedSeconds = 0.0f;
    f32 fPauseAllowedSeconds = 0.0f;
    bool bPauseEndsWithBudget = false;
    // What each seat's pauses have held of this match, one entry per seat that paused.
    std::vector<PauseSpent> axPauseSpent;
    // The actors of the seats whose players left this match, one per seat.
    std::vector<KeptSeat> axKeptSeats;
    std::vector<SeatedPlayer> axSeatedPlayers;
};

// The operator's bound on a pause ("Dedicated.PauseLimitSeconds") and on one player's pauses in a
// match ("Dedicated.PauseBudgetSeconds"); they outlive every reset.
u32 g_uPauseLimitSeconds = TALMOR_SERVER_PAUSE_LIMIT_SECONDS;
u32 g_uPauseBudgetSeconds = TALMOR_SERVER_PAUSE_BUDGET_SECONDS;
// The operator's bound on a left seat's hold ("Dedicated.SeatHoldSeconds"); it outlives every reset.
u32 g_uSeatHoldSeconds = TALMOR_SERVER_SEAT_HOLD_SECONDS;

ServerState& S()
{
    static ServerState s_xState;
    return s_xState;
}

Kelto_ReportLimiter& Reports(ReportSite eSite)
{
    static Kelto_ReportLimiter s_axReports[REPORT_NUM_SITES];
    return s_axReports[eSite];
}

void ResetReports()
{
    for (u32 u = 0; u < REPORT_NUM_SITES; ++u)
        Reports(static_cast<ReportSite>(u)).Reset();
}

// A radial request is applied at once. From another machine every attacker and instigator it
// names must be that machine's own (its player, its actor, what that actor mans or threw): anyone
// could otherwise blow up anything anywhere in the name of the server or of the partner.
void HandleRadialRequest(const Kelto_Message& xMessage)
{
    // Once the level has ended no blast hurts anyone (a grenade thrown before the end included).
    if (Talmor_Multiplayer_Game::IsMatchEnding())
        return;
    Talmor_EntityDamage_RequestRadial xRequest;
    if (!Talmor_EntityDamage_Message_RequestRadial::Read(xRequest, xMessage))
        return;
    xRequest.m_bFromAnotherMachine = xMessage.IsReceived();
    const Talmor_HitClaimBounds::Claimant xClaimant = Talmor_HitClaimBounds::ResolveClaimant(xMessage);
    if (xMessage.IsReceived() && !xClaimant.NamesOnlyItself(xRequest.m_uAttackerGuid, xRequest.m_uInstigatorGuid))
    {
        KELTO_LIMITED_NOTEF(Reports(REPORT_DAMAGE),
                            "Radial damage request from machine %d for attacker %u and instigator %u; dropped.",
                            (int)xMessage.GetSourceMachine(), xRequest.m_uAttackerGuid, xRequest.m_uInstigatorGuid);
        return;
    }
    // A paused partner cannot answer: nothing is hurt in its name while the pause holds. A shot
    // in flight as the pause began is refused too, so this is a note.
    if (xMessage.IsReceived() && Talmor_Server::IsMatchPaused())
    {
        static Kelto_ReportLimiter s_xPaused;
        KELTO_LIMITED_DEBUGPRINTF(s_xPaused,
                                  "Radial damage request from machine %d of %g damage: a pause holds the match; refused.\n",
                                  (int)xMessage.GetSourceMachine(), (double)xRequest.m_fDamage);
        return;
    }
    // What the blast claims must come from something its claimant's actor holds.
    if (xMessage.IsReceived())
    {
        f32 fMeasure = 0.0f;
        const Talmor_HitClaimBounds::Verdict eVerdict =
            Talmor_HitClaimBounds::JudgeRadial(xMessage, xClaimant, xRequest, fMeasure);
        // The thrower's machine claims the blast of its projectile too; the server's detonation
        // dealt it once already.
        if (eVerdict == Talmor_HitClaimBounds::Verdict::DEALT_AT_DETONATION)
            return;
        // A shot's blast waits for the hit right behind it, which applies it.
        if (eVerdict == Talmor_HitClaimBounds::Verdict::HELD)
            return;
        if (eVerdict != Talmor_HitClaimBounds::Verdict::TAKEN)
        {
            KELTO_LIMITED_NOTEF(Talmor_HitClaimBounds::Reports(),
                                "Radial damage request from machine %d of %g damage within %g m: %s (%g); refused.",
                                (int)xMessage.GetSourceMachine(), (double)xRequest.m_fDamage,
                                (double)xRequest.m_fRadiusFor0PercentDamage, Talmor_HitClaimBounds::Describe(eVerdict),
                                (double)fMeasure);
            return;
        }
        // Whether the world shields a body from the blast is the server's test, never the sender's choice.
        xRequest.m_bRequireLineOfSight = true;
    }
    xRequest.Apply();
}

AwaitingInitialisationData* FindRecord(u32 uGuid)
{
    for (AwaitingInitialisationData& r : S().axInitialising)
        if (r.uGuid == uGuid)
            return &r;
    return nullptr;
}

// Erases the first entry that matches, if any.
template <class T, class TMatch>
void EraseFirst(std::vector<T>& ax, TMatch fnMatch)
{
    const auto it = std::find_if(ax.begin(), ax.end(), fnMatch);
    if (it != ax.end())
        ax.erase(it);
}

void RemoveRecord(u32 uGuid)
{
    EraseFirst(S().axInitialising, [uGuid](const AwaitingInitialisationData& r) { return r.uGuid == uGuid; });
}

bool HasKeptConnected(u32 uGuid)
{
    for (u32 u : S().auKeptConnected)
        if (u == uGuid)
            return true;
    return false;
}

void EraseGuid(std::vector<u32>& au, u32 uGuid)
{
    EraseFirst(au, [uGuid](u32 u) { return u == uGuid; });
}

bool ContainsGuid(const std::vector<u32>& au, u32 uGuid)
{
    return std::find(au.begin(), au.end(), uGuid) != au.end();
}

void ForgetJoinDeadline(u32 uGuid)
{
    EraseFirst(S().axJoinDeadlines, [uGuid](const JoinDeadline& x) { return x.uGuid == uGuid; });
}

u32 JoinDeadlineFromNow()
{
    return Kelto_Timers::GetMSecsSinceStart() + static_cast<u32>(Talmor_Server::JOIN_BOUND_SECONDS * 1000.0f);
}

// Milliseconds from now to the deadline, negative once it passed (the counter may wrap).
s32 MSecsUntil(u32 uDeadline)
{
    return static_cast<s32>(uDeadline - Kelto_Timers::GetMSecsSinceStart());
}

void StartJoinBound(u32 uGuid)
{
    for (const JoinDeadline& x : S().axJoinDeadlines)
        if (x.uGuid == uGuid)
            return;
    S().axJoinDeadlines.push_back(JoinDeadline{uGuid, JoinDeadlineFromNow()});
}

void ForgetKeptLoadout(u32 uSender)
{
    EraseFirst(S().axKeptLoadouts, [uSender](const KeptLoadout& x) { return x.uSender == uSender; });
}

// Removes every remote player whose join bound ran out.
void EndUnfinishedJoins()
{
    std::vector<u32> auExpired;
    for (const JoinDeadline& x : S().axJoinDeadlines)
        if (MSecsUntil(x.uDeadline) <= 0)
            auExpired.push_back(x.uGuid);
    for (u32 uGuid : auExpired)
    {
        ForgetJoinDeadline(uGuid);
        if (Kelto_Network::GetMachineOfPlayer(uGuid, false) <= 0)
            continue;
        Talmor_Server::ReportPlayerLost(uGuid, Talmor_Server::LOST_JOIN_UNFINISHED);
        Kelto_Network::RemovePlayer(uGuid, KELTO_NDR_TIMEOUT);
        // The others' start waits no longer, whenever the removal's own message is handled.
        RemoveRecord(uGuid);
        ForgetKeptLoadout(uGuid);
        EraseGuid(S().auKeptConnected, uGuid);
    }
}

void ForgetKeptSeat(u32 uSeat)
{
    EraseFirst(S().axKeptSeats, [uSeat](const KeptSeat& x) { return x.uSeat == uSeat; });
}

void NoteSeatedPlayer(u32 uGuid, u64 uPlayerID)
{
    // A recycled GUID is a new player.
    EraseFirst(S().axSeatedPlayers, [uGuid](const SeatedPlayer& x) { return x.uGuid == uGuid; });
    S().axSeatedPlayers.push_back(SeatedPlayer{uGuid, uPlayerID});
}

const SeatedPlayer* FindSeatedPlayer(u32 uGuid)
{
    for (const SeatedPlayer& x : S().axSeatedPlayers)
        if (x.uGuid == uGuid)
            return &x;
    return nullptr;
}

// The wall-clock time a number of seconds from now, as the console's own stamps show a time.
void FormatClockIn(u32 uSeconds, char (&acTime)[16])
{
    const time_t xAt = time(nullptr) + static_cast<time_t>(uSeconds);
    struct tm xLocal = {};
    if (!localtime_r(&xAt, &xLocal) || strftime(acTime, sizeof(acTime), "%H:%M:%S", &xLocal) == 0)
        Kelto_PrintfToBfr(acTime, "%u s from now", sizeof(acTime), true, uSeconds);
}

void ReleaseSeat(const KeptSeat& rxSeat, const char* szWhy)
{
    Kelto_CommandConsole::Printf("Slot %u is no longer held for player %u (player ID %016llx): %s.", rxSeat.uSeat,
                                 rxSeat.uPlayerGuid, static_cast<unsigned long long>(rxSeat.uPlayerID), szWhy);
}

// A leaving player's seat keeps what its actor had, held for that player's own return for the
// operator's bound. A player that leaves before it had an actor (its join unfinished) leaves what the
// seat kept as it was; one whose player ID the server never had (no lobby member) could not be told
// from anyone else, so its seat keeps nothing.
void KeepSeat(u32 uGuid)
{
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (!pxInfos->Exists(uGuid))
        return;
    const u32 uActor = pxInfos->GetActorGuid(uGuid);
    const Talmor_ServerEntity_Actor* pxActor =
        uActor != KELTO_GUID_UNREGISTERED ? Talmor_ServerEntity_Actor::FindByGUID(uActor) : nullptr;
    if (!pxActor)
        return;
    const u32 uSeat = pxInfos->GetSlot(uGuid);
    ForgetKeptSeat(uSeat);
    const SeatedPlayer* pxSeated = FindSeatedPlayer(uGuid);
    if (!pxSeated || g_uSeatHoldSeconds == 0)
        return;
    KeptSeat xKept{uSeat, pxSeated->uPlayerID, uGuid,
                   Kelto_Timers::GetMSecsSinceStart() + g_uSeatHoldSeconds * 1000u, {}};
    if (!pxActor->KeepForSeat(xKept.xKeep))
        return;
    char acUntil[16] = "";
    FormatClockIn(g_uSeatHoldSeconds, acUntil);
    // Each line stays within the console's line length, the widest GUID and ID included.
    Kelto_CommandConsole::Printf("Slot %u is held for player %u (player ID %016llx) until %s (%u s).", uSeat, uGuid, static_cast<unsigned long long>(xKept.uPlayerID), acUntil,
                                 g_uSeatHoldSeconds);
    S().axKeptSeats.push_back(std::move(xKept));
}

bool HoldEnded(const KeptSeat& rxSeat)
{
    return MSecsUntil(rxSeat.uHeldUntil) <= 0;
}

// A hold lasts for its bound within its match: an ended match holds no seat for the next.
void ReleaseEndedHolds()
{
    std::vector<KeptSeat>& ax = S().axKeptSeats;
    const bool bMatchEnded = Talmor_Multiplayer_Game::IsMatchEnding();
    for (auto it = ax.begin(); it != ax.end();)
    {
        if (!bMatchEnded && !HoldEnded(*it))
        {
            ++it;
            continue;
        }
        ReleaseSeat(*it, bMatchEnded ? "the match ended" : "its hold ended, the next joiner starts afresh");
        it = ax.erase(it);
    }
}

// The hold a seat keeps for someone other than uPlayerID, if any runs.
const KeptSeat* HoldForAnother(u32 uSeat, u64 uPlayerID)
{
    for (const KeptSeat& x : S().axKeptSeats)
        if (x.uSeat == uSeat && x.uPlayerID != uPlayerID)
            return &x;
    return nullptr;
}

// What the seat kept for the joiner (its own player's return), taken once; false when the seat kept
// nothing for it.
bool TakeKeptSeat(u32 uSeat, u32 uGuid, Talmor_ServerEntity_Actor::SeatKeep& rxKeep)
{
    ReleaseEndedHolds();
    const SeatedPlayer* pxSeated = FindSeatedPlayer(uGuid);
    for (KeptSeat& x : S().axKeptSeats)
        if (x.uSeat == uSeat && pxSeated && x.uPlayerID == pxSeated->uPlayerID)
        {
            Kelto_CommandConsole::Printf("Player %u (player ID %016llx) took back slot %u as player %u left it.", uGuid,
                                         static_cast<unsigned long long>(x.uPlayerID), uSeat, x.uPlayerGuid);
            rxKeep = std::move(x.xKeep);
            ForgetKeptSeat(uSeat);
            return true;
        }
    return false;
}

f32 CountdownAfterReady()
{
    return Talmor_Core::IsExternalNetwork() ? 1.0f : 0.0f;
}

bool PlayerInfoExists(u32 uGuid)
{
    return Talmor_Server::GetPlayerInfos()->Exists(uGuid);
}

void MakeReady(AwaitingInitialisationData& rxRecord)
{
    if (rxRecord.eState != Talmor_Server::READY)
    {
        // Named as in its lobby line, so that the operator can tell which player the number is.
        const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
        const Kelto_Lobby_Player* pxMember = pxLobby ? pxLobby->FindPlayerByGUID(rxRecord.uGuid) : nullptr;
        char acName[KELTO_LOBBY_NAME_LENGTH * 3 + 1] = {};
        if (pxMember)
            Kelto_StringUtil::WideToUTF8(pxMember->GetName(), acName, sizeof(acName));
        Kelto_CommandConsole::Printf("Player %u \"%s\" joined the match.", rxRecord.uGuid, acName);
    }
    rxRecord.eState = Talmor_Server::READY;
    S().fStartCountdown = CountdownAfterReady();
    EraseGuid(S().auKeptConnected, rxRecord.uGuid);
    ForgetJoinDeadline(rxRecord.uGuid);
}

// A match player: the local player, or a remote one with a player info.
bool IsMatchPlayer(u32 uGuid)
{
    return Talmor_Game_Core::IsLocalPlayerGuid(uGuid) || PlayerInfoExists(uGuid);
}

void Forward(const Kelto_Message* pxMessage, u32 uTo, u32 uFrom)
{
    Kelto_Network::ForwardMessage(pxMessage, uTo, uFrom, true, false);
}

void SendEmpty(u16 usID, u32 uTo)
{
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0))
    {
        pxMessage->SetToGuid(uTo);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

void HandleActionQuery(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::CheckDataSize(pxMessage, 1))
        return;
    const u8 ucKind = static_cast<const u8*>(pxMessage->GetConstData())[0];
    if (ucKind > 2)
        return;
    if (Talmor_Game_Core::IsLocalPlayerGuid(pxMessage->GetFromGuid()))
    {
        if (ucKind == 2)
        {
            // Ending the game from this machine's own player closes the application too.
            Talmor_Core::RequestQuit();
            Talmor_Game::Terminate(KELTO_NDR_NOTDISCONNECTED);
        }
        else
            Talmor_Game::RequestRestart(ucKind == 1);
        return;
    }
    // This machine's own player answers in the box; a machine without one (the dedicated
    // server) opens none.
    Talmor_GUIMenu_MessageBox_Restart::Get().Activate(Talmor_GUIMenu_MessageBox_Restart::MODE_QUESTION, ucKind);
}

void HandleActionResponse(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::CheckDataSize(pxMessage, 2))
        return;
    ServerState& s = S();
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    const u8 ucKind = pucData[0];
    const bool bAccepted = pucData[1] != 0;
    const u32 uSender = pxMessage->GetFromGuid();
    // An answer counts only to a question that is open, and only from the other match
    // player: anyone else could otherwise restart the level or rotate the map at will.
    if (!s.bQueryPending || uSender == s.uQueryRequester || !IsMatchPlayer(uSender))
    {
        KELTO_LIMITED_NOTEF(Reports(REPORT_ACTION), "Action response from %u without a query it may answer; dropped.",
                            uSender);
        return;
    }
    if (bAccepted)
    {
        if (ucKind == 2)
            Talmor_Server::SendRotateMapMessage();
        else if (ucKind <= 1)
            Talmor_Game::RequestRestart(ucKind == 1);
    }
    else
    {
        u32 uTo;
        if (Talmor_Game_Core::IsLocalPlayerGuid(uSender))
            uTo = Talmor_Game_Core::GetOtherPlayerGuid();
        else if (Talmor_Game_Core::GetPlayer())
            uTo = Talmor_Game_Core::GetPlayerGuid();
        else
            // Without a local player the one who asked is the other side.
            uTo = s.uQueryRequester;
        if (uTo != KELTO_GUID_UNREGISTERED && uTo != KELTO_GUID_SERVER)
            Forward(pxMessage, uTo, KELTO_GUID_UNREGISTERED);
    }
    Talmor_Server::ClearActionQuery();
}

void HandleForceState(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::CheckDataSize(pxMessage, 13))
        return;
    const bool bPlayersOnly = static_cast<const u8*>(pxMessage->GetConstData())[12] != 0;
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (bPlayersOnly)
    {
        for (u32 u = 0; u < pxInfos->GetNumPlayers(); ++u)
        {
            const u32 uGuid = pxInfos->GetPlayerGuid(u);
            const u32 uActor = pxInfos->GetActorGuid(uGuid);
            if (uActor != 0 && uActor != KELTO_GUID_UNREGISTERED)
                Forward(pxMessage, uActor, uGuid);
        }
        return;
    }
    Forward(pxMessage, KELTO_GUID_ALL_PLAYERS, KELTO_GUID_SERVER);
}

void HandleTagged(Kelto_Message* pxMessage)
{
    if (!Kelto_Network::CheckDataSize(pxMessage, 36))
        return;
    // A tag of an object (rather than of two positions, bit 2) is first taken by the object.
    u32 uTagged = KELTO_GUID_UNREGISTERED;
    u32 uFlags = 0;
    pxMessage->ReadU32(0, uTagged);
    pxMessage->ReadU32(Talmor_ServerEntity_PhysicalObject::uTAG_FLAGS_OFFSET, uFlags);
    if (!(uFlags & 0x4))
    {
        Talmor_ServerEntity_PhysicalObject* pxObject =
            dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::FindByGUID(uTagged));
        // The server has taken the tag from the player's machine: the object takes it from the
        // server, so that its own check of what a remote machine may send it does not refuse it.
        Kelto_Message* pxOwn = pxObject ? Kelto_Network::AllocateMessage(TALMOR_MSGID_TAGGED, pxMessage->GetDataSize(),
                                                                         pxMessage->GetEntityClassification(),
                                                                         pxMessage->GetConstData())
                                        : nullptr;
        if (pxOwn)
        {
            pxOwn->SetFromGuid(KELTO_GUID_SERVER);
            pxOwn->SetToGuid(uTagged);
            pxObject->HandleMessage(pxOwn);
            Kelto_Network::FreeMessage(pxOwn);
        }
    }
    Forward(pxMessage, KELTO_GUID_ALL_PLAYERS, KELTO_GUID_SERVER);
}

void TakeLoadout(u32 uSender, u32 uSize, const void* pvData)
{
    Talmor_Server::AddPlayer(uSender);
    Kelto_Chunk_Memory_Stream xStream(uSize, pvData);
    Talmor_Server::ProcessLoadoutConfirmationMessage(xStream, uSender);
}

void HandleLoadoutConfirm(const Kelto_Message* pxMessage)
{
    const u32 uSender = pxMessage->GetFromGuid();
    if (!S().bHoldingLoadouts)
    {
        TakeLoadout(uSender, pxMessage->GetDataSize(), pxMessage->GetConstData());
        return;
    }
    // A player that confirms again before the level changed its mind: its latest choice holds.
    ForgetKeptLoadout(uSender);
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    KeptLoadout xKept{uSender, {}};
    if (puc)
        xKept.aucData.assign(puc, puc + pxMessage->GetDataSize());
    S().axKeptLoadouts.push_back(std::move(xKept));
}
} // namespace

bool Talmor_Server::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (!Talmor_ClientMessages::IsTakenByServer(*pxMessage))
        return true;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_PLAYERCONNECTED:
        return ProcessPlayerConnectedMessage(pxMessage);
    case KELTO_MSG_PLAYERDISCONNECTED:
        return ProcessPlayerDisconnectedMessage(pxMessage);
    case TALMOR_MSGID_SAVECHECKPOINT:
    case TALMOR_MSGID_FORCE_UNSCOPED:
    case TALMOR_MSGID_FORCE_SCOPED:
        Forward(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES, KELTO_GUID_UNREGISTERED);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
        // In the shooter's name, which the gate holds to the sending machine's own.
        Forward(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES, pxMessage->GetFromGuid());
        return true;
    case TALMOR_MSGID_FORCE_CROUCH:
    case TALMOR_MSGID_FORCE_PRONE:
        ToggleLocalPlayerStance(pxMessage->GetID() == TALMOR_MSGID_FORCE_CROUCH ? TALMOR_ACTORSTANCE_CROUCHING
                                                                                : TALMOR_ACTORSTANCE_PRONE);
        return true;
    case TALMOR_MSGID_END_LEVEL:
    {
        // Whichever side ends the match (the rules, the level's objective, a dying actor),
        // its end comes through here: the operator reads the result once.
        const u8* pucEnd = static_cast<const u8*>(pxMessage->GetConstData());
        u32 uReason = 0;
        if (pucEnd && pxMessage->GetDataSize() >= 12 && pxMessage->ReadU32(8, uReason))
            Talmor_Multiplayer_Game::AnnounceMatchResult(pucEnd[0] != 0, uReason, pxMessage->GetFromGuid());
        SetMatchEnding();
        // A last death or fall that completes the level sends this end before its record has gone:
        // those records go ahead of the end on the same reliable road.
        Talmor_ServerEntity_Actor::TellWhatTheLevelsEndCounts();
        Forward(pxMessage, KELTO_GUID_ALL_CLIENTMACHINES, KELTO_GUID_UNREGISTERED);
        return true;
    }
    case TALMOR_MSGID_FORCE_STATE:
        HandleForceState(pxMessage);
        return true;
    case TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT:
    case TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT:
    case TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION:
    case TALMOR_MSGID_DISPLAY_ROUND_STATS:
        Forward(pxMessage, KELTO_GUID_ALL_PLAYERS, KELTO_GUID_SERVER);
        return true;
    case TALMOR_MSGID_RETURN_TO_CHECKPOINT:
        Talmor_Game_Core::SendActionQuery(Talmor_Game_Core::DoesCheckpointBlockHoldData() ? 1 : 0);
        return true;
    case TALMOR_MSGID_CREATEPLAYERACTOR:
        ProcessCreatePlayerActorMessage(pxMessage);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED:
        HandleRadialRequest(*pxMessage);
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_TRAIL:
    case TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED:
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_CLIENT, KELTO_GUID_UNREGISTERED,
                                      pxMessage->IsUsingGuaranteedDelivery(), false);
        return true;
    case TALMOR_MSGID_ACTION_QUERY:
        HandleActionQuery(pxMessage);
        return true;
    case TALMOR_MSGID_ACTION_RESPONSE:
        HandleActionResponse(pxMessage);
        return true;
    case TALMOR_MSGID_PAUSED:
    case TALMOR_MSGID_UNPAUSED:
        ProcessPauseMessage(pxMessage);
        return true;
    case TALMOR_MSGID_TAGGED:
        HandleTagged(pxMessage);
        return true;
    case TALMOR_MSGID_LOADOUT_CONFIRM:
        HandleLoadoutConfirm(pxMessage);
        return true;
    case TALMOR_MSGID_SYNCHRONISED_BULLETCAM:
        // The gate relays only a sequence a kill shot of its sender's backs (Talmor_ClientMessages).
        Forward(pxMessage, KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES, pxMessage->GetFromGuid());
        return true;
    default:
        KELTO_LIMITED_ASSERTF(Reports(REPORT_UNHANDLED), "Message %s not handled by server.",
                              Kelto_Network::GetMsgIDName(pxMessage->GetID()));
        return false;
    }
}

void Talmor_Server::OnCreateMessagesSent(u32 uPlayerGuid)
{
    ServerState& s = S();
    AwaitingInitialisationData* pxData = FindRecord(uPlayerGuid);
    if (!pxData)
    {
        KELTO_ASSERTF(s.axInitialising.empty(), "Failed to find initialisation data for client %d, have they left already?",
                      static_cast<int>(uPlayerGuid));
        return;
    }
    if (pxData->eState != STARTED)
    {
        KELTO_ASSERT(false, "Unexpected state to be finishing sending create messages.");
        return;
    }
    if (Talmor_Game_Core::IsLocalPlayerGuid(uPlayerGuid) || HasKeptConnected(uPlayerGuid))
        MakeReady(*pxData);
    else
        pxData->eState = CREATING;
    SpawnPlayerActor(uPlayerGuid);
}

void Talmor_Server::BeginClientInitialisation()
{
    ServerState& s = S();
    // Each match gives every seat its whole pause budget and a fresh actor.
    s.axPauseSpent.clear();
    s.axKeptSeats.clear();
    // Set while nobody has been found.
    s.bClientsInitialised = true;
    if (const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby())
    {
        for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
        {
            const Kelto_Lobby_Player* pxMember = pxLobby->GetPlayer(u);
            if (pxMember && pxMember->GetData().ucGUIDAssigned)
            {
                AddClientToInitialisationList(pxMember->GetGUID());
                s.bClientsInitialised = false;
            }
        }
    }
    if (s.bClientsInitialised && Talmor_Game_Core::GetPlayer())
    {
        AddClientToInitialisationList(Talmor_Game_Core::GetPlayerGuid());
        s.bClientsInitialised = false;
    }
    // Players whose game connections never came leave nobody to initialise: their doing, not a fault here.
    if (s.bClientsInitialised)
        Kelto_DebugPrintf("Could not find any players to add to the initialisation list!\n");
    s.bClientsInitialised = false;
    // A new match's claims start afresh: its actors' weapons and shots are new, and the first of
    // its refusals are written in full.
    Talmor_HitClaimBounds::ForgetClaims();
    Talmor_HitClaimBounds::Reports().Reset();
    Talmor_BulletCamClaims::Forget();
    // A level that took its time to load does not count against the players who waited for it.
    for (JoinDeadline& x : s.axJoinDeadlines)
        if (MSecsUntil(x.uDeadline) < MSecsUntil(JoinDeadlineFromNow()))
            x.uDeadline = JoinDeadlineFromNow();
    // The level's entities are in place: what the players confirmed while it loaded is taken now.
    s.bHoldingLoadouts = false;
    const std::vector<KeptLoadout> axKept = std::move(s.axKeptLoadouts);
    s.axKeptLoadouts.clear();
    for (const KeptLoadout& x : axKept)
        TakeLoadout(x.uSender, static_cast<u32>(x.aucData.size()), x.aucData.empty() ? nullptr : x.aucData.data());
}

void Talmor_Server::HoldLoadoutConfirmations(bool bNewNetwork)
{
    S().bHoldingLoadouts = true;
    if (bNewNetwork)
    {
        S().axKeptLoadouts.clear();
        S().auKeptConnected.clear();
        S().axJoinDeadlines.clear();
        S().auLostReported.clear();
        S().auRemovedByServer.clear();
    }
}

bool Talmor_Server::IsHoldingLoadoutConfirmations()
{
    return S().bHoldingLoadouts;
}

void Talmor_Server::OnPlayerGivenGuid(u32 uGuid)
{
    if (!Kelto_Network::IsServer())
        return;
    // A recycled GUID is a new player.
    ForgetJoinDeadline(uGuid);
    EraseGuid(S().auLostReported, uGuid);
    EraseGuid(S().auRemovedByServer, uGuid);
    EraseGuid(S().auKeptConnected, uGuid);
    StartJoinBound(uGuid);
}

f32 Talmor_Server::GetJoinTimeLeft(u32 uGuid)
{
    for (const JoinDeadline& x : S().axJoinDeadlines)
        if (x.uGuid == uGuid)
        {
            const s32 iLeft = MSecsUntil(x.uDeadline);
            return iLeft > 0 ? static_cast<f32>(iLeft) / 1000.0f : 0.0f;
        }
    return -1.0f;
}

void Talmor_Server::ReportPlayerLost(u32 uGuid, LostReason eReason)
{
    if (eReason == LOST_REMOVED && !ContainsGuid(S().auRemovedByServer, uGuid))
        S().auRemovedByServer.push_back(uGuid);
    std::vector<u32>& au = S().auLostReported;
    for (u32 u : au)
        if (u == uGuid)
            return;
    au.push_back(uGuid);
    if (eReason == LOST_JOIN_UNFINISHED)
    {
        Kelto_CommandConsole::Printf("Player %u lost (its join did not finish within %d s).", uGuid,
                                     static_cast<int>(JOIN_BOUND_SECONDS));
        return;
    }
    // Leaving a won match is how it ends for a player, not a fault.
    if (eReason == LOST_QUIT && Talmor_Multiplayer_Game::WasMatchWon())
    {
        Kelto_CommandConsole::Printf("Player %u left after the match was won.", uGuid);
        return;
    }
    static const char* const s_aszWhy[] = {"time-out", "quit", "removed by the server", "network error"};
    const u32 uWhy = static_cast<u32>(eReason) < sizeof(s_aszWhy) / sizeof(s_aszWhy[0]) ? eReason : LOST_REMOVED;
    Kelto_CommandConsole::Printf("Player %u lost (%s).", uGuid, s_aszWhy[uWhy]);
}

Talmor_Server::LostReason Talmor_Server::GetLostReasonForClose(u32 uCloseReason)
{
    switch (uCloseReason)
    {
    case 0:
        return LOST_REMOVED;
    case 1:
    case 6:
        return LOST_QUIT;
    case 2:
        return LOST_TIMEOUT;
    default:
        return LOST_NETWORK_ERROR;
    }
}

void Talmor_Server::DropFromLobby(u32 uGuid, s32 iReason)
{
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::IsHost() ? Kelto_Lobby_System::GetLobby() : nullptr;
    if (!pxLobby)
        return;
    for (u32 u = 0; u < pxLobby->GetNumPlayers(); ++u)
    {
        Kelto_Lobby_Player* pxMember = pxLobby->GetPlayer(u);
        if (!pxMember->HoldsGUID(uGuid) || pxMember->IsLocal())
            continue;
        // Its game player is gone already: its lobby leave drops nobody.
        pxMember->SetGUIDAssigned(0);
        Kelto_Lobby_System::KickPlayer(u, iReason);
        return;
    }
}

void Talmor_Server::UpdateClientInitialisation()
{
    ServerState& s = S();
    EndUnfinishedJoins();
    ReleaseEndedHolds();
    if (s.axInitialising.empty())
        return;
    for (size_t u = 0; u < s.axInitialising.size(); ++u)
    {
        const AwaitingInitialisationData xRecord = s.axInitialising[u];
        if (xRecord.eState == WAITING && PlayerInfoExists(xRecord.uGuid))
            StartSendingCreateMessages(xRecord.uGuid);
    }
    bool bAllReady = true;
    for (const AwaitingInitialisationData& r : s.axInitialising)
        bAllReady = bAllReady && r.eState == READY;
    if (!bAllReady)
        return;
    s.fStartCountdown -= Kelto_Timers::GetFrameTime();
    if (s.fStartCountdown > 0.0f)
        return;
    s.bClientsInitialised = true;
    if (Talmor_Game_Core::GetMatchStartTime() == 0.0f)
        Talmor_Game_Core::SetMatchStartTime(Kelto_Timers::GetSyncedTime());
    // Oldest first, so players get the start in the order they arrived.
    const std::vector<AwaitingInitialisationData> axReady(s.axInitialising.rbegin(), s.axInitialising.rend());
    s.axInitialising.clear();
    for (const AwaitingInitialisationData& r : axReady)
    {
        SendStartMatchMessage(r.uGuid);
        Kelto_Network::StopIgnoringNetMsgUpdates(r.uGuid);
    }
}

bool Talmor_Server::IsInitialisingClients()
{
    return !S().axInitialising.empty() && !S().bClientsInitialised;
}

void Talmor_Server::AddClientToInitialisationList(u32 uGuid)
{
    if (FindRecord(uGuid))
        return;
    S().axInitialising.insert(S().axInitialising.begin(), AwaitingInitialisationData{uGuid, WAITING});
    // A restart awaits the players of the match again.
    if (!Talmor_Game_Core::IsLocalPlayerGuid(uGuid))
        StartJoinBound(uGuid);
}

void Talmor_Server::StartSendingCreateMessages(u32 uGuid)
{
    AwaitingInitialisationData* pxData = FindRecord(uGuid);
    if (!pxData)
    {
        KELTO_ASSERT(false, "Can't find client in initialisation list. Should be WAITING.");
        return;
    }
    pxData->eState = STARTED;
    Kelto_Network::QueueClientForCreateMessages(uGuid);
    Kelto_Network::IgnoreNetMsgUpdates(uGuid);
}

void Talmor_Server::FreeInitialisationList()
{
    S().axInitialising.clear();
}

void Talmor_Server::ClearInitialisationList()
{
    if (!Kelto_Network::IsServer())
        return;
    S().axInitialising.clear();
}

void Talmor_Server::InstallEntityMessageHook()
{
    Kelto_Entity_System::SetServerDeliveryHook(&Talmor_Server::RedirectActivatorMessage);
}

bool Talmor_Server::RedirectActivatorMessage(Kelto_Message* pxMessage)
{
    // Only the level logic of this machine speaks for a trigger.
    if (!pxMessage || pxMessage->GetToGuid() != uACTIVATOR_GUID || pxMessage->IsReceived())
        return false;
    const Talmor_ServerEntity_InteractionTrigger* pxTrigger =
        Talmor_ServerEntity_InteractionTrigger::FindByGUID(pxMessage->GetFromGuid());
    if (!pxTrigger)
        return false;
    if (Kelto_Entity_Server* pxActivator = Kelto_Entity_System::FindServerEntity(pxTrigger->GetTriggeringEntity(), true))
        pxActivator->HandleMessage(pxMessage);
    return true;
}

s32 Talmor_Server::GetInitialisationState(u32 uGuid)
{
    const AwaitingInitialisationData* pxData = FindRecord(uGuid);
    return pxData ? static_cast<s32>(pxData->eState) : -1;
}

u32 Talmor_Server::GetNumInitialising()
{
    return static_cast<u32>(S().axInitialising.size());
}

f32 Talmor_Server::GetStartCountdown()
{
    return S().fStartCountdown;
}

void Talmor_Server::SendStartMatchMessage(u32 uGuid)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only the server can send a start multiplayer match message");
        return;
    }
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_START_MATCH, 12, 0);
    if (!pxMessage)
        return;
    pxMessage->WriteF32(0, Talmor_Game_Core::GetMatchStartTime());
    pxMessage->WriteU32(4, static_cast<u32>(Talmor_Multiplayer_Game::GetTeamScore(0)));
    pxMessage->WriteU32(8, static_cast<u32>(Talmor_Multiplayer_Game::GetTeamScore(1)));
    pxMessage->SetToGuid(uGuid);
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Talmor_Server::SendRestartMessage()
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only the server can send a restart message");
        return;
    }
    SendEmpty(Talmor_Game::IsRestartingFromCheckpoint() ? TALMOR_MSGID_RESTART_FROM_CHECKPOINT
                                                         : TALMOR_MSGID_RESTART_LEVEL,
              KELTO_GUID_ALL_PLAYERS);
}

void Talmor_Server::SendRotateMapMessage()
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Only the server can send a rotate map message");
        return;
    }
    SendEmpty(TALMOR_MSGID_ROTATE_MAP, KELTO_GUID_ALL_PLAYERS);
}

void Talmor_Server::SetMatchEnding()
{
    Talmor_Multiplayer_Game::SetMatchEnding();
    Talmor_Settings::SetIsGameEnding(true);
}

void Talmor_Server::SetActionQuery(u32 uRequesterGuid)
{
    S().bQueryPending = true;
    S().uQueryRequester = uRequesterGuid;
}

void Talmor_Server::ClearActionQuery()
{
    S().bQueryPending = false;
    S().uQueryRequester = KELTO_GUID_UNREGISTERED;
}

bool Talmor_Server::IsActionQueryPending()
{
    return S().bQueryPending;
}

u32 Talmor_Server::GetActionQueryRequester()
{
    return S().uQueryRequester;
}

void Talmor_Server::AddPlayer(u32 uGuid)
{
    if (!Kelto_Network::IsServer())
        return;
    const Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    const Kelto_Lobby_Player* pxMember = pxLobby ? pxLobby->FindPlayerByGUID(uGuid) : nullptr;
    if (pxMember)
        NoteSeatedPlayer(uGuid, pxMember->GetData().GetPlayerID());
    if (PlayerInfoExists(uGuid))
        return;
    // The seat held for this player when it left one, else the member's player-slot byte (first of
    // its lobby client data) unless it says none, or the free slot when another player holds that
    // one; never a seat held for someone else.
    ReleaseEndedHolds();
    const SeatedPlayer* pxSeated = FindSeatedPlayer(uGuid);
    s32 iWanted = pxMember ? pxMember->GetData().aucProjectClientData[LOBBY_DATA_PLAYER_SLOT] : 2;
    for (const KeptSeat& x : S().axKeptSeats)
        if (pxSeated && x.uPlayerID == pxSeated->uPlayerID)
            iWanted = static_cast<s32>(x.uSeat);
    const u64 uPlayerID = pxSeated ? pxSeated->uPlayerID : 0;
    s32 iSlot = Talmor_ServerEntity_PlayerInfo::ChooseFreePlayerSlot(uGuid, iWanted);
    if (HoldForAnother(static_cast<u32>(iSlot), uPlayerID))
    {
        iSlot = -1;
        for (s32 iFree = 0; iFree < Talmor_PlayerInfo_Stats::NUM_PLAYERSLOTS && iSlot < 0; ++iFree)
            if (Talmor_ServerEntity_PlayerInfo::IsPlayerSlotFree(uGuid, iFree) &&
                !HoldForAnother(static_cast<u32>(iFree), uPlayerID))
                iSlot = iFree;
    }
    if (iSlot < 0)
    {
        // The lobby counts held seats as taken, so only a joiner it let in before the hold began gets here.
        Kelto_CommandConsole::Printf("Player %u was refused a seat: every free slot is held for the player that left it.",
                                     uGuid);
        Kelto_Network::RemovePlayer(uGuid, KELTO_NDR_SERVERFULL);
        DropFromLobby(uGuid, KELTO_NDR_SERVERFULL);
        return;
    }
    const u32 uSlot = static_cast<u32>(iSlot);
    const u32 uTeam = (pxMember && Talmor_Settings::IsTeamGameType(4)) ? pxMember->GetTeam() : 4u;
    if (CreateServerPlayerInfo(uGuid, uSlot, uTeam, 0))
        AddClientToInitialisationList(uGuid);
}

void Talmor_Server::SpawnPlayerActor(u32 uGuid)
{
    if (!PlayerInfoExists(uGuid))
    {
        KELTO_ASSERT(false, "Couldn't find player info in the server");
        return;
    }
    // The level's start positions belong to its environment.
    if (!Kelto_Env_System::GetCurrent())
    {
        KELTO_ASSERT(false, "No environment! Can't spawn");
        return;
    }
    Talmor_Server_PlayerInfos* pxInfos = GetPlayerInfos();
    const u32 uOldActor = pxInfos->GetActorGuid(uGuid);
    Talmor_ServerEntity_Actor* pxOldActor =
        uOldActor != KELTO_GUID_UNREGISTERED ? Talmor_ServerEntity_Actor::FindByGUID(uOldActor) : nullptr;
    // A player keeps a living actor: only one that is dead or out of play, and not already being
    // replaced, makes way for a new one.
    Talmor_ClientEntity_Actor* pxOldClientActor = nullptr;
    if (pxOldActor)
    {
        pxOldClientActor = Talmor_ClientEntity_Actor::FindByGUID(uOldActor);
        if (!pxOldClientActor || !pxOldClientActor->CanBeReplaced())
            return;
    }

    const u32 uActorGuid = Kelto_Entity_System::GenerateGameCreatedGuid();
    Talmor_ServerEntity_Actor::Create(uActorGuid);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    if (!pxActor)
    {
        KELTO_ASSERTF(false, "Failed to create player's actor with GUID %d.", static_cast<int>(uActorGuid));
        return;
    }
    if (pxOldClientActor)
        pxOldClientActor->BeginReplacement();

    const s32 iSlot = static_cast<s32>(pxInfos->GetSlot(uGuid));
    // A player's first actor in a seat it left in this match, while the seat is held for it, is that one as it was.
    Talmor_ServerEntity_Actor::SeatKeep xSeat;
    const bool bSeatKept = !pxOldActor && TakeKeptSeat(pxInfos->GetSlot(uGuid), uGuid, xSeat);
    const s32 iStartPoint = ChooseStartPointForPlayer(uGuid, uActorGuid);
    const Kelto_ServerEntity_StartPoint* pxStartPoint = GetActiveStartPoint(iStartPoint);

    static const u32 s_uSTART_POINT_TYPE = Kelto_GetHashID("StartPoint");
    static const u32 s_uBASE = Kelto_GetHashID("base");
    static const u32 s_uACTOR = Kelto_GetHashID("actor");
    static const u32 s_uSTANCE = Kelto_GetHashID("Stance");
    const Kelto_Blueprint* pxBlueprint = pxStartPoint ? pxStartPoint->GetBlueprint() : nullptr;
    if (!pxBlueprint)
        pxBlueprint = Kelto_Blueprint_System::GetBlueprint(s_uSTART_POINT_TYPE, s_uBASE);
    pxActor->SetBlueprintHash(pxBlueprint ? pxBlueprint->GetBlueprintValueHash(s_uACTOR, 0) : 0);
    const u32 uStanding = static_cast<u32>(Talmor_ServerEntity_Actor::STANCE_STANDING);
    pxActor->SetInitialStance(
        static_cast<s32>(pxBlueprint ? pxBlueprint->GetBlueprintValueUInt(s_uSTANCE, uStanding) : uStanding));

    Kelto_Vector_3 xPosition = GetStartPosition(nullptr, 0, -1);
    Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
    if (pxStartPoint)
    {
        xPosition = pxStartPoint->GetPosition();
        xOrientation = pxStartPoint->GetOrientation();
    }
    else
    {
        // A level without start-point entities places players from its start-position table, by slot.
        const Kelto_Env* pxEnv = Kelto_Env_System::GetCurrent();
        const s32 iIndex =
            ChooseFallbackStartPosition(iSlot, static_cast<s32>(pxEnv->GetNumberOfStartPositions()));
        if (iIndex >= 0)
        {
            const Kelto_Env_StartPosition& rxStart = pxEnv->GetStartPositions()[iIndex];
            xPosition = rxStart.m_xPosition;
            xOrientation = rxStart.m_xOrientation;
        }
    }
    if (bSeatKept && xSeat.bPlaced)
    {
        xPosition = xSeat.xPosition;
        xOrientation = xSeat.xOrientation;
    }
    pxActor->SetPosition(xPosition);
    pxActor->SetOrientation(xOrientation);

    pxInfos->SetActorGuid(uGuid, uActorGuid);
    pxActor->ApplyBlueprint(pxActor->GetBlueprint());
    if (const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        if (pxInfo->GetLoadout().uConfirmed)
        {
            const Talmor_Loadout& rxConfirmed = pxInfo->GetLoadout();
            // A confirmation that names nothing (no loadout, weapon, rock or item) made no choice:
            // the player starts with the level's default loadout, the one its loading screen
            // offers first; a level without one leaves the actor its own kind's loadout.
            if (!LoadoutNamesAnything(rxConfirmed))
            {
                const u32 uDefault = GetLevelDefaultLoadout(iSlot == 1);
                if (uDefault != 0)
                {
                    Talmor_Loadout xDefault;
                    xDefault.SetBlueprintHash(uDefault);
                    pxActor->SetLoadout(xDefault);
                }
            }
            else
                pxActor->SetLoadout(rxConfirmed);
        }
    // A spawned actor is put in place as a loaded one is: skins, then its loadout (the player's
    // confirmed choice or its blueprint's), its default weapon in hand.
    pxActor->PostLoadInitialise();
    if (bSeatKept)
        pxActor->TakeItemsFromSeat(xSeat);
    pxActor->SetActive(true);
    if (bSeatKept)
        pxActor->TakeDownFromSeat(xSeat);
    // A run-time actor's first activation only applies its state and tells no machine of it. Every
    // machine, this server's own client side included, builds the player's client actor from this
    // create message; a machine still being served its creates hears of the actor again there.
    if (pxActor->IsActive())
        pxActor->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    // The player has its new actor: the one it replaces goes from every machine.
    if (pxOldActor)
        pxOldActor->Destroy();
}

u32 Talmor_Server::GetLevelDefaultLoadout(bool bPlayerTwo)
{
    static const u32 s_uLEVEL_TYPE = Talmor_Actor_PlayerLoadoutSelector::LEVEL_BLUEPRINT_TYPE;
    static const u32 s_uLOADOUT_TYPE = Talmor_Actor_PlayerLoadoutSelector::LOADOUT_BLUEPRINT_TYPE;
    static const u32 s_uPLAYER1 = Kelto_GetHashID("loadout_player1");
    static const u32 s_uPLAYER2 = Kelto_GetHashID("loadout_player2");
    // The loading screen's choice of the default: the level's own, else the game's fallback.
    if (const Kelto_Blueprint* pxLevel = Kelto_Blueprint_System::GetBlueprint(s_uLEVEL_TYPE, Talmor_Settings::GetLevelID()))
    {
        const u32 uHash = pxLevel->GetBlueprintValueHash(bPlayerTwo ? s_uPLAYER2 : s_uPLAYER1, 0);
        if (uHash != 0 && Kelto_Blueprint_System::GetBlueprint(s_uLOADOUT_TYPE, uHash))
            return uHash;
    }
    const u32 uFallback = bPlayerTwo ? Talmor_Actor_PlayerLoadoutSelector::FALLBACK_DEFAULT_PLAYER2
                                     : Talmor_Actor_PlayerLoadoutSelector::FALLBACK_DEFAULT_PLAYER1;
    return Kelto_Blueprint_System::GetBlueprint(s_uLOADOUT_TYPE, uFallback) ? uFallback : 0;
}

bool Talmor_Server::ProcessLoadoutConfirmationMessage(Kelto_Chunk_Stream& rxStream, u32 uSenderGuid)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Talmor_Server::ProcessLoadoutConfirmationMessage() - Should only be called on servers");
        return false;
    }
    auto ReadU32 = [&rxStream](u32 uDefault) {
        u32 uValue = 0;
        return rxStream.Read(sizeof(uValue), &uValue) == sizeof(uValue) ? uValue : uDefault;
    };
    const u32 uGuid = ReadU32(KELTO_GUID_UNREGISTERED);
    // A player confirms its own loadout only.
    if (uGuid != uSenderGuid)
    {
        KELTO_LIMITED_NOTEF(Reports(REPORT_LOADOUT), "Loadout for player %u sent by %u; dropped.",
                            uGuid, uSenderGuid);
        return false;
    }
    Talmor_Loadout xLoadout;
    for (u32& ruSelection : xLoadout.auSelections)
        ruSelection = ReadU32(0);
    u32 uCount = ReadU32(0);
    ReadU32(0);
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (!pxInfos->Exists(uGuid))
    {
        KELTO_LIMITED_ASSERTF(Reports(REPORT_LOADOUT), "Couldn't find server entity player info for player %d",
                              static_cast<int>(uGuid));
        return false;
    }
    // The count is the peer's word: only pairs the message holds are read.
    const u32 uPairsHeld = rxStream.GetBytesLeft() / 8u;
    if (uCount > uPairsHeld)
        uCount = uPairsHeld;
    u32 uCapacity = pxInfos->GetLoadoutCapacity(uGuid);
    if (uCapacity > Talmor_Loadout::MAX_ITEMS)
        uCapacity = Talmor_Loadout::MAX_ITEMS;
    xLoadout.SetItemCount(uCount < uCapacity ? uCount : uCapacity);
    bool bReported = false;
    for (u32 u = 0; u < uCount; ++u)
    {
        const u32 uItem = ReadU32(0);
        const u32 uAmount = ReadU32(0);
        if (!xLoadout.AppendItem(uItem, static_cast<s32>(uAmount)))
        {
            if (!bReported)
                KELTO_LIMITED_ASSERTF(Reports(REPORT_LOADOUT),
                                      "You are trying to add more items to the loadout than are available to the actor");
            bReported = true;
        }
    }
    xLoadout.uConfirmed = 1;
    pxInfos->SetLoadout(uGuid, xLoadout);
    return true;
}

namespace
{
// A client can send its pause messages in a loop: their console lines have a limiter, and its
// refused pauses are told once every few seconds for its seat, so that they cannot hide the
// others' pauses.
Kelto_WindowedReportLimiter& PauseLines()
{
    static Kelto_WindowedReportLimiter s_xLimiter;
    return s_xLimiter;
}

// The least time between two told refusals of one seat's pauses.
const u32 PAUSE_REFUSAL_LINE_MSECS = 5000;

// A pause line on the console, with the count of the lines like it that were not told before it.
void PrintCountedPauseLine(const char* szFormat, u32 uGuid, u32 uSeconds, u32 uUntold, const char* szUntold)
{
    char acLine[160];
    Kelto_PrintfToBfr(acLine, szFormat, sizeof(acLine), true, uGuid, uSeconds);
    if (uUntold)
        Kelto_CommandConsole::Printf("%s (%u %s before not shown)", acLine, uUntold, szUntold);
    else
        Kelto_CommandConsole::Printf("%s", acLine);
}

// A console line of the pause (who paused, when play went on), through its limiter.
void PrintPauseLine(Kelto_WindowedReportLimiter& rxLimiter, const char* szFormat, u32 uGuid, u32 uSeconds)
{
    u32 uUnwritten = 0;
    if (rxLimiter.Allow(Kelto_Timers::GetMSecsSinceStart(), &uUnwritten))
        PrintCountedPauseLine(szFormat, uGuid, uSeconds, uUnwritten, "pause lines");
}

void PrintPauseLine(const char* szFormat, u32 uGuid, u32 uSeconds)
{
    PrintPauseLine(PauseLines(), szFormat, uGuid, uSeconds);
}

// The pauses of the seat the player sits in (made when asked); null for a player without one.
PauseSpent* FindPauseSpent(u32 uGuid, bool bMake)
{
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (!pxInfos->Exists(uGuid))
        return nullptr;
    const u32 uSeat = pxInfos->GetSlot(uGuid);
    for (PauseSpent& x : S().axPauseSpent)
        if (x.uSeat == uSeat)
            return &x;
    if (!bMake)
        return nullptr;
    S().axPauseSpent.push_back(PauseSpent{uSeat, 0.0f});
    return &S().axPauseSpent.back();
}

// A refused pause of the player on the console, at most once every PAUSE_REFUSAL_LINE_MSECS for its
// seat, with the count of those not told since the last.
void PrintRefusedPauseLine(const char* szFormat, u32 uGuid, u32 uSeconds)
{
    PauseSpent* pxSeat = FindPauseSpent(uGuid, true);
    if (!pxSeat)
        return;
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    if (pxSeat->bRefusalTold && uNow - pxSeat->uRefusalToldAt < PAUSE_REFUSAL_LINE_MSECS)
    {
        ++pxSeat->uRefusalsUntold;
        return;
    }
    pxSeat->bRefusalTold = true;
    pxSeat->uRefusalToldAt = uNow;
    PrintCountedPauseLine(szFormat, uGuid, uSeconds, pxSeat->uRefusalsUntold, "refused pauses");
    pxSeat->uRefusalsUntold = 0;
}

// Whole seconds of a time the console tells, a part of one counting as one.
u32 WholeSeconds(f32 fSeconds)
{
    return static_cast<u32>(std::ceil(std::max(fSeconds, 0.0f)));
}

void EndPause(Talmor_Server_PlayerInfos* pxInfos)
{
    for (u32 u = 0; u < pxInfos->GetNumPlayers(); ++u)
    {
        pxInfos->SetPauseOwner(pxInfos->GetPlayerGuid(u), false);
        pxInfos->SetAskedToUnpause(pxInfos->GetPlayerGuid(u), false);
    }
    S().uPausedBy = KELTO_GUID_UNREGISTERED;
    S().fPausedSeconds = 0.0f;
    S().fPauseAllowedSeconds = 0.0f;
    S().bPauseEndsWithBudget = false;
}

// On the dedicated server, why a new pause of the player is refused (null: it is taken), and how
// long it may hold play when it is taken.
const char* JudgeDedicatedPause(u32 uGuid, f32& rfAllowedSeconds, bool& rbEndsWithBudget)
{
    rfAllowedSeconds = 0.0f;
    rbEndsWithBudget = false;
    if (g_uPauseLimitSeconds == 0 || g_uPauseBudgetSeconds == 0)
        return "Player %u's pause refused: the operator allows no pause on this server.";
    const PauseSpent* pxSpent = FindPauseSpent(uGuid, false);
    const f32 fLeft = static_cast<f32>(g_uPauseBudgetSeconds) - (pxSpent ? pxSpent->fSeconds : 0.0f);
    // What a pause of less than a tenth of a second would leave is spent.
    if (!(fLeft >= 0.1f))
        return "Player %u's pause refused: its pauses have held this match for their budget of %u seconds.";
    const f32 fLimit = static_cast<f32>(g_uPauseLimitSeconds);
    rbEndsWithBudget = fLeft < fLimit;
    rfAllowedSeconds = rbEndsWithBudget ? fLeft : fLimit;
    return nullptr;
}
} // namespace

void Talmor_Server::ProcessPauseMessage(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::IsServer())
        return;
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    const u32 uRequester = pxMessage->GetFromGuid();
    if (!pxInfos->Exists(uRequester))
    {
        KELTO_LIMITED_ASSERTF(Reports(REPORT_PAUSE), "Can't find player info to process pause message");
        return;
    }
    const u32 uNumPlayers = pxInfos->GetNumPlayers();
    // On the dedicated server no player is the host: one player's pause must not hold the
    // match still against the other, so any player's resume ends it, and a bound ends it too.
    const bool bDedicated = Kelto_Network::IsDedicatedServer();
    if (pxMessage->GetID() == TALMOR_MSGID_PAUSED)
    {
        // The end has told the result: nothing holds the lobby's return.
        if (Talmor_Multiplayer_Game::IsMatchEnding())
        {
            PrintRefusedPauseLine("Player %u's pause refused: the match has ended.", uRequester, 0);
            return;
        }
        bool bOtherOwner = false;
        for (u32 u = 0; u < uNumPlayers; ++u)
        {
            const u32 uGuid = pxInfos->GetPlayerGuid(u);
            bOtherOwner = bOtherOwner || (uGuid != uRequester && pxInfos->IsPauseOwner(uGuid));
        }
        if (!bOtherOwner)
        {
            if (bDedicated && !pxInfos->IsPauseOwner(uRequester))
            {
                f32 fAllowed = 0.0f;
                bool bEndsWithBudget = false;
                if (const char* szRefusal = JudgeDedicatedPause(uRequester, fAllowed, bEndsWithBudget))
                {
                    PrintRefusedPauseLine(szRefusal, uRequester, g_uPauseBudgetSeconds);
                    return;
                }
                S().uPausedBy = uRequester;
                S().fPausedSeconds = 0.0f;
                S().fPauseAllowedSeconds = fAllowed;
                S().bPauseEndsWithBudget = bEndsWithBudget;
                PrintPauseLine("Player %u paused the match; play goes on when a player resumes, or after %u seconds.",
                               uRequester, WholeSeconds(fAllowed));
            }
            pxInfos->SetPauseOwner(uRequester, true);
        }
        pxInfos->SetAskedToUnpause(uRequester, false);
    }
    else if (bDedicated)
    {
        bool bPaused = false;
        for (u32 u = 0; u < uNumPlayers; ++u)
            bPaused = bPaused || pxInfos->IsPauseOwner(pxInfos->GetPlayerGuid(u));
        if (bPaused)
        {
            EndPause(pxInfos);
            PrintPauseLine("Play goes on: player %u resumed the match.", uRequester, 0);
        }
    }
    else
    {
        pxInfos->SetAskedToUnpause(uRequester, true);
        u32 uAsked = 0;
        for (u32 u = 0; u < uNumPlayers; ++u)
            uAsked += pxInfos->HasAskedToUnpause(pxInfos->GetPlayerGuid(u)) ? 1u : 0u;
        if (uAsked >= uNumPlayers)
            EndPause(pxInfos);
    }
    u32 uPlayersPausedCounter = 0;
    for (u32 u = 0; u < uNumPlayers; ++u)
        uPlayersPausedCounter += pxInfos->IsPauseOwner(pxInfos->GetPlayerGuid(u)) ? 1u : 0u;
    KELTO_ASSERT(uPlayersPausedCounter <= 1, "Only one player should be in control of the pause menu");
}

bool Talmor_Server::IsMatchPaused()
{
    const Talmor_Server_PlayerInfos* pxInfos = GetPlayerInfos();
    if (!pxInfos)
        return false;
    for (u32 u = 0; u < pxInfos->GetNumPlayers(); ++u)
        if (pxInfos->IsPauseOwner(pxInfos->GetPlayerGuid(u)))
            return true;
    return false;
}

void Talmor_Server::UpdatePause(f32 fRealFrameSeconds)
{
    ServerState& s = S();
    if (s.uPausedBy == KELTO_GUID_UNREGISTERED)
        return;
    Talmor_Server_PlayerInfos* pxInfos = GetPlayerInfos();
    bool bPaused = false;
    for (u32 u = 0; u < pxInfos->GetNumPlayers(); ++u)
        bPaused = bPaused || pxInfos->IsPauseOwner(pxInfos->GetPlayerGuid(u));
    // The pauser left (its record went with it): nothing holds play any more.
    if (!bPaused)
    {
        EndPause(pxInfos);
        return;
    }
    const u32 uPauser = s.uPausedBy;
    // The held time is spent from the pauser's budget as it passes.
    const f32 fFrame = std::max(fRealFrameSeconds, 0.0f);
    const f32 fLeft = s.fPauseAllowedSeconds - s.fPausedSeconds;
    const bool bEnds = !(fFrame < fLeft);
    const f32 fHeld = bEnds ? std::max(fLeft, 0.0f) : fFrame;
    s.fPausedSeconds += fHeld;
    PauseSpent* pxSpent = FindPauseSpent(uPauser, true);
    if (!pxSpent)
    {
        EndPause(pxInfos);
        return;
    }
    pxSpent->fSeconds += fHeld;
    if (!bEnds)
        return;
    const bool bBudget = s.bPauseEndsWithBudget;
    // A budget used up is spent whole, whatever the sum of its frames rounded to.
    if (bBudget)
        pxSpent->fSeconds = std::max(pxSpent->fSeconds, static_cast<f32>(g_uPauseBudgetSeconds));
    EndPause(pxInfos);
    if (bBudget)
        PrintPauseLine("Play goes on: player %u's pauses reached their budget of %u seconds for this match.", uPauser,
                       g_uPauseBudgetSeconds);
    else
        PrintPauseLine("Play goes on: the pause of player %u reached its limit of %u seconds.", uPauser,
                       g_uPauseLimitSeconds);
}

u32* Talmor_Server::GetPauseLimitVariable()
{
    return &g_uPauseLimitSeconds;
}

u32* Talmor_Server::GetPauseBudgetVariable()
{
    return &g_uPauseBudgetSeconds;
}

u32* Talmor_Server::GetSeatHoldVariable()
{
    return &g_uSeatHoldSeconds;
}

u32 Talmor_Server::CountSeatsHeldForOthers(u64 uPlayerID)
{
    ReleaseEndedHolds();
    u32 uHeld = 0;
    for (const KeptSeat& x : S().axKeptSeats)
        uHeld += x.uPlayerID != uPlayerID ? 1u : 0u;
    return uHeld;
}


f32 Talmor_Server::GetPauseSecondsSpent(u32 uGuid)
{
    const PauseSpent* pxSpent = FindPauseSpent(uGuid, false);
    return pxSpent ? pxSpent->fSeconds : 0.0f;
}

void Talmor_Server::ProcessCreatePlayerActorMessage(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::IsServer() || !Kelto_Network::CheckDataSize(pxMessage, 1))
        return;
    const u32 uPlayer = pxMessage->GetFromGuid();
    const u8 ucFreshStart = static_cast<const u8*>(pxMessage->GetConstData())[0];
    if (!PlayerInfoExists(uPlayer))
    {
        if (ucFreshStart == 0)
            KELTO_LIMITED_ASSERTF(Reports(REPORT_CONNECTED), "Couldn't find player info %d. Perhaps they've already left.",
                                  static_cast<int>(uPlayer));
        return;
    }
    if (ucFreshStart != 0)
        Talmor_ServerEntity_Trap::DestroyAllOwnedBy(uPlayer);
    SpawnPlayerActor(uPlayer);
}

bool Talmor_Server::ProcessPlayerConnectedMessage(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::IsServer())
    {
        KELTO_ASSERT(false, "Should only be called on servers.");
        return false;
    }
    ServerState& s = S();
    u32 uGuid = 0;
    if (!pxMessage->ReadU32(0, uGuid))
    {
        KELTO_LIMITED_ASSERTF(Reports(REPORT_CONNECTED), "Couldn't get data for player connected message.");
        return true;
    }
    // The player says it is connected for itself only, and from its own machine.
    const bool bOwnGuid = uGuid == pxMessage->GetFromGuid();
    const bool bOwnMachine = !pxMessage->IsReceived() ||
                             Kelto_Network::GetMachineOfPlayer(uGuid, true) == pxMessage->GetSourceMachine();
    if (!bOwnGuid || !bOwnMachine)
    {
        KELTO_LIMITED_NOTEF(Reports(REPORT_CONNECTED), "Player connected message for %u from %u; dropped.",
                            uGuid, pxMessage->GetFromGuid());
        return true;
    }
    if (!Talmor_Game_Core::IsLocalPlayerGuid(uGuid))
    {
        AwaitingInitialisationData* pxInitData = FindRecord(uGuid);
        if (pxInitData && pxInitData->eState == CREATING)
            MakeReady(*pxInitData);
        else if (pxInitData && pxInitData->eState == READY)
            KELTO_LIMITED_ASSERTF(Reports(REPORT_CONNECTED), "Unexpected state while processing connected messages.");
        else if ((pxInitData || !PlayerInfoExists(uGuid)) && !HasKeptConnected(uGuid))
            // Its loadout or its last create message is still on the way: taken when the
            // record reaches CREATING. A player with a player info and no record plays already.
            s.auKeptConnected.push_back(uGuid);
    }
    if (Talmor_Game::GetState() == TALMOR_GAMESTATE_PLAYING)
    {
        // A player joined a running match: every record belongs to this level now.
        Talmor_ServerEntity_PlayerInfo::ResetAllLevelNames();
    }
    // Player i of the network is moved by teleport destination i (there are two).
    for (u32 i = 0; i < Kelto_Network::GetNumberOfPlayers() && i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
        Kelto_Teleport_System::SetDestinationEntity(i, Kelto_Network::GetPlayerGuid(i));
    return true;
}

bool Talmor_Server::ProcessPlayerDisconnectedMessage(const Kelto_Message* pxMessage)
{
    if (!Kelto_Network::IsServer())
        return false;
    ServerState& s = S();
    // Only the transport says who left; a peer claiming it would remove another player.
    if (pxMessage->IsReceived())
    {
        KELTO_LIMITED_NOTEF(Reports(REPORT_DISCONNECTED), "Player disconnected message from machine %d; dropped.",
                            pxMessage->GetSourceMachine());
        return true;
    }
    u32 uGuid = 0;
    if (!pxMessage->ReadU32(0, uGuid))
    {
        KELTO_ASSERT(false, "Couldn't get Data for Player Disconnected message");
        return true;
    }
    // The transport gives its reason only when it removed the player itself.
    u32 uReason = KELTO_NDR_UNKNOWN;
    const bool bTransportReason = pxMessage->ReadU32(4, uReason) && uReason != KELTO_NDR_UNKNOWN;
    // Before its actor goes with it: a player's match belongs to its seat, held for its return. A
    // player this server removed is not coming back to it, and its seat is the next joiner's.
    const bool bRemoved = (bTransportReason && uReason != KELTO_NDR_TIMEOUT) ||
                          ContainsGuid(S().auRemovedByServer, uGuid);
    if (!bRemoved)
        KeepSeat(uGuid);
    EraseFirst(s.axSeatedPlayers, [uGuid](const SeatedPlayer& x) { return x.uGuid == uGuid; });
    Kelto_Message* pxDestruct = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
    if (pxDestruct)
    {
        pxDestruct->SetToGuid(uGuid);
        pxDestruct->SetFromGuid(KELTO_GUID_SERVER);
        pxDestruct->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxDestruct, true, true);
    }
    else
        KELTO_ASSERT(false, "Couldn't create Destruct message");
    if (bTransportReason)
    {
        ReportPlayerLost(uGuid, uReason == KELTO_NDR_TIMEOUT ? LOST_TIMEOUT : LOST_REMOVED);
        DropFromLobby(uGuid, uReason == KELTO_NDR_TIMEOUT ? KELTO_NDR_TIMEOUT : KELTO_NDR_SERVERKICK);
    }
    RemoveRecord(uGuid);
    ForgetKeptLoadout(uGuid);
    EraseGuid(s.auKeptConnected, uGuid);
    ForgetJoinDeadline(uGuid);
    return true;
}

s32 Talmor_Server::GetNumStartPoints(s32 iNumStartPositions)
{
    const u32 uNumEntities = Kelto_Network::IsServer() ? Kelto_ServerEntity_StartPoint::GetList().GetNumEntries()
                                                       : Kelto_ClientEntity_StartPoint::GetList().GetNumEntries();
    return uNumEntities > 0 ? static_cast<s32>(uNumEntities) : iNumStartPositions;
}

const Kelto_ServerEntity_StartPoint* Talmor_Server::GetActiveStartPoint(s32 iIndex)
{
    if (iIndex < 0)
        return nullptr;
    s32 iActive = 0;
    for (Kelto_HashedList_It<Kelto_ServerEntity_StartPoint> xIt(&Kelto_ServerEntity_StartPoint::GetList(), true);
         !xIt.IsFinished(); xIt.Next())
    {
        const Kelto_ServerEntity_StartPoint* pxStartPoint = xIt.GetCurrent();
        if (!pxStartPoint->IsActive())
            continue;
        if (iActive == iIndex)
            return pxStartPoint;
        ++iActive;
    }
    return nullptr;
}

s32 Talmor_Server::ChooseStartPointForPlayer(u32 uPlayerGuid, u32 uNewActorGuid)
{
    const s32 iNumStartPoints = GetNumStartPoints(0);
    if (iNumStartPoints <= 0)
        return -1;
    std::vector<Talmor_StartPoint> axCandidates(static_cast<size_t>(iNumStartPoints));
    const s32 iNumCandidates = GetStartPointCandidates(axCandidates.data(), iNumStartPoints);
    if (iNumCandidates <= 0)
        return -1;
    if (!Talmor_Settings::IsMultiplayer() || iNumCandidates <= 1)
        return FindStartPointForSlot(axCandidates.data(), iNumCandidates, 0);

    Talmor_Server_PlayerInfos* pxInfos = GetPlayerInfos();
    const bool bCoop = Talmor_Settings::IsCoopGame();
    const bool bTeam = !bCoop && Talmor_Settings::IsTeamGameType(4);
    // Co-op and team placing ignore the player's own previous actor; spread placing ignores
    // only the new one, which no player info names yet.
    const u32 uExcluded = bCoop || bTeam ? pxInfos->GetActorGuid(uPlayerGuid) : uNewActorGuid;
    std::vector<Talmor_LiveActor> axOthers;
    for (u32 u = 0; u < pxInfos->GetNumPlayers(); ++u)
    {
        const u32 uActorGuid = pxInfos->GetActorGuid(pxInfos->GetPlayerGuid(u));
        if (uActorGuid == KELTO_GUID_UNREGISTERED || uActorGuid == uExcluded)
            continue;
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
        if (!pxActor || pxActor->IsDead())
            continue;
        Kelto_Vector_3 xFacing = pxActor->GetOrientation().GetColumn2();
        xFacing.Normalise();
        axOthers.push_back(Talmor_LiveActor{pxActor->GetPosition(), xFacing,
                                            pxInfos->GetTeam(pxInfos->GetPlayerGuid(u)), pxActor->GetHealth()});
    }
    const u32 uNumOthers = static_cast<u32>(axOthers.size());
    if (bCoop)
        return ChooseCoopStartPoint(axCandidates.data(), iNumCandidates, static_cast<s32>(pxInfos->GetSlot(uPlayerGuid)),
                                    axOthers.data(), uNumOthers);
    if (bTeam)
        return ChooseTeamStartPoint(axCandidates.data(), iNumCandidates, pxInfos->GetTeam(uPlayerGuid), axOthers.data(),
                                    uNumOthers, Kelto_Random::GetRawInt());
    return ChooseSpreadStartPoint(axCandidates.data(), iNumCandidates, axOthers.data(), uNumOthers);
}

s32 Talmor_Server::GetStartPointCandidates(Talmor_StartPoint* axCandidates, s32 iCapacity)
{
    s32 iFilled = 0;
    for (Kelto_HashedList_It<Kelto_ServerEntity_StartPoint> xIt(&Kelto_ServerEntity_StartPoint::GetList(), true);
         !xIt.IsFinished() && iFilled < iCapacity; xIt.Next())
    {
        const Kelto_ServerEntity_StartPoint* pxStartPoint = xIt.GetCurrent();
        if (!pxStartPoint->IsActive())
            continue;
        // The slot the level meant the start point for; slot 0 without a blueprint.
        s32 iSlot = 0;
        Kelto_Value xValue;
        const Kelto_Blueprint* pxBlueprint = pxStartPoint->GetBlueprint();
        if (pxBlueprint && pxBlueprint->GetParameterValue(uSTART_POINT_PLAYER_PARAMETER, xValue))
            iSlot = xValue.GetInt();
        axCandidates[iFilled].xPosition = pxStartPoint->GetPosition();
        axCandidates[iFilled].iPlayerSlot = iSlot;
        ++iFilled;
    }
    return iFilled;
}

s32 Talmor_Server::FindStartPointForSlot(const Talmor_StartPoint* axCandidates, s32 iNumCandidates, s32 iSlot)
{
    if (iNumCandidates <= 0)
        return -1;
    for (s32 i = 0; i < iNumCandidates; ++i)
        if (axCandidates[i].iPlayerSlot == iSlot)
            return i;
    KELTO_ASSERT(false, "Invalid start point selected, using the first available instead");
    return 0;
}

namespace
{
bool IsAlive(const Talmor_LiveActor& rxActor)
{
    return rxActor.fHealth > 0.0f;
}

f32 Distance(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    return (a - b).Magnitude();
}

s32 PickFirst(std::vector<f32>& afScores, std::vector<s32>& aiIndices)
{
    Talmor_Server::SortScoresDescending(afScores.data(), aiIndices.data(), static_cast<s32>(afScores.size()));
    return aiIndices.empty() ? -1 : aiIndices[0];
}
} // namespace

s32 Talmor_Server::ChooseCoopStartPoint(const Talmor_StartPoint* axCandidates, s32 iNumCandidates, s32 iSlot,
                                        const Talmor_LiveActor* axOthers, u32 uNumOthers)
{
    if (iNumCandidates <= 0)
        return -1;
    std::vector<f32> afScores(iNumCandidates);
    std::vector<s32> aiIndices(iNumCandidates);
    for (s32 i = 0; i < iNumCandidates; ++i)
    {
        aiIndices[i] = i;
        afScores[i] = 999.0f + (axCandidates[i].iPlayerSlot == iSlot ? 500.0f : 0.0f);
    }
    for (u32 a = 0; a < uNumOthers; ++a)
    {
        if (!IsAlive(axOthers[a]))
            continue;
        for (s32 i = 0; i < iNumCandidates; ++i)
            if (Distance(axOthers[a].xPosition, axCandidates[i].xPosition) < 0.4f)
                afScores[i] = -999.0f;
    }
    return PickFirst(afScores, aiIndices);
}

s32 Talmor_Server::ChooseSpreadStartPoint(const Talmor_StartPoint* axCandidates, s32 iNumCandidates,
                                          const Talmor_LiveActor* axOthers, u32 uNumOthers)
{
    if (iNumCandidates <= 0)
        return -1;
    std::vector<f32> afScores(iNumCandidates, 999.0f);
    std::vector<s32> aiIndices(iNumCandidates);
    for (s32 i = 0; i < iNumCandidates; ++i)
        aiIndices[i] = i;
    for (u32 a = 0; a < uNumOthers; ++a)
    {
        if (!IsAlive(axOthers[a]))
            continue;
        Kelto_Vector_3 xFeet = axOthers[a].xPosition;
        xFeet.y -= 1.5f;
        for (s32 i = 0; i < iNumCandidates; ++i)
        {
            const f32 fDistance = Distance(xFeet, axCandidates[i].xPosition);
            if (fDistance < afScores[i])
                afScores[i] = fDistance;
        }
    }
    return PickFirst(afScores, aiIndices);
}

s32 Talmor_Server::ChooseTeamStartPoint(const Talmor_StartPoint* axCandidates, s32 iNumCandidates, u32 uTeam,
                                        const Talmor_LiveActor* axOthers, u32 uNumOthers, s32 iRandomSeed)
{
    if (iNumCandidates <= 0)
        return -1;
    std::vector<f32> afScores(iNumCandidates, 999.0f);
    std::vector<s32> aiIndices(iNumCandidates);
    for (s32 i = 0; i < iNumCandidates; ++i)
        aiIndices[i] = i;
    Kelto_Vector_3 xTeam(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xEnemy(0.0f, 0.0f, 0.0f);
    u32 uNumTeam = 0;
    u32 uNumEnemy = 0;
    for (u32 a = 0; a < uNumOthers; ++a)
    {
        if (!IsAlive(axOthers[a]))
            continue;
        if (axOthers[a].uTeam == uTeam)
        {
            xTeam += axOthers[a].xPosition;
            ++uNumTeam;
        }
        else
        {
            xEnemy += axOthers[a].xPosition;
            ++uNumEnemy;
        }
    }
    if (uNumTeam)
        xTeam = xTeam * (1.0f / static_cast<f32>(uNumTeam));
    if (uNumEnemy)
        xEnemy = xEnemy * (1.0f / static_cast<f32>(uNumEnemy));
    for (u32 a = 0; a < uNumOthers; ++a)
    {
        const Talmor_LiveActor& xActor = axOthers[a];
        if (!IsAlive(xActor))
            continue;
        Kelto_Vector_3 xFacing = xActor.xFacing;
        xFacing.Normalise();
        for (s32 i = 0; i < iNumCandidates; ++i)
        {
            const Kelto_Vector_3& xCandidate = axCandidates[i].xPosition;
            const f32 fDistance = Distance(xActor.xPosition, xCandidate);
            if (fDistance < 0.4f)
            {
                afScores[i] = -999.0f;
                continue;
            }
            if (xActor.uTeam == uTeam)
                continue;
            Kelto_Vector_3 xToCandidate = xCandidate - xActor.xPosition;
            xToCandidate.Normalise();
            const f32 fCos = xFacing.Dot(xToCandidate);
            const f32 fFacingTerm = fCos > 0.8f ? 37.5f - std::acos(fCos) : 0.0f;
            const f32 fScore =
                fDistance + Distance(xCandidate, xEnemy) - Distance(xCandidate, xTeam) - fFacingTerm;
            if (fScore < afScores[i])
                afScores[i] = fScore;
        }
    }
    SortScoresDescending(afScores.data(), aiIndices.data(), iNumCandidates);
    const s32 iLast = iNumCandidates - 1 < 5 ? iNumCandidates - 1 : 5;
    Kelto_RandomGenerator xRandom(iRandomSeed);
    return aiIndices[xRandom.GetInt(0, iLast)];
}

void Talmor_Server::SortScoresDescending(f32* afScores, s32* aiIndices, s32 iCount)
{
    for (s32 iPass = 0; iPass < iCount; ++iPass)
    {
        bool bSwapped = false;
        for (s32 i = 0; i + 1 < iCount; ++i)
        {
            if (afScores[i + 1] > afScores[i])
            {
                const f32 fScore = afScores[i];
                afScores[i] = afScores[i + 1];
                afScores[i + 1] = fScore;
                const s32 iIndex = aiIndices[i];
                aiIndices[i] = aiIndices[i + 1];
                aiIndices[i + 1] = iIndex;
                bSwapped = true;
            }
        }
        if (!bSwapped)
            break;
    }
}

s32 Talmor_Server::ChooseFallbackStartPosition(s32 iSlot, s32 iNumStartPositions)
{
    if (iNumStartPositions <= 0)
        return -1;
    return iSlot >= 0 && iSlot < iNumStartPositions ? iSlot : 0;
}

Kelto_Vector_3 Talmor_Server::GetStartPosition(const Kelto_Vector_3* axTable, s32 iNumStartPositions, s32 iIndex)
{
    if (const Kelto_ServerEntity_StartPoint* pxStartPoint = GetActiveStartPoint(iIndex))
        return pxStartPoint->GetPosition();
    if (axTable && iNumStartPositions > 0)
    {
        KELTO_ASSERT(iIndex >= 0 && iIndex < iNumStartPositions, "iIndex>=0 && iIndex<NumberOfStartPositions");
        if (iIndex >= 0 && iIndex < iNumStartPositions)
            return axTable[iIndex];
    }
    return Kelto_Vector_3(0.0f, -0.2f, 0.0f);
}

void Talmor_Server::SetPlayerInfos(Talmor_Server_PlayerInfos* pxPlayerInfos)
{
    S().pxPlayerInfos = pxPlayerInfos;
}

Talmor_Server_PlayerInfos* Talmor_Server::GetPlayerInfos()
{
    return S().pxPlayerInfos ? S().pxPlayerInfos : &Talmor_ServerEntity_PlayerInfo_Access::Get();
}

void Talmor_Server::ResetState()
{
    S() = ServerState();
    PauseLines().Reset();
    Talmor_ClientMessages::ResetRelayBudgets();
    ResetReports();
}
