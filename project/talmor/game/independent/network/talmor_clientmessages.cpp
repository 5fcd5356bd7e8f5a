#include "project/talmor/game/independent/network/talmor_clientmessages.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"
#include "project/talmor/game/independent/network/talmor_clientlevelactions.h"
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
// The END_LEVEL record a client's actor sends when it has died: not completed, player down.
const u32 END_LEVEL_SIZE = 16;
const u32 END_LEVEL_REASON_OFFSET = 8;
// The tag record: tagged GUID, tagger GUID, two vectors, flags.
const u32 TAG_SIZE = 36;
const u32 TAG_TAGGER_OFFSET = 4;
const u32 TAG_FLAGS_OFFSET = 32;
const u32 TRIGGER_ACTION_SIZE = 4;

struct RelayBudget
{
    s32 iMachine = -1;
    u32 uWindowStart = 0;
    u32 uCount = 0;
};
// More than the machines of a match; a new machine takes the slot used longest ago.
const u32 NUM_BUDGETS = 16;
RelayBudget s_axBudgets[NUM_BUDGETS];

Kelto_ReportLimiter s_xRefused;
Kelto_ReportLimiter s_xOverBudget;

const char* const szNOT_SENT_BY_CLIENTS = "not a message a client sends the server";

void ReportRefused(const Kelto_Message& rxMessage, const char* szWhy)
{
    u32 uUnwritten = 0;
    if (s_xRefused.Allow(&uUnwritten))
        Kelto_DebugPrintf("Server: dropped %s from machine %d (From %u): %s (%u more not shown).\n",
                          Kelto_Network::GetMsgIDName(rxMessage.GetID()), (int)rxMessage.GetSourceMachine(),
                          rxMessage.GetFromGuid(), szWhy, uUnwritten);
}

// An actor's death report: the match has started and is not ending, the record says the level
// was lost because a player went down, and the server's copy of the sender's actor is dead: the
// report tells what the server decided, it does not decide it. A downed actor is not dead yet:
// its partner may still revive it.
bool IsActorDeathReport(const Kelto_Message& rxMessage)
{
    if (Talmor_Game_Core::GetMatchStartTime() == 0.0f || Talmor_Multiplayer_Game::IsMatchEnding())
        return false;
    const u8* puc = static_cast<const u8*>(rxMessage.GetConstData());
    if (!puc || rxMessage.GetDataSize() < END_LEVEL_SIZE || puc[0] != 0)
        return false;
    u32 uReason = 0;
    if (!rxMessage.ReadU32(END_LEVEL_REASON_OFFSET, uReason) || uReason != TALMOR_MATCHEND_PLAYER_DOWN ||
        !Talmor_ClientMessages::IsFromOwnActor(rxMessage))
        return false;
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(rxMessage.GetFromGuid());
    return pxActor && pxActor->IsDead();
}

bool IsRelayedByServer(u16 usID)
{
    switch (usID)
    {
    case TALMOR_MSGID_END_LEVEL:
    case TALMOR_MSGID_ACTION_RESPONSE:
    case TALMOR_MSGID_TAGGED:
    case TALMOR_MSGID_SYNCHRONISED_BULLETCAM:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
    case TALMOR_MSGID_ENTITYDAMAGE_TRAIL:
    case TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED:
    case KELTO_MSG_SKIP_CUTSCENES:
    // Not passed on itself, but what the fired triggers do reaches every machine.
    case KELTO_MSG_TRIGGER_ACTION: return true;
    default: return false;
    }
}

// What a client sends the server's handler: the client message table's server rows, each with its
// sender's check. Static messages (checkpoints, forced states, prompts, wave descriptions, round
// statistics) come from the level on the server only.
bool IsClientMessageForServer(const Kelto_Message& rxMessage)
{
    if (!Talmor_ClientMessageTable::IsTakenBy(rxMessage.GetID(), Talmor_ClientMessageTable::TAKER_SERVER))
        return false;
    switch (rxMessage.GetID())
    {
    case TALMOR_MSGID_LOADOUT_CONFIRM:
    case TALMOR_MSGID_CREATEPLAYERACTOR:
    case TALMOR_MSGID_PAUSED:
    case TALMOR_MSGID_UNPAUSED:
    case TALMOR_MSGID_ACTION_QUERY:
    case TALMOR_MSGID_ACTION_RESPONSE:
        // They act for their sender, who must be the machine's own player.
        return Talmor_ClientMessages::IsFromOwnPlayer(rxMessage);
    case TALMOR_MSGID_END_LEVEL: return IsActorDeathReport(rxMessage);
    default:
        // The rest are checked further below, or by their handlers (a connection's own records).
        return true;
    }
}

