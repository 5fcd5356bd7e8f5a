/*
 * Keeps nodes findable by GUID and by place, and reads and writes their chunks. The constructor
 * puts a node in the shared list and the destructor takes it out; BuildKDTree walks that list once
 * and copies positions and pointers into the index. Until the next build the index can only lose
 * nodes, through the destruct message or the destructor. The flag word carries the spline count as
 * well as the state bits, so the flags and the spline GUID array have to change together.
 */
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
const u32 uSPLINE_GUID_BYTES = 4;
} // namespace

Kelto_ServerEntity_Node::Kelto_ServerEntity_Node(u32 uGuid, u16 usClassification)
    : Kelto_Entity_Server(usClassification, uGuid), m_uNodeFlags(NODE_DEFAULT_FLAGS), m_xPosition(0.0f, 0.0f, 0.0f),
      m_puSplineGuids(nullptr), m_xScreenPosition(0.0f, 0.0f, 0.0f), m_bOnScreen(false)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_Node::~Kelto_ServerEntity_Node()
{
    // A node deleted without the destruct message (destroyed directly) must not stay in
    // the index either: a later query would hand its callers a deleted node.
    if (GetKDTree().GetNumItems() > 0)
        GetKDTree().DisableItem(this);
    ReleaseSplineGuids();
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_Node::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Node(uGuid, KeltoEntityClass_Node);
}

Kelto_HashedList<Kelto_ServerEntity_Node>& Kelto_ServerEntity_Node::GetList()
{
    // Created on the first call, so a node constructed during static initialisation still finds a
    // working list.
    static Kelto_HashedList<Kelto_ServerEntity_Node> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_Node* Kelto_ServerEntity_Node::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ServerEntity_Node::ReleaseSplineGuids()
{
    // Setting null after the release makes a second call harmless and lets GetSplineGuid see that
    // there is no array.
    delete[] m_puSplineGuids;
    m_puSplineGuids = nullptr;
}

u32 Kelto_ServerEntity_Node::GetSplineGuid(u32 uIndex) const
{
    const u32 uNumberOfSplines = GetNumberLinks();
    if (uIndex >= uNumberOfSplines || !m_puSplineGuids)
    {
        KELTO_ASSERT(false, "uIndex < m_uNumberOfSplines: Sanity check");
        return KELTO_GUID_UNREGISTERED;
    }
    return m_puSplineGuids[uIndex];
}

bool Kelto_ServerEntity_Node::IsFree()
{
    return IsEnabled() && IsActive() && !IsOccupied();
}

void Kelto_ServerEntity_Node::SetOccupied(bool bOccupied)
{
    // The bit is cleared first and then set if wanted, so the other bits, the spline count among
    // them, survive: 0x2021 (enabled, two splines, initially active) becomes 0x2023 when occupied.
    m_uNodeFlags = (m_uNodeFlags & ~NODE_FLAG_OCCUPIED) | (bOccupied ? NODE_FLAG_OCCUPIED : 0u);
}

bool Kelto_ServerEntity_Node::HandleMessage(Kelto_Message* pxMessage)
{
    // A destroyed node is never offered again, even before it is deleted.
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_DESTRUCT)
        GetKDTree().DisableItem(this);
    return Kelto_Entity_Server::HandleMessage(pxMessage);
}

bool Kelto_ServerEntity_Node::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_Node || Kelto_Entity_Server::IsClassification(usClassification);
}

bool Kelto_ServerEntity_Node::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_IS_OCCUPIED: rxOut = IsOccupied(); return true;
    case PROPERTY_POSITION: rxOut = m_xPosition; return true;
    default: return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Kelto_ServerEntity_Node::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_Entity_Server::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_IS_OCCUPIED, Kelto_Any_Type(IsOccupied()), uPROPERTY_KIND, uPROPERTY_READ_ONLY,
                       "Is Occupied", "Whether this object is occupied by an AI or not.");
    rxSink.AddProperty(PROPERTY_POSITION, Kelto_Any_Type(m_xPosition), uPROPERTY_KIND, uPROPERTY_READ_ONLY, "Position",
                       "The position of this object.");
}

