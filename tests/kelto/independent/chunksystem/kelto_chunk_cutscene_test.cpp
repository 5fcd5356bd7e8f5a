/*
 * Writes cutscene chunks with the level data tools, loads them and checks the records built from
 * them for each stored version. The chunks depend on their order: a cutscene opens slots for
 * actors and events, an actor opens slots for tracks and attachments, and each later chunk goes to
 * the current cutscene or actor of its own load. The tests therefore cover the chunk after a
 * refused, nested or missing one as much as the chunk itself. A double of the cutscene system
 * keeps the finished records and can be told to refuse names, actors or attachments.
 */
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/kelto/independent/chunksystem/cutscene_system_double.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{

// The system double and the report capture live for the whole test, so cutscenes and reports of
// several loads add up. Tests that load in a loop use a new cutscene name, or a capture of their
// own, for each pass.
class CutsceneChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    bool Load(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
    {
        return LoadWrittenChunkFile(m_xFolder, fnWrite);
    }

    ScratchFolder m_xFolder;
    CutsceneSystemDouble m_xSystem;
    Kelto_TestAssertCapture m_xAsserts;
};

// iActors and iEvents are the slot counts stored in the cutscene chunk, not chunks written: each
// actor or event has to be written separately after it, and slots without one stay empty.
Talmor_LevelData_Cutscene Cutscene(const char* szName, u32 uVersion, s32 iActors, s32 iEvents = 0)
{
    Talmor_LevelData_Cutscene c;
    c.sName = szName;
    c.uVersion = uVersion;
    c.iActors = iActors;
    c.iEvents = iEvents;
    return c;
}

// iType selects the kind the tests rely on: 0 is a camera, 1 a shape and 2 a hierarchy actor.
// iTracks is again a number of slots, to be filled by track chunks.
Talmor_LevelData_CutsceneActor Actor(s32 iType, u32 uVersion = 27, const char* szName = "Actor", s32 iTracks = 0)
{
    Talmor_LevelData_CutsceneActor a;
    a.iType = iType;
    a.uVersion = uVersion;
    a.sName = szName;
    a.iTracks = iTracks;
    return a;
}

const f32 PI = 3.14159265358979f;

} // namespace

TEST_F(CutsceneChunkTest, EveryCutsceneVersionReadsItsOwnFieldsAndEndsWhereItsActorBegins)
{
    struct Case
    {
        u32 uVersion;
        s32 iType;
        f32 fStartTime;
        u32 uLegacyID;
        u32 uMixer;
        bool bOption;
        u32 uSender;
    };
    const u32 uMixer = Kelto_GetHashID("Cutscene");
    // Each row is what a reader of that version must produce, with defaults for fields the version
    // does not have. The type is stored by version 5, the start time by 16, the legacy ID by 19,
    // mixer and option by 21 and the sender by 24, where 2001 takes the place of the default 999.
    const Case axCases[] = {
        {4, 0, 0.0f, 0xFFFFFFFFu, 0, false, 999},      {5, 3, 0.0f, 0xFFFFFFFFu, 0, false, 999},
        {12, 3, 0.0f, 0xFFFFFFFFu, 0, false, 999},     {14, 3, 0.0f, 0xFFFFFFFFu, 0, false, 999},
        {16, 3, 1.5f, 0xFFFFFFFFu, 0, false, 999},     {19, 3, 1.5f, 42, 0, false, 999},
        {21, 3, 1.5f, 42, uMixer, true, 999},          {23, 3, 1.5f, 42, uMixer, true, 999},
        {24, 3, 1.5f, 42, uMixer, true, 2001},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestAssertCapture xReports;
        const std::string sName = "Cutscene_" + std::to_string(c.uVersion);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_Cutscene x = Cutscene(sName.c_str(), c.uVersion, 1);
            // Words the reader has to step over. Passing over the wrong number would shift the
            // fields behind them.
            x.iSkippedWords = 2;
            Talmor_LevelData_WriteCutsceneChunk(s, x);
            // The actor acts as a probe: if the cutscene were read too short or too long, it would
            // not arrive intact.
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1));
        }));
        Kelto_Cutscene_Record& rx = m_xSystem.Cutscene(sName.c_str());
        EXPECT_EQ(rx.m_iType, c.iType);
        EXPECT_STREQ(rx.m_xFolder.GetString(), "Cutscenes\\Intro");
        EXPECT_TRUE(rx.m_bHasSoundtrack);
        EXPECT_FLOAT_EQ(rx.m_fEndTime, 12.5f);
        EXPECT_EQ(rx.m_uFlags, 0x5u);
        EXPECT_FLOAT_EQ(rx.m_fSoundtrackVolume, 0.75f);
        EXPECT_FLOAT_EQ(rx.m_fStartTime, c.fStartTime);
        EXPECT_EQ(rx.m_uLegacyID, c.uLegacyID);
        EXPECT_EQ(rx.m_uMixerPreset, c.uMixer);
        EXPECT_EQ(rx.m_bOption, c.bOption);
        EXPECT_EQ(rx.m_uEndMessageSender, c.uSender);
        EXPECT_FLOAT_EQ(rx.m_xOrigin.z, 3.0f);
        // Read to its end: the actor after it was read whole, and nothing was left over.
        ASSERT_TRUE(rx.m_apxActors[0]);
        EXPECT_EQ(rx.m_apxActors[0]->m_uActorID, 7u);
        EXPECT_FALSE(xReports.Has("Unexpected end position")) << xReports.Text();
        // Versions below 14 fail this condition and are reported, yet they are read in full, as
        // the values above show.
        EXPECT_EQ(xReports.Has("pxChunk->Version >= 14"), c.uVersion < 14);
        // The system is told that a cutscene is loaded at the end of its file, so the last entry
        // is the one from this pass.
        EXPECT_EQ(m_xSystem.m_asLoaded.back(), sName);
    }
}

