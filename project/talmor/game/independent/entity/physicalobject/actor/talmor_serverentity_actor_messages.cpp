// The server actor's message table: what it acts on, hands to its brain or inventory, relays to
// its client entities, or passes on; who may send it what from another machine; and the
// hand-over of a player's body to the AI and back.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_health.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_sound_registry.h"

namespace
{
// Payload sizes up to the last field each message's handling reads.
const u32 uFORCE_STATE_SIZE = 11;
const u32 uGRAB_BODY_SIZE = 60;
const u32 uGRAB_BODY_GUID_OFFSET = 52;
// The grab test's search radius around the grabber, and room for both to have moved since.
const f32 fGRAB_BODY_REACH = 2.0f + 3.0f;
const u32 uNEAR_MISS_SIZE = 28;
const u32 uNEAR_MISS_SHOOTER_OFFSET = 24;
const u32 uRESTORE_HEALTH_SIZE = 12;
const u32 uMOVE_CHAIN_HASH_OFFSET = 4;
const u32 uSET_PAUSED_SIZE = 8;
// The move tests offer a stealth kill within 1.5 m of the victim, with the grab's room for both to have
// moved since (a mount's reach is the turret's own).
const f32 fSTEALTH_KILL_REACH = 1.5f + 3.0f;
// A mount's record places the actor at the turret's mount point, a stealth kill's at the victim.
const f32 fPAIRED_PLACE_ROOM = 1.0f;
// The move tests place the start of a context move within 2.5 m of the actor at most (the sprint
// test's and the high climb's reach; cover, vaults and dives look nearer), with the grab's room
// for the actor to have moved since.
const f32 fCONTEXT_MOVE_REACH = 2.5f + 3.0f;

bool Finite(f32 f) { return std::isfinite(f); }

u32 ReadU32(const Kelto_Message& rxMessage, u32 uOffset)
{
    u32 u = 0;
    rxMessage.ReadU32(uOffset, u);
    return u;
}

u8 ReadU8(const Kelto_Message& rxMessage, u32 uOffset)
{
    return static_cast<const u8*>(rxMessage.GetConstData())[uOffset];
}

// Reads consecutive floats; false when one is not a number or infinite.
bool ReadFloats(const Kelto_Message& rxMessage, u32 uOffset, f32* pfOut, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        if (!rxMessage.ReadF32(uOffset + 4 * u, pfOut[u]) || !Finite(pfOut[u]))
            return false;
    }
    return true;
}

bool IsFiniteLaunch(const Talmor_ProjectileLaunchData& x)
{
    const f32 af[] = {x.m_xPosition.x,      x.m_xPosition.y,      x.m_xPosition.z,      x.m_xOrientation.x,
                      x.m_xOrientation.y,   x.m_xOrientation.z,   x.m_xOrientation.w,   x.m_xVelocity.x,
                      x.m_xVelocity.y,      x.m_xVelocity.z,      x.m_fDamageMultiplier, x.m_fFuseTime};
    for (f32 f : af)
        if (!Finite(f))
            return false;
    return true;
}

bool HasPayload(const Kelto_Message& rxMessage, u32 uSize)
{
    return rxMessage.GetConstData() && rxMessage.GetDataSize() >= uSize;
}

// What the player's own client says about its own actor: the client message table's own-actor rows.
bool IsOwnActorMessage(u16 usID)
{
    return Talmor_ClientMessageTable::IsTakenBy(usID, Talmor_ClientMessageTable::TAKER_OWN_ACTOR);
}

bool IsBrainMessage(u16 usID)
{
    switch (usID)
    {
    case TALMOR_MSGID_ADD_KNOWLEDGE:
    case TALMOR_MSGID_REMOVE_KNOWLEDGE:
    case TALMOR_MSGID_SET_TARGETING_PRIORITY:
    case TALMOR_MSGID_SET_ALERT_STATE:
    case KELTO_MSG_VESK_CREATE_GOAL:
    case KELTO_MSG_VESK_SET_PAUSED:
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_SET_NODE_PARAMS:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_LEAVE_NODE:
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    case KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL: return true;
    default: return false;
    }
}

// Messages that only tell the client entities.
bool IsPlainRelay(u16 usID)
{
    switch (usID)
    {
    case TALMOR_MSGID_STOW_WEAPON:
    case TALMOR_MSGID_UNSTOW_WEAPON:
    case TALMOR_MSGID_BINK_STOW_WEAPON:
    case TALMOR_MSGID_COMMANDER_EMERGE:
    case TALMOR_MSGID_COMMANDER_UNEMERGE:
    case TALMOR_MSGID_PASSENGER_DISMOUNT:
    case TALMOR_MSGID_TROOPER_DISMOUNT_BACK:
    case TALMOR_MSGID_TROOPER_DISMOUNT_SIDE:
    case TALMOR_MSGID_SET_TANK_COMMANDER_ANIMS:
    case TALMOR_MSGID_PLAYER_INCAPACITATED:
    case TALMOR_MSGID_PLAYSOUND_EXTENDED:
    case TALMOR_MSGID_KILLSCORE:
    case KELTO_MSG_TRIGGER_REWARD_EVENT: return true;
    default: return false;
    }
}

// What the actor passes on to the client entities of every machine when a client sends it:
// each counts against that machine's relay budget.
bool IsRelayedToClients(u16 usID)
{
    if (IsPlainRelay(usID))
        return true;
    switch (usID)
    {
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
    case TALMOR_MSGID_LAUNCH_PROJECTILE:
    case TALMOR_MSGID_PICKUP_ACQUIRED:
    case TALMOR_MSGID_NEAR_MISS_MESSAGE:
    case TALMOR_MSGID_SEARCHING_CORPSE:
    case TALMOR_MSGID_RESUSCITATION_COMPLETE:
    case TALMOR_MSGID_GRAB_BODY:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_COLLECT_ITEM:
    case KELTO_MSG_MOVE_START:
    case KELTO_MSG_MOVE_ABORT: return true;
    default: return false;
    }
}

// A player's actor played from the given machine.
bool IsActorOfMachine(u32 uActorGuid, s32 iMachine)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    return pxActor && pxActor->IsPlayer() &&
           Kelto_Network::GetMachineOfPlayer(pxActor->GetPlayerInfoGuid(), true) == iMachine;
}

Kelto_ReportLimiter s_xRefusedRemote;

f32 Distance(const Kelto_Vector_3& a, const Kelto_Vector_3& b) { return (a - b).Magnitude(); }

