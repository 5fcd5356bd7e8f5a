/*
 * Connects the HUD code to the running game: it turns guids, hashes and page numbers into calls on
 * entities, sound, camera, frontend and settings. Callers reach it through Get, which gives the
 * world passed to Set or else a built-in default. Entity queries look the guid up afresh on each
 * call and copy the answers into plain fact records, so the HUD need not hold entity pointers. The
 * guid 999 stands for no entity. Where a lookup finds nothing, a method gives a fallback answer or
 * leaves the caller's output as it was, so outputs need a sensible value beforehand.
 */
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_ragdoll_wrapper.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_guimenuelement.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_maths.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_cliententity_ammomarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_cliententity_objectivemarker.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_cliententity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
Talmor_Actor_HUD_World s_xHUDDefaultWorld;
// Borrowed, not owned: Set stores just the pointer. The object must live until another one, or
// null, is set.
Talmor_Actor_HUD_World* s_pxHUDWorld = nullptr;

// Filters out 999 before the lookup and gives null when there is no such actor. The actor queries
// below go through it and supply their own fallback for null.
Talmor_ClientEntity_Actor* HUDWorldActor(u32 uGuid)
{
    return uGuid == 999 ? nullptr : Talmor_ClientEntity_Actor::FindByGUID(uGuid);
}

// The weapon blueprint's scope page index.
const u32 uHUD_SCOPE_INDEX_KEY = 0x1E2CC08Fu;

// The picture the loadout shows of the item's blueprint; 0 without one.
u32 HUDWorldItemImage(Talmor_Inventory_Item* pxItem)
{
    // A null item and an item without a blueprint both end in image 0.
    const Kelto_Blueprint* pxBlueprint = pxItem ? pxItem->FindBlueprint() : nullptr;
    if (!pxBlueprint)
        return 0;
    // The cast decides which blueprint key holds the picture, since weapons and other items keep
    // it under different ones.
    const bool bWeapon = dynamic_cast<const Talmor_InventoryItem_Weapon*>(pxItem) != nullptr;
    return pxBlueprint->GetBlueprintValueHash(bWeapon ? Talmor_Actor_PlayerLoadoutSelector::PARAM_WEAPON_IMAGE
                                                      : Talmor_Actor_PlayerLoadoutSelector::PARAM_ITEM_IMAGE,
                                              0);
}

// Copies what the HUD needs to know of an item into a record. The common facts come first, then
// casts add what only weapons, ranged weapons or thrown items have. Facts of a kind the item is
// not keep the record's defaults.
Talmor_HUD_ItemFacts HUDWorldItemFacts(Talmor_Inventory_Item* pxItem)
{
    Talmor_HUD_ItemFacts xFacts;
    // Without an item the default record goes back, and bExists is never set on it. This is how
    // callers tell an empty hand from an item with a count of 0.
    if (!pxItem)
        return xFacts;
    xFacts.bExists = true;
    xFacts.uItemType = static_cast<u32>(pxItem->GetItemType());
    xFacts.uItemClass = static_cast<u32>(pxItem->GetItemClass());
    xFacts.bIdleStrict = pxItem->IsIdling(true);
    xFacts.bIdleLoose = pxItem->IsIdling(false);
    xFacts.uUsageType = pxItem->GetCurrentUsageType();
    xFacts.uCount = pxItem->GetCount();
    xFacts.wszName = pxItem->GetDisplayName();
    // A blueprint that has no scope page gives -1, because 0 could be a real page index.
    if (const Kelto_Blueprint* pxBlueprint = pxItem->FindBlueprint())
        xFacts.iScopeIndex = pxBlueprint->GetBlueprintValueInt(uHUD_SCOPE_INDEX_KEY, -1);
    if (const Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<const Talmor_InventoryItem_Weapon*>(pxItem))
        xFacts.bPrimary = pxWeapon->IsPrimary();
    if (const Talmor_InventoryWeapon_RangedWeapon* pxRanged = dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxItem))
    {
        xFacts.uRoundsInClip = pxRanged->GetRoundsInClip();
        xFacts.bReloading = pxRanged->IsReloading();
        xFacts.fSpread = pxRanged->GetSpread();
        // bHasAmmoStore separates a store that has run down to 0 rounds from a weapon without a
        // store.
        if (const Talmor_AmmoType* pxStore = pxRanged->GetAmmoRecord())
        {
            xFacts.bHasAmmoStore = true;
            xFacts.bUnlimitedAmmo = pxStore->IsInfinite();
            xFacts.uRoundsInStore = pxStore->GetQuantity();
        }
    }
    // A grenade in hand counts down from the fuse it is thrown with; no placed item has a countdown.
    if (const Talmor_InventoryItem_Projectile* pxThrown = dynamic_cast<const Talmor_InventoryItem_Projectile*>(pxItem))
        if (const Talmor_GenericProjectileData* pxData = pxThrown->GetProjectileData())
            xFacts.fCountdown = pxData->GetFuseTime();
    xFacts.uImageHash = HUDWorldItemImage(pxItem);
    return xFacts;
}

// The input handler's aiming type while looking through a scope.
constexpr u32 uHUD_AIMING_TYPE_SCOPED = 3;

// The actor's current weapon if it is a ranged one, otherwise null. A missing actor, empty hands
// and another sort of weapon all look the same to the callers.
const Talmor_InventoryWeapon_RangedWeapon* HUDWorldRangedWeapon(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxActor->GetCurrentWeapon()) : nullptr;
}

// The vehicle counterpart of HUDWorldActor, with the same filter for 999.
Talmor_ClientEntity_Vehicle* HUDWorldVehicle(u32 uGuid)
{
    return uGuid == 999 ? nullptr : Talmor_ClientEntity_Vehicle::FindByGUID(uGuid);
}

// The HUD blueprint's low-health effect parameter, which the health effect overrides while the player is low.
const u32 uLOW_HEALTH_EFFECT_KEY = 0xE0FE9758u;

