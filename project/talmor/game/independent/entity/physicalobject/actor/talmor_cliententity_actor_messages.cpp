// The client actor's own messages and the replicated actor record.

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// The hashes down to LOW_HEALTH_SHAKE are lookup keys, so they must match the data byte for byte.
// The two group hashes pick a group of the inventory system, the two type hashes pick the
// blueprint table that HandleGiveWeapon searches.
const u32 GROUP_WEAPONS = 0xD0CDC21C;
const u32 GROUP_ITEMS = 0x00317B13;
const u32 BLUEPRINT_TYPE_WEAPON = 0x9372777F;
const u32 BLUEPRINT_TYPE_ITEM = 0x2D6282F8;
const u32 WEAPON_PARAM_AMMUNITION = 0x1DFDA195;
const u32 LOW_HEALTH_SHAKE = 0xC7C559DF;
// The local player's statistic of comrades brought back to their feet.
const u32 uSTAT_RESUSCITATIONS_COMPLETED = 27;
// The record's vision timers carry percent / 100; 100 percent stands for "not seen".
const f32 VISION_NOT_SEEN = 100.0f;
// How far a replicated end time may drift from the local countdown before it is taken.
const f32 SYNC_TOLERANCE = 0.1f;

// Payload sizes; a shorter payload counts as none.
const u32 SIZE_GUID = 4;
// Each size covers the last byte its handler reads, so a new field means a larger size here. The
// near-miss record, for example, ends with a GUID at offset 24, and 24 + 4 gives 28.
const u32 SIZE_FORCE_STATE = 16;
const u32 SIZE_CONTROLS = 12;
const u32 SIZE_LOCK_ZOOM = 12;
const u32 SIZE_GIVE_WEAPON = 12;
const u32 SIZE_FLAG = 1;
const u32 SIZE_FLOAT = 4;
const u32 SIZE_SOUND = 24;
const u32 SIZE_NEAR_MISS = 28;
const u32 SIZE_TROOPER_BACK = 24;
const u32 SIZE_TROOPER_SIDE = 12;
const u32 SIZE_COMMANDER_ANIMS = 16;
const u32 SIZE_TELEPORT = 28;
// This size is not a minimum for the whole message: HandleMoveStart also accepts a shorter move
// start, and uses the size to tell which of two layouts holds the vehicle GUID.
const u32 PASSENGER_START_SIZE = 20;
const u32 PASSENGER_START_VEHICLE_OFFSET = 12;

u32 MoveHash(const char* szName) { return Talmor_GetMoveID(szName); }

// The payload when it holds at least uSize bytes, else null: the server actor relays some of these messages from
// clients, so their length is outside input.
const u8* Payload(const Kelto_Message* pxMessage, u32 uSize)
{
    // The test for zero bytes matters when uSize is 0, since the size comparison alone would let
    // an empty payload through. The result points into the message itself, so it must not be kept
    // after the message is freed.
    if (!pxMessage->GetConstData() || pxMessage->GetDataSize() < uSize || pxMessage->GetDataSize() == 0)
        return nullptr;
    return static_cast<const u8*>(pxMessage->GetConstData());
}

// The readers check no bounds: the caller must have passed the payload through Payload with a size
// that covers the offset. memcpy is used because a byte pointer need not be aligned for a u32, and
// reading through a cast pointer would break the aliasing rules.
u32 U32At(const u8* puc, u32 uOffset)
{
    u32 u;
    std::memcpy(&u, puc + uOffset, 4);
    return u;
}

f32 F32At(const u8* puc, u32 uOffset)
{
    f32 f;
    std::memcpy(&f, puc + uOffset, 4);
    return f;
}

// A byte other than 0 counts as true. Copying a foreign byte straight into a bool would be
// undefined for values other than 0 and 1.
bool BoolAt(const u8* puc, u32 uOffset) { return puc[uOffset] != 0; }

// Reads 12 bytes, x then y then z, so a vector at offset 8 ends just before offset 20.
Kelto_Vector_3 VectorAt(const u8* puc, u32 uOffset)
{
    return Kelto_Vector_3(F32At(puc, uOffset), F32At(puc, uOffset + 4), F32At(puc, uOffset + 8));
}

// Stance from replicated bits 7, 8 and 9: crouching, prone, incapacitated, else standing.
u32 StanceOf(u32 uReplicated)
{
    // The order decides when more than one bit is set: crouching wins over prone, and prone over
    // incapacitated. With bits 7 and 9 both set the result is crouching.
    if (uReplicated & TALMOR_ACTORFLAG_CROUCHING)
        return TALMOR_ACTORSTANCE_CROUCHING;
    if (uReplicated & TALMOR_ACTORFLAG_PRONE)
        return TALMOR_ACTORSTANCE_PRONE;
    if (uReplicated & TALMOR_ACTORFLAG_INCAPACITATED)
        return TALMOR_ACTORSTANCE_INCAPACITATED;
    return TALMOR_ACTORSTANCE_STANDING;
}
} // namespace

// Either test is enough. The handlers use this to keep sounds, statistics, camera shake and scope
// requests to the one actor the person at this machine plays.
bool Talmor_ClientEntity_Actor::IsLocalPlayersActor() const
{
    return IsLocalPlayer() || Talmor_Game_Core::IsLocalPlayerGuid(GetGuid());
}

