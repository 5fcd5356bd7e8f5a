#include <algorithm>
#include <fstream>

#include <sys/stat.h>

#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_cfgfilereader.h"
#include "kelto/independent/interface/kelto_commandconsole_refusal.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{
bool ExecCommand(const Kelto_UnicodeChar* wszFileName, bool bNoParameter, bool bHelp)
{
    if (bNoParameter || bHelp)
    {
        Kelto_CommandConsole::Printf("Exec a config file.");
        return true;
    }
    return Kelto_CfgFileReader::ExecFile(wszFileName);
}

class CfgFileReaderTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_CommandConsole::AddCmd_WString(u"Exec", ExecCommand);
        Kelto_CommandConsole::AddVar_Float(u"MaxFrameRate", &m_fMaxFrameRate, 0.0f, 300.0f);
        Kelto_CommandConsole::AddVar_Float(u"TimeScale", &m_fTimeScale, 0.0f, 2.0f);
        Kelto_CommandConsole::AddVar_String(u"Server.Name", m_awcName, 16);
        Kelto_CommandConsole::AddVar_Int(u"Server.Count", &m_iCount, 0, 1000);
    }
    std::string WriteFile(const char* szName, const std::string& rsBytes)
    {
        const std::string sPath = m_xLogs.PathOf(szName);
        std::ofstream xFile(sPath, std::ios::binary);
        xFile << rsBytes;
        return sPath;
    }
    // The text as UTF-16 with the byte-order mark, little-endian unless asked.
    static std::string Utf16(const std::string& rsText, bool bBigEndian = false)
    {
        std::string sBytes = bBigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : rsText)
        {
            if (bBigEndian)
                sBytes += '\0';
            sBytes += c;
            if (!bBigEndian)
                sBytes += '\0';
        }
        return sBytes;
    }
    // The lines shown with each line carried onto the next ones joined back to the whole text expected
    // at its place; a line over the console's 127 characters comes back marked, so that it never matches.
    static Lines Rejoined(const Lines& asShown, const Lines& asWhole)
    {
        const auto Characters = [](const std::string& rs) {
            return std::count_if(rs.begin(), rs.end(),
                                 [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        };
        Lines asJoined;
        for (size_t u = 0; u < asShown.size(); ++u)
        {
            const std::string* psWhole = asJoined.size() < asWhole.size() ? &asWhole[asJoined.size()] : nullptr;
            std::string sLine = asShown[u];
            bool bOver = Characters(sLine) > 127;
            while (psWhole && sLine.size() < psWhole->size() && u + 1 < asShown.size() &&
                   psWhole->compare(0, sLine.size(), sLine) == 0)
            {
                sLine += asShown[++u];
                bOver = bOver || Characters(asShown[u]) > 127;
            }
            asJoined.push_back(bOver ? "(a line over 127 characters) " + sLine : sLine);
        }
        return asJoined;
    }
    Lines Exec(const std::string& rsPath, bool* pbResult = nullptr)
    {
        IO().TakeLines();
        const std::u16string sPath = Kelto_ToWide(rsPath);
        const bool bResult = Kelto_CfgFileReader::ExecFile(sPath.c_str());
        if (pbResult)
            *pbResult = bResult;
        return IO().TakeLines();
    }

    float m_fMaxFrameRate = 60.0f;
    float m_fTimeScale = 1.0f;
    Kelto_UnicodeChar m_awcName[16] = u"";
    int m_iCount = 0;
};

// Reads the parsed lines of a file without running them.
class LineReader
{
public:
    explicit LineReader(const std::string& rsPath) : m_pxReader(Platform_CreateCfgFileReader())
    {
        const std::u16string sPath = Kelto_ToWide(rsPath);
        m_bOpened = m_pxReader->Open(sPath.c_str());
        m_bParsed = m_bOpened && m_pxReader->Parse();
        m_pxReader->Close();
    }
    ~LineReader() { delete m_pxReader; }
    // "number|name|value|raw" per line.
    Lines Describe() const
    {
        Lines asLines;
        for (const Kelto_CfgFileReader::Line* pxLine = m_pxReader->GetFirstLine(); pxLine; pxLine = pxLine->m_pxNext)
            asLines.push_back(std::to_string(pxLine->m_uLineNumber) + "|" + Kelto_ToUTF8(pxLine->m_wszName) + "|" +
                              Kelto_ToUTF8(pxLine->m_wszValue) + "|" + Kelto_ToUTF8(pxLine->m_wszRawLine));
        return asLines;
    }
    Kelto_CfgFileReader* m_pxReader;
    bool m_bOpened = false;
    bool m_bParsed = false;
};
} // namespace