// The same blueprint that InitialiseRenderList reads its capacity and sounds from. It is looked up
// at each call, and both low-health override methods use it so that they address the same one.
Kelto_Blueprint* HUDBlueprint()
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_Actor_HUDHandler::HUD_BLUEPRINT_TYPE,
                                                Talmor_Actor_HUDHandler::HUD_BLUEPRINT);
}
} // namespace

// While nothing has been set, the built-in world answers, so callers need no null test.
Talmor_Actor_HUD_World& Talmor_Actor_HUD_World::Get() { return s_pxHUDWorld ? *s_pxHUDWorld : s_xHUDDefaultWorld; }
// Passing null brings the built-in world back.
void Talmor_Actor_HUD_World::Set(Talmor_Actor_HUD_World* pxWorld) { s_pxHUDWorld = pxWorld; }

// The frame step for the objective entries and the shot-score popup. They count with this one and
// not with GetRealFrameTime, so they follow the game's own clock.
f32 Talmor_Actor_HUD_World::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
f32 Talmor_Actor_HUD_World::GetRealFrameTime() { return Kelto_Timers::GetFrameTime(); }
f32 Talmor_Actor_HUD_World::GetGameTimeScale() { return Kelto_Timers::GetGameTimeScale(); }
f32 Talmor_Actor_HUD_World::GetGameTime() { return Kelto_Timers::GetGameTime(); }

bool Talmor_Actor_HUD_World::IsSinglePlayer() { return Talmor_Settings::IsSinglePlayer(); }
bool Talmor_Actor_HUD_World::IsMultiplayer() { return Talmor_Settings::IsMultiplayer(); }
u32 Talmor_Actor_HUD_World::GetGameType() { return Talmor_Settings::GetGameType(); }
bool Talmor_Actor_HUD_World::IsGameEnding() { return Talmor_Settings::IsGameEnding(); }
bool Talmor_Actor_HUD_World::IsUseWind() { return Talmor_Settings::UseWind(); }
bool Talmor_Actor_HUD_World::IsShowHeartRate() { return Talmor_Settings::IsShowHeartRate(); }

// The guid of the player, not of the actor the player controls. 999 is what HUDHasLocalPlayer
// tests for, and ObjectiveStateChanged and ObjectiveTimedChanged do nothing when they see it.
u32 Talmor_Actor_HUD_World::GetLocalPlayerGuid()
{
    return Talmor_Game_Core::GetPlayer() ? Talmor_Game_Core::GetPlayerGuid() : 999;
}

// The guid of the actor the local player controls, for use with the actor queries below.
// GetLocalPlayerGuid gives a different guid, which belongs to the player info.
u32 Talmor_Actor_HUD_World::GetLocalActorGuid()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer ? pxPlayer->GetActorGuid() : 999;
}

// Goes from the other player's guid to the player info and from there to the actor. A break at any
// step gives 999: no other player, no info yet, or an info without an actor.
u32 Talmor_Actor_HUD_World::GetOtherPlayerActorGuid()
{
    const u32 uOther = Talmor_Game_Core::GetOtherPlayerGuid();
    const Talmor_ClientEntity_PlayerInfo* pxInfo =
        uOther == KELTO_GUID_UNREGISTERED ? nullptr : Talmor_ClientEntity_PlayerInfo::FindByGUID(uOther);
    const Kelto_Entity_Client* pxActor = pxInfo ? pxInfo->GetActor() : nullptr;
    return pxActor ? pxActor->GetGuid() : 999;
}

u32 Talmor_Actor_HUD_World::GetLocalPlayerKills()
{
    return static_cast<u32>(Talmor_PlayerStats::GetGameStats().GetStat(0));
}

// False without a local player, so this can be asked before the player exists.
bool Talmor_Actor_HUD_World::IsBulletCameraActive()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    return pxPlayer && pxPlayer->IsBulletCameraActive();
}

bool Talmor_Actor_HUD_World::IsCameraCutscenePlaying() { return Kelto_Cutscene::IsCameraCutscenePlaying(); }
s32 Talmor_Actor_HUD_World::GetRemainingTargetCount() { return Talmor_GetRemainingTargetCount(); }
void Talmor_Actor_HUD_World::SetRemainingTargetCount(s32 iCount) { Talmor_SetRemainingTargetCount(iCount); }

void Talmor_Actor_HUD_World::AddFloatStat(u32 uStat, f32 fValue) { Talmor_PlayerStats::AddToFloatStat(uStat, fValue); }

// Does nothing while there is no tagging system; the request is not kept for later.
void Talmor_Actor_HUD_World::RequestTagRefresh()
{
    if (Talmor_Actor_Tagging_System* pxTagging = Talmor_Actor_Tagging_System::Get())
        pxTagging->RequestRefresh();
}

void Talmor_Actor_HUD_World::RemoveAllTags()
{
    if (Talmor_Actor_Tagging_System* pxTagging = Talmor_Actor_Tagging_System::Get())
        pxTagging->RemoveAllTags();
}

// Appends to the vector without clearing it, so a caller that reuses one must empty it first.
void Talmor_Actor_HUD_World::GetClientActors(std::vector<u32>& rauGuids)
{
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> it(&Talmor_ClientEntity_Actor::GetList(), true); !it.IsFinished();
         it.Next())
        rauGuids.push_back(it.GetCurrent()->GetGuid());
}

bool Talmor_Actor_HUD_World::ActorExists(u32 uGuid) { return HUDWorldActor(uGuid) != nullptr; }

// Accepts the guid of an actor or of a vehicle and asks the actor first. A guid that belongs to
// neither counts as inactive.
bool Talmor_Actor_HUD_World::IsActive(u32 uGuid)
{
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
        return pxActor->IsActive();
    Talmor_ClientEntity_Vehicle* pxVehicle = HUDWorldVehicle(uGuid);
    return pxVehicle && pxVehicle->IsActive();
}

bool Talmor_Actor_HUD_World::IsAI(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsAI();
}

