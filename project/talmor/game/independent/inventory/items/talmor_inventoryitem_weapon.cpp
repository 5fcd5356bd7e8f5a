/*
 * Runs a weapon through being drawn, held, used and put away, on both the client copy and the
 * server copy of an inventory item. Blueprint values set its numbers, slot and attachment markers,
 * and the client copy alone moves its model between holster and hand. State changes start the draw
 * and put-away animations through a shared animation view, and the per-frame updates poll that
 * view to learn when the next state may begin. The server copy has no model to move; in several
 * states it waits for its client twin, found by owner, group and blueprint. The skip methods walk
 * the same states without waiting for animations.
 */
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// The keys down to uKEY_FLAG_0 are looked up in the item's own blueprint. The three
// uKEY_ATTACHMENT_ keys are looked up in the separate attachment blueprint.
const u32 uKEY_USES_ATTACH_POINTS = 0x46814C5D;
const u32 uKEY_VALUE_A = 0x34A390C9;
const u32 uKEY_VALUE_B = 0x34A391B7;
const u32 uKEY_VALUE_C = 0x34A36415;
const u32 uKEY_ZOOM_STEP = 0x16A009E4;
const u32 uKEY_PENETRATION_POWER = 0x0FB40045;
const u32 uKEY_NEAR_RADIUS = 0x8A470DB2;
const u32 uKEY_FAR_RADIUS = 0x951AD31A;
const u32 uKEY_VALUE_E = 0xD1F5CD3B;
const u32 uKEY_VALUE_F = 0x64230989;
const u32 uKEY_DAMAGE = 0xB02E8B6F;
const u32 uKEY_VALUE_G = 0x838F0F5F;
const u32 uKEY_HASH_H = 0xB7A5438F;
const u32 uKEY_PRIMARY = 0x1D54C69E;
const u32 uKEY_SELECTION_LOCK = 0x36EFB1EF;
const u32 uKEY_LOCK_OVERRIDE = 0x9E1658F0;
const u32 uKEY_HASH_I = 0xFB1EF292;
const u32 uKEY_AIM_ASSIST_VALUE = 0x48F873B8;
const u32 uKEY_AIM_ASSIST_CONE = 0x480EB34E;
const u32 uKEY_FLAG_0 = 0x5110594A;
const u32 uKEY_ATTACHMENT_HOLSTER = 0x0E875596;
const u32 uKEY_ATTACHMENT_HAND = 0x48E4E122;
const u32 uKEY_ATTACHMENT_ALTERNATIVE_HAND = 0x4ACBC97F;

const f32 fDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

// Owners without a body: what every owner answers until the animation systems install a view.
Talmor_Weapon_AnimationView s_xNoBodyView;
// One view serves every weapon, whoever owns it. While this is null, GetAnimationView falls back
// to s_xNoBodyView.
Talmor_Weapon_AnimationView* s_pxView = nullptr;

// Tells a parameter that is present from one that is absent, which a plain read with a fallback
// value cannot do. A null blueprint has no parameters.
bool HasParameter(const Kelto_Blueprint* pxBlueprint, u32 uKey)
{
    return pxBlueprint && pxBlueprint->FindParameter(uKey, true) != nullptr;
}
} // namespace

