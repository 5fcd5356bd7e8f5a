/*
 * Loads small chunk files built in memory and checks what the chunk loader does with them: which
 * readers run, in what order, with which bytes, and what result and reports come back. The fixture
 * replaces a set of readers with stubs that append what they receive to file-level vectors, and
 * the tests compare those vectors once the load has returned. Because that record is shared
 * between tests, SetUp empties the call and file-callback lists, while the nested path and the
 * load ID lists are set by the tests that use them. TearDown puts the earlier readers back, which
 * the last test depends on, since it runs without the fixture and looks at the readers that
 * registered themselves.
 */
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_file_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_huffman.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// One entry per stub call, held as copies so that it can be compared after the load has finished.
// NestingReader also adds an entry coded "nest" with empty header and data, purely as a marker of
// order and depth.
struct ReaderCall
{
    std::string sCode;
    std::vector<u8> aucHeader; // the whole declared header the reader received
    std::vector<u8> aucData;   // what it read of the chunk's data
    s32 iLoadDepth;
};

// SetUp clears the next three lists but not g_sNestedPath, so a test whose file holds an RSFL
// chunk must set the path before it loads.
std::vector<ReaderCall> g_axCalls;
std::vector<std::string> g_asBegun;
std::vector<bool> g_abEnded;
std::string g_sNestedPath;

std::string CodeOf(const u32* puHeader)
{
    // The length is given explicitly because the four code bytes have no terminator after them.
    return std::string(reinterpret_cast<const char*>(puHeader), 4);
}

std::vector<u8> HeaderBytes(const u32* puHeader, u32 uSize)
{
    const u8* puc = reinterpret_cast<const u8*>(puHeader);
    return std::vector<u8>(puc, puc + uSize);
}

// Reads iExtra bytes more (or fewer) than its chunk holds and answers bResult.
template <u32 HEADER, int EXTRA, bool RESULT> bool StreamReader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // puHeader[1] counts the header as well as the data. With HEADER 20 and 12 data bytes it is
    // 32, so EXTRA 2 asks for 14 bytes and EXTRA -4 for 8. The casts to signed come before the
    // subtraction so that a negative EXTRA on a small chunk gives a negative count, which the next
    // line turns into an empty buffer instead of a huge one.
    const s32 iData = (s32)puHeader[1] - (s32)HEADER + EXTRA;
    std::vector<u8> auc(iData > 0 ? (size_t)iData : 0);
    // A chunk without data skips the read but is still recorded, so tests can see that its reader
    // was called.
    if (!auc.empty())
        xStream.Read((u32)auc.size(), auc.data());
    g_axCalls.push_back({CodeOf(puHeader), HeaderBytes(puHeader, HEADER), auc, Kelto_Chunk_GetLoadDepth()});
    return RESULT;
}

// The file-handle counterpart of StreamReader. It reads exactly the chunk's data, and the
// subtraction is unsigned, so the declared size must be at least HEADER.
template <u32 HEADER> bool HandleReader(u32* puHeader, s32 iFileHandle)
{
    const u32 uData = puHeader[1] - HEADER;
    std::vector<u8> auc(uData);
    if (uData)
        Kelto_FileAccess::ReadData(iFileHandle, auc.data(), (s32)uData, false);
    g_axCalls.push_back({CodeOf(puHeader), HeaderBytes(puHeader, HEADER), auc, Kelto_Chunk_GetLoadDepth()});
    return true;
}

// Loads another file from inside its chunk, then reads its own data.
bool NestingReader(u32* puHeader, s32 iFileHandle)
{
    // Recorded before the nested load, so the marker lands ahead of the inner file's calls, while
    // this chunk's own entry follows them. The expected order is therefore "nest", the inner
    // chunks, then "RSFL".
    g_axCalls.push_back({"nest", {}, {}, Kelto_Chunk_GetLoadDepth()});
    EXPECT_TRUE(Kelto_Chunk_LoadFile(g_sNestedPath.c_str()));
    // Reading the data after the nested load shows that the outer file's handle still stands at
    // this chunk's data when the inner load is done.
    return HandleReader<20>(puHeader, iFileHandle);
}

