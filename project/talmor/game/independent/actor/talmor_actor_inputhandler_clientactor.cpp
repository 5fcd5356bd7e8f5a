/*
 * Lets the input handler drive the game's client actor by translating each question or order into
 * calls on the actor, its camera, its inventory groups and its move tests. FindActor looks the
 * actor up by GUID, binds it to one shared adapter and returns that adapter, so a binding must
 * exist before any other call. An absent camera, inventory group, item or move tests handler is
 * answered with a neutral value or ignored, which spares the handler from testing for each.
 * Answers are read from the actor at the time of the call, and the adapter keeps nothing but the
 * actor pointer.
 */
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"

#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
const u32 uINPUT_GROUP_WEAPONS = 0xD0CDC21C;

// The game's client actor as the input handler drives it.
class InputClientActor : public Talmor_Actor_InputHandler_Actor
{
public:
    // Keeps a plain pointer without taking ownership; the next Bind replaces it.
    void Bind(Talmor_ClientEntity_Actor* pxActor) { m_pxActor = pxActor; }

    u32 GetGuid() override { return m_pxActor->GetGuid(); }
    bool IsAlive() override { return m_pxActor->IsAlive(); }
    bool IsIncapacitated() override { return m_pxActor->IsIncapacitated(); }
    bool IsCarryingBody() override { return m_pxActor->IsCarryingBody(); }
    bool IsOnTurret() override { return m_pxActor->IsOnTurret(); }
    bool IsStanding() override { return m_pxActor->IsStanding(); }
    bool IsCrouching() override { return m_pxActor->IsCrouching(); }
    bool IsProne() override { return m_pxActor->IsProne(); }
    void SetStance(u32 uStance) override { m_pxActor->ChangeStance(uStance, false); }
    // States 1 and 2 count as in cover and 4 to 6 as emerging. State 3 is neither, though
    // HasMovementState is still true for it, so the tests are not opposites of each other.
    bool IsInCover() override
    {
        const u32 uState = m_pxActor->GetMovementState(false);
        return uState == 1 || uState == 2;
    }
    bool HasMovementState() override { return m_pxActor->GetMovementState(false) != 0; }
    bool IsEmergingFromCover() override
    {
        const u32 uState = m_pxActor->GetMovementState(false);
        return uState >= 4 && uState <= 6;
    }
    // Narrower than IsEmergingFromCover: state 4 alone, without 5 and 6.
    bool IsEmergingOverCover() override { return m_pxActor->IsInMovementState4(); }
    bool IsWeaponUseAllowedByMove() override { return m_pxActor->IsWeaponUseAllowedByMove(); }
    // Works on local copies, so the caller's values stay as they were when no move is playing or
    // the move gives no velocity.
    bool GetMoveSteering(Kelto_Vector_3& rxDirection, s32& riSpeedLevel) override
    {
        Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
        s32 iSpeedLevel = 0;
        if (!m_pxActor->IsPlayingMove() || !m_pxActor->GetMoveDesiredVelocity(xDirection, iSpeedLevel))
            return false;
        rxDirection = xDirection;
        riSpeedLevel = iSpeedLevel;
        return true;
    }
    bool IsCoverThrowPending() override { return m_pxActor->IsCoverThrowPending(); }
    bool IsInteractionAllowedByMove() override { return m_pxActor->IsInteractionAllowedByMove(); }
    bool IsStanceChangeAllowedByMove() override { return m_pxActor->IsStanceChangeAllowedByMove(); }
    f32 GetCreationTime() override { return m_pxActor->GetCreationTime(); }
    s32 GetMoveSpeed() override { return m_pxActor->GetMoveSpeed(); }
    void SetMoveSpeed(s32 iSpeed) override { m_pxActor->SetMoveSpeed(iSpeed); }
    void SetMoveDirection(const Kelto_Vector_3& xDirection) override
    {
        m_pxActor->SetMovementDirection(xDirection, 0.0f);
    }
    Kelto_Vector_3 GetViewDirection() override
    {
        // Starts as a unit vector along +Z, so the caller has a usable direction even if the actor
        // writes none.
        Kelto_Vector_3 xDirection(0.0f, 0.0f, 1.0f);
        m_pxActor->GetViewDirection(xDirection);
        return xDirection;
    }
    void SetViewDirection(const Kelto_Vector_3& xDirection) override { m_pxActor->SetViewDirection(xDirection, 0.0f); }
    // Facing +Z gives 0 and facing +X gives half of pi. UpdateLook builds its rotations on this
    // same convention, so the two must change together.
    f32 GetHeading() override
    {
        const Kelto_Vector_3 xForward = m_pxActor->GetOrientation().GetColumn2();
        return std::atan2(xForward.x, xForward.z);
    }
    // Falling alone is not enough: a drop shorter than the threshold leaves the aim up.
    bool HasFallenPastThreshold() override
    {
        return m_pxActor->IsFalling() &&
               m_pxActor->GetFallTime() >= Talmor_ClientEntity_Actor::GetFallThirdValue(TALMOR_NUM_FALL_TYPES);
    }
    // Gives how far the physics object's heading has moved from the stored orientation, in radians
    // from 0 up to a full turn. A small turn the other way comes out large: 0.1 against a stored
    // 0.3 is -0.2, returned as about 6.083, which rotates the view to the same place. Without an
    // object or a stored orientation the answer is 0, which UpdateLook takes as no turn.
    f32 GetPhysicsHeadingChange() override
    {
        Talmor_ClientActor_PhysicsHandler* pxHandler = m_pxActor->GetPhysicsObjectHandler();
        Kelto_Physics_Object* pxObject = pxHandler ? pxHandler->GetPhysicsObject() : nullptr;
        Kelto_Quat xStored;
        if (!pxObject || !pxHandler->GetStoredOrientation(xStored))
            return 0.0f;
        const Kelto_Movement_System* pxMovement = m_pxActor->GetMovementSystem();
        const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
        // During such a move no change is reported, so the view is not turned along with the body.
        if (pxMove && pxMove->GetOrientationControl() == 1)
            return 0.0f;
        Kelto_Matrix_3x3 xStoredMatrix;
        xStored.ToMatrix(xStoredMatrix);
        const Kelto_Vector_3 xObjectForward = pxObject->GetOrientation().GetColumn2();
        const Kelto_Vector_3 xStoredForward = xStoredMatrix.GetColumn2();
        f32 fChange = std::atan2(xObjectForward.x, xObjectForward.z) - std::atan2(xStoredForward.x, xStoredForward.z);
        const f32 fTurn = 6.28318530718f;
        while (fChange < 0.0f)
            fChange += fTurn;
        // Needed after the first loop too: a tiny negative value plus a full turn can round to the
        // full turn itself, which this brings back to 0.
        while (fChange >= fTurn)
            fChange -= fTurn;
        return fChange;
    }
    // Succeeds for any bound actor; the result is there for the lock code in UpdateLook, which
    // tests it together with GetObjectPosition.
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_pxActor->GetPosition();
        return true;
    }
    Kelto_Vector_3 GetVelocity() override
    {
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        m_pxActor->GetVelocity(xVelocity);
        return xVelocity;
    }
    f32 GetHealth() override { return m_pxActor->GetHealth(); }
    // The ray starts at the camera but follows the actor's view direction. The outputs are written
    // only on success, after the target has been resolved and the line to its head found clear, so
    // a false return leaves the caller's values alone.
    bool FindAimAssistTarget(f32 fRange, f32& rfDistance, f32& rfOffCentre) override
    {
        const Kelto_Vector_3 xCamera = Kelto_Camera::GetPosition();
        u32 uTarget = KELTO_GUID_UNREGISTERED;
        f32 fDistance = 0.0f;
        f32 fOffCentre = 1.0f;
        if (!Talmor_ClientEntity_Actor::FindActorNearRay(xCamera, GetViewDirection(), fRange, m_pxActor->GetGuid(),
                                                         uTarget, fDistance, fOffCentre))
            return false;
        Talmor_ClientEntity_Actor* pxTarget = Talmor_ClientEntity_Actor::FindByGUID(uTarget);
        if (!pxTarget)
        {
            KELTO_ASSERT(NULL != pxTarget, "Unable to find target entity");
            return false;
        }
        // Only a target the player could see from the camera draws the view.
        Kelto_Vector_3 xAimPoint;
        pxTarget->GetHeadPosition(xAimPoint, true);
        Kelto_Vector_3 xToAimPoint = xAimPoint - xCamera;
        xToAimPoint.Normalise();
        // The query is given the target's distance, so a wall standing behind the target does not
        // rule it out.
        if (Kelto_LOS::QueryWorld(Kelto_LOS_InputData(xCamera, xToAimPoint, m_pxActor->GetGuid(), fDistance))->m_bHitWorld)
            return false;
        rfDistance = fDistance;
        rfOffCentre = fOffCentre;
        return true;
    }
    // SetAimingType passes true for the sights as well as the scope, so the actor's scoped flag
    // alone does not tell the two apart.
    void SetAimingFlag(bool bAiming) override { m_pxActor->SetScoped(bAiming); }
    void SetBinocularsFlag(bool bBinoculars) override { m_pxActor->SetUsingBinoculars(bBinoculars); }
    void SetAimingThrowFlag(bool bAiming) override { m_pxActor->SetAimingThrow(bAiming); }
    void SetAimingLowInCoverFlag(bool bAiming) override { m_pxActor->SetAimingLowInCover(bAiming); }
    // The actor's camera; an actor without one (any but the local player's) has no camera to aim through.
    bool HasCamera() override { return m_pxActor->GetCamera() != nullptr; }
    // Without a camera the mode reads as 0, the same as ordinary view, so code that compares modes
    // needs no separate test.
    u32 GetCameraMode() override { return HasCamera() ? m_pxActor->GetCamera()->GetMode() : 0; }
    void SetCameraMode(u32 uMode, bool bBlend) override
    {
        if (HasCamera())
            m_pxActor->GetCamera()->SetMode(uMode, bBlend);
    }
    u32 GetCameraPreviousMode() override { return HasCamera() ? m_pxActor->GetCamera()->GetPreviousMode() : 0; }
    bool IsCameraInTransition() override { return HasCamera() && m_pxActor->GetCamera()->IsInTransition(); }
    // Answers 1 without a camera, as for a finished blend. Callers that need a real camera ask
    // HasCamera first.
    f32 GetCameraBlend() override { return HasCamera() ? m_pxActor->GetCamera()->GetBlend() : 1.0f; }
    void SetCameraZoom(f32 fZoom, bool bAtOnce) override
    {
        if (HasCamera())
            m_pxActor->GetCamera()->SetZoom(fZoom, bAtOnce);
    }
    void ToggleCameraSide() override
    {
        if (HasCamera())
            m_pxActor->GetCamera()->ToggleShoulderSwap();
    }

    bool HasInventory() override { return m_pxActor->GetInventorySystem() != nullptr; }
    bool HasWeaponsGroup() override { return Weapons() != nullptr; }
    // A missing group is not busy. The request calls below then do nothing, so a caller that goes
    // ahead does no harm.
    bool IsWeaponsGroupBusy() override
    {
        const Talmor_Inventory_Group* pxGroup = Weapons();
        return pxGroup && !pxGroup->IsSettled();
    }
    // Returns 0 for empty hands or no weapons group; callers treat 0 as no weapon. The item is
    // tested before its hash is read.
    u32 GetCurrentWeapon() override
    {
        const Talmor_Inventory_Group* pxGroup = Weapons();
        return pxGroup && pxGroup->GetCurrentItem() ? pxGroup->GetCurrentItemHash() : 0;
    }
    u32 GetWeaponInSlot(u32 uSlot) override
    {
        const Talmor_Inventory_Group* pxGroup = Weapons();
        return pxGroup ? pxGroup->FindItemHashBySlot(uSlot) : 0;
    }
    u32 GetNextWeapon(u32 uFrom, bool bForward, bool bDirect) override
    {
        Talmor_Inventory_Group* pxGroup = Weapons();
        if (!pxGroup)
            return 0;
        return bForward ? pxGroup->FindNextSelectableItem(uFrom, true, false, bDirect)
                        : pxGroup->FindPreviousSelectableItem(uFrom, true, bDirect);
    }
    void RequestWeapon(u32 uWeapon) override
    {
        if (Talmor_Inventory_Group* pxGroup = Weapons())
            pxGroup->RequestItem(uWeapon, false);
    }
    void ReturnToPreviousWeapon() override
    {
        if (Talmor_Inventory_Group* pxGroup = Weapons())
            pxGroup->RequestLastUsedItem();
    }
    // Type 0 stands for no group, no weapon or a hash the group doesn't hold, so one comparison
    // with a wanted type covers all of these.
    u32 GetWeaponItemType(u32 uWeapon) override
    {
        const Talmor_Inventory_Group* pxGroup = Weapons();
        const Talmor_Inventory_Item* pxItem = pxGroup && uWeapon ? pxGroup->GetItem(uWeapon) : nullptr;
        return pxItem ? static_cast<u32>(pxItem->GetItemType()) : 0;
    }
    // The item held before the current one. CanUseScope asks for it while the binoculars are in
    // hand, to learn whether the weapon behind them has a scope.
    u32 GetReplacedWeapon() override
    {
        const Talmor_Inventory_Group* pxGroup = Weapons();
        return pxGroup ? pxGroup->GetPreviousItemHash() : 0;
    }
    bool IsItemInUse() override
    {
        const Talmor_Inventory_Item* pxItem = m_pxActor->GetCurrentItem();
        return pxItem && pxItem->IsUsing(true);
    }
    void HandleWeaponInput(const WeaponControls& xControls) override
    {
        // The cast gives null both for empty hands and for a weapon that is not a ranged one, and
        // the controls are dropped in either case.
        auto* pxWeapon = dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(m_pxActor->GetCurrentWeapon());
        if (!pxWeapon)
            return;
        Talmor_InventoryWeapon_RangedWeapon::Controls xWeapon;
        xWeapon.bReload = xControls.bReload;
        xWeapon.bFireHeld = xControls.bFireHeld;
        xWeapon.bFirePressed = xControls.bFirePressed;
        xWeapon.bFiringBlocked = xControls.bFiringBlocked;
        // A move that forbids the weapon, a movement state other than emerging from cover, or a sprint.
        xWeapon.bOwnerBlocked = !m_pxActor->IsWeaponUseAllowedByMove() ||
                                (HasMovementState() && !IsEmergingFromCover()) || m_pxActor->GetMoveSpeed() == 3;
        pxWeapon->HandleControls(xWeapon);
    }
    // Empty hands count as idle, so a caller waiting for the weapon to finish is not held up for
    // ever.
    bool IsWeaponIdle() override
    {
        const Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
        return !pxWeapon || pxWeapon->IsIdling(true);
    }
    // The usage type is written only when the weapon is in use, so it must not be read after a
    // false return.
    bool GetWeaponUsage(u32& ruUsageType) override
    {
        const Talmor_Inventory_Item* pxWeapon = m_pxActor->GetCurrentWeapon();
        if (!pxWeapon || !pxWeapon->IsUsing(true))
            return false;
        ruUsageType = pxWeapon->GetCurrentUsageType();
        return true;
    }
    // A clip size of 0 means there is no clip to run dry, so the answer is false. A clip of 8 with
    // 0 rounds is empty; a size of 0 with 0 rounds is not.
    bool IsWeaponClipEmpty() override
    {
        const auto* pxWeapon = dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(m_pxActor->GetCurrentWeapon());
        return pxWeapon && pxWeapon->GetClipSize() != 0 && pxWeapon->GetRoundsInClip() == 0;
    }
    s32 GetActiveAimMode() override { return m_pxActor->GetActiveAimDirectionMode(); }
    void SetAimRequest(u32 uRequester, s32 iMode) override { m_pxActor->SetAimDirectionRequest(uRequester, iMode); }
    void SetAimRequestLimit(u32 uRequester, u32 uLimit, f32 fValue) override
    {
        m_pxActor->SetAimLimit(uRequester, uLimit, fValue);
    }
    bool IsPlayingStanceMove() override { return m_pxActor->IsPlayingStanceChangeMove(); }

    u32 GetCurrentItem() override
    {
        const Talmor_Inventory_Group* pxGroup = Items();
        return pxGroup && pxGroup->GetCurrentItem() ? pxGroup->GetCurrentItemHash() : 0;
    }
    // Going past either end wraps round. From the last of three items, forward finds no next one
    // and gives the first. Starting from 0 does the same, so forward begins at the first item and
    // backward at the last. An empty group leaves nothing beyond what the group itself returns for
    // its ends.
    u32 GetNextItem(u32 uFrom, bool bForward) override
    {
        const Talmor_Inventory_Group* pxGroup = Items();
        if (!pxGroup)
            return 0;
        const u32 uItem = uFrom == 0 ? 0 : (bForward ? pxGroup->GetNextItem(uFrom) : pxGroup->GetPreviousItem(uFrom));
        if (uItem != 0)
            return uItem;
        return bForward ? pxGroup->GetFirstItem() : pxGroup->GetLastItem();
    }
    void RequestItem(u32 uItem) override
    {
        if (Talmor_Inventory_Group* pxGroup = Items())
            pxGroup->RequestItem(uItem, false);
    }
    u32 GetItemType(u32 uItem) override
    {
        const Talmor_Inventory_Item* pxItem = Item(uItem);
        return pxItem ? static_cast<u32>(pxItem->GetItemType()) : 0;
    }
    // A missing item counts as empty, while the idle and using tests below answer false for it.
    // Neither of those two can therefore be taken as the reverse of the other.
    bool IsItemEmpty(u32 uItem) override
    {
        const Talmor_Inventory_Item* pxItem = Item(uItem);
        return !pxItem || pxItem->IsEmpty();
    }
    bool IsItemIdle(u32 uItem) override
    {
        const Talmor_Inventory_Item* pxItem = Item(uItem);
        return pxItem && pxItem->IsIdling(true);
    }
    bool IsItemUsing(u32 uItem, bool bStrict) override
    {
        const Talmor_Inventory_Item* pxItem = Item(uItem);
        return pxItem && pxItem->IsUsing(bStrict);
    }
    void BeginItemUsage(u32 uItem) override
    {
        if (Talmor_Inventory_Item* pxItem = Item(uItem))
            pxItem->RequestBeginUsage(0, 0);
    }
    // Asks with the same arguments that EndItemUsage passes on, so the check and the request
    // concern the same kind of ending. Use the same uType in both calls.
    bool CanEndItemUsage(u32 uItem, u32 uType) override
    {
        Talmor_Inventory_Item* pxItem = Item(uItem);
        return pxItem && pxItem->CanBeginIdling(false, uType);
    }
    void EndItemUsage(u32 uItem, u32 uType) override
    {
        if (Talmor_Inventory_Item* pxItem = Item(uItem))
            pxItem->RequestEndUsage(false, uType);
    }
    bool HasItemThirdAction(u32 uItem) override
    {
        const Talmor_Inventory_Item* pxItem = Item(uItem);
        return pxItem && pxItem->HasAlternativeUsage();
    }

    // The move tests answer for the local player's actor; without them (no local player) a sprint is let through
    // and no partner is in reach.
    bool CanSprint() override
    {
        Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler();
        if (!pxTests)
            return true;
        // The tests are refreshed before they are asked, here and in the movement, resuscitation,
        // cover and prone methods below. Keep that order when adding another test.
        pxTests->Refresh();
        return pxTests->CanSprint();
    }
    // False means that no test was made, and the outputs then hold nothing new. The deflection is
    // zeroed before the call, so it reads as no deflection if the test leaves it alone.
    bool TestMovement(const Kelto_Vector_3& xDirection, s32 iLevel, s32& riLevel, Kelto_Vector_3& rxDeflected) override
    {
        Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler();
        if (!pxTests)
            return false;
        pxTests->Refresh();
        rxDeflected = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        // A negative level has to become 0 before the cast; -1 would otherwise turn into
        // 4294967295.
        const u32 uAsked = iLevel < 0 ? 0u : static_cast<u32>(iLevel);
        riLevel = static_cast<s32>(pxTests->TestMovement(xDirection, uAsked,
                                                         Talmor_Actor_MoveTestsHandler::GetParameters().fObstacleReach,
                                                         &rxDeflected));
        return true;
    }
    // Follows a chain from the other player's GUID to the player info and on to the actor it
    // controls. Any missing link ends in KELTO_GUID_UNREGISTERED, as does a partner who is this
    // same actor or is not incapacitated. The reach test comes last, once there is a partner worth
    // testing.
    u32 FindResuscitationTarget(bool bAlreadyResuscitating) override
    {
        Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler();
        // Looked up only when there are move tests, so a partner found further down also proves
        // that pxTests is not null.
        const Talmor_ClientEntity_PlayerInfo* pxPartnerInfo =
            pxTests ? Talmor_ClientEntity_PlayerInfo::FindByGUID(Talmor_Game_Core::GetOtherPlayerGuid()) : nullptr;
        Talmor_ClientEntity_Actor* pxPartner =
            pxPartnerInfo ? Talmor_ClientEntity_Actor::FindByGUID(pxPartnerInfo->GetPuppetGUID()) : nullptr;
        if (!pxPartner || pxPartner == m_pxActor || !pxPartner->IsIncapacitated())
            return KELTO_GUID_UNREGISTERED;
        pxTests->Refresh();
        return pxTests->TestResuscitate(pxPartner, bAlreadyResuscitating) ? pxPartner->GetGuid() : KELTO_GUID_UNREGISTERED;
    }
    // The return value says whether the cover code ran. On false rxMove is untouched and the
    // caller has to move the actor in the ordinary way; on true rxMove has been passed through the
    // tests, which may have changed it.
    bool UpdateCoverMovement(Kelto_Vector_3& rxMove, bool bFire, bool bCover, bool bFast, f32 fFrameTime) override
    {
        Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler();
        const u32 uState = m_pxActor->GetMovementState(false);
        // Any cover state (in cover, emerged, leaving), or on the way in.
        if (!pxTests || (uState == 0 && !m_pxActor->IsPlayingEnterCoverMove()))
            return false;
        pxTests->Refresh();
        pxTests->UpdateCoverMovement(rxMove, bFire, bCover, bFast, fFrameTime);
        return true;
    }
    // Without move tests rxMove is left as given, so the movement simply goes unadjusted.
    void UpdateProneMovement(Kelto_Vector_3& rxMove) override
    {
        if (Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler())
        {
            pxTests->Refresh();
            pxTests->UpdateProneMovement(rxMove);
        }
    }
    // UpdateLook passes the finished view direction through here just before storing it, for a
    // prone actor or one on a turret. Without move tests the direction passes unchanged.
    void LimitTurn(Kelto_Vector_3& rxDirection) override
    {
        if (Talmor_Actor_MoveTestsHandler* pxTests = m_pxActor->GetMoveTestsHandler())
            pxTests->UpdateTurn(rxDirection);
    }
    // The actor's toggles ask its move tests whether the body fits, and show the refusal.
    bool CanToggleCrouch() override { return m_pxActor->RequestCrouchToggle(); }
    bool CanToggleProne() override { return m_pxActor->RequestProneToggle(); }
    bool IsResuscitating() override { return m_pxActor->IsResuscitating(); }
    void SetResuscitating(bool bOn) override { m_pxActor->SetResuscitating(bOn); }

    // Copies the actor's state at the moment of the call, so any look or movement change that
    // should be in the message must be applied first.
    void FillPlayerCommands(Talmor_Message_PlayerCommands& rxCommands) override
    {
        m_pxActor->GetViewDirection(rxCommands.m_xAimDirection);
        m_pxActor->GetVelocity(rxCommands.m_xVelocity);
        rxCommands.m_xPosition = m_pxActor->GetPosition();
        rxCommands.m_xOrientation = Kelto_Quat(m_pxActor->GetOrientation());
        const s32 iSpeed = m_pxActor->GetMoveSpeed();
        // Held to 0 to 3 before the cast: -1 becomes 0 and 5 becomes 3.
        rxCommands.m_uMoveSpeed = iSpeed < 0 ? 0u : (iSpeed > 3 ? 3u : static_cast<u32>(iSpeed));
        // Keeps the low four bits, so values up to 15 pass unchanged; the movement states named
        // above, up to 6, all fit.
        rxCommands.m_uCoverState = m_pxActor->GetMovementState(false) & 0xF;
        rxCommands.m_bCrouching = m_pxActor->IsCrouching();
        rxCommands.m_bProne = m_pxActor->IsProne();
        rxCommands.m_bIncapacitated = m_pxActor->IsIncapacitated();
        rxCommands.m_bScoped = m_pxActor->IsScoped();
        rxCommands.m_bFalling = m_pxActor->IsFalling();
        rxCommands.m_bUsingBinoculars = m_pxActor->IsUsingBinoculars();
    }

