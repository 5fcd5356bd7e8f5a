/*
 * Implements the node types of a flow graph: creating them from a type hash, running them, and
 * reading and writing them as chunk data. A node acts when entered and either calls Finish at once
 * or waits for OnUpdate to do so. Branch, random and switch nodes pass Finish the handle of the
 * output they chose, while the others pass KELTO_INVALID_HANDLE. Expressions are evaluated in a
 * context built for the call, which finds blackboards through the node's parent graph. Each record
 * starts with a version and the common node part, and each reader must take its fields in the
 * order its writer puts them.
 */
#include "kelto/independent/core/nodegraph/kelto_fg_nodes.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Shared by all the node types here, so raising it changes what each of them writes and accepts.
const s32 iCHUNK_VERSION = 0;
// The fewest bytes of one stored random entry and of one switch case (a
// handle and an empty expression).
const u32 MIN_RANDOM_ENTRY_BYTES = 8;
const u32 MIN_SWITCH_CASE_BYTES = 4 + 9;

// Expressions of a node look blackboards up through its graph and the graphs that hold it.
class FGBlackboardFetcher : public Kelto_BlackboardFetcher
{
public:
    explicit FGBlackboardFetcher(const Kelto_FG_FlowGraph* pxGraph) : m_pxGraph(pxGraph) {}
    Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const override
    {
        return m_pxGraph ? m_pxGraph->FindBlackboard(uBlackboardHashID) : nullptr;
    }
    // The clone points to the same graph, which neither fetcher owns, so the graph must outlive
    // both.
    Kelto_BlackboardFetcher* Clone() const override { return KELTO_NEW FGBlackboardFetcher(m_pxGraph); }

private:
    const Kelto_FG_FlowGraph* m_pxGraph;
};

// The context one node call evaluates its expressions with.
class NodeExpressionContext : public Kelto_Any_ExpressionContext
{
public:
    // Owner and parent graph are taken from the node at construction. Building a context for each
    // call thus picks up their current values.
    explicit NodeExpressionContext(const Kelto_FG_Node& xNode) : Kelto_Any_ExpressionContext(xNode.GetOwnerGUID(), nullptr, 1)
    {
        AdoptBlackboardFetcher(KELTO_NEW FGBlackboardFetcher(xNode.GetParentFlowGraph()));
    }
};

// Evaluates into a fresh value; true only for a Bool that is true.
bool EvaluatesTrue(const Kelto_Any_Expression& xExpression, const Kelto_Any_ExpressionContext& xContext,
                   bool bNeedSuccess)
{
    Kelto_Any_Type xValue;
    // With bNeedSuccess false, a value left behind by an evaluation that reported failure still
    // counts. If Evaluate returns false but leaves a true Bool, a branch node takes its true
    // output, while a switch node treats the case as not matching.
    const bool bEvaluated = xExpression.Evaluate(xValue, &xContext);
    bool bValue = false;
    return (bEvaluated || !bNeedSuccess) && xValue.GetValue(bValue) && bValue;
}

bool ReadBool(Kelto_Chunk_Stream& rxStream)
{
    u8 uByte = 0;
    rxStream >> uByte;
    // Any non-zero byte reads as true, so a stored 2 is written back as 1.
    return uByte != 0;
}

void WriteBool(Kelto_Chunk_Stream& rxStream, bool b)
{
    rxStream << static_cast<u8>(b ? 1 : 0);
}

// The class version, then the flow-graph node common part.
bool ReadClassHeader(Kelto_Chunk_Stream& rxStream, Kelto_FG_Node& rxNode, const char* szMessage)
{
    // Starting one above the accepted version means that a read which leaves the variable
    // untouched is refused.
    s32 iVersion = iCHUNK_VERSION + 1;
    rxStream >> iVersion;
    if (iVersion > iCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "%s", szMessage);
        return false;
    }
    // The qualified name reads the common part only. A plain virtual call would reach the derived
    // reader, which calls this helper again, without end.
    return rxNode.Kelto_FG_Node::ReadFromChunkStream(rxStream);
}