// A player's tag names that player as the tagger, and says it was a player's (bit 1 as bit 0).
const char* CheckTag(const Kelto_Message& rxMessage)
{
    u32 uTagger = KELTO_GUID_UNREGISTERED;
    u32 uFlags = 0;
    if (rxMessage.GetDataSize() != TAG_SIZE || !rxMessage.ReadU32(TAG_TAGGER_OFFSET, uTagger) ||
        !rxMessage.ReadU32(TAG_FLAGS_OFFSET, uFlags))
        return "not a tag record";
    if (uTagger != rxMessage.GetFromGuid() || ((uFlags >> 1) & 1u) != (uFlags & 1u))
        return "a tag in another's name";
    return nullptr;
}

const char* CheckBulletCam(const Kelto_Message& rxMessage)
{
    // The partner's machine replays it with this reader: what it refuses never leaves the server.
    Talmor_BulletCamRecord::Record xRecord;
    if (const char* szWhy = Talmor_BulletCamRecord::Unpack(static_cast<const u8*>(rxMessage.GetConstData()),
                                                           rxMessage.GetDataSize(), xRecord))
        return szWhy;
    if (!Talmor_ClientMessages::IsOwnPlayerOrActorGuid(rxMessage, xRecord.uFirerGuid))
        return "a shot fired by another";
    // It stands for a kill shot, as the camera's end claim does: one of the sender's that the server
    // took, recent and not yet spent so, on a body it names (which it spends).
    u32 auNamed[Talmor_BulletCamRecord::uMAX_PATH_NODES];
    for (u32 u = 0; u < xRecord.uNumNodes; ++u)
        auNamed[u] = xRecord.axNodes[u].m_uEntityGuid;
    if (!Talmor_BulletCamClaims::NoteSharedSequence(rxMessage, xRecord.uFirerGuid, auNamed, xRecord.uNumNodes))
        return "no kill shot of its the server took backs the sequence";
    return nullptr;
}

// Null when the server takes the client's message, otherwise why not.
const char* WhyRefused(const Kelto_Message& rxMessage)
{
    if (!IsClientMessageForServer(rxMessage))
        return szNOT_SENT_BY_CLIENTS;
    switch (rxMessage.GetID())
    {
    case TALMOR_MSGID_TAGGED:
        if (!Talmor_ClientMessages::IsFromOwnPlayer(rxMessage))
            return "a tag in another's name";
        return CheckTag(rxMessage);
    case TALMOR_MSGID_SYNCHRONISED_BULLETCAM:
        if (!Talmor_ClientMessages::IsFromOwnPlayer(rxMessage))
            return "a bullet camera in another's name";
        return CheckBulletCam(rxMessage);
    case KELTO_MSG_SKIP_CUTSCENES:
        // The skip names the machine's first player and carries nothing.
        if (!Talmor_ClientMessages::IsFromOwnPlayer(rxMessage) || rxMessage.GetDataSize() != 0)
            return "not a skip of the sender's own";
        return nullptr;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
        // Relayed in its sender's name.
        return Talmor_ClientMessages::WhyEnvironmentHitRefused(rxMessage);
    case KELTO_MSG_TRIGGER_ACTION:
    {
        u32 uAction = 0;
        if (rxMessage.GetDataSize() != TRIGGER_ACTION_SIZE || !rxMessage.ReadU32(0, uAction))
            return "not an action record";
        return Talmor_ClientLevelActions::WhyRefused(uAction);
    }
    default: return nullptr;
    }
}
} // namespace

const char* Talmor_ClientMessages::WhyEnvironmentHitRefused(const Kelto_Message& rxMessage)
{
    const Talmor_HitClaimBounds::Claimant xClaimant = Talmor_HitClaimBounds::ResolveClaimant(rxMessage);
    if (!xClaimant.Names(rxMessage.GetFromGuid()))
        return "an environment hit in another's name";
    // The game's shot names its shooter as the record's attacker, or leaves it unset (none, packed as the
    // packer's none); the relayed record must not tell the other machines that someone else fired.
    Talmor_EntityDamage_ApplyToEnvironment xRecord;
    if (Talmor_EntityDamage_Message_ApplyToEnvironment::Read(xRecord, rxMessage) && xRecord.m_uAttackerGuid != 0 &&
        xRecord.m_uAttackerGuid != Talmor_MessageCompression::GUID_NONE && !xClaimant.Names(xRecord.m_uAttackerGuid))
        return "an environment hit whose record names another attacker";
    return nullptr;
}

