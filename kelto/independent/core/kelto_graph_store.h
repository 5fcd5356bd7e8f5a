#ifndef KELTO_GRAPH_STORE_H
#define KELTO_GRAPH_STORE_H

// The curves of one blueprint type, each under a 32-bit hash ID: float,
// two- and three-component vector and colour curves sampled over [0, 1].
// Filled once from the blueprint chunk, then only looked up.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

enum Kelto_GraphStoreNodeKind : u32
{
    KELTO_GRAPH_KIND_NONE = 0,
    KELTO_GRAPH_KIND_FLOAT = 1,
    KELTO_GRAPH_KIND_VECTOR2 = 2,
    KELTO_GRAPH_KIND_VECTOR3 = 3,
    KELTO_GRAPH_KIND_RGBA = 4,
};

class Kelto_GraphStoreNode
{
public:
    virtual ~Kelto_GraphStoreNode() {}
    virtual u32 GetType() const { return KELTO_GRAPH_KIND_NONE; }
};

template <class T, u32 KIND>
class Kelto_GraphStoreNode_Of : public Kelto_GraphStoreNode
{
public:
    static constexpr u32 TYPE = KIND;

    Kelto_GraphStoreNode_Of();
    u32 GetType() const override { return KIND; }
    virtual const Kelto_Graph<T>& GetGraph() const { return m_xGraph; }
    virtual Kelto_Graph<T>& GetGraph() { return m_xGraph; }

private:
    Kelto_Graph<T> m_xGraph;
};

typedef Kelto_GraphStoreNode_Of<f32, KELTO_GRAPH_KIND_FLOAT> Kelto_GraphStoreNode_Float;
typedef Kelto_GraphStoreNode_Of<Kelto_Vector_2, KELTO_GRAPH_KIND_VECTOR2> Kelto_GraphStoreNode_Vector2;
typedef Kelto_GraphStoreNode_Of<Kelto_Vector_3, KELTO_GRAPH_KIND_VECTOR3> Kelto_GraphStoreNode_Vector3;
typedef Kelto_GraphStoreNode_Of<Kelto_RGBA, KELTO_GRAPH_KIND_RGBA> Kelto_GraphStoreNode_RGBA;

extern template class Kelto_GraphStoreNode_Of<f32, KELTO_GRAPH_KIND_FLOAT>;
extern template class Kelto_GraphStoreNode_Of<Kelto_Vector_2, KELTO_GRAPH_KIND_VECTOR2>;
extern template class Kelto_GraphStoreNode_Of<Kelto_Vector_3, KELTO_GRAPH_KIND_VECTOR3>;
extern template class Kelto_GraphStoreNode_Of<Kelto_RGBA, KELTO_GRAPH_KIND_RGBA>;

class Kelto_GraphStore
{
public:
    // The fewest bytes of one stored curve: hash, kind, first word, sample count.
    static constexpr u32 MIN_CURVE_BYTES = 16;

    Kelto_GraphStore() {}
    virtual ~Kelto_GraphStore();
    Kelto_GraphStore(const Kelto_GraphStore&) = delete;
    Kelto_GraphStore& operator=(const Kelto_GraphStore&) = delete;

    // False when the rest of the data cannot be read (an unknown kind or a
    // damaged curve); the curves read before stay.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // A node of the kind with its curve read from the stream; null (reported) for an unknown kind.
    static Kelto_GraphStoreNode* CreateGraphStoreNode(s32 iKind, Kelto_Chunk_Stream& xStream);
    // Takes ownership when it returns true; a hash already present is refused.
    bool AddGraph(Kelto_GraphStoreNode* pxNode, u32 uHashID);
    Kelto_GraphStoreNode* FindNode(u32 uHashID) const;
    u32 GetNumGraphs() const { return static_cast<u32>(m_xNodes.GetNumberOfNodes()); }

    // The curve of that kind, or null (reported) when absent or of another kind.
    Kelto_Graph<f32>* GetFloatGraph(u32 uHashID) const;
    Kelto_Graph<Kelto_Vector_2>* GetVector2Graph(u32 uHashID) const;
    Kelto_Graph<Kelto_Vector_3>* GetVector3Graph(u32 uHashID) const;
    Kelto_Graph<Kelto_RGBA>* GetRGBAGraph(u32 uHashID) const;

private:
    template <class TNode>
    TNode* FindNodeOfKind(u32 uHashID) const;

    Kelto_TemplateTree<u32, Kelto_GraphStoreNode*> m_xNodes;
};

#endif
