// The server container entity's side of replication, and the queries of one part by unique ID.

#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_messages.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_physics_constraint.h"
#include "kelto/independent/entity/kelto_entity_periodicclientupdatelist.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// As the physics scan counts bodies: the rigid body's static bit, else the static kind.
bool IsBodyFixed(Kelto_Physics_Object& rxPhysics)
{
    // When the object has a rigid body, its flag alone decides and the object's type is not
    // consulted, so a non-static type with a static body still counts as fixed.
    if (const Kelto_Physics_RigidBodyInstance* pxBody = rxPhysics.GetRigidBodyInstance())
        return pxBody->HasFlag(KELTO_RB_STATIC);
    return rxPhysics.GetType() == KELTO_PHYSICS_OBJECT_STATIC;
}

// Kelto_Entity_PeriodicClientUpdateList's state of an entry that refreshes only now and then.
const s32 iPERIODIC_SLOW_REFRESH = Kelto_Entity_PeriodicClientUpdateList::STATE_PERIODIC;

// One writer's items, taken whole from what the tree writes: at most uMaxItems of them and no
// more than the stream has room for, so that the head's count always equals the items that follow.
template <class Write>
u32 CopyItems(Kelto_Chunk_Stream& rxStream, u32 uItemSize, u32 uMaxItems, u32 uGuid, const char* szWhat, Write fnWrite)
{
    // The items go to a scratch stream first because their number is known only after the tree has
    // written them, and what does not fit must be cut before it reaches the real stream.
    Kelto_Chunk_Memory_Stream xScratch(256, true);
    fnWrite(xScratch);
    // Whole items are counted, so a trailing fragment is dropped: with 24-byte items, 250 written
    // bytes count as 10 items and the last 10 bytes are left behind.
    const u32 uWritten = xScratch.GetPosition() / uItemSize;
    u32 uKept = uWritten;
    if (uKept > uMaxItems)
    {
        KELTO_ASSERTF(false, "Parameter value (%u) too large!", uWritten);
        uKept = uMaxItems;
    }
    // Room is counted in whole items too, so an item is never split at the end of the stream. With
    // 100 bytes left and 24-byte items, at most 4 are kept.
    const u32 uRoom = rxStream.GetBytesLeft() / uItemSize;
    if (uKept > uRoom)
    {
        KELTO_ASSERTF(false, "Container entity %u: the creation message has room for %u of its %u %s", uGuid, uRoom, uKept,
                      szWhat);
        uKept = uRoom;
    }
    // The kept items are the first ones written, copied as one block. With none kept the stream is
    // left untouched.
    if (uKept > 0)
        rxStream.Write(uKept * uItemSize, xScratch.GetBuffer());
    // The caller must put this number in the head, not the number the tree holds, because either
    // limit may have lowered it.
    return uKept;
}
} // namespace

// ---------------------------------------------------------------------------
// The creation message

void Kelto_ServerEntity_Container::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    // Leaving here also skips the refresh of the attached constraints at the end, not just the
    // message.
    if (!IsActive() || m_bCreateSentOnActivation)
        return;
    Kelto_Chunk_Memory_Stream xStream(Kelto_Msg_Container_ClientCreate::uSTREAM_SIZE, false);
    u8* pucBuffer = xStream.GetBuffer();
    // This start address is used again after the items have been written, to patch the head and to
    // hand over the data, so the buffer must not move in between.
    if (!pucBuffer)
    {
        KELTO_ASSERT(false, "Null message data pointer");
        return;
    }
    Kelto_Msg_Container_ClientCreate xHead;
    // The head's bytes are written now merely to reserve their place, so that the items Fill
    // appends land behind them. The counts in the head are not known until Fill returns.
    xStream.Write(Kelto_Msg_Container_ClientCreate::uHEAD_SIZE, xHead.m_aucHead);
    xHead.Fill(xStream, this);
    // The finished head overwrites the reserved bytes directly in the buffer. Writing it through
    // the stream would append it after the items, and the position, which is the message length
    // used below, would grow by a second head.
    std::memcpy(pucBuffer, xHead.m_aucHead, Kelto_Msg_Container_ClientCreate::uHEAD_SIZE);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xStream.GetPosition(), GetClassification(), pucBuffer);
    if (pxMessage)
    {
        // The message is addressed to the client entities, while uToGuid, passed to
        // SendMessageToClient, picks the client that receives it. The entity's own GUID travels as
        // the sender.
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(GetGuid());
        pxMessage->SetGuaranteedDelivery(bGuaranteed);
        Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
    }
    // The refresh follows the send, so constraints are bound again after the creation message has
    // been handed to the network. It also runs when no message could be allocated.
    RefreshAttachedConstraints();
}

