/*
 * Plays animators over small tracks and checks their time, frames, values and trigger actions. A
 * track description is turned into sequence bytes and read into the static store; an animator then
 * finds it by name, the test clock is stepped, and asking for frames or values brings the animator
 * up to the current frame. Time moves at most once per clock frame, so a test steps first and
 * evaluates afterwards. The tests rely on the static trigger mode that the fixture sets up, and on
 * a hook object that records sounds, music and dialogue as text.
 */
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

namespace
{
typedef Kelto_GUIMenu_Animator_Sequence AnimSequence;

// By default a track of one float frame at key 0, one second long, with no flags, driving variable
// or triggers. Keys and values have to be changed together, as only the keys are counted in the
// block.
struct TrackData
{
    u32 eDataType = KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT;
    std::vector<f32> afKeys = {0.0f};
    std::vector<f32> afValues = {0.0f};
    f32 fDuration = 1.0f;
    u32 uFlags = 0;
    const char* szDrivingVar = "";
    bool bSmooth = false;
    f32 fSmoothing = 0.0f;
    // Trigger entries of version 6: event, mask, sound, music, dialogue.
    std::vector<std::vector<u32>> aauTriggers;
};

// Reads a version-5 sequence block of the track into a new sequence of the store.
AnimSequence* MakeTrack(const char* szName, const TrackData& rx)
{
    Kelto_TestBytes x;
    x.U32(5).U32(0x2).U32(15).S32((s32)rx.eDataType).U32((u32)rx.afKeys.size());
    for (f32 f : rx.afKeys)
        x.F32(f);
    for (f32 f : rx.afValues)
        x.F32(f);
    // The zero byte after the variable block keeps the track off the global clock, so each
    // animator runs on its own time.
    x.F32(rx.fDuration).U32(rx.uFlags).Bytes(Kelto_TestGUIVarBlock(rx.szDrivingVar).Get()).U8(0);
    x.U8(rx.bSmooth ? 1 : 0).F32(rx.fSmoothing).U32(0);
    x.U32(6).U32((u32)rx.aauTriggers.size());
    // Each entry is indexed up to au[4] unchecked, so it must hold five words. The closing zero
    // byte says that no condition block follows; the condition test writes 1 there.
    for (const std::vector<u32>& au : rx.aauTriggers)
        x.U32(au[0]).U32(au[1]).U32(au[2]).U32(au[3]).U32(au[4]).U8(0);
    // Legacy byte 0: reading any track made here also puts the static mode into trigger mode.
    x.U8(0);
    AnimSequence* px = new AnimSequence(szName);
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
    EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& s) { return px->ReadFromChunkStream(s); })) << szName;
    return px;
}

// Int frames are stored as their 32-bit words.
f32 IntWord(s32 i)
{
    f32 f = 0.0f;
    // Copies the bits instead of converting: 3 must be stored as 0x00000003, whereas the float
    // 3.0f would be 0x40400000.
    std::memcpy(&f, &i, 4);
    return f;
}

class AnimatorHooksDouble : public Kelto_GUIMenu_AnimatorHooks
{
public:
    // Installs itself for as long as it lives, so a test declares it before firing any event, and
    // the destructor leaves no pointer to a dead object behind.
    AnimatorHooksDouble() { Install(this); }
    ~AnimatorHooksDouble() override { Install(nullptr); }
    void PlayTriggeredSound(u32 uHash, const void*) override { m_asCalls.push_back("sound " + std::to_string(uHash)); }
    void StopTriggeredSounds(const void*) override { m_asCalls.push_back("stop"); }
    void ActivateMusicTrigger(u32 uHash) override { m_asCalls.push_back("music " + std::to_string(uHash)); }
    // Only hash 9 is found. The returned pointer just has to be non-null, as PlayDialogueEvent
    // here ignores it.
    const void* FindDialogueEvent(u32 uHash) override { return uHash == 9 ? this : nullptr; }
    void PlayDialogueEvent(const void*) override { m_asCalls.push_back("dialogue"); }
    std::vector<std::string> m_asCalls;
};
} // namespace

class GUIMenuAnimatorTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        m_pxClock = std::make_unique<Kelto_TestClock>();
        AnimSequence::DeleteAllSequences();
        // Trigger mode, as sequences of version 5 with their legacy byte 0 set it.
        delete MakeTrack("GUITest.ModeSetter", TrackData());
    }
    void TearDown() override
    {
        AnimSequence::DeleteAllSequences();
        m_pxClock.reset();
        GUIMenuConsoleTest::TearDown();
    }
    // An animator on the track, playing forward.
    Kelto_GUIMenu_Animator Play(const char* szName, f32 fSpeed = 1.0f)
    {
        Kelto_GUIMenu_Animator x;
        x.SetSequence(szName);
        x.SetSpeed(fSpeed);
        // Added to the flags already there, so that whatever the animator or its track has set is
        // kept.
        x.SetFlags(x.GetFlags() | Kelto_GUIMenu_Animator::FLAG_PLAYING);
        return x;
    }
    f32 Evaluate(Kelto_GUIMenu_Animator& rx)
    {
        u32 u0 = 0, u1 = 0;
        f32 f = 0.0f;
        // This call brings the time up to the current frame. The frame results are not needed,
        // only the time read afterwards.
        rx.GetCurrentFrames(u0, u1, f);
        return rx.GetTime();
    }

    void Step(f32 fSeconds) { m_pxClock->StepFrames(1, fSeconds); }

    std::unique_ptr<Kelto_TestClock> m_pxClock;
};

TEST_F(GUIMenuAnimatorTest, TimeAdvancesOncePerFrameAndWrapsAsTheTrackSays)
{
    TrackData xPlain;
    xPlain.fDuration = 2.0f;
    MakeTrack("Plain", xPlain);
    TrackData xLoop;
    xLoop.uFlags = AnimSequence::FLAG_LOOP;
    MakeTrack("Loop", xLoop);
    TrackData xPingPong;
    xPingPong.uFlags = AnimSequence::FLAG_PING_PONG;
    xPingPong.afKeys = {0.0f, 0.5f};
    xPingPong.afValues = {0.0f, 1.0f};
    MakeTrack("PingPong", xPingPong);

    // Played at speed 1 for 2.5 s, a track of 2 s holds its end.
    Kelto_GUIMenu_Animator xPlainAnimator = Play("Plain");
    // 25 steps of 0.1 s make 2.5 s, half a second past the end, so the time must stop at 2.0 and
    // not run on.
    for (u32 u = 0; u < 25; ++u)
    {
        Step(0.1f);
        Evaluate(xPlainAnimator);
    }
    EXPECT_FLOAT_EQ(xPlainAnimator.GetTime(), 2.0f);
    EXPECT_TRUE(xPlainAnimator.IsAtEnd());

    const struct
    {
        const char* szTrack;
        f32 fTime;
        f32 fKept;
    } axWraps[] = {{"Loop", 2.25f, 0.25f}, {"Loop", -0.25f, 0.75f}, {"PingPong", 1.25f, 1.25f}, {"Plain", -1.0f, 0.0f}};
    for (const auto& k : axWraps)
    {
        // Speed 0 lets the frame pass without adding time, so the result is the wrapping alone.
        Kelto_GUIMenu_Animator x = Play(k.szTrack, 0.0f);
        x.SetTime(k.fTime);
        Step(0.1f);
        Evaluate(x);
        EXPECT_FLOAT_EQ(x.GetTime(), k.fKept) << k.szTrack << " " << k.fTime;
    }
    // The ping-pong track at 1.25 stands at position 0.75: past the second key, the last frame.
    Kelto_GUIMenu_Animator xPing = Play("PingPong", 0.0f);
    xPing.SetTime(1.25f);
    EXPECT_FLOAT_EQ(xPing.GetFloatValue(), 1.0f);
    // On the way back, 1.75 stands at position 2 - 1.75 = 0.25, before the second key at 0.5.
    // Without interpolation that gives the first frame's value, 0.
    xPing.SetTime(1.75f);
    Step(0.1f);
    EXPECT_FLOAT_EQ(xPing.GetFloatValue(), 0.0f);

    // A start delay of 0.5 with frames of 0.2: 0, 0, then 0.1; three evaluations in one frame move once.
    Kelto_GUIMenu_Animator xDelayed = Play("Plain");
    xDelayed.SetStartDelay(0.5f);
    // The delay of 0.5 falls to 0.3 and then 0.1. The third frame spends that 0.1 and keeps the
    // other 0.1 as time, and the fourth adds its full 0.2.
    const f32 afExpected[] = {0.0f, 0.0f, 0.1f, 0.3f};
    for (f32 fExpected : afExpected)
    {
        Step(0.2f);
        Evaluate(xDelayed);
        Evaluate(xDelayed);
        EXPECT_NEAR(Evaluate(xDelayed), fExpected, 1e-5f);
    }
}

