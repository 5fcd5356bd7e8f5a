/*
 * Builds small flow graphs, steps them and checks where control stands, what was logged and what
 * survives writing and reading. A test adds nodes through TestGraph, links them, calls Start and
 * then Update; Start puts control on a node, and a later Update enters it. Counting nodes write to
 * a log reached through one file-wide pointer, which the fixture sets and clears. Expressions work
 * on a fake blackboard named "bb" that the fixture fills. The later tests feed hand-made bytes to
 * the reader, so they depend on the exact order of the fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_flowgraph_nodes.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "expression_test_services.h"
#include "support/kelto_test_clock.h"

namespace
{
const u32 COUNTING_NODE = 0xC0DE0001u;
// Null unless a FlowGraphTest fixture is alive. Counting nodes then run without logging.
std::vector<std::string>* s_pLog = nullptr;

// Logs its entries and exits; finishes on entry unless told to wait.
class CountingNode : public Kelto_FlowGraph_Node
{
public:
    u32 GetTypeHash() const override { return COUNTING_NODE; }
    // More than one output is allowed, which the test of Finish without a handle relies on.
    u32 GetMaxOutputs() const override { return MAX_OUTPUTS; }
    // Finish is called from inside the entry, so "enter" must be logged before it: the exit
    // follows within the same graph update and gives "enter a", "exit a".
    void OnEnterNode() override
    {
        Log("enter");
        if (m_bFinishOnEnter)
            Finish(m_iFinishHandle);
    }
    void OnUpdate() override { ++m_uUpdates; }
    void OnExitNode() override { Log("exit"); }
    // The message is not looked at, so a test may pass null and still see whether the call got
    // here.
    bool HandleMessage(const Kelto_Message*) override { return m_bHandles; }
    // Adds no fields of its own: name, flags and counter are not read from the stream and have
    // their initial values on a node that has been read.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& s) override { return Kelto_FlowGraph_Node::ReadFromChunkStream(s); }

    void Log(const char* sz)
    {
        if (s_pLog)
            s_pLog->push_back(std::string(sz) + " " + m_sName);
    }

    std::string m_sName;
    bool m_bFinishOnEnter = true;
    // The invalid handle means that no output was named, so the graph has to choose one itself.
    s32 m_iFinishHandle = KELTO_INVALID_HANDLE;
    bool m_bHandles = false;
    u32 m_uUpdates = 0;
};

class TestFactory : public Kelto_FlowGraph_NodeFactory
{
public:
    // Registering puts the type in the factory's list; what makes the node is the override of
    // Create below.
    TestFactory() { RegisterNodeType(COUNTING_NODE); }
    // Handles the test type first and leaves the rest to the normal factory, so a graph can mix
    // counting nodes with the built-in ones. The caller gets a new object and owns it.
    Kelto_FlowGraph_Node* Create(u32 uType) override
    {
        if (uType == COUNTING_NODE)
            return KELTO_NEW CountingNode;
        return Kelto_FlowGraph_NodeFactory::Create(uType);
    }
};

// One factory for the whole run, made at first use. Graphs keep a bare pointer to it, so it has to
// outlive them.
TestFactory& Factory()
{
    static TestFactory s_xFactory;
    return s_xFactory;
}

class TestGraph : public Kelto_FlowGraph
{
public:
    TestGraph() { m_pxNodeFactory = &Factory(); }
    void SetBlackboard(Kelto_Blackboard* p) { m_pxBlackboard = p; }

    // The node is made under a new handle and then cast without a check, so T must be the class
    // that the factory makes for uType. Pass piHandle when the test has to find the node again,
    // for example in a copy that was read back.
    template <class T>
    T* Add(u32 uType, s32* piHandle = nullptr)
    {
        const s32 iHandle = CreateNode(uType);
        if (piHandle)
            *piHandle = iHandle;
        return static_cast<T*>(GetNode(iHandle));
    }
    CountingNode* Counting(const char* szName)
    {
        CountingNode* p = Add<CountingNode>(COUNTING_NODE);
        p->m_sName = szName;
        return p;
    }
    // Handles 0 and 1 belong to the start and end node of a new graph; tests also use the bare
    // numbers.
    Kelto_FlowGraph_Node* StartNode() { return GetNode(0); }
    Kelto_FlowGraph_Node* EndNode() { return GetNode(1); }
};

// The order of calls decides the output index: a branch takes output 0 or 1 by its condition, and
// switch and random nodes count the same way. On a node with room for one output, a new link
// replaces the old one.
void Link(Kelto_FlowGraph_Node* a, Kelto_FlowGraph_Node* b)
{
    a->AddOutput(b);
}

std::vector<u8> WriteFlowgraph(const Kelto_FlowGraph& g)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { g.WriteToChunkStream(s); });
}

// True only if the reader also used up the data to the last byte, so a field that is skipped or
// read with the wrong width fails here even when the graph itself was accepted.
bool ReadFlowgraph(Kelto_FlowGraph& g, const std::vector<u8>& au)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    return g.ReadFromChunkStream(xStream) && xStream.GetPosition() == au.size();
}

// Operands become children in the order given, which matters for an assignment: the target comes
// first, the value second. Without operands the result is a single leaf.
Kelto_Any_ExpressionElement* OpFlowgraph(u32 uType, std::vector<Kelto_Any_ExpressionElement*> apx = {})
{
    Kelto_Any_ExpressionElement* p = CreateTreeNode(uType);
    for (Kelto_Any_ExpressionElement* pxOperand : apx)
        p->AddChild(pxOperand);
    return p;
}
// The type of the argument is kept: true makes a Bool constant and 1 an Int, and a branch treats
// the two differently.
Kelto_Any_ExpressionElement* FLOWGRAPH_C(const Kelto_Any_Type& x)
{
    auto* p = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    p->SetValue(x);
    return p;
}
// Refers to the variable by the hashes of the two names. It resolves because the fixture gives its
// board the hash of "bb".
Kelto_Any_ExpressionElement* VarFlowgraph(const char* szVariable)
{
    auto* p = static_cast<Kelto_Any_ExpressionElement_BBDVar*>(CreateTreeNode(KELTO_EXPRESSION_BBDVAR));
    p->SetReference(Kelto_Any_BlackboardVar(Kelto_GetHashID("bb"), Kelto_GetHashID(szVariable)));
    return p;
}
// bb.<variable> == value
Kelto_Any_ExpressionElement* VarIs(const char* szVariable, s32 iValue)
{
    return OpFlowgraph(KELTO_EXPRESSION_EQUALS, {VarFlowgraph(szVariable), FLOWGRAPH_C(iValue)});
}

class FlowGraphTest : public ::testing::Test
{
protected:
    FlowGraphTest()
    {
        // The nodes log into this fixture's vector from here on. The board starts with count 0 and
        // mode 2, and the owner 4242 comes back in sent messages and in reports.
        s_pLog = &m_asLog;
        m_pxBoard = FakeBlackboard::From(m_xServices.CreateBlackboard());
        m_pxBoard->uHashID = Kelto_GetHashID("bb");
        m_pxBoard->sName = "bb";
        m_pxBoard->Set("count", Kelto_Any_Type(0));
        m_pxBoard->Set("mode", Kelto_Any_Type(2));
        m_xGraph.SetBlackboard(m_pxBoard->Handle());
        m_xGraph.SetOwnerGUID(4242);
    }
    // Members are destroyed after this body, the log before the graph. The pointer has to be
    // cleared first, or a node that logs while the graph goes down would write to a dead vector.
    ~FlowGraphTest() override { s_pLog = nullptr; }

    // Finds the variable without a null check, so use it for names that are on the board. -1 is
    // what remains if GetValue writes nothing.
    s32 Value(const char* szVariable)
    {
        s32 i = -1;
        m_pxBoard->Find(Kelto_GetHashID(szVariable))->GetValue(i);
        return i;
    }

    // Declared before the graph and so destroyed after it, as the graph holds a board made by
    // these services.
    FakeServices m_xServices;
    FakeBlackboard* m_pxBoard;
    TestGraph m_xGraph;
    std::vector<std::string> m_asLog;
};
} // namespace

TEST(FlowGraph, NewGraphFinishesWithinStart)
{
    Kelto_FlowGraph g;
    EXPECT_EQ(g.GetNumNodes(), 2u);
    // Handle 1 is the end node. A new graph comes with start linked to end, so Start alone runs it
    // through, without an Update.
    EXPECT_TRUE(g.HasLinkTo(1));
    EXPECT_FALSE(g.IsFinished());
    EXPECT_FALSE(g.IsRunning());
    g.Start();
    EXPECT_TRUE(g.IsFinished());
    EXPECT_FALSE(g.IsRunning());
    // Starting a finished graph runs it again.
    g.Start();
    EXPECT_TRUE(g.IsFinished());
}

TEST_F(FlowGraphTest, ControlAdvancesOneEnteredNodePerUpdate)
{
    CountingNode* a = m_xGraph.Counting("a");
    CountingNode* b = m_xGraph.Counting("b");
    // Replaces the start node's ready-made link to the end node, as that node keeps a single
    // output.
    Link(m_xGraph.StartNode(), a);
    Link(a, b);
    Link(b, m_xGraph.EndNode());
    EXPECT_FALSE(m_xGraph.HasOutputs(a->GetHandle() + 1000));
    EXPECT_EQ(m_xGraph.StartNode()->GetOutput(0), a->GetHandle()) << "the start node keeps one output";
    m_xGraph.Start();
    EXPECT_TRUE(m_xGraph.IsRunning());
    // Start has put control on a but has not entered it. The first Update enters a, which finishes
    // and hands control to b, and b waits for the second Update.
    EXPECT_TRUE(m_asLog.empty());
    m_xGraph.Update();
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter a", "exit a"}));
    EXPECT_TRUE(b->IsActivated());
    m_xGraph.Update();
    EXPECT_TRUE(m_xGraph.IsFinished());
    EXPECT_EQ(m_asLog.size(), 4u);
}

TEST_F(FlowGraphTest, ABuiltGraphRunsItsNodesInOrder)
{
    // start -> assign (count = count + 1) -> branch (count == 1)
    //   true:  send block 7 -> switch (mode == 1: w1, mode == 2: w2, default w3)
    //          -> pause 0 s -> last -> end
    //   false: send block 9 -> end
    s32 iAssign, iBranch, iSend, iOther, iSwitch, iPause;
    auto* pxAssign = m_xGraph.Add<Kelto_FlowGraph_AssignNode>(KELTO_FLOWGRAPH_NODE_ASSIGN, &iAssign);
    // Builds count = count + 1. The variable appears twice, as the target and as an operand, with
    // a node of its own for each.
    pxAssign->m_xExpression.SetRoot(
        OpFlowgraph(KELTO_EXPRESSION_ASSIGN, {VarFlowgraph("count"), OpFlowgraph(KELTO_EXPRESSION_ADD, {VarFlowgraph("count"), FLOWGRAPH_C(1)})}));
    auto* pxBranch = m_xGraph.Add<Kelto_FlowGraph_BranchNode>(KELTO_FLOWGRAPH_NODE_BRANCH, &iBranch);
    pxBranch->m_xCondition.SetRoot(VarIs("count", 1));
    auto* pxSend = m_xGraph.Add<Kelto_FlowGraph_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE, &iSend);
    pxSend->m_usMessageBlock = 7;
    auto* pxOther = m_xGraph.Add<Kelto_FlowGraph_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE, &iOther);
    pxOther->m_usMessageBlock = 9;
    auto* pxSwitch = m_xGraph.Add<Kelto_FlowGraph_SwitchNode>(KELTO_FLOWGRAPH_NODE_SWITCH, &iSwitch);
    CountingNode* w1 = m_xGraph.Counting("w1");
    CountingNode* w2 = m_xGraph.Counting("w2");
    CountingNode* w3 = m_xGraph.Counting("w3");
    auto* pxPause = m_xGraph.Add<Kelto_FlowGraph_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE, &iPause);
    pxPause->m_fDuration = 0.0f;
    CountingNode* pxLast = m_xGraph.Counting("last");

    Link(m_xGraph.StartNode(), pxAssign);
    Link(pxAssign, pxBranch);
    Link(pxBranch, pxSend);
    Link(pxBranch, pxOther);
    Link(pxSend, pxSwitch);
    Link(pxOther, m_xGraph.EndNode());
    Link(pxSwitch, w1);
    Link(pxSwitch, w2);
    Link(pxSwitch, w3);
    // With a default, the last case needs no expression: case 2 is left without one and names w3.
    // As mode is 2, case 1 wins and w2 runs.
    pxSwitch->m_bHasDefault = true;
    pxSwitch->SetNumCases(3);
    pxSwitch->GetCase(0).m_xExpression.SetRoot(VarIs("mode", 1));
    pxSwitch->GetCase(0).m_iOutputHandle = w1->GetHandle();
    pxSwitch->GetCase(1).m_xExpression.SetRoot(VarIs("mode", 2));
    pxSwitch->GetCase(1).m_iOutputHandle = w2->GetHandle();
    pxSwitch->GetCase(2).m_iOutputHandle = w3->GetHandle();
    Link(w1, pxPause);
    Link(w2, pxPause);
    Link(w3, pxPause);
    Link(pxPause, pxLast);
    Link(pxLast, m_xGraph.EndNode());

    m_xGraph.Start();
    u32 uUpdates = 0;
    // The limit turns a graph that gets stuck into a failed check instead of an endless loop.
    while (!m_xGraph.IsFinished() && uUpdates < 20)
    {
        m_xGraph.Update();
        ++uUpdates;
    }
    EXPECT_EQ(uUpdates, 7u) << "assign, branch, send, switch, w2, pause, last";
    EXPECT_EQ(Value("count"), 1);
    // Block 7 with the owner's GUID, sent once. The false branch with block 9 was not taken.
    EXPECT_EQ(m_xServices.m_axSent, (std::vector<std::pair<u16, u32>>{{7, 4242}}));
    EXPECT_EQ(m_xServices.m_fLastDelay, 0.0f);
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter w2", "exit w2", "enter last", "exit last"}));

    // A second run takes the false branch: count is 2 now.
    m_xGraph.Restart();
    // Restart leaves the blackboard alone, so the assignment raises count from 1 to 2 and the
    // condition count == 1 fails. Assign, branch and send need three updates, within the limit of
    // five.
    for (int i = 0; i < 5 && !m_xGraph.IsFinished(); ++i)
        m_xGraph.Update();
    EXPECT_TRUE(m_xGraph.IsFinished());
    EXPECT_EQ(Value("count"), 2);
    EXPECT_EQ(m_xServices.m_axSent.back(), (std::pair<u16, u32>{9, 4242}));
}

TEST_F(FlowGraphTest, DisabledNodesPassControlInTheSameCall)
{
    CountingNode* d = m_xGraph.Counting("d");
    CountingNode* e = m_xGraph.Counting("e");
    e->m_bFinishOnEnter = false;
    d->SetEnabled(false);
    Link(m_xGraph.StartNode(), d);
    Link(d, e);
    Link(e, m_xGraph.EndNode());
    // Start passes over the disabled d and puts control on e at once. The first Update enters e
    // and updates it, the second updates it again, which gives the count of 2, and d logs nothing.
    m_xGraph.Start();
    EXPECT_FALSE(d->IsActivated());
    EXPECT_TRUE(e->IsActivated());
    m_xGraph.Update();
    m_xGraph.Update();
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter e"}));
    EXPECT_EQ(e->m_uUpdates, 2u) << "entered and first updated in one graph update";
}

TEST_F(FlowGraphTest, ACycleOfDisabledNodesIsBrokenAndReported)
{
    CountingNode* d1 = m_xGraph.Counting("d1");
    CountingNode* d2 = m_xGraph.Counting("d2");
    d1->SetEnabled(false);
    d2->SetEnabled(false);
    Link(m_xGraph.StartNode(), d1);
    Link(d1, d2);
    // Closes the loop d1, d2, d1. With both nodes disabled there is no place for control to rest,
    // so Start has to notice the loop and give up. Control is then lost: the graph is not running,
    // and it has not finished either because the end node was not reached.
    Link(d2, d1);
    Kelto_TestAssertCapture xAsserts;
    m_xGraph.Start();
    EXPECT_TRUE(xAsserts.Has("closes a cycle of disabled nodes"));
    EXPECT_FALSE(m_xGraph.IsRunning());
    EXPECT_FALSE(m_xGraph.IsFinished());
    EXPECT_TRUE(m_asLog.empty());
}

TEST_F(FlowGraphTest, LongChainsOfDisabledNodesDoNotNest)
{
    Kelto_FlowGraph_Node* pxPrevious = m_xGraph.StartNode();
    // Start has to pass 5000 disabled nodes in one call. If each handed control on through a
    // nested call, the stack would grow with the length of the chain.
    for (int i = 0; i < 5000; ++i)
    {
        s32 iHandle = 0;
        Kelto_FlowGraph_Node* pxNode = m_xGraph.Add<Kelto_FlowGraph_Node>(KELTO_FLOWGRAPH_NODE_WAYPOINT, &iHandle);
        pxNode->SetEnabled(false);
        Link(pxPrevious, pxNode);
        pxPrevious = pxNode;
    }
    Link(pxPrevious, m_xGraph.EndNode());
    m_xGraph.Start();
    EXPECT_TRUE(m_xGraph.IsFinished());
}

TEST_F(FlowGraphTest, FinishReportsAndStillPassesControlWhereItCan)
{
    CountingNode* a = m_xGraph.Counting("a");
    CountingNode* b = m_xGraph.Counting("b");
    CountingNode* c = m_xGraph.Counting("c");
    b->m_bFinishOnEnter = false;
    c->m_bFinishOnEnter = false;
    // Node a has two outputs and finishes without naming one. That is reported, and control goes
    // to b, the output linked first.
    Link(m_xGraph.StartNode(), a);
    Link(a, b);
    Link(a, c);
    {
        Kelto_TestAssertCapture xAsserts;
        m_xGraph.Start();
        m_xGraph.Update();
        EXPECT_TRUE(xAsserts.Has("Expected only 1 output to exist, since an output node was not specified"));
        EXPECT_TRUE(b->IsActivated());
    }
    {
        // A node of the graph that is not an output still receives control.
        Kelto_TestAssertCapture xAsserts;
        b->Finish(a->GetHandle());
        EXPECT_TRUE(xAsserts.Has("Passing control to a node which is not one of our outputs"));
        EXPECT_TRUE(a->IsActivated());
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // The call before this block took control away from b, so finishing it again is reported
        // as a node that is not activated.
        b->Finish();
        EXPECT_TRUE(xAsserts.Has("Node is calling 'Finish' when it is not activated"));
    }
    {
        // Without outputs control ends: the graph is neither running nor finished.
        Kelto_TestAssertCapture xAsserts;
        m_xGraph.Restart();
        // Restart has put control on a. It is moved to c by hand, so that c, which has no outputs,
        // is the node that ends the run.
        a->SetActivated(false);
        c->SetActivated(true);
        c->Finish();
        EXPECT_TRUE(xAsserts.Has("Node has finished, but has no outputs"));
        EXPECT_FALSE(m_xGraph.IsRunning());
        EXPECT_FALSE(m_xGraph.IsFinished());
    }
    {
        Kelto_TestAssertCapture xAsserts;
        c->SetActivated(true);
        // A handle that belongs to no node is reported, and c still loses control.
        c->Finish(98765);
        EXPECT_TRUE(xAsserts.Has("Failed to find output node 98765"));
        EXPECT_FALSE(c->IsActivated());
    }
}

TEST_F(FlowGraphTest, OutputsKeepTheirOrderAndLimit)
{
    CountingNode* a = m_xGraph.Counting("a");
    CountingNode* b = m_xGraph.Counting("b");
    a->AddOutput(b);
    a->AddOutput(b);
    // Adding the same output a second time changes nothing.
    EXPECT_EQ(a->GetNumOutputs(), 1u);
    Kelto_FlowGraph_Node* pxWaypoint = m_xGraph.Add<Kelto_FlowGraph_Node>(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    pxWaypoint->AddOutput(a);
    pxWaypoint->AddOutput(b);
    // A waypoint has room for one output, so b takes the place of a. Asking for index 1 gives the
    // invalid handle.
    EXPECT_EQ(pxWaypoint->GetNumOutputs(), 1u);
    EXPECT_EQ(pxWaypoint->GetOutput(0), b->GetHandle());
    EXPECT_EQ(pxWaypoint->GetOutput(1), KELTO_INVALID_HANDLE);
    {
        Kelto_TestAssertCapture xAsserts;
        a->AddOutput(123456);
        EXPECT_TRUE(xAsserts.Has("123456 is not a valid node handle"));
        // The unknown handle is reported but still stored, so it counts as an output from now on.
        EXPECT_TRUE(a->HasOutput(123456));
    }
    // Removing a node removes it from every node's outputs.
    a->AddOutput(pxWaypoint);
    const s32 iB = b->GetHandle();
    // Node a holds b, 123456 and the waypoint. Taking out b moves the others down one place and
    // keeps their order, so 123456 is at index 0 and the waypoint at 1.
    m_xGraph.RemoveNode(iB);
    EXPECT_EQ(m_xGraph.GetNode(iB), nullptr);
    EXPECT_FALSE(a->HasOutput(iB));
    EXPECT_FALSE(pxWaypoint->HasOutput(iB));
    EXPECT_EQ(a->GetOutput(0), 123456);
    EXPECT_EQ(a->GetOutput(1), pxWaypoint->GetHandle());
    EXPECT_FALSE(m_xGraph.HasLinkTo(iB));
}

TEST_F(FlowGraphTest, PauseStopsUpdatesUntilResumed)
{
    CountingNode* a = m_xGraph.Counting("a");
    a->m_bFinishOnEnter = false;
    Link(m_xGraph.StartNode(), a);
    Link(a, m_xGraph.EndNode());
    m_xGraph.Start();
    // Paused while control already stands on a, before a was entered. The Update that follows must
    // do nothing, and the one after Resume enters a.
    m_xGraph.Pause();
    m_xGraph.Update();
    EXPECT_TRUE(m_asLog.empty());
    m_xGraph.Resume();
    m_xGraph.Update();
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter a"}));
    // Stop exits the waiting node and leaves the graph finished, although the end node was not
    // reached.
    m_xGraph.Stop();
    EXPECT_TRUE(m_xGraph.IsFinished());
    EXPECT_EQ(m_asLog.back(), "exit a");
    {
        Kelto_TestAssertCapture xAsserts;
        m_xGraph.Restart();
        a->SetActivated(true);
        // Starting a graph that is already running is reported and does not move control: a stays
        // activated.
        m_xGraph.Start();
        EXPECT_TRUE(xAsserts.Has("Flowgraph own by GUID 4242 is already executing, did you mean to 'Restart'?"));
        EXPECT_TRUE(a->IsActivated());
    }
}

TEST_F(FlowGraphTest, RandomNodeTakesOutputsByWeight)
{
    auto* pxRandom = m_xGraph.Add<Kelto_FlowGraph_RandomNode>(KELTO_FLOWGRAPH_NODE_RANDOM);
    CountingNode* a = m_xGraph.Counting("a");
    CountingNode* b = m_xGraph.Counting("b");
    a->m_bFinishOnEnter = false;
    b->m_bFinishOnEnter = false;
    Link(m_xGraph.StartNode(), pxRandom);
    // Gives the first log entry of a fresh run. The log is cleared after Restart so that nothing
    // logged for the node left over from the last run comes first. One Update lets the random node
    // choose, the second enters the chosen node.
    auto Run = [&]() {
        m_xGraph.Restart();
        m_asLog.clear();
        m_xGraph.Update();
        m_xGraph.Update();
        return m_asLog.empty() ? std::string() : m_asLog[0];
    };
    // No outputs: it keeps control.
    Run();
    EXPECT_TRUE(pxRandom->IsActivated());
    Link(pxRandom, a);
    Link(pxRandom, b);
    EXPECT_EQ(Run(), "enter a") << "no weights: the first output";
    pxRandom->GetWeights().Reserve(2);
    pxRandom->GetWeights().PushBack(1.0f);
    pxRandom->GetWeights().PushBack(3.0f);
    // The generator's next draw is k / 2^29 over [0, 4) for a state (2k, 0).
    Kelto_Random::SetState(1 << 30, 0);
    EXPECT_EQ(Run(), "enter a") << "a draw of exactly 1.0";
    // 128 more in the state is 64 more in k, a draw of 1 + 2^-23, the next float above 1.0. That
    // falls to b and fixes the border between the outputs from both sides.
    Kelto_Random::SetState((1 << 30) + 128, 0);
    EXPECT_EQ(Run(), "enter b") << "a draw just above 1.0";
}

TEST_F(FlowGraphTest, BranchTakesItsOutputByTheCondition)
{
    auto* pxBranch = m_xGraph.Add<Kelto_FlowGraph_BranchNode>(KELTO_FLOWGRAPH_NODE_BRANCH);
    CountingNode* t = m_xGraph.Counting("first");
    CountingNode* f = m_xGraph.Counting("second");
    t->m_bFinishOnEnter = false;
    f->m_bFinishOnEnter = false;
    Link(m_xGraph.StartNode(), pxBranch);
    Link(pxBranch, t);
    // Installs the condition, runs the graph afresh and returns the first log entry. One Update
    // evaluates the branch, the second enters the node it chose.
    auto Run = [&](Kelto_Any_ExpressionElement* pxCondition, bool bTrueTakesFirst) {
        pxBranch->m_xCondition.SetRoot(pxCondition);
        pxBranch->m_bTrueTakesFirstOutput = bTrueTakesFirst;
        m_xGraph.Restart();
        m_asLog.clear();
        m_xGraph.Update();
        m_xGraph.Update();
        return m_asLog.empty() ? std::string() : m_asLog[0];
    };
    EXPECT_EQ(Run(FLOWGRAPH_C(true), true), "enter first");
    EXPECT_EQ(Run(FLOWGRAPH_C(false), true), "enter first") << "one output takes both results";
    // From here on the branch has a second output, so the two results can be told apart.
    Link(pxBranch, f);
    EXPECT_EQ(Run(FLOWGRAPH_C(false), true), "enter second");
    EXPECT_EQ(Run(FLOWGRAPH_C(1), true), "enter second") << "an Int is not true";
    EXPECT_EQ(Run(nullptr, true), "enter second") << "an empty condition is false";
    // With the flag false the outputs change roles: a true condition takes the second, and the
    // blank expression, which does not count as true, takes the first.
    EXPECT_EQ(Run(FLOWGRAPH_C(true), false), "enter second");
    EXPECT_EQ(Run(OpFlowgraph(KELTO_EXPRESSION_BLANK), false), "enter first");
}

TEST_F(FlowGraphTest, SwitchTakesTheFirstTrueCaseOrWaits)
{
    auto* pxSwitch = m_xGraph.Add<Kelto_FlowGraph_SwitchNode>(KELTO_FLOWGRAPH_NODE_SWITCH);
    CountingNode* c0 = m_xGraph.Counting("c0");
    CountingNode* c1 = m_xGraph.Counting("c1");
    CountingNode* c2 = m_xGraph.Counting("c2");
    for (CountingNode* p : {c0, c1, c2})
        p->m_bFinishOnEnter = false;
    Link(m_xGraph.StartNode(), pxSwitch);
    Link(pxSwitch, c0);
    Link(pxSwitch, c1);
    Link(pxSwitch, c2);
    pxSwitch->SetNumCases(3);
    // The fixture has mode at 2, so neither comparison holds at first, and the third case is
    // constantly false.
    pxSwitch->GetCase(0).m_xExpression.SetRoot(VarIs("mode", 5));
    pxSwitch->GetCase(1).m_xExpression.SetRoot(VarIs("mode", 6));
    pxSwitch->GetCase(2).m_xExpression.SetRoot(FLOWGRAPH_C(false));
    // Cases name their output by handle, so each is matched here with the output of the same
    // index: c0, c1 and c2.
    for (u32 u = 0; u < 3; ++u)
        pxSwitch->GetCase(u).m_iOutputHandle = pxSwitch->GetOutput(u);

    // No default, nothing true: the cases are evaluated again at every update.
    m_xGraph.Start();
    for (int i = 0; i < 3; ++i)
        m_xGraph.Update();
    EXPECT_TRUE(pxSwitch->IsActivated());
    m_pxBoard->Set("mode", Kelto_Any_Type(6));
    m_xGraph.Update();
    // The change of mode is noticed at the next Update, and c1 has control without having been
    // entered yet.
    EXPECT_TRUE(c1->IsActivated());

    // With a default the last output takes what no case took.
    pxSwitch->m_bHasDefault = true;
    m_pxBoard->Set("mode", Kelto_Any_Type(0));
    m_xGraph.Restart();
    m_asLog.clear();
    m_xGraph.Update();
    m_xGraph.Update();
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter c2"}));

    // Two true cases: the first wins.
    pxSwitch->GetCase(1).m_xExpression.SetRoot(FLOWGRAPH_C(true));
    pxSwitch->GetCase(0).m_xExpression.SetRoot(FLOWGRAPH_C(true));
    m_xGraph.Restart();
    m_asLog.clear();
    m_xGraph.Update();
    m_xGraph.Update();
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter c0"}));
}

namespace
{
typedef Kelto_TestStepClock StepClock;
} // namespace

TEST_F(FlowGraphTest, PauseNodeWaitsOnItsClockOrPausesTheGraph)
{
    StepClock xClock;
    // The step clock goes in before Initialise, so the timers start on it and time moves only
    // through Frame. Game time is then frozen with a scale of 0, while real time goes on.
    Kelto_Timers::SetClock(&xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    Kelto_Timers::SetGameTimeScale(0.0f);
    auto Frame = [&]() {
        xClock.m_iNow += 100000000; // 0.1 s
        Platform_Update();
    };

    auto* pxPause = m_xGraph.Add<Kelto_FlowGraph_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    CountingNode* pxAfter = m_xGraph.Counting("after");
    pxAfter->m_bFinishOnEnter = false;
    Link(m_xGraph.StartNode(), pxPause);
    Link(pxPause, pxAfter);

    // Two seconds on the real clock, whatever the game time does.
    pxPause->m_bUseGameTime = false;
    pxPause->m_fDuration = 2.0f;
    m_xGraph.Start();
    // Enters the pause node, which begins its wait. The frames counted below start from this
    // moment.
    m_xGraph.Update();
    int iFrames = 0;
    while (pxPause->IsActivated() && iFrames < 100)
    {
        Frame();
        ++iFrames;
        m_xGraph.Update();
    }
    // 2.0 s at 0.1 s a frame makes 20 frames. One either way is allowed, as the times are compared
    // after rounding.
    EXPECT_GE(iFrames, 19);
    EXPECT_LE(iFrames, 21);
    EXPECT_TRUE(pxAfter->IsActivated());

    // The game clock stands still at scale 0.
    pxPause->m_bUseGameTime = true;
    m_xGraph.Restart();
    // Thirty frames are 3 s of real time, longer than the 2 s pause, so the node is still waiting
    // only because game time does not move.
    for (int i = 0; i < 30; ++i)
    {
        Frame();
        m_xGraph.Update();
    }
    EXPECT_TRUE(pxPause->IsActivated());

    // Pausing the graph: control is on the output already, entered after Resume.
    pxPause->m_bPauseGraph = true;
    m_xGraph.Restart();
    m_asLog.clear();
    // With the flag set the node does not wait for its duration: one Update enters it, passes
    // control on and pauses the graph.
    m_xGraph.Update();
    EXPECT_TRUE(m_xGraph.IsPaused());
    EXPECT_TRUE(pxAfter->IsActivated());
    m_xGraph.Update();
    EXPECT_TRUE(m_asLog.empty());
    m_xGraph.Resume();
    m_xGraph.Update();
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter after"}));

    Kelto_Timers::Shutdown();
    Kelto_Timers::SetGameTimeScale(1.0f);
    // xClock is a local object, so the timers must let go of it before the test returns. Scale and
    // state are put back as well, since other tests share the timers.
    Kelto_Timers::SetClock(nullptr);
    Kelto_Timers::Reset();
}

TEST_F(FlowGraphTest, ChildGraphRunsInsideItsNode)
{
    // A child node created through the older hash and read back with its graph.
    s32 iChild = 0;
    m_xGraph.Add<Kelto_FlowGraph_FlowGraphNode>(KELTO_FLOWGRAPH_NODE_FLOWGRAPH_OLD, &iChild);
    Link(m_xGraph.StartNode(), m_xGraph.GetNode(iChild));
    Link(m_xGraph.GetNode(iChild), m_xGraph.EndNode());
    const std::vector<u8> au = WriteFlowgraph(m_xGraph);
    TestGraph g;
    // The handle is still valid in the copy because reading keeps the handles that were written.
    // The type comes back as the current hash, not the older one used to create the node.
    ASSERT_TRUE(ReadFlowgraph(g, au));
    auto* pxNode = static_cast<Kelto_FlowGraph_FlowGraphNode*>(g.GetNode(iChild));
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetTypeHash(), KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    Kelto_FlowGraph* pxChild = pxNode->GetChildFlowGraph();
    ASSERT_NE(pxChild, nullptr);
    EXPECT_EQ(pxChild->GetParentFlowGraph(), &g);
    EXPECT_EQ(pxChild->GetNodeFactory(), &Factory()) << "children use the top-level factory";

    // start -> end inside: the child node passes control in the update that enters it.
    g.Start();
    g.Update();
    EXPECT_TRUE(g.IsFinished());

    // A waiting child: leaving the node early stops it.
    const s32 iWait = pxChild->CreateNode(COUNTING_NODE);
    auto* pxWait = static_cast<CountingNode*>(pxChild->GetNode(iWait));
    pxWait->m_bFinishOnEnter = false;
    pxWait->m_sName = "inner";
    pxWait->m_bHandles = true;
    // Replaces the child's direct link from start to end, so the run now has to pass the waiting
    // node. The 1 on the next line is the child's end node.
    pxChild->GetNode(0)->AddOutput(iWait);
    pxWait->AddOutput(1);
    // A new owner is handed down to the child graph too.
    g.SetOwnerGUID(77);
    EXPECT_EQ(pxChild->GetOwnerGUID(), 77u);
    g.Restart();
    g.Update();
    EXPECT_TRUE(pxChild->IsRunning());
    EXPECT_TRUE(g.HandleMessage(nullptr)) << "messages reach the child's nodes";
    g.Pause();
    // Pausing the outer graph does not mark the child as paused.
    EXPECT_FALSE(pxChild->IsPaused());
    // Stopping the outer graph exits its child node, which stops the child graph; the inner node
    // is exited in turn and logs it.
    g.Stop();
    EXPECT_TRUE(g.IsFinished());
    EXPECT_TRUE(pxChild->IsFinished());
    EXPECT_EQ(m_asLog, (std::vector<std::string>{"enter inner", "exit inner"}));
}

TEST_F(FlowGraphTest, GraphsRoundTripWithTheirRunState)
{
    auto* pxPause = m_xGraph.Add<Kelto_FlowGraph_PauseNode>(KELTO_FLOWGRAPH_NODE_PAUSE);
    // The fields get values that a new node is unlikely to have, so a field that is not written or
    // read shows up later. The pause node is not entered in this test, so the start time stays
    // 3.5.
    pxPause->m_fStartTime = 3.5f;
    pxPause->m_fDuration = 4.0f;
    pxPause->m_bUseGameTime = false;
    auto* pxRandom = m_xGraph.Add<Kelto_FlowGraph_RandomNode>(KELTO_FLOWGRAPH_NODE_RANDOM);
    pxRandom->GetWeights().Reserve(2);
    pxRandom->GetWeights().PushBack(0.25f);
    pxRandom->GetWeights().PushBack(0.75f);
    auto* pxSend = m_xGraph.Add<Kelto_FlowGraph_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    pxSend->m_usMessageBlock = 3;
    pxSend->SetEnabled(false);
    auto* pxBranch = m_xGraph.Add<Kelto_FlowGraph_BranchNode>(KELTO_FLOWGRAPH_NODE_BRANCH);
    pxBranch->m_bTrueTakesFirstOutput = false;
    pxBranch->m_xCondition.SetRoot(VarIs("count", 3));
    auto* pxAssign = m_xGraph.Add<Kelto_FlowGraph_AssignNode>(KELTO_FLOWGRAPH_NODE_ASSIGN);
    pxAssign->m_xExpression.SetRoot(OpFlowgraph(KELTO_EXPRESSION_ASSIGN, {VarFlowgraph("count"), FLOWGRAPH_C(5)}));
    auto* pxSwitch = m_xGraph.Add<Kelto_FlowGraph_SwitchNode>(KELTO_FLOWGRAPH_NODE_SWITCH);
    auto* pxWaypoint = m_xGraph.Add<Kelto_FlowGraph_Node>(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    auto* pxChild = m_xGraph.Add<Kelto_FlowGraph_FlowGraphNode>(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    Link(m_xGraph.StartNode(), pxPause);
    Link(pxPause, pxRandom);
    Link(pxRandom, pxSend);
    Link(pxRandom, pxBranch);
    Link(pxSend, pxBranch);
    Link(pxBranch, pxAssign);
    Link(pxBranch, pxSwitch);
    Link(pxAssign, pxSwitch);
    Link(pxSwitch, pxWaypoint);
    Link(pxSwitch, pxChild);
    pxSwitch->SetNumCases(2);
    pxSwitch->GetCase(0).m_xExpression.SetRoot(FLOWGRAPH_C(true));
    pxSwitch->GetCase(0).m_iOutputHandle = pxWaypoint->GetHandle();
    pxSwitch->GetCase(1).m_iOutputHandle = pxChild->GetHandle();
    pxSwitch->m_bHasDefault = true;
    Link(pxWaypoint, m_xGraph.EndNode());
    Link(pxChild, m_xGraph.EndNode());
    // Start puts control on the pause node and Pause holds it there. Both facts belong to the run
    // state that has to survive.
    m_xGraph.Start();
    m_xGraph.Pause();
    // Set before writing, so the value read back must be 12, not the 0 from the fixture.
    m_pxBoard->Set("count", Kelto_Any_Type(12));

    const std::vector<u8> auFirst = WriteFlowgraph(m_xGraph);
    TestGraph g;
    ASSERT_TRUE(ReadFlowgraph(g, auFirst));
    // A node inside the child graph, then through the chunk once more.
    Kelto_FlowGraph* pxReadChild = g.GetNode(pxChild->GetHandle())->GetChildFlowGraph();
    ASSERT_NE(pxReadChild, nullptr);
    // Makes the child differ from a new graph: start, end and this waypoint are the three nodes
    // counted at the end.
    pxReadChild->GetNode(0)->AddOutput(pxReadChild->CreateNode(KELTO_FLOWGRAPH_NODE_WAYPOINT));
    const std::vector<u8> auSecond = WriteFlowgraph(g);
    TestGraph h;
    ASSERT_TRUE(ReadFlowgraph(h, auSecond));
    // Comparing bytes covers every field that is written, also those without a check of their own
    // below.
    EXPECT_EQ(WriteFlowgraph(h), auSecond);

    EXPECT_TRUE(h.IsPaused());
    EXPECT_EQ(h.GetNumNodes(), m_xGraph.GetNumNodes());
    auto* pxReadPause = static_cast<Kelto_FlowGraph_PauseNode*>(h.GetNode(pxPause->GetHandle()));
    EXPECT_TRUE(pxReadPause->IsActivated()) << "control stands where it was";
    EXPECT_EQ(pxReadPause->m_fStartTime, 3.5f);
    EXPECT_FALSE(pxReadPause->m_bUseGameTime);
    EXPECT_FALSE(h.GetNode(pxSend->GetHandle())->IsEnabled());
    EXPECT_EQ(h.GetNode(pxChild->GetHandle())->GetChildFlowGraph()->GetNumNodes(), 3u);
    ASSERT_NE(h.GetBlackboard(), nullptr);
    EXPECT_EQ(h.FindBlackboard(Kelto_GetHashID("bb")), h.GetBlackboard());
    s32 iCount = 0;
    FakeBlackboard::From(h.GetBlackboard())->Find(Kelto_GetHashID("count"))->GetValue(iCount);
    EXPECT_EQ(iCount, 12);

    // Reading a graph without a blackboard drops the one held.
    Kelto_FlowGraph xPlain;
    // Reads over a graph that already has nodes and a board. Both are replaced: the two nodes left
    // are the plain graph's start and end.
    ASSERT_TRUE(ReadFlowgraph(h, WriteFlowgraph(xPlain)));
    EXPECT_EQ(h.GetBlackboard(), nullptr);
    EXPECT_EQ(h.GetNumNodes(), 2u);
}

namespace
{
// A node record: type, class version, common part; the class fields follow.
Kelto_TestBytes& NodeRecord(Kelto_TestBytes& b, u32 uType, s32 iHandle, std::vector<s32> aiOutputs, u32 uState = 0,
                            s32 iClassVersion = 0)
{
    // The order and width of these calls are the format: a field moved or resized shifts whatever
    // comes after it. The state closes the common part, and the builder is returned so that a
    // caller can append the class fields.
    b.U32(uType).S32(iClassVersion).S32(0).S32(iHandle).U32(static_cast<u32>(aiOutputs.size()));
    for (s32 i : aiOutputs)
        b.S32(i);
    b.F32(0).F32(0).U8(1).U8(0).String("authoring text").U32(uState);
    return b;
}
// The caller must add as many node records as it announces here, then the annotation count with
// its annotations and the byte that says whether a blackboard follows.
Kelto_TestBytes GraphHeader(u32 uNodes)
{
    Kelto_TestBytes b;
    b.S32(0).U8(0).U32(uNodes);
    return b;
}
} // namespace

TEST_F(FlowGraphTest, ReadingKeepsOutputsHandlesAndStates)
{
    // Seventeen outputs, one more than a random node holds. The last is reported and dropped, but
    // its bytes must still be consumed, or the records after it would be read from the wrong
    // place.
    std::vector<s32> aiOutputs;
    for (s32 i = 0; i < 17; ++i)
        aiOutputs.push_back(100 + i);
    Kelto_TestBytes b = GraphHeader(4);
    NodeRecord(b, KELTO_FLOWGRAPH_NODE_START, 0, {57});
    NodeRecord(b, KELTO_FLOWGRAPH_NODE_WAYPOINT, 57, {1}, NODE_STATE_IDLE);
    NodeRecord(b, KELTO_FLOWGRAPH_NODE_RANDOM, 58, aiOutputs).U32(0);
    NodeRecord(b, KELTO_FLOWGRAPH_NODE_END, 1, {});
    // One annotation with handle 900, higher than the node handles, so the next free handle has to
    // be at least 901.
    b.U32(1).S32(0).S32(900).String("note").F32(0).F32(0).U8(0);
    b.U8(0);
    Kelto_TestAssertCapture xAsserts;
    TestGraph g;
    ASSERT_TRUE(ReadFlowgraph(g, b.Get()));
    EXPECT_EQ(g.GetNode(58)->GetNumOutputs(), 16u);
    EXPECT_TRUE(xAsserts.Has("Array size has reached capacity"));
    EXPECT_GE(Kelto_FlowGraph::PeekNextNodeHandle(), 901) << "annotation handles count as well";
    EXPECT_EQ(g.GetNumAnnotations(), 1u);
    // A node read idle stays activated and is never updated.
    EXPECT_TRUE(g.GetNode(57)->IsActivated());
    g.Update();
    g.Update();
    EXPECT_TRUE(g.GetNode(57)->IsActivated());
    EXPECT_FALSE(g.IsFinished());

    // A graph without an end node counts as finished.
    Kelto_TestBytes xNoEnd = GraphHeader(1);
    NodeRecord(xNoEnd, KELTO_FLOWGRAPH_NODE_START, 0, {});
    xNoEnd.U32(0).U8(0);
    ASSERT_TRUE(ReadFlowgraph(g, xNoEnd.Get()));
    EXPECT_TRUE(g.IsFinished());
    EXPECT_FALSE(g.IsRunning());
    // The counter for handles is shared by the graphs and does not go back when a graph with low
    // handles is read.
    const s32 iNext = g.CreateNode(KELTO_FLOWGRAPH_NODE_WAYPOINT);
    EXPECT_GE(iNext, 901);
}

TEST_F(FlowGraphTest, MalformedGraphsAreRefusedWithTheirReports)
{
    struct MalformedCase
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        const char* szReport;
    };
    std::vector<MalformedCase> axCases;
    {
        Kelto_TestBytes b = GraphHeader(1);
        // Read as a signed number, 0xDEADBEEF is -559038737, the form used in the report. The
        // zeros after it leave enough data for the type to be the reason for the refusal.
        b.U32(0xDEADBEEF).Raw(std::vector<u8>(40, 0).data(), 40);
        axCases.push_back({"unknown node type", b, "Unknown node type requested for flowgraph: -559038737"});
    }
    // Announces a million nodes with nothing behind them; the count is compared with the data
    // left.
    axCases.push_back({"node count beyond the data", GraphHeader(1000000), "Flow graph of 1000000 nodes cannot fit"});
    {
        Kelto_TestBytes b = GraphHeader(1);
        b.U32(KELTO_FLOWGRAPH_NODE_START).S32(0).S32(0).S32(0).S32(-5).Raw(std::vector<u8>(30, 0).data(), 30);
        axCases.push_back({"negative output count", b, "-5 outputs cannot fit"});
    }
    {
        Kelto_TestBytes b = GraphHeader(1);
        NodeRecord(b, KELTO_FLOWGRAPH_NODE_WAYPOINT, 20, {}, 9);
        b.U32(0).U8(0);
        axCases.push_back({"unknown node state", b, "has an unknown state (9)"});
    }
    struct VersionCase
    {
        u32 uType;
        const char* szReport;
    };
    for (const VersionCase& x : {VersionCase{KELTO_FLOWGRAPH_NODE_START, "Wrong chunk version in flow graph node"},
                                 VersionCase{KELTO_FLOWGRAPH_NODE_WAYPOINT, "Unexpected chunk version in guide node"},
                                 VersionCase{KELTO_FLOWGRAPH_NODE_SENDMESSAGE, "Wrong chunk version in send message node"},
                                 VersionCase{KELTO_FLOWGRAPH_NODE_SWITCH, "Wrong chunk version in switch node"},
                                 VersionCase{KELTO_FLOWGRAPH_NODE_PAUSE, "Wrong chunk version in flow graph node"}})
    {
        Kelto_TestBytes b = GraphHeader(1);
        // The last argument makes the class version 1, and the node's own reader has to refuse it
        // with its own words. The common part stays valid.
        NodeRecord(b, x.uType, 20, {}, 0, 1);
        b.Raw(std::vector<u8>(16, 0).data(), 16);
        axCases.push_back({x.szReport, b, x.szReport});
    }
    {
        // Seventeen graphs, each held by a child node of the one before.
        Kelto_TestBytes b;
        // Each node record stays open, because its class field is the graph that follows. The
        // innermost graph is empty, and the loop after it closes the 17 outer ones, each with no
        // annotations and no blackboard.
        for (int i = 0; i < 17; ++i)
        {
            b.S32(0).U8(0).U32(1);
            NodeRecord(b, KELTO_FLOWGRAPH_NODE_FLOWGRAPH, 30 + i, {});
        }
        b.S32(0).U8(0).U32(0).U32(0).U8(0);
        for (int i = 0; i < 17; ++i)
            b.U32(0).U8(0);
        axCases.push_back({"nesting without bound", b, "Flow graphs nested deeper than 16 graphs"});
    }
    {
        Kelto_TestBytes b = GraphHeader(0);
        // The byte 1 announces a blackboard, which cannot be created while no services are
        // installed.
        b.U32(0).U8(1).U32(5).S32(0);
        axCases.push_back({"blackboard without its system", b, "there is no blackboard system"});
    }
    {
        Kelto_TestBytes b = GraphHeader(1);
        // The case count is 268435456 with no data behind it.
        NodeRecord(b, KELTO_FLOWGRAPH_NODE_SWITCH, 20, {}).U32(0x10000000);
        axCases.push_back({"switch cases beyond the data", b, "cases cannot fit in the data left"});
    }
    for (MalformedCase& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Kelto_TestAssertCapture xAsserts;
        // The blackboard case runs without the systems installed.
        const bool bNoServices = std::string(xCase.szName) == "blackboard without its system";
        if (bNoServices)
            Kelto_Any_ExpressionServices::Install(nullptr);
        Kelto_FlowGraph g;
        EXPECT_FALSE(ReadFlowgraph(g, xCase.xBytes.Get()));
        EXPECT_TRUE(xAsserts.Has(xCase.szReport)) << xAsserts.Text();
        // The services are shared by the whole program, so they go back in before the next case
        // and before the fixture is torn down.
        if (bNoServices)
            Kelto_Any_ExpressionServices::Install(&m_xServices);
    }
    // A graph version above 0 and cut-short data fail quietly.
    Kelto_TestAssertCapture xAsserts;
    Kelto_TestBytes xNewer;
    xNewer.S32(1).U8(0).U32(0).U32(0).U8(0);
    Kelto_FlowGraph g;
    EXPECT_FALSE(ReadFlowgraph(g, xNewer.Get()));
    std::vector<u8> auCut = WriteFlowgraph(m_xGraph);
    // Cuts off the end of a graph that is otherwise valid, so the reader runs out of data after a
    // good beginning.
    auCut.resize(auCut.size() - 12);
    EXPECT_FALSE(ReadFlowgraph(g, auCut));
}

TEST(FlowGraphFactories, RegisteredTypesAndFallBack)
{
    Kelto_FlowGraph_NodeFactory& xGlobal = Kelto_FlowGraph_NodeFactory::GetGlobal();
    std::vector<u32> auTypes;
    for (auto it = xGlobal.GetRegisteredTypes().Begin(); it.IsValid(); ++it)
        auTypes.push_back(*it.GetData());
    // The nine built-in types in the order of registration. A new node type or a changed hash has
    // to be entered here.
    EXPECT_EQ(auTypes, (std::vector<u32>{0x81217164u, 0xA03F515Du, 0x317BE8F8u, 0x06F07945u, 0xC5FE277Fu, 0x50B332A4u,
                                         0x3D2C1F71u, 0xEB58AB36u, 0x1E8A8AE2u}));
    Kelto_FlowGraph g;
    EXPECT_EQ(g.GetNodeFactory(), &xGlobal);

    TestFactory xFactory;
    xFactory.UnregisterNodeType(KELTO_FLOWGRAPH_NODE_PAUSE);
    xFactory.UnregisterNodeType(0x1234);
    // Ten types with the counting node, less the pause type. Removing the unregistered 0x1234
    // changes nothing.
    EXPECT_EQ(xFactory.GetRegisteredTypes().GetSize(), 9u);
    // The list is for enumeration only: creation does not consult it.
    Kelto_FlowGraph_Node* pxNode = xFactory.Create(KELTO_FLOWGRAPH_NODE_PAUSE);
    ASSERT_NE(pxNode, nullptr);
    EXPECT_EQ(pxNode->GetTypeHash(), KELTO_FLOWGRAPH_NODE_PAUSE);
    // Create hands over ownership, and no graph has taken this node.
    delete pxNode;
    Kelto_FlowGraph_BaseNodeFactory xBase;
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(xBase.Create(KELTO_FLOWGRAPH_NODE_PAUSE), nullptr);
    // The base factory makes no nodes itself, so it reports the type in decimal: 0x317BE8F8 is
    // 830204152.
    EXPECT_TRUE(xAsserts.Has("Unknown node type requested for flowgraph: 830204152"));
}

TEST_F(FlowGraphTest, SendMessageNodeWithoutABlockSendsNothing)
{
    auto* pxSend = m_xGraph.Add<Kelto_FlowGraph_SendMessageNode>(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    Link(m_xGraph.StartNode(), pxSend);
    Link(pxSend, m_xGraph.EndNode());
    m_xGraph.Start();
    // The message block is left at its initial value. The node then sends nothing but still passes
    // control on, so one Update reaches the end.
    m_xGraph.Update();
    EXPECT_TRUE(m_xGraph.IsFinished());
    EXPECT_TRUE(m_xServices.m_axSent.empty());
}
