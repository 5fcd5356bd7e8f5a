/*
 * Tests how zones around the listener, together with a default sound, compete for two background
 * streams. A test loads zones with a box tree, places the listener and steps the clock, then
 * compares the two desired records with the streams that follow them. The desired records can be
 * checked on both platforms, while fades and stream volumes are mostly checked with voices. The
 * system is static and is reset around each test, and also inside tests that run several cases.
 */
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/sound/kelto_audio_voice.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace kelto_soundevent_test
{
namespace
{
typedef Kelto_StreamingBackgroundSound_System SBS;
typedef Kelto_StreamingBackgroundSound_Zone Zone;

const u32 uDEFAULT = 0x51A7B150u;
const u32 uZONE_A = 0x51A7B151u;
const u32 uZONE_B = 0x51A7B152u;

// Zones given to the system with a box tree of their outer bounds.
std::vector<Kelto_Bounding_Box> s_axBounds;

class BackgroundSoundTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        SBS::Reset();
        // Reset forgets the default sound, so a test that resets again must set it again or run
        // with zones alone.
        SBS::SetDefaultSound(uDEFAULT, 1.0f, 0);
    }
    void TearDown() override
    {
        // Goes before the base class, which removes the fake platform that the streams' voices
        // belong to.
        SBS::Reset();
        SoundEventTest::TearDown();
    }
    static std::unique_ptr<Zone> Sphere(u32 uHash, u32 uID, float fInner, float fOuter, u32 uPriority = 0)
    {
        // The value 1 in m_iValueS selects the sphere, whose centre stays at the origin. Volume is
        // full up to fInner and falls in a straight line to 0 at fOuter. A hash of 0 makes the
        // zone an anti-sound.
        std::unique_ptr<Zone> px(new Zone);
        px->m_uSoundKey = uHash;
        px->m_fVolume = 1.0f;
        px->m_iValueS = 1;
        px->m_afRange[0] = fInner;
        px->m_afRange[1] = fOuter;
        px->m_uControllerGuid = uID;
        px->m_uPriority = uPriority;
        return px;
    }
    // Takes the zones by value, so callers move their vector in and cannot use it afterwards. It
    // suits spheres only, since the bounds are built from the focus point and the outer radius.
    static void Load(std::vector<std::unique_ptr<Zone>> apxZones)
    {
        s_axBounds.clear();
        for (auto& rpx : apxZones)
        {
            const float r = rpx->m_afRange[1];
            const Kelto_Vector_3& c = rpx->m_xFocusPoint;
            s_axBounds.push_back(Kelto_Bounding_Box(c.x - r, c.x + r, c.y - r, c.y + r, c.z - r, c.z + r));
        }
        std::unique_ptr<Kelto_AABB_Tree> pxTree(
            Kelto_AABB_Tree::Build((int)s_axBounds.size(), [](int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*) {
                // Box i must belong to zone i, so the bounds are filled in the zones' order. They
                // reach this callback through a variable at namespace scope because the callback
                // captures nothing.
                for (int i = 0; i < iCount; ++i)
                    pxBoxes[i] = s_axBounds[(size_t)i];
                return false;
            }));
        SBS::SetZones(apxZones, pxTree);
    }
    void Update(const Kelto_Vector_3& xListener, u32 uFrames = 1, f32 fSeconds = 0.02f)
    {
        // The listener is placed once and then stays still for all the frames. Unlike Frame, the
        // loop updates the background sounds alone, not the mixer or the sound events.
        PlaceListener(xListener);
        for (u32 u = 0; u < uFrames; ++u)
        {
            m_xClock.StepFrames(1, fSeconds);
            SBS::Update();
        }
    }
    static SBS::StreamInfo StreamOf(u32 uID)
    {
        // A stream has no fixed slot, so both are searched by ID.
        for (u32 u = 0; u < 2; ++u)
            if (SBS::GetStreamInfo(u).bPresent && SBS::GetStreamInfo(u).uID == uID)
                return SBS::GetStreamInfo(u);
        // Stands for "no such stream". Its volumes are 0, so a caller that must tell a missing
        // stream from a silent one has to look at bPresent.
        return SBS::StreamInfo{false, 0, 0, SBS::SBS_STATE_FINISHED, 0.0f, 0.0f, false};
    }
    static void Flags(u32 uMask, u32 uValues, u32 uID) { SBS::ApplyFlags(uMask, uValues, uID); }
};

