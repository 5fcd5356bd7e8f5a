// The options pages typed as their menu data types them: the page copies of the profile's
// sections, what storing them back marks, the volume previews of the sliders of the current
// page, the layout rows, and the registration of the controls variables.

#include "project/talmor/game/independent/frontend/talmor_frontend_options.h"

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_slider.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"
#include "project/talmor/game/independent/frontend/talmor_frontend_optionscontrols.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

namespace
{
typedef std::vector<std::string> Lines;

// The sound events as the previews see them: every event exists, and each play is recorded
// by the event's hash.
class OptionsTestSounds : public Kelto_GUIMenu_SliderSoundHooks
{
public:
    // Installing in the constructor and uninstalling in the destructor ties the hooks to the
    // object's scope, so a test that returns early still takes them down. The destructor installs
    // null rather than an earlier set of hooks, so only one object can be in use at a time.
    OptionsTestSounds() { Install(this); }
    ~OptionsTestSounds() override { Install(nullptr); }
    // The returned pointer is this object under another type. It only has to be non-null to count
    // as a found event and must never be read as a Kelto_SoundEvent.
    Kelto_SoundEvent* FindEvent(u32 uHashID) override
    {
        m_uFound = uHashID;
        return reinterpret_cast<Kelto_SoundEvent*>(this);
    }
    // The event argument carries nothing here, so the play is booked under the hash of the latest
    // FindEvent. That holds as long as each play directly follows its own lookup; two lookups
    // followed by two plays would record the second hash twice.
    void PlayEvent(Kelto_SoundEvent*, s32* piHandle, const Kelto_Vector_3&) override
    {
        *piHandle = 1;
        m_auPlayed.push_back(m_uFound);
    }
    void StopEvent(s32* piHandle) override { *piHandle = -1; }
    Kelto_Vector_3 GetCameraPosition() override { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    // Swapping empties the record, so each call returns just the plays since the call before it.
    std::vector<u32> Take()
    {
        std::vector<u32> au;
        au.swap(m_auPlayed);
        return au;
    }
    u32 m_uFound = 0;
    std::vector<u32> m_auPlayed;
};

// Types console lines against the options code and compares the printed lines, the page copies and
// the profile. The code under test works on global state, so SetUp brings it to a known start and
// TearDown puts it back for the tests that run after.
class FrontEndOptionsTest : public GUIMenuWidgetTest
{
protected:
    void SetUp() override
    {
        GUIMenuWidgetTest::SetUp();
        // The global profile is kept by value before a fresh one replaces it, so a test can
        // change, overwrite or reread g_xPlayerProfile freely.
        m_xSavedProfile = g_xPlayerProfile;
        g_xPlayerProfile = Talmor_PlayerProfile();
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        Talmor_FrontEnd_Options::ResetState();
        Talmor_FrontEnd_OptionsControls::ResetState();
        Talmor_PlayerProfileLoadAndSave::ResetState();
        Talmor_FrontEnd_Options::RegisterConsoleVariables();
        Talmor_FrontEnd_Options::RegisterConsoleCommands();
        Talmor_FrontEnd_OptionsControls::RegisterConsoleVariables();
        Talmor_FrontEnd_OptionsControls::RegisterConsoleCommands();
    }
    void TearDown() override
    {
        Talmor_FrontEnd_3DMenuHandler::Reset();
        // The state has to be read before Talmor_Core::ResetState below, after which there would
        // be no telling that the frontend still needs its Exit.
        if (Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
            Talmor_FrontEnd::Exit();
        // Only EnterFrontEnd starts the loader, so a test that never called it has none to shut
        // down.
        if (m_bLoader)
        {
            Kelto_AsyncLoader::ResetQueue();
            Kelto_AsyncLoader::Shutdown();
            // The core's start-up step built the damage types' table.
            Talmor_MessageCompression::ShutdownDamageTypes();
        }
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_PlayerProfileLoadAndSave::ResetState();
        // The profile comes back after the frontend's exit and the resets, so whatever those steps
        // do to the global profile falls on the test's own one.
        g_xPlayerProfile = m_xSavedProfile;
        GUIMenuWidgetTest::TearDown();
    }
    // The flag is set before the state change, so TearDown shuts the loader down even if the
    // assertion fails. A failed ASSERT in this helper ends the helper alone; the calling test runs
    // on.
    void EnterFrontEnd()
    {
        Kelto_AsyncLoader::Initialise(true);
        m_bLoader = true;
        Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
        Talmor_Core::Update();
        ASSERT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
    }
    Lines Type(const std::string& sLine, bool* pbResult = nullptr)
    {
        // Output left from earlier steps is thrown away first, so the result holds only what this
        // line printed.
        IO().TakeLines();
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLine(sWide.c_str(), false, false, pbResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
    // Typing a variable's name alone prints "name: value", and the part after the prefix is
    // returned: "Frontend.Options.Controls.Layout: 3" gives "3". With no output, several lines or
    // another prefix, the result is the first line, or "nothing", in angle brackets, so a failed
    // comparison shows what was printed. std::stof throws on such a text, which also fails the
    // test.
    std::string Value(const std::string& sName)
    {
        const Lines asLines = Type(sName);
        const std::string sPrefix = sName + ": ";
        if (asLines.size() != 1 || asLines[0].compare(0, sPrefix.size(), sPrefix) != 0)
            return "<" + (asLines.empty() ? std::string("nothing") : asLines[0]) + ">";
        return asLines[0].substr(sPrefix.size());
    }
    // A page known by its hash alone, in the table.
    static Kelto_GUIMenu_Menu_Page* LoadPageWithID(u32 uID)
    {
        // The decimal hash only makes the page's name distinct. Both hash IDs are then
        // overwritten, because the options code looks for a hash whose source text the test does
        // not have.
        Kelto_GUIMenu_Menu_Page* pxPage = NewPage(("Options" + std::to_string(uID)).c_str());
        pxPage->SetNameHashID(uID);
        pxPage->SetPathHashID(uID);
        EXPECT_TRUE(Kelto_GUIMenu_System::AddToMenuList(pxPage));
        return pxPage;
    }
    // A slider of the focused page known by its hash, in the given state.
    Kelto_GUIMenu_Widget_Slider* AddSlider(Kelto_GUIMenu_Menu_Page* pxPage, u32 uHash, u32 uState)
    {
        Kelto_GUIMenu_Widget_Slider* pxSlider =
            AddWidget<Kelto_GUIMenu_Widget_Slider>(pxPage, ("Slider" + std::to_string(uHash)).c_str());
        // The hash given here replaces the one from the made-up name, so the slider is found under
        // the SLIDER_ constants.
        pxSlider->SetNameHashID(uHash);
        pxSlider->SetState(uState);
        return pxSlider;
    }

    Talmor_PlayerProfile m_xSavedProfile;
    bool m_bLoader = false;
};

TEST_F(FrontEndOptionsTest, CopiesReadTheProgramStartValuesUntilTheirPagesCopyTheProfileIn)
{
    // The fresh profile already exists at this point, but no OnInit has run, so the copies still
    // hold what ResetState gave them.
    EXPECT_EQ(0.0f, std::stof(Value("Frontend.Options.Display.Brightness")));
    for (const char* szFlag : {"Frontend.Options.Game.Subtitles", "Frontend.Options.Game.Vibration",
                               "Frontend.Options.Game.TutorialsEnabled"})
        EXPECT_EQ("true", Value(szFlag)) << szFlag;
    EXPECT_EQ(Kelto_GetHashID("medium"), Talmor_FrontEnd_Options::GetGameCopy().m_auDifficulties[7]);

    Talmor_PlayerProfile_DisplaySettings xDisplay;
    xDisplay.m_fValue = 0.25f;
    g_xPlayerProfile.SetDisplaySettings(xDisplay);
    // This field is what the copy shows as Vibration; changing it in the profile does not reach
    // the copy until the page's OnInit.
    g_xPlayerProfile.GetGeneralGameSettings().m_bShakes = false;
    EXPECT_EQ(Lines{"Display menu init"}, Type("Frontend.Options.Display.OnInit"));
    Type("Frontend.Options.Game.OnInit");
    // 0.25 and 0.5 are exact in binary, so they survive printing and parsing and can be compared
    // with ==.
    EXPECT_EQ(0.25f, std::stof(Value("Frontend.Options.Display.Brightness")));
    EXPECT_EQ("false", Value("Frontend.Options.Game.Vibration"));

    // Defaults go into the copy and the profile together.
    EXPECT_EQ(Lines{"Display menu set to defaults"}, Type("Frontend.Options.Display.SetToDefaults"));
    EXPECT_EQ(0.5f, Talmor_FrontEnd_Options::GetDisplayCopy().m_fValue);
    EXPECT_EQ(0.5f, g_xPlayerProfile.GetDisplaySettings().m_fValue);

    // The game copy goes back whole when its page closes.
    Type("Frontend.Options.Game.TutorialsEnabled 0");
    // TutorialsEnabled was typed into the copy alone, and this call stores it. The shakes flag,
    // false in the copy since OnInit, must come through the same store unchanged.
    Type("Frontend.Options.Game.OnDeInit");
    EXPECT_FALSE(g_xPlayerProfile.GetGeneralGameSettings().m_bTutorials);
    EXPECT_FALSE(g_xPlayerProfile.GetGeneralGameSettings().m_bShakes);
}

TEST_F(FrontEndOptionsTest, BackAsksForASaveOnlyAfterAChangeAndAudioDefaultsChangeOnlyADifferentVolume)
{
    Type("Frontend.Options.OnBack options-back");
    EXPECT_FALSE(g_xPlayerProfile.IsChanged());
    EXPECT_NE(TALMOR_PROFILEREQUEST_SAVE, Talmor_PlayerProfileLoadAndSave::GetPendingRequest());

    EXPECT_EQ(Lines{"Sound menu set to defaults"}, Type("Frontend.Options.Audio.SetToDefaults"));
    EXPECT_FALSE(g_xPlayerProfile.IsChanged()) << "every volume was already at its default";

    // A profile read back with a quieter speech volume is unchanged until the defaults differ from it.
    Talmor_PlayerProfile xQuiet;
    const f32 afVolumes[Talmor_PlayerProfile::NUM_SOUND_CATEGORIES] = {1.0f, 1.0f, 0.3f, 1.0f};
    xQuiet.SetSoundSettings(afVolumes);
    // Writing the profile out and reading it into a new one gives a speech volume of 0.3 with no
    // change marked, which the two assertions below confirm. A later IsChanged can then only come
    // from the defaults moving 0.3 to 1.0.
    Kelto_Chunk_Memory_Stream xStream(4096, true);
    xQuiet.WriteToChunkStream(xStream);
    // Writing leaves the position at the end of the data, so the read needs it back at the start.
    xStream.SetPosition(0);
    g_xPlayerProfile = Talmor_PlayerProfile();
    g_xPlayerProfile.ReadFromChunkStream(xStream);
    ASSERT_FALSE(g_xPlayerProfile.IsChanged());
    ASSERT_EQ(0.3f, g_xPlayerProfile.GetSoundSettings()[2]);
    EXPECT_EQ(Lines{"Sound menu set to defaults"}, Type("Frontend.Options.Audio.SetToDefaults"));
    EXPECT_TRUE(g_xPlayerProfile.IsChanged());
    EXPECT_EQ(1.0f, g_xPlayerProfile.GetSoundSettings()[2]);

    Type("Frontend.Options.OnBack options-back");
    EXPECT_EQ(TALMOR_PROFILEREQUEST_SAVE, Talmor_PlayerProfileLoadAndSave::GetPendingRequest());
    // The program carries no version text.
    bool bResult = true;
    // bResult starts as true, so false afterwards shows that the command itself reported failure.
    EXPECT_EQ(Lines{}, Type("Frontend.Options.GetVersionString 0", &bResult));
    EXPECT_FALSE(bResult);
}

TEST_F(FrontEndOptionsTest, MovingAVolumeSliderPreviewsItsSoundButTheMusicNotOverTheFrontEndsOwn)
{
    OptionsTestSounds xSounds;
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Audio");
    // The three states decide which moves are heard. All three volumes are moved below, but the
    // speech slider is neither edited nor focused, so no speech event is expected in either case.
    AddSlider(pxPage, Talmor_FrontEnd_Options::SLIDER_MUSIC, KELTO_GUIMENU_WIDGET_STATE_EDITING);
    AddSlider(pxPage, Talmor_FrontEnd_Options::SLIDER_SFX, KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    AddSlider(pxPage, Talmor_FrontEnd_Options::SLIDER_SPEECH, KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    Kelto_GUIMenu_System::SetFocusedMenuPage(pxPage->GetID());
    ASSERT_EQ(pxPage, Kelto_GUIMenu_System::GetFocusedMenuPage());

    // The case outside the frontend comes first because EnterFrontEnd changes the core's state for
    // the rest of the test. The expected lists are ordered: the effects preview plays before the
    // music one.
    const struct
    {
        bool bFrontEnd;
        std::vector<u32> auPlayed;
    } axCases[] = {
        {false, {Talmor_FrontEnd_Options::PREVIEW_SFX, Talmor_FrontEnd_Options::PREVIEW_MUSIC}},
        {true, {Talmor_FrontEnd_Options::PREVIEW_SFX}},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.bFrontEnd);
        if (c.bFrontEnd)
            EnterFrontEnd();
        Type("Frontend.Options.Audio.OnInit");
        // Nothing moved: nothing plays.
        Type("Frontend.Options.Audio.OnUpdate");
        // This also empties the record, so the next Take holds only the plays caused by the moves.
        EXPECT_EQ(std::vector<u32>{}, xSounds.Take());
        for (const char* szVolume : {"MusicVolume", "SFXVolume", "SpeechVolume"})
            Type(std::string("Frontend.Options.Audio.") + szVolume + " 0.5");
        Type("Frontend.Options.Audio.OnUpdate");
        EXPECT_EQ(c.auPlayed, xSounds.Take());
        EXPECT_EQ(0.5f, g_xPlayerProfile.GetSoundSettings()[Talmor_FrontEnd_Options::VOLUME_MUSIC]);
        // Takes the volumes away from 0.5 again, so typing 0.5 in the next round is once more a
        // move.
        Type("Frontend.Options.Audio.SetToDefaults");
    }
}

// While the audio page is open its volume mixers, and the channels below them, play through a pause.
TEST_F(FrontEndOptionsTest, TheAudioPageKeepsTheVolumeMixersPlayingThroughAPause)
{
    Kelto_Sound_Mixer_System::Initialise();
    // "Voice" is one of the four volume mixers; the others are not in this mixer data.
    Kelto_Sound_Mixer_Channel* pxVoice = Kelto_Sound_Mixer_System::CreateChannel("Voice");
    // This channel is fed into "Voice" and can only ignore the pause through it, while "Ambience"
    // goes straight to "Master" and serves as the counterexample.
    Kelto_Sound_Mixer_Channel* pxLines = Kelto_Sound_Mixer_System::CreateChannel("Lines");
    Kelto_Sound_Mixer_Channel* pxOther = Kelto_Sound_Mixer_System::CreateChannel("Ambience");
    ASSERT_TRUE(pxVoice && pxLines && pxOther);
    // The page finds its mixers by the profile's category hashes, so the channel's name has to
    // hash to one of them or the checks below would test nothing.
    ASSERT_EQ(Talmor_PlayerProfile::SOUND_CATEGORIES[3], pxVoice->GetHashID());
    pxVoice->SetOutput("Master");
    pxLines->SetOutput("Voice");
    pxOther->SetOutput("Master");
    Kelto_Sound_Mixer_System::Update();
    EXPECT_FALSE(Kelto_Sound_Mixer_System::GetChannelIgnorePause(pxLines));
    Type("Frontend.Options.Audio.OnInit");
    EXPECT_TRUE(pxVoice->GetIgnorePause());
    EXPECT_TRUE(Kelto_Sound_Mixer_System::GetChannelIgnorePause(pxLines));
    EXPECT_FALSE(Kelto_Sound_Mixer_System::GetChannelIgnorePause(pxOther));
    Type("Frontend.Options.Audio.OnDeInit");
    EXPECT_FALSE(Kelto_Sound_Mixer_System::GetChannelIgnorePause(pxLines));
    Kelto_Sound_Mixer_System::Shutdown();
}

TEST_F(FrontEndOptionsTest, OptionsInitDrawsItsPagesIntoTheTargetOutsideAGame)
{
    std::vector<Kelto_GUIMenu_Menu_Page*> apxPages;
    for (u32 uPage : Talmor_FrontEnd_Options::OPTIONS_PAGES)
        apxPages.push_back(LoadPageWithID(uPage));
    Type("Frontend.Options.OnInit options-in");
    for (Kelto_GUIMenu_Menu_Page* pxPage : apxPages)
        EXPECT_TRUE(pxPage->IsRenderToTarget()) << std::hex << pxPage->GetID();
    // Opened over a game, the pages draw over it.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    Talmor_Core::Update();
    ASSERT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetState());
    // The level's reset unloaded the pages: the game's menu loads them again.
    apxPages.clear();
    for (u32 uPage : Talmor_FrontEnd_Options::OPTIONS_PAGES)
    {
        apxPages.push_back(LoadPageWithID(uPage));
        // Set to true beforehand, so the false checked below must be the work of OnInit and not a
        // new page's starting value.
        apxPages.back()->SetRenderToTarget(true);
    }
    Type("Frontend.Options.OnInit options-in");
    for (Kelto_GUIMenu_Menu_Page* pxPage : apxPages)
        EXPECT_FALSE(pxPage->IsRenderToTarget()) << std::hex << pxPage->GetID();
    // Out of the game again, which takes the game's systems down.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_QUIT);
    // TearDown exits only the frontend state, so the test has to leave the game itself.
    Talmor_Core::Update();
}

// The pages' transitions move the 3D menu's camera; a page opened without one leaves it (and
// prints nothing).
TEST_F(FrontEndOptionsTest, OptionsInitAndBackHandTheirTransitionToThe3DMenu)
{
    EnterFrontEnd();
    // A transition asked for while no page is current waits as the pending request; otherwise it
    // becomes the current location at once. Either one shows that the name was handed over.
    const auto Requested = [](const std::string& sName) {
        return sName == Talmor_FrontEnd_3DMenuHandler::GetCurrentLocation() ||
               sName == Talmor_FrontEnd_3DMenuHandler::GetPendingRequest();
    };
    EXPECT_EQ(Lines{}, Type("Frontend.Options.OnInit"));
    EXPECT_STREQ("", Talmor_FrontEnd_3DMenuHandler::GetPendingRequest());
    Type("Frontend.Options.OnInit mainmenu-options");
    EXPECT_TRUE(Requested("mainmenu-options"));
    Type("Frontend.Options.OnBack options-mainmenu");
    EXPECT_TRUE(Requested("options-mainmenu"));
}

TEST_F(FrontEndOptionsTest, LayoutRowsAndControlsCopyAndTheirRegistrationRunningAgain)
{
    const struct
    {
        unsigned uRow;
        Lines asLines;
        bool bResult;
    } axRows[] = {{0, {"A"}, true}, {1, {"B"}, true}, {2, {"C"}, true}, {3, {}, false}};
    for (const auto& c : axRows)
    {
        // Starts as the opposite of the expected result, so the check passes only if the command
        // writes it. Row 3 is past the last layout: it prints nothing and fails.
        bool bResult = !c.bResult;
        EXPECT_EQ(c.asLines, Type("Frontend.Options.ControlLayout.ListLayout " + std::to_string(c.uRow), &bResult));
        EXPECT_EQ(c.bResult, bResult) << c.uRow;
    }
    Type("Frontend.Options.Controls.Layout 3");
    EXPECT_EQ("3", Value("Frontend.Options.Controls.Layout"));

    {
        // Registering a second time over the names from SetUp must raise no assert.
        Kelto_TestAssertCapture xAsserts;
        Talmor_FrontEnd_OptionsControls::RegisterConsoleVariables();
        Talmor_FrontEnd_OptionsControls::RegisterConsoleCommands();
        EXPECT_EQ(0u, xAsserts.Count());
    }
    EXPECT_EQ(Lines{"Controls menu init"}, Type("Frontend.Options.Controls.OnInit"));
    // The 3 typed above lived in the copy alone, so OnInit replaces it with the profile's 0.
    EXPECT_EQ("0", Value("Frontend.Options.Controls.Layout"));
    Type("Frontend.Options.Controls.InvertYAxis 1");
    // The typed value has reached only the copy so far; OnDeInit stores it in the profile and
    // marks the change.
    EXPECT_FALSE(g_xPlayerProfile.IsChanged());
    EXPECT_EQ(Lines{"Controls menu shutdown"}, Type("Frontend.Options.Controls.OnDeInit"));
    EXPECT_TRUE(g_xPlayerProfile.GetControlSettings().bInvertLook);
    EXPECT_TRUE(g_xPlayerProfile.IsChanged());
}
} // namespace
