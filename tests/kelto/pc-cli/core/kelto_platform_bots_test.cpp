#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kelto/pc-cli/core/kelto_platform_bots.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "tests/kelto/independent/core/core_assertwatch.h"

namespace
{

bool g_bNetworkRunning = false;
bool NetworkRunning()
{
    return g_bNetworkRunning;
}

// Bots run a harmless program, the network answer and the clock come from the test.
class Bots : public testing::Test
{
protected:
    void SetUp() override
    {
        g_bNetworkRunning = false;
        // A log is emptied when first opened in a run: not while a watch reads it.
        Kelto_LogFile_Open(Kelto_Assert_GetLogfilePath());
        Kelto_LogFile_Open("logfiles/debugger_output.txt");
        Kelto_Platform_SetBotNetworkQuery(NetworkRunning);
        Kelto_Platform_SetBotExecutable("/bin/true");
        Kelto_Platform_EndBots();
        Kelto_Platform_Cmd_BotStartID(1, false, false);
    }
    void TearDown() override
    {
        Kelto_Platform_EndBots();
        EXPECT_EQ(Kelto_Platform_GetNumBotProcesses(), 0u);
        Kelto_Platform_SetBotExecutable(nullptr);
        Kelto_Platform_SetBotNetworkQuery(nullptr);
    }
    // Waits for started children to end by themselves and be reaped.
    static bool ReapedWithin(std::chrono::seconds xLimit)
    {
        const auto xEnd = std::chrono::steady_clock::now() + xLimit;
        while (Kelto_Platform_GetNumBotProcesses() > 0 && std::chrono::steady_clock::now() < xEnd)
        {
            Kelto_Platform_ReapBots();
            std::this_thread::yield();
        }
        return Kelto_Platform_GetNumBotProcesses() == 0;
    }
};

TEST_F(Bots, CommandsSetThePendingCounts)
{
    const struct
    {
        bool (*pfnCommand)(int, bool, bool);
        bool bAutomatch;
    } axCommands[] = {{Kelto_Platform_Cmd_AddBot, false}, {Kelto_Platform_Cmd_AddAutomatchingBot, true}};
    for (const auto& xCommand : axCommands)
    {
        EXPECT_TRUE(xCommand.pfnCommand(5, false, false));
        EXPECT_EQ(Kelto_Platform_GetPendingBots(xCommand.bAutomatch), 5);
        EXPECT_TRUE(xCommand.pfnCommand(3, false, false));  // replaces, does not add
        EXPECT_EQ(Kelto_Platform_GetPendingBots(xCommand.bAutomatch), 3);
        EXPECT_FALSE(xCommand.pfnCommand(101, false, false));
        EXPECT_EQ(Kelto_Platform_GetPendingBots(xCommand.bAutomatch), 3);
        EXPECT_TRUE(xCommand.pfnCommand(100, false, false));
        EXPECT_EQ(Kelto_Platform_GetPendingBots(xCommand.bAutomatch), 100);
        EXPECT_TRUE(xCommand.pfnCommand(7, false, true));   // help
        EXPECT_TRUE(xCommand.pfnCommand(7, true, false));   // no parameter: help too
        EXPECT_EQ(Kelto_Platform_GetPendingBots(xCommand.bAutomatch), 100);
        EXPECT_TRUE(xCommand.pfnCommand(-4, false, false));
        EXPECT_EQ(Kelto_Platform_GetPendingBots(xCommand.bAutomatch), 0);
    }
    EXPECT_TRUE(Kelto_Platform_Cmd_BotStartID(500, false, false));
    EXPECT_EQ(Kelto_Platform_GetNextBotID(false), 500u);
    EXPECT_EQ(Kelto_Platform_GetNextBotID(true), 500u);
    EXPECT_TRUE(Kelto_Platform_Cmd_BotStartID(9, true, false));
    EXPECT_TRUE(Kelto_Platform_Cmd_BotStartID(9, false, true));
    EXPECT_EQ(Kelto_Platform_GetNextBotID(false), 500u);
}

#if !__has_include("kelto/independent/interface/kelto_commandconsole.h")
TEST_F(Bots, CommandMessages)
{
    Core_AssertWatch xWatch;
    Kelto_Platform_Cmd_AddBot(101, false, false);
    Kelto_Platform_Cmd_AddAutomatchingBot(0, true, false);
    Kelto_Platform_Cmd_BotStartID(0, false, true);
    Kelto_Platform_Cmd_BotStartID(0, true, false);
    EXPECT_TRUE(xWatch.Saw("can't spawn that many bots."));
    EXPECT_TRUE(xWatch.Saw("Spawn automatch testing client applications."));
    EXPECT_TRUE(xWatch.Saw("Sets start ID for spawned bots."));
    EXPECT_TRUE(xWatch.Saw("Current Regular Bot ID: 1"));
    EXPECT_TRUE(xWatch.Saw("Current Automatch Bot ID: 1"));
}
#endif

TEST_F(Bots, RegularBotsWaitForTheServerAndStartTwoSecondsApart)
{
    Kelto_Platform_Cmd_AddBot(3, false, false);
    for (u32 uNow = 0; uNow <= 10000; uNow += 500)
        Kelto_Platform_SpawnPendingBotsAt(uNow);
    EXPECT_EQ(Kelto_Platform_GetPendingBots(false), 3);
    EXPECT_EQ(Kelto_Platform_GetNextBotID(false), 1u);

    g_bNetworkRunning = true;
    const struct
    {
        u32 uNow;
        int iPending;
        u32 uNextID;
    } axSteps[] = {
        {10001, 2, 2}, {11000, 2, 2}, {12001, 2, 2},  // not later than the next spawn time
        {12002, 1, 3}, {14002, 1, 3}, {14003, 0, 4}, {30000, 0, 4},
    };
    for (const auto& xStep : axSteps)
    {
        Kelto_Platform_SpawnPendingBotsAt(xStep.uNow);
        EXPECT_EQ(Kelto_Platform_GetPendingBots(false), xStep.iPending) << xStep.uNow;
        EXPECT_EQ(Kelto_Platform_GetNextBotID(false), xStep.uNextID) << xStep.uNow;
    }
    EXPECT_TRUE(ReapedWithin(std::chrono::seconds(20)));
}

TEST_F(Bots, AutomatchBotsNeedNoNetworkAndNeverShareAFrameWithRegularOnes)
{
    Kelto_Platform_Cmd_BotStartID(500, false, false);
    Kelto_Platform_Cmd_AddAutomatchingBot(2, false, false);
    Kelto_Platform_Cmd_AddBot(1, false, false);
    Kelto_Platform_SpawnPendingBotsAt(1);
    EXPECT_EQ(Kelto_Platform_GetPendingBots(true), 1);  // no network: only the automatch kind
    EXPECT_EQ(Kelto_Platform_GetNextBotID(true), 501u);

    g_bNetworkRunning = true;
    u32 uNow = 1;
    int iFrames = 0;
    while (Kelto_Platform_GetPendingBots(false) + Kelto_Platform_GetPendingBots(true) > 0 && iFrames < 100)
    {
        const int iBefore = Kelto_Platform_GetPendingBots(false) + Kelto_Platform_GetPendingBots(true);
        uNow += 1000;
        ++iFrames;
        Kelto_Platform_SpawnPendingBotsAt(uNow);
        const int iAfter = Kelto_Platform_GetPendingBots(false) + Kelto_Platform_GetPendingBots(true);
        EXPECT_LE(iBefore - iAfter, 1) << uNow;
    }
    EXPECT_EQ(Kelto_Platform_GetNextBotID(false), 501u);  // regular first once allowed
    EXPECT_EQ(Kelto_Platform_GetNextBotID(true), 502u);
    EXPECT_TRUE(ReapedWithin(std::chrono::seconds(20)));
}

TEST_F(Bots, FailedSpawnKeepsTheIDButSpendsTheAttempt)
{
    Kelto_Platform_SetBotExecutable("/nonexistent/kelto/server");
    Kelto_Platform_Cmd_AddAutomatchingBot(2, false, false);
    {
        Core_AssertWatch xWatch;
        Kelto_Platform_SpawnPendingBotsAt(1);
#if !__has_include("kelto/independent/interface/kelto_commandconsole.h")
        EXPECT_TRUE(xWatch.Saw("Spawn failed : path to /nonexistent/kelto/server not found."));
#endif
    }
    EXPECT_EQ(Kelto_Platform_GetPendingBots(true), 1);
    EXPECT_EQ(Kelto_Platform_GetNextBotID(true), 1u);
    EXPECT_EQ(Kelto_Platform_GetNumBotProcesses(), 0u);
    EXPECT_FALSE(Kelto_Platform_SpawnBot(false));
    EXPECT_EQ(Kelto_Platform_GetNextBotID(false), 1u);
}

TEST_F(Bots, RunningBotsEndWithTheServer)
{
    // A client that would outlive the server by far.
    char acTemplate[] = "/tmp/kelto_bot_XXXXXX";
    ASSERT_NE(mkdtemp(acTemplate), nullptr);
    const std::string sScript = std::string(acTemplate) + "/bot.sh";
    FILE* pxFile = std::fopen(sScript.c_str(), "w");
    ASSERT_NE(pxFile, nullptr);
    std::fputs("#!/bin/sh\nexec sleep 600\n", pxFile);
    std::fclose(pxFile);
    ASSERT_EQ(chmod(sScript.c_str(), 0755), 0);
    Kelto_Platform_SetBotExecutable(sScript.c_str());

    EXPECT_TRUE(Kelto_Platform_SpawnBot(false));
    EXPECT_TRUE(Kelto_Platform_SpawnBot(true));
    EXPECT_EQ(Kelto_Platform_GetNumBotProcesses(), 2u);
    Kelto_Platform_ReapBots();
    EXPECT_EQ(Kelto_Platform_GetNumBotProcesses(), 2u);  // still running
    Kelto_Platform_Cmd_AddBot(4, false, false);
    const auto xStart = std::chrono::steady_clock::now();
    Kelto_Platform_Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - xStart, std::chrono::seconds(10));
    EXPECT_EQ(Kelto_Platform_GetNumBotProcesses(), 0u);
    EXPECT_EQ(Kelto_Platform_GetPendingBots(false), 0);
    std::remove(sScript.c_str());
    rmdir(acTemplate);
}

