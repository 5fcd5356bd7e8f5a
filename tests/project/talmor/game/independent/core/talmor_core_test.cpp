/*
 * Drives the core's state machine, network set-up, audio stepping, debug keys and console
 * commands, plus the platform hooks, and checks what they leave behind. Most tests follow one
 * path: MoveTo stores a pending state and runs one update, the core calls the installed observer
 * while it leaves and enters states, and the test compares the recorded steps or the state that
 * results. The core and the systems around it are reached through static calls and keep their
 * state from one test to the next, so the fixtures reset them on both sides and each group of
 * recorded calls is cleared before it is measured. Systems are shut down in the reverse of the
 * order they came up wherever one depends on another.
 */
#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_memorymanager_internal.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "tests/kelto/independent/entity/kelto_los_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "project/talmor/game/independent/frontend/talmor_frontend.h"
#include "kelto/independent/input/kelto_input.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "project/talmor/game/independent/rendering/talmor_font_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"
#include "kelto/independent/network/online/kelto_netlinkmanager.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/core/talmor_dedicatedlobby.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// One half of a state change as the observer saw it: an exit or an enter, the state it concerns,
// and the state the core reported at that moment. The last field is what pins the order, since a
// core that switched before entering would report the new state there.
struct Step
{
    bool bEnter;
    Talmor_Core_State eState;
    Talmor_Core_State eCurrentDuring;
    // Lets EXPECT_EQ compare whole vectors of steps, so a missing, extra or swapped step fails as
    // well as a wrong one.
    bool operator==(const Step& r) const
    {
        return bEnter == r.bEnter && eState == r.eState && eCurrentDuring == r.eCurrentDuring;
    }
};
// Filled from a plain function pointer, which can carry no context, hence the global. Each MoveTo
// adds to it, so a test that first walks to a starting state clears it again before the change it
// wants to look at.
std::vector<Step> g_axSteps;

void Record(bool bEnter, Talmor_Core_State eState)
{
    // GetState is asked here, inside the callback, and not after Update returns: by then the new
    // state would be current for both steps.
    g_axSteps.push_back({bEnter, eState, Talmor_Core::GetState()});
}

// Shared by the tests that install RecordMemoryState; both clear it first, because the static
// vector outlives a single test.
std::vector<int>& MemoryStates()
{
    static std::vector<int> s_aiStates;
    return s_aiStates;
}
void RecordMemoryState(int iState)
{
    MemoryStates().push_back(iState);
}

class TalmorCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The core comes back in start-up with nothing requested, which is the state the tests
        // count on when they name no starting state.
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        // The frontend's visits after a game load the menus; a synchronous loader ends them in place.
        Kelto_AsyncLoader::Initialise(true);
        // ResetState leaves the observer installed: the table tests reset the core between cases
        // and still get their steps recorded.
        Talmor_Core::SetStepObserver(&Record);
        // Entering the hosting state brings a link up and may fail hosting: no sleep here.
        Talmor_DedicatedLobby::SetSleepFunction([](u32) {});
        g_axSteps.clear();
    }
    void TearDown() override
    {
        // The link the hosting state brought up started the lobby system: it gives back its
        // transport, which the hosting state's exit leaves to the core's shutdown.
        if (Kelto_Lobby_System::IsInitialised())
            Kelto_Lobby_System::Shutdown();
        // Runs after every test of this fixture, so a test may leave its link up and rely on this
        // call to take it down.
        Kelto_NetLinkManager::Shutdown();
        Talmor_DedicatedLobby::SetSleepFunction(nullptr);
        // Also reached by tests that never started a network, so shutting down must stay harmless
        // when there is nothing to shut down.
        Talmor_Core::ShutdownNetwork();
        // Taken out before the frontend exit and the resets below, so nothing done while tidying
        // up is recorded.
        Talmor_Core::SetStepObserver(nullptr);
        // A test left in the frontend leaves it, so its load, bank and message system go.
        if (Talmor_Core::GetState() == TALMOR_CORESTATE_FRONTEND)
            Talmor_FrontEnd::Exit();
        // Has to follow the frontend check above, which reads the state this call throws away.
        Talmor_Core::ResetState();
        Talmor_FrontEnd::ResetState();
        Kelto_AsyncLoader::ResetQueue();
        Kelto_AsyncLoader::Shutdown();
    }
    // Walks the core from start-up to the given state through the pending request.
    static void MoveTo(Talmor_Core_State eState)
    {
        // The request is merely stored; the Update after it carries it out. One MoveTo is
        // therefore a full frame of the core, with all that a frame does, and not just a switch of
        // state.
        Talmor_Core::SetPendingState(eState);
        Talmor_Core::Update();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so the test clock
    // covers the set-up and the tidying as well as the test body.
    Kelto_TestClock m_xClock;
};

TEST_F(TalmorCoreTest, StateChangeRunsExitThenEnterThenMakesCurrent)
{
    struct Case
    {
        Talmor_Core_State eFrom;
        Talmor_Core_State eTo;
    };
    const Case axCases[] = {
        {TALMOR_CORESTATE_STARTUP, TALMOR_CORESTATE_DEDICATEDLOBBY},
        {TALMOR_CORESTATE_STARTUP, TALMOR_CORESTATE_FRONTEND},
        {TALMOR_CORESTATE_FRONTEND, TALMOR_CORESTATE_DEVFRONTEND},
        {TALMOR_CORESTATE_DEVFRONTEND, TALMOR_CORESTATE_NEXTLEVEL},
        {TALMOR_CORESTATE_DEDICATEDLOBBY, TALMOR_CORESTATE_QUIT},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.eFrom << " -> " << c.eTo);
        Talmor_Core::ResetState();
        // A reset core is already in start-up, so that case needs no walk.
        if (c.eFrom != TALMOR_CORESTATE_STARTUP)
            MoveTo(c.eFrom);
        // Drops the exit and enter that the walk to the starting state recorded.
        g_axSteps.clear();
        MoveTo(c.eTo);
        // Start-up to frontend, for example, must give an exit of start-up with start-up current,
        // then an enter of the frontend with start-up still current. Only after both does GetState
        // return the frontend.
        const std::vector<Step> axExpected = {{false, c.eFrom, c.eFrom}, {true, c.eTo, c.eFrom}};
        EXPECT_EQ(axExpected, g_axSteps);
        EXPECT_EQ(c.eTo, Talmor_Core::GetState());
    }
}

