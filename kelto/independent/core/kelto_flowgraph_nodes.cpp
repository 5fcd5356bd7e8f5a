/*
 * Runs the node types of a flow graph and creates them from type hashes, either when a stored
 * graph is read or when a node is asked for. A node does its work in OnEnterNode or OnUpdate and
 * hands control on by calling Finish; those that decide at once finish on entry, while pauses and
 * nested graphs wait across updates. Stored records share one shape: a version word, the common
 * node part, then the data of the class, so readers and writers must keep the same field order.
 * Branch, assign and switch nodes share one evaluation helper, which looks up blackboards through
 * the node's graph.
 */
#include "kelto/independent/core/kelto_flowgraph_nodes.h"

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
// One version number serves all the node classes here, so raising it changes the version word each
// of them writes. Readers refuse only higher numbers, so a new layout also needs a path for
// records marked 0.
const s32 iCHUNK_VERSION = 0;
// The fewest bytes of one stored switch case: an empty expression and a handle.
const u32 MIN_SWITCH_CASE_BYTES = 13;

// Lookups of expressions evaluated by a node go to the blackboards of its
// graph and of the graphs that hold it.
class FlowGraphBlackboardFetcher : public Kelto_BlackboardFetcher
{
public:
    // Keeps a bare pointer and does not own the graph, so the graph must outlive the fetcher and
    // its clones.
    explicit FlowGraphBlackboardFetcher(const Kelto_FlowGraph* pxGraph) : m_pxGraph(pxGraph) {}
    Kelto_Blackboard* Fetch(u32 uBlackboardHashID) const override
    {
        // A node outside any graph has no blackboards to offer, so its lookups give null.
        return m_pxGraph ? m_pxGraph->FindBlackboard(uBlackboardHashID) : nullptr;
    }
    Kelto_BlackboardFetcher* Clone() const override { return KELTO_NEW FlowGraphBlackboardFetcher(m_pxGraph); }

private:
    const Kelto_FlowGraph* m_pxGraph;
};

// Evaluates for a node; true only when the expression yields the Bool true.
bool EvaluateForNode(const Kelto_Any_Expression& xExpression, const Kelto_FlowGraph_Node& xNode)
{
    // The owner's GUID goes into the context, so the expression is evaluated on behalf of the
    // graph's owner.
    Kelto_Any_ExpressionContext xContext(xNode.GetOwnerGUID(), nullptr, 1);
    xContext.AdoptBlackboardFetcher(KELTO_NEW FlowGraphBlackboardFetcher(xNode.GetParentFlowGraph()));
    Kelto_Any_Type xValue;
    bool bResult = false;
    // The value is looked at only after a successful evaluation. A failure, a value that is not a
    // Bool and a plain false all look alike to callers: a branch treats them as false and a switch
    // moves on to its next case.
    return xExpression.Evaluate(xValue, &xContext) && xValue.GetValue(bResult) && bResult;
}

bool ReadClassVersion(Kelto_Chunk_Stream& xStream, s32& iVersion)
{
    // The length is tested before the read, so a record cut short is reported as a failure and
    // iVersion keeps the caller's value.
    if (xStream.GetBytesLeft() < 4)
        return false;
    xStream >> iVersion;
    return true;
}

// The class version and common part of the nodes that report a wrong version
// with the general message.
bool ReadGeneralNode(Kelto_Chunk_Stream& xStream, Kelto_FlowGraph_Node& xNode)
{
    s32 iVersion = 0;
    if (!ReadClassVersion(xStream, iVersion))
        return false;
    if (iVersion > iCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Wrong chunk version in flow graph node");
        return false;
    }
    // The qualified name bypasses virtual dispatch. A plain call would land in the override that
    // called this helper and recurse without end.
    return xNode.Kelto_FlowGraph_Node::ReadFromChunkStream(xStream);
}

void WriteGeneralNode(Kelto_Chunk_Stream& xStream, const Kelto_FlowGraph_Node& xNode)
{
    xStream << iCHUNK_VERSION;
    // Qualified for the same reason as in ReadGeneralNode: the overrides call this helper
    // themselves.
    xNode.Kelto_FlowGraph_Node::WriteToChunkStream(xStream);
}