TEST_F(CutsceneChunkTest, TheEngineClassReadsNoGameWordAndVersionSevenIsReportedButRead)
{
    // Makes the system use the engine's own cutscene class in place of the game's, which reads one
    // word more at this version.
    m_xSystem.m_bGameClass = false;
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // Version 22 written for the game's class: the engine's class leaves its word unread.
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Engine", 22, 0));
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Seven", 7, 0));
    }));
    // One word of 4 bytes is left over. The loader reports it and still goes on to the next chunk,
    // as the version 7 cutscene shows.
    EXPECT_TRUE(m_xAsserts.Has("Unexpected end position for chunk CUTS: didn't read 4 bytes")) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("This cutscene version no longer supported."));
    EXPECT_EQ(m_xSystem.Cutscene("Seven").m_iType, 3);
}

TEST_F(CutsceneChunkTest, NameListsStripTheCurrentFolderAndKeepTheirIndices)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_Cutscene c = Cutscene("Names", 24, 0);
        c.xSkins = Talmor_LevelData_CutsceneNames({"./a/b"});
        // Three forms of path: with the current folder in front, without it, and with a doubled
        // slash after the dot.
        c.xSkinFiles = Talmor_LevelData_CutsceneNames({"./a/b", "x/y", ".//c"});
        // Ten names at indices 1 and 9 of a list stored with capacity 12; one at 40 is dropped.
        c.xAnimations.axEntries = {{1, "One"}, {9, "Nine"}, {40, "Lost"}};
        c.xAnimations.iStoredCapacity = 12;
        c.xAnimationFiles = Talmor_LevelData_CutsceneNames({"./Anims/One"});
        Talmor_LevelData_WriteCutsceneChunk(s, c);
    }));
    Kelto_Cutscene_Record& rx = m_xSystem.Cutscene("Names");
    // Only file names are stripped.
    EXPECT_STREQ(rx.m_xSkinNames.GetName(0), "./a/b");
    // Removing the leading "./" also turns the remaining slashes into backslashes. The name
    // without that prefix, "x/y", is left exactly as stored.
    EXPECT_STREQ(rx.m_xSkinFileNames.GetName(0), "a\\b");
    EXPECT_STREQ(rx.m_xSkinFileNames.GetName(1), "x/y");
    EXPECT_STREQ(rx.m_xSkinFileNames.GetName(2), "c");
    EXPECT_STREQ(rx.m_xAnimationFileNames.GetName(0), "Anims\\One");
    // One more than the stored capacity of 12. Indices 0 to 12 are therefore valid, 9 fits and 40
    // does not.
    EXPECT_EQ(rx.m_xAnimationNames.GetCapacity(), 13);
    EXPECT_STREQ(rx.m_xAnimationNames.GetName(9), "Nine");
    // Slots that no entry names stay null, so callers have to expect gaps in the list.
    EXPECT_EQ(rx.m_xAnimationNames.GetName(0), nullptr);
    EXPECT_TRUE(m_xAsserts.Has("index>=0 && index<m_iNumEntriesAllocated"));
    // The dropped entry's string was read past: the rest of the body is in place.
    EXPECT_FLOAT_EQ(rx.m_fSoundtrackVolume, 0.75f);
}

TEST_F(CutsceneChunkTest, NameListCountsAndCapacitiesBeyondTheChunkRefuseTheCutscene)
{
    // 8 only selects the case with a false entry count; it is not stored itself. The other value
    // is stored as the capacity, and one more than it no longer fits a signed 32-bit number.
    for (const s32 iCapacity : {8, 0x7FFFFFFF})
    {
        SCOPED_TRACE(iCapacity);
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_Cutscene c = Cutscene("Huge", 24, 1);
            c.xSkins = Talmor_LevelData_CutsceneNames({"One"});
            // 100000 entries are claimed while the list holds one name.
            if (iCapacity == 8)
                c.xSkins.iStoredCount = 100000;
            else
                c.xSkins.iStoredCapacity = iCapacity;
            Talmor_LevelData_WriteCutsceneChunk(s, c);
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1));
        }));
        EXPECT_TRUE(xReports.Has(iCapacity == 8 ? "Name list: 100000 entries do not fit" : "Name list: a capacity of 2147483647"))
            << xReports.Text();
        // Neither the cutscene nor its actor is kept.
        EXPECT_TRUE(m_xSystem.m_apxCutscenes.empty());
        // The list's own report is the only one. The actor that follows belongs to a refused
        // cutscene and is dropped silently.
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    }
}

