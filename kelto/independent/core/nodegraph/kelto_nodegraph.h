#ifndef KELTO_NODEGRAPH_H
#define KELTO_NODEGRAPH_H

// Generic store of editor-authored graphs: typed nodes with numbered input and
// output ports, and links from an output port of one node to an input port of
// another. It reads and writes the graph and hands out nodes by handle; node
// families (such as the node-graph flow graph) derive their behaviour from it.
// The editor's display data (rectangles, labels, curve points, annotation
// text) is skipped when read and written back as neutral values.

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Message;
class Kelto_NodeGraph;

class Kelto_NodeGraph_Link
{
public:
    static constexpr u32 uCHUNK_VERSION = 0;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    s32 m_iLinkID = -1;
    s32 m_iFromNodeHandle = -1;
    u32 m_uFromPortID = 0;
    s32 m_iToNodeHandle = -1;
    u32 m_uToPortID = 0;
};

class Kelto_NodeGraph_Port
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;

    Kelto_NodeGraph_Port() {}
    ~Kelto_NodeGraph_Port();
    Kelto_NodeGraph_Port(const Kelto_NodeGraph_Port&) = delete;
    Kelto_NodeGraph_Port& operator=(const Kelto_NodeGraph_Port&) = delete;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    u32 GetNumLinks() const { return m_xLinks.GetSize(); }
    Kelto_NodeGraph_Link* GetLink(u32 uIndex) const { return m_xLinks[uIndex]; }
    // Takes ownership; false (and the link deleted) when no room could be made.
    bool AddLink(Kelto_NodeGraph_Link* pxLink);

    u32 m_uPortID = 0;
    // Kept and written back; nothing at run time reads it.
    bool m_bFlag = false;

private:
    Kelto_Collection_Vector<Kelto_NodeGraph_Link*> m_xLinks;
};

typedef Kelto_Collection_HashTable<u32, Kelto_NodeGraph_Port*> Kelto_NodeGraph_PortTable;

class Kelto_NodeGraph_Node
{
public:
    // Kelto_GetHashID("DefaultNode").
    static constexpr u32 uDEFAULT_TYPE_HASH = 0xE6007BC3u;
    static constexpr u32 uCHUNK_VERSION = 2;

    Kelto_NodeGraph_Node();
    Kelto_NodeGraph_Node(const Kelto_NodeGraph_Node&) = delete;
    Kelto_NodeGraph_Node& operator=(const Kelto_NodeGraph_Node&) = delete;

    virtual u32 GetTypeHash() const { return uDEFAULT_TYPE_HASH; }
    virtual ~Kelto_NodeGraph_Node();
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    virtual bool HandleMessage(const Kelto_Message* pxMessage);

    s32 GetHandle() const { return m_iHandle; }
    void SetHandle(s32 iHandle) { m_iHandle = iHandle; }
    Kelto_NodeGraph* GetOwnerGraph() const { return m_pxOwnerGraph; }
    void SetOwnerGraph(Kelto_NodeGraph* pxGraph) { m_pxOwnerGraph = pxGraph; }
    const Kelto_NodeGraph_PortTable& GetInputPorts() const { return m_xInputPorts; }
    const Kelto_NodeGraph_PortTable& GetOutputPorts() const { return m_xOutputPorts; }
    // Take ownership; false (and the port deleted) when the ID is taken.
    bool AddInputPort(Kelto_NodeGraph_Port* pxPort);
    bool AddOutputPort(Kelto_NodeGraph_Port* pxPort);

private:
    static bool ReadPorts(Kelto_Chunk_Stream& rxStream, Kelto_NodeGraph_PortTable& rxTable);
    static void WritePorts(Kelto_Chunk_Stream& rxStream, const Kelto_NodeGraph_PortTable& xTable);
    static bool AddPort(Kelto_NodeGraph_PortTable& rxTable, Kelto_NodeGraph_Port* pxPort);
    static void DeletePorts(Kelto_NodeGraph_PortTable& rxTable);

    s32 m_iHandle;
    Kelto_NodeGraph* m_pxOwnerGraph;
    Kelto_NodeGraph_PortTable m_xInputPorts;
    Kelto_NodeGraph_PortTable m_xOutputPorts;
};

