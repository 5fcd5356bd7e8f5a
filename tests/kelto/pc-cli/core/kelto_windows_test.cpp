#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kelto/pc-cli/core/kelto_windows.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "tests/kelto/independent/core/core_assertwatch.h"

namespace
{

// Points $XDG_DATA_HOME and $HOME into a temporary directory for one test.
class ShellServices : public testing::Test
{
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/kelto_shell_XXXXXX";
        ASSERT_NE(mkdtemp(acTemplate), nullptr);
        m_sDirectory = acTemplate;
        // A log is emptied when first opened in a run: not while a watch reads it.
        Kelto_LogFile_Open(Kelto_Assert_GetLogfilePath());
        Kelto_LogFile_Open("logfiles/debugger_output.txt");
        Save("XDG_DATA_HOME", &m_bHadDataHome, &m_sDataHome);
        Save("HOME", &m_bHadHome, &m_sHome);
    }
    void TearDown() override
    {
        Restore("XDG_DATA_HOME", m_bHadDataHome, m_sDataHome);
        Restore("HOME", m_bHadHome, m_sHome);
        EXPECT_EQ(std::system(("rm -rf '" + m_sDirectory + "'").c_str()), 0);
    }
    static void Save(const char* szName, bool* pbHad, std::string* psValue)
    {
        const char* sz = std::getenv(szName);
        *pbHad = sz != nullptr;
        *psValue = sz ? sz : "";
    }
    static void Restore(const char* szName, bool bHad, const std::string& sValue)
    {
        if (bHad)
            setenv(szName, sValue.c_str(), 1);
        else
            unsetenv(szName);
    }
    static bool IsDirectory(const std::string& sPath)
    {
        struct stat xInfo;
        return stat(sPath.c_str(), &xInfo) == 0 && S_ISDIR(xInfo.st_mode);
    }

    std::string m_sDirectory;
    bool m_bHadDataHome = false;
    bool m_bHadHome = false;
    std::string m_sDataHome;
    std::string m_sHome;
};

TEST_F(ShellServices, AppDataPathIsQuietlyMissingUntilMade)
{
    setenv("XDG_DATA_HOME", (m_sDirectory + "/data").c_str(), 1);
    const std::string sFolder = m_sDirectory + "/data/TLMR dedicated server";
    char acPath[KELTO_USER_APPDATA_PATH_LENGTH] = "stale";
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(Platform_GetUserAppDataPath(acPath, "bans_7777.dat", false));
        EXPECT_STREQ(acPath, "");
        EXPECT_TRUE(xWatch.Quiet()) << xWatch.Text();
    }
    EXPECT_TRUE(Platform_GetUserAppDataPath(acPath, "bans_7777.dat", true));
    EXPECT_EQ(std::string(acPath), sFolder + "/bans_7777.dat");
    EXPECT_TRUE(IsDirectory(sFolder));
    EXPECT_TRUE(Platform_GetUserAppDataPath(acPath, "x", false));
    EXPECT_EQ(std::string(acPath), sFolder + "/x");
}