// Built during static initialisation, before any graph is read.
[[maybe_unused]] Kelto_FlowGraph_NodeFactory& s_rxGlobalFactory = Kelto_FlowGraph_NodeFactory::GetGlobal();
} // namespace

// ---------------------------------------------------------------------------
// Factories

Kelto_FlowGraph_BaseNodeFactory::Kelto_FlowGraph_BaseNodeFactory()
{
    // Create below also knows the waypoint and the old child graph hash, which are not registered
    // here.
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_START);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_END);
}

Kelto_FlowGraph_BaseNodeFactory::~Kelto_FlowGraph_BaseNodeFactory() {}

Kelto_FlowGraph_Node* Kelto_FlowGraph_BaseNodeFactory::Create(u32 uTypeHash)
{
    switch (uTypeHash)
    {
    case KELTO_FLOWGRAPH_NODE_START: return KELTO_NEW Kelto_FlowGraph_StartNode;
    // Records under the old hash get the same class as KELTO_FLOWGRAPH_NODE_FLOWGRAPH does in the
    // derived factory.
    case KELTO_FLOWGRAPH_NODE_FLOWGRAPH_OLD: return KELTO_NEW Kelto_FlowGraph_FlowGraphNode;
    case KELTO_FLOWGRAPH_NODE_END: return KELTO_NEW Kelto_FlowGraph_EndNode;
    case KELTO_FLOWGRAPH_NODE_WAYPOINT: return KELTO_NEW Kelto_FlowGraph_WaypointNode;
    default: break;
    }
    KELTO_ASSERTF(false, "Unknown node type requested for flowgraph: %d", static_cast<s32>(uTypeHash));
    // Callers must be ready for null, since an unknown hash can come from data.
    return nullptr;
}

Kelto_FlowGraph_NodeFactory::Kelto_FlowGraph_NodeFactory()
{
    // The base constructor has already run, so the start and end types are registered before
    // these.
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_PAUSE);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_RANDOM);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_BRANCH);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_ASSIGN);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_SWITCH);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
}

Kelto_FlowGraph_Node* Kelto_FlowGraph_NodeFactory::Create(u32 uTypeHash)
{
    switch (uTypeHash)
    {
    case KELTO_FLOWGRAPH_NODE_FLOWGRAPH: return KELTO_NEW Kelto_FlowGraph_FlowGraphNode;
    case KELTO_FLOWGRAPH_NODE_PAUSE: return KELTO_NEW Kelto_FlowGraph_PauseNode;
    case KELTO_FLOWGRAPH_NODE_RANDOM: return KELTO_NEW Kelto_FlowGraph_RandomNode;
    case KELTO_FLOWGRAPH_NODE_SENDMESSAGE: return KELTO_NEW Kelto_FlowGraph_SendMessageNode;
    case KELTO_FLOWGRAPH_NODE_BRANCH: return KELTO_NEW Kelto_FlowGraph_BranchNode;
    case KELTO_FLOWGRAPH_NODE_ASSIGN: return KELTO_NEW Kelto_FlowGraph_AssignNode;
    case KELTO_FLOWGRAPH_NODE_SWITCH: return KELTO_NEW Kelto_FlowGraph_SwitchNode;
    // Hashes not listed above fall to the base factory, which also reports the unknown ones.
    default: return Kelto_FlowGraph_BaseNodeFactory::Create(uTypeHash);
    }
}

Kelto_FlowGraph_NodeFactory& Kelto_FlowGraph_NodeFactory::GetGlobal()
{
    // A function-local static is built on the first call, so static initialisers in other source
    // files can use the factory whatever order they run in.
    static Kelto_FlowGraph_NodeFactory s_xFactory;
    return s_xFactory;
}

// ---------------------------------------------------------------------------
// Start, end and waypoint nodes

bool Kelto_FlowGraph_StartNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadGeneralNode(xStream, *this);
}

void Kelto_FlowGraph_StartNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
}

bool Kelto_FlowGraph_EndNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadGeneralNode(xStream, *this);
}