// A null pxPosition means the sound plays at the actor's own position. A zero hash, an actor
// without effects or an event the effects do not have ends the call silently, so callers may pass
// a hash straight from a message.
void Talmor_ClientEntity_Actor::PlayActorSound(u32 uSoundHash, f32 fValue, const Kelto_Vector_3* pxPosition)
{
    Kelto_PhysicalObject_Effects* pxEffects = GetEffects();
    if (uSoundHash == 0 || !pxEffects || !pxEffects->HasSoundEvent(uSoundHash))
        return;
    const s32 iHandle = pxEffects->PlaySound(uSoundHash, pxPosition ? *pxPosition : GetPosition(), fValue, GetGuid(), 1.0f);
    // A one-shot: the sound plays out on its own.
    s32 iOwned = iHandle;
    // A handle of -1 means no sound was started, so there is nothing to finish.
    if (iOwned != -1)
        pxEffects->FinishSound(iOwned);
}

// Gives two answers. rbHandled says whether the message ends here or is left to the caller, and
// the return value is the message's own result. A message with a short payload is still consumed:
// its case does nothing and returns true.
bool Talmor_ClientEntity_Actor::HandleActorMessage(Kelto_Message* pxMessage, bool& rbHandled)
{
    // Set before the switch, so a case need only touch the flag to let a message through.
    // HandleMoveStart relies on this starting value in its early return.
    rbHandled = true;
    const u16 usID = pxMessage->GetID();
    const u8* puc = nullptr;
    switch (usID)
    {
    // Both messages clean up and then report themselves unhandled, so that the caller still
    // carries out the destruction or deactivation.
    case KELTO_MSG_DESTRUCT:
    case KELTO_MSG_DEACTIVATE:
        // A seat or a carry lasts only while the actor is there to hold it.
        ReleaseTurret();
        DropCarriedBody();
        rbHandled = false;
        return false;
    case KELTO_MSG_CLIENTUPDATE:
        HandleClientUpdate(pxMessage);
        return true;
    case KELTO_MSG_TRIGGER_REWARD_EVENT:
        if (IsLocalPlayersActor())
            Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_CLIENT, GetGuid(), true, false);
        return true;
    // The result is true either way; whether the caller goes on to start the move depends on what
    // HandleMoveStart leaves in rbHandled.
    case KELTO_MSG_MOVE_START:
        HandleMoveStart(pxMessage, rbHandled);
        return true;
    case TALMOR_MSGID_FORCE_STATE:
        if ((puc = Payload(pxMessage, SIZE_FORCE_STATE)))
            HandleForceState(puc);
        return true;
    case TALMOR_MSGID_STOW_WEAPON:
        StowWeapon(false);
        return true;
    case TALMOR_MSGID_UNSTOW_WEAPON:
        DrawWeapon(false);
        return true;
    case TALMOR_MSGID_BINK_STOW_WEAPON:
        StowWeaponInstantly();
        return true;
    case TALMOR_MSGID_COMMANDER_EMERGE:
        // This case and the next just raise a request flag. No move or stance change starts inside
        // the handler.
        m_bCommanderEmergeRequested = true;
        return true;
    case TALMOR_MSGID_COMMANDER_UNEMERGE:
        m_bCommanderUnemergeRequested = true;
        return true;
    case TALMOR_MSGID_DISABLECONTROLS:
    case TALMOR_MSGID_ENABLECONTROLS:
        // The 64 controls are bits in two words at offsets 4 and 8. Control 37, for example, is in
        // word 37 / 32 = 1, at offset 8, as bit 37 % 32 = 5. A clear bit leaves that control as it
        // was, so one message can switch some controls without disturbing the rest. The unsigned
        // 1u keeps the shift to bit 31 well defined.
        if ((puc = Payload(pxMessage, SIZE_CONTROLS)) && m_pxFrameServices && m_pxFrameServices->HasInputHandler())
            for (u32 uControl = 0; uControl < 64; ++uControl)
                if (U32At(puc, 4 + 4 * (uControl / 32)) & (1u << (uControl % 32)))
                    m_pxFrameServices->SetControlEnabled(uControl, usID == TALMOR_MSGID_ENABLECONTROLS);
        return true;
    case TALMOR_MSGID_LOCKZOOM:
        if ((puc = Payload(pxMessage, SIZE_LOCK_ZOOM)) && m_pxFrameServices && m_pxFrameServices->HasInputHandler())
        {
            // The byte at 8 chooses between locking the camera and locking the zoom; both take the
            // same word and float. The unlock message clears the locks through one call, whichever
            // kind was set.
            if (BoolAt(puc, 8))
                m_pxFrameServices->LockCamera(U32At(puc, 0), F32At(puc, 4));
            else
                m_pxFrameServices->LockZoom(U32At(puc, 0), F32At(puc, 4));
        }
        return true;
    case TALMOR_MSGID_UNLOCKZOOM:
        if (m_pxFrameServices && m_pxFrameServices->HasInputHandler())
            m_pxFrameServices->ClearLocks();
        return true;
    case TALMOR_MSGID_GIVEWEAPON:
        if ((puc = Payload(pxMessage, SIZE_GIVE_WEAPON)))
            HandleGiveWeapon(puc);
        return true;
    case TALMOR_MSGID_PLAYER_INCAPACITATED:
        if ((puc = Payload(pxMessage, SIZE_FLAG)))
            HandlePlayerIncapacitated(pxMessage, puc);
        return true;
    case TALMOR_MSGID_RESUSCITATION_COMPLETE:
        HandleResuscitationComplete();
        return true;
    case TALMOR_MSGID_RESUSCITATED:
        HandleResuscitated();
        return true;
    case TALMOR_MSGID_REQUEST_TURN:
        if ((puc = Payload(pxMessage, SIZE_FLOAT)) && m_pxFrameServices && m_pxFrameServices->HasBodyRig())
            m_pxFrameServices->TurnRig(F32At(puc, 0));
        return true;
    case TALMOR_MSGID_ITEM_BEGIN_USING:
    case TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE:
        // A flinching AI soldier does not start using an item.
        if (IsAI() && m_pxInventorySystem && m_pxInventorySystem->IsMaster() && m_pxFrameServices &&
            m_pxFrameServices->IsPlayingFlinch())
            return true;
        if (m_pxInventorySystem)
            m_pxInventorySystem->HandleMessage(pxMessage);
        return true;
    case TALMOR_MSGID_ITEM_BEGIN_IDLING:
    case TALMOR_MSGID_ITEM_REQUEST_END_USAGE:
        if (m_pxInventorySystem)
            m_pxInventorySystem->HandleMessage(pxMessage);
        return true;
    // Unlike the other item messages, these two return the inventory system's own answer, and
    // false when there is no inventory yet. They count as handled in both cases.
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
    case TALMOR_MSGID_PLAY_GLINT_EFFECT:
        return m_pxInventorySystem ? m_pxInventorySystem->HandleMessage(pxMessage) : false;
    // The record holds the sound hash at 0, a flag at 4, a position at 8 and a value at 20. When
    // the flag is 0 the position is ignored and null is passed, which makes PlayActorSound use the
    // actor's place.
    case TALMOR_MSGID_PLAYSOUND_EXTENDED:
        if ((puc = Payload(pxMessage, SIZE_SOUND)) && IsLocalPlayersActor())
        {
            const Kelto_Vector_3 xPosition = VectorAt(puc, 8);
            PlayActorSound(U32At(puc, 0), F32At(puc, 20), BoolAt(puc, 4) ? &xPosition : nullptr);
        }
        return true;
    // The same sound record with the shooter's GUID added at 24. The marker needs a shooter that
    // exists on this machine and has its state bit 25 set; the sound plays even when the shooter
    // is unregistered or cannot be found.
    case TALMOR_MSGID_NEAR_MISS_MESSAGE:
        if ((puc = Payload(pxMessage, SIZE_NEAR_MISS)) && IsLocalPlayersActor())
        {
            const u32 uShooter = U32At(puc, 24);
            if (uShooter != KELTO_GUID_UNREGISTERED)
                if (Talmor_ClientEntity_Actor* pxShooter = FindByGUID(uShooter))
                    if (pxShooter->IsStateBit25Set() && m_pxFrameServices)
                        m_pxFrameServices->ShowNearMiss(pxShooter->GetPosition());
            const Kelto_Vector_3 xPosition = VectorAt(puc, 8);
            PlayActorSound(U32At(puc, 0), F32At(puc, 20), BoolAt(puc, 4) ? &xPosition : nullptr);
        }
        return true;
    case TALMOR_MSGID_PICKUP_ACQUIRED:
        if ((puc = Payload(pxMessage, SIZE_GUID)))
            HandlePickupAcquired(puc);
        return true;
    // The vehicle GUID and the request flag are set together, so a raised flag comes with the
    // vehicle from the same message.
    case TALMOR_MSGID_PASSENGER_DISMOUNT:
        if ((puc = Payload(pxMessage, SIZE_GUID)))
        {
            m_uDismountVehicleGuid = U32At(puc, 0);
            m_bDismountRequested = true;
        }
        return true;
    case TALMOR_MSGID_TROOPER_DISMOUNT_BACK:
        if ((puc = Payload(pxMessage, SIZE_TROOPER_BACK)))
        {
            // The table maps the payload's order to the order of the array: word 3, at offset 12,
            // goes to element 5, word 4 to element 7 and word 5 to element 6. Element 3 is left
            // alone, as it belongs to the side dismount.
            static const u32 s_auElement[6] = {0, 1, 2, 5, 7, 6};
            for (u32 u = 0; u < 6; ++u)
                m_auTrooperDismountValues[s_auElement[u]] = U32At(puc, 4 * u);
            m_bTrooperDismountBack = true;
        }
        return true;
    case TALMOR_MSGID_TROOPER_DISMOUNT_SIDE:
        if ((puc = Payload(pxMessage, SIZE_TROOPER_SIDE)))
        {
            // Fills elements 3, 5 and 7. Elements 5 and 7 are shared with the back dismount, so
            // whichever message comes last decides them.
            static const u32 s_auElement[3] = {3, 5, 7};
            for (u32 u = 0; u < 3; ++u)
                m_auTrooperDismountValues[s_auElement[u]] = U32At(puc, 4 * u);
            m_bTrooperDismountSide = true;
        }
        return true;
    case TALMOR_MSGID_SET_TANK_COMMANDER_ANIMS:
        if ((puc = Payload(pxMessage, SIZE_COMMANDER_ANIMS)))
            for (u32 u = 0; u < 4; ++u)
                m_auTankCommanderAnims[u] = U32At(puc, 4 * u);
        return true;
    case TALMOR_MSGID_PLAY_BESPOKE_ANIM:
        if ((puc = Payload(pxMessage, SIZE_GUID)) && m_pxFrameServices && m_pxFrameServices->HasFidgetHandler())
            m_pxFrameServices->PlayBespokeAnim(U32At(puc, 0));
        return true;
    case TALMOR_MSGID_IS_INSIDE_EXPLODING_VEHICLE:
        SetActorFlag(FLAG_INSIDE_EXPLODING_VEHICLE, true);
        return true;
    // The score belongs to the player info and not to the body, so the message is passed on by the
    // stored GUID. If no such info is found, it is dropped but still counts as handled.
    case TALMOR_MSGID_KILLSCORE:
        if (Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(m_uPlayerInfoGuid))
            pxInfo->HandleMessage(pxMessage);
        return true;
    case TALMOR_MSGID_SEARCHING_CORPSE:
        if ((puc = Payload(pxMessage, SIZE_GUID)))
            m_uSearcherGuid = U32At(puc, 0);
        return true;
    case TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE:
        if ((puc = Payload(pxMessage, SIZE_TELEPORT)))
            HandleTeleportMessage(puc);
        return true;
    case TALMOR_MSGID_STOP_DIALOGUE:
        StopDialogue();
        return true;
    default:
        rbHandled = false;
        return false;
    }
}