TEST_F(CutsceneChunkTest, ACutsceneWithoutSlotsHasNoArraysAndLaterChunksFindNoSlot)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // No actor slots and a negative event count: both must end as empty arrays, not as an
        // attempt to allocate.
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Empty", 24, 0, -3));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1));
        Talmor_LevelData_CutsceneEvent e;
        Talmor_LevelData_WriteCutsceneEventChunk(s, e);
    }));
    Kelto_Cutscene_Record& rx = m_xSystem.Cutscene("Empty");
    EXPECT_TRUE(rx.m_apxActors.empty());
    EXPECT_TRUE(rx.m_apxEvents.empty());
    // With zero slots the very first actor and event are already one too many. Each is reported,
    // but its body is still read to the end.
    EXPECT_TRUE(m_xAsserts.Has("NextActorIndex<CurrentCutscene->NumberOfActors"));
    EXPECT_TRUE(m_xAsserts.Has("NextEventIndex<CurrentCutscene->NumberOfEvents"));
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
}

TEST_F(CutsceneChunkTest, AStoredNameRefusesTheCutsceneAndItsActors)
{
    // The double now treats a cutscene named "Intro" as already present; the check goes by the
    // hash of the name.
    m_xSystem.m_auStored.insert(Kelto_GetHashID("Intro"));
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // "First" keeps a free actor slot, and its actor a free track slot. If the chunks after
        // the refused cutscene still went to the one before, they would land there.
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("First", 24, 2));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "Kept", 1));
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Intro", 24, 1));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "Refused"));
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
    }));
    EXPECT_TRUE(m_xAsserts.Has("This cutscene already exists"));
    ASSERT_EQ(m_xSystem.m_apxCutscenes.size(), 1u);
    // Neither the actor nor the track went to the cutscene before.
    Kelto_Cutscene_Record& rx = m_xSystem.Cutscene("First");
    EXPECT_STREQ(rx.m_apxActors[0]->m_xName.GetString(), "Kept");
    EXPECT_FALSE(rx.m_apxActors[1]);
    EXPECT_FALSE(rx.m_apxActors[0]->m_apxTracks[0]);
    // Only the refused cutscene is reported; its actor and track are skipped without a word.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
}

TEST_F(CutsceneChunkTest, ANewCutsceneEndsThePreviousActorAndARefusedActorLeavesNone)
{
    // The system will refuse to make hierarchy actors, type 2.
    m_xSystem.m_aiRefusedActors.insert(2);
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("A", 24, 2));
        // Two free track slots on ActorA: the track written after cutscene B must not end up in
        // either.
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "ActorA", 2));
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("B", 24, 1));
        // After a new cutscene, before any of its actors.
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        Talmor_LevelData_CutsceneActor xHierarchy = Actor(2, 27, "Refused", 1);
        // One attachment slot is asked for, so the attachment below fails for want of an actor and
        // not for want of a slot.
        xHierarchy.iAttachments = 1;
        Talmor_LevelData_WriteCutsceneActorChunk(s, xHierarchy);
        // After a refused actor.
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, Talmor_LevelData_CutsceneAttachment());
    }));
    EXPECT_FALSE(m_xSystem.Actor("A", 0)->m_apxTracks[0]);
    EXPECT_FALSE(m_xSystem.Actor("B", 0));
    // The track site reports once for both tracks; the attachment site once.
    EXPECT_EQ(m_xAsserts.Count("CurrentActor"), 2u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("actor"));
    // No track found an actor, so none was prepared.
    EXPECT_EQ(m_xSystem.m_iPreparedTracks, 0);
}

TEST_F(CutsceneChunkTest, ANestedLoadBetweenACutsceneAndItsActorsKeepsThemApart)
{
    // The inner file has one slot and two actors, which makes its second one surplus. It must not
    // take the slot the outer cutscene still has free at that moment.
    const std::string sNested = m_xFolder.Write("nested.klt", WrittenChunkFileBytes([](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Inner", 24, 1));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "InnerActor"));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "InnerExtra"));
    }));
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Outer", 24, 2));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "OuterFirst"));
        // The reference makes the loader read the whole inner file here, between the two actors of
        // the outer cutscene.
        Talmor_LevelData_WriteDataFileReference(s, sNested);
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "OuterSecond"));
    }));
    EXPECT_STREQ(m_xSystem.Actor("Outer", 0)->m_xName.GetString(), "OuterFirst");
    ASSERT_TRUE(m_xSystem.Actor("Outer", 1));
    // The second outer actor is found in slot 1 of its own cutscene, so the outer load's current
    // cutscene and next slot survived the inner load.
    EXPECT_STREQ(m_xSystem.Actor("Outer", 1)->m_xName.GetString(), "OuterSecond");
    EXPECT_STREQ(m_xSystem.Actor("Inner", 0)->m_xName.GetString(), "InnerActor");
    // The nested file's surplus actor had no slot in its own cutscene.
    EXPECT_EQ(m_xAsserts.Count("NextActorIndex<CurrentCutscene->NumberOfActors"), 1u) << m_xAsserts.Text();
    // Each load finished its own cutscene, the nested one first.
    EXPECT_EQ(m_xSystem.m_asLoaded, (std::vector<std::string>{"Inner", "Outer"}));
}

