/*
 * Lays traps from an inventory item and vets the placements that other machines ask for. On the
 * client copy, entering USING starts a laying animation whose events attach the trap model, detach
 * it again and, on the master, send a placement message and spend one unit. On receipt,
 * FindPlacingItem checks that message against the sender's server copy, CreateServerTrap builds
 * the entity, and TakePlacement settles the unit. The pose sent is the one TestPlacement last
 * accepted, and m_uFlags records what a use has attached or locked, so that leaving USING undoes
 * just that.
 */
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_support.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
const u32 uKEY_VALUE_K = 0x011180D1;
// The game event of an item a player uses.
const u32 uLAY_GAME_EVENT_KEY = 0x1D110663;
const u32 uKEY_PROBE = 0x3F5B2EE7;
const u32 uKEY_FORWARD = 0xF9FF2197;
const u32 uKEY_KIND = 0x8060C0E6;
const u32 uKEY_LAYING_ANIMATION = 0x3F888632;
const u32 uACTION_TRAP_LAID = 0xFD66961B;
const u32 uSTAT_TRAPS_KIND_0 = 16;
const u32 uSTAT_TRAPS_KIND_2 = 18;
// Tags this item's aim direction request. OnStateChange sets and clears the request under the same
// tag, so the two calls must keep agreeing.
const u32 uAIM_REQUESTER = 1;
const u32 uNO_FRAME = 0xFFFFFFFFu;

Talmor_TrapEntityFactory s_xTrapEntities;
Talmor_TrapEntityFactory* s_pxFactory = &s_xTrapEntities;
Kelto_ReportLimiter s_xRefusedPlacement;

Talmor_ItemUse_ActorView& View() { return Talmor_ItemUse_ActorView::Get(); }

// A peer can send these as often as it likes: the first few are written, then fewer.
void ReportRefused(const char* szWhy, u32 uSender)
{
    KELTO_LIMITED_NOTEF(s_xRefusedPlacement, "Trap placement from 0x%08x refused: %s", uSender, szWhy);
}

// A peer's position and orientation place an entity in the world: nothing that is not a number.
bool IsFinitePlacement(const u8* pucPayload, u32 uSender)
{
    // Seven floats fill bytes 0 to 27: three of position, then four of orientation. The caller
    // must have checked the payload size first, because none is passed in here.
    for (u32 u = 0; u < 7; ++u)
        if (!std::isfinite(Kelto_Endian_LoadLEF32(pucPayload + 4 * u)))
        {
            ReportRefused("position or orientation not finite", uSender);
            return false;
        }
    return true;
}
} // namespace

Kelto_Entity_Server* Talmor_TrapEntityFactory::CreateTrapEntity(u16, u32 uGuid, u32 uOwnerGuid, const u8* pucPayload,
                                                               u32 uSize)
{
    // The entity reads the same blueprint's trap type, so it makes the trip mine for class 0x8015 itself.
    return Talmor_ServerEntity_Trap::CreateFromMessage(pucPayload, uSize, uOwnerGuid, uGuid);
}

u32 Talmor_InventoryItem_Trap::GetRefusedPlacements() { return s_xRefusedPlacement.GetCount(); }

// The pointer is kept, not copied, so a custom factory must stay alive until another call replaces
// it. Null goes back to the built-in one.
void Talmor_InventoryItem_Trap::SetEntityFactory(Talmor_TrapEntityFactory* pxFactory)
{
    s_pxFactory = pxFactory ? pxFactory : &s_xTrapEntities;
}

