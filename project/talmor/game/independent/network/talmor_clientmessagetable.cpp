/*
 * Decides which messages from players' machines may reach which receiver on the server, using one
 * static table of rows keyed by message id. AdmitsToEntity turns an entity's class into taker
 * bits, finds the id's row by binary search and wants at least one bit in common. It then applies
 * the shorter list that holds once the level has ended, and last the sender check for create
 * requests. Row refusals and failed sender checks share one report limiter, which also supplies
 * the refusal count. The lookup works only while the rows stay sorted by id.
 */
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_interactiontrigger.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
using Table = Talmor_ClientMessageTable;

// Short names for the taker bits, so that the rows below read as a table. NONE is zero: a row with
// it shares no bit with any receiver and is refused everywhere, yet it still documents the id.
constexpr u32 SERVER = Table::TAKER_SERVER;
constexpr u32 OWN_ACTOR = Table::TAKER_OWN_ACTOR;
constexpr u32 ACTOR = Table::TAKER_ACTOR;
constexpr u32 PLAYER_INFO = Table::TAKER_PLAYER_INFO;
constexpr u32 TURRET = Table::TAKER_TURRET;
constexpr u32 TRIGGER = Table::TAKER_TRIGGER;
constexpr u32 CUTSCENE = Table::TAKER_CUTSCENE;
constexpr u32 FILM = Table::TAKER_FILM;
constexpr u32 ANY_ENTITY = Table::TAKER_ANY_ENTITY;
constexpr u32 NONE = Table::TAKER_NONE;

// Fills a Row in the order of its fields. The # operator turns the id's own spelling into szName,
// so the printed name cannot drift from the enumerator. A row inserted out of id order breaks the
// search in Find.
#define ROW(ID, TAKERS, BACKING, TEST) {ID, #ID, TAKERS, BACKING, TEST}