TEST_F(CutsceneChunkTest, WithoutACutsceneSystemTheRecordsAreDroppedAtTheLoadsEnd)
{
    // With no system installed, records can still be built while the file loads, but nobody takes
    // them over at the end.
    Kelto_Chunk_CutsceneTarget::Install(nullptr);
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteWholeCutscene(s, "All", 24, 27, 4, 16, 7); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    // A later file starts with no cutscene: its actor is refused without a report.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1)); }));
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    Kelto_Chunk_CutsceneTarget::Install(&m_xSystem);
}

TEST_F(CutsceneChunkTest, CameraActorsOfEveryVersion)
{
    struct Case
    {
        u32 uVersion;
        const char* szTarget;
        f32 fFOVDegrees; // vertical
        bool bShakeEnabled;
        f32 fNear;
        f32 fBlendIn;
    };
    const f32 fStored = 1.0f; // radians, horizontal before 23
    // Turns the stored horizontal angle into a vertical one for a 16:9 picture: tan(0.5) is about
    // 0.5463, divided by 1.7778 about 0.3073, whose arc tangent doubled is about 0.596 radians, or
    // 34.16 degrees.
    const f32 fStoredVertical = 2.0f * std::atan(std::tan(0.5f) / 1.7777778f) * 180.0f / PI;
    // Versions 4 and 12 expect a fixed angle instead of the stored one. Versions 13 to 22 convert
    // the stored angle, and from 23 it is already vertical, so 1 radian reads as about 57.3
    // degrees. Version 4 has no target name of its own.
    const Case axCases[] = {
        {4, "Prop", 27.293f, false, 0.25f, 0.0f},
        {12, "Target", 27.293f, false, 0.25f, 0.0f},
        {13, "Target", fStoredVertical, false, 0.25f, 0.0f},
        {15, "Target", fStoredVertical, true, 0.25f, 0.0f},
        {22, "Target", fStoredVertical, true, 0.5f, 0.0f},
        {23, "Target", fStored * 180.0f / PI, true, 0.5f, 0.0f},
        {27, "Target", fStored * 180.0f / PI, true, 0.5f, 0.25f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        const std::string sName = "Camera_" + std::to_string(c.uVersion);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            // The camera comes last so that actors exist before it. Version 4 takes its target
            // from the shape actor "Prop" in slot 1 and passes over the hierarchy actor in slot 0.
            Talmor_LevelData_WriteCutsceneChunk(s, Cutscene(sName.c_str(), 24, 3));
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(2, 27, "Hero"));
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "Prop"));
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(0, c.uVersion, "Camera"));
        }));
        const Kelto_CutsceneActor_Record* px = m_xSystem.Actor(sName.c_str(), 2);
        ASSERT_TRUE(px);
        EXPECT_STREQ(px->m_xTargetName.GetString(), c.szTarget);
        EXPECT_NEAR(px->m_fFOV * 180.0f / PI, c.fFOVDegrees, 0.001f);
        EXPECT_EQ(px->m_xShake.IsEnabled(), c.bShakeEnabled);
        EXPECT_FLOAT_EQ(px->m_fNearPlane, c.fNear);
        // Version 22 brings its own near and far planes; older cameras get 0.25 and 1000.
        EXPECT_FLOAT_EQ(px->m_fFarPlane, c.uVersion >= 22 ? 500.0f : 1000.0f);
        EXPECT_FLOAT_EQ(px->m_fBlendInTime, c.fBlendIn);
        EXPECT_EQ(px->m_uCameraFlags, c.uVersion >= 17 ? 0x1u : 0u);
        // Version 4 stores no actor ID, so the default 999 stays.
        EXPECT_EQ(px->m_uActorID, c.uVersion >= 5 ? 7u : 999u);
    }
    // Without a shape actor made before it the target is the default one.
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Lonely", 24, 1));
        // The same old version, now with no shape actor to borrow a name from.
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(0, 4, "Camera"));
    }));
    EXPECT_STREQ(m_xSystem.Actor("Lonely", 0)->m_xTargetName.GetString(), "Camera Target");
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
}

