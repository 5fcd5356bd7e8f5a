// The slider: its steps from older records, stepping and stopping at the ends with its sounds,
// continuous movement, the variable's own range, the key repeat, value notifies, a variable of
// one value, and the continuous sound's handle.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_valuewidgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_Slider Slider;
typedef std::vector<std::string> Lines;
const u32 SLIDER_TEST_SOUND = 0x5011;

// The sound-event system and the camera as the slider sees them: one event, handles from 7 on,
// every call recorded.
class Kelto_TestSliderSounds : public Kelto_GUIMenu_SliderSoundHooks
{
public:
    // The hooks are global, so the object installs itself and removes itself again. As a member of
    // the fixture it lives until after TearDown() has run.
    Kelto_TestSliderSounds() { Install(this); }
    ~Kelto_TestSliderSounds() override { Install(nullptr); }
    // Any other hash finds no event, so a sound can play just for sliders given this ID.
    Kelto_SoundEvent* FindEvent(u32 uHashID) override { return uHashID == SLIDER_TEST_SOUND ? &m_xEvent : nullptr; }
    void PlayEvent(Kelto_SoundEvent*, s32* piHandle, const Kelto_Vector_3& x) override
    {
        *piHandle = m_iNextHandle++;
        // The position is written as whole numbers, which is exact for the camera's 1, 2, 3.
        m_as.push_back("play " + std::to_string(*piHandle) + " at " + std::to_string((int)x.x) + "," + std::to_string((int)x.y) +
                       "," + std::to_string((int)x.z));
    }
    void SetEventVolume(s32 iHandle, f32 fVolume) override
    {
        // Volumes are recorded in whole percent; adding 0.5 before the cast rounds, so a 0.3 that
        // is slightly off in binary still reads 30.
        m_as.push_back("volume " + std::to_string(iHandle) + " " + std::to_string((int)(fVolume * 100.0f + 0.5f)));
    }
    // The answer is the same for all handles. A test sets m_bPlaying to false to make a sound
    // appear ended.
    bool IsEventPlaying(s32) override { return m_bPlaying; }
    bool IsEventLooping(s32) override { return false; }
    // Stopping leaves the handle's number as it is, while finishing with it sets it to -1.
    void StopEvent(s32* piHandle) override { m_as.push_back("stop " + std::to_string(*piHandle)); }
    void FinishWithHandle(s32* piHandle) override
    {
        m_as.push_back("finish " + std::to_string(*piHandle));
        *piHandle = -1;
    }
    Kelto_Vector_3 GetCameraPosition() override { return Kelto_Vector_3(1.0f, 2.0f, 3.0f); }
    // The swap hands over the recorded calls and leaves the list empty, so each check sees the
    // calls since the one before.
    Lines Take()
    {
        Lines as;
        as.swap(m_as);
        return as;
    }

    Kelto_SoundEvent m_xEvent{"SliderTest", SLIDER_TEST_SOUND};
    s32 m_iNextHandle = 7;
    bool m_bPlaying = true;
    Lines m_as;
};

class GUIMenuSliderTest : public GUIMenuValueWidgetTest
{
protected:
    // The slider starts in the editing state, so the first Press() of left or right already moves
    // it.
    Slider* AddSlider(u32 uSteps, f32 fFraction)
    {
        Slider* pxSlider = AddWidget<Slider>(m_pxPage, "Slider");
        pxSlider->SetSteps(uSteps);
        pxSlider->SetSoundEventID(SLIDER_TEST_SOUND);
        pxSlider->SetFraction(fFraction);
        pxSlider->SetState(KELTO_GUIMENU_WIDGET_STATE_EDITING);
        return pxSlider;
    }
    // The input for one frame, then a frame without it (a release, which lets the next press act).
    static void Press(Slider* pxSlider, u32 uBits)
    {
        Kelto_GUIMenu_InputData xInput = Input(uBits);
        pxSlider->HandleInput(&xInput);
        Kelto_GUIMenu_InputData xNone = Input(0);
        pxSlider->HandleInput(&xNone);
    }
    Kelto_TestSliderSounds m_xSounds;
};
} // namespace

TEST_F(GUIMenuSliderTest, OlderRecordsTurnTheirStepSizeIntoTheNearestCountOfSteps)
{
    // The count is 1 divided by the step size, to the nearest whole: 1 / 0.1 gives 10 and 1 / 0.3
    // = 3.33 gives 3. 0.4 gives about 2.5 and is expected to become 2. Zero and negative sizes
    // give 0 steps, which means continuous movement.
    const struct
    {
        f32 fStepSize;
        u32 uSteps;
    } axCases[] = {{0.1f, 10}, {0.3f, 3}, {0.0f, 0}, {-0.5f, 0}, {0.4f, 2}};
    for (const auto& c : axCases)
    {
        Kelto_GUIMenu_System::SetLoadingPage(m_pxPage);
        Slider* pxSlider = new Slider;
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Slider").Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get()).U32(0);
        // The version 1 record holds the step size as a float where the slider itself works with a
        // count of steps.
        x.U32(0).F32(c.fStepSize).U32(SLIDER_TEST_SOUND).U32(Slider::KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME);
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& rxStream) { return pxSlider->ReadFromChunkStream(rxStream, m_pxPage, 1); },
                                      &uLeft));
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        // Nothing may be left over, or whatever follows the slider in the stream would be read
        // from the wrong place.
        EXPECT_EQ(0u, uLeft) << c.fStepSize;
        EXPECT_EQ(c.uSteps, pxSlider->GetSteps()) << c.fStepSize;
        EXPECT_EQ(SLIDER_TEST_SOUND, pxSlider->GetSoundEventID()) << c.fStepSize;
        m_pxPage->RemoveFromContainer(pxSlider);
        delete pxSlider;
    }
}