// Why a body is none the actor may grab, put down or search: one that is neither down nor dead, or,
// for a player's actor, a player's. The players share one side, and a player's body is its own
// player's: what moves it comes from the server's own logic (a soldier's carry), never from the
// other player's word. Null when it may.
const char* WhyNoBodyToHandle(const Talmor_ServerEntity_Actor& rxBody, const Talmor_ServerEntity_Actor* pxHandler)
{
    if (!rxBody.IsDownForMatch())
        return ", which is neither down nor dead";
    if (rxBody.IsPlayer() && (!pxHandler || pxHandler->IsPlayer()))
        return ", which is a player's";
    return nullptr;
}

// A body a player's machine says its actor searches (or has searched): the search is offered for a
// body the grab test finds, a soldier's down or dead within its reach; any other is dropped and noted.
bool IsSearchableBy(const Talmor_ServerEntity_Actor& rxBody, u32 uSearcherGuid, const Kelto_Message& rxMessage)
{
    const Talmor_ServerEntity_Actor* pxSearcher = Talmor_ServerEntity_Actor::FindByGUID(uSearcherGuid);
    const f32 fDistance = pxSearcher ? Distance(pxSearcher->GetPosition(), rxBody.GetPosition()) : 0.0f;
    const char* szWhy = WhyNoBodyToHandle(rxBody, pxSearcher);
    if (pxSearcher && !szWhy && fDistance <= fGRAB_BODY_REACH)
        return true;
    KELTO_LIMITED_DEBUGPRINTF(Talmor_ServerEntity_Actor::GetRefusedBodyReportLimiter(),
                              "Search of actor %u by actor %u (machine %d) %g m away%s; dropped.\n", rxBody.GetGuid(),
                              uSearcherGuid, (int)rxMessage.GetSourceMachine(), (double)fDistance, szWhy ? szWhy : "");
    return false;
}

// Why the server's copy of the actor cannot play a move that a player's machine started on another
// entity (a turret's seat, a victim, a body it carries); null when it can, or when the move names no
// other. A move naming the actor itself is left to the move, which refuses it on every machine.
// The moves a player's machine starts that pair its actor with another entity, each bounded by it.
bool IsPairedMove(u32 uMoveHash)
{
    static const u32 s_auPAIRED[] = {Talmor_GetMoveID("Talmor_Move_Mount"), Talmor_GetMoveID("Talmor_Move_Dismount"),
                                     Talmor_GetMoveID("Talmor_Move_StealthKill"), Talmor_GetMoveID("Talmor_Move_DropBody")};
    return std::find(std::begin(s_auPAIRED), std::end(s_auPAIRED), uMoveHash) != std::end(s_auPAIRED);
}

const char* PairedMoveRefusal(const Talmor_ServerEntity_Actor& rxActor, u32 uMoveHash, const Kelto_Message& rxMessage)
{
    static const u32 s_uMOUNT = Talmor_GetMoveID("Talmor_Move_Mount");
    static const u32 s_uDISMOUNT = Talmor_GetMoveID("Talmor_Move_Dismount");
    static const u32 s_uDROP_BODY = Talmor_GetMoveID("Talmor_Move_DropBody");
    if (!IsPairedMove(uMoveHash))
        return nullptr;
    Talmor_MoveStartData xData;
    const bool bRead = xData.Read(rxMessage.GetConstData(), rxMessage.GetDataSize()) && xData.AreVectorsFinite();
    const u32 uGuid = rxActor.GetGuid();
    if (uMoveHash == s_uDISMOUNT)
    {
        // The dismount takes the actor off the seat it holds, and there is none to leave otherwise.
        for (Kelto_HashedList_It<Talmor_ServerEntity_Turret> xIt(&Talmor_ServerEntity_Turret::GetList(), true);
             !xIt.IsFinished(); xIt.Next())
            if (xIt.GetCurrent() && xIt.GetCurrent()->GetOccupierGuid() == uGuid)
                return nullptr;
        return "no seat of its own to leave";
    }
    if (!bRead)
        return "no whole record of its target";
    if (xData.m_uTargetGuid == uGuid)
        return nullptr;
    if (uMoveHash == s_uMOUNT)
    {
        const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(xData.m_uTargetGuid);
        if (!pxTurret || !pxTurret->IsActive())
            return "no active turret";
        if (pxTurret->GetOccupierGuid() != KELTO_GUID_UNREGISTERED && pxTurret->GetOccupierGuid() != uGuid)
            return "a seat another actor holds";
        Kelto_Vector_3 xSeat;
        pxTurret->GetMountPosition(xSeat);
        if (!(Distance(xSeat, rxActor.GetPosition()) <= Talmor_ServerEntity_Turret::fMOUNT_REACH) ||
            !(Distance(xSeat, xData.m_xStartPosition) <= fPAIRED_PLACE_ROOM))
            return "a turret beyond its reach";
        return nullptr;
    }
    const Talmor_ServerEntity_Actor* pxPartner = Talmor_ServerEntity_Actor::FindByGUID(xData.m_uTargetGuid);
    if (uMoveHash == s_uDROP_BODY)
    {
        // The body it put down lies where the grab found it or went with the carrier: near it either way.
        const bool bBody = pxPartner && pxPartner->IsDownForMatch() &&
                           (pxPartner->GetCarrierGuid() == KELTO_GUID_UNREGISTERED || pxPartner->GetCarrierGuid() == uGuid);
        if (!bBody)
            return "no body down or dead to put down";
        if (pxPartner->IsPlayer())
            return "a player's body, which no other player handles";
        return Distance(pxPartner->GetPosition(), rxActor.GetPosition()) <= fGRAB_BODY_REACH ? nullptr
                                                                                              : "a body beyond its reach";
    }
    // The players' side is one and the soldiers the other: a player's actor is never a victim.
    if (!pxPartner || pxPartner->IsPlayer() || pxPartner->IsDownForMatch())
        return "no enemy on its feet";
    if (!(Distance(pxPartner->GetPosition(), rxActor.GetPosition()) <= fSTEALTH_KILL_REACH) ||
        !(Distance(pxPartner->GetPosition(), xData.m_xStartPosition) <= fSTEALTH_KILL_REACH))
        return "an enemy beyond its reach";
    return nullptr;
}