// False for an actor that is gone, too. A caller that must tell a living actor from a missing one
// has to ask ActorExists as well.
bool Talmor_Actor_HUD_World::IsDead(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsDead();
}

bool Talmor_Actor_HUD_World::IsIncapacitated(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsIncapacitated();
}

// The actor keeps the server's revive and bleed-out state as its resuscitation and incapacitation times.
bool Talmor_Actor_HUD_World::IsBeingRevived(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsBeingResuscitated();
}

// The time left pairs with GetReviveTime, the full length. Both are 0 without an actor, so a
// caller working out a fraction must test the full length before dividing.
f32 Talmor_Actor_HUD_World::GetReviveTimeLeft(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? pxActor->GetResuscitationTimeLeft() : 0.0f;
}

f32 Talmor_Actor_HUD_World::GetReviveTime(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? pxActor->GetResuscitationTime() : 0.0f;
}

// Falls to 0 without an actor, the same as a time that has run out. Ask IsIncapacitated first to
// tell the two apart.
f32 Talmor_Actor_HUD_World::GetBleedOutTimeLeft(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? pxActor->GetIncapacitationTimeLeft() : 0.0f;
}

bool Talmor_Actor_HUD_World::HasStatusFlags(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->HasStatusFlags();
}

// Works for actors and vehicles. Anything else gives 1e30, so an unknown guid can't pass for one
// with a small timer.
f32 Talmor_Actor_HUD_World::GetVisionTimer(u32 uGuid, u32 uPlayerGuid)
{
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
        return pxActor->GetVisionTimer(uPlayerGuid);
    if (Talmor_ClientEntity_Vehicle* pxVehicle = Talmor_ClientEntity_Vehicle::FindByGUID(uGuid))
        return pxVehicle->GetVisionTimer(uPlayerGuid);
    return 1e30f;
}

s32 Talmor_Actor_HUD_World::GetActorKind(u32 /*uGuid*/)
{
    // Neither a client actor's create data nor its replicated record carries a kind: every one is of kind 0.
    return 0;
}

// The return value is 0 both when the blueprint is missing and when it lacks the key.
// rbHasBlueprint tells the two cases apart and is written on every path.
u32 Talmor_Actor_HUD_World::GetActorBlueprintHash(u32 uGuid, u32 uKey, bool& rbHasBlueprint)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    const Kelto_Blueprint* pxBlueprint = pxActor ? pxActor->GetBlueprint() : nullptr;
    rbHasBlueprint = pxBlueprint != nullptr;
    return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKey, 0) : 0;
}

// Tries the actor first and then the vehicle. When it returns false, rxPosition has not been
// written.
bool Talmor_Actor_HUD_World::GetPosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
    {
        rxPosition = pxActor->GetPosition();
        return true;
    }
    if (Talmor_ClientEntity_Vehicle* pxVehicle = HUDWorldVehicle(uGuid))
    {
        rxPosition = pxVehicle->GetPosition();
        return true;
    }
    return false;
}

// Takes the third column of the orientation, the actor's z axis. Vehicles are not covered: for any
// guid that is not an actor, rxDirection keeps the value the caller gave it.
void Talmor_Actor_HUD_World::GetFacing(u32 uGuid, Kelto_Vector_3& rxDirection)
{
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
        rxDirection = pxActor->GetOrientation().GetColumn2();
}

void Talmor_Actor_HUD_World::GetAimDirection(u32 uGuid, Kelto_Vector_3& rxDirection)
{
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
    {
        // Starts as a unit vector along z, so the copy below never reads an unset vector. The
        // actor takes its own vector type, hence the copy by components.
        Kelto_AVector3 xAim(0.0f, 0.0f, 1.0f);
        pxActor->GetAimDirection(xAim);
        rxDirection = Kelto_Vector_3(xAim.x, xAim.y, xAim.z);
    }
}

bool Talmor_Actor_HUD_World::HasCamera(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->GetCamera();
}

// 0 stands for a missing actor as well as for health that has run out. GetMaxHealth also gives 0
// without an actor, so a health fraction needs a test before the division.
f32 Talmor_Actor_HUD_World::GetHealth(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? pxActor->GetHealth() : 0.0f;
}

f32 Talmor_Actor_HUD_World::GetMaxHealth(u32 uGuid)
{
    // The blueprint's health scale is the health an actor starts with, the one its damage is measured in.
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? pxActor->GetHealthScale() : 0.0f;
}

// Codes the stance as 0 crouching, 1 prone, 2 neither and 3 incapacitated. An unknown actor counts
// as 2.
u32 Talmor_Actor_HUD_World::GetStance(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    if (!pxActor)
        return 2;
    // Incapacitated is tested first, so an actor that is down gives 3 even if it also reports
    // being prone.
    return pxActor->IsIncapacitated() ? 3 : pxActor->IsProne() ? 1 : pxActor->IsCrouching() ? 0 : 2;
}

// Having an actor is the whole test here; the movement queries below do their own lookup and have
// their own fallbacks.
bool Talmor_Actor_HUD_World::HasMovementState(u32 uGuid) { return HUDWorldActor(uGuid) != nullptr; }

s32 Talmor_Actor_HUD_World::GetMoveSpeed(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor ? pxActor->GetMoveSpeed() : 0;
}

bool Talmor_Actor_HUD_World::IsPlayingMove(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsPlayingMove();
}

// Follows the actor to its movement system and on to the current game move. 0 comes back when any
// of them is missing, so an actor with no game move running gives 0 as well.
u32 Talmor_Actor_HUD_World::GetMoveType(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    const Talmor_Movement_System* pxSystem = pxActor ? pxActor->GetTalmorMovementSystem() : nullptr;
    const Talmor_Move_GameOperations* pxMove = pxSystem ? pxSystem->GetCurrentGameMove() : nullptr;
    return pxMove ? pxMove->GetMoveKind() : 0;
}

bool Talmor_Actor_HUD_World::IsPlayingCoverEmergeMove(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsPlayingCoverEmergeMove();
}

