/*
 * Runs a trip mine's use in three stages: BEGIN_USING lays the mine body, USING lets the wire be
 * stretched away from it, and END_USING fixes the far end and sends both places in one message. On
 * client copies OnStateChange and UpdateClientState share the work: animation events drive the
 * steps, and the state changes catch up on steps whose event was not crossed. FLAG_MODEL_SHOWN
 * marks the coil in the hand, while m_bModelsOut stays set until the mine is placed or the use is
 * cancelled, so a use places at most one mine. Server copies show nothing and track whether a
 * finished use still owes its placement.
 */
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_tripmine.h"

#include "kelto/independent/core/kelto_endian.h"

#include "kelto/independent/animation/kelto_hierarchy_tween.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_support.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
const u32 uMINE_MODEL_SKIN = 0x0035E57D;
const u32 uWIRE_MODEL_SKIN = 0xC467CB82;
const u32 uANCHOR_MODEL_SKIN = 0x78D5C653;
// The wire's end on the mine and anchor models.
const u32 uWIRE_MARKER_HASH = 0x0037B085;
const u32 uKEY_GROUND_EFFECT = 0x48FA4770;
// The ground effect's probe starts this far below the mine and runs twice as far.
const f32 fGROUND_EFFECT_PROBE_OFFSET = 0.25f;

// A model of the mine from its skin; none while the skin is not loaded (no data ships it here).
Kelto_Animation* CreateTripMineModel(u32 uSkinHash)
{
    // The caller owns the new model and must cope with null; the laying logic runs on without
    // models, so a missing skin costs the visuals and not the placement.
    return Kelto_Animation_System::FindSkin(uSkinHash) ? KELTO_NEW Kelto_Animation(uSkinHash) : nullptr;
}
const u32 uKEY_WIRE_ATTACHMENT = 0x6ED62732;
const u32 uKEY_MINIMUM_LENGTH = 0xCC9B78CB;
const u32 uKEY_MAXIMUM_LENGTH = 0xBF819EDD;
const u32 uKEY_STRETCH_FACTOR = 0x9DF60A6A;
const u32 uKEY_STRETCH_GRACE = 0x4F8668B2;
const u32 uKEY_WIRE_MARKER = 0x835F87DA;
const u32 uKEY_ANIM_BEGIN = 0x3F888632;
const u32 uKEY_ANIM_USING = 0xE5E8C827;
const u32 uKEY_ANIM_END = 0x87D15D66;
const u32 uACTION_MINE_BODY_LAID = 0x207D2BC8;
const u32 uACTION_TRIPMINE_LAID = 0x5A1291C1;
const u32 uSTAT_TRIPMINES = 14;
const u32 uATTACHMENT_STATE_ON = 3551;
const u32 uAIM_REQUESTER = 1;
// With a mine at y = 2.0 the probe starts at 1.75 and reaches 2.25, so ground up to a quarter unit
// on either side of the actor's height is found.
const f32 fGROUND_PROBE_OFFSET = 0.25f;
const f32 fGROUND_PROBE_SPAN = 0.5f;

// The local player's trip mine whose body is laid, not owned. LayMineBody sets it; DestroyModels
// and the destructor clear it, so it does not outlive the item.
Talmor_InventoryItem_TripMine* s_pxCurrent = nullptr;

Talmor_ItemUse_ActorView& View() { return Talmor_ItemUse_ActorView::Get(); }
} // namespace

Talmor_Inventory_Item* Talmor_InventoryItem_TripMine::Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
{
    return KELTO_NEW Talmor_InventoryItem_TripMine(pxGroup, uItemHash);
}

Talmor_InventoryItem_TripMine* Talmor_InventoryItem_TripMine::GetCurrentTripMine() { return s_pxCurrent; }

