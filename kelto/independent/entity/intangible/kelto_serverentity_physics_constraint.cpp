/*
 * Connects level entities to records kept by the physics constraint manager, which are reached
 * through a handle and looked up again for each use. A new entity starts with a default record,
 * and loading from a chunk replaces it with the stored one. PostLoadInitialise then turns the body
 * GUIDs into rigid body handles and binds them. The shared base keeps the handle and resolves
 * bodies, while the one-body and two-body classes keep the GUIDs and know the record type. An
 * entity sits in two registries, one for all constraints and one for its own kind, from
 * construction to destruction.
 */
#include "kelto/independent/entity/intangible/kelto_serverentity_physics_constraint.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"

// ---------------------------------------------------------------------------
// Both kinds

Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint>& Kelto_ServerEntity_Physics_Constraint::GetList()
{
    // Built on the first call, so the list exists before the first constraint registers, whatever
    // the order of static initialisation.
    static Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_Physics_Constraint* Kelto_ServerEntity_Physics_Constraint::FindByGUID(u32 uGuid)
{
    // The unregistered GUID marks an unset reference, so it is answered here without a search of
    // the list.
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return nullptr;
    return GetList().FindEntity(uGuid, true);
}

// The handle starts out invalid. The derived constructor creates the record, because the base does
// not know which kind is needed.
Kelto_ServerEntity_Physics_Constraint::Kelto_ServerEntity_Physics_Constraint(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_uConstraintHandle(KELTO_INVALID_HANDLE)
{
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

// Removes the registry entry and nothing else. The derived destructors have released the record by
// now, so a new kind of constraint has to call DestroyConstraint in its own destructor.
Kelto_ServerEntity_Physics_Constraint::~Kelto_ServerEntity_Physics_Constraint() { GetList().RemoveFromList(this); }

// Binding waits until this point because the GUIDs may name entities that load after this one.
// InitialiseConstraint is virtual, so this call reaches the one-body or the two-body binding.
void Kelto_ServerEntity_Physics_Constraint::PostLoadInitialise()
{
    Kelto_Entity_Server::PostLoadInitialise();
    InitialiseConstraint();
}

// Acts on the destruct message alone. Null and other messages, activation included, give false and
// are not passed on to the base handler.
bool Kelto_ServerEntity_Physics_Constraint::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_DESTRUCT)
    {
        // MarkForDestruction queues the entity instead of deleting it, so the record is removed
        // here to release the bodies at once. If that succeeds, the call in the destructor finds
        // an invalid handle.
        DestroyConstraint();
        MarkForDestruction();
        return true;
    }
    return false;
}

// Returns true if the manager removed a record. On failure the handle stays as it was, and that is
// how CreateDefaultConstraint notices that an old record is still held.
bool Kelto_ServerEntity_Physics_Constraint::DestroyConstraint()
{
    if (!Kelto_Physics_ConstraintManager::Destroy(m_uConstraintHandle))
        return false;
    m_uConstraintHandle = KELTO_INVALID_HANDLE;
    return true;
}

// Turns a GUID into a rigid body handle, trying physical objects first and containers second. The
// part ID and body index matter for containers only. An unknown GUID is reported and gives the
// invalid handle, which callers must allow for.
s32 Kelto_ServerEntity_Physics_Constraint::GetBodyHandle(u32 uGuid, u32 uPartID, u32 uBodyIndex)
{
    if (Kelto_ServerEntity_PhysicalObject* pxPhysicsObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid))
    {
        const s32 iHandle = pxPhysicsObject->GetPhysicsObjectHandle();
        // A physical object without a body is reported, yet its handle is still returned, so the
        // caller sees the same invalid value as for an unknown GUID.
        KELTO_ASSERT(pxPhysicsObject->GetPhysicsObjectHandle() != KELTO_INVALID_HANDLE,
                     "Unexpected Physical object with invalid physics handle");
        return iHandle;
    }
    if (Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uGuid, true))
    {
        // The container binds this constraint again whenever it rebuilds its bodies.
        pxContainer->AttachConstraint(GetGuid());
        // The index becomes a flag: the one-body entity and body A of a joint pass 0, giving
        // false, and body B passes 1, giving true.
        return pxContainer->GetPartPhysicsHandle(uPartID, uBodyIndex != 0);
    }
    KELTO_ASSERTF(false, "Failed to find physical object or container entity with GUID %u", uGuid);
    return KELTO_INVALID_HANDLE;
}