bool Talmor_Actor_HUD_World::IsOnTurret(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsOnTurret();
}

bool Talmor_Actor_HUD_World::IsUsingBinoculars(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->IsUsingBinoculars();
}

// No actor and no weapon in hand give the same default record, so callers need to test bExists
// only once.
Talmor_HUD_ItemFacts Talmor_Actor_HUD_World::GetCurrentWeapon(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return HUDWorldItemFacts(pxActor ? pxActor->GetCurrentWeapon() : nullptr);
}

Talmor_HUD_ItemFacts Talmor_Actor_HUD_World::GetCurrentItem(u32 uGuid)
{
    Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return HUDWorldItemFacts(pxActor ? pxActor->GetCurrentItem() : nullptr);
}

void Talmor_Actor_HUD_World::PlayVocal(u32 uGuid, u32 uVocal)
{
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
        pxActor->PlayVocal(uVocal);
}

// GetAimingType gives 0 without an input handler, so this is the way to tell a missing handler
// from an aiming type of 0.
bool Talmor_Actor_HUD_World::HasInputHandler(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    return pxActor && pxActor->GetInputHandler();
}

// 0 without an actor or an input handler. GetPredictedImpact relies on that: 0 is not the scoped
// type, so an actor without a handler never counts as looking through the scope.
u32 Talmor_Actor_HUD_World::GetAimingType(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    const Talmor_Actor_InputHandler* pxInput = pxActor ? pxActor->GetInputHandler() : nullptr;
    return pxInput ? pxInput->GetAimingType() : 0;
}

f32 Talmor_Actor_HUD_World::ApplyDistanceExponent(f32 fDistance)
{
    return Talmor_InventoryWeapon_RangedWeapon::ApplyDistanceExponent(fDistance);
}

// Appends the vehicle guids behind whatever the vector already holds, as GetClientActors does for
// actors.
void Talmor_Actor_HUD_World::GetClientVehicles(std::vector<u32>& rauGuids)
{
    for (Kelto_HashedList_It<Talmor_ClientEntity_Vehicle> it(&Talmor_ClientEntity_Vehicle::GetList(), true);
         !it.IsFinished(); it.Next())
        rauGuids.push_back(it.GetCurrent()->GetGuid());
}

bool Talmor_Actor_HUD_World::VehicleExists(u32 uGuid) { return HUDWorldVehicle(uGuid) != nullptr; }

// 0 also stands for a vehicle that can't be found; VehicleExists separates the two.
u32 Talmor_Actor_HUD_World::GetVehicleClass(u32 uGuid)
{
    const Talmor_ClientEntity_Vehicle* pxVehicle = HUDWorldVehicle(uGuid);
    return pxVehicle ? pxVehicle->GetClassification() : 0;
}

bool Talmor_Actor_HUD_World::IsVehicleDestroyed(u32 uGuid)
{
    const Talmor_ClientEntity_Vehicle* pxVehicle = HUDWorldVehicle(uGuid);
    return pxVehicle && pxVehicle->IsDestroyed();
}

// Gives guids instead of entities. ShowObjectives passes them one by one to GetObjective and skips
// those that no longer resolve.
void Talmor_Actor_HUD_World::GetObjectives(std::vector<u32>& rauGuids)
{
    for (Kelto_HashedList_It<Kelto_ClientEntity_Objective> it(&Kelto_ClientEntity_Objective::GetList(), true);
         !it.IsFinished(); it.Next())
        rauGuids.push_back(it.GetCurrent()->GetGuid());
}

// Copies the objective's present state into the record and returns true. On false the record is
// untouched. The values are a snapshot, which is why the render code asks again when it draws and
// does not keep the record.
bool Talmor_Actor_HUD_World::GetObjective(u32 uGuid, Talmor_HUD_ObjectiveFacts& rxFacts)
{
    Kelto_ClientEntity_Objective* pxObjective =
        uGuid == 999 ? nullptr : Kelto_ClientEntity_Objective::FindByGUID(uGuid);
    if (!pxObjective)
        return false;
    rxFacts.uGuid = uGuid;
    rxFacts.uNumber = static_cast<u32>(pxObjective->GetNumber());
    rxFacts.uState = pxObjective->GetObjectiveState();
    rxFacts.uCurrentValue = pxObjective->GetCurrentValue();
    rxFacts.uTargetValue = pxObjective->GetTargetValue();
    rxFacts.bActive = pxObjective->IsActive();
    rxFacts.bReady = pxObjective->IsReady();
    rxFacts.fTimeValue = pxObjective->GetTimerValue();
    // ObjectiveStateChanged leaves objectives with this flag alone, and HUDAddObjective copies it
    // into the entry.
    rxFacts.bTimed = pxObjective->IsTimerRunning();
    // HUDStartShownTime reads this flag: an objective kept on the HUD starts its shown time at -1
    // and so stays one second longer.
    rxFacts.bFirstDisplay = pxObjective->IsKeptOnHUD();
    rxFacts.bSecondDisplay = pxObjective->IsShownOnHUD();
    // Neither the objective's create data nor its update record carries a current flag or a tracking word.
    rxFacts.bMarkerFlag = pxObjective->IsFollowingBreadcrumbs();
    // GetObjectiveMarkerElement compares this with the marker being drawn, and takes 999 as no
    // active marker.
    rxFacts.uActiveMarkerGuid = pxObjective->GetCurrentMarkerGuid();
    // The list code tests this for null: an objective without text gets no entry, and an entry
    // whose text is missing is drawn as an empty line.
    rxFacts.wszName = pxObjective->GetText();
    return true;
}

