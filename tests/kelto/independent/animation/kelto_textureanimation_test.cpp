/*
 * Checks how a texture animation turns a play time into texture offsets and render flags, first by
 * sampling one directly and then through the hash-based queries that materials use. Animations
 * live in one global set, so each fixture clears it before and after a test, while the resource
 * bank or network beneath it is still up. Most tests build small sequences whose offsets reveal
 * which time or frame was read. The queries remember their answer for the current frame, so a test
 * that changes a state must step the clock or clear that cache before asking again. The last
 * fixture runs a server's network to feed sequence changes in as messages.
 */
#include "kelto/independent/animation/kelto_textureanimation.h"

#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{

typedef Kelto_TextureAnimation_Sequence Seq;

// Frames at phase 0 (u 0) and phase 1 (u 1), interpolated: the sampled u is the phase, so a
// sample shows which time the state was read at.
Kelto_TextureAnimation_Sequence PhaseRamp(float fDuration, u32 uFlags)
{
    // Frame 0 keeps its default values, and the tests rely on those being start 0 and offset 0.
    // With a duration of 2, a time of 1.5 is phase 0.75 and so samples as u 0.75.
    Kelto_TextureAnimation_Sequence xSequence;
    xSequence.m_fDuration = fDuration;
    xSequence.m_uFlags = uFlags | Seq::FLAG_INTERPOLATE;
    xSequence.m_axFrames.resize(2);
    xSequence.m_axFrames[1].m_fStart = 1.0f;
    xSequence.m_axFrames[1].m_fOffsetU = 1.0f;
    return xSequence;
}

// Gives each test an empty animation set, a current resource bank to register in and a known
// random seed, because all three are global and would otherwise carry over from the test before.
class TextureAnimationTest : public ::testing::Test
{
protected:
    static constexpr u32 BANK = 0x51A79EB0u;

    void SetUp() override
    {
        Kelto_Platform_RecordMainThread();
        Kelto_CommandConsole::Initialise();
        Kelto_Resource_System::Initialise();
        // A fatal failure here makes gtest skip the test body but still run TearDown. The bank
        // must exist and be current before an animation is added.
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(BANK, "TextureAnimationTest", 0));
        ASSERT_TRUE(Kelto_Resource_System::SetCurrentResourceBank(BANK));
        Kelto_TextureAnimation::Clear();
        // The random offset test builds its own generator from this same seed and expects
        // identical draws.
        Kelto_Random::Seed(1234);
    }
    void TearDown() override
    {
        // The animations go first, while the bank they were registered in still exists; the rest
        // is then shut down in the reverse order of SetUp.
        Kelto_TextureAnimation::Clear();
        Kelto_Resource_System::DestroyResourceBank(BANK);
        Kelto_Resource_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }

    // Registers an animation under the hash of its name and returns a plain pointer for the test
    // to adjust. The set owns the object, so the pointer is good until the next Clear.
    Kelto_TextureAnimation* Add(const char* szName, std::initializer_list<Kelto_TextureAnimation_Sequence> axSequences)
    {
        std::unique_ptr<Kelto_TextureAnimation> pxAnimation(new Kelto_TextureAnimation);
        pxAnimation->m_xName = szName;
        pxAnimation->m_axSequences = axSequences;
        // Read before the call, since Add takes the unique_ptr by reference and may leave it
        // empty.
        Kelto_TextureAnimation* pxResult = pxAnimation.get();
        EXPECT_TRUE(Kelto_TextureAnimation::Add(Kelto_GetHashID(szName), pxAnimation));
        return pxResult;
    }

    Kelto_TestClock m_xClock;
};