// The memory manager is told the frontends' and the game's states as the core enters them, and
// no other state.
TEST_F(TalmorCoreTest, TheMemoryManagerIsToldTheFrontendsStatesAsTheyAreEntered)
{
    // The callback has to be in place before the first move, because the memory manager is told at
    // entry and not asked later.
    MemoryStates().clear();
    Kelto_MemoryManager::SetStateCallback(&RecordMemoryState);
    MoveTo(TALMOR_CORESTATE_FRONTEND);
    MoveTo(TALMOR_CORESTATE_DEVFRONTEND);
    MoveTo(TALMOR_CORESTATE_NEXTLEVEL);
    MoveTo(TALMOR_CORESTATE_DEDICATEDLOBBY);
    Kelto_MemoryManager::SetStateCallback(nullptr);
    // Four moves give two calls: the frontend reports 3 and the development frontend 2, while the
    // next-level state and the dedicated lobby report nothing. That is why the manager still holds
    // 2 at the end, two states later.
    EXPECT_EQ((std::vector<int>{3, 2}), MemoryStates());
    EXPECT_EQ(2, Kelto_MemoryManager::GetState()) << "the last state told";
}

TEST_F(TalmorCoreTest, LaterRequestOfAFrameWins)
{
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_DEVFRONTEND);
    EXPECT_TRUE(Talmor_Core::Update());
    EXPECT_EQ(TALMOR_CORESTATE_DEVFRONTEND, Talmor_Core::GetState());
    // Two steps mean one change: the first request was overwritten and its state never entered.
    // The size is asserted because the next line indexes the enter step.
    ASSERT_EQ(2u, g_axSteps.size());
    EXPECT_EQ(TALMOR_CORESTATE_DEVFRONTEND, g_axSteps[1].eState);
}

TEST_F(TalmorCoreTest, QuitFrameReturnsFalseAndLeavingQuitIsReported)
{
    // Quit goes through the pending request like other states. The frame that enters it is the one
    // whose Update returns false, and the quit state is already current by then.
    Talmor_Core::RequestQuit();
    EXPECT_FALSE(Talmor_Core::Update());
    EXPECT_EQ(TALMOR_CORESTATE_QUIT, Talmor_Core::GetState());

    Kelto_TestAssertCapture xAsserts;
    // Leaving quit is reported but still carried out, so the test expects both the assert and the
    // new state.
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_FRONTEND);
    Talmor_Core::Update();
    EXPECT_TRUE(xAsserts.Has("unhandled Talmor_Core state"));
    EXPECT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetState());
}

TEST_F(TalmorCoreTest, PendingStartupIsReportedAndMadeCurrent)
{
    // The core must be out of start-up first. While it waits there its pending state is start-up
    // too, so a request for it would be no change at all.
    MoveTo(TALMOR_CORESTATE_FRONTEND);
    Kelto_TestAssertCapture xAsserts;
    MoveTo(TALMOR_CORESTATE_STARTUP);
    EXPECT_TRUE(xAsserts.Has("Invalid pending game state"));
    EXPECT_EQ(TALMOR_CORESTATE_STARTUP, Talmor_Core::GetState());
}

TEST_F(TalmorCoreTest, StartupWaitsForHoldAndPlatform)
{
    Kelto_PC_Steamworks::Initialise();
    // With the platform known to be up, the hold is the one thing left that can keep the core
    // waiting in the loop below.
    ASSERT_TRUE(Kelto_PC_Steamworks::IsInitialised());
    Talmor_Core::SetStartupHold(true);
    for (int i = 0; i < 5; ++i)
        Talmor_Core::Update();
    EXPECT_EQ(TALMOR_CORESTATE_STARTUP, Talmor_Core::GetState());
    EXPECT_EQ(TALMOR_CORESTATE_STARTUP, Talmor_Core::GetPendingState());

    // Leaving takes two frames. The first Update after the release only posts the dedicated lobby
    // as pending, and the second acts on it, since a pending request is handled before start-up's
    // own step.
    Talmor_Core::SetStartupHold(false);
    Talmor_Core::Update();
    EXPECT_EQ(TALMOR_CORESTATE_DEDICATEDLOBBY, Talmor_Core::GetPendingState());
    Talmor_Core::Update();
    EXPECT_EQ(TALMOR_CORESTATE_DEDICATEDLOBBY, Talmor_Core::GetState());
    Kelto_PC_Steamworks::Shutdown();
}

TEST_F(TalmorCoreTest, FrameNumberGuardSkippedInStartupAndNumberAlwaysRecorded)
{
    Kelto_TestAssertCapture xAsserts;
    // In start-up a frame the core did not run goes unremarked.
    Platform_Update();
    // Update advances the frame number itself, so plain Updates stay in step. With n recorded, the
    // extra Platform_Update makes it n+1 and this Update n+2, a difference of 2 that the guard
    // would report in another state.
    Talmor_Core::Update();
    EXPECT_FALSE(xAsserts.Has("s_uFrameNumCheck"));

    // The number was recorded, so the next frame of another state is in step.
    MoveTo(TALMOR_CORESTATE_FRONTEND);
    EXPECT_FALSE(xAsserts.Has("s_uFrameNumCheck"));

    // The same skipped frame as above, now in the frontend, where the difference of 2 is reported.
    Platform_Update();
    Talmor_Core::Update();
    EXPECT_TRUE(xAsserts.Has("Kelto_Timers::GetFrameNumber() - s_uFrameNumCheck == 1"));
}

// With the net link up at full level a frame the core did not run goes unremarked too.
TEST_F(TalmorCoreTest, FrameNumberGuardSkippedAtAFullLink)
{
    MoveTo(TALMOR_CORESTATE_FRONTEND);
    Kelto_NetLinkManager::Initialise();
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    // Gives the link frames to climb to full level. The extra Platform_Update puts these frames
    // out of step as well, so the assert capture is opened only after the loop.
    for (u32 u = 0; u < 3; ++u)
    {
        Platform_Update();
        Talmor_Core::Update();
    }
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    Kelto_TestAssertCapture xAsserts;
    Platform_Update();
    Talmor_Core::Update();
    // Looks for the variable's name alone, which rules out the guard's report; the positive check
    // further down asks for the full expression.
    EXPECT_FALSE(xAsserts.Has("s_uFrameNumCheck"));
    // With the link gone, the very same skipped frame is reported again, which shows that the full
    // link was what silenced the guard.
    Kelto_NetLinkManager::Shutdown();
    Platform_Update();
    Talmor_Core::Update();
    EXPECT_TRUE(xAsserts.Has("Kelto_Timers::GetFrameNumber() - s_uFrameNumCheck == 1"));
}

