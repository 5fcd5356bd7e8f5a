/*
 * Checks the game's cutscene event that shows or hides the entity its target actor stands for. One
 * test stores events in a chunk file and reads them back through the loader, including a version
 * the event refuses. The other sets events up in memory and fires them at a recording actor. The
 * flag and the hide request are opposites, and an event that has read no record stops replacing by
 * default.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "project/talmor/game/independent/cutscene/talmor_cutscene_event_stopreplacing.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"

namespace
{
// Keeps each hide request it is asked for.
class StandInActor : public Kelto_Cutscene_Actor
{
public:
    // Records the call instead of touching an entity, so a test sees both the value and the number
    // of requests.
    void HideEntityForCutscene(bool bHide) override { m_abHides.push_back(bHide); }
    std::vector<bool> m_abHides;
};

class StopReplacingEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_FMVSubtitles::Initialise();
        Kelto_Cutscene_System::Initialise();
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp, so each layer ends before the ones it was started
        // after.
        Kelto_Cutscene_System::Shutdown();
        Kelto_FMVSubtitles::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    ScratchFolder m_xFolder;
};
} // namespace

TEST_F(StopReplacingEventTest, AStoredEventReadsItsFlagAroundTheBaseBlockAndANewerVersionIsRefused)
{
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_Cutscene c;
        c.sName = "Replacing";
        // The counts have to match the chunks written next: one actor with one track, then three
        // events of the game and one marker.
        c.iActors = 1;
        c.iEvents = 4;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        Talmor_LevelData_CutsceneActor a;
        // The events below name their target, so the actor Prop is written before them.
        a.iType = 1;
        a.iTracks = 1;
        a.sName = "Prop";
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        // Version 0 of event chunk versions 16 and 8 (fewer base words), the stored flag false;
        // version 1 refused; a marker behind them stays in step.
        for (const auto& [uVersion, iKind] : {std::pair<u32, s32>{16, 0}, {8, 0}, {16, 1}})
        {
            Talmor_LevelData_CutsceneEvent e;
            // Type 1000 makes the loader ask the game for the event. The kind version is the
            // event's own and separate from the chunk version beside it.
            e.uType = 1000;
            e.uVersion = uVersion;
            e.iKindVersion = iKind;
            e.sTarget = "Prop";
            Talmor_LevelData_WriteCutsceneEventChunk(s, e);
        }
        // Left at its default type, which reads back as 13, an engine marker.
        Talmor_LevelData_CutsceneEvent xMarker;
        xMarker.sTarget = "Prop";
        Talmor_LevelData_WriteCutsceneEventChunk(s, xMarker);
    }));
    // One report for one refused event. The total count of one below also shows that no chunk was
    // read short or too far, as that would add a report.
    EXPECT_EQ(xAsserts.Count("Unknown chunk version (1) in Talmor_Cutscene_Event_StopReplacing"), 1u) << xAsserts.Text();
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    Kelto_Cutscene* px = Kelto_Cutscene_System::FindCutscene("Replacing");
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(px->GetNumberOfEvents(), 4);
    struct Expected
    {
        bool bStopReplacing;
        bool bTargetRead;
    };
    // The two accepted events took the stored false. The refused one keeps its default flag, true,
    // and has no target because it stopped before reading one.
    const Expected axExpected[] = {{false, true}, {false, true}, {true, false}};
    for (s32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto* pxEvent = dynamic_cast<const Talmor_Cutscene_Event_StopReplacing*>(px->GetEvent(i));
        // A refused event still holds its place in the list, so the indices of the events behind
        // it do not shift.
        ASSERT_NE(pxEvent, nullptr);
        EXPECT_EQ(pxEvent->IsStopReplacing(), axExpected[i].bStopReplacing);
        EXPECT_EQ(pxEvent->GetTarget() != nullptr, axExpected[i].bTargetRead);
        // The trigger time is right for the refused event too, which has it without reading its
        // own block.
        EXPECT_FLOAT_EQ(pxEvent->GetTriggerTime(), 1.0f);
    }
    ASSERT_NE(px->GetEvent(3), nullptr);
    EXPECT_EQ(px->GetEvent(3)->GetType(), 13);
    EXPECT_NE(px->GetEvent(3)->GetTarget(), nullptr);
}

TEST_F(StopReplacingEventTest, FiringShowsOrHidesTheTargetsEntityAndWithoutATargetReports)
{
    Kelto_Cutscene xCutscene("Owner");
    xCutscene.Timer = 2.5f;
    struct Case
    {
        bool bStopReplacing;
        bool bHide;
    };
    // Stop replacing asks for hide false, which shows the entity; the opposite flag asks for hide
    // true.
    for (const Case& c : {Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(c.bStopReplacing);
        Talmor_Cutscene_Event_StopReplacing xEvent(&xCutscene);
        Kelto_CutsceneEvent_Record xRecord(1000);
        xRecord.m_bStopReplacing = c.bStopReplacing;
        xEvent.SetFromRecord(xRecord);
        StandInActor xActor;
        // The target is set by hand because the record was built in memory, with no loaded
        // cutscene to look an actor up in.
        xEvent.m_pxTargetActor = &xActor;
        Kelto_TestAssertCapture xAsserts;
        xEvent.Fire(&xCutscene);
        // Comparing the whole list shows that firing makes exactly one request.
        EXPECT_EQ(xActor.m_abHides, std::vector<bool>{c.bHide});
        EXPECT_TRUE(xEvent.IsTriggered());
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    Talmor_Cutscene_Event_StopReplacing xAlone(&xCutscene);
    // No record was applied here, so this is the default that the refused event above kept.
    EXPECT_TRUE(xAlone.IsStopReplacing());
    Kelto_TestAssertCapture xAsserts;
    xAlone.Fire(&xCutscene);
    EXPECT_TRUE(xAsserts.Has("No actor!")) << xAsserts.Text();
    // The engine's firing step ran first: the event counts as fired.
    EXPECT_TRUE(xAlone.IsTriggered());
}