void WriteClassHeader(Kelto_Chunk_Stream& rxStream, const Kelto_FG_Node& xNode)
{
    rxStream << iCHUNK_VERSION;
    // Qualified for the same reason as in ReadClassHeader: a virtual call would come back here
    // through the derived writer.
    xNode.Kelto_FG_Node::WriteToChunkStream(rxStream);
}

const char* const WRONG_VERSION = "Wrong chunk version in flow graph node";

bool CountFits(Kelto_Chunk_Stream& rxStream, u32 uCount, u32 uMinBytes, const char* szWhat)
{
    // Three random entries need 3 * 8 = 24 bytes left. The product is 64-bit because 0x20000000 *
    // 8 would wrap to 0 in 32 bits. This is a lower bound that keeps a bad count from driving a
    // huge Reserve; expressions may be longer, so reading a case can still fail later.
    const bool bFits = static_cast<u64>(uCount) * uMinBytes <= rxStream.GetBytesLeft();
    KELTO_ASSERTF(bFits, "Flow graph %s count %u does not fit the data left", szWhat, uCount);
    return bFits;
}
} // namespace

// ---------------------------------------------------------------------------
// Factory

Kelto_FG_NodeFactory::Kelto_FG_NodeFactory()
{
    const u32 auTypes[] = {KELTO_FLOWGRAPH_NODE_START,       KELTO_FLOWGRAPH_NODE_END,    KELTO_FLOWGRAPH_NODE_PAUSE,
                           KELTO_FLOWGRAPH_NODE_RANDOM,      KELTO_FLOWGRAPH_NODE_SENDMESSAGE,
                           KELTO_FLOWGRAPH_NODE_BRANCH,      KELTO_FLOWGRAPH_NODE_ASSIGN, KELTO_FLOWGRAPH_NODE_SWITCH,
                           KELTO_FLOWGRAPH_NODE_FLOWGRAPH};
    for (u32 uType : auTypes)
        RegisterNodeType(uType);
}

Kelto_NodeGraph_Node* Kelto_FG_NodeFactory::Create(u32 uTypeHash) const
{
    // The base factory is asked first, so a type it can make takes precedence over the switch
    // below. A hash that neither knows is reported and gives null, which callers have to handle.
    if (Kelto_NodeGraph_Node* pxNode = Kelto_NodeGraph_NodeFactory::Create(uTypeHash))
        return pxNode;
    switch (uTypeHash)
    {
    case KELTO_FLOWGRAPH_NODE_START: return KELTO_NEW Kelto_FG_StartNode;
    case KELTO_FLOWGRAPH_NODE_END: return KELTO_NEW Kelto_FG_EndNode;
    case KELTO_FLOWGRAPH_NODE_WAYPOINT: return KELTO_NEW Kelto_FG_WaypointNode;
    case KELTO_FLOWGRAPH_NODE_FLOWGRAPH: return KELTO_NEW Kelto_FG_FlowGraphNode;
    case KELTO_FLOWGRAPH_NODE_PAUSE: return KELTO_NEW Kelto_FG_PauseNode;
    case KELTO_FLOWGRAPH_NODE_RANDOM: return KELTO_NEW Kelto_FG_RandomNode;
    case KELTO_FLOWGRAPH_NODE_SENDMESSAGE: return KELTO_NEW Kelto_FG_SendMessageNode;
    case KELTO_FLOWGRAPH_NODE_BRANCH: return KELTO_NEW Kelto_FG_BranchNode;
    case KELTO_FLOWGRAPH_NODE_ASSIGN: return KELTO_NEW Kelto_FG_AssignNode;
    case KELTO_FLOWGRAPH_NODE_SWITCH: return KELTO_NEW Kelto_FG_SwitchNode;
    default: break;
    }
    KELTO_ASSERTF(false, "Unknown node type requested for flowgraph: %d", static_cast<s32>(uTypeHash));
    return nullptr;
}

Kelto_FG_NodeFactory& Kelto_FG_NodeFactory::GetGlobal()
{
    static Kelto_FG_NodeFactory s_xFactory;
    return s_xFactory;
}

// ---------------------------------------------------------------------------
// Start, end and waypoint