TEST_F(CutsceneChunkTest, CameraShakeStreamVersions)
{
    for (const u32 uVersion : {0u, 1u, 2u})
    {
        SCOPED_TRACE(uVersion);
        const std::string sName = "Shake_" + std::to_string(uVersion);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteCutsceneChunk(s, Cutscene(sName.c_str(), 24, 1));
            Talmor_LevelData_CutsceneActor a = Actor(0, 27, "Camera");
            // The shake data has a version of its own, independent of the actor's, which stays at
            // 27 here.
            a.uShakeVersion = uVersion;
            Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        }));
        const Kelto_Cutscene_CameraShake& rx = m_xSystem.Actor(sName.c_str(), 0)->m_xShake;
        EXPECT_EQ(rx.IsEnabled(), uVersion != 0);
        // The oldest shake leaves the shake disabled, version 1 gives just the lowest flag, and
        // version 2 has a flags word of its own, here 0x3. The numeric fields are read in each
        // case.
        EXPECT_EQ(rx.m_uFlags, uVersion == 2 ? 0x3u : uVersion == 1 ? 0x1u : 0u);
        EXPECT_FLOAT_EQ(rx.m_fFrequency, 5.0f);
        // Stored z before y.
        EXPECT_FLOAT_EQ(rx.m_fAmplitudeZ, 0.125f);
        EXPECT_FLOAT_EQ(rx.m_fAmplitudeY, 0.5f);
        EXPECT_FLOAT_EQ(rx.m_fMinimumScale, 0.3f);
        // The fields after the shake are in place: 28 bytes before version 2, 32 from it.
        EXPECT_FLOAT_EQ(m_xSystem.Actor(sName.c_str(), 0)->m_fBlendInTime, 0.25f);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(CutsceneChunkTest, HierarchyActorsOfEveryVersion)
{
    struct Case
    {
        u32 uVersion;
        std::vector<s32> aiSkins;
        u32 uFlags;
        u32 uFlagsRead;
        u32 uIK;
        u32 uFace;
        bool bSurplusReported;
    };
    const u32 uIK = Kelto_GetHashID("IK");
    const u32 uFace = Kelto_GetHashID("Face");
    // Up to version 25 a set lowest bit adds 0x20 on reading: 0x3 becomes 0x23 and 0x1 becomes
    // 0x21, while 0x2 and 0 stay as they are. Version 26 takes the flags as stored. The IK hash is
    // present by version 18 and the face hash by 21.
    const Case axCases[] = {
        {9, {0}, 0x3, 0x23, 0, 0, false},
        {18, {0}, 0x1, 0x21, uIK, 0, false},
        {19, {0, 1, 2, -1}, 0x2, 0x2, uIK, 0, false},
        {21, {0, 1, 2, 5}, 0x0, 0x0, uIK, uFace, true},
        {25, {0}, 0x1, 0x21, uIK, uFace, false},
        {26, {0}, 0x1, 0x1, uIK, uFace, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        Kelto_TestAssertCapture xReports;
        const std::string sName = "Hierarchy_" + std::to_string(c.uVersion);
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteCutsceneChunk(s, Cutscene(sName.c_str(), 24, 2));
            Talmor_LevelData_CutsceneActor a = Actor(2, c.uVersion, "Hero", 1);
            a.aiSkinIDs = c.aiSkins;
            a.uHierarchyFlags = c.uFlags;
            a.iAttachments = 2;
            Talmor_LevelData_WriteCutsceneActorChunk(s, a);
            // A second actor behind it shows that the variable number of skin IDs was read to its
            // exact end.
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "After"));
        }));
        const Kelto_CutsceneActor_Record* px = m_xSystem.Actor(sName.c_str(), 0);
        ASSERT_TRUE(px);
        EXPECT_EQ(px->m_aiSkinIDs[0], 0);
        // With a single stored ID the remaining entries are filled with -1.
        EXPECT_EQ(px->m_aiSkinIDs[2], c.aiSkins.size() >= 3 ? 2 : -1);
        EXPECT_EQ(px->m_iAnimationID, 1);
        EXPECT_EQ(px->m_iAnimationFlags, 0x40000000);
        EXPECT_FLOAT_EQ(px->m_fSpareValue, 0.5f);
        EXPECT_EQ(px->m_apxAttachments.size(), 2u);
        EXPECT_EQ(px->m_uHierarchyFlags, c.uFlagsRead);
        EXPECT_EQ(px->m_uIKTemplateHash, c.uIK);
        EXPECT_EQ(px->m_uFaceSetupHash, c.uFace);
        EXPECT_EQ(px->m_apxTracks.size(), 1u);
        // A fourth skin ID has no place in the record. It is reported when it names a skin, as the
        // 5 does, but not when it is -1.
        EXPECT_EQ(xReports.Has("Cutscene actor was saved out using more skins"), c.bSurplusReported);
        ASSERT_TRUE(m_xSystem.Actor(sName.c_str(), 1));
        EXPECT_FALSE(xReports.Has("Unexpected end position")) << xReports.Text();
    }
}