TEST_P(BackgroundSoundTest, ChoosesAndFadesTheStreamsForTheListener)
{
    // Against radii of 5 and 20 these points lie outside the zone, halfway through its falloff and
    // at its centre.
    const Kelto_Vector_3 xFar(500, 0, 0), xHalf(12.5f, 0, 0), xCentre(0, 0, 0);
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(uZONE_A, 1, 5.0f, 20.0f));
    Load(std::move(apx));

    // Outside every zone: the default alone, faded in to full volume.
    Update(xFar, 200);
    EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(0).uSoundID);
    EXPECT_FALSE(SBS::GetDesiredStream(1).uSoundID != 0);
    if (Voiced())
    {
        // The 200 updates of 0.02 seconds cover 4 seconds, long enough for the fade to end at
        // exactly 1.
        EXPECT_EQ(1.0f, StreamOf(KELTO_SBS_DEFAULT_ID).fCurrentVolume);
        EXPECT_EQ(SBS::SBS_STATE_PLAYING, StreamOf(KELTO_SBS_DEFAULT_ID).eState);
        // Unplaced, mapped straight to the speakers and filling the rear ones too.
        const u32 uSlot = SBS::GetStreamInfo(0).uID == KELTO_SBS_DEFAULT_ID ? 0u : 1u;
        // The slot was looked up by ID above because the default may be in either one.
        const Kelto_Audio_Voice* pxVoice = SBS::GetStreamVoice(uSlot);
        ASSERT_NE(pxVoice, nullptr);
        EXPECT_FALSE(pxVoice->HasPosition());
        EXPECT_EQ(pxVoice->GetSpeakerMappingType(), (u32)KELTO_SPEAKER_MAPPING_DIRECT);
        EXPECT_EQ(pxVoice->GetRearFillAmplitude(), 1.0f);
    }
    else
        EXPECT_TRUE(SBS::GetStreamVoice(0) == nullptr && SBS::GetStreamVoice(1) == nullptr);
    // Halfway through the outer region: the zone at 0.5 and the default at 1 - 0.5.
    Update(xHalf, 2);
    EXPECT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
    // (20 - 12.5) / (20 - 5) = 0.5.
    EXPECT_EQ(0.5f, SBS::GetDesiredStream(0).fVolume);
    EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(1).uSoundID);
    if (Voiced())
    {
        // This is the volume a stream is heading for. The current volume moves towards it over
        // time, so it is not compared after only two updates.
        EXPECT_EQ(0.5f, StreamOf(1).fDesiredVolume);
        EXPECT_EQ(0.5f, StreamOf(KELTO_SBS_DEFAULT_ID).fDesiredVolume);
    }
    // Inside the inner region the zone is full and the default is not wanted: it is keyed off
    // and falls at 0.33 a second.
    Update(xCentre, 1);
    // The zone at full volume leaves 1 - 1 = 0 for the default, so the second record is empty and
    // has ID 0.
    EXPECT_EQ(0u, SBS::GetDesiredStream(1).uSoundID);
    if (Voiced())
    {
        // Read after the key-off update, so that just the next step of 0.1 seconds is measured:
        // 0.33 * 0.1 = 0.033.
        const float fBefore = StreamOf(KELTO_SBS_DEFAULT_ID).fCurrentVolume;
        EXPECT_EQ(SBS::SBS_STATE_KEYOFF, StreamOf(KELTO_SBS_DEFAULT_ID).eState);
        Update(xCentre, 1, 0.1f);
        EXPECT_NEAR(fBefore - 0.033f, StreamOf(KELTO_SBS_DEFAULT_ID).fCurrentVolume, 1e-4f);
    }
    else
    {
        // Without voices every update drops the finished stream and makes a new one.
        const u32 uBefore = SBS::GetStreamsCreated();
        Update(xCentre, 3);
        // One stream is wanted at the centre, so three updates make exactly three.
        EXPECT_EQ(uBefore + 3, SBS::GetStreamsCreated());
        EXPECT_FALSE(StreamOf(1).bHasVoice);
    }
}