TEST_F(ShellServices, AppDataPathFallsBackToTheHomeDirectory)
{
    for (const char* szDataHome : {(const char*)"", (const char*)"relative/dir", (const char*)nullptr})
    {
        if (szDataHome)
            setenv("XDG_DATA_HOME", szDataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", m_sDirectory.c_str(), 1);
        char acPath[KELTO_USER_APPDATA_PATH_LENGTH];
        EXPECT_TRUE(Platform_GetUserAppDataPath(acPath, "f.dat", true));
        EXPECT_EQ(std::string(acPath), m_sDirectory + "/.local/share/TLMR dedicated server/f.dat");
    }
}

// A user without a home folder (a system user's "/nonexistent", or none at all) keeps its
// data in the server's folder, without a report.
TEST_F(ShellServices, AUserWithoutAHomeKeepsItsDataInTheWorkingDirectory)
{
    char acOld[4096];
    ASSERT_NE(getcwd(acOld, sizeof(acOld)), nullptr);
    ASSERT_EQ(chdir(m_sDirectory.c_str()), 0);
    unsetenv("XDG_DATA_HOME");
    for (const char* szHome : {"/nonexistent", "/nonexistent/deeper"})
    {
        setenv("HOME", szHome, 1);
        char acPath[KELTO_USER_APPDATA_PATH_LENGTH];
        Core_AssertWatch xWatch;
        EXPECT_TRUE(Platform_GetUserAppDataPath(acPath, "bans_3658.dat", true)) << szHome;
        EXPECT_EQ(std::string(acPath), m_sDirectory + "/userdata/TLMR dedicated server/bans_3658.dat") << szHome;
        EXPECT_TRUE(IsDirectory(m_sDirectory + "/userdata/TLMR dedicated server")) << szHome;
        EXPECT_TRUE(xWatch.Quiet()) << xWatch.Text();
    }
    ASSERT_EQ(chdir(acOld), 0);
}

TEST_F(ShellServices, AppDataPathFailuresAreReportedWithAnEmptyBuffer)
{
    char acPath[KELTO_USER_APPDATA_PATH_LENGTH] = "stale";
    {
        // A file in the way of the folder cannot be turned into one.
        const std::string sBlocked = m_sDirectory + "/blocked";
        EXPECT_EQ(std::system(("touch '" + sBlocked + "'").c_str()), 0);
        setenv("XDG_DATA_HOME", sBlocked.c_str(), 1);
        Core_AssertWatch xWatch;
        EXPECT_FALSE(Platform_GetUserAppDataPath(acPath, "f.dat", true));
        EXPECT_STREQ(acPath, "");
        EXPECT_TRUE(xWatch.Saw("failed to get user local appdata folder"));
    }
    {
        // Too long for the 260 characters: refused rather than cut to another name.
        setenv("XDG_DATA_HOME", m_sDirectory.c_str(), 1);
        const std::string sLong(250, 'n');
        Core_AssertWatch xWatch;
        EXPECT_FALSE(Platform_GetUserAppDataPath(acPath, sLong.c_str(), true));
        EXPECT_STREQ(acPath, "");
        EXPECT_TRUE(xWatch.Saw("failed to get user local appdata folder"));
    }
    // A slash in the file name is reported, and the path is still built.
    Core_AssertWatch xWatch;
    EXPECT_TRUE(Platform_GetUserAppDataPath(acPath, "sub/f.dat", true));
    EXPECT_EQ(std::string(acPath), m_sDirectory + "/TLMR dedicated server/sub/f.dat");
    EXPECT_TRUE(xWatch.Saw("should not include slashes"));
}

TEST_F(ShellServices, UserNameLengthCountsTheTerminator)
{
    char acStorage[1024];
    passwd xEntry;
    passwd* pxResult = nullptr;
    std::string sExpected;
    if (getpwuid_r(geteuid(), &xEntry, acStorage, sizeof(acStorage), &pxResult) == 0 && pxResult)
        sExpected = xEntry.pw_name;
    else
        sExpected = std::getenv("USER") ? std::getenv("USER") : "";
    ASSERT_FALSE(sExpected.empty());

    char acName[256];
    EXPECT_EQ(Platform_GetUserName(acName, sizeof(acName)), sExpected.size() + 1);
    EXPECT_EQ(std::string(acName), sExpected);
    EXPECT_EQ(Platform_GetUserName(acName, (u32)sExpected.size() + 1), sExpected.size() + 1);
    EXPECT_EQ(Platform_GetUserName(acName, (u32)sExpected.size()), 0u);  // no room for the zero
    EXPECT_STREQ(acName, "");
    EXPECT_EQ(Platform_GetUserName(nullptr, 256), 0u);
}

TEST_F(ShellServices, TitleIsKeptAndLaunchingIsRefused)
{
    Platform_SetConsoleTitle("Server : Lobby");
    EXPECT_STREQ(Platform_GetConsoleTitle(), "Server : Lobby");
    Core_AssertWatch xWatch;
    EXPECT_FALSE(Platform_LaunchProcess("notepad.exe", "\"logfiles\\Memleaks.txt\""));
    EXPECT_TRUE(xWatch.Saw("Launch Process not supported in CLI builds."));
}

} // namespace
