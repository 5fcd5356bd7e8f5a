/*
 * Writes sound chunks of many versions, some of which must be refused, to a scratch file and
 * checks what the loader hands to the audio system. The level data writers produce the bytes, with
 * a few chunks built by hand to carry an impossible count. References are resolved while loading,
 * so samples go in before the events that play them and events before the phonons that use them. A
 * settings chunk placed behind the one under test arrives intact only if the loader left the
 * stream in the right place.
 */
#include "kelto/independent/chunksystem/kelto_chunk_soundevent.h"

#include <gtest/gtest.h>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/audio_system_double.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"

namespace
{

class SoundEventChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }
    // Writes one event, loads it and returns what the double now holds for that name. The old
    // entry is erased first because the loader leaves alone an event it already has. A reference
    // returned earlier for the same name must not be used after the next call.
    const Kelto_SoundEvent& LoadEvent(u32 uVersion, const Talmor_LevelData_Event& rxEvent)
    {
        m_xAudio.m_xEvents.erase(Kelto_GetHashID(rxEvent.sName.c_str()));
        EXPECT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteEventChunk(s, uVersion, rxEvent); }));
        const Kelto_SoundEvent* px = m_xAudio.Event(rxEvent.sName.c_str());
        // Returned when the event is missing, so the caller's checks fail instead of following
        // null. EXPECT is used because the ASSERT macros return void and do not compile in a
        // function with a result.
        static const Kelto_SoundEvent s_xNone;
        EXPECT_NE(px, nullptr);
        return px ? *px : s_xNone;
    }

    ScratchFolder m_xFolder;
    AudioSystemDouble m_xAudio;
    Kelto_TestAssertCapture m_xAsserts;
};

} // namespace

TEST_F(SoundEventChunkTest, SamplesOfEveryVersion)
{
    for (u32 v = 0; v <= 6; ++v)
    {
        SCOPED_TRACE(v);
        // Each version gets its own name, since a sample already known would not be read again.
        const std::string sName = "Sample_" + std::to_string(v);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteSampleChunk(s, v, sName.c_str());
            Talmor_LevelData_WriteGlobalSettingsChunk(s, 0, 100 + v);
        }));
        const Kelto_SoundEvent_Sample* px = m_xAudio.Sample(sName.c_str());
        ASSERT_NE(px, nullptr);
        // The third float is the volume multiplier; the first has no effect.
        EXPECT_FLOAT_EQ(px->m_fVolumeFactor, 0.75f);
        EXPECT_FLOAT_EQ(px->m_fPitchFactor, 1.25f);
        EXPECT_EQ(px->m_uBufferHash, 0x50u);
        EXPECT_TRUE(px->m_bLooping);
        EXPECT_STREQ(px->m_xLabel1.GetString(), "one");
        EXPECT_STREQ(px->m_xLabel3.GetString(), "three");
        // Fields a version lacks must hold their defaults: version 1 gives "Default", a play
        // length of 0 and no streaming, while version 4 has the label and 0.5 but still does not
        // stream.
        EXPECT_STREQ(px->m_xLabel2.GetString(), v >= 2 ? "two" : "Default");
        EXPECT_FLOAT_EQ(px->m_fPlayLength, v >= 4 ? 0.5f : 0.0f);
        EXPECT_EQ(px->m_bStreamed, v >= 6);
        // v1+ skipped their 8n bytes: the next chunk was read from its start.
        EXPECT_EQ(m_xAudio.m_uGlobalLimit, 100 + v);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteSampleChunk(s, 7, "Newer");
        s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'S', 'M'), 1, 0);
        Talmor_LevelData_WriteSoundString(s, "Huge");
        s << 0u;
        Talmor_LevelData_WriteSoundString(s, "x");
        s << 1.0f << 1.0f << 1.0f << false;
        Talmor_LevelData_WriteSoundString(s, "a");
        Talmor_LevelData_WriteSoundString(s, "b");
        // At 8 bytes an entry this count asks for 0x80000000 bytes, one more than the largest s32,
        // while the chunk ends here with none left. A size check done in s32 would see a negative
        // number.
        s << (s32)0x10000000;
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 7 for sound sample"));
    EXPECT_TRUE(m_xAsserts.Has("do not fit"));
    EXPECT_EQ(m_xAudio.Sample("Newer"), nullptr);
}

