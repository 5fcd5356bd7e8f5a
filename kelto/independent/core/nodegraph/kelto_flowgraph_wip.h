#ifndef KELTO_FLOWGRAPH_WIP_H
#define KELTO_FLOWGRAPH_WIP_H

// Authored level logic run on a node graph: one token of control passes from
// the start node along the links of the nodes' output ports to the end node.
// A node that is done calls Finish, which deactivates it and activates the
// node at the far end of one of its output links; one activated node is
// updated per graph update, so a graph that loops advances by at most one
// entered node per update. The owner reads, starts, updates, pauses, stops and
// writes the graph; a flow-graph node drives a child graph of its own.

#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/nodegraph/kelto_nodegraph.h"

class Kelto_Blackboard;
class Kelto_FG_FlowGraph;

class Kelto_FG_Node : public Kelto_NodeGraph_Node
{
public:
    static constexpr u32 uCOMMON_CHUNK_VERSION = 0;

    Kelto_FG_Node();

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    // The greatest number of outputs the class uses; nothing at run time consults it.
    virtual u32 GetMaxOutputs() const { return 1; }
    virtual Kelto_FG_FlowGraph* GetChildFlowGraph() { return nullptr; }
    virtual void OnEnterNode() {}
    virtual void OnUpdate() {}
    virtual void OnPaused(bool /*bPaused*/) {}
    virtual void OnExitNode() {}

    bool IsActivated() const { return m_eState != NODE_STATE_INACTIVE; }
    // A disabled node passes control straight on when activated.
    void SetActivated(bool bActivated);
    void Update();
    void Finish(s32 iOutputNodeHandle = KELTO_INVALID_HANDLE);

    Kelto_FG_FlowGraph* GetParentFlowGraph() const;
    u32 GetOwnerGUID() const;
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    u32 GetState() const { return m_eState; }

protected:
    bool m_bEnabled;
    u32 m_eState;

private:
    friend class Kelto_FG_FlowGraph;
    // The pass-through round of the graph in which control last passed this node.
    u32 m_uPassThroughRound;
};

class Kelto_FG_FlowGraph : public Kelto_NodeGraph
{
public:
    static constexpr u32 uCHUNK_VERSION = 0;
    // Child graphs nest no deeper than this when read.
    static constexpr u32 MAX_NESTING_DEPTH = 16;

    Kelto_FG_FlowGraph();
    ~Kelto_FG_FlowGraph() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;

    void Start();
    void Restart();
    void Stop();
    void Update();
    void Pause();
    void Resume();
    bool IsPaused() const { return m_bPaused; }
    bool IsFinished() const;
    bool IsRunning() const;

    // Null for no node or a node that is not a flow-graph node.
    Kelto_FG_Node* GetNode(s32 iHandle) const;
    s32 GetStartNodeHandle() const { return m_iStartNodeHandle; }
    s32 GetEndNodeHandle() const { return m_iEndNodeHandle; }
    void SetStartNodeHandle(s32 iHandle) { m_iStartNodeHandle = iHandle; }
    void SetEndNodeHandle(s32 iHandle) { m_iEndNodeHandle = iHandle; }

    void SetOwnerGUID(u32 uGUID);
    u32 GetOwnerGUID() const { return m_uOwnerGUID; }
    Kelto_FG_FlowGraph* GetParentFlowGraph() const { return m_pxParentFlowGraph; }
    void SetParentFlowGraph(Kelto_FG_FlowGraph* pxParent) { m_pxParentFlowGraph = pxParent; }
    // The nearest graph up the parent chain whose blackboard has that hash.
    Kelto_Blackboard* FindBlackboard(u32 uHashID) const;
    Kelto_Blackboard* GetBlackboard() const { return m_pxBlackboard; }
    // How many graphs hold this one (0 for a top-level graph).
    u32 GetNestingDepth() const;

    // Control passing through disabled nodes runs here as a loop: each node
    // is passed at most once per activation, and a cycle of disabled nodes
    // is reported and ends control.
    void PassControlThrough(Kelto_FG_Node* pxNode);

private:
    void DeactivateAll();
    void DestroyBlackboard();

    s32 m_iStartNodeHandle;
    s32 m_iEndNodeHandle;
    bool m_bPaused;
    u32 m_uOwnerGUID;
    Kelto_Blackboard* m_pxBlackboard;
    Kelto_FG_FlowGraph* m_pxParentFlowGraph;
    Kelto_FG_Node* m_pxPendingPassThrough;
    bool m_bPassingThrough;
    u32 m_uPassThroughRound;
};

#endif
