/*
 * Runs files and callbacks through Kelto_AsyncLoader and checks the order of the work, the thread
 * it runs on, the reports and what is left afterwards. Data files are built from BLUE chunks whose
 * first byte BlueReader records, and queued callbacks record 1000 plus their index, so one list
 * shows the whole sequence. Tests that must act in the middle of a load hold the worker inside
 * BlueReader through three flags and a condition variable, guarded by g_xLock. The usual sequence
 * is to fill the queue, call StartLoad, poll or wait until the load is over, and then look at the
 * list.
 */
#include "kelto/independent/fileaccess/kelto_asyncloader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_memoryreports.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

namespace
{

// Guards the two recordings and the three hand-over flags, which the worker and the main thread
// both touch. It is not recursive: a test must release it before anything that can lead to Record
// on the same thread, such as a synchronous Update.
std::mutex g_xLock;
std::vector<int> g_aiOrder; // file chunks record their byte, callbacks 1000 + their index
std::vector<std::thread::id> g_axThreads;

// Hand-over between a reader on the worker and the test on the main thread.
std::condition_variable g_xCondition;
// A test sets g_bBlockInReader before the load, waits for g_bInReader, acts while the worker is
// held, and then sets g_bMayLeaveReader. SetUp clears all three.
bool g_bBlockInReader = false;
bool g_bInReader = false;
bool g_bMayLeaveReader = false;

void Record(int i)
{
    std::lock_guard<std::mutex> xLock(g_xLock);
    g_aiOrder.push_back(i);
    g_axThreads.push_back(std::this_thread::get_id());
}

bool BlueReader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // The size in puHeader[1] includes the 16 bytes of the chunk header, so 17 means a body of one
    // byte. A size of 16 or less is taken as an empty body, which keeps the unsigned subtraction
    // from wrapping round.
    std::vector<u8> auc(puHeader[1] > 16 ? puHeader[1] - 16 : 0);
    if (!auc.empty())
        xStream.Read((u32)auc.size(), auc.data());
    // Recorded before the wait, so a held chunk already counts as read. Record locks and releases
    // g_xLock itself, so it has to come before the lock taken on the next line.
    Record(auc.empty() ? 0 : auc[0]);
    std::unique_lock<std::mutex> xLock(g_xLock);
    // Only the first chunk is held, since g_bInReader stays set afterwards. The wait gives up
    // after 20 seconds, so a test that fails before letting the reader go does not hang the worker
    // for good.
    if (g_bBlockInReader && !g_bInReader)
    {
        g_bInReader = true;
        g_xCondition.notify_all();
        g_xCondition.wait_for(xLock, std::chrono::seconds(20), [] { return g_bMayLeaveReader; });
    }
    return true;
}

void CallbackFunction(int iIndex, int)
{
    Record(1000 + iIndex);
}

std::map<std::string, std::string> g_xDumps;
void DumpOpen(const char* szPath)
{
    g_xDumps[szPath].clear();
}
void DumpAppend(const char* szPath, const char* szText, u32 uLength)
{
    g_xDumps[szPath].append(szText, uLength);
}

// The live blocks the loader (and the callbacks it copied) hold now.
bool LoaderHoldsMemory()
{
    g_xDumps.clear();
    Kelto_MallocDump_SetSinkForTest(&DumpOpen, &DumpAppend);
    Kelto_MemoryManagement_DumpMallocInfo("LoaderBlocks.txt", "Dump\\", KELTO_MALLOCDUMP_CONSOLE_COLUMNS);
    Kelto_MallocDump_SetSinkForTest(nullptr, nullptr);
    const std::string& sText = g_xDumps["Dump\\LoaderBlocks.txt"];
    // Allocations are listed under the source file that made them, so finding either file name in
    // the dump means that a block is still live. The check for empty text keeps a dump that
    // produced nothing from passing as no memory held.
    EXPECT_FALSE(sText.empty());
    return sText.find("kelto_asyncloader.cpp") != std::string::npos ||
           sText.find("kelto_callback.h") != std::string::npos;
}

class AsyncLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> xLock(g_xLock);
            g_aiOrder.clear();
            g_axThreads.clear();
            g_bBlockInReader = false;
            g_bInReader = false;
            g_bMayLeaveReader = false;
        }
        Kelto_FileAccess::Initialise();
        Kelto_Resource_System::Initialise();
        m_pfnOldBlue = Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), &BlueReader);
        // False selects loading on a worker thread; tests of the synchronous mode shut the loader
        // down and initialise it again with true.
        Kelto_AsyncLoader::Initialise(false);
        Kelto_GUIMenu_FrameSource::Install(&Frames());
    }
    void TearDown() override
    {
        Kelto_GUIMenu_FrameSource::Install(nullptr);
        // A test that stops early may leave either flag false, and the next load would then wait,
        // or stay finished without going inactive.
        Kelto_AsyncLoader::SetReadyToContinue(true);
        Kelto_AsyncLoader::SetAutoFinish(true);
        // Shutdown waits for the worker, so it has to come before the reader, the resource banks
        // and the file access that the worker uses are taken away.
        Kelto_AsyncLoader::Shutdown();
        Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), m_pfnOldBlue);
        Kelto_Resource_System::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    // A data file of uChunks chunks, each holding the byte uFirst, uFirst + 1 ...
    std::string File(const std::string& sName, u8 uFirst, u32 uChunks = 1, u32 uPadding = 0)
    {
        ChunkFileBuilder xBuilder;
        for (u32 u = 0; u < uChunks; ++u)
        {
            // The padding is zero bytes behind the identifying byte. With the 16 byte header a
            // chunk takes 17 + uPadding bytes, for example 81 with a padding of 64.
            std::vector<u8> auc(1 + uPadding, 0);
            auc[0] = (u8)(uFirst + u);
            xBuilder.Chunk("BLUE", {}, auc);
        }
        return m_xFolder.Write(sName, xBuilder.End().Bytes());
    }
    static void StartLoad() { Kelto_AsyncLoader::StartLoad(uKELTO_RESOURCE_BANK_HASH_PERMANENT, "Permanent", 1); }
    // The frame count the loading screen's menu pages see: one poll is one frame.
    struct LoaderTestFrames : Kelto_GUIMenu_FrameSource
    {
        u32 GetFrameCount() override { return uFrame; }
        u32 uFrame = 1;
    };
    static LoaderTestFrames& Frames()
    {
        // Static, because the frame source is installed as a bare pointer that must stay valid
        // from SetUp to TearDown. uFrame is not reset between tests and only grows.
        static LoaderTestFrames s_xFrames;
        return s_xFrames;
    }
    // Polls as the main loop does, once a frame; false when the load did not finish within the bound.
    static bool PollUntilFinished(std::vector<float>* pafProgress = nullptr)
    {
        // The state is asked before each Update, so a load that is already finished costs no poll.
        // Progress is noted after Update, so the last entry comes from the last Update made.
        for (int i = 0; i < 3000; ++i)
        {
            if (Kelto_AsyncLoader::IsLoadFinished())
                return true;
            Kelto_AsyncLoader::Update();
            ++Frames().uFrame;
            if (pafProgress)
                pafProgress->push_back(Kelto_AsyncLoader::GetProgress());
        }
        return false;
    }

    ScratchFolder m_xFolder;
    Kelto_Chunk_StreamReader m_pfnOldBlue = nullptr;
};