TEST_F(CfgFileReaderTest, ConfigurationFileRunsEachLineAndReportsBadOnes)
{
    const std::string sNested = WriteFile("nested.cfg", "Server.Count 7\nServer.Name \"co op\"\n");
    const std::string sText = "// server settings\r\n"
                              "\r\n"
                              "MaxFrameRate 30 // the cap\r\n"
                              "   TimeScale\t0.5\r\n"
                              "TimeScale 2.5\r\n"
                              "No.Such.Name 1\r\n"
                              "Server.Count " +
                              std::string(120, '9') +
                              "\r\n"
                              "Exec " +
                              sNested +
                              "\r\n"
                              "\\\\ a comment of the executor\r\n"
                              "No.Such.Name 2\r\n"
                              "MaxFrameRate";
    const std::string sMain = WriteFile("server.cfg", sText);

    bool bResult = false;
    const Lines asLines = Exec(sMain, &bResult);
    EXPECT_TRUE(bResult);
    const Lines asExpected = {
        "Loaded and parsed config '" + sMain + "'",
        // A refusal names the file and line first, whole over as many console lines as it takes.
        sMain + ":5: Could not set floating point variable 'TimeScale' because value specified was outside "
                "permitted range.",
        "Allowed range of TimeScale: [0.0,2.0]",
        sMain + ":6: Invalid command or variable 'No.Such.Name'.",
        sMain + ":7: Too long, max length 127. Ignoring command Server.Count " + std::string(120, '9') + ".",
        "Loaded and parsed config '" + sNested + "'",
        // Every unknown name is said with its line, though the assertion's site reports once.
        sMain + ":10: Invalid command or variable 'No.Such.Name'.",
        "MaxFrameRate: 30.000000",
    };
    EXPECT_EQ(asExpected, Rejoined(asLines, asExpected));
    EXPECT_FLOAT_EQ(30.0f, m_fMaxFrameRate);
    EXPECT_FLOAT_EQ(0.5f, m_fTimeScale);
    EXPECT_EQ(7, m_iCount);
    EXPECT_EQ("co op", Kelto_ToUTF8(m_awcName));
    // A file's unknown name is its console line alone: no report beside it.
    EXPECT_EQ(std::string::npos, TakeReports().find("Invalid command or variable"));

    // Typed lookups mark their lines used, and used lines are not run.
    LineReader xReader(sMain);
    ASSERT_TRUE(xReader.m_bParsed);
    float fValue = 0.0f;
    u32 uLine = 0;
    EXPECT_EQ(Kelto_CfgFileReader::LOOKUP_FOUND, xReader.m_pxReader->GetFloat(u"maxframerate", &fValue, &uLine));
    EXPECT_FLOAT_EQ(30.0f, fValue);
    EXPECT_EQ(3u, uLine);
    int iValue = 0;
    EXPECT_EQ(Kelto_CfgFileReader::LOOKUP_NOT_CONVERTED, xReader.m_pxReader->GetInt(u"TimeScale", &iValue, &uLine));
    EXPECT_EQ(4u, uLine);
    EXPECT_EQ(Kelto_CfgFileReader::LOOKUP_NOT_FOUND, xReader.m_pxReader->GetBool(u"Missing", nullptr));
    const Kelto_UnicodeChar* wszValue = nullptr;
    EXPECT_EQ(Kelto_CfgFileReader::LOOKUP_FOUND, xReader.m_pxReader->GetString(u"EXEC", &wszValue));
    EXPECT_EQ(sNested, Kelto_ToUTF8(wszValue));
    m_fMaxFrameRate = 60.0f;
    m_iCount = 0;
    IO().TakeLines();
    xReader.m_pxReader->Execute();
    EXPECT_FLOAT_EQ(60.0f, m_fMaxFrameRate);
    EXPECT_EQ(0, m_iCount);
}

