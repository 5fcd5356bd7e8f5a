/*
 * Checks a voice's attenuation, panning, Doppler, HRTF, filter and volume-group results on a
 * FakeVoice, with listeners placed by hand instead of by cameras. Speakers and listeners are
 * static state of the audio system: a test sets them there, and the voice reads them when it
 * updates or answers a query. The fixture resets that state before and after each test. Tests of
 * movement go through Frame, which steps the clock and updates the system before the voice; tests
 * of fixed geometry mostly update or query the voice directly. Most expected values are worked out
 * by hand in small case tables.
 */
#include "kelto/independent/sound/kelto_audio_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/sound/kelto_audio_fakevoice.h"

using kelto_audio_test::FakeVoice;

namespace
{
const f32 fVOICE_PI = 3.14159265f;
// The identity: the listener looks along +z with +x on its right, so a voice at (-5, 0, 0) belongs
// to the left speaker.
const Kelto_Matrix_3x3 xFACING_Z(1, 0, 0, 0, 1, 0, 0, 0, 1);

// No engine camera: the listeners are placed by the tests.
const Kelto_Audio_CameraHooks s_xNoCameras = {
    [](u32) {},
    []() { return 0xFFFFu; },
    []() { return 0; },
    [](u32) { return false; },
    [](u32, Kelto_Vector_3&, Kelto_Matrix_3x3&) {},
};

class AudioVoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Audio_System::SetCameraHooks(&s_xNoCameras);
        Kelto_Audio_System::ResetModule();
        Kelto_Timers::SetGameTimeScale(1.0f);
        m_xClock.StepFrames(1, 0.02f);
        PlaceListener(Kelto_Vector_3(0, 0, 0));
    }
    void TearDown() override
    {
        // The time scale is global and the Doppler test ends with it at 0.5, which would slow the
        // pitch of voices in later tests.
        Kelto_Timers::SetGameTimeScale(1.0f);
        Kelto_Audio_System::ResetModule();
        Kelto_Audio_System::SetCameraHooks(nullptr);
    }
    static void PlaceListener(const Kelto_Vector_3& x, u32 uIndex = 0)
    {
        Kelto_Audio_System::SetListenerTransform(x, xFACING_Z, uIndex);
    }
    static void AddSpeakers(std::initializer_list<eSpeaker> ae)
    {
        for (eSpeaker e : ae)
            Kelto_Audio_System::AddSpeaker(e);
    }
    static void Place(FakeVoice& v, const Kelto_Vector_3& x)
    {
        // Coordinates count only with this flag set. Without it a direct voice plays at full gain,
        // and a spatial one reports and keeps its old gains.
        v.SetHasPosition(true);
        v.SetPosition(x);
    }
    // One audio frame: the listener sample, then the voice.
    void Frame(FakeVoice& v, f32 fSeconds)
    {
        m_xClock.StepFrames(1, fSeconds);
        // The system samples how far the listener moved in this frame. A voice updated first would
        // work out its Doppler ratio from the previous frame's listener.
        Kelto_Audio_System::Update();
        v.Update();
    }

    Kelto_TestClock m_xClock;
};

// The order matches the columns of afExpected in the direct-mapping test: front pair, centre, LFE,
// rear pair.
const eSpeaker aeFIVE_ONE[] = {KELTO_SPEAKER_FRONT_LEFT, KELTO_SPEAKER_FRONT_RIGHT, KELTO_SPEAKER_CENTRE,
                               KELTO_SPEAKER_LFE,        KELTO_SPEAKER_REAR_LEFT,   KELTO_SPEAKER_REAR_RIGHT};
} // namespace

TEST_F(AudioVoiceTest, DirectMappingFeedsFrontAndRearFillOrEveryChannel)
{
    for (eSpeaker e : aeFIVE_ONE)
        Kelto_Audio_System::AddSpeaker(e);
    // One or two channels feed the front pair at the gain and the rear pair at gain times rear
    // fill, 0.8 * 0.5 = 0.4, and leave centre and LFE silent. With six channels the rear fill
    // plays no part, and the rear speakers get 0.8 like the rest.
    struct Case
    {
        u32 uChannels;
        f32 afExpected[6];
    } axCases[] = {
        {1, {0.8f, 0.8f, 0.0f, 0.0f, 0.4f, 0.4f}},
        {2, {0.8f, 0.8f, 0.0f, 0.0f, 0.4f, 0.4f}},
        // More channels: every present speaker, the LFE included.
        {6, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uChannels);
        FakeVoice v;
        v.m_uChannels = c.uChannels;
        // 2 units into a 0 to 10 sphere: gain 0.8.
        Place(v, Kelto_Vector_3(0, 0, 2));
        v.SetSphereAttenuation(0.0f, 10.0f);
        v.SetRearFillAmplitude(0.5f);
        v.Update();
        for (u32 u = 0; u < 6; ++u)
            EXPECT_NEAR(v.GetSpeakerGain(aeFIVE_ONE[u]), c.afExpected[u], 1e-5f) << u;
        // Absent speakers answer 0 whatever was written for them.
        EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_SIDE_LEFT), 0.0f);
    }

    // Without a position the gain is full.
    FakeVoice v;
    v.Update();
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), 1.0f);
    // This voice never had a rear fill set, so the rear speaker stays silent even at full gain.
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_REAR_LEFT), 0.0f);
}

