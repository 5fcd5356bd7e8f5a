/*
 * Registers the container event entries, conditions and condition caches, and decides when those
 * conditions fire. A condition definition is read from a chunk stream and creates a cache that
 * holds the running state of one use. The first Test of a state cache resolves the unique ID of
 * the collection to watch and sizes a list of last-seen states, one per input slot. Later tests
 * compare each slot's current state with that list and fire when a slot changes to the target
 * state. Server and client follow separate lookup paths, chosen by the context's flags. The
 * mesh-animation condition keeps no such state and just compares hashes.
 */
#include "kelto/independent/entity/container/kelto_containerevent.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

namespace
{
// Written by every condition here and required to match exactly on reading. A change to the stored
// fields needs a new number, so that older data is refused instead of being read with the wrong
// layout.
const u32 CONDITION_VERSION = 1;

typedef Kelto_EventContext Entry;
typedef Kelto_EventCondition Condition;
typedef Kelto_EventConditionCache ConditionCache;

// The entries, the conditions and their caches; the actions register in their own file.
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ServerContainerEntity>
    s_xServerEntityEntry(Kelto_EventContext_ServerContainerEntity::uCLASS_HASH, &Entry::GetClassFactory);
// The registration is a side effect of constructing these static objects, which are not used by
// name afterwards. Each ties a class hash to one type; the getter's address is passed, so the
// registrar itself asks for the factory.
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ClientContainerEntity>
    s_xClientEntityEntry(Kelto_EventContext_ClientContainerEntity::uCLASS_HASH, &Entry::GetClassFactory);
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ServerContainerInstance>
    s_xServerInstanceEntry(Kelto_EventContext_ServerContainerInstance::uCLASS_HASH, &Entry::GetClassFactory);
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ServerContainerInstanceRoot>
    s_xServerRootEntry(Kelto_EventContext_ServerContainerInstanceRoot::uCLASS_HASH, &Entry::GetClassFactory);
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ClientContainerInstance>
    s_xClientInstanceEntry(Kelto_EventContext_ClientContainerInstance::uCLASS_HASH, &Entry::GetClassFactory);
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ClientContainerInstanceRoot>
    s_xClientRootEntry(Kelto_EventContext_ClientContainerInstanceRoot::uCLASS_HASH, &Entry::GetClassFactory);
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ContainerUniqueID>
    s_xUniqueIDEntry(Kelto_EventContext_ContainerUniqueID::uCLASS_HASH, &Entry::GetClassFactory);
const Kelto_ClassFactory_Registrar<Entry, Kelto_EventContext_ContainerMeshAnimFinished>
    s_xMeshAnimEntry(Kelto_EventContext_ContainerMeshAnimFinished::uCLASS_HASH, &Entry::GetClassFactory);

// Conditions go to a factory of their own, separate from the entries, so the hashes of the two
// families are looked up independently.
const Kelto_ClassFactory_Registrar<Condition, Kelto_EventCondition_ContainerCollectionStateChangedTo>
    s_xStateCondition(Kelto_EventCondition_ContainerCollectionStateChangedTo::uCLASS_HASH, &Condition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Condition, Kelto_EventCondition_ContainerCollectionParentStateChangedTo>
    s_xParentStateCondition(Kelto_EventCondition_ContainerCollectionParentStateChangedTo::uCLASS_HASH,
                            &Condition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Condition, Kelto_EventCondition_ContainerCollectionChildStateChangedTo>
    s_xChildStateCondition(Kelto_EventCondition_ContainerCollectionChildStateChangedTo::uCLASS_HASH,
                           &Condition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Condition, Kelto_EventCondition_ContainerMeshAnimFinished>
    s_xMeshAnimCondition(Kelto_EventCondition_ContainerMeshAnimFinished::uCLASS_HASH, &Condition::GetClassFactory);

// The CreateCache methods below construct their caches directly with KELTO_NEW, so these
// registrations matter only to code that creates a cache by class hash.
const Kelto_ClassFactory_Registrar<ConditionCache, Kelto_EventConditionCache_ContainerCollectionStateChangedTo>
    s_xStateConditionCache(Kelto_EventConditionCache_ContainerCollectionStateChangedTo::uCLASS_HASH,
                           &ConditionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ConditionCache, Kelto_EventConditionCache_ContainerCollectionParentStateChangedTo>
    s_xParentStateConditionCache(Kelto_EventConditionCache_ContainerCollectionParentStateChangedTo::uCLASS_HASH,
                                 &ConditionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ConditionCache, Kelto_EventConditionCache_ContainerCollectionChildStateChangedTo>
    s_xChildStateConditionCache(Kelto_EventConditionCache_ContainerCollectionChildStateChangedTo::uCLASS_HASH,
                                &ConditionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ConditionCache, Kelto_EventConditionCache_ContainerMeshAnimFinished>
    s_xMeshAnimConditionCache(Kelto_EventConditionCache_ContainerMeshAnimFinished::uCLASS_HASH,
                              &ConditionCache::GetClassFactory);

// Two slots that only store pointers and never delete them: one set explicitly and one fallback.
// Their null initialisers take effect before any static constructor runs, so a pointer set during
// start-up is not overwritten.
Kelto_ContainerEvent_ClientSide* s_pxClientSide = nullptr;
Kelto_ContainerEvent_ClientSide* s_pxDefaultClientSide = nullptr;

bool ReadVersion(Kelto_Chunk_Stream& rxStream, const char* szClassName)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // The version has been consumed by now, and on a mismatch the fields after it are left unread.
    // With the current version 1, a stored 2 is refused just like a stored 0.
    if (uVersion != CONDITION_VERSION)
    {
        KELTO_ASSERTF(false, "Unexpected chunk version found when reading \"%s\" (found %d, current %d).", szClassName,
                      (int)uVersion, (int)CONDITION_VERSION);
        return false;
    }
    return true;
}

bool CanCreateOnEitherSide(const Kelto_EventContextCollection& xContexts)
{
    // One flag of the two is enough. A context with only the client flag passes, one with neither
    // does not.
    return (xContexts.GetFlags() & (KELTO_EVENTCONTEXT_FLAG_SERVER | KELTO_EVENTCONTEXT_FLAG_CLIENT)) != 0;
}

// The root entry of a side: false when it is missing (after the lookup's report).
bool GetServerRoot(Kelto_EventContextCollection& rxContexts, Kelto_ServerContainerInstance*& rpxRoot)
{
    Kelto_EventContext_ServerContainerInstanceRoot* pxEntry = nullptr;
    // Cleared before the lookup, so a failed call never leaves an old pointer behind. True with a
    // null root is a separate outcome, an entry that carries no instance, and callers have to test
    // for it.
    rpxRoot = nullptr;
    if (!rxContexts.GetContext(pxEntry))
        return false;
    rpxRoot = pxEntry->GetInstance();
    return true;
}

bool GetClientRoot(Kelto_EventContextCollection& rxContexts, Kelto_ClientContainerInstance*& rpxRoot)
{
    Kelto_EventContext_ClientContainerInstanceRoot* pxEntry = nullptr;
    // The same contract as the server version: false for no entry, true with null for an entry
    // without an instance.
    rpxRoot = nullptr;
    if (!rxContexts.GetContext(pxEntry))
        return false;
    rpxRoot = pxEntry->GetInstance();
    return true;
}

const Kelto_ContainerStateMachine* GetStateMachine(const Kelto_ContainerInstance& xCollection)
{
    const Kelto_Container* pxDefinition = xCollection.GetDefinition();
    // This test is what makes the cast below valid; a definition of any other class is not a
    // Kelto_Container_Collection.
    if (!pxDefinition || pxDefinition->GetClassification() != KeltoContainerClass_Collection)
        return nullptr;
    // The address points into the definition, so it is good only as long as the definition is.
    return &static_cast<const Kelto_Container_Collection*>(pxDefinition)->GetStateMachine();
}

// The number of input slots of the collection with the ID, or -1 when the side's tree has none.
s32 FindCollectionInputs(Kelto_EventContextCollection& rxContexts, bool bServer, Kelto_Container_UniqueID uID,
                         bool& rbRootMissing)
{
    // Separates the two meanings of -1. WatchCollection stays quiet when the root is missing, but
    // reports a collection that is not in an existing tree.
    rbRootMissing = false;
    if (bServer)
    {
        Kelto_ServerContainerInstance* pxRoot = nullptr;
        // A missing entry and an entry with a null root are treated alike here.
        if (!GetServerRoot(rxContexts, pxRoot) || !pxRoot)
        {
            rbRootMissing = true;
            return -1;
        }
        Kelto_ServerContainerInstance_Collection* pxCollection = Kelto_ServerContainerInstance::FindCollection(pxRoot, uID);
        // A collection without inputs gives 0, which is a valid answer and not the -1 of a failed
        // search.
        return pxCollection ? (s32)pxCollection->GetInputState().GetCount() : -1;
    }
    Kelto_ClientContainerInstance* pxRoot = nullptr;
    if (!GetClientRoot(rxContexts, pxRoot) || !pxRoot)
    {
        rbRootMissing = true;
        return -1;
    }
    Kelto_ClientContainerInstance* pxCollection = Kelto_ContainerEvent_ClientTree::FindCollection(pxRoot, uID);
    return pxCollection ? (s32)pxCollection->GetInputState().GetCount() : -1;
}
} // namespace

// ---------------------------------------------------------------------------

void Kelto_ContainerEvent_ClientSide::Set(Kelto_ContainerEvent_ClientSide* pxClientSide)
{
    // Passing null removes the explicit choice and brings the default back into use.
    s_pxClientSide = pxClientSide;
}

void Kelto_ContainerEvent_ClientSide::SetDefault(Kelto_ContainerEvent_ClientSide* pxClientSide)
{
    s_pxDefaultClientSide = pxClientSide;
}

Kelto_ContainerEvent_ClientSide* Kelto_ContainerEvent_ClientSide::Get()
{
    // The explicit pointer wins over the default. The result is null when neither is set, so
    // callers have to check it.
    return s_pxClientSide ? s_pxClientSide : s_pxDefaultClientSide;
}

Kelto_ClientContainerInstance* Kelto_ContainerEvent_ClientTree::FindInstanceByUniqueID(Kelto_ClientContainerInstance* pxRoot,
                                                                                      Kelto_Container_UniqueID uID)
{
    // The invalid ID is refused before it is decoded, since its bytes do not describe a path.
    if (!pxRoot || uID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return nullptr;
    // Each byte from the highest non-zero one down is a child index plus 1.
    Kelto_ClientContainerInstance* pxInstance = pxRoot;
    // A relative ID of 0x02010000 goes to child 1 of the root, shifts to 0x01000000, goes to child
    // 0 of that, shifts to 0 and stops. A relative ID of 0 never enters the loop, so the root is
    // the answer.
    for (Kelto_Container_UniqueID uRelative = Kelto_Container_UID::MakeRelative(uID); uRelative != 0 && pxInstance;
         uRelative <<= 8)
    {
        const u32 uByte = uRelative >> 24;
        // A zero byte with something still below it is a gap in the path. With 0x02000100 the
        // second step sees 0x00010000, whose top byte is 0, and the search fails.
        if (uByte == 0)
            return nullptr;
        // The byte is at least 1 here, so the subtraction can't wrap. A null child ends the loop
        // and becomes the result.
        pxInstance = pxInstance->GetChild(uByte - 1);
    }
    return pxInstance;
}

Kelto_ClientContainerInstance* Kelto_ContainerEvent_ClientTree::FindCollection(Kelto_ClientContainerInstance* pxRoot,
                                                                              Kelto_Container_UniqueID uID)
{
    Kelto_ClientContainerInstance* pxInstance = FindInstanceByUniqueID(pxRoot, uID);
    // An ID that leads to a part of another class gives null, the same as an ID that leads
    // nowhere.
    return pxInstance && pxInstance->GetClassification() == KeltoContainerClass_Collection ? pxInstance : nullptr;
}

Kelto_ClientContainerInstance* Kelto_ContainerEvent_ClientTree::FindByContainerHash(Kelto_ClientContainerInstance* pxCollection,
                                                                                   u32 uHash)
{
    if (!pxCollection)
        return nullptr;
    // The starting collection is a candidate itself, so a search can return the instance it was
    // given.
    if (pxCollection->GetContainerHash() == uHash)
        return pxCollection;
    // Depth first in child order: when several instances share the hash, the first one met wins,
    // even if a later one is nearer the top.
    for (u32 u = 0; u < pxCollection->GetNumChildren(); ++u)
    {
        Kelto_ClientContainerInstance* pxChild = pxCollection->GetChild(u);
        if (!pxChild)
            continue;
        if (pxChild->GetContainerHash() == uHash)
            return pxChild;
        // Only collections are entered. A match that hangs below a mesh or another kind of part is
        // not found.
        if (pxChild->GetClassification() == KeltoContainerClass_Collection)
            if (Kelto_ClientContainerInstance* pxFound = FindByContainerHash(pxChild, uHash))
                return pxFound;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Condition definitions

bool Kelto_EventCondition_ContainerStateBase::ReadHashes(Kelto_Chunk_Stream& rxStream, const char* szClassName,
                                                       bool bTargetFirst)
{
    if (!ReadVersion(rxStream, szClassName))
        return false;
    // Nothing in the stream marks which value is which, so reading in the wrong order would
    // silently swap target state and hash.
    if (bTargetFirst)
        rxStream >> m_uTargetState >> m_uOtherHash;
    else
        rxStream >> m_uOtherHash >> m_uTargetState;
    return true;
}

bool Kelto_EventCondition_ContainerStateBase::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CONDITION_VERSION;
    // IsTargetFirst has to agree with the order each class passes to ReadHashes, or data written
    // here would come back swapped.
    if (IsTargetFirst())
        rxStream << m_uTargetState << m_uOtherHash;
    else
        rxStream << m_uOtherHash << m_uTargetState;
    return true;
}

bool Kelto_EventCondition_ContainerStateBase::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    // Only the side is checked. Whether the watched collection exists is found out at the first
    // Test, so a cache can be created before the tree can be searched.
    return CanCreateOnEitherSide(xContexts);
}

bool Kelto_EventCondition_ContainerCollectionStateChangedTo::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The false puts the hash ahead of the target state in the stream.
    return ReadHashes(rxStream, "Kelto_EventCondition_ContainerCollectionStateChangedTo", false);
}

Kelto_EventConditionCache*
Kelto_EventCondition_ContainerCollectionStateChangedTo::CreateCache(const Kelto_EventContextCollection&) const
{
    // The cache is handed this definition as its owner and refers back to it, so the definition
    // must outlive the cache. The context is not needed yet; it is read when the cache is tested.
    return KELTO_NEW Kelto_EventConditionCache_ContainerCollectionStateChangedTo(this);
}

bool Kelto_EventCondition_ContainerCollectionParentStateChangedTo::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The parent condition is the odd one out: its target state comes first in the stream.
    return ReadHashes(rxStream, "Kelto_EventCondition_ContainerCollectionParentStateChangedTo", true);
}

Kelto_EventConditionCache*
Kelto_EventCondition_ContainerCollectionParentStateChangedTo::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventConditionCache_ContainerCollectionParentStateChangedTo(this);
}

bool Kelto_EventCondition_ContainerCollectionChildStateChangedTo::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Same field order as the condition on the collection's own state.
    return ReadHashes(rxStream, "Kelto_EventCondition_ContainerCollectionChildStateChangedTo", false);
}

Kelto_EventConditionCache*
Kelto_EventCondition_ContainerCollectionChildStateChangedTo::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventConditionCache_ContainerCollectionChildStateChangedTo(this);
}

bool Kelto_EventCondition_ContainerMeshAnimFinished::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // Same rule as ReadVersion, with its own wording of the report. On failure m_uMeshHash keeps
    // its previous value.
    if (uVersion != CONDITION_VERSION)
    {
        KELTO_ASSERTF(false, "Unexpected chunk version for Kelto_EventCondition_ContainerMeshAnimFinished (found %d, current %d).",
                      (int)uVersion, (int)CONDITION_VERSION);
        return false;
    }
    rxStream >> m_uMeshHash;
    return true;
}

