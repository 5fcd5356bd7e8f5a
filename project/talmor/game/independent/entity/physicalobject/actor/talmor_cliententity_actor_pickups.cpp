// What the local player's actor collects in front of it: pickups, crate refills and the loot of searched bodies;
// and the multikill blueprint the ranged weapon asks for. Only the local player's actor searches, so none of it
// runs on a dedicated server; every other copy of an actor only plays the pickup sound.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Both groups are fetched by these hashes through GetInventoryGroup. Ammunition has no group of
// its own here: it is collected into the weapon that fires it, through the weapons group.
const u32 GROUP_WEAPONS = 0xD0CDC21C;
const u32 GROUP_ITEMS = 0x00317B13;
const u32 CONTROL_INTERACT = 50;
const u32 MOVE_TEST_SEARCH_BODY = 32;
const u32 MOVE_TEST_USE_CRATE = 33;
// The combined controller flag of the crate move's collect moment, and what a crate gives at most.
const u32 CRATE_COLLECT_FLAG = 0x200;
const u32 CRATE_COLLECT_COUNT = 99999;
// Game time that must pass after a collected pickup before the interact control can take a weapon.
// UpdatePickupsAndBodies counts it down by the frame time, so at 0.05 a frame it lasts about 20
// frames.
const f32 PICKUP_COOLDOWN = 1.0f;
const u32 BLUEPRINT_TYPE_WEAPON = 0x9372777F;
const u32 BLUEPRINT_TYPE_ITEM = 0x2D6282F8;
const u32 BLUEPRINT_TYPE_LOOT = 0x1410F8A8;
// Read from weapon blueprints in TryPickUp and also from item blueprints in SearchCorpse, where a
// non-zero value marks a loot entry as an item rather than an ammunition type.
const u32 WEAPON_PARAM_AUTO_COLLECT = 0x51DDE356;
const u32 LOOT_PARAM_LIST = 0xD5ABFEBA;
// The three seeds are not parameter hashes themselves. Kelto_GetHashID_FromSeed continues each one
// with the entry's key, such as "03", to get that entry's parameter. The three fallback values
// below are used as they are.
const u32 LOOT_SEED_WEIGHT = 0x5294F150;
const u32 LOOT_SEED_MIN = 0xDFD8C084;
const u32 LOOT_SEED_MAX = 0xDFD8A3B2;
const u32 LOOT_FALLBACK_WEIGHT = 0x6DD64832;
const u32 LOOT_FALLBACK_MIN = 0x7BC1A366;
const u32 LOOT_FALLBACK_MAX = 0x5F7A7894;
const u32 MULTIKILL_2 = 0x3713292B;
const u32 MULTIKILL_3 = 0x38C801CA;
const u32 MULTIKILL_MANY = 0xA8031C76;

enum : u32
{
    PROMPT_SEARCH_BODY = 2,
    PROMPT_PICK_UP_WEAPON = 22,
    PROMPT_USE_CRATE = 25,
    PROMPT_NOTHING_FOUND = 47,
    PROMPT_RECEIVED = 55,
    PROMPT_NO_ROOM = 56,
    PROMPT_NO_WEAPON = 57,
    // The range from first to last must stay contiguous, because HandlePickupAcquired steps
    // through it by adding one. It gives five prompts, 58 to 62, for items collected in quick
    // succession.
    PROMPT_ITEM_FIRST = 58,
    PROMPT_ITEM_LAST = 62,
};

// Gives the first weapon in the group that fires this ammunition type, or null when there is none
// or the group itself is null. Callers rely on the null group case and test only the result.
Talmor_Inventory_Item* FindWeaponUsingAmmo(Talmor_Inventory_Group* pxWeapons, u32 uAmmoType)
{
    Talmor_Inventory_Item* pxFound = nullptr;
    if (pxWeapons)
        pxWeapons->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
            // The group may hold items that are not weapons; the cast gives null for those and
            // they are passed over.
            const Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<const Talmor_InventoryItem_Weapon*>(pxItem);
            if (pxWeapon && pxWeapon->GetAmmoType() == uAmmoType)
            {
                pxFound = pxItem;
                return false;
            }
            return true;
        });
    return pxFound;
}

// Like FindWeaponUsingAmmo but matched on the item type, which is how a crate names the weapon it
// refills. A null group gives null, so a non-null result also proves that the group exists.
Talmor_Inventory_Item* FindItemOfType(Talmor_Inventory_Group* pxGroup, s32 iType)
{
    Talmor_Inventory_Item* pxFound = nullptr;
    if (pxGroup)
        pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) {
            if (pxItem->GetItemType() == iType)
            {
                pxFound = pxItem;
                return false;
            }
            return true;
        });
    return pxFound;
}

