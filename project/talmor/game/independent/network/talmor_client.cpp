/*
 * Acts on the network messages addressed to this machine's client. HandleMessage switches on the
 * message ID and either answers in place, calls a helper in the unnamed namespace, or passes the
 * message to the local player. The helpers decode the payload and push the result into the game
 * core, settings, multiplayer and effects systems. The only state held here is the last
 * end-of-level record, which stays readable until another one or ResetState overwrites it.
 */
#include "project/talmor/game/independent/network/talmor_client.h"
#include "project/talmor/game/independent/network/talmor_player.h"

#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

namespace
{
u8 s_aucEndLevelData[Talmor_Client::END_LEVEL_DATA_SIZE] = {};

// In multiplayer a complete record also yields the end reason, read from bytes 8 to 11 of the 16.
// In any other case the reason set earlier is left alone, while the end time, the ending flag and
// the stored record are still updated.
void HandleEndLevel(Kelto_Message* pxMessage)
{
    // A record shorter than its 16 bytes carries no reason: it counts as an empty one.
    u8 aucData[Talmor_Client::END_LEVEL_DATA_SIZE] = {};
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    const bool bComplete = pucData && pxMessage->GetDataSize() >= Talmor_Client::END_LEVEL_DATA_SIZE;
    if (bComplete)
        std::memcpy(aucData, pucData, sizeof(aucData));
    u32 uReason = TALMOR_MATCHEND_NONE;
    if (Talmor_Settings::IsMultiplayer() && bComplete && pxMessage->ReadU32(8, uReason))
        Talmor_Client::SetEndLevelReason(uReason);
    // The end time is the message's own time, not the moment this machine gets round to handling
    // it.
    Talmor_Game_Core::SetMatchEndTime(pxMessage->GetTime());
    Talmor_Settings::SetIsGameEnding(true);
    Talmor_Client::SetEndLevelData(aucData);
}

void HandleStartMatch(Kelto_Message* pxMessage)
{
    // These defaults stand when the record is short: the match then starts at this machine's
    // synced time and both teams are given 0.
    f32 fStartTime = Kelto_Timers::GetSyncedTime();
    u32 auTotals[2] = {0, 0};
    // The 12 bytes are a float start time at 0, then the totals of team 0 at 4 and team 1 at 8.
    if (pxMessage->GetConstData() && pxMessage->GetDataSize() >= Talmor_Client::START_MATCH_DATA_SIZE)
    {
        pxMessage->ReadF32(0, fStartTime);
        pxMessage->ReadU32(4, auTotals[0]);
        pxMessage->ReadU32(8, auTotals[1]);
    }
    else
        KELTO_ASSERT(false, "Game Start Time not sent with start match message, game time will be out of sync with "
                            "server!");
    Talmor_Game_Core::SetMatchStartTime(fStartTime);
    Talmor_Multiplayer_Game::AddTeamScore(0, static_cast<s32>(auTotals[0]));
    Talmor_Multiplayer_Game::AddTeamScore(1, static_cast<s32>(auTotals[1]));
}

// Another machine's tracer, drawn with the trail effects of the ammunition its weapon fires: the weapon
// of the record's second owner (the first's when it names none) on this machine.
void StartBulletTrail(const Talmor_EntityDamage_Trail& xTrail)
{
    // With first owner 12 and second owner 0 the weapon is looked up on 12; with second owner 40
    // it is looked up on 40.
    const u32 uOwner = xTrail.m_uSecondOwnerGuid != 0 ? xTrail.m_uSecondOwnerGuid : xTrail.m_uFirstOwnerGuid;
    Talmor_ClientEntity_PhysicalObject* pxOwner = Talmor_ClientEntity_PhysicalObject::FindByGUID(uOwner, true);
    Talmor_Inventory_System* pxInventory = pxOwner ? pxOwner->GetInventorySystem() : nullptr;
    // Each lookup passes null on to the next, and the cast gives null for an item that is not a
    // ranged weapon, so the single test below covers every failure and no trail is drawn.
    const auto* pxWeapon = pxInventory ? dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(
                                             pxInventory->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON))
                                       : nullptr;
    const Talmor_AmmoType* pxAmmo = pxWeapon ? pxWeapon->GetAmmoRecord() : nullptr;
    if (!pxAmmo || pxAmmo->GetTrailPfx() == 0)
        return;
    Talmor_RangedWeapon_TrailPool::CreateTrail(xTrail.m_xOrigin, xTrail.m_axPoints, xTrail.m_uNumPoints,
                                               xTrail.m_uSplitIndex, pxAmmo->GetTrailPfx(), pxAmmo->GetRicochetTrailPfx());
}
} // namespace