bool Kelto_FG_StartNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Start and end nodes have no data of their own; their record is the class header alone.
    return ReadClassHeader(rxStream, *this, WRONG_VERSION);
}

void Kelto_FG_StartNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
}

bool Kelto_FG_EndNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    return ReadClassHeader(rxStream, *this, WRONG_VERSION);
}

void Kelto_FG_EndNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
}

bool Kelto_FG_WaypointNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Reads the same layout as ReadClassHeader, which is why WriteClassHeader can write it; only
    // the reported message differs.
    s32 iVersion = iCHUNK_VERSION + 1;
    rxStream >> iVersion;
    KELTO_ASSERT(iVersion <= iCHUNK_VERSION, "Unexpected chunk version in guide node");
    if (iVersion > iCHUNK_VERSION)
        return false;
    return Kelto_FG_Node::ReadFromChunkStream(rxStream);
}

void Kelto_FG_WaypointNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
}

// ---------------------------------------------------------------------------
// Flow graph node

Kelto_FG_FlowGraphNode::~Kelto_FG_FlowGraphNode()
{
    // The node owns its child graph.
    delete m_pxChildFlowGraph;
}

Kelto_FG_FlowGraph* Kelto_FG_FlowGraphNode::CreateChildFlowGraph()
{
    return KELTO_NEW Kelto_FG_FlowGraph;
}

void Kelto_FG_FlowGraphNode::SetChildFlowGraph(Kelto_FG_FlowGraph* pxChild)
{
    // Without this test, setting the current child again would delete it and then keep a pointer
    // to freed memory.
    if (pxChild == m_pxChildFlowGraph)
        return;
    delete m_pxChildFlowGraph;
    m_pxChildFlowGraph = pxChild;
    if (pxChild != nullptr)
    {
        // The child gets the node's parent graph and owner as they stand at this call.
        pxChild->SetParentFlowGraph(GetParentFlowGraph());
        pxChild->SetOwnerGUID(GetOwnerGUID());
    }
}

bool Kelto_FG_FlowGraphNode::HandleMessage(const Kelto_Message* pxMessage)
{
    // The child decides whether the message counts as handled; without a child it does not.
    return m_pxChildFlowGraph != nullptr && m_pxChildFlowGraph->HandleMessage(pxMessage);
}

void Kelto_FG_FlowGraphNode::OnEnterNode()
{
    if (m_pxChildFlowGraph != nullptr)
        m_pxChildFlowGraph->Start();
}

void Kelto_FG_FlowGraphNode::OnUpdate()
{
    if (m_pxChildFlowGraph == nullptr)
        return;
    // The test follows the update, so a child that ends during this update finishes the node in
    // the same call.
    m_pxChildFlowGraph->Update();
    if (m_pxChildFlowGraph->IsFinished())
        Finish(KELTO_INVALID_HANDLE);
}

void Kelto_FG_FlowGraphNode::OnExitNode()
{
    // Also stops a child that is still running when the node is left early.
    if (m_pxChildFlowGraph != nullptr)
        m_pxChildFlowGraph->Stop();
}

bool Kelto_FG_FlowGraphNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, WRONG_VERSION))
        return false;
    // A node read again gets a new child; the old one goes.
    delete m_pxChildFlowGraph;
    m_pxChildFlowGraph = CreateChildFlowGraph();
    KELTO_ASSERT(m_pxChildFlowGraph, "Expected flow graph");
    if (m_pxChildFlowGraph == nullptr)
        return false;
    // The child is linked before its depth is taken and before it is read, since flow graph nodes
    // inside it pass their own parent on in the same way.
    m_pxChildFlowGraph->SetParentFlowGraph(GetParentFlowGraph());
    m_pxChildFlowGraph->SetOwnerGUID(GetOwnerGUID());
    // Data could nest child graphs until reading exhausts the stack.
    const u32 uDepth = m_pxChildFlowGraph->GetNestingDepth();
    KELTO_ASSERTF(uDepth <= Kelto_FG_FlowGraph::MAX_NESTING_DEPTH, "Flow graphs nested deeper than %u",
                  Kelto_FG_FlowGraph::MAX_NESTING_DEPTH);
    // A depth equal to the limit is accepted. After a refusal the new, unread child stays with the
    // node, which still frees it.
    if (uDepth > Kelto_FG_FlowGraph::MAX_NESTING_DEPTH)
        return false;
    return m_pxChildFlowGraph->ReadFromChunkStream(rxStream);
}

