/*
 * Looks up blackboards by hash from a leaf behaviour and checks that the leaf's own board, those
 * of its parents and the brain's can be reached. BoardBehaviour and BoardBrain each carry one
 * board under a known hash, so the returned pointer tells which level answered. A copied fetcher
 * handle has to give the same answers as the one it was copied from.
 */
#include "tests/project/vesk/vesk_test_support.h"

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"

using namespace vesk_test;

namespace
{
// A behaviour that owns one blackboard, as a blackboard decorator does.
class BoardBehaviour : public Vesk_Behaviour
{
public:
    BoardBehaviour(Vesk_Brain* pxBrain, u32 uHash) : Vesk_Behaviour(T_A, pxBrain) { m_xBoard.SetHashID(uHash); }
    Kelto_Blackboard* FindOwnBlackboard(u32 uHash) const override
    {
        // The method is const but hands out a mutable board, hence the cast. Null for another hash
        // lets the search move on.
        return m_xBoard.GetHashID() == uHash ? const_cast<Kelto_Blackboard*>(&m_xBoard) : nullptr;
    }
    Kelto_Blackboard m_xBoard;
};

class BoardBrain : public TestBrain
{
public:
    explicit BoardBrain(Vesk_BrainOwner* pxOwner) : TestBrain(pxOwner) { m_xBoard.SetHashID(30); }
    Kelto_Blackboard* FindBlackboard(u32 uHash) const override
    {
        return m_xBoard.GetHashID() == uHash ? const_cast<Kelto_Blackboard*>(&m_xBoard) : nullptr;
    }
    Kelto_Blackboard m_xBoard;
};

class BehaviourBlackboardTest : public VeskFixture
{
};
} // namespace

TEST_F(BehaviourBlackboardTest, TheFetcherFindsTheOwnThenAParentsThenTheBrainsBlackboard)
{
    // Declared before the behaviours, so it is destroyed after them.
    BoardBrain xBrain(&m_xOwner);
    BoardBehaviour xRoot(&xBrain, 10);
    BoardBehaviour xChild(&xBrain, 20);
    BoardBehaviour xLeaf(&xBrain, 99);
    xChild.LinkParent(&xRoot);
    xLeaf.LinkParent(&xChild);

    Kelto_Blackboard_FetcherHandle xHandle;
    Kelto_Blackboard_Fetcher_Behaviour::Make(xHandle, &xLeaf);
    ASSERT_NE(xHandle.GetFetcher(), nullptr);
    EXPECT_EQ(xHandle.GetFetcher()->GetType(), 5u);
    struct Case
    {
        u32 uHash;
        const Kelto_Blackboard* pxExpected;
    };
    // Hash 20 misses xLeaf (99) and is met one parent up; 30 matches no behaviour and comes from
    // the brain; 40 matches nothing.
    const Case axCases[] = {{99, &xLeaf.m_xBoard}, {20, &xChild.m_xBoard}, {10, &xRoot.m_xBoard},
                            {30, &xBrain.m_xBoard}, {40, nullptr}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uHash);
        EXPECT_EQ(xHandle.Fetch(c.uHash), c.pxExpected);
        EXPECT_EQ(Kelto_Blackboard_FetcherHandle(xHandle).Fetch(c.uHash), c.pxExpected);
    }
    // A behaviour without a brain ends its walk at its root.
    BoardBehaviour xLone(nullptr, 50);
    EXPECT_EQ(xLone.FindBlackboard(30), nullptr);
    EXPECT_EQ(xLone.FindBlackboard(50), &xLone.m_xBoard);
}
