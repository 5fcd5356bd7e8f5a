/*
 * Registers tactical nodes in two places, the hashed list and a GUID index, and loads and saves
 * their two lists of GUIDs. Constructor and destructor keep both registries in step, and
 * FindByGUID answers from the index. Links are held as GUIDs, not pointers, so a linked node need
 * not exist yet when a list is read.
 */
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 uGUID_BYTES = 4;
const u32 uGUID_INDEX_BUCKETS = 1024;

// The index holds plain pointers and owns no node, so a node has to take its entry out before its
// memory goes.
typedef Kelto_Collection_HashTable<u32, Talmor_ServerEntity_TacticalNode*> TacticalNodeGuidIndex;

// The listed nodes by GUID. Route planning looks a node up for every link it follows, and the
// registry's eight bins (whose walk order the nearest-node choices keep) hold a level's
// hundreds of nodes in long chains.
TacticalNodeGuidIndex& GuidIndex()
{
    static TacticalNodeGuidIndex s_xIndex(uGUID_INDEX_BUCKETS);
    return s_xIndex;
}
} // namespace

Talmor_ServerEntity_TacticalNode::Talmor_ServerEntity_TacticalNode(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification)
{
    // The list takes a GUID again once its node is marked for destruction: the newer node is
    // the one found.
    if (GetList().AddToList(this, true))
    {
        // The GUID may still map to the older node, whose entry must go before this one takes its
        // place.
        GuidIndex().Remove(GetGuid());
        GuidIndex().Insert(GetGuid(), this);
    }
}

Talmor_ServerEntity_TacticalNode::~Talmor_ServerEntity_TacticalNode()
{
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
    // By now the entry may belong to a newer node with the same GUID. Comparing pointers keeps the
    // older node's destruction from removing it.
    Talmor_ServerEntity_TacticalNode** ppxIndexed = GuidIndex().Find(GetGuid());
    if (ppxIndexed && *ppxIndexed == this)
        GuidIndex().Remove(GetGuid());
}

Kelto_Entity_Server* Talmor_ServerEntity_TacticalNode::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_TacticalNode(uGuid, TALMOR_ENTITYCLASS_TACTICALNODE);
}

Kelto_HashedList<Talmor_ServerEntity_TacticalNode>& Talmor_ServerEntity_TacticalNode::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_TacticalNode> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_TacticalNode* Talmor_ServerEntity_TacticalNode::FindByGUID(u32 uGuid)
{
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return GetList().FindEntity(uGuid, true);
    // A node marked for destruction keeps its entry until its destructor runs or a newer node
    // replaces it, so the mark is checked here.
    Talmor_ServerEntity_TacticalNode** ppxNode = GuidIndex().Find(uGuid);
    return ppxNode && !(*ppxNode)->IsMarkedForDestruction() ? *ppxNode : nullptr;
}

// Walks from the head on each call, so fetching four entries by index takes 0+1+2+3 steps. With
// three entries, index 3 runs off the end and gives KELTO_GUID_UNREGISTERED.
u32 Talmor_ServerEntity_TacticalNode::GuidAt(const Kelto_List<u32>& rxList, u32 uIndex)
{
    const Kelto_List<u32>::Node* pxNode = rxList.GetHead();
    for (u32 u = 0; pxNode && u < uIndex; ++u)
        pxNode = pxNode->m_pxNext;
    return pxNode ? pxNode->m_xItem : KELTO_GUID_UNREGISTERED;
}

bool Talmor_ServerEntity_TacticalNode::ReadGuidList(Kelto_Chunk_Stream& xStream, Kelto_List<u32>& rxList)
{
    rxList.RemoveAll();
    u32 uCount = 0;
    xStream >> uCount;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // The product is taken in 64 bits because it can wrap in 32: a count of 0x40000001 times 4
    // would become 4 and pass. The bytes left are measured after the count was read, so they cover
    // the GUIDs alone.
    if ((u64)uCount * uGUID_BYTES > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Talmor_ServerEntity_TacticalNode::ReadFromChunkStream - %u GUIDs but %u bytes left",
                      uCount, uBytesLeft);
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uGuid = KELTO_GUID_UNREGISTERED;
        xStream >> uGuid;
        rxList.AddToList(uGuid, true);
    }
    return true;
}

void Talmor_ServerEntity_TacticalNode::WriteGuidList(Kelto_Chunk_Stream& xStream, const Kelto_List<u32>& rxList)
{
    const u32 uCount = rxList.GetCount();
    xStream << uCount;
    for (const Kelto_List<u32>::Node* pxNode = rxList.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        xStream << pxNode->m_xItem;
}

// Version 0 holds only the engine's record, 1 adds the links and 2 the secondary list. Both lists
// are emptied first, so reading into a used node keeps no old GUIDs.
void Talmor_ServerEntity_TacticalNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_ServerEntity_Node::ReadFromChunkStream(xStream);
    m_xLinkedTacticalNodeGuids.RemoveAll();
    m_xSecondaryNodeGuids.RemoveAll();
    bool bRead = true;
    if (iVersion > 0)
        bRead = ReadGuidList(xStream, m_xLinkedTacticalNodeGuids);
    // After a refused first list the stream still stands at that list's data, so the next word
    // would not be the second list's count.
    if (iVersion > 1 && bRead)
        ReadGuidList(xStream, m_xSecondaryNodeGuids);
    if (iVersion < 0 || iVersion > CURRENT_GAME_VERSION)
        KELTO_ASSERT(false, "Unknown chunk buffer version for view point.\n");
}

// Both lists are written even when empty, as a count of 0, because the reader expects two counts
// in a version 2 chunk.
void Talmor_ServerEntity_TacticalNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    WriteGuidList(xStream, m_xLinkedTacticalNodeGuids);
    WriteGuidList(xStream, m_xSecondaryNodeGuids);
}