TEST_F(AsyncLoaderTest, ManyQueuedRequestsCompleteInOrderWhileTheMainThreadPolls)
{
    std::vector<int> aiExpected;
    // Every third item, starting at 1, is a callback: the list begins 0, 1, 1001, 20, 21, 30, 31,
    // 1004. A file's byte is 10 * i cut to a u8, so the expected list holds only for queue lengths
    // up to 26; item 26 would store 260 as 4.
    for (int i = 0; i < (int)uKELTO_ASYNCLOADER_MAX_QUEUE_LEN; ++i)
    {
        if (i % 3 == 1)
        {
            ASSERT_TRUE(
                Kelto_AsyncLoader::AddCallbackToQueue(Kelto_Callback_BoundFunction<int, int>(i, 0, &CallbackFunction)));
            aiExpected.push_back(1000 + i);
        }
        else
        {
            ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(
                File("f" + std::to_string(i) + ".klt", (u8)(10 * i), 2, 50 * i).c_str()));
            aiExpected.push_back(10 * i);
            aiExpected.push_back(10 * i + 1);
        }
    }
    Kelto_TestAssertCapture xReports;
    StartLoad();
    EXPECT_TRUE(Kelto_AsyncLoader::IsLoading());
    std::vector<float> afProgress;
    ASSERT_TRUE(PollUntilFinished(&afProgress));
    EXPECT_TRUE(Kelto_AsyncLoader::IsInactive());

    std::lock_guard<std::mutex> xLock(g_xLock);
    EXPECT_EQ(g_aiOrder, aiExpected);
    // None of the recorded work, callbacks included, may run on the polling thread.
    for (std::thread::id xThread : g_axThreads)
        EXPECT_NE(xThread, std::this_thread::get_id());
    for (u32 u = 0; u < uKELTO_ASYNCLOADER_MAX_QUEUE_LEN; ++u)
        EXPECT_TRUE(Kelto_AsyncLoader::WasItemLoadedSuccessfully(u)) << u;
    EXPECT_TRUE(std::is_sorted(afProgress.begin(), afProgress.end()));
    ASSERT_FALSE(afProgress.empty());
    EXPECT_EQ(afProgress.back(), 1.0f);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(AsyncLoaderTest, QueueRefusesItemsWhenFullOrWhileLoading)
{
    const std::string sFile = File("a.klt", 1);
    for (u32 u = 0; u < uKELTO_ASYNCLOADER_MAX_QUEUE_LEN; ++u)
        ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sFile.c_str()));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Kelto_AsyncLoader::AddFileToQueue(sFile.c_str()));
        EXPECT_TRUE(xReports.Has("Load queue is full")) << xReports.Text();
        xReports.Clear();
        EXPECT_FALSE(
            Kelto_AsyncLoader::AddCallbackToQueue(Kelto_Callback_BoundFunction<int, int>(0, 0, &CallbackFunction)));
        EXPECT_TRUE(xReports.Has("Load queue is full"));
    }
    Kelto_AsyncLoader::ResetQueue();
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        g_bBlockInReader = true;
    }
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sFile.c_str()));
    StartLoad();
    {
        std::unique_lock<std::mutex> xLock(g_xLock);
        // Only once the reader reports itself held is it certain that the load cannot end while
        // the refusals below are checked.
        ASSERT_TRUE(g_xCondition.wait_for(xLock, std::chrono::seconds(20), [] { return g_bInReader; }));
    }
    {
        // The worker is inside the queue now.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Kelto_AsyncLoader::AddFileToQueue(sFile.c_str()));
        EXPECT_TRUE(xReports.Has("Cannot add item to load queue during loading"));
        StartLoad();
        EXPECT_TRUE(xReports.Has("Already loading"));
        Kelto_AsyncLoader::ResetQueue();
        EXPECT_TRUE(xReports.Has("Cannot reset the load queue during loading"));
        EXPECT_TRUE(Kelto_AsyncLoader::IsLoading());
    }
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        g_bMayLeaveReader = true;
        g_xCondition.notify_all();
    }
    ASSERT_TRUE(PollUntilFinished());
    EXPECT_TRUE(Kelto_AsyncLoader::WasItemLoadedSuccessfully(0));

    Kelto_TestAssertCapture xReports;
    // After a finished load the item is still accepted, but the missing ResetQueue is reported.
    // This differs from the full and the loading queue, where the call returns false.
    EXPECT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sFile.c_str()));
    EXPECT_TRUE(xReports.Has("Failed to reset before adding more items to load queue"));
}

