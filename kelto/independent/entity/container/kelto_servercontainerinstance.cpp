/*
 * Builds the server side of a container tree from definitions, drives input states down it and
 * saves and loads what changed. A collection creates its children on construction; its unique ID
 * must be set before Initialise, which hands IDs down and builds event caches. SetInputState then
 * runs from parent to child: each collection's state machine turns its inputs and health into the
 * inputs of its children, and changed collections are queued in the shared context until
 * RaisePendingEvents evaluates them. The context holds raw pointers that destructors remove, so it
 * must outlive its instances. Saved state is a list of size-tagged records matched to instances by
 * unique ID.
 */
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

#include "kelto/independent/entity/container/kelto_containerclienttwins.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cstdio>
#include <new>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// Held as a plain pointer and not deleted here. While it is null, Get() answers with the built-in
// twins instance.
Kelto_ServerContainerInstance_ClientTwins* g_pxClientTwins = nullptr;

// Vertical step per printed line and horizontal step per tree level of the debug text.
const f32 fDEBUG_LINE_HEIGHT = 14.0f;
const f32 fDEBUG_INDENT = 40.0f;

// A zero hash counts as off just like the named off state, so an input that was not set does not
// switch anything on.
bool IsOffInput(u32 uHash)
{
    return uHash == 0 || uHash == Kelto_ContainerState::GetOffStateHash();
}

// One input that is not off is enough to make the whole state count as on. A state with no inputs
// at all passes the loop untouched and counts as off.
bool AllInputsOff(const Kelto_Container_InputState& xState)
{
    for (u32 u = 0; u < xState.GetCount(); ++u)
        if (!IsOffInput(xState.GetInput(u)))
            return false;
    return true;
}

// The field order must match ReadPhysics. Twelve bytes of position, sixteen of orientation and
// twenty-four of velocities make 52, which the record sizes written elsewhere rely on.
void WritePhysics(Kelto_Chunk_Stream& rxStream, const Kelto_Container_StoredPhysicsParam& xParam)
{
    rxStream << xParam.m_xPosition << xParam.m_xOrientation << xParam.m_xLinearVelocity << xParam.m_xAngularVelocity;
}

// Without bVelocities the velocity fields keep whatever the record held before, because older
// record versions carry just position and orientation.
void ReadPhysics(Kelto_Chunk_Stream& rxStream, Kelto_Container_StoredPhysicsParam& rxParam, bool bVelocities)
{
    rxStream >> rxParam.m_xPosition >> rxParam.m_xOrientation;
    if (bVelocities)
        rxStream >> rxParam.m_xLinearVelocity >> rxParam.m_xAngularVelocity;
}

// Fills the parameter from a physics object: velocities only of an awake dynamic body.
void StoreFromPhysics(Kelto_Container_StoredPhysicsParam& rxParam, Kelto_Physics_Object& rxPhysics)
{
    rxParam.m_xPosition = rxPhysics.GetPosition();
    rxParam.m_xOrientation = Kelto_Quat(rxPhysics.GetOrientation());
    // Zeroed first so that a static, sleeping or bodiless object overwrites velocities left from
    // an earlier store.
    rxParam.m_xLinearVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    rxParam.m_xAngularVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (rxPhysics.GetType() == 2 && rxPhysics.GetRigidBodyInstance() && !rxPhysics.IsAsleep())
        rxPhysics.GetVelocities(rxParam.m_xLinearVelocity, rxParam.m_xAngularVelocity);
}

// Stores the object's state, making the record the first time; true when it was made.
bool StoreParam(Kelto_Container_StoredPhysicsParam*& rpxParam, Kelto_Physics_Object* pxPhysics)
{
    // A null object leaves an existing record as it was.
    if (!pxPhysics)
    {
        KELTO_ASSERTF(pxPhysics, "Null physics pointer");
        return false;
    }
    // Noted before the allocation, since the pointer alone no longer tells a new record from a
    // refreshed one. A false result therefore means either an update or a null object.
    const bool bCreated = rpxParam == nullptr;
    if (bCreated)
        rpxParam = new Kelto_Container_StoredPhysicsParam;
    StoreFromPhysics(*rpxParam, *pxPhysics);
    return bCreated;
}

// Limits just the stored position and leaves orientation and velocities alone; without a record
// nothing happens. With an x range of 0 to 10, a stored x of 12 becomes 10 and -3 becomes 0.
void ClampParam(Kelto_Container_StoredPhysicsParam* pxParam, f32 fMinX, f32 fMaxX, f32 fMinY, f32 fMaxY, f32 fMinZ,
                f32 fMaxZ)
{
    if (!pxParam)
        return;
    Kelto_Vector_3& x = pxParam->m_xPosition;
    x.x = x.x < fMinX ? fMinX : (x.x > fMaxX ? fMaxX : x.x);
    x.y = x.y < fMinY ? fMinY : (x.y > fMaxY ? fMaxY : x.y);
    x.z = x.z < fMinZ ? fMinZ : (x.z > fMaxZ ? fMaxZ : x.z);
}

void ReportUnknownVersion(u32 uVersion, const char* szClass)
{
    KELTO_ASSERTF(false, "Unknown chunk version (%u) in %s", uVersion, szClass);
}

} // namespace

// Passing null goes back to the built-in twins. The object passed in must stay alive while it is
// installed, as just its address is kept.
void Kelto_ServerContainerInstance_ClientTwins::Set(Kelto_ServerContainerInstance_ClientTwins* pxTwins)
{
    g_pxClientTwins = pxTwins;
}

Kelto_ServerContainerInstance_ClientTwins* Kelto_ServerContainerInstance_ClientTwins::Get()
{
    return g_pxClientTwins ? g_pxClientTwins : &Kelto_ContainerClientTwins::Instance();
}

// ---------------------------------------------------------------------------
// The base

Kelto_ServerContainerInstance::Kelto_ServerContainerInstance(const Kelto_Container* pxDefinition,
                                                             Kelto_ServerContainerInstanceContext* pxContext,
                                                             Kelto_ServerContainerInstance*)
    : Kelto_ContainerInstance(pxDefinition, 0), m_pxParent(nullptr), m_pxContext(pxContext), m_uOwnerGUID(999),
      m_fSwitchOnTime(Kelto_Timers::GetGameTime())
{
    // A leaf announces its own classification, so a filtered walk can decide from the mask whether
    // to enter it. Collections replace this mask with one that also covers their children.
    Kelto_ContainerTraversalMask xMask;
    xMask.m_bEventsValid = xMask.m_bKindsValid = true;
    xMask.m_uKinds = Kelto_ContainerTraversalMask::KindBit(GetClassification());
    SetTraversalMask(xMask);
}

// Link blocks outlive the instance unless lifted here. Derived destructors have already run at
// this point, so whatever SetPartLinkBlocks does with the instance can rely on the base part only,
// and the context and its entity must still be reachable.
Kelto_ServerContainerInstance::~Kelto_ServerContainerInstance()
{
    if (IsBlocking())
        SetWaypointBlocking(false);
}

// The parent passed to the constructor is ignored; this is where the parent link and the owner
// GUID take effect. Until then the parent is null and the owner is 999.
void Kelto_ServerContainerInstance::InitialiseBase(Kelto_ServerContainerInstance_Collection* pxParent,
                                                   const Kelto_ServerContainerInstance_InitContext& rxInit)
{
    m_pxParent = pxParent;
    m_uOwnerGUID = rxInit.m_uGuid;
}

void Kelto_ServerContainerInstance::WritePhysicsParams(Kelto_Chunk_Stream&) const {}
void Kelto_ServerContainerInstance::GatherPhysicsParams(Kelto_Container_GatheredPhysicsParam*&, u32&) const {}
void Kelto_ServerContainerInstance::WriteFloatParams(Kelto_Chunk_Stream&) const {}

// Writes a bare ID with no count or end mark, so the reader has to know from elsewhere how many
// follow.
void Kelto_ServerContainerInstance::WriteForcedOffInstanceParams(Kelto_Chunk_Stream& rxStream) const
{
    if (IsForcedOff())
        rxStream << (u32)GetUniqueID();
}

void Kelto_ServerContainerInstance::WriteOverrideStates(Kelto_Chunk_Stream&) const {}
void Kelto_ServerContainerInstance::WriteSharedMeshCachedData(Kelto_Chunk_Stream&) const {}

// Reaching this base version is a caller error: of the classes here, the collection and the mesh
// keep a physics record and override it.
bool Kelto_ServerContainerInstance::StorePhysicsParam(Kelto_Physics_Object*)
{
    KELTO_ASSERTF(false, "StorePhysicsParam() not implemented for this class!");
    return false;
}

void Kelto_ServerContainerInstance::ClampPosition(f32, f32, f32, f32, f32, f32)
{
    KELTO_ASSERTF(false, "ClampPosition() not implemented for this class!");
}

void Kelto_ServerContainerInstance::ClearPhysicsParam() {}

bool Kelto_ServerContainerInstance::GetVelocities(Kelto_Vector_3&, Kelto_Vector_3&) const
{
    return false;
}

bool Kelto_ServerContainerInstance::GetPosition(Kelto_Vector_3&) const
{
    return false;
}

const Kelto_Container_StoredPhysicsParam* Kelto_ServerContainerInstance::GetPhysicsParam() const
{
    return nullptr;
}

bool Kelto_ServerContainerInstance::GetBoundingBox(Kelto_Bounding_Box&)
{
    return false;
}

// A relative ID has its remaining path in the high bytes. Zero means the path ends here; a leaf
// has no children, so a path that goes on finds nothing.
Kelto_ServerContainerInstance* Kelto_ServerContainerInstance::FindInstance(u32 uRelativeID)
{
    return uRelativeID == 0 ? this : nullptr;
}

// The flag is set before the state changes and makes a second call return false without repeating
// the work. Nothing here clears it again.
bool Kelto_ServerContainerInstance::ForceOff()
{
    if (IsForcedOff())
        return false;
    SetFlag(FLAG_FORCED_OFF);
    SetInputState(Kelto_Container_InputState::GetOneInputOff(), nullptr);
    return true;
}

void Kelto_ServerContainerInstance::PreStateChange(Kelto_ContainerInstanceVisitor* pxVisitor)
{
    if (pxVisitor)
        pxVisitor->Visit(*this);
}