TEST_F(SoundEventChunkTest, AnExistingSampleOrEventIsNotReadAgain)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteSampleChunk(s, 6, "Twice"); }));
    m_xAudio.m_xSamples.begin()->second->m_fVolumeFactor = 3.0f;
    Talmor_LevelData_Event e;
    e.sName = "TwiceEvent";
    LoadEvent(22, e);
    m_xAudio.m_xEvents.begin()->second->m_fOuterRadius = 1.0f;
    // LoadEvent would erase the event first, so this goes through Load. Both chunks are expected
    // to be passed over without a report.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteSampleChunk(s, 6, "Twice");
        Talmor_LevelData_WriteEventChunk(s, 22, e);
    }));
    EXPECT_FLOAT_EQ(m_xAudio.Sample("Twice")->m_fVolumeFactor, 3.0f);
    EXPECT_FLOAT_EQ(m_xAudio.Event("TwiceEvent")->m_fOuterRadius, 1.0f);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundEventChunkTest, EventFieldsOfEveryVersion)
{
    for (u32 v = 8; v <= 22; ++v)
    {
        SCOPED_TRACE(v);
        Talmor_LevelData_Event e;
        e.sName = "Event_" + std::to_string(v);
        // With this key set the preset fade reads 0.3 from version 17. The curve test leaves the
        // key at its default and expects -1 at version 18.
        e.uPresetKey = 0x5E7u;
        const Kelto_SoundEvent& rx = LoadEvent(v, e);
        EXPECT_FLOAT_EQ(rx.m_afVolumeRange[1], 0.9f);
        EXPECT_FLOAT_EQ(rx.m_xPan.y, 0.9f);
        EXPECT_TRUE(rx.m_bLooping);
        EXPECT_FLOAT_EQ(rx.m_fOuterDistance, 40.0f);
        EXPECT_STREQ(rx.m_xLabel2.GetString(), "l2");
        EXPECT_FLOAT_EQ(rx.m_fOuterRadius, 500.0f);
        EXPECT_EQ(rx.m_uMaxInstances, 4u);
        EXPECT_EQ(rx.m_uInstanceGroup, 0x77u);
        EXPECT_STREQ(rx.m_xLabel4.GetString(), "l4");
        EXPECT_EQ(rx.m_ucProbability, 60);
        EXPECT_FLOAT_EQ(rx.m_afDurationRange[1], 2.0f);
        EXPECT_EQ(rx.m_uReportValue, v >= 9 ? 9u : 0u);
        EXPECT_EQ(rx.m_uVoicePriority, v >= 10 ? 10u : 0u);
        // Versions below 11 set the master-DSP flag.
        EXPECT_EQ((rx.m_uFlags & 0x20u) != 0, v < 11);
        // Below the version that introduced a field the loader must supply a default, and it is
        // not always 0: version 11 gives a fade of 0.1 and, like version 12, a limit behaviour of
        // 1.
        EXPECT_FLOAT_EQ(rx.m_fFadeOutTime, v >= 12 ? 0.625f : 0.1f);
        EXPECT_EQ(rx.m_uLimitBehaviour, v >= 13 ? 2u : 1u);
        EXPECT_EQ(rx.m_uStopEvent, v >= 16 ? 17u : 0u);
        EXPECT_EQ(rx.m_uMixerPreset, v >= 17 ? 0x5E7u : 0u);
        EXPECT_FLOAT_EQ(rx.m_fMixerPresetFade, v >= 17 ? 0.3f : 0.0f);
        EXPECT_EQ(rx.m_iPositionalMode, v >= 20 ? 2 : 0);
        EXPECT_FLOAT_EQ(rx.m_fMinRetriggerInterval, v >= 22 ? 1.5f : 0.0f);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundEventChunkTest, OldFlagLayoutAndSpeakerModes)
{
    struct Case
    {
        u32 uStored;
        s32 iMode;
        u32 uFlags;
        s32 iMapping;
        s32 iPan;
        s32 iRear;
        // Modes 2 and 3 select mapping 1 and raise the inner distance from 2 to 39.5, which is 0.5
        // below the outer distance of 40. Mode 9 falls back to mapping 0 and keeps the distance as
        // stored.
        float fMinimum;
    };
    // Stored bits 0-4 stay; 6, 7, 8, 10, 11 move to 5-9; 5 is the pan flag, 9 the rear fill;
    // the defaults' higher bits stay (0x400 then follows the speaker mode).
    const Case axCases[] = {
        {0x0000001Fu, 1, 0x01Fu | 0x20u, 0, 0, 0, 2.0f},
        {0x00000DC0u, 4, 0x3E0u | 0x400u, 0, 0, 0, 2.0f},
        {0x00000020u, 0, 0x400u | 0x20u, 0, 1, 0, 2.0f},
        {0x00000020u, 1, 0x20u, 0, 1, 0, 2.0f},
        {0x00000200u, 3, 0x400u | 0x20u, 1, 0, 1, 39.5f},
        {0x00000000u, 2, 0x400u | 0x20u, 1, 0, 0, 39.5f},
        {0x00000000u, 9, 0x400u | 0x20u, 0, 0, 0, 2.0f},
    };
    // Second row: 0xDC0 is bits 6, 7, 8, 10 and 11, which become bits 5 to 9, 0x3E0; the
    // master-DSP flag 0x20 is already among them. Speaker mode 1 is the one in the table that
    // leaves 0x400 out.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iMode);
        Talmor_LevelData_Event e;
        e.uFlags = c.uStored;
        e.iOldSpeakerMode = c.iMode;
        const Kelto_SoundEvent& rx = LoadEvent(8, e);
        EXPECT_EQ(rx.m_uFlags, c.uFlags);
        EXPECT_EQ(rx.m_iSpeakerMapping, c.iMapping);
        EXPECT_EQ(rx.m_iPositionalMode, c.iPan);
        EXPECT_EQ(rx.m_iRearFillMode, c.iRear);
        EXPECT_FLOAT_EQ(rx.m_fInnerDistance, c.fMinimum);
    }
    // From version 20 the flags are stored as they are and no distance is raised.
    Talmor_LevelData_Event e;
    // At version 8 this bit 9 became the rear fill mode and vanished from the flags; here it must
    // survive as 0x200, and no 0x20 is added.
    e.uFlags = 0x200u;
    e.aiSpeaker[0] = 1;
    const Kelto_SoundEvent& rx = LoadEvent(20, e);
    EXPECT_EQ(rx.m_uFlags, 0x200u);
    EXPECT_FLOAT_EQ(rx.m_fInnerDistance, 2.0f);
}