TEST_F(AsyncLoaderTest, MissingFileIsReportedAndTheRestStillLoads)
{
    const std::string sGood = File("good.klt", 7);
    const std::string sMissing = m_xFolder.PathOf("missing.klt");
    ASSERT_TRUE(Kelto_AsyncLoader::AddCallbackToQueue(Kelto_Callback_BoundFunction<int, int>(0, 0, &CallbackFunction)));
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sMissing.c_str()));
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sGood.c_str()));
    Kelto_TestAssertCapture xReports;
    StartLoad();
    Kelto_AsyncLoader::WaitForLoad();
    EXPECT_TRUE(Kelto_AsyncLoader::IsInactive());
    // A file that failed still counts as dealt with: progress reaches 1 although one item of three
    // was not loaded.
    EXPECT_EQ(Kelto_AsyncLoader::GetProgress(), 1.0f);
    EXPECT_TRUE(xReports.Has("Couldn't load file " + sMissing)) << xReports.Text();
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        EXPECT_EQ(g_aiOrder, (std::vector<int>{1000, 7}));
    }
    std::string sGoodUpper = sGood;
    std::transform(sGoodUpper.begin(), sGoodUpper.end(), sGoodUpper.begin(), [](char c) { return (char)toupper(c); });
    xReports.Clear();
    // Looking up a file by name ignores case: the path in capitals finds the entry that was queued
    // in its original spelling.
    EXPECT_FALSE(Kelto_AsyncLoader::WasFileLoadedSuccessfully(sMissing.c_str()));
    EXPECT_TRUE(Kelto_AsyncLoader::WasFileLoadedSuccessfully(sGoodUpper.c_str()));
    EXPECT_TRUE(Kelto_AsyncLoader::WasItemLoadedSuccessfully(0));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_FALSE(Kelto_AsyncLoader::WasItemLoadedSuccessfully(uKELTO_ASYNCLOADER_MAX_QUEUE_LEN));
    EXPECT_TRUE(xReports.Has("Attempted to access index outside of array."));
    EXPECT_FALSE(Kelto_AsyncLoader::WasFileLoadedSuccessfully("never.klt"));
    EXPECT_TRUE(xReports.Has("Attempting to check load success on file that wasnt attempted to be loaded."));
}

// A file that did not load says why, so that the operator can be told; one that loaded
// (and one never asked for) has no reason.
TEST_F(AsyncLoaderTest, AFailedFileSaysWhy)
{
    const std::string sGood = File("good.klt", 7, 3, 64);
    std::string sCutBytes;
    {
        std::ifstream xGood(sGood, std::ios::binary);
        sCutBytes.assign(std::istreambuf_iterator<char>(xGood), {});
    }
    // The end marker goes, and the last chunk loses the end of its body: its reader still
    // finds what is there.
    sCutBytes.resize(sCutBytes.size() - 16 - 5);
    const std::string sCut = m_xFolder.Write("cut.klt", std::vector<u8>(sCutBytes.begin(), sCutBytes.end()));
    const std::string sEmpty = m_xFolder.Write("empty.klt", {});
    const std::string sMissing = m_xFolder.PathOf("missing.klt");
    struct Case
    {
        const std::string& rsPath;
        const char* szReason; // null: loaded
    } axCases[] = {
        {sGood, nullptr},
        {sCut, "the file is damaged or cut short"},
        {sEmpty, "the file is empty"},
        {sMissing, "the file does not exist"},
    };
    for (const Case& c : axCases)
        ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(c.rsPath.c_str()));
    Kelto_TestAssertCapture xReports;
    StartLoad();
    Kelto_AsyncLoader::WaitForLoad();
    for (const Case& c : axCases)
    {
        const char* szReason = Kelto_AsyncLoader::GetFileFailureReason(c.rsPath.c_str());
        // EXPECT_STREQ also accepts two null pointers as equal, which covers the file that loaded.
        EXPECT_STREQ(szReason, c.szReason) << c.rsPath;
        EXPECT_EQ(Kelto_AsyncLoader::WasFileLoadedSuccessfully(c.rsPath.c_str()), c.szReason == nullptr) << c.rsPath;
    }
    EXPECT_EQ(Kelto_AsyncLoader::GetFileFailureReason("never.klt"), nullptr);
    EXPECT_TRUE(xReports.Has("Chunk BLUE claims 81 bytes but only 76 remain; it is cut to them")) << xReports.Text();
    std::lock_guard<std::mutex> xLock(g_xLock);
    EXPECT_EQ(g_aiOrder, (std::vector<int>{7, 8, 9, 7, 8, 9})) << "the cut file's readers ran to its end";
}