// Updates the off flag, waypoint blocking and switch-on time from the inputs, and returns true
// only when the instance went from on to off or back. A change between two different on states is
// not reported here; the collection detects that through its merge of the inputs.
bool Kelto_ServerContainerInstance::SetInputState(const Kelto_Container_InputState& xInputState,
                                                  Kelto_ContainerInstanceVisitor* pxVisitor)
{
    const bool bAllOff = AllInputsOff(xInputState);
    const Kelto_Container* pxDefinition = GetDefinition();
    if (pxDefinition && (pxDefinition->BlocksWaypoints() || pxDefinition->FindsBlockedWaypoints()))
    {
        const bool bOn = !bAllOff;
        // Compared with the blocking flag rather than with the previous on state. If
        // SetWaypointBlocking refused earlier, for example because the owner was not active, the
        // flags still differ and the next call tries again.
        if (IsBlocking() != bOn)
            SetWaypointBlocking(bOn);
    }
    // Read before the flag is touched, since both the switch-on time and the return value need the
    // old state.
    const bool bWasOff = IsOff();
    if (bAllOff)
        SetFlag(FLAG_OFF);
    else
    {
        ClearFlag(FLAG_OFF);
        // Restarted only when coming from off, so repeated on states keep the time at which the
        // instance was first switched on.
        if (bWasOff)
            m_fSwitchOnTime = Kelto_Timers::GetGameTime();
    }
    if (pxVisitor)
        pxVisitor->Visit(*this);
    return bWasOff != IsOff();
}

void Kelto_ServerContainerInstance::PostStateChange(Kelto_ContainerInstanceVisitor* pxVisitor)
{
    if (pxVisitor)
        pxVisitor->Visit(*this);
}

// The base keeps no inputs of its own and rebuilds a one-input state from the off flag, so the
// exact hash it was last given cannot be read back.
const Kelto_Container_InputState& Kelto_ServerContainerInstance::GetInputState() const
{
    return IsOff() ? Kelto_Container_InputState::GetOneInputOff() : Kelto_Container_InputState::GetOneInputOn();
}

void Kelto_ServerContainerInstance::ReadFromChunkStream(Kelto_Chunk_Stream&, u32, Kelto_ServerContainerInstance_Owner*) {}
void Kelto_ServerContainerInstance::WriteToChunkStream(Kelto_Chunk_Stream&) const {}

void Kelto_ServerContainerInstance::TraverseFiltered(Kelto_ContainerInstanceVisitor& rxVisitor,
                                                     const Kelto_ContainerTraversalMask&)
{
    rxVisitor.Visit(*this);
}

void Kelto_ServerContainerInstance::TraverseFilteredConst(Kelto_ContainerInstanceVisitor& rxVisitor,
                                                          const Kelto_ContainerTraversalMask&)
{
    rxVisitor.Visit(*this);
}

bool Kelto_ServerContainerInstance::WatchesParentState() const
{
    return false;
}

// The filter comes from the visitor itself. The root is visited whatever the filter says, because
// masks are tested on children just before they are entered.
void Kelto_ServerContainerInstance::VisitTree(Kelto_ServerContainerInstance* pxRoot, Kelto_ContainerInstanceVisitor& rxVisitor)
{
    if (!pxRoot)
        return;
    Kelto_ContainerTraversalMask xFilter;
    rxVisitor.GetFilter(xFilter);
    pxRoot->TraverseFilteredConst(rxVisitor, xFilter);
}

// Unique IDs are turned into a path relative to the root before the search. An invalid ID is
// handed over as it is, without conversion.
Kelto_ServerContainerInstance* Kelto_ServerContainerInstance::FindInstanceByUniqueID(Kelto_ServerContainerInstance* pxRoot,
                                                                                     u32 uID)
{
    if (!pxRoot)
        return nullptr;
    if (Kelto_Container_UID::IsInvalid(uID))
        return pxRoot->FindInstance(uID);
    return pxRoot->FindInstance(Kelto_Container_UID::MakeRelative(uID));
}

// The cast trusts the classification, so an instance class that reports the collection
// classification must derive from the collection class.
Kelto_ServerContainerInstance_Collection* Kelto_ServerContainerInstance::FindCollection(Kelto_ServerContainerInstance* pxRoot,
                                                                                        u32 uID)
{
    Kelto_ServerContainerInstance* px = FindInstanceByUniqueID(pxRoot, uID);
    return px && px->GetClassification() == KeltoContainerClass_Collection
               ? static_cast<Kelto_ServerContainerInstance_Collection*>(px)
               : nullptr;
}

Kelto_ServerContainerInstance_Mesh* Kelto_ServerContainerInstance::FindMesh(Kelto_ServerContainerInstance* pxRoot, u32 uID)
{
    // A game mesh creator may make another class: only the engine's is taken as a mesh.
    return dynamic_cast<Kelto_ServerContainerInstance_Mesh*>(FindInstanceByUniqueID(pxRoot, uID));
}

// Finds the collection an ID belongs to: the addressed instance itself when it is a collection,
// otherwise its parent. For 0x10203 the parent is 0x102 and the low byte 3 names child 2; a mesh
// there gives 0x102, a nested collection gives itself.
Kelto_ServerContainerInstance_Collection* Kelto_ServerContainerInstance::FindOwningCollection(
    Kelto_ServerContainerInstance* pxRoot, u32 uID)
{
    if (Kelto_Container_UID::IsInvalid(uID))
        return FindCollection(pxRoot, uID);
    Kelto_ServerContainerInstance_Collection* pxParent = FindCollection(pxRoot, uID >> 8);
    if (!pxParent)
        return nullptr;
    // The low byte holds the child index plus one, which leaves zero to mean that no child is
    // named. In that case the parent is the answer.
    const u32 uIndexPlusOne = uID & 0xFFu;
    if (uIndexPlusOne != 0)
    {
        Kelto_ServerContainerInstance* pxChild = pxParent->GetChildInstance(uIndexPlusOne - 1);
        if (pxChild && pxChild->GetClassification() == KeltoContainerClass_Collection)
            return static_cast<Kelto_ServerContainerInstance_Collection*>(pxChild);
    }
    return pxParent;
}

// Searches depth first with each node tested before its children. When several instances share a
// definition, the first one in child order wins.
Kelto_ServerContainerInstance* Kelto_ServerContainerInstance::FindByContainerHash(Kelto_ServerContainerInstance* pxCollection,
                                                                                  u32 uHash)
{
    if (!pxCollection)
        return nullptr;
    if (pxCollection->GetContainerHash() == uHash)
        return pxCollection;
    if (pxCollection->GetClassification() != KeltoContainerClass_Collection)
        return nullptr;
    Kelto_ServerContainerInstance_Collection* px = static_cast<Kelto_ServerContainerInstance_Collection*>(pxCollection);
    for (u32 u = 0; u < px->GetNumChildren(); ++u)
    {
        Kelto_ServerContainerInstance* pxChild = px->GetChildInstance(u);
        if (!pxChild)
            continue;
        Kelto_ServerContainerInstance* pxFound = FindByContainerHash(pxChild, uHash);
        if (pxFound)
            return pxFound;
    }
    return nullptr;
}

// Asks the owning entity to set or lift this part's link blocks and changes the flag only when
// that succeeded, so the flag mirrors what the entity accepted. A false result leaves the flag as
// it was.
bool Kelto_ServerContainerInstance::SetWaypointBlocking(bool bOn)
{
    const Kelto_Container* pxDefinition = GetDefinition();
    if (!pxDefinition || !(pxDefinition->BlocksWaypoints() || pxDefinition->FindsBlockedWaypoints()))
        return false;
    // The owning entity is the one whose tree this is; a context of another GUID's entity is none.
    Kelto_ServerContainerInstance_Owner* pxServer = m_pxContext ? m_pxContext->GetEntity() : nullptr;
    if (pxServer && pxServer->GetOwnerGUID() != m_uOwnerGUID)
        pxServer = nullptr;
    if (!pxServer)
    {
        KELTO_ASSERTF(pxServer, "Null server entity pointer");
        return false;
    }
    // Blocks can be set only while the owner is active, but they can be lifted at any time.
    // Destroying an instance of an inactive owner must still be able to clear them.
    if (bOn && !pxServer->IsOwnerActive())
        return false;
    if (!pxServer->SetPartLinkBlocks(*this, bOn))
        return false;
    if (bOn)
        SetFlag(FLAG_BLOCKING);
    else
        ClearFlag(FLAG_BLOCKING);
    return true;
}

// Meant for a refresh of definitions that look up the waypoints they block. A definition that only
// has BlocksWaypoints is left alone here and changes through SetInputState.
void Kelto_ServerContainerInstance::UpdateWaypointBlocking(bool bOn)
{
    if (GetDefinition() && GetDefinition()->FindsBlockedWaypoints())
        SetWaypointBlocking(bOn);
}

// Queues a collection for RaisePendingEvents and can extend that to its ancestors and to watching
// child collections. The result speaks for pxInstance alone: it is false when that collection has
// no event caches, even if parents or children were queued on the way.
bool Kelto_ServerContainerInstance::MarkPendingEvents(Kelto_ServerContainerInstanceContext& rxContext,
                                                      Kelto_ServerContainerInstance_Collection* pxInstance,
                                                      bool bWithParents, bool bWithChildCollections)
{
    if (!pxInstance)
        return false;
    // The climb passes false for the child option, so ancestors are queued without also waking
    // their other child collections.
    if (bWithParents && pxInstance->GetParent())
        MarkPendingEvents(rxContext, pxInstance->GetParent(), true, false);
    // Only a definition with this flag passes a change down, and only to direct child collections
    // that watch their parent. Both options are false in that call, so it goes no deeper and does
    // not climb back up.
    if (bWithChildCollections && pxInstance->GetDefinition() &&
        (static_cast<const Kelto_Container_Collection*>(pxInstance->GetDefinition())->GetCollectionFlags() &
         Kelto_Container_Collection::FLAG_STATE_CHANGE_MARKS_WATCHERS) != 0)
    {
        for (u32 u = 0; u < pxInstance->GetNumChildren(); ++u)
        {
            Kelto_ServerContainerInstance* pxChild = pxInstance->GetChildInstance(u);
            if (pxChild && pxChild->GetClassification() == KeltoContainerClass_Collection && pxChild->WatchesParentState())
                MarkPendingEvents(rxContext, static_cast<Kelto_ServerContainerInstance_Collection*>(pxChild), false,
                                  false);
        }
    }
    // Collections without caches stay out of the queue. DropEventCaches depends on this: it
    // removes a collection from the queue only when it has caches.
    if (pxInstance->GetNumEventCaches() == 0)
        return false;
    Kelto_Container_System::MarkServerEntityChanged(pxInstance->GetOwnerGUID());
    const auto xIt = rxContext.m_xPendingEvents.find(pxInstance->GetUniqueID());
    // Queuing the same collection twice succeeds without a second entry. If another collection
    // already holds this ID, that entry stays and the result is false.
    if (xIt != rxContext.m_xPendingEvents.end())
        return xIt->second == pxInstance;
    return rxContext.m_xPendingEvents.emplace(pxInstance->GetUniqueID(), pxInstance).second;
}

