// Chunks whose stored size runs past the end of the file: the loader must cut them to the
// file before any reader sees them, and a reader that reads on past the end anyway must fail
// once, not once per read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

u32 g_uCarelessReads = 0;
u32 g_uSizeSeen = 0;

// Trusts its chunk's size and reads a fixed number of words whatever happens.
bool CarelessReader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    g_uSizeSeen = puHeader[1];
    for (u32 u = 0; u < 20000; ++u)
    {
        u32 uWord = 0;
        xStream >> uWord;
        ++g_uCarelessReads;
    }
    return true;
}

size_t CountOf(const std::string& sText, const std::string& sWhat)
{
    size_t uCount = 0;
    for (size_t u = sText.find(sWhat); u != std::string::npos; u = sText.find(sWhat, u + 1))
        ++uCount;
    return uCount;
}

// A data file holding one chunk written by the chunk writer, followed by the end marker; the
// chunk's stored size is then replaced by uLyingSize.
std::vector<u8> FileWithLyingChunk(u32 uCode, const std::vector<u32>& auWords, u32 uLyingSize)
{
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xOut.BeginChunk(uCode, 0, 0);
    for (u32 uWord : auWords)
        xOut << uWord;
    xOut.EndChunk();
    xOut << 0u << 0u << 0u << 0u;
    std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    std::memcpy(auc.data() + 4, &uLyingSize, 4);
    auc.insert(auc.begin(), g_acKeltoFileMagicPlain, g_acKeltoFileMagicPlain + KELTO_FILE_MAGIC_SIZE);
    return auc;
}

class ChunkFileBoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Blueprint_System::Initialise();
        m_pfnOld = Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), &CarelessReader);
    }
    void TearDown() override
    {
        Kelto_Chunk_SetStreamReader(KELTO_CHUNK_ID('F', 'X', 'E', 'T'), m_pfnOld);
        Kelto_Blueprint_System::Shutdown();
        Kelto_FileAccess::Shutdown();
    }

    ScratchFolder m_xFolder;
    Kelto_Chunk_StreamReader m_pfnOld = nullptr;
};

TEST_F(ChunkFileBoundsTest, LyingChunkSizesAreCutToTheFileAndFailOnce)
{
    // Blueprint chunk: version 0, 20000 types, then one empty type record (hash, no blueprints,
    // empty name). The count fits the lying size but not the file.
    const std::vector<u32> auBlueprints = {0, 20000, 0x1234, 0, 0};
    struct Case
    {
        const char* szName;
        u32 uCode;
        std::vector<u32> auWords;
        u32 uLyingSize;
        const char* szReaderReport; // what the reader says, null for nothing
    };
    const Case axCases[] = {
        {"blueprint type count", KELTO_CHUNK_ID('B', 'L', 'U', 'E'), auBlueprints, 0x7FFFFFF0u,
         "20000 types but 28 bytes left"},
        {"careless reader", KELTO_CHUNK_ID('F', 'X', 'E', 'T'), {7, 8, 9}, 0x100000u, nullptr},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        g_uCarelessReads = 0;
        g_uSizeSeen = 0;
        const std::string sPath = m_xFolder.Write("lying.klt", FileWithLyingChunk(xCase.uCode, xCase.auWords, xCase.uLyingSize));

        Kelto_TestAssertCapture xReports;
        // The chunk swallowed the end marker, so the file is damaged and the load says so.
        EXPECT_FALSE(Kelto_Chunk_LoadFile(sPath.c_str()));
        // What remains after the header: the words written and the 16 bytes of the end marker.
        const u32 uCutSize = 16 + 4 * (u32)xCase.auWords.size() + 16;
        EXPECT_TRUE(xReports.Has("claims " + std::to_string((s32)xCase.uLyingSize) + " bytes but only " +
                                 std::to_string(uCutSize) + " remain"))
            << xReports.Text();
        if (xCase.szReaderReport)
        {
            EXPECT_TRUE(xReports.Has(xCase.szReaderReport)) << xReports.Text();
        }
        else
        {
            // The reader sees the cut size, and its reads past the end fail once.
            EXPECT_EQ(g_uSizeSeen, uCutSize);
            EXPECT_EQ(g_uCarelessReads, 20000u);
        }
        EXPECT_LE(CountOf(xReports.DebugOutput(), "beyond end of file"), 1u) << xReports.DebugOutput().substr(0, 2000);
        EXPECT_LE(xReports.Count(), 6u) << xReports.Text();
    }
}

TEST_F(ChunkFileBoundsTest, RepeatedReadsPastTheEndAreCountedNotEachWritten)
{
    const std::string sPath = m_xFolder.Write("short.bin", {1, 2, 3, 4});
    const s32 iHandle = Kelto_FileAccess::OpenRaw(sPath.c_str(), false);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    Kelto_TestAssertCapture xReports;
    u8 aucBuffer[8];
    for (u32 u = 0; u < 1000; ++u)
        EXPECT_FALSE(Kelto_FileAccess::ReadData(iHandle, aucBuffer, 8, true));
    Kelto_FileAccess::Close(iHandle, false);
    const std::string sOutput = xReports.DebugOutput();
    // A few in full, then one line per power of two, each saying how many went unwritten.
    EXPECT_GE(CountOf(sOutput, "Reading beyond end of file"), 1u);
    EXPECT_LE(CountOf(sOutput, "Reading beyond end of file"), 4u + 10u) << sOutput.substr(0, 2000);
    EXPECT_TRUE(sOutput.find("more reads beyond the end of a file were not written") != std::string::npos);
}

TEST(ChunkSaveBlockBounds, ALyingChunkInASaveBlockEndsWithTheBlock)
{
    std::vector<u8> aucContent = FileWithLyingChunk(KELTO_CHUNK_ID('S', 'M', 'G', 'M'), {1, 2}, 0x40000000u);
    const u32 uContent = (u32)aucContent.size();
    aucContent.resize(uContent + 64);
    Kelto_ExternalSaveBlock xBlock(aucContent.data(), (s32)aucContent.size(), (s32)uContent);
    Kelto_Chunk_SaveBlockReader_Stream xStream(&xBlock);
    u8 aucMagic[KELTO_FILE_MAGIC_SIZE];
    ASSERT_EQ(xStream.Read(sizeof(aucMagic), aucMagic), sizeof(aucMagic));
    Kelto_TestAssertCapture xReports;
    alignas(4) u32 auHeader[4];
    ASSERT_TRUE(xStream.GetNewChunkID(auHeader));
    ASSERT_TRUE(xStream.GetNewChunkHeader(auHeader, 16));
    // Two words and the end marker remain: the reader's checks see those and nothing more.
    EXPECT_EQ(xStream.GetBytesLeft(), 8u + 16u);
    EXPECT_EQ(auHeader[1], 16u + 8u + 16u);
    EXPECT_TRUE(xReports.Has("claims 1073741824 bytes but only 40 remain")) << xReports.Text();
    EXPECT_TRUE(xStream.EndChunkRead(false));
}

} // namespace
