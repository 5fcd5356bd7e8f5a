/*
 * Keeps a game-scene node's occupiers, pending count, link weights and optional behaviour tree,
 * and relays messages to the actors on the node. Actors come and go through EnterNode and
 * ExitNode, which keep the occupier list, the occupied state and the events in step. A message is
 * offered to the owned tree first, then forwarded to the occupiers or used to set link weights,
 * and otherwise left to the oriented node. One flags word holds the tree ownership bit, the
 * pending count and the mark for set weights, and is saved whole. Reading accepts versions 7 to 9,
 * whose layouts differ, and replaces all that an earlier read supplied.
 */
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/entity/locations/gs2/kelto_gs2_embeddedtree.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
const u32 uWEIGHT_BYTES = 4;
const u16 usNO_WAYPOINT = 0xFFFF;
const u32 uCOLOUR_INACTIVE = 0xFFA0A0A0u;
const u32 uCOLOUR_FREE = 0xFF00FF00u;
const u32 uCOLOUR_NOT_FREE = 0xFFFF0000u;
const float fDEBUG_TEXT_LINE = 10.0f;
} // namespace

Kelto_ServerNode_GS2Node::Kelto_ServerNode_GS2Node(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_OrientedNode(uGuid, usClassification), m_uGS2NodeFlags(GS2_DEFAULT_FLAGS),
      m_pfLinkWeights(nullptr), m_uNumLinkWeights(0), m_uBehaviourTreeKey(0), m_uWaypointID(usNO_WAYPOINT)
{
    // Classes built on this node are listed here too, because this constructor runs for them as
    // well.
    GetList().AddToList(this, true);
}

Kelto_ServerNode_GS2Node::~Kelto_ServerNode_GS2Node()
{
    ReleaseLinkWeights();
    ReleaseOwnedTree();
    m_xOccupierGuids.RemoveAll();
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerNode_GS2Node::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_GS2Node(uGuid, KeltoEntityClass_GS2Node);
}

Kelto_HashedList<Kelto_ServerNode_GS2Node>& Kelto_ServerNode_GS2Node::GetList()
{
    static Kelto_HashedList<Kelto_ServerNode_GS2Node> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_GS2Node* Kelto_ServerNode_GS2Node::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Pointer and count are reset together, since the count is what guards access to the array; at 0,
// GetLinkWeight answers 0 without touching it.
void Kelto_ServerNode_GS2Node::ReleaseLinkWeights()
{
    delete[] m_pfLinkWeights;
    m_pfLinkWeights = nullptr;
    m_uNumLinkWeights = 0;
}

// The flag decides whether the key is released, so it is cleared only afterwards, and a second
// call then does nothing.
void Kelto_ServerNode_GS2Node::ReleaseOwnedTree()
{
    if (OwnsBehaviourTree())
        Kelto_GS2_EmbeddedTree::ReleaseOwnedTree(m_uBehaviourTreeKey);
    m_uGS2NodeFlags &= ~GS2_FLAG_OWNS_TREE;
}

bool Kelto_ServerNode_GS2Node::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_GS2Node ||
           Kelto_ServerNode_OrientedNode::IsClassification(usClassification);
}

void Kelto_ServerNode_GS2Node::EnterNode(u32 uActorGuid)
{
    KELTO_ASSERT(!m_xOccupierGuids.Find(uActorGuid), "Kelto_ServerNode_GS2Node::EnterNode - guid already registered");
    SetOccupied(true);
    // Newcomers go to the head. If actors 10, 20 and 30 enter in turn, the tail is still 10, which
    // the occupier property reports; once 10 leaves, it is 20.
    m_xOccupierGuids.AddHead(uActorGuid);
    // The event fires last, so whatever reacts to it already finds the actor listed and the node
    // occupied.
    FireEvent(EVENT_ENTERED);
}

void Kelto_ServerNode_GS2Node::ExitNode(u32 uActorGuid)
{
    KELTO_ASSERT(m_xOccupierGuids.Find(uActorGuid), "Kelto_ServerNode_GS2Node::ExitNode - guid not registered");
    // The event fires before the removal, so the leaving actor is still in the list while the
    // event is handled.
    FireEvent(EVENT_LEFT);
    m_xOccupierGuids.Remove(uActorGuid);
    // The node stays occupied until the last actor has gone.
    SetOccupied(m_xOccupierGuids.GetCount() > 0);
}

// Actors that are on their way count as well: a node with nobody on it is not free while its
// pending count is above 0.
bool Kelto_ServerNode_GS2Node::IsFree()
{
    return Kelto_ServerNode_OrientedNode::IsFree() && GetPendingCount() == 0;
}

void Kelto_ServerNode_GS2Node::IncPendingCount()
{
    const u32 uCount = (GetPendingCount() + 1) & 0xFFu;
    // The count shares the word with the flags, so its bits are cleared and refilled while all
    // others are kept.
    m_uGS2NodeFlags = (m_uGS2NodeFlags & ~GS2_PENDING_MASK) | (uCount << GS2_PENDING_SHIFT);
}

void Kelto_ServerNode_GS2Node::DecPendingCount()
{
    const u32 uCount = GetPendingCount();
    KELTO_ASSERT(uCount > 0, "Kelto_ServerNode_GS2Node::DecPendingCount - pending count going negative");
    // The count stays at 0 rather than wrap to 255 actors that never come.
    if (uCount == 0)
        return;
    m_uGS2NodeFlags = (m_uGS2NodeFlags & ~GS2_PENDING_MASK) | ((uCount - 1) << GS2_PENDING_SHIFT);
}

f32 Kelto_ServerNode_GS2Node::GetLinkWeight(u32 uLink) const
{
    // Two limits apply, because the weights array can be shorter than the link list, for instance
    // before a chunk was read. A valid link without a weight quietly gives 0; only an index beyond
    // the links is reported.
    if (uLink >= GetNumberLinks() || uLink >= m_uNumLinkWeights)
    {
        KELTO_ASSERT(uLink < GetNumberLinks(), "Kelto_ServerNode_GS2Node::GetLinkWeight - bad link index");
        return 0.0f;
    }
    return m_pfLinkWeights[uLink];
}

Vesk_BehaviourTree* Kelto_ServerNode_GS2Node::GetBehaviourTree() const
{
    // The lookup serves owned and merely referenced trees alike and is repeated on each call, so
    // no pointer is kept that could outlive the tree.
    return Vesk_BehaviourTree_System::FindTree(m_uBehaviourTreeKey);
}

Vesk_BehaviourParams* Kelto_ServerNode_GS2Node::GetOwnBehaviourTreeRoot() const
{
    // A tree that the node only refers to by key is not its own, so it gives null here.
    if (!OwnsBehaviourTree())
        return nullptr;
    const Vesk_BehaviourTree* pxTree = GetBehaviourTree();
    return pxTree ? pxTree->GetRootNode() : nullptr;
}

bool Kelto_ServerNode_GS2Node::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_OCCUPIER)
    {
        // An empty node still answers the property, with the unregistered GUID in the object, so
        // callers must check the GUID and not just the result.
        rxOut = Kelto_Any_Type(
            Kelto_Any_Object(Kelto_GS2_EmbeddedTree::GetEarliestOccupier(m_xOccupierGuids), OCCUPIER_CLASSIFICATION));
        return true;
    }
    return Kelto_ServerNode_OrientedNode::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerNode_GS2Node::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerNode_OrientedNode::EnumerateProperties(rxSink);
    rxSink.AddProperty(
        PROPERTY_OCCUPIER,
        Kelto_Any_Type(
            Kelto_Any_Object(Kelto_GS2_EmbeddedTree::GetEarliestOccupier(m_xOccupierGuids), OCCUPIER_CLASSIFICATION)),
        uPROPERTY_KIND, uPROPERTY_READ_ONLY, "Occupier", "The first object to occupy this node.");
}

