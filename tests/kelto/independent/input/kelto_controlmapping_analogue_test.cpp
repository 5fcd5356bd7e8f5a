#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/input/kelto_controlmapping_analogue.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"

namespace
{
// Stick x: keys 0 (right) and 1 (left); its y comes from keys 2 and 3.
const s32 RIGHT = 0;
const s32 LEFT = 1;
const u32 BOOST_GRAPH = 0x99;

const Kelto_Graph<float>* FindTestGraph(u32 uType, u32 uGraph)
{
    // Boost from 1x at the start of the hold to 2x after the graph time.
    static const Kelto_Graph<float> s_xBoost(2, 1.0f, 2.0f, 0.0f, 1.0f);
    return (uType == KELTO_CONTROLMAPPING_BLUEPRINT_TYPE && uGraph == BOOST_GRAPH) ? &s_xBoost : nullptr;
}

Kelto_ControlMapping_Params Stick()
{
    Kelto_ControlMapping_Params x;
    x.m_uType = KELTO_CONTROLMAPPING_ANALOGUE;
    x.m_iKey = RIGHT;
    x.m_iSecondKey = LEFT;
    return x;
}

class AnalogueTest : public InputTest
{
protected:
    void TearDown() override
    {
        Kelto_ControlMapping_Analogue::SetGraphFinder(nullptr);
        InputTest::TearDown();
    }
    Kelto_ControlMapping_Analogue* Use(const Kelto_ControlMapping_Params& rxParams)
    {
        m_xMap.Free();
        m_xMap.Allocate(1);
        return static_cast<Kelto_ControlMapping_Analogue*>(m_xMap.AddMappingFromParams(0, rxParams));
    }
    float Step(float fRight, float fLeft = 0.0f, float fUp = 0.0f)
    {
        SetFrameTime(m_fFrameTime);
        Kelto_Input::Update();
        m_xController.SetKeyValue(RIGHT, fRight);
        m_xController.SetKeyValue(LEFT, fLeft);
        m_xController.SetKeyValue(2, fUp);
        m_xMap.Update();
        return m_xMap.GetValue(0);
    }

