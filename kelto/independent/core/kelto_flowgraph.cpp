/*
 * Runs a graph of nodes that hand control to one another, and saves and loads it. A node is
 * activated, entered on its next update, updated until it calls Finish, and then passes control to
 * one of its outputs, which are held as handles and looked up in the parent graph. The graph
 * updates the first active node it finds, and counts as finished once its end node is active.
 * Disabled nodes are never entered: control runs straight through them when they are activated.
 * Loading replaces the nodes, annotations and blackboard, and must read fields in exactly the
 * order in which the write functions store them.
 */
#include "kelto/independent/core/kelto_flowgraph.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Shared by the graph, node and annotation records. Readers refuse a higher number, so raising it
// for one record raises it for all three.
const s32 iCHUNK_VERSION = 0;
const s32 FIRST_CREATED_HANDLE = 10;
const s32 MAX_HANDLE = 0x7FFFFFFF;

// Handles of created nodes are unique across every graph of the process.
s32 s_iNextNodeHandle = FIRST_CREATED_HANDLE;

// Keeps the counter above a handle that is in use: with the counter at 10, handle 57 moves it to
// 58 and handle 5 leaves it alone. At MAX_HANDLE it stays put, since adding 1 would overflow a
// signed value.
void RaiseNodeHandleCounter(s32 iHandle)
{
    if (iHandle >= s_iNextNodeHandle)
        s_iNextNodeHandle = iHandle == MAX_HANDLE ? MAX_HANDLE : iHandle + 1;
}

// The readers ask this before they read, because counts in the stream decide how much is read
// next. The 64-bit size lets callers multiply a 32-bit count without wrapping.
bool HasBytes(Kelto_Chunk_Stream& xStream, u64 uBytes)
{
    return xStream.GetBytesLeft() >= uBytes;
}
} // namespace

// ---------------------------------------------------------------------------
// Node

Kelto_FlowGraph_Node::Kelto_FlowGraph_Node()
    : m_pxParentFlowGraph(nullptr), m_bEnabled(true), m_iHandle(KELTO_INVALID_HANDLE), m_eState(NODE_STATE_INACTIVE),
      m_uPassThroughRound(0)
{
    // The reserved size is also the upper limit, as the vector does not grow past it.
    m_xOutputs.Reserve(MAX_OUTPUTS);
}

Kelto_FlowGraph_Node::~Kelto_FlowGraph_Node() {}

u32 Kelto_FlowGraph_Node::GetOwnerGUID() const
{
    return m_pxParentFlowGraph ? m_pxParentFlowGraph->GetOwnerGUID() : KELTO_GUID_UNREGISTERED;
}

// Switches the node on or off; asking for the state it already has does nothing, so the hooks do
// not run twice. Switching on only marks the node as entering, and OnEnterNode waits for the next
// Update. A disabled node does not wait: it hands control on at once and gets neither the enter
// nor the exit hook.
void Kelto_FlowGraph_Node::SetActivated(bool bActivated)
{
    if (bActivated == IsActivated())
        return;
    if (!bActivated)
    {
        // The state changes before the hook runs, so a Finish call made inside OnExitNode finds
        // the node inactive and returns instead of recursing.
        m_eState = NODE_STATE_INACTIVE;
        if (m_bEnabled)
            OnExitNode();
        return;
    }
    m_eState = NODE_STATE_ENTERING;
    if (m_bEnabled)
        return;
    if (m_pxParentFlowGraph)
        m_pxParentFlowGraph->PassControlThrough(this);
    else
        Finish(KELTO_INVALID_HANDLE);
}

void Kelto_FlowGraph_Node::Update()
{
    if (m_eState == NODE_STATE_INACTIVE || m_eState == NODE_STATE_IDLE)
        return;
    if (m_eState == NODE_STATE_ENTERING)
    {
        OnEnterNode();
        // OnEnterNode may already have called Finish, which makes the node inactive. Setting
        // RUNNING without this test would bring it back to life. A node that is still entering
        // goes on to its first OnUpdate in the same call.
        if (m_eState == NODE_STATE_ENTERING)
            m_eState = NODE_STATE_RUNNING;
    }
    if (m_eState == NODE_STATE_RUNNING)
        OnUpdate();
}