// Returns the sender's item that may lay this trap, or null after reporting why not. The checks
// run in order: size before any byte is read, then the item, its state, finite numbers and
// distance. It changes nothing on the item; the unit is settled separately by TakePlacement.
Talmor_InventoryItem_Trap* Talmor_InventoryItem_Trap::FindPlacingItem(Talmor_Inventory_System* pxHolder,
                                                                  const u8* pucPayload, u32 uSize, u32 uSenderGuid,
                                                                  const Kelto_Vector_3& xPlacerPosition)
{
    if (!pucPayload || uSize < uPLACE_SIZE)
    {
        ReportRefused("short payload", uSenderGuid);
        return nullptr;
    }
    const u32 uItemHash = Kelto_Endian_LoadLE32(pucPayload + 28);
    // The cast also turns away an item that is held under this hash but is not a trap, and a null
    // holder ends in the same refusal.
    Talmor_InventoryItem_Trap* pxItem =
        pxHolder ? dynamic_cast<Talmor_InventoryItem_Trap*>(pxHolder->FindItem(uItemHash)) : nullptr;
    if (!pxItem)
    {
        KELTO_LIMITED_NOTEF(s_xRefusedPlacement, "Trap placement from 0x%08x refused: its actor holds no trap item 0x%08x",
                            uSenderGuid, uItemHash);
        return nullptr;
    }
    if (!pxItem->TakesPlacement())
    {
        KELTO_LIMITED_NOTEF(s_xRefusedPlacement,
                            "Trap placement from 0x%08x refused: item 0x%08x is not in a use that may lay one (%u held)",
                            uSenderGuid, uItemHash, pxItem->GetQuantity());
        return nullptr;
    }
    if (!IsFinitePlacement(pucPayload, uSenderGuid))
        return nullptr;
    if (!pxItem->IsWithinReach(pucPayload, uSize, xPlacerPosition))
    {
        KELTO_LIMITED_NOTEF(s_xRefusedPlacement,
                            "Trap placement from 0x%08x refused: item 0x%08x is laid beyond its actor's reach", uSenderGuid,
                            uItemHash);
        return nullptr;
    }
    return pxItem;
}

// Needs only the payload, not the item, so it repeats the size and number checks instead of
// relying on FindPlacingItem having run. Returns null when the blueprint is unknown or the factory
// makes nothing.
Kelto_Entity_Server* Talmor_InventoryItem_Trap::CreateServerTrap(const u8* pucPayload, u32 uSize, u32 uSenderGuid)
{
    if (!pucPayload || uSize < uPLACE_SIZE)
    {
        ReportRefused("short payload", uSenderGuid);
        return nullptr;
    }
    if (!IsFinitePlacement(pucPayload, uSenderGuid))
        return nullptr;
    const u32 uItemHash = Kelto_Endian_LoadLE32(pucPayload + 28);
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uITEM_BLUEPRINT_TYPE, uItemHash);
    if (!pxBlueprint)
        return nullptr;
    // A blueprint without a kind value reads as kind 0, the same fallback InitialiseFromBlueprint
    // uses for the item itself.
    const bool bTripMine = pxBlueprint->GetBlueprintValueInt(uKEY_KIND, 0) == iKIND_TRIPMINE;
    const u32 uGuid = Kelto_Entity_System::GenerateGameCreatedGuid();
    Kelto_Entity_Server* pxEntity =
        s_pxFactory->CreateTrapEntity(bTripMine ? usCLASS_TRIPMINE : usCLASS_TRAP, uGuid, uSenderGuid, pucPayload, uSize);
    if (!pxEntity)
        return nullptr;
    pxEntity->SetBlueprintTypeHash(uITEM_BLUEPRINT_TYPE);
    pxEntity->SetBlueprintHash(uItemHash);
    return pxEntity;
}

Talmor_Inventory_Item* Talmor_InventoryItem_Trap::Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
{
    return KELTO_NEW Talmor_InventoryItem_Trap(pxGroup, uItemHash);
}