namespace
{
// The recorders below are lambdas without captures, so that they convert to function pointers;
// they reach their list through this function.
std::vector<std::string>& CoreAudioCalls()
{
    static std::vector<std::string> s_as;
    return s_as;
}
// Each recorder sits in the hook that runs when the manager steps that subsystem, so the list
// shows both which subsystems were stepped and in what order. Rows with null hooks leave no trace
// in it.
const Kelto_Audio_SubsystemOps s_axCoreAudioRecorders[KELTO_AUDIO_NUM_SUBSYSTEMS] = {
    {"AudioSystem", nullptr, []() { CoreAudioCalls().push_back("audio"); }, nullptr, nullptr},
    {"Mixer", nullptr, []() { CoreAudioCalls().push_back("mixer"); }, nullptr, nullptr},
    {"SoundEvents", nullptr, []() { CoreAudioCalls().push_back("events"); }, nullptr, nullptr},
    {"Dialogue", nullptr, []() { CoreAudioCalls().push_back("dialogue"); }, nullptr, nullptr},
    {"Phonons", nullptr, nullptr, nullptr, nullptr},
    {"Background", nullptr, nullptr, nullptr, nullptr},
    {"Music", nullptr, []() { CoreAudioCalls().push_back("music"); }, nullptr, nullptr},
    {"ReverbVolumes", nullptr, nullptr, nullptr, nullptr},
    {"DebugPages", nullptr, nullptr, nullptr, nullptr},
    {"Steamworks", nullptr, nullptr, nullptr, nullptr},
};
} // namespace

// Where the frame sequence's sound step does not run, the core updates the mixer and the sound
// events itself, once a frame; never in start-up or the frontend's waiting state.
TEST_F(TalmorCoreTest, TheCoreUpdatesTheMixerAndTheSoundEventsOutsideStartUpAndTheFrontend)
{
    // The recorders must be set before Initialise, and are removed in the mirrored order at the
    // end of the test, so later tests find the manager without them.
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::SetSubsystems(s_axCoreAudioRecorders);
    Kelto_Audio_Systems_Manager::Initialise();
    // The core's own update steps the audio system, the mixer and the events, in this order.
    // Dialogue and music have recorders too, so their absence here tells this update apart from
    // the frame sequence's sound step.
    const std::vector<std::string> asOwnUpdate = {"audio", "mixer", "events"};
    const struct
    {
        Talmor_Core_State eState;
        std::vector<std::string> asCalls;
    } axCases[] = {
        {TALMOR_CORESTATE_STARTUP, {}},
        {TALMOR_CORESTATE_FRONTEND, {}},
        {TALMOR_CORESTATE_DEVFRONTEND, asOwnUpdate},
        {TALMOR_CORESTATE_DEDICATEDLOBBY, asOwnUpdate},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.eState);
        Talmor_Core::ResetState();
        if (c.eState != TALMOR_CORESTATE_STARTUP)
            MoveTo(c.eState);
        // The walk to the state was itself an Update and may have stepped the audio; just the one
        // frame that follows is measured.
        CoreAudioCalls().clear();
        Talmor_Core::Update();
        // Makes sure the measured frame did not move the core on, or its calls would be credited
        // to the wrong state.
        EXPECT_EQ(c.eState, Talmor_Core::GetState());
        EXPECT_EQ(CoreAudioCalls(), c.asCalls);
    }
    // The dedicated lobby's update began hosting: leaving it ends that, for the tests that host after.
    MoveTo(TALMOR_CORESTATE_QUIT);
    EXPECT_FALSE(xAsserts.Has("Audio updated twice in a single frame"));
    Kelto_Audio_Systems_Manager::Shutdown();
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::SetSubsystems(nullptr);
}

