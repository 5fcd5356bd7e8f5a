#ifndef KELTO_PHYSICALOBJECT_BRAINOWNER_H
#define KELTO_PHYSICALOBJECT_BRAINOWNER_H

// How an AI brain sees the server physical object it controls: identity,
// whether to tick, placement, movement, physics settings, and the client
// copy's animation, dialogue and sound. Game actors derive their own adapter
// from this one.
//
// Waiting for the AI framework: Vesk_BrainOwner becomes the base of this class.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Bounding_Box;
class Kelto_ClientEntity_PhysicalObject;
class Kelto_Entity_Server;
class Kelto_ServerEntity_PhysicalObject;

class Kelto_PhysicalObject_BrainOwner
{
public:
    explicit Kelto_PhysicalObject_BrainOwner(Kelto_ServerEntity_PhysicalObject* pxObject);
    virtual ~Kelto_PhysicalObject_BrainOwner() {}

    virtual void GetGUID(u32& ruGuid);
    virtual void ShouldUpdate(bool& rbUpdate);
    virtual void GetBlueprintHashes(u32& ruTypeHash, u32& ruBlueprintHash);
    virtual void GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash);
    virtual bool MoveTo(const Kelto_Vector_3& xTarget, bool bForce);
    virtual void GetDesiredVelocity(Kelto_Vector_3& rxVelocity) { rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    virtual void SetDesiredDirection(const Kelto_Vector_3&) {}
    virtual void SetDesiredDirectionTowards(const Kelto_Vector_3&) {}
    virtual void GetVelocity(Kelto_Vector_3& rxVelocity);
    virtual void SetLinearVelocity(const Kelto_Vector_3& xVelocity);
    virtual void GetOrientation(Kelto_Matrix_3x3& rxOrientation);
    virtual void SetOrientation(const Kelto_Matrix_3x3& xOrientation);
    virtual void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients);
    virtual bool GetCollideWithEnvironment();
    virtual void SetCollideWithEnvironment(bool bCollide);
    virtual bool GetUseContactSolver();
    virtual void SetUseContactSolver(bool bUse);
    virtual void GetPhysicsType(s32& riType);
    virtual void SetPhysicsType(s32 iType);
    virtual void SetInBroadphase(bool bIn);
    virtual bool GetLocalBounds(Kelto_Bounding_Box& rxBox);
    virtual bool GetPhysicsInfo(s32& riProxyKind, s32& riHandle);
    virtual void PlayDialogueEvent(u32 uHash);
    virtual bool IsDialoguePlaying(u32 uLineHash);
    virtual void PlaySoundEvent(u32 uHash);
    virtual bool IsSoundEventPlaying(u32 uEventHash);
    virtual void GetDebugName(Kelto_String& rsName);
    virtual Kelto_ClientEntity_PhysicalObject* RefreshClientObject();
    // Waiting for the animation: Kelto_Animation::GetRootMotion, Kelto_Animation::GetRootDeltaTransform and the
    // anim-sequence context of the client copy answer the root-motion slots.

protected:
    Kelto_Entity_Server* m_pxEntity;
    Kelto_ClientEntity_PhysicalObject* m_pxClientObject;
    u32 m_uFrameStamp;
    Kelto_ServerEntity_PhysicalObject* m_pxPhysicalObject;
};

#endif
