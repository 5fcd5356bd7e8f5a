/*
 * Loads a file of 200 server-only entity chunks through the asynchronous loader while the main
 * thread keeps looking the same entities up by GUID. Each entity's payload is derived from its
 * index, so a lookup can tell an entity that has finished reading from one that has not. The loop
 * checks that found entities are complete and stay found, and a final pass checks that every one
 * arrived. The loader needs file access and the resource system up before it, and is shut down
 * ahead of them.
 */
#include "kelto/independent/chunksystem/kelto_chunk_entity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/fileaccess/kelto_asyncloader.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u16 LOADED_ENTITY_CLASS = KeltoEntityClass_TimeTrigger;

// Reads one word of chunk data.
class LoadedServerEntity : public TestServerEntity
{
public:
    LoadedServerEntity(u32 uGuid) : TestServerEntity(LOADED_ENTITY_CLASS, uGuid) {}
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override { xStream >> m_uPayload; }
    // Starts at 0, which no record in the file carries (they run from 1000 to 1199), so an entity
    // that could be found before its read would fail the comparison.
    u32 m_uPayload = 0;
};

Kelto_Entity_Server* MakeLoadedServerEntity(u32 uGuid)
{
    return new LoadedServerEntity(uGuid);
}

class EntityThreadsTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        NetworkFixture::SetUp();
        // A dedicated server runs both sides; the level's entities here have a server side only.
        ASSERT_TRUE(StartServer(false));
        Kelto_EntityClass_Registry::RegisterServerClass(LOADED_ENTITY_CLASS, "loaded", &MakeLoadedServerEntity, nullptr);
        Kelto_FileAccess::Initialise();
        Kelto_Resource_System::Initialise();
        Kelto_AsyncLoader::Initialise(false);
    }
    void TearDown() override
    {
        // The loader goes down first because its worker reads files and makes entities, both of
        // which depend on what is shut down after it.
        Kelto_AsyncLoader::ResetQueue();
        Kelto_AsyncLoader::Shutdown();
        Kelto_Resource_System::Shutdown();
        Kelto_FileAccess::Shutdown();
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    bool m_bClassifiedListsWereUp = false;
};

// Run under ThreadSanitizer by scripts/run-tsan-tests.sh: the loader's worker reads a level's
// entity chunks while the main thread looks the entities up, as a match's loading does (the
// network's messages reach entities by their GUIDs).
TEST_F(EntityThreadsTest, TheLoadersWorkerReadsEntityChunksWhileTheMainThreadLooksEntitiesUp)
{
    const u32 uENTITIES = 200;
    const u32 uFIRST_GUID = 50000;
    ChunkFileBuilder xFile;
    for (u32 u = 0; u < uENTITIES; ++u)
    {
        ChunkFileBuilder xRecord(nullptr);
        // The 16-bit class is written as a full word, whose upper half fills the record's padding
        // with zeros.
        xRecord.Word(uFIRST_GUID + u).Word(LOADED_ENTITY_CLASS);
        ChunkFileBuilder xPayload(nullptr);
        // Entity 7, for example, has GUID 50007 and payload 1007, so a payload that went to the
        // wrong entity would show.
        xPayload.Word(1000 + u);
        // The flag is needed here: SetUp registers no client class, so only the server side can be
        // made.
        xFile.Chunk("ENTI", xRecord.Bytes(), xPayload.Bytes(), 0, Kelto_Chunk_Entity::FLAG_NO_CLIENT_ENTITY);
    }
    ScratchFolder xFolder;
    const std::string sPath = xFolder.Write("entities.pc", xFile.End().Bytes());
    ASSERT_TRUE(Kelto_AsyncLoader::AddFileToQueue(sPath.c_str()));
    Kelto_AsyncLoader::StartLoad(uKELTO_RESOURCE_BANK_HASH_PERMANENT, "Permanent", 1);

    // The main thread looks every entity up, frame after frame, until the load has finished.
    u32 uMostSeen = 0;
    // A load that hangs ends the loop after 60 seconds and then fails the finished check below,
    // instead of blocking the test run.
    const auto xGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Kelto_AsyncLoader::IsLoadFinished() && std::chrono::steady_clock::now() < xGiveUp)
    {
        u32 uSeen = 0;
        for (u32 u = 0; u < uENTITIES; ++u)
            if (const auto* pxEntity =
                    static_cast<const LoadedServerEntity*>(Kelto_Entity_System::FindServerEntity(uFIRST_GUID + u, false)))
            {
                ++uSeen;
                // An entity found has read its chunk.
                EXPECT_EQ(pxEntity->m_uPayload, 1000 + u);
            }
        // Nothing destroys entities during the load, so the count may only stay or rise: 0, 57,
        // 120 passes, while 120 followed by 119 fails.
        EXPECT_GE(uSeen, uMostSeen) << "an entity found once went missing";
        uMostSeen = uSeen;
        Kelto_AsyncLoader::Update();
    }
    EXPECT_TRUE(Kelto_AsyncLoader::IsLoadFinished());
    EXPECT_TRUE(Kelto_AsyncLoader::WasFileLoadedSuccessfully(sPath.c_str()));
    // The loop may end without having seen the last entities, so all 200 are looked up once more
    // after the load.
    for (u32 u = 0; u < uENTITIES; ++u)
    {
        const auto* pxEntity =
            static_cast<const LoadedServerEntity*>(Kelto_Entity_System::FindServerEntity(uFIRST_GUID + u, false));
        ASSERT_NE(pxEntity, nullptr) << uFIRST_GUID + u;
        EXPECT_EQ(pxEntity->m_uPayload, 1000 + u);
    }
}
} // namespace
