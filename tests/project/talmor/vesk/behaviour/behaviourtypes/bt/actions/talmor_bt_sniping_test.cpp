/*
 * Runs the sniping actions of the behaviour tree with a scripted brain, sight and walk, and checks
 * how they start, choose postures, track, fire, move on and are restored. A sniping test makes its
 * points, names one as in use, places the target and then starts the action, because starting
 * needs an active point in use. Time passes only through PerFrameUpdate, in steps of 0.1 seconds,
 * so frame counts stand for seconds. The walk records its destinations in a static list, which
 * SetUp empties. The last test covers the saved blocks of these and related nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_sniping.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_sniping.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_weaponactions_test_support.h"

namespace
{
using namespace weaponactions_test;
typedef Talmor_ServerNode_SniperPoint SnipePoint;
typedef Talmor_Behaviour_BTA_AlertSniping AlertSniping;

// The threat and what the sniper's eyes hold of it, as the test sets them.
class SnipingKnowledge : public ScriptedKnowledge
{
public:
    // The entry stays owned by this object; callers get a plain pointer to it, or null while no
    // threat is set.
    Vesk_Knowledge* GetCurrentThreat() override { return m_bThreat ? &m_xThreat : nullptr; }
    Vesk_Knowledge* FindVisionKnowledge(u32 uGuid) override
    {
        // Needs both the seen flag and a matching guid, so a threat can be current and yet out of
        // sight. That is how the tests hide the target.
        return m_bSeen && uGuid == m_xThreat.m_uGUID ? &m_xThreat : nullptr;
    }
    void See(bool bSeen)
    {
        m_bSeen = bSeen;
        // The entry remains a vision entry when sight is lost; only its state changes, from 1 to
        // 2.
        m_xThreat.m_eSenseType = VESK_SENSE_TYPE_VISION;
        m_xThreat.m_eState = bSeen ? 1u : 2u;
    }
    Vesk_Knowledge m_xThreat;
    bool m_bThreat = false;
    bool m_bSeen = false;
};

// A walk to a linked point that always finds its path and arrives when the test says.
class SnipingWalk : public Vesk_Behaviour_Movement
{
public:
    // Type 5 is the number under which SnipingBrain creates this walk and under which the tests
    // find it among the action's children.
    explicit SnipingWalk(Vesk_Brain* pxBrain) : Vesk_Behaviour_Movement(5, pxBrain) {}
    bool FindPathTo(const Kelto_Vector_3& xTarget) override
    {
        m_axTargets.push_back(xTarget);
        return true;
    }
    bool StartTraversingRoute() override { return true; }
    // Does nothing, so the walk ends only when a test marks it finished.
    void PerFrameUpdate(f32) override {}
    // Static because the walk is created and removed by the action: the list can be read without a
    // pointer to the walk and outlives it.
    static std::vector<Kelto_Vector_3> m_axTargets;
};
std::vector<Kelto_Vector_3> SnipingWalk::m_axTargets;

// Replaces the knowledge system and behaviour type 5 with scripted ones and leaves the other types
// to the base brain. Size and creation are asked for separately, so both functions must single out
// the same type.
class SnipingBrain : public WeaponActionsBrain
{
public:
    explicit SnipingBrain(Vesk_BrainOwner* pxOwner) : WeaponActionsBrain(pxOwner) {}
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override { return new SnipingKnowledge; }
    u32 GetBehaviourSize(u32 uType) override
    {
        // The memory handed to CreateBehaviourHere is measured by this answer, so it must be the
        // size of the class constructed there.
        return uType == 5 ? static_cast<u32>(sizeof(SnipingWalk)) : WeaponActionsBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        // Constructs in the memory passed in and allocates nothing. The global form of new ignores
        // any operator new of the class.
        return uType == 5 ? ::new (pMemory) SnipingWalk(this) : WeaponActionsBrain::CreateBehaviourHere(uType, pMemory);
    }
    // The cast holds because CreateKnowledgeSystem above makes no other type.
    SnipingKnowledge& Sight() { return *static_cast<SnipingKnowledge*>(GetKnowledgeSystem()); }
};

// Gives each test a soldier with a SnipingBrain, a target actor and helpers for points, sight and
// frames. It owns the points it makes.
class SnipingTest : public WeaponActionsTest
{
protected:
    void SetUp() override
    {
        WeaponActionsTest::SetUp();
        // The base SetUp has already made a brain. It is replaced here, and Brain() depends on
        // that replacement.
        delete m_pxBrain;
        m_pxBrain = new SnipingBrain(&m_xOwner);
        // Called on the finished object, so virtual calls from it reach SnipingBrain's overrides.
        m_pxBrain->Initialise();
        m_pxTarget = MakeActor(TARGET);
        m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_STANDING);
        SnipingWalk::m_axTargets.clear();
    }
    void TearDown() override
    {
        // The actions go first, while the points and the brain they refer to still exist.
        DestroyNodes();
        for (SnipePoint* px : m_apxPoints)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        Kelto_ServerEntity_Node::ClearKDTree();
        WeaponActionsTest::TearDown();
    }
    SnipingBrain& Brain() { return *static_cast<SnipingBrain*>(m_pxBrain); }
    // A sniper point facing +z with every sector of every posture open.
    SnipePoint* Point(u32 uGuid, const Kelto_Vector_3& xAt = Kelto_Vector_3(0, 0, 0), std::vector<u32> auLinks = {})
    {
        SnipePoint* pxPoint = new SnipePoint(uGuid);
        pxPoint->SetPosition(xAt);
        // One call for each of the three postures; true opens all of its sectors.
        for (u32 u = 0; u < 3; ++u)
            pxPoint->BuildDefaultSectors(u, true);
        // Every slot is written. Those beyond the given links get the unregistered guid, so no
        // leftover value can pass for a link.
        for (u32 u = 0; u < SnipePoint::MAX_LINKED_SNIPER_POINTS; ++u)
            pxPoint->m_auLinkedSniperPointGuids[u] = u < auLinks.size() ? auLinks[u] : KELTO_GUID_UNREGISTERED;
        pxPoint->SetActive(true);
        // Points are kept in order of creation and tests index them that way: m_apxPoints[3] is
        // the fourth one made.
        m_apxPoints.push_back(pxPoint);
        // The brain stores just the guid of its point, so the lookup by guid has to lead back to
        // this object.
        EXPECT_EQ(SnipePoint::FindByGUID(uGuid), pxPoint);
        return pxPoint;
    }
    template <class T> T* StartSniping(u32 uType, bool* pbStarted = nullptr)
    {
        // Static, so the parameters outlive every action started with them.
        static Talmor_BehaviourParams_BTA_PassiveSniping s_xPassive(1027, 1027);
        static Talmor_BehaviourParams_BTA_AlertSniping s_xAlert(1028, 1028);
        // The cast gives both branches a common type, since neither parameter class converts to
        // the other. T has to be the class that belongs to uType.
        return Start<T>(uType, uType == 1027 ? static_cast<Vesk_BehaviourParams*>(&s_xPassive) : &s_xAlert, pbStarted);
    }
    // The target seen at an elevation above the weapon marker, 10 ahead along +z.
    void TargetAbove(f32 fDegrees)
    {
        m_pxTarget->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 10.0f));
        Kelto_Vector_3 xAim;
        // The marker is placed from the aim point, not from the actor's origin, so that the angle
        // is exact. At 30 degrees it sits 10 back and 10 * tan 30 = 5.77 lower.
        m_pxTarget->GetTargetPoint(xAim);
        // The world's y axis points down.
        m_xWorld.m_xMarkerPosition = xAim + Kelto_Vector_3(0.0f, 10.0f * std::tan(fDegrees * 3.14159265f / 180.0f), -10.0f);
        // Without rotation the weapon points along +z, towards the target's heading.
        m_xWorld.m_xMarkerOrientation = Kelto_Maths::IdentityMatrix3x3;
        m_xWorld.m_bMarker = true;
        // FindVisionKnowledge compares this guid, so without it the target would never count as
        // seen.
        Brain().Sight().m_xThreat.m_uGUID = TARGET;
        Brain().Sight().m_bThreat = true;
        Brain().Sight().See(true);
    }
    // Stops early once the node has finished, so uCount is an upper limit and a finished node is
    // not updated again.
    void Frames(Vesk_Behaviour* pxNode, u32 uCount, f32 fSeconds = 0.1f)
    {
        for (u32 u = 0; u < uCount && !pxNode->IsFinished(); ++u)
            pxNode->PerFrameUpdate(fSeconds);
    }

    Talmor_ServerEntity_Actor* m_pxTarget = nullptr;
    std::vector<SnipePoint*> m_apxPoints;
};

TEST_F(SnipingTest, SetAtSniperPointTakesOnlyAGuidAndLeaveClearsIt)
{
    // Set beforehand, to show that the failed action leaves the old point in place.
    m_pxBrain->SetSniperPointInUse(9120);
    Talmor_BehaviourParams_BTA_SetAtSniperPoint xParams(1025, 1025);
    // An object value is refused although it names a sniper point; the parameter must hold a bare
    // guid.
    xParams.m_xSniperPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(9121, TALMOR_ENTITYCLASS_SNIPERPOINT)));
    Vesk_Behaviour* pxSet = Start<Vesk_Behaviour>(1025, &xParams);
    // The action does its whole work on starting, so no frame is run before the result is read.
    EXPECT_TRUE(pxSet->IsFinished() && pxSet->HasFailed());
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 9120u);

    xParams.m_xSniperPoint = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Guid(9121)));
    pxSet = Start<Vesk_Behaviour>(1025, &xParams);
    EXPECT_TRUE(pxSet->IsFinished());
    EXPECT_FALSE(pxSet->HasFailed());
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 9121u);

    Talmor_BehaviourParams_BTA_LeaveSniperPoint xLeave(1026, 1026);
    Vesk_Behaviour* pxLeave = Start<Vesk_Behaviour>(1026, &xLeave);
    EXPECT_TRUE(pxLeave->IsFinished());
    EXPECT_FALSE(pxLeave->HasFailed());
    // 999 is what the brain reports when it is at no point.
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 999u);
}

TEST_F(SnipingTest, PassiveSnipingEndsWhenItsPointChangesOrGoesAway)
{
    Point(9120);
    Point(9121);
    // Moved on by another node: failed the next frame.
    m_pxBrain->SetSniperPointInUse(9120);
    bool bStarted = false;
    auto* pxPassive = StartSniping<Talmor_Behaviour_BTA_PassiveSniping>(1027, &bStarted);
    ASSERT_TRUE(bStarted);
    // Changes the point in use behind the action's back, as another node could do.
    m_pxBrain->SetSniperPointInUse(9121);
    pxPassive->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxPassive->IsFinished() && pxPassive->HasFailed());
    // The failing action leaves the newer point alone and does not clear it.
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 9121u);

    // Its point switched off: the brain is at none, and the action ends without failing.
    pxPassive = StartSniping<Talmor_Behaviour_BTA_PassiveSniping>(1027, &bStarted);
    ASSERT_TRUE(bStarted);
    // Index 1 is point 9121, the one now in use.
    m_apxPoints[1]->SetActive(false);
    pxPassive->PerFrameUpdate(0.1f);
    EXPECT_TRUE(pxPassive->IsFinished());
    EXPECT_FALSE(pxPassive->HasFailed());
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 999u);

    // At no point, or an inactive one, the start fails.
    pxPassive = StartSniping<Talmor_Behaviour_BTA_PassiveSniping>(1027, &bStarted);
    EXPECT_FALSE(bStarted);
    // Point 9121 is still switched off from the step above, so naming it does not help the start.
    m_pxBrain->SetSniperPointInUse(9121);
    pxPassive = StartSniping<Talmor_Behaviour_BTA_PassiveSniping>(1027, &bStarted);
    EXPECT_FALSE(bStarted);
    EXPECT_TRUE(pxPassive->HasFailed());
}

TEST_F(SnipingTest, PassiveSnipingLooksRoundEveryFiveToNineSeconds)
{
    SnipePoint* pxPoint = Point(9120);
    m_pxBrain->SetSniperPointInUse(9120);
    bool bStarted = false;
    auto* pxPassive = StartSniping<Talmor_Behaviour_BTA_PassiveSniping>(1027, &bStarted);
    ASSERT_TRUE(bStarted);
    // Standing facing +z: the actor's own facing lies in a standing sector.
    EXPECT_EQ(pxPassive->m_iCurrentPosture, static_cast<s32>(TALMOR_SNIPERPOINT_POSTURE_STANDING));
    EXPECT_NE(pxPassive->m_iCurrentSector, 8);
    // In 40 seconds there is room for 40 / 9 = 4.4 to 40 / 5 = 8 looks, hence the limits of 4 and
    // 8 below.
    u32 uLooks = 0;
    for (u32 uFrame = 0; uFrame < 400; ++uFrame)
    {
        const f32 fBefore = pxPassive->m_fLookAroundTimer;
        pxPassive->PerFrameUpdate(0.1f);
        ASSERT_FALSE(pxPassive->IsFinished());
        // The timer counts down, so a rise within a frame marks a new look and shows the freshly
        // drawn delay.
        if (pxPassive->m_fLookAroundTimer > fBefore)
        {
            ++uLooks;
            EXPECT_GE(pxPassive->m_fLookAroundTimer, 5.0f);
            EXPECT_LE(pxPassive->m_fLookAroundTimer, 9.0f);
            // The look direction is horizontal, and the brain's desired facing has to follow it
            // within rounding.
            EXPECT_EQ(pxPassive->m_xLookDirection.y, 0.0f);
            EXPECT_LT((m_pxBrain->GetDesiredFacing() - pxPassive->m_xLookDirection).Magnitude(), 1e-5f);
        }
    }
    // 40 s of looking round at 5 to 9 s a look.
    EXPECT_GE(uLooks, 4u);
    EXPECT_LE(uLooks, 8u);

    // With every sector closed the next look finds nothing and fails.
    for (u32 u = 0; u < 3; ++u)
        pxPoint->BuildDefaultSectors(u, false);
    // Closing the sectors does not end the action until the next look is due. With 6.35 seconds
    // left, 62 frames still run, and three more carry the time past zero.
    const f32 fLeft = pxPassive->m_fLookAroundTimer;
    Frames(pxPassive, static_cast<u32>(fLeft / 0.1f) - 1);
    EXPECT_FALSE(pxPassive->IsFinished());
    Frames(pxPassive, 3);
    EXPECT_TRUE(pxPassive->IsFinished() && pxPassive->HasFailed());
}

TEST_F(SnipingTest, ThePostureFollowsTheTargetsElevationBands)
{
    struct Case
    {
        // The posture the choice starts from. The bands overlap on purpose of the expected values:
        // the same angle can give different results from different bases.
        s32 iBase;
        f32 fDegrees;
        bool bMarkerAbove;
        s32 iExpected;
    };
    const s32 S = TALMOR_SNIPERPOINT_POSTURE_STANDING, C = TALMOR_SNIPERPOINT_POSTURE_CROUCHING,
              P = TALMOR_SNIPERPOINT_POSTURE_PRONE;
    const Case axCases[] = {
        // From standing: prone below 8 degrees, crouching from 11 to 50, else unchanged.
        {S, 5.0f, true, P}, {S, 9.5f, true, S}, {S, 30.0f, true, C}, {S, 49.0f, false, C}, {S, 60.0f, true, S},
        // From crouching: prone below 8, standing from 50.
        {C, 5.0f, true, P}, {C, 9.5f, true, C}, {C, 30.0f, true, C}, {C, 60.0f, true, S},
        // From prone: up to crouching in the middle band when above the target or past 20 degrees.
        {P, 5.0f, true, P}, {P, 9.5f, true, P}, {P, 15.0f, false, P}, {P, 15.0f, true, C}, {P, 30.0f, false, C},
        {P, 60.0f, true, S},
    };
    // Indexed by posture: 0 standing, 1 crouching, 2 prone. The tables further down switch off one
    // entry at a time.
    const bool abAll[3] = {true, true, true};
    // Angles are passed as cosines, which shrink as the angle grows: past 20 degrees means a
    // cosine below about 0.94.
    const f32 fProneToCrouch = std::cos(20.0f * 3.14159265f / 180.0f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.iBase << " at " << c.fDegrees);
        // The choice is a static function of its arguments, so the bands can be tried without a
        // point, a brain or a target.
        EXPECT_EQ(AlertSniping::ChoosePosture(c.iBase, std::cos(c.fDegrees * 3.14159265f / 180.0f), c.bMarkerAbove, abAll,
                                              fProneToCrouch),
                  c.iExpected);
    }
    // Postures the point does not allow are passed over.
    const bool abNoCrouch[3] = {true, false, true};
    const bool abNoStand[3] = {false, true, true};
    const f32 fCos60 = std::cos(60.0f * 3.14159265f / 180.0f);
    const f32 fCos30 = std::cos(30.0f * 3.14159265f / 180.0f);
    // From standing at 30 degrees crouching would be chosen. Where the point forbids it the sniper
    // stays up, and from prone it goes on to standing.
    EXPECT_EQ(AlertSniping::ChoosePosture(S, fCos30, true, abNoCrouch, fProneToCrouch), S);
    EXPECT_EQ(AlertSniping::ChoosePosture(P, fCos30, true, abNoCrouch, fProneToCrouch), S);
    // At 60 degrees a prone sniper would stand; with standing forbidden it settles for crouching.
    EXPECT_EQ(AlertSniping::ChoosePosture(P, fCos60, true, abNoStand, fProneToCrouch), C);
}

TEST_F(SnipingTest, ATargetThirtyDegreesUpMakesTheStandingSniperCrouchOnceInFiveSeconds)
{
    Point(9120);
    m_pxBrain->SetSniperPointInUse(9120);
    TargetAbove(30.0f);
    bool bStarted = false;
    auto* pxAlert = StartSniping<AlertSniping>(1028, &bStarted);
    ASSERT_TRUE(bStarted);
    // The posture changes in the very first frame, because no earlier change holds it back.
    pxAlert->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxAlert->m_iCurrentPosture, static_cast<s32>(TALMOR_SNIPERPOINT_POSTURE_CROUCHING));
    // The action's posture and the soldier's stance are separate values and have to move together.
    EXPECT_EQ(m_pxSoldier->GetStance(), Talmor_ServerEntity_Actor::STANCE_CROUCHING);
    EXPECT_TRUE(m_pxSoldier->IsAiming());
    EXPECT_EQ(pxAlert->m_uTrackedTargetGUID, TARGET);
    EXPECT_FALSE(m_pxBrain->GetShotsMustMiss());
    // Now almost level: prone would suit, but not before the five seconds are over.
    TargetAbove(3.0f);
    // 48 frames are 4.8 seconds, still inside the five. The next three bring the time to 5.1 and
    // release the change to prone.
    Frames(pxAlert, 48);
    EXPECT_EQ(pxAlert->m_iCurrentPosture, static_cast<s32>(TALMOR_SNIPERPOINT_POSTURE_CROUCHING));
    Frames(pxAlert, 3);
    EXPECT_EQ(pxAlert->m_iCurrentPosture, static_cast<s32>(TALMOR_SNIPERPOINT_POSTURE_PRONE));
    EXPECT_EQ(m_pxSoldier->GetStance(), Talmor_ServerEntity_Actor::STANCE_PRONE);
}

TEST_F(SnipingTest, AHiddenTargetStaysTrackedWithMissingShotsForTheMemoryTime)
{
    Point(9120);
    m_pxBrain->SetSniperPointInUse(9120);
    TargetAbove(3.0f);
    auto* pxAlert = StartSniping<AlertSniping>(1028);
    pxAlert->PerFrameUpdate(0.1f);
    ASSERT_EQ(pxAlert->m_uTrackedTargetGUID, TARGET);
    // The frame counts below are worked out from this hold time, so the test stops here if the
    // tuning differs.
    ASSERT_EQ(m_pxBrain->GetSniperTuning().m_fEngagementHold, 6.0f);
    Brain().Sight().See(false);
    // 5.8 seconds after losing sight, the target is still tracked and aimed at, but the shots are
    // made to miss.
    Frames(pxAlert, 58);
    EXPECT_EQ(pxAlert->m_uTrackedTargetGUID, TARGET);
    EXPECT_TRUE(m_pxBrain->GetShotsMustMiss());
    EXPECT_TRUE(m_pxSoldier->IsAiming());
    // Now 6.1 seconds have gone by and the target is dropped. The action itself goes on and waits.
    Frames(pxAlert, 3);
    EXPECT_EQ(pxAlert->m_uTrackedTargetGUID, 999u);
    EXPECT_FALSE(m_pxSoldier->IsAiming());
    EXPECT_FALSE(pxAlert->IsFinished());
    // Seen again, the shots hit again.
    Brain().Sight().See(true);
    pxAlert->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxAlert->m_uTrackedTargetGUID, TARGET);
    EXPECT_FALSE(m_pxBrain->GetShotsMustMiss());
}

TEST_F(SnipingTest, WithNoShotsLeftTheSniperMovesToTheNearestActiveLinkedPoint)
{
    // Three links with different fates: 9121 is usable but 20 away, 9122 is nearest but switched
    // off, and 9123 at 8 is the one to take.
    Point(9120, Kelto_Vector_3(0, 0, 0), {9121, 9122, 9123});
    Point(9121, Kelto_Vector_3(20, 0, 0));
    Point(9122, Kelto_Vector_3(5, 0, 0))->SetActive(false);
    Point(9123, Kelto_Vector_3(8, 0, 0));
    m_pxBrain->SetSniperPointInUse(9120);
    TargetAbove(3.0f);
    auto* pxAlert = StartSniping<AlertSniping>(1028);
    ASSERT_FALSE(pxAlert->IsFinished());
    // Running out of shots is what sets off the move; the action notices it in its next frame.
    m_pxBrain->EditSniperTuning().m_uShotCount = 0;
    pxAlert->PerFrameUpdate(0.1f);
    // No linked point sees the target, so the nearest of the usable ones.
    EXPECT_EQ(pxAlert->m_iAlertSnipingState, AlertSniping::ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT);
    ASSERT_EQ(SnipingWalk::m_axTargets.size(), 1u);
    EXPECT_EQ(SnipingWalk::m_axTargets[0], Kelto_Vector_3(8, 0, 0));
    // The new point is taken when the walk begins, not on arrival, and it is occupied from then
    // on.
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 9123u);
    EXPECT_EQ(m_pxBrain->GetCurrentSniperPoint().m_uGuid, 9123u);
    EXPECT_TRUE(m_apxPoints[3]->IsOccupied());
    EXPECT_FALSE(m_pxSoldier->IsAiming());
    // The fire action must be gone before the sniper walks.
    EXPECT_EQ(pxAlert->FindChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, false), nullptr);
    // Arrived: sniping again, with a new count of shots.
    pxAlert->FindChildWithType(5, false)->SetFinished(true);
    // The action sees the finished walk in this frame, removes it and returns to sniping.
    pxAlert->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxAlert->m_iAlertSnipingState, AlertSniping::ALERTSNIPINGSTATE_SNIPING);
    EXPECT_FALSE(pxAlert->IsFinished());
    // The count was set to 0 above, so at least 3 shows that it was drawn anew.
    EXPECT_GE(m_pxBrain->GetSniperTuning().m_uShotCount, 3u);
    EXPECT_EQ(pxAlert->FindChildWithType(5, false), nullptr);

    // Stopping gives the point up.
    pxAlert->Stop();
    EXPECT_FALSE(m_apxPoints[3]->IsOccupied());
    EXPECT_FALSE(m_pxSoldier->IsAiming());
}

TEST_F(SnipingTest, WithoutAUsableLinkedPointTheSniperStays)
{
    Point(9120, Kelto_Vector_3(0, 0, 0), {9121});
    // Active but occupied, which rules out the only link.
    Point(9121, Kelto_Vector_3(8, 0, 0))->SetOccupied(true);
    m_pxBrain->SetSniperPointInUse(9120);
    TargetAbove(3.0f);
    auto* pxAlert = StartSniping<AlertSniping>(1028);
    m_pxBrain->EditSniperTuning().m_uShotCount = 0;
    // Five frames rather than one, to show that the sniper goes on staying while the shot count is
    // zero.
    Frames(pxAlert, 5);
    EXPECT_EQ(pxAlert->m_iAlertSnipingState, AlertSniping::ALERTSNIPINGSTATE_SNIPING);
    EXPECT_TRUE(SnipingWalk::m_axTargets.empty());
    EXPECT_EQ(m_pxBrain->GetSniperPointInUse(), 9120u);
    EXPECT_FALSE(pxAlert->IsFinished());
}

TEST_F(SnipingTest, LyingDownTheSniperFiresOnceTheHeadingsAgree)
{
    Point(9120);
    m_pxBrain->SetSniperPointInUse(9120);
    GiveCurrentWeapon();
    m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_PRONE);
    // Headings of 0 and 6 degrees off the target allow firing and 10 does not, while pitches of 40
    // up to -30 change nothing.
    struct Case
    {
        f32 fWeaponYawDegrees;
        f32 fWeaponPitchDegrees;
        bool bFires;
    };
    // The target is far above the rifle: only the heading counts.
    for (const Case& c : {Case{0.0f, 40.0f, true}, Case{6.0f, -30.0f, true}, Case{10.0f, 0.0f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.fWeaponYawDegrees << ", " << c.fWeaponPitchDegrees);
        TargetAbove(3.0f);
        auto* pxAlert = StartSniping<AlertSniping>(1028);
        ASSERT_FALSE(pxAlert->IsFinished());
        // Set again after the start, so each case is judged lying down whatever the start did to
        // the stance.
        m_pxSoldier->SetInitialStance(Talmor_ServerEntity_Actor::STANCE_PRONE);
        const f32 fYaw = c.fWeaponYawDegrees * 3.14159265f / 180.0f;
        const f32 fPitch = c.fWeaponPitchDegrees * 3.14159265f / 180.0f;
        Kelto_Matrix_3x3 xWeapon = Kelto_Maths::IdentityMatrix3x3;
        // Only the third column, the direction the weapon points in, is turned. Yaw moves it
        // between x and z, and pitch moves it along y.
        xWeapon.SetColumns(xWeapon.GetColumn0(), xWeapon.GetColumn1(),
                           Kelto_Vector_3(std::sin(fYaw) * std::cos(fPitch), std::sin(fPitch), std::cos(fYaw) * std::cos(fPitch)));
        m_xWorld.m_xMarkerOrientation = xWeapon;
        pxAlert->PerFrameUpdate(0.1f);
        EXPECT_EQ(pxAlert->FindChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, false) != nullptr, c.bFires);
        // Losing the target puts the rifle down.
        Brain().Sight().m_bThreat = false;
        // Empties the memory time, so the lost target is given up in the next frame instead of
        // after six seconds.
        pxAlert->m_fTargetMemoryTimer = 0.0f;
        pxAlert->PerFrameUpdate(0.1f);
        EXPECT_EQ(pxAlert->FindChildWithType(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, false), nullptr);
        // Each case starts its own action, so the old one is removed before the next begins.
        DestroyNodes();
    }
}

TEST_F(SnipingTest, AnAlertSniperRestoredOnTheMoveRefusesToStart)
{
    Point(9120);
    m_pxBrain->SetSniperPointInUse(9120);
    Kelto_TestAssertCapture xReports;
    // Created by hand instead of through StartSniping, because the saved state has to be read
    // between HandleParams and Start.
    auto* pxAlert = static_cast<AlertSniping*>(m_pxBrain->CreateBehaviour(1028));
    m_apxNodes.push_back(pxAlert);
    static Talmor_BehaviourParams_BTA_AlertSniping s_xParams(1028, 1028);
    pxAlert->HandleParams(&s_xParams);
    // Exists only to write a block that holds the moving state; it is never started.
    Talmor_Behaviour_BTA_AlertSniping xMoving(m_pxBrain);
    xMoving.m_iAlertSnipingState = AlertSniping::ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT;
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xMoving.WriteToChunkStream(x); });
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    ASSERT_TRUE(pxAlert->ReadFromChunkStream(xIn));
    // 1 is the value of the moving state that was written.
    EXPECT_EQ(pxAlert->m_iAlertSnipingState, 1);
    // A refused start also leaves the action finished and failed.
    EXPECT_FALSE(pxAlert->Start());
    EXPECT_TRUE(pxAlert->IsFinished() && pxAlert->HasFailed());
}
} // namespace

namespace
{
// Every block of the sniping, route and rescue nodes refuses a version it does not know, with its
// own class in the report, and reads back what it wrote to the last byte.
TEST_F(SnipingTest, EveryBlockRefusesAnUnknownVersionAndReadsBackItsOwn)
{
    struct Row
    {
        u32 uType;
        // Chooses the prefix of the class name in the report, and the first version that the
        // node's own block refuses.
        bool bDecorator;
        const char* szClass;
        // A version the parameter reader refuses. It differs from class to class: 7 for the two
        // route actions, 2 for the other actions and 1 for the decorator.
        u32 uUnknown;
    };
    const Row axRows[] = {
        {1009, false, "CreateTacticalRoute", 7},        {1010, false, "IncrementTacticalRouteIndex", 7},
        {1019, false, "PickupIncapacitatedAI", 2},      {1020, false, "DropIncapacitatedAI", 2},
        {1021, false, "ResuscitateIncapacitatedAI", 2}, {1025, false, "SetAtSniperPoint", 2},
        {1026, false, "LeaveSniperPoint", 2},           {1027, false, "PassiveSniping", 2},
        {1028, false, "AlertSniping", 2},               {3000, true, "LockRescue", 1},
    };
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.szClass);
        Vesk_BehaviourParams* pxParams = Talmor_BT_NodeTypes::CreateParams(r.uType, r.uType);
        ASSERT_NE(pxParams, nullptr);
        // The parameters are written just as they were created, with default values.
        const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxParams->WriteToChunkStream(x); });
        {
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
            EXPECT_TRUE(pxParams->ReadFromChunkStream(xIn));
            EXPECT_EQ(xIn.GetPosition(), au.size());
        }
        std::vector<u8> auNewer = au;
        // Byte 0 is the low byte of the version number that opens the block, so the rest stays
        // valid and only the version can cause the refusal.
        auNewer[0] = static_cast<u8>(r.uUnknown);
        {
            Kelto_TestAssertCapture xReports;
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auNewer.size()), static_cast<const void*>(auNewer.data()));
            EXPECT_FALSE(pxParams->ReadFromChunkStream(xIn));
            EXPECT_TRUE(xReports.Has(std::string("Talmor_BehaviourParams_") + (r.bDecorator ? "BTD_" : "BTA_") + r.szClass +
                                     "::ReadFromChunkStream - unhandled chunk version (" + std::to_string(r.uUnknown) + ")"))
                << xReports.Text();
        }
        // The parameters belong to the test and are deleted here, while the node below goes to the
        // fixture's list.
        delete pxParams;

        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(r.uType);
        ASSERT_NE(pxNode, nullptr);
        m_apxNodes.push_back(pxNode);
        // The node is saved without ever having been started or given parameters.
        const std::vector<u8> auSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
        {
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auSaved.size()), static_cast<const void*>(auSaved.data()));
            EXPECT_TRUE(pxNode->ReadFromChunkStream(xIn));
            EXPECT_EQ(xIn.GetPosition(), auSaved.size());
        }
        // The decorator knows only version 0, the actions 0 and 1.
        std::vector<u8> auSavedNewer = auSaved;
        auSavedNewer[0] = static_cast<u8>(r.bDecorator ? 1 : 2);
        {
            Kelto_TestAssertCapture xReports;
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auSavedNewer.size()), static_cast<const void*>(auSavedNewer.data()));
            EXPECT_FALSE(pxNode->ReadFromChunkStream(xIn));
            EXPECT_TRUE(xReports.Has(std::string("Talmor_Behaviour_") + (r.bDecorator ? "BTD_" : "BTA_") + r.szClass +
                                     "::ReadFromChunkStream - unhandled chunk version (" +
                                     std::to_string(r.bDecorator ? 1 : 2) + ")"))
                << xReports.Text();
        }
        // Version 0, still read.
        std::vector<u8> auSavedOld = auSaved;
        // The same bytes under version 0. Only success is checked, not the position, so an older
        // layout may use fewer of them.
        auSavedOld[0] = 0;
        Kelto_Chunk_Memory_Stream xOld(static_cast<u32>(auSavedOld.size()), static_cast<const void*>(auSavedOld.data()));
        EXPECT_TRUE(pxNode->ReadFromChunkStream(xOld));
    }
}
} // namespace