// Returns how many items really went into the stream, which can be fewer than m_uNumPhysicsParam.
// A count of zero leaves before the instance is looked at, so a container without such parameters
// may lack a server instance without raising the assert.
u32 Kelto_ServerEntity_Container::WritePhysicsParams(Kelto_Chunk_Stream& rxStream, u32 uMaxItems)
{
    if (m_uNumPhysicsParam == 0)
        return 0;
    if (!m_pxServerInstance)
    {
        KELTO_ASSERT(false, "Null server instance");
        return 0;
    }
    const u32 uWritten = CopyItems(rxStream, Kelto_Msg_Container_PhysicsParam::uSTREAM_SIZE, uMaxItems, GetGuid(),
                                   "physics parameters",
                                   [&](Kelto_Chunk_Stream& s) { m_pxServerInstance->WritePhysicsParams(s); });
    // The comparison uses the number after cutting, so it also reports a limit that was hit: with
    // 5 parameters and uMaxItems of 4, 4 are written and returned and this assert fires as well.
    KELTO_ASSERTF(uWritten == m_uNumPhysicsParam, "Failed to write all of the container physics parameters (wrote %u out of %u)",
                  uWritten, m_uNumPhysicsParam);
    return uWritten;
}

// Works like WritePhysicsParams, but m_uNumFloatParamTotal is treated as an upper bound: writing
// fewer items is accepted, and just an excess is reported.
u32 Kelto_ServerEntity_Container::WriteFloatParams(Kelto_Chunk_Stream& rxStream, u32 uMaxItems)
{
    if (m_uNumFloatParamTotal == 0)
        return 0;
    if (!m_pxServerInstance)
    {
        KELTO_ASSERT(false, "Null server instance");
        return 0;
    }
    const u32 uWritten = CopyItems(rxStream, Kelto_Container_FloatParam::uSTREAM_SIZE, uMaxItems, GetGuid(), "float parameters",
                                   [&](Kelto_Chunk_Stream& s) { m_pxServerInstance->WriteFloatParams(s); });
    KELTO_ASSERTF(uWritten <= m_uNumFloatParamTotal, "Too many float params (wrote %u out of %u)", uWritten,
                  m_uNumFloatParamTotal);
    return uWritten;
}

// Here the count must match exactly, so a part forced off without m_uNumForcedOffInstanceParam
// being kept in step shows up in the assert. The returned number is still what the stream holds.
u32 Kelto_ServerEntity_Container::WriteForcedOffInstanceParams(Kelto_Chunk_Stream& rxStream, u32 uMaxItems)
{
    if (m_uNumForcedOffInstanceParam == 0)
        return 0;
    if (!m_pxServerInstance)
    {
        KELTO_ASSERT(false, "Null server instance");
        return 0;
    }
    const u32 uWritten = CopyItems(rxStream, Kelto_Container_ForcedOffParam::uSTREAM_SIZE, uMaxItems, GetGuid(),
                                   "forced-off parts",
                                   [&](Kelto_Chunk_Stream& s) { m_pxServerInstance->WriteForcedOffInstanceParams(s); });
    KELTO_ASSERTF(uWritten == m_uNumForcedOffInstanceParam,
                  "Failed to write all of the container forced-off parameters (wrote %u out of %u)", uWritten,
                  m_uNumForcedOffInstanceParam);
    return uWritten;
}

// m_uNumOverrideStatesToSend gates the whole call: while it is zero the tree is not asked,
// whatever states its instances hold.
u32 Kelto_ServerEntity_Container::WriteOverrideStates(Kelto_Chunk_Stream& rxStream, u32 uMaxItems)
{
    if (m_uNumOverrideStatesToSend == 0)
        return 0;
    if (!m_pxServerInstance)
    {
        KELTO_ASSERT(false, "Null server instance");
        return 0;
    }
    const u32 uWritten = CopyItems(rxStream, Kelto_Container_OverrideState::uSTREAM_SIZE, uMaxItems, GetGuid(),
                                   "override states",
                                   [&](Kelto_Chunk_Stream& s) { m_pxServerInstance->WriteOverrideStates(s); });
    KELTO_ASSERTF(uWritten == m_uNumOverrideStatesToSend,
                  "Failed to write all of the container override states (wrote %u out of %u)", uWritten,
                  m_uNumOverrideStatesToSend);
    return uWritten;
}