// The limits set here equal the fallbacks InitialiseFromBlueprint uses, so an item behaves the
// same before its blueprint is read as with a blueprint that leaves the keys out.
Talmor_InventoryItem_TripMine::Talmor_InventoryItem_TripMine(Talmor_Inventory_Group* pxGroup, u32 uItemHash)
    : Talmor_InventoryItem_Trap(pxGroup, uItemHash), m_pxMineModel(nullptr), m_pxWireModel(nullptr),
      m_pxAnchorModel(nullptr), m_xMinePosition(0.0f, 0.0f, 0.0f), m_uWireAttachmentHash(0),
      m_uWireAttachment(0), m_bModelsOut(false), m_fMinimumLength(0.0f), m_fMaximumLength(10.0f),
      m_fStretchFactor(1.05f), m_fStretchGraceTime(2.0f), m_fStretchTimer(0.0f)
{
    // The two extra states must be registered for this item, since its use has a laying stage
    // before USING and a fixing stage after it.
    m_xMineOrientation.SetIdentity();
    AddValidState(BEGIN_USING);
    AddValidState(END_USING);
}

Talmor_InventoryItem_TripMine::~Talmor_InventoryItem_TripMine()
{
    if (s_pxCurrent == this)
        s_pxCurrent = nullptr;
    // The wire is an attachment held by the owner's manager, not a model of this item, so deleting
    // the models would leave it on the actor.
    RemoveWire();
    DestroyModels();
}

bool Talmor_InventoryItem_TripMine::InitialiseFromBlueprint()
{
    Talmor_InventoryItem_Trap::InitialiseFromBlueprint();
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false,
                      "Talmor_InventoryItem_TripMine::InitialiseFromBlueprint - cannot find blueprint %u to initialise from.",
                      GetBlueprint());
        return false;
    }
    // A wire hash of 0 stands for no entry. The lengths are in world units and the grace time is
    // compared with summed frame time in UpdateClientState.
    m_uWireAttachmentHash = pxBlueprint->GetBlueprintValueHash(uKEY_WIRE_ATTACHMENT, 0);
    m_fMinimumLength = pxBlueprint->GetBlueprintValueFloat(uKEY_MINIMUM_LENGTH, 0.0f);
    m_fMaximumLength = pxBlueprint->GetBlueprintValueFloat(uKEY_MAXIMUM_LENGTH, 10.0f);
    m_fStretchFactor = pxBlueprint->GetBlueprintValueFloat(uKEY_STRETCH_FACTOR, 1.05f);
    m_fStretchGraceTime = pxBlueprint->GetBlueprintValueFloat(uKEY_STRETCH_GRACE, 2.0f);
    return true;
}

// Answers two questions. Outside USING it is the trap's own test for starting a use; during USING
// it tells whether the wire may be fixed at the current position, judged by its length and a clear
// line.
bool Talmor_InventoryItem_TripMine::CanUse() const
{
    if (!IsUsing(true))
        return Talmor_InventoryItem_Trap::CanUse();
    TestPlacement();
    // Lengths are compared squared to spare a root. With limits 0 and 10, an offset of (6, 0, 6)
    // gives 72 against 100 and passes, while (8, 0, 8) gives 128 and is refused.
    const Kelto_Vector_3 xWire = m_xPosition - m_xMinePosition;
    const f32 fLengthSquared = xWire.MagnitudeSquared();
    if (fLengthSquared < m_fMinimumLength * m_fMinimumLength || fLengthSquared > m_fMaximumLength * m_fMaximumLength)
        return false;
    // The wire starts at the mine model's marker, else at the mine position.
    Kelto_Vector_3 xStart = m_xMinePosition;
    if (m_pxMineModel)
        m_pxMineModel->GetMarkerPointTransform(uWIRE_MARKER_HASH, &xStart, nullptr, true);
    Kelto_Vector_3 xDirection = xWire;
    const f32 fLength = xDirection.Normalise();
    // A wire of no length has no direction to test along, so it skips the line test and counts as
    // clear; this can come up when the minimum length is 0.
    return fLength <= 0.0f || View().IsLineClear(GetOwner(), xStart, xDirection, fLength);
}

