/*
 * Event actions for containers come in pairs here: a definition holds the values read from a chunk
 * stream, and a cache made by its CreateCache keeps a link to the definition and, in some cases,
 * the IDs it has looked up. The registrars tie the definition and cache classes to their class
 * hashes. When a cache is triggered it takes the server entity or the client instance tree from
 * the contexts it is given, works out which part is meant, and applies the definition's values to
 * it. Damage, messages and input states need the server flag, while the effect needs the client
 * side.
 */
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

namespace
{
// A version is the first word of its record. ACTION_VERSION is shared by four records (damage to
// own part, damage to parent, effect, messages), so raising it makes the stored data of all four
// be refused unless their readers gain a branch for the old number.
const u32 ACTION_VERSION = 1;
const u32 CHILD_DAMAGE_VERSION = 2;
const u32 INPUT_STATE_VERSION = 2;
// Version of the hash list inside the child damage record, checked apart from the version of the
// record around it.
const u32 LIST_VERSION = 1;

typedef Kelto_EventAction Action;
typedef Kelto_EventActionCache ActionCache;

// A new action class needs a registrar here and its cache class one in the second group, since the
// two go to different factories.
const Kelto_ClassFactory_Registrar<Action, Kelto_EventAction_ContainerCollectionApplyDamageTo>
    s_xDamageAction(Kelto_EventAction_ContainerCollectionApplyDamageTo::uCLASS_HASH, &Action::GetClassFactory);
const Kelto_ClassFactory_Registrar<Action, Kelto_EventAction_ContainerCollectionApplyDamageToParent>
    s_xParentDamageAction(Kelto_EventAction_ContainerCollectionApplyDamageToParent::uCLASS_HASH, &Action::GetClassFactory);
const Kelto_ClassFactory_Registrar<Action, Kelto_EventAction_ContainerCollectionApplyDamageToChild>
    s_xChildDamageAction(Kelto_EventAction_ContainerCollectionApplyDamageToChild::uCLASS_HASH, &Action::GetClassFactory);
const Kelto_ClassFactory_Registrar<Action, Kelto_EventAction_ContainerAttachmentPlayOneshotPFX>
    s_xEffectAction(Kelto_EventAction_ContainerAttachmentPlayOneshotPFX::uCLASS_HASH, &Action::GetClassFactory);
const Kelto_ClassFactory_Registrar<Action, Kelto_EventAction_ContainerEntitySendMessages>
    s_xMessagesAction(Kelto_EventAction_ContainerEntitySendMessages::uCLASS_HASH, &Action::GetClassFactory);
const Kelto_ClassFactory_Registrar<Action, Kelto_EventAction_ContainerCollectionChangeInputState>
    s_xInputStateAction(Kelto_EventAction_ContainerCollectionChangeInputState::uCLASS_HASH, &Action::GetClassFactory);

const Kelto_ClassFactory_Registrar<ActionCache, Kelto_EventActionCache_ContainerCollectionApplyDamageTo>
    s_xDamageCache(Kelto_EventActionCache_ContainerCollectionApplyDamageTo::uCLASS_HASH, &ActionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ActionCache, Kelto_EventActionCache_ContainerCollectionApplyDamageToParent>
    s_xParentDamageCache(Kelto_EventActionCache_ContainerCollectionApplyDamageToParent::uCLASS_HASH,
                         &ActionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ActionCache, Kelto_EventActionCache_ContainerCollectionApplyDamageToChild>
    s_xChildDamageCache(Kelto_EventActionCache_ContainerCollectionApplyDamageToChild::uCLASS_HASH,
                        &ActionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ActionCache, Kelto_EventActionCache_ContainerAttachmentPlayOneshotPFX>
    s_xEffectCache(Kelto_EventActionCache_ContainerAttachmentPlayOneshotPFX::uCLASS_HASH, &ActionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ActionCache, Kelto_EventActionCache_ContainerEntitySendMessages>
    s_xMessagesCache(Kelto_EventActionCache_ContainerEntitySendMessages::uCLASS_HASH, &ActionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<ActionCache, Kelto_EventActionCache_ContainerCollectionChangeInputState>
    s_xInputStateCache(Kelto_EventActionCache_ContainerCollectionChangeInputState::uCLASS_HASH,
                       &ActionCache::GetClassFactory);

// This reports and returns, so the caller has to give up the read itself. The readers also call it
// for a record that is too short, so "found 2, current 2" points to the size or the list version
// and not to the record version.
void ReportVersion(const char* szClassName, u32 uFound, u32 uCurrent)
{
    KELTO_ASSERTF(false, "Unexpected chunk version found when reading \"%s\" (found %d, current %d).", szClassName,
                  (int)uFound, (int)uCurrent);
}

// Reads a record's version; one of another version is reported and not read.
bool ReadVersion(Kelto_Chunk_Stream& rxStream, const char* szClassName, u32 uCurrent)
{
    // Zero equals none of the versions above, so a value left untouched by the read is refused
    // like any other mismatch.
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion == uCurrent)
        return true;
    ReportVersion(szClassName, uVersion, uCurrent);
    return false;
}

// Tests a single bit, so contexts that carry further flags still count. It is asked both when a
// cache is to be created and again on each trigger, because the contexts passed to Trigger need
// not be the ones the cache was created with.
bool IsServerSide(const Kelto_EventContextCollection& xContexts)
{
    return (xContexts.GetFlags() & KELTO_EVENTCONTEXT_FLAG_SERVER) != 0;
}

// The entity of the server entity entry; false when the entry is missing (after its report).
bool FindServerEntity(Kelto_EventContextCollection& rxContexts, Kelto_ServerEntity_Container*& rpxEntity)
{
    // Cleared before the lookup, so a caller does not keep an old pointer when the entry is
    // missing.
    rpxEntity = nullptr;
    Kelto_EventContext_ServerContainerEntity* pxEntry = nullptr;
    if (!rxContexts.GetContext(pxEntry))
        return false;
    // A true return only says that the entry was there. The entity pointer can still be null, and
    // each caller tests it separately.
    rpxEntity = Kelto_ServerEntity_Container::FindByGUID(pxEntry->GetGuid(), true);
    return true;
}

// Both callers only print the result, so the 999 given when there is no client side ends up in a
// message and is not looked up anywhere.
u32 GetClientOwnerGUID(const Kelto_ClientContainerInstance& xInstance)
{
    Kelto_ContainerEvent_ClientSide* pxClientSide = Kelto_ContainerEvent_ClientSide::Get();
    return pxClientSide ? pxClientSide->GetOwnerGUID(xInstance) : 999u;
}
} // namespace

// ---------------------------------------------------------------------------
// Definitions

bool Kelto_EventAction_ContainerDamageBase::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    return IsServerSide(xContexts);
}

// The three damage caches end here, each with the ID it worked out: own part, parent or child. The
// amount is drawn anew on each call, so a child action that reaches three parts makes three
// separate rolls, for instance 12, 17 and 11 from a range of 10 to 20.
void Kelto_EventAction_ContainerDamageBase::Damage(Kelto_ServerEntity_Container& rxEntity, Kelto_Container_UniqueID uID) const
{
    Kelto_ContainerDamage xDamage;
    xDamage.m_fAmount = Kelto_Random::GetFloatInRange(m_fMinDamage, m_fMaxDamage);
    // The position is that of the part being damaged, which for the parent and child actions is
    // not the part whose event was raised.
    xDamage.m_xPosition = rxEntity.GetPartPosition(uID);
    // ApplyDamage needs somewhere to put its result; nothing here reads it afterwards.
    Kelto_ContainerDamageResult xResult;
    rxEntity.ApplyDamage(xResult, xDamage, uID, true);
}

bool Kelto_EventAction_ContainerCollectionApplyDamageTo::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "Kelto_EventAction_ContainerCollectionApplyDamageTo", ACTION_VERSION))
        return false;
    // The order is the file format. The unused value keeps its place between the version and the
    // range; dropping it without a new version would make the range read from the wrong bytes of
    // existing data.
    rxStream >> m_uUnused >> m_fMinDamage >> m_fMaxDamage;
    return true;
}