// Why the place a player's machine names in the record of its own context move (the start the body
// goes to, or the point a move blueprint's track is laid from) is none its actor could start from;
// null when it is near the server's copy, or when the move reads no place. The paired moves are
// bounded by their partner. An all-zero start names no place for the moves that take it as "stay"
// (a stance change, a plain exit from cover) or never read it (a fall, a revival stage), which is
// how the game's own machine sends them.
const char* ContextMovePlaceRefusal(const Talmor_ServerEntity_Actor& rxActor, u32 uMoveHash, const Kelto_Message& rxMessage)
{
    static const u32 s_uENTER_COVER = Talmor_GetMoveID("Talmor_Move_EnterCover");
    static const u32 s_uCORNER_TURN = Talmor_GetMoveID("Talmor_Move_Cover_CornerTurn");
    static const u32 s_uSTOP_AT_END = Talmor_GetMoveID("Talmor_Move_Cover_StopAtEnd");
    static const u32 s_uEDGE_TURN = Talmor_GetMoveID("Talmor_Move_Prone_EdgeTurn");
    if (IsPairedMove(uMoveHash))
        return nullptr;
    // A record the move cannot read is refused by the move itself, with its own note.
    Talmor_MoveStartData xData;
    if (!xData.Read(rxMessage.GetConstData(), rxMessage.GetDataSize()) || !xData.AreVectorsFinite())
        return nullptr;
    const bool bAlwaysRead = uMoveHash == s_uENTER_COVER || uMoveHash == s_uCORNER_TURN ||
                             uMoveHash == s_uSTOP_AT_END || uMoveHash == s_uEDGE_TURN || xData.m_uMoveBlueprintHash != 0;
    if (!bAlwaysRead && xData.m_xStartPosition.MagnitudeSquared() == 0.0f)
        return nullptr;
    return Distance(xData.m_xStartPosition, rxActor.GetPosition()) <= fCONTEXT_MOVE_REACH ? nullptr
                                                                                          : "a start beyond its reach";
}

// A drop the server refused still ends the carry, so that no body stays held on a refused word: each
// body the actor carries is put down where its carrier holds it, started as the carrier's own drop
// and so played on every machine.
void PutDownWhatItCarries(Talmor_ServerEntity_Actor& rxCarrier)
{
    static const u32 s_uDROP_BODY = Talmor_GetMoveID("Talmor_Move_DropBody");
    const u32 uGuid = rxCarrier.GetGuid();
    Kelto_Vector_3 xFacing = rxCarrier.GetOrientation().GetColumn2();
    xFacing.y = 0.0f;
    if (!(xFacing.MagnitudeSquared() > 0.0f))
        xFacing = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xFacing.Normalise();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true); !xIt.IsFinished();
         xIt.Next())
    {
        const Talmor_ServerEntity_Actor* pxBody = xIt.GetCurrent();
        if (!pxBody || pxBody == &rxCarrier || pxBody->GetCarrierGuid() != uGuid)
            continue;
        Talmor_MoveStartData xDrop;
        xDrop.SetMoveHash(s_uDROP_BODY);
        xDrop.m_xStartPosition = rxCarrier.GetPosition();
        xDrop.m_xStartDirection = xFacing;
        xDrop.m_uAnimationKey = Talmor_GrabPoint::uKEY_CARRIER_DROP;
        xDrop.m_uTargetGuid = pxBody->GetGuid();
        u8 aucRecord[Talmor_MoveStartData::uSIZE];
        xDrop.Write(aucRecord);
        if (Kelto_Message* pxMove = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucRecord), 0, aucRecord))
        {
            pxMove->SetGuaranteedDelivery(true);
            rxCarrier.SendMessage(pxMove, uGuid);
        }
    }
}

// What a client's machine asks of its actor that acts in the fight: a move, a throw, a revive or
// a grab. Once the level has ended none is taken.
bool IsFightAct(u16 usID)
{
    switch (usID)
    {
    case TALMOR_MSGID_PLAYERCOMMANDS:
    case TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED:
    case KELTO_MSG_MOVE_START:
    case TALMOR_MSGID_CREATE_GENERICPROJECTILE:
    case TALMOR_MSGID_LAUNCH_PROJECTILE:
    case TALMOR_MSGID_RESUSCITATION_START:
    case TALMOR_MSGID_GRAB_BODY:
    case TALMOR_MSGID_INVENTORY_CREATE_TRAP: return true;
    default: return false;
    }
}


// The health item a restore may come from: one with a unit spent for it or left to spend,
// whatever its use state.
Talmor_InventoryItem_Health* FindHealthItem(const Talmor_Inventory_System* pxInventory)
{
    Talmor_InventoryItem_Health* pxHeld = nullptr;
    if (pxInventory)
        pxInventory->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
                if (Talmor_InventoryItem_Health* pxHealth = dynamic_cast<Talmor_InventoryItem_Health*>(pxItem))
                    if (!pxHeld && pxHealth->CanBackRestore())
                        pxHeld = pxHealth;
                return !pxHeld;
            });
            return !pxHeld;
        });
    return pxHeld;
}
} // namespace

bool Talmor_ServerEntity_Actor::TakeNearMissClaim()
{
    // Rounds the server's copies of its guns fired by a shot (or were told their owner fired) since
    // the last near miss counted them, each backing a few near misses for a short while; a round a
    // hit claim spent is no shot the server saw.
    u32 uSpent = 0;
    // A near miss may come from any gun the actor holds or mans; a launcher's rounds burst and do
    // not whistle past.
    Talmor_HitClaimBounds::ForEachHeldGun(*this, [&](Talmor_InventoryWeapon_RangedWeapon& rxGun) {
        uSpent += rxGun.GetRoundsShot();
        return true;
    });
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    if (uSpent < m_uNearMissRoundsCounted)
        m_uNearMissRoundsCounted = uSpent;
    if (fNow < m_fNearMissBackedTime || fNow - m_fNearMissBackedTime > fNEAR_MISS_WINDOW)
        m_uNearMissesBacked = 0;
    if (uSpent > m_uNearMissRoundsCounted)
    {
        const u32 uRounds = std::min(uSpent - m_uNearMissRoundsCounted, uNEAR_MISS_ROUNDS_HELD);
        m_uNearMissesBacked = std::min(m_uNearMissesBacked + uRounds * uNEAR_MISSES_PER_ROUND,
                                       uNEAR_MISS_ROUNDS_HELD * uNEAR_MISSES_PER_ROUND);
        m_uNearMissRoundsCounted = uSpent;
        m_fNearMissBackedTime = fNow;
    }
    if (m_uNearMissesBacked > 0)
    {
        --m_uNearMissesBacked;
        return true;
    }
    // A round the near miss could stand for but no shot fired backs nothing: the claim spends no
    // round of its own.
    return false;
}

