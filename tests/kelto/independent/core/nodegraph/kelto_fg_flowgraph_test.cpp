/*
 * Runs flow graphs, in which nodes hand control to one another, and checks the order of steps, the
 * reports on bad data and the stored form. Builder makes nodes and links in code, small helpers
 * build expression trees, and a graph can be written to bytes and read back as an FGWP chunk.
 * Start passes control to the first nodes and Update advances the graph. The fixture swaps in a
 * step clock, so waits have exact lengths. Node handles survive storing, which is how the tests
 * find a node in the copy that was read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/nodegraph/kelto_fg_nodes.h"
#include "kelto/independent/core/nodegraph/kelto_flowgraph_wip.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/core/expression_test_services.h"

namespace
{
typedef Kelto_Any_ExpressionElement Elem;

// Variable references, the appended blackboard data and Count all hash this name, so they meet on
// the same blackboard.
const char* const BOARD = "level";
// A tick is one nanosecond, so a pause of 0.25 s lasts exactly two frames.
const s64 FLOWGRAPH_FRAME_TICKS = 125000000; // 0.125 s, exact in binary

// Operands become children in the order given, which matters: an ASSIGN takes its target first and
// the value second.
Elem* OpFgFlowgraph(u32 uType, std::vector<Elem*> apxOperands)
{
    Elem* pxElement = CreateTreeNode(uType);
    for (Elem* p : apxOperands)
        pxElement->AddChild(p);
    return pxElement;
}

Elem* FG_FLOWGRAPH_C(const Kelto_Any_Type& xValue)
{
    // The cast is unchecked and relies on this type constant creating this class.
    auto* p = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    p->SetValue(xValue);
    return p;
}

// Stores only the hashes of blackboard and variable, so the expression can be built before any
// blackboard exists.
Elem* VarFgFlowgraph(const char* szVariable)
{
    auto* p = static_cast<Kelto_Any_ExpressionElement_BBDVar*>(CreateTreeNode(KELTO_EXPRESSION_BBDVAR));
    p->SetReference(Kelto_Any_BlackboardVar(Kelto_GetHashID(BOARD), Kelto_GetHashID(szVariable)));
    return p;
}

Kelto_Any_Expression Expr(Elem* pxRoot)
{
    Kelto_Any_Expression x;
    x.SetRoot(pxRoot);
    return x;
}

typedef Kelto_TestStepClock FakeClock;

// Graphs built in code: nodes by type, links from an output port to an input port.
class Builder
{
public:
    // Keeps only a reference; the graph must outlive the builder.
    explicit Builder(Kelto_FG_FlowGraph& rxGraph) : m_rxGraph(rxGraph) {}

    // Start and end nodes are also made known to the graph, which needs their handles to begin and
    // to finish. Returns null if the node created for uType is not a TNode.
    template <class TNode = Kelto_FG_Node> TNode* Add(u32 uType, s32* piHandle = nullptr)
    {
        const s32 iHandle = m_rxGraph.AddNode(uType);
        if (piHandle)
            *piHandle = iHandle;
        if (uType == KELTO_FLOWGRAPH_NODE_START)
            m_rxGraph.SetStartNodeHandle(iHandle);
        if (uType == KELTO_FLOWGRAPH_NODE_END)
            m_rxGraph.SetEndNodeHandle(iHandle);
        return dynamic_cast<TNode*>(m_rxGraph.GetNode(iHandle));
    }
    void Link(const Kelto_FG_Node* pxFrom, const Kelto_FG_Node* pxTo, u32 uPort = 1)
    {
        // The qualified call picks the base class's GetNode, whose result gives access to the
        // ports.
        Kelto_NodeGraph_Node* pxFromNode = m_rxGraph.Kelto_NodeGraph::GetNode(pxFrom->GetHandle());
        Kelto_NodeGraph_Port* const* ppxPort = pxFromNode->GetOutputPorts().Find(uPort);
        Kelto_NodeGraph_Port* pxPort = ppxPort ? *ppxPort : nullptr;
        // A port is made on its first link; later links with the same number join it. Two separate
        // outputs therefore need different uPort values.
        if (!pxPort)
        {
            pxPort = KELTO_NEW Kelto_NodeGraph_Port;
            pxPort->m_uPortID = uPort;
            pxFromNode->AddOutputPort(pxPort);
        }
        Kelto_NodeGraph_Link* pxLink = KELTO_NEW Kelto_NodeGraph_Link;
        pxLink->m_iLinkID = Kelto_NodeGraph::GetNextUniqueID();
        pxLink->m_iFromNodeHandle = pxFrom->GetHandle();
        pxLink->m_uFromPortID = uPort;
        pxLink->m_iToNodeHandle = pxTo->GetHandle();
        // Every link enters its target at port 1.
        pxLink->m_uToPortID = 1;
        pxPort->AddLink(pxLink);
    }

private:
    Kelto_FG_FlowGraph& m_rxGraph;
};

std::vector<u8> WriteFgFlowgraph(const Kelto_FG_FlowGraph& xGraph)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xGraph.WriteToChunkStream(s); });
}

// The written bytes are only the body, so they are wrapped in a chunk before reading. False also
// covers a callback that never ran.
bool ReadFgFlowgraph(Kelto_FG_FlowGraph& rxGraph, const std::vector<u8>& auBytes)
{
    bool bRead = false;
    Kelto_TestBytes xBytes;
    xBytes.Bytes(auBytes);
    Kelto_TestReadChunk(xBytes.AsChunk(KELTO_CHUNK_ID('F', 'G', 'W', 'P'), 1, 0),
                        [&](Kelto_Chunk_Stream& s, u32*) { bRead = rxGraph.ReadFromChunkStream(s); });
    return bRead;
}

class FGFlowGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is set before Reset, so that the timers restart on the fake time.
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Reset();
    }
    void TearDown() override
    {
        // The timers were given a pointer to m_xClock, which dies with the fixture, so it is taken
        // out first.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    // Moves time by one frame and lets the platform layer take it up. It does not update any
    // graph; the test does that itself.
    void Tick()
    {
        m_xClock.m_iNow += FLOWGRAPH_FRAME_TICKS;
        Platform_Update();
    }
    // The stored form of the graph with a blackboard "level" holding an Int
    // "count", read back into a graph of its own.
    std::unique_ptr<Kelto_FG_FlowGraph> WithBlackboard(const Kelto_FG_FlowGraph& xGraph, s32 iCount)
    {
        std::vector<u8> au = WriteFgFlowgraph(xGraph);
        // The stored graph ends with a flag that says whether a blackboard follows. Setting it to
        // 1 announces the name hash and value appended below, so this works only for a graph that
        // was written without a blackboard.
        au.back() = 1;
        Kelto_TestBytes xBytes;
        xBytes.Bytes(au).U32(Kelto_GetHashID(BOARD)).S32(iCount);
        std::unique_ptr<Kelto_FG_FlowGraph> px(KELTO_NEW Kelto_FG_FlowGraph);
        EXPECT_TRUE(ReadFgFlowgraph(*px, xBytes.Get()));
        return px;
    }
    s32 Count(const Kelto_FG_FlowGraph& xGraph)
    {
        // Stays -1 when the blackboard or the variable is not found; the counts used in the tests
        // are never negative.
        s32 iCount = -1;
        Kelto_Any_Type xValue;
        Kelto_Blackboard* pxBoard = xGraph.FindBlackboard(Kelto_GetHashID(BOARD));
        if (pxBoard && m_xServices.GetVariableValue(pxBoard, Kelto_GetHashID("count"), xValue))
            xValue.GetValue(iCount);
        return iCount;
    }

    // Current time in ticks, moved on by Tick alone.
    FakeClock m_xClock;
    // Stands in for the game services: it gives access to blackboard variables and records each
    // sent message in m_axSent as a pair of message and owner GUID.
    FakeServices m_xServices;
};
} // namespace

// Start -> Assign (count += 1) -> Pause 0.25 s -> Branch (count >= 3):
// true -> Send 7 -> End; false -> Send 8 -> back to the assign. One node
// entered per update, so the loop advances one step per frame.
TEST_F(FGFlowGraphTest, AGraphRunsInOrderAcrossFrames)
{
    Kelto_FG_FlowGraph xBuilt;
    Builder xB(xBuilt);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxAssign = xB.Add<Kelto_FG_AssignNode>(KELTO_FLOWGRAPH_NODE_ASSIGN);
    auto* pxPause = xB.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxBranch = xB.Add<Kelto_FG_BranchNode>(KELTO_FLOWGRAPH_NODE_BRANCH);
    auto* pxDone = xB.Add<Kelto_FG_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    auto* pxAgain = xB.Add<Kelto_FG_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    // The tree for count = count + 1.
    pxAssign->m_xExpression = Expr(OpFgFlowgraph(KELTO_EXPRESSION_ASSIGN, {VarFgFlowgraph("count"), OpFgFlowgraph(KELTO_EXPRESSION_ADD, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(1)})}));
    pxPause->m_fDuration = 0.25f;
    pxBranch->m_xCondition = Expr(OpFgFlowgraph(KELTO_EXPRESSION_GREATERTHANEQUALS, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(3)}));
    // The branch picks its target by these handles; both targets must also be linked as outputs
    // below, or handing over would be reported.
    pxBranch->m_iTrueOutputNodeHandle = pxDone->GetHandle();
    pxBranch->m_iFalseOutputNodeHandle = pxAgain->GetHandle();
    pxDone->m_usMessageBlock = 7;
    pxAgain->m_usMessageBlock = 8;
    xB.Link(pxStart, pxAssign);
    xB.Link(pxAssign, pxPause);
    xB.Link(pxPause, pxBranch);
    xB.Link(pxBranch, pxDone, 1);
    xB.Link(pxBranch, pxAgain, 2);
    xB.Link(pxDone, pxEnd);
    xB.Link(pxAgain, pxAssign);

    // The level's data: the stored form, read back.
    std::unique_ptr<Kelto_FG_FlowGraph> pxGraph = WithBlackboard(xBuilt, 0);
    Kelto_FG_FlowGraph& xGraph = *pxGraph;
    xGraph.SetOwnerGUID(4242);
    Kelto_TestAssertCapture xAsserts;

    xGraph.Start();
    EXPECT_TRUE(xGraph.IsRunning());
    // Which node holds control after each frame's update, and what was sent when.
    std::vector<s32> aiHolder;
    std::vector<std::pair<int, u16>> axSent;
    int iFrame = 0;
    // The cap makes a graph that never finishes fail the test instead of hanging it.
    while (!xGraph.IsFinished() && iFrame < 40)
    {
        ++iFrame;
        Tick();
        // m_axSent keeps growing, so only entries past the old size belong to this frame.
        const size_t uSentBefore = m_xServices.m_axSent.size();
        xGraph.Update();
        for (size_t u = uSentBefore; u < m_xServices.m_axSent.size(); ++u)
        {
            axSent.push_back({iFrame, m_xServices.m_axSent[u].first});
            EXPECT_EQ(4242u, m_xServices.m_axSent[u].second);
        }
        // Would stay -1 if no node held control. The expected list has no such frame: the end node
        // still counts as activated after the graph has finished.
        s32 iHolder = -1;
        for (auto xIt = xGraph.GetNodes().Begin(); xIt.IsValid(); ++xIt)
            if (static_cast<Kelto_FG_Node*>(*xIt.GetData())->IsActivated())
                iHolder = *xIt.GetKey();
        aiHolder.push_back(iHolder);
    }
    const s32 A = pxAssign->GetHandle(), P = pxPause->GetHandle(), B = pxBranch->GetHandle(),
              T = pxDone->GetHandle(), F = pxAgain->GetHandle(), E = pxEnd->GetHandle();
    // Start has already handed control to the assign. Frame 1 assigns and activates the pause,
    // frame 2 enters it, frame 3 has waited 0.125 s and frame 4 the full 0.25 s, so the branch is
    // next. With count 1 it takes F in frame 5, and frame 6 sends 8 and returns to A. The third
    // round has count 3 and ends through T.
    const std::vector<s32> aiExpected = {P, P, P, B, F, A, P, P, P, B, F, A, P, P, P, B, T, E};
    EXPECT_EQ(aiExpected, aiHolder);
    EXPECT_EQ((std::vector<std::pair<int, u16>>{{6, 8}, {12, 8}, {18, 7}}), axSent);
    EXPECT_TRUE(xGraph.IsFinished());
    EXPECT_FALSE(xGraph.IsRunning());
    EXPECT_EQ(3, Count(xGraph));
    EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();

    // A finished graph starts again from its start node.
    xGraph.Start();
    EXPECT_TRUE(xGraph.IsRunning());
}

// A saved graph resumes where it stood: node states and the pause's start time travel.
TEST_F(FGFlowGraphTest, SavedStateResumes)
{
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxPause = xB.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    pxPause->m_fDuration = 0.5f;
    xB.Link(pxStart, pxPause);
    xB.Link(pxPause, pxEnd);
    // Activates the pause but does not enter it; its waiting time starts with the first Update.
    xGraph.Start();
    Tick();
    xGraph.Update(); // the pause starts at 0.125
    const std::vector<u8> auSaved = WriteFgFlowgraph(xGraph);

    Kelto_FG_FlowGraph xLoaded;
    ASSERT_TRUE(ReadFgFlowgraph(xLoaded, auSaved));
    // Writing the copy again gives the same bytes, so reading lost none of the stored state.
    EXPECT_EQ(auSaved, WriteFgFlowgraph(xLoaded));
    EXPECT_TRUE(xLoaded.IsRunning());
    // The clock runs on between saving and loading, so the stored start time of 0.125 still fits.
    // These ticks reach 0.25, 0.375 and 0.5.
    for (int i = 0; i < 3; ++i)
    {
        Tick();
        xLoaded.Update();
    }
    EXPECT_FALSE(xLoaded.IsFinished()); // 0.5: 0.375 waited
    Tick();
    xLoaded.Update();
    EXPECT_TRUE(xLoaded.IsFinished()); // 0.625
}

TEST_F(FGFlowGraphTest, DisabledNodesArePassedWithinTheActivation)
{
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    std::vector<Kelto_FG_SendMessageNode*> apxChain;
    // A long chain: passing must not nest calls per node.
    for (int i = 0; i < 3000; ++i)
    {
        apxChain.push_back(xB.Add<Kelto_FG_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE));
        apxChain.back()->m_usMessageBlock = 1;
        apxChain.back()->SetEnabled(false);
        // The new node is already in the vector, so its predecessor is the one before the last.
        xB.Link(i == 0 ? pxStart : apxChain[apxChain.size() - 2], apxChain.back());
    }
    auto* pxLast = xB.Add<Kelto_FG_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    pxLast->m_usMessageBlock = 3;
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    xB.Link(apxChain.back(), pxLast);
    xB.Link(pxLast, pxEnd);

    xGraph.Start();
    // All 3000 disabled nodes were passed inside Start, before any Update.
    EXPECT_TRUE(pxLast->IsActivated());
    // The disabled nodes carry message 1 and must not send it; only the 3 of the last node may
    // arrive.
    EXPECT_TRUE(m_xServices.m_axSent.empty());
    xGraph.Update();
    ASSERT_EQ(1u, m_xServices.m_axSent.size());
    EXPECT_EQ(3, m_xServices.m_axSent[0].first);
    EXPECT_TRUE(xGraph.IsFinished());
}

// Data may link disabled nodes into a cycle: each is passed once, the cycle
// is reported and control ends there instead of running forever.
TEST_F(FGFlowGraphTest, ACycleOfDisabledNodesIsBrokenAndReported)
{
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxX = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxY = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxZ = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    // Not linked to anything, but needed: a graph without an end node counts as finished, and the
    // check below expects the opposite.
    xB.Add(KELTO_FLOWGRAPH_NODE_END);
    pxX->SetEnabled(false);
    pxY->SetEnabled(false);
    pxZ->SetEnabled(false);
    xB.Link(pxStart, pxX);
    xB.Link(pxX, pxY);
    xB.Link(pxY, pxZ);
    xB.Link(pxZ, pxX);
    Kelto_TestAssertCapture xAsserts;
    xGraph.SetOwnerGUID(77);
    xGraph.Start();
    EXPECT_EQ(1u, xAsserts.Count("closes a cycle of disabled nodes")) << xAsserts.Text();
    EXPECT_TRUE(xAsserts.Has("Flowgraph owned by GUID 77: disabled node"));
    // No node holds control, so the graph is not running; the end was not reached either, so it is
    // not finished. Both can be false at once.
    EXPECT_FALSE(xGraph.IsRunning());
    EXPECT_FALSE(xGraph.IsFinished());
    // Updating a graph in which no node holds control must be harmless.
    xGraph.Update();
    // Restarting passes it again, once.
    xAsserts.Clear();
    xGraph.Restart();
    EXPECT_EQ(1u, xAsserts.Count("closes a cycle of disabled nodes"));
}

TEST_F(FGFlowGraphTest, FinishReports)
{
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxA = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxB = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxLonely = xB.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    xB.Link(pxStart, pxA);
    // Port 2 makes this a second output beside the one to pxA, which is what the ambiguity report
    // needs.
    xB.Link(pxStart, pxB, 2);
    xB.Link(pxA, pxEnd);
    {
        // Two outputs and no handle: reported, the first link in iteration order is taken.
        Kelto_TestAssertCapture xAsserts;
        xGraph.Start();
        EXPECT_TRUE(xAsserts.Has("Expected only 1 output to exist, since an output node was not specified"));
        EXPECT_TRUE(pxA->IsActivated());
        EXPECT_EQ(1u, xAsserts.Count());
    }
    {
        // A handle that is no output: reported, control goes there all the same.
        Kelto_TestAssertCapture xAsserts;
        // Finish is called from outside here, with a handle that pxA has no link to.
        pxA->Finish(pxLonely->GetHandle());
        EXPECT_TRUE(xAsserts.Has("Passing control to a node which is not one of our outputs"));
        EXPECT_TRUE(pxLonely->IsActivated());
    }
    {
        // No outputs at all: three reports and no node holds control.
        Kelto_TestAssertCapture xAsserts;
        // Set only now, so that the next Update enters the pause and finishes it at once.
        pxLonely->m_fDuration = 0.0f;
        xGraph.Update();
        EXPECT_TRUE(xAsserts.Has("Node has finished, but has no outputs"));
        // -1 is the handle of an output that was not specified. With no link to fall back on it
        // stays -1, and the handover fails as well.
        EXPECT_TRUE(xAsserts.Has("Failed to find output node -1"));
        EXPECT_TRUE(xAsserts.Has("Passing control to a node which is not one of our outputs"));
        EXPECT_FALSE(xGraph.IsRunning());
        EXPECT_FALSE(xGraph.IsFinished());
        // Finish on an inactive node.
        pxLonely->Finish();
        EXPECT_TRUE(xAsserts.Has("Node is calling 'Finish' when it is not activated"));
    }
}

TEST_F(FGFlowGraphTest, StartStopPauseAndResume)
{
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxHold = xB.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxPauser = xB.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxAfter = xB.Add<Kelto_FG_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    pxHold->m_fDuration = 0.0f;
    // This node pauses the whole graph instead of waiting for a duration.
    pxPauser->m_bPauseGraph = true;
    pxAfter->m_usMessageBlock = 5;
    xB.Link(pxStart, pxHold);
    xB.Link(pxHold, pxPauser);
    xB.Link(pxPauser, pxAfter);
    xB.Link(pxAfter, pxEnd);

    xGraph.Start();
    xGraph.Update(); // duration 0: finishes in the update that enters it
    EXPECT_TRUE(pxPauser->IsActivated());
    xGraph.Update(); // pauses the graph and already hands control on
    EXPECT_TRUE(xGraph.IsPaused());
    EXPECT_TRUE(pxAfter->IsActivated());
    // pxAfter is activated but not entered while the graph is paused, so its message must not go
    // out.
    xGraph.Update();
    xGraph.Update();
    EXPECT_TRUE(m_xServices.m_axSent.empty());
    xGraph.Resume();
    // One update after Resume sends the message and reaches the end.
    xGraph.Update();
    EXPECT_EQ(1u, m_xServices.m_axSent.size());
    EXPECT_TRUE(xGraph.IsFinished());

    // Stop on a running graph finishes it; Start while running reports.
    xGraph.Restart();
    EXPECT_TRUE(xGraph.IsRunning());
    {
        Kelto_TestAssertCapture xAsserts;
        xGraph.Start();
        EXPECT_TRUE(xAsserts.Has("Flowgraph is already executing, did you mean to 'Restart'?"));
    }
    xGraph.Stop();
    EXPECT_TRUE(xGraph.IsFinished());

    // A start node linked straight to the end finishes within Start; no end node: finished, never running.
    Kelto_FG_FlowGraph xShort;
    Builder xS(xShort);
    auto* pxShortStart = xS.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxShortEnd = xS.Add(KELTO_FLOWGRAPH_NODE_END);
    xS.Link(pxShortStart, pxShortEnd);
    xShort.Start();
    EXPECT_TRUE(xShort.IsFinished());
    // Without an end node, finished is the answer even though Start was never called.
    Kelto_FG_FlowGraph xEmpty;
    EXPECT_TRUE(xEmpty.IsFinished());
    EXPECT_FALSE(xEmpty.IsRunning());
}

TEST_F(FGFlowGraphTest, RandomChoice)
{
    // Used without a graph, as ChooseEntry needs only the entries and the drawn number.
    Kelto_FG_RandomNode xNode;
    xNode.AddEntry(100, 1.0f);
    xNode.AddEntry(200, 3.0f);
    EXPECT_FLOAT_EQ(4.0f, xNode.GetTotalWeight());
    const struct
    {
        f32 fDrawn;
        u32 uEntry;
    } axCases[] = {{0.0f, 0}, {0.5f, 0}, {1.0f, 0}, {1.0001f, 1}, {4.0f, 1}};
    for (const auto& x : axCases)
        EXPECT_EQ(x.uEntry, xNode.ChooseEntry(x.fDrawn)) << x.fDrawn;
    {
        Kelto_TestAssertCapture xAsserts;
        // 5 lies above the total of 4, so no sum reaches it: this is reported and the last entry
        // is used.
        EXPECT_EQ(1u, xNode.ChooseEntry(5.0f));
        EXPECT_TRUE(xAsserts.Has("Kelto_FG_RandomNode::OnEnterNode - bad algorithm or data"));
    }
    Kelto_FG_RandomNode xZero;
    xZero.AddEntry(100, 0.0f);
    xZero.AddEntry(200, 1.0f);
    // A draw of exactly 0 already reaches the sum 0 of the first entry, so even a weight of 0 can
    // be chosen.
    EXPECT_EQ(0u, xZero.ChooseEntry(0.0f));

    // Without entries the node keeps control.
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxRandom = xB.Add<Kelto_FG_RandomNode>(KELTO_FLOWGRAPH_NODE_RANDOM);
    xB.Add(KELTO_FLOWGRAPH_NODE_END);
    xB.Link(pxStart, pxRandom);
    xGraph.Start();
    for (int i = 0; i < 5; ++i)
        xGraph.Update();
    EXPECT_TRUE(pxRandom->IsActivated());
}

TEST_F(FGFlowGraphTest, BranchAndSwitch)
{
    Kelto_FG_FlowGraph xBuilt;
    Builder xB(xBuilt);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxSwitch = xB.Add<Kelto_FG_SwitchNode>(KELTO_FLOWGRAPH_NODE_SWITCH);
    auto* pxOne = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxTwo = xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxBranch = xB.Add<Kelto_FG_BranchNode>(KELTO_FLOWGRAPH_NODE_BRANCH);
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    // No default: cases "count == 1" and "count == 2", re-tested every update.
    pxSwitch->AddCase(pxOne->GetHandle(), Expr(OpFgFlowgraph(KELTO_EXPRESSION_EQUALS, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(1)})));
    pxSwitch->AddCase(pxTwo->GetHandle(), Expr(OpFgFlowgraph(KELTO_EXPRESSION_EQUALS, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(2)})));
    // An Int 1 is not a Bool: the false output; both handles -1 take the single link.
    pxBranch->m_xCondition = Expr(FG_FLOWGRAPH_C(1));
    xB.Link(pxStart, pxSwitch);
    xB.Link(pxSwitch, pxOne, 1);
    xB.Link(pxSwitch, pxTwo, 2);
    xB.Link(pxOne, pxEnd);
    xB.Link(pxTwo, pxBranch);
    xB.Link(pxBranch, pxEnd);
    std::unique_ptr<Kelto_FG_FlowGraph> pxGraph = WithBlackboard(xBuilt, 0);
    // pxSwitch belongs to xBuilt, which never runs; the node that does is looked up in the read
    // copy by the same handle.
    Kelto_FG_SwitchNode* pxReadSwitch = dynamic_cast<Kelto_FG_SwitchNode*>(pxGraph->GetNode(pxSwitch->GetHandle()));
    ASSERT_NE(nullptr, pxReadSwitch);
    EXPECT_EQ(2u, pxReadSwitch->GetNumCases());

    pxGraph->Start();
    // Count is 0 and matches neither case. Without a default the switch keeps control through all
    // four updates.
    for (int i = 0; i < 4; ++i)
        pxGraph->Update();
    EXPECT_TRUE(pxReadSwitch->IsActivated());
    m_xServices.SetVariableValue(pxGraph->FindBlackboard(Kelto_GetHashID(BOARD)), Kelto_GetHashID("count"),
                                 Kelto_Any_Type(2));
    pxGraph->Update(); // the switch sees count 2
    EXPECT_TRUE(pxGraph->GetNode(pxTwo->GetHandle())->IsActivated());
    pxGraph->Update(); // waypoint
    pxGraph->Update(); // branch: Int, false, single link
    EXPECT_TRUE(pxGraph->IsFinished());

    // With a default: the first true case wins; with none true the last case
    // is taken without evaluating it.
    Kelto_FG_FlowGraph xDefault;
    Builder xD(xDefault);
    auto* pxDStart = xD.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxDSwitch = xD.Add<Kelto_FG_SwitchNode>(KELTO_FLOWGRAPH_NODE_SWITCH);
    auto* pxCase0 = xD.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxCase1 = xD.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxFallback = xD.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    xD.Add(KELTO_FLOWGRAPH_NODE_END);
    pxDSwitch->AddCase(pxCase0->GetHandle(), Expr(OpFgFlowgraph(KELTO_EXPRESSION_GREATERTHAN, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(0)})));
    // The same condition as case 0, so a count above 0 makes both true and shows that the first
    // one wins.
    pxDSwitch->AddCase(pxCase1->GetHandle(), Expr(OpFgFlowgraph(KELTO_EXPRESSION_GREATERTHAN, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(0)})));
    // The default's expression would set count to 99, so evaluating it by mistake would show in
    // Count.
    pxDSwitch->AddCase(pxFallback->GetHandle(), Expr(OpFgFlowgraph(KELTO_EXPRESSION_ASSIGN, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(99)})));
    pxDSwitch->m_bHasDefault = true;
    xD.Link(pxDStart, pxDSwitch);
    xD.Link(pxDSwitch, pxCase0, 1);
    xD.Link(pxDSwitch, pxCase1, 2);
    xD.Link(pxDSwitch, pxFallback, 3);
    // Each pair is the starting count and the index of the expected case: 5 makes cases 0 and 1
    // true and takes 0, while 0 makes none true and falls to case 2.
    for (const auto& xCase : {std::pair<s32, s32>{5, 0}, std::pair<s32, s32>{0, 2}})
    {
        std::unique_ptr<Kelto_FG_FlowGraph> px = WithBlackboard(xDefault, xCase.first);
        px->Start();
        px->Update();
        const s32 iTaken = xCase.second == 0 ? pxCase0->GetHandle() : pxFallback->GetHandle();
        EXPECT_TRUE(px->GetNode(iTaken)->IsActivated()) << xCase.first;
        EXPECT_EQ(xCase.first, Count(*px)) << "the default case is never evaluated";
    }
}

TEST_F(FGFlowGraphTest, ChildGraphsOwnersAndBlackboards)
{
    Kelto_FG_FlowGraph xBuilt;
    Builder xB(xBuilt);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxOuter = xB.Add<Kelto_FG_FlowGraphNode>(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    auto* pxEnd = xB.Add(KELTO_FLOWGRAPH_NODE_END);
    xB.Link(pxStart, pxOuter);
    xB.Link(pxOuter, pxEnd);
    // The child: start -> flow graph node (grandchild: start -> assign count = 10
    // -> pause 0.25 s -> end) -> end.
    Kelto_FG_FlowGraph* pxChild = KELTO_NEW Kelto_FG_FlowGraph;
    // The node keeps the pointer and not a copy: the child gets its nodes after this call, and
    // they still reach the stored form.
    pxOuter->SetChildFlowGraph(pxChild);
    Builder xC(*pxChild);
    auto* pxCStart = xC.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxInner = xC.Add<Kelto_FG_FlowGraphNode>(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    auto* pxCEnd = xC.Add(KELTO_FLOWGRAPH_NODE_END);
    xC.Link(pxCStart, pxInner);
    xC.Link(pxInner, pxCEnd);
    Kelto_FG_FlowGraph* pxGrandchild = KELTO_NEW Kelto_FG_FlowGraph;
    pxInner->SetChildFlowGraph(pxGrandchild);
    Builder xG(*pxGrandchild);
    auto* pxGStart = xG.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxGAssign = xG.Add<Kelto_FG_AssignNode>(KELTO_FLOWGRAPH_NODE_ASSIGN);
    auto* pxGPause = xG.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxGEnd = xG.Add(KELTO_FLOWGRAPH_NODE_END);
    pxGAssign->m_xExpression = Expr(OpFgFlowgraph(KELTO_EXPRESSION_ASSIGN, {VarFgFlowgraph("count"), FG_FLOWGRAPH_C(10)}));
    pxGPause->m_fDuration = 0.25f;
    xG.Link(pxGStart, pxGAssign);
    xG.Link(pxGAssign, pxGPause);
    xG.Link(pxGPause, pxGEnd);

    // Only the top graph gets a blackboard.
    std::unique_ptr<Kelto_FG_FlowGraph> pxGraph = WithBlackboard(xBuilt, 0);
    pxGraph->SetOwnerGUID(31);
    auto* pxReadOuter = dynamic_cast<Kelto_FG_FlowGraphNode*>(pxGraph->GetNode(pxOuter->GetHandle()));
    ASSERT_NE(nullptr, pxReadOuter);
    ASSERT_NE(nullptr, pxReadOuter->GetChildFlowGraph());
    auto* pxReadInner =
        dynamic_cast<Kelto_FG_FlowGraphNode*>(pxReadOuter->GetChildFlowGraph()->GetNode(pxInner->GetHandle()));
    ASSERT_NE(nullptr, pxReadInner);
    Kelto_FG_FlowGraph* pxReadGrandchild = pxReadInner->GetChildFlowGraph();
    ASSERT_NE(nullptr, pxReadGrandchild);
    // The GUID was set on the top graph after reading, and must reach graphs two levels down.
    EXPECT_EQ(31u, pxReadGrandchild->GetOwnerGUID());
    // The top graph has depth 0 and its child 1.
    EXPECT_EQ(2u, pxReadGrandchild->GetNestingDepth());
    // The grandchild has no blackboard of its own: its lookups reach the top graph's.
    EXPECT_EQ(pxGraph->GetBlackboard(), pxReadGrandchild->FindBlackboard(Kelto_GetHashID(BOARD)));

    pxGraph->Start();
    int iUpdates = 0;
    while (!pxGraph->IsFinished() && iUpdates < 20)
    {
        Tick();
        pxGraph->Update();
        ++iUpdates;
    }
    // The pause is entered at 0.25 s and is over at 0.5 s. Its end passes up through both child
    // graphs to the top end node within the same update, the fourth.
    EXPECT_TRUE(pxGraph->IsFinished());
    EXPECT_EQ(10, Count(*pxGraph));
    // Child graphs advance within their node's updates: entering the outer
    // node runs the chain down to the activated pause in one update; the
    // pause is entered in the next and waits two more frames.
    EXPECT_EQ(4, iUpdates);

    // Leaving the node early stops its child.
    pxGraph->Restart();
    // One update is enough to enter the outer node, which starts its child.
    pxGraph->Update();
    EXPECT_TRUE(pxReadOuter->GetChildFlowGraph()->IsRunning());
    pxGraph->Stop();
    EXPECT_FALSE(pxReadOuter->GetChildFlowGraph()->IsRunning());
}

TEST_F(FGFlowGraphTest, StoredFormsAndRefusals)
{
    // Every class written and read back gives the same bytes.
    Kelto_FG_FlowGraph xGraph;
    Builder xB(xGraph);
    auto* pxStart = xB.Add(KELTO_FLOWGRAPH_NODE_START);
    auto* pxRandom = xB.Add<Kelto_FG_RandomNode>(KELTO_FLOWGRAPH_NODE_RANDOM);
    auto* pxSwitch = xB.Add<Kelto_FG_SwitchNode>(KELTO_FLOWGRAPH_NODE_SWITCH);
    auto* pxBranch = xB.Add<Kelto_FG_BranchNode>(KELTO_FLOWGRAPH_NODE_BRANCH);
    auto* pxPause = xB.Add<Kelto_FG_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    auto* pxSend = xB.Add<Kelto_FG_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    auto* pxSub = xB.Add<Kelto_FG_FlowGraphNode>(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    xB.Add(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    xB.Add(KELTO_FLOWGRAPH_NODE_ASSIGN);
    xB.Add(KELTO_FLOWGRAPH_NODE_END);
    // The graph is never run. The values set here only have to survive the round trip.
    pxRandom->AddEntry(pxSwitch->GetHandle(), 2.5f);
    pxSwitch->AddCase(pxBranch->GetHandle(), Expr(FG_FLOWGRAPH_C(true)));
    pxSwitch->m_bHasDefault = true;
    pxBranch->m_xCondition = Expr(FG_FLOWGRAPH_C(false));
    pxBranch->m_iTrueOutputNodeHandle = pxPause->GetHandle();
    pxPause->m_fDuration = 3.0f;
    pxPause->m_bUseGameTime = false;
    pxSend->m_usMessageBlock = 12;
    pxSend->SetEnabled(false);
    xB.Link(pxStart, pxRandom);
    const std::vector<u8> auWritten = WriteFgFlowgraph(xGraph);
    Kelto_FG_FlowGraph xRead;
    {
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(ReadFgFlowgraph(xRead, auWritten));
        EXPECT_EQ(0u, xAsserts.Count()) << xAsserts.Text();
    }
    // Comparing bytes covers all stored fields at once, without a check for each.
    EXPECT_EQ(auWritten, WriteFgFlowgraph(xRead));
    // No child was set on pxSub, yet its read copy must have one.
    ASSERT_NE(nullptr, dynamic_cast<Kelto_FG_FlowGraphNode*>(xRead.GetNode(pxSub->GetHandle()))->GetChildFlowGraph());

    // The factory: every row, the waypoint unregistered, unknown hashes reported.
    Kelto_FG_NodeFactory& rxFactory = Kelto_FG_NodeFactory::GetGlobal();
    EXPECT_EQ(10u, rxFactory.GetRegisteredNodeTypes().GetSize());
    EXPECT_FALSE(rxFactory.GetRegisteredNodeTypes().Contains(KELTO_FLOWGRAPH_NODE_WAYPOINT));
    // The caller owns what the factory creates, hence the unique_ptr.
    std::unique_ptr<Kelto_NodeGraph_Node> pxWaypoint(rxFactory.Create(KELTO_FLOWGRAPH_NODE_WAYPOINT));
    EXPECT_NE(nullptr, dynamic_cast<Kelto_FG_WaypointNode*>(pxWaypoint.get()));
    std::unique_ptr<Kelto_NodeGraph_Node> pxPlain(rxFactory.Create(0xE6007BC3u));
    EXPECT_EQ(0xE6007BC3u, pxPlain->GetTypeHash());
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(nullptr, rxFactory.Create(0x9CD7E0C1u));
        // The report prints the hash as a signed number: 0x9CD7E0C1 is 2631393473, and minus 2^32
        // that is -1663573823.
        EXPECT_TRUE(xAsserts.Has("Unknown node type requested for flowgraph: -1663573823"));
    }

    // Class versions above 0 are refused with each class's message.
    const struct
    {
        u32 uType;
        const char* szReport;
    } axVersions[] = {
        {KELTO_FLOWGRAPH_NODE_START, "Wrong chunk version in flow graph node"},
        {KELTO_FLOWGRAPH_NODE_WAYPOINT, "Unexpected chunk version in guide node"},
        {KELTO_FLOWGRAPH_NODE_SENDMESSAGE, "Wrong chunk version in send message node"},
        {KELTO_FLOWGRAPH_NODE_SWITCH, "Wrong chunk version in switch node"},
        {KELTO_FLOWGRAPH_NODE_FLOWGRAPH, "Wrong chunk version in flow graph node"},
    };
    for (const auto& x : axVersions)
    {
        std::unique_ptr<Kelto_NodeGraph_Node> pxNode(rxFactory.Create(x.uType));
        Kelto_TestBytes xBytes;
        // Version 1 comes first, followed by 64 zero bytes, so the refusal is due to the version
        // and not to running out of data.
        xBytes.S32(1).Bytes(std::vector<u8>(64, 0));
        Kelto_TestAssertCapture xAsserts;
        // Starts true, so the check below passes only if the callback ran and the node refused the
        // data.
        bool bRead = true;
        Kelto_TestReadChunk(xBytes.AsChunk(KELTO_CHUNK_ID('N', 'O', 'D', 'E'), 1, 0),
                            [&](Kelto_Chunk_Stream& s, u32*) { bRead = pxNode->ReadFromChunkStream(s); });
        EXPECT_FALSE(bRead);
        EXPECT_TRUE(xAsserts.Has(x.szReport)) << x.szReport;
    }

    // A plain node in flow-graph data is refused.
    Kelto_FG_FlowGraph xWithPlain;
    // Adding and writing such a node works; it is reading that refuses it.
    xWithPlain.AddNode(0xE6007BC3u);
    const std::vector<u8> auPlain = WriteFgFlowgraph(xWithPlain);
    Kelto_FG_FlowGraph xRefused;
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(ReadFgFlowgraph(xRefused, auPlain));
    EXPECT_TRUE(xAsserts.Has("is not a flow-graph node"));
}

TEST_F(FGFlowGraphTest, NestingOfChildGraphsIsBounded)
{
    // Twenty graphs each inside a flow-graph node of the one before.
    Kelto_FG_FlowGraph xTop;
    Kelto_FG_FlowGraph* pxGraph = &xTop;
    for (int i = 0; i < 20; ++i)
    {
        Builder xB(*pxGraph);
        auto* pxNode = xB.Add<Kelto_FG_FlowGraphNode>(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
        Kelto_FG_FlowGraph* pxChild = KELTO_NEW Kelto_FG_FlowGraph;
        // Attached before the child has any nodes; the next round fills it, as pxGraph moves one
        // level down.
        pxNode->SetChildFlowGraph(pxChild);
        pxGraph = pxChild;
    }
    // Writing has no complaint about twenty levels. The limit of 16 applies on reading, where the
    // depth comes from the data and would otherwise set how far the reader nests.
    const std::vector<u8> auBytes = WriteFgFlowgraph(xTop);
    Kelto_FG_FlowGraph xRead;
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(ReadFgFlowgraph(xRead, auBytes));
    EXPECT_TRUE(xAsserts.Has("Flow graphs nested deeper than 16"));
}