TEST_F(Bots, ClientsGetNoConsoleInputAndNoDescriptorOfTheServer)
{
    char acTemplate[] = "/tmp/kelto_bot_XXXXXX";
    ASSERT_NE(mkdtemp(acTemplate), nullptr);
    const std::string sDirectory = acTemplate;
    // A descriptor the server holds without close-on-exec, such as a socket or a log file.
    const int iServerFile = open((sDirectory + "/held").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(iServerFile, 3);
    const std::string sScript = sDirectory + "/bot.sh";
    FILE* pxFile = std::fopen(sScript.c_str(), "w");
    ASSERT_NE(pxFile, nullptr);
    std::fprintf(pxFile,
                 "#!/bin/sh\nreadlink /proc/$$/fd/0 > '%s/stdin'\n"
                 "if [ -e /proc/$$/fd/%d ]; then echo held; else echo closed; fi > '%s/descriptor'\n",
                 sDirectory.c_str(), iServerFile, sDirectory.c_str());
    std::fclose(pxFile);
    ASSERT_EQ(chmod(sScript.c_str(), 0755), 0);
    Kelto_Platform_SetBotExecutable(sScript.c_str());

    ASSERT_TRUE(Kelto_Platform_SpawnBot(false));
    EXPECT_TRUE(ReapedWithin(std::chrono::seconds(20)));
    auto ReadLine = [&sDirectory](const char* szName) {
        char acLine[256] = {};
        FILE* pxIn = std::fopen((sDirectory + "/" + szName).c_str(), "r");
        if (pxIn)
        {
            if (!std::fgets(acLine, sizeof(acLine), pxIn))
                acLine[0] = 0;
            std::fclose(pxIn);
        }
        return std::string(acLine);
    };
    EXPECT_EQ(ReadLine("stdin"), "/dev/null\n");
    EXPECT_EQ(ReadLine("descriptor"), "closed\n");
    close(iServerFile);
    EXPECT_EQ(std::system(("rm -rf '" + sDirectory + "'").c_str()), 0);
}

TEST(PlatformCore, MainThreadIsTheRecordedOne)
{
    Kelto_Platform_RecordMainThread();
    EXPECT_TRUE(Kelto_Platform_IsMainThread());
    bool bOther = true;
    std::thread xThread([&bOther]() { bOther = Kelto_Platform_IsMainThread(); });
    xThread.join();
    EXPECT_FALSE(bOther);
}

} // namespace
