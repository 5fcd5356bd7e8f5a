/*
 * Checks the game's additions to behaviour tree loading: its importer, and the translation of old
 * object codes into entity classes. The importer tests write real tree records, put a version and
 * a count in front and feed the bytes through the static tree system, which the fixture starts and
 * stops around each test. The translation test needs no such system and hands the same saved value
 * to two different readers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/talmor/vesk/behaviourtrees/talmor_behaviourtree_system.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// A tree record as the writer makes it, of one plain node.
std::vector<u8> GameTreeRecord(u32 uKey)
{
    Vesk_BehaviourTree xTree;
    xTree.SetKey(uKey);
    xTree.SetRootNode(new Vesk_BehaviourParams(1, 7001));
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xTree.WriteToChunkStream(x); });
}

bool RunImport(const std::vector<u8>& auc, u32& ruRead)
{
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    const bool b = Vesk_BehaviourTree_System::Import(xIn);
    // Taken after failure as well as success, so a test can see how far a refused import got.
    ruRead = xIn.GetPosition();
    return b;
}

class GameTreeHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { Vesk_BehaviourTree_System::Initialise(); }
    void TearDown() override { Vesk_BehaviourTree_System::Shutdown(); }
};

TEST_F(GameTreeHooksTest, TheGamesImporterReadsVersion0AndKeepsTreesBeforeABadRecord)
{
    ASSERT_NE(dynamic_cast<Talmor_BehaviourTree_System*>(Vesk_BehaviourTree_System::GetImporter()), nullptr);
    u32 uRead = 0;
    {
        Kelto_TestAssertCapture xReports;
        // The version is read and refused first: 4 bytes are consumed, while the count and the
        // valid tree behind it stay unread.
        EXPECT_FALSE(RunImport(Kelto_TestBytes().U32(1).S32(1).Bytes(GameTreeRecord(10)).Get(), uRead));
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourTree_System::ImportFromChunkStream - unhandled chunk version (1)"));
        EXPECT_EQ(uRead, 4u);
        EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 0u);
    }
    // The third record cannot be registered: it repeats the first's key.
    const std::vector<u8> auImport = Kelto_TestBytes()
                                         .U32(0).S32(4)
                                         .Bytes(GameTreeRecord(10)).Bytes(GameTreeRecord(20))
                                         .Bytes(GameTreeRecord(10)).Bytes(GameTreeRecord(31))
                                         .Get();
    Kelto_TestAssertCapture xReports;
    // The import fails as a whole, yet what was registered before the failure stays. Keys 10 and
    // 20 go in, the second 10 stops the loop, and 31 is never reached although its record is good.
    EXPECT_FALSE(RunImport(auImport, uRead));
    EXPECT_NE(Vesk_BehaviourTree_System::FindTree(10), nullptr);
    EXPECT_NE(Vesk_BehaviourTree_System::FindTree(20), nullptr);
    EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(31), nullptr) << "nothing after the bad record";
    EXPECT_EQ(Vesk_BehaviourTree_System::GetNumTrees(), 2u);
}

TEST(GameTreeHooks, OldObjectCodesTranslateAlikeInMetaValuesAndBlackboards)
{
    struct Case
    {
        u32 uCode;
        u32 uClass;
    };
    const Case axCases[] = {{1000, 0x8001}, {1001, 0x800F}, {3, KeltoEntityClass_PhysicalObject}, {1, 78}, {2, 53}};
    for (const Case& c : axCases)
    {
        // A marker value that shows whether the hook wrote to its out parameter.
        u16 usHook = 0xABCD;
        // The game's hook claims codes from 1000 up. For 1, 2 and 3 it returns false and leaves
        // the translation to the framework, which gives 78 for code 1 and 53 for code 2.
        EXPECT_EQ(Talmor_BehaviourTree_System::GetClassificationForObjectType(c.uCode, usHook), c.uCode >= 1000);
        if (c.uCode < 1000)
        {
            EXPECT_EQ(usHook, 0xABCD) << "untouched for the framework's codes";
        }

        Kelto_Any_Type xOld;
        // The old code is stored where a classification belongs, as old data has it. Translation
        // happens on reading: 1000 goes in and 0x8001 comes out, while the GUID 4444 passes
        // through unchanged.
        xOld = Kelto_Any_Object(4444, c.uCode);
        const std::vector<u8> auValue = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { x << xOld; });
        // A version-5 meta value: source 3 (constant), the value and an empty path.
        const std::vector<u8> auMeta = Kelto_TestBytes().U32(5).S32(3).Bytes(auValue).U32(0).Get();
        Vesk_MetaValue xMeta;
        Kelto_Chunk_Memory_Stream xMetaIn(static_cast<u32>(auMeta.size()), static_cast<const void*>(auMeta.data()));
        ASSERT_TRUE(xMeta.ReadFromChunkStream(xMetaIn)) << c.uCode;
        Kelto_Any_Object xFromMeta;
        ASSERT_TRUE(xMeta.GetValueAny().GetValue(xFromMeta));
        EXPECT_EQ(xFromMeta.m_uClassification, c.uClass) << c.uCode;
        EXPECT_EQ(xFromMeta.m_uGuid, 4444u);

        // A version-5 blackboard with the same value under key 9.
        const std::vector<u8> auBoard = Kelto_TestBytes()
                                            .U32(5).U32(0x1234).U32(0).String("P").String("B").String("d").S32(1)
                                            .U32(9).Bytes(auValue).String("Entry")
                                            .Get();
        Kelto_Blackboard xBoard;
        Kelto_Chunk_Memory_Stream xBoardIn(static_cast<u32>(auBoard.size()), static_cast<const void*>(auBoard.data()));
        // These are the same value bytes the meta value was read from, so a different class here
        // would mean that the two readers disagree.
        ASSERT_TRUE(xBoard.ReadFromChunkStream(xBoardIn)) << c.uCode;
        Kelto_Any_Type xEntry;
        ASSERT_TRUE(xBoard.GetValue(9, xEntry));
        Kelto_Any_Object xFromBoard;
        ASSERT_TRUE(xEntry.GetValue(xFromBoard));
        EXPECT_EQ(xFromBoard.m_uClassification, c.uClass) << c.uCode;
    }
}
} // namespace