// In id order; docs/server.md keeps the same rows.
const Table::Row s_axRows[] = {
    ROW(KELTO_MSG_DEACTIVATE, CUTSCENE, "the cutscene the server plays", "server_camera_cutscenes_test.sh"),
    ROW(KELTO_MSG_TRIGGER, TRIGGER, "the trigger's own volume and state", "TalmorInteractionTriggerTest"),
    ROW(KELTO_MSG_UNTRIGGER, TRIGGER, "the trigger's own volume and state", "TalmorInteractionTriggerTest"),
    ROW(KELTO_MSG_TRIGGER_REWARD_EVENT, NONE, "the server's own pickups and level logic only",
        "server_client_gate_test.sh"),
    ROW(KELTO_MSG_CLIENT_REQUESTCREATEMSG, ANY_ENTITY, "the sending machine's own player, of an entity with a client half",
        "server_client_table_test.sh"),
    ROW(KELTO_MSG_PLAYERCONNECTED, SERVER, "the lobby's own record of the player", "ServerHandshakeTest"),
    ROW(KELTO_MSG_PLAYERDISCONNECTED, NONE, "the transport alone tells who left",
        "ServerHandshakeTest.UnknownGuidConnectedAndPeerDisconnectLeaveRecordsAlone"),
    ROW(KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, TRIGGER, "the lookers that exist",
        "server_world_triggers_test.sh"),
    ROW(KELTO_MSG_SKIP_CUTSCENES, SERVER, "the sender's own player", "server_client_gate_test.sh"),
    ROW(KELTO_MSG_MOVE_START, OWN_ACTOR, "the sender's own actor; a paired move's target within its server copy's reach",
        "ServerActorMessagesTest"),
    ROW(KELTO_MSG_MOVE_ABORT, OWN_ACTOR, "the sender's own actor", "server_client_relays_test.sh"),
    ROW(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, NONE, "the server's own containers only",
        "server_client_gate_test.sh"),
    ROW(KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, FILM, "the film the server plays on the sender's machine",
        "FMVTest.TheCompletionFiresOnceEveryMachineThatPlaysTheFilmHasEndedIt"),
    ROW(KELTO_MSG_TRIGGER_ACTION, SERVER, "the level's action triggers, but for one whose logic fires a weapon or hurts a player",
        "server_level_actions_test.sh"),
    ROW(TALMOR_MSGID_END_LEVEL, SERVER, "the server's copy of the sender's actor is dead",
        "LevelEndDeathTest"),
    ROW(TALMOR_MSGID_PLAYERCOMMANDS, OWN_ACTOR | PLAYER_INFO, "the server's copy of the actor's position and time",
        "ServerActorMovementTest"),
    ROW(TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED, OWN_ACTOR | PLAYER_INFO,
        "the server's copy of the actor's position and time", "ServerActorMovementTest"),
    ROW(TALMOR_MSGID_RESUSCITATION_START, OWN_ACTOR, "a downed actor within reach of the server's copy",
        "server_quarry_player_revive_test.sh"),
    ROW(TALMOR_MSGID_RESUSCITATION_ABORT, OWN_ACTOR, "the revive the server's copy runs",
        "server_quarry_player_revive_test.sh"),
    ROW(TALMOR_MSGID_CREATEPLAYERACTOR, SERVER, "the sender's own player, dead or out of play",
        "server_player_respawn_test.sh"),
    ROW(TALMOR_MSGID_CREATE_GENERICPROJECTILE, OWN_ACTOR | PLAYER_INFO, "a unit of a throwing item the actor holds",
        "server_held_grenades_test.sh"),
    ROW(TALMOR_MSGID_LAUNCH_PROJECTILE, OWN_ACTOR | PLAYER_INFO, "a held projectile of the actor's",
        "server_held_grenades_test.sh"),
    ROW(TALMOR_MSGID_PHYSICS_REORIENTATION_RESET, PLAYER_INFO, "-", "PlayerInfoTest"),
    ROW(TALMOR_MSGID_ITEM_BEGIN_USING, OWN_ACTOR | PLAYER_INFO | TURRET, "an item the actor (or its turret) holds",
        "server_actor_items_test.sh"),
    ROW(TALMOR_MSGID_ITEM_BEGIN_IDLING, OWN_ACTOR | PLAYER_INFO | TURRET, "an item the actor (or its turret) holds",
        "server_actor_items_test.sh"),
    ROW(TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE, TURRET, "the turret's weapon", "ServerTurretTest"),
    ROW(TALMOR_MSGID_ITEM_REQUEST_END_USAGE, TURRET, "the turret's weapon", "ServerTurretTest"),
    ROW(TALMOR_MSGID_INVENTORY_ITEM_RELOAD, OWN_ACTOR | PLAYER_INFO, "the reserve of the server's copy of the weapon",
        "RemoteClaimTest.HitClaimsComeNoFasterThanTheClaimantsWeaponFires"),
    ROW(TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, OWN_ACTOR | PLAYER_INFO, "a unit of a health item the actor holds",
        "TalmorHealthItemTest"),
    ROW(TALMOR_MSGID_INVENTORY_CHANGE_ITEM, OWN_ACTOR, "an item the server's copy of the inventory holds",
        "RemoteClaimTest.ALevelsWeaponAndASwitchReachTheCopyThatJudgesHits"),
    ROW(TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT, OWN_ACTOR, "an item the server's copy of the inventory holds",
        "RemoteClaimTest.ALevelsWeaponAndASwitchReachTheCopyThatJudgesHits"),
    ROW(TALMOR_MSGID_INVENTORY_REQUEST_ITEM, OWN_ACTOR, "an item the server's copy of the inventory holds",
        "RemoteClaimTest.ALevelsWeaponAndASwitchReachTheCopyThatJudgesHits"),
    ROW(TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT, OWN_ACTOR, "an item the server's copy of the inventory holds",
        "RemoteClaimTest.ALevelsWeaponAndASwitchReachTheCopyThatJudgesHits"),
    ROW(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, OWN_ACTOR,
        "an item the copy holds, or one the level's logic or a taken pickup gave the actor",
        "RemoteClaimTest.ALevelsWeaponAndASwitchReachTheCopyThatJudgesHits"),
    ROW(TALMOR_MSGID_INVENTORY_REMOVE_ITEM, NONE, "the server's copy decides what the actor loses",
        "server_client_table_test.sh"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, OWN_ACTOR | PLAYER_INFO, "a round the server's copy of the weapon fired",
        "RemoteClaimTest.RemoteHitClaimsStayWithinWhatTheClaimantsActorCouldDo"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED, OWN_ACTOR | PLAYER_INFO,
        "a round the server's copy of the weapon fired",
        "RemoteClaimTest.RemoteHitClaimsStayWithinWhatTheClaimantsActorCouldDo"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT, SERVER | PLAYER_INFO, "the sending machine's own shooter",
        "server_environment_hits_test.sh"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, SERVER | PLAYER_INFO, "the sending machine's own shooter",
        "server_environment_hits_test.sh"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL, SERVER,
        "an explosive the claimant's actor holds or threw, or one a taken hit of its struck",
        "RemoteClaimTest.ABlastIsTakenWhereTheServerSawItsExplosiveGoOff"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED, SERVER,
        "an explosive the claimant's actor holds or threw, or one a taken hit of its struck",
        "RemoteClaimTest.ABlastIsTakenWhereTheServerSawItsExplosiveGoOff"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_TRAIL, SERVER, "-", "server_client_relays_test.sh"),
    ROW(TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED, SERVER, "-", "server_client_relays_test.sh"),
    ROW(TALMOR_MSGID_ACTION_QUERY, SERVER | PLAYER_INFO, "the sender's own player", "server_client_table_test.sh"),
    ROW(TALMOR_MSGID_ACTION_RESPONSE, SERVER | PLAYER_INFO, "an open query of the other player", "ServerMessageTest"),
    ROW(TALMOR_MSGID_PAUSED, SERVER, "the sender's own player", "server_dedicated_pause_test.sh"),
    ROW(TALMOR_MSGID_UNPAUSED, SERVER, "the sender's own player", "server_dedicated_pause_test.sh"),
    ROW(TALMOR_MSGID_PLAYSOUND_EXTENDED, OWN_ACTOR, "the sender's own actor", "server_client_relays_test.sh"),
    ROW(TALMOR_MSGID_NEAR_MISS_MESSAGE, ACTOR, "a round a shot of the sender's own actor fired",
        "ServerActorMessagesTest.AClientsNearMissNeedsARoundItsActorFired"),
    ROW(TALMOR_MSGID_INVENTORY_CREATE_TRAP, OWN_ACTOR | PLAYER_INFO, "a unit of a trap item in use", "TalmorTrapItemTest"),
    ROW(TALMOR_MSGID_TAGGED, SERVER, "the sender's own player as the tagger", "server_tagging_test.sh"),
    ROW(TALMOR_MSGID_LOADOUT_CONFIRM, SERVER, "the sender's own player", "server_quarry_empty_loadout_test.sh"),
    ROW(TALMOR_MSGID_PICKUP_ACQUIRED, OWN_ACTOR, "a pickup within reach of the server's copy",
        "server_projectiles_pickups_test.sh"),
    ROW(TALMOR_MSGID_CORPSE_SEARCHED, ACTOR, "the sender's own actor searched it", "ServerActorMessagesTest"),
    ROW(TALMOR_MSGID_KILLSCORE, OWN_ACTOR, "the sender's own actor", "server_client_gate_test.sh"),
    ROW(TALMOR_MSGID_SEARCHING_CORPSE, ACTOR, "the searcher is the sender's own actor", "ServerActorMessagesTest"),
    ROW(TALMOR_MSGID_SEARCH_TRIGGER_BEGIN_SEARCH, TRIGGER, "the trigger's own clock", "server_world_triggers_test.sh"),
    ROW(TALMOR_MSGID_SEARCH_TRIGGER_CANCEL_SEARCH, TRIGGER, "the searcher's own machine",
        "server_world_triggers_test.sh"),
    ROW(TALMOR_MSGID_SYNCHRONISED_BULLETCAM, SERVER, "a kill shot of the sender's the server took",
        "server_bulletcam_relay_test.sh"),
    ROW(TALMOR_MSGID_GRAB_BODY, OWN_ACTOR, "a body down or dead near the server's copy", "server_body_carry_test.sh"),
    ROW(TALMOR_MSGID_REMOTELOCAL_BULLETCAM, OWN_ACTOR, "a kill shot of the sender's the server took",
        "server_self_claims_test.sh"),
};