bool Talmor_ServerEntity_Actor::AcceptsFromMachine(const Kelto_Message& rxMessage) const
{
    const u16 usID = rxMessage.GetID();
    const s32 iMachine = rxMessage.GetSourceMachine();
    if (usID == KELTO_MSG_CLIENT_REQUESTCREATEMSG)
        return true;
    if (IsOwnActorMessage(usID))
        return IsPlayer() && Kelto_Network::GetMachineOfPlayer(m_uPlayerInfoGuid, true) == iMachine;
    switch (usID)
    {
    case TALMOR_MSGID_SEARCHING_CORPSE:
        return HasPayload(rxMessage, 4) && IsActorOfMachine(ReadU32(rxMessage, 0), iMachine);
    case TALMOR_MSGID_CORPSE_SEARCHED: return IsActorOfMachine(rxMessage.GetFromGuid(), iMachine);
    case TALMOR_MSGID_NEAR_MISS_MESSAGE:
        return HasPayload(rxMessage, uNEAR_MISS_SIZE) &&
               IsActorOfMachine(ReadU32(rxMessage, uNEAR_MISS_SHOOTER_OFFSET), iMachine);
    default: return false;
    }
}

bool Talmor_ServerEntity_Actor::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    return AcceptsFromMachine(rxMessage);
}

