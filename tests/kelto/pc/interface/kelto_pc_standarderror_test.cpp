#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <regex>
#include <string>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/interface/kelto_pc_standarderror.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_other_user_terminal.h"

namespace
{
// Standard error on a pipe of the test's own, which it fills and reads; put back afterwards.
class StandardErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe(m_aiPipe), 0);
        m_iSaved = dup(STDERR_FILENO);
        ASSERT_GE(m_iSaved, 0);
        ASSERT_GE(dup2(m_aiPipe[1], STDERR_FILENO), 0);
        fcntl(m_aiPipe[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override
    {
        dup2(m_iSaved, STDERR_FILENO);
        close(m_iSaved);
        Kelto_PC_StandardError_TakeDroppedLines();
        close(m_aiPipe[0]);
        close(m_aiPipe[1]);
    }

    // The pipe full to its last byte, with whole lines, as a reader that stopped leaves it.
    void Fill()
    {
        const int iFlags = fcntl(m_aiPipe[1], F_GETFL);
        fcntl(m_aiPipe[1], F_SETFL, iFlags | O_NONBLOCK);
        const std::string sChunk = std::string(4095, 'f') + "\n";
        while (write(m_aiPipe[1], sChunk.data(), sChunk.size()) == static_cast<ssize_t>(sChunk.size()))
        {
        }
        while (write(m_aiPipe[1], "\n", 1) == 1)
        {
        }
        // Standard error itself blocks again, as a shell hands it over.
        fcntl(m_aiPipe[1], F_SETFL, iFlags);
    }

    // What the reader finds once it reads again, offered until nothing more comes.
    std::string ReadAll()
    {
        std::string sRead;
        for (u32 uRound = 0; uRound < 100; ++uRound)
        {
            char acBuffer[65536];
            ssize_t iBytes = 0;
            while ((iBytes = read(m_aiPipe[0], acBuffer, sizeof(acBuffer))) > 0)
                sRead.append(acBuffer, static_cast<size_t>(iBytes));
            Kelto_PC_StandardError_Flush();
            iBytes = read(m_aiPipe[0], acBuffer, sizeof(acBuffer));
            if (iBytes <= 0)
                break;
            sRead.append(acBuffer, static_cast<size_t>(iBytes));
        }
        return sRead;
    }

    int m_aiPipe[2] = {-1, -1};
    int m_iSaved = -1;
};
} // namespace

TEST_F(StandardErrorTest, AReaderThatStoppedNeverHoldsTheWriterAndThenGetsWholeLinesAndTheCount)
{
    Fill();
    const auto xStart = std::chrono::steady_clock::now();
    {
        // An assertion report writes its first line here: it must not wait for the reader.
        Kelto_TestAssertCapture xCapture;
        KELTO_ASSERT(false, "a report while standard error is not read");
        EXPECT_TRUE(xCapture.Has("a report while standard error is not read"));
    }
    u32 uQueued = 0;
    for (u32 u = 0; u < 400; ++u)
    {
        const std::string sLine = "line " + std::to_string(u) + " " + std::string(40, 'x') + "\nnot this";
        uQueued += Kelto_PC_StandardError_WriteLine(sLine.data(), static_cast<u32>(sLine.size())) ? 1 : 0;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - xStart, std::chrono::seconds(5)) << "the writer waited for its reader";
    ASSERT_GT(uQueued, 0u);
    ASSERT_LT(uQueued, 400u) << "the queue is bounded";

    // The reader comes back: the fill, then each queued line whole and in order, then the count.
    std::string sRead = ReadAll();
    std::string sLines;
    for (size_t uAt = 0; uAt < sRead.size();)
    {
        const size_t uEnd = sRead.find('\n', uAt);
        ASSERT_NE(uEnd, std::string::npos) << "a line without its end: " << sRead.substr(uAt);
        const std::string sLine = sRead.substr(uAt, uEnd - uAt);
        if (!sLine.empty() && sLine.find_first_not_of('f') != std::string::npos &&
            sLine.find("Assertion failed") != 0)
            sLines += sLine + "\n";
        uAt = uEnd + 1;
    }
    std::string sExpected;
    for (u32 u = 0; u < uQueued; ++u)
        sExpected += "line " + std::to_string(u) + " " + std::string(40, 'x') + "\n";
    sExpected += "(" + std::to_string(400 - uQueued) +
                 " lines of standard error not shown: the output was not read; see Assert!.txt)\n";
    EXPECT_EQ(sLines, sExpected);
    EXPECT_EQ(Kelto_PC_StandardError_TakeDroppedLines(), 0u) << "the count was said once";
}

