#ifndef KELTO_FLOWGRAPH_H
#define KELTO_FLOWGRAPH_H

// Flow graphs: authored level logic as nodes joined by directed links through
// which one token of control passes. Starting activates the start node; a node
// that is done calls Finish, which deactivates it and activates one of its
// outputs; the graph is finished once control reaches the end node. One
// activated node is updated per graph update. Owners (flow-graph blocks,
// dialogue, music automation) read, start, update, pause and stop them.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Blackboard;
class Kelto_Chunk_Stream;
class Kelto_FlowGraph;
class Kelto_FlowGraph_BaseNodeFactory;
class Kelto_Message;

enum Kelto_FlowGraph_NodeState : u32
{
    NODE_STATE_INACTIVE = 0,
    // Activated, but never updated; only ever read from data.
    NODE_STATE_IDLE = 1,
    NODE_STATE_ENTERING = 2,
    NODE_STATE_RUNNING = 3,
};

class Kelto_FlowGraph_Node
{
public:
    static constexpr u32 MAX_OUTPUTS = 16;
    // Node handles of the two nodes every graph has.
    static constexpr s32 START_NODE_HANDLE = 0;
    static constexpr s32 END_NODE_HANDLE = 1;

    Kelto_FlowGraph_Node();

    virtual u32 GetTypeHash() const = 0;
    virtual u32 GetMaxOutputs() const { return 1; }
    virtual Kelto_FlowGraph* GetChildFlowGraph() { return nullptr; }
    virtual void OnEnterNode() {}
    virtual void OnUpdate() {}
    virtual void OnPaused(bool /*bPaused*/) {}
    virtual void OnExitNode() {}
    // The common part; each class reads and writes its own version word first.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    virtual bool HandleMessage(const Kelto_Message* /*pxMessage*/) { return false; }
    virtual u32 GetOwnerGUID() const;
    virtual ~Kelto_FlowGraph_Node();

    Kelto_FlowGraph_Node(const Kelto_FlowGraph_Node&) = delete;
    Kelto_FlowGraph_Node& operator=(const Kelto_FlowGraph_Node&) = delete;

    bool IsActivated() const { return m_eState != NODE_STATE_INACTIVE; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    s32 GetHandle() const { return m_iHandle; }
    void SetHandle(s32 iHandle) { m_iHandle = iHandle; }
    u32 GetState() const { return m_eState; }
    Kelto_FlowGraph* GetParentFlowGraph() const { return m_pxParentFlowGraph; }
    void SetParentFlowGraph(Kelto_FlowGraph* pxGraph) { m_pxParentFlowGraph = pxGraph; }

    // A disabled node passes control straight on when activated.
    void SetActivated(bool bActivated);
    void Update();
    void Finish(s32 iOutputHandle = KELTO_INVALID_HANDLE);

    void AddOutput(s32 iHandle);
    void AddOutput(const Kelto_FlowGraph_Node* pxNode);
    void RemoveOutput(s32 iHandle);
    bool HasOutput(s32 iHandle) const;
    void ClearOutputs() { m_xOutputs.Clear(); }
    u32 GetNumOutputs() const { return m_xOutputs.GetSize(); }
    s32 GetOutput(u32 uIndex) const;

    // The fewest bytes a stored node takes: type hash, class version and the
    // common part with no outputs and an absent text.
    static constexpr u32 MIN_RECORD_BYTES = 38;

protected:
    Kelto_FlowGraph* m_pxParentFlowGraph;
    bool m_bEnabled;
    Kelto_Collection_Vector<s32> m_xOutputs;
    s32 m_iHandle;
    u32 m_eState;

private:
    friend class Kelto_FlowGraph;
    // The pass-through round of the graph in which control last passed this node.
    u32 m_uPassThroughRound;
};

// Authoring notes in the graph; only their handles matter at run time.
class Kelto_FlowGraph_Annotation
{
public:
    Kelto_FlowGraph_Annotation() : m_iHandle(KELTO_INVALID_HANDLE) {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    s32 GetHandle() const { return m_iHandle; }

    static constexpr u32 MIN_RECORD_BYTES = 21;

private:
    s32 m_iHandle;
};

class Kelto_FlowGraph
{
public:
    // Child graphs nest no deeper than this when read, so reading, updating and
    // stopping nested graphs never recurse without bound.
    static constexpr u32 MAX_NESTING_DEPTH = 16;

    Kelto_FlowGraph();
    virtual ~Kelto_FlowGraph();
    Kelto_FlowGraph(const Kelto_FlowGraph&) = delete;
    Kelto_FlowGraph& operator=(const Kelto_FlowGraph&) = delete;

    virtual bool HandleMessage(const Kelto_Message* pxMessage);
    virtual const Kelto_FlowGraph_Node* GetNode(s32 iHandle) const;
    virtual Kelto_FlowGraph_Node* GetNode(s32 iHandle);
    virtual void RemoveNode(s32 iHandle);
    // Deletes every node and annotation and leaves the start node linked to the end node.
    virtual void Reset();
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    void Start();
    void Restart();
    void Stop();
    void Pause();
    void Resume();
    bool IsPaused() const { return m_bPaused; }
    void Update();
    bool IsFinished() const;
    bool IsRunning() const;

    s32 CreateNode(u32 uTypeHash);
    Kelto_FlowGraph_BaseNodeFactory* GetNodeFactory() const;
    void SetOwnerGUID(u32 uGUID);
    u32 GetOwnerGUID() const { return m_uOwnerGUID; }
    Kelto_FlowGraph* GetParentFlowGraph() const { return m_pxParentFlowGraph; }
    void SetParentFlowGraph(Kelto_FlowGraph* pxParent) { m_pxParentFlowGraph = pxParent; }
    // The nearest graph up the parent chain whose blackboard has that hash.
    Kelto_Blackboard* FindBlackboard(u32 uHashID) const;
    Kelto_Blackboard* GetBlackboard() const { return m_pxBlackboard; }
    bool HasLinkTo(s32 iHandle) const;
    bool HasOutputs(s32 iHandle) const;
    u32 GetNumNodes() const { return m_xNodes.GetSize(); }
    u32 GetNumAnnotations() const { return m_xAnnotations.GetSize(); }
    // How many graphs hold this one (0 for a top-level graph).
    u32 GetNestingDepth() const;

    // The process-wide counter of node handles (first value 10).
    static s32 PeekNextNodeHandle();

    // Passes control through a disabled node and on through any disabled nodes
    // after it, visiting each at most once.
    void PassControlThrough(Kelto_FlowGraph_Node* pxNode);

protected:
    void DeleteNodesAndAnnotations();
    void DeleteBlackboard();
    void DeactivateAll();

    Kelto_Collection_LinkedList<Kelto_FlowGraph_Node*> m_xNodes;
    Kelto_Collection_LinkedList<Kelto_FlowGraph_Annotation*> m_xAnnotations;
    bool m_bPaused;
    u32 m_uOwnerGUID;
    Kelto_Blackboard* m_pxBlackboard;
    Kelto_FlowGraph* m_pxParentFlowGraph;
    Kelto_FlowGraph_BaseNodeFactory* m_pxNodeFactory;

private:
    Kelto_FlowGraph_Node* m_pxPendingPassThrough;
    bool m_bPassingThrough;
    u32 m_uPassThroughRound;
};

#endif
