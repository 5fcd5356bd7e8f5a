// A game client for the script tests that drive the real server: it joins the hosted
// LAN lobby on 127.0.0.1 (or the --address given) through the engine's own lobby client, follows the lobby into
// the match, joins the game over UDP, confirms an empty loadout the moment it has its GUID
// and, once its create messages have stopped coming, tells the server it is connected.
// Every game message that reaches it is written to standard output, one line each, for the
// script to read. Its own UDP port is one the kernel picks, never a LAN port (3658, 27015
// and up).
// As the game client does, it takes a GUID that overtakes a lost connection ACCEPT as the
// acceptance (the engine's transport does so), comes back into a running match through
// the lobby's join-in-progress road ("joining game in progress"), and prints how its game
// connection ended ("game connection ended reason N").
//
// Usage: talmor_test_client <lobby TCP port> <game UDP port> <seconds> [options]
//   Ends <seconds> after it started, or 3 s after END_LEVEL arrived. A game its host gives up before
//   the match started (a level the server refused) it leaves as the game client does: back in the
//   lobby, it joins the next match. Options:
//   --address IPV4  the server's address, for the lobby's TCP join, the game's UDP connection and
//                the game port it asks (default 127.0.0.1, from which the client then sends).
//   --chat TEXT  says TEXT in the lobby chat once its create messages have come;
//   --hold S     waits S seconds more before it tells the server it is connected;
//   --leave-lobby  once its create messages have come, closes its lobby connection
//                  instead of telling the server, stays in the game and reports how its
//                  game connection ends. (A lobby left in the ordinary way waits for the
//                  running game to end first.)
//   --password TEXT  joins with the lobby password TEXT.
//   --forge      with its loadout also sends the server what only the server's level and
//                its own actor may send: an END_LEVEL (player down) and 200 FORCE_STATEs.
//   --action HASH  once the match has started, names the level action HASH (hex) to the server as
//                game code does; repeatable, one every 300 ms in the order given.
//   --action-wait S  names the first action S seconds after play began (default at once).
//   --action-gap S  names each later action S seconds after the one before (default 0.3).
//   --action-on-change CLASS:HASH  as --action, but also waits until a record of an entity of class
//                CLASS (decimal) that differs from the one that entity sent before has come since
//                the action before it went: actions the server would take within one frame (a
//                loaded machine) then reach it apart, each after the last one's effect.
//   --action-gate FILE  with --gated-action: the file the script lets gated actions go by.
//   --gated-action HASH  as --action, but also waits until the gate file has a line for it (the
//                script adds one line for each gated action it lets go, once it has seen what
//                the actions before did).
//   --slot N     asks for player slot N in its lobby data (the test clients otherwise leave it 0).
//   --port N     binds its game socket to UDP port N, as a game machine binds the same port every
//                time it starts (the script claims N); otherwise it claims a port of its own.
//   --join-wait S  joins the game S seconds later than it would.
//   --quit-after S  quits as a player does S seconds after play began: its game connection's close
//                goes and its lobby leaves, as when <seconds> run out.
//   --send-on-start  holds the --send messages until a second after play began (the match start and its fade-in).
//   --send-on-actor  holds the --send messages until this client has been told of its own actor, which
//                the server gives its player before it takes that player's commands (a loaded
//                server may make it well after play began).
//   --loadout W,W,...  confirms these words after its GUID instead of an empty loadout: the six
//                selections, the item count, the word the server skips, then (item, count)
//                pairs; each word decimal or 0x hex, counts may be negative.
//   --at-once    joins the game the moment the lobby says it has started, and makes one
//                attempt only: a refused or lost attempt prints "game connection failed
//                reason N" and ends the client.
//   --projectiles  also records the generic projectiles (class 0x800B, made from their first
//                update) and the pickups (class 92) the server creates, with their records.
//   --send-late SPEC  as --send, two seconds after the --send messages went; repeatable.
//   --send-after S SPEC  as --send, S seconds after the --send messages went; repeatable.
//   --gated-send SPEC  as --send, once the --send messages went and the gate file (--action-gate)
//                has a line for it; gated actions and gated sends take the file's lines in turn.
//   --send-on-end SPEC  as --send, the moment END_LEVEL arrives; repeatable.
//   --next-match  3 s after END_LEVEL goes back to the lobby instead of ending, as the game
//                client's lobby page does, and joins the next match as it joined this one: its
//                actors are that match's, and its --send messages and --shot go again.
//   --send-step SPEC  as --send, one a second after the --send messages went, in the order given;
//                repeatable.
//   A --send, --send-late or --send-step SPEC written N*SPEC is sent N times over, all in one
//   frame (a burst). In a message's hex, "{myactor}" stands for the four bytes of this client's own
//   actor's GUID (999 before it is known), "{projectile}" for the last generic projectile's, "{self}"
//   for this client's own GUID.
//   "{otheractor}" stands for the four bytes of the other player's actor's GUID (999 before it is known).
//   --burst COUNT:RATE:SPEC  sends SPEC (as --send) COUNT times, RATE a second, from when the
//                --send messages go; repeatable, each burst starting when the one before it
//                ended. Each burst prints one line when it starts and one when its last
//                message went. It holds back while the server has not acknowledged half of
//                what the connection can store, and sends at most a fiftieth of a second's
//                messages a frame, so a loaded server slows it instead of losing the client.
//   --synced     ends each message line with " synced T": this machine's synchronised time when
//                the message came, in seconds.
//   --fight      plays a fight as a game client's player: moves its actor, aims at the nearest
//                soldier on its feet (one lying hurt is left be) and reports the hits its rifle
//                would make (see UpdateFight).
//   --reload-shots  plays a fight as --fight does, but fires from the start of play, a shot every 0.2 s,
//                and once its first magazine is empty it reloads one round at a time, as a gun of
//                single-round reloads does: every later shot comes in the frame of the reload that gave
//                it its round (the reload guaranteed, the shot's claim not, so the claim travels ahead
//                of it), each reload printed as --fight prints one.
//   --wound      plays a fight as --fight does, but shoots only at soldiers it has not seen hurt:
//                each soldier takes one of its hits, and the wounded ones live on.
//   --head       plays a fight as --wound does, but each shot is a head shot as a game client
//                claims it: the head's bone, a kill in the head's critical zone; and it shoots
//                the soldiers another player wounded too, so that no soldier is left alive that
//                neither player shoots at (a head kill takes no second shot).
//   --zone-wound plays a fight as --wound does, but every other shot is a head hit that does not
//                kill, as a game client claims one: the head's bone, the rifle's damage times the
//                head's zone multiplier; the others are plain hits at the chest. Each shot's line
//                ends " head" or " chest".
//   --spare      plays a fight as --fight does until it sees a soldier lying hurt (its record's
//                incapacitated flag), and from then on never shoots: the squad may come for it.
//                Should that soldier be dead while no soldier is seen reviving one, it fights on,
//                from the end of the server's felling cooldown after the last felling, until it
//                sees another lying hurt (so does --cut while it has no rescuer to shoot).
//   --cut        plays as --spare, but once a soldier is down it shoots the first soldier it sees
//                reviving one (its record's reviving flag) until that one is dead, and from then on
//                fights as --fight does: a rescue cut short by the rescuer's death.
//   --grenade-at-feet  with --grenade, each grenade is thrown straight down at its own feet, at the
//                throw speed, beside its own standing actor, and the first is thrown as
//                soon as its actor is in play, without waiting for the soldiers' fire.
//   --grenade N[,S]  plays a player who stands at its start and never shoots, and, once a
//                soldier's shot has hurt a player (or 30 s into play), and S seconds more (0 if
//                not given), throws N grenades (its loadout's) one by one at the nearest living
//                soldier as a game client throws them (see UpdateGrenade).
//   --shot       fires one round of its rifle into the air, hitting nobody, as soon as its actor's
//                first record has come (its use for a shot to its actor's server copy, and 0.3 s
//                later its return to idling), and prints "shot fired by actor GUID".
//   --flank X,Z  plays a player who never shoots and, once a soldier's shot has hurt a player,
//                runs its actor to X,Z on the floor and stays there (a flank of the soldiers'
//                cover), aiming at the nearest soldier as --fight does.
//   --revive X,Z  plays a player who never shoots: once play has begun it walks its actor to X,Z on
//                the floor and stays there; once it is told that the other player's actor lies down
//                (its record's incapacitated flag) while its own does not, it prints "revive partner
//                GUID down", walks to within 3 m of it and asks to revive it (RESUSCITATION_START to
//                its own actor, naming the other's), once, and prints "revive asked for GUID".
//   --sprint V[,L]  plays a player who never shoots and, once play has begun, runs its actor at V m/s to
//                and fro along x over L m (10 by default) from its start, a report every 0.1 s (move speed 3), until its
//                actor's records show it down or dead, and none while the server has not acknowledged
//                half of what the connection can store; prints "sprint started" with its first report and
//                "sprint report N" every 50th.
//   --hits       follows each damage applied to an entity (0x8056, 0x8057) with a line "T hit
//                from GUID at X Y Z towards X Y Z victim GUID attacker GUID part N reaction N
//                health H": where the shot met it, the shot's direction, the victim, the attacker,
//                the part it struck and the part the victim reacts with (a bone, the hit's zone;
//                -1 for none) and the victim's health after it, as the record carries them.
//   --sent-times ends each message line with " sent T": the synchronised time the sender stamped
//                the message with when it made it, in seconds, so that a test can measure what
//                the server did from its own frames rather than from when the messages came.
//   --logdir DIR  writes its engine logs (client.txt, debugger_output.txt, tcp.txt, Assert!.txt) into
//                DIR; by default into "talmor_test_client_logs_<pid>" of the folder it starts in, a
//                folder of its own, so that a client started beside a server never writes into the
//                server's "logfiles".
//   --received ID  also prints each game message of ID (decimal) as it arrives, before this
//                machine's own systems take it ("received id ..."); repeatable.
//   --watch GUID  records what the server relays to the level entity GUID's client half, which this
//                machine does not load; repeatable.
//   --help       prints the usage line on standard output, status 0.
//   A bad, missing or unknown argument gets its reason and the usage line, status 2; a join that
//   reaches no lobby ends with "join failed: <reason>" and status 1, without "done"; a server that
//   goes away after the join (its lobby connection lost or 30 s silent, in the lobby, in a match
//   or waiting for the next; or in a match 30 s without a game message) ends it with
//   "server lost: ..." and status 1, without "done".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_serverentity_ammomarker.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "tools/leveldata/talmor_leveldata_levels.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_langamefinder.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_netconnection.h"
#include "kelto/independent/network/kelto_netsocket.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_player.h"
#include "kelto/independent/network/online/kelto_chat.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobby_searchresults.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc-cli/main/kelto_pc-cli_main.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "support/kelto_test_gameport.h"

namespace
{
const u32 LOOPBACK = 0x0100007Fu;
// The server's address (--address, as the kernel stores it) and as the transport takes it in text.
u32 g_uServerAddress = LOOPBACK;
std::string g_sServerAddress = "127.0.0.1";
const u16 PLAYER_INFO_CLASS = 32778;
const u16 ACTOR_CLASS = 0x8001;
const u16 PLAYER_CLASS = 0x8002;
const u16 TRAP_CLASS = 0x800D;

std::string Hex(const Kelto_Message* pxMessage)
{
    std::string s;
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    char sz[4];
    for (u32 u = 0; puc && u < pxMessage->GetDataSize(); ++u)
    {
        std::snprintf(sz, sizeof(sz), "%02x", puc[u]);
        s += sz;
    }
    return s;
}

// Each line starts with the wall-clock time in milliseconds, so that the script can order
// what two clients and the server saw.
// Set while a burst sends, so that its thousands of sends do not print a line each.
bool g_bQuiet = false;

void Say(const char* szFormat, ...)
{
    if (g_bQuiet)
        return;
    const auto xNow = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%lld ", (long long)std::chrono::duration_cast<std::chrono::milliseconds>(xNow).count());
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vprintf(szFormat, xArgs);
    va_end(xArgs);
    std::fflush(stdout);
}

std::string Narrow(const char16_t* pwc)
{
    std::string s;
    for (; pwc && *pwc; ++pwc)
        s += *pwc < 0x80 ? static_cast<char>(*pwc) : '?';
    return s;
}

std::u16string Widen(const char* sz) { return std::u16string(sz, sz + std::strlen(sz)); }

// Set by --synced.
bool g_bSyncedTimes = false;
// Set by --sent-times.
bool g_bSentTimes = false;
// Set by --hits.
bool g_bHits = false;

void LoadDamageTypes();

void Log(const char* szWhere, const Kelto_Message* pxMessage)
{
    char szSynced[48] = "";
    if (g_bSyncedTimes)
        std::snprintf(szSynced, sizeof(szSynced), " synced %.3f", (double)Kelto_Timers::GetSyncedTime());
    if (g_bSentTimes)
        std::snprintf(szSynced + std::strlen(szSynced), sizeof(szSynced) - std::strlen(szSynced), " sent %.3f",
                      (double)pxMessage->GetTime());
    Say("%s id %u class %u size %u from %u to %u data %s%s\n", szWhere, (unsigned)pxMessage->GetID(),
        (unsigned)pxMessage->GetEntityClassification(), (unsigned)pxMessage->GetDataSize(),
        (unsigned)pxMessage->GetFromGuid(), (unsigned)pxMessage->GetToGuid(), Hex(pxMessage).c_str(), szSynced);
    const bool bHit = pxMessage->GetID() == TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY ||
                      pxMessage->GetID() == TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED;
    if (!g_bHits || !bHit)
        return;
    // The compressed record names its damage type by the table's index.
    LoadDamageTypes();
    Talmor_EntityDamage_ApplyToEntity xHit;
    if (Talmor_EntityDamage_Message_ApplyToEntity::Read(xHit, *pxMessage))
        Say("hit from %u at %.3f %.3f %.3f towards %.4f %.4f %.4f victim %u attacker %u part %d reaction %d health %.2f\n",
            (unsigned)pxMessage->GetFromGuid(), (double)xHit.m_xPosition.x, (double)xHit.m_xPosition.y,
            (double)xHit.m_xPosition.z, (double)xHit.m_xDirection.x, (double)xHit.m_xDirection.y,
            (double)xHit.m_xDirection.z, (unsigned)xHit.m_uVictimGuid, (unsigned)xHit.m_uAttackerGuid, (int)xHit.m_iHitPart, (int)xHit.m_iReactionPart, (double)xHit.m_fHealth);
}

struct Progress
{
    bool bCreatesSeen = false;
    std::chrono::steady_clock::time_point xLastCreate;
    bool bStartMatch = false;
    std::chrono::steady_clock::time_point xStartMatch;
    bool bEndLevel = false;
    std::chrono::steady_clock::time_point xEndLevel;
};
Progress g_xProgress;

void NoteCreate()
{
    g_xProgress.bCreatesSeen = true;
    g_xProgress.xLastCreate = std::chrono::steady_clock::now();
}

// Only the server controls the match: a match-control message from anyone else fails the
// client (exit status 1, and a line on standard error, which the script tests' report check reads).
bool g_bMatchControlFromOther = false;

void CheckMatchControlSource(const Kelto_Message* pxMessage)
{
    const u16 usID = pxMessage->GetID();
    const bool bMatchControl = usID == TALMOR_MSGID_START_MATCH || usID == TALMOR_MSGID_RESTART_LEVEL ||
                               usID == TALMOR_MSGID_RESTART_FROM_CHECKPOINT || usID == TALMOR_MSGID_ROTATE_MAP;
    if (!bMatchControl || pxMessage->GetFromGuid() == KELTO_GUID_SERVER)
        return;
    g_bMatchControlFromOther = true;
    std::fprintf(stderr, "Failed: match control message %04x from %u, not from the server\n", (unsigned)usID,
                 (unsigned)pxMessage->GetFromGuid());
}

void NoteGameMessage(const Kelto_Message* pxMessage)
{
    CheckMatchControlSource(pxMessage);
    if (pxMessage->GetID() == TALMOR_MSGID_START_MATCH && !g_xProgress.bStartMatch)
    {
        g_xProgress.bStartMatch = true;
        g_xProgress.xStartMatch = std::chrono::steady_clock::now();
    }
    if (pxMessage->GetID() == TALMOR_MSGID_END_LEVEL && !g_xProgress.bEndLevel)
    {
        g_xProgress.bEndLevel = true;
        g_xProgress.xEndLevel = std::chrono::steady_clock::now();
    }
}

// A game client plays once its level has faded in from black, 1.5 s after the match start; the
// server's own game does not run during its fade either, so what a player does comes after it.
bool HasPlayBegun(std::chrono::steady_clock::time_point xNow)
{
    return g_xProgress.bStartMatch && xNow - g_xProgress.xStartMatch >= std::chrono::milliseconds(1500);
}

// For --action-on-change: per class an action waits on (and only those, so that other runs keep no
// copies), how many records differed from the one their entity sent before (an entity's first
// counts), and the record each such entity last sent.
std::map<u16, u64> g_xChangedRecords;
std::map<u32, std::string> g_xLastRecords;

// The fight mode keeps the last record of every actor (below).
void NoteActorRecord(const Kelto_Message* pxMessage);
// Every actor's feet as its last record put them (-y up): a victim claim strikes the victim's
// chest, this far over them, as a shot at it would.
std::map<u32, Kelto_Vector_3> g_xActorFeet;
const f32 VICTIM_CHEST_HEIGHT = 1.3f;
// The players' rifle names no muzzle marker: a shot fired from the hip names the default one in the weapon field.
const u32 FIGHT_RIFLE_MUZZLE_MARKER = 0xF650EB61u;

// What the server creates for this machine is only recorded.
class RecordedClientEntity : public Kelto_Entity_Client
{
public:
    RecordedClientEntity(u16 usClassification, u32 uGuid)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Log("entity", pxMessage);
        NoteActorRecord(pxMessage);
        const auto xChanged = g_xChangedRecords.find(pxMessage->GetEntityClassification());
        if (xChanged == g_xChangedRecords.end())
            return true;
        std::string sRecord = std::to_string(pxMessage->GetID()) + ":" + Hex(pxMessage);
        auto xLast = g_xLastRecords.find(pxMessage->GetFromGuid());
        if (xLast == g_xLastRecords.end() || xLast->second != sRecord)
        {
            ++xChanged->second;
            g_xLastRecords[pxMessage->GetFromGuid()] = std::move(sRecord);
        }
        return true;
    }
};