// The count must be kept equal to what the tree writes. If it is zero nothing is sent, and any
// other mismatch is reported while the items that fitted stay in the stream.
u32 Kelto_ServerEntity_Container::WriteSharedMeshCachedData(Kelto_Chunk_Stream& rxStream, u32 uMaxItems)
{
    if (m_uNumSharedMeshCachedData == 0)
        return 0;
    if (!m_pxServerInstance)
    {
        KELTO_ASSERT(false, "Null server instance");
        return 0;
    }
    const u32 uWritten = CopyItems(rxStream, Kelto_Container_SharedMeshCachedData::uSTREAM_SIZE, uMaxItems, GetGuid(),
                                   "shared meshes",
                                   [&](Kelto_Chunk_Stream& s) { m_pxServerInstance->WriteSharedMeshCachedData(s); });
    KELTO_ASSERTF(uWritten == m_uNumSharedMeshCachedData,
                  "Failed to write all of the container shared mesh parameters (wrote %u out of %u)", uWritten,
                  m_uNumSharedMeshCachedData);
    return uWritten;
}

// ---------------------------------------------------------------------------
// Client updates

void Kelto_ServerEntity_Container::SendClientUpdate()
{
    // With an external network active, an entry in the slow refresh state takes itself off the
    // periodic list instead of sending. The flag is cleared together with the removal so that it
    // keeps matching the list. Without an external network the update goes out as usual.
    if (Kelto_Network::IsExternalNetworkActive() && GetPeriodicState() == iPERIODIC_SLOW_REFRESH)
    {
        RemoveFromPeriodicClientUpdateList();
        m_uFlags &= ~CONTAINER_FLAG_IN_PERIODIC_LIST;
        return;
    }
    // The scan comes before the message type is chosen and the record filled, so that both work
    // from the state it leaves.
    ScanPhysics(false);
    // The message refers to the record until it is sent.
    Kelto_Msg_Container_ClientUpdate xUpdate;
    // All three records are declared at function level, since one declared inside its branch would
    // be gone before SendMessage runs below.
    Kelto_Msg_Container_ClientUpdateExtended1 xUpdate1;
    Kelto_Msg_Container_ClientUpdateExtended xUpdateN;
    Kelto_Message* pxMessage = nullptr;
    // The parameter count picks the message: 0 sends the plain update, 1 the single-parameter
    // record, and 2 or more the extended one. The receiver tells the layouts apart by message ID,
    // so ID, size and record must change together.
    if (m_uNumPhysicsParam == 0)
    {
        xUpdate.Fill(this);
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(xUpdate), GetClassification(), &xUpdate);
    }
    else if (m_uNumPhysicsParam == 1)
    {
        xUpdate1.Fill(this);
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1, sizeof(xUpdate1),
                                                   GetClassification(), &xUpdate1);
    }
    else
    {
        // The whole record is sent, sizeof(xUpdateN) bytes, however many parameters it carries.
        xUpdateN.Fill(this);
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED, sizeof(xUpdateN),
                                                   GetClassification(), &xUpdateN);
    }
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// Gathers the first uNumToWrite parameters from the tree and converts them into pxArray, which the
// caller must have sized for that many. The result is the number of entries set, and entries
// beyond it are left as they were.
u32 Kelto_ServerEntity_Container::WritePhysicsParamArray(Kelto_Msg_Container_PhysicsParam* pxArray, u32 uNumToWrite) const
{
    KELTO_ASSERT(uNumToWrite <= m_uNumPhysicsParam, "Requested too many physics param to write!");
    if (!m_pxServerInstance)
    {
        KELTO_ASSERT(false, "Null server instance");
        return 0;
    }
    // The tree fills an intermediate array of gathered parameters, because the message form is a
    // different type that is made from each of them by Set.
    std::vector<Kelto_Container_GatheredPhysicsParam> axGathered(uNumToWrite);
    Kelto_Container_GatheredPhysicsParam* pxCursor = axGathered.data();
    u32 uRemaining = uNumToWrite;
    m_pxServerInstance->GatherPhysicsParams(pxCursor, uRemaining);
    KELTO_ASSERT(uRemaining == 0, "Failed to write all of the container physics parameters");
    // uRemaining counts down as parameters are gathered, so the difference is the number found. If
    // 4 were asked for and 1 is still outstanding, 3 entries are converted.
    const u32 uWritten = uNumToWrite - uRemaining;
    for (u32 u = 0; u < uWritten; ++u)
        pxArray[u].Set(axGathered[u]);
    return uWritten;
}