// The load each chunk was read in, and the loads that ended, in order.
std::vector<u32> g_auLoadIDs;
std::vector<u32> g_auEndedLoads;
// RecordLoadEnd stays registered after the test that adds it, as TearDown does not remove it. This
// flag keeps it from collecting IDs outside the two loads that test cares about.
bool g_bRecordLoadEnds = false;

bool LoadIDReader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // The ID is taken while the chunk is being read; once no load is running, the current ID is 0.
    g_auLoadIDs.push_back(Kelto_Chunk_GetCurrentLoadID());
    return StreamReader<16, 0, true>(puHeader, xStream);
}

void RecordLoadEnd(u32 uLoadID)
{
    if (g_bRecordLoadEnds)
        g_auEndedLoads.push_back(uLoadID);
}

bool AbortingReader(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // The request is made before the chunk's own data is read, so the test also covers a reader
    // that finishes its work after asking for the abort.
    Kelto_Chunk_RequestAbort();
    return StreamReader<20, 0, true>(puHeader, xStream);
}

bool ProjectHandler(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // Returning false tells the loader that the code is not the game's, and it is then treated as
    // unknown. The check comes before the stream is touched, so a refused chunk has lost none of
    // its bytes here.
    if (CodeOf(puHeader) != "navn")
        return false;
    // The handler has to fetch the header itself, 16 bytes here, before the data. StreamReader<16>
    // then subtracts the same 16 from the declared size, so the two numbers must stay equal.
    xStream.GetNewChunkHeader(puHeader, 16);
    return StreamReader<16, 0, true>(puHeader, xStream);
}

void FileBegin(const char* szName)
{
    g_asBegun.push_back(szName);
}

void FileEnd(bool bSucceeded)
{
    g_abEnded.push_back(bSucceeded);
}

u32 Code(const char* sz)
{
    // Needs at least four characters, as four are read without a length check.
    return KELTO_CHUNK_ID(sz[0], sz[1], sz[2], sz[3]);
}

std::string ReadText(const std::string& sPath)
{
    std::ifstream xFile(sPath, std::ios::binary);
    std::stringstream xText;
    // If the file cannot be opened nothing is inserted and the result is an empty string, so a
    // caller's search in it simply finds nothing.
    xText << xFile.rdbuf();
    return xText.str();
}

class ChunkLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        g_axCalls.clear();
        g_asBegun.clear();
        g_abEnded.clear();
        // The template's header size must match the one the loader uses for that code, since the
        // stub works out its data length from it. The chunks built in the tests follow suit: 4
        // extra header bytes make 20, and 48 make 64.
        Install("BLUE", &StreamReader<16, 0, true>);
        Install("FXET", &StreamReader<20, 2, true>);   // overruns its chunk by 2 bytes
        Install("FXPT", &StreamReader<20, -4, true>);  // leaves 4 bytes unread
        Install("FXST", &StreamReader<20, -4, false>); // fails after part of its data
        Install("FXTT", &AbortingReader);
        Install("STPS", &HandleReader<64>);
        Install("RSFL", &NestingReader);
        Kelto_Chunk_SetProjectChunkHandler(&ProjectHandler);
        Kelto_Chunk_SetFileCallbacks(&FileBegin, &FileEnd);
    }
    // Replays the saved pairs in the order they were stored. That restores the right reader
    // because SetUp installs each code once; a second Install of the same code would save the stub
    // as the old reader and leave it in place here.
    void TearDown() override
    {
        for (const auto& xOld : m_axOldStream)
            Kelto_Chunk_SetStreamReader(xOld.first, xOld.second);
        for (const auto& xOld : m_axOldHandle)
            Kelto_Chunk_SetHandleReader(xOld.first, xOld.second);
        Kelto_Chunk_SetProjectChunkHandler(nullptr);
        Kelto_Chunk_SetFileCallbacks(nullptr, nullptr);
        Kelto_FileAccess::Shutdown();
    }
    // The setter returns the reader it replaces, and that is what is stored for TearDown. The two
    // overloads are chosen by the reader's signature, which also picks the stream or file-handle
    // setter.
    void Install(const char* szCode, Kelto_Chunk_StreamReader pfn)
    {
        m_axOldStream.push_back({Code(szCode), Kelto_Chunk_SetStreamReader(Code(szCode), pfn)});
    }
    void Install(const char* szCode, Kelto_Chunk_HandleReader pfn)
    {
        m_axOldHandle.push_back({Code(szCode), Kelto_Chunk_SetHandleReader(Code(szCode), pfn)});
    }
    std::vector<std::string> CodesCalled() const
    {
        std::vector<std::string> as;
        for (const ReaderCall& x : g_axCalls)
            as.push_back(x.sCode);
        return as;
    }

    ScratchFolder m_xFolder;
    std::vector<std::pair<u32, Kelto_Chunk_StreamReader>> m_axOldStream;
    std::vector<std::pair<u32, Kelto_Chunk_HandleReader>> m_axOldHandle;
};

