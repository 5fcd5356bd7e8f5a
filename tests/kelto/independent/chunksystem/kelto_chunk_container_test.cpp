/*
 * Feeds container chunks to their reader and checks which definition is created, filled, offered
 * to the container system and destroyed. Process runs the reader directly on a header and body
 * built in memory, while the last test goes through the writer and the file loader. A double is
 * installed as the container system for each test; its two switches select whether it creates
 * definitions and whether it keeps them. Whoever holds a definition after AddContainer has to
 * delete it, and a destructor count makes that visible.
 */
#include "kelto/independent/chunksystem/kelto_chunk_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"

namespace
{

// Counted up by each DefinitionDouble that dies, and set back to zero in SetUp so that a test sees
// only its own.
int s_iDestroyed = 0;

// A definition whose data is one u32.
class DefinitionDouble : public Kelto_Chunk_ContainerDefinition
{
public:
    explicit DefinitionDouble(u32 uClassification, u32 uValue = 0) : m_uClassification(uClassification), m_uValue(uValue) {}
    ~DefinitionDouble() override { ++s_iDestroyed; }
    u32 GetClassification() const override { return m_uClassification; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override
    {
        xStream >> m_uValue;
        return true;
    }
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override
    {
        xStream << m_uValue;
        return true;
    }
    void SetDefinitionVersion(u16 usVersion) override { m_usVersion = usVersion; }

    u32 m_uClassification;
    u32 m_uValue;
    // Starts at a value the tests never store, so a version that was not handed over cannot pass
    // for a real one.
    u16 m_usVersion = 0xFFFF;
};

// Records what the reader asks for and offers. It owns only the definitions in m_apxKept; with
// m_bKeeps false the pointers in m_apxOffered dangle once the reader has destroyed the definition.
class ContainerSystemDouble : public Kelto_Chunk_ContainerSystem
{
public:
    ~ContainerSystemDouble() override
    {
        for (Kelto_Chunk_ContainerDefinition* px : m_apxKept)
            delete px;
    }
    Kelto_Chunk_ContainerDefinition* CreateContainer(u32 uClassification) override
    {
        m_auAsked.push_back(uClassification);
        return m_bCreates ? new DefinitionDouble(uClassification) : nullptr;
    }
    bool AddContainer(Kelto_Chunk_ContainerDefinition* pxDefinition) override
    {
        // The cast is right because CreateContainer makes nothing but DefinitionDouble objects.
        m_apxOffered.push_back(static_cast<DefinitionDouble*>(pxDefinition));
        if (!m_bKeeps)
            return false;
        m_apxKept.push_back(pxDefinition);
        return true;
    }

    bool m_bCreates = true;
    bool m_bKeeps = true;
    std::vector<u32> m_auAsked;
    std::vector<DefinitionDouble*> m_apxOffered;
    std::vector<Kelto_Chunk_ContainerDefinition*> m_apxKept;
};

// The reader's result for one chunk: header words, then the body from a stream of its own.
bool Process(u32 uVersionWord, const std::vector<u8>& aucBody)
{
    // The size word counts the header too: an 8-byte body gives 24.
    const u32 auHeader[4] = {KELTO_CHUNK_ID('C', 'O', 'N', 'A'), (u32)(16 + aucBody.size()), uVersionWord, 0};
    Kelto_Chunk_Memory_Stream xBody((u32)aucBody.size(), static_cast<const void*>(aucBody.data()));
    return Kelto_Chunk_Container::FromHeader(auHeader).Process(xBody);
}

// The classification comes first, since the reader needs it to have a definition created; the
// value is then read by that definition itself.
std::vector<u8> BodyChunkContainer(u32 uClassification, u32 uValue)
{
    std::vector<u8> auc(8);
    std::memcpy(auc.data(), &uClassification, 4);
    std::memcpy(auc.data() + 4, &uValue, 4);
    return auc;
}

class ContainerChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_iDestroyed = 0;
        m_pxInstalled = Kelto_Chunk_ContainerSystem::GetInstance();
        Kelto_Chunk_ContainerSystem::Install(&m_xSystem);
    }
    // The engine's container system is installed from the start: it is put back.
    void TearDown() override { Kelto_Chunk_ContainerSystem::Install(m_pxInstalled); }

    ContainerSystemDouble m_xSystem;
    Kelto_Chunk_ContainerSystem* m_pxInstalled = nullptr;
};

} // namespace

