/*
 * Exercises behaviour trees through a TestBrain: start, stop, pause, message delivery, child
 * lookup, and saving and loading. Nodes are made by the brain, and a tree kept in m_pxRoot is
 * released in TearDown before the brain is deleted. What the nodes did is read back from Log(),
 * whose entries begin with the type number, such as 5002 for T_B, while Configs() decides per type
 * whether activation succeeds. The pool counters show whether nodes were released.
 */
#include "tests/project/vesk/vesk_test_support.h"

using namespace vesk_test;

namespace
{
class BehaviourTest : public VeskFixture
{
protected:
    void SetUp() override
    {
        // The brain is built on the fixture's m_xOwner, so the base set-up runs first and the base
        // tear-down last.
        VeskFixture::SetUp();
        m_pxBrain = new TestBrain(&m_xOwner);
    }
    void TearDown() override
    {
        // Null in tests that keep no root. The tree goes before the brain because the brain is
        // what releases it.
        if (m_pxRoot)
            m_pxBrain->DestroyBehaviour(m_pxRoot);
        delete m_pxBrain;
        VeskFixture::TearDown();
    }
    Vesk_Behaviour* Make(u32 uType) { return m_pxBrain->CreateBehaviour(uType); }
    TestBrain* m_pxBrain = nullptr;
    // Set by a test that wants its tree released in TearDown; a tree held anywhere else has to be
    // destroyed by the test itself.
    Vesk_Behaviour* m_pxRoot = nullptr;
};

TEST_F(BehaviourTest, WalksStartStopAndDeliverAsTheTreeIsActive)
{
    m_pxRoot = Make(T_A);
    Vesk_Behaviour* pxFirst = m_pxRoot->CreateChildWithType(T_B, nullptr, false);
    Vesk_Behaviour* pxFailing = m_pxRoot->CreateChildWithType(T_C, nullptr, false);
    Vesk_Behaviour* pxThird = m_pxRoot->CreateChildWithType(T_D, nullptr, false);
    // Makes the middle child's activation fail while its siblings on both sides can still start.
    Configs()[T_C].bActivate = false;

    // An inactive tree takes no message.
    Kelto_Message* pxMessage = NewMessage(KELTO_MSG_TRIGGER);
    EXPECT_FALSE(m_pxRoot->DoHandleMessage(pxMessage));
    EXPECT_TRUE(Log().empty());

    // The start is the AND of the children, and every child is started.
    EXPECT_FALSE(m_pxRoot->Start());
    EXPECT_TRUE(pxFirst->IsActive());
    EXPECT_FALSE(pxFailing->IsActive());
    EXPECT_TRUE(pxThird->IsActive());
    EXPECT_TRUE(m_pxRoot->IsActive());

    // Starting an active node does not activate it again.
    Log().clear();
    // True although the T_C child is still inactive: the result of the first start is not worked
    // out again for a root that is already active.
    EXPECT_TRUE(m_pxRoot->Start());
    EXPECT_TRUE(Log().empty());

    // Every active node gets the message, even after one handled it.
    EXPECT_TRUE(m_pxRoot->DoHandleMessage(pxMessage));
    EXPECT_TRUE(Logged("5001:Msg5") && Logged("5002:Msg5") && Logged("5004:Msg5"));
    EXPECT_FALSE(Logged("5003:Msg5"));
    // Delivery leaves the message with the caller, so one message served both calls and is freed
    // once.
    Kelto_Network::FreeMessage(pxMessage);

    // Stopping a paused node resumes it first.
    m_pxRoot->Pause();
    EXPECT_TRUE(m_pxRoot->IsPaused() && pxFirst->IsPaused());
    Log().clear();
    m_pxRoot->Stop();
    // A missing entry gives -1, which would pass the less-than check below by itself, so presence
    // is checked first.
    ASSERT_NE(At("5001:Resume"), -1);
    EXPECT_LT(At("5001:Resume"), At("5001:Stop"));
    EXPECT_LT(At("5002:Stop"), At("5001:Stop"));
    EXPECT_FALSE(m_pxRoot->IsActive());
    EXPECT_FALSE(m_pxRoot->IsPaused());
}

TEST_F(BehaviourTest, FindChildWithTypeLooksAtDirectChildrenFirst)
{
    // The tree is A(B(C, D), D). A depth-first search would meet the nested D before the direct
    // one, which is what makes the T_D lookup telling.
    m_pxRoot = Make(T_A);
    Vesk_Behaviour* pxFirst = m_pxRoot->CreateChildWithType(T_B, nullptr, false);
    Vesk_Behaviour* pxGrandchild = pxFirst->CreateChildWithType(T_C, nullptr, false);
    Vesk_Behaviour* pxGrandchildD = pxFirst->CreateChildWithType(T_D, nullptr, false);
    Vesk_Behaviour* pxDirectD = m_pxRoot->CreateChildWithType(T_D, nullptr, false);

    EXPECT_EQ(m_pxRoot->FindChildWithType(T_C, false), nullptr);
    EXPECT_EQ(m_pxRoot->FindChildWithType(T_C, true), pxGrandchild);
    EXPECT_EQ(m_pxRoot->FindChildWithType(T_D, true), pxDirectD);
    EXPECT_NE(m_pxRoot->FindChildWithType(T_D, true), pxGrandchildD);
    // True counts direct children only, B and D; false adds the two nodes under B.
    EXPECT_EQ(m_pxRoot->CountChildren(true), 2u);
    EXPECT_EQ(m_pxRoot->CountChildren(false), 4u);
    EXPECT_EQ(m_pxRoot->FindChildWithID(pxGrandchildD->GetID()), pxGrandchildD);
    EXPECT_EQ(pxGrandchild->FindParentWithType(T_A), m_pxRoot);

    // Removal unlinks a grandchild from its own parent; the brain releases it.
    Vesk_Behaviour* pxRemoved = m_pxRoot->RemoveChildWithID(pxGrandchild->GetID());
    EXPECT_EQ(pxRemoved, pxGrandchild);
    // With C unlinked, its sibling moves up to be B's first child.
    EXPECT_EQ(pxFirst->GetFirstChild(), pxGrandchildD);
    // Takes the pointer by reference and sets it to null.
    m_pxBrain->DestroyBehaviour(pxRemoved);
    EXPECT_EQ(pxRemoved, nullptr);
    // Five nodes were created and one was released.
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 4u);
}