bool Talmor_ClientMessages::IsTakenByServer(const Kelto_Message& rxMessage)
{
    if (!rxMessage.IsReceived())
        return true;
    // Before any check that would note it: an honest client sends these until it hears of the end.
    if (Talmor_ClientMessageTable::Find(rxMessage.GetID()) && !Talmor_ClientMessageTable::IsTakenAfterTheEnd(rxMessage))
        return false;
    if (const char* szWhy = WhyRefused(rxMessage))
    {
        ReportRefused(rxMessage, szWhy);
        return false;
    }
    return !IsRelayedByServer(rxMessage.GetID()) || AllowRelay(rxMessage);
}

bool Talmor_ClientMessages::IsFromOwnPlayer(const Kelto_Message& rxMessage)
{
    if (!rxMessage.IsReceived())
        return true;
    const s32 iMachine = rxMessage.GetSourceMachine();
    return iMachine > 0 && Kelto_Network::GetMachineOfPlayer(rxMessage.GetFromGuid(), true) == iMachine;
}

bool Talmor_ClientMessages::IsFromOwnActor(const Kelto_Message& rxMessage)
{
    const s32 iMachine = rxMessage.GetSourceMachine();
    const Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    const u32 uFrom = rxMessage.GetFromGuid();
    if (!rxMessage.IsReceived() || iMachine <= 0 || !pxInfos || uFrom == KELTO_GUID_UNREGISTERED)
        return false;
    for (u32 u = 0; u < Kelto_Network::GetNumPlayersOnMachine(iMachine); ++u)
    {
        const u32 uPlayer = Kelto_Network::GetPlayerOnMachine(iMachine, u);
        if (pxInfos->Exists(uPlayer) && pxInfos->GetActorGuid(uPlayer) == uFrom)
            return true;
    }
    return false;
}

bool Talmor_ClientMessages::IsOwnPlayerOrActorGuid(const Kelto_Message& rxMessage, u32 uGuid)
{
    if (!rxMessage.IsReceived())
        return true;
    const s32 iMachine = rxMessage.GetSourceMachine();
    if (iMachine <= 0 || uGuid == KELTO_GUID_UNREGISTERED)
        return false;
    if (Kelto_Network::GetMachineOfPlayer(uGuid, true) == iMachine)
        return true;
    const Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (!pxInfos)
        return false;
    for (u32 u = 0; u < Kelto_Network::GetNumPlayersOnMachine(iMachine); ++u)
    {
        const u32 uPlayer = Kelto_Network::GetPlayerOnMachine(iMachine, u);
        if (pxInfos->Exists(uPlayer) && pxInfos->GetActorGuid(uPlayer) == uGuid)
            return true;
    }
    return false;
}

bool Talmor_ClientMessages::AllowRelay(const Kelto_Message& rxMessage)
{
    if (!rxMessage.IsReceived())
        return true;
    const s32 iMachine = rxMessage.GetSourceMachine();
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    RelayBudget* pxBudget = nullptr;
    RelayBudget* pxFree = nullptr;
    RelayBudget* pxOldest = &s_axBudgets[0];
    for (RelayBudget& rx : s_axBudgets)
    {
        if (rx.iMachine == iMachine)
            pxBudget = &rx;
        else if (rx.iMachine < 0)
            pxFree = pxFree ? pxFree : &rx;
        else if (rx.uWindowStart < pxOldest->uWindowStart)
            pxOldest = &rx;
    }
    if (!pxBudget)
        pxBudget = pxFree ? pxFree : pxOldest;
    if (pxBudget->iMachine != iMachine || uNow - pxBudget->uWindowStart >= 1000)
    {
        pxBudget->iMachine = iMachine;
        pxBudget->uWindowStart = uNow;
        pxBudget->uCount = 0;
    }
    if (pxBudget->uCount < RELAYS_PER_SECOND)
    {
        ++pxBudget->uCount;
        return true;
    }
    u32 uUnwritten = 0;
    if (s_xOverBudget.Allow(&uUnwritten))
        Kelto_DebugPrintf("Server: dropped %s from machine %d (From %u): more than %u relays a second "
                          "(%u more not shown).\n",
                          Kelto_Network::GetMsgIDName(rxMessage.GetID()), (int)iMachine, rxMessage.GetFromGuid(),
                          RELAYS_PER_SECOND, uUnwritten);
    return false;
}

void Talmor_ClientMessages::ResetRelayBudgets()
{
    for (RelayBudget& rx : s_axBudgets)
        rx = RelayBudget();
}

u32 Talmor_ClientMessages::GetNumRefused() { return s_xRefused.GetCount(); }
u32 Talmor_ClientMessages::GetNumOverBudget() { return s_xOverBudget.GetCount(); }
