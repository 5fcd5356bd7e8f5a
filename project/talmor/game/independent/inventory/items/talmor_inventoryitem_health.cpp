/*
 * Runs a health pack's use through BEGIN_USING, USING and END_USING on the client's and the
 * server's copies. A first timed step in BEGIN_USING spends a unit, and entering USING makes the
 * master copy send the three blueprint values to the owner as a restore message. The server's copy
 * follows its client twin, and the totals of units spent and restores given let a restore be
 * matched to a unit already paid. InitialiseFromBlueprint has to run before a use, or the message
 * carries zeros.
 */
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_health.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_support.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
const u32 uKEY_RESTORE_MODE = 0x8A93967E;
const u32 uKEY_RESTORE_AMOUNT = 0x7D2106EC;
const u32 uKEY_RESTORE_DURATION = 0xBB35737F;
} // namespace

Talmor_Inventory_Item* Talmor_InventoryItem_Health::Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
{
    return KELTO_NEW Talmor_InventoryItem_Health(pxGroup, uItemHash);
}

Talmor_InventoryItem_Health::Talmor_InventoryItem_Health(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : Talmor_Inventory_Item(CLASS_HEALTH, pxGroup, uItemHash), m_uAnimationHash(0), m_pxAnimation(nullptr), m_uWord(0), m_iRestoreMode(0),
      m_fRestoreAmount(0.0f), m_fRestoreDuration(0.0f)
{
    AddValidState(BEGIN_USING);
    AddValidState(USING);
    AddValidState(END_USING);
}

Talmor_InventoryItem_Health::~Talmor_InventoryItem_Health()
{
    delete m_pxAnimation;
}

bool Talmor_InventoryItem_Health::InitialiseFromBlueprint()
{
    Talmor_Inventory_Item::InitialiseFromBlueprint();
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Talmor_InventoryItem_Health::InitialiseFromBlueprint - cannot find blueprint %u to initialise from.",
                      GetBlueprint());
        return false;
    }
    // A key the blueprint lacks reads as 0, so a pack with no restore values still initialises; a
    // missing blueprint is the one failure reported here.
    m_iRestoreMode = pxBlueprint->GetBlueprintValueInt(uKEY_RESTORE_MODE, 0);
    m_fRestoreAmount = pxBlueprint->GetBlueprintValueFloat(uKEY_RESTORE_AMOUNT, 0.0f);
    m_fRestoreDuration = pxBlueprint->GetBlueprintValueFloat(uKEY_RESTORE_DURATION, 0.0f);
    return true;
}

bool Talmor_InventoryItem_Health::CanUse() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (IsEmpty() || !pxSystem || !pxSystem->GetClientActor())
        return false;
    f32 fHealth = 0.0f, fMax = 0.0f;
    if (!Talmor_ItemUse_ActorView::Get().GetHealth(pxSystem->GetOwnerGuid(), fHealth, fMax))
        return false;
    // Full health refuses the use, so no unit is wasted: 80 of 100 may use the pack, 100 of 100
    // may not.
    return fHealth < fMax;
}

bool Talmor_InventoryItem_Health::CanBeginUsing(u32 uUsageType, u32 uTransition)
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    // The pack waits until the weapon in hand is idling. With no system or no current weapon there
    // is nothing to wait for, and the base decides alone.
    if (const Talmor_Inventory_Item* pxWeapon = pxSystem ? pxSystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr)
        if (!pxWeapon->IsIdling(true))
            return false;
    return Talmor_Inventory_Item::CanBeginUsing(uUsageType, uTransition);
}

void Talmor_InventoryItem_Health::SendRestore() const
{
    u8 aucData[uRESTORE_SIZE];
    Talmor_ItemUse::PutU32(aucData, 0, static_cast<u32>(m_iRestoreMode));
    Talmor_ItemUse::PutF32(aucData, 4, m_fRestoreAmount);
    Talmor_ItemUse::PutF32(aucData, 8, m_fRestoreDuration);
    Talmor_ItemUse::SendToOwner(*this, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucData, uRESTORE_SIZE);
}

void Talmor_InventoryItem_Health::OnStateChange(u32 uFrom, u32 uTo)
{
    Talmor_Inventory_Item::OnStateChange(uFrom, uTo);
    // Leaving the use clears the mark, so that the next use pays for its own unit in
    // UpdateServerState.
    if ((uTo == IDLING || uTo == INACTIVE) && IsServerSideCopy())
        m_bUseUnitSpent = false;
    if (uTo == BEGIN_USING && IsClientSideCopy())
        if (Kelto_SoundEvent* pxUseSound = Kelto_SoundEvent_System::FindEvent(uUSE_SOUND))
            Kelto_SoundEvent_System::PlayEvent(pxUseSound, nullptr, nullptr);
    if (uTo == USING && IsMasterCopy())
        SendRestore();
}

