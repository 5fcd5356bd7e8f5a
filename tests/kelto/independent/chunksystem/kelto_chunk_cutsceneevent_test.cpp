/*
 * Checks how cutscene event chunks of different versions load, by writing a chunk file, loading it
 * and comparing the resulting records with the written values. The writer functions fill a stream
 * inside a lambda, LoadWrittenChunkFile turns that into a loaded file, and the results are then
 * looked up by cutscene name and event index in the fixture's system double. Refused or damaged
 * input is judged by the text and number of the captured asserts as well as by the records. The
 * cutscene chunk has to come before its events, since it announces the slots they go into.
 */
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/kelto/independent/chunksystem/cutscene_system_double.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"

namespace
{

// The load call receives just the folder and the writer lambda, so the loaded data reaches
// m_xSystem without being passed to it; the double therefore has to exist before a load. Both it
// and the assert capture are members, so each test starts with new ones.
class CutsceneEventChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }
    // A cutscene of its own name with the actors "Actor" (shape) and "Camera" (camera) and room for
    // as many events as are written, then the events.
    bool LoadEvents(const std::string& sName, const std::vector<Talmor_LevelData_CutsceneEvent>& axEvents,
                    s32 iSlots = -1)
    {
        // The order of the chunks matters: the cutscene announces its actors and events, and the
        // actors precede the events that name them. Actor is written first and so has index 0,
        // Camera has index 1, which the base block test relies on.
        return LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_Cutscene c;
            c.sName = sName;
            c.iActors = 2;
            // A negative iSlots announces exactly as many slots as there are events, so two events
            // give two slots; zero or more is announced as given.
            c.iEvents = iSlots >= 0 ? iSlots : (s32)axEvents.size();
            c.xAnimations = Talmor_LevelData_CutsceneNames({"Idle", "Wave"});
            c.xAnimationFiles = Talmor_LevelData_CutsceneNames({"Anims\\Idle", "Anims\\Wave"});
            Talmor_LevelData_WriteCutsceneChunk(s, c);
            Talmor_LevelData_CutsceneActor a;
            a.sName = "Actor";
            Talmor_LevelData_WriteCutsceneActorChunk(s, a);
            // The same actor struct is written twice, so the camera differs from the first actor
            // in its type and name alone.
            a.iType = 0;
            a.sName = "Camera";
            Talmor_LevelData_WriteCutsceneActorChunk(s, a);
            for (const Talmor_LevelData_CutsceneEvent& e : axEvents)
                Talmor_LevelData_WriteCutsceneEventChunk(s, e);
        });
    }
    Kelto_CutsceneEvent_Record& Event(const std::string& sName, size_t uIndex)
    {
        Kelto_CutsceneEvent_Record* px = m_xSystem.Event(sName.c_str(), uIndex);
        // ADD_FAILURE doesn't leave the function, so a missing event still needs a record to
        // return by reference. The static one outlives the call and is shared by all such lookups,
        // so nothing should be written through it.
        static Kelto_CutsceneEvent_Record s_xNone(0);
        if (!px)
            ADD_FAILURE() << "no event " << uIndex << " in " << sName;
        return px ? *px : s_xNone;
    }

    ScratchFolder m_xFolder;
    CutsceneSystemDouble m_xSystem;
    Kelto_TestAssertCapture m_xAsserts;
};

Talmor_LevelData_CutsceneEvent Written(u32 uType, u32 uVersion = 16)
{
    Talmor_LevelData_CutsceneEvent e;
    e.uType = uType;
    e.uVersion = uVersion;
    return e;
}

const f32 CHUNK_CUTSCENEEVENT_PI = 3.14159265358979f;

} // namespace