TEST_F(GUIMenuSliderTest, TenStepsStopAtTheEndWithoutASoundAndOtherwisePlayOneShotAtTheCamera)
{
    // One step is 0.1, so right from 0.95 would give 1.05 and is cut to 1. Reaching the end this
    // way plays nothing.
    Slider* pxSlider = AddSlider(10, 0.95f);
    Press(pxSlider, KELTO_GUIMENU_INPUT_RIGHT);
    EXPECT_EQ(1.0f, pxSlider->GetFraction());
    EXPECT_TRUE(m_xSounds.Take().empty());
    pxSlider->SetFraction(0.5f);
    Press(pxSlider, KELTO_GUIMENU_INPUT_RIGHT);
    EXPECT_FLOAT_EQ(0.6f, pxSlider->GetFraction());
    // The handle is 7, the first one, so the move to the end did not start a sound. A one-shot
    // handle is given up at once.
    EXPECT_EQ((Lines{"play 7 at 1,2,3", "finish 7"}), m_xSounds.Take());
    pxSlider->SetSliderFlag(Slider::KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME, true);
    Press(pxSlider, KELTO_GUIMENU_INPUT_LEFT);
    EXPECT_FLOAT_EQ(0.5f, pxSlider->GetFraction());
    // The volume is set between play and finish because it needs the live handle. It is the new
    // fraction, 0.5, not the 0.6 before the move.
    EXPECT_EQ((Lines{"play 8 at 1,2,3", "volume 8 50", "finish 8"}), m_xSounds.Take());
}

TEST_F(GUIMenuSliderTest, WithoutTwoStepsEachMoveIsTheFrameTime)
{
    for (u32 uSteps : {0u, 1u})
    {
        Slider* pxSlider = AddSlider(uSteps, 0.5f);
        // This frame time is the size of the moves that follow. No other Update() comes between
        // the two presses, so both move by 0.25, which is exact in binary.
        pxSlider->Update(0.25f);
        Press(pxSlider, KELTO_GUIMENU_INPUT_RIGHT);
        EXPECT_EQ(0.75f, pxSlider->GetFraction()) << uSteps;
        Press(pxSlider, KELTO_GUIMENU_INPUT_LEFT);
        EXPECT_EQ(0.5f, pxSlider->GetFraction()) << uSteps;
        // Continuous movement does not play the one-shot sound that stepping does.
        EXPECT_TRUE(m_xSounds.Take().empty()) << uSteps;
        m_pxPage->RemoveFromContainer(pxSlider);
        delete pxSlider;
    }
}

TEST_F(GUIMenuSliderTest, TheFractionMapsTheVariablesOwnRangeAndValueNotifiesGoThroughIt)
{
    // 70 in a range of 20 to 120 is (70 - 20) / 100 = 0.5. The slider has to take that range from
    // the variable, since none is set on it.
    float fVolume = 70.0f;
    Kelto_CommandConsole::AddVar_Float(u"Test.Volume", &fVolume, 20.0f, 120.0f);
    Slider* pxSlider = AddSlider(10, 0.0f);
    pxSlider->GetConsoleVar().SetName(Kelto_String("Test.Volume"));
    Kelto_GUIMenu_Element_Path* pxPath = new Kelto_GUIMenu_Element_Path;
    pxPath->SetName("Track");
    pxSlider->AddToThisContainer(pxPath);
    // The ID depends on where the path sits, so it is updated after the path has joined the slider
    // and before SetPathElement() uses it.
    pxPath->UpdatePathHashID();
    pxSlider->SetPathElement(pxPath->GetID());
    pxSlider->SetFlag(0x80, true);
    // One update reads the variable, moves the path and reports the new fraction to the outside as
    // 50.
    pxSlider->Update(0.0f);
    EXPECT_EQ(0.5f, pxSlider->GetFraction());
    EXPECT_EQ(0.5f, pxPath->GetPathPosition());
    EXPECT_EQ((Lines{"1:2003:50"}), TakeExternal());
    // A step of 0.1 takes the fraction to 0.6, and 20 + 0.6 * 100 = 80 goes into the variable.
    Press(pxSlider, KELTO_GUIMENU_INPUT_RIGHT);
    EXPECT_FLOAT_EQ(80.0f, fVolume);
    // Unlike the numeric widget and the progress bar, the slider needs no command in the upper
    // half of the type word. 25 means 0.25, which gives 20 + 25 = 45.
    Notify(pxSlider, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED, 2003, 25);
    EXPECT_EQ(0.25f, pxSlider->GetFraction());
    EXPECT_FLOAT_EQ(45.0f, fVolume);
    Kelto_TestGUIWidget* pxAsker = AddWidget(m_pxPage, "Asker");
    Notify(pxSlider, KELTO_GUIMENU_NOTIFY_VALUE_REQUEST, 0, 0, pxAsker->GetID());
    EXPECT_EQ((Lines{"1:25"}), pxAsker->TakeNotifies());
}