private:
    // The group is looked up again on each call rather than stored, so there is no old pointer to
    // go stale when the adapter is bound to another actor. Null means that the actor has no
    // inventory or no such group.
    Talmor_Inventory_Group* Items() const
    {
        Talmor_Inventory_System* pxSystem = m_pxActor->GetInventorySystem();
        return pxSystem ? pxSystem->GetGroup(Talmor_Inventory_System::uGROUP_ITEM) : nullptr;
    }
    // A hash of 0 means no item and is answered here without asking the group. The item methods
    // above rely on null for a missing group, a zero hash and an unknown item alike.
    Talmor_Inventory_Item* Item(u32 uItem) const
    {
        const Talmor_Inventory_Group* pxGroup = Items();
        return pxGroup && uItem ? pxGroup->GetItem(uItem) : nullptr;
    }
    // Same lookup as Items, for the weapons group. The weapon methods above test the result
    // because an actor may have no inventory.
    Talmor_Inventory_Group* Weapons() const
    {
        Talmor_Inventory_System* pxSystem = m_pxActor->GetInventorySystem();
        return pxSystem ? pxSystem->GetGroup(uINPUT_GROUP_WEAPONS) : nullptr;
    }

    // Null until the first Bind. Not owned: the adapter does not delete the actor.
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
};
} // namespace

// The returned pointer is shared and must not be deleted. A later call with another GUID makes the
// same pointer drive the other actor, so ask again rather than keep it. If no actor is found, null
// is returned and the earlier binding stays in place.
Talmor_Actor_InputHandler_Actor* Talmor_Actor_InputHandler_Services::FindActor(u32 uGuid)
{
    // One actor at a time: the handler drives only the one its player controls.
    static InputClientActor s_xActor;
    Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    if (!pxActor)
        return nullptr;
    s_xActor.Bind(pxActor);
    return &s_xActor;
}

// When the object can't be found, rxPosition is left unwritten and the result is false. UpdateLook
// then skips the lock for that frame instead of aiming at a stale point.
bool Talmor_Actor_InputHandler_Services::GetObjectPosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uGuid, true);
    if (!pxObject)
        return false;
    rxPosition = pxObject->GetPosition();
    return true;
}
