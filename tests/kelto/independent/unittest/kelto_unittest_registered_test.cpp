// The built-in tests of the chunk streams, older containers, memory heap,
// mutex and semaphores, ray-triangle test and strings are in the program's
// registry under their names, once each, and pass there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

TEST(KeltoUnitTestRegistry, StreamContainerHeapThreadAndStringTestsAreRegisteredOnceAndPass)
{
    std::vector<std::string> asNames;
    for (const char* szKind : {"MemoryStream", "ChunkBufferStream", "SaveBlockStream", "CompressedSaveBlockStream"})
        for (const char* szTest : {"BasicTypes", "KeltoTypes", "GetPosition", "Other"})
            asNames.push_back(std::string("Kelto_Chunk_Stream: ") + szKind + szTest);
    for (const char* szName : {"LinkList: GeneralTests", "Kelto_RingBuffer: GeneralTests", "MemHeap: GeneralTests",
                               "MutexAndSemaphore: Multithread", "Kelto_Physics: RayIntersectsTri",
                               "String: GeneralTests", "StringBuffer: GeneralTests"})
        asNames.push_back(szName);
    ASSERT_EQ(asNames.size(), 23u);

    // The memory-heap test expects a generator the program has seeded.
    Kelto_Random::SetSeed(0x5EED5EEDu);
    for (const std::string& sName : asNames)
    {
        u32 uCount = 0;
        for (Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().GetHead(); pxTest; pxTest = pxTest->GetNext())
            if (sName == pxTest->GetName().GetString())
                ++uCount;
        EXPECT_EQ(uCount, 1u) << sName;
        if (uCount == 1)
        {
            const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(sName.c_str());
            EXPECT_TRUE(xRun.Passed()) << sName << ":\n" << xRun.sOutput;
        }
    }
}