TEST_F(AudioVoiceTest, SpatialVoiceWithoutPositionReportsAndKeepsItsGains)
{
    AddSpeakers({KELTO_SPEAKER_FRONT_LEFT, KELTO_SPEAKER_FRONT_RIGHT, KELTO_SPEAKER_CENTRE});
    FakeVoice v;
    v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    Place(v, Kelto_Vector_3(-5, 0, 0));
    v.Update();
    const f32 fLeft = v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT);
    EXPECT_GT(fLeft, 0.0f);
    // The coordinates stay behind when the flag is cleared. The update must report and leave the
    // gains alone, so the left gain worked out above has to survive.
    v.SetHasPosition(false);
    Kelto_TestAssertCapture xAsserts;
    v.Update();
    EXPECT_TRUE(xAsserts.Has("Spatial sounds should have a position"));
    EXPECT_TRUE(xAsserts.Has("m_bHasPosition"));
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), fLeft);

    v.SetSpeakerMappingType(7);
    v.Update();
    EXPECT_TRUE(xAsserts.Has("Speaker mapping type not set"));
}

TEST_F(AudioVoiceTest, SphereAndBoxRelativeDistances)
{
    FakeVoice v;
    Place(v, Kelto_Vector_3(0, 0, 0));
    v.SetSphereAttenuation(2.0f, 6.0f);
    // The relative distance is 0 up to the inner radius, 1 from the outer one, and linear between
    // them: at 4 units it is (4 - 2) / (6 - 2) = 0.5.
    struct Case
    {
        f32 fDistance;
        f32 fExpected;
    } axSphere[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {4.0f, 0.5f}, {6.0f, 1.0f}, {9.0f, 1.0f}};
    for (const Case& c : axSphere)
    {
        PlaceListener(Kelto_Vector_3(0, c.fDistance, 0));
        // Starts at a value that is no listener here, so the 0 expected below proves that the
        // query wrote it.
        u32 uListener = 99;
        EXPECT_FLOAT_EQ(v.GetRelativeSoundDistance(&uListener), c.fExpected) << c.fDistance;
        EXPECT_EQ(uListener, 0u);
        // The curve distance is the plain distance in units. It is not clamped: at 9 it stays 9
        // although the relative distance has stopped at 1.
        EXPECT_FLOAT_EQ(v.GetAttenuationCurveDistance(0), c.fDistance);
    }

    v.SetBoxAttenuation(Kelto_Vector_3(1, 1, 1), Kelto_Vector_3(3, 3, 3), Kelto_Quat(0, 0, 0, 1));
    // Each axis is scaled between its inner and outer extent and the largest result wins. For (0,
    // 2.5, 2) y gives (2.5 - 1) / 2 = 0.75 and z gives 0.5, so the answer is 0.75. Signs do not
    // matter, as the box is symmetric about its centre.
    struct BoxCase
    {
        Kelto_Vector_3 xListener;
        f32 fExpected;
    } axBox[] = {
        {Kelto_Vector_3(0, 0, 0), 0.0f},
        {Kelto_Vector_3(0.5f, -1.0f, 0), 0.0f},
        {Kelto_Vector_3(2, 0, 0), 0.5f},
        {Kelto_Vector_3(0, 2.5f, 2), 0.75f},
        // One axis past the outer extent is silent, whatever the others.
        {Kelto_Vector_3(0, 0, 3.1f), 1.0f},
        {Kelto_Vector_3(0.1f, 0.1f, -3.5f), 1.0f},
    };
    for (const BoxCase& c : axBox)
    {
        PlaceListener(c.xListener);
        EXPECT_NEAR(v.GetRelativeSoundDistance(nullptr), c.fExpected, 1e-6f)
            << c.xListener.x << " " << c.xListener.y << " " << c.xListener.z;
    }

    // A box turned a quarter about y: its long local z axis lies along world x.
    Kelto_Quat xQuarter;
    xQuarter.FromAxisAngle(fVOICE_PI * 0.5f, Kelto_Vector_3(0, 1, 0));
    v.SetBoxAttenuation(Kelto_Vector_3(1, 1, 4), Kelto_Vector_3(2, 2, 8), xQuarter);
    // World x is the box's long axis here, so 6 units give (6 - 4) / (8 - 4) = 0.5.
    PlaceListener(Kelto_Vector_3(6, 0, 0));
    EXPECT_NEAR(v.GetRelativeSoundDistance(nullptr), 0.5f, 1e-5f);
    // The same 6 units along world z fall on a short axis, whose outer extent is 2, so the voice
    // is silent there.
    PlaceListener(Kelto_Vector_3(0, 0, 6));
    EXPECT_EQ(v.GetRelativeSoundDistance(nullptr), 1.0f);
    // The listener query uses no inner box: full level only at the centre.
    PlaceListener(Kelto_Vector_3(4, 0, 0));
    // 4 of the outer 8 units give 0.5. With the inner extent of 4 taken into account the answer
    // would have been 0.
    EXPECT_NEAR(v.GetRelativeSoundDistanceToListener(0), 0.5f, 1e-5f);
    Kelto_Audio_System::SetListenerActive(false, 0);
    // An inactive listener answers 0, the same value as one at the centre. A 0 from this query
    // therefore does not prove that somebody hears the voice; the nearest-listener search tells
    // the two apart.
    EXPECT_EQ(v.GetRelativeSoundDistanceToListener(0), 0.0f);
    EXPECT_EQ(v.FindNearestListener(), Kelto_Audio_Voice::NO_LISTENER);
}

