/*
 * Checks how the server's ban list is read from its file, written back and kept whole when the
 * writing process is killed. Expected files are built by Kelto_TestBanFile and compared byte for
 * byte with what the server leaves on disk, while IDsHeld shows the list in memory. The file is
 * the lasting copy: Stop empties memory, Start reads the file again, and a change made between the
 * two must still keep the bans already on disk. New bans go to the front, so the order of the
 * records matters in the comparisons.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_testsupport.h"

namespace
{

typedef Kelto_SteamGameServerTest BanListTest;
typedef std::vector<std::string> Lines;

const u64 ID_A = 0x0110000100000001ull;
const u64 ID_B = 0x0110000100000002ull;
// The low 32 bits are all set, so an ID cut short or sign-extended on its way through the file
// would come back different.
const u64 ID_C = 0x01100001FFFFFFFFull;

std::vector<u64> IDsHeld()
{
    std::vector<u64> au;
    for (const Kelto_TestBan& rx : Kelto_TestBansHeld())
        au.push_back(rx.m_uSteamID);
    return au;
}

TEST_F(BanListTest, FilesAreReadAsFarAsTheyAreWhole)
{
    const std::u16string s64(64, u'x');
    // The length is given because the text has a zero in the middle. Without it the string would
    // end at "abc" and the case would test nothing.
    const std::u16string sEmbedded(u"abc\0junk", 8);
    std::string sShortRecord = Kelto_TestBanFile({{ID_A, u"a"}, {ID_B, u"b"}}, 2);
    // Cutting 10 bytes leaves the first record whole and the second one incomplete, so only ID_A
    // can be read.
    sShortRecord.resize(sShortRecord.size() - 10);
    // Six bytes take in the version but end inside the count.
    const std::string sShortCount = Kelto_TestBanFile({}, 0).substr(0, 6);
    const struct Case
    {
        const char* szName;
        std::string sBytes;
        std::vector<u64> auHeld; // front first: each record read goes to the front
        Lines asLines;
        bool bReport;
    } axCases[] = {
        {"empty list", Kelto_TestBanFile({}, 0), {}, {}, false},
        {"two records", Kelto_TestBanFile({{ID_A, u"a"}, {ID_C, u"c"}}, 2), {ID_C, ID_A}, {"Read ban list, 2 entries"}, false},
        {"version 2", Kelto_TestBanFile({{ID_A, u"a"}}, 1, 2), {}, {"Error reading ban list file"}, true},
        {"three bytes", std::string("\x01\x00\x00", 3), {}, {"Error reading ban list file"}, true},
        {"short count", sShortCount, {}, {"Error reading ban list file"}, false},
        {"count above the records", Kelto_TestBanFile({{ID_A, u"a"}, {ID_B, u"b"}}, 3), {ID_B, ID_A},
         {"Error reading ban list file"}, true},
        {"short record", sShortRecord, {ID_A}, {"Error reading ban list file"}, true},
        {"negative count", Kelto_TestBanFile({{ID_A, u"a"}}, -1), {}, {"Read ban list, 0 entries"}, false},
        {"64-unit name", Kelto_TestBanFile({{ID_A, s64}}, 1), {ID_A}, {"Read ban list, 1 entries"}, false},
        {"text after the terminator", Kelto_TestBanFile({{ID_B, sEmbedded}}, 1), {ID_B}, {"Read ban list, 1 entries"},
         false},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.szName);
        m_xAsserts.Clear();
        WriteBanFile(rx.sBytes);
        Kelto_PC_SteamworksServer::ReadBanList();
        // The cases run on one list without a reset in between. "version 2" follows a case that
        // held two bans and must end with none, so a read drops the old list even when it then
        // fails.
        EXPECT_EQ(IDsHeld(), rx.auHeld);
        EXPECT_EQ(TakeLines(), rx.asLines);
        EXPECT_EQ(m_xAsserts.Has("Problem reading steam server ban list"), rx.bReport);
    }
    // The last two: a name that fills the record is cut to 63 units; text after a terminator is not part of it.
    WriteBanFile(Kelto_TestBanFile({{ID_A, s64}, {ID_B, sEmbedded}}, 2));
    Kelto_PC_SteamworksServer::ReadBanList();
    // ID_B was read last and is therefore at the front: index 0 has the embedded terminator and
    // index 1 the overlong name.
    const std::vector<Kelto_TestBan> axHeld = Kelto_TestBansHeld();
    ASSERT_EQ(axHeld.size(), 2u);
    EXPECT_EQ(axHeld[0].m_sName, u"abc");
    EXPECT_EQ(axHeld[1].m_sName, std::u16string(63, u'x'));
}

TEST_F(BanListTest, ChangesRewriteTheWholeFileAndOnlyWhenSomethingChanged)
{
    const std::u16string sLong(70, u'n');
    Kelto_PC_SteamworksServer::AddBan(ID_A, sLong.c_str());
    Kelto_PC_SteamworksServer::AddBan(ID_B, u"bob");
    // The 70-unit name is cut to 63 on its way in, and the later ban comes first in the file.
    EXPECT_EQ(ReadBanFile(), Kelto_TestBanFile({{ID_B, u"bob"}, {ID_A, std::u16string(63, u'n')}}, 2));
    // The temporary file beside the ban list must be gone once a write has finished.
    EXPECT_NE(access((BanPath() + ".tmp").c_str(), F_OK), 0);

    // With the file deleted, any write would bring it back. Adding a ban that is already held and
    // removing one that is not must both leave it missing.
    unlink(BanPath().c_str());
    Kelto_PC_SteamworksServer::AddBan(ID_A, u"again");
    Kelto_PC_SteamworksServer::RemoveBan(ID_C);
    EXPECT_TRUE(m_xAsserts.Has("Failed to find ban record to remove"));
    EXPECT_FALSE(BanFileExists());

    Kelto_PC_SteamworksServer::RemoveBan(ID_A);
    // The file did not exist before this removal, yet it now holds bob, so the whole list was
    // written from memory and not patched on disk.
    EXPECT_EQ(ReadBanFile(), Kelto_TestBanFile({{ID_B, u"bob"}}, 1));
}

// Stopping empties the list in memory; the file must still hold every ban
// afterwards, whatever is changed before the next start.
TEST_F(BanListTest, StopThenStartReadsTheFileAgainAndNoBanIsLost)
{
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    Kelto_PC_SteamworksServer::AddBan(ID_A, u"a");
    Kelto_PC_SteamworksServer::Stop();
    EXPECT_FALSE(Kelto_PC_SteamworksServer::IsBanned(ID_A));
    EXPECT_EQ(Kelto_PC_SteamworksServer::GetBanList().GetCount(), 0u);

    // Memory is empty at this point. The ban on disk has to be read in before ID_B is added, or
    // the rewrite would leave a file with ID_B alone and lose ID_A.
    Kelto_PC_SteamworksServer::AddBan(ID_B, u"b");
    EXPECT_EQ(ReadBanFile(), Kelto_TestBanFile({{ID_B, u"b"}, {ID_A, u"a"}}, 2));
    Kelto_PC_SteamworksServer::Stop();
    TakeLines();
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    // Start prints other lines first, so only the last one is compared.
    EXPECT_EQ(TakeLines().back(), "Read ban list, 2 entries");
    EXPECT_TRUE(Kelto_PC_SteamworksServer::IsBanned(ID_A));
    EXPECT_TRUE(Kelto_PC_SteamworksServer::IsBanned(ID_B));

    Kelto_PC_SteamworksServer::Stop();
    // The file is replaced while the server is stopped. Only ID_C may be held after the start, so
    // nothing from the earlier list survives in memory.
    WriteBanFile(Kelto_TestBanFile({{ID_C, u"c"}}, 1));
    Start(KELTO_PC_STEAMWORKS_AUTHENTICATE);
    EXPECT_EQ(IDsHeld(), (std::vector<u64>{ID_C}));
}

// A writer that dies anywhere in its work leaves the old list or the new one, each whole.
TEST_F(BanListTest, AWriterKilledAtAnyPointLeavesTheOldListOrTheNewOne)
{
    // Many records make a write long enough for a kill to land inside it.
    const u32 uNumRecords = 20000;
    std::vector<Kelto_TestBan> axOld, axNew;
    for (u32 u = 0; u < uNumRecords; ++u)
    {
        axOld.push_back({1000u + u, u"old player"});
        // Both names have ten letters and both files the same number of records, so their sizes
        // are equal and only the contents can tell them apart.
        axNew.push_back({9000000u + u, u"new player"});
    }
    const std::string sOld = Kelto_TestBanFile(axOld, (s32)uNumRecords);
    const std::string sNew = Kelto_TestBanFile(axNew, (s32)uNumRecords);
    for (const Kelto_TestBan& rx : axNew)
    {
        Kelto_PC_SteamworksServerBan* pxBan = new Kelto_PC_SteamworksServerBan;
        pxBan->m_uSteamID = rx.m_uSteamID;
        std::copy(rx.m_sName.begin(), rx.m_sName.end(), pxBan->m_wszName);
        // The list is filled directly because AddBan would rewrite the file for every one of the
        // 20000 bans. Adding at the end keeps the order of axNew, which the comparison with sNew
        // needs.
        Kelto_PC_SteamworksServer::GetBanList().AddToList(pxBan, false);
    }
    // How long one write takes here, so that the kills land across the whole of it.
    const auto xBefore = std::chrono::steady_clock::now();
    Kelto_PC_SteamworksServer::WriteBanList();
    const auto xWrite = std::chrono::steady_clock::now() - xBefore;
    ASSERT_EQ(ReadBanFile(), sNew);
    // Delays reach twice the measured time plus 200 microseconds. A write of 3000 gives 0 to 6200,
    // so some kills fall within the write and others after it.
    const long lMaxDelayUs =
        2 * (long)std::chrono::duration_cast<std::chrono::microseconds>(xWrite).count() + 200;

    // The fixed seed repeats the same random sequence in every run of the test; only the measured
    // write time changes the delays.
    std::mt19937 xRandom(12345);
    u32 uOld = 0, uNew = 0;
    for (u32 uRun = 0; uRun < 40; ++uRun)
    {
        WriteBanFile(sOld);
        // The child sends one byte when it is about to write, so the delay is counted from there
        // and not from the fork, whose cost varies.
        int aiPipe[2];
        ASSERT_EQ(pipe(aiPipe), 0);
        const pid_t iChild = fork();
        ASSERT_GE(iChild, 0);
        if (iChild == 0)
        {
            close(aiPipe[0]);
            const char c = 1;
            if (write(aiPipe[1], &c, 1) != 1)
                _exit(2);
            // The child writes its own copy of the list, inherited through fork. _exit then ends
            // it without running the test program's exit handlers or flushing output buffers
            // copied from the parent.
            Kelto_PC_SteamworksServer::WriteBanList();
            _exit(0);
        }
        // The parent must close its copy of the write end. Otherwise the read below would wait
        // forever if the child died before sending its byte.
        close(aiPipe[1]);
        char c = 0;
        ASSERT_EQ(read(aiPipe[0], &c, 1), 1);
        close(aiPipe[0]);
        // The first writer is killed at once and the last one is left to finish, so that both
        // outcomes come up however loaded the machine is; the others die at random points.
        const long lDelayUs = std::uniform_int_distribution<long>(0, lMaxDelayUs)(xRandom);
        if (uRun + 1 < 40)
        {
            usleep(uRun == 0 ? 0 : (useconds_t)lDelayUs);
            kill(iChild, SIGKILL);
        }
        int iStatus = 0;
        // The child is reaped before the file is read, so it can no longer be writing. Its status
        // is not checked, since being killed and finishing are both fine.
        ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);

        const std::string sAfter = ReadBanFile();
        ASSERT_TRUE(sAfter == sOld || sAfter == sNew) << "run " << uRun << ": " << sAfter.size() << " bytes";
        (sAfter == sOld ? uOld : uNew) += 1;
    }
    // Both outcomes seen: the kills did land before and after the switch.
    EXPECT_GT(uOld, 0u);
    EXPECT_GT(uNew, 0u);
}

} // namespace