bool Kelto_EventCondition_ContainerMeshAnimFinished::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The order must match ReadFromChunkStream: version first, then the hash.
    rxStream << CONDITION_VERSION << m_uMeshHash;
    return true;
}

bool Kelto_EventCondition_ContainerMeshAnimFinished::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    return CanCreateOnEitherSide(xContexts);
}

Kelto_EventConditionCache*
Kelto_EventCondition_ContainerMeshAnimFinished::CreateCache(const Kelto_EventContextCollection&) const
{
    // No target is copied at this point by the code here; Test reads the mesh hash from the owner
    // every time, so the owner has to stay alive.
    return KELTO_NEW Kelto_EventConditionCache_ContainerMeshAnimFinished(this);
}

// ---------------------------------------------------------------------------
// Condition caches

Kelto_EventConditionCache_ContainerStateBase::Kelto_EventConditionCache_ContainerStateBase(
    const Kelto_EventCondition_ContainerStateBase* pxOwner)
    : Kelto_EventConditionCache(pxOwner), m_uUniqueID(uKELTO_CONTAINER_UNIQUE_ID_INVALID),
      m_uTargetState(pxOwner ? pxOwner->GetTargetState() : 0)
{
}

void Kelto_EventConditionCache_ContainerStateBase::SizeLastSeen(u32 uNumInputs)
{
    // Drops any earlier list, so that sizing again starts from a clean baseline.
    m_xLastSeen.Destroy();
    // Every slot starts at 0. A slot already in the target state at the first test therefore
    // counts as changed and fires, while a target of 0 can only fire after the slot has held
    // another value. If the reserve fails, nothing is assigned.
    if (m_xLastSeen.Reserve(uNumInputs))
        m_xLastSeen.Assign(uNumInputs, 0u);
}