TEST_F(GUIMenuAnimatorTest, FramesAndValuesFollowTheKeys)
{
    TrackData xSteps;
    xSteps.afKeys = {0.0f, 0.5f};
    xSteps.afValues = {10.0f, 20.0f};
    xSteps.uFlags = AnimSequence::FLAG_INTERPOLATE;
    MakeTrack("Steps", xSteps);
    TrackData xInt;
    xInt.eDataType = KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT;
    xInt.afKeys = {0.0f, 1.0f};
    xInt.afValues = {IntWord(0), IntWord(3)};
    xInt.uFlags = AnimSequence::FLAG_INTERPOLATE;
    MakeTrack("Int", xInt);
    TrackData xSpeedy;
    MakeTrack("Speedy", xSpeedy);

    const struct
    {
        const char* szTrack;
        f32 fTime;
        u32 uFrame;
        u32 uNext;
        // At 0.25 the fraction is 0.25 / 0.5 = 0.5 of the way to the second key. At 0.75 the last
        // key has passed, so both frames are 1 and nothing is left to blend.
        f32 fFraction;
    } axCases[] = {{"Steps", 0.75f, 1, 1, 0.0f}, {"Steps", 0.25f, 0, 1, 0.5f}, {"Steps", 0.0f, 0, 1, 0.0f}};
    for (const auto& k : axCases)
    {
        Kelto_GUIMenu_Animator x = Play(k.szTrack, 0.0f);
        x.SetTime(k.fTime);
        // Values that no case expects, so an output left unwritten shows up.
        u32 uFrame = 9, uNext = 9;
        f32 fFraction = -1.0f;
        ASSERT_TRUE(x.GetCurrentFrames(uFrame, uNext, fFraction));
        EXPECT_EQ(uFrame, k.uFrame) << k.fTime;
        EXPECT_EQ(uNext, k.uNext) << k.fTime;
        EXPECT_FLOAT_EQ(fFraction, k.fFraction) << k.fTime;
    }
    Kelto_GUIMenu_Animator xSteps0 = Play("Steps", 0.0f);
    xSteps0.SetTime(0.25f);
    // Halfway between 10 and 20.
    EXPECT_FLOAT_EQ(xSteps0.GetFloatValue(), 15.0f);
    const struct
    {
        f32 fTime;
        s32 iValue;
    } axInts[] = {{0.5f, 2}, {0.83f, 2}, {1.0f, 3}, {0.0f, 0}};
    for (const auto& k : axInts)
    {
        Kelto_GUIMenu_Animator x = Play("Int", 0.0f);
        x.SetTime(k.fTime);
        EXPECT_EQ(x.GetIntValue(), k.iValue) << k.fTime;
    }
    Kelto_GUIMenu_Animator xFast = Play("Speedy", 2.0f);
    // Time counts seconds of play, so the end is the duration over the speed: 1 / 2 = 0.5.
    // SetToLastFrame goes to that time, not to the track's own 1.0.
    EXPECT_FLOAT_EQ(xFast.GetEndTime(), 0.5f);
    xFast.SetToLastFrame();
    EXPECT_FLOAT_EQ(xFast.GetTime(), 0.5f);
}

TEST_F(GUIMenuAnimatorTest, WithoutATrackOrWithATrackThatCannotBePlayedTheValuesAreNeutral)
{
    TrackData xZero;
    xZero.fDuration = 0.0f;
    xZero.afKeys = {0.0f, 0.5f};
    xZero.afValues = {4.0f, 8.0f};
    MakeTrack("Zero", xZero);
    TrackData xEmpty;
    xEmpty.afKeys = {};
    xEmpty.afValues = {};
    MakeTrack("Empty", xEmpty);
    TrackData xFloat;
    MakeTrack("Float", xFloat);

    Kelto_TestAssertCapture xReports;
    Kelto_GUIMenu_Animator xNone = Play("GUITest.NotLoaded");
    Kelto_GUIMenu_UV_Set xUVs;
    // Set beforehand so that the zero sum below proves the set was cleared even though the call
    // returns false.
    xUVs.uL = 5.0f;
    EXPECT_EQ(xNone.GetFloatValue(), 0.0f);
    EXPECT_EQ(xNone.GetIntValue(), 0);
    EXPECT_EQ(xNone.GetVector2Value().x, 0.0f);
    EXPECT_FALSE(xNone.GetUVSetValue(xUVs, nullptr, nullptr));
    EXPECT_EQ(xUVs.uL + xUVs.vT + xUVs.uR + xUVs.vB, 0.0f);
    const Kelto_RGBA xWhite = xNone.GetRGBAValue();
    // White is the neutral colour: four channels of 1 add up to 4.
    EXPECT_EQ(xWhite.r + xWhite.g + xWhite.b + xWhite.a, 4.0f);
    EXPECT_TRUE(xReports.Has("no sequence for menu animator")) << xReports.Text();
    // A track without length stands on its first frame.
    Kelto_GUIMenu_Animator xZeroAnimator = Play("Zero");
    Step(0.1f);
    EXPECT_EQ(xZeroAnimator.GetFloatValue(), 4.0f);
    EXPECT_TRUE(xReports.Has("dividing by zero")) << xReports.Text();
    // A track without frames, and values of a wider kind than the track holds.
    Kelto_GUIMenu_Animator xEmptyAnimator = Play("Empty");
    EXPECT_EQ(xEmptyAnimator.GetFloatValue(), 0.0f);
    Kelto_GUIMenu_Animator xFloatAnimator = Play("Float");
    // A colour takes four floats, but a frame of this track holds one. The type is checked and
    // white returned, so no floats beyond the track's values are read.
    const Kelto_RGBA xColour = xFloatAnimator.GetRGBAValue();
    EXPECT_EQ(xColour.r + xColour.g + xColour.b + xColour.a, 4.0f);
    EXPECT_TRUE(xReports.Has("incorrect data type")) << xReports.Text();
}

