#include <gtest/gtest.h>

#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase_chase.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"
#include "tests/project/talmor/game/independent/camera/talmor_bulletcam_phase_testsupport.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using namespace bulletcam_phase_test;
using Chase = Talmor_BulletCam_TravelPhase_Chase;

f32 ChaseDegrees(f32 f) { return f * Kelto_Maths::DegreesToRadians; }

class BulletCamChasePhaseTest : public PhaseStage
{
protected:
    // A chase 2 behind the bullet; the test's own values first (a blueprint keeps the first of a hash).
    static void AddChase(u32 uHash, std::vector<Param> axMore)
    {
        const std::vector<Param> ax = {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                                       Param::Float("Camera.Offset.Initial", -2.0f),
                                       Param::Float("Camera.Offset.Final", -2.0f)};
        axMore.insert(axMore.end(), ax.begin(), ax.end());
        AddPhase(uHash, Chase::uCLASS_HASH, axMore);
    }
    Chase MakeChase(u32 uHash)
    {
        Chase x(&m_xCamera);
        x.Initialise(nullptr, Blueprint(uHash), nullptr);
        return x;
    }
    // The camera's angle on the route at the distance.
    static f32 AngleAt(f32 fDistance)
    {
        Talmor_TrackingCameraPath::GetPosition(true, fDistance);
        return Talmor_TrackingCameraPath::GetCurrentAngle();
    }
};
} // namespace

TEST_F(BulletCamChasePhaseTest, TheSideSwitchCountIsKeptToZeroToThree)
{
    const struct
    {
        s32 iAsked, iKept;
        bool bReported;
    } axCases[] = {{5, 3, true}, {-1, 0, true}, {3, 3, false}, {0, 0, false}};
    u32 uHash = uTRAVEL;
    for (const auto& c : axCases)
    {
        AddChase(++uHash, {Param{Chase::uPARAM_NUM_SIDE_SWITCHES, 'i', 0, c.iAsked, 0.0f}});
        Kelto_TestAssertCapture xAsserts;
        const Chase x = MakeChase(uHash);
        EXPECT_EQ(x.GetNumSideSwitches(), c.iKept) << c.iAsked;
        EXPECT_EQ(xAsserts.Has("m_iNumSideSwitches >= 0"), c.bReported) << c.iAsked;
    }
}

// The route's angle: with one switch from the initial angle to the far side of the path at the
// switch angle and from there to the final angle, each over half the travel; an initial angle of
// 0 has no side, so its switches swing between 0 and 0.
TEST_F(BulletCamChasePhaseTest, SideSwitchesSplitTheTravelIntoAngleSegments)
{
    AddChase(uTRAVEL, {Param{Chase::uPARAM_NUM_SIDE_SWITCHES, 'i', 0, 1, 0.0f},
                       Param::FloatKey(Chase::uPARAM_ANGLE_INITIAL, 30.0f), Param::FloatKey(Chase::uPARAM_ANGLE_FINAL, 10.0f),
                       Param::FloatKey(Chase::uPARAM_SIDE_SWITCH_ANGLE, 40.0f)});
    AddChase(uTRAVEL + 1, {Param{Chase::uPARAM_NUM_SIDE_SWITCHES, 'i', 0, 2, 0.0f}, Param::FloatKey(Chase::uPARAM_ANGLE_FINAL, 20.0f),
                           Param::FloatKey(Chase::uPARAM_SIDE_SWITCH_ANGLE, 40.0f)});
    Chase xOne = MakeChase(uTRAVEL);
    ASSERT_FALSE(m_xCamera.IsMirrored());
    Talmor_TrackingCameraPath::SetPath(nullptr, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 10.0f);
    xOne.BuildCameraTracks(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 10.0f);
    EXPECT_EQ(Talmor_TrackingCameraPath::GetNumInterpolationRanges(), 2u);
    EXPECT_NEAR(AngleAt(0.0f), ChaseDegrees(30.0f), 1e-5f);
    EXPECT_NEAR(AngleAt(4.9999f), ChaseDegrees(-40.0f), 1e-3f);
    EXPECT_NEAR(AngleAt(5.0f), ChaseDegrees(-40.0f), 1e-5f) << "the second half starts on the far side";
    EXPECT_NEAR(AngleAt(9.9999f), ChaseDegrees(10.0f), 1e-3f);

    Chase xZero = MakeChase(uTRAVEL + 1);
    xZero.BuildCameraTracks(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 9.0f);
    EXPECT_EQ(Talmor_TrackingCameraPath::GetNumInterpolationRanges(), 3u);
    for (const f32 d : {0.0f, 2.0f, 3.0f, 4.5f, 6.0f})
        EXPECT_NEAR(AngleAt(d), 0.0f, 1e-6f) << d;
    EXPECT_NEAR(AngleAt(8.9999f), ChaseDegrees(20.0f), 1e-3f);
}

