/*
 * Feeds hand-built bytes to the blackboard chunk reader, then checks its answer and which template
 * hashes the blackboard system knows afterwards. Process puts the bytes behind a zeroed header,
 * where flags 0 select the plain list and flags 1 the import form. Templates are looked up through
 * static calls, so the two tests use different hashes and one test's templates cannot pass for the
 * other's.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
// An empty version-7 blackboard record.
Kelto_TestBytes& BlackboardTemplate(Kelto_TestBytes& x, u32 uHash)
{
    return x.U32(7).U32(uHash).String("Prefix").String("Board").String("dummy").S32(0);
}

bool Process(u32 uVersion, u32 uFlags, const std::vector<u8>& auc)
{
    Vesk_Chunk_Blackboards xChunk;
    std::memset(&xChunk.m_xHeader, 0, sizeof(xChunk.m_xHeader));
    xChunk.m_xHeader.m_uVersion = uVersion;
    xChunk.m_xHeader.m_uFlags = uFlags;
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    return xChunk.Process(xStream);
}

class BlackboardChunkTest : public ::testing::Test
{
protected:
    // The static instance pointer may point at m_xSystem, a member of this fixture, so it is
    // cleared before that member is destroyed.
    void TearDown() override
    {
        Kelto_Blackboard_System::SetInstance(nullptr);
        m_xSystem.ResetThis();
    }
    Kelto_Blackboard_System m_xSystem;
};

TEST_F(BlackboardChunkTest, TheTemplateListRegistersEachTemplateAndStopsAtAnUnreadableOne)
{
    Kelto_TestBytes xTwo;
    xTwo.S32(2);
    BlackboardTemplate(xTwo, 0x1001);
    BlackboardTemplate(xTwo, 0x1002);
    EXPECT_TRUE(Process(0, 0, xTwo.Get()));
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(0x1001), nullptr);
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(0x1002), nullptr);

    Kelto_TestAssertCapture xReports;
    // {1, 0} is two bytes of a four-byte count. The second case announces two records and carries
    // one, so 0x1003 is read before the reader fails.
    struct Case
    {
        const char* szWhat;
        u32 uVersion;
        std::vector<u8> auc;
    } axCases[] = {
        {"no room for the count", 0, {1, 0}},
        {"a second template that is not there", 0, BlackboardTemplate(Kelto_TestBytes().S32(2), 0x1003).Get()},
        {"an unknown chunk version", 1, BlackboardTemplate(Kelto_TestBytes().S32(1), 0x1004).Get()},
    };
    for (const Case& x : axCases)
        EXPECT_FALSE(Process(x.uVersion, 0, x.auc)) << x.szWhat;
    // Templates read before the failure stay; nothing of an unknown version is read.
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(0x1003), nullptr);
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(0x1004), nullptr);
    EXPECT_TRUE(Process(0, 0, Kelto_TestBytes().S32(0).Get()));
}

TEST_F(BlackboardChunkTest, TheImportFormGoesToTheSystemInstanceAndFailsWithoutOne)
{
    Kelto_TestBytes xImport;
    // One more u32 comes before the count in this form; the records themselves are built the same
    // way.
    xImport.U32(0).S32(1);
    BlackboardTemplate(xImport, 0x2001);
    EXPECT_FALSE(Process(0, 1, xImport.Get()));
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(0x2001), nullptr);

    Kelto_Blackboard_System::SetInstance(&m_xSystem);
    EXPECT_TRUE(Process(0, 1, xImport.Get()));
    EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(0x2001), nullptr);
}
} // namespace
