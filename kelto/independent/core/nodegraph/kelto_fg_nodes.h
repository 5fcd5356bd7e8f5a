#ifndef KELTO_FG_NODES_H
#define KELTO_FG_NODES_H

// The node classes of node-graph flow graphs and the factory that creates
// them by type hash while a graph is read. The type hashes are those of the
// flow graph's node kinds (Kelto_FlowGraph_NodeType).

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/core/nodegraph/kelto_flowgraph_wip.h"

class Kelto_FG_NodeFactory : public Kelto_NodeGraph_NodeFactory
{
public:
    Kelto_FG_NodeFactory();
    // The plain node for "DefaultNode", the node of its row for the others;
    // any other hash is reported and gives null.
    Kelto_NodeGraph_Node* Create(u32 uTypeHash) const override;

    // The instance every node-graph flow graph uses.
    static Kelto_FG_NodeFactory& GetGlobal();
};

class Kelto_FG_StartNode : public Kelto_FG_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_START; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void OnEnterNode() override { Finish(KELTO_INVALID_HANDLE); }
};

// Its activation finishes the graph.
class Kelto_FG_EndNode : public Kelto_FG_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_END; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetMaxOutputs() const override { return 0; }
};

class Kelto_FG_WaypointNode : public Kelto_FG_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_WAYPOINT; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void OnEnterNode() override { Finish(KELTO_INVALID_HANDLE); }
};

// Runs a child flow graph and passes control when the child finishes.
class Kelto_FG_FlowGraphNode : public Kelto_FG_Node
{
public:
    Kelto_FG_FlowGraphNode() : m_pxChildFlowGraph(nullptr) {}
    ~Kelto_FG_FlowGraphNode() override;

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_FLOWGRAPH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    Kelto_FG_FlowGraph* GetChildFlowGraph() override { return m_pxChildFlowGraph; }
    void OnEnterNode() override;
    void OnUpdate() override;
    void OnExitNode() override;
    // Owned by the caller.
    virtual Kelto_FG_FlowGraph* CreateChildFlowGraph();
    // Takes ownership (graphs built in code); the child held before is deleted.
    void SetChildFlowGraph(Kelto_FG_FlowGraph* pxChild);

protected:
    Kelto_FG_FlowGraph* m_pxChildFlowGraph;
};

// Waits a duration on the game or the real clock, or pauses its graph.
class Kelto_FG_PauseNode : public Kelto_FG_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_PAUSE; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void OnEnterNode() override;
    void OnUpdate() override;

    f32 m_fStartTime = 0.0f;
    f32 m_fDuration = 1.0f;
    bool m_bUseGameTime = true;
    bool m_bPauseGraph = false;

private:
    f32 GetTime() const;
};

struct Kelto_FG_RandomEntry
{
    s32 m_iOutputNodeHandle;
    f32 m_fWeight;
};

// Takes one output at random by weight.
class Kelto_FG_RandomNode : public Kelto_FG_Node
{
public:
    ~Kelto_FG_RandomNode() override { m_xEntries.Destroy(); }
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_RANDOM; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetMaxOutputs() const override { return 16; }
    void OnEnterNode() override;

    f32 GetTotalWeight() const;
    // The first entry whose running sum of weights reaches the drawn value;
    // the last one (reported) when none does.
    u32 ChooseEntry(f32 fDrawn) const;
    bool AddEntry(s32 iOutputNodeHandle, f32 fWeight);
    u32 GetNumEntries() const { return m_xEntries.GetSize(); }

private:
    Kelto_Collection_Vector<Kelto_FG_RandomEntry> m_xEntries;
};

// Sends a static message block of the level, then passes control.
class Kelto_FG_SendMessageNode : public Kelto_FG_Node
{
public:
    static constexpr u16 NO_MESSAGE_BLOCK = 0xFFFF;

    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_SENDMESSAGE; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void OnEnterNode() override;

    u16 m_usMessageBlock = NO_MESSAGE_BLOCK;
};

// Takes the true or the false output by an expression.
class Kelto_FG_BranchNode : public Kelto_FG_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_BRANCH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetMaxOutputs() const override { return 2; }
    void OnEnterNode() override;

    Kelto_Any_Expression m_xCondition;
    s32 m_iTrueOutputNodeHandle = KELTO_INVALID_HANDLE;
    s32 m_iFalseOutputNodeHandle = KELTO_INVALID_HANDLE;
};

// Evaluates an expression for its effect, then passes control.
class Kelto_FG_AssignNode : public Kelto_FG_Node
{
public:
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_ASSIGN; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void OnEnterNode() override;

    Kelto_Any_Expression m_xExpression;
};

struct Kelto_FG_SwitchCase
{
    s32 m_iOutputNodeHandle;
    Kelto_Any_Expression m_xExpression;
};

// Takes the output of the first case whose expression is true; with a
// default, the last case is taken when none is.
class Kelto_FG_SwitchNode : public Kelto_FG_Node
{
public:
    ~Kelto_FG_SwitchNode() override { m_xCases.Destroy(); }
    u32 GetTypeHash() const override { return KELTO_FLOWGRAPH_NODE_SWITCH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    u32 GetMaxOutputs() const override { return 16; }
    void OnEnterNode() override;
    void OnUpdate() override;

    // Takes ownership of the expression's tree.
    bool AddCase(s32 iOutputNodeHandle, const Kelto_Any_Expression& xExpression);
    u32 GetNumCases() const { return m_xCases.GetSize(); }

    bool m_bHasDefault = false;

private:
    // The number of cases that are tested (the default is not).
    u32 GetNumTestedCases() const;
    // Finishes with the first true case; false when none is true.
    bool FinishWithFirstTrueCase();

    Kelto_Collection_Vector<Kelto_FG_SwitchCase> m_xCases;
};

#endif