TEST_F(AsyncLoaderTest, CancelMidFileStopsAtTheNextChunkAndLeavesNoLoaderMemory)
{
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        g_bBlockInReader = true;
    }
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("big.klt", 1, 4).c_str()));
    ASSERT_TRUE(Kelto_AsyncLoader::AddCallbackToQueue(Kelto_Callback_BoundFunction<int, int>(1, 0, &CallbackFunction)));
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("next.klt", 50).c_str()));
    StartLoad();
    {
        std::unique_lock<std::mutex> xLock(g_xLock);
        ASSERT_TRUE(g_xCondition.wait_for(xLock, std::chrono::seconds(20), [] { return g_bInReader; }));
    }
    // The abort is asked for while the first chunk is still held. Released first, the worker could
    // go on to the second chunk before the request arrived.
    Kelto_AsyncLoader::AbortLoad();
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        g_bMayLeaveReader = true;
        g_xCondition.notify_all();
    }
    ASSERT_TRUE(PollUntilFinished());
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        // Of the bytes 1 to 4 only the 1 is there, and neither the callback's 1001 nor the second
        // file's 50 follows.
        EXPECT_EQ(g_aiOrder, std::vector<int>{1});
    }
    for (u32 u = 0; u < 3; ++u)
        EXPECT_FALSE(Kelto_AsyncLoader::WasItemLoadedSuccessfully(u)) << u;
    EXPECT_FALSE(Kelto_Chunk_IsAbortRequested());

    // An ended load keeps its queue, so that results can still be asked for; the memory goes with
    // the reset and the shutdown. Seeing it held first also proves that the search in the dump can
    // find something.
    EXPECT_TRUE(LoaderHoldsMemory());
    Kelto_AsyncLoader::ResetQueue();
    Kelto_AsyncLoader::Shutdown();
    EXPECT_FALSE(LoaderHoldsMemory());

    Kelto_TestAssertCapture xReports;
    Kelto_AsyncLoader::Initialise(false);
    Kelto_AsyncLoader::AbortLoad();
    EXPECT_TRUE(xReports.Has("Trying to abort a load, while not loading!"));
}

TEST_F(AsyncLoaderTest, ShutdownDuringALoadCutsItShortAndWaitsForTheWorker)
{
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        g_bBlockInReader = true;
    }
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("level.klt", 1, 4).c_str()));
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("more.klt", 50).c_str()));
    StartLoad();
    {
        std::unique_lock<std::mutex> xLock(g_xLock);
        ASSERT_TRUE(g_xCondition.wait_for(xLock, std::chrono::seconds(20), [] { return g_bInReader; }));
    }
    // Lets the reader go once shutdown has asked the file loop to stop.
    std::thread xReleaser(
        []
        {
            // Shutdown blocks the main thread until the worker is done, so another thread has to
            // release the reader. The count bounds the wait: if no abort request shows, the reader
            // is released anyway and the test does not hang.
            for (int i = 0; i < 2000000 && !Kelto_Chunk_IsAbortRequested(); ++i)
                std::this_thread::yield();
            std::lock_guard<std::mutex> xLock(g_xLock);
            g_bMayLeaveReader = true;
            g_xCondition.notify_all();
        });
    Kelto_TestAssertCapture xReports;
    Kelto_AsyncLoader::Shutdown();
    xReleaser.join();
    EXPECT_TRUE(xReports.Has("Shutting down Kelto_AsyncLoader while still active."));
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        EXPECT_EQ(g_aiOrder, std::vector<int>{1});
    }
    EXPECT_FALSE(LoaderHoldsMemory());
}

