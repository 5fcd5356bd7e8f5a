/*
 * Checks how the brain's save block reads back from versions 3, 6 and 7 and the newest, and what a
 * refused or incomplete read leaves behind. Old blocks are assembled by hand as version, base
 * block, blackboard byte and any later fields; the newest comes from the brain's own writer. A
 * trailer put after a block shows whether the reader took exactly its own bytes. The old-version
 * brains are mostly preset with non-default values, so a field the block lacks can be seen to
 * survive the read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;
const u32 uSAVE_TRAILER = 0x5AFE7A11u;

class ActorBrainSaveTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // The framework brain's block of a fresh brain, as every fixture's second field.
    std::vector<u8> BaseBlock()
    {
        // The qualified call switches off virtual dispatch, so just the framework part is written,
        // without the project's version number or its later fields.
        ActorBrain xFresh(&m_xOwner);
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xFresh.Vesk_Brain::WriteToChunkStream(x); });
    }
    // Reads the block and then the trailer that follows it: the read stopped in step when
    // the trailer comes next.
    static bool ReadInStep(Vesk_Project_Brain& rxBrain, std::vector<u8> auBlock)
    {
        Kelto_TestBytes xTrailer;
        xTrailer.U32(uSAVE_TRAILER);
        // The block came in by value, so the trailer goes onto a copy. The round-trip test relies
        // on that when it compares its saved bytes again after reading them.
        auBlock.insert(auBlock.end(), xTrailer.Get().begin(), xTrailer.Get().end());
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auBlock.size()), static_cast<const void*>(auBlock.data()));
        rxBrain.ReadFromChunkStream(xIn);
        u32 uNext = 0;
        xIn >> uNext;
        return uNext == uSAVE_TRAILER;
    }
    static void SetNonDefaults(Vesk_Project_Brain& rxBrain)
    {
        // The values differ from a fresh brain's, such as role 1 against the default 3 and fidget
        // 4 against -1, so a restore that skips a field cannot pass by chance.
        rxBrain.SetSniperPointInUse(77);
        rxBrain.SetForcedTarget(Kelto_Any_Object(1001, 0x8001));
        rxBrain.SetAlertState(Vesk_Project_Brain::ALERT_ALERT);
        rxBrain.SetInitiallyAlerted(true);
        rxBrain.SetFidgetOverride(4);
        Vesk_Project_Brain::Assignment xDesired;
        xDesired.m_iRole = 1;
        xDesired.m_uTargetGuid = 4242;
        xDesired.m_xTargetPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        rxBrain.SetDesiredAssignment(xDesired);
    }
};

TEST_F(ActorBrainSaveTest, AVersion3BlockReadsNoTuningOrSniperFieldsAndTakesTheSniperPointInUse)
{
    ActorBrain xBrain(&m_xOwner);
    SetNonDefaults(xBrain);
    // Version, base block, no blackboard: nothing after version 2's fields.
    const std::vector<u8> auBlock = Kelto_TestBytes().U32(3).Bytes(BaseBlock()).U8(0).Get();
    ASSERT_TRUE(ReadInStep(xBrain, auBlock));
    EXPECT_TRUE(xBrain.WasSavedStateReadWhole());
    EXPECT_EQ(xBrain.GetTuningStage(), 0u) << "absent stage reads as 0";
    EXPECT_EQ(xBrain.GetSniperPointInUse(), 77u);
    EXPECT_EQ(xBrain.GetCurrentSniperPoint().m_uGuid, 77u) << "the current sniper point follows the one in use";
    EXPECT_EQ(xBrain.GetForcedTarget(), Kelto_Any_Object(1001, 0x8001));
    EXPECT_EQ(xBrain.GetAlertState(), Vesk_Project_Brain::ALERT_ALERT);
    EXPECT_EQ(xBrain.GetFidgetOverride(), 4);
    EXPECT_EQ(xBrain.GetDesiredAssignment().m_uTargetGuid, 4242u);
}

TEST_F(ActorBrainSaveTest, AVersion7BlockHoldsTheStageAndFlagButNeitherDroppedField)
{
    ActorBrain xBrain(&m_xOwner);
    SetNonDefaults(xBrain);
    // Stage 5, flag, and no float (4 to 6 only) or bool (6 only).
    const std::vector<u8> auBlock = Kelto_TestBytes().U32(7).Bytes(BaseBlock()).U8(0).U32(5).U8(0).Get();
    ASSERT_TRUE(ReadInStep(xBrain, auBlock));
    EXPECT_EQ(xBrain.GetTuningStage(), 5u);
    EXPECT_EQ(xBrain.GetSniperPointInUse(), 77u);

    // Version 6 carries both dropped fields around the stage and flag.
    ActorBrain xOlder(&m_xOwner);
    // After the blackboard byte come the dropped float, stage 6, the flag and the dropped bool. A
    // reader that did not skip the float would take the bits of 9.0 as the stage, and one that
    // left the last bool unread would miss the trailer.
    const std::vector<u8> auSix =
        Kelto_TestBytes().U32(6).Bytes(BaseBlock()).U8(0).F32(9.0f).U32(6).U8(1).U8(1).Get();
    ASSERT_TRUE(ReadInStep(xOlder, auSix));
    EXPECT_EQ(xOlder.GetTuningStage(), 6u);
}

TEST_F(ActorBrainSaveTest, TheNewestBlockRoundTripsEveryField)
{
    ActorBrain xBrain(&m_xOwner);
    SetNonDefaults(xBrain);
    const std::vector<u8> auSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xBrain.WriteToChunkStream(x); });
    ActorBrain xRestored(&m_xOwner);
    ASSERT_TRUE(ReadInStep(xRestored, auSaved));
    EXPECT_TRUE(xRestored.WasSavedStateReadWhole());
    EXPECT_EQ(xRestored.GetForcedTarget(), Kelto_Any_Object(1001, 0x8001));
    EXPECT_EQ(xRestored.GetAlertState(), Vesk_Project_Brain::ALERT_ALERT);
    EXPECT_TRUE(xRestored.IsInitiallyAlerted());
    EXPECT_EQ(xRestored.GetFidgetOverride(), 4);
    EXPECT_EQ(xRestored.GetDesiredAssignment().m_iRole, 1);
    EXPECT_EQ(xRestored.GetDesiredAssignment().m_xTargetPosition.y, 2.0f);
    // Writing the restored brain again and comparing bytes also covers saved fields that have no
    // getter check above, such as the sniper point.
    EXPECT_EQ(Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xRestored.WriteToChunkStream(x); }), auSaved);
}

TEST_F(ActorBrainSaveTest, ANewerVersionIsRefusedAndReadsNothingMore)
{
    ActorBrain xBrain(&m_xOwner);
    SetNonDefaults(xBrain);
    Kelto_TestAssertCapture xReports;
    const std::vector<u8> auBlock = Kelto_TestBytes().U32(12).U32(uSAVE_TRAILER).Get();
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auBlock.size()), static_cast<const void*>(auBlock.data()));
    xBrain.ReadFromChunkStream(xIn);
    // Position 4 is just past the 32-bit version. The preset alert state and sniper point must
    // then hold, because a refused block may not half overwrite a brain.
    EXPECT_EQ(xIn.GetPosition(), 4u) << "only the version was read";
    EXPECT_TRUE(xReports.Has("Vesk_Project_Brain::ReadFromChunkStream - unhandled chunk version (12)"));
    EXPECT_FALSE(xBrain.WasSavedStateReadWhole());
    EXPECT_EQ(xBrain.GetAlertState(), Vesk_Project_Brain::ALERT_ALERT);
    EXPECT_EQ(xBrain.GetSniperPointInUse(), 77u);
}

TEST_F(ActorBrainSaveTest, AKnowledgeBlockWithoutAKnowledgeSystemStopsTheReadAsNotWhole)
{
    ActorBrain xKnowing(&m_xOwner, new talmor_bt_test::KnowledgeDouble);
    xKnowing.Initialise();
    ASSERT_NE(xKnowing.GetKnowledgeSystem(), nullptr);
    const std::vector<u8> auSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xKnowing.WriteToChunkStream(x); });
    // Without a knowledge system there is nothing to hand the saved knowledge bytes to, so the
    // read reports this and marks the state as not whole.
    ActorBrain xBlind(&m_xOwner);
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auSaved.size()), static_cast<const void*>(auSaved.data()));
    xBlind.ReadFromChunkStream(xIn);
    EXPECT_TRUE(xReports.Has("No knowledge system created at restore time; unable to restore data."));
    EXPECT_FALSE(xBlind.WasSavedStateReadWhole());

    // The same bytes read in step once the receiving brain has a knowledge system, which shows
    // that the block itself is complete. Initialise has to come before the read.
    ActorBrain xAlsoKnowing(&m_xOwner, new talmor_bt_test::KnowledgeDouble);
    xAlsoKnowing.Initialise();
    EXPECT_TRUE(ReadInStep(xAlsoKnowing, auSaved));
    EXPECT_TRUE(xAlsoKnowing.WasSavedStateReadWhole());
}
} // namespace