TEST_P(BackgroundSoundTest, AntiSoundsPrioritiesAndFlags)
{
    const Kelto_Vector_3 xCentre(0, 0, 0);
    struct Case
    {
        const char* szName;
        u32 uHashA, uPriorityA, uHashB, uPriorityB;
        // An outer radius of 0 means that the case has no zone B, and its hash is then unused.
        float fOuterB;
        u32 uExpected0, uExpected1;
    } axCases[] = {
        // An anti-sound's inner region keys the default off; it needs no voice.
        {"anti-sound", 0, 0, uZONE_B, 0, 0.0f, 1, 0},
        {"higher priority stays", uZONE_A, 1, uZONE_B, 2, 30.0f, 2, 0},
        {"equal priorities both stay", uZONE_A, 1, uZONE_B, 1, 30.0f, 1, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        SBS::Reset();
        SBS::SetDefaultSound(uDEFAULT, 1.0f, 0);
        std::vector<std::unique_ptr<Zone>> apx;
        apx.push_back(Sphere(c.uHashA, 1, 5.0f, 20.0f, c.uPriorityA));
        if (c.fOuterB > 0.0f)
            apx.push_back(Sphere(c.uHashB, 2, 5.0f, c.fOuterB, c.uPriorityB));
        Load(std::move(apx));
        Update(xCentre, 3);
        // Equal candidates keep the tree's order, so the pair is compared without its order.
        const u32 u0 = SBS::GetDesiredStream(0).uSoundID, u1 = SBS::GetDesiredStream(1).uSoundID;
        EXPECT_TRUE((u0 == c.uExpected0 && u1 == c.uExpected1) || (u0 == c.uExpected1 && u1 == c.uExpected0))
            << u0 << " " << u1;
        // Only the first case has the hash 0 of an anti-sound.
        if (c.uHashA == 0)
        {
            // The anti-sound counts as playing without a voice, on the voiced platform too.
            EXPECT_EQ(SBS::SBS_STATE_PLAYING, StreamOf(1).eState);
            EXPECT_FALSE(StreamOf(1).bHasVoice);
            // In its outer region the default comes back at 1 - v.
            Update(Kelto_Vector_3(17, 0, 0), 2);
            // At 17 the anti-sound is at (20 - 17) / 15 = 0.2, which leaves 0.8 for the default.
            EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(1).uSoundID);
            if (Voiced())
            {
                EXPECT_NEAR(0.8f, StreamOf(KELTO_SBS_DEFAULT_ID).fDesiredVolume, 1e-5f);
            }
        }
    }

    // A zone over a lower one: the lower plays at 1 - the higher's attenuation.
    SBS::Reset();
    // No default is set after this reset, so the two zones are the only candidates.
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(uZONE_A, 1, 5.0f, 40.0f, 0));
    apx.push_back(Sphere(uZONE_B, 2, 5.0f, 20.0f, 3));
    Load(std::move(apx));
    Update(Kelto_Vector_3(12.5f, 0, 0), 3);
    if (Voiced())
    {
        // Zone 2 is at (20 - 12.5) / 15 = 0.5. Zone 1 alone would be at (40 - 12.5) / 35, about
        // 0.79, yet 0.5 is expected: what the higher zone leaves over acts as a limit and is not
        // multiplied by the zone's own falloff.
        EXPECT_EQ(0.5f, StreamOf(2).fDesiredVolume);
        EXPECT_EQ(0.5f, StreamOf(1).fDesiredVolume);
    }

    // Message 192 with mask 1 and values 0 disables zone 2 from the next update.
    Flags(1, 0, 2);
    Flags(1, 0, 77); // names no zone
    // The flag changes at once, but the choice of streams follows only with the next update.
    EXPECT_EQ(0u, SBS::FindSoundByID(2)->m_uFlags & 1u);
    Update(Kelto_Vector_3(12.5f, 0, 0), 1);
    // With zone 2 out, zone 1 moves up to the first record in spite of its lower priority.
    EXPECT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
    EXPECT_NE(2u, SBS::GetDesiredStream(1).uSoundID);
    if (Voiced())
    {
        // One update later the stream may be gone or still fading out, and both are accepted.
        EXPECT_TRUE(!StreamOf(2).bPresent || StreamOf(2).eState == SBS::SBS_STATE_KEYOFF);
    }
}