TEST_F(GUIMenuSliderTest, AVariableOfOneValueShowsEmptyAndNothingNonFiniteIsWritten)
{
    float fLevel = 5.0f;
    Kelto_CommandConsole::AddVar_Float(u"Test.Level", &fLevel, 5.0f, 5.0f);
    Slider* pxSlider = AddSlider(10, 0.5f);
    pxSlider->GetConsoleVar().SetName(Kelto_String("Test.Level"));
    pxSlider->Update(0.0f);
    // With equal limits (5 - 5) / 0 is not a number; the fraction becomes 0 and replaces the 0.5
    // set before.
    EXPECT_EQ(0.0f, pxSlider->GetFraction());
    Press(pxSlider, KELTO_GUIMENU_INPUT_RIGHT);
    // Whatever the fraction, a range of width 0 can map it to nothing but 5.
    EXPECT_EQ(5.0f, fLevel);
    EXPECT_EQ("", TakeReports());
}

TEST_F(GUIMenuSliderTest, HeldRightActsAtOnceAfterThreeTenthsAndThenEveryTenth)
{
    // A thousand steps keep the slider far from its end, where a repeat would no longer change the
    // fraction and would go uncounted.
    Slider* pxSlider = AddSlider(1000, 0.0f);
    std::vector<int> aiActed;
    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        pxSlider->Update(0.01f);
        const f32 fBefore = pxSlider->GetFraction();
        Kelto_GUIMenu_InputData xInput = Input(iFrame == 0 ? KELTO_GUIMENU_INPUT_RIGHT : 0x40000u);
        pxSlider->HandleInput(&xInput);
        if (pxSlider->GetFraction() != fBefore)
            aiActed.push_back(iFrame);
    }
    // The frame times are not exact in binary, so a repeat may come a frame late.
    ASSERT_EQ(4u, aiActed.size());
    // At 0.01 seconds a frame, 30 frames are the delay and 10 the interval. The next repeat would
    // be due near frame 60, after the loop.
    EXPECT_EQ(0, aiActed[0]);
    EXPECT_NEAR(30, aiActed[1], 1);
    EXPECT_NEAR(40, aiActed[2], 1);
    EXPECT_NEAR(50, aiActed[3], 1);
}

TEST_F(GUIMenuSliderTest, TheContinuousSoundKeepsItsHandleFollowsTheFractionAndStopsWhenEditingEnds)
{
    Slider* pxSlider = AddSlider(10, 0.2f);
    pxSlider->SetSliderFlags(Slider::KELTO_GUIMENU_SLIDER_FLAG_CONTINUOUS_SOUND | Slider::KELTO_GUIMENU_SLIDER_FLAG_SOUND_VOLUME);
    // AddSlider() leaves the slider editing; it goes back to focused so that the accept press
    // starts the editing and with it the sound.
    pxSlider->SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    Press(pxSlider, KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_EDITING, pxSlider->GetCurrentState());
    EXPECT_EQ((std::vector<u32>{ACCEPT}), m_xAudio.TakePlayed());
    // There is no finish here: the handle is kept for the later volume changes and the stop.
    EXPECT_EQ((Lines{"play 7 at 1,2,3", "volume 7 20"}), m_xSounds.Take());
    Press(pxSlider, KELTO_GUIMENU_INPUT_RIGHT);
    pxSlider->Update(0.0f);
    // The same handle gets a new volume for the fraction 0.3, and no second sound starts.
    EXPECT_EQ((Lines{"volume 7 30"}), m_xSounds.Take());
    // An ended sound starts again.
    m_xSounds.m_bPlaying = false;
    // Update() finds the sound no longer playing, stops its old handle and plays the event again
    // under a new one.
    pxSlider->Update(0.0f);
    EXPECT_EQ((Lines{"stop 7", "play 8 at 1,2,3", "volume 8 30"}), m_xSounds.Take());
    Press(pxSlider, 0x4000);
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_FOCUSED, pxSlider->GetCurrentState());
    EXPECT_EQ((std::vector<u32>{BACK}), m_xAudio.TakePlayed());
    // Leaving the editing state stops the sound, and the sound still reported as ended is not
    // started again.
    EXPECT_EQ((Lines{"stop 8"}), m_xSounds.Take());
}
