/*
 * Drives the command parsing, the blocking playback loop and the network message handler of
 * Kelto_FMV against a scripted movie player, window and skip key. The doubles are plain functions
 * reached through two hook tables, so they share their state through g_pxMovie, which the fixture
 * points at its own MovieDouble for the length of a test. A movie goes from the open hook through
 * the state changes in MovieUpdate to the destroy hook, and the tests compare the recorded calls
 * and counters. Tests that do not call UseDoubles play with neither table installed. The hooks and
 * the player storage outlive a test, so TearDown clears them.
 */
#include "kelto/independent/fmv/kelto_fmv.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelto/independent/fmv/kelto_videototexture.h"
#include "kelto/independent/fmv/kelto_videototexture_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace
{
// A platform movie player that opens at once and plays for a number of frames, and a movie
// loop whose window and skip key the test drives.
struct MovieDouble
{
    // Number of updates in STATE_PLAYING that make up the movie: with 3, the third such update
    // moves the player to STATE_FINISHED.
    s32 iFramesToPlay = 3;
    s32 iFramesPlayed = 0;
    bool bPump = true;
    // First frame at which the skip key reads as pressed; a negative value means it is never
    // pressed.
    s32 iSkipFromFrame = -1;
    // How many more times MovieInputHeld answers yes; each query uses one up.
    s32 iHeldFrames = 0;
    s32 iFrame = 0;
    s32 iStarts = 0, iEnds = 0;
    bool bMusicPausedAtStart = false, bMusicPausedAtEnd = false;
    // Open, play and destroy calls in the order they arrive. The other player hooks leave no
    // entry, so an exact comparison of this list checks just those three.
    std::vector<std::string> asCalls;
};
// Points into the running fixture and owns nothing. The doubles use it without a check, so it has
// to be set for as long as either hook table is installed.
MovieDouble* g_pxMovie = nullptr;

bool MovieCreate(Kelto_VideoToTexture* p)
{
    // Moving the state on at creation lets a test call Open on a new player straight away.
    p->SetState(Kelto_VideoToTexture::STATE_READY_TO_OPEN);
    return true;
}
void MovieDestroy(Kelto_VideoToTexture*) { g_pxMovie->asCalls.push_back("destroy"); }
bool MovieOpen(Kelto_VideoToTexture* p, const char* szName, const void*, u32, s32 iTarget, s32)
{
    // The render option and the flags are read back from the player, so the entry shows what had
    // been set on it by the time of the open. A null name means the movie comes from memory, and
    // it must not reach the std::string constructor.
    g_pxMovie->asCalls.push_back(std::string("open ") + (szName ? szName : "(data)") + " target " +
                                 std::to_string(iTarget) + " option " + std::to_string(p->GetRenderOption()) +
                                 " flags " + std::to_string(p->GetOptionFlags()));
    p->SetFileName(szName);
    p->SetState(Kelto_VideoToTexture::STATE_OPENING);
    return true;
}
bool MoviePlay(Kelto_VideoToTexture* p)
{
    g_pxMovie->asCalls.push_back("play");
    p->SetState(Kelto_VideoToTexture::STATE_PLAYING);
    return true;
}
bool MoviePause(Kelto_VideoToTexture*) { return true; }
bool MovieSeek(Kelto_VideoToTexture*, f32) { return true; }
bool MovieSetRate(Kelto_VideoToTexture*, f32) { return true; }
void MovieUpdate(Kelto_VideoToTexture* p)
{
    // Opening takes one update of its own: the video information is stored first, then the state
    // says it is there. Because of the else, the update that opens the movie is not counted as a
    // played frame, and the short-circuit keeps the counter still in every state but
    // STATE_PLAYING.
    if (p->GetState() == Kelto_VideoToTexture::STATE_OPENING)
    {
        p->SetVideoInfo({640, 480, 1.0f});
        p->SetState(Kelto_VideoToTexture::STATE_OPENED);
    }
    else if (p->GetState() == Kelto_VideoToTexture::STATE_PLAYING && ++g_pxMovie->iFramesPlayed >= g_pxMovie->iFramesToPlay)
        p->SetState(Kelto_VideoToTexture::STATE_FINISHED);
}
void MovieRender(Kelto_VideoToTexture*) {}
void MovieDeleteLater(Kelto_VideoToTexture*) {}
f32 MovieTime(Kelto_VideoToTexture*) { return 1.0f; }
void MovieStarted(Kelto_VideoToTexture*) {}
void MovieDecode(Kelto_VideoToTexture*) {}
f32 MovieFill(Kelto_VideoToTexture*) { return 0.0f; }
void MovieLevels(Kelto_VideoToTexture*, f32*, f32*) {}
// The entries are matched to the hook struct by position. Several neighbours have the same
// signature, such as MoviePlay and MoviePause or MovieSeek and MovieSetRate, so swapping them
// would still compile.
const Kelto_VideoToTexture_PlatformHooks g_xMoviePlayerHooks = {
    &MovieCreate, &MovieDestroy,     &MovieOpen, &MoviePlay,    &MoviePause,  &MovieSeek,
    &MovieSetRate, &MovieUpdate,     &MovieRender, &MovieDeleteLater, &MovieTime, &MovieStarted,
    &MovieDecode, &MovieFill,        &MovieLevels,
};

bool MoviePump()
{
    // Counted before the answer is given, so a pass that reports the window gone is counted as
    // well.
    ++g_pxMovie->iFrame;
    return g_pxMovie->bPump;
}
// Once the start frame is reached the key stays pressed: with 2, frames 2, 3, 4 and so on all
// answer yes.
bool MovieSkipRequested() { return g_pxMovie->iSkipFromFrame >= 0 && g_pxMovie->iFrame >= g_pxMovie->iSkipFromFrame; }
void MovieStart()
{
    ++g_pxMovie->iStarts;
    // Sampled inside the hook, because the pause is gone again by the time PlayFullscreen returns
    // to the test.
    g_pxMovie->bMusicPausedAtStart = Kelto_Dynamic_Music_System::IsPaused();
}
void MovieEnd()
{
    ++g_pxMovie->iEnds;
    g_pxMovie->bMusicPausedAtEnd = Kelto_Dynamic_Music_System::IsPaused();
}
// The decrement happens on every query, after the comparison. A count of 4 gives four yes answers
// and then no, and the negative values after that keep answering no.
bool MovieInputHeld() { return g_pxMovie->iHeldFrames-- > 0; }
const Kelto_FMV_PlatformHooks g_xMovieLoopHooks = {&MoviePump, &MovieSkipRequested, &MovieStart, &MovieEnd,
                                                   &MovieInputHeld};

class FullscreenMovieTest : public ::testing::Test
{
protected:
    void SetUp() override { g_pxMovie = &m_xMovie; }
    void TearDown() override
    {
        // The hooks go before the pointer they depend on, so no double is left installed with
        // g_pxMovie null.
        Kelto_FMV::SetPlatformHooks(nullptr);
        Kelto_VideoToTexture_System::SetPlatformHooks(nullptr);
        Kelto_VideoToTexture_System::Reset();
        g_pxMovie = nullptr;
    }
    // Left to each test rather than done in SetUp, because some tests check playback without any
    // hooks.
    void UseDoubles()
    {
        Kelto_FMV::SetPlatformHooks(&g_xMovieLoopHooks);
        Kelto_VideoToTexture_System::SetPlatformHooks(&g_xMoviePlayerHooks);
    }
    static size_t Occurrences(const std::string& s, const std::string& sPart)
    {
        size_t u = 0;
        // The search moves on by one character, not by the length of the part, so overlapping
        // matches count too: "aa" occurs twice in "aaa".
        for (size_t at = s.find(sPart); at != std::string::npos; at = s.find(sPart, at + 1))
            ++u;
        return u;
    }
    Kelto_TestClock m_xClock;
    MovieDouble m_xMovie;
};

TEST_F(FullscreenMovieTest, CommandWords)
{
    struct Case
    {
        const char* szText;
        bool bHasName;
        const char* szName;
        f32 fSkip;
        s32 iOption;
        bool bLoop;
        const char* szReport;
    };
    // Option words match in any letter case and may stand before or after the name. When a kind of
    // word is repeated the last one wins: "first  second" yields second, and -stretchtofit
    // followed by -crop gives option 2, not 0. Unset values fall back to a skip time of 0.5 and
    // option 2. A skip time that cannot be read is reported and leaves 0.5 in place, while the
    // name after it is still taken.
    const Case axCases[] = {
        {"-LOOP intro -skip=2", true, "intro", 2.0f, 2, true, nullptr},
        {"-loop -crop", false, "", 0.5f, 2, true, nullptr},
        {"-skip=abc intro", true, "intro", 0.5f, 2, false, "Failed to get a skip-time from \"-skip=abc\"."},
        {"first  second", true, "second", 0.5f, 2, false, nullptr},
        {"-LetterBox x -SKIP=-1", true, "x", -1.0f, 1, false, nullptr},
        {"\t-StretchToFit  y ", true, "y", 0.5f, 0, false, nullptr},
        {"-stretchtofit -crop z", true, "z", 0.5f, 2, false, nullptr},
        {"   ", false, "", 0.5f, 2, false, nullptr},
    };
    for (const Case& c : axCases)
    {
        // The capture and the request are new for each row, so neither an earlier report nor an
        // earlier option can carry over.
        Kelto_TestAssertCapture xAsserts;
        Kelto_FMV_Request xRequest;
        EXPECT_EQ(Kelto_FMV::ParseCommandText(c.szText, xRequest), c.bHasName) << c.szText;
        EXPECT_STREQ(xRequest.m_acFileName, c.szName) << c.szText;
        EXPECT_EQ(xRequest.m_fTimeBeforeSkipAllowed, c.fSkip) << c.szText;
        EXPECT_EQ(xRequest.m_iRenderOption, c.iOption) << c.szText;
        EXPECT_EQ(xRequest.m_bLoop, c.bLoop) << c.szText;
        if (c.szReport)
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        else
            EXPECT_EQ(xAsserts.Count(), 0u) << c.szText << ": " << xAsserts.Text();
    }
}

TEST_F(FullscreenMovieTest, CommandOnThisServerCreatesAndDeletesOnePlayer)
{
    Kelto_TestAssertCapture xAsserts;
    // The command returns true even when it has no name to play; the failure shows in the report
    // and in the absence of a deletion line.
    EXPECT_TRUE(Kelto_FMV::Command_PlayFullscreen(u"-loop -crop", false, false));
    EXPECT_TRUE(xAsserts.Has("Failed to find a filename when attempting to play full-screen FMV."));
    EXPECT_EQ(Occurrences(xAsserts.DebugOutput(), "Deleting now"), 0u) << "nothing is played";
    EXPECT_TRUE(Kelto_FMV::Command_PlayFullscreen(nullptr, true, false));
    EXPECT_TRUE(Kelto_FMV::Command_PlayFullscreen(u"intro", false, true));
    EXPECT_EQ(Occurrences(xAsserts.DebugOutput(), "Deleting now"), 0u) << "help plays nothing";

    xAsserts.Clear();
    EXPECT_TRUE(Kelto_FMV::Command_PlayFullscreen(u"intro -skip=1", false, false));
    // Each player logs one line when it is deleted, so the number of such lines tells how many
    // players the command made.
    EXPECT_EQ(Occurrences(xAsserts.DebugOutput(), "] Deleting now \"\""), 1u) << xAsserts.DebugOutput();
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);
    EXPECT_EQ(Kelto_FMV::GetCurrentPlayer(), nullptr);
    EXPECT_TRUE(Kelto_FMV::IsFinished());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();

    EXPECT_TRUE(Kelto_FMV::PlayFullscreen("intro", nullptr, 0, 32, 0.5f, 2, false));
    // The output is still that of the previous playback plus this one, hence two lines.
    EXPECT_EQ(Occurrences(xAsserts.DebugOutput(), "] Deleting now \"\""), 2u);
    // A negative skip time makes the movie unskippable, which together with looping gets a report.
    // Start does not block, so Update is called by hand; it returns false once the movie is over,
    // and the player is already gone by then.
    Kelto_FMV::Start("looped", nullptr, 0, 32, -1.0f, 2, true);
    EXPECT_TRUE(xAsserts.Has("FMV set to loop but is unskippable!"));
    EXPECT_FALSE(Kelto_FMV::Update(nullptr));
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);
}

