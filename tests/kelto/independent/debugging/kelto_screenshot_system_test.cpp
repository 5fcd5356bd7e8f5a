/*
 * Exercises the screenshot system through its console commands and by direct calls: magnification
 * and anti-aliasing settings, sample patterns, tile offsets, the files it writes and both kinds of
 * capture. A last test covers path splitting in the string class. The settings are static, so the
 * fixture puts them to known values and gives each of its tests an empty sshots folder under the
 * working directory. A plain capture takes two steps: RequestScreenshot marks it pending and the
 * next Update carries it out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{

std::string ReadFile(const char* szPath)
{
    // Binary mode keeps the \r\n pairs and the pixel bytes as they are on disk. A file that cannot
    // be opened reads as an empty string, so the comparisons fail rather than the read.
    std::ifstream xFile(szPath, std::ios::binary);
    std::stringstream xText;
    xText << xFile.rdbuf();
    return xText.str();
}

class ScreenshotTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_Screenshot_System::RegisterConsoleCommands();
        // Off so that the samples do not fill the debug output; TearDown turns it on again. The
        // pattern test switches it on for itself, because it counts what is printed.
        Kelto_Screenshot_System::SetPrintSamples(false);
        Kelto_Screenshot_System::SetMagnification(2);
        Kelto_Screenshot_System::SetSampling(1.0f, 0.35f);
        (void)std::system("rm -rf sshots");
        // The folder has to be there beforehand, since saving a tile does not create it and fails
        // without it.
        mkdir("sshots", 0755);
    }
    void TearDown() override
    {
        (void)std::system("rm -rf sshots");
        Kelto_Screenshot_System::SetPrintSamples(true);
        ConsoleTest::TearDown();
    }
};

TEST_F(ScreenshotTest, TheCommandsCheckTheirRangesAndReport)
{
    float fDistance = 0.0f;
    const u32 uSamplesAt2 = Kelto_Screenshot_System::GetSampling(nullptr, &fDistance);
    // A refused value leaves the setting alone, so the magnification still reads 2 afterwards.
    EXPECT_EQ(Run("SShotMag 17"), (Lines{"failed to set magnification, allowed range is 1 to 16"}));
    EXPECT_EQ(Kelto_Screenshot_System::GetMagnification(), 2u);

    const Lines asSet = Run("SShotMag 4");
    ASSERT_EQ(asSet.size(), 2u);
    EXPECT_EQ(asSet[0], "Magnification set");
    const u32 uSamplesAt4 = Kelto_Screenshot_System::GetSampling(nullptr, &fDistance);
    // x4 comes with its own distance of 0.25, less than the 0.35 set for x2, so more samples fit
    // into the same width.
    EXPECT_FLOAT_EQ(fDistance, 0.25f);
    EXPECT_GT(uSamplesAt4, uSamplesAt2);
    EXPECT_EQ(asSet[1], "Current magnification is x4 (0x0). " + std::to_string(uSamplesAt4) + "X anti-aliasing");

    EXPECT_EQ(Run("SShotAADist 0.005"),
              (Lines{"failed to set min sampling distance, allowed range is 0.01 to 1.00"}));
    EXPECT_EQ(Run("SShotAAWidth 2.5")[0], "failed to set pixel sampling width, allowed range is 1.00 to 2.00");

    // A distance set at one magnification is kept for that magnification only.
    Run("SShotMag 3");
    EXPECT_EQ(Run("SShotAADist 0.2")[0], "min sampling distance set");
    Run("SShotMag 5");
    Kelto_Screenshot_System::GetSampling(nullptr, &fDistance);
    // x5 has its own distance of 0.23, untouched by the 0.2 just set at x3, which is back as soon
    // as x3 is chosen again.
    EXPECT_FLOAT_EQ(fDistance, 0.23f);
    Run("SShotMag 3");
    Kelto_Screenshot_System::GetSampling(nullptr, &fDistance);
    EXPECT_FLOAT_EQ(fDistance, 0.2f);
    const Lines asQuery = Run("SShotAADist");
    // rfind with position 0 tests for a prefix; the text after the bracket is left out of the
    // comparison.
    EXPECT_EQ(asQuery[0].rfind("Current dist is 0.200 (", 0), 0u);
    EXPECT_EQ(Run("SShotAAWidth")[0], "Current width is 1.00.");
    EXPECT_EQ(Run("SShotAAWidth", nullptr, nullptr).size(), 1u);
    // This must come before the switch to x2: the distance belongs to the current magnification,
    // so afterwards it would leave x3 at 0.2 for the tests that follow.
    Kelto_Screenshot_System::SetSampling(1.0f, 0.35f);
    Run("SShotMag 2");
}

TEST_F(ScreenshotTest, PatternsDependOnlyOnWidthAndDistance)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Screenshot_System::SetPrintSamples(true);
    const u32 uCount = Kelto_Screenshot_System::SetSampling(1.0f, 0.25f);
    ASSERT_GT(uCount, 1u);
    // Copied, because the next SetSampling generates another pattern and the first one is needed
    // for comparison.
    const std::vector<Kelto_Vector_2> axFirst(Kelto_Screenshot_System::GetSamples(),
                                              Kelto_Screenshot_System::GetSamples() + uCount);
    // A different pattern in between shows that the second run with 1.0 and 0.25 does not depend
    // on what was generated before it.
    const u32 uOther = Kelto_Screenshot_System::SetSampling(1.5f, 0.1f);
    EXPECT_EQ(Kelto_Screenshot_System::SetSampling(1.0f, 0.25f), uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_Vector_2& rxSample = Kelto_Screenshot_System::GetSamples()[u];
        EXPECT_EQ(rxSample, axFirst[u]);
        // A sampling width of 1 pixel, centred on 0, keeps both coordinates within half a pixel.
        EXPECT_LE(std::abs(rxSample.x), 0.5f);
        EXPECT_LE(std::abs(rxSample.y), 0.5f);
        // Compares each sample with those before it, so every pair is checked once for the minimum
        // distance.
        for (u32 v = 0; v < u; ++v)
            EXPECT_GE((rxSample - axFirst[v]).Magnitude(), 0.25f);
    }
    // Each generation prints its samples.
    EXPECT_EQ(Kelto_Occurrences(xAsserts.DebugOutput(), "\t"), (int)(2 * uCount + uOther));
    // One pixel apart inside a one-pixel square leaves room for few.
    EXPECT_LE(Kelto_Screenshot_System::SetSampling(1.0f, 1.0f), 4u);
}

TEST_F(ScreenshotTest, TilesAndTheirBatchFile)
{
    // Tile 0 has the largest offset on both axes and x changes fastest: tile 1 is (0, 0.5), tile 2
    // is (0.5, 0), and the last tile is at 0.
    const float afExpected[4][2] = {{0.5f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}};
    for (u32 t = 0; t < 4; ++t)
    {
        float fX, fY;
        Kelto_Screenshot_System::GetTileOffset(2, t, &fX, &fY);
        EXPECT_FLOAT_EQ(fX, afExpected[t][0]);
        EXPECT_FLOAT_EQ(fY, afExpected[t][1]);
    }
    ASSERT_TRUE(Kelto_Screenshot_System::WriteAssembleBatchFile(7, 2));
    // Magnification 2 means 2 x 2 = 4 tiles, numbered 7 to 10 from the given first index. The
    // script deletes the tiles and itself only if the tool returned 0; after an error it jumps to
    // exit and the tiles stay.
    EXPECT_EQ(ReadFile("sshots/mhr007X2.bat"), "@echo off\r\n"
                                               "mkhires.exe 7 2 hires_000_X2.bmp\r\n"
                                               "if %errorlevel% == 0 goto delete_sourcefiles\r\n"
                                               "echo Error: mkhires.exe returned %errorlevel%\r\n"
                                               "goto exit\r\n"
                                               ":delete_sourcefiles\r\n"
                                               "del scr00007.bmp\r\n"
                                               "del scr00008.bmp\r\n"
                                               "del scr00009.bmp\r\n"
                                               "del scr00010.bmp\r\n"
                                               "del mhr007X2.bat\r\n"
                                               ":exit\r\npause\r\n");
}

TEST_F(ScreenshotTest, ATileIsA24BitBMPWithPaddedRows)
{
    // Three by two pixels of three channels, holding 0.4, 10.4, 20.4 and so on, so each byte in
    // the file tells which value it came from and that the fraction was dropped.
    float afBuffer[3 * 2 * 3];
    for (int i = 0; i < 18; ++i)
        afBuffer[i] = (float)(i * 10) + 0.4f;
    ASSERT_TRUE(Kelto_Screenshot_System::SaveBufferAsBMP(12, afBuffer, 3, 2));
    const std::string sFile = ReadFile("sshots/scr00012.bmp");
    // A row is 3 x 3 = 9 bytes, padded to 12 because BMP rows are a multiple of four bytes long:
    // 54 bytes of header + 2 x 12 = 78.
    ASSERT_EQ(sFile.size(), 78u);
    // Little-endian fields: file size 78, pixels at 54, info header of 40 bytes, 3 by 2 pixels,
    // one plane, 24 bits. The elements not listed are zero.
    const unsigned char aucHeader[54] = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0,
                                         0, 0, 1, 0, 24, 0};
    EXPECT_EQ(sFile.substr(0, 54), std::string((const char*)aucHeader, 54));
    // Values go out in buffer order. Value 0 is at byte 54, value 8 (80) ends the first row at 62,
    // three padding bytes follow, and value 9 (90) opens the second row at 66.
    EXPECT_EQ((unsigned char)sFile[54], 0);
    EXPECT_EQ((unsigned char)sFile[62], 80);
    EXPECT_EQ(sFile.substr(63, 3), std::string(3, '\0'));
    EXPECT_EQ((unsigned char)sFile[66], 90);
    EXPECT_EQ((unsigned char)sFile[74], 170);

    // Without the folder the file cannot be made.
    (void)std::system("rm -rf sshots");
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(Kelto_Screenshot_System::SaveBufferAsBMP(13, afBuffer, 3, 2));
    EXPECT_TRUE(xAsserts.Has("Couldn't create output file. Check output dir exists."));
}

TEST_F(ScreenshotTest, TheHighResolutionCaptureStopsWithoutAPlatformBuffer)
{
    Kelto_TestAssertCapture xAsserts;
    // A scale other than 1 shows that the abandoned capture puts back the value it found and not
    // merely a default.
    Kelto_Timers::SetGameTimeScale(0.75f);
    Kelto_Screenshot_System::TakeHiResScreenshot(nullptr);
    EXPECT_FLOAT_EQ(Kelto_Timers::GetGameTimeScale(), 0.75f);
    EXPECT_FALSE(Kelto_Screenshot_System::IsTakingScreenshot());
    EXPECT_EQ(xAsserts.Count(), 0u);
    // The full-detail override is set only for the capture; one set before it stays set.
    EXPECT_FALSE(Kelto_Screenshot_System::IsFullDetailForced());
    Kelto_Screenshot_System::ForceFullDetail(true);
    Kelto_Screenshot_System::TakeHiResScreenshot(nullptr);
    EXPECT_TRUE(Kelto_Screenshot_System::IsFullDetailForced());
    // The override and the time scale are static, so both are put back for later tests.
    Kelto_Screenshot_System::ForceFullDetail(false);
    Kelto_Timers::SetGameTimeScale(1.0f);
}

TEST_F(ScreenshotTest, APlainScreenshotTakesTheFirstFreeName)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_Screenshot_System::RequestScreenshot(0, 0, 3, 2, false);
    EXPECT_TRUE(Kelto_Screenshot_System::IsCapturePending());
    Kelto_Screenshot_System::Update();
    EXPECT_FALSE(Kelto_Screenshot_System::IsCapturePending());
    Kelto_Screenshot_System::RequestScreenshot(0, 0, 3, 2, true);
    Kelto_Screenshot_System::Update();
    struct stat xStat;
    const std::string sOutput = xAsserts.DebugOutput();
    // The message prints the path with a backslash, while the file is looked up with a forward
    // slash below. The text up to and including that backslash is 29 characters, and the name
    // after it is 12: eight characters, a dot and a three-letter extension.
    const size_t uQuote = sOutput.find("Saving screenshot to \"sshots\\");
    ASSERT_NE(uQuote, std::string::npos);
    const std::string sName = sOutput.substr(uQuote + 29, 12);
    EXPECT_EQ(sName.substr(8), ".bmp");
    ASSERT_EQ(stat(("sshots/" + sName).c_str(), &xStat), 0);
    // The header for the requested size; the pixels are the platform's to write.
    EXPECT_EQ(xStat.st_size, 54);
    // Searching from one past the first match finds the message of the second capture, whose last
    // argument of true asked for a TGA.
    const size_t uSecond = sOutput.find("Saving screenshot to \"sshots\\", uQuote + 1);
    ASSERT_NE(uSecond, std::string::npos);
    const std::string sTGA = sOutput.substr(uSecond + 29, 12);
    EXPECT_EQ(sTGA.substr(8), ".tga");
    ASSERT_EQ(stat(("sshots/" + sTGA).c_str(), &xStat), 0);
    // 18 bytes is a TGA header alone, just as 54 is a BMP's.
    EXPECT_EQ(xStat.st_size, 18);
}

TEST(StringPathTest, SplitPathAndRemoveExtension)
{
    struct Case
    {
        const char* szPath;
        const char* szDirectory;
        const char* szName;
        const char* szExtension;
    };
    const Case CASES[] = {
        {"sshots\\00000001.tga", "sshots", "00000001", "tga"},
        {"bare", "unchanged", "bare", ""},
        {"a/b\\c.d.e", "a/b", "c.d", "e"},
        {"dir.x\\name", "unchanged", "dir", "x\\name"},
    };
    // The extension is cut at the last dot first, and what is left is then searched for its last
    // separator, of either kind. So "dir.x\\name" gives the name "dir" and the extension
    // "x\\name". Without a separator the directory argument is not written, while a missing
    // extension is set to empty.
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szPath);
        Kelto_String xDirectory("unchanged"), xName, xExtension("old");
        EXPECT_TRUE(Kelto_String(c.szPath).SplitPath(&xDirectory, &xName, &xExtension));
        EXPECT_STREQ(xDirectory.GetString(), c.szDirectory);
        EXPECT_STREQ(xName.GetString(), c.szName);
        EXPECT_STREQ(xExtension.GetString(), c.szExtension);
    }
    // An empty string has nothing to split and gives false.
    EXPECT_FALSE(Kelto_String().SplitPath(nullptr, nullptr, nullptr));
    Kelto_String xPath("shot.01.bmp");
    // Only the part from the last dot goes, so "shot.01.bmp" keeps ".01". With no dot the call
    // gives false and leaves the string as it was.
    EXPECT_TRUE(xPath.RemoveExtension());
    EXPECT_STREQ(xPath.GetString(), "shot.01");
    Kelto_String xBare("shot");
    EXPECT_FALSE(xBare.RemoveExtension());
    EXPECT_STREQ(xBare.GetString(), "shot");
}
} // namespace