// These values hold until InitialiseFromBlueprint succeeds, and they are not always its fallbacks:
// both radii start at 3 here but become 0 when the blueprint lacks them. m_fValueD and
// m_iZoomLevelCount are not read from the blueprint there, so they keep the values given here.
Talmor_InventoryItem_Weapon::Talmor_InventoryItem_Weapon(s32 iItemClass, Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : Talmor_Inventory_Item(iItemClass, pxGroup, uItemHash), m_bUsesAttachPoints(true), m_fValueA(10.0f),
      m_fValueB(60.0f), m_fValueC(60.0f), m_fValueD(0.04f), m_fZoomLevel(0.0f), m_fZoomStep(0.0f),
      m_iZoomLevelCount(10), m_iWord(0), m_fPenetrationPower(0.0f), m_fNearRadius(3.0f), m_fFarRadius(3.0f),
      m_fValueE(100.0f), m_fValueF(30.0f), m_fDamage(50.0f), m_fValueG(1.0f), m_uHashH(0),
      m_uHolsterMarker(uDEFAULT_HOLSTER_MARKER), m_uHandMarker(uDEFAULT_HAND_MARKER),
      m_uAlternativeHandMarker(uDEFAULT_ALTERNATIVE_HAND_MARKER), m_bPrimary(true), m_bSelectionLock(true),
      m_bLockOverride(false), m_uHashI(0), m_fAimAssistValue(5.0f), m_fAimAssistCone(0.7f), m_uFlags(0)
{
    AddValidState(ACTIVATING);
    AddValidState(BEGIN_IDLING);
    AddValidState(USING);
    AddValidState(DEACTIVATING);
    // A client copy leaves IDLING through END_IDLING; a server copy starts a use through BEGIN_USING.
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    // The side is settled once, at construction, so the group must already lead to its system by
    // then. With no system, neither of the two side-specific states is added.
    if (pxSystem && pxSystem->IsClientSide())
        AddValidState(END_IDLING);
    else if (pxSystem && pxSystem->IsServerSide())
        AddValidState(BEGIN_USING);
}

Talmor_InventoryItem_Weapon::~Talmor_InventoryItem_Weapon() {}

// Keeps the pointer without taking ownership, so the view must stay alive while installed. Passing
// null brings back the view for owners without a body.
void Talmor_InventoryItem_Weapon::SetAnimationView(Talmor_Weapon_AnimationView* pxView) { s_pxView = pxView; }

// Gives a usable view even before one is installed, so callers need no null check.
Talmor_Weapon_AnimationView& Talmor_InventoryItem_Weapon::GetAnimationView()
{
    return s_pxView ? *s_pxView : s_xNoBodyView;
}

// ---------------------------------------------------------------------------
// Blueprint

bool Talmor_InventoryItem_Weapon::InitialiseFromBlueprint()
{
    // The base reads its part first and its result is not looked at; success here depends only on
    // finding the blueprint.
    Talmor_Inventory_Item::InitialiseFromBlueprint();
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Talmor_InventoryItem_Weapon::InitialiseFromBlueprint - cannot find blueprint %u to initialise from.",
                      GetBlueprint());
        // The weapon keeps its constructor values and markers, and SetSlot is not reached.
        return false;
    }
    m_bUsesAttachPoints = pxBlueprint->GetBlueprintValueBool(uKEY_USES_ATTACH_POINTS, false);
    m_fValueA = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_A, 0.0f);
    m_fValueB = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_B, 0.0f);
    // Falls back to the value just read for m_fValueB, so these two lines must keep their order.
    // With B at 45 and no entry for C, C becomes 45 too.
    m_fValueC = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_C, m_fValueB);
    m_fZoomStep = pxBlueprint->GetBlueprintValueFloat(uKEY_ZOOM_STEP, 0.0f);
    m_fPenetrationPower = pxBlueprint->GetBlueprintValueFloat(uKEY_PENETRATION_POWER, 0.0f);
    m_fNearRadius = pxBlueprint->GetBlueprintValueFloat(uKEY_NEAR_RADIUS, 0.0f);
    m_fFarRadius = pxBlueprint->GetBlueprintValueFloat(uKEY_FAR_RADIUS, 0.0f);
    m_fValueE = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_E, 0.0f);
    m_fValueF = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_F, 30.0f);
    m_fDamage = pxBlueprint->GetBlueprintValueFloat(uKEY_DAMAGE, 50.0f);
    m_fValueG = pxBlueprint->GetBlueprintValueFloat(uKEY_VALUE_G, 1.0f);
    m_uHashH = pxBlueprint->GetBlueprintValueHash(uKEY_HASH_H, 0);
    m_bPrimary = pxBlueprint->GetBlueprintValueBool(uKEY_PRIMARY, true);
    m_bSelectionLock = pxBlueprint->GetBlueprintValueBool(uKEY_SELECTION_LOCK, true);
    m_bLockOverride = pxBlueprint->GetBlueprintValueBool(uKEY_LOCK_OVERRIDE, false);
    m_uHashI = pxBlueprint->GetBlueprintValueHash(uKEY_HASH_I, 0);
    // The fallback is the member itself, so a blueprint without this key leaves the constructor's
    // 5.0 in place, where most reads above would overwrite it with a fixed number.
    m_fAimAssistValue = pxBlueprint->GetBlueprintValueFloat(uKEY_AIM_ASSIST_VALUE, m_fAimAssistValue);
    // Only the lowest bit is set or cleared; the other bits of m_uFlags keep what they held.
    if (pxBlueprint->GetBlueprintValueBool(uKEY_FLAG_0, false))
        m_uFlags |= 1u;
    else
        m_uFlags &= ~1u;

    // Item types 1, 2 and 11 have slots 0, 1 and 3 to themselves; every other type shares slot 2.
    switch (GetItemType())
    {
    case 1:
        SetSlot(0);
        break;
    case 2:
        SetSlot(1);
        break;
    case 11:
        SetSlot(3);
        break;
    default:
        SetSlot(2);
        break;
    }

    // The attachment blueprint is optional. Without it, or for a marker it does not name, the
    // default marker from the constructor stays.
    if (const Kelto_Blueprint* pxAttachment =
            Kelto_Blueprint_System::GetBlueprint(uATTACHMENT_BLUEPRINT_TYPE, GetAttachmentHash()))
    {
        if (HasParameter(pxAttachment, uKEY_ATTACHMENT_HOLSTER))
            m_uHolsterMarker = pxAttachment->GetBlueprintValueHash(uKEY_ATTACHMENT_HOLSTER, m_uHolsterMarker);
        if (HasParameter(pxAttachment, uKEY_ATTACHMENT_HAND))
            m_uHandMarker = pxAttachment->GetBlueprintValueHash(uKEY_ATTACHMENT_HAND, m_uHandMarker);
        if (HasParameter(pxAttachment, uKEY_ATTACHMENT_ALTERNATIVE_HAND))
            m_uAlternativeHandMarker =
                pxAttachment->GetBlueprintValueHash(uKEY_ATTACHMENT_ALTERNATIVE_HAND, m_uAlternativeHandMarker);
    }

    // The cone is given as an angle in degrees and kept as its sine; asin(0.7) keeps 0.7.
    const f32 fDefaultDegrees = std::asin(0.7f) / fDEGREES_TO_RADIANS;
    // An entry of 30 degrees is stored as 0.5. The sine grows only up to 90 degrees, so 120 would
    // store the same value as 60.
    m_fAimAssistCone = std::sin(pxBlueprint->GetBlueprintValueFloat(uKEY_AIM_ASSIST_CONE, fDefaultDegrees) * fDEGREES_TO_RADIANS);
    return true;
}