namespace
{
volatile sig_atomic_t s_iAlarms = 0;
void OnAlarm(int) { s_iAlarms = s_iAlarms + 1; }
} // namespace

// A pipe made by another user cannot be opened again non-blocking; its inherited blocking
// description is filled through the polled road, which must stop at a full pipe rather than wait
// (an alarm would break a write that waits), and go on once the reader has read.
TEST(PolledOutput, ABlockingPipeTakesWhatFitsAndNeverWaits)
{
    struct sigaction xAlarm = {}, xPrevious = {};
    xAlarm.sa_handler = &OnAlarm;
    ASSERT_EQ(sigaction(SIGALRM, &xAlarm, &xPrevious), 0);
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    const u32 uPiece = Kelto_PC_PolledOutputPiece(aiPipe[1]);
    EXPECT_EQ(uPiece, static_cast<u32>(PIPE_BUF));
    std::string sLines;
    while (sLines.size() < 8192)
        sLines += "a console line that nobody reads\n";
    s_iAlarms = 0;
    alarm(5);
    long iWritten = 0;
    u64 uTotal = 0;
    while ((iWritten = Kelto_PC_WriteWhatFits(aiPipe[1], uPiece, sLines.data(), static_cast<u32>(sLines.size()))) > 0)
    {
        EXPECT_LE(static_cast<u32>(iWritten), uPiece);
        uTotal += static_cast<u64>(iWritten);
    }
    const int iError = errno;
    alarm(0);
    EXPECT_EQ(s_iAlarms, 0) << "a write waited for the reader";
    EXPECT_EQ(iWritten, -1);
    EXPECT_EQ(iError, EAGAIN) << strerror(iError);
    EXPECT_EQ(uTotal, static_cast<u64>(fcntl(aiPipe[1], F_GETPIPE_SZ))) << "the pipe is filled to its last page";

    // The reader reads again: the pipe takes more.
    char acBuffer[8192];
    ASSERT_EQ(read(aiPipe[0], acBuffer, sizeof(acBuffer)), static_cast<ssize_t>(sizeof(acBuffer)));
    EXPECT_GT(Kelto_PC_WriteWhatFits(aiPipe[1], uPiece, sLines.data(), static_cast<u32>(sLines.size())), 0);
    // A file never waits: it takes no polled road.
    const int iFile = open("/dev/null", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(Kelto_PC_PolledOutputPiece(iFile), 0u);
    close(iFile);
    close(aiPipe[0]);
    close(aiPipe[1]);
    sigaction(SIGALRM, &xPrevious, nullptr);
}

// Standard error on a terminal root made, for a program run as another user: it cannot open the
// terminal again non-blocking, and the terminal is not its controlling one. A reader that stops
// holds up no writer; the lines it later reads are whole and in order, and with the dropped ones
// said in their notes they are all. Checked in a child that gives up root's rights; the parent is
// the watchdog that finds a child held up in a write.
TEST(PolledOutput, AnotherUsersTerminalThatStopsReadingNeverHoldsUpTheWriter)
{
    const u32 uNumLines = 4000;
    const std::string sFill(100, 'x');
    Kelto_TestOtherUserTerminal xTerminal;
    u32 uDone = 0;
    if (!xTerminal.Run(Kelto_TestOtherUserTerminal::Use::StandardError,
                       "a write to the terminal that was not read held up the writer",
                       [&]
                       {
                           for (u32 u = 0; u < uNumLines; ++u)
                           {
                               const std::string sLine = "report " + std::to_string(u) + " " + sFill;
                               Kelto_PC_StandardError_WriteLine(sLine.c_str(), static_cast<u32>(sLine.size()));
                           }
                           xTerminal.Report(1);
                           while (!xTerminal.StopAsked())
                               Kelto_PC_StandardError_Flush();
                       },
                       uDone))
        return;

    // The reader is back: what waited arrives, and notes of what it missed, until every line is
    // accounted for (or nothing more comes).
    const std::regex xLine("report ([0-9]+) " + sFill + "\r?");
    const std::regex xNote("\\(([0-9]+) lines of standard error not shown: the output was not read; see Assert!\\.txt\\)\r?");
    std::smatch xMatch;
    u32 uNumWhole = 0, uNumDropped = 0;
    long iLast = -1;
    std::string sShown;
    while (uNumWhole + uNumDropped < uNumLines && xTerminal.ReadMore(sShown))
    {
        for (std::string sLine; Kelto_TestOtherUserTerminal::TakeWholeLine(sShown, sLine);)
        {
            if (std::regex_match(sLine, xMatch, xNote))
            {
                uNumDropped += static_cast<u32>(std::stoul(xMatch[1]));
                continue;
            }
            ASSERT_TRUE(std::regex_match(sLine, xMatch, xLine)) << "not a whole line: " << sLine;
            const long iNumber = std::stol(xMatch[1]);
            EXPECT_GT(iNumber, iLast);
            iLast = iNumber;
            ++uNumWhole;
        }
    }
    ASSERT_NO_FATAL_FAILURE(xTerminal.Stop());
    EXPECT_GT(uNumDropped, 0u);
    EXPECT_EQ(uNumWhole + uNumDropped, uNumLines) << uNumWhole << " whole, " << uNumDropped << " dropped, the last line "
                                                  << iLast;
}

// The writer's owner leaves at exit right after its last lines ("Bye!"): what the thread had taken
// is still written, and the pipe ends once it has been (the thread's own description closes).
TEST(OutputWriter, WhatItTookIsWrittenAfterItsOwnerLeft)
{
    for (u32 uRound = 0; uRound < 20; ++uRound)
    {
        int aiPipe[2];
        ASSERT_EQ(pipe(aiPipe), 0);
        const std::string sLines = "round " + std::to_string(uRound) + ": Match ended.\nBye!\n";
        {
            Kelto_PC_OutputWriter xWriter(aiPipe[1]);
            ASSERT_TRUE(xWriter.IsRunning());
            ASSERT_EQ(xWriter.Offer(sLines.data(), static_cast<u32>(sLines.size())), static_cast<long>(sLines.size()));
        }
        close(aiPipe[1]);
        std::string sRead;
        char acBuffer[256];
        ssize_t iBytes = 0;
        while ((iBytes = read(aiPipe[0], acBuffer, sizeof(acBuffer))) > 0)
            sRead.append(acBuffer, static_cast<size_t>(iBytes));
        close(aiPipe[0]);
        EXPECT_EQ(sRead, sLines) << "round " << uRound;
    }
}

// At exit the queue waits for a reader that reads, and a bounded while only for one that stopped.
TEST_F(StandardErrorTest, AtExitTheLastLinesReachAReaderAndAStoppedOneHoldsTheExitOnlyItsBound)
{
    Fill();
    const std::string sLine = "the last report line";
    ASSERT_TRUE(Kelto_PC_StandardError_WriteLine(sLine.c_str(), static_cast<u32>(sLine.size())));
    const auto xStart = std::chrono::steady_clock::now();
    Kelto_PC_StandardError_FlushAtExit(0);
    EXPECT_LT(std::chrono::steady_clock::now() - xStart, std::chrono::seconds(2)) << "a stopped reader held the exit";

    // The reader reads again: everything queued reaches it at exit.
    char acBuffer[65536];
    while (read(m_aiPipe[0], acBuffer, sizeof(acBuffer)) > 0)
    {
    }
    Kelto_PC_StandardError_FlushAtExit(KELTO_PC_EXIT_FLUSH_MILLISECONDS);
    std::string sRead;
    ssize_t iBytes = 0;
    while ((iBytes = read(m_aiPipe[0], acBuffer, sizeof(acBuffer))) > 0)
        sRead.append(acBuffer, static_cast<size_t>(iBytes));
    EXPECT_NE(sRead.find(sLine + "\n"), std::string::npos) << sRead;
}
