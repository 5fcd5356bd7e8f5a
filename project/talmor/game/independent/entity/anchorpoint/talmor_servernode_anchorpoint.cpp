/*
 * Keeps a list of actor GUIDs together with an area, and tests positions against that area. An
 * actor may vanish while it is listed, so its existence is checked through Talmor_NodeActorAccess
 * before its anchor is set or cleared. AddActor() only lists a GUID: Activate() is what tells the
 * actor, and Deactivate() or RemoveActor() takes the anchor back. The actors, volumes and settings
 * are stored in a chunk whose order the reader and the writer must share.
 */
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/locations/talmor_node_actoraccess.h"

// The server actors answer through Talmor_NodeActorAccess, which Talmor_ServerEntity_Actor::InstallNodeActorAccess()
// installs over Talmor_ServerEntity_Actor::FindByGUID().

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
const u32 uGUID_BYTES = 4;
const u32 uLAST_UNSUPPORTED_VERSION = 99;
} // namespace

// The volume group is made here and freed in the destructor, so GetVolumeGroup() can dereference
// it at any time between, even while the node uses its sphere.
Talmor_ServerNode_AnchorPoint::Talmor_ServerNode_AnchorPoint(u32 uGuid, u16 usClassification)
    : Kelto_ServerEntity_Node(uGuid, usClassification), m_iExtraValue(0), m_bUseVolumes(false),
      m_bRestrictsPathing(true), m_fRadius(10.0f), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_AnchorPoint::~Talmor_ServerNode_AnchorPoint()
{
    delete m_pxVolumeGroup;
    m_xActorGuids.RemoveAll();
    // A node refused as a duplicate GUID was never listed.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerNode_AnchorPoint::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_AnchorPoint(uGuid, TALMOR_ENTITYCLASS_ANCHORPOINT);
}

Kelto_HashedList<Talmor_ServerNode_AnchorPoint>& Talmor_ServerNode_AnchorPoint::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_AnchorPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_AnchorPoint* Talmor_ServerNode_AnchorPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

bool Talmor_ServerNode_AnchorPoint::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_RESTRICTS_PATHING)
    {
        rxOut = m_bRestrictsPathing;
        return true;
    }
    return Kelto_ServerEntity_Node::GetProperty(uPropertyID, rxOut, xArgument);
}

void Talmor_ServerNode_AnchorPoint::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Node::EnumerateProperties(rxSink);
    // The listing carries no value; a read of the property answers the setting.
    rxSink.AddProperty(PROPERTY_RESTRICTS_PATHING, Kelto_Any_Type(false), uPROPERTY_KIND, uPROPERTY_READ_ONLY,
                       "Restricts Pathing", "Whether this anchor volume restricts pathfinding.");
}

bool Talmor_ServerNode_AnchorPoint::ContainsPosition(const Kelto_Vector_3& xPosition)
{
    if (m_bUseVolumes)
        return m_pxVolumeGroup->ContainsPoint(xPosition);
    // Comparing squares needs no root. The surface counts as outside: with a radius of 10, a point
    // 6 away on one axis and 8 on another gives 100, which is not below 100.
    return (xPosition - m_xPosition).MagnitudeSquared() < m_fRadius * m_fRadius;
}

// A GUID that is listed already is not added again. ReadFromChunkStream() makes no such test, so a
// loaded list can hold one twice.
void Talmor_ServerNode_AnchorPoint::AddActor(u32 uActorGuid)
{
    for (const Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem == uActorGuid)
            return;
    m_xActorGuids.AddToList(uActorGuid, false);
}

// Takes out the first match only and does not touch the actor, so it also works for one that no
// longer exists.
void Talmor_ServerNode_AnchorPoint::RemoveActorGuid(u32 uActorGuid)
{
    for (Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        if (pxNode->m_xItem == uActorGuid)
        {
            m_xActorGuids.RemoveNode(pxNode);
            return;
        }
    }
}