// The starting values match the fallbacks in InitialiseFromBlueprint, so an item whose blueprint
// is missing still holds usable numbers. The frame starts at a marker value so that the first
// TestPlacement does not take the initial false for a cached answer.
Talmor_InventoryItem_Trap::Talmor_InventoryItem_Trap(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : Talmor_Inventory_Item(CLASS_TRAP, pxGroup, uItemHash), m_fValueK(4.0f), m_fProbeValue(2.0f),
      m_fForwardDistance(0.5f), m_iTrapKind(0), m_xPosition(0.0f, 0.0f, 0.0f), m_uTestFrame(uNO_FRAME),
      m_bTestResult(false), m_uFlags(0), m_uLayingAnimation(0), m_bPlacedThisUse(false),
      m_bEndedUseOwesPlacement(false), m_bOwedPlacementPaid(false)
{
    m_xOrientation.SetIdentity();
    AddValidState(USING);
}

Talmor_InventoryItem_Trap::~Talmor_InventoryItem_Trap() {}

bool Talmor_InventoryItem_Trap::InitialiseFromBlueprint()
{
    Talmor_Inventory_Item::InitialiseFromBlueprint();
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Talmor_InventoryItem_Trap::InitialiseFromBlueprint - cannot find blueprint %u to initialise from.",
                      GetBlueprint());
        return false;
    }
    m_fValueK = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_K, 4.0f);
    m_fProbeValue = pxBlueprint->GetBlueprintValueFloat(uKEY_PROBE, 2.0f);
    m_fForwardDistance = pxBlueprint->GetBlueprintValueFloat(uKEY_FORWARD, 0.5f);
    m_iTrapKind = pxBlueprint->GetBlueprintValueInt(uKEY_KIND, 0);
    return true;
}

u32 Talmor_InventoryItem_Trap::GetOwner() const { return Talmor_ItemUse::GetOwnerGuid(*this); }

// True only when the system has a client actor and the view also knows the owner's guid; the
// animation and aim calls below are made behind this check.
bool Talmor_InventoryItem_Trap::HasActor() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem && pxSystem->GetClientActor() && View().HasActor(GetOwner());
}

Kelto_PhysicalObject_AttachmentManager* Talmor_InventoryItem_Trap::GetOwnerManager() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    return pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr;
}

// Probes for a spot at most once per frame and caches the answer, so CanUse and UpdateClientState
// can both ask in one frame at the cost of one probe. Without a client actor it returns the last
// answer.
bool Talmor_InventoryItem_Trap::TestPlacement() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->GetClientActor())
        return m_bTestResult;
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (uFrame == m_uTestFrame)
        return m_bTestResult;
    // The probe works on copies, so a failed test leaves the last good pose intact. PlaceTrap
    // sends that stored pose, which therefore always comes from a successful test once there has
    // been one.
    Kelto_Vector_3 xPosition = m_xPosition;
    Kelto_Quat xOrientation = m_xOrientation;
    m_bTestResult = View().TestTrapPlacement(GetOwner(), xPosition, xOrientation, m_iTrapKind, m_fProbeValue, m_fForwardDistance);
    if (m_bTestResult)
    {
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
    }
    m_uTestFrame = uFrame;
    return m_bTestResult;
}

bool Talmor_InventoryItem_Trap::CanUse() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxActor = pxSystem ? pxSystem->GetClientActor() : nullptr;
    if (IsEmpty() || !pxActor)
        return false;
    const u32 uOwner = GetOwner();
    // The placement probe comes after these checks, so it runs only when everything else already
    // permits a use.
    if (View().GetMovementState(uOwner) != 0 || !pxActor->PermitsItemUse() || View().IsProne(uOwner) || !IsIdling(true))
        return false;
    return TestPlacement();
}

// Letting go of the use input does not end the laying. It runs until the animation stops or the
// use is cancelled.
bool Talmor_InventoryItem_Trap::CanBeginIdling(bool, u32 uTransition) { return uTransition != TRANSITION_USE_RELEASED; }

bool Talmor_InventoryItem_Trap::CanBeginUsing(u32 uUsageType, u32 uTransition)
{
    // A weapon that is still busy blocks the laying; having no current weapon does not.
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (const Talmor_Inventory_Item* pxWeapon = pxSystem ? pxSystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr)
        if (!pxWeapon->IsIdling(true))
            return false;
    return Talmor_Inventory_Item::CanBeginUsing(uUsageType, uTransition);
}