// Readers keep state between chunks by the load: a nested load has its own, and each load's end
// is announced while it is still current.
TEST_F(ChunkLoaderTest, EachFileProcessingHasALoadIDOfItsOwn)
{
    // Set directly rather than through Install, because SetUp has already saved the reader that
    // TearDown must bring back for this code.
    Kelto_Chunk_SetStreamReader(Code("BLUE"), &LoadIDReader);
    Kelto_Chunk_AddLoadEndCallback(&RecordLoadEnd);
    g_sNestedPath = m_xFolder.Write("inner.klt", ChunkFileBuilder().Chunk("BLUE", {}, {}).End().Bytes());
    const std::string sOuter = m_xFolder.Write(
        "outer.klt",
        ChunkFileBuilder().Chunk("BLUE", {}, {}).Chunk("RSFL", {9, 9, 9, 9}, {}).Chunk("BLUE", {}, {}).End().Bytes());
    g_auLoadIDs.clear();
    g_auEndedLoads.clear();
    g_bRecordLoadEnds = true;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sOuter.c_str()));
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sOuter.c_str()));
    g_bRecordLoadEnds = false;
    EXPECT_EQ(Kelto_Chunk_GetCurrentLoadID(), 0u);
    // Each load of the outer file gives three IDs: outer chunk, nested chunk, outer chunk. Entries
    // 0 to 2 come from the first load and 3 to 5 from the second.
    ASSERT_EQ(g_auLoadIDs.size(), 6u);
    EXPECT_NE(g_auLoadIDs[0], 0u);
    EXPECT_NE(g_auLoadIDs[1], g_auLoadIDs[0]);
    // The outer load gets its ID back once the nested one has ended.
    EXPECT_EQ(g_auLoadIDs[2], g_auLoadIDs[0]);
    // A later load of the same file is another load.
    EXPECT_NE(g_auLoadIDs[3], g_auLoadIDs[0]);
    // An inner load ends before the outer one that contains it, so each pair lists the nested ID
    // first: entries 1, 0, then 4, 3.
    EXPECT_EQ(g_auEndedLoads, (std::vector<u32>{g_auLoadIDs[1], g_auLoadIDs[0], g_auLoadIDs[4], g_auLoadIDs[3]}));
}

