/*
 * Runs the same scripted tree twice, once through DoPerFrameUpdate and once through VisitAll, a
 * plain recursive visit, and requires the same update calls in the same order and the same tree
 * afterwards. A WalkTree builds its nodes from Rows through a WalkBrain. In each frame it first
 * carries out the actions meant for between frames and then walks; a BusyNode that is reached
 * records its label and calls back into Act, which may change the tree under the walk. The second
 * test makes the comparison on a tree read from a stream.
 */
#include "tests/project/vesk/vesk_test_support.h"

using namespace vesk_test;

namespace
{
// Nodes with their own per-frame update and nodes that keep the empty one. A busy node's update
// logs it and carries out the actions scripted for it in that frame, so a tree can change under
// the walk that is running it.
const u32 T_BUSY = 5060, T_QUIET = 5061;

// One scripted change, carried out by WalkTree::Act when both the frame and the acting label
// match.
struct Action
{
    enum Kind
    {
        START,
        STOP,
        ADD_BUSY,
        ADD_QUIET,
        ADD_BUSY_STARTED,
        // Unlinks the node and releases it.
        DESTROY,
        // Unlinks the node and keeps it whole; allowed for the acting node itself.
        DETACH,
    };
    // The busy node whose update acts; empty for an action between frames.
    const char* szWho;
    u32 uFrame;
    Kind eKind;
    // The node acted on, or the parent of the added one.
    const char* szTarget;
    // Label for the added node; the kinds that add nothing do not read it.
    const char* szNew;
};

// One node of the starting tree. Its parent must be the root or stand in an earlier row, because
// Add looks the parent up by label.
struct Row
{
    const char* szLabel;
    const char* szParent;
    bool bBusy;
    // The node's own bit only: it may be set under an inactive parent, and then the node is not
    // reached.
    bool bActive;
};

// BusyNode needs only a pointer to this type; its update, which calls into it, is defined after
// the class is complete.
class WalkTree;

// The walk as it was before walk lists: every child of an active node, in sibling order, the
// next sibling read after the child's own walk.
void VisitAll(Vesk_Behaviour* pxNode)
{
    // An inactive node cuts off its whole subtree, active nodes included. Activity is checked on
    // entry alone: when d stops its parent c, the loop over c's children goes on and c still gets
    // its own update in that frame.
    if (!pxNode->IsActive())
        return;
    for (Vesk_Behaviour* pxChild = pxNode->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        VisitAll(pxChild);
    // The node's own update comes last, so children run before their parent.
    pxNode->PerFrameUpdate(1.0f / 60.0f);
}

class BusyNode : public Vesk_Behaviour
{
public:
    BusyNode(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    void PerFrameUpdate(f32 fSeconds) override;
    // Set by WalkTree::Make. It stays null in a node that the brain builds while reading a saved
    // tree.
    WalkTree* m_pxTree = nullptr;
    std::string m_sLabel;
};

class QuietNode : public Vesk_Behaviour
{
public:
    QuietNode(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    std::string m_sLabel;
};

class WalkBrain : public TestBrain
{
public:
    using TestBrain::TestBrain;
    u32 GetBehaviourSize(u32 uType) override
    {
        // Both types ask for the size of BusyNode, which holds QuietNode's string and a pointer
        // besides, so the memory fits either.
        if (uType == T_BUSY || uType == T_QUIET)
            return static_cast<u32>(sizeof(BusyNode));
        return TestBrain::GetBehaviourSize(uType);
    }
    // Has to know the same types as GetBehaviourSize, since a type built here needs a size from
    // there.
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (uType == T_BUSY)
            return Vesk_Behaviour::BuildHere<BusyNode>(pMemory, uType, this);
        if (uType == T_QUIET)
            return Vesk_Behaviour::BuildHere<QuietNode>(pMemory, uType, this);
        return TestBrain::CreateBehaviourHere(uType, pMemory);
    }
};

// One copy of a scripted tree; two copies are run side by side, one by the walk and one by a
// visit of every child.
class WalkTree
{
public:
    WalkTree(WalkBrain* pxBrain, const std::vector<Row>& axRows, const std::vector<Action>& axActions)
        : m_pxBrain(pxBrain), m_axActions(axActions)
    {
        m_pxRoot = Make(T_BUSY, "root");
        for (const Row& xRow : axRows)
            Add(xRow.szParent, xRow.szLabel, xRow.bBusy, false);
        // Bits are set only once the whole tree is linked, and with Activate, because Start would
        // start the children as well and a row marked inactive under an active parent would be
        // lost.
        m_pxRoot->Activate();
        for (const Row& xRow : axRows)
            if (xRow.bActive)
                m_axNodes[xRow.szLabel]->Activate();
    }
    ~WalkTree()
    {
        // Detached nodes can no longer be reached from the root, so they are released on their
        // own. The brain must still be alive here.
        for (Vesk_Behaviour* pxDetached : m_axDetached)
            m_pxBrain->DestroyBehaviour(pxDetached);
        m_pxBrain->DestroyBehaviour(m_pxRoot);
    }

    void RunFrame(u32 uFrame, bool bFullVisit)
    {
        // Set before Act, which compares it with the script both here and when a node calls back
        // during the walk.
        m_uFrame = uFrame;
        Act("");
        if (bFullVisit)
            VisitAll(m_pxRoot);
        else
            m_pxRoot->DoPerFrameUpdate(1.0f / 60.0f);
    }

    // The node labels and activity in tree order, to compare the shapes the two runs left.
    std::string Shape(const Vesk_Behaviour* pxNode = nullptr) const
    {
        if (!pxNode)
            pxNode = m_pxRoot;
        // An active root over an active a, which has one inactive child b, gives "root+(a+(b- )
        // )". The brackets keep trees with the same nodes but different nesting apart.
        std::string sShape = LabelOf(pxNode) + (pxNode->IsActive() ? "+" : "-");
        if (pxNode->GetFirstChild())
        {
            sShape += "(";
            for (const Vesk_Behaviour* pxChild = pxNode->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
                sShape += Shape(pxChild) + " ";
            sShape += ")";
        }
        return sShape;
    }

    // Gets an empty label between frames and the node's own label from an update. Matching actions
    // run in script order, so l can be added and then started within one frame.
    void Act(const std::string& sWho)
    {
        for (const Action& xAction : m_axActions)
        {
            if (xAction.uFrame != m_uFrame || sWho != xAction.szWho)
                continue;
            // Asks count first, because operator[] would insert a null entry for an unknown label.
            // The fatal assertion then leaves Act before the null target is used.
            Vesk_Behaviour* pxTarget = m_axNodes.count(xAction.szTarget) ? m_axNodes[xAction.szTarget] : nullptr;
            ASSERT_NE(pxTarget, nullptr) << xAction.szTarget;
            switch (xAction.eKind)
            {
            case Action::START: pxTarget->Start(); break;
            case Action::STOP: pxTarget->Stop(); break;
            case Action::ADD_BUSY: Add(xAction.szTarget, xAction.szNew, true, false); break;
            case Action::ADD_QUIET: Add(xAction.szTarget, xAction.szNew, false, false); break;
            case Action::ADD_BUSY_STARTED: Add(xAction.szTarget, xAction.szNew, true, true); break;
            case Action::DESTROY:
                // Labels go first: Forget climbs the parent links of the nodes, which can no
                // longer be read once they are released.
                Forget(xAction.szTarget);
                pxTarget->GetParent()->DestroyChildWithID(pxTarget->GetID(), true);
                break;
            case Action::DETACH:
                Forget(xAction.szTarget);
                ASSERT_TRUE(m_pxRoot->RemoveChild(pxTarget));
                // Kept until the destructor, because this may be the node whose update is running:
                // the walk is still inside it, and sWho refers to its label, which the loop reads
                // again for the next action.
                m_axDetached.push_back(pxTarget);
                break;
            }
        }
    }

    void WriteTo(Kelto_Chunk_Stream& xStream) { m_pxRoot->WriteTreeToChunkStream(xStream); }

    // Grows over the whole run and is not cleared between frames, so a comparison in one frame
    // covers the earlier frames too.
    std::vector<std::string> m_asCalls;

private:
    static std::string LabelOf(const Vesk_Behaviour* pxNode)
    {
        // The label lives in the derived classes, so the type decides the cast; anything but
        // T_BUSY is taken to be a QuietNode.
        if (pxNode->GetType() == T_BUSY)
            return static_cast<const BusyNode*>(pxNode)->m_sLabel;
        return static_cast<const QuietNode*>(pxNode)->m_sLabel;
    }
    Vesk_Behaviour* Make(u32 uType, const std::string& sLabel)
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(uType);
        if (uType == T_BUSY)
        {
            static_cast<BusyNode*>(pxNode)->m_pxTree = this;
            static_cast<BusyNode*>(pxNode)->m_sLabel = sLabel;
        }
        else
            static_cast<QuietNode*>(pxNode)->m_sLabel = sLabel;
        // Actions find nodes by label, so a label must be unique among the nodes in the tree; a
        // repeat would hide the earlier node.
        m_axNodes[sLabel] = pxNode;
        return pxNode;
    }
    void Add(const std::string& sParent, const std::string& sLabel, bool bBusy, bool bStart)
    {
        Vesk_Behaviour* pxParent = m_axNodes[sParent];
        Vesk_Behaviour* pxChild = Make(bBusy ? T_BUSY : T_QUIET, sLabel);
        // Linked before it is started, so that the start happens in its place under the parent.
        pxParent->AddChild(pxChild);
        if (bStart)
            pxChild->Start();
    }
    // A node that leaves the tree takes its descendants' labels with it.
    void Forget(const std::string& sLabel)
    {
        Vesk_Behaviour* pxGone = m_axNodes[sLabel];
        // Climbs from each node towards the root and erases the entry if pxGone is met on the way,
        // itself included. Forgetting c in a(b c(d e)) drops c, d and e and keeps a and b. Erase
        // returns the next iterator, which keeps the loop valid.
        for (auto xIt = m_axNodes.begin(); xIt != m_axNodes.end();)
        {
            bool bUnder = false;
            for (const Vesk_Behaviour* pxNode = xIt->second; pxNode && !bUnder; pxNode = pxNode->GetParent())
                bUnder = pxNode == pxGone;
            xIt = bUnder ? m_axNodes.erase(xIt) : std::next(xIt);
        }
    }
    // Not owned. Both trees of a case share it, and it has to outlive them.
    WalkBrain* m_pxBrain;
    std::vector<Action> m_axActions;
    std::map<std::string, Vesk_Behaviour*> m_axNodes;
    std::vector<Vesk_Behaviour*> m_axDetached;
    Vesk_Behaviour* m_pxRoot = nullptr;
    u32 m_uFrame = 0;
};

void BusyNode::PerFrameUpdate(f32)
{
    // A node read back from a saved tree has no script: it logs its instance.
    if (!m_pxTree)
    {
        Log().push_back(std::to_string(GetID()));
        return;
    }
    // Recorded before acting, so a node that stops or detaches itself still counts as called.
    m_pxTree->m_asCalls.push_back(m_sLabel);
    m_pxTree->Act(m_sLabel);
}

class BehaviourWalkTest : public VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        m_pxBrain = new WalkBrain(&m_xOwner);
    }
    void TearDown() override
    {
        delete m_pxBrain;
        VeskFixture::TearDown();
    }
    WalkBrain* m_pxBrain = nullptr;
};

TEST_F(BehaviourWalkTest, MakesTheCallsOfAVisitOfEveryChildInTheSameOrder)
{
    using A = Action;
    // a(b c(d e) f g(h(i)) j): the quiet nodes are c, f, g and i.
    const std::vector<Row> axTree = {
        {"a", "root", true, true},   {"b", "a", true, true},    {"c", "a", false, true},  {"d", "c", true, true},
        {"e", "c", true, false},     {"f", "a", false, true},   {"g", "a", false, true},  {"h", "g", true, true},
        {"i", "h", false, true},     {"j", "a", true, true},
    };
    // An action reads as actor, frame, kind, target, new label. With {"d", 0, A::START, "e", ""},
    // d starts its later sibling e during its own update, and the same walk must still reach e.
    // When h starts b in frame 2, b has already been passed and gets its first call in frame 3.
    struct Case
    {
        const char* szName;
        std::vector<Row> axRows;
        std::vector<Action> axActions;
    } axCases[] = {
        {"nested, some inactive", axTree, {}},
        {"a lone root, never linked", {}, {}},
        {"quiet subtrees only", {{"q", "root", false, true}, {"r", "q", false, true}, {"s", "root", false, false}}, {}},
        {"inactive quiet parent of a busy node", axTree, {{"", 0, A::STOP, "g", ""}}},
        {"started and stopped between frames",
         axTree,
         {{"", 1, A::START, "e", ""}, {"", 1, A::STOP, "b", ""}, {"", 2, A::STOP, "a", ""}, {"", 3, A::START, "a", ""}}},
        {"busy node added under a quiet one and removed between frames",
         axTree,
         {{"", 1, A::ADD_BUSY_STARTED, "f", "k"}, {"", 2, A::ADD_BUSY, "f", "l"}, {"", 2, A::START, "l", ""},
          {"", 3, A::DESTROY, "k", ""}, {"", 3, A::DESTROY, "h", ""}}},
        {"busy grandchild given to a quiet chain, then taken away",
         axTree,
         {{"", 1, A::ADD_QUIET, "f", "o"}, {"", 1, A::START, "o", ""}, {"", 2, A::ADD_BUSY_STARTED, "o", "p"},
          {"", 3, A::DESTROY, "p", ""}, {"", 4, A::ADD_BUSY_STARTED, "o", "q"}}},
        {"quiet node given a busy child, the child later stopped",
         axTree,
         {{"", 1, A::ADD_QUIET, "j", "m"}, {"", 1, A::START, "m", ""}, {"", 2, A::ADD_BUSY_STARTED, "m", "n"},
          {"", 3, A::STOP, "n", ""}}},
        {"a later sibling started and an earlier one stopped inside an update",
         axTree,
         {{"d", 0, A::START, "e", ""}, {"d", 1, A::STOP, "e", ""}, {"d", 1, A::STOP, "b", ""}, {"h", 2, A::START, "b", ""}}},
        {"a node stops itself, then its parent, inside its update",
         axTree,
         {{"b", 0, A::STOP, "b", ""}, {"d", 1, A::STOP, "c", ""}, {"", 2, A::START, "c", ""}, {"j", 2, A::STOP, "j", ""}}},
        {"children added inside an update, later in the walk and already past",
         axTree,
         {{"b", 0, A::ADD_BUSY_STARTED, "a", "k"}, {"d", 0, A::ADD_BUSY_STARTED, "b", "l"},
          {"h", 1, A::ADD_BUSY_STARTED, "g", "m"}, {"h", 1, A::ADD_QUIET, "i", "n"}}},
        {"the last busy node under a quiet one removed inside an update",
         axTree,
         {{"b", 1, A::DESTROY, "h", ""}, {"j", 2, A::ADD_BUSY_STARTED, "g", "k"}, {"j", 3, A::DESTROY, "k", ""}}},
        {"a node detaches itself inside its update: the rest of its siblings wait a frame",
         axTree,
         {{"d", 1, A::DETACH, "c", ""}, {"b", 2, A::DETACH, "b", ""}}},
        {"a later subtree destroyed inside an update",
         axTree,
         {{"b", 0, A::DESTROY, "c", ""}, {"d", 1, A::DESTROY, "g", ""}, {"j", 1, A::DESTROY, "b", ""}}},
    };
    for (const Case& xCase : axCases)
    {
        // Two sets of nodes with one script on one brain, so a difference in the results points to
        // the way the tree was walked.
        WalkTree xWalked(m_pxBrain, xCase.axRows, xCase.axActions);
        WalkTree xVisited(m_pxBrain, xCase.axRows, xCase.axActions);
        // Frames 0 to 4, as the latest scripted action is in frame 4.
        for (u32 uFrame = 0; uFrame < 5; ++uFrame)
        {
            xWalked.RunFrame(uFrame, false);
            xVisited.RunFrame(uFrame, true);
            EXPECT_EQ(xWalked.m_asCalls, xVisited.m_asCalls) << xCase.szName << ", frame " << uFrame;
            EXPECT_EQ(xWalked.Shape(), xVisited.Shape()) << xCase.szName << ", frame " << uFrame;
        }
        // Two empty lists would compare equal; this makes sure that updates did run.
        EXPECT_FALSE(xVisited.m_asCalls.empty()) << xCase.szName;
    }
    // The trees of a case end with the loop body, and their destructors must have released
    // detached nodes as well.
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 0u);
}