// The actors created on this machine and the player-info GUID their records name (999 for an AI's).
std::vector<std::pair<u32, u32>> g_axActors;
const u32 ACTOR_RECORD_PLAYER_INFO_OFFSET = 140;
// In an actor's create data the player's GUID follows the physical object's part (103 bytes), the
// movement and aim directions and the animation-sequence record.
const u32 ACTOR_CREATE_PLAYER_INFO_OFFSET = 103 + 12 + 12 + 40;

// This client's player; 999 while it has none (before the server gives it, and once the network
// has closed), which the network would report if asked.
u32 OwnGuid()
{
    if (!Kelto_Network::IsNetworkInitialised() || !Kelto_Network::IsClient() || Kelto_Network::IsWaitingForClientGuid())
        return KELTO_GUID_UNREGISTERED;
    return Kelto_Network::GetInitialClientGuid();
}

// The actor a player plays ("myactor": this client's player, "otheractor": any other); 999 when none.
u32 FindActor(bool bMine)
{
    const u32 uSelf = OwnGuid();
    if (uSelf == KELTO_GUID_UNREGISTERED)
        return KELTO_GUID_UNREGISTERED;
    for (const auto& x : g_axActors)
        if (bMine ? x.second == uSelf : (x.second != uSelf && x.second != KELTO_GUID_UNREGISTERED))
            return x.first;
    return KELTO_GUID_UNREGISTERED;
}

// The generic projectile this machine was last told of (999 before any): a --send payload names
// it as "{projectile}".
u32 g_uLastProjectile = KELTO_GUID_UNREGISTERED;
// The last one whose record names this client's actor as its holder (--grenade).
u32 g_uMyLastProjectile = KELTO_GUID_UNREGISTERED;
// A projectile record: its owner at this offset.
const u32 PROJECTILE_RECORD_OWNER_OFFSET = 80;
u32 FindActor(bool bMine);

Kelto_Entity_Client* CreateRecorded(Kelto_Message* pxMessage)
{
    Log("create", pxMessage);
    if (pxMessage->GetEntityClassification() == TALMOR_ENTITYCLASS_GENERICPROJECTILE)
    {
        g_uLastProjectile = pxMessage->GetFromGuid();
        u32 uOwner = KELTO_GUID_UNREGISTERED;
        if (pxMessage->ReadU32(PROJECTILE_RECORD_OWNER_OFFSET, uOwner) && uOwner != KELTO_GUID_UNREGISTERED &&
            uOwner == FindActor(true))
            g_uMyLastProjectile = pxMessage->GetFromGuid();
    }
    u32 uPlayerInfo = KELTO_GUID_UNREGISTERED;
    const u32 uPlayerInfoOffset =
        pxMessage->GetID() == KELTO_MSG_CLIENTCREATE ? ACTOR_CREATE_PLAYER_INFO_OFFSET : ACTOR_RECORD_PLAYER_INFO_OFFSET;
    if (pxMessage->GetEntityClassification() == ACTOR_CLASS && pxMessage->ReadU32(uPlayerInfoOffset, uPlayerInfo))
        g_axActors.push_back({pxMessage->GetFromGuid(), uPlayerInfo});
    NoteCreate();
    return new RecordedClientEntity(pxMessage->GetEntityClassification(), pxMessage->GetFromGuid());
}

// The player of this machine: messages addressed to its GUID reach it.
class RecordedPlayer : public Kelto_Player
{
public:
    explicit RecordedPlayer(u32 uGuid)
        : Kelto_Entity(PLAYER_CLASS, uGuid), Kelto_Player(PLAYER_CLASS, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Log("player", pxMessage);
        NoteGameMessage(pxMessage);
        return true;
    }
};

// Messages of these IDs are printed as they arrive, before the machine's own systems take
// them (--received, repeatable).
std::vector<u16> g_ausReceivedIDs;

// How long the lobby connection to a server may hear nothing before that server counts as lost.
constexpr u32 kuLobbySilenceLimitMSecs = 30000;

// When the last game message came: a server that is gone sends none, while the game connection
// it left can hold on this side for as long as the client runs.
std::chrono::steady_clock::time_point g_xLastReceived;

void ObserveReceived(Kelto_Message* pxMessage)
{
    g_xLastReceived = std::chrono::steady_clock::now();
    for (u16 usID : g_ausReceivedIDs)
        if (pxMessage->GetID() == usID)
            Log("received", pxMessage);
}

void ClientHandler(Kelto_Message* pxMessage)
{
    Log("client", pxMessage);
    NoteGameMessage(pxMessage);
}

// The machine's teleport and attractor systems take their messages before any handler sees
// them, so what they did is printed instead: the start of each teleport sequence, and each
// change of the flags of the three attractors (IDs 31 to 33, placed disabled) this machine holds.
void WatchWorldSystems()
{
    static bool s_bStarted = false;
    static bool s_bTeleporting = false;
    static u32 s_auFlags[3] = {0, 0, 0};
    if (!s_bStarted)
    {
        s_bStarted = true;
        Kelto_Teleport_System::Initialise();
        Kelto_Attractor_System::Create();
        Kelto_Attractor_System* pxSystem = Kelto_Attractor_System::GetInstance();
        pxSystem->AllocateCompiledAttractors(3);
        for (s32 i = 0; i < 3; ++i)
        {
            Kelto_Attractor_Compiled* px = pxSystem->GetCompiledAttractor(i);
            px->SetNode(0, Kelto_Vector_3(0.0f, 0.0f, 10.0f * i));
            px->SetNode(1, Kelto_Vector_3(5.0f, 0.0f, 10.0f * i));
            px->SetID(31 + i);
            px->SetFlags(0);
        }
        pxSystem->BuildTree();
    }
    const bool bBusy = Kelto_Teleport_System::GetState() != KELTO_TELEPORT_STATE_IDLE ||
                       Kelto_Teleport_System::GetRequestedState() != KELTO_TELEPORT_STATE_NONE;
    if (bBusy && !s_bTeleporting)
    {
        u32 uMask = 0;
        for (u32 i = 0; i < KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS; ++i)
            uMask |= Kelto_Teleport_System::GetSlot(i).m_bDestinationValid ? 1u << i : 0u;
        Say("teleport begin mask %u fade %g colour %08x\n", (unsigned)uMask, (double)Kelto_Teleport_System::GetFadeTime(),
            (unsigned)Kelto_Teleport_System::GetColour());
    }
    s_bTeleporting = bBusy;
    Kelto_Teleport_System::Update();
    for (u32 u = 0; u < 3; ++u)
    {
        const u32 uFlags = Kelto_Attractor_System::GetInstance()->FindAttractor(31 + u)->GetFlags();
        if (uFlags != s_auFlags[u])
            Say("attractor %u flags %u\n", (unsigned)(31 + u), (unsigned)uFlags);
        s_auFlags[u] = uFlags;
    }
}

// Whether the reliable datagrams not yet acknowledged by the server leave room for more. A burst
// holds back while they fill half the connection's store: a loaded server acknowledges late, and a
// full store closes the connection, which would end the test's flood instead of testing the server.
bool ServerCanTakeMore()
{
    Kelto_NetTransport_MachineInfo* pxServer = Kelto_NetTransport_System::GetMachineInfo(0u);
    if (!pxServer || !pxServer->m_pxConnection)
        return true;
    return pxServer->m_pxConnection->GetOutgoingBuffer().GetFillLevel() < 0.5f;
}

void Frame()
{
    Platform_Update();
    Kelto_NetLinkManager::Update();
    if (Kelto_Network::IsNetworkInitialised())
    {
        Kelto_Network::Update();
        Kelto_Network::EndOfFrameUpdate();
    }
    WatchWorldSystems();
    pollfd x{-1, POLLIN, 0};
    if (Kelto_NetTransport_System::GetSocket())
        x.fd = Kelto_NetTransport_System::GetSocket()->GetHandle();
    ::poll(&x, x.fd >= 0 ? 1 : 0, 5);
}

// The client keeps one UDP port from its lobby join to the game (the host admits a player
// from its lobby address), and its socket is closed and opened again between the two. A port
// the kernel numbered can be handed to any other socket in that gap (a searcher's, another
// test's client) and the game's socket then fails to bind. So the client claims its port as
// the script tests claim their servers' game ports (Kelto_TestGamePort: below the kernel's
// ephemeral ports, locked until the client ends); only where none can be claimed does the
// kernel's pick do. Neither is the transport's default port (3658, else 27015 and up), which
// a LAN test's server is there to bind.
// The port --port gave (0: none).
u16 g_usFixedPort = 0;

void ClaimUDPPort()
{
    if (g_usFixedPort != 0)
    {
        Kelto_NetTransport_System::SetPort(g_usFixedPort);
        return;
    }
    static Kelto_TestGamePort s_xClaim; // gives the port to the transport
    if (s_xClaim.GetPort() != 0)
        return;
    const int iSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (iSocket < 0)
        return;
    sockaddr_in xAddress{};
    xAddress.sin_family = AF_INET;
    xAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t uLength = sizeof(xAddress);
    if (::bind(iSocket, reinterpret_cast<const sockaddr*>(&xAddress), sizeof(xAddress)) == 0 &&
        ::getsockname(iSocket, reinterpret_cast<sockaddr*>(&xAddress), &uLength) == 0)
        Kelto_NetTransport_System::SetPort(ntohs(xAddress.sin_port));
    ::close(iSocket);
}

// The lobby learns where the game is from a LAN search, which asks the LAN ports only. A
// server given a port of its own is asked there as well, with the request that search sends.
void AskGamePortForSession(u16 usGamePort)
{
    u16 ausPorts[KELTO_LANGAMEFINDER_NUM_PORTS];
    Kelto_LanGameFinder::GetBroadcastPorts(ausPorts);
    for (u16 usPort : ausPorts)
        if (usPort == usGamePort)
            return;
    Kelto_NetSocket* pxSocket = Kelto_NetTransport_System::GetSocket();
    if (!pxSocket)
        return;
    u8 acRequest[KELTO_LANGAMEFINDER_REQUEST_SIZE] = {};
    Kelto_Net_WriteU16(acRequest + 4, KELTO_NETTRANSPORT_MSG_ENUMHOSTS);
    Kelto_Net_WriteU16(acRequest + 6, Kelto_NetTransport_System::Project_GetGameID());
    acRequest[8] = Kelto_Lobby_System::IsInitialised() ? 1 : 0;
    Kelto_Net_WriteU32(acRequest + 12, Kelto_LanGameFinder::GetRequestedSessionID());
    Kelto_Net_WriteU32(acRequest + 16, Kelto_NetTransport_System::Project_GetGameValue());
    Kelto_Net_WriteU16(acRequest + 2,
                       Kelto_NetTransport_System::CalculateChecksum(acRequest + 4, sizeof(acRequest) - 4));
    pxSocket->SendRawMessage(Kelto_NetAddress(g_uServerAddress), usGamePort, acRequest, sizeof(acRequest), false);
}

bool StartGameNetwork(u16 usGamePort)
{
    const std::string sAddress = g_sServerAddress + ":" + std::to_string(usGamePort);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = true;
    xParams.pfnProjectClientMessageHandler = &ClientHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 1;
    xParams.szIPAddressToConnectTo = sAddress.c_str();
    if (!Kelto_Network::Initialise(xParams))
        return false;
    // Replicated positions are packed in the game's ranges, as the game sets them once its network is up.
    Talmor_MessageCompression::SetPositionCompression();
    return true;
}

void SendToServer(u16 usID, const u8* pucData, u32 uSize, u32 uTo = KELTO_GUID_SERVER,
                  u32 uFrom = KELTO_GUID_UNREGISTERED, bool bGuaranteed = true)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pucData);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom != KELTO_GUID_UNREGISTERED ? uFrom : Kelto_Network::GetInitialClientGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void PutU32(u8* puc, u32 u)
{
    for (u32 i = 0; i < 4; ++i)
        puc[i] = static_cast<u8>(u >> (8 * i));
}

// One message the client sends once its create messages have come (--send, repeatable):
//   radial:ATTACKER:R100:R0[:Y[:TYPE]]  a bit-packed radial damage request at (0, Y, 0), Y 0 by
//                            default, of the level's damage type named TYPE (none by default);
//                            ATTACKER is "self" (this client's player), "other" (the other player
//                            of a two-player match), "myactor" (its player's actor) or a GUID
//   radialat:ATTACKER:X:Y:Z:DAMAGE:R100:R0  the same, of DAMAGE at (X, Y, Z), of no damage type
//   turretshell:ATTACKER:TURRET:TARGET  the blast of a shell of the truck level's shell gun where it
//                            struck 0.5 m above TARGET's feet (where its last record put them), as
//                            the game's shot from a turret claims it: from TURRET, the gun's owner,
//                            in ATTACKER's name with TURRET as its instigator (the game's shot names
//                            the gunner's actor and the turret), the gun's blueprint as its item, the
//                            shells' damage type, a shot's sequence id, the gun's blast values (each
//                            named as TO of rawto is)
//   victim:VICTIM:DAMAGE[:ATTACKER[:TYPE]]  a bit-packed victim damage request of DAMAGE on VICTIM
//                            (named as TO of rawto is) in this client's player's name (or ATTACKER's,
//                            named as TO is), of the level's damage type TYPE (none by default),
//                            sent to its player as a weapon's hit is: a hit of the players' rifle at
//                            the victim's chest where its last record put it (an entity that sends
//                            none: at the origin)
//   victimat:X:Y:Z:VICTIM:DAMAGE[:ATTACKER[:TYPE]]  the same, its hit point (X, Y, Z) wherever the
//                            victim's records put it
//   raw:ID:HEX               message ID (hex) with the given data bytes
//   rawto:TO:ID:HEX          the same, to entity TO ("self": this client's player, "myactor": its actor,
//                            "otheractor": the other player's actor) instead of the server
//   rawas:FROM:TO:ID:HEX     the same, with FROM (named as TO is) as the message's sender
//   bulletcam:FROM:FIRER:NODES  a shared bullet-camera sequence to the server, packed as the game
//                            packs it, from FROM ("other": the other player of a two-player match),
//                            of a shot by FIRER (named as TO is) with NODES path nodes; more than 20
//                            are packed as 20 with the count field then written as NODES
// In HEX, "{projectile}" stands for the four bytes of the last generic projectile's GUID.
// Damage types travel as indices into a table both ends build alike: the client's comes from
// the damage types the level data gives the server.
void LoadDamageTypes()
{
    static bool s_bLoaded = false;
    if (s_bLoaded)
        return;
    s_bLoaded = true;
    TestType xType = {TALMOR_LEVELDATA_DAMAGETYPE_BLUEPRINT_TYPE, {}};
    const u32 uRoot = TALMOR_LEVELDATA_DAMAGETYPE_ROOT;
    xType.axBlueprints.push_back({uRoot, uRoot, 0, {}});
    for (const Talmor_LevelData_DamageType& rxType : Talmor_LevelData_DamageTypes())
    {
        const u32 uHash = Kelto_GetHashID(rxType.szName);
        xType.axBlueprints.push_back({uHash, uHash, rxType.szParent ? Kelto_GetHashID(rxType.szParent) : uRoot, {}});
    }
    Kelto_Blueprint_System::Reset();
    LoadTestBody(WriteTestBody(3, false, {xType}), false);
    Talmor_MessageCompression::InitialiseDamageTypes();
}

// An entity named in a --send spec: "self" (this client's player), "otherplayer" (the other player of a
// two-player match), "myactor", "otheractor" or a GUID.
u32 ResolveTarget(const std::string& sName)
{
    if (sName == "self")
        return OwnGuid();
    if (sName == "otherplayer")
        return OwnGuid() == 1001 ? 1002 : 1001;
    if (sName == "myactor")
        return FindActor(true);
    if (sName == "otheractor")
        return FindActor(false);
    return (u32)std::strtoul(sName.c_str(), nullptr, 10);
}