#undef ROW

// In id order; docs/server.md lists the same ids.
const u16 s_ausTAKEN_AFTER_THE_END[] = {
    KELTO_MSG_CLIENT_REQUESTCREATEMSG,
    KELTO_MSG_PLAYERCONNECTED,
    KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE,
    TALMOR_MSGID_END_LEVEL,
    // A game whose actor's death ended the level asks for its new actor as it hears of the end.
    TALMOR_MSGID_CREATEPLAYERACTOR,
    // The mission-complete screen asks its partner about the next level.
    TALMOR_MSGID_ACTION_QUERY,
    TALMOR_MSGID_ACTION_RESPONSE,
    TALMOR_MSGID_PAUSED,
    TALMOR_MSGID_UNPAUSED,
    TALMOR_MSGID_LOADOUT_CONFIRM,
};

// Taken from the array itself, so a new row is counted without a second edit.
constexpr u32 NUM_ROWS = sizeof(s_axRows) / sizeof(s_axRows[0]);

// Indexed by bit number, not by taker value: entry 0 names 1 << 0 and entry 8 names 1 << 8. A
// taker added to the enum needs its name at the same position here, or DescribeTakers prints the
// wrong one or none.
const char* const s_aszTAKER_NAMES[] = {"server",  "own actor", "actor", "player info", "turret",
                                        "trigger", "cutscene",  "film",  "any entity"};