bool Kelto_EventAction_ContainerCollectionApplyDamageTo::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // Must mirror the reader: version first, then the same fields in the same order.
    rxStream << ACTION_VERSION << m_uUnused << m_fMinDamage << m_fMaxDamage;
    return true;
}

Kelto_EventActionCache* Kelto_EventAction_ContainerCollectionApplyDamageTo::CreateCache(const Kelto_EventContextCollection&) const
{
    // The cache goes back to this definition through m_pxOwner on every trigger, so the definition
    // must outlive it. The pointer is not kept here; the caller takes charge of the new cache.
    return KELTO_NEW Kelto_EventActionCache_ContainerCollectionApplyDamageTo(this);
}

bool Kelto_EventAction_ContainerCollectionApplyDamageToParent::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "Kelto_EventAction_ContainerCollectionApplyDamageToParent", ACTION_VERSION))
        return false;
    // The version number is the same as for ApplyDamageTo but the layout is not: no unused value
    // stands before the range, so the two records cannot be read by each other's reader.
    rxStream >> m_fMinDamage >> m_fMaxDamage;
    return true;
}

bool Kelto_EventAction_ContainerCollectionApplyDamageToParent::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << ACTION_VERSION << m_fMinDamage << m_fMaxDamage;
    return true;
}