// The loot table's list of entry blueprints ("01", "02", ...), up to the room there is.
class LootListReader : public Kelto_Blueprint_HashedParameterEnumerator
{
public:
    LootListReader(u32* puEntries, u32 uCapacity) : m_puEntries(puEntries), m_uCapacity(uCapacity) {}
    // Resetting the count here lets one reader serve several enumerations, each writing from the
    // start of the array.
    void Begin() override { m_uCount = 0; }
    bool Add(u32, Kelto_Hash_ID, const Kelto_Value& xValue) override
    {
        // Entries past the capacity are refused, so the caller's array is never overrun.
        if (m_uCount >= m_uCapacity)
            return false;
        m_puEntries[m_uCount++] = xValue.GetHash();
        return true;
    }
    void End(bool) override {}
    u32 m_uCount = 0;

private:
    u32* m_puEntries;
    u32 m_uCapacity;
};

// The loot key of candidate i: "01", "02", ...
void LootKey(u32 uIndex, char (&rszKey)[16]) { std::snprintf(rszKey, sizeof(rszKey), "%02u", uIndex + 1); }
} // namespace

// The weighted draw: the first candidate with a non-zero weight w >= r, taking w off r for each one passed.
s32 Talmor_ClientEntity_Actor::ChooseWeightedCandidate(const f32* pfWeights, u32 uCount, f32 fRoll)
{
    // With weights 1, 0, 2 and a roll of 2.5, the first candidate leaves 1.5, the second is
    // skipped, and the third is chosen because 2 >= 1.5, giving index 2.
    for (u32 u = 0; u < uCount; ++u)
    {
        const f32 fWeight = pfWeights[u];
        // Without this skip a roll of exactly 0 would pick a candidate of weight 0, which
        // SearchCorpse uses to mean that the candidate must not be drawn.
        if (fWeight == 0.0f)
            continue;
        if (fWeight >= fRoll)
            return static_cast<s32>(u);
        fRoll -= fWeight;
    }
    // Reached when all weights are zero or the roll is larger than their sum. Callers must test
    // for a negative index before using it.
    return -1;
}

Talmor_Inventory_Group* Talmor_ClientEntity_Actor::GetInventoryGroup(u32 uGroupHash) const
{
    return m_pxInventorySystem ? m_pxInventorySystem->GetGroup(uGroupHash) : nullptr;
}