// Forgeries of whose claim it is (the claimant is the sending machine), in --send:
//   radialon:ATTACKER:TARGET:DAMAGE:R100:R0  a radialat blast (as above) 0.5 m above TARGET's feet
//                            where its last record put them (TARGET named as TO of rawto is), as
//                            the blast of an explosive TARGET carries
//   rawunreg:TO:ID:HEX       a rawto message (as below) whose sender is no player (From 999)
//   rawtoother:ID:HEX        a raw message (as below) to the other player of a two-player match
// Rewrites rsOption into the plain --send option it stands for, or sends it here (rbSent then true);
// false when it cannot be made (a malformed option, or a target no record has placed yet).
bool SendClaimantForgery(std::string& rsOption, bool& rbSent)
{
    rbSent = false;
    if (rsOption.rfind("radialon:", 0) == 0)
    {
        char szAttacker[32] = {};
        char szTarget[32] = {};
        char szRest[128] = {};
        if (std::sscanf(rsOption.c_str() + 9, "%31[^:]:%31[^:]:%127s", szAttacker, szTarget, szRest) < 3)
            return false;
        const u32 uTarget = ResolveTarget(szTarget);
        const auto it = g_xActorFeet.find(uTarget);
        if (it == g_xActorFeet.end())
            return false;
        char szAt[96];
        std::snprintf(szAt, sizeof(szAt), "%.3f:%.3f:%.3f", (double)it->second.x, (double)(it->second.y - 0.5f),
                      (double)it->second.z);
        rsOption = std::string("radialat:") + szAttacker + ":" + szAt + ":" + szRest;
        return true;
    }
    if (rsOption.rfind("rawtoother:", 0) == 0)
    {
        rsOption = "rawto:" + std::to_string(OwnGuid() == 1001 ? 1002 : 1001) + ":" + rsOption.substr(11);
        return true;
    }
    if (rsOption.rfind("rawunreg:", 0) == 0)
    {
        char szTo[32] = {};
        unsigned uID = 0;
        char szHex[2048] = {};
        if (std::sscanf(rsOption.c_str() + 9, "%31[^:]:%x:%2047s", szTo, &uID, szHex) < 2)
            return false;
        const u32 uTo = ResolveTarget(szTo);
        std::vector<u8> aucData;
        for (size_t u = 0; szHex[u] && szHex[u + 1]; u += 2)
            aucData.push_back((u8)std::strtoul(std::string(szHex + u, 2).c_str(), nullptr, 16));
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage((u16)uID, (u32)aucData.size(), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        if (!pxMessage)
            return false;
        pxMessage->SetToGuid(uTo);
        pxMessage->SetFromGuid(KELTO_GUID_UNREGISTERED);
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
        Say("rawunreg %u %04x sent size %u\n", (unsigned)uTo, uID, (unsigned)aucData.size());
        rbSent = true;
        return true;
    }
    return true;
}

u32 NextShotId();

// A turretshell spec (above); false when it is malformed or no record has placed its target yet.
bool SendTurretShell(const std::string& sSpec)
{
    char szAttacker[32] = {};
    char szTurret[32] = {};
    char szTarget[32] = {};
    if (std::sscanf(sSpec.c_str() + std::strlen("turretshell:"), "%31[^:]:%31[^:]:%31s", szAttacker, szTurret,
                    szTarget) < 3)
        return false;
    const auto it = g_xActorFeet.find(ResolveTarget(szTarget));
    if (it == g_xActorFeet.end())
        return false;
    const u32 uTurret = ResolveTarget(szTurret);
    LoadDamageTypes();
    Talmor_EntityDamage_RequestRadial xRequest{};
    xRequest.m_uDamageTypeHash = Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_SHELL);
    xRequest.m_pxItemBlueprint = nullptr;
    xRequest.m_uItemToken = TALMOR_LEVELDATA_VISION_SHELL_GUN_BLUEPRINT;
    xRequest.m_uAttackerGuid = ResolveTarget(szAttacker);
    xRequest.m_uInstigatorGuid = uTurret;
    xRequest.m_uSequenceId = NextShotId();
    xRequest.m_fTime = Kelto_Timers::GetSyncedTime();
    xRequest.m_fDamage = TALMOR_LEVELDATA_VISION_SHELL_DAMAGE;
    xRequest.m_fRadiusFor100PercentDamage = TALMOR_LEVELDATA_VISION_SHELL_FULL_RADIUS;
    xRequest.m_fRadiusFor0PercentDamage = TALMOR_LEVELDATA_VISION_SHELL_NONE_RADIUS;
    xRequest.m_fImpulse = TALMOR_LEVELDATA_VISION_SHELL_IMPULSE;
    xRequest.m_uIgnoreGuid = 0;
    xRequest.m_xCentre = Kelto_Vector_3(it->second.x, it->second.y - 0.5f, it->second.z);
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_MessageCompression::SetPositionCompression();
    Talmor_EntityDamage_Message_RequestRadial xMessage;
    xMessage.WriteRecord(xRequest);
    SendToServer(xMessage.GetMessageID(), static_cast<const u8*>(xMessage.GetData()), xMessage.GetDataSize(),
                 KELTO_GUID_SERVER, uTurret);
    Say("turret shell sent attacker %u instigator %u at %.2f %.2f %.2f\n", (unsigned)xRequest.m_uAttackerGuid,
        (unsigned)uTurret, (double)xRequest.m_xCentre.x, (double)xRequest.m_xCentre.y, (double)xRequest.m_xCentre.z);
    return true;
}

bool SendOneMessage(const std::string& sWritten)
{
    const u32 uSelf = OwnGuid();
    std::string sSpec = sWritten;
    for (size_t uAt = sSpec.find("{projectile}"); uAt != std::string::npos; uAt = sSpec.find("{projectile}"))
    {
        char szGuid[9] = {};
        for (u32 i = 0; i < 4; ++i)
            std::snprintf(szGuid + 2 * i, 3, "%02x", (unsigned)((g_uLastProjectile >> (8 * i)) & 0xFF));
        sSpec.replace(uAt, std::strlen("{projectile}"), szGuid);
    }
    for (size_t uAt = sSpec.find("{myactor}"); uAt != std::string::npos; uAt = sSpec.find("{myactor}"))
    {
        const u32 uActor = FindActor(true);
        char szGuid[9] = {};
        for (u32 i = 0; i < 4; ++i)
            std::snprintf(szGuid + 2 * i, 3, "%02x", (unsigned)((uActor >> (8 * i)) & 0xFF));
        sSpec.replace(uAt, std::strlen("{myactor}"), szGuid);
    }
    // "{otheractor}": the four bytes of the other player's actor's GUID, as "{myactor}" is this one's.
    for (size_t uAt = sSpec.find("{otheractor}"); uAt != std::string::npos; uAt = sSpec.find("{otheractor}"))
    {
        const u32 uActor = FindActor(false);
        char szGuid[9] = {};
        for (u32 i = 0; i < 4; ++i)
            std::snprintf(szGuid + 2 * i, 3, "%02x", (unsigned)((uActor >> (8 * i)) & 0xFF));
        sSpec.replace(uAt, std::strlen("{otheractor}"), szGuid);
    }
    for (size_t uAt = sSpec.find("{self}"); uAt != std::string::npos; uAt = sSpec.find("{self}"))
    {
        char szGuid[9] = {};
        for (u32 i = 0; i < 4; ++i)
            std::snprintf(szGuid + 2 * i, 3, "%02x", (unsigned)((uSelf >> (8 * i)) & 0xFF));
        sSpec.replace(uAt, std::strlen("{self}"), szGuid);
    }
    bool bForgerySent = false;
    if (!SendClaimantForgery(sSpec, bForgerySent))
        return false;
    if (bForgerySent)
        return true;
    if (sSpec.rfind("turretshell:", 0) == 0)
        return SendTurretShell(sSpec);
    const bool bPlaced = sSpec.rfind("radialat:", 0) == 0;
    if (sSpec.rfind("radial:", 0) == 0 || bPlaced)
    {
        char szAttacker[32] = {};
        float fInner = 0.0f;
        float fOuter = 0.0f;
        float fHeight = 0.0f;
        float fX = 0.0f;
        float fZ = 0.0f;
        float fDamage = 50.0f;
        char szType[32] = {};
        if (bPlaced)
        {
            if (std::sscanf(sSpec.c_str() + 9, "%31[^:]:%f:%f:%f:%f:%f:%f", szAttacker, &fX, &fHeight, &fZ, &fDamage,
                            &fInner, &fOuter) < 7)
                return false;
        }
        else if (std::sscanf(sSpec.c_str() + 7, "%31[^:]:%f:%f:%f:%31s", szAttacker, &fInner, &fOuter, &fHeight,
                             szType) < 3)
            return false;
        const std::string sAttacker = szAttacker;
        u32 uAttacker = (u32)std::strtoul(szAttacker, nullptr, 10);
        if (sAttacker == "self")
            uAttacker = uSelf;
        else if (sAttacker == "other")
            uAttacker = uSelf == 1001 ? 1002 : 1001;
        else if (sAttacker == "myactor")
            uAttacker = FindActor(true);
        Talmor_EntityDamage_RequestRadial xRequest;
        xRequest.m_uDamageTypeHash = szType[0] ? Kelto_GetHashID(szType) : 0;
        xRequest.m_pxItemBlueprint = nullptr;
        xRequest.m_uAttackerGuid = uAttacker;
        xRequest.m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
        xRequest.m_uSequenceId = 0;
        xRequest.m_fDamage = fDamage;
        xRequest.m_fTime = 0.0f;
        xRequest.m_uWeaponHash = 0;
        xRequest.m_fImpulse = 10.0f;
        xRequest.m_uIgnoreGuid = KELTO_GUID_UNREGISTERED;
        xRequest.m_uCollisionEffectHash = 0;
        xRequest.m_fRadiusFor100PercentDamage = fInner;
        xRequest.m_fRadiusFor0PercentDamage = fOuter;
        xRequest.m_bRequireLineOfSight = true;
        xRequest.m_xCentre = Kelto_Vector_3(fX, fHeight, fZ);
        Talmor_Settings::SetIsSinglePlayer(false);
        Talmor_MessageCompression::SetPositionCompression();
        LoadDamageTypes();
        Talmor_EntityDamage_Message_RequestRadial xMessage;
        xMessage.WriteRecord(xRequest);
        SendToServer(xMessage.GetMessageID(), static_cast<const u8*>(xMessage.GetData()), xMessage.GetDataSize());
        Say("radial sent attacker %u\n", (unsigned)uAttacker);
        return true;
    }
    bool bPlacedHit = false;
    Kelto_Vector_3 xPlacedHit;
    if (sSpec.rfind("victimat:", 0) == 0)
    {
        int iRest = 0;
        if (std::sscanf(sSpec.c_str() + 9, "%f:%f:%f:%n", &xPlacedHit.x, &xPlacedHit.y, &xPlacedHit.z, &iRest) < 3 ||
            iRest == 0)
            return false;
        bPlacedHit = true;
        sSpec = "victim:" + sSpec.substr(9 + iRest);
    }
    if (sSpec.rfind("victim:", 0) == 0)
    {
        char szVictim[32] = {};
        char szAttacker[32] = {};
        char szType[32] = {};
        float fDamage = 0.0f;
        if (std::sscanf(sSpec.c_str() + 7, "%31[^:]:%f:%31[^:]:%31s", szVictim, &fDamage, szAttacker, szType) < 2)
            return false;
        Talmor_EntityDamage_RequestVictim xRequest;
        LoadDamageTypes();
        xRequest.m_uDamageTypeHash = szType[0] ? Kelto_GetHashID(szType) : 0;
        // The weapon field and the item's token as the game's shot from the rifle fills them.
        xRequest.m_pxItemBlueprint = nullptr;
        xRequest.m_uItemToken = TALMOR_LEVELDATA_RIFLE_BLUEPRINT;
        xRequest.m_uAttackerGuid = szAttacker[0] ? ResolveTarget(szAttacker) : uSelf;
        xRequest.m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
        xRequest.m_uSequenceId = 0;
        xRequest.m_fDamage = fDamage;
        xRequest.m_fTime = 0.0f;
        xRequest.m_uWeaponHash = FIGHT_RIFLE_MUZZLE_MARKER;
        xRequest.m_uVictimGuid = ResolveTarget(szVictim);
        xRequest.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xRequest.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        const auto itVictim = g_xActorFeet.find(xRequest.m_uVictimGuid);
        if (itVictim != g_xActorFeet.end())
        {
            xRequest.m_xPosition = itVictim->second + Kelto_Vector_3(0.0f, -VICTIM_CHEST_HEIGHT, 0.0f);
            const auto itMine = g_xActorFeet.find(FindActor(true));
            if (itMine != g_xActorFeet.end() && itMine != itVictim)
            {
                Kelto_Vector_3 xAim = itVictim->second - itMine->second;
                if (xAim.Magnitude() > 0.0f)
                {
                    xAim.Normalise();
                    xRequest.m_xDirection = xAim;
                }
            }
        }
        if (bPlacedHit)
            xRequest.m_xPosition = xPlacedHit;
        xRequest.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        xRequest.m_fImpulse = 0.0f;
        xRequest.m_pxMaterialResponse = nullptr;
        xRequest.m_uCollisionEffectHash = 0;
        xRequest.m_iHitPart = -1;
        xRequest.m_iSecondaryHitPart = -1;
        xRequest.m_iContainerPartId = -1;
        for (bool& rb : xRequest.m_abHitFlags)
            rb = false;
        Talmor_Settings::SetIsSinglePlayer(false);
        Talmor_MessageCompression::SetPositionCompression();
        Talmor_EntityDamage_Message_RequestVictim xMessage;
        xMessage.WriteRecord(xRequest);
        SendToServer(xMessage.GetMessageID(), static_cast<const u8*>(xMessage.GetData()), xMessage.GetDataSize(), uSelf);
        Say("victim sent victim %u\n", (unsigned)xRequest.m_uVictimGuid);
        return true;
    }
    if (sSpec.rfind("bulletcam:", 0) == 0)
    {
        char szFrom[32] = {};
        char szFirer[32] = {};
        unsigned uNodes = 0;
        if (std::sscanf(sSpec.c_str() + 10, "%31[^:]:%31[^:]:%u", szFrom, szFirer, &uNodes) < 3 || uNodes > 31)
            return false;
        const u32 uFrom = std::string(szFrom) == "other" ? (uSelf == 1001 ? 1002 : 1001) : ResolveTarget(szFrom);
        Talmor_MessageCompression::SetPositionCompression();
        Talmor_BulletCamRecord::Record xRecord;
        xRecord.uFirerGuid = ResolveTarget(szFirer);
        xRecord.uNumNodes = uNodes > Talmor_BulletCamRecord::uMAX_PATH_NODES ? Talmor_BulletCamRecord::uMAX_PATH_NODES
                                                                              : uNodes;
        for (u32 u = 0; u < xRecord.uNumNodes; ++u)
        {
            xRecord.axNodes[u].SetKind(u == 1 ? TALMOR_BULLETPATH_ENTITY_HIT : TALMOR_BULLETPATH_FLIGHT);
            xRecord.axNodes[u].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, static_cast<f32>(u));
            xRecord.axNodes[u].m_uEntityGuid = 2000;
        }
        xRecord.fScore = 10.0f;
        xRecord.uSequenceBlueprint = 0x12345678u;
        xRecord.uSequenceID = xRecord.uTravelPhaseID = 1;
        Kelto_BitPacker xPacker(1024);
        if (!Talmor_BulletCamRecord::Pack(xRecord, xPacker))
            return false;
        u32 uSize = 0;
        const u8* pPacked = xPacker.GetPackedData(uSize);
        std::vector<u8> aucData(pPacked, pPacked + uSize);
        if (uNodes != xRecord.uNumNodes)
        {
            // The count's five bits follow the firer's packed GUID.
            Kelto_BitPacker xGuid(8);
            Talmor_MessageCompression::PackGuid(xGuid, xRecord.uFirerGuid);
            const u32 uAt = xGuid.GetNumBitsWritten();
            for (u32 b = 0; b < 5; ++b)
            {
                const u32 uBit = uAt + b;
                const u8 ucMask = static_cast<u8>(0x80u >> (uBit % 8));
                if ((uNodes >> (4 - b)) & 1u)
                    aucData[uBit / 8] |= ucMask;
                else
                    aucData[uBit / 8] &= static_cast<u8>(~ucMask);
            }
        }
        SendToServer(TALMOR_MSGID_SYNCHRONISED_BULLETCAM, aucData.data(), (u32)aucData.size(), KELTO_GUID_SERVER, uFrom);
        std::string sHex;
        char szByte[4];
        for (u8 uc : aucData)
        {
            std::snprintf(szByte, sizeof(szByte), "%02x", uc);
            sHex += szByte;
        }
        Say("bulletcam %u %u %u sent data %s\n", (unsigned)uFrom, (unsigned)xRecord.uFirerGuid, uNodes, sHex.c_str());
        return true;
    }
    if (sSpec.rfind("rawas:", 0) == 0)
    {
        char szFrom[32] = {};
        char szTo[32] = {};
        unsigned uID = 0;
        char szHex[2048] = {};
        if (std::sscanf(sSpec.c_str() + 6, "%31[^:]:%31[^:]:%x:%2047s", szFrom, szTo, &uID, szHex) < 3)
            return false;
        const u32 uFrom = ResolveTarget(szFrom);
        const u32 uTo = ResolveTarget(szTo);
        std::vector<u8> aucData;
        for (size_t u = 0; szHex[u] && szHex[u + 1]; u += 2)
            aucData.push_back((u8)std::strtoul(std::string(szHex + u, 2).c_str(), nullptr, 16));
        SendToServer((u16)uID, aucData.data(), (u32)aucData.size(), uTo, uFrom);
        Say("rawas %u %u %04x sent size %u\n", (unsigned)uFrom, (unsigned)uTo, uID, (unsigned)aucData.size());
        return true;
    }
    if (sSpec.rfind("rawto:", 0) == 0)
    {
        char szTo[32] = {};
        unsigned uID = 0;
        char szHex[2048] = {};
        if (std::sscanf(sSpec.c_str() + 6, "%31[^:]:%x:%2047s", szTo, &uID, szHex) < 2)
            return false;
        const std::string sTo = szTo;
        const u32 uTo = sTo == "self"         ? uSelf
                        : sTo == "myactor"    ? FindActor(true)
                        : sTo == "otheractor" ? FindActor(false)
                                              : (u32)std::strtoul(szTo, nullptr, 10);
        std::vector<u8> aucData;
        for (size_t u = 0; szHex[u] && szHex[u + 1]; u += 2)
            aucData.push_back((u8)std::strtoul(std::string(szHex + u, 2).c_str(), nullptr, 16));
        SendToServer((u16)uID, aucData.data(), (u32)aucData.size(), uTo);
        Say("rawto %u %04x sent size %u\n", (unsigned)uTo, uID, (unsigned)aucData.size());
        return true;
    }
    if (sSpec.rfind("raw:", 0) == 0)
    {
        const size_t uColon = sSpec.find(':', 4);
        if (uColon == std::string::npos)
            return false;
        const u16 usID = (u16)std::strtoul(sSpec.substr(4, uColon - 4).c_str(), nullptr, 16);
        std::vector<u8> aucData;
        for (size_t u = uColon + 1; u + 1 < sSpec.size(); u += 2)
            aucData.push_back((u8)std::strtoul(sSpec.substr(u, 2).c_str(), nullptr, 16));
        SendToServer(usID, aucData.data(), (u32)aucData.size());
        Say("raw %04x sent size %u\n", (unsigned)usID, (unsigned)aucData.size());
        return true;
    }
    // rawago:S:TO:ID:HEX  as rawto, its time stamp S seconds older than the synchronised time.
    if (sSpec.rfind("rawago:", 0) == 0)
    {
        char szTo[32] = {};
        unsigned uID = 0;
        char szHex[2048] = {};
        float fAge = 0.0f;
        if (std::sscanf(sSpec.c_str() + 7, "%f:%31[^:]:%x:%2047s", &fAge, szTo, &uID, szHex) < 3)
            return false;
        const std::string sTo = szTo;
        const u32 uTo = sTo == "self"         ? uSelf
                        : sTo == "myactor"    ? FindActor(true)
                        : sTo == "otheractor" ? FindActor(false)
                                              : (u32)std::strtoul(szTo, nullptr, 10);
        std::vector<u8> aucData;
        for (size_t u = 0; szHex[u] && szHex[u + 1]; u += 2)
            aucData.push_back((u8)std::strtoul(std::string(szHex + u, 2).c_str(), nullptr, 16));
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage((u16)uID, (u32)aucData.size(), 0, aucData.data());
        if (!pxMessage)
            return false;
        pxMessage->SetToGuid(uTo);
        pxMessage->SetFromGuid(uSelf);
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetTime(Kelto_Timers::GetSyncedTime() - fAge);
        Kelto_Network::SendMessage(pxMessage, true, false);
        Say("rawago %u %04x sent size %u\n", (unsigned)uTo, uID, (unsigned)aucData.size());
        return true;
    }
    return false;
}