// Calls CanUse while the wire is out, so asking for the feedback may also run the ground and line
// tests.
f32 Talmor_InventoryItem_TripMine::GetPlacementFeedback() const
{
    return IsUsing(true) && !CanUse() ? fFEEDBACK_BLOCKED : 0.0f;
}

u32 Talmor_InventoryItem_TripMine::GetHandlingMode() const
{
    // This test must come first: a state that passes both IsUsing tests would otherwise answer 0
    // and the stretching stage would lose its own handling mode.
    if (IsUsing(true))
        return 1;
    return IsUsing(false) ? 0 : 3;
}

// Picks the animation of the stage being entered and hands it to the base class's five-argument
// overload. The USING animation has other flags and a higher priority value than the two around
// it.
void Talmor_InventoryItem_TripMine::CreateLayingAnimation(u32 uState)
{
    switch (uState)
    {
    case BEGIN_USING: Talmor_InventoryItem_Trap::CreateLayingAnimation(uKEY_ANIM_BEGIN, 13, 0x3200, 0.3f, 0.2f); break;
    case USING: Talmor_InventoryItem_Trap::CreateLayingAnimation(uKEY_ANIM_USING, 0x1000D, 0x3300, 0.1f, 0.2f); break;
    case END_USING: Talmor_InventoryItem_Trap::CreateLayingAnimation(uKEY_ANIM_END, 13, 0x3200, 0.3f, 0.2f); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// The mine body, the coil and the wire

void Talmor_InventoryItem_TripMine::LayMineBody()
{
    // Fixes the near end of the wire. The master takes the spot its last ground test stored, as
    // this is what PlaceTripMine later sends; other copies work out a spot of their own, for show,
    // because they do not send a placement.
    const u32 uOwner = GetOwner();
    if (IsMasterCopy())
    {
        Kelto_ServerEntity_ActionTrigger::TriggerAction(uACTION_MINE_BODY_LAID);
        m_xMinePosition = m_xPosition;
        m_xMineOrientation = m_xOrientation;
    }
    else if (HasActor())
    {
        // Other copies lay the body from the actor's own place and facing.
        View().GetTransform(uOwner, m_xMinePosition, m_xMineOrientation);
        Kelto_Vector_3 xFacing = View().GetViewDirection(uOwner);
        // Facing is flattened so that looking up or down does not shorten the forward step or lift
        // the mine off the actor's level.
        xFacing.y = 0.0f;
        // A view straight up or down leaves nothing to normalise. The fixed facing then serves for
        // orientation alone, and the mine stays at the actor's own position instead of being moved
        // forward.
        if (xFacing.MagnitudeSquared() <= 1e-6f * 1e-6f)
            xFacing = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        else
        {
            xFacing.Normalise();
            m_xMinePosition += xFacing * m_fForwardDistance;
        }
        const Kelto_Vector_3 xStart = m_xMinePosition - Kelto_Vector_3(0.0f, fGROUND_PROBE_OFFSET, 0.0f);
        f32 fDistance = 0.0f;
        Kelto_Vector_3 xNormal;
        // When no ground is found within the span, the height and orientation taken from the actor
        // stay in use.
        if (View().ProbeGround(uOwner, xStart, fGROUND_PROBE_SPAN, fDistance, xNormal) && fDistance <= fGROUND_PROBE_SPAN)
        {
            // The probe runs towards greater y, so the hit is the start plus the distance: from
            // 1.75 with a distance of 0.4 the mine comes to rest at 2.15.
            m_xMinePosition.y = xStart.y + fDistance;
            Kelto_Matrix_3x3 xOrientation;
            Kelto_Maths::OrientationFromDirection(xOrientation, xNormal, xFacing);
            m_xMineOrientation.FromMatrix(xOrientation);
        }
    }
    // The model may exist already; reusing it keeps a second call from leaking the first one.
    if (!m_pxMineModel)
        m_pxMineModel = CreateTripMineModel(uMINE_MODEL_SKIN);
    if (m_pxMineModel)
    {
        Kelto_Matrix_3x3 xMineMatrix;
        m_xMineOrientation.ToMatrix(xMineMatrix);
        m_pxMineModel->SetPositionAndOrientation(m_xMinePosition, xMineMatrix);
    }
    const Kelto_Blueprint* pxBlueprint = FindBlueprint();
    // Without a blueprint, or with a hash of 0, no effect is started and the material probe is
    // skipped.
    if (const u32 uGroundEffect = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKEY_GROUND_EFFECT, 0) : 0)
    {
        Kelto_Matrix_3x3 xMineMatrix;
        m_xMineOrientation.ToMatrix(xMineMatrix);
        const Kelto_Vector_3 xUp = xMineMatrix.GetColumn1();
        Kelto_Vector_3 xHit;
        u32 uMaterial = 0;
        if (View().ProbeGroundMaterial(uOwner, m_xMinePosition - xUp * fGROUND_EFFECT_PROBE_OFFSET, xUp,
                                       2.0f * fGROUND_EFFECT_PROBE_OFFSET, xHit, uMaterial))
            View().StartGroundEffect(uGroundEffect, xHit, xUp, uMaterial, uOwner);
    }
    // The wire and its anchor are drawn for the local player alone; on other copies these pointers
    // stay null, which GetWireTargetPoint and DestroyModels allow for.
    if (Talmor_Game_Core::IsLocalPlayerGuid(uOwner))
    {
        s_pxCurrent = this;
        if (!m_pxWireModel)
            m_pxWireModel = CreateTripMineModel(uWIRE_MODEL_SKIN);
        if (!m_pxAnchorModel)
            m_pxAnchorModel = CreateTripMineModel(uANCHOR_MODEL_SKIN);
        // The modifier needs a wire model to bend, and it keeps a reference to this item, which is
        // why the item owns it.
        if (m_pxWireModel && !m_pxWireModifier)
            m_pxWireModifier = std::make_unique<Talmor_TripMineWireModifier>(m_pxWireModel, *this);
    }
    Kelto_Shake_System::StartShake(0xAB3ABBE4u, GetOwner());
}

void Talmor_InventoryItem_TripMine::DestroyModels()
{
    if (s_pxCurrent == this)
        s_pxCurrent = nullptr;
    // The modifier goes first because it works on the wire model, which is deleted below. Every
    // pointer is nulled afterwards, so calling this again does no harm.
    m_pxWireModifier.reset();
    delete m_pxAnchorModel;
    m_pxAnchorModel = nullptr;
    delete m_pxWireModel;
    m_pxWireModel = nullptr;
    delete m_pxMineModel;
    m_pxMineModel = nullptr;
}

// Puts the coil in the hand and attaches the wire. The flags are set even when no attachment could
// be made, so a missing manager or wire blueprint does not stop the mine from being laid.
void Talmor_InventoryItem_TripMine::ShowCoil()
{
    AttachToOwner(uATTACHMENT_TYPE, GetOwnerManager());
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager();
    const Kelto_Blueprint* pxWire = Kelto_Blueprint_System::GetBlueprint(uATTACHMENT_TYPE, m_uWireAttachmentHash);
    // The zero check keeps a second wire from being attached, which would lose the handle of the
    // first and leave it on the actor.
    if (pxManager && pxWire && m_uWireAttachment == 0)
    {
        m_uWireAttachment = pxManager->CreateAttachment(pxWire, 0, 0, 0);
        if (m_uWireAttachment != 0)
            pxManager->SetAttachmentState(m_uWireAttachment, uATTACHMENT_STATE_ON, 0);
    }
    View().SetBodyRenderFlag(GetOwner(), false);
    m_uFlags |= FLAG_MODEL_SHOWN;
    m_bModelsOut = true;
}

// Leaves the wire attachment and m_bModelsOut alone: the coil leaves the hand when the body is
// laid, but the use still has a mine to place.
void Talmor_InventoryItem_TripMine::HideCoil()
{
    DetachFromOwner(GetOwnerManager());
    m_uFlags &= ~FLAG_MODEL_SHOWN;
}

void Talmor_InventoryItem_TripMine::RemoveWire()
{
    if (m_uWireAttachment == 0)
        return;
    // The manager may be gone or may have dropped the attachment already; the handle is forgotten
    // in either case, so that a later use can attach a new wire.
    if (Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager())
        if (pxManager->HasAttachment(m_uWireAttachment))
            pxManager->RemoveAttachment(m_uWireAttachment);
    m_uWireAttachment = 0;
}

void Talmor_InventoryItem_TripMine::MoveWireToMarker()
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager();
    const Kelto_Blueprint* pxWire = Kelto_Blueprint_System::GetBlueprint(uATTACHMENT_TYPE, m_uWireAttachmentHash);
    if (pxManager && pxWire && m_uWireAttachment != 0)
        pxManager->SetAttachmentMarker(m_uWireAttachment, pxWire->GetBlueprintValueHash(uKEY_WIRE_MARKER, 0));
}