TEST_P(BackgroundSoundTest, ShapesAndVolumeGroups)
{
    // A new zone is a box unless m_iValueS says otherwise. Inner and outer bounds differ only in
    // x, so the volume falls off along x alone: at x = 2 it is (3 - 2) / (3 - 1) = 0.5.
    Zone xBox;
    xBox.m_xInnerBox = Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1);
    xBox.m_xOuterBox = Kelto_Bounding_Box(-3, 3, -1, 1, -1, 1);
    Zone xCylinder;
    // The value 2 selects a cylinder that stands along y. The ranges are inner and outer radius,
    // then inner and outer full height. At (3, 2, 0) the radius gives (4 - 3) / 2 = 0.5 and the
    // half heights 1 and 3 give (3 - 2) / 2 = 0.5, and their product is 0.25. At y = 3.5 the point
    // is above the outer half height of 3.
    xCylinder.m_iValueS = 2;
    xCylinder.m_afRange[0] = 2.0f;
    xCylinder.m_afRange[1] = 4.0f;
    xCylinder.m_afRange[2] = 2.0f;
    xCylinder.m_afRange[3] = 6.0f;
    const struct
    {
        const Zone* pxZone;
        Kelto_Vector_3 xPoint;
        bool bContains;
        float fVolume;
    } axCases[] = {
        {&xBox, Kelto_Vector_3(0, 0, 0), true, 1.0f},   {&xBox, Kelto_Vector_3(2, 0, 0), true, 0.5f},
        {&xBox, Kelto_Vector_3(3.5f, 0, 0), false, 0.0f}, {&xCylinder, Kelto_Vector_3(3, 2, 0), true, 0.25f},
        {&xCylinder, Kelto_Vector_3(0, 3.5f, 0), false, 0.0f},
    };
    for (const auto& c : axCases)
    {
        EXPECT_EQ(c.bContains, SBS::ContainsPoint(*c.pxZone, c.xPoint)) << c.xPoint.x << "," << c.xPoint.y;
        EXPECT_NEAR(c.fVolume, SBS::ComputeVolume(*c.pxZone, c.xPoint), 1e-5f) << c.xPoint.x << "," << c.xPoint.y;
    }
    // Flag bits 2 and 3: not offered inside the volume group, offered elsewhere in the shape.
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(uZONE_A, 1, 5.0f, 20.0f));
    apx.back()->m_uFlags |= 0x4u | 0x8u;
    apx.back()->m_pxVolumeGroup.reset(new Kelto_VolumeGroup);
    apx.back()->m_pxVolumeGroup->AddVolume(
        new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-2, 2, -2, 2, -2, 2), Kelto_Maths::IdentityQuat));
    Load(std::move(apx));
    Update(Kelto_Vector_3(0, 0, 0), 1);
    // The origin is inside both the sphere's inner region and the cuboid, so the zone is held back
    // and the default takes the first record.
    EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(0).uSoundID);
    Update(Kelto_Vector_3(3, 0, 0), 1);
    // At x = 3 the point has left the cuboid, which ends at 2, but is still within the inner
    // radius of 5, so the zone is offered again.
    EXPECT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
}