TEST_F(SoundEventChunkTest, PlayablesFoundAreKeptInOrderAndMissingOnesReported)
{
    // The samples have to exist before the event loads, because its hashes are looked up at that
    // moment. 0xB0B0 matches nothing, so three stored entries shrink to two and C moves up to
    // index 1.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteSampleChunk(s, 6, "A");
        Talmor_LevelData_WriteSampleChunk(s, 6, "C");
    }));
    Talmor_LevelData_Event e;
    e.axPlayables = {{Kelto_GetHashID("A"), 0}, {0xB0B0u, 0}, {Kelto_GetHashID("C"), 0}};
    e.iPlaybackType = 4;
    const Kelto_SoundEvent& rx = LoadEvent(22, e);
    ASSERT_EQ(rx.m_apxPlayables.size(), 2u);
    EXPECT_EQ(rx.m_apxPlayables[0], m_xAudio.Sample("A"));
    EXPECT_EQ(rx.m_apxPlayables[1], m_xAudio.Sample("C"));
    EXPECT_TRUE(m_xAsserts.Has("Failed to find sample 0xb0b0 for event event"));
    // Through type 2, then the stored type over the playables found.
    EXPECT_EQ(m_xAudio.m_asCalls, (std::vector<std::string>{"type 2 over 2", "type 4 over 2"}));

    // An event played by another, and a kind that is neither sample nor event.
    m_xAsserts.Clear();
    Talmor_LevelData_Event f;
    // Another name is needed, as LoadEvent would otherwise erase the event this one plays.
    f.sName = "Outer";
    // Kind 0 is a sample and 1 an event. Kind 7 is reported but still looked up as an event, so
    // both entries resolve to the same object.
    f.axPlayables = {{Kelto_GetHashID("event"), 1}, {Kelto_GetHashID("event"), 7}};
    const Kelto_SoundEvent& rxOuter = LoadEvent(22, f);
    ASSERT_EQ(rxOuter.m_apxPlayables.size(), 2u);
    EXPECT_EQ(rxOuter.m_apxPlayables[1], m_xAudio.Event("event"));
    EXPECT_TRUE(m_xAsserts.Has("xID.m_eType == KELTO_SOUND_PLAYABLE_EVENT"));

    m_xAsserts.Clear();
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        s.BeginChunk(KELTO_CHUNK_ID('S', 'D', 'E', 'V'), 22, 0);
        Talmor_LevelData_WriteSoundString(s, "Huge");
        s << 1u << 1.0f << 1.0f << 1.0f << 1.0f << 0.0f << 0.0f << 0.5f << 1.0f << (s32)3 << 0u << false;
        s << 1.0f << 2.0f << 0x10000000u;
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xAsserts.Has("do not fit"));
}