// Ends this node and activates the next one. With KELTO_INVALID_HANDLE the first output is taken,
// which suits nodes with a single output; a node with several should name the one it wants.
void Kelto_FlowGraph_Node::Finish(s32 iOutputHandle)
{
    if (!IsActivated())
    {
        KELTO_ASSERT(IsActivated(), "Node is calling 'Finish' when it is not activated");
        return;
    }
    KELTO_ASSERT(m_pxParentFlowGraph, "Expected flow graph object");
    if (!m_pxParentFlowGraph)
        return;
    s32 iNextNode = iOutputHandle;
    if (iNextNode == KELTO_INVALID_HANDLE && m_xOutputs.GetSize() > 0)
    {
        KELTO_ASSERT(m_xOutputs.GetSize() == 1, "Expected only 1 output to exist, since an output node was not specified");
        iNextNode = m_xOutputs[0];
    }
    KELTO_ASSERT(iNextNode != KELTO_INVALID_HANDLE, "Node has finished, but has no outputs");
    // This node is left before the next is activated. The order also lets a node that is its own
    // output start again: while still active, its SetActivated(true) would be ignored.
    SetActivated(false);
    if (iNextNode == KELTO_INVALID_HANDLE)
        return;
    Kelto_FlowGraph_Node* pxNode = m_pxParentFlowGraph->GetNode(iNextNode);
    KELTO_ASSERTF(pxNode, "Failed to find output node %d", iNextNode);
    const bool bIsOutput = HasOutput(iNextNode);
    KELTO_ASSERT(bIsOutput, "Passing control to a node which is not one of our outputs");
    if (pxNode)
        pxNode->SetActivated(true);
}

// Adds a link once; a handle already present is ignored. When the list is full, the entry at index
// 0 makes room, so with a maximum of 1 and outputs [10], adding 12 gives [12].
void Kelto_FlowGraph_Node::AddOutput(s32 iHandle)
{
    if (HasOutput(iHandle))
        return;
    if (m_pxParentFlowGraph)
        KELTO_ASSERTF(m_pxParentFlowGraph->GetNode(iHandle), "%d is not a valid node handle", iHandle);
    const u32 uMaxOutputs = GetMaxOutputs();
    if (uMaxOutputs == 0)
        return;
    if (m_xOutputs.GetSize() >= uMaxOutputs)
        m_xOutputs.Erase(0u);
    m_xOutputs.PushBack(iHandle);
}

void Kelto_FlowGraph_Node::AddOutput(const Kelto_FlowGraph_Node* pxNode)
{
    if (pxNode)
        AddOutput(pxNode->GetHandle());
}

void Kelto_FlowGraph_Node::RemoveOutput(s32 iHandle)
{
    u32 uIndex = 0;
    if (m_xOutputs.FindIndex(iHandle, uIndex))
        m_xOutputs.Erase(uIndex);
}

bool Kelto_FlowGraph_Node::HasOutput(s32 iHandle) const
{
    u32 uIndex = 0;
    return m_xOutputs.FindIndex(iHandle, uIndex);
}

s32 Kelto_FlowGraph_Node::GetOutput(u32 uIndex) const
{
    return uIndex < m_xOutputs.GetSize() ? m_xOutputs[uIndex] : KELTO_INVALID_HANDLE;
}

bool Kelto_FlowGraph_Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Version, handle and output count, 4 bytes each.
    if (!HasBytes(xStream, 12))
        return false;
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion > iCHUNK_VERSION)
        return false;
    s32 iNumOutputs = 0;
    // The handle from the stream replaces the one CreateNode gave, so saved links between nodes
    // still match.
    xStream >> m_iHandle >> iNumOutputs;
    // Reserved floats, two flag bytes, the text and the state follow the outputs.
    if (iNumOutputs < 0 || !HasBytes(xStream, static_cast<u64>(iNumOutputs) * 4 + 18))
    {
        KELTO_ASSERTF(false, "Flow graph node %d: %d outputs cannot fit in the data left", m_iHandle, iNumOutputs);
        return false;
    }
    // A node's constructor or an earlier read may have left links; the loaded list replaces them.
    m_xOutputs.Clear();
    for (s32 i = 0; i < iNumOutputs; ++i)
    {
        s32 iOutput = KELTO_INVALID_HANDLE;
        xStream >> iOutput;
        // Beyond the reserved elements the vector reports and drops the handle.
        m_xOutputs.PushBack(iOutput);
    }
    xStream.Skip(8);
    xStream >> m_bEnabled;
    xStream.Skip(1);
    xStream.SkipStringObject();
    // The text has a variable length, so the earlier check cannot promise that the state is still
    // there.
    if (!HasBytes(xStream, 4))
        return false;
    u32 uState = 0;
    xStream >> uState;
    if (uState > NODE_STATE_RUNNING)
    {
        KELTO_ASSERTF(uState <= NODE_STATE_RUNNING, "Flow graph node %d has an unknown state (%u)", m_iHandle, uState);
        return false;
    }
    // The state is stored directly, without SetActivated, so loading triggers no hook. A node
    // saved while running continues with OnUpdate on the next Update and is not entered again.
    m_eState = uState;
    return true;
}