TEST_F(FullscreenMovieTest, AMovieHoldsTheDynamicMusicPausedWhileItPlaysAndCountsWithOtherPauses)
{
    UseDoubles();
    ASSERT_FALSE(Kelto_Dynamic_Music_System::IsPaused());
    EXPECT_TRUE(Kelto_FMV::PlayFullscreen("intro", nullptr, 0, 3, -1.0f, 1, false));
    EXPECT_TRUE(m_xMovie.bMusicPausedAtStart);
    // The movie's own pause is released before the end hook runs, not after it.
    EXPECT_FALSE(m_xMovie.bMusicPausedAtEnd);
    EXPECT_FALSE(Kelto_Dynamic_Music_System::IsPaused());

    // Music the game paused before the movie stays paused after it.
    Kelto_Dynamic_Music_System::Pause();
    // The counter still stands at 3 from the first movie; without this the second one would finish
    // at its first playing update.
    m_xMovie.iFramesPlayed = 0;
    EXPECT_TRUE(Kelto_FMV::PlayFullscreen("intro", nullptr, 0, 3, -1.0f, 1, false));
    // Pauses are counted: the game's pause makes one, the movie raises it to two and drops it back
    // to one, so the music is still paused in the end hook.
    EXPECT_TRUE(m_xMovie.bMusicPausedAtEnd);
    EXPECT_TRUE(Kelto_Dynamic_Music_System::IsPaused());
    Kelto_Dynamic_Music_System::Unpause();
    EXPECT_FALSE(Kelto_Dynamic_Music_System::IsPaused());
}