TEST_F(AudioVoiceTest, PanningAndNearFieldSpread)
{
    AddSpeakers({KELTO_SPEAKER_FRONT_LEFT, KELTO_SPEAKER_FRONT_RIGHT, KELTO_SPEAKER_CENTRE});
    FakeVoice v;
    v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    Place(v, Kelto_Vector_3(0, 0, 5));
    v.Update();
    // A speaker's gain falls linearly with the angle between it and the source and reaches 0 at
    // 0.6 pi, or 108 degrees. The front pair sits 30 degrees off centre, so a source straight
    // ahead gives 1 - 30 / 108, about 0.72. For a source hard left the left speaker is 60 degrees
    // away, about 0.44, and the right one 120 degrees away, past the limit.
    const f32 fSide = 1.0f - (fVOICE_PI / 6.0f) / (fVOICE_PI * 0.6f);
    EXPECT_NEAR(v.GetSpeakerGain(KELTO_SPEAKER_CENTRE), 1.0f, 1e-6f);
    EXPECT_NEAR(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), fSide, 1e-4f);
    EXPECT_NEAR(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_RIGHT), fSide, 1e-4f);
    // Hard left: the right speaker is outside its coverage.
    v.SetPosition(Kelto_Vector_3(-5, 0, 0));
    v.Update();
    EXPECT_NEAR(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), 1.0f - (fVOICE_PI / 3.0f) / (fVOICE_PI * 0.6f), 1e-4f);
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_RIGHT), 0.0f);

    // Close behind the listener with near-field spread: every present speaker but the LFE is
    // lifted to the spread (1 - d / 0.1) times the gain, then scaled by the gain.
    Kelto_Audio_System::ResetModule();
    for (eSpeaker e : aeFIVE_ONE)
        Kelto_Audio_System::AddSpeaker(e);
    PlaceListener(Kelto_Vector_3(0, 0, 0));
    // At 0.05 units in a 0 to 1 sphere the gain is 0.95 and the spread is 1 - 0.05 / 0.1 = 0.5.
    // The front speakers are too far from a source behind the listener to get a panned gain, so
    // they hold only the spread: 0.5 * 0.95, scaled by 0.95 again.
    struct Case
    {
        bool bSpread;
        f32 fFront;
    } axCases[] = {{false, 0.0f}, {true, 0.5f * 0.95f * 0.95f}};
    for (const Case& c : axCases)
    {
        FakeVoice xNear;
        xNear.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
        xNear.SetSphereAttenuation(0.0f, 1.0f);
        xNear.SetNearFieldSpread(c.bSpread);
        Place(xNear, Kelto_Vector_3(0, 0, -0.05f));
        xNear.Update();
        EXPECT_NEAR(xNear.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), c.fFront, 1e-5f) << c.bSpread;
        EXPECT_NEAR(xNear.GetSpeakerGain(KELTO_SPEAKER_CENTRE), c.fFront, 1e-5f) << c.bSpread;
        // The spread is a floor, not a sum. The rear speaker's panned 0.72 is already above 0.5 *
        // 0.95 = 0.475, so its result is the same with and without the spread.
        EXPECT_NEAR(xNear.GetSpeakerGain(KELTO_SPEAKER_REAR_LEFT), fSide * 0.95f, 1e-4f) << c.bSpread;
        EXPECT_EQ(xNear.GetSpeakerGain(KELTO_SPEAKER_LFE), 0.0f) << c.bSpread;
    }
}