// The guid names what was collected: a pickup, a crate, or the actor itself for the loot of a
// body. HandlePickupAcquired tells these apart, and reads exactly the four bytes sent here.
void Talmor_ClientEntity_Actor::SendPickupAcquired(u32 uGuid)
{
    if (Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(TALMOR_MSGID_PICKUP_ACQUIRED, sizeof(uGuid), GetClassification(), &uGuid))
    {
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetFromGuid(GetGuid());
        // The actor is both sender and addressee, so the message is handled by the copies of this
        // same actor.
        pxMessage->SetToGuid(GetGuid());
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

// Nothing enters the inventory here. The contents are added in HandlePickupAcquired, when the
// message arrives at the local player's actor.
void Talmor_ClientEntity_Actor::CollectPickup(Talmor_ClientActor_Pickup& rxPickup)
{
    // Marked at once rather than on the message's arrival, because the search runs again next
    // frame and Consider passes over collected pickups. Otherwise one pickup could be reported
    // several times.
    rxPickup.SetCollected();
    SendPickupAcquired(rxPickup.GetPickupGuid());
    m_fPickupCooldown = PICKUP_COOLDOWN;
}

// True means the pickup needs no further handling this frame, even if nothing was taken; false
// lets PickupSearch keep it as a candidate for the interact control. The search calls this with
// bAutomatic set, and UpdatePickupsAndBodies calls it again without it for the candidate that won.
bool Talmor_ClientEntity_Actor::TryPickUp(Talmor_ClientActor_Pickup* pxPickup, bool bAutomatic)
{
    if (!pxPickup)
        return false;
    Talmor_ClientActor_FrameServices* pxServices = m_pxFrameServices;
    Talmor_Inventory_Group* pxWeapons = GetInventoryGroup(GROUP_WEAPONS);
    switch (pxPickup->GetKind())
    {
    case Talmor_ClientActor_Pickup::KIND_AMMUNITION:
    {
        if (!pxWeapons)
            return true;
        // Ammunition is only of use with a weapon that fires it, so the weapon is looked up first
        // and the room is then asked for by that weapon's blueprint.
        Talmor_Inventory_Item* pxWeapon = FindWeaponUsingAmmo(pxWeapons, pxPickup->GetAmmoType());
        if (!pxWeapon)
        {
            if (pxServices)
                pxServices->ShowPrompt(PROMPT_NO_WEAPON, 0, pxPickup->GetPickupGuid());
            return true;
        }
        if (pxServices)
            pxServices->RefreshInventoryDisplay();
        if (pxWeapons->CanCollectItem(pxWeapon->GetBlueprint(), false))
            CollectPickup(*pxPickup);
        else if (pxServices)
            pxServices->ShowPrompt(PROMPT_NO_ROOM, 0, pxWeapon->GetBlueprint());
        // Taken or not, ammunition counts as handled, so it never competes with weapons and crates
        // for the interact control.
        return true;
    }
    case Talmor_ClientActor_Pickup::KIND_WEAPON:
    {
        if (!pxWeapons)
            return false;
        const u32 uWeapon = pxPickup->GetWeaponHash();
        // A second copy of a weapon already held is collected without the control being pressed.
        // When it does not fit, it is still reported as handled, so no prompt to pick it up
        // appears.
        if (pxWeapons->GetItem(uWeapon))
        {
            if (pxWeapons->CanCollectItem(uWeapon, false))
                CollectPickup(*pxPickup);
            return true;
        }
        if (bAutomatic)
        {
            const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_WEAPON, uWeapon);
            return pxServices && pxServices->GetPlayerInfoState() == 1 && pxBlueprint &&
                   pxBlueprint->GetBlueprintValueInt(WEAPON_PARAM_AUTO_COLLECT, 0) == 1;
        }
        if (pxServices && (pxServices->GetInputStateFlags() & (1u << 6)))
            return false;
        const bool bPressed = pxServices && pxServices->GetControl(CONTROL_INTERACT) != 0.0f;
        // The control is read as a level, not as a fresh press, so a player who keeps it held
        // would take one weapon after another without the cooldown. While any of the three
        // conditions blocks the pickup, the prompt is shown instead.
        if (!bPressed || m_fPickupCooldown > 0.0f || !IsInteractionAllowedByMove())
        {
            if (pxServices)
                pxServices->ShowPrompt(PROMPT_PICK_UP_WEAPON, 0, uWeapon);
            return false;
        }
        CollectPickup(*pxPickup);
        return true;
    }
    case Talmor_ClientActor_Pickup::KIND_ITEM:
    {
        Talmor_Inventory_Group* pxItems = GetInventoryGroup(GROUP_ITEMS);
        if (pxItems && pxItems->CanCollectItem(pxPickup->GetItemHash(), false))
            CollectPickup(*pxPickup);
        return true;
    }
    // A crate is not taken on contact. It stays a candidate, and the caller starts a move whose
    // collect moment is handled in UpdateCrateUse.
    case Talmor_ClientActor_Pickup::KIND_CRATE:
        return false;
    // Collected without any inventory check, since HandlePickupAcquired adds nothing for this kind
    // and only plays its sound.
    case Talmor_ClientActor_Pickup::KIND_REPORT_ONLY:
        CollectPickup(*pxPickup);
        return true;
    default:
    {
        static Kelto_ReportLimiter s_xKind;
        KELTO_LIMITED_ASSERTF(s_xKind, "Pick up type unhandled");
        return false;
    }
    }
}

namespace
{
// The search's best pickup so far. A crate, once chosen, is never displaced by a nearer pickup of another kind.
class PickupSearch : public Talmor_ClientActor_PickupVisitor
{
public:
    // The box is kept by reference, so it must outlive the search. The weapons group may be null.
    PickupSearch(Talmor_ClientEntity_Actor& rxActor, const Kelto_OBB& xBox, Talmor_Inventory_Group* pxWeapons)
        : m_rxActor(rxActor), m_xBox(xBox), m_pxWeapons(pxWeapons)
    {
    }
    // Called for the pickups that the tree query visits. Pickups that can be taken automatically
    // are dealt with on the spot; what remains is compared by distance and the winner is left in
    // m_pxBest.
    void Consider(Talmor_ClientActor_Pickup& rxPickup) override
    {
        if (!rxPickup.HasAnimation() || rxPickup.IsTreeNodeExcluded() || rxPickup.IsCollected() ||
            rxPickup.IsExcludedFromSearch() || !rxPickup.OverlapsBox(m_xBox))
            return;
        // This comes before the distance test so that several pickups inside the box can be
        // collected in one frame, not just the nearest one.
        if (m_rxActor.TryPickUp(&rxPickup, true))
            return;
        const Kelto_Vector_3 xOffset = rxPickup.GetPickupPosition() - Kelto_Vector_3(m_xBox.GetCentre());
        const f32 fDistance = xOffset.Magnitude();
        // Written as a negated less-than so that a distance that is not a number is rejected too.
        // Of two equally distant pickups, the first one visited stays.
        if (!(fDistance < m_fBestDistance))
            return;
        const bool bCrate = rxPickup.GetKind() == Talmor_ClientActor_Pickup::KIND_CRATE;
        if (!bCrate && m_pxBest && m_pxBest->GetKind() == Talmor_ClientActor_Pickup::KIND_CRATE)
            return;
        if (bCrate)
        {
            Talmor_Inventory_Item* pxItem = FindItemOfType(m_pxWeapons, rxPickup.GetCrateItemType());
            // A null weapons group also ends here, because FindItemOfType then gives null; the
            // group is therefore safe to use below.
            if (!pxItem)
                return;
            if (!m_pxWeapons->CanCollectItem(pxItem->GetBlueprint(), true))
            {
                if (m_rxActor.GetFrameServices())
                    m_rxActor.GetFrameServices()->ShowPrompt(PROMPT_NO_ROOM, 0, pxItem->GetBlueprint());
                // A crate that cannot add anything leaves the earlier choice in place, so a weapon
                // already found can still be offered.
                return;
            }
        }
        m_pxBest = &rxPickup;
        m_fBestDistance = fDistance;
    }
    Talmor_ClientActor_Pickup* m_pxBest = nullptr;

private:
    Talmor_ClientEntity_Actor& m_rxActor;
    const Kelto_OBB& m_xBox;
    Talmor_Inventory_Group* m_pxWeapons;
    f32 m_fBestDistance = 1e30f;
};
} // namespace

// Starts the move for a body or a crate. The frame services must exist; UpdatePickupsAndBodies has
// checked them before it calls this.
void Talmor_ClientEntity_Actor::StartInteractionMove(u32 uTest, const Kelto_Vector_3& xDirection)
{
    if (IsProne())
    {
        ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, false);
        // A prone actor has to rise to a crouch first. While this flag is set together with a
        // running interaction, UpdatePickupsAndBodies returns early and UpdateCrateUse does not
        // repeat its request.
        m_bInteractionStanceChange = true;
        m_pxFrameServices->RequestMoveTest(uTest, xDirection, false);
    }
    else
        m_pxFrameServices->RequestMoveTest(uTest, xDirection, true);
}