TEST_F(CutsceneEventChunkTest, TheBaseBlockOfEveryVersion)
{
    struct Case
    {
        u32 uVersion;
        s32 iExtraBytes;
        s32 iLegacy;
        bool bTrigger;
        u32 uFlags;
        s32 iVariant;
    };
    // The rows sit around the versions where the base block grows: the legacy value is expected
    // from 4, the trigger from 8, the flags from 10 and the variant from 11. Below these the
    // record must show its default, such as -1 for the legacy value in version 3.
    const Case axCases[] = {
        {3, 0, -1, false, 0, 0}, {4, 0, 3, false, 0, 0}, {8, 0, 3, true, 0, 0},   {9, 4, 3, true, 0, 0},
        {10, 0, 3, true, 0x8, 0}, {11, 0, 3, true, 0x8, 1}, {16, 8, 3, true, 0x8, 1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        // The double keeps the cutscenes of the earlier passes, so each version needs its own name
        // to be looked up without doubt.
        const std::string sName = "Base_" + std::to_string(c.uVersion);
        Talmor_LevelData_CutsceneEvent e = Written(1, c.uVersion);
        e.sTarget = "ACTOR";
        e.iExtraBytes = c.iExtraBytes;
        // The second event shows that the reader finds the next chunk after a base block of this
        // version, extra bytes included.
        ASSERT_TRUE(LoadEvents(sName, {e, Written(13, c.uVersion)}));
        const Kelto_CutsceneEvent_Record& rx = Event(sName, 0);
        EXPECT_FLOAT_EQ(rx.m_fScale, 1.5f);
        EXPECT_FLOAT_EQ(rx.m_fTriggerTime, 1.0f);
        EXPECT_EQ(rx.m_iLegacyValue, c.iLegacy);
        EXPECT_EQ(rx.m_uTriggerMask, c.bTrigger ? 2 : 1);
        EXPECT_EQ(rx.m_uFlags, c.uFlags);
        EXPECT_EQ(rx.m_uVariant, c.iVariant);
        // Names resolve to the actors without regard to case.
        EXPECT_EQ(rx.m_pxTargetActor, m_xSystem.Actor(sName.c_str(), 0));
        EXPECT_EQ(rx.m_pxTriggerActor, c.bTrigger ? m_xSystem.Actor(sName.c_str(), 1) : nullptr);
        EXPECT_EQ(Event(sName, 1).m_uType, 13u);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, EveryKindOfEveryVersionIsReadToItsEnd)
{
    // Each version is combined with each type the writer lists, so a layout that differs in just
    // one version and kind is still read here.
    for (const u32 uVersion : {0u, 3u, 4u, 5u, 7u, 9u, 13u, 14u, 15u, 16u})
    {
        SCOPED_TRACE(uVersion);
        const std::string sName = "Kinds_" + std::to_string(uVersion);
        std::vector<Talmor_LevelData_CutsceneEvent> axEvents;
        for (u32 uType : Talmor_LevelData_CutsceneEventTypes())
        {
            Talmor_LevelData_CutsceneEvent e = Written(uType, uVersion);
            // Kinds 27 and 30 are written with their kind version 2; a 3 is refused for both, as
            // KindVersionWords shows.
            e.iKindVersion = uType == 27 || uType == 30 ? 2 : 0;
            e.iExtraBytes = 4;
            axEvents.push_back(e);
        }
        ASSERT_TRUE(LoadEvents(sName, axEvents));
        // The count runs on through the versions, so an assert raised by one version also fails
        // the passes after it. The scoped trace of the first failure names the version to look at.
        EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
        Kelto_Cutscene_Record& rx = m_xSystem.Cutscene(sName.c_str());
        ASSERT_EQ(rx.m_iNumberOfEvents, (s32)axEvents.size());
        for (size_t u = 0; u < axEvents.size(); ++u)
        {
            // The slot must be known to be filled before the next line dereferences it.
            ASSERT_TRUE(rx.m_apxEvents[u]);
            EXPECT_EQ(rx.m_apxEvents[u]->m_uType, axEvents[u].uType);
        }
    }
}

TEST_F(CutsceneEventChunkTest, TheKindsBlocks)
{
    const std::vector<u32> auTypes = Talmor_LevelData_CutsceneEventTypes();
    std::vector<Talmor_LevelData_CutsceneEvent> axEvents;
    for (u32 uType : auTypes)
    {
        Talmor_LevelData_CutsceneEvent e = Written(uType);
        e.iKindVersion = uType == 27 || uType == 30 ? 2 : 0;
        axEvents.push_back(e);
    }
    ASSERT_TRUE(LoadEvents("Blocks", axEvents));
    // Finds an event by its type: axEvents was filled in the order of auTypes, so the position in
    // one is the index in the other. A type that isn't listed asks for index 1000, which is meant
    // to run into the failure in Event.
    auto At = [&](u32 uType) -> Kelto_CutsceneEvent_Record& {
        for (size_t u = 0; u < auTypes.size(); ++u)
            if (auTypes[u] == uType)
                return Event("Blocks", u);
        return Event("Blocks", 1000);
    };
    // The test sets just the type and the kind version, so the expected values are those the
    // writer supplies. Neighbouring fields get different values, such as weight 1.5 and duration
    // 2.5 for type 3, so a reader that is one word off or swaps two words fails.
    EXPECT_EQ(At(0).m_iAnimationIndex, 1);
    EXPECT_FLOAT_EQ(At(0).m_fBlendTime, 0.3f);
    EXPECT_FLOAT_EQ(At(0).m_fRangeEnd, 0.75f);
    EXPECT_FLOAT_EQ(At(0).m_fTimeOffset, 0.125f);
    EXPECT_FLOAT_EQ(At(2).m_fTargetFOV, 90.0f);
    EXPECT_FLOAT_EQ(At(3).m_fWeight, 1.5f);
    EXPECT_FLOAT_EQ(At(3).m_fDuration, 2.5f);
    EXPECT_EQ(At(5).m_iTargetEventIndex, 0);
    EXPECT_EQ(At(7).m_uAttachmentID, 11u);
    EXPECT_FLOAT_EQ(At(10).m_afColour[2], 3.5f);
    EXPECT_EQ(At(10).m_uFadeFlags, 11u);
    EXPECT_EQ(At(14).m_uWhich, 12u);
    EXPECT_FLOAT_EQ(At(15).m_fMaximumDuration, 1.5f);
    EXPECT_STREQ(At(16).m_xName.GetString(), "Marker");
    EXPECT_STREQ(At(18).m_xName.GetString(), "Camera");
    // The size is asserted first because the next line indexes the second pair.
    ASSERT_EQ(At(19).m_axAttachmentControls.size(), 2u);
    EXPECT_EQ(At(19).m_axAttachmentControls[1], (std::pair<u32, u32>(12u, 22u)));
    EXPECT_TRUE(At(22).m_xShake.IsEnabled());
    EXPECT_FLOAT_EQ(At(22).m_fBlendDuration, 1.5f);
    ASSERT_EQ(At(23).m_xAlphaCurve.GetNumberOfDiscreteSamples(), 2u);
    EXPECT_FLOAT_EQ(At(23).m_xAlphaCurve.GetDiscreteSamples()[1], 0.75f);
    EXPECT_FLOAT_EQ(At(24).m_fYLimit, 2.5f);
    EXPECT_EQ(At(25).m_uMenuPageHash, 11u);
    EXPECT_STREQ(At(26).m_xValueText.GetString(), "1");
    EXPECT_STREQ(At(26).m_xConsoleVariableName.GetString(), "Cutscene.Value");
    EXPECT_EQ(At(28).m_uOptions, 12u);
    EXPECT_EQ(At(29).m_uHash, 11u);
    EXPECT_EQ(At(30).m_uGuid, 12u);
    EXPECT_EQ(At(32).m_auEnable, (std::vector<u32>{11u, 12u}));
    EXPECT_EQ(At(32).m_auDisable, (std::vector<u32>{21u}));
    ASSERT_TRUE(At(33).m_pxFSFXTemplate);
    EXPECT_STREQ(At(33).m_pxFSFXTemplate->m_xName.GetString(), "Blur");
    EXPECT_FLOAT_EQ(At(33).m_fStrength, 2.5f);
    // Here 1000 is an event type and not the fallback index in At.
    EXPECT_FALSE(At(1000).m_bStopReplacing);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, ObsoleteAndUnknownKindsAreDroppedAndTheEventsBehindMoveDown)
{
    // Makes the system double refuse type 15, so an event can also be dropped for a reason that
    // lies outside the chunk.
    m_xSystem.m_auRefusedEvents.insert(15);
    Talmor_LevelData_CutsceneEvent xLoop = Written(5);
    // Announced 6 events, 3 dropped: a target of 3 is past the final count.
    xLoop.iLoopTarget = 3;
    Talmor_LevelData_CutsceneEvent xLoopKept = Written(5);
    xLoopKept.iLoopTarget = 2;
    // Types 8, 99 and 15 go, which leaves 13 at index 0, xLoop at 1 and xLoopKept at 2. Type 15 is
    // dropped after xLoop has been read: the count is then still 4 and a target of 3 would pass,
    // so the -1 expected below needs a check against the final count of 3.
    ASSERT_TRUE(LoadEvents("Dropped", {Written(13), Written(8), Written(99), xLoop, Written(15), xLoopKept}));
    Kelto_Cutscene_Record& rx = m_xSystem.Cutscene("Dropped");
    EXPECT_EQ(rx.m_iNumberOfEvents, 3);
    EXPECT_EQ(Event("Dropped", 0).m_uType, 13u);
    EXPECT_EQ(Event("Dropped", 1).m_iTargetEventIndex, -1);
    // The target keeps its written number and isn't moved along with the events: 2 is below the
    // final count and stays 2, although the event written at position 2 was dropped.
    EXPECT_EQ(Event("Dropped", 2).m_iTargetEventIndex, 2);
    // The count shrinks to 3, but the slots behind it stay in the array and must be empty.
    EXPECT_FALSE(rx.m_apxEvents[3]);
    EXPECT_TRUE(m_xAsserts.Has("Obsolete cutscene event being removed."));
    EXPECT_TRUE(m_xAsserts.Has("Unknown event type 99"));
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, FieldOfViewBeforeVersionFifteenIsHorizontalDegrees)
{
    Talmor_LevelData_CutsceneEvent xOld = Written(2, 14);
    Talmor_LevelData_CutsceneEvent xNew = Written(2, 15);
    xNew.fFOV = 1.0f;
    ASSERT_TRUE(LoadEvents("FOV", {xOld, xNew}));
    // The old event carries 90 degrees across. Half of that is 45 degrees with a tangent of 1,
    // divided by the 16:9 aspect gives 0.5625, and twice its arc tangent is 1.0248 radians from
    // top to bottom.
    EXPECT_NEAR(Event("FOV", 0).m_fTargetFOV, 2.0f * std::atan(std::tan(CHUNK_CUTSCENEEVENT_PI / 4.0f) / 1.7777778f), 1e-6f);
    // A plain number beside the formula, so that a mistake made in both the loader and the formula
    // above would still show.
    EXPECT_NEAR(Event("FOV", 0).m_fTargetFOV, 1.0248f, 1e-4f);
    // From version 15 the stored value is taken unchanged.
    EXPECT_FLOAT_EQ(Event("FOV", 1).m_fTargetFOV, 1.0f);
    // A new record that no chunk has filled starts at 46.692 degrees, held as about 0.815 radians.
    EXPECT_NEAR(Kelto_CutsceneEvent_Record(2).m_fTargetFOV, 46.692f * CHUNK_CUTSCENEEVENT_PI / 180.0f, 1e-6f);
}

TEST_F(CutsceneEventChunkTest, OldAnimationEventsAddTheirNamesToTheCutscenesLists)
{
    Talmor_LevelData_CutsceneEvent xWalk = Written(0, 4);
    Talmor_LevelData_CutsceneEvent xLayer = Written(3, 3);
    xLayer.sAnimation = "run";
    xLayer.sAnimationFile = "fast";
    Talmor_LevelData_CutsceneEvent xEmpty = Written(0, 4);
    xEmpty.sAnimation = "";
    Talmor_LevelData_CutsceneEvent xNoFile = Written(0, 2);
    xNoFile.sAnimation = "jump";
    // The cutscene starts with two names, Idle and Wave, so walk becomes index 2 and run 3. The
    // empty name adds nothing and gets -1, which leaves 4 for jump. One index serves both the name
    // and the file list, so the two have to grow together.
    ASSERT_TRUE(LoadEvents("Legacy", {xWalk, xLayer, xEmpty, xNoFile}));
    Kelto_Cutscene_Record& rx = m_xSystem.Cutscene("Legacy");
    EXPECT_EQ(Event("Legacy", 0).m_iAnimationIndex, 2);
    EXPECT_STREQ(rx.m_xAnimationNames.GetName(2), "walk");
    EXPECT_STREQ(rx.m_xAnimationFileNames.GetName(2), "anims");
    EXPECT_EQ(Event("Legacy", 1).m_iAnimationIndex, 3);
    EXPECT_FLOAT_EQ(Event("Legacy", 1).m_fWeight, 1.5f);
    EXPECT_EQ(Event("Legacy", 2).m_iAnimationIndex, -1);
    // The blend time is still read when the name is empty; skipping the rest of the block would
    // lose it.
    EXPECT_FLOAT_EQ(Event("Legacy", 2).m_fBlendTime, 0.3f);
    // Version 2 stores no file name: an empty one goes with the name.
    EXPECT_EQ(Event("Legacy", 3).m_iAnimationIndex, 4);
    EXPECT_STREQ(rx.m_xAnimationFileNames.GetName(4), "");
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, KindVersionWords)
{
    Talmor_LevelData_CutsceneEvent xMenu = Written(25);
    xMenu.iKindVersion = 1;
    Talmor_LevelData_CutsceneEvent xConsole = Written(26);
    xConsole.iKindVersion = 1;
    Talmor_LevelData_CutsceneEvent xHDR = Written(27);
    xHDR.iKindVersion = 3;
    Talmor_LevelData_CutsceneEvent xGame = Written(1000);
    xGame.iKindVersion = 2;
    Talmor_LevelData_CutsceneEvent xShake = Written(22);
    xShake.iKindVersion = 1;
    Talmor_LevelData_CutsceneEvent xDialogue = Written(30);
    xDialogue.iKindVersion = 3;
    // Each of the first six events has a kind version its reader doesn't know. The type 13 event
    // behind them shows that loading goes on at the right chunk.
    ASSERT_TRUE(LoadEvents("Words", {xMenu, xConsole, xHDR, xGame, xShake, xDialogue, Written(13)}));
    for (const char* szReport : {"Unknown chunk version (1) in Kelto_Cutscene_Event_GUIMenu",
                                 "Unknown chunk version (1) in Kelto_Cutscene_Event_ConsoleVar",
                                 "Unknown chunk version (3) in Kelto_Cutscene_Event_HDRSettings",
                                 "Unknown chunk version (2) in Talmor_Cutscene_Event_StopReplacing",
                                 "Kelto_Cutscene_Event_ChangeCameraShake::ReadFromChunkStream - Unrecognised chunk version",
                                 "Wrong version in dialogue cutscene event chunk"})
        EXPECT_TRUE(m_xAsserts.Has(szReport)) << szReport;
    // The refused kinds stay with their defaults and skip the rest of their chunk silently; the
    // camera shake only warns and reads on.
    EXPECT_EQ(Event("Words", 0).m_uMenuPageHash, 0u);
    EXPECT_FLOAT_EQ(Event("Words", 0).m_fDuration, 0.0f);
    EXPECT_FLOAT_EQ(Event("Words", 4).m_fBlendDuration, 1.5f);
    EXPECT_EQ(Event("Words", 5).m_uHash, 0u);
    EXPECT_EQ(Event("Words", 6).m_uType, 13u);
    // One report for each of the six events and no more, so skipping the rest of a refused chunk
    // must not raise an assert about its end position.
    EXPECT_EQ(m_xAsserts.Count(), 6u) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, HDRWordsAnOlderVersionLacksKeepTheCamerasDefaults)
{
    std::vector<Talmor_LevelData_CutsceneEvent> axEvents;
    for (s32 W : {0, 1, 2})
    {
        Talmor_LevelData_CutsceneEvent e = Written(27);
        // The kind versions run from 0 in step with the events, so W below serves as event index
        // and kind version alike.
        e.iKindVersion = W;
        axEvents.push_back(e);
    }
    ASSERT_TRUE(LoadEvents("HDR", axEvents));
    const Kelto_HDR_Settings xDefaults;
    for (s32 W : {0, 1, 2})
    {
        SCOPED_TRACE(W);
        const Kelto_CutsceneEvent_Record& rx = Event("HDR", (size_t)W);
        EXPECT_FLOAT_EQ(rx.m_fDuration, 1.5f);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afMeteringRect[0], xDefaults.afMeteringRect[0]);
        // The expected values don't rise with the index: 2.5 belongs in element 1 and 3.5 in
        // element 6. A reader that filled the array from front to back would fail here.
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[0], 4.5f);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[1], 2.5f);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[2], 6.5f);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[3], 5.5f);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[4], 7.5f);
        // This value exists from kind version 1 on, yet element 6 is present in all three. Version
        // 0 must therefore leave element 5 at its default without shifting what follows.
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[5], W >= 1 ? 8.5f : xDefaults.afValue5To11[5]);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue5To11[6], 3.5f);
        EXPECT_FLOAT_EQ(rx.m_xHDR.afValue14To16[2], W >= 2 ? 11.5f : xDefaults.afValue14To16[2]);
        EXPECT_EQ(rx.m_xHDR.iValue17, W >= 2 ? 11 : xDefaults.iValue17);
        EXPECT_FLOAT_EQ(rx.m_xHDR.fValue18, W >= 2 ? 12.5f : xDefaults.fValue18);
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, CurvesAndCountsOfTheirChunk)
{
    Talmor_LevelData_CutsceneEvent xOldCurve = Written(23);
    // This curve word selects the older layout, which has data in front of the samples. If that
    // weren't skipped, its bytes would be taken for the samples 0.25 and 0.75.
    xOldCurve.uCurveWord = 10001;
    xOldCurve.uCount = 2;
    Talmor_LevelData_CutsceneEvent xNoControls = Written(19);
    xNoControls.uCount = 0;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_Cutscene c;
        c.sName = "Counts";
        c.iEvents = 4;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        Talmor_LevelData_WriteCutsceneEventChunk(s, xOldCurve);
        Talmor_LevelData_WriteCutsceneEventChunk(s, xNoControls);
        // Counts the chunk cannot hold: attachment controls and the base block's extra bytes.
        s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), 16, 0);
        // These two chunks are written word by word so that a count can disagree with the data
        // behind it. The words up to the last zero form the base block, and that zero is its
        // number of extra bytes.
        s << 19u << 1.0f;
        s.WriteChunkString("", 0);
        // At eight bytes a pair, 0x20000000 pairs come to exactly 2 to the power of 32, which
        // wraps to 0 in 32 bits and would seem to fit. The count has to be checked without that
        // multiplication overflowing.
        s << (s32)0 << 0u << (s32)0 << 0u << (s32)0 << (s32)0 << 0x20000000u;
        s.EndChunk();
        s.BeginChunk(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), 16, 0);
        s << 13u << 1.0f;
        s.WriteChunkString("", 0);
        // Close to the largest s32: added to any position above 15 it overflows, so it has to be
        // compared with the bytes left in the chunk.
        s << (s32)0 << 0u << (s32)0 << 0u << (s32)0 << (s32)0x7FFFFFF0;
        s.EndChunk();
    }));
    // The old curve's 2 keys and clamping (28 bytes) were skipped before its samples.
    ASSERT_EQ(Event("Counts", 0).m_xAlphaCurve.GetNumberOfDiscreteSamples(), 2u);
    EXPECT_FLOAT_EQ(Event("Counts", 0).m_xAlphaCurve.GetDiscreteSamples()[0], 0.25f);
    EXPECT_TRUE(Event("Counts", 1).m_axAttachmentControls.empty());
    EXPECT_TRUE(m_xAsserts.Has("Cutscene event chunk: 536870912 attachment controls do not fit")) << m_xAsserts.Text();
    EXPECT_TRUE(m_xAsserts.Has("Cutscene event chunk: 2147483632 extra bytes do not fit")) << m_xAsserts.Text();
    EXPECT_FALSE(m_xAsserts.Has("Unexpected end position")) << m_xAsserts.Text();
}

TEST_F(CutsceneEventChunkTest, EventsNeedACutsceneAndASlot)
{
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        // No cutscene has been read yet, so this event has nowhere to go. It is passed over
        // without an assert and the load still succeeds.
        Talmor_LevelData_WriteCutsceneEventChunk(s, Written(13));
        Talmor_LevelData_Cutscene c;
        c.sName = "One";
        c.iEvents = 1;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        Talmor_LevelData_WriteCutsceneEventChunk(s, Written(13));
        // The second event for a single slot: its index 1 isn't below the count of 1, which raises
        // the assert checked below. The slots must not grow, and the type 13 event must stay in
        // place.
        Talmor_LevelData_WriteCutsceneEventChunk(s, Written(16));
    }));
    EXPECT_EQ(m_xSystem.Cutscene("One").m_apxEvents.size(), 1u);
    EXPECT_EQ(Event("One", 0).m_uType, 13u);
    EXPECT_TRUE(m_xAsserts.Has("NextEventIndex<CurrentCutscene->NumberOfEvents"));
    // The one assert belongs to the surplus event, which also proves that the event ahead of the
    // cutscene was passed over silently.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
}