Kelto_EventActionCache*
Kelto_EventAction_ContainerCollectionApplyDamageToParent::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventActionCache_ContainerCollectionApplyDamageToParent(this);
}

// Replaces the whole list. A zero count or a failed Reserve leaves it empty, and an action with an
// empty list damages nothing. As the old list is destroyed first, puHashes must not point into it.
void Kelto_EventAction_ContainerCollectionApplyDamageToChild::SetChildHashes(const u32* puHashes, u32 uCount)
{
    m_xChildHashes.Destroy();
    if (uCount == 0 || !m_xChildHashes.Reserve(uCount))
        return;
    for (u32 u = 0; u < uCount; ++u)
        m_xChildHashes.PushBack(puHashes[u]);
}

bool Kelto_EventAction_ContainerCollectionApplyDamageToChild::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    static const char* const szCLASS = "Kelto_EventAction_ContainerCollectionApplyDamageToChild";
    u32 uVersion = 0;
    rxStream >> uVersion;
    // Version 1 held one hash and then the range. It becomes a list of one, so the rest of the
    // code deals with a single form, and writing the action again gives a version 2 record.
    if (uVersion == 1)
    {
        u32 uHash = 0;
        rxStream >> uHash >> m_fMinDamage >> m_fMaxDamage;
        SetChildHashes(&uHash, 1);
        return true;
    }
    if (uVersion != CHILD_DAMAGE_VERSION)
    {
        ReportVersion(szCLASS, uVersion, CHILD_DAMAGE_VERSION);
        return false;
    }
    u32 uListVersion = 0;
    u32 uCount = 0;
    rxStream >> uListVersion >> uCount;
    // The hashes and the two damage values must lie within the record: a count read from data
    // sizes nothing before it is known to fit.
    const u64 uNeeded = (u64)uCount * 4u + 8u;
    // Three hashes need 3 * 4 + 8 = 20 bytes. The sum is done in 64 bits because a count of
    // 0x40000000 times 4 wraps to 0 in 32 bits and would pass with only 8 bytes left; here it
    // comes to 4294967304 and is refused.
    if (uListVersion != LIST_VERSION || uNeeded > rxStream.GetBytesLeft())
    {
        ReportVersion(szCLASS, uVersion, CHILD_DAMAGE_VERSION);
        return false;
    }
    // Dropped only after the checks above, so a record refused for its version or size leaves the
    // present list alone. If Reserve fails after this point, the list is empty and the damage
    // range is unread.
    m_xChildHashes.Destroy();
    if (uCount != 0 && !m_xChildHashes.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uHash = 0;
        rxStream >> uHash;
        m_xChildHashes.PushBack(uHash);
    }
    rxStream >> m_fMinDamage >> m_fMaxDamage;
    return true;
}