TEST_F(AsyncLoaderTest, SynchronousLoadRunsInUpdateAndWaitsToContinue)
{
    // The mode is chosen at Initialise, so the loader that SetUp started with a worker has to be
    // shut down first.
    Kelto_AsyncLoader::Shutdown();
    Kelto_AsyncLoader::Initialise(true);
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("one.klt", 3, 1, 96).c_str()));
    ASSERT_TRUE(Kelto_AsyncLoader::AddCallbackToQueue(Kelto_Callback_BoundFunction<int, int>(1, 0, &CallbackFunction)));
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("two.klt", 4, 1, 296).c_str()));
    Kelto_AsyncLoader::SetReadyToContinue(false);
    StartLoad();

    // One Update works through the whole queue on the calling thread. The state is still active
    // after it; the next Update finds the work done and moves on.
    Kelto_AsyncLoader::Update();
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        EXPECT_EQ(g_aiOrder, (std::vector<int>{3, 1001, 4}));
        for (std::thread::id xThread : g_axThreads)
            EXPECT_EQ(xThread, std::this_thread::get_id());
    }
    EXPECT_EQ(Kelto_AsyncLoader::GetProgress(), 1.0f);
    EXPECT_EQ(Kelto_AsyncLoader::GetState(), KELTO_ASYNC_LOADING_ACTIVE);
    Kelto_AsyncLoader::Update();
    EXPECT_EQ(Kelto_AsyncLoader::GetState(), KELTO_ASYNC_LOADING_WAIT_FOR_CONTINUE);
    // Further updates do not move the state on while the ready flag is false, and until then the
    // load does not count as finished.
    Kelto_AsyncLoader::Update();
    Kelto_AsyncLoader::Update();
    EXPECT_EQ(Kelto_AsyncLoader::GetState(), KELTO_ASYNC_LOADING_WAIT_FOR_CONTINUE);
    EXPECT_FALSE(Kelto_AsyncLoader::IsLoadFinished());

    Kelto_AsyncLoader::SetReadyToContinue(true);
    Kelto_AsyncLoader::Update();
    EXPECT_EQ(Kelto_AsyncLoader::GetState(), KELTO_ASYNC_LOADING_FINISHED);
    // With auto finish off the finished state is kept from one Update to the next. Once it is
    // switched on again, the next Update makes the loader inactive.
    Kelto_AsyncLoader::SetAutoFinish(false);
    EXPECT_TRUE(Kelto_AsyncLoader::IsLoadFinished());
    Kelto_AsyncLoader::Update();
    EXPECT_EQ(Kelto_AsyncLoader::GetState(), KELTO_ASYNC_LOADING_FINISHED);
    Kelto_AsyncLoader::SetAutoFinish(true);
    Kelto_AsyncLoader::Update();
    EXPECT_TRUE(Kelto_AsyncLoader::IsInactive());
}

// Shutting a synchronous loader down ends its loading in place: a program (or a later test)
// that never initialises it again must not find its files read inside Update.
TEST_F(AsyncLoaderTest, ASynchronousLoaderShutDownNoLongerLoadsInUpdate)
{
    Kelto_AsyncLoader::Shutdown();
    Kelto_AsyncLoader::Initialise(true);
    Kelto_AsyncLoader::Shutdown();
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("late.klt", 5).c_str()));
    StartLoad();
    // StartLoad is accepted and the state becomes active, but with neither a worker nor the
    // synchronous mode the updates read nothing.
    Kelto_AsyncLoader::Update();
    Kelto_AsyncLoader::Update();
    {
        std::lock_guard<std::mutex> xLock(g_xLock);
        EXPECT_TRUE(g_aiOrder.empty());
    }
    EXPECT_EQ(Kelto_AsyncLoader::GetState(), KELTO_ASYNC_LOADING_ACTIVE);

    // Initialised again, the loader takes the waiting load up (its queue is kept, as reported).
    Kelto_TestAssertCapture xReports;
    Kelto_AsyncLoader::Initialise(true);
    EXPECT_TRUE(xReports.Has("Cannot reset the load queue during loading")) << xReports.Text();
    Kelto_AsyncLoader::WaitForLoad();
    EXPECT_TRUE(Kelto_AsyncLoader::IsInactive());
    std::lock_guard<std::mutex> xLock(g_xLock);
    EXPECT_EQ(g_aiOrder, (std::vector<int>{5}));
}

