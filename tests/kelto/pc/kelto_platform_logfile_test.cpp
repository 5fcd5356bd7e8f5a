#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logtest_support.h"

namespace
{
// Runs the choice in a child process that keeps running (holding whatever it
// took) until killed. Returns its pid; its choice comes back through the pipe.
pid_t StartInstance(const std::string& rsLockPath, std::string* psChoice)
{
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
        return -1;
    pid_t iChild = fork();
    if (iChild == 0)
    {
        close(aiPipe[0]);
        // As at a server's start: the default directory.
        Kelto_LogFile_SetDirectory("logfiles", false);
        const char* szChoice = Kelto_LogFile_ChooseDirectoryWithLockFile(nullptr, rsLockPath.c_str());
        ssize_t iIgnored = write(aiPipe[1], szChoice, std::strlen(szChoice) + 1);
        (void)iIgnored;
        close(aiPipe[1]);
        for (;;)
            pause();
    }
    close(aiPipe[1]);
    char szChoice[KELTO_LOGFILE_MAX_PATH] = {};
    ssize_t iRead = read(aiPipe[0], szChoice, sizeof(szChoice) - 1);
    close(aiPipe[0]);
    *psChoice = iRead > 0 ? szChoice : "";
    return iChild;
}

void EndInstance(pid_t iChild)
{
    kill(iChild, SIGKILL);
    int iStatus = 0;
    waitpid(iChild, &iStatus, 0);
}
} // namespace

TEST(LogDirectoryTest, FirstInstanceKeepsTheDefaultAndASecondUsesItsProcessIdUntilTheFirstDies)
{
    Kelto_TempLogDirectory xFolder;
    std::string sLock = xFolder.GetDirectory() + "/instance.lock";

    std::string sFirst;
    pid_t iFirst = StartInstance(sLock, &sFirst);
    ASSERT_GT(iFirst, 0);
    EXPECT_EQ(sFirst, "logfiles");

    std::string sSecond;
    pid_t iSecond = StartInstance(sLock, &sSecond);
    ASSERT_GT(iSecond, 0);
    EXPECT_EQ(sSecond, "logfiles_" + std::to_string(iSecond));

    // A crashed first server leaves no lock behind.
    EndInstance(iFirst);
    std::string sThird;
    pid_t iThird = StartInstance(sLock, &sThird);
    EXPECT_EQ(sThird, "logfiles");
    EndInstance(iSecond);
    EndInstance(iThird);
}

TEST(LogDirectoryTest, LogDirSwitchWinsAndTakesNoLock)
{
    Kelto_TempLogDirectory xFolder;
    std::string sLock = xFolder.GetDirectory() + "/instance.lock";
    std::string sGiven = xFolder.GetDirectory() + "/given";
    EXPECT_EQ(std::string(Kelto_LogFile_ChooseDirectoryWithLockFile(sGiven.c_str(), sLock.c_str())), sGiven);
    EXPECT_FALSE(xFolder.Exists("instance.lock"));
    EXPECT_STREQ(Kelto_LogFile_GetDirectory(), sGiven.c_str());
}