// The bullet's apparent speed is held within its limits by moving the impact; the time after the
// impact keeps its length. The path is laid through the nodes up to the hit.
TEST_F(BulletCamChasePhaseTest, ValidationFitsTheImpactTimeToTheBulletsSpeedLimits)
{
    const struct
    {
        f32 fDuration, fImpact, fMin, fMax;
        f32 fImpactAfter, fDurationAfter;
    } axCases[] = {
        {0.001f, 0.001f, 0.1f, 1000.0f, 0.01f, 0.01f},
        {0.003f, 0.001f, 0.1f, 1000.0f, 0.01f, 0.012f},
        {200.0f, 50.0f, 0.1f, 1e30f, 100.0f, 250.0f},
        {2.0f, 1.0f, 0.1f, 1e30f, 1.0f, 2.0f},
    };
    u32 uHash = uTRAVEL;
    for (const auto& c : axCases)
    {
        AddPhase(++uHash, Chase::uCLASS_HASH,
                 {Param::Float("Duration", c.fDuration), Param::Float("Duration.ImpactTime", c.fImpact),
                  Param::Float("Bullet.Speed.Min", c.fMin), Param::Float("Bullet.Speed.Max", c.fMax),
                  Param::BoolKey(Chase::uPARAM_NO_CLEARANCE_CHECK, true)});
        Chase x = MakeChase(uHash);
        ASSERT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false)) << c.fDuration;
        EXPECT_NEAR(x.GetImpactTime(), c.fImpactAfter, c.fImpactAfter * 1e-5f) << c.fDuration;
        EXPECT_NEAR(x.GetDuration(), c.fDurationAfter, c.fDurationAfter * 1e-5f) << c.fDuration;
    }
    // Without a victim-flagged hit there is nothing to chase.
    m_axNodes[1].m_uTypeAndFlags &= ~Talmor_BulletPathNode::FLAG_VICTIM;
    Chase x = MakeChase(uHash);
    EXPECT_FALSE(x.IsValid(m_axNodes.data(), 0, 3, false));
}