// Needs the engine's marker; the game's own marker is optional and adds only the type. When there
// is no engine marker it returns false and writes neither output.
bool Talmor_Actor_HUD_World::GetMarker(u32 uGuid, u32& ruType, bool& rbHoldsVolume)
{
    const Kelto_ClientEntity_ObjectiveMarker* pxMarker =
        uGuid == 999 ? nullptr : Kelto_ClientEntity_ObjectiveMarker::FindByGUID(uGuid);
    if (!pxMarker)
        return false;
    // The icon is the game marker's addition; an engine-only marker shows the standard one.
    const Talmor_ClientEntity_ObjectiveMarker* pxGameMarker = Talmor_ClientEntity_ObjectiveMarker::FindByGUID(uGuid);
    // Type 0 sends GetObjectiveMarkerElement on to the shown, hidden and active elements, while 1
    // to 11 select a typed one.
    ruType = pxGameMarker ? static_cast<u32>(pxGameMarker->GetMarkerType()) : 0;
    rbHoldsVolume = pxMarker->GetVolumeGroup() != nullptr;
    return true;
}

const Kelto_UnicodeChar* Talmor_Actor_HUD_World::GetString(u32 uPageHash, u32 uStringHash)
{
    return Kelto_HashedLocalisedText::GetString(uPageHash, uStringHash);
}

void Talmor_Actor_HUD_World::OutputLine(const Kelto_UnicodeChar* wszLine) { Kelto_CommandConsole::OutputLine(wszLine); }

// Plays a sound once. False means that the hash names no sound event; true means the event was
// found and handed over for playing.
bool Talmor_Actor_HUD_World::PlaySound(u32 uSoundHash, s32 iSourceGuid)
{
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSoundHash);
    if (!pxEvent)
        return false;
    // No handle is asked for, so a sound started here can't be stopped through StopLoop. Use
    // StartLoop for one that must end on demand.
    Kelto_SoundEvent_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f, iSourceGuid, 1.0f);
    return true;
}

// Starts a sound and returns the handle by which StopLoop ends it. The handle stays -1 when the
// event is unknown, and StopLoop accepts that value, so the caller may store the result unchecked.
s32 Talmor_Actor_HUD_World::StartLoop(u32 uSoundHash)
{
    s32 iHandle = -1;
    if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSoundHash))
        Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, nullptr, 1.0f, iKELTO_SOUND_EVENT_NO_SOURCE, 1.0f);
    return iHandle;
}

// Stops the loop behind the handle and sets the caller's copy to -1, which makes a second call do
// nothing. That is why the handle comes in by reference.
void Talmor_Actor_HUD_World::StopLoop(s32& riHandle)
{
    if (riHandle != -1)
        Kelto_SoundEvent_System::StopEvent(&riHandle, -1.0f, true);
    riHandle = -1;
}

// Plays one heartbeat and adjusts it by fFactor. Unlike PlaySound it needs a handle, but only long
// enough to set the factor. False means that the event is unknown or that no handle came back.
bool Talmor_Actor_HUD_World::PlayHeartbeat(u32 uSoundHash, s32 iSourceGuid, f32 fFactor)
{
    Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSoundHash);
    if (!pxEvent)
        return false;
    s32 iHandle = -1;
    Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, nullptr, 1.0f, iSourceGuid, 1.0f);
    if (iHandle == -1)
        return false;
    // The factor is set through the handle, so this must happen before the handle is given up on
    // the next line.
    Kelto_SoundEvent_System::SetHandleFactor(iHandle, fFactor);
    Kelto_SoundEvent_System::FinishWithHandle(&iHandle);
    return true;
}

void Talmor_Actor_HUD_World::StartShake(u32 uShakeHash, u32 uActorGuid) { Kelto_Shake_System::StartShake(uShakeHash, uActorGuid); }

// The HUD's page numbers are the in-game frontend's page indexes.
bool Talmor_Actor_HUD_World::IsHUDPageOpen(u32 uPage)
{
    return Talmor_FrontEnd_InGame::IsPageOpen(static_cast<s32>(uPage), false);
}

// Posts a request and returns, so IsHUDPageOpen may still say false straight after this call.
void Talmor_Actor_HUD_World::OpenHUDPage(u32 uPage)
{
    // Gameplay asks; the input handler's drain of the requests opens the page when the game allows it.
    Talmor_FrontEnd_InGame::PostRequest(static_cast<s32>(uPage), false);
}

// Closes the page directly, where OpenHUDPage only posts a request. bKeepListed matters for the
// main page alone. A page number other than these three is ignored.
void Talmor_Actor_HUD_World::CloseHUDPage(u32 uPage, bool bKeepListed)
{
    switch (uPage)
    {
    case Talmor_Actor_HUDHandler::PAGE_MAIN:
        // The frontend's argument has the opposite sense: keeping the page listed passes false.
        Talmor_FrontEnd_InGame::CloseHUD(false, !bKeepListed);
        break;
    case Talmor_Actor_HUDHandler::PAGE_SCOPE:
        Talmor_FrontEnd_InGame::CloseSniperScope(false, false);
        break;
    case Talmor_Actor_HUDHandler::PAGE_BINOCULARS:
        Talmor_FrontEnd_InGame::CloseBinoculars(false, false);
        break;
    default:
        break;
    }
}

// The slot comes before the page, as in the frontend's own call. The result is the frontend's
// element wrapped as the type the HUD works with.
Talmor_Actor_GUIElement* Talmor_Actor_HUD_World::GetHUDElement(u32 uSlot, u32 uPage)
{
    return Talmor_Actor_GUIMenuElement::Wrap(
        Talmor_FrontEnd_InGame::GetElement(static_cast<s32>(uSlot), static_cast<s32>(uPage), false, false));
}

void Talmor_Actor_HUD_World::ShowScopeAmmo(bool bLow) { Talmor_HUD_Scope::ShowAmmo(bLow); }

void Talmor_Actor_HUD_World::ResetScopeAmmo() { Talmor_HUD_Scope::HideIcons(); }

void Talmor_Actor_HUD_World::ResetScopeBlur() { Talmor_HUD_Scope::RestartFade(); }