namespace
{
// A server's start in a child process in szFolder, with -logdir=szGiven (null: none): its
// choice, whether its log directory is ready or held by another server, and a log file it then
// writes there; it keeps running (holding what it took) until killed.
struct Started
{
    pid_t iPid = -1;
    std::string sChoice;
    bool bReady = false;
    bool bTaken = false;
};
Started StartServerLogs(const std::string& rsFolder, const char* szGiven)
{
    Started xStarted;
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
        return xStarted;
    xStarted.iPid = fork();
    if (xStarted.iPid == 0)
    {
        close(aiPipe[0]);
        std::string sAnswer = "-";
        if (chdir(rsFolder.c_str()) == 0)
        {
            // As at a server's start: the default directory.
            Kelto_LogFile_SetDirectory("logfiles", false);
            const std::string sChoice =
                Kelto_LogFile_ChooseDirectoryWithLockFile(szGiven, "instance.lock", true);
            char szReason[128] = {};
            const bool bReady = Kelto_LogFile_PrepareDirectory(szReason, sizeof(szReason));
            if (bReady)
                std::ofstream(sChoice + "/dedicated_console.txt") << "run of " << getpid();
            sAnswer = sChoice + "|" + (bReady ? "ready" : szReason);
        }
        ssize_t iIgnored = write(aiPipe[1], sAnswer.c_str(), sAnswer.size() + 1);
        (void)iIgnored;
        close(aiPipe[1]);
        for (;;)
            pause();
    }
    close(aiPipe[1]);
    char szAnswer[KELTO_LOGFILE_MAX_PATH * 2] = {};
    const ssize_t iRead = read(aiPipe[0], szAnswer, sizeof(szAnswer) - 1);
    close(aiPipe[0]);
    const std::string sAnswer = iRead > 0 ? szAnswer : "";
    const size_t uBar = sAnswer.find('|');
    if (uBar == std::string::npos)
        return xStarted;
    xStarted.sChoice = sAnswer.substr(0, uBar);
    xStarted.bReady = sAnswer.substr(uBar + 1) == "ready";
    xStarted.bTaken = sAnswer.substr(uBar + 1) == "another running server writes its logs there";
    return xStarted;
}

std::string ReadWhole(const std::string& rsPath)
{
    std::ifstream xFile(rsPath);
    return std::string(std::istreambuf_iterator<char>(xFile), std::istreambuf_iterator<char>());
}

u32 CountEntries(const std::string& rsFolder)
{
    u32 uCount = 0;
    if (DIR* pxFolder = opendir(rsFolder.c_str()))
    {
        while (const dirent* pxEntry = readdir(pxFolder))
            uCount += pxEntry->d_name[0] != '.';
        closedir(pxFolder);
    }
    return uCount;
}
} // namespace

// Two servers given one log folder would move each other's live logs into the backups and write
// into the same files: the second is refused and touches nothing, until the first ends, however
// it ends. One started without -logdir keeps out of a "logfiles" that a -logdir holds.
TEST(LogDirectoryTest, ALogFolderInUseByARunningServerIsRefusedToASecondUntilTheFirstEnds)
{
    Kelto_TempLogDirectory xFolder;
    const std::string sFolder = xFolder.GetDirectory();

    const Started xFirst = StartServerLogs(sFolder, "shared");
    ASSERT_GT(xFirst.iPid, 0);
    EXPECT_EQ(xFirst.sChoice, "shared");
    EXPECT_TRUE(xFirst.bReady);
    EXPECT_FALSE(xFirst.bTaken);
    const std::string sFirstRun = "run of " + std::to_string(xFirst.iPid);
    EXPECT_EQ(ReadWhole(sFolder + "/shared/dedicated_console.txt"), sFirstRun);

    const Started xSecond = StartServerLogs(sFolder, "shared");
    ASSERT_GT(xSecond.iPid, 0);
    EXPECT_FALSE(xSecond.bReady);
    EXPECT_TRUE(xSecond.bTaken);
    // The first one's logs stay where it writes them, and no backup was made of them.
    EXPECT_EQ(ReadWhole(sFolder + "/shared/dedicated_console.txt"), sFirstRun);
    EXPECT_EQ(CountEntries(sFolder + "/logfile_backups"), 0u);

    // The default folder held by a -logdir: a start without one keeps out, as from a running default.
    const Started xNamedDefault = StartServerLogs(sFolder, "logfiles");
    ASSERT_GT(xNamedDefault.iPid, 0);
    EXPECT_TRUE(xNamedDefault.bReady);
    const Started xDefault = StartServerLogs(sFolder, nullptr);
    ASSERT_GT(xDefault.iPid, 0);
    EXPECT_EQ(xDefault.sChoice, "logfiles_" + std::to_string(xDefault.iPid));
    EXPECT_TRUE(xDefault.bReady);
    EXPECT_EQ(ReadWhole(sFolder + "/logfiles/dedicated_console.txt"), "run of " + std::to_string(xNamedDefault.iPid));
    // And a -logdir naming the folder a default start holds is refused.
    EndInstance(xNamedDefault.iPid);
    const Started xDefaultAgain = StartServerLogs(sFolder, nullptr);
    EXPECT_EQ(xDefaultAgain.sChoice, "logfiles");
    const Started xNamedAfter = StartServerLogs(sFolder, "logfiles");
    EXPECT_TRUE(xNamedAfter.bTaken);

    // A server killed outright frees its folder: the next start takes it and keeps its run.
    EndInstance(xFirst.iPid);
    const Started xThird = StartServerLogs(sFolder, "shared");
    ASSERT_GT(xThird.iPid, 0);
    EXPECT_TRUE(xThird.bReady);
    EXPECT_FALSE(xThird.bTaken);
    EXPECT_EQ(CountEntries(sFolder + "/logfile_backups"), 1u);
    EXPECT_EQ(ReadWhole(sFolder + "/shared/dedicated_console.txt"), "run of " + std::to_string(xThird.iPid));

    for (const pid_t iPid : {xSecond.iPid, xDefault.iPid, xDefaultAgain.iPid, xNamedAfter.iPid, xThird.iPid})
        EndInstance(iPid);
}