// A spec written N*SPEC (N of up to four digits) goes N times; any other once.
bool SendRepeated(const std::string& sSpec)
{
    const size_t uStar = sSpec.find('*');
    const bool bCounted = uStar != std::string::npos && uStar > 0 && uStar < 5 &&
                          sSpec.find_first_not_of("0123456789") == uStar;
    const int iTimes = bCounted ? std::atoi(sSpec.substr(0, uStar).c_str()) : 1;
    const std::string sOne = bCounted ? sSpec.substr(uStar + 1) : sSpec;
    for (int i = 0; i < iTimes; ++i)
        if (!SendOneMessage(sOne))
            return false;
    return true;
}

// --fight: plays as a game client's player does. Once play has begun it moves its actor to and
// fro across its start, aims at the nearest living soldier whose record it has, and when the ray
// from its actor's eyes meets that soldier's body within the rifle's range it sends what the game
// client sends for a hit it saw: its rifle's burst usage (to its actor's server copy), the victim
// damage request of the rifle's own damage, and its return to idling. It holds its fire until
// an AI shot has hurt a player's actor (or, as a bound, 30 s of play), so that the soldiers
// fight before they fall, and it never fires while its own actor is down or dead.
struct FightActor
{
    Kelto_Vector_3 xPosition;
    f32 fHealth = 0.0f;
    f32 fFirstHealth = 0.0f;
    // Lying hurt (its record's incapacitated flag): no threat, and no target.
    bool bDown = false;
    // Reviving a soldier that lies hurt (its record's reviving flag).
    bool bReviving = false;
    std::chrono::steady_clock::time_point xSeen;
};
std::map<u32, FightActor> g_xFightActors;
bool g_bFight = false;
// --grenade: actors' records are kept as the fight's are.
bool g_bGrenade = false;
// --shot: one round fired into the air.
bool g_bShot = false;
// --wound: a soldier seen hurt is no target.
bool g_bWound = false;
// --reload-shots: a reload moves one round, so every shot after the first magazine follows one.
bool g_bReloadShots = false;
// --spare: once a soldier is seen lying hurt, no shot at all.
bool g_bSpare = false;
// --cut: once a soldier is seen lying hurt, shots only at the first soldier seen reviving one, then
// the fight again once that one is dead.
bool g_bCut = false;
// --grenade-at-feet: grenades come down beside the thrower.
bool g_bGrenadeAtFeet = false;
// --flank: the place on the floor it walks to, and that it never shoots.
bool g_bFlank = false;
f32 g_fFlankX = 0.0f;
f32 g_fFlankZ = 0.0f;
// --revive: the place on the floor it walks to before it revives its partner.
bool g_bRevive = false;
// --sprint: the speed of its run (see UpdateSprint).
bool g_bSprint = false;
f32 g_fSprintSpeed = 0.0f;
f32 g_fSprintLength = 10.0f;
f32 g_fReviveX = 0.0f;
f32 g_fReviveZ = 0.0f;
// A flanker's step each quarter of a second, twice the sway's, so that it is at its flank before
// the soldiers have downed it.
const f32 FLANK_STEP = 0.5f;
// The rifle of the players' loadout: its damage a round, and a range well inside the shot's.
const f32 FIGHT_RIFLE_DAMAGE = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
const f32 FIGHT_RIFLE_RANGE = 60.0f;
// A body on the soldiers' skin (-y up): its eyes and chest over its feet, and the box its hit
// boxes fill.
const f32 FIGHT_EYES_HEIGHT = 1.7f;
const f32 FIGHT_CHEST_HEIGHT = VICTIM_CHEST_HEIGHT;
const f32 FIGHT_BODY_HALF_WIDTH = 0.35f;
const f32 FIGHT_BODY_HEIGHT = 2.0f;
// The part of the body a hit at the chest names, as a game client names the part its ray met (one
// of the torso's): the victim's hit reaction is chosen by it.
const s32 FIGHT_CHEST_PART = 4;
// An actor record: its position, health and flags at these offsets.
const u32 ACTOR_RECORD_POSITION_OFFSET = 20;
const u32 ACTOR_RECORD_HEALTH_OFFSET = 32;
const u32 ACTOR_RECORD_FLAGS_OFFSET = 124;

// The server fells a soldier only once the soldiers' felling cooldown has passed since the last
// felling (their tuning value, 30 s of play unless a level sets another, as Quarry does not): a
// killing shot within it kills outright. Timed by the server's stamps on the actors' records, with
// a margin: the stamps follow the server's clock, while its play counts a frame longer than a
// fifth of a second as a fifth.
const f32 FIGHT_FELLING_COOLDOWN = 30.0f;
f32 g_fNewestStamp = 0.0f;
f32 g_fLastFallStamp = -1e9f;
bool IsPlayersActor(u32 uGuid);

void NoteActorRecord(const Kelto_Message* pxMessage)
{
    if (pxMessage->GetID() != KELTO_MSG_CLIENTUPDATE || pxMessage->GetEntityClassification() != ACTOR_CLASS)
        return;
    Kelto_Vector_3 xPosition;
    f32 fHealth = 0.0f;
    u32 uFlags = 0;
    if (!pxMessage->ReadF32(ACTOR_RECORD_POSITION_OFFSET, xPosition.x) ||
        !pxMessage->ReadF32(ACTOR_RECORD_POSITION_OFFSET + 4, xPosition.y) ||
        !pxMessage->ReadF32(ACTOR_RECORD_POSITION_OFFSET + 8, xPosition.z) ||
        !pxMessage->ReadF32(ACTOR_RECORD_HEALTH_OFFSET, fHealth) || !pxMessage->ReadU32(ACTOR_RECORD_FLAGS_OFFSET, uFlags))
        return;
    g_xActorFeet[pxMessage->GetFromGuid()] = xPosition;
    if (!(g_bFight || g_bGrenade || g_bRevive || g_bSprint))
        return;
    const bool bNew = g_xFightActors.find(pxMessage->GetFromGuid()) == g_xFightActors.end();
    FightActor& rxActor = g_xFightActors[pxMessage->GetFromGuid()];
    rxActor.xPosition = xPosition;
    rxActor.fHealth = fHealth;
    const bool bWasDown = !bNew && rxActor.bDown;
    rxActor.bDown = (uFlags & TALMOR_ACTORFLAG_INCAPACITATED) != 0;
    g_fNewestStamp = std::max(g_fNewestStamp, pxMessage->GetTime());
    if (rxActor.bDown && !bWasDown && !IsPlayersActor(pxMessage->GetFromGuid()))
        g_fLastFallStamp = pxMessage->GetTime();
    rxActor.bReviving = (uFlags & TALMOR_ACTORFLAG_REVIVING) != 0;
    if (bNew)
        rxActor.fFirstHealth = fHealth;
    rxActor.xSeen = std::chrono::steady_clock::now();
}

bool IsPlayersActor(u32 uGuid)
{
    for (const auto& x : g_axActors)
        if (x.first == uGuid)
            return x.second != KELTO_GUID_UNREGISTERED;
    return false;
}

// Where along the ray (unit direction) it enters the upright box round the feet, or a negative value.
f32 RayMeetsBody(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, const Kelto_Vector_3& xFeet)
{
    const f32 afMin[3] = {xFeet.x - FIGHT_BODY_HALF_WIDTH, xFeet.y - FIGHT_BODY_HEIGHT, xFeet.z - FIGHT_BODY_HALF_WIDTH};
    const f32 afMax[3] = {xFeet.x + FIGHT_BODY_HALF_WIDTH, xFeet.y, xFeet.z + FIGHT_BODY_HALF_WIDTH};
    const f32 afStart[3] = {xStart.x, xStart.y, xStart.z};
    const f32 afDirection[3] = {xDirection.x, xDirection.y, xDirection.z};
    f32 fNear = 0.0f;
    f32 fFar = 1e9f;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(afDirection[i]) < 1e-6f)
        {
            if (afStart[i] < afMin[i] || afStart[i] > afMax[i])
                return -1.0f;
            continue;
        }
        f32 fA = (afMin[i] - afStart[i]) / afDirection[i];
        f32 fB = (afMax[i] - afStart[i]) / afDirection[i];
        if (fA > fB)
            std::swap(fA, fB);
        fNear = std::max(fNear, fA);
        fFar = std::min(fFar, fB);
        if (fNear > fFar)
            return -1.0f;
    }
    return fNear;
}

// The game's shots are numbered from 2; 0 names no shot.
u32 NextShotId()
{
    static u32 s_uLast = 1;
    s_uLast = s_uLast + 1 == 0 ? 2 : s_uLast + 1;
    return s_uLast;
}

// A head shot as a game client claims it: its bone test put the hit in the head's critical zone, a kill
// (the weapon's kill damage, the zone-kill flag), on the head's bone of the soldiers' skin, whose box
// reaches from 2.3 to 2.72 m over the feet.
const f32 FIGHT_HEAD_HEIGHT = 2.5f;
const s32 FIGHT_HEAD_BONE = 3;
const f32 FIGHT_ZONE_KILL_DAMAGE = 1023.0f;
bool g_bHead = false;
// --zone-wound: head shots that do not kill, as a game client claims a head hit outside the head's
// critical kill: the rifle's damage times the head's zone multiplier; every other shot at the chest.
bool g_bZoneWound = false;

// How a shot struck: a plain hit at the chest, a head shot that kills in the head's critical zone, or a
// head hit that takes the head's zone multiplier.
enum class FightShot
{
    CHEST,
    HEAD_KILL,
    HEAD_WOUND,
};

void SendVictimHit(u32 uVictim, const Kelto_Vector_3& xHit, const Kelto_Vector_3& xDirection, FightShot eShot)
{
    const bool bHead = eShot != FightShot::CHEST;
    // The game's shot names the gun's owner, its actor, as the shooter.
    const u32 uShooter = FindActor(true);
    Talmor_EntityDamage_RequestVictim xRequest;
    // The rifle's rounds are bullets.
    xRequest.m_uDamageTypeHash = Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET);
    // As the game's shot fills them: the gun's blueprint as the item's token, its shot's id.
    xRequest.m_pxItemBlueprint = nullptr;
    xRequest.m_uItemToken = TALMOR_LEVELDATA_RIFLE_BLUEPRINT;
    xRequest.m_uAttackerGuid = uShooter;
    xRequest.m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
    xRequest.m_uSequenceId = NextShotId();
    xRequest.m_fDamage = eShot == FightShot::HEAD_KILL    ? FIGHT_ZONE_KILL_DAMAGE
                         : eShot == FightShot::HEAD_WOUND ? FIGHT_RIFLE_DAMAGE * TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER
                                                          : FIGHT_RIFLE_DAMAGE;
    xRequest.m_fTime = 0.0f;
    xRequest.m_uWeaponHash = FIGHT_RIFLE_MUZZLE_MARKER;
    xRequest.m_uVictimGuid = uVictim;
    xRequest.m_xPosition = xHit;
    xRequest.m_xDirection = xDirection;
    xRequest.m_xNormal = Kelto_Vector_3(-xDirection.x, -xDirection.y, -xDirection.z);
    xRequest.m_fImpulse = 0.0f;
    xRequest.m_pxMaterialResponse = nullptr;
    xRequest.m_uCollisionEffectHash = 0;
    xRequest.m_iHitPart = FIGHT_CHEST_PART;
    xRequest.m_iSecondaryHitPart = bHead ? FIGHT_HEAD_BONE : -1;
    xRequest.m_iContainerPartId = -1;
    for (bool& rb : xRequest.m_abHitFlags)
        rb = false;
    xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] = eShot == FightShot::HEAD_KILL;
    Talmor_Settings::SetIsSinglePlayer(false);
    Talmor_MessageCompression::SetPositionCompression();
    LoadDamageTypes();
    Talmor_EntityDamage_Message_RequestVictim xMessage;
    xMessage.WriteRecord(xRequest);
    // As the game's shot sends it: from and to the shooter, not guaranteed.
    SendToServer(xMessage.GetMessageID(), static_cast<const u8*>(xMessage.GetData()), xMessage.GetDataSize(), uShooter,
                 uShooter, false);
}