void Talmor_InventoryItem_Health::UpdateClientState()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (pxSystem && pxSystem->IsMaster() && pxSystem->HasInfiniteAmmo() && IsEmpty())
        SetQuantity(GetMaxQuantity());
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
        break;
    case BEGIN_USING:
        // Time in state is still 0 in the frame of entry, so the step waits for a later update.
        // ProgressUsage follows the removal at once, which keeps the cost at one unit per use.
        if (GetTimeInState() > 0.0f)
        {
            RemoveQuantity(1);
            ProgressUsage();
        }
        break;
    case USING:
        // Copies that are not the master stay in USING here; their way out does not come from this
        // step.
        if (GetTimeInState() > 0.0f && IsMasterCopy())
            BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
        break;
    case END_USING:
        if (GetTimeInState() > 0.0f)
            ProgressIdling();
        break;
    default:
        KELTO_ASSERT(false, "Unexpected state found when updating client-state of Health.");
        break;
    }
}

u32 Talmor_InventoryItem_Health::RemoveQuantity(u32 uCount)
{
    const u32 uBefore = GetQuantity();
    const u32 uAfter = Talmor_Inventory_Item::RemoveQuantity(uCount);
    // Counts what really left the pack, not what was asked for: going from 2 to 1 adds 1. The
    // comparison keeps the unsigned difference from wrapping if the count did not fall.
    m_uUnitsSpent += uBefore > uAfter ? uBefore - uAfter : 0;
    return uAfter;
}

void Talmor_InventoryItem_Health::SetSyncQuantity(u32 uQuantity)
{
    if (!IsServerSideCopy())
    {
        Talmor_Inventory_Item::SetSyncQuantity(uQuantity);
        return;
    }
    const u32 uHeld = GetQuantity();
    // Goes through RemoveQuantity so that the difference enters m_uUnitsSpent and can back a
    // restore. Holding 3, a told count of 2 spends one unit; a told count of 5 changes nothing.
    if (uQuantity < uHeld)
        RemoveQuantity(uHeld - uQuantity);
}

bool Talmor_InventoryItem_Health::SpendOnRestore()
{
    // An endless pack gives without running out, one restore at a time.
    if (IsInfinite())
        return true;
    // With 1 spent and 0 given, the restore uses the unit already paid. With 1 spent and 1 given,
    // a unit is removed now; if the pack was empty the totals stay level and the restore is
    // refused.
    if (m_uUnitsSpent <= m_uRestoresGiven)
        RemoveQuantity(1);
    if (m_uUnitsSpent <= m_uRestoresGiven)
        return false;
    ++m_uRestoresGiven;
    // The restore of a use can come in the frame of its begin-using, before the copy's own step
    // of that use (or before the copy has even entered it): the step then finds the use's unit
    // spent.
    const bool bEnteringUse = IsChangePending() && (GetNextState() == BEGIN_USING || GetNextState() == USING);
    if (IsServerSideCopy() && (IsUsing(false) || bEnteringUse))
        m_bUseUnitSpent = true;
    return true;
}

void Talmor_InventoryItem_Health::UpdateServerState()
{
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
    case USING:
        break;
    case BEGIN_USING:
    {
        if (GetTimeInState() <= 0.0f)
            break;
        const Talmor_Inventory_Item* pxTwin = Talmor_ItemUse::FindClientTwin(*this);
        // The server's copy holds back only while its client twin is still heading for USING; with
        // no twin it goes on alone.
        if (!pxTwin || pxTwin->IsUsing(true) || pxTwin->GetDestinationState() != USING)
        {
            // SpendOnRestore may have paid for this use already, and a second removal would charge
            // it twice.
            if (!m_bUseUnitSpent)
                RemoveQuantity(1);
            m_bUseUnitSpent = true;
            ProgressUsage();
        }
        break;
    }
    case END_USING:
    {
        if (GetTimeInState() <= 0.0f)
            break;
        const Talmor_Inventory_Item* pxTwin = Talmor_ItemUse::FindClientTwin(*this);
        if (!pxTwin || !pxTwin->IsUsing(false) || pxTwin->GetDestinationState() != IDLING)
            ProgressIdling();
        break;
    }
    default:
        KELTO_ASSERT(false, "Unexpected state found when updating server-state of Health.");
        break;
    }
}

void Talmor_InventoryItem_Health::CreateAnimation()
{
    if (!IsClientSideCopy())
    {
        KELTO_ASSERT(false, "Should be client side");
        return;
    }
    // An instance already made is kept, so a repeated call does not leak it.
    if (m_uAnimationHash == 0 || m_pxAnimation || !Kelto_Animation_System::FindSkin(m_uAnimationHash))
        return;
    m_pxAnimation = KELTO_NEW Kelto_Animation(m_uAnimationHash);
}

void Talmor_InventoryItem_Health::DestroyAnimation()
{
    if (!IsClientSideCopy())
        KELTO_ASSERT(false, "Should be client side");
    delete m_pxAnimation;
    // Cleared so that the destructor does not delete it again and CreateAnimation can make a new
    // one.
    m_pxAnimation = nullptr;
}

bool Talmor_InventoryItem_Health::HasAnimation() const { return m_pxAnimation != nullptr; }