TEST_F(ChunkLoaderTest, EveryChunkReachesItsReaderWithExactlyItsBytes)
{
    g_sNestedPath =
        m_xFolder.Write("inner.klt", ChunkFileBuilder().Chunk("BLUE", {}, {0xEE, 0xEF, 0xF0, 0xF1}).End().Bytes());
    // 48 bytes on top of the 16 common to all chunk headers make the 64 that the STPS reader is
    // installed with.
    std::vector<u8> aucStartHeader = CountingBytes(48, 0x40);
    const std::string sOuter =
        m_xFolder.Write("outer.klt", ChunkFileBuilder()
                                         .Chunk("BLUE", {}, CountingBytes(12, 1), 7, 1)
                                         .Chunk("ABCD", {}, CountingBytes(8, 0x90)) // no reader anywhere
                                         .Chunk("ENGU", {}, CountingBytes(6, 0xA0)) // skipped without a message
                                         .Chunk("STPS", aucStartHeader, CountingBytes(5, 0x20))
                                         .Chunk("navn", {}, CountingBytes(3, 0x30)) // the game's code
                                         .Chunk("RSFL", {9, 9, 9, 9}, CountingBytes(4, 0x50))
                                         .Chunk("LTXT", {1, 2, 3, 4}, CountingBytes(4, 0x60)) // no reader installed yet
                                         .Chunk("BLUE", {}, {})
                                         .End()
                                         .Bytes());

    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sOuter.c_str()));

    EXPECT_EQ(CodesCalled(), (std::vector<std::string>{"BLUE", "STPS", "navn", "nest", "BLUE", "RSFL", "BLUE"}));
    ASSERT_EQ(g_axCalls.size(), 7u);
    EXPECT_EQ(g_axCalls[0].aucData, CountingBytes(12, 1));
    // The declared size is 28: 16 header bytes plus 12 of data. The 7 and 1 are the last two
    // arguments given to the builder for this chunk.
    const u32 auBlueHeader[4] = {Code("BLUE"), 28, 7, 1};
    EXPECT_EQ(g_axCalls[0].aucHeader, HeaderBytes(auBlueHeader, 16));
    // The first 16 bytes are the common header, so the comparison starts at the chunk's own part.
    EXPECT_EQ(std::vector<u8>(g_axCalls[1].aucHeader.begin() + 16, g_axCalls[1].aucHeader.end()), aucStartHeader);
    EXPECT_EQ(g_axCalls[1].aucData, CountingBytes(5, 0x20));
    EXPECT_EQ(g_axCalls[2].aucData, CountingBytes(3, 0x30));
    // The nested file is read at depth 1, inside the outer chunk's reader.
    EXPECT_EQ(g_axCalls[3].iLoadDepth, 0);
    EXPECT_EQ(g_axCalls[4].aucData, (std::vector<u8>{0xEE, 0xEF, 0xF0, 0xF1}));
    EXPECT_EQ(g_axCalls[4].iLoadDepth, 1);
    EXPECT_EQ(g_axCalls[5].aucData, CountingBytes(4, 0x50));
    EXPECT_TRUE(g_axCalls[6].aucData.empty());

    // Only the outermost file is announced.
    EXPECT_EQ(g_asBegun, std::vector<std::string>{sOuter});
    EXPECT_EQ(g_abEnded, std::vector<bool>{true});
    // The single report belongs to ABCD. ENGU and LTXT are also passed over, but without a
    // message.
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    EXPECT_EQ(xReports.Count("ERROR: Unknown chunk type 'ABCD'."), 1u);
    // Depth counts from 0 for an outermost file, so -1 means that no load is running.
    EXPECT_EQ(Kelto_Chunk_GetLoadDepth(), -1);
}

TEST_F(ChunkLoaderTest, ReaderOutcomesAndTheLoadResult)
{
    struct Case
    {
        const char* szName;
        const char* szCode;
        bool bLoadResult;
        std::vector<std::string> asCodes;
        const char* szReport; // null: no report at all
    };
    // In each case a BLUE chunk follows the one under test, so its presence in the expected codes
    // shows whether the walk went on. A reader that returns false or leaves data unread does not
    // stop it; an overrun or an abort does. An abort still counts as a successful load, whereas
    // the overrun does not.
    const Case axCases[] = {
        // Overran by 2: the rest of the file is lost and the load says so.
        {"overrun", "FXET", false, {"FXET"}, "went 2 bytes past end of chunk"},
        {"unread data", "FXPT", true, {"FXPT", "BLUE"}, "didn't read 4 bytes of chunk"},
        {"reader failed", "FXST", true, {"FXST", "BLUE"}, nullptr},
        {"abort from a reader", "FXTT", true, {"FXTT"}, nullptr},
    };
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        // SetUp runs once for the whole test, so the calls of the previous case have to be dropped
        // here.
        g_axCalls.clear();
        const std::string sPath =
            m_xFolder.Write("case.klt", ChunkFileBuilder()
                                            .Chunk(xCase.szCode, {0, 0, 0, 0}, CountingBytes(12, 1))
                                            .Chunk("BLUE", {}, {5})
                                            .End()
                                            .Bytes());
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_Chunk_LoadFile(sPath.c_str()), xCase.bLoadResult);
        EXPECT_EQ(CodesCalled(), xCase.asCodes);
        if (xCase.szReport)
        {
            EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
            EXPECT_TRUE(xReports.Has(xCase.szReport)) << xReports.Text();
        }
        else
        {
            EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        }
        // An abort request ends with the load it was made in and must not carry over into the next
        // one.
        EXPECT_FALSE(Kelto_Chunk_IsAbortRequested());
    }
}