bool Talmor_ServerEntity_Actor::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    Kelto_Message& rxMessage = *pxMessage;
    const u16 usID = rxMessage.GetID();
    if (rxMessage.IsReceived() && !AcceptsFromMachine(rxMessage))
    {
        KELTO_LIMITED_NOTEF(s_xRefusedRemote, "Actor %u dropped message %u from machine %d (From %u): not its to take.",
                            GetGuid(), (unsigned)usID, (int)rxMessage.GetSourceMachine(), rxMessage.GetFromGuid());
        return true;
    }
    // An honest machine goes on sending these until it hears of the end: they are dropped unnoted.
    if (rxMessage.IsReceived() && IsFightAct(usID) && Talmor_Multiplayer_Game::IsMatchEnding())
        return true;
    // Refused whole, so that the server and the other machines do not part ways over it.
    if (rxMessage.IsReceived() && IsRelayedToClients(usID) && !Talmor_ClientMessages::AllowRelay(rxMessage))
        return true;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 uGuid = GetGuid();
    auto Relay = [&](bool bGuaranteed) {
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, uGuid, bGuaranteed, true);
    };
    auto PostToBrain = [&]() {
        if (Kelto_PhysicalObject_Brain* pxBrain = GetBrain())
            pxBrain->PostMessage(pxMessage);
    };

    if (IsBrainMessage(usID))
    {
        PostToBrain();
        return true;
    }
    if (IsPlainRelay(usID))
    {
        Relay(false);
        return true;
    }

    switch (usID)
    {
    case TALMOR_MSGID_FORCE_STATE:
    {
        if (!HasPayload(rxMessage, uFORCE_STATE_SIZE))
            return true;
        m_fLastForcedStateTime = Kelto_Timers::GetSyncedTime();
        const s32 iStance = static_cast<s32>(ReadU32(rxMessage, 4));
        const bool bAiming = ReadU8(rxMessage, 8) != 0;
        if (ReadU8(rxMessage, 9) != 0 && iStance != 4 && iStance != m_iStance)
            ChangeStance(iStance, nullptr, false);
        if (ReadU8(rxMessage, 10) != 0 && bAiming != ((m_uFlagsB & FLAGB_AIMING) != 0))
            m_uFlagsB = bAiming ? (m_uFlagsB | FLAGB_AIMING) : (m_uFlagsB & ~static_cast<u32>(FLAGB_AIMING));
        Relay(true);
        return true;
    }
    case TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET:
    {
        if (!HasPayload(rxMessage, 4))
            return true;
        const u32 uTurret = ReadU32(rxMessage, 0);
        if (rxWorld.IsTurretActive(uTurret))
        {
            if (GetBrain())
                rxWorld.BrainUseTurret(*this, uTurret);
        }
        else
        {
            KELTO_ASSERTF(false,
                          "Talmor_ServerEntity_Actor::HandleMessage,\nTALMOR_MSGID_SQUAD_OR_AI_USE_TURRET - \n Turret Guid is "
                          "either not set, or turret entity is Inactive\n check you tools setups. Turret Guid %d",
                          (int)uTurret);
        }
        return true;
    }
    case TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET:
        if (rxMessage.GetDataSize() > 0 && GetBrain())
            rxWorld.BrainLeaveTurret(*this);
        return true;
    case TALMOR_MSGID_CONVERT_PLAYER_TO_AI: ConvertPlayerToAI(rxMessage); return true;
    case TALMOR_MSGID_CONVERT_AI_TO_PLAYER: ConvertAIToPlayer(); return true;
    case TALMOR_MSGID_ADD_ANCHOR:
    {
        if (!HasPayload(rxMessage, 4))
            return true;
        const u32 uAnchor = ReadU32(rxMessage, 0);
        Talmor_ServerNode_AnchorPoint* pxAnchor =
            uAnchor != KELTO_GUID_UNREGISTERED ? Talmor_ServerNode_AnchorPoint::FindByGUID(uAnchor) : nullptr;
        if (pxAnchor)
        {
            pxAnchor->AddActor(uGuid);
            m_uAnchorGuid = pxAnchor->GetGuid();
        }
        return true;
    }
    case TALMOR_MSGID_CLEAR_ANCHOR:
        if (m_uAnchorGuid != KELTO_GUID_UNREGISTERED)
        {
            if (Talmor_ServerNode_AnchorPoint* pxAnchor = Talmor_ServerNode_AnchorPoint::FindByGUID(m_uAnchorGuid))
            {
                pxAnchor->RemoveActor(uGuid);
                m_uAnchorGuid = KELTO_GUID_UNREGISTERED;
            }
        }
        return true;
    case TALMOR_MSGID_PLAYERCOMMANDS:
    case TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED:
    {
        // A malformed payload has been reported by its reader.
        Talmor_Message_PlayerCommands xCommands;
        if (rxMessage.GetDataSize() > 0 && xCommands.ReadFromMessage(rxMessage))
            ApplyPlayerCommands(xCommands, rxMessage.GetTime());
        return true;
    }
    case TALMOR_MSGID_RESUSCITATION_START:
    {
        if (!HasPayload(rxMessage, 4))
            return true;
        Talmor_ServerEntity_Actor* pxTarget = FindByGUID(ReadU32(rxMessage, 0));
        // A player revives a partner lying within the reach its body grab has, and nobody else.
        if (rxMessage.IsReceived() && pxTarget &&
            (!pxTarget->IsPlayer() || !((pxTarget->GetPosition() - GetPosition()).Magnitude() <= fGRAB_BODY_REACH)))
        {
            static Kelto_ReportLimiter s_xFarRevive;
            KELTO_LIMITED_NOTEF(s_xFarRevive, "Actor %u (machine %d) started to revive actor %u %g m away%s; refused.", uGuid,
                                (int)rxMessage.GetSourceMachine(), pxTarget->GetGuid(),
                                (double)(pxTarget->GetPosition() - GetPosition()).Magnitude(),
                                pxTarget->IsPlayer() ? "" : ", which is no player's");
            return true;
        }
        // Nobody revives himself.
        if (pxTarget && pxTarget != this && pxTarget->IsIncapacitated())
        {
            m_uReviveTargetGuid = pxTarget->GetGuid();
            pxTarget->StartResuscitation(uGuid, IsAIControlled(), rxMessage.GetTime());
        }
        return true;
    }
    case TALMOR_MSGID_RESUSCITATION_ABORT:
        if (Talmor_ServerEntity_Actor* pxTarget = FindByGUID(m_uReviveTargetGuid))
            pxTarget->AbortResuscitation();
        m_uReviveTargetGuid = KELTO_GUID_UNREGISTERED;
        return true;
    case TALMOR_MSGID_RESUSCITATION_COMPLETE:
        m_uReviveTargetGuid = KELTO_GUID_UNREGISTERED;
        Relay(true);
        return true;
    case TALMOR_MSGID_CREATE_GENERICPROJECTILE:
        // The sender becomes the holder: an actor's items ask for themselves, never for another,
        // from what its inventory holds.
        if (rxMessage.GetFromGuid() == uGuid)
            rxWorld.CreateGenericProjectile(rxMessage, m_pxInventory);
        return true;
    case TALMOR_MSGID_LAUNCH_PROJECTILE:
    {
        Talmor_ProjectileLaunchData xLaunch;
        if (!Talmor_ReadProjectileRecord(xLaunch, rxMessage) || !IsFiniteLaunch(xLaunch))
            return true;
        // The clients mirror the launch as the server bounded it.
        if (rxMessage.IsReceived() && Talmor_ServerEntity_Projectile::BoundRemoteLaunch(xLaunch, uGuid) &&
            rxMessage.GetDataSize() >= Talmor_ProjectileLaunchData::uSIZE)
            xLaunch.Serialise(static_cast<u8*>(pxMessage->GetData()));
        // Clients mirror only a launch the server made: a refused one would fly on their screens alone.
        if (rxWorld.LaunchProjectile(uGuid, xLaunch, IsDead() ? KELTO_GUID_UNREGISTERED : uGuid))
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, xLaunch.m_uProjectileGuid, false, true);
        return true;
    }
    case TALMOR_MSGID_PHYSICS_REORIENTATION_RESET: return true;
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
        if (m_pxInventory)
            m_pxInventory->HandleMessage(pxMessage);
        PostToBrain();
        return true;
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
        if (Talmor_Inventory_System* pxInventory = GetInventorySystem())
            pxInventory->HandleMessage(pxMessage);
        Relay(false);
        return true;
    case TALMOR_MSGID_INVENTORY_RESTORE_HEALTH:
    {
        if (IsDead() || !HasPayload(rxMessage, uRESTORE_HEALTH_SIZE))
            return true;
        f32 afValues[2];
        if (!ReadFloats(rxMessage, 4, afValues, 2))
            return true;
        // A health item only ever gives health: a negative amount would drain the actor.
        if (afValues[0] < 0.0f)
        {
            static Kelto_ReportLimiter s_xNegativeRestore;
            KELTO_LIMITED_NOTEF(s_xNegativeRestore, "Restore-health of %.1f for actor %u refused: health items never drain.",
                                afValues[0], GetGuid());
            return true;
        }
        if (rxMessage.IsReceived())
        {
            // A client restores its actor only with a health item its actor holds, one use at a
            // time, with that item's own values.
            Talmor_InventoryItem_Health* pxItem = FindHealthItem(m_pxInventory);
            if (!pxItem || IsRestoringHealth())
            {
                static Kelto_ReportLimiter s_xNoItem;
                KELTO_LIMITED_NOTEF(s_xNoItem, "Restore-health of %.1f for actor %u (machine %d) refused: %s.", afValues[0],
                                    GetGuid(), (int)rxMessage.GetSourceMachine(),
                                    pxItem ? "a restore runs already" : "it holds no health item");
                return true;
            }
            // One restore per unit spent, at the item's own amount and pace.
            if (!pxItem->SpendOnRestore())
                return true;
            StartRestoreHealth(static_cast<u32>(pxItem->GetRestoreMode()), pxItem->GetRestoreAmount(),
                               pxItem->GetRestoreDuration());
            return true;
        }
        StartRestoreHealth(ReadU32(rxMessage, 0), afValues[0], afValues[1]);
        return true;
    }
    case TALMOR_MSGID_NEAR_MISS_MESSAGE:
    {
        // A client's near miss is a round its actor fired: none, and nothing ducks, hears or is
        // told of it.
        if (rxMessage.IsReceived())
        {
            const u32 uClaimed = HasPayload(rxMessage, uNEAR_MISS_SIZE) ? ReadU32(rxMessage, uNEAR_MISS_SHOOTER_OFFSET)
                                                                        : KELTO_GUID_UNREGISTERED;
            Talmor_ServerEntity_Actor* pxClaimant = FindByGUID(uClaimed);
            if (!pxClaimant || !pxClaimant->TakeNearMissClaim())
            {
                static Kelto_ReportLimiter s_xNoRound;
                KELTO_LIMITED_NOTEF(s_xNoRound,
                                    "Near miss of actor %u's shot at actor %u (machine %d): no round of its fired; dropped.",
                                    uClaimed, uGuid, (int)rxMessage.GetSourceMachine());
                return true;
            }
        }
        if (IsPlayer())
        {
            Relay(false);
            return true;
        }
        if (!HasPayload(rxMessage, uNEAR_MISS_SIZE))
            return true;
        f32 afPosition[3];
        if (!ReadFloats(rxMessage, 8, afPosition, 3))
            return true;
        const u32 uShooter = ReadU32(rxMessage, uNEAR_MISS_SHOOTER_OFFSET);
        const Talmor_ServerEntity_Actor* pxShooter = FindByGUID(uShooter);
        if (pxShooter && pxShooter->IsPlayer())
        {
            // A player's shots are heard only while the player's noises count.
            if (!pxShooter->GetFootstepNoiseEnabled())
                return true;
            rxWorld.RegisterProjectSound(uShooter, Kelto_Vector_3(afPosition[0], afPosition[1], afPosition[2]),
                                         uNOISE_NEAR_MISS, fNOISE_NEAR_MISS_RADIUS);
        }
        OnNearMiss();
        return true;
    }
    case TALMOR_MSGID_INVENTORY_CREATE_TRAP:
        // The sender becomes the trap's owner: an actor's items lay traps for themselves only,
        // from what its inventory holds.
        if (rxMessage.GetFromGuid() == uGuid)
            rxWorld.CreateTrap(rxMessage, m_pxInventory);
        return true;
    case TALMOR_MSGID_PICKUP_ACQUIRED:
    {
        if (!HasPayload(rxMessage, 4))
            return true;
        const u32 uPickup = ReadU32(rxMessage, 0);
        s32 iType = 0;
        u32 uFlags = 0;
        u32 uReward = 0;
        if (!rxWorld.GetPickup(uPickup, iType, uFlags, uReward))
            return true;
        // The client decides what its actor picks up, but only within the actor's reach.
        Kelto_Vector_3 xPickup;
        if (rxWorld.GetPickupPosition(uPickup, xPickup) && (xPickup - GetPosition()).Magnitude() > fMAX_PICKUP_REACH)
        {
            static Kelto_ReportLimiter s_xOutOfReach;
            KELTO_LIMITED_NOTEF(s_xOutOfReach, "Actor %u (machine %d) took pickup %u from %g m away, beyond its reach; refused.",
                                uGuid, (int)rxMessage.GetSourceMachine(), uPickup,
                                (double)(xPickup - GetPosition()).Magnitude());
            return true;
        }
        if (iType != 4)
        {
            if (uFlags & 1u)
                return true;
            if (iType == 5)
            {
                const u32 auReward[2] = {uREWARD_PICKUP, uReward};
                u8 aucReward[8];
                std::memcpy(aucReward, auReward, sizeof(aucReward));
                if (Kelto_Message* pxReward =
                        Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER_REWARD_EVENT, sizeof(aucReward), 0, aucReward))
                {
                    pxReward->SetGuaranteedDelivery(true);
                    SendMessage(pxReward, KELTO_GUID_SERVER);
                }
            }
            rxWorld.CollectPickup(uPickup, uGuid);
            // The client collects what the pickup holds into its inventory and reports it.
            u32 uWeapon = 0;
            u32 uItem = 0;
            rxWorld.GetPickupItems(uPickup, uWeapon, uItem);
            GrantCollect(uWeapon);
            GrantCollect(uItem);
        }
        Relay(false);
        return true;
    }
    case TALMOR_MSGID_CORPSE_SEARCHED:
        if (rxMessage.IsReceived() && !IsSearchableBy(*this, rxMessage.GetFromGuid(), rxMessage))
            return true;
        m_uFlagsA |= FLAGA_CORPSE_SEARCHED;
        FireEvent(EVENT_CORPSE_SEARCHED);
        return true;
    case TALMOR_MSGID_SEARCHING_CORPSE:
        if (!HasPayload(rxMessage, 4) || m_uSearchingCorpseGuid != KELTO_GUID_UNREGISTERED)
            return true;
        if (rxMessage.IsReceived() && !IsSearchableBy(*this, ReadU32(rxMessage, 0), rxMessage))
            return true;
        m_uSearchingCorpseGuid = ReadU32(rxMessage, 0);
        Relay(true);
        return true;
    case TALMOR_MSGID_GRAB_BODY:
    {
        if (!HasPayload(rxMessage, uGRAB_BODY_SIZE))
            return true;
        const Talmor_ServerEntity_Actor* pxBody = FindByGUID(ReadU32(rxMessage, uGRAB_BODY_GUID_OFFSET));
        if (!pxBody)
            return true;
        // Only a soldier's body that lies down or dead within the grab test's reach can be taken up.
        const f32 fDistance = (pxBody->GetPosition() - GetPosition()).Magnitude();
        const char* szWhy = WhyNoBodyToHandle(*pxBody, this);
        // The grab starts where the test found the body, its own place or a spot within reach of it:
        // a start beyond that moves the carrier and the body across the level in a moment.
        Talmor_MoveStartData xGrab;
        if (!szWhy && !(xGrab.Read(rxMessage.GetConstData(), uGRAB_BODY_SIZE) && xGrab.AreVectorsFinite() &&
                        Distance(xGrab.m_xStartPosition, pxBody->GetPosition()) <= fGRAB_BODY_REACH))
            szWhy = ", its start beyond the grab's reach of the body";
        if (pxBody == this || szWhy || !(fDistance <= fGRAB_BODY_REACH))
        {
            KELTO_LIMITED_NOTEF(GetRefusedBodyReportLimiter(), "Actor %u (machine %d) grabbed actor %u %g m away%s; refused.",
                                uGuid, (int)rxMessage.GetSourceMachine(), pxBody->GetGuid(), (double)fDistance,
                                szWhy ? szWhy : "");
            return true;
        }
        // A carrier whose server copy is gone holds nothing.
        const u32 uCarrier = pxBody->GetCarrierGuid();
        if (uCarrier != KELTO_GUID_UNREGISTERED && uCarrier != uGuid && FindByGUID(uCarrier))
            return true;
        u8 aucRecord[uGRAB_BODY_SIZE];
        std::memcpy(aucRecord, rxMessage.GetConstData(), uGRAB_BODY_SIZE);
        Kelto_Message_MoveStart xStart;
        xStart.Read(aucRecord, uGRAB_BODY_SIZE);
        xStart.SetFlag0(true);
        xStart.Write(aucRecord);
        if (Kelto_Message* pxMove = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, uGRAB_BODY_SIZE, 0, aucRecord))
        {
            pxMove->SetGuaranteedDelivery(true);
            SendMessage(pxMove, uGuid);
        }
        return true;
    }
    case TALMOR_MSGID_REMOTELOCAL_BULLETCAM:
    {
        f32 fSeconds = 0.0f;
        if (!HasPayload(rxMessage, 4) || !ReadFloats(rxMessage, 0, &fSeconds, 1))
            return true;
        if (rxMessage.IsReceived())
        {
            fSeconds = Talmor_BulletCamClaims::TakeEndClaim(uGuid, fSeconds);
            if (fSeconds < 0.0f)
            {
                KELTO_LIMITED_NOTEF(Talmor_BulletCamClaims::Reports(),
                                    "Bullet-camera end for actor %u from machine %d: no kill shot or shared sequence "
                                    "of its own started one; it holds only if one comes before its end.",
                                    uGuid, (int)rxMessage.GetSourceMachine());
                return true;
            }
        }
        SetBulletCamEndTime(fSeconds);
        return true;
    }
    case KELTO_MSG_DEACTIVATE:
    case KELTO_MSG_FREEZE:
    case KELTO_MSG_UNFREEZE:
    {
        // A player's body, or one a player carries, stays with its player.
        if (IsPlayer())
            return true;
        const Talmor_ServerEntity_Actor* pxCarrier = FindByGUID(m_uCarrierGuid);
        if (pxCarrier && pxCarrier->IsPlayer())
            return true;
        return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
    case KELTO_MSG_VESK_GS2_USE_NODE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE:
        if (!IsPlayer())
            PostToBrain();
        return true;
    case KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA:
    {
        if (!HasPayload(rxMessage, Vesk_GS2_AnimSequenceData::uSIZE))
            return true;
        f32 afValues[8];
        // Start timer, then position and orientation from offset 8.
        rxMessage.ReadF32(0, afValues[0]);
        for (u32 u = 0; u < 7; ++u)
            rxMessage.ReadF32(8 + 4 * u, afValues[1 + u]);
        m_xAnimSequence.m_fStartTimer = afValues[0];
        m_xAnimSequence.m_uAnimTemplateSequenceID = ReadU32(rxMessage, 4);
        m_xAnimSequence.m_xPosition = Kelto_Vector_3(afValues[1], afValues[2], afValues[3]);
        m_xAnimSequence.m_xOrientQ = Kelto_Quat(afValues[4], afValues[5], afValues[6], afValues[7]);
        m_xAnimSequence.m_uFlags = ReadU32(rxMessage, 36);
        if ((m_uFlagsB & FLAGB_CLIENT_UPDATE_SENT) && !IsDead())
            Relay(false);
        return true;
    }
    case KELTO_MSG_MOVE_START:
    {
        // A player's machine starts for its actor only its own context moves, its fall and what
        // those hand over to, and only moves the actor's set holds: a reaction, an AI move or a body
        // grab started at its word would play on every machine without the server's cause.
        Kelto_Message_MoveStart xStart;
        if (rxMessage.IsReceived())
        {
            const char* szWhy = nullptr;
            if (!rxMessage.GetConstData() || !xStart.Read(rxMessage.GetConstData(), rxMessage.GetDataSize()) ||
                !rxWorld.TwinHasMove(uGuid, xStart.GetMoveHash()))
                szWhy = "no move of its set";
            else if (!Talmor_IsMoveStartedByPlayersMachine(xStart.GetMoveHash()))
                szWhy = "a move a player's machine never starts";
            else if (const char* szPaired = PairedMoveRefusal(*this, xStart.GetMoveHash(), rxMessage))
                szWhy = szPaired;
            else
                szWhy = ContextMovePlaceRefusal(*this, xStart.GetMoveHash(), rxMessage);
            if (szWhy)
            {
                KELTO_LIMITED_NOTEF(GetRefusedMoveStartReportLimiter(), "Move start 0x%08X for actor %u from machine %d: %s; dropped.",
                                    xStart.GetMoveHash(), uGuid, (int)rxMessage.GetSourceMachine(), szWhy);
                if (xStart.GetMoveHash() == Talmor_GetMoveID("Talmor_Move_DropBody"))
                    PutDownWhatItCarries(*this);
                return true;
            }
        }
        Relay(true);
        // The rider's own dismount leaves the seat here as the server's put-off does, whether or not
        // the move plays on this machine: a seat held past it would refuse the partner's mount.
        if (rxMessage.IsReceived() && xStart.GetMoveHash() == Talmor_GetMoveID("Talmor_Move_Dismount"))
            for (Kelto_HashedList_It<Talmor_ServerEntity_Turret> xIt(&Talmor_ServerEntity_Turret::GetList(), true);
                 !xIt.IsFinished(); xIt.Next())
                if (xIt.GetCurrent() && xIt.GetCurrent()->GetOccupierGuid() == uGuid)
                    xIt.GetCurrent()->FreeSeatOf(uGuid);
        return true;
    }
    case KELTO_MSG_MOVE_ABORT: Relay(true); return true;
    case KELTO_MSG_MOVE_FINISHED: return true;
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM:
    case TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM:
    case TALMOR_MSGID_INVENTORY_REQUEST_ITEM_INSTANT:
    case TALMOR_MSGID_INVENTORY_COLLECT_ITEM:
        if (rxMessage.IsReceived() && !TakesClientInventoryMessage(rxMessage))
            return true;
        return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    case KELTO_MSG_MOVECHAINCOMPLETE:
    {
        if (!HasPayload(rxMessage, uMOVE_CHAIN_HASH_OFFSET + 4))
            return true;
        const u32 uFirstMove = ReadU32(rxMessage, uMOVE_CHAIN_HASH_OFFSET);
        if (uFirstMove == uMOVE_VEHICLE_PASSENGER_DISMOUNT || uFirstMove == uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND ||
            uFirstMove == uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND_SIDE)
            FinishDismount();
        else if (uFirstMove == uMOVE_DROPPED && !(m_uFlagsA & FLAGA_RESCUE_LOCK))
        {
            m_ucBodyHeld = 0;
            m_ucFollowBody = 1;
        }
        return true;
    }
    default: return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

void Talmor_ServerEntity_Actor::GrantCollect(u32 uItemHash)
{
    if (uItemHash == 0)
        return;
    if (m_uNumCollectGrants == uMAX_COLLECT_GRANTS)
    {
        std::memmove(m_auCollectGrants, m_auCollectGrants + 1, sizeof(u32) * (uMAX_COLLECT_GRANTS - 1));
        --m_uNumCollectGrants;
    }
    m_auCollectGrants[m_uNumCollectGrants++] = uItemHash;
}

Kelto_ReportLimiter& Talmor_ServerEntity_Actor::GetRefusedMoveStartReportLimiter()
{
    static Kelto_ReportLimiter s_xRefusedMoveStart;
    return s_xRefusedMoveStart;
}

Kelto_ReportLimiter& Talmor_ServerEntity_Actor::GetRefusedBodyReportLimiter()
{
    static Kelto_ReportLimiter s_xRefusedBody;
    return s_xRefusedBody;
}

Kelto_ReportLimiter& Talmor_ServerEntity_Actor::GetRefusedInventoryReportLimiter()
{
    static Kelto_ReportLimiter s_xRefusedInventory;
    return s_xRefusedInventory;
}

bool Talmor_ServerEntity_Actor::TakesClientInventoryMessage(const Kelto_Message& rxMessage)
{
    const u16 usID = rxMessage.GetID();
    const bool bCollect = usID == TALMOR_MSGID_INVENTORY_COLLECT_ITEM;
    u32 uGroupHash = 0;
    u32 uItemHash = 0;
    const char* szWhy = nullptr;
    Talmor_Inventory_Group* pxGroup = nullptr;
    if (!HasPayload(rxMessage, bCollect ? 16 : 8) || !rxMessage.ReadU32(0, uGroupHash) ||
        !rxMessage.ReadU32(4, uItemHash))
        szWhy = "not a whole record";
    else if (!m_pxInventory || !(pxGroup = m_pxInventory->GetGroup(uGroupHash)))
        szWhy = "a group the actor does not have";
    else if (!bCollect)
    {
        // Putting every item away (no item) is always the actor's to do.
        if (uItemHash != 0 && !pxGroup->GetItem(uItemHash))
            szWhy = "a switch to an item the actor does not hold";
    }
    else if (!pxGroup->GetItem(uItemHash))
    {
        // A refill of a held item is bounded by what the item carries; a new item needs its giver.
        u32 u = 0;
        while (u < m_uNumCollectGrants && m_auCollectGrants[u] != uItemHash)
            ++u;
        if (u == m_uNumCollectGrants)
            szWhy = "an item neither the level nor a pickup gave the actor";
        else
        {
            std::memmove(m_auCollectGrants + u, m_auCollectGrants + u + 1, sizeof(u32) * (m_uNumCollectGrants - u - 1));
            --m_uNumCollectGrants;
        }
    }
    if (!szWhy)
        return true;
    KELTO_LIMITED_NOTEF(GetRefusedInventoryReportLimiter(),
                        "Actor %u dropped %s from machine %d (group 0x%08X, item 0x%08X): %s.", GetGuid(),
                        Kelto_Network::GetMsgIDName(usID), (int)rxMessage.GetSourceMachine(), uGroupHash, uItemHash,
                        szWhy);
    return false;
}

void Talmor_ServerEntity_Actor::FinishDismount()
{
    // The brain resumes at once, before the seats are cleared.
    u8 aucPaused[uSET_PAUSED_SIZE] = {};
    if (Kelto_Message* pxPaused = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, uSET_PAUSED_SIZE, 0, aucPaused))
    {
        pxPaused->SetToGuid(GetGuid());
        pxPaused->SetFromGuid(GetGuid());
        HandleMessage(pxPaused);
        Kelto_Network::FreeMessage(pxPaused);
    }
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    if (rxWorld.RemoveVehiclePassenger(m_uVehicleGuid, GetGuid()))
    {
        ClearControlModes();
        if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
            pxBody->SetNoCollisionHandle(-1);
        rxWorld.UpdateBrainKnowledgeNow(*this, Kelto_Timers::GetGameFrameTime());
    }
    FireEvent(EVENT_DISMOUNTED);
}