// The message goes to the body and carries the searcher's guid.
void Talmor_ClientEntity_Actor::SendSearchingCorpse(u32 uCorpseGuid)
{
    const u32 uGuid = GetGuid();
    if (Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(TALMOR_MSGID_SEARCHING_CORPSE, sizeof(uGuid), GetClassification(), &uGuid))
    {
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetFromGuid(GetGuid());
        pxMessage->SetToGuid(uCorpseGuid);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

// The per-frame search. It first collects what can be taken automatically, then continues a body
// search already begun, then looks for a new body, and last offers the best weapon or crate. Each
// stage returns once it has acted, so a body takes precedence over a pickup when both are in
// reach.
void Talmor_ClientEntity_Actor::UpdatePickupsAndBodies()
{
    if (!IsLocalPlayersActor() || IsOnTurret())
        return;
    if (m_bInteractionStanceChange && (m_bUsingCrate || m_bSearchingCorpse))
        return;
    // Counted down before the checks below, so the cooldown also runs out while the actor is busy
    // with something that blocks pickups. It may go below zero; only being above zero matters.
    m_fPickupCooldown -= Kelto_Timers::GetGameFrameTime();
    Talmor_ClientActor_FrameServices* pxServices = m_pxFrameServices;
    if (!pxServices || !pxServices->HasInputHandler() || GetMovementState(false) != 0 ||
        pxServices->IsWeaponSelfUsing() || IsCarryingBody() || IsDeadForUpdate() || IsIncapacitated())
        return;
    static const u32 s_uMount = Kelto_GetHashID("Talmor_Move_Mount");
    static const u32 s_uDismount = Kelto_GetHashID("Talmor_Move_Dismount");
    const Kelto_Move* pxMove = GetMovementSystem() ? GetMovementSystem()->GetCurrentMove() : nullptr;
    if (pxMove && (pxMove->GetHash() == s_uMount || pxMove->GetHash() == s_uDismount))
        return;
    // An item of these types held ready in the hand keeps the hand busy, so nothing is offered for pick-up.
    if (const Talmor_Inventory_Item* pxItem = GetCurrentItem())
    {
        const s32 iType = pxItem->GetItemType();
        if ((iType == 7 || iType == 8 || iType == 9 || iType == 10 || iType == 12) && pxItem->IsIdling(false))
            return;
    }

    // The search box in front of the actor, turned by the camera's yaw only.
    const f32 fWidth = GetPickupSearchBoxWidth(), fHeight = GetPickupSearchBoxHeight();
    const f32 fDepth = GetPickupSearchBoxDepth();
    // Starts as the identity, so without a camera yaw the box lies along the world axes.
    Kelto_Matrix_3x3 xYaw(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    f32 fYaw = 0.0f;
    if (pxServices->GetCameraYaw(fYaw))
    {
        const f32 s = std::sin(fYaw), c = std::cos(fYaw);
        xYaw = Kelto_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
    }
    // In local Y the box reaches from the offset down by its full height, and in local Z from the
    // actor forward by its full depth. With an offset of 0, a height of 2 and a depth of 3, the
    // centre is at -1 and 1.5.
    const Kelto_Vector_3 xLocalCentre(GetPickupSearchBoxOffsetX(), GetPickupSearchBoxOffsetY() - fHeight / 2.0f,
                                      fDepth / 2.0f);
    const Kelto_Vector_3 xCentre = xLocalCentre * xYaw + GetPosition();
    // The box takes half extents, hence the halved sizes; the centre is already in world space.
    const Kelto_OBB xBox(Kelto_AVector3(Kelto_Vector_3(fWidth / 2.0f, fHeight / 2.0f, fDepth / 2.0f)),
                         Kelto_AVector3(xCentre), Kelto_AMatrix3x3(xYaw));
    Talmor_Inventory_Group* pxWeapons = GetInventoryGroup(GROUP_WEAPONS);
    PickupSearch xSearch(*this, xBox, pxWeapons);
    // Automatic pickups are collected during this call. It stands before the aiming test on
    // purpose of order: ammunition and items are still gathered while aiming, and only the
    // interactions with the control are held back.
    pxServices->QueryPickupTree(xBox, xSearch);

    const u32 uAiming = pxServices->GetAimingMode();
    if (uAiming == 2 || uAiming == 3 || uAiming == 4 || (pxServices->GetInputStateFlags() & (1u << 6)) ||
        !IsInteractionAllowedByMove())
        return;

    // Bodies.
    Talmor_ClientEntity_Actor* pxBody = nullptr;
    if (m_bSearchingCorpse)
    {
        Talmor_ClientEntity_Actor* pxCorpse = FindByGUID(m_uCorpseGuid);
        if (!pxCorpse)
            return;
        if (pxCorpse->m_uSearcherGuid != KELTO_GUID_UNREGISTERED || pxCorpse->IsCorpseSearched() || IsPlayingMove())
        {
            // The search is given up when the body's searcher is not this actor or the body has
            // been searched already. If this actor is the recorded searcher and the body is still
            // unsearched, nothing is done and the move plays on.
            if (pxCorpse->m_uSearcherGuid != GetGuid() || pxCorpse->IsCorpseSearched())
            {
                if (Kelto_Movement_System* pxMovement = GetMovementSystem())
                    pxMovement->StopCurrentMove(true, false);
                m_bSearchingCorpse = false;
            }
            return;
        }
        // Reached while the body has no searcher and no move is playing, so the move is requested
        // again. For a search begun prone this is also where the body is first told about it.
        pxServices->RequestMoveTest(MOVE_TEST_SEARCH_BODY, GetOrientation().GetColumn2(), true);
        SendSearchingCorpse(pxCorpse->GetGuid());
        return;
    }
    // Looks for a body that is an AI's, unsearched and without a searcher. The last match in list
    // order wins, not the nearest.
    for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> it(&GetRagdollList(), true); !it.IsFinished(); it.Next())
    {
        Talmor_ClientEntity_Actor* pxCandidate = it.GetCurrent();
        if (!pxCandidate->IsAI() || pxCandidate == this || pxCandidate->IsCorpseSearched() ||
            pxCandidate->m_uSearcherGuid != KELTO_GUID_UNREGISTERED)
            continue;
        // The body with this guid qualifies without the overlap test.
        if (pxCandidate->GetGuid() == m_uCarriedBodyGuid)
        {
            pxBody = pxCandidate;
            continue;
        }
        const f32 fCW = GetPickupSearchCorpseWidth(), fCH = GetPickupSearchCorpseHeight();
        const f32 fCD = GetPickupSearchCorpseDepth();
        const Kelto_Matrix_3x3& xOrientation = pxCandidate->GetOrientation();
        // The body's box is shifted by half its height along the body's own Y axis and turned with
        // its full orientation, unlike the search box, which turns by yaw only.
        const Kelto_Vector_3 xCorpseCentre = Kelto_Vector_3(0.0f, -fCH / 2.0f, 0.0f) * xOrientation +
                                             pxCandidate->GetPosition();
        const Kelto_OBB xCorpse(Kelto_AVector3(Kelto_Vector_3(fCW / 2.0f, fCH / 2.0f, fCD / 2.0f)),
                                Kelto_AVector3(xCorpseCentre), Kelto_AMatrix3x3(xOrientation));
        if (xCorpse.Intersects(xBox))
            pxBody = pxCandidate;
    }

    if (pxBody)
    {
        if (pxServices->GetControl(CONTROL_INTERACT) == 0.0f)
        {
            if (pxServices->IsControlPromptEnabled(CONTROL_INTERACT))
                pxServices->ShowPrompt(PROMPT_SEARCH_BODY, 0, 0);
            return;
        }
        Kelto_Vector_3 xDirection = pxBody->GetPosition() - GetPosition();
        xDirection.Normalise();
        // Read before the move is started, because StartInteractionMove changes the stance of a
        // prone actor.
        const bool bProne = IsProne();
        StartInteractionMove(MOVE_TEST_SEARCH_BODY, xDirection);
        // For a prone actor the message is held back until it has left that stance; the branch for
        // a running search above sends it then.
        if (!bProne)
            SendSearchingCorpse(pxBody->GetGuid());
        // The flag and the guid belong together: later frames and SearchCorpse find the body
        // through m_uCorpseGuid.
        m_bSearchingCorpse = true;
        m_uCorpseGuid = pxBody->GetGuid();
        return;
    }

    // What is left here is normally a weapon or a crate, since TryPickUp reports ammunition and
    // items as handled during the search.
    Talmor_ClientActor_Pickup* pxBest = xSearch.m_pxBest;
    if (!pxBest)
        return;
    if (pxBest->GetKind() != Talmor_ClientActor_Pickup::KIND_CRATE)
    {
        TryPickUp(pxBest, false);
        return;
    }
    // The search keeps only the pickup, so the matching weapon is looked up again. It is needed
    // for the prompt, which shows the weapon's blueprint and not the crate.
    Talmor_Inventory_Item* pxItem = FindItemOfType(pxWeapons, pxBest->GetCrateItemType());
    if (!pxItem || !pxWeapons->CanCollectItem(pxItem->GetBlueprint(), true))
        return;
    if (pxServices->GetControl(CONTROL_INTERACT) == 0.0f)
    {
        pxServices->ShowPrompt(PROMPT_USE_CRATE, 0, pxItem->GetBlueprint());
        return;
    }
    Kelto_Vector_3 xDirection = pxBest->GetPickupPosition() - GetPosition();
    xDirection.Normalise();
    StartInteractionMove(MOVE_TEST_USE_CRATE, xDirection);
    m_bUsingCrate = true;
    // Only the guid is kept between frames, and UpdateCrateUse looks the crate up by it each time,
    // so no pointer to a removed crate can linger.
    m_uCrateGuid = pxBest->GetPickupGuid();
}

// Follows a crate use from the requested move to its collect moment. It ends when the crate can no
// longer be found or when the collect moment comes, and until then requests the move again
// whenever it is not playing.
void Talmor_ClientEntity_Actor::UpdateCrateUse()
{
    Talmor_ClientActor_Pickup* pxCrate = m_pxFrameServices ? m_pxFrameServices->FindPickup(m_uCrateGuid) : nullptr;
    if (!pxCrate)
    {
        m_bUsingCrate = false;
        return;
    }
    static const u32 s_uUseCrate = Kelto_GetHashID("Talmor_Move_UseCrate");
    const Kelto_Move* pxMove = GetMovementSystem() ? GetMovementSystem()->GetCurrentMove() : nullptr;
    const bool bCrateMove = pxMove && pxMove->GetHash() == s_uUseCrate;
    // The crate move's collect moment: the crate fills the weapon as far as it takes.
    if (bCrateMove && m_pxAnimHandler && (m_pxAnimHandler->GetControllerFlags() & CRATE_COLLECT_FLAG))
    {
        // Cleared whatever the collection below yields, so one use gives at most one refill even
        // if the controller flag stays set for several frames.
        m_bUsingCrate = false;
        Talmor_Inventory_Group* pxWeapons = GetInventoryGroup(GROUP_WEAPONS);
        Talmor_Inventory_Item* pxItem = FindItemOfType(pxWeapons, pxCrate->GetCrateItemType());
        // Passed in as the amount wanted and used after the call as the amount received, which is
        // what the prompt shows.
        u32 uCount = CRATE_COLLECT_COUNT;
        if (pxItem && pxWeapons->CollectItem(pxItem->GetBlueprint(), uCount, false, true) && uCount > 0)
        {
            m_pxFrameServices->RefreshInventoryDisplay();
            m_pxFrameServices->ShowPrompt(PROMPT_RECEIVED, uCount, pxItem->GetBlueprint());
            // Sound and prompt are given here because HandlePickupAcquired returns early for
            // crates on the local player's actor. The message is for the other copies, which play
            // the remote sound.
            PlayActorSound(pxCrate->GetLocalPickupSound(), 1.0f, nullptr);
            SendPickupAcquired(pxCrate->GetPickupGuid());
        }
        return;
    }
    // The move is playing but has not reached its collect moment, so there is nothing to do but
    // wait.
    if (bCrateMove)
        return;
    if (m_bInteractionStanceChange)
        return;
    m_pxFrameServices->RequestMoveTest(MOVE_TEST_USE_CRATE, GetOrientation().GetColumn2(), true);
}

// Marks the body as searched, tells it so, then draws one loot entry by weight and adds a random
// amount of it to the inventory.
void Talmor_ClientEntity_Actor::SearchCorpse()
{
    Talmor_ClientEntity_Actor* pxCorpse = FindByGUID(m_uCorpseGuid);
    if (!pxCorpse)
        return;
    // Done before the loot is worked out, so a body is used up even if it has no loot table or the
    // player has no room for what it holds.
    pxCorpse->SetCorpseSearched(true);
    m_bSearchingCorpse = false;
    if (Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(TALMOR_MSGID_CORPSE_SEARCHED, 0, GetClassification(), nullptr))
    {
        pxMessage->SetGuaranteedDelivery(true);
        pxMessage->SetFromGuid(GetGuid());
        pxMessage->SetToGuid(pxCorpse->GetGuid());
        Kelto_Network::SendMessage(pxMessage, true, true);
    }

    const Kelto_Blueprint* pxLoot = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_LOOT, pxCorpse->m_uLootBlueprintHash);
    Talmor_Inventory_Group* pxItems = GetInventoryGroup(GROUP_ITEMS);
    Talmor_Inventory_Group* pxWeapons = GetInventoryGroup(GROUP_WEAPONS);
    if (!pxLoot || !pxItems || !pxWeapons)
        return;
    // The weapon in slot 0, or else the one in slot 2, can receive ammunition even if the list has
    // no suitable entry. It may still be null, and is then never drawn.
    Talmor_Inventory_Item* pxFallback = pxWeapons->GetItem(pxWeapons->FindItemHashBySlot(0));
    if (!pxFallback)
        pxFallback = pxWeapons->GetItem(pxWeapons->FindItemHashBySlot(2));

    // The list entries, then the fallback weapon's ammunition.
    static const u32 uMAX_ENTRIES = 64;
    u32 auEntries[uMAX_ENTRIES];
    u32 uNumEntries = 0;
    LootListReader xReader(auEntries, uMAX_ENTRIES);
    pxLoot->EnumerateHashedParameters(LOOT_PARAM_LIST, 2, xReader);
    uNumEntries = xReader.m_uCount;
    // One place more than the list can hold: the fallback sits directly after the last entry, at
    // index uNumEntries. Weights start at zero, so a candidate that is not found eligible below
    // cannot be drawn.
    f32 afWeights[uMAX_ENTRIES + 1] = {};
    bool abIsItem[uMAX_ENTRIES + 1] = {};
    Talmor_Inventory_Item* apxWeapon[uMAX_ENTRIES + 1] = {};
    for (u32 u = 0; u < uNumEntries; ++u)
    {
        char szKey[16];
        // Weights and amounts are found by position, so the list's order must match the numbering:
        // the entry at index 2 uses the parameters made with "03".
        LootKey(u, szKey);
        const Kelto_Blueprint* pxEntry = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_TYPE_ITEM, auEntries[u]);
        // An entry with no item blueprint, or with a zero value here, is taken as an ammunition
        // type instead.
        abIsItem[u] = pxEntry && pxEntry->GetBlueprintValueInt(WEAPON_PARAM_AUTO_COLLECT, 0) != 0;
        bool bEligible = false;
        if (abIsItem[u])
        {
            const Talmor_Inventory_Item* pxHeld = pxItems->GetItem(auEntries[u]);
            // An item not yet held always qualifies; one already held qualifies only below its
            // maximum quantity.
            bEligible = !pxHeld || pxHeld->GetQuantity() < pxHeld->GetMaxQuantity();
        }
        else
        {
            apxWeapon[u] = FindWeaponUsingAmmo(pxWeapons, auEntries[u]);
            bEligible = apxWeapon[u] && pxWeapons->CanCollectItem(apxWeapon[u]->GetBlueprint(), true);
        }
        if (bEligible)
            afWeights[u] = pxLoot->GetBlueprintValueFloat(Kelto_GetHashID_FromSeed(LOOT_SEED_WEIGHT, szKey), 1.0f);
    }
    apxWeapon[uNumEntries] = pxFallback;
    if (pxFallback && pxWeapons->CanCollectItem(pxFallback->GetBlueprint(), true))
        afWeights[uNumEntries] = pxLoot->GetBlueprintValueFloat(LOOT_FALLBACK_WEIGHT, 1.0f);

    f32 fTotal = 0.0f;
    for (u32 u = 0; u <= uNumEntries; ++u)
        fTotal += afWeights[u];
    bool bFound = false;
    if (fTotal != 0.0f)
    {
        // The roll is kept slightly under the total so that the draw does not run past the last
        // candidate through rounding. A total of 3 gives rolls up to about 2.9999, and a total
        // below 0.0001 gives a roll of 0.
        const f32 fHigh = fTotal - 0.0001f;
        const f32 fRoll = Kelto_Random::GetFloatInRange(0.0f, fHigh > 0.0f ? fHigh : 0.0f);
        const s32 iChosen = ChooseWeightedCandidate(afWeights, uNumEntries + 1, fRoll);
        if (iChosen >= 0)
        {
            const u32 uChosen = static_cast<u32>(iChosen);
            const bool bFallback = uChosen == uNumEntries;
            char szKey[16];
            LootKey(uChosen, szKey);
            const u32 uMin = pxLoot->GetBlueprintValueUInt(
                bFallback ? LOOT_FALLBACK_MIN : Kelto_GetHashID_FromSeed(LOOT_SEED_MIN, szKey), 1);
            const u32 uMax = pxLoot->GetBlueprintValueUInt(
                bFallback ? LOOT_FALLBACK_MAX : Kelto_GetHashID_FromSeed(LOOT_SEED_MAX, szKey), 1);
            // The minimum stands unless the maximum is larger: 2 and 5 draw a random amount, while
            // 3 and 1 give 3. Both default to 1.
            u32 uCount = uMin;
            if (uMax > uMin)
                uCount = static_cast<u32>(Kelto_Random::GetIntInRange(static_cast<int>(uMin), static_cast<int>(uMax)));
            // auEntries has no place for the fallback; with a full list of 64 its index would lie
            // past the end, so the fallback must go to the weapon branch.
            if (!bFallback && abIsItem[uChosen])
            {
                if (pxItems->CollectItem(auEntries[uChosen], uCount, false, false) && uCount > 0)
                {
                    if (m_pxFrameServices)
                    {
                        m_pxFrameServices->RefreshInventoryDisplay();
                        m_pxFrameServices->ShowPrompt(PROMPT_ITEM_FIRST, uCount, auEntries[uChosen]);
                    }
                    bFound = true;
                }
            }
            else if (Talmor_Inventory_Item* pxWeapon = apxWeapon[uChosen])
            {
                const u32 uBlueprint = pxWeapon->GetBlueprint();
                if (pxWeapons->CollectItem(uBlueprint, uCount, false, true) && uCount > 0)
                {
                    if (m_pxFrameServices)
                    {
                        m_pxFrameServices->RefreshInventoryDisplay();
                        m_pxFrameServices->ShowPrompt(PROMPT_RECEIVED, uCount, uBlueprint);
                    }
                    bFound = true;
                }
            }
        }
    }
    if (bFound)
    {
        PlayActorSound(m_uCorpseSearchSoundHash, 1.0f, nullptr);
        // The actor's own guid stands for loot from a body, as there is no pickup to name. Other
        // copies then play their pickup sound, and the local player's actor ignores it because the
        // loot has already been added.
        SendPickupAcquired(GetGuid());
    }
    else if (m_pxFrameServices)
        m_pxFrameServices->ShowPrompt(PROMPT_NOTHING_FOUND, 0, 0);
}

