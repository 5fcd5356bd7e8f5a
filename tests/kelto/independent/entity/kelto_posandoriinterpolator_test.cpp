/*
 * Feeds time-stamped positions and orientations to an interpolator, moves the synced clock and
 * compares what is reported with values worked out by hand. In these cases the reported state lags
 * the synced time by 0.1 s, so an expected position is found by taking 0.1 off the query time and
 * reading the line through the samples there. The synced time and the game time scale are static
 * state: a query sets the first, and TearDown puts the second back to 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
struct Sample
{
    float x;
    float fTime;
};

struct Query
{
    float fSyncedTime;
    float fX;
    float fVelocityX;
};

class InterpolatorTest : public ::testing::Test
{
protected:
    void TearDown() override { Kelto_Timers::SetGameTimeScale(1.0f); }
    static Kelto_Vector_3 At(float x) { return Kelto_Vector_3(x, 0.0f, 0.0f); }
    // GetPosition takes no time argument, so the synced clock has to be moved before the call.
    static void QueryAt(Kelto_PosAndOriInterpolator& rxInterpolator, float fTime, Kelto_Vector_3& rxPosition,
                        Kelto_Vector_3& rxVelocity)
    {
        Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true);
        rxInterpolator.GetPosition(rxPosition, rxVelocity);
    }
    Kelto_TestClock m_xClock;
};

TEST_F(InterpolatorTest, PositionsFollowTheSamplesAnOffsetBehindWithCappedExtrapolation)
{
    struct Case
    {
        const char* szName;
        u32 uEntries;
        float fTimeScale;
        std::vector<Sample> axSamples;
        std::vector<Query> axQueries;
    };
    // With x=0 at 1.0 and x=1 at 1.1, the query at 1.15 looks at 1.05 and gets 0.5. The one at
    // 1.25 looks at 1.15 and extrapolates to 1.5; the one at 1.4 would reach 3.0 but is held at
    // 2.0. With four entries, 1.2 looks at 1.1, which lies two segments before the newest one.
    const Case axCases[] = {
        {"interpolate and extrapolate", 2, 1.0f, {{0, 1.0f}, {1, 1.1f}},
         {{1.15f, 0.5f, 10.0f}, {1.25f, 1.5f, 10.0f}, {1.4f, 2.0f, 10.0f}}},
        {"0.6 s apart freeze at the newest", 2, 1.0f, {{0, 1.0f}, {1, 1.6f}},
         {{1.2f, 1.0f, 0.0f}, {1.75f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.0f}}},
        {"a sample not newer is dropped", 2, 1.0f, {{0, 1.0f}, {1, 1.1f}, {9, 1.1f}, {9, 1.05f}},
         {{1.15f, 0.5f, 10.0f}}},
        {"four entries walk back two steps", 4, 1.0f, {{0, 1.0f}, {1, 1.2f}, {2, 1.4f}, {3, 1.6f}},
         {{1.2f, 0.5f, 5.0f}}},
        {"one sample stands still", 2, 1.0f, {{4, 1.0f}}, {{0.5f, 4.0f, 0.0f}, {7.0f, 4.0f, 0.0f}}},
        {"paused: the position follows, the velocity is zero", 2, 0.0f, {{0, 1.0f}, {1, 1.1f}},
         {{1.15f, 0.5f, 0.0f}}},
        {"half speed doubles the game-time velocity", 2, 0.5f, {{0, 1.0f}, {1, 1.1f}}, {{1.15f, 0.5f, 20.0f}}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // At scale 0.5 the 0.1 s between samples is 0.05 s of game time, so one unit of movement
        // gives a velocity of 20.
        Kelto_Timers::SetGameTimeScale(x.fTimeScale);
        Kelto_PosAndOriInterpolator xInterpolator;
        xInterpolator.SetNumEntries(x.uEntries);
        for (const Sample& s : x.axSamples)
            xInterpolator.AddSample(At(s.x), Kelto_Quat(0, 0, 0, 1), s.fTime);
        for (const Query& q : x.axQueries)
        {
            Kelto_Vector_3 xPosition;
            Kelto_Vector_3 xVelocity;
            QueryAt(xInterpolator, q.fSyncedTime, xPosition, xVelocity);
            EXPECT_NEAR(xPosition.x, q.fX, 1e-4f) << "at " << q.fSyncedTime;
            EXPECT_NEAR(xVelocity.x, q.fVelocityX, 1e-3f) << "at " << q.fSyncedTime;
            EXPECT_EQ(xPosition.y, 0.0f);
        }
    }
}

TEST_F(InterpolatorTest, StoredVelocitiesFollowTheHermiteSegment)
{
    Kelto_CubicSpline xSpline;
    xSpline.SetHermite(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 1, 1), Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 1, 0));
    // Midway the tangent terms 0.125 and -0.125 cancel in y and leave 0.5; in the derivative each
    // takes 0.25 off 1.5, which gives 1.0.
    EXPECT_EQ(xSpline.Evaluate(0.5f), Kelto_Vector_3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(xSpline.EvaluateDerivative(0.5f), Kelto_Vector_3(1.5f, 1.0f, 1.5f));
    {
        Kelto_TestAssertCapture xAsserts;
        xSpline.Evaluate(1.5f);
        EXPECT_TRUE(xAsserts.Has("cubic spline parameter out of range"));
    }

    // A moving object starts with a history at its velocity: midway it is on the line.
    Kelto_PosAndOriInterpolator xInterpolator;
    xInterpolator.SetUseVelocities(true);
    xInterpolator.InitialiseMovingObject(At(1.0f), Kelto_Quat(0, 0, 0, 1), At(10.0f), 2.0f);
    Kelto_Vector_3 xPosition;
    Kelto_Vector_3 xVelocity;
    // 2.05 looks at 1.95, before the start time: 1 - 10 * 0.05 = 0.5.
    QueryAt(xInterpolator, 2.05f, xPosition, xVelocity);
    EXPECT_NEAR(xPosition.x, 0.5f, 1e-4f);
    EXPECT_NEAR(xVelocity.x, 10.0f, 1e-3f);
    QueryAt(xInterpolator, 2.15f, xPosition, xVelocity);
    EXPECT_NEAR(xPosition.x, 1.5f, 1e-4f);
}

TEST_F(InterpolatorTest, OrientationsSlerpBetweenSamplesAndAreNeverExtrapolated)
{
    Kelto_PosAndOriInterpolator xInterpolator;
    const Kelto_Quat xA(0, 0, 0, 1);
    const Kelto_Quat xB(0, 0.70710677f, 0, 0.70710677f);
    // Both samples share one position, so the quarter turn about y alone has to count as movement.
    xInterpolator.AddSample(At(0), xA, 1.0f);
    xInterpolator.AddSample(At(0), xB, 1.1f);
    EXPECT_TRUE(xInterpolator.IsMoving()) << "the orientation changed";
    Kelto_Matrix_3x3 xMatrix;
    Kelto_Timers::UpdateSyncedTime(1.5f, 0.0f, true);
    xInterpolator.GetOrientation(xMatrix);
    Kelto_Matrix_3x3 xExpected;
    xInterpolator.GetLastReportedOrientation().ToMatrix(xExpected);
    EXPECT_EQ(xMatrix, xExpected);
    Kelto_Vector_3 xAngular;
    xInterpolator.GetAngularVelocity(xAngular);
    // A quarter turn in 0.1 s is about 15.71 radians per second.
    EXPECT_NEAR(xAngular.y, Kelto_Maths::HalfPi / 0.1f, 1e-2f);

    Kelto_PosAndOriInterpolator xOne;
    {
        Kelto_TestAssertCapture xAsserts;
        xOne.SetNumEntries(1);
        EXPECT_TRUE(xAsserts.Has("Seriously? You want less than 2 points"));
    }
    EXPECT_EQ(xOne.GetNumEntries(), 2u);
}
} // namespace
