/*
 * Exercises the static Kelto_FileAccess layer on real files in a temporary directory: opening,
 * magic checks, reads, skips, seeks, strings, lines and start-up state. Content is built in
 * memory, left plain or wrapped with zlib or Huffman coding, written to disk and read back through
 * a handle, where it must equal the unwrapped bytes. The fixture initialises the layer before a
 * test, then closes the handles and shuts it down afterwards, so a test that shuts it down itself
 * must initialise it again. ChunkTestReports objects gather the reports raised after their
 * creation, so a test can demand a certain report or silence.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/chunksystem/kelto_zlibdecompressor.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"

#include "kelto/independent/core/kelto_commandline.h"
#include "tests/kelto/independent/chunksystem/chunk_test_reports.h"

namespace
{

// A plain data file: the magic, a few chunks with some bulk, the end marker.
std::vector<u8> PlainContent(u32 uBulkWords)
{
    // The result depends on uBulkWords alone, so a test can build the same bytes again and use
    // them both as the file and as the expected answer.
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xOut.Write(8, "Kelto   ");
    xOut.BeginChunk(KELTO_CHUNK_ID('B', 'U', 'L', 'K'), 1, 0);
    u32 uState = 1;
    for (u32 u = 0; u < uBulkWords; ++u)
    {
        // A fixed linear congruential step, wrapping modulo 2^32, keeps the data repeatable. The
        // first state is 1 * 1664525 + 1013904223 = 1015568748.
        uState = uState * 1664525u + 1013904223u;
        // The top four bits choose the word: 0 to 9 is written as that small number, 10 to 15
        // writes the whole state. The first state has top bits 3, so the first word is 3. The mix
        // gives the compressors something to shrink while still holding words that vary in all
        // their bytes.
        xOut << ((uState >> 28) < 10 ? (uState >> 28) : uState);
    }
    xOut.EndChunk();
    xOut.BeginChunk(KELTO_CHUNK_ID('N', 'A', 'M', 'E'), 2, 0);
    xOut.WriteChunkString("level one", 9);
    xOut.EndChunk();
    xOut << 0u;
    // Copies the bytes out, because the buffer belongs to the local stream. The position after the
    // last write is the length of the content.
    return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
}

// Builds the wrapped file in one buffer: 8 bytes of magic, the size header, then the deflate
// stream. The default of 13 window bits means an 8 KiB window, and WrongOrDamagedFilesAreRefused
// passes 15 to get a stream the reader turns down.
std::vector<u8> ZlibFile(const std::vector<u8>& aucPlain, int iWindowBits = 13)
{
    // Sized for the worst case, because the single deflate call with Z_FINISH returns Z_STREAM_END
    // only if the whole output fits. The spare bytes are cut off at the end.
    std::vector<u8> aucOut(8 + KELTO_ZLIB_HEADER_SIZE + compressBound(aucPlain.size()) + 64);
    std::memcpy(aucOut.data(), "KeltoZlb", 8);
    z_stream xStream = {};
    EXPECT_EQ(deflateInit2(&xStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, iWindowBits, 4, Z_DEFAULT_STRATEGY), Z_OK);
    xStream.next_in = const_cast<Bytef*>(aucPlain.data());
    xStream.avail_in = (uInt)aucPlain.size();
    xStream.next_out = aucOut.data() + 8 + KELTO_ZLIB_HEADER_SIZE;
    xStream.avail_out = (uInt)(aucOut.size() - 8 - KELTO_ZLIB_HEADER_SIZE);
    EXPECT_EQ(deflate(&xStream, Z_FINISH), Z_STREAM_END);
    deflateEnd(&xStream);
    // The sizes are known only after compression, so the header is filled in last, in front of
    // data already in place. total_out is a field of xStream itself and can still be read after
    // deflateEnd. The second word is the compressed size and the third the plain size.
    const u32 auHeader[3] = {0, (u32)xStream.total_out, (u32)aucPlain.size()};
    std::memcpy(aucOut.data() + 8, auHeader, sizeof(auHeader));
    aucOut.resize(8 + KELTO_ZLIB_HEADER_SIZE + xStream.total_out);
    return aucOut;
}

// The compressor hands back an image that the caller must release with KELTO_DEALLOCATE, so it is
// copied into a vector first. The image is used as the file just as it comes, with no header added
// here.
std::vector<u8> HuffmanFile(const std::vector<u8>& aucPlain)
{
    u8* pucImage = nullptr;
    u32 uTotal = 0;
    EXPECT_TRUE(Kelto_Huffman_CompressToMemory(aucPlain.data(), (u32)aucPlain.size(), &pucImage, &uTotal, false));
    std::vector<u8> aucOut(pucImage, pucImage + uTotal);
    KELTO_DEALLOCATE(pucImage);
    return aucOut;
}

// Gives each test its own directory and a freshly initialised file layer, so handle numbers start
// again from 0 and tests can expect exact values.
class FileAccess : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char acTemplate[] = "/tmp/kelto_fileaccess_XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        m_sDirectory = acTemplate;
        Kelto_FileAccess::Initialise();
    }
    void TearDown() override
    {
        // Closes each slot whether or not it is open, so a test that stops early or leaves a
        // handle open does not leak it. This has to come before Shutdown, because a Close after it
        // does nothing but report.
        for (s32 i = 0; i < (s32)KELTO_FILEACCESS_MAX_FILES; ++i)
            Kelto_FileAccess::Close(i, true);
        Kelto_FileAccess::Shutdown();
        std::string sCommand = "rm -rf '" + m_sDirectory + "'";
        EXPECT_EQ(std::system(sCommand.c_str()), 0);
    }
    // szName may hold a subdirectory, but fopen does not create one, so the test must make it
    // first. The path is returned even if writing failed, and the failure is recorded by the
    // expectation.
    std::string Write(const char* szName, const std::vector<u8>& aucData)
    {
        const std::string sPath = m_sDirectory + "/" + szName;
        FILE* pxFile = std::fopen(sPath.c_str(), "wb");
        EXPECT_NE(pxFile, nullptr);
        if (pxFile)
        {
            std::fwrite(aucData.data(), 1, aucData.size(), pxFile);
            std::fclose(pxFile);
        }
        return sPath;
    }
    // Opens, checks the magic and reads the whole logical content in pieces of uPiece bytes.
    std::vector<u8> ReadThroughMagic(const std::string& sPath, u32 uPiece, bool* pbHeaderOk = nullptr)
    {
        // Stays empty if the magic is refused, and comes back short if a read fails part way, so
        // callers spot damage by comparing sizes. The handle is closed on each of these paths.
        std::vector<u8> aucOut;
        const s32 iHandle = Kelto_FileAccess::Open(sPath.c_str(), false);
        EXPECT_NE(iHandle, KELTO_INVALID_HANDLE);
        const bool bHeader = Kelto_FileAccess::CheckFileHeader(iHandle, false);
        if (pbHeaderOk)
            *pbHeaderOk = bHeader;
        if (bHeader)
        {
            // The magic check consumes the 8 magic bytes of the logical content, also in a wrapped
            // file. They are put back from the constant and not from the file, so a file whose
            // magic has other letter case still compares equal to content with the usual spelling.
            EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), 8u);
            aucOut.insert(aucOut.end(), g_acKeltoFileMagicPlain, g_acKeltoFileMagicPlain + 8);
            // This is the unwrapped size, which the loop needs to know when to stop.
            const u32 uSize = Kelto_FileAccess::GetFileSize(iHandle);
            std::vector<u8> aucPiece(uPiece);
            while (aucOut.size() < uSize)
            {
                // The last piece is cut to what remains, since asking for more than that fails
                // instead of giving a short read. With pieces of 200000 and content of just over
                // 120000 bytes, the whole rest is fetched in one call.
                const u32 uWant = std::min<u32>(uPiece, uSize - (u32)aucOut.size());
                if (!Kelto_FileAccess::ReadData(iHandle, aucPiece.data(), (s32)uWant, false))
                    break;
                aucOut.insert(aucOut.end(), aucPiece.begin(), aucPiece.begin() + uWant);
            }
            if (aucOut.size() == uSize)
            {
                EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), aucOut.size());
            }
        }
        Kelto_FileAccess::Close(iHandle, false);
        return aucOut;
    }

    std::string m_sDirectory;
};

} // namespace

TEST_F(FileAccess, PlainZlibAndHuffmanFilesReadBackIdentically)
{
    const std::vector<u8> aucPlain = PlainContent(30000);
    const std::string asPaths[3] = {Write("plain.klt", aucPlain), Write("zlib.klt", ZlibFile(aucPlain)),
                                    Write("huffman.klt", HuffmanFile(aucPlain))};
    // Same order as asPaths, as both are indexed by u.
    const s32 aiKinds[3] = {KELTO_FILE_UNCOMPRESSED, KELTO_FILE_ZLIB, KELTO_FILE_HUFFMAN};
    for (u32 u = 0; u < 3; ++u)
    {
        // The sizes cover single bytes, pieces that never line up with words, exactly 16 KiB, the
        // amount inflated at a time, and pieces that span more than one such block.
        for (u32 uPiece : {1u, 3u, 4096u, 16384u, 20000u, 200000u})
        {
            if (uPiece < 16 && u == 0)
                continue;  // plain byte-at-a-time adds nothing but time
            // A new object per read ties a stray report to one file and one piece size.
            ChunkTestReports xReports;
            bool bHeaderOk = false;
            EXPECT_EQ(ReadThroughMagic(asPaths[u], uPiece, &bHeaderOk), aucPlain) << asPaths[u] << " " << uPiece;
            EXPECT_TRUE(bHeaderOk);
            EXPECT_EQ(xReports.Stop(), "");
        }
        const s32 iHandle = Kelto_FileAccess::Open(asPaths[u].c_str(), false);
        ASSERT_TRUE(Kelto_FileAccess::CheckFileHeader(iHandle, false));
        EXPECT_EQ(Kelto_FileAccess::GetCompressionType(iHandle), aiKinds[u]);
        // The counter covers zlib and Huffman files but not plain ones, and must fall back to 0 on
        // Close.
        EXPECT_EQ(Kelto_FileAccess::GetNumCompressedFilesOpen(), u == 0 ? 0u : 1u);
        EXPECT_EQ(Kelto_FileAccess::GetFileSize(iHandle), aucPlain.size());
        // Skip and Seek land on the same logical bytes whatever the wrapping.
        EXPECT_TRUE(Kelto_FileAccess::Skip(iHandle, 3000, false));
        u32 uValue = 0;
        ASSERT_TRUE(Kelto_FileAccess::ReadData(iHandle, &uValue, 4, false));
        u32 uExpected;
        // The check left the position at 8, so skipping 3000 bytes lands on offset 3008 of the
        // plain content.
        std::memcpy(&uExpected, aucPlain.data() + 3008, 4);
        EXPECT_EQ(uValue, uExpected);
        // This goes backwards, from 3012 to 100, which a compressed stream cannot do simply by
        // reading on.
        EXPECT_TRUE(Kelto_FileAccess::Seek(iHandle, 100, false));
        EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), 100u);
        ASSERT_TRUE(Kelto_FileAccess::ReadData(iHandle, &uValue, 4, false));
        std::memcpy(&uExpected, aucPlain.data() + 100, 4);
        EXPECT_EQ(uValue, uExpected);
        Kelto_FileAccess::Close(iHandle, false);
        EXPECT_EQ(Kelto_FileAccess::GetNumCompressedFilesOpen(), 0u);
    }
}

// A chunk stream takes small reads of a zlib file from the bytes already
// inflated, past the file layer: reads of the handle itself, peeks, skips and
// seeks in between must still see the file's bytes in order, with the position
// counting every byte, whatever the wrapping; a closed handle yields nothing.
TEST_F(FileAccess, ChunkStreamReadsInterleaveWithReadsOfTheHandle)
{
    const std::vector<u8> aucPlain = PlainContent(40000);
    const std::string asPaths[3] = {Write("plain.klt", aucPlain), Write("zlib.klt", ZlibFile(aucPlain)),
                                    Write("huffman.klt", HuffmanFile(aucPlain))};
    for (const std::string& sPath : asPaths)
    {
        SCOPED_TRACE(sPath);
        ChunkTestReports xReports;
        const s32 iHandle = Kelto_FileAccess::Open(sPath.c_str(), false);
        ASSERT_TRUE(Kelto_FileAccess::CheckFileHeader(iHandle, false));
        Kelto_Chunk_File_Stream xStream(iHandle);
        // The expected logical position, kept by hand next to the layer's own. It starts behind
        // the magic.
        u32 uOffset = 8;
        u8 aucRead[20000];
        // Checks the bytes just read and then the position, and moves uOffset on. An ASSERT that
        // fails in here leaves the lambda only, so the surrounding loop carries on.
        auto Expect = [&](u32 uBytes, const char* szHow) {
            ASSERT_EQ(std::memcmp(aucRead, aucPlain.data() + uOffset, uBytes), 0) << szHow << " at " << uOffset;
            uOffset += uBytes;
            ASSERT_EQ(Kelto_FileAccess::GetPosition(iHandle), uOffset) << szHow;
        };
        // Reads that end inside, at and past the 16 KiB of inflated output.
        const u32 auStreamReads[] = {4, 1, 7, 4, 4000, 3, 4, 16384, 4, 2, 19000};
        // One round takes 39413 bytes through the stream, 55 through the handle, then 6 and 1001
        // more, 40475 in all. Three rounds end at 8 + 121425 = 121433, well inside the 160000
        // bytes of bulk words, so no read meets the end of the file.
        for (u32 uRound = 0; uRound < 3; ++uRound)
        {
            for (u32 uBytes : auStreamReads)
            {
                ASSERT_EQ(xStream.Read(uBytes, aucRead), uBytes);
                Expect(uBytes, "stream read");
                // Five bytes taken behind the stream's back put its next read at an odd place: 8,
                // 12, 17, 18, 23 and so on. If the stream kept a position of its own, the next
                // comparison would fail.
                ASSERT_TRUE(Kelto_FileAccess::ReadData(iHandle, aucRead, 5, false));
                Expect(5, "handle read");
            }
            // A peek must not move the position, so the read of 6 that follows has to return the
            // same 4 bytes again and 2 more.
            u32 uPeeked = xStream.PeekInt();
            ASSERT_EQ(std::memcmp(&uPeeked, aucPlain.data() + uOffset, 4), 0);
            ASSERT_EQ(xStream.Read(6, aucRead), 6u);
            Expect(6, "read after a peek");
            ASSERT_EQ(xStream.Skip(1001), 1001u);
            // Skipped bytes are not compared, so the offset is moved by hand. The next Expect
            // shows whether the skip went the right distance.
            uOffset += 1001;
        }
        // The seek is made on the handle, not the stream, so inflated bytes from the old position
        // must not be served any more.
        ASSERT_TRUE(Kelto_FileAccess::Seek(iHandle, 40, false));
        uOffset = 40;
        ASSERT_EQ(xStream.Read(4, aucRead), 4u);
        Expect(4, "read after a seek");
        EXPECT_EQ(xReports.Stop(), "");
        Kelto_FileAccess::Close(iHandle, false);
        // The closed handle: the read fails, through the file layer's report.
        std::memset(aucRead, 0x55, 4);
        EXPECT_EQ(xStream.Read(4, aucRead), 0u);
        EXPECT_EQ(aucRead[0], 0u);
        EXPECT_TRUE(xReports.Has("Invalid file handle."));
    }
}

TEST_F(FileAccess, MagicsAreComparedWithoutCase)
{
    const std::vector<u8> aucPlain = PlainContent(100);
    std::vector<u8> aucUpper = ZlibFile(aucPlain);
    std::memcpy(aucUpper.data(), "KELTOZLB", 8);
    EXPECT_EQ(ReadThroughMagic(Write("upper.klt", aucUpper), 4096), aucPlain);
    std::vector<u8> aucLower = aucPlain;
    std::memcpy(aucLower.data(), "kelto   ", 8);
    bool bHeaderOk = false;
    // The content is not compared here, because ReadThroughMagic puts the usual spelling in front
    // while this file holds lower case. Only the verdict on the header matters.
    ReadThroughMagic(Write("lower.klt", aucLower), 4096, &bHeaderOk);
    EXPECT_TRUE(bHeaderOk);
}

TEST_F(FileAccess, WrongOrDamagedFilesAreRefused)
{
    const std::vector<u8> aucPlain = PlainContent(20000);
    std::vector<u8> aucUnknown = aucPlain;
    // The first five letters are right but the rest names no known wrapping, which gives a
    // different report from a file that shares nothing with the magic.
    std::memcpy(aucUnknown.data(), "Kelto\0\0\0", 8);
    std::vector<u8> aucForeign = aucPlain;
    std::memcpy(aucForeign.data(), "Garbage!", 8);
    // Used inside a zlib wrapper: the outer magic is right, and the mistake shows only once the
    // first bytes are inflated.
    std::vector<u8> aucInnerWrong = aucPlain;
    std::memcpy(aucInnerWrong.data(), "NotKelto", 8);
    const std::vector<u8> aucZlib = ZlibFile(aucPlain);
    // Half of the stream still inflates far enough to deliver the magic, so the header passes and
    // the failure comes in a later read. The corruption at three quarters works the same way.
    std::vector<u8> aucZlibCut(aucZlib.begin(), aucZlib.begin() + aucZlib.size() / 2);
    std::vector<u8> aucZlibCorrupt = aucZlib;
    for (size_t u = aucZlib.size() * 3 / 4; u < aucZlib.size() * 3 / 4 + 60; ++u)
        aucZlibCorrupt[u] ^= 0xA5;
    const std::vector<u8> aucHuffman = HuffmanFile(aucPlain);
    std::vector<u8> aucHuffmanCut(aucHuffman.begin(), aucHuffman.begin() + aucHuffman.size() / 2);
    std::vector<u8> aucHuffmanNoPackage(aucHuffman.begin(), aucHuffman.begin() + 100);
    std::vector<u8> aucHuffmanCounts = aucHuffman;
    std::memset(aucHuffmanCounts.data() + 16, 0, 44);  // no codes at all

    struct Case
    {
        const char* szName;
        std::vector<u8> aucData;
        bool bHeaderOk;  // whether the magic check passes before the damage shows
        const char* szReport;
    } axCases[] = {
        {"short.klt", std::vector<u8>(aucPlain.begin(), aucPlain.begin() + 5), false, "Platform_ReadData() failed on file"},
        {"unknown.klt", aucUnknown, false, "Unknown Compression Type in kelto file '"},
        {"foreign.klt", aucForeign, false, "isn't an Kelto file."},
        {"innerwrong.klt", ZlibFile(aucInnerWrong), false, "Incorrect file header ID in compressed data in '"},
        {"window15.klt", ZlibFile(aucPlain, 15), false, "Error decompressing"},
        {"zlibcut.klt", aucZlibCut, true, "Error reading file for decompression\nFile : "},
        {"zlibcorrupt.klt", aucZlibCorrupt, true, "Error decompressing"},
        {"huffmancut.klt", aucHuffmanCut, true, "decompressor ReadData() failed"},
        {"huffmannopackage.klt", aucHuffmanNoPackage, false, "Incorrect file header ID in compressed data in '"},
        {"huffmancounts.klt", aucHuffmanCounts, false, "Incorrect file header ID in compressed data in '"},
    };
    for (const Case& xCase : axCases)
    {
        ChunkTestReports xReports;
        // Starts as the opposite of the expected value, so the case fails if the helper never
        // writes it.
        bool bHeaderOk = !xCase.bHeaderOk;
        const std::vector<u8> aucRead = ReadThroughMagic(Write(xCase.szName, xCase.aucData), 5000, &bHeaderOk);
        EXPECT_EQ(bHeaderOk, xCase.bHeaderOk) << xCase.szName;
        EXPECT_LT(aucRead.size(), aucPlain.size()) << xCase.szName;
        EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName << ":\n" << xReports.Stop();
    }
    // With the failure handled by the caller, a wrong magic is refused without a report.
    const s32 iHandle = Kelto_FileAccess::Open((m_sDirectory + "/foreign.klt").c_str(), true);
    ChunkTestReports xReports;
    EXPECT_FALSE(Kelto_FileAccess::CheckFileHeader(iHandle, true));
    EXPECT_FALSE(xReports.Has("isn't an Kelto file."));
    Kelto_FileAccess::Close(iHandle, true);
}

TEST_F(FileAccess, HandlesAreHandedOutAndTakenBackOnce)
{
    const std::string sPath = Write("a.klt", PlainContent(10));
    s32 aiHandles[12];
    for (s32 i = 0; i < 12; ++i)
    {
        // Twelve is the full number of slots, and a fresh layer hands them out in rising order.
        aiHandles[i] = Kelto_FileAccess::Open(sPath.c_str(), false);
        EXPECT_EQ(aiHandles[i], i);
    }
    {
        ChunkTestReports xReports;
        EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), false), KELTO_INVALID_HANDLE);
        EXPECT_TRUE(xReports.Has("Too many files open"));
        EXPECT_TRUE(xReports.Has("(too many files open)."));
    }
    {
        ChunkTestReports xReports;
        // Two reports that differ in their first letter: the capitalised one is held back when the
        // caller handles the failure, the one in brackets is raised either way.
        EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), true), KELTO_INVALID_HANDLE);
        EXPECT_FALSE(xReports.Has("Too many files open"));
        EXPECT_TRUE(xReports.Has("(too many files open)."));
    }
    Kelto_FileAccess::Close(5, false);
    Kelto_FileAccess::Close(2, false);
    // Free handles come back in the reverse order of closing: 5 was closed first and 2 last, so 2
    // is given out before 5.
    EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), false), 2);
    EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), false), 5);

    // A second close of one handle changes nothing: later opens get distinct handles.
    Kelto_FileAccess::Close(7, false);
    {
        ChunkTestReports xReports;
        Kelto_FileAccess::Close(7, false);
        EXPECT_TRUE(xReports.Has("Invalid file handle."));
    }
    // Had the second close put 7 on the free list again, the next two opens would both return 7
    // and share a slot. Instead the first gets 7 and the second finds the table full.
    EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), false), 7);
    EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), false), KELTO_INVALID_HANDLE);
    for (s32 i = 0; i < 12; ++i)
        Kelto_FileAccess::Close(i, false);
    // A failed open gives its handle back; the handle closed last comes out first.
    EXPECT_EQ(Kelto_FileAccess::Open("/nonexistent/missing.klt", false), KELTO_INVALID_HANDLE);
    // The loop closed 11 last, so the failed open took it. Getting 11 again shows that it was
    // returned.
    EXPECT_EQ(Kelto_FileAccess::Open(sPath.c_str(), false), 11);
}

TEST_F(FileAccess, BadHandlesFailEverywhere)
{
    const std::string sPath = Write("a.klt", PlainContent(10));
    const s32 iOpen = Kelto_FileAccess::Open(sPath.c_str(), false);
    Kelto_FileAccess::Close(iOpen, false);
    u8 aucBuffer[16];
    // A negative number, the first number past the last slot, two far outside, and a handle that
    // was valid until it was closed.
    for (s32 iHandle : {-7, 12, 100, 0x7FFFFFFF, iOpen})
    {
        ChunkTestReports xReports;
        EXPECT_FALSE(Kelto_FileAccess::ReadData(iHandle, aucBuffer, 4, false)) << iHandle;
        EXPECT_FALSE(Kelto_FileAccess::Skip(iHandle, 4, false));
        EXPECT_FALSE(Kelto_FileAccess::Seek(iHandle, 0, false));
        EXPECT_EQ(Kelto_FileAccess::GetFileSize(iHandle), 0u);
        EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), 0u);
        // These calls give no result to check, so what counts is that they leave no trace. The
        // count of compressed files at the end shows that SetZlibCompressed did not raise it for a
        // bad handle.
        Kelto_FileAccess::SetPosition(iHandle, 5);
        EXPECT_EQ(Kelto_FileAccess::GetCompressionType(iHandle), 0);
        EXPECT_FALSE(Kelto_FileAccess::CheckFileHeader(iHandle, false));
        Kelto_FileAccess::SetZlibCompressed(iHandle);
        Kelto_FileAccess::Close(iHandle, false);
        EXPECT_TRUE(xReports.Has("Invalid file handle."));
    }
    ChunkTestReports xReports;
    Kelto_FileAccess::Close(KELTO_INVALID_HANDLE, false);
    EXPECT_TRUE(xReports.Has("Calling Kelto_FileAccess::Close() with an invalid handle"));
    EXPECT_EQ(Kelto_FileAccess::GetNumCompressedFilesOpen(), 0u);
}

TEST_F(FileAccess, ReadDataSkipAndSeekLimits)
{
    const std::vector<u8> aucPlain = PlainContent(10);
    const std::string sPath = Write("a.klt", aucPlain);
    const s32 iHandle = Kelto_FileAccess::Open(sPath.c_str(), false);
    u8 aucBuffer[256];
    {
        ChunkTestReports xReports;
        EXPECT_FALSE(Kelto_FileAccess::ReadData(iHandle, aucBuffer, 0, false));
        EXPECT_FALSE(Kelto_FileAccess::ReadData(iHandle, aucBuffer, -4, false));
        EXPECT_TRUE(xReports.Has("Invalid number of bytes requested."));
        EXPECT_FALSE(Kelto_FileAccess::Skip(iHandle, -1, false));
        EXPECT_TRUE(xReports.Has("Invalid number of bytes specified."));
    }
    // A seek must land on an existing byte: the size itself is refused, size - 1 is the last
    // offset allowed.
    EXPECT_FALSE(Kelto_FileAccess::Seek(iHandle, (u32)aucPlain.size(), false));
    EXPECT_TRUE(Kelto_FileAccess::Seek(iHandle, (u32)aucPlain.size() - 1, false));
    {
        ChunkTestReports xReports;
        // One byte is left and two are asked for, so the read fails as a whole.
        EXPECT_FALSE(Kelto_FileAccess::ReadData(iHandle, aucBuffer, 2, false));
        EXPECT_TRUE(xReports.Has("WARNING: Reading beyond end of file"));
        EXPECT_TRUE(xReports.Has("Platform_ReadData() failed on file"));
        // Added to a position above zero this passes the signed 32-bit range, so a wrapped sum
        // could look like a valid offset. It must be refused as past the end.
        EXPECT_FALSE(Kelto_FileAccess::Skip(iHandle, 0x7FFFFFFF, false));
        EXPECT_TRUE(xReports.Has("Can't skip past end of file"));
    }
    Kelto_FileAccess::Close(iHandle, false);
}

TEST_F(FileAccess, ReadStringAndReadLine)
{
    // Strings are read in words of 4 bytes. The first word gives nullptr and not an empty string,
    // yet still uses up its 4 bytes; the second holds "abc" with its terminator; then come 600
    // letters, longer than a string may be.
    std::vector<u8> aucData = {0x00, 0xFF, 0xFF, 0x00, 'a', 'b', 'c', 0};
    aucData.insert(aucData.end(), 600, 'x');
    aucData.insert(aucData.end(), 4, 0);
    const s32 iHandle = Kelto_FileAccess::Open(Write("s.klt", aucData).c_str(), false);
    u32 uLength = 99, uWords = 99;
    EXPECT_EQ(Kelto_FileAccess::ReadString(iHandle, &uLength, &uWords), nullptr);
    EXPECT_EQ(uLength, 0u);
    EXPECT_EQ(uWords, 1u);
    EXPECT_STREQ(Kelto_FileAccess::ReadString(iHandle, &uLength, &uWords), "abc");
    EXPECT_EQ(uWords, 1u);
    const char* szLong = Kelto_FileAccess::ReadString(iHandle, &uLength, &uWords);
    ASSERT_NE(szLong, nullptr);
    // The string is cut at 512 bytes including the terminator, so 511 letters survive. The
    // position has moved 128 words, from 8 to 520, and the remaining letters stay unread in the
    // file.
    EXPECT_EQ(std::strlen(szLong), 511u);
    EXPECT_EQ(uLength, 512u);
    EXPECT_EQ(uWords, 129u);
    EXPECT_EQ(Kelto_FileAccess::GetPosition(iHandle), 8u + 512u);
    // Compares pointers, not text: the last string is the very buffer ReadString returned, held by
    // the file layer and not by the caller.
    EXPECT_EQ(Kelto_FileAccess::GetLastString(&uLength, &uWords), szLong);
    EXPECT_EQ(uWords, 128u);
    Kelto_FileAccess::Close(iHandle, false);

    std::vector<u8> aucText = {'a', 'b', '\r', '\n', 'c', 'd'};
    aucText.push_back('\n');
    aucText.insert(aucText.end(), 200, 'y');
    const s32 iText = Kelto_FileAccess::Open(Write("t.txt", aucText).c_str(), false);
    char acLine[128];
    // The count leaves out the line ending, and both "\r\n" and a bare "\n" are dropped from the
    // text.
    EXPECT_EQ(Kelto_FileAccess::ReadLine(iText, acLine, 128), 2u);
    EXPECT_STREQ(acLine, "ab");
    EXPECT_EQ(Kelto_FileAccess::ReadLine(iText, acLine, 128), 2u);
    EXPECT_STREQ(acLine, "cd");
    // A line longer than the buffer comes in parts: 127 letters plus the terminator fill 128
    // bytes, the next call gives the other 200 - 127 = 73, and at the end of the file the result
    // is 0.
    EXPECT_EQ(Kelto_FileAccess::ReadLine(iText, acLine, 128), 127u);
    EXPECT_EQ(Kelto_FileAccess::ReadLine(iText, acLine, 128), 73u);
    EXPECT_EQ(Kelto_FileAccess::ReadLine(iText, acLine, 128), 0u);
    ChunkTestReports xReports;
    EXPECT_EQ(Kelto_FileAccess::ReadLine(iText, acLine, 0), 0u);
    EXPECT_TRUE(xReports.Has("uBfrSize"));
    Kelto_FileAccess::Close(iText, false);
}

TEST_F(FileAccess, PathsResolveSeparatorsAndLetterCase)
{
    ASSERT_EQ(mkdir((m_sDirectory + "/Envs").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((m_sDirectory + "/Envs/Level01").c_str(), 0755), 0);
    const std::vector<u8> aucPlain = PlainContent(10);
    Write("Envs/Level01/Level.KLT", aucPlain);
    // Differs from the real path in separators and in the case of both directories and the file
    // name, so each component has to be matched without case.
    std::string sWindows = m_sDirectory + "\\envs\\LEVEL01\\level.klt";
    bool bHeaderOk = false;
    EXPECT_EQ(ReadThroughMagic(sWindows, 4096, &bHeaderOk), aucPlain);
    EXPECT_TRUE(bHeaderOk);
    EXPECT_EQ(Kelto_FileAccess::Open((m_sDirectory + "/envs/missing/level.klt").c_str(), true), KELTO_INVALID_HANDLE);
    // On Linux a directory can be opened for reading, so an open that succeeds does not yet prove
    // that there is a file.
    EXPECT_EQ(Kelto_FileAccess::Open(m_sDirectory.c_str(), true), KELTO_INVALID_HANDLE);  // a directory
}

TEST_F(FileAccess, OpenFromMemoryIsRefusedAndCloseAfterShutdownOnlyReports)
{
    const u8 aucData[16] = {};
    {
        ChunkTestReports xReports;
        EXPECT_EQ(Kelto_FileAccess::OpenFromMemory(aucData, sizeof(aucData), false), KELTO_INVALID_HANDLE);
        EXPECT_TRUE(xReports.Has("platform can't open from memory"));
    }
    const s32 iHandle = Kelto_FileAccess::Open(Write("a.klt", PlainContent(4)).c_str(), false);
    EXPECT_EQ(iHandle, 0);  // the refused memory open gave its handle back
    Kelto_FileAccess::Close(iHandle, false);
    Kelto_FileAccess::Shutdown();
    {
        ChunkTestReports xReports;
        Kelto_FileAccess::Close(0, false);
        EXPECT_TRUE(xReports.Has("Trying to close a file after Kelto_FileAccess has been shut down."));
    }
    // TearDown closes handles and shuts the layer down once more, so it has to be running again.
    Kelto_FileAccess::Initialise();
}

TEST_F(FileAccess, DefaultFileToLoad)
{
    Kelto_FileAccess::SetDefaultFileToLoad("");
    EXPECT_FALSE(Kelto_FileAccess::HasDefaultFileToLoad());
    Kelto_FileAccess::SetDefaultFileToLoad("envs\\level01.klt");
    EXPECT_TRUE(Kelto_FileAccess::HasDefaultFileToLoad());
    Kelto_FileAccess::LockDefaultFileToLoad();
    ChunkTestReports xReports;
    Kelto_FileAccess::SetDefaultFileToLoad("other.klt");
    // Locking does not block the change: the new name is stored, and the report is the only sign
    // of it.
    EXPECT_STREQ(Kelto_FileAccess::GetDefaultFileToLoad(), "other.klt");
    EXPECT_TRUE(xReports.Has("Attempting to change DefaultFileToLoad this should not be done at runtime."));
}

TEST_F(FileAccess, TheLevelSwitchOfTheCommandLineIsReadAtStartUpUntilTheLauncherTakesIt)
{
    const struct
    {
        const char* szCommandLine;
        const char* szLevel;
    } axCases[] = {
        {"-logdir=x -level=Tests\\JustAPlane.pc -port=4000", "Tests\\JustAPlane.pc"},
        {"/LEVEL=\"SP/M1 A.pc\"", "SP/M1 A.pc"},
        {"-level=", ""},
        {"-levels=SP/M1_A.pc", ""},
        {"", ""},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szCommandLine);
        // The order matters. The old level is cleared first, and the command line must be ready
        // before Initialise, which is where the switch is read. It is shut down before the checks
        // to show that the level stays available without it.
        Kelto_FileAccess::ResetCommandLineLevel();
        Kelto_FileAccess::Shutdown();
        ASSERT_TRUE(Kelto_CommandLine::Initialise(c.szCommandLine, nullptr));
        Kelto_FileAccess::Initialise();
        Kelto_CommandLine::Shutdown();
        EXPECT_STREQ(c.szLevel, Kelto_FileAccess::GetCommandLineLevel());
        EXPECT_EQ(c.szLevel[0] != 0, Kelto_FileAccess::HasCommandLineLevel());
    }

    // Taken by the launcher: the engine's next start-up in this process neither offers it again
    // nor reports a refused change.
    Kelto_FileAccess::ResetCommandLineLevel();
    Kelto_FileAccess::Shutdown();
    ASSERT_TRUE(Kelto_CommandLine::Initialise("-level=SP/M1_A.pc", nullptr));
    Kelto_FileAccess::Initialise();
    Kelto_FileAccess::LockCommandLineLevel();
    Kelto_FileAccess::Shutdown();
    {
        ChunkTestReports xReports;
        // The command line still holds the switch at this point, so this start-up really meets it
        // a second time. Had it been shut down earlier, the silence would prove nothing.
        Kelto_FileAccess::Initialise();
        EXPECT_FALSE(xReports.Has("The command-line level was already taken"));
    }
    Kelto_CommandLine::Shutdown();
    EXPECT_STREQ("SP/M1_A.pc", Kelto_FileAccess::GetCommandLineLevel());
    // Clears the level so that tests running later in this process do not find it.
    Kelto_FileAccess::ResetCommandLineLevel();
}