// Shared by the two kinds of noted refusal, the row that does not fit and the create request from
// a foreign player, so their lines are thinned out together and land in one count.
Kelto_ReportLimiter s_xRefused;

// The note names who the table lets take the message, so that a refused honest message shows its missing row.
void NoteRefused(const Kelto_Message& rxMessage)
{
    // Filled in by the limiter with the number of lines held back, which ends the printed line so
    // that a reader of the log sees the gaps.
    u32 uUnwritten = 0;
    if (!s_xRefused.Allow(&uUnwritten))
        return;
    // Room for every name at once: the nine names take 66 characters and their eight separators
    // 16, so 83 bytes with the terminator.
    char szTakers[128];
    // Looked up again because the caller knows only that the row did not fit. An id without a row
    // prints "no one", while a row with TAKER_NONE prints "not taken", which tells the two cases
    // apart in the log.
    const Table::Row* pxRow = Table::Find(rxMessage.GetID());
    Kelto_DebugPrintf("Dropped %s from machine %d (From %u) to entity %u: the client message table lets %s take it, "
                      "not this receiver (%u more not shown).\n",
                      Kelto_Network::GetMsgIDName(rxMessage.GetID()), (int)rxMessage.GetSourceMachine(),
                      rxMessage.GetFromGuid(), rxMessage.GetToGuid(),
                      pxRow ? Table::DescribeTakers(pxRow->uTakers, szTakers, sizeof(szTakers)) : "no one", uUnwritten);
}
} // namespace

// Hands out the static table itself: the pointer stays good for the whole run and the caller must
// not free it.
const Talmor_ClientMessageTable::Row* Talmor_ClientMessageTable::GetRows(u32& ruCount)
{
    ruCount = NUM_ROWS;
    return s_axRows;
}