TEST_F(ChunkLoaderTest, FilesWithoutChunksBadMagicAndCutShortData)
{
    const std::string sEmpty = m_xFolder.Write("empty.klt", ChunkFileBuilder().End().Bytes());
    const std::string sBad =
        m_xFolder.Write("bad.klt", ChunkFileBuilder("Kelpo   ").Chunk("BLUE", {}, {1}).End().Bytes());
    // The data ends inside the second chunk: no end marker.
    std::vector<u8> aucCut =
        ChunkFileBuilder().Chunk("BLUE", {}, {1, 2}).Chunk("BLUE", {}, CountingBytes(10, 0)).Bytes();
    // The second chunk has 10 data bytes, so its header stays whole and 4 bytes of data remain.
    aucCut.resize(aucCut.size() - 6);
    const std::string sCut = m_xFolder.Write("cut.klt", aucCut);
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Kelto_Chunk_LoadFile(sEmpty.c_str()));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Kelto_Chunk_LoadFile(sBad.c_str()));
        EXPECT_TRUE(xReports.Has("isn't an Kelto file")) << xReports.Text();
    }
    // Must stay ahead of the cut file's load, which does call readers. Up to here neither the
    // empty file nor the one with the wrong magic may have reached one.
    EXPECT_TRUE(g_axCalls.empty());
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Kelto_Chunk_LoadFile(sCut.c_str()));
        // The second reader is still called, gets what is there and the stream breaks after it.
        EXPECT_EQ(CodesCalled(), (std::vector<std::string>{"BLUE", "BLUE"}));
    }
    // One entry per load, in order: empty, bad magic, cut short. A file that opens but has the
    // wrong magic still gets its end callback, unlike a missing file.
    EXPECT_EQ(g_abEnded, (std::vector<bool>{true, false, false}));
}

TEST_F(ChunkLoaderTest, CompressedFileIsWalkedThroughItsDecompressor)
{
    // Holds one chunk for a stream reader and one for a file-handle reader, as both kinds must
    // receive unpacked bytes.
    const std::vector<u8> aucPlain = ChunkFileBuilder()
                                         .Chunk("BLUE", {}, CountingBytes(300, 0))
                                         .Chunk("STPS", CountingBytes(48, 0), {9})
                                         .End()
                                         .Bytes();
    u8* pucImage = nullptr;
    u32 uImageSize = 0;
    ASSERT_TRUE(Kelto_Huffman_CompressToMemory(aucPlain.data(), (u32)aucPlain.size(), &pucImage, &uImageSize, false));
    const std::string sPath = m_xFolder.Write("packed.klt", std::vector<u8>(pucImage, pucImage + uImageSize));
    // The compressor hands over the image it allocated. It can be released here because the vector
    // written to the file is a copy.
    Kelto_DeleteAlign(pucImage, __FILE__, __LINE__);

    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sPath.c_str()));
    EXPECT_EQ(CodesCalled(), (std::vector<std::string>{"BLUE", "STPS"}));
    ASSERT_EQ(g_axCalls.size(), 2u);
    EXPECT_EQ(g_axCalls[0].aucData, CountingBytes(300, 0));
    EXPECT_EQ(g_axCalls[1].aucData, std::vector<u8>{9});
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