void Kelto_FG_FlowGraphNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    if (m_pxChildFlowGraph != nullptr)
    {
        m_pxChildFlowGraph->WriteToChunkStream(rxStream);
        return;
    }
    // Without a child the record still holds one, empty, so that it reads back.
    Kelto_FG_FlowGraph xEmpty;
    xEmpty.WriteToChunkStream(rxStream);
}

// ---------------------------------------------------------------------------
// Pause node

f32 Kelto_FG_PauseNode::GetTime() const
{
    // OnEnterNode and OnUpdate both ask here, so the start time and the current time come from the
    // same clock and can be subtracted.
    return m_bUseGameTime ? Kelto_Timers::GetGameTime() : Kelto_Timers::GetRealTime();
}

void Kelto_FG_PauseNode::OnEnterNode()
{
    // In this mode no start time is taken, and OnUpdate finishes the node at its first call
    // whatever the duration.
    if (m_bPauseGraph)
    {
        if (Kelto_FG_FlowGraph* pxGraph = GetParentFlowGraph())
            pxGraph->Pause();
        return;
    }
    m_fStartTime = GetTime();
}

void Kelto_FG_PauseNode::OnUpdate()
{
    // Entered at 10.0 with a duration of 2.5, the node finishes at the first update where the time
    // is 12.5 or more. A duration of 0 finishes at the first update.
    if (m_bPauseGraph || GetTime() - m_fStartTime >= m_fDuration)
        Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FG_PauseNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, WRONG_VERSION))
        return false;
    // The start time is part of the record although entering the node in timed mode replaces it;
    // dropping it would shift the fields that follow.
    rxStream >> m_fStartTime >> m_fDuration;
    m_bUseGameTime = ReadBool(rxStream);
    m_bPauseGraph = ReadBool(rxStream);
    return true;
}

void Kelto_FG_PauseNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    rxStream << m_fStartTime << m_fDuration;
    WriteBool(rxStream, m_bUseGameTime);
    WriteBool(rxStream, m_bPauseGraph);
}

// ---------------------------------------------------------------------------
// Random node

f32 Kelto_FG_RandomNode::GetTotalWeight() const
{
    // Gives 0 without entries. The sum is the upper end of the range OnEnterNode draws from.
    f32 fTotal = 0.0f;
    for (u32 u = 0; u < m_xEntries.GetSize(); ++u)
        fTotal += m_xEntries[u].m_fWeight;
    return fTotal;
}

bool Kelto_FG_RandomNode::AddEntry(s32 iOutputNodeHandle, f32 fWeight)
{
    // Grows by four places when full; if that fails, nothing is added.
    if (m_xEntries.IsFull() && !m_xEntries.Reserve(m_xEntries.GetCapacity() + 4))
        return false;
    return m_xEntries.PushBack({iOutputNodeHandle, fWeight});
}

// Walks the running sum of weights until it reaches the drawn number. With weights 1, 3 and 2, a
// draw of 2.5 passes the sum 1 and stops at 4, choosing entry 1; a draw of exactly 1 chooses entry
// 0. Adding in the same order as GetTotalWeight makes the last sum agree with the total. At least
// one entry is required.
u32 Kelto_FG_RandomNode::ChooseEntry(f32 fDrawn) const
{
    f32 fSum = 0.0f;
    for (u32 u = 0; u < m_xEntries.GetSize(); ++u)
    {
        fSum += m_xEntries[u].m_fWeight;
        if (fSum >= fDrawn)
            return u;
    }
    KELTO_ASSERT(false, "Kelto_FG_RandomNode::OnEnterNode - bad algorithm or data");
    // Reached when the draw lies above the sum of the weights; the last entry then stands in. With
    // no entries the subtraction would wrap.
    return m_xEntries.GetSize() - 1;
}