// ---------------------------------------------------------------------------
// One body pinned to the world

Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint_OneBody>& Kelto_ServerEntity_Physics_Constraint_OneBody::GetClassList()
{
    // A registry for this kind alone, kept beside the shared one, so its users get the concrete
    // type without a cast or a filter.
    static Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint_OneBody> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_Physics_Constraint_OneBody::Kelto_ServerEntity_Physics_Constraint_OneBody(u32 uGuid)
    : Kelto_ServerEntity_Physics_Constraint(KeltoEntityClass_Physics_OneBodyConstraint, uGuid),
      m_uBodyGUID(KELTO_GUID_UNREGISTERED), m_uBodyPartID(0)
{
    // Gives the entity a record from the start, so SetConstraintFrame and SetBodyGUID have
    // something to work on even if no chunk is ever read.
    CreateDefaultConstraint();
    GetClassList().AddToList(this, true);
}

Kelto_ServerEntity_Physics_Constraint_OneBody::~Kelto_ServerEntity_Physics_Constraint_OneBody()
{
    GetClassList().RemoveFromList(this);
    // Has to be done here, since the base destructor does not release the record and the handle is
    // lost with the entity.
    DestroyConstraint();
}

Kelto_Entity_Server* Kelto_ServerEntity_Physics_Constraint_OneBody::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Physics_Constraint_OneBody(uGuid);
}

// Replaces whatever record the entity holds with a default one. The result of DestroyConstraint is
// ignored because it says nothing useful when there was no record; the handle check below decides.
// In the constructor the handle is still invalid, so the check passes.
void Kelto_ServerEntity_Physics_Constraint_OneBody::CreateDefaultConstraint()
{
    DestroyConstraint();
    if (m_uConstraintHandle != KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(m_uConstraintHandle == KELTO_INVALID_HANDLE, "Failed to destroy existing constraint");
        return;
    }
    const Kelto_Physics_Constraint_OneBody xDefault;
    m_uConstraintHandle = Kelto_Physics_ConstraintManager::CreateOneBody(xDefault);
}

// Looks the record up on each call and keeps no pointer, because the physics system can break a
// record on its own. Callers have to check for null.
Kelto_Physics_Constraint_OneBody* Kelto_ServerEntity_Physics_Constraint_OneBody::GetRecord()
{
    return Kelto_Physics_ConstraintManager::GetOneBody(m_uConstraintHandle);
}

Kelto_Physics_Constraint* Kelto_ServerEntity_Physics_Constraint_OneBody::GetConstraint() { return GetRecord(); }

bool Kelto_ServerEntity_Physics_Constraint_OneBody::HasBodies() { return m_uBodyGUID != KELTO_GUID_UNREGISTERED; }

bool Kelto_ServerEntity_Physics_Constraint_OneBody::IsConstrainedTo(u32 uGuid) { return uGuid == m_uBodyGUID; }

void Kelto_ServerEntity_Physics_Constraint_OneBody::RenderConstraintDebug()
{
    if (Kelto_Physics_Constraint_OneBody* pxConstraint = GetRecord())
        pxConstraint->DebugRender();
}

void Kelto_ServerEntity_Physics_Constraint_OneBody::SetConstraintFrame(const Kelto_AVector3& xPosition,
                                                                       const Kelto_AMatrix3x3& xOrientation)
{
    // Without a record the new frame is dropped; it is not stored in the entity for later.
    if (Kelto_Physics_Constraint_OneBody* pxConstraint = GetRecord())
        pxConstraint->SetWorldFrame(xPosition, xOrientation);
}

// Resolves the body and hands it to the record. It can run many times: after loading, after a
// change of GUID and when a container rebuilds. An entity with no body named yet is a normal case
// and returns quietly, while a missing record is reported.
void Kelto_ServerEntity_Physics_Constraint_OneBody::InitialiseConstraint()
{
    if (!HasBodies())
        return;
    Kelto_Physics_Constraint_OneBody* pxConstraint = GetRecord();
    if (!pxConstraint)
    {
        KELTO_ASSERT(pxConstraint, "Failed to find physics constraint for initialisation");
        return;
    }
    // Resolving also registers this constraint with a container, so it comes before the decision
    // whether to rebind.
    const s32 iHandle = GetBodyHandle(m_uBodyGUID, m_uBodyPartID, 0);
    // A record that is already valid is given the new handle even if that is invalid, so it does
    // not keep the previous one. A record that is not valid yet waits for a real body.
    if (pxConstraint->IsValid() || iHandle != KELTO_INVALID_HANDLE)
        pxConstraint->Rebind(iHandle);
}

