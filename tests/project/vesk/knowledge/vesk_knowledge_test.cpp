/*
 * Checks how the senses turn touches, noises and points in view into knowledge records, how those
 * records age, and how they are saved and loaded. KnowledgeTest works on senses and knowledge
 * systems made inside each test and compares the number of allocated records before and after.
 * HearingTest brings up the whole Vesk_System instead, because hearing reads its noises from the
 * system's sound registry. Saved blocks are either written and read back or built by hand from
 * 32-bit words to make the reader fail at a chosen place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_enumerationnames.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "project/vesk/knowledge/vesk_knowledge_standard.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "tests/project/vesk/vesk_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
const Kelto_Vector_3 xORIGIN(0.0f, 0.0f, 0.0f);
// Has length 1, so it passes the check for a normalised direction that touch makes.
const Kelto_Vector_3 xAHEAD(0.0f, 0.0f, 1.0f);

class KnowledgeTest : public ::testing::Test
{
protected:
    // Takes the count before the test instead of expecting 0, so records held elsewhere do not
    // matter. Senses local to a test body are destroyed before TearDown compares the counts.
    void SetUp() override { m_uAllocatedBefore = Vesk_Knowledge_Standard::GetNumAllocated(); }
    void TearDown() override { EXPECT_EQ(Vesk_Knowledge_Standard::GetNumAllocated(), m_uAllocatedBefore); }
    u32 m_uAllocatedBefore = 0;
};

TEST_F(KnowledgeTest, SenseTypesAreNamedForTheAnyValueCode)
{
    // -2 and 3 lie just outside the two ends of the named range. Negative values are cast to u32
    // for the enumeration lookup, which must still give the same name as the direct call.
    const std::pair<s32, const char*> axNames[] = {
        {-1, "Invalid"}, {0, "Vision"}, {1, "Hearing"}, {2, "Touch"}, {3, "unhandled value"}, {-2, "unhandled value"}};
    for (const auto& x : axNames)
    {
        EXPECT_STREQ(Vesk_SenseType_GetName(x.first), x.second);
        Kelto_String sName;
        Kelto_EnumerationNames::GetValueName({static_cast<u32>(x.first), uVESK_SENSE_TYPE_ENUMERATION_ID}, sName);
        EXPECT_STREQ(sName.GetString(), x.second);
    }
}

TEST_F(KnowledgeTest, TouchRecordsAreRefreshedAndForgottenAfterTwoSeconds)
{
    Vesk_Sense_Touch xTouch;
    // Disabled while a factor is 0 (the first is at first).
    xTouch.NewTouchData(10, 1, 0, xORIGIN, xAHEAD, 4, 1.0f, 2.0f);
    EXPECT_EQ(xTouch.GetNumRecords(), 0u);
    // Both factors must be nonzero before touches are stored; the call above left no record.
    xTouch.SetFactors(1.0f, 1.0f);

    {
        Kelto_TestAssertCapture xReports;
        // The direction has length 0.9, which is reported, but the record is kept all the same.
        xTouch.NewTouchData(10, 1, 0, xORIGIN, Kelto_Vector_3(0.0f, 0.0f, 0.9f), 4, 1.5f, 2.0f);
        EXPECT_TRUE(xReports.Has("direction has not been normalised"));
    }
    Vesk_Knowledge_Standard* pxRecord = xTouch.FindRecord(10);
    ASSERT_NE(pxRecord, nullptr) << "reported and still stored";
    EXPECT_EQ(pxRecord->m_iSenseType, VESK_SENSE_TYPE_TOUCH);
    EXPECT_EQ(pxRecord->m_fDistance, 1.5f);
    const u32 uFirstID = pxRecord->m_uKnowledgeID;

    // Record 11 is never refreshed, so it ages beside record 10 and shows that a refresh resets
    // one record only.
    xTouch.NewTouchData(11, 1, 0, xORIGIN, xAHEAD, 4, 1.0f, 2.0f);
    xTouch.Update(1.875f);
    EXPECT_EQ(xTouch.GetNumRecords(), 2u);
    // Refreshed at about 1.9 s: the same record, its age back to 0.
    xTouch.NewTouchData(10, 1, 0, Kelto_Vector_3(1.0f, 0.0f, 0.0f), xAHEAD, 5, 1.0f, 2.0f);
    EXPECT_EQ(xTouch.FindRecord(10)->m_uKnowledgeID, uFirstID);
    EXPECT_EQ(xTouch.FindRecord(10)->m_uStimulusKind, 5u);
    // Record 11 reaches 1.875 + 0.125 = 2.0 s and is dropped, while record 10 is only 0.125 s old.
    // The steps are exact in binary, so this tests the limit itself: a touch goes at 2.0 s,
    // whereas a noise in the sound registry is still kept at that age.
    xTouch.Update(0.125f);
    EXPECT_NE(xTouch.FindRecord(10), nullptr);
    EXPECT_EQ(xTouch.FindRecord(11), nullptr) << "2.0 s without a refresh";
    // Record 10 is now 0.125 + 1.75 = 1.875 s old and stays; the next 0.125 s takes it to the
    // limit.
    xTouch.Update(1.75f);
    EXPECT_EQ(xTouch.GetNumRecords(), 1u);
    xTouch.Update(0.125f);
    EXPECT_EQ(xTouch.GetNumRecords(), 0u);
}

TEST_F(KnowledgeTest, LoadedRecordsMoveTheIdCounterAndSenseBlocksRoundTrip)
{
    // Sets the counter well below the saved id of 500, so the jump to 501 after loading can only
    // come from the record that was read. Moving the counter past loaded ids keeps new records
    // from reusing them.
    Vesk_Knowledge_Standard::SetKnowledgeIDCounter(20);
    Vesk_Knowledge_Standard xSaved;
    xSaved.m_uKnowledgeID = 500;
    xSaved.m_uEntityGuid = 77;
    xSaved.m_fExtra2 = 3.0f;
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xSaved.WriteToChunkStream(xOut);
    EXPECT_EQ(xOut.GetPosition(), Vesk_Knowledge_Standard::uMIN_SAVED_BYTES + 4u);
    // The write position gives the length, so the reader is offered just the bytes that were
    // written.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    Vesk_Knowledge_Standard xRead;
    ASSERT_TRUE(xRead.ReadFromChunkStream(xIn));
    EXPECT_EQ(xRead.GetGUID(), 77u);
    EXPECT_EQ(xRead.m_fExtra2, 3.0f);
    EXPECT_EQ(Vesk_Knowledge_Standard::NextKnowledgeID(), 501u);

    Vesk_Knowledge_System_Standard xSystem;
    xSystem.Initialise();
    // Without this the touch sense is disabled and the two touches below would not be stored.
    xSystem.GetTouch()->SetFactors(0.5f, 2.0f);
    xSystem.GetTouch()->NewTouchData(30, 2, 0, xORIGIN, xAHEAD, 1, 1.0f, 1.0f);
    xSystem.GetTouch()->NewTouchData(31, 2, 0, xORIGIN, xAHEAD, 1, 1.0f, 1.0f);
    Kelto_Chunk_Memory_Stream xBlock(0, true);
    xSystem.WriteToChunkStream(xBlock);

    Vesk_Knowledge_System_Standard xLoaded;
    xLoaded.Initialise();
    Kelto_Chunk_Memory_Stream xBlockIn(xBlock.GetPosition(), static_cast<const void*>(xBlock.GetBuffer()));
    ASSERT_TRUE(xLoaded.ReadFromChunkStream(xBlockIn));
    // The reader must stop exactly where the writer stopped, or whatever follows the block in a
    // larger stream would be read from the wrong place.
    EXPECT_EQ(xBlockIn.GetPosition(), xBlock.GetPosition());
    EXPECT_EQ(xLoaded.GetTouch()->GetNumRecords(), 2u);
    // SetFactors was never called on xLoaded, so being enabled shows that the factors came from
    // the block.
    EXPECT_FALSE(xLoaded.GetTouch()->IsDisabled());
    xLoaded.ClearAllRecords();
    EXPECT_EQ(xLoaded.GetTouch()->GetNumRecords(), 0u);
    xLoaded.Shutdown();
    xSystem.Shutdown();
}

TEST_F(KnowledgeTest, BadBlocksAreReportedAndStopTheRead)
{
    struct Case
    {
        std::vector<u32> auWords;
        const char* szReport;
    };
    const Case axCases[] = {
        {{2}, "Vesk_Knowledge_Standard::ReadFromChunkStream\nUnhandled chunk version (2)"},
    };
    for (const Case& x : axCases)
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn((u32)(x.auWords.size() * 4), static_cast<const void*>(x.auWords.data()));
        Vesk_Knowledge_Standard xRecord;
        EXPECT_FALSE(xRecord.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xReports.Has(x.szReport));
    }

    struct SenseCase
    {
        std::vector<u32> auWords;
        const char* szReport;
    };
    // Bit pattern of 1.0f, since the blocks are given as 32-bit words and the senses read floats
    // from them.
    const u32 ONE = 0x3F800000u;
    // The first word is the version of the system block, then come vision, hearing and touch in
    // that order. A version 0 sense block is the version and one float, so {1, 0, ONE, 3} passes
    // vision and fails on the hearing version. The count 0x00FFFFFF is 16777215, with only three
    // words left behind it.
    const SenseCase axSenses[] = {
        // Standard system version 2.
        {{2}, "Vesk_Knowledge_System_Standard::ReadFromChunkStream - bad chunk version (2)"},
        // Vision version 2.
        {{1, 2}, "Vesk_Sense_Vision::ReadFromChunkStream - unhandled chunk version (2)"},
        // Vision with a record count far beyond the data: hearing and touch are not read.
        {{1, 1, ONE, ONE, ONE, ONE, ONE, 0x00FFFFFF, 1, ONE, ONE}, "record count 16777215 does not fit the data"},
        // Hearing version 3 after a version 0 vision block.
        {{1, 0, ONE, 3}, "Vesk_Sense_Hearing::ReadFromChunkStream - unhandled chunk version (3)"},
        // Touch version 2.
        {{1, 0, ONE, 0, ONE, 2}, "Vesk_Sense_Touch::ReadFromChunkStream - unhandled chunk version (2)"},
    };
    for (const SenseCase& x : axSenses)
    {
        Kelto_TestAssertCapture xReports;
        // A new system for each case, so nothing left by one failed read can affect the next.
        Vesk_Knowledge_System_Standard xSystem;
        xSystem.Initialise();
        Kelto_Chunk_Memory_Stream xIn((u32)(x.auWords.size() * 4), static_cast<const void*>(x.auWords.data()));
        EXPECT_FALSE(xSystem.ReadFromChunkStream(xIn)) << x.szReport;
        EXPECT_TRUE(xReports.Has(x.szReport)) << xReports.Text();
        xSystem.Shutdown();
    }
}

TEST_F(KnowledgeTest, VisionLooksAlongItsDirection)
{
    Vesk_Sense_Vision xVision;
    // With these numbers the range ends at 10 times 2, which is 20, and a distance of exactly 20
    // is still in range.
    xVision.SetView(2.0f, 1.0f, 0.5f, 0.25f, 10.0f);
    xVision.SetPosition(xORIGIN);
    xVision.SetDirection(xAHEAD);
    EXPECT_FALSE(xVision.IsOutOfRange(20.0f));
    EXPECT_TRUE(xVision.IsOutOfRange(20.5f));
    struct Case
    {
        Kelto_Vector_3 xPoint;
        bool bOutside;
    };
    // The limits widen with depth along the direction, and a point on the limit counts as inside.
    // Sideways it is 1.0 per unit of depth, so x may reach 5 at depth 5; upwards it is 0.25, so y
    // may reach 1 at depth 4; downwards it is 0.5, so y may reach -2 there. A point behind the
    // viewer is outside.
    const Case axCases[] = {{{0.0f, 0.0f, 5.0f}, false}, {{5.0f, 0.0f, 5.0f}, false}, {{5.1f, 0.0f, 5.0f}, true},
                            {{0.0f, 1.0f, 4.0f}, false}, {{0.0f, 1.1f, 4.0f}, true},  {{0.0f, -2.0f, 4.0f}, false},
                            {{0.0f, -2.1f, 4.0f}, true}, {{0.0f, 0.0f, -1.0f}, true}};
    for (const Case& x : axCases)
        EXPECT_EQ(xVision.IsOutsideView(x.xPoint), x.bOutside) << x.xPoint.x << " " << x.xPoint.y << " " << x.xPoint.z;
}

class HearingTest : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        // Must come after the base SetUp, and TearDown undoes the two in reverse order.
        Vesk_System::Initialise();
    }
    void TearDown() override
    {
        Vesk_System::Shutdown();
        VeskFixture::TearDown();
    }
};

TEST_F(HearingTest, HearingMakesARecordPerNoiseInRange)
{
    Vesk_Sound_Registry* pxSounds = Vesk_System::GetSoundRegistry();
    // Both noises carry 5 units. The listener at the origin is 4 away from the first and 6 from
    // the second, so only the first is heard.
    pxSounds->RegisterSound(50, 0x8001, Kelto_Vector_3(0.0f, 0.0f, 4.0f), 5.0f, 7, 9);
    pxSounds->RegisterSound(51, 0x8001, Kelto_Vector_3(0.0f, 0.0f, 6.0f), 5.0f, 7, 9);
    Vesk_Sense_Hearing xHearing;
    xHearing.SetPosition(xORIGIN);
    xHearing.Update(0.1f);
    ASSERT_EQ(xHearing.GetRecords().size(), 1u);
    // Refers to a record that the next Update replaces, so it is read only before that.
    const Vesk_Knowledge_Standard& xHeard = *xHearing.GetRecords()[0];
    EXPECT_EQ(xHeard.GetGUID(), 50u);
    EXPECT_EQ(xHeard.m_uEntityData, 0x8001u);
    EXPECT_EQ(xHeard.m_iSenseType, VESK_SENSE_TYPE_HEARING);
    EXPECT_EQ(xHeard.m_uStimulusKind, 7u);
    EXPECT_EQ(xHeard.m_uExtra, 9u);
    EXPECT_FLOAT_EQ(xHeard.m_fDistance, 4.0f);
    EXPECT_EQ(xHeard.m_xDirection, xAHEAD);
    // Each update hears afresh; a zero factor stops hearing and keeps what was heard.
    xHearing.SetFactors(2.0f, 1.0f);
    xHearing.Update(0.1f);
    // The factor of 2 stretches the reach from 5 to 10, which now covers the noise at 6. The count
    // is 2 and not 3 because the earlier record of the first noise was replaced.
    EXPECT_EQ(xHearing.GetRecords().size(), 2u);
    xHearing.SetFactors(0.0f, 1.0f);
    // With the registry emptied, a working update would find nothing, so two remaining records
    // show that the disabled sense left its list untouched.
    pxSounds->Clear();
    xHearing.Update(0.1f);
    EXPECT_EQ(xHearing.GetRecords().size(), 2u);
}
} // namespace
