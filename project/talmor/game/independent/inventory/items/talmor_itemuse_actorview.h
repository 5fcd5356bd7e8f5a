#ifndef TALMOR_ITEMUSE_ACTORVIEW_H
#define TALMOR_ITEMUSE_ACTORVIEW_H

// What the thrown, placed and health items read of and ask of their owner's
// client actor on this machine, by the owner's GUID: its stance and moves, its
// aim, its body animations (throw and laying controllers and their events),
// the placement probes of its move tests, and the sweeps of a thrown body
// through the world. The default view answers from the client actor where the
// actor already offers the answer, reads the body's animations through the
// weapons' animation view, and answers as an owner without a body elsewhere:
// no throw or laying animation starts, so every throw event fires at once, and
// no ground takes a trap.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;

class Talmor_ItemUse_ActorView
{
public:
    virtual ~Talmor_ItemUse_ActorView() {}

    // The view every item reads; null puts back the default one.
    static void Set(Talmor_ItemUse_ActorView* pxView);
    static Talmor_ItemUse_ActorView& Get();

    // The actor.
    virtual bool HasActor(u32 uGuid);
    virtual bool IsLocalPlayerActor(u32 uGuid);
    // 0: none (standing free); cover and the like otherwise.
    virtual u32 GetMovementState(u32 uGuid);
    virtual bool IsEmergingFromCover(u32 uGuid);
    virtual bool IsPlayingCoverEmergeMove(u32 uGuid);
    virtual bool IsInCover(u32 uGuid);
    virtual bool IsInCoverSide1(u32 uGuid);
    virtual bool IsCrouching(u32 uGuid);
    virtual bool IsProne(u32 uGuid);
    virtual bool IsIncapacitated(u32 uGuid);
    virtual bool IsDead(u32 uGuid);
    virtual s32 GetMoveSpeedLevel(u32 uGuid);
    virtual Kelto_Vector_3 GetAimDirection(u32 uGuid);
    virtual Kelto_Vector_3 GetViewDirection(u32 uGuid);
    virtual void GetTransform(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);
    // False when the health is not known; a pack is then not usable.
    virtual bool GetHealth(u32 uGuid, f32& rfHealth, f32& rfMaxHealth);
    virtual void StowWeapon(u32 uGuid);
    virtual void DrawWeapon(u32 uGuid, bool bInstant);
    virtual void SetAimDirectionRequest(u32 uGuid, u32 uRequester, s32 iMode);
    virtual void SetAimLock(u32 uGuid, bool bLocked);
    virtual bool IsCoverThrowPending(u32 uGuid);
    virtual void SetCoverThrowPending(u32 uGuid, bool bPending);
    // The move-test handler's box test in front of the actor; false without a handler.
    virtual bool HasRoomToThrow(u32 uGuid);

    // The body animations.
    virtual bool HasAnimationHandler(u32 uGuid);
    // Render flag bit 0 of the body's animation and of every animation its attachments carry.
    virtual void SetBodyRenderFlag(u32 uGuid, bool bOn);
    // The animation a key of the blueprint names for the actor's present animation type; the
    // out value takes the additive one (".Delta"); 0 when none.
    virtual u32 ResolveAnimation(u32 uGuid, const Kelto_Blueprint* pxBlueprint, u32 uKey, u32& ruAdditive);
    // Plays in the throwing group; false when no controller resulted.
    virtual bool PlayThrowAnimation(u32 uGuid, u32 uAnimation, u32 uAdditive, u32 uFlags, f32 fBlendIn, f32 fBlendOut,
                                    u32& ruPrimary, u32& ruSecondary);
    // Creates on the animation handler with a new tween; the controller hash, 0 when none.
    virtual u32 CreateLayingAnimation(u32 uGuid, u32 uAnimation, u32 uFlags, u32 uPriority, f32 fTweenIn, f32 fTweenOut);
    virtual bool HasController(u32 uGuid, u32 uController);
    // The controller exists and has not finished.
    virtual bool IsControllerPlaying(u32 uGuid, u32 uController);
    // False when the controller cannot be found.
    virtual bool GetEventFlagsCrossed(u32 uGuid, u32 uController, u32& ruFlags);
    // Controller flag 2, then finished.
    virtual void FinishController(u32 uGuid, u32 uController);
    // Held at its present play position with a new tween.
    virtual void HoldController(u32 uGuid, u32 uController, f32 fTweenIn, f32 fTweenOut);
    virtual bool ControllerHasEvent(u32 uGuid, u32 uController, u32 uEventFlag);
    // How long ago the first playing controller with the event crossed it (parametric timer minus
    // the event's position, times the length); false when no controller carries it.
    virtual bool GetTimeSinceEvent(u32 uGuid, u32 uEventFlag, f32& rfSeconds);
    virtual bool GetNodeTransform(u32 uGuid, u32 uMarker, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);
    // Where the marker will be when the animation of the owner's controller reaches the first of
    // the event bits; false when the controller, the event or the marker is missing.
    virtual bool GetMarkerAtEvent(u32 uGuid, u32 uController, u32 uEventBits, u32 uMarker, Kelto_Vector_3& rxPosition,
                                  Kelto_Quat& rxOrientation);

    // The move tests' probes.
    // Fills the placement only when the ground in front of the actor takes a trap of the kind.
    virtual bool TestTrapPlacement(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation, s32 iKind,
                                   f32 fProbe, f32 fForward);
    // A vertical probe from the start down the span: the distance of the hit and the ground normal.
    virtual bool ProbeGround(u32 uGuid, const Kelto_Vector_3& xStart, f32 fSpan, f32& rfDistance, Kelto_Vector_3& rxNormal);
    // The static world along a line ignoring the owner: where it is met and its material; false without a hit.
    virtual bool ProbeGroundMaterial(u32 uGuid, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                                     f32 fLength, Kelto_Vector_3& rxHit, u32& ruMaterial);
    // The collision effect of a surface there, when its material's response links to one.
    virtual void StartGroundEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                                   u32 uMaterial, u32 uGuid);
    // A line of sight of the world and the entities, ignoring the owner.
    virtual bool IsLineClear(u32 uGuid, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength);

    // A thrown body's box (half extents) swept along a movement through the level: the movement
    // achieved; true on a hit.
    virtual bool Sweep(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xMovement, const Kelto_Vector_3& xHalfExtents,
                       s32 iKind, Kelto_Vector_3& rxAchieved);
};

#endif