std::vector<std::u16string> g_asConsoleLines;
void CaptureConsoleLine(const Kelto_UnicodeChar* wszLine)
{
    g_asConsoleLines.push_back(wszLine);
}

TEST_F(AsyncLoaderTest, ConsoleItemsShowProgressAndSetTheReadyFlag)
{
    // The items are registered with the console that is up when the loader starts.
    Kelto_AsyncLoader::Shutdown();
    // The console may already be up when the test begins; it is shut down at the end only if this
    // test started it.
    const bool bConsoleWasUp = Kelto_CommandConsole::IsInitialised();
    if (!bConsoleWasUp)
        Kelto_CommandConsole::Initialise();
    Kelto_AsyncLoader::Initialise(true);
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Load.Progress"));
    EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(u"Load.Progress"));
    EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(u"Load.ReadyToContinue"));
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Load.ReadyToContinue"));

    struct Case
    {
        const char16_t* wszLine;
        bool bReady;
        const char16_t* wszOutput;
    } axCases[] = {
        {u"Load.SetReadyToContinue 0", false, nullptr},
        {u"Load.SetReadyToContinue", false, u"UserReadyToContinue: FALSE"},
        {u"Load.SetReadyToContinue 1", true, nullptr},
        {u"Load.SetReadyToContinue", true, u"UserReadyToContinue: TRUE"},
    };
    // The order of the rows matters: a command without an argument prints the value that the row
    // before it has set.
    for (const Case& rxCase : axCases)
    {
        g_asConsoleLines.clear();
        bool bResult = false;
        EXPECT_TRUE(Kelto_CommandConsole::ExecuteLineAllAccess(rxCase.wszLine, &bResult, CaptureConsoleLine));
        EXPECT_EQ(Kelto_AsyncLoader::GetReadyToContinue(), rxCase.bReady);
        EXPECT_EQ(Kelto_CommandConsole::GetVar_Bool("Load.ReadyToContinue"), rxCase.bReady);
        if (rxCase.wszOutput)
        {
            EXPECT_NE(std::find(g_asConsoleLines.begin(), g_asConsoleLines.end(), rxCase.wszOutput),
                      g_asConsoleLines.end());
        }
    }

    // A second start finds the items there and reports nothing.
    Kelto_AsyncLoader::Shutdown();
    {
        Kelto_TestAssertCapture xAsserts;
        Kelto_AsyncLoader::Initialise(true);
        EXPECT_EQ(xAsserts.Text(), "");
    }
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("one.klt", 3, 1, 96).c_str()));
    StartLoad();
    Kelto_AsyncLoader::Update();
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Float("Load.Progress"), 1.0f);
    // This ends only because the last command left the ready flag true; with it false the loader
    // would go on waiting.
    while (!Kelto_AsyncLoader::IsInactive())
        Kelto_AsyncLoader::Update();
    // The loader goes down before the console its items are registered with, and is started again
    // at the end so that TearDown finds it running as SetUp left it.
    Kelto_AsyncLoader::Shutdown();
    if (!bConsoleWasUp)
        Kelto_CommandConsole::Shutdown();
    Kelto_AsyncLoader::Initialise(false);
}

TEST_F(AsyncLoaderTest, StartLoadMakesAnExistingBankCurrent)
{
    const u32 uLevel = 0x1234u;
    const u32 uOther = 0x5678u;
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uLevel, "Level", 2));
    // Creating a bank also makes it the current one, so uOther has to come second: otherwise
    // uLevel would be current already and StartLoad would prove nothing.
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uOther, "Other", 2));
    ASSERT_EQ(Kelto_Resource_System::GetCurrentResourceBank(), Kelto_Resource_System::FindResourceBankIndex(uOther));
    Kelto_AsyncLoader::StartLoad(uLevel, "Level", 2);
    EXPECT_EQ(Kelto_Resource_System::GetCurrentResourceBank(), Kelto_Resource_System::FindResourceBankIndex(uLevel));
    ASSERT_TRUE(PollUntilFinished());
    Kelto_Resource_System::DestroyResourceBank(uOther);
    Kelto_Resource_System::DestroyResourceBank(uLevel);

    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(Kelto_Resource_System::SetCurrentResourceBank(0x9999u));
    EXPECT_TRUE(xAsserts.Has("Tried to SetCurrentResourceBank() to non existant bank"));
}

} // namespace

