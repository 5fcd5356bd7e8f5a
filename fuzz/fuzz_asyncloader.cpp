// The asynchronous loader over data files made from arbitrary bytes. The first byte says how
// many files (1 to 4) the rest is cut into, with callbacks queued between them, and whether
// the main thread aborts the load after a few polls or lets it run to its end; the worker
// thread loads the files with the engine's readers (blueprints, meta tags) and one that trusts
// its chunk sizes. The main thread polls as the loading screen does, then ends the load.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

namespace
{

char s_aacPaths[4][64];
u32 s_uCallbacks = 0;

void Callback(int, int)
{
    ++s_uCallbacks;
}

// A count, then that many words.
bool CountingReader(u32*, Kelto_Chunk_Stream& xStream)
{
    u32 uCount = 0;
    xStream >> uCount;
    for (u32 u = 0; u < uCount && u < (1u << 12); ++u)
    {
        u32 uWord = 0;
        xStream >> uWord;
    }
    return true;
}

void WriteSeeds()
{
    std::vector<u8> auc = {0x12};
    const u32 auChunks[] = {KELTO_CHUNK_ID('F', 'X', 'E', 'T'), 28, 0, 0, 0, 2, 7, 8,
                            KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 24, 0, 0, 0, 0};
    auc.insert(auc.end(), (const u8*)auChunks, (const u8*)auChunks + sizeof(auChunks));
    auc.insert(auc.end(), 16, 0);
    const std::vector<u8> aucOne = auc;
    auc.insert(auc.end(), aucOne.begin() + 1, aucOne.end());
    kelto_fuzz::WriteSeed("two_files", auc);
    auc[0] = 0x83;
    kelto_fuzz::WriteSeed("two_files_abort", auc);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_FileAccess::Initialise();
    Kelto_Resource_System::Initialise();
    Kelto_Blueprint_System::Initialise();
    Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), &CountingReader);
    Kelto_AsyncLoader::Initialise(false);
    for (u32 u = 0; u < 4; ++u)
        std::snprintf(s_aacPaths[u], sizeof(s_aacPaths[u]), "/dev/shm/kelto_fuzz_async_%d_%u.klt", (int)getpid(), u);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucControl = pucData[0];
    const u32 uFiles = 1 + (ucControl & 3);
    const bool bAbort = (ucControl & 0x80) != 0;
    const u32 uPollsBeforeAbort = (ucControl >> 4) & 7;
    const u8* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;

    Kelto_AsyncLoader::ResetQueue();
    s_uCallbacks = 0;
    u32 uCallbacksQueued = 0;
    for (u32 u = 0; u < uFiles; ++u)
    {
        // Equal parts; the magic is the file's own, so the content alone is fuzzed.
        const size_t uFrom = uRest * u / uFiles;
        const size_t uTo = uRest * (u + 1) / uFiles;
        FILE* pxFile = std::fopen(s_aacPaths[u], "wb");
        if (!pxFile)
            return 0;
        std::fwrite(g_acKeltoFileMagicPlain, 1, KELTO_FILE_MAGIC_SIZE, pxFile);
        std::fwrite(pucRest + uFrom, 1, uTo - uFrom, pxFile);
        std::fclose(pxFile);
        if (!Kelto_AsyncLoader::AddFileToQueue(s_aacPaths[u]))
            __builtin_trap();
        if (u + 1 < uFiles && Kelto_AsyncLoader::AddCallbackToQueue(Kelto_Callback_BoundFunction<int, int>((int)u, 0, &Callback)))
            ++uCallbacksQueued;
    }
    Kelto_AsyncLoader::SetAutoFinish(true);
    Kelto_AsyncLoader::SetReadyToContinue(true);
    Kelto_AsyncLoader::StartLoad(uKELTO_RESOURCE_BANK_HASH_PERMANENT, "Permanent", 1);
    u32 uPolls = 0;
    while (!Kelto_AsyncLoader::IsLoadFinished())
    {
        if (bAbort && uPolls == uPollsBeforeAbort)
            Kelto_AsyncLoader::AbortLoad();
        Kelto_AsyncLoader::Update();
        Kelto_AsyncLoader::GetProgress();
        if (++uPolls > 200000)
        {
            // Nothing in the queue can take this long; the worker is stuck.
            std::fprintf(stderr, "load did not finish\n");
            __builtin_trap();
        }
        if (uPolls > 16)
            usleep(50);
    }
    Kelto_AsyncLoader::WaitForLoad();
    for (u32 u = 0; u < uFiles + uCallbacksQueued; ++u)
        Kelto_AsyncLoader::WasItemLoadedSuccessfully(u);
    if (!bAbort && s_uCallbacks != uCallbacksQueued)
        __builtin_trap();
    for (u32 u = 0; u < 8 && !Kelto_AsyncLoader::IsInactive(); ++u)
        Kelto_AsyncLoader::Update();
    if (!Kelto_AsyncLoader::IsInactive())
        Kelto_AsyncLoader::FinishLoad();
    if (Kelto_Chunk_IsAbortRequested())
        __builtin_trap();
    Kelto_Blueprint_System::Reset();
    Kelto_MetaTag_Library::GetGlobal().Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    return 0;
}