// ---------------------------------------------------------------------------
// Owner and twin

u32 Talmor_InventoryItem_Weapon::GetWeaponOwnerGuid() const
{
    // An item outside a system answers with the unregistered GUID, and the owner lookups below are
    // then made with that value.
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem ? pxSystem->GetOwnerGuid() : KELTO_GUID_UNREGISTERED;
}

// An owner whose object cannot be found counts as not dead, so a missing object neither ends a use
// nor keeps a weapon out of its holster.
bool Talmor_InventoryItem_Weapon::IsOwnerDead() const
{
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(GetWeaponOwnerGuid(), false);
    return pxObject && pxObject->IsDead();
}

// Goes from the owner's GUID to its object, to that object's inventory, to the group with the same
// hash and then to the item with the same blueprint. A break anywhere along that path gives null,
// so callers must decide what a missing twin means for them.
Talmor_Inventory_Item* Talmor_InventoryItem_Weapon::GetCorrespondingClientItem() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsServerSide())
    {
        KELTO_ASSERT(pxSystem && pxSystem->IsServerSide(),
                     "trying to get the corresponding client weapon from a non-server weapon");
        return nullptr;
    }
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(GetWeaponOwnerGuid(), true);
    Talmor_Inventory_System* pxClientSystem = pxObject ? pxObject->GetInventorySystem() : nullptr;
    Talmor_Inventory_Group* pxGroup = pxClientSystem && GetGroup() ? pxClientSystem->GetGroup(GetGroup()->GetGroupHash()) : nullptr;
    return pxGroup ? pxGroup->GetItem(GetBlueprint()) : nullptr;
}

// Compares pointers, so another item with the same blueprint, such as the twin on the other side,
// does not count as current.
bool Talmor_InventoryItem_Weapon::IsCurrentWeapon() const
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    return pxSystem && pxSystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) == this;
}

// ---------------------------------------------------------------------------
// The model

bool Talmor_InventoryItem_Weapon::IsHolstered() const
{
    // A server copy always answers false. For a weapon without attach points, SetHolstered hides
    // or shows the model without moving it, so this answer does not tell whether the model is
    // visible.
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsClientSide())
        return false;
    return GetAttachmentPoint() == m_uHolsterMarker;
}