TEST_F(BehaviourTest, AChildThatFailsToStartIsReleasedUnstoppedAndItsMessageWaitsForAStart)
{
    m_pxRoot = Make(T_A);
    ASSERT_TRUE(m_pxRoot->Start());
    // The same message is offered to three children in turn; the creating calls do not take it
    // over, so it is freed once at the end.
    Kelto_Message* pxMessage = NewMessage(KELTO_MSG_TRIGGER);

    Configs()[T_B].bActivate = false;
    Log().clear();
    // The start fails inside the call, so the child is released there and null comes back. It
    // never became active, hence a Destroy entry without a Stop, and no delivery.
    EXPECT_EQ(m_pxRoot->CreateChildWithType(T_B, pxMessage, true), nullptr);
    EXPECT_EQ(m_pxRoot->GetFirstChild(), nullptr);
    EXPECT_TRUE(Logged("5002:Destroy"));
    EXPECT_FALSE(Logged("5002:Stop"));
    EXPECT_FALSE(Logged("5002:Msg5"));
    EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 1u);

    // Not started: linked and inactive, so the message has no effect.
    Vesk_Behaviour* pxIdle = m_pxRoot->CreateChildWithType(T_C, pxMessage, false);
    ASSERT_NE(pxIdle, nullptr);
    EXPECT_FALSE(pxIdle->IsActive());
    EXPECT_FALSE(Logged("5003:Msg5"));

    Vesk_Behaviour* pxStarted = m_pxRoot->CreateChildWithType(T_D, pxMessage, true);
    ASSERT_NE(pxStarted, nullptr);
    EXPECT_LT(At("5004:Activate"), At("5004:Msg5"));
    Kelto_Network::FreeMessage(pxMessage);
}