const Talmor_ClientMessageTable::Row* Talmor_ClientMessageTable::Find(u16 usID)
{
    // The rows are in id order (a test holds them to it): every received message asks.
    const Row* pxEnd = s_axRows + NUM_ROWS;
    // Stops at the first row whose id is not below the one asked for. With ids 3, 7 and 9, asking
    // for 5 stops at 7 and asking for 10 stops at the end.
    const Row* pxRow = std::lower_bound(s_axRows, pxEnd, usID, [](const Row& rx, u16 us) { return rx.usID < us; });
    // The end has to be ruled out before the row is read, and the id compared after that, since a
    // missing id lands on its next larger neighbour.
    return pxRow != pxEnd && pxRow->usID == usID ? pxRow : nullptr;
}

// One common bit is enough. The row for TALMOR_MSGID_PLAYERCOMMANDS holds 2 | 8 = 10; an actor
// offers 2 | 4 | 256 = 262, and 10 & 262 = 2 lets it through. A turret offers 16 | 256 = 272,
// which shares nothing with 10, so the message is refused.
bool Talmor_ClientMessageTable::IsTakenBy(u16 usID, u32 uTakers)
{
    const Row* pxRow = Find(usID);
    return pxRow && (pxRow->uTakers & uTakers) != 0;
}

// Judges the entity by its class alone. Whether an actor is really the sender's own, or a turret
// has the sender sitting on it, is not settled by these bits and needs a check of its own.
u32 Talmor_ClientMessageTable::GetTakersOf(const Kelto_Entity_Server& rxEntity)
{
    // Const is dropped for the class tests below; nothing is written through this reference.
    Kelto_Entity_Server& rx = const_cast<Kelto_Entity_Server&>(rxEntity);
    // Set before any class test, so an entity of no listed kind can still take what a row opens to
    // any entity.
    u32 uTakers = TAKER_ANY_ENTITY;
    // An actor gets both actor bits, as the table cannot tell here whose actor it is. A row naming
    // either one therefore matches every actor.
    if (dynamic_cast<Talmor_ServerEntity_Actor*>(&rx))
        uTakers |= TAKER_OWN_ACTOR | TAKER_ACTOR;
    if (dynamic_cast<Talmor_ServerEntity_PlayerInfo*>(&rx))
        uTakers |= TAKER_PLAYER_INFO;
    if (dynamic_cast<Talmor_ServerEntity_Turret*>(&rx))
        uTakers |= TAKER_TURRET;
    // Three classes stand for the one trigger bit. Each is tested by itself, so the result does
    // not depend on whether one derives from another.
    if (dynamic_cast<Kelto_ServerEntity_Trigger*>(&rx) || dynamic_cast<Talmor_ServerEntity_InteractionTrigger*>(&rx) ||
        dynamic_cast<Talmor_ServerEntity_Airlock*>(&rx))
        uTakers |= TAKER_TRIGGER;
    if (dynamic_cast<Kelto_ServerEntity_CutsceneController*>(&rx))
        uTakers |= TAKER_CUTSCENE;
    if (dynamic_cast<Kelto_ServerEntity_FMVController*>(&rx))
        uTakers |= TAKER_FILM;
    // The tests above are separate ifs rather than a chain, so an entity that passes several of
    // them collects the bits of all.
    return uTakers;
}

const char* Talmor_ClientMessageTable::DescribeTakers(u32 uTakers, char* szOut, u32 uSize)
{
    // Without a usable buffer the result is an empty literal, so a caller can print the returned
    // pointer in every case. It must print that pointer, not its own buffer.
    if (!szOut || uSize == 0)
        return "";
    // Terminated at once, so bits that have no name give an empty string instead of whatever the
    // buffer held.
    szOut[0] = '\0';
    if (uTakers == TAKER_NONE)
    {
        std::snprintf(szOut, uSize, "not taken");
        return szOut;
    }
    // Characters written so far, without the terminator. It serves as the write position and also
    // tells whether a separator is due.
    u32 uUsed = 0;
    for (u32 u = 0; u < sizeof(s_aszTAKER_NAMES) / sizeof(s_aszTAKER_NAMES[0]); ++u)
    {
        if (!(uTakers & (1u << u)))
            continue;
        const int iWritten = std::snprintf(szOut + uUsed, uSize - uUsed, "%s%s", uUsed ? ", " : "", s_aszTAKER_NAMES[u]);
        // snprintf returns the length it wanted, not what fitted, so a result as large as the
        // space left means the name was cut. With 12 bytes, "server" takes 6, then ", own actor"
        // wants 11 of the remaining 6: the loop stops and the buffer holds "server, own", still
        // terminated.
        if (iWritten < 0 || static_cast<u32>(iWritten) >= uSize - uUsed)
            break;
        // Reached only for text that fitted, which keeps uUsed below uSize and the unsigned
        // subtraction above from wrapping.
        uUsed += static_cast<u32>(iWritten);
    }
    return szOut;
}

