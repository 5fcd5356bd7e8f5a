/*
 * Builds DLC file lists in memory as the tool would write them, feeds them to the reader and
 * checks which paths are then redirected. A good list adds its names to a file table shared by the
 * whole process; a damaged one must add nothing at all. The builder and the reader have to agree
 * on layout, digest and cipher key, so a change of format must be made in both.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_md5.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksdlc.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Writes the lowest byte first whatever the machine's own order, so 4242 (0x1092) becomes 92 10 00
// 00.
void PutLE(std::vector<u8>& au, u32 u)
{
    for (u32 b = 0; b < 4; ++b)
        au.push_back((u8)(u >> (8 * b)));
}

// A list as the tool writes it: names with their zero byte, padded to whole cipher blocks
// (or to uTotalSize when given), digest, then enciphered under the default key.
std::vector<u8> FileList(u32 uContentID, const std::vector<std::string>& asNames, u32 uTotalSize = 0,
                         u32 uCountOverride = 0xFFFFFFFFu)
{
    std::vector<u8> au;
    PutLE(au, 1);
    // Leaves bytes 4 to 19 free for the digest, which can be computed only once everything after
    // it is in place.
    au.resize(20, 0);
    PutLE(au, uContentID);
    PutLE(au, uCountOverride != 0xFFFFFFFFu ? uCountOverride : (u32)asNames.size());
    for (const std::string& s : asNames)
    {
        PutLE(au, (u32)s.size() + 1);
        au.insert(au.end(), s.begin(), s.end());
        au.push_back(0);
    }
    // The version's 4 bytes stay outside the cipher, so the padding counts from byte 4. For the
    // one name a.klt the list has 38 bytes; the 34 after the version grow to 40, which makes 44.
    const size_t uSize = uTotalSize ? uTotalSize : 4 + (au.size() - 4 + 7) / 8 * 8;
    au.resize(uSize, 0);
    // The digest covers the padding too and must be taken before enciphering, as the reader checks
    // it on the plain bytes.
    Kelto_MD5_Digest(au.data() + 20, (u32)au.size() - 20, au.data() + 4);
    // A size given by the caller may not fit the cipher's 8-byte blocks; such a list stays plain,
    // and the reader is expected to refuse it.
    if ((au.size() - 4) % 8 == 0)
    {
        Kelto_TEA_KeyScope xKey(nullptr);
        Kelto_TEA_Encrypt(au.data() + 4, (u32)au.size() - 4, false);
    }
    return au;
}

// Takes the list by value, so whatever the reader does to the buffer stays in this copy.
bool Read(std::vector<u8> au)
{
    return Kelto_PC_SteamworksDLC::ReadFileListBytes(au.data(), (u32)au.size(), "test list");
}

std::string Redirected(const char* szPath)
{
    char acOut[128];
    Kelto_PC_SteamworksDLC::RedirectPath(szPath, acOut, sizeof(acOut));
    return acOut;
}

class SteamworksDLCTest : public ::testing::Test
{
protected:
    // The table outlives a test, and records left in it would upset the counts and redirections of
    // the next one.
    void SetUp() override { Kelto_DLC_System::ClearFileTable(); }
    void TearDown() override { Kelto_DLC_System::ClearFileTable(); }
};
} // namespace

TEST_F(SteamworksDLCTest, ListedNameRedirectsWhateverItsSlashesAndCase)
{
    ASSERT_TRUE(Read(FileList(4242, {"Levels\\Dam\\Dam.KLT", "text/extra.klt"})));
    EXPECT_EQ(2u, Kelto_DLC_System::GetNumFileRecords());
    EXPECT_EQ("DLC/4242/levels/dam/dam.klt", Redirected("levels/dam/dam.klt"));
    // Matching ignores case and the kind of slash, but the result keeps the caller's own spelling
    // after the prefix, with forward slashes.
    EXPECT_EQ("DLC/4242/Text/Extra.klt", Redirected("Text\\Extra.klt"));
    // A name that is not listed gets no prefix, though its slashes are still turned.
    EXPECT_EQ("levels/other.klt", Redirected("levels\\other.klt"));
}

TEST_F(SteamworksDLCTest, DamagedListsAddNothing)
{
    Kelto_TestAssertCapture xAsserts;
    struct Case
    {
        const char* szName;
        std::vector<u8> au;
        const char* szReport;
    };
    std::vector<u8> auBadDigest = FileList(7, {"a.klt"});
    // The last byte belongs to the final cipher block, so its change alters deciphered bytes that
    // the digest covers.
    auBadDigest.back() ^= 0x40;
    std::vector<u8> auWrongVersion = FileList(7, {"a.klt"});
    // The version is neither enciphered nor under the digest, so changing it leaves the rest of
    // the list valid.
    auWrongVersion[0] = 2;
    const Case axCases[] = {
        {"bad checksum", auBadDigest, "Checksum failed on file list test list"},
        {"wrong version", auWrongVersion, "Wrong file list version in test list"},
        {"shorter than its header", std::vector<u8>(20, 0), "is damaged"},
        {"count beyond the entries", FileList(7, {"a.klt"}, 0, 3), "runs past the end"},
    };
    for (const Case& c : axCases)
    {
        EXPECT_FALSE(Read(c.au)) << c.szName;
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szName << "\n" << xAsserts.Text();
        EXPECT_EQ(0u, Kelto_DLC_System::GetNumFileRecords()) << c.szName;
    }
    // A length that leaves out the name's zero byte: the first entry is good, and still
    // nothing of the list is added.
    std::vector<u8> au;
    // Built by hand because the builder always counts the zero byte. The second entry claims 3
    // bytes and has no zero among them.
    PutLE(au, 1);
    au.resize(20, 0);
    PutLE(au, 7);
    PutLE(au, 2);
    PutLE(au, 2);
    au.insert(au.end(), {'a', 0});
    PutLE(au, 3);
    au.insert(au.end(), {'b', 'c', 'd'});
    // Padded with a letter, so that no zero byte after the name can end it by chance.
    au.resize(4 + (au.size() - 4 + 7) / 8 * 8, 'e');
    Kelto_MD5_Digest(au.data() + 20, (u32)au.size() - 20, au.data() + 4);
    {
        Kelto_TEA_KeyScope xKey(nullptr);
        Kelto_TEA_Encrypt(au.data() + 4, (u32)au.size() - 4, false);
    }
    EXPECT_FALSE(Read(au));
    // The first entry was sound, so an empty table shows that the whole list is checked before
    // anything is added.
    EXPECT_EQ(0u, Kelto_DLC_System::GetNumFileRecords());
}

TEST_F(SteamworksDLCTest, SizeLimitOnDiskAndMissingList)
{
    const std::string sDirectory = "steamdlc_lists";
    std::remove((sDirectory + "/big.dat").c_str());
    std::string sCommand = "mkdir -p " + sDirectory;
    ASSERT_EQ(0, std::system(sCommand.c_str()));
    Kelto_TestAssertCapture xAsserts;
    // After the version, 32764 bytes leave 32760, which is 4095 whole blocks; 32768 leave 32764,
    // which is not a multiple of 8.
    const struct
    {
        u32 uSize;
        bool bTooLarge;
    } axCases[] = {{32764, false}, {32768, false}, {32769, true}};
    for (const auto& c : axCases)
    {
        const std::vector<u8> au = FileList(9, {"x.klt"}, c.uSize);
        const std::string sPath = sDirectory + "/list.dat";
        FILE* pxFile = std::fopen(sPath.c_str(), "wb");
        ASSERT_NE(nullptr, pxFile);
        std::fwrite(au.data(), 1, au.size(), pxFile);
        std::fclose(pxFile);
        Kelto_DLC_System::ClearFileTable();
        const size_t uReportsBefore = xAsserts.Count();
        const bool bRead = Kelto_PC_SteamworksDLC::ReadFileList(sPath.c_str());
        // Reports pile up over the cases, so the oversized one has to come last for the earlier
        // checks to hold.
        EXPECT_EQ(c.bTooLarge, xAsserts.Has("is suspiciously large (32769 bytes)")) << c.uSize;
        // 32768 bytes pass the size limit; after the version they are not whole cipher blocks.
        EXPECT_EQ(c.uSize == 32764, bRead) << c.uSize;
        // Each refused list makes exactly one report, so reading stops at the first fault.
        EXPECT_EQ(c.uSize == 32764 ? 0u : 1u, xAsserts.Count() - uReportsBefore) << c.uSize;
    }
    const size_t uReports = xAsserts.Count();
    EXPECT_FALSE(Kelto_PC_SteamworksDLC::ReadFileList("steamdlc_lists/none.dat"));
    // A missing list is noted in the captured text but does not raise the count of reports.
    EXPECT_EQ(uReports, xAsserts.Count());
    EXPECT_TRUE(xAsserts.Has("[Steam] Failed to load steamworks DLC filelist steamdlc_lists/none.dat"));
}

TEST_F(SteamworksDLCTest, ReadingPutsTheCipherKeyBack)
{
    const char acOther[17] = "lobby-key-456789";
    Kelto_TEA_SetKey(acOther, 16);
    // The list is enciphered under the default key although another one is current, so the reader
    // must switch keys to succeed.
    EXPECT_TRUE(Read(FileList(1, {"a.klt"})));
    u8 aucKey[16];
    Kelto_TEA_GetKey(aucKey);
    EXPECT_EQ(0, std::memcmp(aucKey, acOther, 16));
    Kelto_TEA_ResetKey();
}