void Talmor_InventoryItem_TripMine::ReleaseAim()
{
    View().SetAimDirectionRequest(GetOwner(), uAIM_REQUESTER, 0);
    // The lock is undone just when this use still holds it, as the aim-free event may have
    // released it earlier in END_USING.
    if (m_uFlags & FLAG_AIM_LOCKED)
    {
        View().SetAimLock(GetOwner(), false);
        m_uFlags &= ~FLAG_AIM_LOCKED;
    }
}

void Talmor_InventoryItem_TripMine::HoldLayingAnimation()
{
    if (IsLayingAnimationPlaying())
        View().HoldController(GetOwner(), m_uLayingAnimation, 0.1f, 0.3f);
}

// Sends both ends of the wire and then spends the unit. The callers check that this is the master
// copy and clear m_bModelsOut afterwards, which is what stops a second placement in the same use.
void Talmor_InventoryItem_TripMine::PlaceTripMine()
{
    u8 aucData[uPLACE_SIZE];
    const f32 afMine[] = {m_xMinePosition.x,    m_xMinePosition.y,    m_xMinePosition.z,   m_xMineOrientation.x,
                          m_xMineOrientation.y, m_xMineOrientation.z, m_xMineOrientation.w};
    const f32 afAnchor[] = {m_xPosition.x,    m_xPosition.y,    m_xPosition.z,   m_xOrientation.x,
                            m_xOrientation.y, m_xOrientation.z, m_xOrientation.w};
    // The mine's seven floats fill bytes 0 to 27 and the anchor's fill 32 to 59, with the item
    // hash between them at 28. For u = 3, the orientation's x, the offsets are 12 and 44.
    // IsWithinReach reads the positions at these same offsets, so both must change together.
    for (u32 u = 0; u < 7; ++u)
    {
        Talmor_ItemUse::PutF32(aucData, 4 * u, afMine[u]);
        Talmor_ItemUse::PutF32(aucData, 32 + 4 * u, afAnchor[u]);
    }
    Talmor_ItemUse::PutU32(aucData, 28, GetBlueprint());
    // Nothing laid, nothing spent.
    if (!SendPlaceMessage(aucData, uPLACE_SIZE))
        return;
    RemoveQuantity(1);
    ReportPlacedByPlayer(uACTION_TRIPMINE_LAID);
    Talmor_PlayerStats::AddToStat(uSTAT_TRIPMINES, 1);
    Kelto_Shake_System::StartShake(0xAB3ABBE4u, GetOwner());
}