bool Kelto_EventAction_ContainerCollectionApplyDamageToChild::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The current layout is written whatever version the action was read from. The count must come
    // directly before the hashes, as the reader uses it both for its size check and for its loop.
    rxStream << CHILD_DAMAGE_VERSION << LIST_VERSION << m_xChildHashes.GetSize();
    for (u32 u = 0; u < m_xChildHashes.GetSize(); ++u)
        rxStream << m_xChildHashes[u];
    rxStream << m_fMinDamage << m_fMaxDamage;
    return true;
}

Kelto_EventActionCache*
Kelto_EventAction_ContainerCollectionApplyDamageToChild::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventActionCache_ContainerCollectionApplyDamageToChild(this);
}

bool Kelto_EventAction_ContainerAttachmentPlayOneshotPFX::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "Kelto_EventAction_ContainerAttachmentPlayOneshotPFX", ACTION_VERSION))
        return false;
    rxStream >> m_uAttachmentHash >> m_uEffectHash >> m_ucFixedDirection;
    return true;
}

bool Kelto_EventAction_ContainerAttachmentPlayOneshotPFX::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << ACTION_VERSION << m_uAttachmentHash << m_uEffectHash << m_ucFixedDirection;
    return true;
}

// The one action here that asks for the client flag. Trigger does not test the flag again; it
// relies on the client root entry and stops with an assert when that is missing.
bool Kelto_EventAction_ContainerAttachmentPlayOneshotPFX::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    return (xContexts.GetFlags() & KELTO_EVENTCONTEXT_FLAG_CLIENT) != 0;
}

Kelto_EventActionCache*
Kelto_EventAction_ContainerAttachmentPlayOneshotPFX::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventActionCache_ContainerAttachmentPlayOneshotPFX(this);
}

bool Kelto_EventAction_ContainerEntitySendMessages::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "Kelto_EventAction_ContainerEntitySendMessages", ACTION_VERSION))
        return false;
    // Any value is accepted on loading. The range is tested in Trigger, so an ID that cannot be
    // fired loads without a report and then does nothing.
    rxStream >> m_iEventID;
    return true;
}

bool Kelto_EventAction_ContainerEntitySendMessages::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << ACTION_VERSION << m_iEventID;
    return true;
}

bool Kelto_EventAction_ContainerEntitySendMessages::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    return IsServerSide(xContexts);
}

Kelto_EventActionCache* Kelto_EventAction_ContainerEntitySendMessages::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventActionCache_ContainerEntitySendMessages(this);
}

bool Kelto_EventAction_ContainerCollectionChangeInputState::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    static const char* const szCLASS = "Kelto_EventAction_ContainerCollectionChangeInputState";
    u32 uVersion = 0;
    rxStream >> uVersion;
    // Version 1 holds the input values alone; version 2 adds a word for the held flag. Both are
    // still read, and anything else is refused before the object is touched.
    if (uVersion != 1 && uVersion != INPUT_STATE_VERSION)
    {
        ReportVersion(szCLASS, uVersion, INPUT_STATE_VERSION);
        return false;
    }
    // The input values (and the held flag after them) must lie within the record.
    Kelto_Container_InputState xInputs;
    // The inputs go into a local first, so a short record leaves m_xInputState as it was. The
    // order of the two tests matters: the bytes left are counted after the inputs have been
    // consumed, and those 4 bytes are the held word. A version 1 record may end right after the
    // inputs.
    if (!xInputs.ReadFromChunkStream(rxStream) || (uVersion == INPUT_STATE_VERSION && rxStream.GetBytesLeft() < 4))
    {
        ReportVersion(szCLASS, uVersion, INPUT_STATE_VERSION);
        return false;
    }
    m_xInputState = xInputs;
    // For version 1 the held flag is not assigned, so it keeps the value it had before the read.
    if (uVersion == INPUT_STATE_VERSION)
    {
        u32 uHeld = 0;
        rxStream >> uHeld;
        // Only the lowest bit counts: 1 and 3 read as held, 0 and 2 as not held.
        m_bHeld = (uHeld & 1u) != 0;
    }
    return true;
}

