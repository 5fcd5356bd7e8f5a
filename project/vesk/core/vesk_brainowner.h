/*
 * Declares the calls a brain can make on its entity, from identity and movement to animation,
 * physics and sound. The class holds no data, so what a getter answers depends on the adapter
 * behind it. Queries such as GetGUID and GetPosition return void and write through reference
 * parameters; they cannot report failure, so a caller that needs a default must set the variable
 * first.
 */
#ifndef VESK_BRAINOWNER_H
#define VESK_BRAINOWNER_H

// How a brain reaches the entity it drives, without knowing its class: the
// entity side implements this (the physical-object adapter, the game's actor
// and container adapters) and the brain keeps a pointer to it.

#include "kelto/independent/core/kelto_types.h"

// Declarations are enough because these types appear here only as reference parameters; an
// implementation needs the full headers where it uses their contents.
class Kelto_AnimSequenceContext;
class Kelto_Bounding_Box;
class Kelto_Matrix_3x3;
class Kelto_Quat;
class Kelto_String;
class Kelto_Vector_3;

class Vesk_BrainOwner
{
public:
    // Virtual so that deleting an adapter through this type runs the adapter's own destructor.
    virtual ~Vesk_BrainOwner() {}

    virtual void GetGUID(u32& ruGuid) = 0;
    virtual void ShouldUpdate(bool& rbUpdate) = 0;
    virtual void GetBlueprintHashes(u32& ruTypeHash, u32& ruBlueprintHash) = 0;
    virtual void GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash) = 0;
    virtual bool MoveTo(const Kelto_Vector_3& xTarget, bool bForce) = 0;
    virtual void GetDesiredVelocity(Kelto_Vector_3& rxVelocity) = 0;
    virtual void SetDesiredDirection(const Kelto_Vector_3& xDirection) = 0;
    virtual void SetDesiredDirectionTowards(const Kelto_Vector_3& xPoint) = 0;
    virtual void GetVelocity(Kelto_Vector_3& rxVelocity) = 0;
    virtual void SetLinearVelocity(const Kelto_Vector_3& xVelocity) = 0;
    virtual void GetOrientation(Kelto_Matrix_3x3& rxOrientation) = 0;
    virtual void SetOrientation(const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients) = 0;
    virtual void GetAnimSequenceContext(Kelto_AnimSequenceContext& rxContext) = 0;
    virtual bool GetRootMotion(Kelto_Vector_3& rxMotion) = 0;
    virtual bool GetRootMotionValue(Kelto_Vector_3& rxVector, f32& rfValue) = 0;
    virtual bool GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation) = 0;
    // This getter and setter pair and the next have bodies, so an adapter without these switches
    // can leave them out; the getter then answers false even after the setter was given true.
    virtual bool GetCollideWithEnvironment() { return false; }
    virtual void SetCollideWithEnvironment(bool) {}
    virtual bool GetUseContactSolver() { return false; }
    virtual void SetUseContactSolver(bool) {}
    virtual void GetPhysicsType(s32& riType) = 0;
    virtual void SetPhysicsType(s32 iType) = 0;
    virtual void SetInBroadphase(bool bIn) = 0;
    virtual bool GetLocalBounds(Kelto_Bounding_Box& rxBox) = 0;
    virtual bool GetPhysicsInfo(s32& riProxyKind, s32& riHandle) = 0;
    virtual void PlayDialogueEvent(u32 uHash) = 0;
    virtual bool IsDialoguePlaying(u32 uLineHash) = 0;
    virtual void PlaySoundEvent(u32 uHash) = 0;
    virtual bool IsSoundEventPlaying(u32 uEventHash) = 0;
    virtual void GetDebugName(Kelto_String& rsName) = 0;
};

#endif