TEST_F(CfgFileReaderTest, AMissingFileIsReportedAndAnEmptyOneLoadsWithNothingToRun)
{
    const std::string sMissing = m_xLogs.PathOf("missing.cfg");
    bool bResult = true;
    EXPECT_EQ(Lines{"Failed to load config '" + sMissing + "'"}, Exec(sMissing, &bResult));
    EXPECT_FALSE(bResult);
    const std::string sEmpty = WriteFile("empty.cfg", "");
    EXPECT_EQ(Lines{"Loaded and parsed config '" + sEmpty + "'"}, Exec(sEmpty, &bResult));
    EXPECT_TRUE(bResult);

    // Through the console line, as the operator types it.
    EXPECT_EQ(Lines({"> Exec " + sMissing, "Failed to load config '" + sMissing + "'"}), Type("Exec " + sMissing));
}

TEST_F(CfgFileReaderTest, AFileThatRunsItselfStopsAtSixteenLevels)
{
    const std::string sPath = m_xLogs.PathOf("loop.cfg");
    WriteFile("loop.cfg", "Server.Count 1\nExec " + sPath + "\n");
    const Lines asLines = Exec(sPath);
    ASSERT_EQ(17u, asLines.size());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ("Loaded and parsed config '" + sPath + "'", asLines[i]);
    EXPECT_EQ("Files nested more than 16 deep. Ignoring '" + sPath + "'.", asLines[16]);
    EXPECT_EQ(1, m_iCount);

    // The depth is given back: the next file runs normally.
    const std::string sPlain = WriteFile("plain.cfg", "Server.Count 3\n");
    EXPECT_EQ(Lines{"Loaded and parsed config '" + sPlain + "'"}, Exec(sPlain));
    EXPECT_EQ(3, m_iCount);
}

TEST_F(CfgFileReaderTest, LinesSplitIntoNameAndValue)
{
    const std::string sText = "MaxFrameRate 30 // comment\n"
                              "\"two words\" \"a value\"\n"
                              "\"unclosed quote\n"
                              "a\tb c\n"
                              "tab\tseparated\n"
                              "\"quoted\"tail x\n"
                              "// only a comment\n"
                              "\n"
                              "   \n"
                              "name \"http://x\"\n"
                              "\" x \" v\n"
                              "last line";
    const std::string sPath = WriteFile("split.cfg", sText);
    LineReader xReader(sPath);
    ASSERT_TRUE(xReader.m_bParsed);
    const Lines asExpected = {
        "1|MaxFrameRate|30|MaxFrameRate 30",
        "2|two words|a value|\"two words\" \"a value\"",
        // A line with an unmatched quote is kept whole, to be refused when the file runs.
        "3|||\"unclosed quote",
        "4|a\tb|c|a\tb c",
        "5|tab|separated|tab\tseparated",
        "6|\"quoted\"tail x||\"quoted\"tail x",
        "7|||",
        "9|||",
        // Quotes do not protect a "//": what is left has an unmatched quote.
        "10|||name \"http:",
        "11|x|v|\" x \" v",
        "12|last|line|last line",
    };
    EXPECT_EQ(asExpected, xReader.Describe());

    // The same text as UTF-16 with the byte-order mark gives the same lines.
    LineReader xWide(WriteFile("split16.cfg", Utf16(sText)));
    ASSERT_TRUE(xWide.m_bParsed);
    EXPECT_EQ(asExpected, xWide.Describe());
}

