#ifndef KELTO_CONTAINER_BRAINOWNER_H
#define KELTO_CONTAINER_BRAINOWNER_H

// How an AI brain sees the server container entity it drives: identity, placement (every move
// is a teleport), the initial velocities of a container made at run time and its external
// control as the physics mode. A container has no animation, sounds or collision settings of
// its own: those slots answer neutral values. The entity creates it with its brain and owns it.

#include "project/vesk/core/vesk_brainowner.h"

class Kelto_ServerEntity_Container;

class Kelto_Container_BrainOwner : public Vesk_BrainOwner
{
public:
    // The physics modes the brain sets: externally controlled, or left to the container.
    static const s32 iCONTROL_EXTERNAL = 3;
    static const s32 iCONTROL_CONTAINER = 4;

    explicit Kelto_Container_BrainOwner(Kelto_ServerEntity_Container* pxEntity);
    ~Kelto_Container_BrainOwner() override {}

    void GetGUID(u32& ruGuid) override;
    void ShouldUpdate(bool& rbUpdate) override;
    void GetBlueprintHashes(u32& ruTypeHash, u32& ruBlueprintHash) override;
    void GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash) override;
    bool MoveTo(const Kelto_Vector_3& xTarget, bool bForce) override;
    void GetDesiredVelocity(Kelto_Vector_3& rxVelocity) override;
    void SetDesiredDirection(const Kelto_Vector_3&) override {}
    void SetDesiredDirectionTowards(const Kelto_Vector_3&) override {}
    void GetVelocity(Kelto_Vector_3& rxVelocity) override;
    void SetLinearVelocity(const Kelto_Vector_3& xVelocity) override;
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients) override;
    void GetAnimSequenceContext(Kelto_AnimSequenceContext&) override {}
    bool GetRootMotion(Kelto_Vector_3& rxMotion) override;
    bool GetRootMotionValue(Kelto_Vector_3& rxVector, f32& rfValue) override;
    bool GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation) override;
    void GetPhysicsType(s32& riType) override;
    void SetPhysicsType(s32 iType) override;
    void SetInBroadphase(bool) override {}
    bool GetLocalBounds(Kelto_Bounding_Box& rxBox) override;
    bool GetPhysicsInfo(s32& riProxyKind, s32& riHandle) override;
    void PlayDialogueEvent(u32) override {}
    bool IsDialoguePlaying(u32) override { return false; }
    void PlaySoundEvent(u32) override {}
    bool IsSoundEventPlaying(u32) override { return false; }
    void GetDebugName(Kelto_String& rsName) override;

    Kelto_ServerEntity_Container* GetEntity() const { return m_pxEntity; }

private:
    Kelto_ServerEntity_Container* m_pxEntity;
};

#endif
