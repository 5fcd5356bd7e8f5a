/*
 * Stands in for the console's display and records what the console sends it, so that tests can
 * compare plain strings and counters. The fixture registers a factory, brings the console up, and
 * then reaches the display through a static pointer that the factory sets. The display's settings
 * travel through a second static, which has to be filled before the console starts. Command
 * helpers empty the record first, so the lines they return come from that one command. New
 * assertion reports are found by remembering how long the log file was at the last look.
 */
#ifndef KELTO_CONSOLE_TESTSUPPORT_H
#define KELTO_CONSOLE_TESTSUPPORT_H

// A display double for the command console, a fixture that brings the console
// up around each test, and a reader of the assertion reports made meanwhile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_cmd.h"
#include "kelto/independent/interface/kelto_commandconsole_io.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"

// Null is read as empty text. The result passes through a 1024-byte buffer, so this suits console
// lines and paths, not long documents.
inline std::string Kelto_ToUTF8(const Kelto_UnicodeChar* wszText)
{
    char acText[1024];
    Kelto_StringUtil::WideToUTF8(wszText ? wszText : u"", acText, sizeof(acText));
    return acText;
}

// Each byte becomes one UTF-16 unit without decoding, so only ASCII input keeps its meaning.
inline std::u16string Kelto_ToWide(const std::string& rsText)
{
    return std::u16string(rsText.begin(), rsText.end());
}

class Kelto_TestConsoleIO : public Kelto_CommandConsole_IO
{
public:
    // How the next display made by the factory behaves.
    struct Settings
    {
        bool bOwnOutput = true;
        bool bCanRaise = false;
        bool bKeyInput = true;
        // Characters per display line when the console keeps the ring (0: whole lines).
        u32 uFitWidth = 0;
    };
    // The factory takes no arguments, so the settings reach it through this static. They outlive a
    // test, which is why the fixture sets them again each time.
    static Settings& NextSettings()
    {
        static Settings s_xSettings;
        return s_xSettings;
    }
    // Returned by reference so that the factory and the destructor can write the pointer. It is
    // null while no display exists.
    static Kelto_TestConsoleIO*& Current()
    {
        static Kelto_TestConsoleIO* s_pxCurrent = nullptr;
        return s_pxCurrent;
    }
    // The settings are copied into the display here. Later changes to NextSettings() affect only
    // displays made afterwards.
    static Kelto_CommandConsole_IO* Create()
    {
        Kelto_TestConsoleIO* pxIO = new Kelto_TestConsoleIO(NextSettings());
        Current() = pxIO;
        return pxIO;
    }

    explicit Kelto_TestConsoleIO(const Settings& rxSettings) : m_xSettings(rxSettings) {}
    ~Kelto_TestConsoleIO() override
    {
        // The check keeps a newer display registered when an older one is destroyed after it was
        // made.
        if (Current() == this)
            Current() = nullptr;
    }

    void Reset() override { ++m_uResets; }
    void Update() override { ++m_uUpdates; }
    void Render() override { ++m_uRenders; }
    bool CanRaise() override { return m_xSettings.bCanRaise; }
    void SetDown(bool bDown, bool) override { m_bDown = bDown; }
    void ShowRecentLines(u32 uNumLines, bool) override { m_auRecentLines.push_back(uNumLines); }
    bool HasKeyInput() override { return m_xSettings.bKeyInput; }
    void ProcessKeyInput(KeyCallback pfnCallback) override
    {
        std::vector<u16> auKeys;
        // The queue is emptied before the callbacks run, so a key queued by a callback waits for
        // the next call and cannot disturb the loop.
        auKeys.swap(m_auPendingKeys);
        for (u16 uKey : auKeys)
            pfnCallback(uKey);
    }
    bool HasOwnOutput() override { return m_xSettings.bOwnOutput; }
    void OutputLine(const Kelto_UnicodeChar* wszLine) override { m_asLines.push_back(Kelto_ToUTF8(wszLine)); }
    void Clear() override
    {
        ++m_uClears;
        m_asLines.clear();
    }
    void Scroll(bool bTowardsNewest, bool bInstant) override
    {
        // An instant scroll towards the newest line is recorded as "newer!", a gradual one the
        // other way as "older".
        m_asScrolls.push_back(std::string(bTowardsNewest ? "newer" : "older") + (bInstant ? "!" : ""));
    }
    void SetFontScale(float fScale) override { m_fFontScale = fScale; }
    float GetFontScale() override { return m_fFontScale; }
    void SetBorder(float fBorder) override { m_fBorder = fBorder; }
    float GetBorder() override { return m_fBorder; }
    bool SetFont(int iFont) override
    {
        // The number is kept even when it is refused; only 0 to 3 are accepted.
        m_iFont = iFont;
        return iFont >= 0 && iFont < 4;
    }
    const Kelto_UnicodeChar* FitLine(const Kelto_UnicodeChar* wszText) override
    {
        const u32 uLength = Kelto_StringUtil::Length_Wide(wszText);
        const u32 uWidth = m_xSettings.uFitWidth;
        // Points just past the last character that fits. A caller continuing from there splits 25
        // characters at width 10 into pieces of 10, 10 and 5.
        return wszText + ((uWidth == 0 || uLength < uWidth) ? uLength : uWidth);
    }
    u32 GetFirstLineToDisplay() override { return m_uFirstLine; }
    void SetFirstLineToDisplay(u32 uLine) override { m_uFirstLine = uLine; }
    void SetBackgroundColour(u32 uColour) override { m_uBackgroundColour = uColour; }
    void SetTextColour(u32 uColour) override { m_uTextColour = uColour; }

