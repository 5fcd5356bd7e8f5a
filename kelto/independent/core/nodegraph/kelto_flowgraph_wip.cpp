/*
 * Runs a node graph as a state machine in which control rests on the activated node. SetActivated
 * marks a node as entering; the graph's Update later calls that node's Update, which runs the
 * enter and update hooks until the node calls Finish and control moves along an output link. Start
 * and Stop move control by activating the start or the end node, and an activated end node makes
 * the graph count as finished. A node that is disabled when activated is passed within the same
 * call by PassControlThrough. Node states are written and read too, so a graph saved in mid-run
 * goes on from there.
 */
#include "kelto/independent/core/nodegraph/kelto_flowgraph_wip.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/nodegraph/kelto_fg_nodes.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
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

// Read data holds only flow-graph nodes; a plain node added by hand is passed over.
Kelto_FG_Node* AsFGNode(Kelto_NodeGraph_Node* pxNode)
{
    return dynamic_cast<Kelto_FG_Node*>(pxNode);
}
} // namespace

// ---------------------------------------------------------------------------
// Node

Kelto_FG_Node::Kelto_FG_Node() : m_bEnabled(true), m_eState(NODE_STATE_INACTIVE), m_uPassThroughRound(0) {}

// Also null while the graph's base destructor deletes the nodes: the flow-graph part of the object
// is gone by then and the cast fails, so a node's destructor cannot reach its graph this way.
Kelto_FG_FlowGraph* Kelto_FG_Node::GetParentFlowGraph() const
{
    return dynamic_cast<Kelto_FG_FlowGraph*>(GetOwnerGraph());
}

u32 Kelto_FG_Node::GetOwnerGUID() const
{
    const Kelto_FG_FlowGraph* pxGraph = GetParentFlowGraph();
    return pxGraph ? pxGraph->GetOwnerGUID() : KELTO_GUID_UNREGISTERED;
}

void Kelto_FG_Node::SetActivated(bool bActivated)
{
    if (bActivated == IsActivated())
        return;
    if (!bActivated)
    {
        // The state changes before the hook, so OnExitNode sees the node as no longer activated
        // and a second deactivation from inside it returns at once.
        m_eState = NODE_STATE_INACTIVE;
        if (m_bEnabled)
            OnExitNode();
        return;
    }
    m_eState = NODE_STATE_ENTERING;
    if (m_bEnabled)
        return;
    if (Kelto_FG_FlowGraph* pxGraph = GetParentFlowGraph())
        pxGraph->PassControlThrough(this);
    else
        Finish(KELTO_INVALID_HANDLE);
}

void Kelto_FG_Node::Update()
{
    if (m_eState == NODE_STATE_ENTERING)
    {
        OnEnterNode();
        // OnEnterNode may have called Finish, which has already made the node inactive; setting it
        // to running regardless would revive it beside the node that now has control. A node still
        // entering gets its first OnUpdate in this same call.
        if (m_eState == NODE_STATE_ENTERING)
            m_eState = NODE_STATE_RUNNING;
    }
    if (m_eState == NODE_STATE_RUNNING)
        OnUpdate();
}

void Kelto_FG_Node::Finish(s32 iOutputNodeHandle)
{
    if (!IsActivated())
    {
        KELTO_ASSERT(false, "Node is calling 'Finish' when it is not activated");
        return;
    }
    Kelto_FG_FlowGraph* pxGraph = GetParentFlowGraph();
    KELTO_ASSERT(GetParentFlowGraph(), "Expected flow graph object");
    if (pxGraph == nullptr)
        return;

    s32 iNextNodeHandle = iOutputNodeHandle;
    if (iNextNodeHandle == KELTO_INVALID_HANDLE)
    {
        Kelto_NodeGraph_LinkIterator xOutputLinkIter(*this, true);
        if (xOutputLinkIter.IsValid())
        {
            iNextNodeHandle = xOutputLinkIter.GetLink()->m_iToNodeHandle;
            xOutputLinkIter.Next();
            KELTO_ASSERT(xOutputLinkIter.IsInvalid(),
                         "Expected only 1 output to exist, since an output node was not specified");
        }
    }
    KELTO_ASSERT(iNextNodeHandle != KELTO_INVALID_HANDLE, "Node has finished, but has no outputs");

    // This node lets go before the next one is activated. With a link back to itself, the reverse
    // order would make SetActivated(true) do nothing and the deactivation after it would end
    // control.
    SetActivated(false);

    Kelto_FG_Node* pxFGNode = pxGraph->GetNode(iNextNodeHandle);
    KELTO_ASSERTF(pxFGNode, "Failed to find output node %d", iNextNodeHandle);
    bool bIsOutput = false;
    for (Kelto_NodeGraph_LinkIterator xIt(*this, true); xIt.IsValid() && !bIsOutput; xIt.Next())
        bIsOutput = xIt.GetLink()->m_iToNodeHandle == iNextNodeHandle;
    KELTO_ASSERT(bIsOutput, "Passing control to a node which is not one of our outputs");
    if (pxFGNode != nullptr)
        pxFGNode->SetActivated(true);
}

