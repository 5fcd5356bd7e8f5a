/*
 * Holds a graph of nodes whose ports carry links, and moves it to and from a chunk stream. Reading
 * goes from the outside in: the graph makes each node from its type hash through the factory, the
 * node reads its ports and the port its links; writing follows the same nesting. Ownership has the
 * same shape, so destroying a graph deletes its nodes, their ports and their links. Display data
 * is skipped when read and written as zeros or absent strings, which keeps the record layout. IDs
 * come from one counter that read data can raise, and the link iterator walks a node's links
 * across its ports.
 */
#include "kelto/independent/core/nodegraph/kelto_nodegraph.h"

#include <climits>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 NUM_PORT_BUCKETS = 16;

// The fewest bytes each stored record can take, to refuse counts the data cannot hold.
const u32 MIN_LINK_BYTES = 6 * 4 + 4 + 1 + 16 + 4;
// Version, port ID, flag byte, link count, absent-string marker and trailing integer: 21 bytes for
// a port without links.
const u32 MIN_PORT_BYTES = 4 + 4 + 1 + 4 + 4 + 4;
// Type hash, version, handle, two port counts and the display rectangle: 36 bytes for a node
// without ports.
const u32 MIN_NODE_BYTES = 4 + 4 + 4 + 4 + 4 + 16;
const u32 MIN_ANNOTATION_BYTES = 4 + 4 + 16 + 4 + 4;

// Shared by all graphs, so a new node's handle differs from the IDs read or handed out so far in
// any of them, until the range runs out.
s32 s_iNextUniqueID = Kelto_NodeGraph::iFIRST_UNIQUE_ID;

bool CountFits(Kelto_Chunk_Stream& rxStream, u32 uCount, u32 uMinBytes)
{
    // The product is taken in 64 bits: 0x40000000 nodes at 36 bytes each would wrap to 0 in 32
    // bits and pass. With 60 bytes left, 3 ports are refused because they need 63.
    const bool bFits = static_cast<u64>(uCount) * uMinBytes <= rxStream.GetBytesLeft();
    KELTO_ASSERTF(bFits, "Node graph record count %u does not fit the data left", uCount);
    return bFits;
}

bool ReadBool(Kelto_Chunk_Stream& rxStream)
{
    u8 uByte = 0;
    rxStream >> uByte;
    return uByte != 0;
}

void WriteBool(Kelto_Chunk_Stream& rxStream, bool b)
{
    rxStream << static_cast<u8>(b ? 1 : 0);
}

void WriteAbsentString(Kelto_Chunk_Stream& rxStream)
{
    rxStream << KELTO_CHUNK_NULL_STRING;
}

void WriteZeroFloats(Kelto_Chunk_Stream& rxStream, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
        rxStream << 0.0f;
}
} // namespace

// ---- link ----

bool Kelto_NodeGraph_Link::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return false;
    rxStream >> m_iLinkID;
    Kelto_NodeGraph::RaiseUniqueID(m_iLinkID);
    rxStream >> m_iFromNodeHandle >> m_uFromPortID >> m_iToNodeHandle >> m_uToPortID;
    rxStream.SkipStringObject();
    // The flag byte, four floats and final word that WriteToChunkStream fills with zeros. Both
    // sides must agree on these sizes, or the next record is read from the wrong place.
    rxStream.SkipBytes(1 + 16 + 4);
    return true;
}

void Kelto_NodeGraph_Link::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCHUNK_VERSION << m_iLinkID << m_iFromNodeHandle << m_uFromPortID << m_iToNodeHandle << m_uToPortID;
    WriteAbsentString(rxStream);
    WriteBool(rxStream, false);
    WriteZeroFloats(rxStream, 4);
    rxStream << 0u;
}

// ---- port ----

Kelto_NodeGraph_Port::~Kelto_NodeGraph_Port()
{
    for (u32 u = 0; u < m_xLinks.GetSize(); ++u)
        delete m_xLinks[u];
    m_xLinks.Destroy();
}