    // Lines shown since the last call.
    std::vector<std::string> TakeLines()
    {
        std::vector<std::string> asLines;
        asLines.swap(m_asLines);
        return asLines;
    }

    Settings m_xSettings;
    std::vector<std::string> m_asLines;
    std::vector<std::string> m_asScrolls;
    std::vector<u32> m_auRecentLines;
    // Filled by the test and handed over, in order, at the next ProcessKeyInput().
    std::vector<u16> m_auPendingKeys;
    bool m_bDown = false;
    float m_fFontScale = 0.75f;
    float m_fBorder = 0.25f;
    int m_iFont = -1;
    u32 m_uFirstLine = 0;
    u32 m_uBackgroundColour = 0;
    u32 m_uTextColour = 0;
    u32 m_uResets = 0;
    u32 m_uUpdates = 0;
    u32 m_uRenders = 0;
    u32 m_uClears = 0;
};

// The console up with a display double around each test, reports going to a
// fresh log directory.
class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_TestConsoleIO::NextSettings() = Settings();
        Start();
    }
    void TearDown() override
    {
        // A test may already have shut the console down itself.
        if (Kelto_CommandConsole::IsInitialised())
            Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_Assert_NewIgnoreGeneration();
    }

    typedef Kelto_TestConsoleIO::Settings Settings;

    void Start()
    {
        // The factory goes in first, since IO() needs the display it makes.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        // Every check site reports again within each test.
        Kelto_Assert_NewIgnoreGeneration();
        // Taken after start-up, so reports made while the console came up are not counted as the
        // test's own.
        m_uAssertLogOffset = AssertLog().size();
    }
    // The new settings apply because the display is made again. Call IO() afresh afterwards
    // instead of keeping an earlier reference.
    void Restart(const Settings& rxSettings)
    {
        Kelto_CommandConsole::Shutdown();
        Kelto_TestConsoleIO::NextSettings() = rxSettings;
        Start();
    }
    // Usable only while a display exists, as the pointer is dereferenced unchecked.
    static Kelto_TestConsoleIO& IO() { return *Kelto_TestConsoleIO::Current(); }

    // Runs a line as the operator types it (caller kind 1, echo, history) and
    // returns the lines shown.
    std::vector<std::string> Type(const std::string& rsLine)
    {
        IO().TakeLines();
        const std::u16string sLine = Kelto_ToWide(rsLine);
        Kelto_CommandConsole::ExecuteLine(sLine.c_str(), true, true, nullptr, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE);
        return IO().TakeLines();
    }
    // Runs a line with every access right, no echo, output to the display.
    std::vector<std::string> Run(const std::string& rsLine, bool* pbResult = nullptr, bool* pbReached = nullptr)
    {
        IO().TakeLines();
        const std::u16string sLine = Kelto_ToWide(rsLine);
        // Two results are kept apart: pbResult is passed on to the console, while pbReached
        // receives the return value of the call itself.
        const bool bReached = Kelto_CommandConsole::ExecuteLineAllAccess(sLine.c_str(), pbResult, nullptr);
        if (pbReached)
            *pbReached = bReached;
        return IO().TakeLines();
    }

    std::string AssertLog() const { return m_xLogs.Read("Assert!.txt"); }
    // Assertion reports since the test started (or since the last call).
    std::string TakeReports()
    {
        const std::string sLog = AssertLog();
        // With 300 bytes seen and 500 in the log, the last 200 are returned; a log that has not
        // grown gives an empty string.
        const std::string sNew = sLog.size() > m_uAssertLogOffset ? sLog.substr(m_uAssertLogOffset) : std::string();
        m_uAssertLogOffset = sLog.size();
        // Lets a check site that has already reported do so again after this call.
        Kelto_Assert_NewIgnoreGeneration();
        return sNew;
    }

    // As a fixture member it exists before SetUp() and until after TearDown(), which covers the
    // console's whole run.
    Kelto_TempLogDirectory m_xLogs;
    size_t m_uAssertLogOffset = 0;
};

typedef std::vector<std::string> Lines;

#endif