void Kelto_FlowGraph_Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iCHUNK_VERSION << m_iHandle << m_xOutputs.GetSize();
    for (u32 u = 0; u < m_xOutputs.GetSize(); ++u)
        xStream << m_xOutputs[u];
    // Two zero floats and a zero byte fill the places that the reader skips: 8 bytes before the
    // enabled flag and 1 after it.
    xStream << 0.0f << 0.0f << m_bEnabled << static_cast<u8>(0);
    xStream.WriteChunkString(nullptr, 0);
    xStream << m_eState;
}

// ---------------------------------------------------------------------------
// Annotation

bool Kelto_FlowGraph_Annotation::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Only the handle is kept from an annotation. The text is skipped, and so are the 9 bytes
    // behind it, two floats and one flag byte.
    if (!HasBytes(xStream, Kelto_FlowGraph_Annotation::MIN_RECORD_BYTES))
        return false;
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion > iCHUNK_VERSION)
        return false;
    xStream >> m_iHandle;
    xStream.SkipStringObject();
    if (!HasBytes(xStream, 9))
        return false;
    xStream.Skip(9);
    return true;
}

void Kelto_FlowGraph_Annotation::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iCHUNK_VERSION << m_iHandle;
    xStream.WriteChunkString(nullptr, 0);
    xStream << 0.0f << 0.0f << static_cast<u8>(0);
}

// ---------------------------------------------------------------------------
// Graph

Kelto_FlowGraph::Kelto_FlowGraph()
    : m_bPaused(false), m_uOwnerGUID(KELTO_GUID_UNREGISTERED), m_pxBlackboard(nullptr), m_pxParentFlowGraph(nullptr),
      m_pxNodeFactory(&Kelto_FlowGraph_NodeFactory::GetGlobal()), m_pxPendingPassThrough(nullptr),
      m_bPassingThrough(false), m_uPassThroughRound(0)
{
    // Gives a new graph its start and end nodes, so that it can be started before anything is
    // loaded.
    Kelto_FlowGraph::Reset();
}

Kelto_FlowGraph::~Kelto_FlowGraph()
{
    DeleteNodesAndAnnotations();
    DeleteBlackboard();
}

void Kelto_FlowGraph::DeleteNodesAndAnnotations()
{
    while (!m_xNodes.IsEmpty())
    {
        // The pointer leaves the list before the node is deleted, so the list never holds a
        // deleted node, even while a destructor runs.
        Kelto_FlowGraph_Node* pxNode = *m_xNodes.GetBack();
        m_xNodes.PopBack();
        delete pxNode;
    }
    while (!m_xAnnotations.IsEmpty())
    {
        Kelto_FlowGraph_Annotation* pxAnnotation = *m_xAnnotations.GetBack();
        m_xAnnotations.PopBack();
        delete pxAnnotation;
    }
}

void Kelto_FlowGraph::DeleteBlackboard()
{
    if (!m_pxBlackboard)
        return;
    // The blackboard is the engine's; the installed services own its lifetime.
    if (Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get())
        pxServices->DestroyBlackboard(m_pxBlackboard);
    m_pxBlackboard = nullptr;
}

// Returns the graph to two nodes, start linked to end. Blackboard, owner and pause flag stay as
// they are.
void Kelto_FlowGraph::Reset()
{
    DeleteNodesAndAnnotations();
    Kelto_FlowGraph_Node* pxStart = KELTO_NEW Kelto_FlowGraph_StartNode;
    Kelto_FlowGraph_Node* pxEnd = KELTO_NEW Kelto_FlowGraph_EndNode;
    pxStart->SetHandle(Kelto_FlowGraph_Node::START_NODE_HANDLE);
    pxEnd->SetHandle(Kelto_FlowGraph_Node::END_NODE_HANDLE);
    pxStart->SetParentFlowGraph(this);
    pxEnd->SetParentFlowGraph(this);
    m_xNodes.PushBack(pxStart);
    m_xNodes.PushBack(pxEnd);
    // Linking comes last because AddOutput looks the handle up in the parent graph, which finds
    // the end node only once it has its handle and is in the list.
    pxStart->AddOutput(pxEnd);
}