bool Kelto_EventAction_ContainerCollectionChangeInputState::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << INPUT_STATE_VERSION;
    m_xInputState.WriteToChunkStream(rxStream);
    // Written as a full 32-bit word, which is what the reader's check for 4 remaining bytes
    // expects.
    rxStream << (u32)(m_bHeld ? 1u : 0u);
    return true;
}

bool Kelto_EventAction_ContainerCollectionChangeInputState::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    return IsServerSide(xContexts);
}

Kelto_EventActionCache*
Kelto_EventAction_ContainerCollectionChangeInputState::CreateCache(const Kelto_EventContextCollection&) const
{
    return KELTO_NEW Kelto_EventActionCache_ContainerCollectionChangeInputState(this);
}

// ---------------------------------------------------------------------------
// Caches

void Kelto_EventActionCache_ContainerCollectionApplyDamageTo::Trigger(Kelto_EventContextCollection& rxContexts)
{
    // The cast is unchecked, so a cache must be owned by a definition of the matching class, as
    // CreateCache arranges. The same holds for the other caches below.
    const Kelto_EventAction_ContainerCollectionApplyDamageTo* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerCollectionApplyDamageTo*>(m_pxOwner);
    if (!pxDefinition || !IsServerSide(rxContexts))
        return;
    Kelto_ServerEntity_Container* pxEntity = nullptr;
    if (!FindServerEntity(rxContexts, pxEntity))
        return;
    // The ID comes from the first contexts that supply one and is then kept, so later triggers do
    // not look at the ID entry. A cache therefore has to stay with the container instance it was
    // first triggered for.
    if (m_uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
        if (!rxContexts.GetContext(pxID))
        {
            KELTO_ASSERT(false, "Couldn't find unique ID for ApplyDamageTo event action");
            return;
        }
        m_uUniqueID = pxID->GetUniqueID();
    }
    // Tested after the ID has been stored, so a trigger that finds no entity still fills the
    // cache. A missing entity is passed over quietly here, whereas the child, message and input
    // state caches assert.
    if (!pxEntity)
        return;
    pxDefinition->Damage(*pxEntity, m_uUniqueID);
}

void Kelto_EventActionCache_ContainerCollectionApplyDamageToParent::Trigger(Kelto_EventContextCollection& rxContexts)
{
    const Kelto_EventAction_ContainerCollectionApplyDamageToParent* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerCollectionApplyDamageToParent*>(m_pxOwner);
    if (!pxDefinition || !IsServerSide(rxContexts))
        return;
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    if (!rxContexts.GetContext(pxID))
    {
        KELTO_ASSERT(false, "Couldn't find unique ID for ApplyDamageToParent event action");
        return;
    }
    // Computed from the ID alone, without searching an instance tree, which is why this cache
    // needs no root entry and keeps nothing between triggers.
    const Kelto_Container_UniqueID uParentID = Kelto_ContainerEvent_ParentID(pxID->GetUniqueID());
    if (uParentID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        KELTO_ASSERT(false, "Failed to find parent container-instance");
        return;
    }
    Kelto_ServerEntity_Container* pxEntity = nullptr;
    if (!FindServerEntity(rxContexts, pxEntity) || !pxEntity)
        return;
    pxDefinition->Damage(*pxEntity, uParentID);
}