// Also answers true while no end is under way and for the server's own messages, so a caller can
// ask without testing either first. It reports nothing by itself.
bool Talmor_ClientMessageTable::IsTakenAfterTheEnd(const Kelto_Message& rxMessage)
{
    if (!rxMessage.IsReceived() || !Talmor_Multiplayer_Game::IsMatchEnding())
        return true;
    const u16 usID = rxMessage.GetID();
    // A loadout confirmed now is for the next level only while the server holds them for it; otherwise
    // it would arm the actor of the level that has ended.
    if (usID == TALMOR_MSGID_LOADOUT_CONFIRM)
        return Talmor_Server::IsHoldingLoadoutConfirmations();
    // A loadout confirmation has already been decided above and never gets this far; its entry in
    // the list is there for GetIdsTakenAfterTheEnd.
    for (u16 us : s_ausTAKEN_AFTER_THE_END)
        if (us == usID)
            return true;
    return false;
}

const u16* Talmor_ClientMessageTable::GetIdsTakenAfterTheEnd(u32& ruCount)
{
    // The count includes the loadout confirmation, which is taken only under the condition tested
    // in IsTakenAfterTheEnd.
    ruCount = sizeof(s_ausTAKEN_AFTER_THE_END) / sizeof(s_ausTAKEN_AFTER_THE_END[0]);
    return s_ausTAKEN_AFTER_THE_END;
}

bool Talmor_ClientMessageTable::AdmitsToEntity(const Kelto_Message& rxMessage, const Kelto_Entity_Server& rxEntity)
{
    // Has to come first: the server sends entities messages whose rows no client may use, and the
    // row test below would drop them.
    if (!rxMessage.IsReceived())
        return true;
    // Asked before the level's end is considered, so a message that never fitted this entity is
    // still noted after the end, while a fitting one that merely came late is dropped in silence.
    if (!IsTakenBy(rxMessage.GetID(), GetTakersOf(rxEntity)))
    {
        NoteRefused(rxMessage);
        return false;
    }
    if (!IsTakenAfterTheEnd(rxMessage))
        return false;
    // The answer goes to the sender: one that is no player of the sending machine would have the
    // entity's record sent to another machine, or to every one.
    if (rxMessage.GetID() == KELTO_MSG_CLIENT_REQUESTCREATEMSG && !Talmor_ClientMessages::IsFromOwnPlayer(rxMessage))
    {
        // Written here and not through NoteRefused, whose text blames the row. The row did fit in
        // this case; the sender did not.
        u32 uUnwritten = 0;
        if (s_xRefused.Allow(&uUnwritten))
            Kelto_DebugPrintf("Dropped %s from machine %d (From %u) to entity %u: not from the sending machine's own "
                              "player (%u more not shown).\n",
                              Kelto_Network::GetMsgIDName(rxMessage.GetID()), (int)rxMessage.GetSourceMachine(),
                              rxMessage.GetFromGuid(), rxMessage.GetToGuid(), uUnwritten);
        // Outside the limiter's if: the request is dropped whether or not a line was printed.
        return false;
    }
    return true;
}

// Messages dropped because the level had ended are not in this count, as they never reach the
// limiter.
u32 Talmor_ClientMessageTable::GetNumRefused() { return s_xRefused.GetCount(); }