// Decides whether a move start may go on to the caller, and notes the vehicle when the move is the
// passenger idle. Entered with rbHandled true, so returning without changing it swallows the
// message.
void Talmor_ClientEntity_Actor::HandleMoveStart(Kelto_Message* pxMessage, bool& rbHandled)
{
    // A missing or short payload gives move 0 and a null pointer. Such a message skips the vehicle
    // part but, unless the actor is a ragdoll or in its bullet camera death reaction, is still
    // left to the caller.
    const u8* puc = Payload(pxMessage, Kelto_Message_MoveStart::uSIZE);
    const u32 uMove = puc ? U32At(puc, 0) : 0;
    if (IsRagdollState())
    {
        // Function statics, so each name is looked up once, on the first move start that reaches
        // this point, and not for every message.
        static const u32 s_uGrabbed = MoveHash("Talmor_Move_Grabbed");
        static const u32 s_uDropped = MoveHash("Talmor_Move_Dropped");
        // A ragdoll takes just these three moves: for them rbHandled becomes false and the caller
        // may start the move. Any other move is swallowed, so that it does not animate a body that
        // physics is driving.
        rbHandled = !(uMove == s_uGrabbed || uMove == s_uDropped || uMove == 0xD4B8F6B7u);
        return;
    }
    // Leaves rbHandled true, so no new move breaks into the death reaction that the bullet camera
    // is showing.
    if (m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION)
        return;
    if (puc)
    {
        static const u32 s_uPassengerIdle = MoveHash("Talmor_Move_VehiclePassengerIdle");
        static const u32 s_uStealthKilled = MoveHash("Talmor_Move_StealthKilled");
        if (uMove == s_uPassengerIdle)
        {
            // The vehicles send the 20-byte passenger record, whose vehicle GUID is at 12 (the header's
            // word at 6 is 0 there); a start without that record names the vehicle the old way.
            if (pxMessage->GetDataSize() >= PASSENGER_START_SIZE)
                m_uVehicleGuid = U32At(puc, PASSENGER_START_VEHICLE_OFFSET);
            else
            {
                // The older layout has 16 bits for the GUID, so it can name a vehicle up to 65535.
                // The value is widened to the full GUID on assignment.
                u16 usExtra;
                std::memcpy(&usExtra, puc + 6, 2);
                m_uVehicleGuid = usExtra;
            }
        }
        else if (uMove == s_uStealthKilled)
        {
            // The stealth-kill move keeps itself from being interrupted.
        }
    }
    rbHandled = false;
}