// A hit right after the first node gives a straight two-point path; one further on is laid
// through the nodes before it.
TEST_F(BulletCamChasePhaseTest, TheBulletPathRunsThroughTheNodesBeforeTheHit)
{
    std::vector<Talmor_BulletPathNode> axNodes(4);
    axNodes[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    axNodes[1].m_xPosition = Kelto_Vector_3(2.0f, 0.0f, 4.0f);
    axNodes[2].m_xPosition = Kelto_Vector_3(2.0f, 0.0f, 6.0f);
    axNodes[3].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(Chase::BuildBulletPath(axNodes.data(), 0, 3), 10.0f) << "the straight distance";
    EXPECT_GT(Talmor_TrackingCameraPath::GetPosition(false, 4.0f).x, 1.0f) << "bent through node 1";
    axNodes[1].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(Chase::BuildBulletPath(axNodes.data(), 0, 1), 10.0f);
    for (const f32 d : {2.5f, 5.0f, 7.5f})
        EXPECT_TRUE(VectorNear(Talmor_TrackingCameraPath::GetPosition(false, d), Kelto_Vector_3(0.0f, 0.0f, d), 1e-4f));
}

// Straight behind the bullet the route is the path itself here (offset 0). A wall across it from
// 2.2 to 2.7 leaves the stretch beyond it, which starts where the wall ends, measured from the
// sample after the wall, not at that sample. A stretch below the required fraction refuses the phase.
TEST_F(BulletCamChasePhaseTest, TheLongestClearStretchOfTheRouteIsKept)
{
    m_xWorld.fnSolid = [](const Kelto_Vector_3& x) { return x.z > 2.2f && x.z < 2.7f; };
    const struct
    {
        f32 fRequired;
        bool bValid;
    } axCases[] = {{0.5f, true}, {0.8f, false}};
    u32 uHash = uTRAVEL;
    for (const auto& c : axCases)
    {
        AddPhase(++uHash, Chase::uCLASS_HASH,
                 {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                  Param::FloatKey(Chase::uPARAM_MIN_CLEAR_TRAVEL_FRACTION, c.fRequired)});
        Chase x = MakeChase(uHash);
        EXPECT_EQ(x.IsValid(m_axNodes.data(), 0, 3, false), c.bValid) << c.fRequired;
        EXPECT_TRUE(x.IsSegmentBlocked(0) && x.IsSegmentBlocked(1)) << "behind the bullet throughout";
        EXPECT_NEAR(x.GetClearStartDistance(), 2.7f, 0.03f);
        EXPECT_FLOAT_EQ(x.GetClearEndDistance(), 10.0f);
    }
    // Open ground: the whole route.
    m_xWorld.fnSolid = [](const Kelto_Vector_3&) { return false; };
    Chase x = MakeChase(uHash);
    EXPECT_TRUE(x.IsValid(m_axNodes.data(), 0, 3, false));
    EXPECT_FLOAT_EQ(x.GetClearStartDistance(), 0.0f);
    EXPECT_FLOAT_EQ(x.GetClearEndDistance(), 10.0f);
}

// The collision sound plays on the first frame the camera's probe is stopped, not on the frames
// it stays stopped, and again after a clear frame.
TEST_F(BulletCamChasePhaseTest, TheProbeSoundPlaysOnTheFirstBlockedFrameOnly)
{
    const u32 uSound = 0x50D0101u;
    AddChase(uTRAVEL, {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 2.0f),
                       Param::HashKey(Chase::uPARAM_COLLISION_SOUND, uSound),
                       Param::FloatKey(Chase::uPARAM_COLLISION_PROBE_SIZE, 0.1f),
                       Param::BoolKey(Chase::uPARAM_NO_CLEARANCE_CHECK, true)});
    AddSequence(0, uTRAVEL, 0);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    ASSERT_NE(dynamic_cast<const Chase*>(m_xCamera.GetPhase(0)), nullptr);
    // The camera rides 2 behind the bullet, which covers the 10 to the hit in 2 s: 0.5 per 0.1 s.
    // Its frames of 0.2 s end at z -1, 0, 1, 2, 3, 4: a post round z 1 stops the third frame's
    // move and the fourth's (which starts in it); the fifth is clear; a post at 3.5 stops the sixth.
    m_xWorld.fnSolid = [](const Kelto_Vector_3& x) { return (x.z > 0.9f && x.z < 1.05f) || (x.z > 3.5f && x.z < 3.6f); };
    m_xServices.fFrame = 0.2f;
    m_xServices.axPlayed.clear();
    const size_t auPlayed[] = {0, 0, 1, 1, 1, 2};
    for (u32 u = 0; u < 6; ++u)
    {
        m_xCamera.Update();
        EXPECT_EQ(m_xServices.axPlayed.size(), auPlayed[u]) << "frame " << u << " camera z " << m_xCamera.GetPosition().z;
    }
    ASSERT_FALSE(m_xServices.axPlayed.empty());
    EXPECT_EQ(m_xServices.axPlayed[0].uEvent, uSound);
    EXPECT_FALSE(m_xServices.axPlayed[0].bPositioned);
}

// The chase's side is where its angle puts the camera (turned half round when the camera is ahead
// of the bullet); straight behind or ahead there is none, and the start side falls back to the
// end's, the end's to the camera's. Read from its blueprint, the chase turns to end on the
// camera's side (unmirrored here: false).
TEST_F(BulletCamChasePhaseTest, TheSidesFollowTheAnglesAndFallBackWhenStraightBehind)
{
    const struct
    {
        f32 fInitial, fFinal, fOffset;
        bool bStart;
    } axCases[] = {
        {30.0f, -30.0f, -2.0f, true},  // mirrored to -30 / 30
        {-30.0f, 30.0f, -2.0f, true},  // already ending on the camera's side
        {30.0f, 30.0f, 2.0f, false},   // ahead: 210 degrees, mirrored to -30 (150)
        {0.0f, -30.0f, -2.0f, false},  // straight behind at the start: the end's side
        {0.0f, 0.0f, -2.0f, false},    // behind throughout: the camera's side
        {180.0f, 0.0f, -2.0f, false},  // straight ahead at the start
    };
    ASSERT_FALSE(m_xCamera.IsMirrored());
    u32 uHash = uTRAVEL;
    for (const auto& c : axCases)
    {
        AddPhase(++uHash, Chase::uCLASS_HASH,
                 {Param::Float("Duration", 1.0f), Param::FloatKey(Chase::uPARAM_ANGLE_INITIAL, c.fInitial),
                  Param::FloatKey(Chase::uPARAM_ANGLE_FINAL, c.fFinal), Param::Float("Camera.Offset.Final", c.fOffset)});
        const Chase x = MakeChase(uHash);
        EXPECT_EQ(x.GetStartSide(), c.bStart) << c.fInitial << " " << c.fFinal << " " << c.fOffset;
        EXPECT_FALSE(x.GetEndSide()) << c.fInitial << " " << c.fFinal << " " << c.fOffset;
    }
}