// Takes effect at once if the entity has a record. The part ID keeps its old value.
void Kelto_ServerEntity_Physics_Constraint_OneBody::SetBodyGUID(u32 uGuid)
{
    m_uBodyGUID = uGuid;
    InitialiseConstraint();
}

void Kelto_ServerEntity_Physics_Constraint_OneBody::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uChunkVersion = 0;
    xStream >> uChunkVersion;
    // The layout of a newer version is unknown, so reading stops here and the entity keeps the
    // GUID, part ID and record it had.
    if (uChunkVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(uChunkVersion <= CURRENT_CHUNK_VERSION,
                      "Kelto_ServerEntity_Physics_Constraint_OneBody: Unknown chunk version (%d)",
                      static_cast<int>(uChunkVersion));
        return;
    }
    xStream >> m_uBodyGUID;
    // Version 0 data has no part ID. The member then keeps its value, which is 0 on a new entity.
    if (uChunkVersion >= 1)
        xStream >> m_uBodyPartID;
    // The record made by the constructor goes first, because its handle is about to be
    // overwritten. The loaded record is not bound to the body here; PostLoadInitialise does that.
    DestroyConstraint();
    const Kelto_Physics_Constraint_OneBody xRecord(xStream);
    m_uConstraintHandle = Kelto_Physics_ConstraintManager::CreateOneBody(xRecord);
}