// Turns the definition's hashes into unique IDs. Trigger calls it while the ID list is empty, and
// every early return leaves the list empty, so the next trigger tries again.
void Kelto_EventActionCache_ContainerCollectionApplyDamageToChild::Resolve(Kelto_EventContextCollection& rxContexts)
{
    const Kelto_EventAction_ContainerCollectionApplyDamageToChild* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerCollectionApplyDamageToChild*>(m_pxOwner);
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    if (!rxContexts.GetContext(pxID))
    {
        KELTO_ASSERT(false, "Couldn't find unique ID for ApplyDamageToChild event action");
        return;
    }
    Kelto_EventContext_ServerContainerInstanceRoot* pxRootEntry = nullptr;
    if (!rxContexts.GetContext(pxRootEntry))
        return;
    Kelto_ServerContainerInstance* pxRoot = pxRootEntry->GetInstance();
    if (!pxRoot)
    {
        KELTO_ASSERT(false, "Null instance root pointer");
        return;
    }
    const Kelto_Container_UniqueID uOwnID = pxID->GetUniqueID();
    // The hash search below starts from this collection and not from the root, so that a container
    // used in several places is looked for under the one the event belongs to.
    Kelto_ServerContainerInstance_Collection* pxOwn = Kelto_ServerContainerInstance::FindCollection(pxRoot, uOwnID);
    if (!pxOwn)
    {
        KELTO_ASSERTF(false, "Failed to find container-instance parent with unique ID %08X", uOwnID);
        return;
    }
    const Kelto_Collection_Vector<u32>& xHashes = pxDefinition->GetChildHashes();
    m_xUniqueIDs.Destroy();
    if (xHashes.GetSize() == 0 || !m_xUniqueIDs.Reserve(xHashes.GetSize()))
        return;
    for (u32 u = 0; u < xHashes.GetSize(); ++u)
    {
        Kelto_ServerContainerInstance* pxChild = Kelto_ServerContainerInstance::FindByContainerHash(pxOwn, xHashes[u]);
        // A hash without an instance is skipped and the others are kept. With three hashes and one
        // missing, two IDs are stored; the list is then no longer empty, so the third is not
        // looked for on later triggers.
        if (!pxChild)
        {
            KELTO_ASSERTF(false, "Failed to find container-instance for child-hash %08X", xHashes[u]);
            continue;
        }
        m_xUniqueIDs.PushBack(pxChild->GetUniqueID());
    }
}

void Kelto_EventActionCache_ContainerCollectionApplyDamageToChild::Trigger(Kelto_EventContextCollection& rxContexts)
{
    const Kelto_EventAction_ContainerCollectionApplyDamageToChild* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerCollectionApplyDamageToChild*>(m_pxOwner);
    if (!pxDefinition || !IsServerSide(rxContexts))
        return;
    if (m_xUniqueIDs.IsEmpty())
        Resolve(rxContexts);
    // Still empty after Resolve means that the definition has no hashes, none of them was found,
    // or a context was missing. There is nothing to damage, so the entity is not looked up.
    if (m_xUniqueIDs.IsEmpty())
        return;
    Kelto_EventContext_ServerContainerEntity* pxEntry = nullptr;
    if (!rxContexts.GetContext(pxEntry))
    {
        KELTO_ASSERT(false, "Couldn't find server entity context for ApplyDamageToChild event action");
        return;
    }
    Kelto_ServerEntity_Container* pxEntity = Kelto_ServerEntity_Container::FindByGUID(pxEntry->GetGuid(), true);
    if (!pxEntity)
    {
        KELTO_ASSERT(false, "Couldn't find server entity for ApplyDamageToChild event action");
        return;
    }
    // The damage can raise events that reach this cache again: walk a copy.
    const Kelto_Collection_Vector<u32> xIDs(m_xUniqueIDs);
    // There is one Damage call for each stored ID, so a hash listed twice in the definition
    // damages its child twice.
    for (u32 u = 0; u < xIDs.GetSize(); ++u)
        pxDefinition->Damage(*pxEntity, xIDs[u]);
}