// A dedicated server's game on its way into play: the core steps the mixer and the sound
// events itself until the game plays, then the update sequence's sound step does. Each frame
// gets exactly one of the two, also the one that ends the level's fade-in and enters play, and
// the frames of a restart, which leave play and come back to it.
TEST_F(TalmorCoreTest, EachFrameOfAGameUpdatesTheMixerAndTheSoundEventsOnceAlsoWhenItEntersPlay)
{
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::SetSubsystems(s_axCoreAudioRecorders);
    Kelto_Audio_Systems_Manager::Initialise();
    // Without built sequences there would be no sound step to take over from the core once the
    // game plays.
    Kelto_Core::BuildFrameSequences();
    // The game plays no level, so it has no physics world.
    UpdateSequence.SetEnabled(Kelto_GetHashID("Physics Update"), false);
    // A server with no external network and no local players: the same combination that the
    // parameter test below expects to give room for no player and for one machine.
    Talmor_Settings::SetIsServer(true);
    Talmor_Core::SetExternalNetwork(false);
    Talmor_Core::SetNumLocalPlayers(0);
    Kelto_TestAssertCapture xAsserts;

    // One row per Update. Both states are kept because the frame of interest is the one that
    // starts in one state and ends in another.
    struct FrameAudio
    {
        Talmor_GameState eBefore;
        Talmor_GameState eAfter;
        std::vector<std::string> asCalls;
    };
    std::vector<FrameAudio> axFrames;
    // Frames of 0.1 s until the game has played uPlayingFrames frames in a row.
    const auto PlayFrames = [&](u32 uPlayingFrames) {
        // Counts playing frames in a row: any frame that ends outside play sets it back to 0. With
        // PlayFrames(3), the states starting, playing, playing, playing stop the loop after the
        // fourth frame.
        u32 uPlayed = 0;
        // The bound of 100 frames keeps a game that never reaches play from hanging the test; the
        // ASSERT after each call then fails instead.
        for (u32 u = 0; u < 100 && uPlayed < uPlayingFrames; ++u)
        {
            const Talmor_GameState eBefore = Talmor_Game::GetState();
            CoreAudioCalls().clear();
            m_xClock.AdvanceMs(100.0);
            Talmor_Core::Update();
            axFrames.push_back({eBefore, Talmor_Game::GetState(), CoreAudioCalls()});
            uPlayed = Talmor_Game::GetState() == TALMOR_GAMESTATE_PLAYING ? uPlayed + 1 : 0;
        }
    };
    MemoryStates().clear();
    Kelto_MemoryManager::SetStateCallback(&RecordMemoryState);
    Talmor_Core::SetPendingState(TALMOR_CORESTATE_INGAME);
    PlayFrames(3);
    ASSERT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetState());
    ASSERT_EQ(TALMOR_GAMESTATE_PLAYING, Talmor_Game::GetState());
    // The restart is only requested here and happens inside the following frames. Should three
    // playing frames pass before it took hold, the loop would stop early, and the bRestarted check
    // below would catch it.
    Talmor_Game::RequestRestart(false);
    PlayFrames(3);
    ASSERT_EQ(TALMOR_GAMESTATE_PLAYING, Talmor_Game::GetState());
    Kelto_MemoryManager::SetStateCallback(nullptr);
    // The game reports 0 as it is entered. A restart stays within the in-game state of the core,
    // so no second entry follows.
    EXPECT_EQ(std::vector<int>{0}, MemoryStates()) << "the memory manager hears of the game once, not of its restart";
    EXPECT_EQ(0, Kelto_MemoryManager::GetState());

    u32 uPlayEntries = 0;
    bool bRestarted = false;
    for (size_t i = 0; i < axFrames.size(); ++i)
    {
        const FrameAudio& x = axFrames[i];
        SCOPED_TRACE(testing::Message() << "frame " << i << ": " << Talmor_Game::GetStateName(x.eBefore) << " -> "
                                        << Talmor_Game::GetStateName(x.eAfter));
        // Exactly one is asked for: 0 would be a frame that neither side stepped, 2 a frame that
        // both the core and the sequence stepped.
        EXPECT_EQ(1, std::count(x.asCalls.begin(), x.asCalls.end(), "mixer"));
        EXPECT_EQ(1, std::count(x.asCalls.begin(), x.asCalls.end(), "events"));
        bRestarted = bRestarted || x.eAfter == TALMOR_GAMESTATE_RESTARTING;
        // The hand-over frame: it begins before play and ends in it, so it is the one where both
        // updates, or neither, could run.
        if (x.eBefore == TALMOR_GAMESTATE_STARTINGPLAYING && x.eAfter == TALMOR_GAMESTATE_PLAYING)
        {
            ++uPlayEntries;
            // The frame already plays: its update is the sequence's, which steps the dialogue too.
            EXPECT_EQ(1, std::count(x.asCalls.begin(), x.asCalls.end(), "dialogue"));
        }
    }
    EXPECT_EQ(2u, uPlayEntries) << "the game entered play at its start and after the restart";
    EXPECT_TRUE(bRestarted);
    EXPECT_FALSE(xAsserts.Has("Audio updated twice in a single frame"));

    // Leaving the game is one more Update, so it comes before the sequences are cleared and the
    // audio manager is shut down.
    MoveTo(TALMOR_CORESTATE_QUIT);
    Kelto_Core::ClearFrameSequences();
    Kelto_Audio_Systems_Manager::Shutdown();
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::SetSubsystems(nullptr);
}

// An accepted invitation is acted on only with the full link up and the core in a place
// that can leave for a lobby: the development frontend, not a game or the dedicated lobby.
TEST_F(TalmorCoreTest, InvitationsAreProcessedFromTheDevelopmentFrontendWithAFullLink)
{
    MoveTo(TALMOR_CORESTATE_DEVFRONTEND);
    EXPECT_FALSE(Kelto_NetLinkManager::IsProcessingInvitation()) << "no link";
    Kelto_NetLinkManager::Initialise();
    ASSERT_TRUE(Kelto_NetLinkManager::Connect(KELTO_NETLINK_DIRECT));
    // Steps the link manager directly, up to three times, and not the core. The answer thus
    // changes from no to yes through the link alone, as the core has not moved since it entered
    // the development frontend.
    for (u32 u = 0; u < 3 && !Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL); ++u)
        Kelto_NetLinkManager::Update();
    ASSERT_TRUE(Kelto_NetLinkManager::IsConnected(KELTO_NETLINK_FULL));
    EXPECT_TRUE(Kelto_NetLinkManager::IsProcessingInvitation());
    // The link is still at full level here, so the refusal that follows comes from the core's
    // state.
    MoveTo(TALMOR_CORESTATE_NEXTLEVEL);
    EXPECT_FALSE(Kelto_NetLinkManager::IsProcessingInvitation());
}

// A second initialisation reports and shuts the first network down before starting again;
// the replication's level-of-detail switches are on for the new network.
TEST_F(TalmorCoreTest, SecondNetworkInitialisationShutsTheFirstDown)
{
    Talmor_Core::SetExternalNetwork(false);
    Talmor_Core::SetNumLocalPlayers(1);
    Talmor_Core::InitialiseNetwork();
    ASSERT_TRUE(Kelto_Network::IsNetworkInitialised());
    EXPECT_TRUE(Kelto_NetMsg_System::IsUsingLODUpdates());
    // Opened after the first initialisation, so the report found below belongs to the second.
    Kelto_TestAssertCapture xAsserts;
    Talmor_Core::InitialiseNetwork();
    EXPECT_TRUE(xAsserts.Has("Network already initialised"));
    EXPECT_TRUE(Kelto_Network::IsNetworkInitialised());
    // One shutdown is enough after two initialisations: the calls are not counted.
    Talmor_Core::ShutdownNetwork();
    EXPECT_FALSE(Kelto_Network::IsNetworkInitialised());
}