void Kelto_ServerContainerInstance::RemovePendingEvents(Kelto_ServerContainerInstanceContext& rxContext,
                                                        Kelto_ServerContainerInstance_Collection* pxInstance)
{
    if (pxInstance)
        rxContext.m_xPendingEvents.erase(pxInstance->GetUniqueID());
}

// Evaluates the queued collections in ascending order of unique ID and then empties the queue. An
// entry queued during the run under a higher ID is still reached: with 3 and 7 waiting, a 5 queued
// while 3 runs is evaluated next.
void Kelto_ServerContainerInstance::RaisePendingEvents(Kelto_ServerContainerInstanceContext& rxContext,
                                                       Kelto_EventContextCollection& rxEventContext)
{
    // An action can mark or drop collections while this runs: the next entry is looked up afresh each time.
    std::map<u32, Kelto_ServerContainerInstance_Collection*>& xPending = rxContext.m_xPendingEvents;
    for (auto xIt = xPending.begin(); xIt != xPending.end();)
    {
        // Copied before the call, because an action may destroy this collection and with it the
        // map entry the iterator points to.
        const u32 uUniqueID = xIt->first;
        xIt->second->RaiseEvents(rxEventContext);
        // Continues from the copied key, which works whether or not the entry just handled still
        // exists.
        xIt = xPending.upper_bound(uUniqueID);
    }
    xPending.clear();
}

// Registering the same constraint again succeeds. A different one under an ID already taken is
// refused and the first stays, so the unique ID must be set before this is called.
bool Kelto_ServerContainerInstance::RegisterConstraint(Kelto_ServerContainerInstanceContext& rxContext,
                                                       Kelto_ServerContainerInstance_Constraint* pxConstraint)
{
    if (!pxConstraint)
        return false;
    const u32 uUniqueID = pxConstraint->GetUniqueID();
    KELTO_ASSERTF(uUniqueID != uKELTO_CONTAINER_UNIQUE_ID_INVALID, "Invalid unique ID in RegisterConstraint.");
    const auto xIt = rxContext.m_xConstraints.find(uUniqueID);
    if (xIt != rxContext.m_xConstraints.end())
        return xIt->second == pxConstraint;
    return rxContext.m_xConstraints.emplace(uUniqueID, pxConstraint).second;
}

bool Kelto_ServerContainerInstance::UnregisterConstraint(Kelto_ServerContainerInstanceContext& rxContext,
                                                         Kelto_ServerContainerInstance_Constraint* pxConstraint)
{
    if (!pxConstraint)
        return false;
    const auto xIt = rxContext.m_xConstraints.find(pxConstraint->GetUniqueID());
    // Another constraint under the same (invalid) ID stays registered.
    if (xIt == rxContext.m_xConstraints.end() || xIt->second != pxConstraint)
        return false;
    rxContext.m_xConstraints.erase(xIt);
    return true;
}

// The loop holds an iterator into the table, so the visitor must not register, unregister or
// destroy constraints while it runs.
void Kelto_ServerContainerInstance::VisitConstraints(Kelto_ServerContainerInstanceContext& rxContext,
                                                     Kelto_ContainerInstanceVisitor& rxVisitor)
{
    for (auto& xEntry : rxContext.m_xConstraints)
        rxVisitor.Visit(*xEntry.second);
}

void Kelto_ServerContainerInstance::VisitConstraintIDs(Kelto_ServerContainerInstanceContext& rxContext,
                                                       Kelto_ContainerInstanceIDVisitor& rxVisitor)
{
    for (auto& xEntry : rxContext.m_xConstraints)
        rxVisitor.Visit(xEntry.first);
}

// The size counts the payload after this header and not the header itself. ReadInstanceData reads
// these fields in the same order and uses the size to find the next record.
void Kelto_ServerContainerInstance::WriteRecordHeader(Kelto_Chunk_Stream& rxStream, u16 usSize, u16 usVersion) const
{
    rxStream << usSize << usVersion << (u32)GetUniqueID() << GetContainerHash() << GetClassification();
}

// The block is a version number, the records of the tree and a closing -1. A null root writes a
// lone 0 instead, which the reader takes as an empty block with no terminator to expect.
void Kelto_ServerContainerInstance::WriteInstanceData(Kelto_Chunk_Stream& rxStream, const Kelto_ServerContainerInstance* pxRoot)
{
    if (!pxRoot)
    {
        rxStream << (s32)0;
        return;
    }
    rxStream << (s32)iINSTANCE_DATA_VERSION;
    pxRoot->WriteToChunkStream(rxStream);
    rxStream << (s32)-1;
}

// Applies saved records to a tree that already exists; it does not create instances. Records may
// come in any order, since each one is matched by unique ID, and one whose instance is gone or now
// has another definition is skipped by its size. On a truncated stream it stops, keeping the
// records applied so far.
void Kelto_ServerContainerInstance::ReadInstanceData(Kelto_Chunk_Stream& rxStream, Kelto_ServerContainerInstance* pxRoot,
                                                     Kelto_ServerContainerInstance_Owner* pxEntity)
{
    if (rxStream.GetBytesLeft() < 4)
    {
        KELTO_ASSERTF(false, "Error: Unexpectedly reached end of chunkstream.");
        return;
    }
    s32 iVersion = 0;
    rxStream >> iVersion;
    // Version 0 is what a null root writes, and nothing follows it.
    if (iVersion == 0)
        return;
    if (iVersion != iINSTANCE_DATA_VERSION)
    {
        KELTO_ASSERTF(false, "Invalid version (%d) for server container instance data header", iVersion);
        return;
    }
    for (;;)
    {
        // A block without its terminator stops at the end of the entity's chunk.
        if (rxStream.GetBytesLeft() < 4)
        {
            KELTO_ASSERTF(false, "Error: Unexpectedly reached end of chunkstream.");
            return;
        }
        // Peeked rather than read, because the same four bytes are the size and version of the
        // next record when they are not the terminator. Both halves would have to be 0xFFFF to be
        // mistaken for it, and the versions written here are small.
        if (rxStream.PeekU32() == 0xFFFFFFFFu)
            break;
        if (rxStream.GetBytesLeft() < Kelto_ServerContainerInstance_RecordHeader::uSTREAM_SIZE)
        {
            KELTO_ASSERTF(false, "Error: Unexpectedly reached end of chunkstream.");
            return;
        }
        Kelto_ServerContainerInstance_RecordHeader xHeader;
        rxStream >> xHeader.m_usSize >> xHeader.m_usVersion >> xHeader.m_uUniqueID >> xHeader.m_uContainerHash >>
            xHeader.m_uClassification;
        const u32 uBytesLeft = rxStream.GetBytesLeft();
        Kelto_ServerContainerInstance* pxFound = FindInstanceByUniqueID(pxRoot, xHeader.m_uUniqueID);
        // The ID alone is not proof of a match: after a change of the definition the same position
        // in the tree may hold something else. Its payload would then be read in the wrong layout.
        if (pxFound && (pxFound->GetContainerHash() != xHeader.m_uContainerHash ||
                        pxFound->GetClassification() != xHeader.m_uClassification))
            pxFound = nullptr;
        if (pxFound && xHeader.m_usSize <= uBytesLeft)
        {
            // The payload is read from its own bytes: whatever its reader takes, the next record starts where
            // the size says, and a reader cannot run on into the next record.
            std::vector<u8> aucPayload(xHeader.m_usSize);
            if (xHeader.m_usSize != 0 && rxStream.Read(xHeader.m_usSize, aucPayload.data()) != xHeader.m_usSize)
            {
                KELTO_ASSERTF(false, "Error: Unexpectedly reached end of chunkstream.");
                return;
            }
            Kelto_Chunk_Memory_Stream xPayload(xHeader.m_usSize, static_cast<const void*>(aucPayload.data()));
            pxFound->ReadFromChunkStream(xPayload, xHeader.m_usVersion, pxEntity);
            continue;
        }
        // With a null root no record can match, so that is not reported and the block is merely
        // skipped.
        if (pxRoot)
            KELTO_ASSERTF(pxFound, "Server instance not found.");
        // The size is compared with the bytes left before skipping, so a record that claims more
        // than the stream holds ends the read.
        if (xHeader.m_usSize > uBytesLeft || rxStream.SkipBytes(xHeader.m_usSize) != xHeader.m_usSize)
        {
            KELTO_ASSERTF(false, "Error: Unexpectedly reached end of chunkstream.");
            return;
        }
    }
    // The loop leaves the peeked terminator in the stream. It is consumed here so that the next
    // reader of the stream starts behind the block.
    s32 iTerminator = 0;
    rxStream >> iTerminator;
}

// Prints all bits set when the mask is not valid, which sets that case apart from a valid mask
// with few bits.
u32 Kelto_ServerContainerInstance::GetDebugEventsMask() const
{
    return GetTraversalMask().m_bEventsValid ? GetTraversalMask().m_uEvents : 0xFFFFFFFFu;
}

u32 Kelto_ServerContainerInstance::GetDebugKindsMask() const
{
    return GetTraversalMask().m_bKindsValid ? GetTraversalMask().m_uKinds : 0xFFFFFFFFu;
}

// Moves the shared cursor down by one line, so callers print line after line without tracking the
// position themselves.
void Kelto_ServerContainerInstance::DebugLine(Kelto_ContainerDebugCursor& rxCursor, const char* szLine) const
{
    Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(rxCursor.m_fX, rxCursor.m_fY), GetDebugColour(), "%s", szLine);
    rxCursor.m_fY += fDEBUG_LINE_HEIGHT;
}

// ---------------------------------------------------------------------------
// Collection