// Unlike RemoveActorGuid(), this needs an existing actor, has its anchor cleared and takes out
// every match. True says that the actor exists, not that it was listed; on false the list is
// unchanged.
bool Talmor_ServerNode_AnchorPoint::RemoveActor(u32 uActorGuid)
{
    if (!Talmor_NodeActorAccess::Exists(uActorGuid))
        return false;
    Talmor_NodeActorAccess::Get()->ClearAnchorPointGuidIf(uActorGuid, GetGuid());
    Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead();
    while (pxNode)
    {
        // Fetched before the removal, since pxNode must not be followed once RemoveNode() has
        // taken it out.
        Kelto_List<u32>::Node* pxNext = pxNode->m_pxNext;
        if (pxNode->m_xItem == uActorGuid)
            m_xActorGuids.RemoveNode(pxNode);
        pxNode = pxNext;
    }
    return true;
}

// Walks from the head on each call, so reading the whole list by index costs time in the square of
// its length.
u32 Talmor_ServerNode_AnchorPoint::GetActorGuid(u32 uIndex) const
{
    const Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead();
    for (u32 u = 0; pxNode && u < uIndex; ++u)
        pxNode = pxNode->m_pxNext;
    return pxNode ? pxNode->m_xItem : KELTO_GUID_UNREGISTERED;
}

u16 Talmor_ServerNode_AnchorPoint::GetNearestWaypoint()
{
    return Kelto_AI_Navigation_System::GetNearestWaypointID(GetPosition(), Kelto_Navigation::s_xDefaultTestParams);
}

void Talmor_ServerNode_AnchorPoint::Activate()
{
    // Only the actors learn of it: the node's own activation is not run here.
    Talmor_NodeActorAccess* pxActors = Talmor_NodeActorAccess::Get();
    if (!pxActors)
        return;
    // Actors that do not exist are passed over but stay listed, so a later activation can still
    // reach them.
    for (const Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxActors->ActorExists(pxNode->m_xItem))
            pxActors->SetAnchorPointGuid(pxNode->m_xItem, GetGuid());
}

void Talmor_ServerNode_AnchorPoint::Deactivate()
{
    if (Talmor_NodeActorAccess* pxActors = Talmor_NodeActorAccess::Get())
    {
        // Passing this node's GUID keeps another anchor's claim: if A and then B were activated
        // for the same actor, deactivating A leaves it with B.
        for (const Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
            if (pxActors->ActorExists(pxNode->m_xItem))
                pxActors->ClearAnchorPointGuidIf(pxNode->m_xItem, GetGuid());
    }
    Kelto_ServerEntity_Node::Deactivate();
}

void Talmor_ServerNode_AnchorPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion <= uLAST_UNSUPPORTED_VERSION)
    {
        KELTO_ASSERT(false, "This old anchor point data is not supported. You need to delete and re-add them.");
        return;
    }
    Kelto_ServerEntity_Node::ReadFromChunkStream(xStream);
    // Data newer than this version gives the node its base class part only; actors, volumes and
    // settings keep the values they had.
    if (uVersion != (u32)CURRENT_GAME_VERSION)
        return;
    m_xActorGuids.RemoveAll();
    u32 uCount = 0;
    xStream >> uCount;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // Multiplied in 64 bits, because a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
    // pass. On failure the actor list stays empty, as it was cleared above.
    if ((u64)uCount * uGUID_BYTES > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Talmor_ServerNode_AnchorPoint::ReadFromChunkStream - %u actors but %u bytes left", uCount,
                      uBytesLeft);
        return;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uGuid = KELTO_GUID_UNREGISTERED;
        xStream >> uGuid;
        m_xActorGuids.AddToList(uGuid, false);
    }
    m_pxVolumeGroup->Clear();
    // After a failed read the place of the remaining values in the stream is unknown, so they are
    // left alone.
    if (!m_pxVolumeGroup->Read(xStream))
        return;
    xStream >> m_iExtraValue >> m_bUseVolumes >> m_fRadius >> m_bRestrictsPathing;
}

void Talmor_ServerNode_AnchorPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Node::WriteToChunkStream(xStream);
    const s32 iCount = (s32)m_xActorGuids.GetCount();
    xStream << iCount;
    for (const Kelto_List<u32>::Node* pxNode = m_xActorGuids.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        xStream << pxNode->m_xItem;
    m_pxVolumeGroup->Write(xStream, false);
    // The radius goes before the pathing flag, the reverse of their declaration;
    // ReadFromChunkStream() expects this order.
    xStream << m_iExtraValue << m_bUseVolumes << m_fRadius << m_bRestrictsPathing;
}