// Averages the part positions, each part weighing the same regardless of mass. Parts past the
// extended update's maximum do not count towards the result.
Kelto_Vector_3 Kelto_ServerEntity_Container::GetAveragePhysicsPosition() const
{
    const u32 uCount = m_uNumPhysicsParam < Kelto_Msg_Container_ClientUpdateExtended::uMAX_PHYSICS_PARAMS
                           ? m_uNumPhysicsParam
                           : Kelto_Msg_Container_ClientUpdateExtended::uMAX_PHYSICS_PARAMS;
    // This also keeps the division at the end from running with a count of zero.
    if (uCount == 0 || !m_pxServerInstance)
        return m_xBasePosition;
    Kelto_Msg_Container_PhysicsParam axParams[Kelto_Msg_Container_ClientUpdateExtended::uMAX_PHYSICS_PARAMS];
    // A partial result is rejected as a whole, since the remaining array entries would bring
    // positions into the sum that no part supplied.
    if (WritePhysicsParamArray(axParams, uCount) != uCount)
        return m_xBasePosition;
    Kelto_Vector_3 xSum(0.0f, 0.0f, 0.0f);
    for (u32 u = 0; u < uCount; ++u)
        xSum += axParams[u].GetPosition();
    // For two parts at (0, 0, 0) and (4, 0, 2) the sum is (4, 0, 2) and the result (2, 0, 1).
    return xSum * (1.0f / (f32)uCount);
}

// Returns true when both vectors come from the initial velocities or from the part itself. Callers
// must check the result before using the vectors.
bool Kelto_ServerEntity_Container::GetPartVelocities(u32 uUniqueID, Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular,
                                                     bool bUseInitial) const
{
    // The initial velocities belong to the container as a whole, so uUniqueID is not examined here
    // and even an ID that matches no part yields true.
    if (m_pxInitialVelocities && bUseInitial)
    {
        rxLinear = m_pxInitialVelocities->m_xLinear;
        rxAngular = m_pxInitialVelocities->m_xAngular;
        return true;
    }
    if (!m_pxServerInstance)
        return false;
    const Kelto_ServerContainerInstance* pxInstance =
        Kelto_ServerContainerInstance::FindInstanceByUniqueID(m_pxServerInstance, uUniqueID);
    return pxInstance && pxInstance->GetVelocities(rxLinear, rxAngular);
}

// ---------------------------------------------------------------------------
// Attached constraints and physics

void Kelto_ServerEntity_Container::AttachConstraint(u32 uConstraintGuid)
{
    // The unregistered GUID names no entity, so it must not become a key that later lookups would
    // try to resolve.
    if (uConstraintGuid == KELTO_GUID_UNREGISTERED)
        return;
    // The table is created on the first attachment. A null pointer therefore means that there are
    // no constraints, and the other methods test for it.
    if (!m_pxAttachedConstraints)
        m_pxAttachedConstraints = new Kelto_Collection_HashTable<u32, u32>(8);
    // The table serves as a set, with the GUID as both key and value. Attaching the same
    // constraint again changes nothing, which lets RefreshAttachedConstraints bind a constraint
    // repeatedly without growing the table.
    if (m_pxAttachedConstraints && !m_pxAttachedConstraints->Find(uConstraintGuid))
        m_pxAttachedConstraints->Insert(uConstraintGuid, uConstraintGuid);
}

bool Kelto_ServerEntity_Container::HasAttachedConstraint(u32 uConstraintGuid) const
{
    return m_pxAttachedConstraints && m_pxAttachedConstraints->Find(uConstraintGuid);
}

u32 Kelto_ServerEntity_Container::GetNumAttachedConstraints() const
{
    return m_pxAttachedConstraints ? m_pxAttachedConstraints->GetSize() : 0;
}

