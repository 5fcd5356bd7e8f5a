// The table of generated levels in tools/leveldata/README.md against the levels the generator
// writes: a level nobody described, or a row whose level is gone, fails here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
// A set KELTO_SOURCE_DIR wins, even when it is empty, which makes the root the working directory.
// Otherwise five parent steps climb from this file: chunksystem, independent, kelto, tests, then
// the root. Moving the file to another depth changes the count.
std::filesystem::path LevelTableSourceRoot()
{
    if (const char* szRoot = std::getenv("KELTO_SOURCE_DIR"))
        return szRoot;
    // tests/kelto/independent/chunksystem/<this file>
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path();
}

// A file that can't be opened gives an empty string, the same as an empty file, so callers test
// for emptiness instead of catching an error.
std::string LevelTableReadFile(const std::filesystem::path& xPath)
{
    std::ifstream xFile(xPath, std::ios::binary);
    std::ostringstream xText;
    xText << xFile.rdbuf();
    return xText.str();
}

struct LevelTableRow
{
    std::string sDisplayName;
    std::vector<std::string> asScriptTests;
    u32 uLine = 0;
};

// The rows "| `<mission>` ("<display name>") | <what it holds> | `<script test>` ... |".
std::multimap<std::string, LevelTableRow> LevelTableRows(const std::string& sText)
{
    // The groups are mission, display name and last cell. The greedy middle lets the description
    // hold pipes of its own. The last group may be empty, so a row without script tests is still
    // kept and is reported for that, not as missing.
    static const std::regex xRow(R"re(^\| `([^`]+)` \("([^"]+)"\) \|.*\| ((?:`[^`]+` ?)*)\|$)re");
    static const std::regex xName("`([^`]+)`");
    std::multimap<std::string, LevelTableRow> xRows;
    std::istringstream xLines(sText);
    std::string sLine;
    for (u32 uLine = 1; std::getline(xLines, sLine); ++uLine)
    {
        std::smatch xMatch;
        // Headings and prose fall out here, and so does a misspelt row, which then shows up as a
        // level without a row.
        if (!std::regex_match(sLine, xMatch, xRow))
            continue;
        LevelTableRow xEntry;
        xEntry.sDisplayName = xMatch[2];
        xEntry.uLine = uLine;
        // The iterator below points into this string, so it needs a named copy that outlives the
        // loop.
        const std::string sTests = xMatch[3];
        for (std::sregex_iterator it(sTests.begin(), sTests.end(), xName), end; it != end; ++it)
            xEntry.asScriptTests.push_back((*it)[1]);
        // A multimap keeps a repeated mission, so the test can count 2 rows and fail.
        xRows.emplace(xMatch[1], xEntry);
    }
    return xRows;
}

// Whether the script names the level outside its comments, as a word of its own ("TestLevel1"
// is not named by "TestLevel12").
bool LevelTableScriptNames(const std::string& sScript, const std::string& sMission)
{
    // The mission enters the pattern unescaped, so it must hold no regex metacharacters.
    const std::regex xWord("(^|[^A-Za-z0-9_])" + sMission + "($|[^A-Za-z0-9_])");
    std::istringstream xLines(sScript);
    std::string sLine;
    while (std::getline(xLines, sLine))
    {
        const size_t uStart = sLine.find_first_not_of(" \t");
        if (uStart != std::string::npos && sLine[uStart] != '#' && std::regex_search(sLine, xWord))
            return true;
    }
    return false;
}
} // namespace

TEST(LevelTable, EveryGeneratedLevelHasARowAndEveryRowALevel)
{
    const std::filesystem::path xRoot = LevelTableSourceRoot();
    const std::string sTable = LevelTableReadFile(xRoot / "tools" / "leveldata" / "README.md");
    ASSERT_FALSE(sTable.empty()) << "no tools/leveldata/README.md below " << xRoot;
    const std::multimap<std::string, LevelTableRow> xRows = LevelTableRows(sTable);

    std::set<std::string> asWritten;
    for (const Talmor_LevelData_Level& rxLevel : Talmor_LevelData_DefaultLevels())
    {
        // Recorded before the row checks, so a level without a row still counts as written in the
        // reverse check at the end.
        asWritten.insert(rxLevel.sMission);
        const auto xRange = xRows.equal_range(rxLevel.sMission);
        const size_t uCount = (size_t)std::distance(xRange.first, xRange.second);
        EXPECT_EQ(1u, uCount) << rxLevel.sMission << " needs one row in tools/leveldata/README.md";
        // With no row, the range's first iterator points at no entry of this mission and must not
        // be read. With two, only the first is checked further.
        if (uCount == 0)
            continue;
        const LevelTableRow& rxRow = xRange.first->second;
        EXPECT_EQ(rxLevel.sDisplayName, rxRow.sDisplayName) << rxLevel.sMission << ", line " << rxRow.uLine;
        EXPECT_FALSE(rxRow.asScriptTests.empty()) << rxLevel.sMission << " names no script test that hosts it";
        for (const std::string& sTest : rxRow.asScriptTests)
        {
            // A benchmark script (a path from the tree's root) takes its level as an argument.
            if (sTest.find('/') != std::string::npos)
            {
                EXPECT_TRUE(std::filesystem::is_regular_file(xRoot / sTest))
                    << rxLevel.sMission << ": there is no " << sTest;
                continue;
            }
            const std::string sScript = LevelTableReadFile(xRoot / "tests" / "scripts" / (sTest + ".sh"));
            EXPECT_FALSE(sScript.empty()) << rxLevel.sMission << ": there is no tests/scripts/" << sTest << ".sh";
            // A missing script has already failed above; the empty case passes here to avoid a
            // second report.
            EXPECT_TRUE(sScript.empty() || LevelTableScriptNames(sScript, rxLevel.sMission))
                << rxLevel.sMission << ": " << sTest << " does not host it";
        }
    }
    for (const auto& rxRow : xRows)
        EXPECT_TRUE(asWritten.count(rxRow.first))
            << "line " << rxRow.second.uLine << " of tools/leveldata/README.md: the generator writes no " << rxRow.first;
}