TEST_F(BehaviourTest, SavedStateVersionsAndSubtreeRoundTrip)
{
    m_pxRoot = Make(T_A);
    // Version 1 is translated and merged: 0x19 becomes 0x1D, with bit 2 added, and the earlier
    // STATE_NOTIFY_BRAIN_ON_FINISH stays set, while an old 0x04 alone comes to 0. Version 3
    // replaces the state with the stored 0x0B. Version 0 and the unknown version 4 leave the
    // earlier 0x05 and 0x02 as they were, and only 4 is reported.
    struct Case
    {
        // The version first, then the state bits; version 0 has no second word.
        std::vector<u32> auWords;
        u32 uStateBefore;
        u32 uExpected;
        bool bReported;
    } axCases[] = {
        // Old bits 0, 3 and 4: active, finished and failed; bit 4 is kept.
        {{1, 0x19}, Vesk_Behaviour::STATE_NOTIFY_BRAIN_ON_FINISH, 0x1D | Vesk_Behaviour::STATE_NOTIFY_BRAIN_ON_FINISH,
         false},
        {{1, 0x04}, 0, 0, false},
        {{3, 0x0B}, 0, 0x0B, false},
        {{0}, 0x05, 0x05, false},
        {{4, 0x0F}, 0x02, 0x02, true},
    };
    for (const Case& xCase : axCases)
    {
        // One capture per case, so that a report from one case is not counted for the next.
        Kelto_TestAssertCapture xReports;
        // Reach the wanted state through the stream itself.
        std::vector<u32> auSet = {3, xCase.uStateBefore};
        Kelto_Chunk_Memory_Stream xSet(8, static_cast<const void*>(auSet.data()));
        m_pxRoot->ReadFromChunkStream(xSet);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xCase.auWords.size() * 4),
                                      static_cast<const void*>(xCase.auWords.data()));
        m_pxRoot->ReadFromChunkStream(xIn);
        EXPECT_EQ(m_pxRoot->GetState(), xCase.uExpected) << xCase.auWords[0];
        EXPECT_EQ(xReports.Has("Vesk_Behaviour::ReadFromChunkStream - unhandled chunk version (4)"), xCase.bReported);
    }

    // A tree of three levels comes back with its types, shape and states.
    std::vector<u32> auClear = {3, 0};
    // The last case left 0x02 in the root; zero it so that the start below begins from a bare
    // state.
    Kelto_Chunk_Memory_Stream xClear(8, static_cast<const void*>(auClear.data()));
    m_pxRoot->ReadFromChunkStream(xClear);
    Vesk_Behaviour* pxB = m_pxRoot->CreateChildWithType(T_B, nullptr, false);
    pxB->CreateChildWithType(T_C, nullptr, false);
    m_pxRoot->CreateChildWithType(T_D, nullptr, false);
    ASSERT_TRUE(m_pxRoot->Start());
    // Gives one inner node a state unlike its neighbours', so a mix-up between nodes would show
    // after reading.
    pxB->SetFailed(true);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    m_pxRoot->WriteTreeToChunkStream(xOut);
    // Sized by the bytes written, so the reader sees no spare buffer space behind the tree.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    bool bOk = true;
    Vesk_Behaviour* pxCopy = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
    ASSERT_TRUE(bOk);
    ASSERT_NE(pxCopy, nullptr);
    // The reader must consume exactly what the writer produced, or anything stored after the tree
    // would be read from the wrong place.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxCopy->GetType(), T_A);
    EXPECT_EQ(pxCopy->CountChildren(false), 3u);
    EXPECT_EQ(pxCopy->GetFirstChild()->GetType(), T_B);
    EXPECT_EQ(pxCopy->GetFirstChild()->GetState(), Vesk_Behaviour::STATE_ACTIVE | Vesk_Behaviour::STATE_FAILED);
    EXPECT_EQ(pxCopy->GetFirstChild()->GetFirstChild()->GetType(), T_C);
    EXPECT_EQ(pxCopy->GetFirstChild()->GetSibling()->GetType(), T_D);
    EXPECT_TRUE(pxCopy->IsActive());
    // The copy is not m_pxRoot, so TearDown would not release it.
    m_pxBrain->DestroyBehaviour(pxCopy);

    // A reader that already failed reads nothing.
    bOk = false;
    // The data is good here; it is the false bOk on entry that stops the call, before the position
    // leaves 0.
    Kelto_Chunk_Memory_Stream xAgain(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    EXPECT_EQ(Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xAgain, bOk), nullptr);
    EXPECT_EQ(xAgain.GetPosition(), 0u);
}