// A saved tree comes back with the active bits it was written with, and is walked by them.
TEST_F(BehaviourWalkTest, ASavedTreeIsWalkedByTheActiveBitsItWasWrittenWith)
{
    Kelto_Chunk_Memory_Stream xOut(256, true);
    {
        // The tree is root(a(b c(d)) e(f)). Node d is active under the inactive c, so its bit is
        // saved and restored, yet no walk may reach it. The scope releases this tree before the
        // copy is read.
        WalkTree xTree(m_pxBrain,
                       {{"a", "root", false, true}, {"b", "a", true, true}, {"c", "a", true, false},
                        {"d", "c", true, true}, {"e", "root", false, true}, {"f", "e", true, true}},
                       {});
        xTree.WriteTo(xOut);
    }
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    bool bOk = true;
    Vesk_Behaviour* pxRead = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
    ASSERT_TRUE(bOk);
    ASSERT_NE(pxRead, nullptr);
    pxRead->DoPerFrameUpdate(1.0f / 60.0f);
    // A copy, since the log is cleared for the second walk. Both walks run over the same nodes, so
    // the instance IDs they log can be compared directly.
    const std::vector<std::string> asWalked = Log();
    Log().clear();
    VisitAll(pxRead);
    EXPECT_EQ(asWalked, Log());
    // b, f and the root.
    EXPECT_EQ(asWalked.size(), 3u);
    m_pxBrain->DestroyBehaviour(pxRead);
}
} // namespace