// Takes ownership of the link: if no room can be made it is deleted, so the caller must not use it
// after false. Capacity grows from 0 to 2, then 4, 8 and so on.
bool Kelto_NodeGraph_Port::AddLink(Kelto_NodeGraph_Link* pxLink)
{
    if (m_xLinks.IsFull() && !m_xLinks.Reserve(m_xLinks.GetCapacity() < 2 ? 2 : m_xLinks.GetCapacity() * 2))
    {
        delete pxLink;
        return false;
    }
    return m_xLinks.PushBack(pxLink);
}

bool Kelto_NodeGraph_Port::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_VersionedReader<uCHUNK_VERSION> xReader(rxStream);
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFFu))
        return false;
    rxStream >> m_uPortID;
    m_bFlag = ReadBool(rxStream);
    u32 uCount = 0;
    rxStream >> uCount;
    if (!CountFits(rxStream, uCount, MIN_LINK_BYTES))
        return false;
    // Room for the whole count is made up front, on top of any links the port already holds, so
    // PushBack in the loop goes unchecked.
    if (!m_xLinks.Reserve(m_xLinks.GetSize() + uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_NodeGraph_Link* pxLink = KELTO_NEW Kelto_NodeGraph_Link;
        if (pxLink == nullptr)
            return false;
        if (!pxLink->ReadFromChunkStream(rxStream))
        {
            delete pxLink;
            // Links read before this one stay in the port, whose destructor deletes them.
            return false;
        }
        m_xLinks.PushBack(pxLink);
    }
    rxStream.SkipStringObject();
    rxStream.SkipBytes(4);
    return true;
}

void Kelto_NodeGraph_Port::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCHUNK_VERSION << m_uPortID;
    WriteBool(rxStream, m_bFlag);
    rxStream << m_xLinks.GetSize();
    for (u32 u = 0; u < m_xLinks.GetSize(); ++u)
        m_xLinks[u]->WriteToChunkStream(rxStream);
    WriteAbsentString(rxStream);
    rxStream << static_cast<s32>(-1);
}

// ---- node ----

Kelto_NodeGraph_Node::Kelto_NodeGraph_Node()
    : m_iHandle(KELTO_INVALID_HANDLE), m_pxOwnerGraph(nullptr), m_xInputPorts(NUM_PORT_BUCKETS),
      m_xOutputPorts(NUM_PORT_BUCKETS)
{
}

Kelto_NodeGraph_Node::~Kelto_NodeGraph_Node()
{
    DeletePorts(m_xInputPorts);
    DeletePorts(m_xOutputPorts);
}

// The table holds only pointers, so the ports are deleted while it can still be walked; each port
// deletes its own links.
void Kelto_NodeGraph_Node::DeletePorts(Kelto_NodeGraph_PortTable& rxTable)
{
    for (Kelto_NodeGraph_PortTable::Iterator xIt = rxTable.Begin(); xIt.IsValid(); ++xIt)
        delete *xIt.GetData();
    rxTable.Destroy();
}

bool Kelto_NodeGraph_Node::HandleMessage(const Kelto_Message*)
{
    return false;
}

// Takes ownership of the port. One that the table refuses is deleted here, so its pointer is dead
// once this returns false.
bool Kelto_NodeGraph_Node::AddPort(Kelto_NodeGraph_PortTable& rxTable, Kelto_NodeGraph_Port* pxPort)
{
    if (pxPort == nullptr)
        return false;
    if (!rxTable.Insert(pxPort->m_uPortID, pxPort))
    {
        delete pxPort;
        return false;
    }
    return true;
}

bool Kelto_NodeGraph_Node::AddInputPort(Kelto_NodeGraph_Port* pxPort)
{
    return AddPort(m_xInputPorts, pxPort);
}

bool Kelto_NodeGraph_Node::AddOutputPort(Kelto_NodeGraph_Port* pxPort)
{
    return AddPort(m_xOutputPorts, pxPort);
}