TEST_F(BehaviourTest, DamagedSavedTreesAreRefusedAndReleaseEveryNode)
{
    // A node is stored as tree version 0, its type, its child count, the children in turn, and
    // last its state as version 3 and the bits. A childless T_B is therefore 0, T_B, 0, 3, 0.
    struct Case
    {
        const char* szName;
        std::vector<u32> auWords;
        const char* szReport;
    };
    // 101 nodes nested one in another: 100 openings with one child each, the childless innermost
    // node, then the 100 states that close them. Only the depth is wrong with it.
    std::vector<u32> auDeep;
    for (u32 u = 0; u < 100; ++u)
        auDeep.insert(auDeep.end(), {0, T_A, 1});
    auDeep.insert(auDeep.end(), {0, T_A, 0, 3, 0});
    for (u32 u = 0; u < 100; ++u)
        auDeep.insert(auDeep.end(), {3, 0});
    // The first case has 8 words, 32 bytes, far too few for 0x40000000 children. In the second,
    // the first child is complete when 7 is read as the next node's tree version, so there is
    // already a node to release.
    const Case axCases[] = {
        {"count beyond the data", {0, T_A, 0x40000000, 0, T_B, 0, 3, 0}, "does not fit the data"},
        {"second child damaged", {0, T_A, 2, 0, T_B, 0, 3, 0, 7, 7, 7, 7}, "unhandled tree chunk version (7)"},
        {"unknown child type", {0, T_A, 1, 0, 4242, 0, 3, 0, 3, 0}, "unable to find size of behaviour 4242"},
        {"nested too deep", auDeep, "nested deeper than 64 levels"},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xCase.auWords.size() * 4),
                                      static_cast<const void*>(xCase.auWords.data()));
        bool bOk = true;
        Vesk_Behaviour* pxTree = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
        EXPECT_FALSE(bOk) << xCase.szName;
        EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName;
        // Whatever the failed read returned is handed over unchecked. The test makes no other
        // nodes, so the counts below must drop to zero.
        m_pxBrain->DestroyBehaviour(pxTree);
        EXPECT_EQ(Vesk_Brain::GetNumSmallBehaviours(), 0u) << xCase.szName;
        EXPECT_TRUE(Vesk_Brain::GetSmallPool()->IsEmpty()) << xCase.szName;
    }
}

TEST_F(BehaviourTest, InstanceIDsKeepRisingAcrossBrains)
{
    // Local to the test, so it is gone before TearDown; its behaviour has to be destroyed below,
    // through the brain that made it.
    TestBrain xOther(&m_xOwner);
    Vesk_Behaviour* pxFirst = Make(T_A);
    Vesk_Behaviour* pxSecond = xOther.CreateBehaviour(T_A);
    // Both brains draw from one counter: the second brain's first node gets the next ID instead of
    // starting over.
    EXPECT_EQ(pxSecond->GetID(), pxFirst->GetID() + 1);
    m_pxBrain->DestroyBehaviour(pxFirst);
    xOther.DestroyBehaviour(pxSecond);
}
} // namespace