TEST_F(CutsceneChunkTest, TracksOfBothVersionsAndTheirDurations)
{
    struct Case
    {
        const char* szName;
        Talmor_LevelData_CutsceneTrack xTrack;
        size_t uDurations;
        bool bMismatchReported;
    };
    Talmor_LevelData_CutsceneTrack xV6;
    xV6.uVersion = 6;
    // Copied before the flag is set, so the pair differs in that flag alone: in version 6 it
    // decides whether durations are stored.
    Talmor_LevelData_CutsceneTrack xV6Held = xV6;
    xV6Held.uHeaderFlags = 1;
    Talmor_LevelData_CutsceneTrack xV7None;
    xV7None.uHeaderFlags = 1;
    // In version 7 the stored count decides. With a count of 0 there are no durations, even though
    // the header flag is set.
    xV7None.iDurations = 0;
    Talmor_LevelData_CutsceneTrack xV7Odd;
    // Three durations do not match the number of points. The mismatch is reported, but all three
    // are kept.
    xV7Odd.iDurations = 3;
    Talmor_LevelData_CutsceneTrack xBodySix;
    // The chunk says version 7 and the word in the body says 6. The body's word wins, so the flag
    // in the next line is what brings in the durations.
    xBodySix.uBodyVersion = 6;
    xBodySix.uHeaderFlags = 1;
    Talmor_LevelData_CutsceneTrack xOne;
    xOne.iPoints = 1;
    const Case axCases[] = {
        {"v6 without flag", xV6, 0, false},   {"v6 with flag", xV6Held, 2, false}, {"v7 d = 0", xV7None, 0, false},
        {"v7 d = 3", xV7Odd, 3, true},        {"v7 body word 6", xBodySix, 2, false}, {"one point", xOne, 1, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_TestAssertCapture xReports;
        const std::string sName = std::string("Tracks ") + c.szName;
        ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteCutsceneChunk(s, Cutscene(sName.c_str(), 24, 1));
            Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "Prop", 2));
            Talmor_LevelData_WriteCutsceneTrackChunk(s, c.xTrack);
            // A plain track fills the second slot and proves that the first one ended where it
            // should.
            Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        }));
        const Kelto_CutsceneActor_Record* px = m_xSystem.Actor(sName.c_str(), 0);
        ASSERT_TRUE(px && px->m_apxTracks[0] && px->m_apxTracks[1]);
        const Kelto_CutsceneTrack_Record& rx = *px->m_apxTracks[0];
        EXPECT_EQ(rx.m_axPoints.size(), (size_t)c.xTrack.iPoints);
        // Point i is written with z = 3 * i, so the last of n points has 3 * (n - 1); a single
        // point gives 0.
        EXPECT_FLOAT_EQ(rx.m_axPoints.back().z, 3.0f * (float)(c.xTrack.iPoints - 1));
        // Flags count up from 0x10 in the same way, so a single point has exactly 0x10.
        EXPECT_EQ(rx.m_auPointFlags.back(), 0x10u + (u32)c.xTrack.iPoints - 1);
        EXPECT_EQ(rx.m_afPointDurations.size(), c.uDurations);
        EXPECT_EQ(rx.m_uFlags, 0x4u);
        EXPECT_FLOAT_EQ(rx.m_axPointRotations.back().w, 1.0f);
        EXPECT_EQ(xReports.Has("Number of point durations should match number of points!"), c.bMismatchReported);
        EXPECT_FALSE(xReports.Has("Unexpected end position")) << xReports.Text();
    }
    EXPECT_GT(m_xSystem.m_iPreparedTracks, 0);
}

