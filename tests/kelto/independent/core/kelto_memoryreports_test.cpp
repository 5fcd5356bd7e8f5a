/*
 * Checks the text that the memory manager's dumps, leak report, summary and checkpoints produce,
 * without touching the disk. A pair of sink callbacks replaces file output and collects what is
 * written in two global maps, keyed by path, which the tests then search for exact tab-separated
 * rows. The fixture clears those maps, installs the sink and builds a private manager for each
 * test; tests that shut the manager down themselves must null the pointer so that teardown leaves
 * it alone. The last two tests run without the fixture, so the one that needs the sink installs
 * and removes it by hand.
 */
#include "kelto/independent/core/kelto_memoryreports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_nametree.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_memorymanager_internal.h"
#include "support/kelto_test_clock.h"

namespace
{
// Contents by path. Entries outlive the sink, so a test may still read them after the sink has
// been removed.
std::map<std::string, std::string> g_xFiles;
// Number of append calls by path. Opening a file does not reset it, so it counts over the whole
// test.
std::map<std::string, int> g_xAppends;

void CaptureOpenMemoryreports(const char* szPath)
{
    // Indexing creates the entry, so a file that is opened but never appended to still counts as
    // written. Reopening a path drops its earlier text, as truncating a file would.
    g_xFiles[szPath].clear();
}

void CaptureAppendMemoryreports(const char* szPath, const char* szText, u32 uLength)
{
    ++g_xAppends[szPath];
    // The length is passed on explicitly, so the text needs no terminator.
    g_xFiles[szPath].append(szText, uLength);
}

// Keeps only lines holding " @ ", the separator between file and line number in a dump row.
// Headings, column titles and blank lines drop out, which makes the row count equal the number of
// listed blocks. Summary rows separate file and line with a tab and would not be found.
std::vector<std::string> RowsOf(const std::string& sText)
{
    std::vector<std::string> asRows;
    std::istringstream xStream(sText);
    std::string sLine;
    while (std::getline(xStream, sLine))
    {
        if (sLine.find(" @ ") != std::string::npos)
            asRows.push_back(sLine);
    }
    return asRows;
}

class MemoryReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_xFiles.clear();
        g_xAppends.clear();
        // Installed before the manager exists and removed only after it is freed, so whatever it
        // writes during its lifetime lands in the maps.
        Kelto_MallocDump_SetSinkForTest(CaptureOpenMemoryreports, CaptureAppendMemoryreports);
        m_pxManager = Kelto_MemoryManager::Construct();
    }
    void TearDown() override
    {
        // Null when the test has already shut down and freed the manager; doing either again here
        // would act on a dead object.
        if (m_pxManager)
        {
            m_pxManager->Shutdown(false);
            Kelto_MemoryManager::FreeObject(m_pxManager);
        }
        Kelto_MallocDump_SetSinkForTest(nullptr, nullptr);
    }
    // Blocks made here appear in the tracked pass of a dump when given a file name. They must go
    // back through Release, which passes the matching release kind; blocks made with
    // KELTO_ALLOC_NEW are returned with KELTO_RELEASE_DELETE instead.
    void* Allocate(std::size_t uSize, const char* szFile, int iLine, u32 uPlatformFlags = 0)
    {
        return m_pxManager->Allocate(uSize, KELTO_ALLOC_ALLOCATE, 0, szFile, iLine, uPlatformFlags);
    }
    void Release(void* p) { m_pxManager->Deallocate(p, KELTO_RELEASE_DEALLOCATE, "test", 1); }
    // Frame numbers start at 0 in every test.
    Kelto_TestClock m_xClock;
    Kelto_MemoryManager* m_pxManager = nullptr;
};

TEST_F(MemoryReportsTest, EmptyDumpHoldsHeadingsOnly)
{
    // Null for both name and directory selects the default path checked below.
    m_pxManager->DumpMallocInfo(nullptr, nullptr, KELTO_MALLOCDUMP_CONSOLE_COLUMNS);
    ASSERT_EQ(g_xFiles.count("Logfiles\\MallocInfo.txt"), 1u);
    const char* szHeader = "File and line\tPlatform flags\tReported size\tExtra info\tFrame\t\n\n";
    EXPECT_EQ(g_xFiles["Logfiles\\MallocInfo.txt"],
              std::string("Memory dump (tracked by checkpoint): 0 bytes outstanding in 0 allocations.\n"
                          "Current frame number: 0\n\n") +
                  szHeader +
                  "\n\nMemory dump (NOT tracked by checkpoint): 0 bytes outstanding in 0 allocations.\n"
                  "Current frame number: 0\n\n" +
                  szHeader);
}

