#include "kelto/independent/guimenu/kelto_guimenu_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

// Run under ThreadSanitizer by scripts/run-tsan-test.sh: the loader's worker reads "UIAU" chunks
// while the main thread plays the GUI audio types.
TEST(GUIMenuAudioThreads, AWorkerReadsAudioChunksWhileTheMainThreadPlaysTypes)
{
    Kelto_GUIMenu_Audio::Reset();
    Kelto_TestGUIAudioHooks xSounds;
    for (u32 u = 1; u <= 12; ++u)
        xSounds.AddEvent(u);
    // Two tables the worker writes in turn: every type always names a known event.
    std::vector<std::vector<u8>> aauChunks;
    for (u32 uBase : {0u, 6u})
    {
        Kelto_TestBytes x;
        x.U32(6);
        for (u32 u = 1; u <= 6; ++u)
            x.U32(uBase + u);
        aauChunks.push_back(x.AsChunk(KELTO_CHUNK_ID('U', 'I', 'A', 'U'), 0, 0));
    }
    // The first table is in place before the worker starts, so that every play finds an event.
    for (s32 e = 0; e < KELTO_GUIMENU_AUDIO_TYPE_END_OF_LIST; ++e)
        Kelto_GUIMenu_Audio::SetAudioType(e, (u32)e + 1);
    const u32 uReads = 2000;
    std::atomic<u32> uReadsDone{0};
    std::atomic<bool> bAllRead{true};
    std::thread xWorker([&] {
        for (u32 u = 0; u < uReads; ++u)
        {
            const std::vector<u8>& rauChunk = aauChunks[u % 2];
            Kelto_Chunk_Memory_Stream xStream((u32)rauChunk.size(), (const void*)rauChunk.data());
            alignas(16) u32 auHeader[4] = {};
            Kelto_Chunk_GUIMenu_Audio xRecord;
            if (!xStream.GetNewChunkID(auHeader) || !xStream.GetNewChunkHeader(auHeader, 16))
            {
                bAllRead = false;
                break;
            }
            std::memcpy(&xRecord, auHeader, sizeof(xRecord));
            if (!xRecord.Process(xStream))
                bAllRead = false;
            xStream.EndChunkRead(true);
            uReadsDone.fetch_add(1);
        }
    });
    // The main thread plays until the worker is done, and at least as many times as it reads.
    u32 uPlays = 0;
    while (uReadsDone.load() < uReads || uPlays < uReads)
    {
        Kelto_GUIMenu_Audio::PlayAudioType((s32)(uPlays % 6));
        ++uPlays;
    }
    xWorker.join();
    EXPECT_TRUE(bAllRead.load());
    const std::vector<u32> auPlayed = xSounds.TakePlayed();
    EXPECT_EQ(auPlayed.size(), uPlays);
    for (u32 u = 0; u < auPlayed.size(); ++u)
    {
        // Type t names event t + 1 or t + 7, whichever table was read last.
        const u32 uType = u % 6;
        EXPECT_TRUE(auPlayed[u] == uType + 1 || auPlayed[u] == uType + 7) << u << ": " << auPlayed[u];
        if (auPlayed[u] != uType + 1 && auPlayed[u] != uType + 7)
            break;
    }
    Kelto_GUIMenu_Audio::Reset();
}