Kelto_ServerContainerInstance_Collection::Kelto_ServerContainerInstance_Collection(
    const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance(pxDefinition, pxContext, pxParent), m_pxPhysicsParam(nullptr),
      m_pxSharedMeshCachedData(nullptr), m_uInputOverrideMask(0)
{
    // Children are created in definition order, and their index is what the unique IDs and the
    // health child index refer to. An entry can be null when no instance was made; it keeps its
    // slot so that later indices do not shift, which is why the loops in this class test each
    // child.
    const Kelto_Container_Collection& xCollection = GetCollection();
    m_xChildren.Reserve(xCollection.GetNumChildren());
    for (u32 u = 0; u < xCollection.GetNumChildren(); ++u)
        m_xChildren.PushBack(Kelto_Container_System::CreateServerInstance(xCollection.GetChildHash(u), pxContext, pxParent));
    RecomputeTraversalMask();
}

Kelto_ServerContainerInstance_Collection::~Kelto_ServerContainerInstance_Collection()
{
    // Children go first, while this collection and its caches are still whole.
    DestroyChildren();
    DropEventCaches();
    delete m_pxPhysicsParam;
    delete m_pxSharedMeshCachedData;
}

const Kelto_Container_Collection& Kelto_ServerContainerInstance_Collection::GetCollection() const
{
    return *static_cast<const Kelto_Container_Collection*>(GetDefinition());
}

void Kelto_ServerContainerInstance_Collection::DestroyChildren()
{
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        Kelto_Container_System::DestroyServerInstance(m_xChildren[u]);
    // Emptied before the mask is rebuilt, since the rebuild reads each child and would otherwise
    // touch destroyed ones.
    m_xChildren.Clear();
    RecomputeTraversalMask();
}

// Deletes the caches, first taking the collection out of the pending queue. The queue holds a raw
// pointer that RaisePendingEvents would otherwise follow after the collection is gone.
void Kelto_ServerContainerInstance_Collection::DropEventCaches()
{
    if (m_xEventCaches.GetSize() != 0)
    {
        if (GetContext())
            RemovePendingEvents(*GetContext(), this);
        for (u32 u = 0; u < m_xEventCaches.GetSize(); ++u)
            delete m_xEventCaches[u];
        m_xEventCaches.Clear();
    }
    RecomputeTraversalMask();
}

// Sums up what a filtered walk can find below this node: its own kind, whether it has event
// caches, and the masks of children that are on. It must run again whenever caches, children or
// their off states change, or walks will skip or enter branches wrongly.
void Kelto_ServerContainerInstance_Collection::RecomputeTraversalMask()
{
    Kelto_ContainerTraversalMask xMask;
    xMask.m_uEvents = m_xEventCaches.GetSize() != 0 ? 1u : 0u;
    xMask.m_uKinds = Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Collection);
    xMask.m_bEventsValid = xMask.m_bKindsValid = true;
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
    {
        const Kelto_ServerContainerInstance* pxChild = m_xChildren[u];
        // An off child adds nothing to the mask of its parent, so a walk looking for its kind can
        // pass over the whole branch.
        if (pxChild && !pxChild->IsOff())
            xMask.Add(pxChild->GetTraversalMask());
    }
    SetTraversalMask(xMask);
}

// Sets up the subtree from the top down and then builds the event caches. The unique ID of this
// collection must be set already, because the IDs of the children are made from it. It can run
// again: old caches are dropped before new ones are added.
void Kelto_ServerContainerInstance_Collection::Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                                                          Kelto_ServerContainerInstance_InitContext& rxInit)
{
    InitialiseBase(pxParent, rxInit);
    const Kelto_Container_Collection& xCollection = GetCollection();
    // The flag spreads from a parent to the collections below it, so it has to be set before the
    // children are initialised. NotifyMeshAnimFinished relies on this when it decides how far to
    // climb.
    if (xCollection.GetExtraHashes().GetSize() != 0 || (pxParent && pxParent->GetFlag(FLAG_LISTENS_FOR_MESH_ANIMS)))
        SetFlag(FLAG_LISTENS_FOR_MESH_ANIMS);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
    {
        Kelto_ServerContainerInstance* pxChild = m_xChildren[u];
        if (!pxChild)
            continue;
        const Kelto_Container_UniqueID uNextID = Kelto_Container_UID::MakeChildID(GetUniqueID(), u);
        KELTO_ASSERTF(uNextID != uKELTO_CONTAINER_UNIQUE_ID_INVALID,
                      "Invalid Unique ID generated for server container instance (0x%08x).", GetContainerHash());
        // Set before the child's own Initialise, which already uses it: a nested collection
        // derives further IDs from it and a constraint registers under it.
        pxChild->SetUniqueID(uNextID);
        pxChild->Initialise(this, rxInit);
    }
    // Without this a second Initialise would add another set of caches and evaluate the events
    // twice.
    DropEventCaches();
    const Kelto_Collection_Vector<Kelto_Event>& xEvents = xCollection.GetEvents();
    if (xEvents.GetSize() != 0)
    {
        Kelto_EventContextCollection xProbe(KELTO_EVENTCONTEXT_FLAG_SERVER);
        m_xEventCaches.Reserve(xEvents.GetSize());
        // Events that cannot have a cache in a server context are left out, so the number of
        // caches can be lower than the number of events and their indices need not match.
        for (u32 u = 0; u < xEvents.GetSize(); ++u)
            if (xEvents[u].CanCreateCache(xProbe))
                m_xEventCaches.PushBack(new Kelto_EventCache(xEvents[u], xProbe));
    }
    // Needed again after the caches are built, as the event bit of the mask depends on there being
    // at least one.
    RecomputeTraversalMask();
}

Kelto_ServerContainerInstance* Kelto_ServerContainerInstance_Collection::GetChildInstance(u32 uIndex) const
{
    return uIndex < m_xChildren.GetSize() ? m_xChildren[uIndex] : nullptr;
}

// The definition names the health child by index, and a negative index means it has none. Only
// direct children are considered. With bSkipWhenOff a health part that is switched off is treated
// as missing.
Kelto_ServerContainerInstance_Health* Kelto_ServerContainerInstance_Collection::GetHealthInstance(bool bSkipWhenOff) const
{
    const s16 iIndex = GetCollection().GetHealthChildIndex();
    if (iIndex < 0 || (u32)iIndex >= m_xChildren.GetSize())
        return nullptr;
    Kelto_ServerContainerInstance* pxHealth = m_xChildren[(u32)iIndex];
    if (!pxHealth)
    {
        KELTO_ASSERTF(pxHealth, "Couldn't find the health container.");
        return nullptr;
    }
    Kelto_ServerContainerInstance_Health* px = dynamic_cast<Kelto_ServerContainerInstance_Health*>(pxHealth);
    if (!px || (bSkipWhenOff && px->IsOff()))
        return nullptr;
    return px;
}

// A health part that is off still counts here. A collection without one reports 100, so its state
// machine picks the states of full health.
f32 Kelto_ServerContainerInstance_Collection::GetHealthPercentage() const
{
    const Kelto_ServerContainerInstance_Health* pxHealth = GetHealthInstance(false);
    return pxHealth ? pxHealth->GetHealthPercentage() : 100.0f;
}

// Lets a caller ask whether going from one percentage to the other matters for the current inputs,
// without changing anything.
bool Kelto_ServerContainerInstance_Collection::HasHealthStateChange(f32 fPercentageA, f32 fPercentageB) const
{
    return GetCollection().GetStateMachine().HasHealthStateChange(m_xInputState, fPercentageA, fPercentageB);
}

// Only stores the inputs and the mask. Children and events do not react until SetInputState next
// runs.
void Kelto_ServerContainerInstance_Collection::StoreInputOverride(const Kelto_Container_InputState& xInputState,
                                                                  u32 uOverrideMask)
{
    m_xInputState = xInputState;
    m_uInputOverrideMask = uOverrideMask;
}

// Merges the new inputs under the override mask, works out the current states from inputs and
// health, and passes each child the inputs computed for its definition hash. The result is true
// when the inputs, this off state or anything below changed. Since health is read here, a change
// of health reaches the children through this call too.
bool Kelto_ServerContainerInstance_Collection::SetInputState(const Kelto_Container_InputState& xInputState,
                                                             Kelto_ContainerInstanceVisitor* pxVisitor)
{
    bool bChanged = Kelto_ContainerStateMachine::MergeInputs(m_xInputState, m_uInputOverrideMask, xInputState);
    // Uses the merged inputs rather than the ones passed in, so that overridden inputs also decide
    // whether the collection counts as off.
    if (Kelto_ServerContainerInstance::SetInputState(m_xInputState, pxVisitor))
        bChanged = true;
    const Kelto_Container_Collection& xCollection = GetCollection();
    KELTO_ASSERTF(xCollection.GetNumInputs() == xInputState.GetCount(), "Mismatch in number of state inputs");
    Kelto_ContainerCurrentStates xStates;
    // The states are worked out once for all inputs and reused for each child below.
    xCollection.GetStateMachine().GetCurrentStates(m_xInputState, GetHealthPercentage(), xStates);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
    {
        Kelto_ServerContainerInstance* pxChild = m_xChildren[u];
        if (!pxChild)
            continue;
        Kelto_Container_InputState xChildInputs;
        Kelto_ContainerStateMachine::ComputeChildInputs(xStates, xCollection.GetChildHash(u), xChildInputs);
        if (pxChild->SetInputState(xChildInputs, pxVisitor))
            bChanged = true;
    }
    // The children may have been switched on or off just now, and the mask leaves out those that
    // are off.
    RecomputeTraversalMask();
    // Queued after the whole subtree has its new state. Events are not evaluated here, so several
    // changes before the next RaisePendingEvents lead to a single evaluation of each collection.
    if (bChanged && GetContext())
        MarkPendingEvents(*GetContext(), this, true, true);
    return bChanged;
}

// Differs from the base in that a collection may have several inputs: it builds a state with the
// same number of inputs, each of them off, to match what SetInputState expects.
bool Kelto_ServerContainerInstance_Collection::ForceOff()
{
    if (IsForcedOff())
        return false;
    SetFlag(FLAG_FORCED_OFF);
    Kelto_Container_InputState xOff = m_xInputState;
    for (u32 u = 0; u < xOff.GetCount(); ++u)
        xOff.SetInput(u, Kelto_ContainerState::GetOffStateHash());
    SetInputState(xOff, nullptr);
    return true;
}