TEST(LogDirectoryTest, BackupKeepsTheLastFiveRunsDirectoriesBesideIt)
{
    Kelto_TempLogDirectory xFolder;
    char szOld[4096];
    ASSERT_NE(getcwd(szOld, sizeof(szOld)), nullptr);
    ASSERT_EQ(chdir(xFolder.GetDirectory().c_str()), 0);
    auto MakeRun = [](const char* szDirectory, const char* szFile, time_t iWritten) {
        mkdir(szDirectory, 0755);
        {
            std::ofstream xFile(std::string(szDirectory) + "/" + szFile);
            xFile << "a run's report";
        }
        const timespec axTimes[2] = {{iWritten, 0}, {iWritten, 0}};
        utimensat(AT_FDCWD, szDirectory, axTimes, 0);
    };
    auto BackupOf = [](const char* szFolder, const char* szName, time_t iWritten) {
        struct tm xLocal;
        localtime_r(&iWritten, &xLocal);
        char szStamp[32];
        strftime(szStamp, sizeof(szStamp), "_%Y%m%d_%H%M%S", &xLocal);
        return std::string(szFolder) + "/" + szName + szStamp;
    };
    struct stat xStat;
    const time_t iFirst = 1700000000;
    MakeRun("oldlogs", "Assert!.txt", iFirst);
    std::string sPrevious = Kelto_LogFile_GetDirectory();
    EXPECT_TRUE(Kelto_LogFile_SetDirectory("oldlogs", true));
    EXPECT_NE(stat("oldlogs", &xStat), 0);
    const std::string sFirstBackup = BackupOf("logfile_backups", "oldlogs", iFirst);
    EXPECT_EQ(stat((sFirstBackup + "/Assert!.txt").c_str(), &xStat), 0) << sFirstBackup;

    // Five generations: each start adds its run's backup and lets only the oldest go beyond five,
    // so a loop of quick restarts keeps the first failure for four more. A run that ended in the
    // same second as the one before it gets a suffix instead of its place.
    const time_t aiRuns[] = {iFirst + 60, iFirst + 120, iFirst + 180, iFirst + 240, iFirst + 240, iFirst + 300};
    for (const time_t iRun : aiRuns)
    {
        MakeRun("oldlogs", "debugger_output.txt", iRun);
        EXPECT_TRUE(Kelto_LogFile_SetDirectory("oldlogs", true));
        EXPECT_NE(stat("oldlogs", &xStat), 0);
    }
    std::vector<std::string> asKept;
    if (DIR* pxBackups = opendir("logfile_backups"))
    {
        while (const dirent* pxEntry = readdir(pxBackups))
            if (std::strncmp(pxEntry->d_name, "oldlogs_", 8) == 0)
                asKept.push_back(std::string("logfile_backups/") + pxEntry->d_name);
        closedir(pxBackups);
    }
    std::sort(asKept.begin(), asKept.end());
    const std::vector<std::string> asExpected = {
        BackupOf("logfile_backups", "oldlogs", iFirst + 120), BackupOf("logfile_backups", "oldlogs", iFirst + 180),
        BackupOf("logfile_backups", "oldlogs", iFirst + 240), BackupOf("logfile_backups", "oldlogs", iFirst + 240) + "_2",
        BackupOf("logfile_backups", "oldlogs", iFirst + 300)};
    EXPECT_EQ(asKept, asExpected);
    for (const std::string& rsKept : asKept)
        EXPECT_EQ(stat((rsKept + "/debugger_output.txt").c_str(), &xStat), 0) << rsKept;

    // A directory given by a path keeps its backups beside it.
    ASSERT_EQ(mkdir("deep", 0755), 0);
    MakeRun("deep/logs", "dedicated_console.txt", iFirst);
    EXPECT_TRUE(Kelto_LogFile_SetDirectory("deep/logs/", true));
    EXPECT_EQ(stat((BackupOf("deep/logfile_backups", "logs", iFirst) + "/dedicated_console.txt").c_str(), &xStat), 0);

    // A folder that is no log directory of this program is never moved: one holding a
    // folder, one without any of its logs; nor is a missing one (nothing reported).
    MakeRun("operators", "debugger_output.txt", iFirst);
    ASSERT_EQ(mkdir("operators/documents", 0755), 0);
    MakeRun("notes", "plan.txt", iFirst);
    for (const char* szKept : {"operators", "notes", "missing"})
    {
        EXPECT_TRUE(Kelto_LogFile_SetDirectory(szKept, true));
        EXPECT_EQ(stat(szKept, &xStat) == 0, std::string(szKept) != "missing") << szKept;
        EXPECT_NE(stat(BackupOf("logfile_backups", szKept, iFirst).c_str(), &xStat), 0) << szKept;
    }
    Kelto_LogFile_SetDirectory(sPrevious.c_str(), false);
    ASSERT_EQ(chdir(szOld), 0);
}