// A player may confirm its loadout as soon as it has joined, before the level has loaded:
// the server's player infos take it from the network's start.
TEST_F(TalmorCoreTest, AServerNetworkTakesPlayerInfosFromItsStart)
{
    Talmor_Settings::SetIsServer(true);
    Talmor_Core::SetExternalNetwork(false);
    Talmor_Core::SetNumLocalPlayers(1);
    // Clears whatever infos were set before, so a non-null pointer afterwards must come from
    // InitialiseNetwork.
    Talmor_Server::SetPlayerInfos(nullptr);
    Talmor_Core::InitialiseNetwork();
    ASSERT_TRUE(Kelto_Network::IsServer());
    EXPECT_NE(Talmor_Server::GetPlayerInfos(), nullptr);
    Talmor_Core::ShutdownNetwork();
    // The server flag belongs to the settings, which the fixture's tear-down does not reset by a
    // call of its own.
    Talmor_Settings::SetIsServer(false);
}

TEST_F(TalmorCoreTest, NetworkParametersFollowTheExternalFlag)
{
    struct Case
    {
        bool bExternal;
        u32 uLocal;
        u32 uMaxPlayers;
        u32 uMaxMachines;
    };
    // An external network with one local player makes room for a second player and a second
    // machine. An internal one holds just its local players, 1 or 0, and its machine count stays
    // at 1 even with no local player.
    const Case axCases[] = {{true, 1, 2, 2}, {false, 1, 1, 1}, {false, 0, 0, 1}};
    for (const Case& c : axCases)
    {
        Talmor_Core::SetExternalNetwork(c.bExternal);
        Talmor_Core::SetNumLocalPlayers(c.uLocal);
        // A fresh structure for each case, so no value can carry over from the one before.
        Kelto_Network_InitParams xParams;
        Talmor_Core::BuildNetworkParams(xParams);
        EXPECT_EQ(c.bExternal, xParams.bExternalNetwork);
        EXPECT_EQ(c.uLocal, xParams.uNumberOfLocalPlayers);
        EXPECT_EQ(c.uMaxPlayers, xParams.uMaxNumberOfPlayers) << c.bExternal << c.uLocal;
        EXPECT_EQ(c.uMaxMachines, xParams.uMaxNumberOfMachines) << c.bExternal << c.uLocal;
    }
}

TEST_F(TalmorCoreTest, FrontendEntryClearsExternalAndSetsServer)
{
    // Set against the expected result, so the cleared flag must come from entering the frontend.
    Talmor_Core::SetExternalNetwork(true);
    MoveTo(TALMOR_CORESTATE_FRONTEND);
    EXPECT_FALSE(Talmor_Core::IsExternalNetwork());
    EXPECT_TRUE(Talmor_Settings::IsServer());
    EXPECT_TRUE(Talmor_Core::IsFrontendMode());
    Talmor_Core::QuitToFrontend();
    EXPECT_EQ(TALMOR_CORESTATE_FRONTEND, Talmor_Core::GetPendingState());
    MoveTo(TALMOR_CORESTATE_DEVFRONTEND);
    // Quitting returns to the frontend the core is in: from the development frontend the request
    // is for that one and not for the ordinary frontend tested above.
    Talmor_Core::QuitToFrontend();
    EXPECT_EQ(TALMOR_CORESTATE_DEVFRONTEND, Talmor_Core::GetPendingState());
}

// Commands need a running console, so this fixture builds on the console's own. The base is set up
// before the core registers its commands and torn down after the core is reset. The step observer
// and the synchronous loader of the other fixture are not installed here.
class TalmorCoreCommandTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Talmor_Core::ResetState();
        Talmor_Core::RegisterCommands();
    }
    void TearDown() override
    {
        Talmor_Core::ResetState();
        ConsoleTest::TearDown();
    }
    Kelto_TestClock m_xClock;
};

TEST_F(TalmorCoreCommandTest, StartGameOnlyFromTheFrontendWithAName)
{
    struct Case
    {
        Talmor_Core_State eState;
        const Kelto_UnicodeChar* wszLine;
        bool bStarts;
    };
    const Case axCases[] = {
        {TALMOR_CORESTATE_FRONTEND, u"Core.StartGame Dam", true},
        {TALMOR_CORESTATE_FRONTEND, u"Core.StartGame", false},
        {TALMOR_CORESTATE_DEVFRONTEND, u"Core.StartGame Dam", false},
        {TALMOR_CORESTATE_STARTUP, u"Core.StartGame Dam", false},
    };
    for (const Case& c : axCases)
    {
        Talmor_Core::ResetState();
        if (c.eState != TALMOR_CORESTATE_STARTUP)
        {
            Talmor_Core::SetPendingState(c.eState);
            Talmor_Core::Update();
        }
        // Entering the frontend turns the server flag on, so it is turned off again here. If it is
        // on afterwards, the command did it.
        Talmor_Settings::SetIsServer(false);
        Kelto_CommandConsole::ExecuteLineAllAccess(c.wszLine, nullptr, nullptr);
        const std::string sLevel = Talmor_Settings::GetLevel();
        if (c.bStarts)
        {
            // The command takes the bare level name and builds the path: Dam becomes Envs/Dam.pc.
            EXPECT_EQ("Envs/Dam.pc", sLevel);
            EXPECT_TRUE(Talmor_Settings::IsServer());
            EXPECT_EQ(TALMOR_CORESTATE_INGAME, Talmor_Core::GetPendingState());
        }
        else
        {
            EXPECT_EQ("", sLevel) << c.eState;
            EXPECT_FALSE(Talmor_Settings::IsServer()) << c.eState;
            // A refused command requests nothing, so the pending state is still the one the core
            // is in.
            EXPECT_EQ(c.eState, Talmor_Core::GetPendingState());
        }
    }
}

TEST_F(TalmorCoreCommandTest, CoreDebugItemsAndTheDebugAnimationCommand)
{
    Talmor_Core::RegisterDebugItems();
    for (const Kelto_UnicodeChar* wszName :
         {u"Unclassified.Infiltrate", u"Animation.RenderSectionBBs", u"Animation.BodyPartToRenderBBFor",
          u"Animation.RenderDetailedLOSMesh", u"Talmor.Actor.ExistingRagdollImpulseModifier",
          u"Talmor.Actor.RagdollImpulseToAllFraction"})
        EXPECT_NE(Kelto_CommandConsole::FindVar(wszName), nullptr);
    // Without a local player there is no actor to follow.
    Kelto_Animation_System::SetDebugInfoGuid(5000);
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Animation.SetDebugGuidToLocalPlayerGuid", nullptr, nullptr);
    EXPECT_EQ(Kelto_Animation_System::GetDebugInfoGuid(), 999u);
}