// Follows a path whose top byte is the child index plus one and shifts that byte out at each
// level. For 0x02030000 this takes child 1 and passes on 0x03000000; that one takes child 2 and
// passes on 0, which means itself.
Kelto_ServerContainerInstance* Kelto_ServerContainerInstance_Collection::FindInstance(u32 uRelativeID)
{
    if (uRelativeID == 0xFFFFFFFFu)
        return nullptr;
    if (uRelativeID == 0)
        return this;
    // The path is not finished, yet its top byte is zero and names no child. Subtracting one below
    // would wrap around.
    if (uRelativeID < 0x1000000u)
    {
        KELTO_ASSERTF(false, "Invalid container child ID.");
        return nullptr;
    }
    const u32 uChild = (uRelativeID >> 24) - 1;
    if (uChild >= m_xChildren.GetSize())
    {
        KELTO_ASSERTF(false, "Invalid child ID");
        return nullptr;
    }
    Kelto_ServerContainerInstance* pxChild = m_xChildren[uChild];
    return pxChild ? pxChild->FindInstance(uRelativeID << 8) : nullptr;
}

// The collection is visited before its children, here as well as in PostStateChange.
void Kelto_ServerContainerInstance_Collection::PreStateChange(Kelto_ContainerInstanceVisitor* pxVisitor)
{
    if (pxVisitor)
        pxVisitor->Visit(*this);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->PreStateChange(pxVisitor);
}

void Kelto_ServerContainerInstance_Collection::PostStateChange(Kelto_ContainerInstanceVisitor* pxVisitor)
{
    if (pxVisitor)
        pxVisitor->Visit(*this);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->PostStateChange(pxVisitor);
}

// Each child is tested by its own mask, which already covers what lies below it, so one failed
// test skips a whole branch. Nodes on the way to a match are visited too, and visitors must be
// ready for kinds they did not ask for.
void Kelto_ServerContainerInstance_Collection::TraverseFiltered(Kelto_ContainerInstanceVisitor& rxVisitor,
                                                                const Kelto_ContainerTraversalMask& xFilter)
{
    rxVisitor.Visit(*this);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u] && m_xChildren[u]->GetTraversalMask().Passes(xFilter))
            m_xChildren[u]->TraverseFiltered(rxVisitor, xFilter);
}

void Kelto_ServerContainerInstance_Collection::TraverseFilteredConst(Kelto_ContainerInstanceVisitor& rxVisitor,
                                                                     const Kelto_ContainerTraversalMask& xFilter)
{
    rxVisitor.Visit(*this);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u] && m_xChildren[u]->GetTraversalMask().Passes(xFilter))
            m_xChildren[u]->TraverseFilteredConst(rxVisitor, xFilter);
}

bool Kelto_ServerContainerInstance_Collection::WatchesParentState() const
{
    return GetCollection().WatchesParentState();
}

// Evaluates the caches in the order of the definition's events. The unique ID is written into the
// shared context on each call because the same context is used for one collection after another.
void Kelto_ServerContainerInstance_Collection::RaiseEvents(Kelto_EventContextCollection& rxEventContext)
{
    // A condition or action learns from this entry which collection holds it.
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    if (rxEventContext.GetContext(pxID))
        pxID->SetUniqueID(GetUniqueID());
    for (u32 u = 0; u < m_xEventCaches.GetSize(); ++u)
        m_xEventCaches[u]->Evaluate(rxEventContext);
}

// Raises the events of this collection when the finished mesh is one its definition lists, then
// tells the parent. The mesh is identified by its definition hash, so two meshes of the same
// definition look alike to the conditions.
void Kelto_ServerContainerInstance_Collection::NotifyMeshAnimFinished(const Kelto_ServerContainerInstance& xMesh)
{
    const Kelto_Container_Collection& xCollection = GetCollection();
    if (xCollection.GetExtraHashes().GetSize() != 0 && m_xEventCaches.GetSize() != 0 &&
        xCollection.IsExtraHash(xMesh.GetContainerHash()) && GetContext())
    {
        Kelto_EventContextCollection* pxEventContext = GetContext()->GetEventContext();
        if (pxEventContext)
        {
            Kelto_EventContext_ContainerMeshAnimFinished* pxFinished = nullptr;
            // Conditions read the finished mesh from this entry. It is set back to 0 afterwards so
            // that later evaluations with the same context do not see the animation as finished
            // again.
            if (pxEventContext->GetContext(pxFinished))
                pxFinished->SetMeshHash(xMesh.GetContainerHash());
            RaiseEvents(*pxEventContext);
            if (pxFinished)
                pxFinished->SetMeshHash(0);
        }
    }
    // Initialise passes the flag down from any collection that lists meshes. A parent without it
    // therefore has no listing collection above it either, and the climb can stop there.
    if (GetParent() && GetParent()->GetFlag(FLAG_LISTENS_FOR_MESH_ANIMS))
        GetParent()->NotifyMeshAnimFinished(xMesh);
}

bool Kelto_ServerContainerInstance_Collection::StorePhysicsParam(Kelto_Physics_Object* pxPhysics)
{
    return StoreParam(m_pxPhysicsParam, pxPhysics);
}

void Kelto_ServerContainerInstance_Collection::ClampPosition(f32 fMinX, f32 fMaxX, f32 fMinY, f32 fMaxY, f32 fMinZ, f32 fMaxZ)
{
    ClampParam(m_pxPhysicsParam, fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ);
}

// Drops the records of the whole subtree, not just the one of this collection.
void Kelto_ServerContainerInstance_Collection::ClearPhysicsParam()
{
    delete m_pxPhysicsParam;
    m_pxPhysicsParam = nullptr;
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->ClearPhysicsParam();
}

bool Kelto_ServerContainerInstance_Collection::GetVelocities(Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular) const
{
    if (!m_pxPhysicsParam)
        return false;
    rxLinear = m_pxPhysicsParam->m_xLinearVelocity;
    rxAngular = m_pxPhysicsParam->m_xAngularVelocity;
    return true;
}

// Sends ID, position and orientation without velocities, unlike the saved record. No count is
// written, so the reader needs it from elsewhere.
void Kelto_ServerContainerInstance_Collection::WritePhysicsParams(Kelto_Chunk_Stream& rxStream) const
{
    if (m_pxPhysicsParam)
        rxStream << (u32)GetUniqueID() << m_pxPhysicsParam->m_xPosition << m_pxPhysicsParam->m_xOrientation;
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->WritePhysicsParams(rxStream);
}

// Fills a caller's array across the whole subtree, with the cursor and the remaining count shared
// by all levels. There must be room for ruRemaining entries at the cursor; once it reaches 0
// further records are left out without notice. With room for 3 and 2 records found, the count
// comes back as 1.
void Kelto_ServerContainerInstance_Collection::GatherPhysicsParams(Kelto_Container_GatheredPhysicsParam*& rpxCursor,
                                                                   u32& ruRemaining) const
{
    if (ruRemaining != 0 && m_pxPhysicsParam)
    {
        rpxCursor->m_xPosition = m_pxPhysicsParam->m_xPosition;
        rpxCursor->m_xOrientation = m_pxPhysicsParam->m_xOrientation;
        rpxCursor->m_uUniqueID = GetUniqueID();
        ++rpxCursor;
        --ruRemaining;
    }
    for (u32 u = 0; u < m_xChildren.GetSize() && ruRemaining != 0; ++u)
        if (m_xChildren[u])
            m_xChildren[u]->GatherPhysicsParams(rpxCursor, ruRemaining);
}

void Kelto_ServerContainerInstance_Collection::WriteFloatParams(Kelto_Chunk_Stream& rxStream) const
{
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->WriteFloatParams(rxStream);
}

void Kelto_ServerContainerInstance_Collection::WriteForcedOffInstanceParams(Kelto_Chunk_Stream& rxStream) const
{
    Kelto_ServerContainerInstance::WriteForcedOffInstanceParams(rxStream);
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->WriteForcedOffInstanceParams(rxStream);
}

namespace
{
// Bits 0 to 14 and 16 to 30. Bits 15 and 31 do not count when deciding whether there is an
// override at all.
const u32 uOVERRIDE_BITS = 0x7FFF7FFFu;

// Each input has two bits in the mask, sixteen apart, and either one marks it as overridden. Input
// 3 is tested with bits 3 and 19, which is 0x00080008.
bool IsInputOverridden(u32 uMask, u32 uInput)
{
    return (uMask & ((1u << uInput) | (1u << (uInput + 16)))) != 0;
}
} // namespace