void Kelto_FlowGraph_EndNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
}

bool Kelto_FlowGraph_WaypointNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!ReadClassVersion(xStream, iVersion))
        return false;
    KELTO_ASSERT(iVersion <= iCHUNK_VERSION, "Unexpected chunk version in guide node");
    // Tested again after the assert, so that refusing the record does not depend on what the
    // assert does.
    if (iVersion > iCHUNK_VERSION)
        return false;
    return Kelto_FlowGraph_Node::ReadFromChunkStream(xStream);
}

void Kelto_FlowGraph_WaypointNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
}

// ---------------------------------------------------------------------------
// Child flow graph node

Kelto_FlowGraph_FlowGraphNode::~Kelto_FlowGraph_FlowGraphNode()
{
    // The node owns its child graph; deleting null is harmless for a node that was never read.
    delete m_pxChildFlowGraph;
}

Kelto_FlowGraph* Kelto_FlowGraph_FlowGraphNode::CreateChildFlowGraph()
{
    return KELTO_NEW Kelto_FlowGraph;
}

void Kelto_FlowGraph_FlowGraphNode::OnEnterNode()
{
    if (m_pxChildFlowGraph)
        m_pxChildFlowGraph->Start();
}

void Kelto_FlowGraph_FlowGraphNode::OnUpdate()
{
    // A node that was never read has no graph to wait for.
    if (!m_pxChildFlowGraph)
    {
        Finish(KELTO_INVALID_HANDLE);
        return;
    }
    // Updating before testing lets this node finish in the same update in which the child reaches
    // its end.
    m_pxChildFlowGraph->Update();
    if (m_pxChildFlowGraph->IsFinished())
        Finish(KELTO_INVALID_HANDLE);
}

void Kelto_FlowGraph_FlowGraphNode::OnExitNode()
{
    // Leaving the node stops the child, so a child that has not reached its end does not stay
    // running behind an inactive node.
    if (m_pxChildFlowGraph)
        m_pxChildFlowGraph->Stop();
}

bool Kelto_FlowGraph_FlowGraphNode::HandleMessage(const Kelto_Message* pxMessage)
{
    // Without a child the message counts as not handled.
    return m_pxChildFlowGraph && m_pxChildFlowGraph->HandleMessage(pxMessage);
}

bool Kelto_FlowGraph_FlowGraphNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadGeneralNode(xStream, *this))
        return false;
    // A top-level graph has depth 0, so a child read into it gets depth 1. A holder at depth 14
    // may take a child at 15, but one at 15 may not, as 16 reaches the limit; the longest chain is
    // thus 16 graphs, the top one included. The test comes before the delete, so a refused record
    // leaves an earlier child in place.
    const u32 uDepth = m_pxParentFlowGraph ? m_pxParentFlowGraph->GetNestingDepth() + 1 : 1;
    if (uDepth >= Kelto_FlowGraph::MAX_NESTING_DEPTH)
    {
        KELTO_ASSERTF(uDepth < Kelto_FlowGraph::MAX_NESTING_DEPTH, "Flow graphs nested deeper than %u graphs",
                      Kelto_FlowGraph::MAX_NESTING_DEPTH);
        return false;
    }
    // Reading again replaces the earlier child rather than merging into it.
    delete m_pxChildFlowGraph;
    m_pxChildFlowGraph = CreateChildFlowGraph();
    KELTO_ASSERT(m_pxChildFlowGraph, "Expected flow graph");
    if (!m_pxChildFlowGraph)
        return false;
    // Parent and owner must be set before the child is read. Nested child graph nodes work out
    // their depth through this parent link; without it each would count from 0 and the depth limit
    // would never apply.
    m_pxChildFlowGraph->SetParentFlowGraph(m_pxParentFlowGraph);
    m_pxChildFlowGraph->SetOwnerGUID(GetOwnerGUID());
    return m_pxChildFlowGraph->ReadFromChunkStream(xStream);
}