TEST_F(GUIMenuAnimatorTest, ADrivingVariableGivesThePositionAndSmoothingLimitsItsStep)
{
    float fDrive = 5.0f;
    float fFlat = 3.0f;
    // The console works on the addresses, so assigning to fDrive later moves the track with no
    // further call. The range 0 to 10 maps to positions 0 to 1, so 5 stands at 0.5 and gives 50.
    Kelto_CommandConsole::AddVar_Float(u"GUITest.Drive", &fDrive, 0.0f, 10.0f);
    Kelto_CommandConsole::AddVar_Float(u"GUITest.Flat", &fFlat, 3.0f, 3.0f);
    TrackData xDriven;
    xDriven.afKeys = {0.0f, 1.0f};
    xDriven.afValues = {0.0f, 100.0f};
    xDriven.uFlags = AnimSequence::FLAG_INTERPOLATE;
    xDriven.szDrivingVar = "GUITest.Drive";
    MakeTrack("Driven", xDriven);
    // One description is changed and reused. MakeTrack writes its state into bytes at the call, so
    // tracks already made are unaffected.
    xDriven.bSmooth = true;
    xDriven.fSmoothing = 0.5f;
    MakeTrack("Smoothed", xDriven);
    xDriven.szDrivingVar = "GUITest.Flat";
    xDriven.bSmooth = false;
    MakeTrack("Flat", xDriven);

    Kelto_GUIMenu_Animator xDrivenAnimator = Play("Driven");
    Step(0.1f);
    EXPECT_FLOAT_EQ(xDrivenAnimator.GetFloatValue(), 50.0f);
    // A variable whose range has no width drives to the first frame.
    Kelto_GUIMenu_Animator xFlatAnimator = Play("Flat");
    EXPECT_FLOAT_EQ(xFlatAnimator.GetFloatValue(), 0.0f);

    Kelto_GUIMenu_Animator xSmoothed = Play("Smoothed");
    fDrive = 0.0f;
    // Puts the smoothed position at the variable's current place, 0, so the jump to 10 below
    // starts from a known point.
    xSmoothed.SetToFirstFrame();
    EXPECT_FLOAT_EQ(xSmoothed.GetSmoothedPosition(), 0.0f);
    fDrive = 10.0f;
    // Smoothing 0.5 lets the position cross the whole range in 0.5 s, so a frame of 0.1 s moves it
    // by 0.1 / 0.5 = 0.2, or 20 in value. It arrives after five frames and stays there.
    const f32 afExpected[] = {20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 100.0f};
    for (f32 fExpected : afExpected)
    {
        Step(0.1f);
        EXPECT_NEAR(xSmoothed.GetFloatValue(), fExpected, 1e-3f);
        // A second read in the same frame must not take another smoothing step.
        EXPECT_NEAR(xSmoothed.GetFloatValue(), fExpected, 1e-3f);
    }
}