TEST_F(MemoryReportsTest, DumpListsEachLiveBlockInItsPass)
{
    void* pA = Allocate(10, "game/a.cpp", 11, 0x5);
    void* pB = m_pxManager->Allocate(20, KELTO_ALLOC_NEW, 0, nullptr, 0, 0);
    void* pGone = Allocate(30, "game/gone.cpp", 33);
    Release(pGone);
    m_pxManager->DumpMallocInfo("Info.txt", "Dir\\", KELTO_MALLOCDUMP_CONSOLE_COLUMNS | KELTO_MALLOCDUMP_BYTES);
    const std::string sText = g_xFiles["Dir\\Info.txt"];
    // These words first occur in the heading of the second pass, so their offset divides the dump:
    // rows before it are tracked, rows after it are not.
    const std::size_t uUntracked = sText.find("NOT tracked");
    ASSERT_NE(uUntracked, std::string::npos);
    EXPECT_NE(sText.find("Memory dump (tracked by checkpoint): 10 bytes outstanding in 1 allocations."),
              std::string::npos);
    EXPECT_NE(sText.find("(NOT tracked by checkpoint): 20 bytes outstanding in 1 allocations."), std::string::npos);
    // The bytes flag adds a second size column, hence 10 twice. The empty field after it is the
    // extra info, and the 0 is the frame.
    const std::size_t uRowA = sText.find("game/a.cpp @ 11\t0x00000005\t10\t10\t\t0\t\n");
    const std::size_t uRowB = sText.find("<unknown> @ 0\t0x00000000\t20\t20\t\t0\t\n");
    EXPECT_LT(uRowA, uUntracked);
    EXPECT_GT(uRowB, uUntracked);
    // A missing row gives npos, the largest value, which would satisfy the greater-than check
    // above. Row A needs no such check, because npos would fail its less-than.
    EXPECT_NE(uRowB, std::string::npos);
    EXPECT_EQ(RowsOf(sText).size(), 2u);
    Release(pA);
    m_pxManager->Deallocate(pB, KELTO_RELEASE_DELETE, nullptr, 0);
}

TEST_F(MemoryReportsTest, BlocksRecordTheFrameTheyWereMadeIn)
{
    // The steps add up: the early block is made in frame 3, the late one in 3 + 4 = 7, and the
    // dump is taken in 3 + 4 + 2 = 9. Each row must keep its own frame rather than show the
    // current one.
    m_xClock.StepFrames(3);
    void* pEarly = Allocate(8, "game/early.cpp", 5);
    m_xClock.StepFrames(4);
    void* pLate = Allocate(8, "game/late.cpp", 6);
    m_xClock.StepFrames(2);
    m_pxManager->DumpMallocInfo(nullptr, nullptr, KELTO_MALLOCDUMP_CONSOLE_COLUMNS);
    const std::string sText = g_xFiles["Logfiles\\MallocInfo.txt"];
    EXPECT_NE(sText.find("Current frame number: 9\n"), std::string::npos) << sText;
    EXPECT_NE(sText.find("game/early.cpp @ 5\t0x00000000\t8\t\t3\t\n"), std::string::npos) << sText;
    EXPECT_NE(sText.find("game/late.cpp @ 6\t0x00000000\t8\t\t7\t\n"), std::string::npos) << sText;
    Release(pEarly);
    Release(pLate);
}