// Works in one of two ways: a weapon with attach points is moved between markers, one without is
// hidden or shown in place. Server copies and owners without an attachment manager are left
// untouched.
void Talmor_InventoryItem_Weapon::SetHolstered(bool bHolster)
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || pxSystem->IsServerSide())
        return;
    Talmor_Inventory_Owner* pxOwner = pxSystem->GetOwner();
    Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr;
    if (!pxManager)
        return;
    if (m_bUsesAttachPoints)
    {
        if (bHolster)
            MoveAttachment(m_uHolsterMarker);
        else
        {
            // The hand is chosen from the controller flags at this moment. If the flag changes
            // later, the model stays on its marker until the next call with false.
            const u32 uFlags = GetAnimationView().GetCombinedControllerFlags(GetWeaponOwnerGuid());
            MoveAttachment((uFlags & Talmor_Weapon_AnimationView::uFLAG_ALTERNATIVE_HAND) ? m_uAlternativeHandMarker
                                                                                          : m_uHandMarker);
        }
        return;
    }
    // Without attach points the model stays where it is and is only hidden or shown.
    if (GetAttachmentID() == 0)
        return;
    // An attachment ID of 0 has already returned above, so the manager is only asked about a model
    // that was attached.
    if (bHolster)
        pxManager->HideAttachment(GetAttachmentID());
    else
        pxManager->UnhideAttachment(GetAttachmentID());
}

void Talmor_InventoryItem_Weapon::Setup()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    Kelto_PhysicalObject_AttachmentManager* pxManager = pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr;
    if (!pxManager)
        return;
    AttachToOwner(uATTACHMENT_BLUEPRINT_TYPE, pxManager);
    // AttachToOwner has already holstered a weapon that uses attach points. One that does not is
    // put at the hand marker once and hidden, so that SetHolstered(false) later needs only to
    // unhide it.
    if (!m_bUsesAttachPoints)
    {
        MoveAttachment(m_uHandMarker);
        if (GetAttachmentID() != 0)
            pxManager->HideAttachment(GetAttachmentID());
    }
}

bool Talmor_InventoryItem_Weapon::AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    // The base call comes first because holstering moves the attachment it makes. Its result is
    // returned unchanged by the holstering that follows.
    const bool bAttached = Talmor_Inventory_Item::AttachToOwner(uTypeHash, pxManager);
    if (m_bUsesAttachPoints)
        SetHolstered(true);
    return bAttached;
}

void Talmor_InventoryItem_Weapon::DetachFromOwner(Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    // Runs before the base call, while there is still an attachment to move out of the holster.
    if (m_bUsesAttachPoints)
        SetHolstered(false);
    Talmor_Inventory_Item::DetachFromOwner(pxManager);
}

// ---------------------------------------------------------------------------
// Animations

u32 Talmor_InventoryItem_Weapon::ResolveOwnerAnimation(u32 uKey, u32& ruDeltaAnimation) const
{
    // Cleared first, so each early return leaves the caller with 0 for both animations instead of
    // a stale delta.
    ruDeltaAnimation = 0;
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    const u32 uSet = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_ANIMATION_SET, 0) : 0;
    const Kelto_Blueprint* pxSet = Kelto_Blueprint_System::GetBlueprint(uANIMATION_SET_BLUEPRINT_TYPE, uSet);
    if (!pxSet)
        return 0;
    Talmor_Weapon_AnimationView& rxView = GetAnimationView();
    const u32 uGuid = GetWeaponOwnerGuid();
    // The delta's key is built by hashing ".Delta" onto uKey, so a new animation key gets its
    // delta partner without a second constant.
    ruDeltaAnimation = rxView.ResolveAnimation(uGuid, pxSet, Kelto_GetHashID_FromSeed(uKey, ".Delta"));
    return rxView.ResolveAnimation(uGuid, pxSet, uKey);
}

u32 Talmor_InventoryItem_Weapon::GetDrawAnimation(u32& ruDeltaAnimation) const
{
    return ResolveOwnerAnimation(uKEY_DRAW_ANIMATION, ruDeltaAnimation);
}

u32 Talmor_InventoryItem_Weapon::GetHolsterAnimation(u32& ruDeltaAnimation) const
{
    return ResolveOwnerAnimation(uKEY_HOLSTER_ANIMATION, ruDeltaAnimation);
}

// ---------------------------------------------------------------------------
// Zoom