void Talmor_Client::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_SAVECHECKPOINT:
        Talmor_Game_Core::RequestCheckpointSave();
        break;
    case TALMOR_MSGID_FORCE_UNSCOPED:
        KELTO_ASSERT(false, "Deprecated message - TALMOR_MSGID_FORCE_UNSCOPED. Please delete.");
        break;
    case TALMOR_MSGID_FORCE_SCOPED:
        KELTO_ASSERT(false, "Deprecated message - TALMOR_MSGID_FORCE_SCOPED. Please delete.");
        break;
    case TALMOR_MSGID_END_LEVEL:
        HandleEndLevel(pxMessage);
        break;
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT:
    // The plain and compressed forms share one reader, which is given the whole message; if it
    // fails, the hit is dropped before any effect starts.
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED:
    {
        Talmor_EntityDamage_ApplyToEnvironment xHit;
        if (!Talmor_EntityDamage_Message_ApplyToEnvironment::Read(xHit, *pxMessage))
            break;
        // Both vectors are normalised in place, so this must come before the effect call that
        // takes them.
        xHit.m_xDirection.Normalise();
        xHit.m_xNormal.Normalise();
        Talmor_CollisionFX_System::StartImpactEffect(xHit.m_xPosition, xHit.m_xDirection, xHit.m_xNormal,
                                                     xHit.m_uCollisionEffectHash, xHit.m_uSurfaceId,
                                                     xHit.m_uHitEntityGuid);
        // A hash of 0 means the hit carries no shake; the impact effect has been started either
        // way.
        if (xHit.m_uCameraShakeHash != 0)
            Kelto_Shake_System::StartShakeAtPosition(xHit.m_uCameraShakeHash, xHit.m_xPosition);
        break;
    }
    case TALMOR_MSGID_ENTITYDAMAGE_TRAIL:
    case TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED:
    {
        Talmor_EntityDamage_Trail xTrail;
        if (!Talmor_EntityDamage_Message_Trail::Read(xTrail, *pxMessage))
            break;
        StartBulletTrail(xTrail);
        break;
    }
    case TALMOR_MSGID_START_MATCH:
        HandleStartMatch(pxMessage);
        break;
    case TALMOR_MSGID_SYNCHRONISED_BULLETCAM:
        // Without a local player the message is dropped silently.
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            pxPlayer->HandleMessage(pxMessage);
        break;
    default:
    {
        // The name can be null, which must not reach the %s below.
        const char* szName = Talmor_GetMessageIDName(pxMessage->GetID());
        KELTO_ASSERTF(false, "Message %s not handled by client.", szName ? szName : "(unknown)");
        break;
    }
    }
}

// Copies exactly 16 bytes, so a caller must supply at least that many; null keeps the previous
// record.
void Talmor_Client::SetEndLevelData(const u8* pucData)
{
    if (pucData)
        std::memcpy(s_aucEndLevelData, pucData, sizeof(s_aucEndLevelData));
}

// Hands out the static buffer itself, so its contents change under the caller at the next set or
// reset.
const u8* Talmor_Client::GetEndLevelData() { return s_aucEndLevelData; }

void Talmor_Client::SetEndLevelReason(u32 uReason) { Talmor_Multiplayer_Game::SetMatchEndReason(uReason); }

// Clears the stored record only; the end reason, match times and ending flag were handed to other
// classes and are not touched here.
void Talmor_Client::ResetState() { std::memset(s_aucEndLevelData, 0, sizeof(s_aucEndLevelData)); }