TEST_F(FullscreenMovieTest, MovieLoopEndings)
{
    UseDoubles();
    Kelto_TestAssertCapture xAsserts;
    // Played to its end.
    EXPECT_TRUE(Kelto_FMV::PlayFullscreen("intro", nullptr, 0, 3, -1.0f, 1, true));
    // The loop request reaches the player as flag 1. The double ends the movie after three frames
    // whatever the flags say, so the loop can be seen to return by itself.
    EXPECT_EQ(m_xMovie.asCalls, std::vector<std::string>({"open intro target -1 option 1 flags 1", "play", "destroy"}));
    EXPECT_EQ(m_xMovie.iStarts, 1);
    EXPECT_EQ(m_xMovie.iEnds, 1);
    EXPECT_EQ(m_xMovie.iFramesPlayed, 3);
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);

    // Another full-screen movie is playing: this one is aborted and the other plays on.
    Kelto_VideoToTexture* pxOther = KELTO_NEW Kelto_VideoToTexture;
    ASSERT_TRUE(pxOther->Open("other", nullptr, 0, KELTO_VIDEOTOTEXTURE_FULLSCREEN, 0));
    // MovieUpdate does nothing to a paused player, so any change of this state would have to come
    // from the movie that is turned away.
    pxOther->SetState(Kelto_VideoToTexture::STATE_PAUSED);
    m_xMovie.asCalls.clear();
    EXPECT_FALSE(Kelto_FMV::PlayFullscreen("second", nullptr, 0, 3, 0.5f, 2, false));
    EXPECT_TRUE(xAsserts.Has("Trying to simultaneously render second and other full-screen videos."));
    EXPECT_EQ(pxOther->GetState(), Kelto_VideoToTexture::STATE_PAUSED);
    // The one left is the other movie; the player made for the aborted one has been deleted.
    EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 1);
    // Has to go before the next part, which starts full-screen movies of its own and expects no
    // players afterwards.
    Kelto_VideoToTexture::Delete(pxOther, true);

    // Skipped: the loop ends once the key that skipped is let go.
    struct Skip
    {
        f32 fSkipTime;
        s32 iHeldFrames;
        s32 iFramesExpected;
    };
    // Frames are counted by MoviePump. The key goes down at frame 2 and the loop asks whether it
    // is still held from frame 3 on: with no held frames the first answer is no, so it ends at 3,
    // and with four the answers at frames 3 to 6 are yes and the loop ends at 7. A movie that is
    // not skipped takes its 48 playing frames and two more, 50 in all.
    const Skip axSkips[] = {
        {0.0f, 0, 3},   // pressed at frame 2, nothing held at frame 3
        {0.0f, 4, 7},   // held for four more frames
        {2.0f, 0, 50},  // not yet skippable: plays to its end
        {-1.0f, 0, 50}, // unskippable
    };
    for (const Skip& s : axSkips)
    {
        // Assigning over the member resets every counter while g_pxMovie keeps pointing at the
        // same object.
        m_xMovie = MovieDouble();
        m_xMovie.iFramesToPlay = 48;
        m_xMovie.iSkipFromFrame = 2;
        m_xMovie.iHeldFrames = s.iHeldFrames;
        EXPECT_TRUE(Kelto_FMV::PlayFullscreen("skippable", nullptr, 0, 3, s.fSkipTime, 2, false));
        EXPECT_EQ(m_xMovie.iFrame, s.iFramesExpected) << s.fSkipTime << " " << s.iHeldFrames;
        EXPECT_EQ(Kelto_VideoToTexture_System::GetNumPlayers(), 0);
    }

    // The window went away.
    m_xMovie = MovieDouble();
    m_xMovie.bPump = false;
    EXPECT_TRUE(Kelto_FMV::PlayFullscreen(nullptr, "data", 4, 3, 0.5f, 2, false));
    // The window is checked before the movie is opened, so no open is recorded, yet the player is
    // still destroyed and the call returns true.
    EXPECT_EQ(m_xMovie.asCalls, std::vector<std::string>{"destroy"});
}

