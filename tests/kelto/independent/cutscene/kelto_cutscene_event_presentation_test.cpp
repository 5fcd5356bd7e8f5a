/*
 * Plays short cutscenes built from presentation events and checks what reaches the systems behind
 * them: screen fades, GUI menus, console variables, camera HDR settings, dialogue, full-screen
 * effects, the sound mixer and material responses. A test adds events with a trigger time, hands
 * them to the cutscene, steps its timer and stops it, then compares global state or logged hook
 * calls. Fades, HDR settings, the effect slot and console variables are global, so the fixture
 * brings systems up before each test and puts shared state back afterwards. Hook objects are
 * locals that install themselves, so they are gone before the fixture tears down the cutscene.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_event_presentation.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_fullscreensfx_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
// The GUI menu, dialogue and material-response systems as the events see them: what they were
// asked, in order.
class PresentationHooks : public Kelto_Cutscene_EventHooks
{
public:
    PresentationHooks() { Install(this); }
    ~PresentationHooks() override { Install(nullptr); }
    // One hash is a known page; any other, such as the 0x51A7B09F used below, takes the event down
    // its failure path.
    bool HasMenuPage(u32 uHash) override { return uHash == 0x51A7B092u; }
    void SendMenuMessage(u32 uKind, u32 uHash) override { Log("menu " + std::to_string(uKind) + " " + std::to_string(uHash)); }
    // The returned pointer is just a non-null token; PlayDialogueEvent ignores it.
    const void* FindDialogueEvent(u32 uHash) override { return uHash == 0x51A7B093u ? this : nullptr; }
    void PlayDialogueEvent(const void*, u32 uGuid, s32& ri) override
    {
        // Handles count up from 1 and Take does not reset the counter, so numbering carries on
        // across the plays of one test: the third line started is 3 even after the log was
        // emptied.
        ri = ++m_iNextLine;
        Log("play " + std::to_string(ri) + " guid " + std::to_string(uGuid));
    }
    void StopLine(s32& ri) override
    {
        // Logged before the handle is overwritten, otherwise the entry would always read -1.
        Log("stop " + std::to_string(ri));
        ri = -1;
    }
    bool IsLinePlaying(s32) override { return m_bLinePlaying; }
    void ReleaseLine(s32& ri) override
    {
        Log("release " + std::to_string(ri));
        ri = -1;
    }
    void SetMaterialResponseOverride(u32 uHash) override { Log("override " + std::to_string(uHash)); }
    void Log(const std::string& s) { m_asCalls.push_back(s); }
    std::vector<std::string> Take()
    {
        // Swapping hands over the log and leaves it empty, so the next check sees just the calls
        // made since this one.
        std::vector<std::string> as;
        as.swap(m_asCalls);
        return as;
    }
    std::vector<std::string> m_asCalls;
    s32 m_iNextLine = 0;
    bool m_bLinePlaying = true;
};

// Stands on a different hook interface from PresentationHooks, so both can be installed in the
// same test. The f32 argument is not recorded.
class MixerHooks : public Kelto_Cutscene_Hooks
{
public:
    MixerHooks() { Install(this); }
    ~MixerHooks() override { Install(nullptr); }
    void QueueMixerPreset(u32 u, f32) override { m_asCalls.push_back("queue " + std::to_string(u)); }
    void UnqueueMixerPreset(u32 u, f32) override { m_asCalls.push_back("unqueue " + std::to_string(u)); }
    std::vector<std::string> m_asCalls;
};

// An actor with fixed answers except for its animation flags, which a test changes while the
// cutscene is playing to fire an event that watches the actor.
class SwitchActor : public Kelto_Cutscene_Actor
{
public:
    void Reset() override {}
    void Stop() override {}
    void Update(f32) override {}
    bool IsCamera() const override { return false; }
    bool GetBoundingBox(Kelto_Bounding_Box&) override { return false; }
    f32 GetEndTime() const override { return 0.0f; }
    u32 GetActorID() const override { return 11451; }
    const char* GetActorName() const override { return "Switch"; }
    u32 GetAnimationFlags() const override { return m_uFlags; }
    u32 m_uFlags = 0;
};

class PresentationEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake clock goes in before the timers are initialised, so time moves when Frame moves
        // it and not with the machine.
        Kelto_Timers::SetClock(&m_xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Timers::Reset();
        Kelto_FullScreenSFX_System::Initialise();
        // Default settings replace whatever an earlier test left behind, and the factory is set
        // before the console starts.
        Kelto_TestConsoleIO::NextSettings() = Kelto_TestConsoleIO::Settings();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        m_pxCutscene = std::make_unique<Kelto_Cutscene>(Kelto_String("TestLevel49_Presentation"));
        // Starts with no flags; a test that depends on one sets it itself.
        m_pxCutscene->Flags = 0;
    }
    void TearDown() override
    {
        // The cutscene and the events it holds go first, while the console and the effects system
        // they use are still running. The static HDR override and effect slot are then cleared so
        // that nothing leaks into the next test.
        m_pxCutscene.reset();
        Kelto_Cutscene_Event_HDRSettings::ClearOverride();
        Kelto_Cutscene_System::SetFullScreenEffect(nullptr, 0.0f);
        Kelto_Cutscene_System::Reset();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_FullScreenSFX_System::Shutdown();
        Kelto_Camera::ResetCurrentCamera();
        Kelto_Timers::Shutdown();
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    // Takes ownership of px and returns it for further setup. The pointer stays usable after Play
    // because the cutscene then holds the event, but the next Play hands over a new list, so loops
    // take a fresh pointer each round.
    template <class T> T* Add(T* px, f32 fTime)
    {
        px->m_fTriggerTime = fTime;
        m_apxEvents.emplace_back(px);
        return px;
    }
    void Play()
    {
        // The events move to the cutscene. A moved-from vector has no guaranteed content, so clear
        // makes it surely empty for the next round of Add calls. To replay the same events, tests
        // call Play on the cutscene directly instead.
        m_pxCutscene->SetEvents(std::move(m_apxEvents));
        m_apxEvents.clear();
        m_pxCutscene->Play(false);
    }
    // Turns an absolute time into the step Update expects: with the timer at 0.5, UpdateTo(2.0f)
    // steps by 1.5. Passing the current time gives a step of zero, which still runs an update.
    void UpdateTo(f32 fTime) { m_pxCutscene->Update(fTime - m_pxCutscene->Timer); }
    void Frame(f64 dSeconds)
    {
        // Seconds become whole nanoseconds, with 0.5 added to round to nearest: 0.125 gives
        // 125000000.
        m_xClock.m_iNow += (s64)(dSeconds * 1.0e9 + 0.5);
        Platform_Update();
    }

    kelto_network_test::FakeClock m_xClock;
    std::unique_ptr<Kelto_Cutscene> m_pxCutscene;
    std::vector<std::unique_ptr<Kelto_Cutscene_Event>> m_apxEvents;
};
} // namespace

TEST_F(PresentationEventTest, AFadeRequestsItsColourAndIsCancelledAtTheStopWhenItsFlagsSaySo)
{
    // The colour packs a full top byte, then red, green and blue. In the first row 1.0, 0.5 and
    // 0.0 become FF, 80 and 00.
    const struct Case
    {
        f32 r, g, b;
        u32 uColour;
    } axColours[] = {
        {1.0f, 0.5f, 0.0f, 0xFFFF8000u},
        // 0.5 * 255 = 127.5 and 2.5 / 255 * 255 = 2.5 go to the even neighbours.
        {0.0f, 2.5f / 255.0f, 1.0f, 0xFF0002FFu},
        // Out of range stays inside its own byte.
        {2.0f, -1.0f, 0.2f, 0xFFFF0033u},
    };
    for (const Case& k : axColours)
    {
        // GetColour is checked with no cutscene attached, as it needs just the three colour
        // members.
        Kelto_Cutscene_Event_Fade x(nullptr);
        x.m_afColour[0] = k.r;
        x.m_afColour[1] = k.g;
        x.m_afColour[2] = k.b;
        EXPECT_EQ(x.GetColour(), k.uColour) << std::hex << k.uColour;
    }

    // Bit 0 chooses the direction and bit 1 asks for cancelling at the stop. So 3 fades to the
    // colour and is cancelled, 1 fades to it and outlives the stop, and 0 fades from it and also
    // outlives the stop.
    for (u32 uFlags : {3u, 1u, 0u})
    {
        Kelto_Cutscene_Event_Fade* px = Add(new Kelto_Cutscene_Event_Fade(m_pxCutscene.get()), 1.0f);
        px->m_uFadeFlags = uFlags;
        px->m_fDuration = 2.0f;
        Play();
        UpdateTo(1.0f);
        EXPECT_EQ(Kelto_FullScreenSFX_System::GetFadeType(),
                  (uFlags & 1) ? Kelto_FullScreenSFX_System::FADE_TO_COLOUR : Kelto_FullScreenSFX_System::FADE_FROM_COLOUR);
        // The update lands exactly on the trigger time, so none of the two seconds has been used
        // up.
        EXPECT_EQ(Kelto_FullScreenSFX_System::GetRemainingFadeTime(), 2.0f);
        m_pxCutscene->Stop();
        EXPECT_EQ(Kelto_FullScreenSFX_System::IsFadeActive(), !(uFlags & 2)) << uFlags;
        // Removes a fade that outlived the stop, so that it cannot satisfy the next round's
        // checks.
        Kelto_FullScreenSFX_System::CancelFade();
    }
}

TEST_F(PresentationEventTest, AFadeCountsGameTimeUnlessItsFlagAsksForRealTime)
{
    for (u32 uFlags : {1u, 5u})
    {
        Kelto_Cutscene_Event_Fade* px = Add(new Kelto_Cutscene_Event_Fade(m_pxCutscene.get()), 0.0f);
        px->m_uFadeFlags = uFlags;
        Play();
        UpdateTo(0.0f);
        // With game time frozen, the clock step below passes in real time alone. The default
        // one-second fade then drops to 1.0 - 0.125 = 0.875 if bit 2 is set and stays at 1.0
        // otherwise.
        Kelto_Timers::SetGameTimeScale(0.0f);
        Frame(0.125);
        // Frame moves the timers but not the fade, so the fade is updated by hand.
        Kelto_FullScreenSFX_System::UpdateFade();
        EXPECT_FLOAT_EQ(Kelto_FullScreenSFX_System::GetRemainingFadeTime(), (uFlags & 4) ? 0.875f : 1.0f) << uFlags;
        // The scale is global and must be restored before the next round starts its fade.
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_pxCutscene->Stop();
    }
}

TEST_F(PresentationEventTest, AFadePassedOverWhileAdvancingRunsOnlyItsRestOrNotAtAll)
{
    // The fade runs from 2.0 to 3.0. Advancing to 2.4 leaves 0.6 of it in either mode. Advancing
    // to 3.5 passes its end: normally it is still requested with no time left, so its final colour
    // holds, but with end messages suppressed no fade is requested.
    const struct Case
    {
        f32 fTo;
        bool bSuppress;
        Kelto_FullScreenSFX_System::Fade_Type eType;
        f32 fRemaining;
    } axCases[] = {
        {2.4f, false, Kelto_FullScreenSFX_System::FADE_TO_COLOUR, 0.6f},
        {2.4f, true, Kelto_FullScreenSFX_System::FADE_TO_COLOUR, 0.6f},
        {3.5f, false, Kelto_FullScreenSFX_System::FADE_TO_COLOUR, 0.0f},
        {3.5f, true, Kelto_FullScreenSFX_System::FADE_NONE, 0.0f},
    };
    for (const Case& k : axCases)
    {
        Kelto_Cutscene_Event_Fade* px = Add(new Kelto_Cutscene_Event_Fade(m_pxCutscene.get()), 2.0f);
        px->m_fDuration = 1.0f;
        Play();
        m_pxCutscene->SuppressEndMessages = k.bSuppress;
        m_pxCutscene->AdvanceToTime(k.fTo);
        EXPECT_EQ(Kelto_FullScreenSFX_System::GetFadeType(), k.eType) << k.fTo << " " << k.bSuppress;
        // Compared with a tolerance because 2.4 has no exact float value, so the remainder is not
        // exactly 0.6.
        EXPECT_NEAR(Kelto_FullScreenSFX_System::GetRemainingFadeTime(), k.fRemaining, 1e-5f) << k.fTo;
        m_pxCutscene->Stop();
        Kelto_FullScreenSFX_System::CancelFade();
    }
}

TEST_F(PresentationEventTest, AGUIMenuPageIsShownForItsDurationAndTakenDownAtTheEndOrStop)
{
    Kelto_TestAssertCapture xAsserts;
    PresentationHooks xHooks;
    // Message kind 7 shows a page and kind 8 takes it down.
    const std::string sShow = "menu 7 " + std::to_string(0x51A7B092u);
    const std::string sHide = "menu 8 " + std::to_string(0x51A7B092u);
    // A zero duration never shows the page, so the stop has nothing to hide. The second row ends
    // by itself after 3.0, well before the stop at 5.0; the third is stopped at 2.0 while still
    // showing. Both give exactly one show and one hide.
    const struct Case
    {
        f32 fDuration;
        f32 fStopAt;
        std::vector<std::string> asCalls;
    } axCases[] = {
        {0.0f, 5.0f, {}},
        {2.0f, 5.0f, {sShow, sHide}},
        {2.0f, 2.0f, {sShow, sHide}},
    };
    for (const Case& k : axCases)
    {
        Kelto_Cutscene_Event_GUIMenu* px = Add(new Kelto_Cutscene_Event_GUIMenu(m_pxCutscene.get()), 1.0f);
        px->m_uMenuPageHash = 0x51A7B092u;
        px->m_fDuration = k.fDuration;
        Play();
        // Steps of 0.5 are exact in binary, so comparing t with 2.5f is reliable.
        for (f32 t = 0.5f; t <= k.fStopAt; t += 0.5f)
        {
            UpdateTo(t);
            if (t == 2.5f)
            {
                EXPECT_EQ(xHooks.m_asCalls.size(), k.asCalls.empty() ? 0u : 1u) << "the end falls at 3.0";
            }
        }
        m_pxCutscene->Stop();
        EXPECT_EQ(xHooks.Take(), k.asCalls) << k.fDuration << " " << k.fStopAt;
        EXPECT_FALSE(px->m_bPageShown);
    }
    // Checked here because the same capture goes on to record the expected report of the unknown
    // page below.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    Kelto_Cutscene_Event_GUIMenu* px = Add(new Kelto_Cutscene_Event_GUIMenu(m_pxCutscene.get()), 1.0f);
    px->m_uMenuPageHash = 0x51A7B09Fu;
    px->m_fDuration = 2.0f;
    Play();
    UpdateTo(1.0f);
    EXPECT_TRUE(xAsserts.Has("Hash return no menu")) << xAsserts.Text();
    m_pxCutscene->Stop();
    // A page that was not found is neither shown nor hidden, so even the stop sends no message.
    EXPECT_TRUE(xHooks.Take().empty());
}

TEST_F(PresentationEventTest, AConsoleVariableIsSetFromItsTextAndGetsTheValueOfThePlayBackAtTheStop)
{
    f32 fValue = 0.25f;
    // The range matters: 99 reads as a valid float but lies above 10, so it fails at the setting
    // step with a different report from text that cannot be read.
    ASSERT_NE(Kelto_CommandConsole::AddVar_Float(u"TestLevel49.Float", &fValue, 0.0f, 10.0f), nullptr);
    s32 iValue = 3;
    Kelto_CommandConsole::AddVar_Int(u"TestLevel49.Int", &iValue, -5, 100);
    bool bValue = false;
    Kelto_CommandConsole::AddVar_Bool(u"TestLevel49.Bool", &bValue);
    // Each row gives the expected value of all three variables, which also shows that the two not
    // named are left alone. A trailing f is accepted for floats, leading space for ints, and case
    // is ignored in variable names and in bool text, while trailing junk such as 4x is refused.
    const struct Case
    {
        const char* szVariable;
        const char* szText;
        f32 fSet;
        s32 iSet;
        bool bSet;
        const char* szReport;
    } axCases[] = {
        {"TestLevel49.Float", "0.5f", 0.5f, 3, false, nullptr},
        {"TestLevel49.Float", "half", 0.25f, 3, false, "failed to get float value from half"},
        {"TestLevel49.Float", "99", 0.25f, 3, false, "failed  to set var TestLevel49.Float"},
        {"TestLevel49.Int", " 42", 0.25f, 42, false, nullptr},
        {"TestLevel49.Int", "4x", 0.25f, 3, false, "failed to get int value from 4x"},
        {"testlevel49.bool", "TRUE", 0.25f, 3, true, nullptr},
        {"TestLevel49.Bool", "yes", 0.25f, 3, false, "failed to get bool value from yes"},
    };
    for (const Case& k : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Cutscene_Event_ConsoleVar* px = Add(new Kelto_Cutscene_Event_ConsoleVar(m_pxCutscene.get()), 0.5f);
        px->m_xValueText = Kelto_String(k.szText);
        px->m_xConsoleVar.SetName(Kelto_String(k.szVariable));
        Play();
        UpdateTo(0.5f);
        EXPECT_EQ(fValue, k.fSet) << k.szText;
        EXPECT_EQ(iValue, k.iSet) << k.szText;
        EXPECT_EQ(bValue, k.bSet) << k.szText;
        if (k.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(k.szReport)) << xAsserts.Text();
        }
        else
        {
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        }
        // What the variable held when the cutscene started returns, whatever was set since.
        fValue = 7.0f;
        iValue = 70;
        bValue = true;
        m_pxCutscene->Stop();
        // The prefix "TestLevel49." is 12 characters long, so index 12 is the first letter of the
        // variable's own name: F, I, B or b.
        const char c = k.szVariable[12];
        // Just the event's own variable returns to its starting value; the others keep what was
        // written above. This holds for the rows whose set failed too, since the value is saved
        // when play begins and not when the event fires.
        EXPECT_EQ(fValue, c == 'F' ? 0.25f : 7.0f) << k.szVariable;
        EXPECT_EQ(iValue, c == 'I' ? 3 : 70) << k.szVariable;
        EXPECT_EQ(bValue, c != 'B' && c != 'b') << k.szVariable;
        // The stop restored one variable at most, so all three are put back by hand for the next
        // row.
        fValue = 0.25f;
        iValue = 3;
        bValue = false;
    }
}

TEST_F(PresentationEventTest, AConsoleVariableEventWithoutANumberVariableReportsAndTouchesNothing)
{
    Kelto_UnicodeChar awcText[16] = u"keep";
    Kelto_CommandConsole::AddVar_String(u"TestLevel49.Text", awcText, 16);
    // An unregistered name, a string variable and an empty name are all treated alike.
    for (const char* szVariable : {"TestLevel49.Missing", "TestLevel49.Text", ""})
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_Cutscene_Event_ConsoleVar* px = Add(new Kelto_Cutscene_Event_ConsoleVar(m_pxCutscene.get()), 0.5f);
        px->m_xValueText = Kelto_String("1");
        px->m_xConsoleVar.SetName(Kelto_String(szVariable));
        Play();
        // The report comes from Play itself, before the trigger time of 0.5 is reached.
        EXPECT_TRUE(xAsserts.Has("unsupported variable type")) << szVariable << xAsserts.Text();
        // A kind of -1 marks that nothing was saved, and the update and stop that follow neither
        // set nor restore a variable.
        EXPECT_EQ(px->m_iSavedKind, -1);
        UpdateTo(1.0f);
        m_pxCutscene->Stop();
        EXPECT_EQ(std::u16string(awcText), u"keep");
        EXPECT_FALSE(xAsserts.Has("failed  to set var")) << xAsserts.Text();
    }
    // Registered later, the variable is found by the next play.
    f32 fLate = 1.0f;
    Kelto_Cutscene_Event_ConsoleVar* px = Add(new Kelto_Cutscene_Event_ConsoleVar(m_pxCutscene.get()), 0.5f);
    px->m_xValueText = Kelto_String("2");
    px->m_xConsoleVar.SetName(Kelto_String("TestLevel49.Late"));
    // Registered after SetName but before Play, which proves that the name is looked up again when
    // play begins.
    Kelto_CommandConsole::AddVar_Float(u"TestLevel49.Late", &fLate, 0.0f, 5.0f);
    Play();
    UpdateTo(0.5f);
    EXPECT_EQ(fLate, 2.0f);
    m_pxCutscene->Stop();
    EXPECT_EQ(fLate, 1.0f);
}

TEST_F(PresentationEventTest, OverlappingHDREventsShareOneSavedCameraRecord)
{
    Kelto_HDR_Settings xOriginal;
    xOriginal.fValue18 = 1.0f;
    Kelto_Camera::SetHDRSettings(xOriginal);
    Kelto_Cutscene_Event_HDRSettings* pxFirst = Add(new Kelto_Cutscene_Event_HDRSettings(m_pxCutscene.get()), 1.0f);
    pxFirst->m_fDuration = 2.0f;
    pxFirst->m_xSettings.fValue18 = 2.0f;
    Kelto_Cutscene_Event_HDRSettings* pxSecond = Add(new Kelto_Cutscene_Event_HDRSettings(m_pxCutscene.get()), 2.0f);
    pxSecond->m_fDuration = 5.0f;
    pxSecond->m_xSettings.fValue18 = 3.0f;
    pxSecond->m_xSettings.iValue17 = 9;
    Play();
    // The events span 1.0 to 3.0 and 2.0 to 7.0. The later one wins at 2.0, and at exactly 3.0 the
    // first has not ended yet. Once it ends, by 3.5, the single saved record goes back to the
    // camera, so the original 1.0 returns although the second event's span runs on.
    const struct Step
    {
        f32 fTime;
        f32 fValue18;
    } axSteps[] = {{0.5f, 1.0f}, {1.0f, 2.0f}, {2.0f, 3.0f}, {3.0f, 3.0f}, {3.5f, 1.0f}, {6.0f, 1.0f}};
    for (const Step& k : axSteps)
    {
        UpdateTo(k.fTime);
        Kelto_HDR_Settings x;
        Kelto_Camera::GetHDRSettings(x);
        EXPECT_EQ(x.fValue18, k.fValue18) << k.fTime;
    }
    Kelto_HDR_Settings x;
    Kelto_Camera::GetHDRSettings(x);
    // A second field is compared to show that the whole record came back, not just the value
    // stepped through above.
    EXPECT_EQ(x.iValue17, xOriginal.iValue17);
    EXPECT_FALSE(Kelto_Cutscene_Event_HDRSettings::IsOverrideActive());

    // Stopped in the middle, the camera gets its own settings back.
    m_pxCutscene->Play(false);
    // One step passes the first trigger and reaches the second. The stop must still give back 1.0,
    // the camera's own value, and not the 2.0 of the first event.
    UpdateTo(2.0f);
    EXPECT_TRUE(Kelto_Cutscene_Event_HDRSettings::IsOverrideActive());
    m_pxCutscene->Stop();
    Kelto_Camera::GetHDRSettings(x);
    EXPECT_EQ(x.fValue18, 1.0f);
}

TEST_F(PresentationEventTest, ADialogueLineIsStoppedByTheNextFiringAndTheStopUnlessItIsReleased)
{
    Kelto_TestAssertCapture xAsserts;
    PresentationHooks xHooks;
    // The cutscene takes ownership through the list below; the raw pointer is kept to change the
    // flags during play.
    SwitchActor* pxActor = new SwitchActor();
    std::vector<std::unique_ptr<Kelto_Cutscene_Actor>> apxActors;
    apxActors.emplace_back(pxActor);
    m_pxCutscene->SetActors(std::move(apxActors));
    Kelto_Cutscene_Event_Dialogue* px = Add(new Kelto_Cutscene_Event_Dialogue(m_pxCutscene.get()), 0.5f);
    px->m_uDialogueEventHash = 0x51A7B093u;
    px->m_uGuid = 11452;
    // With a trigger actor set, the actor's flags fire the event and the trigger time of 0.5 plays
    // no part: both firings below happen by 0.2.
    px->m_pxTriggerActor = pxActor;
    Play();
    pxActor->m_uFlags = 1;
    UpdateTo(0.1f);
    UpdateTo(0.2f);
    m_pxCutscene->Stop();
    EXPECT_EQ(xHooks.Take(), (std::vector<std::string>{"play 1 guid 11452", "stop 1", "play 2 guid 11452", "stop 2"}));

    // Released at once: the stop leaves it playing.
    m_pxCutscene->Flags = Kelto_Cutscene::FLAG_RELEASE_DIALOGUE;
    m_pxCutscene->Play(false);
    UpdateTo(0.1f);
    m_pxCutscene->Stop();
    // Releasing sets the handle to -1, so the stop finds no line to end and no stop entry follows.
    EXPECT_EQ(xHooks.Take(), (std::vector<std::string>{"play 3 guid 11452", "release 3"}));
    EXPECT_TRUE(px->m_bReleased);

    // Time-driven: a line that has ended is released; none starts while advancing.
    m_pxCutscene->Flags = 0;
    // Without an actor the event goes back to its trigger time, so the flag still set on the actor
    // no longer matters.
    px->m_pxTriggerActor = nullptr;
    m_pxCutscene->Play(false);
    UpdateTo(0.5f);
    // From here the hook reports the line as finished, so the next update releases it and the stop
    // has nothing left to do.
    xHooks.m_bLinePlaying = false;
    UpdateTo(0.6f);
    m_pxCutscene->Stop();
    EXPECT_EQ(xHooks.Take(), (std::vector<std::string>{"play 4 guid 11452", "release 4"}));
    xHooks.m_bLinePlaying = true;
    m_pxCutscene->Play(false);
    // Advancing passes the trigger at 0.5, yet no play call is logged.
    m_pxCutscene->AdvanceToTime(1.0f);
    m_pxCutscene->Stop();
    EXPECT_TRUE(xHooks.Take().empty());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    px->m_uDialogueEventHash = 0x51A7B09Eu;
    m_pxCutscene->Play(false);
    UpdateTo(0.5f);
    EXPECT_TRUE(xAsserts.Has("Failed to find dialogue event with hash 51A7B09E")) << xAsserts.Text();
    // A failed lookup leaves the handle at -1, the same value as after a stop or release.
    EXPECT_EQ(px->m_iLineHandle, -1);
}

TEST_F(PresentationEventTest, AFullScreenEffectStaysForItsDurationAndOnlyItsOwnIsCleared)
{
    Kelto_Cutscene_Event_FSFX* pxFirst = Add(new Kelto_Cutscene_Event_FSFX(m_pxCutscene.get()), 1.0f);
    pxFirst->m_fStrength = 0.5f;
    Kelto_Cutscene_Event_FSFX* pxSecond = Add(new Kelto_Cutscene_Event_FSFX(m_pxCutscene.get()), 2.0f);
    // Zero means no end of its own here, so this effect stays until the cutscene stops. The GUI
    // menu event treats zero the other way and never shows its page.
    pxSecond->m_fDuration = 0.0f;
    pxFirst->m_fDuration = 2.0f;
    Play();
    UpdateTo(1.0f);
    f32 fStrength = 0.0f;
    // The system holds one effect at a time, and the template pointer tells whose it is.
    EXPECT_EQ(Kelto_Cutscene_System::GetFullScreenEffect(&fStrength), pxFirst->GetTemplate());
    EXPECT_EQ(fStrength, 0.5f);
    UpdateTo(2.0f);
    EXPECT_EQ(Kelto_Cutscene_System::GetFullScreenEffect(), pxSecond->GetTemplate());
    // The first one's end (after 3.0) leaves the second, which has no end.
    UpdateTo(3.5f);
    UpdateTo(30.0f);
    EXPECT_EQ(Kelto_Cutscene_System::GetFullScreenEffect(), pxSecond->GetTemplate());
    // The first event has ended by its own account even though the slot it once filled now belongs
    // to the second.
    EXPECT_FALSE(pxFirst->m_bActive);
    m_pxCutscene->Stop();
    EXPECT_EQ(Kelto_Cutscene_System::GetFullScreenEffect(&fStrength), nullptr);
    EXPECT_EQ(fStrength, 0.0f);

    // Alone, the first one ends itself.
    m_pxCutscene->Play(false);
    UpdateTo(1.0f);
    // This step also passes the second event's trigger at 2.0, so the second effect holds the slot
    // at 3.0.
    UpdateTo(3.0f);
    EXPECT_EQ(Kelto_Cutscene_System::GetFullScreenEffect(), pxSecond->GetTemplate());
    m_pxCutscene->Stop();
}

TEST_F(PresentationEventTest, TheMixerAndMaterialResponseEventsPassTheirHashesOn)
{
    MixerHooks xMixer;
    PresentationHooks xHooks;
    Add(new Kelto_Cutscene_Event_SoundMixer(m_pxCutscene.get()), 1.0f)->m_uMixerPresetHash = 0x51A7B094u;
    Add(new Kelto_Cutscene_Event_SoundMixer(m_pxCutscene.get()), 2.0f)->m_uMixerPresetHash = 0x51A7B095u;
    Add(new Kelto_Cutscene_Event_MaterialResponseOverride(m_pxCutscene.get()), 1.0f)->m_uOverrideHash = 0x51A7B096u;
    // The hash is left at its default, which reaches the hook as 0.
    Add(new Kelto_Cutscene_Event_MaterialResponseOverride(m_pxCutscene.get()), 2.0f);
    Play();
    UpdateTo(1.0f);
    UpdateTo(2.0f);
    m_pxCutscene->Stop();
    const std::string a = std::to_string(0x51A7B094u);
    const std::string b = std::to_string(0x51A7B095u);
    // The first preset is taken off the queue before the second goes on, and by the end of the
    // stop neither is left queued.
    EXPECT_EQ(xMixer.m_asCalls, (std::vector<std::string>{"queue " + a, "unqueue " + a, "queue " + b, "unqueue " + b}));
    // The stop adds no entry of its own, so an override lasts until another event changes it.
    EXPECT_EQ(xHooks.Take(), (std::vector<std::string>{"override " + std::to_string(0x51A7B096u), "override 0"}));
}

TEST_F(PresentationEventTest, TheMaterialResponseEventSetsAndClearsTheSystemsCurrentOverrideMap)
{
    const u32 uMapHash = 0x51A7B097u;
    // The fixture does not start this system, so the test starts it before creating the map and
    // shuts it down itself. No PresentationHooks object exists here, and the event acts on the
    // real system.
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponseOverrideMap* pxMap = Kelto_MaterialResponse_System::CreateOverrideMap(uMapHash, 2);
    ASSERT_NE(pxMap, nullptr);
    Add(new Kelto_Cutscene_Event_MaterialResponseOverride(m_pxCutscene.get()), 1.0f)->m_uOverrideHash = uMapHash;
    Add(new Kelto_Cutscene_Event_MaterialResponseOverride(m_pxCutscene.get()), 2.0f);
    Play();
    UpdateTo(1.0f);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetCurrentOverrideMapHash(), uMapHash);
    // The pointer is checked as well as the hash, to show that the hash was resolved to the map
    // created above.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetCurrentOverrideMap(), pxMap);
    UpdateTo(2.0f);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetCurrentOverrideMapHash(), 0u);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetCurrentOverrideMap(), nullptr);
    // The cutscene is stopped while the system is still up, ahead of the shutdown.
    m_pxCutscene->Stop();
    Kelto_MaterialResponse_System::Shutdown();
}