// Sets weapon, stance and scope in one message. The bytes at 9, 10 and 11 say which of the three
// to apply, so a sender can force one and leave the others. A record with stance 1, byte 9 set and
// bytes 10 and 11 clear, for example, changes just the stance.
void Talmor_ClientEntity_Actor::HandleForceState(const u8* puc)
{
    const u32 uWeaponIndex = U32At(puc, 0);
    const u32 uStance = U32At(puc, 4);
    const bool bScoped = BoolAt(puc, 8);
    const bool bApplyStance = BoolAt(puc, 9);
    const bool bApplyScoped = BoolAt(puc, 10);
    const bool bApplyWeapon = BoolAt(puc, 11);
    const bool bInstant = BoolAt(puc, 12);

    // Written for each message, even one that applies nothing else: a later message with the
    // instant byte at 0 clears the flag again.
    SetActorFlag(FLAG_FORCED_STATE, bInstant);
    // TALMOR_ACTORSTANCE_NONE bounds the usable stances, so an out-of-range number from the
    // network is ignored, as is a stance the actor already has.
    if (bApplyStance && uStance < TALMOR_ACTORSTANCE_NONE && uStance != GetStance(false))
    {
        // The transition has to be prepared while the actor is still in its old stance, so this
        // comes before ChangeStance. HandlePlayerIncapacitated keeps the same order.
        if (uStance == TALMOR_ACTORSTANCE_INCAPACITATED && m_pxFrameServices)
            m_pxFrameServices->PrepareIncapacitatedTransition();
        ChangeStance(uStance, bInstant);
    }
    // Weapon index 4 asks for no change, even with the apply byte set.
    if (bApplyWeapon && uWeaponIndex != 4 && m_pxInventorySystem)
        if (Talmor_Inventory_Group* pxWeapons = m_pxInventorySystem->GetGroup(GROUP_WEAPONS))
        {
            // A hash of 0 means the slot yields no item. Asking for the weapon already current is
            // skipped too, so a repeated message does not restart the weapon change.
            const u32 uHash = pxWeapons->FindItemHashBySlot(uWeaponIndex);
            if (uHash != 0 && uHash != pxWeapons->GetCurrentItemHash())
                pxWeapons->RequestItem(uHash, bInstant);
        }
    if (bApplyScoped && bScoped != IsScoped())
    {
        // The local player's scope goes through the input handler as a request, so that the
        // handler's own scope state agrees with the actor's. Other actors have no such handler
        // here and are set directly.
        if (IsLocalPlayersActor() && m_pxFrameServices && m_pxFrameServices->HasInputHandler())
            m_pxFrameServices->RequestScope(bScoped);
        else
            SetScoped(bScoped);
    }
}

