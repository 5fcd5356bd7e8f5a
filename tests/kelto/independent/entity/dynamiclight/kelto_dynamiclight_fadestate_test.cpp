/*
 * Drives a light's fade state with a test clock and checks what each step leaves behind. Two fades
 * run side by side: a value fade blends colour, intensity and range on game time, and a graph fade
 * moves a position between 0 and 1 on real frame time. A test starts a fade, moves the clock and
 * then calls Step, since nothing changes until Step runs. The later tests send the same state
 * through the chunk stream and through network messages, where start times and colours change
 * their form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_fadestate.h"
#include "support/kelto_test_clock.h"

namespace
{
typedef Kelto_DynamicLight_FadeState State;
typedef Kelto_Message_DynamicLightFade Request;
typedef Kelto_Msg_DynamicLight_ClientUpdate Update;

class FadeStateTest : public ::testing::Test
{
protected:
    // These starting values differ from the targets in Fade for each of the five values, so a
    // value that was wrongly faded, or wrongly left alone, shows up.
    void SetUp() override
    {
        m_xDescription.m_afColour[0] = 1.0f;
        m_xDescription.m_afColour[1] = 0.5f;
        m_xDescription.m_afColour[2] = 0.25f;
        m_xDescription.m_fIntensity = 2.0f;
        m_xDescription.m_fRange = 8.0f;
        m_xState.InitialiseFromDescription(m_xDescription);
        m_xClock.StepFrames(1, 0.1f);
    }
    static Request Fade(f32 fDuration, u32 uFlags)
    {
        Request x;
        x.m_fRed = 0.0f;
        x.m_fGreen = 1.0f;
        x.m_fBlue = 1.0f;
        x.m_fRange = 20.0f;
        x.m_fIntensity = 4.0f;
        x.m_fDuration = fDuration;
        x.m_uFlags = uFlags;
        return x;
    }
    // The order is red, green, blue, intensity, range; the expected lists below depend on
    // intensity coming before range.
    std::vector<f32> Current() const
    {
        return std::vector<f32>(m_xState.m_afCurrent, m_xState.m_afCurrent + State::NUM_VALUES);
    }
    Kelto_TestClock m_xClock;
    Kelto_DynamicLight_Description m_xDescription;
    State m_xState;
};
} // namespace

TEST_F(FadeStateTest, ValueFadesBlendTowardsTheRequestedValuesOnGameTime)
{
    m_xState.StartFade(Fade(0.0f, Request::FLAG_COLOUR | Request::FLAG_RANGE | Request::FLAG_INTENSITY));
    EXPECT_TRUE(m_xState.m_uFlags & State::FLAG_VALUE_FADE);
    // Step returns true while the light is to stay active, also at the end of an ordinary fade.
    EXPECT_TRUE(m_xState.Step(m_xDescription));
    EXPECT_EQ(Current(), (std::vector<f32>{0.0f, 1.0f, 1.0f, 4.0f, 20.0f})) << "a duration of 0 ends at the next step";
    EXPECT_FALSE(m_xState.m_uFlags & State::FLAG_VALUE_FADE);

    // Intensity only: colour and range stay where they are.
    m_xState.InitialiseFromDescription(m_xDescription);
    m_xState.StartFade(Fade(2.0f, Request::FLAG_INTENSITY));
    // Ten frames of 0.1 s are half of the 2 s fade, so intensity goes from 2 halfway to 4, which
    // is 3.
    m_xClock.StepFrames(10, 0.1f);
    EXPECT_TRUE(m_xState.Step(m_xDescription));
    EXPECT_EQ(Current(), (std::vector<f32>{1.0f, 0.5f, 0.25f, 3.0f, 8.0f}));
    // Paused, the fade holds.
    Kelto_Timers::SetGameTimeScale(0.0f);
    m_xClock.StepFrames(10, 0.1f);
    m_xState.Step(m_xDescription);
    EXPECT_EQ(m_xState.m_afCurrent[State::VALUE_INTENSITY], 3.0f);
    // The time scale is shared by all timers. Left at 0, the next fade would never reach its end.
    Kelto_Timers::SetGameTimeScale(1.0f);

    // A fade that asks for deactivation says so at the step that ends it, once.
    m_xState.StartFade(Fade(0.5f, Request::FLAG_COLOUR | Request::FLAG_DEACTIVATE_AT_END));
    // After 0.4 s of 0.5 s the fade is still running; the fifth frame completes it and Step
    // returns false.
    m_xClock.StepFrames(4, 0.1f);
    EXPECT_TRUE(m_xState.Step(m_xDescription));
    m_xClock.StepFrames(1, 0.1f);
    EXPECT_FALSE(m_xState.Step(m_xDescription));
    // The clock has not moved, yet Step returns true again: the request to deactivate was used up
    // by the step before.
    EXPECT_TRUE(m_xState.Step(m_xDescription));
    EXPECT_EQ(m_xState.m_afCurrent[State::VALUE_GREEN], 1.0f);
}

TEST_F(FadeStateTest, GraphFadesMoveOnRealFrameTimeAndRestartOnlyFromTheirEnds)
{
    // Lights are time-looped by default; this one runs its graphs by fades.
    m_xDescription.m_uFlags &= ~u32(Kelto_DynamicLight_Description::FLAG_TIME_LOOPED_GRAPH);
    // A fade from 0 takes period / frame time steps, with the game paused: 10 s at 0.1 s frames
    // (whose f32 sum falls just short of 1) and 8 s at 0.125 s (exact in binary).
    const struct
    {
        f32 fPeriod, fFrame;
        u32 uSteps;
    } axPeriods[] = {{10.0f, 0.1f, 100}, {8.0f, 0.125f, 64}};
    // With game time standing still, only real frame time can move the position.
    Kelto_Timers::SetGameTimeScale(0.0f);
    for (const auto& c : axPeriods)
    {
        m_xDescription.m_fGraphPeriod = c.fPeriod;
        m_xState.m_fGraphPosition = 0.0f;
        m_xState.StartGraphFadeForward();
        u32 uSteps = 0;
        // The cap of 200 lies well above both expected counts and stops the loop if a fade never
        // ends.
        while ((m_xState.m_uFlags & State::FLAG_GRAPH_FADE) && uSteps < 200)
        {
            m_xClock.StepFrames(1, c.fFrame);
            m_xState.Step(m_xDescription);
            ++uSteps;
        }
        EXPECT_EQ(uSteps, c.uSteps) << c.fPeriod;
        // The position must be exactly 1 even where the summed steps fall just short of it.
        EXPECT_EQ(m_xState.m_fGraphPosition, 1.0f) << c.fPeriod;
    }
    Kelto_Timers::SetGameTimeScale(1.0f);
    m_xDescription.m_fGraphPeriod = 10.0f;

    // The loop above left the position at 1, the end of a forward fade.
    m_xState.StartGraphFadeForward();
    EXPECT_EQ(m_xState.m_fGraphPosition, 0.0f) << "a trigger at the end starts again";
    m_xState.m_fGraphPosition = 0.5f;
    m_xState.StartGraphFadeForward();
    EXPECT_EQ(m_xState.m_fGraphPosition, 0.5f) << "a trigger on the way continues";
    m_xClock.StepFrames(1, 0.1f);
    m_xState.Step(m_xDescription);
    // The step is 0.1 / 10 = 0.01, so the position moves on from 0.5, but the graphs were read
    // before that move.
    EXPECT_EQ(m_xState.m_fGraphX, 0.5f) << "the graphs are read where the step began";

    // A backward fade at 0 is already finished. It does not jump to 1 as the forward trigger
    // jumped to 0; the next step just clears the flag.
    m_xState.m_fGraphPosition = 0.0f;
    m_xState.StartGraphFadeBackward();
    m_xState.Step(m_xDescription);
    EXPECT_FALSE(m_xState.m_uFlags & State::FLAG_GRAPH_FADE);
    EXPECT_EQ(m_xState.m_fGraphPosition, 0.0f);

    // Time-looped graphs are read at the game time's place in the period; a period of 0 or less
    // ends a graph fade at once and reads the loop at 0.
    m_xDescription.m_uFlags |= Kelto_DynamicLight_Description::FLAG_TIME_LOOPED_GRAPH;
    // The offset is added before dividing by the period: at game time 12 this gives 13 / 10 = 1.3,
    // whose fraction 0.3 is the place in the graph.
    m_xDescription.m_fGraphTimeOffset = 1.0f;
    m_xState.Step(m_xDescription);
    EXPECT_NEAR(m_xState.m_fGraphX, std::fmod((Kelto_Timers::GetGameTime() + 1.0f) / 10.0f, 1.0f), 1e-6f);
    m_xDescription.m_fGraphPeriod = 0.0f;
    m_xState.Step(m_xDescription);
    EXPECT_EQ(m_xState.m_fGraphX, 0.0f);
    m_xDescription.m_uFlags &= ~u32(Kelto_DynamicLight_Description::FLAG_TIME_LOOPED_GRAPH);
    // With looping off and a period of 0, one step carries the position all the way from 0 to 1.
    m_xState.StartGraphFadeForward();
    m_xState.Step(m_xDescription);
    EXPECT_FALSE(m_xState.m_uFlags & State::FLAG_GRAPH_FADE);
    EXPECT_EQ(m_xState.m_fGraphPosition, 1.0f);
}

TEST_F(FadeStateTest, TheStreamKeepsTheFadeRelativeToTheGameTime)
{
    m_xState.StartFade(Fade(5.0f, Request::FLAG_RANGE));
    // Moves the start back so that the state is saved 2 s into its 5 s fade.
    m_xState.m_fStartTime = Kelto_Timers::GetGameTime() - 2.0f;
    Kelto_Chunk_Memory_Stream x(128, true);
    m_xState.WriteToChunkStream(x);
    ASSERT_EQ(x.GetPosition(), State::uSTREAM_BYTES);
    // Two more seconds pass between saving and loading. They must not count towards the fade, so
    // the start time is rebuilt from the game time at loading.
    m_xClock.StepFrames(20, 0.1f);
    Kelto_Chunk_Memory_Stream xIn(x.GetPosition(), (const void*)x.GetBuffer());
    State xRead;
    xRead.ReadFromChunkStream(xIn, 17);
    EXPECT_NEAR(xRead.m_fStartTime, Kelto_Timers::GetGameTime() - 2.0f, 1e-4f) << "two seconds into its fade";
    EXPECT_EQ(xRead.m_afDestination[State::VALUE_RANGE], 20.0f);
    EXPECT_EQ(xRead.m_uRequestFlags, (u32)Request::FLAG_RANGE);

    // Older states carry a 64-byte block after the flag word.
    std::vector<u8> auc(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
    // The flag word takes the first 4 bytes, so the block goes in at offset 4. Its junk would show
    // up in the values if the reader did not skip it.
    auc.insert(auc.begin() + 4, 64, 0xAB);
    Kelto_Chunk_Memory_Stream xOld((u32)auc.size(), (const void*)auc.data());
    State xOldState;
    xOldState.ReadFromChunkStream(xOld, 15);
    EXPECT_EQ(xOld.GetPosition(), (u32)auc.size());
    EXPECT_EQ(xOldState.m_afCurrent[State::VALUE_INTENSITY], 2.0f);
}

TEST_F(FadeStateTest, ClientUpdatesCarryTheDestinationAndRestartFadesOnlyWhenItDiffers)
{
    Request xHalf = Fade(3.0f, Request::FLAG_COLOUR);
    // Half of 255 is 127.5, which is sent as 128. The receiver therefore gets 128 / 255, about
    // 0.502, and not 0.5.
    xHalf.m_fRed = 0.5f;
    m_xState.StartFade(xHalf);
    m_xState.StartGraphFadeBackward();
    Update xUpdate;
    xUpdate.FromFadeState(m_xState);
    u8 auc[Update::uSIZE];
    xUpdate.Serialise(auc);
    EXPECT_EQ((std::vector<u8>(auc, auc + 4)), (std::vector<u8>{0xFF, 128, 255, 255}));
    Update xRead;
    // One byte too few is refused; 16 is accepted.
    EXPECT_FALSE(xRead.Deserialise(auc, 15));
    ASSERT_TRUE(xRead.Deserialise(auc, 16));
    EXPECT_EQ(xRead.m_fFadeDuration, 3.0f);
    // The request named a range of 20 but only set the colour flag, so the range's destination is
    // still the light's own 8.
    EXPECT_EQ(xRead.m_fDestRange, 8.0f);

    // On the client: the fade starts with 128/255, and the same update again starts nothing.
    State xClient;
    xClient.InitialiseFromDescription(m_xDescription);
    xRead.ApplyToFadeState(xClient);
    EXPECT_EQ(xClient.m_afDestination[State::VALUE_RED], 128.0f / 255.0f);
    EXPECT_EQ(xClient.m_fDirection, -1.0f);
    EXPECT_TRUE(xClient.m_uFlags & State::FLAG_GRAPH_FADE);
    // Game time has to move on first, otherwise a fade that wrongly started again would have the
    // same start time and go unnoticed.
    m_xClock.StepFrames(10, 0.1f);
    xClient.Step(m_xDescription);
    const f32 fStart = xClient.m_fStartTime;
    xRead.ApplyToFadeState(xClient);
    EXPECT_EQ(xClient.m_fStartTime, fStart);
    xRead.m_fDestIntensity = 6.0f;
    xRead.ApplyToFadeState(xClient);
    EXPECT_GT(xClient.m_fStartTime, fStart) << "a different destination starts again from the current values";
    EXPECT_EQ(xClient.m_afStart[State::VALUE_RED], xClient.m_afCurrent[State::VALUE_RED]);

    Request xRequest = Fade(1.5f, 0x1F);
    u8 aucRequest[Request::uSIZE];
    xRequest.Serialise(aucRequest);
    Request xBack;
    // The request is seven 4-byte values, three colours, range, intensity, duration and flags, so
    // 28 bytes are needed and 27 are refused.
    EXPECT_FALSE(xBack.Deserialise(aucRequest, 27));
    ASSERT_TRUE(xBack.Deserialise(aucRequest, 28));
    EXPECT_EQ(xBack.m_fDuration, 1.5f);
    EXPECT_EQ(xBack.m_fRange, 20.0f);
    EXPECT_EQ(xBack.m_uFlags, 0x1Fu);
}