// Audio subsystems that count the updates that reach them.
u32 g_uMovieAudioUpdates = 0;
void MovieAudioNothing() {}
void MovieAudioUpdate() { ++g_uMovieAudioUpdates; }
// Of the four callbacks in an entry just the second one counts; the others have to be callable but
// do nothing.
#define MOVIE_AUDIO(NAME) {#NAME, &MovieAudioNothing, &MovieAudioUpdate, &MovieAudioNothing, &MovieAudioNothing}
// The list must fill the array: an entry left out would be zero-initialised and leave null
// callbacks.
const Kelto_Audio_SubsystemOps g_axMovieAudio[KELTO_AUDIO_NUM_SUBSYSTEMS] = {
    MOVIE_AUDIO(AudioSystem), MOVIE_AUDIO(Mixer), MOVIE_AUDIO(SoundEvents), MOVIE_AUDIO(Dialogue),
    MOVIE_AUDIO(Phonons), MOVIE_AUDIO(Background), MOVIE_AUDIO(Music), MOVIE_AUDIO(ReverbVolumes),
    MOVIE_AUDIO(DebugPages), MOVIE_AUDIO(Steamworks),
};
#undef MOVIE_AUDIO

TEST_F(FullscreenMovieTest, MovieFramesUpdateTheAudioWithoutTakingTheGameFramesTurn)
{
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::SetSubsystems(g_axMovieAudio);
    Kelto_Audio_Systems_Manager::Initialise();
    Kelto_TestAssertCapture xAsserts;
    // A game frame runs the audio and then the timers; a console command plays a movie after it.
    Kelto_Audio_Systems_Manager::UpdateAll();
    Platform_Update();
    // Clears what the game frame above added, so that the check below sees updates made by the
    // movie alone.
    g_uMovieAudioUpdates = 0;
    EXPECT_TRUE(Kelto_FMV::PlayFullscreen("intro", nullptr, 0, 32, 0.5f, 2, false));
    EXPECT_GT(g_uMovieAudioUpdates, 0u) << "the movie frame runs the audio";
    // The next game frame's audio update.
    Kelto_Audio_Systems_Manager::UpdateAll();
    // This would be reported if the movie's last audio update still counted as the current game
    // frame's update.
    EXPECT_FALSE(xAsserts.Has("Audio updated twice in a single frame")) << xAsserts.Text();
    // The fixture does not touch the audio manager, so the test has to put it back itself before
    // the counting table is dropped.
    Kelto_Audio_Systems_Manager::Shutdown();
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::SetSubsystems(nullptr);
}

