/*
 * Implements two adapters that face opposite ways: one answers a brain's questions and requests
 * from a server physical object, the other passes the object's calls on to the brain it owns.
 * Placement and velocity go straight to the server object, and physics settings go to its body,
 * which may be absent. Bone positions, root motion, and whether a line or sound is playing come
 * from the client copy, which is looked up by GUID on each request, so those answers fall back or
 * fail while no copy exists. Activation and pausing travel as messages posted directly to the
 * brain.
 */
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"

#include <cstdio>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
const f32 fSAME_PLACE_SQUARED = 1e-6f;

f32 DistanceSquared(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    const f32 x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}
} // namespace

// Both entity pointers refer to the same object, which must not be null because the methods use it
// untested. The frame stamp starts one behind the current frame, so it differs from the current
// number at construction; at frame 0 it wraps to 0xFFFFFFFF. The client copy is not looked up
// here, as it may not exist yet.
Kelto_PhysicalObject_BrainOwner::Kelto_PhysicalObject_BrainOwner(Kelto_ServerEntity_PhysicalObject* pxObject)
    : m_pxEntity(pxObject), m_pxClientObject(nullptr), m_uFrameStamp(Kelto_Timers::GetFrameNumber() - 1),
      m_pxPhysicalObject(pxObject)
{
}

void Kelto_PhysicalObject_BrainOwner::GetGUID(u32& ruGuid)
{
    ruGuid = m_pxPhysicalObject->GetGuid();
}

// Writes the flag on every path, so the caller's initial value does not matter. The destruction
// test comes first: an object marked for destruction stops ticking even while its client copy can
// still be found.
void Kelto_PhysicalObject_BrainOwner::ShouldUpdate(bool& rbUpdate)
{
    if (m_pxPhysicalObject->IsMarkedForDestruction())
        rbUpdate = false;
    else if (m_pxPhysicalObject->IsInClientUpdateLists())
        // A replicated object's brain waits until the client copy it reads from exists.
        rbUpdate = RefreshClientObject() != nullptr;
    else
        rbUpdate = true;
}

void Kelto_PhysicalObject_BrainOwner::GetBlueprintHashes(u32& ruTypeHash, u32& ruBlueprintHash)
{
    ruTypeHash = m_pxPhysicalObject->GetBlueprintTypeHash();
    ruBlueprintHash = m_pxPhysicalObject->GetBlueprintHash();
}

// Starts from the object's own position, so the output is valid whatever the marker search finds.
// A hash of 0 asks for the object itself and skips the client lookup.
void Kelto_PhysicalObject_BrainOwner::GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash)
{
    rxPosition = m_pxPhysicalObject->GetPosition();
    if (uMarkerHash == 0)
        return;
    // The bone of that name on the client copy's animation, where it is found.
    Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject();
    Kelto_Animation* pxAnimation = pxClient ? pxClient->GetAnimation() : nullptr;
    Kelto_Vector_3 xBone;
    // The bone goes into a temporary, and the output changes only on success. When an animation
    // exists but lacks the bone, the rest marker below is not tried and the object's position
    // stands.
    if (pxAnimation && pxAnimation->GetBoneTransformByHash(uMarkerHash, &xBone, nullptr, true))
    {
        rxPosition = xBone;
        return;
    }
    // A copy without an animation: the marker where the model's skin holds it at rest.
    Kelto_Vector_3 xModel;
    // The rest marker is in model space, so it is rotated by the server object's orientation and
    // then offset by its position. With an identity orientation, a marker at (1, 0, 0) on an
    // object at (10, 0, 5) gives (11, 0, 5).
    if (pxClient && !pxAnimation && pxClient->GetModelRestMarker(uMarkerHash, &xModel, nullptr))
        rxPosition = xModel * m_pxPhysicalObject->GetOrientation() + m_pxPhysicalObject->GetPosition();
}