bool Kelto_FG_Node::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0xFFFFFFFFu;
    rxStream >> uVersion;
    if (uVersion != uCOMMON_CHUNK_VERSION)
        return false;
    if (!Kelto_NodeGraph_Node::ReadFromChunkStream(rxStream))
        return false;
    m_bEnabled = ReadBool(rxStream);
    s32 iState = 0;
    rxStream >> iState;
    // The state is restored without running hooks: a node written while running goes on with
    // OnUpdate and does not run OnEnterNode again, so what that hook set up has to come from the
    // node's own record.
    m_eState = static_cast<u32>(iState);
    return true;
}

void Kelto_FG_Node::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCOMMON_CHUNK_VERSION;
    Kelto_NodeGraph_Node::WriteToChunkStream(rxStream);
    WriteBool(rxStream, m_bEnabled);
    rxStream << static_cast<s32>(m_eState);
}

// ---------------------------------------------------------------------------
// Graph

Kelto_FG_FlowGraph::Kelto_FG_FlowGraph()
    : m_iStartNodeHandle(KELTO_INVALID_HANDLE), m_iEndNodeHandle(KELTO_INVALID_HANDLE), m_bPaused(false),
      m_uOwnerGUID(KELTO_GUID_UNREGISTERED), m_pxBlackboard(nullptr), m_pxParentFlowGraph(nullptr),
      m_pxPendingPassThrough(nullptr), m_bPassingThrough(false), m_uPassThroughRound(0)
{
    // The base constructor installs the default factory, which makes plain nodes only. Replacing
    // it before any read is what turns stored type hashes into flow-graph nodes.
    SetNodeFactory(&Kelto_FG_NodeFactory::GetGlobal());
}

Kelto_FG_FlowGraph::~Kelto_FG_FlowGraph()
{
    DestroyBlackboard();
}

void Kelto_FG_FlowGraph::DestroyBlackboard()
{
    if (m_pxBlackboard == nullptr)
        return;
    // The blackboard is the engine's; the installed services own its lifetime.
    if (Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get())
        pxServices->DestroyBlackboard(m_pxBlackboard);
    // Cleared even when no services are installed, so a second read or the destructor finds
    // nothing left to destroy.
    m_pxBlackboard = nullptr;
}

Kelto_FG_Node* Kelto_FG_FlowGraph::GetNode(s32 iHandle) const
{
    return AsFGNode(Kelto_NodeGraph::GetNode(iHandle));
}

void Kelto_FG_FlowGraph::DeactivateAll()
{
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        Kelto_FG_Node* pxNode = AsFGNode(*xIt.GetData());
        if (pxNode != nullptr && pxNode->IsActivated())
            pxNode->SetActivated(false);
    }
}