void Kelto_FlowGraph::DeactivateAll()
{
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
    {
        Kelto_FlowGraph_Node* pxNode = *it.GetData();
        if (pxNode->IsActivated())
            pxNode->SetActivated(false);
    }
}

// Begins execution from an idle or finished graph. The end node may still be active from the last
// run and is switched off first; other active nodes are reported, and Restart is the call that
// clears them.
void Kelto_FlowGraph::Start()
{
    Kelto_FlowGraph_Node* pxEnd = GetNode(Kelto_FlowGraph_Node::END_NODE_HANDLE);
    if (pxEnd && pxEnd->IsActivated())
        pxEnd->SetActivated(false);
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
    {
        const Kelto_FlowGraph_Node* pxNode = *it.GetData();
        KELTO_ASSERTF(!pxNode->IsActivated(), "Flowgraph own by GUID %d is already executing, did you mean to 'Restart'?",
                      static_cast<s32>(pxNode->GetOwnerGUID()));
    }
    m_bPaused = false;
    if (Kelto_FlowGraph_Node* pxStart = GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE))
        pxStart->SetActivated(true);
    // Enters the start node now instead of on the next frame, unless the activation already passed
    // control elsewhere.
    Update();
}

void Kelto_FlowGraph::Restart()
{
    DeactivateAll();
    m_bPaused = false;
    Start();
}

// Ends a running graph early by activating its end node, so IsFinished then answers true just as
// after a normal run.
void Kelto_FlowGraph::Stop()
{
    if (!IsRunning())
        return;
    DeactivateAll();
    if (Kelto_FlowGraph_Node* pxEnd = GetNode(Kelto_FlowGraph_Node::END_NODE_HANDLE))
        pxEnd->SetActivated(true);
    m_bPaused = false;
}

void Kelto_FlowGraph::Pause()
{
    m_bPaused = true;
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->IsActivated())
            (*it.GetData())->OnPaused(true);
}

void Kelto_FlowGraph::Resume()
{
    m_bPaused = false;
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->IsActivated())
            (*it.GetData())->OnPaused(false);
}

// Updates one node per call. If that node finishes and activates another, the new one waits for
// the next call. Returning at once also means the iterator is not used again after the node has
// run.
void Kelto_FlowGraph::Update()
{
    if (m_bPaused)
        return;
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
    {
        Kelto_FlowGraph_Node* pxNode = *it.GetData();
        if (pxNode->IsActivated())
        {
            pxNode->Update();
            return;
        }
    }
}

// A graph without an end node counts as finished, so IsRunning is false for it whatever its other
// nodes do.
bool Kelto_FlowGraph::IsFinished() const
{
    const Kelto_FlowGraph_Node* pxEnd = GetNode(Kelto_FlowGraph_Node::END_NODE_HANDLE);
    return !pxEnd || pxEnd->IsActivated();
}

// Not the opposite of IsFinished: a graph that was reset but not started is neither finished nor
// running.
bool Kelto_FlowGraph::IsRunning() const
{
    if (IsFinished())
        return false;
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->IsActivated())
            return true;
    return false;
}

// Carries control along a chain of disabled nodes until it reaches an enabled one or stops. With A
// and B disabled and C enabled, A's Finish queues B, B's Finish marks C as entering, and the loop
// ends as nothing is queued.
void Kelto_FlowGraph::PassControlThrough(Kelto_FlowGraph_Node* pxNode)
{
    // Activation inside a pass only queues the next node, so a long chain of
    // disabled nodes runs in this loop instead of nesting calls.
    if (m_bPassingThrough)
    {
        m_pxPendingPassThrough = pxNode;
        return;
    }
    m_bPassingThrough = true;
    // A new number for each pass marks the nodes it visits, with no need to clear marks from the
    // pass before.
    ++m_uPassThroughRound;
    while (pxNode)
    {
        // The node was already passed in this round. For disabled A and B linked in a ring, A
        // comes back as the third step and is switched off here; otherwise the loop would not end.
        if (pxNode->m_uPassThroughRound == m_uPassThroughRound)
        {
            KELTO_ASSERTF(false,
                          "Flowgraph owned by GUID %u: disabled node %d closes a cycle of disabled nodes; control stops "
                          "there",
                          m_uOwnerGUID, pxNode->GetHandle());
            pxNode->m_eState = NODE_STATE_INACTIVE;
            break;
        }
        pxNode->m_uPassThroughRound = m_uPassThroughRound;
        // Cleared before Finish so that a value found afterwards was queued by this very step.
        m_pxPendingPassThrough = nullptr;
        pxNode->Finish(KELTO_INVALID_HANDLE);
        pxNode = m_pxPendingPassThrough;
    }
    m_pxPendingPassThrough = nullptr;
    m_bPassingThrough = false;
}