// All or nothing: the object either lands exactly on the target and the result is true, or it
// stays where it was and the result is false. A shortened move is never applied.
bool Kelto_PhysicalObject_BrainOwner::MoveTo(const Kelto_Vector_3& xTarget, bool bForce)
{
    const Kelto_Vector_3 xCurrent = m_pxPhysicalObject->GetPosition();
    Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject();
    Kelto_CollisionObject* pxCollision = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    // The sweep needs a box and a real displacement, so an object without collision data, or one
    // already at the target, is simply placed. Forcing skips the query and therefore ignores any
    // body in the way.
    if (bForce || !pxCollision || DistanceSquared(xTarget, xCurrent) <= fSAME_PLACE_SQUARED)
    {
        m_pxPhysicalObject->SetPosition(xTarget);
        return true;
    }
    const Kelto_Vector_3 xDisplacement(xTarget.x - xCurrent.x, xTarget.y - xCurrent.y, xTarget.z - xCurrent.z);
    Kelto_Quat xOrientation;
    // The orientation passes through a quaternion to reach the matrix type that the query's
    // oriented box takes.
    xOrientation.FromMatrix(m_pxPhysicalObject->GetOrientation());
    Kelto_AMatrix3x3 xShapeOrientation;
    xOrientation.ToMatrix(xShapeOrientation);
    // Only bodies can refuse the move: the static level is left out of the query.
    Kelto_Physics_MovementQuery xQuery(Kelto_AVector3(xCurrent), Kelto_AVector3(xDisplacement),
                                       Kelto_OBB(pxCollision->GetBoundingBox(), xShapeOrientation), 0, 0xFFFF, true,
                                       true, true, true, false, false, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The object's own body lies at the start of the sweep and must not block it. This has to be
    // set before the result is constructed, since the result is built from the query.
    xQuery.SetIgnoreHandle(m_pxPhysicalObject->GetPhysicsObjectHandle());
    const Kelto_Physics_MovementQueryResult xResult(xQuery);
    // Compares the movement the query allowed with the one requested. If 2 units were asked for
    // along one axis and 1.5 allowed, the squared difference is 0.25, far above the tolerance, and
    // the move is refused.
    if (DistanceSquared(Kelto_Vector_3(xResult.m_xMovement), xDisplacement) > fSAME_PLACE_SQUARED)
        return false;
    m_pxPhysicalObject->SetPosition(xTarget);
    return true;
}

void Kelto_PhysicalObject_BrainOwner::GetVelocity(Kelto_Vector_3& rxVelocity)
{
    rxVelocity = m_pxPhysicalObject->GetVelocity();
}

void Kelto_PhysicalObject_BrainOwner::SetLinearVelocity(const Kelto_Vector_3& xVelocity)
{
    m_pxPhysicalObject->SetLinearVelocity(xVelocity);
}

void Kelto_PhysicalObject_BrainOwner::GetOrientation(Kelto_Matrix_3x3& rxOrientation)
{
    rxOrientation = m_pxPhysicalObject->GetOrientation();
}

void Kelto_PhysicalObject_BrainOwner::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    m_pxPhysicalObject->SetOrientation(xOrientation);
}

void Kelto_PhysicalObject_BrainOwner::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                               bool bTellClients)
{
    m_pxPhysicalObject->Teleport(xPosition, xOrientation, bTellClients);
}

// An object without a body reports false, and the setter below does nothing for it, so a value set
// before the body exists is not remembered. The contact solver pair follows the same rule.
bool Kelto_PhysicalObject_BrainOwner::GetCollideWithEnvironment()
{
    Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject();
    return pxBody && pxBody->GetCollideWithEnvironment();
}

void Kelto_PhysicalObject_BrainOwner::SetCollideWithEnvironment(bool bCollide)
{
    if (Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject())
        pxBody->SetCollideWithEnvironment(bCollide);
}

bool Kelto_PhysicalObject_BrainOwner::GetUseContactSolver()
{
    Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject();
    return pxBody && pxBody->GetUseContactSolver();
}

void Kelto_PhysicalObject_BrainOwner::SetUseContactSolver(bool bUse)
{
    if (Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject())
        pxBody->SetUseContactSolver(bUse);
}

// Without a body the result is NUM_KELTO_PHYSICS_OBJECT_TYPES, so callers must check for that
// value before treating it as a real type.
void Kelto_PhysicalObject_BrainOwner::GetPhysicsType(s32& riType)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject();
    riType = pxBody ? s32(pxBody->GetType()) : s32(NUM_KELTO_PHYSICS_OBJECT_TYPES);
}

void Kelto_PhysicalObject_BrainOwner::SetPhysicsType(s32 iType)
{
    if (Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject())
        pxBody->SetType(u32(iType));
}