// The record is the item hash at 0, a signed amount at 4 and a flag at 8 that is handed to the
// weapon group. The hash is looked up as a weapon first and as an item after that; a hash known as
// neither gives nothing.
void Talmor_ClientEntity_Actor::HandleGiveWeapon(const u8* puc)
{
    const u32 uHash = U32At(puc, 0);
    s32 iAmount;
    std::memcpy(&iAmount, puc + 4, 4);
    const bool bAdd = BoolAt(puc, 8);
    // Only the master inventory collects; a copy would only report the refusal each time the message came.
    if (!m_pxInventorySystem || !m_pxInventorySystem->IsMaster())
        return;
    if (const Kelto_Blueprint* pxWeapon = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_WEAPON, uHash))
    {
        // A negative amount asks for the blueprint's own ammunition, or 1 when the blueprint names
        // none. With 30 in the blueprint, -1 gives 30, 0 gives an empty weapon and 12 gives 12.
        u32 uCount = pxWeapon->GetBlueprintValueUInt(WEAPON_PARAM_AMMUNITION, 1);
        if (iAmount >= 0)
            uCount = static_cast<u32>(iAmount);
        if (Talmor_Inventory_Group* pxWeapons = m_pxInventorySystem->GetGroup(GROUP_WEAPONS))
            pxWeapons->CollectItem(uHash, uCount, bAdd, false);
        return;
    }
    if (Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_ITEM, uHash))
    {
        // Items differ from weapons here: 0 and negative amounts both give one item, as an item
        // count of 0 would collect nothing.
        u32 uCount = iAmount > 0 ? static_cast<u32>(iAmount) : 1u;
        if (Talmor_Inventory_Group* pxItems = m_pxInventorySystem->GetGroup(GROUP_ITEMS))
            pxItems->CollectItem(uHash, uCount, true, false);
    }
}

void Talmor_ClientEntity_Actor::HandlePlayerIncapacitated(Kelto_Message* pxMessage, const u8* puc)
{
    // A payload whose flag is 0 changes nothing; getting up again comes through HandleResuscitated
    // or a teleport.
    if (!BoolAt(puc, 0))
        return;
    if (m_pxFrameServices)
        m_pxFrameServices->PrepareIncapacitatedTransition();
    ChangeStance(TALMOR_ACTORSTANCE_INCAPACITATED, false);
    // HandleResuscitated and HandleTeleportMessage put the category back to 2. A new way out of
    // incapacitation for players has to do so as well.
    if (IsPlayer() && GetPhysicsObject())
        GetPhysicsObject()->SetCollisionCategory(16);
    if (Talmor_Inventory_Item* pxWeapon = GetCurrentWeapon())
        pxWeapon->BeginIdling(pxWeapon->GetCurrentState(), false, 2);
    // Starts from the time the message was stamped, not the time it arrived, so delay on the
    // network does not lengthen the countdown. With a duration of 30, a stamp of 100 and a synced
    // time of 100.2, the time left is 100 - 100.2 + 30 = 29.8.
    m_fIncapacitationTimeLeft = pxMessage->GetTime() - Kelto_Timers::GetSyncedTime() + m_fIncapacitationTime;
}

// Stops at the first info that is not the local player's, even when its actor is not present here,
// so the result can be null and callers must test it. With more than two players the rest are not
// looked at.
Talmor_ClientEntity_Actor* Talmor_ClientEntity_Actor::FindOtherPlayersActor()
{
    // The first player info that is not the local player's, then the actor it controls.
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !it.IsFinished(); it.Next())
        if (!Talmor_Game_Core::IsLocalPlayerGuid(it.GetCurrent()->GetGuid()))
            return FindByGUID(it.GetCurrent()->GetPuppetGUID());
    return nullptr;
}

// Runs on the actor that did the reviving. If it is still marked as resuscitating, the mark is
// cleared and further resuscitation blocked; otherwise the end move is started by a message the
// actor sends to itself.
void Talmor_ClientEntity_Actor::HandleResuscitationComplete()
{
    // Counted on the local player's machine alone, so one revival is not added once per copy of
    // the actor.
    if (IsLocalPlayersActor())
        Talmor_PlayerStats::AddToStat(uSTAT_RESUSCITATIONS_COMPLETED, 1);
    if (IsPlayer())
        if (Talmor_ClientEntity_Actor* pxOther = FindOtherPlayersActor())
            SetNoCollisionHandle(pxOther->GetPhysicsHandle());
    if (m_bResuscitating)
    {
        SetResuscitating(false);
        m_bResuscitationBlocked = true;
        return;
    }
    // The resuscitation's end move, started as if the server had asked for it. It gets the whole start
    // record (all zero), as every game move reads it, not just the header.
    u8 aucPayload[Talmor_MoveStartData::uSIZE] = {};
    Talmor_MoveStartData xRecord;
    xRecord.SetMoveHash(MoveHash("Talmor_Move_ResuscitationEnd"));
    xRecord.Write(aucPayload);
    // Allocation can fail, and then no end move starts. HandleMessage runs the message at once,
    // which is why it can be freed straight after. Sender and receiver are both this actor.
    if (Kelto_Message* pxMove =
            Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucPayload), GetClassification(), aucPayload))
    {
        pxMove->SetToGuid(GetGuid());
        pxMove->SetFromGuid(GetGuid());
        HandleMessage(pxMove);
        Kelto_Network::FreeMessage(pxMove);
    }
}

void Talmor_ClientEntity_Actor::HandleResuscitated()
{
    if (!IsPlayer())
        return;
    // Just the local player's machine picks the new stance, since it has the move tests: crouching
    // where there is room to rise, prone where there is not. Copies on other machines get the
    // stance from the replicated record.
    if (IsLocalPlayersActor() && IsIncapacitated() && m_pxFrameServices && m_pxFrameServices->HasMoveTests())
        ChangeStance(m_pxFrameServices->CanStandFromIncapacitation() ? TALMOR_ACTORSTANCE_CROUCHING
                                                                     : TALMOR_ACTORSTANCE_PRONE,
                     false);
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        pxBody->SetCollisionCategory(2);
        if (Talmor_ClientEntity_Actor* pxOther = FindOtherPlayersActor())
            SetNoCollisionHandle(pxOther->GetPhysicsHandle());
    }
}

