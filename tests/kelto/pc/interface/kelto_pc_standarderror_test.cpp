#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/interface/kelto_pc_standarderror.h"
#include "support/kelto_test_asserts.h"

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