TEST_F(SoundEventChunkTest, VariableParametersMixingChannelAndRolloffCurves)
{
    Talmor_LevelData_Event e;
    e.iPlaybackType = 5;
    e.sChannel = "Missing";
    // Type 5 events come out with variable parameters. A channel that cannot be found is reported,
    // yet the event is still kept.
    const Kelto_SoundEvent& rx5 = LoadEvent(22, e);
    EXPECT_FLOAT_EQ(rx5.m_pxVariableParams->m_fHoldTimeMin, 0.1f);
    EXPECT_FLOAT_EQ(rx5.m_pxVariableParams->m_fPitchRampMax, 0.6f);
    EXPECT_STREQ(rx5.m_xLabel1.GetString(), "l1");
    EXPECT_TRUE(m_xAsserts.Has("Failed to get mixer Missing for event event"));

    // "Master" is never looked up.
    m_xAsserts.Clear();
    e.sChannel = "Master";
    EXPECT_EQ(LoadEvent(22, e).m_pxMixingChannel, nullptr);
    EXPECT_EQ(m_xAsserts.Count(), 0u);

    // v18-20: a float curve over [0, 1] sampled at 8 points, x scaled by the maximum distance.
    e.uFlags = 0x100u;
    // Version 18 still uses the old flag layout, where 0x100 is bit 8 and becomes bit 7, 0x80.
    // That is the curve flag set directly for version 21 below.
    const Kelto_SoundEvent& rx18 = LoadEvent(18, e);
    ASSERT_NE(rx18.m_pxDistanceCurve, nullptr);
    ASSERT_EQ(rx18.m_pxDistanceCurve->GetNumPoints(), 8u);
    EXPECT_FLOAT_EQ(rx18.m_pxDistanceCurve->GetPoint(0)->x, 0.0f);
    EXPECT_FLOAT_EQ(rx18.m_pxDistanceCurve->GetPoint(7)->x, 40.0f);
    EXPECT_NEAR(rx18.m_pxDistanceCurve->GetPoint(0)->y, 1.0f, 1e-4f);
    EXPECT_NEAR(rx18.m_pxDistanceCurve->GetPoint(7)->y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rx18.m_fMixerPresetFade, -1.0f);

    // v21+: an audio graph read directly; a graph of an unknown version is reported.
    e.uFlags = 0x80u;
    const Kelto_SoundEvent& rx21 = LoadEvent(21, e);
    ASSERT_NE(rx21.m_pxDistanceCurve, nullptr);
    // The second point's tools data were skipped: the fields after the curve read in place.
    ASSERT_EQ(rx21.m_pxDistanceCurve->GetNumPoints(), 2u);
    EXPECT_FLOAT_EQ(rx21.m_pxDistanceCurve->GetPoint(1)->x, 40.0f);
    EXPECT_EQ(rx21.m_iSpeakerMapping, 1);
    e.uGraphVersion = 1;
    LoadEvent(21, e);
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version in kelto audio graph (need new code?)"));
}