TEST_F(AudioVoiceTest, FixedGainsAndListenerRelativeModes)
{
    AddSpeakers({KELTO_SPEAKER_FRONT_LEFT, KELTO_SPEAKER_FRONT_RIGHT, KELTO_SPEAKER_CENTRE});
    const f32 fRight = 1.0f - (fVOICE_PI / 3.0f) / (fVOICE_PI * 0.6f);
    FakeVoice v;
    v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    Place(v, Kelto_Vector_3(0, 0, 5));
    // Only the direction counts, so the length of 3 changes nothing. The call fills the gains at
    // once, without an update, and switches the voice to the fixed-gains mode.
    v.PanToDirection(Kelto_Vector_2(3.0f, 0.0f));
    EXPECT_EQ(v.GetPositionalMode(), (u32)KELTO_AUDIO_POSITION_FIXED_GAINS);
    EXPECT_NEAR(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_RIGHT), fRight, 1e-4f);
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), 0.0f);
    // The kept gains follow the attenuation wherever the voice is: half way into a 0 to 10 sphere.
    v.SetSphereAttenuation(0.0f, 10.0f);
    v.SetPosition(Kelto_Vector_3(-5, 0, 0));
    v.Update();
    // The voice now lies to the left, yet the gains still favour the right speaker. Only its
    // distance matters: 5 of 10 units halve them.
    EXPECT_NEAR(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_RIGHT), fRight * 0.5f, 1e-4f);
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), 0.0f);

    // Listener-relative: a zero offset becomes a random unit one, a set one is kept.
    Kelto_Random::GetGenerator().Seed(221);
    FakeVoice xRelative;
    xRelative.SetPositionalMode(KELTO_AUDIO_POSITION_LISTENER_RELATIVE);
    Kelto_Random::GetGenerator().Seed(221);
    Kelto_Vector_3 xExpected;
    xExpected.SetRandomUnit();
    EXPECT_EQ(xRelative.GetListenerOffset(), xExpected);
    EXPECT_NEAR(xRelative.GetListenerOffset().Magnitude(), 1.0f, 1e-5f);

    FakeVoice xSet;
    xSet.SetListenerOffset(Kelto_Vector_3(-3, 0, 0));
    xSet.SetPositionalMode(KELTO_AUDIO_POSITION_LISTENER_RELATIVE);
    EXPECT_EQ(xSet.GetListenerOffset(), Kelto_Vector_3(-3, 0, 0));
    // Panned from the listener plus the offset (its left), not from its far-right position.
    xSet.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    Place(xSet, Kelto_Vector_3(50, 0, 0));
    // The listener plus the offset is (7, 0, 10), straight to its left. That is 60 degrees from
    // the left speaker, hence the same gain as fRight by symmetry. The position at x = 50 would
    // have sounded from the right.
    PlaceListener(Kelto_Vector_3(10, 0, 10));
    xSet.Update();
    EXPECT_NEAR(xSet.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), fRight, 1e-4f);
    EXPECT_EQ(xSet.GetSpeakerGain(KELTO_SPEAKER_FRONT_RIGHT), 0.0f);
}