void Kelto_ServerContainerInstance_Collection::WriteOverrideStates(Kelto_Chunk_Stream& rxStream) const
{
    if ((m_uInputOverrideMask & uOVERRIDE_BITS) != 0)
    {
        rxStream << (u32)GetUniqueID() << m_uInputOverrideMask;
        // Writes a fixed number of values whatever the input count is, so each entry has the same
        // length. Inputs that are not overridden or do not exist go out as 0.
        for (u32 u = 0; u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
            rxStream << ((IsInputOverridden(m_uInputOverrideMask, u) && u < m_xInputState.GetCount()) ? m_xInputState.GetInput(u)
                                                                                                          : 0u);
    }
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->WriteOverrideStates(rxStream);
}

// Sends data that ReadFromChunkStream stored earlier, with the unique ID included. The saved
// record leaves out that ID because its header already carries it.
void Kelto_ServerContainerInstance_Collection::WriteSharedMeshCachedData(Kelto_Chunk_Stream& rxStream) const
{
    if (m_pxSharedMeshCachedData)
        rxStream << m_pxSharedMeshCachedData->m_uUniqueID << m_pxSharedMeshCachedData->m_xOrientation
                 << m_pxSharedMeshCachedData->m_xBodyPosition << m_pxSharedMeshCachedData->m_xPosition;
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->WriteSharedMeshCachedData(rxStream);
}

// Writes the records of the children and then one for this collection, or none when it has nothing
// to keep. The save type at the start of the payload tells which of the three sections follow,
// always in the order physics, overrides, shared mesh.
void Kelto_ServerContainerInstance_Collection::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u])
            m_xChildren[u]->WriteToChunkStream(rxStream);

    Kelto_Container_SharedMeshCachedData xShared;
    Kelto_ServerContainerInstance_ClientTwins* pxTwins = Kelto_ServerContainerInstance_ClientTwins::Get();
    // Asked of the client twin at the time of saving, so the record holds what the twin reports at
    // that moment.
    const bool bShared = pxTwins && pxTwins->GetSharedMeshCachedData(GetOwnerGUID(), GetUniqueID(), xShared);
    const bool bOverrides = (m_uInputOverrideMask & uOVERRIDE_BITS) != 0;
    if (!m_pxPhysicsParam && !bOverrides && !bShared)
        return;
    // The size must be known before the header is written, so it is added up here from the same
    // conditions that control the writes below. It starts with 4 for the save type.
    u32 uSize = 4;
    u32 uSaveType = 0;
    if (m_pxPhysicsParam)
    {
        uSize += Kelto_Container_StoredPhysicsParam::uSTREAM_SIZE;
        uSaveType |= SAVE_PHYSICS;
    }
    if (bOverrides)
    {
        // Four bytes for each input and 8 besides. Two inputs give 16, so a record with overrides
        // alone is 20 bytes and one with physics as well is 72.
        uSize += 4 * m_xInputState.GetCount() + 8;
        uSaveType |= SAVE_OVERRIDES;
    }
    if (bShared)
    {
        uSize += Kelto_Container_SharedMeshCachedData::uSTREAM_SIZE;
        uSaveType |= SAVE_SHARED_MESH;
    }
    WriteRecordHeader(rxStream, (u16)uSize, usRECORD_VERSION);
    // Taken after the header, since the size covers the payload only.
    const u32 uStart = rxStream.GetPosition();
    rxStream << uSaveType;
    if (m_pxPhysicsParam)
        WritePhysics(rxStream, *m_pxPhysicsParam);
    if (bOverrides)
    {
        Kelto_ContainerStateMachine::WriteOverrideMask(rxStream, m_uInputOverrideMask);
        m_xInputState.WriteToChunkStream(rxStream);
    }
    if (bShared)
        rxStream << xShared.m_xOrientation << xShared.m_xBodyPosition << xShared.m_xPosition;
    // A wrong size would make the reader hand over too little or too much and lose the start of
    // the next record. A new field must be added to the sum above as well as to the writes.
    const u32 uWritten = rxStream.GetPosition() - uStart;
    KELTO_ASSERTF(uSize == uWritten, "Kelto_ServerContainerInstance_Collection: Incorrect chunk size: expected %u bytes, wrote %u bytes",
                  uSize, uWritten);
}

// Takes the current layout and two older ones. Sections that the record lacks leave the matching
// members unchanged, and the counters on the entity go up for each section that was read.
void Kelto_ServerContainerInstance_Collection::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion,
                                                                   Kelto_ServerContainerInstance_Owner* pxEntity)
{
    // The older versions have no save type and hold physics alone: version 0 without velocities,
    // version 1 with them.
    if (uVersion <= 1)
    {
        if (!m_pxPhysicsParam)
            m_pxPhysicsParam = new Kelto_Container_StoredPhysicsParam;
        ReadPhysics(rxStream, *m_pxPhysicsParam, uVersion == 1);
        if (pxEntity)
            ++pxEntity->m_uNumPhysicsParam;
        return;
    }
    if (uVersion != usRECORD_VERSION)
    {
        ReportUnknownVersion(uVersion, "Kelto_ServerContainerInstance_Collection");
        return;
    }
    u32 uSaveType = 0;
    rxStream >> uSaveType;
    // Three section bits give 1 to 7. Zero is not expected, because the writer leaves out a record
    // that has nothing to store.
    KELTO_ASSERTF(uSaveType >= 1 && uSaveType <= 7, "Invalid data save type %d", (s32)uSaveType);
    if (uSaveType & SAVE_PHYSICS)
    {
        if (!m_pxPhysicsParam)
            m_pxPhysicsParam = new Kelto_Container_StoredPhysicsParam;
        ReadPhysics(rxStream, *m_pxPhysicsParam, true);
        if (pxEntity)
            ++pxEntity->m_uNumPhysicsParam;
    }
    if (uSaveType & SAVE_OVERRIDES)
    {
        u32 uMask = 0;
        Kelto_ContainerStateMachine::ReadOverrideMask(rxStream, uMask);
        // A count the record cannot hold is refused by the reader and the record skipped by its size.
        Kelto_Container_InputState xInputs = m_xInputState;
        if (!xInputs.ReadFromChunkStream(rxStream))
        {
            KELTO_ASSERTF(false, "Kelto_ServerContainerInstance_Collection: override inputs do not fit the record");
            return;
        }
        // Inputs and mask are replaced together after the whole read succeeded, so a refused
        // record does not leave a new mask over old inputs. The children are not updated here;
        // that takes a later SetInputState.
        m_xInputState = xInputs;
        m_uInputOverrideMask = uMask;
        if ((m_uInputOverrideMask & uOVERRIDE_BITS) != 0 && pxEntity)
            ++pxEntity->m_uNumOverrideStatesToSend;
    }
    if (uSaveType & SAVE_SHARED_MESH)
    {
        if (!m_pxSharedMeshCachedData)
        {
            m_pxSharedMeshCachedData = new Kelto_Container_SharedMeshCachedData;
            m_pxSharedMeshCachedData->m_uUniqueID = GetUniqueID();
        }
        rxStream >> m_pxSharedMeshCachedData->m_xOrientation >> m_pxSharedMeshCachedData->m_xBodyPosition >>
            m_pxSharedMeshCachedData->m_xPosition;
        if (pxEntity)
            ++pxEntity->m_uNumSharedMeshCachedData;
    }
}

// Prints this collection and then its children one indent further right. The indent is taken back
// at the end, so the cursor returns to the caller in the same column and moved down by the printed
// lines.
void Kelto_ServerContainerInstance_Collection::DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor)
{
    if (!Kelto_Container_System::GetRenderStates())
        return;
    char szLine[512];
    if (m_xEventCaches.GetSize() != 0)
        std::snprintf(szLine, sizeof(szLine), "+ %08X - Collection (%d input(s), %d event(s), Trv: %08X/%08X)", GetUniqueID(),
                      (s32)m_xInputState.GetCount(), (s32)m_xEventCaches.GetSize(), GetDebugEventsMask(), GetDebugKindsMask());
    else
        std::snprintf(szLine, sizeof(szLine), "+ %08X - Collection (%d input(s), Trv: %08X/%08X)", GetUniqueID(),
                      (s32)m_xInputState.GetCount(), GetDebugEventsMask(), GetDebugKindsMask());
    DebugLine(rxCursor, szLine);
    rxCursor.m_fX += fDEBUG_INDENT;
    const Kelto_ContainerStateMachine& xMachine = GetCollection().GetStateMachine();
    const f32 fHealth = GetHealthPercentage();
    if (m_xInputState.GetCount() == 1)
    {
        std::snprintf(szLine, sizeof(szLine), "> I/P State = %08X, O/P State = %08X", m_xInputState.GetInput(0),
                      xMachine.GetStateForHealth(m_xInputState, fHealth, 0));
        DebugLine(rxCursor, szLine);
    }
    else
    {
        // Both rows are continued to the right per input; only the texts matter here.
        Kelto_ContainerDebugCursor xRow = rxCursor;
        std::snprintf(szLine, sizeof(szLine), "> I/P State(s) = %08X", m_xInputState.GetInput(0));
        DebugLine(xRow, szLine);
        std::snprintf(szLine, sizeof(szLine), "> O/P State(s) = %08X", xMachine.GetStateForHealth(m_xInputState, fHealth, 0));
        DebugLine(xRow, szLine);
        for (u32 u = 1; u < m_xInputState.GetCount(); ++u)
        {
            Kelto_ContainerDebugCursor xCell = rxCursor;
            std::snprintf(szLine, sizeof(szLine), ", %08X", m_xInputState.GetInput(u));
            DebugLine(xCell, szLine);
            std::snprintf(szLine, sizeof(szLine), ", %08X", xMachine.GetStateForHealth(m_xInputState, fHealth, u));
            DebugLine(xCell, szLine);
        }
        // The rows were printed with copies of the cursor, so the shared one has to be moved past
        // both lines by hand.
        rxCursor.m_fY += 2.0f * fDEBUG_LINE_HEIGHT;
    }
    const bool bRenderOff = Kelto_Container_System::GetRenderOffInstances();
    for (u32 u = 0; u < m_xChildren.GetSize(); ++u)
        if (m_xChildren[u] && (!m_xChildren[u]->IsOff() || bRenderOff))
            m_xChildren[u]->DebugRender(iPassThrough, rxCursor);
    rxCursor.m_fX -= fDEBUG_INDENT;
}

// ---------------------------------------------------------------------------
// Health

Kelto_ServerContainerInstance_Health::Kelto_ServerContainerInstance_Health(const Kelto_Container* pxDefinition,
                                                                           Kelto_ServerContainerInstanceContext* pxContext,
                                                                           Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance(pxDefinition, pxContext, pxParent), m_fHealth(0.0f)
{
    // Limited at once, so a definition whose initial health is above its maximum starts at the
    // maximum.
    m_fHealth = Clamp(GetInitialHealth());
}

// A blueprint value under the key takes precedence over the one in the definition, which serves as
// the fallback. A definition of another class gives 100.
f32 Kelto_ServerContainerInstance_Health::GetInitialHealth() const
{
    const Kelto_Container_Health* pxHealth = dynamic_cast<const Kelto_Container_Health*>(GetDefinition());
    return pxHealth ? pxHealth->GetBlueprintFloat(uINITIAL_HEALTH_KEY, pxHealth->m_fInitialHealth) : 100.0f;
}

f32 Kelto_ServerContainerInstance_Health::GetMaxHealth() const
{
    const Kelto_Container_Health* pxHealth = dynamic_cast<const Kelto_Container_Health*>(GetDefinition());
    return pxHealth ? pxHealth->GetBlueprintFloat(uMAX_HEALTH_KEY, pxHealth->m_fMaximumHealth) : 100.0f;
}

// The upper limit is applied before the lower one, so a negative maximum ends in 0 rather than in
// a negative health.
f32 Kelto_ServerContainerInstance_Health::Clamp(f32 fValue) const
{
    const f32 fMax = GetMaxHealth();
    if (fValue > fMax)
        fValue = fMax;
    if (fValue < 0.0f)
        fValue = 0.0f;
    return fValue;
}

// Health of 30 with a maximum of 120 gives 25.
f32 Kelto_ServerContainerInstance_Health::GetHealthPercentage() const
{
    const f32 fMax = GetMaxHealth();
    // A maximum that is not above zero cannot be divided by and counts as full health. Equality is
    // caught as well, so full health is exactly 100 without rounding.
    if (!(fMax > 0.0f) || m_fHealth == fMax)
        return 100.0f;
    const f32 f = 100.0f * m_fHealth / fMax;
    return f < 0.0f ? 0.0f : (f > 100.0f ? 100.0f : f);
}

// Returns false when the limits left nothing to change, such as damage at zero health. A negative
// amount heals up to the maximum. The states of the parent collection do not follow by themselves;
// they are worked out in its SetInputState.
bool Kelto_ServerContainerInstance_Health::SubtractHealth(f32 fAmount)
{
    const f32 fBefore = m_fHealth;
    m_fHealth = Clamp(m_fHealth - fAmount);
    return m_fHealth != fBefore;
}

void Kelto_ServerContainerInstance_Health::SetHealth(f32 fValue)
{
    m_fHealth = Clamp(fValue);
}

// The float counter counts parts that may send a value, not those that will: WriteFloatParams
// leaves out a health equal to its initial value.
void Kelto_ServerContainerInstance_Health::Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                                                      Kelto_ServerContainerInstance_InitContext& rxInit)
{
    InitialiseBase(pxParent, rxInit);
    ++rxInit.m_uNumFloatParam;
    ++rxInit.m_uNumHealthParts;
}