TEST_F(FullscreenMovieTest, PlayMessage)
{
    UseDoubles();
    Kelto_Platform_RecordMainThread();
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    struct Case
    {
        u16 usID;
        u32 uSize;
        bool bTerminated;
        const char* szReport;
        const char* szOpen;
    };
    // A valid message has exactly 67 bytes: a name field of 64 and three single bytes after it.
    // One byte fewer, one more and none at all are refused, as are a name without its terminator
    // and another message type of the right size.
    const Case axCases[] = {
        {KELTO_MSG_PLAY_FULLSCREEN_FMV, 67, true, nullptr, "open intro target -1 option 1 flags 1"},
        {KELTO_MSG_PLAY_FULLSCREEN_FMV, 66, true, "Wrong message size in Kelto_FMV", nullptr},
        {KELTO_MSG_PLAY_FULLSCREEN_FMV, 68, true, "Wrong message size in Kelto_FMV", nullptr},
        {KELTO_MSG_PLAY_FULLSCREEN_FMV, 0, true, "Wrong message size in Kelto_FMV", nullptr},
        {KELTO_MSG_PLAY_FULLSCREEN_FMV, 67, false, "is not terminated", nullptr},
        {KELTO_MSG_TRIGGER, 67, true, "Wrong message type passed to Kelto_FMV", nullptr},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xAsserts;
        m_xMovie = MovieDouble();
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(c.usID, c.uSize, 0);
        ASSERT_NE(pxMessage, nullptr);
        u8* pucData = static_cast<u8*>(pxMessage->GetData());
        if (c.uSize)
        {
            // For the unterminated row the buffer is filled with letters and just the five letters
            // of the name are copied, so no zero follows them; the other rows copy six bytes,
            // terminator included.
            std::memset(pucData, c.bTerminated ? 0 : 'a', c.uSize);
            std::memcpy(pucData, "intro", c.bTerminated ? 6 : 5);
        }
        // Shorter messages have no room for these three bytes, so writing them would run past the
        // data.
        if (c.uSize >= 67)
        {
            pucData[64] = 1;
            pucData[65] = 3;
            pucData[66] = 1;
        }
        Kelto_FMV::HandlePlayFullscreenMessage(pxMessage);
        // The handler leaves the message with its caller, which frees it.
        Kelto_Network::FreeMessage(pxMessage);
        if (c.szOpen)
        {
            ASSERT_FALSE(m_xMovie.asCalls.empty());
            EXPECT_EQ(m_xMovie.asCalls[0], c.szOpen);
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
        }
        else
        {
            EXPECT_TRUE(m_xMovie.asCalls.empty()) << c.uSize << ": nothing is played";
            EXPECT_EQ(m_xMovie.iStarts, 0);
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        }
    }
    Kelto_Network::Shutdown();
}
} // namespace