TEST_F(AudioVoiceTest, DopplerFollowsBothMovesWithinItsLimits)
{
    // Frames of 0.2 s: sound covers 100 units a frame, and the factor goes 0.8 of the way to
    // each ratio.
    const f32 fFRAME = 0.2f;
    // The share of the way is four times the frame time: 0.8 for 0.2 s here, 0.2 for the 0.05 s
    // frames further down. A ratio of 1.05 thus moves the factor from 1 to 1.04.
    const auto Step = [](f32 fRatio) { return 1.0f + 0.8f * (fRatio - 1.0f); };
    // A listener's move changes the numerator of the ratio and a source's move the denominator: 5
    // units closer give 105 / 100 for the listener but 100 / 95 for the source. The jump from 20
    // to 9 is 11 units, over the limit of 10, so it counts as no movement at all.
    struct Case
    {
        const char* szWhat;
        f32 fTimeScale;
        Kelto_Vector_3 xListenerTo;
        Kelto_Vector_3 xVoiceTo;
        f32 fExpected;
    } axCases[] = {
        {"the listener closes in", 1.0f, Kelto_Vector_3(0, 0, 5), Kelto_Vector_3(0, 0, 20), Step(105.0f / 100.0f)},
        {"the listener backs away", 1.0f, Kelto_Vector_3(0, 0, -5), Kelto_Vector_3(0, 0, 20), Step(95.0f / 100.0f)},
        // A source coming near sounds higher, one going away lower.
        {"the source comes near", 1.0f, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 15), Step(100.0f / 95.0f)},
        {"the source goes away", 1.0f, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 25), Step(100.0f / 105.0f)},
        {"a ratio of 1.005 is 1", 1.0f, Kelto_Vector_3(0, 0, 0.5f), Kelto_Vector_3(0, 0, 20), 1.0f},
        {"a move over 10 units gives no displacement", 1.0f, Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(0, 0, 9), 1.0f},
        // At a hundredth of the game speed sound covers 1 unit a frame.
        {"at most 4", 0.01f, Kelto_Vector_3(0, 0, 9), Kelto_Vector_3(0, 0, 20), 4.0f},
        {"at least 0.01", 0.01f, Kelto_Vector_3(0, 0, -3), Kelto_Vector_3(0, 0, 20), 0.01f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        Kelto_Audio_System::ResetModule();
        Kelto_Timers::SetGameTimeScale(1.0f);
        PlaceListener(Kelto_Vector_3(0, 0, 0));
        FakeVoice v;
        v.SetUseDoppler(true);
        Place(v, Kelto_Vector_3(0, 0, 20));
        EXPECT_EQ(v.GetLastDisplacement(), Kelto_Vector_3(0, 0, 0)) << "the first placement";
        // Two frames at rest before the move make both displacements zero, so the step under test
        // starts from a factor of exactly 1.
        Frame(v, fFRAME);
        Frame(v, fFRAME);
        ASSERT_EQ(v.GetDopplerFactor(), 1.0f);
        Kelto_Timers::SetGameTimeScale(c.fTimeScale);
        PlaceListener(c.xListenerTo);
        v.SetPosition(c.xVoiceTo);
        Frame(v, fFRAME);
        // The limits hold for the factor after its step, not for the ratio. With sound covering 1
        // unit a frame, a listener 9 units closer gives a ratio of 10, which would step to 8.2 and
        // ends at 4. One 3 units further off gives -2, which would step to -1.4 and ends at 0.01.
        EXPECT_NEAR(v.GetDopplerFactor(), c.fExpected, 1e-5f);
        // Standing still afterwards: no displacement is left over.
        Frame(v, fFRAME);
        EXPECT_EQ(v.GetLastDisplacement(), Kelto_Vector_3(0, 0, 0));
    }

    // Short frames move the factor a part of the way.
    Kelto_Audio_System::ResetModule();
    Kelto_Timers::SetGameTimeScale(1.0f);
    PlaceListener(Kelto_Vector_3(0, 0, 0));
    FakeVoice v;
    v.SetUseDoppler(true);
    v.SetPitch(2.0f);
    Place(v, Kelto_Vector_3(0, 0, 20));
    Frame(v, 0.05f);
    v.SetPosition(Kelto_Vector_3(0, 0, 19));
    Frame(v, 0.05f);
    // Sound covers 25 units in 0.05 s and the source came 1 unit nearer, so the ratio is 25 / (25
    // - 1).
    const f32 fRatio = 25.0f / 24.0f;
    EXPECT_NEAR(v.GetDopplerFactor(), 1.0f + (fRatio - 1.0f) * 0.2f, 1e-5f);
    EXPECT_NEAR(v.GetDopplerPitch(), v.GetDopplerFactor() * 2.0f, 1e-6f);

    // Paused, with nothing moving: no ratio exists; the factor stays and the pitch is 0.
    Frame(v, 0.05f);
    ASSERT_EQ(v.GetLastDisplacement(), Kelto_Vector_3(0, 0, 0));
    const f32 fBefore = v.GetDopplerFactor();
    // At a scale of 0 sound covers no distance, so the ratio would be 0 / 0. The old factor has to
    // stay, or a NaN would remain in it after the pause.
    Kelto_Timers::SetGameTimeScale(0.0f);
    Frame(v, 0.05f);
    EXPECT_EQ(v.GetDopplerFactor(), fBefore);
    EXPECT_EQ(v.GetDopplerPitch(), 0.0f);
    Kelto_Timers::SetGameTimeScale(0.5f);
    // The pitch is factor times set pitch times time scale. A voice not affected by the time scale
    // leaves out the last term, as the next check shows.
    EXPECT_NEAR(v.GetDopplerPitch(), fBefore * 2.0f * 0.5f, 1e-6f);
    v.SetAffectedByTimeScale(false);
    EXPECT_NEAR(v.GetDopplerPitch(), fBefore * 2.0f, 1e-6f);
}

