/*
 * Sets a chunk load against lookups: the async loader reads forty blueprint chunks from a scratch
 * file while the calling thread asks for the last blueprint of each type, frame after frame. A
 * type may still be absent during the load, but once found it must be complete and must stay
 * found. The same loop calls the loader's Update, and a last pass checks the value stored in each
 * blueprint. The systems are started before the reader is installed and the file queued, and they
 * are taken down in the reverse order.
 */
#include "kelto/independent/blueprint/kelto_blueprint_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{
bool ReadBlueprintChunkOnTheLoader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_Blueprints::Process(puHeader, xStream);
}
} // namespace

// Run under ThreadSanitizer by scripts/run-tsan-tests.sh: the loader's worker reads a level's
// blueprint chunks while the main thread looks the types up, as a match's loading does (the
// difficulty is chosen the moment the level's load starts).
TEST(BlueprintThreads, TheLoadersWorkerReadsBlueprintChunksWhileTheMainThreadLooksTypesUp)
{
    const u32 uCHUNKS = 40;
    const u32 uTYPES_PER_CHUNK = 8;
    const u32 uBLUEPRINTS_PER_TYPE = 4;
    const u32 uFIRST_TYPE = 0x7100;
    ChunkFileBuilder xFile;
    std::vector<u32> auTypes;
    for (u32 uChunk = 0; uChunk < uCHUNKS; ++uChunk)
    {
        std::vector<TestType> axTypes;
        for (u32 u = 0; u < uTYPES_PER_CHUNK; ++u)
        {
            // Type hashes run on without gaps or repeats across chunks: chunk 2, type 3 gets
            // 0x7100 + 2 * 8 + 3 = 0x7113. The file holds 320 types in all.
            TestType xType{uFIRST_TYPE + uChunk * uTYPES_PER_CHUNK + u, {}};
            // Each blueprint but the first names the one before it as its parent.
            for (u32 uKey = 1; uKey <= uBLUEPRINTS_PER_TYPE; ++uKey)
                xType.axBlueprints.push_back({uKey, uKey, uKey - 1, {TestParam::Int("Level", (s32)uKey)}});
            auTypes.push_back(xType.uHash);
            axTypes.push_back(xType);
        }
        xFile.Chunk("BLUE", {}, WriteTestBody(3, false, axTypes).Get());
    }
    ScratchFolder xFolder;
    const std::string sPath = xFolder.Write("blueprints.pc", xFile.End().Bytes());

    Kelto_FileAccess::Initialise();
    Kelto_Resource_System::Initialise();
    Kelto_Blueprint_System::Initialise();
    // The reader is swapped before the loader starts and put back only after it has shut down, so
    // it doesn't change while a load may still call it.
    const Kelto_Chunk_StreamReader pfnOld =
        Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), &ReadBlueprintChunkOnTheLoader);
    Kelto_AsyncLoader::Initialise(false);
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sPath.c_str()));
    Kelto_AsyncLoader::StartLoad(uKELTO_RESOURCE_BANK_HASH_PERMANENT, "Permanent", 1);

    // The main thread looks every type up, frame after frame, until the load has finished.
    u32 uFrames = 0;
    u32 uMostSeen = 0;
    // A load that never finishes ends the loop after a minute and fails the IsLoadFinished check
    // below, instead of hanging the run.
    const auto xGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Kelto_AsyncLoader::IsLoadFinished() && std::chrono::steady_clock::now() < xGiveUp)
    {
        u32 uSeen = 0;
        for (const u32 uType : auTypes)
        {
            // Asking for the last key tests the whole type: from key 4 the parents run 3, 2, 1 and
            // then null, a depth of 4.
            const Kelto_Blueprint* pxLast = Kelto_Blueprint_System::GetBlueprint(uType, uBLUEPRINTS_PER_TYPE);
            if (pxLast)
            {
                ++uSeen;
                // A type found is whole and linked: its last blueprint reaches the root.
                u32 uDepth = 0;
                for (const Kelto_Blueprint* px = pxLast; px; px = px->GetParent())
                    ++uDepth;
                EXPECT_EQ(uDepth, uBLUEPRINTS_PER_TYPE) << std::hex << uType;
            }
        }
        // Types are only added during a load, so the count seen in one frame is a lower bound for
        // the next.
        EXPECT_GE(uSeen, uMostSeen) << "a type found once went missing";
        uMostSeen = uSeen;
        EXPECT_LE(Kelto_Blueprint_System::GetNumTypes(), (u32)auTypes.size());
        Kelto_AsyncLoader::Update();
        ++uFrames;
    }
    EXPECT_TRUE(Kelto_AsyncLoader::IsLoadFinished());
    EXPECT_TRUE(Kelto_AsyncLoader::WasFileLoadedSuccessfully(sPath.c_str()));
    EXPECT_EQ(Kelto_Blueprint_System::GetNumTypes(), (u32)auTypes.size());
    for (const u32 uType : auTypes)
        for (u32 uKey = 1; uKey <= uBLUEPRINTS_PER_TYPE; ++uKey)
        {
            const Kelto_Blueprint* px = Kelto_Blueprint_System::GetBlueprint(uType, uKey);
            // An assert, because the line after it dereferences the pointer.
            ASSERT_NE(px, nullptr) << std::hex << uType << " " << uKey;
            EXPECT_EQ(px->GetBlueprintValueInt(Kelto_GetHashID("Level"), 0), (s32)uKey);
        }
    // At least one round of lookups must have run before the load was seen to finish, or the loop
    // tested nothing.
    EXPECT_GT(uFrames, 0u);

    Kelto_AsyncLoader::ResetQueue();
    Kelto_AsyncLoader::Shutdown();
    Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), pfnOld);
    Kelto_Blueprint_System::Shutdown();
    Kelto_Resource_System::Shutdown();
    Kelto_FileAccess::Shutdown();
}
