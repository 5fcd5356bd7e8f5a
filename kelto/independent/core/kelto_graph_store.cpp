/*
 * Loads a set of curves from a chunk stream and hands them out by hash ID, checked by kind.
 * Loading reads a count, then for each curve a hash and a kind; the kind picks the node type,
 * whose graph reads its own samples, and the finished node goes into the tree. The store owns each
 * node it accepts and deletes them when destroyed. Lookups go through one templated search that
 * compares the kind before casting.
 */
#include "kelto/independent/core/kelto_graph_store.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Declared without a body, so a curve type that lacks a specialization below fails to link instead
// of starting from an unset value.
template <class T>
T GraphZero();
template <>
f32 GraphZero<f32>()
{
    return 0.0f;
}
template <>
Kelto_Vector_2 GraphZero<Kelto_Vector_2>()
{
    return Kelto_Vector_2(0.0f, 0.0f);
}
template <>
Kelto_Vector_3 GraphZero<Kelto_Vector_3>()
{
    return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}
template <>
Kelto_RGBA GraphZero<Kelto_RGBA>()
{
    return Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
}

void DeleteNode(u32 /*uHashID*/, Kelto_GraphStoreNode** ppxNode)
{
    delete *ppxNode;
    *ppxNode = nullptr;
}

// Returns a complete node that the caller owns, or null with nothing left allocated when the graph
// fails to read.
template <class TNode>
Kelto_GraphStoreNode* ReadNode(Kelto_Chunk_Stream& xStream)
{
    TNode* pxNode = KELTO_NEW TNode;
    if (pxNode->GetGraph().ReadFromChunkStream(xStream))
        return pxNode;
    delete pxNode;
    return nullptr;
}
} // namespace

// Stored curves span x in [0, 1]; the samples come from the stream.
template <class T, u32 KIND>
Kelto_GraphStoreNode_Of<T, KIND>::Kelto_GraphStoreNode_Of() : m_xGraph(0, GraphZero<T>(), GraphZero<T>(), 0.0f, 1.0f)
{
}

// The constructor is defined in this file and the header declares these four instantiations
// extern, so other files link against the ones made here.
template class Kelto_GraphStoreNode_Of<f32, KELTO_GRAPH_KIND_FLOAT>;
template class Kelto_GraphStoreNode_Of<Kelto_Vector_2, KELTO_GRAPH_KIND_VECTOR2>;
template class Kelto_GraphStoreNode_Of<Kelto_Vector_3, KELTO_GRAPH_KIND_VECTOR3>;
template class Kelto_GraphStoreNode_Of<Kelto_RGBA, KELTO_GRAPH_KIND_RGBA>;

Kelto_GraphStore::~Kelto_GraphStore()
{
    // The tree holds raw pointers, so the nodes have to be deleted before the entries go.
    m_xNodes.Traverse(&DeleteNode);
    m_xNodes.RemoveAll();
}

bool Kelto_GraphStore::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (xStream.GetBytesLeft() < 4)
        return false;
    u32 uNumCurves = 0;
    xStream >> uNumCurves;
    // Checks the count before looping on it. The product is taken in 64 bits because 0x10000000
    // curves times 16 bytes would wrap to 0 in 32 bits and pass.
    if (static_cast<u64>(uNumCurves) * MIN_CURVE_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Graph store of %u curves cannot fit in the data left", uNumCurves);
        return false;
    }
    for (u32 u = 0; u < uNumCurves; ++u)
    {
        // The hash ID and the kind take 4 bytes each.
        if (xStream.GetBytesLeft() < 8)
            return false;
        u32 uHashID = 0;
        s32 iKind = 0;
        xStream >> uHashID >> iKind;
        // An unknown kind or a damaged curve leaves no way to find the next one.
        Kelto_GraphStoreNode* pxNode = CreateGraphStoreNode(iKind, xStream);
        if (!pxNode)
            return false;
        // A refused node still belongs to this function. A repeated hash therefore keeps the first
        // curve, and loading goes on, since the stream already stands past the repeated one.
        if (!AddGraph(pxNode, uHashID))
            delete pxNode;
    }
    return true;
}