// Sends only a health that differs from the definition's, since the other side can take the
// initial value from there.
void Kelto_ServerContainerInstance_Health::WriteFloatParams(Kelto_Chunk_Stream& rxStream) const
{
    if (m_fHealth != GetInitialHealth())
        rxStream << (u32)GetUniqueID() << m_fHealth;
}

// Unlike the float parameters this is written even at the initial value, so a saved tree has one
// record for each health part.
void Kelto_ServerContainerInstance_Health::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteRecordHeader(rxStream, 4, 0);
    rxStream << m_fHealth;
}

void Kelto_ServerContainerInstance_Health::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion,
                                                               Kelto_ServerContainerInstance_Owner*)
{
    if (uVersion != 0)
    {
        ReportUnknownVersion(uVersion, "Kelto_ServerContainerInstance_Health");
        return;
    }
    f32 fHealth = 0.0f;
    rxStream >> fHealth;
    // Limited again on loading, because the maximum may have become lower since the value was
    // saved.
    m_fHealth = Clamp(fHealth);
}

void Kelto_ServerContainerInstance_Health::DebugRender(s32, Kelto_ContainerDebugCursor& rxCursor)
{
    if (!Kelto_Container_System::GetRenderStates())
        return;
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "+ %08X - Health = %.0f (%.0f%%, Trv: %08X/%08X)", GetUniqueID(), (double)m_fHealth,
                  (double)GetHealthPercentage(), GetDebugEventsMask(), GetDebugKindsMask());
    DebugLine(rxCursor, szLine);
}

// ---------------------------------------------------------------------------
// Mesh

Kelto_ServerContainerInstance_Mesh::Kelto_ServerContainerInstance_Mesh(const Kelto_Container* pxDefinition,
                                                                       Kelto_ServerContainerInstanceContext* pxContext,
                                                                       Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance(pxDefinition, pxContext, pxParent), m_pxPhysicsParam(nullptr), m_fAnimationTime(0.0f)
{
}

Kelto_ServerContainerInstance_Mesh::~Kelto_ServerContainerInstance_Mesh()
{
    delete m_pxPhysicsParam;
}

// Decides whether the animation time is counted, sent and saved. Bit 17 is enough by itself;
// otherwise bits 23 and 6 must be set, bit 4 clear and an animation hash present. Initialise and
// the writers must agree on this answer.
bool Kelto_ServerContainerInstance_Mesh::IsAnimated() const
{
    const Kelto_Container_Mesh* pxMesh = dynamic_cast<const Kelto_Container_Mesh*>(GetDefinition());
    if (!pxMesh)
        return false;
    const u32 uFlags = pxMesh->m_uMeshFlags;
    if (uFlags & (1u << 17))
        return true;
    return (uFlags & (1u << 23)) && (uFlags & (1u << 6)) && !(uFlags & (1u << 4)) && pxMesh->m_uAnimationHash != 0;
}

bool Kelto_ServerContainerInstance_Mesh::RefusesDamage() const
{
    const Kelto_Container_Mesh* pxMesh = dynamic_cast<const Kelto_Container_Mesh*>(GetDefinition());
    return pxMesh && (pxMesh->m_uMeshFlags & Kelto_Container_Mesh::MESHFLAG_REFUSES_DAMAGE) != 0;
}

void Kelto_ServerContainerInstance_Mesh::Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                                                    Kelto_ServerContainerInstance_InitContext& rxInit)
{
    InitialiseBase(pxParent, rxInit);
    if (IsAnimated())
        ++rxInit.m_uNumFloatParam;
}

bool Kelto_ServerContainerInstance_Mesh::StorePhysicsParam(Kelto_Physics_Object* pxPhysics)
{
    return StoreParam(m_pxPhysicsParam, pxPhysics);
}

void Kelto_ServerContainerInstance_Mesh::ClampPosition(f32 fMinX, f32 fMaxX, f32 fMinY, f32 fMaxY, f32 fMinZ, f32 fMaxZ)
{
    ClampParam(m_pxPhysicsParam, fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ);
}

void Kelto_ServerContainerInstance_Mesh::ClearPhysicsParam()
{
    delete m_pxPhysicsParam;
    m_pxPhysicsParam = nullptr;
}

// A mesh without its own record uses that of its parent collection. This goes up one level only,
// as the collection does not ask further.
bool Kelto_ServerContainerInstance_Mesh::GetVelocities(Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular) const
{
    if (m_pxPhysicsParam)
    {
        rxLinear = m_pxPhysicsParam->m_xLinearVelocity;
        rxAngular = m_pxPhysicsParam->m_xAngularVelocity;
        return true;
    }
    return GetParent() && GetParent()->GetVelocities(rxLinear, rxAngular);
}

// Has the same fallback as GetVelocities: first its own record, then the one of the direct parent.
bool Kelto_ServerContainerInstance_Mesh::GetPosition(Kelto_Vector_3& rxPosition) const
{
    const Kelto_Container_StoredPhysicsParam* pxParam =
        m_pxPhysicsParam ? m_pxPhysicsParam : (GetParent() ? GetParent()->GetPhysicsParam() : nullptr);
    if (!pxParam)
        return false;
    rxPosition = pxParam->m_xPosition;
    return true;
}

// Refreshes the box from the client twin when it can and otherwise answers with the last one
// known, so the box remains available after the twin is gone.
bool Kelto_ServerContainerInstance_Mesh::GetBoundingBox(Kelto_Bounding_Box& rxBox)
{
    Kelto_ServerContainerInstance_ClientTwins* pxTwins = Kelto_ServerContainerInstance_ClientTwins::Get();
    // A part found in the register is the only one asked, even when it has no box to give. The
    // twins interface is used when the register does not know the part.
    if (Kelto_ClientContainerInstance* pxTwin = Kelto_ContainerPhysicsBlockRegister::FindClientPart(GetOwnerGUID(), GetUniqueID()))
    {
        // Read into a local box so that a failed query cannot damage the cached one.
        Kelto_Bounding_Box xBox;
        if (pxTwin->GetBoundingBox(xBox))
            m_xCachedBoundingBox = xBox;
    }
    else if (pxTwins)
    {
        Kelto_Bounding_Box xBox;
        if (pxTwins->GetMeshBoundingBox(GetOwnerGUID(), GetUniqueID(), xBox))
            m_xCachedBoundingBox = xBox;
    }
    // An axis whose maximum is below its minimum marks a box that was not filled yet. A flat box
    // with both equal is still valid.
    const Kelto_Bounding_Box& x = m_xCachedBoundingBox;
    if (x.MaxX < x.MinX || x.MaxY < x.MinY || x.MaxZ < x.MinZ)
        return false;
    rxBox = x;
    return true;
}

void Kelto_ServerContainerInstance_Mesh::WritePhysicsParams(Kelto_Chunk_Stream& rxStream) const
{
    if (m_pxPhysicsParam)
        rxStream << (u32)GetUniqueID() << m_pxPhysicsParam->m_xPosition << m_pxPhysicsParam->m_xOrientation;
}

void Kelto_ServerContainerInstance_Mesh::GatherPhysicsParams(Kelto_Container_GatheredPhysicsParam*& rpxCursor,
                                                             u32& ruRemaining) const
{
    if (ruRemaining == 0 || !m_pxPhysicsParam)
        return;
    rpxCursor->m_xPosition = m_pxPhysicsParam->m_xPosition;
    rpxCursor->m_xOrientation = m_pxPhysicsParam->m_xOrientation;
    rpxCursor->m_uUniqueID = GetUniqueID();
    ++rpxCursor;
    --ruRemaining;
}

// Zero is left out, so a receiver has to take a missing entry as time 0.
void Kelto_ServerContainerInstance_Mesh::WriteFloatParams(Kelto_Chunk_Stream& rxStream) const
{
    if (IsAnimated() && m_fAnimationTime != 0.0f)
        rxStream << (u32)GetUniqueID() << m_fAnimationTime;
}

void Kelto_ServerContainerInstance_Mesh::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    const bool bTime = IsAnimated() && m_fAnimationTime != 0.0f;
    if (!m_pxPhysicsParam && !bTime)
        return;
    // The version doubles as a list of contents: 1 for physics, 2 for animation time, 3 for both.
    // With both, the size is 52 plus 4, which is 56. The writer does not produce 0, since it has
    // returned by then if there is nothing to save.
    const u16 usVersion = (u16)((m_pxPhysicsParam ? 1 : 0) | (bTime ? 2 : 0));
    const u16 usSize = (u16)((m_pxPhysicsParam ? Kelto_Container_StoredPhysicsParam::uSTREAM_SIZE : 0) + (bTime ? 4 : 0));
    WriteRecordHeader(rxStream, usSize, usVersion);
    if (m_pxPhysicsParam)
        WritePhysics(rxStream, *m_pxPhysicsParam);
    if (bTime)
        rxStream << m_fAnimationTime;
}