TEST_F(AudioVoiceTest, HRTFGrowsBehindTheListener)
{
    AddSpeakers({KELTO_SPEAKER_FRONT_LEFT, KELTO_SPEAKER_FRONT_RIGHT});
    // The amount is 0 up to 72 degrees off the front and grows linearly to 0.4 straight behind: at
    // 126 degrees it is 0.4 * (126 - 72) / (180 - 72) = 0.2. The voices sit at half the sphere's
    // radius, too far out for the close-in limit to act.
    struct Case
    {
        f32 fDegrees;
        f32 fExpected;
    } axCases[] = {{0.0f, 0.0f}, {72.0f, 0.0f}, {-72.0f, 0.0f}, {126.0f, 0.2f}, {180.0f, 0.4f}};
    for (const Case& c : axCases)
    {
        FakeVoice v;
        v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
        v.SetSphereAttenuation(0.0f, 10.0f);
        const f32 fAngle = c.fDegrees * fVOICE_PI / 180.0f;
        Place(v, Kelto_Vector_3(std::sin(fAngle) * 5.0f, 0, std::cos(fAngle) * 5.0f));
        v.Update();
        EXPECT_NEAR(v.GetHRTFAmount(), c.fExpected, 1e-4f) << c.fDegrees;
    }
    // Close in, the amount is limited by the relative distance over 0.1.
    FakeVoice v;
    v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    v.SetSphereAttenuation(0.0f, 100.0f);
    Place(v, Kelto_Vector_3(0, 0, -2));
    v.Update();
    // 2 of 100 units are a relative distance of 0.02. Its limit of 0.2 is below the 0.4 that the
    // angle alone would give, and the smaller one is taken.
    EXPECT_NEAR(v.GetHRTFAmount(), 0.02f / 0.1f, 1e-4f);
}