void Kelto_FG_RandomNode::OnEnterNode()
{
    // ChooseEntry needs an entry, so an empty node returns here without finishing.
    if (m_xEntries.IsEmpty())
        return;
    const f32 fDrawn = Kelto_Random::GetFloatInRange(0.0f, GetTotalWeight());
    Finish(m_xEntries[ChooseEntry(fDrawn)].m_iOutputNodeHandle);
}

bool Kelto_FG_RandomNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, WRONG_VERSION))
        return false;
    u32 uCount = 0;
    rxStream >> uCount;
    // Checked before the old entries are cleared, so a count that does not fit leaves them in
    // place.
    if (!CountFits(rxStream, uCount, MIN_RANDOM_ENTRY_BYTES, "random entry"))
        return false;
    m_xEntries.Clear();
    // Room for all entries is made here, so the loop does not check PushBack.
    if (!m_xEntries.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_FG_RandomEntry xEntry = {KELTO_INVALID_HANDLE, 0.0f};
        rxStream >> xEntry.m_iOutputNodeHandle >> xEntry.m_fWeight;
        m_xEntries.PushBack(xEntry);
    }
    return true;
}

void Kelto_FG_RandomNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    // The reader needs the count first, to check it against the data left before reserving.
    rxStream << m_xEntries.GetSize();
    for (u32 u = 0; u < m_xEntries.GetSize(); ++u)
        rxStream << m_xEntries[u].m_iOutputNodeHandle << m_xEntries[u].m_fWeight;
}

// ---------------------------------------------------------------------------
// Send message node

void Kelto_FG_SendMessageNode::OnEnterNode()
{
    // Installed services answer for the level's blocks; without them the block
    // is sent from the level's table directly.
    if (m_usMessageBlock != NO_MESSAGE_BLOCK)
    {
        if (Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get())
            pxServices->SendStaticMessageBlock(m_usMessageBlock, GetOwnerGUID(), 0.0f);
        else
            Kelto_StaticMessageBlockRef(m_usMessageBlock).Send(GetOwnerGUID(), 0.0f);
    }
    // Finishes in the same call whether or not there was a block to send.
    Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FG_SendMessageNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, "Wrong chunk version in send message node"))
        return false;
    rxStream >> m_usMessageBlock;
    return true;
}

void Kelto_FG_SendMessageNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    rxStream << m_usMessageBlock;
}

// ---------------------------------------------------------------------------
// Branch node

void Kelto_FG_BranchNode::OnEnterNode()
{
    const NodeExpressionContext xContext(*this);
    // The condition is tested once, on entry. Anything but a true Bool, such as a number or no
    // value at all, leads to the false output.
    Finish(EvaluatesTrue(m_xCondition, xContext, false) ? m_iTrueOutputNodeHandle : m_iFalseOutputNodeHandle);
}

bool Kelto_FG_BranchNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, WRONG_VERSION))
        return false;
    rxStream >> m_iTrueOutputNodeHandle >> m_iFalseOutputNodeHandle;
    // The handles have already been replaced when the condition fails to read, so a node that
    // returns false here is partly changed.
    return m_xCondition.ReadFromChunkStream(rxStream);
}

void Kelto_FG_BranchNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    rxStream << m_iTrueOutputNodeHandle << m_iFalseOutputNodeHandle;
    m_xCondition.WriteToChunkStream(rxStream);
}

// ---------------------------------------------------------------------------
// Assign node

void Kelto_FG_AssignNode::OnEnterNode()
{
    {
        // The expression is run for its effects; its value and its success are ignored, and the
        // node finishes either way. The inner block destroys the context and the value before
        // Finish is called.
        const NodeExpressionContext xContext(*this);
        Kelto_Any_Type xValue;
        m_xExpression.Evaluate(xValue, &xContext);
    }
    Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FG_AssignNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, WRONG_VERSION))
        return false;
    return m_xExpression.ReadFromChunkStream(rxStream);
}

void Kelto_FG_AssignNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    m_xExpression.WriteToChunkStream(rxStream);
}

// ---------------------------------------------------------------------------
// Switch node