// First ends whatever ties the actor to its old place, such as cover, turret, move, item use and
// incapacitation, and then sets the transform. Moving first would leave a running move or a turret
// seat holding the actor with data from the old place.
void Talmor_ClientEntity_Actor::HandleTeleportMessage(const u8* puc)
{
    if (GetMovementState(true) != 0)
        SetMovementState(0);
    ReleaseTurret();
    if (Kelto_Movement_System* pxMovement = GetMovementSystem())
        if (pxMovement->GetCurrentMove())
            pxMovement->StopCurrentMove(false, false);
    // An item held ready in the hand is put down, as a stance change does, so that it is not left half in use
    // at the new place.
    if (Talmor_Inventory_Item* pxItem = GetCurrentItem())
        if (pxItem->IsIdling(false))
            pxItem->Deactivate(false, Talmor_Inventory_Item::TRANSITION_CANCELLED);
    if (IsWeaponStowed())
        DrawWeapon(true);
    if (IsIncapacitated())
    {
        // Without frame services or move tests there is nothing to ask, so the actor is taken to
        // have room and ends up crouching. The change is instant, so no get-up animation plays
        // after the jump.
        const bool bStand = !(m_pxFrameServices && m_pxFrameServices->HasMoveTests()) ||
                            m_pxFrameServices->CanStandFromIncapacitation();
        ChangeStance(bStand ? TALMOR_ACTORSTANCE_CROUCHING : TALMOR_ACTORSTANCE_PRONE, true);
        if (IsPlayer() && GetPhysicsObject())
            GetPhysicsObject()->SetCollisionCategory(2);
    }
    if (IsLocalPlayersActor())
    {
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            pxPlayer->OnTeleport();
    }
    // The payload is the position in bytes 0 to 11 and a quaternion in bytes 12 to 27, 28 bytes in
    // all.
    const Kelto_Vector_3 xPosition = VectorAt(puc, 0);
    const Kelto_Quat xQuat(F32At(puc, 12), F32At(puc, 16), F32At(puc, 20), F32At(puc, 24));
    Kelto_Matrix_3x3 xOrientation;
    xQuat.ToMatrix(xOrientation);
    SetTransform(xPosition, xOrientation);
    // The body rig and the camera are given the new facing separately, both from column 2 of the
    // matrix; otherwise they could go on facing the way they did before the teleport.
    if (m_pxFrameServices && m_pxFrameServices->HasBodyRig())
        m_pxFrameServices->SetRigFacing(xOrientation.GetColumn2());
    if (m_pxCamera)
        m_pxCamera->SetViewDirections(xOrientation.GetColumn2());
}

// ---------------------------------------------------------------------------
// The replicated record

void Talmor_ClientEntity_Actor::HandleClientUpdate(Kelto_Message* pxMessage)
{
    // The record is copied whole, so a payload shorter than the full record is reported and
    // dropped rather than applied in part.
    const u8* puc = Payload(pxMessage, Talmor_Msg_Actor_ClientUpdate::uSIZE);
    if (!puc)
    {
        static Kelto_ReportLimiter s_xShort;
        KELTO_LIMITED_ASSERTF(s_xShort, "Actor client update of %u bytes for entity %u, expected %u",
                              pxMessage->GetDataSize(), GetGuid(), Talmor_Msg_Actor_ClientUpdate::uSIZE);
        return;
    }
    Talmor_Msg_Actor_ClientUpdate xRecord;
    std::memcpy(static_cast<void*>(&xRecord), puc, sizeof(xRecord));
    // An inactive actor is put straight at the record's place, through the base class's
    // SetTransform, before the rest of the record is applied. There is no earlier movement to
    // blend from.
    if (!IsActive())
    {
        Kelto_Matrix_3x3 xOrientation;
        xRecord.m_xPhysicalObject.m_xOrientation.ToMatrix(xOrientation);
        Kelto_ClientEntity_PhysicalObject::SetTransform(xRecord.m_xPhysicalObject.m_xPosition, xOrientation);
        if (m_pxFrameServices && m_pxFrameServices->HasBodyRig())
            m_pxFrameServices->SetRigFacing(Kelto_Vector_3(xOrientation.e31, xOrientation.e32, xOrientation.e33));
    }
    // The local player's own actor is ahead of the server's word about it, so it is not placed
    // from the record's client position. Once its physics is handed to the server that no longer
    // holds, and the record's position counts again.
    const bool bDrivesItself = IsPlayer() && Talmor_Game_Core::IsLocalPlayerGuid(m_uPlayerInfoGuid) &&
                               !(m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER);
    ApplyReplicatedState(xRecord, pxMessage->GetTime(), !bDrivesItself);
}