void Kelto_ServerNode_GS2Node::RenderDebugInfo()
{
    Kelto_ServerNode_OrientedNode::RenderDebugInfo();
    if (!m_bOnScreen)
        return;
    // Being inactive takes precedence: such a node is drawn in the inactive colour whether or not
    // it is free.
    const u32 uColour = !IsActive() ? uCOLOUR_INACTIVE : (IsFree() ? uCOLOUR_FREE : uCOLOUR_NOT_FREE);
    char szText[48];
    std::snprintf(szText, sizeof(szText),
                  IsClassification(KeltoEntityClass_GS2Attractor) ? "GS2 Attractor: %u" : "GS2 Node: %u", GetGuid());
    Kelto_DebugOverlay::AddDebugString(false, false, szText, m_xScreenPosition, uColour);
    // The position moves down a line so that text added after this one does not cover it.
    m_xScreenPosition.y += fDEBUG_TEXT_LINE;
}

void Kelto_ServerNode_GS2Node::RenderAllDebugInfo()
{
    {
        Kelto_HashedList_It<Kelto_ServerNode_GS2Node> xIt(&GetList(), true);
        for (; !xIt.IsFinished(); xIt.Next())
            xIt.GetCurrent()->RenderDebugInfo();
    }
    // Splines have a list of their own and need a second walk, whereas attractors were already
    // covered by the node list.
    Kelto_HashedList_It<Kelto_ServerNode_GS2Spline> xIt(&Kelto_ServerNode_GS2Spline::GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->RenderDebugInfo();
}

bool Kelto_ServerNode_GS2Node::HandleMessage(Kelto_Message* pxMessage)
{
    if (HandleGS2NodeMessage(pxMessage))
        return true;
    return Kelto_ServerNode_OrientedNode::HandleMessage(pxMessage);
}

bool Kelto_ServerNode_GS2Node::HandleGS2NodeMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // Only an owned tree is offered the message, and if one of its nodes takes it, the occupiers
    // never see it.
    if (OwnsBehaviourTree() && Kelto_GS2_EmbeddedTree::OfferToTree(m_uBehaviourTreeKey, pxMessage))
        return true;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_LEAVE_NODE:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_USE_NODE:
    case KELTO_MSG_CONTAINER_CHANGE_STATE:
    case KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED:
    case KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS:
    case KELTO_MSG_VESK_SET_BEHAVIOUR_TREE:
    case KELTO_MSG_ATTACHMENT_CREATE:
    case KELTO_MSG_ATTACHMENT_DESTROY:
    case KELTO_MSG_ATTACHMENT_DETACH:
    case KELTO_MSG_ATTACHMENT_HIDE:
    case KELTO_MSG_ATTACHMENT_UNHIDE:
    case KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE:
    case KELTO_MSG_EXPRESSION:
    // The receivers of this one leave the node while they handle it; the relay walks a copy.
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
        // The message counts as handled even when the list is empty, so the oriented node does not
        // get these commands either way.
        Kelto_GS2_EmbeddedTree::ForwardToOccupiers(m_xOccupierGuids, pxMessage, GetGuid());
        return true;
    case KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT:
        HandleSetLinkWeight(pxMessage);
        return true;
    default: return false;
    }
}