    TestController m_xController;
    Kelto_ControlMap m_xMap{1};
    float m_fFrameTime = 0.1f;
};
TEST_F(AnalogueTest, BoostCurveComesFromTheBlueprintGraphStore)
{
    // The test body's float curve 0x51 rises from 0 to 1 over the hold.
    Kelto_Blueprint_System::Reset();
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, {}}}), false), 0u);
    m_fFrameTime = 0.125f;
    Kelto_ControlMapping_Params x = Stick();
    x.m_fGraphThreshold = 0.5f;
    x.m_fGraphTime = 0.5f;
    x.m_uGraph = 0x51;
    Use(x);
    for (float fOut : {0.25f, 0.5f, 0.75f, 1.0f})
        EXPECT_NEAR(Step(1.0f), fOut, 1e-5f);

    // A curve the store does not hold leaves the stick unboosted, quietly.
    Kelto_TestAssertCapture xAsserts;
    x.m_uGraph = 0x53;
    Kelto_ControlMapping_Analogue* pxMapping = Use(x);
    EXPECT_NEAR(Step(1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(pxMapping->GetGraphTimer(), 0.125f, 1e-6f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    Kelto_Blueprint_System::Shutdown();
}

} // namespace

TEST_F(AnalogueTest, ThresholdsDeadZonesAndExponent)
{
    struct Row
    {
        float fMin, fStart, fExponent, fRight, fLeft, fExpected;
    };
    const Row axRows[] = {
        {0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f},
        {0.0f, 0.0f, 1.0f, 0.0f, 0.5f, -0.5f},
        {0.0f, 0.0f, 1.0f, 0.75f, 0.25f, 0.5f},
        {0.25f, 0.0f, 1.0f, 0.25f, 0.0f, 0.0f}, // at the dead zone
        {0.25f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f},
        {0.25f, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f},
        {0.25f, 0.0f, 2.0f, 0.625f, 0.0f, 0.25f}, // 0.5 after the dead zone, squared
        {0.0f, 0.5f, 1.0f, 0.4f, 0.0f, 0.0f},     // below the start threshold from rest
        {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.5f},
    };
    for (const Row& r : axRows)
    {
        Kelto_ControlMapping_Params x = Stick();
        x.m_fMinThreshold = r.fMin;
        x.m_fStartThreshold = r.fStart;
        x.m_fExponent = r.fExponent;
        Use(x);
        EXPECT_NEAR(Step(r.fRight, r.fLeft), r.fExpected, 1e-6f) << r.fMin << " " << r.fRight << " " << r.fLeft;
    }
}

TEST_F(AnalogueTest, StartThresholdOnlyFromRest)
{
    Kelto_ControlMapping_Params x = Stick();
    x.m_fStartThreshold = 0.5f;
    Use(x);
    const float afIn[] = {0.4f, 0.6f, 0.3f, 0.1f, 0.0f, 0.4f};
    const float afOut[] = {0.0f, 0.6f, 0.3f, 0.1f, 0.0f, 0.0f};
    for (u32 u = 0; u < 6; ++u)
        EXPECT_NEAR(Step(afIn[u]), afOut[u], 1e-6f) << u;
}

TEST_F(AnalogueTest, ControllerDeadZoneBySideUnlessIgnored)
{
    m_xController.m_afDeadZones[RIGHT] = 0.2f;
    m_xController.m_afDeadZones[LEFT] = 0.6f;
    Use(Stick());
    EXPECT_NEAR(Step(0.6f), 0.5f, 1e-6f);
    EXPECT_NEAR(Step(0.0f, 0.8f), -0.5f, 1e-6f);
    Kelto_ControlMapping_Params x = Stick();
    x.m_bIgnoreDeadZone = 1;
    Use(x);
    EXPECT_NEAR(Step(0.6f), 0.6f, 1e-6f);
}

TEST_F(AnalogueTest, SecondAxisSharesTheMagnitude)
{
    Kelto_ControlMapping_Params x = Stick();
    x.m_bSecondAxis = 1;
    x.m_fMinThreshold = 0.5f;
    Use(x);
    // (0.6, 0.8) has length 1: full magnitude along that direction.
    EXPECT_NEAR(Step(0.6f, 0.0f, 0.8f), 0.6f, 1e-6f);
    EXPECT_NEAR(Step(0.0f, 0.0f, 1.0f), 0.0f, 1e-6f);
    // A diagonal of length 0.75: (0.75 - 0.5) / 0.5 along x of 0.6.
    EXPECT_NEAR(Step(0.45f, 0.0f, 0.6f), 0.3f, 1e-5f);
}

TEST_F(AnalogueTest, RampUpClosesAFifthOfTheGapEachFrameThenSnaps)
{
    Kelto_ControlMapping_Params x = Stick();
    x.m_fRampUpTime = 0.5f;
    Use(x);
    float fExpected = 0.0f;
    for (int i = 1; i <= 21; ++i)
    {
        fExpected += (1.0f - fExpected) * 0.2f;
        EXPECT_NEAR(Step(1.0f), fExpected, 1e-5f) << i;
    }
    EXPECT_NEAR(fExpected, 1.0f - std::pow(0.8f, 21.0f), 1e-5f);
    EXPECT_EQ(Step(1.0f), 1.0f); // within 0.01: exactly there
    // Ramp-down -1 (the record's default): no rotation time drops the direction at once.
    EXPECT_EQ(Step(0.0f), 0.0f);
}

TEST_F(AnalogueTest, RampDownChoices)
{
    struct Case
    {
        float fRampDown;
        std::vector<float> afRelease;
    };
    const Case axCases[] = {
        {-1.0f, {0.8f, 0.64f, 0.512f}}, // the ramp-up time when returning
        {0.0f, {0.0f, 0.0f}},           // at once
        {0.2f, {0.5f, 0.25f, 0.125f}},
    };
    for (const Case& c : axCases)
    {
        Kelto_ControlMapping_Params x = Stick();
        x.m_fRampUpTime = 0.5f;
        x.m_fRampDownTime = c.fRampDown;
        // A rotation time keeps the direction while the stick is centred.
        x.m_fRotationTime = 0.5f;
        Use(x);
        for (int i = 0; i < 25; ++i)
            Step(1.0f);
        ASSERT_EQ(Step(1.0f), 1.0f);
        for (u32 u = 0; u < c.afRelease.size(); ++u)
            EXPECT_NEAR(Step(0.0f), c.afRelease[u], 1e-5f) << c.fRampDown << " " << u;
    }
}

TEST_F(AnalogueTest, ReversalPassesThroughRest)
{
    Kelto_ControlMapping_Params x = Stick();
    x.m_fRampUpTime = 0.5f;
    x.m_fRotationTime = 0.5f;
    Kelto_ControlMapping_Analogue* pxMapping = Use(x);
    for (int i = 0; i < 25; ++i)
        Step(1.0f);
    ASSERT_EQ(Step(1.0f), 1.0f);
    std::vector<float> afOut;
    for (int i = 0; i < 30; ++i)
        afOut.push_back(Step(0.0f, 1.0f));
    EXPECT_NEAR(afOut[0], 0.6f, 1e-5f);
    EXPECT_NEAR(afOut[1], 0.28f, 1e-5f);
    for (u32 u = 1; u < afOut.size(); ++u)
    {
        EXPECT_LE(afOut[u], afOut[u - 1]) << u;
        EXPECT_LT(afOut[u - 1] - afOut[u], 0.45f) << u; // no jump across rest
    }
    EXPECT_NEAR(afOut.back(), -1.0f, 1e-6f);
    // The pair ends with a non-negative magnitude and the direction turned round.
    EXPECT_EQ(pxMapping->GetMagnitude(), 1.0f);
    EXPECT_NEAR(pxMapping->GetDirection().x, -1.0f, 1e-6f);
}

TEST_F(AnalogueTest, RotationTimeTurnsTheDirectionGradually)
{
    Kelto_ControlMapping_Params x = Stick();
    x.m_bSecondAxis = 1;
    x.m_fRampUpTime = 0.05f; // a factor of 1: only the direction is smoothed
    x.m_fRotationTime = 0.4f;
    Kelto_ControlMapping_Analogue* pxMapping = Use(x);
    Step(0.0f, 0.0f, 1.0f); // straight up
    EXPECT_NEAR(pxMapping->GetDirection().y, 1.0f, 1e-6f);
    // Full right: a quarter turn, a quarter of it per 0.1 s frame.
    const float fQuarter = 3.14159265f / 2.0f;
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(Step(1.0f), std::sin(fQuarter * (1.0f - std::pow(0.75f, static_cast<float>(i)))), 1e-4f) << i;
}

TEST_F(AnalogueTest, BoostCurveOverTheHoldTime)
{
    Kelto_ControlMapping_Analogue::SetGraphFinder(FindTestGraph);
    m_fFrameTime = 0.125f;
    Kelto_ControlMapping_Params x = Stick();
    x.m_fGraphThreshold = 0.5f;
    x.m_fGraphTime = 0.5f;
    x.m_uGraph = BOOST_GRAPH;
    Kelto_ControlMapping_Analogue* pxMapping = Use(x);
    struct Row
    {
        float fIn, fOut, fTimer;
    };
    const Row axRows[] = {
        {1.0f, 1.25f, 0.125f}, {1.0f, 1.5f, 0.25f}, {1.0f, 1.75f, 0.375f}, {1.0f, 2.0f, 0.5f},
        {1.0f, 2.0f, 0.625f},  // the curve ends at the graph time
        {0.5f, 0.5f, 0.0f},    // at the threshold: the timer starts over
        {0.6f, 0.75f, 0.125f}, // 0.6 boosted by 1.25
    };
    for (const Row& r : axRows)
    {
        EXPECT_NEAR(Step(r.fIn), r.fOut, 1e-5f) << r.fIn << " " << r.fTimer;
        EXPECT_NEAR(pxMapping->GetGraphTimer(), r.fTimer, 1e-6f);
    }

    // A graph the store does not hold: no boost, the timer still runs.
    x.m_uGraph = 0x98;
    pxMapping = Use(x);
    EXPECT_EQ(Step(1.0f), 1.0f);
    EXPECT_EQ(Step(1.0f), 1.0f);
    EXPECT_NEAR(pxMapping->GetGraphTimer(), 0.25f, 1e-6f);
}

TEST_F(AnalogueTest, CallerOwnedTuningAndFrozenOutput)
{
    float fRampUp = 0.5f, fRampDown = -1.0f, fRotation = 0.0f, fExponent = 1.0f;
    m_xMap.AddAnalogueMapping(0, RIGHT, LEFT, 1.0f, &fRampUp, &fRampDown, &fRotation, false, &fExponent, false);
    EXPECT_NEAR(Step(1.0f), 0.2f, 1e-5f);
    // Read every frame: a change by the owner counts at once.
    fRampUp = 0.0f;
    fRampDown = 0.0f;
    EXPECT_EQ(Step(1.0f), 1.0f);
    fExponent = 2.0f;
    EXPECT_NEAR(Step(0.5f), 0.25f, 1e-6f);

    Kelto_ControlMapping_Params x = Stick();
    x.m_bUpdateOnlyWhenActive = 1;
    Kelto_ControlMapping_Analogue* pxMapping = Use(x);
    EXPECT_EQ(Step(0.75f), 0.75f);
    m_xMap.Deactivate();
    float fOut = 0.0f;
    pxMapping->Update(false, fOut);
    EXPECT_EQ(fOut, 0.75f);
    EXPECT_EQ(Step(0.25f), 0.0f); // inactive: no contribution
    // Reset clears the output, not the smoothed state.
    pxMapping->Reset();
    pxMapping->Update(false, fOut);
    EXPECT_EQ(fOut, 0.0f);
    EXPECT_EQ(pxMapping->GetMagnitude(), 0.75f);
}