void Talmor_ServerEntity_Actor::ConvertPlayerToAI(const Kelto_Message& rxMessage)
{
    KELTO_ASSERT(IsPlayer(), "ConvertPlayerToAI message sent to an AI, ignoring message.");
    if (!IsPlayer() || GetBrain())
        return;
    CreateAndInitialiseBrain();
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    if (rxWorld.TwinExists(GetGuid()))
    {
        KELTO_ASSERT(!m_pxPhysicsObjectHandler && !GetPhysicsObject(),
                     "Server player shouldn't have physics pointers unless it's already using gamescene.");
        rxWorld.HandOverTwinPhysics(*this);
    }
    if (HasPayload(rxMessage, 4))
    {
        if (Kelto_PhysicalObject_Brain* pxBrain = GetBrain())
        {
            m_uPlayerGameSceneNodeGuid = ReadU32(rxMessage, 0);
            Kelto_PhysicalObject_VeskBrain* pxVesk = dynamic_cast<Kelto_PhysicalObject_VeskBrain*>(pxBrain);
            Vesk_Brain* pxVeskBrain = pxVesk ? pxVesk->GetVeskBrain() : nullptr;
            if (pxVeskBrain)
                pxVeskBrain->SetBehaviourTreeKey(uBEHAVIOUR_TREE_PLAYER_AS_AI);
            if (Kelto_Message* pxActivate = Kelto_Network::AllocateMessage(KELTO_MSG_ACTIVATE, 0, 0))
            {
                pxActivate->SetToGuid(GetGuid());
                pxActivate->SetFromGuid(GetGuid());
                pxBrain->PostMessage(pxActivate);
                Kelto_Network::FreeMessage(pxActivate);
            }
            if (pxVeskBrain)
                pxVeskBrain->Refresh();
        }
    }
    m_uFlagsA = (m_uFlagsA | FLAGA_PLAYER_CONVERTED_TO_AI) & ~static_cast<u32>(FLAGA_AI_TO_PLAYER_PENDING);
}

void Talmor_ServerEntity_Actor::ConvertAIToPlayer()
{
    KELTO_ASSERT(IsPlayer(), "ConvertAIToPlayer message sent to an AI (that wasn't previously a player), ignoring message.");
    if (!IsPlayer() || !GetBrain())
        return;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    if (!rxWorld.TwinExists(GetGuid()))
    {
        // Tried again by the frame update until the twin exists.
        m_uFlagsA |= FLAGA_AI_TO_PLAYER_PENDING;
        return;
    }
    DestroyBrain();
    rxWorld.TakeBackTwinPhysics(*this);
    m_uFlagsA &= ~static_cast<u32>(FLAGA_PLAYER_CONVERTED_TO_AI);
}

void Talmor_ServerEntity_Actor::SetBulletCamEndTime(f32 fSecondsFromNow)
{
    // A client's say-so must not make its actor invulnerable for good.
    f32 f = fSecondsFromNow < 0.0f ? 0.0f : fSecondsFromNow;
    if (f > fMAX_BULLETCAM_SECONDS)
        f = fMAX_BULLETCAM_SECONDS;
    m_fInvulnerabilityLeft = f + m_fBulletCamInvulnerability;
}