TEST_F(ChunkLoaderTest, MissingFileIsLoggedToLoadsTxtEvenWhenHandledExternally)
{
    const std::string sMissing = m_xFolder.PathOf("missing.klt");
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(Kelto_Chunk_LoadFileEx(sMissing.c_str(), true));
    EXPECT_FALSE(Kelto_Chunk_LoadFileEx(nullptr, false));
    // Neither the missing file nor the null path raises a report; the failure shows in the return
    // value and, for the missing file, in the log.
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // The logs are closed before loads.txt is read back, so that buffered text is in the file by
    // then.
    Kelto_LogFile_CloseAll();
    const std::string sLog = ReadText(std::string(Kelto_LogFile_GetDirectory()) + "/loads.txt");
    EXPECT_NE(sLog.find("failed to load " + sMissing), std::string::npos) << sLog;
    // The end callback is not called for a file that could not be opened.
    EXPECT_TRUE(g_abEnded.empty());
    EXPECT_EQ(Kelto_Chunk_GetLoadDepth(), -1);
}

TEST_F(ChunkLoaderTest, GameCodeWithoutHandlerIsUnknownAndAbortOutsideALoadIsIgnored)
{
    Kelto_Chunk_SetProjectChunkHandler(nullptr);
    // No load is running, so the request must leave nothing behind. If it did, the load below
    // could stop before its BLUE chunk.
    Kelto_Chunk_RequestAbort();
    EXPECT_FALSE(Kelto_Chunk_IsAbortRequested());
    const std::string sPath = m_xFolder.Write(
        "game.klt", ChunkFileBuilder().Chunk("navn", {}, {1, 2, 3, 4}).Chunk("BLUE", {}, {6}).End().Bytes());
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Chunk_LoadFile(sPath.c_str()));
    EXPECT_EQ(CodesCalled(), std::vector<std::string>{"BLUE"});
    EXPECT_EQ(xReports.Count("ERROR: Unknown chunk type 'navn'."), 1u) << xReports.Text();
}

TEST_F(ChunkLoaderTest, ReaderTableRefusesCodesItDoesNotHaveOfThatKind)
{
    Kelto_Chunk_ReaderKind eKind;
    u32 uHeader = 0;
    ASSERT_TRUE(Kelto_Chunk_GetTableEntry(Code("STPS"), &eKind, &uHeader));
    EXPECT_EQ(eKind, KELTO_CHUNK_READER_HANDLE);
    EXPECT_EQ(uHeader, 64u);
    // The game's codes go through the project handler and have no table entry. Null is accepted
    // for both output pointers.
    EXPECT_FALSE(Kelto_Chunk_GetTableEntry(Code("navn"), nullptr, nullptr));

    Kelto_TestAssertCapture xReports;
    // A refused call returns null and changes nothing. STPS is in the table as a file-handle code,
    // BLUE as a stream code, and ABCD is not there at all.
    EXPECT_EQ(Kelto_Chunk_SetStreamReader(Code("STPS"), &StreamReader<16, 0, true>), nullptr);
    EXPECT_EQ(Kelto_Chunk_SetHandleReader(Code("BLUE"), &HandleReader<16>), nullptr);
    EXPECT_EQ(Kelto_Chunk_SetStreamReader(Code("ABCD"), &StreamReader<16, 0, true>), nullptr);
    EXPECT_TRUE(xReports.Has("'STPS' has no stream reader")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("'BLUE' has no file-handle reader")) << xReports.Text();
    // The installed readers stay.
    const Kelto_Chunk_StreamReader pfnBlue = &StreamReader<16, 0, true>;
    EXPECT_EQ(Kelto_Chunk_GetStreamReader(Code("BLUE")), pfnBlue);
}