// The body stores exclusion, the opposite of what is asked here, hence the negation. Both flags
// change together, so passing true clears both and passing false sets both.
void Kelto_PhysicalObject_BrainOwner::SetInBroadphase(bool bIn)
{
    if (Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject())
    {
        pxBody->SetExcludedFromBroadphaseC(!bIn);
        pxBody->SetExcludedFromBroadphaseB(!bIn);
    }
}

// The box is the collision data's own and does not include the object's orientation; MoveTo pairs
// the same box with the orientation separately. On false the output is left untouched.
bool Kelto_PhysicalObject_BrainOwner::GetLocalBounds(Kelto_Bounding_Box& rxBox)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject();
    if (!pxBody || !pxBody->GetCollisionProxyData())
        return false;
    rxBox = pxBody->GetCollisionProxyData()->GetBoundingBox();
    return true;
}

// Succeeds even without a body: the proxy kind is then 0, and the handle is whatever the object
// itself reports. The return value therefore does not tell whether a body exists.
bool Kelto_PhysicalObject_BrainOwner::GetPhysicsInfo(s32& riProxyKind, s32& riHandle)
{
    Kelto_Physics_Object* pxBody = m_pxPhysicalObject->GetPhysicsObject();
    riProxyKind = pxBody ? pxBody->GetCollisionProxy() : 0;
    riHandle = m_pxPhysicalObject->GetPhysicsObjectHandle();
    return true;
}

void Kelto_PhysicalObject_BrainOwner::PlayDialogueEvent(u32 uHash)
{
    m_pxPhysicalObject->PlayDialogueEvent(uHash, false);
}

// Playback is requested on the server object but observed on the client copy. False can therefore
// mean either that the line is not playing or that there is no copy to ask; sound events behave
// alike.
bool Kelto_PhysicalObject_BrainOwner::IsDialoguePlaying(u32 uLineHash)
{
    Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject();
    return pxClient && pxClient->IsDialoguePlaying(uLineHash);
}

void Kelto_PhysicalObject_BrainOwner::PlaySoundEvent(u32 uHash)
{
    m_pxPhysicalObject->PlaySoundEvent(uHash);
}

bool Kelto_PhysicalObject_BrainOwner::IsSoundEventPlaying(u32 uEventHash)
{
    Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject();
    return pxClient && pxClient->IsSoundEventPlaying(uEventHash);
}

void Kelto_PhysicalObject_BrainOwner::GetDebugName(Kelto_String& rsName)
{
    // A 32-bit GUID has at most ten decimal digits, as in 4294967295, so it fits with its
    // terminator.
    char acName[16];
    std::snprintf(acName, sizeof(acName), "%u", m_pxPhysicalObject->GetGuid());
    rsName = acName;
}

// Searches by GUID on every call instead of reusing the stored pointer, because the copy can
// appear or go away independently of this adapter. The member only records the latest result,
// which may be null; use the returned value.
Kelto_ClientEntity_PhysicalObject* Kelto_PhysicalObject_BrainOwner::RefreshClientObject()
{
    m_pxClientObject = Kelto_ClientEntity_PhysicalObject::FindByGUID(m_pxPhysicalObject->GetGuid());
    return m_pxClientObject;
}

void Kelto_PhysicalObject_BrainOwner::GetAnimSequenceContext(Kelto_AnimSequenceContext& rxContext)
{
    // Without a client copy nothing is filled.
    if (Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject())
        pxClient->GetAnimSequenceContext(rxContext);
}

// The client copy's animation answers the root-motion slots; without one
// there is no root motion.
bool Kelto_PhysicalObject_BrainOwner::GetRootMotion(Kelto_Vector_3& rxMotion)
{
    Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject();
    Kelto_Animation* pxAnimation = pxClient ? pxClient->GetAnimation() : nullptr;
    return pxAnimation && pxAnimation->GetRootMotion(rxMotion);
}

bool Kelto_PhysicalObject_BrainOwner::GetRootMotionValue(Kelto_Vector_3& rxVector, f32& rfValue)
{
    // The pose's root delta rotation (its axis and amount), brought up to date first.
    Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject();
    Kelto_Animation* pxAnimation = pxClient ? pxClient->GetAnimation() : nullptr;
    return pxAnimation && pxAnimation->GetRootRotation(rxVector, rfValue);
}