TEST(TalmorCoreHDR, DefaultsWithoutBlueprintAndOverridesFromIt)
{
    Kelto_Blueprint_System::Reset();
    Talmor_Core::ReadHDRSettings();
    // A reference to the core's own settings: the second ReadHDRSettings further down shows
    // through it without being fetched again.
    const Kelto_HDR_Settings& x = Talmor_Core::GetHDRSettings();
    const f32 afDefaultFloats[] = {-0.9f, -0.9f, 0.9f, 0.9f, 0.18f, 0.5f, 0.2f, 10.0f, 3.0f, 0.0f, 0.18f,
                                   2.5f, 0.1f, 0.6f, 0.85f};
    // Lines up index by index with the defaults above: 4 metering values, 7 from afValue5To11, 3
    // from afValue14To16 and the single last one make 15. Index 11, for example, is
    // afValue14To16[0] with 2.5.
    const f32 afRead[] = {x.afMeteringRect[0], x.afMeteringRect[1], x.afMeteringRect[2], x.afMeteringRect[3],
                          x.afValue5To11[0],   x.afValue5To11[1],   x.afValue5To11[2],   x.afValue5To11[3],
                          x.afValue5To11[4],   x.afValue5To11[5],   x.afValue5To11[6],   x.afValue14To16[0],
                          x.afValue14To16[1],  x.afValue14To16[2],  x.fValue18};
    for (u32 u = 0; u < 15; ++u)
        EXPECT_FLOAT_EQ(afDefaultFloats[u], afRead[u]) << u;
    EXPECT_TRUE(x.bValue12);
    EXPECT_TRUE(x.bValue13);
    EXPECT_EQ(6, x.iValue17);

    // A blueprint holding some of the parameters: the others keep their defaults.
    auto Float = [](u32 uHash, f32 f) {
        // A blueprint parameter carries its value as a 32-bit word, so the float's bits are copied
        // unchanged. memcpy does this without breaking the aliasing rules, and a cast to u32 would
        // convert the value instead.
        u32 uWord;
        std::memcpy(&uWord, &f, 4);
        return TestParam{uHash, 0, 1, uWord, ""};
    };
    // Five parameters are given: -0.5 for the first metering value, 0.25 for afValue5To11[0], 0
    // for bValue12, 9 for iValue17 and 0.5 for fValue18. The checks below mix these with
    // neighbours that are left out, to show that reading is per parameter.
    const TestBlueprint xHDR{0x8A2C618Bu, 0x8A2C618Bu, 0, {Float(0xA4C6296Cu, -0.5f), Float(0x5C17B09Bu, 0.25f),
                                                  TestParam{0x875EF34Eu, 0, 2, 0, ""},
                                                  TestParam{0xF9FF1C69u, 0, 0, 9, ""}, Float(0xFC63809Du, 0.5f)}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{0xE3810363u, {xHDR}}}), false), 0u);
    Talmor_Core::ReadHDRSettings();
    EXPECT_FLOAT_EQ(-0.5f, x.afMeteringRect[0]);
    EXPECT_FLOAT_EQ(-0.9f, x.afMeteringRect[1]);
    EXPECT_FLOAT_EQ(0.25f, x.afValue5To11[0]);
    // This 0.5 is the default of a parameter the blueprint does not hold; the 0.5 of fValue18
    // below replaces its default of 0.85.
    EXPECT_FLOAT_EQ(0.5f, x.afValue5To11[1]);
    EXPECT_FALSE(x.bValue12);
    EXPECT_TRUE(x.bValue13);
    EXPECT_EQ(9, x.iValue17);
    EXPECT_FLOAT_EQ(0.5f, x.fValue18);
    // Unloads the test blueprint so that later tests do not read it.
    Kelto_Blueprint_System::Reset();
}

std::vector<u16> g_auTyped;
// Answers by membership alone, so the order of g_auTyped has no influence and the choice between
// two typed keys is left to the core.
bool WasTyped(u16 uKey)
{
    for (u16 u : g_auTyped)
        if (u == uKey)
            return true;
    return false;
}

TEST_F(TalmorCoreTest, DebugKeysFirstTypedKeyOfTheTableActs)
{
    // The server's own query: nothing is typed through the platform, so no key acts.
    EXPECT_EQ(0u, Talmor_Core::UpdateDebugKeys([](u16 uKey) { return Kelto_Input::IsCharacterPressed(uKey, 0, 0); }));

    struct Case
    {
        std::vector<u16> auTyped;
        u32 uActed;
        bool bFly;
        bool bFixed;
    };
    // Where two keys are typed, 0xE01C wins over 0xE01D although it is listed second, so the
    // core's order decides. Nothing is reset between cases: 0xE01C twice in a row keeps the fly
    // camera on, so it sets and does not toggle; 0xE01D swaps fly for fixed, and 0xE01B then ends
    // the fixed camera. 0xE020 and an ordinary letter act on nothing and give 0.
    const Case axCases[] = {
        {{0xE01C}, 0xE01C, true, false},
        {{0xE01D, 0xE01C}, 0xE01C, true, false},
        {{0xE01D}, 0xE01D, false, true},
        {{0xE01B, 0xE01D}, 0xE01B, false, false},
        {{0xE022, 0xE020}, 0xE022, false, false},
        {{0xE020, 'a'}, 0, false, false},
    };
    for (const Case& c : axCases)
    {
        g_auTyped = c.auTyped;
        EXPECT_EQ(c.uActed, Talmor_Core::UpdateDebugKeys(&WasTyped)) << c.uActed;
        EXPECT_EQ(c.bFly, Talmor_Core::IsFlyCamera()) << c.uActed;
        EXPECT_EQ(c.bFixed, Talmor_Core::IsFixedCamera()) << c.uActed;
    }
}