void Kelto_ServerEntity_Physics_Constraint_OneBody::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match ReadFromChunkStream: version, GUID, part ID, then the record's own
    // data. A new field needs a higher version and a test for it in the reader.
    xStream << CURRENT_CHUNK_VERSION << m_uBodyGUID << m_uBodyPartID;
    if (const Kelto_Physics_Constraint_OneBody* pxConstraint = GetRecord())
        pxConstraint->WriteToChunkStream(xStream);
    else
        // The record broke; the reader still expects a description.
        Kelto_Physics_Constraint_OneBody().WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Two bodies jointed

Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint_TwoBody>& Kelto_ServerEntity_Physics_Constraint_TwoBody::GetClassList()
{
    static Kelto_HashedList<Kelto_ServerEntity_Physics_Constraint_TwoBody> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_Physics_Constraint_TwoBody::Kelto_ServerEntity_Physics_Constraint_TwoBody(u32 uGuid)
    : Kelto_ServerEntity_Physics_Constraint(KeltoEntityClass_Physics_TwoBodyConstraint, uGuid),
      m_uBodyAGUID(KELTO_GUID_UNREGISTERED), m_uBodyBGUID(KELTO_GUID_UNREGISTERED), m_uBodyAPartID(0),
      m_uBodyBPartID(0)
{
    // Not a virtual call, so it is fine in a constructor; the record exists before the entity
    // appears in the class list.
    CreateDefaultConstraint();
    GetClassList().AddToList(this, true);
}

Kelto_ServerEntity_Physics_Constraint_TwoBody::~Kelto_ServerEntity_Physics_Constraint_TwoBody()
{
    GetClassList().RemoveFromList(this);
    DestroyConstraint();
}

Kelto_Entity_Server* Kelto_ServerEntity_Physics_Constraint_TwoBody::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Physics_Constraint_TwoBody(uGuid);
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::CreateDefaultConstraint()
{
    DestroyConstraint();
    // A handle that is still set means the old record could not be removed. Creating another would
    // overwrite that handle, so the old record is kept.
    if (m_uConstraintHandle != KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(m_uConstraintHandle == KELTO_INVALID_HANDLE, "Failed to destroy existing constraint");
        return;
    }
    const Kelto_Physics_Constraint_TwoBody xDefault;
    m_uConstraintHandle = Kelto_Physics_ConstraintManager::CreateTwoBody(xDefault);
}

Kelto_Physics_Constraint_TwoBody* Kelto_ServerEntity_Physics_Constraint_TwoBody::GetRecord()
{
    return Kelto_Physics_ConstraintManager::GetTwoBody(m_uConstraintHandle);
}

Kelto_Physics_Constraint* Kelto_ServerEntity_Physics_Constraint_TwoBody::GetConstraint() { return GetRecord(); }

// A joint needs both ends, so one GUID alone does not count.
bool Kelto_ServerEntity_Physics_Constraint_TwoBody::HasBodies()
{
    return m_uBodyAGUID != KELTO_GUID_UNREGISTERED && m_uBodyBGUID != KELTO_GUID_UNREGISTERED;
}

bool Kelto_ServerEntity_Physics_Constraint_TwoBody::IsConstrainedTo(u32 uGuid)
{
    return uGuid == m_uBodyAGUID || uGuid == m_uBodyBGUID;
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::RenderConstraintDebug()
{
    if (Kelto_Physics_Constraint_TwoBody* pxConstraint = GetRecord())
        pxConstraint->DebugRender();
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::SetConstraintFrame(const Kelto_AVector3& xPosition,
                                                                       const Kelto_AMatrix3x3& xOrientation)
{
    // The joint's frame is changed through Reset, where the one-body kind sets a world frame.
    // Nothing happens if the record is gone.
    if (Kelto_Physics_Constraint_TwoBody* pxConstraint = GetRecord())
        pxConstraint->Reset(xPosition, xOrientation);
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::InitialiseConstraint()
{
    // On a new entity, SetBodyAGUID followed by SetBodyBGUID comes through here twice: the first
    // call returns at this test, the second goes on to bind both bodies.
    if (!HasBodies())
        return;
    Kelto_Physics_Constraint_TwoBody* pxConstraint = GetRecord();
    if (!pxConstraint)
    {
        KELTO_ASSERT(pxConstraint, "Failed to find physics constraint for initialisation");
        return;
    }
    // Both are always resolved, so that each body reports and registers with its container.
    const s32 iHandleA = GetBodyHandle(m_uBodyAGUID, m_uBodyAPartID, 0);
    const s32 iHandleB = GetBodyHandle(m_uBodyBGUID, m_uBodyBPartID, 1);
    // A record that is not valid yet needs both handles: with A found and B missing, neither is
    // set. A valid record takes both as they are, even an invalid one.
    if (pxConstraint->IsValid() || (iHandleA != KELTO_INVALID_HANDLE && iHandleB != KELTO_INVALID_HANDLE))
    {
        pxConstraint->SetBodyA(iHandleA);
        pxConstraint->SetBodyB(iHandleB);
    }
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::SetBodyAGUID(u32 uGuid)
{
    m_uBodyAGUID = uGuid;
    InitialiseConstraint();
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::SetBodyBGUID(u32 uGuid)
{
    m_uBodyBGUID = uGuid;
    InitialiseConstraint();
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uChunkVersion = 0;
    xStream >> uChunkVersion;
    if (uChunkVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(uChunkVersion <= CURRENT_CHUNK_VERSION,
                      "Kelto_ServerEntity_Physics_Constraint_TwoBody: Unknown chunk version (%d)",
                      static_cast<int>(uChunkVersion));
        return;
    }
    // Version 0 holds the two GUIDs and then the record. Version 1 puts both part IDs between
    // them, A before B.
    xStream >> m_uBodyAGUID >> m_uBodyBGUID;
    if (uChunkVersion >= 1)
        xStream >> m_uBodyAPartID >> m_uBodyBPartID;
    DestroyConstraint();
    // Must be built after the fields above, since it reads its description from the same stream
    // position onwards.
    const Kelto_Physics_Constraint_TwoBody xRecord(xStream);
    m_uConstraintHandle = Kelto_Physics_ConstraintManager::CreateTwoBody(xRecord);
}

void Kelto_ServerEntity_Physics_Constraint_TwoBody::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Written in the order the reader expects, always at the current version, so data loaded as
    // version 0 is saved with part IDs.
    xStream << CURRENT_CHUNK_VERSION << m_uBodyAGUID << m_uBodyBGUID << m_uBodyAPartID << m_uBodyBPartID;
    if (const Kelto_Physics_Constraint_TwoBody* pxConstraint = GetRecord())
        pxConstraint->WriteToChunkStream(xStream);
    else
        // The record broke; the reader still expects a description.
        Kelto_Physics_Constraint_TwoBody().WriteToChunkStream(xStream);
}