// The rifle's item message to the actor's server copy: the weapons group, the rifle, and the
// word of transition 0, the usage and the rounds left.
void SendRifleUsage(u16 usID, u32 uActor, u32 uUsage, u32 uRounds)
{
    u8 aucPayload[12] = {};
    PutU32(aucPayload, Talmor_Inventory_System::uGROUP_WEAPON);
    PutU32(aucPayload + 4, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    PutU32(aucPayload + 8, (uUsage << 8) | (uRounds << 16));
    // From the actor to the actor, as the item's own code sends its transitions.
    SendToServer(usID, aucPayload, sizeof(aucPayload), uActor, uActor);
}

// The rifle's magazine and the rounds a player's loadout gives it besides.
const u32 FIGHT_RIFLE_MAGAZINE = 30;
const u32 FIGHT_RIFLE_RESERVE = TALMOR_LEVELDATA_RIFLE_AMMO;

// The rifle's reload to the actor's server copy: the weapons group, the rifle, and the rounds
// now in the magazine and left in the reserve.
void SendRifleReload(u32 uActor, u32 uRounds, u32 uReserve)
{
    u8 aucPayload[12] = {};
    PutU32(aucPayload, Talmor_Inventory_System::uGROUP_WEAPON);
    PutU32(aucPayload + 4, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    PutU32(aucPayload + 8, uRounds | (uReserve << 16));
    SendToServer(TALMOR_MSGID_INVENTORY_ITEM_RELOAD, aucPayload, sizeof(aucPayload), uActor, uActor);
    Say("fight reload rounds %u reserve %u\n", (unsigned)uRounds, (unsigned)uReserve);
}

// The soldiers are fighting: an AI shot has hurt a player's actor, or (as a bound) 30 s of play
// have gone by.
bool SoldiersHaveOpenedFire(std::chrono::steady_clock::time_point xNow, std::chrono::steady_clock::time_point xPlayBegan)
{
    for (const auto& [uGuid, rxActor] : g_xFightActors)
        if (IsPlayersActor(uGuid) && rxActor.fHealth < rxActor.fFirstHealth)
            return true;
    return xNow - xPlayBegan > std::chrono::seconds(30);
}

void UpdateFight(std::chrono::steady_clock::time_point xNow, std::chrono::steady_clock::time_point xPlayBegan)
{
    static std::chrono::steady_clock::time_point s_xNextMove;
    static std::chrono::steady_clock::time_point s_xNextShot;
    static bool s_bStarted = false;
    static Kelto_Vector_3 s_xStart;
    static u32 s_uStep = 0;
    static u32 s_uRounds = FIGHT_RIFLE_MAGAZINE;
    static bool s_bFiring = false;
    const u32 uMine = FindActor(true);
    const auto itMine = g_xFightActors.find(uMine);
    if (uMine == KELTO_GUID_UNREGISTERED || itMine == g_xFightActors.end())
        return;
    if (!s_bStarted)
    {
        s_bStarted = true;
        s_xStart = itMine->second.xPosition;
        s_xNextMove = xNow;
        s_xNextShot = xNow;
    }
    const bool bAlive = itMine->second.fHealth > 1.0f;

    // The nearest living soldier on its feet whose record is fresh: one lying hurt is left to bleed
    // (or to the squad mate who comes for it).
    u32 uTarget = KELTO_GUID_UNREGISTERED;
    f32 fNearest = 1e9f;
    const Kelto_Vector_3 xFeet = itMine->second.xPosition;
    for (const auto& [uGuid, rxActor] : g_xFightActors)
    {
        if (IsPlayersActor(uGuid) || rxActor.fHealth <= 0.0f || rxActor.bDown || xNow - rxActor.xSeen > std::chrono::seconds(2) ||
            (g_bWound && !g_bHead && rxActor.fHealth < rxActor.fFirstHealth))
            continue;
        const f32 fDistance = (rxActor.xPosition - xFeet).Magnitude();
        if (fDistance < fNearest)
        {
            fNearest = fDistance;
            uTarget = uGuid;
        }
    }
    const Kelto_Vector_3 xEyes = xFeet + Kelto_Vector_3(0.0f, -FIGHT_EYES_HEIGHT, 0.0f);
    Kelto_Vector_3 xAim(0.0f, 0.0f, 1.0f);
    if (uTarget != KELTO_GUID_UNREGISTERED)
    {
        xAim = g_xFightActors[uTarget].xPosition + Kelto_Vector_3(0.0f, -FIGHT_CHEST_HEIGHT, 0.0f) - xEyes;
        xAim.Normalise();
    }

    // To and fro across the start, a quarter of a metre a step, aiming at the target; a flanker
    // walks to its flank instead once the soldiers fired.
    if (bAlive && xNow >= s_xNextMove)
    {
        s_xNextMove = xNow + std::chrono::milliseconds(250);
        static const f32 s_afSway[8] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.25f};
        static Kelto_Vector_3 s_xWalk = s_xStart;
        Talmor_Message_PlayerCommands xCommands;
        xCommands.m_xAimDirection = xAim;
        if (g_bFlank && s_bFiring)
        {
            Kelto_Vector_3 xToGo(g_fFlankX - s_xWalk.x, 0.0f, g_fFlankZ - s_xWalk.z);
            const f32 fLeft = xToGo.Magnitude();
            if (fLeft > FLANK_STEP)
                xToGo = xToGo * (FLANK_STEP / fLeft);
            if (fLeft > 0.0f)
                s_xWalk = s_xWalk + xToGo;
            if (fLeft > 0.0f && fLeft <= FLANK_STEP)
                Say("fight flank reached %.2f %.2f\n", (double)s_xWalk.x, (double)s_xWalk.z);
            xCommands.m_xPosition = s_xWalk;
        }
        else
            xCommands.m_xPosition = s_xStart + Kelto_Vector_3(s_afSway[s_uStep++ % 8], 0.0f, 0.0f);
        xCommands.m_uMoveSpeed = 1;
        u8 aucPlain[Talmor_Message_PlayerCommands::uPLAIN_SIZE] = {};
        xCommands.WritePlain(aucPlain, sizeof(aucPlain));
        // To its actor, unguaranteed, as a game client's player sends its reports: a lost one is only ever
        // followed by newer.
        SendToServer(TALMOR_MSGID_PLAYERCOMMANDS, aucPlain, sizeof(aucPlain), uMine, KELTO_GUID_UNREGISTERED, false);
    }

    if (!s_bFiring)
    {
        // --reload-shots fires at once: the soldiers' grenades end a large squad's fight soon.
        s_bFiring = g_bReloadShots || SoldiersHaveOpenedFire(xNow, xPlayBegan);
        if (s_bFiring)
            Say("fight fire opened\n");
    }
    static bool s_bSparing = false;
    static u32 s_uSpared = KELTO_GUID_UNREGISTERED;
    // A dead soldier's records keep it lying (incapacitated): only a live one can be rescued.
    for (const auto& [uGuid, rxActor] : g_xFightActors)
        if (g_bSpare && !s_bSparing && rxActor.bDown && rxActor.fHealth > 0.0f && !IsPlayersActor(uGuid))
        {
            s_bSparing = true;
            s_uSpared = uGuid;
            Say("fight fire held: soldier %u is down\n", (unsigned)uGuid);
        }
    // --spare, and --cut until it has a rescuer to shoot: the spared soldier dead while no mate is
    // reviving one (its own squad's grenade killed it where it lay) leaves no rescue to watch or
    // cut: the fight goes on until another one falls, from the end of the felling cooldown (a
    // shot before it would kill the soldiers outright, one by one, and none would fall).
    static u32 s_uRescuer = KELTO_GUID_UNREGISTERED;
    static f32 s_fFireAgainAt = 0.0f;
    if (g_bSpare && s_uRescuer == KELTO_GUID_UNREGISTERED && s_bSparing && g_xFightActors[s_uSpared].fHealth <= 0.0f)
    {
        bool bRevived = false;
        for (const auto& [uGuid, rxActor] : g_xFightActors)
            bRevived = bRevived || (rxActor.bReviving && !IsPlayersActor(uGuid));
        if (!bRevived)
        {
            s_fFireAgainAt = g_fLastFallStamp + FIGHT_FELLING_COOLDOWN + 3.0f;
            Say("fight spared soldier %u died unrevived: fire again from the server's %.3f\n", (unsigned)s_uSpared,
                (double)s_fFireAgainAt);
            s_bSparing = false;
            s_uSpared = KELTO_GUID_UNREGISTERED;
        }
    }
    // --cut: the rescuer is the one target while it lives; once it is dead the fire is free again.
    static bool s_bCutDone = false;
    if (g_bCut && s_bSparing && !s_bCutDone)
    {
        if (s_uRescuer == KELTO_GUID_UNREGISTERED)
            for (const auto& [uGuid, rxActor] : g_xFightActors)
                if (!IsPlayersActor(uGuid) && rxActor.bReviving && rxActor.fHealth > 0.0f && !rxActor.bDown)
                {
                    s_uRescuer = uGuid;
                    Say("fight rescuer %u seen reviving\n", (unsigned)uGuid);
                    break;
                }
        if (s_uRescuer != KELTO_GUID_UNREGISTERED &&
            (g_xFightActors[s_uRescuer].fHealth <= 0.0f || g_xFightActors[s_uRescuer].bDown))
        {
            s_bCutDone = true;
            Say("fight rescuer %u down: the fire is free\n", (unsigned)s_uRescuer);
        }
        else if (s_uRescuer != KELTO_GUID_UNREGISTERED)
        {
            uTarget = s_uRescuer;
            xAim = g_xFightActors[uTarget].xPosition + Kelto_Vector_3(0.0f, -FIGHT_CHEST_HEIGHT, 0.0f) - xEyes;
            xAim.Normalise();
        }
    }
    const bool bHeld = s_bSparing && !(g_bCut && (s_bCutDone || s_uRescuer != KELTO_GUID_UNREGISTERED));
    if (g_bFlank || bHeld || !s_bFiring || !bAlive || uTarget == KELTO_GUID_UNREGISTERED || xNow < s_xNextShot ||
        (g_bSpare && g_fNewestStamp < s_fFireAgainAt))
        return;
    // --spare: no shot while the last one's victim has not been seen hit, so that the shot that
    // fells a soldier is never followed by one already on its way before its fall is seen (a
    // loaded machine sees it late). A claim the server turned down is given up after 3 s.
    static u32 s_uAwaitedVictim = KELTO_GUID_UNREGISTERED;
    static f32 s_fAwaitedHealth = 0.0f;
    static std::chrono::steady_clock::time_point s_xAwaitedUntil;
    if (g_bSpare && s_uAwaitedVictim != KELTO_GUID_UNREGISTERED)
    {
        const auto it = g_xFightActors.find(s_uAwaitedVictim);
        if (it != g_xFightActors.end() && it->second.fHealth == s_fAwaitedHealth && !it->second.bDown &&
            xNow < s_xAwaitedUntil)
            return;
        s_uAwaitedVictim = KELTO_GUID_UNREGISTERED;
        return;
    }
    // The ray meets the first body along it: that one is hit, if it is a living soldier in range.
    // A body lying hurt is below the chest-high line of fire.
    u32 uVictim = KELTO_GUID_UNREGISTERED;
    f32 fFirst = 1e9f;
    for (const auto& [uGuid, rxActor] : g_xFightActors)
    {
        if (uGuid == uMine || rxActor.fHealth <= 0.0f || rxActor.bDown)
            continue;
        const f32 fAt = RayMeetsBody(xEyes, xAim, rxActor.xPosition);
        if (fAt >= 0.0f && fAt < fFirst)
        {
            fFirst = fAt;
            uVictim = uGuid;
        }
    }
    if (uVictim != uTarget || fFirst > FIGHT_RIFLE_RANGE)
        return;
    // --reload-shots: at half the rifle's rate (10 a second), so that 20 reloads come before the fight ends.
    s_xNextShot = xNow + std::chrono::milliseconds(g_bReloadShots ? 200 : 600);
    // An empty magazine is reloaded from the reserve first, as the game's rifle does (--reload-shots:
    // one round, as a gun of single-round reloads does).
    static u32 s_uReserve = FIGHT_RIFLE_RESERVE;
    if (s_uRounds == 0)
    {
        const u32 uWanted = g_bReloadShots ? 1 : FIGHT_RIFLE_MAGAZINE;
        const u32 uMoved = s_uReserve < uWanted ? s_uReserve : uWanted;
        s_uReserve -= uMoved;
        s_uRounds = uMoved;
        SendRifleReload(uMine, s_uRounds, s_uReserve);
    }
    if (s_uRounds == 0)
        return;
    --s_uRounds;
    Kelto_Vector_3 xHit = xEyes + xAim * fFirst;
    // --head: the shot goes to the victim's head instead; --zone-wound: every other shot.
    static u32 s_uZoneShots = 0;
    const FightShot eShot = g_bHead                               ? FightShot::HEAD_KILL
                            : g_bZoneWound && s_uZoneShots++ % 2 == 0 ? FightShot::HEAD_WOUND
                                                                     : FightShot::CHEST;
    if (eShot != FightShot::CHEST)
    {
        xHit = g_xFightActors[uVictim].xPosition + Kelto_Vector_3(0.0f, -FIGHT_HEAD_HEIGHT, 0.0f);
        xAim = xHit - xEyes;
        xAim.Normalise();
    }
    SendRifleUsage(TALMOR_MSGID_ITEM_BEGIN_USING, uMine, 3, s_uRounds);
    SendVictimHit(uVictim, xHit, xAim, eShot);
    SendRifleUsage(TALMOR_MSGID_ITEM_BEGIN_IDLING, uMine, 0, s_uRounds);
    Say("fight shot victim %u distance %.2f%s\n", (unsigned)uVictim, (double)fFirst,
        eShot == FightShot::HEAD_WOUND                ? " head"
        : eShot == FightShot::HEAD_KILL               ? " head kill"
        : eShot == FightShot::CHEST && g_bZoneWound ? " chest"
                                                      : "");
    if (g_bSpare)
    {
        s_uAwaitedVictim = uVictim;
        s_fAwaitedHealth = g_xFightActors[uVictim].fHealth;
        s_xAwaitedUntil = xNow + std::chrono::seconds(3);
    }
}

// --grenade: a throw as the game client's grenade item makes it. The item begins its use (usage 1,
// the throw), asks its actor's server copy for a grenade held in the hand (0x803F, not launched),
// and once the server's record of that grenade names its actor as the holder, holds it half a
// second more and throws it (0x8040): from the hand, at the grenade's throw speed, the item aiming
// only its pitch, at the lower of the two angles that bring it down 2 m short of the nearest living
// soldier (the floor's up is -y, gravity 10 m/s2) and within the item's pitch limits, with the
// grenade's whole fuse, which the game client's item loads as the throw begins and sends as it is;
// then the item idles. The next throw comes 8 s after one.
const f32 GRENADE_FUSE = TALMOR_LEVELDATA_QUARRY_GRENADE_FUSE;
const f32 GRENADE_HAND_HEIGHT = 1.5f;
const f32 GRENADE_SHORT_OF = 2.0f;
const f32 GRENADE_GRAVITY = 10.0f;
const f32 GRENADE_THROW_SPEED = TALMOR_LEVELDATA_QUARRY_GRENADE_THROW_SPEED;
// The pitch limits of the level's grenade, which gives none: its data's own, level to straight up or down.
const f32 GRENADE_PITCH_MOST = 0.5f * 3.14159265f;
u32 g_uGrenades = 0;
f32 g_fGrenadesAfter = 0.0f;

void SendGrenadeUsage(u16 usID, u32 uActor, u32 uUsage, u32 uLeft)
{
    u8 aucPayload[12] = {};
    PutU32(aucPayload, Talmor_Inventory_System::uGROUP_ITEM);
    PutU32(aucPayload + 4, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
    PutU32(aucPayload + 8, (uUsage << 8) | (uLeft << 16));
    SendToServer(usID, aucPayload, sizeof(aucPayload), uActor, uActor);
}

void PutF32(u8* puc, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    PutU32(puc, u);
}

// --sprint: a player running at the given speed, as a game client reports it: ten reports a second,
// each its actor's place as far on from the one before as the run took it in the time between them
// (V/10 m), to and fro over its length along x from where its actor's first record put it. It stops once
// its actor lies down or is dead.
const u32 SPRINT_MOVE_SPEED = 3;
void UpdateSprint(std::chrono::steady_clock::time_point xNow)
{
    static std::chrono::steady_clock::time_point s_xNext;
    static std::chrono::steady_clock::time_point s_xLast;
    static bool s_bStarted = false;
    static Kelto_Vector_3 s_xStart;
    static f32 s_fAlong = 0.0f;
    static f32 s_fWay = 1.0f;
    static u32 s_uReports = 0;
    const u32 uMine = FindActor(true);
    const auto itMine = g_xFightActors.find(uMine);
    if (uMine == KELTO_GUID_UNREGISTERED || itMine == g_xFightActors.end() || itMine->second.bDown ||
        itMine->second.fHealth <= 0.0f || xNow < s_xNext)
        return;
    if (!s_bStarted)
    {
        s_bStarted = true;
        s_xStart = itMine->second.xPosition;
        s_xLast = xNow;
        Say("sprint started\n");
    }
    s_xNext = xNow + std::chrono::milliseconds(100);
    // The run's time since the last report, as long as a report's gap at most.
    const f32 fRun = std::min(std::chrono::duration<f32>(xNow - s_xLast).count(), 0.2f);
    s_xLast = xNow;
    s_fAlong += s_fWay * g_fSprintSpeed * fRun;
    if (s_fAlong >= g_fSprintLength || s_fAlong <= 0.0f)
    {
        s_fAlong = std::clamp(s_fAlong, 0.0f, g_fSprintLength);
        s_fWay = -s_fWay;
    }
    Talmor_Message_PlayerCommands xCommands;
    xCommands.m_xAimDirection = Kelto_Vector_3(s_fWay, 0.0f, 0.0f);
    xCommands.m_xVelocity = Kelto_Vector_3(s_fWay * g_fSprintSpeed, 0.0f, 0.0f);
    xCommands.m_xPosition = s_xStart + Kelto_Vector_3(s_fAlong, 0.0f, 0.0f);
    xCommands.m_uMoveSpeed = SPRINT_MOVE_SPEED;
    u8 aucPlain[Talmor_Message_PlayerCommands::uPLAIN_SIZE] = {};
    xCommands.WritePlain(aucPlain, sizeof(aucPlain));
    // To its actor, unguaranteed, as a game client's player sends its reports: a lost one is only ever
    // followed by newer.
    SendToServer(TALMOR_MSGID_PLAYERCOMMANDS, aucPlain, sizeof(aucPlain), uMine, KELTO_GUID_UNREGISTERED, false);
    if (++s_uReports % 50 == 0)
        Say("sprint report %u\n", (unsigned)s_uReports);
}

// --revive: walks to its place, half a metre each quarter of a second, standing; then, once the
// other player's actor lies down while its own stands, walks to within a revive's reach of it (well
// inside the server's 5 m), asks once to revive it and stands still.
const f32 REVIVE_REACH = 3.0f;
void UpdateRevive(std::chrono::steady_clock::time_point xNow)
{
    static std::chrono::steady_clock::time_point s_xNextMove;
    static bool s_bStarted = false;
    static bool s_bAsked = false;
    static Kelto_Vector_3 s_xWalk;
    const u32 uMine = FindActor(true);
    const auto itMine = g_xFightActors.find(uMine);
    if (s_bAsked || uMine == KELTO_GUID_UNREGISTERED || itMine == g_xFightActors.end() || itMine->second.bDown ||
        itMine->second.fHealth <= 0.0f)
        return;
    if (!s_bStarted)
    {
        s_bStarted = true;
        s_xWalk = itMine->second.xPosition;
    }
    // A partner down farther off than a revive reaches is walked to first.
    static bool s_bPartnerDown = false;
    Kelto_Vector_3 xPlace(g_fReviveX, 0.0f, g_fReviveZ);
    for (const auto& [uGuid, rxActor] : g_xFightActors)
        if (uGuid != uMine && IsPlayersActor(uGuid) && rxActor.bDown && rxActor.fHealth > 0.0f)
        {
            if (!s_bPartnerDown)
                Say("revive partner %u down\n", (unsigned)uGuid);
            s_bPartnerDown = true;
            const Kelto_Vector_3 xApart(rxActor.xPosition.x - s_xWalk.x, 0.0f, rxActor.xPosition.z - s_xWalk.z);
            if (xApart.Magnitude() > REVIVE_REACH)
            {
                xPlace = rxActor.xPosition;
                break;
            }
            u8 aucStart[4] = {};
            PutU32(aucStart, uGuid);
            SendToServer(TALMOR_MSGID_RESUSCITATION_START, aucStart, sizeof(aucStart), uMine);
            Say("revive asked for %u\n", (unsigned)uGuid);
            s_bAsked = true;
            return;
        }
    if (xNow < s_xNextMove)
        return;
    s_xNextMove = xNow + std::chrono::milliseconds(250);
    Kelto_Vector_3 xToGo(xPlace.x - s_xWalk.x, 0.0f, xPlace.z - s_xWalk.z);
    const f32 fLeft = xToGo.Magnitude();
    if (fLeft <= 0.0f)
        return;
    if (fLeft > FLANK_STEP)
        xToGo = xToGo * (FLANK_STEP / fLeft);
    s_xWalk = s_xWalk + xToGo;
    Talmor_Message_PlayerCommands xCommands;
    xCommands.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    xCommands.m_xPosition = s_xWalk;
    xCommands.m_uMoveSpeed = 1;
    u8 aucPlain[Talmor_Message_PlayerCommands::uPLAIN_SIZE] = {};
    xCommands.WritePlain(aucPlain, sizeof(aucPlain));
    // To its actor, unguaranteed, as a game client's player sends its reports: a lost one is only ever
    // followed by newer.
    SendToServer(TALMOR_MSGID_PLAYERCOMMANDS, aucPlain, sizeof(aucPlain), uMine, KELTO_GUID_UNREGISTERED, false);
    if (fLeft <= FLANK_STEP)
        Say("revive place reached %.2f %.2f\n", (double)s_xWalk.x, (double)s_xWalk.z);
}

void UpdateGrenade(std::chrono::steady_clock::time_point xNow, std::chrono::steady_clock::time_point xPlayBegan)
{
    enum class Step
    {
        WAITING,
        HELD,
        THROWN
    };
    static Step s_eStep = Step::WAITING;
    static bool s_bOpen = false;
    static u32 s_uHeld = KELTO_GUID_UNREGISTERED;
    static std::chrono::steady_clock::time_point s_xAskedAt;
    static std::chrono::steady_clock::time_point s_xNext;
    const u32 uMine = FindActor(true);
    const auto itMine = g_xFightActors.find(uMine);
    if (uMine == KELTO_GUID_UNREGISTERED || itMine == g_xFightActors.end() || itMine->second.fHealth <= 1.0f)
        return;
    if (!s_bOpen)
    {
        s_bOpen = g_bGrenadeAtFeet || SoldiersHaveOpenedFire(xNow, xPlayBegan);
        if (!s_bOpen)
            return;
        s_xNext = xNow + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<f32>(g_fGrenadesAfter));
    }
    const Kelto_Vector_3 xFeet = itMine->second.xPosition;
    if (s_eStep == Step::WAITING)
    {
        if (g_uGrenades == 0 || xNow < s_xNext)
            return;
        // The use names the count it begins with; the grenade held in the hand spends one.
        SendGrenadeUsage(TALMOR_MSGID_ITEM_BEGIN_USING, uMine, 1, g_uGrenades--);
        // At the hand, the identity orientation, multiplier 1, the level's grenade, not launched,
        // no spare GUID, no fuse of its own: the data's.
        u8 aucHeld[60] = {};
        PutF32(aucHeld + 4, -GRENADE_HAND_HEIGHT);
        PutF32(aucHeld + 36, 1.0f);
        PutF32(aucHeld + 40, 1.0f);
        PutU32(aucHeld + 44, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
        PutU32(aucHeld + 52, KELTO_GUID_UNREGISTERED);
        PutU32(aucHeld + 56, 1);
        s_uHeld = g_uMyLastProjectile;
        SendToServer(TALMOR_MSGID_CREATE_GENERICPROJECTILE, aucHeld, sizeof(aucHeld), uMine, uMine);
        s_xAskedAt = xNow;
        s_eStep = Step::HELD;
        Say("grenade asked for\n");
        return;
    }
    if (s_eStep == Step::HELD)
    {
        // The server's record of the new grenade: held since it came.
        if (g_uMyLastProjectile == s_uHeld)
        {
            if (xNow - s_xAskedAt > std::chrono::seconds(10))
            {
                Say("grenade never held\n");
                s_eStep = Step::WAITING;
                s_xNext = xNow;
            }
            return;
        }
        s_uHeld = g_uMyLastProjectile;
        s_xAskedAt = xNow;
        s_eStep = Step::THROWN;
        return;
    }
    if (xNow - s_xAskedAt < std::chrono::milliseconds(500))
        return;
    u32 uTarget = KELTO_GUID_UNREGISTERED;
    f32 fNearest = 1e9f;
    for (const auto& [uGuid, rxActor] : g_xFightActors)
    {
        if (IsPlayersActor(uGuid) || rxActor.fHealth <= 0.0f)
            continue;
        const f32 fDistance = (rxActor.xPosition - xFeet).Magnitude();
        if (fDistance < fNearest)
        {
            fNearest = fDistance;
            uTarget = uGuid;
        }
    }
    if (uTarget == KELTO_GUID_UNREGISTERED)
        return;
    Kelto_Vector_3 xAcross = g_xFightActors[uTarget].xPosition - xFeet;
    xAcross.y = 0.0f;
    const f32 fAcross = xAcross.Magnitude();
    xAcross.Normalise();
    f32 fPitch = -GRENADE_PITCH_MOST; // at its own feet: straight down
    if (!g_bGrenadeAtFeet)
    {
        // From the hand's height h to the floor d away: tan(pitch) = (d - sqrt(d^2 - 4a(a - h))) / 2a
        // with a = g d^2 / 2v^2 (the lower angle; at the edge of its reach when d is beyond it).
        const f32 fDistance = std::max(fAcross - GRENADE_SHORT_OF, 1.0f);
        const f32 fA = GRENADE_GRAVITY * fDistance * fDistance / (2.0f * GRENADE_THROW_SPEED * GRENADE_THROW_SPEED);
        const f32 fRoot = fDistance * fDistance - 4.0f * fA * (fA - GRENADE_HAND_HEIGHT);
        fPitch = std::atan((fDistance - std::sqrt(std::max(fRoot, 0.0f))) / (2.0f * fA));
    }
    fPitch = std::clamp(fPitch, -GRENADE_PITCH_MOST, GRENADE_PITCH_MOST);
    const Kelto_Vector_3 xVelocity =
        (xAcross * std::cos(fPitch) + Kelto_Vector_3(0.0f, -std::sin(fPitch), 0.0f)) * GRENADE_THROW_SPEED;
    const Kelto_Vector_3 xHand = xFeet + Kelto_Vector_3(0.0f, -GRENADE_HAND_HEIGHT, 0.0f);
    u8 aucLaunch[56] = {};
    PutU32(aucLaunch, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
    PutU32(aucLaunch + 4, s_uHeld);
    const f32 afLaunch[12] = {xHand.x,     xHand.y,     xHand.z,     0.0f, 0.0f, 0.0f, 1.0f,
                              xVelocity.x, xVelocity.y, xVelocity.z, 1.0f, GRENADE_FUSE};
    for (u32 i = 0; i < 12; ++i)
        PutF32(aucLaunch + 8 + 4 * i, afLaunch[i]);
    SendToServer(TALMOR_MSGID_LAUNCH_PROJECTILE, aucLaunch, sizeof(aucLaunch), uMine, uMine);
    SendGrenadeUsage(TALMOR_MSGID_ITEM_BEGIN_IDLING, uMine, 0, g_uGrenades);
    Say("grenade %u thrown at soldier %u, %.2f m away\n", (unsigned)s_uHeld, (unsigned)uTarget, (double)fNearest);
    s_eStep = Step::WAITING;
    s_xNext = xNow + std::chrono::seconds(8);
}

// How the client comes to the game: by default as the game client does, a second after the
// lobby says the game has started, retrying a refused attempt; with --at-once at once, once.
struct GameConnectPolicy
{
    bool bAtOnce = false;
    bool bFailed = false;
    float fJoinWaitSeconds = 0.0f;
};
GameConnectPolicy g_xConnectPolicy;

bool ParseGameConnectOption(const std::string& sOption)
{
    if (sOption != "--at-once")
        return false;
    g_xConnectPolicy.bAtOnce = true;
    return true;
}

bool IsTimeToJoinGame()
{
    if (!Kelto_Lobby_System::HasGameStarted() || g_xConnectPolicy.bFailed)
        return false;
    if (g_xConnectPolicy.bAtOnce)
        return true;
    return Kelto_Lobby_System::GetTimeInState() > 1.0f + g_xConnectPolicy.fJoinWaitSeconds;
}

// An attempt that ended before the GUID came: true when the client is to try again.
bool RetryAfterFailedGameJoin()
{
    if (!g_xConnectPolicy.bAtOnce)
        return true;
    Say("game connection failed reason %u\n", (unsigned)Kelto_Network::GetLastDisconnectReason());
    g_xConnectPolicy.bFailed = true;
    return false;
}
// A player who comes back to a lobby whose match is running joins it, as the game client's
// pre-game page asks the lobby to: once, as soon as the lobby says this machine is joining a
// game in progress and may start.
void AskToJoinGameInProgress()
{
    static bool s_bAsked = false;
    if (s_bAsked || Kelto_Lobby_System::GetState() != KELTO_LOBBY_STATE_PRE_GAME ||
        !Kelto_Lobby_System::IsJoiningGameInProgress() || !Kelto_Lobby_System::CanStartGame())
        return;
    s_bAsked = true;
    Say("joining game in progress\n");
    Kelto_Lobby_System::RequestStartGame();
}

// Once this machine had its GUID, the end of its game connection is printed once, with the
// reason the server gave (a removed player is told why) or the transport found.
void NoteGameDisconnection(bool bHadGuid)
{
    static bool s_bNoted = false;
    if (s_bNoted || !bHadGuid || !Kelto_Network::IsNetworkInitialised() || Kelto_Network::IsConnected())
        return;
    s_bNoted = true;
    Say("game connection ended reason %u\n", (unsigned)Kelto_Network::GetLastDisconnectReason());
}

// A lobby that ended for one of these lost its server (it crashed, was killed, quit or stopped
// answering); the others are the server's own answer to this player (a kick, a ban, a refusal).
bool IsServerLoss(s32 iReason)
{
    switch (iReason)
    {
    case KELTO_NDR_UNKNOWN:
    case KELTO_NDR_SERVERQUIT:
    case KELTO_NDR_TIMEOUT:
    case KELTO_NDR_NETWORKING_ERROR:
    case KELTO_NDR_SERVER_RESET:
    case KELTO_NDR_CONNECTION_DROPPED:
    case KELTO_NDR_RELIABLESOCKET_ERROR:
    case KELTO_NDR_MATCHMAKING_SERVERQUIT:
    case KELTO_NDR_UNABLE_TO_FIND_SERVER: return true;
    default: return false;
    }
}

// Gives back what main set up, so that the memory manager finds nothing left at exit.
int EndClient(int iStatus)
{
    Kelto_Entity_System::Shutdown();
    Kelto_Network::Shutdown();
    Kelto_NetLinkManager::ResetForTest();
    // The world systems the client watches, made at its first frame, and the damage types it
    // loads to read damage requests.
    Kelto_Attractor_System::Destroy();
    Kelto_Teleport_System::Shutdown();
    Talmor_MessageCompression::ShutdownDamageTypes();
    Kelto_Blueprint_System::Shutdown();
    Kelto_EntityClass_Registry::Shutdown();
    Kelto_Timers::Shutdown();
    Kelto_CommandConsole::Shutdown();
    Kelto_ClassifiedList_System::Shutdown();
    return iStatus;
}

void PrintUsage(FILE* pxTo, const char* szProgram)
{
    std::fprintf(pxTo,
                 "usage: %s <lobby TCP port> <game UDP port> <seconds> [--address IPV4] [--password TEXT] [--slot N] "
                 "[--logdir DIR] [--fight] [option]... (every option is described at the top of "
                 "tests/tools/talmor_test_client.cpp)\n",
                 szProgram);
}

// What was wrong with the command line, then the usage line; the client ends with status 2.
int RefuseArguments(const char* szProgram, const std::string& sWhy)
{
    std::fprintf(stderr, "%s: %s\n", szProgram, sWhy.c_str());
    PrintUsage(stderr, szProgram);
    return 2;
}

// The whole of the text is one number from lMin to lMax (no word, fraction or trailing sign).
bool ReadWhole(const char* szText, long lMin, long lMax, long& rlValue)
{
    char* pszEnd = nullptr;
    errno = 0;
    const long lValue = std::strtol(szText, &pszEnd, 10);
    if (pszEnd == szText || *pszEnd != 0 || errno != 0 || lValue < lMin || lValue > lMax)
        return false;
    rlValue = lValue;
    return true;
}
bool ReadDecimal(const char* szText, double dMin, double dMax, double& rdValue)
{
    char* pszEnd = nullptr;
    const double dValue = std::strtod(szText, &pszEnd);
    if (pszEnd == szText || *pszEnd != 0 || !(dValue >= dMin && dValue <= dMax))
        return false;
    rdValue = dValue;
    return true;
}
// The whole of the text is one 32-bit word written in the given base (0: decimal or 0x hex).
bool ReadWord(const char* szText, int iBase, bool bNegative, u32& ruValue)
{
    char* pszEnd = nullptr;
    errno = 0;
    const long long llValue = std::strtoll(szText, &pszEnd, iBase);
    if (pszEnd == szText || *pszEnd != 0 || errno != 0 || std::isspace(static_cast<unsigned char>(*szText)) ||
        llValue > 0xFFFFFFFFll || llValue < (bNegative ? -0x80000000ll : 0))
        return false;
    ruValue = static_cast<u32>(llValue);
    return true;
}
// The text is from iMin to iMax finite numbers, each from dMin to dMax, apart by commas.
bool ReadNumbers(const char* szText, size_t uMin, size_t uMax, double dMin, double dMax, std::vector<double>& radValues)
{
    radValues.clear();
    std::string sText = szText;
    for (size_t uFrom = 0;;)
    {
        const size_t uComma = sText.find(',', uFrom);
        double dValue = 0.0;
        const std::string sOne = sText.substr(uFrom, uComma == std::string::npos ? std::string::npos : uComma - uFrom);
        if (sOne.empty() || std::isspace(static_cast<unsigned char>(sOne[0])) ||
            !ReadDecimal(sOne.c_str(), dMin, dMax, dValue) || !std::isfinite(dValue))
            return false;
        radValues.push_back(dValue);
        if (uComma == std::string::npos)
            break;
        uFrom = uComma + 1;
    }
    return radValues.size() >= uMin && radValues.size() <= uMax;
}

} // namespace

int main(int iArgc, char** pszArgv)
{
    for (int i = 1; i < iArgc; ++i)
        if (std::strcmp(pszArgv[i], "--help") == 0 || std::strcmp(pszArgv[i], "-h") == 0)
        {
            PrintUsage(stdout, pszArgv[0]);
            return 0;
        }
    if (iArgc < 4)
        return RefuseArguments(pszArgv[0], "the lobby TCP port, the game UDP port and the seconds to run are needed");
    long lLobbyPort = 0;
    long lGamePort = 0;
    long lSeconds = 0;
    if (!ReadWhole(pszArgv[1], 1, 65535, lLobbyPort))
        return RefuseArguments(pszArgv[0], std::string("bad lobby TCP port \"") + pszArgv[1] +
                                               "\" (a whole number from 1 to 65535)");
    if (!ReadWhole(pszArgv[2], 1, 65535, lGamePort))
        return RefuseArguments(pszArgv[0], std::string("bad game UDP port \"") + pszArgv[2] +
                                               "\" (a whole number from 1 to 65535)");
    if (!ReadWhole(pszArgv[3], 1, 1000000, lSeconds))
        return RefuseArguments(pszArgv[0], std::string("bad seconds \"") + pszArgv[3] +
                                               "\" (a whole number of seconds from 1 to 1000000)");
    const u16 usLobbyPort = static_cast<u16>(lLobbyPort);
    const u16 usGamePort = static_cast<u16>(lGamePort);
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(lSeconds);
    // The first bad option's reason: the options are all read, then the client refuses to start.
    std::string sBadArgument;
    const auto Whole = [&](const std::string& sOption, const char* szValue, long lMin, long lMax) {
        long lValue = 0;
        if (!ReadWhole(szValue, lMin, lMax, lValue) && sBadArgument.empty())
            sBadArgument = "bad value \"" + std::string(szValue) + "\" for " + sOption + " (a whole number from " +
                           std::to_string(lMin) + " to " + std::to_string(lMax) + ")";
        return static_cast<int>(lValue);
    };
    const auto Decimal = [&](const std::string& sOption, const char* szValue, double dMax) {
        double dValue = 0.0;
        if (!ReadDecimal(szValue, 0.0, dMax, dValue) && sBadArgument.empty())
            sBadArgument = "bad value \"" + std::string(szValue) + "\" for " + sOption + " (a number of seconds from 0 to " +
                           std::to_string(static_cast<long>(dMax)) + ")";
        return dValue;
    };
    const auto Refuse = [&](const std::string& sOption, const char* szValue, const char* szForm) {
        if (sBadArgument.empty())
            sBadArgument = "bad value \"" + std::string(szValue) + "\" for " + sOption + " (" + szForm + ")";
    };
    const auto Hash = [&](const std::string& sOption, const char* szValue) {
        u32 uValue = 0;
        if (!ReadWord(szValue, 16, false, uValue))
            Refuse(sOption, szValue, "a hash in hex, up to eight digits");
        return uValue;
    };
    std::vector<double> adNumbers;
    const auto Numbers = [&](const std::string& sOption, const char* szValue, size_t uMin, size_t uMax, double dMin,
                             const char* szForm) {
        if (!ReadNumbers(szValue, uMin, uMax, dMin, 1.0e6, adNumbers))
        {
            Refuse(sOption, szValue, szForm);
            adNumbers.assign(uMax, 0.0);
        }
        return adNumbers;
    };
    std::u16string sChat;
    int iHoldSeconds = 0;
    bool bLeaveLobby = false;
    bool bNextMatch = false; // --next-match
    int iQuitAfterSeconds = -1; // --quit-after
    std::u16string sPassword;
    bool bForge = false;
    // Each action and the class whose changed record it waits for (-1: none, GATED: a gate line).
    const int GATED = -2;
    std::vector<std::pair<u32, int>> axActions;
    u64 uChangedAtLastAction = 0;
    std::string sActionGate;
    u32 uGatedSent = 0;
    const auto GateLines = [&sActionGate] {
        u32 uLines = 0;
        if (FILE* pxGate = std::fopen(sActionGate.c_str(), "r"))
        {
            for (int c = std::fgetc(pxGate); c != EOF; c = std::fgetc(pxGate))
                uLines += c == '\n' ? 1u : 0u;
            std::fclose(pxGate);
        }
        return uLines;
    };
    std::vector<std::string> asSends;
    std::vector<std::string> asLateSends;
    std::vector<std::pair<int, std::string>> axTimedSends; // milliseconds after the --send messages went
    std::vector<std::string> asGatedSends;
    std::vector<std::string> asEndSends;
    std::vector<std::string> asStepSends;
    size_t uStepsSent = 0;
    struct Burst
    {
        std::string sSpec;
        u32 uCount;
        u32 uRate;
        u32 uSent;
    };
    std::vector<Burst> axBursts;
    std::chrono::steady_clock::time_point xSendsWent;
    bool bSendsWent = false;
    bool bSendOnStart = false;
    bool bSendOnActor = false;
    bool bStartSeen = false;
    std::chrono::steady_clock::time_point xStartSeen;
    int iActionWaitSeconds = 0;
    int iActionGapMilliseconds = 300;
    int iSlot = 0;
    std::vector<u32> auLoadout;
    // Client entities recorded from the start of the game, so that what the server relays to
    // a level entity's client half (which this machine does not load) is printed.
    std::vector<u32> auWatched;
    bool bProjectiles = false;
    for (int i = 4; i < iArgc; ++i)
    {
        const std::string sOption = pszArgv[i];
        if (sOption == "--logdir" && i + 1 < iArgc)
            ++i;
        else if (sOption == "--chat" && i + 1 < iArgc)
        {
            ++i;
            sChat.assign(pszArgv[i], pszArgv[i] + std::strlen(pszArgv[i]));
        }
        else if (sOption == "--hold" && i + 1 < iArgc)
            iHoldSeconds = Whole(sOption, pszArgv[++i], 0, 1000000);
        else if (sOption == "--quit-after" && i + 1 < iArgc)
            iQuitAfterSeconds = Whole(sOption, pszArgv[++i], 0, 1000000);
        else if (sOption == "--next-match")
            bNextMatch = true;
        else if (sOption == "--leave-lobby")
            bLeaveLobby = true;
        else if (sOption == "--password" && i + 1 < iArgc)
            sPassword = Widen(pszArgv[++i]);
        else if (sOption == "--forge")
            bForge = true;
        else if (sOption == "--send" && i + 1 < iArgc)
            asSends.push_back(pszArgv[++i]);
        else if (sOption == "--burst" && i + 1 < iArgc)
        {
            const char* szBurst = pszArgv[++i];
            unsigned uCount = 0;
            unsigned uRate = 0;
            int iSpecAt = 0;
            if (std::sscanf(szBurst, "%u:%u:%n", &uCount, &uRate, &iSpecAt) < 2 || iSpecAt == 0 || uRate == 0 ||
                !std::isdigit(static_cast<unsigned char>(szBurst[0])) || szBurst[iSpecAt] == 0)
                Refuse(sOption, szBurst, "COUNT:RATE:SPEC, a rate of 1 or more");
            axBursts.push_back({szBurst + iSpecAt, uCount, uRate, 0});
        }
        else if (sOption == "--send-late" && i + 1 < iArgc)
            asLateSends.push_back(pszArgv[++i]);
        else if (sOption == "--send-on-end" && i + 1 < iArgc)
            asEndSends.push_back(pszArgv[++i]);
        else if (sOption == "--send-after" && i + 2 < iArgc)
        {
            const int iMilliseconds = static_cast<int>(Decimal(sOption, pszArgv[++i], 1000000.0) * 1000.0);
            axTimedSends.push_back({iMilliseconds, pszArgv[++i]});
        }
        else if (sOption == "--gated-send" && i + 1 < iArgc)
            asGatedSends.push_back(pszArgv[++i]);
        else if (sOption == "--send-step" && i + 1 < iArgc)
            asStepSends.push_back(pszArgv[++i]);
        else if (sOption == "--send-on-start")
            bSendOnStart = true;
        else if (sOption == "--send-on-actor")
            bSendOnActor = true;
        else if (sOption == "--action" && i + 1 < iArgc)
        {
            const u32 uHash = Hash(sOption, pszArgv[++i]);
            axActions.push_back({uHash, -1});
        }
        else if (sOption == "--action-on-change" && i + 1 < iArgc)
        {
            const char* szPaced = pszArgv[++i];
            unsigned uClass = 0;
            int iHashAt = 0;
            u32 uHash = 0;
            if (std::sscanf(szPaced, "%u:%n", &uClass, &iHashAt) < 1 || iHashAt == 0 || uClass > 0xFFFF ||
                !std::isdigit(static_cast<unsigned char>(szPaced[0])) || !ReadWord(szPaced + iHashAt, 16, false, uHash))
                Refuse(sOption, szPaced, "CLASS:HASH, a class from 0 to 65535 and a hash in hex");
            axActions.push_back({uHash, (int)uClass});
            g_xChangedRecords.emplace(static_cast<u16>(uClass), 0);
        }
        else if (sOption == "--gated-action" && i + 1 < iArgc)
        {
            const u32 uHash = Hash(sOption, pszArgv[++i]);
            axActions.push_back({uHash, GATED});
        }
        else if (sOption == "--action-gate" && i + 1 < iArgc)
            sActionGate = pszArgv[++i];
        else if (sOption == "--action-wait" && i + 1 < iArgc)
            iActionWaitSeconds = Whole(sOption, pszArgv[++i], 0, 1000000);
        else if (sOption == "--action-gap" && i + 1 < iArgc)
            iActionGapMilliseconds = (int)(Decimal(sOption, pszArgv[++i], 1000.0) * 1000.0);
        else if (sOption == "--slot" && i + 1 < iArgc)
            iSlot = Whole(sOption, pszArgv[++i], 0, 255);
        else if (sOption == "--port" && i + 1 < iArgc)
            g_usFixedPort = static_cast<u16>(Whole(sOption, pszArgv[++i], 1, 65535));
        else if (sOption == "--received" && i + 1 < iArgc)
            g_ausReceivedIDs.push_back(static_cast<u16>(Whole(sOption, pszArgv[++i], 0, 65535)));
        else if (sOption == "--watch" && i + 1 < iArgc)
        {
            u32 uGuid = 0;
            if (!ReadWord(pszArgv[++i], 10, false, uGuid))
                Refuse(sOption, pszArgv[i], "a GUID, a whole number from 0 to 4294967295");
            auWatched.push_back(uGuid);
        }
        else if (sOption == "--loadout" && i + 1 < iArgc)
        {
            const std::string sWords = pszArgv[++i];
            bool bGood = true;
            for (size_t uFrom = 0; bGood;)
            {
                const size_t uComma = sWords.find(',', uFrom);
                u32 uWord = 0;
                bGood = ReadWord(sWords.substr(uFrom, uComma == std::string::npos ? std::string::npos : uComma - uFrom).c_str(),
                                 0, true, uWord);
                auLoadout.push_back(uWord);
                if (uComma == std::string::npos)
                    break;
                uFrom = uComma + 1;
            }
            if (!bGood)
                Refuse(sOption, pszArgv[i], "words apart by commas, each decimal or 0x hex");
        }
        else if (sOption == "--join-wait" && i + 1 < iArgc)
            g_xConnectPolicy.fJoinWaitSeconds = static_cast<float>(Decimal(sOption, pszArgv[++i], 1000000.0));
        else if (sOption == "--projectiles")
            bProjectiles = true;
        else if (sOption == "--synced")
            g_bSyncedTimes = true;
        else if (sOption == "--sent-times")
            g_bSentTimes = true;
        else if (sOption == "--hits")
            g_bHits = true;
        else if (sOption == "--fight")
            g_bFight = true;
        else if (sOption == "--grenade" && i + 1 < iArgc)
        {
            g_bGrenade = true;
            const std::vector<double> adGrenade =
                Numbers(sOption, pszArgv[++i], 1, 2, 0.0, "N[,S], N grenades from 1 to 100, S seconds of 0 or more");
            if (adGrenade[0] < 1.0 || adGrenade[0] > 100.0 || adGrenade[0] != std::floor(adGrenade[0]))
                Refuse(sOption, pszArgv[i], "N[,S], N grenades from 1 to 100, S seconds of 0 or more");
            g_uGrenades = static_cast<u32>(adGrenade[0]);
            g_fGrenadesAfter = adGrenade.size() > 1 ? static_cast<f32>(adGrenade[1]) : 0.0f;
        }
        else if (sOption == "--shot")
            g_bShot = true;
        else if (sOption == "--wound")
            g_bFight = g_bWound = true;
        else if (sOption == "--reload-shots")
            g_bFight = g_bReloadShots = true;
        else if (sOption == "--head")
            g_bFight = g_bWound = g_bHead = true;
        else if (sOption == "--zone-wound")
            g_bFight = g_bWound = g_bZoneWound = true;
        else if (sOption == "--spare")
            g_bFight = g_bSpare = true;
        else if (sOption == "--cut")
            g_bFight = g_bSpare = g_bCut = true;
        else if (sOption == "--grenade-at-feet")
            g_bGrenadeAtFeet = true;
        else if (sOption == "--revive" && i + 1 < iArgc)
        {
            const std::vector<double> adAt = Numbers(sOption, pszArgv[++i], 2, 2, -1.0e6, "X,Z, two numbers");
            g_fReviveX = static_cast<f32>(adAt[0]);
            g_fReviveZ = static_cast<f32>(adAt[1]);
            g_bRevive = true;
        }
        else if (sOption == "--sprint" && i + 1 < iArgc)
        {
            const char* szForm = "V[,L], a speed and a length above 0";
            const std::vector<double> adSprint = Numbers(sOption, pszArgv[++i], 1, 2, 0.0, szForm);
            if (adSprint[0] <= 0.0 || (adSprint.size() > 1 && adSprint[1] <= 0.0))
                Refuse(sOption, pszArgv[i], szForm);
            g_fSprintSpeed = static_cast<f32>(adSprint[0]);
            if (adSprint.size() > 1)
                g_fSprintLength = static_cast<f32>(adSprint[1]);
            g_bSprint = true;
        }
        else if (sOption == "--flank" && i + 1 < iArgc)
        {
            const std::vector<double> adAt = Numbers(sOption, pszArgv[++i], 2, 2, -1.0e6, "X,Z, two numbers");
            g_fFlankX = static_cast<f32>(adAt[0]);
            g_fFlankZ = static_cast<f32>(adAt[1]);
            g_bFight = true;
            g_bFlank = true;
        }
        else if (sOption == "--address" && i + 1 < iArgc)
        {
            in_addr xAddress{};
            if (inet_pton(AF_INET, pszArgv[++i], &xAddress) != 1 || xAddress.s_addr == htonl(INADDR_ANY) ||
                xAddress.s_addr == htonl(INADDR_BROADCAST) || IN_MULTICAST(ntohl(xAddress.s_addr)))
                Refuse(sOption, pszArgv[i], "the server's IPv4 address, four numbers apart by dots");
            g_uServerAddress = xAddress.s_addr;
            g_sServerAddress = pszArgv[i];
        }
        else if (!ParseGameConnectOption(sOption) && sBadArgument.empty())
            sBadArgument = "unknown option \"" + sOption + "\", or one without its value";
    }
    if (!sBadArgument.empty())
        return RefuseArguments(pszArgv[0], sBadArgument);
    // Chosen before anything logs: every log write after it lands there.
    std::string sLogDirectory = "talmor_test_client_logs_" + std::to_string(getpid());
    for (int i = 4; i + 1 < iArgc; ++i)
        if (std::string(pszArgv[i]) == "--logdir")
            sLogDirectory = pszArgv[i + 1];
    Kelto_LogFile_SetDirectory(sLogDirectory.c_str(), false);
    char szLogReason[256] = {};
    if (!Kelto_LogFile_PrepareDirectory(szLogReason, sizeof(szLogReason)))
    {
        std::fprintf(stderr, "cannot write the log directory \"%s\": %s\n", sLogDirectory.c_str(), szLogReason);
        return 2;
    }

    Kelto_Platform_RecordMainThread();
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Kelto_ClassifiedList_System::Initialise();
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    Kelto_Timers::Reset();
    Platform_Network_InstallHooks(nullptr);
    Kelto_Network::SetReceivedMessageObserver(&ObserveReceived);
    Kelto_Entity_System::Initialise();
    Kelto_NetTransport_System::RegisterConsoleItems();
    // A server on this machine's loopback is reached from it, so nothing the client sends leaves the
    // machine; one on another address is reached from whichever address routes to it.
    if ((ntohl(g_uServerAddress) >> 24) == 127)
        Kelto_PCCLI_IPCommand(u"127.0.0.1", false, false);
    // Every description the server packs must be known here: a package's bit stream carries no
    // lengths, so an unreadable record loses every record after it in that package.
    Kelto_EntityClass_Registry::RegisterServerClass(PLAYER_INFO_CLASS, "player info record", nullptr,
                                                    &Talmor_Msg_PlayerInfo_ClientUpdate::RegisterFields);
    // A player info is made from its create message alone, as the game's client makes it: its
    // create carries the player's name, team and slot, which an update does not. An update that
    // overtakes the create (a loaded server serves a joining machine's creates over several
    // frames) makes the engine ask for the create instead.
    Kelto_EntityClass_Registry::RegisterClientClass(PLAYER_INFO_CLASS, "recorded player info", nullptr,
                                                    &CreateRecorded, nullptr);
    // Players' actors are recorded too; their state records are read with the server's description.
    Kelto_EntityClass_Registry::RegisterServerClass(ACTOR_CLASS, "actor record", nullptr,
                                                    &Talmor_Msg_Actor_ClientUpdate::RegisterUpdateMessage);
    Kelto_EntityClass_Registry::RegisterClientClass(ACTOR_CLASS, "recorded actor", &CreateRecorded, &CreateRecorded,
                                                    nullptr);
    // So are the level's physical objects (class 2, without a record of its own) and physics objects (class 7).
    Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_PhysicsObject, "physics object record", nullptr,
                                                    &Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage);
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_PhysicsObject, "recorded physics object",
                                                    &CreateRecorded, &CreateRecorded, nullptr);
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_PhysicalObject, "recorded physical object",
                                                    &CreateRecorded, &CreateRecorded, nullptr);
    // And the players' and the level's traps.
    Kelto_EntityClass_Registry::RegisterClientClass(TRAP_CLASS, "recorded trap", &CreateRecorded, &CreateRecorded, nullptr);
    // And the level's containers, made from their create messages; the engine registers their state records.
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_Container, "recorded container", &CreateRecorded,
                                                    &CreateRecorded, nullptr);
    // And the level's objectives, whose state records are read with the server's description.
    Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_Objective, "objective record", nullptr,
                                                    &Kelto_ServerEntity_Objective::RegisterNetMsg);
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_Objective, "recorded objective", &CreateRecorded,
                                                    &CreateRecorded, nullptr);
    // And the level's dynamic lights, made from their create messages, whose records are read
    // with the server's description.
    Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_DynamicLight, "dynamic light record", nullptr,
                                                    &Kelto_ServerEntity_DynamicLight::RegisterNetMsg);
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_DynamicLight, "recorded dynamic light", nullptr,
                                                    &CreateRecorded, nullptr);
    // And the level's wind, whose velocity records are read with the server's description, and its
    // ammunition and objective markers, made from their create messages.
    Kelto_EntityClass_Registry::RegisterServerClass(TALMOR_ENTITYCLASS_AFFECTOR_WIND, "wind record", nullptr,
                                                    &Talmor_Msg_Wind_ClientUpdate::RegisterFields);
    Kelto_EntityClass_Registry::RegisterClientClass(TALMOR_ENTITYCLASS_AFFECTOR_WIND, "recorded wind", nullptr,
                                                    &CreateRecorded, nullptr);
    Kelto_EntityClass_Registry::RegisterClientClass(TALMOR_ENTITYCLASS_AMMOMARKER, "recorded ammo marker", nullptr,
                                                    &CreateRecorded, nullptr);
    Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_ObjectiveMarker, "recorded objective marker",
                                                    nullptr, &CreateRecorded, nullptr);
    // And the level's tank, made from its create message, whose records are read with the server's description.
    Kelto_EntityClass_Registry::RegisterServerClass(TALMOR_ENTITYCLASS_TANK, "tank record", nullptr,
                                                    &Talmor_Msg_Tank_ClientUpdate::Register);
    Kelto_EntityClass_Registry::RegisterClientClass(TALMOR_ENTITYCLASS_TANK, "recorded tank", nullptr, &CreateRecorded,
                                                    nullptr);
    // The level's truck likewise.
    Kelto_EntityClass_Registry::RegisterServerClass(TALMOR_ENTITYCLASS_TRUCK, "truck record", nullptr,
                                                    &Talmor_Msg_Truck_ClientUpdate::Register);
    Kelto_EntityClass_Registry::RegisterClientClass(TALMOR_ENTITYCLASS_TRUCK, "recorded truck", nullptr, &CreateRecorded,
                                                    nullptr);
    // And the level's armoured car.
    Kelto_EntityClass_Registry::RegisterServerClass(TALMOR_ENTITYCLASS_ARMOUREDCAR, "armoured car record", nullptr,
                                                    &Talmor_Msg_ArmouredCar_ClientUpdate::Register);
    Kelto_EntityClass_Registry::RegisterClientClass(TALMOR_ENTITYCLASS_ARMOUREDCAR, "recorded armoured car", nullptr,
                                                    &CreateRecorded, nullptr);
    if (bProjectiles)
    {
        // A generic projectile's mirror is made from its first update, whose description the
        // game registers without a server class; a pickup's comes with its create message.
        Kelto_EntityClass_Registry::RegisterClientClass(TALMOR_ENTITYCLASS_GENERICPROJECTILE, "recorded projectile",
                                                        &CreateRecorded, &CreateRecorded, nullptr);
        Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_PickupObject, "pickup record", nullptr,
                                                        &Talmor_PickupClientUpdate::RegisterNetMsg);
        Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_PickupObject, "recorded pickup",
                                                        &CreateRecorded, &CreateRecorded, nullptr);
    }
    Kelto_Lobby_System::RegisterConsoleCommands();
    ClaimUDPPort();
    if (!Kelto_NetLinkManager::Connect(KELTO_NETLINK_LAN))
    {
        Say("link failed\n");
        return EndClient(1);
    }
    while (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL) && std::chrono::steady_clock::now() < xEnd)
        Frame();
    if (!Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL))
    {
        Say("join failed: the network link was not up within the %ld s\n", lSeconds);
        return EndClient(1);
    }

    Kelto_Lobby_System::SetPassword(sPassword.c_str());
    // As the game's lobby page does: a game over is followed by the lobby, not by its end.
    Kelto_Lobby_System::SetReturnToLobbyAfterGame(true);
    // The game reads the player slot from the first byte of a member's project data.
    u8 aucProjectData[16] = {};
    aucProjectData[0] = static_cast<u8>(iSlot);
    Kelto_Lobby_System::SetLocalProjectClientData(aucProjectData);
    Kelto_Lobby_System::SetNumSearchResults(1);
    Kelto_Lobby_SearchResult* pxResult = Kelto_Lobby_System::GetWritableSearchResult(0);
    if (!pxResult)
    {
        Say("join failed: the lobby system has no room for the server's address\n");
        return EndClient(1);
    }
    *pxResult = Kelto_Lobby_SearchResult();
    pxResult->xAddress = Kelto_NetAddress(g_uServerAddress);
    pxResult->usPort = usLobbyPort;
    pxResult->uMaxPlayers = 2;
    if (!Kelto_Lobby_System::JoinLobby(0, false))
    {
        Say("join refused\n");
        return EndClient(1);
    }

    // --next-match: each match is played as the first: its --send messages and its shot go again,
    // to that match's actor.
    const std::vector<std::string> asSendsEachMatch = asSends;
    const bool bShotEachMatch = g_bShot;
    u32 uLastLobbyState = 0xFFFFFFFFu;
    // A client that never reached the lobby failed its join: it ends with the reason, status 1.
    bool bReachedLobby = false;
    int iStatus = 0;
    bool bNetworkStarted = false;
    bool bLoadoutSent = false;
    bool bPlayerConnectedSent = false;
    bool bChatSent = false;
    bool bLobbyLeft = false;
    RecordedPlayer* pxPlayer = nullptr;
    // Leaves the game as the game client does: its player and entities go, the game network shuts
    // down and the lobby ends the game, a completed one or one given up.
    auto LeaveGame = [&](bool bCompleted) {
        if (pxPlayer)
        {
            pxPlayer->PreDestructionShutdown();
            delete pxPlayer;
            pxPlayer = nullptr;
        }
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        // The next match makes its own actors, and may give this player another GUID.
        g_axActors.clear();
        Kelto_Network::Shutdown();
        Kelto_Lobby_System::CompletedGame(bCompleted);
        Kelto_Lobby_System::EndGame();
        bNetworkStarted = false;
        bLoadoutSent = false;
        bPlayerConnectedSent = false;
        g_xProgress = Progress();
    };
    auto xRetryAt = std::chrono::steady_clock::now();
    auto xNextSessionAsk = std::chrono::steady_clock::now();
    size_t uActionsSent = 0;
    auto xNextAction = std::chrono::steady_clock::now();
    bool bActionClockStarted = false;
    while (std::chrono::steady_clock::now() < xEnd)
    {
        Frame();
        const auto xNow = std::chrono::steady_clock::now();
        const u32 uLobbyState = Kelto_Lobby_System::GetState();
        if (uLobbyState != uLastLobbyState)
        {
            Say("lobby state %s\n", Kelto_Lobby_System::GetStateName(nullptr));
            if (uLobbyState == KELTO_LOBBY_STATE_PRE_GAME && Kelto_Lobby_System::GetLocalPlayer())
                Say("lobby name %s\n", Narrow(Kelto_Lobby_System::GetLocalPlayer()->GetName()).c_str());
            uLastLobbyState = uLobbyState;
        }
        bReachedLobby = bReachedLobby || uLobbyState == KELTO_LOBBY_STATE_PRE_GAME;
        if (!bReachedLobby && uLobbyState == KELTO_LOBBY_STATE_INVALID &&
            Kelto_Lobby_System::GetErrorCode() != KELTO_NDR_NOTDISCONNECTED)
        {
            Say("join failed: %s\n", Kelto_Network::GetNDRName(static_cast<u32>(Kelto_Lobby_System::GetErrorCode())));
            iStatus = 1;
            break;
        }
        AskToJoinGameInProgress();
        NoteGameDisconnection(bLoadoutSent);
        // A check whose server went away failed, whatever it had seen before. A game connection
        // that still brings messages is let end first, so that how it ended is printed too; so is one
        // not yet told this player is connected, whose server may send nothing till then.
        const bool bGameQuiet = bPlayerConnectedSent && xNow - g_xLastReceived > std::chrono::seconds(3);
        if (bReachedLobby && !bLobbyLeft && IsServerLoss(Kelto_Lobby_System::GetErrorCode()) &&
            (!Kelto_Network::IsNetworkInitialised() ||
             !(Kelto_Network::IsConnected() || Kelto_Network::IsConnecting()) || bGameQuiet))
        {
            Say("server lost: its lobby connection ended with %s\n",
                Kelto_Network::GetNDRName(static_cast<u32>(Kelto_Lobby_System::GetErrorCode())));
            iStatus = 1;
            break;
        }
        // A server that stopped answering mid-game: this side keeps no time-out of its own, and past
        // the server's 20 s a connection this quiet is one the server has given up as well.
        if (bPlayerConnectedSent && Kelto_Network::IsConnected() && xNow - g_xLastReceived > std::chrono::seconds(30))
        {
            Say("server lost: no game message came for 30 s\n");
            iStatus = 1;
            break;
        }
        // A server that stopped answering (stopped, frozen) while its TCP connection stays up, in
        // whatever this client waits for: the lobby, a match's start or end, the next map. Its
        // lobby connection carries at least a keep-alive every 5 s, and its frames (so its
        // keep-alives) go on while it loads or ends a level, so six missed ones are no honest wait.
        u32 uLobbySilentMSecs = 0;
        if (bReachedLobby && Kelto_Lobby_System::GetHostConnectionSilence(uLobbySilentMSecs) &&
            uLobbySilentMSecs > kuLobbySilenceLimitMSecs)
        {
            Say("server lost: its lobby connection was silent for %u s\n", uLobbySilentMSecs / 1000);
            iStatus = 1;
            break;
        }
        // A game its host gave up before the match started (a level it refused): as the game
        // client does, this one leaves that game, its lobby goes back to "Pre Game", and it joins
        // the next match as it joined this one.
        if (bNetworkStarted && !g_xProgress.bStartMatch && uLobbyState == KELTO_LOBBY_STATE_PLAYING_GAME &&
            (Kelto_Lobby_System::GetGameState() == KELTO_LOBBY_GAMESTATE_ENDING ||
             Kelto_Lobby_System::GetGameState() == KELTO_LOBBY_GAMESTATE_INVALID))
        {
            Say("game given up by its host before the match started\n");
            LeaveGame(false);
            Kelto_Lobby_System::LeavePostGameState(false);
            continue;
        }
        if (uLobbyState == KELTO_LOBBY_STATE_INITIALISING_GAME && !Kelto_Lobby_System::IsGameAddressReady() &&
            xNow >= xNextSessionAsk)
        {
            AskGamePortForSession(usGamePort);
            xNextSessionAsk = xNow + std::chrono::milliseconds(250);
        }
        // The game network comes up as the game client's would: a second after the lobby
        // says the game has started; a refused or lost attempt before the GUID is retried
        // (unless --at-once was given).
        if (!bNetworkStarted && !g_xProgress.bEndLevel && IsTimeToJoinGame() && xNow >= xRetryAt)
        {
            bNetworkStarted = StartGameNetwork(usGamePort);
            Say("game network %s\n", bNetworkStarted ? "started" : "failed");
            xRetryAt = xNow + std::chrono::milliseconds(500);
        }
        if (bNetworkStarted && !bLoadoutSent && !Kelto_Network::IsConnected() && !Kelto_Network::IsConnecting())
        {
            const bool bRetry = RetryAfterFailedGameJoin();
            Kelto_Network::Shutdown();
            bNetworkStarted = false;
            if (!bRetry)
            {
                iStatus = 1;
                break;
            }
            continue;
        }
        // Nothing asks a client to wait: it confirms its loadout the moment it has its GUID.
        if (bNetworkStarted && !bLoadoutSent && !Kelto_Network::IsWaitingForClientGuid())
        {
            const u32 uGuid = Kelto_Network::GetInitialClientGuid();
            Say("guid %u\n", (unsigned)uGuid);
            Kelto_Network::StartGame();
            pxPlayer = new RecordedPlayer(uGuid);
            // A watched GUID's half only records what comes for it; every entity needs a class.
            for (u32 uWatched : auWatched)
                new RecordedClientEntity(KeltoEntityClass_PhysicalObject, uWatched);
            // The player's GUID, six selections, no items and the word the server skips, or what --loadout gave.
            std::vector<u8> aucLoadout(4 * (1 + (auLoadout.empty() ? 8 : auLoadout.size())), 0);
            PutU32(aucLoadout.data(), uGuid);
            for (size_t u = 0; u < auLoadout.size(); ++u)
                PutU32(aucLoadout.data() + 4 * (u + 1), auLoadout[u]);
            SendToServer(TALMOR_MSGID_LOADOUT_CONFIRM, aucLoadout.data(), (u32)aucLoadout.size());
            Say("loadout sent\n");
            bLoadoutSent = true;
            if (bForge)
            {
                u8 aucRecord[16] = {};
                PutU32(aucRecord + 8, 5);
                SendToServer(TALMOR_MSGID_END_LEVEL, aucRecord, sizeof(aucRecord));
                PutU32(aucRecord + 8, 0);
                for (int i = 0; i < 200; ++i)
                    SendToServer(TALMOR_MSGID_FORCE_STATE, aucRecord, sizeof(aucRecord));
                Say("forged\n");
            }
        }
        // Its create messages have come once none has arrived for half a second.
        const bool bCreated = bLoadoutSent && g_xProgress.bCreatesSeen &&
                              xNow - g_xProgress.xLastCreate > std::chrono::milliseconds(500);
        if (HasPlayBegun(xNow) && !bStartSeen)
        {
            bStartSeen = true;
            xStartSeen = xNow;
        }
        const bool bSendNow = (!bSendOnStart || (bStartSeen && xNow - xStartSeen > std::chrono::seconds(1))) &&
                              (!bSendOnActor || FindActor(true) != KELTO_GUID_UNREGISTERED);
        if (bCreated && bSendNow && !bSendsWent && asSends.empty() && !axBursts.empty())
        {
            bSendsWent = true;
            xSendsWent = xNow;
        }
        if (bSendsWent)
        {
            static std::chrono::steady_clock::time_point s_xBurstStart;
            for (Burst& rx : axBursts)
            {
                if (rx.uSent == rx.uCount)
                    continue;
                if (rx.uSent == 0)
                {
                    s_xBurstStart = xNow;
                    Say("burst %s started\n", rx.sSpec.c_str());
                }
                const u64 uElapsedMs =
                    (u64)std::chrono::duration_cast<std::chrono::milliseconds>(xNow - s_xBurstStart).count();
                const u64 uDue = std::min<u64>(rx.uCount, uElapsedMs * rx.uRate / 1000 + 1);
                bool bGood = true;
                g_bQuiet = true;
                // At most a fiftieth of a second's messages a frame: what a stalled frame owes is
                // not sent in one go.
                u64 uThisFrame = std::max<u64>(1, rx.uRate / 50);
                while (rx.uSent < uDue && bGood && uThisFrame > 0 && ServerCanTakeMore())
                {
                    --uThisFrame;
                    bGood = SendOneMessage(rx.sSpec);
                    ++rx.uSent;
                }
                g_bQuiet = false;
                if (!bGood)
                {
                    Say("bad --burst %s\n", rx.sSpec.c_str());
                    rx.uSent = rx.uCount;
                }
                else if (rx.uSent == rx.uCount)
                    Say("burst %s sent %u\n", rx.sSpec.c_str(), (unsigned)rx.uSent);
                break;
            }
        }
        if (bCreated && bSendNow && !asSends.empty())
        {
            for (const std::string& sSpec : asSends)
                if (!SendRepeated(sSpec))
                    Say("bad --send %s\n", sSpec.c_str());
            asSends.clear();
            bSendsWent = true;
            xSendsWent = xNow;
        }
        if (bSendsWent && uStepsSent < asStepSends.size() &&
            xNow - xSendsWent > std::chrono::seconds(static_cast<long long>(uStepsSent + 1)))
        {
            if (!SendRepeated(asStepSends[uStepsSent]))
                Say("bad --send-step %s\n", asStepSends[uStepsSent].c_str());
            ++uStepsSent;
        }
        if (bSendsWent && !asLateSends.empty() && xNow - xSendsWent > std::chrono::seconds(2))
        {
            for (const std::string& sSpec : asLateSends)
                if (!SendRepeated(sSpec))
                    Say("bad --send-late %s\n", sSpec.c_str());
            asLateSends.clear();
        }
        if (g_xProgress.bEndLevel && !asEndSends.empty())
        {
            for (const std::string& sSpec : asEndSends)
                if (!SendOneMessage(sSpec))
                    Say("bad --send-on-end %s\n", sSpec.c_str());
            asEndSends.clear();
        }
        for (auto it = axTimedSends.begin(); bSendsWent && it != axTimedSends.end();)
        {
            if (xNow - xSendsWent <= std::chrono::milliseconds(it->first))
            {
                ++it;
                continue;
            }
            if (!SendOneMessage(it->second))
                Say("bad --send-after %s\n", it->second.c_str());
            it = axTimedSends.erase(it);
        }
        while (bSendsWent && !asGatedSends.empty() && GateLines() > uGatedSent)
        {
            ++uGatedSent;
            if (!SendOneMessage(asGatedSends.front()))
                Say("bad --gated-send %s\n", asGatedSends.front().c_str());
            asGatedSends.erase(asGatedSends.begin());
        }
        if (bCreated && !bChatSent && !sChat.empty())
        {
            f32 fWait = 0.0f;
            bChatSent = Kelto_Chat::SendText(sChat.c_str(), fWait);
            if (bChatSent)
                Say("chat sent\n");
        }
        if (HasPlayBegun(xNow) && !bActionClockStarted)
        {
            xNextAction = xNow + std::chrono::seconds(iActionWaitSeconds);
            bActionClockStarted = true;
        }
        if (bActionClockStarted && uActionsSent < axActions.size() && xNow >= xNextAction &&
            (axActions[uActionsSent].second == -1 ||
             (axActions[uActionsSent].second == GATED && GateLines() > uGatedSent) ||
             (axActions[uActionsSent].second >= 0 &&
              g_xChangedRecords[(u16)axActions[uActionsSent].second] > uChangedAtLastAction)))
        {
            uGatedSent += axActions[uActionsSent].second == GATED ? 1u : 0u;
            Kelto_ServerEntity_ActionTrigger::TriggerAction(axActions[uActionsSent].first);
            Say("action %08x sent\n", (unsigned)axActions[uActionsSent].first);
            ++uActionsSent;
            if (uActionsSent < axActions.size() && axActions[uActionsSent].second >= 0)
                uChangedAtLastAction = g_xChangedRecords[(u16)axActions[uActionsSent].second];
            xNextAction = xNow + std::chrono::milliseconds(iActionGapMilliseconds);
        }
        if (bCreated && bLeaveLobby && !bLobbyLeft)
        {
            Kelto_Lobby_System::SetSockets(nullptr, nullptr);
            bLobbyLeft = true;
            Say("lobby left\n");
        }
        if (bLobbyLeft && !Kelto_Network::IsConnected())
        {
            Say("game disconnected reason %u\n", (unsigned)Kelto_Network::GetLastDisconnectReason());
            break;
        }
        if (bCreated && !bPlayerConnectedSent && !bLobbyLeft &&
            xNow - g_xProgress.xLastCreate > std::chrono::milliseconds(500) + std::chrono::seconds(iHoldSeconds))
        {
            u8 aucConnected[8] = {};
            PutU32(aucConnected, Kelto_Network::GetInitialClientGuid());
            SendToServer(KELTO_MSG_PLAYERCONNECTED, aucConnected, sizeof(aucConnected));
            Say("player connected sent\n");
            bPlayerConnectedSent = true;
        }
        if (g_bFight && bStartSeen && !g_xProgress.bEndLevel)
            UpdateFight(xNow, xStartSeen);
        if (g_bGrenade && bStartSeen && !g_xProgress.bEndLevel)
            UpdateGrenade(xNow, xStartSeen);
        if (g_bRevive && bStartSeen && HasPlayBegun(xNow) && !g_xProgress.bEndLevel)
            UpdateRevive(xNow);
        if (g_bSprint && bStartSeen && HasPlayBegun(xNow) && !g_xProgress.bEndLevel)
            UpdateSprint(xNow);
        if (g_bShot && bStartSeen && FindActor(true) != KELTO_GUID_UNREGISTERED)
        {
            // The trigger is held a moment, as a player's is: a use ended in the frame it began
            // never reaches its firing.
            static std::chrono::steady_clock::time_point s_xFired;
            if (s_xFired == std::chrono::steady_clock::time_point())
            {
                s_xFired = xNow;
                SendRifleUsage(TALMOR_MSGID_ITEM_BEGIN_USING, FindActor(true), 3, 29);
                Say("shot fired by actor %u\n", (unsigned)FindActor(true));
            }
            else if (xNow - s_xFired > std::chrono::milliseconds(300))
            {
                g_bShot = false;
                s_xFired = std::chrono::steady_clock::time_point();
                SendRifleUsage(TALMOR_MSGID_ITEM_BEGIN_IDLING, FindActor(true), 0, 29);
            }
        }
        // --next-match: the match is over; this machine leaves its game, and once its host is
        // back in its lobby it waits there for the next match.
        static bool s_bLeavingMatch = false;
        if (bNextMatch && !s_bLeavingMatch && g_xProgress.bEndLevel &&
            xNow - g_xProgress.xEndLevel > std::chrono::seconds(3))
        {
            Say("back to the lobby for the next match\n");
            LeaveGame(true);
            bStartSeen = false;
            s_bLeavingMatch = true;
            asSends = asSendsEachMatch;
            bSendsWent = false;
            g_bShot = bShotEachMatch;
            continue;
        }
        if (s_bLeavingMatch && uLobbyState == KELTO_LOBBY_STATE_POST_GAME &&
            Kelto_Lobby_System::GetGameState() == KELTO_LOBBY_GAMESTATE_INVALID)
        {
            Kelto_Lobby_System::LeavePostGameState(false);
            s_bLeavingMatch = false;
        }
        if (g_xProgress.bEndLevel && xNow - g_xProgress.xEndLevel > std::chrono::seconds(3))
            break;
        if (iQuitAfterSeconds >= 0 && bStartSeen && xNow - xStartSeen > std::chrono::seconds(iQuitAfterSeconds))
        {
            Say("quit\n");
            break;
        }
    }
    if (iStatus == 0 && !bReachedLobby)
    {
        Say("join failed: not in the lobby within the %ld s\n", lSeconds);
        iStatus = 1;
    }
    if (iStatus == 0)
        Say("done\n");
    if (pxPlayer)
    {
        pxPlayer->PreDestructionShutdown();
        delete pxPlayer;
    }
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    Kelto_Network::Shutdown();
    Kelto_Lobby_System::LeaveLobby(KELTO_NDR_CLIENTQUIT);
    for (int i = 0; i < 50; ++i)
        Frame();
    return EndClient(g_bMatchControlFromOther ? 1 : iStatus);
}