TEST_F(GUIMenuAnimatorTest, TriggerEventsPlayPauseAndJump)
{
    AnimatorHooksDouble xHooks;
    TrackData xBare;
    MakeTrack("Bare", xBare);
    TrackData xStates;
    xStates.aauTriggers = {{3, 0x1, 0, 0, 0}, {7, 0x8, 0, 0, 0}, {4, 0x5, 0, 0, 0}};
    xStates.fDuration = 2.0f;
    MakeTrack("States", xStates);
    TrackData xSoundTrack;
    // Mask 0x3C0 joins 0x40 (sound), 0x80 (music), 0x100 (stop) and 0x200 (dialogue), carried out
    // in that order. Music and dialogue both take their hash from the fifth word: event 9 gives
    // "music 9" and finds dialogue 9, and event 13 gives "music 12".
    xSoundTrack.aauTriggers = {{9, 0x3C0, 11, 0, 9}, {11, 0x200, 0, 0, 8}, {13, 0x80, 0, 0, 12}};
    MakeTrack("Sounds", xSoundTrack);

    // No stored entries: reset, last frame, pause.
    Kelto_GUIMenu_Animator xBareAnimator = Play("Bare");
    // Placed mid-track, so both the jump to the end at 1.0 and the pause can be seen.
    xBareAnimator.SetTime(0.5f);
    xBareAnimator.FireEvent(3);
    EXPECT_FALSE(xBareAnimator.IsPlaying());
    EXPECT_FLOAT_EQ(xBareAnimator.GetTime(), 1.0f);

    Kelto_GUIMenu_Animator x;
    x.SetSequence("States");
    // Moved off 0 so that the event's return to the start is visible.
    x.SetTime(1.0f);
    x.FireEvent(KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES);
    EXPECT_TRUE(x.IsPlaying());
    EXPECT_EQ(x.GetTime(), 0.0f);
    // Play and pause in one mask: played, then paused.
    x.FireEvent(4);
    EXPECT_FALSE(x.IsPlaying());
    Kelto_GUIMenu_Animator xSounds;
    xSounds.SetSequence("Sounds");
    xSounds.FireEvent(9);
    xSounds.FireEvent(13);
    EXPECT_EQ(xHooks.m_asCalls, (std::vector<std::string>{"sound 11", "music 9", "stop", "dialogue", "music 12"}));
    // Starts after the calls have been compared; event 11 names dialogue 8, which the hooks do not
    // find.
    Kelto_TestAssertCapture xReports;
    xSounds.FireEvent(11);
    EXPECT_TRUE(xReports.Has("Failed to find dialogue event 0x8 in gui menu trigger")) << xReports.Text();
}

TEST_F(GUIMenuAnimatorTest, ConditionTriggersFireOnRisingBitsOnly)
{
    AnimatorHooksDouble xHooks;
    bool bFirst = false;
    bool bSecond = false;
    Kelto_CommandConsole::AddVar_Bool(u"GUITest.First", &bFirst);
    Kelto_CommandConsole::AddVar_Bool(u"GUITest.Second", &bSecond);
    // Events 25 and 26 each play a sound; their conditions are read from a version-5 trigger block.
    Kelto_TestBytes xTriggers;
    xTriggers.U32(5).U32(2);
    // Index 8 is the first letter after "GUITest.", which tells First (event 25) from Second
    // (event 26). A version 5 entry has four words and no fifth as in version 6; the byte 1
    // announces the condition block that follows.
    for (const char* szVar : {"GUITest.First", "GUITest.Second"})
        xTriggers.U32(szVar[8] == 'F' ? 25 : 26).U32(0x40).U32(szVar[8] == 'F' ? 25 : 26).U32(0).U8(1).Bytes(
            Kelto_TestGUIManagerBlock(KELTO_GUIMENU_CONDITION_LOGIC_AND,
                                      {Kelto_TestGUIConditionBlock(szVar, "", "", "1", KELTO_GUIMENU_CONDITION_COMPARISON_EQUAL)})
                .Get());
    AnimSequence* pxSequence = MakeTrack("Conditions", TrackData());
    // MakeTrack writes no conditions, so the triggers are read separately into the finished
    // sequence before an animator uses it.
    ASSERT_TRUE(Kelto_TestGUIRead(xTriggers, [&](Kelto_Chunk_Stream& s) { return pxSequence->GetTriggers().ReadFromChunkStream(s); }));
    Kelto_GUIMenu_Animator x;
    x.SetSequence("Conditions");
    const struct
    {
        bool bFirst;
        bool bSecond;
        // Each trigger remembers its own last state: First held true stays silent while Second
        // rises and plays 26, and First must fall before it can play 25 again.
        std::vector<std::string> asFired;
    } axSteps[] = {{false, false, {}},           {true, false, {"sound 25"}}, {true, false, {}},
                   {true, true, {"sound 26"}},   {false, true, {}},           {true, true, {"sound 25"}}};
    for (const auto& k : axSteps)
    {
        bFirst = k.bFirst;
        bSecond = k.bSecond;
        x.UpdateConditionTriggers();
        EXPECT_EQ(xHooks.m_asCalls, k.asFired) << k.bFirst << k.bSecond;
        // Emptied after each step, so every row is compared with its own calls only.
        xHooks.m_asCalls.clear();
    }
}