bool Kelto_NodeGraph_Node::ReadPorts(Kelto_Chunk_Stream& rxStream, Kelto_NodeGraph_PortTable& rxTable)
{
    u32 uCount = 0;
    rxStream >> uCount;
    if (!CountFits(rxStream, uCount, MIN_PORT_BYTES))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_NodeGraph_Port* pxPort = KELTO_NEW Kelto_NodeGraph_Port;
        if (pxPort == nullptr)
            return false;
        if (!pxPort->ReadFromChunkStream(rxStream))
        {
            delete pxPort;
            return false;
        }
        // A second port with an ID already in the table is dropped.
        AddPort(rxTable, pxPort);
    }
    return true;
}

void Kelto_NodeGraph_Node::WritePorts(Kelto_Chunk_Stream& rxStream, const Kelto_NodeGraph_PortTable& xTable)
{
    rxStream << xTable.GetSize();
    for (Kelto_NodeGraph_PortTable::Iterator xIt = xTable.Begin(); xIt.IsValid(); ++xIt)
        (*xIt.GetData())->WriteToChunkStream(rxStream);
}

bool Kelto_NodeGraph_Node::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return false;
    rxStream >> m_iHandle;
    Kelto_NodeGraph::RaiseUniqueID(m_iHandle);
    if (!ReadPorts(rxStream, m_xInputPorts))
        return false;
    if (!ReadPorts(rxStream, m_xOutputPorts))
        return false;
    // Version 1 records hold 20 more bytes between the ports and the rectangle; skipping them
    // keeps the stream in step for the next node.
    if (uVersion == 1)
        rxStream.SkipBytes(16 + 4);
    // The display rectangle.
    rxStream.SkipBytes(16);
    return true;
}

void Kelto_NodeGraph_Node::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCHUNK_VERSION << m_iHandle;
    WritePorts(rxStream, m_xInputPorts);
    WritePorts(rxStream, m_xOutputPorts);
    // Holds the place of the 16 bytes that reading skips.
    rxStream << Kelto_Bounding_Box_2D(0.0f, 0.0f, 0.0f, 0.0f);
}

// ---- annotation ----

bool Kelto_NodeGraph_Annotation::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return false;
    rxStream >> m_iAnnotationID;
    Kelto_NodeGraph::RaiseUniqueID(m_iAnnotationID);
    rxStream.SkipBytes(16);
    rxStream.SkipStringObject();
    rxStream.SkipBytes(4);
    return true;
}

void Kelto_NodeGraph_Annotation::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCHUNK_VERSION << m_iAnnotationID;
    WriteZeroFloats(rxStream, 4);
    WriteAbsentString(rxStream);
    rxStream << 0u;
}

// ---- node factory ----

Kelto_NodeGraph_NodeFactory::Kelto_NodeGraph_NodeFactory()
{
    RegisterNodeType(Kelto_NodeGraph_Node::uDEFAULT_TYPE_HASH);
}

Kelto_NodeGraph_NodeFactory::~Kelto_NodeGraph_NodeFactory()
{
    m_xRegisteredTypes.Clear();
}

// Derived factories override this to make their own types. Null tells the graph that it has no
// node for the hash; the registered list is not consulted here.
Kelto_NodeGraph_Node* Kelto_NodeGraph_NodeFactory::Create(u32 uTypeHash) const
{
    if (uTypeHash == Kelto_NodeGraph_Node::uDEFAULT_TYPE_HASH)
        return KELTO_NEW Kelto_NodeGraph_Node;
    return nullptr;
}

void Kelto_NodeGraph_NodeFactory::RegisterNodeType(u32 uTypeHash)
{
    m_xRegisteredTypes.PushBack(uTypeHash);
}

bool Kelto_NodeGraph_NodeFactory::UnregisterNodeType(u32 uTypeHash)
{
    return m_xRegisteredTypes.Remove(uTypeHash);
}

Kelto_NodeGraph_NodeFactory& Kelto_NodeGraph_NodeFactory::GetDefault()
{
    // Constructed on the first call, so a graph built during another file's static initialisation
    // still gets a complete factory.
    static Kelto_NodeGraph_NodeFactory s_xDefault;
    return s_xDefault;
}

namespace
{
// Built during static initialisation, before the program's entry runs.
Kelto_NodeGraph_NodeFactory& s_rxDefaultNodeFactory = Kelto_NodeGraph_NodeFactory::GetDefault();
} // namespace