// With the system's flag bit 0, a music track that starts keys off both streams (they fade at
// 0.33 a second); without it the music changes nothing.
TEST_P(BackgroundSoundTest, MusicKeysBothStreamsOffWhenTheFlagAsksIt)
{
    for (bool bBlocked : {true, false})
    {
        SCOPED_TRACE(bBlocked);
        SBS::Reset();
        SBS::SetDefaultSound(uDEFAULT, 1.0f, 0);
        SBS::SetBlockedByMusic(bBlocked);
        std::vector<std::unique_ptr<Zone>> apx;
        apx.push_back(Sphere(uZONE_A, 1, 5.0f, 20.0f));
        Load(std::move(apx));
        const Kelto_Vector_3 xHalf(12.5f, 0, 0);
        // Four seconds at the halfway point let both streams settle before the music starts, so a
        // later change of volume is not a leftover fade.
        Update(xHalf, 200);
        ASSERT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
        ASSERT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(1).uSoundID);

        Kelto_Dynamic_Music_System::Initialise();
        Kelto_Dynamic_Music_TrackData* pxTrack = Kelto_Dynamic_Music_System::AddTrack();
        pxTrack->m_xName = "TestLevel70Music";
        pxTrack->m_axLayerFileNames[0] = "TestLevel70Music_drums";
        pxTrack->m_fLoopEnd = 30.0f;
        pxTrack->m_fTempo = 120.0f;
        Kelto_Dynamic_Music_Trigger* pxTrigger = Kelto_Dynamic_Music_System::AddTrigger();
        pxTrigger->m_uHash = 0x51A7B1E2u;
        pxTrigger->m_xName = "TestLevel70MusicStart";
        pxTrigger->SetKind(Kelto_Dynamic_Music_Trigger::KIND_PLAY);
        // The trigger finds its track by the hash of the name, so this string must match the
        // track's m_xName.
        pxTrigger->m_pxPlay->m_uTrack = Kelto_GetHashID("TestLevel70Music");
        ASSERT_TRUE(Kelto_Dynamic_Music_System::ActivateTrigger(0x51A7B1E2u));
        Kelto_Dynamic_Music_System::Update();
        // Stops the test if no music runs; otherwise the case without the flag would pass without
        // showing anything.
        ASSERT_TRUE(Kelto_Dynamic_Music_System::HasActiveTrack());

        // The listener has not moved, so a change in the records can come only from the music.
        Update(xHalf, 1);
        EXPECT_EQ(bBlocked ? 0u : 1u, SBS::GetDesiredStream(0).uSoundID);
        EXPECT_EQ(bBlocked ? 0u : KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(1).uSoundID);
        if (bBlocked)
            for (u32 u = 0; u < 2; ++u)
            {
                // An empty record has priority -1 and volume 0 besides the ID 0.
                EXPECT_EQ(-1, SBS::GetDesiredStream(u).iPriority) << u;
                EXPECT_EQ(0.0f, SBS::GetDesiredStream(u).fVolume) << u;
            }
        if (Voiced())
            for (u32 uID : {1u, KELTO_SBS_DEFAULT_ID})
            {
                // Taken after the update that reacts to the music, so the next 0.1 seconds show
                // either a fall of 0.033 or no change.
                const SBS::StreamInfo xBefore = StreamOf(uID);
                ASSERT_TRUE(xBefore.bPresent) << uID;
                EXPECT_EQ(bBlocked ? SBS::SBS_STATE_KEYOFF : SBS::SBS_STATE_PLAYING, xBefore.eState) << uID;
                Update(xHalf, 1, 0.1f);
                EXPECT_NEAR(xBefore.fCurrentVolume - (bBlocked ? 0.033f : 0.0f), StreamOf(uID).fCurrentVolume, 1e-4f)
                    << uID;
            }
        // Shut down inside the loop, so the second case begins without an active track.
        Kelto_Dynamic_Music_System::Shutdown();
    }
}

// The page as the audio debug tool draws it, through a recording double of the mixer page's hooks.
namespace debugpage
{
struct Drawn
{
    std::string sText;
    u32 uColour;
};
// Holds the texts of the last Render in drawing order, so a test can read their colours after the
// call has returned the strings.
std::vector<Drawn> s_axTexts;
u32 s_uBoxes = 0;
// Fixed metrics keep the page's layout the same in each run.
float LineHeight() { return 14.0f; }
float CharWidth() { return 10.0f; }
float HalfOpacity() { return 0.5f; }
// Positions are dropped: the tests compare the order, words and colours of the texts, not where
// they stand.
void Text(float, float, u32 uColour, const char* sz) { s_axTexts.push_back({sz, uColour}); }
void Line(float, float, float, float, u32) {}
void Box(float, float, float, float, u32) { ++s_uBoxes; }
const Kelto_Sound_Mixer_DebugDraw s_xRecording = {&LineHeight, &CharWidth, &HalfOpacity, &Text, &Line, &Box};
std::vector<std::string> Render()
{
    // Text and box count start afresh, so they describe one drawing of the page and not a sum over
    // several.
    s_axTexts.clear();
    s_uBoxes = 0;
    Kelto_Sound_Mixer_System::SetDebugDrawHooks(&s_xRecording);
    SBS::RenderDebug(0.0f, 0.0f, 340.0f, 380.0f);
    // The hooks are set for this one drawing and then taken away, so nothing drawn later reaches
    // the recording.
    Kelto_Sound_Mixer_System::SetDebugDrawHooks(nullptr);
    std::vector<std::string> as;
    for (const Drawn& x : s_axTexts)
        as.push_back(x.sText);
    return as;
}
} // namespace debugpage