TEST_F(SoundEventChunkTest, EventVersionRefusals)
{
    Talmor_LevelData_Event e;
    // Both chunks are refused without failing the load: Load still returns true and no event is
    // registered.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteEventChunk(s, 7, e);
        Talmor_LevelData_WriteEventChunk(s, 23, e);
    }));
    EXPECT_TRUE(m_xAsserts.Has("Sound event chunk  version 7 is too old (oldest supported is 8)"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 23 for sound event"));
    EXPECT_TRUE(m_xAudio.m_xEvents.empty());
}

TEST_F(SoundEventChunkTest, MappingsAndGlobalSettings)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteMappingChunk(s, 0, 0xA1u, 0xB2u);
        Talmor_LevelData_WriteGlobalSettingsChunk(s, 0, 12);
        // The refused chunks carry different values, so a loader that read them anyway would add a
        // second mapping or leave 99 as the limit.
        Talmor_LevelData_WriteMappingChunk(s, 1, 0xC3u, 0xD4u);
        Talmor_LevelData_WriteGlobalSettingsChunk(s, 1, 99);
    }));
    EXPECT_EQ(m_xAudio.m_axMappings, (std::vector<std::pair<u32, u32>>{{0xA1u, 0xB2u}}));
    EXPECT_EQ(m_xAudio.m_uGlobalLimit, 12u);
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 1 for sound event mapping"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 1 for global sound settings"));
}