// ---------------------------------------------------------------------------
// States

void Talmor_InventoryItem_TripMine::OnStateChange(u32 uFrom, u32 uTo)
{
    // The base class handles the change first; the code below then reads the transition type to
    // tell a cancelled use from a finished one.
    Talmor_Inventory_Item::OnStateChange(uFrom, uTo);
    const u32 uOwner = GetOwner();
    const bool bClientCopy = IsClientSideCopy();
    const bool bCancelled = GetTransitionType() == TRANSITION_CANCELLED;
    // Leaving END_USING is the last chance to place the mine. If the animation ended, or never
    // ran, without its place event, m_bModelsOut is still set and the master places here; if the
    // event came, only the aim is left to release.
    if (uFrom == END_USING && uTo != END_USING && bClientCopy && HasActor())
    {
        ReleaseAim();
        if (m_bModelsOut)
        {
            RemoveWire();
            if (IsMasterCopy())
                PlaceTripMine();
            DestroyModels();
            m_bModelsOut = false;
        }
    }
    if (!bClientCopy)
    {
        // Two lifetimes are kept apart. The placed mark ends with the use, but an owed placement
        // has to survive IDLING, because the master's message may arrive after the use has ended;
        // the next use or INACTIVE drops it.
        if (uTo == IDLING || uTo == INACTIVE)
            m_bPlacedThisUse = false;
        if (uTo == BEGIN_USING || uTo == INACTIVE)
        {
            m_bEndedUseOwesPlacement = false;
            m_bOwedPlacementPaid = false;
        }
        return;
    }
    switch (uTo)
    {
    case BEGIN_USING:
        m_uFlags = 0;
        m_fStretchTimer = 0.0f;
        if (HasActor())
        {
            View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 1);
            View().SetAimLock(uOwner, true);
            m_uFlags |= FLAG_AIM_LOCKED;
        }
        m_uLayingAnimation = 0;
        CreateLayingAnimation(BEGIN_USING);
        break;
    case USING:
        // A cancelled use can pass through USING on its way out. It must not lay the body here;
        // UpdateClientState moves it on with ProgressIdling.
        if (bCancelled)
            break;
        if (HasActor())
            View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 0);
        // The coil is still in the hand if the first animation ended before its place event, so
        // the body is laid now. The wire is moved afterwards, once the mine is down.
        if (m_uFlags & FLAG_MODEL_SHOWN)
        {
            HideCoil();
            LayMineBody();
        }
        if (m_bModelsOut)
            MoveWireToMarker();
        CreateLayingAnimation(USING);
        break;
    case END_USING:
        if (!bCancelled)
        {
            if (HasActor())
                View().SetAimDirectionRequest(uOwner, uAIM_REQUESTER, 1);
            CreateLayingAnimation(END_USING);
            break;
        }
        // Cancelling takes everything down and clears m_bModelsOut before the state is left, so
        // the END_USING exit code above finds nothing to place and no unit is spent.
        DestroyModels();
        HoldLayingAnimation();
        if (m_uFlags & FLAG_MODEL_SHOWN)
            HideCoil();
        if (m_bModelsOut)
        {
            RemoveWire();
            m_bModelsOut = false;
        }
        break;
    default: break;
    }
}

