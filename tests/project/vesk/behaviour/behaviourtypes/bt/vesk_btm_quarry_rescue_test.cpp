#include <gtest/gtest.h>

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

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

// The rescuer as the entity system knows it, standing where the test puts it.
class RescuerObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    explicit RescuerObject(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    using Kelto_ServerEntity_PhysicalObject::GetPosition;
    Kelto_Vector_3 GetPosition() const override { return m_xAt; }
    Kelto_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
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

// Whether the rescuer is beside its mate, from where it stands: the mate lies at the origin, the place
// beside it 1 m out on +x and the approach point 2.5 m out. Near the place, or stopped anywhere
// against the mate's body (lying along z, 0.3 m to either side and 1 m to its head and feet, the
// rescuer 0.35 m round), it is; off beyond the place or away from the body it is not.
TEST_F(QuarryRescueReachTest, BesideTheMateIsNearThePlaceOrAgainstTheBody)
{
    RescuerObject* pxRescuer = new RescuerObject(m_xOwner.m_uGuid);
    m_pxBrain->m_xVariables[BTTestBrain::Key(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_RESCUE_POSITION))] =
        Kelto_Any_Type(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_pxBrain->m_xVariables[BTTestBrain::Key(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_QUARRY_RESCUE_APPROACH_POSITION))] =
        Kelto_Any_Type(Kelto_Vector_3(2.5f, 0.0f, 0.0f));
    struct Case
    {
        const char* pcName;
        Kelto_Vector_3 xAt;
        bool bBeside;
    };
    const Case axCases[] = {
        {"at the place", {1.0f, 0.0f, 0.0f}, true},
        {"against the body on the place's side", {0.65f, 0.0f, 0.0f}, true},
        {"against the body's other side", {-0.65f, 0.0f, 0.0f}, true},
        {"against its head", {0.0f, 0.0f, 1.35f}, true},
        {"against its feet, round on the other side", {-0.5f, 0.0f, -1.25f}, true},
        {"short of the place, 2.4 m out", {2.4f, 0.0f, 0.0f}, true},
        {"beyond the place, 2.8 m out", {2.8f, 0.0f, 0.0f}, false},
        {"off to the place's side, 2 m from the mate", {1.0f, 0.0f, 1.75f}, false},
        {"away from the body's other side", {-1.5f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : axCases)
    {
        pxRescuer->m_xAt = c.xAt;
        // A condition keeps its answer for its interval: each place gets a check of its own.
        auto* pxBeside = static_cast<Vesk_Behaviour_BTC_Base*>(Build(Talmor_LevelData_QuarryBesideMate()));
        ASSERT_NE(pxBeside, nullptr);
        EXPECT_EQ(pxBeside->Test(VESK_TEST_REASON_EVALUATE), c.bBeside) << c.pcName;
    }
    delete pxRescuer;
}
} // namespace