// Three tests guard the call, in this order: a hash other than 0, an effect handler, and a
// template for the hash. If one fails, the call does nothing and the caller need not know which.
void Talmor_Actor_HUD_World::SetFullScreenEffect(u32 uEffectHash, f32 fIntensity)
{
    // Set at once, every frame; a player blueprint without an effect names none.
    if (uEffectHash != 0 && Kelto_FSFX_System::GetDefaultHandler() && Kelto_FSFX_System::GetTemplate(uEffectHash))
        Kelto_FSFX_System::SetValue(uEffectHash, fIntensity, 0.0f);
}

// Overrides one value of the shared HUD blueprint. ClearLowHealthOverride takes it off again with
// the same blueprint and key, so the two must keep using the same pair.
void Talmor_Actor_HUD_World::SetLowHealthOverride(f32 fValue)
{
    Talmor_Core::SetBlueprintOverride(HUDBlueprint(), uLOW_HEALTH_EFFECT_KEY, fValue, 0);
}

void Talmor_Actor_HUD_World::ClearLowHealthOverride()
{
    Talmor_Core::ClearBlueprintOverride(HUDBlueprint(), uLOW_HEALTH_EFFECT_KEY);
}

// Tests for a wind affector before reading the wind values. Without one it returns false and
// leaves both outputs alone, so the caller must not use them then.
bool Talmor_Actor_HUD_World::GetWind(Kelto_Vector_3& rxWind, f32& rfMaxStrength)
{
    if (!Talmor_ClientEntity_Affector_Wind::GetInstance())
        return false;
    rxWind = Talmor_ClientEntity_Affector_Wind::GetWindVelocity();
    rfMaxStrength = Talmor_ClientEntity_Affector_Wind::GetMaxWindSpeed();
    return true;
}

// The variable is read only if it exists; a profile without it counts as having tutorials off.
bool Talmor_Actor_HUD_World::AreTutorialsEnabled()
{
    return Kelto_CommandConsole::VarExists_Narrow("Profile.TutorialsEnabled") &&
           Kelto_CommandConsole::GetVar_Bool("Profile.TutorialsEnabled");
}

bool Talmor_Actor_HUD_World::IsTutorialSeen(u32 uID) { return g_xPlayerProfile.IsTutorialSeen(uID); }

void Talmor_Actor_HUD_World::SetTutorialSeen(u32 uID, bool bSeen) { g_xPlayerProfile.SetTutorialSeen(uID, bSeen); }

bool Talmor_Actor_HUD_World::IsCurrentMissionTutorial() { return Talmor_Game::IsTutorial(); }

// The overlay pages are the in-game frontend's pages.
bool Talmor_Actor_HUD_World::IsOverlayPageOpen(u32 uPage)
{
    return Talmor_FrontEnd_InGame::IsPageOpen(static_cast<s32>(uPage), false);
}

// Here the fallback is true: with no local actor or no input handler, every control counts as
// disabled. Most queries above answer false for a missing actor, so mind the difference when
// testing the result.
bool Talmor_Actor_HUD_World::IsControlDisabled(u32 uControl)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(GetLocalActorGuid());
    const Talmor_Actor_InputHandler* pxInput = pxActor ? pxActor->GetInputHandler() : nullptr;
    return !pxInput || pxInput->GetIsControlDisabled(uControl);
}

void Talmor_Actor_HUD_World::ShowWeaponsAndAmmo()
{
    // What the client actor's request does: the display on, its timer from the start.
    Talmor_Actor_HUDHandler::Vars().bDisplayWeaponsAndAmmo = true;
    Talmor_HUD_S().fWeaponsAndAmmoTimer = 0.0f;
}

// Sets the picture of the current element from a tiled or a plain texture. The two live in
// separate managers, so bTiled must match the kind of texture the hash names.
void Talmor_Actor_HUD_World::SetElementImage(u32 uTextureHash, bool bTiled)
{
    // The image is the element whose command runs now; a texture not loaded leaves it as it was.
    if (bTiled)
    {
        if (const Kelto_TiledTexture* pxTile = Kelto_TiledTextureManagement::GetTiledTexture(uTextureHash))
            ApplyImageSettings(Kelto_GUIMenu_ImageSettings(*pxTile));
        return;
    }
    // A hash of 0 becomes no texture without a lookup and then takes the same way out as a texture
    // that isn't loaded.
    const s32 iTexture = uTextureHash ? Kelto_Texture_Management::GetTextureIndex(uTextureHash) : KELTO_TEXTURE_NONE;
    if (iTexture == KELTO_TEXTURE_NONE)
        return;
    // Only the texture index is set; the other image settings keep their defaults.
    Kelto_GUIMenu_ImageSettings xImage;
    xImage.iTextureIndex = iTexture;
    ApplyImageSettings(xImage);
}

// Goes from the actor to its inventory and on to the weapon group. The count is 0 when any of them
// is missing.
u32 Talmor_Actor_HUD_World::GetWeaponSlotCount(u32 uGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    const Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventorySystem() : nullptr;
    const Talmor_Inventory_Group* pxWeapons =
        pxInventory ? pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    return pxWeapons ? pxWeapons->GetItemCount() : 0;
}

// Finds the picture in two steps: the slot gives an item hash, and the hash gives the item whose
// blueprint names the picture. An empty slot, a missing group and an item without a blueprint all
// give 0.
u32 Talmor_Actor_HUD_World::GetWeaponSlotImage(u32 uGuid, u32 uSlot)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid);
    const Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventorySystem() : nullptr;
    const Talmor_Inventory_Group* pxWeapons =
        pxInventory ? pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    const u32 uHash = pxWeapons ? pxWeapons->FindItemHashBySlot(uSlot) : 0;
    // A hash other than 0 can only have come from the group, so pxWeapons is not null here.
    return uHash ? HUDWorldItemImage(pxWeapons->GetItem(uHash)) : 0;
}

void Talmor_Actor_HUD_World::RenderTagIndicators() { Talmor_Actor_Tagging_System::Render(); }