// ---- graph ----

Kelto_NodeGraph::Kelto_NodeGraph()
    : m_pxNodeFactory(&Kelto_NodeGraph_NodeFactory::GetDefault()), m_xNodes(NUM_NODE_BUCKETS),
      m_xAnnotations(NUM_ANNOTATION_BUCKETS)
{
}

Kelto_NodeGraph::~Kelto_NodeGraph()
{
    for (NodeTable::Iterator xIt = m_xNodes.Begin(); xIt.IsValid(); ++xIt)
        delete *xIt.GetData();
    m_xNodes.Destroy();
    for (AnnotationTable::Iterator xIt = m_xAnnotations.Begin(); xIt.IsValid(); ++xIt)
        delete *xIt.GetData();
    m_xAnnotations.Destroy();
}

bool Kelto_NodeGraph::HandleMessage(const Kelto_Message*)
{
    return false;
}

Kelto_NodeGraph_Node* Kelto_NodeGraph::GetNode(s32 iHandle) const
{
    Kelto_NodeGraph_Node* const* ppxNode = m_xNodes.Find(iHandle);
    return ppxNode ? *ppxNode : nullptr;
}

s32 Kelto_NodeGraph::AddNode(u32 uTypeHash)
{
    Kelto_NodeGraph_Node* pxNode = m_pxNodeFactory ? m_pxNodeFactory->Create(uTypeHash) : nullptr;
    if (pxNode == nullptr)
        return KELTO_INVALID_HANDLE;
    pxNode->SetOwnerGraph(this);
    pxNode->SetHandle(GetNextUniqueID());
    if (!m_xNodes.Insert(pxNode->GetHandle(), pxNode))
    {
        // Once the counter has reached INT_MAX, GetNextUniqueID keeps returning that value; a
        // second node given it in the same graph is refused by the table and ends here.
        delete pxNode;
        return KELTO_INVALID_HANDLE;
    }
    return pxNode->GetHandle();
}

// Deletes the node with its own ports and links. Links in other nodes that lead to this handle are
// not touched, so the caller has to deal with them.
bool Kelto_NodeGraph::RemoveNode(s32 iHandle)
{
    Kelto_NodeGraph_Node* const* ppxNode = m_xNodes.Find(iHandle);
    if (ppxNode == nullptr)
        return false;
    // The found pointer points into the table, so it must be used before Remove takes the entry
    // away.
    delete *ppxNode;
    return m_xNodes.Remove(iHandle);
}

// Adds to what the graph already holds. A false result leaves the nodes and annotations read so
// far in place, and the destructor frees them.
bool Kelto_NodeGraph::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
        return false;

    u32 uNodeCount = 0;
    rxStream >> uNodeCount;
    if (!CountFits(rxStream, uNodeCount, MIN_NODE_BYTES))
        return false;
    for (u32 u = 0; u < uNodeCount; ++u)
    {
        u32 uTypeHash = 0;
        rxStream >> uTypeHash;
        Kelto_NodeGraph_Node* pxNode = m_pxNodeFactory ? m_pxNodeFactory->Create(uTypeHash) : nullptr;
        // The stream holds no record length, so a node that cannot be created cannot be skipped
        // either, and the whole read fails.
        if (pxNode == nullptr)
            return false;
        // Set before the node reads itself, so that a derived node's read can already reach its
        // graph.
        pxNode->SetOwnerGraph(this);
        if (!pxNode->ReadFromChunkStream(rxStream))
        {
            delete pxNode;
            return false;
        }
        // A second node with a handle already in the table is dropped.
        if (!m_xNodes.Insert(pxNode->GetHandle(), pxNode))
            delete pxNode;
    }

    u32 uAnnotationCount = 0;
    rxStream >> uAnnotationCount;
    if (!CountFits(rxStream, uAnnotationCount, MIN_ANNOTATION_BYTES))
        return false;
    for (u32 u = 0; u < uAnnotationCount; ++u)
    {
        Kelto_NodeGraph_Annotation* pxAnnotation = KELTO_NEW Kelto_NodeGraph_Annotation(this);
        if (pxAnnotation == nullptr)
            return false;
        if (!pxAnnotation->ReadFromChunkStream(rxStream))
        {
            delete pxAnnotation;
            return false;
        }
        if (!m_xAnnotations.Insert(pxAnnotation->m_iAnnotationID, pxAnnotation))
            delete pxAnnotation;
    }

    // Only version 1 ends with the display-settings flag. Other accepted versions are reported,
    // yet the read still succeeds.
    if (uVersion == 1)
    {
        const bool bHasDisplaySettings = ReadBool(rxStream);
        KELTO_ASSERT(!bHasDisplaySettings,
                     "Did not expect to be loading display settings from a nodegraph in non-tools builds "
                     "\t\t\t\t\t\t\t\t\t\t\t(has display data been exported by accident?)");
    }
    else
    {
        KELTO_ASSERT(false, "Loading a nodegraph in non tools build?");
    }
    return true;
}

