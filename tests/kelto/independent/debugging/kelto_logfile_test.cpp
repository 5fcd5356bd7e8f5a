/*
 * Checks log files by writing them and reading the bytes back from a temporary log folder. Some
 * tests go through the shared manager behind Kelto_LogFile_Printf and name their files with Track,
 * so that the folder object closes them at the end; others use a local Kelto_LogFile_Manager.
 * Assertion reports land in Assert!.txt in the same folder, which is how tests see that a misuse
 * was reported. The threaded tests join their threads before they read a log.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <vector>
#include <string>
#include <thread>
#include <unistd.h>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_logfilemanager.h"
#include "kelto/independent/debugging/kelto_logtest_support.h"

namespace
{
// Works out the expected file content separately from the logger. It looks at the previous input
// character, so "\r\n\n" becomes "\r\n\r\n": the first line feed already has its carriage return
// and the second gains one.
std::string WithCarriageReturns(const std::string& rsText)
{
    std::string sOut;
    for (std::size_t i = 0; i < rsText.size(); ++i)
    {
        if (rsText[i] == '\n' && (i == 0 || rsText[i - 1] != '\r'))
            sOut += '\r';
        sOut += rsText[i];
    }
    return sOut;
}
} // namespace

TEST(LogFileTest, PathsBeginningWithTheLogFolderLandInTheLogDirectoryWhateverTheirSpelling)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("x.txt");
    char szBuffer[KELTO_LOGFILE_MAX_PATH];
    EXPECT_EQ(std::string(Kelto_LogFile_RedirectPath("LOGFILES\\sub\\x.txt", szBuffer, sizeof(szBuffer))),
              xLogs.GetDirectory() + "/sub/x.txt");
    const char* szOther = "other\\x.txt";
    // Both sides are const char*, so this compares addresses: a path outside the log folder comes
    // back as the very pointer passed in.
    EXPECT_EQ(Kelto_LogFile_RedirectPath(szOther, szBuffer, sizeof(szBuffer)), szOther);
    // The name starts with the folder's letters but no separator follows them, so it must stay as
    // it is.
    EXPECT_EQ(Kelto_LogFile_RedirectPath("logfilesx.txt", szBuffer, sizeof(szBuffer)), std::string("logfilesx.txt"));

    // Three spellings, one record and one file.
    u32 uOpen = Kelto_LogFile_Manager::GetInstance().GetNumOpenFiles();
    // The first spelling used creates x.txt; the later ones must find the same record, or the
    // upper-case one would make a second file where file names are case-sensitive. The count is
    // compared with uOpen because the shared manager may already hold other files.
    EXPECT_TRUE(Kelto_LogFile_Printf("LogFiles\\x.txt", "%s", "a"));
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles/x.txt", "%s", "b"));
    EXPECT_TRUE(Kelto_LogFile_Printf("LOGFILES\\X.TXT", "%s", "c"));
    EXPECT_EQ(Kelto_LogFile_Manager::GetInstance().GetNumOpenFiles(), uOpen + 1);
    EXPECT_EQ(xLogs.Read("x.txt"), "abc");
}

TEST(LogFileTest, LineFeedsGainCarriageReturnsAcrossChunkBoundaries)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("crlf.txt");
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles\\crlf.txt", "%s", "a\nb\r\nc"));
    EXPECT_EQ(xLogs.Read("crlf.txt"), "a\r\nb\r\nc");

    // A 3000-character text spans several 1023-byte chunks; a carriage return
    // that ends one chunk must still pair with the line feed opening the next.
    std::string sText;
    // Mixes ready-made pairs, lone line feeds and runs of 16 characters, so that line ends fall at
    // irregular distances from the chunk edges.
    for (int i = 0; sText.size() < 3000; ++i)
        sText += (i % 7 == 0) ? "\r\n" : (i % 5 == 0) ? "\n" : "0123456789abcdef";
    // Puts "\r\n\n" at each critical place around a 1023-byte edge. After 1021 characters the pair
    // ends the first chunk and the lone line feed opens the second; after 1022 the edge splits the
    // pair; after 1023 the pair opens the second chunk.
    for (std::size_t uBoundary : {1021u, 1022u, 1023u})
    {
        std::string sEdge = std::string(uBoundary, 'y') + "\r\n\n" + sText;
        // Open empties the file, so each round reads back only its own text.
        Kelto_LogFile_Open("logfiles\\crlf.txt");
        EXPECT_TRUE(Kelto_LogFile_Write("logfiles\\crlf.txt", sEdge.c_str(), static_cast<u32>(sEdge.size())));
        EXPECT_EQ(xLogs.Read("crlf.txt"), WithCarriageReturns(sEdge)) << uBoundary;
    }
}

TEST(LogFileTest, ControlCharactersOfOutsideTextNeverReachALog)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("ctl.txt");
    // A retitling and a screen clear (C0), a C1 CSI in UTF-8, DEL and BEL; tab,
    // line ends and ordinary UTF-8 stay.
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles\\ctl.txt", "name %s.\n", "\x1b]0;x\x07\x1b[2J\xC2\x9B" "1m\x7f\tcaf\xC3\xA9\xC2\xA0"));
    // Each control character turns into one "?", including the two-byte C2 9B. C2 A0 lies just
    // past the C1 range and is kept. The input literal is split after \x9B because a hex escape
    // would otherwise take in the digit 1 that follows.
    EXPECT_EQ(xLogs.Read("ctl.txt"), "name ?]0;x??[2J?1m?\tcaf\xC3\xA9\xC2\xA0.\r\n");
}

TEST(LogFileTest, FirstOpenOfARunEmptiesTheFileAndOpenStartsItAfresh)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("old.txt");
    {
        // Written directly, not through the manager, to stand for a leftover file. The inner block
        // closes the stream before the manager opens the same path.
        std::ofstream xOld(xLogs.PathOf("old.txt"));
        xOld << "from an earlier run";
    }
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles\\old.txt", "%d", 1));
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles\\old.txt", "%d", 2));
    EXPECT_EQ(xLogs.Read("old.txt"), "12");
    // An explicit Open empties the file even though it is already open, so "12" is gone and only
    // "3" remains.
    EXPECT_TRUE(Kelto_LogFile_Open("logfiles\\old.txt"));
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles\\old.txt", "%d", 3));
    EXPECT_EQ(xLogs.Read("old.txt"), "3");
}

TEST(LogFileTest, MissingLogDirectoryIsCreated)
{
    Kelto_TempLogDirectory xLogs;
    std::string sDirectory = xLogs.GetDirectory() + "/fresh";
    Kelto_LogFile_SetDirectory(sDirectory.c_str(), false);
    EXPECT_TRUE(Kelto_LogFile_Printf("logfiles\\made.txt", "%s", "ok"));
    // Closed by hand because the file lies in the "fresh" subfolder, where the folder object's own
    // clean-up does not look for it.
    Kelto_LogFile_Manager::GetInstance().Close("logfiles\\made.txt");
    EXPECT_EQ(xLogs.Read("fresh/made.txt"), "ok");
    Kelto_LogFile_SetDirectory(xLogs.GetDirectory().c_str(), false);
}

TEST(LogFileTest, XmlDocumentsGetTheirHeaderAndTheClosedFormStaysComplete)
{
    Kelto_TempLogDirectory xLogs;
    Kelto_LogFile_Manager xManager;
    // In the closed form the file ends with </kelto> after each write. The second write must
    // therefore go in before that tag and put it back, giving <a/><a/> inside a single root
    // element.
    EXPECT_TRUE(xManager.Write("logfiles\\closed.xml", "<a/>", 4, LOGFILE_TYPE_XML_CLOSED));
    EXPECT_EQ(xLogs.Read("closed.xml"), "<?xml version=\"1.0\"?><kelto><a/></kelto>");
    EXPECT_TRUE(xManager.Write("logfiles\\closed.xml", "<a/>", 4, LOGFILE_TYPE_XML_CLOSED));
    EXPECT_EQ(xLogs.Read("closed.xml"), "<?xml version=\"1.0\"?><kelto><a/><a/></kelto>");

    // The open form writes the header and the opening tag but no closing tag, so later text is
    // simply appended.
    EXPECT_TRUE(xManager.Write("logfiles\\open.xml", "<b/>", 4, LOGFILE_TYPE_XML));
    // Plain text may go into an open document.
    EXPECT_TRUE(xManager.Write("logfiles\\open.xml", "t\n", 2, LOGFILE_TYPE_PLAIN_TEXT));
    EXPECT_EQ(xLogs.Read("open.xml"), "<?xml version=\"1.0\"?><kelto><b/>t\r\n");

    // Opening writes the header at once, before there is any content, and discards the earlier
    // document.
    EXPECT_TRUE(xManager.Open("logfiles\\open.xml", LOGFILE_TYPE_XML));
    EXPECT_EQ(xLogs.Read("open.xml"), "<?xml version=\"1.0\"?><kelto>");
}

TEST(LogFileTest, MismatchedTypeIsReportedAndStillWritten)
{
    Kelto_TempLogDirectory xLogs;
    Kelto_LogFile_Manager xManager;
    // The assertion generation is a global, so its value is kept here and put back at the end for
    // the tests that follow.
    unsigned int uGeneration = g_uAssertGeneration;
    Kelto_Assert_NewIgnoreGeneration();
    EXPECT_TRUE(xManager.Write("logfiles\\plain.txt", "p", 1, LOGFILE_TYPE_PLAIN_TEXT));
    // The record keeps the type it was opened with: the text is appended as it is, with no XML
    // header, and the mismatch only leads to a report.
    EXPECT_TRUE(xManager.Write("logfiles\\plain.txt", "<x/>", 4, LOGFILE_TYPE_XML));
    EXPECT_EQ(xLogs.Read("plain.txt"), "p<x/>");
    EXPECT_NE(xLogs.Read("Assert!.txt").find("Mismatched macro usage?"), std::string::npos);
    g_uAssertGeneration = uGeneration;
}

TEST(LogFileTest, AfterShutdownNoFileOpens)
{
    Kelto_TempLogDirectory xLogs;
    Kelto_LogFile_Manager xManager;
    EXPECT_TRUE(xManager.Write("logfiles\\before.txt", "1", 1, LOGFILE_TYPE_PLAIN_TEXT));
    // Shutdown is final for this manager. Afterwards it refuses a path it had open before as well
    // as a new one, creates no file for the new one, and leaves what was already written in place.
    xManager.Shutdown();
    EXPECT_EQ(xManager.GetNumOpenFiles(), 0u);
    EXPECT_FALSE(xManager.Write("logfiles\\before.txt", "2", 1, LOGFILE_TYPE_PLAIN_TEXT));
    EXPECT_FALSE(xManager.Write("logfiles\\after.txt", "3", 1, LOGFILE_TYPE_PLAIN_TEXT));
    EXPECT_FALSE(xManager.Open("logfiles\\after.txt", LOGFILE_TYPE_PLAIN_TEXT));
    EXPECT_EQ(xLogs.Read("before.txt"), "1");
    EXPECT_FALSE(xLogs.Exists("after.txt"));
}

TEST(LogFileTest, TheThirtyThirdFileIsRefusedAndReported)
{
    Kelto_TempLogDirectory xLogs;
    Kelto_LogFile_Manager xManager;
    unsigned int uGeneration = g_uAssertGeneration;
    Kelto_Assert_NewIgnoreGeneration();
    // Fills every record with f0 to f31, so that f32 is the first file over the limit.
    for (u32 i = 0; i < Kelto_LogFile_Manager::MAX_OPEN_LOGFILES; ++i)
    {
        std::string sPath = "logfiles\\f" + std::to_string(i) + ".txt";
        ASSERT_TRUE(xManager.Write(sPath.c_str(), "x", 1, LOGFILE_TYPE_PLAIN_TEXT)) << i;
    }
    // The refusal must come before the file is created, so no empty f32.txt may be left behind.
    EXPECT_FALSE(xManager.Write("logfiles\\f32.txt", "x", 1, LOGFILE_TYPE_PLAIN_TEXT));
    EXPECT_FALSE(xLogs.Exists("f32.txt"));
    EXPECT_NE(xLogs.Read("Assert!.txt").find("Need to increase MAX_OPEN_LOGFILES!"), std::string::npos);
    // Files already open keep working; a closed one frees a record.
    EXPECT_TRUE(xManager.Write("logfiles\\f0.txt", "y", 1, LOGFILE_TYPE_PLAIN_TEXT));
    // Closing f0 frees the one record that lets f32, refused a moment ago, be opened.
    xManager.Close("logfiles\\f0.txt");
    EXPECT_TRUE(xManager.Write("logfiles\\f32.txt", "x", 1, LOGFILE_TYPE_PLAIN_TEXT));
    g_uAssertGeneration = uGeneration;
}

// The limit report takes the assertion lock and writes the assertion log; a
// report running on another thread holds the assertion lock and wants the
// manager. The limit must therefore be reported after the manager lock is
// released, or the two threads wait for each other for ever.
TEST(LogFileDeathTest, LimitReportDoesNotDeadlockWithAConcurrentReport)
{
    // The statement runs in a child process. If the two threads block each other, alarm(20) ends
    // the child by a signal, which does not count as exit code 0. Exit code 3 means that the
    // threads finished but the limit was never reported.
    EXPECT_EXIT(
        {
            alarm(20);
            Kelto_TempLogDirectory xLogs;
            Kelto_LogFile_Manager& rxManager = Kelto_LogFile_Manager::GetInstance();
            Kelto_LogFile_Printf("logfiles\\Assert!.txt", "%s", "start\n");
            Kelto_LogFile_Printf("logfiles\\debugger_output.txt", "%s", "start\n");
            for (u32 i = 0; rxManager.GetNumOpenFiles() < Kelto_LogFile_Manager::MAX_OPEN_LOGFILES; ++i)
            {
                // The assertion log and the debugger output were opened before this loop, so
                // reports can still be written once these files have used up the remaining
                // records.
                std::string sPath = "logfiles\\fill" + std::to_string(i) + ".txt";
                rxManager.Write(sPath.c_str(), "x", 1, LOGFILE_TYPE_PLAIN_TEXT);
            }
            std::thread xReporter([] {
                for (int i = 0; i < 300; ++i)
                {
                    // A fresh site variable for each report, so nothing kept there carries over
                    // from one round to the next.
                    unsigned int uAssertSite = 0;
                    Kelto_Assert_Report("r.cpp", i, "false", "concurrent", &uAssertSite);
                }
            });
            for (int i = 0; i < 300; ++i)
            {
                // Each name is new and the table is full, so each of the 300 writes takes the
                // limit path while the other thread is reporting.
                std::string sPath = "logfiles\\over" + std::to_string(i) + ".txt";
                rxManager.Write(sPath.c_str(), "x", 1, LOGFILE_TYPE_PLAIN_TEXT);
            }
            xReporter.join();
            bool bReported = xLogs.Read("Assert!.txt").find("MAX_OPEN_LOGFILES") != std::string::npos;
            _exit(bReported ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LogFileConcurrencyTest, ReportsAndPrintsFromManyThreadsStayWhole)
{
    Kelto_TempLogDirectory xLogs;
    xLogs.Track("shared.txt");
    const int iThreads = 4;
    const int iEach = 50;
    std::vector<std::thread> axThreads;
    for (int t = 0; t < iThreads; ++t)
    {
        // t is captured by value because the loop variable changes while the threads run.
        axThreads.emplace_back([t] {
            for (int i = 0; i < iEach; ++i)
            {
                unsigned int uAssertSite = 0;
                // The line number differs for each report: thread 2 in round 7 gives 2007, and i
                // stays below 1000, so threads cannot collide.
                Kelto_Assert_Report("c.cpp", t * 1000 + i, "false", "threaded", &uAssertSite);
                Kelto_LogFile_Printf("logfiles\\shared.txt", "thread %d line %03d %s\n", t, i,
                                     "..............................................");
            }
        });
    }
    for (std::thread& rxThread : axThreads)
        rxThread.join();

    std::string sLog = xLogs.Read("Assert!.txt");
    // The pattern runs across several lines of a report, so text from another thread in the middle
    // would break the match and lower the count below 4 * 50 = 200.
    EXPECT_EQ(Kelto_Occurrences(sLog, "Assertion failed: false\r\n\r\nthreaded\r\n\r\nSource file:\r\nc.cpp @ "),
              iThreads * iEach);
    // Counts the closing rule of each report in the same way, so a cut-off ending shows up too.
    EXPECT_EQ(Kelto_Occurrences(sLog, std::string(80, '-') + "\r\n\r\n\r\n"), iThreads * iEach);

    std::string sShared = xLogs.Read("shared.txt");
    std::istringstream xLines(sShared);
    std::string sLine;
    int iLines = 0;
    while (std::getline(xLines, sLine))
    {
        ++iLines;
        // getline removes only the line feed, so the carriage return is still there and the
        // pattern asks for it. The match must cover the whole line, so two interleaved prints fail
        // here even if the line count happens to be right.
        EXPECT_TRUE(std::regex_match(sLine, std::regex("thread [0-3] line [0-9]{3} \\.{46}\r"))) << sLine;
    }
    EXPECT_EQ(iLines, iThreads * iEach);
}

// Log files are found by the name hash of their path; its values must be
// those of the rule the manager always used (h * 31 + signed byte, ASCII
// upper case folded, "\" read as "/").
TEST(LogFileManagerTest, PathHashIsTheNameHashRule)
{
    // A plain version of the rule to compare against. For "ab" it gives 97 * 31 + 98 = 3105.
    auto Reference = [](const char* szPath) {
        u32 uHash = 0;
        for (const char* p = szPath; *p; ++p)
        {
            char c = *p;
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            else if (c == '\\')
                c = '/';
            // The byte is widened with its sign, so 0xFF adds -1, modulo 2^32, and not 255.
            // Reading it as unsigned would change the hash of any path with bytes above 0x7F.
            uHash = uHash * 31u + static_cast<u32>(static_cast<s32>(static_cast<signed char>(c)));
        }
        return uHash;
    };
    // The last path holds the neighbours of the letter ranges, "@", "[", "`" and "{", which must
    // not be folded. The one before it has bytes above 0x7F, and the empty path must give 0.
    const char* aszPaths[] = {"", "logfiles/Assert!.txt", "LOGFILES\\ASSERT!.TXT", "logfiles_1234/net.txt",
                              "caf\xc3\xa9/\xff\x80.log", "[Z]@`{a}"};
    for (const char* szPath : aszPaths)
        EXPECT_EQ(Kelto_LogFile_Manager::HashPath(szPath), Reference(szPath)) << szPath;
    EXPECT_EQ(Kelto_LogFile_Manager::HashPath("logfiles/Assert!.txt"),
              Kelto_LogFile_Manager::HashPath("LOGFILES\\ASSERT!.TXT"));
    // Tested apart from the list because the reference reads through its pointer; a null path
    // hashes to 0, like an empty one.
    EXPECT_EQ(Kelto_LogFile_Manager::HashPath(nullptr), 0u);
}