// Leaves m_uLayingAnimation untouched when there is no actor, blueprint or animation.
// OnStateChange zeroes it beforehand, so a failure here reads as "not playing" and the next client
// update ends the use with no trap laid.
void Talmor_InventoryItem_Trap::CreateLayingAnimation(u32 uKey, u32 uFlags, u32 uPriority, f32 fTweenIn, f32 fTweenOut)
{
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!HasActor() || !pxBlueprint)
        return;
    u32 uAdditive = 0;
    const u32 uAnimation = View().ResolveAnimation(GetOwner(), pxBlueprint, uKey, uAdditive);
    if (uAnimation != 0)
        m_uLayingAnimation = View().CreateLayingAnimation(GetOwner(), uAnimation, uFlags, uPriority, fTweenIn, fTweenOut);
}

// The state argument is ignored: the same animation key and blend times, 0.3 in and 0.2 out, serve
// whatever state is passed.
void Talmor_InventoryItem_Trap::CreateLayingAnimation(u32) { CreateLayingAnimation(uKEY_LAYING_ANIMATION, 13, 0x3200, 0.3f, 0.2f); }

bool Talmor_InventoryItem_Trap::IsLayingAnimationPlaying() const
{
    return m_uLayingAnimation != 0 && View().IsControllerPlaying(GetOwner(), m_uLayingAnimation);
}

bool Talmor_InventoryItem_Trap::SendPlaceMessage(const u8* pucPayload, u32 uSize) const
{
    return Talmor_ItemUse::SendToOwner(*this, TALMOR_MSGID_INVENTORY_CREATE_TRAP, pucPayload, uSize);
}

// Does nothing for holders that no player controls. An action hash of 0 means only the game event
// is raised.
void Talmor_InventoryItem_Trap::ReportPlacedByPlayer(u32 uActionHash) const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsPlayerControlled())
        return;
    Talmor_Game_Core::OnGameEvent(uLAY_GAME_EVENT_KEY, GetItemType());
    if (uActionHash != 0)
        Kelto_ServerEntity_ActionTrigger::TriggerAction(uActionHash);
}

void Talmor_InventoryItem_Trap::PlaceTrap()
{
    // Layout: position at bytes 0, 4 and 8, orientation at 12, 16, 20 and 24, item blueprint at
    // 28. FindPlacingItem, CreateServerTrap and IsWithinReach read the same offsets, so a change
    // here must be made there too.
    u8 aucData[uPLACE_SIZE];
    const f32 afFloats[] = {m_xPosition.x,    m_xPosition.y,    m_xPosition.z,   m_xOrientation.x,
                            m_xOrientation.y, m_xOrientation.z, m_xOrientation.w};
    for (u32 u = 0; u < 7; ++u)
        Talmor_ItemUse::PutF32(aucData, 4 * u, afFloats[u]);
    Talmor_ItemUse::PutU32(aucData, 28, GetBlueprint());
    // Nothing laid, nothing spent.
    if (!SendPlaceMessage(aucData, uPLACE_SIZE))
        return;
    // Only item type 8 triggers the action as well; other types pass 0 and raise just the game
    // event.
    ReportPlacedByPlayer(GetItemType() == 8 ? uACTION_TRAP_LAID : 0);
    RemoveQuantity(1);
    if (m_iTrapKind == 0)
        Talmor_PlayerStats::AddToStat(uSTAT_TRAPS_KIND_0, 1);
    else if (m_iTrapKind == 2)
        Talmor_PlayerStats::AddToStat(uSTAT_TRAPS_KIND_2, 1);
    Kelto_Shake_System::StartShake(0xAB3ABBE4u, GetOwner());
}