TEST_F(ChunkLoaderTest, PathsInTheLoadingFilesFolderTakeItsSpelling)
{
    const std::string sPath = m_xFolder.Write("Level.klt", ChunkFileBuilder().End().Bytes());
    const s32 iHandle = Kelto_FileAccess::Open(sPath.c_str(), false);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    const std::string sFolder = sPath.substr(0, sPath.rfind('/') + 1);
    std::string sUpper;
    // Gives the folder a different case and backslashes while keeping its length. The cast to
    // unsigned char is needed because toupper is undefined for negative values other than EOF.
    for (char c : sFolder)
        sUpper += (c == '/') ? '\\' : (char)toupper((unsigned char)c);

    std::string sInside = sUpper + "Textures.klt";
    // The path is rewritten in place within the string's own buffer, which works because both
    // spellings of the folder are equally long. The file name after the folder keeps its spelling.
    Kelto_Chunk_MatchPathToLoadingFile(iHandle, sInside.data());
    EXPECT_EQ(sInside, sFolder + "Textures.klt");

    std::string sOutside = "other\\Textures.klt";
    Kelto_Chunk_MatchPathToLoadingFile(iHandle, sOutside.data());
    EXPECT_EQ(sOutside, "other\\Textures.klt");
    // Shorter than the loading file's folder, so it cannot lie inside it and must come back
    // unchanged.
    std::string sShort = "/t";
    Kelto_Chunk_MatchPathToLoadingFile(iHandle, sShort.data());
    EXPECT_EQ(sShort, "/t");
    Kelto_FileAccess::Close(iHandle, false);
}

TEST_F(ChunkLoaderTest, FileStreamDeliversPeekedBytesFirst)
{
    const std::string sPath = m_xFolder.Write("peek.bin", CountingBytes(10, 1));
    const s32 iHandle = Kelto_FileAccess::Open(sPath.c_str(), false);
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    {
        Kelto_Chunk_File_Stream xStream(iHandle);
        // The file starts 01 02 03 04, which read as a little-endian integer gives 0x04030201. The
        // second peek must return the same value, not the next four bytes.
        EXPECT_EQ(xStream.PeekInt(), 0x04030201u);
        EXPECT_EQ(xStream.PeekInt(), 0x04030201u);
        // Peeked bytes count towards the position at once, so it is 4 although nothing has been
        // read yet.
        EXPECT_EQ(xStream.GetPosition(), 4u);
        u8 auc[6] = {};
        // Four of these bytes come from the peek and two from the file, so the position moves from
        // 4 to 6 and not to 10.
        EXPECT_EQ(xStream.Read(6, auc), 6u);
        EXPECT_EQ(std::vector<u8>(auc, auc + 6), CountingBytes(6, 1));
        EXPECT_EQ(xStream.GetPosition(), 6u);
        EXPECT_EQ(xStream.GetByteCount(), 6u);

        // 4 peeked bytes, then a file read that fails: the peeked part only, the rest zero.
        EXPECT_EQ(xStream.PeekInt(), 0x0A090807u);
        u8 aucLong[12];
        // Filled with a non-zero value so that the zeros checked below must have been written by
        // Read.
        std::memset(aucLong, 0xCC, sizeof(aucLong));
        Kelto_TestAssertCapture xReports;
        // The peek took the last four of the file's 10 bytes, so the remaining 8 cannot be
        // supplied and the returned count is 4.
        EXPECT_EQ(xStream.Read(12, aucLong), 4u);
        EXPECT_EQ(std::vector<u8>(aucLong, aucLong + 4), CountingBytes(4, 7));
        EXPECT_EQ(std::vector<u8>(aucLong + 4, aucLong + 12), std::vector<u8>(8, 0));
        EXPECT_EQ(xStream.Write(4, aucLong), 0u);
        EXPECT_TRUE(xReports.Has("Should not try to write to file through this interface"));
        EXPECT_EQ(xStream.GetFileHandle(), iHandle);
    }
    Kelto_FileAccess::Close(iHandle, false);
}

} // namespace

// Readers register themselves during static initialisation; the link keeps
// every object file, so each is in place before the first file is walked.
TEST(ChunkReaderRegistration, SelfRegisteredReadersArePresent)
{
    const u32 auCodes[] = {KELTO_CHUNK_ID('B', 'L', 'U', 'E'), KELTO_CHUNK_ID('M', 'E', 'T', 'A')};
    for (u32 uCode : auCodes)
    {
        // Setting null is used to obtain the registered reader, which leaves the code without one
        // until the second call puts it back. The check between them is an EXPECT, so the reader
        // is restored even when it fails.
        Kelto_Chunk_StreamReader pfnReader = Kelto_Chunk_SetStreamReader(uCode, nullptr);
        EXPECT_NE(pfnReader, nullptr) << uCode;
        Kelto_Chunk_SetStreamReader(uCode, pfnReader);
    }
}
