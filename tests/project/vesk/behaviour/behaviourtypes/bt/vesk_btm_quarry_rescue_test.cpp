#include <gtest/gtest.h>

#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

using namespace vesk_bt_test;

namespace
{
// The rescuer's walks, scripted: to the place beside the mate (both tries), and out to the approach
// point; whether it stands beside the mate after each try; and the resuscitation that follows.
const u32 A_TO_PLACE = A1, A_TO_APPROACH = A2, A_RESUSCITATE = A3;
const u32 C_BESIDE = C1, C_BESIDE_AGAIN = C2;

class QuarryRescueReachTest : public BTFixture
{
};

// Quarry's way to a fallen mate's side, under a Serial that resuscitates once it is there, as its
// rescue runs it. A walk that ends short of the place is tried once more by way of the approach
// point; one that got there the first time makes no detour; one that gets there neither time gives
// the rescue up with no resuscitation.
TEST_F(QuarryRescueReachTest, AWalkThatEndsShortIsTriedOnceMoreByTheApproachPoint)
{
    struct Case
    {
        const char* pcName;
        bool bBesideFirst, bBesideAgain;
        int iPlaceWalks, iApproachWalks, iResuscitations;
        bool bFailed;
    };
    const Case axCases[] = {
        {"there at the first walk", true, true, 1, 0, 1, false},
        {"short, then there from the approach point", false, true, 2, 1, 1, false},
        {"short both times", false, false, 2, 1, 0, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pcName);
        Actions().clear();
        Conditions().clear();
        // Each walk takes a few updates and fails, as a walk that never arrives is given up; the
        // resuscitation takes longer than the test looks.
        for (const u32 uWalk : {A_TO_PLACE, A_TO_APPROACH})
        {
            Actions()[uWalk].iUpdates = 3;
            Actions()[uWalk].aiRuns = {RUN_FAILS};
        }
        Actions()[A_RESUSCITATE].iUpdates = 1000;
        Conditions()[C_BESIDE].bResult = c.bBesideFirst;
        Conditions()[C_BESIDE_AGAIN].bResult = c.bBesideAgain;
        auto* pxRevive = static_cast<Vesk_BehaviourParams_BTM_Base*>(
            Node(VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_QuarryReachMate(Node(A_TO_PLACE), Node(C_BESIDE), Node(A_TO_APPROACH),
                                                                             Node(A_TO_PLACE), Node(C_BESIDE_AGAIN)),
                                           Node(A_RESUSCITATE)}));
        pxRevive->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
        Vesk_Behaviour* pxRoot = Build(pxRevive);
        ASSERT_NE(pxRoot, nullptr);
        ASSERT_TRUE(pxRoot->Activate());
        for (int i = 0; i < 30 && !pxRoot->IsFinished(); ++i)
            Tick(pxRoot);

        EXPECT_EQ(Actions()[A_TO_PLACE].iStarts, c.iPlaceWalks);
        EXPECT_EQ(Actions()[A_TO_APPROACH].iStarts, c.iApproachWalks);
        EXPECT_EQ(Actions()[A_RESUSCITATE].iStarts, c.iResuscitations);
        EXPECT_EQ(pxRoot->IsFinished(), c.bFailed) << "a rescue under way goes on resuscitating";
        if (c.bFailed)
        {
            EXPECT_TRUE(pxRoot->HasFailed()) << "a rescuer that never got there gives the rescue up";
        }
        if (c.iApproachWalks > 0)
        {
            EXPECT_EQ(Conditions()[C_BESIDE_AGAIN].iTests, 1) << "the second try checks where it stands once it is in";
        }
        pxRoot->Stop();
    }
}
} // namespace