void Kelto_ServerEntity_Container::RefreshAttachedConstraints()
{
    if (!m_pxAttachedConstraints)
        return;
    // Binding again asks this container for the bodies and attaches the constraint anew.
    std::vector<u32> auGuids;
    // The GUIDs are copied out first because InitialiseConstraint leads back to AttachConstraint
    // on this table, which must not be touched while an iterator is walking it.
    for (Kelto_Collection_HashTable<u32, u32>::Iterator xIt = m_pxAttachedConstraints->GetBegin(); xIt.IsValid(); ++xIt)
        auGuids.push_back(*xIt.GetKey());
    // Each constraint is looked up afresh, since it may have gone after it was attached. A GUID
    // that finds nothing, or an entity marked for destruction, is passed over and stays in the
    // table.
    for (u32 uGuid : auGuids)
        if (Kelto_ServerEntity_Physics_Constraint* pxConstraint = Kelto_ServerEntity_Physics_Constraint::FindByGUID(uGuid))
            if (!pxConstraint->IsMarkedForDestruction())
                pxConstraint->InitialiseConstraint();
}

// The result is -1 when there is no client side in this process, so callers must treat -1 as
// having no handle.
s32 Kelto_ServerEntity_Container::GetPartPhysicsHandle(u32 uAttachmentKey, bool bSecond) const
{
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    return pxClientSide ? pxClientSide->GetPartPhysicsHandle(GetGuid(), uAttachmentKey, bSecond) : -1;
}

void Kelto_ServerEntity_Container::WakeDynamicPhysics()
{
    Kelto_ServerEntity_Container_ClientSide* pxClientSide = Kelto_ServerEntity_Container_ClientSide::Get();
    // The invalid ID is passed in place of a part's, as no single part is meant. The moving flag
    // is raised only if the call reports success, and it is not cleared here otherwise.
    if (pxClientSide && pxClientSide->WakeDynamicPhysics(GetGuid(), uKELTO_CONTAINER_UNIQUE_ID_INVALID))
        m_uFlags |= CONTAINER_FLAG_PHYSICS_MOVING;
}

void Kelto_ServerEntity_Container::RaiseContainerEvents()
{
    if (!m_pxServerInstance)
        return;
    // The contexts are members handed on by the next call, so they have to be filled immediately
    // before it or the events would be raised with the values of an earlier call.
    FillEventContext();
    Kelto_ServerContainerInstance::RaisePendingEvents(m_xInstanceContext, m_xEventContext);
}

// ---------------------------------------------------------------------------
// Part queries

Kelto_ServerContainerInstance* Kelto_ServerEntity_Container::GetServerInstance(u32 uUniqueID) const
{
    return m_pxServerInstance ? Kelto_ServerContainerInstance::FindInstanceByUniqueID(m_pxServerInstance, uUniqueID) : nullptr;
}

// Looks the part up among the client side's physics entries, which are collected anew on each
// call. A caller that needs several values of one part does better to keep the pointer for that
// moment than to call several of the queries below.
Kelto_Physics_Object* Kelto_ServerEntity_Container::GetPartPhysicsObject(u32 uUniqueID) const
{
    // The invalid ID is turned away before the search, so that it can't match an entry that
    // carries the same value.
    if (uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return nullptr;
    std::vector<Kelto_ServerEntity_Container_ClientSide::PhysicsEntry> axEntries;
    if (!GetClientPhysicsEntries(axEntries))
        return nullptr;
    // The first entry with the ID decides, even if its physics pointer is null, so a null result
    // covers a missing part as well as a part without physics.
    for (const Kelto_ServerEntity_Container_ClientSide::PhysicsEntry& xEntry : axEntries)
        if (xEntry.m_uUniqueID == uUniqueID)
            return xEntry.m_pxPhysics;
    return nullptr;
}

const Kelto_Container_StoredPhysicsParam* Kelto_ServerEntity_Container::GetStoredPhysicsParam(u32 uUniqueID) const
{
    const Kelto_ServerContainerInstance* pxInstance = GetServerInstance(uUniqueID);
    if (!pxInstance)
        return nullptr;
    // The part's own record has priority. The fallback goes up one level, not to the root, and the
    // parent's record may itself be null.
    if (const Kelto_Container_StoredPhysicsParam* pxParam = pxInstance->GetPhysicsParam())
        return pxParam;
    // A mesh sharing its parent's physics has its parent's.
    if (pxInstance->GetClassification() == KeltoContainerClass_Mesh && pxInstance->GetParent())
        return pxInstance->GetParent()->GetPhysicsParam();
    return nullptr;
}

// Three sources are tried in order of freshness: the live physics object, then the record stored
// on the server instance, then the container's base position. An unknown ID therefore gives a
// plausible position and no sign of failure.
Kelto_Vector_3 Kelto_ServerEntity_Container::GetPartPosition(u32 uUniqueID) const
{
    if (Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID))
        return pxPhysics->GetPosition();
    if (const Kelto_Container_StoredPhysicsParam* pxParam = GetStoredPhysicsParam(uUniqueID))
        return pxParam->m_xPosition;
    return m_xBasePosition;
}

