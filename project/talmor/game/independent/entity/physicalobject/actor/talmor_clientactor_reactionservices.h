#ifndef TALMOR_CLIENTACTOR_REACTIONSERVICES_H
#define TALMOR_CLIENTACTOR_REACTIONSERVICES_H

// What the client actor's ragdolls, falls, hit reactions and vocals ask of systems that
// other parts of the game provide: the actor's animation handler (with the animation it
// drives), the audio output and the client vehicles. Each is a narrow interface; while
// none is installed an actor has no handler, makes no sound and rides in no vehicle.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;
class Kelto_Message;
class Kelto_Quat;

// The blueprints the handler's current anim state names.
struct Talmor_ClientActor_AnimStateData
{
    u32 m_uAnimSetHash = 0;
    u32 m_uAlternativeAnimSetHash = 0;
    // The anim-state blueprint (its ragdoll impulse scale among others); 0 when none.
    u32 m_uAnimStateBlueprintHash = 0;
    f32 m_fSpeed = 1.0f;
};

// The actor's animation handler and the animation it drives.
class Talmor_ClientActor_AnimationHandler
{
public:
    virtual ~Talmor_ClientActor_AnimationHandler() {}

    // Ragdoll.
    virtual bool IsRagdoll() = 0;
    // Builds the ragdoll from the skeleton at the placement, at rest; false when none could be made.
    virtual bool MakeRagdoll(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    // The ragdoll wrapper's ID, -1 while there is none.
    virtual s32 GetRagdollID() = 0;
    virtual void SetNotRagdoll() = 0;
    // True while the ragdoll pool holds the actor's ragdoll (moves that end on a ragdoll ask this).
    virtual bool IsRagdollActive() = 0;
    // The ragdoll body's active flag: set once the body follows the animation again (a settled body).
    virtual bool IsRagdollBodyActive() = 0;
    virtual void SetRagdollActive(bool bActive) = 0;
    // Starts the recovery animation from the ragdoll's pose; false when it could not start.
    virtual bool StartRecoveryAnimation(u32 uAnimationHash, const Kelto_Vector_3& xPosition,
                                       const Kelto_Matrix_3x3& xOrientation, const void* pxPose) = 0;

    // The animation.
    virtual bool HasAnimation() = 0;
    // The controller group the handler plays the actor's own animations in (the body rig's turns join it);
    // 0 while it has none.
    virtual u32 GetAnimationGroupHash() { return 0; }
    // The OR of the flags of the animation's active controllers.
    virtual u32 GetControllerFlags() = 0;
    // The handler's own animation-event flags.
    virtual u32 GetEventFlags() = 0;
    virtual void ClearRootGroupTween() = 0;
    // The root motion of this frame, and the root's delta rotation (false: none).
    virtual bool GetRootMotion(Kelto_Vector_3& rxMotion) = 0;
    virtual bool GetRootDeltaRotation(Kelto_Quat& rxRotation) = 0;
    // The root's turn rate this frame about an axis, in radians per second (false: none).
    virtual bool GetRootRotation(Kelto_Vector_3& /*rxAxis*/, f32& /*rfRate*/) { return false; }
    // Skin slots of the animation (2 is the temporary slot).
    virtual bool IsSkinSlotUsed(u32 uSlot) = 0;
    virtual void SetSkin(u32 uSlot, u32 uSkinHash) = 0;
    virtual void ClearSkin(u32 uSlot) = 0;
    virtual void ResetTextureAnimation() = 0;
    virtual void CreateDeadPoseAnimation(u32 uAnimationHash) = 0;

    // Anim states: the current state index, and the data of the current state (false: none).
    virtual u32 GetStateIndex() = 0;
    virtual bool GetAnimStateData(Talmor_ClientActor_AnimStateData& rxData) = 0;

    // Reactions.
    virtual void PlayDeathPair(u32 uFirst, u32 uSecond) = 0;
    // Whether a flinch plays.
    virtual bool PlayFlinch(s32 iHitPart, f32 fWeight, const Kelto_Vector_3& xDirection, bool bStrong, bool bDying,
                            bool bBlend) = 0;
    virtual void StartDeathAnimation(u32 uAnimationHash) = 0;
    virtual void PlayVehicleHitReaction(u32 uFirst, u32 uSecond) = 0;
    // The hit flag and the animation's hit blend for a body part.
    virtual void StartHitBlend(s32 iHitPart, f32 fWeight) = 0;
    virtual void SetFirstSkinHitWeight(f32 fWeight) = 0;
};

// The audio output as the actor uses it: sound events on the actor and mixer presets.
class Talmor_ClientActor_Sounds
{
public:
    virtual ~Talmor_ClientActor_Sounds() {}
    // A handle, -1 when the event could not start.
    virtual s32 StartEvent(u32 uEventHash, u32 uActorGuid) = 0;
    virtual bool IsPlaying(s32 iHandle) = 0;
    virtual void SetPosition(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
    // Stopped with the event's own fade-out.
    virtual void Stop(s32 iHandle) = 0;
    virtual void Release(s32 iHandle) = 0;
    virtual void QueueMixerPreset(u32 uPresetHash) = 0;
    virtual void UnqueueMixerPreset(u32 uPresetHash) = 0;
};

// A client vehicle an actor rides in.
class Talmor_ClientActor_Vehicle
{
public:
    virtual ~Talmor_ClientActor_Vehicle() {}
    virtual u16 GetClassification() = 0;
    virtual const Kelto_Blueprint* GetBlueprint() = 0;
    // The hit-reaction set the vehicle gives this passenger.
    virtual u32 GetPassengerReactionHash(u32 uActorGuid) = 0;
    virtual bool HandleMessage(Kelto_Message* pxMessage) = 0;
};

#endif