// One mistake, two roads: typed, its refusal is the line alone; run from a file, the same line
// with the file and line before it, so that an operator can find it; a help line after it stays
// as it is.
TEST_F(CfgFileReaderTest, AFilesRefusalNamesItsFileAndLineWhereTheTypedOneIsTheTextAlone)
{
    Kelto_CommandConsole::AddCmd_UInt(u"Server.Kick", [](unsigned, bool, bool) { return true; });
    const struct
    {
        const char* szLine;
        Lines asTyped; // the answer typed, after the echo; its first line is the refusal
    } aCases[] = {
        {"Server.Count abc", {"Could not set integer variable 'Server.Count' because value specified was invalid."}},
        {"Server.Count 5000",
         {"Could not set integer variable 'Server.Count' because value specified was outside permitted range.",
          "Allowed range of Server.Count: [0,1000]"}},
        {"MaxFrameRate fast",
         {"Could not set floating point variable 'MaxFrameRate' because value specified was invalid."}},
        {"No.Such 1", {"Invalid command or variable 'No.Such'."}},
        {"Server.Kick abc", {"Server.Kick: ERROR: Invalid parameter (requires an integer)."}},
        {"Server.Kick -3", {"Server.Kick: ERROR: Parameter cannot be negative."}},
    };
    for (const auto& rxCase : aCases)
    {
        Lines asTyped = {std::string("> ") + rxCase.szLine};
        asTyped.insert(asTyped.end(), rxCase.asTyped.begin(), rxCase.asTyped.end());
        EXPECT_EQ(asTyped, Type(rxCase.szLine)) << rxCase.szLine;

        // "c.cfg:2: " stands before the refusal.
        const std::string sPath = WriteFile("c.cfg", std::string("Server.Count 4\n") + rxCase.szLine + "\n");
        Lines asFromFile = {"Loaded and parsed config '" + sPath + "'", sPath + ":2: " + rxCase.asTyped[0]};
        asFromFile.insert(asFromFile.end(), rxCase.asTyped.begin() + 1, rxCase.asTyped.end());
        EXPECT_EQ(asFromFile, Rejoined(Exec(sPath), asFromFile)) << rxCase.szLine;
        EXPECT_EQ(4, m_iCount) << rxCase.szLine;
        // An operator's mistake is its line alone, whichever road it came by.
        EXPECT_EQ("", TakeReports()) << rxCase.szLine;
    }
}

// A file in a deep folder: its refusal is said whole, its file and line first, carried onto the
// lines after it within the console's 127 characters a line, on the display and in the ring the
// console keeps when the display has no output of its own. One that fits is its one line as
// before; ordinary output is still cut at 127 characters.
TEST_F(CfgFileReaderTest, ARefusalLongerThanAConsoleLineGoesOnOverTheNextLinesWhole)
{
    const std::string sRefusal = ":2: Invalid command or variable 'No.Such'.";
    const struct
    {
        size_t uLength; // of the whole refusal, its file's path in front
        size_t uLines;  // console lines it takes
    } aCases[] = {{126, 1}, {127, 1}, {128, 2}, {250, 2}, {700, 6}};
    for (const bool bOwnOutput : {true, false})
    {
        Settings xSettings;
        xSettings.bOwnOutput = bOwnOutput;
        Restart(xSettings);
        Kelto_CommandConsole::AddVar_Int(u"Server.Count", &m_iCount, 0, 1000);
        for (const auto& rxCase : aCases)
        {
            // Folders of up to 100 characters, so that the refusal has the length asked for.
            std::string sPath = m_xLogs.GetDirectory() + "/" + std::to_string(rxCase.uLength);
            mkdir(sPath.c_str(), 0700);
            const size_t uFolders = rxCase.uLength - sRefusal.size() - std::string("/c.cfg").size();
            ASSERT_TRUE(sPath.size() + 2 <= uFolders);
            while (sPath.size() < uFolders)
            {
                const size_t uRest = uFolders - sPath.size();
                sPath += "/" + std::string(uRest > 101 ? std::min<size_t>(100, uRest - 3) : uRest - 1, 'd');
                mkdir(sPath.c_str(), 0700);
            }
            sPath += "/c.cfg";
            std::ofstream(sPath) << "Server.Count 4\nNo.Such 1\n";
            const std::string sWhole = sPath + sRefusal;
            ASSERT_EQ(rxCase.uLength, sWhole.size());

            m_iCount = 0;
            u32 uRingBefore = 0;
            Kelto_CommandConsole::GetOutputLines(nullptr, nullptr, &uRingBefore, nullptr);
            Lines asShown = Exec(sPath);
            if (!bOwnOutput)
            {
                const Kelto_UnicodeChar* const* ppwszRing = nullptr;
                u32 uOldest = 0, uUsed = 0;
                Kelto_CommandConsole::GetOutputLines(&ppwszRing, &uOldest, &uUsed, nullptr);
                EXPECT_TRUE(asShown.empty());
                for (u32 u = uRingBefore; u < uUsed; ++u)
                    asShown.push_back(Kelto_ToUTF8(ppwszRing[(uOldest + u) % KELTO_COMMAND_CONSOLE_MAX_LINES]));
            }
            const Lines asExpected = {("Loaded and parsed config '" + sPath + "'").substr(0, 127), sWhole};
            EXPECT_EQ(asExpected, Rejoined(asShown, asExpected)) << rxCase.uLength << (bOwnOutput ? "" : ", ring");
            EXPECT_EQ(1 + rxCase.uLines, asShown.size()) << rxCase.uLength << (bOwnOutput ? "" : ", ring");
            EXPECT_EQ(4, m_iCount);
        }
    }
    // Typed, a refusal at the limit is its one line as before, and one past it goes on.
    Restart(Settings());
    const std::string sName(127 - std::string("Invalid command or variable ''.").size(), 'n');
    EXPECT_EQ((Lines{"> " + sName, "Invalid command or variable '" + sName + "'."}), Type(sName));
    const Lines asTyped = Type(sName + "m");
    const Lines asTypedWhole = {"> " + sName + "m", "Invalid command or variable '" + sName + "m'."};
    EXPECT_EQ(asTypedWhole, Rejoined(asTyped, asTypedWhole));
    EXPECT_EQ(3u, asTyped.size());
    // A character outside the 16-bit range across the limit goes to the next line whole.
    IO().TakeLines();
    char16_t awcAcross[130] = {};
    std::fill_n(awcAcross, 126, u'a');
    awcAcross[126] = 0xD83D;
    awcAcross[127] = 0xDE00;
    awcAcross[128] = u'b';
    Kelto_CommandConsole_PrintRefusal_Wide(u"%s", awcAcross);
    EXPECT_EQ((Lines{std::string(126, 'a'), "\xF0\x9F\x98\x80" "b"}), IO().TakeLines());
    EXPECT_EQ("", TakeReports());
}