void Talmor_InventoryItem_TripMine::UpdateClientState()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    // Placing a mine spends a unit even with infinite ammunition, so the master refills an empty
    // stack to its maximum here.
    if (pxSystem && pxSystem->IsMaster() && pxSystem->HasInfiniteAmmo() && IsEmpty())
        SetQuantity(GetMaxQuantity());
    const u32 uOwner = GetOwner();
    // Covers all stages of the use, so an actor that is incapacitated while stretching the wire
    // drops it and keeps the unit.
    if (HasActor() && View().IsIncapacitated(uOwner) && IsUsing(false))
        BeginIdling(GetCurrentState(), false, TRANSITION_CANCELLED);
    const bool bMaster = IsMasterCopy();
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
        break;
    case BEGIN_USING:
    {
        // With no actor or no running animation there are no events to wait for, so the use moves
        // on at once; the change to USING catches up on the body if the coil is out.
        if (!HasActor() || !IsLayingAnimationPlaying())
        {
            ProgressUsage();
            break;
        }
        u32 uEvents = 0;
        View().GetEventFlagsCrossed(uOwner, m_uLayingAnimation, uEvents);
        // Show is handled before place, so that a long frame crossing both events still brings the
        // coil out and then lays the body.
        if (uEvents & uEVENT_SHOW)
        {
            if (!m_bModelsOut)
                ShowCoil();
            else
                MoveWireToMarker();
        }
        if ((uEvents & uEVENT_PLACE) && (m_uFlags & FLAG_MODEL_SHOWN))
        {
            HideCoil();
            LayMineBody();
        }
        if ((m_uFlags & FLAG_MODEL_SHOWN) && bMaster)
        {
            // Forgetting the tested frame makes TestPlacement ask again instead of giving its
            // stored answer. The check stops once the body is laid, because HideCoil clears the
            // flag.
            m_uTestFrame = 0xFFFFFFFFu;
            if (!TestPlacement())
                BeginIdling(GetCurrentState(), false, TRANSITION_CANCELLED);
        }
        break;
    }
    case USING:
        if (GetTransitionType() == TRANSITION_CANCELLED)
        {
            ProgressIdling();
            break;
        }
        // Stretching past the limit is tolerated for a while. With a maximum of 10 and a factor of
        // 1.05 the limit is 10.5: a wire of 10.2 cannot be fixed by CanUse but runs no timer,
        // while one of 11 cancels the use after 2 seconds.
        if (bMaster)
        {
            const f32 fLimit = m_fMaximumLength * m_fStretchFactor;
            if ((m_xPosition - m_xMinePosition).MagnitudeSquared() > fLimit * fLimit)
            {
                m_fStretchTimer += Kelto_Timers::GetGameFrameTime();
                if (m_fStretchTimer >= m_fStretchGraceTime)
                    BeginIdling(GetCurrentState(), false, TRANSITION_CANCELLED);
            }
            else
                m_fStretchTimer = 0.0f;
        }
        break;
    case END_USING:
    {
        if (!HasActor() || !IsLayingAnimationPlaying())
        {
            ProgressIdling();
            break;
        }
        u32 uEvents = 0;
        View().GetEventFlagsCrossed(uOwner, m_uLayingAnimation, uEvents);
        // m_bModelsOut is cleared once the mine is sent, so neither a repeated event nor the exit
        // from END_USING sends it again.
        if ((uEvents & uEVENT_PLACE) && m_bModelsOut)
        {
            RemoveWire();
            if (bMaster)
                PlaceTripMine();
            DestroyModels();
            m_bModelsOut = false;
        }
        if ((uEvents & uEVENT_AIM_FREE) && (m_uFlags & FLAG_AIM_LOCKED))
        {
            View().SetAimLock(uOwner, false);
            m_uFlags &= ~FLAG_AIM_LOCKED;
        }
        // Until the far end is fixed, the ground under it must still hold; after placement
        // m_bModelsOut is false and losing the ground no longer matters.
        if (m_bModelsOut && bMaster)
        {
            m_uTestFrame = 0xFFFFFFFFu;
            if (!TestPlacement())
                BeginIdling(GetCurrentState(), false, TRANSITION_CANCELLED);
        }
        break;
    }
    default:
        KELTO_ASSERT(false, "Unexpected state found when updating client-state of TripMine.");
        break;
    }
}