void Kelto_NodeGraph::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCHUNK_VERSION << m_xNodes.GetSize();
    for (NodeTable::Iterator xIt = m_xNodes.Begin(); xIt.IsValid(); ++xIt)
    {
        const Kelto_NodeGraph_Node* pxNode = *xIt.GetData();
        // Written ahead of the node's own record because the reader must know the type before it
        // has an object to read into.
        rxStream << pxNode->GetTypeHash();
        pxNode->WriteToChunkStream(rxStream);
    }
    rxStream << m_xAnnotations.GetSize();
    for (AnnotationTable::Iterator xIt = m_xAnnotations.Begin(); xIt.IsValid(); ++xIt)
        (*xIt.GetData())->WriteToChunkStream(rxStream);
    WriteBool(rxStream, false);
}

s32 Kelto_NodeGraph::GetNextUniqueID()
{
    // Data may have raised the counter to the top of the range: IDs stop there rather than wrap.
    KELTO_ASSERT(s_iNextUniqueID < INT_MAX, "Node graph unique IDs exhausted");
    const s32 iID = s_iNextUniqueID;
    if (s_iNextUniqueID < INT_MAX)
        ++s_iNextUniqueID;
    return iID;
}

void Kelto_NodeGraph::RaiseUniqueID(s32 iID)
{
    // Keeps later IDs clear of those found in data: with the counter at 10, reading ID 25 moves it
    // to 26, while ID 5 gives 6 and changes nothing. The sum is made in 64 bits because INT_MAX
    // plus 1 would overflow an s32; it is then held at INT_MAX.
    const s64 iNext = static_cast<s64>(iID) + 1;
    if (iNext > s_iNextUniqueID)
        s_iNextUniqueID = iNext > INT_MAX ? INT_MAX : static_cast<s32>(iNext);
}

// ---- link iterator ----

Kelto_NodeGraph_LinkIterator::Kelto_NodeGraph_LinkIterator(const Kelto_NodeGraph_Node& xNode, bool bOutputs)
    : m_xPort(bOutputs ? xNode.GetOutputPorts().Begin() : xNode.GetInputPorts().Begin()), m_uLinkIndex(0),
      m_pxLink(nullptr)
{
    Settle();
}

// Finds the first link at or after the current port and index, passing over ports that have none
// left. With ports of 2, 0 and 1 links, index 2 runs past the first port, the second is skipped,
// and the third gives its link 0. When the ports run out the link stays null, which marks the end.
void Kelto_NodeGraph_LinkIterator::Settle()
{
    m_pxLink = nullptr;
    while (m_xPort.IsValid())
    {
        const Kelto_NodeGraph_Port* pxPort = *m_xPort.GetData();
        if (pxPort != nullptr && m_uLinkIndex < pxPort->GetNumLinks())
        {
            m_pxLink = pxPort->GetLink(m_uLinkIndex);
            return;
        }
        ++m_xPort;
        // The index counts within one port, so the next port starts again from its first link.
        m_uLinkIndex = 0;
    }
}

void Kelto_NodeGraph_LinkIterator::Next()
{
    // At the end a further call changes nothing, so callers may step once too often.
    if (m_pxLink == nullptr)
        return;
    ++m_uLinkIndex;
    Settle();
}