void Kelto_EventConditionCache_ContainerStateBase::WatchCollection(Kelto_EventContextCollection& rxContexts, bool bServer)
{
    bool bRootMissing = false;
    // m_uUniqueID must be set before this call, since it is the key of the search.
    const s32 iInputs = FindCollectionInputs(rxContexts, bServer, m_uUniqueID, bRootMissing);
    if (bRootMissing)
        return;
    // Only -1 is reported; a collection with 0 inputs gets an empty list, and no slot of it can
    // ever fire.
    if (iInputs < 0)
    {
        KELTO_ASSERTF(false, "Failed to find collection-instance with unique ID 0x%08X", m_uUniqueID);
        return;
    }
    SizeLastSeen((u32)iInputs);
}

bool Kelto_EventConditionCache_ContainerStateBase::Test(Kelto_EventContextCollection& rxContexts)
{
    const u32 uFlags = rxContexts.GetFlags();
    bool bServer;
    // The server flag is tested first, so a context with both flags is handled as server.
    if (uFlags & KELTO_EVENTCONTEXT_FLAG_SERVER)
        bServer = true;
    else if (uFlags & KELTO_EVENTCONTEXT_FLAG_CLIENT)
        bServer = false;
    else
        return false;
    // A valid ID is the mark that Resolve has done its part; once one is stored, Resolve is not
    // called again.
    if (m_uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        Resolve(rxContexts, bServer);
    return TestStates(rxContexts, bServer);
}

bool Kelto_EventConditionCache_ContainerStateBase::TestStates(Kelto_EventContextCollection& rxContexts, bool bServer)
{
    // Still invalid after Resolve: there is nothing to watch, so the condition does not fire.
    if (m_uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return false;
    const Kelto_ContainerInstance* pxCollection = nullptr;
    const Kelto_Container_InputState* pxInputs = nullptr;
    // Both branches replace this value before it is used.
    f32 fHealth = 100.0f;
    if (bServer)
    {
        Kelto_ServerContainerInstance* pxRoot = nullptr;
        if (!GetServerRoot(rxContexts, pxRoot) || !pxRoot)
            return false;
        // The instance is looked up again on every test. The cache keeps the ID and not a pointer,
        // so a collection that has gone is simply not found.
        Kelto_ServerContainerInstance_Collection* px = Kelto_ServerContainerInstance::FindCollection(pxRoot, m_uUniqueID);
        if (!px)
            return false;
        pxCollection = px;
        pxInputs = &px->GetInputState();
        fHealth = px->GetHealthPercentage();
    }
    else
    {
        // Unlike the server branch, and unlike Resolve, this goes by the entity's GUID through the
        // registered client side and needs no root entry.
        Kelto_EventContext_ClientContainerEntity* pxEntity = nullptr;
        if (!rxContexts.GetContext(pxEntity))
            return false;
        Kelto_ContainerEvent_ClientSide* pxClientSide = Kelto_ContainerEvent_ClientSide::Get();
        Kelto_ClientContainerInstance* px = pxClientSide ? pxClientSide->FindInstance(pxEntity->GetGuid(), m_uUniqueID) : nullptr;
        // The interface may return any kind of part for the ID, so the class is checked here; the
        // server's FindCollection needs no such check.
        if (!px || px->GetClassification() != KeltoContainerClass_Collection)
            return false;
        pxCollection = px;
        pxInputs = &px->GetInputState();
        // pxClientSide can't be null here: without it px would be null and the branch would have
        // returned.
        fHealth = pxClientSide->GetHealthPercentage(*px);
    }
    const Kelto_ContainerStateMachine* pxMachine = GetStateMachine(*pxCollection);
    if (!pxMachine)
        return false;
    // The list was sized when the ID was resolved, and the input count is read afresh, so the
    // smaller one is the limit. With 3 remembered slots and 2 inputs, only slots 0 and 1 are
    // compared.
    const u32 uSlots = pxInputs->GetCount() < m_xLastSeen.GetSize() ? pxInputs->GetCount() : m_xLastSeen.GetSize();
    for (u32 u = 0; u < uSlots; ++u)
    {
        const u32 uState = pxMachine->GetStateForHealth(*pxInputs, fHealth, u);
        // Firing depends on a change, so a slot that stays in the target state does not fire again
        // at each test.
        if (uState == m_xLastSeen[u])
            continue;
        // Stored before the target is compared, so that leaving the target is remembered too and a
        // return to it fires again. With two slots last seen at 0 and both now in target state T,
        // the first test fires for slot 0, the second for slot 1, and the third returns false.
        m_xLastSeen[u] = uState;
        // One slot per test: a later slot that also changed fires at the next one.
        if (uState == m_uTargetState)
            return true;
    }
    return false;
}

void Kelto_EventConditionCache_ContainerCollectionStateChangedTo::Resolve(Kelto_EventContextCollection& rxContexts,
                                                                         bool bServer)
{
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    // Without an ID entry the member keeps its invalid value, and the check below reports it.
    if (rxContexts.GetContext(pxID))
        m_uUniqueID = pxID->GetUniqueID();
    if (m_uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        KELTO_ASSERT(false, "Couldn't find unique ID for event condition");
        return;
    }
    // Comes last because the search uses the ID stored above.
    WatchCollection(rxContexts, bServer);
}

void Kelto_EventConditionCache_ContainerCollectionParentStateChangedTo::Resolve(Kelto_EventContextCollection& rxContexts,
                                                                               bool bServer)
{
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    // The watched collection is the parent, so its ID is derived from the one in the context; the
    // context's own ID is not kept.
    if (rxContexts.GetContext(pxID))
        m_uUniqueID = Kelto_ContainerEvent_ParentID(pxID->GetUniqueID());
    if (m_uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        KELTO_ASSERT(false, "Failed to find parent container-instance's unique ID");
        return;
    }
    WatchCollection(rxContexts, bServer);
}

void Kelto_EventConditionCache_ContainerCollectionChildStateChangedTo::Resolve(Kelto_EventContextCollection& rxContexts,
                                                                              bool bServer)
{
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    // Held in a local and not in m_uUniqueID, which must stay invalid until the child itself has
    // been found.
    const Kelto_Container_UniqueID uOwnID =
        rxContexts.GetContext(pxID) ? pxID->GetUniqueID() : uKELTO_CONTAINER_UNIQUE_ID_INVALID;
    if (uOwnID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        KELTO_ASSERT(false, "Couldn't find unique ID for event condition");
        return;
    }
    // The child condition's CreateCache passes itself as the owner, which is what this downcast
    // relies on.
    const Kelto_EventCondition_ContainerCollectionChildStateChangedTo* pxDefinition =
        static_cast<const Kelto_EventCondition_ContainerCollectionChildStateChangedTo*>(m_pxOwner);
    if (!pxDefinition)
        return;
    const u32 uChildHash = pxDefinition->GetChildHash();
    const Kelto_ContainerInstance* pxChild = nullptr;
    u32 uNumInputs = 0;
    if (bServer)
    {
        Kelto_ServerContainerInstance* pxRoot = nullptr;
        if (!GetServerRoot(rxContexts, pxRoot))
            return;
        // An entry with a null instance is reported here, separately from a missing entry, which
        // ends the call above without a further message.
        if (!pxRoot)
        {
            KELTO_ASSERT(false, "Null instance root pointer");
            return;
        }
        // The search for the child starts at the context's own collection and not at the root, so
        // the same hash elsewhere in the tree is not picked up.
        Kelto_ServerContainerInstance_Collection* pxOwn = Kelto_ServerContainerInstance::FindCollection(pxRoot, uOwnID);
        if (!pxOwn)
        {
            KELTO_ASSERTF(false, "Failed to find container-instance parent for child-hash %08X", uChildHash);
            return;
        }
        Kelto_ServerContainerInstance* pxFound = Kelto_ServerContainerInstance::FindByContainerHash(pxOwn, uChildHash);
        if (!pxFound)
        {
            KELTO_ASSERTF(false, "Failed to find container-instance for child-hash 0x%08X of container 0x%08X, entity %u",
                          uChildHash, pxOwn->GetContainerHash(), pxOwn->GetOwnerGUID());
            return;
        }
        pxChild = pxFound;
        // For any other class the count stays 0, which does no harm because the check after both
        // branches rejects that instance.
        if (pxFound->GetClassification() == KeltoContainerClass_Collection)
            uNumInputs = pxFound->GetInputState().GetCount();
    }
    else
    {
        Kelto_ClientContainerInstance* pxRoot = nullptr;
        if (!GetClientRoot(rxContexts, pxRoot))
            return;
        if (!pxRoot)
        {
            KELTO_ASSERT(false, "Null instance root pointer");
            return;
        }
        Kelto_ClientContainerInstance* pxOwn = Kelto_ContainerEvent_ClientTree::FindCollection(pxRoot, uOwnID);
        if (!pxOwn)
        {
            KELTO_ASSERTF(false, "Failed to find container-instance parent for child-hash %08X", uChildHash);
            return;
        }
        // The search enters nested collections and begins with pxOwn, so the "child" can be a
        // deeper descendant, or pxOwn itself if it has that hash.
        Kelto_ClientContainerInstance* pxFound = Kelto_ContainerEvent_ClientTree::FindByContainerHash(pxOwn, uChildHash);
        if (!pxFound)
        {
            KELTO_ASSERTF(false, "Failed to find container-instance for child-hash %08X", uChildHash);
            return;
        }
        pxChild = pxFound;
        uNumInputs = pxFound->GetInputState().GetCount();
    }
    // Shared by both sides: only a collection has the state machine that TestStates reads.
    if (pxChild->GetClassification() != KeltoContainerClass_Collection)
    {
        KELTO_ASSERTF(false, "Child-instance is not a container-collection (child-hash %08X)", uChildHash);
        return;
    }
    // Stored only now, since a valid ID stops further calls of Resolve. Each early return above
    // leaves it invalid, so the next Test tries again, for example once the tree has been built.
    m_uUniqueID = pxChild->GetUniqueID();
    SizeLastSeen(uNumInputs);
}

bool Kelto_EventConditionCache_ContainerMeshAnimFinished::Test(Kelto_EventContextCollection& rxContexts)
{
    // Like the state conditions, nothing fires for a context of neither side.
    if (!CanCreateOnEitherSide(rxContexts))
        return false;
    Kelto_EventContext_ContainerMeshAnimFinished* pxEntry = nullptr;
    // The entry exists only in contexts that carry a finished animation; without it there is
    // nothing to compare.
    if (!rxContexts.GetContext(pxEntry))
        return false;
    const u32 uFinished = pxEntry->GetMeshHash();
    // Zero counts as "no mesh", so it is turned away even when the condition's own hash is 0 and
    // the two would be equal.
    if (uFinished == 0)
        return false;
    const Kelto_EventCondition_ContainerMeshAnimFinished* pxDefinition =
        static_cast<const Kelto_EventCondition_ContainerMeshAnimFinished*>(m_pxOwner);
    // No memory is kept between tests: every context that carries the matching hash fires,
    // including the same animation finishing twice.
    return pxDefinition && uFinished == pxDefinition->GetMeshHash();
}