void Kelto_FlowGraph_FlowGraphNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    if (m_pxChildFlowGraph)
    {
        m_pxChildFlowGraph->WriteToChunkStream(xStream);
        return;
    }
    // A node that was never read stands for the empty graph.
    Kelto_FlowGraph xEmpty;
    // The reader expects a graph after the common part, so one must be written even here or the
    // records that follow would be read from the wrong place.
    xEmpty.WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Pause node

f32 Kelto_FlowGraph_PauseNode::GetCurrentTime() const
{
    // The start time and later readings must come from the same clock, so m_bUseGameTime should
    // not change while a pause is running.
    return m_bUseGameTime ? Kelto_Timers::GetGameTime() : Kelto_Timers::GetRealTime();
}

void Kelto_FlowGraph_PauseNode::OnEnterNode()
{
    // In this mode the whole graph is paused and the duration plays no part; the node's next
    // OnUpdate finishes it.
    if (m_bPauseGraph)
    {
        if (m_pxParentFlowGraph)
            m_pxParentFlowGraph->Pause();
        return;
    }
    m_fStartTime = GetCurrentTime();
}

void Kelto_FlowGraph_PauseNode::OnUpdate()
{
    // With a start time of 12.0 and a duration of 2.5, the node waits at 14.4 and finishes at
    // 14.5. A duration of zero finishes on the first update.
    if (m_bPauseGraph || GetCurrentTime() - m_fStartTime >= m_fDuration)
        Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FlowGraph_PauseNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The 10 bytes are two floats of 4 and two flags of 1. They are counted after the common part
    // has been consumed, so the order of the two tests matters.
    if (!ReadGeneralNode(xStream, *this) || xStream.GetBytesLeft() < 10)
        return false;
    // The start time belongs to the record and stands until OnEnterNode sets it afresh.
    xStream >> m_fStartTime >> m_fDuration >> m_bUseGameTime >> m_bPauseGraph;
    return true;
}

void Kelto_FlowGraph_PauseNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    xStream << m_fStartTime << m_fDuration << m_bUseGameTime << m_bPauseGraph;
}

// ---------------------------------------------------------------------------
// Random node

f32 Kelto_FlowGraph_RandomNode::GetTotalWeight() const
{
    // Adds the weights in the same order as OnEnterNode, so both sums round alike and the running
    // sum can reach the drawn value.
    f32 fTotal = 0.0f;
    for (u32 u = 0; u < m_xWeights.GetSize(); ++u)
        fTotal += m_xWeights[u];
    return fTotal;
}

void Kelto_FlowGraph_RandomNode::OnEnterNode()
{
    // With no outputs there is nothing to draw, and the node does not finish here.
    if (GetNumOutputs() == 0)
        return;
    const f32 fTotal = GetTotalWeight();
    // Negative or broken weights draw over an empty range.
    const f32 fDrawn = Kelto_Random::GetFloatInRange(0.0f, fTotal > 0.0f ? fTotal : 0.0f);
    // The first weight whose running sum reaches the drawn value wins. With weights 1, 2, 1 the
    // total is 4; a draw of 2.5 passes the sum 1 and stops at 3, giving output 1. With no weights
    // stored the index stays 0 and the first output is taken.
    u32 uOutputIndex = 0;
    f32 fSum = 0.0f;
    for (; uOutputIndex < m_xWeights.GetSize(); ++uOutputIndex)
    {
        fSum += m_xWeights[uOutputIndex];
        if (fSum >= fDrawn)
            break;
    }
    // Weights and outputs are stored separately, so nothing but the data keeps their counts in
    // step.
    KELTO_ASSERT(uOutputIndex < GetNumOutputs(), "Kelto_FlowGraph_RandomNode::OnEnterNode - bad algorithm or data");
    Finish(GetOutput(uOutputIndex));
}

bool Kelto_FlowGraph_RandomNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadGeneralNode(xStream, *this) || xStream.GetBytesLeft() < 4)
        return false;
    u32 uCount = 0;
    xStream >> uCount;
    // Widened to 64 bits because a count of 1073741824 times 4 would wrap to 0 in 32 bits and
    // pass. Testing first also keeps a bad count from asking for a huge reservation.
    if (static_cast<u64>(uCount) * 4 > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Random node %d: %u weights cannot fit in the data left", m_iHandle, uCount);
        return false;
    }
    m_xWeights.Clear();
    if (!m_xWeights.Reserve(uCount))
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        f32 fWeight = 0.0f;
        xStream >> fWeight;
        m_xWeights.PushBack(fWeight);
    }
    return true;
}