// The data is a u32 count followed by items of fixed size, each with a spline GUID at offset 0, a
// byte at 4 and the weight at 8. Weights are matched to links by spline GUID, so the order of the
// items need not follow that of the links.
void Kelto_ServerNode_GS2Node::HandleSetLinkWeight(const Kelto_Message* pxMessage)
{
    const u32 uSize = pxMessage->GetDataSize();
    u32 uCount = 0;
    // The size test also protects the subtraction below, which would wrap around for fewer than 4
    // bytes.
    if (uSize < 4 || !pxMessage->ReadU32(0, uCount))
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_GS2Node::HandleMessage - link weight message of %u bytes on node %u",
                      uSize, GetGuid());
        return;
    }
    // The stated count is trusted only as far as the data holds whole items.
    const u32 uItemsHeld = (uSize - 4) / LINK_WEIGHT_ITEM_BYTES;
    if (uCount != uItemsHeld)
        KELTO_ASSERTF(false,
                      "Kelto_ServerNode_GS2Node::HandleMessage - link weight message on node %u states %u items but "
                      "holds %u",
                      GetGuid(), uCount, uItemsHeld);
    // The smaller number wins: if 5 items are stated and 3 are held, 3 are read; if 2 are stated
    // and 3 held, 2 are read.
    const u32 uItems = uCount < uItemsHeld ? uCount : uItemsHeld;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    // The loop below indexes both the spline GUIDs and the weights, so it must stop at the shorter
    // of the two.
    const u32 uLinks = GetNumberLinks() < m_uNumLinkWeights ? GetNumberLinks() : m_uNumLinkWeights;
    for (u32 u = 0; u < uItems; ++u)
    {
        const u32 uOffset = 4 + u * LINK_WEIGHT_ITEM_BYTES;
        u32 uSplineGuid = 0;
        f32 fWeight = 0.0f;
        pxMessage->ReadU32(uOffset, uSplineGuid);
        pxMessage->ReadF32(uOffset + 8, fWeight);
        // Items whose byte is 0 are skipped and leave the present weight of their link alone.
        if (pucData[uOffset + 4] == 0)
            continue;
        for (u32 uLink = 0; uLink < uLinks; ++uLink)
        {
            if (m_puSplineGuids[uLink] == uSplineGuid)
            {
                m_pfLinkWeights[uLink] = fWeight;
                // Only the first link with this spline gets the weight; an item whose GUID matches
                // no link changes nothing.
                break;
            }
        }
    }
    // The mark is set even if no item matched a link.
    m_uGS2NodeFlags |= GS2_FLAG_LINK_WEIGHTS_SET;
}