TEST_F(CfgFileReaderTest, OutsideInputIsRefusedLineByLineAndNothingOfARefusedLineRuns)
{
    // "{file}" stands for the file's path; a line is kept to 511 characters.
    const std::string sLongReport =
        "{file}:1: Too long, max length 127. Ignoring command " + std::string(511, 'x') + ".";
    struct Case
    {
        const char* szWhat;
        std::string sBytes;
        Lines asReports; // after "Loaded and parsed"
        int iCount;      // "Server.Count" after the file ran
        std::string sName;
    };
    const Case aCases[] = {
        // Once cut at 511 characters, the tail ran as a command of its own.
        {"over-long line", std::string(600, 'x') + " Server.Count 9\nServer.Count 4\n", {sLongReport}, 4, ""},
        {"over-long line, UTF-16", Utf16(std::string(600, 'x') + " Server.Count 9\nServer.Count 4\n"),
         {sLongReport}, 4, ""},
        // A comment is a comment however long: its tail is no command either.
        {"over-long comment", "// " + std::string(600, 'y') + " Server.Count 9\nServer.Count 4\n", {}, 4, ""},
        {"over-long comment after a command", "Server.Count 4 // " + std::string(3000, 'y') + " Quit\n", {}, 4, ""},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFServer.Count 4\nServer.Name caf\xC3\xA9\n", {}, 4, "caf\xC3\xA9"},
        // Not UTF-8 (an overlong "/", a stray byte): that line alone is refused.
        // Shown as its bytes: printable ones as they are, the others as \xNN.
        {"line not UTF-8", "Server.Name a\xC0\xAF" "b\nServer.Count 4\nServer.Name \xE9t\xE9\x1B[2J\nServer.Name ok\n",
         {"{file}:1: Not valid UTF-8. Ignoring command Server.Name a\\xc0\\xafb.",
          "{file}:3: Not valid UTF-8. Ignoring command Server.Name \\xe9t\\xe9\\x1b[2J."},
         4, "ok"},
        // An operator's typo: one line naming the file and the line, and the line does not run.
        {"an unmatched double quote", "Server.Name \"co op\nServer.Count 4\nServer.Name \"a\" \"b\n",
         {"{file}:1: Unmatched double quote. Ignoring command Server.Name \"co op.",
          "{file}:3: Unmatched double quote. Ignoring command Server.Name \"a\" \"b."},
         4, ""},
        {"bad bytes inside a comment", "Server.Count 4 // \xC0\xAF\xFF\n", {}, 4, ""},
        // A 0 byte ends the file: the lines before it run, and it is reported.
        {"0 byte", std::string("Server.Count 4\nServer.Co\0unt 6\nServer.Count 7\n", 45),
         {"{file}:2: Holds a 0 byte. Ignoring the rest of the file."}, 4, ""},
        {"0 byte, UTF-16", Utf16(std::string("Server.Count 4\n\0Server.Count 7\n", 31)),
         {"{file}:2: Holds a 0 byte. Ignoring the rest of the file."}, 4, ""},
        // The big-endian mark reads as the little-endian one does, with its bytes the other way round.
        {"UTF-16 big-endian", Utf16("Server.Count 4\r\nServer.Name co op\n", true), {}, 4, "co op"},
        {"over-long line, UTF-16 big-endian", Utf16(std::string(600, 'x') + " Server.Count 9\nServer.Count 4\n", true),
         {sLongReport}, 4, ""},
        // Control characters never reach the terminal or a log.
        {"control characters", "Server.Name a\x1b[2J\x07z\nServer.Count 4\n", {}, 4, "a\xEF\xBF\xBD[2J\xEF\xBF\xBDz"},
    };
    for (const Case& xCase : aCases)
    {
        m_iCount = 0;
        m_awcName[0] = 0;
        const std::string sPath = WriteFile("outside.cfg", xCase.sBytes);
        bool bResult = false;
        Lines asExpected = {"Loaded and parsed config '" + sPath + "'"};
        for (std::string sReport : xCase.asReports)
        {
            if (const size_t uAt = sReport.find("{file}"); uAt != std::string::npos)
                sReport.replace(uAt, 6, sPath);
            asExpected.push_back(sReport);
        }
        EXPECT_EQ(asExpected, Rejoined(Exec(sPath, &bResult), asExpected)) << xCase.szWhat;
        EXPECT_TRUE(bResult) << xCase.szWhat;
        EXPECT_EQ(xCase.iCount, m_iCount) << xCase.szWhat;
        EXPECT_EQ(xCase.sName, Kelto_ToUTF8(m_awcName)) << xCase.szWhat;
        // A file's bytes are the operator's: refused lines write no assertion report.
        EXPECT_EQ("", TakeReports()) << xCase.szWhat;
    }
}