void Kelto_FlowGraph_RandomNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    xStream << m_xWeights.GetSize();
    for (u32 u = 0; u < m_xWeights.GetSize(); ++u)
        xStream << m_xWeights[u];
}

// ---------------------------------------------------------------------------
// Send message node

void Kelto_FlowGraph_SendMessageNode::OnEnterNode()
{
    // Installed services answer for the level's blocks; without them the block
    // is sent from the level's table directly.
    Kelto_Any_ExpressionServices* pxServices = Kelto_Any_ExpressionServices::Get();
    // NO_MESSAGE_BLOCK marks a node without a block; it sends nothing and just passes control on.
    if (m_usMessageBlock != NO_MESSAGE_BLOCK && pxServices)
        pxServices->SendStaticMessageBlock(m_usMessageBlock, GetOwnerGUID(), 0.0f);
    else if (m_usMessageBlock != NO_MESSAGE_BLOCK)
        Kelto_StaticMessageBlockRef(m_usMessageBlock).Send(GetOwnerGUID(), 0.0f);
    // Comes after the send, so the message is issued before the next node is activated.
    Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FlowGraph_SendMessageNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!ReadClassVersion(xStream, iVersion))
        return false;
    if (iVersion > iCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Wrong chunk version in send message node");
        return false;
    }
    if (!Kelto_FlowGraph_Node::ReadFromChunkStream(xStream) || xStream.GetBytesLeft() < 2)
        return false;
    xStream >> m_usMessageBlock;
    return true;
}

void Kelto_FlowGraph_SendMessageNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    xStream << m_usMessageBlock;
}

// ---------------------------------------------------------------------------
// Branch and assign nodes

void Kelto_FlowGraph_BranchNode::OnEnterNode()
{
    const bool bResult = EvaluateForNode(m_xCondition, *this);
    // Output 0 is taken when the result equals the flag, output 1 otherwise. With the flag false,
    // a false result takes output 0, and so does a condition that could not be evaluated.
    const u32 uIndex = bResult == m_bTrueTakesFirstOutput ? 0 : 1;
    Finish(GetOutput(uIndex));
}

bool Kelto_FlowGraph_BranchNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadGeneralNode(xStream, *this) || xStream.GetBytesLeft() < 1)
        return false;
    xStream >> m_bTrueTakesFirstOutput;
    return m_xCondition.ReadFromChunkStream(xStream);
}

void Kelto_FlowGraph_BranchNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    xStream << m_bTrueTakesFirstOutput;
    m_xCondition.WriteToChunkStream(xStream);
}

void Kelto_FlowGraph_AssignNode::OnEnterNode()
{
    // Only the effect counts (a variable or property set); the value is dropped.
    EvaluateForNode(m_xExpression, *this);
    // Finishes whatever the evaluation gave, so a failing expression does not hold up the graph.
    Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FlowGraph_AssignNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadGeneralNode(xStream, *this) && m_xExpression.ReadFromChunkStream(xStream);
}

void Kelto_FlowGraph_AssignNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    m_xExpression.WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Switch node

Kelto_FlowGraph_SwitchNode::~Kelto_FlowGraph_SwitchNode()
{
    delete[] m_pxCases;
}

void Kelto_FlowGraph_SwitchNode::SetNumCases(u32 uCount)
{
    // The old cases go even if the count is unchanged, so callers must fill in all of them again.
    delete[] m_pxCases;
    m_pxCases = uCount ? KELTO_NEW Kelto_FlowGraph_SwitchCase[uCount] : nullptr;
    // The count is nonzero only with a valid array, which lets loops bounded by m_uNumCases skip a
    // null test.
    m_uNumCases = m_pxCases ? uCount : 0;
}