TEST_F(AudioVoiceTest, SettersGuardedByPlaybackAndRangeReports)
{
    // Pairs a setter with a probe that tells whether the setting took effect. Each pair runs on a
    // playing voice, which must report and ignore the call, and then on an idle one, which must
    // accept it; the second run shows that the probe can see a change.
    struct Guarded
    {
        const char* szText;
        std::function<void(FakeVoice&)> fnSet;
        std::function<bool(FakeVoice&)> fnChanged;
    };
    const Guarded axGuarded[] = {
        {"Cannot set a voice 'use occlusion' property after it has started playing",
         [](FakeVoice& v) { v.SetUseOcclusion(true); }, [](FakeVoice& v) { return v.GetUseOcclusion(); }},
        {"Cannot set a voice 'use occlusion' property after it has started playing",
         [](FakeVoice& v) { v.SetOcclusionFilter(true); }, [](FakeVoice& v) { return v.GetOcclusionFilter(); }},
        {"Cannot set a voice 'use doppler' property after it has started playing",
         [](FakeVoice& v) { v.SetUseDoppler(true); },
         [](FakeVoice& v) {
             // Doppler shows as a factor other than 1 once the listener closes in.
             Kelto_Audio_System::Update();
             // The system update above has taken the origin as the listener's last place. This
             // move therefore gives the 5 units of displacement without which the factor would
             // stay 1 for either voice.
             PlaceListener(Kelto_Vector_3(0, 0, 5));
             Kelto_Audio_System::Update();
             v.Update();
             const bool bChanged = v.GetDopplerFactor() != 1.0f;
             PlaceListener(Kelto_Vector_3(0, 0, 0));
             return bChanged;
         }},
        {"Cannot set a voice 'use rear fill' property after it has started playing",
         [](FakeVoice& v) { v.SetUseRearFill(true); }, [](FakeVoice& v) { return v.GetRearFillAmplitude() != 0.0f; }},
        {"Cannot set a voice 'use rear fill' property after it has started playing",
         [](FakeVoice& v) { v.SetRearFillAmplitude(0.5f); },
         [](FakeVoice& v) { return v.GetRearFillAmplitude() != 0.0f; }},
    };
    for (const Guarded& c : axGuarded)
    {
        FakeVoice v;
        Place(v, Kelto_Vector_3(0, 0, 20));
        v.Play();
        ASSERT_TRUE(v.IsPlaying());
        Kelto_TestAssertCapture xAsserts;
        c.fnSet(v);
        EXPECT_TRUE(xAsserts.Has(c.szText)) << c.szText;
        EXPECT_FALSE(c.fnChanged(v)) << c.szText;
        // Before playback the same call is taken.
        FakeVoice xIdle;
        Place(xIdle, Kelto_Vector_3(0, 0, 20));
        c.fnSet(xIdle);
        EXPECT_TRUE(c.fnChanged(xIdle)) << c.szText;
    }

    // The reports from here on differ in their effect. The rear fill and the two wet/dry setters
    // complain but store the value as given, while a NaN position is refused and the old one kept.
    Kelto_TestAssertCapture xAsserts;
    FakeVoice v;
    v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_SPATIAL);
    v.SetRearFillAmplitude(0.5f);
    EXPECT_TRUE(xAsserts.Has("Cannot set a voice 'use rear fill' property unless the speaker mapping type is 'direct'"));
    EXPECT_EQ(v.GetRearFillAmplitude(), 0.5f);
    v.SetSpeakerMappingType(KELTO_SPEAKER_MAPPING_DIRECT);
    v.SetRearFillAmplitude(1.5f);
    EXPECT_TRUE(xAsserts.Has("Setting voice rear fill outside of the range 0.0 - 1.0"));
    EXPECT_TRUE(xAsserts.Has("fRearFillAmplitude >= 0.0f && fRearFillAmplitude <= 1.0f"));
    EXPECT_EQ(v.GetRearFillAmplitude(), 1.5f);

    Place(v, Kelto_Vector_3(1, 2, 3));
    v.SetPosition(Kelto_Vector_3(std::nanf(""), 0, 0));
    EXPECT_TRUE(xAsserts.Has("Kelto Audio voice got a garbage position - PLEASE BREAK HERE AND CHECK YOUR CALL STACK TO SEE WHY"));
    EXPECT_TRUE(xAsserts.Has("!xPos.AnyComponentIsNaN()"));
    EXPECT_EQ(v.GetPosition(), Kelto_Vector_3(1, 2, 3));

    FakeVoice xSends;
    xSends.SetReverbWetDry(-0.5f);
    EXPECT_TRUE(xAsserts.Has("SetReverbWetDry called with a value out of range"));
    EXPECT_TRUE(xAsserts.Has("fWetDryMix >= 0.0f"));
    EXPECT_EQ(xSends.GetReverbSend(), -0.5f);
    xSends.SetMasterDSPWetDry(-0.25f);
    EXPECT_TRUE(xAsserts.Has("SetMasterDSPWetDry called with a value out of range"));
    EXPECT_EQ(xSends.GetMasterDSPWetDry(), -0.25f);
    // The reverb send falls with the relative distance.
    xSends.EnableReverb(true);
    Place(xSends, Kelto_Vector_3(0, 0, 4));
    xSends.SetSphereAttenuation(0.0f, 10.0f);
    // The -0.5 set earlier no longer shows once the reverb is enabled: 4 of 10 units leave 1 - 0.4
    // = 0.6.
    EXPECT_NEAR(xSends.GetReverbSend(), 0.6f, 1e-6f);
}

TEST_F(AudioVoiceTest, DistanceFilterAmount)
{
    FakeVoice v;
    Place(v, Kelto_Vector_3(0, 0, 0));
    // The filter starts at 50 units and is full at 150, linear between: at 100 units it is (100 -
    // 50) / 100 = 0.5.
    struct Case
    {
        f32 fDistance;
        f32 fExpected;
    } axCases[] = {{0.0f, 0.0f}, {50.0f, 0.0f}, {100.0f, 0.5f}, {150.0f, 1.0f}, {151.0f, 1.0f}};
    for (const Case& c : axCases)
    {
        PlaceListener(Kelto_Vector_3(c.fDistance, 0, 0));
        EXPECT_FLOAT_EQ(v.GetDistanceFilterAmount(), c.fExpected) << c.fDistance;
    }
    // The nearest active listener counts; with none the amount is 1.
    Kelto_Audio_System::SetNumberOfListeners(2);
    PlaceListener(Kelto_Vector_3(75, 0, 0), 1);
    // Listener 0 is still at 151 units, which alone would give 1. Listener 1 at 75 units is nearer
    // and gives (75 - 50) / 100.
    EXPECT_FLOAT_EQ(v.GetDistanceFilterAmount(), 0.25f);
    Kelto_Audio_System::SetListenerActive(false, 0);
    Kelto_Audio_System::SetListenerActive(false, 1);
    EXPECT_EQ(v.GetDistanceFilterAmount(), 1.0f);

    Kelto_TestAssertCapture xAsserts;
    FakeVoice xNoPosition("NoPlace");
    // A voice without a position answers 0, no filtering, whereas one without an active listener
    // answers 1. The report carries the voice's name.
    EXPECT_EQ(xNoPosition.GetDistanceFilterAmount(), 0.0f);
    EXPECT_TRUE(xAsserts.Has("Trying to apply distance filter to a voice with no position 'NoPlace'."));
}