// Files from any system: a line ends at a line feed, a carriage return, or the two together, in
// UTF-8 and UTF-16 alike, for "Exec" and "Run"; the line numbers count those ends.
TEST_F(CfgFileReaderTest, LinesEndAtALineFeedACarriageReturnOrBoth)
{
    struct Case
    {
        const char* szWhat;
        const char* szFirstEnd;
        const char* szSecondEnd;
    };
    const Case aCases[] = {
        {"line feeds", "\n", "\n"},
        {"carriage return and line feed", "\r\n", "\r\n"},
        {"carriage returns alone", "\r", "\r"},
        {"both kinds in one file", "\r", "\r\n"},
    };
    Kelto_FileAccess::Initialise();
    for (const Case& xCase : aCases)
    {
        const std::string sText = std::string("Server.Count 4") + xCase.szFirstEnd + "Server.Name x" +
                                  xCase.szSecondEnd + "MaxFrameRate 30" + xCase.szFirstEnd;
        const Lines asParsed = {"1|Server.Count|4|Server.Count 4", "2|Server.Name|x|Server.Name x",
                                "3|MaxFrameRate|30|MaxFrameRate 30"};
        EXPECT_EQ(asParsed, LineReader(WriteFile("ends.cfg", sText)).Describe()) << xCase.szWhat;
        EXPECT_EQ(asParsed, LineReader(WriteFile("ends16.cfg", Utf16(sText))).Describe()) << xCase.szWhat << ", UTF-16";
        const std::string sBatch = WriteFile("ends.txt", sText);
        EXPECT_EQ((Lines{"> Run " + sBatch, "> Server.Count 4", "> Server.Name x", "> MaxFrameRate 30"}),
                  Type("Run " + sBatch))
            << xCase.szWhat;
    }
    // An empty line between two carriage returns is a line: the next one is line 3.
    EXPECT_EQ((Lines{"1|Server.Count|4|Server.Count 4", "3|Server.Name|x|Server.Name x"}),
              LineReader(WriteFile("blank.cfg", "Server.Count 4\r\rServer.Name x\r")).Describe());
    Kelto_FileAccess::Shutdown();
}