TEST(LogDirectoryTest, PreparingMakesTheDirectoryWithItsParentsOrSaysWhyItCannot)
{
    Kelto_TempLogDirectory xFolder;
    const std::string sPrevious = xFolder.GetDirectory();
    const std::string sFile = xFolder.GetDirectory() + "/plain_file";
    {
        std::ofstream xFile(sFile);
        xFile << "x";
    }
    struct Case
    {
        std::string sDirectory;
        bool bUsable;
        const char* szReason;
    };
    const Case axCases[] = {
        {xFolder.GetDirectory() + "/a/b/c", true, ""},
        {xFolder.GetDirectory() + "/a/b/c/", true, ""},
        {xFolder.GetDirectory() + "/a", true, ""},
        {sFile + "/logs", false, "Not a directory"},
        {sFile, false, "Not a directory"},
    };
    for (const Case& rxCase : axCases)
    {
        Kelto_LogFile_SetDirectory(rxCase.sDirectory.c_str(), false);
        char szReason[128] = {};
        EXPECT_EQ(Kelto_LogFile_PrepareDirectory(szReason, sizeof(szReason)), rxCase.bUsable) << rxCase.sDirectory;
        EXPECT_STREQ(szReason, rxCase.szReason) << rxCase.sDirectory;
        struct stat xStat;
        if (rxCase.bUsable)
        {
            EXPECT_TRUE(stat(rxCase.sDirectory.c_str(), &xStat) == 0 && S_ISDIR(xStat.st_mode)) << rxCase.sDirectory;
        }
    }

    Kelto_LogFile_SetDirectory(sPrevious.c_str(), false);

    // A folder the server may not write: refused, and the lock's failure there
    // is no reason to take a second instance's directory. Checked in a child
    // that gives up root's rights (root may write everywhere).
    const std::string sLocked = xFolder.GetDirectory() + "/locked";
    ASSERT_EQ(mkdir(sLocked.c_str(), 0555), 0);
    ASSERT_EQ(chmod(xFolder.GetDirectory().c_str(), 0755), 0);
    const pid_t iChild = fork();
    if (iChild == 0)
    {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        if (access(sLocked.c_str(), W_OK) == 0)
            _exit(2);
        Kelto_LogFile_SetDirectory("logfiles", false);
        const std::string sChoice = Kelto_LogFile_ChooseDirectoryWithLockFile(nullptr, (sLocked + "/lock").c_str());
        Kelto_LogFile_SetDirectory((sLocked + "/logs").c_str(), false);
        char szReason[128] = {};
        const bool bUsable = Kelto_LogFile_PrepareDirectory(szReason, sizeof(szReason));
        _exit(sChoice == "logfiles" && !bUsable && std::string(szReason) == "Permission denied" ? 0 : 1);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(iChild, &iStatus, 0), iChild);
    ASSERT_TRUE(WIFEXITED(iStatus));
    if (WEXITSTATUS(iStatus) == 2 || WEXITSTATUS(iStatus) == 3)
        GTEST_SKIP() << "no unprivileged user to try an unwritable folder with";
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
}
