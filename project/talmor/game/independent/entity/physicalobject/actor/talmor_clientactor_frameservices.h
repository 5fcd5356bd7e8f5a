#ifndef TALMOR_CLIENTACTOR_FRAMESERVICES_H
#define TALMOR_CLIENTACTOR_FRAMESERVICES_H

// What the client actor's messages, frame update, pickups and drawing ask of the
// actor's handler objects (body rig and animation handler, input handler, HUD,
// move tests) and of the sound and collision systems. Every actor's animation
// handler and body rig answer through them; the input handler, HUD and move
// tests exist only for a local player, which the dedicated server has not, and
// some objects come from later systems: an actor without services, or a call
// left at its default, behaves as "absent".

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_OBB;
class Talmor_Actor_InputHandler;
class Talmor_Actor_MoveTestsHandler;
class Talmor_Animation_BodyRig;
class Talmor_Vertebrate_AnimationHandler;

// A client pickup as the local player's search sees it.
class Talmor_ClientActor_Pickup
{
public:
    enum : u32
    {
        KIND_AMMUNITION = 1,
        KIND_WEAPON = 2,
        KIND_ITEM = 3,
        KIND_CRATE = 4,
        KIND_REPORT_ONLY = 5,
    };
    virtual ~Talmor_ClientActor_Pickup() {}
    virtual u32 GetPickupGuid() = 0;
    virtual u32 GetKind() = 0;
    virtual u32 GetAmmoType() { return 0; }
    virtual u32 GetItemHash() { return 0; }
    virtual u32 GetWeaponHash() { return 0; }
    // The item type a crate refills.
    virtual s32 GetCrateItemType() { return -1; }
    virtual u32 GetCount() { return 1; }
    virtual bool IsCollected() = 0;
    virtual void SetCollected() = 0;
    virtual bool IsExcludedFromSearch() { return false; }
    virtual bool IsTreeNodeExcluded() { return false; }
    virtual bool HasAnimation() { return true; }
    // Its animation's bounding box at its position and orientation overlaps the box.
    virtual bool OverlapsBox(const Kelto_OBB& xBox) = 0;
    virtual Kelto_Vector_3 GetPickupPosition() = 0;
    virtual u32 GetLocalPickupSound() { return 0; }
    virtual u32 GetRemotePickupSound() { return 0; }
};

class Talmor_ClientActor_PickupVisitor
{
public:
    virtual ~Talmor_ClientActor_PickupVisitor() {}
    virtual void Consider(Talmor_ClientActor_Pickup& rxPickup) = 0;
};

class Talmor_ClientActor_FrameServices
{
public:
    virtual ~Talmor_ClientActor_FrameServices() {}

    // Body rig and animation handler. Every client actor's own services ask its animation handler, whose rig
    // lives from the handler's initialisation to its shutdown, on every machine; a rig set here answers
    // first. Without either the calls answer as "no rig".
    void SetBodyRig(Talmor_Animation_BodyRig* pxRig) { m_pxBodyRig = pxRig; }
    void SetAnimationHandler(Talmor_Vertebrate_AnimationHandler* pxHandler) { m_pxAnimationHandler = pxHandler; }
    Talmor_Vertebrate_AnimationHandler* GetAnimationHandler() const { return m_pxAnimationHandler; }
    Talmor_Animation_BodyRig* GetBodyRig() const;
    virtual bool HasBodyRig() { return GetBodyRig() != nullptr; }
    // A body placed anew aims where it now faces (from its old aim the body would swing back).
    virtual void SetRigFacing(const Kelto_Vector_3& xForward);
    virtual void TurnRig(f32 fAngle);
    // The rig's aim, which it keeps while it exists: read, set with a blend time (-1: the rig's default) or at
    // once. The direction given is never NaN.
    virtual void GetRigAimDirection(Kelto_Vector_3& rxDirection);
    virtual void SetRigAimDirection(const Kelto_Vector_3& xDirection, f32 fBlendTime);
    virtual void SetRigAimDirectionAtOnce(const Kelto_Vector_3& xDirection);
    // The widest twist between aim and body, in radians: the rig's yaw range, past which its aim pose has no
    // further reach; pi without a rig.
    virtual f32 GetRigMaxTwist();
    virtual bool IsRigPlayingTurnAnimation();
    // The half-range of the rig's aim pitch (radians) and its current aim blend, 0 (up) to 1 (down).
    virtual f32 GetRigAimPitchRange();
    virtual f32 GetRigAimBlend();
    virtual void LeaveRigTurretPose();
    // Any of the three flinch blends is present.
    virtual bool IsPlayingFlinch();
    virtual bool HasFidgetHandler();
    virtual void PlayBespokeAnim(u32 uAnimationHash);
    virtual bool HasAnimationHandler() { return m_pxAnimationHandler != nullptr; }
    virtual void UpdateAnimationHandler(bool /*bLinked*/) {}
    // The body was placed anew: the handler forgets the heading it turned from.
    virtual void ResetPoseState();
    // The rig's blend factor toward zero for a stored ragdoll impulse.
    virtual f32 GetRigBlendFactor() { return 0.0f; }
    // The swept bounds of the skin's bones (bones 1 to the last) moved by xMotion meet the world, ignoring the
    // rigid body iIgnoreHandle; false when the rig has no bone bounds.
    virtual bool HasBoneBounds() { return false; }
    virtual bool IsSweptBodyBlocked(const Kelto_Vector_3& /*xMotion*/, u32 /*uPolygonFlags*/, s32 /*iIgnoreHandle*/)
    {
        return false;
    }