void Kelto_ServerNode_GS2Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // The base part comes first and also supplies the number of links, on which the size of the
    // weights block below depends.
    Kelto_ServerNode_OrientedNode::ReadFromChunkStream(xStream);
    if (uVersion < 7 || uVersion > 9)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return;
    }
    // A node read again lets go of what the last record gave it.
    ReleaseOwnedTree();
    // The old array goes before the new one is allocated. If reading stops early, the node has no
    // weights and each link gives 0.
    ReleaseLinkWeights();
    m_xOccupierGuids.RemoveAll();

    // This overwrites the ownership flag, so the old tree had to be released before it.
    xStream >> m_uGS2NodeFlags;
    if (!Kelto_GS2_EmbeddedTree::ReadOccupiers(xStream, m_xOccupierGuids, "Kelto_ServerNode_GS2Node", GetGuid()))
    {
        // Nothing after the count can be trusted; the node owns no tree it did not read.
        m_uGS2NodeFlags &= ~GS2_FLAG_OWNS_TREE;
        return;
    }
    if (uVersion <= 8)
    {
        // Versions 7 and 8 store only the blueprint hash at this point, so the type hash is set to
        // the fixed old value.
        SetBlueprintTypeHash(OLD_BLUEPRINT_TYPE_HASH);
        u32 uBlueprint = 0;
        xStream >> uBlueprint;
        SetBlueprintHash(uBlueprint);
    }
    if (uVersion == 7)
    {
        // Version 7 has one more value here, which is read only to bring the stream to the tree.
        s32 iDropped = 0;
        xStream >> iDropped;
    }

    char szName[40];
    std::snprintf(szName, sizeof(szName), "GS2 Node %u BT", GetGuid());
    // Version 7 has its tree inline whatever the flag says, so the flag is set from the outcome of
    // the read. Later versions store a tree record only when the flag is set, and otherwise just a
    // key.
    if (uVersion == 7)
    {
        u32 uKey = 0;
        if (Kelto_GS2_EmbeddedTree::ReadOldFormTree(xStream, szName, uKey))
        {
            m_uGS2NodeFlags |= GS2_FLAG_OWNS_TREE;
            m_uBehaviourTreeKey = uKey;
        }
        else
        {
            // A flag left standing would claim, and on destruction remove, a tree the node never read.
            m_uGS2NodeFlags &= ~GS2_FLAG_OWNS_TREE;
        }
    }
    else if (m_uGS2NodeFlags & GS2_FLAG_OWNS_TREE)
    {
        // Version 8 trees stay registered under the key in their record, while version 9 trees
        // take a fresh one made from the node's name.
        const bool bKeepStoredKey = uVersion == 8;
        u32 uKey = 0;
        if (Kelto_GS2_EmbeddedTree::ReadOwnedTree(xStream, szName, bKeepStoredKey, uKey))
            m_uBehaviourTreeKey = uKey;
        else
        {
            m_uGS2NodeFlags &= ~GS2_FLAG_OWNS_TREE;
            if (uVersion == 9)
                m_uBehaviourTreeKey = 0;
        }
    }
    else
        xStream >> m_uBehaviourTreeKey;

    const u32 uLinks = GetNumberLinks();
    if (uLinks > 0)
    {
        // The size is checked before the allocation, so a damaged link count cannot ask for more
        // memory than the remaining bytes could fill.
        if (static_cast<u64>(uLinks) * uWEIGHT_BYTES > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Kelto_ServerNode_GS2Node::ReadFromChunkStream - %u link weights of %u but only %u bytes left",
                          uLinks, GetGuid(), xStream.GetBytesLeft());
            return;
        }
        m_pfLinkWeights = KELTO_NEW f32[uLinks];
        m_uNumLinkWeights = uLinks;
        for (u32 u = 0; u < uLinks; ++u)
            xStream >> m_pfLinkWeights[u];
    }
    // These two bytes are not used but have to be consumed, as the waypoint follows them.
    u16 usReserved = 0;
    xStream >> usReserved;
    xStream >> m_uWaypointID;
}

void Kelto_ServerNode_GS2Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CURRENT_CHUNK_VERSION;
    xStream << uVersion;
    Kelto_ServerNode_OrientedNode::WriteToChunkStream(xStream);
    // The flags go out before the tree because the reader needs the ownership bit to know whether
    // a record or a plain key follows.
    xStream << m_uGS2NodeFlags;
    Kelto_GS2_EmbeddedTree::WriteOccupiers(xStream, m_xOccupierGuids);
    if (OwnsBehaviourTree())
        Kelto_GS2_EmbeddedTree::WriteOwnedTree(
            xStream, m_uBehaviourTreeKey,
            "Kelto_ServerNode_GS2Node::WriteToChunkStream - we must have a BT to write or the chunk data will be wrong");
    else
        xStream << m_uBehaviourTreeKey;
    const u32 uLinks = GetNumberLinks();
    // The reader expects exactly one weight per link, so missing ones are written as 0: 3 links
    // with 2 weights give both weights and then 0. Writing fewer would shift the waypoint.
    for (u32 u = 0; u < uLinks; ++u)
        xStream << (u < m_uNumLinkWeights ? m_pfLinkWeights[u] : 0.0f);
    const u16 usReserved = 0;
    xStream << usReserved << m_uWaypointID;
}