TEST_F(SoundEventChunkTest, PhononsOfEveryVersionWithAndWithoutToolsData)
{
    Talmor_LevelData_Event e;
    LoadEvent(22, e);
    for (u32 v = 0; v <= 7; ++v)
        for (const u32 uHeaderFlags : {0u, 1u})
        {
            SCOPED_TRACE(v * 10 + uHeaderFlags);
            // The GUIDs repeat in each round, and a phonon whose GUID is in use would be dropped
            // instead of stored.
            m_xAudio.m_xPhonons.clear();
            Talmor_LevelData_Phonon p;
            p.uEventHash = Kelto_GetHashID("event");
            // Box-shaped, clipped, initially on, and one flag of the old bools each.
            p.uFlags = 0x1u | 0x2u | 0x4u | 0x10u | 0x200u;
            Talmor_LevelData_Phonon q = p;
            // Two phonons per chunk: the second comes out right only if the first was read to its
            // exact end.
            q.uGuid = 6001;
            ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
                Talmor_LevelData_WritePhononChunk(s, v, uHeaderFlags, {p, q});
                Talmor_LevelData_WriteGlobalSettingsChunk(s, 0, 200 + v);
            }));
            EXPECT_EQ(m_xAudio.m_uGlobalLimit, 200 + v);
            ASSERT_EQ(m_xAudio.m_xPhonons.size(), 2u);
            const Kelto_Phonon& rx = *m_xAudio.m_xPhonons.at(6000);
            EXPECT_EQ(rx.m_pxEvent, m_xAudio.Event("event"));
            // The same 0x217 is expected from each version, whether the file holds a flag word or
            // separate bools.
            EXPECT_EQ(rx.m_uFlags, p.uFlags);
            EXPECT_FLOAT_EQ(rx.m_fMaximumDistance, 12.0f);
            EXPECT_FLOAT_EQ(rx.m_xBoxHalfExtents.z, 4.0f);
            EXPECT_FLOAT_EQ(rx.m_fValue, 0.25f);
            EXPECT_FLOAT_EQ(rx.m_xBoundingBox.MaxX, 5.0f);
            EXPECT_FLOAT_EQ(rx.m_fSecondaryRadius, v >= 4 ? 6.5f : 0.0f);
            EXPECT_FLOAT_EQ(rx.m_fClipValue, v >= 6 ? 0.75f : 0.0f);
            EXPECT_FLOAT_EQ(rx.m_fValueB, v >= 7 ? 0.875f : 0.0f);
            // Below v2 the old clip box (turned by v1's orientation) is the clip volume.
            ASSERT_EQ(rx.m_xClipVolume.GetNumberOfVolumes(), v < 2 ? 1u : 0u);
            if (v < 2)
            {
                // Version 0 has no orientation to apply, so the box keeps a w of 1; version 1
                // stores one whose w is 0.8.
                EXPECT_FLOAT_EQ(rx.m_xClipVolume.GetVolumeOrient(0)->w, v == 1 ? 0.8f : 1.0f);
            }
            // Box-shaped: the activation range is the half extents' length.
            EXPECT_FLOAT_EQ(rx.m_fActivationRange, 5.0f);
            EXPECT_TRUE(rx.m_bInitiallyOn);
            EXPECT_TRUE(rx.m_bLoaded);
            EXPECT_EQ(m_xAudio.m_auFinished.back(), 6001u);
        }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(SoundEventChunkTest, PhononRefusalsAndRepeatedGuids)
{
    Talmor_LevelData_Phonon p;
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WritePhononChunk(s, 7, 0, {p});
        // A GUID in use: read into a temporary phonon and dropped; the next one still loads.
        Talmor_LevelData_Phonon q;
        q.uGuid = 6002;
        Talmor_LevelData_WritePhononChunk(s, 7, 0, {p, q});
        Talmor_LevelData_WritePhononChunk(s, 8, 0, {q});
        Talmor_LevelData_WritePhononChunk(s, 7, 0, {q}, 1000);
    }));
    EXPECT_EQ(m_xAudio.m_xPhonons.size(), 2u);
    // 6000 appears once although two chunks hold it: the dropped copy is not reported as finished
    // either.
    EXPECT_EQ(m_xAudio.m_auFinished, (std::vector<u32>{6000u, 6002u}));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 8 for sound event phonon"));
    EXPECT_TRUE(m_xAsserts.Has("Phonon chunk: 1000 phonons do not fit")) << m_xAsserts.Text();
    m_xAsserts.Clear();
    // -1 - 0x7FFFFFFF is the lowest s32, spelt this way because 2147483648 does not fit an int. A
    // check for too large a count alone would let a negative one pass.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WritePhononChunk(s, 7, 0, {}, -1 - 0x7FFFFFFF); }));
    EXPECT_TRUE(m_xAsserts.Has("Phonon chunk: -2147483648 phonons do not fit")) << m_xAsserts.Text();
    EXPECT_EQ(m_xAudio.m_xPhonons.size(), 2u);
}

TEST_F(SoundEventChunkTest, WithoutAnAudioSystemEveryVersionIsReadAndDropped)
{
    // With no system installed the loader has nowhere to put results but must still consume each
    // chunk, and it keeps reporting damage in the data itself.
    Kelto_Chunk_AudioSystem::Install(nullptr);
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteSoundChunks(s); }));
    // Lookups and their reports belong to the audio systems.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteDamagedSoundChunks(s); }));
    EXPECT_EQ(m_xAsserts.Count(), 4u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Invalid effect enum"));
    EXPECT_TRUE(m_xAsserts.Has("Sound event chunk  version 7 is too old (oldest supported is 8)"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown chunk version 14 for sound mixers"));
    EXPECT_TRUE(m_xAsserts.Has("Phonon chunk: 1000 phonons do not fit"));
    Kelto_Chunk_AudioSystem::Install(&m_xAudio);
}