Kelto_Quat Kelto_ServerEntity_Container::GetPartOrientation(u32 uUniqueID) const
{
    // The physics object gives its orientation as a matrix, which is converted here, while the
    // stored record already holds a quaternion.
    if (Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID))
        return Kelto_Quat(pxPhysics->GetOrientation());
    if (const Kelto_Container_StoredPhysicsParam* pxParam = GetStoredPhysicsParam(uUniqueID))
        return pxParam->m_xOrientation;
    return m_xBaseOrientation;
}

s32 Kelto_ServerEntity_Container::GetPartPhysicsHandleByID(u32 uUniqueID) const
{
    Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID);
    return pxPhysics ? pxPhysics->GetHandle() : -1;
}

// Differs from GetPartPosition in the live case, where it reads the body position instead of the
// object's position. Without a physics object both give the same stored or base position.
Kelto_Vector_3 Kelto_ServerEntity_Container::GetPartCentre(u32 uUniqueID) const
{
    if (Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID))
    {
        const Kelto_AVector3& xBody = pxPhysics->GetBodyPosition();
        return Kelto_Vector_3(xBody.x, xBody.y, xBody.z);
    }
    if (const Kelto_Container_StoredPhysicsParam* pxParam = GetStoredPhysicsParam(uUniqueID))
        return pxParam->m_xPosition;
    return m_xBasePosition;
}

// Reads live physics and nothing else: a part without an object gives the identity, not its stored
// orientation as GetPartOrientation does.
Kelto_Matrix_3x3 Kelto_ServerEntity_Container::GetPartPhysicsOrientation(u32 uUniqueID) const
{
    Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID);
    return pxPhysics ? pxPhysics->GetOrientation() : Kelto_Maths::IdentityMatrix3x3;
}

// A zero result can mean a body at rest or no body at all. GetPartLinearVelocity is the variant
// that goes on to the stored record.
Kelto_Vector_3 Kelto_ServerEntity_Container::GetPartPhysicsLinearVelocity(u32 uUniqueID) const
{
    Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID);
    return pxPhysics ? pxPhysics->GetLinearVelocity() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Vector_3 Kelto_ServerEntity_Container::GetPartLinearVelocity(u32 uUniqueID) const
{
    if (Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID))
        return pxPhysics->GetLinearVelocity();
    if (const Kelto_Container_StoredPhysicsParam* pxParam = GetStoredPhysicsParam(uUniqueID))
        return pxParam->m_xLinearVelocity;
    return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Vector_3 Kelto_ServerEntity_Container::GetPartAngularVelocity(u32 uUniqueID) const
{
    if (Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID))
    {
        // GetVelocities delivers both vectors at once, and the linear one is dropped.
        Kelto_Vector_3 xLinear, xAngular;
        pxPhysics->GetVelocities(xLinear, xAngular);
        return xAngular;
    }
    if (const Kelto_Container_StoredPhysicsParam* pxParam = GetStoredPhysicsParam(uUniqueID))
        return pxParam->m_xAngularVelocity;
    return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// A part without a physics object counts as fixed, so callers do not try to move something that
// has no body.
bool Kelto_ServerEntity_Container::IsPartFixed(u32 uUniqueID) const
{
    Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID);
    return !pxPhysics || IsBodyFixed(*pxPhysics);
}

f32 Kelto_ServerEntity_Container::GetPartMass(u32 uUniqueID, bool bInverse) const
{
    Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID);
    // Without a body the answers are an inverse mass of 0 and a mass of 1, which are separate
    // defaults and not reciprocals of each other.
    if (!pxPhysics)
        return bInverse ? 0.0f : 1.0f;
    const f32 fInverse = pxPhysics->GetInverseMass(true);
    if (bInverse)
        return fInverse;
    // An inverse mass of 0.25 gives a mass of 4. An inverse mass of 0, which stands for a body
    // that forces can't move, gives 0 here and avoids dividing by zero.
    return fInverse > 0.0f ? 1.0f / fInverse : 0.0f;
}

