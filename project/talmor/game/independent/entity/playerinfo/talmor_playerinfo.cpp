/*
 * Represents each player by an entity on the server and another on the clients, and carries
 * messages between the player's machine, the actor it controls (its puppet) and the other
 * machines. On the server, TakesMessageFromClient judges what client machines send, and
 * HandleMessage relays a message by the route GetRelay chooses or leaves it to the base class. The
 * server's state travels in create and update messages, from which the client entity copies
 * puppet, flags, name, team and slot. Entities list themselves by GUID on construction, and both
 * sides keep the links between player info and actor in step whenever the puppet changes.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_game.h"

namespace
{
const u32 GUID_NONE = KELTO_GUID_UNREGISTERED;
// Relays a client may not ask for are dropped; a peer can send them at will.
void ReportDroppedRelay(const Kelto_Message& rxMessage)
{
    // The limiter is static, so all player infos share it: a flood through one player also holds
    // back the reports for the others.
    static Kelto_ReportLimiter s_xReports;
    KELTO_LIMITED_DEBUGPRINTF(s_xReports, "Player info: message %s from a client machine not relayed (from %u).\n",
                              Kelto_Network::GetMsgIDName(rxMessage.GetID()), rxMessage.GetFromGuid());
}

// On failure rucValue is left untouched, so callers set a default first. The offset must be below
// the data size: a one-byte message has only offset 0.
bool ReadU8(const Kelto_Message& rxMessage, u32 uOffset, u8& rucValue)
{
    if (uOffset >= rxMessage.GetDataSize() || !rxMessage.GetConstData())
        return false;
    rucValue = static_cast<const u8*>(rxMessage.GetConstData())[uOffset];
    return true;
}

// The format must take exactly one int. The GUID is printed as signed, and the longest result
// here, "Player" with a sign and ten digits, takes 18 characters with its terminator and so fits
// the buffer.
void FormatName(Kelto_UnicodeChar* wszOut, u32 uLength, const char* szFormat, u32 uGuid)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), szFormat, (int)uGuid);
    Talmor_WidenName(wszOut, uLength, szText);
}

// Messages that only the server itself may have relayed: they arm, disarm, convert or
// start a player.
bool IsServerOnlyRelay(u16 usID)
{
    // GetRelay refuses these when they came over the network, and HandleMessage then reports them.
    // An ID added here is relayed as well, because IsRelayed falls back on this list, and it takes
    // GetRelay's default route unless it gets a case there.
    switch (usID)
    {
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
    case TALMOR_MSGID_FORCE_STATE:
    case TALMOR_MSGID_CONVERT_PLAYER_TO_AI:
    case TALMOR_MSGID_CONVERT_AI_TO_PLAYER:
    case TALMOR_MSGID_DISABLECONTROLS:
    case TALMOR_MSGID_ENABLECONTROLS:
    case TALMOR_MSGID_LOCKZOOM:
    case TALMOR_MSGID_UNLOCKZOOM:
    case TALMOR_MSGID_GIVEWEAPON:
    case TALMOR_MSGID_START_MATCH: return true;
    default: return false;
    }
}

// The IDs named here may also come from a client machine; those that IsServerOnlyRelay adds may
// not.
bool IsRelayed(u16 usID)
{
    switch (usID)
    {
    case TALMOR_MSGID_ACTION_QUERY:
    case TALMOR_MSGID_ACTION_RESPONSE:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED: return true;
    default: return IsServerOnlyRelay(usID);
    }
}

// What a player's client sends its actor through its player info: its controls, shots,
// item use and damage requests.
bool IsActorCommand(u16 usID)
{
    switch (usID)
    {
    case TALMOR_MSGID_PLAYERCOMMANDS:
    case TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED:
    case TALMOR_MSGID_CREATE_GENERICPROJECTILE:
    case TALMOR_MSGID_LAUNCH_PROJECTILE:
    case TALMOR_MSGID_PHYSICS_REORIENTATION_RESET:
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
    case TALMOR_MSGID_INVENTORY_RESTORE_HEALTH:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM:
    case TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED:
    case TALMOR_MSGID_INVENTORY_CREATE_TRAP: return true;
    default: return false;
    }
}

// These are added to what the base class already passes to the puppet. Being listed is not enough
// by itself: IsMessageForPuppet first requires that there is a puppet.
bool IsPlayerInfoPuppetMessage(u16 usID)
{
    switch (usID)
    {
    case KELTO_MSG_DESTRUCT:
    case KELTO_MSG_HIDE:
    case KELTO_MSG_UNHIDE:
    case KELTO_MSG_CLIENT_REQUESTCREATEMSG:
    case KELTO_MSG_MOVE_START:
    case KELTO_MSG_MOVE_ABORT:
    case KELTO_MSG_MOVE_FINISHED: return true;
    default: return IsActorCommand(usID);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Wire data

void Talmor_Msg_PlayerInfo_ClientUpdate::Write(Kelto_Message& rxMessage) const
{
    // The offsets here, in Read and in RegisterFields have to agree: the GUID at byte 0, the flags
    // at byte 4.
    rxMessage.WriteU32(0, m_uPuppetGuid);
    rxMessage.WriteU32(4, m_uPlayerInfoFlags);
}

bool Talmor_Msg_PlayerInfo_ClientUpdate::Read(const Kelto_Message& rxMessage)
{
    // Longer data is accepted on purpose, because the create message begins with this same block
    // and reads it through this method.
    if (rxMessage.GetDataSize() < SIZE)
        return false;
    return rxMessage.ReadU32(0, m_uPuppetGuid) && rxMessage.ReadU32(4, m_uPlayerInfoFlags);
}

bool Talmor_Msg_PlayerInfo_ClientUpdate::RegisterFields(u16 usMessageID, u16 usClassification)
{
    // A message ID is registered once for each classification; a second call asserts and returns
    // false, leaving the first registration in place.
    KELTO_ASSERT(!Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification), "already exists");
    if (Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification))
        return false;
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    pxNetMsg->BeginRegistration(usMessageID, usClassification, 2, SIZE);
    pxNetMsg->RegisterField("m_uPuppetGuid", Kelto_FieldType_Guid, 0, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField_uint_Bitfield("m_uPlayerInfoFlags", Kelto_FieldType_uint_Bitfield, 4, 32, 3, 0,
                                          Kelto_Threshold_AnyChange, nullptr);
    pxNetMsg->EndRegistration();
    return true;
}

void Talmor_Msg_PlayerInfo_ClientCreate::Write(Kelto_Message& rxMessage) const
{
    // The update block fills the first eight bytes, so a create message starts out exactly like an
    // update.
    m_xUpdate.Write(rxMessage);
    u8* pucData = static_cast<u8*>(rxMessage.GetData());
    if (!pucData || rxMessage.GetDataSize() < SIZE)
        return;
    for (u32 u = 0; u < NAME_LENGTH; ++u)
    {
        // Each character takes two bytes, the low one first: 0x0141 is written as 41 01. Read puts
        // them together in the same order.
        pucData[NAME_OFFSET + u * 2] = (u8)(m_wszName[u] & 0xFF);
        pucData[NAME_OFFSET + u * 2 + 1] = (u8)(m_wszName[u] >> 8);
    }
    // Team and slot are signed but travel as unsigned with their bits unchanged: -1 is written as
    // 0xFFFFFFFF and the cast in Read turns it back into -1.
    rxMessage.WriteU32(TEAM_OFFSET, (u32)m_iTeam);
    rxMessage.WriteU32(SLOT_OFFSET, (u32)m_iPlayerSlot);
}

bool Talmor_Msg_PlayerInfo_ClientCreate::Read(const Kelto_Message& rxMessage)
{
    // The size is checked before the name is read byte by byte from the raw data, since that loop
    // does no checking of its own.
    if (rxMessage.GetDataSize() < SIZE || !m_xUpdate.Read(rxMessage))
        return false;
    const u8* pucData = static_cast<const u8*>(rxMessage.GetConstData());
    for (u32 u = 0; u < NAME_LENGTH; ++u)
        m_wszName[u] = (Kelto_UnicodeChar)(pucData[NAME_OFFSET + u * 2] | (pucData[NAME_OFFSET + u * 2 + 1] << 8));
    // The sender may have filled the whole field, so the last character is always overwritten with
    // a terminator; without it, code that walks the name could run past the array.
    m_wszName[NAME_LENGTH - 1] = 0;
    u32 uTeam = 0;
    u32 uSlot = 0;
    rxMessage.ReadU32(TEAM_OFFSET, uTeam);
    rxMessage.ReadU32(SLOT_OFFSET, uSlot);
    m_iTeam = (s32)uTeam;
    m_iPlayerSlot = (s32)uSlot;
    return true;
}

// ---------------------------------------------------------------------------
// Server

Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& Talmor_ServerEntity_PlayerInfo::GetList()
{
    // Built on first use, so it exists by the time the first entity adds itself, whatever the
    // order in which other statics are set up.
    static Kelto_HashedList<Talmor_ServerEntity_PlayerInfo> s_xList(4);
    return s_xList;
}

// The stats are held by reference, so the record must outlive this entity. A new player may
// request an actor and does not have pause control.
Talmor_ServerEntity_PlayerInfo::Talmor_ServerEntity_PlayerInfo(u16 usClassification, u32 uGuid,
                                                               Talmor_PlayerInfo_Stats& rxStats, bool bIsBot)
    : Kelto_ServerEntity_ActorController(usClassification, uGuid), m_rxStats(rxStats), m_bCanRequestActor(true),
      m_bIsBot(bIsBot), m_bHasPauseControl(false), m_bUnpauseRequested(false)
{
    SetFreezable(false);
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_PlayerInfo::~Talmor_ServerEntity_PlayerInfo()
{
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Talmor_ServerEntity_PlayerInfo* Talmor_ServerEntity_PlayerInfo::Create(u32 uGuid, Talmor_PlayerInfo_Stats& rxStats,
                                                                       bool bIsBot)
{
    // Refuses the unregistered GUID and any GUID already in use, so callers must be ready for
    // null. The caller supplies the stats record.
    if (uGuid == GUID_NONE || FindByGUID(uGuid))
        return nullptr;
    return new Talmor_ServerEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uGuid, rxStats, bIsBot);
}

Kelto_Entity_Server* Talmor_ServerEntity_PlayerInfo::CreateFromGuid(u32 uGuid)
{
    // Makes the stats record when there is none yet and never marks the player as a bot. The
    // Create method of the access class differs on both points: it needs an existing record and
    // takes a bot flag.
    Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::FindOrCreate(uGuid);
    return pxStats ? Create(uGuid, *pxStats, false) : nullptr;
}

s32 Talmor_ServerEntity_PlayerInfo::ChoosePlayerSlot(u32 uGuid, s32 iLobbySlot)
{
    // A lobby slot within range wins. Otherwise the lowest bit of the GUID decides: GUID 7 gets
    // slot 1 and GUID 8 gets slot 0.
    if (iLobbySlot >= 0 && iLobbySlot < Talmor_PlayerInfo_Stats::NUM_PLAYERSLOTS)
        return iLobbySlot;
    return (s32)(uGuid & 1);
}

bool Talmor_ServerEntity_PlayerInfo::IsPlayerSlotFree(u32 uGuid, s32 iSlot)
{
    // The player's own entity is passed over, so asking again for a player that already has a slot
    // does not count that slot as taken.
    for (Talmor_ServerEntity_PlayerInfo_It it(&GetList(), false); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetGuid() != uGuid && it.GetCurrent()->GetPlayerSlot() == iSlot)
            return false;
    return true;
}

s32 Talmor_ServerEntity_PlayerInfo::ChooseFreePlayerSlot(u32 uGuid, s32 iLobbySlot)
{
    // Two players in one slot would share a start position and every per-player field the
    // game keeps by slot.
    const s32 iSlot = ChoosePlayerSlot(uGuid, iLobbySlot);
    if (IsPlayerSlotFree(uGuid, iSlot))
        return iSlot;
    // The preferred slot is taken, so the lowest free one is used: a player who prefers slot 1
    // gets slot 0 if that is open. When none is free, the preferred slot is returned after all and
    // is then shared, so the result alone does not prove that the slot was free.
    for (s32 iFree = 0; iFree < Talmor_PlayerInfo_Stats::NUM_PLAYERSLOTS; ++iFree)
        if (IsPlayerSlotFree(uGuid, iFree))
            return iFree;
    return iSlot;
}

Talmor_ServerEntity_PlayerInfo* Talmor_ServerEntity_PlayerInfo::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ServerEntity_PlayerInfo::AllowAllActorRequests()
{
    for (Talmor_ServerEntity_PlayerInfo_It it(&GetList(), false); !it.IsFinished(); it.Next())
    {
        Talmor_ServerEntity_PlayerInfo* pxInfo = it.GetCurrent();
        if (!pxInfo)
        {
            KELTO_ASSERT(pxInfo, "Invalid player info pointer when resetting the scores");
            continue;
        }
        pxInfo->SetCanRequestActor(true);
    }
}

bool Talmor_ServerEntity_PlayerInfo::IsPlayerGuid(u32 uGuid)
{
    // A player without an actor has puppet 999: that GUID is nobody's.
    if (uGuid == GUID_NONE)
        return false;
    // Accepts both kinds of GUID, the player info's own and that of the actor it controls. The
    // first is the list's key and is looked up directly; the second needs the scan below.
    if (FindByGUID(uGuid))
        return true;
    for (Talmor_ServerEntity_PlayerInfo_It it(&GetList(), false); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetPuppetGUID() == uGuid)
            return true;
    return false;
}

void Talmor_ServerEntity_PlayerInfo::ResetAllLevelNames()
{
    for (Talmor_ServerEntity_PlayerInfo_It it(&GetList(), false); !it.IsFinished(); it.Next())
        it.GetCurrent()->GetStats().ResetLevelName();
}

// Slot and team live in the stats record and not in the entity, so everyone who holds the record
// sees a change at once.
void Talmor_ServerEntity_PlayerInfo::SetPlayerSlot(s32 iSlot) { m_rxStats.SetPlayerSlot(iSlot); }
s32 Talmor_ServerEntity_PlayerInfo::GetPlayerSlot() const { return m_rxStats.GetPlayerSlot(); }
void Talmor_ServerEntity_PlayerInfo::SetTeam(s32 iTeam) { m_rxStats.SetTeam(iTeam); }
s32 Talmor_ServerEntity_PlayerInfo::GetTeam() const { return m_rxStats.GetTeam(); }

Kelto_Entity_Server* Talmor_ServerEntity_PlayerInfo::GetActor() const
{
    return Talmor_ServerEntity_Actor::FindByGUID(GetPuppetGUID());
}

bool Talmor_ServerEntity_PlayerInfo::HasLivingActor() const
{
    // False in three cases: no puppet is set, the puppet's GUID has no server actor, or that actor
    // is dead.
    if (GetPuppetGUID() == GUID_NONE)
        return false;
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(GetPuppetGUID());
    return pxActor && !pxActor->IsDead();
}

// Keeps both directions of the link in step. The old actor has to be found and detached before the
// base class overwrites the puppet GUID, since that GUID is the only way to it; the new actor is
// attached last. GUID_NONE only detaches. If the new actor does not exist, the GUID stays set
// after the assert and nothing is attached.
void Talmor_ServerEntity_PlayerInfo::ChangePuppetGuid(u32 uGuid)
{
    if (uGuid == GetPuppetGUID())
        return;
    if (Talmor_ServerEntity_Actor* pxOld = Talmor_ServerEntity_Actor::FindByGUID(GetPuppetGUID()))
    {
        KELTO_ASSERTF(pxOld->GetPlayerInfoGuid() == GetGuid(), "Attached actor mismatch. Message ordering problem?");
        pxOld->DetachPlayerInfo();
    }
    Kelto_ServerEntity_ActorController::ChangePuppetGuid(uGuid);
    if (uGuid == GUID_NONE)
        return;
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    KELTO_ASSERT(pxActor, "Setting attached actor to non-existent entity, should never happen on the server.");
    if (pxActor)
        pxActor->AttachPlayerInfo(GetGuid());
}

bool Talmor_ServerEntity_PlayerInfo::IsMessageForPuppet(const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // Without an actor there is nothing to pass a message on to.
    if (GetPuppetGUID() == GUID_NONE)
        return false;
    return IsPlayerInfoPuppetMessage(pxMessage->GetID()) || Kelto_ServerEntity_ActorController::IsMessageForPuppet(pxMessage);
}

// Only chooses the receiver, the sender's name and the delivery mode; HandleMessage does the
// sending. False means that the message is not relayed at all, and rxRelay is then left unset.
bool Talmor_ServerEntity_PlayerInfo::GetRelay(const Kelto_Message& rxMessage, Talmor_PlayerInfo_Relay& rxRelay) const
{
    const u16 usID = rxMessage.GetID();
    if (!IsRelayed(usID))
        return false;
    // IsReceived tells a message that came over the network from one raised on this machine, which
    // is what separates a client's request from the server's own.
    if (IsServerOnlyRelay(usID) && rxMessage.IsReceived())
        return false;
    const u32 uPuppet = GetPuppetGUID();
    // Most routes keep the delivery mode of the incoming message; forcing a state and starting a
    // match are always guaranteed.
    const bool bKept = rxMessage.IsUsingGuaranteedDelivery();
    switch (usID)
    {
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
    case TALMOR_MSGID_ACTION_RESPONSE:
    case TALMOR_MSGID_ACTION_QUERY: rxRelay = {KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), bKept}; return true;
    case TALMOR_MSGID_FORCE_STATE:
    {
        u8 ucToActor = 0;
        // A nonzero flag byte sends the state to the player's actor, and without an actor it is
        // dropped. With a zero flag, or a message too short to hold one, it goes to the player
        // instead, in the name of the GUID the message was addressed to.
        if (ReadU8(rxMessage, FORCE_STATE_ACTOR_FLAG_OFFSET, ucToActor) && ucToActor)
        {
            if (uPuppet == GUID_NONE)
                return false;
            rxRelay = {uPuppet, GetGuid(), true};
            return true;
        }
        rxRelay = {KELTO_GUID_PLAYER, rxMessage.GetToGuid(), true};
        return true;
    }
    case TALMOR_MSGID_CONVERT_PLAYER_TO_AI:
    case TALMOR_MSGID_CONVERT_AI_TO_PLAYER:
        if (uPuppet == GUID_NONE)
            return false;
        // A conversion keeps its original sender, where most other routes put this player or its
        // actor in the sender's place.
        rxRelay = {uPuppet, rxMessage.GetFromGuid(), bKept};
        return true;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
        rxRelay = {KELTO_GUID_PLAYERS_CLIENTMACHINE, GetGuid(), bKept};
        return true;
    // HandleMessage tries SendMatchStartFromServer first, so this route serves only when that
    // finds no client machine for the player.
    case TALMOR_MSGID_START_MATCH: rxRelay = {KELTO_GUID_PLAYERS_CLIENTMACHINE, rxMessage.GetToGuid(), true}; return true;
    default:
        // The controls and weapon messages: to the mirrors, from the actor (the sender while
        // there is none).
        rxRelay = {KELTO_GUID_MY_CLIENT_ENTITIES, uPuppet != GUID_NONE ? uPuppet : rxMessage.GetFromGuid(), bKept};
        return true;
    }
}

bool Talmor_ServerEntity_PlayerInfo::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // Three rules apply in turn: queries, answers and impacts are judged by whom they name as
    // sender, the messages the table assigns to player infos by the machine they came from, and
    // the rest by the base class. In the first two cases AllowRelay is asked last, so a message
    // refused for its sender never reaches it.
    const u16 usID = rxMessage.GetID();
    switch (usID)
    {
    case TALMOR_MSGID_ACTION_QUERY:
    case TALMOR_MSGID_ACTION_RESPONSE:
        // A player asks its partner, or answers, for itself only, through its own player info: the
        // relay goes out in this player's name.
        return rxMessage.GetFromGuid() == GetGuid() && Talmor_ClientMessages::IsFromOwnPlayer(rxMessage) &&
               Talmor_ClientMessages::AllowRelay(rxMessage);
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
        // A shooter's game sends its impact to each player's info, its partner's too: it names the
        // sending machine's own shooter (its player, its actor, what that actor mans or threw), in its
        // name and its record's.
        return !Talmor_ClientMessages::WhyEnvironmentHitRefused(rxMessage) && Talmor_ClientMessages::AllowRelay(rxMessage);
    default: break;
    }
    // Only the machine that plays this player steers its actor.
    if (Talmor_ClientMessageTable::IsTakenBy(usID, Talmor_ClientMessageTable::TAKER_PLAYER_INFO))
        return Kelto_Network::GetMachineOfPlayer(GetGuid(), true) == rxMessage.GetSourceMachine();
    return Kelto_ServerEntity_ActorController::TakesMessageFromClient(rxMessage);
}

// True means that the message has been dealt with and must not be forwarded again, even if nothing
// could be sent. False sends HandleMessage back to the ordinary relay: the message is no impact,
// or the player has no client machine.
bool Talmor_ServerEntity_PlayerInfo::SendImpactInShootersName(const Kelto_Message& rxMessage) const
{
    const u16 usID = rxMessage.GetID();
    if (usID != TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT &&
        usID != TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED)
        return false;
    // The relay's road to the player's machine names this player as the sender; the copy keeps the
    // shooter's name, so that no machine hears of an impact in its own player's.
    if (Kelto_Network::GetMachineOfPlayer(GetGuid(), false) <= 0)
        return false;
    // The incoming message still belongs to the caller, so a copy is readdressed. If no copy can
    // be made the impact is lost, since the ordinary relay would carry it under the wrong name.
    Kelto_Message* pxCopy = Kelto_Network::CopyMessage(&rxMessage, false);
    if (!pxCopy)
        return true;
    pxCopy->SetToGuid(KELTO_GUID_CLIENT);
    pxCopy->SetGuaranteedDelivery(rxMessage.IsUsingGuaranteedDelivery());
    Kelto_Network::SendMessageToClient(pxCopy, GetGuid(), true);
    return true;
}

// The return value means the same as in SendImpactInShootersName. The machine, however, is found
// from the GUID the message is addressed to, not from this entity's own.
bool Talmor_ServerEntity_PlayerInfo::SendMatchStartFromServer(const Kelto_Message& rxMessage) const
{
    // The relay's road to the player's machine names the player as the sender; on the wire the
    // match start is the server's, and a client that checks who controls the match drops any other.
    const s32 iMachine = Kelto_Network::GetMachineOfPlayer(rxMessage.GetToGuid(), false);
    if (iMachine <= 0)
        return false;
    Kelto_Message* pxCopy = Kelto_Network::CopyMessage(&rxMessage, false);
    if (!pxCopy)
        return true;
    pxCopy->SetToGuid(KELTO_GUID_CLIENT);
    // This is where the two copies differ: the impact keeps its sender, while the match start is
    // given the server's name.
    pxCopy->SetFromGuid(KELTO_GUID_SERVER);
    pxCopy->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessageToClient(pxCopy, rxMessage.GetToGuid(), true);
    return true;
}

// Handles destruction and requests for a create message itself, passes what is not relayed to the
// base class, and then works through the relay. A relayed ID returns true even when it was
// dropped, so the base class never sees one.
bool Talmor_ServerEntity_PlayerInfo::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    if (usID == KELTO_MSG_DESTRUCT)
    {
        // The actor goes with its player; without one the base would destroy this entity a
        // second time.
        if (IsMessageForPuppet(pxMessage))
            Kelto_ServerEntity_ActorController::HandleMessage(pxMessage);
        Destroy();
        return true;
    }
    if (usID == KELTO_MSG_CLIENT_REQUESTCREATEMSG)
    {
        // The answer goes only to the one who asked. This ID is also on the puppet list, so it
        // must be caught before the base class could pass it to the actor.
        SendCreateMessage(pxMessage->GetFromGuid(), false);
        return true;
    }
    if (!IsRelayed(usID))
        return Kelto_ServerEntity_ActorController::HandleMessage(pxMessage);
    // The level gives the player's actor a weapon or item: its client collects it and reports the collect.
    if (usID == TALMOR_MSGID_GIVEWEAPON && !pxMessage->IsReceived() && pxMessage->GetDataSize() >= 4)
    {
        // Only a message raised on the server counts here; one from a client must not grant an
        // item. The actor is told before the relay goes out, so the grant is in place when the
        // client's report comes back.
        u32 uItem = 0;
        pxMessage->ReadU32(0, uItem);
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(GetPuppetGUID()))
            pxActor->GrantCollect(uItem);
    }
    // One action query at a time: the partner answers the first, later ones are dropped.
    const bool bQuery = usID == TALMOR_MSGID_ACTION_QUERY;
    if (bQuery && Talmor_Server::IsActionQueryPending())
        return true;
    Talmor_PlayerInfo_Relay xRelay;
    if (GetRelay(*pxMessage, xRelay))
    {
        // The two special senders get the first try. For ordinary IDs SendImpactInShootersName
        // returns false at once, so those go out through ForwardMessage.
        const bool bSent = usID == TALMOR_MSGID_START_MATCH ? SendMatchStartFromServer(*pxMessage)
                                                           : SendImpactInShootersName(*pxMessage);
        if (!bSent)
            Kelto_Network::ForwardMessage(pxMessage, xRelay.m_uTo, xRelay.m_uFrom, xRelay.m_bGuaranteed, true);
        // Marked as pending only once the query has been relayed; marking it earlier would let a
        // refused query block the ones after it.
        if (bQuery)
            Talmor_Server::SetActionQuery(pxMessage->GetFromGuid());
    }
    else if (IsServerOnlyRelay(usID) && pxMessage->IsReceived())
        ReportDroppedRelay(*pxMessage);
    return true;
}

void Talmor_ServerEntity_PlayerInfo::FillUpdateData(Talmor_Msg_PlayerInfo_ClientUpdate& rxData) const
{
    // Shared by the create and update messages, so both describe the player alike. The flags are
    // rebuilt from zero, so a condition that no longer holds clears its bit on the clients.
    rxData.m_uPuppetGuid = GetPuppetGUID();
    rxData.m_uPlayerInfoFlags = 0;
    if (m_bCanRequestActor)
        rxData.m_uPlayerInfoFlags |= Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CAN_REQUEST_ACTOR;
    if (m_bHasPauseControl)
        rxData.m_uPlayerInfoFlags |= Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_HAS_PAUSE_CONTROL;
    // The server's "FrontEnd.InGame.Pause.DoesCheckpointSaveExist" follows its checkpoint block.
    if (Talmor_Game_Core::DoesCheckpointBlockHoldData())
        rxData.m_uPlayerInfoFlags |= Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CHECKPOINT_SAVE_EXISTS;
}

void Talmor_ServerEntity_PlayerInfo::FillCreateData(Talmor_Msg_PlayerInfo_ClientCreate& rxData) const
{
    FillUpdateData(rxData.m_xUpdate);
    // The name starts out empty and stays so when there is no lobby, or when the player is neither
    // a lobby member nor a bot. A bot with GUID 12 outside the member list becomes "BOT 12".
    rxData.m_wszName[0] = 0;
    // The name travels only while a lobby exists; without a lobby member the player is
    // named only when it is a bot.
    if (Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby())
    {
        if (const Kelto_Lobby_Player* pxMember = pxLobby->FindPlayerByGUID(GetGuid()))
            Talmor_CopyName(rxData.m_wszName, Talmor_Msg_PlayerInfo_ClientCreate::NAME_LENGTH, pxMember->GetName());
        else if (m_bIsBot)
            FormatName(rxData.m_wszName, Talmor_Msg_PlayerInfo_ClientCreate::NAME_LENGTH, "BOT %d", GetGuid());
    }
    rxData.m_iTeam = m_rxStats.GetTeam();
    rxData.m_iPlayerSlot = m_rxStats.GetPlayerSlot();
}

// Addressed to the client entities of this GUID but delivered to one receiver only. The sender
// GUID matters: the receiving side takes it as the GUID of the entity it creates.
void Talmor_ServerEntity_PlayerInfo::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Talmor_Msg_PlayerInfo_ClientCreate xData;
    FillCreateData(xData);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, Talmor_Msg_PlayerInfo_ClientCreate::SIZE, GetClassification());
    if (!pxMessage)
        return;
    xData.Write(*pxMessage);
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

// Carries only puppet and flags. Name, team and slot travel in the create message, so a change to
// those does not reach the clients this way.
void Talmor_ServerEntity_PlayerInfo::SendClientUpdate()
{
    Talmor_Msg_PlayerInfo_ClientUpdate xData;
    FillUpdateData(xData);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_PlayerInfo_ClientUpdate::SIZE, GetClassification());
    if (!pxMessage)
        return;
    xData.Write(*pxMessage);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// ReadFromChunkStream takes the parts in this same order. A change to the layout needs a higher
// CHUNK_VERSION and a matching branch there, or older chunks are read out of step.
void Talmor_ServerEntity_PlayerInfo::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CHUNK_VERSION;
    xStream << uVersion;
    Kelto_ServerEntity_ActorController::WriteToChunkStream(xStream);
    m_rxStats.WriteToChunkStream(xStream);
    m_xLoadout.WriteToChunkStream(xStream);
}

void Talmor_ServerEntity_PlayerInfo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uCURRENT_CHUNK_VERSION = CHUNK_VERSION;
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer chunk is read as the newest this build knows.
    KELTO_ASSERT(uVersion <= uCURRENT_CHUNK_VERSION, "Invalid player info chunk version.");
    Kelto_ServerEntity_ActorController::ReadFromChunkStream(xStream);
    // Version 1 holds one more u32 between the base data and the stats. It has to be consumed
    // although its value is dropped, or the stats would start four bytes too early.
    if (uVersion == 1)
    {
        u32 uDropped = 0;
        xStream >> uDropped;
    }
    m_rxStats.ReadFromChunkStream(xStream);
    // Version 3 is the first with a loadout. After an older chunk m_xLoadout keeps whatever it
    // held before.
    if (uVersion >= 3)
        m_xLoadout.ReadFromChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// The server's messaging over the entities

Talmor_ServerEntity_PlayerInfo_Access& Talmor_ServerEntity_PlayerInfo_Access::Get()
{
    // Gives the server's messaging access to players by GUID, so that it holds no entity pointers.
    // For an unknown player the setters do nothing and the queries answer false, GUID_NONE, or the
    // stats' value for no slot or no team.
    static Talmor_ServerEntity_PlayerInfo_Access s_xAccess;
    return s_xAccess;
}

bool Talmor_ServerEntity_PlayerInfo_Access::Exists(u32 uGuid) const
{
    return Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid) != nullptr;
}

bool Talmor_ServerEntity_PlayerInfo_Access::Create(u32 uGuid, u32 uPlayerSlot, u32 uTeam, u32 uFlag)
{
    // The stats record must already exist; unlike CreateFromGuid, this makes none. It also returns
    // false when the GUID already has a player info, and the slot and team are then left alone.
    Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::Find(uGuid);
    if (!pxStats)
        return false;
    Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::Create(uGuid, *pxStats, uFlag != 0);
    if (!pxInfo)
        return false;
    pxInfo->SetPlayerSlot(static_cast<s32>(uPlayerSlot));
    pxInfo->SetTeam(static_cast<s32>(uTeam));
    return true;
}

u32 Talmor_ServerEntity_PlayerInfo_Access::GetNumPlayers() const
{
    return Talmor_ServerEntity_PlayerInfo::GetList().GetNumEntries();
}

u32 Talmor_ServerEntity_PlayerInfo_Access::GetPlayerGuid(u32 uIndex) const
{
    // An index is only a position in the list's current order, so it may name another player once
    // an entity is added or removed. Beyond the end the result is GUID_NONE.
    u32 u = 0;
    for (Talmor_ServerEntity_PlayerInfo_It it(&Talmor_ServerEntity_PlayerInfo::GetList(), false); !it.IsFinished();
         it.Next(), ++u)
        if (u == uIndex)
            return it.GetCurrent()->GetGuid();
    return GUID_NONE;
}

u32 Talmor_ServerEntity_PlayerInfo_Access::GetSlot(u32 uGuid) const
{
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
    // The slot is signed in the record and is cast here, so the value for no slot must be compared
    // through the same cast.
    return pxInfo ? static_cast<u32>(pxInfo->GetPlayerSlot()) : static_cast<u32>(Talmor_PlayerInfo_Stats::PLAYERSLOT_NONE);
}

u32 Talmor_ServerEntity_PlayerInfo_Access::GetTeam(u32 uGuid) const
{
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
    return pxInfo ? static_cast<u32>(pxInfo->GetTeam()) : static_cast<u32>(Talmor_PlayerInfo_Stats::TEAM_NONE);
}

u32 Talmor_ServerEntity_PlayerInfo_Access::GetActorGuid(u32 uGuid) const
{
    Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
    return pxInfo ? pxInfo->GetPuppetGUID() : GUID_NONE;
}

void Talmor_ServerEntity_PlayerInfo_Access::SetActorGuid(u32 uGuid, u32 uActorGuid)
{
    // Goes through ChangePuppetGuid and does not store the GUID directly, so the old actor is
    // detached and the new one attached as well.
    if (Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        pxInfo->ChangePuppetGuid(uActorGuid);
}

bool Talmor_ServerEntity_PlayerInfo_Access::IsPauseOwner(u32 uGuid) const
{
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
    return pxInfo && pxInfo->HasPauseControl();
}

void Talmor_ServerEntity_PlayerInfo_Access::SetPauseOwner(u32 uGuid, bool bOwner)
{
    if (Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        pxInfo->SetHasPauseControl(bOwner);
}

bool Talmor_ServerEntity_PlayerInfo_Access::HasAskedToUnpause(u32 uGuid) const
{
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid);
    return pxInfo && pxInfo->IsUnpauseRequested();
}

void Talmor_ServerEntity_PlayerInfo_Access::SetAskedToUnpause(u32 uGuid, bool bAsked)
{
    if (Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        pxInfo->SetUnpauseRequested(bAsked);
}

u32 Talmor_ServerEntity_PlayerInfo_Access::GetLoadoutCapacity(u32) const
{
    // The record sizes its lists by what it is given; a peer's list is bounded here.
    return Talmor_Loadout::MAX_ITEMS;
}

void Talmor_ServerEntity_PlayerInfo_Access::SetLoadout(u32 uGuid, const Talmor_Loadout& rxLoadout)
{
    if (Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uGuid))
        pxInfo->SetLoadout(rxLoadout);
}

// ---------------------------------------------------------------------------
// Client

Kelto_HashedList<Talmor_ClientEntity_PlayerInfo>& Talmor_ClientEntity_PlayerInfo::GetList()
{
    // Separate from the server's list, so a machine that runs both sides can hold a server and a
    // client entity with the same GUID.
    static Kelto_HashedList<Talmor_ClientEntity_PlayerInfo> s_xList(4);
    return s_xList;
}

Talmor_ClientEntity_PlayerInfo::Talmor_ClientEntity_PlayerInfo(u16 usClassification, u32 uGuid,
                                                               Talmor_PlayerInfo_Stats& rxStats)
    : Kelto_Entity(usClassification, uGuid), Kelto_ClientEntity_ActorController(usClassification, uGuid),
      m_rxStats(rxStats), m_iPlayerSlot(0), m_uIconId(0), m_uSecondIconId(0), m_wszName{}, m_bCanRequestActor(1),
      m_bHasPauseControl(0), m_bCheckpointSaveExists(0)
{
    // GUID 7 is called "Player7" until a create message brings a name.
    FormatName(m_wszName, Talmor_Msg_PlayerInfo_ClientCreate::NAME_LENGTH, "Player%d", uGuid);
    AddToUpdatableList();
    // No game type is a team type: every player starts in team 0's list.
    Talmor_Multiplayer_Game::AddPlayerToTeam(0, GetGuid());
    SetFreezable(false);
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_PlayerInfo::~Talmor_ClientEntity_PlayerInfo()
{
    // A team outside the valid range is taken as team 0, the list the constructor put the player
    // in: a team of -1 removes the GUID from list 0 and so never indexes outside the teams.
    const s32 iTeam = m_rxStats.GetTeam();
    Talmor_Multiplayer_Game::RemovePlayerFromTeam(iTeam >= 0 && iTeam < Talmor_Multiplayer_Game::MAX_TEAMS ? iTeam : 0,
                                                  GetGuid());
    RemoveFromUpdatableList();
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Talmor_ClientEntity_PlayerInfo* Talmor_ClientEntity_PlayerInfo::Create(Kelto_Message* pxMessage,
                                                                       Talmor_PlayerInfo_Stats& rxStats)
{
    if (!pxMessage)
        return nullptr;
    KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "Should only create a client player info from an create message.");
    // The sender's GUID becomes the GUID of the new entity; SendCreateMessage sets it for this
    // purpose.
    const u32 uGuid = pxMessage->GetFromGuid();
    if (uGuid == GUID_NONE || FindByGUID(uGuid))
        return nullptr;
    Talmor_ClientEntity_PlayerInfo* pxClient = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uGuid, rxStats);
    // The new entity reads its own create message through the normal handler. The result is not
    // checked: if the data fails the size checks, the entity still exists with its default name,
    // slot and flags.
    pxClient->HandleMessage(pxMessage);
    return pxClient;
}

Kelto_Entity_Client* Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    const u32 uGuid = pxMessage->GetFromGuid();
    // The record is found or made first because the entity keeps a reference to it from
    // construction on.
    Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::FindOrCreate(uGuid);
    if (!pxStats)
    {
        KELTO_ASSERT(pxStats, "Talmor_ClientEntity_PlayerInfo::Create(...) can't find stat for client player info!");
        return nullptr;
    }
    Talmor_ClientEntity_PlayerInfo* pxClient = Create(pxMessage, *pxStats);
    if (!pxClient)
    {
        KELTO_ASSERTF(pxClient, "Failed to create client PlayerInfo with GUID %d.", (int)uGuid);
        return nullptr;
    }
    // Only now is the name known, since Create has just applied the message; any earlier there
    // would be no entity to ask.
    pxStats->SetPlayerName(pxClient->GetName());
    return pxClient;
}

Talmor_ClientEntity_PlayerInfo* Talmor_ClientEntity_PlayerInfo::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Talmor_ClientEntity_PlayerInfo::SetName(const Kelto_UnicodeChar* wszName)
{
    Talmor_CopyName(m_wszName, Talmor_Msg_PlayerInfo_ClientCreate::NAME_LENGTH, wszName);
}

s32 Talmor_ClientEntity_PlayerInfo::GetTeam() const { return m_rxStats.GetTeam(); }

Kelto_Entity_Client* Talmor_ClientEntity_PlayerInfo::GetActor() const
{
    return Talmor_ClientEntity_Actor::FindByGUID(GetPuppetGUID());
}

bool Talmor_ClientEntity_PlayerInfo::IsLocalPlayers() const
{
    // A machine without a local player (the dedicated server) owns no player info.
    return Talmor_Game_Core::IsLocalPlayerGuid(GetGuid());
}

void Talmor_ClientEntity_PlayerInfo::Update() { m_rxStats.Update(); }

// The client's counterpart to ChangePuppetGuid. It lets go of the old actor first and then takes
// the new one, but unlike the server it may end without a puppet, because updates can arrive
// before the actor they name.
void Talmor_ClientEntity_PlayerInfo::SetPuppetGuid(u32 uGuid)
{
    if (uGuid == GetPuppetGUID())
        return;
    // The local player is told of the new GUID at once, even if its client actor is not here yet,
    // so for a while it can name an actor while the puppet is still GUID_NONE.
    if (IsLocalPlayers())
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            pxPlayer->SetActorGuid(uGuid);
    // Kept because the puppet GUID is overwritten below, while the ragdoll lookup at the end still
    // needs the old one.
    const u32 uOld = GetPuppetGUID();
    if (uOld != GUID_NONE)
    {
        if (Talmor_ClientEntity_Actor* pxOld = Talmor_ClientEntity_Actor::FindByGUID(uOld))
        {
            KELTO_ASSERTF(pxOld->GetPlayerInfoGuid() == GetGuid(), "Attached actor mismatch. Message ordering problem?");
            // Both the link back to this player and the local-player flag are removed; otherwise
            // the abandoned actor would still pass for the one being played.
            pxOld->ClearPlayerInfoGuid();
            pxOld->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, false);
        }
        Kelto_ClientEntity_ActorController::SetPuppetGuid(GUID_NONE);
    }
    // Until the new puppet's client actor exists here (or while it lies as a ragdoll) the puppet
    // stays 999; the next update names it again.
    if (uGuid != GUID_NONE)
        if (Talmor_ClientEntity_Actor* pxNew = Talmor_ClientEntity_Actor::FindByGUID(uGuid))
            if (!pxNew->IsRagdoll())
            {
                pxNew->MakeIntoPlayer(GetGuid());
                Kelto_ClientEntity_ActorController::SetPuppetGuid(uGuid);
            }
    // The old puppet's ragdoll, when it still has one, fades out.
    if (uOld != GUID_NONE)
        if (Kelto_Ragdoll_Wrapper* pxWrapper = Kelto_Ragdoll_Wrapper::FindByOwner(uOld))
            pxWrapper->StartFade();
}

void Talmor_ClientEntity_PlayerInfo::ApplyUpdate(const Talmor_Msg_PlayerInfo_ClientUpdate& rxData, f32 fTime)
{
    // Every update replaces all three flags, so a bit that is missing from the message turns its
    // flag off.
    ApplyPuppetUpdate(rxData.m_uPuppetGuid, fTime);
    m_bCanRequestActor = (rxData.m_uPlayerInfoFlags & Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CAN_REQUEST_ACTOR) ? 1 : 0;
    m_bHasPauseControl = (rxData.m_uPlayerInfoFlags & Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_HAS_PAUSE_CONTROL) ? 1 : 0;
    m_bCheckpointSaveExists =
        (rxData.m_uPlayerInfoFlags & Talmor_Msg_PlayerInfo_ClientUpdate::FLAG_CHECKPOINT_SAVE_EXISTS) ? 1 : 0;
}

bool Talmor_ClientEntity_PlayerInfo::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    // Goes directly to the base class. Falling through to the end would offer the message to the
    // puppet's actor first.
    case KELTO_MSG_DESTRUCT: return Kelto_ClientEntity_ActorController::HandleMessage(pxMessage);
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
        // All machines take this message, but only the one whose player it concerns passes it on
        // to its client.
        if (IsLocalPlayers())
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_CLIENT, GUID_NONE, false, true);
        return true;
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_Msg_PlayerInfo_ClientUpdate xData;
        // Data that is empty or of the wrong size changes nothing, yet the message counts as
        // handled and is not offered to the actor.
        if (pxMessage->GetDataSize() > 0 && Kelto_Network::CheckDataSize(pxMessage, Talmor_Msg_PlayerInfo_ClientUpdate::SIZE) &&
            xData.Read(*pxMessage))
            ApplyUpdate(xData, pxMessage->GetTime());
        return true;
    }
    case KELTO_MSG_CLIENTCREATE:
    {
        Talmor_Msg_PlayerInfo_ClientCreate xData;
        if (pxMessage->GetDataSize() > 0 && Kelto_Network::CheckDataSize(pxMessage, Talmor_Msg_PlayerInfo_ClientCreate::SIZE) &&
            xData.Read(*pxMessage))
        {
            // The same step as for an update, followed by what only a create message holds. The
            // team goes into the stats record, but the slot is kept in the entity, unlike on the
            // server.
            ApplyUpdate(xData.m_xUpdate, pxMessage->GetTime());
            SetName(xData.m_wszName);
            m_rxStats.SetTeam(xData.m_iTeam);
            m_iPlayerSlot = xData.m_iPlayerSlot;
        }
        return true;
    }
    case TALMOR_MSGID_ACTION_QUERY:
    {
        u8 ucAction = 0;
        if (!Kelto_Network::CheckDataSize(pxMessage, 1) || !ReadU8(*pxMessage, 0, ucAction))
            return true;
        // Only the partner's machine, whose local player the relay names as sender, asks.
        if (!Talmor_Game_Core::IsLocalPlayerGuid(pxMessage->GetFromGuid()))
            return true;
        // The open boxes are closed before the question is shown; in the other order the question
        // would be closed along with them.
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        Talmor_GUIMenu_MessageBox_Restart::Get().Activate(Talmor_GUIMenu_MessageBox_Restart::MODE_QUESTION, ucAction);
        return true;
    }
    case TALMOR_MSGID_ACTION_RESPONSE:
    {
        u8 ucAnswer = 0;
        u8 ucSecond = 0;
        // Both bytes must be present. The first picks the text shown below, and a nonzero second
        // byte means that nothing is shown.
        if (!Kelto_Network::CheckDataSize(pxMessage, 2) || !ReadU8(*pxMessage, 0, ucAnswer) ||
            !ReadU8(*pxMessage, 1, ucSecond))
            return true;
        // Only the machine whose player asked shows the answer.
        if (ucSecond != 0 || !Talmor_Game_Core::IsLocalPlayerGuid(pxMessage->GetFromGuid()))
            return true;
        Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
        Talmor_GUIMenu_MessageBox_Confirm& rxBox = Talmor_GUIMenu_MessageBox_Confirm::Get();
        rxBox.ActivateWithCallbacks(nullptr, nullptr, Kelto_GUIMenu_MessageBox::FLAG_CONFIRM, false);
        // Only a withdrawn question has its own text; all other answers share the second one.
        rxBox.SetTextID(ucAnswer == Talmor_GUIMenu_MessageBox_Restart::OPTION_WITHDRAWN ? 0x3970E53Eu : 0xF8A9C180u);
        return true;
    }
    case TALMOR_MSGID_KILLSCORE:
    {
        // The key is at byte 0, the score at 4, the count at 8 and the flag at 12; the last three
        // bytes are not used.
        if (!Kelto_Network::CheckDataSize(pxMessage, 16))
            return true;
        u32 uKey = 0;
        f32 fScore = 0.0f;
        u32 uCount = 0;
        u8 ucFlag = 0;
        pxMessage->ReadU32(0, uKey);
        pxMessage->ReadF32(4, fScore);
        pxMessage->ReadU32(8, uCount);
        ReadU8(*pxMessage, 12, ucFlag);
        // The score is added only on the machine that plays this player; elsewhere the message is
        // consumed without effect.
        if (IsLocalPlayers())
            m_rxStats.AddKillScore(uKey, fScore, uCount, ucFlag);
        return true;
    }
    default: break;
    }
    // The puppet's client actor gets the message first, through its whole handler.
    if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(GetPuppetGUID()))
        if (pxActor->HandleMessage(pxMessage))
            return true;
    // The base class gets the message only when there is no client actor or the actor did not take
    // it.
    return Kelto_ClientEntity_ActorController::HandleMessage(pxMessage);
}
