/*
 * Feeds hand-built entity chunks to the registered chunk reader and checks which entities come
 * out, what they read, and which chunks are refused. EntityChunk builds the bytes, Read plays the
 * loader's part, and the factories registered in SetUp make the entities, which take their payload
 * word from the same stream. Server entities are inspected directly through Server, while a client
 * entity's word is left in the map behind ClientPayloads. The last test also goes the other way,
 * writing entities to a save block and loading them back.
 */
#include "kelto/independent/chunksystem/kelto_chunk_entity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{

const u16 CLASS = KeltoEntityClass_TimeTrigger;
// SetUp gives this class a client factory but no server factory, which is why a chunk of this
// class is refused.
const u16 UNREGISTERED_CLASS = KeltoEntityClass_ClockTrigger;

// Reads and writes one word of chunk data; whether it is saved and has a client side is set per test.
class ChunkServerEntity : public TestServerEntity
{
public:
    ChunkServerEntity(u16 usClassification, u32 uGuid) : TestServerEntity(usClassification, uGuid) {}
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override { xStream >> m_uPayload; }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override { xStream << m_uPayload; }
    bool IsWrittenToEntityChunk() override { return m_bSaved; }
    bool HasNoClientEntity() override { return m_bServerOnly; }

    u32 m_uPayload = 0;
    // By default an entity is saved and has both sides. A test changes these flags on a live
    // entity, after its chunk is read and before it is written.
    bool m_bSaved = true;
    bool m_bServerOnly = false;
};

// The word each client entity read from its chunk, by GUID.
std::map<u32, u32>& ClientPayloads()
{
    // Lives as long as the process, so words from one test would still be there in the next if
    // SetUp did not clear the map.
    static std::map<u32, u32> s_x;
    return s_x;
}

Kelto_Entity_Server* CreateServer(u32 uGuid)
{
    return new ChunkServerEntity(CLASS, uGuid);
}
Kelto_Entity_Server* CreateLookAtServer(u32 uGuid)
{
    return new ChunkServerEntity(KeltoEntityClass_LookAtTrigger, uGuid);
}
Kelto_Entity_Client* CreateClientFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    u32 uPayload = 0;
    xStream >> uPayload;
    // A second call for the same GUID would overwrite the word, so an unchanged word after a
    // refused chunk shows that this factory did not run again.
    ClientPayloads()[uGuid] = uPayload;
    // The entity gets CLASS whichever class the factory was registered for; the tests look client
    // entities up by GUID only.
    return new TestClientEntity(CLASS, uGuid);
}

// Four header words (16 bytes), then GUID, 16-bit class and 16 bits of padding (8 bytes), then the
// payload word (4 bytes). The size field counts the header too, 16 + 8 + 4 = 28, and has to change
// if the layout does.
std::vector<u8> EntityChunk(u32 uGuid, u16 usClassification, u32 uFlags, u32 uPayload)
{
    Kelto_TestBytes x;
    x.U32(KELTO_CHUNK_ID('E', 'N', 'T', 'I')).U32(28).U32(0).U32(uFlags).U32(uGuid).U16(usClassification).U16(0);
    x.U32(uPayload);
    return x.Get();
}

// The downcast holds because both server factories registered in SetUp make a ChunkServerEntity; a
// server class with another type must not be fetched this way. An unknown GUID gives null, so
// check before dereferencing.
ChunkServerEntity* Server(u32 uGuid)
{
    return static_cast<ChunkServerEntity*>(Kelto_Entity_System::FindServerEntity(uGuid, false));
}

class EntityChunkTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        // Sampled before the base fixture and the server start, so that it records the state this
        // test found and not the state it caused.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        NetworkFixture::SetUp();
        // A dedicated server runs both sides.
        ASSERT_TRUE(StartServer(false));
        ClientPayloads().clear();
        Kelto_EntityClass_Registry::RegisterServerClass(CLASS, "test class", &CreateServer, nullptr);
        Kelto_EntityClass_Registry::RegisterClientClass(CLASS, "test class", nullptr, nullptr, &CreateClientFromChunk);
        // A client side alone does not make an entity of a class the server cannot make.
        Kelto_EntityClass_Registry::RegisterClientClass(UNREGISTERED_CLASS, "client only", nullptr, nullptr,
                                                        &CreateClientFromChunk);
        Kelto_EntityClass_Registry::RegisterServerClass(KeltoEntityClass_LookAtTrigger, "look-at", &CreateLookAtServer,
                                                        nullptr);
        Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_LookAtTrigger, "look-at", nullptr, nullptr,
                                                        &CreateClientFromChunk);
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
        // Lists that were already up before SetUp are left up for whoever started them.
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // One chunk through the reader the loader calls; its result.
    static bool Read(const std::vector<u8>& aucChunk)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)aucChunk.size(), (const void*)aucChunk.data());
        // Holds the chunk header together with the entity's fixed record, so the stream stands at
        // the payload when the reader hands it to the entity.
        alignas(16) u32 auHeader[uKELTO_MAX_CHUNKHEADER_SIZE / 4];
        if (!xStream.GetNewChunkID(auHeader) || !xStream.GetNewChunkHeader(auHeader, Kelto_Chunk_Entity::RECORD_SIZE))
            return false;
        const Kelto_Chunk_StreamReader pfnReader = Kelto_Chunk_GetStreamReader(KELTO_CHUNK_ID('E', 'N', 'T', 'I'));
        const bool bResult = pfnReader && pfnReader(auHeader, xStream);
        // Runs for a refused chunk as well, and is told the outcome.
        xStream.EndChunkRead(bResult);
        return bResult;
    }

    bool m_bClassifiedListsWereUp = false;
};

} // namespace

TEST_F(EntityChunkTest, TheFlagsDecideWhichSidesAreMade)
{
    struct Case
    {
        u32 uFlags;
        bool bServer;
        bool bClient;
    };
    // Bit 0 drops the server side and bit 1 the client side. With flags 3 nothing is made, yet the
    // read still succeeds.
    const Case axCases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}};
    u32 uGuid = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        // Entities of earlier cases are still alive, and a repeated GUID would be refused. The
        // payload follows the GUID: 5001 is 0x1389, so the first case expects 0xC0DE1389.
        ++uGuid;
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Read(EntityChunk(uGuid, CLASS, c.uFlags, 0xC0DE0000u + uGuid)));
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_EQ(Server(uGuid) != nullptr, c.bServer);
        if (c.bServer)
        {
            EXPECT_EQ(Server(uGuid)->m_uPayload, 0xC0DE0000u + uGuid);
        }
        EXPECT_EQ(Kelto_Entity_System::FindClientEntity(uGuid, false) != nullptr, c.bClient);
        if (c.bClient)
        {
            EXPECT_EQ(ClientPayloads()[uGuid], 0xC0DE0000u + uGuid);
        }
    }
}

TEST_F(EntityChunkTest, RepeatedAndUnknownEntitiesAreRefused)
{
    // Makes both sides with the word 1; the chunks that follow carry 2 and 3, so a word that got
    // through would show.
    ASSERT_TRUE(Read(EntityChunk(5001, CLASS, 0, 1)));
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Read(EntityChunk(5001, KeltoEntityClass_LookAtTrigger, 0, 2)));
        EXPECT_TRUE(xCapture.Has("Server entity with uGuid 5001 already exists - ignoring subsequent occurences of "
                                 "this entity. Old classification: 1; New Classification: 35"))
            << xCapture.Text();
        EXPECT_EQ(Server(5001)->m_uPayload, 1u);
        EXPECT_EQ(Server(5001)->GetClassification(), CLASS);
        // A client entity alone with the GUID refuses the chunk on the client side.
        EXPECT_FALSE(Read(EntityChunk(5001, CLASS, 1, 3)));
        EXPECT_TRUE(xCapture.Has("Client entity with uGuid 5001 already exists")) << xCapture.Text();
        EXPECT_EQ(ClientPayloads()[5001], 1u);
    }
    {
        Kelto_TestAssertCapture xCapture;
        // The class is refused before either side is made, although its client factory could have
        // made an entity.
        EXPECT_FALSE(Read(EntityChunk(5002, UNREGISTERED_CLASS, 0, 4)));
        EXPECT_TRUE(xCapture.Has(std::string("Unknown entity type ") +
                                 Kelto_Network::GetEntityClassificationName(UNREGISTERED_CLASS) +
                                 " while loading chunk data, guid: 5002"))
            << xCapture.Text();
        EXPECT_EQ(Server(5002), nullptr);
        EXPECT_EQ(Kelto_Entity_System::FindClientEntity(5002, false), nullptr);
    }
}