TEST_F(TextureAnimationTest, TimeWrapsByPlaybackFlags)
{
    struct Case
    {
        const char* szName;
        u32 uFlags;
        float fTime;
        float fSampledPhase;
        float fStoredTime;
    };
    // The duration is 2 in each case. Looping takes 5.0 back to 1.0 and -0.5 up to 1.5, while
    // without a loop the time is held between 0 and 2. Ping-pong has a cycle of 4: 9.0 becomes
    // 1.0, and 3.0 is stored unchanged but reads as phase (4 - 3) / 2 = 0.5.
    const Case axCases[] = {
        {"looped past the end", Seq::FLAG_LOOP, 5.0f, 0.5f, 1.0f},
        {"not looped past the end", 0, 5.0f, 1.0f, 2.0f},
        {"ping-pong on the way back", Seq::FLAG_PING_PONG, 3.0f, 0.5f, 3.0f},
        {"ping-pong past its cycle", Seq::FLAG_PING_PONG, 9.0f, 0.5f, 1.0f},
        {"looped before the start", Seq::FLAG_LOOP, -0.5f, 0.75f, 1.5f},
        {"not looped before the start", 0, -0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Each case registers "water" anew, so the one from the previous case has to go first.
        Kelto_TextureAnimation::Clear();
        Kelto_TextureAnimation* pxAnimation = Add("water", {PhaseRamp(2.0f, c.uFlags)});
        pxAnimation->GetDefaultPlayState().m_fTime = c.fTime;
        Kelto_TextureAnimation_SampleResult xResult;
        // A null state means the animation's own default state, and sampling writes the wrapped or
        // clamped time back into it.
        ASSERT_TRUE(pxAnimation->Sample(nullptr, xResult));
        EXPECT_FLOAT_EQ(xResult.m_fOffsetU, c.fSampledPhase);
        EXPECT_FLOAT_EQ(pxAnimation->GetDefaultPlayState().m_fTime, c.fStoredTime);

        // A state of the caller's own is read the same way and left as it was.
        Kelto_TextureAnimation_PlayState xState;
        xState.m_fTime = c.fTime;
        ASSERT_TRUE(pxAnimation->Sample(&xState, xResult));
        EXPECT_FLOAT_EQ(xResult.m_fOffsetU, c.fSampledPhase);
        // Compared exactly, because the caller's time must not be touched at all, not even
        // wrapped.
        EXPECT_EQ(xState.m_fTime, c.fTime);
    }
}

TEST_F(TextureAnimationTest, FramesByPhaseAndInterpolation)
{
    Kelto_TextureAnimation_Sequence xSequence;
    xSequence.m_fDuration = 1.0f;
    xSequence.m_uFlags = Seq::FLAG_LOOP | Seq::FLAG_INTERPOLATE;
    xSequence.m_axFrames.resize(2);
    // The values are u, v, start phase and then the flags to set and to clear. Frame 1 therefore
    // starts at phase 0.5, and time 0.25 lies halfway to it: u 0.5 and v 3.0.
    xSequence.m_axFrames[0] = {0.0f, 2.0f, 0.0f, {0x1u, 0x10u}};
    xSequence.m_axFrames[1] = {1.0f, 4.0f, 0.5f, {0x2u, 0x20u}};
    // Same frames without interpolation, so sequence 1 differs from sequence 0 in nothing but the
    // blending.
    Kelto_TextureAnimation_Sequence xStepped = xSequence;
    xStepped.m_uFlags = Seq::FLAG_LOOP;
    Kelto_TextureAnimation* pxAnimation = Add("belt", {xSequence, xStepped});

    struct Case
    {
        u32 uSequence;
        float fTime;
        float fU, fV;
        u32 uSet, uClear;
    };
    const Case axCases[] = {
        {0, 0.25f, 0.5f, 3.0f, 0x1u, 0x10u}, // halfway between the two frames
        {0, 0.75f, 1.0f, 4.0f, 0x2u, 0x20u}, // the last frame does not move on
        {1, 0.25f, 0.0f, 2.0f, 0x1u, 0x10u}, // without interpolation the frame's own offset
        {1, 0.5f, 1.0f, 4.0f, 0x2u, 0x20u},  // a frame starts at its phase
    };
    for (const Case& c : axCases)
    {
        Kelto_TextureAnimation_PlayState xState;
        xState.m_uSequence = c.uSequence;
        xState.m_fTime = c.fTime;
        Kelto_TextureAnimation_SampleResult xResult;
        ASSERT_TRUE(pxAnimation->Sample(&xState, xResult));
        EXPECT_FLOAT_EQ(xResult.m_fOffsetU, c.fU) << c.uSequence << " at " << c.fTime;
        EXPECT_FLOAT_EQ(xResult.m_fOffsetV, c.fV) << c.uSequence << " at " << c.fTime;
        // Flags are not blended: they come whole from the frame whose start was last reached, even
        // halfway to the next one.
        EXPECT_EQ(xResult.m_uSetFlags, c.uSet);
        EXPECT_EQ(xResult.m_uClearFlags, c.uClear);
    }
}

TEST_F(TextureAnimationTest, RandomOffsetsDrawTwicePerSampleAndQueriesSampleOncePerFrame)
{
    Kelto_TextureAnimation_Sequence xSequence;
    xSequence.m_fDuration = 1.0f;
    xSequence.m_uFlags = Seq::FLAG_LOOP | Seq::FLAG_RANDOM_OFFSET;
    xSequence.m_axFrames.resize(1);
    // For a random sequence the frame's offsets are upper limits: u is drawn from 0 to 0.5 and v
    // from 0 to 2.
    xSequence.m_axFrames[0].m_fOffsetU = 0.5f;
    xSequence.m_axFrames[0].m_fOffsetV = 2.0f;
    Add("static", {xSequence});
    const u32 uHash = Kelto_GetHashID("static");

    // A second generator with the fixture's seed predicts each draw. It must be advanced in step
    // with the global one, u before v.
    Kelto_RandomGenerator xExpected(1234);
    // Starts outside both ranges, so a value that was not written cannot pass for a drawn one.
    float fU = -1.0f, fV = -1.0f;
    ASSERT_TRUE(Kelto_TextureAnimation::GetTextureOffset(uHash, nullptr, fU, fV));
    const float fExpectedU = xExpected.GetFloat(0.0f, 0.5f);
    const float fExpectedV = xExpected.GetFloat(0.0f, 2.0f);
    EXPECT_EQ(fU, fExpectedU);
    EXPECT_EQ(fV, fExpectedV);
    int iLow = 0, iHigh = 0, iExpectedLow = 0, iExpectedHigh = 0;
    Kelto_Random::GetState(iLow, iHigh);
    xExpected.GetState(iExpectedLow, iExpectedHigh);
    // Equal generator states show that the sample took exactly the draws made above, and no more.
    EXPECT_EQ(iLow, iExpectedLow);
    EXPECT_EQ(iHigh, iExpectedHigh);

    // Same hash and state in the same frame: the first answer again, nothing drawn.
    float fU2 = -1.0f, fV2 = -1.0f;
    ASSERT_TRUE(Kelto_TextureAnimation::GetTextureOffset(uHash, nullptr, fU2, fV2));
    EXPECT_EQ(Kelto_TextureAnimation::ApplyRenderFlags(uHash, nullptr, 0x4u), 0x4u);
    EXPECT_EQ(fU2, fU);
    EXPECT_EQ(fV2, fV);
    Kelto_Random::GetState(iLow, iHigh);
    EXPECT_EQ(iLow, iExpectedLow);

    // Another state, or the next frame, samples again.
    Kelto_TextureAnimation_PlayState xState;
    ASSERT_TRUE(Kelto_TextureAnimation::GetTextureOffset(uHash, &xState, fU2, fV2));
    // These two results are thrown away; they stand for the draws the query with xState has just
    // made and keep both generators level.
    xExpected.GetFloat(0.0f, 0.5f);
    xExpected.GetFloat(0.0f, 2.0f);
    // Without a new frame the next query would repeat the remembered answer for this hash and
    // state.
    m_xClock.StepFrames(1);
    ASSERT_TRUE(Kelto_TextureAnimation::GetTextureOffset(uHash, &xState, fU2, fV2));
    EXPECT_EQ(fU2, xExpected.GetFloat(0.0f, 0.5f));
    EXPECT_EQ(fV2, xExpected.GetFloat(0.0f, 2.0f));
}

TEST_F(TextureAnimationTest, QueriesFailWithoutAnAnswerableSequence)
{
    Kelto_TextureAnimation_Sequence xEmpty;
    xEmpty.m_fDuration = 1.0f;
    Kelto_TextureAnimation_Sequence xZero = PhaseRamp(0.0f, Seq::FLAG_LOOP);
    xZero.m_axFrames[0].m_fOffsetV = 7.0f;
    // Both frames now start at phase 0. If the later one were chosen, its u of 1 and its flag
    // 0x100 would show up in the checks at the end of the test.
    xZero.m_axFrames[1].m_fStart = 0.0f;
    xZero.m_axFrames[1].m_auValues[0] = 0x100u;
    // Index 0 is usable, 1 has no frames and 2 has no length, so index 3 is the first one beyond
    // the list.
    Add("broken", {PhaseRamp(1.0f, Seq::FLAG_LOOP), xEmpty, xZero});
    const u32 uHash = Kelto_GetHashID("broken");

    struct Case
    {
        const char* szName;
        u32 uHash;
        u32 uSequence;
        const char* szReport;
    };
    const Case axCases[] = {
        {"hash 0", 0, 0, nullptr},
        {"unknown hash", Kelto_GetHashID("nothing"), 0, nullptr},
        {"sequence beyond the list", uHash, 3, "Invalid sequence index 3 being used for texture animation 'broken'"},
        {"sequence without frames", uHash, 1, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        // The clock stands still in this test, so an answer remembered from an earlier case could
        // otherwise be given again.
        Kelto_TextureAnimation::ClearQueryCache();
        Kelto_TextureAnimation_PlayState xState;
        xState.m_uSequence = c.uSequence;
        // The nines are markers: a query that fails has to leave the caller's variables as they
        // were.
        float fU = 9.0f, fV = 9.0f;
        u32 uSet = 9, uClear = 9;
        EXPECT_FALSE(Kelto_TextureAnimation::GetTextureOffset(c.uHash, &xState, fU, fV));
        EXPECT_FALSE(Kelto_TextureAnimation::GetRenderFlags(c.uHash, &xState, &uSet, &uClear));
        // With no answer to apply, the caller's flags come back unchanged.
        EXPECT_EQ(Kelto_TextureAnimation::ApplyRenderFlags(c.uHash, &xState, 0x55u), 0x55u);
        EXPECT_EQ(fU, 9.0f);
        EXPECT_EQ(uSet, 9u);
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        }
    }

    // A sequence of no length is reported and stays on its first frame.
    Kelto_TestAssertCapture xReports;
    Kelto_TextureAnimation::ClearQueryCache();
    Kelto_TextureAnimation_PlayState xState;
    xState.m_uSequence = 2;
    // A time past the start, to show that a duration of 0 ignores it instead of dividing by it.
    xState.m_fTime = 0.5f;
    float fU = 9.0f, fV = 9.0f;
    u32 uSet = 9;
    ASSERT_TRUE(Kelto_TextureAnimation::GetTextureOffset(uHash, &xState, fU, fV));
    ASSERT_TRUE(Kelto_TextureAnimation::GetRenderFlags(uHash, &xState, &uSet, nullptr));
    EXPECT_EQ(fU, 0.0f);
    EXPECT_EQ(fV, 7.0f);
    EXPECT_EQ(uSet, 0u);
    EXPECT_TRUE(xReports.Has("fDuration"));
}

TEST_F(TextureAnimationTest, RenderFlagsSetThenClear)
{
    Kelto_TextureAnimation_Sequence xSequence = PhaseRamp(1.0f, Seq::FLAG_LOOP);
    xSequence.m_axFrames[0].m_auValues[0] = 0x3u;
    xSequence.m_axFrames[0].m_auValues[1] = 0x5u;
    Add("flags", {xSequence});
    const u32 uHash = Kelto_GetHashID("flags");
    // Bit 0 is in both masks and ends up clear, because clearing comes last: 0x4C becomes 0x4F and
    // then 0x4A. The other order would give 0x4B.
    EXPECT_EQ(Kelto_TextureAnimation::ApplyRenderFlags(uHash, nullptr, 0x4Cu), (0x4Cu | 0x3u) & ~0x5u);
    u32 uSet = 0;
    EXPECT_TRUE(Kelto_TextureAnimation::GetRenderFlags(uHash, nullptr, &uSet, nullptr));
    EXPECT_EQ(uSet, 0x3u);
    // Either output may be null; the return value still tells whether there was an answer.
    EXPECT_TRUE(Kelto_TextureAnimation::GetRenderFlags(uHash, nullptr, nullptr, nullptr));
}

TEST_F(TextureAnimationTest, PlayStateSequenceSpeedAndTint)
{
    Kelto_TextureAnimation_PlayState xState;
    EXPECT_EQ(xState.m_fTime, 0.0f);
    EXPECT_EQ(xState.m_iUnused, -1);
    EXPECT_EQ(xState.m_uSequence, 0u);
    EXPECT_EQ(xState.m_fSpeed, 1.0f);
    xState.m_fTime = 1.5f;
    // Choosing the sequence that is already running keeps the time; only a real change, as to 2
    // below, starts again from 0.
    xState.SetSequence(0);
    EXPECT_EQ(xState.m_fTime, 1.5f);
    xState.SetSequence(2);
    EXPECT_EQ(xState.m_uSequence, 2u);
    EXPECT_EQ(xState.m_fTime, 0.0f);

    // Enabling by itself creates no tint. SetTint creates one that is already enabled, and
    // disabling it later keeps the object and merely clears its flag.
    xState.EnableTint(true);
    EXPECT_EQ(xState.m_pxTint, nullptr);
    xState.SetTint(0.25f, 0.5f, Kelto_RGBA(1.0f, 0.5f, 0.25f, 0.75f));
    ASSERT_NE(xState.m_pxTint, nullptr);
    EXPECT_EQ(xState.m_pxTint->m_fValue1, 0.25f);
    EXPECT_EQ(xState.m_pxTint->m_fValue2, 0.5f);
    EXPECT_TRUE(xState.m_pxTint->m_ucEnabled);
    xState.EnableTint(false);
    EXPECT_FALSE(xState.m_pxTint->m_ucEnabled);
    // Materials read the tint as the owner's surface override.
    EXPECT_EQ(Kelto_TextureAnimation_Frames::SurfaceOverride(&xState), xState.m_pxTint.get());
    xState.Reset();
    EXPECT_EQ(xState.m_pxTint, nullptr);
    EXPECT_EQ(Kelto_TextureAnimation_Tint().m_xColour.a, 1.0f);
}

TEST_F(TextureAnimationTest, SetAdvancesEveryFrameAndMaterialsReadIt)
{
    Kelto_TextureAnimation* pxAnimation = nullptr;
    // The result says whether the animation was created. The pointer is filled in both times, so
    // false here is not a failure.
    EXPECT_TRUE(Kelto_TextureAnimation::GetOrCreate("lava", pxAnimation));
    ASSERT_NE(pxAnimation, nullptr);
    Kelto_TextureAnimation* pxAgain = nullptr;
    EXPECT_FALSE(Kelto_TextureAnimation::GetOrCreate("lava", pxAgain));
    EXPECT_EQ(pxAgain, pxAnimation);
    EXPECT_EQ(Kelto_TextureAnimation::Find(Kelto_GetHashID("lava")), pxAnimation);
    EXPECT_EQ(Kelto_TextureAnimation::GetCount(), 1);

    Kelto_TextureAnimation_Sequence xSequence = PhaseRamp(4.0f, Seq::FLAG_LOOP);
    xSequence.m_axFrames[0].m_fOffsetV = 3.0f;
    // The flag sits on frame 0, which stays the current frame for the whole ramp until phase 1, so
    // it still applies after the updates below.
    xSequence.m_axFrames[0].m_auValues[0] = 1u << 15;
    pxAnimation->m_axSequences.push_back(xSequence);
    pxAnimation->GetDefaultPlayState().SetSpeed(2.0f);
    // Sets the frame time that each Update reads. The clock is not moved between the updates, so
    // all five add the same step, speed times frame time, and the sum stays short of the 4.0
    // duration.
    m_xClock.StepFrames(5, 0.1f);
    ASSERT_GT(Kelto_Timers::GetGameFrameTime(), 0.0f);
    for (u32 u = 0; u < 5; ++u)
        Kelto_TextureAnimation::Update();
    EXPECT_NEAR(pxAnimation->GetDefaultPlayState().m_fTime, 5 * 2.0f * Kelto_Timers::GetGameFrameTime(), 1e-5f);

    // With no stand-in installed, the materials' questions reach the animation itself.
    const u32 uHash = Kelto_GetHashID("lava");
    EXPECT_EQ(Kelto_TextureAnimation_Frames::ApplyFrameFlags(uHash, nullptr, 0x1u), 0x1u | (1u << 15));
    s32 aiTextures[2] = {-1, -1};
    pxAnimation->GetDefaultPlayState().m_fTime = 0.0f;
    // The flag query above has fixed this frame's answer at the old time. The new time of 0 is not
    // seen until the frame changes.
    m_xClock.StepFrames(1);
    // Here the sampled offsets serve as texture indices: at phase 0 frame 0 gives u 0 and v 3,
    // hence 0 and 3.
    EXPECT_TRUE(Kelto_TextureAnimation_Frames::FrameTextures(uHash, nullptr, aiTextures));
    EXPECT_EQ(aiTextures[0], 0);
    EXPECT_EQ(aiTextures[1], 3);

    pxAnimation->GetDefaultPlayState().m_fTime = 3.0f;
    // Puts the speed back to 1 as well as the time to 0; it had been 2 since the updates.
    Kelto_TextureAnimation::ResetAll();
    EXPECT_EQ(pxAnimation->GetDefaultPlayState().m_fTime, 0.0f);
    EXPECT_EQ(pxAnimation->GetDefaultPlayState().m_fSpeed, 1.0f);
}

// Messages come from the network's pool: a dedicated server's network runs around the test.
class TextureAnimationMessageTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before a server can start, and messages can be
        // allocated only after that. TearDown empties the set before the network goes.
        kelto_network_test::NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        Kelto_TextureAnimation::Clear();
    }
    void TearDown() override
    {
        Kelto_TextureAnimation::Clear();
        kelto_network_test::NetworkFixture::TearDown();
    }
};