void Kelto_FG_FlowGraph::Start()
{
    // An activated end node is left over from the last run and would trip the check below;
    // clearing it lets a finished graph be started again without Restart.
    Kelto_FG_Node* pxEnd = GetNode(m_iEndNodeHandle);
    if (pxEnd != nullptr && pxEnd->IsActivated())
        pxEnd->SetActivated(false);
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        const Kelto_FG_Node* pxFGNode = AsFGNode(*xIt.GetData());
        if (pxFGNode != nullptr)
            KELTO_ASSERT(!pxFGNode->IsActivated(), "Flowgraph is already executing, did you mean to 'Restart'?");
    }
    m_bPaused = false;
    if (Kelto_FG_Node* pxStart = GetNode(m_iStartNodeHandle))
        pxStart->SetActivated(true);
    // Enters the start node now instead of one update later. If it finishes on entry, the node
    // after it is left entering until the owner's next Update.
    Update();
}

void Kelto_FG_FlowGraph::Restart()
{
    DeactivateAll();
    m_bPaused = false;
    Start();
}

// Ends a run by moving control to the end node, so that IsFinished turns true. A graph that has
// finished, has no activated node or has no end node is left as it is, including its paused flag.
void Kelto_FG_FlowGraph::Stop()
{
    if (!IsRunning())
        return;
    DeactivateAll();
    if (Kelto_FG_Node* pxEnd = GetNode(m_iEndNodeHandle))
        pxEnd->SetActivated(true);
    m_bPaused = false;
}

void Kelto_FG_FlowGraph::Pause()
{
    m_bPaused = true;
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        Kelto_FG_Node* pxNode = AsFGNode(*xIt.GetData());
        if (pxNode != nullptr && pxNode->IsActivated())
            pxNode->OnPaused(true);
    }
}

void Kelto_FG_FlowGraph::Resume()
{
    m_bPaused = false;
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        Kelto_FG_Node* pxNode = AsFGNode(*xIt.GetData());
        if (pxNode != nullptr && pxNode->IsActivated())
            pxNode->OnPaused(false);
    }
}

void Kelto_FG_FlowGraph::Update()
{
    if (m_bPaused)
        return;
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        Kelto_FG_Node* pxNode = AsFGNode(*xIt.GetData());
        if (pxNode != nullptr && pxNode->IsActivated())
        {
            pxNode->Update();
            // The node's Update may have activated another one further on in the table; without
            // the return, that one would be updated in this pass as well.
            return;
        }
    }
}

// A graph whose end node is missing counts as finished, so IsRunning is false for it even while
// nodes are activated.
bool Kelto_FG_FlowGraph::IsFinished() const
{
    const Kelto_FG_Node* pxEnd = GetNode(m_iEndNodeHandle);
    return pxEnd == nullptr || pxEnd->IsActivated();
}

bool Kelto_FG_FlowGraph::IsRunning() const
{
    if (IsFinished())
        return false;
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        const Kelto_FG_Node* pxNode = AsFGNode(*xIt.GetData());
        if (pxNode != nullptr && pxNode->IsActivated())
            return true;
    }
    return false;
}

void Kelto_FG_FlowGraph::PassControlThrough(Kelto_FG_Node* pxNode)
{
    // Activation inside a pass only queues the next node, so a chain of
    // disabled nodes runs in this loop instead of nesting calls.
    if (m_bPassingThrough)
    {
        m_pxPendingPassThrough = pxNode;
        return;
    }
    m_bPassingThrough = true;
    // Each pass gets its own number, so marks left by earlier passes do not count as visits. The
    // first pass is 1, which a new node's 0 cannot match.
    ++m_uPassThroughRound;
    // With A and B disabled and C enabled in a row, A's Finish activates B, which calls back into
    // this method and is queued; B's Finish activates C, which queues nothing, and the loop ends
    // with C entering. If B leads back to A instead, A is queued while its mark equals the current
    // round, and the pass stops.
    while (pxNode != nullptr)
    {
        if (pxNode->m_uPassThroughRound == m_uPassThroughRound)
        {
            KELTO_ASSERTF(false,
                          "Flowgraph owned by GUID %u: disabled node %d closes a cycle of disabled nodes; control stops "
                          "there",
                          m_uOwnerGUID, pxNode->GetHandle());
            // The node was activated again just before it was queued. Left entering, it would be
            // picked up by the graph's Update and entered although it is disabled.
            pxNode->m_eState = NODE_STATE_INACTIVE;
            break;
        }
        pxNode->m_uPassThroughRound = m_uPassThroughRound;
        m_pxPendingPassThrough = nullptr;
        pxNode->Finish(KELTO_INVALID_HANDLE);
        pxNode = m_pxPendingPassThrough;
    }
    m_pxPendingPassThrough = nullptr;
    m_bPassingThrough = false;
}