TEST_P(BackgroundSoundTest, TheDebugPageShowsTheDesiredRecordsAndTheSlots)
{
    // Empty: every record and slot says so, and the slots' texts are "None" at 0.
    SBS::Reset();
    EXPECT_EQ(debugpage::Render(), (std::vector<std::string>{"Desired Streams", "0) [None]", "1) [None]", "Active Streams",
                                                            "Stream 0", "[None]", "Stream 1", "[None]"}));
    // Headings grey and values bright, at the tool's alpha for opacity 0.5.
    EXPECT_EQ(debugpage::s_axTexts[0].uColour, 0x7FADA9A1u);
    // The top byte is the alpha: 0.5 * 255 = 127.5, cut to 127 or 0x7F.
    EXPECT_EQ(debugpage::s_axTexts[1].uColour, 0x7FFFE8D1u);
    // Starting values that the call would not produce show that it really writes both results.
    char acText[128] = "untouched";
    float fVolume = -1.0f;
    SBS::GetDebugStreamInfo(0, acText, &fVolume);
    EXPECT_STREQ(acText, "None");
    EXPECT_EQ(fVolume, 0.0f);

    // An anti-sound of priority 3 half-way out, and the default stream (named by its folders
    // and extension removed) under it.
    Kelto_Audio_System::AddStreamInfo("streams\\ambience\\wind.wav", "chunks.klt", 0, 0, 0);
    // The default is named by the hash of the full stream path, so this string must equal the one
    // added above for the page to find the name "wind".
    SBS::SetDefaultSound(Kelto_GetHashID("streams\\ambience\\wind.wav"), 1.0f, 0);
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(0, 1, 5.0f, 20.0f, 3));
    Load(std::move(apx));
    Update(Kelto_Vector_3(12.5f, 0, 0), 2);
    const std::vector<std::string> as = debugpage::Render();
    // An assert and not an expectation, because the next comparison steps six entries into the
    // vector.
    ASSERT_GE(as.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(as.begin(), as.begin() + 6),
              (std::vector<std::string>{"Desired Streams", "0) [Anti Sound]", "   Priority: 3", "1) wind",
                                        "   Priority: N/A (default sound)", "Active Streams"}));
    // Each slot that holds a stream shows its name, volume (an anti-sound's is what it asks),
    // a bar and its state.
    std::vector<std::string> asNames;
    // Which slot holds which stream is not fixed, so the names are collected here and sorted
    // before they are compared.
    for (u32 u = 0; u < 2; ++u)
    {
        acText[0] = 0;
        SBS::GetDebugStreamInfo(u, acText, &fVolume);
        const SBS::StreamInfo x = SBS::GetStreamInfo(u);
        if (!x.bPresent)
            continue;
        asNames.push_back(acText);
        // For a stream with hash 0 the call gives 1, although the page prints the 0.50 that the
        // anti-sound asks for.
        EXPECT_EQ(fVolume, x.uStreamHash ? x.fCurrentVolume : 1.0f) << u;
    }
    std::sort(asNames.begin(), asNames.end());
    EXPECT_EQ(asNames, (std::vector<std::string>{"[Anti Sound]", "wind"}));
    EXPECT_NE(std::find(as.begin(), as.end(), "Volume  : 0.50"), as.end()) << "the anti-sound asks for 0.5";
    // rfind with position 0 matches only at the start of a text, so this counts the state lines,
    // one for each of the two slots.
    EXPECT_EQ(std::count_if(as.begin(), as.end(), [](const std::string& s) { return s.rfind("State   : ", 0) == 0; }), 2);
    // Counts the boxes of the single Render above, as the later calls draw nothing.
    EXPECT_EQ(debugpage::s_uBoxes, 4u);
    // Index 2 names no slot: the caller's buffer and volume stay.
    std::strcpy(acText, "untouched");
    // Set again because the loop above has overwritten it; an unchanged -1 then proves that the
    // call wrote nothing.
    fVolume = -1.0f;
    SBS::GetDebugStreamInfo(2, acText, &fVolume);
    EXPECT_STREQ(acText, "untouched");
    EXPECT_EQ(fVolume, -1.0f);
}

// Runs every test of the suite twice, first on the server platform and then with fake voices.
INSTANTIATE_TEST_SUITE_P(BackgroundSounds, BackgroundSoundTest, ::testing::Values(false, true), PlatformName);
} // namespace
} // namespace kelto_soundevent_test