bool Talmor_InventoryItem_Weapon::ChangeZoom(f32 fRate)
{
    // With fewer than two levels there is nothing to zoom between: the level is pinned at 1 and
    // the call reports no change, even if the pin moved it.
    if (m_iZoomLevelCount < 2)
    {
        m_fZoomLevel = 1.0f;
        return false;
    }
    // fRate is in full zoom ranges per second: a rate of 0.5 over a 0.1 second frame adds 0.05.
    f32 fLevel = m_fZoomLevel + fRate * Kelto_Timers::GetGameFrameTime();
    fLevel = fLevel < 0.0f ? 0.0f : (fLevel > 1.0f ? 1.0f : fLevel);
    // Compared after clamping, so pushing further at either limit reports no change.
    const bool bChanged = fLevel != m_fZoomLevel;
    m_fZoomLevel = fLevel;
    return bChanged;
}

// Moves between three stops: 0, m_fZoomStep and 1. With a step of 0.4, zooming in goes 0, 0.4, 1
// and zooming out goes 1, 0.4, 0; from 0.7, out lands on 0.4. A step of 0 leaves just the two
// ends. If both directions are asked for, in wins.
bool Talmor_InventoryItem_Weapon::StepZoom(bool bIn, bool bOut)
{
    if (m_iZoomLevelCount <= 1)
    {
        m_fZoomLevel = 1.0f;
        return false;
    }
    const f32 fBefore = m_fZoomLevel;
    if (bIn)
    {
        if (m_fZoomStep > m_fZoomLevel)
            m_fZoomLevel = m_fZoomStep;
        else if (m_fZoomLevel < 1.0f)
            m_fZoomLevel = 1.0f;
    }
    else if (bOut)
    {
        if (m_fZoomStep < m_fZoomLevel)
            m_fZoomLevel = m_fZoomStep;
        else if (m_fZoomLevel > 0.0f)
            m_fZoomLevel = 0.0f;
    }
    return m_fZoomLevel != fBefore;
}

// ---------------------------------------------------------------------------
// Use

bool Talmor_InventoryItem_Weapon::CanBeginUsing(u32 uUsageType, u32 uTransition)
{
    // A weapon already in use refuses every further use except usage type 1.
    if (IsUsing(false) && uUsageType != 1)
        return false;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxActor = nullptr;
    if (pxSystem && pxSystem->IsClientSide())
        pxActor = pxSystem->GetClientActor();
    else if (pxSystem && pxSystem->GetServerActor())
        pxActor = Talmor_Inventory_System::FindActor(pxSystem->GetOwnerGuid(), true);
    // The base rule decides only when no actor is found. Once there is one, its permission alone
    // is the answer and the base is not asked.
    if (!pxActor)
        return Talmor_Inventory_Item::CanBeginUsing(uUsageType, uTransition);
    return pxActor->PermitsItemUse();
}

// ---------------------------------------------------------------------------
// States

Talmor_InventoryItem_Weapon::BodyState Talmor_InventoryItem_Weapon::ReadBody(bool bClientCopy) const
{
    // Both early returns hand this back as constructed, so its defaults must mean no body, no
    // flags and nothing playing; otherwise the waits in the state updates could hold a weapon that
    // has no animation to finish.
    BodyState xBody;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    // A turret's weapon has no body animation to wait for.
    if (bClientCopy && pxSystem && pxSystem->GetOwner() && pxSystem->GetOwner()->IsInventoryOwnerTurret())
        return xBody;
    Talmor_Weapon_AnimationView& rxView = GetAnimationView();
    const u32 uGuid = GetWeaponOwnerGuid();
    xBody.bHasBody = rxView.HasBody(uGuid);
    if (!xBody.bHasBody)
        return xBody;
    xBody.uFlags = rxView.GetCombinedControllerFlags(uGuid);
    xBody.bDrawPlaying = rxView.IsDrawAnimationPlaying(uGuid);
    xBody.bPutAwayActive = rxView.IsPutAwayAnimationActive(uGuid);
    return xBody;
}