TEST_F(CfgFileReaderTest, OnlyRegularFilesOfBoundedSizeAreLoaded)
{
    // A FIFO would hold the frame loop inside open (no writer ever comes).
    const std::string sFifo = m_xLogs.PathOf("fifo.cfg");
    ASSERT_EQ(0, mkfifo(sFifo.c_str(), 0600));
    bool bResult = true;
    EXPECT_EQ(Lines{"Failed to load config '" + sFifo + "'"}, Exec(sFifo, &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Lines{"Failed to load config '" + m_xLogs.PathOf("") + "'"}, Exec(m_xLogs.PathOf("")));

    // The largest file loads; one byte more is refused with its reason. Memory
    // stays one line plus the parsed lines: empty lines keep nothing.
    const u32 uMax = Kelto_CfgFileReader::MAX_FILE_BYTES;
    EXPECT_EQ(256u * 1024u, uMax);
    const std::string sLine = "Server.Count 4\n";
    const std::string sLargest = WriteFile("largest.cfg", sLine + std::string(uMax - sLine.size(), '\n'));
    EXPECT_EQ(Lines{"Loaded and parsed config '" + sLargest + "'"}, Exec(sLargest, &bResult));
    EXPECT_TRUE(bResult);
    EXPECT_EQ(4, m_iCount);
    const std::string sLarger = WriteFile("larger.cfg", "Server.Count 5\n" + std::string(uMax - sLine.size() + 1, '\n'));
    EXPECT_EQ((Lines{"Config file '" + sLarger + "' is larger than 262144 bytes.",
                     "Failed to load config '" + sLarger + "'"}),
              Exec(sLarger, &bResult));
    EXPECT_FALSE(bResult);
    EXPECT_EQ(4, m_iCount);
}

TEST_F(CfgFileReaderTest, RunRefusesWhatExecRefuses)
{
    Kelto_FileAccess::Initialise();
    const std::string sFifo = m_xLogs.PathOf("fifo.txt");
    ASSERT_EQ(0, mkfifo(sFifo.c_str(), 0600));
    EXPECT_EQ((Lines{"> Run " + sFifo, "Run", "    Could not find the specified file."}), Type("Run " + sFifo));

    std::string sBytes = "Server.Count 1\n" + std::string(130, 'x') + " Server.Count 9\n"
                         "Server.Name \xC0\xAF\nServer.Name a\x1b[2Jb\nServer.Count 2\n";
    sBytes += std::string("Server.Co\0unt 3\nServer.Count 4\n", 31);
    const std::string sBatch = WriteFile("batch.txt", sBytes);
    const Lines asLines = Type("Run " + sBatch);
    const Lines asExpected = {
        "> Run " + sBatch,
        "> Server.Count 1",
        ("Run file line too long. Max length 126. Ignoring command " + std::string(130, 'x')).substr(0, 127),
        "Run file line 3 is not valid UTF-8. Ignoring command Server.Name \xEF\xBF\xBD.",
        "> Server.Name a\xEF\xBF\xBD[2Jb",
        "> Server.Count 2",
        "Run file line 6 holds a 0 byte. Ignoring the rest of the file.",
    };
    EXPECT_EQ(asExpected, asLines);
    EXPECT_EQ(2, m_iCount);
    EXPECT_EQ("a\xEF\xBF\xBD[2Jb", Kelto_ToUTF8(m_awcName));

    Kelto_FileAccess::Shutdown();
}

TEST_F(CfgFileReaderTest, ExecAndRunShareTheNestingLimit)
{
    Kelto_FileAccess::Initialise();
    const std::string sConfig = m_xLogs.PathOf("a.cfg");
    const std::string sBatch = m_xLogs.PathOf("b.txt");
    WriteFile("a.cfg", "Server.Count 1\nRun " + sBatch + "\n");
    WriteFile("b.txt", "Exec " + sConfig + "\n");
    const Lines asLines = Exec(sConfig);
    // Exec, Run, Exec, ... : the seventeenth file is refused, the others finish.
    EXPECT_EQ(1, std::count(asLines.begin(), asLines.end(),
                            "Files nested more than 16 deep. Ignoring '" + sConfig + "'."));
    EXPECT_EQ(8, std::count(asLines.begin(), asLines.end(), "Loaded and parsed config '" + sConfig + "'"));
    EXPECT_EQ(8, std::count(asLines.begin(), asLines.end(), "> Exec " + sConfig));
    Kelto_FileAccess::Shutdown();

    // Everything was given back.
    EXPECT_EQ(Lines{"Loaded and parsed config '" + sConfig + "'"},
              (WriteFile("a.cfg", "Server.Count 2\n"), Exec(sConfig)));
    EXPECT_EQ(2, m_iCount);
}
