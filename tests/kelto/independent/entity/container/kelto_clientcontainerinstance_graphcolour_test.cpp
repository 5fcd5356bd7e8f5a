/*
 * Checks two parts driven by game time: one that turns elapsed time into a modulation of colour,
 * alpha and intensity, and one that switches its parent on and off. A test first registers a
 * definition, then makes and initialises a part from it, runs frames and looks at the outcome.
 * Colour results are read from the modulation the part fills in, strobe results from the list of
 * switches that the fixture's parent records. Tests that loop destroy the part before they replace
 * or change its definition. The random generator is shared, so a test that needs a certain phase
 * sets its state just before the part is made.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/kelto_colourgraph.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_part_test_support.h"

namespace graphcolour_test
{
using namespace container_part_test;
using GraphColour = Kelto_ClientContainerInstance_GraphColour;
using Strobe = Kelto_ClientContainerInstance_Strobe;
const u32 GRAPH = 0x51A7B190u;
const u32 STROBE = 0x51A7B191u;

class GraphColourTest : public PartFixture
{
protected:
    // Red follows t exactly: the colour graph runs from black to white over [0, 1].
    Kelto_Container_GraphColour& DefineGraph(u32 uMode, f32 fPeriod)
    {
        Kelto_Container_GraphColour& x = Define<Kelto_Container_GraphColour>(KeltoContainerClass_GraphColour, GRAPH);
        x.m_xParam.m_uValue = uMode;
        x.m_xParam.m_fValue = fPeriod;
        x.m_xParam.m_xColourCurve.SetLinear(17, Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f), Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f), 0.0f, 1.0f);
        // A constant curve, so the flicker's peak is 0.3 at any time and the intensity stays
        // between 0.7 and 1.
        x.m_xParam.m_xScalarCurve.SetLinear(17, 0.3f, 0.3f, 0.0f, 1.0f);
        return x;
    }
    // The t of this frame, read back through the colour.
    static f32 T(GraphColour& rx)
    {
        // A fresh modulation has 1 in red and the part multiplies into it, so red comes out as t
        // itself. This needs MODE_COLOUR; without it red stays 1 whatever the time.
        Kelto_ContainerColourModulation x;
        EXPECT_TRUE(rx.IsGraphColourActive(x));
        return x.m_fRed;
    }
    // The generator left where its next unit draw lies in the range, so a phase can be chosen.
    static void SeedForPhase(f32 fMin, f32 fMax)
    {
        // A fixed seed makes the search find the same draw in every run.
        Kelto_Random::Seed(217);
        for (int i = 0; i < 10000; ++i)
        {
            int iLow = 0;
            int iHigh = 0;
            // The state is saved before the draw. Restoring it makes the next GetFloat return the
            // same f; a state saved afterwards would give the number that follows. Nothing else
            // may draw between this helper and the part's initialisation.
            Kelto_Random::GetState(iLow, iHigh);
            const f32 f = Kelto_Random::GetFloat();
            if (f >= fMin && f < fMax)
            {
                Kelto_Random::SetState(iLow, iHigh);
                return;
            }
        }
        FAIL() << "no draw in range";
    }
};

TEST_F(GraphColourTest, TheGraphTimeFollowsPeriodPhaseAndLooping)
{
    // Period 0 keeps t at the phase; not looping holds at 1 past the period; looping adds the
    // phase and wraps (a phase of 0.75 and more wraps within the first second of a 4 s period).
    struct Case
    {
        // The expected t is a function because the phase is known only once the part has drawn it.
        u32 uMode;
        f32 fPeriod;
        f32 fElapsed;
        // t from the elapsed seconds and the phase.
        f32 (*pfnExpected)(f32 fElapsed, f32 fPhase);
    };
    // With period 10 and no looping, 5 s gives 0.5 and 15 s stays at 1, neither touched by the
    // phase. With period 4 and looping, a phase of 0.76 gives 0.25 + 0.76 = 1.01, wrapped to 0.01,
    // after 1 s, and 0.26 after 2 s.
    const Case axCases[] = {
        {GraphColour::MODE_COLOUR, 0.0f, 7.0f, [](f32, f32 p) { return p; }},
        {GraphColour::MODE_COLOUR, 10.0f, 5.0f, [](f32, f32) { return 0.5f; }},
        {GraphColour::MODE_COLOUR, 10.0f, 15.0f, [](f32, f32) { return 1.0f; }},
        {GraphColour::MODE_COLOUR | GraphColour::MODE_LOOPING, 4.0f, 1.0f, [](f32 e, f32 p) { return std::fmod(e / 4.0f + p, 1.0f); }},
        {GraphColour::MODE_COLOUR | GraphColour::MODE_LOOPING, 4.0f, 2.0f, [](f32 e, f32 p) { return std::fmod(e / 4.0f + p, 1.0f); }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "period " << c.fPeriod << " mode " << c.uMode << " at " << c.fElapsed);
        DefineGraph(c.uMode, c.fPeriod);
        // Must come before MakeInitialised, which is where the phase is drawn.
        SeedForPhase(0.75f, 0.8f);
        GraphColour* px = MakeInitialised<GraphColour>(GRAPH);
        ASSERT_NE(px, nullptr);
        ASSERT_GE(px->GetPhase(), 0.75f);
        // Rounded and not cut off, since 0.1 has no exact float and a quotient just under a whole
        // number would lose a frame.
        Run((u32)std::lround(c.fElapsed / 0.1f), 0.1f);
        EXPECT_NEAR(T(*px), c.pfnExpected(c.fElapsed, px->GetPhase()), 1e-3f);
        if ((c.uMode & GraphColour::MODE_LOOPING) && c.fElapsed == 1.0f)
        {
            EXPECT_LT(T(*px), 0.06f) << "wrapped past 1";
        }
        Destroy(px);
        Kelto_Container_System::GetSet().Clear();
    }
}

// The draw belongs to the frame and not to the call, so everything that asks within one frame is
// lit alike.
TEST_F(GraphColourTest, OneModulationPerFrameAndAFlickerThatStopsWhilePaused)
{
    DefineGraph(GraphColour::MODE_FLICKER, 0.0f);
    GraphColour* px = MakeInitialised<GraphColour>(GRAPH);
    ASSERT_NE(px, nullptr);
    std::set<f32> xSeen;
    for (int i = 0; i < 20; ++i)
    {
        Run(1);
        // Two askers in one frame get one draw.
        Kelto_ContainerColourModulation xA;
        Kelto_ContainerColourModulation xB;
        ASSERT_TRUE(px->IsGraphColourActive(xA));
        ASSERT_TRUE(px->IsGraphColourActive(xB));
        EXPECT_EQ(xA.m_fIntensity, xB.m_fIntensity);
        EXPECT_GE(xA.m_fIntensity, 0.7f);
        EXPECT_LE(xA.m_fIntensity, 1.0f);
        EXPECT_EQ(xA.m_fRed, 1.0f) << "flicker alone leaves the colour";
        xSeen.insert(xA.m_fIntensity);
    }
    // Leaves room for a few equal draws among the twenty frames.
    EXPECT_GT(xSeen.size(), 15u) << "a new intensity every frame";
    // With game time standing still, the flicker gives full intensity instead of holding its last
    // draw.
    Kelto_Timers::SetGameTimeScale(0.0f);
    Run(1);
    Kelto_ContainerColourModulation x;
    ASSERT_TRUE(px->IsGraphColourActive(x));
    EXPECT_EQ(x.m_fIntensity, 1.0f);
}

TEST_F(GraphColourTest, ModesPickWhatIsModulatedAndModeZeroIsInactive)
{
    struct Case
    {
        u32 uMode;
        bool bActive;
        bool bColour;
        bool bAlpha;
    };
    // Looping on its own selects nothing to modulate, so it counts as inactive just like mode 0.
    const Case axCases[] = {
        {0, false, false, false},
        {GraphColour::MODE_LOOPING, false, false, false},
        {GraphColour::MODE_COLOUR, true, true, false},
        {GraphColour::MODE_ALPHA, true, false, true},
        {GraphColour::MODE_COLOUR | GraphColour::MODE_ALPHA, true, true, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uMode);
        // Not looping, period 10, 5 s in: the graph gives 0.5 in every channel.
        DefineGraph(c.uMode, 10.0f);
        GraphColour* px = MakeInitialised<GraphColour>(GRAPH);
        Run(50, 0.1f);
        // Starting from 2 tells the outcomes apart: a channel multiplied by 0.5 ends at 1, one
        // overwritten would end at 0.5, and one left alone stays at 2.
        Kelto_ContainerColourModulation x(2.0f, 2.0f, 2.0f, 2.0f, 2.0f);
        EXPECT_EQ(px->IsGraphColourActive(x), c.bActive);
        EXPECT_NEAR(x.m_fRed, c.bColour ? 1.0f : 2.0f, 1e-4f);
        EXPECT_NEAR(x.m_fBlue, c.bColour ? 1.0f : 2.0f, 1e-4f);
        EXPECT_NEAR(x.m_fAlpha, c.bAlpha ? 1.0f : 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ(x.m_fIntensity, 2.0f);
        Destroy(px);
        Kelto_Container_System::GetSet().Clear();
    }
}

TEST_F(GraphColourTest, SampleRangesAndTheRangeOfModulations)
{
    Kelto_Graph<Kelto_RGBA> xGraph;
    // Red rises while green falls, so the lowest and highest values must be found for each channel
    // on its own. The minimum (0.2, 0.1) is not the colour of any one sample.
    xGraph.SetLinear(3, Kelto_RGBA(0.2f, 0.9f, 0.5f, 1.0f), Kelto_RGBA(0.8f, 0.1f, 0.5f, 0.0f), 0.0f, 1.0f);
    Kelto_RGBA xMin;
    Kelto_RGBA xMax;
    ASSERT_TRUE(GraphColour::GetSampleRange(Kelto_ColourGraph(xGraph), xMin, xMax, false));
    EXPECT_NEAR(xMin.r, 0.2f, 1e-6f);
    EXPECT_NEAR(xMax.r, 0.8f, 1e-6f);
    EXPECT_NEAR(xMin.g, 0.1f, 1e-6f);
    EXPECT_NEAR(xMax.g, 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(xMin.a, 0.0f);
    EXPECT_FLOAT_EQ(xMax.a, 1.0f);
    ASSERT_TRUE(GraphColour::GetSampleRange(Kelto_ColourGraph(xGraph), xMin, xMax, true));
    EXPECT_FLOAT_EQ(xMin.r, 0.8f) << "last only: the last sample";
    EXPECT_FLOAT_EQ(xMax.r, 0.8f);
    Kelto_Graph<Kelto_RGBA> xEmpty;
    EXPECT_FALSE(GraphColour::GetSampleRange(Kelto_ColourGraph(xEmpty), xMin, xMax, false));
    {
        // A sample index past the end is reported and still answered, with 1 in red. The inner
        // scope keeps the capture to this one call.
        Kelto_TestAssertCapture xReports;
        EXPECT_FLOAT_EQ(Kelto_ColourGraph(xEmpty).GetDiscreteSample(0).r, 1.0f);
        EXPECT_TRUE(xReports.Has("uIndex < GetNumDiscreteSamples()"));
    }

    // Colour and flicker: low and high take the graph's lowest and highest, and 1 - peak.
    DefineGraph(GraphColour::MODE_COLOUR | GraphColour::MODE_FLICKER, 10.0f);
    GraphColour* px = MakeInitialised<GraphColour>(GRAPH);
    Run(1);
    Kelto_ContainerColourModulation x;
    Kelto_ContainerColourModulation xLow;
    Kelto_ContainerColourModulation xHigh;
    // The last-only argument takes just the final sample, white, for both ends. Intensity does not
    // depend on it: low is 1 - 0.3 = 0.7. Alpha is not selected by the mode and stays 1.
    ASSERT_TRUE(px->UpdateGraphColour(x, xLow, xHigh, true));
    EXPECT_FLOAT_EQ(xLow.m_fRed, 1.0f) << "not looping and last only: the last sample both ways";
    EXPECT_FLOAT_EQ(xHigh.m_fRed, 1.0f);
    EXPECT_FLOAT_EQ(xLow.m_fIntensity, 0.7f);
    EXPECT_FLOAT_EQ(xHigh.m_fIntensity, 1.0f);
    EXPECT_FLOAT_EQ(xLow.m_fAlpha, 1.0f);
    // Both start neutral again, so the second result owes nothing to the first. Over the whole
    // graph red now spans 0 to 1.
    xLow = xHigh = Kelto_ContainerColourModulation();
    ASSERT_TRUE(px->UpdateGraphColour(x, xLow, xHigh, false));
    EXPECT_FLOAT_EQ(xLow.m_fRed, 0.0f);
    EXPECT_FLOAT_EQ(xHigh.m_fRed, 1.0f);
}

// ---------------------------------------------------------------------------

class StrobeTest : public PartFixture
{
protected:
    // The off range comes before the on range, in the order of the definition's values. Equal
    // minimum and maximum fix the drawn time, so tests can predict the switches.
    Kelto_Container_Strobe& DefineStrobe(f32 fOffMin, f32 fOffMax, f32 fOnMin, f32 fOnMax)
    {
        Kelto_Container_Strobe& x = Define<Kelto_Container_Strobe>(KeltoContainerClass_Strobe, STROBE);
        x.m_afValues[0] = fOffMin;
        x.m_afValues[1] = fOffMax;
        x.m_afValues[2] = fOnMin;
        x.m_afValues[3] = fOnMax;
        return x;
    }
};

TEST_F(StrobeTest, TheParentIsOnAndOffForTheDrawnTimesStartingOn)
{
    DefineStrobe(0.5f, 0.5f, 0.1f, 0.1f);
    const f32 fStart = Kelto_Timers::GetGameTime();
    Strobe* px = MakeInitialised<Strobe>(STROBE);
    ASSERT_NE(px, nullptr);
    EXPECT_TRUE(m_pxParent->m_axEnabled.empty()) << "an enabled strobe leaves its parent alone at first";
    // Frames of 10 ms: a period lasts its drawn time, rounded up to the frame.
    Run(150, 0.01f);
    const bool abExpected[] = {false, true, false, true};
    const f32 afLasted[] = {0.1f, 0.5f, 0.1f, 0.5f};
    ASSERT_GE(m_pxParent->m_axEnabled.size(), 4u);
    f32 fFrom = fStart;
    for (u32 u = 0; u < 4; ++u)
    {
        EXPECT_EQ(m_pxParent->m_axEnabled[u].bEnabled, abExpected[u]) << u;
        const f32 fLasted = m_pxParent->m_axEnabled[u].fTime - fFrom;
        EXPECT_GE(fLasted, afLasted[u] - 1e-4f) << u;
        EXPECT_LE(fLasted, afLasted[u] + 0.015f) << u;
        // Each period is measured from the switch recorded before it, so the rounding of earlier
        // periods does not add up.
        fFrom = m_pxParent->m_axEnabled[u].fTime;
    }
    // Its own state moves only with its timer.
    const bool bOn = px->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
    // A call from outside leaves the flag as it was, in either direction.
    px->SetEnabled(!bOn);
    EXPECT_EQ(px->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED), bOn);
}

TEST_F(StrobeTest, AStrobeWithNoTimeLeftSwitchesOnceAStepAndIsReported)
{
    Kelto_Container_Strobe& xStrobe = DefineStrobe(0.0f, 0.0f, 0.0f, 0.0f);
    for (f32 fTime : {0.0f, -0.5f})
    {
        SCOPED_TRACE(fTime);
        // Written into the registered definition while no part exists; the part made below takes
        // its periods from it.
        for (u32 u = 0; u < 4; ++u)
            xStrobe.m_afValues[u] = fTime;
        // A new capture for each time, so the report for 0 cannot pass for the one for -0.5.
        Kelto_TestAssertCapture xReports;
        Strobe* px = MakeInitialised<Strobe>(STROBE);
        ASSERT_NE(px, nullptr);
        EXPECT_TRUE(xReports.Has("has a period that is not above 0")) << xReports.Text();
        m_pxParent->m_axEnabled.clear();
        for (u32 u = 0; u < 3; ++u)
        {
            Run(1);
            // A period of no length must not make the timer switch again and again within one
            // step. The strobe starts on, so the switches go off, on, off.
            ASSERT_EQ(m_pxParent->m_axEnabled.size(), u + 1) << "one switch in each timer step";
            EXPECT_EQ(m_pxParent->m_axEnabled[u].bEnabled, u % 2 == 1) << u;
        }
        Destroy(px);
    }
}

TEST_F(StrobeTest, AStrobeAlreadyOffDarkensItsParentWhenInitialisedAgain)
{
    DefineStrobe(5.0f, 5.0f, 0.1f, 0.1f);
    Strobe* px = MakeInitialised<Strobe>(STROBE);
    // Enough steps to pass the 0.1 s on period; the 5 s off period then keeps the strobe dark for
    // the rest of the test.
    Run(4);
    ASSERT_FALSE(px->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
    m_pxParent->m_axEnabled.clear();
    const u32 uTimers = Kelto_Container_System::GetNumTimers();
    // The strobe is initialised while dark, so it tells its parent to go off, once. One that is on
    // would say nothing.
    Initialise(*px);
    ASSERT_EQ(m_pxParent->m_axEnabled.size(), 1u);
    EXPECT_FALSE(m_pxParent->m_axEnabled[0].bEnabled);
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), uTimers) << "the timer is registered once";
    Kelto_TestAssertCapture xReports;
    px->OnTimerExpired(0x51A7B19Fu);
    EXPECT_TRUE(xReports.Has("OnTimerExpired(): Unhandled context-hash 51A7B19F (classification 10)"));
}

TEST_F(StrobeTest, AStrobeGoingInItsDarkPeriodDuringARebuildSwitchesItsParentBackOn)
{
    DefineStrobe(5.0f, 5.0f, 0.1f, 0.1f);
    for (bool bRebuild : {false, true})
    {
        SCOPED_TRACE(bRebuild);
        Strobe* px = MakeInitialised<Strobe>(STROBE);
        Run(4);
        ASSERT_FALSE(px->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
        // Drops the switch to off that has just been recorded, so that only what Destroy causes is
        // counted.
        m_pxParent->m_axEnabled.clear();
        Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress = bRebuild;
        Destroy(px);
        // Reset before the checks, since a failing ASSERT returns at once and would leave this
        // static flag set for later tests.
        Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress = false;
        if (bRebuild)
        {
            ASSERT_EQ(m_pxParent->m_axEnabled.size(), 1u);
            EXPECT_TRUE(m_pxParent->m_axEnabled[0].bEnabled);
        }
        else
        {
            EXPECT_TRUE(m_pxParent->m_axEnabled.empty()) << "a strobe that simply goes leaves its parent alone";
        }
    }
}
} // namespace graphcolour_test