bool Kelto_FG_SwitchNode::AddCase(s32 iOutputNodeHandle, const Kelto_Any_Expression& xExpression)
{
    // The order of adding matters: cases are tested from the first on, and with m_bHasDefault set
    // the last one added is the default.
    if (m_xCases.IsFull() && !m_xCases.Reserve(m_xCases.GetCapacity() + 4))
        return false;
    const Kelto_FG_SwitchCase xCase = {iOutputNodeHandle, xExpression};
    return m_xCases.PushBack(xCase);
}

// With four cases and a default, three are tested and the fourth is only the fallback; without a
// default all four are. The size test also keeps 0 - 1 from wrapping to a huge count.
u32 Kelto_FG_SwitchNode::GetNumTestedCases() const
{
    // With no cases at all there is no default either.
    return (m_bHasDefault && m_xCases.GetSize() > 0) ? m_xCases.GetSize() - 1 : m_xCases.GetSize();
}

bool Kelto_FG_SwitchNode::FinishWithFirstTrueCase()
{
    // One context serves all the cases of this pass. The first true case wins and later ones are
    // not evaluated, so the order of cases decides between several that hold.
    const NodeExpressionContext xContext(*this);
    const u32 uTested = GetNumTestedCases();
    for (u32 u = 0; u < uTested; ++u)
    {
        // Success is required here, so a case whose evaluation fails is passed over.
        if (EvaluatesTrue(m_xCases[u].m_xExpression, xContext, true))
        {
            Finish(m_xCases[u].m_iOutputNodeHandle);
            return true;
        }
    }
    return false;
}

void Kelto_FG_SwitchNode::OnEnterNode()
{
    if (FinishWithFirstTrueCase())
        return;
    // The default's own expression is not evaluated. With a default the node finishes on entry;
    // without one it stays active and OnUpdate tests the cases again.
    if (m_bHasDefault && m_xCases.GetSize() > 0)
        Finish(m_xCases[m_xCases.GetSize() - 1].m_iOutputNodeHandle);
}

void Kelto_FG_SwitchNode::OnUpdate()
{
    // The result can be ignored: if no case is true yet, the node simply waits for the next
    // update.
    FinishWithFirstTrueCase();
}

bool Kelto_FG_SwitchNode::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    if (!ReadClassHeader(rxStream, *this, "Wrong chunk version in switch node"))
        return false;
    u32 uCount = 0;
    rxStream >> uCount;
    // Two cases need at least 2 * 13 = 26 bytes. As in the random node, the old cases survive a
    // count that does not fit.
    if (!CountFits(rxStream, uCount, MIN_SWITCH_CASE_BYTES, "switch case"))
        return false;
    m_xCases.Clear();
    if (uCount != 0 && !m_xCases.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        // An empty case is stored first and then filled in place, so the expression read is not
        // copied afterwards. The reference is taken after PushBack and used only within this pass,
        // since adding to a vector may move its elements.
        const Kelto_FG_SwitchCase xEmpty = {KELTO_INVALID_HANDLE, Kelto_Any_Expression()};
        m_xCases.PushBack(xEmpty);
        Kelto_FG_SwitchCase& rxCase = m_xCases[m_xCases.GetSize() - 1];
        rxStream >> rxCase.m_iOutputNodeHandle;
        // On failure the cases read so far and the unfinished one remain, and m_bHasDefault keeps
        // its old value.
        if (!rxCase.m_xExpression.ReadFromChunkStream(rxStream))
            return false;
    }
    m_bHasDefault = ReadBool(rxStream);
    return true;
}

void Kelto_FG_SwitchNode::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    WriteClassHeader(rxStream, *this);
    rxStream << m_xCases.GetSize();
    for (u32 u = 0; u < m_xCases.GetSize(); ++u)
    {
        // The default case is written like the others, in last place; only the flag after the loop
        // marks it as the default.
        rxStream << m_xCases[u].m_iOutputNodeHandle;
        m_xCases[u].m_xExpression.WriteToChunkStream(rxStream);
    }
    WriteBool(rxStream, m_bHasDefault);
}