// The player key needs the local player's actor: it shows that actor's animation information
// briefly, then in full, then not at all, and takes it from another entity that had it.
TEST_F(TalmorCoreTest, PlayerAnimationKeyCyclesTheLocalActorsAnimationInformation)
{
    const u32 uNone = Kelto_Animation_DebugVariables::NO_ENTITY;
    const u32 uActor = 31250;
    g_auTyped = {0xE021};
    Kelto_Animation_System::SetDebugInfoGuid(uNone);
    // Full information is on at the start, so the brief first step has to switch it off.
    Kelto_Animation_System::SetFullDebugInfo(true);
    // The key counts as acted on even when there is no player to show, so the return value alone
    // does not prove an effect.
    EXPECT_EQ(0xE021u, Talmor_Core::UpdateDebugKeys(&WasTyped));
    EXPECT_EQ(uNone, Kelto_Animation_System::GetDebugVariables().uDebugInfoGuid) << "no local player";

    // The lists may already be up from elsewhere; the test shuts down at its end only what it
    // started itself.
    const bool bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
    if (bOwnLists)
        Kelto_ClassifiedList_System::Initialise();
    // Must come before the constructor, as the actor created next takes this guid, and the player
    // finds the actor by it later.
    Kelto_Entity_System::SetPendingCreationGuid(uActor);
    auto* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Talmor_Player xPlayer;
    Talmor_Game_Core::SetPlayer(&xPlayer);
    EXPECT_EQ(0xE021u, Talmor_Core::UpdateDebugKeys(&WasTyped));
    EXPECT_EQ(uNone, Kelto_Animation_System::GetDebugVariables().uDebugInfoGuid) << "a player without its actor";

    xPlayer.SetActorGuid(uActor);
    // Another entity holds the information now, so the first press has to take it over.
    Kelto_Animation_System::SetDebugInfoGuid(31299);
    const struct
    {
        // From 31299 with full on, the presses give the actor in brief, the actor in full, nobody,
        // and the actor in brief again. Switching off clears the guid but leaves the full flag on,
        // which is why the third row still says true.
        u32 uGuid;
        bool bFull;
    } axSteps[] = {{uActor, false}, {uActor, true}, {uNone, true}, {uActor, false}};
    for (const auto& x : axSteps)
    {
        Talmor_Core::UpdateDebugKeys(&WasTyped);
        EXPECT_EQ(x.uGuid, Kelto_Animation_System::GetDebugVariables().uDebugInfoGuid);
        EXPECT_EQ(x.bFull, Kelto_Animation_System::GetFullDebugInfo());
    }

    // The player is a local of this test, so the game core must let go of it before it leaves
    // scope.
    Talmor_Game_Core::SetPlayer(nullptr);
    // The actor is shut down and deleted while the classified lists are still up; the lists follow
    // after it.
    pxActor->PreDestructionShutdown();
    delete pxActor;
    if (bOwnLists)
        Kelto_ClassifiedList_System::Shutdown();
    Kelto_Animation_System::SetDebugInfoGuid(uNone);
    Kelto_Animation_System::SetFullDebugInfo(true);
}

// The camera key gives the animation debug information to the entity the current camera looks
// at, takes it away when that entity is looked at again, and gives it to nobody when nothing is in
// view, whichever entity had it.
class TalmorCoreCameraKeyTest : public kelto_los_test::LOSFixture
{
};

TEST_F(TalmorCoreCameraKeyTest, AnimationKeyNamesTheEntityInViewAndSwitchesOffOnASecondLook)
{
    const u32 uNone = Kelto_Animation_DebugVariables::NO_ENTITY;
    Kelto_Matrix_3x3 xAlongZ;
    // With the identity orientation the camera at the origin looks along z, where the box at (0,
    // 0, 5) lies straight ahead.
    xAlongZ.SetIdentity();
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
    Kelto_Camera::SetOrientation(xAlongZ, true);
    auto* pxBox = new kelto_los_test::BoxRenderable(21301, kelto_los_test::BoxAround(0.0f, 0.0f, 5.0f));
    const struct
    {
        u32 uBefore;
        bool bInView;
        // Looking at the box gives it the information, unless it already had it: 21301 looked at
        // again ends with nobody. A foreign holder, 4321, is replaced by the box, or by nobody
        // when the box is hidden.
        u32 uAfter;
    } axCases[] = {{uNone, true, 21301}, {21301, true, uNone}, {4321, true, 21301}, {4321, false, uNone}, {uNone, false, uNone}};
    g_auTyped = {0xE022};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uBefore << (c.bInView ? " in view" : " nothing in view"));
        pxBox->SetHidden(!c.bInView);
        // The look-up goes through the BVH, so it is updated after the box is hidden or shown and
        // before the key acts.
        UpdateBVH();
        Kelto_Animation_System::SetDebugInfoGuid(c.uBefore);
        EXPECT_EQ(0xE022u, Talmor_Core::UpdateDebugKeys(&WasTyped));
        EXPECT_EQ(Kelto_Animation_System::GetDebugVariables().uDebugInfoGuid, c.uAfter);
    }
    Kelto_Animation_System::SetDebugInfoGuid(uNone);
    pxBox->PreDestructionShutdown();
    delete pxBox;
}