// Offers the message to the nodes in list order, inactive ones included, and stops at the first
// that accepts it.
bool Kelto_FlowGraph::HandleMessage(const Kelto_Message* pxMessage)
{
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->HandleMessage(pxMessage))
            return true;
    return false;
}

const Kelto_FlowGraph_Node* Kelto_FlowGraph::GetNode(s32 iHandle) const
{
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->GetHandle() == iHandle)
            return *it.GetData();
    return nullptr;
}

Kelto_FlowGraph_Node* Kelto_FlowGraph::GetNode(s32 iHandle)
{
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->GetHandle() == iHandle)
            return *it.GetData();
    return nullptr;
}

void Kelto_FlowGraph::RemoveNode(s32 iHandle)
{
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
    {
        Kelto_FlowGraph_Node* pxNode = *it.GetData();
        if (pxNode->GetHandle() == iHandle)
        {
            m_xNodes.Erase(it);
            delete pxNode;
            // The search must end here, since the iterator's element has been erased.
            break;
        }
    }
    // Drops the links to the removed handle, so that no remaining node tries to pass control to
    // it.
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        (*it.GetData())->RemoveOutput(iHandle);
}

// Makes a node of the given type and returns its handle, or KELTO_INVALID_HANDLE when there is no
// factory or it creates nothing.
s32 Kelto_FlowGraph::CreateNode(u32 uTypeHash)
{
    Kelto_FlowGraph_BaseNodeFactory* pxFactory = GetNodeFactory();
    Kelto_FlowGraph_Node* pxNode = pxFactory ? pxFactory->Create(uTypeHash) : nullptr;
    if (!pxNode)
        return KELTO_INVALID_HANDLE;
    pxNode->SetParentFlowGraph(this);
    pxNode->SetHandle(s_iNextNodeHandle);
    // Passing the counter its own value moves it on by one: after handle 10 the next node gets 11.
    RaiseNodeHandleCounter(s_iNextNodeHandle);
    m_xNodes.PushBack(pxNode);
    return pxNode->GetHandle();
}

// The factory of the outermost graph serves the whole tree; one set on a nested graph is not
// consulted.
Kelto_FlowGraph_BaseNodeFactory* Kelto_FlowGraph::GetNodeFactory() const
{
    const Kelto_FlowGraph* pxGraph = this;
    while (pxGraph->m_pxParentFlowGraph)
        pxGraph = pxGraph->m_pxParentFlowGraph;
    return pxGraph->m_pxNodeFactory;
}

// Goes down through child graphs as well, so that nodes at any depth report the same owner.
void Kelto_FlowGraph::SetOwnerGUID(u32 uGUID)
{
    m_uOwnerGUID = uGUID;
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if (Kelto_FlowGraph* pxChild = (*it.GetData())->GetChildFlowGraph())
            pxChild->SetOwnerGUID(uGUID);
}

// Searches from this graph outwards, so when two blackboards share a hash the innermost wins.
// Without installed services the result is null.
Kelto_Blackboard* Kelto_FlowGraph::FindBlackboard(u32 uHashID) const
{
    Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
    if (!pxServices)
        return nullptr;
    for (const Kelto_FlowGraph* pxGraph = this; pxGraph; pxGraph = pxGraph->m_pxParentFlowGraph)
        if (pxGraph->m_pxBlackboard && pxServices->GetBlackboardHashID(pxGraph->m_pxBlackboard) == uHashID)
            return pxGraph->m_pxBlackboard;
    return nullptr;
}

bool Kelto_FlowGraph::HasLinkTo(s32 iHandle) const
{
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
        if ((*it.GetData())->HasOutput(iHandle))
            return true;
    return false;
}

bool Kelto_FlowGraph::HasOutputs(s32 iHandle) const
{
    const Kelto_FlowGraph_Node* pxNode = GetNode(iHandle);
    return pxNode && pxNode->GetNumOutputs() > 0;
}

