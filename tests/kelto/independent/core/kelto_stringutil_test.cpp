/*
 * Checks the free text functions of Kelto_StringUtil on raw char and char16_t text: comparing,
 * copying within a capacity, searching, splitting, editing in place, parsing numbers and
 * converting between UTF-8 and UTF-16. Tests with tables run their rows in a loop, and the parsing
 * tests often widen the same row to check the char16_t form against the same result. Outputs are
 * filled with odd values beforehand, which shows whether a failed call wrote to them. Exact places
 * input in a heap block with no spare bytes, and SuppressAsserts silences reports while
 * out-of-range values are tried.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_stringutil.h"
#include "support/kelto_test_asserts.h"

namespace KSU = Kelto_StringUtil;

namespace
{
// Sets the test-only switch that silences the range reports, for one scope.
struct SuppressAsserts
{
    // The switch is shared by the whole program. The destructor sets it to false and not to its
    // earlier value, so these scopes must not be nested.
    SuppressAsserts() { KSU::bSuppressAsserts = true; }
    ~SuppressAsserts() { KSU::bSuppressAsserts = false; }
};

// Reduces a result to -1, 0 or 1, for cases where its size is left open.
int Sign(int i) { return (i > 0) - (i < 0); }

// A heap copy of exactly the bytes given, so that ASan catches any read past them.
std::unique_ptr<char[]> Exact(const char* pcBytes, std::size_t uNumBytes)
{
    // No terminator is added, so the bytes passed in must include their own if the copy is to be
    // read as text.
    std::unique_ptr<char[]> xCopy(new char[uNumBytes]);
    std::memcpy(xCopy.get(), pcBytes, uNumBytes);
    return xCopy;
}
} // namespace

TEST(KeltoStringUtil, CompareOrdersNullAndEmptyFirst)
{
    struct Case
    {
        const char* szA;
        const char* szB;
        bool bCaseInsensitive;
        int iSign;
    };
    // Null and "" rank as equal, ahead of any other text. When case counts, "Hello" comes first
    // because 'H' (72) has a lower code than 'h' (104).
    const Case aCases[] = {
        {nullptr, "", true, 0},    {nullptr, nullptr, false, 0}, {"", "a", true, -1},   {nullptr, "a", false, -1},
        {"a", nullptr, true, 1},   {"a", "", false, 1},          {"Hello", "hello", false, -1},
        {"Hello", "hello", true, 0}, {"abc", "abd", true, -1},   {"b", "A", true, 1},
    };
    for (const Case& xCase : aCases)
    {
        EXPECT_EQ(Sign(KSU::Compare(xCase.szA, xCase.szB, xCase.bCaseInsensitive)), xCase.iSign)
            << (xCase.szA ? xCase.szA : "(null)") << " vs " << (xCase.szB ? xCase.szB : "(null)");
    }
    // With one side empty the result is exactly -1 or 1, so it is compared without Sign.
    EXPECT_EQ(KSU::Compare("", "a", true), -1);
    EXPECT_EQ(KSU::Compare("a", nullptr, true), 1);

    // A typed variable, so that the null pointer counts as char16_t text.
    const char16_t* wszNull = nullptr;
    EXPECT_EQ(KSU::Compare(wszNull, u"", true), 0);
    EXPECT_EQ(KSU::Compare(u"", u"a", true), -1);
    EXPECT_EQ(KSU::Compare(u"a", wszNull, true), 1);
    EXPECT_LT(KSU::Compare(u"Hello", u"hello", false), 0);
    EXPECT_EQ(KSU::Compare(u"Hello", u"hello", true), 0);
    // The accented letter is the same on both sides, so this covers folding of the plain letters
    // around it and says nothing about folding accents.
    EXPECT_EQ(KSU::Compare(u"MiXeD\u00E9", u"mIxEd\u00E9", true), 0);
}

TEST(KeltoStringUtil, CopyAndConcatenateStayWithinCapacity)
{
    char acBfr[16];
    // Filled with '#', so that bytes which were not written can be recognised afterwards.
    std::memset(acBfr, '#', sizeof(acBfr));
    // The capacity includes the terminator: 6 leaves room for 5 characters, and the result is the
    // number stored. Index 6 still holds '#', so nothing was written past the capacity.
    EXPECT_EQ(KSU::Copy(acBfr, "goodbye", 6), 5u);
    EXPECT_STREQ(acBfr, "goodb");
    EXPECT_EQ(acBfr[6], '#');
    // A capacity of 1 has room for the terminator alone, so the text becomes empty.
    EXPECT_EQ(KSU::Copy(acBfr, "x", 1), 0u);
    EXPECT_STREQ(acBfr, "");

    KSU::Copy(acBfr, "hi", sizeof(acBfr));
    // The capacity is that of the whole destination, not the room left, and the result is the full
    // new length: 2 + 3 = 5, plus the terminator makes 6.
    EXPECT_EQ(KSU::Concatenate(acBfr, "bye", 6), 5u);
    EXPECT_STREQ(acBfr, "hibye");
    KSU::Copy(acBfr, "hi", sizeof(acBfr));
    // Two characters are in use, so 3 of the 9 new ones fit, and the result is the length after
    // the cut.
    EXPECT_EQ(KSU::Concatenate(acBfr, "byebyebye", 6), 5u);
    EXPECT_STREQ(acBfr, "hibye");
    // No terminator within the capacity: left alone.
    char acFull[4] = {'a', 'b', 'c', 'd'};
    // The result equals the capacity, which a terminated text cannot reach: with 4 bytes its
    // length is at most 3. That sets this case apart from success.
    EXPECT_EQ(KSU::Concatenate(acFull, "x", 4), 4u);
    EXPECT_EQ(std::memcmp(acFull, "abcd", 4), 0);
    // Invalid arguments write nothing.
    EXPECT_EQ(KSU::Copy(nullptr, "a", 4), 0u);
    EXPECT_EQ(KSU::Copy(acBfr, nullptr, 4), 0u);
    EXPECT_EQ(KSU::Copy(acBfr, "a", 0), 0u);
    // The text from the earlier steps is still there, so neither a null source nor a capacity of 0
    // touched the buffer.
    EXPECT_STREQ(acBfr, "hibye");

    char16_t axBfr[8];
    EXPECT_EQ(KSU::Copy_Wide(axBfr, u"goodbye", 6), 5u);
    EXPECT_TRUE(std::u16string(axBfr) == u"goodb");
    // Wide capacities count char16_t units. Passing sizeof(axBfr) would give 16 for a buffer of 8.
    KSU::Copy_Wide(axBfr, u"hi", 8);
    EXPECT_EQ(KSU::Concatenate_Wide(axBfr, u"byebye", 6), 5u);
    EXPECT_TRUE(std::u16string(axBfr) == u"hibye");
    EXPECT_EQ(KSU::Concatenate_Wide(nullptr, u"a", 4), 0u);
    EXPECT_EQ(KSU::Length_Wide(u"abc"), 3u);
    EXPECT_EQ(KSU::Length("abcd"), 4u);
}

TEST(KeltoStringUtil, SearchAndCount)
{
    // Reused as output by the searches below, so a check of the offset must directly follow the
    // call it belongs to.
    int iOffset = -1;
    EXPECT_TRUE(KSU::Contains("Australia", "tra", &iOffset));
    EXPECT_EQ(iOffset, 3);
    // Contains respects case; the separate _CaseInsensitive form does not.
    EXPECT_FALSE(KSU::Contains("Australia", "aUsTr"));
    EXPECT_TRUE(KSU::Contains_CaseInsensitive("Australia", "aUsTr", &iOffset));
    EXPECT_EQ(iOffset, 0);
    // The offset counts from the start of the text, and x, A and U come before the match.
    EXPECT_TRUE(KSU::Contains_CaseInsensitive("xAUSTRALIA", "stral", &iOffset));
    EXPECT_EQ(iOffset, 3);
    EXPECT_FALSE(KSU::Contains_CaseInsensitive("Australia", "quib"));
    // An empty search text is found at offset 0 of a text with characters, but not in an empty
    // one.
    EXPECT_FALSE(KSU::Contains_CaseInsensitive("", ""));
    EXPECT_TRUE(KSU::Contains_CaseInsensitive("a", "", &iOffset));
    EXPECT_EQ(iOffset, 0);
    EXPECT_FALSE(KSU::Contains(nullptr, "a"));
    EXPECT_FALSE(KSU::Contains("a", nullptr));
    EXPECT_TRUE(KSU::Contains(u"wide text", u"text", &iOffset));
    EXPECT_EQ(iOffset, 5);
    EXPECT_FALSE(KSU::Contains(u"wide text", u"TEXT"));
    EXPECT_TRUE(KSU::Contains_CaseInsensitive(u"wide text", u"TEXT", &iOffset));
    EXPECT_EQ(iOffset, 5);

    // Matches do not overlap: the first five stars hold one "***", and the two left over are too
    // few for another.
    EXPECT_EQ(KSU::CountInstancesOfString("*****test**hello***f", "***"), 2u);
    // After "moretest" comes "-|-|-|-". The first match uses up the dash in the middle, so there
    // are 2 matches and not 3, which makes 3 in all with the one after "test".
    EXPECT_EQ(KSU::CountInstancesOfString("test-|-moretest-|-|-|-", "-|-"), 3u);
    // Capital B is not counted, since the count respects case.
    EXPECT_EQ(KSU::CountInstancesOfString("testBbtestbBBbbbB", "b"), 5u);
    EXPECT_EQ(KSU::CountInstancesOfString(nullptr, "b"), 0u);
    // An empty search text would match everywhere without moving forward, so it counts as 0.
    EXPECT_EQ(KSU::CountInstancesOfString("abc", ""), 0u);
    EXPECT_EQ(KSU::CountInstancesOfCharacter("a%b%%", '%'), 3u);
    EXPECT_EQ(KSU::CountInstancesOfCharacter(static_cast<const char*>(nullptr), '%'), 0u);
    EXPECT_EQ(KSU::CountInstancesOfCharacter(u"%w%", u'%'), 2u);

    EXPECT_TRUE(KSU::StartsWith("AustraliaLong", "aus", true));
    EXPECT_FALSE(KSU::StartsWith("AustraliaLong", "aus", false));
    // An empty start matches any real text, but a null text starts with nothing, not even "".
    EXPECT_TRUE(KSU::StartsWith("abc", "", false));
    EXPECT_FALSE(KSU::StartsWith("ab", "abc", false));
    EXPECT_FALSE(KSU::StartsWith(nullptr, "", false));
    EXPECT_TRUE(KSU::EndsWith("AustraliaLong", "long", true));
    EXPECT_FALSE(KSU::EndsWith("AustraliaLong", "long", false));
    // The ending is longer than the text, so its start would lie at 3 - 4 = -1, before the text.
    // The length must be checked first.
    EXPECT_FALSE(KSU::EndsWith("ong", "long", true));
    EXPECT_FALSE(KSU::EndsWith("abc", nullptr, true));
}

TEST(KeltoStringUtil, MatchesWildcard)
{
    struct Case
    {
        const char* szText;
        const char* szPattern;
        bool bCaseInsensitive;
        bool bMatches;
    };
    // A '*' stands for any run of characters, even none, and a '?' for exactly one, so "*" matches
    // "" and "?" does not. The pattern has to cover the whole text: "abc" fails on "abcd". In
    // "aXbXc" both stars take an X, while "aXbXd" has nothing left for the final c. Null on either
    // side fails, even with "*".
    const Case aCases[] = {
        {"abc.txt", "*.txt", true, true},  {"abc.txt", "a?c*", true, true},    {"abc.txt", "a?d*", true, false},
        {"abc.txt", "**", true, true},     {"", "*", true, true},              {"", "?", true, false},
        {"abc.TXT", "*.txt", true, true},  {"abc.TXT", "*.txt", false, false}, {"abc", "abc", false, true},
        {"abcd", "abc", false, false},     {"ab", "abc", false, false},        {"aXbXc", "a*b*c", true, true},
        {"aXbXd", "a*b*c", true, false},   {"abc", "???", true, true},         {"abc", "????", true, false},
        {nullptr, "*", true, false},       {"a", nullptr, true, false},
    };
    for (const Case& xCase : aCases)
        EXPECT_EQ(KSU::MatchesWildcard(xCase.szText, xCase.szPattern, xCase.bCaseInsensitive), xCase.bMatches)
            << (xCase.szText ? xCase.szText : "(null)") << " / " << (xCase.szPattern ? xCase.szPattern : "(null)");
}

TEST(KeltoStringUtil, FindStringPartByIndex)
{
    struct Case
    {
        const char* szText;
        const char* szSeparator;
        u32 uIndex;
        bool bFound;
        u32 uStart;
        u32 uLength;
    };
    // Parts are numbered from 0. In "test*test2*test3" the separators stand at 4 and 10, so part 1
    // starts at 5 with length 5 and part 2 starts at 11. Case counts: in
    // "ThisIsATestAndItIsAwesome" the "is" at 2 is no separator but "Is" at 4 and 16 are, so part
    // 1 runs from 6 to 15. Separators at either end produce empty parts, which is why "Test" split
    // by "Test" has two.
    const Case aCases[] = {
        {"test*test2*test3", "*", 0, true, 0, 4},
        {"test*test2*test3", "*", 1, true, 5, 5},
        {"test*test2*test3", "*", 2, true, 11, 5},
        {"test*test2*test3", "*", 3, false, 0, 0},
        {"ThisIsATestAndItIsAwesome", "Is", 1, true, 6, 10},
        {"ThisIsATestAndItIsAwesome", "Is", 2, true, 18, 7},
        {"Test", "Test", 0, true, 0, 0},
        {"Test", "Test", 1, true, 4, 0},
        {"test", "fives", 0, true, 0, 4},
        {"test", "fives", 1, false, 0, 0},
        {"a,", ",", 1, true, 2, 0},
    };
    for (const Case& xCase : aCases)
    {
        // Starts at 99, so a part that was not found must have its outputs actively set to 0.
        u32 uStart = 99;
        u32 uLength = 99;
        EXPECT_EQ(KSU::FindStringPartByIndex(xCase.szText, xCase.szSeparator, KSU::Length(xCase.szSeparator),
                                             xCase.uIndex, &uStart, &uLength),
                  xCase.bFound)
            << xCase.szText << " #" << xCase.uIndex;
        EXPECT_EQ(uStart, xCase.uStart) << xCase.szText << " #" << xCase.uIndex;
        EXPECT_EQ(uLength, xCase.uLength) << xCase.szText << " #" << xCase.uIndex;
    }
    u32 uStart = 99;
    u32 uLength = 99;
    EXPECT_FALSE(KSU::FindStringPartByIndex(nullptr, ",", 1, 0, &uStart, &uLength));
    // A separator of length 0 could not divide anything and is refused, as is a null text above.
    EXPECT_FALSE(KSU::FindStringPartByIndex("a", ",", 0, 0, &uStart, &uLength));

    // Character forms: the narrow one has no part at the end of the text, the wide one does.
    struct CharCase
    {
        const char* szText;
        const char16_t* wszText;
        u32 uIndex;
        bool bNarrowFound;
        bool bWideFound;
        u32 uStart;
        u32 uLength;
    };
    // Two separators in a row enclose an empty part: in "a,bc,,d" they stand at 4 and 5, so part 2
    // starts at 5 with length 0. The rows "" and "a," are where the two forms disagree, because
    // their part would begin right at the terminator.
    const CharCase aCharCases[] = {
        {"a,bc,,d", u"a,bc,,d", 0, true, true, 0, 1},
        {"a,bc,,d", u"a,bc,,d", 1, true, true, 2, 2},
        {"a,bc,,d", u"a,bc,,d", 2, true, true, 5, 0},
        {"a,bc,,d", u"a,bc,,d", 3, true, true, 6, 1},
        {"a,bc,,d", u"a,bc,,d", 4, false, false, 0, 0},
        {"", u"", 0, false, true, 0, 0},
        {"a,", u"a,", 1, false, true, 2, 0},
    };
    for (const CharCase& xCase : aCharCases)
    {
        uStart = uLength = 99;
        EXPECT_EQ(KSU::FindStringPartByIndex(xCase.szText, ',', xCase.uIndex, &uStart, &uLength), xCase.bNarrowFound)
            << xCase.szText << " #" << xCase.uIndex;
        // On failure the outputs are not checked, so callers should not rely on their contents.
        // The form taking a separator text sets them to 0.
        if (xCase.bNarrowFound)
        {
            EXPECT_EQ(uStart, xCase.uStart);
            EXPECT_EQ(uLength, xCase.uLength);
        }
        uStart = uLength = 99;
        EXPECT_EQ(KSU::FindStringPartByIndex(xCase.wszText, u',', xCase.uIndex, &uStart, &uLength), xCase.bWideFound)
            << xCase.szText << " #" << xCase.uIndex;
        if (xCase.bWideFound)
        {
            EXPECT_EQ(uStart, xCase.uStart);
            EXPECT_EQ(uLength, xCase.uLength);
        }
    }
}

TEST(KeltoStringUtil, InPlaceEdits)
{
    char acText[64];
    KSU::Copy(acText, "\t\tStart End\t\t", sizeof(acText));
    // The 3 trims both ends. The result is read through the returned pointer, and these checks do
    // not fix where in the buffer it starts.
    EXPECT_STREQ(KSU::Trim(acText, 3), "Start End");
    KSU::Copy(acText, "  lead", sizeof(acText));
    EXPECT_STREQ(KSU::Trim(acText, KSU::TRIM_TRAILING), "  lead");
    // Works on what the trailing trim left, which still has its leading spaces.
    EXPECT_STREQ(KSU::Trim(acText, KSU::TRIM_LEADING), "lead");
    KSU::Copy(acText, "   ", sizeof(acText));
    // Text made up of blanks shrinks to "", so the scans from the two ends must not run past each
    // other.
    EXPECT_STREQ(KSU::Trim(acText, 3), "");
    EXPECT_EQ(KSU::Trim(static_cast<char*>(nullptr), 3), nullptr);
    u32 uLength = 0;
    // Nothing is changed or terminated here: the result is a place inside the given text and a
    // length, so the two must be used together.
    const char* pcKept = KSU::FindTrimmed(" ab ", 3, &uLength);
    EXPECT_EQ(std::string(pcKept, uLength), "ab");
    char16_t axText[16];
    KSU::Copy_Wide(axText, u"\t wide \t", 16);
    EXPECT_TRUE(std::u16string(KSU::Trim(axText, 3)) == u"wide");

    KSU::Copy(acText, "\"abc\"", sizeof(acText));
    EXPECT_STREQ(KSU::StripQuotes(acText), "abc");
    // The text has a further quote between the outer ones, so it is not seen as one quoted piece.
    // It stays as it is and the same pointer comes back.
    KSU::Copy(acText, "\"a\"b\"", sizeof(acText));
    EXPECT_EQ(KSU::StripQuotes(acText), acText);
    EXPECT_STREQ(acText, "\"a\"b\"");
    // A single quote cannot open and close at the same time, so one character is left alone.
    KSU::Copy(acText, "\"", sizeof(acText));
    EXPECT_STREQ(KSU::StripQuotes(acText), "\"");
    pcKept = KSU::FindUnquoted("\"xy\"", &uLength);
    EXPECT_EQ(std::string(pcKept, uLength), "xy");
    // A null text still sets the length, so a caller that uses the length alone sees 0 and not an
    // old value.
    KSU::FindUnquoted(static_cast<const char*>(nullptr), &uLength);
    EXPECT_EQ(uLength, 0u);
    KSU::Copy_Wide(axText, u"\"q\"", 16);
    EXPECT_TRUE(std::u16string(KSU::StripQuotes(axText)) == u"q");

    KSU::Copy(acText, "MiXed 1", sizeof(acText));
    // The edits up to "1 DE-IM" work on one buffer, each taking the text left by the one before.
    KSU::ToLower(acText);
    EXPECT_STREQ(acText, "mixed 1");
    KSU::ToUpper(acText);
    EXPECT_STREQ(acText, "MIXED 1");
    KSU::Reverse(acText);
    EXPECT_STREQ(acText, "1 DEXIM");
    KSU::ReplaceCharacter(acText, 'X', '-');
    EXPECT_STREQ(acText, "1 DE-IM");
    KSU::Copy_Wide(axText, u"a/b/c", 16);
    // The result is the length of the text, 5, and not the number of characters replaced, which is
    // 2.
    EXPECT_EQ(KSU::ReplaceCharacter(axText, u'/', u'\\'), 5u);
    EXPECT_TRUE(std::u16string(axText) == u"a\\b\\c");

    KSU::Copy(acText, "dir.v2/file.txt", sizeof(acText));
    // The text is cut at its last dot, so the one inside the directory name stays.
    EXPECT_TRUE(KSU::RemoveExtension(acText));
    EXPECT_STREQ(acText, "dir.v2/file");
    EXPECT_FALSE(KSU::RemoveExtension(nullptr));
    KSU::Copy(acText, "noext", sizeof(acText));
    EXPECT_FALSE(KSU::RemoveExtension(acText));
    // Without an extension there is nothing to replace: the call fails and does not add one.
    EXPECT_FALSE(KSU::ReplaceExtension(acText, "dds", sizeof(acText)));

    char acSmall[10];
    KSU::Copy(acSmall, "tex.tga", sizeof(acSmall));
    EXPECT_TRUE(KSU::ReplaceExtension(acSmall, "dds", sizeof(acSmall)));
    EXPECT_STREQ(acSmall, "tex.dds");
    // The call succeeds although the extension is cut: "tex." takes 4 of the 10 bytes and the
    // terminator 1, which leaves 5 for "longe".
    EXPECT_TRUE(KSU::ReplaceExtension(acSmall, "longer", sizeof(acSmall)));
    EXPECT_STREQ(acSmall, "tex.longe");

    KSU::Copy(acText, "c:\\games/maps\\level.klt", sizeof(acText));
    // Both kinds of slash count, and the text after the last one is kept.
    EXPECT_TRUE(KSU::StripPath(acText));
    EXPECT_STREQ(acText, "level.klt");
    // No separator is left after the first call, so a second one reports false.
    EXPECT_FALSE(KSU::StripPath(acText));
}

TEST(KeltoStringUtil, NewBuffers)
{
    // The result is a new array that belongs to the caller and has to be released with delete[],
    // as unique_ptr<char[]> does. Null gives null, so the bare call below leaves nothing to free.
    std::unique_ptr<char[]> xDup(KSU::Duplicate("copy me"));
    EXPECT_STREQ(xDup.get(), "copy me");
    EXPECT_EQ(KSU::Duplicate(nullptr), nullptr);
    std::unique_ptr<char16_t[]> xWideDup(KSU::Duplicate_Wide(u"wide"));
    EXPECT_TRUE(std::u16string(xWideDup.get()) == u"wide");
    EXPECT_EQ(KSU::Duplicate_Wide(nullptr), nullptr);

    struct Case
    {
        const char* szText;
        u32 uStart;
        u32 uLength;
        const char* szReplacement;
        const char* szExpected;
    };
    // Start and length are in characters. A null replacement just removes the range, and a length
    // of 0 inserts. Of the ranges past the end, start 2 with length 10 is cut to the one character
    // c, and start 10 moves back to the end at 3, so the new text is appended.
    const Case aCases[] = {
        {"Hello World", 6, 5, "There", "Hello There"},
        {"Hello World", 0, 5, nullptr, " World"},
        {"abc", 3, 0, "def", "abcdef"},
        {"abc", 1, 1, "XYZ", "aXYZc"},
        // Past the end: reported, then cut to the text.
        {"abc", 2, 10, "!", "ab!"},
        {"abc", 10, 1, "!", "abc!"},
    };
    for (const Case& xCase : aCases)
    {
        std::unique_ptr<char[]> xNew(KSU::ReplaceRange(xCase.szText, xCase.uStart, xCase.uLength, xCase.szReplacement));
        EXPECT_STREQ(xNew.get(), xCase.szExpected);
    }
    EXPECT_EQ(KSU::ReplaceRange(nullptr, 0, 0, "x"), nullptr);

    std::unique_ptr<char[]> xFirst(KSU::ReplaceFirst("a-b-c", "-", "+"));
    EXPECT_STREQ(xFirst.get(), "a+b-c");
    std::unique_ptr<char[]> xNone(KSU::ReplaceFirst("abc", "z", "+"));
    // With no match, or with an empty search text as below, the result is still a new copy that
    // the caller must release.
    EXPECT_STREQ(xNone.get(), "abc");
    std::unique_ptr<char[]> xEmpty(KSU::ReplaceFirst("abc", "", "+"));
    EXPECT_STREQ(xEmpty.get(), "abc");
    EXPECT_EQ(KSU::ReplaceFirst(nullptr, "a", "b"), nullptr);
}

TEST(KeltoStringUtil, GetFloatValueIsStrict)
{
    struct Case
    {
        const char* szText;
        bool bOk;
        float fValue;
    };
    // Leading blanks are skipped, and the number must be followed by the end or a blank: " 7 more"
    // gives 7 but "7x" fails. One lower-case f is allowed, a capital F or a second f is not, and
    // exponents are refused. A lone "." counts as 0, while a lone "-" is no number. The long row
    // of nines is beyond the largest float, about 3.4e38.
    const Case aCases[] = {
        {"-4.0", true, -4.0f}, {"4.5", true, 4.5f},   {"666.0f", true, 666.0f}, {" 7 more", true, 7.0f},
        {"+2", true, 2.0f},    {".", true, 0.0f},     {".5", true, 0.5f},       {"7x", false, 0},
        {"1e5", false, 0},     {"-", false, 0},       {"", false, 0},           {"abc", false, 0},
        {"6.0F", false, 0},    {"6.0ff", false, 0},   {"1.5\t", true, 1.5f},
        {"99999999999999999999999999999999999999999999999999", false, 0},
    };
    for (const Case& xCase : aCases)
    {
        // This value has to survive a refused text, so callers can set a default before the call.
        float fValue = 123.0f;
        EXPECT_EQ(KSU::GetFloatValue(xCase.szText, &fValue), xCase.bOk) << xCase.szText;
        EXPECT_FLOAT_EQ(fValue, xCase.bOk ? xCase.fValue : 123.0f) << xCase.szText;

        // Widens the text character by character, which is correct because the rows are plain
        // ASCII.
        std::u16string xWide(xCase.szText, xCase.szText + std::strlen(xCase.szText));
        fValue = 123.0f;
        EXPECT_EQ(KSU::GetFloatValue(xWide.c_str(), &fValue), xCase.bOk) << xCase.szText;
        EXPECT_FLOAT_EQ(fValue, xCase.bOk ? xCase.fValue : 123.0f) << xCase.szText;
    }
    float fValue = 1.0f;
    EXPECT_FALSE(KSU::GetFloatValue(static_cast<const char*>(nullptr), &fValue));
}

TEST(KeltoStringUtil, GetIntValueIsStrictAndRefusesOverflow)
{
    struct Case
    {
        const char* szText;
        bool bHex;
        bool bOk;
        int iValue;
    };
    // Decimal text must fit an int: 2147483647 passes and 2147483648 does not, though it does with
    // a minus sign. Without a check 4294967296, which is 2 to the 32nd, would wrap to 0.
    // Hexadecimal text is taken as 32 bits, so 0xFFFFFFFF is -1; leading zeros are free, but
    // 0x100000000 needs a 33rd bit. A leading zero is refused in decimal, so "012" passes just as
    // hex, as 1 * 16 + 2 = 18.
    const Case aCases[] = {
        {"12345", false, true, 12345},
        {"-4", false, true, -4},
        {"+4", false, true, 4},
        {"  42  trailing", false, true, 42},
        {"0", false, true, 0},
        {"0x1F", false, true, 31},
        {"0X1f", false, true, 31},
        {"DEADBEEF", true, true, static_cast<int>(0xDEADBEEFu)},
        {"0xDEADBEAF", false, true, static_cast<int>(0xDEADBEAFu)},
        {"0xFFFFFFFF", false, true, -1},
        {"0x00000000FFFFFFFF", false, true, -1},
        {"-0x10", false, true, -16},
        {"012", false, false, 0},
        {"012", true, true, 0x12},
        {"2147483647", false, true, 2147483647},
        {"-2147483648", false, true, static_cast<int>(0x80000000u)},
        {"2147483648", false, false, 0},
        {"-2147483649", false, false, 0},
        {"4294967296", false, false, 0},
        {"99999999999999999999", false, false, 0},
        {"0x100000000", false, false, 0},
        {"FFFFFFFFF", true, false, 0},
        {"12x", false, false, 0},
        {"0x", false, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {"abc", false, false, 0},
        {"1.5", false, false, 0},
    };
    for (const Case& xCase : aCases)
    {
        // No row expects 777, so finding it afterwards proves that a refused text wrote nothing.
        int iValue = 777;
        EXPECT_EQ(KSU::GetIntValue(xCase.szText, &iValue, xCase.bHex), xCase.bOk) << xCase.szText;
        EXPECT_EQ(iValue, xCase.bOk ? xCase.iValue : 777) << xCase.szText;

        std::u16string xWide(xCase.szText, xCase.szText + std::strlen(xCase.szText));
        iValue = 777;
        EXPECT_EQ(KSU::GetIntValue(xWide.c_str(), &iValue, xCase.bHex), xCase.bOk) << xCase.szText;
        EXPECT_EQ(iValue, xCase.bOk ? xCase.iValue : 777) << xCase.szText;
    }
    int iValue = 1;
    EXPECT_FALSE(KSU::GetIntValue(static_cast<const char*>(nullptr), &iValue));
}

TEST(KeltoStringUtil, GetBoolValue)
{
    struct Case
    {
        const char* szText;
        bool bOk;
        bool bValue;
    };
    // Accepts the words in any of the cases shown, as well as 1 and 0. Leading blanks are skipped,
    // but unlike with numbers a trailing blank is refused: "true " fails. The whole text has to
    // match, so "10" is not read as 1.
    const Case aCases[] = {
        {"TRUE", true, true}, {"true", true, true},    {"1", true, true},   {"  0", true, false},
        {"False", true, false}, {"yes", false, false}, {"true ", false, false}, {"", false, false},
        {"10", false, false},
    };
    for (const Case& xCase : aCases)
    {
        // Starts as the opposite of the expected value, so a call that succeeds without writing is
        // caught.
        bool bValue = !xCase.bValue;
        EXPECT_EQ(KSU::GetBoolValue(xCase.szText, &bValue), xCase.bOk) << xCase.szText;
        if (xCase.bOk)
        {
            EXPECT_EQ(bValue, xCase.bValue) << xCase.szText;
        }
        std::u16string xWide(xCase.szText, xCase.szText + std::strlen(xCase.szText));
        bValue = !xCase.bValue;
        EXPECT_EQ(KSU::GetBoolValue(xWide.c_str(), &bValue), xCase.bOk) << xCase.szText;
        if (xCase.bOk)
        {
            EXPECT_EQ(bValue, xCase.bValue) << xCase.szText;
        }
    }
    bool bUntouched = true;
    EXPECT_FALSE(KSU::GetBoolValue("nope", &bUntouched));
    EXPECT_TRUE(bUntouched);
}

TEST(KeltoStringUtil, GetIntegralValueRanges)
{
    // Stays in place for the whole test, as values outside the range of the type are tried down to
    // its end.
    SuppressAsserts xSuppress;
    struct Case8
    {
        const char* szText;
        bool bOk;
        int iValue;
    };
    // For an unsigned type hexadecimal text has to fit as well: 0xFF is 255, and 0x100 is refused.
    // "-0" passes because its value is 0, whereas "-1" does not.
    const Case8 aUnsigned8[] = {
        {"255", true, 255}, {"256", false, 0}, {"-1", false, 1}, {"-0", true, 0}, {"0xFF", true, 255},
        {"0x100", false, 0}, {"", false, 0},   {" 7", true, 7},  {"7 x", true, 7}, {"7x", false, 0},
        {"010", false, 0},
    };
    for (const Case8& xCase : aUnsigned8)
    {
        // No row expects 200, so it marks an output that was not written.
        u8 uValue = 200;
        EXPECT_EQ(KSU::GetIntegralValue<u8>(xCase.szText, &uValue), xCase.bOk) << xCase.szText;
        // A refused minus sign still hands out the magnitude.
        const bool bWritten = xCase.bOk || std::strcmp(xCase.szText, "-1") == 0;
        EXPECT_EQ(uValue, bWritten ? xCase.iValue : 200) << xCase.szText;
    }
    // 0x1FF keeps its low 8 bits, 0xFF, which is -1 in an s8, and 0xffffff80 keeps 0x80, which is
    // -128. Decimal text must still lie between -128 and 127. A minus sign before hexadecimal text
    // is refused here, even for zero, while GetIntValue accepts "-0x10".
    const Case8 aSigned8[] = {
        {"-128", true, -128}, {"127", true, 127},  {"128", false, 0},  {"-129", false, 0},
        {"-0x0", false, 0},   {"010", false, 0},   {"0xFF", true, -1},
        // Hex text is a bit pattern: a signed type keeps the low bits of its width.
        {"0x1FF", true, -1},  {"0xffffff80", true, -128},
    };
    for (const Case8& xCase : aSigned8)
    {
        s8 iValue = 99;
        EXPECT_EQ(KSU::GetIntegralValue<s8>(xCase.szText, &iValue), xCase.bOk) << xCase.szText;
        EXPECT_EQ(iValue, xCase.bOk ? xCase.iValue : 99) << xCase.szText;
    }

    u32 u32Value = 0;
    EXPECT_TRUE(KSU::GetIntegralValue<u32>("4294967295", &u32Value));
    EXPECT_EQ(u32Value, 4294967295u);
    // This is one more than the largest u32 and would wrap to 0 if the digits were summed in 32
    // bits.
    EXPECT_FALSE(KSU::GetIntegralValue<u32>("4294967296", &u32Value));
    EXPECT_TRUE(KSU::GetIntegralValue<u32>("DEADBEEF", &u32Value, true));
    EXPECT_EQ(u32Value, 0xDEADBEEFu);
    EXPECT_FALSE(KSU::GetIntegralValue<u32>("-5", &u32Value));
    // The call above failed, yet it replaced the old value with the 5 behind the minus sign.
    // Callers have to check the result before using the output.
    EXPECT_EQ(u32Value, 5u);

    u64 u64Value = 0;
    EXPECT_TRUE(KSU::GetIntegralValue<u64>("18446744073709551615", &u64Value));
    EXPECT_EQ(u64Value, 18446744073709551615ull);
    // One more than the largest u64, so no wider type is left to hold the sum and the overflow
    // must be noticed while the digits are added.
    EXPECT_FALSE(KSU::GetIntegralValue<u64>("18446744073709551616", &u64Value));
    EXPECT_TRUE(KSU::GetIntegralValue<u64>("0x0110000100000001", &u64Value));
    EXPECT_EQ(u64Value, 0x0110000100000001ull);
    // Seventeen hexadecimal digits with a leading 1 need 65 bits.
    EXPECT_FALSE(KSU::GetIntegralValue<u64>("0x10000000000000000", &u64Value));
    EXPECT_FALSE(KSU::GetIntegralValue<u64>(nullptr, &u64Value));
}

TEST(KeltoStringUtil, WideToUTF8AndBack)
{
    struct Case
    {
        const char* szWhat;
        std::u16string xWide;
        std::string xUTF8;
    };
    // The rows cover UTF-8 lengths of 1 to 4 bytes. U+00E9 is split into 00011 and 101001, which
    // gives C3 A9. Characters above U+FFFF take two char16_t units and 4 bytes, so the two lengths
    // differ: the "mixed" row has 1 + 1 + 1 + 2 + 1 = 6 units but 1 + 2 + 3 + 4 + 1 = 11 bytes.
    const Case aCases[] = {
        {"ascii", u"Abc", "Abc"},
        {"two bytes", u"caf\u00E9", "caf\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"bmp end", u"\uFFFF", "\xEF\xBF\xBF"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"highest code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"mixed", u"a\u00E9\u263A\U0001F600z", "a\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80z"},
        {"empty", u"", ""},
    };
    for (const Case& xCase : aCases)
    {
        char acUTF8[64];
        EXPECT_EQ(KSU::WideToUTF8(xCase.xWide.c_str(), acUTF8, sizeof(acUTF8)), xCase.xUTF8.size()) << xCase.szWhat;
        EXPECT_EQ(std::string(acUTF8), xCase.xUTF8) << xCase.szWhat;
        // The size functions include the terminator, so their result can be used as a buffer size;
        // the conversions return the length without it.
        EXPECT_EQ(KSU::GetUTF8Size(xCase.xWide.c_str()), xCase.xUTF8.size() + 1) << xCase.szWhat;

        char16_t axWide[64];
        EXPECT_EQ(KSU::UTF8ToWide(xCase.xUTF8.c_str(), axWide, 64), xCase.xWide.size()) << xCase.szWhat;
        EXPECT_TRUE(std::u16string(axWide) == xCase.xWide) << xCase.szWhat;
        EXPECT_EQ(KSU::GetUTF8WideLength(xCase.xUTF8.c_str()), xCase.xWide.size() + 1) << xCase.szWhat;
    }
}

TEST(KeltoStringUtil, UTF8ConversionNeverSplitsACharacter)
{
    char acBfr[8];
    std::memset(acBfr, '#', sizeof(acBfr));
    // Three bytes and the terminator fill the capacity of 4 exactly. The comparison covers 4 bytes
    // and so includes the terminator.
    EXPECT_EQ(KSU::WideToUTF8(u"\u20AC", acBfr, 4), 3u);
    EXPECT_EQ(std::memcmp(acBfr, "\xE2\x82\xAC", 4), 0);
    // With a capacity of 3 just two of the three bytes would fit, so the character is left out
    // whole and the result is an empty text.
    EXPECT_EQ(KSU::WideToUTF8(u"\u20AC", acBfr, 3), 0u);
    EXPECT_STREQ(acBfr, "");
    EXPECT_EQ(acBfr[1], '\x82'); // nothing written past the terminator
    // The face needs 4 bytes after the a, so 1 + 4 + 1 = 6 in all. With 5 the output ends after
    // the a, and with 6 below it fits.
    EXPECT_EQ(KSU::WideToUTF8(u"a\U0001F600", acBfr, 5), 1u);
    EXPECT_STREQ(acBfr, "a");
    EXPECT_EQ(KSU::WideToUTF8(u"a\U0001F600", acBfr, 6), 5u);
    // A null source still writes the terminator, so the buffer does not keep its old text.
    EXPECT_EQ(KSU::WideToUTF8(nullptr, acBfr, 8), 0u);
    EXPECT_STREQ(acBfr, "");

    char16_t axBfr[4] = {u'#', u'#', u'#', u'#'};
    // A surrogate pair needs two units and the terminator.
    EXPECT_EQ(KSU::UTF8ToWide("\xF0\x9F\x98\x80", axBfr, 2), 0u);
    // The terminator is written although nothing fitted, and the second unit was not touched, so
    // no half of a pair is left behind.
    EXPECT_EQ(axBfr[0], 0);
    EXPECT_EQ(axBfr[1], u'#');
    // The capacity of 4 units holds 3 characters and the terminator.
    EXPECT_EQ(KSU::UTF8ToWide("abcdef", axBfr, 4), 3u);
    EXPECT_TRUE(std::u16string(axBfr) == u"abc");
    EXPECT_EQ(KSU::UTF8ToWide(nullptr, axBfr, 4), 0u);
    EXPECT_EQ(axBfr[0], 0);
}

TEST(KeltoStringUtil, UTF8DecodingOfBrokenInput)
{
    struct Case
    {
        const char* szWhat;
        std::vector<char> xBytes; // terminator included; decoded from an exact heap copy
        std::u16string xExpected;
    };
    // A broken sequence becomes one U+FFFD, however many bytes it has, and decoding goes on at the
    // first byte that cannot belong to it: after E2 the '(' is kept as text. Overlong forms are
    // refused even though they compute to a character, as C0 AF does to 0x2F, the slash. ED A0 80
    // computes to U+D800, a surrogate, and F4 90 80 80 to 0x110000, one past the last code point.
    const Case aCases[] = {
        {"truncated two-byte", {'a', '\xC3', 0}, u"a\uFFFD"},
        {"truncated three-byte", {'\xE2', '\x82', 0}, u"\uFFFD"},
        {"truncated four-byte", {'x', '\xF0', '\x9F', '\x98', 0}, u"x\uFFFD"},
        {"stray continuation byte", {'\x80', 'a', 0}, u"\uFFFDa"},
        {"overlong slash", {'\xC0', '\xAF', '/', 0}, u"\uFFFD/"},
        {"overlong three-byte slash", {'\xE0', '\x80', '\xAF', 0}, u"\uFFFD"},
        {"overlong NUL", {'\xC0', '\x80', 'n', 0}, u"\uFFFDn"},
        {"high surrogate", {'\xED', '\xA0', '\x80', 0}, u"\uFFFD"},
        {"low surrogate", {'\xED', '\xBF', '\xBF', 'e', 0}, u"\uFFFDe"},
        {"broken sequence", {'\xE2', '(', 'a', 0}, u"\uFFFD(a"},
        {"broken four-byte", {'\xF0', '\x9F', 'z', 0}, u"\uFFFDz"},
        {"invalid lead byte", {'\xFF', 'b', 0}, u"\uFFFDb"},
        {"overlong four-byte", {'\xF0', '\x80', '\x80', '\x80', 0}, u"\uFFFD"},
        {"beyond the last code point", {'\xF4', '\x90', '\x80', '\x80', 'q', 0}, u"\uFFFDq"},
    };
    // Outside text, not a programming error: no assertion report.
    Kelto_TestAssertCapture xCapture;
    for (const Case& xCase : aCases)
    {
        // The lead byte announces more bytes than a truncated row has: E2 82 is followed by the
        // terminator and not by a third byte. The decoder must stop there, since the next byte
        // lies outside this block.
        std::unique_ptr<char[]> xExact = Exact(xCase.xBytes.data(), xCase.xBytes.size());
        EXPECT_FALSE(KSU::IsValidUTF8(xExact.get())) << xCase.szWhat;
        char16_t axWide[16];
        EXPECT_EQ(KSU::UTF8ToWide(xExact.get(), axWide, 16), xCase.xExpected.size()) << xCase.szWhat;
        EXPECT_TRUE(std::u16string(axWide) == xCase.xExpected) << xCase.szWhat;
        // Measuring has to treat broken bytes just as the conversion does, or a buffer of the
        // measured size would not fit the result.
        EXPECT_EQ(KSU::GetUTF8WideLength(xExact.get()), xCase.xExpected.size() + 1) << xCase.szWhat;
    }
    // Read after the loop while xCapture is still alive, so it covers the calls made for all rows.
    EXPECT_EQ(xCapture.Count(), 0u);
    // The last three bytes are U+FFFD itself, correctly encoded. Finding that character in decoded
    // text therefore does not prove that the input was broken.
    EXPECT_TRUE(KSU::IsValidUTF8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD"));
    EXPECT_TRUE(KSU::IsValidUTF8(""));
}