bool Kelto_FlowGraph_SwitchNode::TakeFirstTrueCase(u32 uCount)
{
    // Outputs can outnumber the stored cases, so the count is cut down to keep the loop within the
    // array.
    if (uCount > m_uNumCases)
        uCount = m_uNumCases;
    for (u32 u = 0; u < uCount; ++u)
    {
        if (EvaluateForNode(m_pxCases[u].m_xExpression, *this))
        {
            // Control follows the handle stored with the case, not the output list. Later cases
            // are not evaluated, so the order of cases decides when several are true.
            Finish(m_pxCases[u].m_iOutputHandle);
            return true;
        }
    }
    return false;
}

void Kelto_FlowGraph_SwitchNode::OnEnterNode()
{
    const u32 uNumOutputs = GetNumOutputs();
    // Requiring an output keeps the subtractions of 1 below from wrapping when there are none.
    const bool bHasDefault = m_bHasDefault && uNumOutputs > 0;
    // The last output serves as the default, so its expression is not evaluated here: with 3
    // outputs and a default, cases 0 and 1 are tried and output 2 is the fallback. Without a
    // default all 3 are tried, and if none is true the node stays active.
    if (TakeFirstTrueCase(bHasDefault ? uNumOutputs - 1 : uNumOutputs) || !bHasDefault)
        return;
    const u32 uDefault = uNumOutputs - 1;
    // The handle stored with the default's case is preferred; the output list fills in when there
    // are fewer cases than outputs.
    Finish(uDefault < m_uNumCases ? m_pxCases[uDefault].m_iOutputHandle : GetOutput(uDefault));
}

void Kelto_FlowGraph_SwitchNode::OnUpdate()
{
    // Tries the cases again on each update, so a switch that found nothing on entry waits until
    // one becomes true.
    TakeFirstTrueCase(GetNumOutputs());
}

bool Kelto_FlowGraph_SwitchNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    if (!ReadClassVersion(xStream, iVersion))
        return false;
    if (iVersion > iCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Wrong chunk version in switch node");
        return false;
    }
    if (!Kelto_FlowGraph_Node::ReadFromChunkStream(xStream) || xStream.GetBytesLeft() < 4)
        return false;
    u32 uCount = 0;
    xStream >> uCount;
    // The extra 1 is the default flag after the cases, so 3 cases need at least 3 * 13 + 1 = 40
    // bytes. This bounds the allocation; real expressions may be longer, hence the further length
    // tests below.
    if (static_cast<u64>(uCount) * MIN_SWITCH_CASE_BYTES + 1 > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Switch node %d: %u cases cannot fit in the data left", m_iHandle, uCount);
        return false;
    }
    SetNumCases(uCount);
    for (u32 u = 0; u < m_uNumCases; ++u)
    {
        // On failure the cases read so far stay in the node, so a node whose read failed is only
        // partly filled.
        if (!m_pxCases[u].m_xExpression.ReadFromChunkStream(xStream) || xStream.GetBytesLeft() < 4)
            return false;
        xStream >> m_pxCases[u].m_iOutputHandle;
    }
    if (xStream.GetBytesLeft() < 1)
        return false;
    xStream >> m_bHasDefault;
    return true;
}

void Kelto_FlowGraph_SwitchNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    WriteGeneralNode(xStream, *this);
    // The number of outputs, not of cases, sets how many records are written. Surplus cases are
    // dropped and missing ones filled up: with 3 outputs and 2 cases, the third record is an empty
    // expression with the handle of output 2. Once read back, there is one case for each output
    // written.
    const u32 uNumOutputs = GetNumOutputs();
    xStream << uNumOutputs;
    for (u32 u = 0; u < uNumOutputs; ++u)
    {
        if (u < m_uNumCases)
        {
            m_pxCases[u].m_xExpression.WriteToChunkStream(xStream);
            xStream << m_pxCases[u].m_iOutputHandle;
            continue;
        }
        Kelto_Any_Expression xEmpty;
        xEmpty.WriteToChunkStream(xStream);
        xStream << GetOutput(u);
    }
    // The flag comes after the cases, where the reader looks for it.
    xStream << m_bHasDefault;
}