// The physics key walks physics render, entity render, both off; the physics step is the
// operator's "Physics.Render", so a switch made at the console is where the key goes on from.
TEST_F(TalmorCoreTest, PhysicsKeyCyclesThePhysicsSwitchThenEntityRenderThenOff)
{
    // The factory has to be set before the console starts, and the console runs before the physics
    // system whose switch it holds. The end of the test takes them down the other way round.
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Kelto_Physics_System::Initialise();
    Kelto_Entity_System::SetDebugRenderEnabled(false);
    g_auTyped = {0xE01E};
    // Four presses for a cycle of three, so the last row shows it wrapping round to physics
    // render.
    const struct
    {
        bool bPhysics;
        bool bEntity;
    } axAfter[] = {{true, false}, {false, true}, {false, false}, {true, false}};
    for (u32 u = 0; u < 4; ++u)
    {
        EXPECT_EQ(0xE01Eu, Talmor_Core::UpdateDebugKeys(&WasTyped)) << u;
        EXPECT_EQ(axAfter[u].bPhysics, Kelto_Physics_System::IsRenderEnabled()) << u;
        EXPECT_EQ(axAfter[u].bEntity, Kelto_Entity_System::IsDebugRenderEnabled()) << u;
    }
    // After the fourth press physics render is on and entity render off. Turning physics off here
    // leaves both off, and the next press must start the cycle again with physics. A key that
    // counted its own presses would go on to entity render instead.
    Kelto_CommandConsole::SetVar_Bool("Physics.Render", false);
    Talmor_Core::UpdateDebugKeys(&WasTyped);
    EXPECT_TRUE(Kelto_Physics_System::IsRenderEnabled()) << "switched off at the console, the key starts again";
    Kelto_CommandConsole::SetVar_Bool("Physics.Render", false);
    Kelto_Entity_System::SetDebugRenderEnabled(false);
    Kelto_Physics_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

TEST(TalmorPlatformHooks, BotCommandLineIsAnEmptyTerminatedText)
{
    char acBuffer[256];
    // Filled with text on purpose: the empty string read below is possible only if the hook writes
    // the terminator itself.
    std::memset(acBuffer, 'x', sizeof(acBuffer));
    Project_BuildBotCommandLine(acBuffer, sizeof(acBuffer), 3, true);
    EXPECT_EQ(std::string(), std::string(acBuffer));
}

TEST(TalmorPlatformHooks, LocaleTable)
{
    struct Case
    {
        const char* szLocale;
        u32 uSubLanguage;
    };
    // A suffix such as .UTF-8 after a known locale is accepted, but further letters are not:
    // en_USA gives 0 although it begins with en_US. Locales other than the English ones listed
    // give 0 as well.
    const Case axCases[] = {{"en_US", 1},        {"en_US.UTF-8", 1}, {"en_GB.UTF-8", 2}, {"en_CA", 4},
                            {"de_DE.UTF-8", 0}, {"en_USA", 0},      {"C", 0},           {"", 0}};
    for (const Case& c : axCases)
        EXPECT_EQ(c.uSubLanguage, Talmor_LocaleEnglishSubLanguage(c.szLocale)) << c.szLocale;
}

TEST(TalmorPlatformHooks, LegalNoticesFollowLocaleVariablesInOrder)
{
    struct Case
    {
        const char* szAll;
        const char* szMessages;
        const char* szLang;
        bool bShow;
    };
    // The first variable that is set decides. In the fourth case LC_MESSAGES with en_CA beats a
    // German LANG, and in the last LC_ALL with de_DE beats two American values. British English
    // does not show the notices, so being English is not enough.
    const Case axCases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true}, {nullptr, nullptr, "de_DE.UTF-8", false},
        {nullptr, nullptr, "en_GB.UTF-8", false}, {nullptr, "en_CA.UTF-8", "de_DE", true},
        {"de_DE", "en_US", "en_US", false},
    };
    for (const Case& c : axCases)
    {
        const char* const NAMES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* const VALUES[] = {c.szAll, c.szMessages, c.szLang};
        // A null entry removes the variable instead of setting it empty, so a value from the case
        // before or from the machine running the test cannot decide.
        for (int i = 0; i < 3; ++i)
            VALUES[i] ? setenv(NAMES[i], VALUES[i], 1) : unsetenv(NAMES[i]);
        // Starts as the opposite of the expected answer, so the check passes only if the hook
        // writes it.
        bool bShow = !c.bShow;
        EXPECT_EQ(0u, Project_DetectUserLanguage(&bShow));
        EXPECT_EQ(c.bShow, bShow) << c.szAll << " " << c.szMessages << " " << c.szLang;
    }
    // The environment belongs to the whole process, so the last case's values are taken out for
    // the tests that follow.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}

TEST(TalmorPlatformHooks, ProfileSaveFailsAndControlsDefaults)
{
    Kelto_TestAssertCapture xAsserts;
    // Begins with an operation in progress, so the failed result and the end of the operation must
    // both come from the save call.
    Project_SetProfileStorageResult(TALMOR_LOADSAVE_IN_PROGRESS);
    EXPECT_TRUE(Project_IsProfileOperationInProgress());
    Project_ProfileStorageSave(nullptr);
    EXPECT_TRUE(xAsserts.Has("profile save failed"));
    EXPECT_EQ(TALMOR_LOADSAVE_FAILED, Project_GetProfileStorageResult());
    EXPECT_FALSE(Project_IsProfileOperationInProgress());
    EXPECT_FLOAT_EQ(0.5f, Project_GetControlsDefault1());
    EXPECT_FLOAT_EQ(0.5f, Project_GetControlsDefault2());
}

TEST(TalmorCoreLanguage, FallsBackWithoutMenuFile)
{
    EXPECT_EQ(6u, Talmor_Core::ChooseLanguage(0));
}
} // namespace

namespace
{
std::vector<std::string> g_asCoreFontLoads;
// Notes the path and reports success without opening a file, so the test needs no font data on
// disk.
bool LoadCoreFontFile(const char* szPath, s32)
{
    g_asCoreFontLoads.push_back(szPath);
    return true;
}
} // namespace

// A machine with a local player gets the in-game pages' items (the loading screen, the map, the
// scope, the binoculars and the HUD's menu) and loads the game's font and button files.
TEST_F(TalmorCoreCommandTest, AMachineWithALocalPlayerRegistersTheInGameItemsAndLoadsTheGameFonts)
{
    // Commands and variables are mixed here, so the checks below accept a name found as either.
    const char16_t* const awszItems[] = {u"Frontend.LoadingScreen.OnInit", u"HUD.Scope.OnInit",
                                         u"HUD.Binoculars.OnInit", u"Frontend.InGame.IsLastMission"};
    // None may exist beforehand, or finding them afterwards would say nothing about
    // InitialiseLocalPlayerMachine.
    for (const char16_t* wszItem : awszItems)
        ASSERT_FALSE(Kelto_CommandConsole::CmdExists(wszItem) || Kelto_CommandConsole::VarExists(wszItem));
    g_asCoreFontLoads.clear();
    Talmor_Font_System::SetFileLoader(&LoadCoreFontFile);
    Talmor_Core::InitialiseLocalPlayerMachine();
    // The loader is needed only during the call above and is removed at once, before an ASSERT
    // below could end the test early and leave it installed.
    Talmor_Font_System::SetFileLoader(nullptr);
    for (const char16_t* wszItem : awszItems)
        EXPECT_TRUE(Kelto_CommandConsole::CmdExists(wszItem) || Kelto_CommandConsole::VarExists(wszItem))
            << Kelto_ToUTF8(wszItem);
    // Asserted, since the next line reads the first path.
    ASSERT_FALSE(g_asCoreFontLoads.empty());
    EXPECT_NE(std::string::npos, g_asCoreFontLoads[0].find("font")) << g_asCoreFontLoads[0];
}
