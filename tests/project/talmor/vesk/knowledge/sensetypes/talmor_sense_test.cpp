/*
 * Checks the base senses, built directly on a plain knowledge system: what hearing records, the
 * vision cone's limits, and how saved sense blocks are written and restored. The restore tests
 * assemble blocks by hand from header words, a record count and serialized records, so that count
 * and contents can disagree. Records come from a pool shared by the senses, whose size and limit
 * some tests check or change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "tests/project/talmor/vesk/knowledge/talmor_knowledge_test_support.h"

namespace
{
using talmor_knowledge_test::KnowledgeWorldFixture;
typedef Talmor_Knowledge_System SenseKS;

// Builds the base system without calling CreateSenses(); a test makes the sense it needs as a
// local, so that sense is gone before TearDown() deletes the system it points to.
class SenseBaseTest : public KnowledgeWorldFixture
{
protected:
    void SetUp() override
    {
        KnowledgeWorldFixture::SetUp();
        m_pxSystem = new SenseKS(m_pxBrain);
    }
    void TearDown() override
    {
        delete m_pxSystem;
        KnowledgeWorldFixture::TearDown();
    }
    static void Register(u32 uSource, const Kelto_Vector_3& xAt, u32 uType, u32 uSerial = 0)
    {
        // The origin is the source plus one, so a record that mixed up the two GUIDs would be
        // caught.
        Vesk_Project_System::GetProjectSoundRegistry()->RegisterSound(uSource, 0x8001, xAt, 10.0f, uType, uSerial, uSource + 1);
    }
    SenseKS* m_pxSystem = nullptr;
};

// A saved sense block: the words before the records, the count and whole records.
std::vector<u8> SenseBlock(const std::vector<u32>& auHead, s32 iCount, u32 uRecords)
{
    std::vector<u8> auc(auHead.size() * 4 + 4);
    std::memcpy(auc.data(), auHead.data(), auHead.size() * 4);
    std::memcpy(auc.data() + auHead.size() * 4, &iCount, 4);
    for (u32 u = 0; u < uRecords; ++u)
    {
        Vesk_Knowledge x;
        x.m_uID = 100 + u;
        x.m_uGUID = 600 + u;
        Kelto_Chunk_Memory_Stream xOut(0, true);
        SenseKS::WriteKnowledge(x, xOut);
        auc.insert(auc.end(), xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    }
    return auc;
}

TEST_F(SenseBaseTest, HearingRecordsEverySoundAfreshAndFootstepsAtTheFeet)
{
    Talmor_Sense_Hearing xHearing(m_pxSystem);
    xHearing.SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    struct Case
    {
        u32 uType;
        f32 fPerceivedY;
    };
    // Footsteps are placed 1.7 m below the sound, 5.0 - 1.7 = 3.3, while the other types stay at
    // its height. The entity position keeps 5.0 for both.
    const Case axCases[] = {{VESK_PROJECT_SOUND_FOOTSTEP, 3.3f},      {VESK_PROJECT_SOUND_LOUD_FOOTSTEP, 3.3f},
                            {VESK_PROJECT_SOUND_GUNFIRE, 5.0f},       {VESK_PROJECT_SOUND_EXPLOSION, 5.0f},
                            {VESK_PROJECT_SOUND_SNIPER_FIRE, 5.0f},   {VESK_PROJECT_SOUND_ENVIRONMENTAL, 5.0f}};
    u32 uSource = 700;
    for (const Case& c : axCases)
        Register(uSource++, Kelto_Vector_3(3.0f, 5.0f, 4.0f), c.uType, 9);
    // It lies 1 m away, nearer than the others, so distance cannot be the reason it is missing
    // from the list.
    Register(800, Kelto_Vector_3(1.0f, 0.0f, 0.0f), VESK_PROJECT_SOUND_NONE);
    xHearing.Update(0.3f);
    ASSERT_EQ(xHearing.GetHeardList().size(), 6u) << "a sound of no type is never heard";
    for (u32 u = 0; u < 6; ++u)
    {
        const Vesk_Knowledge& x = *xHearing.GetHeardList()[u];
        EXPECT_EQ(x.m_uSenseSubType, axCases[u].uType);
        EXPECT_FLOAT_EQ(x.m_xPosition.y, axCases[u].fPerceivedY) << u;
        EXPECT_FLOAT_EQ(x.m_xEntityPosition.y, 5.0f);
        EXPECT_EQ(x.m_eSenseType, VESK_SENSE_TYPE_HEARING);
        EXPECT_EQ(x.m_uGUID, 700 + u);
        EXPECT_EQ(x.m_uOriginGUID, 701 + u);
        // Measured to the sound itself and not to the lowered footstep place: 9 + 25 + 16 = 50 for
        // the six sources alike.
        EXPECT_FLOAT_EQ(x.m_fDistance, std::sqrt(50.0f));
        EXPECT_EQ(x.m_fNoticeTimer, 0.0f);
    }
    // Copied as a number because the next update gives the record back to the pool, after which
    // the old pointer no longer stands for this sound.
    const u32 uFirstID = xHearing.GetHeardList()[0]->m_uID;
    EXPECT_EQ(xHearing.FindKnowledge(702, VESK_PROJECT_SOUND_NONE)->m_uSenseSubType, 2u) << "type 0 matches any";
    EXPECT_EQ(xHearing.FindKnowledge(702, VESK_PROJECT_SOUND_FOOTSTEP), nullptr);
    EXPECT_EQ(xHearing.FindKnowledgeByID(uFirstID), xHearing.GetHeardList()[0]);

    // Every update hears afresh: new records, the old ones back in the pool.
    xHearing.Update(0.3f);
    EXPECT_EQ(xHearing.GetHeardList().size(), 6u);
    EXPECT_NE(xHearing.GetHeardList()[0]->m_uID, uFirstID);
    // Two updates made twelve records in all; a pool count of 6 shows the first six were returned
    // rather than leaked.
    EXPECT_EQ(PoolCount(), 6u);

    // Gains whose product is 0 hear nothing.
    xHearing.SetSensitivityScale(0.0f);
    xHearing.Update(0.3f);
    EXPECT_TRUE(xHearing.GetHeardList().empty());
    xHearing.SetSensitivityScale(1.0f);

    // A listener standing in a masker of gunfire hears no gunfire, but the rest.
    Talmor_ServerEntity_SoundMasker* pxMasker =
        static_cast<Talmor_ServerEntity_SoundMasker*>(Talmor_ServerEntity_SoundMasker::Create(7800));
    pxMasker->SetPosition(m_pxOwner->GetPosition());
    pxMasker->m_fRadius = 2.0f;
    // The bit's position is the sound type's value, and gunfire is 2, as the lookup of source 702
    // showed. One of the six sounds is masked, leaving 5.
    pxMasker->m_uMaskFlags = 1u << 2;
    xHearing.Update(0.3f);
    EXPECT_EQ(xHearing.GetHeardList().size(), 5u);
    EXPECT_EQ(xHearing.FindKnowledge(702, VESK_PROJECT_SOUND_NONE), nullptr);
}

TEST_F(SenseBaseTest, SoundTypesByIndexAndBadIndexesReported)
{
    // The position in this list is the index and not the type value: index 2 gives 0x10003 and
    // index 8 gives 2. With eleven entries, 10 is the last valid index and 11 is reported and
    // answered with 0.
    const u32 auOrder[] = {0, 1, 0x10003, 3, 0x10001, 0x10005, 0x10000, 4, 2, 0x10002, 0x10004};
    for (u32 u = 0; u < 11; ++u)
        EXPECT_EQ(Talmor_Sense::GetSoundType(u), auOrder[u]);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Talmor_Sense::GetSoundType(11), 0u);
    EXPECT_TRUE(xReports.Has("Index is larger than the total number of sound types"));
    EXPECT_STREQ(Talmor_Sense::GetVisionTypeName(3), "Dead");
    EXPECT_STREQ(Talmor_Sense::GetVisionTypeName(4), "Unknown");
}

TEST_F(SenseBaseTest, VisionFieldOfViewTable)
{
    Talmor_Sense_Vision xVision(m_pxSystem);
    struct Case
    {
        f32 fTanHorizontal, fTanBelow, fTanAbove;
        Kelto_Vector_3 xLocal;
        bool bIn;
    };
    // A limit is a tangent, the sideways or vertical offset divided by the forward distance, and
    // it counts as inside. With 0.5, x = 1 at z = 2 is exactly 0.5 and passes, while 1.01 gives
    // 0.505 and fails. Below and above are separate: with 0.5 and 2.0, y = -0.6 is out but 1.9 is
    // in. A point behind fails whatever the tangents.
    const Case axCases[] = {
        {1.0f, 1.0f, 1.0f, {0.0f, 0.0f, 1.0f}, true},    {0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f}, true},
        {1.0f, 1.0f, 1.0f, {0.0f, 0.0f, -1.0f}, false},  {0.5f, 1.0f, 1.0f, {1.0f, 0.0f, 2.0f}, true},
        {0.5f, 1.0f, 1.0f, {-1.0f, 0.0f, 2.0f}, true},   {0.5f, 1.0f, 1.0f, {1.01f, 0.0f, 2.0f}, false},
        {1.0f, 1.0f, 0.0f, {0.0f, 0.01f, 1.0f}, false},  {1.0f, 1.0f, 0.0f, {0.0f, 0.0f, 1.0f}, true},
        {1.0f, 0.5f, 1.0f, {0.0f, -0.5f, 1.0f}, true},   {1.0f, 0.5f, 1.0f, {0.0f, -0.6f, 1.0f}, false},
        {1.0f, 0.5f, 2.0f, {0.0f, 1.9f, 1.0f}, true},
    };
    for (const Case& c : axCases)
    {
        xVision.SetCone(10.0f, c.fTanHorizontal, c.fTanBelow, c.fTanAbove);
        EXPECT_EQ(xVision.IsInFieldOfView(c.xLocal), c.bIn) << c.xLocal.x << " " << c.xLocal.y << " " << c.xLocal.z;
    }
}

TEST_F(SenseBaseTest, SenseBlocksRoundTripAndOldVersionsRestoreOneGain)
{
    // Vision version 1 round trip, the records by GUID.
    Talmor_Sense_Vision xVision(m_pxSystem);
    xVision.SetCone(25.0f, 0.5f, 0.25f, 0.75f);
    xVision.SetSensitivity(0.5f);
    Talmor_Sense_Touch xTouch(m_pxSystem);
    // Must come before the touches, since the gains a touch sense is constructed with ignore them
    // and the count of 2 would not be reached.
    xTouch.SetSensitivity(1.0f);
    xTouch.NewTouchData(900, 0x8001, 0.0f, Kelto_Vector_3(1, 2, 3), Kelto_Vector_3(0, 0, 1), 0, 2.0f);
    xTouch.NewTouchData(901, 0x8001, 0.0f, Kelto_Vector_3(1, 2, 3), Kelto_Vector_3(0, 0, 0), 1, 2.0f);
    ASSERT_EQ(xTouch.GetNumTouches(), 2u);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xVision.WriteToChunkStream(xOut);
    // Seven words of four bytes: the version, four cone values, the sensitivity and a record count
    // of zero.
    EXPECT_EQ(xOut.GetPosition(), 28u);
    Talmor_Sense_Vision xLoaded(m_pxSystem);
    Kelto_Chunk_Memory_Stream xIn = Reader(xOut);
    ASSERT_TRUE(xLoaded.ReadFromChunkStream(xIn));
    EXPECT_EQ(xLoaded.GetConeRange(), 25.0f);
    EXPECT_EQ(xLoaded.GetTanHalfHorizontal(), 0.5f);
    EXPECT_EQ(xLoaded.GetTanBelow(), 0.25f);
    EXPECT_EQ(xLoaded.GetTanAbove(), 0.75f);
    EXPECT_EQ(xLoaded.GetSensitivity(), 0.5f);

    // Version 0 holds one float: vision's sensitivity, hearing's and touch's second gain.
    const u32 uHalf = 0x3F000000;
    // Eight bytes in all, the version and one float, with no record count. Reading must stop
    // there, leaving the cone range and hearing's first gain as constructed and the heard list
    // empty.
    const std::vector<u32> auV0 = {0, uHalf};
    {
        Talmor_Sense_Vision xV(m_pxSystem);
        Kelto_Chunk_Memory_Stream x(8, static_cast<const void*>(auV0.data()));
        ASSERT_TRUE(xV.ReadFromChunkStream(x));
        EXPECT_EQ(xV.GetSensitivity(), 0.5f);
        EXPECT_EQ(xV.GetConeRange(), 0.0f);
        Talmor_Sense_Hearing xH(m_pxSystem);
        // A stream of its own, because reading the first one has moved its position to the end.
        Kelto_Chunk_Memory_Stream y(8, static_cast<const void*>(auV0.data()));
        ASSERT_TRUE(xH.ReadFromChunkStream(y));
        EXPECT_EQ(xH.GetSensitivity(), 1.0f);
        EXPECT_EQ(xH.GetSensitivityScale(), 0.5f);
        EXPECT_TRUE(xH.GetHeardList().empty());
    }

    // Touch and hearing round trips keep the records in order.
    Kelto_Chunk_Memory_Stream xTouchOut(0, true);
    xTouch.WriteToChunkStream(xTouchOut);
    Talmor_Sense_Touch xTouchLoaded(m_pxSystem);
    Kelto_Chunk_Memory_Stream xTouchIn = Reader(xTouchOut);
    ASSERT_TRUE(xTouchLoaded.ReadFromChunkStream(xTouchIn));
    EXPECT_EQ(xTouchLoaded.GetNumTouches(), 2u);
    EXPECT_EQ(xTouchLoaded.FindTouch(901)->m_uSenseSubType, 1u);
    EXPECT_EQ(xTouchLoaded.GetSensitivity(), 1.0f);
}

TEST_F(SenseBaseTest, BadRecordCountsAndBadRecordsStopTheBlock)
{
    const u32 ONE = 0x3F800000;
    const std::vector<u32> auHearing = {1, ONE, ONE};
    struct Case
    {
        s32 iCount;
        u32 uRecords;
        bool bOk;
        u32 uKept;
        const char* szReport;
    };
    // A negative count is taken as no records and is no error. A count too large for the bytes
    // left is refused before the first record, so nothing is kept even though two whole records
    // follow. 0x7FFFFFFF times a 101-byte record does not fit in 32 bits, so the size check has to
    // hold there too.
    const Case axCases[] = {
        {2, 2, true, 2, nullptr},
        {-3, 0, true, 0, nullptr},
        {4, 2, false, 0, "4 records do not fit"},
        {0x7FFFFFFF, 1, false, 0, "2147483647 records do not fit"},
    };
    for (const Case& c : axCases)
    {
        const std::vector<u8> auc = SenseBlock(auHearing, c.iCount, c.uRecords);
        Kelto_TestAssertCapture xReports;
        Talmor_Sense_Hearing xHearing(m_pxSystem);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        EXPECT_EQ(xHearing.ReadFromChunkStream(xIn), c.bOk) << c.iCount;
        EXPECT_EQ(xHearing.GetHeardList().size(), c.uKept) << c.iCount;
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        }
    }

    // A record of version 10 in the middle: the block stops there and says so; the first record stays.
    std::vector<u8> auc = SenseBlock({1, ONE, ONE, ONE, ONE, ONE}, 3, 3);
    // Skips the 28-byte header and the first 101-byte record, landing on the version of the
    // second. The count of 3 does fit here, so the failure comes while reading records, and the
    // one already read is kept.
    auc[28 + 101] = 10;
    Kelto_TestAssertCapture xReports;
    Talmor_Sense_Vision xVision(m_pxSystem);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    EXPECT_FALSE(xVision.ReadFromChunkStream(xIn));
    EXPECT_EQ(xVision.GetNumSeen(), 1u);
    EXPECT_TRUE(xReports.Has("unhandled chunk version (10)"));
}

TEST_F(SenseBaseTest, ARestoreThatRunsThePoolDryStillReadsEveryRecord)
{
    const u32 ONE = 0x3F800000;
    std::vector<u8> auc = SenseBlock({1, ONE, ONE, ONE, ONE, ONE}, 3, 3);
    // Something after the block must be read from its place.
    const u32 uAfter = 0xC0FFEE;
    auc.insert(auc.end(), reinterpret_cast<const u8*>(&uAfter), reinterpret_cast<const u8*>(&uAfter) + 4);
    // Room for two records while the block holds three, so the third finds no place in the pool.
    Vesk_Knowledge_System::SetStorageLimit(2);
    Talmor_Sense_Vision xVision(m_pxSystem);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    EXPECT_TRUE(xVision.ReadFromChunkStream(xIn));
    EXPECT_EQ(xVision.GetNumSeen(), 2u);
    u32 uRead = 0;
    xIn >> uRead;
    EXPECT_EQ(uRead, uAfter) << "the record without a place was passed over";
    // The IDs are 100, 101 and 102. If the dropped record did not count, 102 could be handed out
    // again as a new ID.
    EXPECT_EQ(SenseKS::GetKnowledgeIDCounter(), 102u) << "even the dropped record raises the counter";
    // The limit is static, so leaving it at 2 would starve the tests that follow.
    Vesk_Knowledge_System::SetStorageLimit(0);
}
} // namespace