TEST_F(CutsceneChunkTest, AttachmentsOfEveryKindAndVersion)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Attach", 24, 1));
        Talmor_LevelData_CutsceneActor a = Actor(2, 27, "Hero");
        // Nine slots against ten attachment chunks: the last chunk must be reported and change
        // nothing.
        a.iAttachments = 9;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        // The same object is changed step by step, so whatever is set for one chunk, such as the
        // skin IDs, carries over to those after it. The numbers at the line ends are the slots
        // checked below.
        Talmor_LevelData_CutsceneAttachment x;
        x.uVersion = 0;
        x.iType = 3;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 0
        x.uVersion = 2;
        x.iType = 0;
        x.aiSkinIDs = {0, 1, 2, 3};
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 1
        x.uVersion = 3;
        x.iType = 6;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 2
        x.uVersion = 4;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 3
        x.iType = 7;
        // A stored input count of 0 is read as one input with the value 0, as slot 4 shows.
        x.uContainerInputs = 0;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 4
        // Ten inputs are stored and eight kept. The other two still have to be read, or the chunk
        // would end too early.
        x.uContainerInputs = 10;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 5
        x.iType = 4;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 6
        x.iType = 2;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 7
        x.iType = 5;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x); // 8
        // No slot left.
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x);
    }));
    const Kelto_CutsceneActor_Record* px = m_xSystem.Actor("Attach", 0);
    ASSERT_TRUE(px);
    // Each slot must be filled before the checks below go through the pointers.
    for (const auto& pxAttachment : px->m_apxAttachments)
        ASSERT_TRUE(pxAttachment);
    const auto& ax = px->m_apxAttachments;
    EXPECT_STREQ(ax[0]->m_xMarkerName.GetString(), "Hand");
    // Version 0 stores neither name nor ID, so both stay at their empty defaults.
    EXPECT_TRUE(ax[0]->m_xName.IsEmpty());
    EXPECT_EQ(ax[0]->m_uID, 0u);
    EXPECT_EQ(ax[0]->m_uFlags, 1u);
    EXPECT_FLOAT_EQ(ax[0]->m_xOffsetRotation.w, 1.0f);
    EXPECT_EQ(ax[0]->m_uEntityGuid, 2002u);
    EXPECT_EQ(ax[1]->m_aiSkinIDs[2], 2);
    EXPECT_EQ(ax[1]->m_iAnimationID, 2);
    EXPECT_TRUE(m_xAsserts.Has("Cutscene attachment was saved out using more skins"));
    EXPECT_EQ(ax[2]->m_uSoundEventHash, Kelto_GetHashID("Whoosh"));
    // The range and flags of a sound come with version 4. Slot 2, written as version 3, has zeros
    // where slot 3 has 25 and 0x2.
    EXPECT_FLOAT_EQ(ax[2]->m_fRange, 0.0f);
    EXPECT_EQ(ax[2]->m_uSoundFlags, 0u);
    EXPECT_FLOAT_EQ(ax[2]->m_xOffsetRotation.z, 0.6f);
    EXPECT_FLOAT_EQ(ax[3]->m_fRange, 25.0f);
    EXPECT_EQ(ax[3]->m_uSoundFlags, 0x2u);
    EXPECT_EQ(ax[4]->m_uNumInputs, 1u);
    EXPECT_EQ(ax[4]->m_auInputs[0], 0u);
    EXPECT_EQ(ax[5]->m_uNumInputs, 8u);
    // Inputs are numbered from 100, so the eighth and last one kept is 107.
    EXPECT_EQ(ax[5]->m_auInputs[7], 107u);
    EXPECT_FLOAT_EQ(ax[6]->m_fSize, 1.5f);
    EXPECT_EQ(ax[6]->m_iTextureID, -1);
    EXPECT_STREQ(ax[7]->m_xTargetActorName.GetString(), "Prop");
    EXPECT_EQ(ax[8]->m_uPFXTemplateHash, Kelto_GetHashID("Sparks"));
    EXPECT_TRUE(m_xAsserts.Has("Error finding next attachment"));
    // Ten inputs were read whole: nothing was left of any chunk.
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
}

TEST_F(CutsceneChunkTest, AttachmentsNeedAHierarchyActorAndAKnownKind)
{
    // The system will refuse kind 5, although the reader itself knows it.
    m_xSystem.m_aiRefusedAttachments.insert(5);
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Kinds", 24, 2));
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "Shape"));
        // The current actor is a shape here, and only hierarchy actors take attachments.
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, Talmor_LevelData_CutsceneAttachment());
        Talmor_LevelData_CutsceneActor a = Actor(2, 27, "Hero");
        a.iAttachments = 2;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_CutsceneAttachment x;
        x.iType = 5;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x);
        // The reader knows no kind 1, so this is refused by a different check from the kind 5
        // above.
        x.iType = 1;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x);
        x.iType = 3;
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, x);
    }));
    EXPECT_TRUE(m_xAsserts.Has("CurrentActor->IsHierarchyActor()"));
    // Both refusals pass one report site.
    EXPECT_TRUE(m_xAsserts.Has("pxAttachment"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown attachment type"));
    // The refused kinds took no slot.
    const Kelto_CutsceneActor_Record* px = m_xSystem.Actor("Kinds", 1);
    ASSERT_TRUE(px && px->m_apxAttachments[0]);
    // The first valid attachment sits in slot 0: the next slot advances only when an attachment is
    // really stored.
    EXPECT_EQ(px->m_apxAttachments[0]->m_iType, 3);
    EXPECT_FALSE(px->m_apxAttachments[1]);
}

TEST_F(CutsceneChunkTest, CountsBeyondTheChunkAreRefusedBeforeAnythingIsAllocated)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // The largest signed count. It has to be refused outright, before any array of that size
        // is made.
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Slots", 24, 0x7FFFFFFF));
        // Four slots for four actors: a good one, two that are refused for their counts, and a
        // last good one that receives the track.
        Talmor_LevelData_WriteCutsceneChunk(s, Cutscene("Counts", 24, 4));
        Talmor_LevelData_CutsceneActor a = Actor(2, 27, "Skins");
        a.aiSkinIDs = {0};
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        // Written by hand, because the claimed number of skin IDs must not match what is in the
        // body.
        s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'A', 'C'), 27, 0);
        s << (s32)2 << (s32)0;
        s.WriteChunkString("Many", 4);
        // The last word is the skin count. 0x40000000 IDs of 4 bytes are 2^32 bytes, which is 0 in
        // 32 bits, so a test that multiplies in 32 bits would let it pass.
        s << 7u << 2001u << 0u << 0u << (s32)0x40000000;
        s.EndChunk();
        Talmor_LevelData_WriteCutsceneActorChunk(s, Actor(1, 27, "Tracks", 0x7FFFFFFF));
        Talmor_LevelData_CutsceneActor xTracked = Actor(1, 27, "Tracked", 1);
        Talmor_LevelData_WriteCutsceneActorChunk(s, xTracked);
        s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'T', 'R'), 7, 0);
        // The point count has the same property: even 16 bytes for each of 0x10000000 points would
        // come to 2^32.
        s << (s32)1 << 7u << (s32)0x10000000;
        s.WriteChunkString("Track", 5);
        s << 0u << 0u << 0u << 0u;
        s.EndChunk();
    }));
    EXPECT_TRUE(m_xAsserts.Has("Cutscene chunk: 2147483647 actors refused"));
    EXPECT_TRUE(m_xAsserts.Has("Cutscene chunk: 1073741824 skin IDs do not fit"));
    EXPECT_TRUE(m_xAsserts.Has("Cutscene chunk: 2147483647 tracks refused"));
    EXPECT_TRUE(m_xAsserts.Has("track points do not fit")) << m_xAsserts.Text();
    // A refused count must still leave the chunk's position in order, so that no second report
    // follows from the loader.
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
    // Each refused actor used up its slot and left none; the track found the last actor.
    EXPECT_FALSE(m_xSystem.Actor("Counts", 1));
    EXPECT_FALSE(m_xSystem.Actor("Counts", 2));
    ASSERT_TRUE(m_xSystem.Actor("Counts", 3));
    EXPECT_FALSE(m_xSystem.Actor("Counts", 3)->m_apxTracks[0]);
}