TEST_F(AudioVoiceTest, VolumeGroupGatesTheVoice)
{
    Kelto_VolumeGroup xGroup;
    xGroup.AddVolume(new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-10, 10, -10, 10, -10, 10), Kelto_Quat(0, 0, 0, 1)));
    // The factor is the listener's depth inside the nearest face over the fade distance, at most
    // 1. At x = 9 the depth is 1 of 2 units, so 0.5; at y = -9.5 it is 0.5 of 2, so 0.25.
    // Inverting gives one minus the factor.
    struct Case
    {
        Kelto_Vector_3 xListener;
        f32 fFactor;
        f32 fInverted;
    } axCases[] = {
        // Deep inside, past the fade band.
        {Kelto_Vector_3(0, 0, 0), 1.0f, 0.0f},
        // In the 2-unit band inside the edge: the fraction of the band.
        {Kelto_Vector_3(9, 0, 0), 0.5f, 0.5f},
        {Kelto_Vector_3(0, -9.5f, 0), 0.25f, 0.75f},
        {Kelto_Vector_3(12, 0, 0), 0.0f, 1.0f},
    };
    for (const Case& c : axCases)
    {
        for (bool bInvert : {false, true})
        {
            FakeVoice v;
            Place(v, Kelto_Vector_3(0, 0, 0));
            v.SetVolumeGroup(&xGroup);
            v.SetVolumeGroupFadeDistance(2.0f);
            v.SetInvertVolumeGroup(bInvert);
            // The listener's place decides the gate. The voice itself stays in the middle of the
            // box in all cases.
            PlaceListener(c.xListener);
            v.Update();
            const f32 fExpected = bInvert ? c.fInverted : c.fFactor;
            EXPECT_NEAR(v.GetVolumeGroupFactor(), fExpected, 1e-5f) << c.xListener.x << c.xListener.y << bInvert;
        }
    }
    // Without a fade distance the edge is hard.
    FakeVoice v;
    Kelto_Audio_System::AddSpeaker(KELTO_SPEAKER_FRONT_LEFT);
    Place(v, Kelto_Vector_3(0, 0, 0));
    v.SetVolumeGroup(&xGroup);
    PlaceListener(Kelto_Vector_3(9.9f, 0, 0));
    v.Update();
    EXPECT_EQ(v.GetVolumeGroupFactor(), 1.0f);
    // The factor multiplies the speaker gain, so the step across the edge takes the speaker from
    // full to silent.
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), 1.0f);
    PlaceListener(Kelto_Vector_3(10.1f, 0, 0));
    v.Update();
    EXPECT_EQ(v.GetSpeakerGain(KELTO_SPEAKER_FRONT_LEFT), 0.0f);
}

TEST_F(AudioVoiceTest, FakePlatformHandsOutAndUpdatesVoices)
{
    kelto_audio_test::FakePlatform::Install();
    s32 iHandle = Kelto_Audio_System::CreateSampleVoice(0x51A7B033u, false, false, 0.0f);
    FakeVoice* px = kelto_audio_test::FakePlatform::Voice(iHandle);
    ASSERT_EQ(Kelto_Audio_System::GetVoice(iHandle), px);
    ASSERT_NE(px, nullptr);
    Kelto_Audio_System::AddSpeaker(KELTO_SPEAKER_FRONT_LEFT);
    px->SetVolume(0.5f);
    // Stop comes before Play so that the voice is left playing when the system updates. The
    // platform counts both calls.
    px->Stop();
    px->Play();
    m_xClock.StepFrames(1, 0.02f);
    Kelto_Audio_System::Update();
    // One system update reaches the voice through the platform and commits it once; the test does
    // not call the voice's own update. Gain and volume are committed apart, so the gain stays 1
    // beside a volume of 0.5.
    ASSERT_EQ(px->m_axCommitted.size(), 1u);
    EXPECT_EQ(px->m_axCommitted[0].afGains[KELTO_SPEAKER_FRONT_LEFT], 1.0f);
    EXPECT_EQ(px->m_axCommitted[0].fVolume, 0.5f);
    EXPECT_EQ(px->m_uPlays, 1u);
    EXPECT_EQ(px->m_uStops, 1u);
    Kelto_Audio_System::ReleaseVoice(iHandle);
    // The release overwrites the caller's handle with the invalid one, so the check that the voice
    // is gone has to ask for index 0 directly.
    EXPECT_EQ(iHandle, KELTO_INVALID_HANDLE);
    EXPECT_EQ(kelto_audio_test::FakePlatform::Voice(0), nullptr);
    kelto_audio_test::FakePlatform::Uninstall();
}