// Server copies have no animation to wait for and step through the laying stages directly. USING
// stays until the state is changed from elsewhere.
void Talmor_InventoryItem_TripMine::UpdateServerState()
{
    switch (GetCurrentState())
    {
    case INACTIVE:
    case IDLING:
    case USING: break;
    case BEGIN_USING: ProgressUsage(); break;
    case END_USING:
        // The master fixes the wire and sends its placement only after it has told of this end,
        // and may lay nothing then (no place message sent), keeping its unit: so the unit goes
        // only with the placement, or with the master's count that says it went.
        if (!m_bPlacedThisUse && GetTransitionType() != TRANSITION_CANCELLED)
        {
            m_bEndedUseOwesPlacement = true;
            m_bOwedPlacementPaid = false;
        }
        // Must follow the check above, since reaching IDLING clears m_bPlacedThisUse and a use
        // that had already laid its mine would then seem to owe one.
        ProgressIdling();
        break;
    default: KELTO_ASSERT(false, "Unexpected state found when updating server-state of TripMine."); break;
    }
}

// Adds a limit on the wire to the trap's own reach test. The size check comes before the anchor is
// read, as the anchor lies in the later part of the payload.
bool Talmor_InventoryItem_TripMine::IsWithinReach(const u8* pucPayload, u32 uSize,
                                                  const Kelto_Vector_3& xPlacerPosition) const
{
    if (!Talmor_InventoryItem_Trap::IsWithinReach(pucPayload, uSize, xPlacerPosition) || uSize < uPLACE_SIZE)
        return false;
    const Kelto_Vector_3 xMine(Kelto_Endian_LoadLEF32(pucPayload), Kelto_Endian_LoadLEF32(pucPayload + 4),
                               Kelto_Endian_LoadLEF32(pucPayload + 8));
    const Kelto_Vector_3 xAnchor(Kelto_Endian_LoadLEF32(pucPayload + 32), Kelto_Endian_LoadLEF32(pucPayload + 36),
                                 Kelto_Endian_LoadLEF32(pucPayload + 40));
    // Uses the stretched limit, the same one the master's overstretch timer uses, so with 10 and
    // 1.05 ends up to 10.5 apart pass. A coordinate that is not a number fails the comparison and
    // is refused.
    const f32 fWire = m_fMaximumLength * m_fStretchFactor;
    return (xAnchor - xMine).MagnitudeSquared() <= fWire * fWire;
}