TEST_F(CutsceneChunkTest, TheLevelsCutscenesAreReadWholeAndItsDamagedOnesReportOnlyTheirFaults)
{
    ASSERT_TRUE(Load([&](Kelto_Chunk_Stream& s) {
        // Sound and damaged cutscenes share one file, so the damaged ones must not disturb what
        // was read before them.
        Talmor_LevelData_WriteCutsceneChunks(s);
        Talmor_LevelData_WriteDamagedCutsceneChunks(s);
    }));
    Kelto_Cutscene_Record& rxAll = m_xSystem.Cutscene("Cutscene_All");
    ASSERT_EQ(rxAll.m_apxActors.size(), 3u);
    // The actors are written in order of type, so slot i holds type i: camera, shape, hierarchy.
    for (s32 i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(rxAll.m_apxActors[(size_t)i]);
        EXPECT_EQ(rxAll.m_apxActors[(size_t)i]->m_iType, i);
        ASSERT_TRUE(rxAll.m_apxActors[(size_t)i]->m_apxTracks[0]);
    }
    const Kelto_CutsceneActor_Record& rxHierarchy = *rxAll.m_apxActors[2];
    // The kinds the reader accepts, in file order; 1 is left out because it is not a known kind.
    const s32 aiKinds[] = {0, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(rxHierarchy.m_apxAttachments.size(), 7u);
    for (size_t u = 0; u < 7; ++u)
    {
        ASSERT_TRUE(rxHierarchy.m_apxAttachments[u]);
        EXPECT_EQ(rxHierarchy.m_apxAttachments[u]->m_iType, aiKinds[u]);
    }
    const std::vector<u32> auEvents = Talmor_LevelData_CutsceneEventTypes();
    ASSERT_EQ(rxAll.m_iNumberOfEvents, (s32)auEvents.size());
    // One event of each type the tools can write, so an event type added there is covered here
    // without a change.
    for (size_t u = 0; u < auEvents.size(); ++u)
    {
        ASSERT_TRUE(rxAll.m_apxEvents[u]);
        EXPECT_EQ(rxAll.m_apxEvents[u]->m_uType, auEvents[u]);
        // Compared by address: the event's target has been resolved to the actor record itself,
        // not to a copy or a name.
        EXPECT_EQ(rxAll.m_apxEvents[u]->m_pxTargetActor, &rxHierarchy);
    }
    ASSERT_TRUE(m_xSystem.m_xSubtitles.FindVideo(1));
    EXPECT_EQ(m_xSystem.m_xSubtitles.FindVideo(1)->m_axLines.size(), 2u);

    // The damaged cutscene keeps its one actor and the valid event, moved into the first slot.
    Kelto_Cutscene_Record& rxDamaged = m_xSystem.Cutscene("Cutscene_Damaged");
    ASSERT_TRUE(rxDamaged.m_apxActors[0]);
    EXPECT_STREQ(rxDamaged.m_apxActors[0]->m_xName.GetString(), "Prop");
    // The count shrinks to the events that were really kept, so code that runs up to it finds no
    // empty slot.
    EXPECT_EQ(rxDamaged.m_iNumberOfEvents, 1);
    ASSERT_TRUE(rxDamaged.m_apxEvents[0]);
    EXPECT_EQ(rxDamaged.m_apxEvents[0]->m_uType, 13u);
    // Exactly three reports, one for each of the checks below; a fourth would mean that one fault
    // had caused another.
    EXPECT_EQ(m_xAsserts.Count(), 3u) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("CurrentActor"));
    EXPECT_TRUE(m_xAsserts.Has("NextActorIndex<CurrentCutscene->NumberOfActors"));
    EXPECT_TRUE(m_xAsserts.Has("Unknown event type 99"));
}