    // The local player's input handler. The calls go to the handler set here (the local player's, while he
    // controls the actor); without one they answer as "no input".
    void SetInputHandler(Talmor_Actor_InputHandler* pxHandler) { m_pxInputHandler = pxHandler; }
    Talmor_Actor_InputHandler* GetInputHandler() const { return m_pxInputHandler; }
    virtual bool HasInputHandler() { return m_pxInputHandler != nullptr; }
    virtual void SetControlEnabled(u32 uControl, bool bEnabled);
    virtual void LockCamera(u32 uTargetGuid, f32 fCone);
    virtual void LockZoom(u32 uTargetGuid, f32 fCone);
    virtual void ClearLocks();
    virtual void RequestScope(bool /*bIn*/) {}
    virtual f32 GetControl(u32 uControl);
    virtual bool IsControlPromptEnabled(u32 /*uControl*/) { return true; }
    // The aiming type: 1 none, 2 sights, 3 scope, 4 binoculars, 5 an item; 0 without a handler.
    virtual u32 GetAimingMode();
    virtual u32 GetInputStateFlags();
    virtual void ResetInput();

    // The HUD.
    virtual bool HasHUD() { return false; }
    virtual void UpdateHUD() {}
    virtual void ShowPrompt(u32 /*uPrompt*/, u32 /*uCount*/, u32 /*uBlueprintHash*/) {}
    // The last item prompt (58 to 62) in the prompt list; 0 when none.
    virtual u32 GetLastItemPrompt() { return 0; }
    virtual void RefreshInventoryDisplay() {}
    virtual void SetLowHealth(bool /*bLow*/) {}
    virtual void ShowNearMiss(const Kelto_Vector_3& /*xFrom*/) {}

    // Move tests. The calls go to the move-tests handler set here (the local player's actor's); without one
    // they answer as "absent".
    void SetMoveTestsHandler(Talmor_Actor_MoveTestsHandler* pxHandler) { m_pxMoveTests = pxHandler; }
    Talmor_Actor_MoveTestsHandler* GetMoveTestsHandler() const { return m_pxMoveTests; }
    virtual bool HasMoveTests() { return m_pxMoveTests != nullptr; }
    virtual void UpdateMoveTests();
    // Something to rest on in front, as the idle tests found it.
    virtual bool GetMoveTestsInputFlag();
    // A move was started (the frame after, the actor clears the mark instead of scanning).
    virtual bool IsMoveTestRequestPending();
    virtual void ClearMoveTestRequest();
    virtual void RunIdleMoveTests();
    virtual void PrepareIncapacitatedTransition();
    // Their test with 0: standing up from incapacitation is allowed.
    virtual bool CanStandFromIncapacitation();
    // Requests test 32 (search a body) or 33 (use a crate) in a direction; bCarryOut: at once.
    virtual void RequestMoveTest(u32 uTest, const Kelto_Vector_3& xDirection, bool bCarryOut);

    // Camera shakes.
    virtual s32 StartCameraShake(u32 /*uShakeHash*/) { return -1; }
    virtual void StopCameraShake(s32 /*iHandle*/) {}

    // Client pickups and the engine's pickup tree; the camera's yaw; the actor's player-info state value.
    virtual Talmor_ClientActor_Pickup* FindPickup(u32 /*uGuid*/) { return nullptr; }
    virtual void QueryPickupTree(const Kelto_OBB& /*xBox*/, Talmor_ClientActor_PickupVisitor& /*rxVisitor*/) {}
    virtual bool GetCameraYaw(f32& /*rfYaw*/) { return false; }
    virtual u32 GetPlayerInfoState() { return 0; }
    // The current ranged weapon started its usage 1 by itself.
    virtual bool IsWeaponSelfUsing() { return false; }

private:
    Talmor_Animation_BodyRig* m_pxBodyRig = nullptr;
    Talmor_Vertebrate_AnimationHandler* m_pxAnimationHandler = nullptr;
    Talmor_Actor_InputHandler* m_pxInputHandler = nullptr;
    Talmor_Actor_MoveTestsHandler* m_pxMoveTests = nullptr;
};

#endif