// The outermost graph has depth 0, its direct child 1.
u32 Kelto_FlowGraph::GetNestingDepth() const
{
    u32 uDepth = 0;
    for (const Kelto_FlowGraph* pxGraph = m_pxParentFlowGraph; pxGraph; pxGraph = pxGraph->m_pxParentFlowGraph)
        ++uDepth;
    return uDepth;
}

s32 Kelto_FlowGraph::PeekNextNodeHandle()
{
    return s_iNextNodeHandle;
}

bool Kelto_FlowGraph::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!HasBytes(xStream, 9))
        return false;
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion > iCHUNK_VERSION)
        return false;
    u32 uNumNodes = 0;
    xStream >> m_bPaused >> uNumNodes;
    // From here on the old content is gone. The start and end nodes must come from the stream like
    // other nodes, and a later failure leaves only what was read so far.
    DeleteNodesAndAnnotations();
    DeleteBlackboard();
    if (!HasBytes(xStream, static_cast<u64>(uNumNodes) * Kelto_FlowGraph_Node::MIN_RECORD_BYTES))
    {
        KELTO_ASSERTF(false, "Flow graph of %u nodes cannot fit in the data left", uNumNodes);
        return false;
    }
    for (u32 u = 0; u < uNumNodes; ++u)
    {
        if (!HasBytes(xStream, 4))
            return false;
        u32 uTypeHash = 0;
        xStream >> uTypeHash;
        Kelto_FlowGraph_Node* pxNode = GetNode(CreateNode(uTypeHash));
        if (!pxNode || !pxNode->ReadFromChunkStream(xStream))
            return false;
        // The loaded handle may be above the counter. Without this, a later CreateNode could give
        // out the same handle, and the GetNode lookup above would return the earlier node instead
        // of the new one.
        RaiseNodeHandleCounter(pxNode->GetHandle());
    }
    if (!HasBytes(xStream, 4))
        return false;
    u32 uNumAnnotations = 0;
    xStream >> uNumAnnotations;
    // The extra byte is the blackboard flag, which follows the annotations even when there are
    // none.
    if (!HasBytes(xStream, static_cast<u64>(uNumAnnotations) * Kelto_FlowGraph_Annotation::MIN_RECORD_BYTES + 1))
    {
        KELTO_ASSERTF(false, "Flow graph annotations (%u) cannot fit in the data left", uNumAnnotations);
        return false;
    }
    for (u32 u = 0; u < uNumAnnotations; ++u)
    {
        Kelto_FlowGraph_Annotation* pxAnnotation = KELTO_NEW Kelto_FlowGraph_Annotation;
        if (!pxAnnotation->ReadFromChunkStream(xStream))
        {
            // The annotation is not in the list yet, so it must be deleted here.
            delete pxAnnotation;
            return false;
        }
        m_xAnnotations.PushBack(pxAnnotation);
        RaiseNodeHandleCounter(pxAnnotation->GetHandle());
    }
    if (!HasBytes(xStream, 1))
        return false;
    bool bHasBlackboard = false;
    xStream >> bHasBlackboard;
    if (bHasBlackboard)
    {
        // A new blackboard reads its record; its result does not change the graph's.
        Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
        m_pxBlackboard = pxServices ? pxServices->CreateBlackboard() : nullptr;
        if (!m_pxBlackboard)
        {
            KELTO_ASSERT(m_pxBlackboard, "Flow graph blackboard cannot be read: there is no blackboard system");
            return false;
        }
        pxServices->ReadBlackboard(m_pxBlackboard, xStream);
    }
    return true;
}

void Kelto_FlowGraph::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << iCHUNK_VERSION << m_bPaused << m_xNodes.GetSize();
    for (auto it = m_xNodes.Begin(); it.IsValid(); ++it)
    {
        const Kelto_FlowGraph_Node* pxNode = *it.GetData();
        // The type hash comes ahead of the node's own record, because the reader has to create the
        // right node before that node can read itself.
        xStream << pxNode->GetTypeHash();
        pxNode->WriteToChunkStream(xStream);
    }
    xStream << m_xAnnotations.GetSize();
    for (auto it = m_xAnnotations.Begin(); it.IsValid(); ++it)
        (*it.GetData())->WriteToChunkStream(xStream);
    Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
    // The flag promises that a blackboard record follows, so it is false as well when no services
    // are there to write one.
    const bool bHasBlackboard = m_pxBlackboard && pxServices;
    xStream << bHasBlackboard;
    if (bHasBlackboard)
        pxServices->WriteBlackboard(m_pxBlackboard, xStream);
}