// Finishes what SendPickupAcquired started: the local player's actor adds the contents to its
// inventory, while other copies only play a sound.
void Talmor_ClientEntity_Actor::HandlePickupAcquired(const u8* pucData)
{
    u32 uGuid;
    // Copied byte by byte because the message data need not be aligned for a u32.
    std::memcpy(&uGuid, pucData, sizeof(uGuid));
    Talmor_ClientActor_Pickup* pxPickup =
        (m_pxFrameServices && uGuid != GetGuid()) ? m_pxFrameServices->FindPickup(uGuid) : nullptr;
    if (!IsLocalPlayersActor())
    {
        if (uGuid == GetGuid())
            PlayActorSound(m_uPickupSoundHash, 1.0f, nullptr);
        else if (pxPickup)
            PlayActorSound(pxPickup->GetRemotePickupSound(), 1.0f, nullptr);
        return;
    }
    // Crates and the loot of bodies were added when they were collected. Going on would add a
    // crate's contents twice.
    if (!pxPickup || pxPickup->GetKind() == Talmor_ClientActor_Pickup::KIND_CRATE)
        return;
    PlayActorSound(pxPickup->GetLocalPickupSound(), 1.0f, nullptr);
    u32 uCount = pxPickup->GetCount();
    Talmor_Inventory_Group* pxWeapons = GetInventoryGroup(GROUP_WEAPONS);
    switch (pxPickup->GetKind())
    {
    case Talmor_ClientActor_Pickup::KIND_AMMUNITION:
        if (Talmor_Inventory_Item* pxWeapon = FindWeaponUsingAmmo(pxWeapons, pxPickup->GetAmmoType()))
        {
            const u32 uBlueprint = pxWeapon->GetBlueprint();
            pxWeapons->CollectItem(uBlueprint, uCount, false, true);
            if (m_pxFrameServices)
            {
                m_pxFrameServices->RefreshInventoryDisplay();
                m_pxFrameServices->ShowPrompt(PROMPT_RECEIVED, uCount, uBlueprint);
            }
        }
        break;
    case Talmor_ClientActor_Pickup::KIND_WEAPON:
        if (pxWeapons && pxWeapons->CollectItem(pxPickup->GetWeaponHash(), uCount, false, false) && m_pxFrameServices)
        {
            m_pxFrameServices->RefreshInventoryDisplay();
            m_pxFrameServices->ShowPrompt(PROMPT_RECEIVED, uCount, pxPickup->GetWeaponHash());
        }
        break;
    case Talmor_ClientActor_Pickup::KIND_ITEM:
        if (Talmor_Inventory_Group* pxItems = GetInventoryGroup(GROUP_ITEMS))
            if (pxItems->CollectItem(pxPickup->GetItemHash(), uCount, false, false) && m_pxFrameServices)
            {
                m_pxFrameServices->RefreshInventoryDisplay();
                // Items collected in a row use successive prompts. After 58 comes 59; with no item
                // prompt as the last one it starts at 58; after 62 the next would be 63, which is
                // outside the range, so the item is added without a prompt.
                const u32 uLast = m_pxFrameServices->GetLastItemPrompt();
                const u32 uNext = (uLast >= PROMPT_ITEM_FIRST && uLast <= PROMPT_ITEM_LAST) ? uLast + 1 : PROMPT_ITEM_FIRST;
                if (uNext <= PROMPT_ITEM_LAST)
                    m_pxFrameServices->ShowPrompt(uNext, uCount, pxPickup->GetItemHash());
            }
        break;
    case Talmor_ClientActor_Pickup::KIND_REPORT_ONLY:
        break;
    default:
    {
        static Kelto_ReportLimiter s_xKind;
        KELTO_LIMITED_ASSERTF(s_xKind, "Pick up type unhandled");
        break;
    }
    }
}

// Gives the blueprint hash for a multikill from this actor's own blueprint, or 0 when the actor
// has no blueprint or the parameter is not set.
u32 Talmor_ClientEntity_Actor::GetMultikillBlueprintHash(u32 uNumKills)
{
    if (uNumKills < 2)
    {
        static Kelto_ReportLimiter s_xKills;
        KELTO_LIMITED_ASSERTF(s_xKills,
                              "uNumKills > 1: No point in trying to get a multikill blueprint with one or fewer kills.");
    }
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    // Two and three kills have parameters of their own, and four or more share one, so 4 and 9
    // give the same blueprint.
    const u32 uParameter = uNumKills == 2 ? MULTIKILL_2 : (uNumKills == 3 ? MULTIKILL_3 : MULTIKILL_MANY);
    return pxBlueprint->GetBlueprintValueHash(uParameter, 0);
}