void Talmor_InventoryItem_Trap::OnStateChange(u32 uFrom, u32 uTo)
{
    Talmor_Inventory_Item::OnStateChange(uFrom, uTo);
    const u32 uOwner = GetOwner();
    const bool bCancelled = GetTransitionType() == TRANSITION_CANCELLED;
    if (uFrom == USING && uTo != USING)
    {
        if (IsClientSideCopy() && HasActor())
        {
            // A cancelled use stops an animation that is still running; one that has ended by
            // itself needs nothing.
            if (bCancelled && IsLayingAnimationPlaying())
                View().HoldController(uOwner, m_uLayingAnimation, 0.1f, 0.3f);
            View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 0);
            if (m_uFlags & FLAG_AIM_LOCKED)
            {
                View().SetAimLock(uOwner, false);
                m_uFlags &= ~FLAG_AIM_LOCKED;
            }
            // The model still being shown means no place event was handled during this use. An
            // ordinary end therefore lays the trap now, while a cancelled one only removes the
            // model. If the event was handled, the flag is already clear and no second trap is
            // laid.
            if (m_uFlags & FLAG_MODEL_SHOWN)
            {
                DetachFromOwner(GetOwnerManager());
                if (IsMasterCopy() && !bCancelled)
                    PlaceTrap();
                m_uFlags &= ~FLAG_MODEL_SHOWN;
            }
        }
        else if (IsServerSideCopy() && !bCancelled && !m_bPlacedThisUse)
            RemoveQuantity(1);
        // Cleared on every exit from USING, so the next use can take a placement of its own.
        m_bPlacedThisUse = false;
    }
    if (uTo == USING && uFrom != USING && IsClientSideCopy())
    {
        // Flags from an earlier use must not carry over, or the first events of this one would be
        // taken as already handled.
        m_uFlags = 0;
        if (HasActor())
        {
            View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 1);
            View().SetAimLock(uOwner, true);
            m_uFlags |= FLAG_AIM_LOCKED;
        }
        m_uLayingAnimation = 0;
        CreateLayingAnimation(USING);
        // An animation with no show event gets its model at once. Without this the flag would
        // never be set, and since both laying paths require it, such an item could never lay a
        // trap.
        if (m_uLayingAnimation != 0 && View().HasController(uOwner, m_uLayingAnimation) &&
            !View().ControllerHasEvent(uOwner, m_uLayingAnimation, uEVENT_SHOW))
        {
            AttachToOwner(uATTACHMENT_TYPE, GetOwnerManager());
            m_uFlags |= FLAG_MODEL_SHOWN;
        }
    }
}

void Talmor_InventoryItem_Trap::UpdateClientState()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    // Refills on the master only once the count reaches zero: with a maximum of 5, laying the last
    // unit gives 0 and the next update restores 5.
    if (pxSystem && pxSystem->IsMaster() && pxSystem->HasInfiniteAmmo() && IsEmpty())
        SetQuantity(GetMaxQuantity());
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
        break;
    case USING:
    {
        // Also covers an animation that was never created. The transition is ordinary, not
        // cancelled, so OnStateChange still lays the trap if the model is up.
        if (!HasActor() || !IsLayingAnimationPlaying())
        {
            BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
            break;
        }
        const u32 uOwner = GetOwner();
        u32 uEvents = 0;
        View().GetEventFlagsCrossed(uOwner, m_uLayingAnimation, uEvents);
        // Show is handled before place because one long update can cross both events. The model is
        // then attached and detached in the same pass, and the trap is still laid.
        if ((uEvents & uEVENT_SHOW) && !(m_uFlags & FLAG_MODEL_SHOWN))
        {
            AttachToOwner(uATTACHMENT_TYPE, GetOwnerManager());
            m_uFlags |= FLAG_MODEL_SHOWN;
        }
        // Requiring the flag and clearing it afterwards limits a use to one trap, even if the
        // place event is crossed again.
        if ((uEvents & uEVENT_PLACE) && (m_uFlags & FLAG_MODEL_SHOWN))
        {
            DetachFromOwner(GetOwnerManager());
            if (IsMasterCopy())
                PlaceTrap();
            m_uFlags &= ~FLAG_MODEL_SHOWN;
        }
        if ((uEvents & uEVENT_AIM_FREE) && (m_uFlags & FLAG_AIM_LOCKED))
        {
            View().SetAimLock(uOwner, false);
            m_uFlags &= ~FLAG_AIM_LOCKED;
        }
        // Retesting during the animation keeps the stored pose current and cancels the use once
        // the spot is lost. It follows the event handling, so a place event in this same update
        // has already laid its trap. Trip mines skip the test and keep the pose found earlier.
        if (IsMasterCopy() && m_iTrapKind != iKIND_TRIPMINE && !TestPlacement())
            BeginIdling(GetCurrentState(), false, TRANSITION_CANCELLED);
        break;
    }
    default:
        KELTO_ASSERT(false, "Unexpected state found when updating client-state of Trap.");
        break;
    }
}