TEST_F(MemoryReportsTest, LeakReportAtShutdownListsExactlyTheLiveBlocks)
{
    std::vector<void*> apLive;
    for (int i = 0; i < 5; ++i)
        apLive.push_back(Allocate(16 + i, "game/leaky.cpp", 100 + i));
    void* pAligned = m_pxManager->Allocate(24, KELTO_ALLOC_NEW_ALIGN, 64, "game/aligned.cpp", 7, 0);
    Release(apLive[2]);
    Release(Allocate(8, "game/freed.cpp", 1));

    const bool bLeaks = m_pxManager->Shutdown(true);
    Kelto_MemoryManager::FreeObject(m_pxManager);
    // Tells TearDown that the manager is already gone.
    m_pxManager = nullptr;
    EXPECT_TRUE(bLeaks);

    ASSERT_EQ(g_xFiles.count("Logfiles\\Memleaks.txt"), 1u);
    const std::string sText = g_xFiles["Logfiles\\Memleaks.txt"];
    std::vector<std::string> asRows = RowsOf(sText);
    ASSERT_EQ(asRows.size(), 5u) << sText;
    std::vector<std::string> asSites;
    for (const std::string& sRow : asRows)
        asSites.push_back(sRow.substr(0, sRow.find('\t')));
    // Sorted so that the test does not depend on the order in which the report lists blocks.
    std::sort(asSites.begin(), asSites.end());
    EXPECT_EQ(asSites, (std::vector<std::string>{"game/aligned.cpp @ 7", "game/leaky.cpp @ 100",
                                                 "game/leaky.cpp @ 101", "game/leaky.cpp @ 103",
                                                 "game/leaky.cpp @ 104"}));
    // Leak columns carry the reported address in full width.
    char szAddress[32];
    std::snprintf(szAddress, sizeof(szAddress), "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pAligned)));
    EXPECT_NE(sText.find(std::string("game/aligned.cpp @ 7\t0x00000000\t24\t\t") + szAddress + "\t0\t"),
              std::string::npos)
        << sText;

    // The records are gone, the blocks themselves stay: give them back.
    for (std::size_t i = 0; i < apLive.size(); ++i)
    {
        // Block 2 was already released through the manager; freeing it again would be a double
        // free.
        if (i != 2)
            std::free(apLive[i]);
    }
    std::free(pAligned);
}

TEST_F(MemoryReportsTest, BlocksOfEarlierInitialisersAreNotLeaks)
{
    // Made before the program's own initialisers by code whose objects are
    // destroyed after the manager: live at shutdown, but not leaks.
    void* pEarly = m_pxManager->Allocate(40, KELTO_ALLOC_NEW, 0, nullptr, 0, 0);
    void* pEarlyFreed = m_pxManager->Allocate(50, KELTO_ALLOC_NEW, 0, nullptr, 0, 0);
    void* pEarlyTracked = Allocate(60, "game/early.cpp", 3);
    m_pxManager->MarkStartupBlocks();
    Release(pEarlyTracked);
    m_pxManager->Deallocate(pEarlyFreed, KELTO_RELEASE_DELETE, nullptr, 0);
    // Three blocks were marked and two of them released since, one tracked and one not, so the
    // count falls from 3 to 1. Releasing a marked block must lower it, or later live-block checks
    // would be off.
    EXPECT_EQ(m_pxManager->m_uStartupCount, 1u);
    EXPECT_FALSE(m_pxManager->HasLiveBlocks());

    void* pLate = m_pxManager->Allocate(70, KELTO_ALLOC_NEW, 0, nullptr, 0, 0);
    // Only a block made after the marking counts as live here, so the 70-byte one flips the answer
    // while the 40-byte one stays ignored.
    EXPECT_TRUE(m_pxManager->HasLiveBlocks());
    EXPECT_TRUE(m_pxManager->Shutdown(true));
    Kelto_MemoryManager::FreeObject(m_pxManager);
    m_pxManager = nullptr;
    const std::string sText = g_xFiles["Logfiles\\Memleaks.txt"];
    EXPECT_NE(sText.find("(NOT tracked by checkpoint): 70 bytes outstanding in 1 allocations."), std::string::npos)
        << sText;
    std::vector<std::string> asRows = RowsOf(sText);
    ASSERT_EQ(asRows.size(), 1u) << sText;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the row holds an address that varies between runs.
    EXPECT_EQ(asRows[0].rfind("<unknown> @ 0\t0x00000000\t70\t", 0), 0u) << asRows[0];
    std::free(pEarly);
    std::free(pLate);
}

TEST_F(MemoryReportsTest, NoLeakReportWithoutLiveBlocks)
{
    Release(Allocate(8, "game/a.cpp", 1));
    EXPECT_FALSE(m_pxManager->Shutdown(true));
    Kelto_MemoryManager::FreeObject(m_pxManager);
    m_pxManager = nullptr;
    EXPECT_EQ(g_xFiles.count("Logfiles\\Memleaks.txt"), 0u);
}

TEST_F(MemoryReportsTest, SummaryGroupsBySite)
{
    std::vector<void*> apBlocks = {Allocate(10, "game/s.cpp", 120), Allocate(20, "game/s.cpp", 121),
                                   Allocate(30, "game/s.cpp", 121), Allocate(40, "game/s.cpp", 121, 0x2)};
    m_pxManager->DumpMallocSummary(nullptr, nullptr);
    const std::string sText = g_xFiles["Logfiles\\MallocSummary.txt"];
    EXPECT_EQ(sText.find("Memory dump (tracked by checkpoint): 100 bytes outstanding in 4 allocations.\n\n"
                         "File\tLine\tPlatform-flags\tActual Bytes\tReported Bytes\tNum Allocations\n\n"),
              0u)
        << sText;
    EXPECT_NE(sText.find("game/s.cpp\t120\t0x00000000\t10\t10\t1\t\n"), std::string::npos) << sText;
    EXPECT_NE(sText.find("game/s.cpp\t121\t0x00000000\t50\t50\t2\t\n"), std::string::npos) << sText;
    EXPECT_NE(sText.find("game/s.cpp\t121\t0x00000002\t40\t40\t1\t\n"), std::string::npos) << sText;
    for (void* p : apBlocks)
        Release(p);
}

TEST_F(MemoryReportsTest, CheckpointComparesTrackedTotalsPerState)
{
    // The first checkpoint of a state has nothing to compare with, so it succeeds and writes just
    // its record.
    EXPECT_TRUE(m_pxManager->Checkpoint(2));
    EXPECT_EQ(g_xFiles.count("Logfiles\\Memory_Checkpoint_Last_State_02-0.txt"), 1u);
    EXPECT_EQ(g_xFiles.size(), 1u);

    void* pExtra = Allocate(64, "game/checkpoint.cpp", 42);
    void* pUntracked = m_pxManager->Allocate(64, KELTO_ALLOC_NEW, 0, nullptr, 0, 0); // not compared
    g_xFiles.clear();
    // The 64 extra tracked bytes make the comparison fail, which adds a leak file beside the new
    // record. The record's suffix moves from 0 to 1, so the previous one is not overwritten.
    EXPECT_FALSE(m_pxManager->Checkpoint(2));
    EXPECT_EQ(g_xFiles.size(), 2u);
    ASSERT_EQ(g_xFiles.count("Logfiles\\Memory_Checkpoint_Leak_State_02-0.txt"), 1u);
    EXPECT_NE(g_xFiles["Logfiles\\Memory_Checkpoint_Leak_State_02-0.txt"].find("game/checkpoint.cpp\t42\t"),
              std::string::npos);
    EXPECT_EQ(g_xFiles.count("Logfiles\\Memory_Checkpoint_Last_State_02-1.txt"), 1u);

    g_xFiles.clear();
    // Succeeds although pExtra is still live, because the failed checkpoint became the new basis
    // for comparison. The suffix returns to 0.
    EXPECT_TRUE(m_pxManager->Checkpoint(2));
    EXPECT_EQ(g_xFiles.size(), 1u);
    EXPECT_EQ(g_xFiles.count("Logfiles\\Memory_Checkpoint_Last_State_02-0.txt"), 1u);

    // Another state keeps its own record; states out of range change nothing.
    EXPECT_TRUE(m_pxManager->Checkpoint(0));
    g_xFiles.clear();
    EXPECT_TRUE(m_pxManager->Checkpoint(5));
    EXPECT_TRUE(m_pxManager->Checkpoint(-1));
    EXPECT_TRUE(g_xFiles.empty());
    Release(pExtra);
    m_pxManager->Deallocate(pUntracked, KELTO_RELEASE_DELETE, nullptr, 0);
}

TEST_F(MemoryReportsTest, DumpLargerThanTheBufferIsWrittenWhole)
{
    static const char s_szLongName[] =
        "game/a_rather_long_directory_name/with_more_levels/and_a_long_file_name_for_rows.cpp";
    std::vector<void*> apBlocks;
    // The file name alone has 84 characters, so 16000 rows exceed 1344000 bytes, well past the
    // 1048576 checked below. The modulo makes each line number occur twice, and both blocks must
    // still get their own row.
    for (int i = 0; i < 16000; ++i)
        apBlocks.push_back(Allocate(1, s_szLongName, i % 8000));
    m_pxManager->DumpMallocInfo(nullptr, nullptr, KELTO_MALLOCDUMP_LEAK_COLUMNS);
    const std::string sText = g_xFiles["Logfiles\\MallocInfo.txt"];
    EXPECT_GT(sText.size(), 1048576u);
    // More than one append shows that the text arrived in pieces; the row count then shows that
    // none was lost between them.
    EXPECT_GT(g_xAppends["Logfiles\\MallocInfo.txt"], 1);
    EXPECT_EQ(RowsOf(sText).size(), 16000u);
    for (void* p : apBlocks)
        Release(p);
}

TEST_F(MemoryReportsTest, StringExtraInfoStaysInsideTheBlock)
{
    // Eight characters and no terminator: reading on would leave the block.
    char* pcHeader = static_cast<char*>(Allocate(8, "kelto/independent/core/kelto_string.h", 30));
    std::memcpy(pcHeader, "ABCDEFGH", 8);
    EXPECT_STREQ(Kelto_MemoryReport_GetExtraInfo(*m_pxManager->FindNode(pcHeader)), "ABCDEFGH");

    // The path differs in case from the one used for pcSmall. Six bytes are enough here for the
    // text to be shown, while the four-byte block below yields an empty string.
    char* pcSource = static_cast<char*>(Allocate(6, "kelto/independent/core/Kelto_String.cpp", 31));
    std::memcpy(pcSource, "hello!", 6);
    EXPECT_STREQ(Kelto_MemoryReport_GetExtraInfo(*m_pxManager->FindNode(pcSource)), "hello!");

    char* pcSmall = static_cast<char*>(Allocate(4, "kelto/independent/core/kelto_string.cpp", 32));
    std::memcpy(pcSmall, "abcd", 4);
    EXPECT_STREQ(Kelto_MemoryReport_GetExtraInfo(*m_pxManager->FindNode(pcSmall)), "");

    // A name-tree node shows its name.
    void* pNode = Allocate(sizeof(Kelto_NameTree_Node), "kelto/independent/collections/deprecated/kelto_nametree.h", 20);
    Kelto_NameTree_Node* pxNode = new (pNode) Kelto_NameTree_Node("walk.anm", 3);
    EXPECT_STREQ(Kelto_MemoryReport_GetExtraInfo(*m_pxManager->FindNode(pNode)), "walk.anm");
    // The node was built in place, so its destructor is called by hand before Release, which only
    // takes back the memory.
    pxNode->~Kelto_NameTree_Node();
    Release(pNode);

    // The bytes are left unset, so the empty result expected for this site must not depend on
    // them.
    char* pcOther = static_cast<char*>(Allocate(4, "game/other.cpp", 33));
    EXPECT_STREQ(Kelto_MemoryReport_GetExtraInfo(*m_pxManager->FindNode(pcOther)), "");
    for (void* p : {pcHeader, pcSource, pcSmall, pcOther})
        Release(p);
}

TEST(MemoryReportsHash, FoldsCaseAndSlashes)
{
    EXPECT_EQ(Kelto_GetHashID_Simple(nullptr), 0u);
    EXPECT_EQ(Kelto_GetHashID_Simple(""), 0u);
    // Each step multiplies the hash so far by 31 and adds the next character: 97 * 31 + 98 = 3105.
    EXPECT_EQ(Kelto_GetHashID_Simple("ab"), 97u * 31u + 98u);
    EXPECT_EQ(Kelto_GetHashID_Simple("Game\\File.CPP"), Kelto_GetHashID_Simple("game/file.cpp"));
    // Bytes above 127 count as signed characters.
    EXPECT_EQ(Kelto_GetHashID_Simple("\xE9"), static_cast<u32>(-23));
}

TEST(MemoryReportsGlobal, ConsoleHandlersWriteTheDefaultFiles)
{
    g_xFiles.clear();
    Kelto_MallocDump_SetSinkForTest(CaptureOpenMemoryreports, CaptureAppendMemoryreports);
    // The row check below finds this line by subtracting 7 from its own line number, so adding or
    // removing lines between the two breaks the test. Passing true to a handler must write
    // nothing, passing false performs the dump, and both return true.
    int* piLive = KELTO_NEW int(3);
    EXPECT_TRUE(Kelto_MemoryManagement_Command_DumpMallocInfo(true));
    EXPECT_TRUE(g_xFiles.empty());
    EXPECT_TRUE(Kelto_MemoryManagement_Command_DumpMallocInfo(false));
    EXPECT_TRUE(Kelto_MemoryManagement_Command_DumpMallocSummary(false));
    Kelto_MallocDump_SetSinkForTest(nullptr, nullptr);
    const std::string sInfo = g_xFiles["Logfiles\\MallocInfo.txt"];
    EXPECT_NE(sInfo.find(std::string(__FILE__) + " @ " + std::to_string(__LINE__ - 7) + "\t"), std::string::npos);
    EXPECT_NE(g_xFiles["Logfiles\\MallocSummary.txt"].find(std::string(__FILE__) + "\t"), std::string::npos);
    delete piLive;
}
} // namespace