void Talmor_InventoryItem_Weapon::OnStateChange(u32 uFrom, u32 uTo)
{
    Talmor_Inventory_Item::OnStateChange(uFrom, uTo);
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsClientSide() || !pxSystem->GetParentClient())
        return;
    // ACTIVATING is left out because the model should stay holstered until the draw animation
    // flags that it is in the hand, which UpdateClientState watches for. Any other active state
    // needs it in the hand at once.
    if (uTo != INACTIVE && uTo != ACTIVATING && IsHolstered() && IsCurrentWeapon())
        SetHolstered(false);
    // A dead owner's weapon stays where it was instead of jumping to the holster, and so does one
    // that is still the current weapon.
    if (uTo == INACTIVE && !IsOwnerDead() && !IsCurrentWeapon())
        SetHolstered(true);

    Talmor_Weapon_AnimationView& rxView = GetAnimationView();
    const u32 uGuid = GetWeaponOwnerGuid();
    switch (uTo)
    {
    case ACTIVATING:
        // When no draw can be started there is nothing to wait for, so the weapon goes straight on
        // towards idling.
        if (!rxView.StartDraw(uGuid))
            BeginIdling(GetCurrentState(), true, TRANSITION_ORDINARY);
        break;
    case END_IDLING:
        // Leaving idle for a use or for a return to idle plays nothing; only a weapon on its way
        // to INACTIVE is put away. If the put-away cannot play, deactivation begins immediately.
        if (GetDestinationState() == INACTIVE)
        {
            u32 uDelta = 0;
            const u32 uAnimation = GetHolsterAnimation(uDelta);
            if (!rxView.PlayPutAway(uGuid, uAnimation, uDelta))
                BeginDeactivating(GetCurrentState(), true, TRANSITION_ORDINARY);
        }
        break;
    case INACTIVE:
        rxView.OnWeaponStateChange(uGuid, uFrom, uTo);
        break;
    case IDLING:
        // Reports a weapon that became idle straight from INACTIVE, without passing through a
        // draw. Arrivals from other states are not reported.
        if (uFrom == INACTIVE)
            rxView.OnWeaponStateChange(uGuid, uFrom, uTo);
        break;
    default:
        break;
    }
}

void Talmor_InventoryItem_Weapon::UpdateClientState()
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsClientSide())
    {
        KELTO_ASSERT(false, "UpdateClientState should only be called on client");
        return;
    }
    // Holds back the finish checks until the state has lasted some time. Otherwise a draw that
    // does not yet report as playing would look finished in the very update it started.
    const bool bTimePassed = GetTimeInState() > 0.0f;
    switch (GetCurrentState())
    {
    case INACTIVE:
        if (GetDestinationState() != INACTIVE)
            ProgressIdling();
        break;
    case ACTIVATING:
    {
        // The body is read only where it decides: a held or holstered weapon asks nothing of it every frame.
        const BodyState xBody = ReadBody(true);
        // Moves the model at the moment the animation flags, while the draw may still be playing.
        if (xBody.uFlags & Talmor_Weapon_AnimationView::uFLAG_IN_HAND)
            SetHolstered(false);
        if (bTimePassed && ((xBody.uFlags & Talmor_Weapon_AnimationView::uFLAG_FINISHED) || !xBody.bDrawPlaying))
        {
            // Repeated here because the draw can end without the in-hand flag having been seen in
            // any update; the weapon must not go idle in its holster.
            SetHolstered(false);
            ProgressIdling();
        }
        break;
    }
    case BEGIN_IDLING:
        ProgressIdling();
        break;
    case END_IDLING:
        // A weapon drawn again while it left idle to be put away (a thrown grenade's stow and draw)
        // heads for IDLING: it goes back there, neither into use nor away.
        if (GetDestinationState() == IDLING)
            ProgressIdling();
        else if (GetDestinationState() != INACTIVE)
            ProgressUsage();
        else
            ProgressDeactivation();
        break;
    case USING:
        // A use by a dead owner is ended here only on the master's copy, with the transition that
        // names the cause.
        if (pxSystem->IsMaster() && IsOwnerDead())
            BeginIdling(GetCurrentState(), false, TRANSITION_OWNER_DIED);
        break;
    case DEACTIVATING:
    {
        const BodyState xBody = ReadBody(true);
        if (xBody.uFlags & Talmor_Weapon_AnimationView::uFLAG_HOLSTERED)
            SetHolstered(true);
        if (bTimePassed)
        {
            // Waiting takes all three: a body, no finished flag and a put-away still active.
            // Losing any one lets the weapon go on, so an interrupted animation cannot hold it in
            // this state.
            const bool bWait = xBody.bHasBody && !(xBody.uFlags & Talmor_Weapon_AnimationView::uFLAG_FINISHED) &&
                               xBody.bPutAwayActive;
            if (!bWait)
            {
                // Makes sure the model ends up holstered even if no update saw the holstered flag.
                SetHolstered(true);
                ProgressDeactivation();
            }
        }
        break;
    }
    default:
        break;
    }
}

