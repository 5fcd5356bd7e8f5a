/*
 * Checks the camera path's static interface: where a distance along the segment lands, how
 * distance and angle curves move the camera off that point, and how a single curve is evaluated.
 * Curves are added to shared static state, and a position query with curves enabled refreshes the
 * current offset and angle, which the tests then read back. That state outlives a query, so the
 * order of queries matters within a test. The fixture sets a fresh segment before each test, which
 * also drops the curves and values left by the previous one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using Path = Talmor_TrackingCameraPath;

void ExpectNearOnPath(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class TrackingCameraPathTest : public ::testing::Test
{
protected:
    // The segment runs 10 along +z from (1, 2, 3), so distance d lies at z = 3 + d, and the far
    // end at z = 13.
    void SetUp() override { Path::SetPath(nullptr, xORIGIN, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 10.0f); }
    const Kelto_Vector_3 xORIGIN{1.0f, 2.0f, 3.0f};
};
} // namespace

// The path's own point: the origin at or before 0, the end at or past the length; with curves the
// offset is added even at the origin, ahead along the path at angle 0 and to its side at a quarter turn.
TEST_F(TrackingCameraPathTest, ThePointOnThePathAndTheCameraOffsetFromIt)
{
    ExpectNearOnPath(Path::GetPosition(false, 0.0f), xORIGIN);
    ExpectNearOnPath(Path::GetPosition(false, -3.0f), xORIGIN);
    ExpectNearOnPath(Path::GetPosition(false, 4.0f), Kelto_Vector_3(1.0f, 2.0f, 7.0f));
    ExpectNearOnPath(Path::GetPosition(false, 25.0f), Kelto_Vector_3(1.0f, 2.0f, 13.0f));
    Path::AddDistanceRange(0.0f, 5.0f, 2.0f, 2.0f);
    // At distance 0 the path point has z = 3, and the offset of 2 at angle 0 carries the camera
    // ahead to z = 5.
    ExpectNearOnPath(Path::GetPosition(true, 0.0f), Kelto_Vector_3(1.0f, 2.0f, 5.0f));
    // Equal start and end values hold the angle constant, so the query at 2 sees exactly a quarter
    // turn.
    Path::AddInterpolationRange(Path::KIND_ANGLE, Path::FUNCTION_LINEAR, Path::DIRECTION_IN, 1.0f, 5.0f,
                                0.5f * 3.14159265f, 0.5f * 3.14159265f, false, false);
    const Kelto_Vector_3 xSide = Path::GetPosition(true, 2.0f);
    // The absolute value leaves open which side of the path the camera takes.
    EXPECT_NEAR(std::fabs(xSide.x - 1.0f), 2.0f, 1e-5f) << "a quarter turn puts it beside the path";
    EXPECT_NEAR(xSide.z, 5.0f, 1e-5f);
    Path::SetPath(nullptr, xORIGIN, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 10.0f);
    EXPECT_EQ(Path::GetNumDistanceRanges(), 0u) << "a new segment forgets the curves";
    EXPECT_EQ(Path::GetCurrentOffset(), 0.0f);
    EXPECT_EQ(Path::GetCurrentAngle(), 0.0f);
}

// A curve applies from its start up to, not at, its end; in a gap the values found last stay.
TEST_F(TrackingCameraPathTest, CurvesApplyOnlyInsideTheirRangeAndAGapKeepsThePreviousValues)
{
    Path::AddDistanceRange(0.0f, 2.0f, 1.0f, 1.0f);
    Path::AddDistanceRange(4.0f, 6.0f, 3.0f, 5.0f);
    // This kind 1 range covers every distance queried below, so a 7 would show up in the angle if
    // kinds were mixed.
    Path::AddInterpolationRange(1, Path::FUNCTION_LINEAR, Path::DIRECTION_IN, 0.0f, 9.0f, 7.0f, 7.0f, false, false);
    Path::AddInterpolationRange(Path::KIND_ANGLE, Path::FUNCTION_LINEAR, Path::DIRECTION_IN, 0.0f, 2.0f, 0.1f, 0.1f,
                                false, false);
    const struct
    {
        f32 x, fOffset, fAngle;
    } axCases[] = {
        {1.0f, 1.0f, 0.1f}, {3.0f, 1.0f, 0.1f}, {4.0f, 3.0f, 0.1f}, {5.0f, 4.0f, 0.1f}, {6.0f, 4.0f, 0.1f},
    };
    // The cases share state and must run in this order: 3 keeps the offset 1 found at 1, and 6
    // keeps the 4 found at 5, not the range's end value 5.
    for (const auto& c : axCases)
    {
        Path::GetPosition(true, c.x);
        EXPECT_FLOAT_EQ(Path::GetCurrentOffset(), c.fOffset) << c.x;
        EXPECT_FLOAT_EQ(Path::GetCurrentAngle(), c.fAngle) << c.x << ": only kind 0 turns the camera";
    }
}

TEST_F(TrackingCameraPathTest, TheEleventhDistanceRangeAndTheSixteenthInterpolationRangeAreIgnored)
{
    // The fillers lie at 100 to 101, far from the query at 1, so they use up the room without
    // affecting the result.
    for (u32 u = 0; u < 10; ++u)
        Path::AddDistanceRange(100.0f, 101.0f, 0.0f, 0.0f);
    // Were this range stored, the query at 1 would give an offset of 9 instead of 0.
    Path::AddDistanceRange(0.0f, 5.0f, 9.0f, 9.0f);
    for (u32 u = 0; u < 15; ++u)
        Path::AddInterpolationRange(Path::KIND_ANGLE, 0, 1, 100.0f, 101.0f, 0.0f, 0.0f, false, false);
    Path::AddInterpolationRange(Path::KIND_ANGLE, 0, 1, 0.0f, 5.0f, 1.0f, 1.0f, false, false);
    EXPECT_EQ(Path::GetNumDistanceRanges(), 10u);
    EXPECT_EQ(Path::GetNumInterpolationRanges(), 15u);
    Path::GetPosition(true, 1.0f);
    EXPECT_EQ(Path::GetCurrentOffset(), 0.0f);
    EXPECT_EQ(Path::GetCurrentAngle(), 0.0f);
}

// Every function starts at S and ends at E; the directed ones move fast at first going in and fast
// at the end going out. A directed function without a direction is reported and runs linearly.
TEST_F(TrackingCameraPathTest, TheInterpolationFunctionsRunFromStartToEnd)
{
    const f32 S = 2.0f, E = 6.0f;
    for (u32 uFunction = 0; uFunction <= 4; ++uFunction)
        for (u32 uDirection : {Path::DIRECTION_IN, Path::DIRECTION_OUT})
        {
            SCOPED_TRACE(testing::Message() << "function " << uFunction << " direction " << uDirection);
            const Path::InterpolationRange r{0, uFunction, uDirection, 10.0f, 20.0f, S, E, false, false};
            EXPECT_FLOAT_EQ(Path::Evaluate(r, 10.0f), S);
            // Just short of the end the curve itself must arrive near E, so there is no jump when
            // the end is reached.
            EXPECT_NEAR(Path::Evaluate(r, 19.9999f), E, 1e-2f);
            EXPECT_FLOAT_EQ(Path::Evaluate(r, 20.0f), E);
            EXPECT_FLOAT_EQ(Path::Evaluate(r, 5.0f), S);
            // 12.5 is a quarter of the way from 10 to 20, where a linear run gives 2 + 4 * 0.25 =
            // 3.
            const f32 fQuarter = Path::Evaluate(r, 12.5f);
            if (uFunction >= 3)
            {
                const f32 fLinear = S + (E - S) * 0.25f;
                if (uDirection == Path::DIRECTION_IN)
                    EXPECT_GT(fQuarter, fLinear);
                else
                    EXPECT_LT(fQuarter, fLinear);
            }
        }
    for (u32 uDirection : {0u, 3u})
    {
        // A new capture for each direction keeps one pass's message from satisfying the other's
        // check.
        Kelto_TestAssertCapture xAsserts;
        const Path::InterpolationRange r{0, Path::FUNCTION_SMOOTHER_DIRECTED, uDirection, 0.0f, 4.0f, S, E, false, false};
        // A quarter of the way from 2 to 6 is 3, the linear value.
        EXPECT_FLOAT_EQ(Path::Evaluate(r, 1.0f), 3.0f) << uDirection;
        EXPECT_TRUE(xAsserts.Has(uDirection == 0 ? "Invalid interpolation direction with this function"
                                                 : "Unrecognised interpolation direction"));
    }
    Kelto_TestAssertCapture xAsserts;
    const Path::InterpolationRange r{0, 5, 1, 0.0f, 4.0f, S, E, false, false};
    // An unknown function stays at the start value, 2, rather than running linearly to 3 as a bad
    // direction does.
    EXPECT_FLOAT_EQ(Path::Evaluate(r, 1.0f), S);
    EXPECT_TRUE(xAsserts.Has("Unrecognised interpolation function"));
}

TEST_F(TrackingCameraPathTest, ABackwardInterpolationRangeIsReported)
{
    Kelto_TestAssertCapture xAsserts;
    // Start and end are both 3: a range of zero length is reported too, not just one that ends
    // before it starts.
    Path::AddInterpolationRange(0, 0, 1, 3.0f, 3.0f, 0.0f, 1.0f, false, false);
    EXPECT_TRUE(xAsserts.Has("Invalid distance range"));
}
