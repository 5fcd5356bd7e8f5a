/*
 * Tests two sidestepping nodes, active avoidance of a vehicle and the strafe, against a scripted
 * world instead of real physics and navigation. SidestepWorld answers the nodes' queries from
 * plain fields and optional functions, StepperOwner gives position and size, and StepperBrain
 * counts the path searches on loan. The fixture joins them under one GUID and installs the world
 * before the brain is created. Tests set the world's fields, start a node through Step and read
 * the position it chose; the nodes are destroyed in TearDown while the brain still exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sidestep.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_sidestep.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_movement.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
const u32 uSTEPPER = 6401;
const u32 uVEHICLE = 6402;

// With its defaults it is an open world: no avoidance record, no clamping, sweeps that travel
// their full length, and a clear line of fire and sight. A test changes only the answer it is
// about.
class SidestepWorld : public Talmor_MovementWorld
{
public:
    // At most one record exists at a time, and the unregistered GUID stands for none.
    bool GetFirstAvoidanceRecord(Vesk_Project_Brain&, u32& ruGuid, Kelto_OBB& rxBox) override
    {
        ruGuid = m_uRecordGuid;
        rxBox = m_xRecordBox;
        return m_uRecordGuid != KELTO_GUID_UNREGISTERED;
    }
    // Logs each removal and also clears the current record if it is the one removed, so a node
    // that asks again is not given the same record.
    void RemoveAvoidanceRecord(Vesk_Project_Brain&, u32 uGuid) override
    {
        m_auRemoved.push_back(uGuid);
        if (uGuid == m_uRecordGuid)
            m_uRecordGuid = KELTO_GUID_UNREGISTERED;
    }
    bool FindPhysicalObject(u32 uGuid, Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xObjectAt;
        return uGuid == uVEHICLE;
    }
    bool IsInNearestWaypoint(Vesk_Project_Brain&, const Kelto_Vector_3&) override { return true; }
    bool ClampToNavigation(Vesk_Project_Brain&, Kelto_Vector_3& rxPoint) override
    {
        if (m_fnClamp)
            m_fnClamp(rxPoint);
        return true;
    }
    Kelto_Vector_3 SweepOwnerBox(Vesk_Project_Brain&, const Kelto_Vector_3&, const Kelto_Vector_3& xDisplacement) override
    {
        // Returns how far the box really gets. Giving back the full displacement means nothing was
        // in the way.
        return m_fnSweep ? m_fnSweep(xDisplacement) : xDisplacement;
    }
    bool IsLineOfFireBlocked(Vesk_Project_Brain&, const Kelto_Vector_3&, const Kelto_Vector_3&) override { return m_bNoLineOfFire; }
    bool CastSight(Vesk_Project_Brain&, const Kelto_Vector_3&, const Kelto_Vector_3&, bool& rbHitWorld,
                   f32& rfEntityDistance) override
    {
        rbHitWorld = m_bSightHitsWorld;
        rfEntityDistance = m_fSightEntityDistance;
        // An entity distance below zero means no entity was hit, so the default of -1 together
        // with no world hit reports a clear ray. A distance of 0 would count as a hit.
        return m_bSightHitsWorld || m_fSightEntityDistance >= 0.0f;
    }

    u32 m_uRecordGuid = KELTO_GUID_UNREGISTERED;
    Kelto_OBB m_xRecordBox{0.5f};
    Kelto_Vector_3 m_xObjectAt{0.0f, 0.0f, 0.0f};
    std::vector<u32> m_auRemoved;
    std::function<void(Kelto_Vector_3&)> m_fnClamp;
    std::function<Kelto_Vector_3(const Kelto_Vector_3&)> m_fnSweep;
    bool m_bNoLineOfFire = false;
    bool m_bSightHitsWorld = false;
    f32 m_fSightEntityDistance = -1.0f;
};

// A body 0.6 wide, 1.8 high and 0.6 deep, standing at a point the tests can move between calls.
// The expected bounding radius is worked out from these three sizes.
class StepperOwner : public vesk_test::DoubleOwner
{
public:
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xAt; }
    bool GetLocalBounds(Kelto_Bounding_Box& rxBox) override
    {
        rxBox = Kelto_Bounding_Box(-0.3f, 0.3f, 0.0f, 1.8f, -0.3f, 0.3f);
        return true;
    }
    Kelto_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
};

// Counts the functors lent and given back.
class StepperBrain : public talmor_bt_test::ActorBrain
{
public:
    explicit StepperBrain(Vesk_BrainOwner* pxOwner) : talmor_bt_test::ActorBrain(pxOwner) {}
    Kelto_Navigation::NavigationFunctor* AcquirePathSearch(u32 uType) override
    {
        Kelto_Navigation::NavigationFunctor* px = talmor_bt_test::ActorBrain::AcquirePathSearch(uType);
        // Only searches really handed out are counted. The increment comes before the maximum is
        // taken, so m_iMostLent is the highest number on loan at one moment and not the total
        // lent.
        if (px)
            m_iMostLent = std::max(m_iMostLent, ++m_iLent);
        return px;
    }
    void ReleasePathSearch(Kelto_Navigation::NavigationFunctor* pxFunctor) override
    {
        // A null release is still passed on but not counted, otherwise m_iLent could drop below
        // what was lent.
        if (pxFunctor)
            --m_iLent;
        talmor_bt_test::ActorBrain::ReleasePathSearch(pxFunctor);
    }
    s32 m_iLent = 0;
    s32 m_iMostLent = 0;
};

class SidestepTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // The brain's owner and the server entity share uSTEPPER, so a stance set on the entity
    // applies to the soldier whose node is under test. The movement world is installed before the
    // brain is created and initialised.
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        Kelto_AI_Navigation_System::Initialise();
        m_xOwner.m_uGuid = uSTEPPER;
        m_xStepper.m_uGuid = uSTEPPER;
        Talmor_ServerEntity_Actor::Create(uSTEPPER);
        Talmor_MovementWorld::Set(&m_xWorld);
        m_pxBrain.reset(new StepperBrain(&m_xStepper));
        m_pxBrain->Initialise();
        // The target lies 10 ahead along +z of a soldier at the origin, so a strafe of 2 ends at x
        // = -2 or x = 2 and a step back ends at z = -2.
        m_xStrafe.m_xTarget = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 10.0f)));
        m_xStrafe.m_xStrafeDistance = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(2.0f));
        m_xStrafe.m_xClearanceDistance = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(3.0f));
        SetMoveAwayFirst(false);
    }
    void TearDown() override
    {
        // Nodes are stopped and destroyed through the brain that built them, so this must come
        // before the brain is reset. A test may already have stopped its node, so Stop has to bear
        // being called twice.
        for (Vesk_Behaviour*& rpx : m_apxSteps)
        {
            rpx->Stop();
            m_pxBrain->DestroyBehaviour(rpx);
        }
        m_pxBrain.reset();
        Talmor_MovementWorld::Set(nullptr);
        Kelto_AI_Navigation_System::Shutdown();
        GameNodeFixture::TearDown();
    }
    void SetMoveAwayFirst(bool b)
    {
        m_xStrafe.m_xMoveAwayFirst = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(b));
    }
    // Creates a node, gives it its parameters and records it for TearDown, but leaves Start to the
    // test. The cast is unchecked, so T must be the class the brain builds for uType.
    template <class T>
    T* Step(u32 uType, const Vesk_BehaviourParams* pxParams)
    {
        Vesk_Behaviour* px = m_pxBrain->CreateBehaviour(uType);
        EXPECT_NE(px, nullptr);
        px->HandleParams(pxParams);
        m_apxSteps.push_back(px);
        return static_cast<T*>(px);
    }
    // The soldier inside a vehicle's box (4 by 2 by 5, centred 2 ahead of the vehicle), to its right.
    void PlaceInVehicleBox()
    {
        m_xWorld.m_uRecordGuid = uVEHICLE;
        m_xWorld.m_xObjectAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xWorld.m_xRecordBox = Kelto_OBB(Kelto_Bounding_Box(-1.0f, 1.0f, 0.0f, 2.0f, -0.5f, 4.5f));
        // 0.5 to the right of the box's middle line and level with its centre at z = 2, so the
        // nearer side face is the one at x = 1.
        m_xStepper.m_xAt = Kelto_Vector_3(0.5f, 0.0f, 2.0f);
    }

    SidestepWorld m_xWorld;
    StepperOwner m_xStepper;
    std::unique_ptr<StepperBrain> m_pxBrain;
    Talmor_BehaviourParams_BTA_ActiveAvoidance m_xAvoidance{0, TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE};
    Talmor_BehaviourParams_BTA_Strafe m_xStrafe{0, TALMOR_BT_TYPE_BTA_STRAFE};
    std::vector<Vesk_Behaviour*> m_apxSteps;
};

TEST_F(SidestepTest, ASoldierInsideAVehiclesBoxIsSentBeyondTheFaceOnItsSideByItsBoundingRadius)
{
    PlaceInVehicleBox();
    Talmor_Behaviour_BTA_ActiveAvoidance* pxNode =
        Step<Talmor_Behaviour_BTA_ActiveAvoidance>(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, &m_xAvoidance);
    ASSERT_TRUE(pxNode->Start());
    ASSERT_TRUE(pxNode->ComputeAvoidancePosition(m_xWorld.m_xRecordBox, uVEHICLE));
    // Half the diagonal of the owner's box: 0.5 * sqrt(0.36 + 3.24 + 0.36) is about 0.995. The
    // expected x is therefore about 1.995 on the right and -1.995 on the left.
    const f32 fRadius = 0.5f * std::sqrt(0.6f * 0.6f + 1.8f * 1.8f + 0.6f * 0.6f);
    EXPECT_NEAR(pxNode->GetAvoidancePosition().x, 1.0f + fRadius, 1e-4f);
    EXPECT_NEAR(pxNode->GetAvoidancePosition().z, 2.0f, 1e-4f);
    // On the vehicle's left the step goes the other way.
    m_xStepper.m_xAt = Kelto_Vector_3(-0.5f, 0.0f, 2.0f);
    // The node is not restarted. The position must be worked out again from where the owner is
    // now, replacing the earlier result.
    ASSERT_TRUE(pxNode->ComputeAvoidancePosition(m_xWorld.m_xRecordBox, uVEHICLE));
    EXPECT_NEAR(pxNode->GetAvoidancePosition().x, -1.0f - fRadius, 1e-4f);
}

// The same record is offered twice, first to an incapacitated soldier and then to one with stance
// 0. Only the second update may remove it, which shows that the stance is checked before the
// record is handled.
TEST_F(SidestepTest, ActiveAvoidanceDropsARecordNoLongerOverlappingAndDoesNothingWhileIncapacitated)
{
    Talmor_Behaviour_BTA_ActiveAvoidance* pxNode =
        Step<Talmor_Behaviour_BTA_ActiveAvoidance>(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, &m_xAvoidance);
    ASSERT_TRUE(pxNode->Start());
    m_xWorld.m_uRecordGuid = uVEHICLE;
    // From 10 to 12 in x and z, far from the soldier at the origin, so the record is out of date
    // and no step is needed.
    m_xWorld.m_xRecordBox = Kelto_OBB(Kelto_Bounding_Box(10.0f, 12.0f, 0.0f, 2.0f, 10.0f, 12.0f));
    Talmor_ServerEntity_Actor::FindByGUID(uSTEPPER)->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_INCAPACITATED);
    pxNode->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(m_xWorld.m_auRemoved.empty());
    Talmor_ServerEntity_Actor::FindByGUID(uSTEPPER)->SetInitialStance(0);
    pxNode->DoPerFrameUpdate(0.1f);
    ASSERT_EQ(m_xWorld.m_auRemoved.size(), 1u);
    EXPECT_EQ(m_xWorld.m_auRemoved[0], uVEHICLE);
    // Dropping an old record is not the end of the node's work; it keeps running.
    EXPECT_FALSE(pxNode->IsFinished());
}

TEST_F(SidestepTest, ActiveAvoidanceGivesBothFunctorsBackWhenItsWalkEnds)
{
    PlaceInVehicleBox();
    Talmor_Behaviour_BTA_ActiveAvoidance* pxNode =
        Step<Talmor_Behaviour_BTA_ActiveAvoidance>(TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE, &m_xAvoidance);
    ASSERT_TRUE(pxNode->Start());
    // No graph: the search fails, which ends the avoidance.
    pxNode->DoPerFrameUpdate(0.1f);
    // Two searches were out at the same moment, so the node did begin its walk. Without this check
    // a node that borrowed nothing would also pass the next line.
    EXPECT_EQ(m_pxBrain->m_iMostLent, 2);
    EXPECT_EQ(m_pxBrain->m_iLent, 0);
    EXPECT_FALSE(pxNode->HasFunctors());
    EXPECT_FALSE(m_pxBrain->IsActivelyAvoiding());
    EXPECT_EQ(pxNode->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false), nullptr);
    // Stopped in the middle, the same.
    pxNode->Stop();
    // The walk has already returned both searches, so a second release here would take the count
    // to -1.
    EXPECT_EQ(m_pxBrain->m_iLent, 0);
}

// In the open world both sides score the same, so the choice is left to chance. The fixed seed
// makes the sequence repeatable.
TEST_F(SidestepTest, StrafeWithEqualScoresPicksEachSideAboutHalfTheTime)
{
    Kelto_Random::SetSeed(2024);
    u32 auSides[2] = {0, 0};
    for (int i = 0; i < 200; ++i)
    {
        Talmor_Behaviour_BTA_Strafe* pxNode = Step<Talmor_Behaviour_BTA_Strafe>(TALMOR_BT_TYPE_BTA_STRAFE, &m_xStrafe);
        (void)pxNode->Start();
        const f32 x = pxNode->GetStrafePosition().x;
        // Whichever side is chosen, the step must be the full strafe distance of 2.
        ASSERT_NEAR(Kelto_Maths::Abs(x), 2.0f, 1e-5f);
        ++auSides[x < 0.0f ? 0 : 1];
        pxNode->Stop();
    }
    // The two counts add up to 200, so together these limits allow 71 to 129 for each side. For a
    // fair choice 70 is about four standard deviations (7.07 each) below the mean of 100.
    EXPECT_GT(auSides[0], 70u);
    EXPECT_GT(auSides[1], 70u);
}

// Each case makes one outcome the only acceptable one. It is repeated 8 times because a node that
// ignored the obstacle and chose at random would pass a single try half the time, but all eight
// only once in 256.
TEST_F(SidestepTest, StrafeStepsBackFirstWhenAskedAndRejectsASideThatIsBlockedOrOffTheGraph)
{
    struct Case
    {
        bool bMoveAway;
        // This flag and bPullRight act on the side at negative x, so in both cases the step has to
        // end at x = 2.
        bool bBlockRightSweep;
        bool bPullRight;
        f32 fExpectedX;
        f32 fExpectedZ;
    };
    // Side 0 lies at -x here (target ahead at +z), side 1 at +x.
    const Case axCases[] = {{true, false, false, 0.0f, -2.0f},
                            {false, true, false, 2.0f, 0.0f},
                            {false, false, true, 2.0f, 0.0f}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.bMoveAway << c.bBlockRightSweep << c.bPullRight);
        SetMoveAwayFirst(c.bMoveAway);
        // Both lambdas refer to the current case, so they are installed again on each pass. With
        // the flag set, a displacement of -2 comes back as -1, and a sweep that falls short rules
        // the side out.
        m_xWorld.m_fnSweep = [&](const Kelto_Vector_3& xDisplacement) {
            // A wall 1.5 along the way on the -x side, short of the 2.0 step.
            return c.bBlockRightSweep && xDisplacement.x < 0.0f ? xDisplacement * 0.5f : xDisplacement;
        };
        // A point at x = -2 is moved to -1.5. The clamp still returns true, so it is the shift of
        // the point that tells the node this side is off the graph.
        m_xWorld.m_fnClamp = [&](Kelto_Vector_3& rx) {
            if (c.bPullRight && rx.x < 0.0f)
                rx.x += 0.5f;
        };
        for (int i = 0; i < 8; ++i)
        {
            Talmor_Behaviour_BTA_Strafe* pxNode = Step<Talmor_Behaviour_BTA_Strafe>(TALMOR_BT_TYPE_BTA_STRAFE, &m_xStrafe);
            (void)pxNode->Start();
            EXPECT_NEAR(pxNode->GetStrafePosition().x, c.fExpectedX, 1e-5f);
            EXPECT_NEAR(pxNode->GetStrafePosition().z, c.fExpectedZ, 1e-5f);
            pxNode->Stop();
        }
    }
}

// Calls ScorePosition directly to see the numbers behind the choice. A blocked line of fire gives
// 2, a blocked sight 1 and a clear view 0.
TEST_F(SidestepTest, StrafeScoresByLineOfFireThenLineOfSight)
{
    Talmor_Behaviour_BTA_Strafe* pxNode = Step<Talmor_Behaviour_BTA_Strafe>(TALMOR_BT_TYPE_BTA_STRAFE, &m_xStrafe);
    (void)pxNode->Start();
    const Kelto_Vector_3 xAt(2.0f, 0.0f, 0.0f);
    struct Case
    {
        bool bNoLineOfFire;
        bool bHitsWorld;
        f32 fEntity;
        s32 iScore;
    };
    // The sight starts 1 below the point: the target is about 10.25 away.
    const Case axCases[] = {{true, false, -1.0f, 2}, {false, true, -1.0f, 1}, {false, false, 5.0f, 1},
                            {false, false, 9.9f, 0}, {false, false, -1.0f, 0}};
    for (const Case& c : axCases)
    {
        m_xWorld.m_bNoLineOfFire = c.bNoLineOfFire;
        m_xWorld.m_bSightHitsWorld = c.bHitsWorld;
        m_xWorld.m_fSightEntityDistance = c.fEntity;
        EXPECT_EQ(pxNode->ScorePosition(xAt), c.iScore) << c.bNoLineOfFire << c.bHitsWorld << c.fEntity;
    }
}

// A refused Start must leave the node as if it had never run: still IDLE and not finished. These
// parameters ask for the brain to be notified on finish, so the difference between refused and
// finished matters to the brain.
TEST_F(SidestepTest, AStrafeWhoseTargetDoesNotResolveIsRefusedWithoutFinishing)
{
    Talmor_BehaviourParams_BTA_Strafe xUnresolved(0, TALMOR_BT_TYPE_BTA_STRAFE);
    EXPECT_TRUE(xUnresolved.GetNotifyBrainOnFinish());
    Talmor_Behaviour_BTA_Strafe* pxNode = Step<Talmor_Behaviour_BTA_Strafe>(TALMOR_BT_TYPE_BTA_STRAFE, &xUnresolved);
    EXPECT_FALSE(pxNode->Start());
    EXPECT_FALSE(pxNode->IsFinished());
    EXPECT_EQ(pxNode->GetStrafeState(), Talmor_Behaviour_BTA_Strafe::IDLE);
}
} // namespace