// ---------------------------------------------------------------------------
// The wire's bend

Kelto_Vector_3 Talmor_InventoryItem_TripMine::GetWireTargetPoint() const
{
    Kelto_Vector_3 xPoint = m_xMinePosition;
    if (m_pxAnchorModel && !m_pxAnchorModel->GetMarkerPointTransform(uWIRE_MARKER_HASH, &xPoint, nullptr, true))
        xPoint = m_pxAnchorModel->GetPosition();
    return xPoint;
}

Talmor_TripMineWireModifier::Talmor_TripMineWireModifier(Kelto_Animation* pxWire,
                                                         const Talmor_InventoryItem_TripMine& rxItem)
    : Kelto_Animation_BoneDataModifier(pxWire, iSLOT, iSLOT), m_rxItem(rxItem)
{
}

void Talmor_TripMineWireModifier::UpdateBoneData(u32 uFirstBone, u32 uLastBone)
{
    // Skips bone ranges that do not concern the wire's end, so the pose is not written during
    // updates of other bones.
    if (!m_pxAnimation || uFirstBone > uEND_BONE || uLastBone <= 1)
        return;
    Kelto_Hierarchy_Tween* pxPose = m_pxAnimation->GetPose();
    if (!pxPose)
        return;
    // The bone is placed relative to the wire model, so the model's position is subtracted and the
    // offset is then put through its orientation. A target at the model's own position gives a
    // zero offset.
    pxPose->GetBone(uEND_BONE).m_xPosition =
        (m_rxItem.GetWireTargetPoint() - m_pxAnimation->GetPosition()) * m_pxAnimation->GetOrientation();
}