Kelto_Bounding_Box Kelto_ServerEntity_Container::GetPartBounds(u32 uUniqueID) const
{
    Kelto_Physics_Object* pxPhysics = GetPartPhysicsObject(uUniqueID);
    return pxPhysics ? pxPhysics->GetBoundingBox() : Kelto_Bounding_Box();
}

// Expresses a world position and orientation relative to the part's animation on the client side.
// On false neither output has been written.
bool Kelto_ServerEntity_Container::GetPartLocalTransform(u32 uUniqueID, const Kelto_Vector_3& xPosition,
                                                         const Kelto_Matrix_3x3& xOrientation, Kelto_Vector_3& rxLocalPosition,
                                                         Kelto_Matrix_3x3& rxLocalOrientation) const
{
    // The register is tested just for existence, which separates a missing client entity from a
    // part without an animation in the reports.
    const Kelto_ContainerPhysicsBlockRegister* pxBlocks = Kelto_ContainerPhysicsBlockRegister::FindByOwnerGUID(GetGuid());
    if (!pxBlocks)
    {
        KELTO_ASSERTF(false, "Couldn't find client entity %u", GetGuid());
        return false;
    }
    Kelto_ClientContainerInstance* pxPart = Kelto_ContainerPhysicsBlockRegister::FindClientPart(GetGuid(), uUniqueID);
    Kelto_Animation* pxAnimation = pxPart ? pxPart->GetAnimation() : nullptr;
    if (!pxAnimation)
    {
        KELTO_ASSERTF(false, "Couldn't find animation for entity %u (unique ID %u)", GetGuid(), uUniqueID);
        return false;
    }
    // The vector-matrix product applies the animation's turn; the matrix-vector product undoes it.
    const Kelto_Matrix_3x3& xAnimation = pxAnimation->GetOrientation();
    // The animation's position must be subtracted before the turn is undone. With an unturned
    // animation at (10, 0, 0), the world position (12, 1, 0) becomes (2, 1, 0).
    rxLocalPosition = xAnimation * (xPosition - pxAnimation->GetPosition());
    // Transpose changes the matrix in place, so it works on a copy and leaves the animation's
    // orientation alone. For a pure rotation the transpose is the inverse.
    Kelto_Matrix_3x3 xInverse = xAnimation;
    xInverse.Transpose();
    rxLocalOrientation = xInverse * xOrientation;
    return true;
}

void Kelto_ServerEntity_Container::SetPartsNoCollisionHandle(s32 iHandle)
{
    std::vector<Kelto_ServerEntity_Container_ClientSide::PhysicsEntry> axEntries;
    if (!GetClientPhysicsEntries(axEntries))
        return;
    // Entries may have no physics object, so each is tested. The handle goes to the objects
    // present now, and parts that gain one later need another call.
    for (const Kelto_ServerEntity_Container_ClientSide::PhysicsEntry& xEntry : axEntries)
        if (xEntry.m_pxPhysics)
            xEntry.m_pxPhysics->SetNoCollisionHandle(iHandle);
}

const Kelto_Container_Blueprint* Kelto_ServerEntity_Container::GetBlueprintPart(u32 uBlueprintTypeHash, bool bFromDefinition) const
{
    // The two sources can differ: the client entity's instance tree reflects what exists now,
    // while the definition is found by container hash and needs no client entity.
    if (!bFromDefinition)
    {
        const Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(GetGuid(), true);
        return pxClient && pxClient->GetInstance() ? pxClient->FindBlueprintPart(uBlueprintTypeHash, false) : nullptr;
    }
    // The cast gives null both when the hash finds no container and when the root is not a
    // collection, so one test below covers both.
    const Kelto_Container_Collection* pxRoot =
        dynamic_cast<const Kelto_Container_Collection*>(Kelto_Container_System::FindContainer(m_uContainerHash));
    return pxRoot ? pxRoot->FindBlueprintChild(uBlueprintTypeHash) : nullptr;
}

const Kelto_ContainerStateMachine* Kelto_ServerEntity_Container::GetRootStateMachine() const
{
    const Kelto_Container_Collection* pxRoot =
        dynamic_cast<const Kelto_Container_Collection*>(Kelto_Container_System::FindContainer(m_uContainerHash));
    // The pointer leads into the definition's own state machine, so the caller neither owns nor
    // frees it.
    return pxRoot ? &pxRoot->GetStateMachine() : nullptr;
}