// Works in place: the world position passed in is replaced by its projection, so copy it first if
// it is still needed.
void Talmor_Actor_HUD_World::ProjectToScreen(Kelto_Vector_3& rxPoint) { Talmor_Maths::ProjectToScreenFront(rxPoint); }

void Talmor_Actor_HUD_World::GetScreenSize(f32& rfWidth, f32& rfHeight)
{
    rfWidth = static_cast<f32>(Kelto_GUIMenu_System::GetScreenWidth());
    rfHeight = static_cast<f32>(Kelto_GUIMenu_System::GetScreenHeight());
}

// The side vector is the first column of the camera's orientation, its x axis. All three outputs
// are written on every call.
void Talmor_Actor_HUD_World::GetCameraView(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection,
                                           Kelto_Vector_3& rxSide)
{
    rxPosition = Kelto_Camera::GetPosition();
    Kelto_Camera::GetForwardVector(rxDirection, false);
    rxSide = Kelto_Camera::GetOrientation().GetColumn0();
}

// 0 without an actor or without a camera; HasCamera tells whether a 0 comes from a real camera.
u32 Talmor_Actor_HUD_World::GetCameraMode(u32 uActorGuid)
{
    const Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uActorGuid);
    const Talmor_Actor_Camera* pxCamera = pxActor ? pxActor->GetCamera() : nullptr;
    return pxCamera ? pxCamera->GetMode() : 0;
}

// Returns how far the line from xFrom to xTo runs before it hits the world, or its full length
// when nothing is in the way. From (0,0,0) to (0,0,10) the ray points along (0,0,1); a wall at 4
// gives 4 and a clear line gives 10. A caller therefore compares the result with the distance
// between the points.
f32 Talmor_Actor_HUD_World::QueryLineOfSight(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo, u32 uIgnoreGuid)
{
    Kelto_Vector_3 xDirection = xTo - xFrom;
    const f32 fLength = std::sqrt(xDirection.Dot(xDirection));
    // Two equal points leave nothing to test and would divide by 0 below. Written as a negation,
    // the test also catches a length that is not a number.
    if (!(fLength > 0.0f))
        return 0.0f;
    xDirection = xDirection * (1.0f / fLength);
    const Kelto_LOS_InputData xInput(xFrom, xDirection, uIgnoreGuid, fLength, false, 0);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
    // Only a hit flagged as the world shortens the line; any other result counts as clear and
    // gives the full length.
    return pxResult && pxResult->m_bHitWorld ? pxResult->m_fDistanceToIntersection : fLength;
}

// The default covers both a missing difficulty blueprint and a key that the blueprint doesn't
// have, so bDefault should be the behaviour wanted with no difficulty set.
bool Talmor_Actor_HUD_World::GetWeaponDifficultyFlag(u32 uKey, bool bDefault)
{
    const Kelto_Blueprint* pxBlueprint = Talmor_Settings::GetWeaponDifficultyBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uKey, bDefault) : bDefault;
}

// The same rule as GetWeaponDifficultyFlag, but read from the tactical difficulty blueprint.
bool Talmor_Actor_HUD_World::GetTacticalDifficultyFlag(u32 uKey, bool bDefault)
{
    const Kelto_Blueprint* pxBlueprint = Talmor_Settings::GetTacticalDifficultyBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uKey, bDefault) : bDefault;
}

bool Talmor_Actor_HUD_World::IsCoopGame() { return Talmor_Settings::IsCoopGame(); }

bool Talmor_Actor_HUD_World::GetTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint)
{
    // An actor is aimed at at its head point, the chest point the soldiers aim at too (above its feet when it
    // has no skin to place it by); a vehicle at its position.
    if (Talmor_ClientEntity_Actor* pxActor = HUDWorldActor(uGuid))
    {
        pxActor->GetHeadPosition(rxPoint, true);
        return true;
    }
    // The actor lookup has failed by now, so this can only succeed for a vehicle. Otherwise it
    // returns false and leaves rxPoint alone.
    return GetPosition(uGuid, rxPoint);
}

bool Talmor_Actor_HUD_World::IsTagged(u32 uGuid)
{
    return Talmor_Actor_Tagging_System::World().IsTagged(uGuid);
}

// rxPoint is both input and output: the caller puts the aimed point in, for example from
// GetTargetPoint, and the weapon shifts it. Without a ranged weapon the point stays as it was. The
// same goes for a vehicle, because the target is looked up as an actor.
void Talmor_Actor_HUD_World::ApplyAimCorrection(u32 uActorGuid, u32 uTargetGuid, Kelto_Vector_3& rxPoint)
{
    // The current weapon's correction for a moving target: where its dropping bullet meets it.
    const Talmor_InventoryWeapon_RangedWeapon* pxWeapon = HUDWorldRangedWeapon(uActorGuid);
    Talmor_ClientEntity_Actor* pxTarget = HUDWorldActor(uTargetGuid);
    if (!pxWeapon || !pxTarget)
        return;
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    pxTarget->GetVelocity(xVelocity);
    pxWeapon->CompensateBulletDrop(rxPoint, xVelocity);
}

bool Talmor_Actor_HUD_World::GetPredictedImpact(u32 uActorGuid, Kelto_Vector_3& rxPoint)
{
    // The weapon predicts only while its owner looks through the scope and keeps the last prediction
    // after; out of the scope that one is stale.
    const Talmor_InventoryWeapon_RangedWeapon* pxWeapon = HUDWorldRangedWeapon(uActorGuid);
    // A missing weapon is tested first, so the aiming type is asked for only when there is a
    // prediction to read. On false rxPoint has not been written.
    if (!pxWeapon || GetAimingType(uActorGuid) != uHUD_AIMING_TYPE_SCOPED)
        return false;
    rxPoint = pxWeapon->GetPredictedImpact();
    return true;
}