class Kelto_NodeGraph_Annotation
{
public:
    static constexpr u32 uCHUNK_VERSION = 0;

    explicit Kelto_NodeGraph_Annotation(Kelto_NodeGraph* pxGraph = nullptr) : m_pxGraph(pxGraph) {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    s32 m_iAnnotationID = -1;
    Kelto_NodeGraph* m_pxGraph;
};

// Creates nodes by type hash. This default one knows only the plain node;
// node families derive their own and fall back to it.
class Kelto_NodeGraph_NodeFactory
{
public:
    Kelto_NodeGraph_NodeFactory();
    virtual ~Kelto_NodeGraph_NodeFactory();
    Kelto_NodeGraph_NodeFactory(const Kelto_NodeGraph_NodeFactory&) = delete;
    Kelto_NodeGraph_NodeFactory& operator=(const Kelto_NodeGraph_NodeFactory&) = delete;

    // A new node owned by the caller, or null (no report) for a type it does not make.
    virtual Kelto_NodeGraph_Node* Create(u32 uTypeHash) const;

    // The types the factory offers, in registration order.
    void RegisterNodeType(u32 uTypeHash);
    bool UnregisterNodeType(u32 uTypeHash);
    const Kelto_Collection_LinkedList<u32>& GetRegisteredNodeTypes() const { return m_xRegisteredTypes; }

    // The one instance every node graph starts with.
    static Kelto_NodeGraph_NodeFactory& GetDefault();

private:
    Kelto_Collection_LinkedList<u32> m_xRegisteredTypes;
};

class Kelto_NodeGraph
{
public:
    typedef Kelto_Collection_HashTable<s32, Kelto_NodeGraph_Node*, Kelto_Collection_AbsoluteKey> NodeTable;
    typedef Kelto_Collection_HashTable<s32, Kelto_NodeGraph_Annotation*, Kelto_Collection_AbsoluteKey>
        AnnotationTable;

    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 NUM_NODE_BUCKETS = 64;
    static constexpr u32 NUM_ANNOTATION_BUCKETS = 32;
    // Node handles, link IDs and annotation IDs are drawn from one counter.
    static constexpr s32 iFIRST_UNIQUE_ID = 1000;

    Kelto_NodeGraph();
    virtual ~Kelto_NodeGraph();
    Kelto_NodeGraph(const Kelto_NodeGraph&) = delete;
    Kelto_NodeGraph& operator=(const Kelto_NodeGraph&) = delete;

    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    virtual bool HandleMessage(const Kelto_Message* pxMessage);

    Kelto_NodeGraph_Node* GetNode(s32 iHandle) const;
    // The new node's handle, or -1 when the factory makes no such node.
    s32 AddNode(u32 uTypeHash);
    // Links that name the removed node stay as they are.
    bool RemoveNode(s32 iHandle);

    const NodeTable& GetNodes() const { return m_xNodes; }
    const AnnotationTable& GetAnnotations() const { return m_xAnnotations; }
    const Kelto_NodeGraph_NodeFactory* GetNodeFactory() const { return m_pxNodeFactory; }
    void SetNodeFactory(const Kelto_NodeGraph_NodeFactory* pxFactory) { m_pxNodeFactory = pxFactory; }

    static s32 GetNextUniqueID();
    static void RaiseUniqueID(s32 iID);

private:
    const Kelto_NodeGraph_NodeFactory* m_pxNodeFactory;
    NodeTable m_xNodes;
    AnnotationTable m_xAnnotations;
};

// Every link of one node's input ports, or of its output ports: ports in
// table order, links in port order; ports without links are passed over.
class Kelto_NodeGraph_LinkIterator
{
public:
    Kelto_NodeGraph_LinkIterator(const Kelto_NodeGraph_Node& xNode, bool bOutputs);

    bool IsValid() const { return m_pxLink != nullptr; }
    bool IsInvalid() const { return m_pxLink == nullptr; }
    Kelto_NodeGraph_Link* GetLink() const { return m_pxLink; }
    void Next();

private:
    void Settle();

    Kelto_NodeGraph_PortTable::Iterator m_xPort;
    u32 m_uLinkIndex;
    Kelto_NodeGraph_Link* m_pxLink;
};

#endif
