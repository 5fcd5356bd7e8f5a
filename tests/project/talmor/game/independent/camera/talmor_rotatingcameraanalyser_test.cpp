#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using Analyser = Talmor_RotatingCameraAnalyser;

// Open ground, unless a test puts a wall where the camera would be: a sight line out to a point
// the wall covers is blocked, and so is a probe moved into it.
class ArcWorld final : public Talmor_BulletCam_World
{
public:
    std::function<bool(const Kelto_Vector_3&)> fnWall = [](const Kelto_Vector_3&) { return false; };
    u32 uSightLines = 0;

    bool IsSightClear(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength, u32) override
    {
        ++uSightLines;
        return !fnWall(xFrom + xDirection * fLength) && !fnWall(xFrom);
    }
    s32 GetIgnoreHandle(u32) override { return -1; }
    f32 SweepDistance(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, f32, s32, bool) override
    {
        return fnWall(xFrom + xMovement) ? 0.0f : xMovement.Magnitude();
    }
    bool CanPlaceProbe(const Kelto_Vector_3& x, f32, s32) override { return !fnWall(x); }
};

class RotatingCameraAnalyserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Talmor_BulletCam_World::Set(&m_xWorld);
        Analyser::Clear();
    }
    void TearDown() override
    {
        Analyser::Clear();
        Talmor_BulletCam_World::Set(nullptr);
    }
    const Kelto_Vector_3 xCENTRE{0.0f, 0.0f, 0.0f};
    const Kelto_Vector_3 xOFFSET{0.0f, 0.0f, 1.0f};
    ArcWorld m_xWorld;
};
} // namespace

