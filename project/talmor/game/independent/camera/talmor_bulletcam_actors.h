#ifndef TALMOR_BULLETCAM_ACTORS_H
#define TALMOR_BULLETCAM_ACTORS_H

// What the bullet-camera phases ask of the firer and the victims: whether they exist, where their
// named nodes are, how they stand and face, and their animation held for the camera. The game's
// answers come from the client entities; tests give their own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Talmor_ClientPhysicalObject_Hit;
class Talmor_Vertebrate_AnimationState;

class Talmor_BulletCam_Actors
{
public:
    virtual ~Talmor_BulletCam_Actors() = default;
    // A client actor of the GUID.
    virtual bool IsActor(u32 uGuid) = 0;
    // A client physical object of the GUID that is not marked for destruction.
    virtual bool IsPhysicalObject(u32 uGuid) = 0;
    // The world transform of the entity's named node; false when the entity or the node is missing.
    virtual bool GetNodeTransform(u32 uGuid, u32 uNode, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) = 0;
    virtual bool IsProne(u32 uGuid) = 0;
    // The actor's facing; false without the actor.
    virtual bool GetFacingDirection(u32 uGuid, Kelto_Vector_3& rxDirection) = 0;
    // Plays the actor's animation on by the time, with its sounds.
    virtual void AdvanceAnimation(u32 uGuid, f32 fTime) = 0;
    // Hands the actor back to its own update.
    virtual void ReleaseFromBulletCamera(u32 uGuid) = 0;
    // Holds a client actor (bFlag stops its move; a firer is held where it stands), else a client vehicle
    // (bFlag: the victim's), at pxPosition (where it is when null) in its own orientation. The placement
    // held in rxPosition and rxOrientation; false when there is neither.
    virtual bool EnterBulletCam(u32 uGuid, const Kelto_Vector_3* pxPosition, bool bFlag, bool bFirer,
                                Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) = 0;
    // Lets a held client actor (its held reaction played first) or client vehicle go.
    virtual void ExitBulletCam(u32 uGuid) = 0;
    // The client actor's reaction to a hit the camera shows: now, or held for later.
    virtual void ApplyBulletCamHit(u32 uGuid, const Talmor_ClientPhysicalObject_Hit& xHit, bool bHoldForLater) = 0;
    virtual void PlayHeldHitReaction(u32 uGuid) = 0;
    // A victim that is a client container, and no client physical object, gives the side the camera
    // looks at it from where the bullet hit it; false for any other.
    virtual bool GetContainerAwayDirection(u32 uGuid, const Kelto_Vector_3& xHit, Kelto_Vector_3& rxAway) = 0;
    // The pose the client actor's animation handler shows; false for an actor without a handler.
    virtual bool CaptureVictimPose(u32 uGuid, Talmor_Vertebrate_AnimationState& rxPose) = 0;
    // The client actor's animation handler takes the pose and holds it.
    virtual void ApplyVictimPose(u32 uGuid, const Talmor_Vertebrate_AnimationState& xPose) = 0;
    // The client actor's current weapon, when it is a ranged weapon, shows the effect as the shot leaves it.
    virtual void PlayWeaponEffect(u32 uGuid, u32 uEffect) = 0;

    // The game's entities unless a test set its own.
    static Talmor_BulletCam_Actors& Get();
    static void Set(Talmor_BulletCam_Actors* pxActors);
};

#endif