// A loading screen's menu file adds its pages; the screen's page is shown while the load runs,
// and when the load finishes the pages the file added are released. Files and pages it cannot
// use are refused, each with its report.
TEST_F(AsyncLoaderTest, TheLoadingScreensPagesComeFromItsMenuFileAndGoWithTheLoad)
{
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    Kelto_Chunk_Memory_Stream xWriter(256, true);
    xWriter.Write(8, "Kelto   ");
    Talmor_LevelData_WriteMenuPageChunk(xWriter);
    xWriter << 0u;
    const std::string sMenuFile =
        m_xFolder.Write("screen.klt", std::vector<u8>(xWriter.GetBuffer(), xWriter.GetBuffer() + xWriter.GetPosition()));
    const u32 uPage = Kelto_GetHashID(TALMOR_LEVELDATA_MENU_PAGE);

    const struct
    {
        const char* szName;
        std::string sFile;
        u32 uPageID;
        u32 uPageFlags; // set on the loaded page before it is shown; 0: as loaded
        // True for the two flag rows: the screen is accepted although the flag is reported.
        bool bResult;
        const char* szReport; // null: none
    } axRefusals[] = {
        {"missing menu file", m_xFolder.PathOf("none.klt"), uPage, 0, false, "Failed to load loading screen menu file"},
        {"page nobody loaded", "", Kelto_GetHashID("Nobody"), 0, false, "Could not get menu page for loading screen"},
        {"page that goes back", sMenuFile, uPage, 0x2, true, "The Allow Back From This Menu flag needs to be unticked"},
        {"page that closes on back", sMenuFile, uPage, 0x4, true, "The Close This Menu On Back flag needs to be unticked"},
    };
    for (const auto& c : axRefusals)
    {
        SCOPED_TRACE(c.szName);
        // Reading the menu file gives the page the flags stored in it, so for these rows the page
        // is loaded and altered beforehand, and SetLoadingScreen gets a blank path in place of the
        // menu file.
        if (c.uPageFlags)
        {
            ASSERT_TRUE(Kelto_Chunk_LoadFile(sMenuFile.c_str()));
            Kelto_GUIMenu_System::GetMenuPageByID(uPage)->SetPageFlags(c.uPageFlags);
        }
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(c.bResult, Kelto_AsyncLoader::SetLoadingScreen(c.uPageFlags ? "" : c.sFile.c_str(), c.uPageID, false));
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        // The rows must not see each other's pages. One loaded by hand above was not added by
        // SetLoadingScreen, so the pages are also unloaded explicitly.
        Kelto_AsyncLoader::FinishLoad();
        Kelto_GUIMenu_System::UnloadAllMenuPages();
    }

    ASSERT_TRUE(Kelto_AsyncLoader::SetLoadingScreen(sMenuFile.c_str(), uPage, false));
    ASSERT_NE(Kelto_GUIMenu_System::GetMenuPageByID(uPage), nullptr);
    EXPECT_TRUE(Kelto_AsyncLoader::GetScreenShown());
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(File("one.klt", 3).c_str()));
    StartLoad();
    ASSERT_TRUE(PollUntilFinished());
    EXPECT_FALSE(Kelto_AsyncLoader::GetScreenShown());
    EXPECT_EQ(Kelto_GUIMenu_System::GetMenuPageByID(uPage), nullptr);
    EXPECT_EQ(0u, Kelto_GUIMenu_System::GetNumberOfPages());
    Kelto_GUIMenu_System::Shutdown();
}