// Applies the record in a fixed order: placement and flags for all actors, then, for living ones,
// the kind of actor, its stance and inventory, and last the state that a machine's own player
// decides for itself. bApplyPosition is false for an actor that drives itself.
void Talmor_ClientEntity_Actor::ApplyReplicatedState(const Talmor_Msg_Actor_ClientUpdate& xRecord, f32 fTime,
                                                     bool bApplyPosition)
{
    const u32 uBits = xRecord.m_uActorFlags;
    const bool bLocal = IsLocalPlayersActor();

    // Whether the network interpolator places the actor.
    const bool bBulletCamHolds = IsRegisteredWithBulletCam() &&
                                 !((m_uActorFlags & FLAG_BULLETCAM_KILL) && !(m_uActorFlags & FLAG_BULLETCAM_DEATH_REACTION));
    // The bullet camera keeps its victim in place, except between the kill moment and the start of
    // the death reaction: with the kill flag alone the actor may be placed, with neither flag or
    // with both it is held.
    bool bInterpolated = bApplyPosition && GetInterpolator() && !bBulletCamHolds;
    if (bInterpolated && !(m_uActorFlags & FLAG_DEAD_AT_CREATION) && GetHealth() > 0.0f)
    {
        // A living actor whose current move has position control 2 is left to that move, so that
        // the record and the move do not both place it. A dead actor skips this test.
        const Kelto_Movement_System* pxMovement = GetMovementSystem();
        Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
        if (pxMove && pxMove->GetPositionControl() == 2)
            bInterpolated = false;
    }
    // Only a client machine takes the hand-over from the record; the server decides it.
    if (IsPlayer() && !Talmor_Settings::IsServer())
        SetPhysicsHandedOver((uBits & TALMOR_ACTORFLAG_PHYSICS_HANDED_OVER) != 0);
    SetActorFlag(FLAG_CORPSE_SEARCHED, (uBits & TALMOR_ACTORFLAG_CORPSE_SEARCHED) != 0);
    SetActorFlag(FLAG_BEHAVIOUR, (uBits & TALMOR_ACTORFLAG_BEHAVIOUR) != 0);
    // A record with a client position places the actor through the renderable instead.
    const bool bClientPosition = (uBits & TALMOR_ACTORFLAG_CLIENT_POSITION) != 0;
    ApplyCompactClientUpdate(&xRecord.m_xPhysicalObject, fTime, !bClientPosition);
    SetHidden((uBits & TALMOR_ACTORFLAG_VISIBLE) == 0);
    if (bClientPosition && bInterpolated)
    {
        if (!(uBits & TALMOR_ACTORFLAG_PLAYER))
        {
            static Kelto_ReportLimiter s_xNotPlayer;
            KELTO_LIMITED_ASSERTF(s_xNotPlayer, "pxData->IsPlayer(): Only expecting client pos/ori on player-controlled entities");
        }
        SetPositionAndOrientation(xRecord.m_xPhysicalObject.m_xPosition, xRecord.m_xPhysicalObject.m_xOrientation,
                                  xRecord.m_fClientPosAndOriTime);
    }
    SetActorFlag(FLAG_SERVER_ONE_SHOT, (uBits & TALMOR_ACTORFLAG_ONE_SHOT) != 0);
    // Replaces just the low replicated bits and keeps the higher ones, which belong to this
    // machine. If NUM_PASSENGER_BITS were 3, the mask would be (1 << 3) - 1 = 7.
    const u32 uPassengerMask = (1u << NUM_PASSENGER_BITS) - 1;
    m_uVehiclePassengerFlags = (m_uVehiclePassengerFlags & ~uPassengerMask) |
                               (xRecord.m_uVehiclePassengerFlags & uPassengerMask);
    if (IsAI())
    {
        m_uCurrentAITarget = xRecord.m_uCurrentAITarget;
        m_uCurrentAlertState = xRecord.m_uCurrentAlertState;
        SetActorFlag(FLAG_AWARE_OF_PLAYER_1, (uBits & TALMOR_ACTORFLAG_AWARE_OF_PLAYER1) != 0);
        SetActorFlag(FLAG_AWARE_OF_PLAYER_2, (uBits & TALMOR_ACTORFLAG_AWARE_OF_PLAYER2) != 0);
        // Turns the replicated fraction back into percent. 0.35 becomes 35 and is kept, while 1.0
        // becomes 100, reaches VISION_NOT_SEEN and is stored as NO_VISION_TIMER. The interpolator
        // gets the same converted value, stamped with the message's time.
        const f32 afReceived[2] = {xRecord.m_fVisionTimer_Player1 * 100.0f, xRecord.m_fVisionTimer_Player2 * 100.0f};
        for (u32 u = 0; u < 2; ++u)
        {
            const f32 fValue = afReceived[u] >= VISION_NOT_SEEN ? NO_VISION_TIMER : afReceived[u];
            (u == 0 ? m_fVisionTimer_Player1 : m_fVisionTimer_Player2) = fValue;
            GetVisionTimerInterpolator(u).AddSample(fValue, fTime);
        }
    }
    else
    {
        const bool bLow = (uBits & TALMOR_ACTORFLAG_LOW_HEALTH) != 0;
        SetActorFlag(FLAG_LOW_HEALTH, bLow);
        if (bLocal && m_pxFrameServices)
        {
            m_pxFrameServices->SetLowHealth(bLow);
            // Records keep arriving while health is low, and the handle of -1 is what lets the
            // shake start just once. It is put back to -1 on stopping, so the next spell of low
            // health can start a new one.
            if (bLow && m_iLowHealthShakeHandle == -1)
                m_iLowHealthShakeHandle = m_pxFrameServices->StartCameraShake(LOW_HEALTH_SHAKE);
            else if (!bLow && m_iLowHealthShakeHandle != -1)
            {
                m_pxFrameServices->StopCameraShake(m_iLowHealthShakeHandle);
                m_iLowHealthShakeHandle = -1;
            }
        }
    }
    // A dead actor takes nothing more.
    if ((m_uActorFlags & FLAG_DEAD_AT_CREATION) || GetHealth() <= 0.0f)
        return;
    const u32 uGroundBits = xRecord.m_eGroundType & FLAG_GROUND_TYPE_MASK;
    // The ground type shares m_uActorFlags with other flags, so the old type is masked out before
    // the new bits go in. The lambda captures by reference and does nothing until one of the
    // branches below calls it.
    auto TakeGroundType = [&]() { m_uActorFlags = (m_uActorFlags & ~FLAG_GROUND_TYPE_MASK) | uGroundBits; };
    const bool bHandedOver = (m_uActorFlags & FLAG_PHYSICS_HANDED_TO_SERVER) != 0;
    // The record decides what kind of actor this is. A copy that is not yet a player is attached
    // to its player info, and one that is not yet an AI is made into one, before any state that
    // depends on the kind is set.
    if (uBits & TALMOR_ACTORFLAG_PLAYER)
    {
        if (!IsPlayer())
            AttachToControllingPlayerInfo();
        if (!bLocal || bHandedOver)
            TakeGroundType();
    }
    else
    {
        if (!IsAI())
            MakeIntoAI(KELTO_GUID_UNREGISTERED);
        TakeGroundType();
        SetMoveSpeed(static_cast<s32>(xRecord.m_eMovementSpeed));
        ChangeStance(StanceOf(uBits), true);
    }
    SetAnimSequenceData(xRecord.m_xAnimSequence);
    m_uForcedFidgetTemplateOverride = xRecord.m_uForcedFidgetTemplateOverride;
    // The inventory is created by the first record that finds the actor alive, and not before. A
    // master inventory also asks for its first weapon at once; a copy leaves the choice to its
    // master.
    if (!m_pxInventorySystem)
    {
        CreateInventorySystem();
        PlaceSkinInstance();
        if (m_pxInventorySystem && m_pxInventorySystem->IsMaster())
            if (Talmor_Inventory_Group* pxWeapons = m_pxInventorySystem->GetGroup(GROUP_WEAPONS))
                pxWeapons->RequestItem(pxWeapons->GetFirstItem(), true);
    }
    // The aim of an actor whose server copy runs here and is not a player's comes from that copy.
    bool bServerSteersAim = false;
    if (Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(GetGuid()))
        bServerSteersAim = !pxServer->IsPlayerControlled();
    // A local player who is still in control skips this whole block, since late values from the
    // network would overrule the input just given.
    if (!bLocal || bHandedOver)
    {
        SetActorFlag(FLAG_INPUT, (uBits & TALMOR_ACTORFLAG_INPUT) != 0);
        // The stance comes from outside, so a number above TALMOR_ACTORSTANCE_NONE is turned into
        // NONE before the cast to the enum.
        m_eTransitionStance = static_cast<Talmor_ActorStance>(xRecord.GetTransitionStance() <= TALMOR_ACTORSTANCE_NONE
                                                                  ? xRecord.GetTransitionStance()
                                                                  : TALMOR_ACTORSTANCE_NONE);
        SetMovementState(xRecord.m_eCoverState);
        // The local player keeps its own aim even when its physics is handed over; the other
        // values in this block are then taken from the record.
        if (!bServerSteersAim && !bLocal)
            SetAimDirection(Kelto_AVector3(xRecord.m_xAimDirection), fTime);
        SetMovementDirection(xRecord.m_xMovementDirection, fTime);
        if (IsPlayer())
        {
            s32 iSpeed = static_cast<s32>(xRecord.m_eMovementSpeed);
            // While the physics is handed over, the speed follows the velocity the current move
            // wants, if it gives one, so that the speed matches the motion. Otherwise the
            // replicated speed stands.
            if (bHandedOver)
            {
                Kelto_Vector_3 xVelocity;
                s32 iMoving = 0;
                if (GetMoveDesiredVelocity(xVelocity, iMoving))
                    iSpeed = iMoving;
            }
            SetMoveSpeed(iSpeed);
            ChangeStance(StanceOf(uBits), false);
            // Read before SetFalling overwrites it, because the fall starts and ends on the change
            // between two records. On landing, the difference in height is passed on: a start at
            // 12 and a landing at 5 give -7.
            const bool bWasFalling = IsFalling();
            const bool bFalling = (uBits & TALMOR_ACTORFLAG_FALLING) != 0;
            SetFalling(bFalling);
            if (bFalling && !bWasFalling)
                StartFallMove();
            else if (!bFalling && bWasFalling)
                OnFallHeight(GetPosition().y - m_fFallStartHeight);
        }
        SetScoped((uBits & TALMOR_ACTORFLAG_SCOPED) != 0);
        SetUsingBinoculars((uBits & TALMOR_ACTORFLAG_BINOCULARS) != 0);
        SetStateBit10((uBits & TALMOR_ACTORFLAG_CLIENT_STATE) != 0);
    }
    if (GetPhysicsObject() && IsPlayer() && !bLocal)
        GetPhysicsObject()->SetDisabled(false);
    // End times become time left on this machine's clock.
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    if (uBits & TALMOR_ACTORFLAG_INCAPACITATED)
    {
        // Small differences are ignored so that the countdown does not jitter with each record.
        // With an end time of 130 and a synced time of 100, 30 seconds are left: a local 29.95 is
        // kept, a local 29.5 is replaced.
        const f32 fLeft = xRecord.m_fIncapacitationEndTime - fNow;
        if (fLeft - m_fIncapacitationTimeLeft > SYNC_TOLERANCE || m_fIncapacitationTimeLeft - fLeft > SYNC_TOLERANCE)
            m_fIncapacitationTimeLeft = fLeft;
    }
    if (uBits & TALMOR_ACTORFLAG_BEING_REVIVED)
    {
        const f32 fLeft = xRecord.m_fResuscitationEndTime - fNow;
        if (fLeft - m_fResuscitationTimeLeft > SYNC_TOLERANCE || m_fResuscitationTimeLeft - fLeft > SYNC_TOLERANCE)
            m_fResuscitationTimeLeft = fLeft;
        m_bBeingResuscitated = true;
    }
    else
    {
        // A record without the bit ends the revival at once, so an interrupted one leaves no old
        // time behind for the next.
        m_fResuscitationTimeLeft = 0.0f;
        m_bBeingResuscitated = false;
    }
    // The local player's own resuscitating state is left alone here, as
    // HandleResuscitationComplete reads it to choose between clearing it and starting the end
    // move.
    if (!bLocal)
        SetResuscitating((uBits & TALMOR_ACTORFLAG_REVIVING) != 0);
}