void Kelto_FG_FlowGraph::SetOwnerGUID(u32 uGUID)
{
    m_uOwnerGUID = uGUID;
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        Kelto_FG_Node* pxNode = AsFGNode(*xIt.GetData());
        if (Kelto_FG_FlowGraph* pxChild = pxNode ? pxNode->GetChildFlowGraph() : nullptr)
            pxChild->SetOwnerGUID(uGUID);
    }
}

Kelto_Blackboard* Kelto_FG_FlowGraph::FindBlackboard(u32 uHashID) const
{
    Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
    if (pxServices == nullptr)
        return nullptr;
    // The search begins with this graph, so an inner blackboard hides an outer one with the same
    // hash. The parent chain must not loop, or an unmatched hash would keep the search going
    // forever.
    for (const Kelto_FG_FlowGraph* pxGraph = this; pxGraph; pxGraph = pxGraph->m_pxParentFlowGraph)
    {
        if (pxGraph->m_pxBlackboard && pxServices->GetBlackboardHashID(pxGraph->m_pxBlackboard) == uHashID)
            return pxGraph->m_pxBlackboard;
    }
    return nullptr;
}

u32 Kelto_FG_FlowGraph::GetNestingDepth() const
{
    u32 uDepth = 0;
    for (const Kelto_FG_FlowGraph* pxGraph = m_pxParentFlowGraph; pxGraph; pxGraph = pxGraph->m_pxParentFlowGraph)
        ++uDepth;
    return uDepth;
}

bool Kelto_FG_FlowGraph::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0xFFFFFFFFu;
    rxStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
        return false;
    if (!Kelto_NodeGraph::ReadFromChunkStream(rxStream))
        return false;
    // Every operation of the graph treats its nodes as flow-graph nodes: a
    // plain node (which the base factory still makes) is refused here.
    for (NodeTable::Iterator xIt = GetNodes().Begin(); xIt.IsValid(); ++xIt)
    {
        const bool bFlowGraphNode = AsFGNode(*xIt.GetData()) != nullptr;
        KELTO_ASSERTF(bFlowGraphNode, "Node %d of a flow graph is not a flow-graph node", *xIt.GetKey());
        if (!bFlowGraphNode)
        {
            // The read returns right after the removal, so the iterator is not used again. Other
            // nodes already read stay in the graph until it is destroyed.
            RemoveNode(*xIt.GetKey());
            return false;
        }
    }
    // On a second read the pointer is overwritten below, and the old blackboard would be lost if
    // it were not destroyed first.
    DestroyBlackboard();
    rxStream >> m_iStartNodeHandle >> m_iEndNodeHandle;
    m_bPaused = ReadBool(rxStream);
    const bool bHasBlackboard = ReadBool(rxStream);
    if (bHasBlackboard)
    {
        // A new blackboard reads its record; its result does not change the graph's.
        Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
        m_pxBlackboard = pxServices ? pxServices->CreateBlackboard() : nullptr;
        if (m_pxBlackboard == nullptr)
        {
            KELTO_ASSERT(false, "Flow graph blackboard cannot be read: there is no blackboard system");
            return false;
        }
        pxServices->ReadBlackboard(m_pxBlackboard, rxStream);
    }
    return true;
}

void Kelto_FG_FlowGraph::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCHUNK_VERSION;
    Kelto_NodeGraph::WriteToChunkStream(rxStream);
    rxStream << m_iStartNodeHandle << m_iEndNodeHandle;
    WriteBool(rxStream, m_bPaused);
    Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
    // Written as absent when no services are installed, because then no blackboard record follows
    // and the reader must not expect one.
    const bool bHasBlackboard = m_pxBlackboard != nullptr && pxServices != nullptr;
    WriteBool(rxStream, bHasBlackboard);
    if (bHasBlackboard)
        pxServices->WriteBlackboard(m_pxBlackboard, rxStream);
}
