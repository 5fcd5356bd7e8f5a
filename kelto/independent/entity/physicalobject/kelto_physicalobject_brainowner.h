/*
 * Declares a pair of adapters that join a server physical object and a framework brain without
 * either using the other's interface directly. The first implements the brain's owner interface on
 * top of the object, and the second implements the object's brain interface on top of the brain.
 * The first borrows the object it serves, while the second owns its brain.
 */
#ifndef KELTO_PHYSICALOBJECT_BRAINOWNER_H
#define KELTO_PHYSICALOBJECT_BRAINOWNER_H

// How an AI brain sees the server physical object it controls: identity,
// whether to tick, placement, movement, physics settings, and the client
// copy's animation, dialogue and sound. Game actors derive their own adapter
// from this one.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/vesk/core/vesk_brainowner.h"

class Kelto_Bounding_Box;
class Kelto_ClientEntity_PhysicalObject;
class Kelto_Entity_Server;
class Kelto_ServerEntity_PhysicalObject;

class Vesk_Brain;

class Kelto_PhysicalObject_BrainOwner : public Vesk_BrainOwner
{
public:
    // The object is borrowed, not owned, and must outlive the adapter.
    explicit Kelto_PhysicalObject_BrainOwner(Kelto_ServerEntity_PhysicalObject* pxObject);
    ~Kelto_PhysicalObject_BrainOwner() override {}

    void GetGUID(u32& ruGuid) override;
    void ShouldUpdate(bool& rbUpdate) override;
    void GetBlueprintHashes(u32& ruTypeHash, u32& ruBlueprintHash) override;
    void GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash) override;
    bool MoveTo(const Kelto_Vector_3& xTarget, bool bForce) override;
    // A plain physical object has no steering of its own: the desired velocity reads as zero and
    // desired directions are ignored. Derived adapters can override these three to give them an
    // effect.
    void GetDesiredVelocity(Kelto_Vector_3& rxVelocity) override { rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    void SetDesiredDirection(const Kelto_Vector_3&) override {}
    void SetDesiredDirectionTowards(const Kelto_Vector_3&) override {}
    void GetVelocity(Kelto_Vector_3& rxVelocity) override;
    void SetLinearVelocity(const Kelto_Vector_3& xVelocity) override;
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients) override;
    bool GetCollideWithEnvironment() override;
    void SetCollideWithEnvironment(bool bCollide) override;
    bool GetUseContactSolver() override;
    void SetUseContactSolver(bool bUse) override;
    void GetPhysicsType(s32& riType) override;
    void SetPhysicsType(s32 iType) override;
    void SetInBroadphase(bool bIn) override;
    bool GetLocalBounds(Kelto_Bounding_Box& rxBox) override;
    bool GetPhysicsInfo(s32& riProxyKind, s32& riHandle) override;
    void PlayDialogueEvent(u32 uHash) override;
    bool IsDialoguePlaying(u32 uLineHash) override;
    void PlaySoundEvent(u32 uHash) override;
    bool IsSoundEventPlaying(u32 uEventHash) override;
    void GetDebugName(Kelto_String& rsName) override;
    // Virtual, so a derived adapter can change how the client copy is found; the animation,
    // dialogue and sound queries and ShouldUpdate all go through it. Returns null when there is no
    // copy.
    virtual Kelto_ClientEntity_PhysicalObject* RefreshClientObject();
    void GetAnimSequenceContext(Kelto_AnimSequenceContext& rxContext) override;
    bool GetRootMotion(Kelto_Vector_3& rxMotion) override;
    bool GetRootMotionValue(Kelto_Vector_3& rxVector, f32& rfValue) override;
    bool GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation) override;

protected:
    // The same object as m_pxPhysicalObject, held as its server entity base.
    Kelto_Entity_Server* m_pxEntity;
    // Result of the latest RefreshClientObject call, null before the first. It can be out of date,
    // so refresh before using it.
    Kelto_ClientEntity_PhysicalObject* m_pxClientObject;
    u32 m_uFrameStamp;
    Kelto_ServerEntity_PhysicalObject* m_pxPhysicalObject;
};

// The physical object's view of a framework brain: it owns the brain, turns
// the object's activation and pause requests into the brain's messages and
// shuts the brain down before deleting it.
class Kelto_PhysicalObject_VeskBrain : public Kelto_PhysicalObject_Brain
{
public:
    // Takes ownership of the brain, which the caller must not delete afterwards.
    explicit Kelto_PhysicalObject_VeskBrain(Vesk_Brain* pxBrain) : m_pxBrain(pxBrain) {}
    // Defined in the source file, which includes the brain's header, because deleting the brain
    // properly needs its complete type.
    ~Kelto_PhysicalObject_VeskBrain() override;
    // Copying is disabled because two copies would each delete the same brain.
    Kelto_PhysicalObject_VeskBrain(const Kelto_PhysicalObject_VeskBrain&) = delete;
    Kelto_PhysicalObject_VeskBrain& operator=(const Kelto_PhysicalObject_VeskBrain&) = delete;

    void Initialise() override;
    void Shutdown() override;
    void PostLoadInitialise() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void PostMessage(Kelto_Message* pxMessage) override;
    // Activation and deactivation share one path and differ only in the message type that is sent.
    void Activate() override { SendActivation(true); }
    void Deactivate() override { SendActivation(false); }
    void SetPaused(bool bPaused) override;
    bool IsActive() const override;
    bool CanReadSavedState() const override;
    bool WasSavedStateReadWhole() const override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void RenderDebugInfo() override;

    // Lends the brain without giving it up; the pointer is valid only as long as this adapter.
    Vesk_Brain* GetVeskBrain() const { return m_pxBrain; }

private:
    void SendActivation(bool bActive);

    // Owned, and set only at construction. Null is accepted by the destructor and the saved-state
    // functions, but the other forwarding calls need a brain.
    Vesk_Brain* m_pxBrain;
};

#endif