void Kelto_ServerContainerInstance_Mesh::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion,
                                                             Kelto_ServerContainerInstance_Owner* pxEntity)
{
    if (uVersion >= 4)
    {
        ReportUnknownVersion(uVersion, "Kelto_ServerContainerInstance_Mesh");
        return;
    }
    // Version 0 is the older layout with position and orientation alone. It has no bit set, so it
    // needs its own test beside the physics bit.
    if (uVersion == 0 || (uVersion & 1))
    {
        if (!m_pxPhysicsParam)
            m_pxPhysicsParam = new Kelto_Container_StoredPhysicsParam;
        ReadPhysics(rxStream, *m_pxPhysicsParam, uVersion != 0);
        if (pxEntity)
            ++pxEntity->m_uNumPhysicsParam;
    }
    if (uVersion & 2)
        rxStream >> m_fAnimationTime;
}

void Kelto_ServerContainerInstance_Mesh::DebugRender(s32, Kelto_ContainerDebugCursor& rxCursor)
{
    if (!Kelto_Container_System::GetRenderStates())
        return;
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "+ %08X - Mesh  (block=%d, anim-timer = %.3f, Trv: %08X/%08X)", GetUniqueID(),
                  IsBlocking() ? 1 : 0, (double)m_fAnimationTime, GetDebugEventsMask(), GetDebugKindsMask());
    DebugLine(rxCursor, szLine);
}

// ---------------------------------------------------------------------------
// Constraints

Kelto_ServerContainerInstance_Constraint::Kelto_ServerContainerInstance_Constraint(
    const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance(pxDefinition, pxContext, pxParent), m_fBreakStrength(0.0f)
{
    m_fBreakStrength = GetBreakValue();
}

// The context keeps a raw pointer to each registered constraint, so the entry has to go before the
// object does.
Kelto_ServerContainerInstance_Constraint::~Kelto_ServerContainerInstance_Constraint()
{
    if (GetContext())
        UnregisterConstraint(*GetContext(), this);
}

f32 Kelto_ServerContainerInstance_Constraint::GetBreakValue() const
{
    const Kelto_Container_Constraint* pxConstraint = dynamic_cast<const Kelto_Container_Constraint*>(GetDefinition());
    return pxConstraint ? pxConstraint->m_xParam.m_afValues[0] : 0.0f;
}

// Registers under the unique ID, which the parent collection sets just before this call.
void Kelto_ServerContainerInstance_Constraint::Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                                                          Kelto_ServerContainerInstance_InitContext& rxInit)
{
    InitialiseBase(pxParent, rxInit);
    ++rxInit.m_uNumFloatParam;
    if (GetContext())
        RegisterConstraint(*GetContext(), this);
}

// A strength equal to the definition's is not sent, as with the health parts.
void Kelto_ServerContainerInstance_Constraint::WriteFloatParams(Kelto_Chunk_Stream& rxStream) const
{
    if (m_fBreakStrength != GetBreakValue())
        rxStream << (u32)GetUniqueID() << m_fBreakStrength;
}

// Copies the remaining strength from the client twin. A missing twin keeps the old value. The twin
// must be the one with the same unique ID and classification, as the values are taken without
// further matching.
void Kelto_ServerContainerInstance_Constraint::SyncFromClientInstance(const Kelto_ClientContainerInstance* pxClientInstance)
{
    Kelto_ServerContainerInstance_ClientTwins* pxTwins = Kelto_ServerContainerInstance_ClientTwins::Get();
    if (!pxClientInstance || !pxTwins)
        return;
    KELTO_ASSERTF(pxClientInstance->GetUniqueID() == GetUniqueID(), "UIDs differ (%x, %x)", pxClientInstance->GetUniqueID(),
                  GetUniqueID());
    KELTO_ASSERTF(pxClientInstance->GetClassification() == GetClassification(), "Classifications differ (%d, %d)",
                  (s32)pxClientInstance->GetClassification(), (s32)GetClassification());
    m_fBreakStrength = pxTwins->GetConstraintStrength(*pxClientInstance);
}

void Kelto_ServerContainerInstance_Constraint::DebugRender(s32, Kelto_ContainerDebugCursor& rxCursor)
{
    if (!Kelto_Container_System::GetRenderStates())
        return;
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "+ %08X - %s (Trv: %08X/%08X)", GetUniqueID(), "Constraint", GetDebugEventsMask(),
                  GetDebugKindsMask());
    DebugLine(rxCursor, szLine);
}

Kelto_ServerContainerInstance_TwoBodyConstraint::Kelto_ServerContainerInstance_TwoBodyConstraint(
    const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance_Constraint(pxDefinition, pxContext, pxParent), m_pxBodyTransforms(nullptr)
{
}

Kelto_ServerContainerInstance_TwoBodyConstraint::~Kelto_ServerContainerInstance_TwoBodyConstraint()
{
    delete[] m_pxBodyTransforms;
}

// Takes the strength first and then the frames of both bodies. When the twin cannot give the
// frames, transforms from an earlier sync are kept.
void Kelto_ServerContainerInstance_TwoBodyConstraint::SyncFromClientInstance(const Kelto_ClientContainerInstance* pxClientInstance)
{
    Kelto_ServerContainerInstance_Constraint::SyncFromClientInstance(pxClientInstance);
    Kelto_ServerContainerInstance_ClientTwins* pxTwins = Kelto_ServerContainerInstance_ClientTwins::Get();
    if (!pxClientInstance || !pxTwins)
        return;
    Kelto_Vector_3 axPosition[2] = {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f)};
    Kelto_Quat axOrientation[2] = {Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)};
    if (!pxTwins->GetConstraintBodyFrames(*pxClientInstance, axPosition, axOrientation))
        return;
    // Allocated on the first success, so a null pointer means that no frames were ever received.
    // The writer and GetBodyTransforms depend on that.
    if (!m_pxBodyTransforms)
        m_pxBodyTransforms = new BodyTransform[2];
    for (u32 u = 0; u < 2; ++u)
    {
        m_pxBodyTransforms[u].m_xPosition = axPosition[u];
        m_pxBodyTransforms[u].m_xOrientation = axOrientation[u];
    }
}

bool Kelto_ServerContainerInstance_TwoBodyConstraint::GetBodyTransforms(Kelto_Vector_3& rxPositionA, Kelto_Quat& rxOrientationA,
                                                                        Kelto_Vector_3& rxPositionB,
                                                                        Kelto_Quat& rxOrientationB) const
{
    if (!m_pxBodyTransforms)
        return false;
    rxPositionA = m_pxBodyTransforms[0].m_xPosition;
    rxOrientationA = m_pxBodyTransforms[0].m_xOrientation;
    rxPositionB = m_pxBodyTransforms[1].m_xPosition;
    rxOrientationB = m_pxBodyTransforms[1].m_xOrientation;
    return true;
}

void Kelto_ServerContainerInstance_TwoBodyConstraint::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // Strength and flags take 8 bytes; each body adds 12 for position and 16 for orientation, so
    // two bodies make 8 + 2 * 28 = 64.
    WriteRecordHeader(rxStream, m_pxBodyTransforms ? 64 : 8, usRECORD_VERSION);
    rxStream << m_fBreakStrength << (u32)(m_pxBodyTransforms ? 1 : 0);
    if (m_pxBodyTransforms)
        for (u32 u = 0; u < 2; ++u)
            rxStream << m_pxBodyTransforms[u].m_xPosition << m_pxBodyTransforms[u].m_xOrientation;
}

// Reads version 0, which has the strength alone, and version 1, which adds the flags and possibly
// the transforms. Transforms already held stay as they are when the record has none.
void Kelto_ServerContainerInstance_TwoBodyConstraint::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion,
                                                                          Kelto_ServerContainerInstance_Owner*)
{
    if (uVersion > 1)
    {
        ReportUnknownVersion(uVersion, "Kelto_ServerContainerInstance_TwoBodyConstraint");
        return;
    }
    rxStream >> m_fBreakStrength;
    if (uVersion == 0)
        return;
    u32 uFlags = 0;
    rxStream >> uFlags;
    if (uFlags & 1u)
    {
        if (!m_pxBodyTransforms)
            m_pxBodyTransforms = new BodyTransform[2];
        for (u32 u = 0; u < 2; ++u)
            rxStream >> m_pxBodyTransforms[u].m_xPosition >> m_pxBodyTransforms[u].m_xOrientation;
    }
}

Kelto_ServerContainerInstance_OneBodyConstraint::Kelto_ServerContainerInstance_OneBodyConstraint(
    const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance_Constraint(pxDefinition, pxContext, pxParent)
{
}

// Has no flags or transforms, so it keeps the layout that the two-body constraint reads as version
// 0.
void Kelto_ServerContainerInstance_OneBodyConstraint::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteRecordHeader(rxStream, 4, 0);
    rxStream << m_fBreakStrength;
}

void Kelto_ServerContainerInstance_OneBodyConstraint::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion,
                                                                          Kelto_ServerContainerInstance_Owner*)
{
    if (uVersion != 0)
    {
        ReportUnknownVersion(uVersion, "Kelto_ServerContainerInstance_OneBodyConstraint");
        return;
    }
    rxStream >> m_fBreakStrength;
}

// ---------------------------------------------------------------------------
// Waypoint blocker

Kelto_ServerContainerInstance_WaypointBlocker::Kelto_ServerContainerInstance_WaypointBlocker(
    const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
    : Kelto_ServerContainerInstance(pxDefinition, pxContext, pxParent)
{
    // Starts off, so the first on state counts as a change and sets the switch-on time. Blocking
    // begins in SetInputState and not on creation.
    SetFlag(FLAG_OFF);
}

// Adds to none of the counters, since this class writes no float or physics parameters.
void Kelto_ServerContainerInstance_WaypointBlocker::Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                                                               Kelto_ServerContainerInstance_InitContext& rxInit)
{
    InitialiseBase(pxParent, rxInit);
}

void Kelto_ServerContainerInstance_WaypointBlocker::DebugRender(s32, Kelto_ContainerDebugCursor& rxCursor)
{
    if (!Kelto_Container_System::GetRenderStates())
        return;
    const Kelto_Container_WaypointBlocker* pxBlocker = dynamic_cast<const Kelto_Container_WaypointBlocker*>(GetDefinition());
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "+ %08X - WaypointBlocker  block=%d  flags=0x%x (Trv: %08X/%08X)", GetUniqueID(),
                  IsBlocking() ? 1 : 0, pxBlocker ? pxBlocker->m_uBlockerFlags : 0u, GetDebugEventsMask(),
                  GetDebugKindsMask());
    DebugLine(rxCursor, szLine);
}