void Kelto_ServerEntity_Node::RenderDebugInfo()
{
    // The vector goes in holding the world position and is read back as the projected point, so it
    // has to be refilled on each call. A projected z of 0 or less counts as off screen.
    m_xScreenPosition = m_xPosition;
    m_bOnScreen = false;
    m_bOnScreen = Kelto_Camera::ProjectToScreen(m_xScreenPosition, true) && m_xScreenPosition.z > 0.0f;
}

void Kelto_ServerEntity_Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    InitialiseFromChunkStream(xStream);
}

void Kelto_ServerEntity_Node::InitialiseFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion > 0)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // A version outside 0 to 3 leaves the flags, position and splines as they were.
    if (iVersion < 0 || iVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_Node::InitialiseFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        return;
    }
    // The flags come first because they hold the spline count: 0x2031 masked with 0xFF0 and
    // shifted down by 4 gives 3. The old array is released before a new one is made, so a node
    // read twice does not leak it.
    xStream >> m_uNodeFlags >> m_xPosition;
    ReleaseSplineGuids();
    const u32 uNumberOfSplines = GetNumberLinks();
    if (uNumberOfSplines > 0)
    {
        // Three splines need 12 bytes; with 11 left the count bits are cleared, so GetNumberLinks
        // answers 0 and agrees with the null array.
        const u32 uBytesLeft = xStream.GetBytesLeft();
        if ((u64)uNumberOfSplines * uSPLINE_GUID_BYTES > uBytesLeft)
        {
            // The node keeps no splines rather than links it cannot read.
            KELTO_ASSERTF(false, "Kelto_ServerEntity_Node::InitialiseFromChunkStream - %u spline GUIDs but %u bytes left",
                          uNumberOfSplines, uBytesLeft);
            m_uNodeFlags &= ~NODE_SPLINE_COUNT_MASK;
            return;
        }
        m_puSplineGuids = KELTO_NEW u32[uNumberOfSplines];
        for (u32 u = 0; u < uNumberOfSplines; ++u)
            xStream >> m_puSplineGuids[u];
    }
    if (iVersion == 3)
    {
        // Read only to move the stream past the word that WriteToChunkStream appends.
        u32 uReserved = 0;
        xStream >> uReserved;
    }
    // Versions before 2 carry no server-entity part: bit 0 is the starting state.
    if (iVersion <= 1)
        SetActiveValue((m_uNodeFlags & NODE_FLAG_INITIALLY_ACTIVE) ? KELTO_ENTITY_STATE_ACTIVE : 0);
}

void Kelto_ServerEntity_Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_uNodeFlags << m_xPosition;
    const u32 uNumberOfSplines = m_puSplineGuids ? GetNumberLinks() : 0;
    for (u32 u = 0; u < uNumberOfSplines; ++u)
        xStream << m_puSplineGuids[u];
    const u32 uReserved = 0;
    xStream << uReserved;
}

Kelto_ServerEntity_Node::SpatialIndex& Kelto_ServerEntity_Node::GetKDTree()
{
    static SpatialIndex s_xIndex;
    return s_xIndex;
}

void Kelto_ServerEntity_Node::BuildKDTree()
{
    // The index is a snapshot: a node moved later is still found at its old position, and one
    // added later is missing until the next build. The index does not own the nodes, which is why
    // a dying node has to disable its own item.
    Kelto_HashedList<Kelto_ServerEntity_Node>& rxList = GetList();
    Kelto_HashedList_It<Kelto_ServerEntity_Node> xIt(&rxList, true);
    GetKDTree().Create(rxList.GetNumEntries(), [&xIt](Kelto_Vector_3& rxPosition, Kelto_ServerEntity_Node*& rpxNode) {
        if (xIt.IsFinished())
            return false;
        rpxNode = xIt.GetCurrent();
        rxPosition = rpxNode->GetPosition();
        xIt.Next();
        return true;
    });
}

void Kelto_ServerEntity_Node::ClearKDTree()
{
    GetKDTree().Clear();
}
