/*
 * Builds 120 menu page chunks in memory, then has a worker thread process them while the main
 * thread runs frames and opens pages by console command. Names and chunks are complete before the
 * worker starts and are not changed afterwards, so the threads share two atomics and the menu
 * system itself. The worker's counter tells the main thread how many names it may use. The join
 * comes before the final counts are compared.
 */
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"

// Run under ThreadSanitizer by scripts/run-tsan-tests.sh: the loader's worker reads "UIMP"
// chunks into the page table while the main thread updates the GUI and opens pages from the
// console.
TEST_F(GUIMenuSystemTest, AWorkerReadsMenuPagesWhileTheMainThreadUpdatesAndOpensThem)
{
    // Has to be in place before the worker starts, since the page blocks hold widget group
    // records. This group's reader also takes the zero child count that ends each record; left
    // unread, it would shift the next record.
    Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, &Kelto_TestGUIReadingGroup::Make);
    const u32 uPages = 120;
    std::vector<std::string> asNames;
    std::vector<std::vector<u8>> aauChunks;
    for (u32 u = 0; u < uPages; ++u)
        asNames.push_back("Page" + std::to_string(u));
    for (u32 u = 0; u < uPages; ++u)
    {
        Kelto_TestGUIPageFields f;
        f.szName = asNames[u].c_str();
        f.axChildren = {Kelto_Rect(0, 0, 10, 10), Kelto_Rect(0, 0, 20, 20)};
        Kelto_TestBytes x;
        x.U32(15).U32(KELTO_GUIMENU_TYPEID_MENUPAGE).Bytes(Kelto_TestGUIPageBlock(f).Get());
        aauChunks.push_back(x.AsChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0));
    }
    std::atomic<u32> uReadsDone{0};
    std::atomic<bool> bAllRead{true};
    std::thread xWorker([&] {
        for (const std::vector<u8>& rauChunk : aauChunks)
        {
            Kelto_Chunk_Memory_Stream xStream((u32)rauChunk.size(), (const void*)rauChunk.data());
            alignas(16) u32 auHeader[4] = {};
            Kelto_Chunk_GUIMenu xRecord;
            if (!xStream.GetNewChunkID(auHeader) || !xStream.GetNewChunkHeader(auHeader, 16))
            {
                bAllRead = false;
                break;
            }
            std::memcpy(&xRecord, auHeader, sizeof(xRecord));
            if (!xRecord.Process(xStream))
                bAllRead = false;
            xStream.EndChunkRead(true);
            // Counted once the page is processed, so a name whose index is below the counter
            // belongs to a chunk already read.
            uReadsDone.fetch_add(1);
        }
    });
    // The main thread opens the pages read so far, one a frame, until the worker is done; it
    // closes them all whenever the render/update list holds ten.
    u32 uFrames = 0;
    // Runs at least 120 frames even when the worker finishes early.
    while (uReadsDone.load() < uPages || uFrames < uPages)
    {
        const u32 uRead = uReadsDone.load();
        // The test for zero also guards the modulo. With 7 pages read, frame 9 opens Page2.
        if (uRead)
            Run("GUIMenu.OpenPage " + asNames[uFrames % uRead]);
        if (ListedPages().size() >= 10)
            Kelto_GUIMenu_System::CloseAllMenuPages(true);
        Frame(0.0f);
        ++uFrames;
    }
    xWorker.join();
    Kelto_GUIMenu_System::CloseAllMenuPages(true);
    Frame(0.0f);
    for (u32 u = 0; u < 20; ++u)
        Run("GUIMenu.OpenPage " + asNames[u]);
    Frame(0.0f);
    EXPECT_TRUE(bAllRead.load());
    EXPECT_EQ(uPages, Kelto_GUIMenu_System::GetNumberOfPages());
    // Two group children per page add themselves to the lookup: 240 entries for 120 pages.
    EXPECT_EQ(2 * uPages, Kelto_GUIMenu_System::GetLookupCount());
    for (u32 u = 0; u < 20; ++u)
        EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(Kelto_GetHashID(asNames[u].c_str()))) << asNames[u];
}