// Both outputs depend on the animation's answer; on false, callers should not rely on them.
bool Kelto_PhysicalObject_BrainOwner::GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation)
{
    Kelto_ClientEntity_PhysicalObject* pxClient = RefreshClientObject();
    Kelto_Animation* pxAnimation = pxClient ? pxClient->GetAnimation() : nullptr;
    return pxAnimation && pxAnimation->GetRootDeltaTransform(&rxPosition, &rxRotation);
}

// ---------------------------------------------------------------------------
// The object's view of its framework brain

Kelto_PhysicalObject_VeskBrain::~Kelto_PhysicalObject_VeskBrain() { delete m_pxBrain; }

void Kelto_PhysicalObject_VeskBrain::Initialise() { m_pxBrain->Initialise(); }
void Kelto_PhysicalObject_VeskBrain::Shutdown() { m_pxBrain->Shutdown(); }
// After a load the brain is refreshed rather than initialised a second time. Like the other plain
// forwards here, this needs a brain, whereas the saved-state functions below accept null.
void Kelto_PhysicalObject_VeskBrain::PostLoadInitialise() { m_pxBrain->Refresh(); }
void Kelto_PhysicalObject_VeskBrain::ApplyBlueprint(Kelto_Blueprint* pxBlueprint) { m_pxBrain->ApplyBlueprint(pxBlueprint); }

bool Kelto_PhysicalObject_VeskBrain::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    return m_pxBrain->GetProperty(uPropertyID, rxOut, xArgument);
}

bool Kelto_PhysicalObject_VeskBrain::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    // The object's interface has no argument for a property write, so the brain receives a
    // default-constructed one.
    return m_pxBrain->SetProperty(uPropertyID, xValue, Kelto_Any_Type());
}

void Kelto_PhysicalObject_VeskBrain::EnumerateProperties(Kelto_PropertySink& rxSink) { m_pxBrain->EnumerateProperties(rxSink); }
void Kelto_PhysicalObject_VeskBrain::PostMessage(Kelto_Message* pxMessage) { m_pxBrain->PostMessage(pxMessage); }
bool Kelto_PhysicalObject_VeskBrain::IsActive() const { return m_pxBrain->IsActive(); }
void Kelto_PhysicalObject_VeskBrain::RenderDebugInfo() { m_pxBrain->RenderDebug(); }

// Sender and receiver are both the brain's owner, and the message carries no payload. It goes
// straight to the brain, and the message allocated here is also freed here, so posting does not
// hand over ownership. If allocation fails, the request is dropped without notice.
void Kelto_PhysicalObject_VeskBrain::SendActivation(bool bActive)
{
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(bActive ? KELTO_MSG_ACTIVATE : KELTO_MSG_DEACTIVATE, 0, 0, nullptr);
    if (!pxMessage)
        return;
    const u32 uGuid = m_pxBrain->GetOwnerGUID();
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(uGuid);
    m_pxBrain->PostMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Kelto_PhysicalObject_VeskBrain::SetPaused(bool bPaused)
{
    // The flag is the fifth byte of an eight-byte payload and the rest stay zero: pausing sends 0
    // 0 0 0 1 0 0 0. Whatever reads the message must use the same layout.
    u8 aucData[8] = {0, 0, 0, 0, static_cast<u8>(bPaused ? 1 : 0), 0, 0, 0};
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, sizeof(aucData), 0, aucData);
    if (!pxMessage)
        return;
    const u32 uGuid = m_pxBrain->GetOwnerGUID();
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(uGuid);
    m_pxBrain->PostMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

bool Kelto_PhysicalObject_VeskBrain::CanReadSavedState() const
{
    return m_pxBrain != nullptr;
}

// With no brain there is nothing that could have been read partially, so the answer is true. This
// differs from CanReadSavedState, which is false in that case.
bool Kelto_PhysicalObject_VeskBrain::WasSavedStateReadWhole() const
{
    return !m_pxBrain || m_pxBrain->WasSavedStateReadWhole();
}

// Without a brain the stream is not touched, so its read position does not move; writing likewise
// adds nothing.
void Kelto_PhysicalObject_VeskBrain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (m_pxBrain)
        m_pxBrain->ReadFromChunkStream(xStream);
}

void Kelto_PhysicalObject_VeskBrain::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (m_pxBrain)
        m_pxBrain->WriteToChunkStream(xStream);
}