TEST_F(EntityChunkTest, SavedGameCreatedGuidsAndRequestedClientEntities)
{
    ASSERT_TRUE(Read(EntityChunk(KELTO_GUID_GAMECREATEDENTITY_START + 5, CLASS, 0, 6)));
    // The counter has to move past a loaded GUID, or a later game-created entity could be given
    // one that is already taken.
    EXPECT_GT(Kelto_Entity_System::GenerateGameCreatedGuid(), KELTO_GUID_GAMECREATEDENTITY_START + 5);

    // A look-at trigger's client entity comes from the server's create message: the client
    // side asks for it and leaves the body unread.
    m_xPlatform.m_axSent.clear();
    // Emptied before the read, so a request found below can only come from this chunk.
    Events().clear();
    ASSERT_TRUE(Read(EntityChunk(5010, KeltoEntityClass_LookAtTrigger, 0, 7)));
    // Messages are buffered; flush them before searching the events.
    Kelto_Network::FlushMessageBuffers();
    EXPECT_NE(Server(5010), nullptr);
    // Uses count, since indexing the map would insert an entry for 5010.
    EXPECT_EQ(ClientPayloads().count(5010), 0u);
    bool bRequested = false;
    for (const std::string& s : Events())
        bRequested = bRequested || s.find(" 156 to 5010") != std::string::npos;
    EXPECT_TRUE(bRequested) << ::testing::PrintToString(Events());
}

TEST_F(EntityChunkTest, SavedEntitiesComeBackFromTheSaveBlock)
{
    ASSERT_TRUE(Read(EntityChunk(5020, CLASS, 0, 0)));
    ASSERT_TRUE(Read(EntityChunk(5021, CLASS, 0, 0)));
    ASSERT_TRUE(Read(EntityChunk(5022, CLASS, 0, 0)));
    // The chunks were read with the word 0, so the values set here can only return by way of the
    // save block.
    Server(5020)->m_uPayload = 0xAAAA;
    Server(5021)->m_uPayload = 0xBBBB;
    Server(5021)->m_bSaved = false;
    Server(5022)->m_uPayload = 0xCCCC;
    Server(5022)->m_bServerOnly = true;

    // Not saved: nothing written. Server only: flags 2, and the entity's word after the GUID,
    // the class and their padding.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    EXPECT_FALSE(Kelto_Chunk_Entity::WriteToChunkStream(Server(5021), xOut));
    // The refused entity must leave the position at 0, because the comparison below takes the
    // buffer from its start.
    EXPECT_EQ(xOut.GetPosition(), 0u);
    ASSERT_TRUE(Kelto_Chunk_Entity::WriteToChunkStream(Server(5022), xOut));
    EXPECT_EQ(std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()),
              EntityChunk(5022, CLASS, 2, 0xCCCC));

    Kelto_SaveBlock xBlock;
    ASSERT_TRUE(Kelto_LoadAndSave::Save(&xBlock));
    // Frees the GUIDs; with the old entities alive, the load would be refused as repeats.
    Kelto_Entity_System::DestroyAllEntities();
    ClientPayloads().clear();
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(Kelto_LoadAndSave::Load(&xBlock, false));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    ASSERT_NE(Server(5020), nullptr);
    EXPECT_EQ(Server(5020)->m_uPayload, 0xAAAAu);
    EXPECT_EQ(ClientPayloads()[5020], 0xAAAAu);
    EXPECT_EQ(Server(5021), nullptr);
    ASSERT_NE(Server(5022), nullptr);
    EXPECT_EQ(Server(5022)->m_uPayload, 0xCCCCu);
    EXPECT_EQ(Kelto_Entity_System::FindClientEntity(5022, false), nullptr);
}
