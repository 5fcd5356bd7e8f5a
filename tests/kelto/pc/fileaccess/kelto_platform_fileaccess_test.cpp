/*
 * Checks the platform file layer on real files in a fresh temporary directory for each test. Files
 * are opened under small integer handles, either mapped in views or loaded by a background thread,
 * and then share the same calls for position, reading and closing. An asynchronous file has to be
 * polled until its load ends before it can be read. Many failures give only a false or zero result
 * plus a logged report, so the tests put a watch on the log around such calls. The rest covers
 * path lookup regardless of letter case, directory searches, and the process's working directory.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/pc/fileaccess/kelto_platform_fileaccess.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "tests/kelto/independent/core/core_assertwatch.h"

namespace
{

// Adding u >> 8 keeps the bytes from repeating every 256: byte 0 is 0 but byte 256 is 1. Data read
// from an offset wrong by 256 is therefore noticed.
std::vector<u8> Pattern(u32 uSize)
{
    std::vector<u8> auc(uSize);
    for (u32 u = 0; u < uSize; ++u)
        auc[u] = (u8)(u * 7 + (u >> 8));
    return auc;
}

class PlatformFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char acTemplate[] = "/tmp/kelto_platformfiles_XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        m_sDirectory = acTemplate;
        // A log is emptied when first opened in a run: not while a watch reads it.
        Kelto_LogFile_Open(Kelto_Assert_GetLogfilePath());
        Kelto_LogFile_Open("logfiles/debugger_output.txt");
        // Each test starts with the handles free, so it can use fixed handle numbers.
        Kelto_FileAccess::Platform_Initialise();
    }
    void TearDown() override
    {
        Kelto_FileAccess::Platform_Initialise();  // gives back whatever a failed test left open
        std::string sCommand = "rm -rf '" + m_sDirectory + "'";
        EXPECT_EQ(std::system(sCommand.c_str()), 0);
    }
    std::string Path(const char* szName) const { return m_sDirectory + "/" + szName; }
    std::string Write(const char* szName, const std::vector<u8>& aucData)
    {
        const std::string sPath = Path(szName);
        FILE* pxFile = std::fopen(sPath.c_str(), "wb");
        EXPECT_NE(pxFile, nullptr);
        if (pxFile)
        {
            // The data pointer of an empty vector may be null; skipping the write still leaves an
            // empty file behind.
            if (!aucData.empty())
                std::fwrite(aucData.data(), 1, aucData.size(), pxFile);
            std::fclose(pxFile);
        }
        return sPath;
    }
    // A sparse file of uSize bytes with the given bytes written at uOffset.
    std::string WriteSparse(const char* szName, u64 uSize, u64 uOffset, const std::vector<u8>& aucData)
    {
        const std::string sPath = Path(szName);
        const int iDescriptor = open(sPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        EXPECT_GE(iDescriptor, 0);
        // Growing the file this way leaves a hole that reads as zeros. The bytes written next must
        // end within uSize, or the file would become longer than asked.
        EXPECT_EQ(ftruncate(iDescriptor, (off_t)uSize), 0);
        EXPECT_EQ(pwrite(iDescriptor, aucData.data(), aucData.size(), (off_t)uOffset), (ssize_t)aucData.size());
        close(iDescriptor);
        return sPath;
    }
    // Creates one level only, so a test has to make the parents first.
    void MakeDirectory(const char* szName) { ASSERT_EQ(mkdir(Path(szName).c_str(), 0755), 0); }

    std::string m_sDirectory;
};

TEST_F(PlatformFiles, PathsMapSeparatorsAndResolveLetterCasePerComponent)
{
    MakeDirectory("Envs");
    MakeDirectory("Envs/Level01");
    MakeDirectory("envs2");
    // Three bytes, which the size check at the end of this test expects.
    Write("Envs/Level01/Level.KLT", {1, 2, 3});
    Write("Envs/Level01/level.klt.bak", {1});
    const struct
    {
        const char* szAsked;
        const char* szExpected;  // relative to the temporary directory
    } axCases[] = {
        {"/Envs/Level01/Level.KLT", "/Envs/Level01/Level.KLT"},        // exact
        {"\\Envs\\Level01\\Level.KLT", "/Envs/Level01/Level.KLT"},     // separators only
        {"\\envs\\LEVEL01\\level.klt", "/Envs/Level01/Level.KLT"},     // every component
        {"/ENVS/Level01/Level.KLT", "/Envs/Level01/Level.KLT"},        // first component only
        {"/Envs/level01/", "/Envs/Level01/"},                          // a directory with its slash
        {"/ENVS2/x/missing.klt", "/envs2/x/missing.klt"},             // the rest stays as written
        {"/nothing/LEVEL01/level.klt", "/nothing/LEVEL01/level.klt"},  // unknown component
    };
    for (const auto& xCase : axCases)
    {
        char acResolved[1024];
        const std::string sAsked = m_sDirectory + xCase.szAsked;
        // Resolving succeeds even if nothing exists at the path; it fails when the result does not
        // fit the buffer, as the 8-byte case below shows.
        ASSERT_TRUE(Kelto_FileAccess::Platform_ResolvePath(sAsked.c_str(), acResolved, sizeof(acResolved)))
            << xCase.szAsked;
        EXPECT_EQ(std::string(acResolved), m_sDirectory + xCase.szExpected) << xCase.szAsked;
    }
    char acSmall[8];
    EXPECT_FALSE(Kelto_FileAccess::Platform_ResolvePath("/a/much/longer/path", acSmall, sizeof(acSmall)));

    EXPECT_TRUE(Kelto_FileAccess::Platform_FileExists((m_sDirectory + "\\ENVS\\level01\\LEVEL.klt").c_str()));
    EXPECT_TRUE(Kelto_FileAccess::Platform_FileExists((m_sDirectory + "\\envs").c_str()));  // a directory counts
    EXPECT_FALSE(Kelto_FileAccess::Platform_FileExists((m_sDirectory + "\\envs\\none.klt").c_str()));
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSizeFromPath((m_sDirectory + "\\ENVS\\Level01\\level.KLT").c_str()),
              3u);
}

TEST_F(PlatformFiles, FileSizeFromPathReportsMissingAndOversizedFiles)
{
    {
        Core_AssertWatch xWatch;
        // A missing file gives a size of 0, so the report is what marks it as an error.
        EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSizeFromPath(Path("missing.klt").c_str()), 0u);
        EXPECT_TRUE(xWatch.Saw("Could not get size of file"));
    }
    // Sparse: takes no room on disk.
    const std::string sBig = WriteSparse("big.bin", 0x100000005ull, 0, {1});
    Core_AssertWatch xWatch;
    // The size is 4 GB plus 5 bytes and the result has 32 bits, so only the low word, 5, comes
    // back. The report is the only sign that it is not the real size.
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSizeFromPath(sBig.c_str()), 5u);
    EXPECT_TRUE(xWatch.Saw("File is larger than 2Gb"));
    // A file whose size does not fit in 32 bits is not opened at all.
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(0, sBig.c_str()));
}

TEST_F(PlatformFiles, MappedReadsStopExactlyAtTheEnd)
{
    const std::vector<u8> aucData = Pattern(1000);
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFile(3, Write("a.bin", aucData).c_str()));
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSize(3), 1000u);
    std::vector<u8> aucRead(1000);
    // Reading nothing succeeds both at the start and, further down, at position 1000, since no
    // byte past the end is needed.
    EXPECT_TRUE(Kelto_FileAccess::Platform_ReadData(3, aucRead.data(), 0));  // changes nothing
    EXPECT_TRUE(Kelto_FileAccess::Platform_ReadData(3, aucRead.data(), 1000));
    EXPECT_EQ(aucRead, aucData);
    EXPECT_TRUE(Kelto_FileAccess::Platform_ReadData(3, aucRead.data(), 0));
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(3, aucRead.data(), 1));
        EXPECT_TRUE(xWatch.Saw("WARNING: Reading beyond end of file"));
        EXPECT_TRUE(xWatch.Saw("Position 1000; file size 1000; attempting to read 1."));
    }
    // Having reached the end does not spoil the handle: it can be moved back and read again.
    ASSERT_TRUE(Kelto_FileAccess::Platform_SetPosition(3, 990));
    u8 aucTen[10];
    EXPECT_TRUE(Kelto_FileAccess::Platform_ReadData(3, aucTen, 10));
    EXPECT_EQ(0, std::memcmp(aucTen, aucData.data() + 990, 10));
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(3));
}

TEST_F(PlatformFiles, LengthThatWouldWrapThePositionIsRefused)
{
    const std::vector<u8> aucData = Pattern(64);
    for (bool bAsynchronous : {false, true})
    {
        const std::string sPath = Write("a.bin", aucData);
        ASSERT_TRUE(bAsynchronous ? Kelto_FileAccess::Platform_OpenFileAsynchronous(0, sPath.c_str())
                                  : Kelto_FileAccess::Platform_OpenFile(0, sPath.c_str()));
        // The data of an asynchronous file can be read only once its load has completed.
        while (bAsynchronous && Kelto_FileAccess::Platform_GetAsyncReadState(0) == KELTO_ASYNC_READ_IN_PROGRESS)
            std::this_thread::yield();
        ASSERT_TRUE(Kelto_FileAccess::Platform_SetPosition(0, 16));
        // 16 + 0xFFFFFFF8 wraps to 8 in 32 bits, which a summed check would let through
        // and then copy four gigabytes into an 8-byte buffer.
        u8 aucSmall[8] = {};
        // With 48 bytes left after position 16, 0xFFFFFFF0 wraps the sum to exactly 0 and
        // 0xFFFFFFFF wraps it to 15, while 49 is the smallest length that is too long without
        // wrapping.
        for (u32 uLength : {0xFFFFFFF8u, 0xFFFFFFF0u, 0xFFFFFFFFu, 49u})
        {
            Core_AssertWatch xWatch;
            EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(0, aucSmall, uLength)) << uLength;
            EXPECT_TRUE(xWatch.Saw("WARNING: Reading beyond end of file"));
        }
        for (u8 uc : aucSmall)
            EXPECT_EQ(uc, 0);
        EXPECT_TRUE(Kelto_FileAccess::Platform_ReadData(0, aucSmall, 8));  // the position did not move
        EXPECT_EQ(0, std::memcmp(aucSmall, aucData.data() + 16, 8));
        EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(0));
    }
}

TEST_F(PlatformFiles, SetPositionAndSkipLimits)
{
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFile(1, Write("a.bin", Pattern(100)).c_str()));
    // Valid positions run from 0 to size - 1. The end can be reached only by reading or skipping
    // up to it.
    EXPECT_FALSE(Kelto_FileAccess::Platform_SetPosition(1, 100));  // the end itself cannot be set
    EXPECT_TRUE(Kelto_FileAccess::Platform_SetPosition(1, 99));
    EXPECT_TRUE(Kelto_FileAccess::Platform_Skip(1, 1));  // exactly the end is accepted
    u8 uc;
    EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(1, &uc, 1));
    {
        Core_AssertWatch xWatch;
        // From position 100 this would lead to 101, the 0x65 in the report, against a size of 100,
        // 0x64.
        EXPECT_FALSE(Kelto_FileAccess::Platform_Skip(1, 1));
        EXPECT_TRUE(xWatch.Saw("Can't skip past end of file uPos 0x65 bytes uFileSize 0x64"));
    }
    // A huge skip must not wrap the position back into the file.
    ASSERT_TRUE(Kelto_FileAccess::Platform_SetPosition(1, 50));
    {
        Core_AssertWatch xWatch;
        // 50 + 0xFFFFFFFF wraps to 49, which would look like a valid position.
        EXPECT_FALSE(Kelto_FileAccess::Platform_Skip(1, 0xFFFFFFFFu));
    }
    // A read at the old position 50 would have succeeded, so a refused skip does not leave the
    // position where it was. Set the position again before reading on; a refused read, by
    // contrast, does not move it.
    EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(1, &uc, 1));
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(1));
}

TEST_F(PlatformFiles, OpensThatFailLeaveTheRecordFree)
{
    MakeDirectory("dir");
    Core_AssertWatch xWatch;
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(2, Write("empty.bin", {}).c_str()));  // nothing to map
    // Opening a directory read-only can succeed at the system call, so it has to be refused for
    // what it is.
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(2, Path("dir").c_str()));
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(2, Path("missing.bin").c_str()));
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFileAsynchronous(2, Path("dir").c_str()));
    // Also creates a.bin, so the next open can fail only because of its handle.
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(12, Write("a.bin", Pattern(4)).c_str()));
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(-1, Path("a.bin").c_str()));
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFromMemory(2, "abc", 3));
    // These failures log nothing, so a caller learns of them only from the return value.
    EXPECT_TRUE(xWatch.Quiet()) << xWatch.Text();
    Core_AssertWatch xClose;
    // Nothing to close shows that none of the failed opens kept handle 2.
    EXPECT_FALSE(Kelto_FileAccess::Platform_CloseFile(2));
    EXPECT_TRUE(xClose.Saw("No file open with specified handle 2."));
}

TEST_F(PlatformFiles, BadHandlesAreReportedEverywhere)
{
    u8 uc;
    Core_AssertWatch xWatch;
    // 12 and -1 are outside the handle range, while 4 is inside it but has no open file; all three
    // give 0.
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSize(12), 0u);
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSize(-1), 0u);
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSize(4), 0u);
    EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(4, &uc, 1));
    EXPECT_FALSE(Kelto_FileAccess::Platform_SetPosition(4, 0));
    EXPECT_FALSE(Kelto_FileAccess::Platform_Skip(40, 0));
    // Reported as failed rather than in progress, so a loop that polls a bad handle ends.
    EXPECT_EQ(Kelto_FileAccess::Platform_GetAsyncReadState(4), KELTO_ASYNC_READ_FAILED);
    EXPECT_FALSE(Kelto_FileAccess::Platform_CloseFile(99));
    EXPECT_TRUE(xWatch.Saw("Invalid handle (12) passed to Kelto_FileAccess::Platform_GetFileSize()."));
    EXPECT_TRUE(xWatch.Saw("No file open with specified handle."));
    EXPECT_TRUE(xWatch.Saw("No file open with specified handle 99. Last file name associated with that handle "
                           "was UNKNOWN"));
}

TEST_F(PlatformFiles, MappedReadsCrossTheViewBoundary)
{
    // Marker bytes on both sides of the first 32 MB boundary of a sparse file.
    const std::vector<u8> aucMarker = Pattern(64);
    const u64 uBoundary = KELTO_FILE_VIEW_SIZE;
    // The 64 marker bytes start 32 before the boundary, so half of them lie in each view.
    const std::string sPath = WriteSparse("big.bin", uBoundary + 4096, uBoundary - 32, aucMarker);
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFile(5, sPath.c_str()));
    EXPECT_EQ(Kelto_FileAccess::Platform_GetFileSize(5), uBoundary + 4096);

    std::vector<u8> aucRead(64);
    ASSERT_TRUE(Kelto_FileAccess::Platform_SetPosition(5, (u32)uBoundary - 32));
    // One read that needs both views: the first must be used up and the second mapped midway.
    ASSERT_TRUE(Kelto_FileAccess::Platform_ReadData(5, aucRead.data(), 64));
    EXPECT_EQ(aucRead, aucMarker);
    // Back into the first view and to the very end of the second one.
    ASSERT_TRUE(Kelto_FileAccess::Platform_SetPosition(5, (u32)uBoundary - 8));
    ASSERT_TRUE(Kelto_FileAccess::Platform_ReadData(5, aucRead.data(), 8));
    // Eight bytes before the boundary is byte 32 - 8 = 24 of the marker.
    EXPECT_EQ(0, std::memcmp(aucRead.data(), aucMarker.data() + 24, 8));
    // The read ended on the boundary, so skipping 4080 of the last 4096 bytes leaves exactly 16.
    ASSERT_TRUE(Kelto_FileAccess::Platform_Skip(5, 4096 - 16));
    ASSERT_TRUE(Kelto_FileAccess::Platform_ReadData(5, aucRead.data(), 16));
    EXPECT_EQ(aucRead[0], 0);
    EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(5, aucRead.data(), 1));
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(5));
}

TEST_F(PlatformFiles, AsynchronousFilesLoadInTheBackgroundAndCloseAtAnyTime)
{
    // Three full chunks and a remainder, so the reader also has to handle a last chunk that is
    // shorter than the others.
    const std::vector<u8> aucData = Pattern(3 * KELTO_FILE_ASYNC_READ_CHUNK + 123);
    const std::string sPath = Write("a.bin", aucData);
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFileAsynchronous(6, sPath.c_str()));
    Kelto_AsyncReadState eState;
    // Leaves the loop on failure as well as on completion, so the state must be checked
    // afterwards.
    while ((eState = Kelto_FileAccess::Platform_GetAsyncReadState(6)) == KELTO_ASYNC_READ_IN_PROGRESS)
        std::this_thread::yield();
    ASSERT_EQ(eState, KELTO_ASYNC_READ_COMPLETE);
    std::vector<u8> aucRead(aucData.size());
    ASSERT_TRUE(Kelto_FileAccess::Platform_ReadData(6, aucRead.data(), 100));
    ASSERT_TRUE(Kelto_FileAccess::Platform_ReadData(6, aucRead.data() + 100, (u32)aucData.size() - 100));
    EXPECT_EQ(aucRead, aucData);
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(6));

    // Closing while the reader thread may still run stops it before the buffer goes.
    const std::string sLarge = Write("large.bin", Pattern(4u << 20));
    // Repeated because each round may catch the reader at a different stage. Opening handle 7
    // again at once also shows that closing released it.
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFileAsynchronous(7, sLarge.c_str()));
        EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(7));
    }

    // A memory-mapped file is no asynchronous one.
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFile(8, sPath.c_str()));
    Core_AssertWatch xWatch;
    Kelto_FileAccess::Platform_GetAsyncReadState(8);
    EXPECT_TRUE(xWatch.Saw("This file isn't being loadad asyncronously"));
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(8));
}

// A kernel attribute file claims a size of a whole page but holds a few bytes, and cannot be
// mapped: a short read and a failed mapping, both without staging anything.
TEST_F(PlatformFiles, ShortReadsAndFailedMappingsAreReported)
{
    const char* szAttribute = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat xInfo;
    // The file's presence and its claimed size depend on the kernel, so the test is skipped unless
    // both are as needed.
    if (stat(szAttribute, &xInfo) != 0 || !S_ISREG(xInfo.st_mode) || xInfo.st_size != 4096)
        GTEST_SKIP() << "no kernel attribute file here";
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFileAsynchronous(10, szAttribute));
    Kelto_AsyncReadState eState;
    while ((eState = Kelto_FileAccess::Platform_GetAsyncReadState(10)) == KELTO_ASYNC_READ_IN_PROGRESS)
        std::this_thread::yield();
    // The claimed 4096 bytes cannot all be read, so the load ends as failed instead of waiting for
    // more.
    EXPECT_EQ(eState, KELTO_ASYNC_READ_FAILED);
    u8 auc[4];
    {
        Core_AssertWatch xWatch;
        // A failed load is refused with the same report as an unfinished one; only the read state
        // tells them apart.
        EXPECT_FALSE(Kelto_FileAccess::Platform_ReadData(10, auc, 4));
        EXPECT_TRUE(xWatch.Saw("Asyncronous loading hasn't finished yet"));
    }
    // A failed load still occupies its handle until it is closed.
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(10));

    Core_AssertWatch xWatch;
    EXPECT_FALSE(Kelto_FileAccess::Platform_OpenFile(10, szAttribute));
    EXPECT_TRUE(xWatch.Saw("MapViewOfFile() failed"));
}

TEST_F(PlatformFiles, OpenFilesAreReportedAtTheCheck)
{
    ASSERT_TRUE(Kelto_FileAccess::Platform_OpenFile(9, Write("a.bin", Pattern(10)).c_str()));
    {
        Core_AssertWatch xWatch;
        Kelto_FileAccess::Platform_CheckAllClosed();
        EXPECT_TRUE(xWatch.Saw("File with handle 9 ("));
        // Equal counts mean that each "wasn't closed" report belongs to handle 9, however many
        // times it was logged.
        EXPECT_EQ(xWatch.Count("wasn't closed."), xWatch.Count("File with handle 9 ("));  // no other handle
    }
    EXPECT_TRUE(Kelto_FileAccess::Platform_CloseFile(9));
    Core_AssertWatch xWatch;
    Kelto_FileAccess::Platform_CheckAllClosed();
    EXPECT_TRUE(xWatch.Quiet());
}

// Global because the search takes a plain function, which has nowhere to carry a list of its own.
// It must be cleared before each search.
std::vector<std::string> g_asFound;
void CollectFound(const char* szPath)
{
    g_asFound.push_back(szPath);
}

TEST_F(PlatformFiles, FindFilesMatchesPatternsOptionallyBelowTheBase)
{
    MakeDirectory("DLCData");
    MakeDirectory("DLCData/Sub");
    MakeDirectory("DLCData/Sub/Deeper");
    MakeDirectory("DLCData/dir.mdat");  // a directory that matches the pattern is no file
    Write("DLCData/a.mdat", {1});
    // Upper case, to show that the extension matches regardless of letter case.
    Write("DLCData/B.MDAT", {1});
    Write("DLCData/c.rsrc", {1});
    // Ends in the same letters but has no dot, so ".mdat" must not find it.
    Write("DLCData/amdat", {1});
    Write("DLCData/Sub/d.mdat", {1});
    Write("DLCData/Sub/Deeper/e.mdat", {1});
    // Written with backslashes and in the wrong letter case on purpose. The paths found keep the
    // base's spelling with forward slashes, "/dlcdata", while the names below it are spelled as on
    // disk.
    const std::string sBase = m_sDirectory + "\\dlcdata\\";
    const std::string sFound = m_sDirectory + "/dlcdata";
    const struct
    {
        bool bRecursive;
        bool bSkipBase;
        std::vector<std::string> asExpected;
    } axCases[] = {
        {false, false, {"/a.mdat", "/B.MDAT"}},
        {true, false, {"/a.mdat", "/B.MDAT", "/Sub/d.mdat", "/Sub/Deeper/e.mdat"}},
        {false, true, {}},
        {true, true, {}},
    };
    for (const auto& xCase : axCases)
    {
        g_asFound.clear();
        // Skipping the base leaves nothing to find here even in a recursive search, as the last
        // two rows expect.
        Kelto_FileAccess::Platform_FindFiles(sBase.c_str(), ".mdat", CollectFound, xCase.bRecursive, xCase.bSkipBase);
        std::vector<std::string> asExpected;
        for (const std::string& s : xCase.asExpected)
            asExpected.push_back(sFound + s);
        // A directory is listed in no fixed order, so both sides are sorted before they are
        // compared.
        std::sort(g_asFound.begin(), g_asFound.end());
        std::sort(asExpected.begin(), asExpected.end());
        EXPECT_EQ(g_asFound, asExpected) << xCase.bRecursive << xCase.bSkipBase;
    }

    // Reported, and searched as given: "*mdat" also finds "amdat".
    g_asFound.clear();
    {
        Core_AssertWatch xWatch;
        Kelto_FileAccess::Platform_FindFiles(sBase.c_str(), "mdat", CollectFound, false, false);
        EXPECT_TRUE(xWatch.Saw("\"mdat\" must start with a dot."));
    }
    // a.mdat, B.MDAT and amdat; the directory dir.mdat is left out as before.
    EXPECT_EQ(g_asFound.size(), 3u);
    Core_AssertWatch xWatch;
    g_asFound.clear();
    Kelto_FileAccess::Platform_FindFiles((m_sDirectory + "/DLCData").c_str(), ".mdat", CollectFound, false, false);
    EXPECT_TRUE(xWatch.Saw("must end with a slash."));
}

TEST_F(PlatformFiles, CollectSubdirectoriesWalksBreadthFirstFromTheSearchString)
{
    MakeDirectory("A");
    MakeDirectory("A/B");
    MakeDirectory("A/B/C");
    MakeDirectory("A/D");
    Write("A/file", {1});
    // Points back to the directory that holds A, so following it would walk the same tree over and
    // over.
    ASSERT_EQ(symlink(m_sDirectory.c_str(), Path("A/B/loop").c_str()), 0);  // must not be followed
    Kelto_List<Kelto_String*> xList;
    // Shows that the search adds to the list and keeps what is already in it.
    xList.AddToList(KELTO_NEW Kelto_String("earlier"), false);
    Kelto_FileAccess::Platform_CollectSubdirectories((m_sDirectory + "/A/*.*").c_str(), &xList);
    std::vector<std::string> asFound;
    for (auto* pxNode = xList.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        asFound.push_back(pxNode->m_xItem->GetString());
        // The strings found belong to the caller, so each is copied and deleted here before the
        // list's nodes are removed.
        delete pxNode->m_xItem;
    }
    xList.RemoveAll();
    ASSERT_EQ(asFound.size(), 4u);
    EXPECT_EQ(asFound[0], "earlier");
    // Only entries 1 and 2 are sorted. Sorting the last one too would hide a walk that went down
    // into C before it had listed D.
    std::sort(asFound.begin() + 1, asFound.begin() + 3);  // one level in any order, then the next
    EXPECT_EQ(asFound[1], m_sDirectory + "/A/B");
    EXPECT_EQ(asFound[2], m_sDirectory + "/A/D");
    EXPECT_EQ(asFound[3], m_sDirectory + "/A/B/C");
}

TEST_F(PlatformFiles, WorkingDirectoryBecomesTheParentOfTheExecutablesFolder)
{
    MakeDirectory("Server");
    MakeDirectory("Server/bin");
    char acOriginal[4096];
    // The working directory is shared by the whole process, so it is put back at the end for the
    // tests that follow.
    ASSERT_NE(getcwd(acOriginal, sizeof(acOriginal)), nullptr);
    auto Current = []() {
        char ac[4096];
        return std::string(getcwd(ac, sizeof(ac)) ? ac : "");
    };
    const std::string sServer = m_sDirectory + "/Server";
    // Result and effect are listed apart because they can differ: an empty line or a missing
    // closing quote returns true yet leaves the directory alone. Where it does change,
    // ".../Server/bin/Server.exe" loses the program name and then "bin".
    const struct
    {
        std::string sCommandLine;
        bool bResult;
        bool bChanges;
    } axCases[] = {
        {"  \"" + m_sDirectory + "/Server/bin/Server.exe\" -port=1", true, true},
        {m_sDirectory + "/Server/bin/Server.exe -logdir=x", true, true},
        {m_sDirectory + "\\SERVER\\BIN\\server.exe", true, true},  // backslashes first, any case
        {"Server.exe -port=1", false, false},
        {"/Server.exe", false, false},  // a separator in the first place does not count
        {"", true, false},
        {"   ", true, false},
        {"\"" + m_sDirectory + "/Server/bin/Server.exe", true, false},  // closing quote missing
    };
    for (const auto& xCase : axCases)
    {
        // Starting each case from the original directory makes an unchanged one visible.
        ASSERT_EQ(chdir(acOriginal), 0);
        EXPECT_EQ(Platform_SetWorkingDirectoryFromCommandLine(xCase.sCommandLine.c_str()), xCase.bResult)
            << xCase.sCommandLine;
        EXPECT_EQ(Current(), xCase.bChanges ? sServer : std::string(acOriginal)) << xCase.sCommandLine;
    }
    ASSERT_EQ(chdir(acOriginal), 0);
    // The real executable: two levels above the test program.
    char acExecutable[4096];
    const ssize_t iLength = readlink("/proc/self/exe", acExecutable, sizeof(acExecutable) - 1);
    ASSERT_GT(iLength, 0);
    // readlink adds no terminating zero, which is why one byte of the buffer was held back.
    acExecutable[iLength] = 0;
    std::string sExpected = acExecutable;
    // The first cut removes the program's name, the second its folder.
    sExpected = sExpected.substr(0, sExpected.rfind('/'));
    sExpected = sExpected.substr(0, sExpected.rfind('/'));
    EXPECT_TRUE(Platform_SetWorkingDirectory());
    EXPECT_EQ(Current(), sExpected);
    ASSERT_EQ(chdir(acOriginal), 0);
}

TEST_F(PlatformFiles, FilesDirectoryMakesPathsRelative)
{
    Kelto_FileAccess::Platform_SetFilesDirectory("/Game/Data");
    EXPECT_STREQ(Kelto_FileAccess::Platform_GetFilesDirectory(), "/Game/Data");
    // The comparison ignores letter case and the kind of slash, but what is returned keeps the
    // caller's spelling.
    EXPECT_STREQ(Kelto_FileAccess::Platform_MakeRelativePath("/game/data/envs/a.klt"), "envs/a.klt");
    EXPECT_STREQ(Kelto_FileAccess::Platform_MakeRelativePath("\\GAME\\DATA\\envs\\a.klt"), "envs\\a.klt");
    // Begins with the same letters as the files directory, but the match must end at a separator,
    // so the path comes back whole.
    EXPECT_STREQ(Kelto_FileAccess::Platform_MakeRelativePath("/Game/Database/a.klt"), "/Game/Database/a.klt");
    EXPECT_STREQ(Kelto_FileAccess::Platform_MakeRelativePath("/Other/a.klt"), "/Other/a.klt");
    EXPECT_STREQ(Kelto_FileAccess::Platform_MakeRelativePath("/Game"), "/Game");

    // Room for 7 characters and the terminating zero.
    char acBuffer[8];
    Kelto_FileAccess::Platform_CopyFileName("1234567", acBuffer, sizeof(acBuffer));
    EXPECT_STREQ(acBuffer, "1234567");
    Kelto_FileAccess::Platform_CopyDirectoryName("dir/", acBuffer, sizeof(acBuffer));
    EXPECT_STREQ(acBuffer, "dir/");
    Core_AssertWatch xWatch;
    // Eight characters do not fit with their zero. The output is emptied rather than cut short, so
    // no half name can be mistaken for a real one.
    Kelto_FileAccess::Platform_CopyFileName("12345678", acBuffer, sizeof(acBuffer));
    EXPECT_STREQ(acBuffer, "");
    Kelto_FileAccess::Platform_CopyDirectoryName(nullptr, acBuffer, sizeof(acBuffer));
    EXPECT_TRUE(xWatch.Saw("strlen(szFilename)<uOutputBufferSize"));
    EXPECT_TRUE(xWatch.Saw("szDir"));
}

} // namespace
