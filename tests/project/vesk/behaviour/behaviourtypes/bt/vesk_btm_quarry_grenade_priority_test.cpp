#include <gtest/gtest.h>

#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_continuous.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

using namespace vesk_bt_test;

namespace
{
// Long enough that the walk never ends by itself.
const int iQUARRY_WALK_ENDLESS = 1000;

class QuarryGrenadePriorityTest : public BTFixture
{
protected:
    void SetReacting(bool bReacting)
    {
        m_pxBrain->m_xVariables[BTTestBrain::Key(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_REACTING_TO_GRENADE))] =
            Kelto_Any_Type(bReacting);
    }
};

// Quarry's first priority under its Continuous, over a walk (the fight's or the rescue's): once the
// grenade reaction raises the brain's flag, the walk must stop at the next due evaluation and stay
// stopped until the flag falls, and then be taken up again.
TEST_F(QuarryGrenadePriorityTest, TheFlagStopsTheWalkUntilItFalls)
{
    Actions()[A1].iUpdates = iQUARRY_WALK_ENDLESS;
    SetReacting(false);
    auto* pxRoot = static_cast<Vesk_BehaviourParams_BTM_Base*>(
        Node(VESK_BT_TYPE_BTM_CONTINUOUS, {Talmor_LevelData_QuarryWhileGettingAway(), Node(A1)}));
    pxRoot->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    auto* pxManager = static_cast<Vesk_Behaviour_BTM_Continuous*>(Build(pxRoot));
    ASSERT_NE(pxManager, nullptr);
    ASSERT_TRUE(pxManager->Activate());
    ASSERT_EQ(pxManager->GetActiveChild(), Child(pxManager, 1)) << "no grenade: the walk runs";

    SetReacting(true);
    for (int i = 0; i < 3; ++i)
        Tick(pxManager);
    EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0)) << "the flag takes over within a period";
    EXPECT_FALSE(Child(pxManager, 1)->IsActive()) << "the walk is stopped while the soldier gets away";
    for (int i = 0; i < 20; ++i)
        Tick(pxManager);
    EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 0)) << "held for as long as the flag stays up";
    EXPECT_EQ(Actions()[A1].iStarts, 1) << "no walk while the flag is up";

    SetReacting(false);
    for (int i = 0; i < 3; ++i)
        Tick(pxManager);
    EXPECT_EQ(pxManager->GetActiveChild(), Child(pxManager, 1)) << "the walk is taken up once the flag falls";
    EXPECT_EQ(Actions()[A1].iStarts, 2);
    EXPECT_FALSE(pxManager->IsFinished());
}
} // namespace