Kelto_GraphStoreNode* Kelto_GraphStore::CreateGraphStoreNode(s32 iKind, Kelto_Chunk_Stream& xStream)
{
    switch (iKind)
    {
    case KELTO_GRAPH_KIND_FLOAT: return ReadNode<Kelto_GraphStoreNode_Float>(xStream);
    case KELTO_GRAPH_KIND_VECTOR2: return ReadNode<Kelto_GraphStoreNode_Vector2>(xStream);
    case KELTO_GRAPH_KIND_VECTOR3: return ReadNode<Kelto_GraphStoreNode_Vector3>(xStream);
    case KELTO_GRAPH_KIND_RGBA: return ReadNode<Kelto_GraphStoreNode_RGBA>(xStream);
    default: break;
    }
    KELTO_ASSERTF(0, "Unknown graph type in node (%d)\n", iKind);
    return nullptr;
}

bool Kelto_GraphStore::AddGraph(Kelto_GraphStoreNode* pxNode, u32 uHashID)
{
    KELTO_ASSERT(pxNode, "Attempting to add graph to graph store, but no GraphStoreNode passed in.\n");
    if (!pxNode)
        return false;
    if (m_xNodes.Find(uHashID, false))
    {
        KELTO_ASSERTF(0, "Graph with hash ID 0x%08x already in graph store\n", uHashID);
        return false;
    }
    // A null result means the tree did not take the node, so ownership stays with the caller.
    return m_xNodes.Add(uHashID, pxNode) != nullptr;
}

Kelto_GraphStoreNode* Kelto_GraphStore::FindNode(u32 uHashID) const
{
    Kelto_GraphStoreNode* const* ppxNode = m_xNodes.Find(uHashID, false);
    return ppxNode ? *ppxNode : nullptr;
}

template <class TNode>
TNode* Kelto_GraphStore::FindNodeOfKind(u32 uHashID) const
{
    Kelto_GraphStoreNode* pxNode = FindNode(uHashID);
    KELTO_ASSERT(pxNode, "Asking for a graph from a graph store node and passing in NULL is probably a bad idea!\n");
    if (!pxNode)
        return nullptr;
    // The static_cast below checks nothing at run time, so this comparison has to come first.
    // Asking for a two-component curve under a hash stored as float compares 1 with 2 and gives
    // null.
    if (pxNode->GetType() != TNode::TYPE)
    {
        KELTO_ASSERT(0, "Attempting to get a graph of one type from a graph node of a different type; returning NULL, "
                        "to be safe, but this is REALLY bad and will probably lead to memory overwrites in a release "
                        "build.\n");
        return nullptr;
    }
    return static_cast<TNode*>(pxNode);
}

// The result points into the node, so it must not be deleted and lasts only as long as the store.
Kelto_Graph<f32>* Kelto_GraphStore::GetFloatGraph(u32 uHashID) const
{
    Kelto_GraphStoreNode_Float* pxNode = FindNodeOfKind<Kelto_GraphStoreNode_Float>(uHashID);
    return pxNode ? &pxNode->GetGraph() : nullptr;
}

Kelto_Graph<Kelto_Vector_2>* Kelto_GraphStore::GetVector2Graph(u32 uHashID) const
{
    Kelto_GraphStoreNode_Vector2* pxNode = FindNodeOfKind<Kelto_GraphStoreNode_Vector2>(uHashID);
    return pxNode ? &pxNode->GetGraph() : nullptr;
}

Kelto_Graph<Kelto_Vector_3>* Kelto_GraphStore::GetVector3Graph(u32 uHashID) const
{
    Kelto_GraphStoreNode_Vector3* pxNode = FindNodeOfKind<Kelto_GraphStoreNode_Vector3>(uHashID);
    return pxNode ? &pxNode->GetGraph() : nullptr;
}

Kelto_Graph<Kelto_RGBA>* Kelto_GraphStore::GetRGBAGraph(u32 uHashID) const
{
    Kelto_GraphStoreNode_RGBA* pxNode = FindNodeOfKind<Kelto_GraphStoreNode_RGBA>(uHashID);
    return pxNode ? &pxNode->GetGraph() : nullptr;
}