TEST_F(ContainerChunkTest, TheVersionWordCarriesTheDefinitionVersionOverFormatZero)
{
    Kelto_TestAssertCapture xReports;
    // 0x00020000 splits into definition version 2 in the high half and chunk format 0 in the low
    // half.
    EXPECT_TRUE(Process(0x00020000u, BodyChunkContainer(7, 0x1234)));
    ASSERT_EQ(m_xSystem.m_apxOffered.size(), 1u);
    EXPECT_EQ(m_xSystem.m_apxOffered[0]->m_usVersion, 2);
    EXPECT_EQ(m_xSystem.m_apxOffered[0]->m_uValue, 0x1234u);
    EXPECT_EQ(m_xSystem.m_auAsked, std::vector<u32>{7});
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();

    // Format 1 is refused before the classification is acted on, so the system is not asked a
    // second time and the count below stays 1.
    EXPECT_FALSE(Process(0x00020001u, BodyChunkContainer(7, 0x1234)));
    EXPECT_TRUE(xReports.Has("Unknown chunk version 1 for Kelto_Container")) << xReports.Text();
    EXPECT_EQ(m_xSystem.m_auAsked.size(), 1u);
}

TEST_F(ContainerChunkTest, DefinitionsNotTakenAreDestroyedAndNoneCreatedIsRefused)
{
    m_xSystem.m_bKeeps = false;
    EXPECT_TRUE(Process(0x00010000u, BodyChunkContainer(3, 1)));
    EXPECT_EQ(m_xSystem.m_apxOffered.size(), 1u);
    // AddContainer returned false, so the definition still belonged to the reader, which destroyed
    // it. Only the number of offers is checked above, because the recorded pointer is no longer
    // valid.
    EXPECT_EQ(s_iDestroyed, 1);

    m_xSystem.m_bCreates = false;
    // With nothing created the chunk fails and AddContainer is not reached: the number of offers
    // stays at 1.
    EXPECT_FALSE(Process(0x00010000u, BodyChunkContainer(3, 1)));
    EXPECT_EQ(m_xSystem.m_apxOffered.size(), 1u);

    // Without the container system the classification is read and the definition's data left.
    Kelto_Chunk_ContainerSystem::Install(nullptr);
    EXPECT_FALSE(Process(0x00010000u, BodyChunkContainer(3, 1)));
    // Two bytes cannot hold the 4-byte classification, and the result is a failure here as well.
    EXPECT_FALSE(Process(0x00010000u, {1, 2}));
}

TEST_F(ContainerChunkTest, WrittenChunksReadBackThroughTheLoader)
{
    Kelto_FileAccess::Initialise();
    ScratchFolder xFolder;
    // A local definition: the writer only reads it, and what the loader offers to the system is a
    // new object.
    DefinitionDouble xDefinition(0x8001u, 0xBEEF);
    Kelto_TestAssertCapture xReports;
    // A null definition is reported and writes nothing, not even a chunk header, so the position
    // does not move and the file still holds one whole chunk.
    EXPECT_TRUE(LoadWrittenChunkFile(xFolder, [&](Kelto_Chunk_Stream& s) {
        Kelto_Chunk_Container::Write(&xDefinition, s, 3);
        const u32 uBefore = s.GetPosition();
        Kelto_Chunk_Container::Write(nullptr, s, 3);
        EXPECT_EQ(s.GetPosition(), uBefore);
    }));
    EXPECT_TRUE(xReports.Has("Null pointer"));
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    ASSERT_EQ(m_xSystem.m_apxOffered.size(), 1u);
    EXPECT_EQ(m_xSystem.m_apxOffered[0]->m_uClassification, 0x8001u);
    EXPECT_EQ(m_xSystem.m_apxOffered[0]->m_uValue, 0xBEEFu);
    EXPECT_EQ(m_xSystem.m_apxOffered[0]->m_usVersion, 3);
    Kelto_FileAccess::Shutdown();

    // The save-block form is the same chunk.
    Kelto_SaveBlock xBlock;
    xBlock.Reset(false);
    Kelto_Chunk_Container::WriteToSaveBlock(&xDefinition, &xBlock, 3);
    // 16 header bytes, the classification and the one-word value: 16 + 4 + 4.
    ASSERT_EQ(xBlock.GetBytesWritten(), 24u);
    u32 auWords[6];
    std::memcpy(auWords, xBlock.GetBuffer(), sizeof(auWords));
    EXPECT_EQ(auWords[0], KELTO_CHUNK_ID('C', 'O', 'N', 'A'));
    EXPECT_EQ(auWords[1], 24u);
    // The version 3 passed in lands in the high half: 3 << 16, with format 0 below it.
    EXPECT_EQ(auWords[2], 0x00030000u);
    EXPECT_EQ(auWords[4], 0x8001u);
    EXPECT_EQ(auWords[5], 0xBEEFu);
}