void Kelto_EventActionCache_ContainerAttachmentPlayOneshotPFX::Trigger(Kelto_EventContextCollection& rxContexts)
{
    // The first successful trigger searches the tree by hash and stores the attachment's place as
    // a parent ID and a slot. Later triggers go straight to that place, then read the attachment's
    // world transform and start the effect there.
    const Kelto_EventAction_ContainerAttachmentPlayOneshotPFX* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerAttachmentPlayOneshotPFX*>(m_pxOwner);
    if (!pxDefinition)
        return;
    Kelto_EventContext_ClientContainerInstanceRoot* pxRootEntry = nullptr;
    if (!rxContexts.GetContext(pxRootEntry))
    {
        KELTO_ASSERT(false, "Failed to find collection from event-context.");
        return;
    }
    Kelto_ClientContainerInstance* pxRoot = pxRootEntry->GetInstance();
    if (!pxRoot)
    {
        KELTO_ASSERT(false, "Couldn't find root instance");
        return;
    }
    // A parent ID and a slot are stored rather than a pointer, so the live instance is fetched
    // from the tree each time and no pointer is held between triggers.
    if (m_uParentID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
        // A missing entry and an entry that holds the invalid ID are folded into one case.
        const Kelto_Container_UniqueID uOwnID =
            rxContexts.GetContext(pxID) ? pxID->GetUniqueID() : uKELTO_CONTAINER_UNIQUE_ID_INVALID;
        if (uOwnID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        {
            KELTO_ASSERT(false, "Couldn't find unique ID for event action");
            return;
        }
        Kelto_ClientContainerInstance* pxOwn = Kelto_ContainerEvent_ClientTree::FindCollection(pxRoot, uOwnID);
        if (!pxOwn)
        {
            KELTO_ASSERT(false, "Failed to find collection-instance");
            return;
        }
        Kelto_ClientContainerInstance* pxFound =
            Kelto_ContainerEvent_ClientTree::FindByContainerHash(pxOwn, pxDefinition->GetAttachmentHash());
        // A hash match alone is not enough: the part found must also be an attachment, or nothing
        // is stored.
        if (!pxFound || pxFound->GetClassification() != KeltoContainerClass_Attachment)
        {
            KELTO_ASSERTF(false, "Failed to find container-instance for attachment-hash %08X. Owner guid '%d'",
                          pxDefinition->GetAttachmentHash(), (int)GetClientOwnerGUID(*pxOwn));
            return;
        }
        const Kelto_Container_UniqueID uFoundID = pxFound->GetUniqueID();
        m_uParentID = Kelto_ContainerEvent_ParentID(uFoundID);
        // The low byte of a unique ID is the slot within the parent counted from one, while
        // GetChild counts from zero: an ID ending in 03 is child 2.
        m_uChildIndex = (uFoundID & 0xFFu) - 1u;
    }
    Kelto_ClientContainerInstance* pxParent = Kelto_ContainerEvent_ClientTree::FindCollection(pxRoot, m_uParentID);
    if (!pxParent)
    {
        // The parent went with a state change: look for the attachment afresh next time.
        m_uParentID = uKELTO_CONTAINER_UNIQUE_ID_INVALID;
        return;
    }
    // Unlike a missing parent, an empty or unsuitable slot leaves the stored place as it is.
    Kelto_ClientContainerInstance* pxAttachment = pxParent->GetChild(m_uChildIndex);
    if (!pxAttachment || pxAttachment->GetClassification() != KeltoContainerClass_Attachment)
    {
        KELTO_ASSERT(false, "Failed to find attachment instance.");
        return;
    }
    // Parent and slot do not prove that this is the attachment found earlier, so its hash is
    // compared with the definition's.
    KELTO_ASSERT(pxAttachment->GetContainerHash() == pxDefinition->GetAttachmentHash(),
                 "Mismatched hashes, picked wrong attachment!");
    Kelto_ContainerEvent_ClientSide* pxClientSide = Kelto_ContainerEvent_ClientSide::Get();
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    // The orientation is used when the definition has no fixed direction; otherwise the effect is
    // pointed along (0, -1, 0) and just the position matters.
    Kelto_Matrix_3x3 xOrientation;
    // Without a transform the effect is dropped, as it would otherwise appear at the zero position
    // set above.
    if (!pxClientSide || !pxClientSide->GetWorldTransform(*pxAttachment, xPosition, xOrientation))
    {
        KELTO_ASSERTF(false,
                      "Failed to play one-shot PFX since we couldn't get the pos/ori from the attachment %08X. Owner guid '%d'.",
                      pxAttachment->GetContainerHash(), (int)GetClientOwnerGUID(*pxAttachment));
        return;
    }
    // Fire and forget: the effect is not held.
    if (!pxDefinition->UsesFixedDirection())
        Kelto_PFX_Effect::Create(xPosition, xOrientation, pxDefinition->GetEffectHash(), nullptr, 15,
                                 Kelto_PFX_Effect::NO_CREATOR_GUID, nullptr);
    else
        Kelto_PFX_Effect::CreateWithDirection(xPosition, Kelto_Vector_3(0.0f, -1.0f, 0.0f), pxDefinition->GetEffectHash(),
                                              nullptr, 15, Kelto_PFX_Effect::NO_CREATOR_GUID, nullptr);
}

void Kelto_EventActionCache_ContainerEntitySendMessages::Trigger(Kelto_EventContextCollection& rxContexts)
{
    const Kelto_EventAction_ContainerEntitySendMessages* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerEntitySendMessages*>(m_pxOwner);
    if (!pxDefinition || !IsServerSide(rxContexts))
        return;
    Kelto_ServerEntity_Container* pxEntity = nullptr;
    if (!FindServerEntity(rxContexts, pxEntity))
        return;
    if (!pxEntity)
    {
        KELTO_ASSERT(false, "Failed to find server entity for SendMessages event action.");
        return;
    }
    // Event IDs are 16-bit: the unset -1 (or anything outside) names no entry of the table.
    const s32 iEventID = pxDefinition->GetEventID();
    if (iEventID < 0 || iEventID > 0xFFFF)
        return;
    // The range test has to come before this cast: without it -1 would turn into 65535 and 65536
    // into 0, both of which are valid 16-bit IDs.
    pxEntity->FireEvent((u16)iEventID);
}

void Kelto_EventActionCache_ContainerCollectionChangeInputState::Trigger(Kelto_EventContextCollection& rxContexts)
{
    const Kelto_EventAction_ContainerCollectionChangeInputState* pxDefinition =
        static_cast<const Kelto_EventAction_ContainerCollectionChangeInputState*>(m_pxOwner);
    if (!pxDefinition || !IsServerSide(rxContexts))
        return;
    Kelto_ServerEntity_Container* pxEntity = nullptr;
    if (!FindServerEntity(rxContexts, pxEntity))
        return;
    if (!pxEntity)
    {
        KELTO_ASSERT(false, "Failed to find server entity for ChangeInputState event action.");
        return;
    }
    // Reached only with an entity in hand, so here, unlike in the own-part damage cache, a trigger
    // without an entity stores no ID.
    if (m_uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
    {
        Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
        if (!rxContexts.GetContext(pxID))
        {
            KELTO_ASSERT(false, "Couldn't find unique ID for ChangeInputState event action");
            return;
        }
        m_uUniqueID = pxID->GetUniqueID();
    }
    // The override is addressed to the cache's own container instance, with the input values and
    // held flag taken from the definition each time.
    pxEntity->OverrideInputState(m_uUniqueID, pxDefinition->GetInputState(), pxDefinition->IsHeld());
}
