#ifndef KELTO_FLOWGRAPH_NODES_H
#define KELTO_FLOWGRAPH_NODES_H

// The node classes of flow graphs and the factories that create them by type
// hash while a graph is read. Subsystems with node classes of their own derive
// a factory from Kelto_FlowGraph_NodeFactory and fall back to its Create.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_flowgraph.h"

enum Kelto_FlowGraph_NodeType : u32
{
    KELTO_FLOWGRAPH_NODE_START = 0x81217164u,
    KELTO_FLOWGRAPH_NODE_END = 0xA03F515Du,
    KELTO_FLOWGRAPH_NODE_WAYPOINT = 0xD23ECD83u,
    // Older data names the child flow graph node by this hash.
    KELTO_FLOWGRAPH_NODE_FLOWGRAPH_OLD = 0x9CD7E0C1u,
    KELTO_FLOWGRAPH_NODE_FLOWGRAPH = 0x1E8A8AE2u,
    KELTO_FLOWGRAPH_NODE_PAUSE = 0x317BE8F8u,
    KELTO_FLOWGRAPH_NODE_RANDOM = 0x06F07945u,
    KELTO_FLOWGRAPH_NODE_SENDMESSAGE = 0xC5FE277Fu,
    KELTO_FLOWGRAPH_NODE_BRANCH = 0x50B332A4u,
    KELTO_FLOWGRAPH_NODE_ASSIGN = 0x3D2C1F71u,
    KELTO_FLOWGRAPH_NODE_SWITCH = 0xEB58AB36u,
};

class Kelto_FlowGraph_BaseNodeFactory
{
public:
    Kelto_FlowGraph_BaseNodeFactory();
    virtual ~Kelto_FlowGraph_BaseNodeFactory();
    // A new node owned by the caller, or null (reported) for an unknown type.
    virtual Kelto_FlowGraph_Node* Create(u32 uTypeHash);

    void RegisterNodeType(u32 uTypeHash) { m_xRegisteredTypes.PushBack(uTypeHash); }
    void UnregisterNodeType(u32 uTypeHash) { m_xRegisteredTypes.Remove(uTypeHash); }
    // The types offered, in registration order; Create does not consult it.
    const Kelto_Collection_LinkedList<u32>& GetRegisteredTypes() const { return m_xRegisteredTypes; }

private:
    Kelto_Collection_LinkedList<u32> m_xRegisteredTypes;
};

class Kelto_FlowGraph_NodeFactory : public Kelto_FlowGraph_BaseNodeFactory
{
public:
    Kelto_FlowGraph_NodeFactory();
    Kelto_FlowGraph_Node* Create(u32 uTypeHash) override;

    // The one instance every graph starts with.
    static Kelto_FlowGraph_NodeFactory& GetGlobal();
};

class Kelto_FlowGraph_StartNode : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_START; }
    void OnEnterNode() override { Finish(KELTO_INVALID_HANDLE); }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

class Kelto_FlowGraph_EndNode : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_END; }
    u32 GetMaxOutputs() const override { return 0; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

class Kelto_FlowGraph_WaypointNode : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_WAYPOINT; }
    void OnEnterNode() override { Finish(KELTO_INVALID_HANDLE); }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

// Runs a nested graph and finishes when it finishes.
class Kelto_FlowGraph_FlowGraphNode : public Kelto_FlowGraph_Node
{
public:
    Kelto_FlowGraph_FlowGraphNode() : m_pxChildFlowGraph(nullptr) {}
    ~Kelto_FlowGraph_FlowGraphNode() override;

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_FLOWGRAPH; }
    Kelto_FlowGraph* GetChildFlowGraph() override { return m_pxChildFlowGraph; }
    void OnEnterNode() override;
    void OnUpdate() override;
    void OnExitNode() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    // The graph class of the subsystem; owned by the caller.
    virtual Kelto_FlowGraph* CreateChildFlowGraph();

protected:
    Kelto_FlowGraph* m_pxChildFlowGraph;
};

// Waits a duration on the game or real clock, or pauses its graph.
class Kelto_FlowGraph_PauseNode : public Kelto_FlowGraph_Node
{
public:
    Kelto_FlowGraph_PauseNode() : m_fStartTime(0.0f), m_fDuration(1.0f), m_bUseGameTime(true), m_bPauseGraph(false) {}

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_PAUSE; }
    void OnEnterNode() override;
    void OnUpdate() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    f32 m_fStartTime;
    f32 m_fDuration;
    bool m_bUseGameTime;
    bool m_bPauseGraph;

private:
    f32 GetCurrentTime() const;
};

// Takes one output at random, by weight.
class Kelto_FlowGraph_RandomNode : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_RANDOM; }
    u32 GetMaxOutputs() const override { return MAX_OUTPUTS; }
    void OnEnterNode() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    f32 GetTotalWeight() const;
    Kelto_Collection_Vector<f32>& GetWeights() { return m_xWeights; }

private:
    Kelto_Collection_Vector<f32> m_xWeights;
};

// Sends a static message block of the level, then passes control.
class Kelto_FlowGraph_SendMessageNode : public Kelto_FlowGraph_Node
{
public:
    static constexpr u16 NO_MESSAGE_BLOCK = 0xFFFFu;

    Kelto_FlowGraph_SendMessageNode() : m_usMessageBlock(NO_MESSAGE_BLOCK) {}

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_SENDMESSAGE; }
    void OnEnterNode() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The Kelto_StaticMessageBlockRef index.
    u16 m_usMessageBlock;
};

// Takes its first or second output by a condition.
class Kelto_FlowGraph_BranchNode : public Kelto_FlowGraph_Node
{
public:
    Kelto_FlowGraph_BranchNode() : m_bTrueTakesFirstOutput(true) {}

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_BRANCH; }
    u32 GetMaxOutputs() const override { return 2; }
    void OnEnterNode() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Any_Expression m_xCondition;
    bool m_bTrueTakesFirstOutput;
};

// Evaluates an expression for its effect, then passes control.
class Kelto_FlowGraph_AssignNode : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_ASSIGN; }
    void OnEnterNode() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Any_Expression m_xExpression;
};

struct Kelto_FlowGraph_SwitchCase
{
    Kelto_FlowGraph_SwitchCase() : m_iOutputHandle(KELTO_INVALID_HANDLE) {}
    Kelto_Any_Expression m_xExpression;
    s32 m_iOutputHandle;
};

// Takes the output of the first case whose expression is true; with a default
// the last output takes what no case took, without one it waits for a case.
class Kelto_FlowGraph_SwitchNode : public Kelto_FlowGraph_Node
{
public:
    Kelto_FlowGraph_SwitchNode() : m_bHasDefault(false), m_pxCases(nullptr), m_uNumCases(0) {}
    ~Kelto_FlowGraph_SwitchNode() override;

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_SWITCH; }
    u32 GetMaxOutputs() const override { return MAX_OUTPUTS; }
    void OnEnterNode() override;
    void OnUpdate() override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Replaces the cases with uCount empty ones.
    void SetNumCases(u32 uCount);
    u32 GetNumCases() const { return m_uNumCases; }
    Kelto_FlowGraph_SwitchCase& GetCase(u32 uIndex) { return m_pxCases[uIndex]; }

    bool m_bHasDefault;

private:
    // Finishes with the first true case among the first uCount; false when none is true.
    bool TakeFirstTrueCase(u32 uCount);

    Kelto_FlowGraph_SwitchCase* m_pxCases;
    u32 m_uNumCases;
};

#endif