// The server copy accepts a count only if it is not above its own: holding 2, it ignores a 3 and
// accepts a 1. Other copies take any count.
void Talmor_InventoryItem_Trap::SetSyncQuantity(u32 uQuantity)
{
    if (!IsServerSideCopy())
    {
        Talmor_Inventory_Item::SetSyncQuantity(uQuantity);
        return;
    }
    if (uQuantity > GetQuantity())
        return;
    // A lower count while a placement is owed is the master telling that it laid it: the unit
    // goes now, and the placement, when it comes, spends no other.
    if (uQuantity < GetQuantity() && m_bEndedUseOwesPlacement && !IsUsing(false))
        m_bOwedPlacementPaid = true;
    Talmor_Inventory_Item::SetSyncQuantity(uQuantity);
}

// Answers whether a placement may be accepted now, without changing anything. Infinite ammunition
// counts as having a unit even at zero.
bool Talmor_InventoryItem_Trap::TakesPlacement() const
{
    if (!IsServerSideCopy())
        return false;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const bool bHasUnit = GetQuantity() > 0 || (pxSystem && pxSystem->HasInfiniteAmmo());
    // A placement already paid for is accepted at a count of zero. If the last unit went from 1 to
    // 0 through SetSyncQuantity, the quantity alone would wrongly refuse it.
    if (m_bEndedUseOwesPlacement && !IsUsing(false))
        return m_bOwedPlacementPaid || bHasUnit;
    // Otherwise the item must be in use, and each use yields at most one placement.
    if (!IsUsing(false) || m_bPlacedThisUse)
        return false;
    return bHasUnit;
}

// Settles an accepted placement, and expects TakesPlacement to have agreed first since it does not
// ask again. An owed placement spends a unit only if SetSyncQuantity has not already done so, and
// clearing both flags closes the debt.
void Talmor_InventoryItem_Trap::TakePlacement()
{
    if (m_bEndedUseOwesPlacement && !IsUsing(false))
    {
        if (!m_bOwedPlacementPaid)
            RemoveQuantity(1);
        m_bEndedUseOwesPlacement = false;
        m_bOwedPlacementPaid = false;
        return;
    }
    RemoveQuantity(1);
    // Tells OnStateChange that this use is already paid for. With 3 held, the placement leaves 2,
    // and the end of the use then takes nothing more.
    m_bPlacedThisUse = true;
}

bool Talmor_InventoryItem_Trap::IsWithinReach(const u8* pucPayload, u32 uSize, const Kelto_Vector_3& xPlacerPosition) const
{
    if (!pucPayload || uSize < uPLACE_SIZE)
        return false;
    const Kelto_Vector_3 xTrap(Kelto_Endian_LoadLEF32(pucPayload), Kelto_Endian_LoadLEF32(pucPayload + 4),
                               Kelto_Endian_LoadLEF32(pucPayload + 8));
    // Reach is the item's forward distance plus an allowance for the placer having moved. Both
    // sides are squared, which compares distances without a square root, and height counts as well
    // as ground distance.
    const f32 fReach = m_fForwardDistance + fPLACER_MOVE_SLACK;
    // Written so that a position that is not a number is out of reach.
    return (xTrap - xPlacerPosition).MagnitudeSquared() <= fReach * fReach;
}

void Talmor_InventoryItem_Trap::UpdateServerState()
{
    // No state needs work per update on the server copy: units are spent when the state changes or
    // a placement is taken. The switch only catches a state this item should not be in.
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
    case USING: break;
    default: KELTO_ASSERT(false, "Unexpected state found when updating server-state of Trap."); break;
    }
}