TEST_F(TextureAnimationMessageTest, MessageSwitchesSequenceAndSpeed)
{
    Kelto_TestAssertCapture xBankReports; // the animation is kept outside any resource bank here
    Kelto_TextureAnimation* pxAnimation = nullptr;
    ASSERT_TRUE(Kelto_TextureAnimation::GetOrCreate("sign", pxAnimation));
    pxAnimation->m_axSequences = {PhaseRamp(1.0f, Seq::FLAG_LOOP), PhaseRamp(1.0f, 0)};
    // The cases share this one state, so each expects what the earlier ones left behind: after the
    // first, sequence 1 stays selected to the end.
    Kelto_TextureAnimation_PlayState& rxState = pxAnimation->GetDefaultPlayState();
    const u32 uHash = Kelto_GetHashID("sign");

    struct Case
    {
        const char* szName;
        u16 usID;
        u32 uHash;
        s16 sSpeed;
        u8 ucSequence;
        u32 uBytes;
        u32 uExpectedSequence;
        float fExpectedSpeed;
        float fExpectedTime;
        const char* szReport;
    };
    // The speed travels as signed hundredths, so -250 arrives as -2.5. A payload needs 7 bytes: 4
    // of hash, 2 of speed, 1 of sequence. An eighth is accepted, but with 6 nothing is applied.
    const Case axCases[] = {
        {"switches", KELTO_MSG_ENVTEXTUREANIMATION, uHash, -250, 1, 7, 1, -2.5f, 0.0f, nullptr},
        {"same sequence, new speed", KELTO_MSG_ENVTEXTUREANIMATION, uHash, 50, 1, 8, 1, 0.5f, 0.75f, nullptr},
        {"unknown hash", KELTO_MSG_ENVTEXTUREANIMATION, Kelto_GetHashID("none"), 300, 0, 7, 1, 0.5f, 0.75f, nullptr},
        {"short payload", KELTO_MSG_ENVTEXTUREANIMATION, uHash, 300, 0, 6, 1, 0.5f, 0.75f,
         "6 bytes of data, 7 needed"},
        {"other message", KELTO_MSG_SKIP_CUTSCENES, uHash, 300, 0, 7, 1, 0.5f, 0.75f,
         "Unexpected message sent to Kelto_TextureAnimation::HandleMessage()"},
    };
    rxState.m_fTime = 0.75f;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        // Made unsigned before it is split into bytes, low byte first: -250 is 0xFF06 and is sent
        // as 06 FF.
        const u16 usSpeed = (u16)c.sSpeed;
        const u8 aucData[8] = {(u8)c.uHash, (u8)(c.uHash >> 8), (u8)(c.uHash >> 16), (u8)(c.uHash >> 24),
                               (u8)usSpeed,  (u8)(usSpeed >> 8), c.ucSequence,        0};
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(c.usID, c.uBytes, 0, aucData);
        ASSERT_NE(pxMessage, nullptr);
        Kelto_TextureAnimation::HandleMessage(pxMessage);
        // HandleMessage does not release the message; that stays with whoever allocated it.
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(rxState.m_uSequence, c.uExpectedSequence);
        EXPECT_FLOAT_EQ(rxState.m_fSpeed, c.fExpectedSpeed);
        if (c.szReport)
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        // A new sequence starts from its beginning; keeping the running one keeps its time.
        EXPECT_EQ(rxState.m_fTime, c.fExpectedTime);
        // Back to a time other than 0, so that the next case can tell a kept time from a restarted
        // one.
        rxState.m_fTime = 0.75f;
    }
}

} // namespace