void Talmor_InventoryItem_Weapon::UpdateServerState()
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsServerSide())
    {
        KELTO_ASSERT(false, "UpdateServerState should only be called on server");
        return;
    }
    const bool bTimePassed = GetTimeInState() > 0.0f;
    switch (GetCurrentState())
    {
    case ACTIVATING:
        if (bTimePassed)
        {
            const BodyState xBody = ReadBody(false);
            // Uses the same end conditions as the client, read from the owner's body on this side,
            // but moves no model.
            if (!xBody.bHasBody || (xBody.uFlags & Talmor_Weapon_AnimationView::uFLAG_FINISHED) || !xBody.bDrawPlaying)
                ProgressIdling();
        }
        break;
    case BEGIN_IDLING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        // Follows the client twin: goes on once the twin idles, or once the twin is heading
        // elsewhere and will not settle in idle. Without the second test the server could wait for
        // an idle that never comes. With no twin it stays here.
        if (pxTwin && (pxTwin->IsIdling(true) || pxTwin->GetDestinationState() != IDLING))
            ProgressIdling();
        break;
    }
    case BEGIN_USING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        // The same wait for a use: the twin must be using, or no longer be heading for USING.
        if (pxTwin && (pxTwin->IsUsing(true) || pxTwin->GetDestinationState() != USING))
            ProgressUsage();
        break;
    }
    case END_USING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        // Here a missing twin counts as one that has stopped, unlike in the two waits above, so
        // the use can still end.
        if (!pxTwin || !pxTwin->IsUsing(false))
            ProgressIdling();
        break;
    }
    case DEACTIVATING:
        if (bTimePassed)
        {
            const BodyState xBody = ReadBody(false);
            const bool bWait = xBody.bHasBody && !(xBody.uFlags & Talmor_Weapon_AnimationView::uFLAG_FINISHED) &&
                               xBody.bPutAwayActive;
            if (!bWait)
                ProgressDeactivation();
        }
        break;
    default:
        break;
    }
}

// Makes the moves of UpdateClientState without consulting the body or the time in state. INACTIVE
// is not handled, so skipping does not wake a weapon that is put away.
void Talmor_InventoryItem_Weapon::SkipClientState()
{
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsClientSide())
    {
        KELTO_ASSERT(false, "SkipClientState should only be called on client");
        return;
    }
    switch (GetCurrentState())
    {
    case ACTIVATING:
        // The skipped animation would have moved the model, so it has to be placed by hand before
        // the state goes on.
        SetHolstered(false);
        ProgressIdling();
        break;
    case BEGIN_IDLING:
        ProgressIdling();
        break;
    case END_IDLING:
        if (GetDestinationState() == IDLING)
            ProgressIdling();
        else if (GetDestinationState() != INACTIVE)
            ProgressUsage();
        else
            ProgressDeactivation();
        break;
    case USING:
        if (pxSystem->IsMaster() && IsOwnerDead())
            BeginIdling(GetCurrentState(), false, TRANSITION_OWNER_DIED);
        break;
    case DEACTIVATING:
        SetHolstered(true);
        ProgressDeactivation();
        break;
    default:
        break;
    }
}

// Drops the animation waits but keeps those on the client twin in BEGIN_IDLING and BEGIN_USING, so
// a call can leave the state unchanged.
void Talmor_InventoryItem_Weapon::SkipServerState()
{
    switch (GetCurrentState())
    {
    case ACTIVATING:
        ProgressIdling();
        break;
    case BEGIN_IDLING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        if (pxTwin && (pxTwin->IsIdling(true) || pxTwin->GetDestinationState() != IDLING))
            ProgressIdling();
        break;
    }
    case BEGIN_USING:
    {
        const Talmor_Inventory_Item* pxTwin = GetCorrespondingClientItem();
        if (pxTwin && (pxTwin->IsUsing(true) || pxTwin->GetDestinationState() != USING))
            ProgressUsage();
        break;
    }
    case USING:
        // UpdateServerState leaves USING alone; a skip ends the use itself by starting the way
        // back to idle.
        BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
        break;
    case END_USING:
        if (GetCorrespondingClientItem())
            ProgressIdling();
        break;
    case DEACTIVATING:
        ProgressDeactivation();
        break;
    default:
        break;
    }
}