TEST_F(RotatingCameraAnalyserTest, NoAngleIsOneSampleAtTheStartDistance)
{
    Analyser::AnalyseArc(xCENTRE, xOFFSET, 0.0f, 2.0f, 5.0f, 999);
    ASSERT_EQ(Analyser::GetNumSamplesAnalysed(), 1u);
    EXPECT_EQ(Analyser::GetRecordedSamples()[0].xPosition, Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    ASSERT_EQ(Analyser::GetRanges(true).size(), 1u);
    const Analyser::ClearRange& r = Analyser::GetRanges(true)[0];
    EXPECT_EQ(r.fStartAngle, 0.0f);
    EXPECT_EQ(r.fEndAngle, 0.0f);
    EXPECT_EQ(r.fStartDistance, 2.0f);
    EXPECT_EQ(r.uCount, 2u);
}

// A clear arc is one range over all of it whose count is one more than its samples; the distance
// runs from the start distance to the end one.
TEST_F(RotatingCameraAnalyserTest, AClearArcIsOneRangeFromStartToEnd)
{
    Analyser::Analyse(xCENTRE, xOFFSET, -1.0f, 2.0f, 4.0f, 999, true, false);
    const u32 uSamples = Analyser::GetNumSamplesAnalysed();
    EXPECT_GE(uSamples, 21u);
    EXPECT_LE(uSamples, 22u);
    ASSERT_EQ(Analyser::GetRanges(true).size(), 1u) << "the positive sense for |angle|";
    EXPECT_TRUE(Analyser::GetRanges(false).empty());
    const Analyser::ClearRange& r = Analyser::GetRanges(true)[0];
    EXPECT_EQ(r.fStartAngle, 0.0f);
    EXPECT_FLOAT_EQ(r.fEndAngle, 1.0f);
    EXPECT_FLOAT_EQ(r.fEndDistance, 4.0f);
    EXPECT_EQ(r.uCount, uSamples + 1);
    EXPECT_EQ(Analyser::GetChosenDirection(), Analyser::DIRECTION_POSITIVE);
    EXPECT_EQ(Analyser::GetLargestRange(), &r);
    const Kelto_Vector_3 xLast = Analyser::GetRecordedSamples().back().xPosition;
    EXPECT_NEAR(xLast.x, 4.0f * std::sin(1.0f), 1e-4f);
    EXPECT_NEAR(xLast.z, 4.0f * std::cos(1.0f), 1e-4f);
}

// A wall across part of the arc splits it: the samples it covers close the range, a later clear
// one opens the next, and the largest is the wider; the sense with more clear samples is chosen.
TEST_F(RotatingCameraAnalyserTest, AWallSplitsTheArcAndTheSenseWithMoreRoomIsChosen)
{
    // Covers the points between 0.3 and 0.5 radians round in the positive sense.
    m_xWorld.fnWall = [](const Kelto_Vector_3& p) {
        const f32 a = std::atan2(p.x, p.z);
        return a > 0.3f && a < 0.5f;
    };
    Analyser::Analyse(xCENTRE, xOFFSET, 1.0f, 2.0f, 2.0f, 999, true, true);
    const auto& axPositive = Analyser::GetRanges(true);
    ASSERT_EQ(axPositive.size(), 2u);
    EXPECT_LT(axPositive[0].fEndAngle, 0.3f);
    EXPECT_GT(axPositive[1].fStartAngle, 0.45f);
    EXPECT_FLOAT_EQ(axPositive[1].fEndAngle, 1.0f);
    ASSERT_EQ(Analyser::GetRanges(false).size(), 1u);
    EXPECT_EQ(Analyser::GetChosenDirection(), Analyser::DIRECTION_NEGATIVE);
    EXPECT_EQ(Analyser::GetLargestRange(), &Analyser::GetRanges(false)[0]);
    // The recorded samples are the last arc's: the negative one, clear throughout.
    for (const Analyser::Sample& x : Analyser::GetRecordedSamples())
        EXPECT_FALSE(x.bSightOutBlocked || x.bSweepOutBlocked || x.bRangeClosed);
    Analyser::Clear();
    EXPECT_EQ(Analyser::GetLargestRange(), nullptr) << "the choice stays, on an empty list";
}

TEST_F(RotatingCameraAnalyserTest, EqualRoomBothWaysIsTheSeededCoin)
{
    bool abSeen[2] = {false, false};
    for (int iSeed = 1; iSeed <= 16; ++iSeed)
    {
        Kelto_Random::Seed(iSeed);
        const bool bPositive = Kelto_Random::GetInt(0, 1) == 0;
        Kelto_Random::Seed(iSeed);
        Analyser::Clear();
        Analyser::Analyse(xCENTRE, xOFFSET, 0.5f, 2.0f, 2.0f, 999, true, true);
        EXPECT_EQ(Analyser::GetChosenDirection(), bPositive ? Analyser::DIRECTION_POSITIVE : Analyser::DIRECTION_NEGATIVE)
            << iSeed;
        abSeen[bPositive ? 0 : 1] = true;
    }
    EXPECT_TRUE(abSeen[0] && abSeen[1]) << "both senses come up";
}

// A wide arc is analysed in full and only its first 200 samples are kept for drawing; an arc of
// more than 1,000 samples is reported and analysed only that far.
TEST_F(RotatingCameraAnalyserTest, WideArcsAreAnalysedInFullUpToTheirBound)
{
    Analyser::AnalyseArc(xCENTRE, xOFFSET, 12.0f, 2.0f, 2.0f, 999);
    EXPECT_GE(Analyser::GetNumSamplesAnalysed(), 241u);
    EXPECT_EQ(Analyser::GetRecordedSamples().size(), 200u);
    EXPECT_FLOAT_EQ(Analyser::GetRanges(true).back().fEndAngle, 12.0f);
    Analyser::Clear();
    Kelto_TestAssertCapture xAsserts;
    m_xWorld.uSightLines = 0;
    Analyser::AnalyseArc(xCENTRE, xOFFSET, 1.0e6f, 2.0f, 2.0f, 999);
    EXPECT_TRUE(xAsserts.Has("analysed only to 50.0"));
    EXPECT_LE(Analyser::GetNumSamplesAnalysed(), 1002u);
    EXPECT_LE(m_xWorld.uSightLines, 2u * 1002u);
    EXPECT_NEAR(Analyser::GetRanges(true).back().fEndAngle, 50.0f, 1e-3f);
}

// The debug drawing's sight line runs from the centre to a point half a metre above the sample.
TEST_F(RotatingCameraAnalyserTest, TheDebugSightLineEndsHalfAMetreAboveItsSample)
{
    Kelto_CommandConsole::Initialise();
    Kelto_Primitive_Render::Initialise();
    Kelto_Primitive_Render::SetActive(true);
    Analyser::AnalyseArc(xCENTRE, xOFFSET, 0.0f, 2.0f, 5.0f, 999);
    ASSERT_EQ(Analyser::GetNumSamplesAnalysed(), 1u);
    Kelto_Primitive_Render::ResetFrameList();
    Analyser::DebugRender();
    ASSERT_GE(Kelto_Primitive_Render::GetFrameListUsed(), 40u);
    // The first command is the sight line: size, kind, time, then its start and end points.
    const u8* pData = Kelto_Primitive_Render::GetFrameListData();
    f32 afEnd[3];
    std::memcpy(afEnd, pData + 24, sizeof(afEnd));
    EXPECT_EQ(afEnd[0], 0.0f);
    EXPECT_EQ(afEnd[1], 0.5f);
    EXPECT_EQ(afEnd[2], 2.0f);
    Kelto_Primitive_Render::Shutdown();
    Kelto_CommandConsole::Shutdown();
}
