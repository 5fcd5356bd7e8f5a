// The main of the one program that holds every area's tests. Each ctest entry runs it for one
// area (KELTO_TEST_AREA, the area's folder below tests/; KELTO_TEST_AREA_INNER, the areas
// inside it separated by ':', whose tests are their own entries'), so each area's tests still
// run in a process of their own, in the order they were registered. A filter given on the
// command line or in GTEST_FILTER narrows the area's tests further.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
std::vector<std::string> SplitList(const std::string& sText, char cSeparator)
{
    std::vector<std::string> as;
    std::string::size_type uStart = 0;
    for (;;)
    {
        const std::string::size_type uEnd = sText.find(cSeparator, uStart);
        as.push_back(sText.substr(uStart, uEnd == std::string::npos ? std::string::npos : uEnd - uStart));
        if (uEnd == std::string::npos)
            return as;
        uStart = uEnd + 1;
    }
}

// GoogleTest's own pattern rules: '?' is any one character, '*' any run of them.
bool PatternMatches(const char* szPattern, const char* szName)
{
    if (!*szPattern)
        return !*szName;
    if (*szPattern == '*')
        return PatternMatches(szPattern + 1, szName) || (*szName && PatternMatches(szPattern, szName + 1));
    return *szName && (*szPattern == '?' || *szPattern == *szName) && PatternMatches(szPattern + 1, szName + 1);
}

bool AnyPatternMatches(const std::string& sPatterns, const std::string& sName)
{
    for (const std::string& sPattern : SplitList(sPatterns, ':'))
        if (!sPattern.empty() && PatternMatches(sPattern.c_str(), sName.c_str()))
            return true;
    return false;
}

// Whether a full test name passes a filter of the form "positive[-negative]".
bool FilterPasses(const std::string& sFilter, const std::string& sName)
{
    const std::string::size_type uDash = sFilter.find('-');
    const std::string sPositive = sFilter.substr(0, uDash);
    const std::string sNegative = uDash == std::string::npos ? std::string() : sFilter.substr(uDash + 1);
    // No positive patterns: every name.
    return (sPositive.empty() || AnyPatternMatches(sPositive, sName)) && !AnyPatternMatches(sNegative, sName);
}

bool FileInFolder(const std::string& sFile, const std::string& sFolder)
{
    return !sFolder.empty() && sFile.find("tests/" + sFolder + "/") != std::string::npos;
}

bool InArea(const std::string& sFile, const std::string& sArea, const std::vector<std::string>& asInner)
{
    if (!FileInFolder(sFile, sArea))
        return false;
    for (const std::string& sInner : asInner)
        if (FileInFolder(sFile, sInner))
            return false;
    return true;
}
} // namespace

int main(int iArgc, char** apszArgv)
{
    testing::InitGoogleTest(&iArgc, apszArgv);
    // Engine code a test reaches without asking (a lobby's player ID is kept in the user's data
    // folder) writes into a folder of this run's own, never into the user's.
    char szDataHome[] = "/tmp/kelto_tests_data_XXXXXX";
    const bool bDataHome = mkdtemp(szDataHome) != nullptr;
    if (bDataHome)
        setenv("XDG_DATA_HOME", szDataHome, 1);
    // The screen the server's program entry sets before the engine starts.
    Kelto_GUIMenu_System::SetScreenSize(800, 600);
    const char* szArea = std::getenv("KELTO_TEST_AREA");
    if (szArea && *szArea)
    {
        const char* szInner = std::getenv("KELTO_TEST_AREA_INNER");
        const std::vector<std::string> asInner = SplitList(szInner ? szInner : "", ':');
        const std::string sFilter = GTEST_FLAG_GET(filter);
        std::string sChosen;
        const testing::UnitTest& rxTests = *testing::UnitTest::GetInstance();
        for (int iSuite = 0; iSuite < rxTests.total_test_suite_count(); ++iSuite)
        {
            const testing::TestSuite& rxSuite = *rxTests.GetTestSuite(iSuite);
            for (int iTest = 0; iTest < rxSuite.total_test_count(); ++iTest)
            {
                const testing::TestInfo& rxTest = *rxSuite.GetTestInfo(iTest);
                const std::string sName = std::string(rxSuite.name()) + "." + rxTest.name();
                if (InArea(rxTest.file(), szArea, asInner) && FilterPasses(sFilter, sName))
                    sChosen += (sChosen.empty() ? "" : ":") + sName;
            }
        }
        // No test of the area passes: a filter that no name matches.
        GTEST_FLAG_SET(filter, sChosen.empty() ? std::string("-*") : sChosen);
    }
    const int iResult = RUN_ALL_TESTS();
    if (bDataHome)
    {
        std::error_code xIgnored;
        std::filesystem::remove_all(szDataHome, xIgnored);
    }
    return iResult;
}