// 0 also comes back for an actor without a ranged weapon, so it does not prove that a weapon is
// there.
f32 Talmor_Actor_HUD_World::GetWeaponZoomFraction(u32 uActorGuid)
{
    const Talmor_InventoryWeapon_RangedWeapon* pxWeapon = HUDWorldRangedWeapon(uActorGuid);
    return pxWeapon ? pxWeapon->GetNormalisedZoom() : 0.0f;
}

// Appends a record for each pickup in the list, inactive and collected ones included. The flags
// say which is which, and the choice is left to the caller.
void Talmor_Actor_HUD_World::GetPickups(std::vector<Talmor_HUD_PickupFacts>& raxPickups)
{
    for (Kelto_HashedList_It<Talmor_ClientEntity_Pickup> it(&Talmor_ClientEntity_Pickup::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        Talmor_ClientEntity_Pickup* pxPickup = it.GetCurrent();
        Talmor_HUD_PickupFacts xFacts;
        Kelto_Bounding_Box xBox;
        // One box serves the centre, the height and the view test, so the three agree with each
        // other. With MinY at 1.0 and MaxY at 1.5 the height is 0.5.
        pxPickup->GetLineOfSightAABB(xBox);
        xFacts.xBoxCentre = xBox.GetCentre();
        xFacts.fBoxHeight = xBox.MaxY - xBox.MinY;
        xFacts.uPickupKind = static_cast<u32>(pxPickup->GetPickupType());
        // The kind alone marks gold as special: no value a pickup carries is the HUD's class value.
        xFacts.bActive = pxPickup->IsActive();
        // A collected pickup is the one the engine hides; found gold counts as collected.
        xFacts.bHiddenOrTaken = pxPickup->IsCollected();
        xFacts.bInViewFrustum = Kelto_IsBoxInViewFrustum(xBox);
        raxPickups.push_back(xFacts);
    }
}

// Appends a record for each ammo marker, active or not, and leaves the choice to the caller.
void Talmor_Actor_HUD_World::GetAmmoMarkers(std::vector<Talmor_HUD_AmmoMarkerFacts>& raxMarkers)
{
    for (Kelto_HashedList_It<Talmor_ClientEntity_AmmoMarker> it(&Talmor_ClientEntity_AmmoMarker::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        const Talmor_ClientEntity_AmmoMarker* pxMarker = it.GetCurrent();
        Talmor_HUD_AmmoMarkerFacts xFacts;
        xFacts.xPosition = pxMarker->GetMarkerPosition();
        xFacts.bActive = pxMarker->IsActive();
        // A radius of 0 tests the position alone, so a marker drawn around a point just outside
        // the view counts as not visible.
        xFacts.bInViewFrustum = Kelto_IsSphereInViewFrustum(xFacts.xPosition, 0.0f);
        raxMarkers.push_back(xFacts);
    }
}

void Talmor_Actor_HUD_World::GetProjectiles(std::vector<Talmor_HUD_ProjectileFacts>& /*raxProjectiles*/)
{
    // A client projectile carries no armed flag, kind or danger radii, so none is a grenade to warn of.
}

// Appends the players other than the local one that have an actor at present. A player without an
// actor gets no record, so the number of records can be lower than the number of partners.
void Talmor_Actor_HUD_World::GetOtherPlayers(std::vector<Talmor_HUD_BuddyFacts>& raxPlayers)
{
    const u32 uLocal = GetLocalPlayerGuid();
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !it.IsFinished(); it.Next())
    {
        const Talmor_ClientEntity_PlayerInfo* pxInfo = it.GetCurrent();
        // Compares player guids, which is why uLocal comes from GetLocalPlayerGuid and not from
        // GetLocalActorGuid. The local player and an info without an actor both end as null and
        // are skipped together.
        Kelto_Entity_Client* pxActor = pxInfo->GetGuid() == uLocal ? nullptr : pxInfo->GetActor();
        if (!pxActor)
            continue;
        // The client player info keeps no state value: every partner is in state 0.
        Talmor_HUD_BuddyFacts xFacts;
        xFacts.uActorGuid = pxActor->GetGuid();
        // Only a physical object has a box to measure. For another kind of entity the record keeps
        // its defaults apart from the guid, so read the centre and height only when
        // bHasPhysicalObject is set.
        if (Kelto_ClientEntity_PhysicalObject* pxBody = dynamic_cast<Kelto_ClientEntity_PhysicalObject*>(pxActor))
        {
            Kelto_Bounding_Box xBox;
            pxBody->GetLineOfSightAABB(xBox);
            xFacts.bHasPhysicalObject = true;
            xFacts.xBoxCentre = xBox.GetCentre();
            xFacts.fBoxHeight = xBox.MaxY - xBox.MinY;
        }
        raxPlayers.push_back(xFacts);
    }
}

// Fills all eight slots whatever happens, with 999 throughout when the objective is missing, so
// the caller need not prepare the array. Its size is part of the parameter type, and a shorter
// array does not compile.
void Talmor_Actor_HUD_World::GetObjectiveMarkers(u32 uObjectiveGuid, u32 (&rauMarkers)[8])
{
    const Kelto_ClientEntity_Objective* pxObjective =
        uObjectiveGuid == 999 ? nullptr : Kelto_ClientEntity_Objective::FindByGUID(uObjectiveGuid);
    for (u32 u = 0; u < 8; ++u)
        rauMarkers[u] = pxObjective ? pxObjective->GetMarkerGuid(u) : 999;
}

// An inactive marker is treated like a missing one: the answer is false and rxPosition is not
// written. GetMarker makes no such test, so a marker can have a type there and still no position
// here.
bool Talmor_Actor_HUD_World::GetMarkerPosition(u32 uMarkerGuid, Kelto_Vector_3& rxPosition)
{
    Kelto_ClientEntity_ObjectiveMarker* pxMarker =
        uMarkerGuid == 999 ? nullptr : Kelto_ClientEntity_ObjectiveMarker::FindByGUID(uMarkerGuid);
    if (!pxMarker || !pxMarker->IsActive())
        return false;
    rxPosition = pxMarker->GetPosition();
    return true;
}
